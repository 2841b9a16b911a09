#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "img/zolvatex/palette.hpp"
#include "img/zolvatex/pixelFormats.hpp"

using namespace zolvatex;

namespace {
// 16x16 picture of 256 distinct opaque colours.
Picture DistinctColours() {
  Picture p(16, 16);
  for (int i = 0; i < 256; ++i) p.Pixels()[i] = 0xFF000000u | uint32_t(i * 0x010307 + (i & 15) * 0x100000);
  return p;
}
std::set<uint32_t> PaletteSet(const Picture &p) {
  return std::set<uint32_t>(p.Palette(), p.Palette() + p.PaletteCount());
}
} // namespace

TEST(Palette, ExactlyAllowedOpaqueColoursAreKept) {
  Picture p = DistinctColours();
  BuildPalette(p);
  ASSERT_EQ(p.PaletteCount(), 256);
  std::set<uint32_t> colours(p.Pixels(), p.Pixels() + 256);
  ASSERT_EQ(colours.size(), 256u);
  EXPECT_EQ(PaletteSet(p), colours);

  ASSERT_TRUE(SortPalette(p));
  EXPECT_EQ(PaletteSet(p), colours);
  MapToPalette(p);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(p.Palette()[p.Indices()[i]], p.Pixels()[i]) << i;
}

TEST(Palette, ATransparentPixelLeavesRoomForTheKey) {
  Picture p(17, 16);
  Picture base = DistinctColours();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 17; ++x) p.Pixel(x, y) = x < 16 ? base.Pixel(x, y) : 0xFF102030u;
  p.Pixel(16, 7) = 0x64FFFFFFu; // alpha 100
  BuildPalette(p);
  ASSERT_LE(p.PaletteCount(), 256);
  EXPECT_EQ(p.Palette()[p.PaletteCount() - 1], PaletteTransparentKey);
  EXPECT_EQ(std::count(p.Palette(), p.Palette() + p.PaletteCount(), PaletteTransparentKey), 1);
  for (int k = 0; k < p.PaletteCount() - 1; ++k) EXPECT_EQ(ArgbA(p.Palette()[k]), 255u) << k;
  EXPECT_GT(p.PaletteCount(), 200); // the cut uses nearly all of the room
  for (int k = p.PaletteCount(); k < 256; ++k) EXPECT_EQ(p.Palette()[k], 0u);

  ASSERT_TRUE(SortPalette(p));
  // Alpha 100 counts as transparent for the palette but maps as a colour;
  // below 48 a pixel takes the key.
  MapToPalette(p);
  EXPECT_NE(p.Palette()[p.Indices()[7 * 17 + 16]], PaletteTransparentKey);
  p.Pixel(16, 7) = 0x1EFFFFFFu;
  MapToPalette(p);
  uint8_t keyIndex = 0;
  while (p.Palette()[keyIndex] != PaletteTransparentKey) ++keyIndex;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 17; ++x) EXPECT_EQ(p.Indices()[y * 17 + x] == keyIndex, x == 16 && y == 7) << x << "," << y;
}

TEST(Palette, MedianCutOfAGradientStaysCloseToTheColours) {
  Picture p(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) p.Pixel(x, y) = MakeArgb(255, uint32_t(x * 4), uint32_t(y * 4), uint32_t((x + y) * 2));
  BuildPalette(p);
  ASSERT_EQ(p.PaletteCount(), 256);
  ASSERT_TRUE(SortPalette(p));
  MapToPalette(p);
  for (int i = 0; i < 64 * 64; ++i) {
    uint32_t a = p.Pixels()[i], b = p.Palette()[p.Indices()[i]];
    int d = std::abs(int(ArgbR(a)) - int(ArgbR(b))) + std::abs(int(ArgbG(a)) - int(ArgbG(b))) +
            std::abs(int(ArgbB(a)) - int(ArgbB(b)));
    ASSERT_LE(d, 24) << i;
  }
}

TEST(Palette, SortOrdersByBrightnessMergesAndRenumbers) {
  Picture p(4, 1);
  uint32_t *pal = p.Palette();
  pal[0] = 0xFF010101; // sum 3
  pal[1] = 0xFF0000FF; // sum 255, 24-bit 0x0000FF
  pal[2] = 0x0000FFFF; // becomes the key 0x00FF00FF: sum 510
  pal[3] = 0xFFFF0000; // sum 255, 24-bit 0xFF0000 (before 0x0000FF)
  pal[4] = 0xFF010101; // equal to entry 0: merged
  p.SetPaletteCount(5);
  p.CreateIndices();
  const uint8_t idx[4] = {0, 4, 1, 2};
  std::copy(idx, idx + 4, p.Indices());
  ASSERT_TRUE(SortPalette(p));
  ASSERT_EQ(p.PaletteCount(), 4);
  EXPECT_EQ(pal[0], PaletteTransparentKey);
  EXPECT_EQ(pal[1], 0xFFFF0000u);
  EXPECT_EQ(pal[2], 0xFF0000FFu);
  EXPECT_EQ(pal[3], 0xFF010101u);
  EXPECT_EQ(pal[4], 0u);
  const uint8_t expected[4] = {3, 3, 2, 0};
  EXPECT_TRUE(std::equal(expected, expected + 4, p.Indices()));
}

TEST(Palette, AnIndexOutsideThePaletteFailsOnlyThatPicture) {
  Picture p(2, 1);
  p.Palette()[0] = 0xFF123456;
  p.Palette()[1] = 0xFF654321;
  p.SetPaletteCount(2);
  p.CreateIndices();
  p.Indices()[0] = 1;
  p.Indices()[1] = 7;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SortPalette(p));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pallete color error.\n");
  // Nothing was renumbered and the process is still here.
  EXPECT_EQ(p.Indices()[0], 1);
  EXPECT_EQ(p.Indices()[1], 7);
}

TEST(Palette, MappingPicksExactNearestAndTransparentEntries) {
  Picture p(5, 1);
  uint32_t *pal = p.Palette();
  pal[0] = 0xFF000000;
  pal[1] = 0x00FF00FF; // the key
  pal[2] = 0xFFFF00F0;
  pal[3] = 0xFF808080;
  p.SetPaletteCount(4);
  p.Pixels()[0] = 0xFF808080; // exact
  p.Pixels()[1] = 0xFFFF00FF; // opaque magenta: nearest non-key entry
  p.Pixels()[2] = 0x30101010; // alpha 48: still a colour
  p.Pixels()[3] = 0x2FFFFFFF; // alpha 47: transparent
  p.Pixels()[4] = 0xFF707070;
  MapToPalette(p);
  const uint8_t expected[5] = {3, 2, 0, 1, 3};
  EXPECT_TRUE(std::equal(expected, expected + 5, p.Indices()));

  // Without a key, transparent pixels take the colour nearest magenta.
  pal[1] = 0xFF00FF00;
  MapToPalette(p);
  EXPECT_EQ(p.Indices()[3], 2);
}

TEST(Palette, Dxt1AlphaKeepsEachTilesCoverage) {
  // Left tile: alpha 0, 4, ..., 252 (sum 8064, so 8064 >> 8 = 31 pixels stay
  // opaque: those of alpha 132 and above). Right tile: all alpha 200.
  Picture p(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      p.Pixel(x, y) = (x < 8 ? uint32_t(4 * (y * 8 + x)) : 200u) << 24 | 0x123456;
  Picture out = PrepareDxt1Alpha(p);
  int opaqueLeft = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      uint32_t a = ArgbA(out.Pixel(x, y));
      ASSERT_TRUE(a == 0 || a == 255);
      EXPECT_EQ(out.Pixel(x, y) & 0xFFFFFF, 0x123456u);
      if (x < 8) {
        opaqueLeft += a == 255;
        EXPECT_EQ(a == 255, ArgbA(p.Pixel(x, y)) >= 132) << x << "," << y;
      } else {
        EXPECT_EQ(a, 255u);
      }
    }
  EXPECT_EQ(opaqueLeft, 31);

  // Nothing below 240: the picture is copied as it is.
  Picture high(4, 4);
  std::fill(high.Pixels(), high.Pixels() + 16, 0xF5ABCDEFu);
  Picture same = PrepareDxt1Alpha(high);
  EXPECT_TRUE(std::equal(high.Pixels(), high.Pixels() + 16, same.Pixels()));
}

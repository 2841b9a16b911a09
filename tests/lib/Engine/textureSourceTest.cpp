/*
 * Checks how texture names choose a type and a source factory, how many mip levels a source
 * exposes, and how texels are decoded, converted, sampled, filled and blended. The decoding tests
 * build small blocks in memory with ColourBlock, describe them with PacLevel, and compare the
 * results with values worked out by hand. Tests that expect a message create a DebugCapture before
 * the call, because it has to be in place when the message is logged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/Engine/texelDecode.hpp"
#include "lib/Engine/textureSource.hpp"
#include "tests/support/debugCapture.hpp"

// The suffix is read from the file name alone, so the underscore in the folder a_b leaves
// plain.paa a colour texture. The ending _lco depends on the whole name: s_001_002_lco is a colour
// texture while terrain_lco is a mask.
TEST(TextureNames, TypeFromTheNameSuffix) {
  const struct {
    const char *name;
    TexType type;
  } cases[] = {
      {"data\\tex_co.paa", TexTypeColor},        {"data\\tex_nohq.paa", TexTypeNormalMap},
      {"data\\tex.paa", TexTypeColor},           {"data\\tex_smdi.paa", TexTypeSM},
      {"data\\tex_dtsmdi.paa", TexTypeDTSMDI},   {"s_001_002_lco.paa", TexTypeColor},
      {"terrain_lco.paa", TexTypeMask},          {"x:data\\a_b\\plain.paa", TexTypeColor},
      {"dir\\wall_mc.paa", TexTypeMC},           {"wall_detail.paa", TexTypeDetail},
  };
  for (const auto &c : cases) EXPECT_EQ(GetTexTypeFromName(c.name), c.type) << c.name;
  // A dot in a folder name is not an extension, and of several dots in the file name the last one
  // counts.
  EXPECT_STREQ(GetFileExtension("data.v2\\noext"), "");
  EXPECT_STREQ(GetFileExtension("data\\a.b.paa"), ".paa");
}

TEST(TextureNames, FactoryByName) {
  testsupport::DebugCapture log;
  // The extension is compared with case, so .PAA finds no factory and is reported.
  EXPECT_EQ(SelectTextureSourceFactory("tex.PAA"), nullptr);
  EXPECT_TRUE(log.Has("Unrecognized texture type '.PAA': 'tex.PAA'"));
  EXPECT_EQ(SelectTextureSourceFactory(""), nullptr);
  // The leading # decides before the extension does, so this name goes to the procedural factory
  // in spite of its .paa ending.
  EXPECT_EQ(SelectTextureSourceFactory("#anything.paa"), TextureSourceProcFactoryInstance());
  EXPECT_EQ(SelectTextureSourceFactory("data\\a.pac"), TextureSourcePacFactoryInstance());
  EXPECT_EQ(SelectTextureSourceFactory("data\\a.paa"), TextureSourcePacFactoryInstance());
  EXPECT_EQ(SelectTextureSourceFactory("data\\a.jpeg"), TextureSourceJPEGFactoryInstance());
}

namespace {

// A source with fixed answers, so that the level set-up in the base class can be tested alone. The
// inherited constructor takes format, width, height and level count. GetMipmapData reports success
// without writing anything, so no test may rely on its pixels.
class FixedSource final : public TextureSourceSimple {
public:
  using TextureSourceSimple::TextureSourceSimple;
  TexType GetTextureType() const override { return TexTypeColor; }
  int GetSourceClass() const override { return 2; }
  bool IsAlpha() const override { return false; }
  bool IsAlphaNonOpaque() const override { return false; }
  bool GetMipmapData(void *, const PacLevelMem &, int, int) override { return true; }
  uint32_t GetAverageColor() const override { return 0; }
  int GetClamp() const override { return 0; }
  void SetClamp(int) override {}
};

} // namespace

TEST(TextureSourceSimple, DxtLevelsStopAtFour) {
  testsupport::DebugCapture log;
  PacLevelMem levels[16];
  FixedSource dxt(PacDXT1, 256, 256, 9);
  ASSERT_TRUE(dxt.Init(levels, 16));
  // Halving 256 gives 128, 64, 32, 16, 8 and 4, so the side of 4 is reached at index 6 and seven
  // of the nine requested levels remain. A DXT block covers 4x4 texels, which is why the chain
  // ends there.
  EXPECT_EQ(dxt.GetMipmapCount(), 7);
  EXPECT_EQ(levels[6]._w, 4);
  EXPECT_EQ(levels[6]._sFormat, PacDXT1);
  EXPECT_TRUE(log.Has("Warning: Texture is DXT compressed, but its mipmap resolution is smaller than 4."));
  log.Clear();
  FixedSource argb(PacARGB8888, 256, 256, 9);
  ASSERT_TRUE(argb.Init(levels, 16));
  // Without blocks all nine levels are kept, down to 256 >> 8 = 1 at index 8, and no warning is
  // logged.
  EXPECT_EQ(argb.GetMipmapCount(), 9);
  EXPECT_EQ(levels[8]._w, 1);
  EXPECT_FALSE(log.Has("Warning"));
  FixedSource capped(PacARGB8888, 256, 256, 9);
  // The second argument is the room in the array, and it limits the count even when the source has
  // more levels.
  ASSERT_TRUE(capped.Init(levels, 3));
  EXPECT_EQ(capped.GetMipmapCount(), 3);
}

TEST(PacFormats, CodesLabelsAndSizes) {
  EXPECT_EQ(PacFormatFromCode(0x8080), PacAI88);
  EXPECT_EQ(PacFormatFromCode(0xFF05), PacDXT5);
  EXPECT_EQ(PacFormatFromCode(0xFF06), PacFormatNoCode);
  EXPECT_STREQ(PacFormatShortName(PacRGB565), "o565");
  EXPECT_STREQ(PacFormatShortName(11), "xxxx");
  // An 8x8 level has four blocks, at 8 bytes each for DXT1 (32) and 16 for DXT5 (64). ARGB8888
  // takes 64 texels times 4 bytes.
  EXPECT_EQ(PacLevelSize(PacDXT1, 8, 8), 32);
  EXPECT_EQ(PacLevelSize(PacDXT5, 8, 8), 64);
  EXPECT_EQ(PacLevelSize(PacARGB8888, 8, 8), 256);
  EXPECT_EQ(PacLevelSize(PacP8, 8, 8), 128);
}

namespace {

// A colour block: c0, c1, then one index for every texel.
std::vector<uint8_t> ColourBlock(uint16_t c0, uint16_t c1, uint32_t indexOfAll) {
  // Each texel has a two-bit index, so indexOfAll must be 0 to 3; a larger value would spill into
  // the neighbours. Index 2 repeated gives 0xAAAAAAAA.
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) indices |= indexOfAll << (2 * i);
  // Both colours and the index word are stored low byte first, whatever the host's byte order.
  return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
          uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
}

// Describes a level whose source and destination formats are the same. The sides are narrowed to
// 16 bits, so they must fit in int16_t.
PacLevelMem PacLevel(int w, int h, int format) {
  PacLevelMem m;
  m._w = int16_t(w), m._h = int16_t(h);
  m._sFormat = m._dFormat = uint8_t(format);
  return m;
}

} // namespace

TEST(TexelDecoding, OneBitAlphaBlockReadsTransparentWhite) {
  // Equal end colours select the three-colour mode, in which index 3 means transparent. The
  // expected texel keeps white under zero alpha, which in ARGB1555 is 0x7FFF: every colour bit set
  // and the alpha bit clear.
  std::vector<uint8_t> block = ColourBlock(0xFFFF, 0xFFFF, 3);
  EXPECT_EQ(GetPixel(PacLevel(4, 4, PacDXT1), block.data(), 2, 1), 0x00FFFFFFu);
  uint16_t out[16];
  ConvertDXT1ToARGB1555(out, block.data(), 4, 4);
  for (uint16_t t : out) EXPECT_EQ(t, 0x7FFF);
  // Four-colour mode: the thirds are taken on the 5/6/5 values.
  std::vector<uint8_t> four = ColourBlock(0xF800, 0x001F, 2);
  // With c0 above c1, index 2 is two thirds c0 and one third c1. Red 62 / 3 rounds to 21 and blue
  // 31 / 3 to 10; scaled by 255 / 31 and cut to whole numbers they are 0xAC and 0x52.
  EXPECT_EQ(GetPixel(PacLevel(4, 4, PacDXT1), four.data(), 0, 0), 0xFFAC0052u);
  ConvertDXT1ToARGB1555(out, four.data(), 4, 4);
  EXPECT_EQ(out[0], uint16_t(0x8000 | (21 << 10) | 10));
}

TEST(TexelDecoding, InterpolatedAlphaSecondList) {
  // a0 = 0, a1 = 255: index 7 is 255; the colour part is white.
  std::vector<uint8_t> block = {0, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::vector<uint8_t> colour = ColourBlock(0xFFFF, 0x0000, 0);
  // In a DXT5 block the 8 alpha bytes come before the 8 colour bytes.
  block.insert(block.end(), colour.begin(), colour.end());
  EXPECT_EQ(GetPixel(PacLevel(4, 4, PacDXT5), block.data(), 3, 3) >> 24, 255u);
  uint16_t out[16];
  ConvertDXT5ToARGB4444(out, block.data(), 4, 4);
  for (uint16_t t : out) EXPECT_EQ(t, 0xFFFF);
  uint8_t values[8];
  DxtInterpolatedAlpha(200, 100, values);
  // The first value is larger, so the steps are sevenths: 1303 / 7 = 186.
  EXPECT_EQ(values[2], (6 * 200 + 100 + 3) / 7);
  DxtInterpolatedAlpha(10, 20, values);
  // The first value is not larger, so the steps are fifths and the last two entries are fixed at 0
  // and 255. Entry 2 is 62 / 5 = 12.
  EXPECT_EQ(values[6], 0);
  EXPECT_EQ(values[2], (4 * 10 + 20 + 2) / 5);
}

TEST(TexelDecoding, ExplicitAlphaAndOtherLayouts) {
  // DXT3: the first row's alpha nibbles 0, 5, 10, 15.
  std::vector<uint8_t> block = {0x50, 0xF0 | 0x0A, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> colour = ColourBlock(0x07E0, 0x07E0, 0);
  block.insert(block.end(), colour.begin(), colour.end());
  // The low nibble of a byte belongs to the left texel, so 0x50 gives texel 1 the alpha 5, widened
  // to 0x55 by repeating the nibble.
  EXPECT_EQ(GetPixel(PacLevel(4, 4, PacDXT3), block.data(), 1, 0), 0x5500FF00u);
  uint16_t out[16];
  ConvertDXT3ToARGB4444(out, block.data(), 4, 4);
  EXPECT_EQ(out[3], 0xF0F0);
  // Texel 4 starts the second row, whose alpha bytes are zero, so only the green nibble is left.
  EXPECT_EQ(out[4], 0x00F0);

  const uint16_t ai88 = 0x80FF;
  EXPECT_EQ(GetPixel(PacLevel(1, 1, PacAI88), &ai88, 0, 0), 0x80FFFFFFu);
  const uint16_t argb4444 = 0x1F08;
  EXPECT_EQ(GetPixel(PacLevel(1, 1, PacARGB4444), &argb4444, 0, 0), 0x11FF0088u);
  const uint16_t rgb565 = 0xF81F;
  // The five-bit channels are shifted up without filling the low bits, so 31 becomes 0xF8 and not
  // 0xFF.
  EXPECT_EQ(GetPixel(PacLevel(1, 1, PacRGB565), &rgb565, 0, 0), 0xFFF800F8u);
  // Green counts twice in the intensity: (255 + 256 + 64) / 4 = 143, with the alpha in the high
  // byte.
  EXPECT_EQ(ConvertARGB8888To16(0x80FF8040, PacAI88), uint16_t(0x8000 | ((0xFF + 2 * 0x80 + 0x40) / 4)));
  EXPECT_EQ(ConvertARGB8888To16(0x80FF8040, PacARGB1555), 0xFE08);
  EXPECT_EQ(ConvertARGB8888To16(0x80FF8040, PacARGB4444), 0x8F84);
  testsupport::DebugCapture log;
  // A block format cannot hold a single converted texel, so the result is 0 and a message.
  EXPECT_EQ(ConvertARGB8888To16(0xFFFFFFFF, PacDXT1), 0);
  EXPECT_TRUE(log.Has("Unknown format"));
}

TEST(TexelDecoding, SampleTexelClampsToTheLevel) {
  std::vector<uint32_t> row(64);
  for (uint32_t i = 0; i < 64; ++i) row[i] = 0xFF000000u | i;
  PacLevelMem level = PacLevel(64, 1, PacARGB8888);
  // Each texel holds its own index in the low byte. A coordinate of 1.0 gives 64, one past the
  // end, and is held at 63; a negative one is held at 0 and does not wrap round.
  EXPECT_EQ(SampleTexel(level, row.data(), 1.0f, 0.5f) & 0xFF, 63u);
  EXPECT_EQ(SampleTexel(level, row.data(), -0.2f, 0.5f) & 0xFF, 0u);
  EXPECT_EQ(SampleTexel(level, row.data(), 0.5f, 0.5f) & 0xFF, 32u);
}

TEST(TexelDecoding, FillAndInterpolateLevels) {
  // DXT1 fill: alpha nibble 8 takes the index word 0x33CC, half of every block transparent.
  std::vector<uint8_t> blocks(32, 0);
  PacLevelMem dxt = PacLevel(8, 8, PacDXT1);
  ASSERT_TRUE(FillLevel(blocks.data(), dxt, 0x80FF0000));
  int transparent = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint32_t c = GetPixel(dxt, blocks.data(), x, y);
      if (c >> 24 == 0) ++transparent;
      else EXPECT_EQ(c, 0xFFFF0000u);
    }
  // Four blocks with 8 transparent texels each make 32. An alpha of one half is thus shown as a
  // pattern, since a DXT1 texel is either opaque or transparent.
  EXPECT_EQ(transparent, 4 * 8);
  std::vector<uint16_t> level(16);
  PacLevelMem argb1555 = PacLevel(4, 4, PacARGB1555);
  ASSERT_TRUE(FillLevel(level.data(), argb1555, 0xFF00FF00));
  EXPECT_EQ(level[15], 0x83E0);
  testsupport::DebugCapture log;
  EXPECT_FALSE(FillLevel(level.data(), PacLevel(4, 4, PacDXT5), 0));
  EXPECT_TRUE(log.Has("Unsupported fill format"));

  std::vector<uint16_t> black(16, 0x0000), white(16, 0x7FFF), out(16);
  ASSERT_TRUE(InterpolateLevels(out.data(), black.data(), argb1555, white.data(), argb1555, 0.5f));
  // Half of 31 is 15.5 and rounds up to 16. Both inputs have a clear alpha bit, yet the result is
  // opaque.
  EXPECT_EQ(out[0], 0x8000 | (16 << 10) | (16 << 5) | 16);
  ASSERT_TRUE(InterpolateLevels(out.data(), black.data(), argb1555, white.data(), argb1555, 0.0f));
  EXPECT_EQ(out[3], 0x8000);
  // The formats have to match first; a matching pair such as AI88 is still refused when blending
  // does not support it.
  EXPECT_FALSE(InterpolateLevels(out.data(), black.data(), argb1555, white.data(), PacLevel(4, 4, PacRGB565), 0.5f));
  EXPECT_TRUE(log.Has("Interpolated surface format does not match."));
  EXPECT_FALSE(InterpolateLevels(out.data(), black.data(), PacLevel(4, 4, PacAI88), white.data(), PacLevel(4, 4, PacAI88), 0.5f));
  EXPECT_TRUE(log.Has("Unsupported interpolation format."));
}

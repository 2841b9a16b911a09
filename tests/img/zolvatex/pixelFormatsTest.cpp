/*
 * Checks the conversions between 32-bit ARGB and four 16-bit pixel formats against fixed values in
 * each direction, then sends every 16-bit value out and back to show that the two directions
 * agree.
 */
#include <gtest/gtest.h>

#include "img/zolvatex/pixelFormats.hpp"

using namespace zolvatex;

TEST(PixelFormats, ForwardConversionsRoundToNearest) {
  struct Case {
    uint32_t argb;
    uint16_t a4444, a1555, r565, ai88;
  };
  // 0x04 tells the channel widths apart: 4 x 63 / 255 = 0.99 gives 1 in the green of 565, 4 x 31 /
  // 255 = 0.49 gives 0 in red and blue. The grey byte of ai88 is weighted: pure red gives 0.299 x
  // 255 = 76 (0x4C).
  const Case cases[] = {
      {0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
      {0x00000000, 0x0000, 0x0000, 0x0000, 0x0000},
      // Alpha 127 is below the 1555 threshold, 128 is above it.
      {0x7F000000, 0x7000, 0x0000, 0x0000, 0x7F00},
      {0x80000000, 0x8000, 0x8000, 0x0000, 0x8000},
      {0x04040404, 0x0000, 0x0000, 0x0020, 0x0404},
      // 8 x 15 / 255 = 0.47 -> 0; 9 x 15 / 255 = 0.53 -> 1.
      {0x08080808, 0x0000, 0x0421, 0x0841, 0x0808},
      {0x09090909, 0x1111, 0x0421, 0x0841, 0x0909},
      // Pure channels: red and blue in 5 bits, green in 6.
      {0xFFFF0000, 0xFF00, 0xFC00, 0xF800, 0xFF4C},
      {0xFF00FF00, 0xF0F0, 0x83E0, 0x07E0, 0xFF96},
      {0xFF0000FF, 0xF00F, 0x801F, 0x001F, 0xFF1D},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.argb);
    EXPECT_EQ(ArgbToArgb4444(c.argb), c.a4444);
    EXPECT_EQ(ArgbToArgb1555(c.argb), c.a1555);
    EXPECT_EQ(ArgbToRgb565(c.argb), c.r565);
    EXPECT_EQ(ArgbToAi88(c.argb), c.ai88);
  }
}

TEST(PixelFormats, BackConversionsExpandToFullRange) {
  EXPECT_EQ(Argb4444ToArgb(0xF84C), 0xFF8844CCu);
  // A clear alpha bit gives alpha 0 but keeps the colour: transparent white, not 0.
  EXPECT_EQ(Argb1555ToArgb(0x7FFF), 0x00FFFFFFu);
  EXPECT_EQ(Argb1555ToArgb(0x8421), 0xFF080808u);
  EXPECT_EQ(Rgb565ToArgb(0x0000), 0xFF000000u);
  EXPECT_EQ(Rgb565ToArgb(0xFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(Rgb565ToArgb(0x0821), 0xFF080408u); // 1 x 255/31 = 8.2, 1 x 255/63 = 4.05
  EXPECT_EQ(Ai88ToArgb(0x8040), 0x80404040u);
}

TEST(PixelFormats, StoredValuesSurviveARoundTrip) {
  // The counter is 32 bits wide because a uint16_t would wrap to 0 and never end the loop.
  for (uint32_t v = 0; v < 0x10000; ++v) {
    uint16_t s = uint16_t(v);
    ASSERT_EQ(ArgbToArgb4444(Argb4444ToArgb(s)), s);
    ASSERT_EQ(ArgbToArgb1555(Argb1555ToArgb(s)), s);
    ASSERT_EQ(ArgbToRgb565(Rgb565ToArgb(s)), s);
    ASSERT_EQ(ArgbToAi88(Ai88ToArgb(s)), s);
  }
}

// Colour channels as bytes and packed colours.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "El/Math/color.hpp"

namespace {

// A half rounds up here: 0.5 * 255 = 127.5 gives 128. Infinities clamp to the nearer end, while
// NaN becomes 0.
TEST(ColorChannelToByte, RoundsAndClamps) {
  struct Case {
    float value;
    uint32_t byte;
  };
  const Case cases[] = {
      {-0.1f, 0},   {0.0f, 0},   {1.2f, 255}, {1.0f, 255}, {0.5f, 128},
      {std::numeric_limits<float>::quiet_NaN(), 0}, {-INFINITY, 0}, {INFINITY, 255},
  };
  for (const Case &c : cases) EXPECT_EQ(ColorChannelToByte(c.value), c.byte) << c.value;
}

// Color takes alpha last, but the packed value holds it in the top byte: 0.2 * 255 = 51 = 0x33.
TEST(ColorChannelToByte, PacksAlphaRedGreenBlue) {
  EXPECT_EQ(PackedColor(Color(1, 0.5f, 0, 1)).Value(), 0xFFFF8000u);
  EXPECT_EQ(PackedColor(Color(std::nanf(""), 0, 1, 0.2f)).Value(), 0x330000FFu);
  EXPECT_EQ(PackedColor(0x80FF8000u).ModAlpha(0.5f).Value(), 0x40FF8000u);
}

// 255 * 0.5 = 127.5 gives 128 and 5 * 0.5 = 2.5 gives 2, both the even neighbour.
TEST(PackedColorModAlpha, RoundsHalvesToEvenClampsAndGivesNaNNoAlpha) {
  struct Case {
    uint32_t alpha;
    float factor;
    uint32_t expected;
  } cases[] = {{255, 0.5f, 128}, {255, 2, 255}, {255, -1, 0}, {3, 0.5f, 2}, {5, 0.5f, 2},
               {255, std::nanf(""), 0}, {255, std::numeric_limits<float>::infinity(), 255}};
  for (const Case &c : cases) {
    // The low 24 bits are a fixed pattern that must come through unchanged whatever happens to
    // alpha.
    const PackedColor color = PackedColor(c.alpha << 24 | 0x123456u).ModAlpha(c.factor);
    EXPECT_EQ(color.Value(), c.expected << 24 | 0x123456u) << c.alpha << " x " << c.factor;
  }
}

} // namespace

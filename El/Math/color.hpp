#pragma once
// Colours: four floats (0..1 in use) and their packed 32-bit ARGB form.

#include <cstdint>

#include "El/Math/scalarHelpers.hpp"

struct Color {
  float r = 0, g = 0, b = 0, a = 0;
  constexpr Color() = default;
  constexpr Color(float r, float g, float b, float a = 1) : r(r), g(g), b(b), a(a) {}
  bool operator==(const Color &) const = default;

  // Component-wise arithmetic, alpha included.
  constexpr Color operator*(float f) const { return Color(r * f, g * f, b * f, a * f); }
  constexpr Color operator+(const Color &o) const { return Color(r + o.r, g + o.g, b + o.b, a + o.a); }
  constexpr Color operator-(const Color &o) const { return Color(r - o.r, g - o.g, b - o.b, a - o.a); }
  // Channel by channel, alpha included.
  constexpr Color operator*(const Color &o) const { return Color(r * o.r, g * o.g, b * o.b, a * o.a); }
  // Negative components, alpha included, become 0.
  constexpr void SaturateMin0() {
    if (r < 0) r = 0;
    if (g < 0) g = 0;
    if (b < 0) b = 0;
    if (a < 0) a = 0;
  }
  // The component-wise larger value.
  constexpr Color MaxWith(const Color &o) const {
    return Color(r > o.r ? r : o.r, g > o.g ? g : o.g, b > o.b ? b : o.b, a > o.a ? a : o.a);
  }
  // Moves brightness into alpha: with a > 0, m = min(max(r, g, b), 1 / a);
  // with m > 0, r, g and b are divided by m and a is multiplied by it.
  constexpr void SaturateIntoAlpha() {
    if (!(a > 0)) return;
    float m = r > g ? r : g;
    if (b > m) m = b;
    const float limit = 1 / a;
    if (limit < m) m = limit;
    if (!(m > 0)) return;
    r /= m;
    g /= m;
    b /= m;
    a *= m;
  }
  // 0.299 R + 0.587 G + 0.114 B.
  constexpr float Luminance() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

// A byte value: rounded to the nearest integer (halves to even) and clamped
// to 0..255; NaN gives 0. Clamping first keeps the rounding inside its exact
// range.
inline uint32_t RoundedClampedByte(float scaled) {
  if (!(scaled > 0.0f)) return 0;
  if (scaled > 255.0f) return 255;
  return static_cast<uint32_t>(RoundToInt(scaled));
}
// One colour channel in 0..1 as a byte: the value times 255, rounded and
// clamped as above.
inline uint32_t ColorChannelToByte(float value) { return RoundedClampedByte(value * 255.0f); }

// Alpha in the top byte, then red, green, blue.
class PackedColor {
public:
  constexpr PackedColor() = default;
  constexpr explicit PackedColor(uint32_t argb) : _argb(argb) {}
  // Each channel through ColorChannelToByte.
  explicit PackedColor(const Color &c)
      : _argb(ColorChannelToByte(c.a) << 24 | ColorChannelToByte(c.r) << 16 | ColorChannelToByte(c.g) << 8 |
              ColorChannelToByte(c.b)) {}
  constexpr uint32_t Value() const { return _argb; }
  bool operator==(const PackedColor &) const = default;
  // The colour with its alpha byte times the factor, rounded to the nearest
  // integer and clamped to 0..255 (NaN gives 0).
  PackedColor ModAlpha(float factor) const {
    return PackedColor((_argb & 0xFFFFFFu) | RoundedClampedByte(float(_argb >> 24) * factor) << 24);
  }

private:
  uint32_t _argb = 0;
};

// The channels of a packed colour as fractions of 255.
inline Color UnpackColor(PackedColor c) {
  const uint32_t v = c.Value();
  return Color(float((v >> 16) & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f, float(v & 0xFF) / 255.0f,
               float(v >> 24) / 255.0f);
}

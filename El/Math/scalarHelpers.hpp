#pragma once
// Small inline helpers on 32-bit floats and integers used in inner loops:
// minimum and maximum, saturation and clamping, rounding to integers without
// touching the unit's rounding mode, and a few elementary functions.
#include <bit>
#include <cmath>
#include <cstdint>

// a when a > b, otherwise b (b when equal or unordered).
inline float MaxFloat(float a, float b) { return a > b ? a : b; }
// a when a < b, otherwise b.
inline float MinFloat(float a, float b) { return a < b ? a : b; }

// v becomes x when v < x.
inline void SaturateMax(float &v, float x) {
  if (v < x) v = x;
}
// v becomes x when x < v.
inline void SaturateMin(float &v, float x) {
  if (x < v) v = x;
}
inline void SaturateMaxInt(int &v, int x) {
  if (v < x) v = x;
}

// True for 1, 2, 4, 8, ...; false for 0 and negative values.
constexpr bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }
// The smallest power of two not below n; 1 for n up to 1 (and 2^30 for
// larger n, which no size here reaches).
constexpr int32_t RoundUpToPowerOf2(int32_t n) {
  int32_t p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// a mod m in [0, m) for m > 0, also for negative a (the remainder of the
// division that rounds down).
constexpr int PositiveMod(int a, int m) {
  const int r = a % m;
  return r < 0 ? r + m : r;
}

// Raised to min first, then lowered to max; with min > max the result is max.
inline void ClampFloat(float &v, float min, float max) {
  if (min > v) v = min;
  if (max <= v) v = max;
}

// Magic constant 1.5 * 2^23: adding it leaves the rounded integer in the low
// mantissa bits of the float sum, offset by 2^22.
constexpr float FloatRoundMagic = 12582912.0f;

// Rounds a float sum that already carries FloatRoundMagic to its integer.
inline int RoundedMagicToInt(float s) {
  return static_cast<int>(std::bit_cast<uint32_t>(s) & 0x7FFFFFu) - 0x400000;
}

// Nearest integer, ties to even, for |x| below 2^22; independent of the
// unit's conversion rounding mode. The floor of a positive x is
// RoundToInt(x - 0.5) except at odd integers.
inline int RoundToInt(float x) {
  float s = x + FloatRoundMagic;
  return RoundedMagicToInt(s);
}

// The same for a double: the sum is formed in double and rounded to a float.
inline int RoundToIntD(double x) {
  float s = static_cast<float>(x + 12582912.0);
  return RoundedMagicToInt(s);
}

// Conversion with the unit's current rounding (nearest by default).
inline int FloatToIntRint(float x) { return static_cast<int>(std::lrintf(x)); }

// e to the power x: 2^(a - n) * 2^n with a = x * log2(e), n = round(a).
inline float ExpFloat(float x) {
  double a = static_cast<double>(x) * 1.4426950408889634;
  if (!(std::fabs(a) < 1024.0)) // overflow, underflow or NaN: no integer split
    return static_cast<float>(std::exp(static_cast<double>(x)));
  double n = std::nearbyint(a);
  double f = std::exp2(a - n); // |a - n| <= 0.5
  return static_cast<float>(std::ldexp(f, static_cast<int>(n)));
}

inline float AbsFloat(float x) { return std::fabs(x); }
inline float SinFloat(float x) { return std::sin(x); }
inline float Square(float x) { return x * x; }
// 1 / x in IEEE arithmetic: +infinity for +0.
inline float Inverse(float x) { return 1.0f / x; }

// limit > std::sqrt(square), the same answer for every pair of floats (NaN,
// infinities, zeros and subnormals included) without taking the root. The
// rounded root is below a positive limit exactly when the true root is
// below the midpoint m of the limit and the float under it: no float's
// root lies on such a midpoint, and m^2 (at most 50 significant bits) is
// exact in double, as is the square. For an infinite limit m is infinite,
// above every finite root.
inline bool RootIsBelow(float square, float limit) {
  // A negative square's root is NaN (-0's is -0), and no root is below a
  // limit up to 0.
  if (!(square >= 0.0f && limit > 0.0f)) return false;
  const float below = std::bit_cast<float>(std::bit_cast<uint32_t>(limit) - 1u);
  const double midpoint = (double(limit) + double(below)) * 0.5;
  return double(square) < midpoint * midpoint;
}

// Small value records passed by value through drawing interfaces.
// Two floats: a position.
struct Point2DFloat {
  float x = 0, y = 0;
  Point2DFloat() = default;
  Point2DFloat(float x, float y) : x(x), y(y) {}
};
// Four floats: a rectangle {x, y, w, h}.
struct Rect2D {
  float x = 0, y = 0, w = 0, h = 0;
  Rect2D() = default;
  Rect2D(float x, float y, float w, float h) : x(x), y(y), w(w), h(h) {}
};
// Four equal words, e.g. one packed colour per picture corner.
struct Word4 {
  uint32_t a = 0, b = 0, c = 0, d = 0;
  Word4() = default;
  Word4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : a(a), b(b), c(c), d(d) {}
};

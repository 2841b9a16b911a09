#pragma once
// Scalar functions of the math types' inner loops: a table-driven reciprocal
// square root, clamped interpolation, angle differences and a finiteness
// check that reports bad numbers.
#include <bit>
#include <cstdint>

constexpr int InvSqrtTableSize = 8192;

// Upper 16 of the 23 mantissa bits of 1/sqrt(f) for f in [0.5, 2), indexed by
// the lowest exponent bit and the upper 12 mantissa bits of f. Constant data,
// complete before any code runs.
struct InvSqrtTableData {
  uint16_t entries[InvSqrtTableSize];
};
extern const InvSqrtTableData InvSqrtTable;

// Fills a table with the rule above (InvSqrtTable holds its result).
void BuildInvSqrtTable(uint16_t *table);

// First estimate of 1/sqrt(x) from the table, before the Newton step.
inline float InvSqrtEstimate(float x) {
  uint32_t b = std::bit_cast<uint32_t>(x);
  uint32_t idx = (b >> 11) & 0x1FFFu;
  uint32_t e = (b >> 23) & 0xFFu;
  uint32_t bits = (((380u - e) << 22) & 0xFF800000u) | (uint32_t(InvSqrtTable.entries[idx]) << 7);
  return std::bit_cast<float>(bits);
}

// Approximately 1/sqrt(x) for positive normal x: the table estimate refined
// by one Newton step computed in double precision.
inline float InvSqrt(float x) {
  double y0 = InvSqrtEstimate(x);
  return static_cast<float>(y0 * (3.0 - static_cast<double>(x) * y0 * y0) * 0.5);
}

// y0 up to x0, y1 from x1, linear in between (the first test wins).
inline float InterpolateClamped(float x, float x0, float x1, float y0, float y1) {
  if (x <= x0) return y0;
  if (x >= x1) return y1;
  return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}

// a - b wrapped to -pi..pi.
float AngleDifference(float a, float b);

// True for a finite number; otherwise reports "Non-finite number %g" on the
// report line and answers false.
bool CheckFiniteNumber(float x);

#include "lib/Scene/fogTable.hpp"

#include <cmath>

#include "El/Math/scalarHelpers.hpp"

namespace {
constexpr float FogDensity = 0.00062383f;
constexpr float Full = 255.0f;

// A byte 0 .. 255 from an amount already scaled by 255, rounded to nearest
// (ties to even); values outside the range and non-numbers are clamped
// before rounding, so no amount wraps around.
uint8_t FogByte(float scaled) {
  if (!(scaled > 0)) return 0;
  if (scaled >= Full) return 255;
  return uint8_t(RoundToInt(scaled));
}
} // namespace

float FogTable::DefaultFog(float distance, float start, float end) {
  return 1.0f - std::exp(-FogDensity * distance) * (1.0f - (distance - start) / (end - start));
}

void FogTable::Build(float start, float end, FogFunction fog) {
  _start2 = start * start;
  _end2 = end * end;
  _scale = Full / _end2;
  for (int i = 0; i < Size; ++i) {
    const float distance = std::sqrt(float(i) / Full * _end2);
    _table[i] = FogByte(Full * fog(distance, start, end));
  }
  _table[Size - 1] = 255;
}

uint8_t FogTable::Lookup(float distance2) const {
  const float a = _scale * distance2;
  if (a >= float(Size)) return _table[Size - 1];
  // Negative or not a number: the first entry.
  if (!(a >= 0)) return _table[0];
  const int i = RoundToInt(a - 0.5f);
  if (i <= 0) return _table[0];
  return i < Size ? _table[i] : _table[Size - 1];
}

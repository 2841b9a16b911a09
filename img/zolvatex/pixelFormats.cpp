/*
 * Reduces an ARGB pixel to a weighted grey byte, rounded and clamped, below its unchanged alpha
 * byte.
 */
#include "img/zolvatex/pixelFormats.hpp"

#include <cmath>

namespace zolvatex {

uint16_t ArgbToAi88(uint32_t c) {
  float intensity = 0.299f * float(ArgbR(c)) + 0.587f * float(ArgbG(c)) + 0.114f * float(ArgbB(c));
  int i = int(std::floor(intensity + 0.5f));
  if (i < 0) i = 0;
  if (i > 255) i = 255;
  return uint16_t((ArgbA(c) << 8) | uint32_t(i));
}

} // namespace zolvatex

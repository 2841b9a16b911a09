#pragma once
// Conversions between 32-bit ARGB pixels (alpha in the top byte, then red,
// green, blue) and the 16-bit stored texel formats. Every conversion rounds
// to nearest and clamps to the field.

#include <cstdint>

namespace zolvatex {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "texture data is little-endian");

constexpr uint32_t ArgbA(uint32_t c) { return c >> 24; }
constexpr uint32_t ArgbR(uint32_t c) { return (c >> 16) & 0xFF; }
constexpr uint32_t ArgbG(uint32_t c) { return (c >> 8) & 0xFF; }
constexpr uint32_t ArgbB(uint32_t c) { return c & 0xFF; }
constexpr uint32_t MakeArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// v x num / den rounded to nearest (no exact halves occur for the ratios
// used here, all denominators being odd).
constexpr uint32_t ScaleRound(uint32_t v, uint32_t num, uint32_t den) { return (v * num + den / 2) / den; }

// ARGB4444: bits 12-15 alpha, 8-11 red, 4-7 green, 0-3 blue.
constexpr uint16_t ArgbToArgb4444(uint32_t c) {
  return uint16_t((ScaleRound(ArgbA(c), 15, 255) << 12) | (ScaleRound(ArgbR(c), 15, 255) << 8) |
                  (ScaleRound(ArgbG(c), 15, 255) << 4) | ScaleRound(ArgbB(c), 15, 255));
}
constexpr uint32_t Argb4444ToArgb(uint16_t v) {
  return MakeArgb(((v >> 12) & 15) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
}

// ARGB1555: bit 15 alpha (alpha 128 and above give 1), 10-14 red, 5-9 green,
// 0-4 blue.
constexpr uint16_t ArgbToArgb1555(uint32_t c) {
  return uint16_t((ScaleRound(ArgbA(c), 1, 255) << 15) | (ScaleRound(ArgbR(c), 31, 255) << 10) |
                  (ScaleRound(ArgbG(c), 31, 255) << 5) | ScaleRound(ArgbB(c), 31, 255));
}
constexpr uint32_t Argb1555ToArgb(uint16_t v) {
  return MakeArgb(((v >> 15) & 1) * 255, ScaleRound((v >> 10) & 31, 255, 31), ScaleRound((v >> 5) & 31, 255, 31),
                  ScaleRound(v & 31, 255, 31));
}

// RGB565: bits 11-15 red, 5-10 green, 0-4 blue; read back opaque.
constexpr uint16_t ArgbToRgb565(uint32_t c) {
  return uint16_t((ScaleRound(ArgbR(c), 31, 255) << 11) | (ScaleRound(ArgbG(c), 63, 255) << 5) |
                  ScaleRound(ArgbB(c), 31, 255));
}
constexpr uint32_t Rgb565ToArgb(uint16_t v) {
  return MakeArgb(255, ScaleRound((v >> 11) & 31, 255, 31), ScaleRound((v >> 5) & 63, 255, 63),
                  ScaleRound(v & 31, 255, 31));
}

// AI88: low byte intensity (0.299 R + 0.587 G + 0.114 B), high byte alpha.
uint16_t ArgbToAi88(uint32_t c);
constexpr uint32_t Ai88ToArgb(uint16_t v) {
  uint32_t i = v & 0xFF;
  return MakeArgb(v >> 8, i, i, i);
}

} // namespace zolvatex

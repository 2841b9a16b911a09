/*
 * Evaluates gradient noise at a point: Noise finds the integer cell, hashes its eight corners
 * through a shared permutation table, takes one gradient product per corner and blends them along
 * x, then y, then z. The table is built at compile time and Init writes the same values again, so
 * Noise needs no set-up call and changes no state itself.
 */
#include "El/Math/perlinNoise.hpp"

#include <array>

#include "El/Math/scalarHelpers.hpp"

namespace {

// The permutation of 0..255 of the improved-noise reference.
constexpr int32_t ReferencePermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The second copy removes wrapping from the chained look-ups in Noise: a table value plus a cell
// index plus 1 is at most 255 + 255 + 1 = 511, the last entry.
constexpr std::array<int32_t, 512> DoubledPermutation() {
  std::array<int32_t, 512> p{};
  for (int i = 0; i < 256; ++i)
    p[i] = p[i + 256] = ReferencePermutation[i];
  return p;
}

// Integer cell of v: v - 0.5 rounded to nearest (ties to even) through the
// float magic constant; an odd integer v gives v - 1 with offset 1, which
// the continuity of the noise makes equivalent.
inline int NoiseFloor(float v) { return RoundToInt(v - 0.5f); }

} // namespace

// Constant-initialised, so the table is ready before any code runs.
constinit std::array<int32_t, 512> ImprovedNoise::_p = DoubledPermutation();

void ImprovedNoise::Init() {
  for (int i = 0; i < 256; ++i)
    _p[i] = _p[i + 256] = ReferencePermutation[i];
}

// Has zero first and second derivatives at t = 0 and t = 1, so neighbouring cells join without a
// crease; t = 0.5 gives 0.125 * 4 = 0.5.
float NoiseFade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

float NoiseLerp(float t, float a, float b) { return a + t * (b - a); }

// The low four bits pick an edge direction, so the dot product is just two signed coordinates.
// Sixteen codes cover twelve directions: 14 gives y - x, the same as 1.
float NoiseGrad(int32_t hash, float x, float y, float z) {
  int h = hash & 15;
  float u = h < 8 ? x : y;
  float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
  return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

float ImprovedNoise::Noise(float x, float y, float z) {
  int ix = NoiseFloor(x), iy = NoiseFloor(y), iz = NoiseFloor(z);
  // Masking repeats the pattern every 256 units, also below zero, as -1 & 255 is 255. The offsets
  // below subtract the unmasked cell and so stay within 0..1.
  int X = ix & 255, Y = iy & 255, Z = iz & 255;
  x -= static_cast<float>(ix);
  y -= static_cast<float>(iy);
  z -= static_cast<float>(iz);
  float u = NoiseFade(x), v = NoiseFade(y), w = NoiseFade(z);
  const int32_t *p = _p.data();
  // A and B hash the low and high x sides of the cell; a further + 1 in an index steps to the high
  // y or z side.
  int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
  int B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
  return NoiseLerp(w,
                   NoiseLerp(v, NoiseLerp(u, NoiseGrad(p[AA], x, y, z), NoiseGrad(p[BA], x - 1, y, z)),
                             NoiseLerp(u, NoiseGrad(p[AB], x, y - 1, z), NoiseGrad(p[BB], x - 1, y - 1, z))),
                   NoiseLerp(v, NoiseLerp(u, NoiseGrad(p[AA + 1], x, y, z - 1), NoiseGrad(p[BA + 1], x - 1, y, z - 1)),
                             NoiseLerp(u, NoiseGrad(p[AB + 1], x, y - 1, z - 1),
                                       NoiseGrad(p[BB + 1], x - 1, y - 1, z - 1))));
}

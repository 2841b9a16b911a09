#pragma once
// Three-dimensional improved gradient noise (Perlin, 2002), computed in
// single precision, for procedural textures.
#include <array>
#include <cstdint>

float NoiseFade(float t);
float NoiseLerp(float t, float a, float b);
float NoiseGrad(int32_t hash, float x, float y, float z);

class ImprovedNoise {
public:
  // Fills the doubled permutation table (it is also complete at load).
  static void Init();
  // Noise value in about -1..1; 0 at every lattice point.
  static float Noise(float x, float y, float z);
  // Table entry 0..511 (for checks).
  static int32_t Permutation(int i) { return _p[i & 511]; }

private:
  static std::array<int32_t, 512> _p;
};

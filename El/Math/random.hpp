#pragma once
// Random numbers and hashes: a stateless hash to a repeatable fraction, the
// linear congruential generator with its global instance, an integer mixer,
// a 6-bit coordinate interleaver, the RANMAR long-period generator and the
// difference of two millisecond time stamps.
#include <cstdint>

// Repeatable fraction in [0, 1] from a seed (k / 32767 for some k).
float HashRandom(int32_t seed);

// Linear congruential generator: state = (state * 1103515245 + 12345) mod 2^31.
class RandomGenerator {
public:
  // Seeded from the application clock (GetAppTimeMs() + 3256).
  RandomGenerator();
  // The first argument is ignored; the state is the seed.
  RandomGenerator(int32_t /*ignored*/, int32_t seed) : _state(seed) {}

  // In [0, 1); advances the state.
  float NextFloat();
  // In [center - spread, center + spread).
  float PlusMinus(float center, float spread) { return NextFloat() * spread * 2 + (center - spread); }
  // Between min and max, most likely near mid (mean of four draws).
  float Gauss(float min, float mid, float max);

  int32_t State() const { return _state; }

private:
  int32_t _state;
};

// Inline: effect emitters draw several times for every particle they make.
inline float RandomGenerator::NextFloat() {
  // The product and difference wrap around in 32 bits.
  _state = static_cast<int32_t>(12345u - uint32_t(_state) * 1043968403u) & 0x7FFFFFFF;
  float f = static_cast<float>(_state) * (1.0f / 2147483648.0f);
  // States within 64 of 2^31 round up to 2^31 in the conversion; keep the
  // result below 1 as callers rely on.
  if (f >= 1.0f) f = 0.99999994f;
  return f;
}

// The global generator, seeded once at start-up from the application clock.
extern RandomGenerator GRandGen;

// Mixing step of the Jenkins hash (second and third inputs exchanged,
// arithmetic right shifts).
int32_t HashMix3(int32_t x, int32_t y, int32_t z);

// Interleaves the low 6 bits of x and y into a 12-bit index; bit k of x goes
// to bit 11 - 2k, bit k of y to bit 10 - 2k.
int MortonCode6(int x, int y);

// (a - b) * 0.001 with the difference taken in 64 bits.
float TimeDifferenceSeconds(int32_t a, int32_t b);

// The RANMAR generator of Marsaglia, Zaman and Tsang (period about 2^144).
class RanmarGenerator {
public:
  // Init(ij, kl), then no Gaussian parameters set yet.
  RanmarGenerator(int32_t ij = 1802, int32_t kl = 9373);

  // Seeds 0..31328 and 0..30081; others leave the generator invalid.
  void Init(int32_t ij, int32_t kl);
  // Seeds from the local time.
  void SeedFromTime();
  bool IsValid() const { return _valid; }

  // In [0, 1); 0 when the generator is invalid.
  double Uniform();
  void UniformArray(double *out, int count);

  void SetGaussParams(double mean, double sigma, int n);
  // Sum of n uniform values scaled to the given mean and deviation.
  double Gauss(double mean, double sigma, int n);
  void GaussArray(double mean, double sigma, int n, double *out, int count);

  // Runs the published check sequence (reseeds the generator).
  bool SelfTest();

private:
  double _u[97];
  double _c, _cd, _cm;
  int32_t _i97, _j97;
  double _mean, _sigma, _scale, _offset;
  int32_t _n;
  bool _valid;
};

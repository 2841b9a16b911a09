/*
 * Produces repeatable pseudo-random values from stateless integer hashes, a small clock-seeded
 * generator and a table-based generator with its own seeding, distributions and self-check. In the
 * table-based one, Init fills the table and sets the flag that Uniform tests, and the array and
 * Gaussian methods all draw through Uniform. Each draw changes its generator without a lock, so
 * the order of calls decides the sequence.
 */
#include "El/Math/random.hpp"

#include <cmath>
#include <ctime>

#include "Es/Framework/appFrame.hpp"

// Signed 32-bit arithmetic with wrap-around is done on unsigned values;
// right shifts of int32_t are arithmetic.
namespace {
inline int32_t WrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) * uint32_t(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) - uint32_t(b)); }
inline int32_t Shl(int32_t a, int n) { return static_cast<int32_t>(uint32_t(a) << n); }
} // namespace

float HashRandom(int32_t x) {
  x = x ^ 61 ^ (x >> 16);
  x = WrapMul(x, 9);
  x = x ^ (x >> 4);
  x = WrapMul(x, 0x27D4EB2D);
  x = x ^ (x >> 15);
  return static_cast<float>(x & 0x7FFF) * (1.0f / 32767);
}

RandomGenerator GRandGen;

RandomGenerator::RandomGenerator() : _state(static_cast<int32_t>(uint32_t(GetAppTimeMs()) + 3256u)) {}

// The mean of four draws gathers around 0.5, which maps to mid; each half is scaled on its own, so
// mid may lie off centre. With 0, 2, 10, a mean of 0.25 gives 1 and 0.75 gives 6.
float RandomGenerator::Gauss(float min, float mid, float max) {
  float a = NextFloat();
  float b = NextFloat();
  float c = NextFloat();
  float d = NextFloat();
  float t = (a + b + c + d) * 0.25f;
  if (t < 0.5f) return min + (mid - min) * (2 * t);
  return mid + (max - mid) * (2 * t - 1);
}

int32_t HashMix3(int32_t x, int32_t y, int32_t z) {
  auto sub3 = [](int32_t a, int32_t b, int32_t c) { return WrapSub(WrapSub(a, b), c); };
  x = sub3(x, y, z) ^ (y >> 13);
  z = sub3(z, x, y) ^ Shl(x, 8);
  y = sub3(y, x, z) ^ (z >> 13);
  x = sub3(x, y, z) ^ (y >> 12);
  z = sub3(z, x, y) ^ Shl(x, 16);
  y = sub3(y, x, z) ^ (z >> 5);
  x = sub3(x, y, z) ^ (y >> 3);
  z = sub3(z, x, y) ^ Shl(x, 10);
  return sub3(y, x, z) ^ (z >> 15);
}

int MortonCode6(int x, int y) {
  int code = 0;
  for (int k = 0; k < 6; ++k) {
    // The lowest coordinate bits land highest: x = 3, y = 1 gives 2048 + 512 + 1024 = 3584.
    code |= ((x >> k) & 1) << (11 - 2 * k);
    code |= ((y >> k) & 1) << (10 - 2 * k);
  }
  return code;
}

float TimeDifferenceSeconds(int32_t a, int32_t b) {
  // The 64-bit difference cannot overflow. It becomes a float before scaling, so gaps above 2^24
  // ms, about 4.7 hours, lose single milliseconds.
  int64_t diff = int64_t(a) - int64_t(b);
  return static_cast<float>(static_cast<float>(diff) * 0.001);
}

// ---- RANMAR ----

RanmarGenerator::RanmarGenerator(int32_t ij, int32_t kl) {
  Init(ij, kl);
  _mean = 0;
  _n = 0;
  _sigma = -1;
  _scale = 0;
  _offset = 0;
}

void RanmarGenerator::Init(int32_t ij, int32_t kl) {
  // The unsigned comparison rejects negative seeds too. A rejected seed leaves the table as it
  // was, and Uniform then returns 0.
  if (uint32_t(ij) > 31328u || uint32_t(kl) > 30081u) {
    _valid = false;
    return;
  }
  _valid = true;
  // Quotients and remainders on doubles, truncated.
  int i = int(std::fmod(ij * (1.0 / 177), 177.0)) + 2;
  int j = int(std::fmod(double(ij), 177.0)) + 2;
  int k = int(std::fmod(kl * (1.0 / 169), 178.0)) + 1;
  int l = int(std::fmod(double(kl), 169.0));
  for (int ii = 0; ii < 97; ++ii) {
    // Each entry is assembled from 24 binary digits, so it is a multiple of 2^-24 below 1, and
    // later sums and differences stay exact in double.
    double s = 0.0, t = 0.5;
    for (int jj = 0; jj < 24; ++jj) {
      int m = (((i * j) % 179) * k) % 179;
      i = j;
      j = k;
      k = m;
      l = (53 * l + 1) % 169;
      if ((l * m) % 64 >= 32) s += t;
      t *= 0.5;
    }
    _u[ii] = s;
  }
  _c = 362436.0 / 16777216.0;
  _cd = 7654321.0 / 16777216.0;
  _cm = 16777213.0 / 16777216.0;
  _i97 = 96;
  _j97 = 32;
}

void RanmarGenerator::SeedFromTime() {
  std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  double s = local.tm_sec + 1, m = local.tm_min + 1, h = local.tm_hour + 1, d = local.tm_yday + 1;
  // The factors map the largest sums for seconds up to 59, about 61.01 here and 31712460 below,
  // onto the seed limits 31328 and 30081.
  auto ij = int32_t((s + m / 60 + h / 3600 + d / 86400) * 513.4819937693286);
  auto kl = int32_t((s + 60 * m + 3600 * h + 86400 * d) * 0.0009485546059813713);
  Init(ij, kl);
}

double RanmarGenerator::Uniform() {
  if (!_valid) return 0;
  double uni = _u[_i97] - _u[_j97];
  if (uni < 0.0) uni += 1.0;
  // The table keeps the plain lagged difference; the running _c is taken off the returned value
  // only, and storing the final value would change the sequence.
  _u[_i97] = uni;
  if (--_i97 < 0) _i97 = 96;
  if (--_j97 < 0) _j97 = 96;
  _c -= _cd;
  if (_c < 0.0) _c += _cm;
  uni -= _c;
  if (uni < 0.0) uni += 1.0;
  return uni;
}

void RanmarGenerator::UniformArray(double *out, int count) {
  if (!out) return;
  for (int i = 0; i < count; ++i)
    out[i] = Uniform();
}

void RanmarGenerator::SetGaussParams(double mean, double sigma, int n) {
  if (mean == _mean && sigma == _sigma && n == _n) return;
  _mean = mean;
  _sigma = sigma;
  _n = n;
  // With no values to sum the result is the mean itself.
  _scale = n > 0 ? sigma * std::sqrt(12.0 / n) : 0.0;
  // A sum of n uniforms has mean n / 2 and variance n / 12. For mean 10, sigma 2, n 12 the scale
  // is 2 and the offset -2, so a sum of 6 gives 10.
  _offset = mean - n * _scale * 0.5;
}

double RanmarGenerator::Gauss(double mean, double sigma, int n) {
  SetGaussParams(mean, sigma, n);
  double sum = 0;
  for (int i = 0; i < n; ++i)
    sum += Uniform();
  return sum * _scale + _offset;
}

void RanmarGenerator::GaussArray(double mean, double sigma, int n, double *out, int count) {
  if (!out) return;
  for (int i = 0; i < count; ++i)
    out[i] = Gauss(mean, sigma, n);
}

bool RanmarGenerator::SelfTest() {
  // The check replaces the current sequence with a fixed one and leaves it advanced, so reseed
  // afterwards if the numbers must vary.
  Init(1802, 9373);
  for (int batch = 0; batch < 20; ++batch) {
    if (!_valid) return false;
    for (int i = 0; i < 1000; ++i)
      Uniform();
  }
  static const int32_t expected[6] = {6533892, 14220222, 7275067, 6172232, 8354498, 10633180};
  for (int32_t want : expected) {
    if (!_valid) return false;
    if (int32_t(Uniform() * 16777216.0 + 0.5) != want) return false;
  }
  return true;
}

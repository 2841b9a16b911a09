#pragma once
// The converter's random generator: a table of 32768 values of 15 bits
// filled once by the ISAAC generator with a fixed seed, read through a
// running index. Every run reads the same table; only the starting index
// (taken from the application clock) differs.

#include <cstdint>

// Bob Jenkins' ISAAC generator with 2^Alpha words of result and of memory.
// Results are handed out from the end of the result array towards its start;
// when it is used up one generation step refills it.
template <int Alpha, class T>
class QTIsaac {
public:
  static constexpr int N = 1 << Alpha;

  QTIsaac() { Seed(0, 0, 0, nullptr); }

  // The accumulators a, b and c and the seed words (null: all zero), then
  // the two initialisation passes and one generation step.
  void Seed(T a, T b, T c, const T *seed) {
    for (int i = 0; i < N; ++i) _result[i] = seed ? seed[i] : T(0);
    _a = a;
    _b = b;
    _c = c;
    Init();
  }

  T Next() {
    if (_count == 0) {
      Generate();
      _count = N;
    }
    return _result[--_count];
  }

  // One generation step: refills the result array.
  void Generate() {
    T a = _a;
    T b = _b + (++_c);
    T *mm = _memory;
    T *r = _result;
    T *m = mm;
    T *m2 = mm + N / 2;
    T *mend = m2;
    while (m < mend) {
      Step(a << 13, a, b, mm, m, m2, r);
      Step(a >> 6, a, b, mm, m, m2, r);
      Step(a << 2, a, b, mm, m, m2, r);
      Step(a >> 16, a, b, mm, m, m2, r);
    }
    m2 = mm;
    while (m2 < mend) {
      Step(a << 13, a, b, mm, m, m2, r);
      Step(a >> 6, a, b, mm, m, m2, r);
      Step(a << 2, a, b, mm, m, m2, r);
      Step(a >> 16, a, b, mm, m, m2, r);
    }
    _b = b;
    _a = a;
  }

  const T *Results() const { return _result; }

private:
  static T Indirect(const T *mm, T x) { return mm[(x >> 2) & T(N - 1)]; }

  static void Step(T mix, T &a, T &b, T *mm, T *&m, T *&m2, T *&r) {
    T x = *m;
    a = (a ^ mix) + *(m2++);
    T y = Indirect(mm, x) + a + b;
    *(m++) = y;
    b = Indirect(mm, y >> Alpha) + x;
    *(r++) = b;
  }

  static void Mix(T &a, T &b, T &c, T &d, T &e, T &f, T &g, T &h) {
    a ^= b << 11; d += a; b += c;
    b ^= c >> 2;  e += b; c += d;
    c ^= d << 8;  f += c; d += e;
    d ^= e >> 16; g += d; e += f;
    e ^= f << 10; h += e; f += g;
    f ^= g >> 4;  a += f; g += h;
    g ^= h << 8;  b += g; h += a;
    h ^= a >> 9;  c += h; a += b;
  }

  void Init() {
    T a, b, c, d, e, f, g, h;
    a = b = c = d = e = f = g = h = T(0x9e3779b9); // the golden ratio
    for (int i = 0; i < 4; ++i) Mix(a, b, c, d, e, f, g, h);
    // Two passes: the seed words into the memory, then the memory into itself.
    for (int pass = 0; pass < 2; ++pass) {
      const T *src = pass == 0 ? _result : _memory;
      for (int i = 0; i < N; i += 8) {
        a += src[i]; b += src[i + 1]; c += src[i + 2]; d += src[i + 3];
        e += src[i + 4]; f += src[i + 5]; g += src[i + 6]; h += src[i + 7];
        Mix(a, b, c, d, e, f, g, h);
        _memory[i] = a; _memory[i + 1] = b; _memory[i + 2] = c; _memory[i + 3] = d;
        _memory[i + 4] = e; _memory[i + 5] = f; _memory[i + 6] = g; _memory[i + 7] = h;
      }
    }
    Generate();
    _count = N;
  }

  T _result[N];
  T _memory[N];
  T _a = 0, _b = 0, _c = 0;
  int _count = 0;
};

class TableRandomGenerator {
public:
  static constexpr int TableSize = 32768;
  static constexpr uint32_t DefaultSeed = 120;

  // The table filled with the seed; the index starts at startIndex.
  explicit TableRandomGenerator(uint32_t startIndex, uint32_t seed = DefaultSeed);

  // ISAAC seeded with the accumulators (seed, 0, 0) and zero seed words;
  // each entry is the next result masked to 15 bits.
  void Fill(uint32_t seed);

  // table[index mod 32768] / 32768, in [0, 1); the index then grows by 1.
  float NextFloat();

  uint32_t Index() const { return _index; }
  uint16_t TableValue(int i) const { return _table[i & (TableSize - 1)]; }

private:
  uint32_t _index;
  uint16_t _table[TableSize];
};

// The converter's global generator, made on first use with the index
// GetAppTimeMs() + 3256 and the seed 120.
TableRandomGenerator &ConverterRandom();

#include "El/Common/crc32.hpp"

#include <array>
#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CT_CRC_CARRYLESS 1
#endif

namespace {
constexpr uint32_t CRCPolynomial = 0x04C11DB7u;

// Eight tables for feeding eight bytes a step: table k gives the effect of a
// byte followed by k zero bytes. Built once for the process.
using SliceTables = std::array<std::array<uint32_t, 256>, 8>;

const SliceTables &Slices() {
  static const SliceTables tables = [] {
    SliceTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i << 24;
      for (int bit = 0; bit < 8; ++bit)
        c = (c & 0x80000000u) ? (c << 1) ^ CRCPolynomial : (c << 1);
      t[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
      for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
    return t;
  }();
  return tables;
}

#ifdef CT_CRC_CARRYLESS
// Long inputs are folded 16 bytes at a time with carry-less products, where
// the processor has them: a block is a polynomial of degree below 128 (its
// bytes read most significant first), and appending 128 bits to a value A
// multiplies it by x^128, which modulo the polynomial is
// A_high * (x^192 mod P) + A_low * (x^128 mod P), again below degree 128.
// Four such values run side by side, 64 bytes apart, and are then combined.
// The folded value is congruent to the input, so the table steps over its
// 16 bytes, started from 0, give the same running value as over the input.

// x^power modulo the polynomial.
uint64_t PowerModPolynomial(int power) {
  uint64_t r = 1;
  for (int i = 0; i < power; ++i) {
    r <<= 1;
    if (r & (uint64_t(1) << 32)) r ^= (uint64_t(1) << 32) | CRCPolynomial;
  }
  return r;
}

bool HasCarrylessProducts() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return has;
}

__attribute__((target("pclmul,ssse3"))) inline __m128i LoadBlock(const unsigned char *data) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data)), reverse);
}

// value * x^n modulo P plus the block; constants holds x^(n+64) and x^n mod P.
__attribute__((target("pclmul,ssse3"))) inline __m128i Fold(__m128i value, __m128i constants, __m128i block) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(value, constants, 0x11),
                                     _mm_clmulepi64_si128(value, constants, 0x00)),
                       block);
}

// The folded value of the blocks (at least 4) with the running value mixed
// into the first, as 16 bytes most significant first.
__attribute__((target("pclmul,ssse3"))) void FoldBlocks(uint32_t crc, const unsigned char *data, int32_t blocks,
                                                         unsigned char out[16]) {
  static const uint64_t k576 = PowerModPolynomial(576), k512 = PowerModPolynomial(512);
  static const uint64_t k192 = PowerModPolynomial(192), k128 = PowerModPolynomial(128);
  const __m128i by512 = _mm_set_epi64x(int64_t(k576), int64_t(k512));
  const __m128i by128 = _mm_set_epi64x(int64_t(k192), int64_t(k128));
  __m128i x0 = _mm_xor_si128(LoadBlock(data), _mm_set_epi32(int32_t(crc), 0, 0, 0));
  __m128i x1 = LoadBlock(data + 16), x2 = LoadBlock(data + 32), x3 = LoadBlock(data + 48);
  int32_t i = 4;
  for (; i + 4 <= blocks; i += 4) {
    const unsigned char *b = data + 16 * i;
    x0 = Fold(x0, by512, LoadBlock(b));
    x1 = Fold(x1, by512, LoadBlock(b + 16));
    x2 = Fold(x2, by512, LoadBlock(b + 32));
    x3 = Fold(x3, by512, LoadBlock(b + 48));
  }
  __m128i x = Fold(Fold(Fold(x0, by128, x1), by128, x2), by128, x3);
  for (; i < blocks; ++i) x = Fold(x, by128, LoadBlock(data + 16 * i));
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(x, reverse));
}
#endif
} // namespace

CRCCalculator::CRCCalculator() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 24;
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 0x80000000u) ? (c << 1) ^ CRCPolynomial : (c << 1);
    _table[i] = c;
  }
  Reset();
}

uint32_t CRCCalculator::Feed(uint32_t crc, const unsigned char *data, int32_t len) const {
  const SliceTables &t = Slices();
  int32_t i = 0;
#ifdef CT_CRC_CARRYLESS
  if (len >= 64 && HasCarrylessProducts()) {
    unsigned char folded[16];
    FoldBlocks(crc, data, len / 16, folded);
    i = len / 16 * 16;
    crc = Feed(0, folded, 16);
  }
#endif
  for (; i + 8 <= len; i += 8) {
    const unsigned char *b = data + i;
    const uint32_t head = crc ^ (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
    crc = t[7][head >> 24] ^ t[6][(head >> 16) & 0xFF] ^ t[5][(head >> 8) & 0xFF] ^ t[4][head & 0xFF] ^
          t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]];
  }
  for (; i < len; ++i)
    crc = (crc << 8) ^ _table[(crc >> 24) ^ data[i]];
  return crc;
}

uint32_t CRCCalculator::Add(const void *data, int32_t len) {
  if (len > 0)
    _crc = Feed(_crc, static_cast<const unsigned char *>(data), len);
  return _crc;
}

uint32_t CRCCalculator::CRC(const void *data, int32_t len) const {
  uint32_t crc = 0xFFFFFFFFu;
  if (len > 0)
    crc = Feed(crc, static_cast<const unsigned char *>(data), len);
  return ~crc;
}

#include "El/Common/crc32.hpp"

#include <array>
#include <cstddef>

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

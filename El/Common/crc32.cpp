#include "El/Common/crc32.hpp"

namespace {
constexpr uint32_t CRCPolynomial = 0x04C11DB7u;
}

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
  for (int32_t i = 0; i < len; ++i)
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

#pragma once
// 32-bit cyclic redundancy check used to compare data (file and stream
// checksums, the script checksum calculator, crash dump block checksums).
// Polynomial 0x04C11DB7 processed most significant bit first, initial value
// 0xFFFFFFFF, no reflection, final value inverted.
#include <cstdint>

class CRCCalculator {
public:
  // Builds the table; the running value starts as after Reset.
  CRCCalculator();

  // Running value = 0xFFFFFFFF.
  void Reset() { _crc = 0xFFFFFFFFu; }

  // Feeds bytes into the running value and returns the new running value
  // (not inverted). A length of 0 or less changes nothing.
  uint32_t Add(const void *data, int32_t len);

  // Complete checksum of one block (inverted); the running value is untouched.
  uint32_t CRC(const void *data, int32_t len) const;

  // Table entry i (for checks).
  uint32_t TableEntry(int i) const { return _table[i & 0xFF]; }

private:
  uint32_t Feed(uint32_t crc, const unsigned char *data, int32_t len) const;

  uint32_t _table[256];
  uint32_t _crc;
};

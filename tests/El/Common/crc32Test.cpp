#include "El/Common/crc32.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

uint32_t Crc(const char *text) {
  CRCCalculator calc;
  return calc.CRC(text, static_cast<int32_t>(std::strlen(text)));
}

TEST(CRCCalculator, KnownChecksums) {
  EXPECT_EQ(Crc("123456789"), 0xFC891918u);
  EXPECT_EQ(Crc("abc"), 0x648CBB73u);
  EXPECT_EQ(Crc(""), 0u);
}

TEST(CRCCalculator, TableMatchesPolynomialMsbFirst) {
  CRCCalculator calc;
  EXPECT_EQ(calc.TableEntry(0), 0u);
  EXPECT_EQ(calc.TableEntry(1), 0x04C11DB7u);
  EXPECT_EQ(calc.TableEntry(128), 0x690CE0EEu);
}

TEST(CRCCalculator, IncrementalEqualsOneShot) {
  CRCCalculator calc;
  calc.Reset();
  EXPECT_EQ(calc.Add("", 0), 0xFFFFFFFFu);
  EXPECT_EQ(calc.Add("xyz", -5), 0xFFFFFFFFu); // negative length changes nothing
  calc.Add("a", 1);
  uint32_t running = calc.Add("bc", 2);
  EXPECT_EQ(~running, 0x648CBB73u);

  // The one-shot form leaves the running value alone.
  EXPECT_EQ(calc.CRC("123456789", 9), 0xFC891918u);
  EXPECT_EQ(calc.Add(nullptr, 0), running);

  calc.Reset();
  EXPECT_EQ(~calc.Add("abc", 3), 0x648CBB73u);
}

TEST(CRCCalculator, HighBytesAreUnsigned) {
  // Every byte value, split at an odd place: bytes 0x80..0xFF must index the
  // table as 128..255, and the split must not matter.
  std::vector<unsigned char> data(256);
  for (int i = 0; i < 256; ++i)
    data[i] = static_cast<unsigned char>(255 - i);
  CRCCalculator calc;
  uint32_t whole = calc.CRC(data.data(), 256);
  calc.Reset();
  calc.Add(data.data(), 77);
  EXPECT_EQ(~calc.Add(data.data() + 77, 256 - 77), whole);

  // A single 0xFF byte: ((~0 << 8) ^ table[0xFF ^ 0xFF]) inverted = 0xFF.
  const unsigned char ff = 0xFF;
  EXPECT_EQ(calc.CRC(&ff, 1), 0xFFu);
  const unsigned char x80 = 0x80;
  EXPECT_EQ(calc.CRC(&x80, 1), ~((0xFFFFFFFFu << 8) ^ calc.TableEntry(0x7F)));
}

} // namespace

namespace {
// The definition, one bit at a time.
uint32_t BitwiseCrc(const std::vector<unsigned char> &data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= uint32_t(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
  }
  return ~crc;
}
} // namespace

TEST(CRCCalculator, EightByteStepsAgreeWithTheDefinitionAtAnyLengthAndSplit) {
  std::vector<unsigned char> data;
  uint32_t seed = 12345;
  for (int length = 0; length <= 70; ++length) {
    const uint32_t expected = BitwiseCrc(data);
    CRCCalculator calc;
    EXPECT_EQ(calc.CRC(data.data(), int32_t(data.size())), expected) << length;
    for (int split = 0; split <= length; split += 3) {
      calc.Reset();
      calc.Add(data.data(), split);
      EXPECT_EQ(~calc.Add(data.data() + split, length - split), expected) << length << " " << split;
    }
    seed = seed * 1103515245u + 12345u;
    data.push_back(static_cast<unsigned char>(seed >> 16));
  }
}

TEST(CRCCalculator, LongInputsAgreeWithTheDefinitionAtAnyLengthOffsetAndSplit) {
  // Long inputs take the folding path where the processor has it: every
  // number of 16-byte blocks around its group of four, any tail, any start.
  std::vector<unsigned char> pool(600);
  uint32_t seed = 777;
  for (unsigned char &byte : pool) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<unsigned char>(seed >> 16);
  }
  for (int length : {63, 64, 65, 79, 80, 127, 128, 129, 143, 191, 255, 256, 257, 320, 513, 577}) {
    for (int offset : {0, 1, 7}) {
      const std::vector<unsigned char> data(pool.begin() + offset, pool.begin() + offset + length);
      const uint32_t expected = BitwiseCrc(data);
      CRCCalculator calc;
      EXPECT_EQ(calc.CRC(data.data(), length), expected) << length << " at " << offset;
      for (int split : {1, 16, 70, length / 2}) {
        if (split > length) continue;
        calc.Reset();
        calc.Add(data.data(), split);
        EXPECT_EQ(~calc.Add(data.data() + split, length - split), expected) << length << " split " << split;
      }
    }
  }
}

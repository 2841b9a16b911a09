#include "El/Common/splitSampleBuffer.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

SplitSampleBuffer Over(uint8_t *data) {
  SplitSampleBuffer cursor;
  cursor.pointer1 = data;
  cursor.count1 = 3;
  cursor.pointer2 = data + 8;
  cursor.count2 = 5;
  return cursor;
}

struct SkipCase {
  uint32_t n;
  uint32_t count1, count2;
  int advance1, advance2; // samples the pointers moved
};

TEST(SplitSampleBuffer, SkipOverSpansOfThreeAndFive) {
  const SkipCase cases[] = {
      {4, 0, 4, 0, 1}, // the first span is used up, the rest comes off the second
      {8, 0, 0, 0, 0}, // everything: both empty, pointers stay
      {2, 1, 5, 2, 0}, // only the first
      {3, 0, 5, 0, 0}, // exactly the first span: its pointer stays
  };
  for (const SkipCase &c : cases) {
    SCOPED_TRACE(c.n);
    uint8_t data[16] = {};
    SplitSampleBuffer cursor = Over(data);
    cursor.Skip8(c.n);
    EXPECT_EQ(cursor.count1, c.count1);
    EXPECT_EQ(cursor.count2, c.count2);
    EXPECT_EQ(static_cast<uint8_t *>(cursor.pointer1), data + c.advance1);
    EXPECT_EQ(static_cast<uint8_t *>(cursor.pointer2), data + 8 + c.advance2);
  }
}

TEST(SplitSampleBuffer, Put16AfterTheFirstSpanWritesTheSecond) {
  int16_t first[3] = {};
  int16_t second[5] = {};
  SplitSampleBuffer cursor;
  cursor.pointer1 = first;
  cursor.count1 = 3;
  cursor.pointer2 = second;
  cursor.count2 = 5;
  for (int16_t v = 1; v <= 5; ++v) cursor.Put16(static_cast<int16_t>(v * 1000));
  EXPECT_EQ(first[0], 1000);
  EXPECT_EQ(first[2], 3000);
  EXPECT_EQ(second[0], 4000);
  EXPECT_EQ(second[1], 5000);
  EXPECT_EQ(second[2], 0);
  EXPECT_EQ(cursor.count1, 0u);
  EXPECT_EQ(cursor.count2, 3u);
  cursor.Skip16(2);
  EXPECT_EQ(static_cast<int16_t *>(cursor.pointer2), second + 4);
  cursor.Put16(-7);
  EXPECT_EQ(second[4], -7);
}

} // namespace

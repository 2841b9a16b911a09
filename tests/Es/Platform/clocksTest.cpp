/*
 * Checks file times, counted in units of 100 ns from 1601, against Unix seconds in both
 * directions, then a split into UTC calendar fields, then the running clocks. The conversion and
 * calendar tests use fixed values, while the last test compares live readings and so depends on
 * the order in which they are taken.
 */
#include "Es/Platform/clocks.hpp"

#include <gtest/gtest.h>

using namespace Platform;

TEST(Clocks, FileTimeConversions) {
  struct Case {
    int64_t seconds;
    uint64_t fileTime;
  } cases[] = {
      {0, 116444736000000000ull},
      {60, 116444736600000000ull},
      {10, 116444736100000000ull},
      {-11644473600, 0},         // 1601-01-01
      {-11644473601, 0},         // before 1601 clamps to 0
  };
  for (const Case &c : cases) EXPECT_EQ(FileTimeFromTimeT(c.seconds), c.fileTime) << c.seconds;
  EXPECT_EQ(TimeTFromFileTime(116444736000000000ull), 0u);
  // 9999999 units are one short of a full second, so the result stays 60.
  EXPECT_EQ(TimeTFromFileTime(116444736600000000ull + 9999999), 60u); // truncates
  // Unsigned arithmetic as the system's: a time before 1970 wraps; its low 32 bits are kept.
  EXPECT_EQ(static_cast<uint32_t>(TimeTFromFileTime(116444736000000000ull - 10000000)),
            static_cast<uint32_t>((0ull - 10000000ull) / 10000000ull));
}

TEST(Clocks, CalendarFieldsInUtc) {
  CalendarTime t;
  // 1230000 units of 100 ns make the 123 milliseconds expected below.
  ASSERT_TRUE(FileTimeToUtcCalendar(FileTimeFromTimeT(951782400) + 1230000, t)); // 2000-02-29 00:00:00.123
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.milliseconds, 123);
  EXPECT_EQ(t.weekday, 2);
}

TEST(Clocks, MonotonicClocksAgree) {
  uint64_t ms = MonotonicMilliseconds();
  uint64_t us = MonotonicMicroseconds();
  int64_t counter = PerformanceCounter();
  // Holds because both clocks count from the same origin and the microseconds are read second.
  EXPECT_GE(us / 1000, ms);
  // Dividing by the ticks per microsecond needs a frequency of at least 1 MHz.
  EXPECT_GE(counter / (PerformanceFrequency() / 1000000), static_cast<int64_t>(us));
  EXPECT_GE(MonotonicMicroseconds(), us);
  uint64_t now = SystemTimeAsFileTime();
  EXPECT_GT(TimeTFromFileTime(now), 1500000000u);
}

#pragma once
// Clocks and file times.
//
// A file time counts 100-ns intervals since 1601-01-01 00:00 UTC, as the
// original system stored them; time_t counts seconds since 1970-01-01.
#include <cstdint>
#include <ctime>

namespace Platform {

// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr uint64_t FileTimeEpochDifference = 116444736000000000ull;
constexpr uint64_t FileTimeTicksPerSecond = 10000000ull;

// Seconds since 1970 to a file time (times before 1601 give 0).
uint64_t FileTimeFromTimeT(int64_t seconds);
// A file time to seconds since 1970, in unsigned 64-bit arithmetic as the
// system did (times before 1970 wrap around); callers that keep a 32-bit
// time take the low 32 bits.
uint64_t TimeTFromFileTime(uint64_t fileTime);
// Host seconds and nanoseconds to a file time.
uint64_t FileTimeFromHost(int64_t seconds, int64_t nanoseconds);

// The current time as a file time (UTC).
uint64_t SystemTimeAsFileTime();

// Calendar fields of a file time in local time (month 1..12, weekday 0 =
// Sunday). False when the time cannot be represented.
struct CalendarTime {
  int year, month, day, hour, minute, second, milliseconds, weekday;
};
bool FileTimeToLocalCalendar(uint64_t fileTime, CalendarTime &out);
bool FileTimeToUtcCalendar(uint64_t fileTime, CalendarTime &out);

// Monotonic clocks, for measuring intervals only.
uint64_t MonotonicMilliseconds();
uint64_t MonotonicMicroseconds();
// The high-resolution performance counter and its ticks per second.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();
// Whether the host keeps the processors' time-stamp counters in step: it
// times itself with them (its clock source is "tsc") only when they are.
bool TimeStampCounterInStep();

// The longest time between two presses of a mouse button that still makes a
// double click, in ms. The host has no system value for it: the setting
// CT_DOUBLE_CLICK_MS (a positive number of ms) is read once, at the first
// call; without it, 500.
uint32_t DoubleClickTimeMs();

} // namespace Platform

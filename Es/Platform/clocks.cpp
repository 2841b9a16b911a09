/*
 * Converts between file times, seconds since 1970 and calendar fields, and reads the host's
 * clocks. Host times reach the file-time scale through FileTimeFromHost, and both calendar
 * functions go through ToCalendar, which takes the zone as a flag. The interval clocks scale the
 * same CLOCK_MONOTONIC reading, so they compare with one another but not with file times.
 */
#include "Es/Platform/clocks.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace Platform {

uint64_t FileTimeFromTimeT(int64_t seconds) { return FileTimeFromHost(seconds, 0); }

uint64_t TimeTFromFileTime(uint64_t fileTime) {
  return (fileTime - FileTimeEpochDifference) / FileTimeTicksPerSecond;
}

uint64_t FileTimeFromHost(int64_t seconds, int64_t nanoseconds) {
  // The division gives -11644473600, the second at which the final sum is exactly 0; an earlier
  // one would turn negative and wrap in the unsigned result.
  const int64_t earliest = -static_cast<int64_t>(FileTimeEpochDifference / FileTimeTicksPerSecond);
  if (seconds < earliest) return 0;
  // Stays well inside 64 bits up to the year 30000.
  int64_t ticks = seconds * static_cast<int64_t>(FileTimeTicksPerSecond) + nanoseconds / 100;
  return static_cast<uint64_t>(ticks + static_cast<int64_t>(FileTimeEpochDifference));
}

uint64_t SystemTimeAsFileTime() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return FileTimeFromHost(ts.tv_sec, ts.tv_nsec);
}

namespace {
bool ToCalendar(uint64_t fileTime, CalendarTime &out, bool local) {
  int64_t ticksSince1970 = static_cast<int64_t>(fileTime) - static_cast<int64_t>(FileTimeEpochDifference);
  int64_t seconds = ticksSince1970 / static_cast<int64_t>(FileTimeTicksPerSecond);
  int64_t rest = ticksSince1970 % static_cast<int64_t>(FileTimeTicksPerSecond);
  if (rest < 0) {
    // C++ division rounds toward zero, so a time before 1970 needs its remainder made positive:
    // one tick before 1970 is 0 s and -1, and becomes second -1 with rest 9999999, or 999 ms.
    rest += FileTimeTicksPerSecond;
    --seconds;
  }
  time_t t = static_cast<time_t>(seconds);
  struct tm fields;
  if (!(local ? ::localtime_r(&t, &fields) : ::gmtime_r(&t, &fields))) return false;
  out.year = fields.tm_year + 1900;
  out.month = fields.tm_mon + 1;
  out.day = fields.tm_mday;
  out.hour = fields.tm_hour;
  out.minute = fields.tm_min;
  out.second = fields.tm_sec;
  out.milliseconds = static_cast<int>(rest / 10000);
  out.weekday = fields.tm_wday;
  return true;
}

int64_t MonotonicNanoseconds() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
} // namespace

bool FileTimeToLocalCalendar(uint64_t fileTime, CalendarTime &out) { return ToCalendar(fileTime, out, true); }
bool FileTimeToUtcCalendar(uint64_t fileTime, CalendarTime &out) { return ToCalendar(fileTime, out, false); }

uint64_t MonotonicMilliseconds() { return static_cast<uint64_t>(MonotonicNanoseconds() / 1000000); }
uint64_t MonotonicMicroseconds() { return static_cast<uint64_t>(MonotonicNanoseconds() / 1000); }
int64_t PerformanceCounter() { return MonotonicNanoseconds(); }
int64_t PerformanceFrequency() { return 1000000000; }

bool TimeStampCounterInStep() {
  int file = ::open("/sys/devices/system/clocksource/clocksource0/current_clocksource", O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  char text[16] = {};
  ssize_t n = ::read(file, text, sizeof(text) - 1);
  ::close(file);
  // The name must end right after tsc, so tsc-early does not count.
  return n >= 3 && std::strncmp(text, "tsc", 3) == 0 && (n == 3 || text[3] == '\n');
}

uint32_t DoubleClickTimeMs() {
  static const uint32_t time = [] {
    const char *text = std::getenv("CT_DOUBLE_CLICK_MS");
    if (!text || !*text) return 500u;
    char *end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // The setting must parse to its end: 250 is taken, while 250ms, 0 and 60001 fall back to 500.
    return *end == 0 && value > 0 && value <= 60000 ? uint32_t(value) : 500u;
  }();
  return time;
}

} // namespace Platform

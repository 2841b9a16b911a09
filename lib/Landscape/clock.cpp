// The game calendar: tick arithmetic, dates, formatting, parsing and the
// archive members.
#include "lib/Landscape/clock.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "El/Stringtable/stringIds.hpp"
#include "El/Stringtable/stringtable.hpp"

namespace {
constexpr float ClockInvTicksPerYear = 6.3419586e-10f;
constexpr float ClockInvTicksPerDay = 2.3148148e-7f;
constexpr float ClockInvDaysPerYear = 0.002739726f;
constexpr int ClockMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool ClockIsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int ClockDaysInYear(int64_t year) { return ClockIsLeapYear(year) ? 366 : 365; }

// Nearest integer with ties to even, for values beyond the float helper's range.
int64_t ClockRoundEven(double x) {
  if (!std::isfinite(x)) return 0;
  constexpr double Limit = 1.0e18; // sums of two stay inside 64 bits
  if (x > Limit) x = Limit;
  if (x < -Limit) x = -Limit;
  return static_cast<int64_t>(std::nearbyint(x));
}

// The whole part as the clock takes it: v - 0.5 rounded with ties to even.
int ClockWhole(double v) { return static_cast<int>(ClockRoundEven(v - 0.5)); }

// Days from 1 January 1970 to the date (proleptic Gregorian; month 1-12).
int64_t ClockDaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int32_t ClockClampToInt32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Reads an optionally signed decimal after white space, like "%d" of scanf;
// values beyond the int range saturate. False when no digit follows.
bool ClockReadInt(const char *&p, int &out) {
  const char *s = p;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (*s < '0' || *s > '9') return false;
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s)
    if (value < (int64_t(1) << 40)) value = value * 10 + (*s - '0');
  out = ClockClampToInt32(negative ? -value : value);
  p = s;
  return true;
}

// Reads up to count integers separated by the character; stops at the first
// field that does not match.
void ClockReadFields(const char *text, char separator, int *fields, int count) {
  const char *p = text ? text : "";
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      if (*p != separator) return;
      ++p;
    }
    if (!ClockReadInt(p, fields[i])) return;
  }
}

// Appends text to the buffer while room is left (one byte kept for the zero).
struct ClockBoundedWriter {
  char *buffer;
  size_t size;
  size_t used = 0;
  void Put(const char *text) {
    for (; text && *text && used + 1 < size; ++text) buffer[used++] = *text;
  }
  void Put(char c) {
    if (used + 1 < size) buffer[used++] = c;
  }
  void End() {
    if (size > 0) buffer[used] = 0;
  }
};

// Reports a failed transfer with its statement text and passes the code on.
LSError ClockChecked(LSError result, const char *statement) {
  if (result != LSOK) ReportFailedStatement(statement);
  return result;
}
} // namespace

Clock::Clock() { SetTime(10 * OneHour, 0.3287671f, 1985); }

void Clock::WrapTicks(int64_t ticks) {
  if (ticks > TicksPerYear - 1) {
    ticks -= TicksPerYear;
    // A year at the edge of the range stays there rather than overflow.
    if (_year < std::numeric_limits<int32_t>::max()) ++_year;
  } else if (ticks < 0) {
    ticks += TicksPerYear;
    if (_year > std::numeric_limits<int32_t>::min()) --_year;
  }
  // One wrap per call: a step of more than a year leaves the ticks outside
  // the year, kept in 32 bits as they always were.
  _timeInYear32 = static_cast<int32_t>(ticks);
}

void Clock::UpdateDerived() {
  _timeInYear = static_cast<float>(_timeInYear32) * ClockInvTicksPerYear;
  _timeOfDay = static_cast<float>(_timeInYear32 % TicksPerDay) * ClockInvTicksPerDay + _changeTime * 365;
}

bool Clock::AdvanceTime(float delta) {
  _changeTime += delta;
  if (!(std::fabs(_changeTime) > 0.25f * OneSecond)) {
    _timeOfDay = static_cast<float>(_timeInYear32 % TicksPerDay) * ClockInvTicksPerDay + _changeTime * 365;
    return false;
  }
  const float t = _changeTime * static_cast<float>(TicksPerYear);
  const int64_t n = ClockRoundEven(t);
  WrapTicks(int64_t(_timeInYear32) + n);
  _changeTime = (t - static_cast<float>(n)) * ClockInvTicksPerYear;
  UpdateDerived();
  return true;
}

void Clock::SetTime(float timePart, float datePart, int year) {
  _year = year;
  const float tt = timePart * static_cast<float>(TicksPerYear);
  const float td = datePart * static_cast<float>(TicksPerYear);
  const int64_t g = ClockRoundEven(tt), e = ClockRoundEven(td);
  WrapTicks(e + g);
  _changeTime = ((tt - static_cast<float>(g)) + (td - static_cast<float>(e))) * ClockInvTicksPerYear;
  UpdateDerived();
}

int Clock::GetDaysInMonth(int year, int month) {
  if (month < 0 || month > 11) return 0;
  if (month == 1 && ClockIsLeapYear(year)) return 29;
  return ClockMonthDays[month];
}

int Clock::GetWeekday(int64_t year, int month, int day) {
  // 1 January 1970 was a Thursday.
  const int64_t days = ClockDaysFromCivil(year, month + 1, day);
  return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

void Clock::GetDate(tm &out) const {
  float c = _timeOfDay;
  int64_t day = _timeInYear32 / TicksPerDay;
  if (c > 1) {
    c -= 1;
    day += 1;
  }
  if (c < 0) {
    c += 1;
    day -= 1;
  }
  // A day past the end of the year (or before its start) belongs to the
  // next (or previous) year.
  int64_t year = _year;
  while (day >= ClockDaysInYear(year)) day -= ClockDaysInYear(year++);
  while (day < 0) day += ClockDaysInYear(--year);
  const int dayOfYear = static_cast<int>(day);
  int month = 0;
  while (day >= GetDaysInMonth(static_cast<int>(year), month)) day -= GetDaysInMonth(static_cast<int>(year), month++);
  out.tm_year = static_cast<int>(year - 1900);
  out.tm_mon = month;
  out.tm_mday = static_cast<int>(day) + 1;
  out.tm_yday = dayOfYear;
  out.tm_wday = GetWeekday(year, month, out.tm_mday);
  out.tm_isdst = 0;

  double f = double(c) * 24;
  out.tm_hour = ClockWhole(f);
  f = (f - out.tm_hour) * 60;
  out.tm_min = ClockWhole(f);
  f = (f - out.tm_min) * 60;
  out.tm_sec = ClockWhole(f);
}

void Clock::FormatTime(const char *format, char *buffer, size_t size) const {
  tm t;
  std::memset(&t, 0, sizeof t);
  GetDate(t);
  FormatTimeString(format, buffer, size, t);
}

LSError Clock::Serialize(ParamArchive &ar) {
  LSError result = ClockChecked(ar.Serialize("timeInYear", _timeInYear, 1), "ar.Serialize(\"timeInYear\",_timeInYear,1)");
  if (result != LSOK) return result;
  result = ClockChecked(ar.Serialize("timeInYear32", _timeInYear32, 1, 0),
                   "ar.Serialize(\"timeInYear32\",_timeInYear32,1,0)");
  if (result != LSOK) return result;
  // Archives written before the ticks were stored carry only the fraction.
  if (ar.IsLoading() && _timeInYear32 == 0)
    _timeInYear32 = ClockClampToInt32(ClockRoundEven(double(_timeInYear) * TicksPerYear));
  result = ClockChecked(ar.Serialize("changeTime", _changeTime, 1), "ar.Serialize(\"changeTime\",_changeTime,1)");
  if (result != LSOK) return result;
  return ClockChecked(ar.Serialize("timeOfDay", _timeOfDay, 1), "ar.Serialize(\"timeOfDay\",_timeOfDay,1)");
}

void FormatTimeString(const char *format, char *buffer, size_t size, const tm &t) {
  ClockBoundedWriter out{buffer, size};
  char number[32];
  for (const char *p = format ? format : ""; *p; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    const char code = *++p;
    if (!code) break;
    switch (code) {
    case 'H':
      std::snprintf(number, sizeof number, "% 2d", t.tm_hour);
      out.Put(number);
      break;
    case 'M':
      std::snprintf(number, sizeof number, "%02d", t.tm_min);
      out.Put(number);
      break;
    case 'S':
      std::snprintf(number, sizeof number, "%02d", t.tm_sec);
      out.Put(number);
      break;
    case 'a':
      out.Put(LocalizeString(IDS_SUNDAY + t.tm_wday).Data());
      break;
    case 'b':
      out.Put(LocalizeString(IDS_JANUARY + t.tm_mon).Data());
      break;
    case 'd':
      std::snprintf(number, sizeof number, "%d", t.tm_mday);
      out.Put(number);
      break;
    case 'y':
      std::snprintf(number, sizeof number, "%d", t.tm_year);
      out.Put(number);
      break;
    default:
      break;
    }
  }
  out.End();
}

float ParseDateTime(const char *date, const char *time, int &year) {
  int dateFields[3] = {0, 0, 0};
  int timeFields[2] = {0, 0};
  ClockReadFields(date, '/', dateFields, 3);
  ClockReadFields(time, ':', timeFields, 2);
  year = dateFields[2];
  return DateToYearFraction(dateFields[2], dateFields[1], dateFields[0], timeFields[0], timeFields[1]);
}

float DateToYearFraction(int year, int month, int day, int hour, int minute) {
  int64_t dayOfYear = int64_t(day) - 1;
  for (int m = 1; m < month && m <= 12; ++m) dayOfYear += Clock::GetDaysInMonth(year, m - 1);
  return static_cast<float>(minute) * OneMinute + static_cast<float>(hour) * OneHour +
         static_cast<float>(dayOfYear) * ClockInvDaysPerYear + 0.5f * OneSecond;
}

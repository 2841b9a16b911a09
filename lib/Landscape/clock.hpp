#pragma once
// The game calendar: the year, the position inside the year as whole ticks
// (1/50 s) plus a float remainder, and the time of day. The clock's own
// arithmetic has 365 days a year; month lengths for dates follow the
// Gregorian calendar. Durations are floats in years.
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "El/ParamArchive/paramArchive.hpp"

// Time is counted in years. Each smaller unit is the larger one times the
// single-precision 1/60 (0.016666668), which differs in the last bit from
// a division by 60.
constexpr float OneHour = 1.0f / 8760;
constexpr float OneMinute = OneHour * 0.016666668f;
constexpr float OneSecond = OneMinute * 0.016666668f;

class Clock : public SerializeClass {
public:
  static constexpr int32_t TicksPerDay = 4320000;
  static constexpr int32_t TicksPerYear = 1576800000;

  // 1 May 1985, 10:00.
  Clock();

  // Adds a step (years); true when at least one whole tick was applied.
  bool AdvanceTime(float delta);
  // The position becomes timePart + datePart (years) in the given year.
  void SetTime(float timePart, float datePart, int year);
  // Month 0 to 11; February has 29 days in Gregorian leap years.
  static int GetDaysInMonth(int year, int month);
  // The weekday (0 Sunday .. 6 Saturday) of the Gregorian date (month
  // 0 to 11), from the calendar alone.
  static int GetWeekday(int64_t year, int month, int day);
  // Date, time, weekday and day of year of the clock. The weekday and day
  // of year come from the calendar alone, never from the time zone.
  void GetDate(tm &out) const;
  // GetDate into a zeroed record, then FormatTimeString into the buffer.
  void FormatTime(const char *format, char *buffer, size_t size) const;

  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  int32_t GetTimeInYear32() const { return _timeInYear32; }
  float GetTimeInYear() const { return _timeInYear; }
  float GetChangeTime() const { return _changeTime; }
  float GetTimeOfDay() const { return _timeOfDay; }
  int GetYear() const { return _year; }

private:
  // Brings the ticks back into the year once, moving the year.
  void WrapTicks(int64_t ticks);
  // The fraction of the year and the time of day from ticks and remainder.
  void UpdateDerived();

  int32_t _timeInYear32 = 0;
  float _timeInYear = 0;
  float _changeTime = 0;
  float _timeOfDay = 0;
  int32_t _year = 0;
};

// Expands the format with the record into the buffer: %H, %M, %S, %a, %b,
// %d and %y; other codes give nothing, a final "%" ends the text. Writes at
// most size - 1 characters and always ends with a zero byte (size > 0).
void FormatTimeString(const char *format, char *buffer, size_t size, const tm &t);
// Reads "day/month/year" and "hour:minute" (missing fields are 0); the year
// goes to year. The result is the position in the year (years).
float ParseDateTime(const char *date, const char *time, int &year);
// Month 1 to 12; a month outside that range sums only the months that exist.
float DateToYearFraction(int year, int month, int day, int hour, int minute);

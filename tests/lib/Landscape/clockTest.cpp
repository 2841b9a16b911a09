// The game calendar: tick arithmetic, dates in any time zone, formatting
// into bounded buffers, parsing and the archive members.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringIds.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Landscape/clock.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace {

// The record is zeroed first, so a field GetDate leaves alone compares as 0 instead of stack
// garbage.
tm DateOf(const Clock &clock) {
  tm t;
  std::memset(&t, 0, sizeof t);
  clock.GetDate(t);
  return t;
}

// The buffer starts full of '#', so a missing terminating zero shows up as stray '#' characters in
// the result. The size handed on is the whole buffer, terminator included.
std::string Format(const char *format, const tm &t, size_t size = 64) {
  std::string buffer(size, '#');
  FormatTimeString(format, buffer.data(), size, t);
  return std::string(buffer.c_str());
}

// Fields use the C library's counting: years from 1900 (108 is 2008), months from 0, weekdays from
// Sunday as 0. tm_yday stays 0.
tm Record(int hour, int minute, int second, int year = 108, int wday = 0, int mon = 0, int mday = 1) {
  tm t;
  std::memset(&t, 0, sizeof t);
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_year = year;
  t.tm_wday = wday;
  t.tm_mon = mon;
  t.tm_mday = mday;
  return t;
}

// Sets TZ for the scope and restores it.
class TimeZoneScope {
public:
  explicit TimeZoneScope(const char *zone) {
    const char *old = std::getenv("TZ");
    _had = old != nullptr;
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (old) _old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZoneScope() {
    // _had tells an unset variable from an empty one, so TZ is removed again when it was absent
    // before.
    if (_had) setenv("TZ", _old.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  bool _had = false;
  std::string _old;
};

// Loads the members from a text archive (the year stays the clock's).
LSError LoadClock(Clock &clock, const std::string &text) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in);
  // EXPECT rather than ASSERT: gtest's fatal assertions return without a value, which does not
  // compile in a function that has to return one.
  EXPECT_TRUE(ar.IsLoaded());
  return clock.Serialize(ar);
}

// A clock in the year at the tick count with that time of day (the
// remainder keeps the members consistent).
Clock ClockAt(int year, int32_t ticks, float timeOfDay) {
  Clock clock;
  clock.SetTime(0, 0, year);
  // The change time is a fraction of a year and the time of day a fraction of a day, hence the
  // 365. For 129 whole days of ticks and 1.0834 the remainder is 0 and the change is 1.0834 / 365
  // = 0.002968.
  const float change = (timeOfDay - float(ticks % Clock::TicksPerDay) / Clock::TicksPerDay) / 365;
  EXPECT_EQ(LoadClock(clock, "version=1;timeInYear=0;timeInYear32=" + std::to_string(ticks) +
                                 ";changeTime=" + std::to_string(change) + ";timeOfDay=" + std::to_string(timeOfDay) +
                                 ";"),
            LSOK);
  return clock;
}

} // namespace

// Each unit is the larger one times the single-precision 1/60, to the last
// bit: a division by 60 rounds differently.
TEST(ClockUnits, EachIsTheLargerTimesTheSinglePrecisionSixtieth) {
  // volatile makes this a run-time value, so the products below are not folded into constants in
  // advance.
  volatile float sixtieth = 0.016666668f;
  const float hour = 1.0f / 8760;
  EXPECT_EQ(OneHour, hour);
  EXPECT_NEAR(OneHour, 0.000114155f, 1e-9f);
  EXPECT_EQ(OneMinute, hour * sixtieth);
  EXPECT_EQ(OneSecond, (hour * sixtieth) * sixtieth);
}

// A change too small to act on is held back: the first 0.2 s goes into the change time and the
// call returns false, the second adds enough for the ticks to move. Subtracting the change time,
// scaled from years to days, leaves the part of the time of day that must not shift.
TEST(ClockArithmetic, SmallStepsAccumulateWithoutTicks) {
  Clock clock;
  const int32_t ticks = clock.GetTimeInYear32();
  const float before = clock.GetTimeOfDay() - clock.GetChangeTime() * 365;
  EXPECT_FALSE(clock.AdvanceTime(0.2f * OneSecond));
  EXPECT_EQ(clock.GetTimeInYear32(), ticks);
  EXPECT_FLOAT_EQ(clock.GetTimeOfDay(), before + clock.GetChangeTime() * 365);
  EXPECT_TRUE(clock.AdvanceTime(0.2f * OneSecond));
  EXPECT_NE(clock.GetTimeInYear32(), ticks);
}

// Steps are fractions of a year. Day 364.9 plus 3.65 days runs into 1986, 0.001 - 0.01 falls back
// into 1984, and 0.5 + 0.1 stays in 1985. After a wrap the ticks must again lie from 0 up to, but
// not including, TicksPerYear.
TEST(ClockArithmetic, StepsPastTheYearEndsWrapOnce) {
  struct Case {
    float datePart;
    float step;
    int year;
  } cases[] = {
      {364.9f / 365, 0.01f, 1986},
      {0.001f, -0.01f, 1984},
      {0.5f, 0.1f, 1985},
  };
  for (const Case &c : cases) {
    Clock clock;
    clock.SetTime(0, c.datePart, 1985);
    EXPECT_TRUE(clock.AdvanceTime(c.step));
    EXPECT_EQ(clock.GetYear(), c.year) << c.datePart << " + " << c.step;
    EXPECT_GE(clock.GetTimeInYear32(), 0);
    EXPECT_LT(clock.GetTimeInYear32(), Clock::TicksPerYear);
  }
}

// Stepping the year past either end of int32_t would be signed overflow, so the year holds its
// value there while the call still reports a change.
TEST(ClockArithmetic, AYearAtTheEdgeOfItsRangeStaysThere) {
  constexpr int32_t lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
  Clock early;
  early.SetTime(0, 0.001f, lowest);
  EXPECT_TRUE(early.AdvanceTime(-0.01f));
  EXPECT_EQ(early.GetYear(), lowest);
  Clock late;
  late.SetTime(0, 364.9f / 365, highest);
  EXPECT_TRUE(late.AdvanceTime(0.01f));
  EXPECT_EQ(late.GetYear(), highest);
}

TEST(ClockArithmetic, FebruaryFollowsTheGregorianRule) {
  // Months count from 0, so 1 is February and 11 December. 2000 is a leap year as a multiple of
  // 400, 1900 is not as a multiple of 100 alone.
  for (auto [year, days] : {std::pair{2000, 29}, {2004, 29}, {1900, 28}, {2001, 28}})
    EXPECT_EQ(Clock::GetDaysInMonth(year, 1), days) << year;
  EXPECT_EQ(Clock::GetDaysInMonth(2001, 11), 31);
}

// The zones run from UTC+14 (Kiritimati) to UTC-12 (Etc/GMT+12, whose sign is reversed by
// convention), so a date that passed through local time would land on a neighbouring day in one of
// them. Day 120 is 31 + 28 + 31 + 30, counted from 0.
TEST(ClockDates, DefaultClockIsTheFirstOfMayInEveryZone) {
  for (const char *zone : {"UTC", "America/New_York", "Asia/Tokyo", "Pacific/Kiritimati", "Etc/GMT+12"}) {
    TimeZoneScope scope(zone);
    tm t = DateOf(Clock());
    EXPECT_EQ(t.tm_year, 85) << zone;
    EXPECT_EQ(t.tm_mon, 4) << zone;
    EXPECT_EQ(t.tm_mday, 1) << zone;
    EXPECT_EQ(t.tm_yday, 120) << zone;
    EXPECT_EQ(t.tm_wday, 3) << zone;
    // The single-precision date part falls 64 ticks short of 10:00:00.
    EXPECT_EQ(t.tm_hour, 9) << zone;
    EXPECT_EQ(t.tm_min, 59) << zone;
    EXPECT_EQ(t.tm_sec, 58) << zone;
  }
  // 120 days of 4320000 ticks are 518400000, here 64 less; 1800000 is ten hours at 50 ticks a
  // second. The missing 64 ticks are 1.28 s, which is why the time above reads 09:59:58.
  EXPECT_EQ(Clock().GetTimeInYear32(), 518399936 + 1800000);
}

TEST(ClockDates, TimeOfDayOutsideTheDayMovesTheDate) {
  constexpr int32_t Day = Clock::TicksPerDay;
  struct Case {
    int year;
    int32_t ticks;
    float timeOfDay;
    int year1900, mon, mday, yday, hour;
  } cases[] = {
      // 10 May (day 129) with two hours of excess: 11 May, 02:00 or just before.
      {2001, 129 * Day, 1.0834f, 101, 4, 11, 130, 2},
      // 31 December of a common year and of a leap year: 1 January next.
      {2001, 364 * Day, 1.0001f, 102, 0, 1, 0, 0},
      {2004, 365 * Day, 1.0001f, 105, 0, 1, 0, 0},
      // Below zero on 1 January: 31 December of the year before.
      {2001, 0, -0.01f, 100, 11, 31, 365, 23},
  };
  for (const Case &c : cases) {
    // The ticks fix the day and the time of day carries the excess: 1.0001 is about 9 s past the
    // next midnight, and -0.01 is 14.4 minutes before midnight, so hour 23 of the previous day.
    // That day is number 365 because 2000 was a leap year.
    tm t = DateOf(ClockAt(c.year, c.ticks, c.timeOfDay));
    EXPECT_EQ(t.tm_year, c.year1900) << c.year << " " << c.ticks;
    EXPECT_EQ(t.tm_mon, c.mon) << c.year << " " << c.ticks;
    EXPECT_EQ(t.tm_mday, c.mday) << c.year << " " << c.ticks;
    EXPECT_EQ(t.tm_yday, c.yday) << c.year << " " << c.ticks;
    EXPECT_EQ(t.tm_hour, c.hour) << c.year << " " << c.ticks;
  }
  // 1 January 2005 was a Saturday, 31 December 2000 a Sunday.
  EXPECT_EQ(DateOf(ClockAt(2004, 365 * Day, 1.0001f)).tm_wday, 6);
  EXPECT_EQ(DateOf(ClockAt(2001, 0, -0.01f)).tm_wday, 0);
}

// ---- texts ---------------------------------------------------------------------------

TEST(ClockTexts, FormatCodes) {
  // The codes differ from strftime: %H pads with a space, %y prints tm_year as it stands, an
  // unknown code vanishes together with its letter, and a lone percent sign at the end is dropped.
  struct Case {
    const char *format;
    const char *expected;
  } cases[] = {
      {"%H:%M:%S", " 9:05:07"}, {"%y", "108"},    {"%d.", "14."},   {"a%qb", "ab"},
      {"x%", "x"},              {"100%%", "100"}, {"", ""},
  };
  tm t = Record(9, 5, 7, 108, 0, 0, 14);
  for (const Case &c : cases) EXPECT_EQ(Format(c.format, t), c.expected) << c.format;
}

// A size of 4 leaves room for three characters, so " 9:05" is cut to " 9:"; a size of 1 holds just
// the zero, and a size of 0 must write nothing, not even the zero.
TEST(ClockTexts, SmallBuffersKeepTheirLastByteForTheZero) {
  tm t = Record(9, 5, 7);
  EXPECT_EQ(Format("%y", t, 4), "108");
  EXPECT_EQ(Format("%H:%M", t, 4), " 9:");
  EXPECT_EQ(Format("%H:%M", t, 1), "");
  char untouched = 'x';
  FormatTimeString("%H", &untouched, 0, t);
  EXPECT_EQ(untouched, 'x');
  char buffer[4];
  Clock().FormatTime("%H:%M:%S", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, " 9:");
}

TEST(ClockTexts, DayAndMonthNamesComeFromTheStringTable) {
  ClearStringtables();
  std::string csv = "LANGUAGE,English\n";
  for (int i = 0; i < RegisteredStringCount; ++i)
    csv += std::string(RegisteredStringKeys[i]) + ",name of " + RegisteredStringKeys[i] + "\n";
  QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
  LoadIntoStringtable("Global", in, 0, false, false);
  // Runs after the load, so that the ids resolve against the table just filled. Weekday 3 and
  // month 4 then pick Wednesday and May.
  RegisterStringIds();
  EXPECT_EQ(Format("%a %b", Record(0, 0, 0, 85, 3, 4)), "name of STR_WEDNESDAY name of STR_MAY");
  ClearStringtables();
  banktest::FrameLines quiet; // the ids go back to unregistered
  RegisterStringIds();
}

// Text dates are day/month/year, and the year comes back through the reference. It is overwritten
// with 0 when the text has none, so the 1985 of the first call does not linger.
TEST(ClockTexts, ParsedDatesEqualTheNumericForm) {
  int year = 0;
  EXPECT_EQ(ParseDateTime("1/5/1985", "10:00", year), DateToYearFraction(1985, 5, 1, 10, 0));
  EXPECT_EQ(year, 1985);
  // Missing fields count as 0.
  EXPECT_EQ(ParseDateTime("3/2", "", year), DateToYearFraction(0, 2, 3, 0, 0));
  EXPECT_EQ(year, 0);
  EXPECT_EQ(ParseDateTime("x", "7", year), DateToYearFraction(0, 0, 0, 7, 0));
  // A month past December sums the twelve months that exist; day as given.
  EXPECT_EQ(DateToYearFraction(2001, 14, 1, 0, 0), DateToYearFraction(2001, 13, 1, 0, 0));
  // The factor is 1/365 in single precision, and half a second is added on top. Twelve months give
  // 365 days and day 1 adds none, so the result lies just past the end of the year.
  EXPECT_FLOAT_EQ(DateToYearFraction(2001, 14, 1, 0, 0), 365 * 0.002739726f + 0.5f * OneSecond);
  EXPECT_EQ(DateToYearFraction(2001, 0, 40, 0, 0), DateToYearFraction(2001, 1, 40, 0, 0));
  // 1 March of a leap year is day 60.
  EXPECT_FLOAT_EQ(DateToYearFraction(2004, 3, 1, 0, 0), 60 * 0.002739726f + 0.5f * OneSecond);
}

// ---- archive -------------------------------------------------------------------------

TEST(ClockArchive, RoundTripOfTheFourMembersWithoutTheYear) {
  Clock saved;
  saved.SetTime(3 * OneHour + 0.1f * OneSecond, 0.75f, 2010);
  ParamArchiveSave save(1);
  ASSERT_EQ(saved.Serialize(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  for (const char *key : {"timeInYear=", "timeInYear32=", "changeTime=", "timeOfDay="})
    EXPECT_NE(text.find(key), std::string::npos) << key;
  // The search is case-sensitive, so "timeInYear=" does not match "year=".
  EXPECT_EQ(text.find("year="), std::string::npos);

  Clock loaded;
  ASSERT_EQ(LoadClock(loaded, text), LSOK);
  EXPECT_EQ(loaded.GetTimeInYear32(), saved.GetTimeInYear32());
  EXPECT_EQ(loaded.GetTimeInYear(), saved.GetTimeInYear());
  EXPECT_EQ(loaded.GetChangeTime(), saved.GetChangeTime());
  EXPECT_EQ(loaded.GetTimeOfDay(), saved.GetTimeOfDay());
  // The saved year 2010 is lost on the way; the loaded clock keeps the year it was constructed
  // with.
  EXPECT_EQ(loaded.GetYear(), 1985);
}

TEST(ClockArchive, MissingTicksAreRebuiltFromTheFraction) {
  Clock clock;
  ASSERT_EQ(LoadClock(clock, "version=1;timeInYear=0.5;changeTime=0;timeOfDay=0.5;"), LSOK);
  EXPECT_EQ(clock.GetTimeInYear32(), Clock::TicksPerYear / 2);
  Clock missing;
  // The reverse does not work: ticks without the other three members make the load fail.
  EXPECT_NE(LoadClock(missing, "version=1;timeInYear32=5;"), LSOK);
}

TEST(GlobalRecordTest, StartsAtTimeZeroWithTheDefaultClock) {
  GlobalRecord fresh;
  EXPECT_EQ(fresh.time, 0);
  EXPECT_EQ(fresh.clock.GetYear(), 1985);
  // Both calls must return a reference to one and the same object.
  EXPECT_EQ(&Glob(), &Glob());
}

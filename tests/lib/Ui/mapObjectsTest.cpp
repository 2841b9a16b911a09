// The calculations behind the map display's animated objects: the watch's
// date windows, the compass arrow's turn and the map area beside the
// notepad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "lib/Engine/engine.hpp"
#include "lib/Ui/mapObjects.hpp"

namespace mapobjectstest {

// The time of year the clock gives for day n of the year (from 0).
float TimeOfYearOfDay(int n) { return (float(n) + 0.6f) / 365; }

struct WatchCase {
  const char *name;
  int year, dayOfYear;
  float timeOfDay;
  int month, day;
  float weekday, tens, units;
};

TEST(WatchWindowsTest, TheDateGivesTheWeekdayAndTheTwoDigitsOfTheDay) {
  const WatchCase cases[] = {
      {"31 January 2025, a Friday", 2025, 30, 0.5f, 0, 31, 0.4f, 0.2f, 0.0f},
      {"29 February 2024, a Thursday", 2024, 59, 0.5f, 1, 29, 0.3f, 0.1f, 0.8f},
      {"2 March 2025, a Sunday", 2025, 60, 0.5f, 2, 2, 0.6f, 0.9f, 0.1f},
      {"3 March 2025, a Monday", 2025, 61, 0.5f, 2, 3, 0.0f, 0.9f, 0.2f},
      {"10 March 2025, a Monday", 2025, 68, 0.5f, 2, 10, 0.0f, 0.0f, 0.9f},
      {"the day rolled over into 1 February 2025, a Saturday", 2025, 30, 1.0f, 1, 1, 0.5f, 0.9f, 0.0f},
      {"1 January 1600, a Saturday, outside the C library's range", 1600, 0, 0.5f, 0, 1, 0.5f, 0.9f, 0.0f},
  };
  for (const WatchCase &c : cases) {
    SCOPED_TRACE(c.name);
    const WatchDate date = WatchDateOf(TimeOfYearOfDay(c.dayOfYear), c.timeOfDay, c.year);
    EXPECT_EQ(date.month, c.month);
    EXPECT_EQ(date.day, c.day);
    const WatchWindows windows = WatchWindowsOf(date);
    EXPECT_FLOAT_EQ(windows.weekday, c.weekday);
    EXPECT_FLOAT_EQ(windows.tens, c.tens);
    EXPECT_FLOAT_EQ(windows.units, c.units);
  }
}

// The walk through the months never passes December and never gives a
// day before the first of January, whatever the clock says.
TEST(WatchWindowsTest, TheDayStaysInsideTheYear) {
  struct Case {
    const char *name;
    float timeOfYear, timeOfDay;
    int month, day;
  } cases[] = {
      {"the end of the year", 1.0f, 0.5f, 11, 31},
      {"the end of the year with the day rolled over", 1.0f, 1.0f, 11, 31},
      {"past the end of the year", 3.5f, 0.5f, 11, 31},
      {"a negative time of year", -0.5f, 0.5f, 0, 1},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.5f, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const WatchDate date = WatchDateOf(c.timeOfYear, c.timeOfDay, 2025);
    EXPECT_EQ(date.month, c.month);
    EXPECT_EQ(date.day, c.day);
  }
  // 31 December 2025 is a Wednesday.
  EXPECT_EQ(WatchDateOf(1.0f, 1.0f, 2025).weekday, 3);
}

TEST(WatchWindowsTest, TheWeekdayDoesNotDependOnTheTimeZone) {
  const char *saved = std::getenv("TZ");
  const std::string old = saved ? saved : "";
  int weekdays[2] = {-1, -1};
  const char *zones[2] = {"UTC+12", "UTC-14"}; // POSIX signs: UTC-12 and UTC+14
  for (int i = 0; i < 2; ++i) {
    setenv("TZ", zones[i], 1);
    tzset();
    weekdays[i] = WatchDateOf(TimeOfYearOfDay(60), 0.5f, 2025).weekday;
  }
  if (saved) setenv("TZ", old.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  EXPECT_EQ(weekdays[0], 0);
  EXPECT_EQ(weekdays[1], 0);
}

TEST(CompassArrowTest, TheArrowTurnsAtTwoRadiansPerSecondWithoutAJump) {
  const float pi = 3.14159265f;
  // The first evaluation comes 10 s after the start time: the arrow turns
  // straight to the target.
  EXPECT_FLOAT_EQ(CompassArrowStep(0, 1.5f, 10000), 1.5f);
  float angle = 0;
  int frames = 0;
  while (angle < pi && frames < 100) {
    const float next = CompassArrowStep(angle, pi, 100);
    EXPECT_LE(std::fabs(next - angle), 0.2f + 1e-5f);
    angle = next;
    ++frames;
  }
  EXPECT_EQ(frames, 16);
  EXPECT_FLOAT_EQ(angle, pi);
  // Across the half turn the arrow takes the short way and stays in
  // [-pi, pi].
  const float across = CompassArrowStep(3.0f, -3.0f, 100);
  EXPECT_NEAR(across, 3.2f - 2 * pi, 1e-5f);
  // No time gone, no turn.
  EXPECT_FLOAT_EQ(CompassArrowStep(1.0f, -1.0f, 0), 1.0f);
}

TEST(MapAreaTest, TheLargestStripBesideTheBoxWins) {
  const MapAreaRect map{0, 0, 1, 1};
  struct Case {
    const char *name;
    float x0, y0, x1, y1;
    MapAreaRect area;
  } cases[] = {
      {"a box at the right edge", 0.6f, 0.2f, 1, 0.8f, {0, 0, 0.6f, 1}},
      {"a centred box: the bottom wins the four equal strips", 0.25f, 0.25f, 0.75f, 0.75f, {0, 0.75f, 1, 0.25f}},
      {"a box at the left edge", 0, 0.1f, 0.3f, 0.9f, {0.3f, 0, 0.7f, 1}},
      {"a box at the bottom", 0.1f, 0.7f, 0.9f, 1, {0, 0, 1, 0.7f}},
      {"a box covering the map", 0, 0, 1, 1, {0, 0, 1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const MapAreaRect area = MapAreaBesideBox(map, c.x0, c.y0, c.x1, c.y1);
    EXPECT_FLOAT_EQ(area.x, c.area.x);
    EXPECT_FLOAT_EQ(area.y, c.area.y);
    EXPECT_FLOAT_EQ(area.w, c.area.w);
    EXPECT_FLOAT_EQ(area.h, c.area.h);
  }
}

// The corners of a box seen at depth 1 and 2 through a full-screen 2D area.
void NotepadCorners(Vector3P (&corners)[8], float nearZ, float farZ) {
  for (int i = 0; i < 8; ++i) {
    const float z = i & 4 ? farZ : nearZ;
    // x from 0.05 z to 0.25 z and y within 0.1125 z: the screen box
    // [0.6, 1] x [0.2, 0.8] with fovLeft 1 and fovTop 0.75.
    corners[i] = Vector3P((i & 1 ? 0.25f : 0.05f) * z, (i & 2 ? 0.1125f : -0.1125f) * z, z);
  }
}

TEST(MapAreaTest, TheNotepadCornersProjectToTheirScreenBox) {
  EngineViewSettings view;
  view.uiTopLeftX = view.uiTopLeftY = 0;
  view.uiBottomRightX = view.uiBottomRightY = 1;
  Vector3P corners[8];
  NotepadCorners(corners, 1, 2);
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(MapAreaProjectBox(corners, view, x0, y0, x1, y1));
  EXPECT_FLOAT_EQ(x0, 0.6f);
  EXPECT_FLOAT_EQ(x1, 1.0f);
  EXPECT_FLOAT_EQ(y0, 0.2f);
  EXPECT_FLOAT_EQ(y1, 0.8f);
  // A 2D area with equal corners counts as the full screen.
  view.uiBottomRightX = view.uiTopLeftX = 0.5f;
  view.uiBottomRightY = view.uiTopLeftY = 0.5f;
  ASSERT_TRUE(MapAreaProjectBox(corners, view, x0, y0, x1, y1));
  EXPECT_FLOAT_EQ(x0, 0.6f);
  EXPECT_FLOAT_EQ(y1, 0.8f);
}

TEST(MapAreaTest, ACornerAtOrBehindTheViewerGivesNoBox) {
  const EngineViewSettings view;
  for (float nearZ : {0.0f, -1.0f}) {
    SCOPED_TRACE(nearZ);
    Vector3P corners[8];
    NotepadCorners(corners, nearZ, 2);
    float x0 = -7, y0 = -7, x1 = -7, y1 = -7;
    EXPECT_FALSE(MapAreaProjectBox(corners, view, x0, y0, x1, y1));
    EXPECT_EQ(x0, -7);
  }
}

} // namespace mapobjectstest

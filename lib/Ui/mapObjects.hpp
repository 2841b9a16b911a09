#pragma once
// The calculations of the map display's animated objects: the date windows
// of the watch, the turning arrow of the compass and the map area that
// keeps clear of the notepad.

#include <cstdint>

#include "El/Math/math3dP.hpp"

struct EngineViewSettings;

// A rectangle of the screen (fractions of the UI area).
struct MapAreaRect {
  float x = 0, y = 0, w = 0, h = 0;
};

// The largest strip of the map rectangle outside the box [x0, x1] x
// [y0, y1]: ties go to the right strip over the left, to the top over the
// left or right and to the bottom over any equal one; the whole rectangle
// when no strip has an area.
MapAreaRect MapAreaBesideBox(const MapAreaRect &map, float x0, float y0, float x1, float y1);

// The screen box of the eight camera-space corners through the view
// settings; false (nothing written) when a corner is at or behind the
// viewer, where the projection has no meaning.
bool MapAreaProjectBox(const Vector3P (&corners)[8], const EngineViewSettings &view, float &x0, float &y0,
                       float &x1, float &y1);

// The date the watch shows.
struct WatchDate {
  int32_t month = 0;   // 0 .. 11
  int32_t day = 1;     // of the month, from 1
  int32_t weekday = 0; // 0 Sunday .. 6 Saturday
};

// The date of the clock's time of year in the year: the day of the year
// is the nearest integer to timeOfYear * 365 - 0.5, one more once the time
// of day reached 1.0, kept inside the year.
WatchDate WatchDateOf(float timeOfYear, float timeOfDay, int32_t year);

// The v offsets of the watch's three windows.
struct WatchWindows {
  float weekday = 0; // Monday 0.0 .. Sunday 0.6
  float tens = 0;    // 0.1 * (tens - 1), 0.9 for none
  float units = 0;   // 0.1 * (units - 1), 0.9 for 0
};
WatchWindows WatchWindowsOf(const WatchDate &date);

// The compass arrow's angle after turning from angle toward target over
// dtMs milliseconds, at most 2 radians per second, kept in [-pi, pi].
float CompassArrowStep(float angle, float target, float dtMs);

/*
 * Computes the map display's geometry, watch and compass values from the arguments alone, keeping
 * no state between calls. The box functions work in fractions of the UI area, so a box projected
 * from camera space can be handed on to find the strip of the map beside it. A watch date is first
 * worked out from the clock's fractions and then turned into window offsets.
 */
#include "lib/Ui/mapObjects.hpp"

#include <algorithm>
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/clock.hpp"

MapAreaRect MapAreaBesideBox(const MapAreaRect &map, float x0, float y0, float x1, float y1) {
  const float left = map.x < x0 ? (x0 - map.x) * map.h : 0;
  const float right = map.x + map.w > x1 ? map.h * (map.x + map.w - x1) : 0;
  const float top = map.y < y0 ? map.w * (y0 - map.y) : 0;
  const float bottom = y1 < map.y + map.h ? map.w * (map.y + map.h - y1) : 0;
  enum { None, Left, Right, Top, Bottom } best = None;
  float area = 0;
  if (left > area) best = Left, area = left;
  if (right > 0 && right >= area) best = Right, area = right;
  if (top > 0 && top >= area) best = Top, area = top;
  if (bottom > 0 && bottom >= area) best = Bottom, area = bottom;
  switch (best) {
  case Left: return {map.x, map.y, x0 - map.x, map.h};
  case Right: return {x1, map.y, map.x + map.w - x1, map.h};
  case Top: return {map.x, map.y, map.w, y0 - map.y};
  case Bottom: return {map.x, y1, map.w, map.y + map.h - y1};
  case None: break;
  }
  return map;
}

namespace {
// A 2D area whose size is not above 0 counts as the full screen.
float MapAreaScreenUnit(float value, float from, float to) {
  return to - from > 0 ? (value - from) / (to - from) : value;
}
} // namespace

bool MapAreaProjectBox(const Vector3P (&corners)[8], const EngineViewSettings &view, float &x0, float &y0,
                       float &x1, float &y1) {
  for (const Vector3P &corner : corners)
    if (!(corner.Z() > 0)) return false;
  // These starting values keep the minimum at 1 or less and the maximum at 0 or more, so a box
  // wholly off one side still reaches the screen's edge.
  float minX = 1, minY = 1, maxX = 0, maxY = 0;
  for (const Vector3P &corner : corners) {
    // Before the UI area is applied, X / Z = fovLeft / 4 gives 0.5 + 0.5 = 1, the right edge. Y is
    // subtracted because screen y grows downward.
    const float sx = MapAreaScreenUnit(0.5f + 2 * corner.X() / (corner.Z() * view.fovLeft), view.uiTopLeftX,
                                       view.uiBottomRightX);
    const float sy = MapAreaScreenUnit(0.5f - 2 * corner.Y() / (corner.Z() * view.fovTop), view.uiTopLeftY,
                                       view.uiBottomRightY);
    minX = std::min(minX, sx), maxX = std::max(maxX, sx);
    minY = std::min(minY, sy), maxY = std::max(maxY, sy);
  }
  x0 = minX, y0 = minY, x1 = maxX, y1 = maxY;
  return true;
}

WatchDate WatchDateOf(float timeOfYear, float timeOfDay, int32_t year) {
  int daysInYear = 0;
  for (int month = 0; month < 12; ++month) daysInYear += Clock::GetDaysInMonth(year, month);
  // Not-a-number and values far outside the year land on its first or
  // last day before the conversion to an integer.
  double n = std::nearbyint(double(timeOfYear) * 365 - 0.5);
  if (timeOfDay >= 1.0f) n += 1;
  if (!(n >= 0)) n = 0;
  const int last = daysInYear - 1;
  int rest = n > last ? last : static_cast<int>(n);
  WatchDate date;
  // A time of year of 0.1 gives day index 36; January takes 31, leaving 5, so the date is 6
  // February.
  while (date.month < 11 && rest >= Clock::GetDaysInMonth(year, date.month))
    rest -= Clock::GetDaysInMonth(year, date.month++);
  date.day = rest + 1;
  date.weekday = Clock::GetWeekday(year, date.month, date.day);
  return date;
}

WatchWindows WatchWindowsOf(const WatchDate &date) {
  // Sunday moves from 0 to 6 to end the week. Day 30 gives tens 2 and units 9, so offsets 0.2 and
  // 0.9.
  const int weekday = date.weekday == 0 ? 6 : date.weekday - 1;
  const int tens = date.day / 10 > 0 ? date.day / 10 - 1 : 9;
  const int units = date.day % 10 > 0 ? date.day % 10 - 1 : 9;
  return {0.1f * float(weekday), 0.1f * float(tens), 0.1f * float(units)};
}

float CompassArrowStep(float angle, float target, float dtMs) {
  // A step of 50 ms allows 0.1 radians; a time of zero or less gives a limit of 0, so the arrow
  // stays.
  const float limit = dtMs > 0 ? 0.002f * dtMs : 0.0f;
  const float step = std::clamp(AngleDifference(target, angle), -limit, limit);
  return AngleDifference(angle + step, 0);
}

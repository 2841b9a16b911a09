/*
 * Builds the car's lookup table by sampling a piecewise-linear curve at whole numbers, and holds
 * the constant name lists for ship stop states and levels.
 */
#include "lib/GroundVehicles/vehicleStatics.hpp"

#include <array>

namespace {

// The points must stay in strictly rising x: the search relies on the order, and equal neighbours
// would divide by zero.
struct TablePoint {
  float x, y;
};
constexpr TablePoint CarTablePoints[] = {{0, 0},      {16, 0.5f},    {32, 1},      {48, 5},       {64, 10},  {80, 15},
                                         {96, 20},    {112, 25},     {128, 30},    {144, 39.375f}, {160, 50}, {176, 61.875f},
                                         {192, 75},   {208, 89.375f}, {224, 105},  {240, 121.875f}, {256, 140}};

// The piecewise-linear value at x: the first point whose x is not below
// it and the one before; outside the points the end values.
float Interpolate(float x) {
  constexpr int count = int(std::size(CarTablePoints));
  if (x <= CarTablePoints[0].x) return CarTablePoints[0].y;
  for (int i = 1; i < count; ++i) {
    const TablePoint &b = CarTablePoints[i];
    // For x = 40 the search stops at (48, 5) with (32, 1) before it, giving 1 + 4 * 8 / 16 = 3.
    if (b.x < x) continue;
    const TablePoint &a = CarTablePoints[i - 1];
    return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
  }
  return CarTablePoints[count - 1].y;
}

} // namespace

const float *CarLookupTable() {
  static const std::array<float, CarLookupTableSize> table = [] {
    std::array<float, CarLookupTableSize> values{};
    for (int i = 0; i < CarLookupTableSize; ++i) values[size_t(i)] = Interpolate(float(i));
    return values;
  }();
  return table.data();
}

const EnumNameEntry *ShipStopStateNames() {
  static const EnumNameEntry names[] = {
      {SSNone, "NONE"}, {SSFindPath, "FIND PATH"}, {SSMove, "MOVE"}, {SSStop, "STOP"}, {-1, ""}};
  return names;
}

const EnumNameEntry *LevelNames() {
  static const EnumNameEntry names[] = {{0, "Low"}, {1, "Medium"}, {2, "High"}, {-1, ""}};
  return names;
}

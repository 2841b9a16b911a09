#pragma once
// Tables the ground and water vehicles share, each built on first use and
// kept until exit: the car's 257-entry lookup table, the names of the
// ship's stop states and the names of the three levels.
#include <cstdint>

#include "El/Enum/enumNames.hpp"

// The car's table: entry i (0..256) interpolates linearly between the
// points (0, 0), (16, 0.5), (32, 1), (48, 5), ..., (240, 121.875),
// (256, 140).
constexpr int CarLookupTableSize = 257;
const float *CarLookupTable();

// The ship's stop states.
enum ShipStopState : int32_t { SSNone = 0, SSFindPath = 1, SSMove = 2, SSStop = 3 };
// {0 "NONE", 1 "FIND PATH", 2 "MOVE", 3 "STOP"}, end row -1.
const EnumNameEntry *ShipStopStateNames();

// {0 "Low", 1 "Medium", 2 "High"}, end row -1.
const EnumNameEntry *LevelNames();

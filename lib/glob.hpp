#pragma once
// The global record of the running game: the game time in whole
// milliseconds (set every frame by the network clock; tests set it) and the
// game calendar. Built on first use with the time 0 and the clock at its
// start date.
#include <cstdint>

#include "lib/clock.hpp"

struct GlobalRecord {
  int32_t time = 0;
  Clock clock;
};

GlobalRecord &Glob();

#pragma once
// The global record of the running game: the game time in whole
// milliseconds (set every frame by the network clock; tests set it) and the
// game calendar. Built on first use with the time 0 and the clock at its
// start date, and the game configuration.
#include <cstdint>

#include "lib/Landscape/clock.hpp"
#include "lib/Ui/gameConfig.hpp"

struct GlobalRecord {
  int32_t time = 0;
  // The real time in whole milliseconds, advanced every frame (also while
  // the simulation stands still).
  int32_t uiTime = 0;
  Clock clock;
  Config config;
};

GlobalRecord &Glob();

// The application mode flag: set when the program starts, cleared by the
// converter's start-up. While it is set, the landscape does not require
// primary and road objects to carry static ids.
extern uint8_t GAppModeFlag;

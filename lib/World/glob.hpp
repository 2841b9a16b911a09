#pragma once
// The global record of the running game: the game time in whole
// milliseconds (set every frame by the network clock; tests set it) and the
// game calendar. Built on first use with the time 0 and the clock at its
// start date, and the game configuration.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "Es/Strings/rString.hpp"
#include "lib/Landscape/clock.hpp"
#include "lib/Ui/gameConfig.hpp"

// A name kept in a fixed buffer of 80 bytes: at most 79 bytes and the
// terminator. Reads as an RString.
struct MissionNameBuffer {
  static constexpr size_t Capacity = 80;
  char text[Capacity] = {};

  // Copies at most 79 bytes of the name (null: empty); true when the name
  // was longer and has been cut.
  bool Assign(const char *name) {
    const size_t length = name ? std::strlen(name) : 0;
    const size_t kept = length < Capacity - 1 ? length : Capacity - 1;
    if (kept > 0) std::memcpy(text, name, kept);
    text[kept] = 0;
    return kept < length;
  }
  MissionNameBuffer &operator=(const RString &name) {
    Assign(name.Data());
    return *this;
  }
  const char *Data() const { return text; }
  bool IsEmpty() const { return text[0] == 0; }
  operator RString() const { return RString(text); }
};

// What the record keeps of the running mission's file.
struct MissionFileHeader {
  // The mission file's real name (a saved game restores it).
  RString filenameReal;
  // The world (island) the mission is made for: a class of "CfgWorlds".
  MissionNameBuffer worldName;
  // The mission's name (its folder's name without the world part).
  MissionNameBuffer mission;
};

struct GlobalRecord {
  int32_t time = 0;
  // The real time in whole milliseconds, advanced every frame (also while
  // the simulation stands still).
  int32_t uiTime = 0;
  Clock clock;
  Config config;
  MissionFileHeader header;
  // Raised when the current player's name changes (SetPlayerName), for the
  // mission folder code.
  bool playerNameChanged = false;
  // A request of the debugging aids, served and then set back to 0 by
  // whoever handles it: 2 asks the map control to export the map.
  int32_t debugRequest = 0;
};

// The record, built on first use. Once built it is answered through a
// published pointer, without the first-use test of a local static: the
// record is asked for many times in every query of the AI, so the answer
// is in line even in large callers.
extern std::atomic<GlobalRecord *> GGlobRecord;
GlobalRecord &GlobBuild();
[[gnu::always_inline]] inline GlobalRecord &Glob() {
  GlobalRecord *record = GGlobRecord.load(std::memory_order_acquire);
  return record ? *record : GlobBuild();
}

// The application mode flag: set when the program starts, cleared by the
// converter's start-up. While it is set, the landscape does not require
// primary and road objects to carry static ids.
extern uint8_t GAppModeFlag;

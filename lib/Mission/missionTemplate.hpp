#pragma once
// The template of the running mission, in the least form the saved game
// needs: a load clears it and has it parsed again from the mission's file
// in the game mode that was saved. Both are recorded until templates load
// missions.
#include <cstdint>

#include "Es/Containers/array.hpp"

class CurrentMissionTemplate {
public:
  // Empties the template.
  void Clear() { ++_clears; }
  // Parses the current mission's template in the game mode (0 network, 1
  // arcade, 2 intro); true when it parsed.
  bool ParseInMode(int32_t mode) {
    _parseModes.Add(mode);
    return true;
  }
  int GetClears() const { return _clears; }
  const AutoArray<int32_t> &GetParseModes() const { return _parseModes; }
  void ResetRecord() {
    _clears = 0;
    _parseModes.Clear();
  }

private:
  int _clears = 0;
  AutoArray<int32_t> _parseModes;
};

// The one template, built on first use.
CurrentMissionTemplate &GMissionTemplate();

#pragma once
// The template of the running mission, in the least form the saved game
// and the scripts need: a load clears it and has it parsed again from the
// mission's file in the game mode that was saved (both are recorded until
// templates load missions); its markers are found by name.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// A marker of the mission's map, as far as placement reads it: its name
// and world position.
struct MissionMarker {
  RString name;
  Vector3P position{0, 0, 0};
};

class CurrentMissionTemplate {
public:
  // Empties the template.
  void Clear() {
    ++_clears;
    _markers.Clear();
  }
  // The mission's markers, in the order of the mission.
  AutoArray<MissionMarker> &Markers() { return _markers; }
  // The first marker of the name, compared without case; null for none.
  const MissionMarker *FindMarker(const char *name) const;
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
  AutoArray<MissionMarker> _markers;
};

// The one template, built on first use.
CurrentMissionTemplate &GMissionTemplate();

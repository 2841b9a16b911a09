#pragma once
// The main menu display, in the least form the script commands need: the
// missions it is asked to start are recorded until the menus that start
// them come.
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Ui/uiDisplays.hpp"

class DisplayMain : public Display {
public:
  // A mission the menu was asked to start: a campaign's or a single
  // mission by its path, or a scripted mission on a world with its code
  // and configuration entry (null for none).
  struct MissionStart {
    bool scripted = false;
    RString campaign, mission;
    bool skipBriefing = false;
    RString world;
    GameValue code;
    ParamEntryPtr entry;
  };

  // Starts the mission of the path (a data name), in the campaign when one
  // is named; with skipBriefing the briefing is not shown.
  virtual void PlayMission(const RString &campaign, const RString &mission, bool skipBriefing);
  // Starts a mission made by a script on the world: the code runs as its
  // init, with the entry as its configuration.
  virtual void PlayScriptedMission(const RString &world, const GameValue &code, const ParamEntryPtr &entry);
  const std::vector<MissionStart> &MissionStarts() const { return _starts; }

private:
  std::vector<MissionStart> _starts;
};

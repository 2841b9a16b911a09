// The main menu display's mission starts.
#include "lib/Ui/displayMain.hpp"

void DisplayMain::PlayMission(const RString &campaign, const RString &mission, bool skipBriefing) {
  MissionStart start;
  start.campaign = campaign;
  start.mission = mission;
  start.skipBriefing = skipBriefing;
  _starts.push_back(start);
}

void DisplayMain::PlayScriptedMission(const RString &world, const GameValue &code, const ParamEntryPtr &entry) {
  MissionStart start;
  start.scripted = true;
  start.world = world;
  start.code = code;
  start.entry = entry;
  _starts.push_back(start);
}

#pragma once
// A campaign history "C1" whose battle "B1" holds one mission of the name
// given, so that the weapon pool exists (the mission holds it); the
// history is cleared again at the end of the scope.
#include <cstring>

#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/missionSession.hpp"

namespace campaigntest {

class CampaignPoolScope {
public:
  explicit CampaignPoolScope(const char *mission = "m1") {
    CampaignHistory &history = CurrentCampaignHistory();
    history.Clear("C1");
    BattleHistory battle;
    battle.battleName = "B1";
    battle.missions.Resize(1);
    battle.missions[0].missionName = mission;
    history.battles.Add(battle);
  }
  ~CampaignPoolScope() { CurrentCampaignHistory().Clear(RString()); }
  CampaignPoolScope(const CampaignPoolScope &) = delete;
  CampaignPoolScope &operator=(const CampaignPoolScope &) = delete;

  // The mission: the pool.
  MissionHistory &Pool() { return *CurrentCampaignHistory().GetLastMission(); }
};

// The campaign's description ("description.ext" of the campaign) parsed
// from the text for the scope, cleared again at its end.
class CampaignDescriptionScope {
public:
  explicit CampaignDescriptionScope(const char *text = "weaponPool = 1;") {
    CampaignConfig().Clear();
    (void)CampaignConfig().ParseText(text, std::strlen(text), "description.ext");
  }
  ~CampaignDescriptionScope() { CampaignConfig().Clear(); }
  CampaignDescriptionScope(const CampaignDescriptionScope &) = delete;
  CampaignDescriptionScope &operator=(const CampaignDescriptionScope &) = delete;
};

} // namespace campaigntest

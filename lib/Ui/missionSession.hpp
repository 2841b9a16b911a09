#pragma once
// Setting the current mission and campaign, in the least form the mission
// selection needs. The session displays install the full behaviour (world
// reset, the mission's and campaign's string tables and descriptions)
// through SetMissionSession.

#include "Es/Strings/rString.hpp"

class ParamFile;
class ParamEntryPtr;

class MissionSessionFunctions {
public:
  virtual ~MissionSessionFunctions() = default;
  // With reset, the world is first made ready for a new mission.
  virtual void SetMission(RString world, RString mission, RString subfolder, RString extra1, RString extra2,
                          bool reset);
  // An empty folder: no campaign.
  virtual void SetCampaign(bool inUserFolder, RString folder, bool reset);
  // The missions folder, the mission, ".", the world and "\"; empty when no
  // mission is current.
  virtual RString GetMissionDirectory() const;

  RString GetWorldName() const { return _world; }
  RString GetMissionName() const { return _mission; }
  RString GetMissionsSubfolder() const { return _subfolder; }
  // The two texts SetMission keeps beside the mission: its parameters and
  // its display name.
  RString GetMissionParameters() const { return _extra1; }
  RString GetMissionDisplayName() const { return _extra2; }
  RString GetCampaignFolder() const { return _campaign; }
  bool IsCampaignInUserFolder() const { return _campaignInUserFolder; }

private:
  RString _world, _mission, _subfolder, _extra1, _extra2, _campaign;
  bool _campaignInUserFolder = false;
};

// The installed functions (the least form until one is installed).
MissionSessionFunctions &MissionSession();
// Installs functions (null: the least form again); the caller keeps them alive.
void SetMissionSession(MissionSessionFunctions *functions);

inline void SetMission(RString world, RString mission, RString subfolder, RString extra1, RString extra2, bool reset) {
  MissionSession().SetMission(world, mission, subfolder, extra1, extra2, reset);
}
inline void SetCampaign(bool inUserFolder, RString folder, bool reset) {
  MissionSession().SetCampaign(inUserFolder, folder, reset);
}
inline RString GetMissionDirectory() { return MissionSession().GetMissionDirectory(); }

// The current mission's and the current campaign's "description.ext", each
// as a configuration file of its own beside the global one (Pars). Both are
// empty (no entries, no name) until a mission or a campaign loads its
// description into them.
ParamFile &MissionConfig();
ParamFile &CampaignConfig();
// A class by name from the current mission's configuration, else from the
// global one; null when neither has it (no report).
ParamEntryPtr FindMissionOrGlobalClass(const char *name);

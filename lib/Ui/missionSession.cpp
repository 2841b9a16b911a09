#include "lib/Ui/missionSession.hpp"

#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/menuGlobals.hpp"

namespace {
MissionSessionFunctions *GInstalled = nullptr;
} // namespace

void MissionSessionFunctions::SetMission(RString world, RString mission, RString subfolder, RString extra1,
                                         RString extra2, bool) {
  _extra1 = extra1;
  _extra2 = extra2;
  _world = world;
  _mission = mission;
  _subfolder = subfolder;
}

void MissionSessionFunctions::SetCampaign(bool inUserFolder, RString folder, bool) {
  _campaignInUserFolder = inUserFolder;
  _campaign = folder;
}

RString MissionSessionFunctions::GetMissionDirectory() const {
  if (_mission.IsEmpty() && _world.IsEmpty()) return RString();
  std::string dir = std::string(_campaign.Data()) + _subfolder.Data() + _mission.Data() + "." + _world.Data() + "\\";
  return RString(dir.c_str());
}

MissionSessionFunctions &MissionSession() {
  static MissionSessionFunctions least;
  InstallPictureFolders();
  return GInstalled ? *GInstalled : least;
}

void SetMissionSession(MissionSessionFunctions *functions) {
  InstallPictureFolders();
  GInstalled = functions;
}

ParamFile &MissionConfig() {
  static ParamFile config;
  return config;
}

ParamEntryPtr FindMissionOrGlobalClass(const char *name) {
  if (!name || !*name) return ParamEntryPtr();
  for (ParamFile *config : {&MissionConfig(), &Pars()})
    if (ParamEntryPtr cls = config->FindEntry(name); cls && cls->IsClass()) return cls;
  return ParamEntryPtr();
}

ParamFile &CampaignConfig() {
  static ParamFile config;
  return config;
}

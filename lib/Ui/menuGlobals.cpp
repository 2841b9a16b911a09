/*
 * Holds the state that the menus share with the rest of the program, mostly as function-local
 * statics, which are built at first use and so do not depend on the order in which source files
 * are initialised. The campaign queries read the one progress record, so writing its campaign name
 * is what starts or ends a campaign for them. The start operations append lines to a common
 * record, in the order of the calls.
 */
#include "lib/Ui/menuGlobals.hpp"

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"
#include "El/QStream/qbank.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/missionSession.hpp"

#include <cstring>
#include <iterator>
#include <string>

const RString &SingleMissionsFolder() {
  static const RString folder("missions\\");
  return folder;
}

CampaignProgress &CurrentCampaignProgress() {
  static CampaignProgress progress;
  return progress;
}

bool IsCampaign() { return CurrentCampaignProgress().campaign.GetLength() > 0; }

RString CurrentCampaign() { return CurrentCampaignProgress().campaign; }

// ---- saved games ----

std::vector<std::string> &StartCallRecord() {
  static std::vector<std::string> record;
  return record;
}
// A null name leaves the bare word, so RunParameterFile with no name records "run" without a
// trailing space.
static void NoteStartCall(const char *what, const RString &name) {
  std::string line(what);
  if (name.Data()) line += std::string(" ") + name.Data();
  StartCallRecord().push_back(line);
}
void ShowLoadedMission() { StartCallRecord().push_back("show loaded mission"); }
static RString &UserProfileName() {
  static RString name;
  return name;
}
void SelectUserProfile(const RString &name) {
  UserProfileName() = name;
  NoteStartCall("profile", name);
}
RString GetUserProfileName() { return UserProfileName(); }
void RunParameterFile(const RString &file) { NoteStartCall("run", file); }
void StartFromPath(const RString &path) { NoteStartCall("start", path); }
void StartCampaign(const RString &name) { NoteStartCall("campaign", name); }

static RString &StartPathValue() {
  static RString path;
  return path;
}
RString GetStartPath() { return StartPathValue(); }
void SetStartPath(const RString &path) { StartPathValue() = path; }

void InstallPictureFolders() {
  static const bool installed = [] {
    // The folders are asked for at each lookup and not stored here, so a later change of mission
    // is picked up without installing the source again.
    SetPictureFolderSource([] { return PictureFolders{GetMissionDirectory(), GetBaseDirectory()}; });
    return true;
  }();
  (void)installed;
}
RString GetSaveGameExtension() { return RString("qls"); }

// ---- sounds ----

bool SubtitlesOption = true;
bool SubtitlesDisplayOption = true;
constinit bool GSecondVoiceFolder = false;

float UI3DFieldFactor = 0.5f;

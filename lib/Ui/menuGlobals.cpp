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

CampaignHistory &CurrentCampaignHistory() {
  static CampaignHistory history;
  return history;
}

void AddCampaignDead(const RString &name) {
  AutoArray<CampaignBattleRecord> &battles = CurrentCampaignHistory().battles;
  if (battles.Size() == 0) return;
  CampaignBattleRecord &battle = battles[battles.Size() - 1];
  if (battle.missions.Size() == 0) {
    LogReportLine("Empty battle");
    return;
  }
  battle.missions[battle.missions.Size() - 1].dead.Add(name);
}

// ---- script files ----

ScriptFolderSettings &ScriptFolders() {
  static ScriptFolderSettings folders;
  return folders;
}

namespace {

// A folder as a prefix: empty stays empty, anything else ends in '\'.
std::string ScriptFolderPrefix(const RString &folder) {
  std::string text = folder.Data() ? folder.Data() : "";
  if (!text.empty() && text.back() != '\\' && text.back() != '/') text += '\\';
  return text;
}

} // namespace

RString FindScript(const RString &name) {
  const char *text = name.Data() ? name.Data() : "";
  // Nothing named: nothing to look for (and nothing to warn about).
  if (!text[0]) return RString();
  if (text[0] == '\\') {
    // From the game folder as it stands; the rest must stay inside it.
    if (!Platform::IsRelativeDataName(text + 1)) {
      LogReportLine("Invalid path (only relative paths supported): '\\%s'", text + 1);
      return RString();
    }
    if (QIFStreamB::FileExist(text + 1)) return RString(text + 1);
  } else {
    if (!Platform::IsRelativeDataName(text)) {
      LogReportLine("Invalid path (only relative paths supported): '%s'", text);
      return RString();
    }
    const ScriptFolderSettings &settings = ScriptFolders();
    const RString campaign = MissionSession().GetCampaignDirectory();
    // The name is tried in each folder, then as it stands (the game
    // folder); an empty folder is skipped.
    const std::string folders[] = {
        ScriptFolderPrefix(settings.mission.IsEmpty() ? GetMissionDirectory() : settings.mission),
        ScriptFolderPrefix(!settings.campaign.IsEmpty() ? settings.campaign
                           : campaign.IsEmpty()         ? RString()
                                                        : RString((ScriptFolderPrefix(campaign) + "scripts\\").c_str())),
        ScriptFolderPrefix(settings.global.IsEmpty() ? RString("scripts\\") : settings.global),
    };
    for (const std::string &folder : folders) {
      if (folder.empty()) continue;
      const std::string path = folder + text;
      if (QIFStreamB::FileExist(path.c_str())) return RString(path.c_str());
    }
    if (QIFStreamB::FileExist(text)) return RString(text);
  }
  ShowWarningMessage("Script %s not found", text);
  return RString();
}

RString FindMissionFile(const RString &name) {
  const char *text = name.Data() ? name.Data() : "";
  if (!text[0]) return RString();
  if (!Platform::IsRelativeDataName(text)) {
    LogReportLine("Invalid path (only relative paths supported): '%s'", text);
    return RString();
  }
  const ScriptFolderSettings &settings = ScriptFolders();
  const std::string folders[] = {
      ScriptFolderPrefix(settings.mission.IsEmpty() ? GetMissionDirectory() : settings.mission),
      ScriptFolderPrefix(settings.campaign.IsEmpty() ? MissionSession().GetCampaignDirectory() : settings.campaign),
      std::string()};
  for (size_t i = 0; i < std::size(folders); ++i) {
    // An empty mission or campaign folder is skipped; the game folder is last.
    if (folders[i].empty() && i + 1 < std::size(folders)) continue;
    const std::string path = folders[i] + text;
    if (QIFStreamB::FileExist(path.c_str())) return RString(path.c_str());
  }
  return RString();
}

// ---- saved games ----

namespace {
RString &SaveDirectoryValue() {
  static RString folder;
  return folder;
}
} // namespace

std::vector<std::string> &StartCallRecord() {
  static std::vector<std::string> record;
  return record;
}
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
void PlayIntroCutscene(const RString &name) { NoteStartCall("cutscene", name); }

static RString &StartPathValue() {
  static RString path;
  return path;
}
RString GetStartPath() { return StartPathValue(); }
void SetStartPath(const RString &path) { StartPathValue() = path; }
RString GetSaveDirectory() { return SaveDirectoryValue(); }
void SetSaveDirectory(const RString &folder) { SaveDirectoryValue() = folder; }

void InstallPictureFolders() {
  static const bool installed = [] {
    SetPictureFolderSource([] { return PictureFolders{GetMissionDirectory(), GetBaseDirectory()}; });
    return true;
  }();
  (void)installed;
}
RString GetSaveGameExtension() { return RString("qls"); }

// ---- sounds of the configuration ----

bool SubtitlesOption = true;
constinit bool GSecondVoiceFolder = false;

ParamEntryPtr FindSoundClass(const RString &name) {
  ParamEntryPtr sounds = Pars().FindEntry("CfgSounds");
  if (!sounds || !sounds->IsClass() || name.IsEmpty()) return ParamEntryPtr();
  ParamEntryPtr cls = sounds->FindEntry(name.Data());
  return cls && cls->IsClass() ? cls : ParamEntryPtr();
}

namespace {

// The class of the name in a class of the global configuration; null when
// either is missing.
ParamEntryPtr FindConfigClass(const char *root, const RString &name) {
  ParamEntryPtr classes = Pars().FindEntry(root);
  if (!classes || !classes->IsClass() || name.IsEmpty()) return ParamEntryPtr();
  ParamEntryPtr cls = classes->FindEntry(name.Data());
  return cls && cls->IsClass() ? cls : ParamEntryPtr();
}

// A name beginning with '@' that names a data file under the working
// folder (names come from scripts, mission triggers and peers' messages).
bool FindSoundFile(const char *text, SoundPars &pars) {
  if (text[0] != '@' || !text[1] || !Platform::IsSafeDataName(text + 1)) return false;
  pars.name = RString(text + 1);
  pars.vol = 1;
  pars.freq = 1;
  pars.distance = 1000;
  pars.volRnd = 0.05f;
  return true;
}

// The "sound" array of the name's class of a configuration class, or the
// file an '@' names; reports the format with the name when nothing is
// found.
bool FindSoundOf(const char *root, const char *report, const RString &name, SoundPars &pars) {
  pars = SoundPars();
  const char *text = name.Data() ? name.Data() : "";
  if (text[0] == '@') {
    if (FindSoundFile(text, pars)) return true;
  } else if (ParamEntryPtr cls = FindConfigClass(root, name)) {
    ParamEntryPtr sound = cls->FindEntry("sound");
    if (sound && LoadSoundPars(pars, *sound)) return true;
  }
  LogReportLine(report, text);
  return false;
}

} // namespace

bool FindMusic(const RString &name, SoundPars &pars) { return FindSoundOf("CfgMusic", "Music %s not found", name, pars); }

bool FindEnvSound(const RString &name, SoundPars &pars) {
  return FindSoundOf("CfgEnvSounds", "Sound %s not found", name, pars);
}

ParamEntryPtr FindRadio(const RString &name, SoundPars &pars, bool quiet) {
  pars = SoundPars();
  ParamEntryPtr cls;
  if (!name.IsEmpty()) {
    ParamEntryPtr mission = MissionConfig().FindEntry("CfgRadio");
    if (mission && mission->IsClass()) cls = mission->FindEntry(name.Data());
    if (!cls || !cls->IsClass()) cls = FindConfigClass("CfgRadio", name);
  }
  if (cls && cls->IsClass()) {
    ParamEntryPtr sound = cls->FindEntry("sound");
    if (sound) (void)LoadSoundPars(pars, *sound);
    return cls;
  }
  if (!quiet) LogReportLine("Radio message %s not found", name.Data() ? name.Data() : "");
  return ParamEntryPtr();
}

ParamEntryPtr FindTitleResource(const RString &name) {
  if (name.IsEmpty()) return ParamEntryPtr();
  ParamEntryPtr titles = MissionConfig().FindEntry("RscTitles");
  ParamEntryPtr cls = titles && titles->IsClass() ? titles->FindEntry(name.Data()) : ParamEntryPtr();
  return cls && cls->IsClass() ? cls : FindConfigClass("RscTitles", name);
}

bool FindSound(const RString &name, SoundPars &pars) {
  pars = SoundPars();
  const char *text = name.Data() ? name.Data() : "";
  if (text[0] == '@') {
    // The name comes from scripts, mission triggers and peers' messages:
    // it may only name a data file under the working folder.
    if (text[1] && Platform::IsSafeDataName(text + 1)) {
      pars.name = RString(text + 1);
      pars.vol = 1;
      pars.freq = 1;
      pars.distance = 1000;
      pars.volRnd = 0.05f;
      return true;
    }
  } else if (ParamEntryPtr cls = FindSoundClass(name)) {
    ParamEntryPtr sound = cls->FindEntry("sound");
    if (sound && LoadSoundPars(pars, *sound)) return true;
  }
  LogReportLine("Sound %s not found", text);
  return false;
}

float UI3DFieldFactor = 0.5f;

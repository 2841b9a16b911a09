#include "lib/Ui/missionResources.hpp"

#include <iterator>
#include <string>
#include <utility>

#include "El/FileServer/fileServer.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/menuHelpers.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

namespace missionres {

// Source positions of the failed checks of this file.
constexpr const char *SourceFile = "lib/displayUI";
constexpr int CampaignNameLine = 1431;
constexpr int GroupPrefixLine = 1476;
constexpr int GroupSeparatorLine = 1482;
constexpr int GroupExtraLine = 1497;

constexpr const char *DataFolder = "dtaExt\\";
constexpr const char *ScriptsFolder = "scripts\\";

std::string Text(const RString &text) { return text.Data() ? text.Data() : ""; }

// The level a class was found at.
enum class Level { Mission, Campaign, Global };

struct FoundClass {
  ParamEntryPtr entry;
  Level level = Level::Global;
};

// The class of the name in the class root: the mission's description,
// then the campaign's, then the global configuration. Entries of a base
// class of the root count at the root's level.
FoundClass FindLeveledClass(const char *root, const char *name) {
  if (!name || !*name) return FoundClass();
  const std::pair<ParamFile *, Level> sources[] = {
      {&MissionConfig(), Level::Mission}, {&CampaignConfig(), Level::Campaign}, {&Pars(), Level::Global}};
  for (const auto &[config, level] : sources) {
    ParamEntryPtr classes = config->FindEntry(root);
    if (!classes || !classes->IsClass()) continue;
    ParamEntryPtr entry = classes->FindEntry(name);
    if (entry && entry->IsClass()) return FoundClass{entry, level};
  }
  return FoundClass();
}

// The folder put before a file name read at the level.
std::string LevelPrefix(Level level) {
  switch (level) {
  case Level::Mission: return Text(GetMissionDirectory());
  case Level::Campaign: return Text(GetBaseDirectory()) + DataFolder;
  case Level::Global: break;
  }
  return std::string();
}

// The prefix before a file name; an empty name stays empty.
void PrefixFileName(RString &file, const std::string &prefix) {
  if (file.IsEmpty() || prefix.empty()) return;
  file = RString((prefix + file.Data()).c_str());
}

const char *WithoutAt(const RString &name) {
  const char *text = name.Data() ? name.Data() : "";
  return text[0] == '@' ? text + 1 : text;
}

// A sound class of the root: its "sound" array into the parameters, the
// file name with the level's folder. Null and the report when missing.
ParamEntryPtr FindSoundOf(const char *root, const char *name, SoundPars &pars, void (*report)(const char *text),
                          const char *format) {
  pars = SoundPars();
  const FoundClass found = FindLeveledClass(root, name);
  if (!found.entry) {
    if (report) report(FormatString(format, name).Data());
    return ParamEntryPtr();
  }
  if (ParamEntryPtr sound = found.entry->FindEntry("sound"); sound && !sound->IsClass())
    (void)LoadSoundPars(pars, *sound);
  PrefixFileName(pars.name, LevelPrefix(found.level));
  return found.entry;
}

void ReportWarning(const char *text) { ShowWarningMessage("%s", text); }
void ReportLine(const char *text) { LogReportLine("%s", text); }

// One sound effect entry from its array. Items past the array's end read
// 0 (LoadSoundPars leaves a short array empty); the pauses only come from
// an array of eight items.
void ReadSoundEntry(SoundEntry &entry, const ParamEntry &array, const std::string &prefix) {
  (void)LoadSoundPars(entry, array);
  if (array.IsArray() && array.GetSize() == 8) {
    entry.probability = array[4].GetFloat();
    entry.minDelay = array[5].GetFloat();
    entry.midDelay = array[6].GetFloat();
    entry.maxDelay = array[7].GetFloat();
  }
  PrefixFileName(entry.name, prefix);
  entry.duration = !entry.name.IsEmpty() && GSoundSystem ? GSoundSystem->GetWaveDuration(entry.name.Data()) : 0.0f;
}

// The array entry of the name in the class; null for a missing name or a
// class of that name.
ParamEntryPtr FindArrayEntry(const ParamEntry &cls, const RString &name) {
  if (name.IsEmpty()) return ParamEntryPtr();
  ParamEntryPtr entry = cls.FindEntry(name.Data());
  return entry && !entry->IsClass() ? entry : ParamEntryPtr();
}

// A folder as a prefix: empty stays empty, anything else ends in '\'.
std::string FolderPrefix(const RString &folder) {
  std::string text = Text(folder);
  if (!text.empty() && text.back() != '\\' && text.back() != '/') text += '\\';
  return text;
}

bool Exists(const std::string &path) { return QIFStreamB::FileExist(path.c_str()); }

// The first of the mission folder + name, the campaign's data folder +
// name and the game's data folder + name that exists; empty when none.
std::string FindDataFile(const std::string &name) {
  const std::string mission = Text(GetMissionDirectory());
  if (!mission.empty() && Exists(mission + name)) return mission + name;
  for (const std::string &path : {Text(GetBaseDirectory()) + DataFolder + name, std::string(DataFolder) + name})
    if (Exists(path)) return path;
  return std::string();
}

RString &SaveDirectoryOverride() {
  static RString folder;
  return folder;
}

// The user folder + "Saved\" + rest.
RString SavedFolder(const std::string &rest) { return RString((Text(GetUserDirectory()) + "Saved\\" + rest).c_str()); }

// The last component of a '\' or '/' separated path.
std::string LastComponent(const std::string &path) {
  const size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// The folder of the mission: mission + "." + world + "\".
std::string MissionFolderName() {
  return Text(MissionSession().GetMissionSaveName()) + "." + Text(MissionSession().GetWorldName()) + "\\";
}

} // namespace missionres

using namespace missionres;

// ---- configuration classes ----

ParamEntryPtr FindSoundClass(const RString &name) { return FindLeveledClass("CfgSounds", WithoutAt(name)).entry; }

ParamEntryPtr FindSound(const RString &name, SoundPars &pars) {
  return FindSoundOf("CfgSounds", WithoutAt(name), pars, &ReportWarning, "Sound %s not found");
}

ParamEntryPtr FindEnvSound(const RString &name, SoundPars &pars) {
  return FindSoundOf("CfgEnvSounds", WithoutAt(name), pars, &ReportWarning, "Environmental sound %s not found");
}

ParamEntryPtr FindMusic(const RString &name, SoundPars &pars) {
  return FindSoundOf("CfgMusic", Text(name).c_str(), pars, &ReportLine, "Music %s not found");
}

ParamEntryPtr FindRadio(const RString &name, SoundPars &pars, bool quiet) {
  return FindSoundOf("CfgRadio", Text(name).c_str(), pars, quiet ? nullptr : &ReportWarning,
                     "Radio message %s not found");
}

ParamEntryPtr FindTitleResource(const RString &name) {
  const std::string text = Text(name);
  ParamEntryPtr found = FindLeveledClass("RscTitles", text.c_str()).entry;
  if (!found) ShowWarningMessage("Resource title %s not found", text.c_str());
  return found;
}

ParamEntryPtr FindSFX(const RString &name, SoundEntry &empty, AutoArray<SoundEntry> &entries) {
  empty = SoundEntry();
  entries.Clear();
  const char *text = WithoutAt(name);
  const FoundClass found = FindLeveledClass("CfgSFX", text);
  if (!found.entry) {
    ShowWarningMessage("SFX %s not found", text);
    return ParamEntryPtr();
  }
  const ParamEntry &cls = *found.entry;
  const std::string prefix = LevelPrefix(found.level);
  if (ParamEntryPtr array = FindArrayEntry(cls, RString("empty"))) ReadSoundEntry(empty, *array, prefix);
  ParamEntryPtr sounds = FindArrayEntry(cls, RString("sounds"));
  if (!sounds || !sounds->IsArray()) return found.entry;
  entries.Resize(sounds->GetSize());
  for (int i = 0; i < sounds->GetSize(); ++i) {
    entries[i] = SoundEntry();
    const IParamArrayValue &item = (*sounds)[i];
    if (item.IsArrayValue()) continue;
    // An item that names no array of the class leaves its entry empty.
    if (ParamEntryPtr array = FindArrayEntry(cls, item.GetValueRaw())) ReadSoundEntry(entries[i], *array, prefix);
  }
  return found.entry;
}

// ---- files ----

RString FindShape(const RString &name) {
  const char *text = WithoutAt(name);
  const bool fromRoot = text[0] == '\\';
  if (!IsRelativePath(text + (fromRoot ? 1 : 0))) {
    ShowWarningMessage("Shape %s not found", text);
    return RString();
  }
  if (!fromRoot) {
    const std::string path = FindDataFile(text);
    if (!path.empty()) return RString(path.c_str());
  }
  const RString normalized = NormalizeModelName(RString(text));
  if (!QIFStreamB::FileExist(normalized.Data())) ShowWarningMessage("Shape %s not found", text);
  return normalized;
}

ScriptFolderSettings &ScriptFolders() {
  static ScriptFolderSettings folders;
  return folders;
}

RString GetScriptsFolder() {
  const RString &global = ScriptFolders().global;
  return global.IsEmpty() ? RString(ScriptsFolder) : global;
}

void StartConfiguredScript(const char *entryName, const GameValue &args) {
  ParamEntryPtr entry = Pars().FindEntry(entryName);
  const RString name = entry ? entry->GetValue() : RString();
  if (name.IsEmpty() || !GWorld) return;
  const RString path = GetScriptsFolder() + name;
  if (!IsRelativePath(path.Data()) || !QIFStreamB::FileExist(path.Data())) return;
  GWorld->StartScript(NewWorldLineScript(GlobalGameState(), name, args, GWorld->GetMissionNamespace(), -1));
}

RString FindScript(const RString &name) {
  const char *text = name.Data() ? name.Data() : "";
  // Nothing named: nothing to look for (and nothing to warn about).
  if (!text[0]) return RString();
  if (text[0] == '\\') {
    // From the game folder as it stands; the rest must stay inside it.
    if (!IsRelativePath(text + 1)) {
      LogReportLine("Invalid path (only relative paths supported): '\\%s'", text + 1);
      return RString();
    }
    if (QIFStreamB::FileExist(text + 1)) return RString(text + 1);
  } else {
    if (!IsRelativePath(text)) {
      LogReportLine("Invalid path (only relative paths supported): '%s'", text);
      return RString();
    }
    const ScriptFolderSettings &settings = ScriptFolders();
    const RString campaign = GetCampaignDirectory();
    // The name is tried in each folder, then as it stands (the game
    // folder); an empty folder is skipped.
    const std::string folders[] = {
        FolderPrefix(settings.mission.IsEmpty() ? GetMissionDirectory() : settings.mission),
        FolderPrefix(!settings.campaign.IsEmpty() ? settings.campaign
                     : campaign.IsEmpty()         ? RString()
                                                  : RString((FolderPrefix(GetBaseDirectory()) + ScriptsFolder).c_str())),
        FolderPrefix(settings.global.IsEmpty() ? RString(ScriptsFolder) : settings.global),
    };
    for (const std::string &folder : folders)
      if (!folder.empty() && Exists(folder + text)) return RString((folder + text).c_str());
    if (QIFStreamB::FileExist(text)) return RString(text);
  }
  ShowWarningMessage("Script %s not found", text);
  return RString();
}

RString FindMissionFile(const RString &name) {
  const char *text = name.Data() ? name.Data() : "";
  if (!text[0]) return RString();
  if (!IsRelativePath(text)) {
    LogReportLine("Invalid path (only relative paths supported): '%s'", text);
    return RString();
  }
  const ScriptFolderSettings &settings = ScriptFolders();
  const std::string folders[] = {
      FolderPrefix(settings.mission.IsEmpty() ? GetMissionDirectory() : settings.mission),
      FolderPrefix(settings.campaign.IsEmpty() ? GetCampaignDirectory() : settings.campaign), std::string()};
  for (size_t i = 0; i < std::size(folders); ++i) {
    // An empty mission or campaign folder is skipped; the game folder is last.
    if (folders[i].empty() && i + 1 < std::size(folders)) continue;
    if (Exists(folders[i] + text)) return RString((folders[i] + text).c_str());
  }
  return RString();
}

// ---- group classes ----

bool IsGroupName(const RString &name) {
  const std::string text = Text(name);
  const size_t dot = text.find('.');
  return dot != std::string::npos && stricmp(text.substr(0, dot).c_str(), "Group") == 0;
}

ParamEntryPtr FindGroupClass(const RString &name) {
  // Split at the first four dots; a missing dot leaves the later parts
  // empty, a fifth dot ends the group's part.
  const std::string text = Text(name);
  std::string parts[5];
  size_t from = 0;
  int count = 0;
  for (; count < 5; ++count) {
    const size_t dot = text.find('.', from);
    if (count == 4 || dot == std::string::npos) {
      parts[count] = text.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
      if (count < 4) FailedAssertion(SourceFile, GroupSeparatorLine, "ext");
      else if (dot != std::string::npos) FailedAssertion(SourceFile, GroupExtraLine, "!ext");
      ++count;
      break;
    }
    parts[count] = text.substr(from, dot - from);
    from = dot + 1;
  }
  if (stricmp(parts[0].c_str(), "Group") != 0) FailedAssertion(SourceFile, GroupPrefixLine, "stricmp(prefix, \"Group\") == 0");
  ParamEntryPtr cls = Pars().FindEntry("CfgGroups");
  for (int i = 1; i < 5; ++i) {
    if (!cls || !cls->IsClass() || parts[i].empty()) return ParamEntryPtr();
    cls = cls->FindEntry(parts[i].c_str());
  }
  return cls && cls->IsClass() ? cls : ParamEntryPtr();
}

// ---- briefing ----

RString FindBriefingFile(const RString &folder) { return FindLocalizedHtml(folder + RString("briefing")); }

RString GetBriefingFile() {
  const RString folder = GetMissionDirectory();
  return folder.IsEmpty() ? RString() : FindBriefingFile(folder);
}

// ---- save folders ----

RString GetSaveDirectory() {
  if (!SaveDirectoryOverride().IsEmpty()) return SaveDirectoryOverride();
  const MissionSessionFunctions &session = MissionSession();
  RString folder;
  if (const std::string parameters = Text(session.GetMissionParameters()); !parameters.empty()) {
    folder = SavedFolder(LastComponent(parameters) + "\\");
  } else if (session.IsCampaignInUserDirectory()) {
    // Without a mission there is no folder: the save files would otherwise
    // be written to (and deleted from) the current folder.
    if (session.GetMissionSaveName().IsEmpty()) return RString();
    folder = RString((Text(GetUserDirectory()) + "UserSaved\\" + Text(session.GetMissionsSubdirectory()) +
                      MissionFolderName())
                         .c_str());
  } else if (!CurrentCampaignProgress().battle.IsEmpty()) {
    folder = SavedFolder(Text(session.GetBaseDirectory()));
  } else {
    // Without a mission the folder is not known either.
    if (session.GetMissionSaveName().IsEmpty()) return RString();
    folder = SavedFolder(Text(session.GetBaseDirectory()) + Text(session.GetMissionsSubdirectory()) +
                         MissionFolderName());
  }
  CreatePath(folder);
  return folder;
}

void SetSaveDirectory(const RString &folder) { SaveDirectoryOverride() = folder; }

RString GetCampaignSaveDirectory(const RString &campaign) {
  if (campaign.IsEmpty()) {
    FailedAssertion(SourceFile, CampaignNameLine, "campaign.GetLength() > 0");
    return RString();
  }
  return SavedFolder(Text(campaign) + "\\");
}

bool IsSaveFolderName(const RString &name) {
  const char *text = name.Data();
  if (!text || !*text || text[0] == '\\' || text[0] == '/') return false;
  return Text(name).find(':') == std::string::npos && Platform::IsSafeDataName(text);
}

RString GetSaveDirectoryOf(const RString &name) { return SavedFolder(Text(name) + "\\"); }

RString GetTmpSaveDirectory() {
  const RString folder = SavedFolder("Tmp\\");
  CreatePath(folder);
  return folder;
}

bool DeleteWeaponPoolFile() {
  const RString folder = GetSaveDirectory();
  if (folder.IsEmpty()) return true;
  return DeleteDataFileIfExists((Text(folder) + "weapons.cfg").c_str());
}

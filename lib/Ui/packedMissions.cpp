#include "lib/Ui/packedMissions.hpp"

#include <cstring>
#include <optional>
#include <string>

#include "El/FileServer/fileServer.hpp"
#include "El/Hooks/serviceHooks.hpp"
#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/qbankList.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/quotedValue.hpp"
#include "lib/World/soundSystem.hpp"

namespace {

std::string PackedText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The name of the string table a mission's own keys are read from while
// its name is looked up.
constexpr const char *BriefingTableName = "Temporary";
// Above the global table, as the mission's own table is while it is played.
constexpr float BriefingTablePriority = 2.0f;
constexpr const char BriefingKey[] = "briefingName";

// The position after the last separator ('\' or '/'); 0 without one.
size_t PackedLastComponentStart(const std::string &path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? 0 : slash + 1;
}

// The world of a packed mission's path: after the last "." of its last
// component, so that a dot in a folder name above it does not count.
std::string PackedWorldOf(const std::string &path) {
  const std::string last = path.substr(PackedLastComponentStart(path));
  const size_t dot = last.rfind('.');
  return dot == std::string::npos ? std::string(NoWorldName) : last.substr(dot + 1);
}

// Appends an empty bank to the global list, opens it from the path (".pbo"
// added; a missing file is reported and leaves the bank answering no
// file) and names it prefix + world + "\" in lower case. Answers the name.
RString MountMissionBank(const std::string &path, const char *prefix, const std::string &world) {
  UnloadBanksByPrefix(prefix);
  InstallBankFunctions();
  const int index = GFileBanks.Add(QFBank());
  (void)GFileBanks[index].Open(path.c_str());
  RString folder((std::string(prefix) + world + "\\").c_str());
  folder.Lower();
  GFileBanks[index].SetPrefix(folder);
  return folder;
}

// While it lives, configuration files are parsed with the plain evaluator,
// which runs no script: "__EXEC" does nothing and "__EVAL" gives an empty
// value.
class PlainEvaluatorScope {
public:
  PlainEvaluatorScope() : _previous(GParamEvaluatorFunctions) { GParamEvaluatorFunctions = &_plain; }
  ~PlainEvaluatorScope() { GParamEvaluatorFunctions = _previous; }
  PlainEvaluatorScope(const PlainEvaluatorScope &) = delete;
  PlainEvaluatorScope &operator=(const PlainEvaluatorScope &) = delete;

private:
  EvaluatorFunctions _plain;
  EvaluatorFunctions *_previous;
};

// A text value of the class; empty when it is missing or not a value.
RString PackedTextValue(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  if (!entry || entry->IsClass() || entry->IsArray()) return RString();
  return entry->GetValue();
}

// A flag of the parameter file, false when missing. The file's expressions
// are not evaluated: the words "true" and "false" are read as such, any
// other value as a number.
bool ParFileFlag(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  if (!entry || entry->IsClass() || entry->IsArray()) return false;
  const RString value = entry->GetValue();
  if (value.Data() && stricmp(value.Data(), "true") == 0) return true;
  if (value.Data() && stricmp(value.Data(), "false") == 0) return false;
  return entry->GetBool();
}

// Whether a world name can stand in a folder name: no separator, no drive
// colon, not "." or "..".
bool IsPlainParFileWorld(const std::string &world) {
  return world.find_first_of("\\/:") == std::string::npos && world != "." && world != "..";
}

// The table "Temporary" is dropped when the scope is entered (a table left
// by someone else would lend its keys to this mission) and on every way
// out.
class BriefingTableScope {
public:
  BriefingTableScope() { UnloadStringtable(BriefingTableName); }
  ~BriefingTableScope() { UnloadStringtable(BriefingTableName); }
  BriefingTableScope(const BriefingTableScope &) = delete;
  BriefingTableScope &operator=(const BriefingTableScope &) = delete;
};

// The briefing name of a mission file: "Mission" >> "Intel" >>
// "briefingName" of its binary form (none when it has no such entry), else
// the first quoted value of the key in its text. The stream opener opens
// the file for the text scan.
template <class OpenText>
std::optional<RString> ReadBriefingValue(ParamFile &file, bool binary, OpenText openText) {
  if (binary) {
    ParamEntryPtr mission = file.FindEntry("Mission");
    ParamEntryPtr intel = mission && mission->IsClass() ? mission->FindEntry("Intel") : ParamEntryPtr();
    ParamEntryPtr name = intel && intel->IsClass() ? intel->FindEntry(BriefingKey) : ParamEntryPtr();
    if (!name || name->IsClass() || name->IsArray()) return std::nullopt;
    return name->GetValue();
  }
  QIFStreamB in;
  openText(in);
  if (in.Failed()) return std::nullopt;
  std::optional<RString> value = FindQuotedValue(in, BriefingKey, sizeof BriefingKey - 1);
  if (value && value->IsEmpty()) return std::nullopt;
  return value;
}

// The briefing name of the mission folder (ending in '\') with its string
// table loaded as "Temporary".
std::optional<RString> ReadFolderBriefingValue(const std::string &folder) {
  (void)LoadStringtable(BriefingTableName, (folder + "stringtable.csv").c_str(), BriefingTablePriority, true);
  return ReadMissionBriefingName(RString(folder.c_str()));
}

} // namespace

std::optional<RString> ReadMissionBriefingName(const RString &folder) {
  const std::string missionFile = PackedText(folder) + "mission.zxm";
  ParamFile file;
  const bool binary = ParamFileParseBin(file, missionFile.c_str());
  return ReadBriefingValue(file, binary, [&](QIFStreamB &in) { in.AutoOpen(missionFile.c_str()); });
}

std::optional<RString> ReadMissionBriefingName(QFBank &bank) {
  ParamFile file;
  const bool binary = ParamFileParseBinFromBank(file, bank, "mission.zxm");
  return ReadBriefingValue(file, binary, [&](QIFStreamB &in) { in.OpenFromBank(&bank, "mission.zxm"); });
}

RString MountPackedMission(const RString &path) {
  const std::string text = PackedText(path);
  return MountMissionBank(text, SinglePlayerMountPrefix, PackedWorldOf(text));
}

void StartMissionFromParFile(const RString &parFile, const RString &displayName, bool multiplayer) {
  const std::string parPath = PackedText(parFile);
  // A missing file would parse as an empty one and start a mission of no name.
  if (parPath.empty() || !QIFStreamB::FileExist(parPath.c_str())) return;
  ParamFile par;
  {
    PlainEvaluatorScope plain;
    if (par.Parse(parPath.c_str()) != LSOK) return;
  }
  const std::string templ = PackedText(PackedTextValue(par, "template"));
  const std::string island = PackedText(PackedTextValue(par, "island"));
  const bool noCopy = ParFileFlag(par, "noCopy");
  if (templ.empty()) return;
  if (!IsRelativePath(templ.c_str()) || !IsPlainParFileWorld(island)) {
    LogReportLine("Invalid path (only relative paths supported): '%s'", templ.c_str());
    return;
  }
  const bool packed = !noCopy && QIFStream::FileExists((templ + ".pbo").c_str());
  const size_t nameStart = PackedLastComponentStart(templ);
  const RString name(templ.substr(nameStart).c_str());
  const RString folder(templ.substr(0, nameStart).c_str());
  const RString world(island.c_str());

  if (multiplayer) SetCampaign(false, RString(), true);
  if (!packed) {
    if (multiplayer) NetworkManager::GetInstance().InitMission(RString(), RString());
    SetMission(world, name, folder, parFile, displayName, true);
    return;
  }
  if (multiplayer) {
    (void)MountMissionBank(templ, MultiplayerMountPrefix, island);
    SetMission(world, "__cur_mp", GMPMissionsSubdirectory, parFile, displayName, true);
    NetworkManager::GetInstance().SetMissionFile(RString(templ.c_str()));
  } else {
    (void)MountMissionBank(templ, SinglePlayerMountPrefix, island);
    SetMission(world, "__cur_sp", "missions\\", parFile, displayName, true);
  }
  MissionSession().SetMissionSaveName(name);
}

void ReadBriefingName(LocalizedString &out, const RString &path, bool isFolder) {
  const std::string text = PackedText(path);
  out = LocalizedString(RString(text.substr(PackedLastComponentStart(text)).c_str()), LocalizedString::PlainText);
  BriefingTableScope table;
  std::optional<RString> name;
  if (isFolder) {
    name = ReadFolderBriefingValue(text + "\\");
  } else {
    // A bank of its own, closed at the end; the global list never sees it.
    QFBank bank;
    if (!bank.Open(text.c_str())) return;
    (void)LoadStringtable(BriefingTableName, &bank, "stringtable.csv", BriefingTablePriority, true);
    name = ReadMissionBriefingName(bank);
  }
  if (name) out = MakeLocalizedString(*name);
}

bool ReadMissionDescription(ParamFile &out, const RString &folder) {
  const std::string path = PackedText(folder) + "description.ext";
  if (!QIFStreamB::FileExist(path.c_str())) return false;
  PlainEvaluatorScope plain;
  return out.Parse(path.c_str()) == LSOK;
}

bool ReadMissionDescription(ParamFile &out, QFBank &bank) {
  if (!bank.FileExists("description.ext")) return false;
  PlainEvaluatorScope plain;
  return out.ParseFromBank(bank, "description.ext") == LSOK;
}

void ReadMissionDisplayName(LocalizedString &out, const RString &path) {
  const bool isFolder = !QIFStream::FileExists((PackedText(path) + ".pbo").c_str());
  ReadBriefingName(out, path, isFolder);
}

RString GetMissionFolderDisplayName(const RString &folder) {
  BriefingTableScope table;
  std::optional<RString> name = ReadFolderBriefingValue(PackedText(folder));
  if (!name) return RString();
  return LocalizeReference(name->Data());
}

RString GetCampaignMissionDisplayName(const RString &campaign, const RString &mission) {
  return GetMissionFolderDisplayName(GetCampaignMissionDirectory(campaign, mission));
}

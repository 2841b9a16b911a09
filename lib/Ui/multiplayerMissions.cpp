/*
 * Builds the list of multiplayer missions, one record for each usable mission folder or packed
 * bank. A walk over the missions folder passes its entries to a dispatcher, which turns placement
 * and name into a path and hands it to the folder or the bank reader. Both readers start from a
 * record of defaults split out of the name, load the mission's string table, then overwrite the
 * defaults with what the description and the briefing supply. The readers append to the caller's
 * list, and only the full walk clears it first.
 */
#include "lib/Ui/multiplayerMissions.hpp"

#include <optional>
#include <string>

#include "El/Common/gameDirs.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Ui/folderWalk.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/packedMissions.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

namespace {

std::string MPMissionText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The readers load each mission's strings under this one table name, which
// ClearMissionAndReloadWorld also uses to unload them.
constexpr const char *MissionTableName = "Mission";
constexpr float MissionTablePriority = 2.0f;
constexpr const char *UnknownGameType = "Unknown";

// The comparison ignores case, so "RAID.PBO" counts as a bank.
bool HasBankExtension(const std::string &name) { return stricmp(FileExtension(name.c_str()), ".pbo") == 0; }

// The record with the defaults and the name split at its last "."; none
// without a ".".
std::optional<MPMissionInfo> MPMissionRecord(int32_t placement, const std::string &name) {
  // The last dot separates the world, so a name may hold dots itself: "co.10.eden" gives the name
  // "co.10" and the world "eden".
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  MPMissionInfo record;
  record.placement = placement;
  record.gameType = RString(UnknownGameType);
  record.name = RString(name.substr(0, dot).c_str());
  record.world = RString(name.substr(dot + 1).c_str());
  return record;
}

// A missing entry, a class or an array leaves the value untouched, so the record's default stays.
void ReadHeaderInt(const ParamEntry &header, const char *key, int32_t &value) {
  ParamEntryPtr entry = header.FindEntry(key);
  if (entry && !entry->IsClass() && !entry->IsArray()) value = entry->GetInt();
}

// The class "Header" of the description, each value only when present.
void ReadMissionHeader(const ParamFile &description, MPMissionInfo &record) {
  ParamEntryPtr header = description.FindEntry("Header");
  if (!header || !header->IsClass()) return;
  ParamEntryPtr gameType = header->FindEntry("gameType");
  if (gameType && !gameType->IsClass() && !gameType->IsArray()) record.gameType = gameType->GetValue();
  ReadHeaderInt(*header, "minPlayers", record.minPlayers);
  ReadHeaderInt(*header, "maxPlayers", record.maxPlayers);
  ReadHeaderInt(*header, "bandwidthPerClient", record.bandwidthPerClient);
  ReadHeaderInt(*header, "playerCountMultipleOf", record.playerCountMultipleOf);
}

// Replaces the display name taken from the file name only when the briefing has a name that is not
// empty.
void SetBriefingName(MPMissionInfo &record, const std::optional<RString> &briefing, const RString &path) {
  if (briefing && !briefing->IsEmpty()) record.displayName = MakeLocalizedString(*briefing, path);
}

} // namespace

void LoadMPMissions(AutoArray<MPMissionInfo> &missions) {
  Ref<Progress> progress =
      StartProgress(false, FormatString("%s", MPMissionText(LocalizeStringByName("STR_LOAD_WORLD")).c_str()));
  missions.Clear();
  (void)ForEachFileInFolder(
      RString(MPMissionsFolder), [](const FolderItem &) { return true; },
      [&](const FolderItem &item) {
        // Files without the bank extension are passed over; folders are tried whatever their name,
        // and the folder reader drops those that do not split.
        if (item.isFolder) AddMPMission(MPMissionFolder, item.name, missions);
        else if (HasBankExtension(MPMissionText(item.name))) AddMPMission(MPPackedMission, item.name, missions);
        ProgressRefresh();
        return false;
      });
  if (progress) progress->Finish();
}

void AddMPMission(int32_t placement, const RString &name, AutoArray<MPMissionInfo> &missions) {
  const std::string text = MPMissionText(name);
  switch (placement) {
  case MPPackedMission: {
    // Cuts the bank extension: "raid.eden.pbo" becomes "raid.eden", from which the reader takes
    // name and world.
    const size_t dot = text.rfind('.');
    const std::string bank = std::string(MPMissionsFolder) + text.substr(0, dot);
    ReadMissionFromBank(RString(bank.c_str()), MPPackedMission, missions);
    break;
  }
  case MPMissionFolder:
    ReadMissionFromFolder(name, RString((MPMissionsFolder + text).c_str()), MPMissionFolder, missions, RString());
    break;
  case MPEditorMission: {
    // Editor missions lie below the user's directory, which is joined without a separator.
    const std::string folder = MPMissionText(GetUserDirectory()) + MPMissionsFolder + text;
    ReadMissionFromFolder(name, RString(folder.c_str()), MPEditorMission, missions, RString());
    break;
  }
  // Here the name is the bank's own path, so no folder is put before it; a name without the bank
  // extension adds nothing.
  case MPDirectBank:
    if (HasBankExtension(text))
      ReadMissionFromBank(RString(text.substr(0, ExtensionStart(text)).c_str()), MPDirectBank, missions);
    break;
  default: FailedCheck(MPMissionsSourceFile, MPMissionsUnknownPlacementLine, "Unknown placement"); break;
  }
}

void ReadMissionFromFolder(const RString &name, const RString &folder, int32_t placement,
                           AutoArray<MPMissionInfo> &missions, const RString &owner) {
  const std::string text = MPMissionText(name);
  std::optional<MPMissionInfo> record = MPMissionRecord(placement, text);
  // A folder without a dot, or one such as ".eden" whose name part is empty, is not listed.
  if (!record || record->name.IsEmpty()) return;
  record->owner = owner;
  // Only editor folders have their names decoded for display; the record's own name keeps the form
  // found on disk.
  record->displayName =
      LocalizedString(placement == MPEditorMission ? DecodeFileName(name) : name, LocalizedString::PlainText);

  const std::string path = MPMissionText(folder) + "\\";
  (void)LoadStringtable(MissionTableName, (path + "stringtable.csv").c_str(), MissionTablePriority, true);
  ParamFile description;
  // The header is read only if the description loads; otherwise the mission is still listed with
  // its defaults.
  if (ReadMissionDescription(description, RString(path.c_str()))) ReadMissionHeader(description, *record);
  SetBriefingName(*record, ReadMissionBriefingName(RString(path.c_str())), folder);
  missions.Add(*record);
}

void ReadMissionFromBank(const RString &bankPath, int32_t placement, AutoArray<MPMissionInfo> &missions) {
  const std::string path = MPMissionText(bankPath);
  const std::string name(FileNamePart(std::string_view(path)));
  std::optional<MPMissionInfo> record = MPMissionRecord(placement, name);
  if (!record) return;
  // A bank opened directly keeps its whole path as the name, since the missions folder cannot be
  // assumed. For "maps\raid.eden" the name is that path, the world "eden" and the first display
  // name "raid.eden".
  if (placement != MPPackedMission) record->name = bankPath;
  record->displayName = LocalizedString(RString(name.c_str()), LocalizedString::PlainText);

  QFBank bank;
  // A bank that does not open is still added, with the default values and the file name as its
  // display name.
  if (bank.Open(path.c_str())) {
    (void)LoadStringtable(MissionTableName, &bank, "stringtable.csv", MissionTablePriority, true);
    ParamFile description;
    if (ReadMissionDescription(description, bank)) ReadMissionHeader(description, *record);
    SetBriefingName(*record, ReadMissionBriefingName(bank), bankPath);
  }
  missions.Add(*record);
}

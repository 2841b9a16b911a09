/*
 * Keeps one shared record of the battles and missions entered in a campaign, with the statistics,
 * weapon pools and dead of each mission, and stores it in the campaign's save folder. The last
 * mission of the last battle is the working record, where the pools and the dead are read and
 * changed. A new mission starts with a copy of the pools and dead of the one before it, which
 * carries them through the campaign. RecordCampaignMission loads the file before it appends, so
 * changes that are to last must be saved first. Marked entities travel separately, through
 * SerializeMarkedEntities.
 */
#include "lib/Ui/campaignHistory.hpp"

#include <string>

#include "El/QStream/fileBuffer.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/glob.hpp"

namespace {

constexpr const char *CampaignHistorySource = "lib/displayUI";
constexpr int CampaignHistoryEmptyBattleLine = 3182;

std::string CampaignHistoryText(const RString &text) { return text.Data() ? text.Data() : ""; }

// Campaign and battle names are compared without regard to case; mission names and the names of
// the dead are compared exactly.
bool CampaignHistoryNamesEqual(const RString &a, const RString &b) {
  return stricmp(a.Data() ? a.Data() : "", b.Data() ? b.Data() : "") == 0;
}

// The last mission of the battles up to index from that has one.
MissionHistory *LastRecordedMission(AutoArray<BattleHistory> &battles, int from) {
  // A negative start answers null at once, so a caller may pass Size() - 2 with a single battle.
  // The pointer leads into the array and holds only until the lists change.
  for (int b = from; b >= 0; --b)
    if (battles[b].missions.Size() > 0) return &battles[b].missions[battles[b].missions.Size() - 1];
  return nullptr;
}

// A pool list read from a file keeps only entries that hold something.
void DropEmptyPoolEntries(AutoArray<WeaponPoolEntry> &list) {
  // Runs from the end, so that a deletion does not shift an entry that is still to be tested.
  for (int i = list.Size() - 1; i >= 0; --i)
    if (list[i].count < 1) list.Delete(i);
}

// The file in binary form, else as text whose expressions are evaluated
// in a variable space of their own.
bool ReadCampaignHistoryFile(ParamArchiveLoad &ar, const char *path) {
  if (ar.Load(path, true)) return true;
  GameVarSpace locals;
  return ar.Load(path, false, false, nullptr, &locals);
}

// Saves the history to the campaign's file, its folder created first.
} // namespace

// False without a usable path. The result of creating the folders is ignored, since a missing
// folder shows up as a failed save.
bool SaveCurrentCampaignHistory() {
  const RString path = CampaignHistoryPath();
  if (path.IsEmpty()) return false;
  (void)Platform::CreateFolders(CampaignHistoryText(GetCampaignSaveDirectory(CurrentCampaign())));
  return SaveCampaignHistory(path.Data()) == LSOK;
}

// ---- records ----

MissionHistory::MissionHistory() = default;
MissionHistory::MissionHistory(const MissionHistory &other) = default;
MissionHistory &MissionHistory::operator=(const MissionHistory &other) = default;
MissionHistory::~MissionHistory() = default;

// One function both saves and loads, so the names and versions agree in both directions. The
// marked entities are not part of this file.
LSError MissionHistory::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("missionName", missionName, 1));
  PAR_CHECK(ar.Serialize("displayName", displayName, 1));
  PAR_CHECK(ar.Serialize("completed", completed, 1));
  // An archive older than StatsVersion holds no statistics; on loading they are cleared, so that
  // no values left in the record pass for loaded ones.
  if (ar.GetArVersion() >= CampaignHistoryFile::StatsVersion) {
    PAR_CHECK(ar.SerializeObject("Stats", stats, CampaignHistoryFile::StatsVersion));
  } else if (ar.IsLoading()) {
    stats.Clear();
  }
  PAR_CHECK(ar.SerializeArrayOfClasses("Weapons", weapons, 1));
  PAR_CHECK(ar.SerializeArrayOfClasses("Magazines", magazines, 1));
  PAR_CHECK(ar.SerializeArray("Dead", dead, 1));
  if (ar.IsLoading()) {
    DropEmptyPoolEntries(weapons);
    DropEmptyPoolEntries(magazines);
  }
  return LSOK;
}

LSError BattleHistory::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("battleName", battleName, 1));
  PAR_CHECK(ar.SerializeArrayOfClasses("Missions", missions, 1));
  return LSOK;
}

// ---- the history ----

CampaignHistory::CampaignHistory() : difficulty(Glob().config.diffDefault) {}

void CampaignHistory::Clear(const RString &campaign) {
  campaignName = campaign;
  battles.Clear();
  difficulty = Glob().config.diffDefault;
}

// Appends a mission to the last battle, opening a new battle entry first if the name differs. A
// battle left and entered again gets a second entry: "b1", "b2", "b1" makes three.
void CampaignHistory::AddMission(const RString &campaign, const RString &battle, const RString &mission,
                                 const RString &displayName) {
  // A history belongs to one campaign; a mission of another one, or of none, is ignored.
  if (campaign.IsEmpty() || !CampaignHistoryNamesEqual(campaign, campaignName)) return;
  if (battles.Size() == 0 || !CampaignHistoryNamesEqual(battles[battles.Size() - 1].battleName, battle)) {
    BattleHistory added;
    added.battleName = battle;
    battles.Add(added);
  }
  AutoArray<MissionHistory> &missions = battles[battles.Size() - 1].missions;
  // Recording the last mission once more keeps its record, with the pools and statistics it
  // already has.
  if (missions.Size() > 0 &&
      CampaignHistoryText(missions[missions.Size() - 1].missionName) == CampaignHistoryText(mission))
    return;
  MissionHistory record;
  record.missionName = mission;
  record.displayName = displayName;
  // A snapshot of the statistics at the time the mission is recorded, before it is played.
  record.stats = GStats._campaign;
  // Copied before the append: the append may move the previous record.
  if (const MissionHistory *previous = LastRecordedMission(battles, battles.Size() - 1)) {
    // The search also passes over a battle just added and still empty, so the first mission of a
    // battle takes over the pools of the battle before.
    record.weapons = previous->weapons;
    record.magazines = previous->magazines;
    record.dead = previous->dead;
  }
  missions.Add(record);
}

// The pointer leads into the history's arrays; adding a mission or loading the file can make it
// invalid. An empty last battle is reported, as AddMission always puts a mission into a battle it
// adds.
MissionHistory *CampaignHistory::GetLastMission() {
  if (battles.Size() == 0) return nullptr;
  AutoArray<MissionHistory> &missions = battles[battles.Size() - 1].missions;
  if (missions.Size() == 0) {
    FailedAssertion(CampaignHistorySource, CampaignHistoryEmptyBattleLine, "Empty battle");
    return nullptr;
  }
  return &missions[missions.Size() - 1];
}

MissionHistory *CampaignHistory::GetPreviousMission() {
  if (battles.Size() == 0) return nullptr;
  AutoArray<MissionHistory> &last = battles[battles.Size() - 1].missions;
  // With "b1" holding m1 and m2 and "b2" holding m3, the previous mission is m2; once m4 joins
  // "b2", it is m3.
  if (last.Size() >= 2) return &last[last.Size() - 2];
  return LastRecordedMission(battles, battles.Size() - 2);
}

LSError CampaignHistory::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("campaignName", campaignName, 1));
  PAR_CHECK(ar.Serialize("difficulty", difficulty, 1, Glob().config.diffDefault));
  PAR_CHECK(ar.SerializeArrayOfClasses("Battles", battles, 1));
  return LSOK;
}

CampaignHistory &CurrentCampaignHistory() {
  // Built on the first call, when the constructor reads the default difficulty from the
  // configuration.
  static CampaignHistory history;
  return history;
}

// ---- the file ----

LSError SaveCampaignHistory(const char *path) {
  ParamArchiveSave ar(CampaignHistoryFile::ArchiveVersion);
  PAR_CHECK(ar.SerializeObject("Campaign", CurrentCampaignHistory(), 1));
  if (!ar.Save(path)) return LSUnknownError;
  return LSOK;
}

LSError LoadCampaignHistory(const char *path) {
  if (!path || !QIFStream::FileExists(path)) return LSUnknownError;
  ParamArchiveLoad ar;
  if (!ReadCampaignHistoryFile(ar, path)) return LSUnknownError;
  // Read into a copy: a transfer that fails half-way leaves the history as
  // it was instead of half replaced.
  CampaignHistory loaded;
  PAR_CHECK(ar.SerializeObject("Campaign", loaded, 1));
  // Replaces all records at once, so pointers from GetLastMission or GetPreviousMission must not
  // be kept across a load.
  CurrentCampaignHistory() = loaded;
  return LSOK;
}

RString CampaignHistoryPath() {
  const RString campaign = CurrentCampaign();
  // No path without a campaign or with a name that cannot serve as a save folder; callers test for
  // the empty string.
  if (campaign.IsEmpty() || !IsSaveFolderName(campaign)) return RString();
  return RString((CampaignHistoryText(GetCampaignSaveDirectory(campaign)) + CampaignHistoryFile::FileName).c_str());
}

void RecordCampaignMission(const RString &battle, const RString &mission, const RString &displayName) {
  GStats.ClearMultiplayer();
  const RString path = CampaignHistoryPath();
  // A failed load is accepted: before the first save there is no file, and the history in memory
  // is used as it is.
  if (!path.IsEmpty()) (void)LoadCampaignHistory(path.Data());
  CampaignHistory &history = CurrentCampaignHistory();
  history.AddMission(CurrentCampaign(), battle, mission, displayName);
  history.campaignName = CurrentCampaign();
  SaveCurrentCampaignHistory();
}

// Sets the last mission's pools and dead back to those of the mission before it, or to nothing for
// the first mission. Its statistics and marked entities stay as they are.
void CarryOverWeaponPool() {
  CampaignHistory &history = CurrentCampaignHistory();
  if (MissionHistory *last = history.GetLastMission()) {
    if (const MissionHistory *previous = history.GetPreviousMission()) {
      last->weapons = previous->weapons;
      last->magazines = previous->magazines;
      last->dead = previous->dead;
    } else {
      last->weapons.Clear();
      last->magazines.Clear();
      last->dead.Clear();
    }
  }
  SaveCurrentCampaignHistory();
}

// ---- the dead ----

bool IsEntityDead(const RString &name) {
  // Without a recorded mission nobody counts as dead.
  const MissionHistory *last = CurrentCampaignHistory().GetLastMission();
  if (!last) return false;
  const std::string wanted = CampaignHistoryText(name);
  for (const RString &dead : last->dead)
    if (CampaignHistoryText(dead) == wanted) return true;
  return false;
}

void AddDeadEntity(const RString &name) {
  // Changes memory only; the name reaches the file with the next save. Without a recorded mission
  // the name is dropped.
  if (MissionHistory *last = CurrentCampaignHistory().GetLastMission()) last->dead.Add(name);
}

void ClearDeadList() {
  if (MissionHistory *last = CurrentCampaignHistory().GetLastMission()) last->dead.Clear();
}

// ---- the world's save game and the log ----

LSError SerializeMarkedEntities(ParamArchive &ar) {
  // The references live in the last record, so that record must already be in place when a world
  // is loaded. Without one, nothing is transferred and the result is still success.
  MissionHistory *last = CurrentCampaignHistory().GetLastMission();
  if (!last) return LSOK;
  PAR_CHECK(ar.SerializeRefs("MarkedEntities", last->markedEntities, 1));
  return LSOK;
}

void LogWeaponPool(const char *tag) {
  LogDebugLine("Weapon pool - %s", tag);
  const MissionHistory *last = CurrentCampaignHistory().GetLastMission();
  if (!last) return;
  LogDebugLine("- Weapons:");
  for (const WeaponPoolEntry &entry : last->weapons)
    LogDebugLine(" - %s : %d", CampaignHistoryText(entry.name).c_str(), entry.count);
  LogDebugLine("- Magazines:");
  for (const WeaponPoolEntry &entry : last->magazines)
    LogDebugLine(" - %s : %d", CampaignHistoryText(entry.name).c_str(), entry.count);
}

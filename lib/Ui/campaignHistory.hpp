#pragma once
// The history of the campaign being played: per battle, the missions that
// were started, each with the campaign statistics at its start, the weapon
// pool and the dead characters it hands on to the next mission. One global
// history (CurrentCampaignHistory), kept in the campaign's save folder as
// "campaign.zxc": an archive of version 3 holding the class "Campaign"
// {campaignName, difficulty, class Battles {items, Item%d {battleName,
// class Missions {items, Item%d {missionName, displayName, completed,
// class Stats (from version 2), class Weapons, class Magazines, Dead[]}}}}}.
// The entities marked for collection travel with the world's save game
// instead (SerializeMarkedEntities). Main thread only.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Mission/weaponPool.hpp"

class EntityAI;

namespace CampaignHistoryFile {
constexpr const char *FileName = "campaign.zxc";
constexpr int32_t ArchiveVersion = 3;
// The first archive version whose missions hold their statistics.
constexpr int32_t StatsVersion = 2;
} // namespace CampaignHistoryFile

// One mission started in the campaign. Copies take every member in order:
// the names, the flag, the statistics, the pool lists, the dead and the
// marked entities.
struct MissionHistory {
  MissionHistory();
  MissionHistory(const MissionHistory &other);
  MissionHistory &operator=(const MissionHistory &other);
  ~MissionHistory();

  RString missionName;
  RString displayName;
  // Set when the mission's weapons were collected at its end.
  bool completed = false;
  // The campaign statistics when the mission was recorded.
  AIStatsCampaign stats;
  // The weapon pool: names without case, counts of at least 1.
  AutoArray<WeaponPoolEntry> weapons;
  AutoArray<WeaponPoolEntry> magazines;
  // Identity names (exact) of characters that must not appear again.
  AutoArray<RString> dead;
  // Entities whose weapons go into the pool at the mission's end; not in
  // the history file.
  AutoArray<SoftLink<EntityAI>> markedEntities;

  // "missionName", "displayName", "completed", "Stats" (cleared in older
  // archives), "Weapons", "Magazines" and "Dead". Loading drops pool
  // entries with a count below 1.
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
};

struct BattleHistory {
  RString battleName;
  AutoArray<MissionHistory> missions;

  // "battleName" and "Missions".
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
};

class CampaignHistory : public SerializeClass {
public:
  // No name, the configured default difficulty, no battles.
  CampaignHistory();

  // The name set, the battles emptied and the difficulty back to the
  // default.
  void Clear(const RString &campaign);
  // Records the start of a mission: nothing for an empty campaign or one
  // other than campaignName (without case); a battle name other than the
  // last battle's (without case) appends a battle; a mission of the same
  // name (exact) as the last battle's last one is a restart and adds
  // nothing. The new record takes the names, a copy of the current
  // campaign statistics and copies of the previous mission's pool lists
  // and dead.
  void AddMission(const RString &campaign, const RString &battle, const RString &mission,
                  const RString &displayName);
  // The last mission of the last battle; null without battles, and with
  // the assertion "Empty battle" when the last battle has none.
  MissionHistory *GetLastMission();
  // The mission before the last one: within the last battle when it has
  // two, else the last mission of the nearest earlier battle that has one;
  // null when there is none.
  MissionHistory *GetPreviousMission();

  // "campaignName", "difficulty" (default the default difficulty) and
  // "Battles".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  RString campaignName;
  int32_t difficulty = 0;
  AutoArray<BattleHistory> battles;
};

// The history of the campaign being played.
CampaignHistory &CurrentCampaignHistory();

// Writes the history as "Campaign" to the file (archive version 3): a
// failed transfer logs its statement and answers its code, a failed write
// LSUnknownError (12).
[[nodiscard]] LSError SaveCampaignHistory(const char *path);
// Reads the file (binary, else text) and transfers "Campaign" into the
// history: a file that cannot be read answers LSUnknownError (12) and
// leaves the history as it was; a failed transfer is logged, answered and
// leaves the history as it was too.
[[nodiscard]] LSError LoadCampaignHistory(const char *path);
// "campaign.zxc" in the current campaign's save folder; empty outside a
// campaign or for a campaign name that leads out of the user's "Saved\".
RString CampaignHistoryPath();

// Saves the history to the current campaign's file, its folder created;
// false outside a campaign or when the file could not be written.
bool SaveCurrentCampaignHistory();
// A campaign mission starts: the mission statistics are cleared, the
// history is loaded from the campaign's file (kept as it was when there is
// none), the mission added under the current campaign, campaignName set to
// it and the file saved back (its folder created).
void RecordCampaignMission(const RString &battle, const RString &mission, const RString &displayName);
// The last mission's pool lists and dead become copies of the previous
// mission's (empty without one); then the campaign's file is saved.
void CarryOverWeaponPool();

// Whether the name (exact) is among the last mission's dead.
bool IsEntityDead(const RString &name);
// Appends the name to the last mission's dead; nothing without one.
void AddDeadEntity(const RString &name);
// Empties the last mission's dead.
void ClearDeadList();

// The last mission's marked entities as "MarkedEntities" in a world
// archive; LSOK without a last mission.
[[nodiscard]] LSError SerializeMarkedEntities(ParamArchive &ar);
// Writes "Weapon pool - <tag>", then "- Weapons:", " - name : count" per
// weapon, "- Magazines:" and the magazines of the last mission to the
// debug log; only the first line without a last mission.
void LogWeaponPool(const char *tag);

/*
 * Keeps the statistics of the mission, the campaign and the multiplayer table, and carries the
 * first two through saved games. AddScore reaches a multiplayer row through RowOf, which finds or
 * creates it, and RecomputeTotal then refreshes the row's stored total. A finished mission's score
 * passes into the campaign through AIStatsCampaign::Update. Loading takes two passes, and the link
 * to the player's unit is resolved in the second. The multiplayer rows and the mission's start
 * time are not part of the archive.
 */
#include "lib/AI/aiStats.hpp"

#include <algorithm>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"

// The middle kinds of the friend and civilian groups have no names: a row
// with an empty name would end the table, so they have no rows.
const EnumNameEntry AIStatsEventTypeNames[] = {
    {SETUnitLost, "LOST"},
    {SETKillsEnemyInfantry, "ENEMY INF"},
    {SETKillsEnemySoft, "ENEMY SOFT"},
    {SETKillsEnemyArmor, "ENEMY ARMOR"},
    {SETKillsEnemyAir, "ENEMY AIR"},
    {SETKillsFriendlyInfantry, "FRIEND INF"},
    {SETKillsFriendlyAir, "FRIEND AIR"},
    {SETKillsCivilInfantry, "CIVIL INF"},
    {SETKillsCivilAir, "CIVIL AIR"},
    {SETUser, "USER"},
    {-1, ""}};

AIStats GStats;

namespace {
int GAIStateResets = 0;
} // namespace

void ResetGlobalAIState() { ++GAIStateResets; }
int GlobalAIStateResets() { return GAIStateResets; }

namespace {

// Transfers a member whose values are script values: the archive's
// parameters name the evaluator while it runs (the global one unless the
// caller gave its own).
template <class Transfer> LSError StatsWithEvaluator(ParamArchive &ar, Transfer transfer) {
  // The pointer found here is put back even when the transfer fails, because the error comes back
  // as a value and the caller tests it only after the restore. A null pointer is put back as null,
  // so the global evaluator does not stay set for the members that follow.
  void *params = ar.GetParams();
  if (!params) ar.SetParams(&GlobalGameState());
  const LSError result = transfer();
  ar.SetParams(params);
  return result;
}

} // namespace

// ---- events and the mission part ----

LSError AIStatsEvent::Serialize(ParamArchive &ar) {
  int32_t kind = type;
  PAR_CHECK(ar.Serialize("type", kind, 1, int32_t(SETUnitLost)));
  // A number read from a save is tested before it becomes an enum value. With 14 kinds, 12 stays
  // SETKillsCivilAir, while 14 and -1 both become SETUser.
  if (ar.IsLoading()) type = kind >= 0 && kind < NStatsEventTypes ? AIStatsEventType(kind) : SETUser;
  PAR_CHECK(ar.Serialize("killedType", killedType, 1, RString()));
  PAR_CHECK(ar.Serialize("killedName", killedName, 1, RString()));
  PAR_CHECK(ar.Serialize("killedPlayer", killedPlayer, 1, false));
  PAR_CHECK(ar.Serialize("killerType", killerType, 1, RString()));
  PAR_CHECK(ar.Serialize("killerName", killerName, 1, RString()));
  PAR_CHECK(ar.Serialize("killerPlayer", killerPlayer, 1, false));
  return LSOK;
}

LSError AIStatsMission::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("lives", _lives, 1, -1));
  PAR_CHECK(ar.Serialize("score", _score, 1, 0.0f));
  PAR_CHECK(ar.Serialize("Events", _events, 1));
  return LSOK;
}

// ---- multiplayer rows ----

void AIStatsMPRow::RecomputeTotal() {
  // The total is rebuilt from the counters, so calling this twice changes nothing. With 3
  // infantry, 1 soft, 2 armour and 1 air kills and an added score of 4 it is 3 + 2 + 6 + 5 + 4 =
  // 20.
  _killsTotal = _kills[AIKillInfantry] + 2 * _kills[AIKillSoft] + 3 * _kills[AIKillArmor] +
                5 * _kills[AIKillAir] + _addedScore;
}

void AIStats::RecordStartTime() { _mission._start = int64_t(Platform::TimeTFromFileTime(Platform::SystemTimeAsFileTime())); }

// A player is matched by name without case, and the role is ignored; an AI is matched by role
// alone, so two AI persons of role 3 share a row even on different sides.
AIStatsMPRow *AIStats::FindMPRow(const AIStatsPersonInfo &person, int role) {
  for (AIStatsMPRow &row : _mpRows) {
    if (person.player) {
      if (row._kind == AIStatsMPRow::KindPlayer && stricmp(row._name.Data(), person.name.Data()) == 0) return &row;
    } else if (row._kind == AIStatsMPRow::KindAI && row._role == role) {
      return &row;
    }
  }
  return nullptr;
}

// An AI row is passed over even if its id matches, since AddMPPlayer stores an id in those rows
// too.
AIStatsMPRow *AIStats::FindMPRowOfPlayer(int32_t dpnid) {
  for (AIStatsMPRow &row : _mpRows)
    if (row._kind == AIStatsMPRow::KindPlayer && row._dpnid == dpnid) return &row;
  return nullptr;
}

// The name, id, side and role are written only into a new row. A row that exists comes back
// unchanged, so the side given with a score does not move a known person. The reference points
// into the array and must not be kept once rows are added or cleared.
AIStatsMPRow &AIStats::RowOf(const AIStatsPersonInfo &person, int side, int role) {
  if (AIStatsMPRow *row = FindMPRow(person, role)) return *row;
  AIStatsMPRow &row = _mpRows[_mpRows.Add(AIStatsMPRow())];
  row._kind = person.player ? AIStatsMPRow::KindPlayer : AIStatsMPRow::KindAI;
  row._name = person.name;
  row._dpnid = person.dpnid;
  row._side = side;
  row._role = role;
  return row;
}

AIStatsMPRow &AIStats::AddMPPlayer(const RString &name, int side, int dpnid, int role, bool ai) {
  AIStatsPersonInfo person{name, dpnid, !ai};
  AIStatsMPRow &row = RowOf(person, side, role);
  // These matter for a row that existed already: a player returning under the same name with a new
  // id or side keeps his kills and score.
  row._name = name;
  row._dpnid = dpnid;
  row._side = side;
  row._role = role;
  return row;
}

void AIStats::AddScore(const AIStatsPersonInfo &person, int side, int kind, int role, int score) {
  AIStatsMPRow &row = RowOf(person, side, role);
  // The points go into _addedScore because RecomputeTotal overwrites _killsTotal; points added
  // there would be lost.
  row._addedScore += score;
  row.RecomputeTotal();
}

void AIStats::AddLiveStats(const AIStatsPersonInfo &person, int side, int kind, int role, int amount) {
  AIStatsMPRow &row = RowOf(person, side, role);
  row._liveStats += amount;
  row.RecomputeTotal();
}

void AIStats::ClearMultiplayer() {
  LogDebugLine("Clearing multiplayer statistics");
  _mpRows.Clear();
  NetworkManager::GetInstance().MultiplayerStatsCleared();
}

// The index and the used flag of the record stay as they were.
void AIStats::SelectPlayer(AIUnit *unit, Rank rank, float experience) {
  _campaign._playerInfo.unit = unit;
  _campaign._playerInfo.rank = rank;
  _campaign._playerInfo.experience = experience;
}

LSError AIStats::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeObject("Mission", _mission, 1));
  PAR_CHECK(ar.SerializeObject("Campaign", _campaign, 1));
  return LSOK;
}

// ---- the campaign part ----

LSError AIUnitHeader::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("index", index, 1, 0));
  PAR_CHECK(ar.Serialize("experience", experience, 1, 0.0f));
  PAR_CHECK(ar.SerializeEnum("rank", rank, 1, RankNames, RankPrivate));
  PAR_CHECK(ar.Serialize("used", used, 1, false));
  ParamArchive arRef;
  if (ar.IsSaving()) {
    AIUnit *target = unit.GetLink();
    // The link is weak, so the unit may be gone. Then no "unit" class is written, and loading sets
    // the link to null.
    if (!target) return LSOK;
    if (!ar.OpenSubclass("unit", arRef, true)) return LSOK;
    PAR_CHECK_AS(target->SaveRef(arRef), "SaveRefT(value,arRef)");
    ar.CloseSubclass(arRef);
  } else if (ar.GetPass() == 2) {
    AIBrain *brain = nullptr;
    if (ar.OpenSubclass("unit", arRef)) {
      brain = AIBrain::LoadRef(arRef);
      ar.CloseSubclass(arRef);
    }
    // A missing class or a reference that finds no brain clears the link instead of leaving an
    // earlier unit in it.
    unit = brain ? brain->GetUnit() : nullptr;
  }
  return LSOK;
}

void AIStatsCampaign::SaveVariable(const RString &name, const GameValue &value, bool readOnly) {
  for (GameVariable &row : _variables)
    if (stricmp(row._name.Data(), name.Data()) == 0) {
      row._value = value;
      row._readOnly = readOnly;
      return;
    }
  _variables.Add(GameVariable(name, value, readOnly));
}

// The player's record and the date are not touched.
void AIStatsCampaign::Clear() {
  _score = _lastScore = _liveScore = 0;
  _awards.Clear();
  _penalties.Clear();
  _variables.Clear();
  _casualties = 0;
  _inCombat = 0;
  std::fill(std::begin(_kills), std::end(_kills), 0);
}

void AIStatsCampaign::Update(const AIStatsMission &mission) {
  // The old score must be taken before the mission's is added: 100 and a mission score of 25 give
  // a last score of 100 and a score of 125. A second call for the same mission would count it
  // again.
  _lastScore = _score;
  _score += mission._score;
  _liveScore += mission._score;
  _playerInfo.experience += mission._score;
}

LSError AIStatsCampaign::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeObject("PlayerInfo", _playerInfo, 1));
  PAR_CHECK(StatsWithEvaluator(ar, [&] { return ar.SerializeArray("Variables", _variables, 1); }));
  PAR_CHECK(ar.Serialize("casualties", _casualties, 1, 0));
  PAR_CHECK(ar.Serialize("inCombat", _inCombat, 1, 0.0f));
  PAR_CHECK(ar.Serialize("score", _score, 1, 0.0f));
  PAR_CHECK(ar.Serialize("lastScore", _lastScore, 1, 0.0f));
  PAR_CHECK(ar.Serialize("liveScore", _liveScore, 1, 0.0f));
  PAR_CHECK(ar.SerializeArray("Awards", _awards, 1));
  PAR_CHECK(ar.SerializeArray("Penalties", _penalties, 1));
  AutoArray<int32_t> kills;
  if (ar.IsSaving())
    for (int32_t count : _kills) kills.Add(count);
  PAR_CHECK(ar.SerializeArray("Kills", kills, 1));
  // The local list starts empty on every call, so the copy is tied to the first pass; copying from
  // an empty list in a later one would set every counter to 0.
  if (ar.IsLoading() && ar.GetPass() == 1) {
    // A saved list of another length fills what it has; the rest count 0.
    for (int i = 0; i < NKills; ++i) _kills[i] = i < kills.Size() ? kills[i] : 0;
  }
  PAR_CHECK(ar.SerializeObject("Date", _date, 1));
  return LSOK;
}

// ---- the AI's globals ----

LSError AIGlobalSerialize(ParamArchive &ar) {
  if (GWorld) {
    PAR_CHECK(ar.SerializeRefs("VehiclesMap", GWorld->VehiclesMap(), 1));
  }
  PAR_CHECK(ar.SerializeObject("Stats", GStats, 1));
  return LSOK;
}

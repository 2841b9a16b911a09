#pragma once
// The AI's statistics of the running mission and of the campaign: the
// mission's events and lives, the multiplayer rows of players and AI roles,
// and the campaign record kept between missions (player, variables, scores,
// awards, kill counters, date). GStats is the one global record; the AI's
// globals (the mission's vehicles by id and GStats) go into saved games
// through AIGlobalSerialize. Main thread only.
#include <cstdint>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Landscape/clock.hpp"

class AIUnit;
class AIBrain;

// The kinds of a statistics event: the player's unit lost, then the kills of
// the player by group (enemy, friend, civilian) and kind (infantry, soft
// vehicle, armour, air), then an event a script records.
enum AIStatsEventType {
  SETUnitLost = 0,
  SETKillsEnemyInfantry, SETKillsEnemySoft, SETKillsEnemyArmor, SETKillsEnemyAir,
  SETKillsFriendlyInfantry, SETKillsFriendlySoft, SETKillsFriendlyArmor, SETKillsFriendlyAir,
  SETKillsCivilInfantry, SETKillsCivilSoft, SETKillsCivilArmor, SETKillsCivilAir,
  SETUser,
  NStatsEventTypes
};
// The names of the kinds; the middle kinds of the friend and civilian groups
// have none (their name reads empty).
extern const EnumNameEntry AIStatsEventTypeNames[];

// The four kinds of a kill within its group.
enum AIKillKind { AIKillInfantry = 0, AIKillSoft, AIKillArmor, AIKillAir, NAIKillKinds };

// One event of the mission: who was killed by whom.
class AIStatsEvent : public RefCount, public SerializeClass {
public:
  AIStatsEventType type = SETUnitLost;
  RString killedType, killedName;
  bool killedPlayer = false;
  RString killerType, killerName;
  bool killerPlayer = false;

  // "type" (the number: not every kind has a name), "killedType",
  // "killedName", "killedPlayer", "killerType", "killerName",
  // "killerPlayer".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // An empty event for the archive to fill.
  static AIStatsEvent *CreateObject(ParamArchive &ar) { return new AIStatsEvent; }
};

// The mission part: its events, the campaign lives left (0 none, negative
// unlimited), the wall-clock start and the mission's score.
class AIStatsMission : public SerializeClass {
public:
  AIStatsMission() = default;
  AIStatsMission(const AIStatsMission &) = default;
  // Every member; the events are shared with the source.
  AIStatsMission &operator=(const AIStatsMission &) = default;
  ~AIStatsMission() override = default;

  RefArray<AIStatsEvent> _events;
  int32_t _lives = -1;
  // Seconds since 1970 (UTC) of RecordStartTime; 0 before it.
  int64_t _start = 0;
  float _score = 0;

  // "lives", "score" and "Events".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// A row of the multiplayer table: a player's (found by name) or an AI
// role's (found by role index).
struct AIStatsMPRow {
  enum Kind { KindPlayer = 0, KindAI = 1 };
  int32_t _kind = KindPlayer;
  int32_t _dpnid = 0;
  RString _name;
  int32_t _side = TSideUnknown;
  int32_t _role = -1;
  int32_t _kills[NAIKillKinds] = {};
  int32_t _killed = 0;
  int32_t _liveStats = 0;
  // The score added by AddScore, beside what the kills count.
  int32_t _addedScore = 0;
  int32_t _killsTotal = 0;

  // infantry + 2 x soft + 3 x armour + 5 x air kills + the added score.
  void RecomputeTotal();
};

// Who a statistics row is for: a player by name (and session id), else the
// AI of a role.
struct AIStatsPersonInfo {
  RString name;
  int32_t dpnid = 0;
  bool player = false;
};

// The campaign's record of its player: index, experience, rank, the unit
// (a weak link) and whether the record is in use.
struct AIUnitHeader : public SerializeClass {
  int32_t index = 0;
  float experience = 0;
  Rank rank = RankPrivate;
  LLink<AIUnit> unit;
  bool used = false;

  // "index", "experience", "rank", "used", and the unit's reference as
  // "unit" (read in the second pass).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// The campaign part, kept between missions.
class AIStatsCampaign : public SerializeClass {
public:
  static constexpr int NKills = 12;

  AIStatsCampaign() = default;
  AIStatsCampaign(const AIStatsCampaign &) = default;
  // Every member; the variables' values and the player's unit are shared.
  AIStatsCampaign &operator=(const AIStatsCampaign &) = default;
  ~AIStatsCampaign() override = default;

  // Replaces the value and flag of the row of that name (names compared
  // without case), else appends a row.
  void SaveVariable(const RString &name, const GameValue &value, bool readOnly);
  // Scores 0; no awards, penalties or variables; every count 0.
  void Clear();
  // Takes a finished mission: the last score becomes the current one, the
  // score and the live score grow by the mission's score, and so does the
  // player's experience.
  void Update(const AIStatsMission &mission);

  // "PlayerInfo", "Variables", "casualties", "inCombat", "score",
  // "lastScore", "liveScore", "Awards", "Penalties", "Kills" (12 entries)
  // and "Date".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  AIUnitHeader _playerInfo;
  AutoArray<GameVariable> _variables;
  int32_t _casualties = 0;
  float _inCombat = 0;
  float _score = 0;
  float _lastScore = 0;
  float _liveScore = 0;
  AutoArray<RString> _awards;
  AutoArray<RString> _penalties;
  // Enemies, friends, civilians, each by infantry, mobile, armoured, air.
  int32_t _kills[NKills] = {};
  Clock _date;
};

class AIStats : public SerializeClass {
public:
  AIStats() = default;
  AIStats(const AIStats &) = default;
  // Every member of both parts and the rows; counted members are shared.
  AIStats &operator=(const AIStats &) = default;
  ~AIStats() override = default;

  // Stores the wall clock as the mission's start.
  void RecordStartTime();
  void OnMissionEnd() {}

  // Creates or refreshes the row of a player (ai false, found by name) or of
  // an AI role (ai true, found by role index).
  AIStatsMPRow &AddMPPlayer(const RString &name, int side, int dpnid, int role, bool ai);
  // Adds the score to the row of the person (created on demand) and
  // recomputes its total. kind is the person's kind of entity.
  void AddScore(const AIStatsPersonInfo &person, int side, int kind, int role, int score);
  // Adds the amount to the row's live statistics.
  void AddLiveStats(const AIStatsPersonInfo &person, int side, int kind, int role, int amount);
  // Logs "Clearing multiplayer statistics", empties the rows and tells the
  // network manager.
  void ClearMultiplayer();
  // The row of a player by name, or of an AI role; null when there is none.
  AIStatsMPRow *FindMPRow(const AIStatsPersonInfo &person, int role);
  // The first player row of the session's player id; null for none.
  AIStatsMPRow *FindMPRowOfPlayer(int32_t dpnid);
  const AutoArray<AIStatsMPRow> &MPRows() const { return _mpRows; }
  // Draws the multiplayer player table (CfgInGameUI >> "MPTable") over the
  // head-up display with the alpha; counted, with the last alpha, until
  // the table is drawn.
  void DrawMPTable(float alpha) { ++_mpTableDraws, _mpTableAlpha = alpha; }
  int GetMPTableDraws() const { return _mpTableDraws; }
  float GetMPTableAlpha() const { return _mpTableAlpha; }

  // Written when the player's unit changes.
  void SelectPlayer(AIUnit *unit, Rank rank, float experience);
  // The brain the statistics count as the player's; null until one is
  // recorded (a network mission records the real player's at its end).
  // Not owned: a record of the call until the statistics keep the unit.
  AIBrain *GetStatsPlayer() const { return _statsPlayer; }
  void SetStatsPlayer(AIBrain *brain) { _statsPlayer = brain; }

  // "Mission" and "Campaign".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  AIStatsMission _mission;
  AIStatsCampaign _campaign;

private:
  AIStatsMPRow &RowOf(const AIStatsPersonInfo &person, int side, int role);

  AutoArray<AIStatsMPRow> _mpRows;
  int _mpTableDraws = 0;
  float _mpTableAlpha = 0;
  AIBrain *_statsPlayer = nullptr;
};

// The statistics of the running game.
extern AIStats GStats;

// Resets the AI's global state when a network mission starts (the mission's
// vehicles by id and the statistics of the mission); counted until the AI
// keeps more such state.
void ResetGlobalAIState();
int GlobalAIStateResets();

// The AI's globals in a saved game: the world's vehicles by mission id as
// "VehiclesMap" (when there is a world), then GStats as "Stats".
[[nodiscard]] LSError AIGlobalSerialize(ParamArchive &ar);

#pragma once
// The AI unit of a person: a brain bound to its person from the start,
// with its rank, its place in the formation, its helpers and the answers
// it gives; and the identity and career of a person.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/gameTime.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnitInfo.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Paths/cover.hpp"

// One group of a unit's high-command bar: the name shown for it ("" for
// none), its team colour (0 main, 1 red, 2 green, 3 blue, 4 yellow),
// whether it is selected in the bar, its slot number in the bar, and the
// group (the link reads null once the group is gone).
struct AIHCGroup {
  RString name;
  int32_t team = 0;
  bool selected = false;
  int32_t number = 0;
  PermanentLink<AIGroup> group;
};

class AIUnit : public AIBrain {
public:
  explicit AIUnit(Object *person) { SetPerson(person); }
  AIUnit *GetUnit() override { return this; }
  // A unit in state 6.
  bool UnitStateQuery() const override { return GetState() == 6; }

  // The unit a save's sub-class describes ("agentType", default "Unit"),
  // on the person; none for another agent type ("Unknown agent type: %s").
  static AIUnit *CreateFromSave(ParamArchive &ar, Object *person);
  // An empty unit for a save to fill in (no person).
  static AIUnit *CreateObject(ParamArchive &ar) { return new AIUnit(nullptr); }

  Rank GetRank() const { return _rank; }
  void SetRank(Rank rank) { _rank = rank; }
  float GetExperience() const { return _experience; }
  void SetExperience(float experience) { _experience = experience; }
  bool IsAway() const { return _away; }
  void SetAway(bool away) { _away = away; }
  AIUnit *GetHealer() const { return _healer.GetLink(); }
  void SetHealer(AIUnit *healer) { _healer = healer; }
  AIUnit *GetMedic() const { return _medic.GetLink(); }
  void SetMedic(AIUnit *medic) { _medic = medic; }
  bool gearActionProcessed = false;

  // ---- formation ----
  // The formation place 0..4: the same value again counts a repeat, a new
  // one starts at count 1; another value changes nothing.
  void SetFormationPosition(int position);
  int GetFormationPositionKind() const { return _formationPosition; }
  int GetFormationPositionCount() const { return _formationPositionCount; }
  // Where the unit stands in its subgroup's formation (world): the
  // subgroup's leader at his own place, the others in a file behind him
  // against the subgroup's direction, the type's "formationZ" apart (5 m
  // without one), in the subgroup's order. Without a subgroup, or its
  // leader's vehicle, the unit's own position (a missing subgroup or group
  // leader is reported).
  Vector3P GetFormationPosition() const;

  // ---- answers and groups ----
  // The unit answers its subgroup (a RadioMessageUnitAnswer on the group's
  // radio); in a local group of this unit alone the subgroup takes it at
  // once. Nothing without group or subgroup.
  void SendAnswer(int answer);
  // The unit reports its status to the leader; counted until the unit's
  // reports are spoken.
  void ReportStatus() { ++_statusReports; }
  int GetStatusReports() const { return _statusReports; }
  // The unit leaves its group's slot and its subgroup (a leaving subgroup
  // leader makes the subgroup choose again); the group link and the unit
  // number are cleared. A unit another machine owns is reported first.
  void RemoveFromGroup();
  // Gives the unit's person the identity (nothing without a person).
  void SetIdentity(const AIUnitInfo &identity);

  static constexpr int FormationPositions = 5;

  // ---- high-command bar ----
  // The groups the unit commands as high commander, in ascending order of
  // their numbers. Entries whose group is gone stay until the next
  // AddHCGroup; every reader skips them.
  const AutoArray<AIHCGroup> &GetHCGroups() const { return _hcGroups; }
  // The entry of the group; null for none (or no group).
  const AIHCGroup *FindHCGroup(const AIGroup *group) const;
  AIHCGroup *FindHCGroup(const AIGroup *group) {
    return const_cast<AIHCGroup *>(static_cast<const AIUnit *>(this)->FindHCGroup(group));
  }
  // Drops the entries whose group is gone (from the last to the first),
  // then: an entry without a group adds nothing; the entry of a group
  // already in the bar is updated (UpdateHCGroup); a group that already has
  // a high commander is not added; otherwise the entry takes the lowest
  // free number (the first position whose entry's number is greater than
  // the position, else the entry count), is inserted there, and the group's
  // high commander becomes this unit.
  void AddHCGroup(const AIHCGroup &entry);
  // The bar's entry of the entry's group takes its team colour, and its
  // name when that is not empty; false when the group has no entry.
  bool UpdateHCGroup(const AIHCGroup &entry);
  // Removes the first entry of the group and clears the group's high
  // commander; the other entries keep their numbers. Nothing for no group.
  void RemoveHCGroup(AIGroup *group);
  // Clears the high commander of every group still there and empties the
  // bar.
  void ClearHCGroups();

  // ---- cover (least forms until the unit's cover decisions come) ----
  // Set while the unit's man holds the cover he was given.
  bool IsCoverSet() const { return _coverSet; }
  void SetCoverSet(bool set) { _coverSet = set; }
  // The cover the unit found for its man; null for none.
  CoverVars *GetFoundCover() const { return _foundCover.GetRef(); }
  void SetFoundCover(CoverVars *cover) { _foundCover = cover; }
  // The unit wants its man to treat the open ground as cover, and whether
  // he has taken it.
  bool WantsOpenCover() const { return _wantsOpenCover; }
  void SetWantsOpenCover(bool wants) { _wantsOpenCover = wants; }
  bool IsOpenCoverEntered() const { return _openCoverEntered; }
  void SetOpenCoverEntered(bool entered) { _openCoverEntered = entered; }
  // A cover search under way and the cover point it leads to.
  bool IsCoverSearchPending() const { return _coverSearchPending; }
  const Vector3P &GetCoverSearchPoint() const { return _coverSearchPoint; }
  void SetCoverSearch(bool pending, const Vector3P &point) {
    _coverSearchPending = pending;
    _coverSearchPoint = point;
  }
  // True for the share (0..1) of every period (s) of the world clock,
  // from the start of each period.
  bool PeriodicTest(float period, float share) const;

  // ---- state-machine functions (least forms until the unit's formation
  // decisions come) ----
  // The unit's formation state; 3 and 5 are those of a leader.
  int GetFormationState() const { return _formationState; }
  void SetFormationState(int state) { _formationState = state; }
  // When the unit's current state started, and the delay (s) it waits in it.
  Time GetStateStartTime() const { return _stateStartTime; }
  void SetStateStartTime(Time time) { _stateStartTime = time; }
  float GetRandomDelay() const { return _randomDelay; }
  void SetRandomDelay(float seconds) { _randomDelay = seconds; }
  // Whether the unit may leave its cover in its formation (0 or 1).
  float FormationCanLeaveCover() const { return _formationCanLeaveCover; }
  void SetFormationCanLeaveCover(float value) { _formationCanLeaveCover = value; }
  // The path search with a state's parameters; the last parameters are
  // kept and the searches counted.
  void SearchPathWith(const float *params, int count);
  int GetPathSearches() const { return _pathSearches; }
  const AutoArray<float> &GetPathSearchParams() const { return _pathSearchParams; }
  // The entries of providing cover and of hiding in cover, and the release
  // of the assigned and watched targets; counted.
  void EnterProvideCover() { ++_provideCoverEntries; }
  void EnterHideInCover() { ++_hideInCoverEntries; }
  void ReleaseTargets() { ++_targetReleases; }
  int GetProvideCoverEntries() const { return _provideCoverEntries; }
  int GetHideInCoverEntries() const { return _hideInCoverEntries; }
  int GetTargetReleases() const { return _targetReleases; }

private:
  Rank _rank = RankPrivate;
  float _experience = 0.0f;
  bool _away = false;
  LLink<AIUnit> _healer, _medic;
  int _formationPosition = -1;
  int _formationPositionCount = 0;
  int _statusReports = 0;
  bool _coverSet = false;
  Ref<CoverVars> _foundCover;
  bool _wantsOpenCover = false;
  bool _openCoverEntered = false;
  bool _coverSearchPending = false;
  Vector3P _coverSearchPoint{0, 0, 0};
  int _formationState = 0;
  Time _stateStartTime;
  float _randomDelay = 0.0f;
  float _formationCanLeaveCover = 0.0f;
  int _pathSearches = 0;
  AutoArray<float> _pathSearchParams;
  int _provideCoverEntries = 0;
  int _hideInCoverEntries = 0;
  int _targetReleases = 0;
  AutoArray<AIHCGroup> _hcGroups;
};

// Crew functor: each crew member whose brain is a unit of the subgroup's
// group joins the subgroup given at construction (no leader is chosen).
// The walk goes on past members that have no such unit.
class JoinSubgroupFunc : public ICrewFunc {
public:
  explicit JoinSubgroupFunc(AISubgroup *subgroup) : _subgroup(subgroup) {}
  bool operator()(Person *person) override;

private:
  AISubgroup *_subgroup;
};

// Group functor: makes the group's leader candidate (AIGroup::
// LeaderCandidate, none excluded) the group's leader. Answers the new
// leader, null for a group without a candidate. Every election is counted.
struct ElectGroupLeader {
  AIBrain *operator()(AIGroup *group) const;
  static int Elections();
};

// The experience a rank starts at: the rank's entry of "CfgExperience" >>
// "ranks" for ranks 0..6, 0 below, the largest float above.
float GetRankExperience(int rank);

// The experience below which a person counts as an enemy of every side, a
// limit the game keeps. The lowest float until the game sets one, so no
// person falls below it.
float GetExperienceLimit();
void SetExperienceLimit(float limit);

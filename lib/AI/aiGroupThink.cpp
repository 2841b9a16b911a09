// The group's think step: leadership upkeep, courage and strength, flight,
// the mission, stray subgroups, the units' target choice, the behaviour
// floor, the subgroups' steps and the expensive part that runs about once
// a second; the reactions to contact and to fire, and the report cycle.
#include <algorithm>
#include <cmath>

#include "El/Common/highResTimer.hpp"
#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldAI.hpp"

namespace {

// Source positions of the group's think checks, as the system reports them.
constexpr const char *GroupThinkSourceName = "aiGroup";
constexpr int GroupThinkNoLeaderLine = 2065;
constexpr int GroupThinkLostLeaderLine = 2168;

// The skills the step reads (courage and the pace of target assignment).
constexpr int SkillCourage = 6;
constexpr int SkillCommanding = 8;
// The open-fire state of "OPEN FIRE".
constexpr int OpenFireStateOpen = 2;

// A type's cost as the strength sums read it: a negative one counts as 0.
float GroupThinkCost(const Object *object) {
  // An object that is no entity, or has no type, also counts 0, so the square roots in the
  // strength sums never get a negative cost.
  const EntityAI *entity = CastToEntityAI(object);
  const EntityAIType *type = entity ? entity->GetAIType() : nullptr;
  return type ? std::max(type->GetCost(), 0.0f) : 0.0f;
}

// The undamaged share, from 1 down to 0. Damage above 1 is held at 1, since a negative share would
// go under the square root in GetStrength. The object must not be null.
float GroupThinkHealth(const Object *object) {
  return 1.0f - std::clamp(object->GetTotalDamage(), 0.0f, 1.0f);
}

// The vehicle of the group that the unit commands, or null.
const Transport *GroupThinkCommandedVehicle(const AIGroup *group, const AIBrain *unit) {
  if (!unit->IsInVehicle()) return nullptr;
  const auto *vehicle = dynamic_cast<const Transport *>(unit->GetInVehicle());
  // Demanding that the unit be the vehicle's commander lets the strength sums count each vehicle
  // once, however many of its crew belong to the group.
  if (!vehicle || vehicle->GetGroupAssigned() != group || vehicle->CommanderUnit() != unit) return nullptr;
  return vehicle;
}

// The entity that acts for the unit: its person in cargo or on foot, the
// vehicle it commands; null for other crew.
EntityAIFull *GroupThinkActingEntity(const AIBrain *unit) {
  // A passenger is tested before the vehicle is looked at, because it acts with its own person and
  // not with the vehicle that carries it.
  if (!unit->IsInVehicle() || unit->IsInCargo()) return CastToEntityAIFull(unit->GetPerson());
  EntityAIFull *vehicle = CastToEntityAIFull(unit->GetInVehicle());
  return vehicle && vehicle->CommanderUnit() == unit ? vehicle : nullptr;
}

bool GroupThinkIsArmed(const EntityAIFull *entity) {
  TurretContext context;
  // The context is filled by GetPrimaryTurret, so its weapons may be read only after that call has
  // succeeded.
  return entity->GetPrimaryTurret(context) && context._weapons && context._weapons->CountSlots() > 0;
}

// A cargo unit of a vehicle whose type unloads in combat.
bool GroupThinkUnloadsInCombat(const AIBrain *unit) {
  if (!unit->IsInVehicle() || !unit->IsInCargo()) return false;
  const auto *vehicle = dynamic_cast<const Transport *>(unit->GetInVehicle());
  const TransportType *type = vehicle ? vehicle->Type() : nullptr;
  return type && type->UnloadInCombat();
}

AIGroup::UnitList GroupThinkAllUnits(const AIGroup *group) {
  AIGroup::UnitList list;
  for (int i = 0; i < group->NUnits(); ++i)
    if (AIBrain *unit = group->GetUnit(i); unit && unit->GetUnit()) list.Add(LLink<AIUnit>(unit->GetUnit()));
  return list;
}

void GroupThinkSendLeaderAnswer(AIBrain *leader) {
  if (AIUnit *unit = leader ? leader->GetUnit() : nullptr) unit->SendAnswer(AI::AnswerIsLeader);
}

// Does nothing outside a network game. A null unit tells the others that no unconscious leader is
// stored any more.
void GroupThinkTellUnconsciousLeader(AIGroup *group, AIBrain *unit) {
  if (GWorld && GWorld->GetMode() == World::GModeNetware)
    NetworkManager::GetInstance().GroupSetUnconsciousLeader(unit, group);
}

// A candidate that may take over from the leader.
bool GroupThinkFitLeader(const AIBrain *candidate, const AIBrain *leader) {
  // The present leader is refused as his own successor; otherwise KeepLeadership would set him
  // again and repeat the leader's answer at every step while his rating stays low.
  return candidate && candidate != leader && !AIGroup::IsRatingBelowLimit(candidate) &&
         candidate->GetLifeState() != LifeUnconscious;
}

} // namespace

bool AICenter::IsSupported(const AIGroup *group, int kind) const {
  if (!group) return false;
  for (int i = 0; i < _supportGroups.Size(); ++i)
    if (const AIGroup *support = _supportGroups[i]; support && support->GetSupportedGroup() == group) return true;
  return false;
}

void AIGroup::UpdateCourage() {
  // A negative forced courage means that none is forced, while 0 is a valid forced value. The
  // forced value is taken as it is, without the clamp that the skill gets.
  if (_state._forceCourage >= 0.0f) {
    _state._courage = _state._forceCourage;
    return;
  }
  // Without a leader the courage keeps its last value.
  if (const AIBrain *leader = Leader()) _state._courage = std::clamp(leader->GetSkill(SkillCourage), 0.0f, 1.0f);
}

// The strength of the group as if nobody were hurt, the measure that Think holds GetStrength
// against. Both must sum the same terms: a person of cost 10000 gives 100 and a vehicle of cost
// 1000000 gives 1000, together 1100.
void AIGroup::UpdateMaxStrength() {
  float sum = 0.0f;
  for (int i = 0; i < _units.Size(); ++i) {
    const AIBrain *unit = _units[i]._unit.GetRef();
    if (!unit) continue;
    if (const Object *person = unit->GetPerson()) sum += std::sqrt(GroupThinkCost(person));
    if (const Transport *vehicle = GroupThinkCommandedVehicle(this, unit)) sum += std::sqrt(GroupThinkCost(vehicle));
  }
  _state._maxStrength = sum;
}

// Health goes under the root with the cost, so damage weakens less than in proportion: a person of
// cost 10000 at damage 0.75 gives sqrt(2500) = 50, half of the full 100. Units that have left
// their slots add nothing, while the stored maximum stays until UpdateMaxStrength runs again.
float AIGroup::GetStrength() const {
  float sum = 0.0f;
  for (int i = 0; i < _units.Size(); ++i) {
    const AIBrain *unit = _units[i]._unit.GetRef();
    if (!unit) continue;
    if (const Object *person = unit->GetPerson())
      sum += std::sqrt(GroupThinkCost(person) * GroupThinkHealth(person));
    if (const Transport *vehicle = GroupThinkCommandedVehicle(this, unit))
      sum += std::sqrt(GroupThinkCost(vehicle) * GroupThinkHealth(vehicle));
  }
  return sum;
}

// True as soon as one unit's acting entity gets a usable fire result. Crew who do not command
// their vehicle have no acting entity, so a vehicle is asked through its commander alone.
bool AIGroup::CanEngage(Target *target) const {
  if (!target) return false;
  for (int i = 0; i < _units.Size(); ++i) {
    const AIBrain *unit = _units[i]._unit.GetRef();
    EntityAIFull *entity = unit ? GroupThinkActingEntity(unit) : nullptr;
    TurretContext context;
    if (!entity || !entity->GetPrimaryTurret(context)) continue;
    FireResult result;
    // A result of 1 is enough here, whereas AssignTargets wants exactly 2 before it lets a unit
    // fire from where it stands.
    if (entity->CheckFireAt(result, target, context, 30.0f, false, false) >= 1) return true;
  }
  return false;
}

void AIGroup::NextExpensiveThink() {
  const int64_t now = Glob().time;
  // The second is added to the planned time and not to the present one, so the group keeps its
  // place within the second. A plan at most two seconds late may still lie in the past; the next
  // think steps then catch up one by one.
  int64_t next = int64_t(_state._expensiveThinkTime.Ms()) + 1000;
  // Further behind, the missed runs are dropped and the plan returns to the group's own fraction
  // of the second. With a plan of 5300, now 9700 and a fraction of 300, next is 6300, below 7700,
  // and becomes 9000 + 300 + 1000 = 10300.
  if (next < now - 2000) next = (now / 1000) * 1000 + _state._expensiveThinkFrac + 1000;
  _state._expensiveThinkTime = Time::Clamped(next);
}

void AIGroup::OnEnemyDetected(Target *target) {
  Object *cause = target ? target->GetObject() : nullptr;
  // Read before the floor is raised below: the contact report and the unloading belong to the
  // change into combat, and are not repeated while the floor stays there. The units' reaction to
  // danger comes with every call.
  const bool calm = _combatModeMinor < CMCombat;
  for (int i = 0; i < _units.Size(); ++i) {
    AIBrain *unit = _units[i]._unit.GetRef();
    if (!unit) continue;
    const Object *entity = unit->GetVehicle();
    unit->ReactToDanger(0, entity ? entity->GetPosition() : GetPosition(), cause, false);
    if (calm && unit->GetCombatMode() != CMCareless && GroupThinkUnloadsInCombat(unit)) unit->SetGetInOrdered(false);
  }
  if (!calm) return;
  AIBrain *leader = Leader();
  if (leader && leader->IsNotDead() && CountUnits() > 1) SendContact(leader);
  // The leader's mode can follow the group's floor, so it is compared before and after the change,
  // and he is told only if it really moved.
  const int before = leader ? leader->GetCombatMode() : CMCombat;
  _combatModeMinor = CMCombat;
  if (leader && leader->GetCombatMode() != before) leader->OnCombatModeChanged();
}

void AIGroup::OnUnderFire(int dangerKind, AIBrain *unit) {
  if (IsPlayerLed()) return;
  if (!unit) unit = Leader();
  if (!unit || !unit->IsAILocal() || !unit->IsNotDead()) return;
  // Noted before the test for flight, so a fleeing group also records that it was disclosed.
  // LowerBehaviourFloor reads this time.
  _state._disclosed = Time(Glob().time);
  if (IsFleeing()) return;
  AIBrain *leader = Leader();
  if (_combatModeMinor < CMCombat) {
    const int before = leader ? leader->GetCombatMode() : CMCombat;
    _combatModeMinor = CMCombat;
    if (leader && leader->GetCombatMode() != before) leader->OnCombatModeChanged();
    if (leader && leader->IsAILocal() && leader->GetCombatMode() != CMCareless) {
      // Other kinds of danger still raise the floor and unload the passengers, but send no report.
      if (dangerKind == 1 || dangerKind == 2 || dangerKind == 4 || dangerKind == 7) SendUnderFire(unit);
      for (int i = 0; i < _units.Size(); ++i)
        if (AIBrain *member = _units[i]._unit.GetRef(); member && GroupThinkUnloadsInCombat(member))
          member->SetGetInOrdered(false);
    }
  }
  // Outside the test of the floor, so a group already in combat is told to open fire too. A group
  // at blue keeps its state and gets no order.
  if (_semaphore == SemaphoreBlue) return;
  _semaphore = ApplyOpenFireState(_semaphore, OpenFireStateOpen);
  SendOpenFire(OpenFireStateOpen, GroupThinkAllUnits(this));
}

// Works in two stages on the group's dead: first their status is asked for, then those whose
// report deadline has passed are reported lost. The second stage needs neither an active leader
// nor automatic spotting.
void AIGroup::CheckReports() {
  const Time now(Glob().time);
  AIBrain *leader = Leader();
  const bool leaderActive = leader && leader->IsNotDead();
  if (leader && !leaderActive) SetReportDeadline(leader, now.AddSeconds(30.0f));
  if ((!IsPlayerGroup() || Glob().config.IsEnabled(DTAutoSpot)) && leaderActive) {
    for (int i = 0; i < _units.Size(); ++i) {
      AIBrain *unit = _units[i]._unit.GetRef();
      if (!unit || unit->IsNotDead()) continue;
      const Target *own = unit->FindActiveTarget(unit->GetVehicle());
      // A unit that the group has seen within the last 50 seconds is not asked.
      if (own && now.SecondsSince(own->GetLastSeen()) <= 50.0f) continue;
      // A deadline that is already 30 seconds away or nearer stops a further question: with a
      // deadline at 100 and now 75, the 25 seconds left mean no new request.
      if (GetReportBeforeTime(unit).SecondsSince(now) <= 30.0f) continue;
      UnitList alone;
      if (unit->GetUnit()) alone.Add(LLink<AIUnit>(unit->GetUnit()));
      SendReportStatus(alone);
    }
  }
  for (int i = 0; i < _units.Size(); ++i) {
    AIBrain *unit = _units[i]._unit.GetRef();
    if (unit && !unit->IsNotDead() && GetReportBeforeTime(unit) < now) ReportUnitLost(unit);
  }
}

// Handles at most one case per step: a leader whose rating is too low, one who is unconscious, or
// an earlier one who has come round. The group must have a leader on entry; Think returns before
// this call when there is none.
void AIGroup::KeepLeadership() {
  AIBrain *leader = Leader();
  if (IsRatingBelowLimit(leader)) {
    AIBrain *candidate = LeaderCandidate(nullptr);
    if (GroupThinkFitLeader(candidate, leader)) {
      SetLeader(candidate);
      GroupThinkSendLeaderAnswer(candidate);
    }
  } else if (leader->GetLifeState() == LifeUnconscious) {
    AIBrain *candidate = LeaderCandidate(nullptr);
    if (GroupThinkFitLeader(candidate, leader)) {
      const AIBrain *stored = GetUnconsciousLeader();
      // The first leader to fall keeps his claim. If A falls and B takes over, then B falls and C
      // takes over, A stays stored while he is not dead, and it is A who gets the lead back.
      if (!(stored && stored->GetPerson() && stored->GetLifeState() != LifeDead)) {
        SetUnconsciousLeader(leader);
        GroupThinkTellUnconsciousLeader(this, leader);
      }
      SetLeader(candidate);
      GroupThinkSendLeaderAnswer(candidate);
    }
  } else if (AIBrain *back = GetUnconsciousLeader(); back && back->GetLifeState() == LifeAlive) {
    SetLeader(back);
    GroupThinkSendLeaderAnswer(back);
    // Cleared once he leads again; otherwise this branch would be taken anew at every step.
    SetUnconsciousLeader(nullptr);
    GroupThinkTellUnconsciousLeader(this, nullptr);
  }
}

void AIGroup::ChooseUnitTargets() {
  TargetListInGroup &list = GetTargetList();
  for (int i = 0; i < _units.Size(); ++i) {
    AIBrain *unit = _units[i]._unit.GetRef();
    if (!unit || !unit->IsAILocal() || !unit->IsNotDead()) continue;
    EntityAIFull *entity = CastToEntityAIFull(unit->GetVehicle());
    const EntityAIType *type = entity ? entity->GetAIType() : nullptr;
    if (!type || !type->ScanTargets()) continue;
    const bool chooses =
        !unit->IsInVehicle() || (!unit->IsInCargo() && entity->CommanderUnit() == unit);
    if (chooses && unit->GetCombatMode() >= CMAware && GroupThinkIsArmed(entity)) {
      // The limit is a squared distance: 1e4 is 100 metres, the same radius as the one passed on.
      if (unit->GetNearestEnemyDist2() < 1e4f) entity->TrackTargetsNear(list, 100.0f);
      entity->SelectTargets(list);
      continue;
    }
    // Reached by passengers, crew who do not command, unarmed units and those below the aware
    // mode. They choose no target.
    const AIBrain *driver = entity->GetDriverBrain();
    if (!driver || driver->GetGroup() != this) entity->RefreshOwnRecord(list, 5.0f);
  }
}

// Lets the floor sink in stages after the last sign of the enemy. ThinkExpensive stores the
// detection time about 30 seconds ahead, so t stays negative for that long. With a stored time of
// 130, t is 10 at 140 and combat drops to aware; at 431 it is 301 and the floor becomes safe.
void AIGroup::LowerBehaviourFloor(bool leaderActive) {
  if (IsPlayerGroup() || !leaderActive || _combatModeMinor < CMAware) return;
  const Time now(Glob().time);
  float t = now.SecondsSince(_state._lastEnemyDetected);
  // A disclosure within the last ten minutes also holds the floor up, for 15 seconds: disclosed at
  // 120, the term is -5 at 130, so nothing is lowered yet. The smaller of the two times decides.
  if (_state._disclosed > Time::Clamped(int64_t(now.Ms()) - 600000))
    t = std::min(t, now.SecondsSince(_state._disclosed) - 15.0f);
  if (!(t > 0.0f)) return;
  AIBrain *leader = Leader();
  const int before = leader->GetCombatMode();
  // Tested first, so a group still in combat after such a long quiet goes straight to safe,
  // without the clear message.
  if (t > 300.0f) {
    _combatModeMinor = CMSafe;
  } else if (_combatModeMinor >= CMCombat) {
    _combatModeMinor = CMAware;
    SendClear(leader);
  }
  if (leader->GetCombatMode() != before) leader->OnCombatModeChanged();
}

void AIGroup::ThinkExpensive(bool leaderActive) {
  const Time now(Glob().time);
  // The next run is planned before the work starts.
  NextExpensiveThink();
  // UpdateTargetList counts the enemies afresh, so the old count has to be saved first. The
  // reaction to contact follows a change from none to some, not each further enemy.
  const int enemiesBefore = _state._enemiesDetected;
  UpdateTargetList(false, true);
  const bool playerGroup = IsPlayerGroup();
  if (enemiesBefore == 0 && _state._enemiesDetected > 0 && !playerGroup) {
    // The enemies were just sorted dearest first, so this finds the dearest one that is known and
    // not vanished. It may stay null, which OnEnemyDetected accepts.
    Target *first = nullptr;
    const RefArray<TargetNormal> &enemies = GetTargetList().Sublist(TgtCatEnemy);
    for (int i = 0; i < enemies.Size() && !first; ++i)
      if (TargetNormal *target = enemies[i].GetRef(); target && target->IsKnown() && !target->IsVanished())
        first = target;
    OnEnemyDetected(first);
  }
  AIBrain *leader = Leader();
  if (leaderActive && !playerGroup) {
    const int64_t pause = std::lround(leader->GetSkill(SkillCommanding) * 5.0f * 1000.0f);
    if (int64_t(_state._lastAssignTime.Ms()) + pause < now.Ms()) {
      PROFILE_SCOPE(aiGAT, "ai");
      AssignTargets();
    }
  }
  // Renewed at every run while enemies are counted, and set into the future, so the calming in
  // LowerBehaviourFloor begins only some time after the last of them is gone.
  if (_state._enemiesDetected > 0)
    _state._lastEnemyDetected = Time::Clamped(int64_t(now.Ms()) + std::lround(GRandGen.PlusMinus(30.0f, 5.0f) * 1000.0f));
  if (!playerGroup && leaderActive) {
    AllocateVehicles();
    CheckGetInOut();
    // All four always run: each one gives its own orders.
    const bool fuel = CheckFuel();
    const bool repair = CheckRepair();
    const bool health = CheckHealth();
    const bool ammo = CheckAmmo();
    AICenter *center = GetCenter();
    const RadioChannel *command = center ? center->GetCommandRadio() : nullptr;
    if (fuel && repair && health && ammo && command && command->IsSilent() && center->IsSupported(this, 0))
      SendSupportDone();
    // A second way into flight, beside the comparison of strength in Think.
    if (!IsFleeing() && ShouldFlee()) StartFlee();
  }
  // These two also run for player groups and for groups without an active leader.
  CheckAircraftSupport();
  CheckReports();
}

// Returns true when the step of at least one subgroup reported a change. The time limit is in
// seconds and decides only whether the expensive part still fits in.
bool AIGroup::Think(float timeLimit) {
  PROFILE_SCOPE(aiGrp, "ai");
  _lastThinkLimit = timeLimit;
  ++_thinkCount;
  _lastThinkTime = Time(Glob().time);
  const HighResTimer &timer = WorldAITimer();
  const int64_t start = timer.GetTicks();

  if (!Leader()) {
    // An empty group without a leader is normal and passes silently; one that still has units is
    // reported.
    if (CountUnits() > 0) FailedCheck(GroupThinkSourceName, GroupThinkNoLeaderLine, "Group with units has no leader");
    return false;
  }
  const AICenter *center = GetCenter();
  if (center && center->GetSide() == TLogic) {
    if (IsLocal()) ThinkMission();
    return false;
  }
  if (!IsLocal()) {
    // A group that is not local here merely keeps its target list current at the pace of the
    // expensive part. It gives no orders.
    if (_state._expensiveThinkTime < _lastThinkTime) {
      NextExpensiveThink();
      UpdateTargetList(false, true);
    }
    return false;
  }

  KeepLeadership();
  // Asked anew, because KeepLeadership may just have changed the leader.
  bool leaderActive = Leader()->IsNotDead();
  if (IsPlayerGroup()) {
    if (IsFleeing()) StopFlee();
  } else if (leaderActive && !IsFleeing() && _state._courage < 1.0f && _state._maxStrength > 0.0f &&
             GetStrength() <= (1.0f - _state._courage) * _state._maxStrength) {
    // A group of full courage, or one whose units have no strength to
    // lose, does not flee for its losses.
    StartFlee();
  }

  {
    // The mission may release the group: then it ends here, untouched.
    Ref<AIGroup> keep(this);
    ThinkMission();
    // A count of 1 means that only the reference above still holds the group. It is destroyed on
    // return, so no member may be touched from here on.
    if (keep->RefCounter() == 1) return false;
  }
  // The mission may have changed or removed the leader, so neither the earlier pointer nor the
  // earlier flag can be used.
  AIBrain *leader = Leader();
  if (!leader) {
    if (CountUnits() > 0) FailedCheck(GroupThinkSourceName, GroupThinkLostLeaderLine, "Group with units has no leader");
    return false;
  }
  leaderActive = leader->IsNotDead();

  AISubgroup *main = GetMainSubgroup();
  AISubgroup *leaderSubgroup = leader->GetSubgroup();
  if (main && leaderSubgroup && leaderSubgroup != main && !leaderSubgroup->HasCommand()) leaderSubgroup->JoinTo(main);
  if (main && !leader->IsAnyPlayer() && !leader->IsRegroupBlocked() && !_waypointScript) {
    // Joining can take entries out of the list, so the walk goes backwards and checks the index
    // against the present size each time.
    for (int i = _subgroups.Size() - 1; i >= 0; --i) {
      AISubgroup *subgroup = i < _subgroups.Size() ? _subgroups[i].GetRef() : nullptr;
      if (subgroup && subgroup != main && !subgroup->HasCommand()) subgroup->JoinTo(main);
    }
  }

  ChooseUnitTargets();
  LowerBehaviourFloor(leaderActive);

  bool changed = false;
  {
    Ref<AIGroup> keep(this);
    for (int i = 0; i < _subgroups.Size(); ++i) {
      // The reference keeps the subgroup alive through its own step, even if that step removes it
      // from the list.
      Ref<AISubgroup> subgroup = _subgroups[i];
      if (subgroup && subgroup->Think()) changed = true;
      if (keep->RefCounter() == 1) return false;
    }
  }
  // Each unit of this machine that no player controls plans and tracks
  // its own way to where its commands sent it.
  for (int i = 0; i < NUnits(); ++i)
    if (AIBrain *unit = GetUnit(i); unit && unit->IsLocalAI()) unit->MovementStep();

  const float t = Time(Glob().time).SecondsSince(_state._expensiveThinkTime);
  // Weighs the delay against the time left in this step. At 0.1 s overdue with 0.005 s left the
  // sum is 0.2 + 1.0 = 1.2, and the part runs; with no time left it waits until it is more than
  // 0.5 s overdue. The growing delay outweighs a short overrun in the end, so the part is put off
  // but not dropped.
  if (t > 0.0f && 2.0f * t + 200.0f * (timeLimit - timer.GetSecondsSince(start)) > 1.0f) {
    // The subgroups' steps may have changed the leader, so he is fetched once more.
    leader = Leader();
    ThinkExpensive(leader && leader->IsNotDead());
  }
  // Done at every full step, also when the expensive part was put off, so the list is matched to
  // the units more often than it is rebuilt.
  GetTargetList().Maintain(this);
  return changed;
}

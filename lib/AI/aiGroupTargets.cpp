// The group's target list kept current and shared out: the units' sensing,
// the report decisions, the counts of enemies and unknowns, the centre's
// better knowledge, the weighing and the sort; then the assignment of the
// enemy targets to the units with the best fire results, the permission to
// hide, and the reports of targets and kills.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiRadioReport.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Source position of the weighing's check, as the system reports it.
constexpr const char *GroupTargetsSourceName = "aiGroup";
constexpr int GroupTargetsLiveEnemyLine = 0;
constexpr const char *GroupTargetsLiveEnemyExpression = "_center->IsEnemy(tgt->side)";

// The longest time to kill a target (four weeks, in seconds), and the
// shortest.
constexpr float GrpTgtNoKillTime = 2419200.0f;
constexpr float GrpTgtMinKillTime = 1e-10f;
// The squared distance at which the counting weighs an enemy's threat.
constexpr float GrpTgtCountDistance2 = 40000.0f;
// The squared distance to the nearest enemy when none is known.
constexpr float GrpTgtNoEnemyDist2 = 1e10f;
// The commands that keep a unit from engaging (or hiding): it has other
// orders to carry out.
constexpr int GrpTgtBusyCommands[] = {Command::Attack, Command::AttackAndFire, Command::GetOut, Command::GetIn,
                                      Command::Heal,   Command::HealSoldier,   Command::FirstAid, Command::Repair,
                                      Command::Refuel, Command::Rearm,         Command::Action};

// The value of a threat vector at a kind index; a kind outside the vector
// (a type's "type" is configuration) counts 0.
float GrpTgtKindValue(const Vector3P &threat, int kind) { return kind >= 0 && kind < 3 ? threat[kind] : 0.0f; }

int GrpTgtKindOf(const EntityAIType *type) { return type ? type->GetKind() : 0; }

// The unit's entity: the vehicle it sits in, or its person on foot.
EntityAI *GrpTgtEntityOf(const AIBrain *unit) { return CastToEntityAI(unit->GetVehicle()); }

// Seconds to destroy armour at the damage per minute, held to the limits;
// an armour that is not a finite number gives the longest time.
float GrpTgtKillTime(float armor, float damagePerMinute) {
  const float t = armor / damagePerMinute * 60.0f;
  if (!std::isfinite(t)) return GrpTgtNoKillTime;
  return std::clamp(t, GrpTgtMinKillTime, GrpTgtNoKillTime);
}

// An entity the units never engage: a laser target that shows no heat.
bool GrpTgtNeverEngaged(const EntityAI *entity) {
  const EntityAIType *type = entity->GetAIType();
  return type && type->GetFlag(EntityAIType::FlagLaserTarget) && !type->GetFlag(EntityAIType::FlagIrTarget);
}

// The weapon context of an entity that can aim a weapon at the target
// (any target for none).
bool GrpTgtCanAim(EntityAI *entity, const Target *target, TurretContext &context) {
  EntityAIFull *full = CastToEntityAIFull(entity);
  if (!full || !full->GetPrimaryTurret(context) || !full->CanFire(context)) return false;
  return !target || full->CanAimAtTarget(context, target);
}

// A unit in one of the moving states (waiting for, planning or following
// a path).
bool GrpTgtIsMoving(const AIBrain *unit) {
  const int state = unit->GetState();
  return state == BrainWait || state == BrainInit || state == BrainBusy;
}

// The report weight of the target's type in the world's vehicle kinds: the
// first kind it belongs to, 1 for none.
float GrpTgtReportWeight(const TargetNormal *target) {
  if (!GWorld) return 1.0f;
  const AutoArray<World::VehicleKind> &kinds = GWorld->VehicleKinds();
  for (int i = 0; i < kinds.Size(); ++i)
    if (kinds[i].type && target->IsKindOf(kinds[i].type)) return kinds[i].reportWeight;
  return 1.0f;
}

// The sort key of the sublists: cost, highest first, with a cost that is
// no number after every number; on equal cost the higher object id first,
// entries without entity after those with one. Null entries go last.
bool GrpTgtSortsBefore(const Ref<TargetNormal> &a, const Ref<TargetNormal> &b) {
  if (!a || !b) return a && !b;
  const float ca = a->subjectiveCost, cb = b->subjectiveCost;
  const bool nanA = std::isnan(ca), nanB = std::isnan(cb);
  if (nanA != nanB) return nanB;
  if (!nanA && ca != cb) return ca > cb;
  const EntityAI *ea = a->GetEntity(), *eb = b->GetEntity();
  const int64_t ida = ea ? int64_t(ea->GetObjectIdRaw().Encode()) : INT64_MIN;
  const int64_t idb = eb ? int64_t(eb->GetObjectIdRaw().Encode()) : INT64_MIN;
  return ida > idb;
}

void GrpTgtSort(RefArray<TargetNormal> &sublist) {
  std::vector<Ref<TargetNormal>> sorted;
  sorted.reserve(size_t(sublist.Size()));
  for (int i = 0; i < sublist.Size(); ++i) sorted.push_back(sublist[i]);
  std::stable_sort(sorted.begin(), sorted.end(), GrpTgtSortsBefore);
  for (int i = 0; i < sublist.Size(); ++i) sublist[i] = sorted[size_t(i)];
}

} // namespace

// The units picked for one target during an assignment pass, all with the
// same choice of engaging or firing from where they stand.
class TargetAssignment {
public:
  TargetAssignment(TargetNormal *target, AIGroup *group) : _target(target), _group(group) {}

  // The unit joins unless its choice differs from that of the units
  // already listed; its slot takes the target for the validity (s).
  bool Add(AIBrain *unit, bool engage, float validity) {
    if (_units.Size() > 0 && engage != _engage) return false;
    _units.Add(LLink<AIUnit>(unit->GetUnit()));
    _engage = engage;
    if (AIGroup::UnitSlot *slot = _group->FindSlot(unit)) {
      slot->_assignTarget = _target;
      slot->_assignTargetState = _target->GetState(unit);
      slot->_assignValidUntil = Time::Clamped(int64_t(Glob().time) + std::llround(double(validity) * 1000.0));
    }
    if (AISubgroup *subgroup = unit->GetSubgroup()) subgroup->DropAutoAttacks(_target->GetEntity());
    return true;
  }
  // One target order for the listed units; the time of the assignment is
  // kept even for an empty list.
  void Flush() {
    if (_units.Size() > 0) _group->SendTarget(_target, _engage, false, _units, false);
    _group->GetState()._lastAssignTime = Time(Glob().time);
    _units.Clear();
  }

private:
  TargetNormal *_target;
  AIGroup *_group;
  AIGroup::UnitList _units;
  bool _engage = false;
};

bool AIGroup::UpdateTargetList(bool reset, bool fromGroup) {
  PROFILE_SCOPE(aiGCT, "ai");
  TargetListInGroup &list = *_targetList;
  const Time now(Glob().time);
  AICenter *center = GetCenter();

  // 1. What the units sense.
  float nearest = GrpTgtNoEnemyDist2;
  for (int i = 0; i < _units.Size(); ++i) {
    AIBrain *unit = _units[i]._unit.GetRef();
    EntityAI *entity = unit ? GrpTgtEntityOf(unit) : nullptr;
    if (!entity) continue;
    bool takesPart = unit->IsVehicleCommander();
    if (!takesPart) {
      const AIBrain *commander = entity->CommanderUnit();
      takesPart = commander && commander->GetGroup() != this && entity->GetDriverBrain() == unit;
    }
    if (!takesPart || !unit->IsNotDead()) continue;
    const EntityAIType *type = entity->GetAIType();
    EntityAIFull *full = CastToEntityAIFull(entity);
    if (!type || !type->ScanTargets() || !full) continue;
    full->ScheduleTargetUpdates(list, reset);
    nearest = std::min(nearest, unit->GetNearestEnemyDist2());
  }
  _state._nearestEnemyDist2 = nearest;

  // 2. Against the units.
  list.Maintain(this);

  // 3. Kills, report decisions, the centre and the counts.
  _state._enemiesDetected = 0;
  _state._unknownsDetected = 0;
  bool result = false, marked = false;
  const EntityType *staticType = GWorld ? GWorld->GetStaticType() : nullptr;
  for (int c = 0; c < TgtCatCount; ++c) {
    RefArray<TargetNormal> &sublist = list.Sublist(c);
    for (int i = 0; i < sublist.Size(); ++i) {
      TargetNormal *target = sublist[i].GetRef();
      if (!target) continue;
      EntityAI *entity = target->GetEntity();
      if (target->vanished || target->destroyed) {
        ReportTargetToCenter(1, target);
        const EntityAI *killerEntity = CastToEntityAI(target->idKiller.GetLink());
        AIBrain *killer = killerEntity ? killerEntity->CommanderUnit() : nullptr;
        if (!killer && killerEntity) killer = killerEntity->GetBrain();
        if (!target->destroyed || !target->IsKnown() || !killer || target->timeReported.Ms() != Time::EarliestMs ||
            !entity || entity->IsDead() || !killer->IsAILocal())
          continue;
        if (!killer->IsAnyPlayer() && killer->IsAlive()) SendObjectDestroyed(killer, target->GetType());
        target->timeReported = now;
        target->posReported = target->position;
        continue;
      }
      const bool known = fromGroup ? target->IsKnownBySome() : target->IsKnown();
      if (!known) continue;
      const EntityAIType *entityType = entity ? entity->GetAIType() : nullptr;
      const bool deaf = CastToPerson(entity) && entityType && !entityType->ScanTargets();
      const AIBrain *sensor = target->idSensor.GetLink();
      const bool neverReported = target->timeReported.Ms() == Time::EarliestMs;
      if (!deaf && int64_t(now.Ms()) - int64_t(target->lastSeen.Ms()) <= 10000 && sensor && sensor->IsAILocal() &&
          (!sensor->IsAnyPlayer() || neverReported)) {
        // In 64 bits: a target never reported lies at the earliest time.
        const int64_t sinceMs = int64_t(now.Ms()) - int64_t(target->timeReported.Ms());
        const float age = float(std::min<int64_t>(sinceMs, 240000)) * 0.001f;
        float tolerance = std::max(0.0f, 1000.0f - 4.0f * age);
        int64_t waitMs = 60000;
        if (sensor->GetCombatMode() == CMStealth) {
          waitMs = 10000;
          tolerance *= 0.125f;
        }
        if (sinceMs > waitMs && target->posReported.Distance2(target->position) > tolerance * tolerance) {
          if (reset) {
            target->timeReported = Time(Time::EarliestMs);
            target->posReported = Vector3P(0, 0, 0);
          } else if ((staticType && target->IsKindOf(staticType)) ||
                     (center && (center->IsFriendly(target->side) || center->IsNeutral(target->side)))) {
            target->timeReported = now;
            target->posReported = target->position;
          } else if (target->side == TSideUnknown || (center && center->IsEnemy(target->side))) {
            list.UpdateAggregatedCost(target, GrpTgtReportWeight(target));
            marked = true;
          }
        }
      }
      if (target->aggrIsReported || !target->aggrPresent || CountUnits() < 2 || !fromGroup)
        ReportTargetToCenter(0, target);
      if (!target->IsKnownBySome()) continue;
      if (target->side == TSideUnknown) {
        ++_state._unknownsDetected;
        result = true;
      } else if (center && center->IsEnemy(target->side)) {
        const EntityAIType *type = target->GetType();
        const Vector3P threat = type ? type->GetThreat(GrpTgtCountDistance2, 1.0f) : Vector3P(0, 0, 0);
        if (threat[0] + threat[1] + threat[2] > 0.0f) {
          ++_state._enemiesDetected;
          result = true;
        }
      }
    }
  }

  // 4. The centre sends the reports marked.
  if (!fromGroup && marked) list.GetAggregatedTargets().Report(this);

  // 5. Better side and type knowledge from the centre's database.
  if (center && int64_t(_state._checkCenterDBase.Ms()) + 20000 < int64_t(now.Ms()) && !HasRemoteUnit()) {
    _state._checkCenterDBase = now;
    for (int c = 0; c < TgtCatCount; ++c) {
      const RefArray<TargetNormal> &sublist = list.Sublist(c);
      for (int i = 0; i < sublist.Size(); ++i) {
        TargetNormal *target = sublist[i].GetRef();
        if (!target || !target->IsKnownBySome()) continue;
        if (!(target->sideAccuracy < 1.5f || target->accuracy < 1.5f || target->side == TSideUnknown)) continue;
        const AITargetInfo *info = center->FindTargetInfo(target->GetObject());
        if (!info) continue;
        const float sideAccuracy = info->GetSideAccuracy(now);
        if (sideAccuracy > target->sideAccuracy) {
          target->side = info->side;
          target->sideAccuracy = sideAccuracy;
          if (sideAccuracy > 1.5f) target->sideChecked = true;
        }
        const float typeAccuracy = info->GetTypeAccuracy(now);
        const auto *infoType = dynamic_cast<const EntityAIType *>(info->type.GetRef());
        if (typeAccuracy > target->accuracy && infoType) {
          target->type = infoType;
          target->accuracy = typeAccuracy;
        }
      }
    }
  }

  // 6. Danger and cost of every entry.
  AIBrain *leader = Leader();
  for (int c = 0; c < TgtCatCount; ++c) {
    const RefArray<TargetNormal> &sublist = list.Sublist(c);
    for (int i = 0; i < sublist.Size(); ++i) {
      TargetNormal *target = sublist[i].GetRef();
      if (!target) continue;
      const bool liveEnemy = target->GetEntity() && target->IsKnownBySome() && !target->destroyed &&
                             !target->vanished && target->GetState(leader) >= TargetEnemy;
      if (liveEnemy) {
        if (!center || !center->IsEnemy(target->side))
          FailedAssertion(GroupTargetsSourceName, GroupTargetsLiveEnemyLine, GroupTargetsLiveEnemyExpression);
        target->damagePerMinute = GetTargetDanger(target);
        target->subjectiveCost = GetTargetCost(target);
        continue;
      }
      target->damagePerMinute = 0.0f;
      const float base = target->GetWatchPriority();
      if (target->side == TSideUnknown) {
        target->subjectiveCost = 0.01f * base;
        continue;
      }
      const bool friendly = target->side != TCivilian && center && center->IsFriendly(target->side);
      const float g = friendly ? -1.1e6f : -1.0f, l = friendly ? 1e7f : 1e6f;
      target->subjectiveCost = std::min(g, base - l);
    }
  }

  // 7. The enemies and the others sorted, dearest first.
  GrpTgtSort(list.Sublist(TgtCatEnemy));
  GrpTgtSort(list.Sublist(TgtCatFriendly));
  list.Compact();
  return result;
}

float AIGroup::GetTargetDanger(const Target *target) const {
  if (!target) return 0.0f;
  const int kind = GrpTgtKindOf(target->GetType());
  const Vector3P at = target->GetEstimatedPosition(nullptr);
  float sum = 0.0f;
  for (int i = 0; i < _units.Size(); ++i) {
    const AIBrain *unit = _units[i]._unit.GetRef();
    if (!unit || _units[i]._assignTarget.GetLink() != target || !unit->IsVehicleCommander()) continue;
    const EntityAI *entity = GrpTgtEntityOf(unit);
    if (!entity) continue;
    sum += GrpTgtKindValue(entity->GetThreat(entity->GetPosition().Distance2(at), 1.0f), kind);
  }
  return sum;
}

float AIGroup::GetTargetCost(const Target *target) const {
  if (!target) return 0.0f;
  const EntityAIType *type = target->GetType();
  const float cost = type ? type->GetCost() : 0.0f;
  EntityAI *entity = target->GetEntity();
  TurretContext context;
  if (!type || !entity || !GrpTgtCanAim(entity, nullptr, context)) return cost;
  const Vector3P at = target->GetEstimatedPosition(nullptr);
  bool any = false;
  float best = 0.0f;
  for (int i = 0; i < _units.Size(); ++i) {
    const AIBrain *unit = _units[i]._unit.GetRef();
    if (!unit || !unit->IsVehicleCommander()) continue;
    const EntityAI *unitEntity = GrpTgtEntityOf(unit);
    const EntityAIType *unitType = unitEntity ? unitEntity->GetAIType() : nullptr;
    if (!unitType) continue;
    const float d =
        GrpTgtKindValue(type->GetThreat(at.Distance2(unitEntity->GetCoarsePosition()), 1.0f), unitType->GetKind());
    if (!(d > 0.0f)) continue;
    const float timeToKill = unitEntity->GetArmorValue() / d * 60.0f;
    const float v = unitType->GetCost() * std::min(10.0f, unit->GetExposureTimeLimit() / timeToKill);
    if (!any || v > best) best = v;
    any = true;
  }
  return cost + best;
}

void AIGroup::AssignTargets() {
  AICenter *center = GetCenter();
  AIBrain *leader = Leader();
  if (!center || !leader) return;
  if (const EntityAI *person = CastToEntityAI(leader->GetPerson()); person && person->IsStopped()) return;
  if (leader->GetDisabledAI() & DATeamSwitch) return;
  const Time now(Glob().time);

  // 1. Expired assignments are freed; each slot notes its unit's exposure
  // time limit.
  int free = 0;
  std::vector<float> limits(size_t(_units.Size()), FLT_MAX);
  float smallest = FLT_MAX;
  for (int i = 0; i < _units.Size(); ++i) {
    UnitSlot &slot = _units[i];
    AIBrain *unit = slot._unit.GetRef();
    if (!unit || !unit->IsVehicleCommander()) continue;
    if (EntityAI *entity = GrpTgtEntityOf(unit)) entity->UpdateCoarsePosition();
    Target *assigned = slot._assignTarget.GetLink();
    if (!assigned || slot._assignValidUntil < now || assigned->IsVanishedOrDestroyed() ||
        assigned->GetState(unit) < slot._assignTargetState) {
      slot._assignTarget = nullptr;
      if (auto *record = dynamic_cast<TargetNormal *>(assigned)) record->damagePerMinute = GetTargetDanger(record);
      ++free;
    }
    limits[size_t(i)] = unit->GetExposureTimeLimit();
    smallest = std::min(smallest, limits[size_t(i)]);
  }
  const float threshold = 0.6f * smallest;

  // 2. The enemies, dearest first, get the units with the best results.
  RefArray<TargetNormal> &enemies = _targetList->Sublist(TgtCatEnemy);
  const auto busy = [&](const AIUnit *unit) { return UnitHasCommandOfAnyType(unit, GrpTgtBusyCommands); };
  bool walkEnded = false;
  if (free > 0 && !HasRemoteUnit()) {
    for (int e = 0; e < enemies.Size() && !walkEnded; ++e) {
      TargetNormal *target = enemies[e].GetRef();
      EntityAI *targetEntity = target ? target->GetEntity() : nullptr;
      if (!targetEntity || GrpTgtNeverEngaged(targetEntity) || !target->IsKnownBySome() ||
          target->IsVanishedOrDestroyed())
        continue;
      if (!center->IsEnemy(target->side)) break;
      const EntityAIType *type = target->GetType();
      const float armor = type ? type->GetArmor() : 0.0f;
      const int kind = GrpTgtKindOf(type);
      float t = target->damagePerMinute > 0.0f ? GrpTgtKillTime(armor, target->damagePerMinute) : GrpTgtNoKillTime;
      const bool laser = type && type->GetFlag(EntityAIType::FlagLaserTarget);
      TargetAssignment assignment(target, this);
      int picked = 0, extra = 0;
      while (t > threshold || extra > 0) {
        int winner = -1;
        bool winnerEngages = false;
        float bestScore = -FLT_MAX;
        const auto offer = [&](int slot, float score, bool engage) {
          if (winner >= 0 && !(score > bestScore)) return;
          winner = slot, bestScore = score, winnerEngages = engage;
        };
        for (int i = 0; i < _units.Size(); ++i) {
          const UnitSlot &slot = _units[i];
          AIBrain *unit = slot._unit.GetRef();
          if (!unit || !unit->IsVehicleCommander() || slot._assignTarget.GetLink() || unit->IsHoldingFire() ||
              (unit->GetDisabledAI() & DATarget) || (picked > 0 && unit->IsInVehicle()))
            continue;
          EntityAIFull *vehicle = CastToEntityAIFull(GrpTgtEntityOf(unit));
          TurretContext context;
          if (!vehicle || !GrpTgtCanAim(vehicle, target, context)) continue;
          const bool moving = GrpTgtIsMoving(unit);
          const float factor = moving ? 0.0625f : 0.5f, penalty = moving ? 10000.0f : 1000.0f;
          bool mayEngage = _attackEnabled && !busy(unit->GetUnit());
          if (moving && unit == leader) mayEngage = false;
          if (picked > 0 && !mayEngage) continue;
          const float limit = limits[size_t(i)];
          const EntityAIType *vehicleType = vehicle->GetAIType();
          FireResult closing;
          if (laser && vehicleType && vehicleType->GetFlag(EntityAIType::FlagLaserScanner) &&
              vehicle->EstimateAttack(closing, target, context, limit)) {
            offer(i, closing.NetOfTime(), false);
            continue;
          }
          FireResult inPlace;
          if (vehicle->CheckFireAt(inPlace, target, context, limit, false, false) == 2)
            offer(i, inPlace.NetOfTime(), false);
          if (mayEngage && vehicle->EstimateAttack(closing, target, context, limit))
            offer(i, closing.NetOfTime() * factor - penalty, true);
        }
        if (winner < 0) break;

        AIBrain *unit = _units[winner]._unit.GetRef();
        const EntityAI *entity = GrpTgtEntityOf(unit);
        target->damagePerMinute +=
            GrpTgtKindValue(entity->GetThreat(entity->GetPosition().Distance2(target->position), 1.0f), kind);
        if (target->damagePerMinute > 0.0f) t = GrpTgtKillTime(armor, target->damagePerMinute);
        const EntityAIType *unitType = entity->GetAIType();
        float minimum = unitType ? unitType->GetMinFireTime() : 0.0f;
        if (winnerEngages) minimum = std::max(3.0f * minimum, 60.0f);
        const float validity = std::min(std::max(15.0f * t, minimum), 120.0f);

        if (!assignment.Add(unit, winnerEngages, validity)) {
          // Units that engage and units that fire in place cannot share one
          // order: the rest waits for the next pass.
          assignment.Flush();
          walkEnded = true;
          break;
        }
        if (unit->IsInVehicle()) extra = 0;
        else if (picked == 0) extra = 1;
        else --extra;
        ++picked;
        if (--free <= 0) {
          assignment.Flush();
          return;
        }
      }
      if (!walkEnded) assignment.Flush();
    }
  }

  // 3. Idle soldiers may hide while an enemy is known.
  if (_state._flee) return;
  bool enemyKnown = false, anyKnown = false;
  for (int e = 0; e < enemies.Size(); ++e) {
    const TargetNormal *target = enemies[e].GetRef();
    const EntityAI *entity = target ? target->GetEntity() : nullptr;
    if (!entity || GrpTgtNeverEngaged(entity) || !target->IsKnownBySome()) continue;
    if (center->IsEnemy(target->side)) enemyKnown = true;
    else if (target->side == TSideUnknown) anyKnown = true;
  }
  anyKnown = anyKnown || enemyKnown;
  const bool remote = HasRemoteUnit();
  for (int i = 0; i < _units.Size(); ++i) {
    const UnitSlot &slot = _units[i];
    AIBrain *unit = slot._unit.GetRef();
    if (!unit || !unit->IsVehicleCommander() || (remote && unit == leader)) continue;
    const AIUnit *asUnit = unit->GetUnit();
    const int mode = unit->GetCombatMode();
    const bool allowed = !slot._assignTarget.GetLink() && mode != CMCareless &&
                         (enemyKnown || (anyKnown && mode == CMStealth)) && !GrpTgtIsMoving(unit) &&
                         !unit->IsInVehicle() && !busy(asUnit) && !UnitHasCommandOfType(asUnit, Command::Hide);
    AISubgroup *subgroup = unit->GetSubgroup();
    if (subgroup && allowed != subgroup->HasCommand(Command::Hide)) subgroup->DropAutoAttacks(nullptr);
  }
}

void AIGroup::ReportAggregatedTargets(AIBrain *from, const std::vector<Ref<TargetNormal>> &records) {
  if (CountUnits() <= 1 || records.empty() || !from) return;
  if (from->IsNotDead())
    GetOrderChannel()->Transmit(new RadioMessageReportTarget(from, this, RadioMessageReportTarget::ReportNew, records));
  for (const Ref<TargetNormal> &record : records)
    if (record && record->IsKnownBySome()) ReportTargetToCenter(0, record.GetRef());
  if (GWorld && GWorld->IsTargetSharingDisabled()) return;
  NetworkManager &network = NetworkManager::GetInstance();
  for (const Ref<TargetNormal> &record : records) {
    if (!record) continue;
    for (int i = 0; i < _units.Size(); ++i) {
      const AIBrain *unit = _units[i]._unit.GetRef();
      const Entity *person = unit ? dynamic_cast<const Entity *>(unit->GetPerson()) : nullptr;
      if (!person || person->IsLocal() || person->GetRemotePlayer() == 1) continue;
      network.ShareTarget(person->GetRemotePlayer(), this, record->GetObject());
    }
  }
}

void AIGroup::ReportTargetToCenter(int flag, TargetNormal *target) {
  AICenter *center = GetCenter();
  const AIBrain *leader = Leader();
  if (!target || !center || !leader || !leader->IsNotDead() || !target->IsKnownBy(leader)) return;
  center->MergeTarget(*target);
}

void AIGroup::SendObjectDestroyed(AIBrain *unit, const EntityAIType *type) {
  if (unit) GetOrderChannel()->Transmit(new RadioMessageObjectDestroyed(unit, this, type));
}

void AIGroup::RevealTarget(Object *target) {
  AIBrain *leader = Leader();
  if (leader && target) leader->AddTarget(target, 1.0f, 1.0f, 0.0f, Vector3P(0, 0, 0), false, 0.0f, 1e10f);
}

void AICenter::RevealTarget(AIGroup *group, Object *target) {
  if (group && group->GetCenter() == this) group->RevealTarget(target);
}

void AICenter::MergeTarget(const TargetNormal &record) {
  Object *object = record.GetObject();
  if (!object) return;
  const Time now(Glob().time);
  AITargetInfo *info = nullptr;
  for (int i = 0; i < _targets.Size() && !info; ++i)
    if (_targets[i].idExact.GetLink() == object) info = &_targets[i];
  if (!info) {
    _targets.Add(AITargetInfo());
    info = &_targets[_targets.Size() - 1];
    info->idExact = SoftLink<Object>(object);
  }
  info->position = record.position;
  info->lastSeen = std::max(info->lastSeen, record.lastSeen);
  info->destroyed = record.destroyed;
  info->vanished = record.vanished;
  if (record.sideAccuracy >= info->GetSideAccuracy(now)) {
    info->side = record.side;
    info->sideAccuracy = record.sideAccuracy;
    info->sideTime = now;
  }
  if (record.type && record.accuracy >= info->GetTypeAccuracy(now)) {
    info->type = const_cast<EntityAIType *>(record.type.GetRef());
    info->typeAccuracy = record.accuracy;
    info->typeTime = now;
  }
}

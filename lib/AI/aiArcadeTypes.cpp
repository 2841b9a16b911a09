// The behaviours of the waypoint types: which states each type runs, what
// the group does in each and when the waypoint counts as complete
// ("complete": on to "Sync", or "Countdown" for the boarding and joining
// types).
#include <cmath>
#include <cstdint>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiArcadeStates.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioSupport.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiSync.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr const char *ArcTypesSourceName = "aiArcade";
constexpr int ArcTypesAcquisitionLine = 2330;
constexpr int ArcTypesGuardKindLine = 3121;
constexpr int ArcTypesFromValidLine = 2654;
constexpr int ArcTypesToValidLine = 2655;
constexpr int ArcTypesToValidEndLine = 2790;
// Side value of a target whose side is not known yet.
constexpr int ArcUnknownSide = TSideUnknown;

Time ArcNow() { return Time(Glob().time); }

bool ArcPlayerLed(const AIGroupContext &c) { return c._group->IsPlayerLed(); }

AIBrain *ArcLivingLeader(const AIGroupContext &c) {
  AIBrain *leader = c._group->Leader();
  return leader && leader->IsAlive() ? leader : nullptr;
}

Object *ArcLeaderVehicle(const AIGroupContext &c) {
  AIBrain *leader = c._group->Leader();
  return leader ? leader->GetVehicle() : nullptr;
}

// A move order of the main subgroup.
void ArcMoveOrder(AIGroupContext &c, const Vector3P &position, float precision = 0.0f) {
  Command command;
  command._message = Command::Move;
  command._destination = position;
  command._context = Command::CtxMission;
  command._precision = precision;
  c._group->SendCommandToMainSubgroup(command);
}

// The spread of the random patrol point: what the leader's vehicle covers
// in k seconds. A speed from configuration that is negative or not finite
// gives no spread.
float ArcPatrolSpread(const AIGroupContext &c, float k) {
  const EntityAIType *type = ArcVehicleType(c._group->Leader());
  const float spread = (type ? type->GetMaxSpeed() : 0.0f) * 0.2777778f * k;
  return std::isfinite(spread) && spread > 0 ? spread : 0.0f;
}

// The random patrol point around the centre with factor k, ordered.
void ArcPatrol(AIGroupContext &c, const Vector3P &centre, float k, float precision = 0.0f) {
  const float spread = ArcPatrolSpread(c, k);
  const float u = GRandGen.PlusMinus(0, spread), v = GRandGen.PlusMinus(0, spread);
  const float x = centre.X() + u, z = centre.Z() + v;
  const float y = GLandscape ? GLandscape->RoadSurfaceY(x, z) : centre.Y();
  ArcMoveOrder(c, Vector3P(x, y, z), precision);
}

// ---- targets ----

bool ArcBelongsTo(const Target *target, const AIGroup *group) {
  const EntityAI *entity = target ? target->GetEntity() : nullptr;
  const AIBrain *commander = entity ? entity->CommanderUnit() : nullptr;
  return commander && commander->GetGroup() == group;
}

// A record the leader knows of a living entity.
bool ArcIsKnown(const Target *target, const AIBrain *leader) {
  return target && target->GetEntity() && !target->IsDestroyed() && leader && target->IsKnownBy(leader);
}

// The group can attack the target: while it has units, until the group's
// weighing of its forces exists.
bool ArcCanAttack(const AIGroup &group) { return group.CountUnits() > 0; }

// The nearest known target of unknown side, or better the nearest known
// enemy the group can attack.
Target *FindNearestGroupTarget(const AIGroupContext &c) {
  AIGroup *group = c._group;
  const AIBrain *leader = group->Leader();
  const Object *vehicle = leader ? leader->GetVehicle() : nullptr;
  const AICenter *center = group->GetCenter();
  if (!leader || !vehicle) return nullptr;
  Target *enemy = nullptr, *unknown = nullptr;
  float enemyDist2 = 0, unknownDist2 = 0;
  leader->ForEachGroupTarget([&](Target *target) {
    if (ArcBelongsTo(target, group) || !ArcIsKnown(target, leader)) return false;
    const float d2 = (target->GetPosition() - vehicle->GetPosition()).SquareSize();
    const int side = target->GetSide();
    if (side == ArcUnknownSide) {
      if (!unknown || d2 < unknownDist2) {
        unknown = target;
        unknownDist2 = d2;
      }
    } else if (center && center->IsEnemy(side) && ArcCanAttack(*group)) {
      if (!enemy || d2 < enemyDist2) {
        enemy = target;
        enemyDist2 = d2;
      }
    }
    return false;
  });
  return enemy ? enemy : unknown;
}

// 0 player-led or idle; 2 the overlooked target gone, unrecorded or of
// unknown side; 1 its record has an identified side.
int OverlookStatus(const AIGroupContext &c) {
  AIGroup &group = *c._group;
  if (group.IsPlayerLed() || group.IsIdle()) return 0;
  const AIBrain *leader = group.Leader();
  Object *target = group.GetOverlookTarget();
  const Target *record = leader && target ? leader->FindTarget(target) : nullptr;
  if (!target || !record || record->GetSide() == ArcUnknownSide) return 2;
  return 1;
}

// The engage test: threshold > (d - d0) x f, d from the mission's
// destination.
bool ArcEngages(const AIGroupContext &c, const Vector3P &at, float d0, float f) {
  const float d = (at - c._task->_destination).Size();
  return c._group->GetThreshold() > (d - d0) * f;
}

void ArcOverlook(AIGroupContext &c, Target *target, int state) {
  c._group->SetOverlookTarget(target->GetEntity());
  c._fsm->SetState(state, &c);
  ArcMoveOrder(c, target->GetPosition());
}

// An order given to one unit at once (a leader's order to himself).
void ArcUnitCommand(AIGroupContext &c, Command &command, AIUnit *unit) {
  if (unit) c._group->SendUnitCommand(command, unit, false, false);
}

Command ArcAttackCommand(int message, EntityAI *target, const Vector3P &destination, const Vector3P &direction,
                         float precision) {
  Command command;
  command._message = message;
  command._target = SoftLink<EntityAI>(target);
  command._destination = destination;
  command._direction = direction;
  command._context = Command::CtxMission;
  command._precision = precision;
  return command;
}

} // namespace

// ---- MOVE ----

void ArcMoveMoveEnter(AIGroupContext &c) {
  AIGroup &group = *c._group;
  if (group.IsPlayerLed()) return;
  const int index = c._fsm->GetVar(0);
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  if (!wp) return;
  c._task->_destination = group.GetWaypointPosition(index);
  c._task->_precision = wp->completitionRadius;
  const AICenter *center = group.GetCenter();
  if (center && center->GetSide() == TLogic) {
    if (Object *vehicle = ArcLeaderVehicle(c)) vehicle->Move(c._task->_destination);
    return;
  }
  AISubgroup *main = group.GetMainSubgroup();
  const AIUnit *subLeader = main ? main->Leader() : nullptr;
  const Object *subEntity = subLeader ? subLeader->GetVehicle() : nullptr;
  if (subEntity && ArcDist2XZ(subEntity->GetPosition(), c._task->_destination) > 40000.0f)
    for (int i = 0; i < main->NUnits(); ++i)
      if (AIUnit *unit = main->GetUnit(i)) unit->SetGetInOrdered(true);
  group.AllocateVehicles();
  group.CheckGetInOut();
  Vector3P destination = c._task->_destination;
  if (wp->idObject != 0 && wp->housePos >= 0 && GWorld) {
    const int housePos = wp->housePos;
    Object *object = GWorld->FindObject(ObjectId(wp->idObject)).GetLink();
    if (CastToEntityAI(object) || dynamic_cast<Entity *>(object)) {
      IPaths *paths = object->GetIPaths();
      const RString shape = object->GetShape() ? RString(object->GetShape()->GetName()) : RString("<null>");
      const char *name = group.GetName().Data() ? group.GetName().Data() : "";
      if (!paths) {
        LogReportLine("Error: Building waypoint %s:%d points to object %s. This object is not a house.", name, index,
                      shape.Data());
      } else if (paths->GetPositionCount() == 0) {
        LogReportLine("Error: Building waypoint %s:%d points to house %s. This house contains no positions.", name,
                      index, shape.Data());
      } else {
        int position = housePos;
        const int count = paths->GetPositionCount();
        if (position >= count) {
          LogReportLine("Error: Building waypoint %s:%d has got value %d which is out of bounds in model %s. Maximum "
                        "value must be smaller than %d",
                        name, index, position, shape.Data(), count);
          position = count - 1;
        }
        destination = paths->GetPosition(paths->GetPointIndex(position));
      }
    }
  }
  ArcMoveOrder(c, destination, wp->completitionRadius);
}

// ---- DESTROY ----

namespace {

Object *FindDestroyTarget(AIGroupContext &c) {
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  if (!wp) return nullptr;
  if (wp->id >= 0 && GWorld)
    if (Object *vehicle = GWorld->GetMapVehicle(wp->id)) return vehicle;
  if (wp->idObject != 0) {
    if (GLandscape) return GLandscape->FindObjectByIdNear(wp->idObject, wp->position).GetLink();
    return nullptr;
  }
  if (wp->id >= 0) return nullptr;
  FailedCheck(ArcTypesSourceName, ArcTypesAcquisitionLine, "Target acqusition slow and inaccurate (may even select friendly)");
  Object *found = nullptr;
  bool ready = true;
  if (GLandscape)
    GLandscape->FindNearestObject(found, ready, 0, c._task->_destination, 100.0f, nullptr, nullptr, false);
  return found;
}

bool ArcTargetAlive(const Object *target) { return target && !target->IsDestroyed(); }

bool TryAttackDestroyTarget(AIGroupContext &c) {
  const AIBrain *leader = ArcLivingLeader(c);
  const Object *vehicle = leader ? leader->GetVehicle() : nullptr;
  if (!vehicle) return false;
  const float d2 = ArcDist2XZ(vehicle->GetPosition(), c._task->_destination);
  if (d2 > 1000.0f * 1000.0f) return false;
  Object *target = FindDestroyTarget(c);
  if (!target) {
    c._fsm->SetState(ArcDestroyAttack, &c);
    return true;
  }
  if (ArcIsKnown(leader->FindTarget(target), leader)) {
    c._fsm->SetState(ArcDestroyAttack, &c);
    return true;
  }
  if (d2 <= 50.0f * 50.0f) {
    c._fsm->SetState(ArcDestroyBrown, &c);
    return true;
  }
  return false;
}

void SearchAroundDestination(AIGroupContext &c, float k) {
  const float spread = ArcPatrolSpread(c, k);
  ArcPatrol(c, c._task->_destination, k, std::fmax(c._task->_precision, 0.2f * spread));
}

} // namespace

void ArcDestroyMoveEnter(AIGroupContext &c) {
  c._fsm->VarRef(5) = 5;
  if (!TryAttackDestroyTarget(c)) {
    // The shared move: destination and precision from the waypoint.
    const int index = c._fsm->GetVar(0);
    const WaypointInfo *wp = ArcCurrentWaypoint(c);
    if (!wp) return;
    c._task->_destination = c._group->GetWaypointPosition(index);
    c._task->_precision = wp->completitionRadius;
    if (!c._group->IsPlayerLed())
      c._group->MoveSubgroup(c._group->GetMainSubgroup(), c._task->_destination, Command::Major, c._task->_precision);
  }
}

void ArcDestroyMoveCheck(AIGroupContext &c) {
  if (ArcPlayerLed(c)) {
    c._fsm->SetState(ArcDestroyAttack, &c);
    return;
  }
  if (c._group->IsIdle()) {
    c._fsm->SetState(ArcDestroyBrown, &c);
    return;
  }
  TryAttackDestroyTarget(c);
}

void ArcDestroyBrownEnter(AIGroupContext &c) {
  const Object *target = FindDestroyTarget(c);
  const bool isStatic = target && target->IsStaticObject();
  SearchAroundDestination(c, isStatic ? 0.0f : 20.0f);
}

void ArcDestroyBrownCheck(AIGroupContext &c) {
  Object *target = FindDestroyTarget(c);
  if (ArcTargetAlive(target)) {
    const AIBrain *leader = c._group->Leader();
    if (ArcIsKnown(leader ? leader->FindTarget(target) : nullptr, leader)) {
      c._fsm->SetState(ArcDestroyAttack, &c);
      return;
    }
    if (!c._group->IsIdle()) return;
    c._fsm->VarRef(5) = c._fsm->GetVar(5) - 1;
    if (c._fsm->GetVar(5) > 0) {
      SearchAroundDestination(c, 20.0f);
      return;
    }
  }
  ArcToSync(c);
}

void ArcDestroyAttackEnter(AIGroupContext &c) {
  Object *target = FindDestroyTarget(c);
  if (!ArcTargetAlive(target)) {
    ArcToSync(c);
    return;
  }
  c._task->_target = SoftLink<Object>(target);
  if (ArcPlayerLed(c)) return;
  const AIBrain *leader = c._group->Leader();
  Target *record = leader ? leader->FindTarget(target) : nullptr;
  if (ArcIsKnown(record, leader)) {
    AISubgroup *main = c._group->GetMainSubgroup();
    for (int i = 0; main && i < main->NUnits(); ++i) {
      Command command = ArcAttackCommand(Command::AttackAndFire, CastToEntityAI(target), record->GetPosition(),
                                         Vector3P(0, 0, 0), c._task->_precision);
      ArcUnitCommand(c, command, main->GetUnit(i));
    }
    return;
  }
  c._fsm->SetState(ArcDestroyBrown, &c);
  if (record) c._task->_destination = record->GetEstimatedPosition(leader);
}

void ArcDestroyAttackCheck(AIGroupContext &c) {
  Object *target = c._task->_target.GetLink();
  if (ArcTargetAlive(target)) {
    if (ArcPlayerLed(c)) return;
    const AIBrain *leader = c._group->Leader();
    if (Target *record = leader ? leader->FindTarget(target) : nullptr)
      c._task->_destination = record->GetEstimatedPosition(leader);
    else
      c._fsm->SetState(ArcDestroyBrown, &c);
    return;
  }
  c._task->_target = SoftLink<Object>();
  ArcToSync(c);
}

// ---- GETIN and GETIN NEAREST ----

namespace {

Transport *ArcMapTransport(int id) {
  return GWorld && id >= 0 && id < GWorld->VehiclesMap().Size() ? dynamic_cast<Transport *>(GWorld->GetMapVehicle(id))
                                                                 : nullptr;
}

// The other group of the waypoint's first two-group synchronisation.
AIGroup *ArcSyncPartner(const AIGroupContext &c) {
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  if (!wp || !GWorld) return nullptr;
  for (int i = 0; i < wp->synchronizations.Size(); ++i) {
    const SyncRecord *record = GWorld->GetSynchronization(wp->synchronizations[i]);
    if (!record || record->Groups().Size() != 2) continue;
    AIGroup *first = record->Groups()[0].GetLink();
    return first == c._group ? record->Groups()[1].GetLink() : first;
  }
  return nullptr;
}

bool ArcHasValidId(const AIGroupContext &c) {
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  return wp && GWorld && wp->id >= 0 && wp->id < GWorld->VehiclesMap().Size();
}

Transport *FindTransportForWaypoint(const AIGroupContext &c) {
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  if (!wp) return nullptr;
  if (ArcHasValidId(c)) return ArcMapTransport(wp->id);
  AIGroup *other = ArcSyncPartner(c);
  if (!other) return nullptr;
  AutoArray<SoftLink<Object>> &vehicles = other->Vehicles();
  for (int i = 0; i < vehicles.Size(); ++i)
    if (Transport *vehicle = dynamic_cast<Transport *>(vehicles[i].GetLink()); vehicle && vehicle->FreeCargoPositions() > 0)
      return vehicle;
  return nullptr;
}

Transport *FindNearestEmptyTransport(const AIGroupContext &c) {
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  if (!wp || !GWorld) return nullptr;
  Transport *best = nullptr;
  float bestDist2 = 50.0f * 50.0f;
  for (int i = 0; i < GWorld->VehiclesMap().Size(); ++i) {
    Transport *vehicle = dynamic_cast<Transport *>(GWorld->GetMapVehicle(i));
    if (!vehicle || vehicle->IsDestroyed()) continue;
    const AIBrain *commander = vehicle->CommanderUnit();
    const AIGroup *owner = commander ? commander->GetGroup() : vehicle->GetGroupAssigned();
    if (owner && owner != c._group) continue;
    const float d2 = (vehicle->GetPosition() - wp->position).SquareSize();
    if (d2 < bestDist2) {
      best = vehicle;
      bestDist2 = d2;
    }
  }
  return best;
}

void ArcGetInMoveStep(AIGroupContext &c, Transport *vehicle, bool anyToLookFor, int sync) {
  if (!anyToLookFor) {
    c._fsm->SetState(sync, &c);
    return;
  }
  const Object *leaderVehicle = ArcLeaderVehicle(c);
  if (vehicle && leaderVehicle && ArcDist2XZ(leaderVehicle->GetPosition(), c._task->_destination) <= 100.0f * 100.0f &&
      (vehicle->GetPosition() - leaderVehicle->GetPosition()).SquareSize() <= 100.0f) {
    c._fsm->SetState(sync, &c);
    return;
  }
  CheckWaypointReached(c, sync, 0);
}

void BoardVehicle(AIGroupContext &c, Transport *vehicle) {
  AIGroup &group = *c._group;
  c._task->_target = SoftLink<Object>(vehicle);
  AIBrain *leader = group.Leader();
  if (!vehicle || !leader) return;
  if (group.IsPlayerLed()) return;
  AIBrain *commander = vehicle->CommanderUnit();
  if (!commander) {
    if (vehicle->GetGroupAssigned() || group.Vehicles().Size() > 0 || leader->GetVehicleAssigned())
      leader->AssignAsCommander(vehicle);
    group.AddVehicle(vehicle);
  } else if (commander != leader) {
    bool assigned = leader->GetVehicleAssigned() == vehicle || leader->AssignAsCargo(vehicle);
    for (int i = 0; assigned && i < group.NUnits(); ++i) {
      AIBrain *unit = group.GetUnit(i);
      if (!unit || unit == leader || unit->GetVehicleAssigned() == vehicle) continue;
      assigned = unit->AssignAsCargo(vehicle);
    }
  }
  group.AllocateVehicles();
  for (int i = 0; i < group.NUnits(); ++i)
    if (AIBrain *unit = group.GetUnit(i)) {
      unit->SetGetInAllowed(true);
      unit->SetGetInOrdered(true);
    }
}

} // namespace

void ArcGetInMoveCheck(AIGroupContext &c) {
  Transport *vehicle = FindTransportForWaypoint(c);
  const bool anyToLookFor = ArcHasValidId(c) || ArcSyncPartner(c);
  ArcGetInMoveStep(c, vehicle, anyToLookFor, ArcGetInSync);
}

void ArcGetInNearestMoveCheck(AIGroupContext &c) {
  Transport *vehicle = FindNearestEmptyTransport(c);
  ArcGetInMoveStep(c, vehicle, vehicle != nullptr, ArcGetInNearestSync);
}

void ArcGetInGetInEnter(AIGroupContext &c) {
  Transport *vehicle = FindTransportForWaypoint(c);
  if (!vehicle) {
    ArcToCountdown(c);
    return;
  }
  BoardVehicle(c, vehicle);
}

void ArcGetInNearestGetInEnter(AIGroupContext &c) {
  Transport *vehicle = FindNearestEmptyTransport(c);
  if (!vehicle) {
    ArcToCountdown(c);
    return;
  }
  BoardVehicle(c, vehicle);
}

void ArcGetInGetInCheck(AIGroupContext &c) {
  AIGroup &group = *c._group;
  const AIBrain *leader = ArcLivingLeader(c);
  if (!leader) return;
  const Object *target = c._task->_target.GetLink();
  const int index = c._fsm->GetVar(0);
  if (!target || target->IsDestroyed()) {
    ArcClearWaypointSyncFlags(&group, index);
    c._task->_target = SoftLink<Object>();
    ArcToCountdown(c);
    return;
  }
  if (group.IsPlayerLed()) {
    if (leader->GetVehicle() != target) return;
  } else {
    bool waiting = false;
    for (int i = 0; i < group.NUnits(); ++i) {
      AIBrain *unit = group.GetUnit(i);
      if (!unit || !unit->GetVehicleAssigned() || unit->GetInVehicle() == unit->GetVehicleAssigned()) continue;
      unit->SetGetInAllowed(true);
      unit->SetGetInOrdered(true);
      waiting = true;
    }
    if (waiting) return;
  }
  ArcClearWaypointSyncFlags(&group, index);
  c._task->_target = SoftLink<Object>();
  ArcToCountdown(c);
}

// ---- SAD ----

void ArcSADCheckEnter(AIGroupContext &c) {
  c._group->GetState()._checkTime = ArcNow().AddSeconds(15.0f);
  c._fsm->VarRef(5) = 0;
}
void ArcSADCheckCheck(AIGroupContext &c) { c._fsm->SetState(ArcSADWait, &c); }

void ArcSADWaitCheck(AIGroupContext &c) {
  AIGroup &group = *c._group;
  AIBrain *leader = ArcLivingLeader(c);
  if (!leader) return;
  Target *target = FindNearestGroupTarget(c);
  if (group.IsPlayerLed()) {
    if (!target || target->GetSide() == ArcUnknownSide) {
      if (ArcNow() >= group.GetState()._checkTime) ArcToSync(c);
    } else {
      c._fsm->SetState(ArcSADCheck, &c);
    }
    return;
  }
  if (!target) {
    if (c._fsm->GetVar(5) < 5) c._fsm->SetState(ArcSADBrown, &c);
    else ArcToSync(c);
    return;
  }
  if (target->GetSide() == ArcUnknownSide) {
    if (ArcEngages(c, target->GetPosition(), 400.0f, 1.0f / 1200.0f)) ArcOverlook(c, target, ArcSADOverlook);
    return;
  }
  // An identified enemy: another unit that can already engage it is left
  // to it (the vehicles' fire test); else the leader attacks.
  static const int Busy[] = {Command::Attack, Command::AttackAndFire, Command::GetOut, Command::GetIn,
                             Command::Heal, Command::HealSoldier, Command::Repair, Command::Refuel,
                             Command::Rearm, Command::Action};
  AIUnit *leaderUnit = dynamic_cast<AIUnit *>(leader);
  for (int i = 0; i < group.NUnits(); ++i) {
    const AIBrain *unit = group.GetUnit(i);
    const EntityAIFull *vehicle = unit && unit != leader ? CastToEntityAIFull(unit->GetVehicle()) : nullptr;
    FireResult result;
    float distance = 0, minRange = 0, maxRange = 0;
    // The fire test over the next 30 s.
    if (vehicle && vehicle->BestFireResult(result, target, distance, minRange, maxRange, 30.0f, true)) {
      c._fsm->SetState(ArcSADCheck, &c);
      return;
    }
  }
  const bool busy = leaderUnit && group.UnitHasCommandOfAnyType(leaderUnit, Busy);
  if (!busy && leaderUnit) {
    const Vector3P from = GetBrainPosition(leader);
    Command command = ArcAttackCommand(Command::Attack, target->GetEntity(), from,
                                       target->GetEstimatedPosition(leader) - from, 0.0f);
    ArcUnitCommand(c, command, leaderUnit);
  }
  c._fsm->SetState(ArcSADCheck, &c);
}

void ArcSADOverlookCheck(AIGroupContext &c) {
  switch (OverlookStatus(c)) {
  case 1: c._fsm->SetState(ArcSADCheck, &c); return;
  case 2: return;
  default: break;
  }
  const AIBrain *leader = c._group->Leader();
  Object *target = c._group->GetOverlookTarget();
  Target *record = leader && target ? leader->FindTarget(target) : nullptr;
  if (record && record->GetSide() == ArcUnknownSide && ArcEngages(c, record->GetPosition(), 600.0f, 1.0f / 1400.0f))
    ArcMoveOrder(c, record->GetPosition());
  else
    c._fsm->SetState(ArcSADMove, &c);
}

void ArcSADBrownEnter(AIGroupContext &c) { ArcPatrol(c, c._task->_destination, 6.0f); }

void ArcSADBrownCheck(AIGroupContext &c) {
  if (ArcPlayerLed(c) || FindNearestGroupTarget(c)) {
    c._fsm->SetState(ArcSADWait, &c);
    return;
  }
  if (!c._group->IsIdle()) return;
  c._fsm->SetState(ArcSADWait, &c);
  c._fsm->VarRef(5) = c._fsm->GetVar(5) + 1;
}

// ---- JOIN and LEADER ----

namespace {

AIGroup *FindJoinGroup(const AIGroupContext &c) {
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  if (!wp) return nullptr;
  if (ArcHasValidId(c)) {
    const EntityAI *vehicle = CastToEntityAI(GWorld->GetMapVehicle(wp->id));
    const AIBrain *commander = vehicle ? vehicle->CommanderUnit() : nullptr;
    return commander ? commander->GetGroup() : nullptr;
  }
  return ArcSyncPartner(c);
}

} // namespace

void ArcJoinJoinEnter(AIGroupContext &c) {
  AIGroup *other = FindJoinGroup(c);
  if (!other || other == c._group) {
    ArcToCountdown(c);
    return;
  }
  JoinGroups(c._group, other);
}

void ArcLeaderJoinEnter(AIGroupContext &c) {
  AIGroup *other = FindJoinGroup(c);
  if (!other || other == c._group) {
    ArcToCountdown(c);
    return;
  }
  JoinGroups(other, c._group);
}

void JoinGroups(AIGroup *from, AIGroup *to) {
  if (!from || !to) return;
  if (!from->AssertValid()) FailedCheck(ArcTypesSourceName, ArcTypesFromValidLine, "from->AssertValid()");
  if (!to->AssertValid()) FailedCheck(ArcTypesSourceName, ArcTypesToValidLine, "to->AssertValid()");
  if (from->GetCurrentMission()) ActivateWaypoint(from, from->GetCurrentWaypoint());
  if (to->IsLocal()) JoinGroupsLocal(from, to, false);
  else NetworkManager::GetInstance().AskForJoinGroups(from, to);
}

void JoinGroupsLocal(AIGroup *from, AIGroup *to, bool silent) {
  if (!from || !to || from == to) return;
  Ref<AIGroup> keepFrom = from, keepTo = to;
  for (int i = 0; i < from->Vehicles().Size(); ++i) to->AddVehicle(from->Vehicles()[i].GetLink());
  AIBrain *fromLeader = from->Leader(), *toLeader = to->Leader();
  bool intoMain = fromLeader && toLeader;
  if (intoMain && GWorld && toLeader == GWorld->GetCameraOnBrain()) {
    const Object *a = fromLeader->GetVehicle(), *b = toLeader->GetVehicle();
    intoMain = a && b && (a->GetPosition() - b->GetPosition()).SquareSize() <= 200.0f * 200.0f;
  }
  const bool modeZero = GWorld && GWorld->GetMode() == 0;
  AIGroup::UnitList moved;
  for (int i = 0; i < from->NUnits(); ++i) {
    Ref<AIBrain> unit = from->GetUnit(i);
    if (!unit) continue;
    const int number = unit->GetUnitNumber();
    from->RemoveUnit(unit);
    const bool keepNumber = GWorld && GWorld->GetMode() != 0 && unit->IsPlayer();
    // A new number unless the player's unit keeps its own.
    unit->SetUnitNumber(0);
    to->AddUnit(unit, keepNumber ? number : 0);
    AIUnit *asUnit = dynamic_cast<AIUnit *>(unit.GetRef());
    if (asUnit) moved.Add(LLink<AIUnit>(asUnit));
    if (!intoMain && asUnit) {
      Ref<AISubgroup> own = new AISubgroup;
      to->AddSubgroup(own);
      if (AISubgroup *old = asUnit->GetSubgroup()) old->RemoveUnit(asUnit);
      own->AddUnit(asUnit);
      own->SelectLeader(asUnit);
      if (modeZero) NetworkManager::GetInstance().CreateObject(own, true);
    }
  }
  if (modeZero) {
    if (AISubgroup *main = to->GetMainSubgroup()) NetworkManager::GetInstance().UpdateObject(main);
    NetworkManager::GetInstance().UpdateObject(to);
  }
  // The leaving group's own machine may still be running (its "Join Join"
  // brought us here): an emptied group is removed once its think step has
  // returned, never from within it.
  if (from->CountUnits() == 0) from->MarkForRemoval();
  else if (!from->Leader()) from->ElectLeader();
  to->UpdateMaxStrength();
  if (to->CountUnits() > 0) {
    if (!to->Leader()) to->ElectLeader();
    AISubgroup *main = to->GetMainSubgroup();
    AIUnit *subLeader = main ? main->Leader() : nullptr;
    const EntityAI *vehicle = subLeader ? CastToEntityAI(subLeader->GetVehicle()) : nullptr;
    if (main && subLeader && vehicle && vehicle->CommanderUnit() != subLeader) main->SelectLeader();
    if (!silent) {
      const bool onlyLeader = moved.Size() == 1 && moved[0].GetLink() == to->Leader();
      if (!onlyLeader) to->RecordArcadeRadio(AIGroup::ArcadeRadioJoin, moved);
      for (int i = 0; i < moved.Size(); ++i) {
        AIUnit *unit = moved[i].GetLink();
        if (!unit || !unit->IsAlive() || unit->IsPlayer()) continue;
        AIGroup::UnitList one;
        one.Add(LLink<AIUnit>(unit));
        to->RecordArcadeRadio(AIGroup::ArcadeRadioJoinDone, one);
      }
    }
    const AIBrain *leader = to->Leader();
    SetUnitsGetInAllowed(to, leader ? leader->IsGetInAllowed() : true);
  }
  if (!to->AssertValid()) FailedCheck(ArcTypesSourceName, ArcTypesToValidEndLine, "to->AssertValid()");
}

// ---- GETOUT, LOAD, UNLOAD, TR UNLOAD ----

void ArcGetOutEnter(AIGroupContext &c) { SetUnitsGetInAllowed(c._group, false); }

void ArcGetOutCheck(AIGroupContext &c) {
  const AIBrain *leader = ArcLivingLeader(c);
  if (leader && !leader->IsInVehicle()) ArcToSync(c);
}

void ArcLoadEnter(AIGroupContext &c) {
  AIGroup &group = *c._group;
  for (int i = 0; i < group.NUnits(); ++i)
    if (AIBrain *unit = group.GetUnit(i)) {
      unit->SetGetInAllowed(true);
      unit->SetGetInOrdered(true);
    }
}

void ArcUnloadEnter(AIGroupContext &c) {
  AIGroup &group = *c._group;
  for (int i = 0; i < group.NUnits(); ++i) {
    AIBrain *unit = group.GetUnit(i);
    if (!unit) continue;
    bool cargo = unit->IsInVehicle() && unit->IsInCargo();
    if (!cargo && unit->GetAssignedRole() == AIBrain::SeatCargo) cargo = true;
    if (cargo) unit->SetGetInAllowed(false);
  }
}

namespace {

// Whether the person aboard belongs to another group than the vehicle's.
AIBrain *ArcForeignPassenger(const AIGroup &group, Object *person) {
  const EntityAI *entity = CastToEntityAI(person);
  AIBrain *brain = entity ? entity->GetBrain() : nullptr;
  return brain && brain->GetGroup() != &group ? brain : nullptr;
}

} // namespace

void ArcTrUnloadEnter(AIGroupContext &c) {
  AIGroup &group = *c._group;
  for (int v = 0; v < group.Vehicles().Size(); ++v) {
    Transport *vehicle = dynamic_cast<Transport *>(group.Vehicles()[v].GetLink());
    if (!vehicle) continue;
    const AutoArray<ManCargoItem> &cargo = vehicle->GetManCargo();
    for (int i = cargo.Size() - 1; i >= 0; --i) {
      AIBrain *passenger = ArcForeignPassenger(group, cargo[i].man.GetRef());
      if (!passenger) continue;
      passenger->SetGetInAllowed(false);
      passenger->SetGetInOrdered(false);
      passenger->UnassignVehicle();
    }
  }
}

void ArcTrUnloadCheck(AIGroupContext &c) {
  AIGroup &group = *c._group;
  for (int v = 0; v < group.Vehicles().Size(); ++v) {
    const Transport *vehicle = dynamic_cast<const Transport *>(group.Vehicles()[v].GetLink());
    if (!vehicle) continue;
    const AutoArray<ManCargoItem> &cargo = vehicle->GetManCargo();
    for (int i = 0; i < cargo.Size(); ++i)
      if (ArcForeignPassenger(group, cargo[i].man.GetRef())) return;
  }
  ArcToSync(c);
}

// ---- HOLD ----

void ArcHoldWaitCheck(AIGroupContext &c) {
  AIGroup &group = *c._group;
  const AIBrain *leader = ArcLivingLeader(c);
  if (!leader || group.IsPlayerLed()) return;
  if (Target *target = FindNearestGroupTarget(c);
      target && target->GetSide() == ArcUnknownSide && ArcEngages(c, target->GetPosition(), 400.0f, 0.0025f)) {
    ArcOverlook(c, target, ArcHoldOverlook);
    return;
  }
  const Object *vehicle = leader->GetVehicle();
  if (!vehicle) return;
  const Vector3P destination = c._task->_destination;
  float limit = std::fmax(1.5f * c._task->_precision, 3.5f * ArcTypePrecision(leader));
  limit = std::fmax(limit, 5.0f);
  if (ArcDist2XZ(vehicle->GetPosition(), destination) <= limit * limit) return;
  const float k = leader->IsPlayer() ? 5.0f : 3.5f;
  for (int i = 0; i < group.NUnits(); ++i) {
    const AIBrain *unit = group.GetUnit(i);
    const Object *at = unit ? unit->GetVehicle() : nullptr;
    if (!at) continue;
    float radius = std::fmax(10.0f, k * ArcTypePrecision(unit));
    radius = std::fmax(radius, c._task->_precision);
    if (ArcDist2XZ(at->GetPosition(), destination) <= radius * radius) return;
  }
  c._fsm->SetState(ArcHoldMove, &c);
}

void ArcHoldOverlookCheck(AIGroupContext &c) {
  switch (OverlookStatus(c)) {
  case 1: c._fsm->SetState(ArcHoldWait, &c); return;
  case 2: return;
  default: break;
  }
  const AIBrain *leader = c._group->Leader();
  Object *target = c._group->GetOverlookTarget();
  Target *record = leader && target ? leader->FindTarget(target) : nullptr;
  if (record && record->GetSide() == ArcUnknownSide && ArcEngages(c, record->GetPosition(), 600.0f, 0.0025f))
    ArcMoveOrder(c, record->GetPosition());
  else
    c._fsm->SetState(ArcHoldWait, &c);
}

// ---- SENTRY ----

namespace {

bool ArcLeaderFarFrom(const AIGroupContext &c, const Vector3P &point) {
  const AIBrain *leader = c._group->Leader();
  const Object *vehicle = leader ? leader->GetVehicle() : nullptr;
  if (!vehicle) return false;
  const float radius = std::fmax(10.0f, 3.5f * ArcTypePrecision(leader));
  return ArcDist2XZ(vehicle->GetPosition(), point) > radius * radius;
}

Vector3P ArcLeaderPosition(const AIGroupContext &c) {
  const Object *vehicle = ArcLeaderVehicle(c);
  return vehicle ? vehicle->GetPosition() : c._task->_destination;
}

} // namespace

void ArcSentryWaitCheck(AIGroupContext &c) {
  if (!ArcLivingLeader(c) || ArcPlayerLed(c)) return;
  Target *target = FindNearestGroupTarget(c);
  if (!target) {
    if (ArcLeaderFarFrom(c, c._task->_destination)) c._fsm->SetState(ArcSentryMove, &c);
    return;
  }
  if (target->GetSide() == ArcUnknownSide) {
    if (ArcEngages(c, target->GetPosition(), 400.0f, 1.0f / 1200.0f)) ArcOverlook(c, target, ArcSentryOverlook);
    return;
  }
  ArcToSync(c);
}

void ArcSentryOverlookCheck(AIGroupContext &c) {
  switch (OverlookStatus(c)) {
  case 1: c._fsm->SetState(ArcSentryWait, &c); return;
  case 2: return;
  default: break;
  }
  const AIBrain *leader = c._group->Leader();
  Object *target = c._group->GetOverlookTarget();
  Target *record = leader && target ? leader->FindTarget(target) : nullptr;
  if (!record) {
    c._fsm->VarRef(5) = 1;
    c._group->GetState()._guardPosition = ArcLeaderPosition(c);
    ArcPatrol(c, c._group->GetState()._guardPosition, 4.0f);
    c._fsm->SetState(ArcSentryBrown, &c);
    return;
  }
  if (record->GetSide() == ArcUnknownSide && ArcEngages(c, record->GetPosition(), 600.0f, 1.0f / 1400.0f))
    ArcMoveOrder(c, record->GetPosition());
  else
    c._fsm->SetState(ArcSentryWait, &c);
}

void ArcSentryBrownCheck(AIGroupContext &c) {
  if (ArcPlayerLed(c) || FindNearestGroupTarget(c)) {
    c._fsm->SetState(ArcSentryWait, &c);
    return;
  }
  if (!c._group->IsIdle()) return;
  c._fsm->VarRef(5) = c._fsm->GetVar(5) + 1;
  if (c._fsm->GetVar(5) < 5) ArcPatrol(c, c._group->GetState()._guardPosition, 4.0f);
  else c._fsm->SetState(ArcSentryMove, &c);
}

// ---- GUARD ----

namespace {

// Whether some synchronisation of the waypoint holds a trigger.
bool ArcHasTriggerSync(const AIGroupContext &c) {
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  for (int i = 0; wp && GWorld && i < wp->synchronizations.Size(); ++i)
    if (const SyncRecord *record = GWorld->GetSynchronization(wp->synchronizations[i]);
        record && record->Sensors().Size() > 0)
      return true;
  return false;
}

template <class F> void ArcForEachTrigger(const AIGroupContext &c, F &&f) {
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  for (int i = 0; wp && GWorld && i < wp->synchronizations.Size(); ++i) {
    const SyncRecord *record = GWorld->GetSynchronization(wp->synchronizations[i]);
    for (int s = 0; record && s < record->Sensors().Size(); ++s)
      if (Detector *trigger = dynamic_cast<Detector *>(record->Sensors()[s].sensor.GetLink())) f(*trigger);
  }
}

// The nearest entity inside the synchronised triggers that the centre
// knows, an enemy before one of unknown side.
Object *FindTriggerTarget(const AIGroupContext &c) {
  const AICenter *center = c._group->GetCenter();
  const Object *vehicle = ArcLeaderVehicle(c);
  if (!center || !vehicle) return nullptr;
  Object *enemy = nullptr, *unknown = nullptr;
  float enemyDist2 = 0, unknownDist2 = 0;
  const AutoArray<AITargetInfo> &targets = center->Targets();
  ArcForEachTrigger(c, [&](Detector &trigger) {
    Vector3P p1, p2;
    trigger.GetAreaPoints(p1, p2);
    for (int i = 0; i < targets.Size(); ++i) {
      Object *object = targets[i].idExact.GetLink();
      if (!object || targets[i].destroyed || !trigger.IsInside(object->GetPosition(), p1, p2)) continue;
      const float d2 = (object->GetPosition() - vehicle->GetPosition()).SquareSize();
      if (center->IsEnemy(targets[i].side)) {
        if (!enemy || d2 < enemyDist2) {
          enemy = object;
          enemyDist2 = d2;
        }
      } else if (targets[i].side == ArcUnknownSide && (!unknown || d2 < unknownDist2)) {
        unknown = object;
        unknownDist2 = d2;
      }
    }
  });
  return enemy ? enemy : unknown;
}

void ArcGuardPatrol(AIGroupContext &c, const Vector3P &centre, int state) {
  c._fsm->VarRef(5) = 1;
  c._group->GetState()._guardPosition = centre;
  ArcPatrol(c, centre, 4.0f);
  c._fsm->SetState(state, &c);
}

bool ArcOverlookIdentified(const AIGroupContext &c) {
  const AIBrain *leader = c._group->Leader();
  Object *target = c._group->GetOverlookTarget();
  const Target *record = leader && target ? leader->FindTarget(target) : nullptr;
  return record && record->GetSide() != ArcUnknownSide;
}

void ArcGuardBrownStep(AIGroupContext &c, bool backToWait) {
  if (ArcPlayerLed(c) || backToWait) {
    c._fsm->SetState(ArcGuardWait, &c);
    return;
  }
  if (!c._group->IsIdle()) return;
  c._fsm->VarRef(5) = c._fsm->GetVar(5) + 1;
  if (c._fsm->GetVar(5) > 4) c._fsm->SetState(ArcGuardMove, &c);
  else ArcPatrol(c, c._group->GetState()._guardPosition, 4.0f);
}

} // namespace

void ArcGuardMoveCheck(AIGroupContext &c) {
  if (CheckWaypointReached(c, ArcHasTriggerSync(c) ? ArcGuardWait : ArcGravonWait, 0))
    c._fsm->TimeVarRef(0) = Time::Clamped(int64_t(Glob().time) + int64_t(1000.0f * GRandGen.PlusMinus(450, 150)));
}

void ArcGuardWaitCheck(AIGroupContext &c) {
  AIGroup &group = *c._group;
  const AIBrain *leader = ArcLivingLeader(c);
  if (!leader || group.IsPlayerLed()) return;
  if (Object *target = FindTriggerTarget(c)) {
    Target *record = leader->FindTarget(target);
    if (record && record->GetSide() != ArcUnknownSide) {
      c._fsm->SetState(ArcGuardAttack, &c);
      const Vector3P from = ArcLeaderPosition(c);
      Command command = ArcAttackCommand(Command::AttackAndFire, CastToEntityAI(target), from,
                                         target->GetPosition() - from, 0.0f);
      group.SendCommandToMainSubgroup(command);
    } else {
      group.SetOverlookTarget(target);
      c._fsm->SetState(ArcGuardOverlook, &c);
      ArcMoveOrder(c, target->GetPosition());
    }
    SetUnitsGetInAllowed(&group, true);
    return;
  }
  if (ArcLeaderFarFrom(c, c._task->_destination)) {
    c._fsm->SetState(ArcGuardMove, &c);
    const Object *assigned = leader->GetVehicleAssigned();
    float radius = 50.0f;
    if (const EntityAI *entity = CastToEntityAI(const_cast<Object *>(assigned)))
      radius = std::fmax(10.0f, 3.5f * (entity->GetAIType() ? entity->GetAIType()->GetPrecisionValue() : 0.0f));
    if (ArcDist2XZ(ArcLeaderPosition(c), c._task->_destination) > radius * radius) SetUnitsGetInAllowed(&group, true);
    return;
  }
  if (ArcNow() < c._fsm->GetTimeVar(0)) {
    SetUnitsGetInAllowed(&group, false);
    return;
  }
  Vector3P centre = ArcLeaderPosition(c);
  float best = -1;
  ArcForEachTrigger(c, [&](Detector &trigger) {
    const float d2 = (trigger.GetPosition() - ArcLeaderPosition(c)).SquareSize();
    if (best < 0 || d2 < best) {
      best = d2;
      centre = trigger.GetPosition();
    }
  });
  ArcGuardPatrol(c, centre, ArcGuardBrown);
  SetUnitsGetInAllowed(&group, true);
}

void ArcGuardAttackCheck(AIGroupContext &c) {
  if (ArcPlayerLed(c) || c._group->IsIdle()) c._fsm->SetState(ArcGuardWait, &c);
}

void ArcGuardOverlookCheck(AIGroupContext &c) {
  if (ArcPlayerLed(c)) {
    c._fsm->SetState(ArcGuardWait, &c);
    return;
  }
  if (c._group->IsIdle()) {
    ArcGuardPatrol(c, ArcLeaderPosition(c), ArcGuardBrownTarget);
    return;
  }
  if (ArcOverlookIdentified(c)) c._fsm->SetState(ArcGuardWait, &c);
}

void ArcGuardBrownCheck(AIGroupContext &c) { ArcGuardBrownStep(c, FindTriggerTarget(c) != nullptr); }
void ArcGuardBrownTargetCheck(AIGroupContext &c) { ArcGuardBrownStep(c, ArcOverlookIdentified(c)); }

void ArcGravonWaitCheck(AIGroupContext &c) {
  AIGroup &group = *c._group;
  const AIBrain *leader = ArcLivingLeader(c);
  AICenter *center = group.GetCenter();
  if (!leader || group.IsPlayerLed() || !center) return;
  const AICenter::GuardAssignment assignment = center->GetGuardAssignment(&group);
  switch (assignment.kind) {
  case AICenter::GuardTarget: {
    Object *target = assignment.target.GetLink();
    const AITargetInfo *info = center->FindTargetInfo(target);
    if (!info) return;
    const Target *record = leader->FindTarget(target);
    const Object *vehicle = leader->GetVehicle();
    const float radius = std::fmax(10.0f, 3.5f * ArcTypePrecision(leader));
    if (!record && vehicle && (vehicle->GetPosition() - info->position).SquareSize() <= radius * radius) return;
    if (record && record->IsVanished()) return;
    group.SetOverlookTarget(target);
    if (center->IsEnemy(info->side)) {
      c._fsm->SetState(ArcGravonAttack, &c);
      Command command = ArcAttackCommand(Command::AttackAndFire, CastToEntityAI(target), info->position,
                                         Vector3P(0, 0, 0), 0.0f);
      group.SendCommandToMainSubgroup(command);
    } else if (info->side != ArcUnknownSide) {
      LogReportLine("Avoid attacking friendly.");
    } else {
      c._fsm->SetState(ArcGravonOverlook, &c);
      ArcMoveOrder(c, info->position);
    }
    return;
  }
  case AICenter::GuardPosition:
    group.GetState()._guardPosition = assignment.position;
    if (ArcLeaderFarFrom(c, assignment.position)) {
      c._fsm->SetState(ArcGravonMove, &c);
      ArcMoveOrder(c, assignment.position);
    }
    return;
  case AICenter::GuardNothing:
    if (ArcLeaderFarFrom(c, c._task->_destination)) c._fsm->SetState(ArcGuardMove, &c);
    return;
  default: FailedCheck(ArcTypesSourceName, ArcTypesGuardKindLine, "Guard target type"); return;
  }
}

namespace {

bool ArcStillGuardingTarget(const AIGroupContext &c) {
  AIGroup &group = *c._group;
  const AICenter *center = group.GetCenter();
  if (group.IsPlayerLed() || !center || group.IsIdle()) return false;
  const AICenter::GuardAssignment assignment = center->GetGuardAssignment(&group);
  return assignment.kind == AICenter::GuardTarget && assignment.target.GetLink() == group.GetOverlookTarget();
}

} // namespace

void ArcGravonAttackCheck(AIGroupContext &c) {
  if (!ArcStillGuardingTarget(c)) c._fsm->SetState(ArcGravonWait, &c);
}

void ArcGravonOverlookCheck(AIGroupContext &c) {
  if (!ArcStillGuardingTarget(c)) {
    c._fsm->SetState(ArcGravonWait, &c);
    return;
  }
  const AITargetInfo *info = c._group->GetCenter()->FindTargetInfo(c._group->GetOverlookTarget());
  if (info && info->side != ArcUnknownSide) c._fsm->SetState(ArcGravonWait, &c);
}

void ArcGravonMoveCheck(AIGroupContext &c) {
  AIGroup &group = *c._group;
  const AICenter *center = group.GetCenter();
  bool stay = false;
  if (center && !group.IsIdle()) {
    const AICenter::GuardAssignment assignment = center->GetGuardAssignment(&group);
    stay = assignment.kind == AICenter::GuardPosition &&
           ArcDist2XZ(assignment.position, group.GetState()._guardPosition) <= 1.0f;
  }
  if (!stay) c._fsm->SetState(ArcGravonWait, &c);
}

// ---- TALK ----

namespace {

bool GetTalkTargetPosition(const AIGroupContext &c, Vector3P &position) {
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  const AIBrain *leader = c._group->Leader();
  Object *vehicle = wp && GWorld && wp->id >= 0 ? GWorld->GetMapVehicle(wp->id) : nullptr;
  if (!leader || !vehicle) return false;
  if (const Target *record = leader->FindTarget(vehicle)) {
    position = record->GetPosition();
    return true;
  }
  const AICenter *center = c._group->GetCenter();
  if (const AITargetInfo *info = center ? center->FindTargetInfo(vehicle) : nullptr) {
    position = info->position;
    return true;
  }
  return false;
}

Object *ArcTalkVehicle(const AIGroupContext &c) {
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  return wp && GWorld && wp->id >= 0 ? GWorld->GetMapVehicle(wp->id) : nullptr;
}

} // namespace

void ArcTalkMoveEnter(AIGroupContext &c) {
  if (ArcPlayerLed(c)) return;
  Vector3P position;
  if (!GetTalkTargetPosition(c, position)) {
    ArcToSync(c);
    return;
  }
  c._task->_destination = position;
  ArcMoveOrder(c, position);
}

void ArcTalkMoveCheck(AIGroupContext &c) {
  if (ArcPlayerLed(c)) {
    c._fsm->SetState(ArcTalkWalk, &c);
    return;
  }
  Vector3P position;
  if (!GetTalkTargetPosition(c, position)) {
    ArcToSync(c);
    return;
  }
  const Object *vehicle = ArcLeaderVehicle(c);
  if (vehicle && (vehicle->GetPosition() - position).SquareSize() <= 25.0f * 25.0f) {
    c._fsm->SetState(ArcTalkGetOut, &c);
    return;
  }
  const float distance = vehicle ? (vehicle->GetPosition() - position).Size() : 0.0f;
  if ((position - c._task->_destination).Size() > 0.1f * distance || c._group->IsIdle()) {
    c._task->_destination = position;
    ArcMoveOrder(c, position);
  }
}

void ArcTalkGetOutEnter(AIGroupContext &c) {
  if (!ArcPlayerLed(c)) SetUnitsGetInAllowed(c._group, false);
}

void ArcTalkGetOutCheck(AIGroupContext &c) {
  const AIBrain *leader = c._group->Leader();
  if (ArcPlayerLed(c) || (leader && !leader->IsInVehicle())) c._fsm->SetState(ArcTalkWalk, &c);
}

void ArcTalkWalkEnter(AIGroupContext &c) {
  if (ArcPlayerLed(c)) return;
  Object *vehicle = ArcTalkVehicle(c);
  if (!vehicle) {
    ArcToSync(c);
    return;
  }
  c._task->_destination = vehicle->GetPosition() + vehicle->Transform().Direction() * 3.0f;
  ArcMoveOrder(c, c._task->_destination);
}

void ArcTalkWalkCheck(AIGroupContext &c) {
  // A player-led group completes on the same test as any other: its
  // leader on foot near the vehicle (it is never idle).
  const Object *vehicle = ArcTalkVehicle(c);
  if (!vehicle) {
    ArcToSync(c);
    return;
  }
  const AIBrain *leader = c._group->Leader();
  const Object *person = leader && !leader->IsInVehicle() ? leader->GetPerson() : nullptr;
  if (person && (person->GetPosition() - vehicle->GetPosition()).SquareSize() <= 25.0f) ArcToSync(c);
}

// ---- SUPPORT ----

namespace {

void SendSupportConfirm(AIGroupContext &c) {
  if (RadioChannel *channel = c._group->GetCenterCommandChannel())
    channel->Transmit(new RadioMessageSupportConfirm(c._group));
  if (!ArcPlayerLed(c))
    c._group->MoveSubgroup(c._group->GetMainSubgroup(), c._task->_destination, Command::Major, 0.0f);
}

bool ArcSupportMoved(const AIGroupContext &c) {
  return (c._group->GetState()._supportPosition - c._task->_destination).SquareSize() > 20.0f * 20.0f;
}

} // namespace

void ArcSupportMoveCheck(AIGroupContext &c) {
  if (!CheckWaypointReached(c, ArcSupportWait, 0)) return;
  if (AICenter *center = c._group->GetCenter()) center->RegisterSupport(c._group);
  SetUnitsGetInAllowed(c._group, false);
}

void ArcSupportWaitCheck(AIGroupContext &c) {
  if (!c._group->GetSupportedGroup()) return;
  c._task->_destination = c._group->GetState()._supportPosition;
  c._fsm->SetState(ArcSupportTransport, &c);
  SetUnitsGetInAllowed(c._group, true);
}

void ArcSupportTransportEnter(AIGroupContext &c) { SendSupportConfirm(c); }

void ArcSupportTransportCheck(AIGroupContext &c) {
  if (!c._group->GetSupportedGroup()) {
    c._fsm->SetState(ArcSupportWait, &c);
    SetUnitsGetInAllowed(c._group, false);
    return;
  }
  if (ArcSupportMoved(c)) {
    c._task->_destination = c._group->GetState()._supportPosition;
    SendSupportConfirm(c);
    return;
  }
  CheckWaypointReached(c, ArcSupportSupply, 0);
}

void ArcSupportSupplyEnter(AIGroupContext &c) {
  SetUnitsGetInAllowed(c._group, false);
  if (RadioChannel *channel = c._group->GetCenterCommandChannel())
    channel->Transmit(new RadioMessageSupportReady(c._group));
  if (AICenter *center = c._group->GetCenter()) center->OrderHeal(c._group, c._group->GetSupportedGroup());
}

void ArcSupportSupplyCheck(AIGroupContext &c) {
  if (!c._group->GetSupportedGroup()) {
    c._fsm->SetState(ArcSupportWait, &c);
    return;
  }
  if (ArcSupportMoved(c)) {
    SetUnitsGetInAllowed(c._group, true);
    c._task->_destination = c._group->GetState()._supportPosition;
    c._fsm->SetState(ArcSupportTransport, &c);
  }
}

// ---- DISMISS ----

namespace {

bool ArcSomeUnitInCombat(AIGroup &group) {
  for (int i = 0; i < group.NUnits(); ++i)
    if (const AIBrain *unit = group.GetUnit(i); unit && unit->GetCombatModeMajor() > CMAware) return true;
  return false;
}

} // namespace

void ArcDismissEnter(AIGroupContext &c) {
  AIGroup &group = *c._group;
  if (group.IsPlayerLed() || ArcSomeUnitInCombat(group)) return;
  const Object *vehicle = ArcLeaderVehicle(c);
  Command command;
  command._message = Command::Dismiss;
  command._context = Command::CtxMission;
  command._destination = vehicle ? vehicle->GetPosition() : c._task->_destination;
  AIGroup::UnitList batch;
  for (int i = 0; i < group.NUnits(); ++i) {
    AIUnit *unit = dynamic_cast<AIUnit *>(group.GetUnit(i));
    if (!unit) continue;
    batch.Add(LLink<AIUnit>(unit));
    if (GRandGen.NextFloat() < 0.2f * float(batch.Size())) {
      Command copy(command);
      group.SendCommand(copy, batch);
      batch.Clear();
    }
  }
  if (batch.Size() > 0) group.SendCommand(command, batch);
}

void ArcDismissCheck(AIGroupContext &c) {
  if (ArcPlayerLed(c) || ArcSomeUnitInCombat(*c._group)) ArcToSync(c);
}

// The driving pilots of AI entities: the path pilot that follows the driver
// brain's path, the leader pilot of a group or subgroup leader, the
// formation pilot of the members (off road at the formation place, on
// roads in column behind the vehicle ahead), the move-to-position pilot
// they share, and the small queries of the group's roads and formation.
// Every pilot fills a PilotOutput that the vehicle's own simulation
// follows.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"

namespace {

constexpr float Pi = 3.14159265358979f;
// The brain state in which the brain itself holds the unit (busy).
constexpr int BusyState = BrainBusy;
// The planning mode in which the planner keeps its path however old.
constexpr int KeepPathMode = 10;
// The planning mode of a formation member's planned path.
constexpr int FormationPlanMode = FormationPlanned;
// The disabled-AI bits under which the leader does not drive its path:
// movement, and a team switch in progress.
constexpr int NoDrivingBits = DAMove | DATeamSwitch;
// The replan codes the pilots ask for: a stuck path, a stuck path for
// long, the column's road target.
constexpr int ReplanStuck = 1, ReplanStuckLong = 4, ReplanRoadTarget = 21;
constexpr int ReplanStuckFlags = 256, ReplanStuckLongFlags = 257;
// How far the move-to-position pilot reverses to a point behind it, in
// metres per km/h of "maxSpeed".
constexpr float ReverseRangePerKmh = 0.8333334f;

Time PilotNow() { return Time(Glob().time); }

float MaxSpeedKmh(const EntityAI &entity) {
  const EntityAIType *type = entity.GetAIType();
  return type ? type->GetMaxSpeed() : 0.0f;
}

float FormationZ(const EntityAI *entity) {
  const EntityAIType *type = entity ? entity->GetAIType() : nullptr;
  return type ? type->GetFormationZ() : 0.0f;
}

// Milliseconds since the path was planned.
int64_t PathAgeMs(const Path &path) { return int64_t(PilotNow().Ms()) - int64_t(path.GetSearchTime().Ms()); }

// The magnitude of the speed kept at most at the limit, its sign kept.
float LimitMagnitude(float speed, float limit) { return std::clamp(speed, -limit, limit); }

// The magnitude raised to at least the minimum, in the direction of the
// factor (reverse for a negative one).
float RaiseMagnitude(float speed, float minimum, float factor) {
  if (factor < 0.0f) return std::min(speed, -minimum);
  return std::max(speed, minimum);
}

// The vector in the frame of the entity's upright orientation: its
// heading kept, its pitch and roll dropped.
void UprightLocal(const EntityAI &entity, const Vector3P &vector, float &x, float &z) {
  const Vector3P direction = entity.GetTransform().Direction();
  float dx = direction.X(), dz = direction.Z();
  const float size = std::sqrt(dx * dx + dz * dz);
  if (size > 0.0f) {
    dx /= size;
    dz /= size;
  } else {
    dx = 0.0f;
    dz = 1.0f;
  }
  // The aside axis of the upright frame is up x direction.
  z = vector.X() * dx + vector.Z() * dz;
  x = vector.X() * dz - vector.Z() * dx;
}

float WrapAngle(float angle) {
  while (angle > Pi) angle -= 2.0f * Pi;
  while (angle <= -Pi) angle += 2.0f * Pi;
  return angle;
}

float TerrainY(const Vector3P &position) {
  return GLandscape ? GLandscape->SurfaceY(position.X(), position.Z()) : 0.0f;
}

// The vehicle the subgroup leader sits in (or its person); null without
// one.
EntityAI *SubgroupLeaderVehicle(const AIBrain *unit) {
  const AISubgroup *subgroup = unit ? unit->GetSubgroup() : nullptr;
  const AIUnit *leader = subgroup ? subgroup->Leader() : nullptr;
  return leader ? CastToEntityAI(leader->GetVehicle()) : nullptr;
}

// The heading turned towards the aim while the entity stands (the turn
// asks for both the speed and the side speed to be near 0).
void TurnTowards(const EntityAI &entity, PilotOutput &out) {
  TurnTowardsRequest request;
  request.lateral[0] = out.speedWanted;
  request.lateral[1] = out.sideSpeedWanted;
  request.requested = out.turnRequested;
  request.heading = out.headingWanted;
  entity.TurnTowardsTarget(request);
  out.headingWanted = request.heading;
}

// The best road level of the group's vehicles as GroupRoadLevel walks
// them, stopping once it reaches stop.
int RoadLevelUpTo(const EntityAI &entity, int stop) {
  const AIBrain *unit = entity.CommanderUnit();
  if (!unit) return 0;
  int level = 0;
  const AISubgroup *subgroup = unit->GetSubgroup();
  const AIUnit *leaderUnit = subgroup ? subgroup->Leader() : nullptr;
  const EntityAI *leaderVehicle = leaderUnit ? CastToEntityAI(leaderUnit->GetVehicle()) : nullptr;
  if (leaderVehicle) {
    const AIBrain *driver = leaderVehicle->DriverBrain();
    level = driver ? driver->GetRoadLevel() : leaderUnit->GetRoadLevel();
  }
  if (level >= stop) return level;
  const AIGroup *group = unit->GetGroup();
  if (!group) return level;
  // Ahead in the column means farther along the subgroup's direction.
  Vector3P direction = subgroup ? subgroup->GetDirection() : Vector3P(0, 0, 1);
  const Vector3P own = entity.GetPosition();
  for (int i = 0; i < group->NUnits(); ++i) {
    const AIBrain *member = group->GetUnit(i);
    if (!member || !member->IsInVehicle()) continue;
    const EntityAI *vehicle = CastToEntityAI(member->GetInVehicle());
    if (!vehicle || vehicle == leaderVehicle) continue;
    const AIBrain *driver = vehicle->DriverBrain();
    if (!driver) continue;
    if ((vehicle->GetPosition() - own).DotProduct(direction) > 0.0f) continue;
    level = std::max(level, driver->GetRoadLevel());
    if (level >= stop) break;
  }
  return level;
}

// The vehicle ahead of the unit in its subgroup's column: the vehicle of
// the nearest unit listed before it that sits in another vehicle; the
// subgroup leader's vehicle when there is none.
EntityAI *VehicleAhead(const EntityAI &entity, const AIBrain *unit, EntityAI *leaderVehicle) {
  const AISubgroup *subgroup = unit ? unit->GetSubgroup() : nullptr;
  if (!subgroup) return leaderVehicle;
  int own = -1;
  for (int i = 0; i < subgroup->NUnits(); ++i)
    if (static_cast<const AIBrain *>(subgroup->GetUnit(i)) == unit) own = i;
  for (int i = own - 1; i >= 0; --i) {
    const AIUnit *member = subgroup->GetUnit(i);
    EntityAI *vehicle = member ? CastToEntityAI(member->GetVehicle()) : nullptr;
    if (vehicle && vehicle != &entity) return vehicle;
  }
  return leaderVehicle;
}

} // namespace

// ---- queries ----

float EntityAI::GetLookAheadTime() const {
  const EntityAIType *type = GetAIType();
  return type ? type->GetPredictTurnSimul() : 0.0f;
}

int EntityAI::GroupRoadLevel() const { return RoadLevelUpTo(*this, 2); }

bool EntityAI::GroupOnRoad(int level) const { return RoadLevelUpTo(*this, level) >= level; }

bool EntityAI::KeepsColumn() const { return !DrivesInFormationItself() || GroupOnRoad(2); }

bool EntityAI::IsFarFromFormation(float factor) const {
  const AIBrain *brain = CommanderUnit();
  if (!brain) return false;
  AIUnit *unit = const_cast<AIBrain *>(brain)->GetUnit();
  if (!unit || brain->IsSubgroupLeader()) return false;
  const EntityAIType *type = GetAIType();
  const float size = type ? std::max(type->GetFormationX(), type->GetFormationZ()) : 0.0f;
  const float range = std::clamp(12.0f * size, 150.0f, 500.0f);
  float distance;
  if (KeepsColumn()) {
    const EntityAI *leader = SubgroupLeaderVehicle(brain);
    if (!leader) return false;
    distance = GetPosition().DistanceXZ(leader->GetPosition());
  } else {
    distance = GetPosition().Distance(unit->GetFormationPosition());
  }
  return distance > range * factor;
}

EntityAI *EntityAI::CommandingPerson() const {
  const AIBrain *brain = CommanderUnit();
  EntityAI *person = brain ? CastToEntityAI(brain->GetPerson()) : nullptr;
  return person != this ? person : nullptr;
}

float EntityAI::CommanderValue() const {
  const EntityAI *person = CommandingPerson();
  return person ? person->CommanderValue() : 0.0f;
}

bool EntityAI::CommanderTest() const {
  const EntityAI *person = CommandingPerson();
  return person && person->CommanderTest();
}

bool EntityAI::IsBelowExperienceLimit() const {
  AIBrain *brain = CommanderUnit();
  const AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  return unit && unit->GetPerson() && unit->GetExperience() < GetExperienceLimit();
}

int EntityAI::GetCommandedTargetSide() const {
  if (const EntityAI *person = CommandingPerson()) return person->GetTargetSide();
  const AIBrain *brain = CommanderUnit();
  if (brain && brain->IsCaptive()) return TCivilian;
  if (IsBelowExperienceLimit()) return TEnemy;
  return GetTargetSide();
}

// ---- the path pilot ----

bool EntityAIFull::PathPilot(PilotOutput &out, float factor) {
  AIBrain *driver = DriverBrain();
  if (!driver) {
    out.Clear();
    return false;
  }
  if (!IsDrivable()) return driver->IsPathDone();
  const EntityAIType *type = GetAIType();
  const float maxKmh = MaxSpeedKmh(*this);
  const float maxMs = maxKmh / 3.6f;
  Path &path = driver->GetPath();
  const Vector3P position = GetPosition();

  // The two steering points.
  Vector3P steer = GetSteerPosition(GetLookAheadTime(), GetLookAheadDistance(), true);
  const Vector3P second = GetSteerPosition(GetSteerAheadSimul(), GetSteerAheadPlan(), false);

  // The lean into a turn grows with the forward speed.
  const float forward = VectorWorldToModel(GetSpeed()).Z();
  const float k = std::clamp(forward * (1.0f / 15.0f), 0.0f, 1.0f);
  const Vector3P steerModel = PositionWorldToModel(steer);
  const float lean = k > 0.0f && steerModel.Z() > 0.0f ? std::clamp(steerModel.X() * 0.02f, -0.25f, 0.25f) : 0.0f;

  // Where the entity is on the path, and how far it keeps beside it.
  const float cost = path.CostAtPosition(position, false);
  const Vector3P pathPoint = path.NearestPosition(position);
  const float offset = _pathOffset, offsetSize = std::fabs(offset);
  const bool ownWay = driver->GetSubgroup() == nullptr;
  float b = offset;
  if (ownWay) {
    // The entity's own offset beside its path point, kept up to |S|.
    b = std::clamp(-PositionWorldToModel(pathPoint).X(), -offsetSize, offsetSize);
    if (std::fabs(b) < 0.2f) b = 0.0f;
  }
  steer = steer + GetTransform().DirectionAside() * b;

  float x1, z1, x2, z2;
  UprightLocal(*this, steer - position, x1, z1);
  UprightLocal(*this, second - position, x2, z2);
  if (factor >= 0.0f) {
    out.headingWanted = std::atan2(x1, z1) + k * lean;
    out.secondHeading = std::atan2(x2, z2);
  } else {
    out.headingWanted = std::atan2(-x1, -z1) - k * lean;
    out.secondHeading = std::atan2(-x2, -z2);
  }

  // The speed the path expects, at least the least speed; a reversing
  // pilot keeps the least speed backwards.
  const float pathSpeed = path.SpeedAtCost(cost);
  float speed = factor * pathSpeed;
  const float minimum = std::max(0.5f, maxKmh / 72.0f);
  if (std::fabs(speed) < minimum) {
    if (!(driver->GetPlanningMode() == LeaderPlanned && path.EndCost() <= 0.0f))
      LogDebugLine("Too slow speed in planned path (%g<%g)", double(speed), double(minimum));
    speed = factor < 0.0f ? -minimum : minimum;
  }
  if (type) speed = type->AdjustPathSpeed(speed);
  const float curve = type ? type->GetPathSpeedFactor(path.CurvatureAtCost(cost), minimum, pathSpeed, 1.0f, 0.05f)
                           : 1.0f;
  speed = LimitMagnitude(speed, std::max(0.5f, curve * maxMs));

  // The distance at which the path counts as done.
  float arrival = GetApproachValue();
  if (driver->GetState() == BusyState) {
    arrival *= 0.9f;
    if (IsReadyToMove()) speed = RaiseMagnitude(speed, 1.2f, factor);
  }
  if (IsInFormation()) arrival *= 3.0f;

  const EntityAI *leader = SubgroupLeaderVehicle(driver);
  const bool leads = leader == this || (leader && leader->GetSpeed().SquareSize() < 3.0f * 3.0f);
  if ((leads && arrival * arrival > position.Distance2(path.End())) || driver->IsFormationKeepingWanted()) {
    SetInFormation(true);
    FormationStep(out);
    return true;
  }
  SetInFormation(false);
  if (position.Distance2(pathPoint) > arrival * arrival) speed = RaiseMagnitude(speed, maxKmh / 14.4f, factor);

  if (PilotNow() < _tempSpeedLimitEnd) speed = LimitMagnitude(speed, _tempSpeedLimit);
  out.speedWanted = speed;

  float side = 0.0f;
  if (ownWay && std::fabs(b) < offsetSize) side = LimitMagnitude((offset - b) * 0.5f, std::fabs(speed));
  out.sideSpeedWanted = side;
  return false;
}

// ---- the leader pilot ----

void EntityAIFull::LimitSpeedToLeader(PilotOutput &out, const EntityAI *leader) const {
  if (!leader) return;
  const float maxMs = MaxSpeedKmh(*this) / 3.6f;
  // A type with "formationZ" 0 (or a broken value) would make the rule
  // 0/0: no limit then.
  const float r = 0.5f * (FormationZ(leader) + FormationZ(this));
  if (!(r > 0.0f)) return;
  const float t = GetPosition().Distance(leader->GetPosition());
  const float c = std::clamp((t - 6.0f * r) * 0.1f / r, -1.0f, 1.0f) * -maxMs;
  const float leaderForward = VectorWorldToModel(leader->GetSpeed()).Z();
  out.speedWanted = std::min(out.speedWanted, std::max(leaderForward + c, 0.1f * maxMs));
}

void EntityAIFull::LeaderPathPilot(AIBrain *brain, PilotOutput &out, float factor) {
  Path &path = brain->GetPath();
  if (path.Size() < 2) {
    FormationStep(out);
    return;
  }
  const bool keepsFormation = PathPilot(out, factor);
  const Vector3P position = GetPosition();
  const Time now = PilotNow();

  // The path's checks: done, off the path, run out or to be extended.
  if (brain->GetState() != BusyState) {
    const float s = GetSpeedValue();
    const float o = std::max(factor * GetApproachValue(), s);
    if (s * s > position.Distance2(path.End()) || keepsFormation) {
      brain->OnPathDone();
    } else {
      const float cross2 = position.Distance2(path.NearestPosition(position));
      if (cross2 > (0.8f * o) * (0.8f * o)) {
        if (cross2 > (2.0f * o) * (2.0f * o) || (PathAgeMs(path) > 2000 && brain->GetPlanningMode() != KeepPathMode))
          brain->RequestReplan();
      } else {
        // The planner's two marks (0 while it set none): the end of the
        // valid range and the point from which the path is extended.
        const float at = path.CostAtPosition(position, false);
        const float validEnd = path.GetCostForceReplan(), extension = path.GetCostReplan();
        if (validEnd > 0.0f && validEnd < at)
          brain->RequestReplan();
        else if (extension > 0.0f && at > extension)
          brain->RequestPathExtension();
      }
    }
  }

  if (brain->GetSpeedLimit() >= 0.0f) out.speedWanted = LimitMagnitude(out.speedWanted, brain->GetSpeedLimit());
  TurnTowards(*this, out);

  // A vehicle standing still switches its engine off 20 to 40 s later.
  if (IsStopped() && std::fabs(out.headingWanted) < 0.05f && std::fabs(out.speedWanted) < 0.1f) {
    if (!_engineOffTimer) {
      _engineOffTimer = true;
      _engineOffTime = Time::Clamped(int64_t(now.Ms()) + 20000 + std::lround(20000.0f * GRandGen.NextFloat()));
    } else if (now >= _engineOffTime) {
      SwitchEngine(false);
      _engineOffTimer = false;
    }
  } else {
    _engineOffTimer = false;
  }

  // Stopping at the stop position.
  if (brain->GetState() == BusyState) {
    out.speedWanted = std::clamp(out.speedWanted, -4.0f, 4.0f);
  } else {
    const Vector3P stop = GetStopPosition();
    if (stop.SquareSize() > 0.1f && BrakesForPoints())
      out.speedWanted = LimitMagnitude(out.speedWanted, GetApproachSpeed(position.Distance2(stop)));
  }

  // The column's speed towards the subgroup leader.
  const AIBrain *unit = CommanderUnit();
  if (!unit) {
    LogDebugLine("Pilot, no commander");
    return;
  }
  if (!unit->GetGroup()) return;
  const EntityAI *leader = SubgroupLeaderVehicle(unit);
  if (leader) {
    const float maxKmh = MaxSpeedKmh(*this);
    if (_limitSpeed > brain->GetSpeedLimit() || _limitSpeed < maxKmh / 24.0f)
      out.speedWanted = std::min(out.speedWanted, _limitSpeed);
    LimitSpeedToLeader(out, leader);
  } else {
    out.speedWanted = std::min(out.speedWanted, _limitSpeed);
  }
}

void EntityAIFull::LeaderPilot(PilotOutput &out) {
  PROFILE_SCOPE(entLP, "other");
  if (_userStopped) {
    out.Clear();
    return;
  }
  out.speedWanted = 0.0f;
  AIBrain *driver = DriverBrain();
  if (driver && (driver->GetDisabledAI() & NoDrivingBits) == 0) LeaderPathPilot(driver, out, 1.0f);
}

Vector3P EntityAIFull::GetSteerPoint(float aheadTime, float costAhead) const {
  const Vector3P &position = Position();
  const AIBrain *driver = DriverBrain();
  if (!driver) return position;
  const Path &path = driver->GetPath();
  if (path.Size() < 2) return position + Transform().Direction();
  const float cost = path.CostAtPosition(position + GetSpeed() * aheadTime, false);
  return path.PosAtCost(cost + costAhead);
}

// ---- the formation pilot ----

bool EntityAIFull::FormationPilot(PilotOutput &out) {
  PROFILE_SCOPE(entFP, "other");
  if (_userStopped) {
    out.Clear();
    return false;
  }
  AIBrain *driver = DriverBrain();
  const AIBrain *unit = CommanderUnit();
  const AISubgroup *subgroup = unit ? unit->GetSubgroup() : nullptr;
  const AIUnit *leaderUnit = subgroup ? subgroup->Leader() : nullptr;
  EntityAI *leader = leaderUnit ? CastToEntityAI(leaderUnit->GetVehicle()) : nullptr;
  if (!driver || !leader) {
    out.Clear();
    return false;
  }
  const EntityAIType *type = GetAIType();
  const float maxKmh = MaxSpeedKmh(*this);
  const float maxMs = maxKmh / 3.6f;
  const Vector3P position = GetPosition();

  if (!KeepsColumn()) {
    // Off road: towards the formation place ahead of the leader.
    const float leaderHalf = 0.5f * MaxSpeedKmh(*leader) / 3.6f;
    Vector3P velocity = leader->GetSpeed();
    const float size = velocity.Size();
    if (size > 0.1f && size < leaderHalf) velocity = velocity * (leaderHalf / size);
    const float t = GetLookAheadTime();
    const Vector3P base = leader->GetPosition() + velocity * t;
    Vector3P offset(0, 0, 0);
    if (AIUnit *own = const_cast<AIBrain *>(unit)->GetUnit())
      offset = own->GetFormationPosition() - leaderUnit->GetFormationPosition();
    Vector3P direction = subgroup->GetDirection();
    direction = Vector3P(direction.X(), 0, direction.Z());
    if (direction.SquareSize() > 0.0f)
      direction = direction * (1.0f / direction.Size());
    else
      direction = Vector3P(0, 0, 1);
    const Vector3P aside(direction.Z(), 0, -direction.X());
    Vector3P place = base + aside * offset.X() + direction * offset.Z();
    place = Vector3P(place.X(), TerrainY(place) + GetDriveHeight(), place.Z());

    MoveToPosition(out, place, velocity, 1e10f, true, leader);
    if (driver->GetSpeedLimit() >= 0.0f) out.speedWanted = LimitMagnitude(out.speedWanted, driver->GetSpeedLimit());
    TurnTowards(*this, out);
    float z = 0.0f;
    if (out.formationLimitRequested && LimitsSpeedToFormation()) {
      z = PositionWorldToModel(place).Z();
      // A look-ahead of 0 (or less) would make z / t infinite: no limit.
      if (t > 0.0f) {
        const float leaderForward = VectorWorldToModel(leader->GetSpeed()).Z();
        out.speedWanted = std::min(out.speedWanted, std::max(z / t + leaderForward, 1.0f));
      }
    }
    return GetSpeedValue() > z;
  }

  // On roads: in column along the trail of the vehicle ahead. The
  // commanding unit's planning mode is read before the driver is given the
  // column's path (mode 4).
  const int unitMode = unit->GetPlanningMode();
  EntityAI *ahead = VehicleAhead(*this, unit, leader);
  const float toAhead = position.Distance(ahead->GetPosition());
  const float speedValue = GetSpeedValue();
  const float share = driver->GetRoadLevel() > 0 ? 0.3f : 0.6f;
  const EntityAIFull *aheadFull = CastToEntityAIFull(ahead);
  const Vector3P target = aheadFull ? aheadFull->GetTrailPosition(speedValue * share * toAhead) : ahead->GetPosition();
  driver->SetWantedPosition(target, 0.0f, FormationPlanMode);
  Path &path = driver->GetPath();
  const int64_t age = PathAgeMs(path);
  if ((path.Size() > 0 && path.End().Distance(target) > speedValue && age > 500) || age > 2000)
    driver->RequestReplan(ReplanRoadTarget);
  if (path.Size() < 2) {
    out.Clear();
    return false;
  }
  const bool keepsFormation = PathPilot(out, 1.0f);
  if (keepsFormation) driver->OnPathDone();

  if (driver->GetSpeedLimit() < 0.0f) {
    // The spacing to the vehicle ahead; a type with "formationZ" 0 keeps
    // none rather than dividing by 0.
    const float x = 0.5f * (FormationZ(this) + FormationZ(ahead));
    if (x > 0.0f && toAhead > 0.0f) {
      const Vector3P aheadSpeed = ahead->GetSpeed();
      const float h =
          std::clamp((toAhead - (0.5f * aheadSpeed.Size() + 0.6f * x)) * 0.4f / x, -0.3f, 1.0f);
      const float along = aheadSpeed.DotProduct(ahead->GetPosition() - position) / toAhead;
      out.speedWanted = std::min(out.speedWanted, std::max(along + h * maxMs, 0.1f * maxMs));
    }
    LimitSpeedToLeader(out, leader);
  } else {
    out.speedWanted = LimitMagnitude(out.speedWanted, driver->GetSpeedLimit());
  }
  // The group's leader at the head of a column in the limited speed mode.
  if (unit->IsGroupLeader() && subgroup->GetSpeedMode() == AISubgroup::SpeedLimited &&
      unitMode != FormationPlanMode) {
    const float coef = type ? type->GetLimitedSpeedCoef() : 0.0f;
    out.speedWanted = std::min(out.speedWanted, std::max(0.1f, 1.1f * maxKmh * coef / 3.6f));
  }
  return keepsFormation;
}

// ---- the move-to-position pilot ----

void EntityAIFull::MoveToPosition(PilotOutput &out, const Vector3P &position, const Vector3P &velocity, float limit,
                                  bool inFormation, [[maybe_unused]] EntityAI *leader) {
  const float maxKmh = MaxSpeedKmh(*this);
  const float maxMs = maxKmh / 3.6f;
  _tempSpeedLimit = maxKmh * 0.4166667f;
  AIBrain *driver = DriverBrain();
  if (!driver) {
    out.Clear();
    return;
  }
  const Time now = PilotNow();
  const Vector3P own = GetPosition();
  Path &path = driver->GetPath();
  const int64_t age = PathAgeMs(path);
  const float v = std::min(limit, std::max(0.1f, GetSpeedValue())) * (inFormation ? 1.5f : 0.75f);

  // The brain's wanted position follows the position.
  const bool moved = position.Distance2(driver->GetWantedPosition()) > v * v;
  const bool stale = int64_t(now.Ms()) - int64_t(_lastWantedUpdate.Ms()) >= 500 && age > 2000 &&
                     driver->GetPlanningMode() != KeepPathMode;
  if (moved || stale) {
    // On the ground there, as high above it as the entity is above the
    // ground where it stands.
    const Vector3P wanted(position.X(), TerrainY(position) + (own.Y() - TerrainY(own)), position.Z());
    driver->SetWantedPosition(wanted, 0.0f, driver->GetPlanningMode());
    _lastWantedUpdate = now;
    _lastWantedPosition = wanted;
  }

  const Vector3P toPosition = position - own;
  const float distance2 = toPosition.SquareSizeXZ();
  if (path.Size() >= 2 && distance2 > v * v) {
    PathPilot(out, 1.0f);
  } else {
    // Near the position: straight at it.
    float x, z;
    UprightLocal(*this, toPosition, x, z);
    float heading = std::atan2(x, z);
    float speed = maxMs;
    const float approach = GetApproachSpeed(distance2);
    if (approach < FLT_MAX) speed = LimitMagnitude(speed, std::min(1.3f * _directDriveSpeed + approach, maxMs));
    // A position behind, within pi/4 of straight behind and not too far,
    // is reached backwards.
    if (std::fabs(heading) > 0.75f * Pi && distance2 < (ReverseRangePerKmh * maxKmh) * (ReverseRangePerKmh * maxKmh)) {
      heading = WrapAngle(heading + Pi);
      speed = -speed;
    }
    out.speedWanted = speed;
    out.sideSpeedWanted = 0.0f;
    out.headingWanted = heading;
    out.secondHeading = heading;
  }

  // A path the entity got stuck on is planned again.
  if (IsStopped() && path.Size() >= 2) {
    if (age > 15000)
      driver->RequestReplan(ReplanStuckLong, ReplanStuckLongFlags);
    else if (age > 5000)
      driver->RequestReplan(ReplanStuck, ReplanStuckFlags);
  }
  if (IsStopped() && std::fabs(out.headingWanted) < 0.05f) SwitchEngine(false);
}

// ---- rules for vehicles that drive themselves ----

void EntityAI::RequestNewPath() {
  AIBrain *driver = DriverBrain();
  if (!driver) return;
  const int state = driver->GetState();
  if (state == BrainPlanning || state == BrainReplan) return;
  constexpr int64_t NewPathAgeMs = 5000;
  if (PathAgeMs(driver->GetPath()) < NewPathAgeMs) return;
  driver->RequestReplan();
}

void EntityAI::ApplySpeedLimits(float, float &speedWanted, float &) const {
  if (PilotNow() < _tempSpeedLimitEnd) speedWanted = LimitMagnitude(speedWanted, _tempSpeedLimit);
  const AIBrain *driver = DriverBrain();
  if (driver && driver->GetSpeedLimit() >= 0.0f) speedWanted = LimitMagnitude(speedWanted, driver->GetSpeedLimit());
}

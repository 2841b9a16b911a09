// The small questions AI, UI and scripts ask of an AI entity: who commands
// it and how well, its damage and life, how visible and audible it is, what
// it needs, how it moves along its route, what it is taken for at a given
// accuracy, and a few services.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Source positions of the queries' check lines (the source lines are not
// known).
constexpr int NonAITypeLine = 0;
constexpr int NotUsedLine = 0;

// km/h to m/s.
constexpr float KmhToMs = 0.2777778f;
// The exposure byte's scale, and the ammunition hit below which (or with
// fire held) the exposure costs this many times over.
constexpr float ExposureScale = 0.8333333f;
constexpr float ExposureAmmoHit = 50.0f;
constexpr float ExposureUnarmedFactor = 16.0f;

Time Now() { return Time(Glob().time); }

bool IsFiniteVector(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

} // namespace

// ---- commanding and skill ----

AIGroup *EntityAI::CommanderGroup() const {
  for (AIBrain *brain : {CommanderUnit(), DriverBrain(), GunnerBrain()})
    if (brain) return brain->GetGroup();
  return nullptr;
}

bool EntityAI::IsInCombatMode() const {
  const AIBrain *driver = DriverBrain();
  if (!driver) return false;
  const int mode = driver->GetCombatMode();
  return mode == CMAware || mode == CMCombat || mode == CMStealth;
}

int EntityAI::GetEffectiveTargetSide() const {
  if (_dead) return SideCivilian;
  if (const AIBrain *commander = CommanderUnit()) {
    const EntityAI *vehicle = CastToEntityAI(commander->GetVehicle());
    if (vehicle && vehicle != this) return vehicle->GetTargetSide();
    if (commander->IsCaptive()) return SideCivilian;
  }
  return GetTargetSide();
}

float EntityAI::GetTypeValueForCombatMode(float x) const {
  const EntityAIType *type = GetAIType();
  if (!type) return x;
  const AIBrain *driver = DriverBrain();
  return type->GetValueForCombatMode(x, driver ? driver->GetCombatMode() : int(CMSafe));
}

AIBrain *EntityAI::GetGunnerBrain(const TurretContext &context) const {
  return context._gunner ? context._gunner->GetBrain() : nullptr;
}

float EntityAIFull::GetBrainSkill(const AIBrain *brain, int kind) const {
  if (!brain) brain = CommanderUnit();
  return brain ? brain->GetSkill(kind) : 0.2f;
}

// ---- damage and life ----

float EntityAI::DamageByComponent(DamageResult &result, int component, float value) {
  if (!_allowDamage) return 0.0f;
  return Entity::DamageByComponent(result, component, value);
}

float EntityAI::DistributeHit(DamageResult &result, const Vector3P &position, float value, float radius) {
  if (!_allowDamage) return 0.0f;
  return Entity::DistributeHit(result, position, value, radius);
}

void EntityAI::SetDamage(float damage) {
  Entity::SetDamage(damage);
  OnDamageChanged();
  _dead = IsDestroyedAI();
  if (_dead) {
    const Time now = Now();
    if (now < _whenDestroyed) _whenDestroyed = now;
  }
}

Time EntityAI::GetTimeOfDeath() const {
  if (!_dead) return Time::Never();
  return std::min(_whenDestroyed, Now());
}

void EntityAI::OnMoved() {
  _stillSince = Now();
  _isStopped = false;
}

void EntityAI::WakeUp() {
  _lastMoved = Now();
  _isStopped = false;
}

void EntityAI::CheckFreeze() {
  const int64_t frozenFrom = int64_t(_stillSince.Ms()) + RoundToInt(GetFreezeDelay() * 1000.0f);
  if (frozenFrom >= int64_t(Glob().time)) return;
  _isStopped = true;
  _speed = VZero;
  _modelSpeed = VZero;
  _angVelocity = VZero;
}

float EntityAI::NeedsRepair() const {
  if (IsDestroyedAI()) return 1.0f;
  const float damage = GetTotalDamage();
  return damage < 1.0f ? damage : 1.0f;
}

float EntityAI::NeedsRefuel() const {
  const EntityAIType *type = GetAIType();
  if (IsDestroyedAI() || !type || !(type->GetFuelCapacity() > 0.0f)) return 0.0f;
  return 1.0f - GetFuel() / type->GetFuelCapacity();
}

float EntityAI::GetSecondaryExplosion() const {
  const EntityAIType *type = GetAIType();
  if (!type) return 0.0f;
  const float value = type->GetSecondaryExplosion();
  if (value >= 0.0f) return value;
  const float fuelCargo = _supply ? _supply->GetFuelCargo() : 0.0f;
  const float ammoCargo = _supply ? _supply->GetAmmoCargo() : 0.0f;
  return std::fabs(value) * (0.1f * (GetFuel() + fuelCargo) + 0.05f * ammoCargo);
}

float EntityAIFull::GetSecondaryExplosion() const {
  float result = EntityAI::GetSecondaryExplosion();
  const EntityAIType *type = GetAIType();
  if (type && type->GetSecondaryExplosion() < 0.0f)
    result += std::fabs(type->GetSecondaryExplosion()) * 0.015f * GetAmmoHit();
  return result;
}

bool EntityAI::IsStill() const {
  const EntityAIType *type = GetAIType();
  const float maxSpeed = type ? type->GetMaxSpeed() * KmhToMs : 0.0f;
  if (!(GetSpeed().SquareSize() < 0.1f * maxSpeed)) return false;
  return int64_t(Glob().time) - int64_t(_lastMoved.Ms()) > 2000;
}

// ---- visibility and hearing ----

float EntityAI::ShapeSize() const {
  // Read in place: the sensing queries ask it for every pair of sensor and
  // target.
  const LODShapeWithShadow *shape = _shape.GetRef();
  return shape ? shape->_boundingSphere * Scale() : 0.0f;
}

namespace {

// std::min(a, b), that is b < a ? b : a, as one minimum instruction without
// a branch: minss answers its destination when it is the smaller and its
// source otherwise, a NaN included, which is std::min's answer bit for bit.
// The compiler keeps a compare and branch for std::min here, and the
// intrinsic form adds moves that clear the unused lanes.
inline float MinOf(float a, float b) {
#if defined(__SSE__)
  asm("minss %1, %0" : "+x"(b) : "x"(a));
  return b;
#else
  return std::min(a, b);
#endif
}

// The formulas of VisibleMovement and Audible over the values they read,
// so that the overrides of the full entity inline them rather than call
// the base once more.
inline float MovementVisibility(const EntityAIType &type, float size, float forwardSpeed) {
  const float camouflage = type.GetCamouflage();
  const float v3 = 3.0f * std::fabs(forwardSpeed);
  if (v3 <= camouflage * size) return camouflage;
  const float result = camouflage * MinOf(v3 / size, 8.0f);
  return result < camouflage ? camouflage : result;
}

// The engine is asked only for a nearly still entity, the one case whose
// answer depends on it: most entities asked are moving, and the question is
// a virtual call.
inline float MovementAudibility(const EntityAIType &type, float size, float forwardSpeed, const EntityAI &entity) {
  const float audible = type.GetAudible();
  const float v = std::fabs(forwardSpeed);
  if (v <= 0.1f * size) return audible * (entity.IsEngineOn() ? 0.75f : 0.1f);
  return audible * (MinOf(4.0f, v * 0.6f / size) + 1.5f);
}

} // namespace

float EntityAI::VisibleMovement() const {
  const EntityAIType *type = GetAIType();
  return type ? MovementVisibility(*type, ShapeSize(), GetModelSpeed().Z()) : 0.0f;
}

float EntityAI::Audible() const {
  const EntityAIType *type = GetAIType();
  return type ? MovementAudibility(*type, ShapeSize(), GetModelSpeed().Z(), *this) : 0.0f;
}

namespace {

// The full entity's visibility: the larger of the movement's and the fire's.
// Its two callers inline it. The type and the model are asked together:
// with both, the usual case, no default value is made ready for the other
// cases (ShapeSize's 0 without a model, 0 without a type).
inline float FullVisibility(const EntityAIType *type, const LODShapeWithShadow *shape, const EntityAI &entity,
                            float fireVisibility) {
  const float forwardSpeed = entity.GetModelSpeed().Z();
  if (type && shape) [[likely]]
    return std::max(MovementVisibility(*type, shape->_boundingSphere * entity.Scale(), forwardSpeed), fireVisibility);
  const float own = type ? MovementVisibility(*type, 0.0f, forwardSpeed) : 0.0f;
  return std::max(own, fireVisibility);
}

// The full entity's audibility of a nearly still entity (MovementAudibility's
// first case), out of line: the engine question is a virtual call, and with
// it here the moving entity's answer needs no stack frame.
[[gnu::noinline]] float StillAudibility(const EntityAIFull &entity, float audible) {
  return std::max(audible * (entity.IsEngineOn() ? 0.75f : 0.1f), entity.GetFireAudibility());
}

} // namespace

float EntityAIFull::VisibleMovement() const {
  return FullVisibility(GetAIType(), _shape.GetRef(), *this, _fireVisibility);
}
// EntityAI::Visible is EntityAI::VisibleMovement.
float EntityAIFull::Visible() const { return FullVisibility(GetAIType(), _shape.GetRef(), *this, _fireVisibility); }
// MovementAudibility written out with the still case out of line.
float EntityAIFull::Audible() const {
  const EntityAIType *type = GetAIType();
  if (!type) [[unlikely]]
    return std::max(0.0f, _fireAudibility);
  const LODShapeWithShadow *shape = _shape.GetRef();
  const float size = shape ? shape->_boundingSphere * Scale() : 0.0f;
  const float audible = type->GetAudible();
  const float v = std::fabs(GetModelSpeed().Z());
  if (v <= 0.1f * size) return StillAudibility(*this, audible);
  return std::max(audible * (MinOf(4.0f, v * 0.6f / size) + 1.5f), _fireAudibility);
}

float EntityAIType::GetIRScanRange() const {
  return std::clamp(_irScanToEyeFactor * GViewDistance, _irScanRangeMin, std::max(_irScanRangeMin, _irScanRangeMax));
}

bool EntityAI::CanBeLockedBy(const AmmoType *ammo) const {
  if (!ammo) return false;
  const EntityAIType *type = GetAIType();
  if (type && type->GetFlag(EntityAIType::FlagLaserTarget)) return ammo->laserLock;
  if (ammo->laserLock && !ammo->irLock) return false;
  // The refusals are independent and every one answers false, so the
  // airborne question (a virtual call, which only reads) comes last and
  // only where its answer decides: the usual answer then needs no stack
  // frame.
  const bool irTarget = type && type->GetFlag(EntityAIType::FlagIrTarget);
  if (!irTarget && ammo->irLock) return false;
  if (ammo->airLock) return true;
  return !IsAirborne();
}

int EntityAI::GetSizeClass(bool flag) const {
  const EntityAIType *type = GetAIType();
  const int kind = type ? type->GetKind() : 0;
  if (kind == 0) return flag ? 2 : 1;
  if (kind == 1) return 1;
  return 4;
}

Vector3P EntityAI::GetCameraPosition(int viewKind) const {
  const EntityAIType *type = GetAIType();
  if (!type) return GetExternalCameraOffset();
  return viewKind == 3 ? type->GetGroupCameraPosition() : type->GetExtCameraPosition();
}

// ---- movement and paths ----

void EntityAI::SetPlannedPosition(const Vector3P &position) {
  if (position.Distance2(_plannedPosition) > 0.5f) _inFormation = false;
  _plannedPosition = position;
}

float EntityAI::GetPathCost() const {
  const AIBrain *driver = DriverBrain();
  if (!driver || driver->GetPath().Size() < 2) return 0.0f;
  return driver->GetPath().CostAtPosition(GetPosition(), false);
}

float EntityAI::GetApproachSpeed(float distance2) const {
  const EntityAIType *type = GetAIType();
  const float maxSpeed = type ? type->GetMaxSpeed() * KmhToMs : 0.0f;
  const float r = 4.0f * (type ? type->GetBrakeDistance() : 0.0f);
  // The argument is squared: its root is the distance compared with r.
  const float distance = std::sqrt(distance2);
  if (distance >= r) return FLT_MAX;
  const float speed = distance < 0.1f * r ? 0.1f * maxSpeed : maxSpeed * distance / r;
  return speed < 1.0f ? 1.0f : speed;
}

bool EntityAI::IsFastOnRoad(float speedLimit) const {
  if (GetSpeed().SquareSize() < speedLimit * speedLimit) return false;
  const AIBrain *driver = DriverBrain();
  return driver && driver->GetRoadLevel() >= 1;
}

void EntityAI::UpdateCoarsePosition() {
  const EntityAIType *type = GetAIType();
  const float cell = std::clamp(0.91666675f * (type ? type->GetMaxSpeed() : 0.0f), 20.0f, 500.0f);
  const Vector3P position = GetPosition();
  if (!(position.Distance2(_coarsePosition) > cell * cell)) return;
  const float half = 0.5f * cell;
  auto onGrid = [cell, half](float x) {
    const float shifted = x + half;
    return shifted - std::fmod(shifted, cell);
  };
  _coarsePosition = Vector3P(onGrid(position.X()), onGrid(position.Y()), onGrid(position.Z()));
}

float EntityAIFull::DistanceToPlannedPosition() const {
  const AIBrain *driver = DriverBrain();
  if (!driver || driver->GetPath().Size() == 0) return 0.0f;
  return GetPosition().DistanceXZ(driver->GetPath().End());
}

Vector3P EntityAIFull::GetSteerPosition(float time, float extraDistance, bool update) {
  AIBrain *driver = DriverBrain();
  const Vector3P position = GetPosition();
  if (!driver) return position;
  Path &path = driver->GetPath();
  if (path.Size() < 2) return position + GetTransform().Direction();
  const Vector3P predicted = position + GetSpeed() * time + GetAcceleration() * (time * time * 0.5f);
  // The route's parameter (its cost) at the predicted position; the route
  // is searched whole, so no search radius limits it.
  const float cost = path.CostAtPosition(predicted, false);
  if (update) path.SetReachedCost(cost);
  // From the route's point at that cost, the extra distance along it; the
  // last point when the route ends before.
  Vector3P at = path.PosAtCost(cost);
  float rest = extraDistance;
  for (int i = path.FindIndexByCost(cost); i < path.Size(); ++i) {
    const Vector3P step = path[i]._pos - at;
    const float length = step.Size();
    if (rest <= length) return length > 0.0f ? at + step * (rest / length) : at;
    rest -= length;
    at = path[i]._pos;
  }
  return at;
}

Vector3P EntityAIFull::GetTrailPosition(float distance) const {
  // The oldest entry; an index outside the history (a broken save) starts
  // at the first one.
  int index = _nextSampleIndex >= 0 && _nextSampleIndex < PositionsHistoryLength ? _nextSampleIndex : 0;
  constexpr int MaxSteps = 8;
  for (int step = 0; step < MaxSteps && distance > 0.0f; ++step) {
    const int next = (index + 1) % PositionsHistoryLength;
    distance -= _positionsHistory[index].Distance(_positionsHistory[next]);
    index = next;
  }
  return _positionsHistory[index];
}

float EntityAIFull::GetSegmentCost(const Vector3P &from, const Vector3P &to, float factor) const {
  // A broken end (NaN, infinite) would never end the walk.
  if (!IsFiniteVector(from) || !IsFiniteVector(to)) return FLT_MAX;
  const Vector3P delta = to - from;
  const float length = delta.Size();
  if (length <= 0.0f) return 0.0f;
  const EntityAIType *type = GetAIType();
  const float maxCost = 10.0f * (type ? type->GetInvMaxSpeed() : 0.0f);
  const Landscape *land = GLandscape;
  const int last = land ? land->GetLandRange() - 1 : 0;
  auto pieceCost = [&](int x, int z, float piece) {
    const int cx = std::clamp(x, 0, std::max(last, 0)), cz = std::clamp(z, 0, std::max(last, 0));
    const uint32_t geography = land && last >= 0 ? uint32_t(land->GetGeographyBits(cx, cz)) : 0u;
    const float terrain = type ? type->GetBaseCost(geography, false, false) : 1.0f;
    const float c = std::min(terrain, maxCost);
    return c * piece * factor + c * piece * 0.1f * GetExposureCost(x, z);
  };
  const float grid = land ? land->GetLandGrid() : 0.0f;
  if (!(grid > 0.0f)) return pieceCost(0, 0, length);

  // Grid traversal over the squares in x and z.
  const double fx = std::floor(double(from.X()) / grid), fz = std::floor(double(from.Z()) / grid);
  const double tx = std::floor(double(to.X()) / grid), tz = std::floor(double(to.Z()) / grid);
  const double squares = std::fabs(tx - fx) + std::fabs(tz - fz);
  // A segment over a million squares is no route: unreachable.
  constexpr double MaxSquares = 1e6;
  if (squares > MaxSquares) return FLT_MAX;
  int x = int(fx), z = int(fz);
  const int stepX = delta.X() > 0 ? 1 : delta.X() < 0 ? -1 : 0;
  const int stepZ = delta.Z() > 0 ? 1 : delta.Z() < 0 ? -1 : 0;
  const float inf = std::numeric_limits<float>::infinity();
  float nextX = stepX > 0 ? ((float(x) + 1) * grid - from.X()) / delta.X()
                : stepX < 0 ? (float(x) * grid - from.X()) / delta.X()
                            : inf;
  float nextZ = stepZ > 0 ? ((float(z) + 1) * grid - from.Z()) / delta.Z()
                : stepZ < 0 ? (float(z) * grid - from.Z()) / delta.Z()
                            : inf;
  const float deltaX = stepX ? grid / std::fabs(delta.X()) : inf;
  const float deltaZ = stepZ ? grid / std::fabs(delta.Z()) : inf;
  float sum = 0.0f;
  float t = 0.0f;
  const int steps = int(squares);
  for (int i = 0;; ++i) {
    const bool lastPiece = i >= steps;
    float tEnd = lastPiece ? 1.0f : std::min(std::min(nextX, nextZ), 1.0f);
    if (tEnd < t) tEnd = t;
    sum += pieceCost(x, z, (tEnd - t) * length);
    if (lastPiece) break;
    t = tEnd;
    if (nextX < nextZ) {
      x += stepX;
      nextX += deltaX;
    } else {
      z += stepZ;
      nextZ += deltaZ;
    }
  }
  return sum;
}

bool EntityAIFull::HasObjectsAround() {
  if (!GLandscape) return true;
  int xMin, xMax, zMin, zMax;
  PosRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, GetPosition(), 2.0f * ShapeSize() + 5.0f);
  return UseObjects(xMin - 1, xMax + 1, zMin - 1, zMax + 1);
}

// ---- identification by accuracy ----

const EntityType *EntityAI::GetTypeForAccuracy(float accuracy) const {
  const EntityType *type = GetEntityType();
  while (type) {
    const EntityType *parent = type->GetParentType();
    if (!parent) break;
    const auto *parentAI = dynamic_cast<const EntityAIType *>(parent);
    const float needed = parentAI ? parentAI->GetAccuracy() : 0.0f;
    if (accuracy > needed) break;
    type = parent;
  }
  return type;
}

const EntityAIType *EntityAI::GetAITypeForAccuracy(float accuracy) const {
  const EntityType *type = GetTypeForAccuracy(accuracy);
  const auto *aiType = dynamic_cast<const EntityAIType *>(type);
  if (type && !aiType) FailedCheck(EntityAISource::File, NonAITypeLine, "Non-ai type");
  return aiType;
}

int EntityAI::GetSideForAccuracy(float accuracy) const {
  if (accuracy >= 1.5f) return GetTargetSide();
  const EntityAIType *type = GetAITypeForAccuracy(accuracy);
  const int side = type ? type->GetSide() : SideUnknown;
  const AIBrain *commander = CommanderUnit();
  if (side != SideUnknown && commander && commander->IsCaptive()) return SideCivilian;
  return side;
}

// ---- small services ----

const EntityUserAction *EntityAI::FindUserAction(int id) const {
  for (int i = 0; i < _userActions.Size(); ++i)
    if (_userActions[i].id == id) return &_userActions[i];
  return nullptr;
}

void EntityAI::LockPositions(int x0, int z0, int x1, int z1, bool flagged) {
  if (_locked) _locker->LockArea(x0, z0, x1, z1, flagged);
}

int EntityAI::UnlockPositions(AILockLists *lifted) {
  if (!_locked) return 0;
  AILockLists own;
  AILockLists &lists = lifted ? *lifted : own;
  const int before = lists.cells.Size() + lists.exits.Size();
  _locker->UnlockArea(lists);
  return lists.cells.Size() + lists.exits.Size() - before;
}

void EntityAI::LockAIPosition(const AILockLists &lifted) {
  for (int i = 0; i < lifted.cells.Size(); ++i) {
    const AILockerCell &cell = lifted.cells[i];
    for (int n = 0; n < cell.value; ++n) LockPositions(cell.x, cell.z, cell.x, cell.z, cell.flagged);
  }
}

void EntityAI::UnlockAllPositions() {
  UnlockPositions();
  _locked = false;
}

void EntityAI::ReleaseSoundsAndLocks() {
  UnloadSound();
  UnlockPositions();
}

void EntityAI::NotifyUnitSupport() {
  AIBrain *commander = CommanderUnit();
  if (commander && commander->GetUnit()) OnUnitSupport(1.0f);
}

void EntityAIFull::SetRandomSeed() { _randomValue = GRandGen.NextFloat(); }

bool EntityAIFull::UnusedQuery() const {
  FailedCheck(EntityAISource::File, NotUsedLine, "Not used");
  return false;
}

// ---- exposure cost and camera (aim assistance's small services) ----

float EntityAI::GetCost() const {
  const EntityAIType *type = GetAIType();
  return type ? type->GetCost() : 0.0f;
}

float EntityAI::GetExposureCost(int x, int z) const {
  const AIBrain *unit = GunnerBrain();
  const AIGroup *group = unit ? unit->GetGroup() : nullptr;
  const AICenter *center = group ? group->GetCenter() : nullptr;
  const EntityAIType *type = GetAIType();
  if (!center || !type) return 0.0f;
  const uint32_t cell = center->GetExposureCell(x, z);
  const int kind = type->GetKind();
  // One byte per kind 0, 1 and 2; another kind reads none.
  const uint32_t exposure = kind >= 0 && kind <= 2 ? (cell >> (8 * kind)) & 0xFFu : 0u;
  const float e = ExposureScale * float(exposure) * type->GetInvArmor();
  return GetCost() * std::min(e, 1.0f);
}

float EntityAIFull::GetExposureCost(int x, int z) const {
  const AIBrain *unit = GunnerBrain();
  if (!unit) return 0.0f;
  const float cost = EntityAI::GetExposureCost(x, z);
  // A unit that cannot or will not shoot back stays out of sight.
  return !HasAmmoHit(ExposureAmmoHit) || unit->IsHoldingFire() ? cost * ExposureUnarmedFactor : cost;
}

bool EntityAIFull::IsCameraInside() const {
  if (const EntityAIFull *parent = CastToEntityAIFull(GetHierParentLink()); parent && parent->IsCameraInside()) return true;
  if (!GWorld || GWorld->GetCameraOn() != this || GWorld->HasInputBlockingDisplay()) return false;
  switch (GWorld->GetEffectiveCameraType()) {
  case World::CamInternal:
    return true;
  case World::CamGunner: {
    const AIBrain *unit = GWorld->GetCameraOnBrain();
    const Person *person = unit ? CastToPerson(unit->GetPerson()) : nullptr;
    return person && GetOpticsModel(person);
  }
  default:
    return false;
  }
}

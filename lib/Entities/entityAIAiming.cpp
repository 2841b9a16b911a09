// Aiming checks, target picking and ballistics: how well a holder's slot
// weapon points at a target record, the aim targets near the aiming line
// (lock-on and the cursor's quality), the cartridge's ejection frame, and
// the flight solution of weapons with a ballistics computer.
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <cfloat>
#include <cmath>
#include <limits>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/visibilityLookup.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Half of gravity: the drop of an unguided round is this times t^2.
constexpr float AimHalfGravity = 4.9033f;
// The vertical miss weighs twice.
constexpr float AimVerticalWeight = 2.0f;
// The share of "indirectHitRange" the allowed miss adds.
constexpr float AimIndirectShare = 0.3f;
// A relative speed whose square exceeds this doubles the allowed miss, as
// does automatic fire faster than this reload time.
constexpr float AimFastTarget2 = 100.0f;
constexpr float AimFastReload = 0.1f;
// Not exact: below this aim factor the target is not aimed at, and a target
// unseen for longer than this (ms) neither.
constexpr float AimLeastFactor = 0.3f;
constexpr int64_t AimUnseenMs = 5000;
// Guided rounds: nothing within 30 m (squared), and the share of the turn
// off the target that costs the whole factor.
constexpr float AimGuidedNear2 = 900.0f;
constexpr float AimGuidedTurnCost = 30.0f;
// AimUp raises the direction this many units per horizontal unit.
constexpr float AimUpRise = 3.0f;
// The radius value of an object without model, the share of it the cursor
// tolerance takes, and the size factor and least values of the sight tests.
constexpr float AimNoShapeRadius = 0.1f;
constexpr float AimToleranceShare = 0.15f;
constexpr float AimSightSizeFactor = 0.9f;
constexpr float AimLeastSight = 0.1f;
constexpr float AimWorldSightMargin = 0.15f;
// The screen-size test of FindAimTarget: the factor falls from 1.6 at the
// weapon to 0 at the view distance, and the least projected size.
constexpr float AimLineFade = 1.6f;
constexpr float AimLeastScreenSize = 0.020833334f;
// FindTargetInDirection keeps records within 20 degrees.
constexpr float AimDirectionCos = 0.9396926f;
// The cartridge leaves at this many times its memory points' difference.
constexpr float CartridgeSpeedFactor = 3.0f;
// Gravity of the ballistics simulation, and the least share of the
// starting horizontal speed the flight may slow to.
constexpr float BallisticsGravity = 9.8066f;
constexpr float BallisticsLeastSpeedShare = 0.01f;

// The slot's magazine type and ammunition; null when it has none.
const MagazineType *SlotMagazineType(const MagazineSlot &slot) {
  return slot._magazine ? slot._magazine->GetType() : nullptr;
}
const AmmoType *SlotAmmo(const MagazineSlot &slot) {
  const MagazineType *type = SlotMagazineType(slot);
  return type ? type->GetAmmo() : nullptr;
}

// The two sight tests of target picking: the holder's cached view of the
// record for the weapon, then the world's sensor view with its margin.
bool SeenForAiming(EntityAIFull &holder, AIBrain *unit, const TurretContext &context, int weapon,
                   const Target *record, EntityAI *object) {
  bool alternative = false;
  if (holder.GetTargetVisibility(alternative, unit, context, weapon, record, AimSightSizeFactor) < AimLeastSight)
    return false;
  return !(GWorld->GetVisibility(unit, object, AimWorldSightMargin) < AimLeastSight);
}

// The second radius value of the object's model (0.1 without one).
float ObjectRadiusValue(const Object *object) {
  const LODShape *shape = object->GetShape();
  return shape ? shape->_geometrySphere : AimNoShapeRadius;
}

// The angle between two directions, precise for small angles.
float AngleBetween(const Vector3P &a, const Vector3P &b) {
  return std::atan2(a.CrossProduct(b).Size(), a.DotProduct(b));
}

// v.Size() with the root taken in line: the aiming test's roots stay out of
// a call.
[[gnu::always_inline]] inline float AimLength(const Vector3P &v) { return std::sqrt(v.SquareSize()); }

bool IsGuided(const AmmoType &ammo) {
  return ammo.simulation == AmmoShotMissile || ammo.simulation == AmmoShotRocket;
}

} // namespace

float DistancePointToSegment(const Vector3P &point, const Vector3P &a, const Vector3P &b, float tMin, float tMax) {
  const Vector3P axis = b - a;
  const float length2 = axis.SquareSize();
  float t = 0.0f;
  if (length2 > 0) t = std::clamp((point - a).DotProduct(axis) / length2, tMin, tMax);
  return (point - (a + axis * t)).Size();
}

// ---- as a target ----

float EntityAI::GetAimingSize() const {
  const LODShape *shape = GetShape();
  return shape ? shape->_geometrySphere * Scale() * 0.25f : 0.0f;
}

// ---- aiming the weapon ----

bool EntityAIFull::AimUp(const TurretContext &context) {
  const Vector3P forward = Transform().Direction();
  Vector3P up(forward.X(), AimUpRise, forward.Z());
  up.Normalize();
  const int current = context._weapons ? context._weapons->GetCurrentWeapon() : -1;
  return AimWeaponDirect(context, current, up);
}

bool EntityAIFull::IsBurstFinished() const {
  TurretContext context;
  if (!FindPrimaryTurret(context) || !context._weapons) return true;
  const WeaponsState &weapons = *context._weapons;
  const int current = weapons.CheckWeaponIndex(weapons.GetCurrentWeapon());
  if (current < 0) return true;
  const Magazine *magazine = weapons.GetSlot(current)._magazine.GetRef();
  return !(magazine && magazine->_burstLeft > 0);
}

bool EntityAIFull::GetAutoAim(const TurretContext &context, int weapon) const {
  const WeaponsState *weapons = context._weapons;
  if (!weapons || weapons->CheckWeaponIndex(weapon) < 0) return true;
  const MuzzleType *muzzle = weapons->GetSlot(weapon)._muzzle.GetRef();
  return muzzle ? muzzle->_autoAimEnabled : true;
}

bool EntityAIFull::CalculateAimDirection(const TurretContext &context, int weapon, Vector3P &direction,
                                         AimPositionData &data, const Target *target, bool exact) {
  if (!CalculateAimPosition(context, weapon, data, target, exact)) return false;
  direction = data.position - Transform().FastTransform(GetWeaponPosition(context, weapon));
  return true;
}

bool EntityAIFull::CanAimAtTarget(const TurretContext &context, const Target *target) const {
  if (!context._gunner) return true;
  const AIBrain *unit = context._gunner->GetUnit();
  return unit && unit->IsAlive() && target && target->IsKnownBy(unit);
}

bool EntityAIFull::CheckAimReadiness(AimReadiness &readiness, float &answer, const TurretContext &context,
                                     int weapon, const Target *target, bool exact) {
  answer = 0.0f;
  const WeaponsState *weapons = context._weapons;
  if (!weapons || weapons->CheckWeaponIndex(weapon) < 0 || !target) return true;
  EntityAI *object = target->GetEntity();
  if (!object) return true;
  const MagazineSlot &slot = weapons->GetSlot(weapon);
  readiness.slot = &slot;
  readiness.object = object;
  readiness.magazineType = SlotMagazineType(slot);
  readiness.ammo = SlotAmmo(slot);
  const AmmoType *ammo = readiness.ammo;
  // Nothing to aim: such weapons never wait for the aim.
  if (!readiness.magazineType || !ammo) {
    answer = 1.0f;
    return true;
  }
  // GunnerKnowsTarget, with the gunner's unit found once: without a unit
  // nothing is aimed, and a unit must be alive and know the record.
  AIBrain *unit = context._gunner ? context._gunner->GetUnit() : nullptr;
  if (!unit || !unit->IsAlive() || !target->IsKnownBy(unit)) return true;
  const bool suppressive = _useSuppressiveFire >= SuppressiveFireYes;
  if (!exact && !suppressive && !target->IsPositionAccurateEnough(ammo, unit)) return true;

  // Not exact, the aim data assigns the position it answers on every path;
  // exact, the entity writes it through its out parameter over the record's.
  AimData &aim = readiness.aim;
  if (exact) aim.position = target->GetPosition();
  aim.exact = exact;
  // The record's entity and the gunner's unit are the ones found above.
  const float q = AimDataOf(aim, context, target, object, unit, weapon);
  readiness.factor = q;
  if (!exact) {
    if (q < AimLeastFactor) return true;
    const Time now(Glob().time);
    if (suppressive) {
      const float interval = SuppressiveFireInterval(aim.secondsUnseen, context);
      if (interval >= FLT_MAX) return true;
      // The last shot was fired less than one interval ago.
      if (now.AddSeconds(-interval) < weapons->_lastShotTime) return true;
    } else if (int64_t(now.Ms()) - int64_t(target->GetLastSeen().Ms()) > AimUnseenMs) {
      return true;
    }
  }
  return false;
}

float EntityAIFull::GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact) {
  AimReadiness readiness;
  float answer = 0.0f;
  if (CheckAimReadiness(readiness, answer, context, weapon, target, exact)) return answer;
  const MagazineType *magazineType = readiness.magazineType;
  const AmmoType *ammo = readiness.ammo;
  EntityAI *object = readiness.object;
  const AimData &aim = readiness.aim;
  const float q = readiness.factor;
  const Vector3P &aimPosition = aim.position;
  AIBrain *unit = context._gunner->GetUnit();

  const Vector3P weaponDirection = GetWeaponDirection(context, weapon);
  const Vector3P weaponPosition = Transform().FastTransform(GetWeaponPosition(context, weapon));
  if (IsGuided(*ammo)) return GuidedAimFactor(readiness, weaponPosition, weaponDirection);

  const float d = AimLength(aimPosition - Position());
  const float t = d * magazineType->GetInvInitSpeed();
  // The record's speed as the aim data asked it, when they asked it.
  const Vector3P targetSpeed = exact ? object->GetSpeed() : aim.recordSpeed ? aim.velocity : target->GetSpeed(unit);
  const Vector3P relativeSpeed = targetSpeed - GetSpeed();
  const Vector3P lead = aimPosition + relativeSpeed * t;
  const float reach = AimLength(lead - weaponPosition);
  Vector3P predicted = weaponPosition + weaponDirection * reach;
  predicted[1] -= AimHalfGravity * t * t;
  Vector3P error = predicted - lead;
  error[1] *= AimVerticalWeight;

  // allowed > error.Size(), decided without the root.
  return RootIsBelow(error.SquareSize(), AimTolerance(readiness, d, relativeSpeed)) ? q : 0.0f;
}

float EntityAIFull::GuidedAimFactor(const AimReadiness &readiness, const Vector3P &weaponPosition,
                                    const Vector3P &weaponDirection) const {
  const Vector3P &aimPosition = readiness.aim.position;
  if (weaponPosition.Distance2(aimPosition) <= AimGuidedNear2) return 0.0f;
  const float c = weaponDirection.CosAngle(aimPosition - weaponPosition);
  return std::max(0.0f, 1.0f - (1.0f - c) * AimGuidedTurnCost) * readiness.factor;
}

float EntityAIFull::AimTolerance(const AimReadiness &readiness, float distance, const Vector3P &relativeSpeed) const {
  const float ability = GetCommanderAbility(1);
  const float k = std::max(1.0f, (ability - 1.0f) * 1.5f + 1.0f);
  const WeaponModeType *mode = readiness.slot->_mode.GetRef();
  const float dispersion = mode ? mode->_dispersion : 0.0f;
  float allowed = readiness.object->GetAimingSize() * k + AimIndirectShare * readiness.ammo->indirectHitRange +
                  k * dispersion * distance;
  if (relativeSpeed.SquareSize() > AimFastTarget2 || (mode && mode->_autoFire && mode->_reloadTime < AimFastReload))
    allowed *= 2.0f;
  return allowed;
}

// ---- target picking ----

Target *EntityAIFull::FindAimTarget(const TurretContext &context, int weapon, const Vector3P &direction,
                                    float scale, bool checkLines) {
  const DifficultySettings &difficulty = Glob().config.GetDifficultySettings();
  const float maxDistance = difficulty.autoAimDistance * scale;
  const float maxAngle = difficulty.autoAimAngle * scale;
  const float sizeFactor = difficulty.autoAimSizeFactor;
  AIBrain *unit = GetGunnerBrain(context);
  if (!unit || !GWorld) return nullptr;
  const WeaponsState *weapons = context._weapons;
  const WeaponType *weaponType =
      weapons && weapons->CheckWeaponIndex(weapon) >= 0 ? weapons->GetSlot(weapon)._weapon.GetRef() : nullptr;
  const Vector3P weaponPosition = Transform().FastTransform(GetWeaponPosition(context, weapon));
  const Camera *camera = GScene ? GScene->GetCamera() : nullptr;
  const float fovFactor = camera ? camera->Left() : 1.0f;
  const float viewDistance = std::max(GViewDistance, 1.0f);

  Target *best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  unit->ForEachGroupTarget([&](Target *record) {
    EntityAI *object = record->GetEntity();
    if (!object || object == this || !object->IsAlive()) return false;
    const int side = record->GetSide();
    if (side != SideUnknown && !unit->IsEnemy(side)) return false;
    Vector3P candidate;
    object->AimingPosition(candidate, weaponType);
    const Vector3P relative = candidate - weaponPosition;
    if (relative.DotProduct(direction) <= 0) return false;
    const float d = DistancePointToSegment(candidate, weaponPosition, weaponPosition + direction, 0.0f,
                                           std::numeric_limits<float>::infinity());
    const float radius = ObjectRadiusValue(object);
    const float s = radius * sizeFactor;
    // At equal distance the later record wins.
    if (d - s > maxDistance || d > bestDistance) return false;
    const float range = relative.Size();
    if (d > s && std::atan2(d, range) - std::atan2(s, range) > maxAngle) return false;
    if (checkLines) {
      const float fade = std::min(1.0f, AimLineFade - range / viewDistance * AimLineFade);
      if (fade * fovFactor * radius < range * AimLeastScreenSize) return false;
    }
    if (!CanDamageWith(record, context, weapon, range)) return false;
    if (!SeenForAiming(*this, unit, context, weapon, record, object)) return false;
    best = record;
    bestDistance = d;
    return false;
  });
  return best;
}

Target *EntityAIFull::FindTargetInDirection(const TurretContext &context, int weapon, const Vector3P &direction,
                                            int32_t action) {
  AIBrain *unit = GetGunnerBrain(context);
  if (!unit || !GWorld) return nullptr;
  const WeaponsState *weapons = context._weapons;
  const WeaponType *weaponType =
      weapons && weapons->CheckWeaponIndex(weapon) >= 0 ? weapons->GetSlot(weapon)._weapon.GetRef() : nullptr;
  const Vector3P weaponPosition = Transform().FastTransform(GetWeaponPosition(context, weapon));

  Target *best = nullptr;
  float bestCos = -std::numeric_limits<float>::infinity();
  unit->ForEachGroupTarget([&](Target *record) {
    EntityAI *object = record->GetEntity();
    if (!object || object == this || !object->IsAlive()) return false;
    Vector3P candidate;
    object->AimingPosition(candidate, weaponType);
    const float c = direction.CosAngle(candidate - weaponPosition);
    // At equal cosine the later record wins.
    if (c < AimDirectionCos || c < bestCos) return false;
    if (!object->CheckAction(action, unit)) return false;
    if (!SeenForAiming(*this, unit, context, weapon, record, object)) return false;
    best = record;
    bestCos = c;
    return false;
  });
  return best;
}

float EntityAIFull::GetCursorAimQuality(const TurretContext &context, int weapon, const Vector3P &direction) {
  Target *target = FindAimTarget(context, weapon, direction, 1.0f, true);
  if (!target) return 0.0f;
  float c = 1.0f;
  const EntityAI *object = target->GetEntity();
  Vector3P aimDirection;
  AimPositionData data;
  if (object && CalculateAimDirection(context, weapon, aimDirection, data, target, true)) {
    const LODShape *shape = object->GetShape();
    const float tolerance = shape ? shape->_geometrySphere * AimToleranceShare : AimNoShapeRadius;
    const float size = aimDirection.Size();
    // The tolerance angle shrinks with the distance.
    const float limit = size > 0 ? tolerance / size : std::numeric_limits<float>::infinity();
    const float a = AngleBetween(direction, aimDirection);
    c = a < limit ? 1.0f - a / limit * 0.5f : 0.5f;
  }
  return GetAimed(context, weapon, target, true) * c;
}

// ---- the aim pair and aim assistance ----

#ifndef NDEBUG
namespace {

// The class of an entity as the debug line names it.
RString AimPairClassName(const EntityAIFull &entity) {
  int status = 0;
  std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(typeid(entity).name(), nullptr, nullptr, &status),
                                               std::free);
  return RString(status == 0 && name ? name.get() : typeid(entity).name());
}

} // namespace
#endif

bool EntityAIFull::EnterAimPair(const TurretContext &context, int weapon, const Vector3P &direction, bool direct) {
  if (_aimPairEntered) {
#ifndef NDEBUG
    FailedCheck(EntityAISource::File, EntityAISource::AimPairLine,
                (RString("AimWeapon and AimWeaponDirect both left to their defaults in ") + AimPairClassName(*this))
                    .Data());
#endif
    return false;
  }
  _aimPairEntered = true;
  const bool aimed = direct ? AimWeaponDirect(context, weapon, direction) : AimWeapon(context, weapon, direction);
  _aimPairEntered = false;
  return aimed;
}

bool EntityAIFull::AimWeapon(const TurretContext &context, int weapon, const Vector3P &direction) {
  return EnterAimPair(context, weapon, direction, true);
}

bool EntityAIFull::AimWeaponDirect(const TurretContext &context, int weapon, const Vector3P &direction) {
  return EnterAimPair(context, weapon, direction, false);
}

bool EntityAIFull::AimWeaponWithLead(const TurretContext &context, int weapon, Target *target) {
  Vector3P direction;
  AimPositionData data;
  if (!CalculateAimDirection(context, weapon, direction, data, target, false)) return false;
  context._weapons->_fire.SetTarget(GetCommanderBrain(), target);
  return AimWeaponDirect(context, weapon, direction);
}

void EntityAIFull::AimWeaponAssisted(const TurretContext &context, int weapon, const Vector3P &direction) {
  _autoAimTarget = nullptr;
  const AIBrain *unit = GetGunnerBrain(context);
  const bool allowed = GetAutoAim(context, weapon);
  // No help in the gunner's optics.
  if (!unit || !allowed || !Glob().config.IsEnabled(DTAutoAim) ||
      (GWorld && GWorld->GetCameraTypeBlended() == World::CamGunner)) {
    AimWeaponDirect(context, weapon, direction);
    return;
  }
  Target *target = FindAimTarget(context, weapon, direction, 1.0f, true);
  if (!target) {
    AimWeaponDirect(context, weapon, direction);
    return;
  }
  Vector3P toTarget;
  AimPositionData data;
  if (!CalculateAimDirection(context, weapon, toTarget, data, target, true)) return;
  const EntityAI *object = target->GetEntity();
  if (!object) return;
  const LODShape *shape = object->GetShape();
  const float tolerance = shape ? shape->_geometrySphere * AimToleranceShare : AimNoShapeRadius;
  const float distance = toTarget.Size();
  const float limit = distance > 0 ? tolerance / distance : std::numeric_limits<float>::infinity();
  Vector3P aim = direction;
  if (!(AngleBetween(direction, toTarget) < limit)) {
    // Onto the edge of the tolerance cone, towards the request.
    const Vector3P u = toTarget.Normalized();
    const Vector3P r = direction.Normalized();
    aim = u + (r - u).Normalized() * limit;
  }
  AimWeapon(context, weapon, aim);
  _autoAimTarget = target;
}

void EntityAIFull::GetAutoAimAngles(const TurretContext &context, AutoAimAxis &heading, AutoAimAxis &elevation,
                                    float weight, float strength) {
  if (!(weight > 0)) return;
  const WeaponsState *weapons = context._weapons;
  const int slot = weapons ? weapons->CheckWeaponIndex(weapons->GetCurrentWeapon()) : -1;
  if (slot >= 0) {
    const MuzzleType *muzzle = weapons->GetSlot(slot)._muzzle.GetRef();
    if (muzzle && !muzzle->_autoAimEnabled) return;
  }
  if (!Glob().config.IsEnabled(DTAutoAim)) return;
  const Vector3P wanted = GetWeaponDirectionWanted(context, slot);
  Target *target = _autoAimTarget.GetLink();
  if (!target) target = FindAimTarget(context, slot, wanted, 4.0f, false);
  const EntityAI *object = target ? target->GetEntity() : nullptr;
  if (!object || slot < 0) return;
  const Vector3P v = VectorWorldToModel(object->Position() - Position());
  Vector3P aimAt;
  object->AimingPosition(aimAt, weapons->GetSlot(slot)._weapon.GetRef());
  Vector3P w = PositionWorldToModel(aimAt) - GetWeaponPosition(context, slot);
  Vector3P aimDirection;
  AimPositionData data;
  const bool known = CalculateAimDirection(context, slot, aimDirection, data, target, true);
  if (known) w = VectorWorldToModel(aimDirection);
  float h = std::atan2(v.X(), w.Z());
  float e = std::atan2(v.Y(), w.Z());
  if (known) {
    const Vector3P d = VectorWorldToModel(wanted);
    const float k = 0.5f * strength;
    h += k * (std::atan2(w.X(), w.Z()) - std::atan2(d.X(), d.Z()));
    e += k * (std::atan2(w.Y(), w.Z()) - std::atan2(d.Y(), d.Z()));
  }
  heading.autoAim = h;
  elevation.autoAim = e;
}

bool EntityAIFull::GetCartridgeEject(const TurretContext &context, int weapon, Matrix4P &transform,
                                     Vector3P &velocity) const {
  transform = MIdentity;
  velocity = VZero;
  const WeaponsState *weapons = context._weapons;
  if (!weapons || weapons->CheckWeaponIndex(weapon) < 0) return false;
  const MuzzleType *muzzle = weapons->GetSlot(weapon)._muzzle.GetRef();
  const LODShape *shape = GetShape();
  if (!muzzle || !shape) return false;
  const int at = muzzle->_model.cartridgeOutPosIndex, end = muzzle->_model.cartridgeOutEndIndex;
  const int memory = shape->FindMemoryLevel();
  if (at < 0 || end < 0 || memory < 0) return false;
  Vector3P p, v;
  AnimatePoint(p, memory, at);
  AnimatePoint(v, memory, end);
  p = Transform().FastTransform(p);
  v = Transform().FastTransform(v);
  velocity = (v - p) * CartridgeSpeedFactor;
  transform.SetDirectionAndUp(GetWeaponDirection(context, weapon), VUp);
  transform.SetPosition(p);
  return true;
}

// ---- ballistics ----

bool BallisticsSolution::Init(EntityAIFull *entity, const TurretContext &context, const Target *target) {
  _entity = entity;
  _context = context;
  _target = target;
  _weapon = -1;
  _magazineType = nullptr;
  _ammoType = nullptr;
  if (!entity || !target || !context._turretType || !context._weapons) return false;
  const WeaponsState &weapons = *context._weapons;
  // A current slot from a saved game or a peer may lie outside the slots:
  // it counts as none selected.
  int slot = weapons.CheckWeaponIndex(weapons.GetCurrentWeapon());
  if (slot < 0) {
    if (weapons.CountSlots() <= 0) return false;
    slot = 0;
  }
  _weapon = slot;
  if (!entity->GunnerKnowsTarget(context, target)) return false;
  const MagazineSlot &magazineSlot = weapons.GetSlot(slot);
  const MuzzleType *muzzle = magazineSlot._muzzle.GetRef();
  if (!muzzle || !muzzle->_ballisticsComputer) return false;
  _magazineType = SlotMagazineType(magazineSlot);
  _ammoType = SlotAmmo(magazineSlot);
  return _magazineType && _ammoType;
}

bool BallisticsSolution::Solve(EntityAIFull *entity, const TurretContext &context, const Target *target) {
  if (!Init(entity, context, target)) {
    _state = NotPossible;
    return false;
  }
  _state = NoSolution;
  _weaponPosition = entity->Transform().FastTransform(entity->GetWeaponPosition(context, _weapon));
  // Without a gunner's unit the aim data gives nothing: the record's
  // position, standing.
  _targetPosition = target->GetPosition();
  Vector3P targetVelocity(0, 0, 0);
  float secondsUnseen = 0;
  bool exact = false;
  entity->GetAimData(_targetPosition, targetVelocity, secondsUnseen, exact, context, target, _weapon);
  _targetSpeed = targetVelocity - entity->GetSpeed();
  const Vector3P relative = _targetPosition - _weaponPosition;
  const Vector3P horizontal(relative.X(), 0, relative.Z());
  // Straight above or below there is no line to fly along.
  if (horizontal.SquareSize() <= SmallestNormalFloat) return false;
  Matrix3P frame;
  frame.SetDirectionAndUp(horizontal, VUp);
  Vector3P local, speed, launch;
  local.SetMultiplyTransposed(frame, relative);
  speed.SetMultiplyTransposed(frame, _targetSpeed);
  launch.SetMultiplyTransposed(frame, entity->GetWeaponDirection(context, _weapon));
  const float distance = local.Z();

  const float initSpeed = _magazineType->GetConfiguredInitSpeed();
  const float h0 = initSpeed * launch.Z();
  // A launch that does not go towards the target never arrives.
  if (!(h0 > 0)) return false;
  const float timeToLive = _ammoType->timeToLive < 0 ? FLT_MAX : _ammoType->timeToLive;
  const float friction = _ammoType->airFriction;
  const float gravity = _ammoType->coefGravity * BallisticsGravity;
  float h = h0, v = initSpeed * launch.Y();
  float time = 0, height = 0, covered = 0;
  bool reached = false;
  for (int step = 0; step < MaxSteps && time <= timeToLive && h >= h0 * BallisticsLeastSpeedShare; ++step) {
    const float remaining = distance - covered;
    const bool final = !(remaining >= h * StepSeconds);
    const float dt = final ? remaining / h : StepSeconds;
    time += dt;
    const float s = std::sqrt(h * h + v * v);
    height += dt * (v - speed.Y());
    covered += dt * (h - speed.Z());
    h += friction * s * h * dt;
    v += dt * (friction * s * v - gravity);
    if (final) {
      reached = true;
      break;
    }
  }
  if (!reached) return false;
  const Vector3P offset(-speed.X() * time, height, distance);
  // The elevation correction would be too steep.
  if (std::fabs(offset.Y() / offset.Z()) > MaxHeightRatio) return false;
  _flightTime = time;
  _aimOffset = offset;
  _state = Solved;
  return true;
}

Matrix3P BallisticsSolution::GetAimOrientation() const {
  if (_state == NotPossible || _state == NoSolution) return M3Identity;
  Matrix3P orientation;
  orientation.SetDirectionAndUp(_aimOffset, VUp);
  return orientation;
}

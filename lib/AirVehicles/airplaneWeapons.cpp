// The airplane's fixed weapons: the lead of the forward gun, the gun
// mount's limits, the fire quality of missiles, bombs, rockets and the gun,
// the attack cost, the shots by ammunition kind, the gun's muzzle effects
// and the AI's fire step.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"

namespace {

const char *const AirplaneWeaponsFile = "lib/AirVehicles/airplaneWeapons.cpp";
// The position the report of an unknown ammunition kind names.
constexpr int AirplaneUnknownAmmoLine = 1;
constexpr const char *AirplaneUnknownAmmo = "Unknown ammo used.";

namespace PlaneWeapons {
constexpr float HalfGravity = 4.9033f;
// The muzzle lead looks 0.05 s back along the relative speed.
constexpr float LeadLookBack = 0.05f;
// A shot without this much squared speed along its line has no flight
// time.
constexpr float LeastShotSpeed2 = 1e-6f;
// The gun mount counts as moved by more than this (radians, in total),
// and as on its line while the limits cut less than this.
constexpr float MountMoved = 1e-6f;
constexpr float MountOnLine = 0.001f;
// Guided missiles: no quality within this distance ahead.
constexpr float GuidedLeastAhead = 100.0f;
// A bomb falls at 0.9 g: height = BombFall t^2, t = sqrt(height x
// BombFallTime2).
constexpr float BombFallTime2 = 0.22660477f;
constexpr float BombFall = 4.4129696f;
constexpr float BombForwardShare = 0.98f;
constexpr float BombHeightMissShare = 0.3f;
constexpr float BombDistanceShare = 0.02f;
constexpr float BombTimeShare = 10.0f;
// The gun's height miss counts three times.
constexpr float GunHeightMissFactor = 3.0f;
constexpr float GunSizeShare = 0.25f;
constexpr float GunSplashFactor = 3.0f;
// A target faster than this (m/s) relative to the airplane doubles the
// tolerance.
constexpr float FastTarget2 = 100.0f;
// The attack cost: none at this distance, 0.01 per metre beyond it, 0.03
// per metre nearer, at most 30; up to 15 for a target off the nose; 0.25
// for a weapon switch.
constexpr float CostDistance = 1000.0f;
constexpr float CostFar = 0.01f;
constexpr float CostNear = 0.03f;
constexpr float CostMax = 30.0f;
constexpr float CostOffNose = 15.0f;
constexpr float CostSwitch = 0.25f;
// The visibility of the target weighs its size so, refreshed every 0.3 s.
constexpr float VisibilitySize = 0.9f;
} // namespace PlaneWeapons

// The skill factor of the commander: 1 for the best, larger for worse.
float PlaneSkillFactor(float ability) { return std::max(1.0f, (ability - 1.0f) * 1.5f + 1.0f); }

// The quality left for a miss against the tolerance: all of it within the
// tolerance, falling linearly to none at twice the tolerance.
float PlaneMissQuality(float miss, float tolerance, float quality) {
  if (miss <= tolerance) return quality;
  if (miss < 2.0f * tolerance) return (2.0f * tolerance - miss) / tolerance * quality;
  return 0.0f;
}

} // namespace

// ---- aiming ---------------------------------------------------------------------------------

bool AirplaneAuto::CalculateAimPosition(const TurretContext &context, int weapon, AimPositionData &data,
                                        const Target *target, bool exact) const {
  data.leadTime = 0;
  Vector3P aim, speed;
  if (!AimSubjectOfSlot(context, weapon, target, exact, aim, speed)) return false;
  const MagazineSlot &slot = context._weapons->GetSlot(weapon);
  const Magazine *magazine = slot._magazine;
  const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  const AirplaneType *type = Type();
  if (!ammo || IsGuidedMissile(ammo) || !type) {
    data.position = aim;
    return true;
  }
  const Vector3P relative = GetSpeed() - speed;
  const Vector3P d = aim - Position() - relative * PlaneWeapons::LeadLookBack;
  const Vector3P v = Transform().Rotate(type->_gunDir * magazineType->GetInitSpeed()) + relative;
  const float v2 = v.SquareSize();
  // A shot that does not move along its line has no flight time.
  const float t = v2 < PlaneWeapons::LeastShotSpeed2 ? 0.0f : std::max(0.0f, v.DotProduct(d) / v2);
  data.position = aim - relative * t;
  data.position[1] += PlaneWeapons::HalfGravity * t * t;
  data.leadTime = t;
  return true;
}

bool AirplaneAuto::CalculateAimDirection(const TurretContext &context, int weapon, Vector3P &direction,
                                         AimPositionData &data, const Target *target, bool exact) {
  if (!CalculateAimPosition(context, weapon, data, target, exact)) return false;
  direction = data.position - Transform().FastTransform(Type() ? Type()->_gunPos : VZero);
  return true;
}

bool AirplaneAuto::AimWeaponDirect(const TurretContext &context, int weapon, const Vector3P &direction) {
  weapon = FirstWeaponSlot(context, weapon);
  if (weapon < 0) return false;
  WeaponsState &weapons = *context._weapons;
  weapons.SelectWeapon(this, weapon);
  const Vector3P local = VectorWorldToModel(direction);
  const float yaw = -std::atan2(local.X(), local.Z());
  const float pitch = std::atan2(local.Y(), std::sqrt(local.X() * local.X() + local.Z() * local.Z()));
  const AirplaneType *type = Type();
  const float wantedYaw = type ? std::clamp(yaw, type->_minGunTurn, std::max(type->_minGunTurn, type->_maxGunTurn)) : yaw;
  const float wantedPitch =
      type ? std::clamp(pitch, type->_minGunElev, std::max(type->_minGunElev, type->_maxGunElev)) : pitch;
  _gunYRotWanted = wantedYaw;
  _gunXRotWanted = wantedPitch;
  if (std::fabs(wantedYaw - _gunYRot) + std::fabs(wantedPitch - _gunXRot) > PlaneWeapons::MountMoved) SetStopped(false);
  const AmmoType *ammo = weapons.GetAmmoType(weapon);
  if (!ammo) return false;
  if (IsGuidedMissile(ammo)) return true;
  return std::fabs(yaw - wantedYaw) + std::fabs(pitch - wantedPitch) < PlaneWeapons::MountOnLine;
}

bool AirplaneAuto::AimWeapon(const TurretContext &context, int weapon, const Vector3P &direction) {
  return AimWeaponDirect(context, weapon, direction);
}

bool AirplaneAuto::AimWeaponAtTarget(const TurretContext &context, int weapon, Target *target) {
  return AimWeaponWithLead(context, weapon, target);
}

Vector3P AirplaneAuto::GetWeaponDirection(const TurretContext &context, int weapon) const {
  const AmmoType *ammo =
      context._weapons && context._weapons->CheckWeaponIndex(weapon) >= 0 ? context._weapons->GetAmmoType(weapon) : nullptr;
  const AirplaneType *type = Type();
  if (!ammo || !type) return Transform().Direction();
  const bool missile = ammo->simulation == AmmoShotMissile || ammo->simulation == AmmoShotRocket;
  // Unguided missiles leave along the model's forward axis.
  if (missile && ammo->maxControlRange < GuidedControlRange) return Transform().Direction();
  if (ammo->simulation == AmmoShotBullet) return Transform().Rotate(type->_gunDir);
  return Transform().Direction();
}

// ---- fire quality and attack cost ---------------------------------------------------------------

float AirplaneAuto::GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact) {
  WeaponsState *state = context._weapons;
  const AirplaneType *type = Type();
  if (!target || !state || !type || state->CheckWeaponIndex(weapon) < 0) return 0.0f;
  EntityAI *object = target->GetEntity();
  const MagazineSlot &slot = state->GetSlot(weapon);
  const Magazine *magazine = slot._magazine;
  const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  if (!object || !ammo || magazine->GetAmmo() <= 0) return 0.0f;
  AIBrain *unit = GetGunnerBrain(context);
  if (!unit || !CanAimAtTarget(context, target)) return 0.0f;
  float quality = 1.0f;
  if (!exact) {
    bool alternative = false;
    const float visibility = GetTargetVisibility(alternative, unit, context, weapon, target, PlaneWeapons::VisibilitySize);
    quality = 1.0f - (1.0f - visibility) * 0.5f;
  }
  Vector3P aim, speed;
  AimSubject(*target, *object, unit, slot._weapon, exact, aim, speed);
  const float skill = PlaneSkillFactor(GetCommanderAbility(1));
  const float size = object->GetAimingSize();
  const Vector3P from = Transform().FastTransform(GetWeaponPosition(context, weapon));
  if (IsGuidedMissile(ammo) && ammo->thrustTime > 0) {
    const Vector3P d = PositionWorldToModel(aim);
    if (d.Z() <= PlaneWeapons::GuidedLeastAhead || std::fabs(d.X()) > d.Z() || std::fabs(d.Y()) > d.Z()) return 0.0f;
    const float h =
        std::clamp(std::min(1.0f - 0.5f * std::fabs(d.X()) / d.Z(), 1.0f - 0.5f * std::fabs(d.Y()) / d.Z()), 0.0f, 1.0f);
    return h * quality >= 0.5f ? h * quality : 0.0f;
  }
  if (IsGuidedMissile(ammo)) {
    // A bomb dropped from at or below the target never reaches it.
    const float height = Position().Y() - aim.Y();
    if (!(height > 0)) return 0.0f;
    const float t = std::sqrt(height * PlaneWeapons::BombFallTime2);
    Vector3P impact = from + GetSpeed() * (t * PlaneWeapons::BombForwardShare);
    impact[1] -= PlaneWeapons::BombFall * t * t;
    Vector3P miss = impact - (aim + speed * t);
    miss[1] *= PlaneWeapons::BombHeightMissShare;
    const float tolerance = size * skill + PlaneWeapons::BombDistanceShare * skill * aim.Distance(Position()) +
                            ammo->indirectHitRange + PlaneWeapons::BombTimeShare * t;
    return PlaneMissQuality(miss.Size(), tolerance, quality);
  }
  const Vector3P d = aim - from;
  const Vector3P relative = speed - GetSpeed();
  const Vector3P v = Transform().Rotate(type->_gunDir * magazineType->GetInitSpeed()) - relative;
  const float v2 = v.SquareSize();
  const float t = v2 < PlaneWeapons::LeastShotSpeed2 ? 0.0f : v.DotProduct(d) / v2;
  const Vector3P p = aim + relative * t;
  const float length = p.Distance(from);
  Vector3P miss = from + GetWeaponDirection(context, weapon) * length - p;
  miss[1] = (miss.Y() - PlaneWeapons::HalfGravity * t * t) * PlaneWeapons::GunHeightMissFactor;
  float wideX = 1, wideY = 1;
  if (slot._muzzle) slot._muzzle->GetAIDispersion(wideX, wideY, std::max(GetCommanderAbility(1), 1.0f));
  const float dispersion = slot._mode ? slot._mode->_dispersion : 0.0f;
  float tolerance = std::max(wideX, wideY) * dispersion * skill * length * 0.5f +
                    skill * size * PlaneWeapons::GunSizeShare + PlaneWeapons::GunSplashFactor * ammo->indirectHitRange;
  if (relative.SquareSize() > PlaneWeapons::FastTarget2) tolerance *= 2.0f;
  return PlaneMissQuality(miss.Size(), tolerance, quality);
}

float AirplaneAuto::TargetAimFactor(const TurretContext &context, int weapon, float &cost, const Target *target) const {
  cost = 0;
  if (target) {
    const Vector3P d = target->AimingPosition() - Position();
    const float r = d.Size();
    float c = PlaneWeapons::CostMax;
    if (r > 0)
      c = r > PlaneWeapons::CostDistance ? (r - PlaneWeapons::CostDistance) * PlaneWeapons::CostFar
                                         : (PlaneWeapons::CostDistance - r) * PlaneWeapons::CostNear;
    c = std::clamp(c, 0.0f, PlaneWeapons::CostMax);
    const float cosine = r > 0 ? d.DotProduct(Transform().Direction()) / r : 1.0f;
    cost = c + PlaneWeapons::CostOffNose * (1.0f - std::max(0.0f, cosine));
  }
  if (!context._weapons || context._weapons->GetCurrentWeapon() != weapon) cost += PlaneWeapons::CostSwitch;
  return 1.0f;
}

// ---- firing -------------------------------------------------------------------------------

bool AirplaneAuto::Fire(const TurretContext &context, int slot, Object *target) {
  if (IsSimulationSuspended()) return false;
  WeaponsState *state = context._weapons;
  if (!state || state->CheckWeaponIndex(slot) < 0) return false;
  if (!IsWeaponReady(*state, slot) || !CanFireFrom(context)) return false;
  // Held across the shot, which may run scripts.
  Ref<Magazine> magazine = state->GetSlot(slot)._magazine;
  if (!magazine) return false;
  FireReport report;
  if (!CreateShot(context, slot, magazine, target, false, &report)) return false;
  FireWeaponAndNotify(context, slot, target, report.direction);
  return true;
}

bool AirplaneAuto::LaunchWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool) {
  return CreateShot(context, slot, magazine, target, false);
}

bool AirplaneAuto::CreateShot(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool remote,
                              FireReport *report, const Vector3P *remoteMuzzle) {
  const AmmoType *ammo =
      context._weapons && context._weapons->CheckWeaponIndex(slot) >= 0 ? context._weapons->GetAmmoType(slot) : nullptr;
  const AirplaneType *type = Type();
  if (!ammo || !type) return false;
  FireReport unused;
  FireReport &out = report ? *report : unused;
  out.origin = Position();
  out.detectability = std::max(ammo->visibleFire, ammo->audibleFire);
  out.direction = Vector3P(0, 0, 1);
  const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
  const Vector3P velocity(0, 0, magazineType ? magazineType->GetInitSpeed() : 0.0f);
  switch (ammo->simulation) {
  case AmmoNone: return false;
  case AmmoShotMissile:
  case AmmoShotRocket: {
    if (remote) return false;
    // A guided missile leaves from the proxy that carries it; without one
    // (and for unguided ones) the rocket points take turns.
    bool found = false;
    const Matrix4P proxy =
        IsGuidedMissile(ammo) ? GetMissileProxyTransform(GetMissileIndex(context, slot), found) : MIdentity;
    Vector3P point = proxy.Position();
    if (found) {
      out.direction = Transform().Rotate(proxy.Direction());
    } else {
      point = _rocketSide ? type->_rRocketPos : type->_lRocketPos;
      _rocketSide = !_rocketSide;
      out.direction = Transform().Direction();
    }
    return FireMissile(context, slot, point, out.direction, velocity, target);
  }
  case AmmoShotBullet: {
    const Vector3P position = remote && remoteMuzzle ? *remoteMuzzle : type->_gunPos;
    out.direction = Transform().Rotate(type->_gunDir);
    return FireBullet(context, slot, position, out.direction, target, remote);
  }
  default: LogErrorLine("%s(%d) : %s", AirplaneWeaponsFile, AirplaneUnknownAmmoLine, AirplaneUnknownAmmo); return false;
  }
}

void AirplaneAuto::FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                              bool launch) {
  WeaponsState *state = context._weapons;
  const bool valid = state && state->CheckWeaponIndex(slot) >= 0 && magazine &&
                     state->GetSlot(slot)._magazine.GetRef() == magazine;
  const MagazineType *magazineType = valid ? magazine->GetType() : nullptr;
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  if (ammo && ammo->simulation == AmmoShotBullet && IsInRangeOfCamera(FLT_MAX)) StartGunFlash(*state, slot, true);
  Airplane::FireWeapon(context, slot, magazine, target, launch);
}

void AirplaneAuto::AIFire(const TurretContext &context) {
  if (!context._weapons) return;
  WeaponsState &weapons = *context._weapons;
  Target *target = weapons._fire._fireTarget.GetLink();
  if (target) AIFireAtTarget(context, weapons.GetCurrentWeapon(), target, false);
}

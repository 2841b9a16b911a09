// The gunnery of ground and water vehicles: the ballistic flight used for
// the lead, the machine-gun flash phase, the AI's turn limits and the
// elevation reach of the turret.
#include "lib/Vehicles/tankOrCarWeapons.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Vehicles/tankOrCar.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {
// Seconds per flight step. GravityStep already has this factor multiplied in, so the two have to
// change together.
constexpr float BallisticStep = 0.2f;
// Standard gravity times the step.
constexpr float GravityStep = 1.9613199f;
constexpr float FullTurn = 6.2831855f;
}  // namespace

// Flies the shot in steps and measures its progress along the straight line from gun to point. It
// fails when the time to live or the step limit runs out, or when the speed along the line drops
// below a hundredth of the initial speed. At 100 m/s, without friction, with gravityCoef 1 and a
// point 50 m off at equal height, two steps cover 40 m and the last 10 m take 0.1 s: time 0.5 s,
// drop about 0.785 m.
bool FlyBallistic(const Vector3P &from, const Vector3P &to, const BallisticShot &shot, BallisticLead &lead) {
  const Vector3P d = (to - from).Normalized();
  const float minSpeed = 0.01f * shot.initSpeed;
  Vector3P v = d * shot.initSpeed;
  Vector3P x = from;
  float t = 0;
  float life = shot.timeToLive;
  float along = v.DotProduct(d);
  float remaining = (to - x).DotProduct(d);
  float stepLength = BallisticStep * along;
  if (along < minSpeed) return false;
  for (int step = 0;; ++step) {
    // Life is tested before the step, so a time to live of 0.5 s still flies three steps (0.5, 0.3
    // and 0.1 left) and is refused at -0.1.
    if (life < 0 || step >= MaxBallisticSteps) return false;
    if (stepLength > remaining) break;
    x += v * BallisticStep;
    t += BallisticStep;
    life -= BallisticStep;
    // The friction term is added, so a negative airFriction is what slows the shot, by an amount
    // growing with the square of its speed.
    v += v * (BallisticStep * v.Size() * shot.airFriction);
    v[1] -= shot.gravityCoef * GravityStep;
    along = v.DotProduct(d);
    remaining = (to - x).DotProduct(d);
    stepLength = BallisticStep * along;
    if (along < minSpeed) return false;
  }
  // The part of a step left to the point; none when the shot has no speed
  // along the line (a point it started on).
  const float f = along > 0 ? remaining / along : 0.0f;
  lead.time = t + f;
  // Positive when the shot would pass below the point; CalculateAimPosition raises its aim by this
  // much.
  lead.drop = to.Y() - (x.Y() + v.Y() * f);
  return true;
}

// Each third of the range 0 to 1 gives one phase: 0.5 becomes 1.5 and so phase 1. The clamp holds
// a random of exactly 1, which would give 3, at 2.
int MachineGunFlashPhase(float random) {
  const int phase = static_cast<int>(std::floor(3.0f * random - 0.5f + 0.5f));
  return std::clamp(phase, 0, 2);
}

void TankOrCar::GetAIGunTurnLimits(float &minimal, float &maximal, const TurretContext &, int) const {
  minimal = -FullTurn;
  maximal = FullTurn;
}

// Rates a model-space direction by its slope against the turret's elevation limit: 1 up to five
// sixths of the limit, then falling evenly to 0 at the limit. With a 45 degree limit (slope 1), a
// rise of 0.9 per metre gives 6 - 5.4 = 0.6.
float TankOrCar::FireAngleInRange(const TurretContext &context, int weapon, const Vector3P &direction) const {
  const float h2 = direction.X() * direction.X() + direction.Z() * direction.Z();
  // Straight up or down there is no horizontal part, and the slope below would divide by zero.
  if (h2 == 0) return 0;
  if (!context._turretType) return Transport::FireAngleInRange(context, weapon, direction);
  const float dy = direction.Y();
  // The limits are kept as angles; the test compares slopes.
  const float limit =
      std::tan(dy >= 0 ? context._turretType->GetMaxElev() : context._turretType->GetMinElev());
  if (limit * limit * h2 < dy * dy) return 0;
  const float h = h2 * InvSqrt(h2);
  return std::min(1.0f, 6.0f - 6.0f * dy / (h * limit));
}

void TankOrCar::FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                           bool launch) {
  WeaponsState *state = context._weapons;
  // Leaving at one of these checks skips the base class's firing too, not just the flash and
  // smoke.
  if (!state || state->CheckWeaponIndex(slot) < 0 || !magazine) return;
  const MagazineSlot &magazineSlot = state->GetSlot(slot);
  if (magazineSlot._magazine.GetRef() != magazine) return;
  const MagazineType *magazineType = magazine->GetType();
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  if (!ammo) return;
  if (IsInRangeOfCamera(FLT_MAX)) {
    // "shotFromTurret" and the fire light are kept by the weapon type.
    const WeaponType *weapon = magazineSlot._weapon;
    const bool fromTurret = weapon && weapon->ShotFromTurret();
    if (ammo->simulation == AmmoShotShell) {
      state->_gunClouds.Start(1.5f);
      state->_gunFire.Start(0.1f, 1.0f, false);
      _fireDustTimeLeft = 1.0f;
      _invFireDustTimeTotal = 1.0f;
    } else if (ammo->simulation == AmmoShotBullet && fromTurret) {
      state->_gunClouds.Start(0.1f);
    } else if (ammo->simulation == AmmoShotBullet) {
      state->_mGunClouds.Start(0.1f);
      const float duration = weapon ? weapon->GetFireLightDuration() : 0.0f;
      const float intensity = weapon ? weapon->GetFireLightIntensity() : 0.0f;
      if (duration > 0 && intensity > 0)
        state->_mGunFire.Start(duration, intensity, true);
      else
        state->_mGunFire.Start(0.1f, 0.012f, true);
      state->_mGunFireUntilFrame = (GWorld ? GWorld->GetFrameNumber() : 0) + 1;
      state->_mGunFireTime = Time(Glob().time);
      // Draws again until the phase differs from the last one, so two shots in a row do not show
      // the same flash. The loop ends because MachineGunFlashPhase has three possible results.
      const int32_t previous = state->_mGunFirePhase;
      int32_t phase = previous;
      while (phase == previous) phase = MachineGunFlashPhase(GRandGen.NextFloat());
      state->_mGunFirePhase = phase;
    }
  }
  Transport::FireWeapon(context, slot, magazine, target, launch);
}

Vector3P TankOrCar::GetWeaponDirection(const TurretContext &context, int weapon) const {
  if (!context._turretType) return Transform().Direction();
  // GetTurretTransform answers in model space, so the direction is turned by the turret first and
  // by the vehicle's own transform last.
  const Matrix4P turret = context._turret ? GetTurretTransform(*context._turret) : MIdentity;
  const AmmoType *ammo = nullptr;
  if (context._weapons && context._weapons->CheckWeaponIndex(weapon) >= 0) {
    const Magazine *magazine = context._weapons->GetSlot(weapon)._magazine;
    const MagazineType *type = magazine ? magazine->GetType() : nullptr;
    ammo = type ? type->GetAmmo() : nullptr;
  }
  const bool missile = ammo && ammo->simulation == AmmoShotMissile && _tankOrCarType;
  const Vector3P model = turret.Rotate(missile ? _tankOrCarType->GetMissileDir() : context._turretType->GetGunDir());
  return Transform().Rotate(model);
}

// Finds where to point so the shot meets a moving target: the present aim point, raised by the
// ballistic drop, then shifted by the relative speed. On failure data is left untouched.
bool TankOrCar::CalculateAimPosition(const TurretContext &context, int weapon, AimPositionData &data,
                                     const Target *target, bool exact) const {
  WeaponsState *state = context._weapons;
  if (!state || !target) return false;
  if (weapon < 0) weapon = 0;
  if (state->CheckWeaponIndex(weapon) < 0) return false;
  const MagazineSlot &slot = state->GetSlot(weapon);
  const Magazine *magazine = slot._magazine;
  const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  const AIBrain *observer = context._gunner ? context._gunner->GetUnit() : nullptr;
  Vector3P aim = target->GetAimPosition(observer, slot._weapon, false, nullptr);
  const Vector3P targetSpeed = target->GetSpeed(observer);
  const Vector3P from = Position();
  float t = magazineType ? from.Distance(aim) * magazineType->GetInvInitSpeed() : 0.0f;
  // Missiles get no flight time, so their lead below is the 0.25 s minimum.
  if (ammo && ammo->simulation == AmmoShotMissile) t = 0;
  if (ammo && ammo->simulation != AmmoShotMissile) {
    BallisticShot shot;
    shot.initSpeed = magazineType->GetInitSpeed();
    shot.timeToLive = ammo->timeToLive;
    shot.airFriction = ammo->airFriction;
    shot.gravityCoef = ammo->coefGravity;
    BallisticLead lead;
    if (!FlyBallistic(from, aim, shot, lead)) return false;
    t = lead.time;
    aim[1] += lead.drop;
  }
  if (magazineType) {
    Vector3P relative = targetSpeed - GetSpeed();
    const float maxLead = magazineType->GetMaxLeadSpeed();
    // Capping the length keeps the direction of the lead while limiting it to the speed the
    // magazine type allows for.
    if (relative.SquareSize() > maxLead * maxLead) relative = relative.Normalized() * maxLead;
    // A flight of 0.5 s leads by 0.6 s, so 10 m/s of relative speed moves the aim 6 m; a flight of
    // 0.05 s is held at 0.25 s.
    aim += relative * std::max(t + 0.1f, 0.25f);
  }
  data.position = aim;
  return true;
}

float TankOrCar::GetAimingQuality(const TurretContext &context, int weapon, const Target *record,
                                  float &readyDelay) const {
  // Set before the first return, so the caller gets a delay even when the quality is 0.
  readyDelay = context._weapons && context._weapons->GetCurrentWeapon() != weapon ? 0.5f : 0.0f;
  if (!record) return 0;
  const AIBrain *observer = context._gunner ? context._gunner->GetUnit() : nullptr;
  const WeaponType *weaponType = context._weapons && context._weapons->CheckWeaponIndex(weapon) >= 0
                                     ? context._weapons->GetSlot(weapon)._weapon.GetRef()
                                     : nullptr;
  const Vector3P aim = record->GetAimPosition(observer, weaponType, false, nullptr);
  return FireAngleInRange(context, weapon, PositionWorldToModel(aim));
}

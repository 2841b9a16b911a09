// The gunnery of ground and water vehicles: where the weapons sit and
// point, the aim point with ballistic lead, how well the weapon is aimed,
// turning the turret, and firing: the checks, the shot by ammunition kind
// with the main gun's recoil, and the muzzle effects.
#include "lib/GroundVehicles/tankOrCarWeapons.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace {
// The time step, in seconds, of the flight FlyBallistic simulates. GravityStep has this value
// multiplied in as a literal, so changing one without the other would bend the path with the wrong
// gravity.
constexpr float BallisticStep = 0.2f;
// Standard gravity times the step.
constexpr float GravityStep = 1.9613199f;
constexpr float FullTurn = 6.2831855f;
// A target object smaller than this (its model's radius) is aimed at on
// the ground beneath it.
constexpr float SmallTargetSize = 1.5f;
// The share of the shell's momentum (hit x initial speed) the gun recoils
// with: 1 / 52.
constexpr float RecoilShare = 0.01923077f;
// The fire sounds are drawn from this first part of their probabilities.
constexpr float FireSoundRange = 0.33333f;
const char *const TankOrCarWeaponsFile = "lib/GroundVehicles/tankOrCarWeapons.cpp";

// The slot's ammunition, null for a bad slot or one without.
const AmmoType *SlotAmmoOf(const TurretContext &context, int weapon) {
  // The index is checked before GetSlot is called. A null answer leads each caller to its own
  // fallback: CreateShot makes no shot, GetWeaponPosition gives the weapon centre and
  // WeaponRestDirection gives the main gun.
  if (!context._weapons || context._weapons->CheckWeaponIndex(weapon) < 0) return nullptr;
  const Magazine *magazine = context._weapons->GetSlot(weapon)._magazine;
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  return type ? type->GetAmmo() : nullptr;
}

// Reads the weapon in the slot, not its ammunition. For bullets it decides between the main gun
// and the machine gun as the place the shot leaves from.
bool ShotFromTurret(const TurretContext &context, int weapon) {
  if (!context._weapons || context._weapons->CheckWeaponIndex(weapon) < 0) return false;
  const WeaponType *type = context._weapons->GetSlot(weapon)._weapon;
  return type && type->ShotFromTurret();
}

// A slot below 0 is the first one; -1 when there is none.
int FirstSlotFor(const TurretContext &context, int weapon) {
  // Only negative numbers are mapped to slot 0; a number past the end still goes through the index
  // check. Callers that get a slot of 0 or more also know that the weapons state exists.
  if (!context._weapons) return -1;
  return context._weapons->CheckWeaponIndex(weapon < 0 ? 0 : weapon);
}
}  // namespace

// Flies the shot in fixed steps, fired straight at the point, and measures progress as the
// projection onto that line. Example: 100 m/s, no friction, gravity coefficient 1, a level point
// 90 m away. Four steps cover 80 m in 0.8 s, the last 10 m take 0.1 s, and the shot arrives 3.14 m
// low, so time is 0.9 and drop is 3.14. On failure lead is left untouched.
bool FlyBallistic(const Vector3P &from, const Vector3P &to, const BallisticShot &shot, BallisticLead &lead) {
  const Vector3P d = (to - from).Normalized();
  // A shot whose speed along the line falls below one hundredth of its initial speed has stalled
  // or turned away, and is given up as unable to reach the point.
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
    // Tested at the start of each pass. The step cap ends the loop even for ammunition with a very
    // long life.
    if (life < 0 || step >= MaxBallisticSteps) return false;
    // Stops before the step that would pass the point; the remainder is covered below in one
    // partial step, so the time is not rounded to multiples of 0.2 s.
    if (stepLength > remaining) break;
    // The position moves with the velocity from before this step's friction and gravity.
    // Reordering these lines would change each drop and lead time computed here.
    x += v * BallisticStep;
    t += BallisticStep;
    life -= BallisticStep;
    // Drag grows with the square of the speed, and the coefficient must be negative to slow the
    // shot. Example: at 500 m/s with -0.001 the factor is 0.2 x 500 x -0.001 = -0.1, which leaves
    // 450 m/s.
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
  // Positive when the shot arrives below the point, so the caller adds it to the aim height.
  lead.drop = to.Y() - (x.Y() + v.Y() * f);
  return true;
}

int MachineGunFlashPhase(float random) {
  const int phase = static_cast<int>(std::floor(3.0f * random - 0.5f + 0.5f));
  return std::clamp(phase, 0, 2);
}

void TankOrCar::GetAIGunTurnLimits(float &minimal, float &maximal, const TurretContext &, int) const {
  minimal = -FullTurn;
  maximal = FullTurn;
}

float TankOrCar::FireAngleInRange(const TurretContext &context, int weapon, const Vector3P &direction) const {
  // The squared horizontal length. The direction need not be of unit length, because only the
  // ratio of height to horizontal distance counts.
  const float h2 = direction.X() * direction.X() + direction.Z() * direction.Z();
  // Stands before the turret test, so a vertical direction gives 0 without a turret type as well,
  // and the division below never sees a zero length.
  if (h2 == 0) return 0;
  if (!context._turretType) return Transport::FireAngleInRange(context, weapon, direction);
  const float dy = direction.Y();
  // The limits are kept as angles; the test compares slopes.
  const float limit =
      std::tan(dy >= 0 ? context._turretType->GetMaxElev() : context._turretType->GetMinElev());
  // Compares squares, which avoids a root for directions beyond the limit. The sign is lost here,
  // but the limit was already chosen by the side the direction lies on.
  if (limit * limit * h2 < dy * dy) return 0;
  const float h = h2 * InvSqrt(h2);
  // Example: with a limit slope of 0.3 and 100 m of horizontal distance the highest reach is 30 m.
  // A height of 15 m gives 3, cut to 1; 27 m gives 6 - 5.4 = 0.6; 30 m gives 0. Downwards both the
  // height and a negative limit change sign, so the ratio stays positive.
  return std::min(1.0f, 6.0f - 6.0f * dy / (h * limit));
}

void TankOrCar::FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                           bool launch) {
  WeaponsState *state = context._weapons;
  if (!state || state->CheckWeaponIndex(slot) < 0 || !magazine) return;
  const MagazineSlot &magazineSlot = state->GetSlot(slot);
  // Compared by identity, not by type: another magazine of the same type in the slot does not
  // count.
  if (magazineSlot._magazine.GetRef() != magazine) return;
  const MagazineType *magazineType = magazine->GetType();
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  if (!ammo) return;
  // Only the effects depend on the camera; the base's step at the end also runs for a shot out of
  // range.
  if (IsInRangeOfCamera(FLT_MAX)) {
    // "shotFromTurret" and the fire light are kept by the weapon type.
    const WeaponType *weapon = magazineSlot._weapon;
    const bool fromTurret = weapon && weapon->ShotFromTurret();
    if (ammo->simulation == AmmoShotShell) {
      state->_gunClouds.Start(1.5f);
      state->_gunFire.Start(0.1f, 1.0f, false);
      // The time left and the inverse of the total are set as a pair, so that their product starts
      // at 1. A different duration needs both changed.
      _fireDustTimeLeft = 1.0f;
      _invFireDustTimeTotal = 1.0f;
    } else if (ammo->simulation == AmmoShotBullet && fromTurret) {
      state->_gunClouds.Start(0.1f);
    } else if (ammo->simulation == AmmoShotBullet) {
      // The lambda must stay without captures, since it is passed as a plain function pointer.
      StartMachineGunFlash(*state, slot, [](int32_t previous) {
        // Draws again until the phase differs from the last one, so two successive shots do not
        // show the same flash frame. This relies on MachineGunFlashPhase having more than one
        // possible result.
        int32_t phase = previous;
        while (phase == previous) phase = MachineGunFlashPhase(GRandGen.NextFloat());
        return phase;
      });
    }
  }
  Transport::FireWeapon(context, slot, magazine, target, launch);
}

// The slot must already be checked, as FireWeapon does; it is used here without a test. A slot
// without a weapon gets the default light.
void TankOrCar::StartMachineGunFlash(WeaponsState &state, int slot, int32_t (*nextPhase)(int32_t previous)) {
  const WeaponType *weapon = state.GetSlot(slot)._weapon;
  state._mGunClouds.Start(0.1f);
  const float duration = weapon ? weapon->GetFireLightDuration() : 0.0f;
  const float intensity = weapon ? weapon->GetFireLightIntensity() : 0.0f;
  if (duration > 0 && intensity > 0)
    state._mGunFire.Start(duration, intensity, true);
  else
    state._mGunFire.Start(0.1f, 0.012f, true);
  state._mGunFireUntilFrame = (GWorld ? GWorld->GetFrameNumber() : 0) + 1;
  state._mGunFireTime = Time(Glob().time);
  state._mGunFirePhase = nextPhase(state._mGunFirePhase);
}

Vector3P TankOrCar::GetHolderEyeDirection(const TurretContext &context) const {
  if (!context._turretType) return Transform().Direction();
  // A seat with a turret type but no turret uses the identity, so the directions and points of the
  // type are taken as they stand in the model. The other weapon methods follow the same rule.
  const Matrix4P turret = context._turret ? GetTurretTransform(*context._turret) : MIdentity;
  return Transform().Rotate(turret.Direction());
}

Vector3P TankOrCar::GetGunnerEyeDirection(const TurretContext &context) const {
  // Tests the turret itself rather than its type, because the wanted angles are kept by the
  // turret. The parent orientation is passed in, so the result is not turned by the vehicle's
  // transform again, unlike in GetHolderEyeDirection.
  if (!context._turret) return Transform().Direction();
  return context._turret->GetWantedOrientation(TurretParentOrientation(context._turret)).Direction();
}

// The model-space direction of the slot's weapon before its turret turns
// it: a missile's launch direction, the machine gun for bullets, else the
// main gun.
Vector3P TankOrCar::WeaponRestDirection(const TurretContext &context, int weapon) const {
  // Callers must have checked the turret type: it is used without a test for everything but a
  // missile that takes its direction from the vehicle's type.
  const AmmoType *ammo = SlotAmmoOf(context, weapon);
  if (ammo && ammo->simulation == AmmoShotMissile && _tankOrCarType) return _tankOrCarType->GetMissileDir();
  if (ammo && ammo->simulation == AmmoShotBullet) return context._turretType->GetMachineGunDir();
  return context._turretType->GetGunDir();
}

Vector3P TankOrCar::GetWeaponDirection(const TurretContext &context, int weapon) const {
  if (!context._turretType) return Transform().Direction();
  const Matrix4P turret = context._turret ? GetTurretTransform(*context._turret) : MIdentity;
  // Two turns in order: the turret's within the model, then the vehicle's into the world.
  // Directions are rotated only; a full transform would add the positions to them.
  return Transform().Rotate(turret.Rotate(WeaponRestDirection(context, weapon)));
}

Vector3P TankOrCar::GetWeaponAimDirection(const TurretContext &context, int weapon) const {
  if (!context._turretType) return Transform().Direction();
  const Matrix3P aim = context._turret
                           ? context._turret->GetWantedOrientation(TurretParentOrientation(context._turret))
                           : Transform().Orientation();
  // The aim already contains the parent's orientation, so the vehicle's is not applied on top.
  // Without a turret the matrix is the vehicle's own orientation, which gives the same result as
  // GetWeaponDirection.
  return aim * WeaponRestDirection(context, weapon);
}

Vector3P TankOrCar::GetWeaponCenter(const TurretContext &context) const {
  return context._turretType ? context._turretType->GetWeaponCenter() : VZero;
}

Vector3P TankOrCar::GetWeaponPosition(const TurretContext &context, int weapon) const {
  const AmmoType *ammo = SlotAmmoOf(context, weapon);
  // Without ammunition there is no kind to choose a muzzle by, and without a turret type there are
  // no gun points to turn, so the untransformed centre is given.
  if (!ammo || !context._turretType) return GetWeaponCenter(context);
  const Matrix4P turret = context._turret ? GetTurretTransform(*context._turret) : MIdentity;
  if (ammo->simulation == AmmoShotMissile && _tankOrCarType)
    return turret.FastTransform(_tankOrCarType->GetMissilePos());
  // A bullet shot from the turret fails this test and goes on to the main gun's position below.
  if (ammo->simulation == AmmoShotBullet && !ShotFromTurret(context, weapon))
    return turret.FastTransform(context._turretType->GetMachineGunPos());
  return turret.FastTransform(context._turretType->GetGunPos());
}

bool TankOrCar::CalculateAimPosition(const TurretContext &context, int weapon, AimPositionData &data,
                                     const Target *target, bool exact) const {
  // Cleared first, so that a failed call and a missile both leave a lead time of 0.
  data.leadTime = 0;
  WeaponsState *state = context._weapons;
  if (!state || !target) return false;
  weapon = FirstSlotFor(context, weapon);
  if (weapon < 0 || !CanAimAtTarget(context, target)) return false;
  const MagazineSlot &slot = state->GetSlot(weapon);
  const Magazine *magazine = slot._magazine;
  const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  const AIBrain *observer = context._gunner ? context._gunner->GetUnit() : nullptr;
  Vector3P aim = target->GetAimPosition(observer, slot._weapon, false, nullptr);
  const Vector3P targetSpeed = target->GetSpeed(observer);
  const Vector3P from = Position();
  // A first estimate from the straight distance. It survives only for a magazine type without
  // ammunition: missiles reset it to 0 and other shots replace it with the simulated time.
  float t = magazineType ? from.Distance(aim) * magazineType->GetInvInitSpeed() : 0.0f;
  if (ammo && ammo->simulation == AmmoShotMissile) {
    t = 0;
  } else if (ammo && ammo->simulation != AmmoShotBullet) {
    // Small targets are aimed at on the ground beneath them.
    const Object *object = target->GetEntity();
    if (object && object->GetRadius() < SmallTargetSize && GLandscape) aim[1] = GLandscape->SurfaceY(aim.X(), aim.Z());
  }
  if (ammo && ammo->simulation != AmmoShotMissile) {
    BallisticShot shot;
    shot.initSpeed = magazineType->GetConfiguredInitSpeed();
    shot.timeToLive = ammo->timeToLive;
    shot.airFriction = ammo->airFriction;
    shot.gravityCoef = ammo->coefGravity;
    BallisticLead lead;
    // The flight is computed to the point as already lowered for small targets, so the drop fits
    // the height really aimed at. A failure leaves the position in data unwritten.
    if (!FlyBallistic(from, aim, shot, lead)) return false;
    t = lead.time;
    // The flight is simulated once; it is not repeated for the raised point or for the lead added
    // below.
    aim[1] += lead.drop;
    data.leadTime = t;
  }
  if (magazineType) {
    // The vehicle's own speed is subtracted, so a target moving alongside at the same velocity
    // needs no lead.
    Vector3P relative = targetSpeed - GetSpeed();
    const float maxLead = magazineType->GetMaxLeadSpeed();
    if (relative.SquareSize() > maxLead * maxLead) relative = relative.Normalized() * maxLead;
    // Example: a relative speed of 30 m/s with a maximum of 20 is cut to 20, and a flight of 0.9 s
    // leads by 20 x 1.0 = 20 m. A flight of 0.1 s would give 0.2 s and is raised to 0.25 s, or 5
    // m. Missiles, with a time of 0, get that minimum too.
    aim += relative * std::max(t + 0.1f, 0.25f);
  }
  data.position = aim;
  return true;
}

float TankOrCar::GetAimingQuality(const TurretContext &context, int weapon, const Target *record,
                                  float &readyDelay) const {
  // Written before the first return, so the caller gets a delay even without a record.
  readyDelay = context._weapons && context._weapons->GetCurrentWeapon() != weapon ? 0.5f : 0.0f;
  if (!record) return 0;
  const AIBrain *observer = context._gunner ? context._gunner->GetUnit() : nullptr;
  const WeaponType *weaponType = context._weapons && context._weapons->CheckWeaponIndex(weapon) >= 0
                                     ? context._weapons->GetSlot(weapon)._weapon.GetRef()
                                     : nullptr;
  const Vector3P aim = record->GetAimPosition(observer, weaponType, false, nullptr);
  // The aim point in model space serves as the direction from the model's origin; FireAngleInRange
  // accepts it at its full length.
  return FireAngleInRange(context, weapon, PositionWorldToModel(aim));
}

bool TankOrCar::CalculateAimDirection(const TurretContext &context, int weapon, Vector3P &direction,
                                      AimPositionData &data, const Target *target, bool exact) {
  weapon = FirstSlotFor(context, weapon);
  if (weapon < 0) return false;
  return Transport::CalculateAimDirection(context, weapon, direction, data, target, exact);
}

bool TankOrCar::AimWeaponDirect(const TurretContext &context, int weapon, const Vector3P &direction) {
  weapon = FirstSlotFor(context, weapon);
  if (weapon < 0) return false;
  // Refuses before the slot is selected, so a gunner who cannot aim leaves the current weapon as
  // it was. The check is skipped without a turret type or a gunner.
  if (context._turretType && context._gunner && !GunnerMayFire(context)) return false;
  context._weapons->SelectWeapon(this, weapon);
  // Without a turret the call still succeeds: the slot is selected and nothing is turned.
  if (context._turret) AimTurretAlong(context, direction);
  return true;
}

bool TankOrCar::AimWeapon(const TurretContext &context, int weapon, const Vector3P &direction) {
  return AimWeaponDirect(context, weapon, direction);
}

bool TankOrCar::AimWeaponAtTarget(const TurretContext &context, int weapon, Target *target) {
  return AimWeaponWithLead(context, weapon, target);
}

float TankOrCar::GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact) {
  AimReadiness readiness;
  float answer = 0.0f;
  // True means the answer is already decided. Past this point the ammunition, the gunner and the
  // object from the readiness data are used without further tests.
  if (CheckAimReadiness(readiness, answer, context, weapon, target, exact)) return answer;
  const AmmoType &ammo = *readiness.ammo;
  const Vector3P weaponDirection = GetWeaponDirection(context, weapon);
  // GetWeaponPosition answers in model space, so it is brought into the world to match the weapon
  // direction.
  if (ammo.simulation == AmmoShotMissile || ammo.simulation == AmmoShotRocket)
    return GuidedAimFactor(readiness, Transform().FastTransform(GetWeaponPosition(context, weapon)),
                           weaponDirection);

  const float distance = readiness.aim.position.Distance(Position());
  Vector3P aimDirection;
  AimPositionData data;
  if (!CalculateAimDirection(context, weapon, aimDirection, data, target, exact)) return 0.0f;
  const float c = weaponDirection.CosAngle(aimDirection);
  // At a right angle or more the tangent no longer measures a miss, so the weapon counts as not
  // aimed.
  if (c <= 0) return 0.0f;
  // The tangent is worked out from the cosine. Example: at 1000 m a cosine of 0.9998 gives about
  // 0.02, a miss of 20 m. A cosine rounded above 1 would put a negative number under the root,
  // hence the separate case.
  const float miss = c >= 1 ? 0.0f : distance * std::sqrt(1 - c * c) / c;
  AIBrain *unit = context._gunner->GetUnit();
  // An exact query uses the object's real speed, otherwise the speed the record gives for this
  // gunner's unit.
  const Vector3P targetSpeed = exact ? readiness.object->GetSpeed() : target->GetSpeed(unit);
  const Vector3P relativeSpeed = targetSpeed - GetSpeed();
  return AimTolerance(readiness, distance, relativeSpeed) > miss ? readiness.factor : 0.0f;
}

bool TankOrCar::Fire(const TurretContext &context, int slot, Object *target) {
  if (NetworkManager::GetInstance().IsClientBlocked()) return false;
  WeaponsState *state = context._weapons;
  if (!state || state->CheckWeaponIndex(slot) < 0) return false;
  const MagazineSlot &magazineSlot = state->GetSlot(slot);
  // The magazine types a weapon takes are listed by its muzzles.
  const MuzzleType *muzzle = magazineSlot._muzzle;
  // Handled before the readiness and magazine checks, because such a weapon has no magazine to
  // pass them with. A slot without a weapon goes on to those checks instead.
  if (magazineSlot._weapon && (!muzzle || muzzle->_magazines.Size() == 0)) return FireWeaponWithoutAmmo(context, slot);
  if (!CanFireFrom(context) || !IsWeaponReady(*state, slot)) return false;
  // Asked only for a gunner with a brain in a seat with a turret type; other holders are not held
  // back here.
  if (context._turretType && context._gunner && context._gunner->GetBrain() && !GunnerMayFire(context)) return false;
  // Held across the shot, which may run scripts.
  Ref<Magazine> magazine = magazineSlot._magazine;
  if (!magazine) return false;
  FireReport report;
  if (!CreateShot(context, slot, magazine, target, nullptr, report)) return false;
  // Reached only after the shot was made, and passes on the direction that CreateShot wrote into
  // the report.
  FireWeaponAndNotify(context, slot, target, report.direction);
  return true;
}

// Makes the shot without the checks of Fire and without booking it; the report is dropped.
bool TankOrCar::LaunchWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool) {
  FireReport report;
  return CreateShot(context, slot, magazine, target, nullptr, report);
}

bool TankOrCar::CreateShot(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                           const FireReport *received, FireReport &report) {
  const AmmoType *ammo = SlotAmmoOf(context, slot);
  if (!ammo) return false;
  // The report carries the vehicle's position, not the muzzle's.
  report.origin = Position();
  report.detectability = std::max(ammo->visibleFire, ammo->audibleFire);
  const Matrix4P turret = context._turretType && context._turret ? GetTurretTransform(*context._turret) : MIdentity;
  const TurretType *type = context._turretType;
  const bool replay = received != nullptr;
  // Sets two things in different spaces: the muzzle position in the model and the report's
  // direction in the world. A replayed shot keeps the received direction, because the turret on
  // this machine may stand at another angle.
  const auto gunPoint = [&](Vector3P &position) {
    position = type ? turret.FastTransform(type->GetGunPos()) : VZero;
    report.direction =
        replay ? received->direction : Transform().Rotate(type ? turret.Rotate(type->GetGunDir()) : Vector3P(0, 0, 1));
  };
  switch (ammo->simulation) {
  // Ends quietly but still leaves a defined direction in the report, whereas an unknown kind below
  // is logged.
  case AmmoNone: report.direction = Vector3P(0, 0, 1); return false;
  case AmmoShotShell: {
    Vector3P position;
    gunPoint(position);
    const bool fired = FireShell(context, slot, position, report.direction, target, replay);
    const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
    const float initSpeed = magazineType ? magazineType->GetInitSpeed() : 0.0f;
    // Points against the shot. Example: a hit of 520 at 100 m/s gives 520 / 52 x 100 = 1000.
    // Without a magazine the speed is 0 and so is the recoil.
    const Vector3P impulse = report.direction * -(ammo->hit * RecoilShare * initSpeed);
    const Vector3P centre = GetShape() ? GetShape()->CenterOfMass() : VZero;
    // The arm from the centre of mass to the muzzle, turned into the world because the impulse is
    // given there. Its cross product with the impulse is the turning part of the recoil, which
    // rocks the body when the gun sits above the centre.
    const Vector3P lever = Transform().Rotate(position - centre);
    AddImpulse(impulse, lever.CrossProduct(impulse));
    return fired;
  }
  case AmmoShotMissile: {
    if (replay) return false;
    // Launch points defined on the turret type come before those of the vehicle's type; without
    // either the missile starts at the origin and points forward.
    const bool own = type && type->MissilePointsDefined();
    const Vector3P point = own ? type->GetMissilePos() : _tankOrCarType ? _tankOrCarType->GetMissilePos() : VZero;
    const Vector3P aim = own ? type->GetMissileDir() : _tankOrCarType ? _tankOrCarType->GetMissileDir() : Vector3P(0, 0, 1);
    const Vector3P launch = turret.FastTransform(point);
    report.direction = Transform().Rotate(turret.Rotate(aim));
    const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
    // The initial velocity follows the turret's forward axis, not the launch direction, and like
    // the launch point it stays in model space.
    const Vector3P velocity = turret.Direction() * (magazineType ? magazineType->GetInitSpeed() : 0.0f);
    return FireMissile(context, slot, launch, report.direction, velocity, target);
  }
  case AmmoShotBullet: {
    Vector3P position;
    if (ShotFromTurret(context, slot)) {
      gunPoint(position);
    } else {
      position = type ? turret.FastTransform(type->GetMachineGunPos()) : VZero;
      report.direction = replay ? received->direction
                                : Transform().Rotate(type ? turret.Rotate(type->GetMachineGunDir()) : Vector3P(0, 0, 1));
    }
    return FireBullet(context, slot, position, report.direction, target, replay);
  }
  default:
    report.direction = Vector3P(0, 0, 1);
    LogErrorLine("%s(%d) : %s", TankOrCarWeaponsFile, __LINE__, "Unknown ammo used.");
    return false;
  }
}

SoundPars TankOrCar::SelectFireSound(const TurretContext &context, int weapon) const {
  if (!context._weapons || context._weapons->CheckWeaponIndex(weapon) < 0) return Transport::SelectFireSound(context, weapon);
  const MagazineSlot &slot = context._weapons->GetSlot(weapon);
  if (!slot._weapon || !slot._mode) return Transport::SelectFireSound(context, weapon);
  // The draw is scaled down to the first third: 0.9, for instance, becomes about 0.3.
  return SelectSoundByProbability(slot._mode->_sound, GRandGen.NextFloat() * FireSoundRange);
}

Ref<AbstractWave> TankOrCar::PlayFireSoundOnce(const TurretContext &context, int weapon, SoundPars &pars) {
  pars = SelectFireSound(context, weapon);
  // The chosen sound is already in pars here, so the caller gets it even when null is returned.
  if (pars.name.IsEmpty() || !GSoundScene) return nullptr;
  Ref<AbstractWave> wave = GSoundScene->OpenAndPlay(pars.name.Data(), this, false, GetPosition(), GetSpeed(), pars.vol,
                                                    pars.freq, pars.distance);
  if (!wave) return nullptr;
  // The delay is applied before the wave is handed to the scene.
  GSoundScene->AdjustForSoundDelay(wave);
  GSoundScene->AddSound(wave);
  return wave;
}

void TankOrCar::MoveTurret(const TurretContext &context, float elevation, float turn, float) {
  // Both are needed: the turret holds the angles and the type is passed along for the movement.
  if (!context._turret || !context._turretType) return;
  context._turret->AimDelta(*context._turretType, elevation, turn, TurretParentOrientation(context._turret));
}

void TankOrCar::CrewOrObjectAimingPosition(Vector3P &out, const WeaponType *weapon) const {
  // Only the weapon type is known here, so the ammunition is judged by the typical magazine of its
  // first muzzle, not by what is loaded. A gap anywhere in the chain leads to the base's answer.
  const RefArray<MuzzleType> *muzzles = weapon ? &weapon->GetMuzzles() : nullptr;
  const MuzzleType *muzzle = muzzles && muzzles->Size() > 0 ? (*muzzles)[0].GetRef() : nullptr;
  const MagazineType *magazine = muzzle ? muzzle->_typicalMagazine.GetRef() : nullptr;
  const AmmoType *ammo = magazine ? magazine->GetAmmo() : nullptr;
  // Example: with an inverse armour of 0.025 a bullet with a hit of 10 gives 0.25 and is aimed at
  // the crew, while a hit of 30 gives 0.75 and is aimed at the object.
  if (ammo && ammo->simulation == AmmoShotBullet && ammo->hit * GetInvArmor() < CrewAimHit) {
    out = GetCrewAimPoint();
    return;
  }
  Transport::AimingPosition(out, weapon);
}

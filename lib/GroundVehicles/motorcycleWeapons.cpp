// The bike's gunnery: a turret carries bullet weapons along its gun axis,
// the aim point with a short ballistic drop and lead, firing with the
// muzzle flash, the horn a bike without a turret sounds when it fires, and
// the sounds that follow the bike.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/GroundVehicles/motorcycle.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace {
const char *const MotorcycleWeaponsFile = "lib/GroundVehicles/motorcycleWeapons.cpp";
// Half the standard gravity: the drop over a flight of t seconds is this
// times t^2.
constexpr float MotorcycleHalfGravity = 4.9033f;
// The flight time is taken 20 % longer than distance over muzzle speed.
constexpr float MotorcycleFlightStretch = 1.2f;

// Follows the chain from slot to magazine to magazine type to ammo and gives null at the first
// missing link, so callers need a single null test. The index is checked before GetSlot is
// reached.
const AmmoType *MotorcycleSlotAmmo(const TurretContext &context, int slot) {
  if (!context._weapons || context._weapons->CheckWeaponIndex(slot) < 0) return nullptr;
  const Magazine *magazine = context._weapons->GetSlot(slot)._magazine;
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  return type ? type->GetAmmo() : nullptr;
}
}  // namespace

// The gun axis is turned by the turret first and by the bike second, so the result is a world
// direction. The order matters because the turret's transform is relative to the bike. Without a
// turret type the bike's own forward axis stands in; a type without a turret uses the identity, as
// if the turret were not turned. The slot is ignored, so all slots share one axis.
Vector3P Motorcycle::GetWeaponDirection(const TurretContext &context, int) const {
  if (!context._turretType) return Transform().Direction();
  const Matrix4P turret = context._turret ? GetTurretTransform(*context._turret) : MIdentity;
  return Transform().Rotate(turret.Rotate(context._turretType->GetGunDir()));
}

// Stays in the bike's model space: unlike GetWeaponDirection, it does not apply Transform() to the
// result. Keep the two frames apart when using both answers.
Vector3P Motorcycle::GetWeaponPosition(const TurretContext &context, int) const {
  if (!context._turretType) return VZero;
  const Matrix4P turret = context._turret ? GetTurretTransform(*context._turret) : MIdentity;
  return turret.FastTransform(context._turretType->GetGunPos());
}

// Without a turret there is nothing to turn, so the aim counts as done at once.
bool Motorcycle::AimWeapon(const TurretContext &context, int weapon, const Vector3P &direction) {
  if (!context._turret) return true;
  return TankOrCar::AimWeapon(context, weapon, direction);
}

// Worked example: at 600 m with a muzzle speed of 900 m/s, t0 is 1.2 * 600 / 900 = 0.8 s, the aim
// rises by 4.9033 * 0.64 = 3.14 m, and a target crossing at 10 m/s relative to the bike is led by
// 10 * 0.9 = 9 m.
bool Motorcycle::CalculateAimPosition(const TurretContext &context, int weapon, AimPositionData &data,
                                      const Target *target, bool) const {
  // Cleared before the early returns, so a refused call still leaves a defined lead time;
  // data.position is then left as it was.
  data.leadTime = 0;
  WeaponsState *state = context._weapons;
  if (!state || !target) return false;
  // A negative weapon means the first slot here, whereas a slot the state rejects ends the call.
  weapon = state->CheckWeaponIndex(weapon < 0 ? 0 : weapon);
  if (weapon < 0) return false;
  const MagazineSlot &slot = state->GetSlot(weapon);
  const MagazineType *magazineType = slot._magazine ? slot._magazine->GetType() : nullptr;
  // A magazine whose shots leave without speed would make the flight time
  // and the lead overflow: it aims as no magazine does.
  const float initSpeed = magazineType ? magazineType->GetConfiguredInitSpeed() : 0.0f;
  // Written as a negated comparison so that a NaN speed is caught along with zero and negative
  // ones.
  if (!(initSpeed > 0)) magazineType = nullptr;
  const AIBrain *observer = context._gunner ? context._gunner->GetUnit() : nullptr;
  Vector3P aim = target->GetAimPosition(observer, slot._weapon, false, nullptr);
  const float t0 = magazineType ? MotorcycleFlightStretch * Position().Distance(aim) / initSpeed : 0.0f;
  // The lead uses this longer time, never under 0.25 s, so even a very close moving target is led
  // a little. The drop below uses the bare t0.
  const float t = std::max(t0 + 0.1f, 0.25f);
  aim[1] += MotorcycleHalfGravity * t0 * t0;
  if (magazineType) {
    Vector3P relative = target->GetSpeed(observer) - GetSpeed();
    const float maxLead = magazineType->GetMaxLeadSpeed();
    // Caps the speed but keeps its direction. The squared comparison avoids a root, and a zero
    // vector is not normalized unless the cap itself is invalid.
    if (relative.SquareSize() > maxLead * maxLead) relative = relative.Normalized() * maxLead;
    aim += relative * t;
  }
  data.leadTime = t0;
  data.position = aim;
  return true;
}

// Checks run from cheapest refusal to the shot itself, and FireWeaponAndNotify is reached only
// after FireShot has succeeded, so a refused shot is not announced.
bool Motorcycle::Fire(const TurretContext &context, int slot, Object *target) {
  if (NetworkManager::GetInstance().IsClientBlocked()) return false;
  WeaponsState *state = context._weapons;
  if (!state || state->CheckWeaponIndex(slot) < 0) return false;
  // Branches off before the readiness and magazine tests, so the horn needs neither a ready weapon
  // nor a loaded magazine.
  if (!context._turret) return FireHorn(context, slot);
  if (!IsWeaponReady(*state, slot) || !HasTurretBrain(context)) return false;
  // Held across the shot, which may run scripts.
  Ref<Magazine> magazine = state->GetSlot(slot)._magazine;
  if (!magazine) return false;
  Vector3P direction;
  if (!FireShot(context, slot, target, direction)) return false;
  FireWeaponAndNotify(context, slot, target, direction);
  return true;
}

// Sets direction before any refusal, so the caller's variable is defined on each path. AmmoNone is
// refused silently, while any other kind but a bullet also leaves a log line.
bool Motorcycle::FireShot(const TurretContext &context, int slot, Object *target, Vector3P &direction) {
  direction = Transform().Direction();
  const AmmoType *ammo = MotorcycleSlotAmmo(context, slot);
  if (!ammo || ammo->simulation == AmmoNone) return false;
  if (ammo->simulation != AmmoShotBullet) {
    LogErrorLine("%s(%d) : %s", MotorcycleWeaponsFile, __LINE__, "Unknown ammo used.");
    return false;
  }
  direction = GetWeaponDirection(context, slot);
  return FireBullet(context, slot, GetWeaponPosition(context, slot), direction, target);
}

// One horn sounds at a time: while the last wave is still playing, the call is refused. A finished
// wave has to be dropped first, or it would block the horn for as long as it was held.
bool Motorcycle::FireHorn(const TurretContext &context, int weapon) {
  if (AbstractWave *wave = _hornSound.GetRef(); wave && wave->IsTerminated()) _hornSound = nullptr;
  if (_hornSound || !HasTurretBrain(context)) return false;
  SoundPars pars;
  _hornSound = PlayFireSoundOnce(context, weapon, pars);
  return true;
}

void Motorcycle::Sound(bool inside, float deltaT) {
  const Vector3P position = GetPosition();
  const Vector3P speed = GetSpeed();
  if (AbstractWave *gear = GetGearSoundWave()) {
    // Neutral values that stay in force when there is no world to ask.
    float obstruction = 1.0f, occlusion = 1.0f;
    if (GWorld) GWorld->GetSoundObstruction(this, true, obstruction, occlusion);
    if (const TankOrCarType *type = TankOrCarTypeOf()) gear->SetVolume(type->GetGearSound().vol, -1.0f, false);
    gear->SetObstruction(obstruction, occlusion, deltaT);
    gear->SetPosition(position, speed, false);
    // Placed in space for a listener outside, not for one inside.
    gear->SetPositional(!inside);
  }
  // The same clean-up as in FireHorn, done here so that a finished wave is released even if the
  // horn is not used again.
  if (AbstractWave *horn = _hornSound.GetRef(); horn && horn->IsTerminated()) _hornSound = nullptr;
  if (AbstractWave *horn = _hornSound.GetRef()) {
    float obstruction = 1.0f, occlusion = 1.0f;
    if (GWorld) GWorld->GetSoundObstruction(this, false, obstruction, occlusion);
    horn->SetObstruction(obstruction, occlusion, deltaT);
    horn->SetPosition(position, speed, false);
    horn->SetPositional(!inside);
  }
  TankOrCar::Sound(inside, deltaT);
}

// Never returns the previous frame: it adds 1 or 2 modulo 3, each for half of the random range.
// The double modulo brings negative input into 0..2 first, so -1 counts as 2. With previous 2 and
// random 0.7 the result is (2 + 2) % 3 = 1.
int32_t Motorcycle::OtherFlashFrame(int32_t previous, float random) {
  const int32_t last = ((previous % 3) + 3) % 3;
  return (last + (random < 0.5f ? 1 : 2)) % 3;
}

// The flash depends on the ammo in the slot, not on the magazine passed in, and is started before
// the base step. The base step runs whether or not a flash was shown.
void Motorcycle::FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                            bool launch) {
  WeaponsState *state = context._weapons;
  const AmmoType *ammo = MotorcycleSlotAmmo(context, slot);
  if (state && ammo && ammo->simulation == AmmoShotBullet && IsInRangeOfCamera(FLT_MAX))
    StartMachineGunFlash(*state, slot,
                         [](int32_t previous) { return OtherFlashFrame(previous, GRandGen.NextFloat()); });
  // The tank-or-car's effects are its own: the crewed vehicle's step
  // follows directly.
  Transport::FireWeapon(context, slot, magazine, target, launch);
}

// The player's flying of the helicopter (automatic gear, climb-rate
// collective, direct cyclic and tail rotor, the hover assistance and its
// actions), ejection, and the weapon helpers: launch points, the lead aim
// point and the aim factors of the fixed forward weapons.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/math3dP.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Vehicles/helicopter.hpp"
#include "lib/Vehicles/helicopterType.hpp"
#include "lib/Vehicles/tankOrCarWeapons.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Printed with the line number in log messages; being a literal, it does not change with the build
// directory as __FILE__ could.
const char *const HeliCtlFile = "lib/Vehicles/helicopterControl.cpp";

namespace HeliCtl {
// The factors below turn key values into wishes: climb, hover and least backward speeds are in
// m/s, while the cyclic, turn and forward factors scale control positions.
constexpr float ClimbKeys = 10.0f;
constexpr float CyclicKeys = 2.1f;
constexpr float TurnKeys = 3.0f;
constexpr float ForwardKeys = 3.0f;
constexpr float FastForwardKeys = 2.0f;
constexpr float AimKeys = 3.0f;
constexpr float HoverAsideKeys = 18.0f;
// Applied to a forward input that already carries ForwardKeys, so a fully held forward key asks
// for 3 x 3.5 = 10.5 m/s in hover.
constexpr float HoverForwardKeys = 3.5f;
constexpr float LeastBackSpeed = -10.0f;
constexpr float KmhToMs = 1.0f / 3.6f;
// Half of g, so that multiplying by the squared flight time gives the drop of a shot in metres.
constexpr float HalfGravity = 4.9033f;
constexpr float LeadExtraTime = 0.25f;
constexpr float LeastShotSpeed = 0.1f;
constexpr float ParachuteHeight = 30.0f;
} // namespace HeliCtl

// Follows slot, magazine and magazine type to the ammunition. A missing weapons state, a slot
// index out of range, an empty slot or a magazine without a type gives null, which the callers
// treat as nothing to launch.
const AmmoType *HeliCtlSlotAmmo(const TurretContext &context, int weapon) {
  if (!context._weapons || context._weapons->CheckWeaponIndex(weapon) < 0) return nullptr;
  const Magazine *magazine = context._weapons->GetSlot(weapon)._magazine;
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  return type ? type->GetAmmo() : nullptr;
}

// The lowest y of the model's geometry level (0 without one).
float HeliCtlGeometryBottom(const Object &object) {
  const LODShape *shape = object.GetShape();
  const Shape *geometry = shape ? shape->GeometryLevel() : nullptr;
  if (!geometry) return 0.0f;
  Vector3P box[2];
  geometry->GetBoundingBox(box, false);
  // The first corner of the box is the lower one. The value is negative for a model reaching below
  // its origin, so adding it to the origin's height gives the height of the bottom.
  return box[0].Y();
}

} // namespace

// ---- manual flying ------------------------------------------------------------------------

void HelicopterAuto::KeyboardPilot(AIBrain *unit, float deltaT) {
  const Input &input = GInput();
  const HelicopterType *type = Type();
  // 1. The height of the model's bottom above the surface.
  const Vector3P &position = Position();
  // With the origin at 120 m, the surface at 100 m and a geometry bottom of -2 m, this gives 18 m.
  const float bottom = position.Y() - AutopilotSurfaceY(position) + HeliCtlGeometryBottom(*this);
  // 2. No dive or bank override; the forced commanding mode.
  _diveOverride = 10;
  _bankOverride = 10;
  if (input.GetAction(UAReserved108) > 0.5f) GForceCommandingMode = true;
  // 3. Automatic gear.
  const float h2 = _speed.X() * _speed.X() + _speed.Z() * _speed.Z();
  // The limits are squared horizontal speeds: 625 is 25 m/s, 529 is 23 m/s and 64 is 8 m/s. This
  // condition and the next cannot both hold, and between them the gear wish stays as it was. At 25
  // m height and 10 m/s neither applies, so the gear does not flicker around a limit.
  if (bottom > 30.0f || (bottom > 20.0f && h2 > 625.0f)) _pilotGear = false;
  if (h2 < 529.0f && (bottom < 5.0f || (bottom < 25.0f && h2 < 64.0f))) _pilotGear = true;
  // 4. The collective by climb rate.
  _pilotHeightHelper = false;
  _climbControl = true;
  _heightAboveSurface = false;
  const float up = input.GetAction(UAHeliUp);
  // Asking to climb is what starts a stopped engine here; the descend key alone leaves it off.
  if (up != 0 && !IsEngineOn()) EngineOn();
  // Index 1 is the vertical speed. A full up key asks for 10 m/s, and equal up and down inputs
  // cancel to a level flight wish.
  _pilotSpeed[1] = HeliCtl::ClimbKeys * (up - input.GetAction(UAHeliDown));
  _pilotSpeed[0] = 0;
  _preciseControl = true;
  // 5. The inputs, none while the world takes the controls away.
  float rudder = 0, cyclic = 0, forward = 0;
  // While input is locked the three values stay 0, so the code below centres the tail rotor and
  // cyclic wishes instead of keeping the last ones. Without a world the input counts as unlocked.
  if (!GWorld || GWorld->IsUserInputUnlocked()) {
    const bool inCargo = GWorld && GWorld->IsCameraInCargo();
    const float aimHeading = inCargo ? HeliCtl::AimKeys * input.GetActionAxis(UAAimRight, UAAimLeft) : 0.0f;
    const float aimDive = inCargo ? input.GetActionAxis(UAAimUp, UAAimDown) : 0.0f;
    if (type) {
      // The heading is 0 towards +z and grows towards +x, hence x as the first argument.
      const float heading = std::atan2(Transform().Direction().X(), Transform().Direction().Z());
      KeyboardAim(aimHeading, aimDive, heading, heading, deltaT, type->GetViewPilot());
    }
    rudder = input.GetAction(UAHeliRudderLeft) - input.GetAction(UAHeliRudderRight);
    cyclic = HeliCtl::CyclicKeys * (input.GetAction(UAHeliCyclicLeft) - input.GetAction(UAHeliCyclicRight));
    const float turn = HeliCtl::TurnKeys * (input.GetAction(UAHeliLeft) - input.GetAction(UAHeliRight));
    // The turn keys steer with the tail rotor when slow and with the cyclic
    // when fast or when banked against the turn.
    const float fwd = _modelSpeed.Z();
    // The share of the cyclic by speed: 0 up to 4 m/s, 0.4 at 14 m/s and 1 from 29 m/s on,
    // forwards or backwards alike.
    const float k = std::clamp(0.04f * std::max(std::fabs(fwd) - 4.0f, 0.0f), 0.0f, 1.0f);
    const float b6 = std::min(6.0f * Transform().DirectionAside().Y(), 1.0f);
    // The bank counts only when its sign is opposite to the turn's; with equal signs the speed
    // alone decides the split.
    const float z = b6 * turn > 0 ? 0.0f : b6;
    const float r = std::max(std::fabs(z), k);
    // The turn is divided, not doubled. Flying level at 14 m/s with a full left key, turn is 3 and
    // r is 0.4, so 1.8 goes to the tail rotor and 1.2 to the cyclic.
    rudder += (1.0f - r) * turn;
    cyclic += r * turn;
    forward = HeliCtl::ForwardKeys * input.GetAction(UAHeliForward) +
              HeliCtl::FastForwardKeys * input.GetHeliFastForward() -
              HeliCtl::ForwardKeys * input.GetAction(UAHeliBack);
  }
  // 6. The tail rotor directly.
  _backRotorWanted = std::clamp(rudder, -1.0f, 1.0f);
  _pilotDirHelper = false;
  // 7. Direct cyclic, or the wanted velocity of the hover assistance.
  if (!_hoveringAutopilot) {
    // Without the speed helper the keys set the cyclic wishes themselves; in hover they set a
    // velocity instead, and the helper has to be on for it to be followed.
    _pilotSpeedHelper = false;
    _cyclicAsideWanted = cyclic;
    _cyclicForwardWanted = forward;
  } else {
    _pilotSpeedHelper = true;
    // The sideways wish reads the keys again instead of using the gated values above, so the lock
    // must be tested a second time.
    const bool unlocked = !GWorld || GWorld->IsUserInputUnlocked();
    _pilotSpeed[0] = unlocked ? HeliCtl::HoverAsideKeys *
                                        (input.GetAction(UAHeliCyclicRight) - input.GetAction(UAHeliCyclicLeft)) +
                                    HeliCtl::HoverAsideKeys * (input.GetAction(UAHeliLeft) - input.GetAction(UAHeliRight))
                              : 0.0f;
    // Released or locked keys leave forward at 0, which asks the hover assistance for no forward
    // speed.
    _pilotSpeed[2] = HeliCtl::HoverForwardKeys * forward;
    _pilotDive = 0;
    _bankWanted = 0;
  }
  // 8. The forward speed wish within its limits.
  const float top = type ? type->GetMaxSpeed() * HeliCtl::KmhToMs : 0.0f;
  // The outer maximum keeps the upper limit from falling below the lower one, which std::clamp
  // requires. A top speed of 360 km/h allows -10 to 100 m/s; without a type the top is 0 and only
  // backward speeds remain.
  _pilotSpeed[2] = std::clamp(_pilotSpeed.Z(), HeliCtl::LeastBackSpeed, std::max(top, HeliCtl::LeastBackSpeed));
  (void)unit;
}

// ---- actions ------------------------------------------------------------------------------

bool HelicopterAuto::PerformAction(Action *action, AIBrain *unit) {
  // A null action is handled as ATNone and so reaches the base class, like every type other than
  // the two hover ones.
  switch (action ? action->GetType() : ATNone) {
  case ATAutoHover: _hoveringAutopilot = true; return true;
  case ATAutoHoverCancel: _hoveringAutopilot = false; return true;
  default: return Helicopter::PerformAction(action, unit);
  }
}

// Offers the player who drives the one hover action that changes the present state, and
// PerformAction then flips the flag. Other units get only the base class's actions.
void HelicopterAuto::GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) {
  Person *driver = GetDriver();
  if (unit && driver && unit == driver->GetBrain() && IsPlayerControlled()) {
    actions.Add(UIAction(new ActionBasic(_hoveringAutopilot ? ATAutoHoverCancel : ATAutoHover, this), Position()));
  }
  Helicopter::GetActions(actions, unit, now, strict);
}

void HelicopterAuto::EjectCrew(AIBrain *unit, const Vector3P &offset) {
  if (!unit) return;
  const Vector3P &position = Position();
  const float height = position.Y() - AutopilotSurfaceY(position);
  // The height is measured from the origin, not from the model's bottom as in the gear logic.
  // Exactly 30 m still counts as low.
  unit->LeaveVehicle(true, height > HeliCtl::ParachuteHeight, offset);
}

// ---- weapons ------------------------------------------------------------------------------

Vector3P HelicopterAuto::GetWeaponPosition(const TurretContext &context, int weapon) const {
  const AmmoType *ammo = HeliCtlSlotAmmo(context, weapon);
  const HelicopterType *type = Type();
  // The zero vector stands for no launch point, so a caller cannot tell it from a point at the
  // model's origin.
  if (!ammo || !type) return VZero;
  switch (ammo->simulation) {
  // Reads the side flag without flipping it, so the answer is the point the next missile will
  // leave from; CreateShot does the flipping.
  case AmmoShotMissile: return _missileRight ? type->_missileRPos : type->_missileLPos;
  case AmmoShotRocket: return _rocketRight ? type->_rocketRPos : type->_rocketLPos;
  case AmmoShotBullet:
  case AmmoShotLaser:
    if (context._turret && context._turretType)
      return GetTurretTransform(*context._turret).FastTransform(context._turretType->GetGunPos());
    return VZero;
  default: return VZero;
  }
}

float HelicopterAuto::ElevationAimFactor(const Vector3P &d) {
  const float xz2 = d.X() * d.X() + d.Z() * d.Z();
  if (d.Y() > 0 || d.Y() * d.Y() > 0.0625f * xz2) return 0.0f;
  // A zero vector passes the test above, since 0 is not greater than 0, and would divide by zero
  // below.
  if (xz2 <= 0) return 0.0f;
  return 1.0f - 4.0f * d.Y() / std::sqrt(xz2);
}

float HelicopterAuto::GuidedMissileAimQuality(const Vector3P &d) {
  // The target must be more than 50 m ahead and within 45 degrees to each side and vertically.
  // This also ensures a positive z for the divisions that follow.
  if (d.Z() <= 50.0f || std::fabs(d.X()) > d.Z() || std::fabs(d.Y()) > d.Z()) return 0.0f;
  const float q =
      std::clamp(std::min(1.0f - std::fabs(d.X()) / d.Z(), 1.0f - std::fabs(d.Y()) / d.Z()), 0.0f, 1.0f);
  // An offset of (20, 10, 100) gives min(0.8, 0.9) = 0.8, while (60, 0, 100) gives 0.4 and is cut
  // to 0.
  return q < 0.5f ? 0.0f : q;
}

float HelicopterAuto::FireVisibilityQuality(float quality, float visibility, bool exact) {
  if (quality < 0.1f || exact) return quality;
  // Poor visibility takes away at most half: quality 0.8 at visibility 0.5 becomes 0.6, and at
  // visibility 0 it becomes 0.4.
  return quality * (1.0f - (1.0f - visibility) * 0.5f);
}

float HelicopterAuto::TargetAimFactor(bool currentWeapon, float &switchCost) {
  // For the current weapon the argument is left untouched, so the caller must have set it
  // beforehand.
  if (!currentWeapon) switchCost = 0.25f;
  return 1.0f;
}

Vector3P HelicopterAuto::LeadAimPoint(const Vector3P &target, const Vector3P &targetSpeed, const Vector3P &position,
                                      const Vector3P &ownSpeed, bool hasMagazineType, float initSpeed,
                                      float forwardRelativeSpeed) {
  const Vector3P d = target - position;
  float t2 = 0;
  if (hasMagazineType) {
    const float s = initSpeed + forwardRelativeSpeed;
    // A shot that does not move (no initial speed, or flying backwards as
    // fast as it leaves) has no meaningful flight time.
    if (std::fabs(s) >= HeliCtl::LeastShotSpeed) t2 = d.SquareSize() / (s * s);
  }
  // With 800 m to go at 800 m/s, t2 is 1 and the lead time 1.25 s: a target crossing at 10 m/s is
  // led by 12.5 m and the aim raised by 4.9 m. The extra time is left out of the drop. With t2 at
  // 0 only the 0.25 s lead remains.
  const float time = std::sqrt(t2) + HeliCtl::LeadExtraTime;
  Vector3P aim = target + (targetSpeed - ownSpeed) * time;
  aim[1] += HeliCtl::HalfGravity * t2;
  return aim;
}

// A local launch: the shot is created as not remotely reported, and the last argument is ignored.
bool HelicopterAuto::LaunchWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool) {
  return CreateShot(context, slot, magazine, target, false);
}

// Missiles and rockets are fired only for local launches, and a remote report also leaves their
// side flags alone. Bullets are created in both cases, with the report flag passed on.
bool HelicopterAuto::CreateShot(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                                bool remoteReport) {
  const AmmoType *ammo = HeliCtlSlotAmmo(context, slot);
  const HelicopterType *type = Type();
  if (!ammo || !type) return false;
  const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
  const Vector3P velocity(0, 0, magazineType ? magazineType->GetInitSpeed() : 0.0f);
  switch (ammo->simulation) {
  case AmmoNone: return false;
  case AmmoShotMissile: {
    if (remoteReport) return false;
    // The point is copied before the flag flips, so this shot uses the present side and the next
    // one the other.
    const Vector3P point = _missileRight ? type->_missileRPos : type->_missileLPos;
    _missileRight = !_missileRight;
    return FireMissile(context, slot, point, Transform().Direction(), velocity, target);
  }
  case AmmoShotRocket: {
    if (remoteReport) return false;
    const Vector3P point = _rocketRight ? type->_rocketRPos : type->_rocketLPos;
    _rocketRight = !_rocketRight;
    return FireMissile(context, slot, point, Transform().Direction(), velocity, target);
  }
  case AmmoShotBullet: {
    // The type's own gun point and the vehicle's direction serve for a gun without a turret.
    Vector3P position = type->_gunPos;
    Vector3P direction = Transform().Direction();
    if (context._turret && context._turretType) {
      const Matrix4P turret = GetTurretTransform(*context._turret);
      position = turret.FastTransform(context._turretType->GetGunPos());
      // The position stays in model space after the turret transform, but the direction is rotated
      // once more by the vehicle's transform into world space.
      direction = Transform().Rotate(turret.Rotate(context._turretType->GetGunDir()));
    }
    return FireBullet(context, slot, position, direction, target, remoteReport);
  }
  case AmmoShotLaser: return false;
  default: LogErrorLine("%s(%d) : %s", HeliCtlFile, __LINE__, "Unknown ammo used."); return false;
  }
}

void HelicopterAuto::FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                                bool launch) {
  WeaponsState *state = context._weapons;
  // The magazine must be the very one loaded in the slot. The check guards only the flash effects;
  // the base class is called in either case.
  const bool valid = state && state->CheckWeaponIndex(slot) >= 0 && magazine &&
                     state->GetSlot(slot)._magazine.GetRef() == magazine;
  const MagazineType *magazineType = valid ? magazine->GetType() : nullptr;
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  if (ammo && ammo->simulation == AmmoShotBullet && IsInRangeOfCamera(FLT_MAX)) {
    const WeaponType *weapon = state->GetSlot(slot)._weapon;
    state->_mGunClouds.Start(0.1f);
    // A slot without a weapon gets a default light. A weapon whose light duration or intensity is
    // 0 shows none, though its clouds have started.
    if (!weapon) {
      state->_mGunFire.Start(0.1f, 0.06f, true);
    } else if (weapon->GetFireLightDuration() > 0 && weapon->GetFireLightIntensity() > 0) {
      state->_mGunFire.Start(weapon->GetFireLightDuration(), weapon->GetFireLightIntensity(), true);
    }
    state->_mGunFireUntilFrame = (GWorld ? GWorld->GetFrameNumber() : 0) + 1;
    state->_mGunFireTime = Time(Glob().time);
    // Rounded half up and clamped, so that no random value picks a phase
    // outside the three.
    const int32_t previous = state->_mGunFirePhase;
    // Starting from the previous phase makes the loop draw at least once and repeat until the
    // phase differs, so two successive shots do not show the same flash.
    int32_t phase = previous;
    while (phase == previous) phase = MachineGunFlashPhase(GRandGen.NextFloat());
    state->_mGunFirePhase = phase;
  }
  Helicopter::FireWeapon(context, slot, magazine, target, launch);
}

// The player's flying of the helicopter (automatic gear, climb-rate
// collective, direct cyclic and tail rotor, the hover assistance and its
// actions), ejection, and the weapon helpers: launch points, the lead aim
// point and the aim factors of the fixed forward weapons.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/math3dP.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

const char *const HeliCtlFile = "lib/AirVehicles/helicopterControl.cpp";

namespace HeliCtl {
// Wanted climb in m/s for a fully pressed key.
constexpr float ClimbKeys = 10.0f;
constexpr float CyclicKeys = 2.1f;
constexpr float TurnKeys = 3.0f;
constexpr float ForwardKeys = 3.0f;
constexpr float FastForwardKeys = 2.0f;
constexpr float AimKeys = 3.0f;
constexpr float HoverAsideKeys = 18.0f;
// Applied to a forward input already scaled by ForwardKeys, so the full key asks for 10.5 m/s.
constexpr float HoverForwardKeys = 3.5f;
constexpr float LeastBackSpeed = -10.0f;
constexpr float KmhToMs = 1.0f / 3.6f;
// Half the acceleration of gravity, so a shot drops this many metres times the squared flight
// time.
constexpr float HalfGravity = 4.9033f;
// Seconds added to the flight time when leading a moving target. The gravity correction leaves it
// out.
constexpr float LeadExtraTime = 0.25f;
constexpr float LeastShotSpeed = 0.1f;
constexpr float ParachuteHeight = 30.0f;
// Unguided missiles: no quality within this distance, nor for a predicted
// point this little ahead; the flight time without an ammunition speed.
constexpr float UnguidedLeastDistance = 30.0f;
constexpr float UnguidedLeastAhead = 10.0f;
constexpr float UnguidedExtraTime = 0.1f;
// The share of the splash a shot may miss by.
constexpr float SplashShare = 0.3f;
// A target faster than this (m/s) relative to the helicopter doubles the
// allowed miss.
constexpr float FastTarget2 = 100.0f;
// Shots of a fire quality below this are not weakened by the line of fire.
constexpr float LeastVisibleQuality = 0.1f;
constexpr float FireVisibilitySize = 1.0f;
constexpr float FireVisibilityRefresh = 0.3f;
// The AI's fallback targets: a threat state above this.
constexpr int ThreatState = 2;
} // namespace HeliCtl

// Returns null for missing weapons, an invalid slot, an empty slot or a magazine without a type.
// Callers test this one result and need no checks of their own.
const AmmoType *HeliCtlSlotAmmo(const TurretContext &context, int weapon) {
  if (!context._weapons || context._weapons->CheckWeaponIndex(weapon) < 0) return nullptr;
  const Magazine *magazine = context._weapons->GetSlot(weapon)._magazine;
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  return type ? type->GetAmmo() : nullptr;
}

const MagazineType *HeliCtlSlotMagazineType(const TurretContext &context, int weapon) {
  if (!context._weapons || context._weapons->CheckWeaponIndex(weapon) < 0) return nullptr;
  const Magazine *magazine = context._weapons->GetSlot(weapon)._magazine;
  return magazine ? magazine->GetType() : nullptr;
}

// A weapon the turret carries: any kind but missiles and rockets, on a
// turret.
bool HeliCtlTurretWeapon(const TurretContext &context, const AmmoType *ammo) {
  if (!context._turret || !context._turretType) return false;
  // A slot without ammunition counts as a turret weapon too, so an empty gun still reports the
  // direction of its turret.
  return !ammo || (ammo->simulation != AmmoShotMissile && ammo->simulation != AmmoShotRocket);
}

} // namespace

// ---- manual flying ------------------------------------------------------------------------

void HelicopterAuto::KeyboardPilot(AIBrain *unit, float deltaT) {
  const Input &input = GInput();
  const HelicopterType *type = Type();
  // 1. The height of the model's bottom above the surface.
  const Vector3P &position = Position();
  const float bottom = position.Y() - AutopilotSurfaceY(position) + PilotGeometryBottom();
  // 2. No dive or bank override; the forced commanding mode.
  _diveOverride = 10;
  _bankOverride = 10;
  if (input.GetAction(UAReserved108) > 0.5f) GForceCommandingMode = true;
  // 3. Automatic gear.
  const float h2 = _speed.X() * _speed.X() + _speed.Z() * _speed.Z();
  // The limits are squared speeds: 625 is 25 m/s, 529 is 23 and 64 is 8. The two conditions cannot
  // hold together, and between them the gear stays as it is, so it does not flutter near a
  // threshold.
  if (bottom > 30.0f || (bottom > 20.0f && h2 > 625.0f)) _pilotGear = false;
  if (h2 < 529.0f && (bottom < 5.0f || (bottom < 25.0f && h2 < 64.0f))) _pilotGear = true;
  // 4. The collective by climb rate.
  _pilotHeightHelper = false;
  // With the height helper off, this sends AutopilotWishes into its climb branch, which steers the
  // collective by the vertical part of _pilotSpeed.
  _climbControl = true;
  _heightAboveSurface = false;
  const float up = input.GetAction(UAHeliUp);
  if (up != 0 && !IsEngineOn()) EngineOn();
  // With no key pressed the wish is a climb rate of 0, so the helicopter tends to hold its height
  // instead of sinking.
  _pilotSpeed[1] = HeliCtl::ClimbKeys * (up - input.GetAction(UAHeliDown));
  _pilotSpeed[0] = 0;
  _preciseControl = true;
  // 5. The inputs, none while the world takes the controls away.
  float rudder = 0, cyclic = 0, forward = 0;
  if (!GWorld || GWorld->IsUserInputUnlocked()) {
    const bool inCargo = GWorld && GWorld->IsCameraInCargo();
    // The aim keys count only with the camera in cargo. Otherwise KeyboardAim is still called, but
    // with zero input.
    const float aimHeading = inCargo ? HeliCtl::AimKeys * input.GetActionAxis(UAAimRight, UAAimLeft) : 0.0f;
    const float aimDive = inCargo ? input.GetActionAxis(UAAimUp, UAAimDown) : 0.0f;
    if (type) {
      const float heading = std::atan2(Transform().Direction().X(), Transform().Direction().Z());
      KeyboardAim(aimHeading, aimDive, heading, heading, deltaT, type->GetViewPilot());
    }
    rudder = input.GetAction(UAHeliRudderLeft) - input.GetAction(UAHeliRudderRight);
    cyclic = HeliCtl::CyclicKeys * (input.GetAction(UAHeliCyclicLeft) - input.GetAction(UAHeliCyclicRight));
    const float turn = HeliCtl::TurnKeys * (input.GetAction(UAHeliLeft) - input.GetAction(UAHeliRight));
    // The turn keys steer with the tail rotor when slow and with the cyclic
    // when fast or when banked against the turn.
    const float fwd = _modelSpeed.Z();
    // The share of the turn keys given to the cyclic by speed: 0 up to 4 m/s, 1 from 29 m/s on.
    const float k = std::clamp(0.04f * std::max(std::fabs(fwd) - 4.0f, 0.0f), 0.0f, 1.0f);
    const float b6 = std::min(6.0f * Transform().DirectionAside().Y(), 1.0f);
    const float z = b6 * turn > 0 ? 0.0f : b6;
    const float r = std::max(std::fabs(z), k);
    // The two shares add up to the whole turn input. In level flight at 16.5 m/s r is 0.5, so a
    // full key of 3 gives 1.5 to the tail rotor and 1.5 to the cyclic.
    rudder += (1.0f - r) * turn;
    cyclic += r * turn;
    forward = HeliCtl::ForwardKeys * input.GetAction(UAHeliForward) +
              HeliCtl::FastForwardKeys * input.GetHeliFastForward() -
              HeliCtl::ForwardKeys * input.GetAction(UAHeliBack);
  }
  // 6. The tail rotor directly.
  _backRotorWanted = std::clamp(rudder, -1.0f, 1.0f);
  // Keeps the heading branch of AutopilotWishes from overwriting the tail rotor wish just set.
  _pilotDirHelper = false;
  // 7. Direct cyclic, or the wanted velocity of the hover assistance.
  if (!_hoveringAutopilot) {
    // Turns off the velocity control in AutopilotWishes, which would otherwise replace the two
    // cyclic wishes below.
    _pilotSpeedHelper = false;
    _cyclicAsideWanted = cyclic;
    _cyclicForwardWanted = forward;
  } else {
    _pilotSpeedHelper = true;
    const bool unlocked = !GWorld || GWorld->IsUserInputUnlocked();
    _pilotSpeed[0] = unlocked ? HeliCtl::HoverAsideKeys *
                                        (input.GetAction(UAHeliCyclicRight) - input.GetAction(UAHeliCyclicLeft)) +
                                    HeliCtl::HoverAsideKeys * (input.GetAction(UAHeliLeft) - input.GetAction(UAHeliRight))
                              : 0.0f;
    // Forward with fast forward gives 5 times 3.5, or 17.5 m/s. Full back gives -10.5, which the
    // limit below cuts to -10.
    _pilotSpeed[2] = HeliCtl::HoverForwardKeys * forward;
    _pilotDive = 0;
    // With the heading helper off nothing else renews this wish, yet AutopilotWishes blends it in
    // as speed grows. Zero makes that blend tend to level flight instead of to the bank of an
    // earlier step.
    _bankWanted = 0;
  }
  // 8. The forward speed wish within its limits.
  const float top = type ? type->GetMaxSpeed() * HeliCtl::KmhToMs : 0.0f;
  // The maximum speed is converted from km/h. Without a type it is 0, which allows no forward
  // wish, and the inner std::max keeps the bounds in order as std::clamp requires.
  _pilotSpeed[2] = std::clamp(_pilotSpeed.Z(), HeliCtl::LeastBackSpeed, std::max(top, HeliCtl::LeastBackSpeed));
  (void)unit;
}

// ---- actions ------------------------------------------------------------------------------

bool HelicopterAuto::PerformAction(Action *action, AIBrain *unit) {
  // A null action is treated as ATNone and so goes to the base class.
  switch (action ? action->GetType() : ATNone) {
  // Only the flag changes here. KeyboardPilot reads it on its next run to choose between direct
  // cyclic and wanted velocity.
  case ATAutoHover: _hoveringAutopilot = true; return true;
  case ATAutoHoverCancel: _hoveringAutopilot = false; return true;
  default: return Helicopter::PerformAction(action, unit);
  }
}

bool HelicopterAuto::GetActionText(ActionTextContext &text, const Action *action, EntityAI *actor) const {
  switch (action ? action->GetType() : ATNone) {
  // These actions report success without touching text, so the caller keeps what it passed in.
  case ATMoveToDriver:
  case ATMoveToPilot:
  case ATMoveToGunner:
  case ATMoveToCommander:
  case ATMoveToCargo:
  case ATManualFire:
  case ATManualFireCancel:
  case ATAutoHover:
  case ATAutoHoverCancel: return true;
  default: return Helicopter::GetActionText(text, action, actor);
  }
}

void HelicopterAuto::GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) {
  Person *driver = GetDriver();
  // Only the brain of the driver is offered the hover action, and only under player control. The
  // entry is the opposite of the present state, so it works as a toggle.
  if (unit && driver && unit == driver->GetBrain() && IsPlayerControlled()) {
    actions.Add(UIAction(new ActionBasic(_hoveringAutopilot ? ATAutoHoverCancel : ATAutoHover, this), Position()));
  }
  Helicopter::GetActions(actions, unit, now, strict);
}

void HelicopterAuto::EjectCrew(AIBrain *unit, const Vector3P &offset) {
  if (!unit) return;
  const Vector3P &position = Position();
  // Height above ground or water, whichever AutopilotSurfaceY reports. Crew leaving at exactly 30
  // m do not pass the parachute limit.
  const float height = position.Y() - AutopilotSurfaceY(position);
  unit->LeaveVehicle(true, height > HeliCtl::ParachuteHeight, offset);
}

// ---- weapons ------------------------------------------------------------------------------

Vector3P HelicopterAuto::GetWeaponPosition(const TurretContext &context, int weapon) const {
  // The points are in the helicopter's model space, and VZero stands for no known point.
  const AmmoType *ammo = HeliCtlSlotAmmo(context, weapon);
  const HelicopterType *type = Type();
  if (!ammo || !type) return VZero;
  switch (ammo->simulation) {
  case AmmoShotMissile: {
    bool found = false;
    const Matrix4P proxy = GetMissileProxyTransform(GetMissileIndex(context, weapon), found);
    if (found) return proxy.Position();
    // Shows the side the next missile will leave from. The flag is only read here, and CreateShot
    // flips it when it fires.
    return _missileRight ? type->_missileRPos : type->_missileLPos;
  }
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
  // Rejects targets above the helicopter and those more than a quarter of the horizontal distance
  // below it: 0.0625 is the square of 0.25. At 400 m that allows at most 100 m of depth.
  if (d.Y() > 0 || d.Y() * d.Y() > 0.0625f * xz2) return 0.0f;
  // Reached with zero horizontal distance only when d is zero altogether, since a point straight
  // below fails the test above. It prevents a division by zero.
  if (xz2 <= 0) return 0.0f;
  return 1.0f - 4.0f * d.Y() / std::sqrt(xz2);
}

// Expects d in model space, with Z ahead. The quality falls with the larger sideways or vertical
// share of the distance: (20, 10, 100) gives 0.8, while (60, 0, 100) would give 0.4 and is cut to
// 0. Anything within 50 m ahead gives 0.
float HelicopterAuto::GuidedMissileAimQuality(const Vector3P &d) {
  if (d.Z() <= 50.0f || std::fabs(d.X()) > d.Z() || std::fabs(d.Y()) > d.Z()) return 0.0f;
  const float q =
      std::clamp(std::min(1.0f - std::fabs(d.X()) / d.Z(), 1.0f - std::fabs(d.Y()) / d.Z()), 0.0f, 1.0f);
  return q < 0.5f ? 0.0f : q;
}

float HelicopterAuto::FireVisibilityQuality(float quality, float visibility, bool exact) {
  if (quality < 0.1f || exact) return quality;
  // A fully hidden target halves the quality and a half visible one leaves three quarters: 0.8 at
  // a visibility of 0.5 becomes 0.6.
  return quality * (1.0f - (1.0f - visibility) * 0.5f);
}

float HelicopterAuto::TargetAimFactor(bool currentWeapon, float &switchCost) {
  // Written only for a weapon that is not the current one, so the caller must set switchCost
  // beforehand.
  if (!currentWeapon) switchCost = 0.25f;
  return 1.0f;
}

Vector3P HelicopterAuto::LeadAimPoint(const Vector3P &target, const Vector3P &targetSpeed, const Vector3P &position,
                                      const Vector3P &ownSpeed, bool hasMagazineType, float initSpeed,
                                      float forwardRelativeSpeed, float *flightTime) {
  const Vector3P d = target - position;
  float t2 = 0;
  if (hasMagazineType) {
    // The speed at which the shot closes in on the target: its own initial speed plus the forward
    // speed of the helicopter relative to the target.
    const float s = initSpeed + forwardRelativeSpeed;
    // A shot that does not move (no initial speed, or flying backwards as
    // fast as it leaves) has no meaningful flight time.
    if (std::fabs(s) >= HeliCtl::LeastShotSpeed) t2 = d.SquareSize() / (s * s);
  }
  if (flightTime) *flightTime = std::sqrt(t2);
  // For a target 800 m away and a closing speed of 800 m/s the flight takes 1 s and the lead
  // covers 1.25 s. A target crossing at 20 m/s is led by 25 m and the aim raised by 4.9 m. Without
  // a magazine type only the 0.25 s lead remains.
  const float time = std::sqrt(t2) + HeliCtl::LeadExtraTime;
  Vector3P aim = target + (targetSpeed - ownSpeed) * time;
  aim[1] += HeliCtl::HalfGravity * t2;
  return aim;
}

bool HelicopterAuto::LaunchWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool) {
  return CreateShot(context, slot, magazine, target, false);
}

// The report is filled before the kind of shot is known, so it can hold values even when the
// result is false. A remote report is passed on only for bullets, and the other kinds return false
// without acting.
bool HelicopterAuto::CreateShot(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                                bool remoteReport, FireReport *report) {
  const AmmoType *ammo = HeliCtlSlotAmmo(context, slot);
  const HelicopterType *type = Type();
  if (!ammo || !type) return false;
  // Takes the values when the caller wants no report, so the code below can write without testing
  // the pointer.
  FireReport unused;
  FireReport &out = report ? *report : unused;
  out.origin = Position();
  out.detectability = std::max(ammo->visibleFire, ammo->audibleFire);
  out.direction = Transform().Direction();
  const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
  const Vector3P velocity(0, 0, magazineType ? magazineType->GetInitSpeed() : 0.0f);
  switch (ammo->simulation) {
  case AmmoNone: return false;
  case AmmoShotMissile: {
    if (remoteReport) return false;
    // A missile the model carries on a proxy of its own leaves from there.
    bool found = false;
    Vector3P point = GetMissileProxyTransform(GetMissileIndex(context, slot), found).Position();
    if (!found) {
      // The point is read before the flag flips, so shots alternate sides. Missiles on a proxy
      // leave the flag alone.
      point = _missileRight ? type->_missileRPos : type->_missileLPos;
      _missileRight = !_missileRight;
    }
    return FireMissile(context, slot, point, Transform().Direction(), velocity, target);
  }
  case AmmoShotRocket: {
    if (remoteReport) return false;
    const Vector3P point = _rocketRight ? type->_rocketRPos : type->_rocketLPos;
    _rocketRight = !_rocketRight;
    return FireMissile(context, slot, point, Transform().Direction(), velocity, target);
  }
  case AmmoShotBullet: {
    Vector3P position = type->_gunPos;
    Vector3P direction = Transform().Direction();
    if (context._turret && context._turretType) {
      const Matrix4P turret = GetTurretTransform(*context._turret);
      position = turret.FastTransform(context._turretType->GetGunPos());
      // The gun direction is turned by the turret and then by the hull into world space, while
      // position stays in model space.
      direction = Transform().Rotate(turret.Rotate(context._turretType->GetGunDir()));
    }
    out.direction = direction;
    return FireBullet(context, slot, position, direction, target, remoteReport);
  }
  case AmmoShotLaser:
    // Toggling the laser creates no shot, so the result is false and Fire skips its notification.
    if (!remoteReport) ToggleLaser(context);
    return false;
  default: LogErrorLine("%s(%d) : %s", HeliCtlFile, __LINE__, "Unknown ammo used."); return false;
  }
}

void HelicopterAuto::FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                                bool launch) {
  WeaponsState *state = context._weapons;
  // The magazine must be the very one loaded in the slot. If not, only the muzzle flash is
  // skipped, and the base class is still called.
  const bool valid = state && state->CheckWeaponIndex(slot) >= 0 && magazine &&
                     state->GetSlot(slot)._magazine.GetRef() == magazine;
  const MagazineType *magazineType = valid ? magazine->GetType() : nullptr;
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  if (ammo && ammo->simulation == AmmoShotBullet && IsInRangeOfCamera(FLT_MAX)) StartGunFlash(*state, slot, false);
  Helicopter::FireWeapon(context, slot, magazine, target, launch);
}

// ---- aiming ---------------------------------------------------------------------------------

bool HelicopterAuto::CalculateAimPosition(const TurretContext &context, int weapon, AimPositionData &data,
                                          const Target *target, bool exact) const {
  // Set first so that it stays 0 when there is no aim subject and for weapons that need no lead.
  data.leadTime = 0;
  Vector3P aim, speed;
  if (!AimSubjectOfSlot(context, weapon, target, exact, aim, speed)) return false;
  const AmmoType *ammo = HeliCtlSlotAmmo(context, weapon);
  // Guided missiles and lasers are aimed straight at the subject, with neither lead nor gravity
  // correction. A slot without ammunition is handled the same way.
  if (!ammo || IsGuidedMissile(ammo) || ammo->simulation == AmmoShotLaser) {
    data.position = aim;
    return true;
  }
  const MagazineType *magazineType = HeliCtlSlotMagazineType(context, weapon);
  // Own speed minus target speed, seen along the nose: positive while closing in, which shortens
  // the flight time in LeadAimPoint.
  const float forward = VectorWorldToModel(GetSpeed() - speed).Z();
  data.position = LeadAimPoint(aim, speed, Position(), GetSpeed(), magazineType != nullptr,
                               magazineType ? magazineType->GetConfiguredInitSpeed() : 0.0f, forward, &data.leadTime);
  return true;
}

bool HelicopterAuto::CalculateAimDirection(const TurretContext &context, int weapon, Vector3P &direction,
                                           AimPositionData &data, const Target *target, bool exact) {
  if (!CalculateAimPosition(context, weapon, data, target, exact)) return false;
  Vector3P gun = Type() ? Type()->_gunPos : VZero;
  if (context._turret && context._turretType)
    gun = GetTurretTransform(*context._turret).FastTransform(context._turretType->GetGunPos());
  // Runs from the muzzle in world space to the aim point. It is not normalized, so its length is
  // the distance.
  direction = data.position - Transform().FastTransform(gun);
  return true;
}

bool HelicopterAuto::AimWeaponDirect(const TurretContext &context, int weapon, const Vector3P &direction) {
  // The given index may be replaced by another slot, and a negative result means there is nothing
  // to aim.
  weapon = FirstWeaponSlot(context, weapon);
  if (weapon < 0) return false;
  context._weapons->SelectWeapon(this, weapon);
  if (context._turret && context._turretType) {
    const Matrix3P parent = TurretParentOrientation(context._turret);
    // The direction in the mount's frame; the frames are rotations.
    if (context._turret->AimAt(*context._turretType, parent.Transposed() * direction, parent)) SetStopped(false);
  }
  // Also true without a turret: the weapon is then selected, but nothing is turned.
  return true;
}

bool HelicopterAuto::AimWeapon(const TurretContext &context, int weapon, const Vector3P &direction) {
  return AimWeaponDirect(context, weapon, direction);
}

bool HelicopterAuto::AimWeaponAtTarget(const TurretContext &context, int weapon, Target *target) {
  return AimWeaponWithLead(context, weapon, target);
}

Vector3P HelicopterAuto::GetWeaponAimDirection(const TurretContext &context, int weapon) const {
  if (!HeliCtlTurretWeapon(context, HeliCtlSlotAmmo(context, weapon))) return Transform().Direction();
  // Uses the orientation the turret is asked to reach, whereas GetWeaponDirection uses the one it
  // has now. While the turret is still turning the two differ.
  return context._turret->GetWantedOrientation(TurretParentOrientation(context._turret)) *
         context._turretType->GetGunDir();
}

Vector3P HelicopterAuto::GetWeaponDirection(const TurretContext &context, int weapon) const {
  if (!HeliCtlTurretWeapon(context, HeliCtlSlotAmmo(context, weapon))) return Transform().Direction();
  return Transform().Rotate(GetTurretTransform(*context._turret).Rotate(context._turretType->GetGunDir()));
}

Vector3P HelicopterAuto::GetWeaponCenter(const TurretContext &context) const {
  return context._turret && context._turretType ? context._turretType->GetWeaponCenter() : VZero;
}

float HelicopterAuto::GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact) {
  WeaponsState *state = context._weapons;
  if (!target || !state || state->CheckWeaponIndex(weapon) < 0) return 0.0f;
  EntityAI *object = target->GetEntity();
  const MagazineSlot &slot = state->GetSlot(weapon);
  const Magazine *magazine = slot._magazine;
  const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
  const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
  // An empty magazine counts as not aimed, so callers need no separate ammunition check.
  if (!object || !ammo || magazine->GetAmmo() <= 0) return 0.0f;
  AIBrain *unit = GetGunnerBrain(context);
  if (!unit || !CanAimAtTarget(context, target)) return 0.0f;
  Vector3P aim, speed;
  AimSubject(*target, *object, unit, slot._weapon, exact, aim, speed);
  const Vector3P relative = speed - GetSpeed();
  float quality = 0;
  if (IsGuidedMissile(ammo)) {
    quality = GuidedMissileAimQuality(PositionWorldToModel(aim));
  } else if (ammo->simulation == AmmoShotMissile) {
    float wideX = 1, wideY = 1;
    if (slot._muzzle) slot._muzzle->GetAIDispersion(wideX, wideY, GetBrainAbility(unit, 1));
    const float spread = std::max(wideX, wideY);
    const float distance = aim.Distance(Position());
    if (distance <= HeliCtl::UnguidedLeastDistance) return 0.0f;
    // At 400 m and 200 m/s this gives 2.1 s. The target is moved on by its relative speed for that
    // time and then raised by about 21.6 m to allow for the drop.
    const float t = ammo->maxSpeed > 0 ? distance / ammo->maxSpeed + HeliCtl::UnguidedExtraTime
                                       : HeliCtl::UnguidedExtraTime;
    Vector3P predicted = aim + relative * t;
    predicted[1] += HeliCtl::HalfGravity * t * t;
    const Vector3P d = PositionWorldToModel(predicted);
    if (d.Z() <= HeliCtl::UnguidedLeastAhead) return 0.0f;
    // In model space the nose is the Z axis, so the larger of the X and Y offsets tells how far
    // the nose points past the predicted spot.
    const float miss = std::max(std::fabs(d.X()), std::fabs(d.Y()));
    const float size = object->GetAimingSize();
    // With a splash range of 10, a spread of 1 and a size of 5 the allowance is 15. A miss of 8
    // then gives a quality of 0.8, a miss within the size gives 1, and one over 15 gives 0.
    const float allowed = ammo->indirectHitRange * spread + size;
    if (miss > allowed) return 0.0f;
    // An allowance of 0 is met only by no miss at all.
    quality = allowed > 0 ? std::clamp(1.0f - (miss - size) / allowed, 0.0f, 1.0f) : 1.0f;
  } else {
    const float distance = aim.Distance(Position());
    const float t = distance * magazineType->GetInvInitSpeed();
    const Vector3P at = aim + relative * t;
    const Vector3P from = Transform().FastTransform(GetWeaponCenter(context));
    const Vector3P along = GetWeaponDirection(context, weapon);
    // The point the barrel's line reaches at the target's distance, less the place where the
    // target will be when the shot arrives.
    Vector3P miss = from + along * from.Distance(at) - at;
    // The drop is taken off first. Doubling the height here and halving the length below makes a
    // vertical miss count in full but a horizontal one by half: 4 m aside counts as 2.
    miss[1] = (miss.Y() - HeliCtl::HalfGravity * t * t) * 2.0f;
    const float half = miss.Size() * 0.5f;
    const WeaponModeType *mode = slot._mode;
    // A dispersion of 0.002 at 1000 m with a size of 3 and no splash allows 5 m. Unlike for
    // missiles, the result is all or nothing, 1 or 0, before visibility.
    float allowed = (mode ? mode->_dispersion : 0.0f) * distance + object->GetAimingSize() +
                    HeliCtl::SplashShare * ammo->indirectHitRange;
    if (ammo->simulation != AmmoShotBullet) allowed *= 2.0f;
    if (relative.SquareSize() > HeliCtl::FastTarget2) allowed *= 2.0f;
    quality = allowed > half ? 1.0f : 0.0f;
  }
  // The visibility lookup is skipped for exact aiming and for qualities too low for it to change.
  if (quality >= HeliCtl::LeastVisibleQuality && !exact) {
    Time seen;
    const float visibility =
        FindFireVisibility(seen, context, weapon, object, HeliCtl::FireVisibilitySize, HeliCtl::FireVisibilityRefresh);
    quality = FireVisibilityQuality(quality, visibility, false);
  }
  return quality;
}

// ---- firing -------------------------------------------------------------------------------

bool HelicopterAuto::Fire(const TurretContext &context, int slot, Object *target) {
  if (NetworkManager::GetInstance().IsClientBlocked()) return false;
  WeaponsState *state = context._weapons;
  if (!state || state->CheckWeaponIndex(slot) < 0) return false;
  if (!IsWeaponReady(*state, slot) || !CanFireFrom(context)) return false;
  // Held across the shot, which may run scripts.
  Ref<Magazine> magazine = state->GetSlot(slot)._magazine;
  if (!magazine) return false;
  FireReport report;
  // The direction in the report is that of the gun for bullets and of the nose otherwise. It is
  // passed on only when a shot was really made.
  if (!CreateShot(context, slot, magazine, target, false, &report)) return false;
  FireWeaponAndNotify(context, slot, target, report.direction);
  return true;
}

void HelicopterAuto::AIFire(const TurretContext &context) {
  if (!context._weapons) return;
  WeaponsState &weapons = *context._weapons;
  FireState &fire = weapons._fire;
  const int weapon = weapons.GetCurrentWeapon();
  Target *target = fire._fireTarget.GetLink();
  // 1. Nothing to fire at: the fire state is cleared and the turret looks
  //    ahead.
  if (!target || fire.TargetStateDropped(GetGunnerBrain(context))) {
    // Both are cleared together so that no weapon stays tied to a target that is gone.
    fire._fireTarget = nullptr;
    fire._weapon = -1;
    AimTurretAlong(context, Transform().Direction());
    return;
  }
  // 2.-3. Aim, and shoot at the target while it is there.
  if (AIFireAtTarget(context, weapon, target, true) != AIShot::NotTried) return;
  // 4. Else the first enemy of the brain's list that threatens and can be
  //    shot at now.
  AIBrain *unit = CommanderUnit();
  AIGroup *group = unit ? unit->GetGroup() : nullptr;
  // Also covers a missing commander, as the group is then null, so unit can be used freely below.
  if (!group) return;
  const RefArray<TargetNormal> &enemies = group->GetTargetList().Sublist(TgtCatEnemy);
  const float timeLimit = unit->GetExposureTimeLimit();
  for (int i = 0; i < enemies.Size(); ++i) {
    Target *candidate = enemies[i];
    if (!candidate || candidate->IsGone() || !unit->IsEnemy(candidate->GetSide())) continue;
    // Only states above 2 pass. These tests come before GetAimed, which may have to look up the
    // line of fire.
    if (candidate->GetState(unit) <= HeliCtl::ThreatState) continue;
    if (!CanReachTarget(context, weapon, candidate) || !CommanderMayEngage(candidate)) continue;
    if (GetAimed(context, weapon, candidate, false) < AIFireQuality) continue;
    FireResult result;
    // Only a result of 2 lets the shot go. Otherwise the search moves on to the next enemy in list
    // order, without comparing candidates.
    if (CheckFireAtWithWeapon(result, candidate, context, weapon, timeLimit) != 2) continue;
    Fire(context, weapon, candidate->GetObject());
    // Runs whether or not Fire made a shot, and the return ends the search, so one call tries at
    // most one enemy from the list.
    MarkFireDone();
    return;
  }
}

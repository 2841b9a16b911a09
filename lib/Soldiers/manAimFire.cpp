// Aiming at targets: the aim spread, the player's and the AI's hand sway
// and aiming error, the aim point with lead and drop, the aim for a shot
// without a target and the aim along the edge of a cover.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/math3dP.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/laserTarget.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/fireState.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/Paths/cover.hpp"

namespace {

// Skill kinds read here.
constexpr int AfSkillAimingSpeed = 0, AfSkillAimingAccuracy = 1, AfSkillAimingShake = 2;
// Below this "initSpeed" a shell is thrown by hand.
constexpr float AfThrowSpeed = 30.0f;
// The drop terms (half the gravity, and the guided kinds' own).
constexpr float AfHalfGravity = 4.9033f, AfMissileDrop = 1.8142209f;
// The longest flight led and dropped for (s).
constexpr float AfMaxFlightTime = 4.0f;
// The player's sway steps (s) and the AI's, with the AI's bound (rad).
constexpr float AfPlayerSwayStep = 0.2f, AfAISwayStep = 0.1f, AfAISwayBound = 0.2f;
// Time walked through at most in one sway update (s): a long pause or a
// time skip would otherwise draw once per step of the whole gap.
constexpr float AfSwayCatchUp = 2.0f;
// Behaviours above this are "COMBAT" and "STEALTH".
constexpr int AfCombatModeAware = 2;
// The AI fires at this readiness and above.
constexpr float AfFireReadiness = 0.5f;
// The player's gun counts as on the wanted angles within this (rad).
constexpr float AfOnAimTolerance = 0.01f;

// The type is written first, so a caller gets null there for a bad slot, a missing magazine or a
// magazine without a type. A magazine type with null ammo is possible too: AimUp and
// CalculateAimPosition go on in that case and give up only when the type is null.
const AmmoType *AfSlotAmmo(const WeaponsState &state, int slot, const MagazineType **magazineType = nullptr) {
  if (magazineType) *magazineType = nullptr;
  if (state.CheckWeaponIndex(slot) < 0) return nullptr;
  const Magazine *magazine = state.GetSlot(slot)._magazine;
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  if (magazineType) *magazineType = type;
  return type ? type->GetAmmo() : nullptr;
}

bool AfIsExplosive(AmmoSimulation kind) {
  return kind == AmmoShotTimeBomb || kind == AmmoShotPipeBomb || kind == AmmoShotMine;
}

// Stops at the target instead of passing it, so a large step cannot make the value swing around
// it. The step must not be negative, or the value would move away.
float AfMoveTowards(float value, float target, float step) {
  if (value < target) return std::min(value + step, target);
  return std::max(value - step, target);
}

// A factor on the sway: 1 with full breath, 2.5 with none left, and 0.25 with full breath that is
// fully held.
float AfBreathFactor(float breath, float breathHold) { return (1 - breath) * 1.5f + (1 - breathHold * 0.75f); }

} // namespace

// About 0.38 rad, a slope of 2 in 5. AIAimAtDirection takes it off the elevation of shells thrown
// by hand.
const float Man::GrenadeAimOffset = std::atan(0.4f);

// Despite the name a larger result is worse, as it becomes the sway amplitude. A rested, unhurt,
// standing man whose move has factor 1 gets 0.005; at 2 m/s or more he gets 0.055.
float Man::GetAimPrecision() const {
  const ManType *type = GetManType();
  const float hands = type ? GetHitPartDamage(type->GetHitHands()) : 0.0f;
  // Tiredness counts in full from _tired = 0.5, where it adds 6; hands with damage 1 add another
  // 10.
  const float h = 1 + 10 * hands + 6 * std::min(2 * _tired, 1.0f);
  const float m = std::min(0.5f * std::sqrt(_speed.X() * _speed.X() + _speed.Z() * _speed.Z()), 1.0f);
  const MovesTypeMan *moves = GetMovesType();
  const float precision = moves ? GetMoveValue(_moves, *moves, &MoveInfoMan::_aimPrecision, 1.0f) : 1.0f;
  float result = h * precision * (0.05f * m + 0.005f);
  const WeaponsState &state = GetWeaponsState();
  const AmmoType *ammo = AfSlotAmmo(state, state.GetCurrentWeapon());
  if (ammo && ammo->simulation == AmmoShotLaser) result *= 0.2f;
  return result;
}

// The 0.005 taken off is the value of a rested, unhurt man standing still, so with ability 1 and
// full breath he comes out at about 0. Holding the breath can make the result negative.
float Man::GetAimPrecisionValue() const {
  return GetAimPrecision() * GetCommanderAbility(AfSkillAimingShake) * AfBreathFactor(_breath, _breathHold) - 0.005f;
}

// Only sets the wanted angles; TurnGun moves the gun to them later, at its limited rates. The
// result tells whether the gun may fire now, and it depends on the gun's real angles only when a
// forced weapon is waiting.
bool Man::AimWeapon(const TurretContext &context, int weapon, const Vector3P &direction) {
  WeaponsState &state = context._weapons ? *context._weapons : GetWeaponsState();
  state.SelectWeapon(this, weapon);
  const Vector3P d = VectorWorldToModel(direction);
  const AmmoType *ammo = weapon >= 0 ? AfSlotAmmo(state, weapon) : nullptr;
  const float amp = GetCommanderAbility(AfSkillAimingShake) * GetAimPrecision() * AfBreathFactor(_breath, _breathHold);
  // Headings are negative to the right: a model direction of (1, 0, 1) gives -pi/4. The sway, the
  // turn limits and _gunYRot share this sign.
  const float heading = -std::atan2(d.X(), d.Z());
  const float elevation = std::atan2(d.Y(), std::sqrt(d.X() * d.X() + d.Z() * d.Z()));
  const ManType *type = GetManType();
  const float minTurn = type ? type->GetMinGunTurnAI() : 0.0f, maxTurn = type ? type->GetMaxGunTurnAI() : 0.0f;
  // Only a quarter of the sway reaches the gun, so the room left is multiplied by 4: with maxTurn
  // 0.5 and heading 0.48 the sway may reach 0.08, which adds 0.02. The min and max with 0 keep the
  // bounds in order when the heading itself is out of range, as std::clamp requires.
  _swayY = std::clamp(_swayY, std::min(0.0f, 4 * (minTurn - heading)), std::max(0.0f, 4 * (maxTurn - heading)));
  _gunXRotAim = elevation;
  _gunYRotAim = heading;
  // Uses the sway as it was before the steps below, so a new sway value reaches the gun with the
  // next call.
  _gunXRotWanted = elevation + 0.25f * _swayX;
  _gunYRotWanted = heading + 0.25f * _swayY;

  const int32_t now = Glob().time;
  // One step per full 0.2 s: after 0.5 s, k is 0.3 and then 0.1, so two steps run. Below 0.2 s
  // nothing runs and _swayTime stays, which lets short frames add up. The cap allows at most ten
  // steps.
  for (float k = std::min(float(now - _swayTime) * 0.001f, AfSwayCatchUp) - AfPlayerSwayStep; k >= 0;
       k -= AfPlayerSwayStep) {
    _swayX = std::clamp(_swayX + (GRandGen.NextFloat() - 0.5f) * amp, -amp, amp);
    _swayY = std::clamp(_swayY + (GRandGen.NextFloat() - 0.5f) * amp, -amp, amp);
    _swayTime = now;
  }
  // The range error belongs to the AI; at 0 it adds nothing to the distances in
  // CalculateAimPosition and GetAimed.
  _aimError = 0;

  // With no forced shot pending nobody waits for the gun, so the aim counts as done at once.
  if (state._forceFireWeapon < 0) return true;
  // Placed charges and lasers do not wait for the gun to come round.
  if (ammo && (AfIsExplosive(ammo->simulation) || ammo->simulation == AmmoShotLaser)) return true;
  const MovesTypeMan *moves = GetMovesType();
  const float limit = moves ? GetMoveValue(_moves, *moves, &MoveInfoMan::_limitGunMovement, 0.0f) : 0.0f;
  if (type) {
    // TurnGun holds the gun inside these same limits, scaled by the move. A wanted angle beyond
    // them could not be reached, and the forced shot would wait for as long as the direction
    // stayed outside.
    _gunXRotWanted = std::clamp(_gunXRotWanted, std::min(type->GetMinGunElev() * limit, type->GetMaxGunElev() * limit),
                                std::max(type->GetMinGunElev() * limit, type->GetMaxGunElev() * limit));
    _gunYRotWanted = std::clamp(_gunYRotWanted, std::min(minTurn * limit, maxTurn * limit),
                                std::max(minTurn * limit, maxTurn * limit));
  }
  return std::fabs(_gunXRotWanted - _gunXRot) <= AfOnAimTolerance &&
         std::fabs(_gunYRotWanted - _gunYRot) <= AfOnAimTolerance;
}

// The target is recorded only once a direction has been found, so a failed call leaves the fire
// state as it was.
bool Man::AimWeaponAtTarget(const TurretContext &context, int weapon, Target *target) {
  Vector3P direction(0, 0, 1);
  AimPositionData data;
  if (!CalculateAimDirection(context, weapon, direction, data, target, false)) return false;
  WeaponsState &state = context._weapons ? *context._weapons : GetWeaponsState();
  state._fire.SetTarget(GetBrain(), target);
  return AimWeaponDirect(context, weapon, direction);
}

bool Man::AimUp(const TurretContext &context) {
  WeaponsState &state = context._weapons ? *context._weapons : GetWeaponsState();
  const int weapon = state.GetCurrentWeapon();
  const MagazineType *magazineType = nullptr;
  const AmmoType *ammo = AfSlotAmmo(state, weapon, &magazineType);
  if (!magazineType) return false;
  const Vector3P forward = Transform().Direction();
  // The forward's own Y is dropped, so a tilted body does not change the height. On level ground
  // 10 gives about 84 degrees, 1 gives 45 and 0.5 about 27.
  Vector3P direction(forward.X(), 10, forward.Z());
  if (ammo) {
    if (ammo->simulation == AmmoShotShell)
      direction[1] = magazineType->GetConfiguredInitSpeed() < AfThrowSpeed ? 0.5f : 1.0f;
    else if (AfIsExplosive(ammo->simulation))
      return true;
    else if (ammo->simulation == AmmoShotLaser)
      return false;
  }
  return AimWeaponDirect(context, weapon, direction.Normalized());
}

// Hands GetAimData a copy of exact, so the caller's flag cannot change, and drops the unseen
// value. The returned factor is the base that GetAimed scales; CalculateAimPosition uses only the
// position and velocity.
float Man::AimTargetEstimate(const TurretContext &context, const Target *target, int weapon, bool exact,
                             Vector3P &position, Vector3P &velocity) const {
  float unseen = 0;
  bool isExact = exact;
  return const_cast<Man *>(this)->GetAimData(position, velocity, unseen, isExact, context, target, weapon);
}

bool Man::CalculateAimPosition(const TurretContext &context, int weapon, AimPositionData &data, const Target *target,
                               bool exact) const {
  const WeaponsState &state = context._weapons ? *context._weapons : GetWeaponsState();
  if (state.CheckWeaponIndex(weapon) < 0 || !target || !CanAimAtTarget(context, target)) return false;
  const MagazineType *magazineType = nullptr;
  const AmmoType *ammo = AfSlotAmmo(state, weapon, &magazineType);
  if (!magazineType) return false;
  Vector3P position(0, 0, 0), velocity(0, 0, 0);
  AimTargetEstimate(context, target, weapon, exact, position, velocity);

  float d = position.Distance(Position());
  // The aim error acts as a wrong range estimate on the part beyond 40 m: with _aimError 0.1, a
  // target at 140 m is treated as 150 m away.
  d += _aimError * std::max(0.0f, d - 40);
  d = std::max(d, 10.0f);
  float tf = d * magazineType->GetInvInitSpeed();
  float lead = 1, drop = 0;
  switch (ammo ? ammo->simulation : AmmoNone) {
  case AmmoShotShell:
    tf *= magazineType->GetConfiguredInitSpeed() < AfThrowSpeed ? 1.3f : 1.1f;
    drop = AfHalfGravity;
    break;
  case AmmoShotMissile:
  case AmmoShotRocket:
    // Missiles and rockets are timed by their top speed, not the magazine's initial speed. With no
    // top speed the short fixed time stands in, which avoids a division by zero.
    tf = ammo->maxSpeed > 0 ? d / ammo->maxSpeed + 0.1f : 0.1f;
    lead = 1.4f;
    drop = AfMissileDrop;
    break;
  case AmmoShotBullet:
    drop = AfHalfGravity;
    break;
  default:
    // With no flight time both the rise and the lead below vanish, so lasers, placed charges and
    // slots without ammo aim at the estimate itself.
    tf = 0;
    break;
  }
  tf = std::min(tf, AfMaxFlightTime);
  // Raises the aim by what the shot will fall: a bullet flying 0.5 s is aimed about 1.2 m high,
  // and the 4 s cap limits this to about 78 m.
  position[1] += tf * tf * drop;
  Vector3P relative = velocity - _speed;
  const float maxLead = GetCommanderSkill(AfSkillAimingAccuracy) * magazineType->GetMaxLeadSpeed();
  const float size = relative.Size();
  // Shortens the lead but keeps its direction. With skill 0.5 and a lead speed of 20 the limit is
  // 10, so a relative speed of 25 is scaled by 0.4.
  if (size > maxLead) relative = size > 0 ? relative * (maxLead / size) : relative;
  data.position = position + relative * (tf * lead);
  data.leadTime = tf;
  return true;
}

// Splits the direction into sideways, up and forward parts relative to the reference and changes
// only the horizontal ones, so height and length are kept. A direction already on the open side of
// a corner comes back unchanged.
Vector3P Man::FoldAimAtCoverEdge(int coverType, const Vector3P &reference, const Vector3P &direction) {
  Vector3P forward(reference.X(), 0, reference.Z());
  // A reference with no horizontal part gives no heading to fold about, and normalizing it would
  // divide by zero.
  if (forward.SquareSize() <= 0) return direction;
  forward = forward.Normalized();
  // The frame's sideways axis is up x forward turned to the right.
  const Vector3P aside(forward.Z(), 0, -forward.X());
  float s = direction.DotProduct(aside), u = direction.Y(), f = direction.DotProduct(forward);
  // These are range tests on the enumerators, so each corner group must stay contiguous, from High
  // to Low.
  const bool rightCorner = coverType >= CoverRightCornerHigh && coverType <= CoverRightCornerLow;
  const bool leftCorner = coverType >= CoverLeftCornerHigh && coverType <= CoverLeftCornerLow;
  if ((rightCorner && s < 0) || (leftCorner && s > 0)) {
    // Folds a direction on the closed side onto the edge: at a right corner, s = -0.6 and f = 0.8
    // become 0 and 1.
    f = std::sqrt(s * s + f * f);
    s = 0;
  } else if (coverType == CoverWall) {
    // The caller passes the reversed cover direction as the reference, so a negative forward part
    // points along the cover's own direction.
    f = -std::fabs(f);
  } else {
    return direction;
  }
  return aside * s + Vector3P(0, u, 0) + forward * f;
}

void Man::AimAtTarget(const TurretContext &context, int weapon, Target *target, float deltaT) {
  WeaponsState &state = context._weapons ? *context._weapons : GetWeaponsState();
  // A negative index falls back to slot 0, for this call only; the fire state's weapon is not
  // changed.
  if (weapon < 0) {
    if (state.CountSlots() == 0) return;
    weapon = 0;
  }
  Vector3P direction(0, 0, 1);
  AimPositionData data;
  if (!CalculateAimDirection(context, weapon, direction, data, target, false)) return;
  state._fire.SetTarget(GetBrain(), target);
  const int type = _cover ? _cover->_type : CoverNone;
  if (_cover && _coverState == CoverInCover && type != CoverEdgeMiddle && type != CoverEdgeLow &&
      state._fire._fireTarget.GetLink() == target && state._fire._gunner.GetLink()) {
    // The point of the weapon's line nearest to the gun's turning centre.
    const Vector3P muzzle = Transform().FastTransform(GetWeaponPosition(context, weapon));
    const Vector3P along = GetWeaponDirection(context, weapon);
    const Vector3P centre = Transform().FastTransform(GetWeaponCenter(context));
    // The projection holds only while along has length 1. Muzzle and centre are first brought to
    // world space, the space of the cover's position.
    const Vector3P line = muzzle + along * (centre - muzzle).DotProduct(along);
    const Vector3P reference = type == CoverWall ? -_cover->_coverPos.Direction() : _cover->_coverPos.Position() - line;
    direction = FoldAimAtCoverEdge(type, reference, direction);
  }
  AIAimAtDirection(context, weapon, direction, target, deltaT);
}

// Moves the wanted angles a limited step towards the direction and lets sway and range error
// wander. Without a magazine in the slot the gun is left alone and only the look follows.
void Man::AIAimAtDirection(const TurretContext &context, int weapon, const Vector3P &direction, const Target *target,
                           float deltaT) {
  WeaponsState &state = context._weapons ? *context._weapons : GetWeaponsState();
  state.SelectWeapon(this, weapon);
  const Vector3P d = VectorWorldToModel(direction);
  const MagazineType *magazineType = nullptr;
  const AmmoType *ammo = AfSlotAmmo(state, weapon, &magazineType);
  if (state.CheckWeaponIndex(weapon) >= 0 && state.GetSlot(weapon)._magazine) {
    const MagazineSlot &slot = state.GetSlot(weapon);
    // Abilities and skills run opposite ways here: a higher ability value means more shake and
    // error, a higher skill value a faster turn and a better lead.
    const float shake = GetCommanderAbility(AfSkillAimingShake);
    const float amp = shake * GetAimPrecision() * (1 - _breathHold * 0.75f);
    float sight = 0;
    if (const MuzzleType *muzzle = slot._muzzle.GetRef()) {
      const Vector3P &c = muzzle->_model.cameraDir;
      sight = std::atan2(c.Y(), std::sqrt(c.X() * c.X() + c.Z() * c.Z()));
    }
    // Taking off the pitch of cameraDir puts the sight line on the target instead of the gun's
    // axis.
    float e = std::atan2(d.Y(), std::sqrt(d.X() * d.X() + d.Z() * d.Z())) - sight;
    const float t = -std::atan2(d.X(), d.Z());
    if (ammo && ammo->simulation == AmmoShotShell && magazineType &&
        magazineType->GetConfiguredInitSpeed() < AfThrowSpeed)
      e -= GrenadeAimOffset;
    const WeaponType *weaponType = slot._weapon.GetRef();
    // The longest step of a wanted angle in this call: skill 1, dexterity 1 and 0.05 s give 0.01
    // rad. TurnGun then applies its own rate limits on top.
    const float k = GetCommanderSkill(AfSkillAimingSpeed) * (weaponType ? weaponType->GetDexterity() : 1.0f) *
                    deltaT * 0.2f;
    const ManType *type = GetManType();
    const float minElev = type ? type->GetMinGunElev() : 0.0f, maxElev = type ? type->GetMaxGunElev() : 0.0f;
    const float minTurn = type ? type->GetMinGunTurnAI() : 0.0f, maxTurn = type ? type->GetMaxGunTurnAI() : 0.0f;
    // The wanted angle may run half as far again as the gun can turn; TurnGun cuts it back to the
    // real limits.
    const float eTarget = std::clamp(e + 0.5f * _swayX, 1.5f * minElev, 1.5f * maxElev);
    const float tTarget = std::clamp(t + 0.5f * _swayY, 1.5f * minTurn, 1.5f * maxTurn);
    _gunYRotWanted = AfMoveTowards(_gunYRotWanted, tTarget, k);
    _gunXRotWanted = AfMoveTowards(_gunXRotWanted, eTarget, k);

    const int32_t now = Glob().time;
    const float bound = std::min(amp, AfAISwayBound);
    if (state._fire._firePrepareOnly) {
      // While only preparing, the sway is held at its bound instead of wandering, and the range
      // error is fixed by the shake: ability 2 gives 0.1. _swayTime stands still, so the first
      // update afterwards catches up, limited by AfSwayCatchUp.
      _swayX = _swayY = bound;
      _aimError = std::max(1e-5f, (shake - 1) * 0.1f);
    } else {
      for (float s = std::min(float(now - _swayTime) * 0.001f, AfSwayCatchUp) - AfAISwayStep; s >= 0;
           s -= AfAISwayStep) {
        _swayX = std::clamp(_swayX + amp * (GRandGen.NextFloat() - 0.5f) * 2, -bound, bound);
        _swayY = std::clamp(_swayY + amp * (GRandGen.NextFloat() - 0.5f) * 2, -bound, bound);
        _swayTime = now;
      }
      // The range error changes once per full second, by at most 0.125. Its bound is 0.2 at
      // ability 3 and next to nothing at ability 1 or below.
      for (float s = float(now - _aimErrorTime) * 0.001f - 1; s >= 0; s -= 1) {
        const float n = std::max((GetCommanderAbility(AfSkillAimingAccuracy) - 1) * 0.1f, 1e-5f);
        _aimError = std::clamp(_aimError + (GRandGen.NextFloat() - 0.5f) * 0.25f, -n, n);
        _aimErrorTime = now;
      }
    }
  }
  LookAt(direction, target, deltaT);
}

// The time is how long a look-around lasts, the wait the pause after it, both in seconds.
// Binoculars outrank combat. With r = r2 = 0.5, a man standing in combat looks for 2.5 s and then
// waits 4 s.
void Man::LookAroundPeriod(bool binocular, bool combat, bool moving, float r, float r2, float &time, float &wait) {
  if (binocular) {
    time = (r + 1) * 4;
    wait = r2 * 5 + 30;
  } else if (combat) {
    time = moving ? 2 * r + 1 : 2 * r + 1.5f;
    wait = moving ? 5 * r2 + 15 : 4 * r2 + 2;
  } else {
    time = moving ? 8 * r + 4 : 4 * r + 1;
    wait = moving ? 5 * r2 + 3 : 3 * r2 + 2;
  }
}

// The first bound takes over above an indirectHit of 240. With a range of 5, a hit of 100 gives 25
// m, while 400 gives 60 m instead of 100.
float Man::PipeBombSafeDistance(const AmmoType &ammo) {
  return std::min(12 * ammo.indirectHitRange, 0.05f * ammo.indirectHit * ammo.indirectHitRange);
}

void Man::AIFireStep(float deltaT) {
  ++_aiFireSteps;
  AIBrain *brain = GetBrain();
  if (!brain) return;
  PROFILE_SCOPE(manAF, "other");
  WeaponsState &state = GetWeaponsState();
  TurretContext context;
  context._gunner = this;
  context._weapons = &state;

  // 1. Looking around.
  if (_lookAroundTime > 0) {
    _lookAroundTime -= deltaT;
  } else {
    // The wait runs only after the look-around has ended. LookAt takes off another 2 * deltaT
    // while the direction lies near the body axis, so a 6 s wait can pass in 2 s.
    _lookAroundWait -= deltaT;
    if (_lookAroundWait <= 0) {
      const int current = state.CheckWeaponIndex(state.GetCurrentWeapon());
      const MuzzleType *muzzle = current >= 0 ? state.GetSlot(current)._muzzle.GetRef() : nullptr;
      const bool binocular = muzzle && muzzle->_useAsBinocular;
      const bool combat = brain->GetCombatMode() > AfCombatModeAware && FindPrimaryWeaponSlot() >= 0;
      const float r = GRandGen.NextFloat(), r2 = GRandGen.NextFloat();
      LookAroundPeriod(binocular, combat, std::fabs(_walkSpeedWantedZ) >= 0.1f, r, r2, _lookAroundTime,
                       _lookAroundWait);
    }
  }

  // 2. Touching off the pipe bombs once nobody stands near them.
  if (_pipeBombs.Size() > 0 && _pipeBombsReady) {
    bool safe = true;
    const Vector3P position = GetPosition();
    for (int i = 0; i < _pipeBombs.Size() && safe; ++i) {
      const auto *bomb = dynamic_cast<const Shot *>(_pipeBombs[i].GetRef());
      // Bombs that are gone, deleted or without an ammo type do not hold back the others.
      if (!bomb || bomb->IsDeleted() || !bomb->GetAmmoType()) continue;
      const float distance = PipeBombSafeDistance(*bomb->GetAmmoType());
      // The distance tested is the man's own, compared as squares to spare a root.
      if ((bomb->GetPosition() - position).SquareSize() < distance * distance) safe = false;
    }
    if (safe) {
      TouchOff();
      // Cleared so that the next step does not touch off again.
      _pipeBombsReady = false;
    }
  }

  // 3. The fire target.
  UpdateFireTarget(context);
  FireState &fire = state._fire;
  Target *target = fire._fireTarget.GetLink();

  // 4. Without a target the gun rests and the man watches.
  if (!target) {
    // A pending forced shot keeps its wanted angles; resetting them here would pull the gun off
    // the direction AimWeapon gave it.
    if (state._forceFireWeapon < 0) {
      _gunXRotWanted = _gunYRotWanted = 0;
      const Vector3P watch = brain->GetWatchDirection();
      if (watch.SquareSize() > 0.1f)
        LookAt(watch, nullptr, deltaT);
      else
        ClearLookWanted();
    }
    return;
  }

  // 5. Aiming at it.
  const int weapon = fire._weapon;
  state.SelectWeapon(this, weapon);
  AimAtTarget(context, weapon, target, deltaT);
  if (weapon >= state.CountSlots()) {
    LogReportLine("%s: Bad weapon selected (%d of %d)", GetDebugName().Data(), weapon, state.CountSlots());
    fire._gunner = nullptr;
    fire._weapon = -1;
  }

  // 6. Preparing only: aimed, not fired.
  if (fire._firePrepareOnly) return;

  // 7. Firing.
  const int slot = fire._weapon;
  if (state.CheckWeaponIndex(slot) >= 0 && IsWeaponReady(state, slot) &&
      GetAimed(context, slot, target, false) >= AfFireReadiness && !WeaponsDisabled()) {
    if (!IsFireEnabled(target)) {
      ReportReadyToFire();
      return;
    }
    const WeaponModeType *mode = state.GetWeaponMode(slot);
    const AmmoType *ammo = state.GetAmmoType(slot);
    if (mode && mode->_useAction) {
      UIAction action;
      action.action = new ActionWeaponIndex(ATUseWeapon, this, this, slot);
      ActionContextBase *started = StartUIActionActivity(action);
      QueueActionByName("PutDown", started, true);
    } else if (ammo && ammo->simulation == AmmoShotLaser) {
      // The early return leaves _laserTargetOn as it is, so a lit laser stays on while the aim
      // holds.
      if (!dynamic_cast<LaserTarget *>(target->GetEntity()) && !state._laserTargetOn) Fire(context, slot, target->GetEntity());
      return;
    } else {
      Fire(context, slot, target->GetEntity());
    }
  }
  // 8.
  state._laserTargetOn = false;
}

// Judges where the gun points now, not where it is wanted: it compares the shot's expected end
// with the led target and turns the miss into a score, 0 meaning no shot. With exact set, the
// checks on sighting age, suppressive pace and CanFire are skipped.
float Man::GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact) {
  const WeaponsState &state = context._weapons ? *context._weapons : GetWeaponsState();
  if (state.CheckWeaponIndex(weapon) < 0 || !target) return 0;
  EntityAI *object = target->GetEntity();
  if (!object || WeaponsDisabled()) return 0;
  const MagazineType *magazineType = nullptr;
  const AmmoType *ammo = AfSlotAmmo(state, weapon, &magazineType);
  const WeaponModeType *mode = state.GetSlot(weapon)._mode.GetRef();
  const AIBrain *brain = GetBrain();
  const bool tracking = GetSuppressiveFire() >= SuppressiveFireYes;
  if (!exact && !tracking && (!brain || (ammo && !target->IsPositionAccurateEnough(ammo, brain)))) return 0;

  Vector3P estimate(0, 0, 0), velocity(0, 0, 0);
  float f = AimTargetEstimate(context, target, weapon, exact, estimate, velocity);
  if (!exact) {
    if (f < 0.3f) return 0;
    const int32_t now = Glob().time;
    // Subtracted in 64 bits, since the difference of two 32-bit times can overflow.
    const int64_t unseenMs = int64_t(now) - int64_t(target->GetLastSeen().Ms());
    if (tracking) {
      const float delay = SuppressiveFireInterval(std::max(0.0f, float(unseenMs) * 0.001f), context);
      // An unbounded interval means no suppressive fire. It must be caught before the rounding
      // below, which has no defined result for infinity.
      if (!std::isfinite(delay) || delay >= FLT_MAX) return 0;
      if (int64_t(now) - int64_t(std::lround(delay * 1000)) < int64_t(state._lastShotTime.Ms())) return 0;
    } else if (unseenMs > 5000) {
      return 0;
    }
  }
  // Applied after the 0.3 limit, so it lifts only targets that already passed: 0.3 becomes about
  // 0.49.
  if (tracking) f = std::pow(f, 0.6f);

  const Vector3P muzzle = Transform().FastTransform(GetWeaponPosition(context, weapon));
  const Vector3P along = GetWeaponDirection(context, weapon);
  if (mode && ammo && magazineType) {
    const AmmoSimulation kind = ammo->simulation;
    const bool missile = kind == AmmoShotMissile || kind == AmmoShotRocket;
    const bool guided = missile && ammo->maxControlRange >= 10;
    if (AfIsExplosive(kind)) {
      if (_pipeBombs.Size() > 0) return 0;
      const float r = object->GetRadius() * 0.5f;
      // Limits how near the man must be: for an object of radius 4, r is 2 and the reach is at
      // most 6 m, whatever the mode's ranges.
      const float reach = std::min(r + 0.3f * mode->_maxRange + 0.7f * mode->_midRange, 3 * r);
      return reach > estimate.Distance(Position()) ? f : 0.0f;
    }
    if (!guided) {
      const float initSpeed = magazineType->GetConfiguredInitSpeed();
      const bool laser = kind == AmmoShotLaser;
      // Without a speed the flight time and the drop are infinite: no aim
      // can be judged good.
      if (!missile && !laser && !(initSpeed > 0)) return 0;
      // Halves the shortfall, so f = 0.3 still gives 0.65 and a well-placed shot passes
      // AfFireReadiness.
      const float fp = 1 - (1 - f) * 0.5f;
      const float d = estimate.Distance(muzzle);
      const float u = std::max(d + _aimError * std::max(0.0f, d - 40), 20.0f);
      float tf = u * magazineType->GetInvInitSpeed(), g = 1, l = 1;
      if (missile) {
        tf = ammo->maxSpeed > 0 ? u / ammo->maxSpeed + 0.1f : 0.1f;
        g = 0.35f;
        l = 1.4f;
        if (ammo->maxControlRange > 10) tf += 0.3f;
      } else if (laser) {
        tf = g = l = 0;
      }
      Vector3P speed = exact ? object->GetSpeed() : velocity;
      if (!exact) {
        const float limit = GetCommanderSkill(AfSkillAimingAccuracy) * magazineType->GetMaxLeadSpeed();
        const float size = speed.Size();
        if (size > limit && size > 0) speed = speed * (limit / size);
      }
      const Vector3P aim = estimate + speed * (tf * l);
      const float c = aim.Distance(muzzle);
      Vector3P miss = muzzle - aim;
      if (c > 0) {
        // Lowers the end of the gun's line by the fall in flight, then brings it back to the
        // target's distance so that the miss measures direction, not range. For a bullet this fall
        // matches the rise added in CalculateAimPosition.
        Vector3P shot = along * c - Vector3P(0, tf * tf * g * AfHalfGravity, 0);
        const float length = shot.Size();
        if (length > 0) shot = shot * (c / length);
        miss = muzzle + shot - aim;
      }
      const bool thrown = kind == AmmoShotShell && initSpeed < AfThrowSpeed;
      // Launched shells are judged four times more strictly in height than sideways.
      if (kind == AmmoShotShell && !thrown) miss[1] *= 4;
      float m = miss.Size();
      float s = std::max(1.0f, 1 + (GetCommanderAbility(AfSkillAimingAccuracy) - 1) * 1.5f);
      // Limits the tolerance of poor shooters at close range: at 35 m, s is at most about 1.87.
      // Thrown shells get their minimum of 5 afterwards, so this limit does not hold for them.
      if (c < 70) s = std::min(s, std::pow(c / 70, 0.2f) + 1);
      if (thrown) {
        m *= 0.5f;
        s = std::max(s, 5.0f);
      } else if (missile) {
        m *= 2;
      }
      // With dispersion 0.002, s = 1, u = 200 and an aiming size of 0.5 the allowed miss is 0.7 m
      // and the outer limit 0.84 m; a miss of 0.77 m halves the score.
      const float allowed = mode->_dispersion * s * u * 0.5f + object->GetAimingSize() * s;
      const float wide = 1.2f * allowed;
      // Written as a negation so that a miss that is not a number fails too. It also turns away a
      // zero tolerance, which keeps the division below from having a zero divisor.
      if (!(m < wide)) return 0;
      if (!exact && !CanFire(context)) return 0;
      if (m <= allowed) return fp;
      return fp * (1 - (m - allowed) / (wide - allowed));
    }
  }
  // Guided missiles and weapons without a mode or ammunition: the turn
  // still to make.
  if (f < 0.6f) return 0;
  const float fp = 1 - (1 - f) * 0.5f;
  const Vector3P to = estimate - muzzle;
  if (to.SquareSize() <= 30 * 30) return 0;
  // Falls from 1 straight on target to 0 at about 15 degrees off; 10 degrees off leaves about
  // 0.54.
  const float q = std::max(0.0f, 1 - (1 - along.CosAngle(to)) * 30);
  if (!exact && !CanFire(context)) return 0;
  return q * fp;
}

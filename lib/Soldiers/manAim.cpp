// Turning the man's gun, head and look: the gun follows its wanted angles
// at rates limited by the aiming skill, the move and the weapon, the recoil
// of a shot kicks it, the player's controllers shake, the look and head
// follow theirs inside the view ellipse, and the skeleton transforms are
// rebuilt from the angles.
#include <algorithm>
#include <cmath>

#include "El/Math/math3dP.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Entities/recoilFunction.hpp"
#include "lib/Entities/viewPars.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Skill kind of the turning speed.
constexpr int AimSkillAimingSpeed = 0;
// Below this share of the move's gun movement the gun is locked to the body.
constexpr float AimGunLockedLimit = 0.01f;
// Gains of the wanted gun rates (elevation, heading), the rate ramp and the
// rate cap, all per unit of dexterity.
constexpr float AimGainX = 8.0f;
constexpr float AimGainY = 6.0f;
constexpr float AimRateRamp = 20.0f;
constexpr float AimRateCap = 5.0f;
// The longest sub-step of the recoil integration (s).
constexpr float AimRecoilSubStep = 0.02f;
// The shake value to force-feedback scale.
constexpr float AimShakeScale = 10.0f;
// Head rates: the skill scale and the caps of an AI man (calm, alert).
constexpr float AimHeadRateScale = 8.0f;
constexpr float AimHeadRateCalm = 2.5f;
constexpr float AimHeadRateAlert = 3.5f;
constexpr int AimCombatModeAlert = 2;
// pi / 16: the head steps stay this much ahead of the remaining angle.
constexpr float AimHeadLead = 0.19634955f;
// The gun's body share: 2/3 of the angle up to 15 degrees, then 10 degrees.
constexpr float AimBodyShareLimit = 0.2617994f;
constexpr float AimBodyShareMax = 0.17453292f;
// cos 15 degrees: a look this close to the body axis hurries the next look-around.
constexpr float AimLookAheadCos = 0.9659258f;
// A watched target whose position is this uncertain is searched around it (m).
constexpr float AimSearchError = 5.0f;

float AimClamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The gun rate after one step towards the remaining angle e.
float AimGunRate(float rate, float e, float gain, float dexterity, float deltaT) {
  const float fast = gain * dexterity * e;
  const float wanted = std::fabs(e) < std::fabs(fast) * deltaT ? e / deltaT : fast;
  const float ramp = AimRateRamp * dexterity * deltaT;
  return rate + AimClamp(wanted - rate, -ramp, ramp);
}

// One head step over the remaining angle e at the rate c (already x deltaT).
float AimHeadStep(float e, float c) {
  return e >= 0 ? std::min(e, c * (e + AimHeadLead)) : std::max(e, c * (e - AimHeadLead));
}

// The share of a gun angle the body takes.
float AimBodyShare(float a) {
  const float m = std::fabs(a);
  const float share = m <= AimBodyShareLimit ? m * (2.0f / 3.0f) : AimBodyShareMax;
  return a < 0 ? -share : share;
}

// The turn about the point p: T(p) * Ry(y) * Rx(x) * rest * T(-p - shift),
// built as one orientation and the position that keeps p in place.
Matrix4P AimAbout(const Vector3P &p, float y, float x, const Matrix3P *rest, const Vector3P &shift) {
  Matrix3P ry, rx;
  ry.SetRotationY(y);
  rx.SetRotationX(x);
  Matrix3P orientation = ry * rx;
  if (rest) orientation = orientation * *rest;
  Matrix4P m;
  m.SetOrientation(orientation);
  m.SetPosition(p - orientation * (p + shift));
  return m;
}

} // namespace

void Man::AnimatedMemoryPoints(const int *indices, Vector3P *out, int count) {
  const LODShapeWithShadow *shape = GetShape();
  const int memory = shape ? shape->FindMemoryLevel() : -1;
  for (int i = 0; i < count; ++i) out[i] = VZero;
  if (memory < 0) return;
  const MovesTypeMan *type = GetMovesType();
  // One blend of the moves serves every point.
  AnimationBlend blend;
  if (type) _moves.ApplyAnimations(blend, *type, 1, nullptr);
  ShapeUsedLock lock(shape, memory);
  const Shape *level = lock.GetShape();
  for (int i = 0; i < count; ++i) {
    if (indices[i] < 0) continue;
    if (type) out[i] = type->GetAnimatedPoint(blend, shape, memory, indices[i]);
    else if (level && level->HasPos(indices[i])) out[i] = level->Pos(indices[i]);
  }
}

Vector3P Man::AnimatedMemoryPoint(int index) const {
  const LODShapeWithShadow *shape = GetShape();
  const int memory = shape ? shape->FindMemoryLevel() : -1;
  if (memory < 0 || index < 0) return VZero;
  // The point as drawn: the moves with the man's own rotations.
  Vector3P point;
  AnimatePoint(point, memory, index);
  return point;
}

bool Man::IsWorldPlayerPerson() const { return GWorld && GWorld->GetRealPlayer() == this; }

float Man::CurrentDexterity() const {
  const WeaponsState &state = GetWeaponsState();
  const int slot = state.CheckWeaponIndex(state.GetCurrentWeapon());
  const WeaponType *weapon = slot >= 0 ? state.GetSlot(slot)._weapon.GetRef() : nullptr;
  return weapon ? weapon->GetDexterity() : 1.0f;
}

bool Man::TurnGun(float deltaT, bool poseChanged) {
  const ManType *type = GetManType();
  const MovesTypeMan *moves = GetMovesType();
  const float limit = moves ? GetMoveValue(_moves, *moves, &MoveInfoMan::_limitGunMovement, 0.0f) : 0.0f;
  const float skill = GetCommanderSkill(AimSkillAimingSpeed);
  float shake = 0;

  if (limit < AimGunLockedLimit) {
    _gunXSpeed = _gunYSpeed = 0;
    _recoilXSpeed = _recoilYSpeed = 0;
    if (std::fabs(_gunXRot) > 1e-5f || std::fabs(_gunYRot) > 1e-5f) poseChanged = true;
    _gunXRot = _gunYRot = 0;
  } else {
    const float minX = type->GetMinGunElev() * limit, maxX = type->GetMaxGunElev() * limit;
    const float minY = type->GetMinGunTurnAI() * limit, maxY = type->GetMaxGunTurnAI() * limit;
    const float x = AimClamp(_gunXRotWanted, minX, maxX);
    const float y = AimClamp(_gunYRotWanted, minY, maxY);
    const bool still = x == _gunXRot && y == _gunYRot && !_startedRecoil &&
                       std::fabs(_gunXSpeed) + std::fabs(_gunYSpeed) == 0;
    if (!still) {
      const float d = CurrentDexterity();
      const float cap = AimRateCap * skill * d;
      _gunXSpeed = AimClamp(AimGunRate(_gunXSpeed, x - _gunXRot, AimGainX, d, deltaT), -cap, cap);
      _gunYSpeed = AimClamp(AimGunRate(_gunYSpeed, y - _gunYRot, AimGainY, d, deltaT), -cap, cap);
      float dx = deltaT * _gunXSpeed, dy = deltaT * _gunYSpeed;
      StepRecoil(deltaT, dx, dy, shake);
      if (std::fabs(dx) >= 1e-7f) {
        _gunXRot += dx;
        poseChanged = true;
      }
      if (std::fabs(dy) >= 1e-7f) {
        _gunYRot += dy;
        poseChanged = true;
      }
      _gunXRot = AimClamp(_gunXRot, minX, maxX);
      _gunYRot = AimClamp(_gunYRot, minY, maxY);
    }
    // The controllers shake with the recoil of the man the camera is on.
    if (GWorld && GWorld->GetCameraOn() == this) {
      const float s = shake > 0 ? shake * GetRecoilShakeFactor() * AimShakeScale : 0.0f;
      GJoysticks().ApplyEffect(s, s, deltaT);
      HeadTracker &second = GHeadTracker();
      if (second.IsPresent() && second.IsEnabled()) second.ApplyEffect(s, s, deltaT);
    }
    if (_startedRecoil && _startedRecoil->IsFinished(GetRecoilTime())) {
      ReleaseRecoil();
      SetRecoilRates(0, 0, 0);
    }
  }

  const bool changed = TurnHead(deltaT, 1.0f);
  if (!changed && !poseChanged) return false;
  UpdateAimTransforms();
  return true;
}

void Man::StepRecoil(float deltaT, float &dx, float &dy, float &shake) {
  // A frame time that is no positive number gives no sub-step.
  float remaining = std::isfinite(deltaT) && deltaT > 0 ? deltaT : 0.0f;
  while (_startedRecoil && remaining > 0) {
    const RecoilFunction &curve = *_startedRecoil;
    const int n = curve.NPoints();
    const float h = std::min(remaining, AimRecoilSubStep);
    remaining -= h;
    if (n >= 2) {
      const int segment = std::clamp(_recoilSegment, 0, n - 1);
      const float t = _recoilTime;
      float x = 0, y = 0, z = 0;
      if (t >= curve.GetPoint(0).time) curve.Sample(segment, t, x, y, z);
      SetRecoilRates(x * _recoilRandom[0], y * _recoilRandom[1], z * _recoilRandom[2]);
      RecoilSegment ends;
      if (curve.GetSegmentDescription(t, ends)) shake = std::max(shake, std::max(ends.startSum, ends.endSum));
      dx += h * _recoilXSpeed;
      dy += h * _recoilYSpeed;
      _recoilTime = t + h;
      int next = segment;
      while (next < n - 1 && _recoilTime >= curve.GetPoint(next + 1).time) ++next;
      _recoilSegment = next;
    }
    // The curve ends at its last point's time or once the segment reached
    // the last point (times that do not increase), and at once with fewer
    // than two points.
    if (n < 2 || _recoilTime >= curve.GetPoint(n - 1).time || _recoilSegment >= n - 1) {
      ReleaseRecoil();
      _recoilXSpeed = _recoilYSpeed = _recoilShift = 0;
    }
  }
}

bool Man::TurnHead(float deltaT, float speedFactor) {
  float c = GetCommanderSkill(AimSkillAimingSpeed) * speedFactor * AimHeadRateScale;
  const AIBrain *brain = GetBrain();
  if (brain && !IsWorldPlayerPerson())
    c = std::min(c, brain->GetCombatMode() > AimCombatModeAlert ? AimHeadRateAlert : AimHeadRateCalm);
  c *= deltaT;

  const float stepX = AimHeadStep(_lookXRotWanted - _lookXRotAux, c);
  const float stepY = AimHeadStep(_lookYRotWanted + _headYRotInput - _lookYRotAux, c);
  bool changed = false;
  const float r = _lookXRotAux + stepX + _headXRotWantedCont - _lookXRot;
  if (!(std::fabs(r) <= 1e-6f)) {
    _lookXRot += r;
    _lookXRotAux += stepX;
    changed = true;
  }
  const float u = _lookYRotAux + stepY + _headYRotWantedCont - _lookYRot;
  if (!(std::fabs(u) <= 1e-6f)) {
    _lookYRot += u;
    _lookYRotAux += stepY;
    changed = true;
  }
  _headXRot = _lookXRot;
  _headYRot = _lookYRot;
  LimitLook(_lookYRot, _lookXRot);
  LimitHead(_headYRot, _headXRot);
  return changed;
}

void Man::LimitViewAngles(float &x, float &y, bool head) const {
  const EntityAIType *type = GetAIType();
  if (!type) return;
  const ViewAngleLimits &table = head ? type->GetHeadLimits() : static_cast<const ViewAngleLimits &>(type->GetViewPilot());
  constexpr float toRad = ViewAngleLimits::DegToRad;
  const float ry = (table._initAngleY * toRad > y ? table._minAngleY : table._maxAngleY) * toRad;
  const float rx = (table._initAngleX * toRad > x ? table._minAngleX : table._maxAngleX) * toRad;
  // A radius of 0 counts its term unscaled.
  const float s = x * x * (rx != 0 ? 1 / (rx * rx) : 1.0f) + y * y * (ry != 0 ? 1 / (ry * ry) : 1.0f);
  if (s > 1) {
    const float f = std::sqrt(1 / s);
    x *= f;
    y *= f;
  }
  if (head && !IsWorldPlayerPerson()) {
    const ManType *man = GetManType();
    y = AimClamp(y, man->GetMinHeadTurnAI(), man->GetMaxHeadTurnAI());
  }
}

// In a vehicle seat the turret's limits for the camera type in effect
// apply; turrets carry no limits of their own yet, so the seat's limits
// are the man's own.
void Man::LimitLook(float &heading, float &elevation) const { LimitViewAngles(elevation, heading, false); }

void Man::LimitHead(float &heading, float &elevation) const { LimitViewAngles(elevation, heading, true); }

void Man::LookAtDirection(const Vector3P &direction) {
  const Vector3P d = VectorWorldToModel(direction);
  float heading = -std::atan2(d.X(), d.Z());
  float elevation = std::atan2(d.Y(), std::sqrt(d.X() * d.X() + d.Z() * d.Z()));
  LimitLook(heading, elevation);
  _lookYRotWanted = heading;
  _lookXRotWanted = elevation;
  LimitHead(heading, elevation);
  _headYRotWanted = heading;
  _headXRotWanted = elevation;
}

void Man::LookAt(const Vector3P &direction, const Target *target, float deltaT) {
  if (_lookAroundTime <= 0) {
    if (direction.DotProduct(GetTransform().Orientation().Direction()) > AimLookAheadCos)
      _lookAroundWait -= 2 * deltaT;
    ClearLookWanted();
    return;
  }
  Vector3P look = direction;
  const AIBrain *brain = GetBrain();
  if (target && brain) {
    Vector3P point = target->GetEstimatedPosition(brain);
    const float error = target->GetPositionError();
    if (error > AimSearchError) {
      // The search circles the estimate at the size of its error, once
      // around in 2 pi seconds of world time.
      const float a = float(Glob().time % 62832) * 0.001f;
      point = point + Vector3P(std::sin(a) * error, 0, std::cos(a) * error);
    }
    look = point - _cameraPositionWorld;
  }
  LookAtDirection(look);
}

void Man::ClearLookWanted() { _headXRotWanted = _headYRotWanted = _lookYRotWanted = _lookXRotWanted = 0; }

void Man::UpdateAimTransforms() {
  ++_aimTransformUpdates;
  const ManType *type = GetManType();
  const bool gunTurned = std::fabs(_gunYRot) + std::fabs(_gunXRot) + std::fabs(_recoilShift) > 1e-6f;
  const bool headTurned = std::fabs(_headYRot) + std::fabs(_headXRot) > 1e-6f;
  const bool lookTurned = std::fabs(_lookYRot) + std::fabs(_lookXRot) > 1e-6f;
  // The centres: aiming, leaning and head axis, animated together.
  Vector3P centres[3] = {VZero, VZero, VZero};
  if (gunTurned || headTurned || lookTurned) {
    const int points[3] = {gunTurned ? type->GetAimingAxisPoint() : -1, gunTurned ? type->GetLeaningAxisPoint() : -1,
                           type->GetHeadAxisPoint()};
    AnimatedMemoryPoints(points, centres, 3);
  }
  if (gunTurned) {
    const Vector3P &aim = centres[0], &lean = centres[1];
    const float by = AimBodyShare(_gunYRot), bx = AimBodyShare(_gunXRot);
    _gunTrans = AimAbout(aim, by, -bx, nullptr, Vector3P(0, 0, _recoilShift));
    _gunBodyTrans = AimAbout(lean, _gunYRot - by, -(_gunXRot - bx), nullptr, VZero);
    _gunTransIdentity = false;
  } else {
    _gunTrans = MIdentity;
    _gunBodyTrans = MIdentity;
    _gunTransIdentity = true;
  }
  const bool headBuilt = !_gunTransIdentity || headTurned;
  const Vector3P &headAxis = centres[2];
  // The gun body's turn taken back, so that head and look keep their aim.
  const Matrix3P back = _gunBodyTrans.Orientation().Transposed();
  if (headBuilt) {
    _headTrans = AimAbout(headAxis, _headYRot, -_headXRot, &back, VZero);
    _headTransIdentity = false;
  } else {
    _headTrans = MIdentity;
    _headTransIdentity = true;
  }
  if ((headBuilt && !_gunTransIdentity) || lookTurned)
    _lookTrans = AimAbout(headAxis, _lookYRot, -_lookXRot, &back, VZero);
  else
    _lookTrans = MIdentity;
}

/*
 * Aims, moves and saves the turrets of a vehicle, which form a tree: a turret holds nested turrets
 * that ride on its body. Aim calls write a wanted elevation and turn, and Simulate later drives
 * the current angles towards them within the type's speeds and limits. While _gunStabilized is
 * set, the wanted angles are measured in world space; otherwise, like the current angles, they are
 * relative to the parent frame. Recursive walks pass parent * GetBodyRotation() down as the next
 * parent frame and pair nested turret i with nested type i. Save references name a turret by its
 * vehicle and the path of indices leading to it.
 */
#include "lib/Vehicles/turret.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/soundScene.hpp"

namespace {

// Squared horizontal lengths at or below the smallest normal float count as
// a vertical direction.
constexpr float TurretAimTinySquare = 1.1754944e-38f;
// An arc at least this wide is a full circle: the turn only wraps.
constexpr float TurretFullCircle = 6.2831855f;
// The movement step's gains: of the error (per second), of the angular
// acceleration (radians per second squared) and of the servo level (per
// second).
constexpr float TurretErrorGain = 4.0f;
constexpr float TurretAccelerationGain = 3.0f;
constexpr float TurretServoGain = 2.0f;
// Errors above this still move the turret and run the servo.
constexpr float TurretMovingError = 0.01f;
// AimAt reports movement above this summed angle difference.
constexpr float TurretAimEpsilon = 1e-6f;
// The hatch counts as turned in above this for actions and fire tests.
constexpr float TurretTurnedIn = 0.1f;
// The fire effects: how far along the gun the fire starts, the speeds
// along the frame's forward direction, the shares of the vehicle's speed and
// the intensities.
constexpr float TurretFireOffset = 0.6f;
constexpr float TurretFireForwardSpeed = 20.0f, TurretFireVehicleShare = 0.85f, TurretFireIntensity = 0.8f;
constexpr float TurretSmokeForwardSpeed = 0.1f, TurretSmokeVehicleShare = 0.7f, TurretSmokeIntensity = 0.35f;
// The servo sound plays while the servo level is above this; a sound heard
// from outside is this quiet.
constexpr float TurretServoAudible = 0.001f;
constexpr float TurretServoOutsideVolume = 0.3f;

// Statements reported when a transfer of the save game fails.
namespace TurretSave {
// These are hand-written texts, not built from the calls in Serialize, SaveRef and LoadRef, so a
// changed transfer needs its text changed as well.
constexpr const char *Turrets = "ar.Serialize(\"Turrets\", _turrets, 1)";
constexpr const char *Weapons = "_weaponsState.Serialize(_owner, ar)";
constexpr const char *GunStabilized = "ar.Serialize(\"gunStabilized\", _gunStabilized, 1, false)";
constexpr const char *YRot = "ar.Serialize(\"yRot\", _yRot, 1, 0)";
constexpr const char *XRot = "ar.Serialize(\"xRot\", _xRot, 1, 0)";
constexpr const char *YRotWanted = "ar.Serialize(\"yRotWanted\", _yRotWanted, 1, 0)";
constexpr const char *XRotWanted = "ar.Serialize(\"xRotWanted\", _xRotWanted, 1, 0)";
constexpr const char *XSpeed = "ar.Serialize(\"xSpeed\", _xSpeed, 1, 0)";
constexpr const char *YSpeed = "ar.Serialize(\"ySpeed\", _ySpeed, 1, 0)";
constexpr const char *Locked = "ar.Serialize(\"locked\", _locked, 1, false)";
constexpr const char *CrewHidden = "ar.Serialize(\"crewHidden\", _crewHidden, 1, 1.0)";
constexpr const char *CrewHiddenWanted = "ar.Serialize(\"crewHiddenWanted\", _crewHiddenWanted, 1, 1.0)";
constexpr const char *Zoom = "ar.Serialize(\"zoom\", _zoom, 1)";
constexpr const char *Gunner = "ar.SerializeRef(\"Gunner\", _gunner, 1)";
constexpr const char *GunnerAssigned = "ar.SerializeRef(\"GunnerAssigned\", _gunnerAssigned, 1)";
constexpr const char *NetworkId = "SerializeNetworkId(ar)";
constexpr const char *Oid = "base->SaveRef(ar)";
constexpr const char *Path = "ar.SerializeArray(\"path\", path, 1)";
} // namespace TurretSave

// Aim input is tested before use because a NaN would pass through std::clamp into the wanted
// angles, then into the speeds and current angles, and every later step would compute from it.
bool TurretFiniteDirection(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

Matrix3P TurretRotationY(float angle) {
  Matrix3P m;
  m.SetRotationY(angle);
  return m;
}

Matrix3P TurretRotationX(float angle) {
  Matrix3P m;
  m.SetRotationX(angle);
  return m;
}

// A direction of world space in the parent frame (the parent is a
// rotation, possibly uniformly scaled: angles do not see the scale).
Vector3P TurretToParent(const Matrix3P &parent, const Vector3P &world) {
  Vector3P local;
  // The transpose of a rotation is its inverse, so this undoes parent * local without a matrix
  // inversion.
  local.SetMultiplyTransposed(parent, world);
  return local;
}

// The rotation about the point.
Matrix4P TurretRotationAbout(const Matrix3P &rotation, const Vector3P &point) {
  // The translation p - R * p leaves p in place: R * p + (p - R * p) = p.
  return Matrix4P(rotation, point - rotation * point);
}

// The nested turret i and its type, when both exist: a loaded turret tree
// can hold more or fewer nested turrets than the type has nested types.
const TurretType *TurretPairedType(const TurretType &type, const RefArray<Turret> &turrets, int i) {
  const RefArray<TurretType> &types = type.GetTurrets();
  // On nullptr the callers skip the nested turret together with everything below it.
  if (i >= types.Size() || i >= turrets.Size() || !turrets[i]) return nullptr;
  return types[i].GetRef();
}

// Every turret of the tree stops turning where it stands.
void TurretStopTurning(Turret &turret, const TurretType &type, const Matrix3P &parent) {
  // Stabilization goes off first, so that the wanted angles are relative to the parent and the
  // current turn can be copied into them. The wanted elevation stays, so the gun can still rise
  // and sink.
  turret.SetGunStabilized(false, parent);
  turret._yRotWanted = turret._yRot;
  const Matrix3P frame = parent * turret.GetBodyRotation();
  const RefArray<Turret> &nested = turret.GetTurrets();
  for (int i = 0; i < nested.Size(); ++i)
    if (const TurretType *nestedType = TurretPairedType(type, nested, i)) TurretStopTurning(*nested[i], *nestedType, frame);
}

} // namespace

// Depth-first search by pointer. On success path has gained the indices from the given list down
// to the turret, outermost first: {1, 0} is the first nested turret of the second turret. On
// failure each added index has been taken off again, so path is as it was.
bool TurretFindPath(const RefArray<Turret> &turrets, const Turret *turret, AutoArray<int32_t> &path) {
  for (int i = 0; i < turrets.Size(); ++i) {
    // An empty slot is skipped but still counts, so the indices stay valid for GetByPath.
    if (!turrets[i]) continue;
    path.Add(i);
    if (turrets[i].GetRef() == turret || TurretFindPath(turrets[i]->GetTurrets(), turret, path)) return true;
    path.Delete(path.Size() - 1);
  }
  return false;
}

// ---- construction ------------------------------------------------------------------

Turret::Turret() = default;

Turret::Turret(const TurretType &type, EntityAIFull *owner) : _owner(owner) {
  // Without an owner, or with one whose type is no TransportType, the hatch starts open at 0. It
  // starts closed at 1 when both the vehicle type and the turret type hide the crew.
  const auto *ownerType = owner ? dynamic_cast<const TransportType *>(owner->GetAIType()) : nullptr;
  const bool hidden = ownerType && ownerType->HideProxyInCombat() && type.CanHideGunner();
  _crewHidden = _crewHiddenWanted = hidden ? 1.0f : 0.0f;
  _xRot = _xRotWanted = type.GetInitElev();
  _yRot = _yRotWanted = type.GetInitTurn();
  _zoom.Init(type.GetViewOptics());
  const RefArray<TurretType> &nested = type.GetTurrets();
  // One nested turret is added per nested type, in the same order. TurretPairedType relies on this
  // to find the type by index.
  for (int i = 0; i < nested.Size(); ++i) _turrets.Add(Ref<Turret>(new Turret(*nested[i], owner)));
  _weaponsState.InitWeapons(type.GetWeapons()._weapons, type.GetWeapons()._magazines, owner, true);
  // The fire state starts out preparing only; a turret's gunner fires.
  _weaponsState._fire._firePrepareOnly = false;
}

Turret::~Turret() {
  if (_servoWave) _servoWave->Stop();
  _servoWave.Free();
  _gunner = nullptr;
  _gunnerAssigned = nullptr;
  _weaponsState.Clear();
  _turrets.Clear();
  _owner = nullptr;
}

Vector3P Turret::GetPosition() const {
  const EntityAIFull *owner = _owner.GetLink();
  return owner ? owner->GetPosition() : Vector3P(0, 0, 0);
}

Person *Turret::GetGunner() const { return CastToPerson(_gunner.GetRef()); }
void Turret::SetGunner(Person *gunner) { _gunner = gunner; }

// ---- angles --------------------------------------------------------------------------

Vector3P Turret::DirectionOfAngles(float xRot, float yRot) {
  // Elevation is applied before turn, and its sign is flipped so that a positive xRot raises the
  // gun. AnglesOfDirection is the inverse and must keep the same signs.
  return TurretRotationY(yRot) * (TurretRotationX(-xRot) * Vector3P(0, 0, 1));
}

// The length of dir does not matter. For example (1, 1, 1) gives yRot = -0.785 and xRot = atan2(1,
// 1.414) = 0.615, so a turn towards positive X is negative. Straight up, (0, 1, 0), gives xRot =
// 1.571 and yRot = 0.
void Turret::AnglesOfDirection(const Vector3P &dir, float &xRot, float &yRot) {
  const float h2 = dir.X() * dir.X() + dir.Z() * dir.Z();
  yRot = -std::atan2(dir.X(), dir.Z());
  xRot = std::atan2(dir.Y(), h2 > TurretAimTinySquare ? std::sqrt(h2) : 0.0f);
}

// Picks, among the equal angles a full circle apart, the one nearest the middle of the arc, so
// that a later clamp finds the right end. With an arc from 2 to 5 the middle is 3.5, and -2
// becomes 3.5 + 0.783 = 4.283, inside the arc; clamping -2 directly would give 2. The result can
// still lie outside the arc, so callers clamp it.
float Turret::IntoTurnRange(const TurretType &type, float yRot) {
  const float minTurn = type.GetMinTurn(), maxTurn = type.GetMaxTurn();
  if (maxTurn - minTurn < TurretFullCircle) {
    const float mid = (minTurn + maxTurn) * 0.5f;
    return mid + AngleDifference(yRot, mid);
  }
  return AngleDifference(yRot, 0.0f);
}

void Turret::SetGunStabilized(bool on, const Matrix3P &parent) {
  // The conversion below must run once per change of the flag; repeating it would rotate the
  // wanted angles by the parent again.
  if (on == _gunStabilized) return;
  _gunStabilized = on;
  const Vector3P dir = DirectionOfAngles(_xRotWanted, _yRotWanted);
  // The gun keeps pointing at the same place while its wanted angles change frame. With a parent
  // turned by 0.5 and a wanted turn of 0.2, switching on stores 0.7, and switching off with the
  // same parent brings back 0.2.
  AnglesOfDirection(on ? parent * dir : TurretToParent(parent, dir), _xRotWanted, _yRotWanted);
}

// Takes dir in the parent frame, unlike AimWorld. A false result means either that dir was not
// finite and the aim was left alone, or that the gun already stands at the limited goal.
bool Turret::AimAt(const TurretType &type, const Vector3P &dir, const Matrix3P &parent) {
  if (!TurretFiniteDirection(dir)) return false;
  const float h2 = dir.X() * dir.X() + dir.Z() * dir.Z();
  float y = AngleDifference(-std::atan2(dir.X(), dir.Z()), type.GetNeutralYRot());
  float x = std::atan2(dir.Y(), h2 > TurretAimTinySquare ? std::sqrt(h2) : 0.0f) - type.GetNeutralXRot();
  // The wrap has to come before the clamp, or an angle one circle off would be cut to the wrong
  // end of the arc.
  y = IntoTurnRange(type, y);
  x = std::clamp(x, type.GetMinElev(), type.GetMaxElev());
  y = std::clamp(y, type.GetMinTurn(), type.GetMaxTurn());
  // The comparison is made here because _xRot and _yRot are relative to the parent; after the next
  // line x and y may be world angles.
  const bool moves = std::fabs(x - _xRot) + std::fabs(y - _yRot) > TurretAimEpsilon;
  if (_gunStabilized) AnglesOfDirection(parent * DirectionOfAngles(x, y), x, y);
  _xRotWanted = x;
  _yRotWanted = y;
  return moves;
}

// Stores a world direction as it is, which fits the wanted angles only while the gun is
// stabilized; hence the refusal otherwise. No limits are applied here, since they belong to the
// parent frame: MoveTowardsWanted applies them after converting the goal.
bool Turret::AimWorld(const TurretType &type, const Vector3P &dir) {
  if (!_gunStabilized || !TurretFiniteDirection(dir)) return false;
  const float h2 = dir.X() * dir.X() + dir.Z() * dir.Z();
  _yRotWanted = AngleDifference(-std::atan2(dir.X(), dir.Z()), type.GetNeutralYRot());
  _xRotWanted = std::atan2(dir.Y(), h2 > TurretAimTinySquare ? std::sqrt(h2) : 0.0f) - type.GetNeutralXRot();
  return true;
}

// The offset is added to the current angles, not to the wanted ones, so repeated inputs do not
// pile up a goal far ahead of the gun. The elevation may pass its limits here; MoveTowardsWanted
// clamps the goal.
void Turret::AimDelta(const TurretType &type, float dElev, float dTurn, const Matrix3P &parent) {
  if (!_gunStabilized) return;
  // std::clamp bounds large inputs but returns a NaN unchanged, which is why the results are
  // tested again before they are stored.
  const float t = std::clamp(AimDeltaGain * dTurn, -MaxAimDelta, MaxAimDelta);
  const float e = std::clamp(AimDeltaGain * dElev, -MaxAimDelta, MaxAimDelta);
  const float x = _xRot + e, y = IntoTurnRange(type, _yRot + t);
  float wx = x, wy = y;
  AnglesOfDirection(parent * DirectionOfAngles(x, y), wx, wy);
  // A control input that is not finite leaves the aim where it was.
  if (!std::isfinite(wx) || !std::isfinite(wy)) return;
  _xRotWanted = wx;
  _yRotWanted = wy;
}

// The result is in world space in both modes: stabilized angles are there already, the others need
// the parent in front.
Matrix3P Turret::GetWantedOrientation(const Matrix3P &parent) const {
  const Matrix3P wanted = TurretRotationY(_yRotWanted) * TurretRotationX(-_xRotWanted);
  return _gunStabilized ? wanted : parent * wanted;
}

void Turret::Lock(const TurretType &type) {
  // The flag is cleared directly instead of through SetGunStabilized, because both converted
  // angles would be overwritten at once. The neutral angles are relative to the parent.
  _gunStabilized = false;
  _xRotWanted = type.GetNeutralXRot();
  _yRotWanted = type.GetNeutralYRot();
}

// ---- simulation ----------------------------------------------------------------------

void Turret::MoveHatch(const TurretType &type, float deltaT) {
  // Exact equality works here because std::min and std::max below land on the wanted value itself.
  // The hatch moves by 1 per second, so from 0.9 a step of 0.2 ends at 1.0, not 1.1. The gunner's
  // action is switched only in steps in which the hatch moves, the last one included.
  if (_crewHidden == _crewHiddenWanted) return;
  if (_crewHidden < _crewHiddenWanted)
    _crewHidden = std::min(_crewHidden + deltaT, _crewHiddenWanted);
  else
    _crewHidden = std::max(_crewHidden - deltaT, _crewHiddenWanted);
  if (Person *gunner = GetGunner())
    gunner->SwitchAction(_crewHidden > TurretTurnedIn ? type.GetGunnerInAction() : type.GetGunnerAction());
}

bool Turret::ShouldLock(const Transport &owner, const TurretType &type) const {
  const TransportType *vehicleType = owner.Type();
  if (type.LockWhenDriverOut() && vehicleType && vehicleType->HideProxyInCombat() && owner.GetDriverHidden() < 0.99f)
    return true;
  const float lockSpeed = type.GetLockWhenVehicleSpeed();
  // A negative lock speed turns this rule off, while 0 locks the turret at any movement. Both
  // sides are squared to save the root: a limit of 5 is compared as 25.
  if (lockSpeed >= 0 && owner.GetModelSpeed().SquareSize() > lockSpeed * lockSpeed) return true;
  // A gunner who may not fire turned out has the turret locked until the hatch is more than half
  // closed.
  return !type.GunnerMayFireOut(_gunner.GetRef()) && _crewHidden <= 0.5f;
}

// Moves the current angles one step and returns whether an error worth moving for remains. The
// wanted speed is 4 times the error, so the gun slows down as it closes in, and the speed changes
// by at most 3 * deltaT. From rest, with an error of 0.5 and deltaT 0.1, the wanted speed is 2,
// the speed becomes 0.3 and the angle moves by 0.03, if ability * the type's maximum allows that
// speed.
bool Turret::MoveTowardsWanted(const TurretType &type, float deltaT, float ability, const Matrix3P &parent) {
  float x = _xRotWanted, y = _yRotWanted;
  if (_gunStabilized) {
    // The world goal is converted anew in each step, so the gun holds its direction while the
    // vehicle turns beneath it. The limits can be applied only after this.
    AnglesOfDirection(TurretToParent(parent, DirectionOfAngles(x, y)), x, y);
    x = std::clamp(x, type.GetMinElev(), type.GetMaxElev());
    y = std::clamp(IntoTurnRange(type, y), type.GetMinTurn(), type.GetMaxTurn());
  }
  const float step = TurretAccelerationGain * deltaT;
  float e = 0.0f;
  // With the hatch half closed or more, a gunner who may not fire from inside cannot elevate the
  // gun. Then e stays 0 and does not count as movement, and _xSpeed is left as it was.
  if (type.GunnerMayFireIn(_gunner.GetRef()) || _crewHidden < 0.5f) {
    e = TurretErrorGain * (x - _xRot);
    const float maxSpeed = ability * type.GetMaxVerticalRotSpeed();
    _xSpeed += std::clamp(e - _xSpeed, -step, step);
    _xSpeed = std::clamp(_xSpeed, -maxSpeed, maxSpeed);
    _xRot += deltaT * _xSpeed;
  }
  // The wrapped difference keeps the error small across the seam of the circle, where plain
  // subtraction would give nearly a full turn.
  const float f = TurretErrorGain * AngleDifference(y, _yRot);
  const float maxTurnSpeed = ability * type.GetMaxHorizontalRotSpeed();
  _ySpeed += std::clamp(f - _ySpeed, -step, step);
  _ySpeed = std::clamp(_ySpeed, -maxTurnSpeed, maxTurnSpeed);
  _yRot = IntoTurnRange(type, _yRot + deltaT * _ySpeed);
  _xRot = std::clamp(_xRot, type.GetMinElev(), type.GetMaxElev());
  _yRot = std::clamp(_yRot, type.GetMinTurn(), type.GetMaxTurn());
  // e and f are errors times 4, so the threshold of 0.01 stands for an angle of 0.0025 radians.
  // With an ability of 0 the gun stands still, yet this can remain true.
  const bool moving = std::max(std::fabs(e), std::fabs(f)) > TurretMovingError;
  const float servoStep = TurretServoGain * deltaT;
  // The level rises or falls by 2 per second, so the servo takes half a second between silence and
  // full.
  _servoLevel += std::clamp((moving ? 1.0f : 0.0f) - _servoLevel, -servoStep, servoStep);
  return moving;
}

bool Turret::Simulate(Transport &owner, const TurretType &type, float deltaT, SimulationImportance prec,
                      const Matrix3P &parent) {
  // The hatch moves first, since ShouldLock and MoveTowardsWanted read its new position.
  MoveHatch(type, deltaT);
  bool result = false;
  Person *gunner = GetGunner();
  AIBrain *brain = gunner ? gunner->GetUnit() : nullptr;
  if (brain) {
    // A destroyed gun droops; the lock below still overrides it.
    if (owner.IsHitPartDestroyed(type.GetHitGun())) {
      // The lowest elevation is relative to the parent, so stabilization must be off before it is
      // written. If the last branch below switches it on again, the drooped goal is converted with
      // it.
      SetGunStabilized(false, parent);
      _xRotWanted = type.GetMinElev();
    }
    if (ShouldLock(owner, type)) {
      Lock(type);
    } else if (owner.IsHitPartDestroyed(type.GetHitTurret())) {
      TurretStopTurning(*this, type, parent);
    } else {
      SetGunStabilized(true, parent);
    }
    // This turret's own turn would carry the nested guns along. Stabilize gets the body frame
    // before and after the move and turns them back, ahead of their own Simulate calls further
    // down.
    const Matrix3P before = parent * GetBodyRotation();
    if (MoveTowardsWanted(type, deltaT, brain->GetAbility(0), parent) && type.StartEngine()) result = true;
    if (_turrets.Size() > 0) {
      const Matrix3P after = parent * GetBodyRotation();
      for (int i = 0; i < _turrets.Size(); ++i)
        if (const TurretType *nestedType = TurretPairedType(type, _turrets, i))
          _turrets[i]->Stabilize(owner, *nestedType, before, after);
    }
  } else {
    // Without a gunner's unit the goal becomes relative to the parent and the gun rides with the
    // vehicle. Zero speeds make a new gunner start from rest, and a zero servo level lets
    // UpdateServoSound end the sound.
    SetGunStabilized(false, parent);
    _servoLevel = _xSpeed = _ySpeed = 0.0f;
  }
  // This stands outside the gunner's branch, so fire and smoke already under way go on when the
  // gunner is gone.
  if (owner.IsInRangeOfCamera(FLT_MAX)) SimulateFireEffects(owner, type, deltaT);
  const Matrix3P frame = parent * GetBodyRotation();
  for (int i = 0; i < _turrets.Size(); ++i)
    if (const TurretType *nestedType = TurretPairedType(type, _turrets, i))
      if (_turrets[i]->Simulate(owner, *nestedType, deltaT, prec, frame)) result = true;
  return result;
}

// Announces this turret and then its nested ones to the network, for a local vehicle only. On
// entry path must already lead to this turret; it is shared by the whole walk, so each index added
// for a nested turret is removed after its call.
void Turret::ForEachWithPath(Transport &owner, AutoArray<int> &path) {
  if (!owner.IsLocal()) return;
  NetworkManager::GetInstance().CreateTurret(&owner, path, this);
  for (int i = 0; i < _turrets.Size(); ++i) {
    if (!_turrets[i]) continue;
    path.Add(i);
    _turrets[i]->ForEachWithPath(owner, path);
    path.Resize(path.Size() - 1);
  }
}

// Keeps the gun's world direction when its parent frame moves from oldParent to newParent. If the
// parent turns from 0 to 0.1 and the turret stands at 0.5, the same direction is now 0.4, and
// _yRot moves there at once, without speed limits.
void Turret::Stabilize(Transport &owner, const TurretType &type, const Matrix3P &oldParent,
                       const Matrix3P &newParent) {
  const float yBefore = _yRot;
  const int axes = type.GetStabilizedInAxes();
  if (_gunStabilized && type.GetBodyAnim() >= 0 && axes >= 1 && axes <= 3) {
    float x = 0, y = 0;
    AnglesOfDirection(TurretToParent(newParent, oldParent * DirectionOfAngles(_xRot, _yRot)), x, y);
    // Bit 1 of the axes stabilizes the elevation and bit 2 the turn; 3 does both. Adding the
    // wrapped difference keeps the angle from jumping by a full circle.
    if (axes & 1) _xRot += AngleDifference(x, _xRot);
    if (axes & 2) _yRot += AngleDifference(y, _yRot);
    _xRot = std::clamp(_xRot, type.GetMinElev(), type.GetMaxElev());
    _yRot = std::clamp(_yRot, type.GetMinTurn(), type.GetMaxTurn());
  }
  if (_turrets.Size() == 0) return;
  // The nested turrets stood on the body as it was before the correction, so the old frame needs
  // the old turn. They are handled even when this turret itself is not stabilized.
  const Matrix3P before = oldParent * TurretRotationY(yBefore);
  const Matrix3P after = newParent * GetBodyRotation();
  for (int i = 0; i < _turrets.Size(); ++i)
    if (const TurretType *nestedType = TurretPairedType(type, _turrets, i))
      _turrets[i]->Stabilize(owner, *nestedType, before, after);
}

// ---- hatch and fire test ---------------------------------------------------------------

bool Turret::GunnerMayFire(const TurretType *type, const Person *gunner) const {
  if (!type) return false;
  // The same threshold picks the gunner's action in MoveHatch, so the pose shown while the hatch
  // moves agrees with the rule used for firing.
  return _crewHidden > TurretTurnedIn ? type->GunnerMayFireIn(gunner) : type->GunnerMayFireOut(gunner);
}

// ---- transforms ------------------------------------------------------------------------

Matrix3P Turret::GetBodyRotation() const { return TurretRotationY(_yRot); }

Matrix4P Turret::GetBodyTransform(const TurretType &type, const EntityType &vehicleType) const {
  return TurretRotationAbout(TurretRotationY(_yRot), type.GetBodyAxis(vehicleType));
}

Matrix4P Turret::GetGunTransform(const TurretType &type, const EntityType &vehicleType) const {
  // Holds the gun's elevation alone, about its own axis; the body's turn is in GetBodyTransform.
  // The sign matches DirectionOfAngles.
  return TurretRotationAbout(TurretRotationX(-_xRot), type.GetGunAxis(vehicleType));
}

// ---- effects and sounds ----------------------------------------------------------------

void Turret::SimulateFireEffects(Transport &owner, const TurretType &type, float deltaT) {
  const Matrix4P frame = owner.Transform() * owner.GetTurretTransform(*this);
  const Vector3P forward = frame.Direction();
  const Vector3P &vehicleSpeed = owner.GetSpeed();
  // The fire starts 0.6 gun directions beyond the gun position. With the vehicle driving at 10
  // along the gun, the fire moves at 20 + 8.5 = 28.5 and the smoke below at 0.1 + 7 = 7.1.
  const Vector3P firePos = frame.FastTransform(type.GetGunPos() + type.GetGunDir() * TurretFireOffset);
  _weaponsState._gunFire.Simulate(firePos, forward * TurretFireForwardSpeed + vehicleSpeed * TurretFireVehicleShare,
                                  TurretFireIntensity, deltaT);
  const Vector3P smokePos = frame.FastTransform(type.GetGunEffectPos());
  _weaponsState._gunClouds.Simulate(smokePos, forward * TurretSmokeForwardSpeed + vehicleSpeed * TurretSmokeVehicleShare,
                                    TurretSmokeIntensity, deltaT);
  _weaponsState._mGunFire.Simulate(smokePos, deltaT);
}

void Turret::UpdateServoSound(Transport &owner, const TurretType &type, bool full, float deltaT, const Vector3P &pos,
                              const Vector3P &speed) {
  const SoundPars &sound = type.GetServoSound();
  // GSoundScene is tested here, and play guards the later uses, so no sound scene simply means no
  // sound. The volume follows the servo level: at sound.vol 1 and level 0.5 it is 0.5, or 0.15
  // when full is false.
  bool play = _servoLevel > TurretServoAudible && !sound.name.IsEmpty() && GSoundScene;
  float volume = sound.vol * _servoLevel;
  if (play && !full) {
    volume *= TurretServoOutsideVolume;
    play = GSoundScene->IsWithinDistance(pos, sound.distance);
  }
  if (play) {
    // The wave is opened once and then kept and updated. If opening yields nothing, the next call
    // tries again.
    if (!_servoWave)
      _servoWave = GSoundScene->OpenPositional(sound.name.Data(), &owner, false, pos, speed, volume, sound.freq,
                                               sound.distance);
    if (_servoWave) {
      _servoWave->SetVolume(volume, sound.freq, false);
      _servoWave->SetPosition(pos, speed, false);
    }
  } else if (_servoWave) {
    _servoWave->Stop();
    _servoWave.Free();
  }
  for (int i = 0; i < _turrets.Size(); ++i)
    if (const TurretType *nestedType = TurretPairedType(type, _turrets, i))
      _turrets[i]->UpdateServoSound(owner, *nestedType, full, deltaT, pos, speed);
}

// Takes no type, so it also reaches nested turrets that have no matching nested type, which
// UpdateServoSound skips.
void Turret::StopSounds() {
  if (_servoWave) _servoWave->Stop();
  _servoWave.Free();
  for (const Ref<Turret> &nested : _turrets)
    if (nested) nested->StopSounds();
}

void Turret::AnimateFireFlash(const TurretType &type, AnimationContext &context, const LODShape *shape,
                              int level) const {
  const AnimationAnimatedTexture &flash = type.GetWeapons()._fireAnim;
  // A level the flash selection was never bound in has nothing to show.
  if (shape && flash.GetInitCount(level) > 0 && flash.GetSelection(level) >= 0) {
    if (_weaponsState.IsMuzzleFlashCurrent()) {
      flash.Unhide(context, shape, level);
      flash.SetTextureFrame(context, shape, level, _weaponsState.GetMuzzleFlashPhase());
    } else {
      flash.Hide(context, shape, level);
    }
  }
  for (int i = 0; i < _turrets.Size(); ++i)
    if (const TurretType *nestedType = TurretPairedType(type, _turrets, i))
      _turrets[i]->AnimateFireFlash(*nestedType, context, shape, level);
}

// ---- lookups and walks -----------------------------------------------------------------

RString Turret::GetOwnerTypeName() const {
  const EntityAIFull *owner = _owner.GetLink();
  const EntityType *type = owner ? owner->GetEntityType() : nullptr;
  return type ? type->GetName() : RString("unknown");
}

// The path starts below this turret, so a count of 0 returns the turret itself. Every index is
// checked, since the path may come from a tree of another shape.
Turret *Turret::GetByPath(const int *path, int count) {
  Turret *turret = this;
  for (int i = 0; i < count; ++i) {
    const int index = path[i];
    if (index < 0 || index >= turret->_turrets.Size() || !turret->_turrets[index]) {
      LogDebugLine("Invalid turret path");
      return nullptr;
    }
    turret = turret->_turrets[index];
  }
  return turret;
}

// Visits this turret before its nested ones. A true result from func ends the whole walk and is
// passed up. The context is a local, so func must not keep its address.
bool Turret::ForEachTurret(EntityAI &owner, const TurretType &type, ITurretFunc &func) {
  TurretContext context;
  context._turret = this;
  context._turretType = &type;
  context._gunner = GetGunner();
  context._weapons = &_weaponsState;
  if (func(&owner, context)) return true;
  for (int i = 0; i < _turrets.Size(); ++i)
    if (const TurretType *nestedType = TurretPairedType(type, _turrets, i))
      if (_turrets[i]->ForEachTurret(owner, *nestedType, func)) return true;
  return false;
}

bool Turret::ForEachTurretEx(EntityAI &owner, const TurretType &type, const Matrix3P &parent, ITurretFuncEx &func) {
  TurretContextEx context;
  context._turret = this;
  context._turretType = &type;
  context._gunner = GetGunner();
  context._weapons = &_weaponsState;
  // This is the frame the turret stands in, without its own turn; the turn is added below for the
  // nested turrets.
  context._parentTrans = parent;
  if (func(&owner, context)) return true;
  const Matrix3P frame = parent * GetBodyRotation();
  for (int i = 0; i < _turrets.Size(); ++i)
    if (const TurretType *nestedType = TurretPairedType(type, _turrets, i))
      if (_turrets[i]->ForEachTurretEx(owner, *nestedType, frame, func)) return true;
  return false;
}

// ---- save game -------------------------------------------------------------------------

Turret *Turret::CreateObject(ParamArchive &ar) { return new Turret(); }

void Turret::TakeOwnerFromArchive(ParamArchive &ar) {
  // Whoever transfers turrets puts their vehicle, as an EntityAIFull, into
  // the archive's parameters; a turret loaded on its own keeps its owner.
  if (void *params = ar.GetParams()) _owner = static_cast<EntityAIFull *>(params);
}

LSError Turret::Serialize(ParamArchive &ar) {
  namespace Save = TurretSave;
  const bool firstPass = ar.IsLoading() && ar.GetPass() == 1;
  // The owner has to be known before the weapons state is transferred, because it is handed to
  // that call.
  if (firstPass) TakeOwnerFromArchive(ar);
  EntityAIFull *owner = _owner.GetLink();
  PAR_CHECK_AS(ar.Serialize("Turrets", _turrets, 1), Save::Turrets);
  PAR_CHECK_AS(_weaponsState.Serialize(owner, ar), Save::Weapons);
  PAR_CHECK_AS(ar.Serialize("gunStabilized", _gunStabilized, 1, false), Save::GunStabilized);
  PAR_CHECK_AS(ar.Serialize("yRot", _yRot, 1, 0.0f), Save::YRot);
  PAR_CHECK_AS(ar.Serialize("xRot", _xRot, 1, 0.0f), Save::XRot);
  PAR_CHECK_AS(ar.Serialize("yRotWanted", _yRotWanted, 1, 0.0f), Save::YRotWanted);
  PAR_CHECK_AS(ar.Serialize("xRotWanted", _xRotWanted, 1, 0.0f), Save::XRotWanted);
  PAR_CHECK_AS(ar.Serialize("xSpeed", _xSpeed, 1, 0.0f), Save::XSpeed);
  PAR_CHECK_AS(ar.Serialize("ySpeed", _ySpeed, 1, 0.0f), Save::YSpeed);
  PAR_CHECK_AS(ar.Serialize("locked", _locked, 1, false), Save::Locked);
  // Both hatch values fall back to 1, a closed hatch, while the angles and speeds fall back to 0.
  // The servo level is not transferred at all; it builds up again once the turret moves.
  PAR_CHECK_AS(ar.Serialize("crewHidden", _crewHidden, 1, 1.0f), Save::CrewHidden);
  PAR_CHECK_AS(ar.Serialize("crewHiddenWanted", _crewHiddenWanted, 1, 1.0f), Save::CrewHiddenWanted);
  PAR_CHECK_AS(ar.SerializeObject("zoom", _zoom, 1), Save::Zoom);
  PAR_CHECK_AS(ar.SerializeRef("Gunner", _gunner, 1), Save::Gunner);
  PAR_CHECK_AS(ar.SerializeRef("GunnerAssigned", _gunnerAssigned, 1), Save::GunnerAssigned);
  PAR_CHECK_AS(SerializeNetworkId(ar), Save::NetworkId);
  // Registration waits for pass 2, when the plain values from pass 1 are in place, and happens
  // once per load. An id with creator 0 is not registered.
  if (ar.IsLoading() && ar.GetPass() == 2 && _networkId.creator != 0)
    NetworkManager::GetInstance().AddLoadedObject(this);
  return LSOK;
}

// A turret is saved as its vehicle's reference plus the index path from the vehicle's turret list;
// LoadRef reads them in the same order. Without a Transport as owner nothing is written and the
// call still succeeds.
LSError Turret::SaveRef(ParamArchive &ar) {
  auto *vehicle = dynamic_cast<Transport *>(_owner.GetLink());
  if (!vehicle) return LSOK;
  PAR_CHECK_AS(vehicle->SaveRef(ar), TurretSave::Oid);
  AutoArray<int32_t> path;
  (void)TurretFindPath(vehicle->GetTurrets(), this, path);
  PAR_CHECK_AS(ar.SerializeArray("path", path, 1), TurretSave::Path);
  return LSOK;
}

Turret *Turret::LoadRef(ParamArchive &ar) {
  auto *vehicle = dynamic_cast<Transport *>(Object::LoadRef(ar));
  if (!vehicle) return nullptr;
  // The path is a plain value, read in pass 1 only; references resolve in
  // later passes, so it is read as there.
  AutoArray<int32_t> path;
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  const LSError result = ar.SerializeArray("path", path, 1);
  // The pass is restored before the result is tested, so a failed read does not leave the archive
  // in pass 1 for whoever reads next.
  ar.SetPass(pass);
  if (result != LSOK) return nullptr;
  return vehicle->GetTurretByPath(path.Data(), path.Size());
}

// The camera frame of a man: the head movement the moves give the first-
// person and external views (the head bone of each played animation,
// weighted by its move's head-bob settings and the player's head-bob
// option), the optics view on the weapon's sight with its sway, the point
// of a level in the moves' base pose, and which optics model can be used
// now.
#include <algorithm>

#include "El/Math/math3dP.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"

namespace {

// The blend factor limits of a motion state: the primary takes part above
// the first, the secondary below the second.
constexpr float McNoWeight = 0.000001f;
constexpr float McFullFactor = 0.999999f;
// A move this fast plays no animation over time: it adds no head movement
// unless its head-bob mode is 1 or 5.
constexpr float McInstantSpeed = 1e9f;
// The share of the optics sway taken from the sight's deviation, from the
// turning speeds, and from the pilot point's head movement.
constexpr float McSwayDirX = 0.05f, McSwayDirY = 0.1f, McSwayAsideY = 0.1f;
constexpr float McSwaySpeed = 0.004f, McSwayTurnLimit = 0.5f, McSwayHead = 0.07f;

const MoveInfoManCommon *McMoveInfo(const MovesTypeBase *type, int move) {
  if (!type || move < 0) return nullptr;
  return dynamic_cast<const MoveInfoManCommon *>(type->GetMoveInfo(move));
}

// Adds the moves of one layer, each by its share of the blend times scale.
void McAddLayer(Man::BlendList &list, const MovesTypeBase *type, const MotionState &state, float scale) {
  auto add = [&](const MotionMove &move, float weight) {
    const MoveInfoManCommon *info = McMoveInfo(type, move._move.move);
    AnimationRT *animation = info ? info->GetAnimation() : nullptr;
    if (!animation) return;
    Man::BlendEntry entry;
    entry.animation = animation;
    entry.weight = weight * scale;
    entry.phase = move._time;
    entry.info = info;
    list.Add(entry);
  };
  if (state._primaryFactor > McNoWeight) add(state._primary, state._primaryFactor);
  if (state._primaryFactor < McFullFactor) add(state._secondary, 1 - state._primaryFactor);
}

// The head movement of one entry: the identity unless the move bobs.
Matrix4P McHeadMovement(const Man::BlendEntry &entry, int mode, float strength, int bone) {
  if (strength <= McNoWeight) return MIdentity;
  AnimationRT *animation = entry.animation;
  const Skeleton *skeleton = animation->GetSkeleton();
  // A bone the animation's skeleton does not hold has no transform.
  if (bone < 0 || !skeleton || bone >= skeleton->NBones()) return MIdentity;
  Matrix4P m = animation->GetBoneMatrix(entry.phase, bone);
  m.Orthonormalize();
  Matrix4P pose = MIdentity;
  if (mode == 2 || mode == 3) {
    AnimationBlendItem item;
    item.animation = animation;
    item.time = entry.phase;
    // The identity when a reference pose is not finite: M stays.
    m = m * animation->GetMovementCompensation(mode, entry.phase, item, skeleton, bone);
  } else if (mode == 4) {
    pose = m;
    const Vector3P d = m.Direction();
    Matrix3P orientation;
    orientation.SetDirectionAndUp(d, Vector3P(d.Z(), 0, -d.X()));
    m.Orientation() = orientation;
  }
  Matrix4P result;
  result.SetMultiplied(m, strength);
  result.AddMultiplied(pose, 1 - strength);
  return result;
}

} // namespace

void Man::GetMovesBlendList(BlendList &list) const {
  list.Resize(0);
  McAddLayer(list, GetMovesType(), _moves, 1);
  const MovesTypeGestureMan *gestures = GetGesturesType();
  if (_gestureFactor > 0 && gestures) McAddLayer(list, gestures, _gesture, _gestureFactor);
}

int Man::GetHeadBobSecondBone() const {
  const ManType *type = GetManType();
  if (!type) return -1;
  return type->GetHeadBone2() >= 0 ? type->GetHeadBone2() : type->GetHeadBone();
}

Vector3P Man::GetBasePosePointPosition(int level, int index) const {
  const LODShapeWithShadow *shape = GetShape();
  if (const MovesTypeMan *type = GetMovesType()) {
    AnimationBlend blend;
    _moves.ApplyBasePose(blend, *type);
    return type->GetAnimatedPoint(blend, shape, level, index);
  }
  if (!shape || level < 0 || level >= shape->NLevels()) return VZero;
  ShapeUsedLock lock(shape, level);
  return lock && lock->HasPos(index) ? lock->Pos(index) : VZero;
}

bool Man::MovesAllowOptics() const {
  if (IsBinocularSelected() && !CurrentMoveHas(&MoveInfoMan::_enableBinocular)) return false;
  if (UsesMissileWeapon()) {
    const MovesTypeMan *type = GetMovesType();
    auto lacksMissile = [&](const MotionMove &move) {
      const MoveInfoManCommon *info = McMoveInfo(type, move._move.move);
      return info && !info->_enableMissile;
    };
    if (lacksMissile(_moves._primary)) return false;
    if (_moves._primaryFactor < McFullFactor && lacksMissile(_moves._secondary)) return false;
  }
  return WeaponAllowsOptics();
}

LODShapeWithShadow *Man::GetOpticsModel(const Person *person) const {
  LODShapeWithShadow *model = Person::GetOpticsModel(person);
  return model && MovesAllowOptics() ? model : nullptr;
}

Matrix4P Man::GetCameraTransform(int cameraKind) const {
  const ManType *type = GetManType();
  if (!type) return MIdentity;
  const LODShapeWithShadow *shape = GetShape();
  const int memory = shape ? shape->FindMemoryLevel() : -1;

  if (cameraKind == 1) {
    const WeaponsState &weapons = GetWeaponsState();
    const Matrix4P sight = GetWeaponModelTransform(weapons.GetCurrentWeapon());
    const Matrix4P free = sight * _leanTrans.InverseRotation() * _gunBodyTrans.InverseRotation() *
                          _gunTrans.InverseRotation();
    const float turn = std::clamp(_gunYSpeed + _turnWanted, -McSwayTurnLimit, McSwayTurnLimit);
    Vector3P offset(McSwayDirX * free.Direction().X() + McSwaySpeed * turn,
                    McSwayDirY * free.Direction().Y() + McSwaySpeed * _gunXSpeed,
                    McSwayAsideY * free.DirectionAside().Y());
    Matrix4P result;
    if (GetOpticsModel(this)) {
      Matrix3P orientation;
      orientation.SetDirectionAndUp(sight.Direction(), Vector3P(0, 1, 0));
      result.SetOrientation(orientation);
    } else {
      if (const int pilot = type->GetPilotPoint(); pilot >= 0) {
        Vector3P animated;
        AnimatePoint(animated, memory, pilot);
        const Vector3P base = GetBasePosePointPosition(memory, pilot);
        offset[0] -= McSwayHead * (animated.X() - base.X());
        offset[1] -= McSwayHead * (animated.Y() - base.Y());
        offset[2] -= animated.Z() - base.Z();
      }
      result.SetOrientation(_lookTrans.Orientation() * _gunBodyTrans.Orientation());
    }
    result.SetPosition(sight.Position() + offset);
    return result;
  }

  int point = -1;
  if (cameraKind == 2 || cameraKind == 3) point = type->GetCameraTargetPoint();
  if (point < 0) point = type->GetPilotPoint();
  if (point < 0) return MIdentity;

  const float option = Glob().config.headBob;
  Matrix4P head = MZero;
  bool headFirst = false;
  BlendList list;
  GetMovesBlendList(list);
  for (const BlendEntry &entry : list) {
    const int mode = entry.info->_headBobMode;
    const float strength = entry.info->_headBobStrength;
    const bool ordered = mode == 1 || mode == 5;
    if (ordered) headFirst = true;
    float b = 0;
    if (ordered || entry.info->GetSpeed() <= McInstantSpeed) b = strength >= 0 ? strength * option : -strength;
    b = std::clamp(b, 0.0f, 1.0f);
    const int bone = mode == 5 ? GetHeadBobSecondBone() : type->GetHeadBone();
    head.AddMultiplied(McHeadMovement(entry, mode, b, bone), entry.weight);
  }
  // Without an animation to follow the head does not move (a zero frame
  // would leave the view without orientation).
  if (list.Size() == 0) head = MIdentity;
  head.Orthonormalize();

  Matrix4P result;
  if (headFirst)
    result.SetOrientation(head.Orientation() * _gunBodyTrans.Orientation() * _lookTrans.Orientation());
  else
    result.SetOrientation(_lookTrans.Orientation() * _gunBodyTrans.Orientation() * head.Orientation());
  Vector3P position;
  AnimatePoint(position, memory, point);
  result.SetPosition(position);
  return result;
}

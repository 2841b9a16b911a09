// The bone matrices of a man: the moves with the gesture layer, the
// trigger finger, the head, lean, aim and ground transforms multiplied onto
// the bones the current moves' lists name, and the face bones.
#include <algorithm>
#include <vector>

#include "lib/Animation/rtAnimation.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/blendAnims.hpp"
#include "lib/Soldiers/head.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The skeleton's weighted bone operation takes up to this many bones.
constexpr size_t MskMaxBones = 256;

const BlendAnimSelections *MskListOf(const BlendAnimType *type) { return type ? &type->GetWeights() : nullptr; }

// Both moves' lists mixed by the factor, as the moves' own blend does.
template <class Info, class Accessor>
const BlendAnimSelections *MskBlend(const MotionState &state, const MovesTypeBase &type, Accessor list,
                                    BlendAnimSelections &out) {
  auto infoOf = [&](const MotionMove &move) -> const Info * {
    return move._move.move >= 0 ? static_cast<const Info *>(type.GetMoveInfo(move._move.move)) : nullptr;
  };
  const Info *primary = infoOf(state._primary);
  const BlendAnimSelections *l1 = primary ? MskListOf(list(*primary)) : nullptr;
  if (state._primaryFactor >= 0.999999f) return l1;
  const Info *secondary = infoOf(state._secondary);
  const BlendAnimSelections *l2 = secondary ? MskListOf(list(*secondary)) : nullptr;
  if (l1 == l2) return l1;
  out.Resize(0);
  if (l1) out.AddWeighted(*l1, state._primaryFactor);
  if (l2) out.AddWeighted(*l2, 1 - state._primaryFactor);
  return &out;
}

// Multiplies the transform onto the listed skeleton bones by their weights.
// Entries naming no bone of the level's skeleton are left out, so a list of
// another skeleton never reaches past the prepared matrices.
void MskApplyTransform(const LODShape *shape, int level, SkinMatrices &matrices, const Matrix4P &transform,
                       const BlendAnimSelections *list, std::vector<BlendMaskEntry> &bones) {
  if (!list || list->Size() == 0) return;
  const Shape *levelShape = shape->LevelShape(level);
  if (!levelShape) return;
  const int nBones = levelShape->SkeletonToSubSkeleton().Size();
  bones.clear();
  for (const BlendAnimInfo &info : *list) {
    if (bones.size() >= MskMaxBones) break;
    if (info.bone < 0 || info.bone >= nBones) continue;
    bones.push_back(BlendMaskEntry{info.bone, info.weight});
  }
  if (!bones.empty()) BlendBoneMatrices(shape, level, matrices, transform, bones);
}

} // namespace

const BlendAnimSelections *Man::GetBlendedBones(BlendAnimSelections &out, BoneListAccessor list) const {
  const MovesTypeMan *type = GetMovesType();
  if (!type) return nullptr;
  return MskBlend<MoveInfoMan>(_moves, *type, [list](const MoveInfoMan &info) { return (info.*list).GetRef(); },
                               out);
}

const BlendAnimSelections *Man::GetGestureMask(BlendAnimSelections &out) const {
  const MovesTypeGestureMan *type = GetGesturesType();
  if (!type) return nullptr;
  return MskBlend<MoveInfoGestureMan>(_gesture, *type,
                                      [](const MoveInfoGestureMan &info) { return info._mask.GetRef(); }, out);
}

bool Man::AnimateMatrices(SkinMatrices &matrices, LODShape *shape, int level) {
  AnimationBlend blend;
  MovesBlend(blend);
  // Reports an unlocked level ("shape->IsLevelLocked(level)") and goes on.
  PrepareLevelMatrices(matrices, blend, shape, level);
  if (matrices.Size() == 0) return false;
  const Shape *levelShape = shape->LevelShape(level);
  if (!levelShape) return true;

  const ManType *type = GetManType();
  if (!type) return true;

  // Trigger finger, while both the body move and the gesture allow it.
  if (AnimationRT *trigger = type->GetTriggerAnim();
      trigger && CurrentMoveHas(&MoveInfoMan::_canPullTrigger) && !CurrentMoveHas(&MoveInfoMan::_disableWeapons)) {
    bool gestureAllows = true;
    if (const MovesTypeGestureMan *gestures = GetGesturesType()) {
      const MotionMove &current = _gesture._primaryFactor >= 0.5f ? _gesture._primary : _gesture._secondary;
      const MoveInfoBase *info = current._move.move >= 0 ? gestures->GetMoveInfo(current._move.move) : nullptr;
      if (info) gestureAllows = static_cast<const MoveInfoManCommon *>(info)->_canPullTrigger;
    }
    if (gestureAllows) {
      SkinMatrices finger;
      trigger->Apply(finger, (1 - GetGunFlash()) * 0.1f, 1, *levelShape);
      // A slot the trigger animation did not fill is left as it is.
      const int n = std::min(matrices.Size(), finger.Size());
      for (int i = 0; i < n; ++i) matrices[i] = matrices[i] * finger[i];
    }
  }

  BlendAnimSelections scratch;
  // One list of bones serves the five transforms.
  std::vector<BlendMaskEntry> bones;
  bones.reserve(MskMaxBones);
  if (type->GetHeadAxisPoint() >= 0 && !_headTransIdentity)
    MskApplyTransform(shape, level, matrices, _headTrans, GetBlendedBones(scratch, &MoveInfoMan::_head), bones);
  if (type->GetLeaningAxisPoint() >= 0 && !_leanTransIdentity)
    MskApplyTransform(shape, level, matrices, _leanTrans, GetBlendedBones(scratch, &MoveInfoMan::_leaning), bones);
  if (type->GetAimingAxisPoint() >= 0 && !_gunTransIdentity) {
    MskApplyTransform(shape, level, matrices, _gunBodyTrans, GetBlendedBones(scratch, &MoveInfoMan::_aimingBody),
                      bones);
    MskApplyTransform(shape, level, matrices, _gunTrans, GetBlendedBones(scratch, &MoveInfoMan::_aiming), bones);
  }
  MskApplyTransform(shape, level, matrices, _groundTrans, GetBlendedBones(scratch, &MoveInfoMan::_legs), bones);

  // The face bones follow the head bone.
  const HeadType &headType = type->GetHeadType();
  if (headType._personality.GetSelection(level) >= 0) {
    Matrix4P headBone = MIdentity;
    const int bone = type->GetHeadBone();
    const AutoArray<AutoArray<int32_t>> &map = levelShape->SkeletonToSubSkeleton();
    if (bone >= 0 && bone < map.Size() && map[bone].Size() > 0 && map[bone][0] >= 0 && map[bone][0] < matrices.Size())
      headBone = matrices[map[bone][0]];
    _head.AnimateBones(headType, matrices, shape, level, IsDead(), headBone);
  }
  return true;
}

bool Man::IsVisibleInOptics(float &blend) const {
  blend = 0;
  if (!GWorld) return true;
  const int oldType = GWorld->_camTypeOld, newType = GWorld->_camTypeNew;
  const float factor = GWorld->_camTypeTransition;
  if (oldType != World::CamGunner && newType != World::CamGunner) return true;
  if (GWorld->GetCameraOn() != this || !WeaponAllowsOptics()) return true;
  if (oldType == World::CamGunner && newType == World::CamGunner) blend = 1;
  else if (oldType == World::CamGunner) blend = 1 - factor;
  else blend = factor;
  const float threshold = oldType != World::CamInternal && newType != World::CamInternal ? 0.95f : 0.85f;
  return !(blend >= threshold && GetOpticsModel(this));
}

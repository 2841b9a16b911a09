// The previewed model and the camera that watches it.
#include "lib/World/viewer.hpp"

#include <algorithm>
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/world.hpp"

namespace {

float ViewerKey(int32_t code) { return GInput().GetKeyState(code); }

bool ViewerCtrlHeld() { return ViewerKey(ViewerKeys::CtrlLeft) > 0 || ViewerKey(ViewerKeys::CtrlRight) > 0; }

} // namespace

// ---- ObjectViewer ----

ObjectViewer::ObjectViewer(LODShapeWithShadow *shape, EntityType *type, const CreateObjectId &id)
    : Entity(shape, type, id) {}

bool ObjectViewer::AnimatesItself() const {
  const AnimationHolder *holder = _shape ? _shape->GetAnimationHolder() : nullptr;
  if (holder && holder->Size() > 0) return true;
  const EntityType *type = GetType();
  return type && type->GetAnimations().Size() > 0;
}

void ObjectViewer::SetAnimation(const RString &name) {
  if (name.GetLength() == 0) {
    _animation = nullptr;
    return;
  }
  if (!_shape) return;
  if (!_shape->_skeleton) {
    // The model has no skeleton: one is made from the bones the raw
    // animation lists, each without a parent, and the model is previewed
    // again with it.
    Skeleton *custom = GetSharedSkeleton(RStringB(ViewerCustomSkeletonName));
    const std::vector<RStringB> bones = AnimationRT::RawBoneNames(name.Data());
    // The reload below receives the skeleton already filled, so the bones must be set first. This
    // path leaves the present object's own _animation as it was.
    custom->SetCustomBones(bones);
    // This object leaves the world when the model is previewed again: it
    // is kept, with the file name, until the load is over.
    Ref<ObjectViewer> keep = this;
    const RString fileName = _shape->GetName();
    if (GWorld) (void)GWorld->ViewerLoadModel(fileName.Data(), custom);
    return;
  }
  AnimationRTName key;
  key.name = name;
  key.skeleton = _shape->_skeleton;
  _animation = GAnimationRTBank().New(key);
}

Matrix4P ObjectViewer::GetBoneTransform(int bone) const {
  if (!_animation || AnimatesItself() || !_shape || !_shape->_skeleton) return MIdentity;
  // GetProxyTransform passes -1 when it finds no bone; the identity then leaves the proxy's
  // placement unchanged.
  if (bone < 0 || bone >= _shape->_skeleton->NBones()) return MIdentity;
  return _animation->GetBoneMatrix(_animPhase, bone);
}

bool ObjectViewer::PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) {
  if (AnimatesItself() || !_animation) return Entity::PrepareBoneMatrices(matrices, shape, level);
  if (!shape || level < 0 || level >= shape->NLevels()) return false;
  ShapeUsedLock lock(shape, level);
  const Shape *levelShape = lock.GetShape();
  if (!levelShape) return false;
  _animation->Apply(matrices, _animPhase, 1.0f, *levelShape);
  // A bone the animation leaves where it is follows its parent.
  const Skeleton *skeleton = shape->_skeleton;
  const SkeletonSource *source = skeleton ? skeleton->GetSource() : nullptr;
  const AutoArray<int32_t> &slots = levelShape->SubSkeleton();
  const AutoArray<AutoArray<int32_t>> &bySkeleton = levelShape->SkeletonToSubSkeleton();
  // Matrices are indexed by the level's slots but parents by skeleton bones, so the lookup goes
  // from slot to bone to parent and back to a slot. If slot 3 holds bone 7, whose parent 5 sits in
  // slot 2, an identity in slot 3 becomes a copy of slot 2. A parent in a lower slot has been
  // handled by then, so its inherited motion is passed on. Roots, and bones whose parent has no
  // slot in this level, stay at the identity.
  for (int slot = 0; slot < matrices.Size() && slot < slots.Size(); ++slot) {
    if (!(matrices[slot] == MIdentity)) continue;
    const int bone = slots[slot];
    const int parent = source && bone >= 0 && bone < source->NBones() ? source->GetParent(bone) : -1;
    if (parent < 0 || parent >= bySkeleton.Size() || bySkeleton[parent].Size() == 0) continue;
    const int parentSlot = bySkeleton[parent][0];
    if (parentSlot >= 0 && parentSlot < matrices.Size()) matrices[slot] = matrices[parentSlot];
  }
  return true;
}

Matrix4P ObjectViewer::GetProxyTransform(int level, int index, const Object &proxy) const {
  int bone = -1;
  if (_shape && level >= 0 && level < _shape->NLevels()) {
    if (const Shape *shape = _shape->LevelShape(level); shape && index >= 0 && index < shape->Proxies().Size())
      bone = shape->Proxies()[index]->bone;
  }
  return GetBoneTransform(bone) * proxy.Transform();
}

void ObjectViewer::Simulate(float deltaT, SimulationImportance precision) {
  using namespace ViewerKeys;
  Input &input = GInput();
  const float ctrlFactor = ViewerCtrlHeld() ? 0.1f : 1.0f;
  const float t = deltaT * ctrlFactor;

  _animPhase += t * _animSpeed;
  // Wraps the phase to one cycle: 0.95 plus a step of 0.1 gives 1.05, which becomes 0.05.
  _animPhase -= std::floor(_animPhase);

  float yaw = 2.0f * t * (ViewerKey(Numpad4) - ViewerKey(Numpad6));
  float pitchRate = 2.0f * t * (ViewerKey(Numpad8) - ViewerKey(Numpad2));
  if (input.objectViewerMouse) {
    // The action terms use a constant 0.02 in place of deltaT, so the Ctrl factor, otherwise
    // contained in t, has to be applied separately.
    yaw += (input.GetAction(UATervMoveRight) - input.GetAction(UATervMoveLeft)) * 3.0f * 0.02f * ctrlFactor;
    pitchRate +=
        (input.GetAction(UATervMoveForward) - input.GetAction(UATervMoveBack)) * 3.0f * 0.02f * ctrlFactor * 2.0f;
  }

  const bool slower = ViewerKey(BracketLeft) > 0, faster = ViewerKey(BracketRight) > 0;
  if (_animSpeed > 0) {
    // The change is exponential: with a key state of 1, one second of the right bracket doubles
    // the speed, 0.5 to 1. The clamp's lower end keeps it above zero, so this branch stays in use.
    _animSpeed *= std::pow(2.0f, t * (ViewerKey(BracketRight) - ViewerKey(BracketLeft)));
    _animSpeed = std::clamp(_animSpeed, MinAnimSpeed, MaxAnimSpeed);
  } else if (slower != faster) {
    // A speed of zero or less cannot be scaled up, so exactly one held bracket, either one,
    // restarts it here.
    _animSpeed = 0.5f;
  }

  const Vector3P forward = Transform().Direction();
  const float x = forward.X(), y = forward.Y(), z = forward.Z();
  const float horizontal2 = x * x + z * z;
  const float horizontal = horizontal2 <= SmallestNormalFloat ? 0.0f : std::sqrt(horizontal2);
  float heading = -std::atan2(x, z) + yaw;
  // Heading and pitch are read back from the current direction, so no angles are stored between
  // steps. MaxPitch lies just under a quarter turn: straight up or down, x and z would vanish and
  // the heading could not be recovered in the next step.
  float pitch = std::clamp(-std::atan2(y, horizontal) + pitchRate, -MaxPitch, MaxPitch);
  if (ViewerKey(Numpad5) > 0) heading = 0, pitch = 0;
  Matrix3P turn, tilt;
  turn.SetRotationY(heading);
  tilt.SetRotationX(pitch);
  // The tilt acts first and the turn about the vertical axis second, which keeps the object free
  // of roll.
  SetOrientation(turn * tilt);

  Entity::Simulate(deltaT, precision);
}

// ---- CameraViewer ----

const Vector3P CameraViewer::TargetOffset(0, 0, -10);

CameraViewer::CameraViewer(LODShapeWithShadow *shape, EntityType *type, const CreateObjectId &id)
    : Entity(shape, type, id) {}

void CameraViewer::LimitView(int view, float &heading, float &dive, float &fov) const {
  // The base call may change the field of view to its own limits, so the wanted value is saved for
  // view 0.
  const float wanted = fov;
  Object::LimitView(view, heading, dive, fov);
  if (view == 0) fov = std::clamp(wanted, MinZoom, MaxZoom);
}

void CameraViewer::Simulate(float deltaT, SimulationImportance precision) {
  using namespace ViewerKeys;
  Input &input = GInput();
  const float t = deltaT * (ViewerCtrlHeld() ? 0.1f : 1.0f);

  float forward = t * (2 * ViewerKey(W) + 8 * ViewerKey(E) - 2 * ViewerKey(S));
  const float up = t * (2 * ViewerKey(Q) - 2 * ViewerKey(Z) + 4 * (ViewerKey(Up) - ViewerKey(Down)));
  float right = t * (2 * ViewerKey(C) - 2 * ViewerKey(X) + 4 * (ViewerKey(Right) - ViewerKey(Left)));
  if (input.cameraViewerMouse) {
    right += 5 * t * (input.GetAction(UATervMoveRight) - input.GetAction(UATervMoveLeft));
    forward += 15 * t * (input.GetAction(UATervMoveForward) - input.GetAction(UATervMoveBack));
  }
  Matrix4P frame = Transform();
  Vector3P position = frame.Position() + frame.Direction() * forward + frame.DirectionUp() * up +
                      frame.DirectionAside() * right;

  Matrix3P turn;
  turn.SetRotationY(-2.0f * t * (ViewerKey(D) - ViewerKey(A)));
  // Multiplying from the left turns the camera about the world's vertical axis, whatever its
  // present tilt.
  Matrix3P orientation = turn * frame.Orientation();

  if (ViewerKey(Numpad5) > 0) {
    // The offset is not rotated with the target: a target at (100, 5, 200) puts the camera at
    // (100, 5, 190), where the identity orientation looks along +Z straight at it. Without a
    // target the moved position is kept.
    if (ObjectViewer *target = GetTarget()) position = target->Position() + TargetOffset;
    orientation = M3Identity;
    _zoom = 1.0f;
  }
  frame.SetOrientation(orientation);
  frame.SetPosition(position);
  SetTransform(frame);

  _zoom += t * (input.GetAction(UATervZoomOut) - input.GetAction(UATervZoomIn)) * ZoomSpeed;
  float heading = 0, dive = 0;
  // Heading and dive are throwaway values here; the call serves only to limit the zoom just
  // changed.
  LimitView(GWorld ? GWorld->GetCameraTypeBlended() : 0, heading, dive, _zoom);

  Entity::Simulate(deltaT, precision);
}

#pragma once
// The two entities of the model preview: the previewed model with its
// rotatable frame and preview animation, and the free camera that watches
// it. The world's preview operations (worldViewer.cpp) make and replace
// them; both are steered by raw keys of the input.
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Entities/entity.hpp"

// Raw key codes the viewers read.
namespace ViewerKeys {
constexpr int32_t W = 0x11, E = 0x12, S = 0x1F, Q = 0x10, Z = 0x2C, C = 0x2E, X = 0x2D, A = 0x1E, D = 0x20;
constexpr int32_t Up = 0xC8, Down = 0xD0, Left = 0xCB, Right = 0xCD;
constexpr int32_t Numpad2 = 0x50, Numpad4 = 0x4B, Numpad5 = 0x4C, Numpad6 = 0x4D, Numpad8 = 0x48;
constexpr int32_t BracketLeft = 0x1A, BracketRight = 0x1B;
constexpr int32_t CtrlLeft = 0x1D, CtrlRight = 0x9D;
} // namespace ViewerKeys

// The name of the skeleton made for a model without one that is previewed
// with an animation.
constexpr const char *ViewerCustomSkeletonName = "$TervalonCustomSkeleton";
// The script variables that name the previewed object and the camera.
constexpr const char *ViewerObjectVariable = "qvx_tervalon_zero";
constexpr const char *ViewerCursorVariable = "qvx_tervalon_cursor";

// The previewed model.
class ObjectViewer : public Entity {
public:
  // The most the pitch turns either way, and the animation speed's range.
  static constexpr float MaxPitch = 1.5706393f;
  static constexpr float MinAnimSpeed = 0.001f, MaxAnimSpeed = 10.0f;

  ObjectViewer(LODShapeWithShadow *shape, EntityType *type, const CreateObjectId &id);

  // An empty name drops the animation. A model without a skeleton is
  // loaded again with a skeleton made of the animation's bones (the
  // preview is replaced then); else the animation of that name for the
  // model's skeleton is taken.
  void SetAnimation(const RString &name);
  AnimationRT *GetAnimation() const { return _animation.GetRef(); }
  // Whether the model's own animations drive it, so that the preview
  // animation is not applied: a model with animations of its own.
  bool AnimatesItself() const;
  // The bone's transform: from the preview animation at the phase when one
  // drives the model and the bone is valid, else the identity.
  Matrix4P GetBoneTransform(int bone) const;

  // ---- slots ----
  // With a preview animation the level's matrices are its pose at the
  // phase; a bone the animation leaves at the identity takes its parent's.
  bool PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) override;
  // Every level is animated each frame.
  int IsAnimated(int level) const override { return 2; }
  // The proxy's placement moved by its bone's transform.
  Matrix4P GetProxyTransform(int level, int index, const Object &proxy) const override;
  // Every proxy of the level is drawn (whose section is not hidden).
  bool DrawsProxy(const Object &) const override { return true; }
  // Turns the object by numpad 4/6 (heading) and 8/2 (pitch), numpad 5
  // levels it; the brackets change the animation speed; Ctrl slows all to
  // a tenth.
  void Simulate(float deltaT, SimulationImportance precision) override;

  float _animPhase = 0;
  float _animSpeed = 0.5f;
  Ref<AnimationRT> _animation;
};

// The camera of the preview.
class CameraViewer : public Entity {
public:
  // Where numpad 5 puts the camera relative to its target, and how fast
  // the zoom changes (per second).
  static const Vector3P TargetOffset;
  static constexpr float ZoomSpeed = 0.9f;
  static constexpr float MinZoom = 0.01f, MaxZoom = 2.0f;
  static constexpr float MaxDive = 0.9424778f;

  CameraViewer(LODShapeWithShadow *shape, EntityType *type, const CreateObjectId &id);

  ObjectViewer *GetTarget() const { return _target.GetLink(); }
  void SetTarget(ObjectViewer *target) { _target = target; }

  // ---- slots ----
  // The camera is never drawn.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override {}
  void DrawShadow(int cb, LODShape *model, int level, const Matrix4P &transform, SortObject *entry) override {}
  float GetCameraFOV() override { return _zoom; }
  // The heading wrapped, the dive within +-MaxDive; for view 0 the field
  // of view within [MinZoom, MaxZoom], for the others the object's limits.
  void LimitView(int view, float &heading, float &dive, float &fov) const override;
  // Moves by W, E, S (forward), Q, Z and the up and down arrows (up), C, X
  // and the side arrows (right); turns by A and D; numpad 5 goes back
  // behind the target; the zoom follows the zoom actions.
  void Simulate(float deltaT, SimulationImportance precision) override;

  float _zoom = 1.0f;

private:
  SoftLink<ObjectViewer> _target;
};

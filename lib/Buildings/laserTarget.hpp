#pragma once
// Laser targets: the small AI entity that marks the spot a designator
// points at, so that AI and guided weapons can aim at it. It lives while it
// is refreshed (its owner moves it every frame; left alone for 10 s it
// removes itself), remembers the object it lies on so that its own line
// tests pass through that object, and is drawn as a tiny red model only
// when the difficulty option "Tracers" is on.
#include <cstdint>

#include "lib/Entities/entityAI.hpp"

class LaserTargetType : public EntityAIType {
public:
  // The model flags every level of a laser target's model gets.
  static constexpr uint32_t SpecialFlags = 0x0C280100;
  // On the faces (vertex flags) of the point-drawn level 1: these bits
  // cleared, the other one set.
  static constexpr uint32_t PointLevelClearedFlags = 0x70000, PointLevelSetFlag = 0x80000;

  using EntityAIType::EntityAIType;
  bool IsAbstract() const override { return false; }
  // The AI type's model data, then the special flags on the model and all
  // its levels; with a second level, that level is prepared for point
  // drawing and the model's level hints are recomputed.
  void InitShape() override;
  bool NeedsSimulationSecond() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }
};

extern const ObjectClassToken LaserTargetClassToken;

class LaserTarget : public EntityAI {
public:
  // A target not moved for longer than this removes itself (local ones).
  static constexpr int32_t LifetimeMs = 10000;
  // Drawn only this soon after its last move: a local and a remote copy.
  static constexpr int32_t LocalDrawMs = 200, RemoteDrawMs = 2000;
  // Objects this near are asked whether the target lies on them.
  static constexpr float AttachmentReach = 50.0f;
  // The object-type masks of the two nearest-object searches.
  static constexpr int PrimaryMask = 9, SecondaryMask = 2;
  // The objects at the point examined for a model.
  static constexpr int MaxPointObjects = 32;
  // The scale at which the target's model is drawn.
  static constexpr float DrawScale = 0.03f;

  // The last move is now; the constant colour is opaque red.
  LaserTarget(EntityAIType *type, bool fullCreate);
  size_t GetClassSize() const override { return sizeof(LaserTarget); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  // The object's move, then the target is refreshed and its attachment
  // searched at the new position. The transform form is also the entity's
  // move (one slot here): it sets the frame through the object, without
  // the entity's re-initialised sources.
  void Move(const Vector3P &position) override;
  void Move(const Matrix4P &transform) override;
  using EntityAI::Move;

  // Nothing unless "Tracers" is on and the target was moved recently
  // enough; not behind the camera's near limit. A target smaller than a
  // pixel at the drawing scale draws level 1 as points, else the model at
  // that scale.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override;
  // What Draw would do for the drawing transform.
  enum class Drawing { None, Points, Model };
  Drawing ChooseDrawing(const Matrix4P &transform) const;

  float GetVisibleSize() const override { return 40.0f; }
  float GetTargetSize() const override { return 0.01f; }
  // Half a metre behind the target along its direction.
  void AimingPosition(Vector3P &out, const WeaponType *weapon) const override;
  // Fire and view tests aimed at the target pass through the object it
  // lies on.
  bool IgnoresObject(const Object *other, int kind) const override;
  // A local target not moved for 10 s removes itself; then the AI entity's
  // steps.
  void Simulate(float deltaT, SimulationImportance precision) override;
  bool IsPlayerControlled() const override { return false; }

  Object *GetAttachedObject() const { return _attachedObject.GetLink(); }
  int32_t GetLastRefresh() const { return _lastRefresh; }

private:
  // The object the target lies on at the point; none when nothing is.
  void FindAttachment(const Vector3P &point);
  // One nearest-object search of the mask; true when it settled the
  // attachment.
  bool AttachToNearest(const Vector3P &point, int mask);

  int32_t _lastRefresh;
  SoftLink<Object> _attachedObject;
};

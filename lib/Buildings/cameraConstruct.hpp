#pragma once
// The construction camera: the camera with which a player places objects.
// It flies within a circle around a construction centre and within a
// height band above the ground, and carries the object that is its current
// target: the object follows the mouse cursor over the ground and turns
// freely or in steps of 45 degrees.
#include <cstdint>

#include "lib/Buildings/cameraHolder.hpp"

extern const ObjectClassToken CameraContructClassToken;

class CameraContruct : public CameraHolder {
public:
  // The least height above the surface, the look-down limit (radians
  // below the horizon) and the step of the stepped turning.
  static constexpr float MinHeightAboveSurface = 0.2f;
  static constexpr float MaxLookDown = 1.5607964f;
  static constexpr float TurnStep = 0.785398f;
  // The construction centre before the first step places it.
  static constexpr float CenterUnset = -1.0f;

  // "radius" and "maxHAL" come from the type's configuration class; a type
  // without one keeps 50 and 20.
  explicit CameraContruct(EntityType *type);

  size_t GetClassSize() const override { return sizeof(CameraContruct); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // The holder's state, then the construction limits and centre, focus,
  // cross-hairs and inertia flags and the current target; missing limits
  // load as 50 and 20.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- Entity ----
  bool EntitySlot22() const override { return false; }
  void Simulate(float deltaT, SimulationImportance precision) override;
  bool PrepareSimulation() override { return true; }

  // ---- CameraHolder ----
  void Commit(float seconds) override;
  void CommitPrepared(float seconds) override;
  bool IsCommitted() const override;
  bool IsPreloaded() const override { return _preloaded; }

  // ---- state ----
  const Vector3P &GetConstructCenter() const { return _constructCenter; }
  void SetConstructCenter(const Vector3P &center) { _constructCenter = center; }
  float GetConstructRadius() const { return _radius; }
  float GetConstructMaxHAL() const { return _maxHAL; }
  void SetConstructLimits(float radius, float maxHAL) {
    _radius = radius;
    _maxHAL = maxHAL;
  }
  float GetTurnAccumulator() const { return _turnAccumulator; }
  const CameraTarget &GetCurrentTarget() const { return _target; }
  const CameraTarget &GetPreviousTarget() const { return _previousTarget; }
  int32_t GetCommittedUntil() const { return _committedUntil; }
  int32_t GetTargetEnd() const { return _targetEnd; }

protected:
  // The steps of Simulate.
  void TurnHeldObject(Object *object, float turn);
  void TurnView(float yaw, float pitch);
  void PlaceHeldObject(Object *object);

  Vector3P _constructCenter{CenterUnset, CenterUnset, CenterUnset};
  float _radius = 50;
  float _maxHAL = 20;
  CameraTarget _previousTarget;
  // The current target: the object carried.
  CameraTarget _target;
  int32_t _targetStart = CameraTime::SmallestButOne;
  int32_t _targetEnd = CameraTime::Largest;
  int32_t _commitStart = CameraTime::SmallestButOne;
  float _commitAcceleration = 0.001f;
  float _commitAccelerationTime = 0;
  float _turnAccumulator = 0;
  float _focusBlur = 1;
  float _focusDistance = -1;
  bool _crossHairs = false;
  bool _inertia = false;
  bool _preloaded = true;
  // The fov, which scales the turning speed.
  float _fovValue = 0.7f;
  float _minFov = 0.7f, _maxFov = 0.7f;
  int32_t _committedUntil = CameraTime::SmallestButOne;
};

// Builds the camera of a type for the creators' "camconstruct" row.
Ref<Object> CreateCameraContruct(EntityType *type, bool fullCreate);

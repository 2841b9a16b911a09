#pragma once
// Birds: the bird type read from a "seagull" class, the bank of the moves
// types the birds' skeletons follow, and the flying body every bird shares.
// SeaGull carries the wing actuators, a small rigid-body flight model with
// lift, air friction and bank-to-turn, the ground clamp, the collisions of a
// bird under manual control, the wing animation and the bird's two sounds.
// It derives from the camera holder, so that the camera commands and the
// player's view work on a bird; the pilot that sets the wanted actuator
// values comes with the concrete bird class.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/Buildings/cameraHolder.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Entities/zoom.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "lib/World/soundSystem.hpp"

extern const ObjectClassToken SeaGullClassToken;

// Where the bird's checks report from.
namespace SeaGullSource {
constexpr const char *File = "lib/seaGull";
constexpr int TransformFiniteLine = 1102;
constexpr int MoveTransFiniteLine = 1103;
constexpr const char *TransformFiniteExpression = "Transform().IsFinite()";
constexpr const char *MoveTransFiniteExpression = "moveTrans.IsFinite()";
} // namespace SeaGullSource

// The moves types of the birds by class name (compared without case); the
// bank holds weak links, so a moves type lives while a bird type uses it and
// its slot is taken again by the next addition. Built on first use, emptied
// at program end.
MovesTypeBank &SeaGullMovesTypes();

class SeaGullType : public EntityType {
public:
  // Both sounds empty, no moves type; instanceable from the start.
  explicit SeaGullType(const ParamEntryPtr &cls);
  ~SeaGullType() override;

  // The entity type's keys, then "minHeight", "avgHeight", "maxHeight",
  // "maxSpeed", "minSpeed", "straightDistance", "acceleration", "turning",
  // "airFriction2", "airFriction1", "airFriction0" (x, y, z; any other size
  // reads as the zero vector), the derived arrival radius, "canBeShot",
  // "singSound", "flySound" and "Moves": a non-empty moves name makes the
  // model skeletal.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // The entity type's model data, then the moves type of "Moves" (found in
  // the bank or loaded into it) with its skeleton bound to the model.
  void InitShape() override;
  // Lets the skeleton binding and the moves type go, then the entity type's
  // model data.
  void DeinitShape() override;
  // The birds' state-machine functions (SeaGullAuto's), then the entity's.
  FSMEntityConditionLookup GetFSMConditionLookup() const override;
  FSMEntityActionLookup GetFSMEnterLookup() const override;
  FSMEntityActionLookup GetFSMExitLookup() const override;
  bool IsGenericType() const override { return false; }
  bool IsAbstract() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }

  const RString &GetMovesName() const { return _movesName; }

  float _minHeight = 0;
  float _avgHeight = 0;
  float _maxHeight = 0;
  float _maxSpeed = 0;
  float _minSpeed = 0;
  float _straightDistance = 0;
  float _acceleration = 0;
  float _turning = 0;
  // 0.5 x 0.035 x maxSpeed x (maxSpeed / acceleration): the distance within
  // which a flight target counts as reached.
  float _arrivalRadius = 0;
  Vector3P _airFriction2{0, 0, 0};
  Vector3P _airFriction1{0, 0, 0};
  Vector3P _airFriction0{0, 0, 0};
  SoundPars _singSound;
  SoundPars _flySound;
  Ref<MovesTypeBase> _moves;
  bool _canBeShot = false;

private:
  RString _movesName;
};

class SeaGull : public CameraHolder {
public:
  // The pilot's flag bits.
  static constexpr uint32_t PilotNoBackwards = 1, PilotVerticalReached = 2, PilotBrake = 4, PilotLand = 8;
  // The flying regime starts at this readiness.
  static constexpr float FlyingReadiness = 0.9f;

  // The type's model; steps of 1/15 s starting at a random offset; the
  // first call 10 s from now; the zoom at the entity's initial field of
  // view.
  explicit SeaGull(SeaGullType *type);
  // Stops and releases both waves.
  ~SeaGull() override;

  const SeaGullType *Type() const { return static_cast<const SeaGullType *>(GetType()); }

  // ---- object and entity slots ----
  size_t GetClassSize() const override { return sizeof(SeaGull); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // The level's vertex keyframes at phase wing phase + land pose (flight on
  // 0..1, rest on 1..2); a call for skinned drawing leaves them.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  void Deanimate(int level, bool skinned) override {}
  int IsAnimated(int level) const override { return 2; }
  // Software-animated models cannot share one colour between instances.
  bool CanInstanceColor() const override { return _shape && _shape->_animationType != AnimationSoftware; }
  // Shots (fire and indirect fire tests) hit the bird when its type says
  // so; view tests never see it.
  bool TakesPartInFireTests() const override;
  bool TakesPartInViewTests() const override { return false; }
  bool EntitySlot22() const override { return false; }
  Vector3P GetExternalCameraOffset() const override { return Vector3P(0, 0.3f, -3); }
  float CameraFigureA() const override { return 3.0f; }
  float CameraFigureB() const override { return 100.0f; }
  float GetCameraFOV() override { return _zoom._camFOV; }
  RString GetControlSchemeName() const override { return RString("Aircraft"); }
  // One flight step; see the source for its order.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The wing sound while the bird lives, and a call every 3 to 33 s.
  void Sound(bool inside, float deltaT) override;
  void UnloadSound() override;

  // ---- the flight's parts ----
  // The frame the bird moves to in this step: upright in place while it
  // stands, else the predicted frame; a local bird under manual control at
  // full precision stops at objects in its way and is pushed out of static
  // objects, its speed then following the move.
  Matrix4P PredictMove(float deltaT, SimulationImportance precision);
  // How deep the bird placed at transform sits in static objects, and the
  // push that brings it out (zero when none is found). Only a local bird
  // that takes part in geometry tests is measured; others give 0.
  virtual float StaticPenetration(const Matrix4P &transform, Vector3P &push);
  // The depth and push of a set of contact records (dirOut the unit normal
  // out of the obstacle, under the depth): the records without an object
  // or of light objects are left out and the rest grouped by (object,
  // component); up to six groups search one record per group for the
  // shortest push, more (or a search without result) take each group's
  // shallowest record in turn. A push found is lengthened by 0.01.
  static float PushOutOfContacts(const CollisionBuffer &contacts, Vector3P &push);
  // The wings' force in model space at the model-space speed.
  static Vector3P WingLift(const Vector3P &speed, float mainRotor, float wingDive);
  // The type's air friction per model axis at the model-space speed.
  Vector3P AirFriction(const Vector3P &speed) const;
  // The wings spread for flight: phase and pose 0, lift 2, the other
  // actuators and their wishes 0.
  void TakeOffReset();

  // ---- state (the pilot sets the wishes) ----
  Ref<AbstractWave> _singWave;
  Ref<AbstractWave> _flyWave;
  float _wingPhase = 0;
  float _wingSpeed = 0.5f;
  float _landPose = 0;
  int32_t _nextSingTime = 0;
  float _rpm = 1;
  float _rpmWanted = 1;
  float _mainRotor = 1.5f;
  float _mainRotorWanted = 1.5f;
  float _cyclicForwardWanted = 0;
  float _cyclicAsideWanted = 0;
  float _wingDive = 0;
  float _wingDiveWanted = 0;
  float _thrust = 0;
  float _thrustWanted = 0;
  uint32_t _pilotFlags = 0;
  float _brakeFactor = 0;
  Zoom _zoom;

private:
  void ReleaseWaves();
};

// The bird of an object; null for any other object.
SeaGull *AsSeaGull(Object *object);

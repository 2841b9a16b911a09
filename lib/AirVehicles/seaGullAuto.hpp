#pragma once
// The concrete bird: it flies by pilot values (a wanted model-space speed,
// a wanted heading and a wanted height above the surface) that its own
// steering towards a flight target sets, or the functions of a state
// machine attached to it. Each step an autopilot turns the pilot values
// into the wanted actuator values of the flying body; far-away birds (low
// precision) skip the physics and move along the pilot values directly.
// The flight target is the camera holder's wanted camera position.
#include <cstdint>

#include "lib/Soldiers/motionState.hpp"
#include "lib/AirVehicles/seaGull.hpp"

extern const ObjectClassToken SeaGullAutoClassToken;

class SeaGullAuto : public SeaGull {
public:
  // Steering states.
  static constexpr int StateCruise = 0, StateFast = 1, StateClose = 2, StateLanded = 3;
  // The player of a bird nobody flies.
  static constexpr int32_t NoPlayer = 1;

  explicit SeaGullAuto(SeaGullType *type);
  ~SeaGullAuto() override;

  size_t GetClassSize() const override { return sizeof(SeaGullAuto); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // Never pushed out of static objects; other objects' sweeps ignore it.
  bool TakesPartInGeometryTests() const override { return false; }
  bool IsLight() const override { return true; }
  // With a moves graph the blend of the moves state poses the level's
  // skeleton, else the entity's animations; always a success.
  bool PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) override;
  // A player's bird (manual control, not riding as cargo) shows no
  // internal (0) and no external (2) view; any other bird every view.
  bool AllowsExternalView(int cameraType) const override;
  // An ambient-life area takes the bird over.
  void SetAmbient(RefCount *ambient, const Vector3P &position) override { SetOwner(ambient, position); }
  void Simulate(float deltaT, SimulationImportance precision) override;
  // "landed", "airborne", else the camera holder's commands.
  void Command(const char *text) override;
  void Commit(float seconds) override {}
  void CommitPrepared(float seconds) override {}
  // The view from the bird: the entity's frame followed by the head, and
  // the head's direction in the world.
  Matrix4P GetCameraTransform(int cameraKind) const override { return Transform() * HeadTransform(); }
  Vector3P GetCameraDirection() const override { return Orientation() * HeadTransform().Direction(); }
  // The head looking along RotationY(head turn) x RotationX(-head dive) x
  // forward, the world's up as its up, at the origin.
  Matrix4P HeadTransform() const;
  // The AI step: fleeing, steering towards the flight target, the state
  // machines or the wandering.
  virtual void AIPilot(float deltaT);

  // ---- steering ----
  // Folded on the ground in the landed state.
  void Landed();
  // Spread for flight at the height; the state stays.
  void Airborne(float height);
  // The area becomes the owner; the bird rises by a random height, flies
  // and takes a random target near it.
  void SetOwner(RefCount *area, const Vector3P &centre);
  // The pilot values towards the target (the steering states' table).
  void FlyTo(const Vector3P &target, const Vector3P &targetSpeed, const Vector3P &direction,
             const Vector3P &referenceSpeed);
  // A random target around the bird: parameters [distance, minHeight,
  // avgHeight, maxHeight], each optional; on the surface when landing.
  void RandomMove(const float *params, int count, bool land);
  // An owned bird flies away from the scene's camera by its area's flee
  // weight; true when it took a new target.
  bool Flee();
  float MoveCompleted() const;
  float MoveCompletedVertical();
  // Asks the moves state for the move of action i of the current action
  // map; nothing without a moves graph or for an index outside the map.
  void SwitchAction(int index);
  // The playing move's own action map, else the moves type's "NoActions"
  // map; null without a moves graph.
  ActionMap *CurrentActionMap() const;
  // Cuts the forward wish when the terrain 3 s ahead rises above the bird.
  void TerrainAhead(float height);
  // The player's bird: the pilot values from the user actions (all 0 while
  // the world suspends input); once per input frame.
  void ManualControl(float deltaT);
  // The head of the view follows the look axes and the continuous look
  // keys; true when it moved.
  bool HeadLook(float deltaT, float lookX, float lookY);
  // The flight target.
  const Vector3P &GetFlightTarget() const { return _setPars._camPos; }
  void SetFlightTarget(const Vector3P &target) { SetPos(target); }

  // ---- network transfer (seaGullNetwork.cpp) ----
  // The message types: create 169, update 118, position 119; the entity's
  // answer for the other classes (damage 215).
  int32_t GetNMType(int32_t messageClass) const override;
  // Entity's items of a message class, then the bird's own (creation:
  // "player"; update: the pilot values and the state; position: the six
  // wanted values), bound to the bird's data classes.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The entity part, then the bird's own items in the context's direction;
  // a receiver's creation leaves the entity part to CreateFromMessage. A
  // message of another data class is reported and none of the bird's own
  // items is moved (TMBadMessage). A received state outside the steering
  // states or a pilot or wanted value that is not finite leaves its member
  // as it was and answers TMBadValue.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The entity's error, + the bird's own items' against the message of the
  // context (the weights of the formats).
  float CalculateError(NetworkMessageContext &context) override;
  // A remote bird from a creation message, with the player read from it;
  // null when the message makes no bird (an entity of another class that
  // it made is deleted).
  static Ref<Entity> CreateFromMessage(NetworkMessageContext &context);

  // ---- state-machine functions ----
  static FSMEntityConditionFunc *NewFSMCondition(const char *name);
  static FSMEntityActionFunc *NewFSMEnterAction(const char *name);
  static FSMEntityActionFunc *NewFSMExitAction(const char *name);
  float FSMMoveCompleted(FSMEntity *machine, const float *params, int count) const { return MoveCompleted(); }
  float FSMMoveCompletedVertical(FSMEntity *machine, const float *params, int count) const;
  float FSMWaitCompleted(FSMEntity *machine, const float *params, int count) const;
  float FSMTimeElapsed(FSMEntity *machine, const float *params, int count) const;
  void FSMRandomMove(FSMEntity *machine, const float *params, int count) { RandomMove(params, count, false); }
  void FSMRandomMoveLand(FSMEntity *machine, const float *params, int count) { RandomMove(params, count, true); }
  void FSMStop(FSMEntity *machine, const float *params, int count) { SetFlightTarget(Position()); }
  void FSMRelativeMove(FSMEntity *machine, const float *params, int count);
  void FSMWait(FSMEntity *machine, const float *params, int count);
  void FSMSetTimer(FSMEntity *machine, const float *params, int count);
  void FSMSwitchAction(FSMEntity *machine, const float *params, int count);
  void FSMSetNoBackwards(FSMEntity *machine, const float *params, int count);
  void FSMBreak(FSMEntity *machine, const float *params, int count);
  void FSMLand(FSMEntity *machine, const float *params, int count) { _pilotFlags |= PilotLand; }
  void FSMNothing(FSMEntity *machine, const float *params, int count) {}

  // ---- state ----
  Vector3P _pilotSpeed{0, 0, 0};
  float _pilotHeading = 0;
  float _pilotHeight = 0;
  bool _headingHold = false;
  float _viewDive = 0;
  float _viewTurn = 0;
  float _viewKeyTurn = 0;
  float _headDive = 0;
  float _headTurn = 0;
  uint8_t _inputFrame = 0;
  bool _upHeld = false;
  bool _downHeld = false;
  int32_t _nextAITime = 0;
  int32_t _state = StateCruise;
  int32_t _player = NoPlayer;
  MotionState _movesState{-1};
  int32_t _waitUntil = 0;
  int32_t _timerUntil = 0;

private:
  // The wanted actuator values from the pilot values.
  void Autopilot(float deltaT);
  // The moves graph's step: the "default" action's move when none plays,
  // then the advance by dt.
  void SimulateMoves(float deltaT);
  // The far bird's step along the pilot values.
  void SimulateFar(float deltaT, SimulationImportance precision);
  // A user action's value, 0 while input is suspended.
  float InputValue(int32_t action) const;
  // now + 1000 x (min, or a uniform value in [min, max] with both), in ms.
  static int32_t SeaGullWaitEnd(const float *params, int count);
};

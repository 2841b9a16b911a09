#pragma once
// The simulated world object: every vehicle, soldier, shot, effect, camera
// and sound source derives from Entity. Beside the typed object it keeps the
// simulation timers, the rigid-body state, hit points, animation states, the
// attachment to another entity, the hierarchy parent of a moved-out entity,
// the membership in one of the world's entity lists with the move-out and
// delete protocol, and the lock on the land squares it needs loaded.
// Entities are never destroyed by their users: SetDelete marks one and
// queues it in its list, and the world removes it between frames.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Buildings/fsmEntity.hpp"
#include "lib/Entities/objectTyped.hpp"
#include "lib/Entities/entityActivity.hpp"
#include "lib/World/entityList.hpp"
#include "lib/Scene/sceneInterface.hpp"

class GameValue;
class IExplosion;
class NetworkMessageFormat;

namespace EntitySource {
// Source position of the entity module's assertions and checks.
constexpr const char *File = "Lib/simul";
constexpr int MoveOutLine = 1127;
constexpr int OnMovedOutLine = 1141;
constexpr int MoveOutDirectLine = 1150;
constexpr int CancelMoveOutLine = 1162;
constexpr int MoveInLine = 1170;
constexpr int LandContactLine = 2385;
constexpr int AnimateLockedLine = 2731;
constexpr const char *MoveOutExpression = "_moveOutState == MOIn";
constexpr const char *NotListedExpression = "GetList() == 0";
constexpr const char *MovingOutExpression = "_moveOutState==MOMovingOut";
constexpr const char *MovedOutExpression = "_moveOutState == MOMovedOut";
constexpr const char *LandContactExpression = "minY<3.402823466e+38F";
constexpr const char *AnimateLockedExpression = "_shape->IsLevelLocked(level)";
constexpr int HitLevelLine = 1856;
constexpr const char *HitLevelExpression = "hitLevel>=0";
// The locked read of a soft link.
constexpr const char *LinkFile = "Es/Types/softLinks";
constexpr int LinkLockedLine = 196;
constexpr const char *LinkLockedExpression = "_locked>0";
} // namespace EntitySource

// Where an entity stands in the move-out protocol.
enum MoveOutState : uint8_t { MOIn = 0, MOMovingOut = 1, MOMovedOut = 2 };

// The animation state of one phase slot of the type.
struct EntityAnimationState : public SerializeClass {
  float _phase = 0;
  float _phaseWanted = 0;
  // "phase" and "phaseWanted " (the key ends with a blank), both not
  // written while 0.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// A plane {normal, d}: the points p with normal . p + d = 0.
struct EntityPlane {
  Vector3P normal{0, 1, 0};
  float d = 0;
};

class Entity;

// A controller of ambient life that creates entities and may end them; it
// is told when one of its entities goes.
class AmbientController {
public:
  virtual ~AmbientController() = default;
  virtual void OnEntityDeleted(Entity *entity) = 0;
  // Whether the entity may live on, seen from the scene's camera; the
  // entity is deleted when the answer is no.
  virtual bool KeepAlive(Entity *entity, const Vector3P &cameraPosition) { return true; }
  // How strongly the entity wants to get away from the camera at the
  // position: 0 (no wish) or more. Birds fly off by it.
  virtual float FleeWeight(const Vector3P &cameraPosition, const Entity *entity) const { return 0; }
};

// A contact point found by Entity::ScanContacts: where, the unit direction
// out of the obstacle, how deep, the kind (water or other) and the object
// touched (null for the ground and water).
struct EntityScannedContact {
  // The kinds of contact.
  static constexpr int32_t Solid = 0, Water = 1;
  Vector3P pos{0, 0, 0};
  Vector3P dirOut{0, 0, 0};
  float under = 0;
  int32_t type = Solid;
  Object *obj = nullptr;
};
using EntityScannedContacts = AutoArray<EntityScannedContact>;

// A contact with the share of the response it takes, as
// Entity::ContactForces makes them and Entity::ApplyForcesAndContacts
// resolves them.
struct EntityWeightedContact {
  Vector3P pos{0, 0, 0};
  Vector3P dirOut{0, 0, 0};
  float weight = 0;
  Object *obj = nullptr;
};
using EntityWeightedContacts = AutoArray<EntityWeightedContact>;

// The squared limits of the classes for the object view distance v
// (GObjectViewDistance): 3 beyond 500 m + v, 2 beyond v, 1 beyond
// 0.3 v but at most 100 m, else 0.
struct PrecisionClassLimits {
  explicit PrecisionClassLimits(float v) {
    const float far = 500.0f + v;
    const float near = std::min(0.3f * v, 100.0f);
    far2 = far * far;
    view2 = v * v;
    near2 = near * near;
  }
  int ClassOf(float d2) const {
    if (d2 > far2) return 3;
    if (d2 > view2) return 2;
    return d2 > near2 ? 1 : 0;
  }
  float far2, view2, near2;
};

class Entity : public ObjectTyped, public Animated {
public:
  // The step lengths of a new entity, in seconds.
  static constexpr float DefaultSimulationPrecision = 1.0f / 15.0f;
  static constexpr float DefaultSimulationAIPrecision = 0.2f;
  // Collision damage is ignored this long after construction.
  static constexpr int32_t DamageGraceMs = 2000;
  // The network precision class "not yet computed".
  static constexpr uint8_t PrecisionUnknown = 4;
  // The civilian side.
  static constexpr int32_t SideCivilian = 3;

  // The shape may be null; the type is required (an entity without one
  // reports and acts as for a type with no hit points, sources or
  // animations).
  Entity(LODShapeWithShadow *shape, EntityType *type, const CreateObjectId &id);
  ~Entity() override;

  // ---- Object slots ----
  void SetNetworkId(const NetworkId &id) override { _networkId = id; }
  NetworkId GetNetworkId() const override { return _networkId; }
  bool IsLocal() const override { return _local; }
  void SetLocal(bool local) override {
    _local = local;
    NoteListedChange();
  }
  // Removing an entity marks it for deletion.
  void Remove() override { SetDelete(); }
  size_t GetClassSize() const override { return sizeof(Entity); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  bool HasHierParent() const override;
  void SetAnimatedOrientation(const Matrix3P &orientation) override { _animatedOrientation = orientation; }
  const Matrix3P &GetAnimatedOrientation() const override { return _animatedOrientation; }
  Object *GetHierParent() const override;
  // The hierarchy parent read without the lock check, for questions that
  // only ask the parent (the lock is for code that keeps it).
  Object *GetHierParentLink() const { return _hierParent.GetLink(); }
  // Attaches with no offset and no memory point.
  void AttachTo(Ref<Object> object) override { AttachTo(object.GetRef(), VZero, -1); }
  // Needs a skeleton: reports "No skeleton for this shape" and fails
  // without one.
  bool PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) override;
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  void Deanimate(int level, bool skinned) override {}
  float GetLevelSphere(int level, Vector3P &center, float &radius, const Matrix4P &transform,
                       float scale) const override;
  float GetBoundingBox(Vector3P (&box)[2]) const override;
  float GetRadius() const override;
  ObjectDestroyAnim *GetDestroyAnimation() const override;
  // The object's move, then the type's sources re-initialise their state
  // and the animated bounds follow.
  void Move(const Matrix4P &transform) override;
  using ObjectTyped::Move;
  const Vector3P &GetSpeed() const override { return _speed; }
  void SetConstantColor(const Color &color) override { _constantColor = color; }
  const Color &GetConstantColor() const override { return _constantColor; }
  bool IsMarkedForDelete() const override { return _delete; }
  void AnimatePoint(Vector3P &out, int level, int index) const override;
  // The saved state (entitySave.cpp): the frame, the object's members, hit
  // points, motion, links, side, activities, attachment and animation
  // states. A reduced archive (0x10000 in the upper 16 bits of the
  // version) keeps only the hit points, activities, attachment, animation
  // states, the object's members and the type and model names; a primary
  // object never saves its frame, motion, hierarchy parent or ambient link.
  // After the second loading pass the per-type arrays have the type's
  // sizes again.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // Hierarchy-aware: a moved-out entity lives inside its parent.
  Matrix4P GetTransform() const override;
  Matrix4P GetInvTransform() const override;
  Vector3P GetWorldPosition() const override;
  Vector3P GetSpeedVector() const override;
  // The cached inverse of the frame, recomputed once after a change.
  void GetInvTransform(Matrix4P &out) const override;
  // A world position and a world vector in the entity's model space
  // (through the cached inverse frame).
  Vector3P PositionWorldToModel(const Vector3P &position) const { return GetInvTransform().FastTransform(position); }
  Vector3P VectorWorldToModel(const Vector3P &vector) const { return GetInvTransform().Rotate(vector); }
  void DirectionWorldToModel(Vector3P &out, const Vector3P &direction) const { out = VectorWorldToModel(direction); }

  // The frame setters mark the cached inverse stale. Moving and scaling
  // are inline: effect entities do both every step.
  const Vector3P &SetPosition(const Vector3P &position) override {
    const Vector3P &result = ObjectTyped::SetPosition(position);
    MarkInvTransformDirty();
    return result;
  }
  void SetTransform(const Matrix4P &transform) override;
  void SetTransformGeneral(const Matrix4P &transform) override;
  void SetTransformCheckOrthogonal(const Matrix4P &transform) override;
  void SetOrient(const Vector3P &direction, const Vector3P &up) override;
  void SetOrientation(const Matrix3P &orientation) override;
  void SetOrientationGeneral(const Matrix3P &orientation) override;
  void SetScale(float scale) override {
    ObjectTyped::SetScale(scale);
    MarkInvTransformDirty();
  }
  // Writes the cached inverse from the frame; the stale flag stays.
  void UpdateInvTransform();

  // ---- the entity's own slots, in order ----
  // 1: AI entities keep the script variable name; the base drops it.
  virtual void SetVarName(RString name) {}
  virtual RString GetControlSchemeName() const { return RString("Characters"); }
  // The controller of an ambient creature (its area, a counted object that
  // lives while the creature holds it) and the centre it was made around;
  // the position is not used.
  virtual void SetAmbient(RefCount *ambient, const Vector3P &position) { _ambient = ambient; }
  // Five effect levels of the player's input device.
  virtual void GetFeedbackEffects(float (&effects)[5]) const;
  virtual void OnCameraChanged() {}
  virtual void OnAnimationStarted() {}
  virtual void OnAnimationFinished() {}
  // The entity was the last shot of a weapon that fired again without
  // spending a round; nothing here.
  virtual void OnFiredWithoutRound() {}
  virtual void EntitySlot08() {}
  virtual void OnInitEvent() {}
  virtual bool CanFloat() const { return false; }
  // The damage 0 (intact) to 1 (destroyed) of a numbered part; tracked
  // vehicles number hull 0, engine 1, right track 2, left track 3, turret 4
  // and gun 5. Entities without parts answer 0.
  virtual float GetPartDamage(int part) const { return 0; }
  // Placement on terrain and roadways, never lifted to the water surface.
  virtual void PlaceOnSurfaceNoWater(Matrix4P &transform);
  // Whether the entity is placed on the water surface where the terrain
  // lies under the sea; persons are.
  virtual bool IsPlacedOnWaterSurface() const { return false; }
  // The entity has been placed at the frame; initial for a new entity.
  // Nothing here: the kinds that settle their state on placement do.
  virtual void InitPlacement(const Matrix4P &frame, bool initial) {}
  // The entity starts flying in the direction: air vehicles take their
  // flying speed and state and answer the height at which they fly; the
  // others answer 0.
  virtual float StartFlight(const Vector3P &direction) { return 0.0f; }
  virtual int GetMaxUpdatePrecision() const { return 3; }
  virtual int GetMinUpdatePrecision() const { return 0; }
  // The damage value to apply instead of newDamage.
  virtual float HandleDamage(int hitIndex, float newDamage, Object *killer, const RString &ammo, bool &changed) {
    return newDamage;
  }
  virtual bool AffectsArea(const Vector3P &position, float radius) const { return false; }
  virtual Vector3P AdjustAirFlow(const Vector3P &position, const Vector3P &flow) const { return flow; }
  // The radius of the sphere ground clutter bends away from (0: none);
  // center is not written by the base.
  virtual float ClutterBendingSphere(const Vector3P &position, float radius, Vector3P &center) const { return 0; }
  virtual float ClutterFlattening(float &a, float &b, const Vector3P &position, float radius) const {
    a = 0, b = 0;
    return 0;
  }
  // Runs before a local impulse is accumulated.
  virtual void AddImpulseHook(const Vector3P &force, const Vector3P &torque) {}
  virtual float EntitySlot20() const { return 0.1f; }
  // Tells the ambient controller that the entity goes.
  virtual void OnDelete();
  virtual bool EntitySlot22() const { return true; }
  virtual void AfterDamage() {}
  virtual void OnHitPointDamaged(int hitIndex, Object *killer) {}
  virtual float EntitySlot25() const { return 0; }
  // The script texts of state machines ("script:" and code, the prefix in
  // any case), run with the entity as "_this" in the mission namespace.
  // Other texts do nothing, and evaluate to the lowest float.
  virtual void RunFSMScript(const RString &text);
  virtual float EvaluateFSMScript(const RString &text);
  virtual void BeginStep() {}
  virtual void EndStep() {}
  // Whether the entity matters to a view at the position within the range
  // (the drawing keeps such entities beside the landscape's); false here.
  virtual bool IsRelevantInRange(const Vector3P &position, float range) const { return false; }
  // The network identity of the player who drives the entity; 1 (the AI's)
  // for entities no player drives.
  virtual int32_t GetRemotePlayer() const { return 1; }
  // Whether the camera cycling may pick the entity.
  virtual bool IsSelectable() const { return true; }
  // One simulation step of deltaT seconds: the animated textures and
  // sources advance, and an ambient entity asks whether it may live on.
  // Derived entities call it after their own step.
  virtual void Simulate(float deltaT, SimulationImportance precision);
  // Steps the activities; the finished ones are dropped.
  virtual void SimulateAI(float deltaT, SimulationImportance precision);
  // Follows the entity it is attached to, then steps its own attachments.
  virtual void SimulateAttached(float deltaT);
  // Moves the animation sources; true while one still moves. The animated
  // bounds follow.
  virtual bool AnimateSources(float deltaT);
  virtual Vector3P GetNetworkPositionOffset() const { return VZero; }
  // Where the model is drawn relative to the entity's frame; none here.
  virtual void GetModelOffset(Vector3P &offset) const { offset = VZero; }
  virtual void CleanUp() {}
  virtual void CleanUpMoveOut() {}
  // An entity list has just taken the entity in.
  virtual void OnAddedToList() {}
  // Makes a short-lived effect entity (smoke, crater) disappear within the
  // seconds; nothing for other entities.
  virtual void FadeOutWithin(float seconds) {}
  // Whether the land squares the entity needs are loaded (asking for them).
  virtual bool PrepareSimulation();
  virtual void Sound(bool inside, float deltaT) {}
  virtual void UnloadSound() {}
  virtual bool PrepareBoneMatricesSecondary(SkinMatrices &matrices, LODShape *shape, int level);
  virtual void EntitySlot42() {}
  virtual IExplosion *GetExplosion() const { return nullptr; }
  // The air flow at a world point as this entity changes it (a rotor's
  // downwash): the vector unchanged here.
  virtual Vector3P AirFlowAt(const Vector3P &point, const Vector3P &vector) const { return vector; }
  // The vehicle an effect entity rides on (none here), taking another
  // vehicle, and letting it go when the vehicle leaves the world; nothing
  // for entities that ride on nothing.
  virtual Object *GetAttachedVehicle() const { return nullptr; }
  virtual void AttachToVehicle(Object *vehicle) {}
  virtual void DetachFromVehicle() {}

  // Called once when the entity's simulation starts; nothing in the base.
  virtual void StartSimulation() {}

  // ---- event handlers (entityEvents.cpp) ----
  // Runs every handler of the event (an EntityEvent): the entity's own
  // texts in order, then the type's default text, each as statements in a
  // fresh variable space with "_this" the arguments, in the world's
  // mission namespace. A handler may change the list: its size is read
  // again before every step. Script errors are reported and the walk goes
  // on.
  void OnEvent(int event, const GameValue &arguments);
  // Runs the type's default text first, then the own texts, each evaluated
  // as statements; the value of the last one run (nil when none ran).
  GameValue OnEventWithResult(int event, const GameValue &arguments);
  // The profiling name of a raised event: the debug name and the event's
  // name, "%s:%s".
  RString EventScopeName(int event) const;
  // The own handler texts of an event and the type's default text; none in
  // an entity without handlers.
  virtual AutoArray<RString> *GetEventHandlerList(int event) { return nullptr; }
  virtual RString GetDefaultEventHandler(int event) const { return RString(); }
  // The script variable name SetVarName kept; empty in the base, which
  // keeps none.
  virtual RString GetVarName() const { return RString(); }

  // ---- network transfer (entityNetwork.cpp) ----
  // The message types: create 65, update 66, position 67, damage 215; the
  // network object's answer for the other classes.
  int32_t GetNMType(int32_t messageClass) const override;
  // The object part, then the class's own items in the direction of the
  // context; 0 on success, else the code of the failing item. A context of
  // another data class is reported and none of the class's own items is
  // moved. Received arrays are read as far as both sides hold entries; a
  // received transform, speed, phase, hit value or precision class the
  // entity cannot take (not finite, out of range) changes none of the
  // class's items and answers TMBadValue.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The error of the entity's state against the message of the context.
  float CalculateError(NetworkMessageContext &context) override;
  // Appends the items of a message class (a NetworkMessageClass) to a
  // format and binds them to their data class.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The precision class (0..3) with which the position updates are sent,
  // from the nearest of the viewer positions; a local entity stores it.
  int UpdatePrecisionClass(const Vector3P *positions, int count);
  // Its rule once the locality and the two limits are known (min below
  // max), for an entity at position with the radius.
  int PrecisionClassAt(bool local, int minPrecision, int maxPrecision, const Vector3P &position, float radius,
                       const Vector3P *positions, int count);
  // That rule's class alone, for a list that stores it itself.
  static int PrecisionClassFor(int minPrecision, int maxPrecision, const Vector3P &position, float radius,
                               const Vector3P *positions, int count);
  // The rule's parts, inline for the lists' re-sort, which works out the
  // limits once per pass. The smallest squared distance from position to
  // the count positions (1e20 without any), with Vector3P::Distance2's
  // operations; four viewers or more go four at a time.
  static float NearestViewerDistance2(const Vector3P &position, const Vector3P *positions, int count) {
    if (count >= 4) return NearestViewerDistance2Wide(position, positions, count);
    float d2 = 1e20f;
    for (int i = 0; i < count; ++i) {
      const float distance2 = position.Distance2(positions[i]);
      if (distance2 < d2) d2 = distance2;
    }
    return d2;
  }
  static float NearestViewerDistance2Wide(const Vector3P &position, const Vector3P *positions, int count);
  // Within five radii the distance counts from the surface.
  static float SurfaceDistance2(float d2, float r) {
    if (d2 * 0.04f < r * r && d2 > 0.0f) {
      float d = std::sqrt(d2) - r;
      if (d < 0.0f) d = 0.0f;
      d2 = d * d;
    }
    return d2;
  }
  // A new remote entity from a creation message, listed in the world as
  // the message's list kind says; null when the message cannot make one.
  static Ref<Entity> CreateFromMessage(NetworkMessageContext &context);
  // The highest vehicle index a creation message may register.
  static constexpr int32_t MaxNetworkVehicleId = 65535;
  // ---- state machines (entityFSM.cpp) ----
  // The function lookups of Entity that the machines of its types bind to:
  // a name (without case) to a new function object; an unknown name is
  // reported ("%s: Unknown FSMEntity ... function: %s" with the report
  // context) and answers null. Entity classes with more functions answer
  // their own names first and fall back to these.
  static FSMEntityConditionFunc *NewFSMCondition(const char *name);
  static FSMEntityActionFunc *NewFSMEnterAction(const char *name);
  static FSMEntityActionFunc *NewFSMExitAction(const char *name);
  // The named functions. A slot or index parameter is taken to the nearest
  // integer (ties to even); fewer parameters than needed do nothing (or
  // give 0).
  float FSMConditionTrue(FSMEntity *machine, const float *params, int count) const { return 1; }
  float FSMConditionFalse(FSMEntity *machine, const float *params, int count) const { return 0; }
  // The first parameter.
  float FSMConditionConst(FSMEntity *machine, const float *params, int count) const;
  // 1 when the slot p0 is outside the slots (negative too) or empty.
  float FSMConditionFinished(FSMEntity *machine, const float *params, int count) const;
  void FSMActionNothing(FSMEntity *machine, const float *params, int count) {}
  // Slot p0 runs a new machine of the type's machine class p1 (the slots
  // grow to hold it) unless it already runs one of that class. A negative
  // slot or a class outside the type's list does nothing.
  void FSMActionCreate(FSMEntity *machine, const float *params, int count);
  // Ends the machine of slot p0; an empty or missing slot reports "Cannot
  // delete FSM, no FSM in slot".
  void FSMActionDelete(FSMEntity *machine, const float *params, int count);
  // The exit parts of "createFSM" and "deleteFSM": nothing.
  void FSMActionCreateExit(FSMEntity *machine, const float *params, int count) {}
  void FSMActionDeleteExit(FSMEntity *machine, const float *params, int count) {}
  int GetFSMSlotCount() const { return _fsmSlots.Size(); }
  // Null for an empty slot or one outside the slots.
  FSMEntity *GetFSMSlot(int slot) const {
    return slot >= 0 && slot < _fsmSlots.Size() ? _fsmSlots[slot] : nullptr;
  }

  // ---- step drivers (entitySimulation.cpp) ----
  // The world calls them every frame with the frame's time. A driver steps
  // only while the entity is ready (PrepareSimulation, asked at most once
  // per frame number).
  // The hold of a driver called without one: nothing to keep.
  static int NoStepHold() { return 0; }
  // One AI step of the AI step length once the accumulated time reaches it.
  // Inline, as SimulateSteps: most calls only add the time.
  void SimulateAIStep(float deltaT, SimulationImportance precision) {
    SimulateAIStepHeld(deltaT, precision, NoStepHold);
  }
  // The inline drivers with hold(), whose answer is kept alive through the
  // out-of-line step: the world's walks keep the entity alive only for a
  // step that runs, as a visit that only adds the time cannot take it out
  // of its list.
  template <class Hold> void SimulateAIStepHeld(float deltaT, SimulationImportance precision, Hold &&hold) {
    _simulationAISkipped += deltaT;
    if (_simulationAISkipped >= _simulationAIPrecision) {
      [[maybe_unused]] const auto held = hold();
      SimulateDueAIStep(precision);
    }
  }
  // One AI step of all the accumulated time.
  void SimulateAIRest(float deltaT, SimulationImportance precision);
  // One step of the step length once the accumulated time reaches it; the
  // remainder waits for the next frame. Inline, as SimulateSteps.
  void SimulateStep(float deltaT, SimulationImportance precision) {
    SimulateStepFixed(deltaT, precision, _simulationPrecision);
  }
  template <class Hold> void SimulateStepHeld(float deltaT, SimulationImportance precision, Hold &&hold) {
    SimulateStepFixedHeld(deltaT, precision, _simulationPrecision, hold);
  }
  // The same with the step length given.
  void SimulateStepFixed(float deltaT, SimulationImportance precision, float step) {
    SimulateStepFixedHeld(deltaT, precision, step, NoStepHold);
  }
  template <class Hold>
  void SimulateStepFixedHeld(float deltaT, SimulationImportance precision, float step, Hold &&hold) {
    _simulationSkipped += deltaT;
    if (_simulationSkipped >= step) {
      [[maybe_unused]] const auto held = hold();
      SimulateDueStep(precision, step);
    }
  }
  // As many whole steps as the accumulated time holds (one step of all of
  // it when the step length is not positive, or the loop would never end).
  // Inline: the world calls it for every entity every frame, and most calls
  // only add the time; the steps that fall due run out of line.
  // The one test below also sends a step length that is not positive out of
  // line: there the time only waits while it is below that length, which is
  // below the least rest step too.
  void SimulateSteps(float deltaT, SimulationImportance precision) {
    SimulateStepsHeld(deltaT, precision, NoStepHold);
  }
  template <class Hold> void SimulateStepsHeld(float deltaT, SimulationImportance precision, Hold &&hold) {
    _simulationSkipped += deltaT;
    if (!(_simulationSkipped < _simulationPrecision)) {
      [[maybe_unused]] const auto held = hold();
      SimulateDueSteps(precision);
    }
  }
  // One step of all the accumulated time.
  void SimulateRest(float deltaT, SimulationImportance precision);
  // Rest steps shorter than this are not taken.
  static constexpr float MinRestStep = 0.0001f;
  // SimulateRest with the hold made only for a step that runs, as the
  // inline drivers.
  template <class Hold> void SimulateRestHeld(float deltaT, SimulationImportance precision, Hold &&hold) {
    _simulationSkipped += deltaT;
    if (_simulationSkipped > MinRestStep) {
      [[maybe_unused]] const auto held = hold();
      SimulateDueRest(precision);
    }
  }
  // All the accumulated time in steps of at most the step length.
  void SimulateRestSteps(float deltaT, SimulationImportance precision);
  // Chooses the driver by the area the entity covered on screen when it
  // was last drawn: large or fast entities step every frame.
  void SimulateAdaptive(float deltaT, SimulationImportance precision);
  // The same with the hold: without a scene record it is SimulateStep,
  // inline, and the hold is made only for a step that runs; with one,
  // SimulateAdaptive held through its call.
  template <class Hold> void SimulateAdaptiveHeld(float deltaT, SimulationImportance precision, Hold &&hold) {
    if (!GetSortObject()) {
      SimulateStepHeld(deltaT, precision, hold);
      return;
    }
    [[maybe_unused]] const auto held = hold();
    SimulateAdaptive(deltaT, precision);
  }
  // Starts the accumulated times at random offsets within one step, so
  // entities made together step in different frames.
  void RandomizeSimulationTime();
  void SetSimulationSteps(float step, float aiStep) {
    _simulationPrecision = step;
    _simulationAIPrecision = aiStep;
  }
  // Logs the choice of every SimulateAdaptive.
  static bool LogAdaptiveSteps;

  // ---- animation phases and activities ----
  // The phase of the source of the first animation whose source has the
  // name (without case); 0 when none has.
  float GetAnimationPhase(const char *name) const;
  // Gives the phase to the source of every animation whose source has the
  // name.
  void SetAnimationPhase(const char *name, float phase);
  // Each activity draws its overlay.
  void DrawActivities();
  // The head-up display of the entity the camera is on: the overlay of the
  // camera view and the end of the entity's own HUD drawing. Nothing here;
  // the vehicles and soldiers draw their own.
  virtual void DrawCameraOverlay() {}
  virtual void FinishHUDDraw() {}
  // Whether movement is locked: true as soon as one activity's
  // LocksMovement is.
  bool ActivitiesBlock() const;
  // Whether one of the activities is of the type of that name ("GetIn",
  // "GetOut", ...).
  bool HasActivityOfType(const char *typeName) const;

  // ---- hit points (entityHitPoints.cpp) ----
  // Above a total damage of 0.8 the total counts for every hit point: it is
  // mapped from 0.8..1 onto 0..1 by this factor.
  static constexpr float TotalToHitScale = 5.0000005f;
  // The effective damage of a hit point, 0..1: the larger of its own damage
  // and the mapped total. An index outside the hit points counts the
  // mapped total alone.
  float GetHitPartDamage(int index) const;
  // Whether the effective damage is at least 0.9.
  bool IsHitPartDestroyed(int index) const;
  // Stores the damage of a hit point (at most 1). With notify, a damage
  // crossing 0.5 or 0.7 runs OnHitPointDamaged and one reaching 1 runs
  // HitPointDestroyed. An index outside the hit points changes nothing.
  void SetHitPartDamage(EntityAI *killer, int index, float value, bool notify);
  // Raises each hit point whose "depends" (over "Total" and the hit point
  // damages) gives more than its damage.
  void UpdateDependentHitPoints(EntityAI *killer);
  // Starts the destroyed hit point's effects at the entity's position in
  // the world's animals and links them from the hit point.
  void HitPointDestroyed(EntityAI *killer, int index);
  // The effect entity started when a hit point was destroyed; null when
  // there is none (or it is gone).
  Entity *GetHitEffect(int index) const;

  // The Object damage operations with hit points.
  float DamageByComponent(DamageResult &result, int component, float value) override;
  float DistributeHit(DamageResult &result, const Vector3P &position, float value, float radius) override;
  // The total through HandleDamage, then each hit point of the result (an
  // entry beyond the entity's hit points is skipped), AfterDamage, the
  // destruction effects when AfterDamage destroyed the entity, and the
  // dependent hit points.
  void AddDamage(DamageResult &result, EntityAI *killer, const RString &ammo) override;
  // Every hit point takes the value too.
  void SetDamage(float damage) override;
  // No hit point stays above the repaired total; the hit points left below 1
  // lose their effects.
  void Repair(float amount) override;
  // The hit points back to 0 without effects and the animation sources back
  // to their start.
  void RepairAll() override;

  // ---- rigid-body motion (entityMotion.cpp), world space ----
  // The restitution coefficient of the body in contacts.
  virtual float GetRestitution() const { return 0.1f; }
  // Accumulates an impulse for the next step (after AddImpulseHook).
  void AddImpulse(const Vector3P &force, const Vector3P &torque);
  // As AddImpulse, and for a remote entity the owner is asked to add it
  // too; nothing for an object that refuses impulses or for an impulse
  // whose force and torque are both tiny.
  void AddImpulseNetAware(const Vector3P &force, const Vector3P &torque);
  // Moves the accumulated impulse into the speed and angular momentum.
  void ApplyImpulses();
  // Applies an impulse at once.
  void ApplyImpulseNow(const Vector3P &impulse, const Vector3P &torque);
  // Applies at once, and a remote entity's owner is told.
  void ApplyImpulseAndNotify(const Vector3P &impulse, const Vector3P &torque);
  // Applies an impulse at a world point at once.
  void ApplyImpulseAtPoint(const Vector3P &impulse, const Vector3P &point);
  // The velocity of a world point of the body.
  Vector3P SpeedAtPoint(const Vector3P &point) const;
  // The change of the velocity at point caused by the impulse at
  // impulsePoint.
  Vector3P ImpulseResponse(const Vector3P &point, const Vector3P &impulse, const Vector3P &impulsePoint) const;
  // The transform the entity will have after deltaT.
  Matrix4P PredictTransform(float deltaT) const;
  void GetPredictedFrame(Matrix4P &out, float deltaT) const { out = PredictTransform(deltaT); }
  // Advances speed and angular momentum by the force, torque and
  // accumulated impulses; friction slows each component but never
  // reverses it, and a body slower than the stop factor allows stops.
  void IntegrateMotion(float deltaT, const Vector3P &friction, const Vector3P &angularFriction, const Vector3P &force,
                       const Vector3P &torque, float stopFactor);
  // Appends the contacts of the entity placed at transform with objects
  // (unless noObjects), the ground and water; coarse > 0 takes the cheap
  // ground query. offset is a height added to the surface.
  void ScanContacts(EntityScannedContacts &scanned, const Matrix4P &transform, float coarse, float offset,
                    bool noObjects);
  // Turns scanned contacts into a penetration correction, spring and
  // buoyancy forces and weighted contacts.
  void ContactForces(const EntityScannedContacts &scanned, EntityWeightedContacts &weighted, const Matrix4P &transform,
                     Vector3P &correction, Vector3P &force, Vector3P &torque);
  // The integration of a free physical body with its weighted contacts.
  void ApplyForcesAndContacts(float deltaT, const Vector3P &force, const Vector3P &torque,
                              const EntityWeightedContact *contacts, int count);

  // ---- list protocol ----
  // Runs OnDelete and MarkForDelete once; later calls change nothing.
  void SetDelete();
  // Sets the delete flag and queues the entity in its list.
  void MarkForDelete();
  bool IsDeleted() const { return _delete; }
  EntityList *GetList() const { return _list; }
  // Leaving the lists to live inside a parent (a soldier boarding a
  // vehicle): queued here, finished by OnMovedOut once the world took the
  // entity out of its list.
  void MoveOut(Object *parent);
  void OnMovedOut();
  // For an entity in no list: straight to moved out.
  void MoveOutDirect(Object *parent);
  void CancelMoveOut();
  void MoveIn();
  bool IsMovedIn() const { return _moveOutState == MOIn; }
  MoveOutState GetMoveOutState() const { return MoveOutState(_moveOutState); }
  bool IsMoveOutInProgress() const { return _moveOutState == MOMovingOut; }
  // False once the entity moved out of the landscape (it sits in a vehicle).
  bool IsInLandscape() const { return _moveOutState != MOMovedOut; }

  // ---- attachment ----
  // Attaches to an entity: offset in the parent's model space, plus the
  // parent's memory point when memPointIndex is not negative. A target that
  // is this entity or hangs on it is refused with a report, and the
  // current attachment stays.
  void AttachTo(Object *object, const Vector3P &offset, int memPointIndex);
  void Detach();
  bool IsAttached() const { return _attachedTo.NotNull(); }
  Entity *GetAttachedTo() const override { return _attachedTo.GetLink(); }
  void SetAttachedTrans(const Matrix3P &trans) { _attachedTrans = trans; }
  // Attached: the orientation within the parent's, taken at once; else the
  // entity's own.
  void SetRelativeOrientation(const Matrix3P &orientation) override;
  const Matrix3P &GetAttachedTrans() const { return _attachedTrans; }
  const Vector3P &GetAttachedOffset() const { return _attachedOffset; }
  int32_t GetAttachedMemPointIndex() const { return _attachedMemPointIndex; }
  void AddAttachment(Entity *entity);
  // Reports "[Error] Attachment not found!" when the entity is not listed.
  void RemoveAttachment(Entity *entity);
  int GetAttachedCount() const { return _attachedObjects.Size(); }

  // ---- simulation readiness ----
  // Whether the object lists of the land squares [xMin, xMax] x [zMin, zMax]
  // are loaded; keeps them locked while the entity needs them.
  bool UseObjects(int xMin, int xMax, int zMin, int zMax);
  const ObjectListRectLock &GetObjectListLock() const { return _objectLists; }

  // ---- bounds and placement ----
  void RecalculateAnimatedBounds();
  float GetAnimatedBoundRadius() const { return _animatedBoundRadius; }
  const Vector3P &GetAnimatedBoundMin() const { return _animatedBoundMin; }
  const Vector3P &GetAnimatedBoundMax() const { return _animatedBoundMax; }
  EntityPlane GetLandContactPlane(const LODShape *shape) const;
  // The offset of the model's contact with the ground from its origin.
  virtual Vector3P GetLandContactOffset() const;
  // The land-contact point is the negated bounding centre of the model
  // (kept for entities made from plain objects), not the lowest plane.
  bool IsLandContactAtInvBoundingCenter() const { return _landContactAtInvBoundingCenter; }
  void SetLandContactAtInvBoundingCenter(bool on) { _landContactAtInvBoundingCenter = on; }
  // Places the transform on the surface under it, lifted to the water
  // surface; vehicles and men place themselves by their own rules.
  virtual void PlaceOnSurface(Matrix4P &transform);
  using ObjectTyped::PlaceOnSurface;
  // Whether the entity (or the point) lies nearer the scene camera than
  // min(distance, the current view distance); false without a scene.
  bool IsInRangeOfCamera(float distance) const;
  static bool IsInRangeOfCamera(const Vector3P &point, float distance);
  // IsInRangeOfCamera(point, FLT_MAX), exactly: nearer than the current
  // view distance, without the bound (for sources that ask every step).
  static bool IsInViewRangeOfCamera(const Vector3P &point);

  // ---- drawing ----
  // The scene's frame number and the time (ms of Glob().time) of the
  // entity's last drawing.
  void SetDrawn(int32_t frame, int32_t time) {
    _drawnFrame = frame;
    _drawnTime = time;
  }
  // Drawn in the scene's current frame (or a later one), or less than 50 ms
  // ago; never drawn: false.
  bool WasDrawnRecently() const;

  // ---- animation ----
  // The transform of a skeleton bone after the entity's animations.
  Matrix4P AnimationMatrix(int level, int bone) const;
  // The bone's matrix from the entity's own animations (AnimationMatrix).
  void AnimateBoneMatrix(Matrix4P &out, int level, int bone) const override { out = AnimationMatrix(level, bone); }

  // ---- state ----
  float GetSimulationPrecision() const { return _simulationPrecision; }
  void SetSimulationPrecision(float seconds) { _simulationPrecision = seconds; }
  float GetSimulationAIPrecision() const { return _simulationAIPrecision; }
  uint8_t GetPrec() const { return _prec; }
  // The level the list steps store (PrecisionUnknown until the first).
  void SetPrec(uint8_t prec) {
    _prec = prec;
    NoteListedChange();
  }
  int32_t GetReadyFrame() const { return _readyFrame; }
  bool GetReadyResult() const { return _readyResult; }
  int32_t GetTargetSide() const { return _targetSide; }
  bool GetLandContact() const { return _landContact; }
  bool GetObjectContact() const { return _objectContact; }
  bool GetWaterContact() const { return _waterContact; }
  // The sound class of the ground the entity stands on ("water" in water,
  // "road", "grass" and the like); empty while unknown.
  const RString &GetSurfaceSoundName() const { return _surfaceSoundName; }
  void SetSurfaceSoundName(const RString &name) { _surfaceSoundName = name; }
  int32_t GetDisableDamageUntil() const { return _disableDamageUntil; }
  // The game time (ms) before which the contact step classifies no new
  // crash sound.
  int32_t GetCrashTime() const { return _crashTime; }
  void SetCrashTime(int32_t timeMs) { _crashTime = timeMs; }
  const AutoArray<float> &GetHit() const { return _hit; }
  const AutoArray<SoftLink<Entity>> &GetHitEffects() const { return _hitEffects; }
  int GetHitEffectCount() const { return _hitEffects.Size(); }
  const AutoArray<float> &GetTextureAnimationPhases() const { return _textureAnimationPhases; }
  const AutoArray<EntityAnimationState> &GetAnimationStates() const { return _animationStates; }
  // The state of a phase slot; null for a slot the entity does not keep.
  EntityAnimationState *GetAnimationState(int slot) {
    return slot >= 0 && slot < _animationStates.Size() ? &_animationStates[slot] : nullptr;
  }
  const EntityAnimationState *GetAnimationState(int slot) const {
    return slot >= 0 && slot < _animationStates.Size() ? &_animationStates[slot] : nullptr;
  }
  const Matrix3P &GetInvAngInertia() const { return _invAngInertia; }
  // The model's inverse inertia tensor in model space; the identity
  // without a model.
  Matrix3P ShapeInvInertia() const;
  const Vector3P &GetModelSpeed() const { return _modelSpeed; }
  void SetSpeed(const Vector3P &speed);
  const Vector3P &GetAngVelocity() const { return _angVelocity; }
  const Vector3P &GetAngMomentum() const { return _angMomentum; }
  const Vector3P &GetAcceleration() const { return _acceleration; }
  const Vector3P &GetImpulseForce() const { return _impulseForce; }
  const Vector3P &GetImpulseTorque() const { return _impulseTorque; }
  float GetSimulationSkipped() const { return _simulationSkipped; }
  float GetSimulationAISkipped() const { return _simulationAISkipped; }
  RefCount *GetAmbient() const { return _ambient.GetRef(); }
  int GetActivityCount() const { return _activities.Size(); }

  // The type's two simulation queries; false while the entity has no type.
  bool TypeNeedsSimulationFirst() const { return _heldType && _heldType->NeedsSimulationFirst(); }
  bool TypeNeedsSimulationSecond() const { return _heldType && _heldType->NeedsSimulationSecond(); }

protected:
  friend class EntityList;
  friend class EntitiesDistributed;
  friend class World;
  // A list that still holds the entity it no longer names hears no more of
  // its changes: it is told now, so that it stops trusting its copies.
  void SetList(EntityList *list) {
    if (_list && _list != list && _list->Holds(this)) _list->NoteEntityChange(this);
    _list = list;
  }
  // Every write of a value a list entry copies (the frame, the level byte,
  // the locality) tells the list that names the entity.
  void NoteListedChange() {
    if (_list) _list->NoteEntityChange(this);
  }
  // The parent's transform of this entity as a proxy child; the identity
  // (after the report) when the parent is gone.
  Matrix4P HierarchyTransform() const;
  // The inverse that stands for the frame's cache. Every frame setter
  // comes here, so the list that keeps a copy of the position and scale
  // for its re-sort loses its claim on them as well.
  void MarkInvTransformDirty() {
    _invTransformDirty = true;
    _sortKeysOwner = 0;
    NoteListedChange();
  }
  // Whether the entity may step: PrepareSimulation, asked at most once per
  // frame number.
  bool IsReadyForSimulation();
  // Whether PrepareSimulation is the base slot (false where that cannot be
  // told).
  bool HasBasePrepareSimulation();
  // Lets the next driver ask for readiness again (before each step, which
  // may move the entity).
  void ForgetReadiness();
  // SimulateSteps once the accumulated time holds a step: the whole steps,
  // while the entity is ready and not marked for deletion; with a step
  // length that is not positive, one step of all the time, as SimulateRest.
  void SimulateDueSteps(SimulationImportance precision);
  // SimulateAIStep and SimulateStepFixed once the accumulated time holds a
  // step: the step, when the entity is ready.
  void SimulateDueAIStep(SimulationImportance precision);
  void SimulateDueStep(SimulationImportance precision, float step);
  // SimulateRest once the accumulated time is above the least rest step.
  void SimulateDueRest(SimulationImportance precision);
  // _modelSpeed from _speed.
  void UpdateModelSpeed();
  // _invAngInertia from the orientation (R I^-1 R^T; identity without a
  // model) and _angVelocity from it.
  void UpdateAngularInertia();
  // The position and orientation the position message carries.
  void GetNetworkPlacement(Vector3P &position, Matrix3P &orientation) const;
  // Clears a loaded _attachedTo whose chain of parents leads back here and
  // drops this entity from its own attachments.
  void BreakLoadedAttachmentCycle();
  // _angVelocity from _invAngInertia and _angMomentum.
  void UpdateAngVelocity() { _angVelocity = _invAngInertia * _angMomentum; }

  float _simulationPrecision = DefaultSimulationPrecision;
  float _simulationAIPrecision = DefaultSimulationAIPrecision;
  float _simulationSkipped = 0;
  float _simulationAISkipped = 0;
  uint8_t _prec = PrecisionUnknown;
  // Beside _prec: the precision class of every entity reads both.
  bool _local = true;
  int32_t _readyFrame = -1;
  bool _readyResult = false;
  // SetDrawn's values; never drawn until then.
  int32_t _drawnFrame = INT32_MIN;
  int32_t _drawnTime = INT32_MIN;
  // Beside the readiness and the accumulated times: the step drivers test
  // all of them before every step.
  bool _delete = false;
  // The list (EntityList's own number, never 0) whose copy of the position
  // and scale is current; 0 once a frame setter changed either. Beside
  // _prec, in what was padding, so the re-sort reads one line of the
  // entity.
  uint32_t _sortKeysOwner = 0;
  Ref<RefCount> _ambient;
  ObjectListRectLock _objectLists{16, 5};
  AutoArray<float> _hit;
  AutoArray<SoftLink<Entity>> _hitEffects;
  mutable Matrix4P _invTransform = MIdentity;
  Color _constantColor;
  EntityList *_list = nullptr;
  // Beside the constant colour and the speed: an effect entity that moves
  // writes all three every step, so they share a cache line.
  mutable bool _invTransformDirty = false;
  Vector3P _speed{0, 0, 0};
  Vector3P _modelSpeed{0, 0, 0};
  Vector3P _angVelocity{0, 0, 0};
  Vector3P _angMomentum{0, 0, 0};
  Matrix3P _invAngInertia = M3Identity;
  Vector3P _acceleration{0, 0, 0};
  Vector3P _impulseForce{0, 0, 0};
  Vector3P _impulseTorque{0, 0, 0};
  int32_t _targetSide = SideCivilian;
  bool _objectContact = false;
  bool _landContact = true;
  bool _landContactAtInvBoundingCenter = false;
  bool _waterContact = false;
  RString _surfaceSoundName;
  uint8_t _moveOutState = MOIn;
  SoftLink<Object> _hierParent;
  int32_t _disableDamageUntil = 0;
  int32_t _crashTime = INT32_MIN;
  NetworkId _networkId;
  AutoArray<float> _textureAnimationPhases;
  AutoArray<EntityAnimationState> _animationStates;
  RefArray<EntityActivity> _activities;
  float _animatedBoundRadius = 0;
  Vector3P _animatedBoundMin{0, 0, 0};
  Vector3P _animatedBoundMax{0, 0, 0};
  SoftLink<Entity> _attachedTo;
  Vector3P _attachedOffset{0, 0, 0};
  Matrix3P _attachedTrans = M3Identity;
  int32_t _attachedMemPointIndex = -1;
  AutoArray<SoftLink<Entity>> _attachedObjects;
  Matrix3P _animatedOrientation = M3Identity;
  // The state machines the entity runs, owned; an empty slot holds null.
  AutoArray<FSMEntity *> _fsmSlots;
};

// One speed component under friction: the acceleration is added over
// deltaT, then, while the component has the sign of the friction, it moves
// toward zero by friction x deltaT and stops at 0 rather than reverse.
inline void Friction(float &speed, float friction, float acceleration, float deltaT) {
  speed += acceleration * deltaT;
  const float slow = friction * deltaT;
  if (!((speed > 0 && slow > 0) || (speed < 0 && slow < 0))) return;
  if (std::fabs(speed) > std::fabs(slow)) speed -= slow;
  else speed = 0;
}

// The entity of an object; null for any other object.
Entity *AsEntity(Object *object);
const Entity *AsEntity(const Object *object);

// The world's view distance (lib/World/world.hpp).
extern float GViewDistance;

// Inline: effect sources ask it on every step, most of them never emitting.
inline bool Entity::IsInRangeOfCamera(const Vector3P &point, float distance) {
  if (!GScene) return false;
  const float limit = distance < GViewDistance ? distance : GViewDistance;
  return point.Distance2(GScene->GetCameraPosition()) < limit * limit;
}

// min(FLT_MAX, view distance) squared is the view distance squared for every
// view distance, infinity (FLT_MAX squared overflows to it) and NaN alike.
inline bool Entity::IsInViewRangeOfCamera(const Vector3P &point) {
  if (!GScene) return false;
  return point.Distance2(GScene->GetCameraPosition()) < GViewDistance * GViewDistance;
}

// The list walks store the level beside the entry as well: the copy is
// current while the entry mirrors the entity and no change was noted, and
// then an equal level needs no write, and the entity names this list, so
// no other list needs to hear of a new one. Otherwise a written level
// reaches the list the entity names (when that is another list) as any
// SetPrec does.
inline void EntityList::StoreStepLevel(int index, uint8_t level) {
  Entry &entry = _entities[index];
  Entity *entity = entry.entity;
  if (entry.mirrored && !Changed(entity)) {
    if (entry.prec == level) return;
    entity->_prec = level;
    entry.prec = level;
    return;
  }
  entity->_prec = level;
  entry.prec = level;
  if (entity->_list != this) entity->NoteListedChange();
}

#pragma once
// Shots: the world entity of one projectile or charge, made by the shot
// factory from an ammunition type by its simulation kind. The base keeps
// the shooter, the fly sound and the time the shot may still exist; each
// kind of ammunition has its own class (shells, bullets, missiles, flares,
// smoke shells, pipe bombs, mines).
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "Es/Types/links.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Scene/lightsVisible.hpp"
#include "lib/Smokes/effectsSource.hpp"
#include "lib/Smokes/entityEffects.hpp"
#include "lib/World/soundSystem.hpp"

class NetworkMessageContext;
class NetworkMessageFormat;

// ShotClassToken is the object base's (it reports damaged shots).
extern const ObjectClassToken ShotShellClassToken;
extern const ObjectClassToken ShotBulletClassToken;
extern const ObjectClassToken MissileClassToken;
extern const ObjectClassToken FlareClassToken;
extern const ObjectClassToken SmokeShellClassToken;
extern const ObjectClassToken PipeBombClassToken;
extern const ObjectClassToken MineClassToken;

// Source position of the check a time bomb reports.
namespace ShotSource {
constexpr const char *File = "lib/shots";
constexpr int TimeBombLine = 0;
} // namespace ShotSource

class Shot : public Entity {
public:
  // The time to live a saved shot without one (or with a NaN) gets.
  static constexpr float DefaultTimeToLive = 10.0f;
  // Farther from the camera than this (squared) a shot is not drawn.
  static constexpr float MaxDrawDistance2 = 160000.0f;

  // The type's model (reported when there is none), the shooter (may be
  // null), the type's time to live and simulation step.
  Shot(Entity *parent, AmmoType *type);
  ~Shot() override;

  size_t GetClassSize() const override { return sizeof(Shot); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // The longest time between two network updates of a shot, in seconds.
  float GetUpdatePriority() const override { return 100.0f; }
  // Impulses do not move a shot.
  float GetImpulseCoefficient() const override { return 0.0f; }
  // The draw test: farther than 400 m from the camera, or without a model.
  bool IsInvisible() const;
  // The object base's draw-test slot.
  bool Unnamed15() const override { return IsInvisible(); }
  bool Unnamed17() const override { return false; }
  bool Unnamed18() const override { return false; }
  float GetVisibleSize() const override { return 0.0f; }
  bool Unnamed38() const override { return false; }
  // The entity's keys, then "Parent" (second pass; only a set link is
  // written) and "timeToLive".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // A shot is stepped whether or not the land around it is loaded.
  bool PrepareSimulation() override { return true; }
  // The fly sound: made once it can be heard, then kept at the shot.
  void Sound(bool inside, float deltaT) override;
  // Removed from the world: the fly sound stops and goes.
  void CleanUp() override;
  // ---- network transfer (shotNetwork.cpp) ----
  // Every shot is created by message 71 and sends no updates: update,
  // position and damage answer none (-1), other classes as the entity.
  int32_t GetNMType(int32_t messageClass) const override;
  // The creation message 71 for the create class, the entity's formats
  // for the others.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The create class: sending, the object part, "parent", "type",
  // "createPos" and "createOrient"; receiving, "createPos" and then
  // "createOrient" (a peer's position that is not finite, or an
  // orientation whose axes are not of unit length, changes nothing and
  // answers TMBadValue); both ways "createSpeed" and "timeToLive" (not
  // finite: TMBadValue). A message of another data class is reported and
  // answers TMBadMessage. The other classes are the entity's transfer,
  // whose result TMNotFound counts as success.
  int32_t TransferMsg(NetworkMessageContext &context) override;

  const AmmoType *GetAmmoType() const { return static_cast<const AmmoType *>(GetType()); }
  Entity *GetParent() const { return _parent.GetLink(); }
  float GetTimeToLive() const { return _timeToLive; }
  AbstractWave *GetFlySound() const { return _sound.GetRef(); }

protected:
  SoftLink<Entity> _parent;
  WaveRef _sound;
  float _timeToLive = 0;
};

// A shell (kind 1): a ballistic projectile under gravity and air drag with
// a time fuse and an arming distance. Each step it looks for the terrain,
// the sea and the objects on its path, and ricochets, passes through,
// slides along the surface or hits there; every hit goes through
// SimulateHit to the landscape's hit handling. A shot that is not live
// flies and is seen but deals no damage.
class ShotShell : public Shot {
public:
  // The largest float: no time fuse, no limit to the time to live.
  static constexpr float Unlimited = 3.4028235e38f;
  // How deep ricochets, penetrations and slides may nest within one step;
  // beyond it the shell stops at the last surface for the rest of the step.
  static constexpr int MaxMoveDepth = 16;

  ShotShell(Entity *parent, AmmoType *type, bool live);
  size_t GetClassSize() const override { return sizeof(ShotShell); }
  // The object moves stay visible beside the shell's own Move.
  using Shot::Move;
  bool IsKindOf(const ObjectClassToken &token) const override;
  // The timers, the time fuse, then the flight of dt (profiled as "simSh").
  void Simulate(float deltaT, SimulationImportance precision) override;
  // Armed once the distance fuse has run out and the time fuse is either
  // unlimited or has run out too.
  bool IsFuseArmed() const;
  // Live and local: only such a shell deals damage.
  bool IsLive() const;
  // A hit at position on a surface with that normal, leaving the shell
  // with speedAfter: a decal for an explosive shell passing through,
  // otherwise damage through the landscape when live. True: the shell has
  // ended.
  virtual bool SimulateHit(const Vector3P &position, const Vector3P &normal, const Vector3P &speedAfter,
                           Object *surface, Object *hitObject, int component);
  // Called after a ricochet, a penetration or a slide; nothing for shells.
  virtual void TraceSuppression(bool stop) {}
  // The weapons' anti-tamper check; shells never answer true.
  virtual bool IsTampered() const { return false; }
  // The class name of the ammunition, used in damage reports.
  RString GetAmmoName() const;

  // Not drawn nor heard while the start delay runs.
  bool Unnamed15() const override { return _initDelay > 0 || IsInvisible(); }
  void Sound(bool inside, float deltaT) override;
  // A finished shell asks for its deletion at the start of the next
  // frame's entity step.
  void BeginStep() override;
  // The shot's keys, then "airFriction", "initDelay", "fuseDistanceLeft"
  // and "timeToExplosion".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  float GetAirFriction() const { return _airFriction; }
  float GetInitDelay() const { return _initDelay; }
  float GetFuseDistanceLeft() const { return _fuseDistanceLeft; }
  float GetTimeToExplosion() const { return _timeToExplosion; }
  bool IsFinished() const { return _finished; }
  // The deepest nesting of moves the last step reached.
  int GetLastMoveDepth() const { return _deepestMove; }

  // Tests set every bell-shaped draw of the shells to its mode.
  static bool &GaussAtModeForTests();

protected:
  // Flies t seconds to the new position: the distance fuse counts down,
  // then drag and gravity change the speed.
  void Advance(float t, const Vector3P &position);
  // Flies the rest of the step, meeting what lies on the way.
  void Move(float deltaT, bool afterHit, bool ricochetOff);
  // Rests 1 mm off the surface of normal n.
  void Stop(const Vector3P &normal);
  // Slides along or glances off the surface; true when it took over the
  // rest of the step.
  bool Ricochet(Object *surface, Object *hitObject, int component, const Vector3P &normal,
                const Vector3P &position, float distance, float deltaT, float factor);
  // Passes through a wall of that resistance and thickness; true when it
  // took over the rest of the step.
  bool Penetrate(Object *surface, Object *hitObject, int component, float resistance, const Vector3P &normal,
                 const Vector3P &position, float distance, float thickness, float deltaT);
  Vector3P Gravity() const;
  float Gauss(float min, float mid, float max) const;

  float _airFriction = 0;
  float _initDelay = 0;
  float _fuseDistanceLeft = 0;
  float _timeToExplosion = Unlimited;
  bool _finished = false;
  bool _live;
  // The nesting of Move within the current step and the normal of the last
  // surface met.
  int _moveDepth = 0;
  int _deepestMove = 0;
  Vector3P _lastNormal{0, 0, 0};
};

// A bullet (kind 4): a shell that may draw a tracer, a stretched model
// along the last part of the path it flew this frame, and that reports the
// first 150 m of its flight to the landscape's suppression cache so that
// units near its path feel suppressed. Faces with the black core texture
// do not stop it. The trail of this frame's positions is rebuilt at every
// frame start; nothing of the tracer or the suppression is saved.
class ShotBullet : public ShotShell {
public:
  // The flight distance along which suppression is traced.
  static constexpr float SuppressDistance = 150.0f;
  // Positions a frame's trail holds: where the frame began and up to four
  // additions.
  static constexpr int TrailSize = 5;
  // The tracer is never drawn longer than this, in metres.
  static constexpr float MaxTracerLength = 100.0f;
  // A tracer end time of exactly this keeps the tracer for ever.
  static constexpr float TracerForever = -1.0f;

  // The tracer start and end times take the type's "tracerStartTime" and
  // "tracerEndTime", each times 1 plus a random share in [-0.05, 0.05);
  // the tracer shows only when asked for and the start time is not
  // negative.
  ShotBullet(Entity *parent, AmmoType *type, bool live, bool tracer);
  size_t GetClassSize() const override { return sizeof(ShotBullet); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  bool HasTracer() const { return _tracerVisible; }

  // The shell's step; then the tracer start time and, while above 0, the
  // tracer end time count down.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The frame starts: the suppression start (the first time), the trail
  // and the tracer start position begin at the bullet; then the shell's
  // hook.
  void BeginStep() override;
  // All substeps are done: the frame's flight is traced.
  void EndStep() override;
  // The stretch flown since the last trace goes to the suppression cache
  // while the shooter exists and distance is left (stop ends the tracing
  // for good, as a ricochet, a penetration or a slide does); then the
  // position joins the trail.
  void TraceSuppression(bool stop) override;
  // Sets the first trail position when it is (almost) zero, then adds the
  // position, keeping at most TrailSize positions (the last is replaced).
  void AddTrailPoint(const Vector3P &position);

  float GetMass() const override { return 0.01f; }
  float GetInvMass() const override { return 100.0f; }
  // The speed's length times (0.03 x the scene's night factor + 0.02).
  float GetTracerLength() const;
  // Invisible only when the shell is and, in addition, the tracer is not
  // visible or has not started yet: a started tracer is seen at any
  // distance.
  bool Unnamed15() const override;
  // The sphere of the box the trail positions span (world space).
  float GetLevelSphere(int level, Vector3P &center, float &radius, const Matrix4P &transform,
                       float scale) const override;
  // The box in model space from the first trail position to the point one
  // tracer length behind it; the radius that holds both.
  float GetBoundingBox(Vector3P (&box)[2]) const override;
  // The tracer along the last part of the frame's path, scaled to its
  // width and length and drawn with an opacity that falls as it grows;
  // nothing unless the tracer is visible, started and not yet out, the
  // night-vision rule of the ammunition holds, the bullet has a model and
  // the camera is on an object.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override;

  // Constant answers of the object's drawing queries: the level is never
  // animated, the bullet picks the lights near it, it is drawn in the
  // translucent pass (2) and casts no shadow volume.
  int IsAnimated(int level) const override { return 0; }
  bool SelectOwnLights() const override { return true; }
  int GetPass(int level) const override { return 2; }
  int PassNum(int level) const override { return 2; }
  bool CastsShadowVolume(int level) const override { return false; }
  // The model is never animated.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override {}
  void Deanimate(int level, bool skinned) override {}
  // Removal does nothing: the fly sound stops only when the bullet goes.
  void CleanUp() override {}

  int GetTrailCount() const { return _trailCount; }
  const Vector3P &GetTrail(int index) const { return _trail[index]; }
  float GetSuppressDistanceLeft() const { return _suppressDistanceLeft; }
  const Vector3P &GetSuppressTraced() const { return _posSuppressTraced; }
  float GetTracerStartTime() const { return _tracerStartTime; }
  float GetTracerEndTime() const { return _tracerEndTime; }
  const Vector3P &GetTracerStartPosition() const { return _tracerStartPosition; }

protected:
  int32_t _trailCount = 0;
  Vector3P _trail[TrailSize] = {};
  float _suppressDistanceLeft = SuppressDistance;
  Vector3P _posSuppressTraced{0, 0, 0};
  float _tracerStartTime = -1.0f;
  float _tracerEndTime = 4.0f;
  Vector3P _tracerStartPosition{0, 0, 0};
  bool _tracerVisible = false;
};

// The engine of a missile: the delay before it starts, the burn, free
// flight. Saved by name.
enum class MissileEngine : int32_t { Init = 0, Thrust = 1, Fly = 2 };
// The lock of a missile on its target (or on its gunner's point); once
// lost it never comes back. Saved by name.
enum class MissileLock : int32_t { Locked = 0, Lost = 1 };
// "INIT", "THRUST", "FLY"; "LOCKED", "LOST" (each ending in a row -1 "").
const EnumNameEntry *MissileEngineNames();
const EnumNameEntry *MissileLockNames();

// The statements a failed missile transfer reports.
namespace MissileSaveText {
constexpr const char *Base = "base::Serialize(ar)";
constexpr const char *Target = "ar.SerializeRef(\"Target\", _target, 1)";
constexpr const char *Thrust = "ar.Serialize(\"thrust\", _thrust, 1)";
constexpr const char *Engine = "ar.SerializeEnum(\"engine\", _engine, 1, MissileEngineNames())";
constexpr const char *Lock = "ar.SerializeEnum(\"lock\", _lock, 1, MissileLockNames())";
constexpr const char *Effects = "ar.SerializeObject(\"effects\", _effects, 1)";
} // namespace MissileSaveText

// A missile or rocket (kinds 2 and 3): a rigid body under drag, thrust and
// steering, built in its own model space (x aside, y up, z forward) and
// handed to the entity's motion integration. The engine waits its start
// delay, burns (with its exhaust effects and engine sound) and then lets the
// missile fly on. A guided missile steers towards its target, or, for a
// manually controlled type without one, towards the point its gunner keeps
// setting; it loses the lock when the target refuses it or leaves the cone
// ahead, or when the gunner dies or is out of range. It bursts on objects,
// on the ground, beside a target it lost and passed, or at the end of its
// time.
class Missile : public Shot {
public:
  // The lock starts lost for a "maxControlRange" below 1, and without a
  // target for a type that is not "manualControl". The exhaust effects are
  // started from "effectsMissile" with unset values of kind 0.
  Missile(Entity *parent, AmmoType *type, Object *target);
  ~Missile() override;
  size_t GetClassSize() const override { return sizeof(Missile); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // A missile's model is never animated.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override {}
  void Deanimate(int level, bool skinned) override {}
  // The shot's message types, and the entity's position update (67).
  int32_t GetNMType(int32_t messageClass) const override;
  // Drag, the engine, the lock and the steering, the contacts and the time
  // to live, then the move and the motion step (profiled as "simMi").
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The point a manually controlled missile steers to (the gunners set it
  // every frame for the last missile they fired).
  void SetControlPos(const Vector3P &position);
  // The engine sound while the engine burns, then the fly sound.
  void Sound(bool inside, float deltaT) override;
  // Removed from the world: the engine sound stops and goes, then the fly
  // sound.
  void CleanUp() override;
  // The shot's keys, then "Target", "thrust", "engine", "lock" and
  // "effects"; an engine or lock name outside its table fails the load.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  Object *GetTarget() const { return _target.GetLink(); }
  MissileEngine GetEngine() const { return _engine; }
  MissileLock GetLock() const { return _lock; }
  float GetThrust() const { return _thrust; }
  float GetInitTimeLeft() const { return _initTimeLeft; }
  float GetThrustTimeLeft() const { return _thrustTimeLeft; }
  bool IsControlPosValid() const { return _controlPosValid; }
  const Vector3P &GetControlPos() const { return _controlPos; }
  const EffectsSource &GetEffects() const { return _effects; }
  AbstractWave *GetEngineSound() const { return _engineSound.GetRef(); }

protected:
  // Hands the step's world-space forces to the motion integration: the
  // drag as the friction force, the angular friction, the force and the
  // torque.
  virtual void IntegrateForces(float deltaT, const Vector3P &friction, const Vector3P &angularFriction,
                               const Vector3P &force, const Vector3P &torque);
  // Applies the burst at the point on a surface of that normal and asks for
  // the missile's deletion.
  void Burst(const Vector3P &position, const Vector3P &normal);

  WaveRef _engineSound;
  EffectsSource _effects;
  float _initTimeLeft = 0;
  float _thrustTimeLeft = 0;
  float _thrust = 0;
  MissileEngine _engine = MissileEngine::Init;
  MissileLock _lock = MissileLock::Locked;
  SoftLink<Object> _target;
  Vector3P _controlPos{0, 0, 0};
  bool _controlPosValid = false;
};

// The statements a failed transfer of a flare, a smoke shell or a charge
// reports.
namespace ShotSaveText {
constexpr const char *Base = "base::Serialize(ar)";
constexpr const char *LightColor = "::Serialize(ar, \"lightColor\", _lightColor, 1)";
constexpr const char *Smoking = "ar.Serialize(\"smoking\", _smoking, 0, true)";
constexpr const char *Explosion = "ar.Serialize(\"explosion\", _explosion, 1, false)";
constexpr const char *Active = "ar.Serialize(\"active\", _active, 1, true)";
} // namespace ShotSaveText

// An illuminating shell (kind 5): once it has flown 2 s it lights the
// scene with a flickering point light, hangs under strong drag, and lets
// the mission react through the line script "onFlare.zxs" of the mission
// folder. Always live.
class Flare : public ShotShell {
public:
  // The light shows once this much of the flare's life has passed.
  static constexpr float LightDelay = 2.0f;
  // The drag of the lit flare.
  static constexpr float LitAirFriction = -0.2f;
  // The light's place in the flare's model.
  static constexpr Vector3P LightPosition{0, 0, -0.5f};
  // The script a lit flare starts, from the current mission's folder.
  static constexpr const char *ScriptName = "onFlare.zxs";

  // White, then the class's "lightColor" (three numbers give alpha 1);
  // "size", "brightness".
  Flare(Entity *parent, AmmoType *type);
  ~Flare() override;
  size_t GetClassSize() const override { return sizeof(Flare); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // The shot's message types, and the entity's position update (67).
  int32_t GetNMType(int32_t messageClass) const override;
  // The shell's step; after 2 s of life the light appears (in both light
  // lists of the scene), the drag grows and "onFlare.zxs" starts with
  // [[r, g, b], shooter]; while the light exists it flickers between 0.6
  // and 1 of the colour.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The shell's keys, then "lightColor". The light is not saved: a loaded
  // flare makes a new one.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  const Color &GetLightColor() const { return _lightColor; }
  float GetSize() const { return _size; }
  float GetBrightness() const { return _brightness; }
  LightPointOnVehicle *GetLight() const { return _light.GetRef(); }

protected:
  Color _lightColor{1, 1, 1, 1};
  float _size = 0;
  float _brightness = 0;
  Ref<LightPointOnVehicle> _light;
};

// A smoke shell (kind 6): when its armed fuse goes off (by time or on
// impact) it starts its smoke, the effects of the class "effectsSmoke"
// names (fed with its "smokeColor"), keeps lying where it stopped and
// smokes until its time to live ends. Always live.
class SmokeShell : public ShotShell {
public:
  // Effects of kind 7 (colorR, colorG, colorB, colorA) from the class
  // "effectsSmoke" names; "smokeColor" entries 0 to 3, a missing one 0.
  SmokeShell(Entity *parent, AmmoType *type);
  size_t GetClassSize() const override { return sizeof(SmokeShell); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // The shell's step; then, while smoking, the smoke's step on the colour.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // An impact starts the smoke: no crater, no damage, and the shell goes
  // on (false).
  bool SimulateHit(const Vector3P &position, const Vector3P &normal, const Vector3P &speedAfter, Object *surface,
                   Object *hitObject, int component) override;
  // "smoking" first (a save without it loads a smoking shell), then the
  // shell's keys. The smoke source is not saved.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  bool IsSmoking() const { return _smoking; }
  const float *GetSmokeColor() const { return _smokeColor; }
  const EntityEffects &GetSmokeEffects() const { return _smokeEffects; }

  // The effect values kind the smoke's expressions see.
  static constexpr int32_t SmokeEffectsKind = 7;

protected:
  EntityEffects _smokeEffects;
  bool _smoking = false;
  float _smokeColor[4] = {0, 0, 0, 0};
};

// A placed charge set off by its owner (kinds 7 and 8): it lies until the
// owner touches it off or its timer runs out, then explodes through the
// landscape's hit handling with full energy. Only the machine that owns it
// decides; copies elsewhere wait for the owner's messages.
class PipeBomb : public Shot {
public:
  // No timer: the largest float instead of the type's time to live.
  PipeBomb(Entity *parent, AmmoType *type);
  size_t GetClassSize() const override { return sizeof(PipeBomb); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // The timer counts down; a local bomb touched off or past its timer
  // explodes and asks for its deletion (profiled as "simPB").
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The shot's keys, then "explosion".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // The owner's actions: the timer (seconds; above 1e6 counts as none)
  // and touching off.
  void SetTimeToLive(float seconds) { _timeToLive = seconds; }
  bool IsTouchedOff() const { return _explosion; }
  void SetTouchedOff(bool explosion) { _explosion = explosion; }

protected:
  bool _explosion = false;
};

// A mine (kind 9): while active it checks every 0.4 to 0.6 s whether a
// heavy vehicle (mass 10000 or more) lies within 6 m and then explodes
// like a pipe bomb; disarmed it stays harmless and tips onto its side.
// Only the owning machine decides its explosion.
class Mine : public Shot {
public:
  // The mass from which an entity sets a mine off.
  static constexpr float TriggerMass = 10000.0f;
  // How near it must come (squared metres).
  static constexpr float TriggerDistance2 = 36.0f;
  // How fast a disarmed mine tips (rad/s) and the height of its side axis
  // at which it stops.
  static constexpr float TipSpeed = 0.5f;
  static constexpr float TippedSide = 0.5f;

  // Active; the first check after PlusMinus(0.5, 0.1) seconds.
  Mine(Entity *parent, AmmoType *type);
  size_t GetClassSize() const override { return sizeof(Mine); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // Active: the countdown to the next check, then the check (profiled as
  // "simMn"); disarmed: the tipping.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // Whether some entity of the world's distributed set, heavy enough,
  // lies within reach of the position.
  bool IsTriggered(const Vector3P &position) const;
  // The shot's keys, then "active".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The shot's message types, and the mine update (134).
  int32_t GetNMType(int32_t messageClass) const override;
  // The shot's formats, and the mine update for the update class.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The update class: the shot's update part, then "active" in the
  // context's direction; a message that is not a mine update is reported
  // and answers TMBadMessage, moving nothing. Other classes as the shot.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The shot's error; for the update class + 100 when the message's
  // active flag differs from the mine's (a message that is not a mine
  // update is reported and adds nothing).
  float CalculateError(NetworkMessageContext &context) override;

  // The disarm action and the network's updates set it.
  bool IsActive() const { return _active; }
  void SetActive(bool active) { _active = active; }

protected:
  bool _active = true;
};

// The shot of the ammunition type's kind, with the next vehicle id of the
// landscape and in no world list; null (reported) for kinds outside 1..9
// and for 10 and 11. The target reaches missiles, live shells, tracer
// bullets. The type's model stays loaded while the shot is made.
Ref<Shot> NewShot(Entity *parent, AmmoType *type, Object *target, bool live, bool tracer);

// The copy of a shot from a peer's creation message 71, not local, with
// the message's network id, in the world's fast list and registered as a
// passing shot (and as supersonic from 330 m/s); null for a message of
// another data class (reported), a failed read, a "type" that names no
// ammunition type, or a transfer the shot refuses.
Ref<Shot> ShotCreateFromMessage(NetworkMessageContext &context);

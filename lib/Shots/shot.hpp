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
#include "lib/Smokes/effectsSource.hpp"
#include "lib/World/soundSystem.hpp"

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
  // Shots send no messages yet.
  int32_t GetNMType(int32_t messageClass) const override { return -1; }

  const AmmoType *GetAmmoType() const { return static_cast<const AmmoType *>(GetType()); }
  Entity *GetParent() const { return _parent.GetLink(); }
  float GetTimeToLive() const { return _timeToLive; }
  AbstractWave *GetFlySound() const { return _sound.GetRef(); }

protected:
  // Counts the time to live down by dt and asks for the shot's deletion at
  // 0 or below.
  void CountDown(float deltaT);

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

// A bullet (kind 4): a shell that may draw a tracer.
class ShotBullet : public ShotShell {
public:
  ShotBullet(Entity *parent, AmmoType *type, bool tracer);
  size_t GetClassSize() const override { return sizeof(ShotBullet); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  bool HasTracer() const { return _tracer; }

protected:
  bool _tracer;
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

// An illuminating shell (kind 5).
class Flare : public ShotShell {
public:
  Flare(Entity *parent, AmmoType *type, bool live);
  size_t GetClassSize() const override { return sizeof(Flare); }
  bool IsKindOf(const ObjectClassToken &token) const override;
};

// A smoke shell (kind 6).
class SmokeShell : public ShotShell {
public:
  SmokeShell(Entity *parent, AmmoType *type, bool live);
  size_t GetClassSize() const override { return sizeof(SmokeShell); }
  bool IsKindOf(const ObjectClassToken &token) const override;
};

// A placed charge set off by its owner (kinds 7 and 8).
class PipeBomb : public Shot {
public:
  PipeBomb(Entity *parent, AmmoType *type);
  size_t GetClassSize() const override { return sizeof(PipeBomb); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  void Simulate(float deltaT, SimulationImportance precision) override;
};

// A mine (kind 9).
class Mine : public Shot {
public:
  Mine(Entity *parent, AmmoType *type);
  size_t GetClassSize() const override { return sizeof(Mine); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  void Simulate(float deltaT, SimulationImportance precision) override;
};

// The shot of the ammunition type's kind, with the next vehicle id of the
// landscape and in no world list; null (reported) for kinds outside 1..9
// and for 10 and 11. The target reaches missiles, live shells, tracer
// bullets. The type's model stays loaded while the shot is made.
Ref<Shot> NewShot(Entity *parent, AmmoType *type, Object *target, bool live, bool tracer);

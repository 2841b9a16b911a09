#pragma once
// Shots: the world entity of one projectile or charge, made by the shot
// factory from an ammunition type by its simulation kind. The base keeps
// the shooter, the fly sound and the time the shot may still exist; each
// kind of ammunition has its own class (shells, bullets, missiles, flares,
// smoke shells, pipe bombs, mines).
#include <cstdint>

#include "Es/Types/links.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entity.hpp"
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

// A shell (kind 1); a shot that is not live flies and is seen but deals no
// damage. The hit code reads its mass, speed and ammunition name.
class ShotShell : public Shot {
public:
  ShotShell(Entity *parent, AmmoType *type, bool live);
  size_t GetClassSize() const override { return sizeof(ShotShell); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  void Simulate(float deltaT, SimulationImportance precision) override;
  bool IsLive() const { return _live; }
  // The class name of the ammunition, used in damage reports.
  RString GetAmmoName() const;

protected:
  bool _live;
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

// A missile or rocket (kinds 2 and 3), guided towards its target.
class Missile : public Shot {
public:
  Missile(Entity *parent, AmmoType *type, Object *target);
  size_t GetClassSize() const override { return sizeof(Missile); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  void Simulate(float deltaT, SimulationImportance precision) override;
  Object *GetTarget() const { return _target.GetLink(); }

protected:
  SoftLink<Object> _target;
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

#pragma once
// The entities that an object's destruction starts, in the least form the
// damage code needs: the collapse entity that moves its object's destroy
// phase to the end (ObjectDestructed), the burning and exploding effects of
// a type's destruction effects (DestructionEffects) and the smoke source
// attached to a wreck (SmokeSourceOnVehicle); with the fire and smoke
// figures of a burning content.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/destructionEffectsConfig.hpp"
#include "lib/Entities/entity.hpp"

class EntityAI;

// The explosion part of an effect entity, which can be told to stop.
class IExplosion {
public:
  virtual ~IExplosion() = default;
  // Stops producing effects; those running fade out by themselves.
  virtual void StopEffects() = 0;
  virtual bool EffectsStopped() const = 0;
};

// An effect due at a game time (integer milliseconds).
class TimedEffect {
public:
  virtual ~TimedEffect() = default;
  int32_t GetNextTime() const { return _nextTime; }
  void SetNextTime(int32_t time) { _nextTime = time; }
  // Moves the next-due time to time when that lies more than 30000 ms
  // before it, then runs the update.
  void StartAt(int32_t time);

protected:
  virtual void Update() {}
  int32_t _nextTime = 0;
};

// The fire and smoke figures of a burning or exploding content.
struct DestructionFigures {
  float intensity = 0, interval = 0, fireIntensity = 0, fireInterval = 0, lifeTime = 0;
};
// The figures of a content x (fuel, supplies, explosives) burning over a
// size s: a content that is not positive burns in one case in five. Draws
// from the global random generator.
DestructionFigures DestructionEffectFigures(float content, float size);

// Moves its object's destroyed fraction up by deltaT / duration each step
// and deletes itself when it reaches 1.
class ObjectDestructed : public Entity {
public:
  // A duration that is not positive finishes at the first step.
  ObjectDestructed(Object *object, float duration);
  void Simulate(float deltaT, SimulationImportance precision) override;
  Object *GetObject() const { return _object.GetLink(); }
  float GetDuration() const { return _duration; }

private:
  SoftLink<Object> _object;
  float _duration;
  float _fraction = 0;
};

// The burning and exploding effects of a destroyed object or hit point.
class DestructionEffects : public Entity, public IExplosion, public TimedEffect {
public:
  DestructionEffects();
  // The model point is where on the object the effects come from, in its
  // model space (the middle of a destroyed hit point; the origin for a
  // whole object).
  DestructionEffects(const AutoArray<DestructionEffectRecord> &effects, EntityAI *killer, Object *object,
                     const DestructionFigures &figures, bool finish, const Vector3P &modelPoint = VZero);
  IExplosion *GetExplosion() const override { return const_cast<DestructionEffects *>(this); }
  void StopEffects() override { _stopped = true; }
  bool EffectsStopped() const override { return _stopped; }

  const AutoArray<DestructionEffectRecord> &GetEffects() const { return _effects; }
  Object *GetKiller() const { return _killer.GetLink(); }
  Object *GetObject() const { return _object.GetLink(); }
  const DestructionFigures &GetFigures() const { return _figures; }
  bool GetFinish() const { return _finish; }
  const Vector3P &GetModelPoint() const { return _modelPoint; }

private:
  AutoArray<DestructionEffectRecord> _effects;
  SoftLink<Object> _killer;
  SoftLink<Object> _object;
  DestructionFigures _figures;
  Vector3P _modelPoint = VZero;
  bool _finish = false;
  bool _stopped = false;
};

// A smoke source attached to an object at a model point, smoking along
// (0, 0, 1).
class SmokeSourceOnVehicle : public Entity {
public:
  SmokeSourceOnVehicle(const ParamEntryPtr &cloudlet, float size1, float size2, EntityAI *killer, Object *vehicle,
                       const Vector3P &modelPoint);
  // The timing: interval, then the two durations of the smoke's stages.
  void SetTiming(float interval, float timeA, float timeB);
  void SetColor(const Color &color) { _color = color; }

  const ParamEntryPtr &GetCloudlet() const { return _cloudlet; }
  float GetSize1() const { return _size1; }
  float GetSize2() const { return _size2; }
  Object *GetVehicle() const { return _vehicle.GetLink(); }
  const Vector3P &GetModelPoint() const { return _modelPoint; }
  float GetInterval() const { return _interval; }
  float GetTimeA() const { return _timeA; }
  float GetTimeB() const { return _timeB; }
  const Color &GetColor() const { return _color; }

private:
  ParamEntryPtr _cloudlet;
  float _size1, _size2;
  SoftLink<Object> _killer;
  SoftLink<Object> _vehicle;
  Vector3P _modelPoint;
  float _interval = 0, _timeA = 0, _timeB = 0;
  Color _color{1, 1, 1, 1};
};

// The creators of the rows "objectdestructed" and "destructioneffects".
Ref<Object> CreateObjectDestructed(EntityType *type, bool fullCreate);
Ref<Object> CreateDestructionEffects(EntityType *type, bool fullCreate);

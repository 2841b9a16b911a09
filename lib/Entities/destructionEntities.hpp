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
#include "lib/Entities/entityMessages.hpp"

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

namespace ObjectDestructedSource {
// Source position and text of the check of the creation message's class,
// and the statement texts the saved state reports when a transfer fails.
constexpr const char *File = "Lib/objectDestructed";
constexpr int CreateLine = 120;
constexpr const char *CreateExpression =
    "dynamic_cast<NetworkMessageCreateObjectDestructed *>(ctx.GetNetworkMessage())";
constexpr const char *SaveBase = "base::Serialize(ar)";
constexpr const char *SaveDestroy = "ar.SerializeRef(\"destroy\", _destroy, 1)";
constexpr const char *SaveAnim = "ar.Serialize(\"anim\", _anim, 1)";
constexpr const char *SaveSpeed = "ar.Serialize(\"destSpeed\", _speed, 1)";
} // namespace ObjectDestructedSource

// The creation of a collapse (75): the entity's creation items, then the
// object it collapses ("destroy") and the time the collapse takes
// ("timeToLive").
class NetworkMessageCreateObjectDestructed : public NetworkMessageCreateVehicle {
public:
  static constexpr float DefaultTimeToLive = 2.0f;
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  NetworkId destroy;
  float timeToLive = DefaultTimeToLive;
};

// Moves its object's destroy phase along an ease-in curve of its progress
// (_anim, advancing by _speed per second) and deletes itself when the
// progress reaches 1, or at once when the object or its model is gone.
class ObjectDestructed : public Entity {
public:
  // The progress per second of the factory form.
  static constexpr float DefaultSpeed = 0.5f;
  // The factory form: no object, the default speed.
  explicit ObjectDestructed(LODShapeWithShadow *shape = nullptr, EntityType *type = nullptr);
  // The collapse of an object over a time; a time that is not positive
  // finishes at the first step.
  ObjectDestructed(Object *object, float duration);
  // Beyond the view distance the collapse completes at once.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The entity's keys, then "destroy", "anim" and "destSpeed"; a loaded
  // progress that is not finite reads 0 and a speed that is not finite and
  // above 0 the default.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- network transfer ----
  // Create 75, no damage message; update and position as the entity.
  int32_t GetNMType(int32_t messageClass) const override;
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // Creation, when sending: the entity's items, "destroy" and "timeToLive"
  // (1 / speed). Other classes: the entity's transfer.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The copy a received creation message describes, collapsing the
  // receiver's copy of the object; none when the entity made is no
  // collapse or an item cannot be read. A time that is not finite and
  // above 0 takes the message's default.
  static Ref<Entity> CreateFromMessage(NetworkMessageContext &context);

  Object *GetObject() const { return _destroy.GetLink(); }
  float GetAnim() const { return _anim; }
  float GetAnimSpeed() const { return _speed; }
  // The time the whole collapse takes.
  float GetDuration() const { return 1.0f / _speed; }

private:
  SoftLink<Object> _destroy;
  float _anim = 0;
  float _speed = DefaultSpeed;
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

  // ---- ruins ----
  // A ruin to replace the destroyed object: its model name (empty once
  // handled) and the ruin made.
  struct RuinEntry {
    RString model;
    SoftLink<Object> ruin;
  };
  // Lists a ruin model (normalised as a model file name, ".p3d" by
  // default).
  void AddRuin(const RString &model);
  const AutoArray<RuinEntry> &GetRuins() const { return _ruins; }
  // Makes the listed ruins of the destroyed object, of the types named by
  // their models' land class names, placed so that both models' origins
  // meet; with preload on, an entry waits until its type and model are
  // loaded. Sets finished false while entries are pending; true when every
  // entry was handled. The first time all are, the land squares around the
  // object and the ruins are marked for rebuilding in the AI's map.
  bool CreateRuins(bool &finished, bool preload);

private:
  AutoArray<RuinEntry> _ruins;
  bool _ruinsAreaMarked = false;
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

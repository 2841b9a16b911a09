#pragma once
// The entities that an object's destruction starts: the collapse entity
// that moves its object's destroy phase to the end (ObjectDestructed), the
// burning and exploding effects of a type's destruction effects
// (DestructionEffects) and the smoke source attached to a wreck
// (SmokeSourceOnVehicle); with the fuel explosion they share (IExplosion)
// and the fire and smoke figures of a burning content.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/destructionEffectsConfig.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/attachedOnVehicle.hpp"
#include "lib/Smokes/effectsSource.hpp"
#include "lib/Smokes/weaponSources.hpp"

class AmmoType;
struct ShotHitInfo;
class EntityAI;

// The fuel explosion of an effect entity: scheduled for a time of the game
// clock (ms), performed once by the entity's check when that time has come.
// The random factor of its strength lies in [min, 2 max - min).
class IExplosion {
public:
  // Never; and the earliest time (one above the most negative 32-bit
  // value), which a received copy uses to explode at once.
  static constexpr int32_t TimeNever = 2147483647;
  static constexpr int32_t TimeEarliest = -2147483647;
  // A schedule is moved only to a time this much earlier (ms), so that an
  // owner repeating its call every step does not postpone the explosion.
  static constexpr int64_t StartLead = 30000;
  static constexpr float DefaultMinFactor = 0.5f, DefaultMaxFactor = 0.75f;

  virtual ~IExplosion() = default;
  // Schedules the explosion for t when the time scheduled lies more than
  // 30000 ms after t (the difference taken in 64 bits), then checks it.
  void StartAt(int32_t t);
  // Explodes when due; once only.
  virtual void CheckExplosion() = 0;
  // Makes what the destruction replaces the object with, without waiting.
  virtual void CreateRuinsNow() {}
  // Removes what the destruction created (a repaired object).
  virtual void RemoveRuins() {}

  int32_t GetExplosionTime() const { return _explosionTime; }
  void SetExplosionTime(int32_t time) { _explosionTime = time; }
  bool IsExploded() const { return _exploded; }
  float GetMinExplosionFactor() const { return _minExplosionFactor; }
  float GetMaxExplosionFactor() const { return _maxExplosionFactor; }
  void SetExplosionFactors(float min, float max) {
    _minExplosionFactor = min;
    _maxExplosionFactor = max;
  }

protected:
  // min + (r1 + r2) x (max - min), two draws of the global generator.
  float DrawExplosionFactor() const;
  // The hit becomes the source's secondary explosion strength (0 for an
  // object that is no AI entity) x the random factor, and the indirect hit
  // keeps its ratio to the ammunition's hit (unchanged for an ammunition
  // without a hit).
  void ScaleFuelHit(ShotHitInfo &info, const Object &source) const;
  // The "FuelExplosion" ammunition; reports "No explosion type" and gives
  // none when the bank holds no such ammunition type.
  static Ref<const AmmoType> FuelExplosionType();

  float _minExplosionFactor = DefaultMinFactor;
  float _maxExplosionFactor = DefaultMaxFactor;
  int32_t _explosionTime = TimeNever;
  bool _exploded = false;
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

public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTCreateObjectDestructed; }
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

namespace DestructionEffectsSource {
// Source position and text of the check of the creation message's class,
// the check of the fuel explosion's type, and the statement texts the saved
// state reports when a transfer fails.
constexpr const char *File = "Lib/destructionEffects";
constexpr int CreateLine = 0;
constexpr const char *CreateExpression =
    "dynamic_cast<NetworkMessageCreateDestructionEffects *>(ctx.GetNetworkMessage())";
constexpr int ExplosionTypeLine = 0;
constexpr const char *NoExplosionType = "No explosion type";
constexpr const char *SaveBase = "base::Serialize(ar)";
constexpr const char *SaveMinFactor = "ar.Serialize(\"minExplosionFactor\", _minExplosionFactor, 1)";
constexpr const char *SaveMaxFactor = "ar.Serialize(\"maxExplosionFactor\", _maxExplosionFactor, 1)";
constexpr const char *SaveExplosionTime = "::Serialize(ar, \"explosionTime\", _explosionTime, 1)";
constexpr const char *SaveExploded = "ar.Serialize(\"exploded\", _exploded, 1)";
constexpr const char *SaveObject = "ar.SerializeRef(\"object\", _object, 1)";
constexpr const char *SaveOwner = "ar.SerializeRef(\"owner\", _owner, 1)";
constexpr const char *SaveParticleSources = "ar.Serialize(\"particleSources\", _particleSources, 1)";
constexpr const char *SaveSounds = "ar.Serialize(\"sounds\", _sounds, 1)";
constexpr const char *SaveDestructPos = "ar.Serialize(\"destructPos\", _destructPos, 1)";
} // namespace DestructionEffectsSource

// One entry of a type's "DestructionEffects": what it makes ("light",
// "particles", "sound", "destroy", "ruin", "damageAround"), of which class,
// at which memory point, and its three factors.
struct DestructionEffectInfo {
  RString simulation;
  RString type;
  RString position;
  float intensity = 0, interval = 0, lifeTime = 0;
  // "simulation", "type", "position", "intensity", "interval", "lifeTime".
  void Load(const ParamEntry &cls);
};

// The creation of destruction effects (175): the entity's creation items,
// then the destroyed object, the owner and the five factors.
class NetworkMessageCreateDestructionEffects : public NetworkMessageCreateVehicle {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  NetworkId object;
  NetworkId owner;
  float intensity = 0, interval = 0, fireIntensity = 0, fireInterval = 0, lifeTime = 0;

public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTCreateDestructionEffects; }
};

// The burning and exploding effects of a destroyed object or hit point:
// nothing runs until the fuel explosion; then the lights, particle sources
// and sounds of the type's description run for their times, the ruins are
// made, and the damage around and the gradual destruction of the object
// follow. Deletes itself when everything has run out or the object has
// gone.
class DestructionEffects : public Entity, public IExplosion {
public:
  // A step of the gradual destruction: after the delay the object's
  // destruction level rises to 1 over the duration.
  struct DestructPos {
    bool doUnderWater = false;
    float delay = 0, duration = 0, time = 0;
    // "doUnderWater", "delay", "duration", "time".
    [[nodiscard]] LSError Serialize(ParamArchive &ar);
  };
  // Damage dealt around the object once the ruins stand: an indirect hit
  // over radiusRatio x the model's radius.
  struct DamageAround {
    bool doUnderWater = false;
    float radiusRatio = 0, indirectHit = 0;
  };
  // A ruin to replace the destroyed object: its model name (empty once
  // handled) and the ruin made.
  struct RuinEntry {
    bool doUnderWater = false;
    RString model;
    SoftLink<Object> ruin;
  };

  // For saved games and network copies: no object, nothing to do.
  DestructionEffects();
  // The effects of the entries for the object, which the owner destroyed,
  // with the five factors; the fallback point (in the object's model
  // space) stands for entries without a memory point.
  DestructionEffects(const AutoArray<DestructionEffectRecord> &effects, EntityAI *owner, Object *object,
                     const DestructionFigures &factors, const Vector3P *fallback = nullptr);
  size_t GetClassSize() const override { return sizeof(DestructionEffects); }
  // Links the owner and the object and builds one element per entry; an
  // owner that is a static map object is reported, an unknown simulation
  // is reported and skipped. Without an object only the links and factors
  // are kept.
  void Init(const AutoArray<DestructionEffectRecord> &effects, EntityAI *owner, Object *object,
            const DestructionFigures &factors, const Vector3P *fallback);

  IExplosion *GetExplosion() const override { return const_cast<DestructionEffects *>(this); }
  // Exploded: every light into both scene lists; the fuel explosion hits
  // around when its strength exceeds 50 and this entity is local.
  void CheckExplosion() override;
  void CreateRuinsNow() override;
  void RemoveRuins() override;

  void Simulate(float deltaT, SimulationImportance precision) override;
  // Ends the sequence at once: no explosion, every time at 0, the ruins
  // made; deleted now unless a ruin is still pending, else by the next
  // step.
  void FinishNow();

  // The entity's keys, then "minExplosionFactor", "maxExplosionFactor",
  // "explosionTime" (relative to now), "exploded", "object", "owner",
  // "particleSources", "sounds" and "destructPos". Lights, ruins and the
  // damage around are not saved; exploded effects put their lights back
  // into the scene in the second pass.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- network transfer ----
  // Create 175, no damage message; update and position as the entity.
  int32_t GetNMType(int32_t messageClass) const override;
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // Creation, when sending: the entity's items, "object", "owner" and the
  // five factors. Other classes: the entity's transfer.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The copy a received creation message describes, with the effects the
  // receiver's type of the object declares, registered as the object's;
  // a building's copy explodes at once. None when the entity made is no
  // destruction effects, an item cannot be read, a factor is not finite,
  // or the object is unknown or declares no effects.
  static Ref<Entity> CreateFromMessage(NetworkMessageContext &context);

  Object *GetOwner() const { return _owner.GetLink(); }
  Object *GetObject() const { return _object.GetLink(); }
  const DestructionFigures &GetFigures() const { return _factors; }
  const AutoArray<LightEffect> &GetLights() const { return _lights; }
  const AutoArray<ParticleEffect> &GetParticleSources() const { return _particleSources; }
  const AutoArray<SoundEffect> &GetSounds() const { return _sounds; }
  const AutoArray<DestructPos> &GetDestructPos() const { return _destructPos; }
  const AutoArray<DamageAround> &GetDamageAround() const { return _damageAround; }
  // Open for the owner's code and tests that place an element under
  // water.
  AutoArray<LightEffect> &Lights() { return _lights; }
  AutoArray<ParticleEffect> &ParticleSources() { return _particleSources; }
  AutoArray<SoundEffect> &Sounds() { return _sounds; }
  AutoArray<DestructPos> &DestructSteps() { return _destructPos; }
  AutoArray<DamageAround> &DamagesAround() { return _damageAround; }

  // ---- ruins ----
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
  // The indirect hits around the object, once.
  void ApplyDamageAround(Object *object, bool underwater);
  // The destruction steps; done is cleared while one still runs.
  void SimulateDestructPos(Object *object, float deltaT, bool underwater, bool &done);

  SoftLink<Object> _object;
  SoftLink<Object> _owner;
  DestructionFigures _factors;
  AutoArray<LightEffect> _lights;
  AutoArray<ParticleEffect> _particleSources;
  AutoArray<SoundEffect> _sounds;
  AutoArray<DestructPos> _destructPos;
  AutoArray<RuinEntry> _ruins;
  AutoArray<DamageAround> _damageAround;
  bool _ruinsAreaMarked = false;
};

namespace SmokeSourceVehicleSource {
// The statement texts the saved state reports when a transfer fails.
constexpr const char *SaveBase = "base::Serialize(ar)";
constexpr const char *SaveSmoke = "SmokeSource::Serialize(ar)";
constexpr const char *SaveVehicle = "SmokeSourceVehicle::Serialize(ar)";
constexpr const char *SaveLightTime = "ar.Serialize(\"_lightTime\", _lightTime, 1)";
constexpr const char *SaveOwner = "ar.SerializeRef(\"_owner\", _owner, 1)";
constexpr const char *SaveFire = "ar.Serialize(\"_fire\", _fire, 1)";
constexpr const char *SaveDarkFire = "ar.Serialize(\"_darkFire\", _darkFire, 1)";
constexpr const char *SaveMinFactor = "ar.Serialize(\"_minExplosionFactor\", _minExplosionFactor, 1, 0.5)";
constexpr const char *SaveMaxFactor = "ar.Serialize(\"_maxExplosionFactor\", _maxExplosionFactor, 1, 0.75)";
constexpr const char *SaveExploded = "ar.Serialize(\"_exploded\", _exploded, 1)";
constexpr const char *SaveExplosionTime = "::Serialize(ar, \"_explosionTime\", _explosionTime, 1, TIME_MIN)";
} // namespace SmokeSourceVehicleSource

extern const ObjectClassToken SmokeSourceVehicleClassToken;

// The smoke of a wreck, which can blow up once: the fuel explosion damages
// the surroundings, a short burst of fire and dark smoke shows, a light
// flashes for two seconds, the engine-hit sound plays and the smoke is
// stretched to half a minute or more. Marked for deletion once it has
// exploded, its smoke has ended and both fire sources are idle.
class SmokeSourceVehicle : public Entity, public SmokeSource, public IExplosion {
public:
  // The interval of both fire sources.
  static constexpr float FireInterval = 0.05f;
  static constexpr Color DarkFireColor{0.15f, 0.15f, 0.1f, 1};
  // The flash lasts this long (seconds).
  static constexpr float LightDuration = 2.0f;

  // The smoke from the class at the strength s (density and size), the
  // fire from "CfgCloudlets" >> "Explosion". The second value is not read;
  // callers pass one.
  SmokeSourceVehicle(const ParamEntryPtr &cls, float unused, float strength, EntityAI *owner);
  ~SmokeSourceVehicle() override;
  size_t GetClassSize() const override { return sizeof(SmokeSourceVehicle); }
  using Entity::GetShape;
  using Entity::GetSpeed;
  using Entity::Simulate;

  bool IsKindOf(const ObjectClassToken &token) const override;
  IExplosion *GetExplosion() const override { return const_cast<SmokeSourceVehicle *>(this); }
  // The fuel explosion when due: fire, dark smoke, the long smoke, the
  // sound and the damage when its hit exceeds 50.
  void CheckExplosion() override;

  // The explosion check, the smoke, the fire sources and the flash.
  void Simulate(float deltaT, SimulationImportance precision) override;
  void SimulateAI(float deltaT, SimulationImportance precision) override {}
  void Sound(bool inside, float deltaT) override {}
  bool PrepareSimulation() override { return true; }
  Object *GetAttachedVehicle() const override { return nullptr; }

  // The entity's keys, the smoke's, "_lightTime", "_owner", "_fire",
  // "_darkFire", "_minExplosionFactor", "_maxExplosionFactor", "_exploded"
  // and "_explosionTime". A loaded light time that is not finite stands at
  // the flash's end.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  Object *GetOwner() const { return _owner.GetLink(); }
  const WeaponCloudsSource &GetFire() const { return _fire; }
  const WeaponCloudsSource &GetDarkFire() const { return _darkFire; }
  LightPoint *GetLight() const { return _light; }
  float GetLightTime() const { return _lightTime; }

private:
  Ref<LightPoint> _light;
  float _lightTime = 0;
  SoftLink<Object> _owner;
  WeaponCloudsSource _fire{FireInterval};
  WeaponCloudsSource _darkFire{FireInterval};
};

// A wreck smoke source on a vehicle at a point of its model, rising along
// the vehicle's (0, 0, 1); it follows the vehicle until detached. The
// attachment is not saved.
class SmokeSourceOnVehicle : public SmokeSourceVehicle, public AttachedOnVehicle {
public:
  SmokeSourceOnVehicle(const ParamEntryPtr &cls, float unused, float strength, EntityAI *owner, Object *vehicle,
                       const Vector3P &modelPoint);
  size_t GetClassSize() const override { return sizeof(SmokeSourceOnVehicle); }
  // At the vehicle's transform of the point, facing the vehicle's (0, 0,
  // 1) with its up; nothing without the vehicle.
  void FollowVehicle();
  void UpdatePosition() override { FollowVehicle(); }
  Object *GetAttachedVehicle() const override { return AttachedOnVehicle::GetVehicle(); }
  void AttachToVehicle(Object *vehicle) override { SetVehicle(vehicle); }
  void DetachFromVehicle() override { AttachedOnVehicle::Detach(); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// The creators of the rows "objectdestructed", "destructioneffects" and
// "smokesource" (from "CfgCloudlets" >> "DefaultSmoke", strength 1, no
// owner).
Ref<Object> CreateObjectDestructed(EntityType *type, bool fullCreate);
Ref<Object> CreateDestructionEffects(EntityType *type, bool fullCreate);
Ref<Object> CreateSmokeSourceVehicle(EntityType *type, bool fullCreate);

#pragma once
// Effect types and the timed effect sources started from them. An effect
// type is a top-level configuration class (a crater's, an explosion's or a
// missile's effects) whose class entries each name a light, a particle
// source or a sound with its intensity, interval and life time. A source
// started from a type with five scale factors runs those effects on one
// entity and counts each one's time to live down; it is finished when all
// have run out or the entity has gone. The elements are shared with the
// destruction effects.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Buildings/dynSound.hpp"
#include "lib/Entities/effectValues.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Smokes/entityEffects.hpp"
#include "lib/Smokes/particles.hpp"

class LODShape;

namespace EffectsSourceSaveText {
// The statement texts the saved state reports when a transfer fails.
constexpr const char *Entity = "ar.SerializeRef(\"entity\", _entity, 1)";
constexpr const char *ParticleSources = "ar.Serialize(\"particleSources\", _particleSources, 1)";
constexpr const char *Sounds = "ar.Serialize(\"sounds\", _sounds, 1)";
} // namespace EffectsSourceSaveText

// A light or particle entry of an effect type.
struct EffectTypeEntry {
  // The entry's position when it is to come from the named memory point.
  static constexpr float NoPositionY = 1e9f;
  static Vector3P NoPosition() { return Vector3P(0, NoPositionY, 0); }

  // The class name in "CfgLights" or "CfgCloudlets".
  RString type;
  float intensity = 0;
  float interval = 0;
  float lifeTime = 0;
  // The memory point the position comes from (with NoPosition).
  RString positionName;
  Vector3P position{0, 0, 0};
};

// A sound entry of an effect type: the dynamic sound's name and its
// factors.
struct EffectTypeSound {
  RString type;
  float intensity = 0;
  float interval = 0;
  float lifeTime = 0;
};

class EffectsSourceType : public RefCount {
public:
  // Reads the top-level class of the name: every class entry whose
  // "simulation" is "light", "particles" or "sound" gives an entry; other
  // entries are skipped without a message. A position array [a, b, c] is
  // taken as (a, c, b), as script vectors are; an array of another length
  // is the origin, and a string names the memory point.
  explicit EffectsSourceType(const RString &name);

  const RString &GetName() const { return _name; }
  const AutoArray<EffectTypeEntry> &GetLights() const { return _lights; }
  const AutoArray<EffectTypeEntry> &GetParticles() const { return _particles; }
  const AutoArray<EffectTypeSound> &GetSounds() const { return _sounds; }

private:
  RString _name;
  AutoArray<EffectTypeEntry> _lights;
  AutoArray<EffectTypeEntry> _particles;
  AutoArray<EffectTypeSound> _sounds;
};

// The effect types by class name (compared ignoring ASCII case), each read
// on its first request and kept until the bank is cleared.
class EffectsSourceTypeBank {
public:
  Ref<EffectsSourceType> New(const RString &name);
  int Size() const { return _types.Size(); }
  void Clear() { _types.Clear(); }

private:
  AutoArray<Ref<EffectsSourceType>> _types;
};
EffectsSourceTypeBank &EffectsSourceTypes();

// ---- the elements of running effects ----

// A light following the entity at a model-space position.
struct LightEffect {
  bool doUnderWater = false;
  // Null once its time has run out.
  Ref<LightPoint> light;
  Vector3P pos{0, 0, 0};
  float timeToLive = 0;
};

// A particle source emitting from the entity.
struct ParticleEffect {
  bool doUnderWater = false;
  CParticleSourceBase source;
  float timeToLive = 0;

  // "doUnderWater", "effectTTL", then the source's keys.
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
};

// A dynamic sound playing at the entity.
struct SoundEffect {
  bool doUnderWater = false;
  // Null once its time has run out, and for an element saved without a
  // sound name.
  Ref<DynSoundObject> sound;
  float timeToLive = 0;

  // "doUnderWater", "sound" (the sound's name: a loaded name that is not
  // empty makes a new sound of that name) and "effectTTL".
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
};

// The place of an effect on a model: without a model the origin; with a
// name the named point of the memory level, or the centre of mass where
// the model has no such point or no memory level; without a name the
// fallback point when one is given, else the centre of mass.
Vector3P EffectPointPosition(const RString &name, const LODShape *model, const Vector3P *fallback = nullptr);

class EffectsSource : public SerializeClass {
public:
  EffectsSource() = default;
  ~EffectsSource() override = default;
  EffectsSource(const EffectsSource &) = default;
  EffectsSource &operator=(const EffectsSource &) = default;

  // Starts the effects of the type on the entity. Before each entry is
  // built the first five values become (intensity x intensityFactor,
  // interval x intervalFactor, intensity x fireIntensityFactor, interval x
  // fireIntervalFactor, lifeTime x lifeTimeFactor); every time to live is
  // lifeTimeFactor x the entry's life time. Lights are loaded from
  // "CfgLights" and added to both light lists of the scene, particle
  // sources are filled from their particle source type and emit from the
  // entity, sounds are made by name. Without an entity nothing is built.
  void Init(const RString &typeName, Entity *entity, EffectValueContext values, float intensityFactor,
            float intervalFactor, float fireIntensityFactor, float fireIntervalFactor, float lifeTimeFactor);
  // Counts every effect's time down by deltaT: a light or sound whose time
  // has run out is released; living lights follow the entity, living
  // particle sources and sounds are stepped. True when nothing lives any
  // more, or at once when the entity has gone.
  bool Simulate(float deltaT, SimulationImportance precision);

  // ---- the emitter a vehicle holds ----
  // Binds the emitter once to the class of the global configuration that
  // the name gives (a missing name gives the configuration's error entry:
  // bound to no class), with the owner and the kind of its values (1
  // exhaust, 2 dust, 3 water).
  void Init(const RString &className, Entity *owner, int kind);
  // Feeds the emitter: the values (count of them) become its current
  // values, and its lights, particle sources and sounds run on them. An
  // emitter bound to no class, or whose owner has gone, emits nothing.
  void Update(float deltaT, SimulationImportance precision, const float *values, int count);
  // The class the emitter is bound to (its name as asked), whether that is
  // a class, the owner and the kind.
  const RString &GetEmitterClass() const { return _emitterClass; }
  bool IsEmitterBound() const { return _emitterBound; }
  Entity *GetEmitterOwner() const { return _emitter.GetEntity(); }
  int GetEmitterKind() const { return _emitter.GetKind(); }
  // The values last fed and how many times the emitter was fed.
  const AutoArray<float> &GetFedValues() const { return _fedValues; }
  int GetFeedCount() const { return _feedCount; }
  const EntityEffects &GetEmitter() const { return _emitter; }

  // "entity", "particleSources" and "sounds"; lights are not saved, and
  // those the source still holds are added to the scene again in the
  // second loading pass.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  Entity *GetEntity() const { return _entity.GetLink(); }
  const AutoArray<LightEffect> &GetLights() const { return _lights; }
  const AutoArray<ParticleEffect> &GetParticleSources() const { return _particleSources; }
  const AutoArray<SoundEffect> &GetSounds() const { return _sounds; }
  AutoArray<LightEffect> &Lights() { return _lights; }
  AutoArray<ParticleEffect> &ParticleSources() { return _particleSources; }
  AutoArray<SoundEffect> &Sounds() { return _sounds; }

private:
  SoftLink<Entity> _entity;
  AutoArray<LightEffect> _lights;
  AutoArray<ParticleEffect> _particleSources;
  AutoArray<SoundEffect> _sounds;
  RString _emitterClass;
  bool _emitterBound = false;
  EntityEffects _emitter;
  AutoArray<float> _fedValues;
  int _feedCount = 0;
};

/*
 * Runs the lights, particle sources and sounds of an effect on an entity, in one of two ways. The
 * first Init takes an effect type from the shared bank, scales its factors and fills three arrays,
 * whose elements Simulate steps until their time runs out. The second Init binds one emitter
 * class, and Update drives that emitter with the values it is given. The two ways keep their state
 * in separate members.
 */
#include "lib/Smokes/effectsSource.hpp"

#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// The text may be null, and strcmp and stricmp need a real string.
const char *EffectTextOf(const RString &text) { return text.Data() ? text.Data() : ""; }

// "type", "intensity", "interval", "lifeTime" of an entry class.
template <class Entry> void ReadEffectFactors(const ParamEntryPtr &cls, Entry &entry) {
  entry.type = (cls >> "type")->GetValue();
  entry.intensity = (cls >> "intensity")->GetFloat();
  entry.interval = (cls >> "interval")->GetFloat();
  entry.lifeTime = (cls >> "lifeTime")->GetFloat();
}

// The entry's factors and "position".
EffectTypeEntry ReadEffectEntry(const ParamEntryPtr &cls) {
  EffectTypeEntry entry;
  ReadEffectFactors(cls, entry);
  const ParamEntryPtr position = cls >> "position";
  if (position->IsArray()) {
    if (position->GetSize() == 3) {
      const ParamEntry &items = *position;
      // The configuration gives the height last: {1, 2, 3} becomes (1, 3, 2), with y up. An array
      // of another length leaves the entry's initial position.
      entry.position = Vector3P(items[0].GetFloat(), items[2].GetFloat(), items[1].GetFloat());
    }
  } else {
    // Types are shared between entities, so the name of the point is kept and looked up on each
    // entity's own model; NoPosition marks the entry for that lookup.
    entry.positionName = position->GetValue();
    entry.position = EffectTypeEntry::NoPosition();
  }
  return entry;
}

// The entry's own position, or the memory point it names on the entity's
// model.
Vector3P EffectEntryPosition(const EffectTypeEntry &entry, const Entity *entity) {
  if (entry.position != EffectTypeEntry::NoPosition()) return entry.position;
  return EffectPointPosition(entry.positionName, entity->GetShape());
}

} // namespace

// ---- effect types ----

EffectsSourceType::EffectsSourceType(const RString &name) : _name(name) {
  const ParamEntryPtr cls = Pars() >> EffectTextOf(name);
  // A name that leads to no class gives a type without elements.
  const int count = cls->IsClass() ? cls->GetEntryCount() : 0;
  for (int i = 0; i < count; ++i) {
    const ParamEntryPtr entry = cls->GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    const RString simulation = (entry >> "simulation")->GetValue();
    const char *kind = EffectTextOf(simulation);
    // This comparison minds case; an entry of another kind is left out.
    if (strcmp(kind, "light") == 0) {
      _lights.Add(ReadEffectEntry(entry));
    } else if (strcmp(kind, "particles") == 0) {
      _particles.Add(ReadEffectEntry(entry));
    } else if (strcmp(kind, "sound") == 0) {
      EffectTypeSound sound;
      ReadEffectFactors(entry, sound);
      _sounds.Add(sound);
    }
  }
  // Nothing is added after this, and the bank keeps the type, so the spare capacity is given back.
  _lights.Realloc(_lights.Size());
  _particles.Realloc(_particles.Size());
  _sounds.Realloc(_sounds.Size());
}

Ref<EffectsSourceType> EffectsSourceTypeBank::New(const RString &name) {
  const char *text = EffectTextOf(name);
  // Names match without regard to case, so "Smoke" and "SMOKE" give one type. The bank holds
  // counted references, so a type stays once made.
  for (const Ref<EffectsSourceType> &type : _types)
    if (stricmp(EffectTextOf(type->GetName()), text) == 0) return type;
  Ref<EffectsSourceType> type = new EffectsSourceType(name);
  _types.Add(type);
  return type;
}

EffectsSourceTypeBank &EffectsSourceTypes() {
  static EffectsSourceTypeBank bank;
  return bank;
}

// ---- elements ----

LSError ParticleEffect::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.Serialize("doUnderWater", doUnderWater, 1), "ar.Serialize(\"doUnderWater\", doUnderWater, 1)");
  PAR_CHECK_AS(ar.Serialize("effectTTL", timeToLive, 1), "ar.Serialize(\"effectTTL\", timeToLive, 1)");
  PAR_CHECK_AS(source.Serialize(ar), "source.Serialize(ar)");
  return LSOK;
}

LSError SoundEffect::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.Serialize("doUnderWater", doUnderWater, 1), "ar.Serialize(\"doUnderWater\", doUnderWater, 1)");
  RString name;
  if (ar.IsSaving() && sound) name = sound->GetName();
  PAR_CHECK_AS(ar.Serialize("sound", name, 1), "ar.Serialize(\"sound\", name, 1)");
  // The sound is saved by name and made again from it. Doing so in the first pass only keeps the
  // second from replacing it.
  if (ar.IsLoading() && ar.GetPass() == 1) {
    sound = nullptr;
    if (!name.IsEmpty()) sound = new DynSoundObject(name);
  }
  PAR_CHECK_AS(ar.Serialize("effectTTL", timeToLive, 1), "ar.Serialize(\"effectTTL\", timeToLive, 1)");
  return LSOK;
}

Vector3P EffectPointPosition(const RString &name, const LODShape *model, const Vector3P *fallback) {
  if (!model) return Vector3P(0, 0, 0);
  // The fallback serves an empty name only; a name the model lacks gives the centre of mass.
  if (name.IsEmpty()) return fallback ? *fallback : model->CenterOfMass();
  if (model->FindMemoryLevel() >= 0 && model->HasMemoryPoint(name.Data())) return model->MemoryPoint(name.Data());
  return model->CenterOfMass();
}

// ---- the source ----

void EffectsSource::Init(const RString &typeName, Entity *entity, EffectValueContext values, float intensityFactor,
                         float intervalFactor, float fireIntensityFactor, float fireIntervalFactor,
                         float lifeTimeFactor) {
  if (!entity) return;
  // A soft link does not keep the entity alive; once it has gone, Simulate reports the effects as
  // finished.
  _entity = SoftLink<Entity>(entity);
  const Ref<EffectsSourceType> type = EffectsSourceTypes().New(typeName);
  // Refills the first five values for each entry before its light or particles read them. With a
  // crater of size 1, intensity 2 and interval 0.5 give 120 and 0.9, and 60 and 0.45 for fire.
  auto startValues = [&](float intensity, float interval, float lifeTime) {
    SetFirstFiveValues(values, intensity * intensityFactor, interval * intervalFactor, intensity * fireIntensityFactor,
                       interval * fireIntervalFactor, lifeTime * lifeTimeFactor);
  };

  const AutoArray<EffectTypeEntry> &lights = type->GetLights();
  // Clearing first drops the elements of an earlier Init, so none of their state carries over.
  _lights.Clear();
  _lights.Resize(lights.Size());
  for (int i = 0; i < lights.Size(); ++i) {
    const EffectTypeEntry &entry = lights[i];
    startValues(entry.intensity, entry.interval, entry.lifeTime);
    LightEffect &effect = _lights[i];
    effect.light = new LightPoint();
    effect.light->LoadColors(*(Pars() >> "CfgLights" >> EffectTextOf(entry.type)), values);
    effect.pos = EffectEntryPosition(entry, entity);
    effect.timeToLive = lifeTimeFactor * entry.lifeTime;
    if (GScene) GScene->AddLight(effect.light);
  }

  const AutoArray<EffectTypeEntry> &particles = type->GetParticles();
  _particleSources.Clear();
  _particleSources.Resize(particles.Size());
  for (int i = 0; i < particles.Size(); ++i) {
    const EffectTypeEntry &entry = particles[i];
    startValues(entry.intensity, entry.interval, entry.lifeTime);
    ParticleEffect &effect = _particleSources[i];
    effect.source.InitFromType(entry.type, values);
    effect.source.AttachToObject(entity, EffectEntryPosition(entry, entity));
    effect.timeToLive = lifeTimeFactor * entry.lifeTime;
  }

  const AutoArray<EffectTypeSound> &sounds = type->GetSounds();
  _sounds.Clear();
  _sounds.Resize(sounds.Size());
  for (int i = 0; i < sounds.Size(); ++i) {
    _sounds[i].sound = new DynSoundObject(sounds[i].type);
    _sounds[i].timeToLive = lifeTimeFactor * sounds[i].lifeTime;
  }
}

bool EffectsSource::Simulate(float deltaT, SimulationImportance precision) {
  Entity *entity = _entity.GetLink();
  if (!entity) return true;
  bool finished = true;
  for (LightEffect &effect : _lights) {
    if (!effect.light) continue;
    // The time is taken off before the check, so an element with 0.05 left ends at once in a step
    // of 0.1 and is not stepped again.
    effect.timeToLive -= deltaT;
    if (effect.timeToLive <= 0) {
      effect.light = nullptr;
      continue;
    }
    // The effect's pos is in model space, so it goes through the entity's transform each step to
    // follow it.
    effect.light->SetPosition(entity->Transform().FastTransform(effect.pos));
    finished = false;
  }
  for (ParticleEffect &effect : _particleSources) {
    effect.timeToLive -= deltaT;
    if (effect.timeToLive > 0) {
      effect.source.Simulate(entity, deltaT, precision);
      finished = false;
    }
  }
  for (SoundEffect &effect : _sounds) {
    // An element saved without a sound has nothing to step: it has ended.
    if (!effect.sound) continue;
    effect.timeToLive -= deltaT;
    if (effect.timeToLive <= 0) {
      effect.sound = nullptr;
      continue;
    }
    effect.sound->Simulate(entity, deltaT, precision);
    finished = false;
  }
  return finished;
}

void EffectsSource::Init(const RString &className, Entity *owner, int kind) {
  _emitterClass = className;
  const ParamEntryPtr cls = Pars() >> EffectTextOf(className);
  // Without a real class the emitter gets a null entry, and Update keeps the values but does not
  // simulate.
  _emitterBound = cls && cls->IsClass() && !cls->IsError();
  _emitter.Init(_emitterBound ? cls : ParamEntryPtr(), owner, kind);
  _fedValues.Clear();
  _feedCount = 0;
}

void EffectsSource::Update(float deltaT, SimulationImportance precision, const float *values, int count) {
  // A null array or a negative count is taken as no values.
  if (!values || count < 0) count = 0;
  if (_fedValues.Size() != count) _fedValues.Resize(count);
  // The values are copied, so the caller's array need not outlive the call, and they are kept and
  // counted even when nothing runs.
  for (int i = 0; i < count; ++i) _fedValues[i] = values[i];
  ++_feedCount;
  // A class without lights, particle sources or sounds has nothing to run.
  if (!_emitterBound || (_emitter.GetLights().Size() == 0 && _emitter.GetParticleSources().Size() == 0 &&
                         _emitter.GetSounds().Size() == 0))
    return;
  _emitter.Simulate(deltaT, precision, _fedValues.Data(), count, true);
}

LSError EffectsSource::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.SerializeRef("entity", _entity, 1), EffectsSourceSaveText::Entity);
  PAR_CHECK_AS(ar.SerializeArrayOfClasses("particleSources", _particleSources, 1), EffectsSourceSaveText::ParticleSources);
  PAR_CHECK_AS(ar.SerializeArrayOfClasses("sounds", _sounds, 1), EffectsSourceSaveText::Sounds);
  // Adding in the second pass only puts each light into the scene once per load.
  if (ar.IsLoading() && ar.GetPass() == 2 && GScene)
    for (LightEffect &effect : _lights)
      if (effect.light) GScene->AddLight(effect.light);
  return LSOK;
}

/*
 * Plays out an object's destruction step by step, on the machine that starts it and on network
 * peers. One entity raises its object's destroy phase along a curve; the other waits for the fuel
 * explosion, then runs lights, particles and sounds, makes the ruins, and only after them applies
 * the damage around and the gradual destruction. Both hold their object by a soft link and delete
 * themselves once it is gone. The flags _exploded and _ruinsAreaMarked keep one-time work from
 * repeating. TransferMsg sends what CreateFromMessage needs to build a peer's copy, matched by
 * item name.
 */
#include "lib/Entities/destructionEntities.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "El/Math/random.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Types/gameTime.hpp"
#include "lib/Buildings/building.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The type of an internal entity class ("#..."), else the world's default
// entity type. The caller's temporary keeps it alive until the entity
// holds it.
Ref<EntityType> DestructionEntityType(const char *name) {
  if (Ref<EntityType> type = VehicleTypes().New(name)) return type;
  // Null when there is no world either, so an entity can be constructed without a type.
  return GWorld ? GWorld->GetDefaultEntityType() : nullptr;
}

// Without a landscape there is no counter to draw from, and the entity gets a default-constructed
// id.
CreateObjectId NextDestructionEntityId() {
  return GLandscape ? GLandscape->NextVehicleCreateId() : CreateObjectId{};
}

} // namespace

// ---- the fuel explosion ------------------------------------------------------------

void IExplosion::StartAt(int32_t t) {
  // In 64 bits: never minus the earliest time does not fit 32.
  if (int64_t(_explosionTime) - int64_t(t) > StartLead) _explosionTime = t;
  // Checked here as well as in each step, so a time already reached explodes within this call.
  // With 40000 scheduled, t = 5000 moves the explosion (35000 exceeds the lead), while t = 15000
  // leaves it (25000 does not).
  CheckExplosion();
}

// The sum of two draws favours the middle of the range. With the default factors 0.5 and 0.75, two
// draws of 0.5 give 0.5 + 1 x 0.25 = 0.75, and the result runs from 0.5 to just under 1.
float IExplosion::DrawExplosionFactor() const {
  const float r1 = GRandGen.NextFloat();
  const float r2 = GRandGen.NextFloat();
  return _minExplosionFactor + (r1 + r2) * (_maxExplosionFactor - _minExplosionFactor);
}

Ref<const AmmoType> IExplosion::FuelExplosionType() {
  // Held while the caller uses it: a type nobody holds goes back to the
  // bank's cache.
  Ref<EntityType> type = VehicleTypes().New("FuelExplosion");
  // The cast gives null both for a missing type and for a type that is no ammunition, so one test
  // covers both. The result takes its own reference before type lets go of the first.
  Ref<const AmmoType> ammo(dynamic_cast<const AmmoType *>(type.GetRef()));
  if (!ammo)
    FailedCheck(DestructionEffectsSource::File, DestructionEffectsSource::ExplosionTypeLine,
                DestructionEffectsSource::NoExplosionType);
  // Null after a failed check, so a caller has to test the result.
  return ammo;
}

// Size counts up to 10 and content up to 1000, which bounds the figures from above. For size 5,
// content 200 and r2 = 0.5 the fire intensity is 1.5 + 1 = 2.5, the intensity 3 + 1 = 4, the life
// time 1 x (0.5 + 0.2) x 60 = 42 seconds, and the intervals are 0.075 and 0.12.
DestructionFigures DestructionEffectFigures(float content, float size) {
  constexpr float MaxSize = 10.0f, MaxContent = 1000.0f;
  const float q = std::min(size, MaxSize);
  float x = std::min(content, MaxContent);
  // Written as a negation so that a NaN content, which std::min passes through, is drawn as well.
  // The draw lies from -80 up to 20: 0.9 gives 10 and a small fire, 0.5 gives -30 and none. It
  // also means this function takes two random numbers instead of one from the shared generator.
  if (!(x > 0)) x = GRandGen.NextFloat() * 100.0f - 80.0f;
  const float r2 = GRandGen.NextFloat();
  DestructionFigures f;
  if (x > 0) {
    f.fireIntensity = q * 0.3f + x * 0.005f;
    f.intensity = q * 0.6f + x * 0.005f;
    f.lifeTime = (r2 + 0.5f) * (q * 0.1f + x * 0.001f) * 60.0f;
  } else {
    // No fire: only the size counts, as the negative x would lower the figures. Size 5 with r2 =
    // 0.5 gives intensity 1.5 for 30 seconds, and the fire interval below becomes 0.
    f.fireIntensity = 0;
    f.intensity = q * 0.3f;
    f.lifeTime = (r2 + 0.5f) * q * 0.1f * 60.0f;
  }
  f.fireInterval = f.fireIntensity * 0.03f;
  f.interval = f.intensity * 0.03f;
  return f;
}

// ---- collapse ----------------------------------------------------------------------

void NetworkMessageCreateObjectDestructed::CreateFormat(NetworkMessageFormat &format) {
  // The inherited items are added first. The names added here are the keys that BindMembers,
  // TransferMsg and CreateFromMessage use, so a renamed item has to change in all four.
  NetworkMessageCreateVehicle::CreateFormat(format);
  format.Add("destroy", NDTRef, NCTNone, NetworkId{});
  format.Add("timeToLive", NDTFloat, NCTNone, DefaultTimeToLive);
}

void NetworkMessageCreateObjectDestructed::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageCreateVehicle::BindMembers(format);
  format.SetItemOffset("destroy", &NetworkMessageCreateObjectDestructed::destroy);
  format.SetItemOffset("timeToLive", &NetworkMessageCreateObjectDestructed::timeToLive);
}

// The type given wins; without one the internal entity class is looked up by name. Every collapse,
// whichever constructor makes it, passes through here and draws a new id.
ObjectDestructed::ObjectDestructed(LODShapeWithShadow *shape, EntityType *type)
    : Entity(shape, type ? type : DestructionEntityType("#objectdestructed").GetRef(), NextDestructionEntityId()) {}

ObjectDestructed::ObjectDestructed(Object *object, float duration) : ObjectDestructed() {
  // Only a soft link: the collapse does not keep its object alive, and Simulate has to ask for it
  // anew each step.
  _destroy = SoftLink<Object>(object);
  // An infinite speed completes the collapse in the first step.
  _speed = duration > 0 ? 1.0f / duration : std::numeric_limits<float>::infinity();
}

// Advances the progress by speed x time and maps it to the destroy phase. At speed 0.5 a step of
// 0.1 seconds adds 0.05, so the collapse takes 2 seconds.
void ObjectDestructed::Simulate(float deltaT, SimulationImportance precision) {
  // The jump to 1 comes before the advance below, which can only raise it, so an unseen collapse
  // still sets the full phase and is deleted in this step.
  if (!IsInRangeOfCamera(FLT_MAX)) _anim = 1;
  Object *object = _destroy.GetLink();
  if (!object || !object->GetShape()) {
    // Nothing is left to collapse, so the entity goes without touching the phase.
    SetDelete();
    return;
  }
  // An infinite speed times a step of 0 is NaN, which is the case the negated test below turns
  // into a finished collapse.
  _anim += _speed * deltaT;
  // Not below 1 also catches a progress that is no number.
  if (!(_anim < 1)) {
    _anim = 1;
    SetDelete();
  }
  // Slow at first, faster towards the end: progress 0.5 gives 0.8 x 0.25 + 0.2 x 0.5 = 0.3, and
  // progress 1 gives exactly 1. The phase is set even in the step that marks the entity for
  // deletion.
  const float phase = 0.8f * _anim * _anim + 0.2f * _anim;
  // The phase never goes back.
  if (float(object->GetDestroyPhase()) * (1.0f / 255.0f) < phase) object->SetDestroyed(phase);
}

// The keys are part of the save format, so renaming one breaks older saves. The first transfer
// that fails ends the call with its error.
LSError ObjectDestructed::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), ObjectDestructedSource::SaveBase);
  PAR_CHECK_AS(ar.SerializeRef("destroy", _destroy, 1), ObjectDestructedSource::SaveDestroy);
  PAR_CHECK_AS(ar.Serialize("anim", _anim, 1), ObjectDestructedSource::SaveAnim);
  PAR_CHECK_AS(ar.Serialize("destSpeed", _speed, 1), ObjectDestructedSource::SaveSpeed);
  if (ar.IsLoading()) {
    // A progress or speed that would never reach the end of the collapse.
    if (!std::isfinite(_anim)) _anim = 0;
    // Zero or a negative speed would leave the entity collapsing for ever, and NaN would spoil the
    // progress. The same test also replaces an infinite speed.
    if (!(std::isfinite(_speed) && _speed > 0)) _speed = DefaultSpeed;
  }
  return LSOK;
}

// The creation type returned here has to fit the format DefineMessageFormat builds for the same
// message class, since TransferMsg expects that message.
int32_t ObjectDestructed::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCCreate: return NMTCreateObjectDestructed;
  case NMCUpdateDamage: return -1;
  default: return Entity::GetNMType(messageClass);
  }
}

void ObjectDestructed::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCCreate) {
    Entity::DefineMessageFormat(messageClass, format);
    return;
  }
  // The items must exist before BindMembers can attach member offsets to them by name.
  NetworkMessageCreateObjectDestructed::CreateFormat(format);
  NetworkMessageCreateObjectDestructed::BindMembers(format);
}

int32_t ObjectDestructed::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCCreate) return Entity::TransferMsg(context);
  if (!dynamic_cast<NetworkMessageCreateObjectDestructed *>(context.GetNetworkMessage()))
    FailedAssertion(ObjectDestructedSource::File, ObjectDestructedSource::CreateLine,
                    ObjectDestructedSource::CreateExpression);
  // A creation message is read by CreateFromMessage.
  if (!context.IsSending()) return TMOK;
  // The entity's own items go first; a failure there ends the transfer before any item of the
  // collapse is written.
  if (const int32_t e = Entity::TransferMsg(context); TransferFailed(e)) return e;
  const Object *object = _destroy.GetLink();
  // An object that is already gone is sent as a default id, which the receiver turns into an empty
  // link.
  NetworkId destroy = object ? object->GetNetworkId() : NetworkId{};
  // The message carries a duration, not a speed; speed 0.5 is sent as 2 seconds and
  // CreateFromMessage inverts it again.
  float timeToLive = 1.0f / _speed;
  if (const TMError e = context.Transfer("destroy", destroy); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("timeToLive", timeToLive); TransferFailed(e)) return e;
  return TMOK;
}

// The base class makes the entity from the message, and this method then fills in the collapse. A
// refused entity is marked for deletion rather than just dropped, because the world holds it too.
Ref<Entity> ObjectDestructed::CreateFromMessage(NetworkMessageContext &context) {
  Ref<Entity> entity = Entity::CreateFromMessage(context);
  auto *collapse = dynamic_cast<ObjectDestructed *>(entity.GetRef());
  if (!collapse) {
    if (entity) entity->SetDelete();
    return nullptr;
  }
  NetworkId destroy;
  float timeToLive = NetworkMessageCreateObjectDestructed::DefaultTimeToLive;
  if (TransferFailed(context.Read("destroy", destroy)) || TransferFailed(context.Read("timeToLive", timeToLive))) {
    // The world already lists the entity: it goes at its next step.
    collapse->SetDelete();
    return nullptr;
  }
  // The link may stay empty, for a default id or an object not found here. That is no failure: the
  // first Simulate sees the empty link and deletes the entity.
  collapse->_destroy =
      SoftLink<Object>(destroy == NetworkId{} ? nullptr : NetworkManager::GetInstance().GetObject(destroy));
  // A peer's time that would never end the collapse, or end it in a NaN
  // step, takes the default.
  if (!(std::isfinite(timeToLive) && timeToLive > 0))
    timeToLive = NetworkMessageCreateObjectDestructed::DefaultTimeToLive;
  collapse->_speed = 1.0f / timeToLive;
  return entity;
}

// ---- burning effects ---------------------------------------------------------------

void DestructionEffectInfo::Load(const ParamEntry &cls) {
  // All six keys are read without a default of their own, so an effect class has to provide each
  // of them, even where its simulation ignores the value.
  simulation = (cls >> "simulation")->GetValue();
  type = (cls >> "type")->GetValue();
  position = (cls >> "position")->GetValue();
  intensity = (cls >> "intensity")->GetFloat();
  interval = (cls >> "interval")->GetFloat();
  lifeTime = (cls >> "lifeTime")->GetFloat();
}

void NetworkMessageCreateDestructionEffects::CreateFormat(NetworkMessageFormat &format) {
  // These five factors and two ids are all that travels; the effect entries are not sent, because
  // the receiver takes them from its own type of the object.
  NetworkMessageCreateVehicle::CreateFormat(format);
  format.Add("object", NDTRef, NCTNone, NetworkId{});
  format.Add("owner", NDTRef, NCTNone, NetworkId{});
  format.Add("intensity", NDTFloat, NCTNone, 0.0f);
  format.Add("interval", NDTFloat, NCTNone, 0.0f);
  format.Add("fireIntensity", NDTFloat, NCTNone, 0.0f);
  format.Add("fireInterval", NDTFloat, NCTNone, 0.0f);
  format.Add("lifeTime", NDTFloat, NCTNone, 0.0f);
}

void NetworkMessageCreateDestructionEffects::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageCreateDestructionEffects;
  NetworkMessageCreateVehicle::BindMembers(format);
  format.SetItemOffset("object", &M::object);
  format.SetItemOffset("owner", &M::owner);
  format.SetItemOffset("intensity", &M::intensity);
  format.SetItemOffset("interval", &M::interval);
  format.SetItemOffset("fireIntensity", &M::fireIntensity);
  format.SetItemOffset("fireInterval", &M::fireInterval);
  format.SetItemOffset("lifeTime", &M::lifeTime);
}

LSError DestructionEffects::DestructPos::Serialize(ParamArchive &ar) {
  // Both the full duration and the time left are saved: the level is computed from their ratio, so
  // a loaded step resumes where it stood.
  PAR_CHECK_AS(ar.Serialize("doUnderWater", doUnderWater, 1), "ar.Serialize(\"doUnderWater\", doUnderWater, 1)");
  PAR_CHECK_AS(ar.Serialize("delay", delay, 1), "ar.Serialize(\"delay\", delay, 1)");
  PAR_CHECK_AS(ar.Serialize("duration", duration, 1), "ar.Serialize(\"duration\", duration, 1)");
  PAR_CHECK_AS(ar.Serialize("time", time, 1), "ar.Serialize(\"time\", time, 1)");
  return LSOK;
}

DestructionEffects::DestructionEffects()
    : Entity(nullptr, DestructionEntityType("#destructioneffects").GetRef(), NextDestructionEntityId()) {}

DestructionEffects::DestructionEffects(const AutoArray<DestructionEffectRecord> &effects, EntityAI *owner,
                                       Object *object, const DestructionFigures &factors, const Vector3P *fallback)
    : DestructionEffects() {
  // The delegated constructor has already set up type and id, so Init only adds links and
  // elements.
  Init(effects, owner, object, factors, fallback);
}

namespace {

// Turns a null string into an empty one, since strcmp and the log must not get a null pointer.
const char *DestructionText(const RString &text) { return text.Data() ? text.Data() : ""; }

} // namespace

// Turns each config entry into one element of the matching array. Nothing is started here: lights
// enter the scene in CheckExplosion, and ruins and damage wait for Simulate. It appends to the
// arrays without clearing them, so it is meant to run once per entity.
void DestructionEffects::Init(const AutoArray<DestructionEffectRecord> &effects, EntityAI *owner, Object *object,
                              const DestructionFigures &factors, const Vector3P *fallback) {
  // Reported only; the effects are still built with this owner.
  if (owner && owner->GetObjectId().IsObject())
    LogReportLine("Warning: Destruction of %s owned by a static object (%s)",
                  object ? object->GetDebugName().Data() : "", owner->GetDebugName().Data());
  _owner = SoftLink<Object>(owner);
  _object = SoftLink<Object>(object);
  // The unscaled factors are kept, as TransferMsg sends them and the receiver scales them by its
  // own entries.
  _factors = factors;
  if (!object) return;

  // The values an entry's expressions read: the five scaled factors, the
  // rest unset.
  EffectValueContext values(0, std::numeric_limits<float>::quiet_NaN());
  const LODShape *model = object->GetShape();
  for (const DestructionEffectRecord &record : effects) {
    if (!record.cls || !record.cls->IsClass()) continue;
    DestructionEffectInfo info;
    info.Load(*record.cls);
    // Figures times the entry's factors: an intensity of 4 with an entry factor of 0.5 gives 2.
    // The entry's intensity scales both smoke and fire, and its interval does the same for the two
    // intervals. The context is reused, so these five must be set anew for every entry.
    SetFirstFiveValues(values, factors.intensity * info.intensity, factors.interval * info.interval,
                       factors.fireIntensity * info.intensity, factors.fireInterval * info.interval,
                       factors.lifeTime * info.lifeTime);
    // In seconds: a life time of 42 with an entry factor of 0.5 lets the element run for 21.
    const float timeToLive = factors.lifeTime * info.lifeTime;
    const char *simulation = DestructionText(info.simulation);
    const char *type = DestructionText(info.type);
    // The comparison is exact, so a different case falls through to the unknown branch, which logs
    // the entry and goes on with the next.
    if (strcmp(simulation, "light") == 0) {
      LightEffect &light = _lights[_lights.Add(LightEffect())];
      light.light = new LightPoint();
      light.light->LoadColors(*(Pars() >> "CfgLights" >> type), values);
      // Kept in model space; Simulate transforms it with the object's current frame, so the light
      // follows a moving object.
      light.pos = EffectPointPosition(info.position, model, fallback);
      light.timeToLive = timeToLive;
    } else if (strcmp(simulation, "particles") == 0) {
      ParticleEffect &particles = _particleSources[_particleSources.Add(ParticleEffect())];
      particles.source.InitFromType(info.type, values);
      particles.source.AttachToObject(object, EffectPointPosition(info.position, model, fallback));
      particles.timeToLive = timeToLive;
    } else if (strcmp(simulation, "sound") == 0) {
      SoundEffect &sound = _sounds[_sounds.Add(SoundEffect())];
      sound.sound = new DynSoundObject(info.type);
      sound.timeToLive = timeToLive;
    } else if (strcmp(simulation, "destroy") == 0) {
      const ParamEntryPtr cls = Pars() >> "CfgDestructPos" >> type;
      DestructPos &step = _destructPos[_destructPos.Add(DestructPos())];
      step.delay = values.Value(*(cls >> "timeBeforeHiding"));
      // The time left starts at the full duration, which makes the level start at 0. The values
      // may be expressions over the five factors set above.
      step.duration = step.time = values.Value(*(cls >> "hideDuration"));
    } else if (strcmp(simulation, "ruin") == 0) {
      // Only the model name is listed; CreateRuins makes the ruin once its type and model can be
      // had.
      AddRuin(info.type);
    } else if (strcmp(simulation, "damageAround") == 0) {
      const ParamEntryPtr cls = Pars() >> "CfgDamageAround" >> type;
      DamageAround &damage = _damageAround[_damageAround.Add(DamageAround())];
      damage.radiusRatio = values.Value(*(cls >> "radiusRatio"));
      damage.indirectHit = values.Value(*(cls >> "indirectHit"));
    } else {
      LogReportLine("Unknown destruction effect %s for %s", simulation, object->GetDebugName().Data());
    }
  }
  _lights.Realloc(_lights.Size());
  _particleSources.Realloc(_particleSources.Size());
  _sounds.Realloc(_sounds.Size());
  _destructPos.Realloc(_destructPos.Size());
  _ruins.Realloc(_ruins.Size());
  _damageAround.Realloc(_damageAround.Size());
}

// With the default time of never this returns at each call, so no effect runs until StartAt or
// SetExplosionTime sets a time that comes.
void DestructionEffects::CheckExplosion() {
  if (_exploded || Glob().time < _explosionTime) return;
  if (GScene)
    for (LightEffect &light : _lights)
      if (light.light) GScene->AddLight(light.light);
  // Set before the hit, so a nested call during the damage returns at once. It is also set when
  // the ammunition is missing: the visible effects run even without a fuel hit.
  _exploded = true;

  const Ref<const AmmoType> ammo = FuelExplosionType();
  if (!ammo) return;
  ShotHitInfo info(ammo.GetRef(), Position(), VZero, Vector3P(0, 1, 0), VZero);
  Object *object = _object.GetLink();
  if (object) ScaleFuelHit(info, *object);
  // Only the local entity deals damage, so the copies on other machines show the explosion without
  // hitting again. A weak hit of 50 or less is left out.
  if (info.hit > 50 && IsLocal() && GLandscape)
    GLandscape->ApplyShotHit(DynCastEntityAI(_owner.GetLink()), nullptr, object, info, nullptr, -1, 1.0f, 0.3f);
}

void DestructionEffects::CreateRuinsNow() {
  // Required by CreateRuins but not used here. With preload off no entry waits, so every listed
  // ruin is either made or given up in this call.
  bool finished = true;
  (void)CreateRuins(finished, false);
}

void DestructionEffects::RemoveRuins() {
  // A ruin already made has an empty model name, so clearing its link is enough to keep
  // CreateRuins from making it again.
  for (RuinEntry &entry : _ruins) {
    if (Object *ruin = entry.ruin.GetLink())
      if (auto *entity = dynamic_cast<Entity *>(ruin)) entity->SetDelete();
    entry.ruin = SoftLink<Object>();
  }
}

// Each entry becomes a purely indirect hit centred on the object. A bounding sphere of 8 at scale
// 1 with a ratio of 1.5 reaches 12; without a model the range is 0.
void DestructionEffects::ApplyDamageAround(Object *object, bool underwater) {
  const LODShape *model = object->GetShape();
  const float radius = model ? model->_boundingSphere * object->Scale() : 0.0f;
  for (const DamageAround &damage : _damageAround) {
    ShotHitInfo info(nullptr, object->Position(), VZero, object->Transform().Direction(), VZero);
    info.hit = 0;
    info.indirectHit = damage.indirectHit;
    info.indirectHitRange = damage.radiusRatio * radius;
    if (underwater && !damage.doUnderWater) continue;
    if (IsLocal() && GLandscape)
      GLandscape->ApplyShotHit(DynCastEntityAI(_owner.GetLink()), nullptr, object, info, nullptr, -1, 1.0f, 0.3f);
  }
  // Emptying the list is what makes the damage happen once. Entries skipped under water or on a
  // copy that is not local are dropped too, not kept for later.
  _damageAround.Clear();
}

// Each step counts down its delay, then its time. With a duration of 2 and 0.5 left, the level is
// 1 - 0.25 = 0.75. The flag done is only ever cleared here, so what the caller found still running
// stays in force.
void DestructionEffects::SimulateDestructPos(Object *object, float deltaT, bool underwater, bool &done) {
  for (DestructPos &step : _destructPos) {
    if (step.delay > 0) {
      step.delay -= deltaT;
      done = false;
    }
    // A delay that ran out just now falls through, so the step begins in the same call, with the
    // whole deltaT.
    if (step.delay > 0) continue;
    step.time -= deltaT;
    const float w = std::clamp(1 - step.time / step.duration, 0.0f, 1.0f);
    if (underwater && !step.doUnderWater) continue;
    // The level is only raised, so several steps, or damage from elsewhere, cannot make the object
    // look less destroyed. The phase is held in 255ths, hence the scaling.
    if (w > float(object->GetDestroyPhase()) * (1.0f / 255.0f)) {
      object->SetDestroyed(w);
      if (step.time > 0) done = false;
    }
  }
}

// Order matters: the entity first moves to its object, since the explosion hits at the entity's
// own position, and the explosion check comes before the effects, so they start in the very step
// it happens.
void DestructionEffects::Simulate(float deltaT, SimulationImportance precision) {
  Object *object = _object.GetLink();
  if (!object) {
    SetDelete();
    return;
  }
  SetTransform(object->Transform());
  CheckExplosion();
  const bool underwater = GLandscape && object->Position().Y() < GLandscape->GetSeaLevel();
  if (!_exploded) return;

  // Starts as true, and every part still running clears it; the entity is deleted only when none
  // did.
  bool done = true;
  const Matrix4P &frame = object->Transform();
  for (LightEffect &light : _lights) {
    if (!light.light) continue;
    // Under water the time drops to 0 at once, unless the element is marked to work there. The
    // light is then released and cannot return if the object surfaces again.
    light.timeToLive = underwater && !light.doUnderWater ? 0.0f : light.timeToLive - deltaT;
    if (light.timeToLive > 0) {
      light.light->SetPosition(frame.FastTransform(light.pos));
      done = false;
    } else {
      light.light = nullptr;
    }
  }
  for (ParticleEffect &particles : _particleSources) {
    // A finished particle source stays in the array and is just no longer simulated; its time goes
    // on falling below 0 without effect.
    particles.timeToLive = underwater && !particles.doUnderWater ? 0.0f : particles.timeToLive - deltaT;
    if (particles.timeToLive > 0) {
      particles.source.Simulate(this, deltaT, precision);
      done = false;
    }
  }
  for (SoundEffect &sound : _sounds) {
    if (!sound.sound) continue;
    if (underwater && !sound.doUnderWater) sound.timeToLive = 0;
    // Tested before the subtraction, unlike the lights: with 1 second left and steps of 0.6, a
    // light ends in the second step, while the sound still plays in it and is released in the
    // third.
    if (sound.timeToLive > 0) {
      sound.timeToLive -= deltaT;
      sound.sound->Simulate(object, deltaT, precision);
      done = false;
    } else {
      sound.sound = nullptr;
    }
  }

  // Damage and gradual destruction wait until no ruin is pending. While one is, CreateRuins has
  // cleared done, so the entity lives on. It is also cleared in the step that makes a ruin, which
  // puts deletion off to a later step.
  if (CreateRuins(done, true)) {
    if (_damageAround.Size() > 0) ApplyDamageAround(object, underwater);
    SimulateDestructPos(object, deltaT, underwater, done);
  }
  if (done) SetDelete();
}

void DestructionEffects::FinishNow() {
  // Marks the explosion as done without performing it, so a later CheckExplosion neither adds
  // lights nor hits.
  _exploded = true;
  for (LightEffect &light : _lights) light.timeToLive = 0;
  for (ParticleEffect &particles : _particleSources) particles.timeToLive = 0;
  for (SoundEffect &sound : _sounds) sound.timeToLive = 0;
  _damageAround.Clear();
  for (DestructPos &step : _destructPos) step.delay = step.time = 0;
  bool finished = true;
  (void)CreateRuins(finished, false);
  // CreateRuins clears the flag for every entry it still had to handle, even one it has just made.
  // With such an entry the deletion is left to the next Simulate, which finds all times at 0.
  if (finished) SetDelete();
}

LSError DestructionEffects::Serialize(ParamArchive &ar) {
  using namespace DestructionEffectsSource;
  PAR_CHECK_AS(Entity::Serialize(ar), SaveBase);
  PAR_CHECK_AS(ar.Serialize("minExplosionFactor", _minExplosionFactor, 1), SaveMinFactor);
  PAR_CHECK_AS(ar.Serialize("maxExplosionFactor", _maxExplosionFactor, 1), SaveMaxFactor);
  // The wrapper lets the archive treat the number as a game time. It is copied back in either
  // direction; when saving this returns the same value.
  Time explosionTime(_explosionTime);
  PAR_CHECK_AS(ar.SerializeTime("explosionTime", explosionTime, 1), SaveExplosionTime);
  _explosionTime = explosionTime.Ms();
  PAR_CHECK_AS(ar.Serialize("exploded", _exploded, 1), SaveExploded);
  PAR_CHECK_AS(ar.SerializeRef("object", _object, 1), SaveObject);
  PAR_CHECK_AS(ar.SerializeRef("owner", _owner, 1), SaveOwner);
  PAR_CHECK_AS(ar.SerializeArrayOfClasses("particleSources", _particleSources, 1), SaveParticleSources);
  PAR_CHECK_AS(ar.SerializeArrayOfClasses("sounds", _sounds, 1), SaveSounds);
  PAR_CHECK_AS(ar.SerializeArrayOfClasses("destructPos", _destructPos, 1), SaveDestructPos);
  // Restricted to one pass so that a light is not added once per pass. Before the explosion
  // nothing is added, as CheckExplosion will do it.
  if (ar.IsLoading() && ar.GetPass() == 2 && _exploded && GScene)
    for (LightEffect &light : _lights)
      if (light.light) GScene->AddLight(light.light);
  return LSOK;
}

int32_t DestructionEffects::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCCreate: return NMTCreateDestructionEffects;
  case NMCUpdateDamage: return -1;
  default: return Entity::GetNMType(messageClass);
  }
}

void DestructionEffects::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCCreate) {
    Entity::DefineMessageFormat(messageClass, format);
    return;
  }
  NetworkMessageCreateDestructionEffects::CreateFormat(format);
  NetworkMessageCreateDestructionEffects::BindMembers(format);
}

int32_t DestructionEffects::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCCreate) return Entity::TransferMsg(context);
  if (!dynamic_cast<NetworkMessageCreateDestructionEffects *>(context.GetNetworkMessage()))
    FailedAssertion(DestructionEffectsSource::File, DestructionEffectsSource::CreateLine,
                    DestructionEffectsSource::CreateExpression);
  // A creation message is read by CreateFromMessage.
  if (!context.IsSending()) return TMOK;
  if (const int32_t e = Entity::TransferMsg(context); TransferFailed(e)) return e;
  const Object *object = _object.GetLink();
  const Object *owner = _owner.GetLink();
  NetworkId objectId = object ? object->GetNetworkId() : NetworkId{};
  NetworkId ownerId = owner ? owner->GetNetworkId() : NetworkId{};
  // A copy is handed to the transfer calls, so the entity's own factors stay as they are.
  DestructionFigures f = _factors;
  if (const TMError e = context.Transfer("object", objectId); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("owner", ownerId); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("intensity", f.intensity); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("interval", f.interval); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("fireIntensity", f.fireIntensity); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("fireInterval", f.fireInterval); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("lifeTime", f.lifeTime); TransferFailed(e)) return e;
  return TMOK;
}

// Rebuilds the effects from the receiver's own config and the sent factors. All items are read and
// tested before Init, so a refused message never leaves a half-built set of effects.
Ref<Entity> DestructionEffects::CreateFromMessage(NetworkMessageContext &context) {
  Ref<Entity> entity = Entity::CreateFromMessage(context);
  auto *effects = dynamic_cast<DestructionEffects *>(entity.GetRef());
  // The world already lists an entity made here: it goes at its next step.
  auto refuse = [&]() -> Ref<Entity> {
    if (entity) entity->SetDelete();
    return nullptr;
  };
  if (!effects) return refuse();
  NetworkId objectId, ownerId;
  DestructionFigures f;
  if (TransferFailed(context.Read("object", objectId)) || TransferFailed(context.Read("owner", ownerId)) ||
      TransferFailed(context.Read("intensity", f.intensity)) || TransferFailed(context.Read("interval", f.interval)) ||
      TransferFailed(context.Read("fireIntensity", f.fireIntensity)) ||
      TransferFailed(context.Read("fireInterval", f.fireInterval)) ||
      TransferFailed(context.Read("lifeTime", f.lifeTime)))
    return refuse();
  // A peer's factor that is no number would reach every effect's values and
  // times.
  for (float value : {f.intensity, f.interval, f.fireIntensity, f.fireInterval, f.lifeTime})
    if (!std::isfinite(value)) return refuse();
  NetworkManager &network = NetworkManager::GetInstance();
  Object *object = objectId == NetworkId{} ? nullptr : network.GetObject(objectId);
  // The object is required, as its type supplies the effect entries; the owner is optional and may
  // stay null.
  const EntityType *type = object ? object->GetDestructionEffectsType() : nullptr;
  if (!type) return refuse();
  Object *owner = ownerId == NetworkId{} ? nullptr : network.GetObject(ownerId);
  // Must come before StartAt, which may explode at once and then needs the lights and the object
  // link. No fallback point is passed on a copy.
  effects->Init(type->GetDestructionEffects(), DynCastEntityAI(owner), object, f, nullptr);
  object->SetDestructionEntity(effects);
  // The earliest time lies behind any clock value, so CheckExplosion runs through within this
  // call. Copies for other objects keep the time of never until a schedule reaches them.
  if (object->IsKindOf(BuildingClassToken)) effects->StartAt(TimeEarliest);
  return entity;
}

// ---- ruins ------------------------------------------------------------------------

void DestructionEffects::AddRuin(const RString &model) {
  RuinEntry entry;
  entry.model = NormalizeModelName(model);
  _ruins.Add(std::move(entry));
}

// A model name that is not empty marks a pending entry. Every way of finishing with an entry, made
// or given up, empties the name, so a failure is logged once and not retried at each step. The
// flag finished is never set to true here; the caller must do that first.
bool DestructionEffects::CreateRuins(bool &finished, bool preload) {
  constexpr int ShapePreloadPriority = 1000;
  constexpr float VerySlowStep = 10.0f;
  constexpr float RebuildRadius = 50.0f;
  Object *destroyed = _object.GetLink();
  VehicleTypeBank &bank = VehicleTypes();
  bool result = true;
  for (RuinEntry &entry : _ruins) {
    if (entry.model.IsEmpty()) continue;
    finished = false;
    // Without the destroyed object there is nowhere to put the ruin.
    if (!destroyed || !GWorld) {
      entry.model = RString();
      continue;
    }
    // An entry that must wait does not stop the loop, so the remaining models are requested in the
    // same step.
    if (preload && !bank.RequestShape(entry.model.Data())) {
      result = false;
      continue;
    }
    Ref<EntityType> type = bank.FindShape(entry.model.Data());
    if (!type) {
      LogReportLine("Failed ruin creation: no type for %s", entry.model.Data());
      entry.model = RString();
      continue;
    }
    if (preload && !type->PreloadShape(ShapePreloadPriority)) {
      result = false;
      continue;
    }
    Ref<Entity> ruin = GWorld->NewVehicleWithID(type->GetName().Data());
    if (!ruin) {
      LogReportLine("Failed ruin creation: type %s", type->GetName().Data());
      entry.model = RString();
      continue;
    }
    // The ruin's model origin goes where the destroyed model's was.
    const Matrix4P &frame = destroyed->Transform();
    // Transforms place the bounding centre, not the model origin. An unrotated object at (100, 0,
    // 100) with its centre at (0, 5, 0) has its origin at (100, -5, 100); a ruin with its centre
    // at (0, 2, 0) is then placed at (100, -3, 100).
    Vector3P origin = destroyed->Position();
    if (const LODShapeWithShadow *shape = destroyed->GetShape()) origin = frame.FastTransform(-shape->BoundingCenter());
    Vector3P position = origin;
    if (const LODShapeWithShadow *shape = ruin->GetShape()) position = origin + frame.Rotate(shape->BoundingCenter());
    Matrix4P placed;
    placed.SetOrientation(frame.Orientation());
    placed.SetPosition(position);
    ruin->SetTransform(placed);
    ruin->SetDestructType(Object::DestructNo);
    // The ruin is placed before it joins a world list. A step above 10 puts it among the very slow
    // vehicles, exactly 10 still among the slow ones.
    if (ruin->GetSimulationPrecision() > VerySlowStep)
      GWorld->VerySlowVehicles().Add(ruin);
    else
      GWorld->SlowVehicles().Add(ruin);
    entry.model = RString();
    entry.ruin = SoftLink<Object>(ruin.GetRef());
  }
  // The area is marked only when no entry waits any more, so that one pass covers all ruins. An
  // object without ruins gets here on its first call.
  if (!result) return false;
  if (_ruinsAreaMarked) return true;
  _ruinsAreaMarked = true;

  // The AI's map is rebuilt around the object while it stands and around
  // the ruins.
  bool any = false;
  Vector3P low, high;
  // Grows a box per axis; the first point sets both corners, since low and high hold nothing
  // usable before that.
  auto cover = [&](const Vector3P &p) {
    if (!any) {
      low = high = p;
      any = true;
      return;
    }
    low = Vector3P(std::min(low.X(), p.X()), std::min(low.Y(), p.Y()), std::min(low.Z(), p.Z()));
    high = Vector3P(std::max(high.X(), p.X()), std::max(high.Y(), p.Y()), std::max(high.Z(), p.Z()));
  };
  if (destroyed && !destroyed->IsDestroyedTreeOrTent() && (destroyed->GetFlags() & Object::FlagStatic))
    cover(destroyed->Position());
  for (const RuinEntry &entry : _ruins)
    if (const Object *ruin = entry.ruin.GetLink()) cover(ruin->Position());
  // Nothing covered, no landscape or no cache means there is nothing to rebuild; the ruins count
  // as handled all the same.
  OperCache *cache = GLandscape && any ? GLandscape->GetOperCache() : nullptr;
  if (!cache) return true;
  int xMin, xMax, zMin, zMax, xMin2, xMax2, zMin2, zMax2;
  // The rectangles around both corners are joined into one. With x from 100 to 180 and the radius
  // of 50, the squares from 50 to 230 are covered, including everything between the corners.
  PosRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, low, RebuildRadius);
  PosRadiusRectangle(*GLandscape, xMin2, xMax2, zMin2, zMax2, high, RebuildRadius);
  xMax = std::max(xMax, xMax2);
  zMax = std::max(zMax, zMax2);
  xMin = std::min(xMin, xMin2);
  zMin = std::min(zMin, zMin2);
  // Both bounds belong to the area. Squares that have no cached field are skipped.
  for (int z = zMin; z <= zMax; ++z)
    for (int x = xMin; x <= xMax; ++x)
      if (OperField *field = cache->FindField(x, z)) cache->RemoveField(field);
  return true;
}

// The second parameter is ignored. Without a type the shape is null and the constructor looks up
// the default type.
Ref<Object> CreateObjectDestructed(EntityType *type, bool) {
  return Ref<Object>(new ObjectDestructed(type ? type->GetShape() : nullptr, type));
}

// Both parameters are ignored: the result has no object until it is loaded or filled by Init, and
// a Simulate before that deletes it.
Ref<Object> CreateDestructionEffects(EntityType *, bool) { return Ref<Object>(new DestructionEffects()); }

#include "lib/Entities/destructionEntities.hpp"

#include <algorithm>
#include <cstdint>

#include "El/Math/random.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"

namespace {

// The type of an internal entity class ("#..."), else the world's default
// entity type. The caller's temporary keeps it alive until the entity
// holds it.
Ref<EntityType> DestructionEntityType(const char *name) {
  if (Ref<EntityType> type = VehicleTypes().New(name)) return type;
  return GWorld ? GWorld->GetDefaultEntityType() : nullptr;
}

CreateObjectId NextDestructionEntityId() {
  return GLandscape ? GLandscape->NextVehicleCreateId() : CreateObjectId{};
}

} // namespace

void TimedEffect::StartAt(int32_t time) {
  constexpr int64_t Lead = 30000;
  if (int64_t(_nextTime) - int64_t(time) > Lead) _nextTime = time;
  Update();
}

DestructionFigures DestructionEffectFigures(float content, float size) {
  constexpr float MaxSize = 10.0f, MaxContent = 1000.0f;
  const float q = std::min(size, MaxSize);
  float x = std::min(content, MaxContent);
  if (!(x > 0)) x = GRandGen.NextFloat() * 100.0f - 80.0f;
  const float r2 = GRandGen.NextFloat();
  DestructionFigures f;
  if (x > 0) {
    f.fireIntensity = q * 0.3f + x * 0.005f;
    f.intensity = q * 0.6f + x * 0.005f;
    f.lifeTime = (r2 + 0.5f) * (q * 0.1f + x * 0.001f) * 60.0f;
  } else {
    f.fireIntensity = 0;
    f.intensity = q * 0.3f;
    f.lifeTime = (r2 + 0.5f) * q * 0.1f * 60.0f;
  }
  f.fireInterval = f.fireIntensity * 0.03f;
  f.interval = f.intensity * 0.03f;
  return f;
}

// ---- collapse ----------------------------------------------------------------------

ObjectDestructed::ObjectDestructed(Object *object, float duration)
    : Entity(nullptr, DestructionEntityType("#objectdestructed").GetRef(), NextDestructionEntityId()), _object(object),
      _duration(duration) {
  if (object) _fraction = float(object->GetDestroyPhase()) * (1.0f / 255.0f);
}

void ObjectDestructed::Simulate(float deltaT, SimulationImportance precision) {
  Object *object = _object.GetLink();
  if (!object) {
    SetDelete();
    return;
  }
  _fraction = _duration > 0 ? std::min(_fraction + deltaT / _duration, 1.0f) : 1.0f;
  object->SetDestroyed(_fraction);
  if (_fraction >= 1.0f) SetDelete();
}

// ---- burning effects ---------------------------------------------------------------

DestructionEffects::DestructionEffects()
    : Entity(nullptr, DestructionEntityType("#destructioneffects").GetRef(), NextDestructionEntityId()) {}

DestructionEffects::DestructionEffects(const AutoArray<DestructionEffectRecord> &effects, EntityAI *killer,
                                       Object *object, const DestructionFigures &figures, bool finish,
                                       const Vector3P &modelPoint)
    : DestructionEffects() {
  _effects = effects;
  _killer = SoftLink<Object>(killer);
  _object = SoftLink<Object>(object);
  _figures = figures;
  _modelPoint = modelPoint;
  _finish = finish;
}

// ---- smoke -------------------------------------------------------------------------

SmokeSourceOnVehicle::SmokeSourceOnVehicle(const ParamEntryPtr &cloudlet, float size1, float size2,
                                           EntityAI *killer, Object *vehicle, const Vector3P &modelPoint)
    : Entity(nullptr, DestructionEntityType("#smokesource").GetRef(), NextDestructionEntityId()), _cloudlet(cloudlet),
      _size1(size1), _size2(size2), _killer(killer), _vehicle(vehicle), _modelPoint(modelPoint) {}

void SmokeSourceOnVehicle::SetTiming(float interval, float timeA, float timeB) {
  _interval = interval;
  _timeA = timeA;
  _timeB = timeB;
}

Ref<Object> CreateObjectDestructed(EntityType *, bool) { return Ref<Object>(new ObjectDestructed(nullptr, 0)); }

Ref<Object> CreateDestructionEffects(EntityType *, bool) { return Ref<Object>(new DestructionEffects()); }

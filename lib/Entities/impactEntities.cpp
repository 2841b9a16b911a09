/*
 * Creates the explosion and debris entities and registers the creators through which explosions,
 * craters and marks on vehicles are made by slot. Types come from the type bank by internal name,
 * with the world's default type as the fallback. An explosion lives as long as its effect source,
 * which its simulation step advances until it reports the end. Debris is fully placed before the
 * world receives it.
 */
#include "lib/Entities/impactEntities.hpp"

#include <algorithm>
#include <limits>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/world.hpp"

namespace {

int GBloodSetting = 1;

// The type of an internal entity class ("#..."), else the world's default
// entity type.
Ref<EntityType> ImpactEntityType(const char *name) {
  if (name)
    if (Ref<EntityType> type = VehicleTypes().New(name)) return type;
  // Null when no world exists yet, so the entity constructors can be handed a null type.
  return GWorld ? GWorld->GetDefaultEntityType() : nullptr;
}

// The creator rows "explosion", "crater" and "crateronvehicle"; filled
// before the main function (the slots are constant-initialised).
[[maybe_unused]] const bool ImpactCreatorsRegistered = [] {
  RegisterEntityCreator(EntityCreatorSlot::Explosion,
                        [](EntityType *, bool) -> Ref<Object> { return Ref<Object>(new Explosion()); });
  RegisterEntityCreator(EntityCreatorSlot::Crater, [](EntityType *type, bool) -> Ref<Object> {
    // A type passed by the caller wins; the internal one is looked up only when none is given.
    const Ref<EntityType> crater = type ? Ref<EntityType>(type) : ImpactEntityType("#crater");
    return Ref<Object>(new Crater(crater.GetRef()));
  });
  RegisterEntityCreator(EntityCreatorSlot::CraterOnVehicle, [](EntityType *type, bool) -> Ref<Object> {
    const Ref<EntityType> mark = type ? Ref<EntityType>(type) : ImpactEntityType("#crateronvehicle");
    return Ref<Object>(new CraterOnVehicle(mark.GetRef()));
  });
  return true;
}();

} // namespace

int BloodSetting() { return GBloodSetting; }
void SetBloodSetting(int value) { GBloodSetting = value; }

Explosion::Explosion(const RString &effects, float intensity)
    : Entity(nullptr, ImpactEntityType("#explosion").GetRef(), CreateObjectId{}), _effectsName(effects),
      _intensity(intensity) {
  SetSimulationPrecision(0.2f);
  if (effects.IsEmpty()) return;
  const float i = intensity;
  // With i = 2 the factors are 1.2, 0.036, 0.6, 0.018 and 2.
  _effects.Init(effects, this, EffectValueContext(0, std::numeric_limits<float>::quiet_NaN()), 0.6f * i,
                std::max(0.018f * i, std::min(i, 0.1f) * 0.001f), 0.3f * i, 0.009f * i, i);
}

void Explosion::Simulate(float deltaT, SimulationImportance precision) {
  // The test on precision comes first, so at a level beyond 2 the effects are not stepped again
  // before the entity is marked.
  if (precision > 2 || _effects.Simulate(deltaT, precision)) MarkForDelete();
}

LSError Explosion::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), "base::Serialize(ar)");
  PAR_CHECK_AS(ar.SerializeObject("effects", _effects, 1), "ar.Serialize(\"effects\", _effects, 1)");
  return LSOK;
}

Debris::Debris(EntityType *type, int kind) : Entity(nullptr, type, CreateObjectId{}), _kind(kind) {}

Ref<Entity> CreateDebris(int kind, const Matrix4P &frame, const Vector3P &velocity) {
  // Kind 0 means no debris and stays silent, whereas kind 2, for example, is reported.
  if (kind == 0) return nullptr;
  if (kind != 1 && kind != 3) {
    LogReportLine("Bad effect kind");
    return nullptr;
  }
  Ref<Entity> debris(new Debris(ImpactEntityType(nullptr).GetRef(), kind));
  debris->SetTransform(frame);
  debris->SetSpeed(velocity);
  // Without a world the piece is still returned, and the caller's reference is then the one that
  // keeps it alive.
  if (GWorld) GWorld->AddVehicle(debris.GetRef());
  return debris;
}

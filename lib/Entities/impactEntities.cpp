#include "lib/Entities/impactEntities.hpp"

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
  return GWorld ? GWorld->GetDefaultEntityType() : nullptr;
}

// The creator rows "explosion", "crater" and "crateronvehicle"; filled
// before the main function (the slots are constant-initialised).
[[maybe_unused]] const bool ImpactCreatorsRegistered = [] {
  RegisterEntityCreator(EntityCreatorSlot::Explosion,
                        [](EntityType *, bool) -> Ref<Object> { return Ref<Object>(new Explosion()); });
  RegisterEntityCreator(EntityCreatorSlot::Crater, [](EntityType *type, bool) -> Ref<Object> {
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

Explosion::Explosion() : Entity(nullptr, ImpactEntityType(nullptr).GetRef(), CreateObjectId{}) {}

Explosion::Explosion(const RString &effects, Object *shooter, float intensity) : Explosion() {
  _effects = effects;
  _shooter = SoftLink<Object>(shooter);
  _intensity = intensity;
}

Debris::Debris(EntityType *type, int kind) : Entity(nullptr, type, CreateObjectId{}), _kind(kind) {}

Ref<Entity> CreateDebris(int kind, const Matrix4P &frame, const Vector3P &velocity) {
  if (kind == 0) return nullptr;
  if (kind != 1 && kind != 3) {
    LogReportLine("Bad effect kind");
    return nullptr;
  }
  Ref<Entity> debris(new Debris(ImpactEntityType(nullptr).GetRef(), kind));
  debris->SetTransform(frame);
  debris->SetSpeed(velocity);
  if (GWorld) GWorld->AddVehicle(debris.GetRef());
  return debris;
}

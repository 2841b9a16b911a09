#include "lib/Entities/invisibleVehicle.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/sceneInterface.hpp"

namespace {

// The marker is three times the size of its model.
constexpr float MarkerScale = 3.0f;

// The factory's and the creator's rows of "invisible"; filled before the
// main function (the slots are constant-initialised, so the order of static
// initialisers does not matter).
[[maybe_unused]] const bool InvisibleVehicleRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::Invisible,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new InvisibleVehicleType(cls); });
  RegisterEntityCreator(EntityCreatorSlot::Invisible, [](EntityType *type, bool) -> Ref<Object> {
    return Ref<Object>(new InvisibleVehicle(dynamic_cast<EntityAIType *>(type)));
  });
  return true;
}();

} // namespace

void InvisibleVehicleType::InitShape() {
  if (ModelInUse()) EntityAIType::InitShape();
}

InvisibleVehicle::InvisibleVehicle(EntityAIType *type) : Person(type, true) {
  SetUnit(new AIUnit(this));
}

void InvisibleVehicle::DrawDiags() {
  if (!GScene) return;
  Ref<ObjectColored> marker = new ObjectColored(GScene->GetMarkerModel(), CreateObjectId{});
  marker->SetPosition(GetPosition());
  marker->SetScale(MarkerScale);
  marker->SetConstantColor(UnpackColor(InvisibleMarkerColor));
  GScene->AddDiagObject(marker, false);
}

void InvisibleVehicle::StartGetInActivity(EntityAI *vehicle, int position, Turret *turret, int cargoIndex) {
  FailedCheck(InvisibleVehicleSource::File, InvisibleVehicleSource::CrewLine, InvisibleVehicleSource::CrewMessage);
}

ActionContextBase *InvisibleVehicle::StartUIActionActivity(const UIAction &action) {
  FailedCheck(InvisibleVehicleSource::File, InvisibleVehicleSource::ActionLine, InvisibleVehicleSource::ActionMessage);
  return nullptr;
}

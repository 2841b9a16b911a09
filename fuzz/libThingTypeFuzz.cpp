// Thing types from configuration text: each class of "CfgVehicles" made by
// the type bank (a "thing" class gives a thing, a "thingeffect" class a
// light effect thing, with keys of any value and arrays of any size), and
// the made entity simulated once on a flat landscape, its step length and
// speed taken from the tail of the input.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/GroundVehicles/thing.hpp"
#include "lib/GroundVehicles/thingEffectLight.hpp"
#include "lib/World/world.hpp"

namespace {

// The world and small landscape the things are made in, on the engine of
// the run; kept for the program's life.
struct ThingFuzzWorld {
  ThingFuzzWorld() {
    world = new World();
    GWorld = world;
    land = new Landscape(GEngine, world, true);
    GLandscape = land;
    (void)land->SetDimensions(8, 8, 8, 8, Landscape::DefaultLandGrid);
  }
  World *world;
  Landscape *land;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithConfigInput(data, size, [&] {
    static ThingFuzzWorld *fixture = new ThingFuzzWorld();
    (void)fixture;
    FuzzBytes bytes = FuzzLastBytes(data, size, 16);
    ForFuzzConfigClasses("CfgVehicles", 4, [&](const ParamEntryPtr &cls) {
      Ref<EntityType> type = VehicleTypes().New(cls->GetName().Data());
      if (!dynamic_cast<ThingType *>(type.GetRef())) return;
      Ref<Object> made = NewNonAIVehicle(type, true);
      auto *entity = dynamic_cast<Entity *>(made.GetRef());
      if (!entity) return;
      entity->Move(Matrix4P(M3Identity, Vector3P(100, bytes.SmallOrAnyFloat(0.25f), 100)));
      entity->SetSpeed(Vector3P(bytes.SmallOrAnyFloat(1), bytes.SmallOrAnyFloat(1), bytes.SmallOrAnyFloat(1)));
      if (auto *thing = dynamic_cast<Thing *>(entity)) thing->OnMoved();
      entity->Simulate(float(bytes.Byte() % 16) * 0.02f, 0);
      entity->Sound(false, 0.1f);
    });
  });
}

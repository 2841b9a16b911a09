// Thing types from configuration text: each class of "CfgVehicles" made by
// the type bank (a "thing" class gives a thing, a "thingeffect" class a
// light effect thing, with keys of any value and arrays of any size), and
// the made entity simulated once on a flat landscape, its step length and
// speed taken from the tail of the input.
#include <cstdint>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/GroundVehicles/thing.hpp"
#include "lib/GroundVehicles/thingEffectLight.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

struct ThingFuzzWorld {
  ThingFuzzWorld() {
    GEngine = new EngineDummy();
    world = new World();
    GWorld = world;
    land = new Landscape(GEngine, world, true);
    GLandscape = land;
    (void)land->SetDimensions(8, 8, 8, 8, Landscape::DefaultLandGrid);
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
  }
  World *world;
  Landscape *land;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ThingFuzzWorld *fixture = new ThingFuzzWorld();
  (void)fixture;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  VehicleTypes().Clear();
  Pars().Clear();
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    VehicleTypes().Init();
    FuzzBytes bytes(data + (size > 16 ? size - 16 : 0), size > 16 ? 16 : size);
    ParamEntryPtr vehicles = Pars().FindEntry("CfgVehicles");
    for (int i = 0; vehicles && vehicles->IsClass() && i < vehicles->GetEntryCount() && i < 4; ++i) {
      ParamEntryPtr cls = vehicles->GetEntry(i);
      if (!cls || !cls->IsClass()) continue;
      Ref<EntityType> type = VehicleTypes().New(cls->GetName().Data());
      if (!dynamic_cast<ThingType *>(type.GetRef())) continue;
      Ref<Object> made = NewNonAIVehicle(type, true);
      auto *entity = dynamic_cast<Entity *>(made.GetRef());
      if (!entity) continue;
      entity->Move(Matrix4P(M3Identity, Vector3P(100, bytes.SmallOrAnyFloat(0.25f), 100)));
      entity->SetSpeed(Vector3P(bytes.SmallOrAnyFloat(1), bytes.SmallOrAnyFloat(1), bytes.SmallOrAnyFloat(1)));
      if (auto *thing = dynamic_cast<Thing *>(entity)) thing->OnMoved();
      entity->Simulate(float(bytes.Byte() % 16) * 0.02f, 0);
      entity->Sound(false, 0.1f);
    }
  }
  VehicleTypes().Clear();
  Pars().Clear();
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}

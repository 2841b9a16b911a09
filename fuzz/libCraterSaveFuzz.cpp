// Saved state of craters and hit marks: an archive (text, or binary where
// any float survives) with any smoke, crater, effect source and attachment
// keys, loaded in both passes into a crater or a crater on a vehicle (the
// first byte picks), then stepped ten times. The world finds the one
// vehicle for every saved identity.
#include <cstdint>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/saveFuzzWorld.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Smokes/crater.hpp"
#include "lib/Smokes/particleSourceTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  RegisterSimpleExpressions();
  World *previousWorld = GWorld;
  {
    savefuzz::OneObjectWorld world;
    GWorld = &world;
    Glob().time = 0;
    GRandGen = RandomGenerator(0, 3);
    CrtSRand(1);
    Ref<savefuzz::FuzzEntityType> type = new savefuzz::FuzzEntityType();
    Ref<Entity> vehicle = new Entity(nullptr, type, CreateObjectId{});
    world.object = vehicle;
    Ref<Crater> crater;
    if (data[0] & 1)
      crater = new CraterOnVehicle(VehicleTypes().New("#crateronvehicle"));
    else
      crater = new Crater(VehicleTypes().New("#crater"));
    const bool binary = data[0] & 2;
    std::vector<uint8_t> bytes(data + 1, data + size);
    QIStrStream in(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    ParamArchiveLoad ar(in, nullptr, binary);
    if (ar.IsLoaded()) {
      FuzzLoadBothPasses(ar, *crater);
      for (int step = 0; step < 10; ++step) crater->Simulate(0.25f, step % 3);
    }
    crater = nullptr;
    world.object = nullptr;
    EffectsSourceTypes().Clear();
    ParticleSourceTypes().Clear();
    Pars().Clear();
    GWorld = previousWorld;
  }
  GFrameFunctions = previousFrame;
  return 0;
}

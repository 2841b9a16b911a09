// A world's "Sounds" class from configuration text ("sounds" arrays,
// subclasses, "simulation" strings and "position" arrays) through the
// creation of the world's sound sources on a 16 x 16 landscape of generated
// terrain; the sources go to the lists of a world that is emptied after
// every run.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {
constexpr int SoundFuzzRange = 16;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  GEngine = engine;
  static World *world = new World();
  {
    ParamFile file;
    if (file.ParseText(reinterpret_cast<const char *>(data), size, "sounds.cpp") == LSOK) {
      ParamEntryPtr sounds = file.FindEntry("Sounds");
      Landscape land(engine, world, true);
      if (sounds && land.SetDimensions(SoundFuzzRange, SoundFuzzRange, SoundFuzzRange, SoundFuzzRange,
                                       Landscape::DefaultLandGrid)) {
        for (int z = 0; z < SoundFuzzRange; ++z)
          for (int x = 0; x < SoundFuzzRange; ++x) land.SetHeight(x, z, float((x * 7 + z * 3) % 11) - 2.0f);
        land.InitSoundSources(*sounds);
      }
    }
  }
  world->SlowVehicles().Clear();
  world->VerySlowVehicles().Clear();
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}

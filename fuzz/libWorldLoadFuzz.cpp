// A world file of arbitrary bytes through Landscape::LoadData: the binary
// form, else the editable form, into one landscape made once. Inputs whose
// header asks for more than 64 land squares or 256 terrain vertices per
// side, or a world wider than 100 km, are passed over, so the run stays at
// the sizes of the seeds; a loaded world is used as the converter uses it
// (geography) and its objects are released.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "fuzz/fuzzWorldFile.hpp"
#include "fuzz/worldFuzzLimits.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

struct WorldLoadFuzzWorld {
  QuietFrame frame;
  EngineDummy engine;
  std::unique_ptr<Landscape> land;
  WorldLoadFuzzWorld() {
    GFrameFunctions = &frame;
    GEngine = &engine;
    [[maybe_unused]] bool parsed =
        worldtest::SetWorldConfig({{"DefaultWorld", {{"LandGrid", "50"}, {"minTreesInForestSquare", "8"}}}});
    land = std::make_unique<Landscape>(&engine, nullptr, true);
    GLandscape = land.get();
  }
};

int32_t ReadInt(const uint8_t *data, size_t size, size_t offset) {
  int32_t value = 0;
  if (offset + sizeof value <= size) std::memcpy(&value, data + offset, sizeof value);
  return value;
}

bool Within(int32_t value, int32_t limit) { return value <= limit; }

// The sizes the header asks for are small enough for a quick run.
bool SmallWorld(const uint8_t *data, size_t size) {
  if (size >= 4 && std::memcmp(data, "OPRW", 4) == 0)
    return Within(ReadInt(data, size, 8), WorldFuzzMaxLand) && Within(ReadInt(data, size, 12), WorldFuzzMaxLand) &&
           Within(ReadInt(data, size, 16), WorldFuzzMaxTerrain) && Within(ReadInt(data, size, 20), WorldFuzzMaxTerrain) &&
           WorldFuzzExtentSmall(data, size, ReadInt(data, size, 8), 24);
  if (size >= 4 && data[0] >= '2' && data[0] <= '8' && std::memcmp(data + 1, "WVR", 3) == 0) {
    const bool separateTerrain = data[0] >= '5';
    return Within(ReadInt(data, size, 4), WorldFuzzMaxLand) && Within(ReadInt(data, size, 8), WorldFuzzMaxLand) &&
           (!separateTerrain ||
            (Within(ReadInt(data, size, 12), WorldFuzzMaxTerrain) && Within(ReadInt(data, size, 16), WorldFuzzMaxTerrain) &&
             WorldFuzzExtentSmall(data, size, ReadInt(data, size, 4), 20)));
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!SmallWorld(data, size)) return 0;
  static WorldLoadFuzzWorld *world = new WorldLoadFuzzWorld();
  Landscape &land = *world->land;
  const std::string path = FuzzWorldFilePath("ct-world-load-fuzz-");
  if (!Platform::WriteFileAtomic(path, data, size)) return 0;
  ParamEntryPtr cls = Pars() >> "CfgWorlds" >> "DefaultWorld";
  if (land.LoadData(path.c_str(), cls.GetPointer()) == 0) {
    land.RemoveMountLocations();
    land.InitGeography();
  }
  // The lists go before the models they hold; the next input starts from
  // the sizes its file gives.
  land.ResetObjects();
  land.ReleaseObjectIndex();
  land.CreateObjectListCaches();
  GShapes().ClearCache();
  return 0;
}

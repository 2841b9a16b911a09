// A whole binary world file ("OPRW", any version) read into a landscape
// from memory, then every square's object list and map-object list used.
// Files whose header names more than 64 land squares or 256 terrain
// vertices per side, or a world wider than 100 km, are skipped, to keep
// every input's grids small; any smaller square size is fed as the file
// gives it, so the sizes derived from the world's extent meet tiny squares
// and every size up to that extent. A version 3
// file takes its land grid from the world class.
#include <cstdint>
#include <cstring>
#include <memory>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/worldFuzzLimits.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// The engine, the configuration and a landscape, made once: every input
// starts from the loader's SetDimensions, which drops the lists, indexes
// and the world file of the input before.
struct WorldFuzzSetup {
  QuietFrame frame;
  EngineDummy engine;
  std::unique_ptr<Landscape> land;
  WorldFuzzSetup() {
    GFrameFunctions = &frame;
    GEngine = &engine;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {{"LandGrid", "50"}}}});
    land = std::make_unique<Landscape>(&engine, nullptr, true);
    GLandscape = land.get();
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 28) return 0;
  int32_t ranges[4];
  std::memcpy(ranges, data + 8, sizeof ranges);
  for (int i = 0; i < 4; ++i)
    if (ranges[i] < 0 || ranges[i] > (i < 2 ? WorldFuzzMaxLand : WorldFuzzMaxTerrain)) return 0;
  // Past the magic, the version and the four ranges: the square size.
  if (!WorldFuzzExtentSmall(data, size, ranges[0], 24)) return 0;
  static WorldFuzzSetup *setup = new WorldFuzzSetup();
  Landscape &land = *setup->land;

  // Only the old form needs the world class (its set-up is slow); the
  // other forms store their land grid after the ranges.
  int32_t version = 0;
  std::memcpy(&version, data + 4, sizeof version);
  const ParamEntryPtr cls = Pars() >> "CfgWorlds" >> "DefaultWorld";
  land.GetLocations().Clear();
  QIStrStream in(data, uint32_t(size));
  SerializeBinStream f(&in);
  land.SerializeBin(f, version == 3 ? cls.operator->() : nullptr);
  const int range = land.GetLandRange();
  for (int x = 0; x < range; ++x)
    for (int z = 0; z < range; ++z) {
      ObjectListUsed used = land.UseObjects(x, z);
      for (int i = 0; i < used.Size(); ++i)
        if (!used[i]) __builtin_trap();
      MapObjectListUsed maps = land.UseMapObjects(x, z);
    }
  // The lists go before the models they hold.
  land.ReleaseObjectIndex();
  land.CreateObjectListCaches();
  GShapes().ClearCache();
  return 0;
}

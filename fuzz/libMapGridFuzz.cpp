// Grid references: the input is configuration text whose class "World"
// holds a "Grid" class of any offsets, steps and formats; its levels are
// loaded into a world of 256 x 256 squares of 50 m, then the grid
// references of positions inside, far outside and not numbers at all are
// written, and every level's column and row patterns format the extreme
// numbers.
#include <cstdint>
#include <limits>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldConfigTables.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngine(0, [&] {
    static World *world = new World();
    static Landscape *land = [] {
      auto *made = new Landscape(GEngine, nullptr, true);
      (void)made->SetDimensions(256, 256, 256, 256, 50.0f);
      return made;
    }();
    ParamFile file;
    if (file.ParseText(reinterpret_cast<const char *>(data), size, "grid.cpp") != LSOK) return;
    ParamEntryPtr worldClass = file.FindEntry("World");
    if (!worldClass || !worldClass->IsClass()) return;
    World *previousWorld = GWorld;
    Landscape *previousLandscape = GLandscape;
    GWorld = world;
    GLandscape = land;
    world->LoadMapInfo(*worldClass);
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    const float coordinates[] = {0, 455, 4550, 12800, -1, 1e30f, -1e30f, NaN};
    size_t total = 0;
    for (float x : coordinates)
      for (float z : coordinates) total += size_t(PositionToGrid(Vector3P(x, 0, z)).GetLength());
    for (const GridInfo &level : world->GridInfos()) {
      for (int32_t n : {0, 1, -1, 45, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        std::string text;
        FormatGridNumber(text, level.formatX.Data(), n);
        FormatGridNumber(text, level.formatY.Data(), n);
        total += text.size();
      }
    }
    (void)total;
    GWorld = previousWorld;
    GLandscape = previousLandscape;
  });
}

// The export of a world as an enhanced metafile, over a world of 32 land
// squares of 50 m (terrain range 64) whose heights, map object types,
// corner points and forest densities come from the input (NaN and huge
// values among them), written into a folder of the run's own. The file
// always ends with the end-of-file record, or is not there at all.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Es/Platform/enhancedMetafile.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Ui/staticMap.hpp"

namespace {

std::unique_ptr<MapObject> FuzzExportObject(FuzzBytes &in) {
  const int32_t type = in.Byte() % (NMapTypes + 2);
  switch (in.Byte() % 4) {
  case 0: return std::make_unique<MapObjectWithPos>(type, in.EdgeFloat(), in.EdgeFloat());
  case 1: {
    MapRectCorners c{in.EdgeFloat(), in.EdgeFloat(), in.EdgeFloat(), in.EdgeFloat(),
                     in.EdgeFloat(), in.EdgeFloat(), in.EdgeFloat(), in.EdgeFloat()};
    return std::make_unique<MapObjectWithRectColored>(type, c, PackedColor(uint32_t(in.Int())));
  }
  case 2: return std::make_unique<MapObjectWithLine>(type, in.EdgeFloat(), in.EdgeFloat(), in.EdgeFloat(), in.EdgeFloat());
  default: {
    MapForestCell cell;
    cell.x = in.Byte(), cell.z = in.Byte(), cell.cellsX = in.Byte(), cell.cellsZ = in.Byte();
    for (float &d : cell.density) d = in.EdgeFloat();
    return std::make_unique<MapObjectForest>(in.Byte() & 1 ? MapForest : MapRocks, cell);
  }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngine(0, [&] {
    static const std::string folder = [] {
      char name[] = "/tmp/mapExportFuzzXXXXXX";
      if (!mkdtemp(name)) __builtin_trap();
      return std::string(name);
    }();
    auto land = std::make_unique<Landscape>(GEngine, nullptr, true);
    if (!land->SetDimensions(32, 32, 64, 64, 50.0f)) return;
    FuzzBytes in(data, size);
    for (int i = 0; i < 40 && in.More(); ++i) land->SetHeight(in.Byte() % 65, in.Byte() % 65, in.EdgeFloat());
    for (int i = 0; i < 30 && in.More(); ++i) {
      const int x = in.Byte() % 32, z = in.Byte() % 32;
      if (!land->GetMapObjectList(x, z)) land->SetMapObjectList(x, z, new MapObjectListFull());
      land->GetMapObjectList(x, z)->Add(FuzzExportObject(in));
    }
    Landscape *previous = GLandscape;
    GLandscape = land.get();
    const std::string path = folder + "/world.emf";
    std::remove(path.c_str());
    CStaticMap::ExportMap(RString(path.c_str()), in.Byte() & 1);
    GLandscape = previous;
    if (FILE *file = std::fopen(path.c_str(), "rb")) {
      std::vector<uint8_t> bytes;
      for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
      std::fclose(file);
      const size_t n = bytes.size();
      if (n < 20 || bytes[n - 20] != Platform::EnhancedMetafile::RecordEndOfFile || bytes[n - 16] != 20)
        __builtin_trap();
    }
  });
}

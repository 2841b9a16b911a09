// One land square's object-list range and map-object range of a world file,
// read through UseObjects and UseMapObjects on a 4 x 4 landscape. Input:
// byte 0 the file version (3 + byte mod 22), byte 1 the number of model
// names (mod 8), bytes 2 and 3 the length of the object range
// (little-endian, cut to what follows); the object range, then the
// map-object range. Every object read has a finite transform and lies in the
// square's list; the list is cached when its handle goes.
#include <cstdint>
#include <memory>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "fuzz/fuzzWorldFile.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Landscape/objectListCache.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Landscape/objectRecordWriter.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int FuzzSquareX = 1, FuzzSquareZ = 2;

// The engine, the configuration and a landscape, made once: every input
// starts from SetDimensions, which drops the indexes, the world file, the
// cached lists and every list of the grids.
struct StreamedFuzzWorld {
  QuietFrame frame;
  EngineDummy engine;
  std::unique_ptr<Landscape> land;
  StreamedFuzzWorld() {
    GFrameFunctions = &frame;
    GEngine = &engine;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    land = std::make_unique<Landscape>(&engine, nullptr, true);
    GLandscape = land.get();
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  static StreamedFuzzWorld *world = new StreamedFuzzWorld();
  Landscape &land = *world->land;

  const int version = 3 + data[0] % 22;
  const int names = data[1] % 8;
  size_t objectBytes = size_t(data[2]) | size_t(data[3]) << 8;
  data += 4;
  size -= 4;
  if (objectBytes > size) objectBytes = size;

  objrecord::WorldFileBuilder builder(4, version);
  for (int i = 0; i < names; ++i) builder.modelNames.push_back("data\\fuzz" + std::to_string(i) + ".p3d");
  builder.Objects(FuzzSquareX, FuzzSquareZ).Raw(data, objectBytes);
  builder.MapObjects(FuzzSquareX, FuzzSquareZ).Raw(data + objectBytes, size - objectBytes);
  const std::string file = builder.Build();
  const std::string path = FuzzWorldFilePath("ct-streamed-lists-fuzz-");
  if (Platform::WriteFileAtomic(path, file.data(), file.size()) && land.SetDimensions(4, 4, 8, 8, 50) &&
      builder.Hand(land, path.c_str())) {
    ObjectListFull *list = nullptr;
    {
      ObjectListUsed used = land.UseObjects(FuzzSquareX, FuzzSquareZ);
      list = used.GetList();
      for (int i = 0; i < used.Size(); ++i)
        if (!used[i]->Transform().IsFinite()) __builtin_trap();
      if (list && used.IsCounted() && list->GetUsed() != 1) __builtin_trap();
    }
    if (list && land.GetObjectList(FuzzSquareX, FuzzSquareZ) == list && list->Size() > 0 && !list->IsInList())
      __builtin_trap();
    { MapObjectListUsed maps = land.UseMapObjects(FuzzSquareX, FuzzSquareZ); }
    land.ResetObjects();
    // The lists go before the models they hold.
    land.ReleaseObjectIndex();
    land.CreateObjectListCaches();
  }
  GShapes().ClearCache();
  return 0;
}

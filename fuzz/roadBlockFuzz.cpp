// The road block of the binary world file read by RoadNet::SerializeBin over
// a landscape without objects. Input: byte 0 the land range (1 + byte mod
// 64, rounded down to a power of two), byte 1 the file version (15 + byte
// mod 10), then the block. A read network holds at most four points per
// element and its links stay inside the network; a refused block leaves no
// list behind.
#include <cstdint>
#include <memory>

#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

struct RoadFuzzWorld {
  QuietFrame frame;
  EngineDummy engine;
  std::unique_ptr<Landscape> land;
  RoadFuzzWorld() {
    GFrameFunctions = &frame;
    GEngine = &engine;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    land = std::make_unique<Landscape>(&engine, nullptr, true);
    GLandscape = land.get();
  }
};

int RoadFuzzRange(uint8_t byte) {
  int range = 1;
  while (range * 2 <= 1 + byte % 64) range *= 2;
  return range;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  static RoadFuzzWorld *world = new RoadFuzzWorld();
  Landscape &land = *world->land;
  const int range = RoadFuzzRange(data[0]);
  const int version = 15 + data[1] % 10;
  if (!land.SetDimensions(range, range, range, range, 50)) return 0;

  QIStrStream in(data + 2, uint32_t(size - 2));
  SerializeBinStream f(&in);
  f.SetVersion(version);
  RoadNet &net = land.CreateRoadNet();
  net.SerializeBin(f, land);
  for (int x = 0; x < net.GetRange(); ++x)
    for (int z = 0; z < net.GetRange(); ++z) {
      const RoadList *list = net.GetList(x, z);
      if (list && f.GetError() != LSOK) __builtin_trap();
      for (int e = 0; list && e < list->Size(); ++e) {
        const RoadLink *link = (*list)[e];
        if (link->NConnections() < 0 || link->NConnections() > RoadLink::MaxConnections) __builtin_trap();
        for (int i = 0; i < link->NConnections(); ++i)
          if (const RoadLink *other = link->Connection(i))
            if (other->NConnections() > RoadLink::MaxConnections) __builtin_trap();
        (void)link->GetKind();
      }
    }
  land.DestroyRoadNet();
  GShapes().ClearCache();
  return 0;
}

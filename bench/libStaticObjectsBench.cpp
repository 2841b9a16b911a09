// Static objects of a world, in objects/s: Landscape::NewObject for 200,000
// objects over 256 x 256 land squares (150,000 spread evenly, 50,000 in 50
// dense squares of 1,000), with their 40 models already in the shape bank,
// beside ObjectListFull::Add alone of the same objects made beforehand with
// their ids computed beforehand. Both go square by square, as a world file
// stores its objects, and time each square: the counter
// worst_square_ns_per_object is the slowest square's time per object (the
// least of the rounds, so that one preempted square does not count; for a
// square of 3 objects the two clock reads add a few ns).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/lib/Engine/quietFrame.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int Range = 256;
constexpr int SpreadCount = 150000;
constexpr int DenseSquares = 50, DensePerSquare = 1000;
constexpr int ObjectCount = SpreadCount + DenseSquares * DensePerSquare;
constexpr int ModelCount = 40;
constexpr float Grid = 50.0f;
constexpr uint32_t LoadFlags = 2;


constexpr const char *BenchWorldConfig = R"(
class CfgWorlds { class DefaultWorld {
  midDetailTexture = ""; seaTexture = ""; class Rain { texture = ""; };
  seaMaterial = ""; shoreMaterial = ""; shoreFoamMaterial = ""; shoreWetMaterial = "";
  clouds[] = {"", "", "", ""};
  clutterGrid = 1; clutterDist = 50; noDetailDist = 40; fullDetailDist = 10;
}; };
class CfgSurfaces { class Water { files = "water"; rough = 0; dust = 0; soundEnviron = "water"; }; };
)";

// One object of the world file: its id, model, transform and square.
struct BenchRecord {
  int id;
  int model;
  Matrix4P transform;
  int x, z;
};

// The records sorted by square, and where each square's run ends.
struct BenchWorld {
  QuietFrame quiet;
  AppFrameFunctions *previous = GFrameFunctions;
  EngineDummy engine;
  World world;
  std::unique_ptr<Landscape> land;
  std::vector<std::string> names;
  std::vector<Ref<LODShapeWithShadow>> models;
  std::vector<BenchRecord> records;
  std::vector<size_t> squareEnds;

  BenchWorld() {
    GFrameFunctions = &quiet;
    GEngine = &engine;
    Pars().Clear();
    (void)Pars().ParseText(BenchWorldConfig, std::strlen(BenchWorldConfig));
    land = std::make_unique<Landscape>(&engine, &world, true);
    GLandscape = land.get();
    [[maybe_unused]] bool sized = land->SetDimensions(Range, Range, Range, Range, Grid);
    for (int i = 0; i < ModelCount; ++i) {
      names.push_back("data\\bench\\model" + std::to_string(i) + ".p3d");
      Ref<LODShapeWithShadow> shape = GShapes().New(names.back().c_str(), LoadFlags);
      const float h = 0.5f + float(i % 7);
      shape->_boundingSphere = h * 1.8f;
      shape->_minMax[0] = Vector3P(-h, 0, -h);
      shape->_minMax[1] = Vector3P(h, 2 * h, h);
      models.push_back(shape);
    }
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < ObjectCount; ++i) {
      int x, z;
      if (i < SpreadCount) {
        x = int(next() >> 8) % Range;
        z = int(next() >> 8) % Range;
      } else {
        const int dense = (i - SpreadCount) / DensePerSquare;
        x = (dense * 37) % Range;
        z = (dense * 101) % Range;
      }
      Matrix4P transform = MIdentity;
      transform.SetPosition(Vector3P((float(x) + float(next() % 1000) * 0.001f) * Grid, 0,
                                     (float(z) + float(next() % 1000) * 0.001f) * Grid));
      records.push_back(BenchRecord{i + 1, int(next() >> 8) % ModelCount, transform, x, z});
    }
    std::stable_sort(records.begin(), records.end(), [](const BenchRecord &a, const BenchRecord &b) {
      return a.z != b.z ? a.z < b.z : a.x < b.x;
    });
    for (size_t i = 1; i <= records.size(); ++i)
      if (i == records.size() || records[i].x != records[i - 1].x || records[i].z != records[i - 1].z)
        squareEnds.push_back(i);
  }
  ~BenchWorld() {
    land.reset();
    models.clear();
    GShapes().ClearCache();
    GLandscape = nullptr;
    GEngine = nullptr;
    Pars().Clear();
    GFrameFunctions = previous;
  }

  void ClearLists() {
    for (int z = 0; z < Range; ++z)
      for (int x = 0; x < Range; ++x) land->DeleteObjectList(x, z);
  }
};

BenchWorld &TheWorld() {
  static BenchWorld world;
  return world;
}

// Runs add(record) square by square and gives the slowest square's time
// per object in ns.
template <class Add>
double BenchBySquare(const BenchWorld &w, Add &&add) {
  using Clock = std::chrono::steady_clock;
  double worst = 0;
  size_t begin = 0;
  for (size_t end : w.squareEnds) {
    const Clock::time_point start = Clock::now();
    for (size_t i = begin; i < end; ++i) add(w.records[i]);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    worst = std::max(worst, ns / double(end - begin));
    begin = end;
  }
  return worst;
}

void BM_NewObject(benchmark::State &state) {
  BenchWorld &w = TheWorld();
  double worst = 1e30;
  for (auto _ : state) {
    const double round = BenchBySquare(w, [&](const BenchRecord &r) {
      Ref<Object> object = w.land->NewObject(r.id, w.names[r.model].c_str(), LoadFlags, r.transform, r.x, r.z, false);
      benchmark::DoNotOptimize(object.GetRef());
    });
    worst = std::min(worst, round);
    state.PauseTiming();
    w.ClearLists();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * ObjectCount);
  state.counters["worst_square_ns_per_object"] = worst;
}
BENCHMARK(BM_NewObject)->Unit(benchmark::kMillisecond);

// The same objects made beforehand with the ids NewObject would give them,
// added to lists of their own.
void BM_ObjectListAddOnly(benchmark::State &state) {
  BenchWorld &w = TheWorld();
  std::vector<Ref<Object>> objects;
  objects.reserve(w.records.size());
  for (const BenchRecord &r : w.records) {
    Ref<Object> object = w.land->NewObject(r.id, w.names[r.model].c_str(), LoadFlags, r.transform, r.x, r.z, false);
    objects.push_back(object);
  }
  w.ClearLists();
  std::vector<ObjectListFull *> lists(size_t(Range) * Range, nullptr);
  double worst = 1e30;
  for (auto _ : state) {
    size_t i = 0;
    const double round = BenchBySquare(w, [&](const BenchRecord &r) {
      ObjectListFull *&list = lists[size_t(r.z) * Range + size_t(r.x)];
      if (!list) list = new ObjectListFull(r.x, r.z);
      list->Add(objects[i++]);
    });
    worst = std::min(worst, round);
    state.PauseTiming();
    for (ObjectListFull *&list : lists) {
      delete list;
      list = nullptr;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * ObjectCount);
  state.counters["worst_square_ns_per_object"] = worst;
}
BENCHMARK(BM_ObjectListAddOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

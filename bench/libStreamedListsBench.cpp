// Streamed object lists, in records/s: Landscape::LoadObjectList of one land
// square holding 2,000 object records over 50 models that are already in
// the shape bank (the records read from the world file, checked, made into
// objects and raised onto the terrain, the list's bounds, order and groups
// rebuilt), beside Landscape::NewObject alone for the same records as the
// static objects benchmark calls it (each object added with its bounds).
// The aim is at most 1.5 x the time of NewObject alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/objectRecordWriter.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Times reading one square's objects from a world file against creating the same objects directly.
// One world, built on first use, serves both benchmarks: its constructor shapes the terrain,
// registers the models and stores each record twice, in memory for NewObject and in a file for
// LoadObjectList. Each round ends by dropping the square's list with the clock paused, so the next
// round starts from an empty square.
constexpr int Range = 64, TerrainRange = 256;
constexpr float Grid = 50.0f;
constexpr int SquareX = 20, SquareZ = 30;
constexpr int RecordCount = 2000, ModelCount = 50;
constexpr uint32_t LoadFlags = 2;

struct StreamedBenchRecord {
  int id;
  int model;
  Matrix4P transform;
};

struct StreamedBenchWorld {
  QuietFrame quiet;
  // Read while the members are initialised, before the constructor's body replaces the global; the
  // destructor puts it back. The folder below is saved the same way.
  AppFrameFunctions *previous = GFrameFunctions;
  testsupport::TempDir dir;
  std::string previousFolder = Platform::CurrentFolder();
  EngineDummy engine;
  World world;
  std::unique_ptr<Landscape> land;
  std::vector<Ref<LODShapeWithShadow>> models;
  std::vector<StreamedBenchRecord> records;
  objrecord::WorldFileBuilder builder{Range};

  StreamedBenchWorld() {
    GFrameFunctions = &quiet;
    GEngine = &engine;
    (void)Platform::SetCurrentFolder(dir.Path().string());
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    land = std::make_unique<Landscape>(&engine, &world, true);
    GLandscape = land.get();
    // The terrain is four times as fine as the land squares along each side: 256 / 64 = 4.
    [[maybe_unused]] bool sized = land->SetDimensions(Range, Range, TerrainRange, TerrainRange, Grid);
    // A rolling terrain, so that every object is raised.
    for (int z = 0; z < TerrainRange; ++z)
      for (int x = 0; x < TerrainRange; ++x) land->SetHeight(x, z, float((x * 7 + z * 13) % 11));
    for (int i = 0; i < ModelCount; ++i) {
      builder.modelNames.push_back("data\\bench\\model" + std::to_string(i) + ".p3d");
      Ref<LODShapeWithShadow> shape = GShapes().New(builder.modelNames.back().c_str(), LoadFlags);
      const float h = 0.5f + float(i % 7);
      // The radius just covers the box, whose half diagonal is h times the square root of 3, about
      // 1.73 h. For h = 0.5 that is 0.87 against a radius of 0.9.
      shape->_boundingSphere = h * 1.8f;
      shape->_minMax[0] = Vector3P(-h, 0, -h);
      shape->_minMax[1] = Vector3P(h, 2 * h, h);
      // The middle of the box, which stands on y = 0 and is 2 h high.
      shape->_boundingCenter = Vector3P(0, h, 0);
      models.push_back(shape);
    }
    // A fixed seed gives the same sequence of numbers in each run, so results can be compared
    // between runs.
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < RecordCount; ++i) {
      Matrix4P transform = MIdentity;
      // The random part is 0 to 0.999 of a square, so x stays within 1000 to 1049.95 and z within
      // 1500 to 1549.95, inside square (20, 30).
      transform.SetPosition(Vector3P((float(SquareX) + float(next() % 1000) * 0.001f) * Grid, 3,
                                     (float(SquareZ) + float(next() % 1000) * 0.001f) * Grid));
      records.push_back(StreamedBenchRecord{i + 1, int(next() >> 8) % ModelCount, transform});
      // Takes the model from the stored record instead of drawing again, so that the file and the
      // memory copy agree.
      builder.Object(SquareX, SquareZ, i + 1, records.back().model, transform, LoadFlags);
    }
    dir.Write("bench.wrp", builder.Build());
    // The relative name is found because the current folder was switched to the temporary one
    // earlier.
    [[maybe_unused]] bool opened = builder.Hand(*land, "bench.wrp");
  }
  ~StreamedBenchWorld() {
    // The landscape goes first, while the engine and world it was built with still exist, then the
    // references, then the bank's cache. The globals are cleared only after that.
    land.reset();
    models.clear();
    GShapes().ClearCache();
    GLandscape = nullptr;
    GEngine = nullptr;
    Pars().Clear();
    (void)Platform::SetCurrentFolder(previousFolder);
    GFrameFunctions = previous;
  }

  // Drops the square's list and its objects.
  void DropList() {
    if (ObjectListFull *list = land->GetObjectList(SquareX, SquareZ)) {
      // Brings the use count to zero, whatever it was, before the list is deleted.
      list->AddUsed(-list->GetUsed());
      land->DeleteObjectList(SquareX, SquareZ);
    }
  }
};

StreamedBenchWorld &TheStreamedWorld() {
  static StreamedBenchWorld world;
  return world;
}

void BM_LoadObjectList(benchmark::State &state) {
  StreamedBenchWorld &w = TheStreamedWorld();
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.land->LoadObjectList(SquareX, SquareZ, false));
    state.PauseTiming();
    // A missing or short list would make the rate look better than it is, so it ends the run with
    // an error. The pointer is tested before its size is read.
    if (!w.land->GetObjectList(SquareX, SquareZ) ||
        w.land->GetObjectList(SquareX, SquareZ)->Size() != RecordCount)
      state.SkipWithError("the square was not read whole");
    w.DropList();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_LoadObjectList)->Unit(benchmark::kMicrosecond);

void BM_NewObjectAlone(benchmark::State &state) {
  StreamedBenchWorld &w = TheStreamedWorld();
  for (auto _ : state) {
    for (const StreamedBenchRecord &r : w.records) {
      Ref<Object> object = w.land->NewObject(r.id, w.builder.modelNames[size_t(r.model)].c_str(), LoadFlags,
                                             r.transform, SquareX, SquareZ, false);
      benchmark::DoNotOptimize(object.GetRef());
    }
    state.PauseTiming();
    w.DropList();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_NewObjectAlone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

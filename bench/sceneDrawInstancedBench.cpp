// Scene::DrawInstanced of 10,000 single entries of one model into an engine
// that only counts what it is asked (its instanced draw counts the call),
// in instances per second, beside memcpy of as many instance records in the
// same run. The records of a run of up to 512 instances live on the stack.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace {

constexpr int InstancedEntries = 10000;

// The recording engine, counting only; its instanced draw is counted
// instead of walking the instances.
class CountingInstanceEngine : public enginetest::RecordingEngine {
public:
  // Records under the same name that BM_SceneDrawInstanced later looks up in engine.counts. The
  // instance pointer is handed to DoNotOptimize so the compiler must treat it as used, though no
  // record is read here.
  void DrawInstanced(int32_t, const Shape &, const void *, const EngineShapeProperties &, uint32_t, int32_t, int32_t,
                     const ObjectInstanceInfo *instances, int count, float, const DrawParameters &) override {
    Record("DrawInstanced");
    drawnInstances += count;
    benchmark::DoNotOptimize(instances);
  }
  int64_t drawnInstances = 0;
};

class BenchVertexBuffer : public VertexBuffer {};

// The engine and the world are members declared ahead of the scene, so they are constructed before
// it and outlive it.
struct InstancedBenchData {
  CountingInstanceEngine engine;
  World world;
  std::unique_ptr<Scene> scene;
  Ref<LODShapeWithShadow> model;
  std::vector<Ref<Object>> objects;
  std::vector<Ref<SortObject>> entries;

  InstancedBenchData() {
    for (const char *name : {"HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      ::setenv(name, "/nonexistent/scene-draw-instanced-bench", 1);
    engine.countOnly = true;
    GEngine = &engine;
    GWorld = &world;
    scene = std::make_unique<Scene>();
    Camera camera;
    camera.SetPerspective(1, 2000, 1, 0.75f, 2000, 2000, 1);
    scene->SetCamera(camera);
    scene->UpdateScreen();
    model = new LODShapeWithShadow;
    Ref<Shape> level = new Shape;
    (void)level->Resize(3);
    level->SetPos(1) = Vector3P(1, 0, 0);
    level->SetPos(2) = Vector3P(0, 1, 0);
    level->AddFaceOnly(Poly{0, 1, 2});
    level->SetSingleSection(SectionProperties());
    level->SetHints(0, 0);
    level->SetVertexBuffer(new BenchVertexBuffer);
    model->AddShape(level, 1);
    model->_nGraphical = 1;
    model->_boundingSphere = 1;
    // Lays the objects out on a 100 x 100 grid with a spacing of 1: i = 0 lands at x = -50, z = 10
    // and i = 9999 at x = 49, z = 109. The division i / 100 is an integer one, which keeps each
    // row at one z.
    for (int i = 0; i < InstancedEntries; ++i) {
      Ref<Object> object = new Object(model, CreateObjectId{-1, ObjectId()});
      object->SetPosition(Vector3P(float(i % 100) - 50.0f, 0, 10.0f + float(i / 100)));
      objects.push_back(object);
      Ref<SortObject> entry = new SortObject;
      entry->_object = object;
      entry->shape = model;
      entry->_transform.matrix = object->Transform();
      // Every entry shares one model and level 0, so no change of either splits the entries.
      entry->_level = entry->_srcLoaded = entry->_dstLoaded = 0;
      // Measured from the world origin: 2500 + 100 = 2600 for the first object.
      entry->distance2 = object->Position().SquareSize();
      entry->coveredArea = 1;
      entries.push_back(entry);
    }
  }
  // Entries, objects and scene are released while both globals still point at live members. Left
  // to the implicit member destruction, they would go only after the globals were null.
  ~InstancedBenchData() {
    entries.clear();
    objects.clear();
    scene.reset();
    GWorld = nullptr;
    GEngine = nullptr;
  }
};

InstancedBenchData &Data() {
  static InstancedBenchData data;
  return data;
}

void BM_SceneDrawInstanced(benchmark::State &state) {
  InstancedBenchData &data = Data();
  bool drawn = false;
  // The data outlives a single call, and the library may call this function several times while it
  // settles the iteration count. Clearing here keeps earlier calls out of calls/draw.
  data.engine.ClearRecord();
  for (auto _ : state) {
    // The range is given by its first and last index, hence the - 1.
    data.scene->DrawInstanced(-1, data.entries.data(), 0, InstancedEntries - 1, true, 0, &drawn, BlendAlphaOpaque,
                              DefaultDrawParameters);
    benchmark::DoNotOptimize(drawn);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * InstancedEntries);
  // Engine calls per pass over all entries; one call for all 10,000 would give 1.
  state.counters["calls/draw"] =
      double(data.engine.counts["DrawInstanced"]) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_SceneDrawInstanced);

void BM_MemcpyInstanceRecords(benchmark::State &state) {
  // Both buffers are allocated and filled before timing, so the loop measures the copy alone.
  std::vector<ObjectInstanceInfo> source(InstancedEntries), target(InstancedEntries);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), sizeof(ObjectInstanceInfo) * InstancedEntries);
    benchmark::DoNotOptimize(target.data());
    // Forces the copied bytes to count as observed, so the memcpy cannot be dropped as a dead
    // store.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * InstancedEntries);
}
BENCHMARK(BM_MemcpyInstanceRecords);

} // namespace

// The scene's draw list over 20,000 objects of 50 models: every frame each
// object is added with Scene::AddObjectForDrawing, then Scene::PrepareDraw
// groups, balances and sorts them into the pass lists. Measured from the
// second frame on (entries are reused), in ms per frame, beside std::sort
// of the 20,000 entry pointers by (model, level) in the same run. Reported
// beside the time: the entries made anew in a frame after the first (0 when
// every object reuses its entry) and the heap requests of the system's
// containers per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/allocationCounter.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace {

constexpr int DrawListObjects = 20000, DrawListModels = 50;

Ref<Shape> DrawListLevel(int faces) {
  Ref<Shape> level = new Shape;
  (void)level->Resize(3);
  for (int i = 0; i < faces; ++i) level->AddFaceOnly(Poly{0, 1, 2});
  level->SetSingleSection(SectionProperties());
  level->SetTexturesReadyCached(true);
  return level;
}

struct DrawListBenchData {
  enginetest::RecordingEngine engine;
  World world;
  std::unique_ptr<Scene> scene;
  std::vector<Ref<LODShapeWithShadow>> models;
  std::vector<Ref<Object>> objects;
  DrawPassLists passes;

  DrawListBenchData() {
    for (const char *name : {"HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      ::setenv(name, "/nonexistent/scene-draw-list-bench", 1);
    engine.countOnly = true;
    GEngine = &engine;
    GWorld = &world;
    scene = std::make_unique<Scene>();
    Camera camera;
    camera.SetPerspective(1, 2000, 1, 0.75f, 2000, 2000, 1);
    scene->SetCamera(camera);
    scene->UpdateScreen();
    GObjectViewDistance = 900;
    GVisibleDistance = 1000;
    GShadowDistance = 100;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int m = 0; m < DrawListModels; ++m) {
      Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
      const int faces[] = {2000 + 40 * m, 800, 300, 100};
      float resolution = 1;
      for (int n : faces) model->AddShape(DrawListLevel(n), resolution++);
      model->_nGraphical = 4;
      const float h = 2.0f + 0.1f * float(m);
      model->_minMax[0] = Vector3P(-h, -h, -h);
      model->_minMax[1] = Vector3P(h, h, h);
      model->_boundingSphere = h * 1.7320508f;
      models.push_back(model);
    }
    // Objects ahead of the camera, 10 to 400 m away, inside the view.
    for (int i = 0; i < DrawListObjects; ++i) {
      Ref<Object> object = new Object(models[size_t(i % DrawListModels)], CreateObjectId{-1, ObjectId()});
      const float z = 10.0f + 390.0f * unit(random);
      object->SetPosition(Vector3P((unit(random) - 0.5f) * z, (unit(random) - 0.5f) * 0.5f * z, z));
      objects.push_back(object);
    }
  }
  ~DrawListBenchData() {
    scene.reset();
    GWorld = nullptr;
    GEngine = nullptr;
  }

  void Frame() {
    world.SetFrameNumber(world.GetFrameNumber() + 1);
    for (Object *object : objects) scene->AddObjectForDrawing(object, -1, Camera::ClipAll, false);
    scene->PrepareDraw(passes, 0.1f);
  }
};

DrawListBenchData &Data() {
  static DrawListBenchData data;
  return data;
}

void BM_DrawListFrame(benchmark::State &state) {
  DrawListBenchData &data = Data();
  data.Frame(); // the first frame makes the entries
  AllocationCounter containers;
  int64_t frames = 0;
  for (auto _ : state) {
    data.Frame();
    ++frames;
  }
  state.counters["containerAllocs/frame"] = double(containers.Allocations()) / double(std::max<int64_t>(frames, 1));
  // One more frame, untimed: which objects got a new entry.
  std::vector<SortObject *> before;
  for (Object *object : data.objects) before.push_back(object->GetSortObject());
  data.Frame();
  int renewed = 0;
  for (size_t i = 0; i < data.objects.size(); ++i) renewed += data.objects[i]->GetSortObject() != before[i];
  state.counters["entries"] = double(data.scene->DrawObjects().Size());
  state.counters["newEntries/frame"] = renewed;
}
BENCHMARK(BM_DrawListFrame)->Unit(benchmark::kMillisecond);

void BM_SortEntriesByModelAndLevel(benchmark::State &state) {
  DrawListBenchData &data = Data();
  if (data.scene->DrawObjects().Size() == 0) data.Frame();
  std::vector<SortObject *> original;
  for (const Ref<SortObject> &entry : data.scene->DrawObjects()) original.push_back(entry.GetRef());
  std::vector<SortObject *> entries;
  entries.reserve(original.size());
  for (auto _ : state) {
    entries.assign(original.begin(), original.end());
    std::sort(entries.begin(), entries.end(), [](const SortObject *a, const SortObject *b) {
      if (a->shape != b->shape) return a->shape < b->shape;
      return a->_level < b->_level;
    });
    benchmark::DoNotOptimize(entries.data());
  }
  state.counters["entries"] = double(entries.size());
}
BENCHMARK(BM_SortEntriesByModelAndLevel)->Unit(benchmark::kMillisecond);

} // namespace

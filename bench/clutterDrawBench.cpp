// One DrawClutter job over a land square of 20,000 instances of two types
// whose drawing objects draw nothing, in jobs per second, beside a plain
// loop over the same instances computing the squared camera distance and
// one 3 x 3 transform per instance; then Landscape::DrawClutter over 25
// squares of as many instances each, on 1 and on 3 micro-job workers.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "El/Math/random.hpp"
#include "El/Multicore/jobs.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/sysSync.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterCache.hpp"
#include "lib/Clutter/clutterDraw.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/lights.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// DrawBenchData builds one landscape with a filled clutter cache and a camera, and Data() hands
// that same set to the three benchmarks, building it on the first call. One benchmark runs a
// single job on the calling thread, with the record that OneJobShared puts together; the next
// walks a plain copy of that square's instances; the last has the landscape draw the whole
// rectangle with job threads running. SilentClutter ignores the draw calls, so the time goes into
// the work that leads up to them.
constexpr int DrawInstancesPerSquare = 20000;
constexpr int DrawSquares = 5;

// A drawing object whose draw does nothing.
class SilentClutter : public GroundClutter {
public:
  using GroundClutter::GroundClutter;
  void DrawLevelPrimitives(int, int, uint32_t, const DrawParameters &, const ObjectInstanceInfo *instances, int count,
                           float, const LightList &, SortObject *, float) override {
    benchmark::DoNotOptimize(instances + count);
  }
};

class DrawBenchScene : public SceneDouble {
public:
  Camera *GetCamera() const override { return const_cast<Camera *>(&view); }
  Vector3P GetCameraPosition() const override { return view.Position(); }
  void GetViewRectangle(GridRect &out, float, float) const override { out = rectangle; }
  const LightList *GetLightsAt(float, float) const override { return &lights; }
  Camera view;
  GridRect rectangle;
  LightList lights;
};

// Two levels: 4 faces, then 1.
std::string DrawBenchModel() {
  p3dwriter::Level fine;
  fine.points = {{0, 0, 0}, {0.4f, 0, 0}, {0, 0.6f, 0}, {0, 0, 0.4f}};
  fine.normals = {{0, 1, 0}};
  fine.faces = p3dwriter::TetrahedronFaces();
  fine.resolution = 1;
  p3dwriter::Level coarse = p3dwriter::Triangle();
  coarse.resolution = 2;
  return p3dwriter::WriteFile("MLOD", {fine, coarse});
}

struct DrawBenchData {
  QuietFrame quiet;
  testsupport::TempDir dir;
  std::unique_ptr<EngineDummy> engine;
  std::unique_ptr<Landscape> landscape;
  DrawBenchScene scene;
  std::vector<ClutterInstance> square; // the instances of square (0, 0)

  DrawBenchData() {
    GFrameFunctions = &quiet;
    (void)Platform::SetCurrentFolder(dir.Path().string());
    engine = std::make_unique<EngineDummy>();
    GEngine = engine.get();
    GScene = &scene;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    // The file has to exist before GShapes loads it below, by a path relative to the current
    // folder set above.
    dir.Write("data/tuft.p3d", DrawBenchModel());
    landscape = std::make_unique<Landscape>(GEngine, nullptr, true);
    [[maybe_unused]] bool sized = landscape->SetDimensions(16, 16, 64, 64, 50);
    Ref<LODShapeWithShadow> model = GShapes().New("data\\tuft.p3d");
    AutoArray<ClutterInfo> &types = LandscapeTestAccess::ClutterTypes(*landscape);
    // The array gets its final size first, because the cells below file their instances under the
    // addresses of its elements.
    types.Resize(2);
    for (int i = 0; i < 2; ++i) {
      types[i]._shape = model;
      types[i]._object = new SilentClutter(model);
      types[i]._drawDistMin = 20, types[i]._drawDistMax = 200;
      types[i]._swayScaleStart = types[i]._swayScaleFull = 10;
      types[i]._bendScaleStart = types[i]._bendScaleFull = 10;
    }
    // Squares 0 .. 4 each way, every square with the same pattern moved.
    GroundClutterCache &cache = *landscape->GetClutterCache();
    // Four cells along each side of a 50 m square make cells of 12.5 m, 20 x 20 of them in all.
    cache.SetGrid(0, 0, DrawSquares, DrawSquares, 4);
    for (int k = 0; k < DrawSquares * 4; ++k)
      for (int j = 0; j < DrawSquares * 4; ++j) {
        Ref<GroundClutterCacheItem> cell = new GroundClutterCacheItem(j, k);
        // The 16 cells of a square share its 20,000 instances: 1,250 each, 625 of either type.
        for (int i = 0; i < DrawInstancesPerSquare / 16; ++i) {
          ClutterInstance item;
          // The hash depends on i alone, so the pattern repeats in each cell. A hash of 0.5 in
          // column j = 3 gives x = 3.5 * 12.5 = 43.75 m.
          item.position = Vector3P((float(j) + HashRandom(i * 2)) * 12.5f, 0, (float(k) + HashRandom(i * 2 + 1)) * 12.5f);
          // The byte wraps at 256: i = 100 and b = 3 give 1000, kept as 232.
          for (int b = 0; b < 4; ++b) item.random[b] = uint8_t(i * (b + 7));
          item.normal = Vector3P(0, 1, 0);
          cell->InstancesOf(&types[i % 2]).Add(item);
          // Cells 0 to 3 each way make up square (0, 0), so the plain loop gets 16 * 1,250 =
          // 20,000 instances.
          if (j < 4 && k < 4) square.push_back(item);
        }
        cell->UpdateBounds();
        cache.SetGridCell(j, k, cell);
      }
    // Comes after the grid is filled; OneJobShared later walks the types listed here.
    cache.RebuildPresentTypes(*landscape);
    cache.SetDrawState(200, 0);
    cache.SetValid(true);
    // Over the corner of the map, looking across it.
    scene.view.SetOrient(Vector3P(1, -0.2f, 1).Normalized(), VUp);
    scene.view.SetPosition(Vector3P(-5, 2, -5));
    scene.view.SetPerspective(0.1f, 1000, 1, 0.75f, 1000, 1000, 1);
    scene.view.UpdateFrustum(GEngine);
    scene.rectangle = GridRect{0, 0, DrawSquares - 1, DrawSquares - 1};
  }
  ~DrawBenchData() {
    // The cells go before the types they are filed under, and both before the landscape. The shape
    // cache is emptied once the types that used the model are gone. As the data is a function's
    // static, this runs at program exit.
    landscape->GetClutterCache()->Clear();
    LandscapeTestAccess::ClutterTypes(*landscape).Clear();
    landscape.reset();
    GShapes().ClearCache();
    GScene = nullptr;
  }
};

DrawBenchData &Data() {
  static DrawBenchData data;
  return data;
}

// The shared record Landscape::DrawClutter makes, for one job made by hand.
struct OneJobShared {
  // Ends up holding pointers into the four vectors below, so this object has to outlive the job
  // that reads it.
  ClutterDrawShared shared;
  std::vector<ClutterReach> reach;
  std::vector<ClutterLevels> levels;
  std::vector<int> starts;
  std::vector<float> thresholds;
  explicit OneJobShared(DrawBenchData &data) {
    const GroundClutterCache &cache = *data.landscape->GetClutterCache();
    shared.scene = &data.scene;
    shared.camera = &data.scene.view;
    shared.landscape = data.landscape.get();
    shared.cache = &cache;
    shared.distance = 200;
    data.scene.view.GetInvTransform(shared.invTransform);
    shared.cellsPerSquare = 4;
    shared.terrainGrid = 12.5f, shared.landGrid = 50;
    for (const ClutterInfo *type : cache.PresentTypes()) {
      reach.push_back(ClutterReach::Of(*type, shared.distance));
      levels.push_back(ClutterLevelRange(*type, 0));
      // Two thresholds are added per type, so the first type starts at 0 and the second at 2, and
      // binCount ends at 4.
      starts.push_back(int(thresholds.size()));
      // Level 1 from 60 m on.
      thresholds.push_back(0);
      thresholds.push_back(3600);
    }
    // Taken only after the loop, because a push_back can move a vector's storage and leave an
    // earlier pointer dangling.
    shared.reach = reach.data();
    shared.levels = levels.data();
    shared.binStart = starts.data();
    shared.thresholds = thresholds.data();
    shared.typeCount = int(levels.size());
    shared.binCount = int(thresholds.size());
  }
};

void BM_DrawClutterJobOfOneSquare(benchmark::State &state) {
  DrawBenchData &data = Data();
  OneJobShared one(data);
  DrawClutter job(0, one.shared, 0, 0);
  for (auto _ : state) job.Run(nullptr, 0);
  state.counters["jobs"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["instances"] = double(data.square.size());
}
BENCHMARK(BM_DrawClutterJobOfOneSquare)->Unit(benchmark::kMicrosecond);

void BM_DistanceAndTransformPerInstance(benchmark::State &state) {
  DrawBenchData &data = Data();
  const std::vector<ClutterInstance> &items = data.square;
  const Vector3P eye = data.scene.view.Position();
  Matrix4P inverse;
  data.scene.view.GetInvTransform(inverse);
  std::vector<Vector3P> out(items.size());
  for (auto _ : state) {
    float sum = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      sum += items[i].position.Distance2(eye);
      // Only the 3 x 3 part is applied, so the camera's position plays no part here. The results
      // go into an array allocated before the timing.
      out[i] = inverse.Orientation() * items[i].position;
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["instances"] = double(items.size());
}
BENCHMARK(BM_DistanceAndTransformPerInstance)->Unit(benchmark::kMicrosecond);

void BM_DrawClutterOf25Squares(benchmark::State &state) {
  DrawBenchData &data = Data();
  // The forced value is one above the workers wanted, 2 for one and 4 for three, and holds only
  // while the threads start. Threads from before are stopped first, and the process mask read here
  // is put back before the timing.
  const uint64_t mask = Platform::ProcessAffinityMask();
  GetJobManager().StopThreads();
  ForceProcessAffinity(int32_t(state.range(0)) + 1);
  GetJobManager().StartThreads();
  ForceProcessAffinity(0);
  Platform::SetProcessAffinityMask(mask);
  for (auto _ : state) data.landscape->DrawClutter(data.scene, FLT_MAX);
  GetJobManager().StopThreads();
  state.counters["workers"] = double(state.range(0));
}
// Wall-clock time, since the processor time of the calling thread would leave out what the workers
// do.
BENCHMARK(BM_DrawClutterOf25Squares)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

// Landscape::Draw of one frame of a world of 1024 x 1024 squares of 50 m
// (one terrain vertex per square) at a view distance of 3600 m, every
// segment of the view already cached, on the recording engine that only
// counts its calls; the pass lists are empty, so the frame is the terrain,
// the shore, the water and the passes' own steps. Beside it, a plain loop
// over the same segments that computes only their distance, level and
// sphere test. The aim is under 2 ms a frame, an eighth of a 16 ms frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landSegment.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeDraw.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int DrawBenchRange = 1024;
constexpr float DrawBenchGrid = 50.0f, DrawBenchView = 3600.0f;

float DrawBenchHeight(int x, int z) { return 40.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f) + 10.0f; }

// The frame's lines (the cache limits log one each frame) go nowhere.
class DrawBenchQuiet : public AppFrameFunctions {
public:
  void LogLine(const char *, va_list) override {}
  void ReportLine(const char *, va_list) override {}
  void ErrorLine(const char *, va_list) override {}
  void WarningMessage(const char *, va_list) override {}
  void ErrorMessage(const char *, va_list) override {}
};

struct DrawBenchData {
  DrawBenchQuiet quiet;
  enginetest::RecordingEngine engine;
  Ref<VertexBuffer> buffer = new VertexBuffer;
  std::unique_ptr<Scene> scene;
  Landscape *landscape = nullptr;
  DrawPassLists passes;
  GridRect cameraRect;

  DrawBenchData() {
    GFrameFunctions = &quiet;
    // No user profile is read or written.
    for (const char *name : {"HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      ::setenv(name, "/nonexistent/landscape-draw-bench", 1);
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    engine.countOnly = true;
    engine.vertexBuffer = buffer;
    engine.canDrawFromVertexBuffer = true;
    GEngine = &engine;
    scene = std::make_unique<Scene>();
    landscape = new Landscape(GEngine, nullptr, true);
    scene->SetLandscape(GEngine, landscape, "", "");
    GLandscape = landscape;
    [[maybe_unused]] bool sized =
        landscape->SetDimensions(DrawBenchRange, DrawBenchRange, DrawBenchRange, DrawBenchRange, DrawBenchGrid);
    for (int z = 0; z < DrawBenchRange; ++z)
      for (int x = 0; x < DrawBenchRange; ++x) landscape->SetHeight(x, z, DrawBenchHeight(x, z));
    GViewDistance = DrawBenchView;
    scene->SetFog(DrawBenchView, DrawBenchView);
    scene->UpdateFog();
    landscape->InitLandCache(true);
    landscape->InitDepthMap();
    Camera &camera = *scene->GetCamera();
    camera.SetPerspective(1, DrawBenchView + 400, 1, 0.75f, 100, 500, 300);
    camera.SetOrient(Vector3P(0.3f, -0.1f, 1).Normalized(), VUp);
    camera.SetPosition(Vector3P(25600, 60, 25600));
    camera.UpdateFrustum(GEngine);
    scene->GetViewRectangle(cameraRect, DrawBenchView, DrawBenchGrid);
    // The first frame builds and caches the segments of the view.
    landscape->Draw(passes, cameraRect, *scene, DrawBenchView, 0);
    engine.ClearRecord();
  }
};

DrawBenchData &Data() {
  static DrawBenchData data;
  return data;
}

void BM_LandscapeDrawFrame(benchmark::State &state) {
  DrawBenchData &data = Data();
  const int cachedBefore = data.landscape->GetLandCache()->LandSegments().Count();
  for (auto _ : state) data.landscape->Draw(data.passes, data.cameraRect, *data.scene, DrawBenchView, 0);
  const LandCache &cache = *data.landscape->GetLandCache();
  state.counters["segments"] = cache.LandSegments().Count();
  state.counters["built"] = cache.LandSegments().Count() - cachedBefore;
  state.counters["meshes"] =
      benchmark::Counter(double(data.engine.counts["BeginMesh"]), benchmark::Counter::kAvgIterations);
  state.counters["water"] =
      benchmark::Counter(double(data.engine.counts["SetWaterGrid"]), benchmark::Counter::kAvgIterations);
  data.engine.ClearRecord();
}
BENCHMARK(BM_LandscapeDrawFrame)->Unit(benchmark::kMillisecond);

// The same segments: only their distance, level and sphere test.
void BM_PlainSegmentLoop(benchmark::State &state) {
  DrawBenchData &data = Data();
  Landscape &land = *data.landscape;
  LandCache &cache = *land.GetLandCache();
  const Camera &camera = *data.scene->GetCamera();
  const GridRect rect = land.GetSegmentRect(camera.Position(), DrawBenchView);
  const int size = cache.GetSegmentSize();
  for (auto _ : state) {
    int visible = 0;
    for (int z = rect.z0; z < rect.z1; z += size)
      for (int x = rect.x0; x < rect.x1; x += size) {
        const float d = land.SegmentDistance(camera.Position(), 1, x, z, x + size, z + size);
        const int lod = std::clamp(int(std::floor(land.GetSegmentLod(cache, d))), 0, cache.GetLodCount() - 1);
        const Vector3P centre((x + size * 0.5f) * DrawBenchGrid, 0, (z + size * 0.5f) * DrawBenchGrid);
        visible += !camera.IsClipped(centre, size * DrawBenchGrid) + lod;
      }
    benchmark::DoNotOptimize(visible);
  }
}
BENCHMARK(BM_PlainSegmentLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The world's scene preparation on a 256 x 256 landscape of 50 m squares
// with a range of hills across the view (40 m high, every 300 m), 20 objects a square of four models
// around the camera (the squares within 1.5 km: the walk reaches 650 m), the
// camera 2 m above a valley floor looking across the hills; in preparations
// per second, with the objects and squares each one visits. Beside it the
// same walk with the horizon tests switched off.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "lib/Scene/camera.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

constexpr int LandSquares = 256;
constexpr float Grid = 50.0f;
constexpr int ObjectsPerSquare = 20;
constexpr int PopulatedRadius = 30;

// The view pyramid seen from above: rows of constant z from the camera's
// row outwards, each row's span as wide as the 45 degree half-angle view
// reaches at its far edge, plus two squares.
class BenchScene : public SceneDouble {
public:
  bool GetVisibleSquares(float distance, float squareSize, int squareCount, SquareSpans &out,
                         GridRect &bounds) const override {
    const Vector3P p = cameraObject->Position();
    const int row = int(p.Z() / squareSize), column = int(p.X() / squareSize);
    const int last = std::min(squareCount - 1, int((p.Z() + distance) / squareSize));
    out.spans.Clear();
    int x0 = squareCount, x1 = 0;
    for (int z = row; z <= last; ++z) {
      const int half = int((float(z + 1) * squareSize - p.Z()) / squareSize) + 2;
      const int begin = std::max(0, column - half), end = std::min(squareCount, column + half + 1);
      out.spans.Add(std::pair<int32_t, int32_t>(begin, end));
      x0 = std::min(x0, begin), x1 = std::max(x1, end - 1);
    }
    out.firstRow = row, out.endRow = last + 1, out.lowestRow = row, out.rowStep = 1, out.rowsAlongZ = true;
    bounds = GridRect{x0, row, x1, last};
    return true;
  }
  void AddPreparedObject(Object *, int, int) override { ++added; }
  void AddInstancedGroup(const ObjectListFull &, int begin, int end, int) override { added += end - begin; }
  int64_t added = 0;
};

class BenchObject : public Object {
public:
  BenchObject(LODShapeWithShadow *shape, ObjectId id) : Object(shape, CreateObjectId{1, id}) {}
};

Ref<LODShapeWithShadow> Model(float h) {
  Ref<LODShapeWithShadow> shape = new LODShapeWithShadow();
  shape->_boundingSphere = h * 1.7320508f;
  shape->_minMax[0] = Vector3P(-h, -h, -h);
  shape->_minMax[1] = Vector3P(h, h, h);
  return shape;
}

// A range of hills 40 m high every 300 m across the view, the first crest
// 175 m ahead of the camera, which stands in the valley before it.
float HillHeight(int, int z) {
  const float d = float(z) * Grid - 6450.0f;
  return d < 0 ? 0.0f : 20.0f * (1.0f - std::cos(d * 6.2831853f / 300.0f));
}

struct PrepareBench {
  PrepareBench() : previousWorld(GWorld), previousScene(GScene), previousLand(GLandscape) {
    land = &terrain.Make(LandSquares, LandSquares, Grid, HillHeight);
    GLandscape = land;
    GWorld = &world;
    GScene = &scene;
    scene.cameraObject = &camera;
    GShadowDistance = 50, GObjectViewDistance = 600, GVisibleDistance = 600;
    for (float h : {6.0f, 3.0f, 1.5f, 0.75f}) models.push_back(Model(h));
    const int cx = 128, cz = 128;
    for (int z = cz - PopulatedRadius; z <= cz + PopulatedRadius; ++z)
      for (int x = cx - PopulatedRadius; x <= cx + PopulatedRadius; ++x) {
        for (int i = 0; i < ObjectsPerSquare; ++i) {
          Ref<Object> object = new BenchObject(models[size_t(i % 4)], ObjectId::Static(x, z, i));
          const float px = (float(x) + 0.05f * float(i) + 0.02f) * Grid, pz = (float(z) + 0.5f) * Grid;
          object->SetPosition(Vector3P(px, land->SurfaceY(px, pz) + 1, pz));
          land->AddObjectToSquare(object, x, z, true);
        }
        land->GetObjectList(x, z)->RecalculateBounds();
      }
    camera.SetTransform(Matrix4P(M3Identity, Vector3P(cx * Grid + 25, 2, cz * Grid + 25)));
    camera.SetPerspective(0.1f, 900, 1.0f, 0.75f, 50, 50, 900);
    camera.UpdateFrustum(nullptr);
  }
  ~PrepareBench() {
    GWorld = previousWorld;
    GScene = previousScene;
    GLandscape = previousLand;
  }
  terraintest::TerrainLandscapeScope terrain;
  Landscape *land = nullptr;
  World world;
  BenchScene scene;
  Camera camera;
  std::vector<Ref<LODShapeWithShadow>> models;
  World *previousWorld;
  AbstractScene *previousScene;
  Landscape *previousLand;
};

void RunPrepare(benchmark::State &state, bool horizon) {
  PrepareBench bench;
  bench.world._horizonTests = horizon;
  for (auto _ : state) {
    bench.world.PrepareDraw(nullptr, false, FLT_MAX);
    benchmark::DoNotOptimize(bench.scene.added);
  }
  const World::PrepareDrawStats &stats = bench.world.GetPrepareDrawStats();
  // The floor the walk cannot go below: every object of a seen square
  // within the shadow range (250 m) is listed, hidden or not.
  SquareSpans spans;
  GridRect bounds;
  bench.scene.GetVisibleSquares(600, Grid, LandSquares, spans, bounds);
  int64_t withinShadowRange = 0;
  const Vector3P eye = bench.camera.Position();
  for (int line = 0; line < spans.spans.Size(); ++line)
    for (int x = spans.spans[line].first; x < spans.spans[line].second; ++x) {
      const int z = spans.firstRow + line;
      const Vector3P centre((float(x) + 0.5f) * Grid, eye.Y(), (float(z) + 0.5f) * Grid);
      const ObjectListFull *list = bench.land->GetObjectList(x, z);
      if (list && centre.DistanceXZ(eye) <= 250.0f) withinShadowRange += list->Size();
    }
  state.counters["objectsWithinShadowRange"] = double(withinShadowRange);
  state.counters["objectsVisited"] = stats.objects;
  state.counters["squaresVisited"] = stats.squares;
  state.counters["listed"] = double(bench.scene.added) / double(state.iterations());
  state.counters["secondsPerSquare"] = benchmark::Counter(double(stats.squares) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations());
}

void BM_PrepareDrawHorizon(benchmark::State &state) { RunPrepare(state, true); }
void BM_PrepareDrawPlain(benchmark::State &state) { RunPrepare(state, false); }

} // namespace

BENCHMARK(BM_PrepareDrawHorizon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareDrawPlain)->Unit(benchmark::kMicrosecond);

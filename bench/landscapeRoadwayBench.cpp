// The height below a position with roadway objects (RoadSurfaceYPos) at
// 1M random points of a 1024 x 1024 terrain (128 x 128 squares of 50 m),
// beside the terrain height with slopes and texture (SurfaceYExt) at the
// same points. Without roadway objects the squares are skipped by their
// roadway count before any list is touched; the case with five roadway
// objects (a 10 m deck each) in every square is reported beside it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int RoadBenchTerrain = 1024, RoadBenchLand = 128, RoadBenchPoints = benchsmoke::Size(1000000, 1000);
constexpr float RoadBenchGrid = 50.0f;

// A model whose roadway level is one square deck of half side 5 m at 2 m.
Ref<LODShapeWithShadow> RoadBenchDeck() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("data\\deck.p3d"));
  Ref<Shape> level = new Shape;
  if (!level->Resize(4)) abort();
  const Vector3P corners[4] = {Vector3P(-5, 2, -5), Vector3P(-5, 2, 5), Vector3P(5, 2, 5), Vector3P(5, 2, -5)};
  for (int i = 0; i < 4; ++i) level->SetPos(i) = corners[i];
  const uint16_t words[5] = {4, 0, 1, 2, 3};
  FaceData faces;
  faces.AppendRaw(words, 10, 1);
  AutoArray<ShapeSection> sections;
  sections.Add(ShapeSection(SectionProperties(), 0, faces.Size()));
  level->SetFaces(faces, sections);
  level->CalculateMinMax();
  model->_special[SLRoadway] = int8_t(model->AddShape(level, 3e15f));
  model->_boundingSphere = 7.1f;
  return model;
}

struct RoadBenchLandscape {
  std::unique_ptr<Landscape> land;
  explicit RoadBenchLandscape(bool roadways) {
    land = std::make_unique<Landscape>(nullptr, nullptr, true);
    if (!land->SetDimensions(RoadBenchLand, RoadBenchLand, RoadBenchTerrain, RoadBenchTerrain, RoadBenchGrid))
      abort();
    for (int z = 0; z < RoadBenchTerrain; ++z)
      for (int x = 0; x < RoadBenchTerrain; ++x)
        land->SetHeight(x, z, 10.0f * std::sin(float(x) * 0.02f) * std::cos(float(z) * 0.03f));
    if (!roadways) return;
    Ref<LODShapeWithShadow> deck = RoadBenchDeck();
    int id = 0;
    for (int z = 0; z < RoadBenchLand; ++z)
      for (int x = 0; x < RoadBenchLand; ++x)
        for (int i = 0; i < 5; ++i) {
          Ref<Object> object = new ObjectPlain(deck, CreateObjectId{id++, ObjectId::Static(x, z, i)});
          const float square = land->GetLandGrid();
          object->SetPosition(Vector3P((float(x) + 0.1f + 0.18f * float(i)) * square, 0,
                                       (float(z) + 0.1f + 0.18f * float(i)) * square));
          land->AddObjectToSquare(object, x, z);
        }
  }
};

struct RoadBenchData {
  QuietFrame frame;
  World world;
  std::unique_ptr<RoadBenchLandscape> plain, roads;
  std::vector<Vector3P> points;
  RoadBenchData() {
    GFrameFunctions = &frame;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    GWorld = &world;
    plain = std::make_unique<RoadBenchLandscape>(false);
    roads = std::make_unique<RoadBenchLandscape>(true);
    const float side = plain->land->GetLandGrid() * float(RoadBenchLand);
    uint32_t seed = 4321;
    points.reserve(RoadBenchPoints);
    for (int i = 0; i < RoadBenchPoints; ++i) {
      seed = seed * 1103515245u + 12345u;
      const float x = float(seed >> 8) * (1.0f / 16777216.0f) * side;
      seed = seed * 1103515245u + 12345u;
      const float z = float(seed >> 8) * (1.0f / 16777216.0f) * side;
      points.push_back(Vector3P(x, 50, z));
    }
  }
};

RoadBenchData &RoadData() {
  static RoadBenchData data;
  return data;
}

void BM_SurfaceYExt(benchmark::State &state) {
  RoadBenchData &data = RoadData();
  const Landscape &land = *data.plain->land;
  for (auto _ : state) {
    float sum = 0;
    for (const Vector3P &p : data.points) {
      float dx, dz;
      Texture *texture;
      sum += land.SurfaceYExt(p.X(), p.Z(), &dx, &dz, &texture);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * RoadBenchPoints);
}
BENCHMARK(BM_SurfaceYExt)->Unit(benchmark::kMillisecond);

void RoadSurfaceAt(benchmark::State &state, Landscape &land) {
  RoadBenchData &data = RoadData();
  for (auto _ : state) {
    float sum = 0;
    for (const Vector3P &p : data.points) {
      float dx, dz;
      Texture *texture;
      sum += land.RoadSurfaceYPos(p, &dx, &dz, &texture);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * RoadBenchPoints);
}

// Aim: within 1.5 x of BM_SurfaceYExt.
void BM_RoadSurfaceYPosNoRoadways(benchmark::State &state) { RoadSurfaceAt(state, *RoadData().plain->land); }
BENCHMARK(BM_RoadSurfaceYPosNoRoadways)->Unit(benchmark::kMillisecond);

// Five roadway objects per square; reported without an aim.
void BM_RoadSurfaceYPosFiveRoadwaysPerSquare(benchmark::State &state) { RoadSurfaceAt(state, *RoadData().roads->land); }
BENCHMARK(BM_RoadSurfaceYPosFiveRoadwaysPerSquare)->Unit(benchmark::kMillisecond);

} // namespace

// RoadNet::Build for 50,000 road pieces over 256 x 256 land squares, in
// pieces per second, beside a reference that scans, for every connection
// point, the points of the 3 x 3 squares around it once (the cost the
// network's passes are built on); and FindRoadAt in time per query.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int Range = 256;
constexpr float Grid = 50.0f;
constexpr int ChainCount = 500, ChainLength = 100; // 50,000 pieces
constexpr float PieceLength = 10.0f;

// A road piece: an object of kind 2.
class BenchRoadPiece : public Object {
public:
  BenchRoadPiece(LODShapeWithShadow *shape, ObjectId id) : Object(shape, CreateObjectId{1, id}) { _type = Network; }
};

// A straight piece 10 m long and 6 m wide along z: a roadway on the
// terrain and the begin and end pairs in its memory level.
Ref<LODShapeWithShadow> BenchRoadModel() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("road\\bench.p3d");
  const std::vector<Vector3P> deck = {Vector3P(-3, 0, -5), Vector3P(-3, 0, 5), Vector3P(3, 0, 5), Vector3P(3, 0, -5)};
  model->AddShape(roadtest::RoadLevel(deck, {0, 1, 2, 3}), 1.0f);
  Ref<Shape> roadway = roadtest::RoadLevel(deck, {0, 1, 2, 3});
  roadway->SetSpecial(roadway->Special() | 0x100);
  model->AddShape(roadway, 3e15f);
  Ref<Shape> memory = roadtest::RoadLevel(deck, {});
  const char *names[] = {"LB", "LE", "PE", "PB"};
  for (short i = 0; i < 4; ++i) {
    NamedSelection selection{RString(names[i])};
    selection.Vertices().Set(&i, nullptr, 1);
    memory->AddNamedSel(selection);
  }
  model->AddShape(memory, 1e15f);
  model->_boundingSphere = std::sqrt(34.0f);
  return model;
}

// A 256 x 256 landscape with 500 chains of 100 pieces each, laid end to
// end along x or z with gaps of 0 to 1.5 m.
struct RoadBenchWorld {
  QuietFrame quiet;
  AppFrameFunctions *previous = GFrameFunctions;
  EngineDummy engine;
  World world;
  std::unique_ptr<Landscape> land;
  Ref<LODShapeWithShadow> model = nullptr;
  std::vector<Vector3P> queries;

  RoadBenchWorld() {
    GFrameFunctions = &quiet;
    GEngine = &engine;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    land = std::make_unique<Landscape>(&engine, &world, true);
    GLandscape = land.get();
    [[maybe_unused]] bool sized = land->SetDimensions(Range, Range, Range, Range, Grid);
    model = BenchRoadModel();
    uint32_t seed = 2024;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const float size = Range * Grid;
    std::vector<int> indices(size_t(Range) * Range, 0);
    for (int c = 0; c < ChainCount; ++c) {
      const bool alongX = next() & 1;
      float x = 100 + float(next() % 1000000) * 0.01f * (size - 1200) / 10000.0f;
      float z = 100 + float(next() % 1000000) * 0.01f * (size - 1200) / 10000.0f;
      for (int p = 0; p < ChainLength; ++p) {
        Matrix4P transform = MIdentity;
        if (alongX) {
          transform.SetDirectionAside(Vector3P(0, 0, -1));
          transform.SetDirection(Vector3P(1, 0, 0));
        }
        transform.SetPosition(Vector3P(x, 0, z));
        const int sx = int(x / Grid), sz = int(z / Grid);
        int &index = indices[size_t(sx) * Range + size_t(sz)];
        Ref<Object> piece = new BenchRoadPiece(model, ObjectId::Static(sx, sz, index++ & ObjectId::MaxIndex));
        piece->SetTransform(transform);
        land->AddObjectToSquare(piece, sx, sz);
        if (p % 10 == 0) queries.push_back(Vector3P(x + 1, 0.1f, z + 1));
        const float step = PieceLength + float(next() % 150) * 0.01f;
        (alongX ? x : z) += step;
      }
    }
  }
  ~RoadBenchWorld() {
    land.reset();
    GLandscape = nullptr;
    GEngine = nullptr;
    Pars().Clear();
    GFrameFunctions = previous;
  }
};

RoadBenchWorld &TheRoadWorld() {
  static RoadBenchWorld world;
  return world;
}

void BM_RoadNetBuild(benchmark::State &state) {
  RoadBenchWorld &w = TheRoadWorld();
  for (auto _ : state) {
    w.land->BuildRoadNet();
    benchmark::DoNotOptimize(w.land->GetRoadNet());
  }
  state.SetItemsProcessed(state.iterations() * ChainCount * ChainLength);
}
BENCHMARK(BM_RoadNetBuild)->Unit(benchmark::kMillisecond);

// Every point of every element looks once at the points of the 3 x 3
// squares around its square, in plain per-square arrays.
void BM_RoadNetReferenceScan(benchmark::State &state) {
  RoadBenchWorld &w = TheRoadWorld();
  w.land->BuildRoadNet();
  const RoadNet &net = *w.land->GetRoadNet();
  std::vector<std::vector<Vector3P>> squares(size_t(Range) * Range);
  for (int x = 0; x < Range; ++x)
    for (int z = 0; z < Range; ++z)
      if (const RoadList *list = net.GetList(x, z))
        for (int e = 0; e < list->Size(); ++e)
          for (int i = 0; i < (*list)[e]->NConnections(); ++i)
            squares[size_t(x) * Range + size_t(z)].push_back((*list)[e]->PosConnection(i));
  for (auto _ : state) {
    int near = 0;
    for (int x = 0; x < Range; ++x)
      for (int z = 0; z < Range; ++z)
        for (const Vector3P &point : squares[size_t(x) * Range + size_t(z)])
          for (int sx = x - 1; sx <= x + 1; ++sx)
            for (int sz = z - 1; sz <= z + 1; ++sz) {
              if (sx < 0 || sz < 0 || sx >= Range || sz >= Range) continue;
              for (const Vector3P &other : squares[size_t(sx) * Range + size_t(sz)])
                near += other.Distance2(point) < 1.0f;
            }
    benchmark::DoNotOptimize(near);
  }
  state.SetItemsProcessed(state.iterations() * ChainCount * ChainLength);
}
BENCHMARK(BM_RoadNetReferenceScan)->Unit(benchmark::kMillisecond);

void BM_RoadNetFindRoadAt(benchmark::State &state) {
  RoadBenchWorld &w = TheRoadWorld();
  w.land->BuildRoadNet();
  const RoadNet &net = *w.land->GetRoadNet();
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const Vector3P &q = w.queries[i++ % w.queries.size()];
    found += net.FindRoadAt(q, 1.0f, 0.5f) != nullptr;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RoadNetFindRoadAt);

} // namespace

BENCHMARK_MAIN();

// Building a full operative field for a square whose 3 x 3 neighbourhood
// of 50 m squares holds 400 box obstacles (fixed seed; sides 0.5 to 20 m,
// random yaw), in fields per second, with the cell writes that Rasterize
// made counted. Beside it the peer: for the same objects and the same four
// grown boxes per component (the soldier and vehicle bands and cores), a
// plain scan testing every one of the 1024 cell centres against each box
// (a point in a rotated rectangle) and writing by the same priorities.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Paths/operMap.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Paths/operMapFixtures.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// The land has 8 x 8 squares, so the neighbourhood of square (4, 4), squares 3 to 5 on both axes,
// lies wholly inside it.
constexpr int Range = 8;
constexpr float Grid = 50.0f;
constexpr int FieldX = 4, FieldZ = 4;
constexpr int ObstacleCount = 400;

class BenchObstacle : public Object {
public:
  BenchObstacle(LODShapeWithShadow *model, ObjectId id) : Object(model, CreateObjectId{1, id}) {
    _type = Primary;
    _flags = 0;
  }
};

struct OperBenchWorld {
  QuietFrame quiet;
  // Read by the member initialiser, before the constructor body points GFrameFunctions at quiet,
  // so the destructor can put the earlier value back.
  AppFrameFunctions *previous = GFrameFunctions;
  EngineDummy engine;
  World world;
  std::unique_ptr<Landscape> land;
  std::vector<Ref<Object>> obstacles;

  OperBenchWorld() {
    GFrameFunctions = &quiet;
    GEngine = &engine;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    land = std::make_unique<Landscape>(&engine, &world, true);
    GLandscape = land.get();
    [[maybe_unused]] bool sized = land->SetDimensions(Range, Range, Range, Range, Grid);
    for (int z = 0; z < Range; ++z)
      for (int x = 0; x < Range; ++x) land->SetHeight(x, z, 10.0f);
    // A linear congruential generator whose unsigned product wraps at 32 bits. The upper 24 bits,
    // scaled by 2^-24, fit a float exactly, so next() stays below 1 and the scene is the same on
    // every run.
    uint32_t seed = 4711;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) * (1.0f / 16777216.0f);
    };
    // One running number per square, so obstacles that land in the same square still get different
    // ids.
    std::vector<int> indices(size_t(Range) * Range, 0);
    for (int i = 0; i < ObstacleCount; ++i) {
      operfieldtest::BoxSpec spec;
      spec.size = Vector3P(0.5f + next() * 19.5f, 0.5f + next() * 4.5f, 0.5f + next() * 19.5f);
      // Positions start one square before the field: a draw of 0.5 gives (3 + 1.5) * 50 = 225 m,
      // which is square 4.
      const float x = (float(FieldX - 1) + next() * 3) * Grid, z = (float(FieldZ - 1) + next() * 3) * Grid;
      const float yaw = next() * 6.2831853f;
      Matrix4P transform = MIdentity;
      // The two directions are unit vectors at right angles, which makes this a pure turn about
      // the vertical axis. The plain scan relies on that when it ignores height.
      transform.SetDirectionAside(Vector3P(std::cos(yaw), 0, -std::sin(yaw)));
      transform.SetDirection(Vector3P(std::sin(yaw), 0, std::cos(yaw)));
      transform.SetPosition(Vector3P(x, 10, z));
      const int sx = int(x / Grid), sz = int(z / Grid);
      Ref<Object> obstacle =
          new BenchObstacle(operfieldtest::BoxModel(spec), ObjectId::Static(sx, sz, indices[size_t(sx * Range + sz)]++));
      obstacle->SetTransform(transform);
      // The square comes from the same x and z as the transform, and the transform is set before
      // the land gets the object.
      land->AddObjectToSquare(obstacle, sx, sz);
      obstacles.push_back(obstacle);
    }
  }
  // The obstacle references go first, then the land, while the engine and world members still
  // exist; the globals are cleared after that.
  ~OperBenchWorld() {
    obstacles.clear();
    land.reset();
    GLandscape = nullptr;
    GEngine = nullptr;
    Pars().Clear();
    GFrameFunctions = previous;
  }
};

// Built on the first call and never deleted, so both benchmarks measure the same obstacles and the
// destructor does not run at exit.
OperBenchWorld &TheWorld() {
  static OperBenchWorld *world = new OperBenchWorld;
  return *world;
}

void BM_OperFieldFullBuild(benchmark::State &state) {
  TheWorld();
  // Made once, after TheWorld() has set the globals, so the timed loop holds only Build and not
  // the allocation of the field.
  Ref<OperFieldFull> field = new OperFieldFull(FieldX, FieldZ, OperBuildDefault);
  int written = 0;
  for (auto _ : state) {
    written = field->Build(OperBuildDefault);
    benchmark::DoNotOptimize(field.GetRef());
  }
  state.counters["rasterizedCells"] = written;
  state.counters["fields/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// One grown component box of the peer: the object's inverse frame and the
// box's half extents around its centre in model x and z.
struct PeerBox {
  Matrix4P inverse;
  float cx, cz, hx, hz;
  // The kind is written into the cell's bits at shift: OperSoldierShift for the soldier's part, 0
  // for the vehicle's.
  int kind, shift;
};

void BM_PlainCellScan(benchmark::State &state) {
  OperBenchWorld &world = TheWorld();
  const float cellSize = Grid * OperCellsInv;
  // At least one cell wide. No point of the grid is further than about 0.71 cell from a centre, so
  // even the thinnest obstacle inside the field marks a cell for soldiers.
  const float soldierBand = std::max(cellSize, OperBuild::SoldierBandMinimum);
  const float originX = FieldX * Grid, originZ = FieldZ * Grid;
  uint16_t cells[OperFieldCellCount];
  int written = 0;
  for (auto _ : state) {
    // The clearing is part of the timed work and has to be repeated: on cells left from the last
    // pass every priority test would fail and nothing would be written.
    std::fill(std::begin(cells), std::end(cells), uint16_t(0));
    written = 0;
    for (const Ref<Object> &object : world.obstacles) {
      const ConvexComponents *components = object->GetShape()->GetConvexComponents(object->GetShape()->FindGeometryLevel());
      if (!components) continue;
      const Matrix4P inverse = object->GetInvTransform();
      for (int c = 0; c < components->Size(); ++c) {
        const ConvexComponent &component = *(*components)[c];
        const Vector3P &lo = component._minMax[0], &hi = component._minMax[1];
        // Centre and half extents in model space: lo -2 and hi 6 give centre 2 and half extent 4,
        // to which each box adds its own margin.
        const float cx = (lo.X() + hi.X()) * 0.5f, cz = (lo.Z() + hi.Z()) * 0.5f;
        const float hx = (hi.X() - lo.X()) * 0.5f, hz = (hi.Z() - lo.Z()) * 0.5f;
        const PeerBox boxes[4] = {{inverse, cx, cz, hx + soldierBand, hz + soldierBand, OperKindObstacle, OperSoldierShift},
                                  {inverse, cx, cz, hx + OperBuild::VehicleBand, hz + OperBuild::VehicleBand,
                                   OperKindObstacle, 0},
                                  {inverse, cx, cz, hx + OperBuild::SoldierCore, hz + OperBuild::SoldierCore,
                                   OperKindObstacleCore, OperSoldierShift},
                                  {inverse, cx, cz, hx + OperBuild::VehicleCore, hz + OperBuild::VehicleCore,
                                   OperKindObstacleCore, 0}};
        for (const PeerBox &box : boxes) {
          const int priority = OperCellKindPriority(box.kind);
          // Soldier and vehicle kinds share one 16-bit cell, and the mask limits both the
          // comparison and the write to one of them.
          const uint16_t mask = uint16_t(OperKindMask << box.shift);
          for (int j = 0; j < OperFieldCells; ++j) {
            for (int i = 0; i < OperFieldCells; ++i) {
              // The height is arbitrary, since the obstacles turn only about the vertical axis and
              // only local x and z are tested.
              const Vector3P centre(originX + (float(i) + 0.5f) * cellSize, 10.0f, originZ + (float(j) + 0.5f) * cellSize);
              // In the object's own frame the turned rectangle becomes two interval tests. A
              // centre exactly on the edge counts as inside.
              const Vector3P local = box.inverse.FastTransform(centre);
              if (std::fabs(local.X() - box.cx) > box.hx || std::fabs(local.Z() - box.cz) > box.hz) continue;
              uint16_t &cell = cells[OperCellIndex(i, j)];
              // Equal priority is skipped too, so overlapping boxes of one kind count a cell once,
              // while a later box of higher priority writes and counts it again.
              if (OperCellKindPriority((cell & mask) >> box.shift) >= priority) continue;
              cell = uint16_t((cell & ~mask) | (box.kind << box.shift));
              ++written;
            }
          }
        }
      }
    }
    benchmark::DoNotOptimize(cells);
  }
  // The count of the last pass alone, as written restarts at 0 in each one.
  state.counters["writtenCells"] = written;
  state.counters["fields/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_OperFieldFullBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCellScan)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

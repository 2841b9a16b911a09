// The segment query against objects for 100,000 segments (half of them
// 20 m, half 800 m) over 200,000 objects in 1024 x 1024 squares of 50 m.
// The objects' models have no collision level, so their own segment test
// answers "no contact" at once and the time is the query's. Beside it, a
// brute-force loop tests the bounding sphere of every object of the same
// squares against the segment. Aim: within 1.5 x of the brute force when
// every object is non-static, and faster than it when 90 % are static.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int CollBenchLand = 1024, CollBenchObjects = benchsmoke::Size(200000, 2000), CollBenchSegments = benchsmoke::Size(100000, 1000);
constexpr float CollBenchGrid = 50.0f;

// Passing false clears the static bit that the query distinguishes; passing true leaves the flags
// as the base constructor set them.
class CollBenchObject : public Object {
public:
  CollBenchObject(LODShapeWithShadow *shape, const ObjectId &id, bool isStatic) : Object(shape, CreateObjectId{1, id}) {
    if (!isStatic) _flags = uint8_t(_flags & ~FlagStatic);
  }
};

// A linear congruential generator that wraps modulo 2^32. The low 8 bits are dropped because they
// repeat with short periods, which leaves 24 bits. The caller's seed advances on each call, so the
// number of draws decides every later value.
uint32_t CollBenchNext(uint32_t &seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}
// Scales 24 bits by 2^-24: the largest result is 16777215 / 16777216, which a float holds exactly,
// so 1 is never reached and a position stays below the map's side.
float CollBenchUnit(uint32_t &seed) { return float(CollBenchNext(seed)) * (1.0f / 16777216.0f); }

// Both landscapes start from the same seed and draw three numbers per object whatever
// staticPercent is, so they hold objects at the same positions and differ only in the static
// flags.
struct CollBenchLandscape {
  std::unique_ptr<Landscape> land;
  CollBenchLandscape(LODShapeWithShadow *model, int staticPercent) {
    land = std::make_unique<Landscape>(nullptr, nullptr, true);
    if (!land->SetDimensions(CollBenchLand, CollBenchLand, CollBenchLand, CollBenchLand, CollBenchGrid)) abort();
    uint32_t seed = 99;
    const float side = CollBenchGrid * float(CollBenchLand);
    for (int i = 0; i < CollBenchObjects; ++i) {
      const float x = CollBenchUnit(seed) * side, z = CollBenchUnit(seed) * side;
      // The draw is 0 to 99: with 90 the values 0 to 89 make a static object, with 0 none does.
      const bool isStatic = int(CollBenchNext(seed) % 100) < staticPercent;
      int sx, sz;
      // The square comes from the same x and z as the position; the brute force finds objects by
      // square and relies on this match.
      land->PositionToSquare(x, z, sx, sz);
      Ref<Object> object = new CollBenchObject(model, ObjectId::Static(sx, sz, i % 1000), isStatic);
      object->SetPosition(Vector3P(x, 0, z));
      land->AddObjectToSquare(object, sx, sz);
    }
  }
};

// Members are destroyed in reverse order, so the landscapes go before the world and the frame
// functions that the globals point to.
struct CollBenchData {
  QuietFrame frame;
  World world;
  Ref<LODShapeWithShadow> model;
  std::unique_ptr<CollBenchLandscape> mostlyStatic, allMoving;
  std::vector<std::pair<Vector3P, Vector3P>> segments;
  CollBenchData() {
    GFrameFunctions = &frame;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    GWorld = &world;
    model = new LODShapeWithShadow;
    model->SetName(RString("data\\crate.p3d"));
    model->_boundingSphere = 3;
    model->_minMax[0] = Vector3P(-2, 0, -2);
    model->_minMax[1] = Vector3P(2, 3, 2);
    mostlyStatic = std::make_unique<CollBenchLandscape>(model, 90);
    allMoving = std::make_unique<CollBenchLandscape>(model, 0);
    uint32_t seed = 7;
    const float side = CollBenchGrid * float(CollBenchLand);
    for (int i = 0; i < CollBenchSegments; ++i) {
      const Vector3P from(CollBenchUnit(seed) * side, 1 + 4 * CollBenchUnit(seed), CollBenchUnit(seed) * side);
      const float angle = CollBenchUnit(seed) * 6.2831853f;
      // Odd segments are long and even ones short, so the two kinds alternate. Both ends have the
      // same height, and an end may lie outside the map.
      const float length = i % 2 ? 800.0f : 20.0f;
      segments.emplace_back(from, from + Vector3P(std::cos(angle) * length, 0, std::sin(angle) * length));
    }
  }
};

// Built on the first call, which the benchmarks make before their timed loops, and then shared by
// all of them.
CollBenchData &CollData() {
  static CollBenchData data;
  return data;
}

void CollBenchQuery(benchmark::State &state, Landscape &land) {
  CollBenchData &data = CollData();
  for (auto _ : state) {
    int hits = 0;
    for (const auto &s : data.segments) {
      CollisionBuffer result;
      land.ObjectCollision(result, nullptr, nullptr, s.first, s.second, 0, IntersectFire, IntersectNone);
      hits += result.Size();
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * CollBenchSegments);
}

// Every object of a square against the segment by its bounding sphere.
int CollBenchSquareSpheres(const Landscape &land, int x, int z, const Vector3P &from, const Vector3P &to) {
  // Segments and the widened band can leave the map; squares out there count as empty.
  if (x < 0 || z < 0 || x >= land.GetLandRange() || z >= land.GetLandRange()) return 0;
  const ObjectListFull *list = land.GetObjectList(x, z);
  if (!list) return 0;
  int near = 0;
  for (int i = 0; i < list->Size(); ++i) {
    const Object *object = (*list)[i];
    const float r = object->GetShape()->_boundingSphere * object->Scale();
    // Compares squared distances to spare the root; the comparison adds 0 or 1.
    near += NearestPointOnSegment(object->GetPosition(), from, to).Distance2(object->GetPosition()) <= r * r;
  }
  return near;
}

// The same squares as the query: the rectangle for short segments, the
// band along the line for long ones.
int CollBenchBruteForce(const Landscape &land, const Vector3P &from, const Vector3P &to) {
  int near = 0;
  // Half the length decides: 10 for a 20 m segment takes the rectangle, 400 for an 800 m one takes
  // the band.
  if ((to - from).Size() * 0.5f < 50.0f) {
    int xMin, xMax, zMin, zMax;
    ObjRadiusRectangle(land, xMin, xMax, zMin, zMax, from, to, 0);
    for (int x = xMin; x <= xMax; ++x)
      for (int z = zMin; z <= zMax; ++z) near += CollBenchSquareSpheres(land, x, z, from, to);
    return near;
  }
  const float inv = land.GetInvLandGrid();
  // Half the band's width in squares: 50 m squares give w = 2 and W = 2.
  const float w = 50.0f * inv + 1.0f;
  const int W = RoundToInt(w - 0.5f);
  const int sx = RoundToInt(from.X() * inv - 0.5f), sz = RoundToInt(from.Z() * inv - 0.5f);
  const int ex = RoundToInt(to.X() * inv - 0.5f), ez = RoundToInt(to.Z() * inv - 0.5f);
  const int dx = ex - sx, dz = ez - sz;
  const bool xMajor = std::abs(dz) < std::abs(dx);
  const int sa = xMajor ? sx : sz, sb = xMajor ? sz : sx, da = xMajor ? dx : dz, db = xMajor ? dz : dx;
  // The major axis has the larger difference, so zero here means both ends share a square;
  // returning also keeps the division below from dividing by zero.
  if (da == 0) return 0;
  const int dir = da > 0 ? 1 : -1;
  const float step = float(db) / float(std::abs(da));
  float b = float(sb) - step * float(W);
  // Starts W squares before the first square and ends W after the last: da = 16 and W = 2 give 21
  // steps, from sa - 2 to sa + 18.
  for (int k = 0; k <= std::abs(da) + 2 * W; ++k, b += step) {
    const int a = sa - dir * W + dir * k;
    // Covers the squares within w of the line: b = 10 gives 8 to 12.
    for (int v = RoundToInt(b - w - 0.5f); v <= RoundToInt(b + w - 0.5f); ++v)
      near += xMajor ? CollBenchSquareSpheres(land, a, v, from, to) : CollBenchSquareSpheres(land, v, a, from, to);
  }
  return near;
}

void CollBenchBrute(benchmark::State &state, const Landscape &land) {
  CollBenchData &data = CollData();
  for (auto _ : state) {
    int near = 0;
    for (const auto &s : data.segments) near += CollBenchBruteForce(land, s.first, s.second);
    benchmark::DoNotOptimize(near);
  }
  state.SetItemsProcessed(state.iterations() * CollBenchSegments);
}

// Aim: faster than the brute force on the same squares.
void BM_ObjectCollisionMostlyStatic(benchmark::State &state) { CollBenchQuery(state, *CollData().mostlyStatic->land); }
BENCHMARK(BM_ObjectCollisionMostlyStatic)->Unit(benchmark::kMillisecond);
void BM_BruteForceMostlyStatic(benchmark::State &state) { CollBenchBrute(state, *CollData().mostlyStatic->land); }
BENCHMARK(BM_BruteForceMostlyStatic)->Unit(benchmark::kMillisecond);

// Aim: within 1.5 x of the brute force.
void BM_ObjectCollisionAllNonStatic(benchmark::State &state) { CollBenchQuery(state, *CollData().allMoving->land); }
BENCHMARK(BM_ObjectCollisionAllNonStatic)->Unit(benchmark::kMillisecond);
// The brute force never reads the static flag, so it does the same sphere tests on both
// landscapes.
void BM_BruteForceAllNonStatic(benchmark::State &state) { CollBenchBrute(state, *CollData().allMoving->land); }
BENCHMARK(BM_BruteForceAllNonStatic)->Unit(benchmark::kMillisecond);

} // namespace

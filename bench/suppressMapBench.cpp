// Marking lines of fire: SuppressCache::AddSuppression for 10 m bullet
// steps in random directions 1 m above the ground of a flat map of 64 x 64
// squares of 32 m, from 30 shooters (fixed seed), in steps per second, once
// every field the steps reach exists. Beside it the peer: a plain grid walk
// (the classic voxel traversal) over the same steps that sets the same bit
// in a flat uint32_t array of every cell. Then SuppressField::GetValue over
// the marked cells for 50 weights.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Paths/suppressMap.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int Range = 64;
constexpr float Grid = 32.0f;
constexpr int Shooters = 30, Steps = 1 << 14;

struct Step {
  int shooter;
  Vector3P from, to;
};

struct SuppressBenchWorld {
  QuietFrame quiet;
  AppFrameFunctions *previous = GFrameFunctions;
  EngineDummy engine;
  World world;
  std::unique_ptr<Landscape> land;
  std::unique_ptr<SuppressCache> cache;
  std::vector<Ref<Object>> shooters;
  std::vector<Step> steps;

  SuppressBenchWorld() {
    GFrameFunctions = &quiet;
    GEngine = &engine;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    land = std::make_unique<Landscape>(&engine, &world, true);
    GLandscape = land.get();
    [[maybe_unused]] bool sized = land->SetDimensions(Range, Range, Range, Range, Grid);
    for (int z = 0; z < Range; ++z)
      for (int x = 0; x < Range; ++x) land->SetHeight(x, z, 10.0f);
    cache = std::make_unique<SuppressCache>(land.get());
    std::mt19937 random(31u);
    std::uniform_real_distribution<float> where(20.0f, Range * Grid - 20.0f), angle(0.0f, 6.2831853f);
    for (int i = 0; i < Shooters; ++i) {
      Ref<Object> shooter = new objlisttest::TestObject(nullptr, ObjectId::Vehicle(i + 1));
      shooter->SetPosition(Vector3P(where(random), 11, where(random)));
      shooters.push_back(shooter);
    }
    std::uniform_int_distribution<int> who(0, Shooters - 1);
    for (int i = 0; i < Steps; ++i) {
      const float a = angle(random);
      const Vector3P from(where(random), 11, where(random));
      steps.push_back({who(random), from, from + Vector3P(std::cos(a) * 10, 0, std::sin(a) * 10)});
    }
    // Every field the steps reach exists before timing.
    for (const Step &step : steps) Add(step);
  }
  void Add(const Step &step) {
    cache->AddSuppression(shooters[size_t(step.shooter)], 10, 500, step.from, step.to);
    cache->ClearSegments();
  }
  ~SuppressBenchWorld() {
    cache.reset();
    shooters.clear();
    land.reset();
    GLandscape = nullptr;
    GEngine = nullptr;
    Pars().Clear();
    GFrameFunctions = previous;
  }
};

SuppressBenchWorld &TheWorld() {
  static SuppressBenchWorld *world = new SuppressBenchWorld;
  return *world;
}

void BM_SuppressAddSuppression(benchmark::State &state) {
  SuppressBenchWorld &world = TheWorld();
  size_t i = 0;
  for (auto _ : state) world.Add(world.steps[i++ & (Steps - 1)]);
  state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SuppressAddSuppression);

// The peer: the voxel traversal of each step over a flat array of cell
// masks, setting bit 0 where the line runs within 2 m of the ground.
void BM_PeerGridWalk(benchmark::State &state) {
  SuppressBenchWorld &world = TheWorld();
  constexpr int Side = Range * 32;
  std::vector<uint32_t> masks(size_t(Side) * Side, 0);
  size_t n = 0;
  for (auto _ : state) {
    const Step &step = world.steps[n++ & (Steps - 1)];
    const Vector3P d = step.to - step.from;
    const float length = d.Size();
    const Vector3P dir = d * (1.0f / length);
    int x = int(std::floor(step.from.X())), z = int(std::floor(step.from.Z()));
    const int sx = dir.X() >= 0 ? 1 : -1, sz = dir.Z() >= 0 ? 1 : -1;
    const float ix = std::fabs(dir.X()) < 1e-10f ? 1e10f : 1.0f / dir.X();
    const float iz = std::fabs(dir.Z()) < 1e-10f ? 1e10f : 1.0f / dir.Z();
    float nx = (float(x + (sx > 0)) - step.from.X()) * ix, nz = (float(z + (sz > 0)) - step.from.Z()) * iz;
    const float dx = std::fabs(ix), dz = std::fabs(iz);
    for (float s = 0; s < length;) {
      const float out = std::min({nx, nz, length});
      if (std::fabs(step.from.Y() + dir.Y() * out - 10.0f) <= 2.0f) masks[size_t(z) * Side + size_t(x)] |= 1u;
      s = out;
      if (nx <= nz) x += sx, nx += dx;
      else z += sz, nz += dz;
    }
  }
  benchmark::DoNotOptimize(masks.data());
  state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerGridWalk);

// The floor of the work the marking must do: the same walk, reading the
// ground at each cell's corner ahead through Landscape::SurfaceY as the
// marking must, and rating the 32 entries of a source list once per step
// as a new source's slot choice must.
void BM_FloorWalkSurfaceAndSlots(benchmark::State &state) {
  SuppressBenchWorld &world = TheWorld();
  constexpr int Side = Range * 32;
  std::vector<uint32_t> masks(size_t(Side) * Side, 0);
  SupressIdList list;
  for (int i = 0; i < SupressIdList::MaxSources; ++i)
    list.AddSource(world.shooters[size_t(i % Shooters)], Vector3P(float(i) * 10, 0, 0), Vector3P(1, 0, 0), 10, 500);
  size_t n = 0;
  for (auto _ : state) {
    const Step &step = world.steps[n++ & (Steps - 1)];
    const int32_t now = GetAppTimeMs();
    float best = 5000;
    int slot = -1;
    for (int k = 0; k < SupressIdList::MaxSources; ++k) {
      const float rated = list.Source(k).AgeFactor(now) * list.Source(k).priority;
      if (rated < best) best = rated, slot = k;
    }
    benchmark::DoNotOptimize(slot);
    const Vector3P d = step.to - step.from;
    const float length = d.Size();
    const Vector3P dir = d * (1.0f / length);
    int x = int(std::floor(step.from.X())), z = int(std::floor(step.from.Z()));
    const int sx = dir.X() >= 0 ? 1 : -1, sz = dir.Z() >= 0 ? 1 : -1;
    const float ix = std::fabs(dir.X()) < 1e-10f ? 1e10f : 1.0f / dir.X();
    const float iz = std::fabs(dir.Z()) < 1e-10f ? 1e10f : 1.0f / dir.Z();
    float nx = (float(x + (sx > 0)) - step.from.X()) * ix, nz = (float(z + (sz > 0)) - step.from.Z()) * iz;
    const float dx = std::fabs(ix), dz = std::fabs(iz);
    for (float s = 0; s < length;) {
      const float out = std::min({nx, nz, length});
      const float ground = world.land->SurfaceY(float(x + (sx > 0)), float(z + (sz > 0)));
      if (std::fabs(step.from.Y() + dir.Y() * out - ground) <= 2.0f) masks[size_t(z) * Side + size_t(x)] |= 1u;
      s = out;
      if (nx <= nz) x += sx, nx += dx;
      else z += sz, nz += dz;
    }
  }
  benchmark::DoNotOptimize(masks.data());
  state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FloorWalkSurfaceAndSlots);

// Cell values of the marked cells of the fields for 50 weights.
void BM_SuppressGetValue(benchmark::State &state) {
  SuppressBenchWorld &world = TheWorld();
  SuppressWeights weights;
  for (int i = 0; i < 50; ++i) weights.Add(ObjectId::Vehicle(1000 + i), 1);
  for (int i = 0; i < Shooters; ++i) weights.Add(world.shooters[size_t(i)]->GetObjectIdRaw(), 1000);
  struct Cell {
    const SuppressField *field;
    int i, j;
  };
  std::vector<Cell> cells;
  for (const SuppressField *field = world.cache->Fields().First(); field; field = world.cache->Fields().Next(field))
    for (int j = 0; j < 32; ++j)
      for (int i = 0; i < 32; ++i)
        if (static_cast<const SuppressFieldFull *>(field)->GetMask(i, j)) cells.push_back({field, i, j});
  size_t n = 0;
  for (auto _ : state) {
    const Cell &cell = cells[n++ % cells.size()];
    benchmark::DoNotOptimize(cell.field->GetValue(cell.i, cell.j, weights));
  }
  state.counters["cells_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SuppressGetValue);

} // namespace

BENCHMARK_MAIN();

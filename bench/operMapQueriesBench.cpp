// Straight-line questions of the operative map over 16 x 16 land squares
// (512 x 512 cells of 1 m) with 10 % of the cells blocked (fixed seed):
// IsStraightLineBlocked and FirstIntersection over 4096 random segments of
// 10 to 200 cells, in calls per second. Beside them the peer: a plain
// integer line walk (Bresenham) over a flat byte array of the same blocked
// flags, stopping at the first blocked cell; and the floor of the cell
// reads the straight-line test requires.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/lib/Paths/operMapSearchFixtures.hpp"

namespace {

constexpr int Squares = 16, Side = Squares * 32;

struct Segment {
  int xs, zs, xe, ze;
};

struct Scene {
  opersearchtest::OperSearchScope world{[](int, int) { return 10.0f; }, Squares};
  std::vector<uint8_t> blocked = std::vector<uint8_t>(size_t(Side) * Side, 0);
  std::vector<Segment> segments;
  Scene() {
    world.OwnSquares(Squares);
    std::mt19937 random(20261228u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int z = 0; z < Side; ++z)
      for (int x = 0; x < Side; ++x)
        if (unit(random) < 0.1f) {
          world.SetCell(x, z, OperKindObstacle);
          blocked[size_t(z) * Side + size_t(x)] = 1;
        }
    std::uniform_int_distribution<int> cell(0, Side - 1);
    while (segments.size() < 4096) {
      const Segment s{cell(random), cell(random), cell(random), cell(random)};
      const float length = std::hypot(float(s.xe - s.xs), float(s.ze - s.zs));
      if (length >= 10 && length <= 200) segments.push_back(s);
    }
  }
};

Scene &TheScene() {
  static Scene scene;
  return scene;
}

void BM_IsStraightLineBlocked(benchmark::State &state) {
  Scene &scene = TheScene();
  OperMap &map = *scene.world.map;
  const EntityAIType *type = scene.world.type.GetRef();
  long calls = 0, free = 0;
  for (auto _ : state)
    for (const Segment &s : scene.segments) {
      float total = 0, perStep = 0;
      free += !map.IsStraightLineBlocked(s.xs, s.zs, s.xe, s.ze, total, perStep, type, 2, false);
      ++calls;
    }
  benchmark::DoNotOptimize(free);
  state.counters["calls_per_s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IsStraightLineBlocked)->Unit(benchmark::kMillisecond);

void BM_FirstIntersection(benchmark::State &state) {
  Scene &scene = TheScene();
  OperMap &map = *scene.world.map;
  const EntityAIType *type = scene.world.type.GetRef();
  long calls = 0;
  float sum = 0;
  for (auto _ : state)
    for (const Segment &s : scene.segments) {
      sum += map.FirstIntersection(float(s.xs) + 0.5f, float(s.zs) + 0.5f, float(s.xe) + 0.5f, float(s.ze) + 0.5f,
                                   type, 2, false);
      ++calls;
    }
  benchmark::DoNotOptimize(sum);
  state.counters["calls_per_s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FirstIntersection)->Unit(benchmark::kMillisecond);

// The floor of the required work: only the cell costs the straight-line
// test reads for the same segments (recorded once), each through
// GetCellCost and the field table, without the sampling.
void BM_CellReadsFloor(benchmark::State &state) {
  Scene &scene = TheScene();
  OperMap &map = *scene.world.map;
  const EntityAIType *type = scene.world.type.GetRef();
  std::vector<std::pair<int, int>> reads;
  scene.world.RecordReads(&reads);
  for (const Segment &s : scene.segments) {
    float total = 0, perStep = 0;
    map.IsStraightLineBlocked(s.xs, s.zs, s.xe, s.ze, total, perStep, type, 2, false);
  }
  scene.world.RecordReads(nullptr);
  float sum = 0;
  for (auto _ : state)
    for (const auto &[x, z] : reads) sum += map.GetCellCost(x, z, true, type, 2, false, false, true).first;
  benchmark::DoNotOptimize(sum);
  state.counters["calls_per_s"] = benchmark::Counter(double(scene.segments.size()) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
  state.counters["reads_per_call"] = double(reads.size()) / double(scene.segments.size());
}
BENCHMARK(BM_CellReadsFloor)->Unit(benchmark::kMillisecond);

// The cells walked before the first blocked one, or -1 when none is.
int Bresenham(const std::vector<uint8_t> &blocked, const Segment &s) {
  int x = s.xs, z = s.zs;
  const int dx = std::abs(s.xe - s.xs), dz = -std::abs(s.ze - s.zs);
  const int sx = s.xs < s.xe ? 1 : -1, sz = s.zs < s.ze ? 1 : -1;
  int error = dx + dz, steps = 0;
  for (;;) {
    if (blocked[size_t(z) * Side + size_t(x)]) return steps;
    if (x == s.xe && z == s.ze) return -1;
    const int e2 = 2 * error;
    if (e2 >= dz) error += dz, x += sx;
    if (e2 <= dx) error += dx, z += sz;
    ++steps;
  }
}

void BM_PeerBresenham(benchmark::State &state) {
  Scene &scene = TheScene();
  long calls = 0, sum = 0;
  for (auto _ : state)
    for (const Segment &s : scene.segments) {
      sum += Bresenham(scene.blocked, s);
      ++calls;
    }
  benchmark::DoNotOptimize(sum);
  state.counters["calls_per_s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerBresenham)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

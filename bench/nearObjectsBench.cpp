// nearestObjects with an empty type list around the middle of a 2 x 2 km
// landscape of 32 x 32 squares holding 50,000 objects, for a radius of 200 m
// (the squares around the middle) and one of 5 km (the whole map), in
// queries per second. Beside each the peer: a plain loop over the same
// positions in one array that keeps those inside by squared distance and
// sorts them by horizontal distance. Beside that the floor of the query's
// own work: the same loop that also makes the script value of each object
// kept, in the answer's order, which the peer leaves out. The objects are
// made square by square, as a world loads them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Commands/gameGeometryCommands.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int NearBenchObjects = 50000;
constexpr int NearBenchLand = 32;
constexpr float NearBenchSquare = 62.5f;
constexpr float NearBenchHeight = 10.0f;
const Vector3P NearBenchCenter(1000.0f, NearBenchHeight, 1000.0f);

// The landscape with its objects filed in their squares, and their
// positions in one array, made once.
struct NearBenchMap {
  QuietFrame frame;
  std::unique_ptr<Landscape> land;
  std::vector<Vector3P> positions;
  // Every object, in the order it was made.
  std::vector<Object *> objects;

  NearBenchMap() {
    GFrameFunctions = &frame;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    land = std::make_unique<Landscape>(nullptr, nullptr, true);
    if (!land->SetDimensions(NearBenchLand, NearBenchLand, NearBenchLand, NearBenchLand, NearBenchSquare)) abort();
    for (int z = 0; z < NearBenchLand; ++z)
      for (int x = 0; x < NearBenchLand; ++x) land->SetHeight(x, z, NearBenchHeight);
    GLandscape = land.get();
    uint32_t seed = 12345;
    const auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) * (1.0f / 16777216.0f);
    };
    const float side = NearBenchSquare * NearBenchLand;
    positions.reserve(NearBenchObjects);
    for (int i = 0; i < NearBenchObjects; ++i) positions.emplace_back(next() * side, NearBenchHeight, next() * side);
    // A world loads its objects square by square: they are made in the
    // order of their squares.
    const auto square = [](const Vector3P &p) {
      return std::pair(std::min(int(p.X() / NearBenchSquare), NearBenchLand - 1),
                       std::min(int(p.Z() / NearBenchSquare), NearBenchLand - 1));
    };
    std::vector<Vector3P> filedOrder = positions;
    std::stable_sort(filedOrder.begin(), filedOrder.end(),
                     [&](const Vector3P &a, const Vector3P &b) { return square(a) < square(b); });
    std::vector<int> filed(NearBenchLand * NearBenchLand, 0);
    for (const Vector3P &position : filedOrder) {
      const auto [x, z] = square(position);
      Ref<Object> object =
          new Object(nullptr, CreateObjectId{1, ObjectId::Static(x, z, filed[size_t(z * NearBenchLand + x)]++)});
      object->SetPosition(position);
      land->AddObjectToSquare(object, x, z);
      objects.push_back(object.GetRef());
    }
  }
};

NearBenchMap &TheMap() {
  static NearBenchMap *map = new NearBenchMap;
  return *map;
}

GameValue NearestOperand(float radius) {
  GameArrayType centre;
  centre.Add(GameValue(NearBenchCenter.X()));
  centre.Add(GameValue(NearBenchCenter.Z()));
  GameArrayType operand;
  operand.Add(GameValue(centre));
  operand.Add(GameValue(GameArrayType()));
  operand.Add(GameValue(radius));
  return GameValue(operand);
}

void BM_NearestObjects(benchmark::State &state) {
  TheMap();
  GameState evaluator;
  const GameValue operand = NearestOperand(float(state.range(0)));
  int kept = 0;
  for (auto _ : state) {
    const GameValue result = GetNearestObjects(&evaluator, operand);
    kept = result.GetArray().Size();
    benchmark::DoNotOptimize(result.GetData());
  }
  state.counters["kept"] = kept;
}

void BM_PlainSortedDistanceLoop(benchmark::State &state) {
  const std::vector<Vector3P> &positions = TheMap().positions;
  const float radius = float(state.range(0));
  const float radius2 = radius * radius;
  std::vector<std::pair<float, int>> kept;
  kept.reserve(positions.size());
  for (auto _ : state) {
    kept.clear();
    for (int i = 0; i < int(positions.size()); ++i) {
      const Vector3P &p = positions[size_t(i)];
      if (p.Distance2(NearBenchCenter) > radius2) continue;
      const float dx = p.X() - NearBenchCenter.X(), dz = p.Z() - NearBenchCenter.Z();
      kept.emplace_back(dx * dx + dz * dz, i);
    }
    std::sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    benchmark::DoNotOptimize(kept.data());
  }
  state.counters["kept"] = double(kept.size());
}

void BM_SortedLoopMakingTheValues(benchmark::State &state) {
  const std::vector<Object *> &objects = TheMap().objects;
  const float radius = float(state.range(0));
  const float radius2 = radius * radius;
  std::vector<std::pair<float, int>> kept;
  kept.reserve(objects.size());
  int answered = 0;
  for (auto _ : state) {
    kept.clear();
    for (int i = 0; i < int(objects.size()); ++i) {
      const Vector3P &p = objects[size_t(i)]->Position();
      if (p.Distance2(NearBenchCenter) > radius2) continue;
      const float dx = p.X() - NearBenchCenter.X(), dz = p.Z() - NearBenchCenter.Z();
      kept.emplace_back(dx * dx + dz * dz, i);
    }
    std::sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    GameArrayType found;
    found.Realloc(int(kept.size()));
    for (const auto &[distance2, index] : kept) found.Add(GameValueExt(objects[size_t(index)]));
    const GameValue result(found);
    answered = result.GetArray().Size();
    benchmark::DoNotOptimize(result.GetData());
  }
  state.counters["kept"] = answered;
}

BENCHMARK(BM_NearestObjects)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSortedDistanceLoop)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortedLoopMakingTheValues)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Target visibility through the line-of-sight cache: GetTargetVisibility for
// 5 targets x 3 weapon holders at 30 queries per second over 10 s of game
// time, with a landscape whose view test spins for 20 us a call. Beside it
// the same queries with the cache disabled (refresh 0, so every query
// tests), and the same 15 pairs through the uncapped ObtainVisibility, where
// every pair keeps an entry. Each run reports its queries, landscape tests
// and sensor-matrix answers (the capped cache holds five entries; the other
// pairs are answered by the world's matrix, a constant here).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int BenchTargets = 5;
constexpr int BenchHolders = 3;
constexpr int BenchQueriesPerSecond = 30;
constexpr int BenchSeconds = 10;
constexpr int32_t BenchStart = 100000;
constexpr auto BenchTestCost = std::chrono::microseconds(20);

// The landscape's view test: spins for the cost of a real one.
class SpinLandscape : public Landscape {
public:
  SpinLandscape() : Landscape(GEngine, nullptr, true) {}
  float VisibleTarget(bool &secondPoint, const Vector3P &, const Object *, const Object *, float, int) override {
    ++tests;
    const auto until = std::chrono::steady_clock::now() + BenchTestCost;
    while (std::chrono::steady_clock::now() < until) {
    }
    secondPoint = false;
    return 0.6f;
  }
  int64_t tests = 0;
};

// The sensor matrix: a constant answer.
class MatrixWorld : public World {
public:
  float GetVisibility(AIBrain *, Object *, float) override {
    ++answers;
    return 0.4f;
  }
  int64_t answers = 0;
};

// Observer and targets without models: their eye and aiming points are set.
class BenchObserver : public EntityAIFull {
public:
  explicit BenchObserver(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  Vector3P EyePosition() const override { return Vector3P(0, 1.7f, 0); }
  void ClearCache() { _visibilityTrackers.Clear(); }
};

class BenchTarget : public EntityAI {
public:
  explicit BenchTarget(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = Position() + Vector3P(0, 1, 0); }
};

enum class BenchMode { Cached, Disabled, Uncapped };

struct BenchScene {
  BenchScene() : previousWorld(GWorld), previousLand(GLandscape), previousTime(Glob().time) {
    GWorld = &world;
    GLandscape = &land;
    Glob().time = BenchStart;
    for (int i = 0; i < BenchTargets; ++i) {
      Ref<EntityAI> target = new BenchTarget(type);
      target->SetPosition(Vector3P(100.0f + 10.0f * float(i), 0, 50));
      targets.push_back(target);
      records.push_back(new TargetInGroup(nullptr, target));
    }
    for (int h = 0; h < BenchHolders; ++h) {
      TurretContext context;
      // The turrets are keys of the cache only; their addresses are never
      // read.
      context._turret = h == 0 ? nullptr : reinterpret_cast<Turret *>(&turretKeys[h]);
      holders.push_back(context);
    }
  }
  ~BenchScene() {
    observer = nullptr;
    records.clear();
    targets.clear();
    GWorld = previousWorld;
    GLandscape = previousLand;
    Glob().time = previousTime;
  }

  // One run of 10 s of queries from an empty cache; answers the queries.
  int64_t Run(BenchMode mode) {
    observer->ClearCache();
    int64_t queries = 0;
    float sum = 0;
    for (int frame = 0; frame < BenchQueriesPerSecond * BenchSeconds; ++frame) {
      Glob().time = BenchStart + frame * 1000 / BenchQueriesPerSecond;
      for (const TurretContext &holder : holders) {
        for (int t = 0; t < BenchTargets; ++t) {
          bool alternative = false;
          switch (mode) {
          case BenchMode::Cached:
            sum += observer->GetTargetVisibility(alternative, nullptr, holder, -1, records[size_t(t)], 1.0f);
            break;
          case BenchMode::Disabled: {
            // GetTargetVisibility's own steps with a refresh of 0.
            const float v =
                observer->ObtainVisibilityCapped(alternative, holder, -1, targets[size_t(t)], 1.0f, 0.0f);
            sum += v >= 0 ? v : GWorld->GetVisibility(nullptr, targets[size_t(t)]);
            break;
          }
          case BenchMode::Uncapped:
            sum += observer->ObtainVisibility(alternative, holder, -1, targets[size_t(t)], 1.0f, 0.3f);
            break;
          }
          ++queries;
        }
      }
    }
    benchmark::DoNotOptimize(sum);
    return queries;
  }

  MatrixWorld world;
  SpinLandscape land;
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  std::vector<Ref<EntityAI>> targets;
  std::vector<Ref<Target>> records;
  std::vector<TurretContext> holders;
  Ref<BenchObserver> observer = new BenchObserver(type);
  char turretKeys[BenchHolders] = {};
  World *previousWorld;
  Landscape *previousLand;
  int32_t previousTime;
};

void RunMode(benchmark::State &state, BenchMode mode) {
  BenchScene scene;
  int64_t queries = 0;
  for (auto _ : state) queries += scene.Run(mode);
  const double runs = double(state.iterations());
  state.counters["queries"] = double(queries) / runs;
  state.counters["landscape_tests"] = double(scene.land.tests) / runs;
  state.counters["matrix_answers"] = double(scene.world.answers) / runs;
}

void BM_TargetVisibilityCached(benchmark::State &state) { RunMode(state, BenchMode::Cached); }
void BM_TargetVisibilityCacheDisabled(benchmark::State &state) { RunMode(state, BenchMode::Disabled); }
void BM_ObtainVisibilityEveryPair(benchmark::State &state) { RunMode(state, BenchMode::Uncapped); }

BENCHMARK(BM_TargetVisibilityCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TargetVisibilityCacheDisabled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObtainVisibilityEveryPair)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

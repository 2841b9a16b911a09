// Collision avoidance: AvoidCollision for 200 vehicles in a column, each
// with 6 scripted look-ahead candidates of which 2 are crewed (so their
// shapes are intersected), 1,000 calls per vehicle. Beside it in the same
// run: the same column with all candidates uncrewed, the same arithmetic
// without the intersection test. Both count the heap requests made inside
// the timed calls and report the share of the time the intersections took.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/allocationCounter.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landCollisions.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"

namespace {

constexpr int Vehicles = 200;
constexpr int CandidatesEach = 6;
constexpr int CrewedEach = 2;
constexpr int CallsEach = 1000;

class BenchType : public EntityAITypePlain {
public:
  BenchType() : EntityAITypePlain(ParamEntryPtr()) {
    _maxSpeed = 72;
    _precision = 1;
  }
};

class BenchVehicle : public EntityAIFull {
public:
  explicit BenchVehicle(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  float GetCollisionRadius() const override { return 2.0f; }
  float GetMass() const override { return 3000.0f; }
};

// The candidates of the vehicle asking: the ones scripted for it.
class ColumnLandscape : public Landscape {
public:
  ColumnLandscape() : Landscape(GEngine, nullptr, true) {}
  void PredictCollisions(AutoArray<PredictedCollision, MemAllocSA> &result, const Object *vehicle, float, float,
                         float) override {
    for (const PredictedCollision &row : (*scripted)[size_t(vehicle->GetPosition().Z() / 10.0f)]) result.Add(row);
  }
  const std::vector<std::vector<PredictedCollision>> *scripted = nullptr;
};

struct Column {
  explicit Column(bool crewed) : previousLand(GLandscape), previousTime(Glob().time) {
    land = std::make_unique<ColumnLandscape>();
    GLandscape = land.get();
    Glob().time = 100000;
    type = new BenchType();
    driver = new AIBrain();
    crew = new AIBrain();
    for (int i = 0; i < Vehicles; ++i) {
      vehicles.push_back(new BenchVehicle(type));
      vehicles.back()->SetPosition(Vector3P(0, 0, 10.0f * float(i)));
      vehicles.back()->SetSpeed(Vector3P(0, 0, 10));
    }
    crew->SetInVehicle(vehicles[0]);
    driver->SetInVehicle(vehicles[0]);
    for (int i = 0; i < Vehicles; ++i) vehicles[i]->SetCrewBrains(nullptr, driver, nullptr);
    // Each vehicle's own six neighbours just ahead of it and beside its
    // path, the first two of each crewed when asked.
    rows.resize(Vehicles);
    for (int i = 0; i < Vehicles; ++i)
      for (int k = 0; k < CandidatesEach; ++k) {
        neighbours.push_back(new BenchVehicle(type));
        BenchVehicle *other = neighbours.back();
        other->SetPosition(Vector3P(2.0f * float(k - 3), 0, 10.0f * float(i) + 5.0f + float(k)));
        if (crewed && k < CrewedEach) other->SetCrewBrains(crew, crew, nullptr);
        PredictedCollision row;
        row.vehicle = other;
        row.position = other->GetPosition();
        row.clearance = 0.1f * float(k);
        row.time = 0.5f;
        rows[i].push_back(row);
      }
    land->scripted = &rows;
  }
  ~Column() {
    rows.clear();
    for (auto &v : vehicles) v->SetCrewBrains(nullptr, nullptr, nullptr);
    for (auto &n : neighbours) n->SetCrewBrains(nullptr, nullptr, nullptr);
    vehicles.clear();
    neighbours.clear();
    driver = crew = nullptr;
    type = nullptr;
    GLandscape = previousLand;
    land.reset();
    Glob().time = previousTime;
  }
  // One round: every vehicle once (the clock moves on by 10 ms).
  void Round() {
    for (auto &v : vehicles) {
      float speed = 10;
      v->AvoidCollision(speed);
      benchmark::DoNotOptimize(speed);
    }
    Glob().time += 10;
  }

  Landscape *previousLand;
  int32_t previousTime;
  std::unique_ptr<ColumnLandscape> land;
  Ref<BenchType> type;
  Ref<AIBrain> driver, crew;
  std::vector<Ref<BenchVehicle>> vehicles, neighbours;
  std::vector<std::vector<PredictedCollision>> rows;
};

double RunColumn(benchmark::State &state, bool crewed) {
  Column column(crewed);
  column.Round();  // the avoided-entity arrays grow once
  double seconds = 0;
  int64_t allocations = 0;
  for (auto _ : state) {
    AllocationCounter counter;
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < CallsEach; ++c) column.Round();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    allocations += counter.Allocations();
  }
  const double calls = double(state.iterations()) * Vehicles * CallsEach;
  state.counters["allocations_per_call"] = double(allocations) / calls;
  state.counters["ns_per_call"] = seconds * 1e9 / calls;
  return seconds * 1e9 / calls;
}

double GWithIntersection = 0;

void BM_AvoidCollisionColumn(benchmark::State &state) { GWithIntersection = RunColumn(state, true); }

void BM_AvoidCollisionColumnWithoutIntersection(benchmark::State &state) {
  const double without = RunColumn(state, false);
  if (GWithIntersection > 0)
    state.counters["intersection_share"] = (GWithIntersection - without) / GWithIntersection;
}

}  // namespace

BENCHMARK(BM_AvoidCollisionColumn)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));
BENCHMARK(BM_AvoidCollisionColumnWithoutIntersection)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));

BENCHMARK_MAIN();

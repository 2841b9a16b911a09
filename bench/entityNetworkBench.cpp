// The precision class of entity position updates: UpdatePrecisionClass for
// 10,000 entities spread over 4 km x 4 km against 16 viewer positions,
// beside a plain loop over the same entities that finds each one's
// smallest squared distance to the same positions. Both report entities per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "lib/Entities/entity.hpp"
#include "lib/Entities/vehicleTypes.hpp"

namespace {

constexpr int PrecisionEntities = 10000;
constexpr int PrecisionViewers = 16;

// A fixed pseudo-random coordinate in 0 .. 4000 m.
float BenchNetworkCoordinate(uint32_t &seed) {
  seed = seed * 1664525u + 1013904223u;
  return float(seed >> 8) * (4000.0f / 16777216.0f);
}

struct PrecisionScene {
  PrecisionScene() {
    uint32_t seed = 12345;
    for (Vector3P &viewer : viewers)
      viewer = Vector3P(BenchNetworkCoordinate(seed), 0, BenchNetworkCoordinate(seed));
    type = VehicleTypes().New("#benchnetwork");
    entities.reserve(PrecisionEntities);
    for (int i = 0; i < PrecisionEntities; ++i) {
      Ref<Entity> entity = new Entity(nullptr, type, CreateObjectId{});
      entity->SetPosition(Vector3P(BenchNetworkCoordinate(seed), 0, BenchNetworkCoordinate(seed)));
      entities.push_back(entity);
    }
  }
  Vector3P viewers[PrecisionViewers];
  Ref<EntityType> type;
  std::vector<Ref<Entity>> entities;
};

void BM_UpdatePrecisionClass(benchmark::State &state) {
  PrecisionScene scene;
  for (auto _ : state) {
    int sum = 0;
    for (const Ref<Entity> &entity : scene.entities) sum += entity->UpdatePrecisionClass(scene.viewers, PrecisionViewers);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * PrecisionEntities);
}

void BM_PlainNearestViewer(benchmark::State &state) {
  PrecisionScene scene;
  for (auto _ : state) {
    float sum = 0;
    for (const Ref<Entity> &entity : scene.entities) {
      const Vector3P &position = entity->Position();
      float d2 = 1e20f;
      for (const Vector3P &viewer : scene.viewers) {
        const float distance2 = position.Distance2(viewer);
        if (distance2 < d2) d2 = distance2;
      }
      sum += d2;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * PrecisionEntities);
}

} // namespace

BENCHMARK(BM_UpdatePrecisionClass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNearestViewer)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

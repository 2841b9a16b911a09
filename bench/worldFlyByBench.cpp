// The world's fly-by step over 10,000 queued entries none of which is due,
// for 1,000 steps, in entries per second; beside it a std::vector walk of
// 10,000 structs reading one soft link and one int each, the least work a
// step must do per entry; and the floor of what the step requires of each
// entry: the same walk over entries laid out as the world keeps them (sound,
// due time, link) with the step's tests (link alive, due, sound started,
// start limit) and its in-place compaction, without the world around it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "lib/Entities/entity.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

constexpr int FlyByEntries = 10000;
constexpr int FlyBySteps = 1000;

struct FlyByBenchEntities {
  FlyByBenchEntities() {
    type = VehicleTypes().New("#benchflyby");
    entities.reserve(FlyByEntries);
    for (int i = 0; i < FlyByEntries; ++i) {
      Ref<Entity> entity = new Entity(nullptr, type, CreateObjectId{});
      Matrix4P frame = MIdentity;
      frame.SetDirectionAndUp(Vector3P(0, 0, -1), Vector3P(0, 1, 0));
      frame.SetPosition(Vector3P(0, 3, 100));
      entity->SetTransform(frame);
      entity->SetSpeed(Vector3P(0, 0, -100));
      entities.push_back(entity);
    }
  }
  Ref<EntityType> type;
  std::vector<Ref<Entity>> entities;
};

void BM_WorldFlyBySteps(benchmark::State &state) {
  SceneDouble scene;
  scene.camera = Vector3P(0, 0, 0);
  AbstractScene *previousScene = GScene;
  GScene = &scene;
  Glob().time = 0;
  FlyByBenchEntities bench;
  World world;
  for (const Ref<Entity> &entity : bench.entities) world.AddFlyBy(entity);
  if (world.FlyBys().Size() != FlyByEntries) state.SkipWithError("entries not queued");
  for (auto _ : state) {
    for (int step = 0; step < FlyBySteps; ++step) world.SimulateFlyBySounds();
    benchmark::DoNotOptimize(world.FlyBys().Size());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(FlyByEntries) * FlyBySteps);
  world.ClearFlyBys();
  GScene = previousScene;
}

void BM_VectorOfLinksWalk(benchmark::State &state) {
  struct Plain {
    SoftLink<Object> link;
    int32_t due;
  };
  FlyByBenchEntities bench;
  std::vector<Plain> entries;
  for (const Ref<Entity> &entity : bench.entities) entries.push_back({SoftLink<Object>(entity.GetRef()), 1001});
  const int32_t now = 0;
  for (auto _ : state) {
    for (int step = 0; step < FlyBySteps; ++step) {
      int waiting = 0;
      for (const Plain &entry : entries) waiting += entry.link.GetLink() != nullptr && entry.due > now;
      benchmark::DoNotOptimize(waiting);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(FlyByEntries) * FlyBySteps);
}

void BM_FlyByRequiredStepsFloor(benchmark::State &state) {
  struct Entry {
    Ref<RefCount> sound;
    int32_t due = 0;
    SoftLink<Object> entity;
  };
  FlyByBenchEntities bench;
  std::vector<Entry> entries(bench.entities.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].due = 1001;
    entries[i].entity = SoftLink<Object>(bench.entities[i].GetRef());
  }
  int32_t now = 0;
  benchmark::DoNotOptimize(now);
  for (auto _ : state) {
    for (int step = 0; step < FlyBySteps; ++step) {
      int started = 0, kept = 0;
      Entry *data = entries.data();
      const int count = int(entries.size());
      for (int i = 0; i < count; ++i) {
        Entry &entry = data[i];
        if (Object *object = entry.entity.GetLink()) {
          if (entry.due <= now && !entry.sound && started < 2) {
            benchmark::DoNotOptimize(object);
            ++started;
          }
        } else if (!entry.sound) {
          continue;
        }
        if (kept != i) data[kept] = std::move(entry);
        ++kept;
      }
      benchmark::DoNotOptimize(kept);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(FlyByEntries) * FlyBySteps);
}

BENCHMARK(BM_WorldFlyBySteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorOfLinksWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlyByRequiredStepsFloor)->Unit(benchmark::kMillisecond);

} // namespace

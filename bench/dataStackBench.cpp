// Scoped scratch memory of the main thread's data stack: an animation
// context's five blocks (159,600 bytes) and a collision buffer filled with
// 64 records (made zeroed and destroyed), taken and given back, and the
// buffer's scope alone, beside malloc/free of the same byte counts. Heap
// requests of the scoped paths are counted (they make none).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Es/Memory/dataStack.hpp"
#include "bench/allocationCounter.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/animationContext.hpp"

namespace {

constexpr size_t AnimationBlockBytes[] = {42000, 42000, 56000, 2000, 17600};

void BM_AnimationContextStorage(benchmark::State &state) {
  AllocationCounter counter;
  for (auto _ : state) {
    AnimationContextStorage storage;
    benchmark::DoNotOptimize(storage.Data(AnimationContextStorage::Positions));
  }
  state.counters["heap_requests"] = double(counter.Allocations());
  state.counters["stack_used_after"] = double(MainDataStack().Used());
}
BENCHMARK(BM_AnimationContextStorage)->Iterations(benchsmoke::Iterations(1000000));

void BM_AnimationBlocksMalloc(benchmark::State &state) {
  void *blocks[5];
  for (auto _ : state) {
    for (int b = 0; b < 5; ++b) {
      blocks[b] = std::malloc(AnimationBlockBytes[b]);
      benchmark::DoNotOptimize(blocks[b]);
    }
    for (int b = 4; b >= 0; --b) std::free(blocks[b]);
  }
}
BENCHMARK(BM_AnimationBlocksMalloc)->Iterations(benchsmoke::Iterations(1000000));

void BM_CollisionBuffer64(benchmark::State &state) {
  AllocationCounter counter;
  for (auto _ : state) {
    CollisionBuffer records;
    records.Resize(64);
    benchmark::DoNotOptimize(records.Data());
  }
  state.counters["heap_requests"] = double(counter.Allocations());
}
BENCHMARK(BM_CollisionBuffer64)->Iterations(benchsmoke::Iterations(1000000));

// The buffer's own scope alone: its block taken and given back.
void BM_CollisionBufferScope(benchmark::State &state) {
  AllocationCounter counter;
  for (auto _ : state) {
    CollisionBuffer records;
    benchmark::DoNotOptimize(records.Block());
  }
  state.counters["heap_requests"] = double(counter.Allocations());
}
BENCHMARK(BM_CollisionBufferScope)->Iterations(benchsmoke::Iterations(1000000));

void BM_CollisionRecordsMalloc(benchmark::State &state) {
  for (auto _ : state) {
    void *block = std::malloc(CollisionBuffer::BlockBytes);
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
}
BENCHMARK(BM_CollisionRecordsMalloc)->Iterations(benchsmoke::Iterations(1000000));

} // namespace

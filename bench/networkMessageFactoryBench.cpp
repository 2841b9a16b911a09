// One million creations of a type-65 data object with one reference taken
// and dropped, beside new and delete of a plain structure of the same size
// with an atomic count.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>

#include "Es/Types/refCount.hpp"
#include "lib/Network/networkMessage.hpp"

namespace {

constexpr int64_t NmfbCreations = 1000000;

void BM_CreateNetworkMessageWithRef(benchmark::State &state) {
  InitMsgFormats();
  for (auto _ : state) {
    Ref<NetworkMessage> message(CreateNetworkMessage(NMTCreateVehicle).release());
    benchmark::DoNotOptimize(message.GetRef());
  }
}
BENCHMARK(BM_CreateNetworkMessageWithRef)->Iterations(NmfbCreations);

void BM_NewDeletePlainCounted(benchmark::State &state) {
  const size_t size = CreateNetworkMessage(NMTCreateVehicle)->GetSize();
  struct Plain {
    std::atomic<int> count{0};
  };
  for (auto _ : state) {
    void *memory = ::operator new(size);
    std::memset(memory, 0, size);
    Plain *plain = new (memory) Plain;
    plain->count.fetch_add(1);
    benchmark::DoNotOptimize(plain);
    if (plain->count.fetch_sub(1) == 1) ::operator delete(memory);
  }
}
BENCHMARK(BM_NewDeletePlainCounted)->Iterations(NmfbCreations);

} // namespace

// The contact scan of a vehicle step fills a list of up to 128 contact
// points and drops it: a ScratchArray on the data stack, beside a
// std::vector with room reserved for 128, in the same run. One operation is
// one list made, filled with 128 points and dropped. The third row is the
// floor: the 128 stores alone into a fixed array.
#include <benchmark/benchmark.h>

#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/scratchArray.hpp"
#include "bench/benchSmoke.hpp"

namespace {

constexpr int Contacts = 128;

void BM_ScratchArrayContacts(benchmark::State &state) {
  float f = 0;
  for (auto _ : state) {
    ScratchArray<Vector3P, Contacts> contacts;
    for (int i = 0; i < Contacts; ++i) contacts.Add(Vector3P(f, f, f));
    benchmark::DoNotOptimize(contacts.Data());
    benchmark::ClobberMemory();
    f += 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_StdVectorContacts(benchmark::State &state) {
  float f = 0;
  for (auto _ : state) {
    std::vector<Vector3P> contacts;
    contacts.reserve(Contacts);
    for (int i = 0; i < Contacts; ++i) contacts.push_back(Vector3P(f, f, f));
    benchmark::DoNotOptimize(contacts.data());
    benchmark::ClobberMemory();
    f += 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FixedArrayStoresFloor(benchmark::State &state) {
  Vector3P contacts[Contacts];
  float f = 0;
  for (auto _ : state) {
    for (int i = 0; i < Contacts; ++i) contacts[i] = Vector3P(f, f, f);
    benchmark::DoNotOptimize(&contacts[0]);
    benchmark::ClobberMemory();
    f += 1;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ScratchArrayContacts)->Iterations(benchsmoke::Iterations(1000000));
BENCHMARK(BM_StdVectorContacts)->Iterations(benchsmoke::Iterations(1000000));
BENCHMARK(BM_FixedArrayStoresFloor)->Iterations(benchsmoke::Iterations(1000000));

} // namespace

BENCHMARK_MAIN();

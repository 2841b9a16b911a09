// 10 million calls of GetClientState and of AskForMoveVector through the
// manager's interface without an endpoint, beside the same number of
// virtual calls to empty functions with the same arguments. The counter
// "allocations" must stay 0: the calls allocate nothing.
#include <benchmark/benchmark.h>

#include "bench/allocationCounter.hpp"
#include "El/Math/math3dP.hpp"
#include "lib/Network/networkManager.hpp"

namespace {

constexpr int64_t NmbCalls = 10000000;

// Empty virtual functions with the arguments of the two operations. Like
// the manager's interface, the base has more than one implementation, so
// the compiler cannot guess the one called.
class NmbEmptyCalls {
public:
  virtual ~NmbEmptyCalls() = default;
  virtual int32_t State() const = 0;
  virtual void Move(Object *object, const Vector3P &position) = 0;
};
class NmbEmpty : public NmbEmptyCalls {
public:
  int32_t State() const override { return 0; }
  void Move(Object *, const Vector3P &) override {}
};
class NmbOtherEmpty : public NmbEmptyCalls {
public:
  int32_t State() const override { return 1; }
  void Move(Object *, const Vector3P &) override {}
};
// Keeps the second implementation in the program.
[[maybe_unused]] NmbOtherEmpty GNmbOther;

void BM_NetworkGetClientState(benchmark::State &state) {
  NetworkManager manager;
  INetworkManager *network = &manager;
  benchmark::DoNotOptimize(network);
  AllocationCounter allocations;
  for (auto _ : state) benchmark::DoNotOptimize(network->GetClientState());
  state.counters["allocations"] = double(allocations.Allocations());
}
BENCHMARK(BM_NetworkGetClientState)->Iterations(NmbCalls);

void BM_EmptyStateCall(benchmark::State &state) {
  NmbEmpty calls;
  NmbEmptyCalls *empty = &calls;
  benchmark::DoNotOptimize(empty);
  for (auto _ : state) benchmark::DoNotOptimize(empty->State());
}
BENCHMARK(BM_EmptyStateCall)->Iterations(NmbCalls);

void BM_NetworkAskForMoveVector(benchmark::State &state) {
  NetworkManager manager;
  INetworkManager *network = &manager;
  benchmark::DoNotOptimize(network);
  const Vector3P position(1, 2, 3);
  Object *object = nullptr;
  AllocationCounter allocations;
  for (auto _ : state) {
    benchmark::DoNotOptimize(object);
    network->AskForMoveVector(object, position);
  }
  state.counters["allocations"] = double(allocations.Allocations());
}
BENCHMARK(BM_NetworkAskForMoveVector)->Iterations(NmbCalls);

void BM_EmptyMoveCall(benchmark::State &state) {
  NmbEmpty calls;
  NmbEmptyCalls *empty = &calls;
  benchmark::DoNotOptimize(empty);
  const Vector3P position(1, 2, 3);
  Object *object = nullptr;
  for (auto _ : state) {
    benchmark::DoNotOptimize(object);
    empty->Move(object, position);
  }
}
BENCHMARK(BM_EmptyMoveCall)->Iterations(NmbCalls);

} // namespace

// One million AskForMoveVector calls in "BRIEFING READ": the gate, the
// message object filled, its transfer into the data object and the entry
// in the client's guaranteed queue (emptied between rounds, outside the
// timing). Beside it in the same run the same number of appends of a
// 20-byte struct to a std::vector. The aim is within 10 times the appends.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/Entities/entity.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

namespace {

constexpr int CsbCalls = 1000000;

class CsbManager : public NetworkManager {
public:
  NetworkClient *GetClient() const override { return client; }
  NetworkClient *client = nullptr;
};

void BM_ClientAskForMoveVector(benchmark::State &state) {
  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  CsbManager manager;
  NetworkClientEndpoint client(&manager, 0);
  manager.client = &client;
  clienttest::ReceiveServerFormats(client);
  client.OnClientStateChanged(NCSBriefingRead);
  Ref<Entity> vehicle = new Entity(nullptr, nullptr, CreateObjectId{});
  vehicle->SetNetworkId({3, 7});
  client.GetMessageQueue().Realloc(CsbCalls);
  for (auto _ : state) {
    for (int i = 0; i < CsbCalls; ++i) manager.AskForMoveVector(vehicle, Vector3P(float(i), 0, 1));
    state.PauseTiming();
    client.GetMessageQueue().Clear();
    client.GetMessageQueue().Realloc(CsbCalls);
    state.ResumeTiming();
  }
  state.counters["calls/s"] = benchmark::Counter(double(state.iterations()) * CsbCalls, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClientAskForMoveVector)->Unit(benchmark::kMillisecond);

struct CsbRecord {
  int32_t values[5];
};

void BM_VectorAppendOf20Bytes(benchmark::State &state) {
  for (auto _ : state) {
    std::vector<CsbRecord> records;
    for (int i = 0; i < CsbCalls; ++i) records.push_back(CsbRecord{{i, 0, 1, 2, 3}});
    benchmark::DoNotOptimize(records.data());
  }
  state.counters["calls/s"] = benchmark::Counter(double(state.iterations()) * CsbCalls, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VectorAppendOf20Bytes)->Unit(benchmark::kMillisecond);

} // namespace

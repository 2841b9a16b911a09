// The client's per-frame choice of updates for 2,000 local objects (6,000
// update classes) with random errors: CollectUpdateCandidates alone and the
// whole PrepareNextUpdate (collect, rank, prepare and send within the
// budget, the sent messages acknowledged after the frame), in frames per
// second, beside std::sort of 6,000 random floats. The aim is the whole
// scheduling within 5 times the sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "lib/Network/networkClientEndpoint.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

namespace {

constexpr int CsbObjects = 2000;
constexpr int CsbClasses = CsbObjects * NMCUpdateN;

// A local object whose error in each class is a fixed random value.
class CsbObject : public transfertest::TransferTestObject {
public:
  CsbObject(NetworkId id, const float *classErrors) : TransferTestObject(id, NMTUpdateClientInfo) {
    for (int cls = 0; cls < NMCUpdateN; ++cls) errors[cls] = classErrors[cls];
  }
  float CalculateError(NetworkMessageContext &context) override { return errors[context.GetClass()]; }
  float errors[NMCUpdateN];
};

// A client whose transport takes every send; the ids it gave out are
// acknowledged after each frame.
class CsbClient : public NetworkClientEndpoint {
public:
  CsbClient() : NetworkClientEndpoint(nullptr, 0) {}
  bool SendMsg(int32_t, NetworkMessageRaw &, int32_t &messageId, int32_t) override {
    messageId = nextId++;
    given.push_back(uint32_t(messageId));
    return true;
  }
  void Acknowledge() {
    for (uint32_t id : given) OnSendComplete(id, true);
    given.clear();
  }
  int32_t nextId = 1;
  std::vector<uint32_t> given;
};

std::vector<float> CsbRandomErrors(uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> error(0.0f, 100.0f);
  std::vector<float> errors(CsbClasses);
  for (float &e : errors) e = error(random);
  return errors;
}

// The client with its objects, every class with a last sent message, so
// that every error is measured against one.
struct CsbScene {
  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  CsbClient client;
  std::vector<std::unique_ptr<CsbObject>> objects;
  std::vector<float> errors = CsbRandomErrors(7);

  CsbScene() {
    clienttest::ReceiveServerFormats(client);
    client.OnClientStateChanged(NCSBriefingRead);
    client.GetMessageQueue().Clear();
    for (int i = 0; i < CsbObjects; ++i) {
      objects.push_back(std::make_unique<CsbObject>(NetworkId{2, i + 1}, &errors[size_t(i) * NMCUpdateN]));
      NetworkLocalObjectInfo *record = client.AddLocalObjectInfo(objects.back().get());
      for (NetworkUpdateInfo &info : record->updates) {
        Ref<NetworkMessage> sent(client.CreateMessage(NMTUpdateClientInfo).release());
        auto &object = static_cast<NetworkMessageNetworkObject &>(*sent);
        object.objectCreator = 2;
        object.objectId = i + 1;
        info.lastSentMsg = sent;
      }
    }
  }
};

void BM_ClientCollectUpdateCandidates(benchmark::State &state) {
  CsbScene scene;
  NetworkClientEndpoint::UpdateCandidateList list;
  for (auto _ : state) {
    scene.client.CollectUpdateCandidates(list);
    benchmark::DoNotOptimize(list.Data());
  }
  state.counters["candidates"] = double(list.Size());
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClientCollectUpdateCandidates);

void BM_ClientPrepareNextUpdate(benchmark::State &state) {
  CsbScene scene;
  int64_t sends = 0;
  for (auto _ : state) {
    scene.client.PrepareNextUpdate();
    sends += int64_t(scene.client.given.size());
    scene.client.Acknowledge();
  }
  state.counters["sends/frame"] = double(sends) / double(std::max<int64_t>(state.iterations(), 1));
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClientPrepareNextUpdate);

// The floor: the sort the ranking does, of as many random floats.
void BM_SortRandomFloats(benchmark::State &state) {
  const std::vector<float> errors = CsbRandomErrors(7);
  std::vector<float> work(errors.size());
  for (auto _ : state) {
    std::copy(errors.begin(), errors.end(), work.begin());
    std::sort(work.begin(), work.end(), [](float a, float b) { return a > b; });
    benchmark::DoNotOptimize(work.data());
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SortRandomFloats);

}  // namespace

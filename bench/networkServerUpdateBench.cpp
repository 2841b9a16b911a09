// OnUpdate of an idle server with 64 player records and identities and no
// messages, over the recording transport of the tests, beside a loop that
// only walks the 64 records. The aim is well under 1% of a 60 Hz frame
// (167 us) per update, the voice targets included.
#include <benchmark/benchmark.h>

#include <string>

#include "lib/Network/networkServer.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

constexpr int32_t NsbPlayers = 64;

void BM_NetworkServerIdleUpdate(benchmark::State &state) {
  servertest::ServerClock clock;
  NetworkServer server(nullptr, RString("bench"), RString(), NsbPlayers, 0);
  for (int32_t player = 3; player < 3 + NsbPlayers; ++player) {
    server.AddPlayerInfo(player, false, RString(("Player" + std::to_string(player)).c_str()));
    PlayerIdentity identity;
    identity.player = player;
    identity.name = RString(("Player" + std::to_string(player)).c_str());
    identity.version = 102;
    server.AddIdentity(identity, nullptr);
    server.SetPlayerState(player, NCSBriefingRead);
  }
  for (NetworkPlayerInfo &info : server.GetPlayers()) info._messageQueue.Clear();
  server.OnUpdate();
  for (auto _ : state) {
    ++clock.now;
    server.OnUpdate();
    clock.transport->calls.clear();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NetworkServerIdleUpdate);

void BM_NetworkServerRecordWalk(benchmark::State &state) {
  servertest::ServerClock clock;
  NetworkServer server(nullptr, RString("bench"), RString(), NsbPlayers, 0);
  for (int32_t player = 3; player < 3 + NsbPlayers; ++player)
    server.AddPlayerInfo(player, false, RString(("Player" + std::to_string(player)).c_str()));
  for (auto _ : state) {
    int32_t sum = 0;
    for (const NetworkPlayerInfo &info : server.GetPlayers()) sum += info.clientState;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_NetworkServerRecordWalk);

} // namespace

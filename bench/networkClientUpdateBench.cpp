// OnUpdate of a client with 64 identities and no traffic over the tests'
// in-process transport pair. The aim is well under 1% of a 60 Hz frame
// (167 us) per update.
#include <benchmark/benchmark.h>

#include <string>

#include "lib/Network/networkClientEndpoint.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

namespace {

constexpr int32_t NcbPlayers = 64;

void BM_NetworkClientIdleUpdate(benchmark::State &state) {
  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  NetworkClientEndpoint client(nullptr, RString("bench"), RString());
  client.SetOwnPlayer(3);
  for (int32_t player = 3; player < 3 + NcbPlayers; ++player) {
    PlayerIdentity identity;
    identity.player = player;
    identity.name = RString(("Player" + std::to_string(player)).c_str());
    client.GetIdentities().Add(identity);
  }
  client.GetRemoteObjects().Add(NetworkRemoteObjectInfo{NetworkId{5, 1}, {}});
  client.OnUpdate();
  for (auto _ : state) {
    ++clock.now;
    client.OnUpdate();
    pair.client->calls.clear();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NetworkClientIdleUpdate);

} // namespace

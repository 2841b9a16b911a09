// The client's look-up of a network object by id over 5,000 remote copies
// and 1,000 local records, beside a linear search over a plain array of
// the same 6,000 ids; and the server's chat recipients of 64 players with
// 64 roles on each channel, with the heap requests per call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/allocationCounter.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkServer.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

// Measures two kinds of look-up on tables filled before timing starts. The client and the plain
// array hold the same ids in the same order and are asked for the same seeded sequence from
// LookupIds, so their rates can be compared directly. The recipients benchmark stands apart: it
// fills a server with players and roles and reuses one list for all calls.
constexpr int NolRemote = 5000;
constexpr int NolLocal = 1000;
constexpr int NolLookups = 100000;
constexpr int32_t NolPlayers = 64;

std::vector<NetworkId> LookupIds() {
  std::mt19937 random(17);
  std::uniform_int_distribution<int32_t> pick(0, NolRemote + NolLocal + 500);
  std::vector<NetworkId> ids(NolLookups);
  for (NetworkId &id : ids) {
    // The range 0 to 6500 includes both ends. Below 5000 the id matches a remote copy, from 5000
    // to 5999 a local record, and from 6000 on nothing, so about 501 in 6501 look-ups, near 8%,
    // are misses.
    const int32_t n = pick(random);
    id = n < NolRemote ? NetworkId{5, n} : NetworkId{7, n};
  }
  return ids;
}

void BM_ClientGetObject(benchmark::State &state) {
  servertest::ServerClock clock;
  NetworkClientEndpoint client(nullptr, RString("bench"), RString());
  for (int32_t n = 0; n < NolRemote; ++n) client.GetRemoteObjects().Add(NetworkRemoteObjectInfo{NetworkId{5, n}, {}});
  for (int32_t n = NolRemote; n < NolRemote + NolLocal; ++n) {
    NetworkLocalObjectInfo record;
    record.id = NetworkId{7, n};
    client.GetLocalObjects().Add(std::move(record));
  }
  const std::vector<NetworkId> ids = LookupIds();
  for (auto _ : state)
    for (const NetworkId &id : ids) benchmark::DoNotOptimize(client.GetObject(id));
  state.counters["lookups/s"] = benchmark::Counter(double(state.iterations()) * NolLookups, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClientGetObject)->Unit(benchmark::kMillisecond);

void BM_PlainArrayLinearSearch(benchmark::State &state) {
  std::vector<NetworkId> table;
  for (int32_t n = 0; n < NolRemote; ++n) table.push_back(NetworkId{5, n});
  for (int32_t n = NolRemote; n < NolRemote + NolLocal; ++n) table.push_back(NetworkId{7, n});
  const std::vector<NetworkId> ids = LookupIds();
  for (auto _ : state)
    for (const NetworkId &id : ids) {
      // Entry n of the table has n as its second number, so a hit on n takes n + 1 comparisons,
      // while a miss takes all 6000 and leaves -1.
      int found = -1;
      for (int i = 0; i < int(table.size()); ++i)
        if (table[i] == id) {
          found = i;
          break;
        }
      benchmark::DoNotOptimize(found);
    }
  state.counters["lookups/s"] = benchmark::Counter(double(state.iterations()) * NolLookups, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainArrayLinearSearch)->Unit(benchmark::kMillisecond);

void BM_ServerChatRecipients(benchmark::State &state) {
  servertest::ServerClock clock;
  NetworkServer server(nullptr, RString("bench"), RString(), NolPlayers + 8, 0);
  for (int32_t player = 3; player < 3 + NolPlayers; ++player) {
    server.AddPlayerInfo(player, false, RString(("Player" + std::to_string(player)).c_str()));
    PlayerRole role;
    // Player 3 gets side 1, group 3 and unit 3 and does not lead. Players 3 to 66 give 32 roles
    // per side, 8 per group index and 8 leaders, all on side 0.
    role.side = player % 2;
    role.player = player;
    role.groupIndex = player % 8;
    role.unitIndex = player % 4;
    role.leader = player % 8 == 0;
    server.GetRoles().Add(role);
  }
  const int32_t channel = int32_t(state.range(0));
  AutoArray<int32_t> list;
  // Makes room for all 64 players before counting starts, so that growing the list is not charged
  // to the calls.
  list.Realloc(NolPlayers);
  AllocationCounter counter;
  for (auto _ : state) {
    server.GetChatRecipients(list, channel, 3, false);
    benchmark::DoNotOptimize(list.Data());
  }
  // Read before the counters are filled in, as new entries in that map can allocate too.
  const int64_t requests = counter.Allocations();
  state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocs/call"] = double(requests) / double(state.iterations());
}
BENCHMARK(BM_ServerChatRecipients)->DenseRange(0, 4);

} // namespace

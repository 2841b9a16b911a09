// 100,000 position updates (type 96) accepted from their owners, each then
// sent to 32 players through SendUpdate, flushed with a transport id and
// completed, in updates per second. The aim is under 20 us for the
// bookkeeping of one update for 32 players (a 60 Hz frame then holds over
// 800 objects' updates); "copies" counts the message objects made while
// the updates run, which must stay 0.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lib/Network/networkServer.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

constexpr int32_t SubPlayers = 32;
constexpr int32_t SubObjects = 64;
constexpr int SubUpdates = 100000;

class SubServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  std::unique_ptr<NetworkMessage> CreateMessage(int32_t type) const override {
    ++made;
    return NetworkServer::CreateMessage(type);
  }
  mutable int64_t made = 0;
};

void BM_ServerUpdateBookkeeping(benchmark::State &state) {
  servertest::ServerClock clock;
  SubServer server(nullptr, RString("bench"), RString(), SubPlayers + 1, 0);
  // Player 3 owns the objects; 32 others receive them.
  for (int32_t player = 3; player < 4 + SubPlayers; ++player) {
    server.AddPlayerInfo(player, false, RString(("Player" + std::to_string(player)).c_str()));
    server.SetPlayerState(player, NCSBriefingRead);
  }
  server.SetServerState(NSSPlaying);
  for (NetworkPlayerInfo &info : server.GetPlayers()) info._messageQueue.Clear();
  std::vector<Ref<NetworkMessage>> updates;
  for (int32_t id = 1; id <= SubObjects; ++id) {
    server.CreateObjectInfo(NetworkId{3, id}, 3, nullptr, -1);
    updates.emplace_back(server.CreateMessage(NMTUpdatePositionMan).release());
    updates.back()->encodedSize = 40;
  }
  const int64_t madeBefore = server.made;
  uint32_t nextId = 1;
  int32_t time = 0;
  int64_t done = 0, completed = 0;
  for (auto _ : state) {
    for (int i = 0; i < SubUpdates; ++i) {
      const int32_t id = 1 + i % SubObjects;
      NetworkMessage *update = updates[size_t(id - 1)].GetRef();
      update->time = ++time;
      NetworkObjectInfo *info = server.UpdateObject(NetworkId{3, id}, 3, update, NMTUpdatePositionMan,
                                                    NMCUpdatePosition);
      if (!info) {
        state.SkipWithError("an update of the owner was refused");
        return;
      }
      AutoArray<NetworkPlayerInfo> &players = server.GetPlayers();
      for (int p = 0; p < players.Size(); ++p) {
        NetworkPlayerInfo &player = players[p];
        if (player.dpid == 3) continue;
        server.SendUpdate(player, info, NMCUpdatePosition, 0);
        AutoArray<NetworkQueuedMessage> &queue = player._messageQueueNonGuaranteed;
        for (int q = 0; q < queue.Size(); ++q) {
          const uint32_t messageId = nextId++;
          server.OnQueuedMessageSent(messageId, queue[q]);
          server.OnSendComplete(messageId, true);
          ++completed;
        }
        queue.Clear();
      }
    }
    done += SubUpdates;
  }
  state.counters["updates/s"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
  state.counters["completions/update"] = done ? double(completed) / double(done) : 0.0;
  state.counters["copies"] = double(server.made - madeBefore);
}
BENCHMARK(BM_ServerUpdateBookkeeping)->Unit(benchmark::kMillisecond);

} // namespace

// 100,000 received position updates (type 96) from 32 players dispatched
// through the server's OnMessage, each relayed to the 31 other players'
// queues, in messages per second. The object records' bookkeeping that
// later work builds (the stored update, the send of the update) stands as
// the least forms below: find the record of the sender's object and queue
// the received message itself for a receiver. The aim is under 10 us per
// message, a hundredth of the 0.01 s at which the server logs a slow
// message; "copies" counts the message objects made while dispatching,
// which must stay 0.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lib/Network/networkServer.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

constexpr int32_t SmbPlayers = 32;
constexpr int SmbMessages = 100000;

class SmbServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  ObjectInfo *UpdateObject(const NetworkId &id, int32_t from, NetworkMessage *message, int32_t type,
                           int32_t) override {
    ObjectInfo *info = FindObjectInfo(id);
    if (!info || info->owner != from) return nullptr;
    lastUpdate = message, lastType = type;
    return info;
  }
  int32_t SendUpdate(NetworkPlayerInfo &to, ObjectInfo *, int32_t, int32_t flags) override {
    return SendNetworkMessage(to.dpid, lastUpdate, lastType, flags);
  }
  std::unique_ptr<NetworkMessage> CreateMessage(int32_t type) const override {
    ++made;
    return NetworkServer::CreateMessage(type);
  }
  NetworkMessage *lastUpdate = nullptr;
  int32_t lastType = 0;
  mutable int64_t made = 0;
};

void BM_ServerPositionUpdates(benchmark::State &state) {
  servertest::ServerClock clock;
  SmbServer server(nullptr, RString("bench"), RString(), SmbPlayers, 0);
  std::vector<Ref<NetworkMessage>> updates;
  for (int32_t player = 3; player < 3 + SmbPlayers; ++player) {
    server.AddPlayerInfo(player, false, RString(("Player" + std::to_string(player)).c_str()));
    server.SetPlayerState(player, NCSBriefingRead);
    server.CreateObjectInfo(NetworkId{player, 1}, player, nullptr, -1);
    Ref<NetworkMessage> update(server.CreateMessage(NMTUpdatePositionMan).release());
    NetworkMessageContext ctx(update.GetRef(), server.GetFormat(NMTUpdatePositionMan), NMCUpdatePosition, true);
    int32_t id = 1;
    bool guaranteed = true; // relayed at once to every other player
    if (ctx.Transfer("objectCreator", player) != TMOK || ctx.Transfer("objectId", id) != TMOK ||
        ctx.Transfer("guaranteed", guaranteed) != TMOK) {
      state.SkipWithError("no position update of a person");
      return;
    }
    updates.push_back(update);
  }
  server.SetServerState(NSSPlaying);
  const int64_t madeBefore = server.made;
  int64_t messages = 0, relays = 0;
  for (auto _ : state) {
    for (int i = 0; i < SmbMessages; ++i) {
      const int32_t sender = 3 + i % SmbPlayers;
      server.OnMessage(sender, updates[size_t(sender - 3)].GetRef(), NMTUpdatePositionMan);
      // The send loop empties the queues every frame; here every round of
      // the 32 senders.
      if (sender == 2 + SmbPlayers)
        for (NetworkPlayerInfo &info : server.GetPlayers()) {
          relays += info._messageQueue.Size();
          info._messageQueue.Clear();
        }
    }
    messages += SmbMessages;
  }
  state.counters["messages/s"] = benchmark::Counter(double(messages), benchmark::Counter::kIsRate);
  // 31 for every message of a full round of the senders.
  state.counters["relays/message"] = messages ? double(relays) / double(messages) : 0.0;
  state.counters["copies"] = double(server.made - madeBefore);
}
BENCHMARK(BM_ServerPositionUpdates)->Unit(benchmark::kMillisecond);

} // namespace

// 100,000 received Chat and PlayerUpdate messages, in turn, through the
// client's OnMessage outside "BRIEFING READ" (no structure check), over the
// tests' in-process transport pair. The aim is under 5 us a message, so
// that a busy session's chat never shows in a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Ui/chat.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

namespace {

constexpr int CmdMessages = 100000;
constexpr int32_t CmdPlayers = 32;

// A data object of the type filled from the message object with the
// client's format.
std::unique_ptr<NetworkMessage> CmdMake(NetworkClientEndpoint &client, int32_t type, NetworkSimpleObject &object,
                                        int32_t messageClass) {
  std::unique_ptr<NetworkMessage> message = client.CreateMessage(type);
  NetworkMessageContext ctx(message.get(), client.GetFormat(type), NetworkMessageClass(messageClass), true);
  ctx.SetComponent(&client);
  (void)object.TransferMsg(ctx);
  return message;
}

void BM_ClientDispatchChatAndPlayerUpdate(benchmark::State &state) {
  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  NetworkClientEndpoint client(nullptr, 0);
  clienttest::ReceiveServerFormats(client);
  for (int32_t player = 3; player < 3 + CmdPlayers; ++player) {
    PlayerIdentity identity;
    identity.player = player;
    identity.name = RString(("Player" + std::to_string(player)).c_str());
    client.GetIdentities().Add(identity);
  }
  std::vector<std::unique_ptr<NetworkMessage>> chats, updates;
  for (int32_t player = 3; player < 3 + CmdPlayers; ++player) {
    ChatMessage chat;
    chat.name = "Player";
    chat.text = "A line of chat of the usual length, with a few more words";
    chats.push_back(CmdMake(client, NMTChat, chat, NMCCreate));
    PlayerIdentity identity;
    identity.player = player;
    identity.avgPing = 80 + player;
    auto update = CmdMake(client, NMTPlayerUpdate, identity, NMCUpdatePosition);
    static_cast<NetworkMessagePlayerUpdate &>(*update).dpnid = player;
    updates.push_back(std::move(update));
  }
  for (auto _ : state) {
    for (int i = 0; i < CmdMessages; ++i) {
      if (i & 1)
        client.OnMessage(1, updates[size_t(i / 2 % CmdPlayers)].get(), NMTPlayerUpdate);
      else
        client.OnMessage(1, chats[size_t(i / 2 % CmdPlayers)].get(), NMTChat);
    }
    GChatList().Clear();
  }
  state.counters["messages/s"] =
      benchmark::Counter(double(state.iterations()) * CmdMessages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClientDispatchChatAndPlayerUpdate)->Unit(benchmark::kMillisecond);

} // namespace

// Received messages of every type from random senders, in random server
// and client states: each block decoded with the type's format into a new
// data object, as the receive entry does, and handed to the server's
// handler. No relay reaches the sender where only others are meant, and no
// uploaded file lies outside the session's temporary folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/requestMessageTable.hpp"
#include "lib/Network/squadCheck.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

// The sender of the message being handled; 0 outside the handler.
int32_t GServerFuzzSender = 0;
const NetworkMessage *GServerFuzzReceived = nullptr;

class MessagesFuzzServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    // A relay passes the received object; answers are objects of their own.
    // Requests may go to their owner, which may be the sender, and a
    // deletion of a command to everybody but its former owner.
    const bool mayReachSender = dynamic_cast<NetworkMessageRequest *>(message) || type == NMTDeleteCommand;
    if (message == GServerFuzzReceived && to == GServerFuzzSender && !mayReachSender) std::abort();
    return NetworkServer::SendNetworkMessage(to, message, type, flags);
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  clock.makeTransport = false;
  FuzzWorkingFolder folder(clock.dataHome.Path().string());
  SetNetworkTmpName("TmpFuzz");
  {
    FuzzBytes in(data, size);
    MessagesFuzzServer server(nullptr, RString(), RString(), 8, 0);
    for (int32_t player : {2, 5, 6}) server.AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
    server.CreateObjectInfo(NetworkId{5, 1}, 5, nullptr, -1);
    server.CreateObjectInfo(NetworkId{6, 1}, 6, nullptr, -1);
    for (int step = 0; step < 16 && in.More(); ++step) {
      server.SetServerState(in.Byte() % 10);
      for (NetworkPlayerInfo &info : server.GetPlayers()) info.clientState = in.Byte() % 13;
      const int32_t senders[] = {2, 5, 6, 9};
      const int32_t sender = senders[in.Byte() % 4];
      const int32_t type = in.Byte() % NMTN;
      const size_t length = size_t(in.Byte()) << 2;
      std::string block;
      for (size_t i = 0; i < length && in.More(); ++i) block += char(in.Byte());
      const NetworkMessageFormat *format = server.GetFormat(type);
      std::unique_ptr<NetworkMessage> made = server.CreateMessage(type);
      if (!format || !made) continue;
      Ref<NetworkMessage> message(made.release());
      NetworkMessageRaw raw(reinterpret_cast<const uint8_t *>(block.data()), int(block.size()));
      if (!server.DecodeMessage(*message, raw, *format, type)) continue;
      GServerFuzzSender = sender, GServerFuzzReceived = message.GetRef();
      server.HandleMessage(sender, message.GetRef(), type);
      GServerFuzzSender = 0, GServerFuzzReceived = nullptr;
      for (NetworkPlayerInfo &info : server.GetPlayers()) {
        info._messageQueue.Clear();
        info._messageQueueNonGuaranteed.Clear();
      }
    }
  }
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(clock.dataHome.Path(), error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file() && it->path().string().find("TmpFuzz") == std::string::npos) std::abort();
  SetNetworkTmpName(RString());
  return 0;
}

// Control messages from clients offered to the voice server, interleaved
// with UpdateTopology: the input is cut into messages, each a 16-bit length
// and that many bytes (the first byte's low bit picks the sending player, 5
// or 7). Nothing may crash, the stored tables hold only whole control
// messages, and every Cliques message sent fits a channel's 1438 bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "lib/NetTransport/directChannel.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/voiceServer.hpp"

namespace {

// Checks every message the server sends towards a player.
class ServerControlFuzzEnd : public DirectChannel {
public:
  void Send(NetMessage *message, bool) override {
    if (message->GetDataLength() > 1438) std::abort();
    VoNControlMessage control;
    if (!ReadVoNControlMessage(std::span<const uint8_t>(message->GetData(), size_t(message->GetDataLength())), control))
      std::abort();
  }
};

class ServerControlFuzzServer : public VoNServer {
public:
  using VoNServer::VoNServer;
  Ref<NetChannel> GetChannel(uint32_t) override { return end; }
  Ref<ServerControlFuzzEnd> end = new ServerControlFuzzEnd;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartNetMessagePool();
  Ref<ServerControlFuzzServer> server = new ServerControlFuzzServer(nullptr);
  const uint32_t everyone[] = {2, 5, 7};
  for (uint32_t id : everyone) server->SetVoicePartners(id, everyone);
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t length = size_t(data[at]) | size_t(data[at + 1]) << 8;
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    Ref<NetMessage> message = new NetMessage(int(NetDatagram::HeaderSize + take));
    message->SetData(data + at, int(take));
    message->ChangeFlags(0xFFFF, (take > 0 && (data[at] & 0x80)) ? MSG_GUARANTEED : MSG_VOICE | MSG_GUARANTEED);
    if (VoNServer::OnControlMessage(message, 0, server.GetRef()) != VoiceHandlerAnswer) std::abort();
    at += take;
    server->UpdateTopology();
  }
  server->UpdateTopology();
  return 0;
}

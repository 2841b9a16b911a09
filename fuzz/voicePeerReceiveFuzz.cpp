// Datagrams from other players: the input's first byte picks the path (even:
// straight from the peer channel, odd: inside a Tunnel message from the
// server), the rest is the datagram. The client knows players 2, 5 and 6 (5
// and 6 reached) and sends on a recording peer channel. Nothing may crash,
// and every datagram sent goes to the address of a recorded peer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>
#include <vector>

#include "Es/Platform/sockets.hpp"
#include "lib/NetTransport/directChannel.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/voiceClient.hpp"
#include "lib/NetTransport/voiceForms.hpp"

namespace {

class PeerReceiveFuzzChannel : public NetPeerToPeerChannel {
public:
  bool Open(uint16_t) override { return true; }
  void SetReceiveCallback(ReceiveFunction, uintptr_t) override {}
  uint16_t GetPort() override { return 0; }
  int GetSocket() override { return -1; }
  void SendMessage(const uint8_t *destination, const void *, int, uint32_t) override {
    std::vector<uint8_t> to(destination, destination + NetAddressSize);
    destinations.push_back(to);
  }
  std::vector<std::vector<uint8_t>> destinations;
};

// Swallows the messages the client sends towards the server.
class PeerReceiveFuzzServer : public DirectChannel {
public:
  void Send(NetMessage *, bool) override {}
};

void PeerReceiveFuzzAddress(uint8_t *address, uint32_t id) {
  Platform::MakeSocketAddress(address, 0x7F000001u, uint16_t(7000 + id));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  StartNetMessagePool();
  Ref<VoNClient> client = new VoNClient(nullptr, false);
  client->SetMyId(3);
  Ref<PeerReceiveFuzzChannel> peer = new PeerReceiveFuzzChannel;
  client->SetPeerChannel(peer, nullptr);
  Ref<PeerReceiveFuzzServer> server = new PeerReceiveFuzzServer;
  client->SetChannel(server);
  VoNTarget list[3];
  const uint32_t ids[3] = {2, 5, 6};
  for (int n = 0; n < 3; ++n) {
    PeerReceiveFuzzAddress(list[n].address, ids[n]);
    list[n].playerId = ids[n];
  }
  client->UpdatePeers(list, 3);
  for (uint32_t id : {5u, 6u}) {
    uint8_t response[VoicePacketHeaderSize];
    WriteVoiceSpecial(response, id, VoiceSpecialResponse);
    client->PeerToPeerReceive(response, int32_t(sizeof response), list[id == 5 ? 1 : 2].address);
  }
  peer->destinations.clear();

  const uint8_t *datagram = data + 1;
  const int32_t length = int32_t(size - 1);
  uint8_t source[NetAddressSize];
  PeerReceiveFuzzAddress(source, 5);
  if (data[0] & 1) {
    std::vector<uint8_t> bytes(VoNControlHeaderSize + size_t(length));
    if (WriteVoNControlMessage(bytes, 2, VoNControlTunnel, std::span<const uint8_t>(datagram, size_t(length)))) {
      Ref<NetMessage> message = new NetMessage(int(NetDatagram::HeaderSize + bytes.size()));
      message->SetData(bytes.data(), int(bytes.size()));
      message->ChangeFlags(0xFFFF, MSG_VOICE);
      message->SetAddress(source);
      VoNClient::OnControlMessage(message, 0, client.GetRef());
    }
  } else {
    client->PeerToPeerReceive(datagram, length, source);
  }
  client->FlushQueues();

  const std::vector<VoNPeer> peers = client->GetPeers();
  for (const std::vector<uint8_t> &to : peer->destinations) {
    bool known = false;
    for (const VoNPeer &record : peers) known = known || std::memcmp(record.address, to.data(), NetAddressSize) == 0;
    if (!known) std::abort();
  }
  client->SetPeerChannel(nullptr, nullptr);
  client->SetChannel(nullptr);
  return 0;
}

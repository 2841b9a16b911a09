// SendVoice of one packet to 100 targets spread over 10 cliques of reached
// peers (routing: one datagram through each clique's first member, onto a
// recording peer channel), beside
// building the same ten datagrams with memcpy alone. Routing should cost at
// most three times the copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "Es/Platform/sockets.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/voiceClient.hpp"

namespace {

// A set-up object builds a client on a channel that only adds up lengths, then feeds it 100 peers,
// one response from each and a cliques message, so that SendVoice starts from finished routing
// state. Both benchmarks build their own set-up before the timed loop, so none of that work is
// measured. The first sends the prepared element over and over; the second copies the same
// element's bytes into a plain buffer.
constexpr uint32_t PeersBenchMe = 3;
constexpr int PeersBenchCliques = 10;
constexpr int PeersBenchPerClique = 10;
constexpr size_t PeersBenchPacket = 200;

// Keeps only the byte count, as a socket send would take the bytes.
class PeersBenchChannel : public NetPeerToPeerChannel {
public:
  bool Open(uint16_t) override { return true; }
  void SetReceiveCallback(ReceiveFunction, uintptr_t) override {}
  uint16_t GetPort() override { return 0; }
  int GetSocket() override { return -1; }
  // Passing the pointer to DoNotOptimize makes the compiler treat the datagram as used, so the
  // work of building it can't be dropped although the bytes go nowhere.
  void SendMessage(const uint8_t *, const void *data, int length, uint32_t) override {
    benchmark::DoNotOptimize(data);
    bytes += size_t(length);
  }
  size_t bytes = 0;
};

struct PeersBenchSetUp {
  Ref<VoNClient> client;
  Ref<PeersBenchChannel> channel;
  VoNSendQueueElement element;

  PeersBenchSetUp() {
    StartNetMessagePool();
    client = new VoNClient(nullptr, false);
    client->SetMyId(PeersBenchMe);
    channel = new PeersBenchChannel;
    client->SetPeerChannel(channel, nullptr);
    std::vector<VoNTarget> list;
    std::vector<std::vector<int32_t>> cliques(PeersBenchCliques);
    for (int c = 0; c < PeersBenchCliques; ++c) {
      for (int m = 0; m < PeersBenchPerClique; ++m) {
        VoNTarget target;
        // Ids run from 10 to 109 and the port follows the id: clique 3, member 4 is player 44 on
        // port 9044. No id equals PeersBenchMe, and no two targets share an address.
        target.playerId = uint32_t(10 + c * PeersBenchPerClique + m);
        target.channel = 0x40;
        Platform::MakeSocketAddress(target.address, 0x7F000001u, uint16_t(9000 + target.playerId));
        list.push_back(target);
        cliques[size_t(c)].push_back(int32_t(target.playerId));
      }
    }
    // The peers are handed over before the responses below, so each response comes from an address
    // that the client has already been given.
    client->UpdatePeers(list.data(), int32_t(list.size()));
    for (const VoNTarget &target : list) {
      uint8_t response[VoicePacketHeaderSize];
      WriteVoiceSpecial(response, target.playerId, VoiceSpecialResponse);
      client->PeerToPeerReceive(response, int32_t(sizeof response), target.address);
    }
    std::vector<uint8_t> payload = WriteVoNCliques(cliques, false);
    // The control message is one block, header first and payload behind it; the message allocated
    // below needs NetDatagram::HeaderSize on top of that.
    std::vector<uint8_t> bytes(VoNControlHeaderSize + payload.size());
    WriteVoNControlMessage(bytes, 2, VoNControlCliques, payload);
    Ref<NetMessage> message = new NetMessage(int(NetDatagram::HeaderSize + bytes.size()));
    message->SetData(bytes.data(), int(bytes.size()));
    message->ChangeFlags(0xFFFF, MSG_VOICE | MSG_GUARANTEED);
    client->QueueCliques(message);
    // The cliques are only queued by the call above; this second update with the same list follows
    // before anything is sent.
    client->UpdatePeers(list.data(), int32_t(list.size()));

    element.data.assign(PeersBenchPacket, 0x11);
    // The last header field counts only the bytes behind the header, so header and payload
    // together make up the 200 bytes of element.data.
    WriteVoicePacketHeader(element.data, VoicePacketHeader{PeersBenchMe, 0x80, 1000, 160,
                                                           uint16_t(PeersBenchPacket - VoicePacketHeaderSize)});
    element.headerLength = int32_t(VoicePacketHeaderSize);
    element.targets = list;
  }
};

void BM_VoicePeersSendVoice(benchmark::State &state) {
  PeersBenchSetUp setUp;
  for (auto _ : state) {
    // The peer lock is held around SendVoice and taken anew for each packet, so its cost is part
    // of the measured time.
    std::lock_guard<CriticalSection> guard(setUp.client->PeerLock());
    setUp.client->SendVoice(setUp.element);
  }
  benchmark::DoNotOptimize(setUp.channel->bytes);
}
BENCHMARK(BM_VoicePeersSendVoice);

// The ten datagrams (each a 100 / 10 = 10-entry list) built with memcpy.
void BM_VoicePeersCopyDatagrams(benchmark::State &state) {
  PeersBenchSetUp setUp;
  // Room for the packet, ten entries and one closing count byte. The two copies fill everything
  // but that last byte, which back() then sets to 10.
  std::vector<uint8_t> datagram(PeersBenchPacket + RelayEntrySize * PeersBenchPerClique + 1);
  std::vector<uint8_t> entries(RelayEntrySize * PeersBenchPerClique, 0x22);
  for (auto _ : state) {
    for (int c = 0; c < PeersBenchCliques; ++c) {
      std::memcpy(datagram.data(), setUp.element.data.data(), PeersBenchPacket);
      std::memcpy(datagram.data() + PeersBenchPacket, entries.data(), entries.size());
      datagram.back() = uint8_t(PeersBenchPerClique);
      benchmark::DoNotOptimize(datagram.data());
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_VoicePeersCopyDatagrams);

} // namespace

#pragma once
// A voice client over recording channels with the transport clock in the
// test's hand: its peer channel keeps every datagram sent, its channel to
// the server every message, and the peers it is given sit at 127.0.0.1 on
// port 7000 + their id.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Es/Platform/sockets.hpp"
#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/voiceClient.hpp"
#include "tests/lib/NetTransport/voiceSystemFixture.hpp"

namespace voicetest {

inline uint64_t GClockUs = 0;
inline uint64_t FixtureClock() { return GClockUs; }

inline constexpr uint16_t PeerFixturePortBase = 7000;

inline void PeerFixtureAddress(uint8_t (&address)[NetAddressSize], uint32_t playerId) {
  Platform::MakeSocketAddress(address, 0x7F000001u, uint16_t(PeerFixturePortBase + playerId));
}

inline VoNTarget PeerFixtureTarget(uint32_t playerId, uint8_t channel) {
  VoNTarget target;
  PeerFixtureAddress(target.address, playerId);
  target.playerId = playerId;
  target.channel = channel;
  return target;
}

// A voice packet of talker with an empty payload (its terminator).
inline std::vector<uint8_t> VoicePacketBytes(uint32_t talker, uint8_t channel) {
  std::vector<uint8_t> bytes(VoicePacketHeaderSize + 2);
  WriteVoicePacketHeader(bytes, VoicePacketHeader{talker, channel, 1000, 160, 2});
  WriteVoiceEnd(std::span<uint8_t>(bytes).subspan(VoicePacketHeaderSize), 0);
  return bytes;
}

// Keeps every datagram with its destination.
class RecordingPeerChannel : public StubPeerChannel {
public:
  struct Sent {
    uint8_t to[NetAddressSize];
    std::vector<uint8_t> data;
  };
  void SendMessage(const uint8_t *destination, const void *data, int length, uint32_t) override {
    std::lock_guard<std::mutex> guard(lock);
    Sent s;
    std::memcpy(s.to, destination, NetAddressSize);
    s.data.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + length);
    sent.push_back(std::move(s));
  }
  std::mutex lock;
  std::vector<Sent> sent;
};

// Also sums the bytes the client counts on it.
class CountingChannel : public RecordingChannel {
public:
  void CountSentBytes(uint32_t bytes) override { countedBytes += bytes; }
  uint32_t countedBytes = 0;
};

// Notes the packets offered to it.
class PacketNotingReplayer : public VoNReplayer {
public:
  explicit PacketNotingReplayer(uint32_t playerId) : VoNReplayer(nullptr, playerId, new PCMCodec(8000, 16, 100)) {}
  void AddPacket(NetMessage *packet) override {
    std::lock_guard<std::mutex> guard(lock);
    channels.push_back(packet->GetData()[4]);
  }
  size_t Queued() {
    std::lock_guard<std::mutex> guard(lock);
    return channels.size();
  }
  uint8_t LastChannel() {
    std::lock_guard<std::mutex> guard(lock);
    return channels.back();
  }
  std::mutex lock;
  std::vector<uint8_t> channels;
};

class VoicePeersTest : public ::testing::Test {
protected:
  static constexpr uint32_t MyId = 3;

  void SetUp() override {
    StartNetMessagePool();
    GClockUs = 1000000000;
    _previousClock = SetNetClock(&FixtureClock);
    VoNClient::ResetPeerTickThrottle();
    client = new ReplayerClient(nullptr, false);
    client->SetMyId(MyId);
    server = new CountingChannel;
    client->SetChannel(server);
    peer = new RecordingPeerChannel;
    client->SetPeerChannel(peer, nullptr);
  }
  void TearDown() override {
    client->SetPeerChannel(nullptr, nullptr);
    client = nullptr;
    SetNetClock(_previousClock);
    VoNClient::ResetPeerTickThrottle();
  }

  // Gives the client the peers (id, reached); a peer to be reached answers
  // a probe. The datagrams sent meanwhile are dropped.
  void Peers(const std::vector<std::pair<uint32_t, bool>> &list) {
    _list.clear();
    for (const auto &[id, reached] : list) _list.push_back(PeerFixtureTarget(id, 0));
    client->UpdatePeers(_list.data(), int32_t(_list.size()));
    const std::vector<VoNPeer> peers = client->GetPeers();
    for (const auto &entry : list) {
      const uint32_t id = entry.first;
      const bool reached = entry.second;
      const bool already = std::any_of(peers.begin(), peers.end(),
                                       [&](const VoNPeer &p) { return p.playerId == id && p.reached; });
      if (reached && !already) Receive(Signal(id, VoiceSpecialResponse), id);
    }
    std::lock_guard<std::mutex> guard(peer->lock);
    peer->sent.clear();
  }
  // Applies the clique list with the last peer list; drops what the server
  // channel got.
  void Cliques(const std::vector<std::vector<int32_t>> &cliques) {
    const std::vector<uint8_t> payload = WriteVoNCliques(cliques, false);
    client->QueueCliques(VoiceMessageOf(VoiceControlBytes(2, VoNControlCliques, payload)));
    client->UpdatePeers(_list.data(), int32_t(_list.size()));
    server->Taken();
  }
  void Tick(uint64_t nowUs) {
    GClockUs = nowUs;
    client->PeerTick();
  }
  void Send(const std::vector<VoNTarget> &targets) {
    VoNSendQueueElement element;
    element.data = VoicePacketBytes(MyId, 0x80);
    element.headerLength = int32_t(VoicePacketHeaderSize);
    element.targets = targets;
    std::lock_guard<CriticalSection> guard(client->PeerLock());
    client->SendVoice(element);
  }
  void Receive(const std::vector<uint8_t> &bytes, uint32_t fromId) {
    uint8_t source[NetAddressSize];
    PeerFixtureAddress(source, fromId);
    client->PeerToPeerReceive(bytes.data(), int32_t(bytes.size()), source);
  }
  static std::vector<uint8_t> Signal(uint32_t sender, int32_t value) {
    std::vector<uint8_t> bytes(VoicePacketHeaderSize);
    WriteVoiceSpecial(bytes, sender, value);
    return bytes;
  }
  // A voice datagram of sender with the relay list (kept as given).
  static std::vector<uint8_t> Datagram(uint32_t sender, uint8_t channel, const std::vector<RelayEntry> &relays) {
    const std::vector<uint8_t> packet = VoicePacketBytes(sender, channel);
    std::vector<uint8_t> bytes(packet.size() + RelayEntrySize * relays.size() + 1);
    bytes.resize(WritePeerDatagram(bytes, packet, relays, 0xFFFFFFFFu));
    return bytes;
  }
  // Peers 2 and 8 not reached, 5, 6 and 7 reached, and a fresh noting
  // replayer for 5.
  void SetUpReceivers() {
    Peers({{2, false}, {5, true}, {6, true}, {7, true}, {8, false}});
    client->UpdatePeers(_list.data(), int32_t(_list.size()));
    server->Taken();
    replayer = new PacketNotingReplayer(5);
    client->RemoveReplayer(5);
    client->AddReplayer(5, replayer);
  }

  Ref<ReplayerClient> client;
  Ref<CountingChannel> server;
  Ref<RecordingPeerChannel> peer;
  Ref<PacketNotingReplayer> replayer;

private:
  NetClock _previousClock = nullptr;
  std::vector<VoNTarget> _list;
};

} // namespace voicetest

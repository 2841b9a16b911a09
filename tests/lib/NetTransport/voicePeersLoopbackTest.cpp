// Three voice clients with real peer-to-peer channels on 127.0.0.1: they
// probe each other from their channels' idle callbacks, and a packet queued
// by one reaches the others' replayers directly or relayed.
#include <gtest/gtest.h>

#include <vector>

#include "lib/NetTransport/voiceClient.hpp"
#include "tests/lib/NetTransport/netUdpFixture.hpp"
#include "tests/lib/NetTransport/voicePeersFixture.hpp"

namespace {

struct LoopbackPeer {
  uint32_t id;
  Ref<voicetest::ReplayerClient> client;
  Ref<PcPeerToPeerChannel> channel;
  Ref<voicetest::PacketNotingReplayer> fromA;
};

class VoicePeersLoopbackTest : public ::testing::Test {
protected:
  void SetUp() override {
    StartNetMessagePool();
    VoNClient::ResetPeerTickThrottle();
    for (uint32_t id : {3u, 4u, 5u}) {
      LoopbackPeer p{id, new voicetest::ReplayerClient(nullptr, false), new PcPeerToPeerChannel, nullptr};
      p.client->SetMyId(id);
      ASSERT_TRUE(p.channel->Open(nettest::FreePortRun(1)));
      p.fromA = new voicetest::PacketNotingReplayer(3);
      p.client->AddReplayer(3, p.fromA);
      peers.push_back(p);
    }
    for (LoopbackPeer &p : peers) p.client->SetPeerChannel(p.channel, nullptr);
  }
  void TearDown() override {
    for (LoopbackPeer &p : peers) p.client->SetPeerChannel(nullptr, nullptr);
    peers.clear();
  }
  // Every client's peer list holds the other two; probing goes along the
  // given links (both ways).
  void Link(const std::vector<std::pair<size_t, size_t>> &links, const std::vector<std::vector<int32_t>> &cliques) {
    for (LoopbackPeer &p : peers) {
      std::vector<VoNTarget> list;
      for (const LoopbackPeer &q : peers)
        if (q.id != p.id) {
          VoNTarget t;
          nettest::LoopbackAddress(t.address, q.channel->GetPort());
          t.playerId = q.id;
          list.push_back(t);
        }
      p.client->UpdatePeers(list.data(), int32_t(list.size()));
      const std::vector<uint8_t> payload = WriteVoNCliques(cliques, false);
      p.client->QueueCliques(voicetest::VoiceMessageOf(voicetest::VoiceControlBytes(2, VoNControlCliques, payload)));
      p.client->UpdatePeers(list.data(), int32_t(list.size()));
    }
    for (const auto &[x, y] : links) {
      peers[x].client->EnablePeer(true, peers[y].id);
      peers[y].client->EnablePeer(true, peers[x].id);
    }
    for (const std::pair<size_t, size_t> &link : links) {
      const size_t x = link.first, y = link.second;
      ASSERT_TRUE(nettest::WaitUntil([&] {
        TickEach();
        return Reached(x, peers[y].id) && Reached(y, peers[x].id);
      }));
    }
  }
  // The tick runs at most once per 20 ms in the whole process, so the
  // receive threads of three clients can starve one another: each client
  // also gets a tick of its own here.
  void TickEach() {
    for (LoopbackPeer &p : peers) {
      VoNClient::ResetPeerTickThrottle();
      p.client->PeerTick();
    }
  }
  bool Reached(size_t at, uint32_t id) {
    for (const VoNPeer &peer : peers[at].client->GetPeers())
      if (peer.playerId == id) return peer.reached;
    return false;
  }
  // A's packet to b and c, queued as the recorder queues it.
  void Speak() {
    const std::vector<uint8_t> packet = voicetest::VoicePacketBytes(3, 0x80);
    VoNTarget targets[2];
    for (size_t n = 0; n < 2; ++n) {
      nettest::LoopbackAddress(targets[n].address, peers[n + 1].channel->GetPort());
      targets[n].playerId = peers[n + 1].id;
      targets[n].channel = 0x40;
    }
    ASSERT_TRUE(peers[0].client->QueueVoice(packet.data(), int32_t(packet.size()), int32_t(VoicePacketHeaderSize),
                                            targets, 2, false));
  }

  std::vector<LoopbackPeer> peers;
};

TEST_F(VoicePeersLoopbackTest, OneCliqueGetsTheVoiceDirectly) {
  Link({{0, 1}, {0, 2}, {1, 2}}, {{3, 4, 5}});
  Speak();
  ASSERT_TRUE(nettest::WaitUntil([&] { return peers[1].fromA->Queued() == 1 && peers[2].fromA->Queued() == 1; }));
  EXPECT_EQ(peers[0].client->VoiceSent().count, 2u);
  EXPECT_EQ(peers[1].fromA->LastChannel(), 0xC0);
}

TEST_F(VoicePeersLoopbackTest, ACliqueWithoutTheSenderIsReachedThroughItsFirstReachedMember) {
  // A reaches only b; b and c reach each other.
  Link({{0, 1}, {1, 2}}, {{4, 5}});
  Speak();
  ASSERT_TRUE(nettest::WaitUntil([&] { return peers[1].fromA->Queued() == 1 && peers[2].fromA->Queued() == 1; }));
  EXPECT_EQ(peers[0].client->VoiceSent().count, 1u);
  EXPECT_EQ(peers[1].client->VoiceSent().count, 1u);
  nettest::WaitUntil([] { return false; }, 100);
  EXPECT_EQ(peers[2].fromA->Queued(), 1u);
}

} // namespace

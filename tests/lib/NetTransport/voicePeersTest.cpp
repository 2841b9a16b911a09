/*
 * Drives one voice client, player 3, through its peer handling with a clock that moves only when a
 * test calls Tick. A test usually gives the client peers and cliques, then ticks, sends or feeds
 * in datagrams, and reads what came out: datagrams in peer->sent, control messages in
 * server->Taken(). Voice tunnelled through the server reaches that second channel only after
 * FlushQueues. Both records pile up until cleared, so tests empty them before the step they
 * measure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "Es/Platform/sockets.hpp"
#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/voiceClient.hpp"
#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"
#include "tests/Es/Threads/frameCapture.hpp"
#include "tests/lib/NetTransport/voicePeersFixture.hpp"

namespace {

using voicetest::PeerFixtureTarget;
using voicetest::RecordingPeerChannel;
using voicetest::VoicePacketBytes;
using voicetest::VoicePeersTest;
using voicetest::RecordingChannel;

// Looks for the text anywhere in a line, so a test can check the parts around something variable,
// such as a source line number.
bool HasLine(const std::vector<std::string> &lines, const std::string &text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.find(text) != std::string::npos; });
}

// A peer that does not answer gets 20 probes at growing gaps and is then left alone. The first gap
// counts from the moment the peer record was made.
TEST_F(VoicePeersTest, SilentPeerIsProbedWithBackOff) {
  Peers({{7, false}});
  client->EnablePeer(true, 7);
  const uint64_t made = voicetest::GClockUs;
  // Gaps between probes: 0.1 s doubling up to 12.8 s, then 20 s.
  std::vector<uint64_t> gaps;
  // This gives eight gaps, from 0.1 s to 12.8 s; the twelve that follow are 20 s each.
  for (uint64_t g = 100000; g <= 12800000; g *= 2) gaps.push_back(g);
  while (gaps.size() < 20) gaps.push_back(20000000);
  uint64_t last = made;
  for (size_t n = 0; n < gaps.size(); ++n) {
    // The early tick comes 30 ms before the probe is due because the client ignores ticks less
    // than 20 ms apart. Any closer, the tick that should send the probe could be swallowed.
    Tick(last + gaps[n] - 30000);
    EXPECT_TRUE(peer->sent.empty()) << "early probe " << n;
    Tick(last + gaps[n] + 1);
    ASSERT_EQ(peer->sent.size(), 1u) << "probe " << n;
    EXPECT_EQ(ReadPeerDatagram(peer->sent[0].data).special, VoiceSpecialProbe);
    EXPECT_EQ(Platform::SocketAddressPort(peer->sent[0].to), 7007);
    peer->sent.clear();
    // The next gap counts from the tick that really sent the probe, one microsecond after it was
    // due.
    last += gaps[n] + 1;
  }
  EXPECT_EQ(client->GetPeers()[0].exponent, 20);
  // Three more full gaps pass without a probe, since the exponent has reached its end at 20.
  for (int n = 1; n <= 3; ++n) Tick(last + uint64_t(n) * 20000001);
  EXPECT_TRUE(peer->sent.empty());
}

TEST_F(VoicePeersTest, DisabledPeerIsNeverProbedAndPendingEnablesWait) {
  // There is no record for 7 yet, so the request is kept as pending until a peer list brings that
  // player.
  client->EnablePeer(true, 7);
  ASSERT_EQ(client->GetPendingEnables().size(), 1u);
  Peers({{7, false}, {9, false}});
  Tick(voicetest::GClockUs + 200000);
  // The pending entry was applied at this tick, after the probe test.
  EXPECT_TRUE(client->GetPendingEnables().empty());
  EXPECT_TRUE(client->GetPeers()[0].probeEnabled);
  EXPECT_FALSE(client->GetPeers()[1].probeEnabled);
  // Enabled during the previous tick, 7 is now past its first gap and gets its probe. 9 was never
  // enabled, so one datagram is all that goes out.
  Tick(voicetest::GClockUs + 200000);
  ASSERT_EQ(peer->sent.size(), 1u);
  EXPECT_EQ(Platform::SocketAddressPort(peer->sent[0].to), 7007);

  // An entry for a player that never comes is dropped after 30 s.
  client->EnablePeer(true, 11);
  // Each Tick moves the clock, so the two waits add up: 29 s keeps the entry and 31 s is past its
  // limit.
  Tick(voicetest::GClockUs + 29000000);
  EXPECT_EQ(client->GetPendingEnables().size(), 1u);
  Tick(voicetest::GClockUs + 2000000);
  EXPECT_TRUE(client->GetPendingEnables().empty());
}

TEST_F(VoicePeersTest, AnsweredPeerGetsKeepAlivesAndIsReported) {
  Peers({{5, false}, {7, false}});
  client->EnablePeer(true, 7);
  Tick(voicetest::GClockUs + 100001);
  ASSERT_EQ(peer->sent.size(), 1u);
  peer->sent.clear();
  // An answer ends the probing. The exponent jumps to 20, and from here the peer gets a keep-alive
  // every 20 s instead.
  Receive(Signal(7, VoiceSpecialResponse), 7);
  const VoNPeer seven = client->GetPeers()[1];
  EXPECT_TRUE(seven.reached);
  EXPECT_TRUE(seven.wasReached);
  EXPECT_EQ(seven.exponent, 20);
  EXPECT_TRUE(client->IsTopologyChanged());

  const uint64_t start = seven.lastSend;
  Tick(start + 19970000);
  EXPECT_TRUE(peer->sent.empty());
  Tick(start + 20000001);
  ASSERT_EQ(peer->sent.size(), 1u);
  EXPECT_EQ(ReadPeerDatagram(peer->sent[0].data).special, VoiceSpecialKeepAlive);
  peer->sent.clear();
  Tick(start + 40000002);
  EXPECT_EQ(peer->sent.size(), 1u);

  server->Taken();
  // Handing over the peer list is what sends a pending topology change to the server. The report
  // names the reached peers, so 7 is in it and 5 is not, and sending it clears the change flag.
  Peers({{5, false}, {7, false}});
  const std::vector<RecordingChannel::Sent> sent = server->Taken();
  ASSERT_EQ(sent.size(), 1u);
  VoNControlMessage control;
  ASSERT_TRUE(ReadVoNControlMessage(sent[0].data, control));
  EXPECT_EQ(control.type, VoNControlConnectivity);
  EXPECT_EQ(sent[0].flags, MSG_VOICE | MSG_GUARANTEED);
  std::vector<int32_t> ids;
  ASSERT_TRUE(ReadVoNConnectivity(control.payload, ids));
  EXPECT_EQ(ids, std::vector<int32_t>{7});
  EXPECT_FALSE(client->IsTopologyChanged());
  // No change since: nothing more.
  Peers({{5, false}, {7, false}});
  EXPECT_TRUE(server->Taken().empty());
}

TEST_F(VoicePeersTest, PeerListMerge) {
  Peers({{3, false}, {5, false}, {9, false}});
  server->Taken();
  // 3 dropped inside the list: a change; 9 past the end: none.
  Peers({{5, false}, {6, false}});
  std::vector<VoNPeer> peers = client->GetPeers();
  ASSERT_EQ(peers.size(), 2u);
  EXPECT_EQ(peers[0].playerId, 5u);
  EXPECT_EQ(peers[1].playerId, 6u);
  EXPECT_EQ(server->Taken().size(), 1u);
  // 6 stood behind the last id of the new list, so dropping it goes unreported, just as with 9.
  Peers({{5, false}});
  EXPECT_EQ(client->GetPeers().size(), 1u);
  EXPECT_TRUE(server->Taken().empty());
}

TEST_F(VoicePeersTest, LostPeerIsReportedOnceThenAfterTheRepeatTime) {
  Peers({{7, true}});
  Receive(Signal(7, VoiceSpecialProbe), 7);
  const uint64_t heard = voicetest::GClockUs;
  ASSERT_TRUE(client->GetPeers()[0].probedUs);
  server->Taken();
  // Empties the server channel and counts the peer-lost reports in it, skipping other control
  // messages. Each call therefore sees only what came since the last one.
  auto lost = [&] {
    size_t n = 0;
    for (const RecordingChannel::Sent &s : server->Taken()) {
      VoNControlMessage control;
      if (!ReadVoNControlMessage(s.data, control) || control.type != VoNControlPeerLost) continue;
      int32_t id = 0, reporter = 0;
      EXPECT_TRUE(ReadVoNPeerLost(control.payload, id, reporter));
      EXPECT_EQ(id, 7);
      EXPECT_EQ(reporter, 3);
      EXPECT_EQ(s.flags, MSG_VOICE | MSG_GUARANTEED);
      ++n;
    }
    return n;
  };
  Tick(heard + 119000000);
  EXPECT_EQ(lost(), 0u);
  // The report falls due at exactly 120 s of silence, counted from the last datagram heard.
  Tick(heard + 120000000);
  EXPECT_EQ(lost(), 1u);
  Tick(heard + 121000000);
  // The repeat time is 1920 s from the first report. One second less gives nothing, and the tick
  // below, right on it, gives the second report.
  Tick(heard + 120000000 + 1919000000);
  EXPECT_EQ(lost(), 0u);
  Tick(heard + 120000000 + 1920000000);
  EXPECT_EQ(lost(), 1u);
}

TEST_F(VoicePeersTest, PeerLostMessageClearsTheReporterReach) {
  Peers({{7, true}});
  // The second call reports the reached peer and clears the change flag. Without it the flag would
  // still be set from the answer, and the last check would prove nothing.
  Peers({{7, true}});
  server->Taken();
  // 7 says that it lost player 3, which is this client. A link that is dead in one direction is
  // given up in the other too, so 7 no longer counts as reached.
  std::vector<uint8_t> bytes = voicetest::VoiceControlBytes(7, VoNControlPeerLost, WriteVoNPeerLost(3, 7));
  EXPECT_EQ(VoNClient::OnControlMessage(voicetest::VoiceMessageOf(bytes), 0, client.GetRef()), 14);
  EXPECT_FALSE(client->GetPeers()[0].reached);
  EXPECT_TRUE(client->IsTopologyChanged());
}

// The number of targets, and the relay entries expected in each datagram in the order they are
// sent.
struct FanOutCase {
  int targets;
  std::vector<size_t> lists;
};

// When the sender shares a clique with all targets, the voice is spread in two steps: a few peers
// get a datagram and pass it on to the others in their list. The list sizes match the square root
// of the target count rounded up, so 37 targets give lists of 7, five full ones and one of 2.
TEST_F(VoicePeersTest, FanOutOfOneCliqueHoldingTheSender) {
  const FanOutCase cases[] = {
      {37, {7, 7, 7, 7, 7, 2}},
      {100, std::vector<size_t>(10, 10)},
      {36, std::vector<size_t>(6, 6)},
  };
  for (const FanOutCase &c : cases) {
    std::vector<std::pair<uint32_t, bool>> list;
    std::vector<int32_t> clique{3};
    std::vector<VoNTarget> targets;
    for (int n = 0; n < c.targets; ++n) {
      list.push_back({uint32_t(10 + n), true});
      clique.push_back(10 + n);
      targets.push_back(PeerFixtureTarget(uint32_t(10 + n), 0x40));
    }
    Peers(list);
    Cliques({clique});
    Send(targets);
    ASSERT_EQ(peer->sent.size(), c.lists.size()) << c.targets;
    // Index of the first target in the current datagram. That target heads the list and is also
    // the receiver, so with 37 targets the second datagram starts at id 17 and goes to port 7017.
    size_t first = 0;
    for (size_t d = 0; d < c.lists.size(); ++d) {
      const PeerDatagram datagram = ReadPeerDatagram(peer->sent[d].data);
      ASSERT_EQ(datagram.kind, PeerDatagramKind::Voice);
      ASSERT_EQ(datagram.relays.size(), c.lists[d]) << c.targets << " datagram " << d;
      EXPECT_EQ(datagram.relays[0].playerId, uint32_t(10 + first));
      EXPECT_EQ(Platform::SocketAddressPort(peer->sent[d].to), uint16_t(7000 + 10 + first));
      first += c.lists[d];
    }
    peer->sent.clear();
  }
}

TEST_F(VoicePeersTest, SingleTargetGoesWithoutRelayList) {
  Peers({{6, true}});
  Cliques({{3, 6}});
  Send({PeerFixtureTarget(6, 0x45)});
  ASSERT_EQ(peer->sent.size(), 1u);
  const std::vector<uint8_t> &data = peer->sent[0].data;
  // The one receiver is already given by the address, so the list is empty and its channel moves
  // into the header with bit 0x80 added, here 0xC5.
  EXPECT_EQ(data.back(), 0);
  EXPECT_EQ(data[4], 0x45 | 0x80);
  EXPECT_EQ(client->VoiceSent().count, 1u);
  // The client's own statistics add 28 bytes to each datagram, 48 for this one of 20, while the
  // server channel below is told the bare size.
  EXPECT_EQ(client->VoiceSent().bytes, data.size() + 28);
  // Without a local server the channel to the server counts the bytes.
  EXPECT_EQ(server->countedBytes, data.size());
}

TEST_F(VoicePeersTest, CliqueChoiceRelaysAndLeftovers) {
  Peers({{2, false}, {4, true}, {5, true}, {6, false}, {7, false}, {8, false}});
  // The sender is in the first clique only. 5 is not a target, but it is the reached member of the
  // second clique and so can pass voice on to 6 and 7.
  Cliques({{3, 4}, {5, 6, 7}});
  server->Taken();
  Send({PeerFixtureTarget(4, 0x40), PeerFixtureTarget(6, 0x40), PeerFixtureTarget(7, 0x41), PeerFixtureTarget(8, 0x40)});
  // [me, 4] first (1001), then [5, 6, 7] through 5; 8 in no clique goes to
  // the host, which is not reached: a tunnel.
  ASSERT_EQ(peer->sent.size(), 2u);
  EXPECT_EQ(Platform::SocketAddressPort(peer->sent[0].to), 7004);
  EXPECT_EQ(peer->sent[0].data.back(), 0);
  EXPECT_EQ(Platform::SocketAddressPort(peer->sent[1].to), 7005);
  const PeerDatagram relayed = ReadPeerDatagram(peer->sent[1].data);
  ASSERT_EQ(relayed.relays.size(), 2u);
  EXPECT_EQ(relayed.relays[0].playerId, 6u);
  EXPECT_EQ(relayed.relays[1].playerId, 7u);
  EXPECT_EQ(relayed.relays[1].channel, 0x41 | 0x80);
  // The tunnel waits in a queue until this call. It goes out with MSG_VOICE alone, without the
  // guarantee that the reports get.
  client->FlushQueues();
  const std::vector<RecordingChannel::Sent> tunnels = server->Taken();
  ASSERT_EQ(tunnels.size(), 1u);
  EXPECT_EQ(tunnels[0].flags, MSG_VOICE);
  VoNControlMessage control;
  ASSERT_TRUE(ReadVoNControlMessage(tunnels[0].data, control));
  EXPECT_EQ(control.type, VoNControlTunnel);
  // The tunnel's payload is a complete peer datagram. Its list keeps the single entry for 8,
  // because the datagram goes to the host and the host has to know whom it is for.
  const PeerDatagram toHost = ReadPeerDatagram(control.payload);
  ASSERT_EQ(toHost.kind, PeerDatagramKind::Voice);
  ASSERT_EQ(toHost.relays.size(), 1u);
  EXPECT_EQ(toHost.relays[0].playerId, 8u);

  // Without a record for 2 the leftover is not served.
  Peers({{4, true}, {5, true}, {6, false}, {7, false}, {8, false}});
  server->Taken();
  Send({PeerFixtureTarget(8, 0x40)});
  client->FlushQueues();
  EXPECT_TRUE(peer->sent.empty());
  EXPECT_TRUE(server->Taken().empty());
}

TEST_F(VoicePeersTest, TooManyTargetsSendNothing) {
  Peers({{6, true}});
  Cliques({{3, 6}});
  VoNSendQueueElement element;
  element.data = VoicePacketBytes(3, 0x80);
  element.headerLength = 17;
  // The relay count is a single byte, so 255 is the most a list can state. One target more makes
  // the client drop the whole packet.
  element.targets.assign(256, PeerFixtureTarget(6, 0x40));
  // SendVoice expects its caller to hold the peer lock.
  std::lock_guard<CriticalSection> guard(client->PeerLock());
  client->SendVoice(element);
  EXPECT_TRUE(peer->sent.empty());
}

TEST_F(VoicePeersTest, ZeroAddressOfANonHostTargetIsWarnedAndNotSent) {
  threadtests::FrameCapture lines;
  Peers({{6, false}});
  Cliques({{3, 6}});
  // The target has a valid address, but 6 is not reached and there is no host record to go
  // through. The warning is all that comes of it.
  Send({PeerFixtureTarget(6, 0x40)});
  client->FlushQueues();
  EXPECT_TRUE(peer->sent.empty());
  EXPECT_TRUE(server->Taken().empty());
  EXPECT_TRUE(HasLine(lines.Lines(),
                      "report: Warning: [VoN, SendPeerToPeerMessageCheckServer] zero IP address used to send message!"));
}

struct ReceiveCase {
  const char *name;
  std::vector<RelayEntry> relays;
  bool played;
  uint8_t playedChannel;
  std::vector<uint16_t> forwardedPorts;
};

// Each case starts with fresh receivers, so the queued packets and forwarded datagrams belong to
// that case alone. An id without a peer record, such as 99, is passed over.
TEST_F(VoicePeersTest, ReceivedVoicePlaysAndForwards) {
  const ReceiveCase cases[] = {
      {"no list", {}, true, 0x81, {}},
      {"names me", {{3, 0x42}, {6, 0x43}}, true, 0x42, {7006}},
      {"others only", {{6, 0x43}, {7, 0x44}}, false, 0, {7006, 7007}},
      {"unknown id", {{99, 0x43}}, false, 0, {}},
  };
  for (const ReceiveCase &c : cases) {
    SetUpReceivers();
    Receive(Datagram(5, 0x81, c.relays), 5);
    EXPECT_EQ(replayer->Queued(), c.played ? 1u : 0u) << c.name;
    // When the list names this client, the channel of that entry replaces the one in the header:
    // 0x42 instead of 0x81.
    if (c.played) EXPECT_EQ(replayer->LastChannel(), c.playedChannel) << c.name;
    std::vector<uint16_t> ports;
    for (const RecordingPeerChannel::Sent &s : peer->sent) {
      ports.push_back(Platform::SocketAddressPort(s.to));
      const PeerDatagram onward = ReadPeerDatagram(s.data);
      EXPECT_EQ(onward.kind, PeerDatagramKind::Voice) << c.name;
      // Voice passed on to a reached peer has an empty list, so it is not relayed any further.
      EXPECT_TRUE(onward.relays.empty()) << c.name;
    }
    EXPECT_EQ(ports, c.forwardedPorts) << c.name;
  }
}

TEST_F(VoicePeersTest, RelayThroughTheHostAndEmptyRelaysAreRecorded) {
  SetUpReceivers();
  // The diagnostics are shared by the whole process, so records left by other tests have to go
  // first.
  GVoiceTopologyDiagnostics().Reset();
  // 8 is listed but not reached: through 2, with a one-entry list.
  Receive(Datagram(5, 0x81, {{8, 0x30}}), 5);
  const VoNDiagnostics records = GVoiceTopologyDiagnostics().Snapshot();
  EXPECT_EQ(records.relay.senderId, 5);
  EXPECT_EQ(records.relay.targetId, 8);
  EXPECT_TRUE(records.emptyRelay.set);
  EXPECT_EQ(records.emptyRelay.targetId, 8);
  // The host is not reached either, so the forwarded voice leaves as a tunnel through the server,
  // and only once the queue is flushed.
  client->FlushQueues();
  const std::vector<RecordingChannel::Sent> sent = server->Taken();
  ASSERT_EQ(sent.size(), 1u);
  VoNControlMessage control;
  ASSERT_TRUE(ReadVoNControlMessage(sent[0].data, control));
  const PeerDatagram onward = ReadPeerDatagram(control.payload);
  ASSERT_EQ(onward.relays.size(), 1u);
  EXPECT_EQ(onward.relays[0].playerId, 8u);
  EXPECT_EQ(onward.relays[0].channel, 0x30);
}

TEST_F(VoicePeersTest, DatagramsOfUnknownSendersAndBadPacketsAreDropped) {
  SetUpReceivers();
  const uint32_t before = client->VoiceReceived().count;
  // Unknown sender 9 lists me and 6: neither played nor forwarded.
  Receive(Datagram(9, 0x81, {{3, 0x42}, {6, 0x43}}), 9);
  EXPECT_EQ(replayer->Queued(), 0u);
  EXPECT_TRUE(peer->sent.empty());
  // Received voice is counted before the sender is looked up, so the dropped datagram still shows
  // in the statistics.
  EXPECT_EQ(client->VoiceReceived().count, before + 1);

  // A payload length beyond the bytes, and a relay count beyond them.
  std::vector<uint8_t> longPayload = Datagram(5, 0x81, {});
  // Byte 15 is the low byte of the payload length, which now claims 200 bytes where 2 follow.
  longPayload[15] = 200;
  Receive(longPayload, 5);
  std::vector<uint8_t> longTrailer = Datagram(5, 0x81, {});
  // The last byte is the relay count, and 200 entries would need 1600 bytes.
  longTrailer.back() = 200;
  Receive(longTrailer, 5);
  EXPECT_EQ(replayer->Queued(), 0u);
  EXPECT_TRUE(peer->sent.empty());
  const VoNPeer five = client->GetPeers()[1];
  EXPECT_EQ(five.badReceived, 2u);

  threadtests::FrameCapture lines;
  // One byte short of a header, so the packet is reported as an error before anything in it is
  // read.
  Receive(std::vector<uint8_t>(16, 1), 5);
  EXPECT_TRUE(HasLine(lines.Lines(), "error: El/Speech/vonApp("));
  EXPECT_TRUE(HasLine(lines.Lines(), ") : To short peer to peer packet"));
}

TEST_F(VoicePeersTest, SignalPackets) {
  Peers({{5, true}, {7, false}});
  threadtests::FrameCapture lines;
  // A probe is answered even though 7 has not been reached, and it counts as a keep-alive
  // received.
  Receive(Signal(7, VoiceSpecialProbe), 7);
  ASSERT_EQ(peer->sent.size(), 1u);
  EXPECT_EQ(ReadPeerDatagram(peer->sent[0].data).special, VoiceSpecialResponse);
  EXPECT_TRUE(client->GetPeers()[1].probedUs);
  EXPECT_EQ(client->GetPeers()[1].keepAlivesReceived, 1u);
  peer->sent.clear();

  Receive(Signal(9, VoiceSpecialProbe), 9);
  EXPECT_TRUE(peer->sent.empty());
  EXPECT_TRUE(HasLine(lines.Lines(), "log: VoNLog, peerToPeerReceive: got probe from 9"));

  // Bad value from reached 5 at another address: logged and recorded.
  GVoiceTopologyDiagnostics().Reset();
  std::vector<uint8_t> bad = Signal(5, 3);
  ASSERT_EQ(bad.size(), 17u);
  uint8_t moved[NetAddressSize];
  // Only the IP differs from the known address of 5. The change is recorded in the diagnostics,
  // but the peer keeps its old address and no port change is listed.
  Platform::MakeSocketAddress(moved, 0x7F000002u, 7005);
  client->PeerToPeerReceive(bad.data(), int32_t(bad.size()), moved);
  EXPECT_TRUE(HasLine(lines.Lines(), ") : Bad special value"));
  VoNDiagnostics records = GVoiceTopologyDiagnostics().Snapshot();
  EXPECT_EQ(records.addressChange.senderId, 5);
  EXPECT_EQ(records.addressChange.newIp, 0x0200007Fu);
  EXPECT_EQ(records.addressChange.oldIp, 0x0100007Fu);
  // The answer that reached 5 is its only special counted.
  EXPECT_EQ(client->GetPeers()[0].keepAlivesReceived, 1u);
  EXPECT_TRUE(client->GetPortChanges().empty());

  // Only the port moved: the record follows it.
  uint8_t port[NetAddressSize];
  Platform::MakeSocketAddress(port, 0x7F000001u, 7105);
  std::vector<uint8_t> keep = Signal(5, VoiceSpecialKeepAlive);
  client->PeerToPeerReceive(keep.data(), int32_t(keep.size()), port);
  records = GVoiceTopologyDiagnostics().Snapshot();
  EXPECT_EQ(records.addressChange.newPort, 7105);
  EXPECT_EQ(records.addressChange.oldPort, 7005);
  EXPECT_EQ(Platform::SocketAddressPort(client->GetPeers()[0].address), 7105);
  const std::vector<VoNPortChange> changes = client->GetPortChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].playerId, 5u);
  // The list keeps the port in network byte order, unlike the diagnostics above: 7105 is 0x1BC1
  // and is stored as 0xC11B.
  EXPECT_EQ(changes[0].port, uint16_t((7105 >> 8) | (7105 & 0xFF) << 8));
}

TEST_F(VoicePeersTest, RawHookConsumesDatagrams) {
  SetUpReceivers();
  // Static, because the hook is a plain function pointer and its lambda cannot capture anything.
  // The separate assignment resets it if the test runs again in the same process.
  static int hooked = 0;
  hooked = 0;
  const uint32_t before = client->VoiceReceived().count;
  // By returning true the hook takes the datagram, so it never reaches the replayer. The receive
  // count still goes up, as counting happens first.
  client->SetPeerChannel(peer, [](const uint8_t *, int, const uint8_t *) { return ++hooked > 0; });
  Receive(Datagram(5, 0x81, {}), 5);
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(replayer->Queued(), 0u);
  EXPECT_EQ(client->VoiceReceived().count, before + 1);
}

TEST_F(VoicePeersTest, PeerStateTextsAndCliques) {
  EXPECT_EQ(client->GetPeerStateText(3), "Target not found!");
  Peers({{7, true}});
  // The answer that reached it counts as the first of three.
  Receive(Signal(7, VoiceSpecialKeepAlive), 7);
  Receive(Signal(7, VoiceSpecialKeepAlive), 7);
  uint8_t address[NetAddressSize];
  Platform::MakeSocketAddress(address, 0x7F000001u, 2305);
  // Moves the reached peer's port to 2305.
  std::vector<uint8_t> keep = Signal(7, 5);
  // 5 is no valid special value, so the keep-alive count stays at 3, yet the new port is taken
  // over.
  client->PeerToPeerReceive(keep.data(), int32_t(keep.size()), address);
  const std::string text = client->GetPeerStateText(7);
  // A search that may only match at position 0 tests how the text begins; the numbers after it are
  // left open.
  EXPECT_EQ(text.rfind("P2P, 3 KA, snd: ", 0), 0u) << text;
  EXPECT_NE(text.find("(127.0.0.1:2305)"), std::string::npos) << text;
  EXPECT_NE(text.find(" Repl(-5,0,0)"), std::string::npos) << text;
  EXPECT_EQ(text.find("SAY"), std::string::npos) << text;

  Peers({{2, false}, {7, false}});
  // The SAY part appears only for a current target while transmitting. Its first number is the
  // client's channel byte, 0x81 or 129, not the 0x80 of the target.
  client->SetTransmitting(true);
  client->SetChannelByte(0x81);
  const VoNTarget targets[] = {PeerFixtureTarget(2, 0x80)};
  client->SetTargets(targets, 1);
  EXPECT_EQ(client->GetPeerStateText(2).rfind("FAIL, 0 KA", 0), 0u);
  EXPECT_NE(client->GetPeerStateText(2).find(" SAY(129,1,0)"), std::string::npos);

  Cliques({{2, 7}});
  QOStrStream out;
  AutoArray<NetTransport::PlayerName> names;
  // Only 2 gets a name, so 7 is written as Unknown in the clique line below.
  names.Add(NetTransport::PlayerName{2, RString("Host")});
  client->WriteCliques(out, names);
  EXPECT_EQ(std::string(out.Data(), out.DataSize()), "Cliques:\n  Host,Unknown\n");
}

} // namespace

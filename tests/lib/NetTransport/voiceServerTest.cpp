/*
 * Checks how the voice server groups players into cliques, passes on codec parameters, handles
 * control messages and relays voice to the host, which is player 2. The fixture joins players over
 * pairs of direct channels that the server looks up in a map. Tests put messages in through Offer
 * or through a player's client, call UpdateTopology where cliques matter, and read what the client
 * end received. Direct channels deliver within the sending call, so those results need no waiting;
 * the last test also uses UDP on the loopback address and has to poll.
 */
#include "lib/NetTransport/voiceServer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "lib/NetTransport/speexCodec.hpp"
#include "tests/Es/Threads/frameCapture.hpp"
#include "tests/lib/NetTransport/netUdpFixture.hpp"
#include "tests/lib/NetTransport/voicePeersFixture.hpp"

namespace {

using voicetest::ReplayerClient;
using voicetest::VoiceControlBytes;
using voicetest::VoiceMessageOf;

// The client end of a player's channel: keeps every message it receives.
class ServerTestEnd : public DirectChannel {
public:
  struct Got {
    std::vector<uint8_t> data;
    uint16_t flags;
  };
  // The length field includes the header, so the payload runs from HeaderSize up to length. The
  // message is noted before the base class processes it, and the lock is dropped first so that
  // nothing the base sets off runs under it.
  void ProcessDatagram(const uint8_t *datagram, const uint8_t sender[NetAddressSize]) override {
    const uint16_t length = NetDatagram::ReadU16(datagram + NetDatagram::LengthOffset);
    {
      std::lock_guard<std::mutex> guard(lock);
      got.push_back({std::vector<uint8_t>(datagram + NetDatagram::HeaderSize, datagram + length),
                     NetDatagram::ReadU16(datagram + NetDatagram::FlagsOffset)});
    }
    DirectChannel::ProcessDatagram(datagram, sender);
  }
  // The control messages of this type taken from what was received.
  std::vector<Got> Take(uint8_t type) {
    std::lock_guard<std::mutex> guard(lock);
    // Splits the received messages in order of arrival and puts the unwanted ones back for a later
    // call. Those that cannot be read as control messages are kept too. A second call for the same
    // type returns just what has come since.
    std::vector<Got> out, kept;
    for (Got &g : got) {
      VoNControlMessage control;
      (ReadVoNControlMessage(g.data, control) && control.type == type ? out : kept).push_back(g);
    }
    got.swap(kept);
    return out;
  }
  std::mutex lock;
  std::vector<Got> got;
};

// Answers the channels of its map, and the host through the local pair.
class HostMapServer : public VoNServer {
public:
  using VoNServer::VoNServer;
  Ref<NetChannel> GetChannel(uint32_t playerId) override {
    auto at = channels.find(playerId);
    // Ids outside the map fall back to the base lookup, which serves the host's own player.
    return at == channels.end() ? VoNServer::GetChannel(playerId) : at->second;
  }
  std::map<uint32_t, Ref<NetChannel>> channels;
};

std::vector<int32_t> ServerTestWords(std::span<const uint8_t> payload) {
  std::vector<int32_t> words;
  // A tail shorter than four bytes is left out. Words are signed because a clique count can be
  // negative.
  for (size_t at = 0; at + 4 <= payload.size(); at += 4) words.push_back(int32_t(NetDatagram::ReadU32(payload.data() + at)));
  return words;
}

class VoiceServerTest : public ::testing::Test {
protected:
  struct Player {
    Ref<DirectChannel> serverEnd;
    Ref<ServerTestEnd> clientEnd;
    Ref<ReplayerClient> client;
  };

  void SetUp() override {
    StartNetMessagePool();
    system = new VoNSystemDS(device, &timers);
    server = new HostMapServer(system);
    host = new ReplayerClient(system, true);
    system->SetServer(server);
    system->SetClient(host);
    system->ConnectLocal();
  }
  void TearDown() override {
    // The two ends of a direct pair hold each other until disconnected.
    for (auto &[id, player] : players) {
      player.client->SetChannel(nullptr);
      player.serverEnd->Disconnect();
    }
    players.clear();
    system->SetClient(nullptr);
    system->SetServer(nullptr);
    host = nullptr;
    server = nullptr;
    system = nullptr;
  }
  // A joining player on a direct channel pair; its client knows no system.
  Player &Join(uint32_t id) {
    // References into a std::map stay valid when entries are added, so a test may keep the
    // returned player across later joins.
    Player &p = players[id];
    p.serverEnd = new DirectChannel;
    p.clientEnd = new ServerTestEnd;
    p.serverEnd->Connect(p.clientEnd);
    p.clientEnd->Connect(p.serverEnd);
    server->channels[id] = p.serverEnd;
    p.client = new ReplayerClient(nullptr, false);
    p.client->SetMyId(id);
    p.client->SetChannel(p.clientEnd);
    server->AddClient(id);
    return p;
  }
  // A message from player id as its channel would hand it to the server.
  int32_t Offer(uint32_t id, uint8_t type, const std::vector<uint8_t> &payload,
                uint16_t flags = MSG_VOICE | MSG_GUARANTEED) {
    // Calls the static handler directly with the server as its context, bypassing the channel. The
    // tests see 14 returned whether a message is used or ignored.
    return VoNServer::OnControlMessage(VoiceMessageOf(VoiceControlBytes(id, type, payload), flags), 0, server.GetRef());
  }
  void Report(uint32_t id, const std::vector<int32_t> &reached) {
    Offer(id, VoNControlConnectivity, WriteVoNConnectivity(reached));
  }
  std::vector<std::vector<uint32_t>> CliqueIds() {
    // Cliques hold indexes into GetIds and not player ids, so they are translated here. Both lists
    // must come from the same topology update.
    const std::vector<uint32_t> ids = server->GetIds();
    std::vector<std::vector<uint32_t>> out;
    for (const std::vector<int32_t> &clique : server->GetCliques()) {
      out.emplace_back();
      for (int32_t index : clique) out.back().push_back(ids[size_t(index)]);
    }
    return out;
  }

  voicetest::ManualTimers timers;
  Ref<MemoryAudioDevice> device = new MemoryAudioDevice;
  Ref<VoNSystemDS> system;
  Ref<HostMapServer> server;
  Ref<ReplayerClient> host;
  std::map<uint32_t, Player> players;
};

TEST_F(VoiceServerTest, TopologyWithoutReports) {
  Player &seven = Join(7);
  Join(5);
  const uint32_t withHost[] = {2};
  const uint32_t hostSet[] = {7};
  server->SetVoicePartners(7, withHost);
  server->SetVoicePartners(5, withHost);
  server->SetVoicePartners(2, hostSet);
  // Nobody has reported a connection, so 7 and 5 are not linked to each other, yet each is linked
  // to the host. That gives two cliques of two, with player 2 in both.
  EXPECT_EQ(server->UpdateTopology(), 1);
  EXPECT_EQ(server->GetIds(), (std::vector<uint32_t>{7, 5, 2}));
  EXPECT_EQ(CliqueIds(), (std::vector<std::vector<uint32_t>>{{7, 2}, {5, 2}}));

  const std::vector<ServerTestEnd::Got> got = seven.clientEnd->Take(VoNControlCliques);
  ASSERT_EQ(got.size(), 1u);
  // The payload is seven words: the clique count 2, then for each clique its size and its ids.
  // Those 28 bytes and the 11-byte control header make 39.
  EXPECT_EQ(got[0].data.size(), 39u);
  EXPECT_EQ(got[0].flags, 0x8008);
  VoNControlMessage control;
  ASSERT_TRUE(ReadVoNControlMessage(got[0].data, control));
  EXPECT_EQ(control.subject, 2u);
  EXPECT_EQ(ServerTestWords(control.payload), (std::vector<int32_t>{2, 2, 7, 2, 2, 5, 2}));
  // The host's own client got it too.
  EXPECT_EQ(host->QueuedCliqueMessages(), 1u);

  EXPECT_EQ(server->UpdateTopology(), 0);
  EXPECT_TRUE(seven.clientEnd->Take(VoNControlCliques).empty());
}

TEST_F(VoiceServerTest, ReportsLinkOnlyMutualPairs) {
  Player &seven = Join(7);
  Player &five = Join(5);
  const uint32_t none[] = {2};
  server->SetVoicePartners(7, none);
  server->SetVoicePartners(5, none);
  // Through the clients' own report path.
  const int32_t sevenSees[] = {5}, fiveSees[] = {7};
  // A link needs a report from both sides. With 7 naming 5 and 5 naming 7, all three players fall
  // into one clique.
  seven.client->SendConnectivity(sevenSees);
  five.client->SendConnectivity(fiveSees);
  EXPECT_TRUE(server->IsTopologyChanged());
  server->UpdateTopology();
  EXPECT_EQ(CliqueIds(), (std::vector<std::vector<uint32_t>>{{7, 5, 2}}));

  // An empty report withdraws 5's side while the one from 7 still stands. The matrix keeps a
  // one-way entry, the clique splits in two and WriteTopology adds its last line. Players missing
  // from the name list are printed as # and their id.
  five.client->SendConnectivity({});
  server->UpdateTopology();
  EXPECT_EQ(CliqueIds(), (std::vector<std::vector<uint32_t>>{{7, 2}, {5, 2}}));
  QOStrStream out;
  AutoArray<NetTransport::PlayerName> names;
  names.Add(NetTransport::PlayerName{7, RString("Ann")});
  server->WriteTopology(out, names);
  EXPECT_EQ(std::string(out.Data(), out.DataSize()),
            "Matrix:\n  Ann: #5\n  #5: \n  #2: \nCliques:\n  Ann,#2\n  #5,#2\nAssymetric P2P matrix!");
}

TEST_F(VoiceServerTest, ReportsReadOnlyAsFarAsTheyHold) {
  const uint32_t none[] = {2};
  server->SetVoicePartners(7, none);
  server->SetVoicePartners(5, none);
  // 7 claims three ids but holds one; 5 names an id outside the session.
  std::vector<uint8_t> claim = WriteVoNConnectivity(std::vector<int32_t>{5});
  // The first word is the id count. Raising it from 1 to 3 leaves two ids missing, and reading
  // stops where the payload ends. Id 99 is dropped, so the mutual pair of 7 and 5 remains.
  NetDatagram::WriteU32(claim.data(), 3);
  Offer(7, VoNControlConnectivity, claim);
  Report(5, {7, 99});
  server->UpdateTopology();
  EXPECT_EQ(CliqueIds(), (std::vector<std::vector<uint32_t>>{{7, 5, 2}}));
}

// In counts is the first word of each expected message: positive in the first message, negative in
// those that continue the list.
struct ServerLargeCase {
  const char *name;
  int players;
  bool pairs;
  size_t cliques;
  std::vector<int32_t> counts;
};

TEST_F(VoiceServerTest, LargeCliqueListsFitTheirMessages) {
  // A message holds at most 356 words. A pair with the host takes four, its size and three ids, so
  // 88 cliques and the leading count make 353, and one more would make 357. The 200 cliques are
  // therefore sent as 88, 88 and 24.
  const ServerLargeCase cases[] = {
      {"200 all linked", 200, false, 1, {1}},
      {"400 in pairs", 400, true, 200, {88, -88, -24}},
      {"400 all linked", 400, false, 1, {1}},
  };
  for (const ServerLargeCase &c : cases) {
    // Each case needs a fresh server, so the fixture is rebuilt by hand; the usual TearDown then
    // handles the last case.
    TearDown();
    SetUp();
    // The observer has no partner set of its own, so it receives the lists without adding a clique
    // to the expected numbers.
    Player &observer = Join(1000);
    const uint32_t hostSet[] = {1000};
    server->SetVoicePartners(2, hostSet);
    std::vector<int32_t> all;
    for (int n = 0; n < c.players; ++n) all.push_back(10 + n);
    for (int32_t id : all) server->SetVoicePartners(uint32_t(id), {});
    for (int32_t id : all) {
      if (c.pairs)
        Report(uint32_t(id), {(id - 10) % 2 == 0 ? id + 1 : id - 1});
      else
        Report(uint32_t(id), all);
    }
    observer.clientEnd->Take(VoNControlCodecParams);
    threadtests::FrameCapture lines;
    server->UpdateTopology();
    const std::vector<ServerTestEnd::Got> got = observer.clientEnd->Take(VoNControlCliques);
    std::vector<int32_t> counts;
    for (const ServerTestEnd::Got &g : got) {
      EXPECT_LE(g.data.size(), 1438u) << c.name;
      VoNControlMessage control;
      ASSERT_TRUE(ReadVoNControlMessage(g.data, control));
      counts.push_back(ServerTestWords(control.payload)[0]);
      EXPECT_LE(control.payload.size() / 4, 356u) << c.name;
    }
    EXPECT_EQ(counts, c.counts) << c.name;
    // Clique messages wait in the client's queue. Updating the peers, here with an empty list,
    // turns them into cliques.
    observer.client->UpdatePeers(nullptr, 0);
    const std::vector<std::vector<int32_t>> &rebuilt = observer.client->GetCliques();
    ASSERT_EQ(rebuilt.size(), c.cliques) << c.name;
    // A single clique uses two of the 356 words for the count and its size, which leaves 354 ids.
    // With the host, 400 players make 401, so that list is cut and the assertion is logged, while
    // 201 fit.
    const size_t members = c.pairs ? 3 : std::min<size_t>(size_t(c.players) + 1, 354);
    EXPECT_EQ(rebuilt[0].size(), members) << c.name;
    const bool cut = !c.pairs && size_t(c.players) + 1 > 354;
    const std::vector<std::string> logged = lines.Lines();
    EXPECT_EQ(std::any_of(logged.begin(), logged.end(),
                          [](const std::string &l) { return l.find("Assertion failed 'clique fits one message'") != std::string::npos; }),
              cut)
        << c.name;
  }
}

TEST_F(VoiceServerTest, VoicePartnersGetStoredParameters) {
  Player &seven = Join(7);
  Join(5);
  Join(9);
  const std::vector<uint8_t> params = [] {
    SpeexCodec codec(8000);
    std::vector<uint8_t> block(codec.WriteParams(nullptr));
    codec.WriteParams(block.data());
    return block;
  }();
  // These parameters arrive before 5 is anyone's partner. They are stored, and handed to 7 as soon
  // as its set names 5. Nothing is stored for 9, so 7 gets one message.
  Offer(5, VoNControlCodecParams, params);
  EXPECT_FALSE(server->IsTopologyChanged());
  const uint32_t partners[] = {5, 9};
  server->SetVoicePartners(7, partners);
  EXPECT_TRUE(server->IsTopologyChanged());
  const std::vector<ServerTestEnd::Got> got = seven.clientEnd->Take(VoNControlCodecParams);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, VoiceControlBytes(5, VoNControlCodecParams, params));
  server->SetVoicePartners(7, partners);
  EXPECT_TRUE(seven.clientEnd->Take(VoNControlCodecParams).empty());
  std::vector<uint32_t> set;
  server->GetVoicePartners(7, set);
  std::sort(set.begin(), set.end());
  EXPECT_EQ(set, (std::vector<uint32_t>{5, 9}));
  server->GetVoicePartners(11, set);
  EXPECT_TRUE(set.empty());
}

TEST_F(VoiceServerTest, ControlMessagesAndCounters) {
  Player &seven = Join(7);
  Player &five = Join(5);
  Join(9);
  const uint32_t fiveSet[] = {7}, sevenSet[] = {5};
  server->SetVoicePartners(5, fiveSet);
  server->SetVoicePartners(7, sevenSet);
  server->UpdateTopology();
  // Without this the clique lists just sent would count towards the totals checked below.
  server->ResetStatistics();
  uint32_t received = 0, receivedBytes = 0, sent = 0, sentBytes = 0;
  // Sends a message and adds it to the expected totals. A received message counts 52 bytes on top
  // of its header and payload, a sent one 28.
  auto offer = [&](uint32_t id, uint8_t type, const std::vector<uint8_t> &payload) {
    EXPECT_EQ(Offer(id, type, payload), 14);
    ++received;
    receivedBytes += uint32_t(VoNControlHeaderSize + payload.size()) + 52;
  };

  // Parameters: stored (the newer replaces the older) and copied to 7.
  offer(5, VoNControlCodecParams, {1, 2, 3});
  offer(5, VoNControlCodecParams, {4, 5});
  std::vector<ServerTestEnd::Got> got = seven.clientEnd->Take(VoNControlCodecParams);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].data, VoiceControlBytes(5, VoNControlCodecParams, {4, 5}));
  EXPECT_EQ(got[1].flags, MSG_VOICE | MSG_GUARANTEED);
  sent += 2;
  sentBytes += uint32_t(got[0].data.size() + got[1].data.size()) + 2 * 28;
  server->SetVoicePartners(9, std::vector<uint32_t>{5});
  ++sent;
  sentBytes += uint32_t(VoNControlHeaderSize + 2) + 28;

  // Connectivity is stored and marks the topology.
  offer(7, VoNControlConnectivity, WriteVoNConnectivity(std::vector<int32_t>{5}));
  EXPECT_TRUE(server->IsTopologyChanged());

  // A tunnel reaches the host client's receive side with its source.
  const uint32_t before = host->VoiceReceived().count;
  // On the server the tunnel counts as control. Its voice counter is left alone and later shows
  // just the one relayed packet.
  offer(5, VoNControlTunnel, voicetest::VoicePacketBytes(5, 0x80));
  EXPECT_EQ(host->VoiceReceived().count, before + 1);

  // A lost-peer notice goes on to the lost peer through the host client.
  offer(7, VoNControlPeerLost, WriteVoNPeerLost(5, 7));
  // The notice leaves through the host client, with 2 as its subject, so the server's own sent
  // counter does not include it.
  got = five.clientEnd->Take(VoNControlPeerLost);
  ASSERT_EQ(got.size(), 1u);
  VoNControlMessage control;
  ASSERT_TRUE(ReadVoNControlMessage(got[0].data, control));
  EXPECT_EQ(control.subject, 2u);
  EXPECT_EQ(ServerTestWords(control.payload), (std::vector<int32_t>{5, 7}));

  threadtests::FrameCapture lines;
  offer(5, 6, {});
  // Overwriting the first word turns an ordinary voice packet into a relayed one. The server logs
  // it as unexpected, yet still counts it as received voice.
  std::vector<uint8_t> relayed = voicetest::VoicePacketBytes(5, 0x80);
  NetDatagram::WriteU32(relayed.data(), VOICE_RELAYED_MAGIC);
  EXPECT_EQ(VoNServer::OnControlMessage(VoiceMessageOf(relayed), 0, server.GetRef()), 14);
  const std::vector<std::string> logged = lines.Lines();
  EXPECT_NE(std::find(logged.begin(), logged.end(), "log: VoN server: Unexpected control message type 6"), logged.end());
  EXPECT_NE(std::find(logged.begin(), logged.end(), "log: VoN server: Unexpected non-control message"), logged.end());
  EXPECT_EQ(server->VoiceReceived().count, 1u);
  EXPECT_EQ(server->VoiceReceived().bytes, relayed.size() + 52);

  // Ignored: no voice flag, or shorter than 8 bytes.
  EXPECT_EQ(Offer(5, VoNControlConnectivity, {}, MSG_GUARANTEED), 14);
  EXPECT_EQ(VoNServer::OnControlMessage(VoiceMessageOf({0x27, 0xA0, 0xC1, 0xC1, 5, 0, 0}), 0, server.GetRef()), 14);

  // The two ignored messages bypassed the local offer, so they are absent from the expected
  // totals. Type 6 is included: it is logged, but still counted.
  EXPECT_EQ(server->ControlReceived().count, received);
  EXPECT_EQ(server->ControlReceived().bytes, receivedBytes);
  EXPECT_EQ(server->ControlSent().count, sent);
  EXPECT_EQ(server->ControlSent().bytes, sentBytes);

  // Leave from 5: its set goes, 5 stays in 7's set.
  offer(5, VoNControlLeave, {});
  std::vector<uint32_t> set;
  server->GetVoicePartners(5, set);
  EXPECT_TRUE(set.empty());
  // Unlike RemoveClient, a Leave message does not take the player out of other players' sets.
  server->GetVoicePartners(7, set);
  EXPECT_EQ(set, std::vector<uint32_t>{5});

  server->ResetStatistics();
  EXPECT_EQ(server->ControlReceived().count, 0u);
  EXPECT_EQ(server->ControlSent().bytes, 0u);
  EXPECT_EQ(server->VoiceReceived().count, 0u);
}

TEST_F(VoiceServerTest, RemoveClientForgetsThePlayer) {
  Player &seven = Join(7);
  Player &five = Join(5);
  const uint32_t fiveSet[] = {7}, sevenSet[] = {5, 9};
  server->SetVoicePartners(5, fiveSet);
  server->SetVoicePartners(7, sevenSet);
  Offer(5, VoNControlCodecParams, {1, 2});
  Report(5, {7});
  server->UpdateTopology();
  seven.clientEnd->Take(VoNControlCodecParams);

  server->RemoveClient(5);
  EXPECT_EQ(seven.clientEnd->Take(VoNControlLeave).size(), 1u);
  EXPECT_TRUE(five.clientEnd->Take(VoNControlLeave).empty());
  // Its channel no longer reaches the server.
  const uint32_t heard = server->ControlReceived().count;
  // The channel pair is still connected, so the report is sent, but the server no longer listens
  // on it and its count stays.
  five.client->SendConnectivity({});
  EXPECT_EQ(server->ControlReceived().count, heard);
  std::vector<uint32_t> set;
  server->GetVoicePartners(5, set);
  EXPECT_TRUE(set.empty());
  server->GetVoicePartners(7, set);
  EXPECT_EQ(set, std::vector<uint32_t>{9});
  // No stored parameters are replayed for 5 any more.
  server->SetVoicePartners(11, std::vector<uint32_t>{5});
  // Player 11 names 5 and 7 still names 9, but ids without a partner set of their own are not
  // listed.
  server->UpdateTopology();
  EXPECT_EQ(server->GetIds(), (std::vector<uint32_t>{11, 7, 2}));
}

TEST_F(VoiceServerTest, TunnelledVoiceReachesTheHostReplayer) {
  // A joining client that cannot reach the host sends through the server.
  Player &five = Join(5);
  Ref<voicetest::RecordingPeerChannel> fivePeer = new voicetest::RecordingPeerChannel;
  five.client->SetPeerChannel(fivePeer, nullptr);
  const VoNTarget hostRecord = voicetest::PeerFixtureTarget(2, 0);
  five.client->UpdatePeers(&hostRecord, 1);
  const VoNTarget fiveRecord = voicetest::PeerFixtureTarget(5, 0);
  host->UpdatePeers(&fiveRecord, 1);
  Ref<voicetest::PacketNotingReplayer> replayer = new voicetest::PacketNotingReplayer(5);
  host->AddReplayer(5, replayer);

  const std::vector<uint8_t> packet = voicetest::VoicePacketBytes(5, 0x80);
  VoNSendQueueElement element;
  element.data = packet;
  element.headerLength = int32_t(VoicePacketHeaderSize);
  element.targets = {voicetest::PeerFixtureTarget(2, 0x40)};
  {
    std::lock_guard<CriticalSection> guard(five.client->PeerLock());
    five.client->SendVoice(element);
  }
  EXPECT_TRUE(fivePeer->sent.empty());
  five.client->FlushQueues();
  ASSERT_EQ(replayer->Queued(), 1u);
  // The target's 0x40 is combined with the packet's 0x80, which gives 0xC0 at the replayer.
  EXPECT_EQ(replayer->LastChannel(), 0xC0);
  five.client->SetPeerChannel(nullptr, nullptr);
}

// A joining machine: its own voice system, a channel to the server and a
// peer channel on 127.0.0.1.
struct JoinedMachine {
  Ref<VoNSystemDS> system;
  Ref<VoNClient> client;
  Ref<DirectChannel> serverEnd, clientEnd;
  Ref<PcPeerToPeerChannel> peer;
};

TEST_F(VoiceServerTest, ToneOfAJoiningClientReachesTheOtherAndTheHost) {
  // The throttle is shared by the whole process, so a tick from an earlier test could still hold
  // back the first one here.
  VoNClient::ResetPeerTickThrottle();
  // These machines are not entered in players, so TearDown does not know them and the test has to
  // undo them itself.
  JoinedMachine machines[2];
  const uint32_t ids[2] = {5, 6};
  for (int m = 0; m < 2; ++m) {
    JoinedMachine &j = machines[m];
    j.system = new VoNSystemDS(new MemoryAudioDevice, &timers);
    j.client = new VoNClient(j.system, false);
    j.client->SetMyId(ids[m]);
    j.system->SetClient(j.client);
    j.serverEnd = new DirectChannel;
    j.clientEnd = new DirectChannel;
    j.serverEnd->Connect(j.clientEnd);
    j.clientEnd->Connect(j.serverEnd);
    server->channels[ids[m]] = j.serverEnd;
    j.client->SetChannel(j.clientEnd);
    server->AddClient(ids[m]);
    j.peer = new PcPeerToPeerChannel;
    ASSERT_TRUE(j.peer->Open(nettest::FreePortRun(1)));
  }
  const uint32_t fiveSet[] = {6, 2}, sixSet[] = {5}, hostSet[] = {5};
  server->SetVoicePartners(5, fiveSet);
  server->SetVoicePartners(6, sixSet);
  server->SetVoicePartners(2, hostSet);

  // The talker's parameters reach both listeners, who make replayers.
  SpeexCodec codec(8000);
  std::vector<uint8_t> params(codec.WriteParams(nullptr));
  codec.WriteParams(params.data());
  machines[0].client->SendControl(VoNClient::ServerTarget, VoNControlCodecParams, params.data(), int32_t(params.size()),
                                  true);
  ASSERT_TRUE(machines[1].client->GetReplayer(5));
  ASSERT_TRUE(host->GetReplayer(5));

  // Peer lists: the two joiners know each other's ports; nobody reaches the
  // host directly.
  auto target = [&](uint32_t id, uint16_t port) {
    // Port 0 leaves the address at its default, which stands for a peer without a direct route.
    VoNTarget t;
    if (port) nettest::LoopbackAddress(t.address, port);
    t.playerId = id;
    return t;
  };
  const VoNTarget fivePeers[] = {target(2, 0), target(6, machines[1].peer->GetPort())};
  const VoNTarget sixPeers[] = {target(2, 0), target(5, machines[0].peer->GetPort())};
  const VoNTarget hostPeers[] = {target(5, 0), target(6, 0)};
  machines[0].client->UpdatePeers(fivePeers, 2);
  machines[1].client->UpdatePeers(sixPeers, 2);
  host->UpdatePeers(hostPeers, 2);
  for (int m = 0; m < 2; ++m) {
    machines[m].client->EnablePeer(true, ids[1 - m]);
    machines[m].client->SetPeerChannel(machines[m].peer, nullptr);
  }
  auto reached = [&](int m) {
    for (const VoNPeer &p : machines[m].client->GetPeers())
      if (p.playerId == ids[1 - m]) return p.reached;
    return false;
  };
  // Both clients' ticks share one process-wide 20 ms throttle: each also
  // gets a tick of its own here, so neither receive thread starves the other.
  ASSERT_TRUE(nettest::WaitUntil([&] {
    for (JoinedMachine &j : machines) {
      VoNClient::ResetPeerTickThrottle();
      j.client->PeerTick();
    }
    return reached(0) && reached(1);
  }));
  // The reports go to the server; the clique list comes back to 5.
  machines[0].client->UpdatePeers(fivePeers, 2);
  // The order matters: peers must be reached before UpdatePeers reports them, both reports must be
  // in before the server updates, and 5 needs one more UpdatePeers to turn the list it receives
  // into cliques.
  machines[1].client->UpdatePeers(sixPeers, 2);
  ASSERT_EQ(server->UpdateTopology(), 1);
  EXPECT_EQ(CliqueIds(), (std::vector<std::vector<uint32_t>>{{6, 5, 2}}));
  machines[0].client->UpdatePeers(fivePeers, 2);
  ASSERT_EQ(machines[0].client->GetCliques().size(), 1u);

  // One second of a tone in 400-sample packets, as the recorder queues them.
  const VoNTarget targets[] = {target(6, machines[1].peer->GetPort()), target(2, 0)};
  VoNTarget sent[2] = {targets[0], targets[1]};
  sent[0].channel = sent[1].channel = 0x40;
  std::vector<uint8_t> work(4096);
  // 8000 samples in steps of 400 make 20 packets, the number waited for below.
  for (int32_t done = 0; done < 8000; done += 400) {
    int32_t bytes = int32_t(work.size());
    codec.EncodeTone(work.data(), bytes, 440.0f, 400, done);
    codec.Reset();
    // Two extra bytes hold the voice end written after the encoded data, and the length in the
    // header counts them too.
    std::vector<uint8_t> packet(VoicePacketHeaderSize + size_t(bytes) + 2);
    WriteVoicePacketHeader(packet, VoicePacketHeader{5, 0x80, uint64_t(done) + 3, 400, uint16_t(bytes + 2)});
    std::copy(work.begin(), work.begin() + bytes, packet.begin() + VoicePacketHeaderSize);
    WriteVoiceEnd(std::span<uint8_t>(packet).subspan(VoicePacketHeaderSize), size_t(bytes));
    ASSERT_TRUE(machines[0].client->QueueVoice(packet.data(), int32_t(packet.size()), int32_t(VoicePacketHeaderSize),
                                               sent, 2, false)) << bytes;
  }
  Ref<VoNReplayer> atSix = machines[1].client->GetReplayer(5);
  Ref<VoNReplayer> atHost = host->GetReplayer(5);
  ASSERT_TRUE(nettest::WaitUntil([&] { return atSix->GetQueued() >= 20 && atHost->GetQueued() >= 20; }));
  // Plays out both queues and checks just that some sample is louder than 1000. Speech coding is
  // lossy, so exact samples are not compared.
  for (VoNReplayer *replayer : {atSix.GetRef(), atHost.GetRef()}) {
    voicetest::ReplayerTestBuffer ring(16000);
    ring.Fill(*replayer, 12000, 12000);
    EXPECT_TRUE(std::any_of(ring.played.begin(), ring.played.end(), [](int16_t v) { return v > 1000 || v < -1000; }));
  }
  // The direct ends hold each other until disconnected, so the test cuts them here. The peer
  // channels are taken off first, while the clients they feed still exist.
  for (JoinedMachine &j : machines) {
    j.client->SetPeerChannel(nullptr, nullptr);
    j.client->SetChannel(nullptr);
    j.system->SetClient(nullptr);
    j.serverEnd->Disconnect();
  }
}

} // namespace

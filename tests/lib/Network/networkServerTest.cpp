/*
 * Drives a network server without a real connection and checks what it queues, logs, reports and
 * passes to its transport. The fixture supplies a clock and a recording transport, while a derived
 * server notes the calls that would otherwise act further. Tests set transport input or advance
 * the clock, run OnUpdate, and then read the players' message queues. Two time values are moved
 * separately: tick drives session time and the pending time-out, now drives the periodic updates.
 * Helper-made servers start with empty queues, so a test sees just what it caused itself.
 */
#include "lib/Network/networkServer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Ui/chat.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

using servertest::QueuedTypes;
using servertest::ServerClock;

// A server that records what later work would do and the messages it
// handles.
class ProbeServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  // Only notes sender and type and does not call the base, so a decoded message has no effect on
  // the server's state.
  void HandleMessage(int32_t from, NetworkMessage *, int32_t type) override {
    handled.push_back({from, type});
  }
  void StartProgramCheck(NetworkPlayerInfo &info) override { programChecks.push_back(info.dpid); }
  // Off, the frame adds no desynchronisation sample of its own.
  void SendMessages() override {
    if (sendLoop) NetworkServer::SendMessages();
  }
  bool sendLoop = true;
  void ReportModifiedData(int32_t player, int32_t type, const RString &detail, bool toAll) override {
    // A null text is turned into an empty one, since building a std::string from a null pointer is
    // undefined. The suffix lets one string comparison also cover the toAll flag.
    modified.push_back(std::string(detail.Data() ? detail.Data() : "") + (toAll ? "" : " (server only)"));
  }
  std::vector<std::pair<int32_t, int32_t>> handled;
  std::vector<int32_t> programChecks;
  std::vector<std::string> modified;
};

class NetworkServerTest : public ::testing::Test {
protected:
  // As a fixture member it outlives the servers made in a test body, so logs written during a
  // server's destruction can still be read afterwards.
  ServerClock clock;

  // A server whose players connected (names "P<id>") and, when asked,
  // logged in with identities.
  std::unique_ptr<ProbeServer> MakeServer(std::initializer_list<int32_t> players = {}, bool identities = false) {
    auto server = std::make_unique<ProbeServer>(nullptr, RString("t"), RString(), 32, 0);
    for (int32_t player : players) {
      server->AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
      // The player record must exist first: an identity for an unknown player is dropped.
      if (identities) server->AddIdentity(Identity(player), nullptr);
    }
    // Adding a player queues formats, states and announcements, more than two hundred messages.
    // Without this clearing, the exact comparisons of queued types would have to list them.
    for (NetworkPlayerInfo &info : server->GetPlayers()) {
      info._messageQueue.Clear();
      info._messageQueueNonGuaranteed.Clear();
    }
    return server;
  }
  // The default version 102 causes no modified-data report but does start the program check. Tests
  // of the version handling pass another number.
  static PlayerIdentity Identity(int32_t player, int32_t version = 102) {
    PlayerIdentity identity;
    identity.player = player;
    identity.name = RString(("P" + std::to_string(player)).c_str());
    identity.version = version;
    return identity;
  }
  template <class Data> static Data *Last(const NetworkPlayerInfo &info, int32_t type, bool guaranteed = true) {
    const AutoArray<NetworkQueuedMessage> &queue =
        guaranteed ? info._messageQueue : info._messageQueueNonGuaranteed;
    // Searches from the newest entry back and stops at the first one of the type, giving null if
    // there is none or if its class is not Data. The pointer belongs to the queued message, so it
    // must not be used after the queue is cleared.
    for (int i = queue.Size() - 1; i >= 0; --i)
      if (queue[i].type == type) return dynamic_cast<Data *>(queue[i].message.GetRef());
    return nullptr;
  }
};

TEST_F(NetworkServerTest, ConstructionAndDestruction) {
  {
    ProbeServer server(nullptr, RString("t"), RString("secret"), 16, 0);
    EXPECT_EQ(server.GetServerState(), NSSSelectingMission);
    EXPECT_EQ(server.GetNextPlayerId(), 2);
    EXPECT_EQ(server.GetNextServerTime(), 300000);
    EXPECT_EQ(server.GetPlayerLimit(), 2147483647);
    EXPECT_TRUE(server.IsPasswordProtected());
    EXPECT_EQ(server.GetNextPlayerUpdate(), clock.now + 5000);
    EXPECT_NE(server.GetSessionTransport(), nullptr);
    EXPECT_FALSE(clock.Logged("SetServerState")) << "construction announces nothing";
    EXPECT_TRUE(clock.transport->calls.empty());
  }
  EXPECT_TRUE(clock.Logged("Server: SetServerState to NONE"));
  clock.logs.clear();
  // From here on a server gets no transport. Construction, a frame and destruction must all cope
  // with that null pointer.
  clock.makeTransport = false;
  {
    ProbeServer server(nullptr, RString("t"), RString(), 16, 0);
    EXPECT_EQ(server.GetSessionTransport(), nullptr);
    EXPECT_FALSE(server.IsPasswordProtected());
    server.OnUpdate();
  }
  EXPECT_TRUE(clock.Logged("Server: SetServerState to NONE"));
}

TEST_F(NetworkServerTest, TheTemporaryFolderLosesItsFilesThenGoes) {
  SetNetworkTmpName("Tmp9");
  const std::string tmp = GetNetworkTmpDir().Data();
  ASSERT_TRUE(Platform::CreateFolders(Platform::ToHostPath(tmp + "\\squads\\tag")));
  // One file lies in the folder itself and one two levels down, so the checks cover files at both
  // depths. Construction removes files only and leaves the subfolders, while destruction removes
  // the whole tree.
  for (const std::string &name : {tmp + "\\old.bin", tmp + "\\squads\\tag\\p.paa"}) {
    QOFStream out(Platform::ToHostPath(name).c_str());
    out.WriteText("x");
    out.Close();
    ASSERT_TRUE(Platform::FileExists(Platform::ToHostPath(name)));
  }
  {
    ProbeServer server(nullptr, RString("t"), RString(), 8, 0);
    EXPECT_FALSE(Platform::FileExists(Platform::ToHostPath(tmp + "\\old.bin")));
    EXPECT_FALSE(Platform::FileExists(Platform::ToHostPath(tmp + "\\squads\\tag\\p.paa")));
    EXPECT_TRUE(Platform::FolderExists(Platform::ToHostPath(tmp + "\\squads\\tag")));
  }
  EXPECT_FALSE(Platform::FolderExists(Platform::ToHostPath(tmp)));
  // Without a session folder name the folder would be the local settings
  // folder itself: it is neither emptied nor deleted.
  SetNetworkTmpName(RString());
  // With the name emptied, this path is the settings folder. The file written there must survive
  // both the construction and the destruction of a server.
  const std::string settings = GetNetworkTmpDir().Data();
  ASSERT_TRUE(Platform::CreateFolders(Platform::ToHostPath(settings)));
  {
    QOFStream out(Platform::ToHostPath(settings + "\\profile.cfg").c_str());
    out.WriteText("x");
    out.Close();
  }
  { ProbeServer server(nullptr, RString("t"), RString(), 8, 0); }
  EXPECT_TRUE(Platform::FileExists(Platform::ToHostPath(settings + "\\profile.cfg")));
}

TEST_F(NetworkServerTest, DestructionUnregistersTheCallbacksInOrder) {
  std::vector<std::string> calls;
  {
    auto server = MakeServer({3});
    clock.transport->mirror = &calls;
    // Drops whatever was recorded up to now, so the list holds only what the server's destruction
    // at the end of this scope adds. The vector is declared outside that scope to remain readable.
    calls.clear();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"unregister send reports", "unregister player callbacks",
                                             "unregister voice connected"}))
      << "going to NONE publishes nothing";
}

TEST_F(NetworkServerTest, SetServerStateTable) {
  auto server = MakeServer({3, 4, 5});
  // The three players cover three cases: 3 stays in CONNECTED, 4 is waiting after asking for the
  // mission, and 5 is in CREATED, which is too low to be told of state changes.
  server->SetPlayerState(5, NCSCreated);
  server->SetPlayerState(4, NCSMissionAsked);
  PlayerRole free, held, asked;
  free.player = PlayerRole::AIPlayer;
  held.player = 3;
  asked.player = 4;
  server->GetRoles().Add(free);
  server->GetRoles().Add(held);
  server->GetRoles().Add(asked);
  // Only player 3 gets a person, so the briefing state has exactly one player to send a selection
  // to.
  server->GetPlayerInfo(3)->person = NetworkId{2, 77};
  // Changing player states queues messages of its own, so the queues are emptied before the server
  // state is tested.
  for (int p : {3, 4, 5}) server->GetPlayerInfo(p)->_messageQueue.Clear();

  // 0: logged, nothing sent or published.
  const int before = clock.transport->descriptions;
  server->SetServerState(NSSNone);
  EXPECT_TRUE(clock.Logged("Server: SetServerState to NONE"));
  EXPECT_TRUE(QueuedTypes(*server->GetPlayerInfo(3)).empty());
  EXPECT_EQ(clock.transport->descriptions, before);

  // 2 after 3 reports the check and goes on.
  server->SetServerState(NSSAssigningRoles);
  // Coming from role assignment breaks the expected order. The check is reported, yet the state
  // still changes and is announced.
  server->SetServerState(NSSEditingMission);
  EXPECT_TRUE(clock.Reported("_serverState == NSSSelectingMission"));
  EXPECT_EQ(server->GetServerState(), NSSEditingMission);
  // Every state but 0 tells the players in "CONNECTED" or higher.
  EXPECT_EQ(QueuedTypes(*server->GetPlayerInfo(3)), (std::vector<int32_t>{NMTServerState, NMTServerState}));
  EXPECT_TRUE(QueuedTypes(*server->GetPlayerInfo(5)).empty()) << "a player in CREATED hears nothing";
  EXPECT_EQ(clock.transport->description.state, NSSEditingMission);

  // 4 gives the waiting role holder his role.
  server->SetServerState(NSSAssigningRoles);
  server->SetServerState(NSSSendingMission);
  // Only a role holder who was waiting moves on. Player 3 also holds a role but was in CONNECTED
  // and stays there.
  EXPECT_EQ(server->GetPlayerState(4), NCSRoleAssigned);
  EXPECT_EQ(server->GetPlayerState(3), NCSConnected);

  // 5 sends each role holder the time with no end, flags 3 (guaranteed).
  server->GetPlayerInfo(3)->_messageQueue.Clear();
  // An end and an offset are set beforehand so that the 0 expected in the message shows that
  // loading has dropped them. The time of 777 is the session time after the tick was advanced by
  // 777.
  server->SetEndTime(123, 5);
  clock.tick += 777;
  server->SetServerState(NSSLoadingGame);
  const auto *time = Last<NetworkMessageServerTime>(*server->GetPlayerInfo(3), NMTServerTime);
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->endTime, 0);
  EXPECT_EQ(time->time, 777);
  EXPECT_EQ(QueuedTypes(*server->GetPlayerInfo(5)), (std::vector<int32_t>{}));

  // 6 hands the player with a person his person.
  server->SetServerState(NSSBriefing);
  const auto *select = Last<NetworkMessageSelectPlayer>(*server->GetPlayerInfo(3), NMTSelectPlayer);
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->player, 3);
  EXPECT_EQ(select->id, 77);
  EXPECT_FALSE(select->respawn);
  EXPECT_EQ(Last<NetworkMessageSelectPlayer>(*server->GetPlayerInfo(4), NMTSelectPlayer), nullptr);

  // 7 without an end sends no time; with an offset the end is offset +
  // session time.
  server->GetPlayerInfo(3)->_messageQueue.Clear();
  // Loading has cleared the end 123 and the offset 5 set earlier. If either had survived, a time
  // message would be queued here.
  server->SetServerState(NSSPlaying);
  EXPECT_EQ(Last<NetworkMessageServerTime>(*server->GetPlayerInfo(3), NMTServerTime), nullptr);
  server->SetEndTime(1, 60000);
  server->SetServerState(NSSPlaying);
  time = Last<NetworkMessageServerTime>(*server->GetPlayerInfo(3), NMTServerTime);
  ASSERT_NE(time, nullptr);
  // The offset counts from the moment play starts: 60000 + 777 = 60777. The first argument, 1,
  // does not show up in the result.
  EXPECT_EQ(time->endTime, 60000 + 777);
}

TEST_F(NetworkServerTest, SessionDescriptionAndMinutesLeft) {
  auto server = MakeServer();
  server->SetServerState(NSSSelectingMission);
  EXPECT_EQ(clock.transport->description.state, NSSSelectingMission);
  EXPECT_EQ(clock.transport->description.mission, "");
  EXPECT_EQ(clock.transport->description.minutesLeft, 0);
  auto header = std::make_unique<MissionHeader>();
  header->gameType = RString("CTF");
  header->island = RString("Isle");
  header->name = LocalizedString(RString("Hill"), LocalizedString::PlainText);
  server->SetMissionHeader(std::move(header));
  server->SetServerState(NSSAssigningRoles);
  EXPECT_EQ(clock.transport->description.gameType, "CTF");
  EXPECT_EQ(clock.transport->description.mission, "Hill");
  EXPECT_EQ(clock.transport->description.world, "Isle");
  EXPECT_EQ(server->GetMinutesLeft(), 0) << "outside PLAYING";
  server->SetServerState(NSSPlaying);
  EXPECT_EQ(server->GetMinutesLeft(), 15) << "without an end";
  server->SetEndTime(10, 0);
  // Session time 60000 is far past the end at 10, and the result is 1 rather than 0 or a negative
  // number.
  clock.tick += 60000;
  EXPECT_EQ(server->GetMinutesLeft(), 1) << "the end has passed";
  server->SetEndTime(10 * 60000, 0);
  // The tick is set back to an absolute value. 600000 - 50000 leaves 550000 ms, a little over nine
  // minutes, which is counted as 10.
  clock.tick = 50000;
  EXPECT_EQ(server->GetMinutesLeft(), 10);
  // The changed minutes are republished within two minutes of the last
  // full publication, not later.
  const int count = clock.transport->descriptions;
  server->OnUpdate();
  EXPECT_EQ(clock.transport->descriptions, count + 1);
  EXPECT_EQ(clock.transport->description.minutesLeft, 10);
  // The new end would give 5 minutes, but the clock then moves 130000 ms on, beyond the two-minute
  // window. The count of publications must therefore stay where it was.
  server->SetEndTime(5 * 60000, 0);
  clock.now += 130000;
  server->OnUpdate();
  EXPECT_EQ(clock.transport->descriptions, count + 1);
}

// Encodes messages the way a peer sends them.
class PeerEncoder : public NetworkComponent {
public:
  bool SendMsg(int32_t, NetworkMessageRaw &raw, int32_t &id, int32_t) override {
    // The bytes are copied so that they outlive the call, and each call replaces the previous
    // ones. Returning true with an id reports the sending as done.
    bytes.assign(raw.GetData(), raw.GetData() + raw.GetSize());
    id = 1;
    return true;
  }
  std::vector<uint8_t> bytes;
};

TEST_F(NetworkServerTest, AMessageReceivedInOneFrameIsHandledInTheNext) {
  auto server = MakeServer({3});
  PeerEncoder peer;
  ClientStateMessage state;
  state.clientState = NCSLoggedIn;
  ASSERT_GE(peer.SendObjectMessage(1, &state, NMFGuaranteed), -1);
  // The raw pointer is released from the unique_ptr and taken over by the Ref, so the object has a
  // single owner at any time. The context then fills it from the state object before it is
  // encoded.
  const Ref<NetworkMessage> data(peer.CreateMessage(NMTClientState).release());
  NetworkMessageContext context(data, peer.GetFormat(NMTClientState), NMCCreate, true);
  ASSERT_EQ(state.TransferMsg(context), TMOK);
  ASSERT_GE(peer.EncodeMessage(1, *data, NMTClientState, NMFGuaranteed), 0);
  clock.transport->received.push_back({3, peer.bytes});
  // The first frame only takes the message in and handles nothing. The second one hands it over,
  // so a test that needs the effect of received data has to run two frames.
  server->OnUpdate();
  EXPECT_TRUE(server->handled.empty());
  server->OnUpdate();
  EXPECT_EQ(server->handled, (std::vector<std::pair<int32_t, int32_t>>{{3, NMTClientState}}));
}

TEST_F(NetworkServerTest, ServerTimeEveryFiveMinutesOfSessionTime) {
  auto server = MakeServer({3, 4});
  server->SetPlayerState(4, NCSCreated);
  // Exactly 300000 is not enough, as the comparison is strict. One tick later the time goes out.
  clock.tick += 300000;
  server->OnUpdate();
  EXPECT_EQ(Last<NetworkMessageServerTime>(*server->GetPlayerInfo(3), NMTServerTime), nullptr);
  clock.tick += 1;
  server->OnUpdate();
  const auto *time = Last<NetworkMessageServerTime>(*server->GetPlayerInfo(3), NMTServerTime);
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->time, 300001);
  // The next due time counts from the moment of sending: 300001 + 300000 = 600001. A late frame
  // therefore shifts the following ones as well.
  EXPECT_EQ(server->GetNextServerTime(), 600001);
  EXPECT_EQ(Last<NetworkMessageServerTime>(*server->GetPlayerInfo(4), NMTServerTime), nullptr);
}

TEST_F(NetworkServerTest, DesyncLevelFromThePlayersSamples) {
  const struct {
    std::vector<std::pair<int32_t, float>> samples;
    int32_t level;
  } rows[] = {
      {{{2, 5000.0f}}, 0},
      {{{3, 10.9f}, {4, 10.0f}}, 0},
      // m * 0.3 + (s / n) * 0.7 with an integer division: 301 * 0.3 + 150 * 0.7.
      {{{3, 301.9f}, {4, 0.0f}}, 1},
      {{{3, 400.0f}, {4, 400.0f}}, 2},
  };
  for (const auto &row : rows) {
    // A new server for each row keeps samples and level from carrying over. The send loop is off
    // because it would add samples of its own and change the averages.
    auto server = MakeServer({2, 3, 4});
    server->sendLoop = false;
    for (const auto &[player, value] : row.samples) server->GetPlayerInfo(player)->desyncStats.Add(value, 1);
    clock.now += 6000;
    server->OnUpdate();
    EXPECT_EQ(server->GetDesyncLevel(), row.level) << row.samples.front().second;
    EXPECT_EQ(server->GetDesyncStats().minimum, 3.4028235e38f);
    EXPECT_EQ(server->GetDesyncStats().maximum, 1.1754944e-38f);
  }
  const struct {
    float average;
    // Both limits belong to the lower level: exactly 20 is still 0 and exactly 200 is still 1.
    int32_t level;
  } levels[] = {{0.0f, 0}, {20.0f, 0}, {20.001f, 1}, {200.0f, 1}, {200.01f, 2}};
  for (const auto &row : levels) EXPECT_EQ(NetworkServer::DesyncLevelOf(row.average), row.level) << row.average;
}

TEST_F(NetworkServerTest, StatisticsReachTheIdentitiesEveryThirtySeconds) {
  auto server = MakeServer({3, 4}, true);
  server->sendLoop = false;
  // Player 5 has a record but no identity, which separates the two conditions: his statistics are
  // left alone, yet he still receives the updates about the others.
  server->AddPlayerInfo(5, false, RString("P5"));
  NetworkPlayerInfo &info = *server->GetPlayerInfo(3);
  info.pingStats.Add(100, 1);
  info.pingStats.Add(300, 1);
  info.bandwidthStats.Add(12800, 1);
  info.desyncStats.Add(1500.0f, 1);
  server->GetPlayerInfo(5)->pingStats.Add(50, 1);
  for (NetworkPlayerInfo &each : server->GetPlayers()) each._messageQueueNonGuaranteed.Clear();
  // The first update is due 5000 ms after construction, and later ones follow every 30000 ms.
  clock.now += 5000;
  server->OnUpdate();
  const PlayerIdentity *identity = server->FindIdentity(3);
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(identity->minPing, 100);
  // The mean of 100 and 300 is 200. The bandwidth is divided by 128, so 12800 becomes 100, and the
  // desynchronisation is multiplied by 100, so 1500 would be 150000 and is held at 100000.
  EXPECT_EQ(identity->avgPing, 200);
  EXPECT_EQ(identity->maxPing, 300);
  EXPECT_EQ(identity->avgBandwidth, 100);
  EXPECT_EQ(identity->desync, 100000);
  EXPECT_FALSE(server->GetPlayerInfo(3)->pingStats.HasSamples());
  EXPECT_TRUE(server->GetPlayerInfo(5)->pingStats.HasSamples()) << "no identity: neither copied nor reset";
  // One update per identity to each player in CONNECTED or higher, flags 0.
  EXPECT_EQ(QueuedTypes(*server->GetPlayerInfo(3), false),
            (std::vector<int32_t>{NMTPlayerUpdate, NMTPlayerUpdate}));
  const auto *update = Last<NetworkMessagePlayerUpdate>(*server->GetPlayerInfo(5), NMTPlayerUpdate, false);
  ASSERT_NE(update, nullptr);
  // Identities are walked in the order they were added, so the newest update in the queue is the
  // one about player 4.
  EXPECT_EQ(update->dpnid, 4);
  EXPECT_EQ(server->GetNextPlayerUpdate(), clock.now + 30000);
}

TEST(NetworkStatisticsTest, ConversionsClampBeforeConverting) {
  // Converting a float outside the range of int, or a NaN, is undefined in C++, so the limits must
  // be applied while the value is still a float. NaN fails every ordered comparison and needs a
  // case of its own; it gives 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(RoundStatistic(1e20f), 2147483647);
  // Written as a difference because 2147483648 does not fit a 32-bit int, so the lowest value
  // cannot be formed by negating a literal of that type.
  EXPECT_EQ(RoundStatistic(-1e20f), -2147483647 - 1);
  EXPECT_EQ(RoundStatistic(inf), 2147483647);
  EXPECT_EQ(RoundStatistic(nan), 0);
  EXPECT_EQ(RoundStatistic(199.5f), 200);
  // Even divided by 128 this is far above the int range, so the result is limited after the
  // scaling too.
  EXPECT_EQ(BandwidthStatistic(3e38f), 2147483647);
  EXPECT_EQ(BandwidthStatistic(-3e38f), -2147483647 - 1);
  EXPECT_EQ(BandwidthStatistic(12800.0f), 100);
  EXPECT_EQ(DesyncStatistic(1500.0f), 100000);
  EXPECT_EQ(DesyncStatistic(-3.0f), 0);
  EXPECT_EQ(DesyncStatistic(nan), 0);
  EXPECT_EQ(DesyncStatistic(inf), 100000);
  EXPECT_EQ(DesyncStatistic(2.5f), 250);
}

TEST_F(NetworkServerTest, ReadyPendingIdentitiesAreAddedInOrderWhileTheWalkDeletes) {
  // All three entries become ready together. If the walk moved its index on after deleting an
  // entry, player 4 would slip into the place of 3 and be missed in that pass.
  auto server = MakeServer({3, 4, 5});
  for (int32_t player : {3, 4, 5})
    server->GetPendingIdentities().Add(
        std::make_unique<CheckSquadObject>(Identity(player), nullptr, false, RString(), server.get()));
  server->OnUpdate();
  server->OnUpdate();
  EXPECT_EQ(server->GetPendingIdentities().Size(), 0);
  ASSERT_EQ(server->GetIdentities().Size(), 3) << "no entry is skipped after a deletion";
  EXPECT_EQ(server->GetIdentities()[0].player, 3);
  EXPECT_EQ(server->GetIdentities()[1].player, 4);
  EXPECT_EQ(server->GetIdentities()[2].player, 5);
  EXPECT_EQ(server->GetPendingIdentityTimeout(), 0u);
}

// A pending identity that stays in the phase the test gives and is not
// ready until told.
class StuckCheck : public CheckSquadObject {
public:
  StuckCheck(const PlayerIdentity &identity, NetworkServer *server, int32_t phase)
      : CheckSquadObject(identity, nullptr, false, RString(), server), phase(phase) {}
  bool Update(bool &, NetworkServer *) override { return ready; }
  int32_t GetState() const override { return phase; }
  int32_t phase;
  bool ready = false;
};

TEST_F(NetworkServerTest, AFirstPendingIdentityThatTimesOutGoesBehindTheOthers) {
  auto server = MakeServer({3, 4, 5});
  server->GetPendingIdentities().Add(std::make_unique<StuckCheck>(Identity(3), server.get(), 2));
  server->GetPendingIdentities().Add(std::make_unique<StuckCheck>(Identity(4), server.get(), 0));
  server->GetPendingIdentities().Add(std::make_unique<StuckCheck>(Identity(5), server.get(), 0));
  server->OnUpdate();
  // The first frame that finds an unready entry at the front starts the time-out, measured in
  // ticks. A value of 0 means that none is running.
  EXPECT_EQ(server->GetPendingIdentityTimeout(), clock.tick + 30000);
  clock.tick += 30000;
  server->OnUpdate();
  EXPECT_EQ(server->GetPendingIdentities()[0]->player, 3) << "not yet past the time-out";
  // At exactly 30000 the order is still unchanged. One tick more moves the entry from the front to
  // the end, giving 4, 5, 3, and it is kept rather than deleted.
  clock.tick += 1;
  server->OnUpdate();
  // A reference to the live array, not a copy, so after a further frame it would show the changed
  // list.
  const auto &pending = server->GetPendingIdentities();
  ASSERT_EQ(pending.Size(), 3);
  EXPECT_EQ(pending[0]->player, 4);
  EXPECT_EQ(pending[1]->player, 5);
  EXPECT_EQ(pending[2]->player, 3);
  EXPECT_EQ(server->GetPendingIdentityTimeout(), 0u);
  // The first entry getting ready clears the time-out, and the others are
  // walked on after its deletion.
  static_cast<StuckCheck &>(*pending[0]).ready = true;
  // Entries 4 and 5 are now both ready and must both be gone after one frame. Player 3, now behind
  // them, is still unready and remains.
  static_cast<StuckCheck &>(*pending[1]).ready = true;
  server->OnUpdate();
  ASSERT_EQ(server->GetPendingIdentities().Size(), 1);
  EXPECT_EQ(server->GetPendingIdentities()[0]->player, 3);
  ASSERT_EQ(server->GetIdentities().Size(), 2);
  EXPECT_EQ(server->GetIdentities()[0].player, 4);
  EXPECT_EQ(server->GetIdentities()[1].player, 5);
}

TEST_F(NetworkServerTest, ConnectionLosingIsAnnouncedOnceAndClears) {
  auto server = MakeServer({3});
  server->SetPlayerState(3, NCSBriefingRead);
  GChatList().Clear();
  // The row count is taken after clearing and used as the baseline, so the test does not depend on
  // what an empty chat list holds.
  const int rows = GChatList().Size();
  // Two limits keep the flag from flickering: it is set from 10.0 seconds of silence and cleared
  // at 5.0 or less. In between, the earlier value holds, so 9.9 leaves it off while 5.1 leaves it
  // on.
  clock.transport->silence[3] = 9.9f;
  server->OnUpdate();
  EXPECT_FALSE(server->GetPlayerInfo(3)->connectionLosing);
  clock.transport->silence[3] = 10.0f;
  server->OnUpdate();
  server->OnUpdate();
  EXPECT_TRUE(server->GetPlayerInfo(3)->connectionLosing);
  ASSERT_EQ(GChatList().Size(), rows + 1) << "announced once";
  clock.transport->silence[3] = 5.1f;
  server->OnUpdate();
  EXPECT_TRUE(server->GetPlayerInfo(3)->connectionLosing);
  clock.transport->silence[3] = 5.0f;
  server->OnUpdate();
  EXPECT_FALSE(server->GetPlayerInfo(3)->connectionLosing);
}

TEST_F(NetworkServerTest, VoiceTargetsOfThePresentPlayersThenOneCommit) {
  auto server = MakeServer({2, 3, 4, 5});
  server->SetPlayerState(2, NCSCreated);
  server->SetPlayerState(3, NCSLoggedIn);
  server->SetPlayerState(4, NCSGameLoaded);
  server->SetPlayerState(5, NCSConnected);
  server->OnUpdate();
  // Each of the three present players gets the other two and never himself. Player 5, in
  // CONNECTED, is neither given targets nor listed as one.
  EXPECT_EQ(clock.transport->voiceTargets[2], (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(clock.transport->voiceTargets[3], (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(clock.transport->voiceTargets[4], (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(clock.transport->voiceTargets.count(5), 0u);
  // All target lists are set before a single commit, not one commit for each player.
  EXPECT_EQ(clock.transport->commits, 1);
}

TEST_F(NetworkServerTest, UniqueNamesIgnoreCaseAndHaveNoLengthLimit) {
  auto server = MakeServer();
  server->AddPlayerInfo(3, false, RString("Bob"));
  server->AddPlayerInfo(4, false, RString("bob"));
  server->AddPlayerInfo(5, false, RString("Bob"));
  EXPECT_EQ(server->GetPlayerName(3), RString("Bob"));
  EXPECT_EQ(server->GetPlayerName(4), RString("bob (2)"));
  // The number 2 is already taken by "bob (2)", since names are compared without regard to case,
  // so the third player gets 3. The spelling each player chose is kept.
  EXPECT_EQ(server->GetPlayerName(5), RString("Bob (3)"));
  const std::string longName(1100, 'x');
  server->AddPlayerInfo(6, false, RString(longName.c_str()));
  server->AddPlayerInfo(7, false, RString(longName.c_str()));
  // The suffix must survive behind 1100 characters, so the name may not pass through a buffer of
  // fixed size that would cut it off.
  EXPECT_EQ(std::string(server->GetPlayerName(7).Data()), longName + " (2)");
  EXPECT_EQ(server->GetPlayerName(9), RString("Unknown player"));
}

TEST_F(NetworkServerTest, AddPlayerInfoSendsTheFormatsAndAnnouncesThePlayer) {
  auto server = MakeServer({3});
  NetworkPlayerInfo *info = server->AddPlayerInfo(5, true, RString("Eve"));
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(clock.Logged("Server: Player info added - name Eve, id 5 (total 0 identities, 2 players)"));
  EXPECT_EQ(info->clientState, NCSConnected);
  const std::vector<int32_t> types = QueuedTypes(*info);
  // An assertion rather than an expectation, because the indexed reads below would run past the
  // end of a shorter list.
  ASSERT_EQ(types.size(), 234u + 3u);
  for (int i = 0; i < 234; ++i) EXPECT_EQ(types[i], NMTMsgFormat);
  // "CONNECTED" is told to the player himself.
  EXPECT_EQ(types[234], NMTClientState);
  EXPECT_EQ(types[235], NMTPlayer);
  EXPECT_EQ(types[236], NMTLocalizedChat);
  const auto *player = Last<NetworkMessagePlayer>(*info, NMTPlayer);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->player, 5);
  EXPECT_EQ(player->name, RString("Eve"));
  EXPECT_FALSE(player->server);
  // The others hear of the new state and of the connection.
  EXPECT_EQ(QueuedTypes(*server->GetPlayerInfo(3)), (std::vector<int32_t>{NMTPlayerClientState, NMTLocalizedChat}));
  // A second report answers the first record and checks the name.
  EXPECT_EQ(server->AddPlayerInfo(5, true, RString("Eve")), server->GetPlayerInfo(5));
  EXPECT_FALSE(clock.Reported("strcmp(info->name, playerName) == 0"));
  server->AddPlayerInfo(5, true, RString("Mallory"));
  EXPECT_TRUE(clock.Reported("strcmp(info->name, playerName) == 0"));
  EXPECT_EQ(server->GetPlayers().Size(), 2);
  // The bot client is not announced.
  server->AddPlayerInfo(2, false, RString("Host"));
  // The queue was not cleared, so the first two entries are from player 5. The bot client adds
  // only the state message and no chat line.
  EXPECT_EQ(QueuedTypes(*server->GetPlayerInfo(3)),
            (std::vector<int32_t>{NMTPlayerClientState, NMTLocalizedChat, NMTPlayerClientState}));
}

TEST_F(NetworkServerTest, ConnectionsThroughTheTransport) {
  auto server = MakeServer();
  // With the session locked, the newcomer is dropped through the transport and gets no record.
  server->SetSessionLocked(true);
  clock.transport->connections.push_back({7, true, false, "Late", ""});
  server->OnUpdate();
  EXPECT_TRUE(clock.transport->Called("drop 7 7"));
  EXPECT_EQ(server->GetPlayerInfo(7), nullptr);
  server->SetSessionLocked(false);
  // The mod list is global to the process, so it is saved here and put back right after the one
  // frame that needs the changed list.
  const RString previousMods = GetModList();
  SetModList(RString("A;B"));
  // "a;b" matches "A;B" because case is ignored, while "C" differs. That brings a chat text but
  // does not keep the player out.
  clock.transport->connections.push_back({8, false, false, "Ann", "a;b"});
  clock.transport->connections.push_back({9, false, false, "Cid", "C"});
  GChatList().Clear();
  const int rows = GChatList().Size();
  server->OnUpdate();
  SetModList(previousMods);
  EXPECT_NE(server->GetPlayerInfo(8), nullptr);
  ASSERT_NE(server->GetPlayerInfo(9), nullptr) << "admitted all the same";
  ASSERT_EQ(GChatList().Size(), rows + 1) << "one text, for the player whose mods differ";
  std::string all;
  // Each row is closed with a bar, so the search for " - C|" matches only where the mod name ends
  // the text.
  for (int i = 0; i < GChatList().Size(); ++i) all += std::string(GChatList()[i]._text.Data()) + "|";
  EXPECT_NE(all.find(" - C|"), std::string::npos) << all;
  clock.transport->deletions.push_back(8);
  clock.transport->voiceConnections.push_back(9);
  // Set to 0 first, so the 9 seen afterwards can only come from the voice connection handled in
  // the next frame.
  server->GetPlayerInfo(9)->voiceId = 0;
  server->OnUpdate();
  EXPECT_EQ(server->GetPlayerInfo(8), nullptr);
  EXPECT_EQ(server->GetPlayerInfo(9)->voiceId, 9);
}

TEST_F(NetworkServerTest, AddIdentity) {
  auto server = MakeServer({2, 3, 4});
  server->SetDataSignatures(true);
  server->AddIdentity(Identity(2), nullptr);
  EXPECT_EQ(QueuedTypes(*server->GetPlayerInfo(2)), (std::vector<int32_t>{NMTLogin, NMTServerState}))
      << "no data-signature question to the bot client";
  server->AddIdentity(Identity(3, 105), nullptr);
  EXPECT_EQ(QueuedTypes(*server->GetPlayerInfo(3)).front(), NMTDataSignatureAsk);
  server->SetDataSignatures(false);
  for (NetworkPlayerInfo &info : server->GetPlayers()) info._messageQueue.Clear();
  server->AddIdentity(Identity(4, 0), nullptr);
  const AutoArray<PlayerIdentity> &identities = server->GetIdentities();
  ASSERT_EQ(identities.Size(), 3);
  // The ids handed out start at 2 and go up in the order of adding. They match the player numbers
  // only because the players are added in that same order.
  EXPECT_EQ(identities[0].playerid, 2);
  EXPECT_EQ(identities[1].playerid, 3);
  EXPECT_EQ(identities[2].playerid, 4);
  // Bit 8, value 256, is set in the rights of the bot client and not in those of player 3.
  EXPECT_EQ(identities[0].rights & (1 << 8), 1 << 8);
  EXPECT_EQ(identities[1].rights & (1 << 8), 0);
  EXPECT_EQ(server->modified, (std::vector<std::string>{"1.05", "?.??"})) << "no version check of the bot";
  EXPECT_TRUE(server->programChecks.empty());
  // The new player gets the others, then himself, then the server state.
  EXPECT_EQ(QueuedTypes(*server->GetPlayerInfo(4)),
            (std::vector<int32_t>{NMTLogin, NMTLogin, NMTLogin, NMTServerState}));
  const auto *own = Last<NetworkMessageLogin>(*server->GetPlayerInfo(4), NMTLogin);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->dpnid, 4);
  // Players already present hear only of the newcomer, in one message, while the newcomer receives
  // all three identities.
  EXPECT_EQ(QueuedTypes(*server->GetPlayerInfo(3)), (std::vector<int32_t>{NMTLogin}));
  // These are start values that stand until the first periodic update copies measured ones over
  // them.
  EXPECT_EQ(identities[2].minPing, 10);
  EXPECT_EQ(identities[2].avgPing, 100);
  EXPECT_EQ(identities[2].maxPing, 1000);
  EXPECT_EQ(identities[2].minBandwidth, 14);
  EXPECT_EQ(identities[2].avgBandwidth, 28);
  EXPECT_EQ(identities[2].maxBandwidth, 33);
  EXPECT_EQ(identities[2].clientState, NCSConnected);
  // Version 102 starts the program check; an identity without a record is
  // dropped.
  server->AddPlayerInfo(6, false, RString("P6"));
  server->AddIdentity(Identity(6, 102), nullptr);
  EXPECT_EQ(server->programChecks, (std::vector<int32_t>{6}));
  const Ref<SquadIdentity> squad(new SquadIdentity);
  server->AddIdentity(Identity(11), squad);
  EXPECT_EQ(server->GetIdentities().Size(), 4);
  // Only the local Ref is left. A higher count would mean that the server still held the squad of
  // an identity it had refused.
  EXPECT_EQ(squad->RefCounter(), 1) << "the dropped identity's squad is released";
}

TEST_F(NetworkServerTest, SquadPicturesWithPathPartsAreNotSent) {
  struct FileServer : ProbeServer {
    using ProbeServer::ProbeServer;
    // Notes the source path and sends nothing, so the test can see which pictures were chosen.
    void SendCustomFile(int32_t, const RString &source, const RString &) override {
      sources.push_back(source.Data());
    }
    std::vector<std::string> sources;
  } server(nullptr, RString("t"), RString(), 32, 0);
  SetNetworkTmpName("Tmp5");
  const std::string tmp = GetNetworkTmpDir().Data();
  ASSERT_TRUE(Platform::CreateFolders(Platform::ToHostPath(tmp + "\\squads\\tag")));
  // The second file is where the nick ".." would lead: squads\\..\\p.paa is p.paa in the folder
  // itself. Since that file exists, its absence from the list shows that the nick was refused, not
  // that the picture was missing.
  for (const std::string &name : {tmp + "\\squads\\tag\\p.paa", tmp + "\\p.paa"}) {
    QOFStream out(Platform::ToHostPath(name).c_str());
    out.WriteText("x");
    out.Close();
  }
  server.AddPlayerInfo(3, false, RString("P3"));
  for (const char *nick : {"..", "a\\b", "C:", "/abs", "tag"}) {
    const Ref<SquadIdentity> squad(new SquadIdentity);
    squad->id = RString(nick);
    squad->nick = RString(nick);
    squad->picture = RString("p.paa");
    server.GetSquads().Add(squad);
  }
  server.GetPlayerInfo(3)->_messageQueue.Clear();
  server.AddIdentity(Identity(3), nullptr);
  SetNetworkTmpName(RString());
  EXPECT_EQ(server.sources, (std::vector<std::string>{tmp + "\\squads\\tag\\p.paa"}))
      << "only the plain names make a path";
  EXPECT_EQ(QueuedTypes(*server.GetPlayerInfo(3)).size(), 5u + 2u) << "every squad, then himself and the state";
}

TEST_F(NetworkServerTest, RemovePlayer) {
  auto server = MakeServer({2, 3, 4}, true);
  // Static because the runner is a lambda without captures and could not reach an ordinary local
  // variable. It is cleared at once since it keeps its content if the test runs again in the same
  // process.
  static std::vector<std::string> runs;
  runs.clear();
  const PlayerDisconnectedRunner previous = SetPlayerDisconnectedRunner(
      [](int32_t player, const RString &uid, const RString &name) {
        runs.push_back(std::to_string(player) + " " + name.Data());
      });
  PlayerRole role;
  role.player = 3;
  // The lock flag is combined with another bit so that the later value of 4 shows that only the
  // lock is removed when the role goes back to the AI.
  role.flags = PlayerRole::PRFLocked | 4;
  server->GetRoles().Add(role);
  server->SetPlayerState(3, NCSBriefingRead);
  server->GetPlayerInfo(4)->_messageQueue.Clear();

  // Removing the bot client is only reported as not implemented. His record stays, and the
  // disconnect runner is not called for him.
  server->RemovePlayer(2);
  EXPECT_TRUE(clock.Reported("Not implemented."));
  EXPECT_NE(server->GetPlayerInfo(2), nullptr);

  server->RemovePlayer(3);
  SetPlayerDisconnectedRunner(previous);
  EXPECT_EQ(runs, (std::vector<std::string>{"3 P3"}));
  EXPECT_EQ(server->GetPlayerInfo(3), nullptr);
  EXPECT_EQ(server->FindIdentity(3), nullptr);
  EXPECT_EQ(server->GetRoles()[0].player, PlayerRole::AIPlayer);
  EXPECT_EQ(server->GetRoles()[0].flags, 4);
  EXPECT_EQ(QueuedTypes(*server->GetPlayerInfo(4)), (std::vector<int32_t>{NMTPlayerRole, NMTLogout}));
  EXPECT_EQ(Last<NetworkMessageLogout>(*server->GetPlayerInfo(4), NMTLogout)->dpnid, 3);
  // The counts show the order inside the removal: the player record is already gone, leaving 2,
  // while the identity is still there, so 3 are counted.
  EXPECT_TRUE(clock.Logged("Server: Player info removed - name P3, id 3 (total 3 identities, 2 players)"));

  server->RemovePlayer(4);
  EXPECT_NE(server->GetNextPlayerId(), 2) << "the bot client remains";
  // Clearing the list also takes out the bot client, whom RemovePlayer would keep. Player 8 is
  // then the only one, and his leaving empties the list, which sets the next id back to 2.
  server->GetPlayers().Clear();
  server->AddPlayerInfo(8, false, RString("P8"));
  server->RemovePlayer(8);
  EXPECT_EQ(server->GetNextPlayerId(), 2) << "the last player leaving restarts the ids";
}

TEST(NetworkPlayerInfoTest, SerializeRoundTripsNameAndPlayer) {
  // One Serialize method serves both directions, depending on the archive it is given. The data
  // goes through the text form, so the names of the entries are covered as well.
  NetworkPlayerInfo info;
  info.name = RString("Ann");
  info.dpid = 9;
  ParamArchiveSave save(1);
  ASSERT_EQ(info.Serialize(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out, false));
  const std::string text(out.Data(), out.DataSize());
  NetworkPlayerInfo loaded;
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad load(in, nullptr, false);
  ASSERT_EQ(loaded.Serialize(load), LSOK);
  EXPECT_EQ(loaded.name, RString("Ann"));
  EXPECT_EQ(loaded.dpid, 9);

  const std::string nameOnly = "Name=\"Bo\";\r\n";
  NetworkPlayerInfo missing;
  // Set to 40 beforehand to show that an absent entry overwrites the field with its default of 1
  // instead of leaving the old value.
  missing.dpid = 40;
  QIStrStream in2(nameOnly.data(), uint32_t(nameOnly.size()));
  ParamArchiveLoad load2(in2, nullptr, false);
  ASSERT_EQ(missing.Serialize(load2), LSOK);
  EXPECT_EQ(missing.dpid, 1) << "a missing player loads the AI player";
}

TEST_F(NetworkServerTest, PlayerLimits) {
  auto server = MakeServer();
  for (int i = 0; i < 10; ++i) server->GetRoles().Add(PlayerRole());
  // Before role assignment the limit is the 32 given to the constructor. From that state on it is
  // the number of roles, here 10.
  EXPECT_EQ(server->GetMaxPlayers(), 32);
  server->SetServerState(NSSAssigningRoles);
  EXPECT_EQ(server->GetMaxPlayers(), 10);
  server->SetMaxPlayers(7);
  EXPECT_EQ(clock.transport->maxPlayers, 7);
  // The limit is rounded down to a multiple of the step, but to no less than one step: 7 with step
  // 4 gives 4, 10 gives 8, and 3 gives 4 although that lies above the limit.
  EXPECT_EQ(server->GetPlayerLimitStep(4), 4);
  EXPECT_EQ(server->GetPlayerLimitStep(8), 8) << "never below the step";
  server->SetMaxPlayers(10);
  EXPECT_EQ(server->GetPlayerLimitStep(4), 8);
  server->SetMaxPlayers(3);
  EXPECT_EQ(server->GetPlayerLimitStep(4), 4);
}

} // namespace

/*
 * Runs the client endpoint against an in-memory pair of transports, without a network.
 * Constructing a client already connects it, so a test sets up the pair first and then reads the
 * result from the client, the recorded transport calls and the message queues. OnUpdate stands for
 * one frame: bundles that arrive in one frame are handled in the next. The fixture replaces global
 * settings such as the player name, the mod list and the configuration file, and puts them back
 * afterwards.
 */
#include "lib/Network/networkClientEndpoint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "El/Evaluator/gameValue.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkFormatExchange.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using clienttest::PairClientTransport;

// A client that records the messages it handles, the preparation of the
// game and the formats the server sends (as the message handling does).
class PairProbeClient : public NetworkClientEndpoint {
public:
  using NetworkClientEndpoint::NetworkClientEndpoint;
  // Replaces the base handling, so a received message is recorded but does not change the client's
  // state. Formats are the exception: they must be stored, or the messages after them could not be
  // decoded.
  void HandleMessage(int32_t from, NetworkMessage *message, int32_t type) override {
    handled.push_back({from, type});
    if (type == NMTMsgFormat) GetServerFormats().Receive(static_cast<NetworkMessageMsgFormat &>(*message));
    if (type == NMTChat) chatTexts.push_back(static_cast<NetworkMessageChat &>(*message).text.Data());
  }
  // Reports success without preparing anything; the count shows how often the client asked.
  bool PrepareGame() override {
    ++prepared;
    return true;
  }
  std::vector<std::pair<int32_t, int32_t>> handled;
  std::vector<std::string> chatTexts;
  int prepared = 0;
};

// Records messages in place of the server's own handling, so a client state that arrives is noted
// without moving the player on the server.
class PairProbeServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  void HandleMessage(int32_t from, NetworkMessage *message, int32_t type) override {
    handled.push_back({from, type});
    if (type == NMTClientState) clientStates.push_back(static_cast<NetworkMessageClientState &>(*message).clientState);
  }
  std::vector<std::pair<int32_t, int32_t>> handled;
  std::vector<int32_t> clientStates;
};

// The frame of the client's tests: the server's clock with the
// diagnostics lines and the warnings recorded.
class PairClientClock : public servertest::ServerClock {
public:
  // A negative handle is a request for a new line: the number is written back through the
  // reference, starting at 100. A caller that keeps its handle gets the same line in the next
  // frame, which the diagnostics test compares.
  void DiagText(int32_t &handle, int32_t, int32_t, const char *text) override {
    if (handle < 0) handle = nextHandle++;
    diagLines.push_back({handle, text});
  }
  // Expands the format as the real output would, cut at 1023 characters. A text wrongly passed as
  // the format would therefore show up changed.
  void WarningMessage(const char *format, va_list args) override {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    warnings.push_back(buffer);
  }
  std::vector<std::pair<int32_t, std::string>> diagLines;
  std::vector<std::string> warnings;
  int32_t nextHandle = 100;
};

// A manager that records the chat lines it is asked to send.
class PairChatManager : public NetworkManager {
public:
  void Chat(int32_t channel, const RString &sender, const AutoArray<NetworkObject *> &,
            const RString &text) override {
    // Data() may be null for an empty string, and a std::string must not be built from null.
    chats.push_back({sender.Data() ? sender.Data() : "", text.Data() ? text.Data() : ""});
  }
  std::vector<std::pair<std::string, std::string>> chats;
};

// Holds the clock, the transport pair and the saved globals. Clients are made inside the tests, so
// they are gone before the members here are destroyed.
class NetworkClientEndpointTest : public ::testing::Test {
protected:
  void SetUp() override {
    _previousConfig = GameConfigFileName;
    _configPath = configDir.Write("Quillomere.cfg", "pairProbe = 7;\n");
    // GameConfigFileName keeps only a pointer into _configPath, so that string must stay unchanged
    // until TearDown restores the old pointer.
    GameConfigFileName = _configPath.c_str();
    _previousName = GPlayerName;
    GPlayerName = "Tester";
    _previousMods = GetModList();
    SetModList("@alpha;@beta");
    SetNetworkTmpName(RString());
    GChatList().Clear();
  }
  // Restores the globals while _configPath still exists; later tests in the same program would
  // otherwise see the test's name, mods and a dangling file name.
  void TearDown() override {
    GChatList().Clear();
    SetNetworkTmpName(RString());
    SetModList(_previousMods);
    GPlayerName = _previousName;
    GameConfigFileName = _previousConfig;
  }

  // A remote client joined through the pair, its own identity known.
  std::unique_ptr<PairProbeClient> Joined(int32_t player = 3) {
    // Has to be set before the client is made, because the constructor performs the join.
    pair.nextPlayer = player;
    auto client = std::make_unique<PairProbeClient>(nullptr, RString("10.1.2.3"), RString("secret"));
    // Gives the client its number and a matching identity directly, in place of the server's
    // messages. Without the identity there would be no entry for the state changes to follow.
    client->SetOwnPlayer(player);
    PlayerIdentity identity;
    identity.player = player;
    identity.name = "Tester";
    client->GetIdentities().Add(identity);
    // An EXPECT, since the ASSERT macros need a function that returns void.
    EXPECT_EQ(clienttest::ReceiveServerFormats(*client), NMTN - 4);
    return client;
  }
  // Reads the guaranteed queue only, oldest entry first, so the result also shows the order and
  // any repetition.
  static std::vector<int32_t> QueuedClientStates(NetworkClientEndpoint &client) {
    std::vector<int32_t> states;
    for (const NetworkQueuedMessage &entry : client.GetMessageQueue())
      if (entry.type == NMTClientState)
        states.push_back(static_cast<const NetworkMessageClientState &>(*entry.message).clientState);
    return states;
  }
  int LogCount(const std::string &text) const {
    int count = 0;
    for (const std::string &line : clock.logs)
      if (line.find(text) != std::string::npos) ++count;
    return count;
  }

  // Members are destroyed in reverse order, so the clock outlives the transport pair.
  PairClientClock clock;
  clienttest::SessionTransportPair pair;
  testsupport::TempDir configDir;

private:
  const char *_previousConfig = nullptr;
  std::string _configPath;
  RString _previousName, _previousMods;
};

// ---- connecting ----

TEST_F(NetworkClientEndpointTest, WithoutATransportBothConnectsFailWithResultThree) {
  pair.makeClient = false;
  SetNetworkTmpName("TmpKept");
  // The constructor with an address and a password makes a remote client, the one with a number
  // makes the bot client. Both must end with result 3 and leave the name of the temporary folder
  // alone.
  PairProbeClient remote(nullptr, RString("host"), RString());
  PairProbeClient bot(nullptr, 0);
  for (PairProbeClient *client : {&remote, &bot}) {
    EXPECT_EQ(client->GetConnectResult(), 3);
    EXPECT_EQ(client->GetSessionTransport(), nullptr);
    EXPECT_EQ(client->GetClientState(), NCSCreated);
    EXPECT_EQ(client->GetServerState(), NSSSelectingMission);
  }
  EXPECT_STREQ(GetNetworkTmpName().Data(), "TmpKept");
}

TEST_F(NetworkClientEndpointTest, JoinGetsItsArgumentsInOrderAndTheConfiguration) {
  PairProbeClient client(nullptr, RString("10.1.2.3"), RString("secret"));
  ASSERT_NE(client.GetSessionTransport(), nullptr);
  EXPECT_EQ(client.GetConnectResult(), 0);
  PairClientTransport &transport = *pair.client;
  // The 7 is the pairProbe entry that SetUp wrote to the configuration file.
  EXPECT_EQ(transport.configuredProbe, 7) << "the user configuration reaches the transport";
  ASSERT_EQ(transport.joins.size(), 1u);
  // The configuration has to be applied before the join; later calls do not matter here.
  const std::vector<std::string> order(transport.calls.begin(), transport.calls.begin() + 2);
  EXPECT_EQ(order, (std::vector<std::string>{"configure", "join"}));
  const PairClientTransport::JoinCall &join = transport.joins[0];
  EXPECT_EQ(join.address, "10.1.2.3");
  EXPECT_EQ(join.password, "secret");
  EXPECT_EQ(join.reserved, 0);
  EXPECT_EQ(join.port, NetworkDefaultPort);
  EXPECT_EQ(join.playerName, "Tester");
  EXPECT_EQ(join.magic, 0x25252525);
  EXPECT_TRUE(join.progressAnswer);
  // The expected bytes are two little-endian words of 0x66, zeros up to byte 48, a little-endian
  // 1, the mod list from byte 52 and zeros up to ConnectInfo::Size. The whole block is compared,
  // so a shifted field or a byte left unset fails the test.
  std::vector<uint8_t> expected = {0x66, 0, 0, 0, 0x66, 0, 0, 0, 0};
  expected.resize(48, 0);
  for (uint8_t b : {1, 0, 0, 0}) expected.push_back(b);
  for (char c : std::string("@alpha;@beta")) expected.push_back(uint8_t(c));
  expected.resize(ConnectInfo::Size, 0);
  EXPECT_EQ(join.info, expected);
  EXPECT_STREQ(GetNetworkTmpName().Data(), "Tmp0");
}

TEST_F(NetworkClientEndpointTest, ModListIsCutToSeventyNineCharacters) {
  // 100 characters are more than the field takes: 79 are kept and the last byte is the terminating
  // zero.
  const std::string mods(100, 'm');
  SetModList(RString(mods.c_str()));
  PairProbeClient client(nullptr, RString("host"), RString());
  const std::vector<uint8_t> &info = pair.client->joins.at(0).info;
  const std::string arrived(reinterpret_cast<const char *>(info.data() + ConnectInfo::ModsOffset));
  EXPECT_EQ(arrived, mods.substr(0, 79));
  EXPECT_EQ(info[ConnectInfo::ModsOffset + 79], 0);

  // A short text is copied up to its end and no further.
  ConnectInfo direct;
  // The 0xAB filling shows that the zeros after "ab" are written by SetMods and were not there
  // before. The source array ends at its zero, so there is nothing behind it to copy.
  std::memset(direct.bytes, 0xAB, sizeof direct.bytes);
  const char shortText[3] = {'a', 'b', '\0'};
  direct.SetMods(shortText);
  EXPECT_EQ(direct.bytes[ConnectInfo::ModsOffset + 1], 'b');
  for (int i = 2; i < ConnectInfo::ModsLength; ++i) EXPECT_EQ(direct.bytes[ConnectInfo::ModsOffset + i], 0) << i;
}

TEST_F(NetworkClientEndpointTest, PortChangedByTheJoinNamesTheTemporaryFolder) {
  // The folder is named after the port as the join leaves it, here "Tmp" and 2303.
  pair.nextJoinPort = 2303;
  PairProbeClient client(nullptr, RString("host"), RString());
  EXPECT_STREQ(GetNetworkTmpName().Data(), "Tmp2303");
}

TEST_F(NetworkClientEndpointTest, RefusedJoinKeepsTheCodeAndDestroysTheTransport) {
  pair.nextJoinResult = 2;
  // A name set beforehand shows that a refused join does not touch it.
  SetNetworkTmpName("TmpKept");
  PairProbeClient client(nullptr, RString("host"), RString());
  EXPECT_EQ(client.GetConnectResult(), 2);
  EXPECT_EQ(client.GetSessionTransport(), nullptr);
  EXPECT_EQ(pair.client, nullptr) << "the refused transport is gone";
  // One transport was made and none is left, which tells a destroyed transport from one that was
  // never created.
  EXPECT_EQ(pair.made, 1);
  EXPECT_STREQ(GetNetworkTmpName().Data(), "TmpKept");
  EXPECT_EQ(client.GetClientState(), NCSCreated);
}

TEST_F(NetworkClientEndpointTest, BotClientIsPlayerTwoWithoutAJoin) {
  // The bot client takes its number from the transport. It is configured like a remote client, but
  // no join may be recorded.
  pair.nextPlayer = 2;
  PairProbeClient bot(nullptr, 0);
  EXPECT_EQ(bot.GetPlayer(), 2);
  EXPECT_EQ(bot.GetConnectResult(), 0);
  ASSERT_NE(pair.client, nullptr);
  EXPECT_TRUE(pair.client->joins.empty());
  EXPECT_TRUE(pair.client->Called("configure"));
  EXPECT_STREQ(GetNetworkTmpName().Data(), "Tmp0");
  EXPECT_EQ(bot.GetClientState(), NCSCreated);
  EXPECT_EQ(bot.GetServerState(), NSSSelectingMission);
}

// ---- the client state ----

TEST_F(NetworkClientEndpointTest, OwnStateChangesAreSentAboveCreated) {
  // Each row uses a new client, so its queue holds only the change under test. NCSNone and
  // NCSCreated change the state locally and send nothing.
  struct Case {
    int32_t state;
    std::vector<int32_t> sent;
  };
  const Case cases[] = {{NCSCreated, {}}, {NCSNone, {}}, {NCSMissionSelected, {NCSMissionSelected}},
                        {NCSDebriefingRead, {NCSDebriefingRead}}};
  for (const Case &c : cases) {
    auto client = Joined();
    client->SetClientState(c.state);
    EXPECT_EQ(QueuedClientStates(*client), c.sent) << c.state;
    EXPECT_TRUE(client->GetMessageQueueNonGuaranteed().Size() == 0) << "the state goes guaranteed";
    EXPECT_EQ(client->FindIdentity(3)->clientState, c.state) << "the own identity follows";
  }
}

// The repeated state is sent again, but the work done at the start of the game must not run twice.
TEST_F(NetworkClientEndpointTest, BriefingReadTwiceStartsTheGameOnce) {
  auto client = Joined();
  client->SetClientState(NCSBriefingRead);
  client->SetClientState(NCSBriefingRead);
  EXPECT_EQ(LogCount("Client: Game started, creating client info"), 1);
  EXPECT_EQ(QueuedClientStates(*client), (std::vector<int32_t>{NCSBriefingRead, NCSBriefingRead}));
}

TEST_F(NetworkClientEndpointTest, GameStartReadsTheBodyAndWreckLimits) {
  // The counters start at minus the limit. Bodies use the configured 3 and give -3, while the
  // wreck limit is not configured and falls back to 5. With the configuration cleared the body
  // limit falls back to 10.
  const std::string config = "maxBodiesAdded = 3;\n";
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(config.c_str(), config.size(), "config.cpp"), LSOK);
  auto client = Joined();
  client->GameStarted();
  EXPECT_EQ(client->GetBodiesOverLimit(), -3);
  EXPECT_EQ(client->GetWrecksOverLimit(), -5);
  Pars().Clear();
  client->GameStarted();
  EXPECT_EQ(client->GetBodiesOverLimit(), -10);
}

TEST_F(NetworkClientEndpointTest, ServerStatesMoveTheClient) {
  // listKept tells whether the received mission list survives the change, and sent holds the
  // states the client must report to the server as a result.
  struct Case {
    int32_t serverState, clientBefore, clientAfter;
    bool listKept;
    std::vector<int32_t> sent;
  };
  // Some rows pair two starting states to show where a move begins. Selecting a mission takes a
  // client back from NCSBriefingRead to NCSLoggedIn but does not lift one at NCSConnected.
  // NSSPlaying moves a client from NCSGameLoaded on, yet leaves one at NCSMissionReceived where it
  // is. The mission list is kept only while a mission is being selected.
  const Case cases[] = {
      {NSSNone, NCSBriefingRead, NCSNone, false, {}},
      {NSSSelectingMission, NCSBriefingRead, NCSLoggedIn, true, {NCSLoggedIn}},
      {NSSSelectingMission, NCSConnected, NCSConnected, true, {}},
      {NSSEditingMission, NCSBriefingRead, NCSLoggedIn, false, {NCSLoggedIn}},
      {NSSAssigningRoles, NCSRoleAssigned, NCSMissionAsked, false, {NCSMissionAsked}},
      {NSSAssigningRoles, NCSLoggedIn, NCSLoggedIn, false, {}},
      {NSSSendingMission, NCSRoleAssigned, NCSRoleAssigned, false, {}},
      {NSSLoadingGame, NCSMissionReceived, NCSMissionReceived, false, {}},
      {NSSBriefing, NCSMissionReceived, NCSGameLoaded, false, {NCSGameLoaded}},
      {NSSBriefing, NCSGameLoaded, NCSGameLoaded, false, {}},
      {NSSPlaying, NCSBriefingShown, NCSBriefingRead, false, {NCSBriefingRead}},
      {NSSPlaying, NCSGameLoaded, NCSBriefingRead, false, {NCSBriefingRead}},
      {NSSPlaying, NCSMissionReceived, NCSMissionReceived, false, {}},
      {NSSDebriefing, NCSBriefingRead, NCSBriefingRead, false, {}},
      {NSSMissionAborted, NCSBriefingRead, NCSGameFinished, false, {NCSGameFinished}},
      {NSSMissionAborted, NCSGameLoaded, NCSGameLoaded, false, {}},
  };
  for (const Case &c : cases) {
    auto client = Joined();
    // Puts the client in its starting state without the sending that SetClientState does. The
    // queue is then cleared, so what it holds later was caused by the server state.
    client->OnClientStateChanged(c.clientBefore);
    client->GetMessageQueue().Clear();
    client->SetMissionListReceived(true);
    // Any change of the server state must replace this 5 with the largest int32_t, so an old
    // timeout cannot carry over.
    client->SetServerTimeout(5);
    clock.logs.clear();
    clock.now = 4321;
    client->OnServerStateChanged(c.serverState);
    const std::string label = std::to_string(c.serverState) + " from " + std::to_string(c.clientBefore);
    EXPECT_EQ(client->GetServerState(), c.serverState) << label;
    EXPECT_EQ(client->GetClientState(), c.clientAfter) << label;
    EXPECT_EQ(client->IsMissionListReceived(), c.listKept) << label;
    EXPECT_EQ(client->GetServerTimeout(), 2147483647) << label;
    EXPECT_EQ(QueuedClientStates(*client), c.sent) << label;
    // The line belongs to the forced move only: NSSBriefing logs it for a client at
    // NCSMissionReceived and not for one already at NCSGameLoaded.
    EXPECT_EQ(LogCount("Enforced NCSGameLoaded state"), c.serverState == NSSBriefing && c.sent.size() ? 1 : 0)
        << label;
    if (c.serverState == NSSPlaying) EXPECT_EQ(client->GetGameStartTime(), 4321) << label;
  }
}

TEST_F(NetworkClientEndpointTest, ForcedMissionReceivedReportsAnUnexpectedStateAndSendsNothing) {
  auto client = Joined();
  client->OnClientStateChanged(NCSMissionAsked);
  auto *code = new GameDataCode;
  code->_value._string = "x = 1";
  // Registered so that its removal can be seen. Reaching NCSMissionReceived prepares the game and
  // drops the handlers of the previous mission.
  client->AddPublicVariableEventHandler("v", GameValue(code));
  clock.errors.clear();
  client->OnClientStateChanged(NCSMissionReceived);
  EXPECT_TRUE(clock.Reported("NetworkClient::OnClientStateChanged state MISSION ASKED, expected ROLE ASSIGNED"));
  EXPECT_TRUE(client->GetMessageQueue().Size() == 0);
  EXPECT_EQ(client->GetClientState(), NCSMissionReceived);
  EXPECT_EQ(client->prepared, 1);
  EXPECT_EQ(client->GetPublicVariableEventHandlerCount(), 0);

  // From "ROLE ASSIGNED" nothing is reported.
  client->OnClientStateChanged(NCSRoleAssigned);
  clock.errors.clear();
  client->OnClientStateChanged(NCSMissionReceived);
  EXPECT_FALSE(clock.Reported("OnClientStateChanged"));
}

// ---- the update ----

TEST_F(NetworkClientEndpointTest, ConnectionIndicatorsFollowTheTransport) {
  const std::string csv = "LANGUAGE,English\nSTR_MP_NO_MESSAGE,No message for %d s\n";
  QIStrStream table(csv.data(), uint32_t(csv.size()));
  LoadIntoStringtable("Global", table, 0.0f, true, false);
  // silence, warningAge and delay are in seconds and set on the transport; ping is the average
  // kept in the client's own identity.
  struct Case {
    float silence, warningAge, delay;
    int32_t ping;
    bool remoteObject;
    int32_t quality, pingQuality;
    int chatRows;
    bool noAcknowledge;
  };
  // The rows lie around the limits. A silence of 5 gives quality 0, 7 gives 1 and 11 gives 2. The
  // chat line needs the long silence and a last warning 5 old; at 4 it is held back. A ping of
  // 2000 is still good, 2500 gives 1 and 25000 gives 2. A delay of 10 is accepted and 11 sets the
  // flag.
  const Case cases[] = {
      {7, 9, 0, 100, true, 1, 0, 0, false},    {11, 5, 0, 100, true, 2, 0, 1, false},
      {11, 4, 0, 100, true, 2, 0, 0, false},   {11, 9, 0, 100, false, 0, 0, 0, false},
      {5, 9, 0, 2500, true, 0, 1, 0, false},   {0, 0, 0, 25000, true, 0, 2, 0, false},
      {0, 0, 11, 2000, true, 0, 0, 0, true},   {0, 0, 10, 100, true, 0, 0, 0, false},
  };
  for (const Case &c : cases) {
    GChatList().Clear();
    auto client = Joined();
    PairClientTransport &transport = *pair.client;
    transport.silence = c.silence, transport.warningAge = c.warningAge, transport.delay = c.delay;
    client->GetIdentities()[0].avgPing = c.ping;
    // Without a remote object the silence is not rated: the row with 11 and no object expects
    // quality 0 and no chat line.
    if (c.remoteObject) client->GetRemoteObjects().Add(NetworkRemoteObjectInfo{NetworkId{5, 1}, {}});
    client->OnUpdate();
    const std::string label = std::to_string(c.silence) + "/" + std::to_string(c.ping);
    EXPECT_EQ(client->GetConnectionQuality(), c.quality) << label;
    EXPECT_EQ(client->GetPingQuality(), c.pingQuality) << label;
    EXPECT_EQ(client->IsNoAcknowledge(), c.noAcknowledge) << label;
    ASSERT_EQ(GChatList().Size(), c.chatRows) << label;
    // Each line shown restarts the warning's age, which keeps the next frames from repeating it.
    EXPECT_EQ(transport.warningResets, c.chatRows) << label;
    if (c.chatRows) EXPECT_STREQ(GChatList()[0]._text.Data(), "No message for 11 s");
  }
  UnloadStringtable("Global");
}

TEST_F(NetworkClientEndpointTest, SessionEndShowsWhyAndDisconnects) {
  const std::string csv = "LANGUAGE,English\nSTR_MP_TIMEOUT_CLIENT,Timed out\nSTR_MP_KICKED_CLIENT,Kicked\n"
                          "STR_MP_BANNED_CLIENT,Banned\nSTR_MP_SESSION_LOCKED,Locked\nSTR_MP_SESSION_LOST,Lost\n";
  QIStrStream table(csv.data(), uint32_t(csv.size()));
  LoadIntoStringtable("Global", table, 0.0f, true, false);
  World world;
  // Put back also when a check below stops the test.
  struct WorldGuard {
    World *previous = GWorld;
    ~WorldGuard() {
      GWorld = previous;
      UnloadStringtable("Global");
    }
  } guard;
  // The guard has already saved the old pointer. It is declared after world and so destroyed
  // before it, which means GWorld never points to a destroyed World.
  GWorld = &world;
  struct Case {
    int32_t reason;
    const char *text;
  };
  // Reason 5 has no text of its own here and gets the general "Lost". Reason 8 adds the text
  // delivered by the transport to the line for a kick.
  const Case cases[] = {{0, "Timed out"}, {2, "Kicked"}, {3, "Banned"}, {7, "Locked"},
                        {8, "Kicked (BattlEye: %s%n and more)"}, {5, "Lost"}};
  for (const Case &c : cases) {
    GChatList().Clear();
    auto client = Joined();
    client->OnServerStateChanged(NSSPlaying);
    client->SetServerTimeout(5);
    PairClientTransport &transport = *pair.client;
    transport.sessionEnded = true;
    transport.endReason = c.reason;
    // The percent signs must arrive unchanged, which shows that this text is not used as a format;
    // there %s and %n would read arguments that do not exist.
    transport.kickReason = "%s%n and more";
    client->OnUpdate();
    EXPECT_EQ(client->GetClientState(), NCSNone) << c.reason;
    EXPECT_EQ(client->GetServerState(), NSSNone) << c.reason;
    EXPECT_EQ(client->GetServerTimeout(), 2147483647) << c.reason;
    ASSERT_EQ(GChatList().Size(), 1) << c.reason;
    EXPECT_STREQ(GChatList()[0]._text.Data(), c.text);
    EXPECT_STREQ(world.GetSessionLostText().Data(), c.text);
    EXPECT_EQ(client->GetSessionTransport(), nullptr) << "disconnected";
    EXPECT_EQ(pair.client, nullptr);
    // OnUpdate has destroyed the transport, so the reference above must not be used any more. The
    // pair keeps the counts and calls of the transport that is gone.
    EXPECT_EQ(pair.goneReportPumps, 0) << "no send reports in the frame the session ended";
    EXPECT_NE(std::find(pair.goneCalls.begin(), pair.goneCalls.end(), "close session"), pair.goneCalls.end());
  }
}

TEST_F(NetworkClientEndpointTest, SessionEndIsIgnoredByTheBotAndAfterServerStateNone) {
  // The two cases have different reasons: the bot client ignores the end of a session altogether,
  // a remote client only once the server state is NSSNone. In both the transport has to survive
  // the frame.
  for (const bool bot : {true, false}) {
    GChatList().Clear();
    pair.nextPlayer = bot ? 2 : 3;
    auto client = bot ? std::make_unique<PairProbeClient>(nullptr, 0)
                      : std::make_unique<PairProbeClient>(nullptr, RString("host"), RString());
    if (!bot) client->OnServerStateChanged(NSSNone);
    PairClientTransport &transport = *pair.client;
    transport.sessionEnded = true;
    client->OnUpdate();
    EXPECT_NE(client->GetSessionTransport(), nullptr) << bot;
    EXPECT_EQ(GChatList().Size(), 0) << bot;
    EXPECT_EQ(transport.reportPumps, 1) << "the send reports are pumped as every frame";
  }
}

TEST_F(NetworkClientEndpointTest, DiagnosticsLinesStopAtTheHandleTable) {
  auto client = Joined();
  // 35 players are more than the 30 lines a frame may show. With the host first, the other 29
  // lines go to P4 up to P32, and the remaining players get none.
  for (int32_t player = 4; player < 4 + 35; ++player) {
    PlayerIdentity identity;
    identity.player = player;
    identity.name = RString(("P" + std::to_string(player)).c_str());
    // The first octet is in the lowest byte, so player 4 has the address 10.1.2.4.
    identity.inaddr = int32_t(10 | 1 << 8 | 2 << 16 | uint32_t(player) << 24);
    client->GetIdentities().Add(identity);
  }
  PlayerIdentity bot;
  bot.player = 2;
  bot.name = "Host";
  // Goes right behind the client's own identity, which gets no line itself, so the host is the
  // first one printed.
  client->GetIdentities().Insert(1, bot);
  client->OnUpdate();
  EXPECT_TRUE(clock.diagLines.empty()) << "nothing while the diagnostics are off";
  NetworkClientEndpoint::SetOnScreenDiagnostics(true);
  client->OnUpdate();
  client->OnUpdate();
  // The switch is static and would stay on for the clients of later tests.
  NetworkClientEndpoint::SetOnScreenDiagnostics(false);
  ASSERT_EQ(clock.diagLines.size(), 60u);
  EXPECT_EQ(clock.diagLines[0].second, "Player Host IP: 0.0.0.0:0 (bot client)");
  EXPECT_EQ(clock.diagLines[1].second, "Player P4 IP: 10.1.2.4:0 ");
  EXPECT_EQ(clock.diagLines[29].second, "Player P32 IP: 10.1.2.32:0 ");
  // The second frame reuses the handles of the first, in the same order.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(clock.diagLines[30 + i].first, clock.diagLines[i].first) << i;
}

// ---- receiving ----

TEST_F(NetworkClientEndpointTest, RoundTripOverThePair) {
  PairProbeServer server(nullptr, RString("t"), RString(), 32, 0);
  // The server has to be linked before the client is made, because the join happens in the
  // client's constructor.
  pair.LinkServer(clock.transport);
  pair.nextPlayer = 3;
  PairProbeClient client(nullptr, RString("host"), RString());
  ASSERT_EQ(client.GetConnectResult(), 0);
  // The join is only noted by the transport; the server creates the player's entry in its own
  // update.
  server.OnUpdate();
  NetworkPlayerInfo *info = server.GetPlayerInfo(3);
  ASSERT_NE(info, nullptr) << "the join reached the server's connection callback";
  EXPECT_STREQ(info->name.Data(), "Tester");

  // What the server queued for the player goes out in two bundles: the
  // formats, then the rest, which the formats decode.
  const int queued = info->_messageQueue.Size();
  const int formats = NMTN - 4;
  ASSERT_GT(queued, formats);
  // The queue starts with the formats, and this range sends just them. They must be handled before
  // the second bundle is decoded. Encoding leaves the entries in the queue, so the next range can
  // go on at the index formats.
  ASSERT_GE(server.EncodeMessages(3, info->_messageQueue, 0, formats, NMFGuaranteed), 0);
  client.OnUpdate();
  EXPECT_TRUE(client.handled.empty()) << "the messages that arrived wait for the next frame";
  client.OnUpdate();
  ASSERT_EQ(int(client.handled.size()), formats);
  EXPECT_EQ(client.handled.front(), (std::pair<int32_t, int32_t>{1, NMTMsgFormat}));
  client.handled.clear();
  ASSERT_GE(server.EncodeMessages(3, info->_messageQueue, formats, queued, NMFGuaranteed), 0);
  client.OnUpdate();
  EXPECT_TRUE(client.handled.empty());
  client.OnUpdate();
  std::vector<int32_t> types;
  for (const auto &[from, type] : client.handled) {
    EXPECT_EQ(from, 1) << "from the server";
    types.push_back(type);
  }
  std::vector<int32_t> expected;
  // Compares against the server's queue itself, so the test need not know which messages a join
  // produces, only that they arrive complete and in order.
  for (int i = formats; i < queued; ++i) expected.push_back(info->_messageQueue[i].type);
  EXPECT_EQ(types, expected);

  // The client's state goes back over the received formats.
  ClientStateMessage state;
  state.clientState = NCSMissionSelected;
  // Only puts the message in the queue; it reaches the transport with the EncodeMessages call
  // below.
  EXPECT_EQ(client.SendMsgToServerGuaranteed(&state), 1);
  ASSERT_EQ(client.GetMessageQueue().Size(), 1);
  ASSERT_GE(client.EncodeMessages(1, client.GetMessageQueue(), 0, 1, NMFGuaranteed), 0);
  EXPECT_TRUE(pair.client->Called("send 5")) << "guaranteed, sent alone";
  server.OnUpdate();
  // The second update is needed because a received message may wait a frame before it is handled.
  server.OnUpdate();
  EXPECT_EQ(server.clientStates, (std::vector<int32_t>{NCSMissionSelected}));
  ASSERT_FALSE(server.handled.empty());
  EXPECT_EQ(server.handled.back().first, 3) << "from the client's id";
}

TEST_F(NetworkClientEndpointTest, QueuedMessagesKeepNothingOfTheReceivedBytes) {
  PairProbeServer server(nullptr, RString("t"), RString(), 32, 0);
  pair.LinkServer(clock.transport);
  PairProbeClient client(nullptr, RString("host"), RString());
  server.OnUpdate();
  NetworkPlayerInfo &info = *server.GetPlayerInfo(3);
  ASSERT_GE(server.EncodeMessages(3, info._messageQueue, 0, NMTN - 4, NMFGuaranteed), 0);
  client.OnUpdate();
  client.OnUpdate();
  ASSERT_FALSE(client.handled.empty()) << "the server's formats arrived";

  // The transport scrubs the bytes after the call; the deferred message
  // holds its decoded text.
  ChatMessage chat;
  chat.channel = 0;
  chat.text = "kept as decoded";
  ASSERT_EQ(server.SendObjectMessage(3, &chat, NMFGuaranteed), 1);
  // Taken after the chat message was queued, so last - 1 is its index and the range sends nothing
  // else.
  const int last = info._messageQueue.Size();
  ASSERT_GE(server.EncodeMessages(3, info._messageQueue, last - 1, last, NMFGuaranteed), 0);
  ASSERT_EQ(pair.client->inbox.size(), 1u);
  client.OnUpdate();
  EXPECT_TRUE(client.chatTexts.empty());
  client.OnUpdate();
  EXPECT_EQ(client.chatTexts, (std::vector<std::string>{"kept as decoded"}));
}

// ---- the small operations ----

TEST_F(NetworkClientEndpointTest, ChatFlagClockAndLoadProgress) {
  auto client = Joined();
  client->OnServerStateChanged(NSSPlaying);
  EXPECT_EQ(client->GetChatSendFlag(), 0);
  client->OnServerStateChanged(NSSDebriefing);
  EXPECT_EQ(client->GetChatSendFlag(), 2);

  // Moves the clock one hour past the base. A year of 8760 hours makes that 1/8760 of a year for
  // the game clock. The expected value is worked out before SyncClock changes the global clock,
  // which is put back afterwards.
  client->SetClientTimeBase(clock.now);
  clock.now += 3600000;
  Clock before = Glob().clock;
  Clock expected = before;
  expected.AdvanceTime(1.0f / 8760.0f);
  client->SyncClock();
  EXPECT_EQ(Glob().time, 3600000);
  EXPECT_EQ(Glob().clock.GetTimeInYear(), expected.GetTimeInYear());
  Glob().clock = before;

  // Before any counts are set the call fails and must leave the caller's value alone, which the -5
  // shows.
  float progress = -5;
  EXPECT_FALSE(client->GetLoadProgress(progress));
  EXPECT_EQ(progress, -5);
  // Of 4 and 6 items 1 and 2 are still open, so 7 of 10 are done and the result is 0.7. With all
  // counts zero the progress is 1 and no division by zero takes place.
  client->SetLoadCounts(4, 1, 6, 2);
  ASSERT_TRUE(client->GetLoadProgress(progress));
  EXPECT_FLOAT_EQ(progress, 0.7f);
  client->SetLoadCounts(0, 0, 0, 0);
  ASSERT_TRUE(client->GetLoadProgress(progress));
  EXPECT_EQ(progress, 1.0f);
}

TEST_F(NetworkClientEndpointTest, PlayerInfoOfTheBotClientIsAlsoKept) {
  auto client = Joined();
  PlayerIdentity bot;
  bot.player = 2;
  client->GetIdentities().Add(bot);
  SessionSocketAddress address;
  address.bytes[2] = 0x08, address.bytes[3] = 0xFE;
  address.bytes[4] = 192, address.bytes[5] = 168, address.bytes[6] = 0, address.bytes[7] = 7;
  PlayerIdentity *identity = client->SetPlayerInfo(2, address);
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(uint32_t(identity->inaddr), 192u | 168u << 8 | 7u << 24);
  EXPECT_EQ(client->GetBotClientAddress().bytes[3], 0xFE);
  SessionSocketAddress other;
  other.bytes[4] = 1;
  EXPECT_NE(client->SetPlayerInfo(3, other), nullptr);
  EXPECT_EQ(client->GetBotClientAddress().bytes[4], 192) << "only player 2 changes the own copy";
  // Number 9 has no identity, so nothing is stored and the result is null.
  EXPECT_EQ(client->SetPlayerInfo(9, other), nullptr);
}

TEST_F(NetworkClientEndpointTest, DisconnectWithMessageShowsTheTextAsText) {
  PairChatManager manager;
  {
    PairProbeClient client(&manager, RString("host"), RString());
    client.SetOwnPlayer(3);
    PlayerIdentity identity;
    identity.player = 3;
    identity.name = "Tester";
    client.GetIdentities().Add(identity);
    // The %s has to reach the chat list and the manager as written. With a known identity the text
    // is also sent as chat under the player's name, and no warning appears.
    client.DisconnectWithMessage("missing %s here");
    EXPECT_EQ(client.GetClientState(), NCSNone);
    EXPECT_EQ(client.GetServerState(), NSSNone);
    EXPECT_TRUE(pair.client->Called("close session"));
    ASSERT_EQ(GChatList().Size(), 1);
    EXPECT_STREQ(GChatList()[0]._from.Data(), "Tester");
    EXPECT_STREQ(GChatList()[0]._text.Data(), "missing %s here");
    ASSERT_EQ(manager.chats.size(), 1u);
    EXPECT_EQ(manager.chats[0], (std::pair<std::string, std::string>{"Tester", "missing %s here"}));
    EXPECT_TRUE(clock.warnings.empty());
  }
  GChatList().Clear();
  manager.chats.clear();
  // This client has no identity for itself, so there is no name to send the chat under. The text
  // goes to the local list and to a warning instead, which the clock expands like a format and
  // which must still read the same.
  PairProbeClient stranger(&manager, RString("host"), RString());
  stranger.DisconnectWithMessage("missing %s here");
  ASSERT_EQ(GChatList().Size(), 1);
  EXPECT_STREQ(GChatList()[0]._text.Data(), "missing %s here");
  EXPECT_EQ(clock.warnings, (std::vector<std::string>{"missing %s here"}));
  EXPECT_TRUE(manager.chats.empty());
}

TEST_F(NetworkClientEndpointTest, ManagerAnswersFromTheClientItTookOver) {
  NetworkManager manager;
  EXPECT_EQ(manager.JoinSession(0, "host", ""), 3);
  auto client = Joined(4);
  client->SetCreatorId(12);
  client->SetServerProgress(0.25f, 0.5f);
  // The manager takes over ownership; this pointer only looks at the client's queue and is valid
  // until SetClient replaces the client.
  PairProbeClient *held = client.get();
  manager.SetClient(std::move(client));
  EXPECT_EQ(manager.GetPlayer(), 4);
  EXPECT_EQ(manager.GetCreatorId(), 12);
  EXPECT_EQ(manager.GetClientState(), NCSCreated);
  EXPECT_EQ(manager.GetServerState(), NSSSelectingMission);
  EXPECT_EQ(manager.GetTransportCounter(), 5);
  EXPECT_STREQ(manager.GetOwnPlayerName().Data(), "Tester");
  float first = 0, second = 0;
  manager.GetServerProgress(first, second);
  EXPECT_EQ(first, 0.25f);
  EXPECT_EQ(second, 0.5f);
  manager.ResetServerProgress();
  manager.GetServerProgress(first, second);
  EXPECT_EQ(first, 1.0f);
  // The manager passes the state on to its client, so it must end up in that client's guaranteed
  // queue.
  manager.SetClientState(NCSMissionSelected);
  EXPECT_EQ(QueuedClientStates(*held), (std::vector<int32_t>{NCSMissionSelected}));
  // Releases the client here; held must not be used after this.
  manager.SetClient(nullptr);
}

} // namespace

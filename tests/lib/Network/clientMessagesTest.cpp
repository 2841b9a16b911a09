/*
 * Feeds decoded server messages into a NetworkClientEndpoint and checks what each leaves behind:
 * client and server state, stored identities, roles and missions, chat rows, files on disk, logged
 * lines and replies queued for the server. In the usual path a test fills a message object, Feed
 * transfers it with the client's format and calls HandleMessage, and Sent reads the replies back
 * from the queues. The fixture's client starts in NCSCreated with the server in
 * NSSSelectingMission, and many expectations build on that. Tests that need a client of another
 * kind, or a new one per case, build it themselves and run ReceiveServerFormats before
 * transferring messages, because a transfer needs the client's format. Globals that a test changes
 * beyond those SetUp saves have to be put back by the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkFormatExchange.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Network/clientMessagesFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using namespace clientmsgtest;

// ---- dispatch ----

TEST_F(ClientMessagesTest, InServerStateNoneEveryMessageIsDroppedSilently) {
  // This message still gets through, since the server state is NSSSelectingMission until it is
  // handled. Everything after it must be ignored, even the state message that would lead out of
  // NSSNone.
  ServerStateMessage none;
  none.serverState = NSSNone;
  Feed(NMTServerState, none);
  ASSERT_EQ(client->GetServerState(), NSSNone);
  // Counted once NSSNone is reached, so the comparison at the end sees just the lines that the
  // ignored messages would add.
  const size_t lines = clock.errors.size();
  ServerStateMessage back;
  back.serverState = NSSSelectingMission;
  Feed(NMTServerState, back);
  ServerTimeoutMessage timeout;
  timeout.timeout = 5;
  Feed(NMTServerTimeout, timeout);
  EXPECT_EQ(client->GetServerState(), NSSNone);
  EXPECT_NE(client->GetServerTimeout(), 5);
  // Type 240 has no format and is reported in any other state, so an unchanged line count shows
  // that the state is tested before the format is looked up.
  NetworkMessageMessages bundle;
  client->HandleMessage(1, &bundle, 240);
  EXPECT_EQ(clock.errors.size(), lines);
}

TEST_F(ClientMessagesTest, MissingFormatsAndUnhandledTypesAreReported) {
  NetworkMessageMessages bundle;
  client->HandleMessage(1, &bundle, 240);
  EXPECT_TRUE(Reported("Client: Bad message 240(Type_240) format"));
  // Both types lie below 4, the first index taken from the server's formats, yet they pass the
  // format check and end in the report for unhandled types.
  for (int32_t type : {0, 3}) {
    std::unique_ptr<NetworkMessage> message = client->CreateMessage(type);
    NetworkMessageMessages fallback;
    // CreateMessage may give null for these types; the fallback object makes sure HandleMessage
    // still receives a real message.
    client->HandleMessage(1, message ? message.get() : &fallback, type);
    EXPECT_TRUE(Reported("Client: Unhandled user message " + Text(NetworkMessageTypeName(type)))) << type;
  }
}

TEST_F(ClientMessagesTest, AMessageOfAnotherDataClassStopsAfterTheAssertion) {
  // Feed cannot produce this mismatch because it creates the data object from the type, so the
  // wrong object is handed to HandleMessage directly.
  NetworkMessageDisconnect wrong;
  wrong.message = "not a timeout";
  const int32_t before = client->GetServerTimeout();
  client->HandleMessage(1, &wrong, NMTServerTimeout);
  EXPECT_EQ(client->GetServerTimeout(), before);
  EXPECT_EQ(client->GetServerState(), NSSSelectingMission);
}

// ---- join and log-in ----

TEST_F(ClientMessagesTest, ThePlayerAnswerSendsTheIdentityWithTheProfilesSquad) {
  // The path depends on GPlayerName, which SetUp has set to "Bob" and TearDown restores. The
  // profile must be on disk before the player message arrives, as the log-in is built while that
  // message is handled.
  const std::string profile = Text(GetUserParamsPath(GPlayerName));
  ASSERT_FALSE(profile.empty());
  std::filesystem::create_directories(std::filesystem::path(profile).parent_path());
  WriteHostFile(profile, "class Identity { squad = \"http://squad.example/page.xml\"; };\n");
  PlayerMessage player;
  player.player = 7;
  Feed(NMTPlayer, player);
  EXPECT_EQ(client->GetPlayer(), 7);
  const auto logins = Sent<NetworkMessageLogin>(NMTLogin);
  ASSERT_EQ(logins.size(), 1u);
  const NetworkMessageLogin &login = *logins[0];
  EXPECT_EQ(login.dpnid, 7);
  EXPECT_EQ(login.version, 102);
  EXPECT_EQ(Text(login.name), "Bob");
  EXPECT_EQ(Text(login.squad), "http://squad.example/page.xml");
  // Sent searches both queues and cannot tell them apart. Checking the size of GetMessageQueue is
  // what proves that the log-in went by the guaranteed one.
  ASSERT_EQ(client->GetMessageQueue().Size(), 1) << "the identity goes guaranteed";
}

TEST_F(ClientMessagesTest, ACustomFaceIsOfferedUpToItsSizeLimit) {
  struct Case {
    size_t paaSize;
    const char *offered;
  };
  // The limit is inclusive: a face.paa of 102400 bytes is offered, while one byte more makes the
  // client pass over it and offer face.jpg instead, although both files are present.
  const Case cases[] = {{102400, "face.paa"}, {102401, "face.jpg"}};
  for (const Case &c : cases) {
    // Each case has its own clock, transports and client. Locals are destroyed in reverse order,
    // so the client goes before the transports and the clock it was built under.
    ClientMessagesClock frame;
    clienttest::SessionTransportPair transports;
    NetworkClientEndpoint joining(nullptr, 0);
    ASSERT_EQ(clienttest::ReceiveServerFormats(joining), NMTN - 4);
    GIdentityFace = "custom";
    std::string folder = Text(GetCurrentUserDir());
    folder += "/players/Bob/";
    // The user folder may come with backslashes, which std::filesystem on a POSIX host would take
    // as part of a name and not as separators.
    for (char &ch : folder)
      if (ch == '\\') ch = '/';
    std::filesystem::create_directories(folder);
    WriteHostFile(folder + "face.paa", std::string(c.paaSize, 'p'));
    WriteHostFile(folder + "face.jpg", std::string(10, 'j'));
    // Feed always addresses the fixture's client, so the same steps are written out here for the
    // local one.
    std::unique_ptr<NetworkMessage> message = joining.CreateMessage(NMTPlayer);
    PlayerMessage player;
    player.player = 7;
    NetworkMessageContext ctx(message.get(), joining.GetFormat(NMTPlayer), NMCCreate, true);
    (void)player.TransferMsg(ctx);
    joining.HandleMessage(1, message.get(), NMTPlayer);
    std::vector<std::string> uploads;
    for (const NetworkQueuedMessage &entry : joining.GetMessageQueue())
      if (entry.type == NMTTransferFileToServer)
        uploads.push_back(Text(static_cast<const NetworkMessageTransferFileToServer &>(*entry.message).path));
    ASSERT_FALSE(uploads.empty()) << c.paaSize;
    // Just the first upload is checked. Its path holds the game's form of the folder, such as
    // "#\players\Bob\face.paa", and not the host path written above.
    EXPECT_NE(uploads[0].find(std::string("#\\players\\Bob\\") + c.offered), std::string::npos) << uploads[0];
    // Removes both faces so that the next case starts from an empty player folder.
    std::filesystem::remove_all(folder);
  }
}

TEST_F(ClientMessagesTest, LogInOfTheOwnIdAsksForTheVoiceConnection) {
  // The transport's address and port have to be set before the log-in is fed, because the voice
  // request is filled from them while the log-in is handled.
  pair.client->hasPrivateAddress = true;
  const uint8_t address[4] = {10, 0, 0, 5};
  std::memcpy(pair.client->privateAddress, address, 4);
  pair.client->port = 2304;
  PlayerIdentity own;
  // Player id 2 is the fixture client's own id. The tests use 6 for somebody else, whose log-in
  // leads to no state change and no voice request.
  own.player = 2;
  own.playerid = 9;
  own.name = "Bob";
  Feed(NMTLogin, own);
  EXPECT_EQ(client->GetCreatorId(), 9);
  EXPECT_EQ(client->GetClientState(), NCSLoggedIn);
  const auto states = Sent<NetworkMessageClientState>(NMTClientState);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]->clientState, NCSLoggedIn);
  const auto asks = Sent<NetworkMessageAskConnectVoice>(NMTAskConnectVoice);
  ASSERT_EQ(asks.size(), 1u);
  int32_t expected = 0;
  std::memcpy(&expected, address, 4);
  EXPECT_EQ(asks[0]->publicAddr, expected);
  EXPECT_EQ(asks[0]->privateAddr, expected);
  EXPECT_EQ(asks[0]->voicePort, 2304);
  EXPECT_FALSE(asks[0]->serverAcc);
  EXPECT_EQ(asks[0]->verNo, 58390);
  EXPECT_EQ(client->GetIdentities()[0].inaddr, expected);
}

TEST_F(ClientMessagesTest, IdentitiesAndSquadsOfOtherPlayers) {
  for (int i = 0; i < 2; ++i) {
    SquadMessage squad;
    squad.id = "http://squad.example/a.xml";
    squad.nick = "SQ";
    Feed(NMTSquad, squad);
  }
  ASSERT_EQ(client->GetSquads().Size(), 1) << "two squads of one id are one";
  PlayerIdentity other;
  other.player = 6;
  other.name = "Eve";
  other.squadId = "http://squad.example/a.xml";
  Feed(NMTLogin, other);
  EXPECT_EQ(client->GetClientState(), NCSCreated) << "another player's log-in changes no state";
  ASSERT_EQ(client->GetIdentities().Size(), 1);
  // Pointers are compared, not ids: the identity must share the squad object already held by the
  // client. That works here because the squad message came before the log-in that names its id.
  EXPECT_EQ(client->GetIdentities()[0].squad.GetRef(), client->GetSquads()[0].GetRef());
  EXPECT_TRUE(Sent<NetworkMessageAskConnectVoice>(NMTAskConnectVoice).empty());
  PlayerClientStateMessage state;
  state.dpnid = 6;
  state.clientState = NCSMissionAsked;
  Feed(NMTPlayerClientState, state);
  EXPECT_EQ(client->GetIdentities()[0].clientState, NCSMissionAsked);
  LogoutMessage logout;
  // The log-out finds the identity by its player id and removes it whole, so the table shrinks to
  // zero instead of keeping an empty entry.
  logout.dpnid = 6;
  Feed(NMTLogout, logout);
  EXPECT_EQ(client->GetIdentities().Size(), 0);
}

TEST_F(ClientMessagesTest, RolesGrowToTheirIndexWithinABound) {
  PlayerRole role;
  role.description = "Rifleman";
  std::unique_ptr<NetworkMessage> message = client->CreateMessage(NMTPlayerRole);
  NetworkMessageContext ctx(message.get(), client->GetFormat(NMTPlayerRole), NMCCreate, true);
  ASSERT_FALSE(TransferFailed(role.TransferMsg(ctx)));
  // Index 3 grows the empty table to four roles, 0 to 3. Index 1000000 must be refused without
  // growing it, otherwise one message could make the client allocate a million roles. The same
  // data object is used twice with just its index rewritten.
  for (int32_t index : {3, 1000000}) {
    static_cast<NetworkMessagePlayerRole &>(*message).index = index;
    client->HandleMessage(1, message.get(), NMTPlayerRole);
  }
  ASSERT_EQ(client->GetRoles().Size(), 4);
  EXPECT_EQ(Text(client->GetRoles()[3].description), "Rifleman");
  // An update carries no description; it changes the player and life state of the role that
  // already stands at its index.
  PlayerRoleUpdateMessage update;
  update.index = 3;
  update.player = 6;
  update.lifeState = 2;
  Feed(NMTPlayerRoleUpdate, update);
  EXPECT_EQ(client->GetRoles()[3].player, 6);
  EXPECT_EQ(client->GetRoles()[3].lifeState, 2);
}

// ---- the mission ----

TEST_F(ClientMessagesTest, MissionHeaderCases) {
  struct Case {
    const char *name;
    bool updateOnly, noCopy;
    const char *addon, *difficulty;
    int32_t state;
    bool valid;
  };
  // An update alone leaves the client in NCSCreated. A missing addon ends the join in NCSNone.
  // With noCopy the mission file counts as valid without a cached copy, while without it the
  // mission is still selected but its file is marked not valid.
  const Case cases[] = {
      {"update only", true, false, "", "", NCSCreated, false},
      {"missing addon", false, false, "alpha_addon", "", NCSNone, false},
      {"no copy", false, true, "", "", NCSMissionSelected, true},
      {"no cached file", false, false, "", "", NCSMissionSelected, false},
  };
  for (const Case &c : cases) {
    ClientMessagesClock frame;
    clienttest::SessionTransportPair transports;
    NetworkClientEndpoint joining(nullptr, 0);
    ASSERT_EQ(clienttest::ReceiveServerFormats(joining), NMTN - 4);
    MissionHeaderMessage header;
    header.updateOnly = c.updateOnly;
    header.noCopy = c.noCopy;
    header.fileName = "mission.world";
    header.diffName = c.difficulty;
    if (c.addon[0]) header.addOns.Add(c.addon);
    std::unique_ptr<NetworkMessage> message = joining.CreateMessage(NMTMissionHeader);
    NetworkMessageContext ctx(message.get(), joining.GetFormat(NMTMissionHeader), NMCCreate, true);
    ASSERT_FALSE(TransferFailed(header.TransferMsg(ctx)));
    joining.HandleMessage(1, message.get(), NMTMissionHeader);
    EXPECT_EQ(joining.GetClientState(), c.state) << c.name;
    EXPECT_EQ(joining.IsMissionFileValid(), c.valid) << c.name;
    // The header is kept in every case, even when the addon check ends the join.
    ASSERT_NE(joining.GetMissionHeader(), nullptr) << c.name;
    if (c.addon[0]) {
      EXPECT_EQ(joining.GetServerState(), NSSNone) << c.name;
      EXPECT_NE(Text(GChatList()[GChatList().Size() - 1]._text).find("alpha_addon"), std::string::npos);
    }
  }
}

TEST_F(ClientMessagesTest, AnUnknownDifficultyIsReported) {
  MissionHeaderMessage header;
  // With noCopy no cached file is needed, so the difficulty name is the one thing wrong with this
  // header.
  header.noCopy = true;
  header.diffName = "NoSuchLevel";
  Feed(NMTMissionHeader, header);
  EXPECT_TRUE(Reported("Unknown difficulty: NoSuchLevel"));
  // The unknown name is reported but does not stop the handling: the mission still gets selected.
  EXPECT_EQ(client->GetClientState(), NCSMissionSelected);
}

TEST_F(ClientMessagesTest, MissionParamsAskForTheFileUnlessTheyOnlyUpdate) {
  MissionParamsMessage update;
  update.param1 = 2, update.param2 = 3, update.updateOnly = true;
  Feed(NMTMissionParams, update);
  EXPECT_EQ(client->GetMissionParam1(), 2.0f);
  EXPECT_TRUE(Sent<NetworkMessageAskMissionFile>(NMTAskMissionFile).empty());
  MissionParamsMessage params;
  params.param1 = 5, params.param2 = 7;
  Feed(NMTMissionParams, params);
  EXPECT_EQ(client->GetMissionParam1(), 5.0f);
  EXPECT_EQ(client->GetMissionParam2(), 7.0f);
  const auto asks = Sent<NetworkMessageAskMissionFile>(NMTAskMissionFile);
  ASSERT_EQ(asks.size(), 1u);
  // No mission header has come before, so no file has been found valid and the request tells the
  // server so.
  EXPECT_FALSE(asks[0]->valid);
  EXPECT_EQ(client->GetClientState(), NCSMissionAsked);
}

// ---- chat ----

TEST_F(ClientMessagesTest, ChatIsCutToItsFirst150CharactersAndLocalizedChatIsFormatted) {
  testsupport::TempDir tables;
  // The first row names the language columns, and each later row gives a key and its text. STR_A
  // holds the format into which the next text of the message is put.
  const std::string csv = tables.Write("chat.csv", "LANGUAGE,English\nSTR_A,Hello %s\n");
  ASSERT_TRUE(LoadStringtable("Global", csv.c_str(), 0, false));
  ChatMessage chat;
  chat.name = "Eve";
  chat.text = RString(std::string(200, 'x').c_str());
  Feed(NMTChat, chat);
  LocalizedChatMessage localized;
  localized.name = "Eve";
  // The first text is the format and the following ones are its arguments: "Hello %s" from the
  // table with the plain text "world" gives "Hello world".
  localized.texts.Add(LocalizedString(RString("STR_A"), LocalizedString::StringtableText));
  localized.texts.Add(LocalizedString(RString("world"), LocalizedString::PlainText));
  Feed(NMTLocalizedChat, localized);
  ASSERT_EQ(GChatList().Size(), 2);
  // The newest row comes first.
  EXPECT_EQ(Text(GChatList()[1]._text), std::string(150, 'x'));
  EXPECT_EQ(Text(GChatList()[1]._from), "Eve") << "a sender without a person is a row with the name";
  EXPECT_EQ(Text(GChatList()[0]._text), "Hello world");
  // The string table is global to the process, so it is taken out again before other tests run.
  UnloadStringtable("Global");
}

// A client is built under a configuration of the test's own.
class ClientChatSoundTest : public ClientMessagesTest {
protected:
  // The base class destroys the client first, so no client outlives the configuration it was built
  // under.
  void TearDown() override {
    ClientMessagesTest::TearDown();
    Pars().Clear();
  }
  void Rebuild(const std::string &config, bool remote) {
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(config.c_str(), config.size(), "config.cpp"), LSOK);
    // The old client is destroyed before its successor is built. Assigning the new one straight
    // away would construct it while the old one still existed.
    client.reset();
    // The constructor decides the kind of client: a host name makes a remote one, a number the bot
    // client.
    client = remote ? std::make_unique<NetworkClientEndpoint>(nullptr, RString("host"), RString())
                    : std::make_unique<NetworkClientEndpoint>(nullptr, 0);
    ASSERT_EQ(clienttest::ReceiveServerFormats(*client), NMTN - 4);
  }
};

TEST_F(ClientChatSoundTest, EveryChatRowPlaysTheConfiguredSoundOnce) {
  const std::string configured = "class CfgInGameUI { class Chat { sound[] = {\"\\ui\\ChatIn\", 0.5, 1.25}; }; };";
  struct Case {
    std::string config;
    bool remote;
    std::vector<std::string> played;
  };
  const std::vector<std::string> twice = {"ui\\chatin.wss", "ui\\chatin.wss"};
  // The first two cases show that both kinds of client play the sound. The others leave out the
  // class or the array, use a value where a class or an array belongs, or give two items instead
  // of three, and each must stay silent without failing.
  const Case cases[] = {
      {configured, false, twice},
      {configured, true, twice},
      {"", false, {}},
      {"class CfgInGameUI { class Chat {}; };", false, {}},
      {"class CfgInGameUI { Chat = 1; };", false, {}},
      {"class CfgInGameUI { class Chat { sound[] = {\"chatIn\", 0.5}; }; };", false, {}},
      {"class CfgInGameUI { class Chat { sound = \"chatIn\"; }; };", true, {}},
      {"class CfgInGameUI { class Chat { sound[] = {\"\", 1, 1}; }; };", false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.config + (c.remote ? " (remote client)" : " (bot client)"));
    Rebuild(c.config, c.remote);
    GChatList().Clear();
    uitest::UiSoundCapture capture;
    ChatMessage chat;
    chat.name = "Eve";
    chat.text = "hello";
    Feed(NMTChat, chat);
    LocalizedChatMessage localized;
    localized.name = "Eve";
    localized.texts.Add(LocalizedString(RString("again"), LocalizedString::PlainText));
    Feed(NMTLocalizedChat, localized);
    EXPECT_EQ(GChatList().Size(), 2);
    EXPECT_EQ(capture.Played(), c.played);
    // No sound: not even the scene is stepped.
    if (c.played.empty()) EXPECT_EQ(capture.sounds.commits, 0);
    // In the silent cases Named finds no wave and the loop body does not run, so these checks
    // apply to the configured cases alone.
    for (RecordingWave *wave : capture.sounds.Named("ui\\chatin.wss")) {
      EXPECT_FALSE(wave->positional);
      EXPECT_EQ(wave->Last("Repeat"), std::vector<float>{1.0f}) << "played once";
      // The second and third items of the configured array, 0.5 and 1.25, become the first two
      // arguments of SetVolume.
      EXPECT_EQ(wave->Calls("SetVolume").front(), (std::vector<float>{0.5f, 1.25f, 1.0f}));
      EXPECT_EQ(wave->GetKind(), 2);
    }
  }
}

// ---- the administrator's answers ----

TEST_F(ClientMessagesTest, NetworkCommandAnswers) {
  Command(1, {1});
  EXPECT_TRUE(client->IsGameMaster());
  EXPECT_TRUE(client->IsVotedGameMaster());

  // One mission record is three zero-ended texts, one byte, another zero-ended text and three
  // 32-bit numbers with the low byte first. The bytes must follow exactly this order, since
  // nothing in the content marks where a field begins.
  std::vector<uint8_t> list;
  auto text = [&list](const char *value) {
    // The extra one copies the terminating zero, which is what separates one text from the next.
    list.insert(list.end(), value, value + std::strlen(value) + 1);
  };
  auto number = [&list](int32_t value) {
    const std::vector<uint8_t> bytes = Int32Bytes(value);
    list.insert(list.end(), bytes.begin(), bytes.end());
  };
  for (const char *name : {"first", "second"}) {
    text(name), text("world"), text("coop");
    list.push_back(0), text("Shown");
    // The second number is the player limit, read back below as maxPlayers.
    number(1), number(8), number(0);
  }
  // An empty name, a single zero byte, ends the list where a third record would begin.
  text("");
  Command(12, list);
  ASSERT_EQ(client->GetServerMissions().Size(), 2);
  EXPECT_EQ(Text(client->GetServerMissions()[1].name), "second");
  EXPECT_EQ(client->GetServerMissions()[1].maxPlayers, 8);
  EXPECT_TRUE(client->IsMissionListReceived());
  EXPECT_TRUE(client->IsGameMasterSelectMission());

  // The content is the time elapsed since the start, so the start is counted back from now: with
  // the clock at 20000 it would be 15000.
  Command(13, Int32Bytes(5000));
  EXPECT_EQ(client->GetGameStartTime(), clock.now - 5000);

  // Taking the rights away also ends the mission choice that the list had opened.
  Command(17, {});
  EXPECT_FALSE(client->IsGameMaster());
  EXPECT_FALSE(client->IsGameMasterSelectMission());
}

// The manager serves the mission choice and voting displays the list the
// server last sent its client.
TEST_F(ClientMessagesTest, TheManagerServesTheClientsMissionList) {
  std::vector<uint8_t> list;
  // The empty text adds a single zero byte and so fills the place of the one-byte field between
  // "coop" and "Shown".
  for (const char *value : {"only", "world", "coop", "", "Shown"})
    list.insert(list.end(), value, value + std::strlen(value) + 1);
  for (int32_t value : {1, 8, 0}) {
    const std::vector<uint8_t> bytes = Int32Bytes(value);
    list.insert(list.end(), bytes.begin(), bytes.end());
  }
  list.push_back(0);
  Command(12, list);
  // Kept as a plain pointer because the client is moved into the manager on the next lines. The
  // fixture's own pointer is then null, and its reset in TearDown does nothing.
  const NetworkClientEndpoint *endpoint = client.get();
  NetworkManager manager;
  manager.SetClient(std::move(client));
  // Equal addresses show that the manager hands out the client's own list and not a copy, so a
  // list received later is seen as well.
  ASSERT_EQ(manager.GetMissionList(), &endpoint->GetServerMissions());
  ASSERT_EQ(manager.GetMissionList()->Size(), 1);
  EXPECT_EQ(Text((*manager.GetMissionList())[0].name), "only");
}

TEST_F(ClientMessagesTest, ShortCommandContentsEndTheHandling) {
  Command(13, Int32Bytes(5000));
  const int32_t start = client->GetGameStartTime();
  // Three bytes cannot hold a 32-bit number, so the start time from the full command must stay as
  // it was.
  Command(13, {1, 2, 3});
  EXPECT_EQ(client->GetGameStartTime(), start);
  // A mission list without its empty name ends at the content's end; a
  // record cut short is left out.
  std::vector<uint8_t> list;
  for (const char *value : {"only", "world", "coop"}) list.insert(list.end(), value, value + std::strlen(value) + 1);
  list.push_back(0);
  list.insert(list.end(), {'S', 0});
  for (int32_t value : {1, 2, 3}) {
    const std::vector<uint8_t> bytes = Int32Bytes(value);
    list.insert(list.end(), bytes.begin(), bytes.end());
  }
  // These bytes start a second record whose name has no terminating zero. Reading must stop at the
  // end of the content, and just the first record is kept.
  list.insert(list.end(), {'c', 'u', 't'});
  Command(12, list);
  ASSERT_EQ(client->GetServerMissions().Size(), 1);
  EXPECT_TRUE(client->IsMissionListReceived());
  const size_t rows = size_t(GChatList().Size());
  Command(10, std::vector<uint8_t>(23, 0));
  EXPECT_EQ(size_t(GChatList().Size()), rows) << "a monitor answer of 23 bytes shows nothing";
  Command(24, Int32Bytes(7));
  EXPECT_EQ(client->GetCommandValue(0), 0);
}

TEST_F(ClientMessagesTest, TheDebugQueryIsAnsweredInStateCreated) {
  struct Case {
    bool privateAddress, speaking;
    std::string expected;
  };
  const Case cases[] = {
      {false, false, "Version: 1.02.58390\n"},
      {true, true, "Version: 1.02.58390\nPrivate: 10.0.0.5\nNote: I am speaking!\n"},
  };
  ASSERT_EQ(client->GetClientState(), NCSCreated);
  for (const Case &c : cases) {
    pair.client->hasPrivateAddress = c.privateAddress;
    const uint8_t address[4] = {10, 0, 0, 5};
    std::memcpy(pair.client->privateAddress, address, 4);
    pair.client->speaking = c.speaking;
    // Clears the answer of the previous case so that exactly one is found. Sent also looks into
    // the other queue, which is not cleared, so this holds because the answer goes out guaranteed.
    client->GetMessageQueue().Clear();
    Command(25, {});
    const auto answers = Sent<NetworkMessageNetworkCommand>(NMTNetworkCommand);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->type, 25);
    const AutoArray<uint8_t> &content = answers[0]->content;
    ASSERT_GT(content.Size(), 0);
    // The content is read as a C string, which relies on the answer carrying its own terminating
    // zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(content.Data())), c.expected);
  }
}

TEST_F(ClientMessagesTest, IntegrityQuestionsOfKindsOneAndTwoAnswerZero) {
  for (int32_t kind : {1, 2}) {
    IntegrityQuestionMessage question;
    // Gives the ids 41 and 42, so the answers can be matched to their questions by id as well as
    // by order.
    question.id = 40 + kind;
    question.type = kind;
    question.name = "cfg/CfgVehicles";
    Feed(NMTIntegrityQuestion, question);
  }
  const auto answers = Sent<NetworkMessageIntegrityAnswer>(NMTIntegrityAnswer);
  ASSERT_EQ(answers.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(answers[i]->id, 41 + i);
    EXPECT_EQ(answers[i]->type, 1 + i);
    EXPECT_EQ(answers[i]->answer, 0);
  }
}

// ---- the session ----

TEST_F(ClientMessagesTest, ServerTimeTimeoutAndDisconnect) {
  ServerTimeMessage time;
  time.time = 60000;
  time.endTime = 90000;
  Feed(NMTServerTime, time);
  EXPECT_EQ(client->GetServerTime(), 60000);
  EXPECT_EQ(client->GetEstimatedEndServerTime(), 90000);
  // The clock moves just when told to. After the update the server time is the received base plus
  // the ticks passed since: 60000 + 250 = 60250.
  clock.tick += 250;
  client->OnUpdate();
  EXPECT_EQ(client->GetServerTime(), 60250) << "the server time follows the tick from its base";
  ServerTimeoutMessage timeout;
  timeout.timeout = 12;
  Feed(NMTServerTimeout, timeout);
  EXPECT_EQ(client->GetServerTimeout(), 12);
  DisconnectMessage disconnect;
  // The server's text must reach the player in two ways, as a chat row and as a warning recorded
  // by the clock.
  disconnect.message = "Server is shutting down";
  Feed(NMTDisconnect, disconnect);
  EXPECT_EQ(client->GetClientState(), NCSNone);
  EXPECT_EQ(client->GetServerState(), NSSNone);
  EXPECT_EQ(ChatTexts().back(), "Server is shutting down");
  ASSERT_FALSE(clock.warnings.empty());
  EXPECT_EQ(clock.warnings.back(), "Server is shutting down");
}

// ---- files from the server ----

TEST_F(ClientMessagesTest, DeleteCustomFilesKeepsToThePlayersFolder) {
  const std::filesystem::path players = PlayersFolder();
  WriteHostFile((players / "Bob" / "face.paa").string(), "face");
  WriteHostFile((players / "Bob" / "sound" / "a.ogg").string(), "sound");
  WriteHostFile((players / "Eve" / "face.paa").string(), "face");
  WriteHostFile((clock.dataHome.Path() / "Yorv 2" / "kept.txt").string(), "kept");
  DeleteCustomFilesMessage message;
  // Just "Bob" names a folder inside the players folder. The name ".." would remove the parent
  // with kept.txt in it, and "a\..\.." ends up at the same place by a detour.
  for (const char *name : {"Bob", "", "..", "a\\..\\.."}) message.list.Add(RString(name));
  Feed(NMTDeleteCustomFiles, message);
  EXPECT_FALSE(std::filesystem::exists(players / "Bob"));
  EXPECT_TRUE(std::filesystem::exists(players / "Eve" / "face.paa"));
  EXPECT_TRUE(std::filesystem::exists(clock.dataHome.Path() / "Yorv 2" / "kept.txt"));
  // Counts the refusals in the log: two lines are expected for the three names besides "Bob".
  int refused = 0;
  for (const std::string &line : clock.errors) refused += line.find("not deleted") != std::string::npos;
  EXPECT_EQ(refused, 2);
}

TEST_F(ClientMessagesTest, FileSegmentsOutsideTheSessionsFoldersAreDropped) {
  // The first of two segments: a path the check lets through waits in the
  // receiver's list, a refused one never gets there.
  struct Case {
    const char *path;
    bool accepted;
  };
  // A path must start with "#" or "$" and stay within the players or mission cache folder.
  // "$\players\..\escaped.txt" begins in an allowed folder but climbs out of it, so looking at the
  // beginning of the path is not enough.
  const Case cases[] = {
      {"#\\players\\Eve\\face.paa", true},
      {"$\\players\\Eve\\face.paa", true},
      {"$\\MPMissionsCache\\m.world.pbo", true},
      {"#\\players\\..\\..\\escaped.txt", false},
      {"$\\players\\..\\escaped.txt", false},
      {"$\\escaped.txt", false},
      {"players\\Eve\\face.paa", false},
  };
  for (const Case &c : cases) {
    TransferFileMessage segment;
    segment.path = c.path;
    // The first segment brings 462 of the 500 bytes. The remaining 38 are never sent, so an
    // accepted file stays unfinished and can still be found in the list.
    for (int i = 0; i < 462; ++i) segment.data.Add('a');
    segment.totSize = 500;
    segment.totSegments = 2;
    Feed(NMTTransferFile, segment);
    EXPECT_EQ(client->GetIncomingFiles().Find(c.path) != nullptr, c.accepted) << c.path;
  }
  EXPECT_TRUE(Reported("outside the session's folders"));
}

} // namespace

namespace {

using namespace clientmsgtest;

// A client whose answer for a signed file moves a group of the world's
// first centre to another centre: a message that breaks the AI structure.
class StructureBreakingClient : public NetworkClientEndpoint {
public:
  using NetworkClientEndpoint::NetworkClientEndpoint;
  // Called while the client handles NMTDataSignatureAsk, so the structure changes between the
  // check before the message and the one after it.
  bool DataSignatureAnswer(int32_t, const RString &, int32_t) override {
    // Does nothing until the test sets the group, which lets the formats and the file list be
    // received undisturbed.
    if (group) group->SetCenter(other);
    return true;
  }
  // Neither pointer owns its object; the references held by the test keep the group and the centre
  // alive.
  AIGroup *group = nullptr;
  AICenter *other = nullptr;
};

TEST_F(ClientMessagesTest, AMessageThatBreaksTheStructureInBriefingReadIsDumped) {
  World world;
  World *previous = GWorld;
  // The structure check works on the global world. The previous one has to be put back before this
  // local world is destroyed.
  GWorld = &world;
  Ref<AICenter> center = new AICenter(0), other = new AICenter(1);
  Ref<AIGroup> group = new AIGroup;
  ASSERT_TRUE(center->AddGroup(group));
  // Just the first centre is placed in the world. The other one stays outside it, and moving the
  // group there is what breaks the structure.
  world.SetCenter(0, center);
  StructureBreakingClient breaking(nullptr, 0);
  ASSERT_EQ(clienttest::ReceiveServerFormats(breaking), NMTN - 4);
  // The message object is given a pointer to this array, so the array has to outlive it.
  AutoArray<RString> files;
  files.Add(RString("extra.bin"));
  auto feed = [&breaking](int32_t type, NetworkSimpleObject &object) {
    std::unique_ptr<NetworkMessage> message = breaking.CreateMessage(type);
    NetworkMessageContext ctx(message.get(), breaking.GetFormat(type), NMCCreate, true);
    (void)object.TransferMsg(ctx);
    breaking.HandleMessage(1, message.get(), type);
  };
  // The list must come before the question, because the index 0 asked for below refers to its
  // first file.
  AdditionalSignedFilesMessage list(&files);
  feed(NMTAdditionalSignedFiles, list);
  DataSignatureAskMessage ask;
  ask.index = 0;
  // Outside "BRIEFING READ" nothing is checked.
  breaking.group = group, breaking.other = other;
  feed(NMTDataSignatureAsk, ask);
  EXPECT_FALSE(clock.Logged("Client: error in structure after message"));
  // Undoes the move made by the first question. The structure has to be intact before the next
  // message for the break to be put down to that message.
  group->SetCenter(center);
  breaking.OnClientStateChanged(NCSBriefingRead);
  feed(NMTDataSignatureAsk, ask);
  EXPECT_TRUE(clock.Logged("Client: error in structure after message " +
                          Text(NetworkMessageTypeName(NMTDataSignatureAsk))));
  EXPECT_TRUE(clock.Logged("\tindex")) << "the message is dumped item by item";
  // Broken before the message: nothing more is written.
  const size_t lines = clock.logs.size();
  // The group is still with the other centre, so the structure is already broken when this message
  // arrives and the message is not blamed for it.
  feed(NMTDataSignatureAsk, ask);
  int dumps = 0;
  for (size_t i = lines; i < clock.logs.size(); ++i) dumps += clock.logs[i].find("error in structure") != std::string::npos;
  EXPECT_EQ(dumps, 0);
  // Takes the centre out of the world while both still exist, then restores the global that later
  // tests use.
  world.SetCenter(0, nullptr);
  GWorld = previous;
}

// ---- formats ----

TEST_F(ClientMessagesTest, AFormatIsTakenOnlyForIndexesFourTo237) {
  // Built without ReceiveServerFormats, so the client starts with no server formats and each one
  // taken can be seen.
  NetworkClientEndpoint fresh(nullptr, 0);
  ASSERT_EQ(fresh.GetFormat(NMTServerTimeout), nullptr);
  // The server's format of a type as the client receives it.
  auto formatMessage = [](int32_t index, int32_t type) {
    auto message = std::make_unique<NetworkMessageMsgFormat>();
    NetworkMessageContext ctx(message.get(), GetNetworkMessageFormat(NMTMsgFormat), NMCCreate, true);
    // A copy is transferred, so the format table shared by the whole process is not exposed to
    // changes.
    NetworkMessageFormat format = *GetNetworkMessageFormat(type);
    (void)TransferFormatMsg(ctx, format);
    // Set after the transfer, so the index can disagree with the type whose format is sent. That
    // is how a valid format gets an index out of range.
    message->index = index;
    return message;
  };
  // 238 is one above the highest index accepted and 2 lies below the lowest; both must be ignored.
  for (int32_t index : {238, 2}) {
    auto message = formatMessage(index, NMTServerTimeout);
    fresh.HandleMessage(1, message.get(), NMTMsgFormat);
  }
  EXPECT_EQ(fresh.GetFormat(NMTServerTimeout), nullptr);
  EXPECT_EQ(fresh.GetFormat(NMTServerState), nullptr) << "index 4 not taken yet";
  // NMTServerState is index 4, the lower bound itself, so this shows that the bound is inclusive.
  auto message = formatMessage(NMTServerState, NMTServerState);
  fresh.HandleMessage(1, message.get(), NMTMsgFormat);
  EXPECT_NE(fresh.GetFormat(NMTServerState), nullptr);
}

} // namespace

namespace {

using namespace clientmsgtest;

// ---- voice addresses and cameras of other players ----

TEST_F(ClientMessagesTest, ADirectVoiceAddressIsStoredInTheIdentity) {
  // The identities are added directly, without log-ins. Player 2 gets index 0 and player 6 index
  // 1, which the check on the stored address relies on.
  for (int32_t player : {2, 6}) {
    PlayerIdentity identity;
    identity.player = player;
    client->GetIdentities().Add(identity);
  }
  ConnectVoiceDirectMessage direct;
  direct.dpnid = 6;
  const uint8_t address[4] = {192, 168, 1, 9};
  std::memcpy(&direct.addr, address, 4);
  direct.port = 2305;
  Feed(NMTConnectVoiceDirect, direct);
  EXPECT_FALSE(client->HasBotDirectVoice());
  EXPECT_EQ(client->GetIdentities()[1].inaddr, direct.addr);
  // Player 2 is the bot client. Its address also becomes the target for direct voice, which the
  // same message for player 6 did not bring about.
  direct.dpnid = 2;
  Feed(NMTConnectVoiceDirect, direct);
  EXPECT_TRUE(client->HasBotDirectVoice());
  const SessionSocketAddress &bot = client->GetBotClientAddress();
  EXPECT_EQ(bot.bytes[0], 2);
  // In network order the high byte comes first: 2305 is 0x0901, stored as 9 and 1, and 9 * 256 + 1
  // gives 2305 again.
  EXPECT_EQ(bot.bytes[2] << 8 | bot.bytes[3], 2305) << "the port in network byte order";
  EXPECT_EQ(bot.bytes[4], 192);
}

TEST_F(ClientMessagesTest, AnotherPlayersCameraGoesToTheManager) {
  NetworkManager manager;
  // This client has a manager as its parent, while the fixture's has none. It is declared after
  // the manager and so is destroyed before it.
  NetworkClientEndpoint child(&manager, 0);
  ASSERT_EQ(clienttest::ReceiveServerFormats(child), NMTN - 4);
  Ref<ClientInfoObject> info = new ClientInfoObject;
  info->dpnid = 6;
  info->cameraPosition = Vector3P(1, 2, 3);
  std::unique_ptr<NetworkMessage> message = child.CreateMessage(NMTUpdateClientInfoDpid);
  // The camera travels as a position update, so the context uses NMCUpdatePosition where the other
  // tests use NMCCreate.
  NetworkMessageContext ctx(message.get(), child.GetFormat(NMTUpdateClientInfoDpid), NMCUpdatePosition, true);
  ctx.SetComponent(&child);
  ASSERT_FALSE(TransferFailed(info->TransferMsg(ctx)));
  child.HandleMessage(1, message.get(), NMTUpdateClientInfoDpid);
  Vector3P camera;
  ASSERT_TRUE(manager.GetPlayerCameraPosition(6, camera));
  EXPECT_EQ(camera.Y(), 2.0f);
  // No camera was received for player 5, so the query must return false instead of giving another
  // player's position.
  EXPECT_FALSE(manager.GetPlayerCameraPosition(5, camera));
}

} // namespace

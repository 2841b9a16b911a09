#include <gtest/gtest.h>


#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "lib/Network/voiceMessages.hpp"
#include "lib/Vehicles/crewWeaponRequests.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using servertest::ServerClock;

struct SentMessage {
  int32_t to;
  int32_t type;
  const NetworkMessage *message;
  int32_t flags;
};

// A server that records every send of a message object, and may take its
// time over one type.
class RelayServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    sent.push_back({to, type, message, flags});
    return NetworkServer::SendNetworkMessage(to, message, type, flags);
  }
  bool HandleByType(int32_t from, NetworkMessage *message, int32_t type) override {
    if (type == slowType) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return NetworkServer::HandleByType(from, message, type);
  }
  bool Called(const std::string &call) const {
    for (int i = 0; i < GetOperationCalls().Size(); ++i)
      if (call == GetOperationCalls()[i].Data()) return true;
    return false;
  }
  std::vector<SentMessage> sent;
  int32_t slowType = -1;
};

class ServerMessagesTest : public ::testing::Test {
protected:
  ServerClock clock;

  void SetUp() override {
    SetNetworkTmpName("TmpMsg");
    server = std::make_unique<RelayServer>(nullptr, RString("t"), RString(), 32, 0);
    // The bot client and two players.
    for (int32_t player : {2, 5, 6}) server->AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
    server->sent.clear();
  }
  void TearDown() override {
    server.reset();
    SetNetworkTmpName(RString());
  }
  void States(int32_t bot, int32_t five, int32_t six) {
    server->GetPlayerInfo(2)->clientState = bot;
    server->GetPlayerInfo(5)->clientState = five;
    server->GetPlayerInfo(6)->clientState = six;
  }
  std::vector<int32_t> Receivers(int32_t type) const {
    std::vector<int32_t> to;
    for (const SentMessage &s : server->sent)
      if (s.type == type) to.push_back(s.to);
    return to;
  }
  Ref<NetworkMessage> Make(int32_t type) { return Ref<NetworkMessage>(server->CreateMessage(type).release()); }

  std::unique_ptr<RelayServer> server;
};

TEST_F(ServerMessagesTest, DispatchLogsBadFormatsUnhandledTypesAndSlowHandlers) {
  Ref<NetworkMessage> chat = Make(NMTChat);
  server->HandleMessage(5, chat.GetRef(), 240);
  EXPECT_TRUE(clock.Reported("Server: Bad message 240(Type_240) format"));
  EXPECT_FALSE(clock.Logged("Warn:"));

  Ref<NetworkMessage> plain = Make(NMTServerState);
  ASSERT_NE(plain.GetRef(), nullptr);
  server->HandleMessage(5, plain.GetRef(), NMTServerState);
  EXPECT_TRUE(clock.Reported("Server: Unhandled user message Type_4"));

  server->slowType = NMTChat;
  server->HandleMessage(5, chat.GetRef(), NMTChat);
  EXPECT_TRUE(clock.Logged(" ms spent, NMT=12"));

  server->HandleMessage(5, Make(NMTUpdateClientInfoDpid).GetRef(), NMTUpdateClientInfoDpid);
  EXPECT_TRUE(clock.Reported("Lib/Network/networkServer"));
  EXPECT_TRUE(clock.Reported("Unexpected on server"));
}

TEST_F(ServerMessagesTest, RelayRulesByReceiverState) {
  struct Case {
    int32_t type;
    int32_t botState, sixState;
    std::vector<int32_t> receivers;
    int32_t flags;
  };
  const Case cases[] = {
      {NMTPublicVariable, NCSMissionReceived, NCSConnected, {2}, NMFGuaranteed},
      {NMTPublicVariable, NCSBriefingRead, NCSGameLoaded, {2, 6}, NMFGuaranteed},
      {NMTAddWeaponCargo, NCSBriefingRead, NCSGameLoaded, {2}, NMFGuaranteed},
      {NMTRemoveMagazineCargo, NCSBriefingRead, NCSBriefingRead, {2, 6}, NMFGuaranteed},
      {NMTMarkerDelete, NCSGameLoaded, NCSMissionReceived, {2}, NMFGuaranteed},
      {NMTFireWeapon, NCSBriefingRead, NCSGameLoaded, {2}, 0},
      {NMTExplosionDamageEffects, NCSGameLoaded, NCSBriefingRead, {6}, 0},
      {NMTVoiceOn, NCSConnected, NCSCreated, {2}, NMFGuaranteed},
      {NMTMissionParams, NCSConnected, NCSConnected, {2, 6}, NMFGuaranteed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    server->sent.clear();
    server->GetInitMessages().Clear();
    States(c.botState, NCSBriefingRead, c.sixState);
    Ref<NetworkMessage> message = Make(c.type);
    server->HandleMessage(5, message.GetRef(), c.type);
    EXPECT_EQ(Receivers(c.type), c.receivers);
    for (const SentMessage &s : server->sent) {
      EXPECT_EQ(s.message, message.GetRef()); // the received object itself
      EXPECT_EQ(s.flags, c.flags);
    }
  }
}

TEST_F(ServerMessagesTest, KeptMessagesAndMissionParameters) {
  States(NCSMissionReceived, NCSMissionReceived, NCSMissionReceived);
  for (int i = 0; i < 2; ++i) {
    server->HandleMessage(5, Make(NMTPublicVariable).GetRef(), NMTPublicVariable);
    server->HandleMessage(5, Make(NMTAddWeaponCargo).GetRef(), NMTAddWeaponCargo);
  }
  int cargo = 0, variables = 0;
  for (const NetworkQueuedMessage &kept : server->GetInitMessages()) {
    cargo += kept.type == NMTAddWeaponCargo;
    variables += kept.type == NMTPublicVariable;
  }
  EXPECT_EQ(cargo, 2); // appended unchanged
  EXPECT_EQ(variables, 2);

  auto params = Ref<NetworkMessage>(new NetworkMessageMissionParams);
  static_cast<NetworkMessageMissionParams *>(params.GetRef())->param1 = 3;
  static_cast<NetworkMessageMissionParams *>(params.GetRef())->param2 = 7;
  server->HandleMessage(5, params.GetRef(), NMTMissionParams);
  EXPECT_EQ(server->GetMissionParam1(), 3);
  EXPECT_EQ(server->GetMissionParam2(), 7);
}

TEST_F(ServerMessagesTest, ChatByChannelAndUnits) {
  States(NCSConnected, NCSConnected, NCSConnected);
  server->GetPlayerInfo(6)->person = NetworkId{5, 9};
  auto *chat = new NetworkMessageChat;
  Ref<NetworkMessage> hold(chat);
  chat->units.Add(NetworkId{5, 9});

  chat->channel = 0;
  server->HandleMessage(5, chat, NMTChat);
  EXPECT_EQ(Receivers(NMTChat), (std::vector<int32_t>{2, 6}));
  EXPECT_EQ(server->sent[0].flags, NMFGuaranteed | 2);

  server->sent.clear();
  chat->channel = 2;
  server->SetServerState(NSSPlaying);
  server->sent.clear();
  server->HandleMessage(5, chat, NMTChat);
  EXPECT_EQ(Receivers(NMTChat), (std::vector<int32_t>{6}));
  EXPECT_EQ(server->sent[0].flags, NMFGuaranteed);

  // A radio chat context that holds a chat stops after the assertion.
  server->sent.clear();
  server->HandleMessage(5, chat, NMTRadioChat);
  EXPECT_TRUE(server->sent.empty());
  EXPECT_TRUE(clock.Reported("dynamic_cast<NetworkMessageRadioChat *>(ctx.GetNetworkMessage())"));
}

TEST_F(ServerMessagesTest, ObjectLifeRecordsRelaysAndDeletes) {
  States(NCSMissionReceived, NCSMissionReceived, NCSConnected);
  Ref<NetworkMessage> create = Make(NMTCreateVehicle);
  NetworkMessageContext ctx(create.GetRef(), server->GetFormat(NMTCreateVehicle), NMCCreate, true);
  int32_t creator = 5, id = 40;
  ASSERT_EQ(ctx.Transfer("objectCreator", creator), TMOK);
  ASSERT_EQ(ctx.Transfer("objectId", id), TMOK);

  server->HandleMessage(5, create.GetRef(), NMTCreateVehicle);
  EXPECT_EQ(server->FindObjectInfo(NetworkId{5, 40}), nullptr); // before "LOADING GAME": dropped
  EXPECT_TRUE(server->sent.empty());

  server->SetServerState(NSSLoadingGame);
  server->sent.clear();
  server->HandleMessage(5, create.GetRef(), NMTCreateVehicle);
  const NetworkServer::ObjectInfo *info = server->FindObjectInfo(NetworkId{5, 40});
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->owner, 5);
  EXPECT_NE(info->creation.GetRef(), create.GetRef()); // the server's own deep copy
  EXPECT_EQ(Receivers(NMTCreateVehicle), (std::vector<int32_t>{2}));
  EXPECT_EQ(server->sent[0].message, create.GetRef());

  // A DeleteCommand goes to everybody but the former owner, sender included.
  Ref<NetworkMessage> command = Make(NMTCreateVehicle);
  NetworkMessageContext commandCtx(command.GetRef(), server->GetFormat(NMTCreateVehicle), NMCCreate, true);
  int32_t commandId = 41;
  commandCtx.Transfer("objectCreator", creator);
  commandCtx.Transfer("objectId", commandId);
  server->HandleMessage(6, command.GetRef(), NMTCreateVehicle);
  ASSERT_NE(server->FindObjectInfo(NetworkId{5, 41}), nullptr) << ::testing::PrintToString(clock.errors);
  server->sent.clear();
  Ref<NetworkMessage> deletion = Make(NMTDeleteCommand);
  NetworkMessageContext deleteCtx(deletion.GetRef(), server->GetFormat(NMTDeleteCommand), NMCCreate, true);
  deleteCtx.Transfer("creator", creator);
  deleteCtx.Transfer("id", commandId);
  server->GetPlayerInfo(6)->clientState = NCSMissionReceived;
  server->HandleMessage(5, deletion.GetRef(), NMTDeleteCommand);
  EXPECT_EQ(Receivers(NMTDeleteCommand), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(server->FindObjectInfo(NetworkId{5, 41}), nullptr);
}

TEST_F(ServerMessagesTest, AGuaranteedTransportUpdateReachesEverybodyAndFollowsItsDriver) {
  States(NCSMissionReceived, NCSMissionReceived, NCSConnected);
  server->SetServerState(NSSPlaying);
  server->CreateObjectInfo(NetworkId{5, 20}, 5, nullptr, -1); // the transport
  server->CreateObjectInfo(NetworkId{6, 21}, 6, nullptr, -1); // a driver of player 6
  struct Case {
    NetworkId driver;
    int32_t owner;
  };
  const Case cases[] = {{{6, 99}, 5}, {{6, 21}, 6}}; // an unknown driver keeps the owner
  for (const Case &c : cases) {
    SCOPED_TRACE(c.driver.id);
    server->FindObjectInfo(NetworkId{5, 20})->owner = 5;
    Ref<NetworkMessage> update = Make(NMTUpdateTransport);
    ASSERT_NE(update.GetRef(), nullptr);
    NetworkMessageContext ctx(update.GetRef(), server->GetFormat(NMTUpdateTransport), NMCCreate, true);
    int32_t creator = 5, id = 20;
    bool guaranteed = true;
    NetworkId driver = c.driver;
    ASSERT_EQ(ctx.Transfer("objectCreator", creator), TMOK);
    ASSERT_EQ(ctx.Transfer("objectId", id), TMOK);
    ASSERT_EQ(ctx.Transfer("guaranteed", guaranteed), TMOK);
    ASSERT_EQ(ctx.Transfer("driver", driver), TMOK);
    server->HandleMessage(5, update.GetRef(), NMTUpdateTransport);
    EXPECT_TRUE(server->Called("SendUpdate 2 0")); // every other "MISSION RECEIVED" player
    EXPECT_FALSE(server->Called("SendUpdate 6 0"));
    EXPECT_EQ(server->FindObjectInfo(NetworkId{5, 20})->owner, c.owner);
  }
}

TEST_F(ServerMessagesTest, ASetRoleIndexOfAClassWithoutTheItemChangesNothingAndIsRelayed) {
  States(NCSGameLoaded, NCSGameLoaded, NCSGameLoaded);
  server->SetServerState(NSSLoadingGame);
  Ref<NetworkMessage> vehicle = Make(NMTCreateVehicle);
  server->CreateObjectInfo(NetworkId{5, 7}, 5, server->CreateMessage(NMTCreateVehicle).release(), NMTCreateVehicle);
  Ref<NetworkMessage> role = Make(NMTSetRoleIndex);
  NetworkMessageContext ctx(role.GetRef(), server->GetFormat(NMTSetRoleIndex), NMCCreate, true);
  NetworkId unit{5, 7};
  int32_t index = 3;
  ASSERT_EQ(ctx.Transfer("unit", unit), TMOK);
  ASSERT_EQ(ctx.Transfer("roleIndex", index), TMOK);
  server->HandleMessage(5, role.GetRef(), NMTSetRoleIndex);
  EXPECT_EQ(Receivers(NMTSetRoleIndex), (std::vector<int32_t>{2, 6}));
}

TEST_F(ServerMessagesTest, RequestsGoToTheOwnerOfTheNamedObject) {
  server->CreateObjectInfo(NetworkId{6, 1}, 6, nullptr, -1); // the vehicle
  server->CreateObjectInfo(NetworkId{5, 2}, 5, nullptr, -1); // its turret, owned by the sender
  struct Case {
    int32_t position;
    NetworkId vehicle;
    int32_t state;
    std::vector<int32_t> receivers;
    bool notFoundLine;
  };
  const Case cases[] = {
      {5, {6, 1}, NSSPlaying, {5}, false},   // to the turret's owner, the sender itself
      {0, {6, 1}, NSSPlaying, {6}, false},   // to the vehicle's owner
      {0, {6, 9}, NSSPlaying, {}, true},     // unknown: dropped with a line
      {0, {6, 9}, NSSBriefing, {}, true},
      {0, {6, 9}, NSSDebriefing, {}, false}, // the line only while loading, in briefing or playing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.position * 100 + c.vehicle.id);
    server->SetServerState(c.state);
    server->sent.clear();
    clock.errors.clear();
    auto *ask = new NetworkMessageAskForGetIn;
    Ref<NetworkMessage> hold(ask);
    ask->position = c.position;
    ask->vehicle = c.vehicle;
    ask->turret = NetworkId{5, 2};
    server->HandleMessage(5, ask, NMTAskForGetIn);
    EXPECT_EQ(Receivers(NMTAskForGetIn), c.receivers);
    EXPECT_EQ(clock.Reported("Server: Object 6:9 not found (message 26)"), c.notFoundLine);
  }
}

TEST_F(ServerMessagesTest, GearRequestsGoToTheOwnerOfTheHolder) {
  server->CreateObjectInfo(NetworkId{6, 4}, 6, nullptr, -1);
  server->CreateObjectInfo(NetworkId{2, 5}, 2, nullptr, -1);
  auto *ask = new NetworkMessageAskWeapon;
  Ref<NetworkMessage> hold(ask);
  ask->from = NetworkId{6, 4};
  ask->to = NetworkId{2, 5};
  server->HandleMessage(5, ask, NMTAskWeapon);
  EXPECT_EQ(Receivers(NMTAskWeapon), (std::vector<int32_t>{6}));
}

TEST_F(ServerMessagesTest, DamageRequestsOnMapObjectsGoToThePlayersInGame) {
  States(NCSBriefingRead, NCSBriefingRead, NCSGameLoaded);
  server->SetServerState(NSSPlaying);
  server->CreateObjectInfo(NetworkId{6, 3}, 6, nullptr, -1);
  struct Case {
    NetworkId who;
    std::vector<int32_t> receivers;
    int32_t flags;
  };
  const Case cases[] = {{{1, 40}, {2}, 0}, {{0, 40}, {}, 0}, {{6, 3}, {6}, NMFGuaranteed}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.who.creator);
    server->sent.clear();
    auto *ask = new NetworkMessageAskForDamage;
    Ref<NetworkMessage> hold(ask);
    ask->who = c.who;
    server->HandleMessage(5, ask, NMTAskForDamage);
    EXPECT_EQ(Receivers(NMTAskForDamage), c.receivers);
    for (const SentMessage &s : server->sent) EXPECT_EQ(s.flags, c.flags);
  }
}

TEST_F(ServerMessagesTest, SelectPlayerGivesThePersonAndItsUnitToThePlayer) {
  server->CreateObjectInfo(NetworkId{5, 10}, 5, nullptr, -1);
  server->CreateObjectInfo(NetworkId{5, 11}, 5, nullptr, -1);
  server->GetUnitPersons().Add({NetworkId{5, 10}, NetworkId{5, 11}});
  auto *select = new NetworkMessageSelectPlayer;
  Ref<NetworkMessage> hold(select);
  select->player = 6;
  select->creator = 5;
  select->id = 10;
  select->position = Vector3P(1, 2, 3);
  select->time = 777;
  server->HandleMessage(5, select, NMTSelectPlayer);
  const NetworkPlayerInfo &six = *server->GetPlayerInfo(6);
  EXPECT_EQ(six.person, (NetworkId{5, 10}));
  EXPECT_EQ(six.unit, (NetworkId{5, 11}));
  EXPECT_EQ(six.cameraTime, 777);
  EXPECT_FLOAT_EQ(six.cameraPosition.Y(), 2);
  EXPECT_EQ(Receivers(NMTSelectPlayer), (std::vector<int32_t>{6}));
  EXPECT_TRUE(clock.Logged("  sending to 6"));
  EXPECT_EQ(server->FindObjectInfo(NetworkId{5, 10})->owner, 6);
  EXPECT_EQ(server->FindObjectInfo(NetworkId{5, 11})->owner, 6);
}

TEST_F(ServerMessagesTest, VoiceConnectionsDirectOrNegotiated) {
  NetworkServer::ClearIssues();
  server->GetPlayerInfo(6)->publicAddress = 100;
  server->GetPlayerInfo(6)->privateAddress = 61;
  server->GetPlayerInfo(6)->voicePort = 2306;
  auto ask = [&](int32_t from, int32_t publicAddr) {
    server->sent.clear();
    auto *message = new NetworkMessageAskConnectVoice;
    Ref<NetworkMessage> hold(message);
    message->publicAddr = publicAddr;
    message->privateAddr = 51;
    message->voicePort = 2305;
    server->HandleMessage(from, message, NMTAskConnectVoice);
  };
  ask(5, 100);
  ASSERT_EQ(server->sent.size(), 2u);
  EXPECT_EQ(server->sent[0].type, NMTConnectVoiceDirect);
  EXPECT_EQ(server->sent[0].to, 5);
  EXPECT_EQ(Receivers(NMTConnectVoiceDirect), (std::vector<int32_t>{5, 6}));
  EXPECT_TRUE(NetworkServer::IsIssueRecorded(2)); // the test transport finds no address

  server->GetPlayerInfo(5)->voicePort = 0;
  NetworkServer::ClearIssues();
  server->SetVoiceCookieSeed(7);
  ask(2, 200);
  EXPECT_FALSE(NetworkServer::IsIssueRecorded(2)); // not for the bot client
  std::vector<std::pair<int32_t, int32_t>> negotiations; // {cookie, client index}
  for (const NetworkPlayerInfo *info : {server->GetPlayerInfo(2), server->GetPlayerInfo(6)})
    for (const NetworkQueuedMessage &m : info->_messageQueue)
      if (m.type == NMTConnectVoiceNatNeg) {
        auto *data = dynamic_cast<NetworkMessageConnectVoiceNatNeg *>(m.message.GetRef());
        ASSERT_NE(data, nullptr);
        negotiations.push_back({data->cookie, data->clientIndex});
      }
  ASSERT_EQ(negotiations.size(), 2u);
  EXPECT_EQ(negotiations[0].first, negotiations[1].first);
  EXPECT_EQ(negotiations[0].second, 0); // the asker
  EXPECT_EQ(negotiations[1].second, 1);
  NetworkServer::ClearIssues();
}

class ServerLoginTest : public ServerMessagesTest {
protected:
  void SetUp() override {
    ServerMessagesTest::SetUp();
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    ServerMessagesTest::TearDown();
  }
  void Login(int32_t from, const char *id, const char *squad = "") {
    auto *login = new NetworkMessageLogin;
    Ref<NetworkMessage> hold(login);
    login->dpnid = from;
    login->id = id;
    login->name = "N";
    login->squad = squad;
    server->HandleMessage(from, login, NMTLogin);
  }
  int ServerTimes(int32_t to) const {
    int n = 0;
    for (const NetworkQueuedMessage &m : server->GetPlayerInfo(to)->_messageQueue) n += m.type == NMTServerTime;
    return n;
  }
  testsupport::TempDir folder;
  std::filesystem::path previous;
};

TEST_F(ServerLoginTest, BannedIdsAreKickedAndTheFileIsReadAtEveryLogin) {
  std::ofstream("ban.txt") << "77, 123\n";
  Login(5, "123");
  EXPECT_TRUE(server->Called("KickOff 5 1"));
  EXPECT_EQ(ServerTimes(5), 0);
  EXPECT_EQ(server->GetPendingIdentities().Size(), 0);

  Login(2, "123"); // the bot client is not checked
  EXPECT_EQ(ServerTimes(2), 1);

  std::ofstream("ban.txt") << "77\n";
  Login(6, "123");
  EXPECT_FALSE(server->Called("KickOff 6 1"));
  EXPECT_EQ(ServerTimes(6), 1);
  EXPECT_FALSE(clock.Logged("Identity check started")); // no squad text
}

TEST_F(ServerLoginTest, AnUnknownSquadIsCreatedAndLogged) {
  Login(5, "1", "http://squad/a.xml");
  ASSERT_EQ(server->GetPendingIdentities().Size(), 1);
  EXPECT_TRUE(clock.Logged("Server: Identity check started - name N"));
  EXPECT_EQ(ServerTimes(5), 1);
}

TEST(ServerBanList, IdsAreDigitRunsAndSaturate) {
  const char text[] = "12;x34\n\n99999999999999999999999999999999999999995";
  const AutoArray<int64_t> ids = NetworkServer::ParseBanList(text, sizeof(text) - 1);
  ASSERT_EQ(ids.Size(), 3);
  EXPECT_EQ(ids[0], 12);
  EXPECT_EQ(ids[1], 34);
  EXPECT_EQ(ids[2], INT64_MAX);
  EXPECT_EQ(NetworkServer::ParsePlayerUid("1234567890123456789012345678901234567890"), INT64_MAX);
  EXPECT_EQ(NetworkServer::ParsePlayerUid("42abc7"), 42);
  EXPECT_EQ(NetworkServer::ParsePlayerUid("abc"), 0);
  EXPECT_EQ(NetworkServer::ParseBanList(text, 0).Size(), 0);
}

TEST_F(ServerMessagesTest, UploadsStayInTheSendersFolder) {
  struct Case {
    const char *path;
    int32_t size;
    bool accepted;
  };
  const Case cases[] = {
      {"#\\players\\P5\\face.paa", 131072, true},
      {"#\\players\\p5\\sound\\a.wss", 1000, true},
      {"#\\players\\P5\\face.paa", 131073, false},
      {"#\\players\\P6\\x", 10, false},
      {"#\\players\\P5\\..\\P6\\x", 10, false},
      {"#\\players\\P5\\..\\..\\..\\x", 10, false},
      {"C:\\x", 10, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    SetUp();
    clock.errors.clear();
    clock.logs.clear();
    auto *upload = new NetworkMessageTransferFileToServer;
    Ref<NetworkMessage> hold(upload);
    upload->path = c.path;
    upload->totSize = c.size;
    // One segment of several: the file stays incomplete, nothing is written.
    upload->totSegments = (c.size + 461) / 462;
    for (int i = 0; i < 462; ++i) upload->data.Add(uint8_t(i));
    server->HandleMessage(5, upload, NMTTransferFileToServer);
    EXPECT_EQ(server->Called("KickOff 5 0"), !c.accepted);
    EXPECT_EQ(server->GetIncomingFiles().Size() > 0, c.accepted) << ::testing::PrintToString(clock.errors);
    EXPECT_EQ(server->GetPlayerInfo(5)->kicked, !c.accepted);
  }
  // A sender being kicked is ignored.
  clock.logs.clear();
  auto *upload = new NetworkMessageTransferFileToServer;
  Ref<NetworkMessage> hold(upload);
  upload->path = "#\\players\\P5\\face.paa";
  server->HandleMessage(5, upload, NMTTransferFileToServer);
  EXPECT_TRUE(clock.Logged("request ignored, sender is being kicked off"));
}

TEST_F(ServerMessagesTest, NetworkCommandKicksOnlyForTheBotClient) {
  struct Case {
    int32_t from;
    int32_t type;
    std::vector<uint8_t> content;
    bool kicks5;
  };
  const Case cases[] = {
      {2, 3, {5, 0, 0, 0}, true},
      {2, 3, {2, 0, 0, 0}, false},
      {5, 3, {5, 0, 0, 0}, false},
      {2, 3, {5, 0, 0}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content.size());
    SetUp();
    auto *command = new NetworkMessageNetworkCommand;
    Ref<NetworkMessage> hold(command);
    command->type = c.type;
    for (uint8_t b : c.content) command->content.Add(b);
    server->HandleMessage(c.from, command, NMTNetworkCommand);
    EXPECT_EQ(server->Called("KickOff 5 0"), c.kicks5);
    EXPECT_FALSE(server->Called("KickOff 2 0"));
  }
  auto *command = new NetworkMessageNetworkCommand;
  Ref<NetworkMessage> hold(command);
  command->type = 4;
  server->HandleMessage(2, command, NMTNetworkCommand);
  EXPECT_TRUE(clock.Reported("Network command type"));
}

} // namespace

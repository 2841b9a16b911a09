// The server's player records and client states: state reports relayed and
// acted on, roles kept in step with the players, the choice of a role and
// the recipients of chat and voice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Ui/chat.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

using servertest::QueuedTypes;
using servertest::ServerClock;

// Drives a real server by calling its handlers directly and then looks at what it queued for each
// player, at its records and at its log of operations. No message has to travel for that.
class ServerClientStatesTest : public ::testing::Test {
protected:
  // The bot client 2 and the remote players 3 and 4, all "CONNECTED".
  void SetUp() override {
    server = std::make_unique<NetworkServer>(nullptr, RString("t"), RString(), 32, 0);
    for (int32_t player : {2, 3, 4}) server->AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
    // Adding players may queue messages of its own, and the tests should start from empty queues.
    Clear();
  }
  // Empties the queues of all players and leaves their states alone. Tests call it right before
  // the step under test, so that Queued shows just what this step sent.
  void Clear() {
    for (NetworkPlayerInfo &info : server->GetPlayers()) info._messageQueue.Clear();
  }
  std::vector<int32_t> Queued(int32_t player) const { return QueuedTypes(*server->GetPlayerInfo(player)); }
  NetworkPlayerInfo &Info(int32_t player) { return *server->GetPlayerInfo(player); }
  // Add returns the index of the new role, and the result refers to the item inside the server's
  // own array. Use it at once: a later AddRole may move the items.
  PlayerRole &AddRole(int32_t side, int32_t player = PlayerRole::AIPlayer, int32_t group = 0, int32_t unit = 0) {
    PlayerRole role;
    role.side = side;
    role.player = player;
    role.groupIndex = group;
    role.unitIndex = unit;
    return server->GetRoles()[server->GetRoles().Add(role)];
  }
  // Passes the update to the handler as if player 3 had sent it, whichever player it names. The
  // message stays owned by the Ref, and data is just a typed view of it.
  void RoleUpdate(int32_t index, int32_t player, int32_t lifeState) {
    Ref<NetworkMessage> message(new NetworkMessagePlayerRoleUpdate);
    auto *data = static_cast<NetworkMessagePlayerRoleUpdate *>(message.GetRef());
    data->index = index, data->player = player, data->lifeState = lifeState;
    server->OnPlayerRoleUpdate(3, NMTPlayerRoleUpdate, message);
  }
  // The server takes ownership of the new header, which replaces the one before it. The fields
  // other than the respawn mode have their defaults.
  void Respawn(int32_t mode) {
    auto header = std::make_unique<MissionHeader>();
    header->respawn = mode;
    server->SetMissionHeader(std::move(header));
  }
  // Compares the whole logged text, so the arguments must match as well as the name of the
  // operation.
  bool Called(const std::string &call) const {
    for (const RString &text : server->GetOperationCalls())
      if (call == text.Data()) return true;
    return false;
  }

  // Declared before the server, so it is built first and destroyed last and outlives the server.
  ServerClock clock;
  std::unique_ptr<NetworkServer> server;
};

// A report counts only when it moves the player forward. The same state again, or an earlier one,
// changes no record, is not relayed and starts no work.
TEST_F(ServerClientStatesTest, RepeatedAndLateReportsChangeNothingAndAcceptedOnesAreRelayed) {
  server->SetServerState(NSSSendingMission);
  Clear();
  server->OnClientStateChanged(3, NCSMissionAsked);
  EXPECT_EQ(Info(3).clientState, NCSMissionAsked);
  EXPECT_EQ(Queued(4), (std::vector<int32_t>{NMTPlayerClientState}));
  EXPECT_EQ(Queued(2), (std::vector<int32_t>{NMTPlayerClientState}));
  EXPECT_TRUE(Queued(3).empty()) << "the reporting player hears nothing back";
  Clear();
  server->OnClientStateChanged(3, NCSMissionAsked);
  EXPECT_TRUE(Queued(4).empty());

  // Set directly, without a report. NCSRoleAssigned comes before NCSMissionReceived, so the report
  // that follows is late, and acting on it would send the mission file again.
  Info(3).clientState = NCSMissionReceived;
  server->OnClientStateChanged(3, NCSRoleAssigned);
  EXPECT_EQ(Info(3).clientState, NCSMissionReceived);
  EXPECT_TRUE(Queued(4).empty());
  EXPECT_FALSE(Called("SendMissionFile 3 0"));
}

TEST_F(ServerClientStatesTest, ALogInDuringPlayTakesTheMissionAndTheElapsedTime) {
  AddRole(0), AddRole(1);
  clock.now = 5000;
  server->SetServerState(NSSPlaying);
  // 0x010203 is 66051 ms after play began at 5000. Its bytes all differ, so a wrong byte order
  // shows up, and so does a time from which the 5000 was not subtracted.
  clock.now = 5000 + 0x010203;
  Clear();
  server->OnClientStateChanged(3, NCSLoggedIn);
  // There is one role message for each of the two roles, then the parameters and last the command
  // with the elapsed time. No header is queued, as the server has none yet.
  EXPECT_EQ(Queued(3), (std::vector<int32_t>{NMTPlayerRole, NMTPlayerRole, NMTMissionParams, NMTNetworkCommand}));
  const NetworkQueuedMessage &last = Info(3)._messageQueue[3];
  const auto *command = dynamic_cast<const NetworkMessageNetworkCommand *>(last.message.GetRef());
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->type, 13);
  ASSERT_EQ(command->content.Size(), 4);
  // The elapsed time goes out as four bytes with the lowest first.
  const int bytes[] = {0x03, 0x02, 0x01, 0x00};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(command->content[i], bytes[i]) << i;

  // With a mission header it goes first.
  server->SetMissionHeader(std::make_unique<MissionHeader>());
  // Player 4 is used because 3 has already logged in, and a repeated report would be ignored.
  Info(4).clientState = NCSConnected;
  Clear();
  server->OnClientStateChanged(4, NCSLoggedIn);
  ASSERT_FALSE(Queued(4).empty());
  EXPECT_EQ(Queued(4)[0], NMTMissionHeader);
}

// In both steps player 3 reports first and the server state stays; the same report from the bot
// client 2 then moves it on. Taking them in this order shows that the sender matters and not the
// number of reports.
TEST_F(ServerClientStatesTest, OnlyTheBotClientDrivesTheServerToBriefing) {
  server->SetServerState(NSSSendingMission);
  server->OnClientStateChanged(3, NCSMissionReceived);
  EXPECT_EQ(server->GetServerState(), NSSSendingMission);
  server->OnClientStateChanged(2, NCSMissionReceived);
  EXPECT_EQ(server->GetServerState(), NSSLoadingGame);
  server->OnClientStateChanged(3, NCSGameLoaded);
  EXPECT_EQ(server->GetServerState(), NSSLoadingGame);
  server->OnClientStateChanged(2, NCSGameLoaded);
  EXPECT_EQ(server->GetServerState(), NSSBriefing);
  EXPECT_TRUE(Called("SetUpPools 0 0"));
}

TEST_F(ServerClientStatesTest, BriefingReadRunsTheConnectionHandlersOnce) {
  // The runners are lambdas that capture nothing, and a static variable can be used in them
  // without a capture. It outlives the test body, so it is cleared first in case the test is
  // repeated.
  static std::vector<std::string> runs;
  runs.clear();
  const auto record = [](int32_t player, const RString &, const RString &name) {
    runs.push_back(std::to_string(player) + " " + name.Data());
  };
  const PlayerConnectedRunner previousConnected = SetPlayerConnectedRunner(record);
  const PlayerDisconnectedRunner previousDisconnected = SetPlayerDisconnectedRunner(
      [](int32_t player, const RString &, const RString &name) { runs.push_back("left " + std::to_string(player)); });
  AddRole(1, 3);
  server->SetServerState(NSSPlaying);
  // The report is made twice, but the handler for the connection must run once, so the expected
  // runs hold a single "3 P3".
  server->OnClientStateChanged(3, NCSBriefingRead);
  server->OnClientStateChanged(3, NCSBriefingRead);
  EXPECT_TRUE(Called("ReportPlayerStatistics 3 0"));
  EXPECT_TRUE(Called("ReportPlayerSide 1 0"));
  // Finishing the game runs the handler for the disconnection, which adds "left 3".
  server->OnClientStateChanged(3, NCSGameFinished);
  // The runners are not part of the fixture's server, so the test itself has to put the earlier
  // ones back.
  SetPlayerConnectedRunner(previousConnected);
  SetPlayerDisconnectedRunner(previousDisconnected);
  EXPECT_EQ(runs, (std::vector<std::string>{"3 P3", "left 3"}));
}

// The player is told of his own state by one message type, and the others learn of it by another.
// This differs from a state he reported himself, after which he hears nothing.
TEST_F(ServerClientStatesTest, SetPlayerStateTellsThePlayerAndTheOthers) {
  Info(4).clientState = NCSCreated;
  Info(3).createdFlag = 1;
  server->SetServerState(NSSAssigningRoles);
  Clear();
  server->SetPlayerState(3, NCSRoleAssigned);
  EXPECT_EQ(Info(3).createdFlag, 0);
  EXPECT_EQ(Queued(3), (std::vector<int32_t>{NMTClientState}));
  EXPECT_EQ(Queued(2), (std::vector<int32_t>{NMTPlayerClientState}));
  EXPECT_TRUE(Queued(4).empty()) << "a player in CREATED hears nothing";
}

// The steps build on one another: player 3 gets role 2 and then moves to role 4, and later steps
// check that the rest of the list is untouched. The mode numbers are indices into the respawn mode
// names: 0 NONE, 2 INSTANT, 3 BASE, 4 GROUP.
TEST_F(ServerClientStatesTest, RoleUpdatesFollowTheServerStateTheRespawnModeAndTheIndex) {
  for (int i = 0; i < 5; ++i) AddRole(0);
  RoleUpdate(2, 3, LifeDead);
  EXPECT_EQ(server->GetRoles()[2].player, PlayerRole::AIPlayer) << "ignored before ASSIGNING ROLES";

  server->SetServerState(NSSAssigningRoles);
  Respawn(2);
  RoleUpdate(2, 3, LifeDead);
  EXPECT_EQ(server->GetRoles()[2].player, 3);
  EXPECT_EQ(server->GetRoles()[2].lifeState, LifeAlive) << "INSTANT keeps the life state";
  Respawn(4);
  Clear();
  // A player holds one role at a time, so taking role 4 frees role 2. Both changes are announced,
  // hence the two updates in the queue.
  RoleUpdate(4, 3, LifeDead);
  EXPECT_EQ(server->GetRoles()[4].player, 3);
  EXPECT_EQ(server->GetRoles()[4].lifeState, LifeDead);
  EXPECT_EQ(server->GetRoles()[2].player, PlayerRole::AIPlayer) << "the old role is freed";
  EXPECT_EQ(Queued(4), (std::vector<int32_t>{NMTPlayerRoleUpdate, NMTPlayerRoleUpdate}));

  // An index from a peer outside the list names no role.
  Clear();
  RoleUpdate(99, 4, LifeDead);
  RoleUpdate(-1, 4, LifeDead);
  // Nor is a role given to a player who is not there.
  RoleUpdate(0, 9, LifeDead);
  EXPECT_TRUE(Queued(4).empty());
  EXPECT_EQ(server->GetRoles()[0].player, PlayerRole::AIPlayer);

  // In this mode a call to set the life state has no effect on the role, while in mode 0 the same
  // call is carried out.
  Respawn(3);
  server->SetRoleLifeState(1, LifeDead);
  EXPECT_EQ(server->GetRoles()[1].lifeState, LifeAlive) << "BASE leaves it to the units";
  Respawn(0);
  server->SetRoleLifeState(1, LifeDead);
  EXPECT_EQ(server->GetRoles()[1].lifeState, LifeDead);
  // The five roles have the indices 0 to 4, so this index is one past the end. There is no
  // expectation: the call just has to return.
  server->SetRoleLifeState(5, LifeDead);
}

// A role the player is remembered for wins if it is free and alive. Otherwise the free role comes
// from the side with the fewest players, and the first such role in the list is taken.
TEST_F(ServerClientStatesTest, ChooseRoleBalancesTheCountedSides) {
  struct Case {
    const char *label;
    std::vector<std::pair<int32_t, int32_t>> roles; // side, player
    int dead = -1;
    const char *remembered = nullptr;
    int rememberedRole = -1;
    int chosen;
  };
  // A player of 1 marks a free role here. In the first row side 0 has one player and side 1 none,
  // so the first free role of side 1 is chosen, index 4. In the third row the remembered role 2 is
  // dead, and side 1 already has a player, so role 0 is chosen. In the last row the one free role
  // is on side 7, which is not offered, and the result is -1.
  const Case cases[] = {
      {"fewest taken", {{0, 1}, {0, 1}, {0, 1}, {0, 3}, {1, 1}, {1, 1}}, -1, nullptr, -1, 4},
      {"remembered", {{0, 1}, {1, 1}}, -1, "P3", 1, 1},
      {"remembered dead", {{0, 1}, {1, 3}, {1, 1}}, 2, "P3", 2, 0},
      {"side 9 counts as 3", {{0, 3}, {0, 1}, {9, 1}}, -1, nullptr, -1, 2},
      {"none free", {{0, 3}, {1, 4}}, -1, nullptr, -1, -1},
      {"side 7 never", {{7, 1}, {0, 3}}, -1, nullptr, -1, -1},
  };
  for (const Case &c : cases) {
    // Runs the setup again to replace the server, so that no role or remembered name of the
    // previous row is left.
    SetUp();
    for (const auto &[side, player] : c.roles) AddRole(side, player);
    if (c.dead >= 0) server->GetRoles()[c.dead].lifeState = LifeDead;
    if (c.remembered) {
      NetworkServer::RoleIndex2PlayerName pair;
      pair._name = c.remembered;
      pair._roleIndex = c.rememberedRole;
      server->GetPlayerRoleNames().Add(pair);
    }
    EXPECT_EQ(server->ChooseRole(RString("P3")), c.chosen) << c.label;
  }
}

TEST_F(ServerClientStatesTest, ChatReachesThePlayersOfTheChannel) {
  for (int32_t player : {5, 6}) server->AddPlayerInfo(player, false, RString("x"));
  // 3 sends; 4 is of his side, group and vehicle, 5 of his side and
  // another group and leads it, 6 of another side.
  AddRole(0, 3, 1, 1), AddRole(0, 4, 1, 1), AddRole(0, 5, 2, 1).leader = true, AddRole(1, 6, 1, 1);
  // Takes player 5 out of the voice recipients: the side channel reaches 4 and 5 by text but just
  // 4 by voice.
  Info(5).voiceId = 0;
  struct Case {
    int32_t channel;
    bool voice;
    std::vector<int32_t> to;
  };
  // The sender is in none of the lists. The global channel also reaches player 2, who has no role,
  // while the side, leader and vehicle channels go by the roles.
  const Case cases[] = {
      {CCGlobal, false, {2, 4, 5, 6}}, {CCSide, false, {4, 5}}, {2, false, {5}},
      {CCVehicle, false, {4}},         {5, false, {}},          {CCSide, true, {4}},
  };
  for (const Case &c : cases) {
    AutoArray<int32_t> list;
    server->GetChatRecipients(list, c.channel, 3, c.voice);
    EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), c.to) << c.channel << " " << c.voice;
  }
  // Side 4 reaches nobody on the side channel.
  server->GetRoles()[0].side = 4;
  AutoArray<int32_t> list;
  server->GetChatRecipients(list, CCSide, 3, false);
  EXPECT_EQ(list.Size(), 0);

  // Units are matched with the players' person ids, so naming this id leads to player 4 without a
  // look at his role.
  Info(4).person = NetworkId{5, 9};
  AutoArray<NetworkId> units;
  units.Add(NetworkId{5, 9});
  server->GetUnitRecipients(list, units, 3, false);
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), (std::vector<int32_t>{4}));
}

// Once the sender counts as dead or away, the group channel no longer goes by the groups: player 2
// has no role and still receives the text. The sender is again left out, although he is away
// himself.
TEST_F(ServerClientStatesTest, ADeadSenderOnTheGroupChannelReachesOnlyTheDeadOrAway) {
  AddRole(0, 3, 1, 1), AddRole(0, 4, 1, 2);
  // 3 and 2 are not in the briefing or the game: away; 4 reads the briefing
  // but has no unit record: away too.
  Info(4).clientState = NCSBriefingRead;
  AutoArray<int32_t> list;
  server->GetChatRecipients(list, 3, 3, false);
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), (std::vector<int32_t>{2, 4}));
  EXPECT_TRUE(server->IsDeadOrAway(Info(4)));
  Info(4).clientState = NCSGameLoaded;
  EXPECT_TRUE(server->IsDeadOrAway(Info(4)));
}

} // namespace

namespace {

class ServerLateJoinerTest : public ServerClientStatesTest {
protected:
  // A record whose creation is a message of its type, or a plain object
  // message for a type without a data class of its own.
  NetworkServer::ObjectInfo *Record(int32_t id, int32_t type) {
    // release gives up the created message and the Ref takes it over, so it has one owner at a
    // time. The result is null for a type without a class, and the next line covers that case.
    Ref<NetworkMessage> creation(server->CreateMessage(type).release());
    if (!creation) creation = new NetworkMessageNetworkObject;
    return server->CreateObjectInfo(NetworkId{4, id}, 4, creation, type);
  }
};

TEST_F(ServerLateJoinerTest, AJoinerGetsTheObjectsInTypeOrderThenTheUpdatesAndTheKeptMessages) {
  // Stored in an order the replay must change. (The brains and units go
  // last, as fresh copies of their type's message.)
  Record(2, NMTCreateAISubgroup);
  // The pointer is kept so that updates can be attached below, and so that the sent creation can
  // be compared with the stored one.
  NetworkServer::ObjectInfo *vehicle = Record(3, NMTCreateVehicle);
  Record(4, NMTCreateCommand);
  Record(5, NMTCreateAIGroup);
  Record(6, NMTCreateAICenter);
  // The generic update is replayed to the joiner. The position update set after it has the type
  // NMTUpdateClientInfoDpid and does not appear in the expected queue.
  vehicle->current[NMCUpdateGeneric] = {NMTUpdateVehicle, 4, Ref<NetworkMessage>(server->CreateMessage(NMTUpdateVehicle).release())};
  vehicle->current[NMCUpdatePosition] = {NMTUpdateClientInfoDpid, 4,
                                         Ref<NetworkMessage>(server->CreateMessage(NMTUpdateClientInfoDpid).release())};
  server->AddInitMessage(NMTPublicVariable, server->CreateMessage(NMTPublicVariable).release());
  server->SetServerState(NSSPlaying);
  Info(3).clientState = NCSMissionAsked;
  Clear();

  server->OnClientStateChanged(3, NCSRoleAssigned);
  // Looks for a failed check of this condition in what the clock recorded. The player starts at
  // NCSMissionAsked, so he must have been moved on to NCSMissionReceived before the objects are
  // sent.
  EXPECT_FALSE(clock.Reported("info->clientState == NCSMissionReceived"));
  EXPECT_EQ(Queued(3), (std::vector<int32_t>{NMTClientState, NMTMissionStats, NMTCreateVehicle, NMTCreateAICenter,
                                             NMTCreateAIGroup, NMTCreateAISubgroup, NMTUpdateVehicle,
                                             NMTPublicVariable, NMTClientState}));
  const auto *stats = dynamic_cast<const NetworkMessageMissionStats *>(Info(3)._messageQueue[1].message.GetRef());
  ASSERT_NE(stats, nullptr);
  // Both numbers equal the count of object records, not of messages: five records stand against
  // four creations and one update in the queue, where the command is missing.
  EXPECT_EQ(stats->toCreate, 5);
  EXPECT_EQ(stats->toUpdate, 5);
  // The joiner gets the stored creation message itself and not a copy, so the queue and the record
  // share one object.
  EXPECT_EQ(Info(3)._messageQueue[2].message.GetRef(), vehicle->creation.GetRef());
  EXPECT_EQ(Info(3).clientState, NCSGameLoaded);
  EXPECT_TRUE(Info(3).joinPending) << "the game runs: the unit is chosen later";
}

TEST_F(ServerLateJoinerTest, APlayerWithAUnitRecordInTheBriefingIsNotAway) {
  Info(3).clientState = NCSBriefingRead;
  Info(3).unit = NetworkId{4, 1};
  EXPECT_TRUE(server->IsDeadOrAway(Info(3))) << "no record of his unit";
  // Record builds the id {4, 1}, the same as the player's unit above, so from here on the lookup
  // succeeds.
  NetworkServer::ObjectInfo *unit = Record(1, NMTCreateAIUnit);
  EXPECT_FALSE(server->IsDeadOrAway(Info(3))) << "no full update yet";
  // A full update of another kind says nothing of the life state.
  unit->current[NMCUpdateGeneric] = {NMTUpdateVehicle, 4,
                                     Ref<NetworkMessage>(server->CreateMessage(NMTUpdateVehicle).release())};
  EXPECT_FALSE(server->IsDeadOrAway(Info(3)));
  // The unit is unchanged and just the client state differs: a player who has loaded but not read
  // the briefing is away whatever his unit says.
  Info(3).clientState = NCSGameLoaded;
  EXPECT_TRUE(server->IsDeadOrAway(Info(3)));

  // Alive in the briefing, he is left out of a dead sender's group chat.
  Info(3).clientState = NCSBriefingRead;
  AddRole(0, 3, 1, 1), AddRole(0, 4, 1, 1);
  AutoArray<int32_t> list;
  // Player 4 has no unit record and counts as away, so his text goes to the others who are dead or
  // away. That is player 2, while 3 is in the same group but alive.
  server->GetChatRecipients(list, 3, 4, false);
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), (std::vector<int32_t>{2}));
  // Player 3 is alive, so the ordinary rule by group applies and reaches 4. The list still holds
  // the 2 from the call before, which must be dropped first.
  server->GetChatRecipients(list, 3, 3, false);
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), (std::vector<int32_t>{4}));
}

} // namespace

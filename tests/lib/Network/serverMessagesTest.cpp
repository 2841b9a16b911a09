/*
 * Hands messages to a NetworkServer through HandleMessage, as if a peer had sent them, and checks
 * what the server relays, keeps, changes or reports. RelayServer records calls of the server's
 * virtual methods and, for sends and updates, passes them on to the real code. The common fixture
 * gives it player 2, the bot client, and players 5 and 6, whose client states decide who receives
 * what; ServerClock gathers the logged and reported lines. Recorded lists grow until they are
 * cleared, so a test clears them after its preparations and between its cases. Further fixtures
 * add a working folder, a configuration with weapon types, or a data folder for uploads.
 */
#include <gtest/gtest.h>


#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "tests/support/runProgram.hpp"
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

// The pointer holds no reference. It serves to compare identity, or to read a message that
// something else, such as a Ref of the test, keeps alive.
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
  // Recorded before the real send, so an attempt counts whatever the server then makes of it.
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    sent.push_back({to, type, message, flags});
    return NetworkServer::SendNetworkMessage(to, message, type, flags);
  }
  // The delay lets the dispatcher measure a slow handler. The default slowType of -1 matches no
  // type that the tests send.
  bool HandleByType(int32_t from, NetworkMessage *message, int32_t type) override {
    if (type == slowType) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return NetworkServer::HandleByType(from, message, type);
  }
  // The Ref keeps the message for later inspection: the camera test reads one that the server made
  // itself, after HandleMessage has returned.
  ObjectInfo *UpdateObject(const NetworkId &id, int32_t from, NetworkMessage *message, int32_t type,
                           int32_t cls) override {
    updates.push_back({type, Ref<NetworkMessage>(message)});
    updateCalls.push_back({id.id, cls});
    return NetworkServer::UpdateObject(id, from, message, type, cls);
  }
  int32_t SendUpdate(NetworkPlayerInfo &to, ObjectInfo *info, int32_t cls, int32_t flags) override {
    sendUpdates.push_back({to.dpid, cls});
    return NetworkServer::SendUpdate(to, info, cls, flags);
  }
  // Replaces the server's own judgement by a flag, so a test can choose the answer without
  // building a person for the player.
  bool IsDeadOrAway(const NetworkPlayerInfo &info) override { return deadOrAway; }
  // Noted before the server reacts, so the signature test can count the verdicts by the growth of
  // this list.
  void OnHackedData(int32_t player, const RString &file) override {
    hacked.push_back(player);
    NetworkServer::OnHackedData(player, file);
  }
  bool Called(const std::string &call) const { return Calls(call) > 0; }
  // Compares whole entries, so "KickOff 5 1" does not count "KickOff 5 0". Each comparison adds 0
  // or 1.
  int Calls(const std::string &call) const {
    int n = 0;
    for (int i = 0; i < GetOperationCalls().Size(); ++i) n += call == GetOperationCalls()[i].Data();
    return n;
  }
  std::vector<SentMessage> sent;
  std::vector<std::pair<int32_t, Ref<NetworkMessage>>> updates;
  std::vector<int32_t> hacked;
  // {object id, class} of each update taken, {player, class} of each update sent.
  std::vector<std::pair<int32_t, int32_t>> updateCalls, sendUpdates;
  int32_t slowType = -1;
  bool deadOrAway = false;
};

class ServerMessagesTest : public ::testing::Test {
protected:
  ServerClock clock;

  // The temporary name is set before the server is made. Some tests call SetUp again within a loop
  // to get a new server, so it must stay repeatable.
  void SetUp() override {
    SetNetworkTmpName("TmpMsg");
    UseServer(std::make_unique<RelayServer>(nullptr, RString("t"), RString(), 32, 0));
  }
  // The server of the test with the bot client and two players.
  void UseServer(std::unique_ptr<RelayServer> made) {
    // The assignment destroys the server before it. Clearing the sends at the end leaves a test
    // with its own messages alone.
    server = std::move(made);
    for (int32_t player : {2, 5, 6}) server->AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
    server->sent.clear();
  }
  // The server ends first, while the temporary name it was made under is still set.
  void TearDown() override {
    server.reset();
    SetNetworkTmpName(RString());
  }
  // Writes the states straight into the records, without the messages by which a client would
  // reach them. The order is bot client, player 5, player 6, all of which must exist.
  void States(int32_t bot, int32_t five, int32_t six) {
    server->GetPlayerInfo(2)->clientState = bot;
    server->GetPlayerInfo(5)->clientState = five;
    server->GetPlayerInfo(6)->clientState = six;
  }
  // Gives the receivers in the order of sending and keeps repeats, so an expected {2, 6} also
  // rules out a second copy to either.
  std::vector<int32_t> Receivers(int32_t type) const {
    std::vector<int32_t> to;
    for (const SentMessage &s : server->sent)
      if (s.type == type) to.push_back(s.to);
    return to;
  }
  // Moves the new message from its unique_ptr to reference counting, because HandleMessage may
  // hand the same object to several queues.
  Ref<NetworkMessage> Make(int32_t type) { return Ref<NetworkMessage>(server->CreateMessage(type).release()); }
  // The data message a message object fills, as a peer would send it.
  Ref<NetworkMessage> Filled(NetworkSimpleObject &object, NetworkMessageClass cls = NMCUpdateGeneric) {
    const int32_t type = object.GetNMType(cls);
    Ref<NetworkMessage> message = Make(type);
    // The final true makes the context a writing one: TransferMsg copies the object's members into
    // the message. With false it would read them from it.
    NetworkMessageContext ctx(message.GetRef(), server->GetFormat(type), cls, true);
    ctx.SetComponent(server.get());
    EXPECT_EQ(object.TransferMsg(ctx), TMOK);
    return message;
  }

  std::unique_ptr<RelayServer> server;
};

TEST_F(ServerMessagesTest, DispatchLogsBadFormatsUnhandledTypesAndSlowHandlers) {
  Ref<NetworkMessage> chat = Make(NMTChat);
  // A well-formed chat under a number without a format. The format is looked up by the number
  // passed in, not by the object's class, so the message is refused with a report.
  server->HandleMessage(5, chat.GetRef(), 240);
  EXPECT_TRUE(clock.Reported("Server: Bad message 240(Type_240) format"));
  EXPECT_FALSE(clock.Logged("Warn:"));

  // This type has a message class, so creating it succeeds, but the server has no handler for it
  // when it comes from a user.
  Ref<NetworkMessage> plain = Make(NMTServerState);
  ASSERT_NE(plain.GetRef(), nullptr);
  server->HandleMessage(5, plain.GetRef(), NMTServerState);
  EXPECT_TRUE(clock.Reported("Server: Unhandled user message Type_4"));

  // The handler now sleeps 20 ms, long enough for the dispatcher to log the time spent along with
  // the number of the type.
  server->slowType = NMTChat;
  server->HandleMessage(5, chat.GetRef(), NMTChat);
  EXPECT_TRUE(clock.Logged(" ms spent, NMT=12"));

  // The server makes this type itself for a dead player's camera; arriving from a client it ends
  // in an assertion, whose report names the source file.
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
  // Each type has its own least state. A public variable reaches player 6 at NCSGameLoaded, a
  // cargo change not before NCSBriefingRead; voice needs NCSConnected, which NCSCreated does not
  // meet. Player 5 would qualify by state but is the sender, so no row lists him.
  const Case cases[] = {
      {NMTPublicVariable, NCSMissionReceived, NCSConnected, {2}, NMFGuaranteed},
      {NMTPublicVariable, NCSBriefingRead, NCSGameLoaded, {2, 6}, NMFGuaranteed},
      {NMTAddWeaponCargo, NCSBriefingRead, NCSGameLoaded, {2}, NMFGuaranteed},
      {NMTRemoveMagazineCargo, NCSBriefingRead, NCSBriefingRead, {2, 6}, NMFGuaranteed},
      {NMTMarkerDelete, NCSGameLoaded, NCSMissionReceived, {2}, NMFGuaranteed},
      {NMTVoiceOn, NCSConnected, NCSCreated, {2}, NMFGuaranteed},
      {NMTMissionParams, NCSConnected, NCSConnected, {2, 6}, NMFGuaranteed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    server->sent.clear();
    // Some of these types are also kept for players who join later, so the list is emptied to keep
    // the rows independent.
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

TEST_F(ServerMessagesTest, EffectsWaitInTheDelayedListsOfThePlayersInTheGame) {
  for (const int32_t type : {NMTFireWeapon, NMTExplosionDamageEffects}) {
    SCOPED_TRACE(type);
    // The first type leaves an entry with the bot client; without this the second pass would find
    // two.
    for (NetworkPlayerInfo &player : server->GetPlayers()) player.delayedMessages.Clear();
    server->sent.clear();
    States(NCSBriefingRead, NCSBriefingRead, NCSGameLoaded);
    Ref<NetworkMessage> message = Make(type);
    server->HandleMessage(5, message.GetRef(), type);
    // Nothing goes at once; the send loop relays the effect when it ranks.
    EXPECT_TRUE(server->sent.empty());
    // The entry refers to the received object itself, not to a copy, and carries its type, so the
    // send loop has both when it picks the effect.
    const AutoArray<Ref<DelayedMessageInfo>> &bot = server->GetPlayerInfo(2)->delayedMessages;
    ASSERT_EQ(bot.Size(), 1);
    EXPECT_EQ(bot[0]->message.GetRef(), message.GetRef());
    EXPECT_EQ(bot[0]->type, type);
    EXPECT_EQ(server->GetPlayerInfo(5)->delayedMessages.Size(), 0); // the sender
    EXPECT_EQ(server->GetPlayerInfo(6)->delayedMessages.Size(), 0); // still loading
  }
}

// Both kinds are sent twice, to show the two ways of keeping. A cargo change adds to what went
// before, so each one must be kept; a variable has one current value, so a later message for the
// same variable takes the earlier one's place.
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
  EXPECT_EQ(variables, 1); // the second value of the variable replaces the first

  auto params = Ref<NetworkMessage>(new NetworkMessageMissionParams);
  static_cast<NetworkMessageMissionParams *>(params.GetRef())->param1 = 3;
  static_cast<NetworkMessageMissionParams *>(params.GetRef())->param2 = 7;
  // Besides being relayed, the two parameters are stored in the server itself.
  server->HandleMessage(5, params.GetRef(), NMTMissionParams);
  EXPECT_EQ(server->GetMissionParam1(), 3);
  EXPECT_EQ(server->GetMissionParam2(), 7);
}

TEST_F(ServerMessagesTest, ChatByChannelAndUnits) {
  States(NCSConnected, NCSConnected, NCSConnected);
  // The creator 5 in the id is not the player: the person counts as player 6's because his record
  // names it.
  server->GetPlayerInfo(6)->person = NetworkId{5, 9};
  auto *chat = new NetworkMessageChat;
  Ref<NetworkMessage> hold(chat);
  chat->units.Add(NetworkId{5, 9});

  // Channel 0 ignores the units: everybody but the sender gets the chat, with an extra flag bit of
  // 2 beside the guaranteed one.
  chat->channel = 0;
  server->HandleMessage(5, chat, NMTChat);
  EXPECT_EQ(Receivers(NMTChat), (std::vector<int32_t>{2, 6}));
  EXPECT_EQ(server->sent[0].flags, NMFGuaranteed | 2);

  server->sent.clear();
  chat->channel = 2;
  server->SetServerState(NSSPlaying);
  // Cleared once more to drop whatever the change of state sent, so that sent[0] is the chat.
  server->sent.clear();
  // On channel 2 the units decide, and 5:9 leads to player 6 alone. The extra flag bit is gone as
  // well.
  server->HandleMessage(5, chat, NMTChat);
  EXPECT_EQ(Receivers(NMTChat), (std::vector<int32_t>{6}));
  EXPECT_EQ(server->sent[0].flags, NMFGuaranteed);

  // A radio chat context that holds a chat stops after the assertion.
  server->sent.clear();
  // The same chat object under the radio type: the cast to the radio class gives null, so the
  // handler reports its assertion and relays nothing.
  server->HandleMessage(5, chat, NMTRadioChat);
  EXPECT_TRUE(server->sent.empty());
  EXPECT_TRUE(clock.Reported("dynamic_cast<NetworkMessageRadioChat *>(ctx.GetNetworkMessage())"));

  // Radio chat reaches the players whose person is among its units.
  auto *radio = new NetworkMessageRadioChat;
  Ref<NetworkMessage> holdRadio(radio);
  radio->channel = 3;
  radio->units.Add(NetworkId{5, 9});
  server->sent.clear();
  server->HandleMessage(5, radio, NMTRadioChat);
  EXPECT_EQ(Receivers(NMTRadioChat), (std::vector<int32_t>{6}));
}

TEST_F(ServerMessagesTest, ObjectLifeRecordsRelaysAndDeletes) {
  States(NCSMissionReceived, NCSMissionReceived, NCSConnected);
  Ref<NetworkMessage> create = Make(NMTCreateVehicle);
  NetworkMessageContext ctx(create.GetRef(), server->GetFormat(NMTCreateVehicle), NMCCreate, true);
  int32_t creator = 5, id = 40;
  ASSERT_EQ(ctx.Transfer("objectCreator", creator), TMOK);
  ASSERT_EQ(ctx.Transfer("objectId", id), TMOK);

  // The state of the server has not reached NSSLoadingGame yet, so neither a record nor a relay
  // may come of this message. The same object is accepted once the state is set below.
  server->HandleMessage(5, create.GetRef(), NMTCreateVehicle);
  EXPECT_EQ(server->FindObjectInfo(NetworkId{5, 40}), nullptr); // before "LOADING GAME": dropped
  EXPECT_TRUE(server->sent.empty());

  server->SetServerState(NSSLoadingGame);
  server->sent.clear();
  server->HandleMessage(5, create.GetRef(), NMTCreateVehicle);
  const NetworkServer::ObjectInfo *info = server->FindObjectInfo(NetworkId{5, 40});
  ASSERT_NE(info, nullptr);
  // The sender becomes the owner. Player 6 gets no copy, because he is only connected and has no
  // mission yet.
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
  // Player 6 sends an object whose id names creator 5. Ownership follows the sender, so 5:41
  // belongs to player 6, which is what the deletion below relies on.
  server->HandleMessage(6, command.GetRef(), NMTCreateVehicle);
  ASSERT_NE(server->FindObjectInfo(NetworkId{5, 41}), nullptr) << ::testing::PrintToString(clock.errors);
  server->sent.clear();
  Ref<NetworkMessage> deletion = Make(NMTDeleteCommand);
  NetworkMessageContext deleteCtx(deletion.GetRef(), server->GetFormat(NMTDeleteCommand), NMCCreate, true);
  deleteCtx.Transfer("creator", creator);
  deleteCtx.Transfer("id", commandId);
  // Raised so that his state would let him receive the deletion; his absence from the receivers is
  // then due to his being the owner, not to his state.
  server->GetPlayerInfo(6)->clientState = NCSMissionReceived;
  server->HandleMessage(5, deletion.GetRef(), NMTDeleteCommand);
  EXPECT_EQ(Receivers(NMTDeleteCommand), (std::vector<int32_t>{2, 5}));
  // The record must go together with the relay, or later messages would still find an owner for
  // 5:41.
  EXPECT_EQ(server->FindObjectInfo(NetworkId{5, 41}), nullptr);
}

TEST_F(ServerMessagesTest, AGuaranteedTransportUpdateReachesEverybodyAndFollowsItsDriver) {
  States(NCSMissionReceived, NCSMissionReceived, NCSConnected);
  server->SetServerState(NSSPlaying);
  // Records without a creation message, as null and -1 say, are enough here, since only ids and
  // owners matter.
  server->CreateObjectInfo(NetworkId{5, 20}, 5, nullptr, -1); // the transport
  server->CreateObjectInfo(NetworkId{6, 21}, 6, nullptr, -1); // a driver of player 6
  struct Case {
    NetworkId driver;
    int32_t owner;
  };
  const Case cases[] = {{{6, 99}, 5}, {{6, 21}, 6}}; // an unknown driver keeps the owner
  for (const Case &c : cases) {
    SCOPED_TRACE(c.driver.id);
    // The second row moves the transport to player 6, so the owner is put back for each row.
    server->FindObjectInfo(NetworkId{5, 20})->owner = 5;
    Ref<NetworkMessage> update = Make(NMTUpdateTransport);
    ASSERT_NE(update.GetRef(), nullptr);
    NetworkMessageContext ctx(update.GetRef(), server->GetFormat(NMTUpdateTransport), NMCCreate, true);
    int32_t creator = 5, id = 20;
    // The guaranteed flag makes the server pass the update on at once, so the sends can be checked
    // right after HandleMessage.
    bool guaranteed = true;
    NetworkId driver = c.driver;
    ASSERT_EQ(ctx.Transfer("objectCreator", creator), TMOK);
    ASSERT_EQ(ctx.Transfer("objectId", id), TMOK);
    ASSERT_EQ(ctx.Transfer("guaranteed", guaranteed), TMOK);
    ASSERT_EQ(ctx.Transfer("driver", driver), TMOK);
    server->HandleMessage(5, update.GetRef(), NMTUpdateTransport);
    // Every other "MISSION RECEIVED" player; a new owner gets every class.
    const std::vector<std::pair<int32_t, int32_t>> moved{{2, 0}, {6, 0}, {6, 1}, {6, 2}}, kept{{2, 0}};
    EXPECT_EQ(server->sendUpdates, c.owner == 6 ? moved : kept);
    server->sendUpdates.clear();
    EXPECT_EQ(server->FindObjectInfo(NetworkId{5, 20})->owner, c.owner);
  }
}

TEST_F(ServerMessagesTest, ASetRoleIndexOfAClassWithoutTheItemChangesNothingAndIsRelayed) {
  States(NCSGameLoaded, NCSGameLoaded, NCSGameLoaded);
  server->SetServerState(NSSLoadingGame);
  Ref<NetworkMessage> vehicle = Make(NMTCreateVehicle);
  // The record's creation message is that of a vehicle and has no role index. The server finds
  // nothing to write the 3 into and must go on to relay the message.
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
  // The position picks the object that is asked: 5 names the turret 5:2, 0 the vehicle. The first
  // row sends the request back to its own sender, because ownership alone decides and the sender
  // is not left out.
  const Case cases[] = {
      {5, {6, 1}, NSSPlaying, {5}, false},   // to the turret's owner, the sender itself
      {0, {6, 1}, NSSPlaying, {6}, false},   // to the vehicle's owner
      {0, {6, 9}, NSSPlaying, {}, true},     // unknown: dropped with a line
      {0, {6, 9}, NSSBriefing, {}, true},
      {0, {6, 9}, NSSDebriefing, {}, false}, // the line only while loading, in briefing or playing
  };
  for (const Case &c : cases) {
    // Tells the rows apart in a failure: 5 * 100 + 1 = 501 for the turret row, 9 for a row with
    // the unknown vehicle.
    SCOPED_TRACE(c.position * 100 + c.vehicle.id);
    server->SetServerState(c.state);
    // Comes after SetServerState, so that messages caused by the change of state do not count as
    // relays.
    server->sent.clear();
    clock.errors.clear();
    auto *ask = new NetworkMessageAskForGetIn;
    Ref<NetworkMessage> hold(ask);
    ask->position = c.position;
    ask->vehicle = c.vehicle;
    ask->turret = NetworkId{5, 2};
    server->HandleMessage(5, ask, NMTAskForGetIn);
    EXPECT_EQ(Receivers(NMTAskForGetIn), c.receivers);
    // Checked for equality, so the line must also be absent: when the vehicle is known, and while
    // debriefing, when an unknown one is dropped in silence.
    EXPECT_EQ(clock.Reported("Server: Object 6:9 not found (message 26)"), c.notFoundLine);
  }
}

TEST_F(ServerMessagesTest, GearRequestsGoToTheOwnerOfTheHolder) {
  server->CreateObjectInfo(NetworkId{6, 4}, 6, nullptr, -1);
  server->CreateObjectInfo(NetworkId{2, 5}, 2, nullptr, -1);
  auto *ask = new NetworkMessageAskWeapon;
  Ref<NetworkMessage> hold(ask);
  // The two holders have different owners on purpose. The request goes to the owner of the object
  // the weapon is taken from, not to the bot client, who owns the one that receives it.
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
  // Object 1:40 has no record. Its creator number 1 marks a part of the map, so the request goes
  // without guarantee to the others in the game, here player 2; player 6 is still loading. With
  // creator 0 nobody gets it. A recorded object goes to its owner with guarantee, even while he
  // loads.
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
  // Links the person 5:10 to its unit 5:11. The message names only the person; the server needs
  // this pair to hand over the unit as well.
  server->GetUnitPersons().Add({NetworkId{5, 10}, NetworkId{5, 11}});
  auto *select = new NetworkMessageSelectPlayer;
  Ref<NetworkMessage> hold(select);
  select->player = 6;
  select->creator = 5;
  select->id = 10;
  select->position = Vector3P(1, 2, 3);
  select->time = 777;
  // The receiver is the player named in the message, not the sender. His record takes the person,
  // the unit, the camera position and the time, and both objects change their owner to him.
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
  // Player 6 shares the public address 100 with the first asker, so both count as being behind the
  // same address and can connect directly. The second asker comes from 200 and needs negotiation.
  server->GetPlayerInfo(6)->publicAddress = 100;
  server->GetPlayerInfo(6)->privateAddress = 61;
  server->GetPlayerInfo(6)->voicePort = 2306;
  // Asks for voice on behalf of a player, whose addresses and port travel in the message. The
  // sends are cleared first, so each ask is checked by itself.
  auto ask = [&](int32_t from, int32_t publicAddr) {
    server->sent.clear();
    auto *message = new NetworkMessageAskConnectVoice;
    Ref<NetworkMessage> hold(message);
    message->publicAddr = publicAddr;
    message->privateAddr = 51;
    message->voicePort = 2305;
    server->HandleMessage(from, message, NMTAskConnectVoice);
  };
  // Each side is told about the other: one message to the asker and then one to player 6.
  ask(5, 100);
  ASSERT_EQ(server->sent.size(), 2u);
  EXPECT_EQ(server->sent[0].type, NMTConnectVoiceDirect);
  EXPECT_EQ(server->sent[0].to, 5);
  EXPECT_EQ(Receivers(NMTConnectVoiceDirect), (std::vector<int32_t>{5, 6}));
  EXPECT_TRUE(NetworkServer::IsIssueRecorded(2)); // the test transport finds no address

  server->GetPlayerInfo(5)->voicePort = 0;
  NetworkServer::ClearIssues();
  // The cookie comes from a seeded source. The test compares just the two sides with each other:
  // equal cookies join them into one negotiation, and different client indices tell them apart.
  server->SetVoiceCookieSeed(7);
  ask(2, 200);
  EXPECT_FALSE(NetworkServer::IsIssueRecorded(2)); // not for the bot client
  std::vector<std::pair<int32_t, int32_t>> negotiations; // {cookie, client index}
  // The asker's queue is read first, which is why negotiations[0] must hold client index 0 and
  // negotiations[1] index 1.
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
  // The recorded issues are static and would otherwise outlive this test's server.
  NetworkServer::ClearIssues();
}

class ServerLoginTest : public ServerMessagesTest {
protected:
  // The ban list is read by a relative name, so each test works in a temporary folder of its own.
  // The current folder belongs to the whole process and is restored in TearDown, before the
  // temporary one is removed.
  void SetUp() override {
    ServerMessagesTest::SetUp();
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    ServerMessagesTest::TearDown();
  }
  // Sends a login in which the message and the transport agree on the player. An empty squad text
  // starts no identity check.
  void Login(int32_t from, const char *id, const char *squad = "") {
    auto *login = new NetworkMessageLogin;
    Ref<NetworkMessage> hold(login);
    login->dpnid = from;
    login->id = id;
    login->name = "N";
    login->squad = squad;
    server->HandleMessage(from, login, NMTLogin);
  }
  // Counts the server time messages queued for a player. The tests take one as the sign that the
  // login went through, and none as the sign that it was refused.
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
  // Refused with reason 1, the ban, and stopped at once: neither a server time nor a pending
  // identity may follow.
  Login(5, "123");
  EXPECT_TRUE(server->Called("KickOff 5 1"));
  EXPECT_EQ(ServerTimes(5), 0);
  EXPECT_EQ(server->GetPendingIdentities().Size(), 0);

  Login(2, "123"); // the bot client is not checked
  EXPECT_EQ(ServerTimes(2), 1);

  // Rewritten without 123 while the server keeps running. Player 6 then gets in with the same id,
  // so the list cannot be a copy from an earlier login.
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
  // The server time goes out although the squad check is still pending, so a slow squad page does
  // not hold up the login.
  EXPECT_EQ(ServerTimes(5), 1);
}

TEST(ServerBanList, IdsAreDigitRunsAndSaturate) {
  const char text[] = "12;x34\n\n99999999999999999999999999999999999999995";
  // sizeof counts the closing null character, so 1 is taken off. The semicolon, the "x" and the
  // blank line separate ids just as a comma would, and the last run is too long for 64 bits.
  const AutoArray<int64_t> ids = NetworkServer::ParseBanList(text, sizeof(text) - 1);
  ASSERT_EQ(ids.Size(), 3);
  EXPECT_EQ(ids[0], 12);
  EXPECT_EQ(ids[1], 34);
  EXPECT_EQ(ids[2], INT64_MAX);
  EXPECT_EQ(NetworkServer::ParsePlayerUid("1234567890123456789012345678901234567890"), INT64_MAX);
  // Takes the digits at the start and stops at the first other character: "42abc7" gives 42, not
  // 427. Without leading digits the result is 0.
  EXPECT_EQ(NetworkServer::ParsePlayerUid("42abc7"), 42);
  EXPECT_EQ(NetworkServer::ParsePlayerUid("abc"), 0);
  // The length limits the reading, not the null character: with 0 the ids in the text are not
  // seen.
  EXPECT_EQ(NetworkServer::ParseBanList(text, 0).Size(), 0);
}

TEST_F(ServerMessagesTest, UploadsStayInTheSendersFolder) {
  struct Case {
    const char *path;
    int32_t size;
    bool accepted;
  };
  // A size of 131072 bytes is still accepted, one more is not. The folder name matches without
  // regard to case. Paths with ".." are judged by where they lead: "P5\..\P6\x" starts in the
  // sender's folder but ends in that of P6.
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
    // A refusal marks player 5 as kicked, and a kicked sender is ignored, so each row starts with
    // a new server.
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
  // The server is that of the last row, whose refused path left player 5 kicked. The path itself
  // is now a good one, so only the kick explains why the request is ignored.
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
  // Type 3 names the player in four bytes, lowest first, so {5, 0, 0, 0} is player 5. Nothing
  // happens when the bot client names himself, when another player sends the command, or when a
  // byte is missing.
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
  // A type that the handler does not know is reported, even when it comes from the bot client.
  command->type = 4;
  server->HandleMessage(2, command, NMTNetworkCommand);
  EXPECT_TRUE(clock.Reported("Network command type"));
}

TEST_F(ServerMessagesTest, AskMissionFileMarksTheSendersFileValid) {
  struct Case {
    int32_t from;
    bool valid;
  };
  // Player 6 says false outright and player 2 says nothing; both must end up without the mark. The
  // message from 9 has to pass without touching another player's record.
  for (const Case &c : {Case{5, true}, Case{6, false}, Case{9, true}}) { // 9 has no record
    auto *ask = new NetworkMessageAskMissionFile;
    Ref<NetworkMessage> hold(ask);
    ask->valid = c.valid;
    server->HandleMessage(c.from, ask, NMTAskMissionFile);
  }
  EXPECT_TRUE(server->GetPlayerInfo(5)->missionFileValid);
  EXPECT_FALSE(server->GetPlayerInfo(6)->missionFileValid);
  EXPECT_FALSE(server->GetPlayerInfo(2)->missionFileValid);
  EXPECT_TRUE(server->sent.empty());
}

TEST_F(ServerMessagesTest, AMapObjectsAnimationIsKeptByObjectAndAnimation) {
  States(NCSBriefingRead, NCSBriefingRead, NCSGameLoaded);
  server->SetServerState(NSSPlaying);
  server->CreateObjectInfo(NetworkId{6, 3}, 6, nullptr, -1);
  struct Case {
    NetworkId vehicle;
    const char *animation;
    std::vector<int32_t> receivers;
    int32_t flags;
    int kept; // kept phases after the message
  };
  // The kept count goes 1, 1, 2, 3, 3, 3. Replacement needs the same object and the same
  // animation; a difference in either adds an entry. Creator 1 marks map objects, which no player
  // owns, so the server has to remember their phase for those who join later.
  const Case cases[] = {
      {{1, 7}, "door", {2}, 0, 1},
      {{1, 7}, "door", {2}, 0, 1},   // replaces the earlier phase of the door
      {{1, 7}, "hatch", {2}, 0, 2},  // another animation of the object
      {{1, 8}, "door", {2}, 0, 3},   // the same animation of another object
      {{0, 0}, "door", {}, 0, 3},    // no object: dropped
      {{6, 3}, "door", {6}, NMFGuaranteed, 3}, // an object a player owns: to him, not kept
  };
  // Holds every message until the end, so that no address can be used again and the identity check
  // after the loop stays meaningful.
  std::vector<Ref<NetworkMessage>> messages;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.vehicle.id) + c.animation);
    server->sent.clear();
    auto *ask = new NetworkMessageAskForAnimationPhase;
    messages.emplace_back(ask);
    ask->vehicle = c.vehicle;
    ask->animation = c.animation;
    server->HandleMessage(5, ask, NMTAskForAnimationPhase);
    EXPECT_EQ(Receivers(NMTAskForAnimationPhase), c.receivers);
    for (const SentMessage &sent : server->sent) EXPECT_EQ(sent.flags, c.flags);
    int kept = 0;
    for (const NetworkQueuedMessage &m : server->GetInitMessages()) kept += m.type == NMTAskForAnimationPhase;
    EXPECT_EQ(kept, c.kept);
  }
  EXPECT_EQ(server->GetInitMessages()[0].message.GetRef(), messages[1].GetRef()); // the later phase stays

  // A destructed map object is kept either way, relayed only when it goes now.
  for (const bool now : {false, true}) {
    SCOPED_TRACE(now);
    server->sent.clear();
    auto *destructed = new NetworkMessageStaticObjectDestructed;
    Ref<NetworkMessage> hold(destructed);
    destructed->object = NetworkId{1, 9};
    destructed->now = now;
    server->HandleMessage(5, destructed, NMTStaticObjectDestructed);
    EXPECT_EQ(Receivers(NMTStaticObjectDestructed), now ? std::vector<int32_t>{2} : std::vector<int32_t>{});
    int kept = 0;
    for (const NetworkQueuedMessage &m : server->GetInitMessages()) kept += m.type == NMTStaticObjectDestructed;
    EXPECT_EQ(kept, 1);
  }
}

// Stand-ins for the data classes of the AI structure's messages, with the
// items the server keeps current in the creation messages.
class KeptStructureMessage : public NetworkMessageNetworkObject {
public:
  // One class serves all four types. The type number given here is what GetNMType answers, and it
  // decides by which format the members are read.
  explicit KeptStructureMessage(int32_t type) : type(type) {}
  int32_t GetNMType() const override { return type; }
  size_t GetSize() const override { return sizeof(*this); }
  int32_t type;
  NetworkId group, subgroup, person;
  AutoArray<NetworkId> units;
};

// A server that knows the stand-ins as the subgroup (81, 82) and unit (85,
// 86) types.
class KeptStructureServer : public RelayServer {
public:
  // Builds one format for each type: first the items of a network object, then those of the list.
  // An item takes part only if the format names it, so 86 has a person but no group.
  KeptStructureServer() : RelayServer(nullptr, RString("t"), RString(), 32, 0) {
    const std::map<int32_t, std::vector<std::pair<const char *, NetworkDataType>>> items = {
        {81, {{"group", NDTRef}}},
        {82, {{"group", NDTRef}, {"units", NDTRefArray}}},
        {85, {{"subgroup", NDTRef}, {"person", NDTRef}}},
        {86, {{"person", NDTRef}}},
    };
    for (const auto &[type, list] : items) {
      NetworkMessageFormat &format = formats[type];
      NetworkMessageNetworkObject::CreateFormat(format);
      NetworkMessageNetworkObject::BindMembers(format);
      for (const auto &[name, dataType] : list)
        if (dataType == NDTRef)
          format.Add(name, dataType, NCTNone, NetworkValue(NetworkId{}));
        else
          format.Add(name, dataType, NCTNone, NetworkValue(AutoArray<NetworkId>()));
      // Binds item names to members of the class. All four are bound for every type, although a
      // format such as 81 contains just the group.
      format.SetItemOffset("group", &KeptStructureMessage::group);
      format.SetItemOffset("subgroup", &KeptStructureMessage::subgroup);
      format.SetItemOffset("person", &KeptStructureMessage::person);
      format.SetItemOffset("units", &KeptStructureMessage::units);
    }
  }
  // Answers for the four added types first and leaves the rest to the real server. The addresses
  // stay valid, since the entries of a std::map do not move when others are added.
  const NetworkMessageFormat *GetFormat(int32_t type) const override {
    const auto found = formats.find(type);
    return found != formats.end() ? &found->second : RelayServer::GetFormat(type);
  }
  // Must cover the same types as GetFormat: a message of another class would not have the members
  // that the bound offsets point to.
  std::unique_ptr<NetworkMessage> CreateMessage(int32_t type) const override {
    if (formats.count(type)) return std::make_unique<KeptStructureMessage>(type);
    return RelayServer::CreateMessage(type);
  }
  std::map<int32_t, NetworkMessageFormat> formats;
};

TEST_F(ServerMessagesTest, UpdatesKeepTheCreationMessagesOfSubgroupsAndUnitsCurrent) {
  auto kept = std::make_unique<KeptStructureServer>();
  // Taken before the pointer is moved. The object itself stays where it is, so the reference holds
  // after UseServer.
  KeptStructureServer &structure = *kept;
  UseServer(std::move(kept));
  server->SetServerState(NSSLoadingGame);
  // Plain pointers to the creation messages that the records now own. The test reads them later to
  // see what the server wrote, so they are valid only as long as the records are.
  auto *subgroup = new KeptStructureMessage(81);
  subgroup->group = NetworkId{5, 1};
  auto *unit = new KeptStructureMessage(85);
  unit->person = NetworkId{5, 60};
  server->CreateObjectInfo(NetworkId{5, 50}, 5, subgroup, 81);
  server->CreateObjectInfo(NetworkId{5, 51}, 5, unit, 85);
  // A unit record whose creation message is of a class without the items.
  server->CreateObjectInfo(NetworkId{5, 52}, 5, server->CreateMessage(NMTCreateVehicle).release(), NMTCreateVehicle);
  ASSERT_NE(structure.GetFormat(82), nullptr);

  auto *update = new KeptStructureMessage(82);
  Ref<NetworkMessage> hold(update);
  update->objectCreator = 5, update->objectId = 50;
  update->group = NetworkId{5, 2};
  update->units.Add(NetworkId{5, 51});
  update->units.Add(NetworkId{5, 52});
  update->units.Add(NetworkId{5, 99});
  // The update moves subgroup 5:50 to group 5:2 and lists three units. 5:51 gets 5:50 as its
  // subgroup, 5:52 has no item to take it and is passed over without a report, and 5:99 has no
  // record and is reported. One bad unit does not stop the others.
  server->HandleMessage(5, update, 82);
  EXPECT_EQ(subgroup->group, (NetworkId{5, 2}));
  EXPECT_EQ(unit->subgroup, (NetworkId{5, 50}));
  EXPECT_TRUE(clock.Reported("Unit 5:99 not found, cannot update"));
  EXPECT_FALSE(clock.Reported("Unit 5:52 not found"));

  struct Case {
    NetworkId object;
    NetworkId person;
    bool logged;
    NetworkId keptPerson;
  };
  // The rows build on each other: the first changes the person from 5:60 to 5:61, so the same
  // message again finds nothing new and logs nothing. The third concerns 5:52 and must leave the
  // person of 5:51 alone.
  const Case cases[] = {
      {{5, 51}, {5, 61}, true, {5, 61}},
      {{5, 51}, {5, 61}, false, {5, 61}}, // the same person again: no line
      {{5, 52}, {5, 62}, false, {5, 61}}, // no person item: nothing written
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.object.id);
    clock.logs.clear();
    auto *person = new KeptStructureMessage(86);
    Ref<NetworkMessage> holdPerson(person);
    person->objectCreator = c.object.creator, person->objectId = c.object.id;
    person->person = c.person;
    server->HandleMessage(5, person, 86);
    EXPECT_EQ(clock.Logged("*** AIUnit::_person updated (5:60 -> 5:61) for unit 5:51"), c.logged);
    EXPECT_EQ(unit->person, c.keptPerson);
  }
}

TEST_F(ServerMessagesTest, TheCameraOfADeadOrAbsentPlayerGoesOutWithHisId) {
  // Sends a camera update of player 5 for object 5:30. The x value tells which update was stored
  // last.
  auto camera = [&](int32_t time, float x) {
    auto *info = new NetworkMessageUpdateClientInfo;
    Ref<NetworkMessage> hold(info);
    info->objectCreator = 5, info->objectId = 30;
    info->cameraPosition = Vector3P(x, 2, 3);
    info->time = time;
    server->HandleMessage(5, info, NMTUpdateClientInfo);
  };
  const NetworkPlayerInfo &five = *server->GetPlayerInfo(5);
  camera(100, 1); // stored; before "LOADING GAME" nothing else
  EXPECT_EQ(five.cameraTime, 100);
  EXPECT_FLOAT_EQ(five.cameraPosition.X(), 1);
  // Time 50 lies before the stored 100, so a message that arrives late must not move the camera
  // back: x stays 1, not 9.
  camera(50, 9); // older than the stored camera
  EXPECT_FLOAT_EQ(five.cameraPosition.X(), 1);

  server->SetServerState(NSSLoadingGame);
  camera(200, 4); // alive: only stored
  EXPECT_FLOAT_EQ(five.cameraPosition.X(), 4);
  EXPECT_TRUE(server->updates.empty());
  EXPECT_EQ(server->FindObjectInfo(NetworkId{5, 30}), nullptr);

  // From here the camera also goes on to the others. The server makes a message of the type that
  // carries the player's id, passes it to UpdateObject with class 1, and thereby gets a record of
  // 5:30 owned by player 5.
  server->deadOrAway = true;
  camera(300, 5);
  ASSERT_EQ(server->updates.size(), 1u);
  EXPECT_EQ(server->updates[0].first, NMTUpdateClientInfoDpid);
  const auto *sent = dynamic_cast<const NetworkMessageUpdateClientInfoDpid *>(server->updates[0].second.GetRef());
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->dpnid, 5);
  EXPECT_FLOAT_EQ(sent->cameraPosition.X(), 5);
  EXPECT_EQ(sent->objectId, 30);
  // A camera position is soon replaced by the next one, so it goes without guarantee.
  EXPECT_FALSE(sent->guaranteed);
  EXPECT_EQ(server->updateCalls, (std::vector<std::pair<int32_t, int32_t>>{{30, 1}}));
  ASSERT_NE(server->FindObjectInfo(NetworkId{5, 30}), nullptr);
  EXPECT_EQ(server->FindObjectInfo(NetworkId{5, 30})->owner, 5);
}

// M_30 inherits its entries from Plain and adds only the number of rounds. The rifle and the
// pistol need no more than their class names here.
const char *const ServerPoolConfig = R"(
class CfgWeapons { class Rifle {}; class Pistol {}; };
class CfgMagazines {
  class Plain {
    scope = 2; picture = ""; displayName = ""; nameSound = ""; class Library { libTextDesc = ""; };
    type = 0; maxLeadSpeed = 0; initSpeed = 0; reloadAction = ""; modelSpecial = ""; ammo = "";
  };
  class M_30 : Plain { count = 30; };
};
)";

// The weapon and magazine types outlive the server and its queued messages.
class ServerPoolTest : public ServerMessagesTest {
protected:
  void SetUp() override {
    ServerMessagesTest::SetUp();
    // Parsed before a test asks WeaponTypes or MagazineTypes for a type, since those look the
    // names up in this configuration.
    ASSERT_EQ(Pars().ParseText(ServerPoolConfig, strlen(ServerPoolConfig), "config.cpp"), LSOK);
  }
  void TearDown() override {
    ServerMessagesTest::TearDown();
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    Pars().Clear();
  }
};

TEST_F(ServerPoolTest, PoolRequestsTakeFromAndGiveBackToTheServersPool) {
  FixedItemsPool &pool = server->GetItemsPool();
  for (const char *name : {"Rifle", "Pistol", "Rifle"}) pool.AddWeapon(WeaponTypes().New(name));
  const Ref<MagazineType> m30 = MagazineTypes().New("M_30");
  pool.AddMagazine(new Magazine(m30.GetRef()));
  States(NCSMissionReceived, NCSConnected, NCSMissionReceived);
  // Joins the names in pool order, such as "Pistol,Rifle", so one comparison covers the content
  // and the order.
  const auto weapons = [&] {
    std::string names;
    for (int i = 0; i < pool.GetWeapons().Size(); ++i)
      names += std::string(i ? "," : "") + pool.GetWeapons()[i]->GetName().Data();
    return names;
  };
  // Fills an ask in the name of the unit 5:8 and slot 3. The grant must return both unchanged, so
  // that the asker knows whom and which slot the weapon is for.
  const auto askWeapon = [&](const char *name) {
    PoolAskWeaponMessage ask;
    ask.creator = 5, ask.id = 8, ask.weapon = name, ask.slot = 3;
    return Filled(ask);
  };
  const auto returnWeapon = [&](const char *name) {
    PoolReturnWeaponMessage back;
    back.weapon = name;
    return Filled(back);
  };
  const auto askMagazine = [&](const char *name) {
    PoolAskMagazineMessage ask;
    ask.creator = 5, ask.id = 8, ask.type = name, ask.slot = 2;
    return Filled(ask);
  };
  PoolReturnMagazineMessage magazineBack;
  magazineBack.magazine = new Magazine(m30.GetRef());
  struct Case {
    const char *label;
    Ref<NetworkMessage> message;
    int32_t type;
    int32_t answer; // the type answered to the asker; 0 for none
    const char *weaponsAfter;
    int magazinesAfter;
    const char *broadcast; // null for none
  };
  // The rows share one pool and depend on their order. It starts as Rifle, Pistol, Rifle; asking
  // for "rifle" takes the first match and leaves Pistol, Rifle, and the returned pistol goes to
  // the end. A row that leaves the pool unchanged sends neither an answer nor a broadcast.
  const Case cases[] = {
      {"ask, any case", askWeapon("rifle"), NMTPoolAskWeapon, NMTPoolReplaceWeapon, "Pistol,Rifle", 1,
       "BroadcastWeaponsPool 0 0"},
      {"ask a weapon not pooled", askWeapon("Launcher"), NMTPoolAskWeapon, 0, "Pistol,Rifle", 1, nullptr},
      {"return: appended", returnWeapon("Pistol"), NMTPoolReturnWeapon, 0, "Pistol,Rifle,Pistol", 1,
       "BroadcastWeaponsPool 0 0"},
      {"return an unknown type", returnWeapon("Nothing"), NMTPoolReturnWeapon, 0, "Pistol,Rifle,Pistol", 1, nullptr},
      {"ask a magazine", askMagazine("M_30"), NMTPoolAskMagazine, NMTPoolReplaceMagazine, "Pistol,Rifle,Pistol", 0,
       "BroadcastMagazinesPool 0 0"},
      {"ask again: none left", askMagazine("M_30"), NMTPoolAskMagazine, 0, "Pistol,Rifle,Pistol", 0, nullptr},
      {"return a magazine", Filled(magazineBack), NMTPoolReturnMagazine, 0, "Pistol,Rifle,Pistol", 1,
       "BroadcastMagazinesPool 0 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    server->sent.clear();
    // The recorded calls pile up over the rows, so each row compares the growth. The expected side
    // is a bool, which makes it one broadcast or none.
    const int weaponBroadcasts = server->Calls("BroadcastWeaponsPool 0 0");
    const int magazineBroadcasts = server->Calls("BroadcastMagazinesPool 0 0");
    server->HandleMessage(5, c.message.GetRef(), c.type);
    EXPECT_EQ(weapons(), c.weaponsAfter);
    EXPECT_EQ(pool.GetMagazines().Size(), c.magazinesAfter);
    EXPECT_EQ(server->Calls("BroadcastWeaponsPool 0 0") - weaponBroadcasts,
              c.broadcast && std::string(c.broadcast).find("Weapons") != std::string::npos);
    EXPECT_EQ(server->Calls("BroadcastMagazinesPool 0 0") - magazineBroadcasts,
              c.broadcast && std::string(c.broadcast).find("Magazines") != std::string::npos);
    const std::vector<int32_t> none, asker{5};
    // The answer goes to the asker alone, and he gets it although he is only connected and thus
    // misses the broadcasts.
    EXPECT_EQ(Receivers(NMTPoolReplaceWeapon), c.answer == NMTPoolReplaceWeapon ? asker : none);
    EXPECT_EQ(Receivers(NMTPoolReplaceMagazine), c.answer == NMTPoolReplaceMagazine ? asker : none);
    for (const SentMessage &sent : server->sent)
      if (const auto *grant = dynamic_cast<const NetworkMessagePoolReplaceWeapon *>(sent.message)) {
        // The grant carries the type's own name "Rifle", not the "rifle" that was asked for.
        EXPECT_STREQ(grant->weapon.Data(), "Rifle");
        EXPECT_EQ(grant->slot, 3);
        EXPECT_EQ(grant->id, 8);
      }
  }
}

TEST_F(ServerPoolTest, ThePoolsBroadcastsCarryThePoolToThePlayersWithTheMission) {
  FixedItemsPool &pool = server->GetItemsPool();
  for (const char *name : {"Rifle", "Pistol"}) pool.AddWeapon(WeaponTypes().New(name));
  const Ref<Magazine> magazine = new Magazine(MagazineTypes().New("M_30"));
  // 21 of 30 rounds: a broadcast that sent the type's full count instead of the magazine's own
  // ammunition would show 30.
  magazine->SetAmmo(21);
  pool.AddMagazine(magazine);
  States(NCSMissionReceived, NCSConnected, NCSMissionReceived);
  // Called directly, without a request before it. Player 5 is connected but has no mission, so
  // both broadcasts pass him over.
  server->BroadcastWeaponsPool();
  server->BroadcastMagazinesPool();
  EXPECT_EQ(Receivers(NMTUpdateWeaponsPool), (std::vector<int32_t>{2, 6}));
  EXPECT_EQ(Receivers(NMTUpdateMagazinesPool), (std::vector<int32_t>{2, 6}));
  for (const SentMessage &sent : server->sent) {
    if (const auto *weapons = dynamic_cast<const NetworkMessageUpdateWeaponsPool *>(sent.message)) {
      ASSERT_EQ(weapons->weapons.Size(), 2);
      EXPECT_STREQ(weapons->weapons[0].Data(), "Rifle");
      EXPECT_STREQ(weapons->weapons[1].Data(), "Pistol");
    }
    if (const auto *magazines = dynamic_cast<const NetworkMessageUpdateMagazinesPool *>(sent.message)) {
      ASSERT_EQ(magazines->magazines.Size(), 1);
      const auto *one = dynamic_cast<const NetworkMessageMagazine *>(magazines->magazines[0].message.get());
      ASSERT_NE(one, nullptr);
      EXPECT_STREQ(one->type.Data(), "M_30");
      EXPECT_EQ(one->ammo, 21);
    }
  }
}

TEST_F(ServerPoolTest, TheLastWeaponGoesToTheFirstAskAndMissesAndEmptyReturnsAnswerNothing) {
  FixedItemsPool &pool = server->GetItemsPool();
  States(NCSMissionReceived, NCSMissionReceived, NCSMissionReceived);
  const auto askWeapon = [&](const char *name) {
    PoolAskWeaponMessage ask;
    ask.creator = 5, ask.id = 8, ask.weapon = name, ask.slot = 3;
    return Filled(ask);
  };
  // An empty pool answers nobody.
  server->HandleMessage(5, askWeapon("Rifle").GetRef(), NMTPoolAskWeapon);
  EXPECT_TRUE(server->sent.empty());

  // Two players ask for the last rifle in one frame: the first gets it and
  // the broadcast, the second nothing.
  pool.AddWeapon(WeaponTypes().New("Rifle"));
  // "RIFLE" would match the pooled rifle as well, so the second ask fails for want of a weapon and
  // not because of its spelling.
  const Ref<NetworkMessage> first = askWeapon("Rifle"), second = askWeapon("RIFLE");
  server->HandleMessage(5, first.GetRef(), NMTPoolAskWeapon);
  server->HandleMessage(6, second.GetRef(), NMTPoolAskWeapon);
  EXPECT_EQ(Receivers(NMTPoolReplaceWeapon), (std::vector<int32_t>{5}));
  // Each receiver is listed once, so the failed ask caused no second broadcast. Here player 5 has
  // the mission and gets the broadcast besides his grant.
  EXPECT_EQ(Receivers(NMTUpdateWeaponsPool), (std::vector<int32_t>{2, 5, 6}));
  EXPECT_EQ(pool.GetWeapons().Size(), 0);

  // A magazine grant carries the pooled magazine with its ammunition; a
  // type the configuration lacks and an empty return change nothing.
  const Ref<Magazine> half = new Magazine(MagazineTypes().New("M_30"));
  half->SetAmmo(12);
  pool.AddMagazine(half);
  server->sent.clear();
  PoolAskMagazineMessage unknown;
  unknown.creator = 5, unknown.id = 8, unknown.type = "M_Missing", unknown.slot = 1;
  server->HandleMessage(5, Filled(unknown).GetRef(), NMTPoolAskMagazine);
  // Its magazine member is left unset, so the message arrives with no magazine, and nothing may be
  // added to the pool.
  PoolReturnMagazineMessage empty;
  server->HandleMessage(5, Filled(empty).GetRef(), NMTPoolReturnMagazine);
  EXPECT_TRUE(server->sent.empty());
  EXPECT_EQ(pool.GetMagazines().Size(), 1);
  PoolAskMagazineMessage ask;
  ask.creator = 5, ask.id = 8, ask.type = "M_30", ask.slot = 4;
  server->HandleMessage(5, Filled(ask).GetRef(), NMTPoolAskMagazine);
  EXPECT_EQ(Receivers(NMTUpdateMagazinesPool), (std::vector<int32_t>{2, 5, 6}));
  ASSERT_EQ(Receivers(NMTPoolReplaceMagazine), (std::vector<int32_t>{5}));
  for (const SentMessage &sent : server->sent)
    if (const auto *grant = dynamic_cast<const NetworkMessagePoolReplaceMagazine *>(sent.message)) {
      EXPECT_EQ(grant->slot, 4);
      const auto *magazine = dynamic_cast<const NetworkMessageMagazine *>(grant->magazine.message.get());
      ASSERT_NE(magazine, nullptr);
      EXPECT_STREQ(magazine->type.Data(), "M_30");
      // The pooled magazine itself is granted, with its 12 rounds, not a new full one of the same
      // type.
      EXPECT_EQ(magazine->ammo, 12);
    }
  EXPECT_EQ(pool.GetMagazines().Size(), 0);
}

// The session's temporary folder below a folder of the test, and the texts
// of the upload announcements.
class ServerUploadTest : public ServerMessagesTest {
protected:
  void SetUp() override {
    // Remembers whether the variable was set at all, because TearDown must remove it rather than
    // set it to "" if it was not. It is changed before the base SetUp, which makes the server.
    if (const char *data = std::getenv("XDG_DATA_HOME")) previousData = data, hadData = true;
    ::setenv("XDG_DATA_HOME", folder.Path().string().c_str(), 1);
    const std::string csv = "LANGUAGE,English\nSTR_DS_PLAYER_KICKED_BIG_CUSTOM_FILE,big %s %s %s %s\n"
                            "STR_DS_PLAYER_KICKED_INVALID_CUSTOM_FILE,invalid %s %s\n";
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
    ServerMessagesTest::SetUp();
  }
  void TearDown() override {
    // The server goes first, while the texts and the data folder it used are still in place.
    ServerMessagesTest::TearDown();
    ClearStringtables();
    GChatList().Clear();
    if (hadData)
      ::setenv("XDG_DATA_HOME", previousData.c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }
  testsupport::TempDir folder;
  std::string previousData;
  bool hadData = false;
};

TEST_F(ServerUploadTest, RefusedUploadsAreAnnouncedAndNothingLandsOutsideTheSendersFolder) {
  struct Case {
    const char *path;
    int32_t size;
    const char *announcement; // the start of the chat row; null when accepted
  };
  // The refusal for size names the player, the file, its size and the limit: 131073 against
  // 131072. It rests on the size that the message states, since each upload here carries just 10
  // bytes.
  const Case cases[] = {
      {"#\\players\\P5\\face.paa", 10, nullptr},
      {"#\\players\\P5\\big.paa", 131073, "big P5 big.paa 131073 131072"},
      {"#\\players\\P6\\x", 10, "invalid P5 "},
      {"#\\players\\P5\\..\\P6\\x", 10, "invalid P5 "},
      {"#\\players\\P5\\..\\..\\..\\x", 10, "invalid P5 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // Calls the base version on purpose. This class's own SetUp would read the variable it has
    // already changed and remember the test's folder as the previous value.
    ServerMessagesTest::SetUp(); // a new server, whose old one deletes the temporary folder
    GChatList().Clear();
    auto *upload = new NetworkMessageTransferFileToServer;
    Ref<NetworkMessage> hold(upload);
    upload->path = c.path;
    upload->totSize = c.size;
    // The only segment, so the accepted file is complete with this message and is written at once.
    upload->totSegments = 1;
    for (int i = 0; i < 10; ++i) upload->data.Add(uint8_t('a' + i));
    server->HandleMessage(5, upload, NMTTransferFileToServer);
    EXPECT_EQ(server->Called("KickOff 5 0"), c.announcement != nullptr);
    // The only file ever written is the accepted one, in the sender's folder.
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder.Path()))
      if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder.Path()).generic_string());
    if (!c.announcement) {
      EXPECT_EQ(GChatList().Size(), 0);
      ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
      const std::string suffix = "TmpMsg/players/P5/face.paa";
      // The folders above the temporary one are left open, so just the end of the path is
      // compared. The min keeps the start of substr from wrapping around when the path is shorter
      // than the suffix.
      EXPECT_EQ(files[0].substr(files[0].size() - std::min(files[0].size(), suffix.size())), suffix);
      continue;
    }
    EXPECT_TRUE(files.empty()) << ::testing::PrintToString(files);
    ASSERT_EQ(GChatList().Size(), 1);
    const std::string text = GChatList()[0]._text.Data();
    EXPECT_EQ(text.rfind(c.announcement, 0), 0u) << text;
    // The text shows the path after its expansion, in which the leading "#" has been replaced. The
    // search therefore skips that character and looks for the rest.
    if (std::string(c.announcement) == "invalid P5 ") // the expanded path
      EXPECT_NE(text.find(std::string(c.path + 1)), std::string::npos) << text;
  }
}

TEST_F(ServerLoginTest, AnIdOfTheServersBanListIsKicked) {
  // This folder has no ban.txt, so the refusals come from the list held by the server; a login has
  // to pass both.
  server->GetBanList().Add(123);
  server->GetBanList().Add(INT64_MAX);
  Login(5, "123");
  EXPECT_TRUE(server->Called("KickOff 5 1"));
  EXPECT_EQ(ServerTimes(5), 0);
  // The id has 40 digits and becomes INT64_MAX, the value added to the list above, so it counts as
  // banned like any other match.
  Login(6, "1234567890123456789012345678901234567890"); // saturates at the largest id
  EXPECT_TRUE(server->Called("KickOff 6 1"));
  EXPECT_EQ(server->GetPendingIdentities().Size(), 0);
}

TEST_F(ServerLoginTest, DataSignatureAnswersAreCheckedAgainstTheKeysAndTheServersFile) {
  std::ofstream("data.bin") << "the data";
  std::ofstream("other.bin") << "other data";
  const std::string here = std::filesystem::current_path().string();
  // Runs the signing tool in the test's folder. Key k1 signs both files, and k2, made from another
  // seed, signs only data.bin, which gives a well-formed signature by a key the server does not
  // accept.
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"key", "seed:1:1024", "k1", "k1.zqkey"},
           {"sign", "seed:1:1024", "k1", "data.bin", "data.bin.k1.zqsign"},
           {"sign", "seed:1:1024", "k1", "other.bin", "other.bin.k1.zqsign"},
           {"sign", "seed:2:1024", "k2", "data.bin", "data.bin.k2.zqsign"},
       }) {
    const testsupport::RunResult run = testsupport::RunProgram(CT_SIGN_TOOL, args, here);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  DataSignatureKey accepted;
  ASSERT_TRUE(accepted.Load("k1.zqkey"));
  // Only k1 is accepted, so a signature by k2 fails whatever it signs.
  server->GetAcceptedKeys().Add(accepted);
  DataSignature ofData, ofOther, foreign;
  ASSERT_TRUE(ofData.Load("data.bin.k1.zqsign"));
  ASSERT_TRUE(ofOther.Load("other.bin.k1.zqsign"));
  ASSERT_TRUE(foreign.Load("data.bin.k2.zqsign"));
  DataSignatureBytes dataHash, otherHash;
  ASSERT_TRUE(DataSignatures::GetHash(dataHash, "data.bin"));
  ASSERT_TRUE(DataSignatures::GetHash(otherHash, "other.bin"));

  struct Case {
    const char *label;
    const DataSignature *signature;
    const DataSignatureBytes *hash;
    int32_t index;
    bool tampered;
    bool hacked;
  };
  // The answer names data.bin in every row. A signature that fits its own hash is still refused
  // when that hash is not the one of the server's data.bin. With index -1 this comparison is left
  // out, so the same signature and hash pass.
  const Case cases[] = {
      {"valid", &ofData, &dataHash, 3, false, false},
      {"tampered signature", &ofData, &dataHash, 3, true, true},
      {"signed hash of another file", &ofOther, &otherHash, 3, false, true},
      {"key not accepted", &foreign, &dataHash, 3, false, true},
      {"all banks: the file is not compared", &ofOther, &otherHash, -1, false, false},
  };
  NetworkPlayerInfo &five = *server->GetPlayerInfo(5);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Two questions are open before each answer, 3 and 4. An answer to 3 leaves only 4, while one
    // with index -1 belongs to neither and leaves both.
    five.signatureAsks.Clear();
    five.signatureAsks.Add({3, 1000});
    five.signatureAsks.Add({4, 1000});
    DataSignatureAnswerMessage answer;
    answer.index = c.index;
    answer._filename = "data.bin";
    answer.key.name = c.signature->name;
    answer.key.key = c.signature->key;
    answer.signature = c.signature->signature;
    // Flips a single bit, which is enough for the signature to stop fitting the hash.
    if (c.tampered) answer.signature[5] = char(answer.signature[5] ^ 0x40);
    answer._hash = *c.hash;
    // The list of hacked players grows over the rows, so each row looks at the difference, which
    // may be one at most.
    const size_t before = server->hacked.size();
    server->HandleMessage(5, Filled(answer).GetRef(), NMTDataSignatureAnswer);
    EXPECT_EQ(server->hacked.size() - before, c.hacked ? 1u : 0u);
    // The question answered is closed, whatever the answer.
    ASSERT_EQ(five.signatureAsks.Size(), c.index >= 0 ? 1 : 2);
    EXPECT_EQ(five.signatureAsks[0].index, c.index >= 0 ? 4 : 3);
  }
}

} // namespace

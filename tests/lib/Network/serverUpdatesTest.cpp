/*
 * Drives a NetworkServer through its public calls, with a transport and a clock the tests control,
 * and checks the player queues, the pending list and the object records afterwards. Many cases
 * follow one path: UpdateObject stores an accepted update, SendUpdate or SendMessages hands it to
 * a watching player, OnQueuedMessageSent ties it to a transport id, and OnSendComplete or a timed
 * sweep releases it. The fixtures extend one another, from the plain server to the send loop and
 * then the delayed effects, with a separate branch for ownership. Steps of a test share the
 * server, the captured logs and the transport's calls, so table cases clear what they count.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Soldiers/manMessages.hpp"
#include "lib/Vehicles/transportMessages.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

using servertest::ServerClock;

// A server whose frame duration the test sets.
class BookServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  float GetAverageFrameDuration() const override { return frameMs; }
  // The send loop's sizes of chosen messages; others are estimated.
  int32_t QueuedMessageSize(const NetworkQueuedMessage &item) override {
    // The lookup goes by the message's address and holds no reference, so an entry counts for that
    // one object while it lives. A message without an entry gets the base class's estimate.
    const auto found = sizes.find(item.message.GetRef());
    return found == sizes.end() ? NetworkServer::QueuedMessageSize(item) : found->second;
  }
  // The byte budget scales with this value: at 3600 bytes per second a frame of 50 ms allows 3600
  // * 0.05 = 180 bytes.
  float frameMs = 50.0f;
  std::map<const NetworkMessage *, int32_t> sizes;
};

// A soldier position update whose errors against an older message the
// test sets.
class ErrorProbeUpdate : public NetworkMessageUpdatePositionMan {
public:
  // The older message is ignored, so a test can predict the rank of an object without building two
  // real soldier states.
  float CalculateError(const NetworkMessage &) const override { return error; }
  // Zero keeps the time-dependent part out of the ranking, so the raw error equals the field below
  // when both messages carry the same time.
  float CalculateErrorDt(const NetworkMessage &, float) const override { return 0.0f; }
  float error = 0;
};

// A message object of a chosen type whose transfer succeeds or fails.
class ProbeObject : public NetworkSimpleObject {
public:
  ProbeObject(int32_t type, int32_t result) : _type(type), _result(result) {}
  int32_t GetNMType(int32_t) const override { return _type; }
  // Nothing is written to the context; the returned code is all that the server learns from the
  // transfer.
  int32_t TransferMsg(NetworkMessageContext &) override { return _result; }

private:
  int32_t _type, _result;
};

// Reads an event counter by attaching a second PerfCounter to the same name. The counters live in
// a global set and keep their values from case to case, so callers read before and after a step
// and compare the difference.
int Counter(const char *name) {
  PerfCounter probe(name, "\"other\"", &GEventCounters(), 1);
  // Adding zero gives the probe a value to report without changing the count that the server
  // keeps.
  probe.Add(0);
  return probe.GetLastValue();
}

// Index of the position updates in both arrays: `current` of an object record and `updates` of a
// player's record on that object.
constexpr int32_t PositionClass = NMCUpdatePosition;

// Base fixture with a playing server and three players. Player 2 is treated as the bot client, 5
// owns the objects that Object makes, and 6 is the usual watcher.
class ServerUpdatesTest : public ::testing::Test {
protected:
  // Supplies the time, the transport's settings and call list, and the captured log and error
  // lines. It is declared before the server, so it is also destroyed after it.
  ServerClock clock;
  std::unique_ptr<BookServer> server;

  // The order matters: the name is set before the server is made, the players join before the
  // state changes, and the queues and captured lines are emptied last, so that tests count from
  // zero.
  void SetUp() override {
    SetNetworkTmpName("TmpBook");
    server = std::make_unique<BookServer>(nullptr, RString("t"), RString(), 32, 0);
    // The names P2, P5 and P6 appear in log lines that tests compare, such as the one about
    // messages that are not registered.
    for (int32_t player : {2, 5, 6})
      server->AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
    server->SetServerState(NSSPlaying);
    // Drops whatever joining and the state change have queued; otherwise the first item of a queue
    // would not be the one a test has just caused.
    for (NetworkPlayerInfo &info : server->GetPlayers()) {
      info._messageQueue.Clear();
      info._messageQueueNonGuaranteed.Clear();
    }
    clock.errors.clear();
    clock.logs.clear();
  }
  void TearDown() override {
    // The server goes first, while the temporary name it was made under is still set.
    server.reset();
    SetNetworkTmpName(RString());
  }
  // Makes a position update through the server's own factory. The size is what SendUpdate returns
  // and what the size counters add up, so the default of 40 recurs in the expectations.
  Ref<NetworkMessage> Update(int32_t time, int32_t size = 40) {
    // CreateMessage returns a unique_ptr; release passes the object to the reference count, which
    // owns it from here on.
    Ref<NetworkMessage> message(server->CreateMessage(NMTUpdatePositionMan).release());
    message->time = time;
    message->encodedSize = size;
    return message;
  }
  // An object of player 5 with an accepted position update.
  NetworkObjectInfo *Object(int32_t id, int32_t time = 100) {
    // The record has to exist first, because the playing server refuses an update of an unknown
    // object.
    server->CreateObjectInfo(NetworkId{5, id}, 5, nullptr, -1);
    // Sender and owner are both 5, so the update has to be taken. ASSERT_NE cannot stand here, as
    // it needs a function that returns void.
    EXPECT_NE(server->UpdateObject(NetworkId{5, id}, 5, Update(time), NMTUpdatePositionMan, PositionClass), nullptr);
    return server->FindObjectInfo(NetworkId{5, id});
  }
  // Dereferences the lookup without a check, so the id must be one that SetUp added: 2, 5 or 6.
  NetworkPlayerInfo &Player(int32_t id) { return *server->GetPlayerInfo(id); }
  // The first item of the player's queue, taken out as the send loop does.
  NetworkQueuedMessage Take(int32_t player, bool guaranteed = false) {
    AutoArray<NetworkQueuedMessage> &queue =
        guaranteed ? Player(player)._messageQueue : Player(player)._messageQueueNonGuaranteed;
    EXPECT_GT(queue.Size(), 0);
    // EXPECT_GT records the failure but goes on, so an empty queue needs its own way out before
    // the first element is read.
    if (queue.Size() == 0) return NetworkQueuedMessage();
    // Copied before the deletion, since queue[0] afterwards names the next entry or nothing. The
    // copy also carries the object and update records that OnQueuedMessageSent works on.
    NetworkQueuedMessage item = queue[0];
    queue.Delete(0);
    return item;
  }
  // Returns the position entry of the player's record and adds the record if he has none. Repeated
  // calls give the same entry. To check that a record is gone, use FindPlayerObjectInfo, because
  // this call would create it anew.
  NetworkUpdateInfo &Info(NetworkObjectInfo *object, int32_t player) {
    return object->CreatePlayerObjectInfo(player)->updates[PositionClass];
  }
};

// A message is refused with -1 for an unknown player, for one whose message types are not
// registered, and when its transfer fails. An accepted one returns 1 and is queued.
TEST_F(ServerUpdatesTest, SendObjectMessageChecksThePlayer) {
  ProbeObject variable(NMTPublicVariable, TMOK);
  EXPECT_EQ(server->SendObjectMessage(99, &variable, 0), -1);
  EXPECT_TRUE(clock.Logged("Server: cannot send message - player 99 is not known."));

  // In this state the bundle type still passes while an ordinary type is refused, so one player
  // state shows both answers.
  Player(5).clientState = NCSCreated;
  ProbeObject bundle(NMTMessages, TMOK);
  EXPECT_EQ(server->SendObjectMessage(5, &bundle, 0), 1);
  EXPECT_FALSE(clock.Logged("not registred yet"));
  // Removes the accepted bundle, so that the later check for an empty queue speaks only of the
  // failing transfer.
  Player(5)._messageQueueNonGuaranteed.Clear();
  ProbeObject fourth(4, TMOK);
  EXPECT_EQ(server->SendObjectMessage(5, &fourth, 0), -1);
  EXPECT_TRUE(clock.Logged("Server: cannot send message - player's P5 messages are not registred yet."));

  // From this state on the type check passes, which leaves the result of the transfer to decide.
  Player(5).clientState = NCSConnected;
  ProbeObject failing(NMTPublicVariable, TMBadValue);
  EXPECT_EQ(server->SendObjectMessage(5, &failing, 0), -1);
  // A failed transfer must not leave a half-written message behind in the queue.
  EXPECT_EQ(Player(5)._messageQueueNonGuaranteed.Size(), 0);
  EXPECT_EQ(server->SendObjectMessage(5, &variable, 0), 1);
  EXPECT_EQ(servertest::QueuedTypes(Player(5), false), std::vector<int32_t>{NMTPublicVariable});

  Ref<NetworkMessage> message = Update(0);
  // Queueing directly for an unknown player is reported as an error and returns false, unlike
  // SendObjectMessage, which logs a line and returns -1.
  EXPECT_FALSE(server->EnqueueMsg(99, message, NMTUpdatePositionMan));
  EXPECT_TRUE(clock.Reported(") : PlayerInfo"));
  EXPECT_EQ(server->GetObject(NetworkId{5, 1}), nullptr);
  EXPECT_TRUE(clock.Reported(") : Server: GetObject is not implemented"));
}

// Bytes are bandwidth times frame time less the transport's backlog, and messages are 26 less the
// backlog. Both results are checked together with the statistics that the call records.
TEST_F(ServerUpdatesTest, SendBudgetFollowsTheShareTheFrameAndTheBacklog) {
  struct Case {
    const char *name;
    int32_t player, others, limit;
    // Two pairs of waiting messages and bytes as the transport reports them. The second pair's
    // bytes count only if its message count is not zero.
    SessionBacklog backlog, backlogOther;
    float frameMs;
    int32_t bandwidth, messages, bytes;
  };
  // With backlogs of 3/100 and 2/50 the budget is 26 - 3 - 2 = 21 messages and 180 - 100 - 50 = 30
  // bytes. With 0/50 as the second pair it is 26 - 3 = 23 and 180 - 100 = 80. A limit of 0 leaves
  // the share of 3600 alone, while 1000 cuts it to 1000 * 0.05 = 50 bytes. The huge frame would
  // overflow an int32_t and stops at its maximum, and the bot client gets the maximum whatever its
  // backlog.
  const Case cases[] = {
      {"one other player", 5, 1, 0, {}, {}, 50, 3600, 26, 180},
      {"backlog of both pairs", 5, 1, 0, {3, 100}, {2, 50}, 50, 3600, 21, 30},
      {"second pair without messages", 5, 1, 0, {3, 100}, {0, 50}, 50, 3600, 23, 80},
      {"no other player", 5, 0, 0, {}, {}, 50, 100, 26, 5},
      {"40 other players", 5, 40, 0, {}, {}, 50, 100, 26, 5},
      {"transport limit", 5, 1, 1000, {}, {}, 50, 1000, 26, 50},
      {"a huge frame is clamped", 5, 1, 0, {}, {}, 1e30f, 3600, 26, 2147483647},
      {"bot client", 2, 1, 0, {5, 5}, {}, 50, 2147483647, 2147483647, 2147483647},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clock.transport->backlog = c.backlog;
    clock.transport->backlogOther = c.backlogOther;
    clock.transport->bandwidthLimit = c.limit;
    server->frameMs = c.frameMs;
    NetworkPlayerInfo &player = Player(c.player);
    // Emptied for each case, so that the weight of 1 further down stands for exactly one sample.
    player.pingStats.Reset();
    player.bandwidthStats.Reset();
    int32_t messages = 0, bytes = 0;
    EXPECT_EQ(server->GetPlayerBandwidth(c.player, c.others), c.bandwidth);
    server->GetSendBudget(player, c.others, messages, bytes);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(player.pingStats.weight, 1.0f);
    EXPECT_EQ(player.pingStats.last, 0.0f);
    // The bot client's 2147483647 has no exact float and rounds up to 2147483648, hence the
    // odd-looking expected value.
    EXPECT_EQ(player.bandwidthStats.last, c.player == 2 ? 2147483648.0f : 0.0f);
  }
}

// Adding a message removes an earlier one of the same type and key and appends the new one at the
// end. The key depends on the type: a name, a vehicle with an animation, or an object with a name.
TEST_F(ServerUpdatesTest, KeptMessagesSupersedeByTypeAndKey) {
  const auto variable = [](const char *name) {
    auto *message = new NetworkMessagePublicVariable;
    message->name = name;
    return Ref<NetworkMessage>(message);
  };
  // Vehicle and animation make the key together, so the same door on vehicles 7 and 8 stays as two
  // entries.
  const auto phase = [](int32_t id, const char *animation) {
    auto *message = new NetworkMessageAskForAnimationPhase;
    message->vehicle = NetworkId{1, id};
    message->animation = animation;
    return Ref<NetworkMessage>(message);
  };
  // Object and variable name make the key together, as with the animation phases.
  const auto objectVariable = [](int32_t id, const char *name) {
    auto *message = new NetworkMessageObjectSetVariable;
    message->object = NetworkId{5, id};
    message->name = name;
    return Ref<NetworkMessage>(message);
  };
  struct Kept {
    int32_t type;
    Ref<NetworkMessage> message;
  };
  struct Case {
    const char *name;
    std::vector<Kept> added;
    std::vector<int> kept; // indexes into added, in the kept order
  };
  // The very same object is added twice below, and even then both entries must stay, because this
  // type has no key.
  Ref<NetworkMessage> cargo(server->CreateMessage(39).release());
  // In the first phase case, door of 7, door of 8 and door of 7 again leave entries 1 and 2: the
  // third removes the first and goes to the end. Replacing it in place would give 2, 1 instead.
  const Case cases[] = {
      {"same variable", {{10, variable("a")}, {10, variable("a")}}, {1}},
      {"two variables", {{10, variable("a")}, {10, variable("b")}}, {0, 1}},
      {"names are case-sensitive", {{10, variable("a")}, {10, variable("A")}}, {0, 1}},
      {"phase of one animation", {{139, phase(7, "door")}, {139, phase(8, "door")}, {139, phase(7, "door")}}, {1, 2}},
      {"phase of another animation", {{139, phase(7, "door")}, {139, phase(7, "hatch")}}, {0, 1}},
      {"object variable", {{221, objectVariable(3, "v")}, {221, objectVariable(4, "v")}, {221, objectVariable(3, "v")}},
       {1, 2}},
      {"cargo is never keyed", {{39, cargo}, {39, cargo}}, {0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The list belongs to the server and outlasts a case, so an old entry could be superseded by
    // accident or spoil the count.
    server->GetInitMessages().Clear();
    for (const Kept &k : c.added) server->AddInitMessage(k.type, k.message);
    // ASSERT stops the test here, since the loop below would otherwise read past the end of a list
    // that is too short.
    ASSERT_EQ(server->GetInitMessages().Size(), int(c.kept.size()));
    for (size_t i = 0; i < c.kept.size(); ++i)
      EXPECT_EQ(server->GetInitMessages()[int(i)].message.GetRef(), c.added[size_t(c.kept[i])].message.GetRef());
  }

  // Checks that indexes held by a caller follow a removal. Adding y again takes out entry 1 of x,
  // y, z and leaves x, z, y.
  server->GetInitMessages().Clear();
  for (const char *name : {"x", "y", "z"}) server->AddInitMessage(10, variable(name));
  AutoArray<int> indexes;
  for (int i : {0, 1, 2}) indexes.Add(i);
  // Indexes at or behind the removed entry go down by one: 0, 1, 2 become 0, 0, 1. An index that
  // stood on y now stands on x, so stepping on from it reaches z.
  server->AddInitMessage(10, variable("y"), &indexes);
  EXPECT_EQ(indexes[0], 0);
  EXPECT_EQ(indexes[1], 0); // the removed entry's own index too
  EXPECT_EQ(indexes[2], 1);
}

// The new end time is stored in the header, which is marked as an update and queued, guaranteed,
// for the players whose message types are registered.
TEST_F(ServerUpdatesTest, EstimatedEndGoesIntoTheHeaderForRegisteredPlayers) {
  server->SetMissionHeader(std::make_unique<MissionHeader>());
  // Puts player 6 back to a state in which his messages are not registered, so he must be left
  // out.
  Player(6).clientState = NCSCreated;
  // Ten minutes in milliseconds, counted from the server's own time, so the result does not depend
  // on where the clock stands.
  const int32_t end = server->CurrentTimeMs() + 10 * 60000;
  server->SetEstimatedEndTime(end);
  EXPECT_EQ(server->GetMissionHeader()->estimatedEndTime.Ms(), end);
  EXPECT_TRUE(server->GetMissionHeader()->updateOnly);
  EXPECT_EQ(servertest::QueuedTypes(Player(5)), std::vector<int32_t>{NMTMissionHeader});
  EXPECT_EQ(servertest::QueuedTypes(Player(2)), std::vector<int32_t>{NMTMissionHeader});
  EXPECT_TRUE(servertest::QueuedTypes(Player(6)).empty());
  EXPECT_EQ(server->GetMinutesLeft(), 10);
  // An end that passed a second ago still reads as 1 minute; the count does not fall to zero or
  // below.
  server->SetEstimatedEndTime(server->CurrentTimeMs() - 1000);
  EXPECT_EQ(server->GetMinutesLeft(), 1);
}

// An update is taken only for a known object, from its owner, in a known format and not older than
// the stored one. The result is seen in the returned record and in whether the stored message is
// the new one.
TEST_F(ServerUpdatesTest, UpdatesAreTakenFromTheOwnerInOrder) {
  NetworkObjectInfo *object = Object(1, 100);
  // Marked valid by hand, so that the check after the loop can see the accepted update invalidate
  // the cached errors of both watching players.
  Info(object, 6).errorValid = true;
  Info(object, 2).errorValid = true;
  struct Case {
    const char *name;
    int32_t state, from, id, type, time;
    bool accepted;
    const char *line; // logged or reported
  };
  // The stored update has time 100, so 99 is refused and 100 is taken. The accepted case stands
  // last because it replaces the stored message. An unknown object is reported while playing or
  // loading, but stays without an error while a mission is being selected.
  const Case cases[] = {
      {"unknown while playing", NSSPlaying, 5, 9, NMTUpdatePositionMan, 200, false,
       "Server: Object 5:9 not found (message 96)"},
      {"unknown while loading", NSSLoadingGame, 5, 9, NMTUpdatePositionMan, 200, false, "Server: Object 5:9 not found"},
      {"unknown while selecting", NSSSelectingMission, 5, 9, NMTUpdatePositionMan, 200, false, nullptr},
      {"not from the owner", NSSPlaying, 6, 1, NMTUpdatePositionMan, 200, false,
       "Server: Update of object 5:1 arrived from nonowner"},
      {"type without a format", NSSPlaying, 5, 1, 300, 200, false, "Server: Bad message 300(Type_300) format"},
      {"older", NSSPlaying, 5, 1, NMTUpdatePositionMan, 99, false, nullptr},
      {"equal time", NSSPlaying, 5, 1, NMTUpdatePositionMan, 100, true, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clock.logs.clear();
    // Lines of the previous case would satisfy the search below or break the check for silence.
    clock.errors.clear();
    server->SetServerState(c.state);
    const Ref<NetworkMessage> update = Update(c.time);
    NetworkObjectInfo *taken = server->UpdateObject(NetworkId{5, c.id}, c.from, update, c.type, PositionClass);
    EXPECT_EQ(taken != nullptr, c.accepted);
    // Compares identity, not content: a refused update must leave the stored message untouched.
    EXPECT_EQ(object->current[PositionClass].message.GetRef() == update.GetRef(), c.accepted);
    if (c.line)
      EXPECT_TRUE(clock.Logged(c.line) || clock.Reported(c.line));
    else
      EXPECT_TRUE(clock.errors.empty()) << clock.errors.front();
  }
  // A new current message makes the computed errors out of date for every watcher, so ranking has
  // to compute them again.
  EXPECT_FALSE(Info(object, 6).errorValid);
  EXPECT_FALSE(Info(object, 2).errorValid);

  // Stale updates are logged from diagnostic level 1 on.
  server->SetDiagnosticLevel(1);
  // The stored update has time 100, so one of time 50 is 50 ms late, which the log gives as 0.050
  // s.
  server->UpdateObject(NetworkId{5, 1}, 5, Update(50), NMTUpdatePositionMan, PositionClass);
  EXPECT_TRUE(clock.Logged("Server: update message is old (0.050 s)"));
}

// Follows one update through its three endings. The id in the update info tells the stage: 0 while
// queued, the transport's id while in flight, 0xFFFFFFFF when nothing is under way.
TEST_F(ServerUpdatesTest, OneUpdateInfoFromQueueToCompletion) {
  struct Case {
    const char *name;
    // What the transport returns for the send; 0xFFFFFFFF means that it refused the message.
    uint32_t flushId;
    bool ok;
  };
  for (const Case c : {Case{"delivered", 17, true}, Case{"failed", 17, false}, Case{"refused", 0xFFFFFFFFu, true}}) {
    SCOPED_TRACE(c.name);
    // A fresh record for each case, since the info keeps its last delivered message.
    server->DeleteObjectInfo(NetworkId{5, 1});
    NetworkObjectInfo *object = Object(1);
    const Ref<NetworkMessage> earlier = Update(1);
    // Stands for an earlier delivery. After a failure or a refusal it must still be there, as the
    // watcher knows no newer state.
    Info(object, 6).lastSentMsg = earlier;
    clock.now = 3000;
    // Returns the encoded size of the message, here the 40 that Update sets by default.
    EXPECT_EQ(server->SendUpdate(Player(6), object, PositionClass, 0), 40);
    NetworkUpdateInfo &info = Info(object, 6);
    // Queued but not yet given to the transport, so there is no id and no pending entry; the
    // integrity check accepts this.
    EXPECT_EQ(info.lastCreatedMsgId, 0u);
    EXPECT_EQ(info.lastCreatedMsgTime, 3000);
    EXPECT_TRUE(info.nonGuaranteed);
    EXPECT_EQ(info.lastCreatedMsg.GetRef(), object->current[PositionClass].message.GetRef());
    EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());

    const NetworkQueuedMessage item = Take(6);
    // The queued item points at the info itself, which is how the later flush knows where to write
    // the id.
    EXPECT_EQ(item.updateInfo, &info);
    EXPECT_EQ(item.objectInfo.GetRef(), object);
    server->OnQueuedMessageSent(c.flushId, item);
    EXPECT_EQ(info.lastCreatedMsgId, c.flushId);
    const bool refused = c.flushId == 0xFFFFFFFFu;
    EXPECT_EQ(server->FindPendingMessageById(c.flushId) >= 0, !refused);
    // With no id there will be no report, so the update is given up at once and no pending entry
    // is made.
    if (refused) {
      EXPECT_EQ(info.lastCreatedMsg.GetRef(), nullptr);
      EXPECT_EQ(info.lastSentMsg.GetRef(), earlier.GetRef());
      continue;
    }
    // Taken just before the report, because the counters already hold what earlier cases added.
    const int completed = Counter("netCN"), completedSize = Counter("netCS");
    const int failed = Counter("netFN"), failedSize = Counter("netFS");
    // The report clears the message, the id and the time in both cases, so that the object can be
    // sent again. Only a delivery moves the message to lastSentMsg, against which later errors are
    // measured.
    server->OnSendComplete(17, c.ok);
    EXPECT_EQ(server->GetPendingMessages().Size(), 0);
    EXPECT_EQ(info.lastCreatedMsg.GetRef(), nullptr);
    EXPECT_EQ(info.lastCreatedMsgId, 0xFFFFFFFFu);
    EXPECT_EQ(info.lastCreatedMsgTime, 0);
    EXPECT_EQ(info.lastSentMsg.GetRef(), c.ok ? object->current[PositionClass].message.GetRef() : earlier.GetRef());
    // Number and size go to the completed pair or to the failed pair: 1 and 40 in one, 0 and 0 in
    // the other.
    EXPECT_EQ(Counter("netCN") - completed, c.ok ? 1 : 0);
    EXPECT_EQ(Counter("netCS") - completedSize, c.ok ? 40 : 0);
    EXPECT_EQ(Counter("netFN") - failed, c.ok ? 0 : 1);
    EXPECT_EQ(Counter("netFS") - failedSize, c.ok ? 0 : 40);
    EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());
  }
}

// Both queues share a single message object, so the transport id has to be kept in each player's
// own record and not in the message.
TEST_F(ServerUpdatesTest, OneMessageForTwoPlayersCompletesEachPlayersOwnRecord) {
  NetworkObjectInfo *object = Object(1);
  // SendUpdate serves the owner too when asked; leaving him out is done by RankUpdates.
  server->SendUpdate(Player(5), object, PositionClass, 0);
  server->SendUpdate(Player(6), object, PositionClass, 0);
  const NetworkQueuedMessage five = Take(5), six = Take(6);
  EXPECT_EQ(five.message.GetRef(), six.message.GetRef()); // one message object, not copied
  // Two ids for one message: the second must not overwrite what the first flush has written for
  // player 5.
  server->OnQueuedMessageSent(21, five);
  server->OnQueuedMessageSent(22, six);
  EXPECT_FALSE(clock.Reported("Last created message is bad:"));
  EXPECT_EQ(Info(object, 5).lastCreatedMsgId, 21u);
  EXPECT_EQ(Info(object, 6).lastCreatedMsgId, 22u);
  // The report for 21 completes player 5 alone, and player 6 still waits for 22 with nothing
  // delivered.
  server->OnSendComplete(21, true);
  EXPECT_NE(Info(object, 5).lastSentMsg.GetRef(), nullptr);
  EXPECT_EQ(Info(object, 6).lastSentMsg.GetRef(), nullptr);
  EXPECT_EQ(Info(object, 6).lastCreatedMsgId, 22u);
  EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());
  EXPECT_TRUE(clock.errors.empty()) << clock.errors.front();
}

// Covers two irregular states of the pending list: two entries with one id, and an id that has no
// entry any more.
TEST_F(ServerUpdatesTest, CompletionOfADuplicateIdAndTheFallbackSearch) {
  NetworkObjectInfo *object = Object(1);
  server->SendUpdate(Player(6), object, PositionClass, 0);
  server->OnQueuedMessageSent(30, Take(6));
  NetworkUpdateInfo &info = Info(object, 6);
  // A second entry for the same info and id. The first match resets the id in the info, so the
  // second fails the assertion. Both entries are removed, but the delivery is counted once.
  server->AddPendingMessage(30, object, &info, object->CreatePlayerObjectInfo(6));
  const int completed = Counter("netCN");
  server->OnSendComplete(30, true);
  EXPECT_EQ(Counter("netCN") - completed, 1);
  EXPECT_TRUE(clock.Reported("Assertion failed 'uInfo->lastCreatedMsgId==msgID'"));
  EXPECT_EQ(server->GetPendingMessages().Size(), 0);

  // An id that only an update info still holds is found by the search.
  server->SendUpdate(Player(6), object, PositionClass, 0);
  server->OnQueuedMessageSent(40, Take(6));
  // Leaves id 40 in the update info only, so the report has to search the object records for it.
  server->GetPendingMessages().Clear();
  // An id that nobody holds is passed over without an error line.
  server->OnSendComplete(41, true);
  EXPECT_FALSE(clock.Reported("dumb search"));
  server->OnSendComplete(40, true);
  // The id is printed in hexadecimal: 40 is 28.
  EXPECT_TRUE(clock.Reported("dumb search found pending message 28"));
  EXPECT_EQ(info.lastCreatedMsgId, 0xFFFFFFFFu);
  EXPECT_NE(info.lastSentMsg.GetRef(), nullptr);
}

// Sweeps release what waits too long, in two forms: a sent message whose report stays out, and a
// queued one that has no pending entry yet. Without them the info would stay occupied and the
// object would not be ranked for that player again.
TEST_F(ServerUpdatesTest, SweepsGiveUpMessagesAfterFiveSeconds) {
  NetworkObjectInfo *object = Object(1);
  clock.now = 10000;
  server->SendUpdate(Player(5), object, PositionClass, 0);
  server->OnQueuedMessageSent(0x33, Take(5));
  server->SendUpdate(Player(6), object, PositionClass, 0); // stays queued
  // Exactly 5000 ms after sending, which is not yet too long; one more millisecond is.
  clock.now = 15000;
  server->CheckPendingMessages();
  EXPECT_EQ(server->GetPendingMessages().Size(), 1) << "not before 5 s have passed";
  EXPECT_FALSE(clock.Logged("is pending"));

  clock.now = 15001;
  server->CheckPendingMessages();
  EXPECT_TRUE(clock.Logged("Server: Network message 33 is pending"));
  // The message for player 6 was not flushed, so its id is still 0 and it is missing from the
  // pending list. It is found through the object records instead.
  EXPECT_TRUE(clock.Logged("Server: Late pending discovery - message 0"));
  EXPECT_TRUE(clock.Reported(") :   Message missing in pending message list"));
  EXPECT_TRUE(clock.Reported(") : Late pending discovery"));
  EXPECT_FALSE(clock.Reported("Assertion failed"));
  EXPECT_EQ(server->GetPendingMessages().Size(), 0);
  // Both infos end as after a report, free for the next update.
  for (int32_t player : {5, 6}) {
    EXPECT_EQ(Info(object, player).lastCreatedMsg.GetRef(), nullptr);
    EXPECT_EQ(Info(object, player).lastCreatedMsgId, 0xFFFFFFFFu);
  }
  EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());
}

// Damages one pending entry in two ways and expects a different complaint for each. The ids in the
// lines are hexadecimal.
TEST_F(ServerUpdatesTest, IntegrityCheckFindsBrokenEntries) {
  NetworkObjectInfo *object = Object(1);
  NetworkObjectInfo *other = Object(2);
  server->SendUpdate(Player(6), object, PositionClass, 0);
  server->OnQueuedMessageSent(0x44, Take(6));
  EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());
  NetworkPendingMessage &entry = server->GetPendingMessages()[0];
  entry.updateInfo = &Info(other, 6); // inside another record
  EXPECT_FALSE(server->CheckIntegrityOfPendingMessages());
  EXPECT_TRUE(clock.Reported("Pending message 44 - wrong update pointer"));
  // The first damage is undone before the second is made, so that the next failure has a single
  // cause.
  entry.updateInfo = &Info(object, 6);
  // Now the update pointer is right, but the entry names an object to which the player's record
  // does not belong.
  entry.objectInfo = other;
  EXPECT_FALSE(server->CheckIntegrityOfPendingMessages());
  EXPECT_TRUE(clock.Reported("Pending message 44 not found in playerObjects"));
}

// Deletes an object with one message in flight and one still queued, the two places that refer to
// its records.
TEST_F(ServerUpdatesTest, ARecordDeletedWhileItsUpdateWaitsStaysReadable) {
  NetworkObjectInfo *object = Object(1);
  server->SendUpdate(Player(5), object, PositionClass, 0);
  server->OnQueuedMessageSent(0x51, Take(5));
  server->SendUpdate(Player(6), object, PositionClass, 0);
  // The returned 5 is both the creator and the owner of this object. The entry for 0x51 leaves the
  // pending list together with the record.
  EXPECT_EQ(server->DeleteObjectInfo(NetworkId{5, 1}), 5);
  EXPECT_EQ(server->GetPendingMessages().Size(), 0);
  // The queued item still holds the records; its flush leaves nothing
  // pending, and a late completion finds nobody.
  server->OnQueuedMessageSent(0x52, Take(6));
  EXPECT_EQ(server->GetPendingMessages().Size(), 0);
  server->OnSendComplete(0x51, true);
  server->OnSendComplete(0x52, true);
  EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());
}

// With a manager and its client in the same process, an update for player 2 goes straight to the
// client. It counts as delivered at once, without a queue, an id or a report.
TEST_F(ServerUpdatesTest, TheBotClientOfTheManagerGetsUpdatesAtOnce) {
  NetworkManager manager;
  manager.SetClient(std::make_unique<NetworkClient>(&manager));
  {
    // The inner scope ends the server before the manager's client is taken away, as the server
    // delivers to that client.
    BookServer local(&manager, RString(), RString(), 32, 0);
    local.AddPlayerInfo(2, false, RString("Host"));
    local.AddPlayerInfo(5, false, RString("P5"));
    // Joining may have queued messages for him, and the test later expects an empty queue.
    local.GetPlayerInfo(2)->_messageQueue.Clear();
    local.SetServerState(NSSPlaying);
    local.CreateObjectInfo(NetworkId{5, 1}, 5, nullptr, -1);
    ASSERT_NE(local.UpdateObject(NetworkId{5, 1}, 5, Update(100), NMTUpdatePositionMan, PositionClass), nullptr);
    NetworkObjectInfo *object = local.FindObjectInfo(NetworkId{5, 1});
    NetworkUpdateInfo &info = object->CreatePlayerObjectInfo(2)->updates[PositionClass];
    // A guaranteed update still in flight is superseded by the delivery.
    info.lastCreatedMsg = Update(50);
    info.lastCreatedMsgId = 0x61;
    // Makes the older update look sent and unanswered, so the direct delivery has to take this
    // entry out as well as reset the id.
    local.AddPendingMessage(0x61, object, &info, object->CreatePlayerObjectInfo(2));
    // The client may hold deferred messages already, so the test compares the count before and
    // after.
    const int deferred = manager.GetClient()->DeferredCount();
    EXPECT_EQ(local.SendUpdate(*local.GetPlayerInfo(2), object, PositionClass, NMFGuaranteed), 40);
    EXPECT_EQ(manager.GetClient()->DeferredCount(), deferred + 1);
    EXPECT_EQ(local.GetPlayerInfo(2)->_messageQueue.Size(), 0);
    EXPECT_EQ(local.GetPendingMessages().Size(), 0);
    EXPECT_EQ(info.lastCreatedMsgId, 0xFFFFFFFFu);
    // No report will come, so the message moves to lastSentMsg within SendUpdate.
    EXPECT_EQ(info.lastSentMsg.GetRef(), object->current[PositionClass].message.GetRef());
    EXPECT_FALSE(clock.Reported("Assertion failed"));
    // Another player's update is queued as before.
    EXPECT_EQ(local.SendNetworkMessage(5, Update(1), NMTUpdatePositionMan, 0), 1);
  }
  manager.SetClient(nullptr);
}

// Checks the two factors of the ranking on their own: the error that grows with the age
// difference, and the weight that falls with distance.
TEST_F(ServerUpdatesTest, RankingWeightsOfAgeAndDistance) {
  const Ref<NetworkMessage> sent = Update(1000), current = Update(3000);
  // The two messages are 2000 ms apart, which gives 0.01 for type 96 and 0.004 for type 66. Type
  // 240 has no format, so it adds nothing and is reported.
  EXPECT_FLOAT_EQ(server->UpdateAgeError(96, *current, *sent), 0.01f);
  EXPECT_FLOAT_EQ(server->UpdateAgeError(66, *current, *sent), 0.004f);
  EXPECT_EQ(server->UpdateAgeError(240, *current, *sent), 0.0f);
  EXPECT_TRUE(clock.Reported("Server: Bad message 240 format"));

  struct Case {
    int32_t type;
    Vector3P viewer;
    float coefficient;
  };
  const Vector3P at(0, 0, 0);
  // Up to 20 m the weight is 1, beyond that it is the square of 20 / distance: 40 m gives 0.25 and
  // 200 m gives 0.01. A camera at -FLT_MAX means no known position and weighs 1. Types 77 and 234
  // keep their full weight at 400 m, and an unknown type weighs 0, so it cannot win a place.
  const Case cases[] = {
      {96, Vector3P(-FLT_MAX, 0, 0), 1.0f}, {96, Vector3P(20, 0, 0), 1.0f}, {96, Vector3P(40, 0, 0), 0.25f},
      {66, Vector3P(0, 0, 200), 0.01f},     {77, Vector3P(400, 0, 0), 1.0f}, {234, Vector3P(400, 0, 0), 1.0f},
      {5, Vector3P(0, 0, 0), 0.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_FLOAT_EQ(server->UpdateDistanceCoef(c.type, c.viewer, at), c.coefficient);
  }
  EXPECT_TRUE(clock.Reported("Server: Unknown update message 5(Type_5)"));
}

// GetObjectOwner gives a player's id and GetObjectOwnerNumber the number from his identity, so the
// two answers differ for one object.
TEST_F(ServerUpdatesTest, OwnersOfRecordsAndOfPersons) {
  Player(6).person = NetworkId{6, 8};
  // There is no record for this object; the owner is found because it is player 6's person. The
  // number does not take that path and stays 0.
  EXPECT_EQ(server->GetObjectOwner(NetworkId{6, 8}), 6);
  EXPECT_TRUE(clock.Logged("Owner not known - searching player"));
  EXPECT_TRUE(clock.Logged("Owner not known - player found"));
  EXPECT_EQ(server->GetObjectOwnerNumber(NetworkId{6, 8}), 0);
  EXPECT_EQ(server->GetObjectOwner(NetworkId{6, 9}), 0);

  server->CreateObjectInfo(NetworkId{5, 1}, 5, nullptr, -1);
  EXPECT_EQ(server->GetObjectOwner(NetworkId{5, 1}), 5);
  // 0 stands for no record and 1 for an owner without an identity; real identity numbers therefore
  // have to be greater than 1.
  EXPECT_EQ(server->GetObjectOwnerNumber(NetworkId{5, 1}), 1) << "the owner has no identity";
  PlayerIdentity identity;
  identity.player = 5;
  server->AddIdentity(identity, nullptr);
  EXPECT_EQ(server->GetObjectOwnerNumber(NetworkId{5, 1}), server->FindIdentity(5)->playerid);
  EXPECT_GT(server->FindIdentity(5)->playerid, 1);
}

// The manager passes its questions on to its server and answers 0 while it has none.
TEST_F(ServerUpdatesTest, TheManagerAsksItsServer) {
  NetworkManager manager;
  EXPECT_EQ(manager.GetObjectOwner(NetworkId{5, 1}), 0) << "no server";
  auto made = std::make_unique<BookServer>(&manager, RString(), RString(), 32, 0);
  made->CreateObjectInfo(NetworkId{5, 1}, 5, nullptr, -1);
  made->SetMissionHeader(std::make_unique<MissionHeader>());
  // Kept because the unique_ptr is moved into the manager; the pointer is good until
  // SetServer(nullptr) at the end.
  BookServer *local = made.get();
  manager.SetServer(std::move(made));
  // The manager returns the owner's number, not his player id: 1 as the owner has no identity, and
  // not 5.
  EXPECT_EQ(manager.GetObjectOwner(NetworkId{5, 1}), 1);
  EXPECT_EQ(manager.GetObjectOwner(NetworkId{5, 2}), 0);
  manager.SetEstimatedEndTime(1234);
  EXPECT_EQ(local->GetMissionHeader()->estimatedEndTime.Ms(), 1234);
  manager.SetServer(nullptr);
}

// A call steps over unusable candidates, sends the first usable one and leaves `next` behind it;
// false means that the list is used up.
TEST_F(ServerUpdatesTest, SendNextUpdateTakesTheNextUsableCandidate) {
  NetworkObjectInfo *object = Object(1);
  server->CreateObjectInfo(NetworkId{5, 2}, 5, nullptr, -1); // no update yet
  NetworkServer::UpdateCandidates candidates;
  // In list order: one already done, one whose object has no message, a normal update, and a
  // delayed message that has no object.
  NetworkServer::UpdateCandidate done, empty, update, own;
  done.object = object, done.cls = PositionClass, done.done = true;
  empty.object = server->FindObjectInfo(NetworkId{5, 2}), empty.cls = PositionClass;
  update.object = object, update.cls = PositionClass;
  own.message = new DelayedMessageInfo(Update(7), NMTFireWeapon), own.cls = NMCUpdateN, own.error = 3.0f;
  for (const auto &c : {done, empty, update, own}) candidates.Add(c);
  int next = 0;
  EXPECT_TRUE(server->SendNextUpdate(Player(6), candidates, next));
  // Entries 0 and 1 are skipped and 2 is sent, so the next call starts at 3.
  EXPECT_EQ(next, 3);
  EXPECT_EQ(Info(object, 6).lastCreatedMsgId, 0u);
  EXPECT_TRUE(server->SendNextUpdate(Player(6), candidates, next));
  EXPECT_EQ(next, 4);
  // The error goes from 3 to 0 in the candidate and in the delayed record. The zero in the record
  // is what makes the next ranking drop it.
  EXPECT_EQ(candidates[3].error, 0.0f);
  EXPECT_EQ(candidates[3].message->error, 0.0f);
  EXPECT_EQ(Player(6)._messageQueueNonGuaranteed.Size(), 2);
  EXPECT_EQ(Player(6)._messageQueueNonGuaranteed[1].type, NMTFireWeapon);
  EXPECT_FALSE(server->SendNextUpdate(Player(6), candidates, next));
}

} // namespace

namespace {

// The send loop's tests: player 6 watches the objects of player 5.
class ServerSendLoopTest : public ServerUpdatesTest {
protected:
  void SetUp() override {
    ServerUpdatesTest::SetUp();
    // 1e6 ms are 1000 s, at 100 bytes per second. Tests that are not about the budget are thus not
    // cut short by it.
    server->frameMs = 1e6f; // a budget of 100000 bytes
    // Object updates are ranked only for players who have reached this state while the server is
    // playing.
    Player(6).clientState = NCSBriefingRead;
    clock.transport->calls.clear();
  }
  // A guaranteed message of the given loop size queued for player 6.
  Ref<NetworkMessage> Queue(int32_t size, bool guaranteed = true) {
    Ref<NetworkMessage> message = Update(1);
    // The size is entered before the message is queued, so that the send loop finds it on its
    // first look.
    server->sizes[message.GetRef()] = size;
    if (guaranteed)
      server->EnqueueMsg(6, message.GetRef(), NMTUpdatePositionMan);
    else
      server->EnqueueMsgNonGuaranteed(6, message.GetRef(), NMTUpdatePositionMan);
    return message;
  }
  // The flags of every send to the player, in order.
  std::vector<std::string> Sends(int32_t player = 6) const {
    std::vector<std::string> flags;
    // The space at the end keeps player 6 from matching a call for a player such as 60.
    const std::string prefix = "send " + std::to_string(player) + " ";
    for (const std::string &call : clock.transport->calls)
      if (call.rfind(prefix, 0) == 0) flags.push_back(call.substr(prefix.size()));
    return flags;
  }
  // A class of object 1 whose current update has the error against the
  // delivered one, at the position (the camera is at the origin).
  ErrorProbeUpdate *Probe(NetworkObjectInfo *object, int32_t cls, float error, float x) {
    // Puts the message directly into the record and bypasses UpdateObject, so cached errors are
    // not invalidated. A test that probes an object again must reset errorValid itself.
    Ref<ErrorProbeUpdate> probe(new ErrorProbeUpdate);
    // The same time as the delivered message below, so age adds nothing and the raw error is
    // exactly the given one.
    probe->time = 100;
    probe->error = error;
    probe->objectPosition = Vector3P(x, 0, 0);
    object->current[cls].type = NMTUpdatePositionMan;
    object->current[cls].from = 5;
    object->current[cls].message = probe.GetRef();
    // Called for its effect only: it makes sure that the player has a record, while the next line
    // picks the class, which need not be the position.
    Info(object, 6);
    // Without a delivered message to compare with, the object would rank with the highest possible
    // error, whatever the probe returns.
    object->FindPlayerObjectInfo(6)->updates[cls].lastSentMsg = Update(100);
    // The object record keeps the message alive, so the plain pointer is good until the current
    // message is replaced.
    return probe.GetRef();
  }
};

TEST_F(ServerSendLoopTest, GuaranteedQueueGoesInBundlesWithinTheBudget) {
  struct Case {
    const char *name;
    std::vector<int32_t> sizes;
    float frameMs;
    // Expected send flags: 1 is a guaranteed bundle and 5 a guaranteed message that goes alone.
    std::vector<std::string> sends;
    int left;
  };
  // Two of 200 bytes fit one bundle with 400, a third would make 600 and goes by itself. The forty
  // small ones show that the budget of 26 messages does not limit what a bundle holds. In the last
  // case 600 spent bytes are still below 1000, so the second goes too, and 1200 stop the third.
  const Case cases[] = {
      {"two bundled, the third alone", {200, 200, 200}, 1e6f, {"1", "5"}, 0},
      {"512 bytes go alone", {512, 10}, 1e6f, {"5", "5"}, 0},
      {"forty small ones in one bundle", std::vector<int32_t>(40, 5), 1e6f, {"1"}, 0},
      // 1000 bytes: the check before each send stops the third.
      {"the byte budget stops the loop", {600, 600, 600}, 1e4f, {"5", "5"}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A case can leave messages behind, as the last one does, so the queue is emptied before the
    // next is filled.
    Player(6)._messageQueue.Clear();
    clock.transport->calls.clear();
    server->frameMs = c.frameMs;
    for (int32_t size : c.sizes) Queue(size);
    server->SendMessages();
    EXPECT_EQ(Sends(), c.sends);
    EXPECT_EQ(Player(6)._messageQueue.Size(), c.left);
  }
}

TEST_F(ServerSendLoopTest, TheMessageCountStopsTheLoopToo) {
  // 26 less a backlog of 25 leaves 1, while the byte budget would have room for both messages.
  clock.transport->backlog = SessionBacklog{25, 0}; // one message this frame
  Queue(512);
  Queue(512);
  server->SendMessages();
  EXPECT_EQ(Sends(), std::vector<std::string>{"5"});
  EXPECT_EQ(Player(6)._messageQueue.Size(), 1);
}

// Queued messages are sent whatever the state, but objects are ranked only while the server plays
// and the player has come far enough.
TEST_F(ServerSendLoopTest, CandidatesOnlyWhilePlayingForPlayersInTheGame) {
  struct Case {
    const char *name;
    int32_t serverState, clientState;
    bool updated;
  };
  const Case cases[] = {
      {"playing, briefing read", NSSPlaying, NCSBriefingRead, true},
      {"server in briefing", NSSBriefing, NCSBriefingRead, false},
      {"player still loading", NSSPlaying, NCSGameLoaded, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server->DeleteObjectInfo(NetworkId{5, 1});
    NetworkObjectInfo *object = Object(1);
    server->SetServerState(c.serverState);
    Player(6).clientState = c.clientState;
    // Object and the state change come first, so anything they queue is cleared before the one
    // counted message is added.
    for (NetworkPlayerInfo &info : server->GetPlayers()) info._messageQueue.Clear();
    clock.transport->calls.clear();
    Queue(20);
    server->SendMessages();
    const NetworkUpdateInfo &info = Info(object, 6);
    // The queued message goes in every state; the update only in the game,
    // and it waits for the transport's report under the bundle's id.
    EXPECT_EQ(Sends().size(), c.updated ? 2u : 1u);
    EXPECT_EQ(info.lastCreatedMsg.GetRef() != nullptr, c.updated);
    if (c.updated) {
      // An id other than 0 shows that the update has left the queue and was written back for the
      // message that went out in a bundle.
      EXPECT_NE(info.lastCreatedMsgId, 0u);
      EXPECT_GE(server->FindPendingMessageById(info.lastCreatedMsgId), 0);
    }
    EXPECT_EQ(Player(6)._messageQueueNonGuaranteed.Size(), 0);
    EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());
  }
}

// Candidates are sorted by weighted error, and an object with a message in flight is left out. An
// object the player has not received comes first with the largest float.
TEST_F(ServerSendLoopTest, RankingByErrorDistanceAndWhatWasDelivered) {
  NetworkObjectInfo *fresh = Object(1);       // never sent to 6
  NetworkObjectInfo *far = Object(2, 100000); // 40 m away
  NetworkObjectInfo *near = Object(3, 100000); // 10 m away
  NetworkObjectInfo *busy = Object(4);        // a message in flight
  Player(6).cameraPosition = Vector3P(0, 0, 0);
  Probe(far, PositionClass, 2.0f, 40.0f);
  Probe(near, PositionClass, 1.0f, 10.0f);
  // Only the message is set, no pending entry, which is enough for the ranking to skip this
  // object.
  Info(busy, 6).lastCreatedMsg = Update(1);
  NetworkServer::UpdateCandidates candidates;
  server->RankUpdates(candidates, Player(6));
  ASSERT_EQ(candidates.Size(), 3);
  EXPECT_EQ(candidates[0].object.GetRef(), fresh);
  EXPECT_EQ(candidates[0].error, 3.4028235e38f);
  // The near object weighs 1.0 * 1 = 1.0 and the far one 2.0 * 0.25 = 0.5, so the smaller raw
  // error ranks higher.
  EXPECT_EQ(candidates[1].object.GetRef(), near);
  EXPECT_FLOAT_EQ(candidates[1].error, candidates[1].rawError);
  EXPECT_FLOAT_EQ(candidates[1].rawError, 1.0f);
  EXPECT_EQ(candidates[2].object.GetRef(), far);
  EXPECT_FLOAT_EQ(candidates[2].error, 0.25f * candidates[2].rawError);
  EXPECT_FLOAT_EQ(candidates[2].rawError, 2.0f);

  // The owner gets nothing of his own objects.
  NetworkServer::UpdateCandidates own;
  server->RankUpdates(own, Player(5));
  EXPECT_EQ(own.Size(), 0);

  // The error is computed once per new update.
  static_cast<ErrorProbeUpdate *>(near->current[PositionClass].message.GetRef())->error = 50.0f;
  candidates.Clear();
  server->RankUpdates(candidates, Player(6));
  EXPECT_FLOAT_EQ(candidates[1].rawError, 1.0f);
  Probe(near, PositionClass, 50.0f, 10.0f);
  // UpdateObject would reset this flag for a real update; Probe goes around it, so the test does
  // it by hand.
  for (const Ref<NetworkPlayerObjectInfo> &record : near->playerObjects)
    record->updates[PositionClass].errorValid = false;
  candidates.Clear();
  server->RankUpdates(candidates, Player(6));
  // The never-sent object still leads; the near one follows, now with 50.
  EXPECT_EQ(candidates[1].object.GetRef(), near);
  EXPECT_FLOAT_EQ(candidates[1].rawError, 50.0f);
}

// An error of exactly 0.01 is too small to be worth sending. NaN needs care of its own, as it
// compares false with everything and would upset the sorting.
TEST_F(ServerSendLoopTest, SmallErrorsAndNaNAreNoCandidates) {
  NetworkObjectInfo *object = Object(1);
  Player(6).cameraPosition = Vector3P(0, 0, 0);
  for (const float error : {0.01f, std::nanf("")}) {
    Probe(object, PositionClass, error, 0.0f);
    // The second round would otherwise reuse the error computed for the first.
    Info(object, 6).errorValid = false;
    NetworkServer::UpdateCandidates candidates;
    server->RankUpdates(candidates, Player(6));
    EXPECT_EQ(candidates.Size(), 0) << error;
  }
}

// Large damage is queued as a guaranteed message during ranking, even when the frame has no budget
// left. At 40 m the raw 12000 weighs 3000 and passes the limit, while 9000 weighs 2250 and does
// not.
TEST_F(ServerSendLoopTest, UrgentDamageGoesAtOnceGuaranteed) {
  struct Case {
    const char *name;
    float raw;
    bool urgent;
  };
  for (const Case c : {Case{"raw 12000", 12000.0f, true}, Case{"raw 9000", 9000.0f, false}}) {
    SCOPED_TRACE(c.name);
    server->DeleteObjectInfo(NetworkId{5, 1});
    NetworkObjectInfo *object = Object(1);
    Player(6)._messageQueue.Clear();
    Player(6).cameraPosition = Vector3P(0, 0, 0);
    Probe(object, NMCUpdateDamage, c.raw, 40.0f); // weighted raw / 4
    // Takes the position update out, so damage is the only candidate of this object.
    object->current[PositionClass].message = nullptr;
    // 26 messages of backlog use up the frame's 26, so nothing may reach the transport yet.
    clock.transport->backlog = SessionBacklog{26, 0}; // no budget left
    clock.transport->calls.clear();
    server->SendMessages();
    NetworkUpdateInfo &damage = object->FindPlayerObjectInfo(6)->updates[NMCUpdateDamage];
    EXPECT_EQ(Player(6)._messageQueue.Size(), c.urgent ? 1 : 0);
    EXPECT_EQ(damage.lastCreatedMsg.GetRef() != nullptr, c.urgent);
    EXPECT_TRUE(Sends().empty());
    if (!c.urgent) continue;
    // Recorded as guaranteed, matching the queue it stands in.
    EXPECT_FALSE(damage.nonGuaranteed);
    // The next frame sends the guaranteed queue and records its id, so the
    // report completes the update.
    clock.transport->backlog = SessionBacklog{};
    server->SendMessages();
    // One send and not two: while the damage is under way the object's update is not ranked again.
    ASSERT_EQ(Sends().size(), 1u);
    const uint32_t id = damage.lastCreatedMsgId;
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, NetworkNoMessageId);
    // The reference is taken before the report, which clears lastCreatedMsg.
    const Ref<NetworkMessage> message = damage.lastCreatedMsg;
    server->OnSendComplete(id, true);
    EXPECT_EQ(damage.lastSentMsg.GetRef(), message.GetRef());
    EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());
  }
}

// Updates that share a bundle share its transport id, so one report completes all of them.
TEST_F(ServerSendLoopTest, NonGuaranteedBundlesRecordTheirIds) {
  NetworkObjectInfo *a = Object(1), *b = Object(2), *c = Object(3);
  // 100 and 100 fit one bundle, while 300 is too large to join. The flags are 0 for the bundle and
  // 4 for the single message, both without guarantee.
  server->sizes[a->current[PositionClass].message.GetRef()] = 100;
  server->sizes[b->current[PositionClass].message.GetRef()] = 100;
  server->sizes[c->current[PositionClass].message.GetRef()] = 300;
  server->SendMessages();
  // a and b fill one bundle; c is too large for one and goes alone.
  EXPECT_EQ(Sends(), (std::vector<std::string>{"0", "4"}));
  const uint32_t bundle = Info(a, 6).lastCreatedMsgId;
  EXPECT_NE(bundle, 0u);
  EXPECT_EQ(Info(b, 6).lastCreatedMsgId, bundle);
  EXPECT_NE(Info(c, 6).lastCreatedMsgId, bundle);
  EXPECT_EQ(Player(6)._messageQueueNonGuaranteed.Size(), 0);
  EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());
  server->OnSendComplete(bundle, true);
  EXPECT_EQ(Info(a, 6).lastSentMsg.GetRef(), a->current[PositionClass].message.GetRef());
  EXPECT_EQ(Info(b, 6).lastSentMsg.GetRef(), b->current[PositionClass].message.GetRef());
}

// The send loop hands the bot client all three updates in a single pass; nothing is queued and
// nothing waits for a report.
TEST_F(ServerSendLoopTest, TheBotClientIsServedAtOnce) {
  NetworkManager manager;
  manager.SetClient(std::make_unique<NetworkClient>(&manager));
  {
    BookServer local(&manager, RString(), RString(), 32, 0);
    local.AddPlayerInfo(2, false, RString("Host"));
    local.AddPlayerInfo(5, false, RString("P5"));
    local.SetServerState(NSSPlaying);
    // Without this state the loop would not rank any object for him.
    local.GetPlayerInfo(2)->clientState = NCSBriefingRead;
    for (int id = 1; id <= 3; ++id) {
      local.CreateObjectInfo(NetworkId{5, id}, 5, nullptr, -1);
      ASSERT_NE(local.UpdateObject(NetworkId{5, id}, 5, Update(100), NMTUpdatePositionMan, PositionClass), nullptr);
    }
    // The difference counts, since joining may already have given the client something.
    const int deferred = manager.GetClient()->DeferredCount();
    local.SendMessages();
    EXPECT_EQ(manager.GetClient()->DeferredCount(), deferred + 3);
    for (int id = 1; id <= 3; ++id) {
      NetworkObjectInfo *object = local.FindObjectInfo(NetworkId{5, id});
      EXPECT_EQ(object->FindPlayerObjectInfo(2)->updates[PositionClass].lastSentMsg.GetRef(),
                object->current[PositionClass].message.GetRef());
    }
    EXPECT_EQ(local.GetPlayerInfo(2)->_messageQueueNonGuaranteed.Size(), 0);
    EXPECT_FALSE(clock.Reported("Assertion failed"));
  }
  manager.SetClient(nullptr);
}

// The sample is the error of the best candidate that the frame's budget left unsent, at most 1e9.
TEST_F(ServerSendLoopTest, DesyncSampleIsTheFirstUnsentError) {
  NetworkObjectInfo *object = Object(1);
  Player(6).cameraPosition = Vector3P(0, 0, 0);
  // 2e9 lies above the cap, so the sample shows the cap and not the raw value.
  Probe(object, PositionClass, 2e9f, 0.0f);
  // No budget: the candidate stays unsent and its error is capped.
  clock.transport->backlog = SessionBacklog{26, 0};
  // Cleared, so that the value read afterwards comes from this pass.
  Player(6).desyncStats.Reset();
  server->SendMessages();
  EXPECT_EQ(Player(6).desyncStats.last, 1e9f);
  EXPECT_EQ(Player(6).desyncStats.weight, 0.001f);
  // Without a candidate the sample is 0.
  Player(6).clientState = NCSGameLoaded;
  server->SendMessages();
  EXPECT_EQ(Player(6).desyncStats.last, 0.0f);
}

// A vehicle whose driver, cargo or turret gunner is the player's person counts 2.0. Other objects
// get their distance weight, which is 0.25 at the 40 m used throughout.
TEST_F(ServerSendLoopTest, AVehicleCarryingThePlayerIsTwiceAsRelevant) {
  const NetworkId person{5, 50}, stranger{5, 51};
  Player(6).person = person;
  Player(6).cameraPosition = Vector3P(0, 0, 0);
  const auto vehicle = [&](int32_t type, const NetworkId &driver, const NetworkId &cargo) {
    Ref<NetworkMessage> update(server->CreateMessage(type).release());
    // The door type is built with this helper too, so its message has to be of the transport class
    // or one derived from it.
    auto *transport = dynamic_cast<NetworkMessageUpdateTransport *>(update.GetRef());
    EXPECT_NE(transport, nullptr);
    // EXPECT_NE does not stop the lambda, so it leaves here before using a null pointer.
    if (!transport) return update;
    transport->driver = driver;
    if (cargo != NetworkId{}) transport->manCargo.Add(cargo);
    transport->objectPosition = Vector3P(40, 0, 0);
    return update;
  };
  const auto turret = [&](const NetworkId &gunner) {
    Ref<NetworkMessage> update(server->CreateMessage(NMTUpdateTurret).release());
    auto &data = dynamic_cast<NetworkMessageUpdateTurret &>(*update);
    data.gunner = gunner;
    data.objectPosition = Vector3P(40, 0, 0);
    return update;
  };
  // A soldier update that is stored below under the transport type, to show that the data class is
  // checked and not only the type number.
  Ref<NetworkMessage> odd = Update(1);
  dynamic_cast<NetworkMessageNetworkObject &>(*odd).objectPosition = Vector3P(40, 0, 0);
  struct Case {
    const char *name;
    int32_t type;
    Ref<NetworkMessage> update;
    float relevance;
    bool reported;
  };
  const Case cases[] = {
      {"he drives it", NMTUpdateTransport, vehicle(NMTUpdateTransport, person, {}), 2.0f, false},
      {"he rides in its cargo", NMTUpdateTransport, vehicle(NMTUpdateTransport, stranger, person), 2.0f, false},
      {"a door's update names him", NMTUpdateDoor, vehicle(NMTUpdateDoor, person, {}), 2.0f, false},
      {"he mans the turret", NMTUpdateTurret, turret(person), 2.0f, false},
      {"another driver, 40 m away", NMTUpdateTransport, vehicle(NMTUpdateTransport, stranger, {}), 0.25f, false},
      {"another gunner", NMTUpdateTurret, turret(stranger), 0.25f, false},
      {"an update of another class", NMTUpdateTransport, odd, 0.25f, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clock.errors.clear();
    server->DeleteObjectInfo(NetworkId{5, 1});
    // Made without a position update, so the generic update set next is the only one to judge by.
    NetworkObjectInfo *object = server->CreateObjectInfo(NetworkId{5, 1}, 5, nullptr, -1);
    // Type, sender and message, written straight into the record without the checks of
    // UpdateObject.
    object->current[NMCUpdateGeneric] = {c.type, 5, c.update};
    EXPECT_FLOAT_EQ(server->GetUpdateRelevance(Player(6), *object), c.relevance);
    EXPECT_EQ(clock.Reported("dynamic_cast<NetworkMessageUpdateTransport *>"), c.reported);
  }
  // A player without a person rides in no driverless vehicle.
  Player(6).person = NetworkId{};
  NetworkObjectInfo *empty = server->FindObjectInfo(NetworkId{5, 1});
  // Driver and person are both the empty id here. They compare equal, and still that must not
  // count as riding in the vehicle.
  empty->current[NMCUpdateGeneric] = {NMTUpdateTransport, 5, vehicle(NMTUpdateTransport, {}, {})};
  EXPECT_FLOAT_EQ(server->GetUpdateRelevance(Player(6), *empty), 0.25f);
}

// The delayed effects of the send loop; the ammunition types come from a
// configuration the tests parse.
class ServerDelayedEffectsTest : public ServerSendLoopTest {
protected:
  // Types, configuration and time are global and would reach into later tests. The types go before
  // the configuration they were read from, and the server is still alive while this happens.
  void TearDown() override {
    VehicleTypes().Clear();
    Pars().Clear();
    Glob().time = 0;
    ServerSendLoopTest::TearDown();
  }
  // Replaces the global ammunition types by those in the text. A parse error ends only this
  // helper, so the calling test goes on with no types.
  void UseAmmo(const std::string &classes) {
    VehicleTypes().Clear();
    Pars().Clear();
    const std::string text = "class CfgAmmo {\n" + classes + "};\n";
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    // Comes after the parsing, as it reads the types from the configuration.
    VehicleTypes().Init();
  }
  Ref<NetworkMessage> Explosion(const char *ammo, const Vector3P &at = Vector3P(0, 0, 0)) {
    Ref<NetworkMessage> message(server->CreateMessage(NMTExplosionDamageEffects).release());
    // A cast to a reference throws on a wrong class, so a factory that makes another message ends
    // the test at once.
    auto &data = dynamic_cast<NetworkMessageExplosionDamageEffects &>(*message);
    data.type = ammo;
    data.pos = at;
    return message;
  }
  Ref<NetworkMessage> Fire(float visible, const Vector3P &at = Vector3P(0, 0, 0)) {
    Ref<NetworkMessage> message(server->CreateMessage(NMTFireWeapon).release());
    auto &data = dynamic_cast<NetworkMessageFireWeapon &>(*message);
    data.visible = visible;
    data.pos = at;
    return message;
  }
  // Player 6's candidates of the delayed list.
  NetworkServer::UpdateCandidates Rank() {
    NetworkServer::UpdateCandidates candidates;
    server->RankUpdates(candidates, Player(6));
    return candidates;
  }
};

// Importance and fading rate are fixed when the record is made. Explosions take them from the
// ammunition type, shots from their visible value.
TEST_F(ServerDelayedEffectsTest, ImportanceOfExplosionsAndShots) {
  UseAmmo("class Small { simulation = \"shotBullet\"; explosive = 0.3; indirectHitRange = 8; };\n"
          "class Shell { simulation = \"shotShell\"; explosive = 1.0; indirectHitRange = 8; };\n"
          "class Huge { simulation = \"shotShell\"; explosive = 1e30; indirectHitRange = 1e30; };\n");
  // Each record takes its start from this time, which the loop checks.
  Glob().time = 4000;
  struct Case {
    const char *name;
    Ref<NetworkMessage> message;
    int32_t type;
    float error, coef;
  };
  // A shot counts twice its visible value: 3.0 gives 6.0. For 3e38 the doubling passes the largest
  // float, so the default of 1.0 is used, as for NaN and infinity. The ammunition is found without
  // regard to case: "shell" finds Shell with 80.0, while an unknown name gets the default.
  const Case cases[] = {
      {"a little explosive", Explosion("Small", Vector3P(1, 2, 3)), NMTExplosionDamageEffects, 0.5f, 0.05f},
      {"a shell", Explosion("shell"), NMTExplosionDamageEffects, 80.0f, 0.05f},
      {"an unknown ammunition", Explosion("Nothing"), NMTExplosionDamageEffects, 1.0f, 0.05f},
      {"a shot", Fire(3.0f), NMTFireWeapon, 6.0f, 0.2f},
      {"another data class", Update(1), NMTFireWeapon, 1.0f, 0.2f},
      // Not finite: the default importance.
      {"a shot of NaN", Fire(std::nanf("")), NMTFireWeapon, 1.0f, 0.2f},
      {"an infinite shot", Fire(INFINITY), NMTFireWeapon, 1.0f, 0.2f},
      {"a shot overflowing", Fire(3e38f), NMTFireWeapon, 1.0f, 0.2f},
      {"an ammunition overflowing", Explosion("Huge"), NMTExplosionDamageEffects, 1.0f, 0.05f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const DelayedMessageInfo record(c.message.GetRef(), c.type);
    EXPECT_EQ(record.error, c.error);
    EXPECT_EQ(record.coef, c.coef);
    EXPECT_EQ(record.time, 4000);
    EXPECT_EQ(record.message.GetRef(), c.message.GetRef());
  }
  EXPECT_EQ(DelayedMessageInfo(Explosion("Small", Vector3P(1, 2, 3)).GetRef(), NMTExplosionDamageEffects).position,
            Vector3P(1, 2, 3));
  EXPECT_EQ(DelayedMessageInfo(Fire(1, Vector3P(4, 5, 6)).GetRef(), NMTFireWeapon).position, Vector3P(4, 5, 6));
}

// An effect loses its coefficient per second of age and is dropped once its weighted error is down
// to 0.01.
TEST_F(ServerDelayedEffectsTest, EffectsFadeWithAgeAndDistance) {
  Player(6).cameraPosition = Vector3P(0, 0, 0);
  struct Case {
    float coef;
    int32_t expiresMs;
  };
  // An importance of 1.0 at the player's position.
  for (const Case c : {Case{0.05f, 19800}, Case{0.1f, 9900}, Case{0.2f, 4950}}) {
    SCOPED_TRACE(c.coef);
    Player(6).delayedMessages.Clear();
    Glob().time = 1000;
    Ref<DelayedMessageInfo> record(new DelayedMessageInfo(Fire(0.5f), NMTFireWeapon));
    // A shot comes with 0.2; the field is overwritten to try the other rates on the same message.
    record->coef = c.coef;
    Player(6).delayedMessages.Add(record);
    Glob().time = 1000 + c.expiresMs - 10;
    NetworkServer::UpdateCandidates candidates = Rank();
    ASSERT_EQ(candidates.Size(), 1);
    EXPECT_EQ(candidates[0].message.GetRef(), record.GetRef());
    EXPECT_EQ(candidates[0].cls, NMCUpdateN);
    EXPECT_EQ(candidates[0].object.GetRef(), nullptr);
    EXPECT_GT(candidates[0].error, 0.01f);
    Glob().time = 1000 + c.expiresMs + 10;
    EXPECT_EQ(Rank().Size(), 0);
    // The ranking does not merely skip the faded record, it also takes it off the player's list.
    EXPECT_EQ(Player(6).delayedMessages.Size(), 0);
  }
  // 40 m away a quarter counts; the raw value is the faded importance.
  Glob().time = 0;
  // Importance 2.0 * 2 = 4.0; after one second 4.0 * (1 - 0.2) = 3.2 remain, and the distance
  // weight of 0.25 makes that 0.8.
  Player(6).delayedMessages.Add(Ref<DelayedMessageInfo>(new DelayedMessageInfo(Fire(2.0f, Vector3P(40, 0, 0)), NMTFireWeapon)));
  Glob().time = 1000;
  NetworkServer::UpdateCandidates far = Rank();
  ASSERT_EQ(far.Size(), 1);
  EXPECT_FLOAT_EQ(far[0].rawError, 4.0f * 0.8f);
  EXPECT_FLOAT_EQ(far[0].error, 0.25f * far[0].rawError);
  // Without a camera position the distance does not count.
  Player(6).cameraPosition = Vector3P(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  far = Rank();
  ASSERT_EQ(far.Size(), 1);
  EXPECT_FLOAT_EQ(far[0].error, far[0].rawError);
}

// Delayed effects compete with object updates in one ranking and are sent without guarantee. A
// sent effect is marked by an error of 0 and removed by the next ranking.
TEST_F(ServerDelayedEffectsTest, TheSendLoopRelaysEffectsByRankAndDropsThemOnceSent) {
  Player(6).cameraPosition = Vector3P(0, 0, 0);
  NetworkObjectInfo *object = Object(1);
  Probe(object, PositionClass, 5.0f, 0.0f);
  Ref<NetworkMessage> shot = Fire(3.0f), faint = Fire(1.0f);
  Glob().time = 0;
  // The faint shot is added first, so that the order seen below can come only from the rank.
  for (const Ref<NetworkMessage> &message : {faint, shot})
    Player(6).delayedMessages.Add(Ref<DelayedMessageInfo>(new DelayedMessageInfo(message.GetRef(), NMTFireWeapon)));
  for (const Ref<NetworkMessage> &message : {faint, shot, object->current[PositionClass].message})
    server->sizes[message.GetRef()] = 200;
  // The shot (6.0), the object's update (5.0), then the faint shot (2.0).
  const NetworkServer::UpdateCandidates ranked = Rank();
  ASSERT_EQ(ranked.Size(), 3);
  EXPECT_EQ(ranked[0].message->message.GetRef(), shot.GetRef());
  EXPECT_EQ(ranked[1].object.GetRef(), object);
  EXPECT_EQ(ranked[2].message->message.GetRef(), faint.GetRef());
  server->SendMessages();
  // Each goes alone: two would pass 256 bytes.
  EXPECT_EQ(Sends(), (std::vector<std::string>{"4", "4", "4"}));
  // Still two entries: sending sets the errors to 0 but leaves the list alone.
  ASSERT_EQ(Player(6).delayedMessages.Size(), 2);
  EXPECT_EQ(Player(6).delayedMessages[0]->error, 0.0f);
  EXPECT_EQ(Player(6).delayedMessages[1]->error, 0.0f);
  EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());
  // Sent, they leave at the next ranking and nothing is relayed again.
  clock.transport->calls.clear();
  // The object is silent too in this pass, as its update is still waiting for the transport's
  // report.
  server->SendMessages();
  EXPECT_EQ(Player(6).delayedMessages.Size(), 0);
  EXPECT_TRUE(Sends().empty());
}

TEST_F(ServerDelayedEffectsTest, TheEndOfTheGameDropsTheDelayedEffects) {
  // Added directly to the player, since only the clean-up is of interest here.
  Player(6).delayedMessages.Add(Ref<DelayedMessageInfo>(new DelayedMessageInfo(Fire(1.0f), NMTFireWeapon)));
  server->DestroyObjects();
  EXPECT_EQ(Player(6).delayedMessages.Size(), 0);
}

} // namespace

namespace {

// The object records across owners: player 5 owns the objects, 6 watches.
class ServerOwnershipTest : public ServerUpdatesTest {
protected:
  // Reads a number back out of a queued message through a context made with false, which transfers
  // from the message to the variable. The -1 shows up when nothing was read.
  int32_t Item(const NetworkQueuedMessage &entry, const char *name) {
    NetworkMessageContext in(entry.message, server->GetFormat(entry.type), NMCCreate, false);
    in.SetComponent(server.get());
    int32_t value = -1;
    EXPECT_EQ(in.Transfer(name, value), TMOK) << name;
    return value;
  }
  // The same way of reading for the flag that tells a normal change of owner from one caused by a
  // player who left.
  bool Disconnected(const NetworkQueuedMessage &entry) {
    NetworkMessageContext in(entry.message, server->GetFormat(entry.type), NMCCreate, false);
    in.SetComponent(server.get());
    bool value = false;
    EXPECT_EQ(in.Transfer("disconnected", value), TMOK);
    return value;
  }
};

// The old owner is told of the change; a known new owner first gets the object's current state and
// then the change, so that he has the data when he takes over.
TEST_F(ServerOwnershipTest, ChangeOwnerResendsTheStateAndTellsBothOwners) {
  struct Case {
    const char *name;
    NetworkId id;
    int32_t from, to;
    std::vector<int32_t> oldQueue, newQueue;
    int32_t owner;
  };
  // Equal owners, creator 0 and an unknown object change nothing. Player 7 is not on the server,
  // so nobody new is told, yet the record goes to him.
  const Case cases[] = {
      {"equal owners", {5, 1}, 5, 5, {}, {}, 5},
      {"creator 0", {0, 1}, 5, 6, {}, {}, 5},
      {"unknown object", {5, 9}, 5, 6, {}, {}, 5},
      {"to player 6", {5, 1}, 5, 6, {NMTChangeOwner}, {NMTUpdatePositionMan, NMTChangeOwner}, 6},
      {"to a player without a record", {5, 1}, 5, 7, {NMTChangeOwner}, {}, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server->DeleteObjectInfo(NetworkId{5, 1});
    NetworkObjectInfo *object = Object(1);
    // Gives the old owner a record of his own, whose removal is checked further down.
    Info(object, 5);
    for (NetworkPlayerInfo &info : server->GetPlayers()) info._messageQueue.Clear();
    clock.errors.clear();
    server->ChangeOwner(c.id, c.from, c.to);
    EXPECT_EQ(servertest::QueuedTypes(Player(5)), c.oldQueue);
    EXPECT_EQ(servertest::QueuedTypes(Player(6)), c.to == 6 ? c.newQueue : std::vector<int32_t>{});
    EXPECT_EQ(object->owner, c.owner);
    EXPECT_EQ(clock.Reported("Server: Object info 5:9 not found."), c.id.id == 9);
    // The remaining checks apply only when the object has really changed hands.
    if (c.owner == 5) continue;
    EXPECT_EQ(object->FindPlayerObjectInfo(5), nullptr);
    // Set back to 0, so that the first update of the new owner is not refused as older than the
    // stored one.
    EXPECT_EQ(object->current[PositionClass].message->time, 0);
    EXPECT_EQ(Item(Player(5)._messageQueue[0], "owner"), c.to);
    EXPECT_FALSE(Disconnected(Player(5)._messageQueue[0]));
  }
}

// An owner's record can go while the state sent to him is still queued or in flight. In both
// orders no pending entry may remain that points into the removed record.
TEST_F(ServerOwnershipTest, TheStateSentToANewOwnerGoesWhenHePassesTheObjectOn) {
  struct Case {
    const char *name;
    bool flushedBefore;
  };
  for (const Case c : {Case{"pending when he passes it on", true}, Case{"still queued", false}}) {
    SCOPED_TRACE(c.name);
    // Clears records and pending entries of the previous case, as both cases use the same object
    // id and transport id.
    server->DestroyObjects();
    for (NetworkPlayerInfo &info : server->GetPlayers()) info._messageQueue.Clear();
    NetworkObjectInfo *object = server->CreateObjectInfo(NetworkId{5, 1}, 5, nullptr, -1);
    EXPECT_EQ(server->CreateObjectInfo(NetworkId{5, 1}, 5, nullptr, -1), object); // the same record
    ASSERT_NE(server->UpdateObject(NetworkId{5, 1}, 5, Update(100), NMTUpdatePositionMan, PositionClass), nullptr);
    // Player 6 takes the object over and is sent its state, guaranteed.
    server->ChangeOwner(NetworkId{5, 1}, 5, 6);
    // Taken out by hand, so the test decides whether the flush comes before or after the second
    // change of owner.
    NetworkQueuedMessage state = Take(6, true);
    ASSERT_NE(state.updateInfo, nullptr);
    if (c.flushedBefore) server->OnQueuedMessageSent(0x21, state);
    // He passes it on before the transport's report: his record goes, and
    // nothing is left pending for it, now or when the queue is flushed.
    server->ChangeOwner(NetworkId{5, 1}, 6, 5);
    EXPECT_EQ(object->FindPlayerObjectInfo(6), nullptr);
    // The item still holds the removed record, so the flush has something to read, but it must not
    // enter it in the pending list.
    if (!c.flushedBefore) server->OnQueuedMessageSent(0x21, state);
    EXPECT_EQ(server->FindPendingMessageById(0x21), -1);
    EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());
    clock.errors.clear();
    // The report arrives late for an id nobody holds, and any captured error line fails the test.
    server->OnSendComplete(0x21, true);
    for (const std::string &line : clock.errors) ADD_FAILURE() << line;
  }
}

// Three states decide who is told: player 2 has the mission, 6 has not got that far, and 5 has it
// but owns the object.
TEST_F(ServerOwnershipTest, DeleteObjectTellsThePlayersWithTheMissionButTheOwner) {
  Player(2).clientState = NCSMissionReceived;
  Player(5).clientState = NCSBriefingRead;
  Player(6).clientState = NCSRoleAssigned;
  NetworkObjectInfo *object = Object(1);
  NetworkUpdateInfo &info = Info(object, 6);
  info.lastCreatedMsg = Update(1);
  info.lastCreatedMsgId = 0x33;
  // A pending entry for player 6, which has to go with the record although he himself is not told.
  server->AddPendingMessage(0x33, object, &info, object->FindPlayerObjectInfo(6));
  server->DeleteObject(NetworkId{5, 1});
  EXPECT_EQ(server->FindObjectInfo(NetworkId{5, 1}), nullptr);
  EXPECT_EQ(server->GetPendingMessages().Size(), 0);
  EXPECT_TRUE(clock.Logged("Deleted pending message 33 for object") ||
              clock.Reported("Deleted pending message 33 for object"));
  EXPECT_EQ(servertest::QueuedTypes(Player(2)), std::vector<int32_t>{NMTDeleteObject});
  EXPECT_TRUE(servertest::QueuedTypes(Player(5)).empty());
  EXPECT_TRUE(servertest::QueuedTypes(Player(6)).empty());
  // Without a record everyone with the mission hears of it.
  server->DeleteObject(NetworkId{5, 2});
  EXPECT_EQ(servertest::QueuedTypes(Player(5)), std::vector<int32_t>{NMTDeleteObject});
  // The first message in his queue is about object 2, which also shows that he heard nothing of
  // object 1.
  EXPECT_EQ(Item(Player(5)._messageQueue[0], "id"), 2);
}

// When a player leaves, his objects pass to player 2, his records on other objects go with their
// pending entries, and records of other watchers stay.
TEST_F(ServerOwnershipTest, CleanupPlayerHandsHisObjectsToTheBotClient) {
  NetworkObjectInfo *own = Object(1); // owned by 5, updated by 5
  server->CreateObjectInfo(NetworkId{6, 1}, 6, nullptr, -1);
  NetworkObjectInfo *other = server->FindObjectInfo(NetworkId{6, 1});
  // The leaving player also watches an object of player 6; this side of him has to be cleaned up
  // as well.
  NetworkUpdateInfo &watching = Info(other, 5);
  watching.lastCreatedMsg = Update(1);
  watching.lastCreatedMsgId = 0x44;
  server->AddPendingMessage(0x44, other, &watching, other->FindPlayerObjectInfo(5));
  Info(own, 6);
  server->CleanupPlayer(5, NetworkId{5, 77});
  EXPECT_EQ(server->GetPendingMessages().Size(), 0);
  EXPECT_EQ(other->FindPlayerObjectInfo(5), nullptr);
  EXPECT_NE(own->FindPlayerObjectInfo(6), nullptr);
  EXPECT_EQ(own->owner, 2);
  // The sender is changed with the owner and the stored message is dropped, unlike in ChangeOwner,
  // which keeps it with time 0.
  EXPECT_EQ(own->current[PositionClass].from, 2);
  EXPECT_EQ(own->current[PositionClass].message.GetRef(), nullptr);
  EXPECT_EQ(other->owner, 6);
  // The change of owner comes before the clean-up message, so the objects are already his when the
  // player is cleared away.
  ASSERT_EQ(servertest::QueuedTypes(Player(2)), (std::vector<int32_t>{NMTChangeOwner, NMTCleanupPlayer}));
  EXPECT_EQ(Item(Player(2)._messageQueue[0], "owner"), 2);
  // The flag is set here and not in ChangeOwner between two present players.
  EXPECT_TRUE(Disconnected(Player(2)._messageQueue[0]));
  EXPECT_EQ(Item(Player(2)._messageQueue[1], "dpnid"), 5);
  EXPECT_EQ(Item(Player(2)._messageQueue[1], "id"), 77);
  EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());
}

// Fills each store the end of a game has to empty: records, pending entries, unit and person
// pairs, kept messages and the player's own ids.
TEST_F(ServerOwnershipTest, DestroyObjectsForgetsTheGame) {
  NetworkObjectInfo *object = Object(1);
  NetworkUpdateInfo &info = Info(object, 6);
  info.lastCreatedMsgId = 0x55;
  server->AddPendingMessage(0x55, object, &info, object->FindPlayerObjectInfo(6));
  server->GetUnitPersons().Add({NetworkId{5, 2}, NetworkId{5, 3}});
  server->GetInitMessages().Add(NetworkQueuedMessage{NMTUpdatePositionMan, Update(1)});
  Player(6).person = NetworkId{5, 2};
  Player(6).unit = NetworkId{5, 3};
  Player(6).group = NetworkId{5, 4};
  server->DestroyObjects();
  EXPECT_EQ(server->GetObjectInfos().Size(), 0);
  EXPECT_EQ(server->GetPendingMessages().Size(), 0);
  EXPECT_EQ(server->GetUnitPersons().Size(), 0);
  EXPECT_EQ(server->GetInitMessages().Size(), 0);
  EXPECT_EQ(Player(6).person, NetworkId{});
  EXPECT_EQ(Player(6).unit, NetworkId{});
  EXPECT_EQ(Player(6).group, NetworkId{});
}

} // namespace

namespace {

// The least subgroup update (82): its group and units, which the group's
// transfer reads.
class SubgroupProbeUpdate : public NetworkMessage {
public:
  // Reports the size of the whole derived object, fields included.
  size_t GetSize() const override { return sizeof(*this); }
  NetworkId group;
  AutoArray<NetworkId> units;
};

// Registers the probe type once for the whole process: a static local is initialised on the first
// call only, so the test may call this freely.
void RegisterSubgroupProbe() {
  static const bool registered = [] {
    RegisterNetworkMessageType(
        NMTUpdateAISubgroup, NMCUpdateGeneric,
        [] { return std::unique_ptr<NetworkMessage>(new SubgroupProbeUpdate); },
        [](int32_t, NetworkMessageFormat &format) {
          // The items are added first and then tied to the members by the same names, so a name
          // must match in both places.
          format.Add("group", NDTRef, NCTNone, NetworkId{});
          format.Add("units", NDTRefArray, NCTNone, AutoArray<NetworkId>());
          format.SetItemOffset("group", &SubgroupProbeUpdate::group);
          format.SetItemOffset("units", &SubgroupProbeUpdate::units);
        });
    return true;
  }();
  (void)registered;
}

// The transfer runs along a chain: the group, the subgroups that name it, their units, the persons
// paired with these units, and the transports those persons drive. Units that belong to players
// break the chain.
TEST_F(ServerOwnershipTest, TransferGroupMovesWhatTheGroupDrives) {
  // Has to come before the subgroup updates are used, as the server needs the type's format to
  // read them.
  RegisterSubgroupProbe();
  const NetworkId group{5, 10}, leader{6, 11}, subgroup{5, 12}, odd{5, 21};
  const NetworkId unit{5, 13}, playerUnit{5, 14}, lonely{5, 15};
  const NetworkId person{5, 16}, playerPerson{5, 18};
  const NetworkId driven{5, 17}, playerDriven{5, 19}, driverless{5, 20};
  struct Case {
    const char *name;
    NetworkId leader;
    int32_t owner;
  };
  for (const Case c : {Case{"leader of player 6", leader, 6}, Case{"no leader", NetworkId{}, 5}}) {
    SCOPED_TRACE(c.name);
    server->DestroyObjects();
    clock.errors.clear();
    for (const NetworkId &id : {group, subgroup, odd, unit, playerUnit, lonely, person, playerPerson, driven,
                                playerDriven, driverless})
      server->CreateObjectInfo(id, 5, nullptr, -1);
    // The leader's owner becomes the new owner of the group, so his record belongs to player 6.
    server->CreateObjectInfo(leader, 6, nullptr, -1);
    // Set after DestroyObjects, which clears the players' ids and the pairs of units and persons
    // added next.
    Player(5).unit = playerUnit;
    server->GetUnitPersons().Add({person, unit});
    server->GetUnitPersons().Add({playerPerson, playerUnit});
    Ref<SubgroupProbeUpdate> members(new SubgroupProbeUpdate);
    members->group = group;
    // The third unit has no person in the pairs; it still has to move with the group.
    for (const NetworkId &id : {unit, playerUnit, lonely}) members->units.Add(id);
    server->FindObjectInfo(subgroup)->current[NMCUpdateGeneric] = {NMTUpdateAISubgroup, 5, members.GetRef()};
    // A subgroup update of another data class is not read.
    server->FindObjectInfo(odd)->current[NMCUpdateGeneric] = {NMTUpdateAISubgroup, 5, Update(1)};
    for (const auto &[transport, driver] : {std::pair{driven, person}, std::pair{playerDriven, playerPerson},
                                            std::pair{driverless, NetworkId{}}}) {
      Ref<NetworkMessage> update(server->CreateMessage(NMTUpdateTransport).release());
      ASSERT_NE(update.GetRef(), nullptr);
      NetworkMessageContext out(update, server->GetFormat(NMTUpdateTransport), NMCUpdateGeneric, true);
      // Transfer takes a variable it may change, so the constant driver is copied first. The
      // context is made with true, which writes the value into the message.
      NetworkId value = driver;
      ASSERT_EQ(out.Transfer("driver", value), TMOK);
      server->FindObjectInfo(transport)->current[NMCUpdateGeneric] = {NMTUpdateTransport, 5, update};
    }
    // With a leader of player 6 the chain moves to 6; without a leader everything stays with 5.
    server->TransferGroup(group, c.leader);
    for (const NetworkId &id : {group, subgroup, unit, person, driven, lonely})
      EXPECT_EQ(server->FindObjectInfo(id)->owner, c.owner) << id.id;
    // A player's own unit, his person and what he drives stay; so does a
    // transport without a driver.
    for (const NetworkId &id : {playerUnit, playerPerson, playerDriven, driverless, odd})
      EXPECT_EQ(server->FindObjectInfo(id)->owner, 5) << id.id;
    EXPECT_TRUE(clock.Reported("dynamic_cast<NetworkMessageUpdateAISubgroup"));
  }
}

} // namespace

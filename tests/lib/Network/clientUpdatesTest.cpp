// The client's update bookkeeping: the update message of one class made
// for a local object, its record through the queue and the completion.
#include <gtest/gtest.h>

#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/entityList.hpp"
#include "tests/lib/Network/clientMessagesFixture.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// A local object whose classes send the client info's update type (an
// object message) unless a class's type or transfer answer is changed.
class ClientUpdateProbe : public transfertest::TransferTestObject {
public:
  explicit ClientUpdateProbe(NetworkId networkId) : TransferTestObject(networkId, NMTUpdateClientInfo) {}
  // Tests take a class out of the sending by setting its entry to -1 or to 234; the class number
  // is used as the index unchecked.
  int32_t GetNMType(int32_t cls) const override { return types[cls]; }
  // The counter also includes transfers that are then made to fail, so it tells how often an
  // update was attempted.
  int32_t TransferMsg(NetworkMessageContext &context) override {
    ++transfers;
    if (failClass == context.GetClass()) return TMBadValue;
    return NetworkObject::TransferMsg(context);
  }
  // The error against the last sent message: the one set for the class,
  // else the object's own.
  float CalculateError(NetworkMessageContext &context) override {
    // The class is checked against the array bounds before it is used as an index. A separate flag
    // marks a set error, so that 0 can be set as well.
    const int cls = context.GetClass();
    return cls >= 0 && cls < NMCUpdateN && errorSet[cls] ? errors[cls] : NetworkObject::CalculateError(context);
  }
  void SetError(int cls, float error) {
    errors[cls] = error;
    errorSet[cls] = true;
  }
  // Three entries cover the three update classes. A class added later would start at 0 here rather
  // than at the client info type.
  int32_t types[NMCUpdateN] = {NMTUpdateClientInfo, NMTUpdateClientInfo, NMTUpdateClientInfo};
  int32_t failClass = -1;
  float errors[NMCUpdateN] = {};
  bool errorSet[NMCUpdateN] = {};
};

// A client whose transport accepts every send under the next id (or
// refuses while refuse is set) and records the flags.
// The estimated size of an object's update messages can be set by its id,
// an object's updates can be handled at once (answer 0), and one type's
// format can be hidden.
class ClientUpdateSender : public NetworkClientEndpoint {
public:
  explicit ClientUpdateSender(NetworkManager *parent = nullptr) : NetworkClientEndpoint(parent, 0) {}
  // A refused send is recorded and uses up an id too, so ids count the attempts. The first one is
  // 100.
  bool SendMsg(int32_t, NetworkMessageRaw &, int32_t &messageId, int32_t flags) override {
    sends.push_back(flags);
    messageId = nextId++;
    return !refuse;
  }
  // The size is written into the message before the base class sees it, so the bundling and the
  // budget work with the test's number and not with the real contents. An object in atOnce returns
  // 0 here and its message is never queued.
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    if (const auto *object = dynamic_cast<const NetworkMessageNetworkObject *>(message)) {
      if (const auto size = sizes.find(object->objectId); size != sizes.end()) message->encodedSize = size->second;
      if (atOnce.count(object->objectId)) return 0;
    }
    return NetworkClientEndpoint::SendNetworkMessage(to, message, type, flags);
  }
  // Hiding a type has the same effect as a format that has not arrived: the caller gets null.
  const NetworkMessageFormat *GetFormat(int32_t type) const override {
    return type == hiddenFormat ? nullptr : NetworkClientEndpoint::GetFormat(type);
  }
  std::vector<int32_t> sends;
  int32_t nextId = 100;
  bool refuse = false;
  std::map<int32_t, int> sizes;
  std::set<int32_t> atOnce;
  int32_t hiddenFormat = -1;
};

class ClientUpdatesTest : public clientmsgtest::ClientMessagesTest {
protected:
  // The base fixture sets up first, then its client is replaced by the recording one. The queues
  // are emptied at the end, so that later counts start at zero whatever the setup has queued.
  void SetUp() override {
    clientmsgtest::ClientMessagesTest::SetUp();
    client = std::make_unique<ClientUpdateSender>();
    ASSERT_EQ(clienttest::ReceiveServerFormats(*client), NMTN - 4);
    // A second pointer to the same object, which the fixture's client owns. It goes stale if a
    // test replaces the client.
    sender = static_cast<ClientUpdateSender *>(client.get());
    // Updates are accepted from this state on; with the role merely assigned, UpdateObject answers
    // -1.
    client->SetClientState(NCSMissionReceived);
    client->GetMessageQueue().Clear();
    client->GetMessageQueueNonGuaranteed().Clear();
  }
  // The object must have been added before, as the lookup result is used unchecked. The reference
  // points into the record array, which can move when objects are added, so take it anew after an
  // AddLocalObjectInfo.
  NetworkUpdateInfo &Info(ClientUpdateProbe &probe, int cls) {
    return client->FindObjectInfo(probe.GetNetworkId())->updates[cls];
  }
  // A last sent message of the class naming the probe, as a completion
  // leaves it.
  void MarkSent(ClientUpdateProbe &probe, int cls) {
    Ref<NetworkMessage> message(client->CreateMessage(NMTUpdateClientInfo).release());
    auto &object = static_cast<NetworkMessageNetworkObject &>(*message);
    object.objectCreator = probe.id.creator;
    object.objectId = probe.id.id;
    // With a last sent message the class ranks by its calculated error. Without one it ranks as
    // never sent, with the largest float.
    Info(probe, cls).lastSentMsg = message;
  }
  // A guaranteed message of the given estimated size in the queue.
  void QueueSized(int size) {
    Ref<NetworkMessage> message(client->CreateMessage(NMTClientState).release());
    // The budget counts this estimate, so a small state message can stand in for one of any size.
    message->encodedSize = size;
    client->GetMessageQueue().Add(NetworkQueuedMessage{NMTClientState, message});
  }
  ClientUpdateSender *sender = nullptr;
  ClientUpdateProbe first{NetworkId{2, 11}};
  ClientUpdateProbe second{NetworkId{2, 12}};
};

// The cases use class 1 of a fresh probe. A refusal must answer -1, queue nothing and leave the
// record idle; an accepted update must fill the record and the queue entry so that the two refer
// to each other.
TEST_F(ClientUpdatesTest, UpdateObjectRefusesAndProceeds) {
  struct Case {
    const char *name;
    int32_t state;
    NetworkId id;
    bool local, record;
    int32_t type, failClass, flags;
    bool sent;
    const char *report;
  };
  const Case cases[] = {
      {"role assigned", NCSRoleAssigned, {2, 11}, true, true, NMTUpdateClientInfo, -1, 0, false, nullptr},
      {"mission received", NCSMissionReceived, {2, 11}, true, true, NMTUpdateClientInfo, -1, 0, true, nullptr},
      {"guaranteed", NCSBriefingRead, {2, 11}, true, true, NMTUpdateClientInfo, -1, 1, true, nullptr},
      {"nonnetwork", NCSMissionReceived, {0, 11}, true, true, NMTUpdateClientInfo, -1, 0, false,
       "Client: Nonnetwork object"},
      {"remote", NCSMissionReceived, {2, 11}, false, true, NMTUpdateClientInfo, -1, 0, false,
       "Update of nonlocal object 2:11 called"},
      {"no record", NCSMissionReceived, {2, 11}, true, false, NMTUpdateClientInfo, -1, 0, false, nullptr},
      {"no type", NCSMissionReceived, {2, 11}, true, true, -1, -1, 0, false, nullptr},
      {"transfer fails", NCSMissionReceived, {2, 11}, true, true, NMTUpdateClientInfo, 1, 0, false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    client->GetLocalObjects().Clear();
    client->GetMessageQueue().Clear();
    client->GetMessageQueueNonGuaranteed().Clear();
    clock.errors.clear();
    ClientUpdateProbe probe{NetworkId{2, 11}};
    // The record is made under the valid id 2:11 and the probe is changed afterwards. The refusals
    // for a zero creator and for a remote object are thus not caused by a missing record.
    if (c.record) ASSERT_NE(client->AddLocalObjectInfo(&probe), nullptr);
    probe.id = c.id;
    probe.local = c.local;
    probe.types[1] = c.type;
    probe.failClass = c.failClass;
    // The state is set directly on the member the update reads.
    client->OnClientStateChanged(c.state);
    const int32_t size = client->UpdateObject(&probe, 1, c.flags);
    const int queued = client->GetMessageQueue().Size() + client->GetMessageQueueNonGuaranteed().Size();
    if (c.report) EXPECT_TRUE(Reported(c.report));
    if (!c.sent) {
      EXPECT_EQ(size, -1);
      EXPECT_EQ(queued, 0);
      // With creator 0 the probe's id finds no record, so Info would dereference null; that case
      // is left out here.
      if (c.record && c.id.creator != 0) {
        const NetworkUpdateInfo &info = Info(probe, 1);
        EXPECT_EQ(info.lastCreatedMsgId, NetworkNoMessageId);
        EXPECT_TRUE(info.lastCreatedMsg.IsNull());
      }
      continue;
    }
    ASSERT_EQ(queued, 1);
    // The guaranteed flag alone picks the queue. As one message was queued in total, finding it
    // here also proves the other queue empty.
    auto &queue = c.flags & NMFGuaranteed ? client->GetMessageQueue() : client->GetMessageQueueNonGuaranteed();
    ASSERT_EQ(queue.Size(), 1);
    const auto *message = dynamic_cast<const NetworkMessageNetworkObject *>(queue[0].message.GetRef());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->guaranteed, (c.flags & NMFGuaranteed) != 0);
    EXPECT_EQ(size, message->encodedSize);
    EXPECT_GT(size, 0);
    // The entry carries the object's id and class, by which the flush can find the record again
    // and store the message id in it.
    EXPECT_EQ(queue[0].localObject.id, 11);
    EXPECT_EQ(queue[0].localClass, 1);
    const NetworkUpdateInfo &info = Info(probe, 1);
    EXPECT_EQ(info.lastCreatedMsg.GetRef(), queue[0].message.GetRef());
    // Id 0 means made and queued but not yet sent. The flush replaces it with the transport's id,
    // and NetworkNoMessageId means that nothing is in flight.
    EXPECT_EQ(info.lastCreatedMsgId, 0u);
    EXPECT_EQ(info.lastCreatedMsgTime, clock.now);
    EXPECT_EQ(info.nonGuaranteed, (c.flags & NMFGuaranteed) == 0);
    EXPECT_TRUE(client->CheckLocalObjectMessages());
  }
}

// One completion can serve several records, since updates bundled into one send share its id. The
// ids are written by hand here to test the completion apart from the flush.
TEST_F(ClientUpdatesTest, CompletionsTurnTheMessageInFlightIntoTheLastSent) {
  client->AddLocalObjectInfo(&first);
  client->AddLocalObjectInfo(&second);
  ASSERT_GT(client->UpdateObject(&first, 0, 0), 0);
  ASSERT_GT(client->UpdateObject(&second, 0, 0), 0);
  ASSERT_GT(client->UpdateObject(&second, 2, 0), 0);
  // Held by reference, so that the later comparison is between the same message objects and not
  // just equal contents.
  Ref<NetworkMessage> firstSent = Info(first, 0).lastCreatedMsg;
  // Both records hold the id the flush stored.
  Info(first, 0).lastCreatedMsgId = 7;
  // Id 7 on two objects plays a bundle of both, and id 8 a separate send that the completions
  // below must not touch.
  Info(second, 0).lastCreatedMsgId = 7;
  Info(second, 2).lastCreatedMsgId = 8;

  // No record holds id 99, so this completion must change nothing.
  client->OnSendComplete(99, true);
  EXPECT_EQ(Info(first, 0).lastCreatedMsgId, 7u);
  EXPECT_TRUE(Info(first, 0).lastSentMsg.IsNull());

  // Each record with id 7 moves its message from created to last sent and becomes idle, which lets
  // the class be updated again.
  client->OnSendComplete(7, true);
  for (ClientUpdateProbe *probe : {&first, &second}) {
    const NetworkUpdateInfo &info = Info(*probe, 0);
    EXPECT_TRUE(info.lastCreatedMsg.IsNull());
    EXPECT_EQ(info.lastCreatedMsgId, NetworkNoMessageId);
    EXPECT_EQ(info.lastCreatedMsgTime, 0);
    EXPECT_TRUE(info.lastSentMsg.NotNull());
  }
  EXPECT_EQ(Info(first, 0).lastSentMsg.GetRef(), firstSent.GetRef());

  // A failure keeps the older last sent message.
  ASSERT_GT(client->UpdateObject(&first, 0, 0), 0);
  Info(first, 0).lastCreatedMsgId = 9;
  // A failed send clears the message in flight but leaves the last sent one, so errors go on being
  // measured against the older message.
  client->OnSendComplete(9, false);
  EXPECT_EQ(Info(first, 0).lastSentMsg.GetRef(), firstSent.GetRef());
  EXPECT_TRUE(Info(first, 0).lastCreatedMsg.IsNull());
  EXPECT_EQ(Info(second, 2).lastCreatedMsgId, 8u);
  EXPECT_TRUE(client->CheckLocalObjectMessages());
}

// A failed transfer and a skipped type look alike but act differently: the failure ends the walk
// over the classes, the skipped type only leaves out its own class.
TEST_F(ClientUpdatesTest, AllClassesStopAtTheFirstFailedTransferAndSkipTheInfoType) {
  client->AddLocalObjectInfo(&first);
  first.failClass = 1;
  // Called without flags, the updates go to the guaranteed queue. Class 0 is queued, class 1 fails
  // and class 2 is no longer tried.
  client->UpdateObjectAllClasses(&first);
  ASSERT_EQ(client->GetMessageQueue().Size(), 1);
  EXPECT_EQ(client->GetMessageQueue()[0].localClass, 0);
  EXPECT_TRUE(Info(first, 2).lastCreatedMsg.IsNull());

  client->GetMessageQueue().Clear();
  client->AddLocalObjectInfo(&second);
  // Class 1 is passed over and the walk goes on, so classes 0 and 2 are both queued.
  second.types[1] = 234;
  client->UpdateObjectAllClasses(&second);
  ASSERT_EQ(client->GetMessageQueue().Size(), 2);
  EXPECT_EQ(client->GetMessageQueue()[0].localClass, 0);
  EXPECT_EQ(client->GetMessageQueue()[1].localClass, 2);

  // An object without a network id is reported and sends nothing.
  ClientUpdateProbe nonnetwork{NetworkId{0, 5}};
  client->UpdateObjectAllClasses(&nonnetwork);
  EXPECT_TRUE(Reported("Client: Nonnetwork object"));
  EXPECT_EQ(client->GetMessageQueue().Size(), 2);
}

TEST_F(ClientUpdatesTest, TheCheckFindsAMessageOfAnotherObjectAndLostRecordsAreCounted) {
  client->AddLocalObjectInfo(&first);
  ASSERT_GT(client->UpdateObject(&first, 0, 0), 0);
  EXPECT_TRUE(client->CheckLocalObjectMessages());
  // The queued message still names object 11 while the probe now answers 99, which is the mismatch
  // the check looks for.
  first.id = NetworkId{2, 99};
  EXPECT_FALSE(client->CheckLocalObjectMessages());
  EXPECT_TRUE(Reported("lastCreatedMsg is bad"));
  // The id is put back because the last check of this test must pass again.
  first.id = NetworkId{2, 11};

  EXPECT_EQ(client->CountLostLocalObjects(), 0);
  {
    // The probe is destroyed at the end of the block while its record stays behind. Such a record
    // is counted as lost, and having no message in flight it does not fail the check.
    ClientUpdateProbe gone{NetworkId{2, 30}};
    client->AddLocalObjectInfo(&gone);
  }
  EXPECT_EQ(client->CountLostLocalObjects(), 1);
  EXPECT_TRUE(client->CheckLocalObjectMessages());
}

// Flags without NMFSentAlone mark a bundle. Three of 200 go as a pair and a single one, and forty
// of 5 fit into one bundle. Of ten with 500 bytes, two sends use 1000 of the 1024 allowed, so a
// third still goes and takes it to 1500, which leaves 7 waiting.
TEST_F(ClientUpdatesTest, TheGuaranteedQueueLeavesInBundlesWithinTheBudget) {
  struct Case {
    const char *name;
    std::vector<int> sizes;
    std::vector<int32_t> flags;
    int left;
  };
  const Case cases[] = {
      {"three of 200", {200, 200, 200}, {NMFGuaranteed, NMFGuaranteed | NMFSentAlone}, 0},
      {"one of 512", {512}, {NMFGuaranteed | NMFSentAlone}, 0},
      {"ten of 500", std::vector<int>(10, 500), std::vector<int32_t>(3, NMFGuaranteed | NMFSentAlone), 7},
      {"forty of 5", std::vector<int>(40, 5), {NMFGuaranteed}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    client->GetMessageQueue().Clear();
    sender->sends.clear();
    for (int size : c.sizes) QueueSized(size);
    client->PrepareNextUpdate();
    // The vector compares the number of sends, their order and their flags in one step.
    EXPECT_EQ(sender->sends, c.flags);
    EXPECT_EQ(client->GetMessageQueue().Size(), c.left);
  }
}

TEST_F(ClientUpdatesTest, AGuaranteedUpdateGetsItsIdFromTheFlushAndIsCompletedWithoutTimingOut) {
  client->AddLocalObjectInfo(&first);
  ASSERT_GT(client->UpdateObject(&first, 2, NMFGuaranteed), 0);
  client->PrepareNextUpdate();
  EXPECT_TRUE(client->GetMessageQueue().Size() == 0);
  // The sender's first id is 100, so the flush has replaced the 0 that a queued update holds.
  EXPECT_EQ(Info(first, 2).lastCreatedMsgId, 100u);
  client->OnSendComplete(100, true);
  EXPECT_TRUE(Info(first, 2).lastSentMsg.NotNull());
  // Six seconds exceed the five allowed for a completion, but the record is idle by then and
  // nothing is left to time out.
  clock.now += 6000;
  client->CheckPendingUpdates();
  EXPECT_FALSE(Reported("is pending"));
}

TEST_F(ClientUpdatesTest, AMessageNotCompletedInFiveSecondsIsGivenUp) {
  client->AddLocalObjectInfo(&first);
  ASSERT_GT(client->UpdateObject(&first, 0, 0), 0);
  // The limit is exclusive: after exactly 5000 ms the message is kept, and one more millisecond
  // gives it up.
  clock.now += 5000;
  client->CheckPendingUpdates();
  EXPECT_TRUE(Info(first, 0).lastCreatedMsg.NotNull());
  clock.now += 1;
  client->CheckPendingUpdates();
  // The number is 0 because the update was never flushed, so giving up also covers messages that
  // are still waiting in the queue. The record becomes idle and the class can be sent again.
  EXPECT_TRUE(Reported("Client: Network message 0 (update info"));
  EXPECT_TRUE(Info(first, 0).lastCreatedMsg.IsNull());
  EXPECT_EQ(Info(first, 0).lastCreatedMsgId, NetworkNoMessageId);
}

TEST_F(ClientUpdatesTest, InBriefingReadLostObjectsAreDeletedAndTheFlushFindsRecordsThatMoved) {
  client->OnClientStateChanged(NCSBriefingRead);
  std::vector<std::unique_ptr<ClientUpdateProbe>> crowd;
  auto lost = std::make_unique<ClientUpdateProbe>(NetworkId{2, 20});
  client->AddLocalObjectInfo(lost.get());
  client->AddLocalObjectInfo(&second);
  // Queued before the array grows, so the flush cannot rely on where the record was at this moment
  // and has to look it up by id and class.
  ASSERT_GT(client->UpdateObject(&second, 1, 0), 0);
  // More records until the array has moved, then the earlier object goes.
  for (int i = 0; i < 40; ++i) {
    crowd.push_back(std::make_unique<ClientUpdateProbe>(NetworkId{3, 100 + i}));
    // A damage class that was never sent counts as urgent and would add a guaranteed message for
    // each of the forty objects, so it is switched off for them.
    crowd.back()->types[2] = -1;
    client->AddLocalObjectInfo(crowd.back().get());
  }
  lost.reset();
  client->PrepareNextUpdate();
  EXPECT_EQ(client->FindObjectInfo(NetworkId{2, 20}), nullptr);
  EXPECT_EQ(client->CountLostLocalObjects(), 0);
  // The delete of the lost object left guaranteed in the next frame's queue.
  // (beside the urgent damage updates of the objects never sent).
  int deletes = 0;
  // Counted by type, as the queue may hold urgent updates beside the delete.
  for (const NetworkQueuedMessage &entry : client->GetMessageQueue()) deletes += entry.type == NMTDeleteObject;
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(client->GetMessageQueueNonGuaranteed().Size(), 0);
  // The record of the queued update got the id of its flush.
  EXPECT_NE(Info(second, 1).lastCreatedMsgId, 0u);
  // Neither the 0 of a waiting message nor the value for none is left, so the record has a real
  // send id although both the array and the list of objects changed in between.
  EXPECT_NE(Info(second, 1).lastCreatedMsgId, NetworkNoMessageId);
  EXPECT_TRUE(client->CheckLocalObjectMessages());
}

// Nothing has been sent for these objects, so the candidates share the largest float as their
// error. Left are classes 0 and 2 of the first object and class 2 of the second.
TEST_F(ClientUpdatesTest, CandidatesRankByErrorAndSkipWhatCannotBeSent) {
  client->AddLocalObjectInfo(&first);
  client->AddLocalObjectInfo(&second);
  second.types[0] = -1;
  second.types[1] = 234;
  ASSERT_GT(client->UpdateObject(&first, 1, 0), 0);
  NetworkClientEndpoint::UpdateCandidateList list;
  client->CollectUpdateCandidates(list);
  // first's class 1 is in flight; second sends only class 2.
  ASSERT_EQ(list.Size(), 3);
  for (const auto &candidate : list) EXPECT_FLOAT_EQ(candidate.error, 3.4028235e38f);
  // With equal errors the test also fixes the order of ties: the object added later comes last.
  EXPECT_EQ(list[2].record->id.id, 12);
  EXPECT_EQ(list[2].cls, 2);
}

TEST_F(ClientUpdatesTest, ARefusedFlushLeavesTheRecordIdle) {
  client->OnClientStateChanged(NCSBriefingRead);
  client->AddLocalObjectInfo(&first);
  // From here on the sender answers false but still uses up ids. A refused update must not stay in
  // flight, as no completion would ever free its record.
  sender->refuse = true;
  client->PrepareNextUpdate();
  // The damage class never sent is urgent: it waits guaranteed for the
  // next frame's flush, which is refused as well.
  ASSERT_EQ(Info(first, 2).lastCreatedMsgId, 0u);
  // Holding the old message keeps its address from being reused, so the different pointer below
  // really proves a new message.
  const Ref<NetworkMessage> urgent = Info(first, 2).lastCreatedMsg;
  client->PrepareNextUpdate();
  // The refusal made the record idle, and within the same frame the damage update was made again
  // as a new message.
  EXPECT_NE(Info(first, 2).lastCreatedMsg.GetRef(), urgent.GetRef());
  // The classes before damage travel without guarantee and are refused in the frame that makes
  // them, so they end idle, with no id and no time.
  for (int cls = 0; cls < NMCUpdateDamage; ++cls) {
    SCOPED_TRACE(cls);
    EXPECT_TRUE(Info(first, cls).lastCreatedMsg.IsNull());
    EXPECT_EQ(Info(first, cls).lastCreatedMsgId, NetworkNoMessageId);
    EXPECT_EQ(Info(first, cls).lastCreatedMsgTime, 0);
  }
  EXPECT_EQ(client->GetMessageQueueNonGuaranteed().Size(), 0);
}

TEST_F(ClientUpdatesTest, FormatsBelowFourAreStaticAndTheOthersThoseOfTheServer) {
  // This client has received nothing from a server, so type 4, the first that is not built in, has
  // no format yet.
  ClientUpdateSender fresh;
  EXPECT_NE(fresh.GetFormat(NMTMessages), nullptr);
  EXPECT_EQ(fresh.GetFormat(4), nullptr);
  EXPECT_NE(client->GetFormat(4), nullptr);
}


// The normal limits are 26 messages and 1024 bytes. With a server in the same manager both become
// the largest 32-bit value, so nothing is held back.
TEST_F(ClientUpdatesTest, TheSendLimitsAreUnboundWhenTheManagerIsAlsoTheServer) {
  int32_t messages = 0, bytes = 0;
  client->GetSendLimits(messages, bytes);
  EXPECT_EQ(messages, 26);
  EXPECT_EQ(bytes, 1024);
  NetworkManager manager;
  manager.SetServer(std::make_unique<NetworkServer>(&manager, RString("t"), RString(), 32, 0));
  ClientUpdateSender hosted(&manager);
  hosted.GetSendLimits(messages, bytes);
  EXPECT_EQ(messages, 2147483647);
  EXPECT_EQ(bytes, 2147483647);
  // The server was given a pointer to the manager, so it is dropped here while the manager is
  // still whole.
  manager.SetServer(nullptr);
}

// A class must lie strictly above 0.01 to become a candidate. NaN is reported and left out, while
// infinity is reported and kept; a class never sent gets in whatever its error is.
TEST_F(ClientUpdatesTest, CandidatesAreTheClassesAboveTheThresholdLargestFirst) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  struct Case {
    const char *name;
    bool sent;
    float error;
    bool candidate;
    const char *report;
  };
  const Case cases[] = {
      {"never sent", false, 0, true, nullptr},
      {"exactly the threshold", true, 0.01f, false, nullptr},
      {"just above", true, 0.0100001f, true, nullptr},
      {"NaN", true, nan, false, "Client: Infinite error nan detected on probe"},
      {"infinite", true, infinity, true, "Client: Infinite error error inf, caught on probe"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    client->GetLocalObjects().Clear();
    clock.errors.clear();
    ClientUpdateProbe probe{NetworkId{2, 11}};
    // Class 1 alone can be sent, so the list holds one entry or none.
    probe.types[0] = probe.types[2] = -1;
    client->AddLocalObjectInfo(&probe);
    // The first case skips this, and its set error of 0 is then not used: the candidate gets
    // 3.4028235e38 instead.
    if (c.sent) MarkSent(probe, 1);
    probe.SetError(1, c.error);
    NetworkClientEndpoint::UpdateCandidateList list;
    client->CollectUpdateCandidates(list);
    ASSERT_EQ(list.Size(), c.candidate ? 1 : 0);
    if (c.candidate) EXPECT_EQ(list[0].error, c.sent ? c.error : 3.4028235e38f);
    if (c.report) EXPECT_TRUE(Reported(c.report));
  }
}

TEST_F(ClientUpdatesTest, CandidatesSortLargestFirstAndStayInsideTheListUpTo256) {
  std::vector<std::unique_ptr<ClientUpdateProbe>> probes;
  const float errors[] = {0.5f, 7.0f, 0.02f, 3.0e38f, 2.0f};
  for (int i = 0; i < 5; ++i) {
    probes.push_back(std::make_unique<ClientUpdateProbe>(NetworkId{2, 50 + i}));
    client->AddLocalObjectInfo(probes.back().get());
    for (int cls = 0; cls < NMCUpdateN; ++cls) {
      // Marked as sent first, since otherwise the set errors would not count in the ranking.
      MarkSent(*probes.back(), cls);
      // The factors 1 to 3 spread each object's classes over the order. For 3.0e38 the factors 2
      // and 3 exceed the float range and become infinite, and the smallest value is 0.02 times 1.
      probes.back()->SetError(cls, errors[i] * float(cls + 1));
    }
  }
  NetworkClientEndpoint::UpdateCandidateList list;
  client->CollectUpdateCandidates(list);
  // Five objects with three classes each, and even the smallest error of 0.02 is above the
  // threshold.
  ASSERT_EQ(list.Size(), 15);
  for (int i = 1; i < list.Size(); ++i) EXPECT_GE(list[i - 1].error, list[i].error);
  EXPECT_TRUE(std::isinf(list[0].error)) << "3e38 times 2 overflows and sorts first";
  EXPECT_EQ(list[14].error, 0.02f);
  // 256 candidates (86 objects of three classes, less two) need no heap.
  probes.clear();
  client->GetLocalObjects().Clear();
  for (int i = 0; i < 86; ++i) {
    probes.push_back(std::make_unique<ClientUpdateProbe>(NetworkId{3, i}));
    // Switching off two classes of one object turns 86 times 3, or 258, into exactly the 256 that
    // the list holds inside itself.
    if (i == 0) probes.back()->types[0] = probes.back()->types[1] = -1;
    client->AddLocalObjectInfo(probes.back().get());
  }
  client->CollectUpdateCandidates(list);
  // The list still held the 15 earlier candidates, so the exact size also shows that collecting
  // replaces the old contents.
  ASSERT_EQ(list.Size(), NetworkClientEndpoint::LocalCandidates);
  // The data address is compared with the bytes of the list object itself; an address outside them
  // would mean that the entries had moved to allocated memory.
  const auto *inside = reinterpret_cast<const unsigned char *>(&list);
  const auto *data = reinterpret_cast<const unsigned char *>(list.Data());
  EXPECT_TRUE(data >= inside && data < inside + sizeof(list));
}

TEST_F(ClientUpdatesTest, TheNonGuaranteedRoundsBundleSmallUpdatesUntilTheBudgetIsUsed) {
  client->OnClientStateChanged(NCSBriefingRead);
  struct Object {
    int32_t id;
    int size;
    float error;
  };
  // In order of error: A and B go as a bundle (C does not fit), C alone, D
  // and E as a bundle, F alone; then 1350 bytes are used and G waits.
  const Object objects[] = {{1, 120, 9}, {2, 120, 8}, {3, 300, 7}, {4, 50, 6},
                            {5, 60, 5},  {6, 700, 4}, {7, 10, 3}};
  // Objects that share a bundle share its id. The running total is 240 after A and B, 540 after C
  // and 650 after D and E. That is still under 1024, so F goes and takes it to 1350; G keeps no
  // id.
  const uint32_t ids[] = {100, 100, 101, 102, 102, 103, NetworkNoMessageId};
  std::vector<std::unique_ptr<ClientUpdateProbe>> probes;
  for (const Object &o : objects) {
    probes.push_back(std::make_unique<ClientUpdateProbe>(NetworkId{2, o.id}));
    ClientUpdateProbe &probe = *probes.back();
    probe.types[0] = probe.types[2] = -1;
    client->AddLocalObjectInfo(&probe);
    MarkSent(probe, 1);
    probe.SetError(1, o.error);
    // The sender writes this size into the object's update when it is made, so the bundles follow
    // from the table and not from the encoded contents.
    sender->sizes[o.id] = o.size;
  }
  client->PrepareNextUpdate();
  EXPECT_EQ(sender->sends, (std::vector<int32_t>{0, NMFSentAlone, 0, NMFSentAlone}));
  for (size_t i = 0; i < probes.size(); ++i) {
    SCOPED_TRACE(objects[i].id);
    EXPECT_EQ(Info(*probes[i], 1).lastCreatedMsgId, ids[i]);
    // A message in flight and a send id must come together; an object that had to wait has
    // neither.
    EXPECT_EQ(Info(*probes[i], 1).lastCreatedMsg.IsNull(), ids[i] == NetworkNoMessageId);
  }
  EXPECT_EQ(client->GetMessageQueueNonGuaranteed().Size(), 0);
  EXPECT_FALSE(Reported("Assertion failed"));
  EXPECT_TRUE(client->CheckLocalObjectMessages());
  // The completions of the bundle make its messages the last sent ones.
  const Ref<NetworkMessage> bundled = Info(*probes[0], 1).lastCreatedMsg;
  // Id 100 covers A and B. C was sent alone under 101, so its message stays in flight.
  client->OnSendComplete(100, true);
  EXPECT_EQ(Info(*probes[0], 1).lastSentMsg.GetRef(), bundled.GetRef());
  EXPECT_TRUE(Info(*probes[1], 1).lastCreatedMsg.IsNull());
  EXPECT_TRUE(Info(*probes[2], 1).lastCreatedMsg.NotNull());
}

// The urgent update is made even when the budget is spent, but it is queued as guaranteed and so
// leaves one frame later. An update below the limit has to wait for its rank.
TEST_F(ClientUpdatesTest, UrgentDamageGoesGuaranteedPastTheBudgetAndIsAcknowledged) {
  client->OnClientStateChanged(NCSBriefingRead);
  ClientUpdateProbe &urgent = first, &ranked = second;
  for (ClientUpdateProbe *probe : {&urgent, &ranked}) {
    probe->types[0] = probe->types[1] = -1;
    client->AddLocalObjectInfo(probe);
    MarkSent(*probe, 2);
  }
  // Urgency starts at exactly 10000; the 9999.9 of the other probe falls just short of it.
  urgent.SetError(2, 10000.0f);
  ranked.SetError(2, 9999.9f);
  // Three messages of 500 bytes use up the 1024, with the third still going out because 1000 is
  // below the limit.
  for (int i = 0; i < 3; ++i) QueueSized(500);
  client->PrepareNextUpdate();
  // The queue used the 1024 bytes: only the urgent update was made, for the
  // guaranteed queue of the next frame.
  EXPECT_EQ(sender->sends.size(), 3u);
  ASSERT_EQ(client->GetMessageQueue().Size(), 1);
  const auto *message = dynamic_cast<const NetworkMessageNetworkObject *>(client->GetMessageQueue()[0].message.GetRef());
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->guaranteed);
  EXPECT_EQ(Info(urgent, 2).lastCreatedMsg.GetRef(), message);
  EXPECT_TRUE(Info(ranked, 2).lastCreatedMsg.IsNull());

  client->PrepareNextUpdate();
  // The first frame used ids 100 to 102 for the three queued messages, so the urgent update gets
  // the next one.
  EXPECT_EQ(Info(urgent, 2).lastCreatedMsgId, 103u);
  client->OnSendComplete(103, true);
  EXPECT_EQ(Info(urgent, 2).lastSentMsg.GetRef(), message);
  // The other one waited for its rank, which came in this frame.
  EXPECT_TRUE(Info(ranked, 2).lastCreatedMsg.NotNull());
  clock.now += 6000;
  client->CheckPendingUpdates();
  EXPECT_FALSE(Reported("Client: Network message 67 (update info"));
}

// A send that answers 0 has dealt with the message without queueing it. The update counts as sent
// at once, but the round has nothing to flush, so it reports this and prepares the update one more
// time.
TEST_F(ClientUpdatesTest, AnUpdateHandledAtOnceIsReportedAndPreparedOnceMore) {
  client->OnClientStateChanged(NCSBriefingRead);
  ClientUpdateProbe &probe = first;
  probe.types[0] = probe.types[2] = -1;
  client->AddLocalObjectInfo(&probe);
  sender->atOnce.insert(11);
  // Taken as a base value, so transfers made before the frame do not count.
  const int transfers = probe.transfers;
  client->PrepareNextUpdate();
  // The client's own info object, registered on "BRIEFING READ", is the
  // first candidate.
  EXPECT_TRUE(Reported("PrepareNextUpdate - no message was prepared - next 1, object 0x"));
  // One transfer for the first attempt and one for the repeat; a higher number would mean that the
  // round kept trying.
  EXPECT_EQ(probe.transfers - transfers, 2);
  // The record has a last sent message and no id, so it waits for no completion, and the transport
  // was not used at all.
  EXPECT_TRUE(Info(probe, 1).lastSentMsg.NotNull());
  EXPECT_EQ(Info(probe, 1).lastCreatedMsgId, NetworkNoMessageId);
  EXPECT_TRUE(sender->sends.empty());
}

// In this state the guaranteed queue is still flushed, but no updates are made for the registered
// object, not even its urgent damage class.
TEST_F(ClientUpdatesTest, OnlyTheQueuedMessagesLeaveBeforeTheGameRuns) {
  client->OnClientStateChanged(NCSGameLoaded);
  client->AddLocalObjectInfo(&first);
  QueueSized(20);
  client->PrepareNextUpdate();
  EXPECT_EQ(sender->sends, (std::vector<int32_t>{NMFGuaranteed | NMFSentAlone}));
  for (int cls = 0; cls < NMCUpdateN; ++cls) EXPECT_TRUE(Info(first, cls).lastCreatedMsg.IsNull());
  EXPECT_EQ(client->GetMessageQueue().Size(), 0);
}

TEST_F(ClientUpdatesTest, ALostObjectIsDeletedOnTheServerAndLogged) {
  client->OnClientStateChanged(NCSBriefingRead);
  NetworkClientEndpoint::SetOnScreenDiagnostics(true);
  {
    // The object dies at the end of the block with its record still registered, and the next frame
    // finds the loss.
    ClientUpdateProbe lost{NetworkId{2, 21}};
    client->AddLocalObjectInfo(&lost);
  }
  client->PrepareNextUpdate();
  // The switch is static and would stay on for later tests, so it is turned off before the first
  // ASSERT that could leave this one.
  NetworkClientEndpoint::SetOnScreenDiagnostics(false);
  EXPECT_EQ(client->FindObjectInfo(NetworkId{2, 21}), nullptr);
  EXPECT_TRUE(clock.Logged("Client: local object destroyed (object not found) 2:21"));
  ASSERT_EQ(client->GetMessageQueue().Size(), 1) << "guaranteed, for the next frame";
  const NetworkQueuedMessage &entry = client->GetMessageQueue()[0];
  ASSERT_EQ(entry.type, NMTDeleteObject);
  // The queued message is read back through its format, as a receiver would do it, to see that it
  // names the lost object.
  DeleteObjectMessage read;
  NetworkMessageContext context(entry.message, client->GetFormat(NMTDeleteObject), NMCCreate, false);
  context.SetComponent(client.get());
  ASSERT_EQ(read.TransferMsg(context), TMOK);
  EXPECT_EQ(read.creator, 2);
  EXPECT_EQ(read.id, 21);
}

// When one entry of a bundle cannot be encoded, the others still go. The record left out must
// become idle, since the completion of that send does not belong to it.
TEST_F(ClientUpdatesTest, AnEntryLeftOutOfABundleForWantOfAFormatEndsIdle) {
  ClientUpdateProbe other{NetworkId{2, 12}};
  // The two objects need different types, so that hiding one format leaves the other usable.
  other.types[1] = NMTUpdatePositionMan;
  client->AddLocalObjectInfo(&first);
  client->AddLocalObjectInfo(&other);
  ASSERT_GT(client->UpdateObject(&first, 1, NMFGuaranteed), 0);
  ASSERT_GT(client->UpdateObject(&other, 1, NMFGuaranteed), 0);
  // Hidden after both updates were made and queued, so the failure happens in the flush and not in
  // UpdateObject.
  sender->hiddenFormat = NMTUpdateClientInfo;
  client->PrepareNextUpdate();
  // The bundle of both carried only the other object's update.
  EXPECT_EQ(sender->sends, (std::vector<int32_t>{NMFGuaranteed | NMFSentAlone}));
  EXPECT_TRUE(Info(first, 1).lastCreatedMsg.IsNull());
  EXPECT_EQ(Info(first, 1).lastCreatedMsgId, NetworkNoMessageId);
  EXPECT_EQ(Info(first, 1).lastCreatedMsgTime, 0);
  EXPECT_EQ(Info(other, 1).lastCreatedMsgId, 100u);
  // The id belongs to the other object's record alone, so the first one must not count as sent.
  client->OnSendComplete(100, true);
  EXPECT_TRUE(Info(first, 1).lastSentMsg.IsNull());
  EXPECT_TRUE(Info(other, 1).lastSentMsg.NotNull());
}

// A client that records what the entity walkers hand over.
class WalkRecorder : public ClientUpdateSender {
public:
  // The base class is not called, so the recorder needs neither formats nor records of the objects
  // it is handed.
  void UpdateObjectAllClasses(NetworkObject *object, int32_t flags) override {
    walked.push_back(object);
    flagsSeen.push_back(flags);
  }
  std::vector<NetworkObject *> walked;
  std::vector<int32_t> flagsSeen;
};

class WalkEntityType : public EntityType {
public:
  WalkEntityType() {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};
class WalkAIType : public EntityAIType {
public:
  // The type gets an empty config entry, so the fields it needs are set by hand.
  WalkAIType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// An AI entity with its own weapons (no turret object) and two turrets.
class WalkTurretEntity : public EntityAIFull {
public:
  explicit WalkTurretEntity(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  // A true answer from the callback ends the walk. The first call has a context without a turret,
  // for the entity's own weapons, and a walker must cope with that and not hand over a turret for
  // it.
  bool ForEachTurret(ITurretFunc &func) const override {
    TurretContext own;
    if (func(const_cast<WalkTurretEntity *>(this), own)) return true;
    for (Turret *turret : turrets) {
      TurretContext context;
      context._turret = turret;
      if (func(const_cast<WalkTurretEntity *>(this), context)) return true;
    }
    return false;
  }
  // Plain pointers that are not owned; the turrets must outlive the walks.
  std::vector<Turret *> turrets;
};

// The three walkers must agree: an entity without a network id is passed over, and an entity with
// turrets is followed directly by them.
TEST_F(ClientUpdatesTest, TheWalkersSendEveryNetworkEntityAndTheTurretsGuaranteed) {
  WalkRecorder recorder;
  Ref<WalkEntityType> entityType(new WalkEntityType);
  Ref<WalkAIType> aiType(new WalkAIType);
  Ref<Entity> plain(new Entity(nullptr, entityType, CreateObjectId{}));
  Ref<Entity> nonnetwork(new Entity(nullptr, entityType, CreateObjectId{}));
  Ref<WalkTurretEntity> armed(new WalkTurretEntity(aiType));
  Turret gun, cannon;
  armed->turrets = {&gun, &cannon};
  plain->SetNetworkId(NetworkId{2, 1});
  armed->SetNetworkId(NetworkId{2, 2});

  EntitiesDistributed holder;
  holder.AddToLevel(2, plain);
  holder.AddToLevel(0, nonnetwork);
  holder.AddToLevel(3, armed);
  // The false answer goes with a walk that nothing stopped, as the recorded entries show.
  EXPECT_FALSE(recorder.UpdateEntityLists(holder));
  EXPECT_EQ(recorder.walked,
            (std::vector<NetworkObject *>{plain.GetRef(), armed.GetRef(), &gun, &cannon}));
  EXPECT_EQ(recorder.flagsSeen, std::vector<int32_t>(4, NMFGuaranteed));

  // The entity without an id stands in the middle here, which shows that it is skipped without
  // ending the walk.
  RefArray<Object> array;
  array.Add(armed.GetRef());
  array.Add(nonnetwork.GetRef());
  array.Add(plain.GetRef());
  recorder.walked.clear();
  EXPECT_FALSE(recorder.UpdateEntityArray(array));
  EXPECT_EQ(recorder.walked,
            (std::vector<NetworkObject *>{armed.GetRef(), &gun, &cannon, plain.GetRef()}));

  EntityList list;
  for (Entity *entity : {plain.GetRef(), static_cast<Entity *>(armed.GetRef()), nonnetwork.GetRef()})
    list.Insert(entity);
  recorder.walked.clear();
  // Starting at index 1 leaves out the plain entity, and the entity at index 2 has no network id,
  // so what remains is the armed one with its turrets.
  EXPECT_FALSE(recorder.UpdateEntityRange(list, 1, 3));
  EXPECT_EQ(recorder.walked, (std::vector<NetworkObject *>{armed.GetRef(), &gun, &cannon}));
  holder.Clear();
  list.Clear();
}

TEST_F(ClientUpdatesTest, UpdateObjectAllClassesOnTheClientInfoSendsItsFirstClassOnly) {
  ClientInfoObject info;
  info.SetNetworkId(NetworkId{2, 40});
  // The test rests on this answer: if class 1 had a type that is sent, a single queued message
  // would no longer be the right result.
  ASSERT_EQ(info.GetNMType(1), 234);
  client->AddLocalObjectInfo(&info);
  client->UpdateObjectAllClasses(&info, NMFGuaranteed);
  ASSERT_EQ(client->GetMessageQueue().Size(), 1);
  EXPECT_EQ(client->GetMessageQueue()[0].type, NMTUpdateClientInfo);
  EXPECT_EQ(client->GetMessageQueue()[0].localClass, 0);
}

// Without a client the call does nothing. With one, the object's classes go out guaranteed, as the
// queue checked below shows.
TEST_F(ClientUpdatesTest, TheManagerSendsAnObjectsClassesThroughItsClient) {
  NetworkManager manager;
  manager.UpdateObject(static_cast<NetworkObject *>(&first));  // no client: nothing
  auto owned = std::make_unique<ClientUpdateSender>();
  // The manager takes over ownership further down, so this pointer keeps the client reachable. It
  // is valid until SetClient(nullptr).
  ClientUpdateSender *held = owned.get();
  ASSERT_EQ(clienttest::ReceiveServerFormats(*held), NMTN - 4);
  held->GetMessageQueue().Clear();
  held->AddLocalObjectInfo(&first);
  // With class 2 switched off, classes 0 and 1 are left, which gives the two messages.
  first.types[2] = -1;
  manager.SetClient(std::move(owned));
  manager.UpdateObject(static_cast<NetworkObject *>(&first));
  ASSERT_EQ(held->GetMessageQueue().Size(), 2);
  EXPECT_EQ(held->GetMessageQueue()[1].localClass, 1);
  manager.SetClient(nullptr);
}

// An object whose position update carries its position; its error is the
// distance from the position last sent.
class RoundTripProbe : public ClientUpdateProbe {
public:
  explicit RoundTripProbe(NetworkId networkId) : ClientUpdateProbe(networkId) {
    // Only the position class is sent, so whatever reaches the server for this object is a
    // position update.
    types[0] = types[2] = -1;
    types[1] = NMTUpdatePositionMan;
  }
  float CalculateError(NetworkMessageContext &context) override {
    // Without a message to compare with, the error is 0. Such a class is ranked as never sent
    // anyway, so the first position still goes out.
    const auto *sent = dynamic_cast<const NetworkMessageNetworkObject *>(context.GetNetworkMessage());
    return sent ? (position - sent->objectPosition).Size() : 0.0f;
  }
};

// Real client and server code run against each other through the linked transports. The steps must
// keep their order: link the server, connect, let the server accept the player, receive the
// formats, then register the object on both sides.
TEST(ClientUpdatesRoundTripTest, AnObjectMovingEveryFrameReachesTheServerFromItsOwner) {
  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  SetNetworkTmpName("TmpTrip");
  {
    NetworkServer server(nullptr, RString("t"), RString(), 32, 0);
    ASSERT_NE(clock.transport, nullptr);
    pair.LinkServer(clock.transport);
    clienttest::ClientConfigScope scope("", "Alice");
    // The number must match the creator in the probe's id and the owner given to the server, or
    // the updates would come from a player who does not own the object.
    pair.nextPlayer = 3;
    NetworkClientEndpoint client(nullptr, RString("host"), RString());
    server.OnUpdate();
    ASSERT_NE(server.GetPlayerInfo(3), nullptr);
    ASSERT_EQ(clienttest::ReceiveServerFormats(client), NMTN - 4);
    server.SetServerState(NSSPlaying);
    client.OnClientStateChanged(NCSBriefingRead);
    RoundTripProbe probe{NetworkId{3, 1}};
    ASSERT_NE(client.AddLocalObjectInfo(&probe), nullptr);
    server.CreateObjectInfo(NetworkId{3, 1}, 3, nullptr, -1);
    for (int frame = 1; frame <= 60; ++frame) {
      SCOPED_TRACE(frame);
      // Both clocks advance together by 50 ms. The sixty frames make 3 seconds, and each update is
      // completed well before the five-second limit.
      clock.now += 50;
      clock.tick += 50;
      // A step of 10 m is far above the threshold of 0.01, so the object is a candidate in each
      // frame. It is also more than the 6.3 m tolerance below, so a position one frame old would
      // fail the test.
      probe.position = Vector3P(10.0f * float(frame), 0.0f, 2.0f);
      client.OnUpdate();
      // Checked right after the client's update, when the record holds a message that was made or
      // completed in this frame.
      ASSERT_TRUE(client.CheckLocalObjectMessages());
      // What arrives while the server receives is handled at its next
      // update.
      server.OnUpdate();
      server.OnUpdate();
      const NetworkServer::ObjectInfo *info = server.FindObjectInfo(NetworkId{3, 1});
      ASSERT_NE(info, nullptr);
      const auto *current =
          dynamic_cast<const NetworkMessageNetworkObject *>(info->current[NMCUpdatePosition].message.GetRef());
      ASSERT_NE(current, nullptr);
      // Positions travel in steps of about 6.26 m.
      EXPECT_NEAR(current->objectPosition.X(), 10.0f * float(frame), 6.3f);
      EXPECT_EQ(current->objectId, 1);
    }
    // The last frame's send is acknowledged at the next update.
    client.OnUpdate();
    EXPECT_TRUE(client.CheckLocalObjectMessages());
    const NetworkUpdateInfo &update = client.FindObjectInfo(NetworkId{3, 1})->updates[NMCUpdatePosition];
    const auto *sent = dynamic_cast<const NetworkMessageNetworkObject *>(update.lastSentMsg.GetRef());
    ASSERT_NE(sent, nullptr);
    // The exact value is expected here, unlike on the server: the record holds the client's own
    // message with the position before it was rounded for sending.
    EXPECT_EQ(sent->objectPosition.X(), 600.0f);
    // The reports were collected over the whole run, so these two lines cover all sixty frames.
    EXPECT_FALSE(clock.Reported("arrived from nonowner"));
    EXPECT_FALSE(clock.Reported("is pending"));
  }
  // The name is reset after the block has ended, when the server and the client that ran under it
  // are gone.
  SetNetworkTmpName(RString());
}

}  // namespace

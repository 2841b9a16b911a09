// The client's update bookkeeping: the update message of one class made
// for a local object, its record through the queue and the completion.
#include <gtest/gtest.h>

#include "tests/lib/Network/clientMessagesFixture.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"

#include <memory>
#include <vector>

namespace {

// A local object whose classes send the client info's update type (an
// object message) unless a class's type or transfer answer is changed.
class ClientUpdateProbe : public transfertest::TransferTestObject {
public:
  explicit ClientUpdateProbe(NetworkId networkId) : TransferTestObject(networkId, NMTUpdateClientInfo) {}
  int32_t GetNMType(int32_t cls) const override { return types[cls]; }
  int32_t TransferMsg(NetworkMessageContext &context) override {
    ++transfers;
    if (failClass == context.GetClass()) return TMBadValue;
    return NetworkObject::TransferMsg(context);
  }
  int32_t types[NMCUpdateN] = {NMTUpdateClientInfo, NMTUpdateClientInfo, NMTUpdateClientInfo};
  int32_t failClass = -1;
};

// A client whose transport accepts every send under the next id (or
// refuses while refuse is set) and records the flags.
class ClientUpdateSender : public NetworkClientEndpoint {
public:
  ClientUpdateSender() : NetworkClientEndpoint(nullptr, 0) {}
  bool SendMsg(int32_t, NetworkMessageRaw &, int32_t &messageId, int32_t flags) override {
    sends.push_back(flags);
    messageId = nextId++;
    return !refuse;
  }
  std::vector<int32_t> sends;
  int32_t nextId = 100;
  bool refuse = false;
};

class ClientUpdatesTest : public clientmsgtest::ClientMessagesTest {
protected:
  void SetUp() override {
    clientmsgtest::ClientMessagesTest::SetUp();
    client = std::make_unique<ClientUpdateSender>();
    ASSERT_EQ(clienttest::ReceiveServerFormats(*client), NMTN - 4);
    sender = static_cast<ClientUpdateSender *>(client.get());
    client->SetClientState(NCSMissionReceived);
    client->GetMessageQueue().Clear();
    client->GetMessageQueueNonGuaranteed().Clear();
  }
  NetworkUpdateInfo &Info(ClientUpdateProbe &probe, int cls) {
    return client->FindObjectInfo(probe.GetNetworkId())->updates[cls];
  }
  // A guaranteed message of the given estimated size in the queue.
  void QueueSized(int size) {
    Ref<NetworkMessage> message(client->CreateMessage(NMTClientState).release());
    message->encodedSize = size;
    client->GetMessageQueue().Add(NetworkQueuedMessage{NMTClientState, message});
  }
  ClientUpdateSender *sender = nullptr;
  ClientUpdateProbe first{NetworkId{2, 11}};
  ClientUpdateProbe second{NetworkId{2, 12}};
};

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
      if (c.record && c.id.creator != 0) {
        const NetworkUpdateInfo &info = Info(probe, 1);
        EXPECT_EQ(info.lastCreatedMsgId, NetworkNoMessageId);
        EXPECT_TRUE(info.lastCreatedMsg.IsNull());
      }
      continue;
    }
    ASSERT_EQ(queued, 1);
    auto &queue = c.flags & NMFGuaranteed ? client->GetMessageQueue() : client->GetMessageQueueNonGuaranteed();
    ASSERT_EQ(queue.Size(), 1);
    const auto *message = dynamic_cast<const NetworkMessageNetworkObject *>(queue[0].message.GetRef());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->guaranteed, (c.flags & NMFGuaranteed) != 0);
    EXPECT_EQ(size, message->encodedSize);
    EXPECT_GT(size, 0);
    EXPECT_EQ(queue[0].localObject.id, 11);
    EXPECT_EQ(queue[0].localClass, 1);
    const NetworkUpdateInfo &info = Info(probe, 1);
    EXPECT_EQ(info.lastCreatedMsg.GetRef(), queue[0].message.GetRef());
    EXPECT_EQ(info.lastCreatedMsgId, 0u);
    EXPECT_EQ(info.lastCreatedMsgTime, clock.now);
    EXPECT_EQ(info.nonGuaranteed, (c.flags & NMFGuaranteed) == 0);
    EXPECT_TRUE(client->CheckLocalObjectMessages());
  }
}

TEST_F(ClientUpdatesTest, CompletionsTurnTheMessageInFlightIntoTheLastSent) {
  client->AddLocalObjectInfo(&first);
  client->AddLocalObjectInfo(&second);
  ASSERT_GT(client->UpdateObject(&first, 0, 0), 0);
  ASSERT_GT(client->UpdateObject(&second, 0, 0), 0);
  ASSERT_GT(client->UpdateObject(&second, 2, 0), 0);
  Ref<NetworkMessage> firstSent = Info(first, 0).lastCreatedMsg;
  // Both records hold the id the flush stored.
  Info(first, 0).lastCreatedMsgId = 7;
  Info(second, 0).lastCreatedMsgId = 7;
  Info(second, 2).lastCreatedMsgId = 8;

  client->OnSendComplete(99, true);
  EXPECT_EQ(Info(first, 0).lastCreatedMsgId, 7u);
  EXPECT_TRUE(Info(first, 0).lastSentMsg.IsNull());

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
  client->OnSendComplete(9, false);
  EXPECT_EQ(Info(first, 0).lastSentMsg.GetRef(), firstSent.GetRef());
  EXPECT_TRUE(Info(first, 0).lastCreatedMsg.IsNull());
  EXPECT_EQ(Info(second, 2).lastCreatedMsgId, 8u);
  EXPECT_TRUE(client->CheckLocalObjectMessages());
}

TEST_F(ClientUpdatesTest, AllClassesStopAtTheFirstFailedTransferAndSkipTheInfoType) {
  client->AddLocalObjectInfo(&first);
  first.failClass = 1;
  client->UpdateObjectAllClasses(&first);
  ASSERT_EQ(client->GetMessageQueue().Size(), 1);
  EXPECT_EQ(client->GetMessageQueue()[0].localClass, 0);
  EXPECT_TRUE(Info(first, 2).lastCreatedMsg.IsNull());

  client->GetMessageQueue().Clear();
  client->AddLocalObjectInfo(&second);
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
  first.id = NetworkId{2, 99};
  EXPECT_FALSE(client->CheckLocalObjectMessages());
  EXPECT_TRUE(Reported("lastCreatedMsg is bad"));
  first.id = NetworkId{2, 11};

  EXPECT_EQ(client->CountLostLocalObjects(), 0);
  {
    ClientUpdateProbe gone{NetworkId{2, 30}};
    client->AddLocalObjectInfo(&gone);
  }
  EXPECT_EQ(client->CountLostLocalObjects(), 1);
  EXPECT_TRUE(client->CheckLocalObjectMessages());
}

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
    EXPECT_EQ(sender->sends, c.flags);
    EXPECT_EQ(client->GetMessageQueue().Size(), c.left);
  }
}

TEST_F(ClientUpdatesTest, AGuaranteedUpdateGetsItsIdFromTheFlushAndIsCompletedWithoutTimingOut) {
  client->AddLocalObjectInfo(&first);
  ASSERT_GT(client->UpdateObject(&first, 2, NMFGuaranteed), 0);
  client->PrepareNextUpdate();
  EXPECT_TRUE(client->GetMessageQueue().Size() == 0);
  EXPECT_EQ(Info(first, 2).lastCreatedMsgId, 100u);
  client->OnSendComplete(100, true);
  EXPECT_TRUE(Info(first, 2).lastSentMsg.NotNull());
  clock.now += 6000;
  client->CheckPendingUpdates();
  EXPECT_FALSE(Reported("is pending"));
}

TEST_F(ClientUpdatesTest, AMessageNotCompletedInFiveSecondsIsGivenUp) {
  client->AddLocalObjectInfo(&first);
  ASSERT_GT(client->UpdateObject(&first, 0, 0), 0);
  clock.now += 5000;
  client->CheckPendingUpdates();
  EXPECT_TRUE(Info(first, 0).lastCreatedMsg.NotNull());
  clock.now += 1;
  client->CheckPendingUpdates();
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
  ASSERT_GT(client->UpdateObject(&second, 1, 0), 0);
  // More records until the array has moved, then the earlier object goes.
  for (int i = 0; i < 40; ++i) {
    crowd.push_back(std::make_unique<ClientUpdateProbe>(NetworkId{3, 100 + i}));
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
  for (const NetworkQueuedMessage &entry : client->GetMessageQueue()) deletes += entry.type == NMTDeleteObject;
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(client->GetMessageQueueNonGuaranteed().Size(), 0);
  // The record of the queued update got the id of its flush.
  EXPECT_NE(Info(second, 1).lastCreatedMsgId, 0u);
  EXPECT_NE(Info(second, 1).lastCreatedMsgId, NetworkNoMessageId);
  EXPECT_TRUE(client->CheckLocalObjectMessages());
}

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
  EXPECT_EQ(list[2].record->id.id, 12);
  EXPECT_EQ(list[2].cls, 2);
}

TEST_F(ClientUpdatesTest, ARefusedFlushLeavesTheRecordIdle) {
  client->OnClientStateChanged(NCSBriefingRead);
  client->AddLocalObjectInfo(&first);
  sender->refuse = true;
  client->PrepareNextUpdate();
  // The damage class never sent is urgent: it waits guaranteed for the
  // next frame's flush, which is refused as well.
  ASSERT_EQ(Info(first, 2).lastCreatedMsgId, 0u);
  const Ref<NetworkMessage> urgent = Info(first, 2).lastCreatedMsg;
  client->PrepareNextUpdate();
  EXPECT_NE(Info(first, 2).lastCreatedMsg.GetRef(), urgent.GetRef());
  for (int cls = 0; cls < NMCUpdateDamage; ++cls) {
    SCOPED_TRACE(cls);
    EXPECT_TRUE(Info(first, cls).lastCreatedMsg.IsNull());
    EXPECT_EQ(Info(first, cls).lastCreatedMsgId, NetworkNoMessageId);
    EXPECT_EQ(Info(first, cls).lastCreatedMsgTime, 0);
  }
  EXPECT_EQ(client->GetMessageQueueNonGuaranteed().Size(), 0);
}

TEST_F(ClientUpdatesTest, FormatsBelowFourAreStaticAndTheOthersThoseOfTheServer) {
  ClientUpdateSender fresh;
  EXPECT_NE(fresh.GetFormat(NMTMessages), nullptr);
  EXPECT_EQ(fresh.GetFormat(4), nullptr);
  EXPECT_NE(client->GetFormat(4), nullptr);
}

}  // namespace

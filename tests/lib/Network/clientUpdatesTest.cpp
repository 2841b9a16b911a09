// The client's update bookkeeping: the update message of one class made
// for a local object, its record through the queue and the completion.
#include <gtest/gtest.h>

#include "tests/lib/Network/clientMessagesFixture.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"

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

class ClientUpdatesTest : public clientmsgtest::ClientMessagesTest {
protected:
  void SetUp() override {
    clientmsgtest::ClientMessagesTest::SetUp();
    client->SetClientState(NCSMissionReceived);
    client->GetMessageQueue().Clear();
    client->GetMessageQueueNonGuaranteed().Clear();
  }
  NetworkUpdateInfo &Info(ClientUpdateProbe &probe, int cls) {
    return client->FindObjectInfo(probe.GetNetworkId())->updates[cls];
  }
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

}  // namespace

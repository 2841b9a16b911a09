// The waypoint messages: a waypoint change goes out as the group's network
// id, the index and the whole waypoint nested as its own message with the
// effects nested in turn, and a received one reads back into an equal
// record with its statements compiled; a message of another data class is
// refused before anything is read.
#include <gtest/gtest.h>

#include <memory>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/sentMessageFixture.hpp"
#include "tests/support/debugCapture.hpp"

namespace aiwaypointmessagestest {

// A manager with a client at a session state that encodes every object it
// is asked to send through the message core, and that knows one group by
// its network id.
class WpMsgNetwork : public NetworkManager {
public:
  // The method is const but hands out a mutable client, hence the cast. The client is a member, so
  // callers find one in whatever state the session is.
  NetworkClient *GetClient() const override { return const_cast<NetworkClient *>(&client); }
  int32_t GetClientState() const override { return state; }
  // Resolves the one registered id and gives null for others. With known null every lookup fails,
  // which is how a test makes a group id name nothing.
  NetworkObject *GetNetworkObject(const NetworkId &id) const override {
    return known && id == known->GetNetworkId() ? known : nullptr;
  }
  // An object that EncodeSent gives no message for leaves no entry, so the size of sent counts
  // encoded messages and not calls.
  void SendMsg(NetworkSimpleObject *object) override {
    if (std::shared_ptr<NetworkMessage> data = senttest::EncodeSent(*object)) sent.push_back(data);
  }
  NetworkClient client;
  int32_t state = ClientStateMissionReceived;
  // A plain pointer: the fixture's Ref keeps the group alive, and a test may clear this one to
  // hide the group from lookups.
  AIGroup *known = nullptr;
  std::vector<std::shared_ptr<NetworkMessage>> sent;
};

class AIWaypointMessagesTest : public ::testing::Test {
protected:
  // Both globals are replaced before the group is made, and their old values are kept for the
  // destructor. SetInstance installs the new manager and returns the one it displaces.
  AIWaypointMessagesTest() : _previousWorld(GWorld) {
    GWorld = &world;
    _previousNetwork = NetworkManager::SetInstance(&network);
    group = new AIGroup(true);
    group->SetNetworkId(NetworkId{3, 17});
    network.known = group;
  }
  // The globals are restored first. The members go afterwards in reverse order of declaration, so
  // the group is released while the fixture's network and world objects still exist.
  ~AIWaypointMessagesTest() override {
    NetworkManager::SetInstance(_previousNetwork);
    GWorld = _previousWorld;
  }
  // A waypoint with every member away from its default.
  static AIWaypoint Full() {
    // A member that the transfer forgot would arrive with its default and fail the comparison on
    // the receiving side.
    AIWaypoint w;
    w.position = Vector3P(10, 2, 30);
    w.placement = 5;
    w.completitionRadius = 7;
    w.id = 4;
    w.idObject = 99;
    w.housePos = 2;
    w.type = AIWaypoint::TypeHold;
    w.combatMode = 3;
    w.formation = 2;
    w.speed = 1;
    w.combat = 4;
    // The middle value is above the maximum (1, 5, 2), so reading back the same three numbers also
    // shows that the transfer neither sorts nor clamps them.
    w.timeoutMin = 1;
    w.timeoutMid = 5;
    w.timeoutMax = 2;
    w.description = "go";
    w.expCond = "x > 1";
    w.expActiv = "y = 1";
    w.script = "a.zxs";
    w.showWP = 2;
    w.synchronizations.Add(6);
    w.synchronizations.Add(9);
    w.effects.title = "done";
    w.effects.titleType = ArcadeEffects::TitleText;
    w.effects.sound = "bell";
    return w;
  }
  // The recorded change at position i in sending order. The bounds check of at() throws for a
  // message that was not sent.
  NetworkMessageWaypointChange &Sent(size_t i) {
    auto *change = dynamic_cast<NetworkMessageWaypointChange *>(network.sent.at(i).get());
    EXPECT_NE(change, nullptr);
    return *change;
  }

  World world;
  WpMsgNetwork network;
  Ref<AIGroup> group;

private:
  World *_previousWorld;
  NetworkManager *_previousNetwork;
};

TEST_F(AIWaypointMessagesTest, AChangeTravelsAsGroupIdIndexAndTheWholeNestedWaypoint) {
  const AIWaypoint full = Full();
  // The call goes through the global instance, which is the fixture's manager, and ends in its
  // SendMsg before returning, so the record can be checked at once.
  NetworkManager::GetInstance().WaypointUpdate(group, 2, full);
  ASSERT_EQ(network.sent.size(), 1u);
  EXPECT_EQ(network.sent[0]->GetNMType(), NMTWaypointUpdate);
  NetworkMessageWaypointChange &change = Sent(0);
  EXPECT_EQ(change.group, (NetworkId{3, 17}));
  EXPECT_EQ(change.index, 2);
  // The nested message carries a type tag beside its pointer. The tag is checked here and the real
  // class by the cast below, since either could be wrong alone.
  ASSERT_EQ(change.waypoint.type, NMTWaypoint);
  auto *w = dynamic_cast<NetworkMessageWaypoint *>(change.waypoint.message.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->position, Vector3P(10, 2, 30));
  EXPECT_EQ(w->idObject, 99);
  EXPECT_EQ(w->type, int32_t(AIWaypoint::TypeHold));
  EXPECT_STREQ(w->expActiv.Data(), "y = 1");
  ASSERT_EQ(w->synchronizations.Size(), 2);
  EXPECT_EQ(w->synchronizations[1], 9);
  ASSERT_EQ(w->effects.type, NMTEffects);
  auto *effects = dynamic_cast<NetworkMessageEffects *>(w->effects.message.get());
  ASSERT_NE(effects, nullptr);
  EXPECT_STREQ(effects->title.Data(), "done");

  // Create and delete have their own types; a deletion carries a default
  // waypoint.
  NetworkManager::GetInstance().WaypointCreate(group, 0, full);
  NetworkManager::GetInstance().WaypointDelete(group, 1);
  // The update from above is still recorded at index 0, so the create is at 1 and the delete at 2.
  ASSERT_EQ(network.sent.size(), 3u);
  EXPECT_EQ(network.sent[1]->GetNMType(), NMTWaypointCreate);
  EXPECT_EQ(network.sent[2]->GetNMType(), NMTWaypointDelete);
  EXPECT_EQ(Sent(2).index, 1);
  auto *none = dynamic_cast<NetworkMessageWaypoint *>(Sent(2).waypoint.message.get());
  ASSERT_NE(none, nullptr);
  // The condition "true" and the zero position are defaults. Full() has "x > 1" and (10, 2, 30),
  // so nothing of the waypoint sent just before has leaked into the deletion.
  EXPECT_STREQ(none->expCond.Data(), "true");
  EXPECT_EQ(none->position, Vector3P(0, 0, 0));
}

TEST_F(AIWaypointMessagesTest, NothingIsSentBeforeTheMissionIsReceived) {
  // One below the state the fixture normally reports, so a comparison that is off by one would let
  // a message through.
  network.state = NetworkManager::ClientStateMissionReceived - 1;
  NetworkManager::GetInstance().WaypointUpdate(group, 0, Full());
  NetworkManager::GetInstance().WaypointDelete(group, 0);
  EXPECT_TRUE(network.sent.empty());
}

TEST_F(AIWaypointMessagesTest, AReceivedChangeReadsBackTheGroupAndAnEqualCompiledWaypoint) {
  // The sending side produces the input for the reader, which makes this a full round trip and not
  // a check against a message built by hand.
  NetworkManager::GetInstance().WaypointUpdate(group, 2, Full());
  ASSERT_EQ(network.sent.size(), 1u);
  WaypointChangeMessage received;
  NetworkMessageContext context(network.sent[0].get(), GetNetworkMessageFormat(NMTWaypointUpdate), NMCCreate,
                                false);
  ASSERT_EQ(received.TransferMsg(context), TMOK);
  EXPECT_EQ(received.GetType(), NMTWaypointUpdate);
  EXPECT_EQ(received.GetGroup(), group.GetRef());
  EXPECT_EQ(received.GetIndex(), 2);
  const AIWaypoint &w = received.GetWaypoint(), full = Full();
  EXPECT_EQ(w.position, full.position);
  EXPECT_EQ(w.placement, full.placement);
  EXPECT_EQ(w.completitionRadius, full.completitionRadius);
  EXPECT_EQ(w.id, full.id);
  EXPECT_EQ(w.idObject, full.idObject);
  EXPECT_EQ(w.housePos, full.housePos);
  EXPECT_EQ(w.type, full.type);
  EXPECT_EQ(w.combatMode, full.combatMode);
  EXPECT_EQ(w.formation, full.formation);
  EXPECT_EQ(w.speed, full.speed);
  EXPECT_EQ(w.combat, full.combat);
  EXPECT_EQ(w.timeoutMin, 1);
  EXPECT_EQ(w.timeoutMid, 5);
  EXPECT_EQ(w.timeoutMax, 2);
  EXPECT_STREQ(w.description.Data(), "go");
  EXPECT_STREQ(w.expCond.Data(), "x > 1");
  EXPECT_STREQ(w.script.Data(), "a.zxs");
  EXPECT_EQ(w.showWP, 2);
  ASSERT_EQ(w.synchronizations.Size(), 2);
  EXPECT_EQ(w.synchronizations[0], 6);
  EXPECT_STREQ(w.effects.title.Data(), "done");
  EXPECT_EQ(w.effects.titleType, ArcadeEffects::TitleText);
  EXPECT_STREQ(w.effects.sound.Data(), "bell");
  // Full() sets only the statement texts, so compiled code found here was produced while the
  // message was read.
  EXPECT_GT(w.compiledCond.Size(), 0);
  EXPECT_GT(w.compiledActiv.Size(), 0);

  // A group id that names no group here reads as none.
  network.known = nullptr;
  WaypointChangeMessage unknown;
  // A fresh context over the same recorded message: the id {3, 17} is still in it and only the
  // lookup now fails. The transfer still answers TMOK, so an unknown group is no read error.
  NetworkMessageContext again(network.sent[0].get(), GetNetworkMessageFormat(NMTWaypointUpdate), NMCCreate,
                              false);
  ASSERT_EQ(unknown.TransferMsg(again), TMOK);
  EXPECT_EQ(unknown.GetGroup(), nullptr);
}

TEST_F(AIWaypointMessagesTest, AMessageOfAnotherDataClassIsRefusedBeforeAnythingIsRead) {
  // The capture has to exist before the refused transfers, because their reports are looked up in
  // it afterwards.
  testsupport::DebugCapture capture;
  std::unique_ptr<NetworkMessage> effects = CreateNetworkMessage(NMTEffects);
  ASSERT_TRUE(effects);
  // Message and format agree with each other here, so the only mismatch is between the effects
  // message and the class that tries to read it.
  NetworkMessageContext wrong(effects.get(), GetNetworkMessageFormat(NMTEffects), NMCCreate, false);
  AIWaypoint w = Full();
  EXPECT_EQ(w.TransferMsg(wrong), TMBadMessage);
  EXPECT_TRUE(capture.Has(AIWaypointMessageSource::WaypointExpression));
  // Still the value from Full(), so the refusal left the record as it was.
  EXPECT_EQ(w.position, Vector3P(10, 2, 30));
  WaypointChangeMessage change;
  EXPECT_EQ(change.TransferMsg(wrong), TMBadMessage);
  EXPECT_TRUE(capture.Has(AIWaypointMessageSource::ChangeExpression));

  // A change whose nested waypoint is missing reads no waypoint.
  std::unique_ptr<NetworkMessage> bare = CreateNetworkMessage(NMTWaypointCreate);
  ASSERT_TRUE(bare);
  // This message has the right class and passes the class check, so the failure comes later, at
  // the empty nested waypoint, and answers TMBadValue instead of TMBadMessage.
  NetworkMessageContext empty(bare.get(), GetNetworkMessageFormat(NMTWaypointCreate), NMCCreate, false);
  EXPECT_EQ(change.TransferMsg(empty), TMBadValue);
  EXPECT_STREQ(change.GetWaypoint().expCond.Data(), "true");
}

} // namespace aiwaypointmessagestest

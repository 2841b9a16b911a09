// The server's send loop and an owner change between two clients on the
// in-process transport pair: what one client's local objects send reaches
// the other ranked by error, and after the owner change the new owner's
// updates are taken.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/Engine/userConfig.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Soldiers/manMessages.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

namespace {

// A client that keeps the server's formats and records every other
// message reaching its handler.
class RoundTripClient : public NetworkClientEndpoint {
public:
  using NetworkClientEndpoint::NetworkClientEndpoint;
  void HandleMessage(int32_t from, NetworkMessage *message, int32_t type) override {
    if (type == NMTMsgFormat) {
      GetServerFormats().Receive(static_cast<NetworkMessageMsgFormat &>(*message));
      return;
    }
    handled.push_back({type, Ref<NetworkMessage>(message)});
  }
  // The object ids of the position updates received, in order.
  std::vector<int32_t> PositionUpdates() const {
    std::vector<int32_t> ids;
    for (const auto &[type, message] : handled)
      if (type == NMTUpdatePositionMan) ids.push_back(static_cast<const NetworkMessageNetworkObject &>(*message).objectId);
    return ids;
  }
  std::vector<int32_t> Types() const {
    std::vector<int32_t> types;
    for (const auto &[type, message] : handled) types.push_back(type);
    return types;
  }
  std::vector<std::pair<int32_t, Ref<NetworkMessage>>> handled;
};

// A server whose frames are long enough for a budget of 100000 bytes.
class RoundTripServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  float GetAverageFrameDuration() const override { return 1e6f; }
};

// A local object that sends its position (class 1) only: the object part
// and "position", whose difference is the update's error.
class RoundTripObject : public transfertest::TransferTestObject {
public:
  explicit RoundTripObject(NetworkId networkId) : TransferTestObject(networkId, NMTUpdatePositionMan) {}
  int32_t GetNMType(int32_t cls) const override { return cls == NMCUpdatePosition ? NMTUpdatePositionMan : -1; }
  int32_t TransferMsg(NetworkMessageContext &context) override {
    if (const int32_t e = NetworkObject::TransferMsg(context); TransferFailed(e)) return e;
    Vector3P at = position;
    return context.Transfer("position", at);
  }
};

class ServerRoundTripTest : public ::testing::Test {
protected:
  void SetUp() override {
    _previousName = GPlayerName;
    GPlayerName = "Tester";
    SetNetworkTmpName(RString());
    server = std::make_unique<RoundTripServer>(nullptr, RString("t"), RString(), 32, 0);
    pair.LinkServer(clock.transport);
    a = Join(3);
    b = Join(4);
    server->OnUpdate();
    ASSERT_NE(server->GetPlayerInfo(3), nullptr);
    ASSERT_NE(server->GetPlayerInfo(4), nullptr);
    server->SetServerState(NSSPlaying);
    for (int32_t player : {3, 4}) {
      server->SetPlayerState(player, NCSBriefingRead);
      server->GetPlayerInfo(player)->cameraPosition = Vector3P(0, 0, 0);
      server->GetPlayerInfo(player)->_messageQueue.Clear();
    }
    for (RoundTripClient *client : {a.get(), b.get()}) {
      client->SetClientState(NCSBriefingRead);
      client->GetMessageQueue().Clear();
    }
  }
  void TearDown() override {
    a.reset();
    b.reset();
    server.reset();
    SetNetworkTmpName(RString());
    GPlayerName = _previousName;
  }
  std::unique_ptr<RoundTripClient> Join(int32_t player) {
    pair.nextPlayer = player;
    auto client = std::make_unique<RoundTripClient>(nullptr, RString("host"), RString());
    client->SetOwnPlayer(player);
    EXPECT_EQ(clienttest::ReceiveServerFormats(*client), NMTN - 4);
    return client;
  }
  // One frame of everybody: the clients send, the server takes what came
  // (the next update hands it to the handler) and sends, the clients take
  // what came. The transport reports every message delivered.
  void Frame() {
    for (RoundTripClient *client : {a.get(), b.get()}) client->PrepareNextUpdate();
    server->OnUpdate();
    server->OnUpdate();
    std::vector<uint32_t> ids;
    for (const NetworkPendingMessage &pending : server->GetPendingMessages()) ids.push_back(pending.msgID);
    for (const uint32_t id : ids) server->OnSendComplete(id, true);
    for (RoundTripClient *client : {a.get(), b.get()}) {
      client->OnUpdate();
      client->OnUpdate();
    }
  }

  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  std::unique_ptr<NetworkServer> server;
  std::unique_ptr<RoundTripClient> a, b;

private:
  RString _previousName;
};

TEST_F(ServerRoundTripTest, UpdatesPassByRankAndFollowTheOwner) {
  // The far object comes first in the server's list.
  RoundTripObject far(NetworkId{3, 1}), near(NetworkId{3, 2});
  far.position = Vector3P(100, 0, 0);
  for (RoundTripObject *object : {&far, &near}) {
    ASSERT_NE(a->AddLocalObjectInfo(object), nullptr);
    server->CreateObjectInfo(object->GetNetworkId(), 3, nullptr, -1);
  }
  Frame();
  NetworkObjectInfo *nearInfo = server->FindObjectInfo(near.GetNetworkId());
  ASSERT_NE(nearInfo->current[NMCUpdatePosition].message.GetRef(), nullptr) << "the owner's update was taken";
  ASSERT_EQ(b->PositionUpdates().size(), 2u);
  EXPECT_TRUE(a->PositionUpdates().empty()) << "an owner gets nothing of his own objects";
  EXPECT_TRUE(a->CheckLocalObjectMessages());

  // Both move as far; the near one's move counts more for B, whose camera
  // is at the origin, and comes first.
  b->handled.clear();
  clock.now += 100;
  near.position = Vector3P(0, 0, 30);
  far.position = Vector3P(100, 0, 30);
  for (RoundTripObject *object : {&far, &near}) ASSERT_GT(a->UpdateObject(object, NMCUpdatePosition, 0), 0);
  Frame();
  EXPECT_EQ(b->PositionUpdates(), (std::vector<int32_t>{2, 1}));
  EXPECT_TRUE(a->CheckLocalObjectMessages());

  // The near object passes to B: the old owner hears of it first, the new
  // one gets the object's state, then the same news.
  a->handled.clear();
  b->handled.clear();
  server->ChangeOwner(near.GetNetworkId(), 3, 4);
  EXPECT_EQ(nearInfo->owner, 4);
  Frame();
  ASSERT_FALSE(a->Types().empty());
  EXPECT_EQ(a->Types()[0], NMTChangeOwner);
  EXPECT_EQ(b->Types(), (std::vector<int32_t>{NMTUpdatePositionMan, NMTChangeOwner}));

  // B's first update of the object is taken, whatever its time.
  RoundTripObject taken(near.GetNetworkId());
  taken.position = Vector3P(0, 0, 40);
  ASSERT_NE(b->AddLocalObjectInfo(&taken), nullptr);
  Frame();
  EXPECT_EQ(nearInfo->current[NMCUpdatePosition].from, 4);
  EXPECT_TRUE(b->CheckLocalObjectMessages());
  EXPECT_TRUE(server->CheckIntegrityOfPendingMessages());
}

} // namespace

namespace {

// A client that keeps the server's formats and handles everything else as
// the endpoint does.
class ObjectTripClient : public NetworkClientEndpoint {
public:
  using NetworkClientEndpoint::NetworkClientEndpoint;
  void HandleMessage(int32_t from, NetworkMessage *message, int32_t type) override {
    if (type == NMTMsgFormat) {
      GetServerFormats().Receive(static_cast<NetworkMessageMsgFormat &>(*message));
      return;
    }
    NetworkClientEndpoint::HandleMessage(from, message, type);
  }
};

// A vehicle that is created as type 65 and sends its position (67).
class TripVehicle : public transfertest::TransferTestObject {
public:
  explicit TripVehicle(NetworkId networkId = {}) : TransferTestObject(networkId, NMTCreateVehicle) {}
  int32_t GetNMType(int32_t cls) const override {
    return cls == NMCCreate ? NMTCreateVehicle : cls == NMCUpdatePosition ? NMTUpdatePositionVehicle : -1;
  }
  int32_t TransferMsg(NetworkMessageContext &context) override {
    if (const int32_t e = NetworkObject::TransferMsg(context); TransferFailed(e)) return e;
    if (context.GetClass() != NMCUpdatePosition) return TMOK;
    Vector3P at = position;
    const int32_t e = context.Transfer("position", at);
    position = at;
    return e;
  }
};

std::vector<std::unique_ptr<TripVehicle>> &TripCopies() {
  static std::vector<std::unique_ptr<TripVehicle>> copies;
  return copies;
}

NetworkObject *MakeTripCopy(NetworkMessageContext &ctx) {
  const auto *data = dynamic_cast<const NetworkMessageNetworkObject *>(ctx.GetNetworkMessage());
  if (!data) return nullptr;
  TripCopies().push_back(std::make_unique<TripVehicle>(NetworkId{data->objectCreator, data->objectId}));
  TripCopies().back()->local = false;
  return TripCopies().back().get();
}

class ClientObjectTripTest : public ::testing::Test {
protected:
  void SetUp() override {
    _previousName = GPlayerName;
    GPlayerName = "Tester";
    SetNetworkTmpName(RString());
    _previousCreator = NetworkClientEndpoint::SetRemoteObjectCreator(NMTCreateVehicle, MakeTripCopy);
    server = std::make_unique<RoundTripServer>(nullptr, RString("t"), RString(), 32, 0);
    pair.LinkServer(clock.transport);
    a = Join(3);
    b = Join(4);
    server->OnUpdate();
    server->SetServerState(NSSPlaying);
    for (int32_t player : {3, 4}) {
      server->SetPlayerState(player, NCSBriefingRead);
      server->GetPlayerInfo(player)->cameraPosition = Vector3P(0, 0, 0);
      server->GetPlayerInfo(player)->_messageQueue.Clear();
    }
    for (ObjectTripClient *client : {a.get(), b.get()}) {
      client->OnServerStateChanged(NSSPlaying);
      client->SetClientState(NCSBriefingRead);
      client->GetMessageQueue().Clear();
    }
  }
  void TearDown() override {
    a.reset();
    b.reset();
    server.reset();
    NetworkClientEndpoint::SetRemoteObjectCreator(NMTCreateVehicle, _previousCreator);
    TripCopies().clear();
    SetNetworkTmpName(RString());
    GPlayerName = _previousName;
  }
  std::unique_ptr<ObjectTripClient> Join(int32_t player) {
    pair.nextPlayer = player;
    auto client = std::make_unique<ObjectTripClient>(nullptr, RString("host"), RString());
    client->SetOwnPlayer(player);
    client->SetCreatorId(player);
    EXPECT_EQ(clienttest::ReceiveServerFormats(*client), NMTN - 4);
    return client;
  }
  void Frame() {
    for (ObjectTripClient *client : {a.get(), b.get()}) client->PrepareNextUpdate();
    server->OnUpdate();
    server->OnUpdate();
    std::vector<uint32_t> ids;
    for (const NetworkPendingMessage &pending : server->GetPendingMessages()) ids.push_back(pending.msgID);
    for (const uint32_t id : ids) server->OnSendComplete(id, true);
    for (ObjectTripClient *client : {a.get(), b.get()}) {
      client->OnUpdate();
      client->OnUpdate();
    }
  }

  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  std::unique_ptr<NetworkServer> server;
  std::unique_ptr<ObjectTripClient> a, b;

private:
  RString _previousName;
  RemoteObjectCreator _previousCreator = nullptr;
};

TEST_F(ClientObjectTripTest, AVehicleMadeOnOneClientAppearsMovesChangesOwnerAndGoes) {
  TripVehicle vehicle;
  ASSERT_TRUE(a->CreateObject(&vehicle, true));
  const NetworkId id = vehicle.GetNetworkId();
  EXPECT_EQ(id.creator, 3);
  Frame();
  Frame();
  auto *copy = dynamic_cast<TripVehicle *>(b->GetObject(id));
  ASSERT_NE(copy, nullptr) << "B made the remote copy";
  EXPECT_FALSE(copy->IsLocal());

  vehicle.position = Vector3P(30, 0, 40);
  ASSERT_GT(a->UpdateObject(&vehicle, NMCUpdatePosition, 0), 0);
  Frame();
  Frame();
  EXPECT_EQ(copy->position.X(), 30.0f);
  EXPECT_EQ(copy->position.Z(), 40.0f);

  server->ChangeOwner(id, 3, 4);
  Frame();
  Frame();
  EXPECT_TRUE(copy->IsLocal());
  EXPECT_NE(b->FindObjectInfo(id), nullptr);
  EXPECT_FALSE(vehicle.IsLocal());
  EXPECT_EQ(a->FindObjectInfo(id), nullptr);
  EXPECT_EQ(a->GetObject(id), &vehicle);

  b->DestroyObject(copy);
  Frame();
  Frame();
  EXPECT_EQ(b->FindObjectInfo(id), nullptr);
  EXPECT_EQ(a->GetObject(id), nullptr) << "A's copy is gone";
}

} // namespace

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
#include "tests/lib/Network/twoClientSession.hpp"

namespace {

// A client that keeps the server's formats and records every other
// message reaching its handler.
class RoundTripClient : public clienttest::FormatKeepingClient<> {
public:
  using FormatKeepingClient::FormatKeepingClient;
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

protected:
  void HandleOther(int32_t, NetworkMessage *message, int32_t type) override {
    handled.push_back({type, Ref<NetworkMessage>(message)});
  }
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

class ServerRoundTripTest : public ::testing::Test, public clienttest::TwoClientSession<RoundTripClient> {
protected:
  void SetUp() override {
    Options options;
    options.camerasAtOrigin = true;
    ASSERT_TRUE(Open(options)) << openFailure;
  }
  void TearDown() override { Close(); }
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

class ClientObjectTripTest : public ::testing::Test,
                             public clienttest::TwoClientSession<clienttest::FormatKeepingClient<>> {
protected:
  void SetUp() override {
    _previousCreator = NetworkClientEndpoint::SetRemoteObjectCreator(NMTCreateVehicle, MakeTripCopy);
    Options options;
    options.entry = clienttest::ClientEntry::ServerPlaying;
    options.creatorIds = true;
    options.camerasAtOrigin = true;
    ASSERT_TRUE(Open(options)) << openFailure;
  }
  void TearDown() override {
    Close();
    NetworkClientEndpoint::SetRemoteObjectCreator(NMTCreateVehicle, _previousCreator);
    TripCopies().clear();
  }

private:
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

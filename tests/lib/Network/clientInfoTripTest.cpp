// A server and two clients on the in-process transport pair: each client's
// info object carries its camera to the server, the camera of a player
// without a live unit reaches the other client, whose manager keeps it, and
// the client's small services (mission parameters, airport side, transfer
// progress) as the manager reaches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/incomingFiles.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/twoClientSession.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// A manager whose client is the test's (not owned).
class TripManager : public NetworkManager {
public:
  NetworkClient *GetClient() const override { return client; }
  NetworkClient *client = nullptr;
};

// A client on the application clock (the fixture's), keeping the server's
// formats and recording the type of every other message before handling it
// as the endpoint does.
class InfoTripClient : public clienttest::FormatKeepingClient<> {
public:
  using FormatKeepingClient::FormatKeepingClient;
  int32_t CurrentTimeMs() const override { return GetAppTimeMs(); }
  int Count(int32_t type) const { return int(std::count(types.begin(), types.end(), type)); }
  std::vector<int32_t> types;

protected:
  void HandleOther(int32_t from, NetworkMessage *message, int32_t type) override {
    types.push_back(type);
    FormatKeepingClient::HandleOther(from, message, type);
  }
};

class InfoTripServer : public clienttest::RoomyServer {
public:
  using RoomyServer::RoomyServer;
  int32_t CurrentTimeMs() const override { return GetAppTimeMs(); }
};

class ClientInfoTripTest : public ::testing::Test,
                           public clienttest::TwoClientSession<InfoTripClient, InfoTripServer> {
protected:
  void SetUp() override {
    _previousWorld = GWorld;
    GWorld = &world;
    _previousScene = GScene;
    GScene = &scene;
    scene.cameraObject = &camera;
    Options options;
    options.entry = clienttest::ClientEntry::ServerPlaying;
    options.creatorIds = true;
    options.managerA = &managerA;
    options.managerB = &managerB;
    ASSERT_TRUE(Open(options)) << openFailure;
  }
  void Joined(InfoTripClient &client, int32_t player) override {
    (player == 3 ? managerA : managerB).client = &client;
  }
  void TearDown() override {
    managerA.client = managerB.client = nullptr;
    Close();
    world.SetCameraOnObject(nullptr);
    GScene = _previousScene;
    GWorld = _previousWorld;
  }
  // One frame of everybody, 100 ms after the last.
  void Frame() {
    clock.now += 100;
    TwoClientSession::Frame();
  }
  // The view of both clients (one world here) on an object, from the
  // position.
  void Look(const Vector3P &at) {
    camera.SetPosition(at);
    world.SetCameraOnObject(cameraOn.GetRef());
  }

  World world;
  SceneDouble scene;
  Camera camera;
  Ref<Object> cameraOn = new Object(nullptr, CreateObjectId{});
  TripManager managerA, managerB;

private:
  World *_previousWorld = nullptr;
  AbstractScene *_previousScene = nullptr;
};

TEST_F(ClientInfoTripTest, TheServerFollowsACameraAndPassesAnAbsentPlayersCameraOn) {
  Look(Vector3P(100, 0, 50));
  a->GameStarted();
  Frame();
  NetworkPlayerInfo *recordA = server->GetPlayerInfo(3);
  ASSERT_NE(recordA, nullptr);
  EXPECT_LT(recordA->cameraPosition.Distance(Vector3P(100, 0, 50)), 1.0f) << "the server's record of A";

  // A has no live unit on the server: its camera reaches B as a position
  // update with A's id, and B's manager keeps it for player 3.
  Frame();
  EXPECT_GE(b->Count(NMTUpdateClientInfoDpid), 1);
  EXPECT_EQ(b->Count(NMTUpdateClientInfo), 0) << "a client's own report never reaches another client";
  Vector3P seen;
  ASSERT_TRUE(managerB.GetPlayerCameraPosition(3, seen));
  EXPECT_LT(seen.Distance(Vector3P(100, 0, 50)), 1.0f);
  EXPECT_FALSE(managerA.GetPlayerCameraPosition(3, seen)) << "nobody hands a client its own camera";

  // The camera moves 2000 m: the info object's error makes it the frame's
  // update, and the server's record follows.
  Look(Vector3P(2100, 0, 50));
  Frame();
  // (Packed on the wire: within a few metres at this distance.)
  EXPECT_LT(recordA->cameraPosition.Distance(Vector3P(2100, 0, 50)), 5.0f);

  // Without an object under the camera the report carries no position.
  world.SetCameraOnObject(nullptr);
  Frame();
  EXPECT_EQ(recordA->cameraPosition.X(), -3.4028235e38f);
}

TEST_F(ClientInfoTripTest, MissionParamsAreStoredSentAndReachTheOtherClient) {
  managerA.SetMissionParams(2.5f, -1.0f, true);
  EXPECT_EQ(a->GetMissionParam1(), 2.5f);
  EXPECT_EQ(a->GetMissionParam2(), -1.0f);
  ASSERT_EQ(a->GetMessageQueue().Size(), 1);
  EXPECT_EQ(a->GetMessageQueue()[0].type, NMTMissionParams);
  const auto *sent = dynamic_cast<const NetworkMessageMissionParams *>(a->GetMessageQueue()[0].message.GetRef());
  ASSERT_NE(sent, nullptr);
  EXPECT_TRUE(sent->updateOnly);
  Frame();
  EXPECT_EQ(server->GetMissionParam1(), 2.5f);
  EXPECT_EQ(server->GetMissionParam2(), -1.0f);
  // B takes the values; with updateOnly it asks for no mission file.
  EXPECT_EQ(b->Count(NMTMissionParams), 1);
  float first = 0, second = 0;
  managerB.GetMissionParams(first, second);
  EXPECT_EQ(first, 2.5f);
  EXPECT_EQ(second, -1.0f);
  EXPECT_EQ(b->GetMessageQueue().Size(), 0);

  // The airport's side goes to the server guaranteed and on to the others.
  managerA.AskForAirportSetSide(2, 1);
  ASSERT_EQ(a->GetMessageQueue().Size(), 1);
  const auto *airport =
      dynamic_cast<const NetworkMessageAskForAirportSetSide *>(a->GetMessageQueue()[0].message.GetRef());
  ASSERT_NE(airport, nullptr);
  EXPECT_EQ(airport->airportId, 2);
  EXPECT_EQ(airport->side, 1);
  Frame();
  EXPECT_EQ(b->Count(NMTAskForAirportSetSide), 1);
}

TEST_F(ClientInfoTripTest, TransferProgressIsTheLastIncomingFilesBytes) {
  int32_t received = -1, total = -1;
  managerA.GetLastTransferInfo(received, total);
  EXPECT_EQ(received, 0);
  EXPECT_EQ(total, 0);

  // Two files coming; the later one's first segment is the last entry.
  for (const char *path : {"first.bin", "."}) {
    TransferFileMessage segment;
    segment.path = path;
    segment.totSize = 1000;
    segment.totSegments = 3;
    segment.data.Resize(FileSegmentSize);
    ASSERT_EQ(a->ReceiveFileSegment(segment), 0);
  }
  managerA.GetLastTransferInfo(received, total);
  EXPECT_EQ(received, FileSegmentSize);
  EXPECT_EQ(total, 1000);

  // Without a client the outputs stay as they were.
  TripManager none;
  received = total = -7;
  none.GetLastTransferInfo(received, total);
  EXPECT_EQ(received, -7);
  EXPECT_EQ(total, -7);
}

} // namespace

// ---- the lists the manager keeps through its client ----

namespace {

TEST(ClientServicesTest, ANullRestoredObjectIsReportedAndNotListed) {
  TripManager manager;
  NetworkClient client;
  manager.client = &client;
  Ref<Object> object = new Object(nullptr, CreateObjectId{});
  testsupport::DebugCapture log;
  manager.AddLoadedObject(nullptr);
  EXPECT_TRUE(log.Has("Assertion failed 'obj'")) << log.Text();
  ASSERT_NE(manager.GetSerializedObjects(), nullptr);
  EXPECT_EQ(manager.GetSerializedObjects()->Size(), 0);
  manager.AddLoadedObject(object.GetRef());
  ASSERT_EQ(manager.GetSerializedObjects()->Size(), 1);
  EXPECT_EQ((*manager.GetSerializedObjects())[0], object.GetRef());
  manager.ClearSerializedObjects();
  EXPECT_EQ(manager.GetSerializedObjects()->Size(), 0);
}

TEST(ClientServicesTest, TheSidesGroupByIndexOrUnaccessible) {
  AutoArray<ArcadeGroup> groups;
  for (int32_t side : {ArcadeSide::West, ArcadeSide::East, ArcadeSide::West}) {
    ArcadeGroup group;
    group.side = side;
    groups.Add(group);
  }
  struct Case {
    int32_t index, side;
    int found;  // the index in the list; -1 for none
  };
  for (const Case c : {Case{0, ArcadeSide::West, 0}, Case{1, ArcadeSide::West, 2}, Case{0, ArcadeSide::East, 1},
                       Case{2, ArcadeSide::West, -1}, Case{1, ArcadeSide::East, -1}, Case{-1, ArcadeSide::West, -1},
                       Case{0, ArcadeSide::Civilian, -1}}) {
    SCOPED_TRACE(testing::Message() << c.index << " of side " << c.side);
    testsupport::DebugCapture log;
    const ArcadeGroup *group = NetworkClientEndpoint::FindSideGroupInfo(c.index, groups, c.side);
    EXPECT_EQ(group, c.found < 0 ? nullptr : &groups[c.found]);
    EXPECT_EQ(log.Has("Unaccessible"), c.found < 0) << log.Text();
  }
}

} // namespace

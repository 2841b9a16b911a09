#pragma once
// A client fed with the game's messages: a network manager that knows the
// test's objects by their ids, local and remote entities, an unknown one,
// and groups with waypoints and a recorded machine.
#include <gtest/gtest.h>

#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Network/networkManager.hpp"
#include "tests/lib/AI/waypointMachineFixture.hpp"
#include "tests/lib/Network/clientMessagesFixture.hpp"

namespace clientgametest {

using clientmsgtest::ClientMessagesTest;
using wpmachinetest::WpTestMachine;

// A manager that knows the test's objects by their ids and records every
// object it is asked to send.
class ClientGameNetwork : public NetworkManager {
public:
  NetworkObject *GetNetworkObject(const NetworkId &id) const override {
    for (NetworkObject *object : known)
      if (object->GetNetworkId() == id) return object;
    return nullptr;
  }
  AIBrain *GetNetworkBrain(const NetworkId &id) const override {
    for (AIBrain *brain : brains)
      if (brain->GetAINetworkId() == id) return brain;
    return nullptr;
  }
  // A client in the state in which waypoint changes would be announced.
  NetworkClient *GetClient() const override { return const_cast<NetworkClient *>(&announcer); }
  int32_t GetClientState() const override { return ClientStateMissionReceived; }
  void SendMsg(NetworkSimpleObject *) override { ++sent; }
  NetworkClient announcer;
  std::vector<NetworkObject *> known;
  std::vector<AIBrain *> brains;
  int sent = 0;
};

class ClientGameMessagesTest : public ClientMessagesTest {
protected:
  void SetUp() override {
    ClientMessagesTest::SetUp();
    _previousNetwork = NetworkManager::SetInstance(&network);
    _previousCreator = SetMissionFSMCreator(WpTestMachine::Make);
    local = Made(NetworkId{2, 5}, true);
    remote = Made(NetworkId{2, 6}, false);
    unknown = new Entity(nullptr, nullptr, CreateObjectId{});
    unknown->SetNetworkId(NetworkId{2, 99});
  }
  void TearDown() override {
    SetMissionFSMCreator(_previousCreator);
    NetworkManager::SetInstance(_previousNetwork);
    ClientMessagesTest::TearDown();
  }
  Ref<Entity> Made(const NetworkId &id, bool isLocal) {
    Ref<Entity> entity = new Entity(nullptr, nullptr, CreateObjectId{});
    entity->SetNetworkId(id);
    entity->SetLocal(isLocal);
    network.known.push_back(entity.GetRef());
    return entity;
  }
  // A group known by its id with waypoints at x = 0, 10, 20 and its
  // machine at waypoint 2 in a plain step.
  Ref<AIGroup> GroupOfThree() {
    Ref<AIGroup> group = new AIGroup(true);
    group->SetNetworkId(NetworkId{3, 17});
    for (int i = 0; i < 3; ++i) {
      AIWaypoint waypoint;
      waypoint.position = Vector3P(10.0f * i, 0, 0);
      group->Waypoints().Add(waypoint);
    }
    group->SetMission(Mission(Mission::Arcade));
    FSM *fsm = group->GetCurrentMission();
    EXPECT_NE(fsm, nullptr);
    if (!fsm) return group;
    fsm->VarRef(0) = 2;
    AIGroupContext context = group->MissionContext();
    fsm->SetState(5, &context);
    Machine(*group).states.clear();
    network.known.push_back(group.GetRef());
    return group;
  }
  static WpTestMachine &Machine(AIGroup &group) { return *static_cast<WpTestMachine *>(group.GetCurrentMission()); }

  ClientGameNetwork network;
  Ref<Entity> local, remote, unknown;

private:
  NetworkManager *_previousNetwork = nullptr;
  MissionFSMCreator _previousCreator = nullptr;
};

} // namespace clientgametest

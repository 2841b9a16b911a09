#include "lib/Network/networkManager.hpp"

#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Network/unitRequestMessages.hpp"

namespace {
NetworkManager *InstalledNetworkManager = nullptr;
} // namespace

constinit std::atomic<NetworkManager *> NetworkManager::CurrentInstance{nullptr};

NetworkManager &NetworkManager::FindInstance() {
  // Built on first use, so no static initialiser order matters.
  static NetworkManager withoutClient;
  NetworkManager &current = InstalledNetworkManager ? *InstalledNetworkManager : withoutClient;
  CurrentInstance.store(&current, std::memory_order_release);
  return current;
}

NetworkManager *NetworkManager::SetInstance(NetworkManager *manager) {
  NetworkManager *previous = InstalledNetworkManager;
  InstalledNetworkManager = manager;
  // Without an installed manager the next question finds the one without
  // a client.
  CurrentInstance.store(manager, std::memory_order_release);
  return previous;
}

bool NetworkManager::ClientHoldsMission() const {
  return GetClient() && GetClientState() >= ClientStateMissionReceived;
}

void NetworkManager::AddPublicVariableEventHandler(const RString &name, const GameValue &code) {
  if (NetworkClient *client = GetClient()) client->AddPublicVariableEventHandler(name, code);
}

namespace {
constinit NetworkManager::WaypointMessageMaker GWaypointMessageMaker = nullptr;

void NetworkSendWaypointChange(NetworkManager &manager, int32_t type, AIGroup *group, int index,
                               const AIWaypoint *waypoint) {
  if (!manager.ClientHoldsMission() || !GWaypointMessageMaker) return;
  if (std::unique_ptr<NetworkSimpleObject> message = GWaypointMessageMaker(type, group, index, waypoint))
    manager.SendMsg(message.get());
}
} // namespace

NetworkManager::WaypointMessageMaker NetworkManager::SetWaypointMessageMaker(WaypointMessageMaker maker) {
  WaypointMessageMaker previous = GWaypointMessageMaker;
  GWaypointMessageMaker = maker;
  return previous;
}

void NetworkManager::WaypointCreate(AIGroup *group, int index, const AIWaypoint &waypoint) {
  NetworkSendWaypointChange(*this, WaypointCreateMessage, group, index, &waypoint);
}

void NetworkManager::WaypointUpdate(AIGroup *group, int index, const AIWaypoint &waypoint) {
  NetworkSendWaypointChange(*this, WaypointUpdateMessage, group, index, &waypoint);
}

void NetworkManager::WaypointDelete(AIGroup *group, int index) {
  NetworkSendWaypointChange(*this, WaypointDeleteMessage, group, index, nullptr);
}

void NetworkManager::AskForJoinUnits(NetworkObject *group, const AutoArray<NetworkId> &units, bool silent,
                                     int32_t number) {
  AskForJoinUnitsMessage message;
  message.join = group ? group->GetNetworkId() : NetworkId{};
  message.units = units;
  message.silent = silent;
  message.id = number;
  SendMsg(&message);
}

void NetworkManager::AskForCreateUnit(NetworkObject *group, const RString &type, const Vector3P &position,
                                      const RString &init, float skill, int32_t rank) {
  AskForCreateUnitMessage message;
  message.group = group ? group->GetNetworkId() : NetworkId{};
  message.type = type;
  message.position = position;
  message.init = init;
  message.skill = skill;
  message.rank = rank;
  SendMsg(&message);
}

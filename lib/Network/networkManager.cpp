#include "lib/Network/networkManager.hpp"

#include "lib/Network/networkClient.hpp"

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

void NetworkManager::AddPublicVariableEventHandler(const RString &name, const GameValue &code) {
  if (NetworkClient *client = GetClient()) client->AddPublicVariableEventHandler(name, code);
}

namespace {
// Waypoint changes travel once the client holds the mission.
bool NetworkWaypointsSendable(const NetworkManager &manager) {
  return manager.GetClient() && manager.GetClientState() >= NetworkManager::ClientStateMissionReceived;
}
} // namespace

void NetworkManager::WaypointCreate(AIGroup *group, int index, const AIWaypoint &waypoint) {
  if (NetworkWaypointsSendable(*this)) QueueWaypointMessage(WaypointCreateMessage, group, index, &waypoint);
}

void NetworkManager::WaypointUpdate(AIGroup *group, int index, const AIWaypoint &waypoint) {
  if (NetworkWaypointsSendable(*this)) QueueWaypointMessage(WaypointUpdateMessage, group, index, &waypoint);
}

void NetworkManager::WaypointDelete(AIGroup *group, int index) {
  if (NetworkWaypointsSendable(*this)) QueueWaypointMessage(WaypointDeleteMessage, group, index, nullptr);
}

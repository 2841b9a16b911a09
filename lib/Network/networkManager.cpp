#include "lib/Network/networkManager.hpp"

#include "lib/Network/networkClient.hpp"

namespace {
NetworkManager *InstalledNetworkManager = nullptr;
} // namespace

NetworkManager &NetworkManager::GetInstance() {
  // Built on first use, so no static initialiser order matters.
  static NetworkManager withoutClient;
  return InstalledNetworkManager ? *InstalledNetworkManager : withoutClient;
}

NetworkManager *NetworkManager::SetInstance(NetworkManager *manager) {
  NetworkManager *previous = InstalledNetworkManager;
  InstalledNetworkManager = manager;
  return previous;
}

void NetworkManager::AddPublicVariableEventHandler(const RString &name, const GameValue &code) {
  if (NetworkClient *client = GetClient()) client->AddPublicVariableEventHandler(name, code);
}

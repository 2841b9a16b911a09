#include "lib/Network/networkManager.hpp"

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

#include "lib/Network/networkServer.hpp"

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/sysSync.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Network/sessionTransports.hpp"

NetworkServer::NetworkServer(NetworkManager *parent, bool createdClosed)
    : NetworkComponent(parent), _createdClosed(createdClosed) {}

NetworkServer::~NetworkServer() = default;

uint32_t NetworkServer::GetTickCount() const { return Platform::TickCount(); }

float NetworkServer::GetAverageFrameDuration() const { return GEngine ? GEngine->GetAvgFrameDuration(8) : 0.0f; }

void NetworkServer::SetPlayerName(int32_t player, const RString &name) {
  for (PlayerName &record : _playerNames)
    if (record.player == player) {
      record.name = name;
      return;
    }
  _playerNames.Add(PlayerName{player, name});
}

const char *NetworkServer::FindPlayerName(int32_t player) const {
  for (const PlayerName &record : _playerNames)
    if (record.player == player) return record.name.Data() ? record.name.Data() : "";
  return nullptr;
}

void NetworkServer::SetSessionTransport(std::unique_ptr<ServerSessionTransport> transport) {
  _transport = std::move(transport);
}

void NetworkServer::RefreshSessionDescription() {
  if (_transport) _transport->SetSessionDescription(_serverState, RString(), RString(), RString(), 0, 0);
  _descriptionTime = GetAppTimeMs();
}

void NetworkServer::SetSessionLocked(bool locked) {
  if (locked == _sessionLocked) return;
  _sessionLocked = locked;
  RefreshSessionDescription();
  if (_transport) _transport->SetClosed(_sessionLocked || _createdClosed);
}

#include "lib/NetTransport/voiceServer.hpp"

#include <algorithm>
#include <mutex>

VoNServer::VoNServer(VoNSystem *system) : _system(system) {}

VoNServer::~VoNServer() = default;

Ref<NetChannel> VoNServer::GetChannel(uint32_t) { return Ref<NetChannel>(); }

void VoNServer::AddClient(uint32_t playerId) {
  std::lock_guard<CriticalSection> guard(_lock);
  if (std::find(_clients.begin(), _clients.end(), playerId) == _clients.end()) _clients.push_back(playerId);
}

std::vector<uint32_t> VoNServer::GetClients() {
  std::lock_guard<CriticalSection> guard(_lock);
  return _clients;
}

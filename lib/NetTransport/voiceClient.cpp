#include "lib/NetTransport/voiceClient.hpp"

#include <mutex>

VoNClient::VoNClient(VoNSystem *system, bool isHost) : _system(system), _isHost(isHost) {}

VoNClient::~VoNClient() {
  SetChannel(nullptr);
  _replayers.Clear();
}

void VoNClient::SetChannel(NetChannel *channel) {
  std::lock_guard<CriticalSection> guard(_mainLock);
  _serverChannel = channel;
}

Ref<NetChannel> VoNClient::GetChannel() {
  std::lock_guard<CriticalSection> guard(_mainLock);
  return _serverChannel;
}

Ref<VoNReplayer> VoNClient::GetReplayer(uint32_t playerId) { return _replayers.Get(playerId); }

void VoNClient::SetRecorder(VoNRecorder *recorder) {
  std::lock_guard<CriticalSection> guard(_mainLock);
  _recorder = recorder;
}

Ref<VoNRecorder> VoNClient::GetRecorder() {
  std::lock_guard<CriticalSection> guard(_mainLock);
  return _recorder;
}

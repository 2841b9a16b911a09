#pragma once
// The voice endpoint of the local player: the replayers of the players it
// hears, the recorder of the local player and the channel to the voice
// server.
#include <cstdint>

#include "Es/Threads/multisync.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netChannel.hpp"
#include "lib/NetTransport/playerRefMap.hpp"
#include "lib/NetTransport/voiceRecorder.hpp"
#include "lib/NetTransport/voiceReplayer.hpp"

class VoNSystem;

class VoNClient : public RefCountSafe {
public:
  // The id of the hosting machine's player, and the local id until the
  // network manager sets another.
  static constexpr uint32_t HostPlayerId = 2;

  VoNClient(VoNSystem *system, bool isHost);
  ~VoNClient() override;
  VoNClient(const VoNClient &) = delete;
  VoNClient &operator=(const VoNClient &) = delete;

  // The channel to the voice server (none unlinks).
  virtual void SetChannel(NetChannel *channel);
  Ref<NetChannel> GetChannel();
  // The replayer of the talker, or none.
  Ref<VoNReplayer> GetReplayer(uint32_t playerId);
  void SetRecorder(VoNRecorder *recorder);
  Ref<VoNRecorder> GetRecorder();

  uint32_t GetMyId() const { return _myId; }
  void SetMyId(uint32_t id) { _myId = id; }
  bool IsHost() const { return _isHost; }
  VoNSystem *GetSystem() const { return _system; }

protected:
  CriticalSection _mainLock;
  VoNSystem *_system;
  bool _isHost;
  uint32_t _myId = HostPlayerId;
  Ref<NetChannel> _serverChannel;
  PlayerRefMap<VoNReplayer> _replayers;
  Ref<VoNRecorder> _recorder;
};

#pragma once
// The voice side of the hosting machine: it knows the players that take part
// in voice and reaches each through a channel that the network manager's
// subclass supplies.
#include <cstdint>
#include <vector>

#include "Es/Threads/multisync.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netChannel.hpp"

class VoNSystem;

class VoNServer : public RefCountSafe {
public:
  explicit VoNServer(VoNSystem *system);
  ~VoNServer() override;
  VoNServer(const VoNServer &) = delete;
  VoNServer &operator=(const VoNServer &) = delete;

  // The channel to the player, or none (the base knows no channel).
  virtual Ref<NetChannel> GetChannel(uint32_t playerId);
  // Registers a player; a second call for the same id keeps one entry.
  void AddClient(uint32_t playerId);
  // The registered players in order of registration.
  std::vector<uint32_t> GetClients();
  VoNSystem *GetSystem() const { return _system; }

private:
  CriticalSection _lock;
  VoNSystem *_system;
  std::vector<uint32_t> _clients;
};

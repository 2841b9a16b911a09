#pragma once
// The channel pool owns a transport's endpoints: the peers (one per local
// port) and the channels made on them, both created through its factory.
// PeerChannelFactoryUDP makes UDP peers on freshly configured sockets and
// basic channels, and keeps the process-wide count of socket-layer users.
#include <cstdint>

#include "Es/Containers/bitMask.hpp"
#include "lib/NetTransport/netPeerUDP.hpp"

class NetPool;

// Told once of every pool made with it.
class PoolObserver {
public:
  virtual void PoolCreated(NetPool *pool) = 0;

protected:
  ~PoolObserver() = default;
};

class PeerChannelFactory : public RefCountSafe {
public:
  // A peer on the lowest free port of the set (null: the pool's set); null
  // when none can be made. reserved is passed through and not used.
  virtual Ref<NetPeer> CreatePeer(NetPool *pool, const BitMask *ports, uint32_t reserved,
                                  ForeignDatagramHandler foreignHandler) = 0;
  virtual Ref<NetChannel> CreateChannel(NetPool *pool, bool broadcast) = 0;
};

class PeerChannelFactoryUDP : public PeerChannelFactory {
public:
  PeerChannelFactoryUDP();
  ~PeerChannelFactoryUDP() override;
  Ref<NetPeer> CreatePeer(NetPool *pool, const BitMask *ports, uint32_t reserved,
                          ForeignDatagramHandler foreignHandler) override;
  Ref<NetChannel> CreateChannel(NetPool *pool, bool broadcast) override;
};

// The socket layer's users in this process: the first start-up starts it,
// the last clean-up ends it.
void SocketLayerStartup();
void SocketLayerCleanup();
int32_t SocketLayerUsers();
// Times the socket layer was started and cleaned up in this process.
uint32_t SocketLayerStartups();
uint32_t SocketLayerCleanups();
// The version word asked of the socket layer: the minor version (from the
// tenths of the version) in the high byte, the major in the low byte.
uint16_t SocketLayerVersionWord(float version);

struct NetPeerByPort {
  static uint64_t KeyOf(NetPeer *peer) { return peer->GetPort(); }
};

class NetPool : public RefCountSafe {
public:
  NetPool(PeerChannelFactory *factory, PoolObserver *observer = nullptr, const BitMask *ports = nullptr);
  ~NetPool() override;
  NetPool(const NetPool &) = delete;
  NetPool &operator=(const NetPool &) = delete;

  // Not counted for the caller.
  virtual BitMask *GetPorts() { return _ports; }
  virtual PeerChannelFactory *GetFactory() { return _factory; }
  // A peer of the factory, kept in the pool (replacing one of the same
  // port); not counted for the caller.
  virtual NetPeer *CreatePeer(const BitMask *ports, uint32_t reserved, ForeignDatagramHandler foreignHandler);
  virtual NetPeer *FindPeer(uint16_t port);
  // Closes the peer and removes it.
  virtual void RemovePeer(NetPeer *peer);
  // A channel open on the peer (null: the first peer) towards the address;
  // null when no channel can be opened there. Not counted for the caller.
  virtual NetChannel *CreateChannel(const uint8_t address[NetAddressSize], NetPeer *peer);
  virtual NetChannel *FindChannel(const uint8_t address[NetAddressSize]);
  // The broadcast channel of the first peer; null without peers.
  virtual NetChannel *GetDefaultBroadcastChannel();
  // Closes the channel and removes it.
  virtual void RemoveChannel(NetChannel *channel);

private:
  Ref<NetPeer> FirstPeer();

  Ref<PeerChannelFactory> _factory;
  Ref<BitMask> _ports;
  RefHashTable<NetPeer, NetPeerByPort> _peers;
  NetChannelTable _channels;
};

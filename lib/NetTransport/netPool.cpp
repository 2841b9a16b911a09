/*
 * Makes peers and channels and keeps them alive in two tables, the peers keyed by local port and
 * the channels by distant address. The pool asks its factory for an object, stores the reference
 * and hands out a plain pointer, which is good only while the table or another holder keeps that
 * reference. Removal closes the object first and then drops it from its table. A UDP factory
 * counts as one socket-layer user for as long as it lives.
 */
#include "lib/NetTransport/netPool.hpp"

#include <cmath>
#include <new>

#include "Es/Platform/sockets.hpp"
#include "lib/NetTransport/netTransportSettings.hpp"

namespace {

// Plain process-wide counters, as the socket layer's start-up count is.
int32_t GSocketLayerUsers = 0;
uint32_t GSocketLayerStartups = 0;
uint32_t GSocketLayerCleanups = 0;

} // namespace

uint16_t SocketLayerVersionWord(float version) {
  const double major = std::floor(double(version));
  // The added half rounds to the nearest tenth, because a float can lie just under it: 2.3 is
  // stored as about 2.29999995 and would be cut to minor 2. With it the word is 0x0302.
  const double minor = std::floor((double(version) - major) * 10.0 + 0.5);
  return uint16_t((uint32_t(minor) & 0xFF) << 8 | (uint32_t(major) & 0xFF));
}

void SocketLayerStartup() {
  if (GSocketLayerUsers++ == 0) {
    // The host's sockets need no start-up: the version is only computed.
    (void)SocketLayerVersionWord(GetNetChannelParams().winsockVersion);
    ++GSocketLayerStartups;
  }
}

void SocketLayerCleanup() {
  if (--GSocketLayerUsers <= 0) {
    // Clamped, because from a negative count the next start-up would not see zero and would not
    // start the layer.
    GSocketLayerUsers = 0;
    ++GSocketLayerCleanups;
  }
}

int32_t SocketLayerUsers() { return GSocketLayerUsers; }
uint32_t SocketLayerStartups() { return GSocketLayerStartups; }
uint32_t SocketLayerCleanups() { return GSocketLayerCleanups; }

PeerChannelFactoryUDP::PeerChannelFactoryUDP() { SocketLayerStartup(); }
PeerChannelFactoryUDP::~PeerChannelFactoryUDP() { SocketLayerCleanup(); }

Ref<NetChannel> PeerChannelFactoryUDP::CreateChannel(NetPool *, bool broadcast) {
  return new (std::nothrow) NetChannelBasic(broadcast);
}

Ref<NetPeer> PeerChannelFactoryUDP::CreatePeer(NetPool *pool, const BitMask *ports, uint32_t,
                                               ForeignDatagramHandler foreignHandler) {
  if (!ports && pool) ports = pool->GetPorts();
  if (!ports) return nullptr;
  const int32_t first = ports->FirstSet();
  if (first == BitMask::NoNumber) return nullptr;
  const int socket = Platform::OpenSocket(Platform::SocketKind::Datagram);
  if (socket < 0) return nullptr;
  // Unconnected host sockets do not report unreachable destinations, so
  // nothing needs to switch those reports off.
  if (!Platform::SetSocketBroadcast(socket, true)) {
    Platform::CloseSocket(socket);
    return nullptr;
  }
  Platform::SetSocketReceiveBuffer(socket, int(GetNetChannelParams().receiveBufferSize));
  const uint32_t bindAddress = NetBindAddress();
  // One socket is tried on the ports in turn, since a failed bind leaves it free for another try.
  for (int32_t port = first; port != BitMask::NoNumber; port = ports->NextSet(port)) {
    // The cast to 16 bits would wrap: 65537 would bind port 1.
    if (port < 0 || port > 0xFFFF) continue;
    uint8_t local[NetAddressSize];
    Platform::MakeSocketAddress(local, bindAddress, uint16_t(port));
    if (!Platform::BindSocket(socket, local)) continue;
    Ref<NetPeer> peer = new (std::nothrow) NetPeerUDP(socket, uint16_t(port), pool, foreignHandler);
    // A constructed peer owns the socket. When the allocation fails no constructor has run, so it
    // must be closed here.
    if (!peer) Platform::CloseSocket(socket);
    return peer;
  }
  Platform::CloseSocket(socket);
  return nullptr;
}

NetPool::NetPool(PeerChannelFactory *factory, PoolObserver *observer, const BitMask *ports)
    : _factory(factory), _peers(0), _channels(0) {
  // A copy, so later changes to the caller's set do not reach the pool.
  if (ports) _ports = new BitMask(*ports);
  if (observer) observer->PoolCreated(this);
}

NetPool::~NetPool() {
  // Channels go before the peers they were opened on, and the factory goes last.
  _channels.Clear();
  _peers.Clear();
  _ports.Free();
  _factory.Free();
}

NetPeer *NetPool::CreatePeer(const BitMask *ports, uint32_t reserved, ForeignDatagramHandler foreignHandler) {
  if (!_factory) return nullptr;
  Ref<NetPeer> peer = _factory->CreatePeer(this, ports, reserved, foreignHandler);
  if (!peer) return nullptr;
  _peers.Insert(peer);
  return peer;
}

NetPeer *NetPool::FindPeer(uint16_t port) { return _peers.Find(port).GetRef(); }

void NetPool::RemovePeer(NetPeer *peer) {
  if (!peer) return;
  // Keeps the peer alive through the removal, which may drop the last other reference.
  Ref<NetPeer> hold(peer);
  peer->Close();
  _peers.Remove(NetPeerByPort::KeyOf(peer));
}

Ref<NetPeer> NetPool::FirstPeer() {
  int position = 0;
  return _peers.First(position);
}

NetChannel *NetPool::CreateChannel(const uint8_t address[NetAddressSize], NetPeer *peer) {
  Ref<NetPeer> on = peer ? Ref<NetPeer>(peer) : FirstPeer();
  if (!on || !_factory) return nullptr;
  Ref<NetChannel> channel = _factory->CreateChannel(this, false);
  if (!channel) return nullptr;
  if (channel->Init(on, address) != 1) return nullptr;
  // The table takes its key from the channel's distant address, so the insertion must wait until
  // Init has been given it.
  _channels.Insert(channel);
  return channel;
}

NetChannel *NetPool::FindChannel(const uint8_t address[NetAddressSize]) {
  return _channels.Find(ChannelKey(address)).GetRef();
}

NetChannel *NetPool::GetDefaultBroadcastChannel() {
  Ref<NetPeer> first = FirstPeer();
  return first ? first->GetBroadcastChannel() : nullptr;
}

void NetPool::RemoveChannel(NetChannel *channel) {
  if (!channel) return;
  Ref<NetChannel> hold(channel);
  channel->Close();
  _channels.Remove(NetChannelByAddress::KeyOf(channel));
}

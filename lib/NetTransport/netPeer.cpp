/*
 * Stores a peer's pool and port, and drops its broadcast channel on destruction.
 */
#include "lib/NetTransport/netPeer.hpp"

#include "lib/NetTransport/netChannel.hpp"

NetPeer::NetPeer(NetPool *pool, uint16_t port) : _pool(pool), _port(port) {}

NetPeer::~NetPeer() {
  _broadcastChannel.Free();
  _port = 0;
}

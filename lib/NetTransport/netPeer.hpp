#pragma once
// The local UDP endpoint as channels and the channel pool see it: one socket
// on one local port, the table of the channels that talk through it and the
// peer's broadcast channel. The operations keep the order of the peer's
// table; the UDP implementation fills in the abstract ones.
#include <cstdint>

#include "Es/Threads/multisync.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netMessage.hpp"

class NetChannel;
class NetPool;
struct SendCensus;

class NetPeer : public RefCountSafe {
public:
  // The data bytes of one message: the largest IP packet (1490) less the
  // IPv4, UDP and transport headers (52).
  static constexpr uint32_t DefaultMaxMessageData = 1438;

  NetPeer(NetPool *pool, uint16_t port);
  ~NetPeer() override;
  NetPeer(const NetPeer &) = delete;
  NetPeer &operator=(const NetPeer &) = delete;

  virtual NetPool *GetPool() { return _pool; }
  virtual uint16_t GetPort() { return _port; }
  // The local host's address with the peer's port; false when unknown.
  virtual bool GetLocalAddress(uint8_t address[NetAddressSize]) = 0;
  virtual intptr_t GetSocket() = 0;
  // Not counted for the caller.
  virtual NetChannel *GetBroadcastChannel() { return _broadcastChannel; }
  // False when a channel is already registered under the address.
  virtual bool RegisterChannel(const uint8_t address[NetAddressSize], NetChannel *channel) = 0;
  virtual void UnregisterChannel(NetChannel *channel) = 0;
  // Not counted for the caller (the table keeps the channel alive).
  virtual NetChannel *FindChannel(const uint8_t address[NetAddressSize]) = 0;
  virtual uint32_t GetMaxMessageData() { return DefaultMaxMessageData; }
  virtual uint16_t GetLocalPort() { return _port; }
  virtual void Close() = 0;
  virtual void Reserved1(uint32_t) {}
  virtual void Reserved2(uint32_t) {}
  virtual void OnDatagram(const uint8_t *datagram, const uint8_t sender[NetAddressSize]) = 0;
  // Writes the datagram's CRC field before it sends.
  virtual int SendDatagram(uint8_t *datagram, const uint8_t *destination) = 0;
  virtual void CancelAllMessages() = 0;
  // Size 24 and the counters 0 in a given census; always 24.
  virtual uint32_t InitSendCensus(SendCensus *census) = 0;

protected:
  CriticalSection _lock;
  NetPool *_pool;
  uint16_t _port;
  Ref<NetChannel> _broadcastChannel;
};

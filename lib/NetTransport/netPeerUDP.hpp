#pragma once
// The UDP peer: one socket on one local port and one socket thread
// (udpListenSend) that receives, checks and dispatches every datagram of
// the port to the channel registered for its sender, and sends for all
// channels of the port in turn. Channels register themselves when they open
// on the peer and unregister when they close. Also the host-address helpers
// of the transport.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Es/Threads/multithread.hpp"
#include "lib/NetTransport/netChannel.hpp"
#include "lib/NetTransport/netPeer.hpp"
#include "lib/NetTransport/netStress.hpp"
#include "lib/NetTransport/refHashTable.hpp"

// The key of a socket address: its port (host order) in bits 32..47, its
// IPv4 address (host order) in bits 0..31.
uint64_t ChannelKey(const uint8_t address[NetAddressSize]);

// Takes a datagram that is no transport datagram (its length and received
// count, its sender); true when handled.
using ForeignDatagramHandler = bool (*)(const uint8_t *datagram, int length, const uint8_t sender[NetAddressSize]);

// Channels keyed by their distant address.
struct NetChannelByAddress {
  static uint64_t KeyOf(NetChannel *channel);
};
using NetChannelTable = RefHashTable<NetChannel, NetChannelByAddress>;

// The local host's first IPv4 address with the port (family 2, network
// order); false when the host name cannot be read or resolved.
bool GetLocalHostAddress(uint8_t address[NetAddressSize], uint16_t port);
// The host's full name (cut to size bytes); false for a null buffer or
// when the host name cannot be read.
bool GetLocalHostName(char *buffer, int size);
// A name as an address with the port: empty or null gives
// 255.255.255.255, a dotted name its value, another name the resolver's
// first IPv4 address (false when it has none).
bool ResolveAddress(uint8_t address[NetAddressSize], const char *name, uint16_t port);

struct NetPeerUDPTestAccess;

class NetPeerUDP : public NetPeer {
public:
  // Where a received datagram went.
  enum class Delivery { Channel, Broadcast, Foreign, Nowhere };

  // The peer on a bound socket: the pool's factory makes its broadcast
  // channel, and with a valid socket the socket thread starts.
  NetPeerUDP(int socket, uint16_t port, NetPool *pool, ForeignDatagramHandler foreignHandler);
  // A peer without socket, broadcast channel or thread.
  explicit NetPeerUDP(NetPool *pool);
  ~NetPeerUDP() override;

  bool GetLocalAddress(uint8_t address[NetAddressSize]) override;
  intptr_t GetSocket() override { return _socket.load(); }
  bool RegisterChannel(const uint8_t address[NetAddressSize], NetChannel *channel) override;
  void UnregisterChannel(NetChannel *channel) override;
  NetChannel *FindChannel(const uint8_t address[NetAddressSize]) override;
  uint32_t GetMaxMessageData() override;
  // Closes every channel, ends the socket thread and closes the socket.
  // Called on the socket thread itself (from a channel callback) it ends
  // the thread's loop without waiting for it; the destructor waits later.
  void Close() override;
  void OnDatagram(const uint8_t *, const uint8_t *) override {}
  // Stamps the datagram's CRC and sends its length bytes: 9 when sent, 0
  // when not (the socket closed, or a send error; a connection reset makes
  // the socket again and repeats the send up to 13 attempts in all).
  int SendDatagram(uint8_t *datagram, const uint8_t *destination) override;
  void CancelAllMessages() override;
  uint32_t InitSendCensus(SendCensus *census) override;

  // Makes the socket again on the same port (after a connection reset);
  // the socket stays -1 when that fails.
  void ReopenSocket();
  // One received datagram of count bytes from sender, as the socket thread
  // handles it: a transport datagram with a good CRC goes to the channel of
  // its sender (or to the broadcast channel for unknown senders and
  // control datagrams), a bad CRC nowhere, any other datagram to the
  // foreign handler. unhandled is set when that handler is missing or
  // refused the datagram.
  Delivery DispatchReceived(const uint8_t *bytes, int count, const uint8_t sender[NetAddressSize],
                            bool *unhandled = nullptr);
  // Whether the caller runs on the peer's socket thread.
  bool IsListenThread() const;

private:
  friend struct NetPeerUDPTestAccess;

  static int32_t ListenSendEntry(void *peer);
  void ListenSend();
  // One send phase of up to three datagrams; under the peer lock.
  void SendPhase(bool &pollWithoutWait, uint32_t &idleMs, uint64_t &burst, int &roundRobin, SendCensus *&census);
  // Every table channel (slot order) counted now.
  void TableChannels(std::vector<Ref<NetChannel>> &channels);
  // The error path of a failed receive: the socket's pending error is
  // cleared, a connection reset re-opens the socket.
  void ReceiveFailed(uint32_t code);
  bool OpenSocketOnPort(int &socket);
  // Sends length bytes (their CRC stamped) with the retries after a
  // connection reset; 9 when sent, 0 when not. Under the peer lock.
  int SendBytes(const uint8_t *datagram, int length, const uint8_t *destination);
  // Sends every held datagram of the stress simulation that is due now.
  void SendDueStressed();
  void JoinListenThread();

  NetChannelTable _channels;
  std::atomic<int> _socket{-1};
  ThreadHandle _listenThread;
  std::atomic<uint32_t> _listenThreadId{0};
  bool _listenJoined = false;
  std::atomic<bool> _running{false};
  std::atomic<bool> _reopening{false};
  ForeignDatagramHandler _foreignHandler = nullptr;
  // The stress simulation of the sends when the transport setting asks
  // for it (made when the socket thread starts).
  Ref<NetStress> _stress;
};

#pragma once
// The peer-to-peer channel: raw datagrams straight between machines, with
// no headers, acknowledgements or ordering, on a non-blocking UDP socket of
// its own and a receive thread that hands every datagram to a callback (the
// voice transport's direct path between players). PeerSocket is its thin
// socket holder; PeerToPeerDiagnostics keeps the last received and sent
// texts and the sending rate that the network client shows.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Es/Threads/multisync.hpp"
#include "Es/Threads/multithread.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netMessage.hpp"

class PeerSocket {
public:
  // Socket types as the socket layer numbers them.
  static constexpr int StreamType = 1;
  static constexpr int DatagramType = 2;
  // The command that switches a socket to non-blocking (argument 1) or back.
  static constexpr uint32_t NonBlockingCommand = 0x8004667Eu;

  PeerSocket() = default;
  PeerSocket(int type, int protocol) { Create(type, protocol); }
  explicit PeerSocket(int kind) { CreateKind(kind); }
  ~PeerSocket() { Close(); }
  PeerSocket(const PeerSocket &) = delete;
  PeerSocket &operator=(const PeerSocket &) = delete;

  // Closes the held socket, then makes one of the type (1 stream, 2
  // datagram); true when valid.
  bool Create(int type, int protocol);
  // Kind 1: a TCP stream socket; any other kind a UDP socket.
  bool CreateKind(int kind);
  int Close();
  bool IsValid() const { return _socket != -1; }
  int Handle() const { return _socket; }

  int Accept(uint8_t address[NetAddressSize]);
  bool Bind(const uint8_t address[NetAddressSize]);
  bool Connect(const uint8_t address[NetAddressSize]);
  bool GetSockName(uint8_t address[NetAddressSize]);
  bool GetSockOpt(int option, int &value);
  bool SetSockOpt(int option, int value);
  bool IoCtl(uint32_t command, uint32_t argument);
  bool Listen(int backlog);
  int Recv(void *buffer, int size);
  int Send(const void *data, int length);
  int SendTo(const void *data, int length, const uint8_t address[NetAddressSize]);
  bool Shutdown(int how);
  // recvfrom; a result of 0 or more writes the last-received text.
  int RecvFrom(void *buffer, int size, uint8_t sender[NetAddressSize]);
  // One zero-time-out poll for each state asked for; each out value tells
  // whether its state holds. The number of states that hold.
  int Poll(bool *readable, bool *writable, bool *error);

private:
  int _socket = -1;
};

// The process-wide record of peer-to-peer traffic.
namespace PeerToPeerDiagnostics {

// The millisecond tick of the rate window (null: the monotonic tick);
// answers the previous one.
using TickSource = uint32_t (*)();
TickSource SetTickSource(TickSource source);

void NoteReceived(int length, const uint8_t sender[NetAddressSize]);
void NoteSent(int length, const uint8_t destination[NetAddressSize]);
// The texts, cleared by reading (each under its lock); empty when none.
std::string TakeLastReceived();
std::string TakeLastSent();
// Bytes per second of the last finished 4-second window.
int32_t SendingRate();
// Back to the start-up state.
void Reset();

} // namespace PeerToPeerDiagnostics

class NetPeerToPeerChannel : public RefCountSafe {
public:
  // data, length, sender, user value.
  using ReceiveFunction = void (*)(const uint8_t *data, int length, const uint8_t sender[NetAddressSize],
                                   uintptr_t userValue);
  using IdleFunction = void (*)(uintptr_t userValue);

  virtual bool Open(uint16_t port) = 0;
  virtual void SetReceiveCallback(ReceiveFunction function, uintptr_t userValue) = 0;
  virtual void SetIdleCallback(IdleFunction) {}
  virtual uint16_t GetPort() = 0;
  virtual int GetSocket() = 0;
  // The reserved argument has no effect.
  virtual void SendMessage(const uint8_t destination[NetAddressSize], const void *data, int length,
                           uint32_t reserved = 0) = 0;

protected:
  CriticalSection _lock;
};

class PcPeerToPeerChannel : public NetPeerToPeerChannel {
public:
  // Ports tried by Open: port, port + 12, ...
  static constexpr int BindTries = 15;
  static constexpr int PortStep = 12;

  PcPeerToPeerChannel() = default;
  ~PcPeerToPeerChannel() override;

  // A UDP socket on the first free port of port, port + 12, ... (15
  // tries) and the receive thread; false when no socket or no port.
  bool Open(uint16_t port) override;
  void SetReceiveCallback(ReceiveFunction function, uintptr_t userValue) override;
  void SetIdleCallback(IdleFunction function) override;
  uint16_t GetPort() override { return _port; }
  int GetSocket() override { return _socket.Handle(); }
  void SendMessage(const uint8_t destination[NetAddressSize], const void *data, int length,
                   uint32_t reserved = 0) override;
  bool IsReceiveThread() const;

private:
  // What the receive thread shares with the channel: whether the channel
  // was destroyed by one of the thread's own callbacks.
  struct ReceiveShared {
    std::atomic<bool> destroyed{false};
  };
  struct ReceiveStart {
    PcPeerToPeerChannel *channel;
    std::shared_ptr<ReceiveShared> shared;
  };
  static int32_t ReceiveEntry(void *start);
  void ReceiveLoop(const std::shared_ptr<ReceiveShared> &shared);
  void StopReceiveThread();

  PeerSocket _socket;
  uint16_t _port = 0;
  ThreadHandle _receiveThread;
  std::atomic<uint32_t> _receiveThreadId{0};
  std::atomic<bool> _stop{false};
  bool _threadRunning = false;
  std::shared_ptr<ReceiveShared> _shared;
  ReceiveFunction _receiveFunction = nullptr;
  IdleFunction _idleFunction = nullptr;
  uintptr_t _userValue = 0;
};

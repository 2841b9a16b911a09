#pragma once
// What the UDP transport tests share: loopback sockets on ports the host
// picks, runs of free ports, the process's descriptor count, bounded waits,
// and a fixture that binds the transport to 127.0.0.1, starts the message
// pool and puts the tuning block and the settings back at the end, checking
// that no descriptor was left open.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Es/Containers/bitMask.hpp"
#include "Es/Platform/sockets.hpp"
#include "lib/NetTransport/netChannel.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/netPeerUDP.hpp"
#include "lib/NetTransport/netTransportSettings.hpp"

// The peer's private state and its send phase, run by a test on a peer
// without a socket thread.
struct NetPeerUDPTestAccess {
  // A peer on a socket bound to 127.0.0.1 (a port the host picks) whose
  // socket thread is not started: the test runs its send phase itself.
  static Ref<NetPeerUDP> WithoutThread(NetPool *pool, ForeignDatagramHandler handler = nullptr) {
    const int socket = Platform::OpenSocket(Platform::SocketKind::Datagram);
    uint8_t local[NetAddressSize];
    Platform::MakeSocketAddress(local, 0x7F000001u, 0);
    Platform::SetSocketReuseAddress(socket, true);
    if (socket < 0 || !Platform::BindSocket(socket, local) || !Platform::GetSocketAddress(socket, local)) {
      Platform::CloseSocket(socket);
      return nullptr;
    }
    Ref<NetPeerUDP> peer = new NetPeerUDP(-1, Platform::SocketAddressPort(local), pool, handler);
    peer->_socket = socket;
    return peer;
  }
  // One send phase of up to three datagrams as the socket thread runs it.
  static void SendPhase(NetPeerUDP &peer, int &roundRobin, uint32_t idleMs = 1) {
    std::lock_guard<CriticalSection> guard(peer._lock);
    bool pollWithoutWait = true;
    uint64_t burst = 0;
    SendCensus *census = nullptr;
    peer.SendPhase(pollWithoutWait, idleMs, burst, roundRobin, census);
    delete census;
  }
  static uint32_t ChannelCapacity(NetPeerUDP &peer) { return peer._channels.Capacity(); }
  static bool ThreadJoined(NetPeerUDP &peer) { return peer._listenJoined; }
  static void Lock(NetPeerUDP &peer) { peer._lock.Lock(); }
  static void Unlock(NetPeerUDP &peer) { peer._lock.Unlock(); }
};

namespace nettest {

constexpr uint32_t Loopback = 0x7F000001u;

inline int OpenDescriptors() {
  int n = 0;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

inline int RunningThreads() {
  int n = 0;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

inline void LoopbackAddress(uint8_t (&address)[NetAddressSize], uint16_t port) {
  Platform::MakeSocketAddress(address, Loopback, port);
}

// Waits up to timeoutMs for the condition.
inline bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A UDP socket on 127.0.0.1 (port 0: one the host picks); -1 when the
// port is taken.
class TestSocket {
public:
  explicit TestSocket(uint16_t port = 0) {
    _socket = Platform::OpenSocket(Platform::SocketKind::Datagram);
    uint8_t local[NetAddressSize];
    LoopbackAddress(local, port);
    if (_socket >= 0 && !Platform::BindSocket(_socket, local)) Close();
    if (_socket >= 0 && Platform::GetSocketAddress(_socket, local)) _port = Platform::SocketAddressPort(local);
  }
  ~TestSocket() { Close(); }
  TestSocket(const TestSocket &) = delete;
  TestSocket &operator=(const TestSocket &) = delete;

  bool Valid() const { return _socket >= 0; }
  int Handle() const { return _socket; }
  uint16_t Port() const { return _port; }
  void Close() {
    Platform::CloseSocket(_socket);
    _socket = -1;
  }
  bool SendTo(const std::vector<uint8_t> &bytes, uint16_t port) const {
    uint8_t to[NetAddressSize];
    LoopbackAddress(to, port);
    return Platform::SendTo(_socket, bytes.data(), int(bytes.size()), to) == int(bytes.size());
  }
  // One datagram within timeoutMs; false when none came.
  bool Receive(std::vector<uint8_t> &bytes, int timeoutMs = 2000, uint8_t *sender = nullptr) const {
    if (Platform::PollSocket(_socket, Platform::SocketReadable, timeoutMs) <= 0) return false;
    bytes.resize(4096);
    const int n = Platform::RecvFrom(_socket, bytes.data(), int(bytes.size()), sender);
    if (n < 0) return false;
    bytes.resize(size_t(n));
    return true;
  }

private:
  int _socket = -1;
  uint16_t _port = 0;
};

// A port p such that p + step * i is free on 127.0.0.1 for i < count.
inline uint16_t FreePortRun(int count, int step = 1) {
  for (int tries = 0; tries < 200; ++tries) {
    TestSocket probe;
    const uint32_t p = probe.Port();
    if (p == 0 || p + uint32_t(step * (count - 1)) > 0xFFFF) continue;
    probe.Close();
    bool free = true;
    for (int i = 0; i < count && free; ++i) free = TestSocket(uint16_t(p + uint32_t(step * i))).Valid();
    if (free) return uint16_t(p);
  }
  ADD_FAILURE() << "no run of free ports";
  return 0;
}

inline Ref<BitMask> PortSet(std::initializer_list<uint32_t> ports) {
  Ref<BitMask> set = new BitMask();
  for (uint32_t p : ports) set->Set(int32_t(p));
  return set;
}

// Tuning that lets a loopback transfer run at full speed.
inline NetChannelParams FastParams() {
  NetChannelParams params = GetNetChannelParams();
  params.initialBandwidth = 50000000;
  params.minBandwidth = 20000000;
  params.maxBandwidth = 50000000;
  return params;
}

class NetUdpTest : public ::testing::Test {
protected:
  void SetUp() override {
    _descriptors = OpenDescriptors();
    _threads = RunningThreads();
    _settings = GetNetTransportSettings();
    NetTransportSettings loopback = _settings;
    loopback.bindAddress = "127.0.0.1";
    SetNetTransportSettings(loopback);
    _params = GetNetChannelParams();
    if (!GlobalMessagePool()) {
      StartNetMessagePool();
      _ownPool = true;
    }
  }
  void TearDown() override {
    if (_ownPool) StopNetMessagePool();
    SetNetChannelParams(_params);
    SetNetTransportSettings(_settings);
    EXPECT_EQ(OpenDescriptors(), _descriptors) << "a socket was left open";
    // A joined thread may take a moment to leave the task list.
    EXPECT_TRUE(WaitUntil([this] { return RunningThreads() <= _threads; }, 2000)) << "a thread was left running";
  }

private:
  int _descriptors = 0;
  int _threads = 0;
  NetTransportSettings _settings;
  NetChannelParams _params;
  bool _ownPool = false;
};

} // namespace nettest

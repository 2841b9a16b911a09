// Throughput between two channel pools on 127.0.0.1: one channel sends
// 1000-byte non-guaranteed messages for 5 s with its bandwidth fixed at
// 2,000,000 B/s (initial and largest); the receiving side counts every
// datagram as its length + 28 bytes. The aim is at least 90% of the
// configured rate (counter "of_configured" at least 0.9).
// BM_NetRawSocketRate sends the same datagrams with plain sendto/recvfrom
// between two sockets for the same time: the machine's own limit.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "Es/Platform/sockets.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/netPool.hpp"
#include "lib/NetTransport/netTransportSettings.hpp"

namespace {

// Measures how fast datagrams arrive over loopback, once through two channel pools and once
// through bare sockets. In the pool run the sender keeps a bounded backlog queued while a receive
// callback adds up the bytes in a global atomic; in the raw run a receiver thread does the
// counting. Both divide the received bytes, with IP and UDP overhead, by the elapsed time, so lost
// datagrams lower the rate. The pool run changes process-wide settings and puts them back at the
// end.
constexpr uint32_t PeerBenchRate = 2000000;
constexpr int PeerBenchDataBytes = 1000;
constexpr uint32_t PeerBenchDatagram = NetDatagram::HeaderSize + PeerBenchDataBytes;

double PeerBenchSeconds() { return benchsmoke::Size(5.0, 0.05); }

// A port the host picks on 127.0.0.1, free when this returns.
uint16_t PeerBenchFreePort() {
  const int s = Platform::OpenSocket(Platform::SocketKind::Datagram);
  uint8_t address[Platform::SocketAddressSize];
  Platform::MakeSocketAddress(address, 0x7F000001u, 0);
  uint16_t port = 0;
  // If the bind or the read-back fails, the port stays 0.
  if (Platform::BindSocket(s, address) && Platform::GetSocketAddress(s, address))
    port = Platform::SocketAddressPort(address);
  // Closed before returning, so that the peer can bind the port itself.
  Platform::CloseSocket(s);
  return port;
}

// Shared between the callback, which adds, and the benchmark loop, which resets and reads it.
std::atomic<uint64_t> GPeerBenchBytes{0};
int32_t PeerBenchCount(NetMessage *m, int32_t event, void *) {
  // The message reports only its data length, so the header is added along with the IP and UDP
  // overhead.
  GPeerBenchBytes += uint64_t(m->GetDataLength()) + NetDatagram::HeaderSize + NetDatagram::IpUdpOverhead;
  return event;
}

// One side of the link. The factory is declared before the pool because members are initialised in
// that order and the pool is built from it. The peer is removed in the destructor body, while the
// pool reference is still held.
struct PeerBenchEnd {
  PeerBenchEnd() : factory(new PeerChannelFactoryUDP()), pool(new NetPool(factory)) {
    Ref<BitMask> ports = new BitMask();
    ports->Set(PeerBenchFreePort());
    peer = pool->CreatePeer(ports, 0, nullptr);
  }
  ~PeerBenchEnd() {
    if (peer) pool->RemovePeer(peer);
  }
  Ref<PeerChannelFactoryUDP> factory;
  Ref<NetPool> pool;
  NetPeer *peer = nullptr;
};

void BM_NetPoolThroughput(benchmark::State &state) {
  // Both sets of settings are saved here and changed before the peers are made. Every path, the
  // skipped one included, must reach the restoring calls at the end.
  const NetTransportSettings settings = GetNetTransportSettings();
  NetTransportSettings loopback = settings;
  loopback.bindAddress = "127.0.0.1";
  SetNetTransportSettings(loopback);
  const NetChannelParams params = GetNetChannelParams();
  NetChannelParams fixed = params;
  // Equal initial and largest values leave the channel no room to climb above the configured rate.
  fixed.initialBandwidth = fixed.maxBandwidth = PeerBenchRate;
  SetNetChannelParams(fixed);
  // Only a message pool started here is stopped here; one that was already running is left alone.
  const bool ownPool = !GlobalMessagePool();
  if (ownPool) StartNetMessagePool();
  double rate = 0;
  {
    // The inner scope destroys both ends before the message pool is stopped below.
    PeerBenchEnd a, b;
    if (!a.peer || !b.peer) {
      state.SkipWithError("no loopback peer");
    } else {
      // The addresses cross over: each channel is made on its own peer but aimed at the other
      // peer's port.
      uint8_t toB[NetAddressSize], toA[NetAddressSize];
      Platform::MakeSocketAddress(toB, 0x7F000001u, b.peer->GetPort());
      Platform::MakeSocketAddress(toA, 0x7F000001u, a.peer->GetPort());
      NetChannel *sender = a.pool->CreateChannel(toB, a.peer);
      NetChannel *receiver = b.pool->CreateChannel(toA, b.peer);
      receiver->SetReceiveCallback(&PeerBenchCount, nullptr);
      std::vector<uint8_t> data(PeerBenchDataBytes, 0x5A);
      for (auto _ : state) {
        GPeerBenchBytes = 0;
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(PeerBenchSeconds());
        while (std::chrono::steady_clock::now() < end) {
          uint32_t count1 = 0, bytes1 = 0, count2 = 0, bytes2 = 0;
          sender->GetQueueInfo(count1, bytes1, count2, bytes2);
          // Caps the backlog at 64 messages. That is 64,000 data bytes, about 32 ms of sending at
          // 2,000,000 B/s, so a 1 ms sleep does not run the queue dry.
          if (count1 >= 64) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
          }
          Ref<NetMessage> m = GlobalMessagePool()->NewMessage(PeerBenchDataBytes, sender);
          m->SetData(data.data(), PeerBenchDataBytes);
          m->Send(false);
        }
        // Divides by the time really elapsed, since the last pass may run past the deadline.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rate = double(GPeerBenchBytes.load()) / seconds;
      }
    }
  }
  state.counters["rate_B_s"] = rate;
  // A rate of 1,800,000 B/s gives 0.9.
  state.counters["of_configured"] = rate / PeerBenchRate;
  if (ownPool) StopNetMessagePool();
  SetNetChannelParams(params);
  SetNetTransportSettings(settings);
}
// One iteration already lasts the whole sending period. Real time is used because the loop sleeps,
// which CPU time would not show.
BENCHMARK(BM_NetPoolThroughput)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NetRawSocketRate(benchmark::State &state) {
  const int from = Platform::OpenSocket(Platform::SocketKind::Datagram);
  const int to = Platform::OpenSocket(Platform::SocketKind::Datagram);
  uint8_t address[Platform::SocketAddressSize];
  // Port 0 lets the host choose a separate port for each socket.
  Platform::MakeSocketAddress(address, 0x7F000001u, 0);
  Platform::BindSocket(from, address);
  Platform::BindSocket(to, address);
  Platform::SetSocketReceiveBuffer(to, int(GetNetChannelParams().receiveBufferSize));
  // Overwrites the buffer with the receiver's actual port, making it the destination for SendTo.
  Platform::GetSocketAddress(to, address);
  std::atomic<bool> running{true};
  std::atomic<uint64_t> bytes{0};
  std::thread receiver([&] {
    std::vector<uint8_t> buffer(NetDatagram::MaxReceived);
    while (running.load()) {
      // The 5 ms wait bounds how long the thread takes to notice that running was cleared.
      if (Platform::PollSocket(to, Platform::SocketReadable, 5) <= 0) continue;
      const int n = Platform::RecvFrom(to, buffer.data(), int(buffer.size()), nullptr);
      // Here n already includes the header bytes, so only the IP and UDP overhead is added.
      if (n > 0) bytes += uint64_t(n) + NetDatagram::IpUdpOverhead;
    }
  });
  std::vector<uint8_t> datagram(PeerBenchDatagram, 0x5A);
  double rate = 0;
  for (auto _ : state) {
    bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(PeerBenchSeconds());
    while (std::chrono::steady_clock::now() < end)
      Platform::SendTo(from, datagram.data(), int(datagram.size()), address);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rate = double(bytes.load()) / seconds;
  }
  // The flag is cleared and the thread joined before the sockets close, because the thread still
  // polls the receiving one.
  running = false;
  receiver.join();
  Platform::CloseSocket(from);
  Platform::CloseSocket(to);
  state.counters["rate_B_s"] = rate;
}
BENCHMARK(BM_NetRawSocketRate)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

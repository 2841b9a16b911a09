// Arbitrary bytes from arbitrary senders through the receive branch of the
// UDP peer's socket thread, on a peer with two registered channels, a
// broadcast channel and a foreign handler. The input: one byte that picks
// the sender (one of the two channels' addresses, or six bytes of port and
// address from the input), one byte that says whether the length field and
// CRC are made right, then the datagram. Every datagram reaches exactly one
// of a channel, the broadcast channel, the foreign handler or nothing, and
// the answer of the dispatch names that one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/netPool.hpp"
#include "tests/lib/NetTransport/netTestPeer.hpp"

namespace {

int GDispatchFuzzChannelHits = 0;
int GDispatchFuzzBroadcastHits = 0;
int GDispatchFuzzForeignHits = 0;

class DispatchFuzzChannel : public NetChannelBasic {
public:
  explicit DispatchFuzzChannel(bool broadcast) : NetChannelBasic(broadcast) {}
  void ProcessDatagram(const uint8_t *datagram, const uint8_t sender[NetAddressSize]) override {
    ++(IsBroadcast() ? GDispatchFuzzBroadcastHits : GDispatchFuzzChannelHits);
    NetChannelBasic::ProcessDatagram(datagram, sender);
  }
};

class DispatchFuzzFactory : public PeerChannelFactoryUDP {
public:
  Ref<NetChannel> CreateChannel(NetPool *, bool broadcast) override { return new DispatchFuzzChannel(broadcast); }
};

bool DispatchFuzzForeign(const uint8_t *, int, const uint8_t *) {
  ++GDispatchFuzzForeignHits;
  return true;
}

int DispatchFuzzRun(const uint8_t *data, size_t size) {
  if (!GlobalMessagePool()) StartNetMessagePool();
  nettest::Now() = 1000000000;
  const NetClock previousClock = SetNetClock(&nettest::TestClock);
  FuzzBytes in(data, size);
  Ref<DispatchFuzzFactory> factory = new DispatchFuzzFactory();
  Ref<NetPool> pool = new NetPool(factory);
  // No socket: no socket thread, the dispatch runs on this thread.
  Ref<NetPeerUDP> peer = new NetPeerUDP(-1, 2302, pool, &DispatchFuzzForeign);
  uint8_t first[NetAddressSize], second[NetAddressSize];
  nettest::MakeAddress(first, 2, 2303);
  nettest::MakeAddress(second, 3, 2304);
  if (!pool->CreateChannel(first, peer) || !pool->CreateChannel(second, peer) || !peer->GetBroadcastChannel())
    std::abort();

  uint8_t sender[NetAddressSize];
  const uint8_t pick = in.Byte();
  if (pick % 3 == 0) {
    std::memcpy(sender, first, sizeof sender);
  } else if (pick % 3 == 1) {
    std::memcpy(sender, second, sizeof sender);
  } else {
    std::memset(sender, 0, sizeof sender);
    sender[0] = 2;
    for (int i = 2; i < 8; ++i) sender[i] = in.Byte();
  }
  const bool makeValid = (in.Byte() & 1) != 0;
  std::vector<uint8_t> bytes;
  while (in.More() && bytes.size() < NetDatagram::MaxReceived) bytes.push_back(in.Byte());
  if (makeValid && bytes.size() >= NetDatagram::HeaderSize) {
    NetDatagram::WriteU16(bytes.data(), uint16_t(bytes.size()));
    NetDatagram::StampCrc(bytes.data());
  }

  GDispatchFuzzChannelHits = GDispatchFuzzBroadcastHits = GDispatchFuzzForeignHits = 0;
  const NetPeerUDP::Delivery delivery = peer->DispatchReceived(bytes.data(), int(bytes.size()), sender);
  const int hits = GDispatchFuzzChannelHits + GDispatchFuzzBroadcastHits + GDispatchFuzzForeignHits;
  const bool named = (delivery == NetPeerUDP::Delivery::Channel && GDispatchFuzzChannelHits == 1) ||
                     (delivery == NetPeerUDP::Delivery::Broadcast && GDispatchFuzzBroadcastHits == 1) ||
                     (delivery == NetPeerUDP::Delivery::Foreign && GDispatchFuzzForeignHits == 1) ||
                     (delivery == NetPeerUDP::Delivery::Nowhere && hits == 0);
  if (hits > 1 || !named) std::abort();

  peer->Close();
  peer.Free();
  pool.Free();
  GlobalMessagePool()->Collect();
  SetNetClock(previousClock);
  return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithQuietFrame(0, [&] { DispatchFuzzRun(data, size); });
}

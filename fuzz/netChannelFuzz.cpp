// Arbitrary datagrams as a distant side may send them, fed to one open
// channel and interleaved with the socket thread's other calls. The input is
// a run of steps, each a byte that picks it:
//   0, 1: a datagram of 24..2047 bytes from the input (its length field and
//         CRC set so that it passes the receive checks);
//   2: Tick and KeepAlive;
//   3: one send as the peer makes it (census or none, stamp, AfterSend);
//   4: a clock step of up to 2^32 microseconds;
//   5: a message of the channel's user (guaranteed, urgent, ordered, ping,
//      time-to-live, up to 255 data bytes).
// After every step the rings, masks and tables stay within their bounds;
// after Close and the channel's release every message is back in the pool.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/NetTransport/netChannel.hpp"
#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "tests/lib/NetTransport/netTestPeer.hpp"

namespace {

using Access = NetChannelBasicTestAccess;

// Words of the received and delivered masks: the window and its slide.
constexpr int NetFuzzMaskWords = (65536 + 4096) / 32 + 2;

void NetFuzzDatagram(NetChannelBasic &channel, FuzzBytes &in, const uint8_t *sender) {
  const uint32_t length = NetDatagram::HeaderSize + (uint32_t(in.Byte()) << 8 | in.Byte()) % 2024;
  std::vector<uint8_t> bytes(length);
  for (uint8_t &b : bytes) b = in.Byte();
  NetDatagram::WriteU16(bytes.data(), uint16_t(length));
  NetDatagram::StampCrc(bytes.data());
  if (NetDatagram::CheckReceived(bytes.data(), bytes.size()) != NetDatagram::Check::Accepted) std::abort();
  channel.ProcessDatagram(bytes.data(), sender);
}

void NetFuzzSend(NetChannelBasic &channel, bool withCensus) {
  SendCensus census;
  channel.CountQueued(&census);
  if (!channel.PrepareToSend(withCensus ? &census : nullptr)) return;
  channel.StampDeparture(0);
  Ref<NetMessage> m = channel.GetPrepared();
  m->SetState(m->GetState() == NetMessageNumbered ? NetMessageSent : NetMessageResent);
  channel.AfterSend();
}

void NetFuzzUserMessage(NetChannelBasic &channel, FuzzBytes &in) {
  const uint8_t kind = in.Byte();
  const int length = in.Byte();
  Ref<NetMessage> m = GlobalMessagePool()->NewMessage(length, &channel);
  if (!m) return;
  m->SetDataLength(length);
  uint16_t flags = 0;
  if (kind & 1) flags |= MSG_GUARANTEED;
  if (kind & 2) flags |= MSG_URGENT;
  if (kind & 4) flags |= MSG_PING;
  m->ChangeFlags(0, flags);
  if (kind & 8) m->OrderAfterLast();
  if (kind & 16) m->SetTimeToLive(uint64_t(in.Byte()) * 1000);
  m->Send((kind & 32) != 0);
}

void NetFuzzCheckBounds(NetChannelBasic &channel) {
  if (Access::ReackCount(channel) >= NetChannelBasic::ReackSize) std::abort();
  if (Access::Received(channel).WordCount() > NetFuzzMaskWords) std::abort();
  if (Access::DeliveredWords(channel) > NetFuzzMaskWords) std::abort();
  if (Access::WaitingCount(channel) > uint32_t(Access::Received(channel).CountSet())) std::abort();
}

int NetFuzzUsedMessages() {
  std::unique_ptr<StatisticsByName> used = GlobalMessagePool()->GetUsedStatistics();
  int count = 0;
  for (int i = 0; i < used->Size(); ++i) count += (*used)[i].count;
  return count;
}

int NetFuzzRun(const uint8_t *data, size_t size) {
  if (!GlobalMessagePool()) StartNetMessagePool();
  nettest::Now() = 1000000000;
  const NetClock previousClock = SetNetClock(&nettest::TestClock);
  FuzzBytes in(data, size);
  Ref<nettest::TestNetPeer> peer = new nettest::TestNetPeer();
  uint8_t address[NetAddressSize];
  nettest::MakeAddress(address, 2, 2303);
  Ref<NetChannelBasic> channel = new NetChannelBasic();
  if (channel->Init(peer, address) != 1) std::abort();
  for (int steps = 0; in.More() && steps < 4096; ++steps) {
    switch (in.Byte() % 6) {
    case 0:
    case 1: NetFuzzDatagram(*channel, in, address); break;
    case 2:
      channel->Tick();
      channel->KeepAlive(0);
      break;
    case 3: NetFuzzSend(*channel, (in.Byte() & 1) != 0); break;
    case 4: nettest::Advance(uint32_t(in.Int())); break;
    default: NetFuzzUserMessage(*channel, in); break;
    }
    NetFuzzCheckBounds(*channel);
  }
  channel->Close();
  channel.Free();
  // A message that another one still names as its predecessor goes back in
  // the pass after that one: collect until nothing more comes back.
  int used = -1;
  for (int left = NetFuzzUsedMessages(); left != used; left = NetFuzzUsedMessages()) {
    used = left;
    GlobalMessagePool()->Collect();
  }
  if (used != 0) std::abort();
  SetNetClock(previousClock);
  return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithQuietFrame(0, [&] { NetFuzzRun(data, size); });
}

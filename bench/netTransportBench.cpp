// One message cycle through the pool (new, 200 data bytes, release) beside
// malloc (224) + memcpy + free; the pool takes a lock and a table look-up
// and should stay within twice the allocator. The CRC of a 1462-byte
// datagram beside zlib's crc32 over the same bytes (the same call).
// BM_NetPoolCycle_Floor is the least a pool cycle can cost.
// BM_NetChannelDatagram is one datagram's bookkeeping on a channel: the
// receive of a 200-byte guaranteed message and one header preparation (with
// its send) on the receiving side; it should cost no more than
// BM_NetZlibCrc, the CRC the socket thread computes for every datagram
// anyway.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/NetTransport/netChannel.hpp"
#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/netDatagram.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "tests/lib/NetTransport/netTestPeer.hpp"

namespace {

void BM_NetPoolCycle(benchmark::State &state) {
  Ref<NetMessagePool> pool = new NetMessagePool();
  std::vector<uint8_t> data(200, 0x41);
  for (auto _ : state) {
    Ref<NetMessage> m = pool->NewMessage(200);
    m->SetData(data.data(), 200);
    benchmark::DoNotOptimize(m->GetData());
    pool->ReleaseMessage(m);
  }
}
BENCHMARK(BM_NetPoolCycle);

void BM_NetMallocCycle(benchmark::State &state) {
  std::vector<uint8_t> data(200, 0x41);
  for (auto _ : state) {
    auto *block = static_cast<uint8_t *>(std::malloc(224));
    std::memcpy(block + 24, data.data(), 200);
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
}
BENCHMARK(BM_NetMallocCycle);

// The least work of one pool cycle, the reference for BM_NetPoolCycle. It
// keeps every step the pool must take and nothing else: the pool's
// re-entrant lock around the take and around the release; the collection
// countdown (with its walk over the handed-out slots every 1000 messages);
// the free table's look-up of key 200 by home slot key mod capacity and its
// removal; the whole-buffer reset on the take and again on the release; the
// handed-out set's insertion and removal by the message's identity; the
// process-wide sequence number; the 200 data bytes and the header length; the
// counted references of both tables and of the caller. Counts are
// interlocked as the message's are; the free table's count passes to the
// caller instead of being dropped and taken again.
struct NetFloorMessage {
  std::atomic<int32_t> count{0};
  uint8_t *buffer = nullptr;
  int capacity = 224;
  int length = 24;
  int32_t state = 3;
  void *channel = nullptr;
  void *callback = nullptr;
  void *context = nullptr;
  void *queueLink = nullptr;
  void *predecessor = nullptr;
  int32_t notificationState = 3;
  uint8_t address[16] = {};
  uint64_t times[4] = {};
  uint32_t pongSerial = 0;
  uint64_t pingArrival = 0;
  uint8_t marks[2] = {0, 1};
  uint32_t sequence = 0;

  void Reset() {
    state = 3;
    callback = context = queueLink = predecessor = channel = nullptr;
    std::memset(buffer, 0, size_t(capacity));
    NetDatagram::WriteU16(buffer + NetDatagram::LengthOffset, uint16_t(NetDatagram::HeaderSize));
    NetDatagram::WriteU32(buffer + NetDatagram::AckSerialOffset, 1);
    length = int(NetDatagram::HeaderSize);
    notificationState = 3;
    std::memset(address, 0, sizeof address);
    std::memset(times, 0, sizeof times);
    pongSerial = 0;
    pingArrival = 0;
    marks[0] = 0;
    marks[1] = 1;
  }
};

// Open-addressing slots as the pool's tables have them: home slot key mod
// capacity, one step forward, tombstones kept.
struct NetFloorTable {
  std::vector<NetFloorMessage *> slots;
  explicit NetFloorTable(uint32_t room) : slots(NextHashTableSize(uint32_t(float(room) / 0.5f + 1)), nullptr) {}
  static NetFloorMessage *Tombstone() { return reinterpret_cast<NetFloorMessage *>(uintptr_t(1)); }
  template <class KeyOf> size_t Find(uint64_t key, KeyOf keyOf) const {
    for (size_t at = size_t(key % slots.size());; at = at + 1 == slots.size() ? 0 : at + 1) {
      NetFloorMessage *e = slots[at];
      if (!e) return slots.size();
      if (e != Tombstone() && keyOf(e) == key) return at;
    }
  }
  size_t FreeSlot(uint64_t key) const {
    size_t at = size_t(key % slots.size());
    while (slots[at] && slots[at] != Tombstone()) at = at + 1 == slots.size() ? 0 : at + 1;
    return at;
  }
};

void BM_NetPoolCycle_Floor(benchmark::State &state) {
  const auto byCapacity = [](const NetFloorMessage *m) { return uint64_t(m->capacity - 24); };
  const auto byIdentity = [](const NetFloorMessage *m) { return uint64_t(reinterpret_cast<uintptr_t>(m)); };
  CriticalSection lock;
  NetFloorTable freeTable(400);
  NetFloorTable handedOut(12);
  int32_t countdown = 1000;
  static std::atomic<uint32_t> sequence{1};
  auto *message = new NetFloorMessage;
  message->buffer = static_cast<uint8_t *>(std::malloc(224));
  message->Reset();
  message->count = 1;
  freeTable.slots[freeTable.FreeSlot(200)] = message;
  std::vector<uint8_t> data(200, 0x41);
  for (auto _ : state) {
    // The take: the free table's count becomes the caller's.
    lock.Lock();
    if (--countdown <= 0) {
      countdown = 1000;
      for (NetFloorMessage *e : handedOut.slots)
        if (e && e != NetFloorTable::Tombstone()) benchmark::DoNotOptimize(e->count.load(std::memory_order_relaxed));
    }
    NetFloorMessage *m = nullptr;
    const size_t at = freeTable.Find(200, byCapacity);
    if (at < freeTable.slots.size()) {
      m = freeTable.slots[at];
      freeTable.slots[at] = NetFloorTable::Tombstone();
      m->Reset();
    }
    handedOut.slots[handedOut.FreeSlot(byIdentity(m))] = m;
    m->count.fetch_add(1, std::memory_order_relaxed);
    m->sequence = sequence.fetch_add(1);
    lock.Unlock();
    m->channel = nullptr;
    // The data.
    std::memcpy(m->buffer + 24, data.data(), 200);
    m->length = 224;
    NetDatagram::WriteU16(m->buffer + NetDatagram::LengthOffset, 224);
    benchmark::DoNotOptimize(m->buffer);
    // The release: reset, into the free table, out of the handed-out set.
    lock.Lock();
    const size_t slot = handedOut.Find(byIdentity(m), byIdentity);
    if (slot < handedOut.slots.size()) {
      m->Reset();
      m->count.fetch_add(1, std::memory_order_relaxed);
      freeTable.slots[freeTable.FreeSlot(200)] = m;
      handedOut.slots[slot] = NetFloorTable::Tombstone();
      m->count.fetch_sub(1, std::memory_order_acq_rel);
    }
    lock.Unlock();
    // The caller's reference goes.
    m->count.fetch_sub(1, std::memory_order_acq_rel);
  }
  std::free(message->buffer);
  delete message;
}
BENCHMARK(BM_NetPoolCycle_Floor);

std::vector<uint8_t> NetBenchDatagram() {
  std::vector<uint8_t> bytes(1462);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + 7);
  NetDatagram::WriteU16(bytes.data(), 1462);
  return bytes;
}

void BM_NetDatagramCrc(benchmark::State &state) {
  const std::vector<uint8_t> bytes = NetBenchDatagram();
  for (auto _ : state) benchmark::DoNotOptimize(NetDatagram::Crc(bytes.data(), 1462));
  state.SetBytesProcessed(int64_t(state.iterations()) * 1462);
}
BENCHMARK(BM_NetDatagramCrc);

void BM_NetZlibCrc(benchmark::State &state) {
  const std::vector<uint8_t> bytes = NetBenchDatagram();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, bytes.data(), 1462));
  state.SetBytesProcessed(int64_t(state.iterations()) * 1462);
}
BENCHMARK(BM_NetZlibCrc);

void BM_NetChannelDatagram(benchmark::State &state) {
  const bool ownPool = !GlobalMessagePool();
  if (ownPool) StartNetMessagePool();
  nettest::Now() = 1000000000;
  const NetClock previousClock = SetNetClock(&nettest::TestClock);
  Ref<nettest::TestNetPeer> peer = new nettest::TestNetPeer();
  uint8_t address[NetAddressSize];
  nettest::MakeAddress(address, 2, 2303);
  Ref<NetChannelBasic> channel = new NetChannelBasic();
  channel->Init(peer, address);
  std::vector<uint8_t> datagram(NetDatagram::HeaderSize + 200, 0x41);
  NetDatagram::WriteU16(datagram.data(), uint16_t(datagram.size()));
  NetDatagram::WriteU16(datagram.data() + NetDatagram::FlagsOffset, MSG_GUARANTEED);
  NetDatagram::WriteU32(datagram.data() + NetDatagram::AckSerialOffset, 1);
  NetDatagram::WriteU32(datagram.data() + NetDatagram::AckBitsOffset, 0);
  NetDatagram::WriteU32(datagram.data() + NetDatagram::Control2Offset, 0);
  Ref<NetMessage> answer = GlobalMessagePool()->NewMessage(8, channel);
  answer->SetDataLength(8);
  uint32_t serial = 1;
  for (auto _ : state) {
    NetDatagram::WriteU32(datagram.data() + NetDatagram::SerialOffset, serial);
    channel->ProcessDatagram(datagram.data(), address);
    // The same answer goes again and again: its header is prepared anew each
    // time (the window, the counters), without a message from the pool.
    answer->Send(false);
    if (channel->PrepareToSend(nullptr)) {
      channel->StampDeparture(0);
      channel->GetPrepared()->SetState(NetMessageSent);
      channel->AfterSend();
    }
    // A datagram a millisecond each way; sent records retire in the resend
    // check, which runs every 50 ms and is not the datagram's own work.
    nettest::Advance(1000);
    if (++serial % 50 == 0) {
      state.PauseTiming();
      channel->Tick();
      state.ResumeTiming();
    }
  }
  channel->Close();
  channel.Free();
  answer.Free();
  SetNetClock(previousClock);
  if (ownPool) StopNetMessagePool();
}
BENCHMARK(BM_NetChannelDatagram);

} // namespace

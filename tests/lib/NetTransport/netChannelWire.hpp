#pragma once
// Two channels on a wire for the channel tests, on the peer double and the
// stepped clock of netTestPeer.hpp: a pump that sends as the peer's socket thread does
// (census, prepare, stamp, the prepared bytes with their CRC, the state
// change, AfterSend) and hands the datagrams to the other channel, or lets
// the test drop, repeat or reorder them.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "lib/NetTransport/netChannel.hpp"
#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "tests/lib/NetTransport/netTestPeer.hpp"

namespace nettest {

using Datagram = std::vector<uint8_t>;

inline uint32_t SerialOf(const Datagram &d) { return NetDatagram::ReadU32(d.data() + NetDatagram::SerialOffset); }
inline uint32_t AckSerialOf(const Datagram &d) {
  return NetDatagram::ReadU32(d.data() + NetDatagram::AckSerialOffset);
}
inline uint32_t AckBitsOf(const Datagram &d) { return NetDatagram::ReadU32(d.data() + NetDatagram::AckBitsOffset); }
inline uint32_t Control2Of(const Datagram &d) {
  return NetDatagram::ReadU32(d.data() + NetDatagram::Control2Offset);
}
inline uint16_t FlagsOf(const Datagram &d) { return NetDatagram::ReadU16(d.data() + NetDatagram::FlagsOffset); }

// A datagram built by hand, as a sender of this transport would write it.
inline Datagram MakeDatagram(uint32_t serial, uint16_t flags, uint32_t control2 = 0, uint32_t dataLength = 0,
                             uint32_t ackSerial = 1, uint32_t ackBits = 0) {
  Datagram d(NetDatagram::HeaderSize + dataLength, 0);
  NetDatagram::WriteU16(d.data(), uint16_t(d.size()));
  NetDatagram::WriteU16(d.data() + NetDatagram::FlagsOffset, flags);
  NetDatagram::WriteU32(d.data() + NetDatagram::SerialOffset, serial);
  NetDatagram::WriteU32(d.data() + NetDatagram::AckSerialOffset, ackSerial);
  NetDatagram::WriteU32(d.data() + NetDatagram::AckBitsOffset, ackBits);
  NetDatagram::WriteU32(d.data() + NetDatagram::Control2Offset, control2);
  NetDatagram::StampCrc(d.data());
  return d;
}

// The clock, the message pool and the tuning block of one test; all put
// back at the end.
class NetChannelTest : public ::testing::Test {
protected:
  void SetUp() override {
    Now() = 1000000000;
    _previousClock = SetNetClock(&TestClock);
    if (!GlobalMessagePool()) {
      StartNetMessagePool();
      _ownPool = true;
    }
    _params = GetNetChannelParams();
  }
  void TearDown() override {
    SetNetChannelParams(_params);
    if (_ownPool) StopNetMessagePool();
    SetNetClock(_previousClock);
  }

private:
  NetClock _previousClock = nullptr;
  bool _ownPool = false;
  NetChannelParams _params;
};

// Channels a and b, open towards each other on peers of their own.
class NetWire {
public:
  NetWire() : peerA(new TestNetPeer(2302)), peerB(new TestNetPeer(2303)), a(new NetChannelBasic()), b(new NetChannelBasic()) {
    uint8_t toB[NetAddressSize], toA[NetAddressSize];
    MakeAddress(toB, 2, 2303);
    MakeAddress(toA, 1, 2302);
    std::memcpy(addressOfA, toA, sizeof toA);
    std::memcpy(addressOfB, toB, sizeof toB);
    EXPECT_EQ(a->Init(peerA, toB), 1);
    EXPECT_EQ(b->Init(peerB, toA), 1);
  }
  ~NetWire() {
    a->Close();
    b->Close();
  }

  // One send of the channel as the socket thread makes it; false when it
  // had nothing to send. burst is the first departure of the burst (0 for
  // the first datagram after a wait). With a census the channel paces its
  // sending to its bandwidth; without one it sends whatever is queued.
  static bool SendOne(NetChannelBasic &from, Datagram &out, uint64_t &burst, bool withCensus) {
    SendCensus census;
    from.CountQueued(&census);
    if (!from.PrepareToSend(withCensus ? &census : nullptr)) return false;
    const uint64_t departure = from.StampDeparture(burst);
    if (burst == 0) burst = departure;
    Ref<NetMessage> m = from.GetPrepared();
    out.assign(m->GetHeader(), m->GetHeader() + m->GetHeaderLength());
    NetDatagram::StampCrc(out.data());
    m->SetState(m->GetState() == NetMessageNumbered ? NetMessageSent : NetMessageResent);
    from.AfterSend();
    return true;
  }
  // Everything the channel sends now, in one burst.
  static std::vector<Datagram> SendAll(NetChannelBasic &from, bool withCensus = false, size_t limit = 10000) {
    std::vector<Datagram> sent;
    uint64_t burst = 0;
    Datagram d;
    while (sent.size() < limit && SendOne(from, d, burst, withCensus)) sent.push_back(d);
    return sent;
  }
  void ToB(const Datagram &d) { b->ProcessDatagram(d.data(), addressOfA); }
  void ToA(const Datagram &d) { a->ProcessDatagram(d.data(), addressOfB); }
  // Sends all of a's datagrams to b (those keep answers true) and all of
  // b's to a.
  void Pump(const std::function<bool(const Datagram &)> &keepAtoB = nullptr,
            const std::function<bool(const Datagram &)> &keepBtoA = nullptr, bool withCensus = false) {
    for (const Datagram &d : SendAll(*a, withCensus))
      if (!keepAtoB || keepAtoB(d)) ToB(d);
    for (const Datagram &d : SendAll(*b, withCensus))
      if (!keepBtoA || keepBtoA(d)) ToA(d);
  }

  Ref<TestNetPeer> peerA, peerB;
  Ref<NetChannelBasic> a, b;
  uint8_t addressOfA[NetAddressSize];
  uint8_t addressOfB[NetAddressSize];
};

// A message on the channel with data bytes of value fill.
inline Ref<NetMessage> NewMessage(NetChannel *channel, uint16_t flags, int dataLength = 8, uint8_t fill = 0) {
  Ref<NetMessage> m = GlobalMessagePool()->NewMessage(dataLength, channel);
  std::vector<uint8_t> data(size_t(dataLength), fill);
  m->SetData(data.data(), dataLength);
  m->ChangeFlags(0, flags);
  return m;
}

// Receive callbacks that note the events they hear.
struct EventLog {
  struct Entry {
    uint32_t serial;
    int32_t event;
    uint8_t firstByte;
  };
  std::vector<Entry> entries;
  int32_t answer = -1; // -1: answer the event itself

  static int32_t Note(NetMessage *m, int32_t event, void *context) {
    auto *log = static_cast<EventLog *>(context);
    log->entries.push_back({m->GetSerial(), event, m->GetDataLength() > 0 ? m->GetData()[0] : uint8_t(0)});
    return log->answer < 0 ? event : log->answer;
  }
  std::vector<uint32_t> SerialsOf(int32_t event) const {
    std::vector<uint32_t> serials;
    for (const Entry &e : entries)
      if (e.event == event) serials.push_back(e.serial);
    return serials;
  }
};

} // namespace nettest

#pragma once
// Two channels on a wire for the channel tests: a peer double that keeps the
// registered channels in a map and answers 1438 data bytes; a clock the test
// steps (NetTimeUs); and a pump that sends as the peer's socket thread does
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
#include "lib/NetTransport/netPeer.hpp"

// The private state the tests read and set.
struct NetChannelBasicTestAccess {
  static std::vector<uint32_t> Serials(const NetSerialMask &mask) {
    std::vector<uint32_t> serials;
    for (uint32_t s = mask.FirstSet(); s != NetSerialMask::None; s = mask.NextSet(s)) serials.push_back(s);
    return serials;
  }
  static std::vector<uint32_t> Lost(NetChannelBasic &c) { return Serials(c._lost); }
  static std::vector<uint32_t> InFlight(NetChannelBasic &c) { return Serials(c._inFlight); }
  static NetSerialMask &Received(NetChannelBasic &c) { return c._received; }
  static void SetNextSerial(NetChannelBasic &c, uint32_t serial) { c._nextSerial = serial; }
  static uint32_t SentCount(NetChannelBasic &c) { return c._sent.Used(); }
  static uint32_t WaitingCount(NetChannelBasic &c) { return c._waiting.Used(); }
  static uint32_t ReackCount(NetChannelBasic &c) {
    return (c._reackWrite + NetChannelBasic::ReackSize - c._reackRead) % NetChannelBasic::ReackSize;
  }
  static uint32_t LowestReceived(NetChannelBasic &c) { return c._lowestReceived; }
  static uint32_t UrgentCount(NetChannelBasic &c) { return c._urgent.Count(); }
  static NetMessage *UrgentHead(NetChannelBasic &c) { return c._urgent.Head(); }
  static uint32_t NonGuaranteedCount(NetChannelBasic &c) { return c._nonGuaranteed.Count(); }
  static void MarkAckCarrier(NetChannelBasic &c, NetMessage *m) { c.MarkAckCarrier(m); }
  static uint64_t LastPingDeparture(NetChannelBasic &c) { return c._lastPingDeparture; }
  static uint64_t LastMsgDeparture(NetChannelBasic &c) { return c._lastMsgDeparture; }
  static uint32_t PingInterval(NetChannelBasic &c) { return c._pingInterval; }
  static uint32_t ResendTimeout(NetChannelBasic &c) { return c._resendTimeout; }
};

namespace nettest {

// The transport clock while a test runs; starts at 1000 s.
inline uint64_t &Now() {
  static uint64_t now = 0;
  return now;
}
inline uint64_t TestClock() { return Now(); }
inline void Advance(uint64_t us) { Now() += us; }

inline void MakeAddress(uint8_t (&address)[NetAddressSize], uint8_t lastByte, uint16_t port) {
  std::memset(address, 0, sizeof address);
  address[0] = 2;
  address[2] = uint8_t(port >> 8);
  address[3] = uint8_t(port);
  address[4] = 10;
  address[7] = lastByte;
}

class TestNetPeer : public NetPeer {
public:
  explicit TestNetPeer(uint16_t port = 2302) : NetPeer(nullptr, port) {}
  bool GetLocalAddress(uint8_t address[NetAddressSize]) override {
    uint8_t local[NetAddressSize];
    MakeAddress(local, 1, _port);
    std::memcpy(address, local, NetAddressSize);
    return true;
  }
  intptr_t GetSocket() override { return -1; }
  bool RegisterChannel(const uint8_t address[NetAddressSize], NetChannel *channel) override {
    if (!channel) return false;
    const Key key = KeyOf(address);
    if (_channels.count(key)) return false;
    _channels[key] = channel;
    return true;
  }
  void UnregisterChannel(NetChannel *channel) override {
    for (auto it = _channels.begin(); it != _channels.end(); ++it)
      if (it->second == channel) {
        _channels.erase(it);
        return;
      }
  }
  NetChannel *FindChannel(const uint8_t address[NetAddressSize]) override {
    auto it = _channels.find(KeyOf(address));
    return it == _channels.end() ? nullptr : it->second.GetRef();
  }
  void Close() override {}
  void OnDatagram(const uint8_t *, const uint8_t *) override {}
  int SendDatagram(const uint8_t *, const uint8_t *) override { return 0; }
  void CancelAllMessages() override {}
  uint32_t InitSendCensus(SendCensus *census) override {
    if (census) *census = SendCensus();
    return SendCensus::MinSize;
  }
  size_t Registered() const { return _channels.size(); }

private:
  using Key = std::vector<uint8_t>;
  static Key KeyOf(const uint8_t address[NetAddressSize]) { return Key(address + 2, address + 8); }
  std::map<Key, Ref<NetChannel>> _channels;
};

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
  // the first datagram after a wait); withCensus false passes no census.
  static bool SendOne(NetChannelBasic &from, Datagram &out, uint64_t &burst, bool withCensus = true) {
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
  static std::vector<Datagram> SendAll(NetChannelBasic &from, bool withCensus = true, size_t limit = 10000) {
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
            const std::function<bool(const Datagram &)> &keepBtoA = nullptr) {
    for (const Datagram &d : SendAll(*a))
      if (!keepAtoB || keepAtoB(d)) ToB(d);
    for (const Datagram &d : SendAll(*b))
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

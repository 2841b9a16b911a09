/*
 * Lets channel code run without sockets or real time. A test moves the clock by hand, gives a
 * channel a TestNetPeer as its peer, and looks into or presets the channel through static
 * functions that mostly forward to one private member. The clock comes before the access struct
 * because SetCredit reads it. The setters write fields directly and bypass the channel's own
 * logic, so a test must set related fields itself.
 */
#pragma once
// What the channel tests, the channel fuzz target and the channel benchmark
// share, without the test framework: the stepped transport clock, a peer
// double that keeps its registered channels in a map and answers 1438 data
// bytes, and the private state of NetChannelBasic that tests read and set.
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "lib/NetTransport/netChannel.hpp"
#include "lib/NetTransport/netPeer.hpp"

namespace nettest {

// The transport clock while a test runs; starts at 1000 s.
inline uint64_t &Now() {
  // A static inside an inline function is one object for the whole program, so all source files
  // share this clock. It is returned by reference so that a test can assign it.
  static uint64_t now = 0;
  return now;
}
inline uint64_t TestClock() { return Now(); }
inline void Advance(uint64_t us) { Now() += us; }

} // namespace nettest

// The private state the tests read and set.
struct NetChannelBasicTestAccess {
  static std::vector<uint32_t> Serials(const NetSerialMask &mask) {
    std::vector<uint32_t> serials;
    // None ends the walk, so a mask with no serial set gives an empty vector.
    for (uint32_t s = mask.FirstSet(); s != NetSerialMask::None; s = mask.NextSet(s)) serials.push_back(s);
    return serials;
  }
  static std::vector<uint32_t> Lost(NetChannelBasic &c) { return Serials(c._lost); }
  static std::vector<uint32_t> InFlight(NetChannelBasic &c) { return Serials(c._inFlight); }
  // Returned by reference, unlike the lists above, so a test can change the mask in place.
  static NetSerialMask &Received(NetChannelBasic &c) { return c._received; }
  static int DeliveredWords(NetChannelBasic &c) { return c._delivered.WordCount(); }
  static void SetNextSerial(NetChannelBasic &c, uint32_t serial) { c._nextSerial = serial; }
  static uint32_t SentCount(NetChannelBasic &c) { return c._sent.Used(); }
  static uint32_t WaitingCount(NetChannelBasic &c) { return c._waiting.Used(); }
  static uint32_t ReackCount(NetChannelBasic &c) {
    // Adding ReackSize before the remainder keeps the count right once the write index has
    // wrapped: write 2 and read ReackSize - 1 give 3. Equal indexes count as empty.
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

  // Flow control.
  static uint64_t LastPingArrival(NetChannelBasic &c) { return c._lastPingArrival; }
  // Changes the one field; the resend timeout and ping interval keep their values until they are
  // derived again.
  static void SetLatency(NetChannelBasic &c, uint32_t smoothed) { c._latency = smoothed; }
  static void DeriveTimeouts(NetChannelBasic &c) { c.DeriveTimeouts(); }
  static void SetMinLatency(NetChannelBasic &c, uint32_t least, uint64_t time) {
    c._minLatency = least;
    c._minLatencyTime = time;
  }
  static void SetGoodAckBandwidth(NetChannelBasic &c, uint32_t rate) { c._goodAckBandwidth = rate; }
  static void SetBandwidth(NetChannelBasic &c, uint32_t rate) { c._bandwidth = rate; }
  static void SetLatencyClass(NetChannelBasic &c, int32_t value) { c._latencyClass = value; }
  static void SetLossClass(NetChannelBasic &c, int32_t value) { c._lossClass = value; }
  static void SetIncomingRate(NetChannelBasic &c, uint32_t rate) { c._incomingRate = rate; }
  static uint32_t PairInterval(NetChannelBasic &c) { return c._pairInterval; }
  static uint32_t PairBytes(NetChannelBasic &c) { return c._pairBytes; }
  static float Credit(NetChannelBasic &c) { return c._credit; }
  // The credit is stamped with the test clock, so the value and its time belong together. A test
  // that wants time to pass calls Advance afterwards.
  static void SetCredit(NetChannelBasic &c, float credit) {
    c._credit = credit;
    c._creditTime = nettest::Now();
  }
  static bool CanSend(NetChannelBasic &c) { return c.CanSend(); }
  // Serials lowest .. next - 1 tracked, the first lost of them lost.
  static void SetTracked(NetChannelBasic &c, uint32_t lowest, uint32_t next, uint32_t lost) {
    c._lowestTrackedSent = lowest;
    c._nextTrackedSent = next;
    // Marks from an earlier call would otherwise remain. With lowest 10, next 15 and lost 3,
    // serials 10 to 14 are tracked and 10, 11 and 12 are lost. The caller keeps lost within next -
    // lowest, as nothing checks it here.
    c._lost.Clear();
    for (uint32_t s = lowest; s < lowest + lost; ++s) c._lost.Set(s);
  }
  static uint32_t SentNewest(NetChannelBasic &c) { return c._sentNewest; }
  static uint32_t AckNewest(NetChannelBasic &c) { return c._ackNewest; }
  static void AddAckHistory(NetChannelBasic &c, uint32_t bytes, uint64_t time) { c.AddAckHistory(bytes, time); }
  static double SentRate(NetChannelBasic &c, uint32_t span, uint64_t time) { return c.SentRate(span, time); }
  static double AckRate(NetChannelBasic &c, uint32_t span) { return c.AckRate(span); }
  static uint64_t LastAdjustment(NetChannelBasic &c) { return c._lastAdjustment; }
};

namespace nettest {

// Lays out an IPv4 socket address: family 2, then the port with its high byte first, then the four
// address bytes. Port 2302 is stored as 8 and 254. The parameter is a reference to an array so
// that sizeof covers the whole array and not just a pointer.
inline void MakeAddress(uint8_t (&address)[NetAddressSize], uint8_t lastByte, uint16_t port) {
  std::memset(address, 0, sizeof address);
  address[0] = 2;
  address[2] = uint8_t(port >> 8);
  address[3] = uint8_t(port);
  address[4] = 10;
  address[7] = lastByte;
}

// Stands in for a peer with no pool and no socket: datagrams go nowhere, while registering and
// finding channels really work.
class TestNetPeer : public NetPeer {
public:
  explicit TestNetPeer(uint16_t port = 2302) : NetPeer(nullptr, port) {}
  bool GetLocalAddress(uint8_t address[NetAddressSize]) override {
    // The parameter is really a pointer and cannot bind to the array reference MakeAddress takes,
    // so the address is built locally and copied.
    uint8_t local[NetAddressSize];
    MakeAddress(local, 1, _port);
    std::memcpy(address, local, NetAddressSize);
    return true;
  }
  intptr_t GetSocket() override { return -1; }
  // Refuses a null channel and an address already in use; the channel registered first stays.
  bool RegisterChannel(const uint8_t address[NetAddressSize], NetChannel *channel) override {
    if (!channel) return false;
    const Key key = KeyOf(address);
    if (_channels.count(key)) return false;
    _channels[key] = channel;
    return true;
  }
  void UnregisterChannel(NetChannel *channel) override {
    // Only the channel is given, so the map is searched by value. The loop must end after erase,
    // which invalidates the iterator.
    for (auto it = _channels.begin(); it != _channels.end(); ++it)
      if (it->second == channel) {
        _channels.erase(it);
        return;
      }
  }
  // Uses find, since operator[] would insert an empty entry for an unknown address. The caller
  // gets a plain pointer and no reference of its own.
  NetChannel *FindChannel(const uint8_t address[NetAddressSize]) override {
    auto it = _channels.find(KeyOf(address));
    return it == _channels.end() ? nullptr : it->second.GetRef();
  }
  void Close() override {}
  void OnDatagram(const uint8_t *, const uint8_t *) override {}
  int SendDatagram(uint8_t *, const uint8_t *) override { return 0; }
  void CancelAllMessages() override {}
  // A null census is allowed; the least size is returned either way.
  uint32_t InitSendCensus(SendCensus *census) override {
    if (census) *census = SendCensus();
    return SendCensus::MinSize;
  }
  size_t Registered() const { return _channels.size(); }

private:
  using Key = std::vector<uint8_t>;
  // The key is bytes 2 to 7, the port and the IPv4 address. Family and trailing bytes do not take
  // part, so addresses that differ only there are the same channel.
  static Key KeyOf(const uint8_t address[NetAddressSize]) { return Key(address + 2, address + 8); }
  // The Ref keeps a channel alive while it is registered.
  std::map<Key, Ref<NetChannel>> _channels;
};

} // namespace nettest

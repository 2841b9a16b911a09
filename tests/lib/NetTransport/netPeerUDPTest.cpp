// The UDP peer and the channel pool on loopback sockets: transfers between
// two pools, port choice, dispatch of received datagrams, the channel
// table, the round robin of sends, the send results, the pool's
// operations, the socket-layer count and the socket thread's end report.
#include <atomic>
#include <ctime>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Es/Platform/errors.hpp"
#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/netPool.hpp"
#include "tests/lib/NetTransport/netChannelWire.hpp"
#include "tests/lib/NetTransport/netUdpFixture.hpp"
#include "tests/support/debugCapture.hpp"

using nettest::LoopbackAddress;
using nettest::TestSocket;
using nettest::WaitUntil;

namespace {

// One pool with one peer on a free port.
struct UdpPoolEnd {
  explicit UdpPoolEnd(ForeignDatagramHandler handler = nullptr) {
    factory = new PeerChannelFactoryUDP();
    pool = new NetPool(factory);
    // The port is looked up first and bound afterwards. If CreatePeer fails, peer stays null,
    // which is why the tests assert it before use.
    const uint16_t port = nettest::FreePortRun(1);
    peer = pool->CreatePeer(nettest::PortSet({port}), 0, handler);
  }
  // Removing the peer closes its channels and ends its socket thread. A test that has already
  // removed the peer sets the pointer to null to skip this.
  ~UdpPoolEnd() {
    if (peer) pool->RemovePeer(peer);
  }
  uint16_t Port() const { return peer ? peer->GetPort() : 0; }
  NetChannel *ChannelTo(uint16_t port) {
    uint8_t to[NetAddressSize];
    LoopbackAddress(to, port);
    return pool->CreateChannel(to, peer);
  }

  // Members are destroyed in reverse order, so this struct's hold on the pool goes before its hold
  // on the factory.
  Ref<PeerChannelFactoryUDP> factory;
  Ref<NetPool> pool;
  NetPeer *peer = nullptr;
};

// What the receive callbacks of one test heard, from any thread.
struct UdpHeard {
  // Guards data, which the socket thread fills while the test reads. The count is atomic and can
  // be polled without the lock.
  std::mutex lock;
  std::vector<std::vector<uint8_t>> data;
  std::atomic<int> count{0};

  static int32_t Note(NetMessage *m, int32_t event, void *context) {
    auto *heard = static_cast<UdpHeard *>(context);
    std::lock_guard<std::mutex> guard(heard->lock);
    heard->data.emplace_back(m->GetData(), m->GetData() + m->GetDataLength());
    // Raised after the data is stored, so a test that sees the count reach n finds at least n
    // entries once it has the lock.
    ++heard->count;
    return event;
  }
  // Looks for the marker in the first data byte; messages without data are passed over.
  bool HasData(uint8_t first) {
    std::lock_guard<std::mutex> guard(lock);
    for (const auto &d : data)
      if (!d.empty() && d[0] == first) return true;
    return false;
  }
};

// Global because the callback is registered with a null context; the test sets it to 0 before
// sending.
std::atomic<int> GUdpAcknowledged{0};
int32_t UdpNoteAcknowledged(NetMessage *, int32_t event, void *) {
  if (event == NetMessageAcknowledged) ++GUdpAcknowledged;
  return event;
}

std::vector<uint8_t> UdpPayload(uint32_t index, int size) {
  std::vector<uint8_t> data(static_cast<size_t>(size));
  // The pattern wraps at 256: byte 2 of message 1 is 31 + 14 = 45. The start depends on the index,
  // so neighbouring messages differ from their first byte on and a swap shows up.
  for (int i = 0; i < size; ++i) data[size_t(i)] = uint8_t(index * 31 + uint32_t(i) * 7);
  return data;
}

class NetPeerUDPTest : public nettest::NetUdpTest {};

TEST_F(NetPeerUDPTest, GuaranteedMessagesArriveOnceInOrderAndAreAcknowledged) {
  // Set before the two ends are made, so that their channels start with these parameters.
  SetNetChannelParams(nettest::FastParams());
  UdpPoolEnd a, b;
  ASSERT_TRUE(a.peer && b.peer);
  NetChannel *toB = a.ChannelTo(b.Port());
  NetChannel *toA = b.ChannelTo(a.Port());
  ASSERT_TRUE(toB && toA);
  UdpHeard heard;
  toA->SetReceiveCallback(&UdpHeard::Note, &heard);
  GUdpAcknowledged = 0;
  // Fixed seed: the same 1000 sizes in every run.
  std::mt19937 random(421);
  std::uniform_int_distribution<int> size(1, int(a.peer->GetMaxMessageData()));
  std::vector<std::vector<uint8_t>> sent;
  for (uint32_t i = 0; i < 1000; ++i) {
    sent.push_back(UdpPayload(i, size(random)));
    Ref<NetMessage> m = GlobalMessagePool()->NewMessage(int(sent.back().size()), toB);
    m->SetData(sent.back().data(), int(sent.back().size()));
    // Has to come before OrderAfterLast: a keep mask of 0 clears the other flags and would wipe
    // out the ordered flag.
    m->ChangeFlags(0, MSG_GUARANTEED);
    m->OrderAfterLast();
    m->SetCallback(&UdpNoteAcknowledged, NetMessageAcknowledged, nullptr);
    m->Send(false);
  }
  // Arrival and acknowledgement are counted at different ends, so both have to reach 1000. The
  // test is >=, so that surplus deliveries end the wait too and then fail the exact checks below.
  EXPECT_TRUE(WaitUntil([&] { return heard.count >= 1000 && GUdpAcknowledged >= 1000; }, 180000))
      << heard.count << " arrived, " << GUdpAcknowledged << " acknowledged";
  // The socket threads are still running, so the lock is held while the lists are compared. Equal
  // sizes rule out duplicates, and equal entries index by index prove the order.
  std::lock_guard<std::mutex> guard(heard.lock);
  ASSERT_EQ(heard.data.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(heard.data[i], sent[i]) << "message " << i;
  EXPECT_EQ(GUdpAcknowledged, 1000);
}

TEST_F(NetPeerUDPTest, PeerTakesTheFirstFreePortOfItsSet) {
  Ref<PeerChannelFactoryUDP> factory = new PeerChannelFactoryUDP();
  Ref<NetPool> pool = new NetPool(factory);
  // Two neighbouring free ports: p is then occupied by the test's own socket, which leaves p + 1
  // as the first free one.
  const uint16_t p = nettest::FreePortRun(2);
  TestSocket taken(p);
  ASSERT_TRUE(taken.Valid());
  NetPeer *peer = pool->CreatePeer(nettest::PortSet({p, uint32_t(p) + 1}), 0, nullptr);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->GetPort(), p + 1);
  EXPECT_EQ(pool->FindPeer(uint16_t(p + 1)), peer);
  // Gives p + 1 back, so that the second test socket can take it and leave the set with no free
  // port.
  pool->RemovePeer(peer);

  struct Case {
    const char *name;
    Ref<BitMask> ports;
  };
  TestSocket second(uint16_t(p + 1));
  // A failed CreatePeer has to close what it opened on the way; the descriptor count must be the
  // same after each attempt.
  const int before = nettest::OpenDescriptors();
  for (const Case &c : {Case{"all taken", nettest::PortSet({p, uint32_t(p) + 1})}, Case{"empty", new BitMask()}}) {
    EXPECT_EQ(pool->CreatePeer(c.ports, 0, nullptr), nullptr) << c.name;
    EXPECT_EQ(nettest::OpenDescriptors(), before) << c.name;
  }
  // No set given and none in the pool.
  EXPECT_EQ(pool->CreatePeer(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(factory->CreatePeer(nullptr, nullptr, 0, nullptr), nullptr);
}

std::mutex GUdpForeignLock;
std::vector<int> GUdpForeignCounts;
// Runs on the peer's socket thread, hence the lock. The result true reports the datagram as
// handled.
bool UdpNoteForeign(const uint8_t *, int length, const uint8_t *) {
  std::lock_guard<std::mutex> guard(GUdpForeignLock);
  GUdpForeignCounts.push_back(length);
  return true;
}
// Returns a copy, so that callers can poll and compare without holding the lock.
std::vector<int> UdpForeignCounts() {
  std::lock_guard<std::mutex> guard(GUdpForeignLock);
  return GUdpForeignCounts;
}

// A transport datagram whose data begins with the marker byte.
std::vector<uint8_t> UdpMarked(uint8_t marker, uint16_t flags = 0, uint32_t serial = 1) {
  std::vector<uint8_t> d = nettest::MakeDatagram(serial, flags, 0, 4);
  d[NetDatagram::HeaderSize] = marker;
  // MakeDatagram has already stamped the CRC over zero data; writing the marker makes that value
  // wrong, so it is stamped again.
  NetDatagram::StampCrc(d.data());
  return d;
}

TEST_F(NetPeerUDPTest, ReceivedDatagramsGoToChannelBroadcastForeignOrNowhere) {
  {
    // The list is shared by the tests that use this handler, so it starts out empty here.
    std::lock_guard<std::mutex> guard(GUdpForeignLock);
    GUdpForeignCounts.clear();
  }
  UdpPoolEnd end(&UdpNoteForeign);
  ASSERT_TRUE(end.peer);
  // Only known gets a channel. Its datagrams can reach that channel, while those of unknown go to
  // the broadcast channel.
  TestSocket known, unknown;
  NetChannel *channel = end.ChannelTo(known.Port());
  ASSERT_TRUE(channel);
  UdpHeard onChannel, onBroadcast;
  channel->SetReceiveCallback(&UdpHeard::Note, &onChannel);
  end.peer->GetBroadcastChannel()->SetReceiveCallback(&UdpHeard::Note, &onBroadcast);

  // Not transport datagrams: too short, a length field that differs, and
  // one cut by the 2047-byte receive buffer.
  std::vector<uint8_t> shortOne(23, 0x11);
  std::vector<uint8_t> lying = UdpMarked(0x12);
  // The length field still says 28 while 40 bytes arrive.
  lying.resize(40);
  std::vector<uint8_t> longOne(2100, 0);
  // The field tells the truth about what was sent, but only 2047 bytes are received, so the two
  // differ after all.
  NetDatagram::WriteU16(longOne.data(), 2100);
  for (const auto &d : {shortOne, lying, longOne}) ASSERT_TRUE(known.SendTo(d, end.Port()));
  ASSERT_TRUE(WaitUntil([] { return UdpForeignCounts().size() == 3; }));
  EXPECT_EQ(UdpForeignCounts(), (std::vector<int>{23, 40, 2047}));

  ASSERT_TRUE(unknown.SendTo(UdpMarked(0x21), end.Port()));
  ASSERT_TRUE(WaitUntil([&] { return onBroadcast.HasData(0x21); }));
  std::vector<uint8_t> badCrc = UdpMarked(0x31, 0, 2);
  // One flipped bit in the CRC field, with the length still right: this must be dropped and not
  // passed to the foreign handler.
  badCrc[NetDatagram::CrcOffset] ^= 0x04;
  ASSERT_TRUE(known.SendTo(badCrc, end.Port()));
  // The control flag outweighs the sender's address: although known has a channel, the datagram
  // goes to the broadcast channel.
  ASSERT_TRUE(known.SendTo(UdpMarked(0x32, MSG_TO_CONTROL, 3), end.Port()));
  ASSERT_TRUE(WaitUntil([&] { return onBroadcast.HasData(0x32); }));
  // Waiting for this datagram, sent after the damaged one, gives that one time to surface before
  // its absence is checked.
  ASSERT_TRUE(known.SendTo(UdpMarked(0x33, 0, 4), end.Port()));
  ASSERT_TRUE(WaitUntil([&] { return onChannel.HasData(0x33); }));
  EXPECT_FALSE(onChannel.HasData(0x31) || onBroadcast.HasData(0x31)) << "a bad CRC was delivered";
  EXPECT_FALSE(onChannel.HasData(0x32)) << "a control datagram reached the channel";
  EXPECT_FALSE(onChannel.HasData(0x11) || onChannel.HasData(0x12) || onBroadcast.HasData(0x12));
  EXPECT_EQ(UdpForeignCounts().size(), 3u);
}

TEST_F(NetPeerUDPTest, WithoutForeignHandlerOtherDatagramsVanish) {
  UdpPoolEnd end;
  ASSERT_TRUE(end.peer);
  TestSocket from;
  UdpHeard onBroadcast;
  end.peer->GetBroadcastChannel()->SetReceiveCallback(&UdpHeard::Note, &onBroadcast);
  // Sent before the valid datagram, which then serves as the sign that the peer is receiving; the
  // final count of 1 shows that the short one left no trace.
  ASSERT_TRUE(from.SendTo(std::vector<uint8_t>(23, 0x41), end.Port()));
  ASSERT_TRUE(from.SendTo(UdpMarked(0x42), end.Port()));
  ASSERT_TRUE(WaitUntil([&] { return onBroadcast.HasData(0x42); }));
  EXPECT_EQ(onBroadcast.count, 1);
}

TEST_F(NetPeerUDPTest, ChannelTableRefusesASecondChannelAndGrows) {
  uint8_t address[NetAddressSize];
  nettest::MakeAddress(address, 5, 2302);
  // The key holds the port above the 32-bit IPv4 address: port 2302 is 0x08FE.
  EXPECT_EQ(ChannelKey(address), 0x000008FE0A000005ull);

  Ref<PeerChannelFactoryUDP> factory = new PeerChannelFactoryUDP();
  Ref<NetPool> pool = new NetPool(factory);
  // No socket thread runs here, so the table changes only through the calls of this test.
  Ref<NetPeerUDP> peer = NetPeerUDPTestAccess::WithoutThread(pool);
  ASSERT_TRUE(peer);
  EXPECT_EQ(NetPeerUDPTestAccess::ChannelCapacity(*peer), 5u);
  NetChannel *first = pool->CreateChannel(address, peer);
  ASSERT_TRUE(first);
  Ref<NetChannelBasic> again = new NetChannelBasic();
  // The refusal must leave the first registration in place; replacing it would leave an open
  // channel that receives nothing.
  EXPECT_FALSE(peer->RegisterChannel(address, again));
  EXPECT_EQ(peer->FindChannel(address), first);
  EXPECT_EQ(pool->CreateChannel(address, peer), nullptr);
  EXPECT_EQ(pool->FindChannel(address), first);
  EXPECT_TRUE(static_cast<NetChannelBasic *>(first)->IsOpen());

  for (uint8_t last = 6; last <= 7; ++last) {
    nettest::MakeAddress(address, last, 2302);
    ASSERT_TRUE(pool->CreateChannel(address, peer));
    // The second channel still fits the capacity of 5; registering the third raises it to 13.
    EXPECT_EQ(NetPeerUDPTestAccess::ChannelCapacity(*peer), last == 6 ? 5u : 13u);
  }
  peer->Close();
}

std::mutex GUdpSendLock;
std::vector<uint16_t> GUdpSendPorts;
// Replaces the platform's send call, notes where the test's own messages go and then really sends
// them.
int UdpRecordSend(int socket, const void *data, int length, const uint8_t *address) {
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  // Only datagrams with at least 100 data bytes and 0xA5 as the first and the hundredth are noted,
  // so the channels' other traffic does not disturb the order under test.
  if (length >= int(NetDatagram::HeaderSize) + 100 && bytes[NetDatagram::HeaderSize] == 0xA5 &&
      bytes[NetDatagram::HeaderSize + 99] == 0xA5) {
    std::lock_guard<std::mutex> guard(GUdpSendLock);
    GUdpSendPorts.push_back(Platform::SocketAddressPort(address));
  }
  // Taken out for the real send, or SendTo would call this function again without end. This works
  // because a single thread sends in the test that uses it.
  Platform::SetSendToCall(nullptr);
  const int sent = Platform::SendTo(socket, data, length, address);
  Platform::SetSendToCall(&UdpRecordSend);
  return sent;
}

TEST_F(NetPeerUDPTest, SendsAlternateBetweenChannels) {
  SetNetChannelParams(nettest::FastParams());
  // A stepped clock: pacing gives both channels the same room every phase.
  nettest::Now() = 1000000000;
  const NetClock previous = SetNetClock(&nettest::TestClock);
  Ref<PeerChannelFactoryUDP> factory = new PeerChannelFactoryUDP();
  Ref<NetPool> pool = new NetPool(factory);
  Ref<NetPeerUDP> peer = NetPeerUDPTestAccess::WithoutThread(pool);
  ASSERT_TRUE(peer);
  TestSocket s1, s2;
  uint8_t to1[NetAddressSize], to2[NetAddressSize];
  LoopbackAddress(to1, s1.Port());
  LoopbackAddress(to2, s2.Port());
  NetChannel *c1 = pool->CreateChannel(to1, peer);
  NetChannel *c2 = pool->CreateChannel(to2, peer);
  ASSERT_TRUE(c1 && c2);
  int roundRobin = -1;
  // Lets the channels get their first datagrams out before recording begins, with the clock moving
  // 10 ms per phase.
  for (int i = 0; i < 4; ++i) { // opening traffic
    nettest::Advance(10000);
    NetPeerUDPTestAccess::SendPhase(*peer, roundRobin);
  }
  // Three messages wait on each channel, so six recorded sends are expected. Draining one channel
  // first would give three equal ports in a row.
  for (int i = 0; i < 3; ++i)
    for (NetChannel *c : {c1, c2}) nettest::NewMessage(c, 0, 100, 0xA5)->Send(false);
  {
    std::lock_guard<std::mutex> guard(GUdpSendLock);
    GUdpSendPorts.clear();
  }
  Platform::SetSendToCall(&UdpRecordSend);
  for (int i = 0; i < 4; ++i) {
    nettest::Advance(10000);
    NetPeerUDPTestAccess::SendPhase(*peer, roundRobin, 0);
  }
  // The hook is global and has to be gone before an assertion can leave the test.
  Platform::SetSendToCall(nullptr);
  std::vector<uint16_t> ports;
  {
    std::lock_guard<std::mutex> guard(GUdpSendLock);
    ports = GUdpSendPorts;
  }
  ASSERT_EQ(ports.size(), 6u) << ::testing::PrintToString(ports);
  // The test does not fix which channel goes first, only that no two neighbouring sends have the
  // same destination.
  for (size_t i = 1; i < ports.size(); ++i) EXPECT_NE(ports[i], ports[i - 1]) << "send " << i;
  std::vector<uint8_t> got;
  EXPECT_TRUE(s1.Receive(got));
  EXPECT_TRUE(s2.Receive(got));
  peer->Close();
  SetNetClock(previous);
}

std::atomic<int> GUdpFailedSends{0};
std::atomic<uint32_t> GUdpFailCode{0};
// Fails without sending: it counts the attempt and leaves the chosen error code for the caller to
// read.
int UdpFailSend(int, const void *, int, const uint8_t *) {
  ++GUdpFailedSends;
  Platform::SetLastError(GUdpFailCode);
  return -1;
}

TEST_F(NetPeerUDPTest, SendDatagramResults) {
  Ref<PeerChannelFactoryUDP> factory = new PeerChannelFactoryUDP();
  Ref<NetPool> pool = new NetPool(factory);
  uint8_t to[NetAddressSize];
  LoopbackAddress(to, 9);

  Ref<NetPeerUDP> closed = new NetPeerUDP(pool);
  std::vector<uint8_t> d = nettest::MakeDatagram(1, 0, 0, 8);
  // The CRC is wrong on purpose. A peer without a socket must return 0 before it touches the
  // bytes; stamping would have corrected the field and shown up in the comparison.
  d[NetDatagram::CrcOffset] ^= 0xFF;
  const std::vector<uint8_t> before = d;
  EXPECT_EQ(closed->SendDatagram(d.data(), to), 0);
  EXPECT_EQ(d, before);

  Ref<NetPeerUDP> peer = NetPeerUDPTestAccess::WithoutThread(pool);
  ASSERT_TRUE(peer);
  TestSocket distant;
  uint8_t toDistant[NetAddressSize];
  LoopbackAddress(toDistant, distant.Port());
  NetChannel *channel = pool->CreateChannel(toDistant, peer);
  ASSERT_TRUE(channel);
  int roundRobin = -1;
  Ref<NetMessage> m = nettest::NewMessage(channel, MSG_GUARANTEED, 16);
  m->Send(false);
  // With no socket thread, a message leaves only when the test runs a send phase.
  NetPeerUDPTestAccess::SendPhase(*peer, roundRobin);
  EXPECT_EQ(m->GetState(), NetMessageSent);
  std::vector<uint8_t> got;
  ASSERT_TRUE(distant.Receive(got));
  // The CRC was put in on the way out, since the test did not stamp this message.
  EXPECT_EQ(NetDatagram::CheckReceived(got.data(), got.size()), NetDatagram::Check::Accepted);

  // Unacknowledged, the message goes again after its resend time.
  nettest::Now() = NetTimeUs() + 5000000;
  const NetClock previous = SetNetClock(&nettest::TestClock);
  // The loop stops at the first resend and gives up after ten rounds. The tick comes before the
  // send phase, so that what it queues can leave in the same round.
  for (int i = 0; i < 10 && m->GetState() != NetMessageResent; ++i) {
    channel->Tick();
    NetPeerUDPTestAccess::SendPhase(*peer, roundRobin);
  }
  EXPECT_EQ(m->GetState(), NetMessageResent);
  SetNetClock(previous);

  struct Case {
    uint32_t code;
    int attempts;
  };
  // A connection reset is tried 13 times in all, the other code just once; the message ends as
  // failed both times.
  for (const Case &c : {Case{Platform::SocketErrorConnectionReset, 13}, Case{10065, 1}}) {
    GUdpFailedSends = 0;
    GUdpFailCode = c.code;
    Platform::SetSendToCall(&UdpFailSend);
    Ref<NetMessage> failing = nettest::NewMessage(channel, 0, 16);
    failing->Send(false);
    NetPeerUDPTestAccess::SendPhase(*peer, roundRobin);
    // Removed before the checks, so that later sends reach the real socket call again.
    Platform::SetSendToCall(nullptr);
    EXPECT_EQ(failing->GetState(), NetMessageFailed) << c.code;
    EXPECT_EQ(GUdpFailedSends, c.attempts) << c.code;
    EXPECT_GE(peer->GetSocket(), 0) << "the socket was made again on its port";
  }
  peer->Close();
}

struct CountingFactory : PeerChannelFactoryUDP {
  // Counts requests for broadcast channels as well as ordinary ones, then leaves the work to the
  // base class.
  Ref<NetChannel> CreateChannel(NetPool *pool, bool broadcast) override {
    ++channels;
    return PeerChannelFactoryUDP::CreateChannel(pool, broadcast);
  }
  int channels = 0;
};

TEST_F(NetPeerUDPTest, PoolWithoutPeersAndRemovePeer) {
  Ref<CountingFactory> factory = new CountingFactory();
  Ref<NetPool> pool = new NetPool(factory);
  uint8_t to[NetAddressSize];
  LoopbackAddress(to, 9);
  EXPECT_EQ(pool->GetDefaultBroadcastChannel(), nullptr);
  EXPECT_EQ(pool->CreateChannel(to, nullptr), nullptr);
  // A pool without peers must answer null before it asks the factory for a channel.
  EXPECT_EQ(factory->channels, 0);

  // The reference keeps the peer alive past RemovePeer, so that its closed state can be examined.
  // The cast holds because this factory makes UDP peers.
  Ref<NetPeerUDP> peer =
      static_cast<NetPeerUDP *>(pool->CreatePeer(nettest::PortSet({nettest::FreePortRun(1)}), 0, nullptr));
  ASSERT_TRUE(peer);
  EXPECT_EQ(factory->channels, 1) << "the broadcast channel";
  EXPECT_EQ(pool->GetDefaultBroadcastChannel(), peer->GetBroadcastChannel());
  // With null for the peer the pool now uses the one it has. The channel is held as well, to see
  // below that removing the peer closed it.
  Ref<NetChannel> channel = pool->CreateChannel(to, nullptr);
  ASSERT_TRUE(channel);
  pool->RemovePeer(peer);
  EXPECT_FALSE(static_cast<NetChannelBasic *>(channel.GetRef())->IsOpen());
  EXPECT_EQ(peer->FindChannel(to), nullptr);
  EXPECT_EQ(peer->GetBroadcastChannel(), nullptr);
  EXPECT_TRUE(NetPeerUDPTestAccess::ThreadJoined(*peer));
  EXPECT_EQ(peer->GetSocket(), -1);
  EXPECT_EQ(pool->FindPeer(peer->GetPort()), nullptr);
}

struct UdpObserver : PoolObserver {
  std::vector<NetPool *> told;
  void PoolCreated(NetPool *pool) override { told.push_back(pool); }
};

TEST_F(NetPeerUDPTest, PoolKeepsItsOwnPortSetAndTellsItsObserver) {
  // Declared before the pool, so it outlives the pool that was given its address.
  UdpObserver observer;
  Ref<BitMask> ports = nettest::PortSet({nettest::FreePortRun(1)});
  Ref<NetPool> pool = new NetPool(new PeerChannelFactoryUDP(), &observer, ports);
  EXPECT_EQ(observer.told, (std::vector<NetPool *>{pool.GetRef()}));
  ASSERT_TRUE(pool->GetPorts());
  EXPECT_NE(pool->GetPorts(), ports.GetRef()) << "a copy";
  const int32_t port = ports->FirstSet();
  // Clears the port in the caller's set. The peer below still gets it, which shows that the pool
  // reads its own copy.
  ports->Reset(port);
  NetPeer *peer = pool->CreatePeer(nullptr, 0, nullptr);
  ASSERT_TRUE(peer) << "the pool's own set";
  EXPECT_EQ(peer->GetPort(), port);
  pool->RemovePeer(peer);
}

// The counterpart of UdpNoteForeign: it sees the datagram but declines it.
bool UdpRefuseForeign(const uint8_t *, int, const uint8_t *) { return false; }

TEST_F(NetPeerUDPTest, DispatchNamesWhereEachDatagramWent) {
  Ref<NetPool> pool = new NetPool(new PeerChannelFactoryUDP());
  using Delivery = NetPeerUDP::Delivery;
  uint8_t known[NetAddressSize], stranger[NetAddressSize];
  nettest::MakeAddress(known, 2, 2303);
  nettest::MakeAddress(stranger, 9, 2309);
  std::vector<uint8_t> badCrc = UdpMarked(1);
  badCrc[NetDatagram::CrcOffset] ^= 1;
  struct Case {
    const char *name;
    ForeignDatagramHandler handler;
    std::vector<uint8_t> bytes;
    const uint8_t *sender;
    Delivery delivery;
    // Expected for a datagram that fails the length check and that no handler accepted. A refusal
    // still counts as delivered to Foreign, while a bad CRC goes nowhere without being unhandled.
    bool unhandled;
  };
  const Case cases[] = {
      {"registered sender", nullptr, UdpMarked(1), known, Delivery::Channel, false},
      {"control flag", nullptr, UdpMarked(1, MSG_TO_CONTROL), known, Delivery::Broadcast, false},
      {"unknown sender", nullptr, UdpMarked(1), stranger, Delivery::Broadcast, false},
      {"bad CRC", nullptr, badCrc, known, Delivery::Nowhere, false},
      {"short, handled", &UdpNoteForeign, std::vector<uint8_t>(23), known, Delivery::Foreign, false},
      {"short, refused", &UdpRefuseForeign, std::vector<uint8_t>(23), known, Delivery::Foreign, true},
      {"short, no handler", nullptr, std::vector<uint8_t>(23), known, Delivery::Nowhere, true},
  };
  for (const Case &c : cases) {
    // Socket -1: nothing is received, and the test passes the bytes to the dispatch directly.
    Ref<NetPeerUDP> peer = new NetPeerUDP(-1, 2302, pool, c.handler);
    ASSERT_TRUE(pool->CreateChannel(known, peer)) << c.name;
    bool unhandled = false;
    EXPECT_EQ(peer->DispatchReceived(c.bytes.data(), int(c.bytes.size()), c.sender, &unhandled), c.delivery)
        << c.name;
    EXPECT_EQ(unhandled, c.unhandled) << c.name;
    // Removes the channel for known before the next case creates one for the same address on a new
    // peer.
    pool->RemoveChannel(pool->FindChannel(known));
    peer->Close();
  }
}

TEST_F(NetPeerUDPTest, SocketLayerIsStartedOnceAndCleanedUpByTheLast) {
  // Needs a state with no factory alive; one left over from elsewhere would shift the counts
  // below.
  ASSERT_EQ(SocketLayerUsers(), 0);
  // The totals run on through the whole process, so only their change is compared.
  const uint32_t startups = SocketLayerStartups(), cleanups = SocketLayerCleanups();
  Ref<PeerChannelFactoryUDP> first = new PeerChannelFactoryUDP();
  Ref<PeerChannelFactoryUDP> second = new PeerChannelFactoryUDP();
  EXPECT_EQ(SocketLayerUsers(), 2);
  EXPECT_EQ(SocketLayerStartups(), startups + 1);
  first = nullptr;
  EXPECT_EQ(SocketLayerUsers(), 1);
  // The first factory to go must not clean up, because the second one still uses the socket layer.
  EXPECT_EQ(SocketLayerCleanups(), cleanups);
  second = nullptr;
  EXPECT_EQ(SocketLayerUsers(), 0);
  EXPECT_EQ(SocketLayerCleanups(), cleanups + 1);
  // Major and minor number take one byte each: 2.2 gives 0x0202.
  EXPECT_EQ(SocketLayerVersionWord(1.1f), 0x0101);
  EXPECT_EQ(SocketLayerVersionWord(2.2f), 0x0202);
}

TEST_F(NetPeerUDPTest, StateTextShowsTheHostAddressAndBothPorts) {
  UdpPoolEnd end;
  ASSERT_TRUE(end.peer);
  const uint16_t q = nettest::FreePortRun(1);
  uint8_t local[NetAddressSize];
  // The local side of the text shows the host's own address and not loopback, so the expected text
  // is built from what the host reports. Bytes 4 to 7 hold the IPv4 address.
  ASSERT_TRUE(GetLocalHostAddress(local, end.Port()));
  NetChannel *channel = end.ChannelTo(q);
  ASSERT_TRUE(channel);
  char text[NetChannel::StateTextSize];
  channel->GetStateText(text, sizeof text);
  const std::string expected = "NetChannelBasic: " + std::to_string(local[4]) + "." + std::to_string(local[5]) + "." +
                               std::to_string(local[6]) + "." + std::to_string(local[7]) + ":" +
                               std::to_string(end.Port()) + " <-> 127.0.0.1:" + std::to_string(q) +
                               ",timeout=1000ms,ctrl=0,serial=1,";
  // Only the beginning is compared; what follows the serial is left open.
  EXPECT_EQ(std::string(text).substr(0, expected.size()), expected);
}

TEST_F(NetPeerUDPTest, AddressHelpers) {
  uint8_t address[NetAddressSize];
  struct Case {
    const char *name;
    uint32_t ipv4;
  };
  for (const Case &c : {Case{"", 0xFFFFFFFFu}, Case{"10.0.0.5", 0x0A000005u}, Case{"127.0.0.1", 0x7F000001u}}) {
    ASSERT_TRUE(ResolveAddress(address, c.name, 2302)) << c.name;
    EXPECT_EQ(address[0], 2);
    EXPECT_EQ(Platform::SocketAddressPort(address), 2302);
    EXPECT_EQ(Platform::SocketAddressIPv4(address), c.ipv4) << c.name;
  }
  // A null name is accepted too and gives the broadcast address.
  ASSERT_TRUE(ResolveAddress(address, nullptr, 1));
  EXPECT_EQ(Platform::SocketAddressIPv4(address), 0xFFFFFFFFu);
  char name[8];
  EXPECT_FALSE(GetLocalHostName(nullptr, 8));
  ASSERT_TRUE(GetLocalHostName(name, sizeof name));
  // The name has to end inside the buffer: at most 7 characters and the terminator, however long
  // the host's name is.
  EXPECT_LT(std::string(name).size(), sizeof name);
}

struct UdpCloser {
  NetPool *pool = nullptr;
  NetPeer *peer = nullptr;
  std::atomic<bool> done{false};

  static int32_t RemoveOwnPeer(NetMessage *, int32_t event, void *context) {
    auto *closer = static_cast<UdpCloser *>(context);
    // The exchange lets only the first event remove the peer; later ones find done already set.
    // The call runs on the thread of the very peer it removes.
    if (!closer->done.exchange(true)) closer->pool->RemovePeer(closer->peer);
    return event;
  }
};

TEST_F(NetPeerUDPTest, RemovingAPeerFromItsOwnThreadDoesNotWaitForItself) {
  testsupport::DebugCapture capture;
  Ref<NetPeer> kept;
  {
    UdpPoolEnd end;
    ASSERT_TRUE(end.peer);
    // A second reference, so that the peer object survives its removal and the end of this block.
    kept = end.peer;
    UdpCloser closer;
    closer.pool = end.pool;
    closer.peer = end.peer;
    end.peer->GetBroadcastChannel()->SetReceiveCallback(&UdpCloser::RemoveOwnPeer, &closer);
    TestSocket from;
    ASSERT_TRUE(from.SendTo(UdpMarked(0x51), end.Port()));
    // done is set before RemovePeer runs, so it is not enough by itself; the wait also asks for
    // the pool to have forgotten the peer.
    ASSERT_TRUE(WaitUntil([&] { return closer.done.load() && end.pool->FindPeer(end.Port()) == nullptr; }));
    // The peer is already removed, so the destructor of end must not remove it a second time.
    end.peer = nullptr;
  }
  EXPECT_TRUE(capture.Has("Assertion failed '!IsListenThread()'")) << capture.Text();
  // The last count goes here, on the test's thread: the destructor joins.
  kept = nullptr;
}

TEST_F(NetPeerUDPTest, PeerWithoutSocketAfterAFailedReopenWaitsInsteadOfSpinning) {
  UdpPoolEnd end;
  ASSERT_TRUE(end.peer);
  // A re-open that binds an address this host does not have fails.
  NetTransportSettings settings = GetNetTransportSettings();
  settings.bindAddress = "192.0.2.1";
  SetNetTransportSettings(settings);
  // This error makes the peer open its socket again, and that attempt fails on the address set
  // above.
  GUdpFailCode = Platform::SocketErrorConnectionReset;
  Platform::SetSendToCall(&UdpFailSend);
  std::vector<uint8_t> d = nettest::MakeDatagram(1, 0);
  uint8_t to[NetAddressSize];
  LoopbackAddress(to, 9);
  EXPECT_EQ(end.peer->SendDatagram(d.data(), to), 0);
  Platform::SetSendToCall(nullptr);
  EXPECT_EQ(end.peer->GetSocket(), -1);
  // std::clock counts processor time, so the sleep below adds next to nothing. A thread that spun
  // through the 300 ms would use about that much and exceed the limit of 100.
  const std::clock_t before = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double cpuMs = double(std::clock() - before) * 1000.0 / CLOCKS_PER_SEC;
  EXPECT_LT(cpuMs, 100.0) << "the socket thread spins without a socket";
}

TEST_F(NetPeerUDPTest, ClosedPeerThreadReportsItsStackUse) {
  testsupport::DebugCapture capture;
  {
    // The report is written when the thread ends, so the block destroys the peer before the
    // captured text is read.
    UdpPoolEnd end;
    ASSERT_TRUE(end.peer);
  }
  const std::string text = capture.Text();
  std::smatch match;
  ASSERT_TRUE(std::regex_search(text, match, std::regex(R"(StackMeter\(udpListenSend,32KB\): (\d+) bytes)"))) << text;
  // The captured number is the stack use in bytes and has to stay below the 32 KB named in the
  // report, 32768.
  EXPECT_LT(std::stoul(match[1].str()), 32768u);
}

} // namespace

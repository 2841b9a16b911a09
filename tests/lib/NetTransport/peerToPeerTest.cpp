// The peer-to-peer channel on loopback sockets: the ports Open tries, a
// datagram between two channels with its diagnostics texts, the idle
// function, the rate window, and a channel destroyed from its own receive
// function.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/NetTransport/peerToPeer.hpp"
#include "tests/lib/NetTransport/netUdpFixture.hpp"
#include "tests/support/debugCapture.hpp"

using nettest::TestSocket;
using nettest::WaitUntil;

namespace {

// The diagnostics texts and rates are static and outlive a channel, so they are cleared on both
// sides of a test. The base fixture is set up first and torn down last, since its TearDown makes
// the final check for open descriptors and running threads.
class PeerToPeerTest : public nettest::NetUdpTest {
protected:
  void SetUp() override {
    nettest::NetUdpTest::SetUp();
    PeerToPeerDiagnostics::Reset();
  }
  void TearDown() override {
    PeerToPeerDiagnostics::Reset();
    nettest::NetUdpTest::TearDown();
  }
};

TEST_F(PeerToPeerTest, OpenTriesEveryTwelfthPort) {
  // Fifteen ports, PortStep apart, are known to be free. The literals 12 and 24 below hold as long
  // as PortStep is 12.
  const uint16_t p = nettest::FreePortRun(15, PcPeerToPeerChannel::PortStep);
  {
    // With p and p + 12 taken, the third try at p + 24 succeeds. The block then closes both
    // sockets and the channel, so that all fifteen ports can be taken next.
    TestSocket first(p), second(uint16_t(p + 12));
    Ref<PcPeerToPeerChannel> channel = new PcPeerToPeerChannel();
    ASSERT_TRUE(channel->Open(p));
    EXPECT_EQ(channel->GetPort(), p + 24);
  }
  std::vector<std::unique_ptr<TestSocket>> taken;
  for (int i = 0; i < 15; ++i) taken.push_back(std::make_unique<TestSocket>(uint16_t(p + 12 * i)));
  testsupport::DebugCapture capture;
  Ref<PcPeerToPeerChannel> channel = new PcPeerToPeerChannel();
  EXPECT_FALSE(channel->Open(p));
  EXPECT_TRUE(capture.Has("Peer to peer socket bind failed, code=10048")) << capture.Text();
  // Counted after the first failure, when the channel may still hold its unbound socket; a second
  // failure must not add another.
  const int descriptors = nettest::OpenDescriptors();
  EXPECT_FALSE(channel->Open(p));
  EXPECT_EQ(nettest::OpenDescriptors(), descriptors) << "the next open closes the socket first";
}

// Records what a channel hands to its callbacks, which find the record through the user value. The
// callbacks run outside the test thread, so the datagram's fields are guarded by the lock, while
// the two counters are atomic and can be polled without it.
struct PeerHeard {
  std::mutex lock;
  std::vector<uint8_t> data;
  uint8_t sender[NetAddressSize] = {};
  uintptr_t user = 0;
  std::atomic<int> received{0};
  std::atomic<int> idle{0};

  static void Receive(const uint8_t *data, int length, const uint8_t sender[NetAddressSize], uintptr_t user) {
    auto *heard = reinterpret_cast<PeerHeard *>(user);
    std::lock_guard<std::mutex> guard(heard->lock);
    heard->data.assign(data, data + length);
    std::memcpy(heard->sender, sender, NetAddressSize);
    heard->user = user;
    // Counted last, when the data is complete. A test that sees the new count still takes the lock
    // before it reads the other fields.
    ++heard->received;
  }
  static void Idle(uintptr_t user) { ++reinterpret_cast<PeerHeard *>(user)->idle; }
};

TEST_F(PeerToPeerTest, DatagramReachesTheOtherChannelWithItsTexts) {
  Ref<PcPeerToPeerChannel> x = new PcPeerToPeerChannel(), y = new PcPeerToPeerChannel();
  ASSERT_TRUE(x->Open(nettest::FreePortRun(1)));
  ASSERT_TRUE(y->Open(nettest::FreePortRun(1)));
  PeerHeard heard;
  y->SetReceiveCallback(&PeerHeard::Receive, reinterpret_cast<uintptr_t>(&heard));
  y->SetIdleCallback(&PeerHeard::Idle);
  uint8_t toY[NetAddressSize];
  nettest::LoopbackAddress(toY, y->GetPort());
  x->SendMessage(toY, "hello", 5);
  ASSERT_TRUE(WaitUntil([&] { return heard.received.load() == 1; }));
  {
    std::lock_guard<std::mutex> guard(heard.lock);
    EXPECT_EQ(std::string(heard.data.begin(), heard.data.end()), "hello");
    EXPECT_EQ(Platform::SocketAddressIPv4(heard.sender), nettest::Loopback);
    EXPECT_EQ(Platform::SocketAddressPort(heard.sender), x->GetPort());
    EXPECT_EQ(heard.user, reinterpret_cast<uintptr_t>(&heard));
  }
  EXPECT_EQ(PeerToPeerDiagnostics::TakeLastReceived(), "PeerToPeer::RecvFrom 5 Bytes ... 127.0.0.1");
  EXPECT_EQ(PeerToPeerDiagnostics::TakeLastSent(),
            "PeerToPeer::SendMessage ... 127.0.0.1:" + std::to_string(y->GetPort()));
  // Taking a text also clears it, so a second take finds nothing.
  EXPECT_EQ(PeerToPeerDiagnostics::TakeLastReceived(), "");
  EXPECT_EQ(PeerToPeerDiagnostics::TakeLastSent(), "");

  // While nothing arrives, a pass ends at least every 20 ms.
  const int before = heard.idle.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // At 20 ms a pass, 300 ms allow about 15 calls; asking for 5 leaves room for a busy machine.
  EXPECT_GE(heard.idle.load() - before, 5);
}

// The next test sets this tick by hand, so it moves through windows of seconds without sleeping.
uint32_t GPeerTestTick = 0;
uint32_t PeerTestTick() { return GPeerTestTick; }

TEST_F(PeerToPeerTest, RateCoversTheLastFinishedWindow) {
  const PeerToPeerDiagnostics::TickSource previous = PeerToPeerDiagnostics::SetTickSource(&PeerTestTick);
  Ref<PcPeerToPeerChannel> x = new PcPeerToPeerChannel();
  ASSERT_TRUE(x->Open(nettest::FreePortRun(1)));
  TestSocket sink;
  uint8_t to[NetAddressSize];
  nettest::LoopbackAddress(to, sink.Port());
  std::vector<uint8_t> data(3000, 1);
  // The start lies 4096 ticks before the wrap, so t + 4500 is 404. The elapsed time comes out
  // right only through unsigned subtraction.
  const uint32_t t = 0xFFFFF000u; // the window runs across the tick's wrap
  GPeerTestTick = t;
  x->SendMessage(to, data.data(), 1000);
  GPeerTestTick = t + 1000;
  x->SendMessage(to, data.data(), 3000);
  // The first window is still open, so there is no finished one to report.
  EXPECT_EQ(PeerToPeerDiagnostics::SendingRate(), 0);
  GPeerTestTick = t + 4500;
  x->SendMessage(to, data.data(), 200);
  // This send closes the first window, which held 1000 + 3000 bytes. Divided by a fixed four
  // seconds that is 1000, where the elapsed 4.5 seconds would give 888. The 200 bytes just sent
  // count for the new window.
  EXPECT_EQ(PeerToPeerDiagnostics::SendingRate(), 1000);
  GPeerTestTick = t + 8600;
  x->SendMessage(to, data.data(), 10);
  // 4100 ticks later the second window is finished: 200 / 4 = 50.
  EXPECT_EQ(PeerToPeerDiagnostics::SendingRate(), 50) << "the new window held the last send only";
  // The source is shared by the process, so later tests need the earlier one back.
  PeerToPeerDiagnostics::SetTickSource(previous);
}

// The receive function lets the last count of its own channel go. The test
// thread hands the channel over through armed before the datagram goes: a
// datagram through a socket orders nothing between the two threads.
struct PeerSelfRelease {
  Ref<PcPeerToPeerChannel> channel;
  std::atomic<bool> armed{false}, done{false};
  static void Receive(const uint8_t *, int, const uint8_t *, uintptr_t user) {
    auto *owner = reinterpret_cast<PeerSelfRelease *>(user);
    // This acquire pairs with the release store in the test, which makes the write of channel
    // visible here. Until then a datagram is ignored.
    if (!owner->armed.load(std::memory_order_acquire)) return;
    // The channel's destructor runs inside this assignment, on the channel's own receive thread,
    // where joining that thread would never end.
    owner->channel = nullptr;
    // Set after the release, since the test may go on and leave its scope as soon as it sees the
    // flag.
    owner->done = true;
  }
};

TEST_F(PeerToPeerTest, ChannelDestroyedFromItsReceiveFunctionDoesNotWaitForItself) {
  testsupport::DebugCapture capture;
  const int descriptors = nettest::OpenDescriptors();
  PeerSelfRelease owner;
  owner.channel = new PcPeerToPeerChannel();
  ASSERT_TRUE(owner.channel->Open(nettest::FreePortRun(1)));
  owner.channel->SetReceiveCallback(&PeerSelfRelease::Receive, reinterpret_cast<uintptr_t>(&owner));
  // Read before arming: from then on the receive thread may clear the reference.
  const auto port = owner.channel->GetPort();
  owner.armed.store(true, std::memory_order_release);
  {
    // The sender lives in its own block, so its descriptor is closed before the final count.
    TestSocket from;
    ASSERT_TRUE(from.SendTo({1, 2, 3}, port));
    ASSERT_TRUE(WaitUntil([&] { return owner.done.load(); }));
  }
  EXPECT_TRUE(WaitUntil([&] { return capture.Has("Assertion failed '!IsReceiveThread()'"); })) << capture.Text();
  // The detached receive thread closes the socket as it ends.
  EXPECT_TRUE(WaitUntil([&] { return nettest::OpenDescriptors() <= descriptors; })) << "a socket was left open";
}

TEST_F(PeerToPeerTest, PeerSocketPollsEachAskedState) {
  PeerSocket socket(2);
  ASSERT_TRUE(socket.IsValid());
  uint8_t local[NetAddressSize];
  nettest::LoopbackAddress(local, 0);
  ASSERT_TRUE(socket.Bind(local));
  ASSERT_TRUE(socket.GetSockName(local));
  // Both start as the opposite of the expected answer, so Poll has to write them.
  bool readable = true, writable = false;
  EXPECT_EQ(socket.Poll(&readable, &writable, nullptr), 1);
  EXPECT_FALSE(readable);
  EXPECT_TRUE(writable);
  TestSocket from;
  ASSERT_TRUE(from.SendTo({9}, Platform::SocketAddressPort(local)));
  // A null pointer leaves a state out of the question. With only readability asked, the result is
  // 1 once the datagram is there, although the socket is writable all along.
  EXPECT_TRUE(WaitUntil([&] { return socket.Poll(&readable, nullptr, nullptr) == 1; }));
  PeerSocket stream(1);
  EXPECT_TRUE(stream.IsValid());
  EXPECT_EQ(socket.Close(), 0);
  EXPECT_FALSE(socket.IsValid());
}

} // namespace

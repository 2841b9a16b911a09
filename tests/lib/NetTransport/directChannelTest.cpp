// Direct channel pairs: delivery with serials and the local address, the
// sender's notifications, internal messages, oversize refusal, the fixed
// answers, and disconnection from either end, also from two threads at once.
#include <barrier>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib/NetTransport/directChannel.hpp"
#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"
#include "tests/lib/NetTransport/netChannelWire.hpp"

namespace {

// Receiving end's notes, passed as the callback context. Delivery happens inside Send, so the
// tests read these members right after it, without a lock or a wait. The address bytes are those
// of the latest message, while serials and states build up.
struct DirectHeard {
  std::vector<uint32_t> serials;
  std::vector<int32_t> states;
  std::vector<uint8_t> senderBytes;
  static int32_t Note(NetMessage *m, int32_t event, void *context) {
    auto *heard = static_cast<DirectHeard *>(context);
    heard->serials.push_back(m->GetSerial());
    heard->states.push_back(m->GetState());
    uint8_t address[NetAddressSize];
    m->GetAddress(address);
    heard->senderBytes.assign(address, address + NetAddressSize);
    return event;
  }
};

// Two connected ends; each holds the other until the pair is disconnected,
// as the owner of a real pair does before letting it go.
struct DirectPair {
  // Both calls are needed: each one makes one end hold the other.
  DirectPair() : a(new DirectChannel()), b(new DirectChannel()) {
    EXPECT_TRUE(a->Connect(b));
    EXPECT_TRUE(b->Connect(a));
  }
  // One Disconnect releases both ends; without it the two references would keep the channels
  // alive. It also runs after a test has disconnected the pair itself, so a repeated call has to
  // be accepted.
  ~DirectPair() { a->Disconnect(); }
  // A copy would share the two channels, and its destructor would disconnect the pair still in
  // use.
  DirectPair(const DirectPair &) = delete;
  DirectPair &operator=(const DirectPair &) = delete;
  Ref<DirectChannel> a, b;
};

class DirectChannelTest : public nettest::NetChannelTest {};

TEST_F(DirectChannelTest, PairDeliversWithSerialsAndLocalSender) {
  DirectPair pair;
  DirectHeard heard;
  pair.b->SetReceiveCallback(&DirectHeard::Note, &heard);
  for (int i = 0; i < 3; ++i) nettest::NewMessage(pair.a, 0, 8)->Send(false);
  EXPECT_EQ(heard.serials, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(heard.states, (std::vector<int32_t>(3, NetMessageReceived)));
  ASSERT_EQ(heard.senderBytes.size(), size_t(NetAddressSize));
  EXPECT_EQ(heard.senderBytes[0], 2);
  // The port takes two bytes, and the OR is zero only if both are.
  EXPECT_EQ(heard.senderBytes[2] | heard.senderBytes[3], 0) << "port 0";
  EXPECT_EQ(NetDatagram::ReadU32(heard.senderBytes.data() + 4), DirectChannel::LocalAddressValue);

  nettest::EventLog log;
  log.answer = NetMessageAcknowledged;
  Ref<NetMessage> told = nettest::NewMessage(pair.a, 0, 8);
  // SetCallback names the sent event; the acknowledged one follows from the answer set in the log.
  // Both calls arrive before Send returns.
  told->SetCallback(&nettest::EventLog::Note, NetMessageSent, &log);
  told->Send(false);
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.entries[0].event, NetMessageSent);
  EXPECT_EQ(log.entries[1].event, NetMessageAcknowledged);

  // The message with the sender's callback went to b as well, so its serial is dropped before the
  // internal message is tried.
  heard.serials.clear();
  Ref<NetMessage> internal = nettest::NewMessage(pair.a, 0, 8);
  // Only a channel sets this flag; the test writes it into the header.
  NetDatagram::WriteU16(internal->GetHeader() + NetDatagram::FlagsOffset, MSG_INTERNAL);
  internal->Send(false);
  EXPECT_TRUE(heard.serials.empty()) << "an internal message ran a callback";
}

TEST_F(DirectChannelTest, OversizeMessagesAreRefused) {
  struct Case {
    uint16_t flags;
    int index;
    const char *text;
  };
  for (const Case &c : {Case{0, 3, "BAD: Packet Size Overflow!"}, Case{MSG_VOICE, 4, "BAD: Voice Packet Size Overflow!"}}) {
    // The diagnostics are global, so a text left by the plain case could otherwise be taken for a
    // result of the voice case.
    GVoiceTopologyDiagnostics().Reset();
    DirectPair pair;
    DirectHeard heard;
    pair.b->SetReceiveCallback(&DirectHeard::Note, &heard);
    nettest::EventLog log;
    Ref<NetMessage> big = nettest::NewMessage(pair.a, c.flags, 1439);
    big->SetCallback(&nettest::EventLog::Note, NetMessageSent, &log);
    big->Send(false);
    // A refused message reaches neither side: b's callback is not run and the sender gets no sent
    // event. The diagnostics text is the one trace of it.
    EXPECT_TRUE(heard.serials.empty());
    EXPECT_TRUE(log.entries.empty());
    EXPECT_STREQ(GVoiceTopologyDiagnostics().Snapshot().issues[c.index], c.text);
  }
  GVoiceTopologyDiagnostics().Reset();
}

TEST_F(DirectChannelTest, FixedAnswers) {
  Ref<DirectChannel> c = new DirectChannel();
  uint32_t last = 0, least = 0;
  EXPECT_EQ(c->GetLatency(&last, &least), 1u);
  EXPECT_EQ(last, 1u);
  EXPECT_EQ(least, 1u);
  NetBandwidthInfo info;
  // Set to nonzero values first, so that the zeros expected below prove that the call wrote these
  // fields.
  info.ackRate = 5;
  info.latencyClass = 7;
  EXPECT_EQ(c->GetBandwidthInfo(&info), 10000000u);
  EXPECT_EQ(info.ackRate, 0u);
  EXPECT_EQ(info.latencyClass, 0u);
  uint8_t address[NetAddressSize];
  // The fill shows which bytes GetDistantAddress writes: the address value at offset 4 changes,
  // while bytes 0 and 2 keep 0xEE.
  std::memset(address, 0xEE, sizeof address);
  c->GetDistantAddress(address);
  EXPECT_EQ(NetDatagram::ReadU32(address + 4), DirectChannel::LocalAddressValue);
  EXPECT_EQ(address[0], 0xEE);
  EXPECT_EQ(address[2], 0xEE);
  EXPECT_EQ(c->Init(nullptr, address), 0);
  EXPECT_EQ(c->ChangeAddress(address), 1);
  EXPECT_FALSE(c->PrepareToSend(nullptr));
  char text[64];
  EXPECT_STREQ(c->GetStateText(text, sizeof text), "local channel (DirectChannel)");
}

TEST_F(DirectChannelTest, DisconnectingEitherEndFreesBoth) {
  for (int end = 0; end < 2; ++end) {
    DirectPair pair;
    (end == 0 ? pair.a : pair.b)->Disconnect();
    EXPECT_FALSE(pair.a->IsConnected());
    EXPECT_FALSE(pair.b->IsConnected());
    // The one reference left is the pair's own, so the other end has let go of it.
    EXPECT_EQ(pair.a->RefCounter(), 1) << "b still holds a";
    EXPECT_EQ(pair.b->RefCounter(), 1) << "a still holds b";
  }
}

TEST_F(DirectChannelTest, TwoThreadsDisconnectingTheTwoEndsFinish) {
  constexpr int Rounds = 10000;
  std::unique_ptr<DirectPair> pair;
  // The barriers also guard the shared pointer, which has no lock. The main thread replaces the
  // pair while the other waits at start, and checks it after both have passed end.
  std::barrier start(2), end(2);
  std::thread other([&] {
    for (int round = 0; round < Rounds; ++round) {
      start.arrive_and_wait();
      // Released together with the main thread's Disconnect of a, so that the two calls overlap in
      // many of the rounds. If each end waited for the other, the test would hang here.
      pair->b->Disconnect();
      end.arrive_and_wait();
    }
  });
  for (int round = 0; round < Rounds; ++round) {
    // The assignment also destroys the pair of the previous round, which disconnects it once more.
    // The other thread cannot touch it then, as it is at the start barrier or on its way there.
    pair = std::make_unique<DirectPair>();
    start.arrive_and_wait();
    pair->a->Disconnect();
    end.arrive_and_wait();
    ASSERT_FALSE(pair->a->IsConnected() || pair->b->IsConnected());
    ASSERT_EQ(pair->a->RefCounter(), 1);
    ASSERT_EQ(pair->b->RefCounter(), 1);
  }
  other.join();
}

} // namespace

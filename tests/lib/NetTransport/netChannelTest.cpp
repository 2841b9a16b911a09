/*
 * Drives NetChannelBasic through sending, acknowledgement, resending, ordering and timeouts,
 * mostly over NetWire, a pair of channels joined by hand. A message goes from NewMessage through
 * Send into a queue, SendAll turns the queue into datagrams, and the test inspects, drops or
 * reorders them before ToA or ToB feeds them to the other end. Callbacks record what each channel
 * reports, and Access reads internal queues and masks. Time is counted in microseconds and moved
 * by Advance, so Tick and KeepAlive act on exact deadlines. Channel parameters and voice
 * diagnostics are global state, which the tests that change them must put back.
 */
#include "lib/NetTransport/netChannel.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"
#include "tests/lib/NetTransport/netChannelWire.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using nettest::Datagram;
using nettest::EventLog;
using nettest::MakeDatagram;
using nettest::NetWire;
using Access = NetChannelBasicTestAccess;

class NetChannelBasicTest : public nettest::NetChannelTest {};

TEST_F(NetChannelBasicTest, ParamsDefaultsAreTheFortyNineWords) {
  auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  // Floats are held as their bit patterns so that one integer array can describe the whole
  // structure in declaration order. A field that is moved, inserted or given another default shows
  // up as a mismatch at its one-based word number; dropTimeoutSec, for instance, is word 4 with
  // 90.
  const uint32_t expected[49] = {
      f(1.1f), 65535, 1490, 90, 3, 400000, 2, 4000, 600, 2000000, 400, 0, 6000000, f(1.04f), f(1000.0f),
      f(0.98f), 3000000, 3000000, 65536, f(2.5f), f(150000.0f), 400, 15, f(0.15f), f(0.10f), f(0.05f), f(0.02f),
      f(2.2f), f(30000.0f), f(1.8f), f(20000.0f), f(1.4f), f(10000.0f), f(1.1f), f(3000.0f), f(1.4f), f(1.2f),
      f(0.9f), f(20.0f), f(0.98f), f(10.0f), f(1.0f), f(0.0f), f(1.02f), f(20.0f), f(1.1f), f(40.0f), f(1.3f),
      f(50.0f)};
  const NetChannelParams defaults;
  uint32_t words[49];
  std::memcpy(words, &defaults, sizeof words);
  for (int i = 0; i < 49; ++i) EXPECT_EQ(words[i], expected[i]) << "word " << i + 1;

  NetChannelParams changed;
  changed.dropTimeoutSec = 5;
  Ref<NetChannelBasic> channel = new NetChannelBasic();
  // Setting parameters through one channel changes what the global getter reports, so the defaults
  // have to be restored before other tests run.
  channel->SetParams(changed);
  EXPECT_EQ(GetNetChannelParams().dropTimeoutSec, 5u);
  SetNetChannelParams(defaults);
  EXPECT_EQ(GetNetChannelParams().dropTimeoutSec, 90u);
}

TEST_F(NetChannelBasicTest, FirstDatagramOfAFreshPair) {
  NetWire wire;
  nettest::NewMessage(wire.a, 0)->Send(false);
  std::vector<Datagram> sent = NetWire::SendAll(*wire.a);
  ASSERT_EQ(sent.size(), 1u);
  // Serials start at 1. With nothing received yet the acknowledgement serial already reads 1, so
  // it is the empty bit mask that says nothing is acknowledged.
  EXPECT_EQ(nettest::SerialOf(sent[0]), 1u);
  EXPECT_EQ(nettest::AckSerialOf(sent[0]), 1u);
  EXPECT_EQ(nettest::AckBitsOf(sent[0]), 0u);
  EXPECT_EQ(nettest::Control2Of(sent[0]), 0u);
  EXPECT_EQ(NetDatagram::CheckReceived(sent[0].data(), sent[0].size()), NetDatagram::Check::Accepted);
}

TEST_F(NetChannelBasicTest, InitAndAddressChangesGoThroughThePeer) {
  Ref<nettest::TestNetPeer> peer = new nettest::TestNetPeer();
  uint8_t one[NetAddressSize], two[NetAddressSize];
  nettest::MakeAddress(one, 5, 2000);
  nettest::MakeAddress(two, 6, 2000);
  Ref<NetChannelBasic> first = new NetChannelBasic();
  Ref<NetChannelBasic> second = new NetChannelBasic();
  // Result 1 means success and 2 means another channel holds the address. Result 0 means the call
  // does not apply: no peer, a channel that is already open, or an address change on one that is
  // not open.
  EXPECT_EQ(first->Init(nullptr, one), 0);
  EXPECT_EQ(first->Init(peer, one), 1);
  EXPECT_EQ(first->Init(peer, one), 0); // already open
  EXPECT_EQ(second->Init(peer, one), 2); // the address is taken
  EXPECT_FALSE(second->IsOpen());
  EXPECT_EQ(second->ChangeAddress(two), 0);
  // This move releases the first address, which is what lets the second channel open there on the
  // next call.
  EXPECT_EQ(first->ChangeAddress(two), 1);
  EXPECT_EQ(second->Init(peer, one), 1);
  EXPECT_EQ(first->ChangeAddress(one), 2); // refused: open but unregistered
  EXPECT_TRUE(first->IsOpen());
  // The refused move also cost the first channel its place at the address it was leaving, so the
  // one registration left belongs to the second channel.
  EXPECT_EQ(peer->Registered(), 1u);
  // The third default parameter word is 1490; 1438 is that less 24 and 28, the same overhead the
  // queue byte count adds to a message's data.
  EXPECT_EQ(first->GetMaxMessageData(), 1438u);

  char text[NetChannel::StateTextSize];
  second->GetStateText(text, sizeof text);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // ignores the fields after the serial.
  EXPECT_EQ(std::string(text).rfind("NetChannelBasic: 10.0.0.1:2302 <-> 10.0.0.5:2000,timeout=1000ms,ctrl=0,serial=1,", 0), 0u)
      << text;
  EXPECT_NE(std::string(text).find("now=1000000000,lastMsgArrival=1000000000,"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find("actLatency=0.00ms,goodAckBandwidth=31kb"), std::string::npos) << text;
  // Twenty bytes hold 19 characters and the terminator, so the text must be cut right after "10"
  // and still end properly.
  char shortText[20];
  second->GetStateText(shortText, sizeof shortText);
  EXPECT_STREQ(shortText, "NetChannelBasic: 10");
  first->Close();
  second->Close();
  EXPECT_EQ(peer->Registered(), 0u);
}

TEST_F(NetChannelBasicTest, WindowCarriesAGapAndTheSenderMarksItLost) {
  NetWire wire;
  EventLog acknowledged;
  acknowledged.answer = 11;
  // Odd serials are registered with 12 and even ones with 11; the list of acknowledged serials
  // below contains both kinds.
  for (int i = 0; i < 12; ++i) {
    Ref<NetMessage> m = nettest::NewMessage(wire.a, 0);
    m->SetCallback(&EventLog::Note, i % 2 ? 11 : 12, &acknowledged);
    m->Send(false);
  }
  for (const Datagram &d : NetWire::SendAll(*wire.a))
    if (nettest::SerialOf(d) != 11) wire.ToB(d);

  // Acknowledgements travel in the headers of ordinary datagrams, so B is given something to send
  // before its answer can be read.
  nettest::NewMessage(wire.b, 0)->Send(false);
  nettest::NewMessage(wire.b, 0)->Send(false);
  std::vector<Datagram> answers = NetWire::SendAll(*wire.b);
  ASSERT_GE(answers.size(), 2u);
  for (const Datagram &d : answers) {
    EXPECT_EQ(nettest::AckSerialOf(d), 12u);
    // Bit 0 stands for the acknowledged serial 12 and each higher bit for the serial one lower.
    // 0xFFD has only bit 1 clear within its twelve bits, which is the dropped serial 11.
    EXPECT_EQ(nettest::AckBitsOf(d), 0x00000FFDu);
    EXPECT_EQ(nettest::Control2Of(d), 0u);
  }
  // One answer is enough, because each window covers all twelve serials. A gap below the newest
  // acknowledged serial counts as a loss at once, without waiting for a timeout.
  wire.ToA(answers[0]);
  std::vector<uint32_t> heard = acknowledged.SerialsOf(NetMessageAcknowledged);
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
  EXPECT_EQ(Access::Lost(*wire.a), (std::vector<uint32_t>{11}));
  EXPECT_TRUE(Access::InFlight(*wire.a).empty());
  // The departure time of a lost message can still be looked up and equals the unmoved clock,
  // while a serial that was never sent gives 0.
  EXPECT_EQ(wire.a->GetDepartureTime(11), nettest::Now());
  EXPECT_EQ(wire.a->GetDepartureTime(99), 0u);
}

TEST_F(NetChannelBasicTest, SerialAfterTheLastIsOne) {
  NetWire wire;
  Access::SetNextSerial(*wire.a, 0xFFFFFFFFu);
  nettest::NewMessage(wire.a, 0)->Send(false);
  nettest::NewMessage(wire.a, 0)->Send(false);
  std::vector<Datagram> sent = NetWire::SendAll(*wire.a);
  ASSERT_EQ(sent.size(), 2u);
  // The counter wraps from 0xFFFFFFFF to 1 and skips 0, so no message goes out with serial 0.
  EXPECT_EQ(nettest::SerialOf(sent[0]), 0xFFFFFFFFu);
  EXPECT_EQ(nettest::SerialOf(sent[1]), 1u);
}

TEST_F(NetChannelBasicTest, UnacknowledgedGuaranteedMessageIsResentWithGrowingWaits) {
  NetWire wire;
  // Four plain messages use up serials 1 to 4, so the guaranteed message under test gets 5.
  for (int i = 0; i < 4; ++i) nettest::NewMessage(wire.a, 0)->Send(false);
  ASSERT_EQ(NetWire::SendAll(*wire.a).size(), 4u);
  EventLog log;
  Ref<NetMessage> g = nettest::NewMessage(wire.a, MSG_GUARANTEED);
  g->SetCallback(&EventLog::Note, 9, &log);
  g->Send(false);
  std::vector<Datagram> first = NetWire::SendAll(*wire.a);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(nettest::SerialOf(first[0]), 5u);
  EXPECT_EQ(log.SerialsOf(NetMessageSent), (std::vector<uint32_t>{5}));

  // Each wait grows by one second and stays at seven seconds from the seventh resend on. The wait
  // counts from the latest departure, so the extra 60 ms of one round does not add up into the
  // next.
  const uint64_t waits[] = {1000000, 2000000, 3000000, 4000000, 5000000, 6000000, 7000000, 7000000, 7000000};
  for (uint64_t wait : waits) {
    // At exactly the nominal wait nothing may be due; 60 ms later the message must be. The first
    // resend therefore falls after 1.00 s and no later than 1.06 s.
    nettest::Advance(wait);
    wire.a->Tick();
    EXPECT_EQ(Access::UrgentCount(*wire.a), 0u) << "early after " << wait;
    nettest::Advance(60000);
    wire.a->Tick();
    ASSERT_EQ(Access::UrgentCount(*wire.a), 1u) << "late after " << wait;
    std::vector<Datagram> again = NetWire::SendAll(*wire.a);
    ASSERT_EQ(again.size(), 1u);
    // A resend keeps its serial, which lets the receiver recognise a repeat of something it
    // already has.
    EXPECT_EQ(nettest::SerialOf(again[0]), 5u);
    EXPECT_EQ(g->GetState(), NetMessageResent);
    EXPECT_EQ(log.entries.back().event, NetMessageResent);
  }
}

TEST_F(NetChannelBasicTest, DueResendsComeBackInCreationOrder) {
  NetWire wire;
  std::vector<Ref<NetMessage>> made;
  for (int i = 0; i < 3; ++i) made.push_back(nettest::NewMessage(wire.a, MSG_GUARANTEED));
  // Sending in reverse gives the last created message serial 1 and the first created serial 3, so
  // creation order and serial order disagree. The resends then come out as 3, 2, 1.
  for (int i = 2; i >= 0; --i) made[size_t(i)]->Send(false);
  ASSERT_EQ(NetWire::SendAll(*wire.a).size(), 3u);
  EXPECT_EQ(made[2]->GetSerial(), 1u);
  nettest::Advance(1100000);
  wire.a->Tick();
  std::vector<Datagram> again = NetWire::SendAll(*wire.a);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(nettest::SerialOf(again[0]), made[0]->GetSerial());
  EXPECT_EQ(nettest::SerialOf(again[1]), made[1]->GetSerial());
  EXPECT_EQ(nettest::SerialOf(again[2]), made[2]->GetSerial());
}

TEST_F(NetChannelBasicTest, OrderedMessageWaitsForItsPredecessor) {
  NetWire wire;
  EventLog delivered;
  wire.b->SetReceiveCallback(&EventLog::Note, &delivered);
  nettest::NewMessage(wire.a, 0)->Send(false);
  nettest::NewMessage(wire.a, 0)->Send(false);
  ASSERT_EQ(NetWire::SendAll(*wire.a).size(), 2u);
  Ref<NetMessage> first = nettest::NewMessage(wire.a, MSG_GUARANTEED, 8, 'A');
  first->Send(false);
  Ref<NetMessage> second = nettest::NewMessage(wire.a, 0, 8, 'B');
  // Called before Send, since the predecessor's serial has to be in the header when the datagram
  // leaves. It also turns a message created without flags into an ordered, guaranteed one, as the
  // flag check below shows.
  second->OrderAfterLast();
  EXPECT_EQ(second->GetPredecessor(), first.GetRef());
  second->Send(false);
  std::vector<Datagram> sent = NetWire::SendAll(*wire.a);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(nettest::SerialOf(sent[0]), 3u);
  EXPECT_EQ(nettest::FlagsOf(sent[1]) & (MSG_ORDERED | MSG_GUARANTEED), MSG_ORDERED | MSG_GUARANTEED);
  // For an ordered message the second control word holds the predecessor's serial, here 3 for the
  // message carrying 'A'.
  EXPECT_EQ(nettest::Control2Of(sent[1]), 3u);

  // The successor arrives first and is parked, not delivered. The arrival of its predecessor then
  // releases both within one call, in order.
  wire.ToB(sent[1]);
  EXPECT_TRUE(delivered.entries.empty());
  EXPECT_EQ(Access::WaitingCount(*wire.b), 1u);
  wire.ToB(sent[0]);
  ASSERT_EQ(delivered.entries.size(), 2u);
  EXPECT_EQ(delivered.entries[0].firstByte, 'A');
  EXPECT_EQ(delivered.entries[1].firstByte, 'B');
  EXPECT_EQ(delivered.entries[1].event, NetMessageReceived);
  EXPECT_EQ(Access::WaitingCount(*wire.b), 0u);

  // A predecessor already delivered: at once.
  Ref<NetMessage> third = nettest::NewMessage(wire.a, 0, 8, 'C');
  third->OrderAfterLast();
  EXPECT_EQ(third->GetControl2(), 4u); // the last guaranteed one
  third->Send(false);
  for (const Datagram &d : NetWire::SendAll(*wire.a)) wire.ToB(d);
  ASSERT_EQ(delivered.entries.size(), 3u);
  EXPECT_EQ(delivered.entries[2].firstByte, 'C');
}

TEST_F(NetChannelBasicTest, HostileOrderedMessagesAreNeverParkedForGood) {
  NetWire wire;
  EventLog delivered;
  wire.b->SetReceiveCallback(&EventLog::Note, &delivered);
  // A predecessor not below its own serial: delivered at once.
  wire.ToB(MakeDatagram(4, MSG_GUARANTEED | MSG_ORDERED, 50));
  EXPECT_EQ(delivered.SerialsOf(NetMessageReceived), (std::vector<uint32_t>{4}));
  EXPECT_EQ(wire.b->GetBadDatagrams(), 1u);

  // Parked under 10; the window moves past 10 and the chain comes out in
  // chain order (the latest parked first).
  wire.ToB(MakeDatagram(20, MSG_GUARANTEED | MSG_ORDERED, 10));
  wire.ToB(MakeDatagram(21, MSG_GUARANTEED | MSG_ORDERED, 10));
  // Two messages are parked and the count is 1, because it counts chains, one for each awaited
  // predecessor, and both wait for serial 10.
  EXPECT_EQ(Access::WaitingCount(*wire.b), 1u);
  wire.ToB(MakeDatagram(70000, 0));
  // The lower edge becomes 70000 - 65536 + 4096 = 8560. Serial 10 now lies below it and can no
  // longer be waited for, so its chain is released ahead of 70000 itself.
  EXPECT_EQ(Access::LowestReceived(*wire.b), 70000u - 65536 + 4096);
  EXPECT_EQ(Access::WaitingCount(*wire.b), 0u);
  EXPECT_EQ(delivered.SerialsOf(NetMessageReceived), (std::vector<uint32_t>{4, 21, 20, 70000}));
  EXPECT_EQ(wire.b->GetBadDatagrams(), 1u);

  // A serial the received mask cannot hold is refused, repeats and all,
  // so nothing parks again and again.
  Datagram far = MakeDatagram(0xFFFFFFF0u, MSG_GUARANTEED | MSG_ORDERED, 70001);
  for (int i = 0; i < 3; ++i) wire.ToB(far);
  EXPECT_EQ(Access::WaitingCount(*wire.b), 0u);
  // One bad datagram from before plus three refusals makes 4; each repeat is counted again, and
  // none is delivered or parked.
  EXPECT_EQ(wire.b->GetBadDatagrams(), 4u);
  EXPECT_EQ(delivered.entries.size(), 4u);
}

TEST_F(NetChannelBasicTest, DuplicatesAreDeliveredOnceAndAcknowledgedAgain) {
  NetWire wire;
  EventLog delivered;
  wire.b->SetReceiveCallback(&EventLog::Note, &delivered);
  Datagram g = MakeDatagram(1, MSG_GUARANTEED);
  wire.ToB(g);
  for (uint32_t s = 2; s <= 100; ++s) wire.ToB(MakeDatagram(s, 0));
  // Sends n plain messages from B purely to obtain n datagrams, whose headers show the
  // acknowledgement windows B has pending, in the order it sends them.
  auto windows = [&](int n) {
    for (int i = 0; i < n; ++i) nettest::NewMessage(wire.b, 0)->Send(false);
    return NetWire::SendAll(*wire.b);
  };
  // Uses up the windows left by the first hundred arrivals, so that those seen after the repeat
  // are caused by the repeat alone.
  std::vector<Datagram> drained = windows(6);
  EXPECT_EQ(nettest::AckSerialOf(drained.back()), 100u);
  wire.ToB(g);
  EXPECT_EQ(delivered.SerialsOf(NetMessageReceived).size(), 100u);
  // The repeat asks for two more windows that carry serial 1.
  std::vector<Datagram> again = windows(3);
  ASSERT_EQ(again.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(nettest::AckSerialOf(again[size_t(i)]), 64u);
    // Without an ordered predecessor or a ping answer, the second control word extends the window
    // to 64 serials. With 64 as the newest, the first mask covers 64 to 33 and this one 32 to 1,
    // so its top bit is serial 1.
    EXPECT_EQ(nettest::Control2Of(again[size_t(i)]), 0xFFFFFFFFu);
  }
  EXPECT_EQ(nettest::AckSerialOf(again[2]), 100u);

  // Duplicates older than the ring go to the re-acknowledgement ring,
  // which keeps seven.
  wire.ToB(MakeDatagram(2000, 0));
  // Eight duplicates arrive for seven places. Serials 2 to 8 are kept and come out oldest first;
  // serial 9 finds the ring full and gets no window of its own.
  for (uint32_t s = 2; s <= 9; ++s) wire.ToB(MakeDatagram(s, 0));
  EXPECT_EQ(Access::ReackCount(*wire.b), 7u);
  std::vector<Datagram> reacks = windows(8);
  ASSERT_GE(reacks.size(), 8u);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(nettest::AckSerialOf(reacks[i]), i + 2);
  EXPECT_NE(nettest::AckSerialOf(reacks[7]), 9u);
}

TEST_F(NetChannelBasicTest, ExpiredMessageIsDroppedUnsent) {
  NetWire wire;
  EventLog log;
  Ref<NetMessage> m = nettest::NewMessage(wire.a, 0);
  m->SetTimeToLive(100000);
  m->SetCallback(&EventLog::Note, 9, &log);
  m->Send(false);
  // One microsecond past the time to live is too late, while the second half shows that exactly
  // 100000 is still in time. The check happens when the message is picked for sending, and the
  // callback hears of the expiry.
  nettest::Advance(100001);
  EXPECT_TRUE(NetWire::SendAll(*wire.a).empty());
  EXPECT_EQ(m->GetState(), NetMessageExpired);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].event, NetMessageExpired);

  Ref<NetMessage> fresh = nettest::NewMessage(wire.a, 0);
  fresh->SetTimeToLive(100000);
  fresh->Send(false);
  nettest::Advance(100000);
  EXPECT_EQ(NetWire::SendAll(*wire.a).size(), 1u);
}

TEST_F(NetChannelBasicTest, CensusHoldsBackTheLowerQueues) {
  struct Case {
    uint32_t urgent;
    uint32_t guaranteed;
    bool sendsGuaranteed;
    bool sendsPlain;
  };
  // Each limit is tried on both sides. More than 64 urgent messages hold back guaranteed and plain
  // ones alike; more than 24 guaranteed messages hold back only the plain ones.
  const Case cases[] = {{65, 0, false, false}, {64, 0, true, true}, {0, 25, true, false}, {0, 24, true, true}};
  for (const Case &c : cases) {
    NetWire wire;
    nettest::NewMessage(wire.a, MSG_GUARANTEED)->Send(false);
    SendCensus census;
    census.urgentMessages = c.urgent;
    census.guaranteedMessages = c.guaranteed;
    EXPECT_EQ(wire.a->PrepareToSend(&census), c.sendsGuaranteed) << c.urgent << " " << c.guaranteed;
    // A prepared message must be finished before the next PrepareToSend, which refuses to run
    // while one is held. Where the census blocked the guaranteed message there is nothing to
    // finish.
    if (wire.a->GetPrepared()) {
      wire.a->StampDeparture(0);
      wire.a->AfterSend();
    }
    nettest::NewMessage(wire.a, 0)->Send(false);
    EXPECT_EQ(wire.a->PrepareToSend(&census), c.sendsPlain) << c.urgent << " " << c.guaranteed;
  }
  // A census too small to read counts nothing.
  NetWire wire;
  nettest::NewMessage(wire.a, MSG_GUARANTEED)->Send(false);
  SendCensus small;
  // The size field tells CountQueued how much of the structure the caller has. At 20 it must leave
  // the counters alone and not write a partial result.
  small.size = 20;
  wire.a->CountQueued(&small);
  EXPECT_EQ(small.channels, 0u);
  SendCensus full;
  wire.a->CountQueued(&full);
  EXPECT_EQ(full.channels, 1u);
  EXPECT_EQ(full.guaranteedMessages, 1u);
  EXPECT_EQ(full.channelsWithUrgent, 0u);
}

TEST_F(NetChannelBasicTest, PrepareWithAMessageHeldKeepsIt) {
  testsupport::DebugCapture capture;
  NetWire wire;
  nettest::NewMessage(wire.a, 0)->Send(false);
  nettest::NewMessage(wire.a, 0)->Send(false);
  ASSERT_TRUE(wire.a->PrepareToSend(nullptr));
  Ref<NetMessage> held = wire.a->GetPrepared();
  // A second call may not replace the held message, since that message would then never leave. It
  // reports the failed assertion to the debug output and returns false.
  EXPECT_FALSE(wire.a->PrepareToSend(nullptr));
  EXPECT_TRUE(capture.Has("El/Network/netchannel(")) << capture.Text();
  EXPECT_TRUE(capture.Has("Assertion failed '!prepared'")) << capture.Text();
  EXPECT_EQ(wire.a->GetPrepared(), held.GetRef());
  uint32_t c1, b1, c2, b2;
  wire.a->GetQueueInfo(c1, b1, c2, b2);
  EXPECT_EQ(c1, 1u);
  // Only the message still queued is counted, not the held one: 24 header bytes, 8 data bytes and
  // 28 more make 60.
  EXPECT_EQ(b1, 24u + 8 + 28);
}

TEST_F(NetChannelBasicTest, TimedOutAfterQuietPeriods) {
  NetWire wire;
  // The limit is the default 90 seconds and is exclusive: exactly 90 s of silence is still alive,
  // one microsecond more is not.
  nettest::Advance(90000000);
  EXPECT_FALSE(wire.a->IsTimedOut());
  nettest::Advance(1);
  EXPECT_TRUE(wire.a->IsTimedOut());

  NetWire fresh;
  // An arrival at 89 s restarts the period, so this channel lasts until 179 s after its creation.
  nettest::Advance(89000000);
  fresh.ToA(MakeDatagram(1, 0));
  nettest::Advance(90000000);
  EXPECT_FALSE(fresh.a->IsTimedOut());
  nettest::Advance(1);
  EXPECT_TRUE(fresh.a->IsTimedOut());
}

TEST_F(NetChannelBasicTest, PingIsAnsweredByAQueuedMessage) {
  NetWire wire;
  // A ping left just now: no keep-alive is due when the ping comes in.
  nettest::Advance(1);
  wire.b->KeepAlive(0);
  ASSERT_EQ(NetWire::SendAll(*wire.b).size(), 1u);
  Ref<NetMessage> plain = nettest::NewMessage(wire.b, 0);
  plain->Send(false);
  wire.ToB(MakeDatagram(7, MSG_PING));
  // No new message is made for the answer. The plain message already waiting gets the pong flag
  // and moves to the urgent queue, so the answer leaves first.
  EXPECT_EQ(Access::UrgentCount(*wire.b), 1u);
  EXPECT_EQ(Access::NonGuaranteedCount(*wire.b), 0u);
  ASSERT_EQ(Access::UrgentHead(*wire.b), plain.GetRef());
  EXPECT_TRUE(plain->GetFlags() & MSG_PONG);
  nettest::Advance(1234);
  std::vector<Datagram> sent = NetWire::SendAll(*wire.b);
  ASSERT_GE(sent.size(), 1u);
  EXPECT_EQ(nettest::AckSerialOf(sent[0]), 7u);
  // In a ping answer the second control word holds how long the ping waited at this end, here the
  // 1234 microseconds just advanced, so the mask is limited to the first 32 bits.
  EXPECT_EQ(nettest::Control2Of(sent[0]), 1234u);
  EXPECT_EQ(nettest::AckBitsOf(sent[0]), 1u);
}

TEST_F(NetChannelBasicTest, KeepAliveOnAQuietChannel) {
  NetWire wire;
  const uint32_t interval = Access::PingInterval(*wire.a);
  nettest::Advance(1);
  const uint64_t t = Access::LastMsgDeparture(*wire.a) + interval + 1;
  wire.a->KeepAlive(t);
  ASSERT_EQ(Access::UrgentCount(*wire.a), 1u);
  NetMessage *keepAlive = Access::UrgentHead(*wire.a);
  EXPECT_EQ(keepAlive->GetDataLength(), 0);
  EXPECT_EQ(keepAlive->GetFlags(), MSG_INTERNAL | MSG_PING);
  // Both times move when the keep-alive is queued, not when it leaves; otherwise the next call
  // would find the channel still quiet and queue another.
  EXPECT_EQ(Access::LastPingDeparture(*wire.a), t);
  EXPECT_EQ(Access::LastMsgDeparture(*wire.a), t);

  wire.a->KeepAlive(t + interval - 1); // not due
  EXPECT_EQ(Access::LastMsgDeparture(*wire.a), t);
  // The interval counts from the last keep-alive and is inclusive. The waiting message is enough,
  // so the queue stays at one, and the ping time stays put because a new ping is not due yet.
  wire.a->KeepAlive(t + interval);
  EXPECT_EQ(Access::UrgentCount(*wire.a), 1u);
  EXPECT_EQ(Access::LastMsgDeparture(*wire.a), t + interval);
  EXPECT_EQ(Access::LastPingDeparture(*wire.a), t);
  // Just over three seconds after the last ping a new one is due, again without a second message
  // in the queue.
  wire.a->KeepAlive(t + 3000001);
  EXPECT_EQ(Access::UrgentCount(*wire.a), 1u);
  EXPECT_EQ(Access::LastPingDeparture(*wire.a), t + 3000001);

  // The receiver takes it in and delivers nothing.
  EventLog delivered;
  wire.b->SetReceiveCallback(&EventLog::Note, &delivered);
  for (const Datagram &d : NetWire::SendAll(*wire.a)) wire.ToB(d);
  EXPECT_TRUE(delivered.entries.empty());
}

TEST_F(NetChannelBasicTest, AckCarrierWritesTheReceivedMask) {
  NetWire wire;
  Ref<NetMessage> empty = nettest::NewMessage(wire.a, 0, 40);
  // With nothing received the carrier still holds a valid header: one bit, starting at serial 1,
  // with an empty bitmap.
  Access::MarkAckCarrier(*wire.a, empty);
  EXPECT_TRUE(empty->GetFlags() & MSG_INTERNAL);
  const uint8_t *p = empty->GetData();
  EXPECT_EQ(NetDatagram::ReadU32(p), NET_ACK_MAGIC);
  EXPECT_EQ(NetDatagram::ReadU32(p + 8), 1u);
  EXPECT_EQ(NetDatagram::ReadU32(p + 12), 1u);
  EXPECT_EQ(NetDatagram::ReadU32(p + 16), 0u);

  for (uint32_t s = 3; s <= 40; ++s) Access::Received(*wire.a).Set(s);
  Ref<NetMessage> m = nettest::NewMessage(wire.a, 0, 40, 0x77);
  Access::MarkAckCarrier(*wire.a, m);
  p = m->GetData();
  // The third word is the bitmap's length in bits and the fourth its first serial. Bit 0 is serial
  // 1, so 3 to 32 give 0xFFFFFFFC, and 33 to 40 fill the low eight bits of the next word.
  const uint32_t words[] = {NET_ACK_MAGIC, 0, 64, 1, 0xFFFFFFFCu, 0x000000FFu};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(NetDatagram::ReadU32(p + 4 * i), words[i]) << i;

  // Ten bytes cannot hold the four header words, so the payload is zeroed entirely. The 0x77 fill
  // would reveal any byte left untouched.
  Ref<NetMessage> shortOne = nettest::NewMessage(wire.a, 0, 10, 0x77);
  Access::MarkAckCarrier(*wire.a, shortOne);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(shortOne->GetData()[i], 0);

  // The payload's bitmap acknowledges at the other end.
  EventLog acknowledged;
  for (int i = 0; i < 3; ++i) {
    Ref<NetMessage> sent = nettest::NewMessage(wire.b, 0);
    sent->SetCallback(&EventLog::Note, 12, &acknowledged);
    sent->Send(false);
  }
  ASSERT_EQ(NetWire::SendAll(*wire.b).size(), 3u);
  Datagram carrier = MakeDatagram(1, MSG_INTERNAL, 0, 20);
  // The bitmap word is 5, with bits 0 and 2 set, so serials 1 and 3 are acknowledged and the gap
  // between them marks 2 as lost.
  const uint8_t payload[20] = {0x12, 0xC2, 0x8A, 0xB1, 0, 0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0, 0x05, 0, 0, 0};
  std::memcpy(carrier.data() + 24, payload, sizeof payload);
  // Stamped after the payload is in place, because the checksum has to match the bytes just
  // written.
  NetDatagram::StampCrc(carrier.data());
  wire.ToB(carrier);
  EXPECT_EQ(acknowledged.SerialsOf(NetMessageAcknowledged), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(Access::Lost(*wire.b), (std::vector<uint32_t>{2}));
}

TEST_F(NetChannelBasicTest, BroadcastChannelKeepsNoSequence) {
  Ref<nettest::TestNetPeer> peer = new nettest::TestNetPeer();
  Ref<NetChannelBasic> broadcast = new NetChannelBasic(true);
  uint8_t any[NetAddressSize];
  nettest::MakeAddress(any, 255, 0);
  EXPECT_EQ(broadcast->Init(peer, any), 1);
  // Opening succeeds without taking an address at the peer, unlike an ordinary channel.
  EXPECT_EQ(peer->Registered(), 0u);
  EXPECT_TRUE(broadcast->IsBroadcast());
  EventLog delivered;
  broadcast->SetReceiveCallback(&EventLog::Note, &delivered);
  Datagram d = MakeDatagram(3, MSG_GUARANTEED | MSG_PING);
  // The same guaranteed serial is delivered both times, since without a sequence there is nothing
  // to recognise a repeat by. The ping flag must not queue an answer either, which the urgent
  // count below also covers.
  broadcast->ProcessDatagram(d.data(), any);
  broadcast->ProcessDatagram(d.data(), any);
  EXPECT_EQ(delivered.entries.size(), 2u);
  broadcast->KeepAlive(nettest::Now() + 100000000);
  EXPECT_EQ(Access::UrgentCount(*broadcast), 0u);
  broadcast->Close();
}

TEST_F(NetChannelBasicTest, OversizedMessageIsRefused) {
  struct Case {
    uint16_t flags;
    int index;
    const char *text;
  };
  const Case cases[] = {{0, 3, "BAD: Packet Size Overflow!"}, {MSG_VOICE, 4, "BAD: Voice Packet Size Overflow!"}};
  for (const Case &c : cases) {
    // The diagnostics outlive each case, so they are cleared first; otherwise a text left by an
    // earlier case could satisfy the check.
    GVoiceTopologyDiagnostics().Reset();
    NetWire wire;
    EventLog log;
    // 1439 is one byte over the channel's limit and 1438 exactly at it. The refused message never
    // enters a queue and its callback hears nothing; the refusal shows only in the diagnostics
    // slot for its kind.
    Ref<NetMessage> big = nettest::NewMessage(wire.a, c.flags, 1439);
    big->SetCallback(&EventLog::Note, 9, &log);
    big->Send(false);
    EXPECT_STREQ(GVoiceTopologyDiagnostics().Snapshot().issues[c.index], c.text);
    EXPECT_TRUE(NetWire::SendAll(*wire.a).empty());
    EXPECT_TRUE(log.entries.empty());
    nettest::NewMessage(wire.a, c.flags, 1438)->Send(false);
    EXPECT_EQ(NetWire::SendAll(*wire.a).size(), 1u);
  }
  GVoiceTopologyDiagnostics().Reset();
}

TEST_F(NetChannelBasicTest, CallbackMayReleaseTheChannel) {
  Ref<nettest::TestNetPeer> peer = new nettest::TestNetPeer();
  uint8_t address[NetAddressSize];
  nettest::MakeAddress(address, 9, 2400);
  struct Owner {
    Ref<NetChannelBasic> channel;
    int heard = 0;
    static int32_t Drop(NetMessage *, int32_t event, void *context) {
      auto *owner = static_cast<Owner *>(context);
      ++owner->heard;
      owner->channel->Close();
      // Drops the owner's reference while ProcessDatagram is still on the stack, so the channel
      // must keep itself alive until the callback has returned.
      owner->channel.Free();
      return event;
    }
  } owner;
  owner.channel = new NetChannelBasic();
  ASSERT_EQ(owner.channel->Init(peer, address), 1);
  owner.channel->SetReceiveCallback(&Owner::Drop, &owner);
  // The call goes through a plain pointer because the callback empties the owner's reference
  // midway. The pointer holds no reference of its own and must not be used after the call.
  NetChannelBasic *raw = owner.channel;
  Datagram d = MakeDatagram(1, MSG_GUARANTEED);
  raw->ProcessDatagram(d.data(), address);
  EXPECT_EQ(owner.heard, 1);
  EXPECT_TRUE(owner.channel.IsNull());
}

TEST_F(NetChannelBasicTest, ReceiveCallbackRecordsChooseByFlags) {
  NetWire wire;
  EventLog fallback, voice;
  wire.b->SetReceiveCallback(&EventLog::Note, &fallback);
  NetReceiveCallbackRecord record{MSG_VOICE, MSG_VOICE, &EventLog::Note, &voice};
  wire.b->AddReceiveCallback(record);
  wire.b->AddReceiveCallback(record); // replaces, does not add
  wire.ToB(MakeDatagram(1, MSG_VOICE));
  wire.ToB(MakeDatagram(2, 0));
  EXPECT_EQ(voice.SerialsOf(NetMessageReceived), (std::vector<uint32_t>{1}));
  EXPECT_EQ(fallback.SerialsOf(NetMessageReceived), (std::vector<uint32_t>{2}));
  // One removal is enough although the record was added twice, which confirms that the second add
  // replaced the first. From here on voice messages go to the fallback.
  EXPECT_TRUE(wire.b->RemoveReceiveCallback(record));
  EXPECT_FALSE(wire.b->RemoveReceiveCallback(record));
  // A message flagged as needing no acknowledgement is not checked for repeats, so serial 3 is
  // delivered twice.
  wire.ToB(MakeDatagram(3, MSG_VOICE | MSG_NO_ACK));
  wire.ToB(MakeDatagram(3, MSG_VOICE | MSG_NO_ACK));
  EXPECT_EQ(fallback.SerialsOf(NetMessageReceived), (std::vector<uint32_t>{2, 3, 3}));
}

TEST_F(NetChannelBasicTest, ResendInfoAndCancel) {
  NetWire wire;
  EventLog log;
  for (int i = 0; i < 2; ++i) nettest::NewMessage(wire.a, MSG_GUARANTEED)->Send(false);
  ASSERT_EQ(NetWire::SendAll(*wire.a).size(), 2u);
  nettest::Advance(500);
  NetResendInfo info;
  EXPECT_TRUE(wire.a->GetResendInfo(info));
  EXPECT_EQ(info.unacknowledged, 2u);
  EXPECT_EQ(info.meanAge, 500u);
  // The span covers serials 0, 1 and 2, while only the two messages sent are unacknowledged, each
  // 500 microseconds old.
  EXPECT_EQ(info.trackedSpan, 3u); // tracking starts at serial 0
  for (int i = 0; i < 3; ++i) {
    Ref<NetMessage> m = nettest::NewMessage(wire.a, i == 0 ? MSG_URGENT : 0);
    m->SetCallback(&EventLog::Note, 9, &log);
    m->Send(false);
  }
  wire.a->CancelAllMessages();
  // Only the three queued messages have this callback, one urgent and two plain, so the count
  // shows that both queues were emptied. The two in flight are not part of it.
  EXPECT_EQ(log.SerialsOf(NetMessageCancelled).size(), 3u);
  EXPECT_TRUE(NetWire::SendAll(*wire.a).empty());
  // Cancelling also forgets the last guaranteed message, so no later message can be ordered after
  // a cancelled one.
  EXPECT_EQ(wire.a->GetLastGuaranteed(false), nullptr);
}

// A receive callback that notes the index each message carries in its first
// four bytes, into the vector of the context.
int32_t NoteReceivedIndex(NetMessage *m, int32_t event, void *context) {
  uint32_t index;
  // Copied bytewise because the payload need not be aligned for a 32-bit read. The message must
  // carry at least four bytes, as both users of this callback ensure.
  std::memcpy(&index, m->GetData(), 4);
  static_cast<std::vector<uint32_t> *>(context)->push_back(index);
  return event;
}

TEST_F(NetChannelBasicTest, LossSoakDeliversEverythingOnceInOrder) {
  NetWire wire;
  std::vector<uint32_t> order;
  wire.b->SetReceiveCallback(&NoteReceivedIndex, &order);
  for (uint32_t i = 0; i < 1000; ++i) {
    Ref<NetMessage> m = GlobalMessagePool()->NewMessage(4, wire.a);
    m->SetData(&i, 4);
    m->ChangeFlags(0, MSG_GUARANTEED);
    // Chains each message to the one before it, so a single loss holds back everything behind it
    // until the resend arrives.
    m->OrderAfterLast();
    m->Send(false);
  }
  // The fixed seed makes the same datagrams get lost on each run, so a failure can be repeated.
  std::mt19937 random(419);
  auto halfLost = [&](const Datagram &) { return (random() & 1) != 0; };
  // The bound of 20000 steps, 200 simulated seconds, turns a stalled channel into a failed size
  // check instead of an endless loop.
  for (int step = 0; step < 20000 && order.size() < 1000; ++step) {
    nettest::Advance(10000);
    wire.a->Tick();
    wire.b->Tick();
    // B queues no messages of its own here, so keep-alives give it datagrams whose headers can
    // carry acknowledgements back to A.
    wire.a->KeepAlive(0);
    wire.b->KeepAlive(0);
    wire.Pump(halfLost, halfLost);
  }
  ASSERT_EQ(order.size(), 1000u);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(order[i], i);
  // Retire everything in flight, with a loss-free wire.
  for (int step = 0; step < 2000; ++step) {
    nettest::Advance(10000);
    wire.a->Tick();
    wire.b->Tick();
    wire.Pump();
  }
  wire.a->CancelAllMessages();
  wire.b->CancelAllMessages();
  // Nothing is pumped in these ten simulated seconds. Ticks alone must clear the sent lists, and
  // the final count shows that no late resend was delivered twice.
  for (int step = 0; step < 1000; ++step) {
    nettest::Advance(10000);
    wire.a->Tick();
    wire.b->Tick();
  }
  EXPECT_EQ(order.size(), 1000u);
  EXPECT_EQ(Access::SentCount(*wire.a), 0u);
  EXPECT_EQ(Access::SentCount(*wire.b), 0u);
  EXPECT_EQ(Access::WaitingCount(*wire.a), 0u);
  EXPECT_EQ(Access::WaitingCount(*wire.b), 0u);
}

TEST_F(NetChannelBasicTest, UserThreadSendsWhileTheSocketSidePumps) {
  NetWire wire;
  // Filled by the receive callback, which runs inside Pump on the main thread. The sending thread
  // never touches it, so it needs no lock.
  std::vector<uint32_t> order;
  wire.b->SetReceiveCallback(&NoteReceivedIndex, &order);
  std::atomic<bool> done{false};
  std::thread user([&] {
    for (uint32_t i = 0; i < 500; ++i) {
      Ref<NetMessage> m = GlobalMessagePool()->NewMessage(4, wire.a);
      m->SetData(&i, 4);
      m->ChangeFlags(0, MSG_GUARANTEED);
      m->OrderAfterLast();
      m->Send(false);
    }
    done = true;
  });
  // The clock stands still while the user's thread runs.
  while (!done) wire.Pump();
  // The thread may queue its last messages after the final Pump has run, so the loop below drains
  // what is left. Joining first also means the clock is not moved while that thread is still
  // sending.
  user.join();
  for (int step = 0; step < 100 && order.size() < 500; ++step) {
    nettest::Advance(10000);
    wire.Pump();
  }
  ASSERT_EQ(order.size(), 500u);
  for (uint32_t i = 0; i < 500; ++i) ASSERT_EQ(order[i], i);
}

} // namespace

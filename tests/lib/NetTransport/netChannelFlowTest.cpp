/*
 * Checks how a channel measures latency, loss and rates, and how it turns them into a bandwidth
 * limit and paced sends. Two channels, a and b, sit on a simulated wire: datagrams are taken from
 * one with SendAll and handed over with ToA or ToB, and one that is not handed over is lost. The
 * clock moves when a test calls Advance, so intervals and results can be compared exactly. Access
 * reads and sets channel state that the public calls do not expose, which lets a test start from a
 * chosen situation.
 */
#include "lib/NetTransport/netChannel.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/lib/NetTransport/netChannelWire.hpp"

namespace {

using nettest::Datagram;
using nettest::MakeDatagram;
using nettest::NetWire;
using Access = NetChannelBasicTestAccess;

class NetChannelFlowTest : public nettest::NetChannelTest {
protected:
  // A ping from a, sent now; its serial.
  static uint32_t SendPing(NetWire &wire) {
    // The ping leaves last, after any keep-alive of the urgent queue.
    nettest::NewMessage(wire.a, MSG_PING)->Send(false);
    std::vector<Datagram> sent = NetWire::SendAll(*wire.a);
    EXPECT_FALSE(sent.empty());
    // Taking back of an empty vector would be undefined, so a failed send gives serial 0 and the
    // test goes on to report it.
    return sent.empty() ? 0 : nettest::SerialOf(sent.back());
  }
  // a pings, and the pong comes back after echo microseconds, of which it
  // waited hold at the other side.
  static void PingPong(NetWire &wire, uint32_t &pongSerial, uint32_t echo, uint32_t hold) {
    // The pong is built by hand and b takes no part. The latency sample is echo less hold: 250000
    // and 50000 give 200000. The pong serial is raised before use and kept by the caller, so a
    // later pong on the same wire gets a higher one.
    const uint32_t ping = SendPing(wire);
    nettest::Advance(echo);
    wire.ToA(MakeDatagram(++pongSerial, MSG_PONG, hold, 0, ping, 0));
  }
};

TEST_F(NetChannelFlowTest, FreshChannelStartsAtTheInitialBandwidthAndRisesInTheStartPhase) {
  NetWire wire;
  NetBandwidthInfo info;
  EXPECT_EQ(wire.a->GetBandwidthInfo(&info), 4000u);
  EXPECT_EQ(info.goodAckBandwidth, 4000u);
  EXPECT_EQ(info.ackRate, 4000u);
  EXPECT_EQ(info.stepIndex, 3u);
  EXPECT_EQ(int32_t(info.lossClass), 2);
  EXPECT_EQ(int32_t(info.latencyClass), 2);
  EXPECT_DOUBLE_EQ(Access::AckRate(*wire.a, 3000000), 4000.0);
  uint32_t last = 1, least = 0;
  EXPECT_EQ(wire.a->GetLatency(&last, &least), 0u);
  EXPECT_EQ(last, 0u);
  // Before the first sample the least latency starts at 800000, while the last and the smoothed
  // latency are 0.
  EXPECT_EQ(least, 800000u);
  EXPECT_EQ(wire.a->GetBandwidthInfo(nullptr), 4000u);

  // Single precision: 4000 x 1.3f + 50 is 5250 (5249.9998 in double).
  nettest::Advance(1000001);
  wire.a->Tick();
  EXPECT_EQ(wire.a->GetBandwidthInfo(nullptr), 5250u);
  nettest::Advance(1000001);
  wire.a->Tick();
  EXPECT_EQ(wire.a->GetBandwidthInfo(nullptr), 5600u); // 6874 capped at 1.4 x 4000
  nettest::Advance(1000000);
  wire.a->Tick(); // not more than a second
  // Exactly 1000000 us is not enough for an adjustment, so the time of the last one stays that of
  // the Tick before. This is why other steps advance by 1000001.
  EXPECT_EQ(Access::LastAdjustment(*wire.a), nettest::Now() - 1000000);
}

TEST_F(NetChannelFlowTest, LatencySamplesSetTheSmoothedLatencyAndTheTimeouts) {
  NetWire wire;
  uint32_t pong = 0;
  PingPong(wire, pong, 100000, 0);
  uint32_t last = 0;
  // The first sample becomes the smoothed latency as it is.
  EXPECT_EQ(wire.a->GetLatency(&last, nullptr), 100000u);
  EXPECT_EQ(last, 100000u);
  EXPECT_EQ(Access::ResendTimeout(*wire.a), 700000u);
  EXPECT_EQ(Access::PingInterval(*wire.a), 400000u);

  PingPong(wire, pong, 250000, 50000);
  // The new sample of 200000 counts for three tenths: 0.7 x 100000 + 0.3 x 200000 is 130000.
  EXPECT_EQ(wire.a->GetLatency(&last, nullptr), 130000u);
  EXPECT_EQ(last, 200000u);

  // A hold longer than the echo: only the pong's arrival is taken.
  PingPong(wire, pong, 1000, 5000);
  // As a 32-bit unsigned value 1000 - 5000 would wrap to more than an hour, so such a pong must
  // not become a sample.
  EXPECT_EQ(Access::LastPingArrival(*wire.a), nettest::Now());
  EXPECT_EQ(wire.a->GetLatency(&last, nullptr), 130000u);
  EXPECT_EQ(last, 200000u);

  Access::SetLatency(*wire.a, 1300000);
  // No pong arrives after the latency is set by hand, so the timeouts have to be derived by a
  // direct call.
  Access::DeriveTimeouts(*wire.a);
  EXPECT_EQ(Access::PingInterval(*wire.a), 2000000u);
  EXPECT_EQ(Access::ResendTimeout(*wire.a), 4000000u);
}

TEST_F(NetChannelFlowTest, LatencyClassesAgainstTheLeastLatency) {
  const NetChannelParams &params = GetNetChannelParams();
  // Checking the four limits first makes a changed parameter show here and not as a puzzling wrong
  // class below.
  auto limit = [&](int i) { return params.latencyLimit[i].factor * 50000.0f + params.latencyLimit[i].add; };
  EXPECT_EQ(limit(0), 140000.0f);
  EXPECT_EQ(limit(1), 110000.0f);
  EXPECT_EQ(limit(2), 80000.0f);
  EXPECT_EQ(limit(3), 58000.0f);
  struct Case {
    uint32_t sample;
    int32_t latencyClass;
  };
  // A limit has to be exceeded to count: 140001 is over the first and gives -2, while 140000 is
  // not and gives -1. At 58000 no limit is exceeded and the class is the best, 2.
  const Case cases[] = {{140001, -2}, {140000, -1}, {110001, -1}, {80001, 0}, {58001, 1}, {58000, 2}};
  for (const Case &c : cases) {
    // A new wire for each case makes its sample the first one, which is taken without smoothing.
    NetWire wire;
    Access::SetMinLatency(*wire.a, 50000, nettest::Now());
    uint32_t pong = 0;
    PingPong(wire, pong, c.sample, 0);
    NetBandwidthInfo info;
    wire.a->GetBandwidthInfo(&info);
    EXPECT_EQ(int32_t(info.latencyClass), c.latencyClass) << c.sample;
  }
}

TEST_F(NetChannelFlowTest, LeastLatencyDriftsAndTheGoodRateDecays) {
  NetChannelParams params;
  params.initialBandwidth = 400; // the acknowledged rate starts at 400
  SetNetChannelParams(params);
  NetWire wire;
  struct Case {
    uint32_t good;
    uint32_t decayed;
  };
  // 600 x 0.98 is 588; 510 x 0.98 would be 499.8, and 500 is expected.
  const Case cases[] = {{600, 588}, {510, 500}};
  uint32_t pong = 0;
  for (const Case &c : cases) {
    // The least latency is dated just over six seconds back, so that it is due to drift when the
    // pong arrives. The sample of 60000 lies above the drifted 53000 and so does not replace it.
    Access::SetMinLatency(*wire.a, 50000, nettest::Now() - 6000001);
    Access::SetGoodAckBandwidth(*wire.a, c.good);
    PingPong(wire, pong, 60000, 0);
    uint32_t least = 0;
    wire.a->GetLatency(nullptr, &least);
    EXPECT_EQ(least, 53000u); // 50000 x 1.04 + 1000
    NetBandwidthInfo info;
    wire.a->GetBandwidthInfo(&info);
    EXPECT_EQ(info.goodAckBandwidth, c.decayed) << c.good;
  }
}

TEST_F(NetChannelFlowTest, LossClassesOfTheTrackedSerials) {
  struct Case {
    uint32_t tracked;
    uint32_t lost;
    int32_t lossClass;
    uint32_t limit;
  };
  // Of 20 serials, 4 lost give the worst class and each loss fewer gives one class better. Only
  // the worst class lowers the limit, from 5600 to 4800. With 14 tracked serials even 10 losses
  // leave the class at 2, as the sample is too small to judge.
  const Case cases[] = {{20, 4, -2, 4800}, {20, 3, -1, 5600}, {20, 2, 0, 5600},
                        {20, 1, 1, 5600},  {20, 0, 2, 5600},  {14, 10, 2, 5600}};
  for (const Case &c : cases) {
    NetWire wire;
    Access::SetBandwidth(*wire.a, 5600);
    Access::SetTracked(*wire.a, 100, 100 + c.tracked, c.lost);
    SendCensus census;
    // The loss is judged in this call even though there is nothing to send and it returns false.
    EXPECT_FALSE(wire.a->PrepareToSend(&census)); // nothing queued
    NetBandwidthInfo info;
    EXPECT_EQ(wire.a->GetBandwidthInfo(&info), c.limit) << c.lost << " of " << c.tracked;
    EXPECT_EQ(int32_t(info.lossClass), c.lossClass) << c.lost << " of " << c.tracked;
  }
}

TEST_F(NetChannelFlowTest, CreditPacesTheSends) {
  NetWire wire;
  // Credit is what has been sent and not yet paid off by time. At 4000 bytes per second a tenth of
  // a second is worth 400, so 399 still allows a send and 401 does not.
  Access::SetCredit(*wire.a, 399);
  EXPECT_TRUE(Access::CanSend(*wire.a));
  Access::SetCredit(*wire.a, 401);
  EXPECT_FALSE(Access::CanSend(*wire.a));
  nettest::NewMessage(wire.a, 0, 200)->Send(false);
  SendCensus census;
  EXPECT_FALSE(wire.a->PrepareToSend(&census));

  Access::SetCredit(*wire.a, 0);
  std::vector<Datagram> sent = NetWire::SendAll(*wire.a, true);
  ASSERT_EQ(sent.size(), 1u);
  // The 200 bytes of the message and 52 bytes of overhead.
  EXPECT_FLOAT_EQ(Access::Credit(*wire.a), 252.0f);
  Access::SetCredit(*wire.a, 500);
  // 100000 us pay off 400 bytes, so 500 falls to 100. The next 100000 us would take it below zero,
  // but it stops at 0: idle time is not saved up for a later burst.
  nettest::Advance(100000);
  EXPECT_TRUE(Access::CanSend(*wire.a));
  EXPECT_FLOAT_EQ(Access::Credit(*wire.a), 100.0f);
  nettest::Advance(100000);
  EXPECT_TRUE(Access::CanSend(*wire.a));
  EXPECT_EQ(Access::Credit(*wire.a), 0.0f);

  // A burst stops once a tenth of a second's worth is outstanding.
  for (int i = 0; i < 5; ++i) nettest::NewMessage(wire.a, 0, 200)->Send(false);
  // Credit goes from 0 to 252 after the first datagram, still under 400, and to 504 after the
  // second, which holds back the other three.
  EXPECT_EQ(NetWire::SendAll(*wire.a, true).size(), 2u);
}

TEST_F(NetChannelFlowTest, QuietSenderKeepsItsLimitOutsideTheStartPhase) {
  NetWire wire;
  auto step = [&] {
    nettest::Advance(1000001);
    wire.a->Tick();
    return wire.a->GetBandwidthInfo(nullptr);
  };
  EXPECT_EQ(step(), 5250u); // the start phase rises though nothing is sent
  // A latency class below 2 ends the start phase, in which the limit rises whatever is sent.
  Access::SetLatencyClass(*wire.a, 1);
  EXPECT_EQ(step(), 5375u); // step index 1: 5250 x 1.02 + 20
  NetBandwidthInfo info;
  wire.a->GetBandwidthInfo(&info);
  EXPECT_EQ(info.stepIndex, 1u);
  // Pairs of latency class and loss class. The first pair equals the state that gave the rise just
  // before, yet now the limit stays, because nothing has been sent to show that more would get
  // through.
  const int32_t classes[][2] = {{1, 2}, {2, 2}, {1, 1}, {2, 1}};
  for (const auto &c : classes) {
    Access::SetLatencyClass(*wire.a, c[0]);
    Access::SetLossClass(*wire.a, c[1]);
    EXPECT_EQ(step(), 5375u) << c[0] << " " << c[1];
    wire.a->GetBandwidthInfo(&info);
    EXPECT_EQ(info.stepIndex, 0u);
  }
}

TEST_F(NetChannelFlowTest, HistoriesMergeCloseEntries) {
  NetWire wire;
  const uint64_t start = nettest::Now();
  wire.a->AddSentBytes(10, start + 20000);
  const uint32_t newest = Access::SentNewest(*wire.a);
  // 12000 us after the first addition, close enough to join its entry; the one 12097 us after this
  // starts a new entry.
  wire.a->AddSentBytes(10, start + 32000);
  EXPECT_EQ(Access::SentNewest(*wire.a), newest);
  wire.a->AddSentBytes(10, start + 32000 + 12097);
  EXPECT_EQ(Access::SentNewest(*wire.a), newest + 1);

  Access::AddAckHistory(*wire.a, 10, start + 100000);
  const uint32_t ackNewest = Access::AckNewest(*wire.a);
  Access::AddAckHistory(*wire.a, 10, start + 199999);
  EXPECT_EQ(Access::AckNewest(*wire.a), ackNewest);
  // Closeness is measured from the start of the entry and not from the last addition: this is 1 us
  // after the previous one but 100000 us after the entry began, so a new entry starts.
  Access::AddAckHistory(*wire.a, 10, start + 200000);
  EXPECT_EQ(Access::AckNewest(*wire.a), ackNewest + 1);

  NetWire other;
  const uint64_t init = nettest::Now();
  // 25 entries of 1052 bytes spread over one second make 26300 bytes per second. The span asked
  // for is longer than the history, so the rate is taken over the time that the history covers.
  for (uint64_t k = 1; k <= 25; ++k) other.a->AddSentBytes(1052, init + 40000 * k);
  EXPECT_DOUBLE_EQ(Access::SentRate(*other.a, 3000000, init + 1000000), 26300.0);
  EXPECT_EQ(Access::SentRate(*other.a, 3000000, init), 0.0); // t at the entry's time
}

TEST_F(NetChannelFlowTest, CountSentBytesFeedsBothHistories) {
  NetWire wire;
  const uint32_t sent = Access::SentNewest(*wire.a);
  const uint32_t acknowledged = Access::AckNewest(*wire.a);
  // Long enough for both histories to start a new entry and not merge into the latest.
  nettest::Advance(200000);
  wire.a->CountSentBytes(3000);
  EXPECT_EQ(Access::SentNewest(*wire.a), sent + 1);
  // The tally of the last datagram goes in though it counts no message.
  EXPECT_EQ(Access::AckNewest(*wire.a), acknowledged + 1);
  EXPECT_DOUBLE_EQ(Access::SentRate(*wire.a, 3000000, nettest::Now()), 3000.0 * 1000000 / 200000);
  nettest::NewMessage(wire.a, 0)->Send(false);
  ASSERT_EQ(NetWire::SendAll(*wire.a).size(), 1u);
  EXPECT_EQ(Access::SentNewest(*wire.a), sent + 1); // the datagram joins the entry
}

TEST_F(NetChannelFlowTest, AcknowledgedRateWithEntriesOfOneTimeIsZero) {
  NetChannelParams params;
  // A span of 0 puts the entries of a new channel at one time, so a rate would have to be divided
  // by zero.
  params.ackRateSpan = 0;
  SetNetChannelParams(params);
  NetWire wire;
  // Every entry at the same time: no divisor.
  EXPECT_EQ(Access::AckRate(*wire.a, 0), 0.0);
  EXPECT_EQ(Access::AckRate(*wire.a, 1000), 0.0);
}

TEST_F(NetChannelFlowTest, PairsAreMeasuredAndReported) {
  NetWire wire;
  // b sends two 500-byte datagrams back to back; the second is a pair.
  for (int i = 0; i < 2; ++i) nettest::NewMessage(wire.b, 0, 500)->Send(false);
  std::vector<Datagram> pair = NetWire::SendAll(*wire.b);
  ASSERT_EQ(pair.size(), 2u);
  EXPECT_FALSE(nettest::FlagsOf(pair[0]) & MSG_PAIR);
  EXPECT_TRUE(nettest::FlagsOf(pair[1]) & MSG_PAIR);
  wire.ToA(pair[0]);
  // The spacing of the two arrivals is what the receiver measures: 552 bytes, 500 and 52 of
  // overhead, in 250 us.
  nettest::Advance(250);
  wire.ToA(pair[1]);
  EXPECT_EQ(Access::PairInterval(*wire.a), 250u);
  EXPECT_EQ(Access::PairBytes(*wire.a), 552u);

  nettest::Advance(1000);
  nettest::NewMessage(wire.a, 0)->Send(false);
  std::vector<Datagram> report = NetWire::SendAll(*wire.a);
  ASSERT_GE(report.size(), 1u);
  EXPECT_TRUE(nettest::FlagsOf(report[0]) & MSG_BANDWIDTH);
  // The report is a rate in bytes per second: 552 bytes in 250 us make 2208000.
  EXPECT_EQ(nettest::Control2Of(report[0]), 552u * 1000000 / 250);
  // Sending the report clears the measurement, so the same pair is not reported twice and the
  // datagrams after the first carry no report.
  EXPECT_EQ(Access::PairInterval(*wire.a), 0u);
  EXPECT_EQ(Access::PairBytes(*wire.a), 0u);
  for (size_t i = 1; i < report.size(); ++i) EXPECT_FALSE(nettest::FlagsOf(report[i]) & MSG_BANDWIDTH);
  for (const Datagram &d : report) wire.ToB(d);
  NetBandwidthInfo info;
  wire.b->GetBandwidthInfo(&info);
  const uint32_t r1 = 552u * 1000000 / 250;
  // The first report is taken over whole, as there is nothing yet to smooth it with.
  EXPECT_EQ(info.peerRate, r1);
  NetWire::SendAll(*wire.b); // b's keep-alive, lost

  // A second report 600 ms later is smoothed into the first.
  nettest::Advance(600001);
  for (int i = 0; i < 2; ++i) nettest::NewMessage(wire.b, 0, 500)->Send(false);
  pair = NetWire::SendAll(*wire.b);
  ASSERT_EQ(pair.size(), 2u);
  wire.ToA(pair[0]);
  nettest::Advance(500);
  wire.ToA(pair[1]);
  nettest::Advance(1000);
  nettest::NewMessage(wire.a, 0)->Send(false);
  report = NetWire::SendAll(*wire.a);
  ASSERT_GE(report.size(), 1u);
  const uint32_t r2 = 552u * 1000000 / 500;
  EXPECT_EQ(nettest::Control2Of(report[0]), r2);
  for (const Datagram &d : report) wire.ToB(d);
  wire.b->GetBandwidthInfo(&info);
  // With r1 = 2208000 and r2 = 1104000 this is about 2042400. The arithmetic is in float, so that
  // rounding and truncation match the channel's result.
  EXPECT_EQ(info.peerRate, uint32_t(0.15f * float(r2) + 0.85f * float(r1)));
  wire.a->GetBandwidthInfo(&info);
  // The measuring side smooths its own rate with other weights, which gives 1932000 for the same
  // two pairs.
  EXPECT_EQ(info.incomingRate, uint32_t(0.25f * float(r2) + 0.75f * float(r1)));
}

TEST_F(NetChannelFlowTest, PairIntervalClampUsesWideProducts) {
  NetWire wire;
  Access::SetIncomingRate(*wire.a, 4000000);
  wire.ToA(MakeDatagram(1, 0, 0, 476));
  // At 4000000 bytes per second 528 bytes take 132 us, and the measured 4295 us are cut to twice
  // that, 264. The product 4295 x 4000000 is above 17000000000 and needs more than 32 bits.
  nettest::Advance(4295);
  wire.ToA(MakeDatagram(2, MSG_PAIR, 0, 476));
  EXPECT_EQ(Access::PairBytes(*wire.a), 528u);
  EXPECT_EQ(Access::PairInterval(*wire.a), 264u); // 32-bit products would give 66

  // Pairs in the same microsecond add nothing to divide by.
  NetWire same;
  same.ToA(MakeDatagram(1, 0));
  same.ToA(MakeDatagram(2, MSG_PAIR));
  EXPECT_EQ(Access::PairInterval(*same.a), 0u);
  nettest::Advance(1000);
  nettest::NewMessage(same.a, 0)->Send(false);
  for (const Datagram &d : NetWire::SendAll(*same.a)) EXPECT_FALSE(nettest::FlagsOf(d) & MSG_BANDWIDTH);
}

TEST_F(NetChannelFlowTest, LossyWireSettlesWithTheLimitUnderItsCap) {
  NetWire wire;
  const NetChannelParams &params = GetNetChannelParams();
  // A fixed seed makes the same datagrams get lost in each run.
  std::mt19937 random(420);
  // Remainders 0 to 2 are dropped, about three datagrams in ten, and the same rule is used in both
  // directions.
  auto kept = [&](const Datagram &) { return random() % 10 >= 3; };
  int firstSettled = -1;
  int late = 0, lateSettled = 0;
  for (int step = 0; step < 2000; ++step) {
    nettest::Advance(10000);
    uint32_t c1, b1, c2, b2;
    wire.a->GetQueueInfo(c1, b1, c2, b2);
    // Topping up the queue keeps a from going quiet, which would hold its limit still, and also
    // keeps the queue from growing without end.
    if (c1 < 4) nettest::NewMessage(wire.a, 0, 200)->Send(false);
    const uint64_t adjusted = Access::LastAdjustment(*wire.a);
    wire.a->Tick();
    wire.b->Tick();
    NetBandwidthInfo info;
    const uint32_t limit = wire.a->GetBandwidthInfo(&info);
    // The cap is applied when the limit is adjusted. Between adjustments the good rate can fall
    // while the limit stays, so other steps are not checked.
    if (Access::LastAdjustment(*wire.a) != adjusted) {
      const uint32_t good = info.goodAckBandwidth > params.minBandwidth ? info.goodAckBandwidth : params.minBandwidth;
      EXPECT_LE(float(limit), params.bandwidthCapFactor * float(good)) << "at step " << step;
    }
    if (firstSettled < 0 && int32_t(info.lossClass) <= 0) firstSettled = step;
    // Steps are 10 ms, so 500 steps are 5 s. The 1500 steps from there on make up the late part.
    if (step >= 500) {
      ++late;
      lateSettled += int32_t(info.lossClass) <= 0 ? 1 : 0;
    }
    wire.a->KeepAlive(0);
    wire.b->KeepAlive(0);
    wire.Pump(kept, kept, true);
  }
  // Within 5 s the loss shows, and it keeps showing: a sample of a few
  // tens of serials may now and then hold fewer losses.
  EXPECT_GE(firstSettled, 0);
  EXPECT_LT(firstSettled, 500);
  // Nine tenths in whole numbers: at least 1350 of the 1500 late steps must show the loss.
  EXPECT_GE(lateSettled * 10, late * 9) << lateSettled << " of " << late;
  NetBandwidthInfo info;
  EXPECT_LT(wire.a->GetBandwidthInfo(&info), 4000u);
  EXPECT_GT(info.sentRate, 0u);
  EXPECT_GT(info.ackRate, 0u);
}

} // namespace

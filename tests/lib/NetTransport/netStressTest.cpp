// The stress simulation: reading "netstress.txt" (clamps, a bad format, a
// deleted file), the held queue (no draws without loss or range, order of
// equal due times, the due boundary, losses as the generator draws them,
// an over-long datagram) and two pools delivering through it.
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "El/Math/random.hpp"
#include "Es/Platform/files.hpp"
#include "lib/NetTransport/netPool.hpp"
#include "lib/NetTransport/netStress.hpp"
#include "tests/lib/NetTransport/netUdpFixture.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

// Drives NetStress with hand-picked times instead of a real clock, so due times and reload times
// can be checked to the microsecond. StressFolder points the transport settings at a temporary
// folder; a test writes the file there first, because a NetStress reads it on construction. Random
// draws are checked by running a second generator with the same seeds in step, which is why the
// private generator is reached through this struct. The last test leaves the simulated clock
// behind and sends real messages between two loopback peers, with received payloads collected in a
// global list under a mutex.
struct NetStressTestAccess {
  static RanmarGenerator &Random(NetStress &stress) { return stress._random; }
};

namespace {

// Times are in microseconds: the reload period is one second and the simulated start is at 5000
// seconds.
constexpr uint64_t StressTestPeriod = 1000000;
constexpr uint64_t StressTestStart = 5000000000ull;

// A temporary folder as the folder of "netstress.txt" while it lives.
class StressFolder {
public:
  // The old settings are saved before the folder is changed. The destructor body restores them
  // before _dir is destroyed, so the settings do not name a deleted folder in between.
  StressFolder() : _settings(GetNetTransportSettings()) {
    NetTransportSettings settings = _settings;
    settings.stressFolder = _dir.Path().string();
    SetNetTransportSettings(settings);
  }
  ~StressFolder() { SetNetTransportSettings(_settings); }
  // Writing alone does not change a living NetStress; it takes a Reload, or a Tick past the next
  // reload time, to pick the text up.
  void Write(const std::string &text) { _dir.Write(NetStress::FileName, text); }
  void Remove() { Platform::DeleteFile(_dir / NetStress::FileName); }

private:
  testsupport::TempDir _dir;
  NetTransportSettings _settings;
};

TEST(NetStress, ReadsTheFileWithItsClamps) {
  struct Case {
    const char *text;
    uint64_t minDelay;
    uint64_t delayRange;
    double loss;
  };
  // The file gives least delay, greatest delay and loss, with delays in milliseconds. The range is
  // greatest minus least and not below zero, so "100 50" gives 100000 and 0. Delays are limited to
  // 0 to 10 seconds, so "-5 20000" gives 0 and 10000000, and loss is limited to 0 to 0.99.
  // Whitespace of any kind separates the numbers, and text after the third is ignored.
  const Case cases[] = {
      {"100 50 0.5", 100000, 0, 0.5},
      {"-5 20000 2", 0, 10000000, 0.99},
      {"  7\r\n 9\t0.25 trailing", 7000, 2000, 0.25},
      {"20000 3 -1", 10000000, 0, 0},
  };
  StressFolder folder;
  for (const Case &c : cases) {
    folder.Write(c.text);
    Ref<NetStress> stress = new NetStress(StressTestPeriod, 7, StressTestStart);
    EXPECT_TRUE(stress->IsEnabled()) << c.text;
    EXPECT_EQ(stress->GetMinDelay(), c.minDelay) << c.text;
    EXPECT_EQ(stress->GetDelayRange(), c.delayRange) << c.text;
    EXPECT_DOUBLE_EQ(stress->GetLoss(), c.loss) << c.text;
    // With nothing accepted yet, the smallest delay starts at the upper bound, so a real delay can
    // only lower it.
    EXPECT_EQ(stress->GetStatistics().smallestDelay, c.minDelay + c.delayRange) << c.text;
  }
}

TEST(NetStress, BadFormatKeepsTheSettingsAndDeletedFileDisables) {
  StressFolder folder;
  folder.Write("100 50 0.5");
  Ref<NetStress> stress = new NetStress(StressTestPeriod, 0, StressTestStart);
  uint8_t to[NetAddressSize] = {2};
  const uint8_t datagram[4] = {1, 2, 3, 4};
  // Each datagram is either accepted or dropped, so the counters are surely above zero, and the
  // zeros expected after Reload mean something.
  for (int i = 0; i < 20; ++i) stress->Enqueue(datagram, 4, to, StressTestStart);
  ASSERT_GT(stress->GetStatistics().accepted + stress->GetStatistics().dropped, 0u);

  struct Case {
    const char *text;
    bool badLine;
  };
  // The order of the cases matters: the three bad lines must still find 100 ms and 0.5 from the
  // first file, so the line that parses comes last. In "1 2 0x" the third number is read as 0 and
  // the x is left over.
  for (const Case &c : {Case{"1 2", true}, Case{"", true}, Case{"x 1 2", true}, Case{"1 2 0x", false}}) {
    testsupport::DebugCapture capture;
    folder.Write(c.text);
    stress->Reload();
    EXPECT_EQ(capture.Has("NetStress file 'netstress.txt' has bad format (expecting 'int int double')"), c.badLine)
        << c.text;
    if (c.badLine) {
      EXPECT_EQ(stress->GetMinDelay(), 100000u) << c.text;
      EXPECT_DOUBLE_EQ(stress->GetLoss(), 0.5) << c.text;
    }
    // A reload clears the statistics whether or not the line could be read.
    EXPECT_EQ(stress->GetStatistics().accepted, 0u) << c.text;
    EXPECT_EQ(stress->GetStatistics().dropped, 0u) << c.text;
    EXPECT_TRUE(stress->IsEnabled()) << c.text;
  }

  // The last case replaced the settings, so they are put back for the checks that a missing file
  // disables the simulation but keeps its values.
  folder.Write("100 50 0.5");
  stress->Reload();
  folder.Remove();
  ASSERT_FALSE(std::filesystem::exists(GetNetTransportSettings().stressFolder + "/netstress.txt"));
  // Reading happens only once the time is past the reload time, hence the added 1. After a missing
  // file the next reading is nine periods on, at now + 9000000; a Tick at exactly that time does
  // not read yet.
  const uint64_t now = stress->GetNextReload() + 1;
  stress->Tick(now);
  EXPECT_FALSE(stress->IsEnabled());
  EXPECT_EQ(stress->GetMinDelay(), 100000u);
  EXPECT_DOUBLE_EQ(stress->GetLoss(), 0.5);
  EXPECT_EQ(stress->GetNextReload(), now + 9 * StressTestPeriod);
  // Back again: found at the next reading, not before.
  folder.Write("1 1 0");
  stress->Tick(now + 9 * StressTestPeriod);
  EXPECT_FALSE(stress->IsEnabled());
  stress->Tick(now + 9 * StressTestPeriod + 1);
  EXPECT_TRUE(stress->IsEnabled());
  EXPECT_EQ(stress->GetMinDelay(), 1000u);
}

TEST(NetStress, QueueDrawsOnlyWhatItNeedsAndKeepsDueOrder) {
  StressFolder folder;
  uint8_t to[NetAddressSize] = {2, 0, 0x12, 0x34, 127, 0, 0, 1};
  folder.Write("10 10 0");
  Ref<NetStress> fixed = new NetStress(StressTestPeriod, 0, StressTestStart);
  const uint8_t first[3] = {1, 1, 1}, second[3] = {2, 2, 2};
  fixed->Enqueue(first, 3, to, StressTestStart);
  fixed->Enqueue(second, 3, to, StressTestStart);
  RanmarGenerator fresh(1802, 9373);
  // Both generators must give the same next number. Had Enqueue drawn even once, the one in the
  // queue would be ahead.
  EXPECT_EQ(NetStressTestAccess::Random(*fixed).Uniform(), fresh.Uniform()) << "a number was drawn";

  uint32_t length = 0;
  uint8_t address[NetAddressSize] = {};
  const uint64_t due = StressTestStart + 10000;
  // A datagram is due from its due time on: one microsecond earlier nothing is offered.
  EXPECT_EQ(fixed->PeekDue(due - 1, length, address), nullptr);
  const uint8_t *out = fixed->PeekDue(due, length, address);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::memcmp(address, to, NetAddressSize), 0);
  EXPECT_EQ(out[0], 2) << "the later of two equal due times leaves first";
  // PeekDue leaves the datagram in the queue; Release with the returned pointer removes it and
  // lets the next one come forward.
  fixed->Release(out);
  out = fixed->PeekDue(due, length, address);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[0], 1);
  fixed->Release(second); // designates no held datagram
  fixed->Release(out);
  EXPECT_EQ(fixed->PeekDue(due + 1000000, length, address), nullptr);

  folder.Write("10 30 0");
  Ref<NetStress> ranged = new NetStress(StressTestPeriod, 0, StressTestStart);
  RanmarGenerator alongside(1802, 9373);
  uint64_t total = 0;
  for (int i = 0; i < 50; ++i) {
    // The range is 30 - 10 = 20 ms, so a draw of 0.25 gives 10000 + 5000 = 15000. The fraction is
    // cut off for each datagram before adding, as a single rounding of the sum could differ. Loss
    // is 0 and takes no draw.
    total += 10000 + uint64_t(alongside.Uniform() * 20000.0);
    ranged->Enqueue(first, 3, to, StressTestStart);
  }
  EXPECT_EQ(ranged->GetStatistics().totalDelay, total);
  EXPECT_EQ(NetStressTestAccess::Random(*ranged).Uniform(), alongside.Uniform()) << "one draw per datagram";
}

TEST(NetStress, LossFollowsTheGeneratorsDraws) {
  StressFolder folder;
  folder.Write("100 50 0.5");
  Ref<NetStress> stress = new NetStress(StressTestPeriod, 0, StressTestStart);
  RanmarGenerator alongside(1802, 9373);
  uint32_t expected = 0;
  uint8_t to[NetAddressSize] = {2};
  const uint8_t datagram[24] = {};
  for (int i = 0; i < 1000; ++i) {
    stress->Enqueue(datagram, sizeof datagram, to, StressTestStart);
    // A draw below the loss means dropped. The range is 0 here, so no delay draw follows and the
    // two generators stay in step.
    if (alongside.Uniform() < 0.5) ++expected;
  }
  EXPECT_EQ(stress->GetStatistics().dropped, expected);
  EXPECT_EQ(stress->GetStatistics().accepted, 1000 - expected);
  // Dropped datagrams add no delay: with 480 dropped, the total would be 520 * 100000.
  EXPECT_EQ(stress->GetStatistics().totalDelay, uint64_t(1000 - expected) * 100000);
}

TEST(NetStress, OverlongDatagramIsNotHeld) {
  StressFolder folder;
  folder.Write("0 0 0");
  Ref<NetStress> stress = new NetStress(StressTestPeriod, 0, StressTestStart);
  testsupport::DebugCapture capture;
  // One byte over the limit of 2048. With zero delay a held datagram would be due at once, so the
  // empty PeekDue below shows it was refused, and it counts as dropped.
  std::vector<uint8_t> big(2049, 7);
  uint8_t to[NetAddressSize] = {2};
  stress->Enqueue(big.data(), uint32_t(big.size()), to, StressTestStart);
  EXPECT_TRUE(capture.Has("Assertion failed 'length <= 2048'")) << capture.Text();
  EXPECT_EQ(stress->GetStatistics().dropped, 1u);
  uint32_t length = 0;
  uint8_t address[NetAddressSize];
  EXPECT_EQ(stress->PeekDue(StressTestStart + 1, length, address), nullptr);
}

std::mutex GStressHeardLock;
std::vector<std::vector<uint8_t>> GStressHeard;
// Runs on a socket thread while the test thread polls the count, so both take the lock. The
// payload is copied so that it can be compared after the wait.
int32_t StressNoteHeard(NetMessage *m, int32_t event, void *) {
  std::lock_guard<std::mutex> guard(GStressHeardLock);
  GStressHeard.emplace_back(m->GetData(), m->GetData() + m->GetDataLength());
  return event;
}
size_t StressHeardCount() {
  std::lock_guard<std::mutex> guard(GStressHeardLock);
  return GStressHeard.size();
}

class NetStressUdpTest : public nettest::NetUdpTest {};

TEST_F(NetStressUdpTest, PoolsDeliverEverythingInOrderThroughLossAndDelay) {
  NetChannelParams params = nettest::FastParams();
  // Short resend times: half of all datagrams are lost, each delayed up to
  // 20 ms.
  params.timeoutBase = 20000;
  SetNetChannelParams(params);
  StressFolder folder;
  folder.Write("0 20 0.5");
  // Taken after StressFolder has set its folder, so this copy keeps that folder and adds only the
  // stress flag. The destructor of StressFolder undoes both.
  NetTransportSettings settings = GetNetTransportSettings();
  settings.stress = true;
  SetNetTransportSettings(settings);
  {
    std::lock_guard<std::mutex> guard(GStressHeardLock);
    GStressHeard.clear();
  }
  Ref<PeerChannelFactoryUDP> factory = new PeerChannelFactoryUDP();
  Ref<NetPool> poolA = new NetPool(factory), poolB = new NetPool(factory);
  NetPeer *a = poolA->CreatePeer(nettest::PortSet({nettest::FreePortRun(1)}), 0, nullptr);
  NetPeer *b = poolB->CreatePeer(nettest::PortSet({nettest::FreePortRun(1)}), 0, nullptr);
  ASSERT_TRUE(a && b);
  uint8_t toA[NetAddressSize], toB[NetAddressSize];
  nettest::LoopbackAddress(toA, a->GetPort());
  nettest::LoopbackAddress(toB, b->GetPort());
  NetChannel *ab = poolA->CreateChannel(toB, a);
  NetChannel *ba = poolB->CreateChannel(toA, b);
  ASSERT_TRUE(ab && ba);
  // Messages sent on ab arrive at ba, so the callback belongs on the receiving side.
  ba->SetReceiveCallback(&StressNoteHeard, nullptr);
  for (uint32_t i = 0; i < 1000; ++i) {
    Ref<NetMessage> m = GlobalMessagePool()->NewMessage(16, ab);
    uint8_t data[16];
    // Even bytes carry the low byte of the index and odd bytes the high byte: message 258 is 2, 1,
    // 2, 1 and so on.
    for (int k = 0; k < 16; ++k) data[k] = uint8_t(i >> (k % 2 ? 8 : 0));
    m->SetData(data, 16);
    // The checks at the end need both properties: guaranteed, so that lost messages still arrive,
    // and ordered after the previous one, so that they are heard by index.
    m->ChangeFlags(0, MSG_GUARANTEED);
    m->OrderAfterLast();
    m->Send(false);
  }
  // About half a minute here; the sanitizer build's socket threads take
  // longer, and a busy machine longer still.
  EXPECT_TRUE(nettest::WaitUntil([] { return StressHeardCount() >= 1000; }, 180000)) << StressHeardCount();
  // The peers go before the lock is taken, since a callback still running needs the same mutex.
  poolA->RemovePeer(a);
  poolB->RemovePeer(b);
  std::lock_guard<std::mutex> guard(GStressHeardLock);
  // The wait accepts 1000 or more; the exact count here also catches a message delivered twice.
  ASSERT_EQ(GStressHeard.size(), 1000u);
  for (uint32_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(GStressHeard[i][0], uint8_t(i)) << i;
    ASSERT_EQ(GStressHeard[i][1], uint8_t(i >> 8)) << i;
  }
}

} // namespace

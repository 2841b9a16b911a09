#include "lib/NetTransport/transportProblems.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"

namespace {

TEST(TransportProblems, BadEventsSetTheirFixedLines) {
  GVoiceTopologyDiagnostics().Reset();
  NetTransport::SetNetBadEvent(3);
  VoNDiagnostics records = GVoiceTopologyDiagnostics().Snapshot();
  ASSERT_NE(records.issues[3], nullptr);
  EXPECT_STREQ(records.issues[3], "BAD: Packet Size Overflow!");
  NetTransport::SetNetBadEvent(9);
  NetTransport::SetNetBadEvent(-1);
  VoNDiagnostics after = GVoiceTopologyDiagnostics().Snapshot();
  EXPECT_EQ(std::memcmp(after.issues, records.issues, sizeof after.issues), 0);
  NetTransport::SetNetBadEvent(1);
  EXPECT_STREQ(GVoiceTopologyDiagnostics().Snapshot().issues[1], "");

  NetTransport::RecordAddressChange(4, 0x0500000A, 2302, 0x0600000A, 2304);
  NetTransport::RecordEmptyRelay(4, 6);
  records = GVoiceTopologyDiagnostics().Snapshot();
  EXPECT_EQ(records.addressChange.newPort, 2302);
  EXPECT_EQ(records.addressChange.oldIp, 0x0600000Au);
  EXPECT_TRUE(records.emptyRelay.set);
  EXPECT_EQ(records.emptyRelay.targetId, 6);
  GVoiceTopologyDiagnostics().Reset();
}

TEST(TransportProblems, FindPlayerNameAnswersUnknownForAnAbsentId) {
  AutoArray<NetTransport::PlayerName> names;
  names.Add({5, RString("Ann")});
  EXPECT_STREQ(NetTransport::FindPlayerName(names, 5).Data(), "Ann");
  EXPECT_STREQ(NetTransport::FindPlayerName(names, 6).Data(), "Unknown");
}

TEST(TransportProblems, WritersAndAReaderDoNotRace) {
  GVoiceTopologyDiagnostics().Reset();
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < 20000; ++i) {
        NetTransport::SetNetBadEvent(2 + (i + t) % 7);
        NetTransport::RecordRelay(t, i);
        NetTransport::RecordRemotePeak(float(i % 100) / 100.0f, uint8_t(t));
      }
    });
  std::thread reader([&] {
    while (!stop.load()) {
      VoNDiagnostics records = GVoiceTopologyDiagnostics().Snapshot();
      for (const char *line : records.issues)
        if (line) EXPECT_EQ(std::strncmp(line, "BAD: ", 5), 0);
    }
  });
  for (auto &w : writers) w.join();
  stop = true;
  reader.join();
  EXPECT_STREQ(GVoiceTopologyDiagnostics().Snapshot().issues[8], "BAD: Got empty voice packet!");
  GVoiceTopologyDiagnostics().Reset();
}

} // namespace

#include "lib/NetTransport/voiceCapture.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/debugCapture.hpp"

namespace {

// A capture over the memory device, with its ring.
class VoiceCaptureTest : public ::testing::Test {
protected:
  VoiceCaptureTest() : device(new MemoryAudioDevice), capture(device) {
    if (!device->CaptureRings().empty()) ring = device->CaptureRings().front();
  }
  // Fills the ring bytes [from, to) with the low byte of their offsets.
  void FillOffsets(uint32_t from, uint32_t to) {
    for (uint32_t offset = from; offset < to; offset += 2) {
      ring->SetSample(offset / 2, int32_t(int16_t(uint16_t((offset & 0xFF) | (((offset + 1) & 0xFF) << 8)))));
    }
  }
  // Moves the capture cursor and polls.
  bool CaptureTo(uint32_t cursor, AutoArray<uint8_t> &out) {
    ring->SetCursors(cursor, cursor);
    return capture.Poll(out);
  }

  Ref<MemoryAudioDevice> device;
  VoiceCapture capture;
  Ref<MemoryAudioRing> ring;
};

TEST_F(VoiceCaptureTest, MakesA16kHzRingWithANotificationAtTheEndOfEachBlock) {
  ASSERT_TRUE(ring);
  EXPECT_TRUE(ring->IsCapture());
  EXPECT_EQ(ring->GetFormat().sampleRate, 16000);
  EXPECT_EQ(ring->GetFormat().bitsPerSample, 16);
  EXPECT_EQ(ring->GetBytes(), 20480u);
  std::vector<uint32_t> expected;
  for (uint32_t end = 1280; end <= 20480; end += 1280) expected.push_back(end - 1);
  EXPECT_EQ(ring->Snapshot().notifications, expected);
  EXPECT_EQ(expected.size(), 16u);
}

TEST_F(VoiceCaptureTest, StartAndStopSwitchTheRingOnceEach) {
  testsupport::DebugCapture lines;
  capture.Start();
  capture.Start();
  EXPECT_TRUE(capture.IsCapturing());
  EXPECT_EQ(ring->Snapshot().starts, 1);
  const std::string started = lines.Text();
  EXPECT_EQ(started.find("Voice capturing started."), started.rfind("Voice capturing started."));
  EXPECT_NE(started.find("Voice capturing started."), std::string::npos);
  capture.Stop();
  capture.Stop();
  EXPECT_FALSE(capture.IsCapturing());
  EXPECT_EQ(ring->Snapshot().stops, 1);
  EXPECT_TRUE(lines.Has("Voice capturing stopped."));
}

TEST_F(VoiceCaptureTest, PollHandsOverWholeBlocksOnceTheEventIsSet) {
  FillOffsets(0, 20480);
  AutoArray<uint8_t> out;
  EXPECT_FALSE(capture.Poll(out));
  // No block ended: the event stays clear.
  EXPECT_FALSE(CaptureTo(1000, out));
  ASSERT_TRUE(CaptureTo(2000, out));
  ASSERT_EQ(out.Size(), 1280);
  for (int i = 0; i < out.Size(); ++i) ASSERT_EQ(out[i], uint8_t(i)) << i;
  EXPECT_EQ(capture.GetReadOffset(), 1280u);
  // The event was taken by that poll.
  EXPECT_FALSE(capture.Poll(out));
  // The 720 bytes kept and 560 more make the next block.
  ASSERT_TRUE(CaptureTo(2560, out));
  ASSERT_EQ(out.Size(), 1280);
  EXPECT_EQ(out[0], uint8_t(1280));
  EXPECT_EQ(capture.GetReadOffset(), 2560u);
}

TEST_F(VoiceCaptureTest, PollAcrossTheRingEndCopiesBothPartsInOrder) {
  AutoArray<uint8_t> out;
  ASSERT_TRUE(CaptureTo(19200, out));
  ASSERT_EQ(capture.GetReadOffset(), 19200u);
  FillOffsets(0, 20480);
  ASSERT_TRUE(CaptureTo(1280, out));
  ASSERT_EQ(out.Size(), 2560);
  for (int i = 0; i < 1280; ++i) ASSERT_EQ(out[i], uint8_t(19200 + i)) << i;
  for (int i = 0; i < 1280; ++i) ASSERT_EQ(out[1280 + i], uint8_t(i)) << i;
  const MemoryAudioRing::Record record = ring->Snapshot();
  EXPECT_EQ(record.lockOffset, 19200u);
  EXPECT_EQ(record.lockBytes, 2560u);
  EXPECT_EQ(capture.GetReadOffset(), 1280u);
}

TEST_F(VoiceCaptureTest, TheRingOutlivingTheCaptureStillMoves) {
  { VoiceCapture second(device); }
  ASSERT_EQ(device->CaptureRings().size(), 2u);
  device->CaptureRings().back()->SetCursors(5000, 5000);
  EXPECT_EQ(device->CaptureRings().back()->Snapshot().firstCursor, 5000u);
}

TEST(VoiceCaptureDevice, WithoutACaptureRingNothingHappens) {
  Ref<MemoryAudioDevice> failing = new MemoryAudioDevice;
  failing->FailNext(AudioResult::Failed, 1);
  Ref<NullAudioDevice> none = new NullAudioDevice;
  AudioDevice *devices[] = {none, failing, nullptr};
  for (AudioDevice *device : devices) {
    testsupport::DebugCapture lines;
    VoiceCapture capture(device);
    EXPECT_FALSE(capture.HasRing());
    capture.Start();
    EXPECT_FALSE(capture.IsCapturing());
    AutoArray<uint8_t> out;
    EXPECT_FALSE(capture.Poll(out));
    capture.Stop();
    EXPECT_FALSE(lines.Has("Voice capturing"));
  }
}

} // namespace

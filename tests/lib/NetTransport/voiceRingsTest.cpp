/*
 * Checks how voice playback and capture rings are sized, locked, serviced and switched off, using
 * an in-memory audio device instead of sound hardware. The fixture builds a system with hand-fired
 * timers and gives it a client whose replayers and recorders note their service calls and return a
 * preset answer. A test moves the device cursors, fires the timers, then compares the position and
 * limits that were noted. Service runs on another thread, so tests wait for a call count before
 * reading a call. Ring positions count samples, while the device works in bytes, two per sample.
 */
#include "lib/NetTransport/voiceRings.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "lib/NetTransport/speexCodec.hpp"
#include "tests/Es/Threads/frameCapture.hpp"
#include "tests/lib/NetTransport/voiceSystemFixture.hpp"

namespace {

using voicetest::NotingRecorder;
using voicetest::NotingReplayer;
using voicetest::ReplayerClient;

// Filled by the factory below, a plain function with no access to the fixture. It outlives a
// single test, so SetUp and TearDown both empty it; leftovers would break the checks for exactly
// one recorder.
std::vector<Ref<NotingRecorder>> GRingTestRecorders;

Ref<VoNRecorder> MakeNotingRecorder(VoNClient *client, uint32_t playerId, VoNCodec *codec)
{
  Ref<NotingRecorder> recorder = new NotingRecorder(client, playerId, codec);
  GRingTestRecorders.push_back(recorder);
  return recorder.GetRef();
}

// A Speex codec that notes the capture parameters it is given.
class CaptureParamsSpeex : public SpeexCodec {
public:
  CaptureParamsSpeex() : SpeexCodec(8000) {}
  void ApplyCaptureParams(float a, float b, float c, float d) override { given.push_back({a, b, c, d}); }
  std::vector<std::vector<float>> given;
};

// Counts the codecs made for recording.
class CodecNotingSystem : public VoNSystemDS {
public:
  using VoNSystemDS::VoNSystemDS;
  // Requests pile up in a list, so a second creation would show as a second entry, while made
  // keeps just the latest codec.
  Ref<VoNCodec> CreateCodec(const VoNCodecInfo &request) override
  {
    requests.push_back(request);
    made = new CaptureParamsSpeex;
    return made.GetRef();
  }
  std::vector<VoNCodecInfo> requests;
  Ref<CaptureParamsSpeex> made;
};

class VoiceRingsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    GRingTestRecorders.clear();
    Make(device);
  }
  void TearDown() override
  {
    // The client is built on the system and the system is also given the client, so this link is
    // cut before either reference is dropped.
    if (system) system->SetClient(nullptr);
    client = nullptr;
    system = nullptr;
    GRingTestRecorders.clear();
  }
  // Builds the whole system on the given device. A test may call it again to change the device,
  // and the old client is then detached first. The factory is installed before capture starts,
  // because that is when a recorder is made.
  void Make(AudioDevice *with)
  {
    if (system) system->SetClient(nullptr);
    system = new CodecNotingSystem(with, &timers);
    system->SetRecorderFactory(&MakeNotingRecorder);
    client = new ReplayerClient(system, true);
    system->SetClient(client);
  }
  // Player 7 with a noting replayer and its playback switched on.
  VoNSoundBufferDS *PlaybackOf7()
  {
    replayer = new NotingReplayer(7);
    client->AddReplayer(7, replayer);
    EXPECT_EQ(system->SetPlayback(7, true), 0);
    return dynamic_cast<VoNSoundBufferDS *>(system->GetPlaybackBuffer(7).GetRef());
  }
  Ref<MemoryAudioRing> LastPlaybackRing() { return device->PlaybackRings().back(); }

  voicetest::ManualTimers timers;
  Ref<MemoryAudioDevice> device = new MemoryAudioDevice;
  Ref<CodecNotingSystem> system;
  Ref<ReplayerClient> client;
  Ref<NotingReplayer> replayer;
};

TEST_F(VoiceRingsTest, RingSizesAndSixteenBitRegions)
{
  VoNSoundBufferDS *ring = PlaybackOf7();
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->GetSize(), 4000);
  EXPECT_EQ(ring->GetQuarter(), 1000);
  EXPECT_EQ(ring->GetFillAhead(), 2000);
  EXPECT_EQ(ring->GetWritePosition(), 2000);
  EXPECT_FALSE(ring->IsStopped());
  Ref<MemoryAudioRing> memory = LastPlaybackRing();
  EXPECT_EQ(memory->GetBytes(), 8000u);
  EXPECT_EQ(memory->GetFormat().bitsPerSample, 16);
  EXPECT_TRUE(memory->Snapshot().running);

  // Bytes are twice the samples; the region counts samples; a commit beyond
  // the first part puts the rest in the second.
  SampleRegion region;
  // The request starts at byte 7000 and spans 2000 bytes, but the ring ends at 8000. So 500
  // samples lie before the end and the other 500 continue from the start.
  ring->GetRegion(3500, 1000, region);
  MemoryAudioRing::Record record = memory->Snapshot();
  EXPECT_EQ(record.lockOffset, 7000u);
  EXPECT_EQ(record.lockBytes, 2000u);
  EXPECT_EQ(region.count1, 500);
  EXPECT_EQ(region.count2, 500);
  // A second lock while one is open yields an empty region.
  SampleRegion second;
  ring->GetRegion(0, 10, second);
  EXPECT_EQ(second.Length(), 0);
  // Of the 700 samples, 500 fill the first part, which is 1000 bytes, and the remaining 200 give
  // 400 bytes in the second.
  ring->CommitRegion(700, region);
  record = memory->Snapshot();
  EXPECT_EQ(record.unlocked1, 1000u);
  EXPECT_EQ(record.unlocked2, 400u);

  ring->GetRegion(100, 50, region);
  ring->CommitRegion(20, region);
  record = memory->Snapshot();
  EXPECT_EQ(record.unlocked1, 40u);
  EXPECT_EQ(record.unlocked2, 0u);
}

TEST_F(VoiceRingsTest, RegionsBeyondTheRingStayInsideIt)
{
  VoNSoundBufferDS *ring = PlaybackOf7();
  Ref<MemoryAudioRing> memory = LastPlaybackRing();
  SampleRegion region;
  // A count beyond the ring is held to its size.
  ring->GetRegion(1000, 9000, region);
  // The 9000 samples are cut to 4000, so the lock spans all 8000 bytes once and no sample is
  // covered twice.
  EXPECT_EQ(memory->Snapshot().lockBytes, 8000u);
  EXPECT_EQ(region.Length(), 4000);
  ring->CommitRegion(0, region);
  // A position beyond the ring is refused by the device: empty region.
  const int32_t refused = memory->Snapshot().refusedLocks;
  // Valid positions run from 0 to 3999, so 4000 is the first one refused; it is not wrapped to 0.
  ring->GetRegion(4000, 10, region);
  EXPECT_EQ(region.Length(), 0);
  EXPECT_EQ(region.data1, nullptr);
  EXPECT_EQ(memory->Snapshot().refusedLocks, refused + 1);
  // Nothing is open, so the commit does nothing.
  ring->CommitRegion(10, region);
  ring->GetRegion(0, 10, region);
  EXPECT_EQ(region.Length(), 10);
  ring->CommitRegion(10, region);
}

TEST_F(VoiceRingsTest, PlaybackServiceOffersTheStretchAheadOfTheWriteCursor)
{
  VoNSoundBufferDS *ring = PlaybackOf7();
  // Play stands at sample 500 and write at 1500. The target is write plus the fill-ahead of 2000,
  // so 3500, which from position 2000 leaves a minimum of 1500. The maximum reaches one ring
  // length past the play cursor, to 4500, and leaves 2500.
  LastPlaybackRing()->SetCursors(500 * 2, 1500 * 2);
  replayer->calls.answer = 300;
  ASSERT_TRUE(timers.Fire());
  ASSERT_TRUE(replayer->calls.WaitFor(1));
  const voicetest::ServiceCalls::Call first = replayer->calls.Last();
  EXPECT_EQ(first.position, 2000);
  EXPECT_EQ(first.minimum, 1500);
  EXPECT_EQ(first.maximum, 2500);

  // The write position moved by the answer; an answer past the end wraps.
  replayer->calls.answer = 1800;
  // This call starts at 2300, which is 2000 plus the 300 answered before. Its own answer of 1800
  // leads to 4100, or 100 after the wrap at 4000.
  ASSERT_TRUE(timers.Fire());
  ASSERT_TRUE(replayer->calls.WaitFor(2));
  EXPECT_EQ(replayer->calls.Last().position, 2300);
  replayer->calls.answer = 0;
  ASSERT_TRUE(timers.Fire());
  ASSERT_TRUE(replayer->calls.WaitFor(3));
  EXPECT_EQ(replayer->calls.Last().position, 100);
  // p = 100 < play 500 counts from the next lap: target 3500 is behind it.
  EXPECT_EQ(replayer->calls.Last().minimum, 0);
  // On the next lap position 100 counts as 4100. The limit is still 4500, so 400 samples fit
  // before the writer would catch up with the play cursor.
  EXPECT_EQ(replayer->calls.Last().maximum, 400);
  EXPECT_EQ(system->SetPlayback(7, false), 0);
  EXPECT_FALSE(ring == nullptr);
}

TEST_F(VoiceRingsTest, CaptureServiceOffersTheNewlyCapturedStretch)
{
  EXPECT_EQ(system->SetCapture(true), 0);
  ASSERT_EQ(GRingTestRecorders.size(), 1u);
  NotingRecorder &recorder = *GRingTestRecorders[0];
  Ref<MemoryAudioRing> memory = device->CaptureRings().at(0);
  EXPECT_EQ(memory->GetBytes(), 8000u);
  // The first cursor is how far capture has got, so 3800 samples wait to be read from position 0.
  // The maximum is the whole ring.
  memory->SetCursors(3800 * 2, 0);
  recorder.calls.answer = 3800;
  ASSERT_TRUE(timers.Fire());
  ASSERT_TRUE(recorder.calls.WaitFor(1));
  EXPECT_EQ(recorder.calls.Last().position, 0);
  EXPECT_EQ(recorder.calls.Last().minimum, 3800);
  EXPECT_EQ(recorder.calls.Last().maximum, 4000);

  // The capture cursor wrapped past the read cursor.
  memory->SetCursors(300 * 2, 3800 * 2);
  // From 3800 to the end are 200 samples and 300 more follow from the start, which makes the
  // minimum 500. Answering 500 moves the read position to 4300, or 300 after the wrap, as the
  // third call shows.
  recorder.calls.answer = 500;
  ASSERT_TRUE(timers.Fire());
  ASSERT_TRUE(recorder.calls.WaitFor(2));
  EXPECT_EQ(recorder.calls.Last().position, 3800);
  EXPECT_EQ(recorder.calls.Last().minimum, 500);
  EXPECT_EQ(recorder.calls.Last().maximum, 4000);
  ASSERT_TRUE(timers.Fire());
  ASSERT_TRUE(recorder.calls.WaitFor(3));
  EXPECT_EQ(recorder.calls.Last().position, 300);
}

TEST_F(VoiceRingsTest, SuspendSilencesAndPlaybackSwitchesReportMisuse)
{
  VoNSoundBufferDS *ring = PlaybackOf7();
  Ref<MemoryAudioRing> memory = LastPlaybackRing();
  for (uint32_t i = 0; i < 4000; i += 7) memory->SetSample(i, 1234);
  // Moves the position off its starting value of 2000, so that the later check proves suspending
  // puts it back.
  ring->Advance(300);
  memory->SetCursors(900, 1800);
  EXPECT_EQ(system->SuspendPlayback(7, true), 0);
  EXPECT_TRUE(ring->IsStopped());
  EXPECT_FALSE(memory->Snapshot().running);
  EXPECT_EQ(memory->Snapshot().firstCursor, 0u);
  bool silent = true;
  for (uint32_t i = 0; i < 4000; ++i) silent = silent && memory->SampleAt(i) == 0;
  EXPECT_TRUE(silent);
  EXPECT_EQ(ring->GetWritePosition(), 2000);
  EXPECT_EQ(system->SuspendPlayback(7, false), 0);
  EXPECT_FALSE(ring->IsStopped());
  EXPECT_TRUE(memory->Snapshot().running);
  EXPECT_EQ(system->SuspendPlayback(8, true), 1);

  threadtests::FrameCapture lines;
  EXPECT_EQ(system->SetPlayback(7, true), 1);
  EXPECT_EQ(system->SetPlayback(9, false), 1);
  // A player without replayer: nothing said.
  EXPECT_EQ(system->SetPlayback(5, true), 1);
  EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"error: VoNSystemDS: Existing replayer buffer (7)!",
                                                     "error: VoNSystemDS: Unknown replayer buffer (9)!"}));
  EXPECT_EQ(system->SetPlayback(7, false), 0);
  EXPECT_FALSE(system->GetPlaybackBuffer(7));
  EXPECT_EQ(system->SetPlayback(7, false), 1);
  EXPECT_EQ(lines.Lines().back(), "error: VoNSystemDS: Unknown replayer buffer (7)!");
}

TEST_F(VoiceRingsTest, CaptureIsMadeOnceWithASpeexRecorder)
{
  EXPECT_EQ(system->SetCapture(true), 0);
  EXPECT_EQ(system->SetCapture(true), 0);
  ASSERT_EQ(system->requests.size(), 1u);
  EXPECT_TRUE(IsSpeexInfo(system->requests[0]));
  EXPECT_EQ(system->made->given, (std::vector<std::vector<float>>{{-1, -1, -1, -1}}));
  ASSERT_EQ(GRingTestRecorders.size(), 1u);
  EXPECT_EQ(client->GetRecorder().GetRef(), GRingTestRecorders[0].GetRef());
  EXPECT_EQ(GRingTestRecorders[0]->GetPlayerId(), 2u);
  EXPECT_EQ(GRingTestRecorders[0]->GetCodec(), system->made.GetRef());
  ASSERT_EQ(device->CaptureRings().size(), 1u);
  Ref<MemoryAudioRing> memory = device->CaptureRings()[0];
  EXPECT_TRUE(memory->IsCapture());
  EXPECT_TRUE(memory->Snapshot().running);
  EXPECT_FALSE(system->GetCaptureBuffer()->IsStopped());
  EXPECT_EQ(timers.sets.back(), (std::pair<uint32_t, uint32_t>{0, 50}));

  // Switching off stops the ring but keeps it and its recorder, so both counts stay at one.
  EXPECT_EQ(system->SetCapture(false), 0);
  EXPECT_TRUE(system->GetCaptureBuffer()->IsStopped());
  EXPECT_FALSE(memory->Snapshot().running);
  EXPECT_EQ(GRingTestRecorders.size(), 1u);
  EXPECT_EQ(device->CaptureRings().size(), 1u);
}

TEST_F(VoiceRingsTest, WithoutADeviceCaptureDoesNothingAndPlaybackReports)
{
  Ref<NullAudioDevice> none = new NullAudioDevice;
  Make(none);
  threadtests::FrameCapture lines;
  EXPECT_EQ(system->SetCapture(true), 0);
  Ref<VoNCaptureBufferDS> capture = system->GetCaptureBuffer();
  ASSERT_TRUE(capture);
  EXPECT_FALSE(capture->HasDeviceRing());
  EXPECT_FALSE(capture->HasTimer());
  EXPECT_EQ(capture->GetSize(), 0);
  SampleRegion region;
  capture->GetRegion(0, 100, region);
  EXPECT_EQ(region.Length(), 0);
  capture->CommitRegion(100, region);
  EXPECT_TRUE(capture->IsStopped());
  EXPECT_TRUE(lines.Lines().empty());

  replayer = new NotingReplayer(7);
  client->AddReplayer(7, replayer);
  client->AddReplayer(8, new NotingReplayer(8));
  EXPECT_EQ(system->SetPlayback(7, true), 0);
  EXPECT_EQ(system->SetPlayback(8, true), 0);
  // Each playback buffer logs its own failure, hence two equal lines. SetPlayback still returns 0
  // and the buffer stays registered, but it gets no timer, as there is no ring to serve.
  EXPECT_EQ(lines.Lines(),
            (std::vector<std::string>{"message: Cannot create sound buffer", "message: Cannot create sound buffer"}));
  VoNSoundBufferDS *ring = dynamic_cast<VoNSoundBufferDS *>(system->GetPlaybackBuffer(7).GetRef());
  ASSERT_TRUE(ring);
  EXPECT_FALSE(ring->HasTimer());
  EXPECT_EQ(ring->GetSize(), 0);
  EXPECT_TRUE(timers.made.empty());
}

TEST_F(VoiceRingsTest, OutOfMemoryIsTriedOnceAsTheReleaseHookFreesNothing)
{
  EXPECT_FALSE(VoNReleaseMemory(1000));
  // Just one creation is set to fail. A second attempt inside SetPlayback would succeed and log
  // nothing, so the message and the empty ring list prove that there was a single try.
  device->FailNext(AudioResult::OutOfMemory, 1);
  threadtests::FrameCapture lines;
  replayer = new NotingReplayer(7);
  client->AddReplayer(7, replayer);
  EXPECT_EQ(system->SetPlayback(7, true), 0);
  EXPECT_EQ(lines.Lines(), std::vector<std::string>{"message: Cannot create sound buffer"});
  EXPECT_TRUE(device->PlaybackRings().empty());
  // The buffer without a ring still counts as existing, so it has to be switched off before a new
  // attempt; switching on directly would return 1.
  EXPECT_EQ(system->SetPlayback(7, false), 0);
  EXPECT_EQ(system->SetPlayback(7, true), 0);
  EXPECT_EQ(device->PlaybackRings().size(), 1u);
}

TEST_F(VoiceRingsTest, PausedTimersServeNothingUntilResumed)
{
  VoNSoundBufferDS *ring = PlaybackOf7();
  ASSERT_TRUE(timers.Fire());
  ASSERT_TRUE(replayer->calls.WaitFor(1));
  ring->PauseTimer();
  // The timer can still be fired while paused, but no service follows. The pause of 100 ms gives a
  // wrong call on the other thread time to show up before the count is checked.
  ASSERT_TRUE(timers.Fire());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(replayer->calls.Count(), 1u);
  ring->ResumeTimer();
  ASSERT_TRUE(timers.Fire());
  ASSERT_TRUE(replayer->calls.WaitFor(2));
}

// Fill waits inside until the test lets it go.
class HeldReplayer : public VoNReplayer {
public:
  HeldReplayer() : VoNReplayer(nullptr, 7, new PCMCodec(8000, 16, 100)) {}
  int32_t Fill(VoNSoundBuffer &, int32_t, int32_t, int32_t) override
  {
    // Runs on the service thread. Waiting releases the lock, so the test can take it to read
    // entered and set released, and the predicate keeps a stray wake-up from ending the wait.
    std::unique_lock<std::mutex> guard(lock);
    ++entered;
    changed.notify_all();
    changed.wait(guard, [&] { return released; });
    ++left;
    return 10;
  }
  std::mutex lock;
  std::condition_variable changed;
  int entered = 0, left = 0;
  bool released = false;
};

TEST_F(VoiceRingsTest, SwitchingOffWaitsForTheServiceCallInFlight)
{
  Ref<HeldReplayer> held = new HeldReplayer;
  client->AddReplayer(7, held);
  ASSERT_EQ(system->SetPlayback(7, true), 0);
  ASSERT_TRUE(timers.Fire());
  {
    // Fill must really be running before the switch; otherwise switching off could finish with no
    // call in flight and prove nothing.
    std::unique_lock<std::mutex> guard(held->lock);
    ASSERT_TRUE(held->changed.wait_for(guard, std::chrono::seconds(5), [&] { return held->entered == 1; }));
  }
  std::atomic<bool> done{false};
  // SetPlayback blocks until Fill returns, so it gets its own thread and leaves this one free to
  // release Fill.
  std::thread off([&] {
    EXPECT_EQ(system->SetPlayback(7, false), 0);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_FALSE(done.load());
  {
    std::lock_guard<std::mutex> guard(held->lock);
    held->released = true;
  }
  held->changed.notify_all();
  off.join();
  EXPECT_TRUE(done.load());
  // The timer is gone and no call ran after the switch.
  EXPECT_EQ(timers.Live(), 0u);
  EXPECT_FALSE(timers.Fire());
  std::lock_guard<std::mutex> guard(held->lock);
  EXPECT_EQ(held->entered, 1);
  EXPECT_EQ(held->left, 1);
}

TEST_F(VoiceRingsTest, FirstPositionSwitchesThreeDimensionsOn)
{
  VoNSoundBufferDS *ring = PlaybackOf7();
  ASSERT_EQ(ring->Get3DPosition(), static_cast<VoN3DPosition *>(ring));
  Ref<MemoryAudioRing> memory = LastPlaybackRing();
  // Creation switched 3D processing off.
  EXPECT_EQ(memory->Snapshot().modes3D, std::vector<bool>{false});
  EXPECT_FALSE(ring->Is3DOn());
  ring->Get3DPosition()->SetPosition(1, 2, 3);
  // The second position causes no further mode change: the modes recorded are off, then on, while
  // both positions are passed on in order.
  ring->Get3DPosition()->SetPosition(4, 5, 6);
  const MemoryAudioRing::Record record = memory->Snapshot();
  EXPECT_EQ(record.modes3D, (std::vector<bool>{false, true}));
  EXPECT_EQ(record.positions3D, (std::vector<std::vector<float>>{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_TRUE(ring->Is3DOn());
}

// The platform's own periodic timers drive the service.
TEST(VoiceRingsPlatformTimer, RingIsServicedEveryPeriod)
{
  Ref<MemoryAudioDevice> device = new MemoryAudioDevice;
  // No timers are passed in, so the system uses its default ones. The test asks for three calls
  // and no exact spacing, because real timing varies with load.
  Ref<VoNSystemDS> system = new VoNSystemDS(device);
  Ref<ReplayerClient> client = new ReplayerClient(system, true);
  system->SetClient(client);
  Ref<NotingReplayer> replayer = new NotingReplayer(3);
  client->AddReplayer(3, replayer);
  ASSERT_EQ(system->SetPlayback(3, true), 0);
  EXPECT_TRUE(replayer->calls.WaitFor(3, 3000));
  EXPECT_EQ(system->SetPlayback(3, false), 0);
  system->SetClient(nullptr);
}

TEST(VoiceRingsNil, RegionIsTheWholeBlockAndServiceAsksTheOwner)
{
  Ref<NotingReplayer> replayer = new NotingReplayer(3);
  Ref<VoNSoundBufferNil> ring = new VoNSoundBufferNil(replayer, 8000, 16);
  SampleRegion region;
  ring->GetRegion(0, 10, region);
  EXPECT_EQ(region.Length(), 0);
  ring->CreateBuffer(400);
  // Position 123 and count 10 have no effect: this ring returns its whole block of 400 as one
  // part. Before CreateBuffer and after FreeBuffer there is no block, so the region is empty.
  ring->GetRegion(123, 10, region);
  EXPECT_EQ(region.count1, 400);
  EXPECT_EQ(region.count2, 0);
  replayer->calls.answer = 7;
  EXPECT_EQ(ring->Service(1, 2, 3), 7);
  EXPECT_EQ(ring->Get3DPosition(), nullptr);
  ring->FreeBuffer();
  ring->GetRegion(0, 10, region);
  EXPECT_EQ(region.Length(), 0);
}

} // namespace

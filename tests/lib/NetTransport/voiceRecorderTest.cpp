/*
 * Checks how a voice recorder turns captured samples into voice packets: which frames count as
 * speech, when a packet closes and where it goes. The packet tests feed stretches of a capture
 * ring to Process, take the result from the recording channel or the client's queue, and parse it
 * back into chunks. Small codecs with fixed output steer the recorder into one particular branch.
 * The clock is a global that moves only when a test adds to it and is not set back afterwards, so
 * tests can rely on elapsed time but not on its absolute value.
 */
#include "lib/NetTransport/voiceRecorder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/NetTransport/netClock.hpp"
#include "lib/NetTransport/speexCodec.hpp"
#include "tests/lib/NetTransport/voiceSystemFixture.hpp"

namespace {

using voicetest::QueueNotingClient;
using voicetest::RecordingChannel;
using voicetest::StubPeerChannel;

// A capture ring of 16-bit samples; notes what was committed.
class CaptureTestRing : public VoNSoundBuffer {
public:
  explicit CaptureTestRing(int32_t size) : samples(size_t(size), 0) { _sampleBits = 16; }
  int32_t GetSize() const override { return int32_t(samples.size()); }
  // Splits a request at the end of the ring: data1 runs from at to the end, data2 continues at the
  // first sample. With 4000 samples, at 3800 and count 400 give 200 and 200. A larger count is cut
  // to the ring size; at is not wrapped, so it must lie inside the ring.
  void GetRegion(int32_t at, int32_t count, SampleRegion &region) override
  {
    region = SampleRegion();
    count = std::min(count, GetSize());
    region.data1 = samples.data() + at;
    region.count1 = std::min(count, GetSize() - at);
    region.data2 = samples.data();
    region.count2 = count - region.count1;
    // Counted so that a test can tell that the samples were not even asked for.
    ++regions;
  }
  void CommitRegion(int32_t count, SampleRegion &) override { commits.push_back(count); }
  // A 440 Hz tone of amplitude 8000 over [from, to).
  void Tone(int32_t from, int32_t to)
  {
    // The index wraps, so the range may run past the ring size. The tone repeats every 200 samples
    // (11 periods), so a full ring of 4000 joins up without a jump.
    for (int32_t i = from; i < to; ++i)
      samples[size_t(i % GetSize())] = int16_t(std::lround(8000 * std::sin(2 * M_PI * 440 * i / 8000.0)));
  }
  void Quiet(int32_t from, int32_t to)
  {
    for (int32_t i = from; i < to; ++i) samples[size_t(i % GetSize())] = 0;
  }
  std::vector<int16_t> samples;
  std::vector<int32_t> commits;
  int regions = 0;
};

// Codes every frame as exactly two bytes.
class TwoByteCodec : public PCMCodec {
public:
  TwoByteCodec() : PCMCodec(8000, 16, 100) {}
  int32_t Encode(SampleRegion &source, int32_t &samples, uint8_t *out, int32_t &bytes, int32_t, float) override
  {
    source.Skip(16, samples);
    out[0] = 0x55;
    out[1] = 0x66;
    bytes = 2;
    return VoNCodecDone;
  }
};

// Fills all the room it is given with coded bytes.
class RoomFillingCodec : public PCMCodec {
public:
  RoomFillingCodec() : PCMCodec(8000, 16, 100) {}
  int32_t Encode(SampleRegion &source, int32_t &samples, uint8_t *out, int32_t &bytes, int32_t, float) override
  {
    source.Skip(16, samples);
    // On entry bytes is the room. It is left unchanged, so the whole room is also reported back as
    // the coded size.
    std::fill(out, out + bytes, uint8_t(0x11));
    return VoNCodecDone;
  }
};

// A PCM codec that says it suppresses silence itself.
class SilenceHandlingCodec : public PCMCodec {
public:
  SilenceHandlingCodec() : PCMCodec(8000, 16, 100) {}
  bool HandlesSilence() const override { return true; }
};

class TestRecorder : public VoNRecorder {
public:
  using VoNRecorder::VoNRecorder;
  // Sets the level directly, so that a threshold can be tested without a loud frame coming first.
  void SetNoiseLevel(float level) { _noiseLevel = level; }
};

uint64_t GRecorderTestNow = 1000000000ull;
uint64_t RecorderTestClock() { return GRecorderTestNow; }

// A read chunk of a sent packet: silence samples, or coded bytes.
struct ReadChunk {
  bool silence;
  uint32_t value;
  bool operator==(const ReadChunk &) const = default;
};

// Parses a whole packet, fills header and returns the chunks in order. The size check ties the
// payload length in the header to the real data, so extra or lacking bytes fail the test.
std::vector<ReadChunk> ChunksOf(const std::vector<uint8_t> &packet, VoicePacketHeader &header)
{
  std::vector<ReadChunk> chunks;
  EXPECT_TRUE(ReadVoicePacketHeader(packet, header));
  EXPECT_EQ(packet.size(), VoicePacketHeaderSize + header.payloadLength);
  const std::span<const uint8_t> payload(packet.data() + VoicePacketHeaderSize, header.payloadLength);
  size_t at = 0;
  for (;;) {
    const VoiceChunk chunk = ReadVoiceChunk(payload, at);
    if (chunk.kind == VoiceChunkKind::Silence)
      chunks.push_back({true, chunk.silenceSamples});
    else if (chunk.kind == VoiceChunkKind::Coded)
      chunks.push_back({false, uint32_t(chunk.coded.size())});
    else {
      // Whatever is neither silence nor coded data ends the loop, so a malformed chunk fails here
      // once instead of being read again and again.
      EXPECT_EQ(chunk.kind, VoiceChunkKind::End);
      break;
    }
    at += chunk.size;
  }
  return chunks;
}

class VoiceRecorderTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    StartNetMessagePool();
    // The clock is replaced before the client and the recorders exist, so they start out on the
    // hand-set time.
    previousClock = SetNetClock(&RecorderTestClock);
    client = new QueueNotingClient(nullptr, false);
    channel = new RecordingChannel;
    client->SetChannel(channel);
    client->SetTransmitting(true);
  }
  void TearDown() override
  {
    // The channel is detached while both objects still exist. Restoring the clock keeps the
    // hand-set time away from other tests in the same program.
    client->SetChannel(nullptr);
    SetNetClock(previousClock);
  }
  // The 2 comes back as the subject of the parameter message and as the talker id in packet
  // headers.
  Ref<TestRecorder> Make(VoNCodec *codec) { return new TestRecorder(client, 2, codec); }

  NetClock previousClock = nullptr;
  Ref<QueueNotingClient> client;
  Ref<RecordingChannel> channel;
  // Half a second at 8000 samples a second. It starts as zeros, so whatever Tone has not written
  // is silence.
  CaptureTestRing ring{4000};
};

TEST_F(VoiceRecorderTest, SetUpTakesTheCodecsFrameSizes)
{
  struct Case {
    Ref<VoNCodec> codec;
    int32_t frame, chunk, duration, durationAfter;
  };
  const Case cases[] = {
    {new PCMCodec(8000, 16, 500), 100, 2000, 2000, 2000},
    {new SpeexCodec(8000), 160, 160, 2000, 800},
  };
  for (const Case &c : cases) {
    Ref<TestRecorder> recorder = Make(c.codec);
    EXPECT_EQ(recorder->GetFrameSamples(), c.frame);
    EXPECT_EQ(recorder->GetMaxChunkSamples(), c.chunk);
    EXPECT_EQ(recorder->GetPacketDuration(), c.duration);
    // 0.1 s at 8000 samples a second is 800, which is returned for both codecs. The Speex recorder
    // adopts it, but the PCM recorder stays at 2000, the length of its longest chunk.
    EXPECT_EQ(recorder->SetPacketDuration(0.1), 800);
    EXPECT_EQ(recorder->GetPacketDuration(), c.durationAfter);
    EXPECT_EQ(recorder->GetCodec(), c.codec.GetRef());
    EXPECT_EQ(recorder->GetUnusedLink(), nullptr);
  }
}

TEST_F(VoiceRecorderTest, PacketsCarrySpeechThenSilenceUntilTheyClose)
{
  Ref<TestRecorder> recorder = Make(new PCMCodec(8000, 16, 100));
  // Less than a frame: nothing read or committed (the parameters still go).
  EXPECT_EQ(recorder->Process(ring, 0, 50, 50), 0);
  EXPECT_TRUE(ring.commits.empty());
  EXPECT_EQ(ring.regions, 0);
  ASSERT_EQ(client->queued.size(), 1u);
  VoNControlMessage params;
  ASSERT_TRUE(ReadVoNControlMessage(client->queued[0].data, params));
  EXPECT_TRUE(client->queued[0].throughServer);
  EXPECT_EQ(params.type, VoNControlCodecParams);
  EXPECT_EQ(params.subject, 2u);
  EXPECT_TRUE(PCMCodec::FromParams(16, int32_t(params.payload.size()), params.payload.data()));

  // The first silent step opens a packet: both clocks start at 3.
  EXPECT_EQ(recorder->Process(ring, 0, 400, 400), 400);
  EXPECT_TRUE(recorder->HasOpenPacket());
  EXPECT_EQ(ring.commits, std::vector<int32_t>{400});
  ring.Tone(400, 1200);
  EXPECT_EQ(recorder->Process(ring, 400, 800, 800), 800);
  EXPECT_TRUE(recorder->IsSpeaking() == false);
  // Eight loud frames have already gone by; speaking is reported only once recording is switched
  // on as well.
  recorder->SetRecording(true);
  EXPECT_TRUE(recorder->IsSpeaking());
  // The ring is quiet here: three frames still pass as speech and the other 500 samples become one
  // silence chunk. The duration is now 400 + 800 + 800 = 2000, which reaches the limit without
  // passing it, so nothing is sent yet.
  EXPECT_EQ(recorder->Process(ring, 1200, 800, 800), 800);
  EXPECT_TRUE(channel->Taken().empty());
  // The duration passes 2000 samples: the packet closes and is sent.
  EXPECT_EQ(recorder->Process(ring, 2000, 400, 400), 400);
  EXPECT_FALSE(recorder->HasOpenPacket());
  std::vector<RecordingChannel::Sent> sent = channel->Taken();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].flags, 0x0008);
  VoicePacketHeader header;
  const std::vector<ReadChunk> chunks = ChunksOf(sent[0].data, header);
  EXPECT_EQ(header.talkerId, 2u);
  EXPECT_EQ(header.startPosition, 3u);
  EXPECT_EQ(header.duration, 2400);
  // Silence, eight frames of tone, three hang-over frames, then silence.
  std::vector<ReadChunk> expected{{true, 400}};
  // 100 samples are coded in 75 bytes, which is six bits a sample.
  for (int i = 0; i < 11; ++i) expected.push_back({false, 75});
  expected.push_back({true, 500});
  // Silence is not joined across Process calls, so the 500 and the 400 stay separate chunks.
  expected.push_back({true, 400});
  EXPECT_EQ(chunks, expected);
  EXPECT_EQ(client->VoiceSent().count, 1u);
  // The client's byte count includes 52 bytes for the packet on top of its data.
  EXPECT_EQ(client->VoiceSent().bytes, uint32_t(sent[0].data.size()) + 52);

  // After the packet, silence only moves the clock one frame per call.
  const uint64_t position = recorder->GetPosition();
  EXPECT_EQ(recorder->Process(ring, 2400, 400, 400), 400);
  EXPECT_EQ(recorder->Process(ring, 2800, 400, 400), 400);
  EXPECT_EQ(recorder->GetPosition(), position + 200);
  EXPECT_FALSE(recorder->HasOpenPacket());
  EXPECT_TRUE(channel->Taken().empty());
  // No new parameters before five minutes have passed, then again.
  EXPECT_EQ(client->queued.size(), 1u);
  GRecorderTestNow += VoNRecorder::ParamsIntervalUs;
  recorder->Process(ring, 3200, 400, 400);
  EXPECT_EQ(client->queued.size(), 2u);
}

// A frame coded in just two bytes is written as silence of the frame's length, even if it was
// judged to be speech. Four tone frames give four chunks of 100, not one of 400.
TEST_F(VoiceRecorderTest, TwoCodedBytesBecomeASilenceChunk)
{
  Ref<TestRecorder> recorder = Make(new TwoByteCodec);
  ring.Tone(0, 400);
  EXPECT_EQ(recorder->Process(ring, 0, 400, 400), 400);
  ring.Quiet(400, 800);
  // The changed byte makes the packet close at the next step, long before its duration would.
  client->SetChannelByte(1);
  EXPECT_EQ(recorder->Process(ring, 400, 100, 100), 100);
  std::vector<RecordingChannel::Sent> sent = channel->Taken();
  ASSERT_EQ(sent.size(), 1u);
  VoicePacketHeader header;
  const std::vector<ReadChunk> chunks = ChunksOf(sent[0].data, header);
  // The frame that closes the packet adds a chunk of its own, so only the first four are compared.
  ASSERT_GE(chunks.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(chunks[i], (ReadChunk{true, 100}));
}

// A chunk that uses up the room still leaves the terminator inside the
// message, and the packet closes instead of writing past it.
TEST_F(VoiceRecorderTest, FullRoomClosesThePacketInsideTheMessage)
{
  // Of the 25 bytes the header takes 17 and the coded data 4, which leaves 4 for the chunk's tag
  // and the terminator. One frame fills a packet, so 300 samples give three packets.
  channel->maxData = 25;
  Ref<TestRecorder> recorder = Make(new RoomFillingCodec);
  ring.Tone(0, 400);
  EXPECT_EQ(recorder->Process(ring, 0, 300, 300), 300);
  const std::vector<RecordingChannel::Sent> sent = channel->Taken();
  ASSERT_EQ(sent.size(), 3u);
  for (const RecordingChannel::Sent &packet : sent) {
    EXPECT_EQ(packet.data.size(), 25u);
    VoicePacketHeader header;
    EXPECT_EQ(ChunksOf(packet.data, header), (std::vector<ReadChunk>{{false, 4}}));
    EXPECT_EQ(header.duration, 100);
  }
}

// A packet keeps the channel byte it was opened with. After the change one more frame goes into
// the open packet before it closes: 200 + 100 = 300 samples under 0x41. The fourth frame opens a
// packet under 0x42, which starts at 3 + 300 = 303.
TEST_F(VoiceRecorderTest, ChannelByteChangeClosesThePacketAtTheNextStep)
{
  Ref<TestRecorder> recorder = Make(new PCMCodec(8000, 16, 100));
  ring.Tone(0, 4000);
  client->SetChannelByte(0x41);
  EXPECT_EQ(recorder->Process(ring, 0, 200, 200), 200);
  client->SetChannelByte(0x42);
  EXPECT_EQ(recorder->Process(ring, 200, 200, 200), 200);
  std::vector<RecordingChannel::Sent> sent = channel->Taken();
  ASSERT_EQ(sent.size(), 1u);
  VoicePacketHeader header;
  EXPECT_EQ(ChunksOf(sent[0].data, header).size(), 3u);
  EXPECT_EQ(header.channel, 0x41);
  EXPECT_EQ(header.duration, 300);
  // The next packet carries the new byte.
  ASSERT_TRUE(recorder->HasOpenPacket());
  client->SetChannelByte(0x43);
  EXPECT_EQ(recorder->Process(ring, 400, 100, 100), 100);
  sent = channel->Taken();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(ReadVoicePacketHeader(sent[0].data, header));
  EXPECT_EQ(header.channel, 0x42);
  EXPECT_EQ(header.startPosition, 303u);
}

TEST_F(VoiceRecorderTest, WithoutTheTransmitFlagOnlySilenceIsMade)
{
  // Speex frames of 160 samples, packets closed past 400 samples.
  Ref<TestRecorder> recorder = Make(new SpeexCodec(8000));
  client->SetTransmitting(false);
  ring.Tone(0, 4000);
  recorder->SetPacketDuration(0.05);
  // Six whole frames fit into 1000 samples, and the 40 left over are not consumed. Two frames make
  // 320 samples, the third makes 480 and closes the packet; the remaining three are skipped
  // without opening another.
  EXPECT_EQ(recorder->Process(ring, 0, 1000, 1000), 960);
  std::vector<RecordingChannel::Sent> sent = channel->Taken();
  ASSERT_EQ(sent.size(), 1u);
  VoicePacketHeader header;
  EXPECT_EQ(ChunksOf(sent[0].data, header), (std::vector<ReadChunk>{{true, 160}, {true, 160}, {true, 160}}));
  // Later calls only skip samples.
  EXPECT_EQ(recorder->Process(ring, 960, 1000, 1000), 960);
  EXPECT_TRUE(channel->Taken().empty());
}

TEST_F(VoiceRecorderTest, WithAPeerChannelClosedPacketsGoToTheQueue)
{
  Ref<StubPeerChannel> peer = new StubPeerChannel;
  client->SetPeerChannel(peer, nullptr);
  VoNTarget targets[2];
  targets[0].playerId = 4;
  targets[1].playerId = 9;
  client->SetTargets(targets, 2);
  Ref<TestRecorder> recorder = Make(new PCMCodec(8000, 16, 100));
  ring.Tone(0, 4000);
  EXPECT_EQ(recorder->Process(ring, 0, 100, 100), 100);
  client->SetChannelByte(7);
  EXPECT_EQ(recorder->Process(ring, 100, 100, 100), 100);
  // The first entry holds the codec parameters, queued by the first Process call. The closed
  // packet comes second.
  ASSERT_EQ(client->queued.size(), 2u);
  const QueueNotingClient::Queued &packet = client->queued[1];
  EXPECT_FALSE(packet.throughServer);
  EXPECT_EQ(packet.headerLength, 17);
  ASSERT_EQ(packet.targets.size(), 2u);
  EXPECT_EQ(packet.targets[1].playerId, 9u);
  VoicePacketHeader header;
  EXPECT_EQ(ChunksOf(packet.data, header), (std::vector<ReadChunk>{{false, 75}, {false, 75}}));
  EXPECT_TRUE(channel->Taken().empty());
  EXPECT_EQ(client->VoiceSent().count, 0u);
  // The peer is a local of this test while the client belongs to the fixture, so the link is cut
  // before the peer goes out of scope.
  client->SetPeerChannel(nullptr, nullptr);
}

// One 16-bit frame of 100 samples whose peak is the given share of full scale.
std::vector<int16_t> FrameWithPeak(float peak)
{
  std::vector<int16_t> frame(100, 0);
  // One sample carries the peak, so a judgement by average would not pass. The share must stay
  // below 1, because 32768 does not fit int16_t; 0.5 gives 16384.
  frame[50] = int16_t(peak * 32768);
  return frame;
}

// The region points into frame without copying, so frame must outlive it. The non-const reference
// keeps temporaries out.
SampleRegion RegionOf(std::vector<int16_t> &frame)
{
  SampleRegion region;
  region.data1 = frame.data();
  region.count1 = int32_t(frame.size());
  return region;
}

TEST_F(VoiceRecorderTest, SilenceIsAPeakBelowTheFloorOrTheNoiseShare)
{
  struct Case {
    float peak, noise;
    bool silent;
  };
  const Case cases[] = {
    {0.03f, 0.0f, true},
    {0.05f, 0.5f, false},  // 0.08 x 0.5 = 0.04 is below the peak
    {0.05f, 1.0f, true},   // below 0.08
    {0.5f, 0.0f, false},
  };
  for (const Case &c : cases) {
    // Each case gets a new recorder, because a hang-over left by a loud frame would make the next
    // quiet one count as speech.
    Ref<TestRecorder> recorder = Make(new PCMCodec(8000, 16, 100));
    recorder->SetNoiseLevel(c.noise);
    std::vector<int16_t> frame = FrameWithPeak(c.peak);
    EXPECT_EQ(recorder->IsSilent(RegionOf(frame), 100, false), c.silent) << c.peak << " " << c.noise;
    EXPECT_EQ(recorder->GetNoiseLevel(), c.noise);
  }
  Ref<TestRecorder> recorder = Make(new PCMCodec(8000, 16, 100));
  std::vector<int16_t> loud = FrameWithPeak(0.5f), quiet = FrameWithPeak(0.01f);
  EXPECT_TRUE(recorder->IsSilent(RegionOf(quiet), 0, true));
  // This call leaves the noise level at the frame's peak and the hang-over at 4, whereas the calls
  // with false above did not touch the noise level.
  EXPECT_FALSE(recorder->IsSilent(RegionOf(loud), 100, true));
  EXPECT_FLOAT_EQ(recorder->GetNoiseLevel(), 0.5f);
  EXPECT_EQ(recorder->GetHangover(), 4);
  // A quiet frame first takes one off the hang-over and is silent only when that reaches 0.
  // Starting from 4, three quiet frames still count as speech, the same three that show up in the
  // packet test.
  for (int32_t left : {3, 2, 1, 0}) {
    EXPECT_EQ(recorder->IsSilent(RegionOf(quiet), 100, false), left == 0);
    EXPECT_EQ(recorder->GetHangover(), left);
  }
  // A codec that handles silence never gets a silent answer.
  Ref<TestRecorder> handling = Make(new SilenceHandlingCodec);
  EXPECT_FALSE(handling->IsSilent(RegionOf(quiet), 100, false));
  EXPECT_EQ(handling->GetHangover(), 0);
}

} // namespace

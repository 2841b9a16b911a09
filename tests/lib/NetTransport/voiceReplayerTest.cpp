/*
 * Checks how a voice replayer queues one talker's packets and turns them into samples whenever a
 * buffer is filled. Helpers build packets from silence and coded chunks; a test adds them, calls
 * Fill with a minimum and a maximum sample count, and compares the samples played, the count
 * returned and the play position. The first fill after a start plays only a silent lead-in, so
 * tests spend one fill before they look at packet data. The diagnostics and their tick source are
 * global, and the test that changes them puts them back. The last test adds packets from a second
 * thread during filling.
 */
#include "lib/NetTransport/voiceReplayer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "lib/NetTransport/openLPCCodec.hpp"
#include "lib/NetTransport/voiceForms.hpp"
#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"
#include "tests/lib/NetTransport/voiceSystemFixture.hpp"
#include "tests/lib/NetTransport/voiceTestRegions.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

using voicetest::ReplayerTestBuffer;

// Payload chunks of a test packet.
struct ReplayerChunk {
  // Selects which of the other members counts: samples for Silence, block for Block.
  enum { Silence, Block } kind;
  uint16_t samples;  // silence length
  Bytes block;
};

// Codes 100 equal samples. Tests compare played samples with value exactly, which holds for the
// multiples of 1024 used here; a value that the coding rounds would not come back the same.
Bytes ReplayerPcmBlock(int16_t value)
{
  PCMCodec pcm(8000, 16, 100);
  std::vector<int16_t> samples(100, value);
  SampleRegion region = VoiceSplitRegion(samples, 40);
  Bytes out(200);
  int32_t n = 100, bytes = int32_t(out.size());
  EXPECT_EQ(pcm.Encode(region, n, out.data(), bytes, 0, 1.0f), VoNCodecDone);
  // bytes went in as the room, 200, and came out as the coded size.
  out.resize(size_t(bytes));
  return out;
}

// Lays out header, chunks and end mark as one message. The duration is written as given, not
// derived from the chunks, so the caller must keep the two in step. All chunks must fit into the
// 4096 byte payload. The default talker 7 is the one the replayers here are made for.
Ref<NetMessage> ReplayerPacket(uint64_t start, uint16_t duration, const std::vector<ReplayerChunk> &chunks,
                               uint8_t channel = 0xC1, uint32_t talker = 7)
{
  Bytes payload(4096);
  size_t at = 0;
  for (const ReplayerChunk &c : chunks)
    at = c.kind == ReplayerChunk::Silence ? WriteVoiceSilence(payload, at, c.samples) : WriteVoiceCoded(payload, at, c.block);
  at = WriteVoiceEnd(payload, at);
  payload.resize(at);
  Bytes data(VoicePacketHeaderSize + payload.size());
  VoicePacketHeader header{talker, channel, start, duration, uint16_t(payload.size())};
  WriteVoicePacketHeader(data, header);
  std::copy(payload.begin(), payload.end(), data.begin() + VoicePacketHeaderSize);
  // The message is sized for the datagram header as well, while SetData receives the voice packet
  // alone.
  Ref<NetMessage> message = new NetMessage(int(NetDatagram::HeaderSize + data.size()));
  message->SetData(data.data(), int(data.size()));
  return message;
}

// A packet of blocks PCM blocks of 100 samples of value.
Ref<NetMessage> ReplayerPcmPacket(uint64_t start, int blocks, int16_t value = 1024, uint8_t channel = 0xC1)
{
  std::vector<ReplayerChunk> chunks(size_t(blocks), ReplayerChunk{ReplayerChunk::Block, 0, ReplayerPcmBlock(value)});
  return ReplayerPacket(start, uint16_t(100 * blocks), chunks, channel);
}

class VoiceReplayerTest : public ::testing::Test {
protected:
  // Must stay above replayer, whose initializer uses it.
  Ref<VoNCodec> pcm = new PCMCodec(8000, 16, 100);
  Ref<VoNReplayer> replayer = new VoNReplayer(nullptr, 7, pcm.GetRef());
  ReplayerTestBuffer buffer{4000};
};

TEST_F(VoiceReplayerTest, LeadInPlaysAnEighthOfASecondThenThePacket)
{
  replayer->AddPacket(ReplayerPcmPacket(3, 5).GetRef());
  // An eighth of a second at 8000 samples a second is 1000 samples. They use up no packet time, so
  // the position then stands at the packet's start, 3.
  ASSERT_EQ(buffer.Fill(*replayer, 1000, 4000), 1000);
  EXPECT_EQ(buffer.Last(1000), std::vector<int16_t>(1000, 0));
  EXPECT_EQ(replayer->GetState(), VoNReplayer::StateSilence);
  EXPECT_EQ(replayer->GetPlayPosition(), 3u);

  // The packet (500 samples), then silence up to the minimum.
  ASSERT_EQ(buffer.Fill(*replayer, 1000, 4000), 1000);
  std::vector<int16_t> last = buffer.Last(1000);
  EXPECT_EQ(std::vector<int16_t>(last.begin(), last.begin() + 500), std::vector<int16_t>(500, 1024));
  EXPECT_EQ(std::vector<int16_t>(last.begin() + 500, last.end()), std::vector<int16_t>(500, 0));
  // Only the packet's 500 samples move the position. Padding with an empty queue leaves it alone.
  EXPECT_EQ(replayer->GetPlayPosition(), 503u);
  EXPECT_EQ(replayer->GetQueued(), 0u);

  // This packet would end at 300, behind the position 503, so it is refused as too late.
  replayer->AddPacket(ReplayerPcmPacket(200, 1).GetRef());
  EXPECT_EQ(replayer->GetQueued(), 0u);
  // Nothing due and no minimum: nothing written.
  EXPECT_EQ(buffer.Fill(*replayer, 0, 4000), 0);
}

TEST_F(VoiceReplayerTest, BlockWithoutRoomForADecodeStepWaitsForTheNextFill)
{
  // Fills of 250 leave room for two blocks of 100, never for a third: the
  // third plays in the next fill instead of being lost.
  replayer->AddPacket(ReplayerPcmPacket(3, 5).GetRef());
  // The lead-in is cut to the room of this fill and not continued, so the next fill already plays
  // blocks.
  buffer.Fill(*replayer, 250, 250);
  // 200 is below the minimum of 250: while a block is waiting, the fill stops short instead of
  // putting 50 samples of silence into the middle of speech.
  EXPECT_EQ(buffer.Fill(*replayer, 250, 250), 200);
  EXPECT_EQ(buffer.Fill(*replayer, 250, 250), 200);
  // The fifth block plus 150 samples of silence. No block is waiting any more, so the minimum is
  // met.
  EXPECT_EQ(buffer.Fill(*replayer, 250, 250), 250);
  EXPECT_EQ(std::count(buffer.played.begin(), buffer.played.end(), int16_t(1024)), 500);
  EXPECT_EQ(replayer->GetPlayPosition(), 503u);
}

TEST_F(VoiceReplayerTest, GapIsFilledWithSilenceOrSkippedWhenTwoPacketsWait)
{
  replayer->AddPacket(ReplayerPcmPacket(3, 5).GetRef());
  replayer->AddPacket(ReplayerPcmPacket(1003, 5, 2048).GetRef());
  buffer.Fill(*replayer, 1000, 4000);
  ASSERT_EQ(buffer.Fill(*replayer, 500, 4000), 500);
  EXPECT_EQ(replayer->GetPlayPosition(), 503u);
  // With a packet queued for 1003, silence counts as time passing: 503 + 200 = 703, and 300
  // samples of the gap remain.
  ASSERT_EQ(buffer.Fill(*replayer, 200, 4000), 200);
  EXPECT_EQ(buffer.Last(200), std::vector<int16_t>(200, 0));
  EXPECT_EQ(replayer->GetState(), VoNReplayer::StateWaiting);
  EXPECT_EQ(replayer->GetPlayPosition(), 703u);

  Ref<VoNReplayer> skipping = new VoNReplayer(nullptr, 7, pcm.GetRef());
  skipping->AddPacket(ReplayerPcmPacket(3, 5).GetRef());
  skipping->AddPacket(ReplayerPcmPacket(1003, 5, 2048).GetRef());
  // With this second packet waiting behind the gap, the replayer jumps straight to 1003, and 200
  // samples later it stands at 1203.
  skipping->AddPacket(ReplayerPcmPacket(1503, 5, 3072).GetRef());
  buffer.Fill(*skipping, 1000, 4000);
  ASSERT_EQ(buffer.Fill(*skipping, 500, 4000), 500);
  ASSERT_EQ(buffer.Fill(*skipping, 200, 4000), 200);
  EXPECT_EQ(buffer.Last(200), std::vector<int16_t>(200, 2048));
  EXPECT_EQ(skipping->GetPlayPosition(), 1203u);
}

TEST_F(VoiceReplayerTest, BacklogShortensSilence)
{
  // 1.5 s waiting after the lead-in: 800 - 800 x 12000 / 32000 = 500.
  replayer->AddPacket(ReplayerPacket(3, 800, {{ReplayerChunk::Silence, 800, {}}}).GetRef());
  replayer->AddPacket(ReplayerPacket(803, 11200, {{ReplayerChunk::Silence, 11200, {}}}).GetRef());
  buffer.Fill(*replayer, 1000, 4000);
  // 300 of the 800 samples are left out, yet the position moves by the full 800, so later packets
  // still line up.
  EXPECT_EQ(buffer.Fill(*replayer, 0, 1500), 500);
  EXPECT_EQ(replayer->GetPlayPosition(), 803u);
}

TEST(VoiceReplayerBacklogTest, BacklogShortensDecodedBlocks)
{
  // One OpenLPC frame of 160 samples per block; 2.5 s waiting after the
  // lead-in: 160 - 160 x 20000 / 64000 = 110.
  Ref<VoNCodec> lpc = new OpenLPCCodec(16, 160, 40);
  std::vector<int16_t> tone(160);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(0.3 * double(i)));
  SampleRegion source = VoiceSplitRegion(tone, 80);
  Bytes block(64);
  int32_t samples = 160, bytes = int32_t(block.size());
  ASSERT_EQ(lpc->Encode(source, samples, block.data(), bytes, 0, 1.0f), VoNCodecDone);
  block.resize(size_t(bytes));
  Ref<VoNReplayer> replayer = new VoNReplayer(nullptr, 7, lpc.GetRef());
  replayer->AddPacket(ReplayerPacket(3, 160, {{ReplayerChunk::Block, 0, block}}).GetRef());
  // Brings the backlog to 160 + 19840 = 20000 samples. The divisor for decoded blocks is 64000,
  // twice the one for silence, so speech gives up a smaller share: 50 of 160 samples.
  replayer->AddPacket(ReplayerPacket(163, 19840, {{ReplayerChunk::Silence, 19840, {}}}).GetRef());
  ReplayerTestBuffer buffer(4000);
  buffer.Fill(*replayer, 1000, 4000);
  EXPECT_EQ(buffer.Fill(*replayer, 0, 1110), 110);
  EXPECT_EQ(replayer->GetPlayPosition(), 163u);
}

TEST(VoiceReplayerBacklogTest, DropsStayExactBeyondThirtyTwoBitProducts)
{
  // 4000 x 1200000 passes 2^32: a silence chunk of 4000 with 150 s waiting
  // drops it whole (min(n x buffered / (4 x rate), n) = n).
  Ref<VoNCodec> pcm = new PCMCodec(8000, 16, 100);
  Ref<VoNReplayer> replayer = new VoNReplayer(nullptr, 7, pcm.GetRef());
  replayer->AddPacket(ReplayerPacket(3, 4000, {{ReplayerChunk::Silence, 4000, {}}}).GetRef());
  // The backlog runs from the position to the end of the last packet, gaps included: 1196003 +
  // 4000 - 3 = 1200000, although only 8000 samples are queued. The drop works out at 4.8e9 / 32000
  // = 150000 and is limited to the chunk's 4000.
  replayer->AddPacket(ReplayerPacket(1196003, 4000, {{ReplayerChunk::Silence, 4000, {}}}).GetRef());
  ReplayerTestBuffer buffer(16000);
  buffer.Fill(*replayer, 1000, 4000);
  EXPECT_EQ(buffer.Fill(*replayer, 0, 8000), 0);
  EXPECT_EQ(replayer->GetPlayPosition(), 4003u);
}

TEST_F(VoiceReplayerTest, OutputFlagsFollowTheHeadsChannelByte)
{
  struct Case {
    uint8_t channel;
    int32_t flags;
  };
  // In these cases bit 0x40 is carried over, and the rest is 0x08 when the low six bits are zero
  // and 0x80 when they are not. So 0xC5 gives 0x40 + 0x80 = 0xC0, and 0x40 gives 0x48.
  for (Case c : {Case{0x00, 0x08}, Case{0x05, 0x80}, Case{0xC5, 0xC0}, Case{0x40, 0x48}, Case{0x81, 0x80}}) {
    SCOPED_TRACE(int(c.channel));
    Ref<VoNReplayer> r = new VoNReplayer(nullptr, 7, pcm.GetRef());
    r->AddPacket(ReplayerPcmPacket(3, 1, 1024, c.channel).GetRef());
    buffer.Fill(*r, 100, 4000);
    EXPECT_EQ(buffer.flags, c.flags);
  }
}

// Hand-set tick in milliseconds: the reports below are 1000 apart.
uint64_t GReplayerTestTick = 0;
uint64_t ReplayerTestTick() { return GReplayerTestTick; }

TEST_F(VoiceReplayerTest, PeakReachesTheDiagnosticsAtMostOncePerSecond)
{
  VoiceTickSource previous = SetVoiceReplayerTick(&ReplayerTestTick);
  // The records are shared by the whole program, so they are cleared before and after this test.
  ResetVoiceReplayerDiagnostics();
  GVoiceTopologyDiagnostics().Reset();
  GReplayerTestTick = 5000;
  replayer->AddPacket(ReplayerPcmPacket(3, 1, 16384, 0x45).GetRef());
  // This louder packet plays at tick 5999, too early for a report, so its peak is held. The report
  // at 6000 shows that held peak and not the 1024 of the packet playing then.
  replayer->AddPacket(ReplayerPcmPacket(103, 1, 31744, 0x45).GetRef());
  replayer->AddPacket(ReplayerPcmPacket(203, 1, 1024, 0x45).GetRef());
  buffer.Fill(*replayer, 100, 4000);
  buffer.Fill(*replayer, 100, 100);
  VoNDiagnostics records = GVoiceTopologyDiagnostics().Snapshot();
  EXPECT_FLOAT_EQ(records.remotePeakLevel, 0.5f);
  EXPECT_EQ(records.remotePeakChannelFlags, 0x45);
  GReplayerTestTick = 5999;
  buffer.Fill(*replayer, 100, 100);
  EXPECT_FLOAT_EQ(GVoiceTopologyDiagnostics().Snapshot().remotePeakLevel, 0.5f);
  GReplayerTestTick = 6000;
  buffer.Fill(*replayer, 100, 100);
  EXPECT_FLOAT_EQ(GVoiceTopologyDiagnostics().Snapshot().remotePeakLevel, 31744.0f / 32768.0f);
  SetVoiceReplayerTick(previous);
  ResetVoiceReplayerDiagnostics();
  GVoiceTopologyDiagnostics().Reset();
}

TEST_F(VoiceReplayerTest, LevelFallsBySixthsAndStoppingRestartsWithLeadIn)
{
  std::vector<ReplayerChunk> chunks(6, ReplayerChunk{ReplayerChunk::Block, 0, ReplayerPcmBlock(1024)});
  for (int i = 0; i < 7; ++i) chunks.push_back({ReplayerChunk::Silence, 100, {}});
  replayer->AddPacket(ReplayerPacket(3, 1300, chunks).GetRef());
  buffer.Fill(*replayer, 1000, 4000);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(buffer.Fill(*replayer, 100, 100), 100);
  // The samples are only 1024 high, yet the level is 1: it follows speech against silence, not
  // loudness.
  EXPECT_FLOAT_EQ(replayer->GetLevel(), 1.0f);
  // Each silent chunk takes off one sixth; the seventh shows that the level stays at 0.
  for (float expected : {5.0f / 6, 4.0f / 6, 3.0f / 6, 2.0f / 6, 1.0f / 6, 0.0f, 0.0f}) {
    buffer.Fill(*replayer, 100, 100);
    EXPECT_FLOAT_EQ(replayer->GetLevel(), expected);
  }

  replayer->AddPacket(ReplayerPcmPacket(2000, 3).GetRef());
  // Stopping empties the queue, clears the level and makes AddPacket refuse packets until it is
  // undone.
  replayer->SetStopped(true);
  EXPECT_EQ(replayer->GetQueued(), 0u);
  EXPECT_EQ(replayer->GetLevel(), 0.0f);
  replayer->AddPacket(ReplayerPcmPacket(3000, 3).GetRef());
  EXPECT_EQ(replayer->GetQueued(), 0u);
  replayer->SetStopped(false);
  // Playing had got to 1303, so a start of 3 would be too late if the old position still counted.
  // The packet is accepted because stopping starts the clock afresh.
  replayer->AddPacket(ReplayerPcmPacket(3, 3).GetRef());
  EXPECT_EQ(buffer.Fill(*replayer, 1000, 4000), 1000);
  EXPECT_EQ(replayer->GetState(), VoNReplayer::StateSilence);
  EXPECT_EQ(replayer->GetPlayPosition(), 3u);
}

TEST_F(VoiceReplayerTest, BrokenOrShortPacketsNeverReadBeyondTheirData)
{
  // A silence chunk, then a coded block whose length runs past the payload:
  // the silence plays and the packet ends there.
  Ref<NetMessage> cut = ReplayerPacket(3, 300, {{ReplayerChunk::Silence, 100, {}}, {ReplayerChunk::Block, 0, Bytes(40, 1)}});
  uint8_t *data = cut->GetData();
  // The silence chunk takes the first four payload bytes, so the block begins at offset 4.
  data[VoicePacketHeaderSize + 4] = 200;  // the block's tag: 200 bytes
  replayer->AddPacket(cut.GetRef());
  buffer.Fill(*replayer, 1000, 4000);
  EXPECT_EQ(buffer.Fill(*replayer, 100, 4000), 100);
  // The position stops where the readable data ends, not at the 303 that the header's duration
  // would give.
  EXPECT_EQ(replayer->GetPlayPosition(), 103u);
  EXPECT_EQ(replayer->GetQueued(), 0u);

  // Data shorter than header + payload length, and an end beyond 64 bits.
  Ref<NetMessage> shorter = ReplayerPcmPacket(500, 1);
  // One missing byte is enough for a refusal. The start of 500 lies ahead of the position 103, so
  // lateness plays no part.
  shorter->SetDataLength(shorter->GetDataLength() - 1);
  replayer->AddPacket(shorter.GetRef());
  // The end, UINT64_MAX - 50 + 100, would wrap round to 49.
  replayer->AddPacket(ReplayerPcmPacket(UINT64_MAX - 50, 1).GetRef());
  EXPECT_EQ(replayer->GetQueued(), 0u);

  // A packet that ends exactly at the end of the clock plays, and filling
  // after it stays silent.
  Ref<VoNReplayer> last = new VoNReplayer(nullptr, 7, pcm.GetRef());
  last->AddPacket(ReplayerPcmPacket(UINT64_MAX - 100, 1).GetRef());
  buffer.Fill(*last, 1000, 4000);
  EXPECT_EQ(buffer.Fill(*last, 300, 4000), 300);
  EXPECT_EQ(buffer.Last(300)[0], 1024);
  // Padding with an empty queue does not move the position, so it cannot wrap round to 0.
  EXPECT_EQ(last->GetPlayPosition(), UINT64_MAX);
  EXPECT_EQ(buffer.Fill(*last, 300, 4000), 300);
}

TEST(PacketHeapTest, EqualKeysLeaveInPushOrderHere)
{
  PacketHeap heap;
  std::vector<Ref<NetMessage>> packets;
  uint32_t label = 0;
  for (uint64_t start : {5, 3, 3, 9, 1}) {
    // The label goes into the talker field, the first four bytes of the data, where it can be read
    // back after sorting. It is what tells the two packets with start 3 apart.
    packets.push_back(ReplayerPacket(start, 1, {}, 0xC1, label++));
    heap.Push(packets.back().GetRef());
  }
  std::vector<uint32_t> order;
  while (!heap.Empty()) {
    order.push_back(NetDatagram::ReadU32(heap.Top()->GetData()));
    heap.Pop();
  }
  // The starts 1, 3, 3, 5, 9 belong to the labels 4, 1, 2, 0, 3. Only this one sequence is
  // checked, so it is no promise of push order for equal starts in general.
  EXPECT_EQ(order, (std::vector<uint32_t>{4, 1, 2, 0, 3}));
}

TEST(VoiceReplayerThreadTest, PacketsAddedWhileFillingPlayOnceInOrder)
{
  constexpr int Packets = 160;  // 10 s of 500-sample packets at 8000 Hz
  Ref<VoNCodec> pcm = new PCMCodec(8000, 16, 100);
  Ref<VoNReplayer> replayer = new VoNReplayer(nullptr, 7, pcm.GetRef());
  std::vector<Ref<NetMessage>> packets;
  // Built before the thread starts, so that the thread only has to add them. Values run from 1024
  // to 30 x 1024 = 30720 and differ between neighbours, so a lost, doubled or swapped packet shows
  // up.
  for (int i = 0; i < Packets; ++i)
    packets.push_back(ReplayerPcmPacket(3 + 500 * uint64_t(i), 5, int16_t(1024 * (1 + i % 30))));
  std::thread adder([&] {
    for (int i = 0; i < Packets; ++i) {
      // Stay at most half a second ahead, so that no backlog is shortened.
      while (500 * uint64_t(i) > replayer->GetPlayPosition() + 4000) std::this_thread::yield();
      replayer->AddPacket(packets[size_t(i)].GetRef());
    }
  });
  ReplayerTestBuffer buffer(4000);
  std::vector<int16_t> voice;
  for (int round = 0; round < 100000 && voice.size() < size_t(500 * Packets); ++round) {
    size_t before = buffer.played.size();
    buffer.Fill(*replayer, 400, 400);
    // No packet contains a zero, so zeros are lead-in or padding. Their number depends on how the
    // threads are timed, and they are left out of the comparison.
    for (size_t i = before; i < buffer.played.size(); ++i)
      if (buffer.played[i] != 0) voice.push_back(buffer.played[i]);
  }
  // The thread uses locals of this test by reference, so it must end before they go out of scope.
  adder.join();
  std::vector<int16_t> expected;
  for (int i = 0; i < Packets; ++i) expected.insert(expected.end(), 500, int16_t(1024 * (1 + i % 30)));
  EXPECT_EQ(voice, expected);
  EXPECT_EQ(replayer->GetPlayPosition(), 3 + 500u * Packets);
}

}  // namespace

/*
 * Puts four voice codecs through the calls they share: Encode and Decode take a SampleRegion laid
 * over a split buffer and two counts that the caller sets and the codec rewrites. PCM is tested
 * down to its bit packing, DPCM once in each direction, and OpenLPC and Speex by their answers to
 * an empty region and by their parameter blocks. Those blocks are tested both ways, from codec to
 * bytes and from bytes to a codec or a null Ref. The last tests cover free functions that classify
 * a codec by its info and round floats.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/NetTransport/openLPCCodec.hpp"
#include "lib/NetTransport/speexCodec.hpp"
#include "lib/NetTransport/vonCodec.hpp"
#include "tests/lib/NetTransport/voiceTestRegions.hpp"

// Four samples are packed into three bytes, so the frame goes up to the next multiple of 4: 250
// becomes 252, and 252 / 4 * 3 gives 189 bytes.
TEST(PCMCodecTest, FrameSizeRoundsUpAndEncodeTakesWholeGroups)
{
  PCMCodec codec(8000, 16, 250);
  EXPECT_EQ(codec.GetFrameSamples(), 252);
  EXPECT_EQ(codec.GetMaxFrameBytes(), 189);

  std::vector<int16_t> in(10, 0);
  SampleRegion region = VoiceSplitRegion(in, 3);
  // The count is rounded up the same way: 5 asked becomes 8 taken and 6 bytes written, with 2 of
  // the 10 samples left over. The 100 in bytes is not a limit on the output, as other tests pass 0
  // and still succeed.
  int32_t samples = 5, bytes = 100;
  uint8_t out[16] = {};
  EXPECT_EQ(codec.Encode(region, samples, out, bytes, 0, 1.0f), VoNCodecDone);
  EXPECT_EQ(samples, 8);
  EXPECT_EQ(bytes, 6);
  EXPECT_EQ(region.Length(), 2);

  // Seven samples cover the 5 asked for but not the 8 of two whole groups, so the call refuses and
  // zeroes both counts instead of coding one group.
  std::vector<int16_t> seven(7, 0);
  SampleRegion shortRegion = VoiceSplitRegion(seven, 2);
  samples = 5;
  bytes = 100;
  EXPECT_EQ(codec.Encode(shortRegion, samples, out, bytes, 0, 1.0f), VoNCodecNoRoom);
  EXPECT_EQ(samples, 0);
  EXPECT_EQ(bytes, 0);
}

// The ten lost bits come back as zeros, so a value falls to the multiple of 1024 at or below it.
// That is toward minus infinity and not toward zero: 1023 gives 0, but -1 gives -1024.
TEST(PCMCodecTest, SixteenBitSamplesKeepTheirTopSixBits)
{
  const std::vector<std::pair<int16_t, int16_t>> cases = {
    {0x7FFF, 0x7C00}, {-1, -1024}, {0, 0}, {1024, 1024}, {-32768, -32768}, {1023, 0}, {-1025, -2048}};
  std::vector<int16_t> in, expected;
  for (auto [value, decoded] : cases) {
    in.push_back(value);
    expected.push_back(decoded);
  }
  while (in.size() % 4) {
    in.push_back(0);
    expected.push_back(0);
  }
  PCMCodec codec(8000, 16, 252);
  SampleRegion source = VoiceSplitRegion(in, 3);
  int32_t samples = int32_t(in.size()), bytes = 0;
  std::vector<uint8_t> coded(in.size());
  ASSERT_EQ(codec.Encode(source, samples, coded.data(), bytes, 0, 1.0f), VoNCodecDone);
  // 0x5555 is no multiple of 1024, so a sample that Decode left unwritten cannot pass for an
  // expected one.
  std::vector<int16_t> out(in.size(), 0x5555);
  SampleRegion destination = VoiceSplitRegion(out, 5);
  samples = int32_t(out.size());
  ASSERT_EQ(codec.Decode(destination, samples, coded.data(), bytes), VoNCodecDone);
  EXPECT_EQ(out, expected);
}

TEST(PCMCodecTest, PacksFourCodesIntoThreeBytesWithOffsetAndGain)
{
  // 8-bit samples: codes are bits 7..2 of gain * (sample - offset).
  std::vector<int8_t> in = {1 * 4 + 10, 2 * 4 + 10, 3 * 4 + 10, 4 * 4 + 10};
  PCMCodec codec(8000, 8, 4);
  SampleRegion source = VoiceSplitRegion(in, 1);
  int32_t samples = 4, bytes = 0;
  uint8_t out[3];
  ASSERT_EQ(codec.Encode(source, samples, out, bytes, 10, 1.0f), VoNCodecDone);
  // Codes 1, 2, 3 and 4 are packed from the high bit down: 000001 000010 000011 000100 regroups as
  // 00000100 00100000 11000100.
  EXPECT_EQ(out[0], 0x04);
  EXPECT_EQ(out[1], 0x20);
  EXPECT_EQ(out[2], 0xC4);
  // The offset comes off before the gain: 2 * (12 - 10) = 4 is code 1.
  std::vector<int8_t> half = {12, 12, 12, 12};
  SampleRegion halfSource = VoiceSplitRegion(half, 2);
  samples = 4;
  // Gain first would give 2 * 12 - 10 = 14, which is code 3, so the result tells the two orders
  // apart.
  ASSERT_EQ(codec.Encode(halfSource, samples, out, bytes, 10, 2.0f), VoNCodecDone);
  EXPECT_EQ(out[0] >> 2, 1);
}

TEST(PCMCodecTest, DecodeReadsOnlyTheWholeGroupsOfTheBlock)
{
  PCMCodec codec(8000, 16, 252);
  std::vector<int16_t> out(12, 7);
  SampleRegion destination = VoiceSplitRegion(out, 6);
  const uint8_t block[4] = {0x04, 0x20, 0xC4, 0xFF};
  // Four bytes hold one whole group; the 0xFF after it stays unread. Both counts shrink to what
  // was done, and the samples beyond keep their old value, so a caller has to go by the returned
  // count.
  int32_t samples = 12, bytes = 4;
  ASSERT_EQ(codec.Decode(destination, samples, block, bytes), VoNCodecDone);
  EXPECT_EQ(samples, 4);
  EXPECT_EQ(bytes, 3);
  EXPECT_EQ(out[0], 1 << 10);
  EXPECT_EQ(out[3], 4 << 10);
  EXPECT_EQ(out[4], 7);
}

TEST(PCMCodecTest, InfoDescribesFortyEightKilobits)
{
  VoNCodecInfo info;
  // 8000 samples at 6 bits make the 48000. The codec is a temporary that ends with this statement,
  // so the info must not point into it.
  PCMCodec(8000, 16, 252).GetInfo(info);
  EXPECT_STREQ(info.name, "PCM codec (48kbit)");
  EXPECT_EQ(info.codecClass, 1);
  EXPECT_EQ(info.bitRate, 48000);
  EXPECT_EQ(info.sampleRate, 8000);
  EXPECT_EQ(info.minFrameSamples, 100);
}

TEST(VoNCodecTest, EmptyRegionAnswersByTheSamplesAsked)
{
  PCMCodec pcm(8000, 16, 252);
  DPCMCodec dpcm(8000, 16, 250);
  OpenLPCCodec lpc(16, 250, 40);
  SpeexCodec speex(8000);
  VoNCodec *codecs[] = {&pcm, &dpcm, &lpc, &speex};
  uint8_t buffer[16] = {};
  for (VoNCodec *codec : codecs) {
    SampleRegion empty;
    // Asking for nothing succeeds even on an empty region, while asking for 4 samples is refused.
    // The 9 is a stale value that has to be cleared in both outcomes.
    int32_t samples = 0, bytes = 9;
    EXPECT_EQ(codec->Encode(empty, samples, buffer, bytes, 0, 1.0f), VoNCodecDone);
    EXPECT_EQ(bytes, 0);
    samples = 4;
    bytes = 9;
    EXPECT_EQ(codec->Decode(empty, samples, buffer, bytes), VoNCodecNoRoom);
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(bytes, 0);
  }
}

// The output starts one sample into a low half: three low, four high, then low again. A period of
// 8 at 8000 samples a second is 1000 Hz.
TEST(DPCMCodecTest, DecodesASquareToneAndSendsOneByte)
{
  DPCMCodec codec(8000, 16, 250);
  std::vector<int16_t> out(10, 0);
  SampleRegion destination = VoiceSplitRegion(out, 4);
  int32_t samples = 10, bytes = 5;
  const uint8_t block[5] = {};
  ASSERT_EQ(codec.Decode(destination, samples, block, bytes), VoNCodecDone);
  EXPECT_EQ(out, (std::vector<int16_t>{-8192, -8192, -8192, 8192, 8192, 8192, 8192, -8192, -8192, -8192}));
  EXPECT_EQ(bytes, 1);

  std::vector<int16_t> in(12, 3);
  SampleRegion source = VoiceSplitRegion(in, 5);
  samples = 7;
  uint8_t coded[4] = {};
  ASSERT_EQ(codec.Encode(source, samples, coded, bytes, 0, 1.0f), VoNCodecDone);
  EXPECT_EQ(bytes, 1);
  EXPECT_EQ(coded[0], 1);
  EXPECT_EQ(samples, 7);
  EXPECT_EQ(source.Length(), 5);

  VoNCodecInfo info;
  codec.GetInfo(info);
  // 30400 bits over 8000 samples are 3.8 bits each; 250 samples make 118.75 bytes, of which the
  // whole 118 are expected.
  EXPECT_EQ(info.bitRate, 30400);
  EXPECT_EQ(codec.GetMaxFrameBytes(), 118);
}

TEST(VoNCodecTest, ParameterBlocksAndTheirRefusals)
{
  struct Writer {
    Ref<VoNCodec> codec;
    std::vector<uint8_t> bytes;
  };
  // Numbers after the first byte are little-endian: 0x40, 0x1F is 8000 and 0xFC, 0x00 is 252.
  // Speex, asked for 11025, writes 0x3E80, which is 16000. DPCM and Speex both begin with 4 and
  // differ in length.
  const std::vector<Writer> writers = {
    {new PCMCodec(8000, 16, 252), {0x01, 0x40, 0x1F, 0xFC, 0x00}},
    {new DPCMCodec(8000, 16, 250), {0x04, 0x40, 0x1F, 0xFA, 0x00}},
    {new OpenLPCCodec(16, 250, 40), {0x02, 0x40, 0x1F, 0xFA, 0x00, 0x28}},
    {new SpeexCodec(11025), {0x04, 0x80, 0x3E}},
  };
  for (const Writer &w : writers) {
    // A null block asks only for the size, so that a caller can allocate before the second call
    // writes.
    EXPECT_EQ(w.codec->WriteParams(nullptr), w.bytes.size());
    std::vector<uint8_t> block(w.bytes.size());
    EXPECT_EQ(w.codec->WriteParams(block.data()), w.bytes.size());
    EXPECT_EQ(block, w.bytes);
  }

  using Maker = Ref<VoNCodec> (*)(int32_t, const std::vector<uint8_t> &);
  const Maker pcm = [](int32_t length, const std::vector<uint8_t> &b) {
    return PCMCodec::FromParams(16, length, b.data());
  };
  const Maker dpcm = [](int32_t length, const std::vector<uint8_t> &b) {
    return DPCMCodec::FromParams(16, length, b.data());
  };
  const Maker lpc = [](int32_t length, const std::vector<uint8_t> &b) {
    return OpenLPCCodec::FromParams(16, length, b.data());
  };
  const Maker speex = [](int32_t length, const std::vector<uint8_t> &b) {
    return SpeexCodec::FromParams(length, b.data());
  };
  // length is kept apart from the size of block, so the short cases are refused by the stated
  // length alone; the bytes past it are there and correct.
  struct Case {
    const char *what;
    Maker make;
    std::vector<uint8_t> block;
    int32_t length;
    bool made;
  };
  // The upper bound of OpenLPC is tested from both sides: 0x029A = 666 is taken and 0x029B = 667
  // refused.
  const std::vector<Case> cases = {
    {"PCM", pcm, {0x01, 0x40, 0x1F, 0xFC, 0x00}, 5, true},
    {"PCM too short", pcm, {0x01, 0x40, 0x1F, 0xFC, 0x00}, 4, false},
    {"PCM of another kind", pcm, {0x02, 0x40, 0x1F, 0xFC, 0x00}, 5, false},
    {"PCM frame 0", pcm, {0x01, 0x40, 0x1F, 0x00, 0x00}, 5, false},
    {"PCM rate 0", pcm, {0x01, 0x00, 0x00, 0xFC, 0x00}, 5, false},
    {"DPCM", dpcm, {0x04, 0x40, 0x1F, 0xFA, 0x00}, 5, true},
    {"DPCM frame 0", dpcm, {0x04, 0x40, 0x1F, 0x00, 0x00}, 5, false},
    {"OpenLPC", lpc, {0x02, 0x40, 0x1F, 0xFA, 0x00, 0x28}, 6, true},
    {"OpenLPC at 11025", lpc, {0x02, 0x11, 0x2B, 0xFA, 0x00, 0x28}, 6, false},
    {"OpenLPC L 667", lpc, {0x02, 0x40, 0x1F, 0x9B, 0x02, 0x28}, 6, false},
    {"OpenLPC L 666", lpc, {0x02, 0x40, 0x1F, 0x9A, 0x02, 0x28}, 6, true},
    {"OpenLPC L 0", lpc, {0x02, 0x40, 0x1F, 0x00, 0x00, 0x28}, 6, false},
    {"OpenLPC L 1", lpc, {0x02, 0x40, 0x1F, 0x01, 0x00, 0x28}, 6, false},
    {"OpenLPC too short", lpc, {0x02, 0x40, 0x1F, 0xFA, 0x00, 0x28}, 5, false},
    {"Speex", speex, {0x04, 0x40, 0x1F}, 3, true},
    {"Speex too short", speex, {0x04, 0x40, 0x1F}, 2, false},
  };
  for (const Case &c : cases) {
    Ref<VoNCodec> codec = c.make(c.length, c.block);
    EXPECT_EQ(codec.NotNull(), c.made) << c.what;
  }
  // Every frame size a sender of the info's range writes is accepted.
  for (int32_t frame = 160; frame <= 400; ++frame) {
    std::vector<uint8_t> block = {0x02, 0x40, 0x1F, uint8_t(frame & 0xFF), uint8_t(frame >> 8), 40};
    EXPECT_TRUE(lpc(6, block).NotNull()) << frame;
  }
  Ref<VoNCodec> wide = speex(3, {0x04, 0x11, 0x2B});
  // The maker returns a Ref to the base class, hence the cast. A rate of 11025 read from a block
  // is raised to 16000 just as in the constructor.
  EXPECT_EQ(static_cast<SpeexCodec *>(wide.GetRef())->GetSampleRate(), 16000);
}

TEST(VoNCodecTest, InfoMatchers)
{
  struct Case {
    const char *name;
    int32_t codecClass;
    bool speex, lpc, pcm, dpcm;
  };
  // Each row satisfies exactly one matcher. Class 1 makes PCM even of the name "Speex", and "DPCM
  // codec" must not count as PCM, which a plain search for those letters would get wrong.
  const Case cases[] = {
    {"PCM x", 3, false, false, true, false},
    {"Speex", 1, false, false, true, false},
    {"Speex codec", 3, true, false, false, false},
    {"My LPC", 3, false, true, false, false},
    {"x", 2, false, false, false, true},
    {"DPCM codec", 7, false, false, false, true},
  };
  for (const Case &c : cases) {
    VoNCodecInfo info;
    info.SetName(c.name);
    info.codecClass = c.codecClass;
    EXPECT_EQ(IsSpeexInfo(info), c.speex) << c.name;
    EXPECT_EQ(IsOpenLPCInfo(info), c.lpc) << c.name;
    EXPECT_EQ(IsPCMInfo(info), c.pcm) << c.name;
    EXPECT_EQ(IsDPCMInfo(info), c.dpcm) << c.name;
  }
}

TEST(VoNCodecTest, RoundingIsTiesToEvenAndDefinedBeyondTheFloatTrick)
{
  EXPECT_EQ(VoNRoundToInt(2.5f), 2);
  EXPECT_EQ(VoNRoundToInt(3.5f), 4);
  EXPECT_EQ(VoNRoundToInt(-2.5f), -2);
  EXPECT_EQ(VoNRoundToInt(-0.6f), -1);
  // Floats of this size still have halves, so ties go to even here too: 4194304.5 goes down and
  // 4194305.5 up. Values beyond the integer range stop at its limit.
  EXPECT_EQ(VoNRoundToInt(4194304.5f), 4194304);
  EXPECT_EQ(VoNRoundToInt(4194305.5f), 4194306);
  EXPECT_EQ(VoNRoundToInt(16777216.0f), 16777216);
  EXPECT_EQ(VoNRoundToInt(1e30f), INT64_MAX);
  EXPECT_EQ(VoNRoundToSample16(40000.0f), 32767);
  EXPECT_EQ(VoNRoundToSample16(-40000.0f), -32768);
}

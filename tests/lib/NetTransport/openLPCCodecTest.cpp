/*
 * Runs the LPC voice codec on synthetic signals and checks both the coded bytes and the decoded
 * sound. The helpers build a voiced test tone, code a whole signal into one block and decode a
 * block back, passing samples through a SampleRegion made by VoiceSplitRegion. Most tests use
 * frames of 250 samples, coded as a pitch byte, a byte holding gain and two voicing flags, and
 * then the coefficient bits. Encoder and decoder carry state from frame to frame, so the signal
 * tests use separate objects for the two directions and skip the first frames when measuring.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "lib/NetTransport/openLPCCodec.hpp"
#include "tests/lib/NetTransport/voiceTestRegions.hpp"

namespace {

// Codes all of in (a whole number of frames) and answers the coded block.
std::vector<uint8_t> LPCEncodeAll(OpenLPCCodec &codec, std::vector<int16_t> &in, int32_t offset)
{
  // The second argument is kept off a frame boundary: 1000 samples give 1000 / 2 + 7 = 507, seven
  // samples into the third frame of 250.
  SampleRegion source = VoiceSplitRegion(in, in.size() / 2 + 7);
  int32_t samples = int32_t(in.size()), bytes = 0;
  std::vector<uint8_t> coded(in.size() / size_t(codec.GetFrameSamples()) * size_t(codec.GetMaxFrameBytes()));
  // EXPECT is used here because the ASSERT macros of GoogleTest return without a value, which a
  // function returning a vector cannot do.
  EXPECT_EQ(codec.Encode(source, samples, coded.data(), bytes, offset, 1.0f), VoNCodecDone);
  EXPECT_EQ(bytes, int32_t(coded.size()));
  return coded;
}

std::vector<int16_t> LPCDecodeAll(OpenLPCCodec &codec, const std::vector<uint8_t> &coded)
{
  size_t frames = coded.size() / size_t(codec.GetMaxFrameBytes());
  // The fill value is neither silence nor a likely decoded sample, so a stretch the decoder failed
  // to write would show up in the comparisons of the callers.
  std::vector<int16_t> out(frames * size_t(codec.GetFrameSamples()), 0x1234);
  SampleRegion destination = VoiceSplitRegion(out, out.size() / 3 + 1);
  int32_t samples = int32_t(out.size()), bytes = int32_t(coded.size());
  EXPECT_EQ(codec.Decode(destination, samples, coded.data(), bytes), VoNCodecDone);
  EXPECT_EQ(samples, int32_t(out.size()));
  return out;
}

// Three harmonics of 200 Hz at 8000 samples a second, which repeat every 40 samples. Their sum
// stays within 3, so the scaled peak is below 18000 and the cast to 16 bits cannot overflow.
std::vector<int16_t> LPCVoicedSignal(size_t samples)
{
  std::vector<int16_t> signal(samples);
  for (size_t i = 0; i < samples; ++i) {
    double t = double(i) / 8000;
    double v = 0;
    for (double f : {200.0, 400.0, 600.0}) v += std::sin(2 * std::numbers::pi * f * t);
    signal[i] = int16_t(v * 6000);
  }
  return signal;
}

}  // namespace

TEST(OpenLPCCodecTest, SettingsFollowTheRequestedBits)
{
  struct Case {
    int32_t requested, bits, frameBytes;
  };
  // A request is rounded up to the next of 32, 40, 48 and 80 bits, and a frame takes two bytes
  // more than those bits fill: 36 becomes 40, so 40 / 8 + 2 = 7 bytes.
  const Case cases[] = {{36, 40, 7}, {49, 80, 12}, {0, 32, 6}, {41, 48, 8}, {40, 40, 7}, {32, 32, 6}};
  for (const Case &c : cases) {
    OpenLPCCodec codec(16, 250, c.requested);
    EXPECT_EQ(codec.GetBits(), c.bits) << c.requested;
    EXPECT_EQ(codec.GetMaxFrameBytes(), c.frameBytes) << c.requested;
  }
  VoNCodecInfo info;
  OpenLPCCodec(16, 250, 40).GetInfo(info);
  // The rate counts the whole frame with its two leading bytes: 7 bytes are 56 bits, and 8000 /
  // 250 = 32 frames a second give 1792.
  EXPECT_EQ(info.bitRate, 1792);
  EXPECT_STREQ(info.name, "OpenLPC codec");
  EXPECT_EQ(info.sampleRate, 8000);
}

// The gain shares its byte with two voicing flags, so a code must be a multiple of 4 and cannot
// pass 252. Rounding 254 to the nearest multiple would give 256, which no longer fits the byte.
TEST(OpenLPCCodecTest, GainTermsAtTheTopCodeTheLargestGain)
{
  EXPECT_EQ(OpenLPCCodec::GainCode(254), 252);
  EXPECT_EQ(OpenLPCCodec::GainCode(255), 252);
  EXPECT_EQ(OpenLPCCodec::GainCode(250), 252);
  EXPECT_EQ(OpenLPCCodec::GainCode(1), 0);
  EXPECT_EQ(OpenLPCCodec::GainCode(2), 4);
}

TEST(OpenLPCCodecTest, SilenceCodesNoPitchNoGainAndDecodesToZero)
{
  OpenLPCCodec encoder(16, 250, 40), decoder(16, 250, 40);
  // The offset equals the constant sample value, so the encoder sees pure zeros once it has taken
  // the offset away.
  std::vector<int16_t> in(4 * 250, -1234);
  std::vector<uint8_t> coded = LPCEncodeAll(encoder, in, -1234);
  for (size_t frame = 0; frame < 4; ++frame) {
    EXPECT_EQ(coded[frame * 7], 0) << frame;
    // The mask leaves out the two voicing flags, so silence is pinned down by pitch 0 and gain 0
    // alone.
    EXPECT_EQ(coded[frame * 7 + 1] & 0xFC, 0) << frame;
  }
  std::vector<int16_t> out = LPCDecodeAll(decoder, coded);
  EXPECT_EQ(out, std::vector<int16_t>(out.size(), 0));
}

TEST(OpenLPCCodecTest, PulseTrainCodesItsPitch)
{
  OpenLPCCodec encoder(16, 250, 40);
  std::vector<int16_t> in(8 * 250, 0);
  for (size_t i = 0; i < in.size(); i += 40) in[i] = 20000;
  std::vector<uint8_t> coded = LPCEncodeAll(encoder, in, 0);
  // The first three frames are not checked, which gives the pitch search some signal history to
  // work on.
  for (size_t frame = 3; frame < 8; ++frame) {
    uint8_t pitch = coded[frame * 7], flags = coded[frame * 7 + 1];
    ASSERT_NE(pitch, 0) << frame;
    // The pitch byte is a logarithmic scale from 25 samples up to just under 200. A period of 40
    // lies near byte 58, and the tolerance of 4 samples accepts bytes 45 to 69.
    double period = 25 * std::pow(8.0, pitch / 256.0);
    EXPECT_NEAR(period, 40, 4) << frame;
    EXPECT_EQ(flags & 3, 3) << frame;
    EXPECT_NE(flags & 0xFC, 0) << frame;
  }
}

TEST(OpenLPCCodecTest, DecodeTakesWholeFramesOfTheBlock)
{
  OpenLPCCodec codec(16, 250, 36);
  std::vector<uint8_t> block(15, 0x11);
  std::vector<int16_t> out(600, 0x4321);
  SampleRegion destination = VoiceSplitRegion(out, 123);
  // Fifteen bytes hold two frames of 7 and one byte over, so 14 are taken and 500 samples written.
  // The count of 1 passed in does not limit the output; the counts are replaced by what was done.
  int32_t samples = 1, bytes = 15;
  ASSERT_EQ(codec.Decode(destination, samples, block.data(), bytes), VoNCodecDone);
  EXPECT_EQ(samples, 500);
  EXPECT_EQ(bytes, 14);
  // Two neighbouring samples are looked at together, since a single decoded one could equal the
  // fill by chance.
  EXPECT_EQ(out[499] == 0x4321 && out[498] == 0x4321, false);
  EXPECT_EQ(out[500], 0x4321);

  // Two frames need 500 samples and the region has room for 250. The decoder refuses the block and
  // reports zero for both counts.
  std::vector<int16_t> room(250, 0);
  SampleRegion small = VoiceSplitRegion(room, 100);
  samples = 500;
  bytes = 14;
  EXPECT_EQ(codec.Decode(small, samples, block.data(), bytes), VoNCodecNoRoom);
  EXPECT_EQ(samples, 0);
  EXPECT_EQ(bytes, 0);

  // Encoding needs whole frames of samples.
  std::vector<int16_t> in(300, 0);
  SampleRegion source = VoiceSplitRegion(in, 10);
  // The region holds 300 samples, enough for 260, so the refusal comes from 260 not being a
  // multiple of 250.
  samples = 260;
  uint8_t coded[32];
  EXPECT_EQ(codec.Encode(source, samples, coded, bytes, 0, 1.0f), VoNCodecNoRoom);
  EXPECT_EQ(samples, 0);
}

TEST(OpenLPCCodecTest, OddFramesWriteEverySampleTheyReport)
{
  OpenLPCCodec codec(16, 161, 40);
  std::vector<uint8_t> block(7, 0x00);
  block[0] = 90;
  block[1] = 0xF3;
  // One sample more than the frame needs: the region must have exactly that one left, and it must
  // keep its fill value.
  std::vector<int16_t> out(162, 0x7777);
  SampleRegion destination = VoiceSplitRegion(out, 80);
  int32_t samples = 161, bytes = 7;
  ASSERT_EQ(codec.Decode(destination, samples, block.data(), bytes), VoNCodecDone);
  EXPECT_EQ(samples, 161);
  EXPECT_EQ(destination.Length(), 1);
  EXPECT_EQ(out[161], 0x7777);
}

TEST(OpenLPCCodecTest, PitchByteZeroIsUnvoicedWhateverTheFlags)
{
  // With the same seed, pitch 0 decodes alike with or without voicing bits,
  // and unlike a voiced frame of the same gain.
  auto decode = [](uint8_t pitch, uint8_t flags) {
    // A new codec for each call starts from the same state, which makes the noise of two unvoiced
    // decodings comparable.
    OpenLPCCodec codec(16, 250, 40);
    std::vector<uint8_t> block(14, 0);
    block[0] = block[7] = pitch;
    block[1] = block[8] = uint8_t(0xC0 | flags);
    std::vector<uint8_t> coded = block;
    return LPCDecodeAll(codec, coded);
  };
  std::vector<int16_t> flagged = decode(0, 3), plain = decode(0, 0), voiced = decode(100, 3);
  EXPECT_EQ(flagged, plain);
  EXPECT_NE(flagged, voiced);
  // Two silent outputs would be equal as well, so the second frame must carry audible noise for
  // the comparison to mean something.
  EXPECT_GT(VoiceRms(flagged, 250, 500), 10);
}

TEST(OpenLPCCodecTest, ResetRepeatsTheDecoding)
{
  OpenLPCCodec codec(16, 250, 48);
  std::vector<uint8_t> block(16, 0x5A);
  // At 48 bits a frame is 8 bytes, so these are the pitch bytes of both frames. Zero makes them
  // unvoiced, and the decoding then repeats only if Reset also restarts the noise.
  block[0] = 0;
  block[8] = 0;
  std::vector<int16_t> first = LPCDecodeAll(codec, block);
  codec.Reset();
  EXPECT_EQ(LPCDecodeAll(codec, block), first);
}

TEST(OpenLPCCodecTest, VoicedSignalKeepsItsEnergyAtEveryBitCount)
{
  std::vector<int16_t> signal = LPCVoicedSignal(8000);
  for (int32_t bits : {32, 40, 48, 80}) {
    OpenLPCCodec encoder(16, 250, bits), decoder(16, 250, bits);
    std::vector<int16_t> in = signal;
    std::vector<uint8_t> coded = LPCEncodeAll(encoder, in, 0);
    std::vector<int16_t> out = LPCDecodeAll(decoder, coded);
    double inRms = VoiceRms(signal, 500, 8000), outRms = VoiceRms(out, 500, 8000);
    // A factor of 4 in amplitude either way is allowed; the codec keeps loudness, not the
    // waveform, so samples are not compared.
    EXPECT_GT(outRms, 0.25 * inRms) << bits;
    EXPECT_LT(outRms, 4 * inRms) << bits;
  }
}

TEST(OpenLPCCodecTest, EightBitSamplesRoundTrip)
{
  std::vector<int16_t> wide = LPCVoicedSignal(2000);
  std::vector<int8_t> in(wide.size());
  for (size_t i = 0; i < in.size(); ++i) in[i] = int8_t(wide[i] / 256);
  OpenLPCCodec encoder(8, 250, 40), decoder(8, 250, 40);
  SampleRegion source = VoiceSplitRegion(in, 333);
  int32_t samples = int32_t(in.size()), bytes = 0;
  std::vector<uint8_t> coded(8 * 7);
  ASSERT_EQ(encoder.Encode(source, samples, coded.data(), bytes, 0, 1.0f), VoNCodecDone);
  std::vector<int8_t> out(in.size(), 0);
  SampleRegion destination = VoiceSplitRegion(out, 600);
  samples = int32_t(out.size());
  ASSERT_EQ(decoder.Decode(destination, samples, coded.data(), bytes), VoNCodecDone);
  double sumIn = 0, sumOut = 0;
  for (size_t i = 500; i < in.size(); ++i) {
    sumIn += double(in[i]) * in[i];
    sumOut += double(out[i]) * out[i];
  }
  // These are sums of squares, so the factor of 4 in amplitude becomes 16, and 1 / 16 = 0.0625.
  EXPECT_GT(sumOut, 0.0625 * sumIn);
  EXPECT_LT(sumOut, 16 * sumIn);
}

TEST(OpenLPCCodecTest, FirstCoefficientTakesTheHighestBitsBothWays)
{
  // A high-pitched first-order signal: its first reflection coefficient is
  // large and positive, the others small. Code 1 must sit in the field's
  // highest bits, and the decoder must give it back to the first lattice
  // stage, so the decoded samples alternate in sign as the input does.
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0, 2000);
  std::vector<int16_t> signal(1000);
  double x = 0;
  for (int16_t &s : signal) {
    x = -0.9 * x + noise(random);
    s = int16_t(x);
  }
  for (int32_t bits : {32, 80}) {
    OpenLPCCodec encoder(16, 250, bits), decoder(16, 250, bits);
    std::vector<int16_t> in = signal;
    std::vector<uint8_t> coded = LPCEncodeAll(encoder, in, 0);
    const size_t n = size_t(encoder.GetMaxFrameBytes());
    for (size_t frame = 1; frame < 4; ++frame) {
      int32_t top = coded[frame * n + n - 1];
      // The last byte of the frame holds the top of the coefficient field. At 80 bits it is the
      // whole signed code; at 32 bits the code is its upper five bits, so 0x60 gives 12 and 0xF8
      // gives 31 - 32 = -1.
      int32_t code1 = bits == 80 ? int32_t(int8_t(top)) : (top >> 3) - ((top & 0x80) ? 32 : 0);
      // Half of the positive range of the code: 64 of 128 for eight bits, 8 of 16 for five.
      int32_t largest = bits == 80 ? 64 : 8;
      EXPECT_GT(code1, largest) << bits << " frame " << frame;
    }
    std::vector<int16_t> out = LPCDecodeAll(decoder, coded);
    double lag0 = 0, lag1 = 0;
    // Starting at 251 keeps out[i - 1] out of the first frame too.
    for (size_t i = 251; i < out.size(); ++i) {
      lag0 += double(out[i]) * out[i];
      lag1 += double(out[i]) * out[i - 1];
    }
    EXPECT_LT(lag1 / lag0, -0.3) << bits;
  }
}

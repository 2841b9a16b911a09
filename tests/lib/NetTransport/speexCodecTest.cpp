#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/NetTransport/speexCodec.hpp"
#include "tests/lib/NetTransport/voiceTestRegions.hpp"

namespace {

class SpeexQualityProbe : public SpeexCodec {
public:
  SpeexQualityProbe() : SpeexCodec(8000) {}
  std::vector<int32_t> handed;

protected:
  void HandQualityToEncoder(int32_t quality) override
  {
    handed.push_back(quality);
    SpeexCodec::HandQualityToEncoder(quality);
  }
};

// The frames of an EncodeTone output ([n + 1 as 16 bits][n][n bytes]) as one
// coded block of [n][n bytes] frames.
std::vector<uint8_t> SpeexToneBlock(const uint8_t *tone, int32_t bytes)
{
  std::vector<uint8_t> block;
  for (int32_t at = 0; at + 2 < bytes;) {
    int32_t length = VoNParamU16(tone, at);
    block.insert(block.end(), tone + at + 2, tone + at + 2 + length);
    at += 2 + length;
  }
  return block;
}

std::vector<int16_t> SpeexDecodeAll(SpeexCodec &codec, const std::vector<uint8_t> &block, size_t samples,
                                    int32_t &consumed)
{
  std::vector<int16_t> out(samples, 0);
  SampleRegion destination = VoiceSplitRegion(out, samples / 3);
  int32_t wanted = int32_t(samples);
  consumed = int32_t(block.size());
  EXPECT_EQ(codec.Decode(destination, wanted, block.data(), consumed), VoNCodecDone);
  out.resize(size_t(wanted));
  return out;
}

}  // namespace

TEST(SpeexCodecTest, QualityIsClampedBeforeTheLibrarySeesIt)
{
  SpeexQualityProbe codec;
  codec.SetQuality(12);
  codec.SetQuality(-1);
  codec.SetQuality(7);
  EXPECT_EQ(codec.handed, (std::vector<int32_t>{10, 0, 7}));
}

TEST(SpeexCodecTest, ModesAndInfo)
{
  SpeexCodec narrow(8000), wide(11025);
  EXPECT_EQ(narrow.GetFrameSamples(), 160);
  EXPECT_EQ(wide.GetFrameSamples(), 320);
  EXPECT_EQ(wide.GetSampleRate(), 16000);
  VoNCodecInfo info;
  narrow.GetInfo(info);
  EXPECT_STREQ(info.name, "Speex codec");
  EXPECT_EQ(info.codecClass, 3);
  EXPECT_GT(info.bitRate, 3950);
  EXPECT_EQ(info.frameSamples, 160);
  EXPECT_EQ(narrow.GetMaxFrameBytes(), 200);
  EXPECT_FALSE(narrow.HandlesSilence());
}

TEST(SpeexCodecTest, ToneSurvivesTheRoundTrip)
{
  SpeexCodec encoder(8000), decoder(8000);
  std::vector<uint8_t> tone(12 * 210);
  int32_t bytes = int32_t(tone.size());
  EXPECT_EQ(encoder.EncodeTone(tone.data(), bytes, 440.0f, 12 * 160, 0), 12);
  std::vector<uint8_t> block = SpeexToneBlock(tone.data(), bytes);
  int32_t consumed = 0;
  std::vector<int16_t> out = SpeexDecodeAll(decoder, block, 12 * 160, consumed);
  ASSERT_EQ(out.size(), 12u * 160);
  EXPECT_EQ(consumed, int32_t(block.size()));
  double rms = VoiceRms(out, 3 * 160, 11 * 160), toneRms = 25000 / std::sqrt(2.0);
  EXPECT_GT(rms, 0.5 * toneRms);
  EXPECT_LT(rms, 2 * toneRms);
}

TEST(SpeexCodecTest, SilenceEncodesToSilence)
{
  SpeexCodec encoder(8000), decoder(8000);
  std::vector<int16_t> in(8 * 160, 300);
  SampleRegion source = VoiceSplitRegion(in, 250);
  int32_t samples = int32_t(in.size());
  std::vector<uint8_t> coded(8 * 200);
  int32_t bytes = int32_t(coded.size());
  ASSERT_EQ(encoder.Encode(source, samples, coded.data(), bytes, 300, 1.0f), VoNCodecDone);
  EXPECT_EQ(samples, 8 * 160);
  coded.resize(size_t(bytes));
  int32_t consumed = 0;
  std::vector<int16_t> out = SpeexDecodeAll(decoder, coded, in.size(), consumed);
  EXPECT_EQ(out.size(), in.size());
  EXPECT_LT(VoiceRms(out, 0, out.size()), 100);
}

TEST(SpeexCodecTest, EncodeNeedsWholeFramesAndDecodeNeedsRoomForOne)
{
  SpeexCodec codec(8000);
  std::vector<int16_t> in(300, 0);
  SampleRegion source = VoiceSplitRegion(in, 100);
  int32_t samples = 200, bytes = 400;
  uint8_t coded[400];
  EXPECT_EQ(codec.Encode(source, samples, coded, bytes, 0, 1.0f), VoNCodecNoRoom);
  EXPECT_EQ(samples, 0);
  EXPECT_EQ(bytes, 0);

  std::vector<int16_t> small(159, 0);
  SampleRegion destination = VoiceSplitRegion(small, 50);
  samples = 159;
  bytes = 10;
  EXPECT_EQ(codec.Decode(destination, samples, coded, bytes), VoNCodecNoRoom);
  EXPECT_EQ(samples, 0);
  EXPECT_EQ(bytes, 0);
}

TEST(SpeexCodecTest, BlockCutInsideItsLastFrameDecodesTheWholeFramesBefore)
{
  SpeexCodec encoder(8000);
  std::vector<uint8_t> tone(4 * 210);
  int32_t bytes = int32_t(tone.size());
  encoder.EncodeTone(tone.data(), bytes, 300.0f, 4 * 160, 0);
  std::vector<uint8_t> block = SpeexToneBlock(tone.data(), bytes);
  int32_t firstThree = 0;
  for (int frame = 0; frame < 3; ++frame) firstThree += block[size_t(firstThree)] + 1;
  struct Case {
    size_t keep;
    int32_t samples, consumed;
  };
  const Case cases[] = {
    {block.size() - 1, 3 * 160, firstThree},  // cut inside the last frame's bytes
    {size_t(firstThree) + 1, 3 * 160, firstThree},  // only the last frame's length byte
    {size_t(firstThree), 3 * 160, firstThree},  // input used up
    {block.size(), 4 * 160, int32_t(block.size())},
  };
  for (const Case &c : cases) {
    SpeexCodec decoder(8000);
    std::vector<uint8_t> cut(block.begin(), block.begin() + std::ptrdiff_t(c.keep));
    int32_t consumed = 0;
    std::vector<int16_t> out = SpeexDecodeAll(decoder, cut, 6 * 160, consumed);
    EXPECT_EQ(int32_t(out.size()), c.samples) << c.keep;
    EXPECT_EQ(consumed, c.consumed) << c.keep;
  }
}

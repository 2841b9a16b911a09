#include "lib/NetTransport/vonCodec.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

void VoNCodecInfo::SetName(const char *text)
{
  // strncpy writes no terminator when the text fills the 63 bytes it may use, so the last byte is
  // set by hand.
  std::strncpy(name, text, sizeof(name) - 1);
  name[sizeof(name) - 1] = 0;
}

void *SampleRegion::Next(int32_t sampleBits)
{
  // The choice is made anew for each sample, so a run crosses from the first part to the second
  // without the caller noticing. The address handed back is the one before the move.
  void **data = count1 > 0 ? &data1 : count2 > 0 ? &data2 : nullptr;
  if (!data) return nullptr;
  --(data == &data1 ? count1 : count2);
  void *sample = *data;
  *data = static_cast<uint8_t *>(sample) + (sampleBits == 8 ? 1 : 2);
  return sample;
}

int32_t SampleRegion::Read(int32_t sampleBits)
{
  // A used-up region reads as 0, the same as a silent sample, so the codecs compare Length() with
  // their count before they start.
  void *sample = Next(sampleBits);
  if (!sample) return 0;
  return sampleBits == 8 ? *static_cast<int8_t *>(sample) : *static_cast<int16_t *>(sample);
}

void SampleRegion::Write(int32_t sampleBits, int32_t value)
{
  void *sample = Next(sampleBits);
  if (!sample) return;
  // The cast keeps the low bits and does not saturate. PCMCodec::Decode relies on this to get its
  // negative samples back.
  if (sampleBits == 8) *static_cast<int8_t *>(sample) = int8_t(value);
  else *static_cast<int16_t *>(sample) = int16_t(value);
}

void SampleRegion::Skip(int32_t sampleBits, int64_t samples)
{
  int32_t size = sampleBits == 8 ? 1 : 2;
  // Takes what it can from the first part and the remainder from the second. With count1 3, count2
  // 10 and samples 5, first is 3 and second is 2. A count beyond both parts stops at the end, and
  // a negative one moves nothing.
  int64_t first = std::min<int64_t>(samples, count1 > 0 ? count1 : 0);
  if (first > 0) {
    data1 = static_cast<uint8_t *>(data1) + first * size;
    count1 -= int32_t(first);
  }
  int64_t second = std::min<int64_t>(samples - first, count2 > 0 ? count2 : 0);
  if (second > 0) {
    data2 = static_cast<uint8_t *>(data2) + second * size;
    count2 -= int32_t(second);
  }
}

int32_t VoNCodec::EncodeTone(uint8_t *, int32_t &, float, int32_t, int32_t) { return 0; }

static bool VoNNameBegins(const VoNCodecInfo &info, const char *prefix)
{
  return std::strncmp(info.name, prefix, std::strlen(prefix)) == 0;
}

bool IsSpeexInfo(const VoNCodecInfo &info)
{
  // Speex and OpenLPC share one class, so the name has to tell them apart; here both tests must
  // hold.
  return VoNNameBegins(info, "Speex") && info.codecClass == VoNCodecClassLPC;
}

bool IsOpenLPCInfo(const VoNCodecInfo &info)
{
  return std::strstr(info.name, "LPC") != nullptr && info.codecClass == VoNCodecClassLPC;
}

bool IsPCMInfo(const VoNCodecInfo &info)
{
  // Either the name or the class is enough. A name beginning with "DPCM" does not match, because
  // the prefix is compared from the first letter.
  return VoNNameBegins(info, "PCM") || info.codecClass == VoNCodecClassPCM;
}

bool IsDPCMInfo(const VoNCodecInfo &info)
{
  return VoNNameBegins(info, "DPCM") || info.codecClass == VoNCodecClassDPCM;
}

int64_t VoNRoundToInt(float value)
{
  // Below 2^22 adding and taking off 1.5 * 2^23 rounds ties to even in the
  // default rounding mode, as nearbyint does, without a library call.
  float rounded = std::fabs(value) < 4194304.0f ? (value + 12582912.0f) - 12582912.0f : std::nearbyint(value);
  // NaN is the one value unequal to itself. It must leave here, since converting it to an integer
  // is undefined.
  if (!(rounded == rounded)) return 0;
  // The cast at the end is defined only inside the 64-bit range, so values at or past this limit
  // are answered before it.
  constexpr float limit = 9.2233715e18f;  // below 2^63
  if (rounded >= limit) return INT64_MAX;
  if (rounded <= -limit) return INT64_MIN;
  return int64_t(rounded);
}

int16_t VoNRoundToSample16(float value)
{
  // Clamping happens on the 64-bit integer, before narrowing, so 40000.0 gives 32767 and does not
  // wrap to a negative sample.
  int64_t v = VoNRoundToInt(value);
  return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

bool VoNEmptyRegion(const SampleRegion &region, int32_t &samples, int32_t &bytes, int32_t &result)
{
  // True means that the caller must return result at once. A region with samples left changes none
  // of the arguments.
  if (region.Length() > 0) return false;
  bytes = 0;
  if (samples == 0) {
    result = VoNCodecDone;
  } else {
    samples = 0;
    result = VoNCodecNoRoom;
  }
  return true;
}

int32_t VoNNoRoom(int32_t &samples, int32_t &bytes)
{
  samples = 0;
  bytes = 0;
  return VoNCodecNoRoom;
}

// ---- PCM and DPCM

bool VoNRateFrameCodec::ReadRateFrame(uint8_t kind, int32_t length, const uint8_t *block, int32_t &rate,
                                      int32_t &frame)
{
  // The fields end at byte 4, so five bytes are needed. The length is tested first, which keeps
  // block[0] from being read in an empty block.
  if (length <= 4 || block[0] != kind) return false;
  rate = VoNParamU16(block, 1);
  frame = VoNParamU16(block, 3);
  return rate != 0 && frame != 0;
}

void VoNRateFrameCodec::FillInfo(VoNCodecInfo &info, const char *name, int32_t codecClass, int32_t bitRate) const
{
  // Starts from a fresh structure so that nothing of the caller's earlier contents remains. The
  // ranges below are reported, not enforced: the constructor stores its rate as given.
  info = VoNCodecInfo{};
  info.SetName(name);
  info.codecClass = codecClass;
  info.variant = 1;
  info.bitRate = info.minBitRate = info.maxBitRate = bitRate;
  info.sampleBits = _sampleBits;
  info.minSampleBits = 8;
  info.maxSampleBits = 16;
  info.sampleRate = _sampleRate;
  info.minSampleRate = 4000;
  info.maxSampleRate = 16000;
  info.frameSamples = _frameSamples;
  info.minFrameSamples = 100;
  info.maxFrameSamples = 2000;
}

uint16_t VoNRateFrameCodec::WriteParams(uint8_t *buffer) const
{
  // A null buffer still gets the length, so a caller can ask for the size first. A rate of 8000
  // (0x1F40) is stored as bytes 64 and 31. The sample size is not in the block; FromParams takes
  // it from its caller.
  if (buffer) {
    buffer[0] = _paramKind;
    VoNPutParamU16(buffer, 1, _sampleRate);
    VoNPutParamU16(buffer, 3, _frameSamples);
  }
  return 5;
}

// Four samples fill three bytes exactly, so a frame of 101 becomes 104 and GetMaxFrameBytes gives
// 78 with no remainder.
PCMCodec::PCMCodec(int32_t sampleRate, int32_t sampleBits, int32_t frameSamples)
  : VoNRateFrameCodec(ParamKind, sampleRate, sampleBits, (frameSamples + 3) & ~3)
{
}

Ref<VoNCodec> PCMCodec::FromParams(int32_t sampleBits, int32_t length, const uint8_t *block)
{
  int32_t rate, frame;
  if (!ReadRateFrame(ParamKind, length, block, rate, frame)) return nullptr;
  return new PCMCodec(rate, sampleBits, frame);
}

void PCMCodec::GetInfo(VoNCodecInfo &info) const
{
  // Six bits for each sample: a rate of 8000 gives the 48000 of the name, other rates give other
  // figures.
  FillInfo(info, "PCM codec (48kbit)", VoNCodecClassPCM, _sampleRate * 6);
}
int32_t PCMCodec::Encode(SampleRegion &source, int32_t &samples, uint8_t *out, int32_t &bytes, int32_t offset,
                         float gain)
{
  int32_t result;
  if (VoNEmptyRegion(source, samples, bytes, result)) return result;
  // The count is rounded up to whole groups, in 64 bits so that adding 3 cannot overflow. A
  // request for 5 samples needs 8 in the region, or nothing is coded.
  int64_t n = (int64_t(samples) + 3) & ~int64_t(3);
  if (samples < 0 || source.Length() < n) return VoNNoRoom(samples, bytes);
  // Leaves the top six bits of an 8-bit or a 16-bit sample.
  int32_t shift = _sampleBits == 8 ? 2 : 10;
  for (int64_t group = 0; group < n / 4; ++group) {
    int32_t c[4];
    for (int32_t &code : c) {
      int64_t x = VoNRoundToInt(gain * float(int64_t(source.Read(_sampleBits)) - offset));
      // The unsigned shift works on the two's complement bits, so the mask keeps the sign: a
      // 16-bit sample of -1024 becomes code 63, and 2000 becomes 1.
      code = int32_t((uint64_t(x) >> shift) & 63);
    }
    // Packs from the highest bit down. Codes 1, 2, 3, 4 become the bytes 4, 32, 196.
    out[0] = uint8_t(c[0] << 2 | c[1] >> 4);
    out[1] = uint8_t((c[1] & 15) << 4 | c[2] >> 2);
    out[2] = uint8_t((c[2] & 3) << 6 | c[3]);
    out += 3;
  }
  samples = int32_t(n);
  bytes = int32_t(n / 4 * 3);
  return VoNCodecDone;
}

int32_t PCMCodec::Decode(SampleRegion &destination, int32_t &samples, const uint8_t *in, int32_t &bytes)
{
  int32_t result;
  if (VoNEmptyRegion(destination, samples, bytes, result)) return result;
  int64_t n = (int64_t(samples) + 3) & ~int64_t(3);
  // The room is checked for the full request, before the count is cut to what the block holds.
  // With 12 samples asked and 7 bytes given, 8 samples are written and 6 bytes consumed.
  if (samples < 0 || destination.Length() < n) return VoNNoRoom(samples, bytes);
  // Only the whole groups of three bytes the block holds are read.
  n = std::min<int64_t>(n, int64_t(bytes > 0 ? bytes : 0) / 3 * 4);
  int32_t shift = _sampleBits == 8 ? 2 : 10;
  for (int64_t group = 0; group < n / 4; ++group) {
    // The reverse of the packing in Encode: 4, 32, 196 give 1, 2, 3, 4 again.
    int32_t c[4] = {in[0] >> 2, (in[0] & 3) << 4 | in[1] >> 4, (in[1] & 15) << 2 | in[2] >> 6, in[2] & 63};
    // Code 63 shifted by 10 is 64512, which Write narrows to -1024. The bits dropped by Encode
    // come back as zeros.
    for (int32_t code : c) destination.Write(_sampleBits, code << shift);
    in += 3;
  }
  samples = int32_t(n);
  bytes = int32_t(n / 4 * 3);
  return VoNCodecDone;
}

// ---- DPCM placeholder

DPCMCodec::DPCMCodec(int32_t sampleRate, int32_t sampleBits, int32_t frameSamples)
  : VoNRateFrameCodec(ParamKind, sampleRate, sampleBits, frameSamples)
{
}

Ref<VoNCodec> DPCMCodec::FromParams(int32_t sampleBits, int32_t length, const uint8_t *block)
{
  int32_t rate, frame;
  if (!ReadRateFrame(ParamKind, length, block, rate, frame)) return nullptr;
  return new DPCMCodec(rate, sampleBits, frame);
}

void DPCMCodec::GetInfo(VoNCodecInfo &info) const
{
  FillInfo(info, "DPCM codec (linear prediction)", VoNCodecClassDPCM, int32_t(_sampleRate * 3.8));
}

// Cut to whole bytes: a frame of 100 samples gives 47.5 and so answers 47.
int32_t DPCMCodec::GetMaxFrameBytes() const { return int32_t(_frameSamples * 3.8 / 8); }

int32_t DPCMCodec::Encode(SampleRegion &source, int32_t &samples, uint8_t *out, int32_t &bytes, int32_t,
                          float)
{
  int32_t result;
  if (VoNEmptyRegion(source, samples, bytes, result)) return result;
  if (samples < 0 || source.Length() < samples) return VoNNoRoom(samples, bytes);
  out[0] = 1;
  bytes = 1;
  // The samples do not affect the byte sent, but the region must still move past them, since
  // samples goes back unchanged as the count consumed.
  source.Skip(_sampleBits, samples);
  return VoNCodecDone;
}

int32_t DPCMCodec::Decode(SampleRegion &destination, int32_t &samples, const uint8_t *, int32_t &bytes)
{
  int32_t result;
  if (VoNEmptyRegion(destination, samples, bytes, result)) return result;
  if (samples < 0 || destination.Length() < samples) return VoNNoRoom(samples, bytes);
  int32_t high = _sampleBits == 8 ? 0x20 : 8192;
  // Bit 2 of k flips every four samples. As k starts at 1, the first low run has three samples (1
  // to 3), then 4 to 7 are high and 8 to 11 low. The phase starts over with each call.
  for (int32_t k = 1; k <= samples; ++k) destination.Write(_sampleBits, (k & 4) ? high : -high);
  // The one byte a call sends, never more than the block holds.
  bytes = bytes > 0 ? 1 : 0;
  return VoNCodecDone;
}

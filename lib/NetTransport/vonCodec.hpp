// The voice codec interface: samples come from or go to a SampleRegion (two
// parts of a playback or capture buffer, used in order), coded frames to or
// from plain byte buffers. Parameter blocks describe a sender's codec to its
// receivers; FromParams of each codec rebuilds it from one.
#pragma once

#include <cstdint>

#include "Es/Types/refCount.hpp"

// Results of Encode and Decode.
enum VoNCodecResult : int32_t {
  VoNCodecDone = 0,
  // Not enough samples to encode, or not enough room to decode into.
  VoNCodecNoRoom = 5,
};

// Codec classes of VoNCodecInfo::codecClass.
enum VoNCodecClass : int32_t {
  VoNCodecClassPCM = 1,
  VoNCodecClassDPCM = 2,
  VoNCodecClassLPC = 3,  // OpenLPC and Speex
};

struct VoNCodecInfo {
  char name[64] = {};
  int32_t codecClass = 0;
  int32_t variant = 0;
  int32_t bitRate = 0, minBitRate = 0, maxBitRate = 0;
  int32_t sampleBits = 0, minSampleBits = 0, maxSampleBits = 0;
  int32_t sampleRate = 0, minSampleRate = 0, maxSampleRate = 0;
  int32_t frameSamples = 0, minFrameSamples = 0, maxFrameSamples = 0;

  void SetName(const char *text);
};

// Two parts of 8- or 16-bit signed samples, read or written in order: the
// first part while its count is above 0, then the second. Each sample moves
// the part's address by one sample and lowers its count by one.
struct SampleRegion {
  int32_t reserved = 0;
  void *data1 = nullptr;
  int32_t count1 = 0;
  void *data2 = nullptr;
  int32_t count2 = 0;

  int64_t Length() const { return int64_t(count1) + int64_t(count2); }
  // The next sample (0 when both parts are used up).
  int32_t Read(int32_t sampleBits);
  // Stores the next sample (nothing when both parts are used up).
  void Write(int32_t sampleBits, int32_t value);
  // Passes over samples without reading them.
  void Skip(int32_t sampleBits, int64_t samples);

private:
  // The next sample's address, the region moved past it (null when used up).
  void *Next(int32_t sampleBits);
};

class VoNCodec : public RefCountSafe {
public:
  virtual void GetInfo(VoNCodecInfo &info) const = 0;
  // Restarts the coder's state before a new recording.
  virtual void Reset() {}
  // samples: in the samples wanted coded, out those consumed; bytes: in the
  // room of out, out the bytes written. Each sample becomes
  // gain * (sample - offset) before coding.
  virtual int32_t Encode(SampleRegion &source, int32_t &samples, uint8_t *out, int32_t &bytes,
                         int32_t offset, float gain) = 0;
  // Codes a generated sine tone; answers the frames coded.
  virtual int32_t EncodeTone(uint8_t *out, int32_t &bytes, float frequency, int32_t samples, int32_t phase);
  // Room the caller keeps for one coded frame.
  virtual int32_t GetMaxFrameBytes() const = 0;
  virtual int32_t GetFrameSamples() const = 0;
  // samples: in the samples wanted, out those written; bytes: in the bytes of
  // the coded block, out those consumed.
  virtual int32_t Decode(SampleRegion &destination, int32_t &samples, const uint8_t *in, int32_t &bytes) = 0;
  // Writes the parameter block to buffer (when not null) and answers its length.
  virtual uint16_t WriteParams(uint8_t *buffer) const = 0;
  // Capture parameters of the voice system; no codec uses them.
  virtual void ApplyCaptureParams(float, float, float, float) {}
  virtual void Reserved2(int32_t, int32_t) {}
  virtual void SetQuality(int32_t) {}
  // True tells the recorder that the codec suppresses silence itself.
  virtual bool HandlesSilence() const { return false; }
};

// Matchers the voice system picks a codec with.
bool IsSpeexInfo(const VoNCodecInfo &info);
bool IsOpenLPCInfo(const VoNCodecInfo &info);
bool IsPCMInfo(const VoNCodecInfo &info);
bool IsDPCMInfo(const VoNCodecInfo &info);

// Round to nearest, ties to even, as an integer that keeps the low bits of the
// rounded value (values beyond 64 bits saturate, NaN gives 0).
int64_t VoNRoundToInt(float value);
// Rounded and saturated to a 16-bit sample.
int16_t VoNRoundToSample16(float value);

// Reads a little-endian 16-bit field of a parameter block.
inline int32_t VoNParamU16(const uint8_t *block, int32_t at) { return block[at] | (block[at + 1] << 8); }
inline void VoNPutParamU16(uint8_t *block, int32_t at, int32_t value)
{
  block[at] = uint8_t(value & 0xFF);
  block[at + 1] = uint8_t((value >> 8) & 0xFF);
}

// The empty-region rule of Encode and Decode: when the region holds no sample
// at all, answers true with the result in result (bytes 0; 0 when no samples
// were asked for, else samples 0 and VoNCodecNoRoom).
bool VoNEmptyRegion(const SampleRegion &region, int32_t &samples, int32_t &bytes, int32_t &result);
// Not enough samples or room: both counts 0, VoNCodecNoRoom.
int32_t VoNNoRoom(int32_t &samples, int32_t &bytes);

// The base of PCM and DPCM: a rate, a sample size and a frame size, with the
// parameter block [kind][16-bit rate][16-bit frame samples].
class VoNRateFrameCodec : public VoNCodec {
protected:
  int32_t _sampleRate;
  int32_t _sampleBits;
  int32_t _frameSamples;
  uint8_t _paramKind;

  VoNRateFrameCodec(uint8_t paramKind, int32_t sampleRate, int32_t sampleBits, int32_t frameSamples)
    : _sampleRate(sampleRate), _sampleBits(sampleBits), _frameSamples(frameSamples), _paramKind(paramKind)
  {
  }
  // Reads the block of kind; false for one too short, of another kind, or
  // with a rate or frame size of 0 (which would divide by zero downstream).
  static bool ReadRateFrame(uint8_t kind, int32_t length, const uint8_t *block, int32_t &rate, int32_t &frame);
  // The info both share: bit sizes 8..16, rates 4000..16000, frames 100..2000.
  void FillInfo(VoNCodecInfo &info, const char *name, int32_t codecClass, int32_t bitRate) const;

public:
  int32_t GetFrameSamples() const override { return _frameSamples; }
  uint16_t WriteParams(uint8_t *buffer) const override;
};

// 6-bit linear samples, four samples in three bytes.
class PCMCodec : public VoNRateFrameCodec {
public:
  static constexpr uint8_t ParamKind = 1;
  // frameSamples is rounded up to a multiple of 4.
  PCMCodec(int32_t sampleRate, int32_t sampleBits, int32_t frameSamples);
  // Null for a block too short, of another kind, or with a rate or frame size of 0.
  static Ref<VoNCodec> FromParams(int32_t sampleBits, int32_t length, const uint8_t *block);

  void GetInfo(VoNCodecInfo &info) const override;
  int32_t Encode(SampleRegion &source, int32_t &samples, uint8_t *out, int32_t &bytes, int32_t offset,
                 float gain) override;
  int32_t GetMaxFrameBytes() const override { return _frameSamples * 6 / 8; }
  int32_t Decode(SampleRegion &destination, int32_t &samples, const uint8_t *in, int32_t &bytes) override;
};

// A placeholder: its information describes DPCM with linear prediction; it
// sends one byte per call and decodes a square test tone.
class DPCMCodec : public VoNRateFrameCodec {
public:
  static constexpr uint8_t ParamKind = 4;
  DPCMCodec(int32_t sampleRate, int32_t sampleBits, int32_t frameSamples);
  static Ref<VoNCodec> FromParams(int32_t sampleBits, int32_t length, const uint8_t *block);

  void GetInfo(VoNCodecInfo &info) const override;
  int32_t Encode(SampleRegion &source, int32_t &samples, uint8_t *out, int32_t &bytes, int32_t offset,
                 float gain) override;
  int32_t GetMaxFrameBytes() const override;
  int32_t Decode(SampleRegion &destination, int32_t &samples, const uint8_t *in, int32_t &bytes) override;
};

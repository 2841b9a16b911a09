// The OpenLPC vocoder at 8000 Hz: per frame of L samples a pitch byte, a gain
// byte with two voicing bits and ten reflection coefficients packed into
// B = 32, 40, 48 or 80 bits, N = (B + 7) / 8 + 2 bytes. Filters and the
// synthesis lattice run in single precision.
#pragma once

#include "lib/NetTransport/vonCodec.hpp"

class OpenLPCCodec : public VoNCodec {
public:
  static constexpr uint8_t ParamKind = 2;
  static constexpr int32_t SampleRate = 8000;
  static constexpr int32_t BufferSize = 1000;
  // The frame sizes the buffers hold (M = 3L / 2 at most 1000) and that give
  // a window and two half frames of at least one sample.
  static constexpr int32_t MinFrameSamples = 2;
  static constexpr int32_t MaxFrameSamples = 666;
  static constexpr int32_t Order = 10;

  // frameSamples is held to MinFrameSamples..MaxFrameSamples.
  OpenLPCCodec(int32_t sampleBits, int32_t frameSamples, int32_t requestedBits);
  // Null for a block too short, of another kind, at another rate than 8000,
  // or with a frame size outside MinFrameSamples..MaxFrameSamples.
  static Ref<VoNCodec> FromParams(int32_t sampleBits, int32_t length, const uint8_t *block);
  // Gain code of byte 1 for the gain term G (0..255).
  static int32_t GainCode(int32_t gainTerm);

  void GetInfo(VoNCodecInfo &info) const override;
  void Reset() override
  {
    _needsInit = true;
    _noise = 1;
  }
  int32_t Encode(SampleRegion &source, int32_t &samples, uint8_t *out, int32_t &bytes, int32_t offset,
                 float gain) override;
  int32_t GetMaxFrameBytes() const override { return _frameBytes; }
  int32_t GetFrameSamples() const override { return _frameSamples; }
  int32_t Decode(SampleRegion &destination, int32_t &samples, const uint8_t *in, int32_t &bytes) override;
  uint16_t WriteParams(uint8_t *buffer) const override;

  int32_t GetBits() const { return _bits; }

private:
  void InitEncoder();
  void InitDecoder();
  void EncodeFrame(SampleRegion &source, uint8_t *out, int32_t offset, float gain);
  void DecodeFrame(SampleRegion &destination, const uint8_t *in);
  float Pitch(const float *v) const;
  int32_t NextNoise();

  int32_t _sampleBits;
  int32_t _frameSamples;     // L
  int32_t _bits;             // B
  int32_t _frameBytes;       // N
  int32_t _analysis;         // M
  const int8_t *_coefBits;   // b1..b10
  bool _needsInit = true;

  // Encoder.
  float _s[BufferSize] = {}, _y[BufferSize] = {}, _h[BufferSize] = {}, _w[BufferSize] = {};
  float _r[Order + 1] = {};
  float _hpIn1 = 0, _hpIn2 = 0, _hpOut1 = 0, _hpOut2 = 0;
  float _lpOut1 = 0, _lpOut2 = 0;
  float _emphIn1 = 0, _emphOut1 = 0;

  // Decoder.
  float _prevPeriod = 0, _prevGain = 0;
  float _prevK[Order + 1] = {};
  float _z[Order + 1] = {};
  float _excitation = 0;
  int32_t _pitchCounter = 0;
  int32_t _decAnalysis = 0;
  uint32_t _noise = 1;
};

// The Speex codec over libspeex: narrowband at 8000 Hz, wideband at 16000 Hz
// for any other rate. Each coded frame is a length byte and that many bytes.
#pragma once

#include <memory>

#include "lib/NetTransport/vonCodec.hpp"

class SpeexCodec : public VoNCodec {
public:
  static constexpr uint8_t ParamKind = 4;
  static constexpr int32_t MaxFrameBytes = 200;

  explicit SpeexCodec(int32_t sampleRate);
  ~SpeexCodec() override;
  SpeexCodec(const SpeexCodec &) = delete;
  SpeexCodec &operator=(const SpeexCodec &) = delete;
  // Null for a block too short or of another kind.
  static Ref<VoNCodec> FromParams(int32_t length, const uint8_t *block);

  void GetInfo(VoNCodecInfo &info) const override;
  int32_t Encode(SampleRegion &source, int32_t &samples, uint8_t *out, int32_t &bytes, int32_t offset,
                 float gain) override;
  // Each frame is written as [n + 1 as 16 bits][n][n bytes].
  int32_t EncodeTone(uint8_t *out, int32_t &bytes, float frequency, int32_t samples, int32_t phase) override;
  int32_t GetMaxFrameBytes() const override { return MaxFrameBytes; }
  int32_t GetFrameSamples() const override { return _frameSize; }
  int32_t Decode(SampleRegion &destination, int32_t &samples, const uint8_t *in, int32_t &bytes) override;
  uint16_t WriteParams(uint8_t *buffer) const override;
  // Clamped to 0..10.
  void SetQuality(int32_t quality) override;
  bool HandlesSilence() const override { return _handlesSilence; }

  int32_t GetSampleRate() const { return _sampleRate; }

protected:
  // Hands the encoder its quality (the one place the library is told it).
  virtual void HandQualityToEncoder(int32_t quality);

private:
  struct State;
  // Encodes one frame of 16-bit samples; answers the bytes written to out (at most room).
  int32_t EncodeFrame(const int16_t *frame, uint8_t *out, int32_t room);

  std::unique_ptr<State> _state;
  int32_t _sampleRate;
  int32_t _frameSize = 0;
  bool _handlesSilence = false;
};

/*
 * Puts a libspeex encoder and decoder behind the VoNCodec calls. The constructor makes both for
 * one mode and asks the library for the frame size, and coding then goes in whole frames of that
 * size. Encode writes each frame behind a length byte and Decode reads that layout back, while
 * EncodeTone puts a 16-bit count in front as well. The frame buffers and bit buffers are shared by
 * successive calls and have no lock. WriteParams and FromParams turn the codec into a three-byte
 * block and back.
 */
#include "lib/NetTransport/speexCodec.hpp"

#include <speex/speex.h>

#include <algorithm>
#include <cmath>
#include <vector>

struct SpeexCodec::State {
  void *encoder = nullptr;
  void *decoder = nullptr;
  SpeexBits encodeBits{};
  SpeexBits decodeBits{};
  std::vector<int16_t> frame;
  std::vector<float> decoded;
};

SpeexCodec::SpeexCodec(int32_t sampleRate) : _state(std::make_unique<State>())
{
  const SpeexMode *mode = &speex_nb_mode;
  _sampleRate = 8000;
  // A rate other than 8000 becomes 16000: asking for 11025 gives a wideband codec that reports
  // 16000.
  if (sampleRate != 8000) {
    mode = &speex_wb_mode;
    _sampleRate = 16000;
  }
  _state->encoder = speex_encoder_init(mode);
  _state->decoder = speex_decoder_init(mode);
  speex_bits_init(&_state->encodeBits);
  speex_bits_init(&_state->decodeBits);
  int quality = 3, complexity = 2, enhancement = 1;
  // HandQualityToEncoder is virtual, and a call from this constructor would not reach an override
  // in a derived class.
  speex_encoder_ctl(_state->encoder, SPEEX_SET_QUALITY, &quality);
  speex_encoder_ctl(_state->encoder, SPEEX_SET_COMPLEXITY, &complexity);
  int frameSize = 0;
  // The library reports 160 samples for narrowband and 320 for wideband, 20 ms in both cases.
  speex_encoder_ctl(_state->encoder, SPEEX_GET_FRAME_SIZE, &frameSize);
  _frameSize = frameSize;
  speex_decoder_ctl(_state->decoder, SPEEX_SET_ENH, &enhancement);
  _state->frame.resize(size_t(_frameSize));
  _state->decoded.resize(size_t(_frameSize));
}

SpeexCodec::~SpeexCodec()
{
  speex_encoder_destroy(_state->encoder);
  speex_decoder_destroy(_state->decoder);
  speex_bits_destroy(&_state->encodeBits);
  speex_bits_destroy(&_state->decodeBits);
}

Ref<VoNCodec> SpeexCodec::FromParams(int32_t length, const uint8_t *block)
{
  // The block needs three bytes, the kind and a 16-bit rate, just what WriteParams produces.
  if (length <= 2 || block[0] != ParamKind) return nullptr;
  return new SpeexCodec(VoNParamU16(block, 1));
}

void SpeexCodec::GetInfo(VoNCodecInfo &info) const
{
  info = VoNCodecInfo{};
  info.SetName("Speex codec");
  info.codecClass = VoNCodecClassLPC;
  info.variant = 7;
  int bitRate = 0;
  // Asked of the encoder at each call, so the answer follows SetQuality.
  speex_encoder_ctl(_state->encoder, SPEEX_GET_BITRATE, &bitRate);
  info.bitRate = bitRate;
  info.minBitRate = 3950;
  info.maxBitRate = 24600;
  info.sampleBits = info.minSampleBits = info.maxSampleBits = 16;
  info.sampleRate = _sampleRate;
  info.minSampleRate = 8000;
  info.maxSampleRate = 16000;
  info.frameSamples = info.minFrameSamples = info.maxFrameSamples = _frameSize;
}

void SpeexCodec::SetQuality(int32_t quality)
{
  HandQualityToEncoder(quality < 0 ? 0 : quality > 10 ? 10 : quality);
}

void SpeexCodec::HandQualityToEncoder(int32_t quality)
{
  int value = quality;
  speex_encoder_ctl(_state->encoder, SPEEX_SET_QUALITY, &value);
}

int32_t SpeexCodec::EncodeFrame(const int16_t *frame, uint8_t *out, int32_t room)
{
  // Without the reset, the bits of the previous frame would be written again in front of this one.
  speex_bits_reset(&_state->encodeBits);
  speex_encode_int(_state->encoder, const_cast<spx_int16_t *>(frame), &_state->encodeBits);
  if (room <= 0) return 0;
  return speex_bits_write(&_state->encodeBits, reinterpret_cast<char *>(out), room);
}

int32_t SpeexCodec::Encode(SampleRegion &source, int32_t &samples, uint8_t *out, int32_t &bytes, int32_t offset,
                           float gain)
{
  int32_t result;
  if (VoNEmptyRegion(source, samples, bytes, result)) return result;
  // Rounded up to whole frames: 161 samples with 160 to a frame make 2 frames, so the region must
  // hold 320. The sum is 64-bit because it could overflow near the top of int32_t.
  int64_t frames = (int64_t(samples) + _frameSize - 1) / _frameSize;
  if (samples < 0 || source.Length() < frames * _frameSize) return VoNNoRoom(samples, bytes);
  int32_t room = bytes, written = 0;
  int64_t consumed = 0;
  for (int64_t f = 0; f < frames; ++f) {
    // A frame needs at least its length byte; without room the coding stops there.
    if (room - written < 1) break;
    // The offset comes off before the gain: a sample of 1100 with offset 100 and gain 2 becomes
    // 2000.
    for (int16_t &s : _state->frame)
      s = VoNRoundToSample16(gain * float(int64_t(source.Read(16)) - offset));
    // Capped at 255 because the length has to fit the one byte in front of the frame.
    int32_t n = EncodeFrame(_state->frame.data(), out + written + 1, std::min(room - written - 1, 255));
    out[written] = uint8_t(n);
    written += n + 1;
    consumed += _frameSize;
  }
  // Counts whole frames, so it can exceed the number asked for: 161 becomes 320.
  samples = int32_t(consumed);
  bytes = written;
  return VoNCodecDone;
}

int32_t SpeexCodec::EncodeTone(uint8_t *out, int32_t &bytes, float frequency, int32_t samples, int32_t phase)
{
  int32_t frames = samples > 0 ? (samples + _frameSize - 1) / _frameSize : 0;
  int32_t room = bytes, written = 0;
  // The angle per sample: 1000 Hz at a rate of 8000 gives a quarter of pi, eight samples to a
  // cycle.
  double step = 2 * M_PI * double(frequency) / _sampleRate;
  // Counting from 1 puts the first sample one frame after phase; the following frames continue the
  // same wave.
  for (int32_t i = 1; i <= frames; ++i) {
    for (int32_t j = 0; j < _frameSize; ++j)
      _state->frame[size_t(j)] =
        int16_t(std::sin(step * (double(phase) + double(_frameSize) * i + j)) * 25000);
    if (room - written < 3) break;
    int32_t n = EncodeFrame(_state->frame.data(), out + written + 3, std::min(room - written - 3, 255));
    // For 20 coded bytes this writes 21 as 16 bits, then the byte 20, then the data, 23 bytes in
    // all.
    VoNPutParamU16(out, written, n + 1);
    out[written + 2] = uint8_t(n);
    written += n + 3;
  }
  bytes = written;
  // This is the number of frames wanted, also when the loop ended early for lack of room; bytes
  // tells what was written.
  return frames;
}

int32_t SpeexCodec::Decode(SampleRegion &destination, int32_t &samples, const uint8_t *in, int32_t &bytes)
{
  int32_t result;
  if (VoNEmptyRegion(destination, samples, bytes, result)) return result;
  if (destination.Length() < _frameSize) return VoNNoRoom(samples, bytes);
  int32_t wanted = samples, given = bytes, used = 0, done = 0;
  // Frames are taken while room for one remains and the block holds one whole:
  // a length byte whose frame runs past the block ends the decoding.
  while (destination.Length() >= _frameSize && done < wanted && used < given) {
    int32_t n = in[used];
    // With 10 bytes given, a first length of 9 just fits and a length of 10 ends the loop, leaving
    // its length byte unconsumed.
    if (used + 1 + n > given) break;
    speex_bits_read_from(&_state->decodeBits, reinterpret_cast<char *>(const_cast<uint8_t *>(in + used + 1)), n);
    // Cleared so that a frame the library does not fill comes out silent and does not repeat the
    // one before.
    std::fill(_state->decoded.begin(), _state->decoded.end(), 0.0f);
    speex_decode(_state->decoder, &_state->decodeBits, _state->decoded.data());
    for (float v : _state->decoded) destination.Write(16, VoNRoundToSample16(v));
    done += _frameSize;
    used += n + 1;
  }
  // A multiple of the frame size, which may pass the count wanted by less than one frame.
  samples = done;
  bytes = used;
  return VoNCodecDone;
}

uint16_t SpeexCodec::WriteParams(uint8_t *buffer) const
{
  // A null buffer writes nothing and still gets the size, so a caller can ask for it first.
  if (buffer) {
    buffer[0] = ParamKind;
    VoNPutParamU16(buffer, 1, _sampleRate);
  }
  return 3;
}

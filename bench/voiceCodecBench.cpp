// Encode plus decode of 10 s of 8000 Hz 16-bit test speech (voiced stretches
// of gliding pitch with three harmonics, noise bursts and pauses): the OpenLPC
// codec (B 40, L 250), the Speex codec in narrowband and, as its reference,
// the library's own encode and decode calls on the same 160-sample frames
// without the codec layer. Items processed are samples.
//
// The reference is the one place beside the codec that includes the
// library's headers: it measures what the codec layer itself costs.

#include <benchmark/benchmark.h>
#include <speex/speex.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "lib/NetTransport/openLPCCodec.hpp"
#include "lib/NetTransport/speexCodec.hpp"

namespace {

constexpr int32_t VoiceBenchRate = 8000;
constexpr int32_t VoiceBenchSamples = 10 * VoiceBenchRate;

const std::vector<int16_t> &VoiceBenchSpeech()
{
  static const std::vector<int16_t> speech = [] {
    std::vector<int16_t> samples(VoiceBenchSamples);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1, 1);
    double phase = 0;
    for (int32_t i = 0; i < VoiceBenchSamples; ++i) {
      double t = double(i) / VoiceBenchRate;
      double syllable = std::fmod(t, 0.5);  // 0.3 s voiced, 0.1 s noise, 0.1 s pause
      double v = 0;
      if (syllable < 0.3) {
        phase += 2 * std::numbers::pi * (120 + 60 * std::sin(2 * std::numbers::pi * 0.7 * t)) / VoiceBenchRate;
        v = 0.5 * std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase);
      } else if (syllable < 0.4) {
        v = 0.2 * noise(random);
      }
      samples[size_t(i)] = int16_t(v * 20000);
    }
    return samples;
  }();
  return speech;
}

void VoiceBenchRoundTrip(benchmark::State &state, VoNCodec &encoder, VoNCodec &decoder)
{
  std::vector<int16_t> speech = VoiceBenchSpeech();
  std::vector<int16_t> decoded(speech.size());
  const int32_t frame = encoder.GetFrameSamples();
  const int32_t frames = VoiceBenchSamples / frame;
  std::vector<uint8_t> coded(size_t(encoder.GetMaxFrameBytes()));
  for (auto _ : state) {
    encoder.Reset();
    decoder.Reset();
    for (int32_t f = 0; f < frames; ++f) {
      SampleRegion source;
      source.data1 = speech.data() + f * frame;
      source.count1 = frame;
      int32_t samples = frame, bytes = int32_t(coded.size());
      encoder.Encode(source, samples, coded.data(), bytes, 0, 1.0f);
      SampleRegion destination;
      destination.data1 = decoded.data() + f * frame;
      destination.count1 = frame;
      samples = frame;
      decoder.Decode(destination, samples, coded.data(), bytes);
    }
    benchmark::DoNotOptimize(decoded.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * frames * frame);
}

void BM_OpenLPCRoundTrip(benchmark::State &state)
{
  OpenLPCCodec encoder(16, 250, 40), decoder(16, 250, 40);
  VoiceBenchRoundTrip(state, encoder, decoder);
}

void BM_SpeexCodecRoundTrip(benchmark::State &state)
{
  SpeexCodec encoder(VoiceBenchRate), decoder(VoiceBenchRate);
  VoiceBenchRoundTrip(state, encoder, decoder);
}

// The same frames through the library alone, set up as the codec sets it up.
void BM_SpeexLibraryRoundTrip(benchmark::State &state)
{
  void *encoder = speex_encoder_init(&speex_nb_mode);
  void *decoder = speex_decoder_init(&speex_nb_mode);
  int quality = 3, complexity = 2, enhancement = 1, frame = 0;
  speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
  speex_encoder_ctl(encoder, SPEEX_SET_COMPLEXITY, &complexity);
  speex_encoder_ctl(encoder, SPEEX_GET_FRAME_SIZE, &frame);
  speex_decoder_ctl(decoder, SPEEX_SET_ENH, &enhancement);
  SpeexBits encodeBits, decodeBits;
  speex_bits_init(&encodeBits);
  speex_bits_init(&decodeBits);
  std::vector<int16_t> speech = VoiceBenchSpeech();
  std::vector<int16_t> decoded(speech.size());
  std::vector<float> output(static_cast<size_t>(frame));
  char coded[200];
  const int32_t frames = VoiceBenchSamples / frame;
  for (auto _ : state) {
    for (int32_t f = 0; f < frames; ++f) {
      speex_bits_reset(&encodeBits);
      speex_encode_int(encoder, speech.data() + f * frame, &encodeBits);
      int n = speex_bits_write(&encodeBits, coded, sizeof(coded) - 1);
      speex_bits_read_from(&decodeBits, coded, n);
      speex_decode(decoder, &decodeBits, output.data());
      int16_t *out = decoded.data() + f * frame;
      for (int32_t i = 0; i < frame; ++i)
        out[i] = int16_t(std::lrint(std::fmin(32767.0f, std::fmax(-32768.0f, output[size_t(i)]))));
    }
    benchmark::DoNotOptimize(decoded.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * frames * frame);
  speex_bits_destroy(&encodeBits);
  speex_bits_destroy(&decodeBits);
  speex_encoder_destroy(encoder);
  speex_decoder_destroy(decoder);
}

}  // namespace

BENCHMARK(BM_OpenLPCRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpeexCodecRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpeexLibraryRoundTrip)->Unit(benchmark::kMillisecond);

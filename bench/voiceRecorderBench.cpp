// The recorder's Process of one 50 ms tick (400 samples at 8000 Hz) of a
// speech-like tone with the Speex codec, beside the bare Speex encode of the
// same frames. The recorder's own work (voice detection, gain, packet
// writing) should add at most a quarter to the encode.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/speexCodec.hpp"
#include "lib/NetTransport/voiceClient.hpp"
#include "lib/NetTransport/voiceRecorder.hpp"

namespace {

constexpr int32_t RecorderBenchRing = 4000;
constexpr int32_t RecorderBenchTick = 400;
constexpr int32_t RecorderBenchFrame = 160;

// A ring of a tone whose loudness rises and falls.
class RecorderBenchRingBuffer : public VoNSoundBuffer {
public:
  RecorderBenchRingBuffer() : samples(RecorderBenchRing)
  {
    _sampleBits = 16;
    for (int32_t i = 0; i < RecorderBenchRing; ++i)
      samples[size_t(i)] = int16_t(std::lround((4000 + 3000 * std::sin(i * 0.003)) * std::sin(i * 0.35)));
  }
  int32_t GetSize() const override { return RecorderBenchRing; }
  void GetRegion(int32_t at, int32_t count, SampleRegion &region) override
  {
    region = SampleRegion();
    region.data1 = samples.data() + at;
    region.count1 = std::min(count, RecorderBenchRing - at);
    region.data2 = samples.data();
    region.count2 = count - region.count1;
  }
  void CommitRegion(int32_t, SampleRegion &) override {}
  std::vector<int16_t> samples;
};

void BM_RecorderProcessSpeex(benchmark::State &state)
{
  StartNetMessagePool();
  Ref<VoNClient> client = new VoNClient(nullptr, false);
  client->SetTransmitting(true);
  Ref<VoNRecorder> recorder = new VoNRecorder(client, 2, new SpeexCodec(8000));
  RecorderBenchRingBuffer ring;
  int32_t position = 0;
  int64_t consumed = 0;
  for (auto _ : state) {
    const int32_t n = recorder->Process(ring, position, RecorderBenchTick, RecorderBenchTick);
    position = (position + n) % RecorderBenchRing;
    consumed += n;
  }
  state.SetItemsProcessed(consumed);
}

void BM_RecorderBareSpeexEncode(benchmark::State &state)
{
  SpeexCodec codec(8000);
  codec.SetQuality(3);
  RecorderBenchRingBuffer ring;
  std::vector<uint8_t> out(1024);
  int32_t position = 0;
  int64_t consumed = 0;
  for (auto _ : state) {
    // The frames a tick holds, as the recorder codes them.
    for (int32_t f = 0; f + RecorderBenchFrame <= RecorderBenchTick; f += RecorderBenchFrame) {
      SampleRegion region;
      ring.GetRegion(position, RecorderBenchFrame, region);
      int32_t n = RecorderBenchFrame, bytes = int32_t(out.size());
      codec.Encode(region, n, out.data(), bytes, 0, 1.0f);
      position = (position + n) % RecorderBenchRing;
      consumed += n;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(consumed);
}

}  // namespace

BENCHMARK(BM_RecorderProcessSpeex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecorderBareSpeexEncode)->Unit(benchmark::kMicrosecond);

// The sound scene's frame step (AdvanceAll) with 200 positional and 50
// non-positional accommodated waves of random loudness, on a back end whose
// wave calls only store a value. Beside it, the least work the step cannot
// avoid: std::sort of the same 200 {wave, loudness} pairs by loudness plus
// one pass giving every wave the same operations. Both report frames per
// second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lib/World/soundScene.hpp"

namespace {

constexpr int PositionalWaves = 200;
constexpr int FlatWaves = 50;

// A wave that keeps what it is told and answers it back.
class QuietWave : public AbstractWave {
public:
  explicit QuietWave(float loudness) : _loudness(loudness) {}
  void Repeat(int) override {}
  void Play() override { _stopped = false; }
  void Stop() override { _stopped = true; }
  void LastLoop() override {}
  bool IsMuted() const override { return false; }
  void Skip(float seconds) override { _skipped += seconds; }
  void Advance(float seconds) override { _skipped += seconds; }
  bool IsTerminated() const override { return false; }
  bool IsStopped() const override { return _stopped; }
  bool IsFinished() const override { return false; }
  float GetVolume() const override { return _volume; }
  void SetVolume(float volume, float, bool) override { _volume = volume; }
  void SetVolumeAdjust(float factor, bool) override { _adjust = factor; }
  void SetObstruction(float, float, float) override {}
  void SetAccommodation(float factor) override { _accommodation = factor; }
  void EnableAccommodation(bool on) override { _accommodated = on; }
  bool IsAccommodationEnabled() const override { return _accommodated; }
  void SetKind(int kind) override { _kind = kind; }
  int GetKind() const override { return _kind; }
  void SetPosition(const Vector3P &position, const Vector3P &, bool) override { _position = position; }
  Vector3P GetPosition() const override { return _position; }
  float GetLoudness() const override { return _loudness; }
  void SetMode(int, float) override {}
  bool IsPlaying() const override { return !_stopped; }
  float GetLoudnessScale() const override { return 1; }

private:
  float _loudness, _volume = 1, _adjust = 1, _accommodation = 1, _skipped = 0;
  bool _stopped = true, _accommodated = false;
  int _kind = 0;
  Vector3P _position = VZero;
};

class QuietSystem : public SoundSystem {
public:
  float GetWaveDuration(const char *) override { return 1; }
  Ref<AbstractWave> CreateWaveFromStream(WaveStream *) override { return Ref<AbstractWave>(); }
  float EstimateLoudness(int, const Vector3P &, float volume, float) override { return volume; }
  Ref<AbstractWave> CreateWave(const char *, bool, bool) override {
    return Ref<AbstractWave>(new QuietWave(_loudness(_random)));
  }
  void SetListener(const Vector3P &, const Vector3P &, const Vector3P &, const Vector3P &) override {}
  void GetListenerPosition(Vector3P &position) const override { position = VZero; }
  void Commit() override {}
  void FlushBank(QFBank *) override {}

private:
  std::mt19937 _random{7};
  std::uniform_real_distribution<float> _loudness{0.00001f, 1.0f};
};

void BM_SoundSceneAdvanceAll(benchmark::State &state) {
  QuietSystem system;
  GSoundSystem = &system;
  std::vector<Ref<AbstractWave>> waves;
  {
    SoundScene scene;
    scene.Reset();
    for (int i = 0; i < PositionalWaves; ++i)
      waves.push_back(scene.OpenPositional("w", nullptr, false, VZero, VZero, 1, 1, 100));
    for (int i = 0; i < FlatWaves; ++i) waves.push_back(scene.Open2D("f", 1, 1, true));
    for (auto _ : state) {
      scene.AdvanceAll(0.02f, false, false);
      benchmark::DoNotOptimize(scene.GetGain());
    }
    waves.clear();
  }
  GSoundSystem = nullptr;
  state.SetItemsProcessed(state.iterations());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

struct Pair {
  AbstractWave *wave;
  float loudness;
};

void BM_SortAndOnePass(benchmark::State &state) {
  QuietSystem system;
  std::vector<Ref<AbstractWave>> waves;
  for (int i = 0; i < PositionalWaves + FlatWaves; ++i) waves.push_back(system.CreateWave("w", true, false));
  for (const Ref<AbstractWave> &wave : waves) wave->EnableAccommodation(true);
  std::vector<Pair> pairs(PositionalWaves);
  for (auto _ : state) {
    for (int i = 0; i < PositionalWaves; ++i) pairs[size_t(i)] = {waves[size_t(i)].GetRef(), waves[size_t(i)]->GetLoudness()};
    std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) { return a.loudness > b.loudness; });
    for (const Pair &pair : pairs) {
      AbstractWave *wave = pair.wave;
      if (wave->IsAccommodationEnabled()) wave->SetAccommodation(1);
      if (pair.loudness > 0.0001f) wave->Play();
      else wave->Stop();
      if (wave->IsStopped()) wave->Skip(0.02f);
    }
    for (int i = PositionalWaves; i < PositionalWaves + FlatWaves; ++i) {
      AbstractWave *wave = waves[size_t(i)].GetRef();
      wave->SetAccommodation(1);
      benchmark::DoNotOptimize(wave->GetVolume() / wave->GetLoudnessScale());
      wave->Play();
      wave->Advance(0.02f);
    }
    benchmark::DoNotOptimize(pairs.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_SoundSceneAdvanceAll);
BENCHMARK(BM_SortAndOnePass);
BENCHMARK_MAIN();

// The sound scene's frame step (AdvanceAll) with 200 positional and 50
// non-positional accommodated waves of random loudness, on a back end whose
// wave calls only store a value. Beside it, the least work the step cannot
// avoid: the same queries of every wave, std::sort of the 200 {wave,
// loudness} pairs by loudness and one pass giving every wave the operations
// the step gives it. Both report frames per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "lib/World/soundScene.hpp"

// The back end of worldSoundSceneBenchWaves.cpp, built apart so that no
// call on its waves is resolved at compile time here: the step and the
// comparison both pay one virtual call per wave operation.
std::unique_ptr<SoundSystem> NewQuietSoundSystem();

namespace {

constexpr int PositionalWaves = 200;
constexpr int FlatWaves = 50;

void BM_SoundSceneAdvanceAll(benchmark::State &state) {
  std::unique_ptr<SoundSystem> system = NewQuietSoundSystem();
  GSoundSystem = system.get();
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
  std::unique_ptr<SoundSystem> system = NewQuietSoundSystem();
  std::vector<Ref<AbstractWave>> waves;
  for (int i = 0; i < PositionalWaves + FlatWaves; ++i) waves.push_back(system->CreateWave("w", true, false));
  for (const Ref<AbstractWave> &wave : waves) wave->EnableAccommodation(true);
  std::vector<Pair> pairs(PositionalWaves);
  const Vector3P listener = VZero;
  for (auto _ : state) {
    // The queries of the selection, then the sort.
    for (int i = 0; i < PositionalWaves; ++i) {
      AbstractWave *wave = waves[size_t(i)].GetRef();
      benchmark::DoNotOptimize(SoundScene::IsInWhistleZone(wave, listener));
      benchmark::DoNotOptimize(wave->IsMuted() || wave->IsFinished());
      pairs[size_t(i)] = {wave, wave->GetLoudness()};
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) { return a.loudness > b.loudness; });
    // One pass of the operations each wave is given.
    for (const Pair &pair : pairs) {
      AbstractWave *wave = pair.wave;
      if (wave->IsAccommodationEnabled()) wave->SetAccommodation(1);
      if (pair.loudness > 0.0001f) wave->Play();
      else wave->Stop();
      if (wave->IsStopped()) wave->Skip(0.02f);
    }
    for (int i = PositionalWaves; i < PositionalWaves + FlatWaves; ++i) {
      AbstractWave *wave = waves[size_t(i)].GetRef();
      benchmark::DoNotOptimize(SoundScene::IsInWhistleZone(wave, listener));
      if (wave->IsAccommodationEnabled()) wave->SetAccommodation(1);
      benchmark::DoNotOptimize(wave->GetVolume() / wave->GetLoudnessScale());
      if (wave->GetVolume() > 0) wave->Play();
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

// Landscape::GetSeaLevel with waves on (wave height 2 m) at 1,000,000 random
// points and game times, beside a plain loop that evaluates the same four
// single-precision sines per point, in the same run; nanoseconds per query.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/weatherFixture.hpp"

namespace {

// Measures one sea-level query against the bare arithmetic of its waves. Data() prepares the
// landscape, the weather that carries the wave height, and the random points once, and both
// benchmarks then run over the same points. BM_GetSeaLevel passes each point's time through the
// global clock, while BM_FourSines takes it straight from the point.
constexpr int SeaQueries = 1000000;
constexpr int SeaLand = 64;
constexpr float SeaSquare = 50.0f, SeaLevel = 3.0f, SeaWaveHeight = 2.0f;

// An engine that draws waves (not in circles) and records nothing, so that
// the query is timed alone.
class SeaBenchEngine : public enginetest::RecordingEngine {
public:
  bool IsWaterWaves() const override { return true; }
  bool GetCircularWaves(float, float &, float &) const override { return false; }
};

struct SeaPoint {
  float x, z;
  int32_t time;
};

struct SeaBenchData {
  QuietFrame quiet;
  // Initialized before the constructor body installs quiet, so it keeps the pointer that was there
  // earlier.
  AppFrameFunctions *previousFrame = GFrameFunctions;
  landtest::LandscapeScope<SeaBenchEngine> scope;
  std::vector<SeaPoint> points;

  SeaBenchData() {
    GFrameFunctions = &quiet;
    Landscape &land = *scope.landscape;
    [[maybe_unused]] bool sized = land.SetDimensions(SeaLand, SeaLand, SeaLand, SeaLand, SeaSquare);
    weathertest::OvercastRow row;
    row.waves = SeaWaveHeight;
    weathertest::WeatherFile file(weathertest::OvercastText({row}) + weathertest::LightingText({{0, ""}}) +
                                  weathertest::BoltsText());
    land.LoadWeather(file.World());
    LandscapeTestAccess::SetSeaLevel(land, SeaLevel);
    std::mt19937 random(11);
    // The land is 64 * 50 = 3200 m wide, so with 1000 m added on each side some points fall
    // outside it.
    std::uniform_real_distribution<float> position(-1000.0f, SeaLand * SeaSquare + 1000.0f);
    std::uniform_int_distribution<int32_t> time(-1000000, 100000000);
    points.resize(SeaQueries);
    // Braced initializers are evaluated left to right, which fixes the order of the draws as x, z,
    // time.
    for (SeaPoint &p : points) p = {position(random), position(random), time(random)};
  }
  // This body runs before the members are destroyed, so the global stops pointing at quiet while
  // quiet still exists.
  ~SeaBenchData() { GFrameFunctions = previousFrame; }
};

SeaBenchData &Data() {
  static SeaBenchData data;
  return data;
}

void SetPerQuery(benchmark::State &state) {
  // The inverted rate is time per query: an iteration of 20 ms over 1,000,000 queries shows as 20
  // ns.
  state.counters["query"] = benchmark::Counter(double(SeaQueries), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}

void BM_GetSeaLevel(benchmark::State &state) {
  SeaBenchData &data = Data();
  const Landscape &land = *data.scope.landscape;
  int32_t &clock = Glob().time;
  for (auto _ : state) {
    float sum = 0;
    for (const SeaPoint &p : data.points) {
      clock = p.time;
      sum += land.GetSeaLevel(p.x, p.z);
    }
    benchmark::DoNotOptimize(sum);
  }
  SetPerQuery(state);
}
BENCHMARK(BM_GetSeaLevel)->Unit(benchmark::kMillisecond);

// The four sines of the surface and nothing else.
void BM_FourSines(benchmark::State &state) {
  SeaBenchData &data = Data();
  // Two sines of this amplitude are added, so with h = 1 the surface stays between 3 - 2 = 1 and 3
  // + 2 = 5.
  const float h = SeaWaveHeight * 0.5f;
  for (auto _ : state) {
    float sum = 0;
    for (const SeaPoint &p : data.points) {
      // The remainder is taken on the integer because times up to 100,000,000 exceed what a float
      // holds exactly. Time 12500 gives a = 2500 * 0.0002 = 0.5, and -12500 gives -0.5, as % keeps
      // the sign.
      const float a = static_cast<float>(p.time % 5000) * 0.0002f;
      // b wraps after 8, which is a whole number of turns for each sine of zPhase (2, 3 and 8), so
      // the surface does not jump there.
      const float b = static_cast<float>(p.time % 80000) * 0.0001f;
      const float u = p.x * 0.02f, v = p.z * 0.02f;
      const float zPhase = v + b;
      const float sPhase = 2.0f * u + a + 0.2f * std::sin(zPhase * 1.5707964f - 3.1415927f) +
                           0.12f * std::sin(zPhase * 2.3561945f - 3.1415927f);
      sum += SeaLevel + h * std::sin(sPhase * 6.2831855f - 3.1415927f) + h * std::sin(zPhase * 6.2831855f - 3.1415927f);
    }
    benchmark::DoNotOptimize(sum);
  }
  SetPerQuery(state);
}
BENCHMARK(BM_FourSines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

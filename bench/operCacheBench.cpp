// Hits of the landscape's operative field cache: GetField on a cache of
// 4096 fields (a flat map of 64 x 64 squares), random squares (fixed seed),
// in calls per second. Beside it the peer: a lookup in a
// std::unordered_map<uint32_t, Ref<OperField>> plus a list splice that
// moves the entry to the newest end, over the same squares.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Paths/operMap.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// Compares cache hits with a hand-made map and list on one shared world. CacheBenchWorld sets the
// globals, builds a flat landscape, fills the cache and draws the squares; both benchmarks get it
// through TheWorld and step through the same squares. The peer takes its fields from the filled
// cache, so it depends on that setup as well.
constexpr int Range = 64;

struct CacheBenchWorld {
  QuietFrame quiet;
  // Saved by the member initialiser, before the constructor body installs the quiet frame, so that
  // the destructor can put it back.
  AppFrameFunctions *previous = GFrameFunctions;
  EngineDummy engine;
  World world;
  std::unique_ptr<Landscape> land;
  std::unique_ptr<OperCache> cache;
  std::vector<uint32_t> squares;

  CacheBenchWorld() {
    GFrameFunctions = &quiet;
    GEngine = &engine;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    land = std::make_unique<Landscape>(&engine, &world, true);
    GLandscape = land.get();
    [[maybe_unused]] bool sized = land->SetDimensions(Range, Range, Range, Range, 32.0f);
    for (int z = 0; z < Range; ++z)
      for (int x = 0; x < Range; ++x) land->SetHeight(x, z, 10.0f);
    cache = std::make_unique<OperCache>(land.get());
    // Asks once for each square, so that the timed calls find all 4096 fields already made.
    for (int z = 0; z < Range; ++z)
      for (int x = 0; x < Range; ++x) cache->GetField(x, z, OperBuildDefault);
    std::mt19937 random(77u);
    std::uniform_int_distribution<int> square(0, Range - 1);
    // One coordinate sits in the low 16 bits and the other in the high: x = 3 and z = 2 give
    // 131075. The 65,536 entries let the loops wrap their index with & 0xFFFF.
    for (int i = 0; i < 1 << 16; ++i) squares.push_back(uint32_t(square(random)) | uint32_t(square(random)) << 16);
  }
  ~CacheBenchWorld() {
    // The cache was built on the landscape's pointer, so it has to go first.
    cache.reset();
    land.reset();
    GLandscape = nullptr;
    GEngine = nullptr;
    Pars().Clear();
    GFrameFunctions = previous;
  }
};

// Built on first use and never deleted, so both benchmarks share one filled cache and no teardown
// runs at exit.
CacheBenchWorld &TheWorld() {
  static CacheBenchWorld *world = new CacheBenchWorld;
  return *world;
}

void BM_OperCacheGetFieldHit(benchmark::State &state) {
  CacheBenchWorld &world = TheWorld();
  size_t i = 0;
  for (auto _ : state) {
    const uint32_t square = world.squares[i++ & 0xFFFF];
    benchmark::DoNotOptimize(world.cache->GetField(int(square & 0xFFFF), int(square >> 16), OperBuildDefault));
  }
  state.counters["calls_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OperCacheGetFieldHit);

void BM_PeerMapAndSplice(benchmark::State &state) {
  CacheBenchWorld &world = TheWorld();
  struct Entry {
    Ref<OperField> field;
    std::list<uint32_t>::iterator at;
  };
  std::list<uint32_t> order;
  std::unordered_map<uint32_t, Entry> map;
  for (int z = 0; z < Range; ++z)
    for (int x = 0; x < Range; ++x) {
      const uint32_t key = uint32_t(x) | uint32_t(z) << 16;
      order.push_back(key);
      // A list iterator stays valid when splice moves its element, so the stored position never
      // needs updating.
      map[key] = {world.cache->FindField(x, z), std::prev(order.end())};
    }
  size_t i = 0;
  for (auto _ : state) {
    // The search cannot miss: the map holds all 64 x 64 keys, and the squares are drawn from the
    // same range.
    auto it = map.find(world.squares[i++ & 0xFFFF]);
    order.splice(order.end(), order, it->second.at);
    benchmark::DoNotOptimize(it->second.field.GetRef());
  }
  state.counters["calls_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerMapAndSplice);

} // namespace

BENCHMARK_MAIN();

// The shape bank's hit: ShapeBank::New of a registered model among 5,000
// (names of 20-40 characters in mixed case, each lower-cased and interned
// on every request), beside a std::unordered_map keyed by the same
// lower-cased names that lower-cases the query the same way, in lookups/s.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/lib/Engine/quietFrame.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Objects/shapeBank.hpp"

namespace {

// Times requests for models the shape bank already holds against lookups in a plain hash map. Both
// benchmarks share one set of names and references, built on the first call and kept until the
// process ends, and both walk the names in order, wrapping at the end.
constexpr int ModelCount = 5000;


struct Models {
  std::vector<std::string> names;
  std::vector<Ref<LODShapeWithShadow>> held;
  Models() {
    std::mt19937 random(7);
    const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    for (int i = 0; i < ModelCount; ++i) {
      // The remainder is 0 to 20, so a name has 20 to 40 characters. For 20: 5 for the folder, 10
      // random letters, 1 digit and 4 for the extension.
      int length = 20 + int(random() % 21);
      std::string name = "data\\";
      // The array's size counts its terminating zero, so one less keeps that zero out of the
      // names.
      for (int c = 0; c < length - 10; ++c) name += letters[random() % (sizeof letters - 1)];
      name += std::to_string(i % 10);
      name += ".p3d";
      names.push_back(name);
    }
    QuietFrame quiet;
    AppFrameFunctions *previous = GFrameFunctions;
    GFrameFunctions = &quiet;
    for (const std::string &name : names) held.push_back(GShapes().New(name.c_str()));
    // The quiet frame is local to this constructor, so the global must stop pointing at it before
    // it goes.
    GFrameFunctions = previous;
  }
  ~Models() {
    held.clear();
    FlushModelCaches();
  }
};

Models &TheModels() {
  static Models models;
  return models;
}

std::string LowerCopy(const std::string &name) {
  std::string lower(name);
  for (char &c : lower) c = AsciiLower(c);
  return lower;
}

void BM_ShapeBankHit(benchmark::State &state) {
  Models &models = TheModels();
  size_t i = 0;
  for (auto _ : state) {
    Ref<LODShapeWithShadow> shape = GShapes().New(models.names[i].c_str());
    benchmark::DoNotOptimize(shape.GetRef());
    if (++i == models.names.size()) i = 0;
  }
  state.counters["lookups/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapeBankHit);

void BM_UnorderedMapHit(benchmark::State &state) {
  Models &models = TheModels();
  std::unordered_map<std::string, void *> map;
  // The map holds bare pointers; the references in held keep the models alive.
  for (size_t k = 0; k < models.names.size(); ++k) map[LowerCopy(models.names[k])] = models.held[k].GetRef();
  size_t i = 0;
  for (auto _ : state) {
    auto found = map.find(LowerCopy(models.names[i]));
    // No check for a miss is needed, since each query is a name inserted above.
    benchmark::DoNotOptimize(found->second);
    if (++i == models.names.size()) i = 0;
  }
  state.counters["lookups/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnorderedMapHit);

} // namespace

BENCHMARK_MAIN();

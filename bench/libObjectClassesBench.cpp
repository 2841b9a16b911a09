// NewLandscapeObject for 100,000 placed models of mixed classes, in objects
// per second, beside constructing an ObjectPlain on each of the same models;
// and the houses whose model has no type, where the factory's lookup walks
// every live type of the bank.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/roadType.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr int ObjectCount = benchsmoke::Size(100000, 1000);
constexpr int ModelCount = 100;
constexpr int HouseTypeCount = 1000;

Ref<LODShapeWithShadow> BenchModel(const std::string &name, const char *classWord) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString(name.c_str()));
  model->_className = RString(classWord);
  return model;
}

// 100 models: 30 plain, 20 forests, 10 roads, 30 trees and bushes and 10
// houses with a land class; the objects cycle through them. Beside them,
// houses without a land class, and 1,000 live house types for the walk.
struct Models {
  std::vector<Ref<LODShapeWithShadow>> mixed;
  std::vector<Ref<LODShapeWithShadow>> untyped;
  std::vector<Ref<EntityType>> held;
  Models() {
    std::string text = "class CfgVehicles {\n";
    for (int i = 0; i < HouseTypeCount; ++i)
      text += "class Land_house_" + std::to_string(i) + " { scope = 2; simulation = \"house\"; };\n";
    text += "};\nclass CfgAmmo {};\nclass CfgNonAIVehicles {};\n";
    Pars().Clear();
    if (Pars().ParseText(text.c_str(), text.size(), "config.cpp") != LSOK) abort();
    VehicleTypes().Init();
    for (int i = 0; i < HouseTypeCount; ++i)
      held.push_back(VehicleTypes().New(("Land_house_" + std::to_string(i)).c_str()));
    static const char *const trees[] = {"treehard", "treesoft", "bushhard", "bushsoft"};
    for (int i = 0; i < ModelCount; ++i) {
      const std::string n = std::to_string(i);
      if (i < 30) mixed.push_back(BenchModel("data\\rock " + n + ".p3d", ""));
      else if (i < 50) mixed.push_back(BenchModel("data\\wood " + n + (i % 2 ? "_t1.p3d" : ".p3d"), "forest"));
      else if (i < 60) mixed.push_back(BenchModel("data\\road " + n + ".p3d", "road"));
      else if (i < 90) mixed.push_back(BenchModel("data\\tree " + n + ".p3d", trees[i % 4]));
      else mixed.push_back(BenchModel("data\\house_" + std::to_string(i - 90) + ".p3d", "house"));
      untyped.push_back(BenchModel("data\\shed " + n + ".p3d", "house"));
    }
  }
};

Models &GetModels() {
  static Models models;
  return models;
}

// Runs the loop with every line dropped (the roads report their missing
// model files once, the untyped houses every time).
template <class F> void Quietly(F f) {
  QuietFrame frame;
  AppFrameFunctions *previous = GFrameFunctions;
  GFrameFunctions = &frame;
  f();
  GFrameFunctions = previous;
}

void BM_NewLandscapeObjectMixed(benchmark::State &state) {
  Models &models = GetModels();
  Quietly([&] {
    for (auto _ : state)
      for (int i = 0; i < ObjectCount; ++i)
        benchmark::DoNotOptimize(NewLandscapeObject(models.mixed[size_t(i % ModelCount)], CreateObjectId{i, ObjectId()}));
  });
  state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_NewLandscapeObjectMixed)->Unit(benchmark::kMillisecond);

void BM_ObjectPlainSameModels(benchmark::State &state) {
  Models &models = GetModels();
  for (auto _ : state)
    for (int i = 0; i < ObjectCount; ++i)
      benchmark::DoNotOptimize(Ref<Object>(new ObjectPlain(models.mixed[size_t(i % ModelCount)], CreateObjectId{i, ObjectId()})));
  state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_ObjectPlainSameModels)->Unit(benchmark::kMillisecond);

// Each house without a land class looks the class up twice in the three
// roots and walks the 1,000 live types twice.
void BM_NewLandscapeObjectUntypedHouses(benchmark::State &state) {
  Models &models = GetModels();
  Quietly([&] {
    for (auto _ : state)
      for (int i = 0; i < ObjectCount; ++i)
        benchmark::DoNotOptimize(NewLandscapeObject(models.untyped[size_t(i % ModelCount)], CreateObjectId{i, ObjectId()}));
  });
  state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_NewLandscapeObjectUntypedHouses)->Unit(benchmark::kMillisecond);

} // namespace

// Lets the held types, road types and models go before the configuration
// and the banks are destroyed at exit.
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  GetModels().held.clear();
  GetModels().mixed.clear();
  GetModels().untyped.clear();
  ClearRoadTypeBank();
  VehicleTypes().Clear();
  Pars().Clear();
  GShapes().ClearCache();
  return 0;
}

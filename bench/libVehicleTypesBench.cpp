// VehicleTypeBank::FindShape over 100,000 model paths, 90 % of them without
// a land class (each miss looks the name up in the three configuration
// roots), beside three plain configuration class lookups per path, in
// lookups/s.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "lib/Entities/vehicleTypes.hpp"

namespace {

constexpr int PathCount = 100000;
constexpr int ClassCount = 1000;

// Land classes "Land_object_<i>" for i below ClassCount; every tenth path
// names one of them, the others name models without a class.
struct Paths {
  std::vector<std::string> paths;
  std::vector<Ref<EntityType>> held;
  Paths() {
    std::string text = "class CfgVehicles {\n";
    for (int i = 0; i < ClassCount; ++i)
      text += "class Land_object_" + std::to_string(i) + " { scope = 2; simulation = \"thing\"; };\n";
    text += "};\nclass CfgAmmo {};\nclass CfgNonAIVehicles {};\n";
    Pars().Clear();
    if (Pars().ParseText(text.c_str(), text.size(), "config.cpp") != LSOK) abort();
    VehicleTypes().Init();
    for (int i = 0; i < PathCount; ++i) {
      if (i % 10 == 0) paths.push_back("data\\object " + std::to_string(i / 10 % ClassCount) + ".p3d");
      else paths.push_back("data\\plain\\rock " + std::to_string(i) + ".p3d");
    }
    for (int i = 0; i < ClassCount; ++i) held.push_back(VehicleTypes().New(("Land_object_" + std::to_string(i)).c_str()));
  }
};

Paths &GetPaths() {
  static Paths paths;
  return paths;
}

void BM_FindShape(benchmark::State &state) {
  QuietFrame frame;
  AppFrameFunctions *previous = GFrameFunctions;
  GFrameFunctions = &frame;
  Paths &paths = GetPaths();
  for (auto _ : state)
    for (const std::string &path : paths.paths) benchmark::DoNotOptimize(VehicleTypes().FindShape(path.c_str()));
  state.SetItemsProcessed(state.iterations() * PathCount);
  GFrameFunctions = previous;
}
BENCHMARK(BM_FindShape)->Unit(benchmark::kMillisecond);

void BM_ThreeClassLookups(benchmark::State &state) {
  Paths &paths = GetPaths();
  ParamClass *roots[3] = {VehicleTypes().Root(0), VehicleTypes().Root(1), VehicleTypes().Root(2)};
  for (auto _ : state)
    for (const std::string &path : paths.paths) {
      RString name = LandClassName(path.c_str());
      for (ParamClass *root : roots) benchmark::DoNotOptimize(root->FindEntry(name.Data()));
    }
  state.SetItemsProcessed(state.iterations() * PathCount);
}
BENCHMARK(BM_ThreeClassLookups)->Unit(benchmark::kMillisecond);

} // namespace

// Lets the held types go and unbinds the bank before the configuration
// is destroyed at exit.
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  GetPaths().held.clear();
  VehicleTypes().Clear();
  Pars().Clear();
  return 0;
}

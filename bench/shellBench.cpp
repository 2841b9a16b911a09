// The shell step: 2,000 shells in open air over a flat landscape, 100 steps
// of 1/50 s each, every step one ground ray and one object query. Beside it
// the same flight with the ground ray and the object query answered by a
// stub that does no work, so that the first minus the second is the time
// the queries take and the second the shell's own arithmetic. Both report
// shell steps per second; the share of the step outside the queries is the
// ratio of the first rate to the second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace {

constexpr int BenchShells = 2000;
constexpr int BenchShellSteps = 100;
constexpr float BenchShellStep = 1.0f / 50.0f;
constexpr const char *BenchShellAmmo = "class Round { simulation = \"shotShell\"; timeToLive = 100; };\n";

// Answers every query at once: the ground out of reach, no objects.
class StubShellRays : public LandRayQueries {
public:
  float IntersectWithGroundOrSea(const Landscape &, Vector3P *, const Vector3P &, const Vector3P &, float,
                                 float maximum) const override {
    return 1.1f * maximum;
  }
  void ObjectCollision(Landscape &, CollisionBuffer &, const Object *, const Object *, const Vector3P &,
                       const Vector3P &, float, int32_t, int32_t) const override {}
};

void RunShellBench(benchmark::State &state, bool stubbed) {
  objlisttest::SquareListScope<> scope(64);
  LandscapeTestAccess::SetSeaLevel(*scope.land, -100);
  if (stubbed) scope.land->SetRayQueries(std::make_unique<StubShellRays>());
  ParamFile config;
  if (config.ParseText(BenchShellAmmo, std::char_traits<char>::length(BenchShellAmmo), "ammo.cpp") != LSOK) {
    state.SkipWithError("ammunition");
    return;
  }
  ParamEntryPtr cls = config.FindEntry("Round");
  Ref<AmmoType> type = new AmmoType(cls);
  type->Load(cls, "");
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Ref<ShotShell>> shells;
    shells.reserve(BenchShells);
    for (int i = 0; i < BenchShells; ++i) {
      Ref<ShotShell> shell = new ShotShell(nullptr, type.GetRef(), true);
      shell->SetPosition(Vector3P(100.0f + float(i % 50) * 10, 200, 100.0f + float(i / 50) * 10));
      shell->SetSpeed(Vector3P(50, 20, 300));
      // Listed in its square, as the world lists a shot it adds.
      scope.land->AddObject(shell.GetRef());
      shells.push_back(shell);
    }
    state.ResumeTiming();
    for (int step = 0; step < BenchShellSteps; ++step)
      for (Ref<ShotShell> &shell : shells) shell->Simulate(BenchShellStep, 0);
    benchmark::DoNotOptimize(shells.front()->GetPosition());
    state.PauseTiming();
    for (Ref<ShotShell> &shell : shells) scope.land->RemoveObject(shell.GetRef());
    shells.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * BenchShells * BenchShellSteps);
  type = nullptr;
  VehicleTypes().Clear();
}

void BM_ShellStepsWithQueries(benchmark::State &state) { RunShellBench(state, false); }
void BM_ShellStepsQueriesStubbed(benchmark::State &state) { RunShellBench(state, true); }

} // namespace

BENCHMARK(BM_ShellStepsWithQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShellStepsQueriesStubbed)->Unit(benchmark::kMillisecond);

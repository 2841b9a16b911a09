// The group think step (AIGroup::Think) of 200 groups of 8 soldiers over
// 1000 frames, with the target-list, vehicle and supply operations doing
// nothing, in group steps per second and the longest step. Beside it a
// loop doing the same member reads and one subgroup step per group,
// without the leadership, flight and behaviour-floor logic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int Groups = 200;
constexpr int UnitsPerGroup = 8;
constexpr int Frames = 1000;

class BenchSoldierType : public EntityAITypePlain {
public:
  BenchSoldierType() : EntityAITypePlain(ParamEntryPtr()) { _cost = 4.0f; }
};

// A group whose vehicle and supply operations do nothing, so that the
// step alone is timed.
class BenchThinkGroup : public AIGroup {
public:
  BenchThinkGroup() : AIGroup(true) {}
  void AllocateVehicles() override {}
  void CheckGetInOut() override {}
  bool CheckFuel() override { return true; }
  bool CheckRepair() override { return true; }
  bool CheckHealth() override { return true; }
  bool CheckAmmo() override { return true; }
  void CheckAircraftSupport() override {}
};

// 200 groups of 8 soldiers on foot in a west centre of the world.
struct ThinkScene {
  ThinkScene() : previous(GWorld) {
    GWorld = &world;
    Glob().time = 100000;
    type = new BenchSoldierType();
    center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    for (int g = 0; g < Groups; ++g) {
      Ref<AIGroup> group = new BenchThinkGroup();
      center->AddGroup(group);
      for (int u = 0; u < UnitsPerGroup; ++u) {
        Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
        person->Move(Vector3P(float(g) * 50.0f, 0, float(u) * 3.0f));
        Ref<AIUnit> unit = new AIUnit(person);
        person->SetUnit(unit);
        group->AddUnit(unit, u + 1);
        persons.push_back(person);
        units.push_back(unit);
      }
      group->SetLeader(group->GetUnit(0));
      groups.push_back(group);
    }
  }
  ~ThinkScene() {
    for (Ref<AIGroup> &group : groups) group->ClearMissions(nullptr);
    groups.clear();
    world.SetCenter(TWest, nullptr);
    center = nullptr;
    units.clear();
    persons.clear();
    type = nullptr;
    GWorld = previous;
    Glob().time = 0;
  }
  World world;
  World *previous;
  Ref<EntityAIType> type;
  Ref<AICenter> center;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<Person>> persons;
};

// Runs the step over every group for the frames of each iteration, timing
// each group's step.
template <class Step> void RunFrames(benchmark::State &state, ThinkScene &scene, Step &&step) {
  double longest = 0;
  for (auto _ : state) {
    for (int frame = 0; frame < Frames; ++frame) {
      Glob().time += 20;
      for (Ref<AIGroup> &group : scene.groups) {
        const auto start = std::chrono::steady_clock::now();
        step(*group);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        longest = std::max(longest, took);
      }
    }
  }
  state.counters["longest_us"] = longest * 1e6;
  state.SetItemsProcessed(state.iterations() * Frames * Groups);
}

void BM_GroupThink(benchmark::State &state) {
  ThinkScene scene;
  RunFrames(state, scene, [](AIGroup &group) { benchmark::DoNotOptimize(group.Think(0.01f)); });
}

// The peer: the member reads of the step and one subgroup step per group.
void BM_MemberReadsAndSubgroupStep(benchmark::State &state) {
  ThinkScene scene;
  RunFrames(state, scene, [](AIGroup &group) {
    float sum = 0;
    for (int i = 0; i < group.NUnits(); ++i)
      if (const AIBrain *unit = group.GetUnit(i)) sum += float(unit->GetLifeState() + unit->GetCombatMode());
    benchmark::DoNotOptimize(sum);
    if (AISubgroup *main = group.GetMainSubgroup()) benchmark::DoNotOptimize(main->Think());
  });
}

BENCHMARK(BM_GroupThink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberReadsAndSubgroupStep)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

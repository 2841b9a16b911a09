// The sensor matrix's time-sliced update over 100 sensors x 400 targets with
// a budget that never runs out, in the common case: every cell is fresh and
// nothing moved, so each pair's change stays below its cost and no view
// test runs (the landscape's test would answer at once anyway). Beside it a
// plain loop over the same 40,000 pairs computing one squared distance
// each. Both report cells per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/sensorList.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int Sensors = 100;
constexpr int Targets = 400;

class InstantLandscape : public Landscape {
public:
  InstantLandscape() : Landscape(GEngine, nullptr, true) {}
  float VisibleFromObject(const Object *, const Object *, float, int) override { return 0.5f; }
};

float Unlimited(void *) { return 1.0f; }

// Sensors of one side and enemy targets 100..140 m away, every cell
// evaluated now.
struct Scene {
  Scene() : previousWorld(GWorld), previousLand(GLandscape) {
    GWorld = &world;
    GLandscape = &land;
    Glob().time = 100000;
    west->SetFriendship(0, 0.0f);
    westGroup->SetCenter(west);
    eastGroup->SetCenter(east);
    for (int i = 0; i < Sensors; ++i) {
      Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
      person->Move(Vector3P(float(i % 10), 0, float(i / 10)));
      Ref<AIBrain> brain = new AIBrain();
      brain->SetPerson(person);
      person->SetBrain(brain);
      westGroup->AddUnit(brain);
      persons.push_back(person);
      brains.push_back(brain);
      world.Sensors().AddSensor(person);
    }
    for (int i = 0; i < Targets; ++i) {
      Ref<EntityAI> target = new EntityAI(nullptr, type, CreateObjectId{});
      target->Move(Vector3P(100.0f + float(i % 20), 0, 100.0f + float(i / 20)));
      target->SetSide(0);
      targets.push_back(target);
      world.Sensors().AddTarget(target);
    }
    SensorList &list = world.Sensors();
    for (int r = 0; r < Sensors; ++r)
      for (int c = 0; c < Targets; ++c) {
        SensorCell &cell = list.Cell(r, c);
        cell.time = Glob().time;
        persons[size_t(r)]->StoreVisibilityPos(cell.rowPos);
        targets[size_t(c)]->StoreVisibilityPos(cell.colPos);
      }
    SensorList::SetTimeLeftHook(Unlimited, nullptr);
  }
  ~Scene() {
    SensorList::SetTimeLeftHook(nullptr, nullptr);
    world.Sensors().Clear();
    for (Ref<AIBrain> &brain : brains) brain->SetPerson(nullptr);
    for (Ref<Person> &person : persons) person->SetBrain(nullptr);
    GWorld = previousWorld;
    GLandscape = previousLand;
  }
  World *previousWorld;
  Landscape *previousLand;
  World world;
  InstantLandscape land;
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<AICenter> west = new AICenter(1), east = new AICenter(0);
  Ref<AIGroup> westGroup = new AIGroup(), eastGroup = new AIGroup();
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIBrain>> brains;
  std::vector<Ref<EntityAI>> targets;
};

void BM_SensorListUpdate(benchmark::State &state) {
  Scene scene;
  for (auto _ : state) {
    scene.world.Sensors().Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Sensors * Targets);
}

void BM_PlainSquaredDistances(benchmark::State &state) {
  Scene scene;
  std::vector<Vector3P> from, to;
  for (const Ref<Person> &person : scene.persons) from.push_back(person->GetPosition());
  for (const Ref<EntityAI> &target : scene.targets) to.push_back(target->GetPosition());
  for (auto _ : state) {
    float sum = 0;
    for (const Vector3P &a : from)
      for (const Vector3P &b : to) sum += (a - b).SquareSize();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Sensors * Targets);
}

BENCHMARK(BM_SensorListUpdate);
BENCHMARK(BM_PlainSquaredDistances);

} // namespace

BENCHMARK_MAIN();

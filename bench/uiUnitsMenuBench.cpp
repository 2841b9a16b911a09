// The units menu of a leader of 12 units, 9 of them in 3 vehicles, rebuilt
// from the group and drawn every frame on the engine double, beside drawing
// an already built menu of the same items. Aim: the rebuilt menu within 2
// times the built one.
#include <benchmark/benchmark.h>

#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "bench/benchWorldScope.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Ui/inGameUI.hpp"

namespace {

class UnitsBenchType : public EntityAITypePlain {
public:
  // The empty entry means that the type has no config class behind it; persons and vehicles of
  // this benchmark share one such type.
  UnitsBenchType() : EntityAITypePlain(ParamEntryPtr()) {}
};

// Fonts are not loaded here: every text counts as ready.
class UnitsBenchUI : public InGameUI {
public:
  bool IsMenuTextReady(INode *, float) const override { return true; }
};

// Builds the group, its persons and vehicles, and the links between them, which the destructor
// undoes one by one. As the first member, globals is constructed before everything else and
// destroyed after it, so the world is there during both.
struct UnitsBenchScope {
  UnitsBenchScope()
      : globals("class CfgInGameUI { class Menu { x = 0.1; top = 0.2; height = 0.5; widthMin = 0.2;"
                " widthMax = 0.4; size = 0.03; }; };") {
    if (GTextNodeTypes.Count() == 0) RegisterStructuredText();
    const char strings[] = "LANGUAGE,English\nSTR_MENU_UNITS_ALL,All\nSTR_MY_VEHICLE,My vehicle\n"
                           "STR_TEAM_MAIN,Main\nSTR_TEAM_RED,Red\nSTR_STATE_WAIT,Wait\n";
    QIStrStream table(strings, uint32_t(sizeof strings - 1));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    type = new UnitsBenchType();
    group = new AIGroup(true);
    // Both vectors grow together, so persons[i] belongs to units[i]; the teardown relies on the
    // equal index.
    for (int i = 0; i < 12; ++i) {
      persons.push_back(new Person(nullptr, type, CreateObjectId{}));
      units.push_back(new AIUnit(nullptr));
      units[size_t(i)]->SetPerson(persons[size_t(i)]);
      persons[size_t(i)]->SetBrain(units[size_t(i)]);
      group->AddUnit(units[size_t(i)]);
      // The six units with odd index go to team 1; the others are left as they are.
      if (i % 2) ui.SetTeam(units[size_t(i)], 1);
    }
    // The leader is set after the loop, when units[0] is already in the group. The same unit is
    // made the player's below.
    group->SetLeader(units[0]);
    for (int v = 0; v < 3; ++v) {
      vehicles.push_back(new EntityAIFull(nullptr, type, CreateObjectId{}));
      // Vehicle v takes the units 3v to 3v + 2: the last one, v = 2, gets 6, 7 and 8. Units 9 to
      // 11 stay on foot.
      AIUnit *crew[3] = {units[size_t(3 * v)], units[size_t(3 * v + 1)], units[size_t(3 * v + 2)]};
      vehicles.back()->SetCrewBrains(crew[0], crew[1], crew[2]);
      // The vehicle has its crew from the line above; this gives each member the link back to the
      // vehicle, and both are cleared in the destructor.
      for (AIUnit *member : crew) member->SetInVehicle(vehicles.back());
    }
    World &world = globals.GetWorld();
    world.SetPlayerOn(persons[0]);
    // The camera is on the vehicle and not on the person, because units[0] sits in the first
    // vehicle's crew.
    world.SetCameraOnObject(vehicles[0]);
    ui.SetPlayerUnit(units[0]);
    ui.fixedUnitsMenu = new Menu();
    ui.fixedUnitsMenu->AddItem(new MenuItem(RString("Back"), 14, 300));
    (void)ui.Settings();
  }
  // The world lets go of the player and the camera first, then vehicles, units, group and persons
  // are separated from each other. Only after that are the members released, so none of them is
  // left linked to one already gone.
  ~UnitsBenchScope() {
    World &world = globals.GetWorld();
    world.SetCameraOnObject(nullptr);
    world.SetPlayerOn(nullptr);
    for (const Ref<EntityAIFull> &vehicle : vehicles) vehicle->SetCrewBrains(nullptr, nullptr, nullptr);
    for (size_t i = 0; i < units.size(); ++i) {
      units[i]->SetInVehicle(nullptr);
      group->RemoveUnit(units[i]);
      units[i]->SetPerson(nullptr);
      persons[i]->SetBrain(nullptr);
    }
    ClearStringtables();
  }
  BenchGlobalsScope globals;
  UnitsBenchUI ui;
  Ref<UnitsBenchType> type;
  Ref<AIGroup> group;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<EntityAIFull>> vehicles;
};

void BM_UnitsMenuRebuilt(benchmark::State &state) {
  UnitsBenchScope scope;
  // The menu lives outside the loop, so every frame rebuilds the same object instead of timing the
  // construction of a new one.
  Menu menu(RString("#UNITS"));
  for (auto _ : state) {
    float width = 0;
    scope.ui.DrawUnitsMenu(menu, 0.1f, 0.2f, width, 0.5f, 1);
    benchmark::DoNotOptimize(width);
  }
  // Both benchmarks report this count; the times can be compared only when the two numbers agree.
  state.counters["items"] = double(menu.items.Size());
  state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnitsMenuRebuilt);

void BM_UnitsMenuBuilt(benchmark::State &state) {
  UnitsBenchScope scope;
  Menu menu(RString("#UNITS"));
  float width = 0;
  // One call before the timing fills the menu from the group. The loop then uses DrawMenuColumn on
  // the finished items, so the difference to BM_UnitsMenuRebuilt is the cost of rebuilding.
  scope.ui.DrawUnitsMenu(menu, 0.1f, 0.2f, width, 0.5f, 1);
  for (auto _ : state) {
    scope.ui.DrawMenuColumn(menu, 0.1f, 0.2f, width, 0.5f, 1);
    benchmark::DoNotOptimize(width);
  }
  state.counters["items"] = double(menu.items.Size());
  state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnitsMenuBuilt);

} // namespace

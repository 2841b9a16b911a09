// The sentence of a target report: 40 enemy records of 12 kinds reported
// to a group of 12 units with 20 named places about, in reports per
// second, with the heap requests of one report counted; beside a plain
// loop that groups the 40 records by kind in a standard unordered map and
// sorts the groups by score.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "bench/allocationCounter.hpp"
#include "bench/benchWorldScope.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadioReport.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Mission/locations.hpp"

namespace {

// Times building the sentence of one target report against a plain grouping of the same records.
// Each benchmark constructs its own BenchReportScene, which turns a generated config into kinds
// and then builds the centre, group, units, records and places around them. The first benchmark
// calls PrepareSentence on the scene's one message again and again; the second reads only the
// records. Setup and teardown stay outside the timed loops, and the scene registers objects with a
// world, so its destructor has to withdraw them.
constexpr int Targets = 40;
constexpr int Kinds = 12;
constexpr int Units = 12;
constexpr int Places = 20;

class BenchReportType : public EntityAIType {
public:
  BenchReportType(const char *name, const ParamEntry &cls) : EntityAIType(ParamEntryPtr()) {
    _name = name;
    LoadSpeech(cls);
  }
  bool IsAbstract() const override { return false; }
};

// The kinds' speech classes: "Kind0" .. "Kind11".
std::string BenchReportConfig() {
  std::string text;
  for (int k = 0; k < Kinds; ++k) {
    char line[160];
    // The longest line, for a two-digit kind such as 11, takes 124 characters and fits the buffer;
    // snprintf would cut a longer one short and leave the class unclosed.
    std::snprintf(line, sizeof line,
                  "class Kind%d { textSingular = \"kind %d\"; textPlural = \"kinds %d\"; speechSingular[] = "
                  "{\"k%d\"}; speechPlural[] = {\"ks%d\"}; };\n",
                  k, k, k, k, k);
    text += line;
  }
  return text;
}

// The group, its units, the records and the places of one run.
struct BenchReportScene {
  BenchReportScene() : config(BenchReportConfig()), globals(config.c_str()) {
    for (int k = 0; k < Kinds; ++k) {
      const std::string name = "Kind" + std::to_string(k);
      // The entry is dereferenced untested, so these names must match the classes
      // BenchReportConfig writes; both loops run to Kinds.
      types.push_back(new BenchReportType(name.c_str(), *Pars().FindEntry(name.c_str())));
    }
    centre = new AICenter(TWest);
    centre->SetFriendship(TEast, 0.0f);
    globals.GetWorld().SetCenter(TWest, centre);
    group = new AIGroup(true);
    centre->AddGroup(group, 1);
    for (int i = 0; i < Units; ++i) {
      Ref<EntityAIFull> person = new EntityAIFull(nullptr, types[0], CreateObjectId{});
      person->Move(Vector3P(float(10 * i), 0, float(5 * i)));
      objects.push_back(person);
      Ref<AIBrain> unit = new AIBrain;
      unit->SetPerson(person);
      group->AddUnit(unit);
      units.push_back(unit);
    }
    group->SetLeader(units[0]);
    group->GetState()._coreValid = true;
    globals.GetWorld().SetCameraOnObject(objects[0]);
    for (int i = 0; i < Targets; ++i) {
      // The remainder deals the kinds out in turn: 40 records over 12 kinds give kinds 0 to 3 four
      // records and the others three.
      Ref<EntityAIFull> entity = new EntityAIFull(nullptr, types[size_t(i % Kinds)], CreateObjectId{});
      const Vector3P position(float(300 + 17 * i), 0, float(400 + 11 * i));
      entity->Move(position);
      objects.push_back(entity);
      Ref<TargetInGroup> record = new TargetInGroup(group, entity);
      record->type = types[size_t(i % Kinds)].GetRef();
      record->side = TEast;
      record->position = position;
      // Costs run from 1 to 13 in a scattered order (records 0, 1 and 2 get 1, 8 and 2), so the
      // best record of a kind is not simply its first or last.
      record->aggrGroupCost = float(1 + (i * 7) % 13);
      records.push_back(record.GetRef());
    }
    for (int i = 0; i < Places; ++i) {
      Ref<DynamicLocation> place = new DynamicLocation();
      place->_position = Vector3P(float(100 * i), 0, float(80 * i));
      place->_a = place->_b = 30;
      place->_speech.Add(RString("place"));
      globals.GetWorld().AddLocation(place);
    }
    // Built last, because it is handed the finished records.
    message = new RadioMessageReportTarget(units[1], group, RadioMessageReportTarget::ReportNew, records);
  }
  ~BenchReportScene() {
    message = nullptr;
    globals.GetWorld().SetCameraOnObject(nullptr);
    // Removing shrinks the list, so the loop takes the first place until none is left instead of
    // counting an index up.
    World &world = globals.GetWorld();
    while (world.Locations().Size() > 0) world.RemoveLocation(world.Locations()[0]);
    for (Ref<AIBrain> &unit : units) unit->SetPerson(nullptr);
    records.clear();
    globals.GetWorld().SetCenter(TWest, nullptr);
  }
  // Members are initialised in this order and destroyed in reverse: the text must exist before
  // globals is built from it, and the types, objects and group are released while globals still
  // stands.
  std::string config;
  BenchGlobalsScope globals;
  std::vector<Ref<EntityAIType>> types;
  Ref<AICenter> centre;
  Ref<AIGroup> group;
  std::vector<Ref<AIBrain>> units;
  std::vector<Ref<EntityAIFull>> objects;
  std::vector<Ref<TargetNormal>> records;
  Ref<RadioMessageReportTarget> message;
};

void BM_ReportTargetSentence(benchmark::State &state) {
  BenchReportScene scene;
  int said = 0;
  // The parameters of the sentence come from the heap; the kinds do not.
  int64_t allocations = 0;
  {
    // One report is counted before the timed loop, so the counter does not weigh on the timing.
    // The sentence is created after the counter, so its own construction falls within the count.
    AllocationCounter counter;
    RadioSentence sentence;
    said += !scene.message->PrepareSentence(sentence).IsEmpty();
    allocations = counter.Allocations();
  }
  for (auto _ : state) {
    RadioSentence sentence;
    said += !scene.message->PrepareSentence(sentence).IsEmpty();
    benchmark::DoNotOptimize(sentence.Size());
  }
  benchmark::DoNotOptimize(said);
  state.SetItemsProcessed(state.iterations());
  state.counters["allocationsPerReport"] = double(allocations);
}

void BM_StdMapKindGrouping(benchmark::State &state) {
  BenchReportScene scene;
  struct Group {
    int count = 0;
    float best = 0;
    const TargetNormal *target = nullptr;
  };
  for (auto _ : state) {
    std::unordered_map<std::string, Group> byKind;
    for (const Ref<TargetNormal> &record : scene.records) {
      const EntityAIType *type = record->GetType();
      Group &group = byKind[type ? std::string(type->GetTextSingular().Data()) : std::string()];
      ++group.count;
      // The null test lets the first record in whatever its cost; later ones need a strictly
      // higher cost, so a tie keeps the earlier record. Kind 0 sees costs 1, 7, 13 and 6 and ends
      // with best 13 from record 24.
      if (!group.target || record->aggrGroupCost > group.best) group.best = record->aggrGroupCost, group.target = record;
    }
    std::vector<Group> sorted;
    sorted.reserve(byKind.size());
    for (const auto &entry : byKind) sorted.push_back(entry.second);
    // Highest score first, the score being count times best cost: kind 0 with four records and
    // best 13 scores 52.
    std::sort(sorted.begin(), sorted.end(),
              [](const Group &a, const Group &b) { return float(a.count) * a.best > float(b.count) * b.best; });
    benchmark::DoNotOptimize(sorted.data());
  }
  // One item is a pass over all 40 records, which matches one whole report in the other benchmark.
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ReportTargetSentence);
BENCHMARK(BM_StdMapKindGrouping);

} // namespace

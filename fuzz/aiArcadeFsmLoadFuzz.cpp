// A group archive of any shape, above all its mission stack ("Stack" with
// missions and their waypoint machines, any "curState", "Var%d" and
// "VarTime%d"), loaded in both passes into a group with a leader and two
// units; the group then takes a fixed list of waypoints of every type and
// its machine is stepped 50 times while the clock runs.
#include <cstdint>
#include <cstring>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiArcade.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Waypoints 0 to 21 of every type, in a row, some synchronised and some
// with out-of-table settings and timeouts.
AutoArray<WaypointInfo> ArcadeFuzzWaypoints() {
  AutoArray<WaypointInfo> list;
  for (int type = 0; type < WaypointInfo::NTypes; ++type) {
    WaypointInfo wp;
    wp.type = type;
    wp.position = Vector3P(float(type) * 20.0f, 0, float(type % 3) * 15.0f);
    wp.completitionRadius = float(type % 4);
    wp.timeoutMax = float(type % 2);
    if (type % 5 == 0) wp.synchronizations.Add(type);
    if (type % 7 == 0) wp.formation = wp.speed = wp.combat = -2147483647 - 1;
    list.Add(wp);
  }
  return list;
}

void RunArcadeFuzz(ParamArchiveLoad &ar) {
  WithFuzzWorld<World>([&](World &world) {
    Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
    Ref<AICenter> center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    Ref<AIGroup> group = new AIGroup(true);
    (void)center->AddGroup(group, 1);
    std::vector<Ref<AIUnit>> units;
    for (int i = 0; i < 3; ++i) {
      Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
      person->Move(Vector3P(float(i) * 3.0f, 0, 0));
      Ref<AIUnit> unit = new AIUnit(person);
      person->SetUnit(unit);
      units.push_back(unit);
      group->SetUnit(i, unit);
      group->GetMainSubgroup()->AddUnit(unit);
    }
    group->SetLeader(units[0]);
    (void)world.GrowSynchronization(20);
    bool loaded = true;
    for (int pass = 1; pass <= 2 && loaded; ++pass) {
      ar.SetPass(pass);
      loaded = group->Serialize(ar) == LSOK;
    }
    group->Waypoints() = ArcadeFuzzWaypoints();
    if (loaded) group->ResumeMission();
    for (int step = 0; step < 50; ++step) {
      Glob().time += 1000;
      group->ThinkMission();
      if (group->GetMainSubgroup()) group->GetMainSubgroup()->ClearCommands();
    }
    group->ClearMissions(nullptr);
    for (int s = 0; s < group->NSubgroups(); ++s)
      if (AISubgroup *subgroup = group->GetSubgroup(s))
        for (const Ref<AIUnit> &unit : units) subgroup->RemoveUnit(unit);
    center->RemoveGroup(group);
    world.SetCenter(TWest, nullptr);
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzLoadArchiveAtTime(100000, data, size, RunArcadeFuzz);
}

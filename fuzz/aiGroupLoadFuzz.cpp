// A group archive of any shape (subgroups, slots, waypoints, icons,
// variables, the mission stack) loaded in both passes into a group of a
// centre whose units and vehicles the archive may name; the group then
// answers its debug name, slot accessors and think priority, and is saved
// again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace {

using GroupFuzzWorld = worldtest::ObjectFindingWorld<>;

constexpr const char *GroupFuzzConfig = "class CfgWorlds { groupNameFormat = \"%Alpha %Beta\";"
                                        " class Alpha { class A { name = \"a\"; }; class B { name = \"b\"; }; };"
                                        " class Beta {}; };"
                                        "class cfgGroupIcons { class flag { icon = \"\"; shadow = 1; size = 2; }; };";

void RunGroupFuzz(ParamArchiveLoad &ar) {
  WithFuzzWorld<GroupFuzzWorld>([&](GroupFuzzWorld &world) {
    Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
    Ref<AICenter> center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    Ref<AIGroup> original = new AIGroup(true);
    (void)center->AddGroup(original, 1);
    std::vector<Ref<Object>> entities;
    std::vector<Ref<AIUnit>> units;
    for (int i = 0; i < 4; ++i) {
      Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
      person->SetVehicleId(i + 1);
      person->SetPrec(uint8_t(i));
      entities.push_back(person.GetRef());
      world.objects.push_back(person);
      Ref<AIUnit> unit = new AIUnit(person);
      person->SetUnit(unit);
      units.push_back(unit);
      original->SetUnit(i, unit);
      original->GetMainSubgroup()->AddUnit(unit);
    }
    // The loaded group takes the place of the one the archive names.
    Ref<AIGroup> group = new AIGroup(false);
    center->RemoveGroup(original);
    (void)center->AddGroup(group, 1);
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (group->Serialize(ar) != LSOK) break;
    }
    (void)group->GetDebugName();
    for (const Ref<AIUnit> &unit : units) {
      (void)group->GetWorstState(unit);
      (void)group->IsReportedDown(unit);
      (void)group->GetReportBeforeTime(unit);
      group->SetReportDeadline(unit, Time(Glob().time));
      group->ResetSlot(unit);
    }
    for (int i = 0; i < group->NUnits(); ++i) (void)group->GetSlot(i);
    (void)group->GetThinkPriority();
    (void)group->GetThreshold();
    (void)group->GetPosition();
    group->UpdateName();
    ParamArchiveSave save(15);
    (void)group->Serialize(save);
    // Units leave the loaded subgroups before the groups go.
    for (int s = 0; s < group->NSubgroups(); ++s)
      if (AISubgroup *subgroup = group->GetSubgroup(s))
        for (const Ref<AIUnit> &unit : units) subgroup->RemoveUnit(unit);
    center->RemoveGroup(group);
    world.SetCenter(TWest, nullptr);
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzLoadArchiveAtTime(100000, data, size, [](ParamArchiveLoad &ar) {
    Pars().Clear();
    (void)Pars().ParseText(GroupFuzzConfig, std::strlen(GroupFuzzConfig), "config.cpp");
    AIGroup::InitNameTables(Pars().FindEntry("CfgWorlds"));
    RunGroupFuzz(ar);
    AIGroup::InitNameTables(ParamEntryPtr());
    Pars().Clear();
  });
}

// A saved "Map" class of any shape ("items", "Item%d" classes with any
// keys, "state" names, references to groups, subgroups, units and entities
// that may not exist) loaded in both passes through the main map's state.
// Afterwards every array holds no more than its capacity and every link is
// null or names one of the run's objects; the reports are then updated
// and saved again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace {

using MainMapFuzzWorld = worldtest::ObjectFindingWorld<>;

template <class Array> void MainMapFuzzCheckArray(const Array &array) {
  if (array.Size() < 0 || array.Size() > array.MaxSize()) std::abort();
}

void RunMainMapInfoFuzz(ParamArchiveLoad &ar) {
  WithFuzzWorld<MainMapFuzzWorld>([&](MainMapFuzzWorld &world) {
    Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
    Ref<AICenter> center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    Ref<AIGroup> group = new AIGroup;
    (void)center->AddGroup(group, 1);
    Ref<AISubgroup> subgroup = new AISubgroup;
    group->SetMainSubgroup(subgroup);
    std::vector<Ref<Person>> persons;
    std::vector<Ref<AIUnit>> units;
    for (int i = 0; i < 3; ++i) {
      Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
      person->SetVehicleId(i + 1);
      world.objects.push_back(person);
      persons.push_back(person);
      Ref<AIUnit> unit = new AIUnit(person);
      person->SetUnit(unit);
      group->AddUnit(unit);
      subgroup->AddUnit(unit);
      units.push_back(unit);
    }

    Ref<CStaticMapMain> map = new CStaticMapMain(51);
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (map->SerializeMapInfo(ar, "Map", 1) != LSOK) break;
    }
    const MainMapInfo &info = map->GetMapInfo();
    MainMapFuzzCheckArray(info.commands);
    MainMapFuzzCheckArray(info.unitInfo);
    MainMapFuzzCheckArray(info.enemyInfo);
    for (int i = 0; i < info.commands.Size(); ++i) {
      const MapCommandInfo &command = info.commands[i];
      if (command.grp.GetLink() && command.grp.GetLink() != group.GetRef()) std::abort();
      if (command.subgrp.GetLink() && command.subgrp.GetLink() != subgroup.GetRef()) std::abort();
      if (command.state < CSSent || command.state > CSFailed) std::abort();
    }
    for (int i = 0; i < info.unitInfo.Size(); ++i) {
      const AIUnit *unit = info.unitInfo[i].unit.GetLink();
      bool known = !unit;
      for (const Ref<AIUnit> &u : units) known = known || u.GetRef() == unit;
      if (!known) std::abort();
    }
    for (int i = 0; i < info.enemyInfo.Size(); ++i) {
      const EntityAI *entity = info.enemyInfo[i].id.GetLink();
      bool known = !entity;
      for (const Ref<Person> &p : persons) known = known || p.GetRef() == entity;
      if (!known) std::abort();
    }

    map->UpdateCommandState(1, CSReceived, subgroup);
    map->AddUnitInfo(units[0]);
    map->AddEnemyInfo(persons[1], type, 5, 5);
    ParamArchiveSave save(1);
    (void)map->SerializeMapInfo(save, "Map", 1);
    map->GetMapInfo().Clear();
    for (Ref<Person> &person : persons) person->SetBrain(nullptr);
    world.SetCenter(TWest, nullptr);
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzLoadArchiveAtTime(100000, data, size, RunMainMapInfoFuzz);
}

// A subgroup archive of any shape loaded in both passes into a subgroup of
// a group whose units the archive may name; a command and every transfer of
// times, vectors, colours, orientations and arrays from subclasses of the
// same input. Afterwards the subgroup is checked, stepped, given the loaded
// command and cleared.
#include <cstdint>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace {

using SubgroupFuzzWorld = worldtest::ObjectFindingWorld<>;

// Every transfer of the archive over the subclass "values", in pass 1.
void SubgroupFuzzTransfers(ParamArchiveLoad &root) {
  // The caller has already run other loads on this same archive object, so the pass is set again
  // here and not taken over from them.
  root.SetPass(1);
  ParamArchive ar;
  // An input without a "values" subclass ends here, and there is then nothing to close.
  if (!root.OpenSubclass("values", ar)) return;
  // These locals start with definite values, so none is uninitialised if its key is absent or
  // malformed. Each transfer result is dropped, so one bad key does not keep the later ones from
  // being tried.
  Time time(5);
  int16_t shortTime = 3;
  Vector3P vector(1, 2, 3);
  Color colour(0, 0, 0, 1);
  Matrix3P orientation = M3Identity;
  Matrix4P transform = MIdentity;
  AutoArray<float> floats;
  AutoArray<Vector3P> vectors;
  AutoArray<Color> colours;
  (void)ar.SerializeTime("time", time, 1);
  (void)ar.SerializeShortTime("short", shortTime, 1);
  (void)Serialize(ar, "vector", vector, 1);
  (void)Serialize(ar, "color", colour, 1);
  (void)Serialize(ar, "orientation", orientation, 1);
  (void)Serialize(ar, "transform", transform, 1);
  (void)ar.SerializeArray("floats", floats, 1);
  (void)Serialize(ar, "vectors", vectors, 1);
  (void)Serialize(ar, "colors", colours, 1);
  root.CloseSubclass(ar);
}

void RunSubgroupFuzz(ParamArchiveLoad &ar) {
  WithFuzzWorld<SubgroupFuzzWorld>([&](SubgroupFuzzWorld &world) {
    Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
    Ref<AICenter> center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    Ref<AIGroup> group = new AIGroup;
    (void)center->AddGroup(group, 1);
    // The group starts with a main subgroup set by hand, because the loop below puts each unit
    // into both the group and this subgroup.
    Ref<AISubgroup> mainSubgroup = new AISubgroup;
    group->SetMainSubgroup(mainSubgroup);
    std::vector<Ref<Object>> entities;
    std::vector<Ref<AIUnit>> units;
    // The tank takes vehicle id 1 and the persons take 2 to 5, so the ids in the world's object
    // list do not collide.
    Ref<EntityAIFull> tank = new EntityAIFull(nullptr, type, CreateObjectId{});
    tank->SetVehicleId(1);
    entities.push_back(tank.GetRef());
    world.objects.push_back(tank);
    for (int i = 0; i < 4; ++i) {
      Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
      person->SetVehicleId(i + 2);
      entities.push_back(person.GetRef());
      world.objects.push_back(person);
      Ref<AIUnit> unit = new AIUnit(person);
      person->SetUnit(unit);
      unit->SetRank(Rank(i));
      units.push_back(unit);
      group->AddUnit(unit);
      mainSubgroup->AddUnit(unit);
      // For i = 2 and 3 the unit is told that it rides in the tank. The crew call after the loop
      // tells the tank the same, so both sides of the link agree before anything is loaded.
      if (i >= 2) unit->SetInVehicle(tank);
    }
    tank->SetCrewBrains(units[2], units[3], nullptr);
    // The leader is picked after the loop, when the four units with ranks 0 to 3 are all in the
    // subgroup.
    mainSubgroup->SelectLeader();
    // The subgroup to be loaded joins the group first, so it already has an owner while the
    // archive is read.
    Ref<AISubgroup> loaded = new AISubgroup;
    group->AddSubgroup(loaded);

    FuzzLoadBothPasses(ar, *loaded);
    Command command;
    FuzzLoadBothPasses(ar, command, "command");
    SubgroupFuzzTransfers(ar);

    // The clock is not put back between the two subgroups. Four steps of 250000 move it by 1000000
    // for the loaded one, and the main one is stepped over the 1000000 after that.
    for (AISubgroup *subgroup : {loaded.GetRef(), mainSubgroup.GetRef()}) {
      (void)subgroup->AssertValid();
      for (int step = 0; step < 4; ++step) {
        Glob().time += 250000;
        (void)subgroup->Think();
      }
    }
    loaded->ReceiveCommand(command);
    loaded->DropAutoAttacks(tank);
    loaded->DropAutoGetIn();
    (void)loaded->Think();
    // The subgroup may have lost its group by now, through the load or the steps, so joining is
    // tried only while it still has one. The commands are cleared in either case.
    if (loaded->GetGroup()) loaded->JoinTo(mainSubgroup);
    loaded->ClearCommands();
    (void)mainSubgroup->AssertValid();
    // The loop runs over the local vector, not over the subgroup's own members, so units that
    // leave while answering do not disturb it. The vector's references also keep them alive.
    for (Ref<AIUnit> &unit : units) mainSubgroup->ReceiveAnswer(unit, AI::AnswerDestroyed);
    world.SetCenter(TWest, nullptr);
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzLoadArchiveAtTime(100000, data, size, RunSubgroupFuzz);
}

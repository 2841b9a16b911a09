// A group's saved target list with its aggregated targets of any shape
// ("TargetGroup" with any "items", "AggrGroup" contents and reference
// forms, the report times) is loaded in both passes into a group with two
// units; the clusters are then regrouped and stepped 20 times, with the
// clock moving on and the record costs updated between the steps.
#include <cstdint>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace {

using AggrFuzzWorld = worldtest::ObjectFindingWorld<>;

class AggrFuzzHolder : public SerializeClass {
public:
  explicit AggrFuzzHolder(AIGroup *group) : group(group) {}
  LSError Serialize(ParamArchive &ar) override { return group->SerializeTargetList(ar); }
  AIGroup *group;
};

void RunAggrFuzz(ParamArchiveLoad &ar) {
  WithFuzzWorld<AggrFuzzWorld>([&](AggrFuzzWorld &world) {
    Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
    Ref<AICenter> center = new AICenter(TWest);
    center->SetFriendship(TEast, 0.0f);
    world.SetCenter(TWest, center);
    Ref<AIGroup> group = new AIGroup;
    (void)center->AddGroup(group, 1);
    // A second group whose records a reference may name instead.
    Ref<AIGroup> other = new AIGroup;
    (void)center->AddGroup(other, 2);
    std::vector<Ref<EntityAIFull>> entities;
    for (int i = 0; i < 6; ++i) {
      Ref<EntityAIFull> entity = new EntityAIFull(nullptr, type, CreateObjectId{});
      entity->SetVehicleId(i + 1);
      entity->SetSide(i % 2 ? TWest : TEast);
      entity->Move(Vector3P(float(i * 150), 0, float((i % 3) * 90)));
      world.objects.push_back(entity);
      entities.push_back(entity);
    }
    std::vector<Ref<AIBrain>> units;
    for (int i = 0; i < 2; ++i) {
      Ref<AIBrain> unit = new AIBrain;
      unit->SetSide(TWest);
      unit->SetPerson(entities[i * 2 + 1]);
      group->AddUnit(unit);
      units.push_back(unit);
    }
    for (int i = 0; i < 3; ++i) {
      Ref<TargetNormal> record = other->GetTargetList().CreateTarget(units[0]);
      record->InitFromEntity(entities[i * 2]);
      other->GetTargetList().Add(center, record);
    }

    AggrFuzzHolder holder(group);
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (holder.Serialize(ar) != LSOK) break;
    }
    TargetListInGroup &list = group->GetTargetList();
    AggregatedTargets &aggr = list.GetAggregatedTargets();
    aggr.GlobalUpdate(group);
    for (int tick = 0; tick < 20; ++tick) {
      Glob().time += 700;
      // Records change their costs and places between steps.
      for (int i = 0; i < list.Count(); ++i) {
        TargetNormal *record = list.Get(i);
        record->position = record->position + Vector3P(float(tick % 5) * 40.0f - 80.0f, 0, float(i) * 10.0f);
        list.UpdateAggregatedCost(record, float((i + tick) % 4) * 0.5f);
      }
      if (tick == 10) aggr.SetRegroup(true);
      if (tick == 15 && list.Count() > 0) list.DeleteAt(0);
      aggr.Tick(group);
    }
    (void)aggr.AnyUnreported();
    aggr.MarkAllReported();
    list.Clear();
    other->GetTargetList().Clear();
    world.SetCenter(TWest, nullptr);
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  GViewDistance = 1000.0f;
  return FuzzLoadArchiveAtTime(1000000, data, size, RunAggrFuzz);
}

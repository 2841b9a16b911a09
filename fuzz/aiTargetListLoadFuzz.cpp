// A group's saved target list of any shape ("items", record classes,
// "targetType" values, record keys) is loaded in both passes into a group
// with units near and far; the list is then pruned, compacted and given
// 100 calls of Add, Delete, DeleteAt, Get, Find and Recategorize, chosen by
// a generator seeded from the input.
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

using ListFuzzWorld = worldtest::ObjectFindingWorld<>;

class ListFuzzHolder : public SerializeClass {
public:
  explicit ListFuzzHolder(AIGroup *group) : group(group) {}
  LSError Serialize(ParamArchive &ar) override { return group->SerializeTargetList(ar); }
  AIGroup *group;
};

// A small generator of the calls, seeded from the input's bytes.
class ListFuzzRandom {
public:
  ListFuzzRandom(const uint8_t *data, size_t size) {
    for (size_t i = 0; i < size; ++i) _state = (_state ^ data[i]) * 1099511628211ull;
  }
  uint32_t Next(uint32_t range) {
    _state = _state * 6364136223846793005ull + 1442695040888963407ull;
    return range ? uint32_t(_state >> 33) % range : 0;
  }

private:
  uint64_t _state = 1469598103934665603ull;
};

void RunListFuzz(ParamArchiveLoad &ar, ListFuzzRandom &random) {
  WithFuzzWorld<ListFuzzWorld>([&](ListFuzzWorld &world) {
    Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
    Ref<AICenter> center = new AICenter(TWest);
    center->SetFriendship(TEast, 0.0f);
    world.SetCenter(TWest, center);
    Ref<AIGroup> group = new AIGroup;
    (void)center->AddGroup(group, 1);
    // Entities 1..6 of both sides, spread up to 3 km; two of them are
    // the units' vehicles, one has moved out of the world.
    std::vector<Ref<EntityAIFull>> entities;
    for (int i = 0; i < 6; ++i) {
      Ref<EntityAIFull> entity = new EntityAIFull(nullptr, type, CreateObjectId{});
      entity->SetVehicleId(i + 1);
      entity->SetSide(i % 2 ? TWest : TEast);
      entity->Move(Vector3P(float(i * 600), 0, float((i % 3) * 200)));
      world.objects.push_back(entity);
      entities.push_back(entity);
    }
    entities[5]->MoveOutDirect(entities[0]);
    std::vector<Ref<AIBrain>> units;
    for (int i = 0; i < 3; ++i) {
      Ref<AIBrain> unit = new AIBrain;
      unit->SetSide(TWest);
      if (i < 2) unit->SetPerson(entities[i * 3 + 1]);
      unit->SetInCargo(i == 1);
      group->AddUnit(unit);
      units.push_back(unit);
    }

    ListFuzzHolder holder(group);
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (holder.Serialize(ar) != LSOK) break;
    }
    TargetListInGroup &list = group->GetTargetList();
    list.Maintain(group);
    list.Compact();
    std::vector<Ref<TargetNormal>> made;
    for (int call = 0; call < 100; ++call) {
      const int count = list.Count();
      switch (random.Next(6)) {
      case 0: {
        Ref<TargetNormal> record = list.CreateTarget(units[random.Next(3)]);
        const uint32_t which = random.Next(7);
        if (which < 6) record->InitFromEntity(entities[which]);
        record->isKnown = random.Next(2) != 0;
        list.Add(random.Next(4) ? center.GetRef() : nullptr, record);
        made.push_back(record);
        break;
      }
      case 1: {
        TargetNormal *record = count > 0 ? list.Get(int(random.Next(uint32_t(count)))) : nullptr;
        if (!record && !made.empty()) record = made[random.Next(uint32_t(made.size()))];
        if (record) {
          // A record whose category changed behind the list's back.
          if (random.Next(3) == 0) record->category = int(random.Next(3));
          (void)list.Delete(record);
        }
        break;
      }
      case 2:
        list.DeleteAt(int(random.Next(uint32_t(count) + 2)) - 1);
        break;
      case 3:
        (void)list.Get(int(random.Next(uint32_t(count) + 2)) - 1);
        break;
      case 4:
        (void)list.Find(entities[random.Next(6)]);
        break;
      default:
        list.Recategorize(int(random.Next(3)));
        break;
      }
    }
    list.Maintain(group);
    list.Compact();
    for (int i = 0; i < list.Count(); ++i) (void)list.Get(i)->GetCategory(list.GetSideInfo(units[0]));
    list.Clear();
    world.SetCenter(TWest, nullptr);
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  GViewDistance = 1000.0f;
  ListFuzzRandom random(data, size);
  return FuzzLoadArchiveAtTime(1000000, data, size, [&](ParamArchiveLoad &ar) { RunListFuzz(ar, random); });
}

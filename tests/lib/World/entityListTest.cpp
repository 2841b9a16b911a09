// The world's entity lists: adding with the "listed twice" check, the list
// an entity records, the move-out-or-delete queue across removals, taking
// the queued entities out in order, and the out-vehicle list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/World/entityList.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace entitylisttest {

using entitytest::EntityLines;
using entitytest::OpenEntity;
using entitytest::TestType;

class EntityListTest : public ::testing::Test {
protected:
  Ref<OpenEntity> Make() { return new OpenEntity(nullptr, type); }
  std::vector<Object *> Contents(const EntityList &list) {
    std::vector<Object *> out;
    for (int i = 0; i < list.Size(); ++i) out.push_back(list[i]);
    return out;
  }
  EntityLines lines;
  Ref<TestType> type = new TestType();
};

TEST_F(EntityListTest, AddRecordsTheListAndRefusesASecondEntry) {
  EntityList list;
  Ref<OpenEntity> a = Make(), b = Make();
  Ref<Object> plain = new Object(nullptr, CreateObjectId{});
  list.Add(a);
  list.Add(plain);
  list.Add(b);
  list.Add(a);
  EXPECT_EQ(lines.Count("log: Entity listed twice " + std::string(a->GetDebugName().Data())), 1);
  EXPECT_EQ(lines.Count("error: lib/world(330) : Entity listed twice."), 1);
  EXPECT_EQ(Contents(list), (std::vector<Object *>{a, plain, b}));
  EXPECT_EQ(a->GetList(), &list);
  EXPECT_EQ(list.Find(b), 2);
  EXPECT_EQ(a->RefCounter(), 2);
  EXPECT_TRUE(list.Remove(plain));
  EXPECT_FALSE(list.Remove(plain));
  EXPECT_EQ(list.Find(b), 1);
  list.Clear();
  EXPECT_EQ(a->GetList(), nullptr);
  EXPECT_EQ(b->GetList(), nullptr);
  EXPECT_EQ(a->RefCounter(), 1);
}

TEST_F(EntityListTest, QueuedEntitiesLeaveInOrderAndTheRestKeepTheirs) {
  EntityList list;
  std::vector<Ref<OpenEntity>> entities;
  for (int i = 0; i < 6; ++i) {
    entities.push_back(Make());
    list.Add(entities.back());
  }
  entities[4]->MarkForDelete();
  entities[1]->MarkForDelete();
  // A removal before a queued entry moves its queued index with it.
  list.Delete(0);
  EXPECT_EQ(entities[0]->GetList(), nullptr);
  EXPECT_TRUE(list.IsQueued(entities[1]));
  EXPECT_TRUE(list.IsQueued(entities[4]));
  EXPECT_FALSE(list.IsQueued(entities[2]));
  RefArray<Object> taken;
  list.TakeQueued(taken);
  ASSERT_EQ(taken.Size(), 2);
  EXPECT_EQ(taken[0].GetRef(), entities[1].GetRef());
  EXPECT_EQ(taken[1].GetRef(), entities[4].GetRef());
  EXPECT_EQ(Contents(list), (std::vector<Object *>{entities[2], entities[3], entities[5]}));
  EXPECT_EQ(list.Find(entities[5]), 2);
  EXPECT_EQ(list.QueuedCount(), 0);
  EXPECT_EQ(entities[1]->GetList(), nullptr);
  EXPECT_EQ(entities[3]->GetList(), &list);
  // The indices were rebuilt: queueing after the pass finds the right one.
  entities[5]->MarkForDelete();
  EXPECT_TRUE(list.IsQueued(entities[5]));
  EXPECT_FALSE(list.IsQueued(entities[3]));
  EXPECT_TRUE(lines.lines.empty());
}

// The passes skip the lookup of members that cannot be queued. On a list
// long enough that queued and unqueued members share those hashes, each
// pass takes exactly the queued ones, and what is queued after a pass is
// found by the next.
TEST_F(EntityListTest, PassesOverALongListTakeExactlyTheQueuedEntities) {
  entitytest::WorldDouble world;
  EntityList list;
  std::vector<Ref<OpenEntity>> entities;
  for (int i = 0; i < 3000; ++i) {
    entities.push_back(Make());
    list.Add(entities.back());
  }
  const auto expectRound = [&](int every, bool worldPass) {
    std::vector<Object *> queued, kept;
    for (int i = 0; i < list.Size(); ++i) {
      auto *entity = static_cast<OpenEntity *>(list[i].GetRef());
      if (i % every == 0) {
        entity->MarkForDelete();
        queued.push_back(entity);
      } else {
        kept.push_back(entity);
      }
    }
    if (worldPass) {
      world.ProcessMoveOutOrDelete(list);
    } else {
      RefArray<Object> taken;
      list.TakeQueued(taken);
      std::vector<Object *> out;
      for (int i = 0; i < taken.Size(); ++i) out.push_back(taken[i]);
      EXPECT_EQ(out, queued);
    }
    EXPECT_EQ(Contents(list), kept);
    EXPECT_EQ(list.QueuedCount(), 0);
  };
  expectRound(3, false);
  expectRound(5, false);
  expectRound(2, true);
  expectRound(7, true);
  list.Clear();
}

TEST_F(EntityListTest, RemovingAQueuedEntityDropsItsQueueEntry) {
  EntityList list;
  Ref<OpenEntity> a = Make(), b = Make();
  list.Add(a);
  list.Add(b);
  a->MarkForDelete();
  list.Remove(a);
  EXPECT_EQ(list.QueuedCount(), 0);
  RefArray<Object> taken;
  list.TakeQueued(taken);
  EXPECT_EQ(taken.Size(), 0);
  EXPECT_EQ(list.Size(), 1);
}

// How often the landscape's square (x, z) lists the object.
int TimesFiled(const Landscape &land, const Object *object, int x, int z) {
  const ObjectListFull *list = land.GetObjectList(x, z);
  int n = 0;
  for (int i = 0; list && i < list->Size(); ++i) n += (*list)[i] == object;
  return n;
}

TEST_F(EntityListTest, ListedEntitiesAreFiledInTheLandscapeOnce) {
  entitytest::WorldScope scope;
  terraintest::TerrainLandscapeScope terrain;
  // 4 x 4 squares of 16 m.
  Landscape &land = terrain.Make(4, 16, 4.0f, [](int, int) { return 0.0f; });
  Ref<OpenEntity> moving = Make(), standing = Make(), early = Make();
  moving->SetPosition(Vector3P(20, 0, 5));
  standing->SetPosition(Vector3P(5, 0, 40));
  scope.world.Animals().Add(early);
  GLandscape = &land;
  // Filed from the start, as a static entity of the world file is.
  land.AddObject(standing);
  scope.world.Vehicles().Add(moving);
  scope.world.SlowVehicles().Add(standing);
  EXPECT_EQ(TimesFiled(land, moving, 1, 0), 1);
  EXPECT_EQ(TimesFiled(land, standing, 0, 2), 1);
  EXPECT_EQ(TimesFiled(land, early, 0, 0), 0) << "listed while there was no landscape";

  // A deleted entity leaves the landscape with its list.
  moving->SetDelete();
  scope.world.ProcessMoveOutOrDeleteDistributed(scope.world.Vehicles());
  EXPECT_EQ(scope.world.Vehicles().Size(), 0);
  EXPECT_EQ(TimesFiled(land, moving, 1, 0), 0);
  EXPECT_EQ(TimesFiled(land, standing, 0, 2), 1);
  EXPECT_TRUE(lines.lines.empty());
  land.RemoveObject(standing);
  GLandscape = nullptr;
}

TEST_F(EntityListTest, TheOutVehicleListRefusesAnEntityTwice) {
  entitytest::WorldScope scope;
  Ref<OpenEntity> a = Make();
  scope.world.AddOutVehicle(a);
  scope.world.AddOutVehicle(a);
  EXPECT_EQ(scope.world.OutVehicles().Size(), 1);
  EXPECT_EQ(lines.Count("error: lib/world(6120) : Assertion failed "
                        "'vehicle->RefCounter()==0 || _outVehicles.Find(vehicle)<0'"),
            1);
}

// An entity that notes its destruction in a shared record.
class NotingEntity : public OpenEntity {
public:
  NotingEntity(EntityType *type, std::vector<int> &record, int id) : OpenEntity(nullptr, type), _record(record), _id(id) {}
  ~NotingEntity() override { _record.push_back(_id); }

private:
  std::vector<int> &_record;
  int _id;
};

// A list that is emptied and filled again (the effects list every frame):
// each clear lets its entities go in list order, after all of them were
// told that no list holds them, and the next filling holds only the new
// entries, whatever the sizes before.
TEST_F(EntityListTest, AListEmptiedAndFilledAgainHoldsOnlyTheNewEntries) {
  EntityList list;
  std::vector<int> destroyed;
  int next = 0;
  for (const int count : {5, 2, 9, 0, 3}) {
    std::vector<Entity *> listed;
    for (int i = 0; i < count; ++i) {
      Ref<NotingEntity> entity = new NotingEntity(type, destroyed, next++);
      list.Add(entity);
      listed.push_back(entity);
    }
    ASSERT_EQ(list.Size(), count);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(list[i].GetRef(), listed[size_t(i)]);
      EXPECT_EQ(list.EntityAt(i), listed[size_t(i)]);
      EXPECT_EQ(list.StepEntries()[i].entity, listed[size_t(i)]);
      EXPECT_EQ(list.Find(listed[size_t(i)]), i);
      EXPECT_EQ(listed[size_t(i)]->GetList(), &list);
      EXPECT_EQ(listed[size_t(i)]->RefCounter(), 1);
    }
    // The test keeps the last entity over the clear: it is in no list
    // afterwards and holds only the test's count.
    Ref<Entity> kept = count > 0 ? listed.back() : nullptr;
    const size_t before = destroyed.size();
    list.Clear();
    EXPECT_EQ(list.Size(), 0);
    EXPECT_FALSE(list.IsMoveOutOrDeletePending());
    std::vector<int> expected;
    for (int i = 0; i + 1 < count; ++i) expected.push_back(next - count + i);
    EXPECT_EQ(std::vector<int>(destroyed.begin() + long(before), destroyed.end()), expected);
    if (kept) {
      EXPECT_EQ(kept->GetList(), nullptr);
      EXPECT_EQ(kept->RefCounter(), 1);
      EXPECT_EQ(list.Find(kept), -1);
    }
  }
}

} // namespace entitylisttest

// Target lists: global positions over the three sublists, the entity
// index and its rebuild points, categories, the scan for new targets, the
// schedule of scans and tracking, pruning, the nearest enemy, the small
// helpers and the saved state with its bounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/AI/archiveText.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

// A namespace of its own: the test sources share a unity batch.
namespace targetlisttest {
namespace {

// Milliseconds. It is large enough that the times the tests set seconds or a minute back, down to
// Now - 60000, stay positive.
constexpr int32_t Now = 1000000;
const char *const OutOfRangeLine = "error: Lib/targetList(0) : Out of range";

// A type whose scanner values and flags the tests set.
class ListType : public EntityAIType {
public:
  // The base gets an empty config entry, so a test has to set by hand the values it depends on, as
  // SetIrScan and SetFlag do.
  explicit ListType(const char *name) : EntityAIType(ParamEntryPtr()) { _name = name; }
  bool IsAbstract() const override { return false; }
  // The factor multiplies the eye range and the product is held between min and max. All entities
  // of the type share these values, so a change also reaches scanners made earlier in the test.
  void SetIrScan(float factor, float min, float max) {
    _irScanToEyeFactor = factor;
    _irScanRangeMin = min;
    _irScanRangeMax = max;
  }
  void SetFlag(Flag flag, bool on) { _flags[flag] = on; }
};

// An entity aiming at its own position, with a commander the test sets.
class ListEntity : public EntityAIFull {
public:
  explicit ListEntity(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  // Ignoring the weapon and any aiming offset makes the distances in the tests follow exactly from
  // the positions passed to NewEntity.
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = GetPosition(); }
  // Null until a test assigns a commander. Several tests leave it so on purpose, to reach the
  // paths of an entity without a unit.
  AIBrain *CommanderUnit() const override { return commander.GetRef(); }
  bool IsAirborne() const override { return airborne; }
  void SetSpeedVector(const Vector3P &v) { _speed = v; }
  // Each tracking pass is recorded, then run.
  void TrackTargets(TargetList &list, bool forced, const float (&periods)[3]) override {
    ++trackCalls;
    lastTrackForced = forced;
    // The periods are copied one by one because the parameter is a reference to the caller's
    // array, and the tests read them after the call has returned.
    for (int c = 0; c < 3; ++c) lastTrackPeriods[c] = periods[c];
    EntityAIFull::TrackTargets(list, forced, periods);
  }
  Ref<AIBrain> commander;
  bool airborne = false;
  int trackCalls = 0;
  bool lastTrackForced = false;
  // -1 is also what the schedule passes for a category that is not due, so these values alone
  // don't prove that a pass ran; trackCalls does.
  float lastTrackPeriods[3] = {-1, -1, -1};
};

// A world that finds the listed objects by their id.
using ListWorld = worldtest::ObjectFindingWorld<>;

class TargetListTest : public ::testing::Test {
public:
  // The old globals are stored in the initialiser list, before the body replaces them. The
  // destructor puts them back, so tests sharing the process don't see each other's world, clock or
  // view distance.
  TargetListTest() : _previousWorld(GWorld), _previousTime(Glob().time), _previousView(GViewDistance) {
    GWorld = &world;
    Glob().time = Now;
    GViewDistance = 1000.0f;
    // The clock reads Glob().time at each call instead of capturing Now, so a test that moves the
    // time moves the archive's time with it.
    SetArchiveClock([] { return Glob().time; });
    tank = new ListType("Tank");
    heli = new ListType("Heli");
    heli->SetFlag(EntityAIType::FlagIrTarget, true);
    // WEST holds EAST for an enemy.
    west = new AICenter(TWest);
    // Friendship 0 makes EAST hostile to WEST. The sorting into enemy and friendly sublists
    // throughout these tests rests on this.
    west->SetFriendship(TEast, 0.0f);
    world.SetCenter(TWest, west);
    group = new AIGroup;
    // An EXPECT, because the ASSERT macros return from the function and can't be used in a
    // constructor.
    EXPECT_TRUE(west->AddGroup(group, 1));
  }
  // Takes things apart from the users to the used: the lists holding records and objects first,
  // then centre and group, then entities and brains, and the types after the entities that refer
  // to them. GWorld is put back after these steps, so whatever they destroy still finds the test's
  // world.
  ~TargetListTest() override {
    group->GetTargetList().Clear();
    ClearWorldLists();
    world.SetCenter(TWest, nullptr);
    group = nullptr;
    west = nullptr;
    entities.clear();
    brains.clear();
    tank = heli = nullptr;
    SetArchiveClock(nullptr);
    GViewDistance = _previousView;
    GWorld = _previousWorld;
    Glob().time = _previousTime;
  }
  void ClearWorldLists() {
    world.Vehicles().Clear();
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    world.Animals().Clear();
    world.objects.clear();
  }
  // The returned pointer is not owning. The entity lives through the reference in entities, so
  // erasing it there is how a test makes an entity disappear from under its record.
  ListEntity *NewEntity(EntityAIType *type, int side, const Vector3P &position = Vector3P(0, 0, 0)) {
    Ref<ListEntity> entity = new ListEntity(type);
    entity->SetSide(side);
    entity->Move(position);
    entities.push_back(entity);
    return entity;
  }
  // A WEST unit of the group in the vehicle (on foot as the person).
  AIBrain *NewUnit(Object *vehicle) {
    Ref<AIBrain> brain = new AIBrain;
    brain->SetSide(TWest);
    brain->SetPerson(vehicle);
    // The tests that call SetSeenBy(1) and SetSeenBy(2) rely on the group numbering its units from
    // 1 in the order they are added here.
    group->AddUnit(brain);
    brains.push_back(brain);
    return brain;
  }
  // A WEST tank at the origin commanded by a unit of the group.
  ListEntity *NewScanner() {
    ListEntity *scanner = NewEntity(tank, TWest);
    scanner->commander = NewUnit(scanner);
    return scanner;
  }
  // The record is not put into any list; a test does that through Add, which also sorts and
  // indexes it, or directly into a sublist, which does neither. The reference in records keeps it
  // alive after a list has dropped it, so its fields can still be checked.
  TargetInGroup *NewRecord(EntityAI *entity) {
    Ref<TargetInGroup> record = new TargetInGroup(group);
    record->InitFromEntity(entity);
    records.push_back(record);
    return record;
  }
  TargetListInGroup &List() { return group->GetTargetList(); }

  // Collects the logged lines, so the tests can check error reports by exact text and by number.
  banktest::FrameLines lines;
  ListWorld world;
  Ref<ListType> tank, heli;
  Ref<AICenter> west;
  Ref<AIGroup> group;
  std::vector<Ref<ListEntity>> entities;
  std::vector<Ref<AIBrain>> brains;
  std::vector<Ref<TargetInGroup>> records;

private:
  World *_previousWorld;
  int32_t _previousTime;
  float _previousView;
};

// ---- global positions ----

TEST_F(TargetListTest, GlobalPositionsRunOverTheSublistsInOrder) {
  TargetList &list = List();
  // The empty middle sublist is the point: positions 0 and 1 fall in sublist 0, and positions 2 to
  // 4 must step over sublist 1 into sublist 2.
  const int sizes[3] = {2, 0, 3};
  std::vector<TargetNormal *> made;
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < sizes[c]; ++i) {
      TargetInGroup *record = NewRecord(NewEntity(tank, TEast));
      record->category = c;
      list.Sublist(c).Add(record);
      made.push_back(record);
    }
  }
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Get(0), made[0]);
  EXPECT_EQ(list.Get(1), made[1]);
  EXPECT_EQ(list.Get(2), list.Sublist(2)[0].GetRef());
  EXPECT_EQ(list.Get(4), list.Sublist(2)[2].GetRef());
  EXPECT_EQ(lines.Count(OutOfRangeLine), 0);
  // The first position past the end gives null and one report instead of reading outside the
  // sublists.
  EXPECT_EQ(list.Get(5), nullptr);
  EXPECT_EQ(lines.Count(OutOfRangeLine), 1);

  // DeleteAt past the end reports the same and deletes nothing.
  list.DeleteAt(5);
  EXPECT_EQ(lines.Count(OutOfRangeLine), 2);
  EXPECT_EQ(list.Count(), 5);
  // Position 2 is the first record of sublist 2. The two behind it move down by one, so made[3] is
  // then found at 2 and made[4] at 3.
  list.DeleteAt(2);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Sublist(2).Size(), 2);
  EXPECT_EQ(list.Get(2), made[3]);
  EXPECT_EQ(list.IndexOf(made[4]), 3);
  EXPECT_EQ(list.IndexOf(made[2]), -1);
}

// ---- the index ----

TEST_F(TargetListTest, IndexGrowsAtItsRebuildPointsAndShrinksOnCompact) {
  TargetList &list = List();
  const TargetIndex &index = list.Index();
  // The bucket count is reported before any bucket exists; HasBuckets tells whether they have been
  // allocated.
  EXPECT_EQ(index.NBuckets(), 15);
  EXPECT_FALSE(index.HasBuckets());
  for (int i = 1; i <= 300; ++i) {
    list.Add(west, NewRecord(NewEntity(tank, TEast)));
    // The index allows eight entries per bucket on average: 15 * 8 = 120 still fits and the 121st
    // forces 31 buckets. In the same way 31 * 8 = 248 fits and the 249th leads to 63.
    if (i == 120) {
      EXPECT_EQ(index.NBuckets(), 15);
    }
    if (i == 121) {
      EXPECT_EQ(index.NBuckets(), 31);
    }
    if (i == 248) {
      EXPECT_EQ(index.NBuckets(), 31);
    }
    if (i == 249) {
      EXPECT_EQ(index.NBuckets(), 63);
    }
  }
  EXPECT_EQ(index.Count(), 300);
  // Checked after two rebuilds, so an entry lost while moving to the larger table would show here.
  for (Ref<ListEntity> &entity : entities) ASSERT_NE(list.Find(entity), nullptr);
  // 300 records: round(37 + 1.5) = 38, 64 - 1 = 63 is not below 63.
  list.Compact();
  EXPECT_EQ(index.NBuckets(), 63);
  // Deleting alone does not shrink the table. It stays at 63 buckets with 100 entries until
  // Compact is called.
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(list.Delete(records[i]));
  EXPECT_EQ(index.Count(), 100);
  EXPECT_EQ(index.NBuckets(), 63);
  // 100 records: round(12 + 1.5) = 14 (ties to even), 16 - 1 = 15.
  list.Compact();
  EXPECT_EQ(index.NBuckets(), 15);
  for (int i = 200; i < 300; ++i) EXPECT_EQ(list.Find(entities[i]), records[i].GetRef());
  for (int i = 200; i < 300; ++i) EXPECT_TRUE(list.Delete(records[i]));
  EXPECT_EQ(index.Count(), 0);
  // Removing the last entry frees the buckets and sets the count back to 15, and Find must then
  // cope with having no table at all.
  EXPECT_FALSE(index.HasBuckets());
  EXPECT_EQ(index.NBuckets(), 15);
  EXPECT_EQ(list.Find(entities[250]), nullptr);
}

TEST_F(TargetListTest, ASecondRecordOfAnEntityTakesItsIndexEntry) {
  TargetList &list = List();
  ListEntity *entity = NewEntity(tank, TEast);
  TargetInGroup *first = NewRecord(entity), *second = NewRecord(entity);
  list.Add(west, first);
  list.Add(west, second);
  // The index holds one entry per entity, so the later record replaces the earlier one there. Both
  // stay in the sublist, which is why Size is 2 while Count is 1.
  EXPECT_EQ(list.Index().Count(), 1);
  EXPECT_EQ(list.Find(entity), second);
  EXPECT_EQ(list.Sublist(TgtCatEnemyUnknown).Size(), 2);
  EXPECT_TRUE(list.Contains(entity));
  EXPECT_FALSE(list.Contains(NewEntity(tank, TEast)));
}

TEST_F(TargetListTest, EntriesWithEmptyLinksGoBeforeTheIndexGrows) {
  TargetList &list = List();
  // Exactly 15 * 8 entries, so the next Add is the one that would enlarge the table.
  for (int i = 0; i < 120; ++i) list.Add(west, NewRecord(NewEntity(tank, TEast)));
  // Ten entities go: their records' links name nothing any more.
  entities.erase(entities.begin(), entities.begin() + 10);
  EXPECT_TRUE(records[0]->HasEmptyEntityLink());
  list.Add(west, NewRecord(NewEntity(tank, TEast)));
  EXPECT_EQ(list.Index().NBuckets(), 15);
  // The rebuild point first drops the 10 entries with empty links, leaving 110, and the new one
  // makes 111, which fits into 15 buckets. The records themselves stay in their sublists until
  // pruning, hence 121 in the list.
  EXPECT_EQ(list.Index().Count(), 111);
  EXPECT_EQ(list.Count(), 121);
}

// ---- sublists ----

TEST_F(TargetListTest, AddSortsByCategoryAndDeleteFindsMisfiledRecords) {
  TargetList &list = List();
  TargetInGroup *known = NewRecord(NewEntity(tank, TEast));
  known->isKnown = true;
  TargetInGroup *unknown = NewRecord(NewEntity(tank, TEast));
  TargetInGroup *friendly = NewRecord(NewEntity(tank, TWest));
  list.Add(west, known);
  list.Add(west, unknown);
  list.Add(west, friendly);
  EXPECT_EQ(list.Sublist(0).Find(known), 0);
  EXPECT_EQ(list.Sublist(1).Find(unknown), 0);
  EXPECT_EQ(list.Sublist(2).Find(friendly), 0);
  EXPECT_EQ(friendly->category, 2);

  // Changing the category by hand makes it disagree with the sublist that holds the record. Delete
  // looks in sublist 2 first, reports the miss, then finds the record in sublist 0 and removes it
  // from the index as well.
  known->category = 2;
  EXPECT_TRUE(list.Delete(known));
  EXPECT_EQ(lines.Count("error: Target to delete not found by category"), 1);
  EXPECT_EQ(list.Sublist(0).Size(), 0);
  EXPECT_EQ(list.Sublist(2).Size(), 1);
  EXPECT_FALSE(list.Contains(known->GetEntity()));
  // A record that is no longer in any sublist is answered with false, so deleting twice does no
  // harm to the others.
  EXPECT_FALSE(list.Delete(known));
}

TEST_F(TargetListTest, RecategorizeKeepsTheOrderOfWhatStays) {
  TargetList &list = List();
  const int categories[4] = {0, 1, 0, 2};
  for (int c : categories) {
    TargetInGroup *record = NewRecord(NewEntity(tank, TEast));
    record->category = c;
    list.Sublist(0).Add(record);
  }
  TargetInGroup *waiting = NewRecord(NewEntity(tank, TEast));
  waiting->category = 1;
  list.Sublist(1).Add(waiting);
  // Records 1 and 3 leave sublist 0 and are appended to the sublists of their categories, behind
  // what is already there: waiting keeps position 0 of sublist 1 and records[1] comes second.
  // Records 0 and 2 close up without changing places.
  list.Recategorize(0);
  ASSERT_EQ(list.Sublist(0).Size(), 2);
  EXPECT_EQ(list.Sublist(0)[0].GetRef(), records[0].GetRef());
  EXPECT_EQ(list.Sublist(0)[1].GetRef(), records[2].GetRef());
  ASSERT_EQ(list.Sublist(1).Size(), 2);
  EXPECT_EQ(list.Sublist(1)[1].GetRef(), records[1].GetRef());
  ASSERT_EQ(list.Sublist(2).Size(), 1);
  EXPECT_EQ(list.Sublist(2)[0].GetRef(), records[3].GetRef());
}

TEST_F(TargetListTest, CompactShrinksOnlyLargeHalfEmptySublists) {
  TargetList &list = List();
  for (int i = 0; i < 10; ++i) list.Sublist(0).Add(NewRecord(NewEntity(tank, TEast)));
  // 10 records in room for 64 is cut down to 10. The other sublist is only a quarter full with 2
  // of 8, yet keeps its room because it is small.
  list.Sublist(0).Realloc(64);
  for (int i = 0; i < 2; ++i) list.Sublist(2).Add(NewRecord(NewEntity(tank, TEast)));
  list.Sublist(2).Realloc(8);
  list.Compact();
  EXPECT_EQ(list.Sublist(0).MaxSize(), 10);
  EXPECT_EQ(list.Sublist(2).MaxSize(), 8);
}

TEST_F(TargetListTest, AggregatedTargetsHearOfCostsAndReports) {
  TargetList &list = List();
  TargetInGroup *record = NewRecord(NewEntity(tank, TEast));
  const AggregatedTargets &aggr = list.GetAggregatedTargets();
  EXPECT_EQ(aggr.NClusters(), 4);
  // The record need not be in a sublist for this. The call stamps the report time, puts the record
  // into cluster 0 and counts the cost as unreported; MarkAllReported then counts it as reported.
  list.UpdateAggregatedCost(record, 2.5f);
  EXPECT_EQ(record->timeReported.Ms(), Now);
  EXPECT_EQ(aggr.FindCluster(record), 0);
  EXPECT_EQ(record->aggrGroupCost, 2.5f);
  EXPECT_EQ(aggr.GetCluster(0).unreportedCost, 2.5f);
  list.MarkAllReported();
  EXPECT_TRUE(record->aggrIsReported);
  EXPECT_EQ(aggr.GetCluster(0).reportedCost, 2.5f);
}

// ---- new targets ----

TEST_F(TargetListTest, ScanFindsNewEntitiesWithinReach) {
  // Each object covers one reason to be taken or passed over, and they are spread over the four
  // world lists and two levels so that a list the scan forgets would show. The view distance is
  // 1000 m.
  ListEntity *scanner = NewScanner();
  world.Vehicles().AddToLevel(0, scanner);
  ListEntity *near = NewEntity(tank, TEast, Vector3P(500, 0, 0));
  near->SetSpeedVector(Vector3P(1, 0, 2));
  ListEntity *far = NewEntity(tank, TEast, Vector3P(1500, 0, 0));
  // Flying and an infrared target, but beyond the view distance; the scanner's type has no
  // infrared range set here, so that doesn't help.
  ListEntity *farHeli = NewEntity(heli, TEast, Vector3P(0, 0, 1500));
  farHeli->airborne = true;
  ListEntity *inside = NewEntity(tank, TEast, Vector3P(10, 0, 0));
  // Being inside another vehicle keeps it out of the scan, although it is the closest enemy at 10
  // m.
  inside->MoveOutDirect(scanner);
  // A plain object that is not an EntityAI. The scan must skip it instead of making a record for
  // it.
  Ref<Object> plain = new Object(nullptr, CreateObjectId{});
  plain->Move(Vector3P(20, 0, 0));
  world.Vehicles().AddToLevel(1, near);
  world.SlowVehicles().AddToLevel(0, far);
  world.VerySlowVehicles().Insert(farHeli);
  world.Animals().AddToLevel(0, inside);
  world.Vehicles().AddToLevel(0, plain);

  TargetList &list = List();
  // Moved away from Now so that the time stamped by the scan can't be mistaken for one set
  // earlier.
  Glob().time = Now + 777;
  scanner->ScanNewTargets(list, false);
  EXPECT_EQ(scanner->GetNewTargetsTime().Ms(), Now + 777);
  // The scanner itself (a friend) and the enemy at 500 m.
  EXPECT_EQ(list.Count(), 2);
  ASSERT_EQ(list.Sublist(TgtCatEnemyUnknown).Size(), 1);
  auto *record = dynamic_cast<TargetInGroup *>(list.Sublist(TgtCatEnemyUnknown)[0].GetRef());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetEntity(), near);
  EXPECT_EQ(record->GetGroupOwner(), group.GetRef());
  EXPECT_EQ(record->position, Vector3P(500, 0, 0));
  EXPECT_EQ(record->speed, Vector3P(1, 0, 2));
  EXPECT_FALSE(record->isKnown);
  // Finding an entity does not reveal its side: the record says unknown even though the entity is
  // EAST. It is still filed under unknown enemies.
  EXPECT_EQ(record->side, TSideUnknown);
  // A new record's spotability is dated a minute back from the scan, here 1000777 - 60000 =
  // 940777.
  EXPECT_EQ(record->spotabilityTime.Ms(), Now + 777 - 60000);
  EXPECT_EQ(list.Find(scanner)->category, TgtCatFriendly);
  // Distances are kept squared: 500 * 500 = 250000. The friendly scanner at distance 0 does not
  // count as an enemy.
  EXPECT_EQ(scanner->commander->GetNearestEnemyDist2(), 250000.0f);

  // A known entity gets no second record.
  scanner->ScanNewTargets(list, false);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(TargetListTest, TheInfraredScannerReachesBeyondTheViewDistance) {
  // The view distance of 1000 m times the factor 2 gives 2000 m, which is also the upper limit.
  // That puts the targets at 1500 m within infrared reach and the one at 2100 m outside it.
  tank->SetIrScan(2.0f, 0.0f, 2000.0f);
  tank->SetFlag(EntityAIType::FlagIrScanGround, false);
  ListEntity *scanner = NewScanner();
  ListEntity *flying = NewEntity(heli, TEast, Vector3P(1500, 0, 0));
  flying->airborne = true;
  ListEntity *grounded = NewEntity(heli, TEast, Vector3P(0, 0, 1500));
  ListEntity *plainFar = NewEntity(tank, TEast, Vector3P(-1500, 0, 0));
  ListEntity *beyond = NewEntity(heli, TEast, Vector3P(-2100, 0, 0));
  beyond->airborne = true;
  for (Object *o : {static_cast<Object *>(flying), static_cast<Object *>(grounded), static_cast<Object *>(plainFar),
                    static_cast<Object *>(beyond)})
    world.Vehicles().AddToLevel(0, o);
  EXPECT_EQ(scanner->GetTargetScanRadius(), 2000.0f);
  scanner->ScanNewTargets(List(), false);
  // The scanner was not added to a world list, so it gets no record of its own here. The landed
  // helicopter is passed over while the type does not scan the ground, and the tank because its
  // type is no infrared target.
  EXPECT_EQ(List().Count(), 1);
  EXPECT_TRUE(List().Contains(flying));
  EXPECT_EQ(scanner->commander->GetNearestEnemyDist2(), 1500.0f * 1500.0f);

  // A scanner that looks at the ground sees the landed one too.
  tank->SetFlag(EntityAIType::FlagIrScanGround, true);
  scanner->ScanNewTargets(List(), false);
  EXPECT_TRUE(List().Contains(grounded));
  EXPECT_FALSE(List().Contains(plainFar));
  EXPECT_FALSE(List().Contains(beyond));
}

TEST_F(TargetListTest, ScanNeedsACommanderAndSideInformation) {
  ListEntity *enemy = NewEntity(tank, TEast, Vector3P(100, 0, 0));
  world.Vehicles().AddToLevel(0, enemy);
  ListEntity *alone = NewEntity(tank, TWest);
  alone->ScanNewTargets(List(), false);
  EXPECT_EQ(List().Count(), 0);
  // The scan time is stamped even when there is no commander to scan for, so the attempt counts as
  // a scan.
  EXPECT_EQ(alone->GetNewTargetsTime().Ms(), Now);

  ListEntity *scanner = NewScanner();
  scanner->commander->SetNearestEnemyDist2(42.0f);
  // Without a centre there is no side information to tell enemies from friends. Both calls then
  // add nothing, and the scan leaves the commander's nearest enemy distance at 42 instead of
  // resetting it.
  group->SetCenter(nullptr);
  scanner->ScanNewTargets(List(), false);
  scanner->NoticeEntity(List(), false, enemy);
  EXPECT_EQ(List().Count(), 0);
  EXPECT_EQ(scanner->commander->GetNearestEnemyDist2(), 42.0f);
}

TEST_F(TargetListTest, NoticeEntityTestsOneEntityWithin100m) {
  ListEntity *scanner = NewScanner();
  ListEntity *at90 = NewEntity(tank, TEast, Vector3P(0, 0, 90));
  ListEntity *at110 = NewEntity(tank, TEast, Vector3P(0, 0, 110));
  scanner->NoticeEntity(List(), false, at110);
  EXPECT_EQ(List().Count(), 0);
  scanner->NoticeEntity(List(), false, at90);
  EXPECT_TRUE(List().Contains(at90));
  EXPECT_EQ(List().Find(at90)->category, TgtCatEnemyUnknown);
  // Noticing a single entity is not a scan: neither the scan time nor the commander's nearest
  // enemy distance changes, so the regular schedule is not put off by it.
  EXPECT_EQ(scanner->GetNewTargetsTime().Ms(), Time::EarliestMs);
  EXPECT_EQ(scanner->commander->GetNearestEnemyDist2(), 1e10f);
}

TEST_F(TargetListTest, TheWorldsAnnouncementOfANewEntityIsNoticedByTheGroupsEntities) {
  ListEntity *scanner = NewScanner();
  // The announcement reaches the scanner through the world's vehicle list. The two enemies stay
  // out of the world lists, so a record of one can only come from the announcement.
  world.Vehicles().AddToLevel(0, scanner);
  ListEntity *at90 = NewEntity(tank, TEast, Vector3P(0, 0, 90));
  ListEntity *at110 = NewEntity(tank, TEast, Vector3P(0, 0, 110));
  world.AnnounceNewTarget(at110);
  EXPECT_EQ(List().Count(), 0);
  world.AnnounceNewTarget(at90);
  EXPECT_TRUE(List().Contains(at90));
  world.Vehicles().Clear();
}

// ---- scheduling ----

TEST_F(TargetListTest, ForcedScheduleScansAndTracksEverythingAtOnce) {
  ListEntity *scanner = NewScanner();
  // Forced, the schedule does not wait for any period: it scans at once and tracks the three
  // categories in one pass, with a period of 1 for each.
  scanner->ScheduleTargetUpdates(List(), true);
  EXPECT_EQ(scanner->GetNewTargetsTime().Ms(), Now);
  EXPECT_EQ(scanner->trackCalls, 1);
  EXPECT_TRUE(scanner->lastTrackForced);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(scanner->lastTrackPeriods[c], 1.0f) << c;
}

// The cases bracket three periods in seconds: 5 with an enemy at 500 m (squared 250000), 25 with
// the nearest about 1414 m away (squared 2e6), and 1 for a scanner with an infrared range and an
// enemy at 500 m.
TEST_F(TargetListTest, TheScanPeriodFollowsTheScannerAndTheNearestEnemy) {
  struct Case {
    float irMax, nearestEnemy2, age;
    bool scans;
  } cases[] = {
      {0, 250000, 4.9f, false}, {0, 250000, 5.1f, true},  {0, 2e6f, 24.9f, false},
      {0, 2e6f, 25.1f, true},   {500, 250000, 0.9f, false}, {500, 250000, 1.1f, true},
  };
  for (const Case &c : cases) {
    tank->SetIrScan(0.0f, 0.0f, c.irMax);
    ListEntity *scanner = NewScanner();
    for (int k = 0; k < 3; ++k) scanner->SetTrackTargetsTime(k, Time(Now));
    scanner->ScanNewTargets(List(), false);
    // Has to come after the scan above, which writes this distance itself and would overwrite the
    // value of the case.
    scanner->commander->SetNearestEnemyDist2(c.nearestEnemy2);
    Glob().time = Now + int32_t(c.age * 1000);
    scanner->ScheduleTargetUpdates(List(), false);
    EXPECT_EQ(scanner->GetNewTargetsTime().Ms() != Now, c.scans) << c.irMax << " " << c.age;
    // Put back so that the next case's scanner is again scanned and tracked at Now, and its age
    // counts from there.
    Glob().time = Now;
  }
}

TEST_F(TargetListTest, DueCategoriesAreTrackedOnce) {
  struct Case {
    int32_t ago;
    float periods[3];
  } cases[] = {
      {1000, {-1, -1, -1}}, {1500, {1, -1, -1}}, {2500, {1, 2, -1}}, {6000, {1, 2, 5}},
  };
  for (const Case &c : cases) {
    ListEntity *scanner = NewScanner();
    scanner->ScanNewTargets(List(), false);
    for (int k = 0; k < 3; ++k) scanner->SetTrackTargetsTime(k, Time(Now - c.ago));
    scanner->ScheduleTargetUpdates(List(), false);
    const bool any = c.periods[0] > 0;
    EXPECT_EQ(scanner->trackCalls, any ? 1 : 0) << c.ago;
    if (!any) continue;
    EXPECT_FALSE(scanner->lastTrackForced);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(scanner->lastTrackPeriods[k], c.periods[k]) << c.ago << " " << k;
      // Only a category that was due has its time moved to Now. The others keep theirs, so a pass
      // for one category does not delay the rest.
      EXPECT_EQ(scanner->GetTrackTargetsTime(k).Ms(), c.periods[k] > 0 ? Now : Now - c.ago);
    }
    // Nothing is due again at once.
    scanner->ScheduleTargetUpdates(List(), false);
    EXPECT_EQ(scanner->trackCalls, 1) << c.ago;
  }
}

// Unlike a direct ScanNewTargets call, the schedule returns without even stamping the scan time.
TEST_F(TargetListTest, ScheduleWithoutACommanderDoesNothing) {
  ListEntity *alone = NewEntity(tank, TWest);
  alone->ScheduleTargetUpdates(List(), false);
  EXPECT_EQ(alone->trackCalls, 0);
  EXPECT_EQ(alone->GetNewTargetsTime().Ms(), Time::EarliestMs);
}

// ---- pruning ----

class TargetListMaintainTest : public TargetListTest {
public:
  // Two units of the group, each in a vehicle of its own: unit 1 at the
  // origin, unit 2 at 3 km.
  void SetUpUnits() {
    vehicle1 = NewEntity(tank, TWest);
    vehicle2 = NewEntity(tank, TWest, Vector3P(3000, 0, 0));
    unit1 = NewUnit(vehicle1);
    unit2 = NewUnit(vehicle2);
  }
  // Spotability is set fresh at Now. The delay is left for the caller, since it decides together
  // with the watching units whether the record may be forgotten.
  TargetInGroup *Known(EntityAI *entity) {
    TargetInGroup *record = NewRecord(entity);
    record->isKnown = true;
    record->spotability = 4.0f;
    record->spotabilityTime = Time(Now);
    return record;
  }
  ListEntity *vehicle1 = nullptr, *vehicle2 = nullptr;
  AIBrain *unit1 = nullptr, *unit2 = nullptr;
};

TEST_F(TargetListMaintainTest, PruningDropsForgetsAndMarks) {
  SetUpUnits();
  TargetList &list = List();
  // 0: entity gone; 1: right behind it, 2 km from both units.
  TargetInGroup *gone = NewRecord(NewEntity(tank, TEast, Vector3P(10, 0, 0)));
  entities.pop_back();
  // Unit 1 is at the origin and unit 2 at x = 3000, so either is sqrt(1500 * 1500 + 2000 * 2000) =
  // 2500 m away, too far to keep an unknown record.
  TargetInGroup *lonely = NewRecord(NewEntity(tank, TEast, Vector3P(1500, 0, 2000)));
  // 2: known, seen by unit 1 nearby.
  TargetInGroup *watched = Known(NewEntity(tank, TEast, Vector3P(100, 0, 0)));
  watched->SetSeenBy(1);
  watched->delay = Time(Now + 10000);
  // 3: known, seen only by unit 2 (now far), near unit 1 only.
  TargetInGroup *forgotten = Known(NewEntity(tank, TEast, Vector3P(200, 0, 0)));
  forgotten->SetSeenBy(2);
  // Index 40 does not fit into the first 32-bit word, so the seen bits take a second one.
  // Forgetting must clear it too and go back to a single word, as SeenWords checks.
  forgotten->SetSeenBy(40);
  forgotten->delay = Time(Now + 10000);
  // 4: known, its entity got into a vehicle; 5: the same, not known.
  ListEntity *boarded = NewEntity(tank, TEast, Vector3P(300, 0, 0));
  // Getting into a vehicle hides the target. A known record is kept and marked as vanished, while
  // an unknown one in the same position is dropped.
  boarded->MoveOutDirect(vehicle1);
  TargetInGroup *vanishing = Known(boarded);
  ListEntity *boardedToo = NewEntity(tank, TEast, Vector3P(300, 0, 0));
  boardedToo->MoveOutDirect(vehicle1);
  TargetInGroup *unknownBoarded = NewRecord(boardedToo);
  for (TargetInGroup *record : {gone, lonely, watched, forgotten, vanishing, unknownBoarded}) {
    record->category = 0;
    list.Sublist(0).Add(record);
  }

  list.Maintain(group);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0), watched);
  EXPECT_EQ(list.Get(1), forgotten);
  EXPECT_EQ(list.Get(2), vanishing);
  EXPECT_TRUE(watched->isKnown);
  EXPECT_TRUE(watched->IsSeenBy(1));
  EXPECT_FALSE(forgotten->isKnown);
  EXPECT_FALSE(forgotten->IsSeenBy(2));
  EXPECT_FALSE(forgotten->IsSeenBy(40));
  EXPECT_EQ(forgotten->SeenWords(), 1);
  EXPECT_TRUE(vanishing->vanished);
  EXPECT_FALSE(watched->vanished);
}

TEST_F(TargetListMaintainTest, AKnownRecordPastItsDelayStaysKnown) {
  SetUpUnits();
  TargetInGroup *record = Known(NewEntity(tank, TEast, Vector3P(200, 0, 0)));
  // Nobody has seen the target, yet it stays known: forgetting applies only while the delay still
  // lies ahead.
  record->delay = Time(Now - 1);
  List().Sublist(0).Add(record);
  List().Maintain(group);
  EXPECT_TRUE(record->isKnown);
  // A dead watcher no longer keeps it known before its delay.
  record->delay = Time(Now + 1000);
  // At 200 m a living unit 1 would keep the record known, as with the watched record in the test
  // above. Its death takes that away, and with the delay a second ahead the record is forgotten.
  record->SetSeenBy(1);
  unit1->SetLifeState(LifeDead);
  List().Maintain(group);
  EXPECT_FALSE(record->isKnown);
}

TEST_F(TargetListMaintainTest, UnitsWithoutVehicleOrInCargoAreSkipped) {
  Ref<AIBrain> walker = new AIBrain;
  walker->SetDebugName("walker");
  group->AddUnit(walker);
  ListEntity *truck = NewEntity(tank, TWest, Vector3P(5000, 0, 0));
  AIBrain *rider = NewUnit(nullptr);
  // The rider sits 100 m from the enemy, close enough to keep its record if it counted as an
  // observer. As cargo it does not, so the enemy's record is dropped and just the truck's own
  // remains.
  rider->SetInVehicle(truck);
  rider->SetInCargo(true);
  ListEntity *enemy = NewEntity(tank, TEast, Vector3P(5100, 0, 0));
  TargetInGroup *record = NewRecord(enemy);
  TargetInGroup *ride = NewRecord(truck);
  ride->category = 2;
  List().Sublist(0).Add(record);
  List().Sublist(2).Add(ride);
  List().Maintain(group);
  EXPECT_EQ(lines.Count("error: Unit walker has no vehicle"), 2);
  // The rider sees only the truck it rides in.
  EXPECT_EQ(List().Count(), 1);
  EXPECT_EQ(List().Get(0), ride);
  // The walker is held by a local reference and not by the fixture's brains, so it leaves the
  // group before that reference goes.
  group->RemoveUnit(walker);
}

// ---- nearest enemy ----

TEST_F(TargetListTest, FindNearestEnemyWalksTheKnownEnemiesUntilAFriend) {
  ListEntity *scanner = NewScanner();
  AIBrain *unit = scanner->commander;
  // Appends straight to sublist 0, because the order of the records is what the test is about.
  // Zero accuracy and error direction make the stored positions exact, and a delay just past makes
  // the record count.
  auto add = [&](const Vector3P &at, int side) {
    TargetInGroup *record = NewRecord(NewEntity(tank, side == TSideUnknown ? TEast : side, at));
    record->isKnown = true;
    record->spotability = 4.0f;
    record->spotabilityTime = Time(Now);
    record->delay = Time(Now - 1);
    record->side = side;
    record->posAccuracy = 0.0f;
    record->posErrorDirection = Vector3P(0, 0, 0);
    record->category = 0;
    List().Sublist(0).Add(record);
    return record;
  };
  add(Vector3P(300, 0, 0), TEast);
  // Nearer than the result, but passed over without ending the walk, just like the next one at 20
  // m, whose delay has not run out yet.
  TargetInGroup *destroyed = add(Vector3P(50, 0, 0), TEast);
  destroyed->destroyed = true;
  TargetInGroup *unknown = add(Vector3P(20, 0, 0), TEast);
  unknown->delay = Time(Now + 5000);
  TargetInGroup *best = add(Vector3P(100, 0, 0), TEast);
  // A friend ends the walk. The enemy at 2 m behind it is never looked at, so the answer is the
  // one at 100 m.
  add(Vector3P(1, 0, 0), TWest);
  TargetInGroup *beyondFriend = add(Vector3P(2, 0, 0), TEast);
  EXPECT_EQ(scanner->FindNearestEnemy(Vector3P(0, 0, 0)), best);

  // In "STEALTH" an unknown side counts; without it the walk stops there.
  TargetInGroup *hidden = add(Vector3P(5, 0, 0), TSideUnknown);
  // add appends at the end, where the friend would end the walk first, so the record is moved to
  // the front. The reference in records keeps it alive between Delete and Insert.
  List().Sublist(0).Delete(List().Sublist(0).Find(hidden));
  List().Sublist(0).Insert(0, hidden);
  // The walk ends at the very first record, so even the known enemies behind it are not found.
  EXPECT_EQ(scanner->FindNearestEnemy(Vector3P(0, 0, 0)), nullptr);
  unit->SetCombatModeMajor(CMStealth);
  EXPECT_EQ(scanner->FindNearestEnemy(Vector3P(0, 0, 0)), hidden);
  (void)beyondFriend;

  ListEntity *alone = NewEntity(tank, TWest);
  EXPECT_EQ(alone->FindNearestEnemy(Vector3P(0, 0, 0)), nullptr);
}

// ---- helpers ----

TEST(TargetListHelpers, SmallHelpers) {
  struct Pow {
    int n, p;
  } pows[] = {{0, 1}, {1, 1}, {5, 8}, {8, 8}, {-3, 1}};
  // Zero, one and negative numbers all give 1, and a power of 2 such as 8 stays as it is.
  for (const Pow &c : pows) EXPECT_EQ(RoundUpToPowerOf2(c.n), c.p) << c.n;

  EXPECT_NEAR(Vector3P(0, 0, 0).DistanceXZ(Vector3P(3, 7, 4)), 5.0f, 1e-5f);
  // The height is ignored above: 3 and 4 give 5 whatever y is. Here the square, 1e-40, is below
  // the smallest normal float, and the distance must come out as a clean 0.
  EXPECT_EQ(Vector3P(0, 0, 0).DistanceXZ(Vector3P(1e-20f, 0, 0)), 0.0f);

  for (int state = 0; state < 6; ++state)
    EXPECT_EQ(AIBrain::IsNotDead(state), state == 0 || state == 4 || state == 5) << state;

  Ref<Transport> vehicle = new Transport(nullptr, nullptr, CreateObjectId{});
  // The limit itself does not count as hidden; the value has to be above 0.1.
  vehicle->SetDriverHidden(0.1f);
  EXPECT_FALSE(vehicle->IsDriverHidden());
  vehicle->SetDriverHidden(0.11f);
  EXPECT_TRUE(vehicle->IsDriverHidden());
}

TEST_F(TargetListTest, TheTrackContextIsOneObjectRefilledPerUnit) {
  ListEntity *scanner = NewScanner();
  TargetInGroup::TrackContext *context = List().GetTrackContext(scanner->commander);
  EXPECT_EQ(context->group, group.GetRef());
  EXPECT_EQ(context->centre, west.GetRef());
  TargetListInGroup otherList;
  // A different list returns the same object, refilled for its own unit; a null unit clears group
  // and centre. A caller must therefore be done with the context before anyone asks for it again,
  // which is what inUse guards.
  EXPECT_EQ(otherList.GetTrackContext(nullptr), context);
  EXPECT_EQ(context->group, nullptr);
  EXPECT_EQ(context->centre, nullptr);
  EXPECT_EQ(List().GetSideInfo(nullptr), nullptr);
  EXPECT_EQ(List().GetSideInfo(scanner->commander), west.GetRef());

  context->inUse = true;
  (void)List().GetTrackContext(scanner->commander);
  EXPECT_TRUE(lines.Has("Assertion failed '!context.inUse'"));
  // The object is shared beyond this list, so a flag left set would raise the assertion for later
  // users.
  context->inUse = false;

  Ref<TargetNormal> made = List().CreateTarget(scanner->commander);
  auto *inGroup = dynamic_cast<TargetInGroup *>(made.GetRef());
  ASSERT_NE(inGroup, nullptr);
  EXPECT_EQ(inGroup->GetGroupOwner(), group.GetRef());
  Ref<TargetNormal> orphan = List().CreateTarget(nullptr);
  EXPECT_EQ(dynamic_cast<TargetInGroup *>(orphan.GetRef())->GetGroupOwner(), nullptr);
}

// ---- saved state ----

// The group's list in a saved game.
class ListHolder : public SerializeClass {
public:
  // The group is not owned, so it has to outlive the holder.
  explicit ListHolder(AIGroup *group) : group(group) {}
  LSError Serialize(ParamArchive &ar) override { return group->SerializeTargetList(ar); }
  AIGroup *group;
};

using aitest::SaveText;
using aitest::LoadText;
using aitest::Replaced;

class TargetListSaveTest : public TargetListTest {
public:
  // Records in sublists (2, 1, 2) for entities 1..5 of the world.
  void Fill() {
    // With the flags below this gives two known enemies, one unknown enemy and two friends, which
    // Add sorts into sublists 0, 1 and 2.
    const int sides[5] = {TEast, TEast, TEast, TWest, TWest};
    const bool known[5] = {true, true, false, false, false};
    for (int i = 0; i < 5; ++i) {
      ListEntity *entity = NewEntity(tank, sides[i], Vector3P(float(10 * i), 0, 0));
      // Records are saved with a reference to their entity by id, so each needs a distinct one and
      // has to be in world.objects for loading to find it again.
      entity->SetVehicleId(i + 1);
      world.objects.push_back(entity);
      TargetInGroup *record = NewRecord(entity);
      record->isKnown = known[i];
      record->side = sides[i];
      record->spotability = 4.0f;
      record->spotabilityTime = Time(Now);
      List().Add(west, record);
    }
    // A second friend that comes before the first in the saved order.
    List().Sublist(2).Delete(0);
    List().Sublist(2).Add(records[3]);
  }
};

TEST_F(TargetListSaveTest, RoundTripKeepsSublistsOrderAndIndex) {
  Fill();
  ASSERT_EQ(List().Sublist(0).Size(), 2);
  ASSERT_EQ(List().Sublist(1).Size(), 1);
  ASSERT_EQ(List().Sublist(2).Size(), 2);
  std::vector<Target *> order;
  for (int i = 0; i < 5; ++i) order.push_back(List().Get(i));
  ListHolder holder(group);
  const std::string text = SaveText(holder);
  EXPECT_NE(text.find("class targetList"), std::string::npos) << text;
  EXPECT_NE(text.find("items=5;"), std::string::npos) << text;
  EXPECT_NE(text.find("class Item4"), std::string::npos) << text;

  // Another group loads it: the entities are found, the records sorted.
  Ref<AIGroup> loaded = new AIGroup;
  // The loaded group joins the centre first, because sorting the records on load needs the side
  // information that comes with it.
  ASSERT_TRUE(west->AddGroup(loaded, 2));
  ListHolder back(loaded);
  ASSERT_EQ(LoadText(text, back), LSOK) << text;
  TargetListInGroup &list = loaded->GetTargetList();
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Sublist(0).Size(), 2);
  EXPECT_EQ(list.Sublist(1).Size(), 1);
  EXPECT_EQ(list.Sublist(2).Size(), 2);
  for (int i = 0; i < 5; ++i) {
    // Loading makes new records, so the comparison goes by entity, not by record pointer.
    EXPECT_EQ(list.Get(i)->GetEntity(), order[i]->GetEntity()) << i;
    EXPECT_EQ(list.Find(order[i]->GetObject()), list.Get(i)) << i;
    EXPECT_EQ(list.Get(i)->category, i < 2 ? 0 : i < 3 ? 1 : 2) << i;
  }
  EXPECT_EQ(list.Index().Count(), 5);
  loaded->GetTargetList().Clear();
  west->RemoveGroup(loaded);
}

TEST_F(TargetListSaveTest, AnUnknownRecordTypeIsLeftOut) {
  Fill();
  std::vector<Object *> order;
  for (int i = 0; i < 5; ++i) order.push_back(List().Get(i)->GetObject());
  ListHolder holder(group);
  std::string text = SaveText(holder);
  // Items are numbered by global position from 0, so Item3 is the first friend. The search for its
  // type starts from here so that an earlier item is not changed instead.
  const size_t item3 = text.find("class Item3");
  ASSERT_NE(item3, std::string::npos);
  const size_t type3 = text.find("targetType=\"group\"", item3);
  ASSERT_NE(type3, std::string::npos);
  text.replace(type3, std::string("targetType=\"group\"").size(), "targetType=\"nosuch\"");
  // Emptied first, so that what is counted below can only come from the load.
  group->GetTargetList().Clear();
  ASSERT_EQ(LoadText(text, holder), LSOK) << text;
  EXPECT_EQ(lines.Count("error: Unknown target type"), 1);
  ASSERT_EQ(List().Count(), 4);
  // The record after the dropped one keeps its own entity.
  EXPECT_EQ(List().Get(3)->GetObject(), order[4]);
  EXPECT_FALSE(List().Contains(order[3]));
  for (int i = 0; i < 4; ++i) EXPECT_NE(List().Get(i)->GetEntity(), nullptr) << i;
}

// The four cases are a count far too large, a negative one, one more than the classes present, and
// a gap where Item2 is missing. Each must fail the load with LSNoEntry.
TEST_F(TargetListSaveTest, SavedCountsAreBounded) {
  Fill();
  ListHolder holder(group);
  const std::string text = SaveText(holder);
  struct Case {
    std::string from, to;
  } cases[] = {
      {"items=5;", "items=1000000;"},
      {"items=5;", "items=-1;"},
      {"items=5;", "items=6;"},
      {"class Item2", "class Item9"},
  };
  for (const Case &c : cases) {
    const std::string changed = Replaced(text, c.from, c.to);
    EXPECT_EQ(LoadText(changed, holder), LSNoEntry) << c.to;
    EXPECT_EQ(List().Count() <= 5, true) << c.to;
    // The capacity shows that no room was reserved for a million records on the word of the saved
    // count.
    EXPECT_LE(List().Sublist(0).MaxSize(), 6) << c.to;
  }
  EXPECT_TRUE(lines.Has("arCls.Serialize(\"items\", n, minVersion)"));
  EXPECT_TRUE(lines.Has("Error in statement: ar.Serialize(name,_list[TgtCatEnemy],minVersion)"));
}

// A record whose saving fails.
class FailingRecord : public TargetInGroup {
public:
  using TargetInGroup::TargetInGroup;
  // Fails while saving only; loading still goes through the base.
  LSError Serialize(ParamArchive &ar) override { return ar.IsSaving() ? LSStructure : TargetInGroup::Serialize(ar); }
};

TEST_F(TargetListSaveTest, FailingTransfersNameTheirStep) {
  Fill();
  ListHolder holder(group);
  // Saved before the failing record joins, so the second half of the test starts from a text that
  // is good apart from its one change.
  const std::string text = SaveText(holder);
  Ref<FailingRecord> failing = new FailingRecord(group);
  failing->InitFromEntity(NewEntity(tank, TEast));
  List().Add(west, failing);
  (void)SaveText(holder, LSStructure);
  EXPECT_EQ(lines.Count("report: Error in statement: ar.Serialize(name,list,minVersion)"), 1);

  // Item1 lists a seen index below 0.
  std::string broken = text;
  const size_t item1 = broken.find("class Item1");
  ASSERT_NE(item1, std::string::npos);
  const size_t type1 = broken.find("targetType=\"group\";", item1);
  ASSERT_NE(type1, std::string::npos);
  // Inserted just before Item1's type, so it lands inside that class. Unlike an unknown type,
  // which drops one record, a bad seen index fails the whole load with LSStructure.
  broken.insert(type1, "idSeen[]={-1};");
  EXPECT_EQ(LoadText(broken, holder), LSStructure) << broken;
  EXPECT_EQ(lines.Count("report: Error in statement: ar.Serialize(name,_list[TgtCatEnemy],minVersion)"), 1);
}

} // namespace
} // namespace targetlisttest

// Aggregated target reports: placing records in the four clusters (add,
// removal, insertion with its rebalance and merge, cost updates), splitting
// and recomputing, the reports with their change factors and reporters, the
// group's step, the saved state with its bounds, and the settings the
// world reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldConfigTables.hpp"
#include "tests/lib/AI/archiveText.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

// A namespace of its own: the test sources share a unity batch.
namespace aggrtargetstest {
namespace {

// Exercises the clustering and reporting of seen enemies against a small hand-built war: a WEST
// centre, one group of two units and EAST records placed at chosen points. The AggrTest fixture
// swaps in its own world, clock, type bank and settings, and puts the former world and time back
// afterwards. Tests create records with NewRecord, place them by Add or Insert, drive Report,
// Tick, Split or Recompute, and then read the clusters and the reports that AggrGroup captured.
// The save tests push the same state through text and load it back, sometimes after altering the
// text. Times are measured from this fixed millisecond value.
constexpr int32_t Now = 100000;

// A type of the test that is a kind of the bank's type of its name (the
// marked-target table holds the bank's types).
class AggrType : public EntityAIType {
public:
  // The empty entry means that nothing is read from a configuration here; name and parent are set
  // by hand. The parent comes from the type bank, so the bank has to be parsed and initialised
  // with a class of this name before an AggrType is made.
  explicit AggrType(const char *name) : EntityAIType(ParamEntryPtr()) {
    _name = name;
    _parentType = VehicleTypes().New(name);
  }
  bool IsAbstract() const override { return false; }
};

// The bank's types the test's types derive from.
const char *const AggrTypesConfig = R"(
class CfgNonAIVehicles {
  class Tank { simulation = "mark"; };
  class Other { simulation = "mark"; };
};
)";

class AggrEntity : public EntityAIFull {
public:
  AggrEntity(LODShapeWithShadow *shape, EntityAIType *type) : EntityAIFull(shape, type, CreateObjectId{}) {}
};

// A world that finds the listed objects by their id.
using AggrWorld = worldtest::ObjectFindingWorld<>;

// A configuration parsed from text.
struct Config {
  // A parse failure is kept in ok rather than asserted, because a constructor cannot use the fatal
  // ASSERT macros; callers check ok themselves. Entries found in file belong to it, so a Config
  // must outlive whatever keeps them.
  explicit Config(const std::string &text) { ok = file.ParseText(text.c_str(), text.size(), "test.cpp") == LSOK; }
  ParamFile file;
  bool ok = false;
};

Vector3P At(float x, float z = 0.0f) { return Vector3P(x, 0, z); }

// Compares with a tolerance because the centres are quotients of weighted sums. The label tells
// apart several positions checked in one test.
void ExpectAt(const Vector3P &v, float x, float y, float z, const char *what) {
  EXPECT_NEAR(v.X(), x, 1e-4f) << what;
  EXPECT_NEAR(v.Y(), y, 1e-4f) << what;
  EXPECT_NEAR(v.Z(), z, 1e-4f) << what;
}

// A group that counts the refreshes of the data its regrouping is measured
// by.
// A group that keeps the reports its units would say.
class AggrGroup : public AIGroup {
public:
  // The base version is not called, so a regrouping in these tests leaves the real reference data
  // alone and merely raises the counter.
  void RefreshReferenceData() override { ++referenceRefreshes; }
  struct Report {
    Ref<AIBrain> from;
    std::vector<Ref<TargetNormal>> records;
  };
  // Takes the place of the spoken report: nothing is said, the call is stored. The Refs keep
  // reporter and records alive, so a test can compare them even after the clusters were cleared.
  void ReportAggregatedTargets(AIBrain *from, const std::vector<Ref<TargetNormal>> &records) override {
    reports.push_back(Report{from, records});
  }
  int referenceRefreshes = 0;
  std::vector<Report> reports;
};

class AggrTest : public ::testing::Test {
public:
  // The order matters: the bank's classes are parsed and initialised before the AggrType looks up
  // its parent, and the world is in place before the marked targets are loaded into it. The group
  // gets id 1, which the save tests later look for as idGroup=1, and units[0] joins before
  // units[1], which fixes the order of their reports.
  AggrTest() : _previousWorld(GWorld), _previousTime(Glob().time) {
    GWorld = &world;
    Glob().time = Now;
    SetArchiveClock([] { return Glob().time; });
    GReportTargetsSettings().SetDefaults();
    VehicleTypes().Clear();
    Pars().Clear();
    // EXPECT rather than ASSERT, since a fatal assertion returns from the function and that is not
    // allowed in a constructor.
    EXPECT_EQ(Pars().ParseText(AggrTypesConfig, strlen(AggrTypesConfig), "config.cpp"), LSOK);
    VehicleTypes().Init();
    tank = new AggrType("Tank");
    model = new LODShapeWithShadow();
    SetBattleRadius(100.0f);
    // WEST holds EAST for an enemy.
    west = new AICenter(TWest);
    // Friendship 0 towards EAST is what makes the default records enemies; a test that wants a
    // friend changes the side of the record to WEST.
    west->SetFriendship(TEast, 0.0f);
    world.SetCenter(TWest, west);
    group = new AggrGroup;
    EXPECT_TRUE(west->AddGroup(group, 1));
    for (int i = 0; i < 2; ++i) {
      Ref<AIBrain> unit = new AIBrain;
      unit->SetSide(TWest);
      group->AddUnit(unit);
      units.push_back(unit);
    }
  }
  // Takes things down from the users to the used: clusters and records first, then entities and
  // units, then the type, and the bank they derive from last. The marked-target table is emptied
  // here while markedConfigs, a member, still exists, so no entry outlives its file. The settings
  // and the clock are global and would otherwise leak into the next test.
  ~AggrTest() override {
    group->GetTargetList().Clear();
    world.objects.clear();
    world.SetCenter(TWest, nullptr);
    group = nullptr;
    west = nullptr;
    records.clear();
    entities.clear();
    units.clear();
    tank = nullptr;
    model = nullptr;
    GReportTargetsSettings().SetDefaults();
    world.LoadMarkedTargets(ParamEntryPtr());
    VehicleTypes().Clear();
    Pars().Clear();
    SetArchiveClock(nullptr);
    GWorld = _previousWorld;
    Glob().time = _previousTime;
  }
  // Reloads the whole marked-target table with one entry for Tank, so records of that type are
  // judged by this radius from the next call on. It can be changed in the middle of a test, as the
  // split test does in its loop.
  void SetBattleRadius(float radius) {
    LoadMarked("class CfgMarkedTargets { class Plain { type=\"Tank\"; importance=1; battleRadius=" +
               std::to_string(radius) + "; farRadius=1000; }; };");
  }
  // The marked-target entries keep their classes: the file stays with the
  // test.
  void LoadMarked(const std::string &text) {
    markedConfigs.push_back(std::make_unique<Config>(text));
    ASSERT_TRUE(markedConfigs.back()->ok);
    world.LoadMarkedTargets(markedConfigs.back()->file.FindEntry("CfgMarkedTargets"));
  }
  std::vector<std::unique_ptr<Config>> markedConfigs;
  // An EAST record of the given weight at the position, its entity with a
  // model unless asked otherwise.
  TargetInGroup *NewRecord(const Vector3P &position, float weight, AIBrain *sensor = nullptr, bool withModel = true) {
    Ref<AggrEntity> entity = new AggrEntity(withModel ? model.GetRef() : nullptr, tank);
    entity->SetSide(TEast);
    entity->Move(position);
    entities.push_back(entity);
    Ref<TargetInGroup> record = new TargetInGroup(group);
    record->InitFromEntity(entity);
    record->type = tank.GetRef();
    record->side = TEast;
    record->position = position;
    record->aggrGroupCost = weight;
    record->idSensor = sensor;
    records.push_back(record);
    return record;
  }
  AggregatedTargets &Aggr() { return group->GetTargetList().GetAggregatedTargets(); }
  const AggregatedTargets::Cluster &ClusterOf(int k) { return Aggr().GetCluster(k); }
  const std::vector<AggrGroup::Report> &Reports() const { return group->reports; }

  // Collects the logged lines so that a test can look for a message. It is declared before the
  // world, so it is constructed earlier and destroyed later than the world.
  banktest::FrameLines lines;
  AggrWorld world;
  Ref<AggrType> tank;
  Ref<LODShapeWithShadow> model;
  Ref<AICenter> west;
  Ref<AggrGroup> group;
  std::vector<Ref<AIBrain>> units;
  std::vector<Ref<AggrEntity>> entities;
  std::vector<Ref<TargetInGroup>> records;

private:
  World *_previousWorld;
  int32_t _previousTime;
};

// ---- placing records ----

TEST_F(AggrTest, AddMovesTheWeightedCentreAndRemoveAtMovesItBack) {
  TargetInGroup *first = NewRecord(At(0), 1.0f);
  TargetInGroup *second = NewRecord(At(10), 1.0f);
  Aggr().Add(0, first);
  Aggr().Add(0, second);
  ExpectAt(ClusterOf(0).centre, 5, 0, 0, "centre");
  // Weights 1 and 1 at 0 and 10 give (0 + 10) / 2 = 5, and both records lie 5 m from that centre.
  EXPECT_FLOAT_EQ(ClusterOf(0).radius, 5.0f);
  EXPECT_FLOAT_EQ(ClusterOf(0).unreportedCost, 2.0f);
  EXPECT_TRUE(second->aggrPresent);
  ExpectAt(second->aggrPosition, 10, 0, 0, "aggrPosition");
  ExpectAt(second->posReported, 10, 0, 0, "posReported");

  Aggr().RemoveAt(0, 1);
  ExpectAt(ClusterOf(0).centre, 0, 0, 0, "centre after removal");
  EXPECT_FALSE(second->aggrPresent);
  EXPECT_FLOAT_EQ(ClusterOf(0).unreportedCost, 1.0f);

  // A record of weight 0 into an empty cluster: its position, not 0 / 0.
  TargetInGroup *weightless = NewRecord(At(7, 3), 0.0f);
  Aggr().Add(2, weightless);
  ExpectAt(ClusterOf(2).centre, 7, 0, 3, "weightless centre");
  // The radius is not 0: the empty cluster's centre moves from the origin to (7, 0, 3), and that
  // move is counted, sqrt(49 + 9). Recompute is what brings such a radius back to the true extent.
  EXPECT_FLOAT_EQ(ClusterOf(2).radius, std::sqrt(58.0f));
}

TEST_F(AggrTest, TheLastRecordOutZeroesTheCentreAndASecondEmptyClusterAsksForARegroup) {
  for (int k = 0; k < 4; ++k) Aggr().Add(k, NewRecord(At(10.0f + 100.0f * k), 1.0f));
  Aggr().RemoveAt(0, 0);
  ExpectAt(ClusterOf(0).centre, 0, 0, 0, "centre");
  EXPECT_TRUE(ClusterOf(0).IsEmpty());
  // One empty cluster is tolerated as room for a new group of targets; the request is raised when
  // cluster 1 becomes the second empty one.
  EXPECT_FALSE(Aggr().GetRegroup());
  Aggr().RemoveAt(1, 0);
  EXPECT_TRUE(Aggr().GetRegroup());
  // Out of range removes nothing.
  Aggr().RemoveAt(2, 5);
  // Cluster 7 does not exist, so the cluster index is range-checked as well as the record index.
  Aggr().RemoveAt(7, 0);
  EXPECT_EQ(ClusterOf(2).records.Size(), 1);
}

TEST_F(AggrTest, InsertPicksTheNearestClusterOrAnEmptyOneWithinTheBattleRadius) {
  TargetInGroup *origin = NewRecord(At(0), 1.0f);
  Aggr().Insert(origin);
  EXPECT_EQ(Aggr().FindCluster(origin), 0);
  // Insert, unlike a bare Add, leaves a lone record with a radius of 0 wherever it stands.
  EXPECT_FLOAT_EQ(ClusterOf(0).radius, 0.0f);
  EXPECT_FALSE(origin->aggrIsReported);

  // 90000 is beyond 100 squared: the first empty cluster.
  TargetInGroup *far = NewRecord(At(300), 1.0f);
  Aggr().Insert(far);
  EXPECT_EQ(Aggr().FindCluster(far), 1);

  // Near cluster 0; no pair merges below 5.
  TargetInGroup *near = NewRecord(At(10), 1.0f);
  // The record is 10 m from cluster 0 and 290 m from cluster 1. Cluster 0 lies within the battle
  // radius of 100, so the two clusters still empty are left alone.
  Aggr().Insert(near);
  EXPECT_EQ(Aggr().FindCluster(near), 0);
  ExpectAt(ClusterOf(0).centre, 5, 0, 0, "centre");
  EXPECT_FLOAT_EQ(ClusterOf(0).radius, 5.0f);
  EXPECT_FLOAT_EQ(ClusterOf(0).unreportedCost, 2.0f);
  EXPECT_TRUE(near->aggrPresent);

  // A weight-0 record into an empty cluster is centred on itself.
  Aggr().ClearAll();
  TargetInGroup *weightless = NewRecord(At(7, 3), 0.0f);
  Aggr().Insert(weightless);
  EXPECT_EQ(Aggr().FindCluster(weightless), 0);
  ExpectAt(ClusterOf(0).centre, 7, 0, 3, "weightless centre");
  EXPECT_FALSE(std::isnan(ClusterOf(0).radius));
}

TEST_F(AggrTest, InsertMovesRecordsNearerAnotherClusterAway) {
  // The record inserted below at -60 is 105 m from cluster 0's centre at 45. With the default
  // radius of 100 it would open an empty cluster, and no record would have to move.
  SetBattleRadius(1000.0f);
  TargetInGroup *a = NewRecord(At(0), 1.0f);
  TargetInGroup *b = NewRecord(At(90), 1.0f);
  TargetInGroup *c = NewRecord(At(100), 1.0f);
  Aggr().Add(0, a);
  Aggr().Add(0, b);
  Aggr().Add(1, c);
  // The new centre (10, 0, 0) is far from b, which lies 10 m from
  // cluster 1: b moves there and the centre becomes (-30, 0, 0).
  TargetInGroup *d = NewRecord(At(-60), 1.0f);
  Aggr().Insert(d);
  EXPECT_EQ(Aggr().FindCluster(a), 0);
  EXPECT_EQ(Aggr().FindCluster(d), 0);
  EXPECT_EQ(Aggr().FindCluster(b), 1);
  EXPECT_TRUE(b->aggrPresent);
  ExpectAt(ClusterOf(0).centre, -30, 0, 0, "cluster 0");
  EXPECT_FLOAT_EQ(ClusterOf(0).radius, 30.0f);
  // With b handed over, the centre is (90 + 100) / 2 = 95. Both clusters end with two records of
  // weight 1, so the move must take the weight out of one sum and add it to the other.
  ExpectAt(ClusterOf(1).centre, 95, 0, 0, "cluster 1");
  EXPECT_FLOAT_EQ(ClusterOf(0).Weight(), 2.0f);
  EXPECT_FLOAT_EQ(ClusterOf(1).Weight(), 2.0f);
}

TEST_F(AggrTest, InsertMergesTheClosestPairWhenTheRecordWouldWidenItsCluster) {
  // The new record lies 300 m from cluster 2. A battle radius of 1000 keeps that in reach, so the
  // choice falls between widening cluster 2 and merging a pair, not on taking an empty cluster at
  // once.
  SetBattleRadius(1000.0f);
  TargetInGroup *a = NewRecord(At(0), 1.0f);
  TargetInGroup *b = NewRecord(At(20), 1.0f);
  TargetInGroup *c = NewRecord(At(1000), 1.0f);
  Aggr().Add(0, a);
  Aggr().Add(1, b);
  Aggr().Add(2, c);
  // A record into an empty cluster widens it by the move of the centre
  // from 0: the radii are recomputed first.
  Aggr().Recompute();
  // Joining cluster 2 would reach 150 m; clusters 0 and 1 make one of
  // 10 m. Both hold one record: the second is emptied for the new one.
  TargetInGroup *d = NewRecord(At(1000, 300), 1.0f);
  Aggr().Insert(d);
  EXPECT_EQ(Aggr().FindCluster(d), 1);
  EXPECT_EQ(ClusterOf(1).records.Size(), 1);
  ExpectAt(ClusterOf(1).centre, 1000, 0, 300, "new cluster");
  EXPECT_FLOAT_EQ(ClusterOf(1).radius, 0.0f);
  // The emptied cluster must start afresh: the cost of b went along to cluster 0, and what remains
  // here is the weight of the new record alone.
  EXPECT_FLOAT_EQ(ClusterOf(1).unreportedCost, 1.0f);
  EXPECT_EQ(Aggr().FindCluster(b), 0);
  EXPECT_TRUE(b->aggrPresent);
  ExpectAt(ClusterOf(0).centre, 10, 0, 0, "merged");
  EXPECT_EQ(Aggr().FindCluster(c), 2);
}

TEST_F(AggrTest, UpdateCostMovesAPlacedRecordOrInsertsANewOne) {
  TargetInGroup *a = NewRecord(At(0), 1.0f);
  TargetInGroup *b = NewRecord(At(10), 1.0f);
  Aggr().Add(0, a);
  Aggr().Add(0, b);
  // Both records count as reported before the change, reportedCost 2 and unreportedCost 0, so the
  // shift between the two sums below comes from the update alone.
  Aggr().MarkAllReported();
  // Only the live position changes here. The cluster still remembers 10 in aggrPosition and has to
  // subtract the old weight at that place, the 1 x 10 in the sum below, or the centre would drift.
  b->position = At(20);
  // (3 x 20 + 2 x 5 - 1 x 10) / (3 + 2 - 1) = 15.
  group->GetTargetList().UpdateAggregatedCost(b, 3.0f);
  ExpectAt(ClusterOf(0).centre, 15, 0, 0, "centre");
  EXPECT_FLOAT_EQ(ClusterOf(0).radius, 15.0f);
  // The old weight 1 of b leaves the reported sum, 2 - 1 = 1, and its new weight 3 enters the
  // unreported one, since a changed cost is news to be told again.
  EXPECT_FLOAT_EQ(ClusterOf(0).reportedCost, 1.0f);
  EXPECT_FLOAT_EQ(ClusterOf(0).unreportedCost, 3.0f);
  EXPECT_FALSE(b->aggrIsReported);
  EXPECT_EQ(b->aggrGroupCost, 3.0f);
  ExpectAt(b->aggrPosition, 20, 0, 0, "aggrPosition");
  ExpectAt(b->posReported, 20, 0, 0, "posReported");
  EXPECT_EQ(b->timeReported.Ms(), Now);

  TargetInGroup *fresh = NewRecord(At(500), 1.0f);
  Aggr().UpdateCost(fresh, 2.0f);
  // An unplaced record takes the new cost before it is inserted, so it weighs 2 and not the 1 it
  // was created with. At 500 it is 485 m from cluster 0, hence the first empty cluster.
  EXPECT_EQ(fresh->aggrGroupCost, 2.0f);
  EXPECT_EQ(Aggr().FindCluster(fresh), 1);

  // The only record of a cluster down to 0: the centre is its position.
  Aggr().UpdateCost(fresh, 0.0f);
  ExpectAt(ClusterOf(1).centre, 500, 0, 0, "weightless");
}

// ---- regrouping ----

TEST_F(AggrTest, SplitSeparatesRecordsBeyondTheBattleRadius) {
  struct Case {
    float battleRadius;
    bool split;
  } cases[] = {{100.0f, true}, {400.0f, false}};
  // The two records are 300 m apart: more than 100, so they part, but less than 400, so they stay.
  // In both cases the request for a regroup is used up.
  for (const Case &c : cases) {
    SetBattleRadius(c.battleRadius);
    Aggr().ClearAll();
    TargetInGroup *a = NewRecord(At(0), 1.0f);
    TargetInGroup *b = NewRecord(At(300), 2.0f);
    Aggr().Add(0, a);
    Aggr().Add(0, b);
    Aggr().SetRegroup(true);
    Aggr().Split();
    EXPECT_FALSE(Aggr().GetRegroup());
    if (c.split) {
      // The later record stays; the earlier takes the first empty cluster.
      EXPECT_EQ(Aggr().FindCluster(b), 0);
      EXPECT_EQ(Aggr().FindCluster(a), 1);
      ExpectAt(ClusterOf(0).centre, 300, 0, 0, "cluster 0");
      EXPECT_FLOAT_EQ(ClusterOf(0).unreportedCost, 2.0f);
      ExpectAt(ClusterOf(1).centre, 0, 0, 0, "cluster 1");
      EXPECT_FLOAT_EQ(ClusterOf(1).unreportedCost, 1.0f);
      EXPECT_TRUE(a->aggrPresent && b->aggrPresent);
    } else {
      EXPECT_EQ(ClusterOf(0).records.Size(), 2) << c.battleRadius;
      EXPECT_TRUE(ClusterOf(1).IsEmpty());
    }
  }
}

TEST_F(AggrTest, SplitRedistributesTheRestAndRecomputes) {
  TargetInGroup *a = NewRecord(At(0), 1.0f);
  TargetInGroup *m = NewRecord(At(250), 1.0f);
  TargetInGroup *n = NewRecord(At(20), 1.0f);
  TargetInGroup *b = NewRecord(At(300), 1.0f);
  // All four go into cluster 0 in this order, so the outermost two, a and b, are the first and the
  // last added. m lies 50 m from b and n lies 20 m from a, which decides where the rest goes.
  for (TargetInGroup *r : {a, m, n, b}) Aggr().Add(0, r);
  Aggr().Split();
  EXPECT_EQ(Aggr().FindCluster(b), 0);
  EXPECT_EQ(Aggr().FindCluster(m), 0);
  EXPECT_EQ(Aggr().FindCluster(a), 1);
  EXPECT_EQ(Aggr().FindCluster(n), 1);
  ExpectAt(ClusterOf(0).centre, 275, 0, 0, "cluster 0");
  // The centres are (250 + 300) / 2 = 275 and (0 + 20) / 2 = 10, and the radii 25 and 10. They are
  // exact because the split ends in a recomputation, not in the widening that Add does.
  EXPECT_FLOAT_EQ(ClusterOf(0).radius, 25.0f);
  ExpectAt(ClusterOf(1).centre, 10, 0, 0, "cluster 1");
  EXPECT_FLOAT_EQ(ClusterOf(1).radius, 10.0f);
}

TEST_F(AggrTest, RecomputeSumsCostsAndTakesTheWeightedCentreAndHorizontalRadius) {
  TargetInGroup *a = NewRecord(At(0), 1.0f);
  TargetInGroup *b = NewRecord(Vector3P(30, 60, 0), 2.0f);
  Aggr().Add(1, a);
  Aggr().Add(1, b);
  // Setting the flag directly bypasses the sums, and the next lines spoil a radius, a cost and a
  // centre on purpose. Recompute has to derive the values from the records and not adjust the old
  // ones.
  a->aggrIsReported = true;
  Aggr().GetCluster(1).radius = 999.0f;
  Aggr().GetCluster(3).reportedCost = 5.0f;
  Aggr().GetCluster(3).centre = At(42);
  Aggr().Recompute();
  EXPECT_FLOAT_EQ(ClusterOf(1).reportedCost, 1.0f);
  EXPECT_FLOAT_EQ(ClusterOf(1).unreportedCost, 2.0f);
  // Weights 1 and 2 give 2 x 30 / 3 = 20 and 2 x 60 / 3 = 40: the height takes part in the centre
  // though not in the radius.
  ExpectAt(ClusterOf(1).centre, 20, 40, 0, "centre");
  // The height does not count: 20 m to the record at the origin.
  EXPECT_FLOAT_EQ(ClusterOf(1).radius, 20.0f);
  // An empty cluster keeps its centre and loses its costs.
  EXPECT_FLOAT_EQ(ClusterOf(3).reportedCost, 0.0f);
  ExpectAt(ClusterOf(3).centre, 42, 0, 0, "empty");

  // Records of weight 0 only: a centre at 0, not 0 / 0.
  Aggr().ClearAll();
  Aggr().Add(0, NewRecord(At(10), 0.0f));
  Aggr().Recompute();
  EXPECT_FALSE(std::isnan(ClusterOf(0).centre.X()));
}

TEST_F(AggrTest, GlobalUpdateRefreshesRemovesNonEnemiesAndSplitsOnRequest) {
  TargetInGroup *a = NewRecord(At(0), 1.0f);
  TargetInGroup *b = NewRecord(At(300), 1.0f);
  TargetInGroup *friendRecord = NewRecord(At(5), 1.0f);
  friendRecord->side = TWest;
  for (TargetInGroup *r : {a, b, friendRecord}) Aggr().Add(0, r);
  Aggr().GlobalUpdate(group);
  EXPECT_EQ(group->referenceRefreshes, 1);
  EXPECT_EQ(Aggr().FindCluster(friendRecord), -1);
  EXPECT_EQ(ClusterOf(0).records.Size(), 2);
  // The friend at 5 is gone before the centre is taken: (0 + 300) / 2 = 150. The remaining two lie
  // beyond the battle radius from each other, yet they stay together because no regroup was asked
  // for.
  ExpectAt(ClusterOf(0).centre, 150, 0, 0, "recomputed");

  Aggr().SetRegroup(true);
  Aggr().GlobalUpdate(group);
  EXPECT_FALSE(Aggr().GetRegroup());
  EXPECT_NE(Aggr().FindCluster(a), Aggr().FindCluster(b));
}

TEST_F(AggrTest, RemoveNonEnemiesAndMarkAllReported) {
  TargetInGroup *enemy = NewRecord(At(0), 1.0f);
  TargetInGroup *friendRecord = NewRecord(At(1), 1.0f);
  friendRecord->side = TWest;
  TargetInGroup *gone = NewRecord(At(2), 1.0f);
  for (TargetInGroup *r : {enemy, friendRecord, gone}) Aggr().Add(0, r);
  Aggr().Add(2, NewRecord(At(500), 0.5f));
  // The entity is destroyed with this last strong reference. The record survives and answers null
  // from then on, which is how a vanished target shows itself.
  entities[2] = nullptr;
  ASSERT_EQ(gone->GetEntity(), nullptr);
  Aggr().RemoveNonEnemies(group);
  EXPECT_EQ(ClusterOf(0).records.Size(), 1);
  EXPECT_EQ(Aggr().FindCluster(enemy), 0);
  EXPECT_FALSE(friendRecord->aggrPresent);
  EXPECT_FALSE(gone->aggrPresent);

  EXPECT_TRUE(Aggr().AnyUnreported());
  Aggr().MarkAllReported();
  EXPECT_FALSE(Aggr().AnyUnreported());
  EXPECT_FLOAT_EQ(ClusterOf(0).reportedCost, 1.0f);
  EXPECT_FLOAT_EQ(ClusterOf(2).reportedCost, 0.5f);
  EXPECT_TRUE(enemy->aggrIsReported);

  // Without a centre nothing is held for friendly.
  Ref<AIGroup> lone = new AIGroup;
  // The record removed above for its side is put back and now stays, because friendship is a
  // matter of the centre and this group has none.
  Aggr().Add(1, friendRecord);
  Aggr().RemoveNonEnemies(lone);
  EXPECT_EQ(Aggr().FindCluster(friendRecord), 1);
}

// ---- reports ----

TEST_F(AggrTest, ReportFactorsDropWithTheReportStep) {
  struct Case {
    const char *name;
    float reported, unreported;
    int sentAt; // the Report call that sends the cluster
  } cases[] = {
      {"1.2 / 0.4 = 3", 0.0f, 1.2f, 1},
      {"1.0 / 0.4 = 2.5", 0.0f, 1.0f, 2},
      {"1.5 / 1", 1.0f, 0.5f, 2},
  };
  // The ratio is (reported + unreported) / reported, with the empty-group cost 0.4 as divisor when
  // nothing was reported. The first call starts at factor 3.0. If cluster 0 fails it, the step
  // moves on once for it and once for each of the three empty clusters, to 4, where the factor is
  // 1.3. The second call therefore passes both 2.5 and 1.5.
  for (const Case &c : cases) {
    // The report step carries over between reports: a fresh aggregate.
    AggregatedTargets aggr;
    group->reports.clear();
    aggr.Report(group); // nothing unreported: the step stays
    EXPECT_EQ(aggr.GetReportStep(), 0);
    if (c.reported > 0) {
      aggr.Add(0, NewRecord(At(0), c.reported, units[0]));
      // Only what is added after this call counts as unreported, which sets up the ratio (1 + 0.5)
      // / 1.
      aggr.MarkAllReported();
    }
    TargetInGroup *fresh = NewRecord(At(1), c.unreported, units[0]);
    aggr.Add(0, fresh);
    aggr.Report(group);
    if (c.sentAt == 1) {
      EXPECT_EQ(Reports().size(), 1u) << c.name;
      EXPECT_EQ(aggr.GetReportStep(), 3) << c.name; // reset, then past the empty clusters
    } else {
      EXPECT_EQ(Reports().size(), 0u) << c.name;
      EXPECT_EQ(aggr.GetReportStep(), 4) << c.name;
      aggr.Report(group);
      EXPECT_EQ(Reports().size(), 1u) << c.name;
    }
    EXPECT_TRUE(fresh->aggrIsReported) << c.name;
    EXPECT_FLOAT_EQ(aggr.GetCluster(0).reportedCost, c.reported + c.unreported) << c.name;
    EXPECT_FLOAT_EQ(aggr.GetCluster(0).unreportedCost, 0.0f) << c.name;
    aggr.ClearAll();
  }
}

TEST_F(AggrTest, ReportsGoOutPerReporterInUnitIdOrder) {
  TargetInGroup *r1 = NewRecord(At(0), 1.0f, units[1]);
  TargetInGroup *r2 = NewRecord(At(1), 1.0f, units[0]);
  TargetInGroup *r3 = NewRecord(At(2), 1.0f, units[1]);
  for (TargetInGroup *r : {r1, r2, r3}) Aggr().Add(0, r);
  // The total of 3 stands against 0.4 at first. After the run of units[0] one unit of cost is
  // reported, and 3 / 1 = 3.0 still reaches the factor 3.0, so units[1] speaks as well. A heavier
  // r2 would hold the second run back.
  Aggr().Report(group);
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0].from.GetRef(), units[0].GetRef());
  ASSERT_EQ(Reports()[0].records.size(), 1u);
  EXPECT_EQ(Reports()[0].records[0].GetRef(), r2);
  EXPECT_EQ(Reports()[1].from.GetRef(), units[1].GetRef());
  ASSERT_EQ(Reports()[1].records.size(), 2u);
  // Within one reporter the records keep the order in which the cluster held them, although r2
  // stood between them.
  EXPECT_EQ(Reports()[1].records[0].GetRef(), r1);
  EXPECT_EQ(Reports()[1].records[1].GetRef(), r3);
}

TEST_F(AggrTest, CandidatesWithoutReporterTakeTheLastCollectedOne) {
  TargetInGroup *r0 = NewRecord(At(0), 1.0f, units[0]);
  TargetInGroup *r1 = NewRecord(At(1), 1.0f);
  TargetInGroup *r2 = NewRecord(At(2), 1.0f, units[1]);
  TargetInGroup *r3 = NewRecord(At(3), 1.0f);
  for (TargetInGroup *r : {r0, r1, r2, r3}) Aggr().Add(0, r);
  // The reporter is not the one of the record before: r1 follows units[0] but goes to units[1],
  // the last reporter found over the whole cluster. After the first run 4 / 1 is above 3.0, so the
  // second run follows in the same call.
  Aggr().Report(group);
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0].records.size(), 1u);
  EXPECT_EQ(Reports()[1].from.GetRef(), units[1].GetRef());
  ASSERT_EQ(Reports()[1].records.size(), 3u);
  EXPECT_EQ(Reports()[1].records[0].GetRef(), r1);
  EXPECT_EQ(Reports()[1].records[1].GetRef(), r2);
  EXPECT_EQ(Reports()[1].records[2].GetRef(), r3);
}

TEST_F(AggrTest, WithoutAnyReporterTheFirstAliveUnitOfAnySlotReports) {
  // Slots: empty, a dead unit, an alive one. Two units are counted; the
  // alive one sits past the first two slots and is found all the same.
  Ref<AggrGroup> other = new AggrGroup;
  ASSERT_TRUE(west->AddGroup(other, 2));
  Ref<AIBrain> dead = new AIBrain, alive = new AIBrain;
  dead->SetLifeState(LifeDead);
  // The dead unit is needed for the count: a group with fewer than two units reports nothing, and
  // the dead one still counts while it holds its slot.
  other->SetUnit(1, dead);
  other->SetUnit(2, alive);
  ASSERT_EQ(other->CountUnits(), 2);
  AggregatedTargets &aggr = other->GetTargetList().GetAggregatedTargets();
  aggr.Add(0, NewRecord(At(0), 2.0f));
  aggr.Report(other);
  ASSERT_EQ(other->reports.size(), 1u);
  EXPECT_EQ(other->reports[0].from.GetRef(), alive.GetRef());

  // With no alive unit the cluster is skipped.
  aggr.ClearAll();
  other->reports.clear();
  alive->SetLifeState(LifeDead);
  TargetInGroup *waiting = NewRecord(At(0), 2.0f);
  aggr.Add(0, waiting);
  aggr.Report(other);
  EXPECT_TRUE(other->reports.empty());
  // The record stays unreported, so its cost is not lost and can go out once somebody is able to
  // speak.
  EXPECT_FALSE(waiting->aggrIsReported);
  aggr.ClearAll();
  west->RemoveGroup(other);
}

TEST_F(AggrTest, RunsStopWhenTheRatioFallsBelowTheFactor) {
  // After unit 1's run 3 / 2 = 1.5 is below 3.0: unit 2 waits.
  TargetInGroup *heavy = NewRecord(At(0), 2.0f, units[0]);
  TargetInGroup *light = NewRecord(At(1), 1.0f, units[1]);
  Aggr().Add(0, heavy);
  Aggr().Add(0, light);
  Aggr().Report(group);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].from.GetRef(), units[0].GetRef());
  EXPECT_TRUE(heavy->aggrIsReported);
  EXPECT_FALSE(light->aggrIsReported);
  EXPECT_FLOAT_EQ(ClusterOf(0).unreportedCost, 1.0f);
}

TEST_F(AggrTest, ReportRemovesFriendsAndGoneRecordsAndSkipsThoseWithoutAModel) {
  TargetInGroup *friendRecord = NewRecord(At(0), 1.0f, units[0]);
  friendRecord->side = TWest;
  TargetInGroup *gone = NewRecord(At(1), 1.0f, units[0]);
  TargetInGroup *modelless = NewRecord(At(2), 1.0f, units[0], false);
  TargetInGroup *seen = NewRecord(At(3), 1.0f, units[0]);
  for (TargetInGroup *r : {friendRecord, gone, modelless, seen}) Aggr().Add(0, r);
  // Index 1 is the entity of the record gone, the second one created. The friend and this one
  // leave their cluster during the report, while the record without a model is merely passed over.
  entities[1] = nullptr;
  Aggr().Report(group);
  EXPECT_EQ(Aggr().FindCluster(friendRecord), -1);
  EXPECT_EQ(Aggr().FindCluster(gone), -1);
  EXPECT_EQ(Aggr().FindCluster(modelless), 0);
  EXPECT_FALSE(modelless->aggrIsReported);
  ASSERT_EQ(Reports().size(), 1u);
  ASSERT_EQ(Reports()[0].records.size(), 1u);
  EXPECT_EQ(Reports()[0].records[0].GetRef(), seen);

  // A group of one unit reports nothing.
  group->reports.clear();
  // A cost of 5 would give 5 / 0.4 = 12.5, far above any factor, so the lack of a second unit is
  // what silences the group.
  Aggr().Add(1, NewRecord(At(900), 5.0f, units[0]));
  group->RemoveUnit(units[1]);
  Aggr().Report(group);
  EXPECT_TRUE(Reports().empty());
}

// ---- the group's step ----

TEST_F(AggrTest, TickReportsAndRegroupsOnTimeAndClearsOnceForALoneUnit) {
  TargetInGroup *record = NewRecord(At(0), 1.2f, units[0]);
  Aggr().Add(0, record);
  // The seed makes the random part of the global update time repeatable. The copy draws the same
  // first number without advancing the real generator, so the expected spread is known before Tick
  // draws it.
  GRandGen = RandomGenerator(0, 12345);
  RandomGenerator copy = GRandGen;
  const int spread = RoundToInt(1000.0f * copy.NextFloat());
  // On the first step both the report and the regrouping are due. The cost 1.2 / 0.4 = 3 meets the
  // first factor, so this one call has to produce the report.
  Aggr().Tick(group);
  EXPECT_EQ(Aggr().GetReportTime().Ms(), Now + 1000);
  EXPECT_EQ(Aggr().GetGlobalUpdateTime().Ms(), Now + 7000 + spread);
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_EQ(group->referenceRefreshes, 1);
  EXPECT_FALSE(Aggr().IsFinished());

  // Not due yet: nothing runs.
  Glob().time = Now + 999;
  Aggr().Add(1, NewRecord(At(900), 5.0f, units[0]));
  Aggr().Tick(group);
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_EQ(group->referenceRefreshes, 1);

  // The second unit dies and leaves the group: one clearing.
  units[1]->SetLifeState(LifeDead);
  group->RemoveUnit(units[1]);
  // The clock still stands before both due times: the clearing for a lone unit does not wait for
  // them. A record placed afterwards survives the next Tick, which shows that the clearing is done
  // once and guarded by the finished flag.
  Aggr().Tick(group);
  EXPECT_TRUE(Aggr().IsFinished());
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(ClusterOf(k).IsEmpty()) << k;
  EXPECT_FALSE(record->aggrPresent);
  Aggr().Add(2, NewRecord(At(50), 1.0f));
  Aggr().Tick(group);
  EXPECT_EQ(ClusterOf(2).records.Size(), 1);
  EXPECT_EQ(Reports().size(), 1u);
}

// ---- saved state ----

class GroupHolder : public SerializeClass {
public:
  explicit GroupHolder(AIGroup *group) : group(group) {}
  // Forwards to the group's target list, so that the text helpers, which work on a serializable
  // object, save and load the list and its clusters without the rest of the group.
  LSError Serialize(ParamArchive &ar) override { return group->SerializeTargetList(ar); }
  AIGroup *group;
};

using aitest::SaveText;
using aitest::LoadText;
using aitest::Replaced;

int Occurrences(const std::string &text, const std::string &what) {
  int count = 0;
  // The search resumes one character after each hit, so overlapping matches would be counted too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class AggrSaveTest : public AggrTest {
public:
  // Three enemy records in the list: two in cluster 0, one in cluster 2.
  void Fill() {
    const Vector3P positions[3] = {At(0), At(20), At(600)};
    const float weights[3] = {1.0f, 3.0f, 2.0f};
    for (int i = 0; i < 3; ++i) {
      TargetInGroup *record = NewRecord(positions[i], weights[i]);
      record->isKnown = true;
      entities[i]->SetVehicleId(i + 1);
      world.objects.push_back(entities[i]);
      group->GetTargetList().Add(west, record);
    }
    Aggr().Add(0, records[0]);
    Aggr().Add(0, records[1]);
    Aggr().Add(2, records[2]);
    records[0]->aggrIsReported = true;
    Aggr().Recompute();
    Aggr().Tick(group);
  }
};

TEST_F(AggrSaveTest, RoundTripRestoresTheClustersThroughTheRegrouping) {
  Fill();
  GroupHolder holder(group);
  const std::string text = SaveText(holder);
  EXPECT_NE(text.find("class TargetGroup"), std::string::npos) << text;
  EXPECT_NE(text.find("items=4;"), std::string::npos) << text;
  // All four clusters are counted in items, but a body is written just for the two that hold
  // records.
  EXPECT_EQ(Occurrences(text, "class AggrGroup"), 2) << text;
  EXPECT_NE(text.find("ReportTime="), std::string::npos) << text;
  EXPECT_NE(text.find("GlobalUpdateTime="), std::string::npos) << text;
  EXPECT_NE(text.find("Finished=0;"), std::string::npos) << text;

  AggregatedTargets::Cluster saved[4];
  // The copies hold references to the old records, so these outlive the Clear below. Loading
  // creates new records, which is why the comparison goes by the object behind each record and not
  // by the record itself.
  for (int k = 0; k < 4; ++k) saved[k] = ClusterOf(k);
  const Time reportTime = Aggr().GetReportTime(), updateTime = Aggr().GetGlobalUpdateTime();

  group->GetTargetList().Clear();
  ASSERT_EQ(LoadText(text, holder), LSOK) << text;
  TargetListInGroup &list = group->GetTargetList();
  ASSERT_EQ(list.Count(), 3);
  for (int k = 0; k < 4; ++k) {
    const AggregatedTargets::Cluster &c = ClusterOf(k);
    ASSERT_EQ(c.records.Size(), saved[k].records.Size()) << k;
    for (int i = 0; i < c.records.Size(); ++i) {
      // The references name the loaded records of the list.
      EXPECT_GE(list.IndexOf(c.records[i]), 0) << k;
      EXPECT_EQ(c.records[i]->GetObject(), saved[k].records[i]->GetObject()) << k;
      EXPECT_TRUE(c.records[i]->aggrPresent);
    }
    EXPECT_FLOAT_EQ(c.reportedCost, saved[k].reportedCost) << k;
    EXPECT_FLOAT_EQ(c.unreportedCost, saved[k].unreportedCost) << k;
    ExpectAt(c.centre, saved[k].centre.X(), saved[k].centre.Y(), saved[k].centre.Z(), "centre");
    EXPECT_FLOAT_EQ(c.radius, saved[k].radius) << k;
  }
  EXPECT_EQ(Aggr().GetReportTime().Ms(), reportTime.Ms());
  EXPECT_EQ(Aggr().GetGlobalUpdateTime().Ms(), updateTime.Ms());
  EXPECT_FALSE(Aggr().IsFinished());
}

TEST_F(AggrSaveTest, AFinishedListWritesNoFinishedAndLoadsItAsTheDefault) {
  Fill();
  group->RemoveUnit(units[1]);
  Aggr().Tick(group);
  ASSERT_TRUE(Aggr().IsFinished());
  GroupHolder holder(group);
  const std::string text = SaveText(holder);
  EXPECT_EQ(text.find("Finished"), std::string::npos) << text;
  EXPECT_EQ(text.find("class AggrGroup"), std::string::npos) << text;
  group->GetTargetList().Clear();
  // Loading this altered text first turns the flag to false. Without that step the flag could
  // still be true from the Tick above, and the second load would prove nothing about the default.
  const std::string unfinished = Replaced(text, "ReportTime=", "Finished=0;ReportTime=");
  ASSERT_EQ(LoadText(unfinished, holder), LSOK);
  EXPECT_FALSE(Aggr().IsFinished());
  ASSERT_EQ(LoadText(text, holder), LSOK);
  EXPECT_TRUE(Aggr().IsFinished());
}

TEST_F(AggrSaveTest, CountsAndReferencesFromTheSaveAreBounded) {
  Fill();
  GroupHolder holder(group);
  const std::string text = SaveText(holder);
  // The cluster count: above four the load fails.
  group->GetTargetList().Clear();
  // A count above the fixed four must be refused outright, since there is no cluster to receive a
  // fifth item.
  EXPECT_EQ(LoadText(Replaced(text, "items=4;", "items=5;"), holder), LSNoEntry);
  EXPECT_TRUE(lines.Has("Error in statement: _aggrTargets.Serialize(ar)"));

  // References that name no record of this list are dropped.
  struct Case {
    const char *name;
    std::string from, to;
  } cases[] = {
      {"index past the list", "index=2;", "index=99;"},
      {"another group", "idGroup=1;", "idGroup=7;"},
  };
  for (const Case &c : cases) {
    // The reference of the record in cluster 2.
    const size_t group0 = text.find("class TargetGroup");
    ASSERT_NE(group0, std::string::npos);
    const size_t cluster2 = text.find("class Item2", group0);
    ASSERT_NE(cluster2, std::string::npos);
    std::string changed = text;
    const size_t at = changed.find(c.from, cluster2);
    ASSERT_NE(at, std::string::npos) << c.name;
    changed.replace(at, c.from.size(), c.to);
    group->GetTargetList().Clear();
    // A bad reference costs its own record and not the load: the call succeeds, cluster 0 keeps
    // both of its records, and no null is left in a cluster.
    ASSERT_EQ(LoadText(changed, holder), LSOK) << c.name;
    EXPECT_EQ(ClusterOf(0).records.Size(), 2) << c.name;
    EXPECT_TRUE(ClusterOf(2).IsEmpty()) << c.name;
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < ClusterOf(k).records.Size(); ++i) EXPECT_NE(ClusterOf(k).records[i].GetRef(), nullptr);
  }

  // Another group's list: the references name records it does not hold.
  Ref<AggrGroup> other = new AggrGroup;
  ASSERT_TRUE(west->AddGroup(other, 2));
  group->GetTargetList().Clear();
  GroupHolder first(group);
  // The list is loaded into its own group first, so that the references, which carry idGroup=1, do
  // lead to existing records. They are then refused for the other group because its own list does
  // not hold them.
  ASSERT_EQ(LoadText(text, first), LSOK);
  GroupHolder second(other);
  ASSERT_EQ(LoadText(text, second), LSOK);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(other->GetTargetList().GetAggregatedTargets().GetCluster(k).IsEmpty()) << k;
  other->GetTargetList().Clear();
  west->RemoveGroup(other);
}

// ---- settings ----

TEST(AggrSettings, ReportSettingsTakeTheirDefaultsWhenMissingOrEmpty) {
  struct Case {
    const char *text;
    std::vector<float> factors;
    float cost;
  } cases[] = {
      {"", {3.0f, 2.5f, 2.0f, 1.6f, 1.3f}, 0.4f},
      {"ReportTargetsChangeFactors[]={};", {3.0f, 2.5f, 2.0f, 1.6f, 1.3f}, 0.4f},
      {"ReportTargetsChangeFactors[]={2.0};ReportTargetsEmptyGroupCost=0.5;", {2.0f}, 0.5f},
  };
  for (const Case &c : cases) {
    Config config(c.text);
    ASSERT_TRUE(config.ok) << c.text;
    World::LoadReportTargetsSettings(config.file);
    const ReportTargetsSettings &settings = GReportTargetsSettings();
    ASSERT_EQ(settings.changeFactors.Size(), int(c.factors.size())) << c.text;
    for (size_t i = 0; i < c.factors.size(); ++i) EXPECT_EQ(settings.changeFactors[int(i)], c.factors[i]) << c.text;
    EXPECT_FLOAT_EQ(settings.emptyGroupCost, c.cost) << c.text;
  }
  GReportTargetsSettings().SetDefaults();
}

TEST_F(AggrTest, OneChangeFactorServesEveryReportStep) {
  Config config("ReportTargetsChangeFactors[]={2.0};");
  ASSERT_TRUE(config.ok);
  World::LoadReportTargetsSettings(config.file);
  // 0.7 / 0.4 = 1.75 stays below 2.0 however often it is asked; 0.8
  // reaches it.
  TargetInGroup *low = NewRecord(At(0), 0.7f, units[0]);
  Aggr().Add(0, low);
  // Six calls take the step beyond the single factor and beyond the length of the default list
  // too. The one factor has to serve for all of them, not an element past its end.
  for (int i = 0; i < 6; ++i) Aggr().Report(group);
  EXPECT_TRUE(Reports().empty());
  // The record is already placed, so its cost changes from 0.7 to 0.8 where it stands, and 0.8 /
  // 0.4 = 2.0 reaches the factor: equality is enough.
  Aggr().UpdateCost(low, 0.8f);
  Aggr().Report(group);
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(AggrTest, TheBattleRadiusIsThatOfTheMostImportantMatchingEntry) {
  // Both entries match Tank, and the importance 3 beats 1, so the radius is 400 and not the
  // smaller 50. A type without an entry, and a null type, get a radius of 1.
  LoadMarked(
      "class CfgMarkedTargets {"
      " class Wide { type=\"Tank\"; importance=3; battleRadius=400; farRadius=1000; };"
      " class Narrow { type=\"Tank\"; importance=1; battleRadius=50; farRadius=1000; }; };");
  Ref<AggrType> other = new AggrType("Other");
  EXPECT_EQ(world.GetMarkedTargetBattleRadius(tank), 400.0f);
  EXPECT_EQ(world.GetMarkedTargetImportance(tank), 3.0f);
  EXPECT_EQ(world.GetMarkedTargetBattleRadius(other), 1.0f);
  EXPECT_EQ(world.GetMarkedTargetBattleRadius(nullptr), 1.0f);
}

} // namespace
} // namespace aggrtargetstest

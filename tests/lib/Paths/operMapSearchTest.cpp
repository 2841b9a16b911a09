// The operative map's fields and search on a flat world of 8 x 8 squares of
// 32 m (cells of 1 m) at 10 m: cell costs, move costs, neighbours, the
// estimate and the estimate cost per cell, a whole search, the entries of
// the land squares and the ready test. The unit is a vehicle in combat
// mode 2 with the test type unless a case says otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "El/Multicore/jobs.hpp"
#include "lib/AI/lockCache.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/world.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "tests/lib/Paths/operMapFixtures.hpp"
#include "tests/lib/Paths/operMapSearchFixtures.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"

namespace opersearchtest {

namespace {

// A suppression field of one value everywhere.
class FlatSuppression : public SuppressField {
public:
  // Stands in for real fire: the value does not depend on the cell or on the weights, so the cost
  // it adds is known exactly.
  FlatSuppression(int x, int z, float value) : SuppressField(x, z), _value(value) {}
  void RemoveSource(const Object *) override {}
  float GetValue(int, int, const SuppressWeights &) const override { return _value; }

private:
  float _value;
};

// A world that reports land squares ready by a rule of the test.
class ReadyWorld : public World {
public:
  bool AreLandSquaresReady(const Vector3P &position, int squares) const override {
    asked.push_back(position);
    return ready;
  }
  bool ready = true;
  mutable std::vector<Vector3P> asked;
};

// A map whose job body reads the costs of the listed cells on the job
// thread.
class JobMap : public OperMap {
public:
  using OperMap::OperMap;
  bool Run() override {
    ASONode node;
    node._key = ASOField(40, 40, 0);
    ready = ASOReadyFunction().IsReady(node, Context());
    for (const auto &[x, z] : cells) costs.push_back(GetCellCost(x, z, true, false, false));
    // False while a square is still requested, which leaves the job interrupted instead of
    // finished.
    return GetRequest() == RequestNone;
  }
  std::vector<std::pair<int, int>> cells;
  std::vector<OperCost> costs;
  bool ready = false;
};

// Runs the job on a thread of its own until it stops.
void RunOnJobThread(Job &job) {
  JobQueue queue;
  Ref<JobManagerThread> thread = new JobManagerThread;
  ASSERT_TRUE(thread->Start(0, &queue));
  {
    std::lock_guard<CriticalSection> guard(queue.Lock());
    queue.Push(&job);
  }
  // Polls for about two seconds at most, so a job that hangs does not hold up the wait forever. An
  // interrupted job ends the wait too.
  for (int i = 0; i < 2000 && (job.GetState() == Job::StateNew || job.GetState() == Job::StateQueued ||
                                job.GetState() == Job::StateRunning);
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  thread->Stop();
}

} // namespace

// No square is owned at the start: a test owns the squares whose cells it sets, and others are
// built from the land when they are needed. The world is held by pointer so that a test can
// replace it with one of another terrain.
class OperSearchTest : public ::testing::Test {
protected:
  OperSearchTest() : world(std::make_unique<OperSearchScope>()) {}
  OperMap &Map() { return *world->map; }
  TestVehicleType &Type() { return *world->type; }
  std::unique_ptr<OperSearchScope> world;
};

// ---- cell costs ----

TEST_F(OperSearchTest, CellCostsReadTheLayerOfTheUnitTimesTheBaseAndAreClamped) {
  world->Own(0, 0);
  // This value leaves the vehicle's kind at 0, cost 2, and gives the soldier kind 1, cost 4, so
  // the two layers can be told apart.
  world->SetCell(3, 4, 0x0080);
  world->SetCell(5, 5, OperKindObstacle);
  // The base is written to _costSecond and counts only with useCostB: 2 x 3 = 6, but 2 without it.
  // For the obstacle 1e30 x 2 is clamped back to 1e30.
  const struct {
    int x, z;
    bool soldier, useCostB;
    float base;
    float first, second;
  } cases[] = {
      {3, 4, false, false, 1, 2, 2},
      {3, 4, true, false, 1, 4, 4},
      {3, 4, false, true, 3, 6, 6},
      {3, 4, false, false, 3, 2, 2}, // costC stays 1
      {5, 5, false, true, 2, 1e30f, 1e30f},
  };
  for (const auto &c : cases) {
    OperFieldEntry *entry = Map().Lists().FindField(0, 0);
    entry->_costSecond = c.base;
    const OperCost cost = Map().GetCellCost(c.x, c.z, true, world->type.GetRef(), 2, c.soldier, false, c.useCostB);
    EXPECT_EQ(cost.first, c.first) << c.x << " " << c.soldier << " " << c.base;
    EXPECT_EQ(cost.second, c.second) << c.x << " " << c.soldier << " " << c.base;
  }
}

TEST_F(OperSearchTest, LocksMakeACellImpassableAndSuppressionRaisesTheFirstCostOnly) {
  world->Own(0, 0);
  OperFieldEntry *entry = Map().Lists().FindField(0, 0);
  ASSERT_NE(entry->_locks.GetRef(), nullptr);
  // The third argument of GetCellCost turns the lock check on. With it the locked cell costs 1e30
  // in both parts, without it the cell's plain 2 is read.
  entry->_locks->Lock(2, 2, false, true);
  EXPECT_EQ(Map().GetCellCost(2, 2, true, false, false), OperCost(1e30f, 1e30f));
  EXPECT_EQ(Map().GetCellCost(2, 2, false, false, false), OperCost(2, 2));
  // Released again, or the suppression cases below would read an impassable cell.
  entry->_locks->Lock(2, 2, false, false);

  // The value is added, not multiplied: 2 + 0.25 in the first cost, and nothing when the
  // suppression flag is off.
  entry->_suppression = new FlatSuppression(0, 0, 0.25f);
  EXPECT_EQ(Map().GetCellCost(2, 2, true, true, false), OperCost(2.25f, 2));
  EXPECT_EQ(Map().GetCellCost(2, 2, true, false, false), OperCost(2, 2));
}

TEST_F(OperSearchTest, AMissingSquareIsBuiltOnTheMainThreadAndRequestedOnTheJobThread) {
  // Main thread: built with 0x55, the field is the cache's.
  EXPECT_EQ(Map().GetCellCost(70, 40, true, false, false), OperCost(2, 2));
  // Cell (70, 40) lies in square (70 / 32, 40 / 32) = (2, 1).
  OperFieldEntry *built = Map().Lists().FindField(2, 1);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->_field.GetRef(), world->land->GetOperCache()->FindField(2, 1));
  EXPECT_TRUE(built->_field->IsPrepared());
  EXPECT_EQ(built->_costSecond, 1.0f);

  // Job thread: the first missing square is requested, the second finds
  // the request pending and leaves it.
  JobMap job(false, world->land);
  job.SetVehType(world->type.GetRef());
  job.cells = {{40, 40}, {100, 100}};
  ReadyWorld refusing;
  refusing.ready = false;
  World *previous = GWorld;
  // The refusing world shows that readiness is not even asked on the job thread. It is a local
  // object, so the global pointer is put back as soon as the job has ended.
  GWorld = &refusing;
  RunOnJobThread(job);
  GWorld = previous;
  EXPECT_TRUE(job.ready) << "on the job thread every node passes";
  EXPECT_TRUE(refusing.asked.empty());
  ASSERT_EQ(job.costs.size(), 2u);
  // A missing square answers 0 and not 1e30 while its request is open, so the value means that the
  // cost is not known yet.
  EXPECT_EQ(job.costs[0], OperCost(0, 0));
  EXPECT_EQ(job.costs[1], OperCost(0, 0));
  // Follows from Run returning false with a request pending.
  EXPECT_EQ(job.GetState(), Job::StateInterrupted);
  EXPECT_TRUE(job.IsFieldRequested());
  // The request names square (1, 1) of the first cell; the second cell did not overwrite it with
  // (3, 3).
  EXPECT_EQ(job.RequestedX(), 1);
  EXPECT_EQ(job.RequestedZ(), 1);
  EXPECT_EQ(job.Lists().FieldCount(), 0) << "nothing is built on the job thread";
}

TEST_F(OperSearchTest, CellsOfSquaresNoTableCanHoldAreImpassable) {
  // The refusal must not leave an entry behind, which the count below checks.
  EXPECT_EQ(Map().GetCellCost(-1, 5, true, false, false), OperCost(1e30f, 1e30f));
  EXPECT_EQ(Map().Lists().FieldCount(), 0);
}

// ---- move costs ----

TEST_F(OperSearchTest, CellStepsCostTheMeanOfTheCellsTimesTheSlopeAndTurns) {
  // The old world has to go before the new one is made. A scope remembers the current GLandscape
  // and restores it when destroyed, so if both lived at once, destroying the old one would point
  // GLandscape away from the new land.
  world.reset();
  world = std::make_unique<OperSearchScope>([](int x, int z) { return z >= 16 ? 10.0f + 0.6f * float(x) : 10.0f; });
  world->Own(0, 0);
  world->SetCell(2, 1, 1);
  world->SetCell(2, 2, 1);
  ASOCostFunctions costs(&Map());
  // The step from cost 2 to cost 4 takes the mean, 3, times the length: 3 straight and 3 x 1.4142
  // = 4.2426 diagonally. On the slope the gradient of 0.6 is above 0.5, so the factor 3 turns 2
  // into 6. The last case stands on the same slope but moves along z, where the ground is level,
  // and pays the plain 2.
  const struct {
    ASOField from, to;
    float cost;
  } cases[] = {
      {ASOField(1, 1, 192), ASOField(2, 1, 192), 3.0f},
      {ASOField(1, 1, 160), ASOField(2, 2, 160), 4.2426405f},
      // Terrain rising 0.6 m per metre along x.
      {ASOField(3, 20, 192), ASOField(4, 20, 192), 6.0f},
      {ASOField(3, 20, 0), ASOField(3, 19, 0), 2.0f},
  };
  for (const auto &c : cases) {
    // Cost writes the turn byte and the auxiliary into the destination key, so it works on a copy
    // of the constant case.
    ASOField to = c.to;
    EXPECT_FLOAT_EQ(costs.Cost(c.from, to), c.cost) << c.to._first << " " << c.to._second;
  }
  EXPECT_TRUE(Type().calls.empty()) << "no turn, no turn byte: no turn cost";

  // A quarter turn to the left: the cost for t = 64, and the type's turn byte.
  Type().outTurnByte = 9;
  // Headings 128 to 192 differ by 64, which costs 64 x 0.01 = 0.64 on top of the mean of 3. The
  // turn byte 5 of the start is passed to the type, and the 9 it answers ends up in the
  // destination.
  ASOField from(1, 1, 128), to(2, 1, 192);
  from._turn = 5;
  EXPECT_FLOAT_EQ(costs.Cost(from, to), 3.0f + 0.64f);
  ASSERT_EQ(Type().calls.size(), 1u);
  EXPECT_EQ(Type().calls[0].turn, 64);
  EXPECT_EQ(Type().calls[0].turnByte, 5.0f);
  EXPECT_EQ(to._turn, 9);
}

TEST_F(OperSearchTest, MovesWithoutContextAreImpassableAndTheAuxiliaryStartsAtZero) {
  world->Own(0, 0);
  ASOCostFunctions costs(&Map());
  ASOField start(1, 1, 192);
  ASSERT_FALSE(start.IsAuxSet());
  ASOField next(2, 1, 192), last(3, 1, 192);
  costs.Cost(start, next);
  // The auxiliary is a running sum along the path: 2 after the first step and 4 after the second,
  // since Cost reads it from the key it starts at.
  EXPECT_EQ(next._aux, 2.0f) << "a start without auxiliary counts as 0";
  costs.Cost(next, last);
  EXPECT_EQ(last._aux, 4.0f);

  // A default key is an error node. It makes the move impassable on either side, and so does a map
  // without a vehicle type.
  ASOField error;
  ASOField cell(1, 1, 0);
  EXPECT_EQ(costs.Cost(error, cell), 1e30f);
  EXPECT_EQ(costs.Cost(cell, error), 1e30f);
  Map().SetVehType(nullptr);
  EXPECT_EQ(costs.Cost(start, next), 1e30f);
}

TEST_F(OperSearchTest, RoadStepsCostTheirLengthAtTheRoadFactorAndQuarterTheTurn) {
  world->Own(0, 0);
  const Vector3P points[2] = {Vector3P(5.5f, 10, 5.5f), Vector3P(15.5f, 10, 5.5f)};
  // No link is given, so the map knows the two points and their positions but no road object
  // behind them.
  ASSERT_EQ(Map().Lists().AddRoad(nullptr, false, points, 2), 0);
  ASOCostFunctions costs(&Map());
  ASOField a(NTRoad, 0, 0, 192), b(NTRoad, 0, 1, 192);
  // 10 m at 0.1 s/m and the road factor 0.5 give 0.5.
  EXPECT_FLOAT_EQ(costs.Cost(a, b), 0.5f);
  EXPECT_FLOAT_EQ(b._aux, 0.5f);
  ASOField turned(NTRoad, 0, 0, 128), b2(NTRoad, 0, 1, 192);
  // The heading changes by 64, which would cost 0.64 between cells; between road points a quarter
  // of it counts, 0.16.
  EXPECT_FLOAT_EQ(costs.Cost(turned, b2), 0.5f + 0.64f * 0.25f);
  // To the cell under the point: the same length rule, no quarter.
  ASOField cell(15, 5, 128);
  EXPECT_FLOAT_EQ(costs.Cost(turned, cell), 0.5f + 0.0f);
}

TEST_F(OperSearchTest, ARoadDestinationAddsTheSuppressionOfItsElement) {
  world->Own(0, 0);
  Ref<LODShapeWithShadow> model = roadtest::RoadModel("road\\searchfire.p3d");
  const Vector3P points[2] = {Vector3P(5.5f, 10, 5.5f), Vector3P(15.5f, 10, 5.5f)};
  const int8_t dirs[2] = {RoadLink::DirBegin, RoadLink::DirEnd};
  RoadLink road(nullptr, model, MIdentity, points, dirs, 2);
  ASSERT_EQ(Map().Lists().AddRoad(&road, false, points, 2), 0);
  Ref<Object> shooter = new objlisttest::TestObject(nullptr, ObjectId::Vehicle(7));
  shooter->SetPosition(Vector3P(0, 11, 0));
  ASSERT_EQ(road.GetSuppression().AddSource(shooter, Vector3P(0, 11, 0), Vector3P(1, 0, 0), 10, 100), 0);
  // The total is weighted by shooter, so the shooter's id is entered here for its fire to count.
  Map().Weights().Add(shooter->GetObjectIdRaw(), 1000);
  const float total = road.GetSuppression().GetTotal(Map().Weights());
  // A total of 0 would let the checks below pass without showing anything.
  ASSERT_GT(total, 0.0f);
  ASOCostFunctions costs(&Map());
  ASOField a(NTRoad, 0, 0, 192), b(NTRoad, 0, 1, 192);
  EXPECT_FLOAT_EQ(costs.Cost(a, b), 0.5f + total);
  EXPECT_FLOAT_EQ(b._aux, 0.5f) << "suppression is in the first cost only";
  // From x = 15.5 to the cell's centre at 9.5 is 6 m, at 0.05 per metre 0.3. From there back to
  // 5.5 is 4 m, 0.2, and as that move ends on the road the suppression is added.
  ASOField cell(9, 5, 192), back(NTRoad, 0, 0, 192);
  EXPECT_FLOAT_EQ(costs.Cost(b, cell), 0.3f) << "a cell destination has none";
  EXPECT_FLOAT_EQ(costs.Cost(cell, back), 0.2f + total);
}

// Houses whose path points stand at world positions of the test.
class OperHouseSearchTest : public OperSearchTest {
protected:
  // The houses vector keeps the house referenced, so the returned reference stays good for the
  // test. The id is derived from the number of houses so far, which keeps the ids distinct.
  // Without paths the house gets a null paths type.
  operfieldtest::ListsHouse &House(const Vector3P &at, const std::vector<Vector3P> &points,
                                   const std::vector<int> &exits = {}, bool withPaths = true) {
    Ref<LODShapeWithShadow> model = operfieldtest::BoxModel({});
    model->_boundingSphere = 3;
    Ref<operfieldtest::ListsHouse> house = new operfieldtest::ListsHouse(
        model, 100 + int(houses.size()), withPaths ? new operfieldtest::ListsPathsType(points, exits) : nullptr);
    house->SetPosition(at);
    houses.push_back(house);
    return *house;
  }
  // Lists the house with its ground points (point index, global cell).
  int List(operfieldtest::ListsHouse &house, const std::vector<OperHousePoint> &ground) {
    AutoArray<OperHousePoint> points;
    for (const OperHousePoint &p : ground) points.Add(p);
    return Map().Lists().AddHouse(SoftLink<Object>(&house), points);
  }
  std::vector<Ref<operfieldtest::ListsHouse>> houses;
};

TEST_F(OperHouseSearchTest, HouseMovesCostTheirLengthInsideAndLeaveToCellsAtTheCellsRate) {
  world->Own(0, 0);
  operfieldtest::ListsHouse &house = House(Vector3P(8, 10, 5), {{8.5f, 10, 5.5f}, {8.5f, 12, 5.5f}}, {0});
  house.type->SetCoefInside(2);
  operfieldtest::ListsHouse &bare = House(Vector3P(20, 10, 20), {}, {}, false);
  ASSERT_EQ(List(house, {{0, 8, 5}}), 0);
  ASSERT_EQ(List(bare, {}), 1);
  ASOCostFunctions costs(&Map());

  // From cell (5, 5), its centre at the point's height: 3 m x 2 x 0.1.
  ASOField from(5, 5, 64), to(0, 0);
  EXPECT_FLOAT_EQ(costs.Cost(from, to), 0.6f);
  EXPECT_FLOAT_EQ(to._aux, 0.6f);
  // Between two points of the house: 2 m x 2 x 0.1.
  ASOField up(0, 1);
  EXPECT_FLOAT_EQ(costs.Cost(to, up), 0.4f);
  // From the upper point to cell (9, 5): (2, 2) per metre x 1 m at 12 m.
  ASOField out(9, 5, 200);
  EXPECT_FLOAT_EQ(costs.Cost(up, out), 2.0f);
  EXPECT_FLOAT_EQ(out._aux, 0.6f + 0.4f + 2.0f);
  EXPECT_TRUE(Type().calls.empty()) << "no turn cost into, inside or out of a house";

  // The estimate from a house point has no turn towards the goal.
  Map().SetEstimateCostDirect(1);
  const ASOField goal(8, 20, 0);
  EXPECT_FLOAT_EQ(costs.Estimate(ASOField(0, 0), goal), 15.0f);
  EXPECT_TRUE(Type().calls.empty());
  EXPECT_GT(costs.Estimate(ASOField(8, 5, 64), goal), 15.0f);

  // Marks the one exit, point 0, as held. Entering through it then becomes impassable instead of
  // dearer.
  house.occupation = {1};
  ASOField blocked(0, 0), gone(1, 0);
  EXPECT_EQ(costs.Cost(from, blocked), 1e30f) << "an exit other units hold";
  EXPECT_EQ(costs.Cost(from, gone), 1e30f) << "a building without paths";
}

TEST_F(OperHouseSearchTest, AMapCollectingHousesListsTheFieldsHousesAndLinksThem) {
  // Both houses stand in square (2, 2), as 70 / 32 = 2. Their points are about 0.63 m apart, near
  // enough for each house to get one link to the other.
  for (operfieldtest::ListsHouse *house : {&House(Vector3P(70, 10, 70), {{70.2f, 10, 70.2f}}, {0}),
                                           &House(Vector3P(72, 10, 70), {{70.8f, 10, 70.4f}}, {0})})
    ASSERT_GE(world->land->AddObjectToSquare(house, 2, 2), 0);
  Map().CreateField(2, 2, OperBuildDefault, world->type.GetRef(), 2, false);
  ASSERT_EQ(Map().Lists().HouseCount(), 2);
  EXPECT_EQ(Map().Lists().House(0)._links.Size(), 1);
  EXPECT_EQ(Map().Lists().House(1)._links.Size(), 1);
  Map().CreateField(2, 3, OperBuildDefault, world->type.GetRef(), 2, false);
  EXPECT_EQ(Map().Lists().HouseCount(), 2) << "a house already listed is not listed again";

  // The first constructor argument decides whether a map collects houses; with false the same
  // square lists none.
  OperMap plain(false, world->land);
  plain.CreateField(2, 2, OperBuildDefault, world->type.GetRef(), 2, false);
  EXPECT_EQ(plain.Lists().HouseCount(), 0);
}

TEST_F(OperHouseSearchTest, ACellYieldsItsRoadPointsThenTheHousePointsItsGroundPointsReach) {
  world->Own(0, 0);
  world->SetCell(5, 5, OperHouseBit);
  // Points 0 and 3 stand on the ground in cell (5, 5); 1 and 2 are reached from 0. Point 3 has no
  // connections, so it adds nothing to what the cell yields.
  operfieldtest::ListsHouse &house =
      House(Vector3P(5, 10, 5), {{5.5f, 10, 5.5f}, {6.5f, 11, 5.5f}, {7.5f, 12, 5.5f}, {5.6f, 10, 5.6f}});
  house.type->Link(0, 1);
  house.type->Link(0, 2);
  house.type->Link(1, 2);
  ASSERT_EQ(List(house, {{0, 5, 5}, {3, 5, 5}}), 0);
  operfieldtest::ListsHouse &next = House(Vector3P(9, 10, 5), {{9.5f, 10, 5.5f}});
  ASSERT_EQ(List(next, {}), 1);
  // Joins point 1 of house 0 to point 0 of house 1.
  Map().Lists().House(0)._links.Add(OperHouseLink{1, 1, 0});
  Ref<LODShapeWithShadow> model = roadtest::RoadModel("road\\searchhouse.p3d");
  const Vector3P ends[2] = {Vector3P(5.5f, 10, 5.5f), Vector3P(9.5f, 10, 5.5f)};
  const int8_t dirs[2] = {RoadLink::DirBegin, RoadLink::DirEnd};
  RoadLink road(nullptr, model, MIdentity, ends, dirs, 2);
  ASSERT_EQ(Map().Lists().AddRoad(&road, false, ends, 2), 0);

  // Walks the iterator the way a search does, Start and then Next until the end, and keeps the
  // keys in the order they come, since the order is part of what is checked.
  auto yielded = [&](const ASOField &key, const ASOContext &context) {
    std::vector<ASOField> keys;
    ASONode node;
    node._key = key;
    ASOIterator it;
    for (it.Start(node, context); !it.IsEnd(); it.Next(context)) keys.push_back(it.Current());
    return keys;
  };
  // The switch to soldier turns the house neighbours on. The context is fetched after it so that
  // it reflects the change.
  Map().SetSoldier(true);
  const std::vector<ASOField> soldier = yielded(ASOField(5, 5, 0), Map().Context());
  // 1 road point, 2 house points and 8 cells make 11. Ground point 0 itself is not offered, only
  // the points connected to it.
  ASSERT_EQ(soldier.size(), 11u);
  EXPECT_EQ(soldier[0], ASOField(NTRoad, 0, 0, 0));
  EXPECT_EQ(soldier[1], ASOField(0, 1));
  EXPECT_EQ(soldier[2], ASOField(0, 2));
  for (size_t i = 3; i < soldier.size(); ++i) EXPECT_EQ(soldier[i]._kind, NTGrid) << i;

  // A house point: its links to other houses, its connected points, then
  // the cell under it when it is a ground point.
  EXPECT_EQ(yielded(ASOField(0, 1), Map().Context()), (std::vector<ASOField>{ASOField(1, 0), ASOField(0, 2)}));
  EXPECT_EQ(yielded(ASOField(0, 0), Map().Context()),
            (std::vector<ASOField>{ASOField(0, 1), ASOField(0, 2), ASOField(5, 5, 0)}));

  Map().SetSoldier(false);
  const std::vector<ASOField> vehicle = yielded(ASOField(5, 5, 0), Map().Context());
  ASSERT_EQ(vehicle.size(), 9u) << "a vehicle's map yields no house points";
  EXPECT_EQ(vehicle[0]._kind, NTRoad);
}

// ---- neighbours ----

TEST_F(OperSearchTest, ACellYieldsItsEightNeighboursInOrderWithTheirHeadings) {
  world->Own(0, 0);
  // The order goes round the cell from (0, -1), and the heading grows by 32 per step, so a full
  // turn is 256 and fits a byte.
  const struct {
    int dx, dz, heading;
  } expected[] = {{0, -1, 0}, {-1, -1, 32}, {-1, 0, 64}, {-1, 1, 96}, {0, 1, 128}, {1, 1, 160}, {1, 0, 192}, {1, -1, 224}};
  ASONode node;
  node._key = ASOField(5, 5, 0);
  ASOIterator it;
  const ASOContext context = Map().Context();
  it.Start(node, context);
  for (const auto &e : expected) {
    ASSERT_FALSE(it.IsEnd());
    // Keys compare equal whatever their heading, as this expected key carries 0; the heading needs
    // the check of its own below.
    EXPECT_EQ(it.Current(), ASOField(5 + e.dx, 5 + e.dz, 0));
    EXPECT_EQ(it.Current()._heading, e.heading);
    EXPECT_EQ(OperHeadingByte(float(e.dx), float(e.dz)), e.heading);
    it.Next(context);
  }
  EXPECT_TRUE(it.IsEnd());

  // Cells beyond the 16 bits of a key are not neighbours.
  node._key = ASOField(NTGrid, 32767, 0, 0);
  int count = 0;
  for (it.Start(node, context); !it.IsEnd(); it.Next(context)) {
    EXPECT_LE(int(it.Current()._first), 32767);
    EXPECT_GE(int(it.Current()._first), 32766);
    ++count;
  }
  EXPECT_EQ(count, 5);
}

TEST_F(OperSearchTest, RoadPointsInTheCellComeFirstBridgesAndOtherKindsYieldNothing) {
  world->Own(0, 0);
  Ref<LODShapeWithShadow> model = roadtest::RoadModel("road\\searchplain.p3d");
  const Vector3P ends[2] = {Vector3P(5.5f, 10, 5.5f), Vector3P(9.5f, 10, 5.5f)};
  const int8_t dirs[2] = {RoadLink::DirBegin, RoadLink::DirEnd};
  RoadLink plain(nullptr, model, MIdentity, ends, dirs, 2), deck(nullptr, model, MIdentity, ends, dirs, 2);
  const Vector3P road[2] = {Vector3P(5.5f, 10, 5.5f), Vector3P(9.5f, 10, 5.5f)};
  const Vector3P bridge[1] = {Vector3P(5.2f, 10, 5.2f)};
  ASSERT_EQ(Map().Lists().AddRoad(&plain, false, road, 2), 0);
  // The deck has a point in cell (5, 5) too, at 5.2, and yet the cell yields the plain road's
  // point alone before its eight neighbours.
  ASSERT_EQ(Map().Lists().AddRoad(&deck, true, bridge, 1), 1);
  const ASOContext context = Map().Context();
  ASONode node;
  node._key = ASOField(5, 5, 0);
  ASOIterator it;
  it.Start(node, context);
  ASSERT_FALSE(it.IsEnd());
  EXPECT_EQ(it.Current(), ASOField(NTRoad, 0, 0, 0));
  int rest = 0;
  for (it.Next(context); !it.IsEnd(); it.Next(context)) {
    EXPECT_EQ(it.Current()._kind, NTGrid);
    ++rest;
  }
  EXPECT_EQ(rest, 8);

  // A road point yields its connected points, then the cell under it with
  // its own heading; a bridge point yields no cell.
  const struct {
    // Road point 1 stands at (9.5, 5.5), so the cell under it is (9, 5). The heading 77 is an
    // arbitrary one that must reach the cell unchanged.
    ASOField key;
    bool cell;
  } roads[] = {{ASOField(NTRoad, 0, 1, 77), true}, {ASOField(NTBridge, 1, 0, 77), false}};
  for (const auto &c : roads) {
    node._key = c.key;
    std::vector<ASOField> yielded;
    for (it.Start(node, context); !it.IsEnd(); it.Next(context)) yielded.push_back(it.Current());
    int cells = 0;
    for (const ASOField &key : yielded) cells += key._kind == NTGrid;
    EXPECT_EQ(cells, c.cell ? 1 : 0) << c.key._kind;
    if (c.cell) {
      ASSERT_FALSE(yielded.empty());
      EXPECT_EQ(yielded.back(), ASOField(9, 5, 0));
      EXPECT_EQ(yielded.back()._heading, 77);
    }
  }

  // An error node yields nothing; kind 7 is reported.
  node._key = ASOField();
  it.Start(node, context);
  EXPECT_TRUE(it.IsEnd());
  // Cleared so that the report found below comes from the unknown kind and not from an earlier
  // node.
  world->scope.frameLines.lines.clear();
  node._key = ASOField(NodeType(7), 0, 0, 0);
  it.Start(node, context);
  EXPECT_TRUE(it.IsEnd());
  EXPECT_TRUE(world->scope.frameLines.Has("Unexpected field type"));
}

TEST_F(OperSearchTest, ARoadPointYieldsItsListedSuccessorsThenItsCell) {
  world->OwnSquares(4);
  Ref<LODShapeWithShadow> model = roadtest::RoadModel("road\\searchrow.p3d");
  // Three straights in a row along z, linked end to begin; the last is not
  // listed.
  std::vector<std::unique_ptr<RoadLink>> row;
  for (int i = 0; i < 3; ++i) {
    // The pieces run from z = 65 to 95 at x = 70, all within square (2, 2), which is one of those
    // owned above.
    const Vector3P from(70, 10, 65 + 10.0f * float(i)), to(70, 10, 75 + 10.0f * float(i));
    Matrix4P transform = MIdentity;
    transform.SetPosition((from + to) * 0.5f);
    const Vector3P ends[2] = {from, to};
    const int8_t dirs[2] = {RoadLink::DirBegin, RoadLink::DirEnd};
    row.push_back(std::make_unique<RoadLink>(nullptr, model, transform, ends, dirs, 2));
  }
  // Connections are set on both pieces: end 1 of one leads to end 0 of the next and back.
  for (int i = 0; i < 2; ++i) {
    row[size_t(i)]->SetConnection(1, row[size_t(i) + 1].get());
    row[size_t(i) + 1]->SetConnection(0, row[size_t(i)].get());
  }
  // Listing two of the three pieces leaves the middle one with one neighbour the map knows and one
  // it does not. Their indices in the list equal their places in the row.
  for (int i = 0; i < 2; ++i) {
    std::vector<Vector3P> points;
    for (int p = 0; p < row[size_t(i)]->GetPathPointCount(false); ++p)
      points.push_back(row[size_t(i)]->GetPathPoint(p, false, 0));
    ASSERT_EQ(Map().Lists().AddRoad(row[size_t(i)].get(), false, points.data(), int(points.size())), i);
  }
  const ASOContext context = Map().Context();
  auto yielded = [&](const ASOField &key) {
    std::vector<ASOField> keys;
    ASONode node;
    node._key = key;
    ASOIterator it;
    for (it.Start(node, context); !it.IsEnd(); it.Next(context)) keys.push_back(it.Current());
    return keys;
  };
  const OperRoad &middle = Map().Lists().Road(1);
  int found = 0, skipped = 0;
  for (int p = 0; p < middle._points.Size(); ++p) {
    // Cleared per point, because the report is expected for exactly those points that have a
    // successor on the unlisted piece.
    world->scope.frameLines.lines.clear();
    const std::vector<ASOField> keys = yielded(ASOField(NTRoad, 1, p, 33));
    int expected = 0;
    bool missing = false;
    for (int n = 0; n < row[1]->GetNextPathPointCount(p, false); ++n) {
      const RoadPathPoint next = row[1]->GetNextPathPoint(p, false, n);
      // The expected keys are rebuilt from the road itself in its own order. A successor whose
      // road is not in the map's list is passed over, so it takes no place in the sequence.
      const int index = Map().Lists().FindRoad(next.link);
      if (index < 0) {
        missing = true;
        ++skipped;
        continue;
      }
      ++found;
      ASSERT_LT(size_t(expected), keys.size());
      EXPECT_EQ(keys[size_t(expected)], ASOField(NTRoad, index, next.index, 0)) << p;
      const OperRoadPoint &a = middle._points[p], &b = Map().Lists().Road(index)._points[next.index];
      EXPECT_EQ(keys[size_t(expected)]._heading, OperHeadingByte(b._x - a._x, b._z - a._z)) << p;
      ++expected;
    }
    // The listed successors plus the cell under the point, with nothing left over for the skipped
    // ones.
    ASSERT_EQ(keys.size(), size_t(expected) + 1) << p;
    EXPECT_EQ(keys.back(), ASOField(middle._points[p]._cellX, middle._points[p]._cellZ, 0));
    EXPECT_EQ(keys.back()._heading, 33);
    EXPECT_EQ(world->scope.frameLines.Has("Road not found"), missing) << p;
  }
  // Both counts must be above 0, or the loop would not have covered a listed and an unlisted
  // successor.
  EXPECT_GT(found, 0);
  EXPECT_GT(skipped, 0);
}

TEST_F(OperSearchTest, AHouseNodeWithoutHouseNeighboursIsReportedAndYieldsNothing) {
  const ASOContext context = Map().Context();
  ASSERT_FALSE(context._houses);
  ASONode node;
  node._key = ASOField(0, 0);
  ASOIterator it;
  world->scope.frameLines.lines.clear();
  it.Start(node, context);
  EXPECT_TRUE(it.IsEnd());
  EXPECT_TRUE(world->scope.frameLines.Has("Unexpected context inside house"));
  // With houses enabled, an index outside the list ends at once.
  Map().SetSoldier(true);
  world->scope.frameLines.lines.clear();
  it.Start(node, Map().Context());
  EXPECT_TRUE(it.IsEnd());
  EXPECT_FALSE(world->scope.frameLines.Has("Unexpected context inside house"));
}

// ---- estimate ----

TEST_F(OperSearchTest, TheEstimateIsTheOctileDistanceAtTheCellCostPlusTheTurnToTheGoal) {
  world->Own(0, 0);
  Map().SetEstimateCostDirect(1.4f);
  ASOCostFunctions costs(&Map());
  // Looking straight at the goal means no turn, which leaves the pure distance: 3 straight steps
  // and 2 diagonal ones are 5.828427, times 1.4 gives 8.159798. The key turned by 64 pays 0.64
  // more. The cast lets the heading wrap round at 256.
  const uint8_t towards = OperHeadingByte(5, 2);
  const ASOField goal(5, 2, 0);
  // At the goal the estimate is 0 even though the headings differ.
  EXPECT_EQ(costs.Estimate(goal, ASOField(5, 2, 99)), 0.0f);
  EXPECT_FLOAT_EQ(costs.Estimate(ASOField(0, 0, towards), goal), 8.159798f);
  EXPECT_FLOAT_EQ(costs.Estimate(ASOField(0, 0, uint8_t(towards + 64)), goal), 8.159798f + 0.01f * 64);
  Map().SetVehType(nullptr);
  EXPECT_EQ(costs.Estimate(ASOField(0, 0, 0), goal), 0.0f);
}

TEST_F(OperSearchTest, TheEstimateCostPerCellMixesTheSquaresByTheSearchMode) {
  // The square of 1e30 takes no part: mode 2 answers the largest cost, and that is 6.
  const float costsA[] = {1, 2, 6, 1e30f};
  for (int i = 0; i < 4; ++i) Map().Lists().AddField(i, 0)->_costEstimate = costsA[i];
  const struct {
    int mode;
    float expected;
  } cases[] = {{0, 1.4000001f}, {1, 4.2000003f}, {2, 6.0f}};
  for (const auto &c : cases) {
    Map().SetEstimateCost(c.mode, false, 3);
    EXPECT_FLOAT_EQ(Map().GetEstimateCost(), c.expected) << c.mode;
  }
  // The end cells' cost of 9 is above the 6 of the squares and wins; with 3 in the cases above it
  // did not.
  Map().SetEstimateCost(2, false, 9);
  EXPECT_EQ(Map().GetEstimateCost(), 9.0f) << "the maximum starts from the end cells' cost";
  const Vector3P point[1] = {Vector3P(5, 10, 5)};
  Map().Lists().AddRoad(nullptr, false, point, 1);
  // The second argument says that the destination is on a bridge. The map keeps it, and the
  // estimate drops from 1.4 to 0.64 for the same squares.
  Map().SetEstimateCost(0, true, 3);
  EXPECT_FLOAT_EQ(Map().GetEstimateCost(), 0.64000005f);
  EXPECT_TRUE(Map().DestinationOnBridge());
}

// ---- a whole search ----

TEST_F(OperSearchTest, ASearchFindsTheGapInAWallAndItsCostIsTheSumOfItsMoves) {
  // Cells 0..63 are settable. The wall at x = 30 spans all of them but z = 50, so the gap is
  // nearer than the way round the wall's end at z = 64.
  world->OwnSquares(2);
  for (int z = 0; z < 64; ++z)
    if (z != 50) world->SetCell(30, z, OperKindObstacle);
  Map().SetEstimateCost(0, false, 0);
  const ASOField start(10, 10, 0), goal(50, 10, 0);
  ASOCostFunctions costs(&Map());
  // The huge iteration limit lets a single call to Process run the search to its end.
  AStarOperative search(costs, start, goal, ASOReadyFunction(), ASOInterruptFunction(nullptr, 1 << 30),
                        AStarEndDefault<ASOField>(goal));
  const ASOContext context = Map().Context();
  search.Process(context);
  ASSERT_TRUE(search.IsFound());
  std::vector<ASONode *> chain;
  // The parents lead from the goal back to the start, so the chain is in reverse and the loop
  // below walks it from its last element.
  for (ASONode *n = search.GetResult(); n; n = n->_parent) chain.push_back(n);
  bool throughGap = false;
  float sum = 0;
  for (size_t i = chain.size() - 1; i > 0; --i) {
    // A copy, as Cost changes the destination key and the search's nodes must keep the values it
    // stored.
    ASOField to = chain[i - 1]->_key;
    sum += costs.Cost(chain[i]->_key, to);
    if (to._first == 30) {
      EXPECT_EQ(to._second, 50);
      throughGap = true;
    }
  }
  EXPECT_TRUE(throughGap);
  // The sum has to match the cost the search gathered node by node; the tolerance allows for float
  // rounding over the many steps.
  EXPECT_NEAR(search.GetResult()->_g, sum, sum * 1e-5f);
  // The auxiliary holds the second costs, without the turns.
  ASOField last = chain[0]->_key;
  costs.Cost(chain[1]->_key, last);
  EXPECT_FLOAT_EQ(search.GetResult()->_key._aux, last._aux);
  // The path has to turn to reach the gap and come back. Turns count in the total alone, so the
  // auxiliary stays below it.
  EXPECT_LT(last._aux, search.GetResult()->_g);
}

// ---- fields ----

TEST_F(OperSearchTest, CreateFieldsMakesAnEntryPerSquareWithTheTypesCosts) {
  Ref<EntityAI> entity = new EntityAI(world->type.GetRef(), false);
  // The bounds are the lowest x and z and then the highest x and z, both inclusive: 2..3 x 3..4
  // makes 4 squares.
  Map().CreateFields(entity.GetRef(), 2, 3, 3, 4, 0x55);
  EXPECT_EQ(Map().Lists().FieldCount(), 4);
  EXPECT_EQ(Map().GetMode(), 2);
  EXPECT_FALSE(Map().IsSoldier());
  for (int x = 2; x <= 3; ++x)
    for (int z = 3; z <= 4; ++z) {
      const OperFieldEntry *entry = Map().Lists().FindField(x, z);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->_costEstimate, 1.5f);
      EXPECT_EQ(entry->_costSecond, 1.0f);
      EXPECT_EQ(entry->_costThird, 1.0f);
      EXPECT_EQ(entry->_field.GetRef(), world->land->GetOperCache()->FindField(x, z));
      EXPECT_TRUE(entry->_field->IsPrepared());
    }
  // A second call replaces the squares of the first, so one entry is left. Without a unit the type
  // is cleared and the three costs are 0.
  Map().CreateFields(nullptr, 2, 3, 2, 3, 0x55);
  const OperFieldEntry *bare = Map().Lists().FindField(2, 3);
  EXPECT_EQ(Map().Lists().FieldCount(), 1);
  EXPECT_EQ(bare->_costEstimate + bare->_costSecond + bare->_costThird, 0.0f);
  EXPECT_EQ(Map().VehType(), nullptr);
}

TEST_F(OperSearchTest, SquaresOutsideTheMapGetSimpleFieldsOfWaterOnlyWithTheWaterFlag) {
  // Destroyed before its successor is built, so that GLandscape ends up on the new land.
  world.reset();
  world = std::make_unique<OperSearchScope>([](int, int) { return -5.0f; });
  const struct {
    uint32_t flags;
    uint16_t value;
  } cases[] = {{0x10, 0x204}, {0x00, 0}};
  for (const auto &c : cases) {
    // x = 9 lies beyond the 8 squares of the land. Such a field is not put in the cache, which is
    // why looking it up there must give null.
    OperFieldEntry *entry = Map().CreateField(9, 2, c.flags, nullptr, 2, false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->_field->GetCell(4, 4), c.value) << c.flags;
    EXPECT_EQ(world->land->GetOperCache()->FindField(9, 2), nullptr);
  }
  // Inside the map without 0x10 the field is the map's own.
  OperFieldEntry *own = Map().CreateField(1, 1, 0, nullptr, 2, false);
  EXPECT_NE(own->_field.GetRef(), nullptr);
  EXPECT_EQ(world->land->GetOperCache()->FindField(1, 1), nullptr);
}

TEST_F(OperSearchTest, ClearingCancelsTheQueuedJobAndReleasesEveryReference) {
  world->Own(1, 1);
  OperFieldEntry *entry = Map().Lists().FindField(1, 1);
  // These local references keep the three objects alive through Clear, so their counters can still
  // be read afterwards. The counts are taken with the references already held, and each must fall
  // by exactly the map's one.
  Ref<OperField> field = entry->_field;
  Ref<LockField> locks = entry->_locks;
  Ref<SuppressField> suppression = entry->_suppression;
  ASSERT_TRUE(locks && suppression);
  const int fieldCount = field->RefCounter(), lockCount = locks->RefCounter(), suppressionCount = suppression->RefCounter();
  // The job must stay queued for the next check, and a running job thread could take it first.
  if (GetJobManager().JobThreadCount() > 0) GTEST_SKIP() << "a job thread would run the map";
  GetJobManager().Submit(&Map(), 5000);
  ASSERT_EQ(Map().GetState(), Job::StateQueued);
  Map().Clear();
  EXPECT_EQ(Map().GetState(), Job::StateCancelled);
  EXPECT_EQ(Map().Lists().FieldCount(), 0);
  EXPECT_EQ(field->RefCounter(), fieldCount - 1);
  EXPECT_EQ(locks->RefCounter(), lockCount - 1);
  EXPECT_EQ(suppression->RefCounter(), suppressionCount - 1);
}

// ---- ready test ----

TEST_F(OperSearchTest, OnTheMainThreadACellNodeWaitsForItsLandSquares) {
  ReadyWorld ready;
  // Puts the test's world in place and restores the former one on leaving the scope, even when an
  // ASSERT returns early. The member initialiser saves the old pointer before the constructor body
  // replaces it.
  struct Install {
    World *previous = GWorld;
    explicit Install(World *world) { GWorld = world; }
    ~Install() { GWorld = previous; }
  } install(&ready);
  world->Own(0, 0);
  Map().SetEstimateCost(0, false, 0);
  ASOCostFunctions costs(&Map());
  const ASOField start(40, 40, 0), goal(45, 40, 0);
  world->OwnSquares(2);
  ready.ready = false;
  AStarOperative search(costs, start, goal, ASOReadyFunction(), ASOInterruptFunction(nullptr, 250),
                        AStarEndDefault<ASOField>(goal));
  // The first node is not ready, so Process does nothing and the search stays open; it is
  // continued at the end of the test.
  EXPECT_EQ(search.Process(Map().Context()), 0);
  EXPECT_FALSE(search.IsDone());
  // Cell 40 with its neighbours within two lies in square 1 alone.
  ASSERT_EQ(ready.asked.size(), 1u);
  // Cells 38..42 all lie in square 1. The question is put at the square's centre, (1 + 0.5) x 32 =
  // 48.
  EXPECT_EQ(ready.asked[0], Vector3P(48, 0, 48));
  ready.asked.clear();
  ASONode node;
  // Two cells either way give 29..33 in x and 62..66 in z, which touches 2 x 2 squares.
  node._key = ASOField(31, 64, 0);
  EXPECT_FALSE(ASOReadyFunction().IsReady(node, Map().Context()));
  EXPECT_EQ(ready.asked.size(), 1u) << "the first refusal ends the test";
  ready.ready = true;
  ready.asked.clear();
  EXPECT_TRUE(ASOReadyFunction().IsReady(node, Map().Context()));
  EXPECT_EQ(ready.asked.size(), 4u) << "x straddles squares 0 and 1, z squares 1 and 2";
  ready.ready = false;
  node._key = ASOField(NTRoad, 0, 0, 0);
  // A road node passes without regard to the land: the world refuses at this point.
  EXPECT_TRUE(ASOReadyFunction().IsReady(node, Map().Context()));
  ready.ready = true;
  // The same search goes on once the squares are ready, without having to be built again.
  EXPECT_GT(search.Process(Map().Context()), 0);
}

} // namespace opersearchtest

// The strategic planner and its search: move costs, the heuristic's cost per
// square, searches and plans, usable squares, the node set and open list,
// plan queries, saving, and the brain's cost function.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Paths/pathPlanner.hpp"
#include "lib/Vehicles/transport.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"
#include "tests/lib/Paths/operMapFixtures.hpp"
#include "tests/lib/archiveText.hpp"

namespace pathplannertest {

constexpr float Impassable = 1e30f;

// Seconds per square from a table: every square costs `plain` unless set;
// road squares cost `road` when the road flag is asked for. The calls are
// counted, and each may sleep.
struct CostTable {
  float plain = 10;
  float road = 10;
  std::map<std::pair<int, int>, float> squares;
  std::map<std::pair<int, int>, float> roads;
  int calls = 0;
  std::chrono::microseconds sleep{0};

  float At(int x, int z, bool onRoad) const {
    if (onRoad) {
      auto r = roads.find({x, z});
      if (r != roads.end()) return r->second;
    }
    auto s = squares.find({x, z});
    return s != squares.end() ? s->second : plain;
  }
  static float Cost(int x, int z, bool road, bool, float, void *context) {
    auto *table = static_cast<CostTable *>(context);
    ++table->calls;
    if (table->sleep.count() > 0) std::this_thread::sleep_for(table->sleep);
    return table->At(x, z, road);
  }
};

const char *PlannerConfig = R"(
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Car : Vehicle { maxSpeed = 36; };
  class Stuck : Vehicle { maxSpeed = 0; };
  class Heli : Vehicle { maxSpeed = 36; };
};
)";

// A 16 x 16 landscape of 50 m squares at height 10, with a car, a vehicle
// that cannot move and a helicopter (a kind of the world's "Air").
class PlannerTest : public commandtest::ScriptWorldTest<gamevaluetest::ScriptWorld, gamevaluetest::ScriptNetwork> {
protected:
  void SetUp() override { SetUpLand(16); }
  void SetUpLand(int squares) {
    InstallWorld(FlatLand(squares, squares, 50.0f));
    UseCrew(PlannerConfig);
    heliType = Make("Heli");
    world.SetAirType(heliType);
    car = new Transport(nullptr, Make("Car"), CreateObjectId{});
    stuck = new Transport(nullptr, Make("Stuck"), CreateObjectId{});
    heli = new Transport(nullptr, heliType, CreateObjectId{});
  }
  void TearDown() override {
    car = stuck = heli = nullptr;
    world.SetAirType(nullptr);
    heliType = nullptr;
    GLandscape->DestroyRoadNet();
    ScriptWorldTest::TearDown();
  }
  // Squares given as (x + 0.5, z + 0.5) in square units at height 10.
  static Vector3P At(float x, float z) { return Vector3P(x * 50, 10, z * 50); }
  // Runs the search to its end; the last answer of ProcessPlanning.
  bool RunSearch(int *calls = nullptr) {
    bool result = true;
    int n = 0;
    while (planner->IsPlanning() && (result = planner->ProcessPlanning())) ++n;
    if (calls) *calls = n;
    return result;
  }
  std::vector<Vector3P> Plan() const {
    std::vector<Vector3P> points;
    for (int i = 0; i < planner->GetPlanSize(); ++i) {
      Vector3P p;
      [[maybe_unused]] bool last = planner->GetPlanPosition(i, p);
      points.push_back(p);
    }
    return points;
  }

  std::string Lines() const {
    std::string text;
    for (const std::string &line : lines.lines) text += line + "\n";
    return text;
  }

  banktest::FrameLines lines;
  CostTable costs;
  std::unique_ptr<AIPathPlanner> planner = std::make_unique<AIPathPlanner>(&CostTable::Cost, &costs);
  Ref<crewtest::OpenTransportType> heliType;
  Ref<Transport> car, stuck, heli;
};

// ---- costs ----

TEST(PlannerCosts, OctileDistance) {
  EXPECT_FLOAT_EQ(OctileDistance(3, 1), 3.4142135f);
  EXPECT_FLOAT_EQ(OctileDistance(-1, 3), 3.4142135f);
  EXPECT_FLOAT_EQ(OctileDistance(0, 0), 0.0f);
}

TEST_F(PlannerTest, MoveCosts) {
  PlannerCostContext context{&CostTable::Cost, &costs, SoftLink<EntityAI>(), 10};
  PlannerNode from;
  from.key = PlannerNodeKey{5, 5, nullptr};
  auto cost = [&](int dx, int dz) {
    return context.EdgeCost(from, PlannerNodeKey{uint16_t(5 + dx), uint16_t(5 + dz), nullptr});
  };
  EXPECT_FLOAT_EQ(cost(1, 0), 10.0f);
  EXPECT_FLOAT_EQ(cost(0, -1), 10.0f);
  EXPECT_FLOAT_EQ(cost(1, 1), 14.142135f);
  EXPECT_FLOAT_EQ(cost(2, 0), 20.0f);
  EXPECT_FLOAT_EQ(cost(1, 2), 22.36068f);
  EXPECT_FLOAT_EQ(cost(-2, -1), 22.36068f);
  costs.squares[{6, 5}] = 30;
  EXPECT_FLOAT_EQ(cost(2, 0), 40.0f);
  // A knight's move crosses the two squares of its middle column.
  EXPECT_FLOAT_EQ(cost(2, 1), (10 + 10 + 30 + 10) * 0.559017f);
  EXPECT_FLOAT_EQ(cost(2, -1), (10 + 10 + 30 + 10) * 0.559017f);

  EXPECT_FLOAT_EQ(cost(0, 0), 20.0f);
  EXPECT_FLOAT_EQ(cost(2, 2), 20.0f);
  EXPECT_EQ(lines.Count("error: lib/Paths/plannerSearch(212) : Unused"), 2) << Lines();
}

// Two road elements 120 m apart, filed in squares 0 and 2 of row 0.
TEST_F(PlannerTest, RoadToRoadCostsTheMeanOfBothRoadCosts) {
  RoadNet &net = GLandscape->CreateRoadNet();
  auto element = [&](float x) {
    Matrix4P transform(MIdentity);
    transform.SetPosition(Vector3P(x, 0, 25));
    return net.AddLink(x, 25, std::make_unique<RoadLink>(nullptr, nullptr, transform, nullptr, nullptr, 0));
  };
  RoadLink *a = element(10), *b = element(130);
  costs.roads[{0, 0}] = 4;
  costs.roads[{2, 0}] = 6;
  PlannerCostContext context{&CostTable::Cost, &costs, SoftLink<EntityAI>(), 10};
  PlannerNode from;
  from.key = PlannerNodeKey{0, 0, a};
  EXPECT_FLOAT_EQ(context.EdgeCost(from, PlannerNodeKey{2, 0, b}), 12.0f);
  // Leaving a road costs the square it leaves from, off the road.
  EXPECT_FLOAT_EQ(context.EdgeCost(from, PlannerNodeKey{0, 0, nullptr}), 10.0f * 15.0f / 50.0f);
}

// ---- the heuristic's cost per square ----

TEST_F(PlannerTest, CostPerSquareAlongTheStraightLine) {
  ASSERT_TRUE(planner->StartPlanning(0, car, At(0.5f, 5.5f), At(10.5f, 5.5f)));
  EXPECT_FLOAT_EQ(planner->EstimateCostPerSquare(0, 5, 4, 5), 10.0f);
  costs.squares[{2, 5}] = 30;
  EXPECT_FLOAT_EQ(planner->EstimateCostPerSquare(0, 5, 4, 5), 12.0f);
  // Rows off the line do not count; the goal column is not sampled.
  costs.squares[{2, 6}] = 1000;
  costs.squares[{4, 5}] = 1000;
  EXPECT_FLOAT_EQ(planner->EstimateCostPerSquare(0, 5, 4, 5), 12.0f);
  // Nothing passable, or nothing sampled: the time per square at maximum
  // speed (50 m at 10 m/s).
  for (int x = 0; x < 4; ++x) costs.squares[{x, 5}] = Impassable;
  EXPECT_FLOAT_EQ(planner->EstimateCostPerSquare(0, 5, 4, 5), 5.0f);
  EXPECT_FLOAT_EQ(planner->EstimateCostPerSquare(3, 3, 3, 3), 5.0f);
}

TEST_F(PlannerTest, CostPerSquareOfAVehicleWithoutSpeed) {
  ASSERT_TRUE(planner->StartPlanning(0, stuck, At(0.5f, 5.5f), At(10.5f, 5.5f)));
  EXPECT_FLOAT_EQ(planner->EstimateCostPerSquare(0, 5, 4, 5), 10.0f);
}

// A diagonal line samples both squares where it moves to the next row.
TEST_F(PlannerTest, CostPerSquareOnADiagonalSamplesBothSquaresOfAStep) {
  ASSERT_TRUE(planner->StartPlanning(0, car, At(0.5f, 0.5f), At(10.5f, 5.5f)));
  costs.squares[{1, 0}] = 30;
  EXPECT_FLOAT_EQ(planner->EstimateCostPerSquare(0, 0, 4, 2), 12.0f);
}

// ---- searches and plans ----

TEST_F(PlannerTest, AStraightSearchGivesAPlanAlongTheRow) {
  const Vector3P from = At(5.5f, 5.5f), to = At(9.5f, 5.5f) + Vector3P(3, 0, -4);
  ASSERT_TRUE(planner->StartPlanning(0, car, from, to));
  EXPECT_TRUE(planner->IsPlanning());
  EXPECT_FLOAT_EQ(planner->GetNodeBudget(), 6016.0f);
  EXPECT_FLOAT_EQ(planner->GetCostPerSquare(), 10.0f);
  EXPECT_TRUE(RunSearch());
  EXPECT_FALSE(planner->IsPlanning());
  EXPECT_EQ(planner->GetSearch(), nullptr);
  const std::vector<Vector3P> plan = Plan();
  ASSERT_GE(plan.size(), 2u);
  for (size_t i = 0; i + 1 < plan.size(); ++i) {
    EXPECT_EQ(int(std::floor(plan[i].Z() / 50)), 5) << i;
    EXPECT_EQ(planner->GetPlanMode(int(i)), PlanMove);
  }
  EXPECT_FLOAT_EQ(plan[0].X(), 275);
  EXPECT_FLOAT_EQ(plan[0].Z(), 275);
  EXPECT_FLOAT_EQ(plan[0].Y(), GLandscape->SurfaceY(275, 275));
  EXPECT_TRUE(plan.back() == to);
  EXPECT_FLOAT_EQ(planner->GetPlanCost(), 40.0f);
  EXPECT_EQ(planner->GetPlanMode(planner->GetPlanSize() - 1), PlanMove);
}

TEST_F(PlannerTest, DirectPlans) {
  const Vector3P from = At(5.5f, 5.5f), near = At(7.0f, 5.5f), far = At(12.5f, 9.5f);
  ASSERT_TRUE(planner->StartPlanning(AIPathPlanner::DirectPlanMode, car, from, far));
  EXPECT_FALSE(planner->IsPlanning());
  ASSERT_EQ(planner->GetPlanSize(), 2);
  EXPECT_TRUE(Plan()[0] == from);
  EXPECT_TRUE(Plan()[1] == far);
  EXPECT_FLOAT_EQ(planner->GetPlanCost(), 0.0f);
  // Within two squares a ground vehicle goes straight; a helicopter searches.
  ASSERT_TRUE(planner->StartPlanning(0, car, from, near));
  EXPECT_FALSE(planner->IsPlanning());
  EXPECT_EQ(planner->GetPlanSize(), 2);
  ASSERT_TRUE(planner->StartPlanning(0, heli, from, near));
  EXPECT_TRUE(planner->IsPlanning());
  EXPECT_NE(planner->GetSearch(), nullptr);
}

TEST_F(PlannerTest, StartAndGoalInOneSquareGiveOnePoint) {
  const Vector3P to = At(5.9f, 5.1f);
  ASSERT_TRUE(planner->StartPlanning(0, heli, At(5.5f, 5.5f), to));
  EXPECT_TRUE(RunSearch());
  ASSERT_EQ(planner->GetPlanSize(), 1);
  EXPECT_TRUE(Plan()[0] == to);
}

TEST_F(PlannerTest, FailuresLeaveThePlanAsItWas) {
  ASSERT_TRUE(planner->StartPlanning(AIPathPlanner::DirectPlanMode, car, At(1, 1), At(2, 2)));
  const std::vector<Vector3P> before = Plan();
  // A wall across the whole map between start and goal.
  for (int z = 0; z < 16; ++z) costs.squares[{7, z}] = Impassable;
  ASSERT_TRUE(planner->StartPlanning(0, car, At(5.5f, 5.5f), At(9.5f, 5.5f)));
  EXPECT_FALSE(RunSearch());
  EXPECT_FALSE(planner->IsPlanning());
  EXPECT_EQ(planner->GetSearch(), nullptr);
  EXPECT_TRUE(Plan() == before);

  // The vehicle goes mid-search.
  costs.squares.clear();
  Ref<Transport> gone = new Transport(nullptr, Make("Car"), CreateObjectId{});
  ASSERT_TRUE(planner->StartPlanning(0, gone, At(1.5f, 1.5f), At(14.5f, 14.5f)));
  gone = nullptr;
  EXPECT_FALSE(planner->ProcessPlanning());
  EXPECT_EQ(planner->GetSearch(), nullptr);
  EXPECT_TRUE(Plan() == before);

  // Nothing to plan with or towards.
  EXPECT_FALSE(planner->StartPlanning(0, nullptr, At(1, 1), At(9, 9)));
  const float nan = std::nanf("");
  EXPECT_FALSE(planner->StartPlanning(0, car, Vector3P(nan, 0, 10), At(9, 9)));
  EXPECT_FALSE(planner->StartPlanning(0, car, At(1, 1), Vector3P(10, 0, INFINITY)));
  // A goal far beyond the map has no usable square near it.
  EXPECT_FALSE(planner->StartPlanning(0, car, At(1, 1), Vector3P(1e30f, 0, -1e30f)));
  EXPECT_TRUE(Plan() == before);
}

// Squares off the map are not neighbours: a start on the map's edge with
// the way inside walled off finds nothing, though the wrapped squares
// beyond the edge cost as passable.
TEST_F(PlannerTest, TheSearchStaysOnTheMap) {
  for (int x = 0; x < 16; ++x) costs.squares[{x, 1}] = Impassable;
  ASSERT_TRUE(planner->StartPlanning(0, car, At(5.5f, 0.5f), At(5.5f, 9.5f)));
  EXPECT_FALSE(RunSearch());
  // A goal beyond the edge is replaced by a usable square inside.
  costs.squares.clear();
  ASSERT_TRUE(planner->StartPlanning(0, car, At(5.5f, 5.5f), At(5.5f, -1.5f)));
  EXPECT_FLOAT_EQ(planner->GetDestination().Z(), 25.0f);
  EXPECT_TRUE(RunSearch());
  for (const Vector3P &p : Plan()) EXPECT_GE(p.Z(), 0.0f);
}

TEST_F(PlannerTest, TheNodeBudgetEndsASearchWithOpenNodes) {
  TearDown();
  SetUpLand(128);
  planner = std::make_unique<AIPathPlanner>(&CostTable::Cost, &costs);
  const int gx = 64, gz = 60;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dz = -1; dz <= 1; ++dz)
      if (dx || dz) costs.squares[{gx + dx, gz + dz}] = Impassable;
  ASSERT_TRUE(planner->StartPlanning(0, car, At(60.5f, 60.5f), At(gx + 0.5f, gz + 0.5f)));
  const float budget = planner->GetNodeBudget();
  EXPECT_FLOAT_EQ(budget, 6016.0f);
  bool result = true;
  int open = 0, expanded = 0;
  while (planner->IsPlanning()) {
    open = planner->GetSearch()->Open().Size();
    result = planner->ProcessPlanning();
    expanded = planner->GetExpandedNodes();
    if (!result) break;
  }
  EXPECT_FALSE(result);
  EXPECT_GE(float(expanded), budget);
  EXPECT_GT(open, 0);
  EXPECT_EQ(planner->GetSearch(), nullptr);
}

// A road of connected elements along row 7, cheaper than the ground.
TEST_F(PlannerTest, RoadsGivePointsOnTheElements) {
  RoadNet &net = GLandscape->CreateRoadNet();
  std::vector<RoadLink *> road;
  for (int x = 2; x <= 12; ++x) {
    Matrix4P transform(MIdentity);
    const Vector3P at((float(x) + 0.5f) * 50, 0, 7.5f * 50);
    transform.SetPosition(at);
    road.push_back(net.AddLink(at.X(), at.Z(), std::make_unique<RoadLink>(nullptr, nullptr, transform, nullptr, nullptr, 0)));
    costs.roads[{x, 7}] = 2;
  }
  for (size_t i = 0; i + 1 < road.size(); ++i) {
    road[i]->AddConnection(road[i]->Position(), road[i + 1]);
    road[i + 1]->AddConnection(road[i + 1]->Position(), road[i]);
  }
  ASSERT_TRUE(planner->StartPlanning(0, car, At(2.5f, 7.5f), At(12.5f, 7.5f)));
  EXPECT_TRUE(RunSearch());
  std::set<const RoadLink *> elements(road.begin(), road.end());
  int onRoad = 0;
  for (int i = 0; i + 1 < planner->GetPlanSize(); ++i) {
    if (planner->GetPlanMode(i) != PlanOnRoad) continue;
    ++onRoad;
    Vector3P p;
    [[maybe_unused]] bool last = planner->GetPlanPosition(i, p);
    bool atElement = false;
    for (const RoadLink *element : road) atElement = atElement || element->GetMidPosition() == p;
    EXPECT_TRUE(atElement) << i;
  }
  EXPECT_GT(onRoad, 5);
  // No element's roadway lies under the destination.
  EXPECT_EQ(planner->GetPlanMode(planner->GetPlanSize() - 1), PlanMove);
  EXPECT_LT(planner->GetPlanCost(), 10 * 10.0f);

  // A road piece with a roadway under the destination makes the last point a
  // road point for a vehicle of some size.
  Ref<LODShapeWithShadow> piece = roadtest::RoadModel("road\\piece.p3d");
  const Vector3P end = At(12.5f, 7.5f);
  Matrix4P transform(MIdentity);
  transform.SetPosition(Vector3P(end.X(), 10, end.Z()));
  const Vector3P points[2] = {Vector3P(end.X(), 10, end.Z() - 5), Vector3P(end.X(), 10, end.Z() + 5)};
  const int8_t directions[2] = {RoadLink::DirBegin, RoadLink::DirEnd};
  net.AddLink(end.X(), end.Z(), std::make_unique<RoadLink>(nullptr, piece, transform, points, directions, 2));
  Ref<Transport> sized = new Transport(operfieldtest::BoxModel({}), Make("Car"), CreateObjectId{});
  ASSERT_TRUE(planner->StartPlanning(0, sized, At(2.5f, 7.5f), end));
  EXPECT_TRUE(RunSearch());
  EXPECT_EQ(planner->GetPlanMode(planner->GetPlanSize() - 1), PlanOnRoad);
  ASSERT_TRUE(planner->StartPlanning(0, car, At(2.5f, 7.5f), end));
  EXPECT_TRUE(RunSearch());
  EXPECT_EQ(planner->GetPlanMode(planner->GetPlanSize() - 1), PlanMove);
}

TEST_F(PlannerTest, SlicedSearchesGiveTheSamePlan) {
  const Vector3P from = At(5.5f, 5.5f), to = At(8.5f, 6.5f);
  costs.squares[{6, 5}] = 20;
  ASSERT_TRUE(planner->StartPlanning(0, car, from, to));
  int instantCalls = 0;
  ASSERT_TRUE(RunSearch(&instantCalls));
  const std::vector<Vector3P> instant = Plan();
  const float instantCost = planner->GetPlanCost();

  costs.sleep = std::chrono::microseconds(1000);
  ASSERT_TRUE(planner->StartPlanning(0, car, from, to));
  int slices = 0;
  ASSERT_TRUE(RunSearch(&slices));
  EXPECT_GT(slices, instantCalls + 5);
  EXPECT_TRUE(Plan() == instant);
  EXPECT_FLOAT_EQ(planner->GetPlanCost(), instantCost);
}

// ---- usable squares ----

TEST_F(PlannerTest, UsableSquaresRingByRing) {
  ASSERT_TRUE(planner->StartPlanning(AIPathPlanner::DirectPlanMode, car, At(1, 1), At(2, 2)));
  auto only = [&](std::vector<std::pair<int, int>> usable) {
    costs.plain = Impassable;
    costs.squares.clear();
    for (const auto &square : usable) costs.squares[square] = 10;
  };
  int x = 8, z = 8;
  only({{8, 7}, {9, 8}, {7, 8}});
  ASSERT_TRUE(planner->FindUsableSquare(x, z, AIPathPlanner::UsableExposureLimit));
  EXPECT_EQ(std::make_pair(x, z), std::make_pair(8, 7));
  x = 8, z = 8;
  only({{7, 8}, {9, 7}});
  ASSERT_TRUE(planner->FindUsableSquare(x, z, AIPathPlanner::UsableExposureLimit));
  EXPECT_EQ(std::make_pair(x, z), std::make_pair(7, 8));
  x = 8, z = 8;
  only({});
  EXPECT_FALSE(planner->FindUsableSquare(x, z, AIPathPlanner::UsableExposureLimit));
  EXPECT_EQ(std::make_pair(x, z), std::make_pair(8, 8));
  // The vehicle has no brain, so no centre: unexposed, and said so.
  EXPECT_TRUE(lines.Has("Center for exposure map of ")) << Lines();

  // An impassable goal: the destination moves to the centre of the usable
  // square of ring 2, at height 0.
  only({{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {10, 8}});
  ASSERT_TRUE(planner->StartPlanning(0, car, At(2.5f, 2.5f), At(8.5f, 8.5f)));
  EXPECT_TRUE(planner->GetDestination() == Vector3P(10.5f * 50, 0, 8.5f * 50));
  // None within nine rings.
  only({{2, 2}, {3, 2}});
  EXPECT_FALSE(planner->StartPlanning(0, car, At(2.5f, 2.5f), At(14.5f, 14.5f)));
}

TEST_F(PlannerTest, ExposedSquaresAreNotUsable) {
  Ref<AICenter> center = new AICenter(TWest);
  center->InitExposureMap(16);
  world.SetCenter(TWest, center);
  Ref<Person> person = new Person(nullptr, Make("Car"), CreateObjectId{});
  Ref<AIBrain> brain = new AIBrain;
  brain->SetPerson(person);
  brain->SetSide(TWest);
  person->SetBrain(brain);
  ASSERT_TRUE(planner->StartPlanning(AIPathPlanner::DirectPlanMode, person, At(1, 1), At(2, 2)));
  center->SetExposureCell(4, 4, 255u | 255u << 8 | 100u << 16);
  center->SetExposureCell(5, 4, 255u | 255u << 8 | 95u << 16);
  EXPECT_GE(planner->GetExposure(4, 4), 10000.0f);
  EXPECT_FALSE(planner->IsUsableSquare(4, 4, AIPathPlanner::UsableExposureLimit));
  EXPECT_LT(planner->GetExposure(5, 4), 10000.0f);
  EXPECT_TRUE(planner->IsUsableSquare(5, 4, AIPathPlanner::UsableExposureLimit));
  person->SetBrain(nullptr);
  world.SetCenter(TWest, nullptr);
}

// ---- node set and open list ----

TEST(PlannerNodes, TheSetGrowsAndFindsEveryNode) {
  PlannerNodeSet set;
  EXPECT_EQ(set.BucketCount(), 15);
  std::vector<PlannerNode *> nodes;
  for (int i = 0; i < 241; ++i) {
    auto *node = new PlannerNode;
    node->key = PlannerNodeKey{uint16_t(i % 17), uint16_t(i / 17), nullptr};
    set.Add(node);
    nodes.push_back(node);
  }
  EXPECT_EQ(set.BucketCount(), 31);
  EXPECT_EQ(set.Size(), 241);
  for (PlannerNode *node : nodes) EXPECT_EQ(set.Find(node->key), node);
  EXPECT_EQ(set.Find(PlannerNodeKey{100, 100, nullptr}), nullptr);
}

TEST(PlannerNodes, EqualEstimatesLeaveInPushOrder) {
  PlannerNode a, b, c, d;
  a.estimate = 5, b.estimate = 3, c.estimate = 3, d.estimate = 1;
  PlannerOpenList open;
  for (PlannerNode *node : {&a, &b, &c, &d}) open.Push(node);
  auto drain = [&] {
    std::vector<PlannerNode *> order;
    while (open.Top()) {
      order.push_back(open.Top());
      open.Pop();
    }
    return order;
  };
  EXPECT_TRUE(drain() == (std::vector<PlannerNode *>{&d, &b, &c, &a}));
  // A node whose estimate fell moves up.
  for (PlannerNode *node : {&a, &b, &c, &d}) open.Push(node);
  a.estimate = 0.5f;
  open.Decreased(&a);
  EXPECT_EQ(open.Top(), &a);
  EXPECT_EQ(open.Size(), 4);
}

// A square reached again at the same estimate keeps the parent it had, and
// an expanded one is never reopened.
TEST_F(PlannerTest, NodesKeepTheirFirstEqualParent) {
  PlannerCostContext context{&CostTable::Cost, &costs, SoftLink<EntityAI>(car.GetRef()), 10};
  PlannerSearch search(PlannerNodeKey{5, 5, nullptr}, PlannerNodeKey{9, 5, nullptr}, context, 1.0f);
  while (!search.IsDone()) search.Process();
  ASSERT_NE(search.GetGoal(), nullptr);
  // (7, 5) is reached from (5, 5) by the double step (cost 20) before (6, 5)
  // is expanded and offers the same cost.
  const PlannerNode *middle = search.Nodes().Find(PlannerNodeKey{7, 5, nullptr});
  ASSERT_NE(middle, nullptr);
  ASSERT_NE(middle->parent, nullptr);
  EXPECT_TRUE(middle->parent->key == (PlannerNodeKey{5, 5, nullptr}));
  for (int b = 0; b < search.Nodes().BucketCount(); ++b)
    for (const PlannerNodeSet::Entry &entry : search.Nodes().Bucket(b))
      if (entry.node->parent) EXPECT_TRUE(entry.node->parent->IsClosed());
}

// ---- plan queries ----

// A plan of the points given, loaded as a saved planner.
void LoadPlan(AIPathPlanner &planner, const std::vector<Vector3P> &points) {
  std::string text = "version=1;\r\ndestination[]={0,0,0};\r\n";
  if (!points.empty()) {
    text += "class Plan\r\n{\r\nitems=" + std::to_string(points.size()) + ";\r\n";
    for (size_t i = 0; i < points.size(); ++i)
      text += "class Item" + std::to_string(i) + "\r\n{\r\npos[]={" + std::to_string(points[i].X()) + "," +
              std::to_string(points[i].Y()) + "," + std::to_string(points[i].Z()) + "};\r\ncost=" +
              std::to_string(i) + ";\r\n};\r\n";
    text += "};\r\n";
  }
  ASSERT_EQ(testsupport::ArchiveLoadText(text, planner), LSOK) << text;
}

TEST_F(PlannerTest, PlanQueries) {
  std::vector<Vector3P> five;
  for (int i = 0; i < 5; ++i) five.push_back(Vector3P(10.0f * float(i), 0, 0));
  LoadPlan(*planner, five);
  ASSERT_EQ(planner->GetPlanSize(), 5);
  EXPECT_EQ(planner->FindNearestPlanIndex(Vector3P(3, 0, 1)), 2);
  EXPECT_EQ(planner->FindNearestPlanIndex(Vector3P(38, 0, 0)), 4);
  EXPECT_EQ(planner->FindNearestPlanIndex(Vector3P(15, 0, -2)), 3);
  EXPECT_FLOAT_EQ(planner->GetPlanCost(), 4.0f);
  EXPECT_TRUE(planner->IsSquareInPlan(0, 0, 0, 4));
  EXPECT_FALSE(planner->IsSquareInPlan(1, 0, 0, 4));
  EXPECT_FALSE(planner->IsSquareInPlan(0, 0, 3, 1));
  EXPECT_FALSE(planner->IsSquareInPlan(0, 0, 0, 5));
  EXPECT_FALSE(planner->IsSquareInPlan(0, 0, -1, 2));

  EXPECT_EQ(planner->GetPlanMode(7), PlanMove);
  EXPECT_TRUE(lines.Has("Out of plan")) << Lines();

  LoadPlan(*planner, {five.begin(), five.begin() + 4});
  Vector3P p;
  EXPECT_FALSE(planner->GetPlanPosition(-3, p));
  EXPECT_TRUE(p == five[0]);
  EXPECT_TRUE(planner->GetPlanPosition(9, p));
  EXPECT_TRUE(p == five[3]);

  // A point anywhere is in no square of the map.
  LoadPlan(*planner, {Vector3P(3e38f, 0, -3e38f), five[1]});
  EXPECT_FALSE(planner->IsSquareInPlan(0, 0, 0, 0));
  EXPECT_TRUE(planner->IsSquareInPlan(0, 0, 0, 1));

  LoadPlan(*planner, {five[2]});
  EXPECT_EQ(planner->FindNearestPlanIndex(Vector3P(100, 0, 0)), 0);
  LoadPlan(*planner, {});
  EXPECT_EQ(planner->FindNearestPlanIndex(Vector3P(0, 0, 0)), -1);
  EXPECT_FLOAT_EQ(planner->GetPlanCost(), 0.0f);
  EXPECT_TRUE(planner->GetPlanPosition(2, p));
  EXPECT_TRUE(p == planner->GetDestination());
}

TEST_F(PlannerTest, ClearPlanKeepsTheSearchAndStopPlanningEndsIt) {
  ASSERT_TRUE(planner->StartPlanning(0, car, At(1.5f, 1.5f), At(12.5f, 12.5f)));
  planner->ClearPlan();
  EXPECT_FALSE(planner->IsPlanning());
  EXPECT_NE(planner->GetSearch(), nullptr);
  EXPECT_TRUE(planner->GetDestination() == Vector3P(0, 0, 0));
  planner->StopPlanning();
  EXPECT_EQ(planner->GetSearch(), nullptr);
  AutoArray<Vector3P> positions;
  planner->GetOpenPositions(positions);
  EXPECT_EQ(positions.Size(), 0);
}

TEST_F(PlannerTest, SearchPositionsOfARunningSearch) {
  // Slow costs keep the search running after its first slice.
  costs.sleep = std::chrono::microseconds(1000);
  ASSERT_TRUE(planner->StartPlanning(0, car, At(1.5f, 1.5f), At(12.5f, 12.5f)));
  AutoArray<Vector3P> open, closed;
  planner->GetOpenPositions(open);
  ASSERT_EQ(open.Size(), 1);
  EXPECT_TRUE(open[0] == Vector3P(75, 0, 75));
  ASSERT_TRUE(planner->ProcessPlanning());
  planner->GetClosedPositions(closed);
  planner->GetOpenPositions(open);
  EXPECT_EQ(closed.Size(), planner->GetExpandedNodes() + (planner->GetSearchPosition() == Vector3P(0, 0, 0) ? 0 : 1));
  EXPECT_GT(open.Size(), 0);
  for (const Vector3P &p : open) EXPECT_EQ(p.Y(), 0.0f);
}

// ---- saving ----

TEST_F(PlannerTest, SaveAndLoad) {
  // An empty plan writes only its destination.
  const std::string empty = testsupport::ArchiveSaveText(*planner);
  EXPECT_NE(empty.find("destination"), std::string::npos) << empty;
  EXPECT_EQ(empty.find("Plan"), std::string::npos) << empty;
  AIPathPlanner loaded(&CostTable::Cost, &costs);
  ASSERT_EQ(testsupport::ArchiveLoadText(empty, loaded), LSOK);
  EXPECT_EQ(loaded.GetPlanSize(), 0);
  EXPECT_FALSE(loaded.IsPlanning());

  // Saved mid-search: the old plan comes back, the search does not.
  ASSERT_TRUE(planner->StartPlanning(AIPathPlanner::DirectPlanMode, car, At(1, 1), At(2, 3)));
  ASSERT_TRUE(planner->StartPlanning(0, car, At(1.5f, 1.5f), At(12.5f, 12.5f)));
  const std::string text = testsupport::ArchiveSaveText(*planner);
  EXPECT_EQ(text.find("mode"), std::string::npos) << text;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
  EXPECT_FALSE(loaded.IsPlanning());
  EXPECT_EQ(loaded.GetSearch(), nullptr);
  ASSERT_EQ(loaded.GetPlanSize(), 2);
  Vector3P p;
  EXPECT_TRUE(loaded.GetPlanPosition(1, p));
  EXPECT_TRUE(p == At(2, 3));
  EXPECT_TRUE(loaded.GetDestination() == At(12.5f, 12.5f));
}

TEST_F(PlannerTest, LoadedModesAndItemCounts) {
  const std::string text = "version=1;\r\ndestination[]={1,2,3};\r\nclass Plan\r\n{\r\n"
                           "class Item0\r\n{\r\nmode=\"ROAD\";\r\npos[]={1,0,2};\r\ncost=3;\r\n};\r\n"
                           "class Item1\r\n{\r\nmode=\"FLY\";\r\npos[]={4,0,5};\r\ncost=6;\r\n};\r\n"
                           "class Item2\r\n{\r\ncost=7;\r\n};\r\n};\r\n";
  AIPathPlanner loaded(&CostTable::Cost, &costs);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
  // Without "items" the entries are counted.
  ASSERT_EQ(loaded.GetPlanSize(), 3);
  EXPECT_EQ(loaded.GetPlanMode(0), PlanOnRoad);
  EXPECT_EQ(loaded.GetPlanMode(1), PlanMove);
  EXPECT_TRUE(lines.Has("out of range")) << Lines();
  EXPECT_EQ(loaded.GetPlanMode(2), PlanMove);
  Vector3P p;
  EXPECT_TRUE(loaded.GetPlanPosition(2, p));
  EXPECT_TRUE(p == Vector3P(0, 0, 0));
  // A road point saves its mode by name and comes back.
  const std::string again = testsupport::ArchiveSaveText(loaded);
  EXPECT_NE(again.find("mode=\"ROAD\""), std::string::npos) << again;
  AIPathPlanner twice(&CostTable::Cost, &costs);
  ASSERT_EQ(testsupport::ArchiveLoadText(again, twice), LSOK);
  EXPECT_EQ(twice.GetPlanMode(0), PlanOnRoad);
}

} // namespace pathplannertest

namespace pathplannertest {

// ---- the brain's cost function ----

// Geography costs 3, with the road bit 2; the slope penalty 4 from a
// gradient of 0.5, else 1.5.
class TableCostType : public EntityAITypePlain {
public:
  TableCostType() : EntityAITypePlain(ParamEntryPtr()) {}
  float GetBaseCost(uint32_t geography, bool operative, bool withGradient) const override {
    asked.push_back({geography, operative, withGradient});
    return geography & 0x10 ? 2.0f : 3.0f;
  }
  float GetGradientPenalty(float gradient) const override { return gradient >= 0.5f ? 4.0f : 1.5f; }
  struct Asked {
    uint32_t geography;
    bool operative, withGradient;
  };
  mutable std::vector<Asked> asked;
};

// A person with its own cost factor and a value for every square.
class CostedPerson : public Person {
public:
  using Person::Person;
  float GetPlannerCostFactor() const override { return factor; }
  float GetExposureCost(int x, int z) const override { return value; }
  float factor = 1, value = 0;
};

TEST_F(PlannerTest, TheBrainCostsSquaresForItsVehicle) {
  Ref<TableCostType> type = new TableCostType;
  Ref<CostedPerson> person = new CostedPerson(nullptr, type, CreateObjectId{});
  Ref<AIBrain> brain = new AIBrain;
  brain->SetPerson(person);
  EXPECT_FLOAT_EQ(AIBrain::PlannerCost(3, 3, false, false, 0, nullptr), 1e30f);
  for (int mode : {DoNotPlan, DoNotPlanFormation, LeaderPlanned, LeaderDirect}) {
    lines.lines.clear();
    brain->SetPlanningMode(mode);
    EXPECT_FLOAT_EQ(AIBrain::PlannerCost(3, 3, false, false, 0, brain), 1e30f) << mode;
    EXPECT_TRUE(lines.Has("planning mode")) << mode << Lines();
  }
  brain->SetPlanningMode(FormationPlanned);
  person->factor = 2;
  EXPECT_FLOAT_EQ(AIBrain::PlannerCost(3, 3, false, false, 0.6f, brain), 3 * 2 * 4 * 50.0f);
  ASSERT_FALSE(type->asked.empty());
  EXPECT_EQ(type->asked.back().geography & 0x10, 0u);
  EXPECT_FALSE(type->asked.back().operative);
  EXPECT_TRUE(type->asked.back().withGradient);
  EXPECT_FLOAT_EQ(AIBrain::PlannerCost(3, 3, true, false, 0.1f, brain), 2 * 2 * 1.5f * 50.0f);
  EXPECT_EQ(type->asked.back().geography & 0x10, 0x10u);
  brain->SetPlanningMode(VehiclePlanned);
  // Without the gradient the slope costs nothing.
  EXPECT_FLOAT_EQ(AIBrain::PlannerCost(3, 3, false, true, 0.6f, brain), 3 * 2 * 50.0f);
  EXPECT_FALSE(type->asked.back().withGradient);
  person->value = 1000;
  EXPECT_FLOAT_EQ(AIBrain::PlannerCost(3, 3, false, true, 0.6f, brain), 3 * 2 * 50.0f * (1 + 1e-3f));
  person->factor = 1e30f;
  EXPECT_FLOAT_EQ(AIBrain::PlannerCost(3, 3, false, true, 0, brain), 1e30f * (1 + 1e-3f));
  // Every brain has a planner that costs with it.
  EXPECT_EQ(brain->GetPlanner().GetPlanSize(), 0);
}

} // namespace pathplannertest

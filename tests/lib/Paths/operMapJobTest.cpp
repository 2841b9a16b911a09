// The operative map's search entry and job: direct answers along free
// lines, the reports of requests it cannot serve, the search run in slices
// and as a job (with a field handed to the main thread), the result read
// from the search and the path written from it, and a unit's own path
// search through its brain.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "El/Multicore/jobs.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Paths/operMapCoverSearch.hpp"
#include "tests/lib/Paths/operMapSearchFixtures.hpp"
#include "tests/lib/Paths/operMapFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using namespace opersearchtest;

namespace operjobtest {

// The lines the engine reports while it lives.
struct Lines : banktest::FrameLines {
  void Clear() { lines.clear(); }
  std::string Text() const {
    std::string text;
    for (const std::string &line : lines) text += line + "\n";
    return text;
  }
};

// Free cells of the cost pair (1, 1) for the test type.
constexpr uint16_t Free = 2, Blocked = OperKindObstacle;

OperNodeRequest Cell(int x, int z) {
  OperNodeRequest request;
  request._x = x, request._z = z;
  return request;
}

// A search of fixed answers: it expands the nodes it is told per slice,
// ends when told, and hands out the nodes the test made.
class FixedSearch : public IAStarOperative {
public:
  bool IsDone() const override { return done; }
  bool IsFound() const override { return result != nullptr; }
  ASONode *GetResult() const override { return result; }
  ASONode *GetBestNode(const ASOContext &) const override { return best; }
  int GetNodeCount() const override { return 7; }
  int Process(const ASOContext &) override {
    ++slices;
    return perSlice;
  }
  bool OnDone(const ASOContext &) override {
    ++onDone;
    return onDoneAnswer;
  }
  const ASOClosedList &GetClosedList() const override { return closed; }
  const ASOOpenList &GetOpenList() const override { return open; }
  const ASOField &GetDestination() const override { return destination; }
  const ASOField &GetStart() const override { return start; }
  ASONode *GetCoverResult(const ASOContext &, CoverInfo &cover, AIBrain *) override {
    if (giveCover) cover._oper._heading = 1.0f;
    return coverNode;
  }

  bool done = false, onDoneAnswer = true, giveCover = false;
  int perSlice = 250, slices = 0, onDone = 0;
  ASONode *result = nullptr, *best = nullptr, *coverNode = nullptr;
  ASOField start, destination;
  ASOClosedList closed;
  ASOOpenList open;
};

// A chain of nodes along x at z 0, each the child of the one before, with
// auxiliary costs 0, 1, 2, ...
struct Chain {
  explicit Chain(int length) : nodes(size_t(length)) {
    for (int i = 0; i < length; ++i) {
      nodes[size_t(i)]._key = ASOField(i, 0, 192);
      nodes[size_t(i)]._key._aux = float(i);
      nodes[size_t(i)]._g = float(i);
      nodes[size_t(i)]._parent = i > 0 ? &nodes[size_t(i - 1)] : nullptr;
    }
  }
  ASONode &operator[](int i) { return nodes[size_t(i)]; }
  std::vector<ASONode> nodes;
};

class OperJobTest : public ::testing::Test {
protected:
  OperJobTest() : world(std::make_unique<OperSearchScope>()) {
    world->OwnSquares(8, Free);
    vehicle = new EntityAI(world->type.GetRef(), false);
    unit = new AIBrain;
    unit->SetInVehicle(vehicle.GetRef());
  }
  OperMap &Map() { return *world->map; }
  FixedSearch &Fixed() {
    auto search = std::make_unique<FixedSearch>();
    FixedSearch &made = *search;
    Map().SetAlgorithm(std::move(search));
    return made;
  }
  // A wall along x = 40 from z 0 to 60, with a gap at z = gap.
  void Wall(int gap) {
    for (int z = 0; z <= 60; ++z)
      if (z != gap) world->SetCell(40, z, Blocked);
  }
  // The calling order of a unit planning around a wall with one gap.
  void PlanThroughTheGap();
  // Runs the map's search on this thread to its end.
  void RunToEnd() {
    for (int i = 0; i < 10000 && !Map().Update(unit.GetRef()); ++i)
      if (Map().GetState() != Job::StateNew) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::unique_ptr<OperSearchScope> world;
  Ref<EntityAI> vehicle;
  Ref<AIBrain> unit;
};

// ---- direct answers and reports ----

TEST_F(OperJobTest, AFreeStraightLineIsAnsweredAtOnceAndABlockedOneStartsASearch) {
  const struct {
    OperNodeRequest from, to;
    bool finished;
    float endCost;
  } cases[] = {
      {Cell(5, 5), Cell(5, 5), true, 0},
      {Cell(5, 5), Cell(15, 5), true, 10},
      {Cell(5, 9), Cell(15, 9), false, 0},
  };
  world->SetCell(10, 9, Blocked);
  for (const auto &c : cases) {
    Map().Clear();
    world->OwnSquares(8, Free);
    world->SetCell(10, 9, Blocked);
    SCOPED_TRACE(c.from._z);
    // Heading 192 lies along +x.
    EXPECT_EQ(Map().FindPath(unit.GetRef(), c.from, c.to, 192, true), c.finished);
    if (!c.finished) {
      EXPECT_NE(Map().GetAlgorithm(), nullptr);
      continue;
    }
    EXPECT_EQ(Map().GetAlgorithm(), nullptr);
    ASSERT_EQ(Map().GetResult().Size(), 2);
    EXPECT_EQ(Map().GetResult()[0]._cost, 0.0f);
    EXPECT_EQ(Map().GetResult()[1]._cost, c.endCost);
    EXPECT_EQ(Map().GetResult()[1]._x, c.to._x);
    EXPECT_FALSE(Map().IsOpenCover());
    EXPECT_EQ(Map().GetCover()._oper._heading, FLT_MAX);
  }
}

TEST_F(OperJobTest, RequestsTheMapCannotServeAreReportedAndGoOnAsStated) {
  world->SetCell(10, 5, Blocked);
  Lines log;
  // A start whose square no table holds is out of the map; the result of
  // an earlier request is gone.
  ASSERT_TRUE(Map().FindPath(unit.GetRef(), Cell(5, 5), Cell(8, 5), 192, true));
  ASSERT_EQ(Map().GetResult().Size(), 2);
  EXPECT_TRUE(Map().FindPath(unit.GetRef(), Cell(-40, 5), Cell(15, 5), 192, true));
  EXPECT_TRUE(log.Has("Out of map"));
  EXPECT_EQ(Map().GetResult().Size(), 0);

  // A house not listed, and a kind the search does not know, are taken as
  // their cells.
  OperNodeRequest house = Cell(5, 5);
  house._kind = NTHouse;
  OperNodeRequest odd = Cell(15, 5);
  odd._kind = NodeType(5);
  log.Clear();
  EXPECT_FALSE(Map().FindPath(unit.GetRef(), house, odd, 192, true));
  EXPECT_TRUE(log.Has("House <null> (from) not found in the operative map"));
  EXPECT_TRUE(log.Has("Unexpected node type"));
  ASSERT_NE(Map().GetAlgorithm(), nullptr);
  EXPECT_EQ(Map().GetAlgorithm()->GetStart(), ASOField(5, 5, 0));
  EXPECT_EQ(Map().GetAlgorithm()->GetDestination(), ASOField(15, 5, 0));

  // A second request without Clear replaces the running search; a type
  // changed since the fields were made is reported, and the request goes on.
  log.Clear();
  Ref<TestVehicleType> other = new TestVehicleType;
  Ref<EntityAI> changed = new EntityAI(other.GetRef(), false);
  unit->SetInVehicle(changed.GetRef());
  EXPECT_FALSE(Map().FindPath(unit.GetRef(), Cell(5, 5), Cell(15, 5), 192, true));
  EXPECT_TRUE(log.Has("veh->GetType() == _vehType"));
  EXPECT_TRUE(log.Has("_algorithm == 0"));
  EXPECT_EQ(Map().GetAlgorithm()->GetStart(), ASOField(5, 5, 0));
}

// ---- running ----

TEST_F(OperJobTest, WithoutJobThreadsEachUpdateRunsOneSliceUntilTheSearchEnds) {
  Wall(50);
  ASSERT_FALSE(Map().FindPath(unit.GetRef(), Cell(30, 10), Cell(50, 10), 192, true));
  int updates = 0, nodes = 0;
  while (!Map().Update(unit.GetRef()) && updates < 1000) {
    ++updates;
    const int count = Map().GetAlgorithm()->GetNodeCount();
    EXPECT_GE(count, nodes);
    nodes = count;
  }
  EXPECT_GT(updates, 1) << "the search around the wall takes several slices of 250 nodes";
  EXPECT_TRUE(Map().GetAlgorithm()->IsFound());
  EXPECT_EQ(Map().NodeBudget(), 25000);

  terraintest::TerrainLandscapeScope scope;
  Landscape &wide = scope.Make(8, 400, 1.0f, [](int, int) { return 10.0f; });
  EXPECT_EQ(OperMap(false, &wide).NodeBudget(), 10240);
}

TEST_F(OperJobTest, ASliceWithoutSearchOrOverTheBudgetAsksTheSearchWhetherToEnd) {
  {
    // The log's frame goes before the worlds below replace the fixture's:
    // frames are installed and restored in nested order.
    Lines log;
    EXPECT_TRUE(Map().ProcessSlice());
    EXPECT_TRUE(log.Has("Cannot search path - no algorithm"));
  }

  for (const bool ends : {true, false}) {
    // A map of its own: the node counter starts at 0. The old world goes
    // first, so each restores the globals it found.
    world.reset();
    world = std::make_unique<OperSearchScope>();
    FixedSearch &search = Fixed();
    search.onDoneAnswer = ends;
    int slices = 0;
    while (!Map().ProcessSlice() && slices < 250) ++slices;
    // 100 slices of 250 reach the budget of 25000.
    if (ends) {
      EXPECT_EQ(search.slices, 100);
      EXPECT_EQ(search.onDone, 1);
    } else {
      EXPECT_EQ(slices, 250);
      EXPECT_EQ(search.onDone, 2) << "the counter starts again after each answer";
      EXPECT_LT(Map().NodesExpanded(), 25000);
    }
  }
}

// ---- the job ----

class OperJobThreadTest : public OperJobTest {
protected:
  void SetUp() override {
    GetJobManager().StartThreads();
    if (GetJobManager().JobThreadCount() == 0) GTEST_SKIP() << "no job threads on this machine";
  }
  void TearDown() override {
    Map().Clear();
    GetJobManager().StopThreads();
  }
  // Waits while the job is queued or running.
  int32_t Settle() {
    for (int i = 0; i < 5000; ++i) {
      const int32_t state = Map().GetState();
      if (state != Job::StateQueued && state != Job::StateRunning) return state;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Map().GetState();
  }
};

TEST_F(OperJobThreadTest, ASearchRunsAsAJobDueInFiveSecondsAndUpdateAnswersByItsState) {
  Wall(50);
  const int32_t before = GetAppTimeMs();
  ASSERT_FALSE(Map().FindPath(unit.GetRef(), Cell(30, 10), Cell(50, 10), 192, true));
  EXPECT_GE(Map().GetDueTime(), before + 5000);
  const int32_t state = Map().GetState();
  if (state == Job::StateQueued || state == Job::StateRunning) EXPECT_FALSE(Map().Update(unit.GetRef()));
  EXPECT_EQ(Settle(), Job::StateDone);
  EXPECT_TRUE(Map().Update(unit.GetRef()));
  EXPECT_TRUE(Map().ProcessResult(unit.GetRef()));
}

// A world that reports land squares ready when the test says so.
class ReadyWorld : public World {
public:
  bool AreLandSquaresReady(const Vector3P &, int) const override { return ready; }
  bool ready = false;
};

TEST_F(OperJobThreadTest, AFieldMissingOnTheJobThreadIsBuiltOnTheMainThreadAndTheJobGoesOn) {
  // The route from square 2 to square 4 crosses square (3, 0), which is
  // left out; a blocked cell keeps the straight line from answering.
  auto prepare = [this](OperMap &map, bool withSquare) {
    map.Clear();
    map.SetVehType(world->type.GetRef());
    for (int x = 1; x <= 5; ++x)
      for (int z = 0; z <= 1; ++z)
        if (x != 3 || z != 0) {
          OperFieldEntry *entry = map.CreateField(x, z, 0, world->type.GetRef(), 2, false);
          Ref<SetField> field = new SetField(x, z, Free);
          if (x == 2 && z == 0) field->Set(85 - 64, 10, Blocked);
          entry->_field = field.GetRef();
          world->fields.push_back(field);
        }
    if (withSquare) map.CreateField(3, 0, OperBuildDefault, world->type.GetRef(), 2, false);
  };
  std::unique_ptr<ReadyWorld> ready = std::make_unique<ReadyWorld>();
  World *previous = GWorld;
  GWorld = ready.get();
  prepare(Map(), false);
  ASSERT_FALSE(Map().FindPath(unit.GetRef(), Cell(80, 10), Cell(140, 10), 192, true));
  ASSERT_EQ(Settle(), Job::StateInterrupted);
  EXPECT_TRUE(Map().IsFieldRequested());
  EXPECT_EQ(Map().RequestedX(), 3);
  EXPECT_EQ(Map().RequestedZ(), 0);
  EXPECT_FALSE(Map().Update(unit.GetRef()));
  EXPECT_EQ(Map().GetState(), Job::StateInterrupted) << "the job waits for the land";
  ready->ready = true;
  EXPECT_FALSE(Map().Update(unit.GetRef()));
  EXPECT_NE(Map().Lists().FindField(3, 0), nullptr);
  // Later requests, if any, are served the same way.
  for (int i = 0; i < 100 && Settle() != Job::StateDone; ++i) EXPECT_FALSE(Map().Update(unit.GetRef()));
  EXPECT_TRUE(Map().Update(unit.GetRef()));
  ASSERT_TRUE(Map().ProcessResult(unit.GetRef()));
  const AutoArray<OperResultPoint> threaded = Map().GetResult();
  GetJobManager().StopThreads();

  // The same search on this thread, the square present from the start.
  OperMap own(true, world->land);
  prepare(own, true);
  ASSERT_FALSE(own.FindPath(unit.GetRef(), Cell(80, 10), Cell(140, 10), 192, true));
  for (int i = 0; i < 10000 && !own.Update(unit.GetRef()); ++i) {
  }
  ASSERT_TRUE(own.ProcessResult(unit.GetRef()));
  ASSERT_EQ(own.GetResult().Size(), threaded.Size());
  for (int i = 0; i < threaded.Size(); ++i) {
    EXPECT_EQ(own.GetResult()[i]._x, threaded[i]._x) << i;
    EXPECT_EQ(own.GetResult()[i]._z, threaded[i]._z) << i;
    EXPECT_EQ(own.GetResult()[i]._cost, threaded[i]._cost) << i;
  }
  GWorld = previous;
}

TEST_F(OperJobThreadTest, ACancelledJobIsAnUnexpectedStateAndCountsAsFinished) {
  // A job suspended for a field and cancelled there.
  // A wall across squares (2, 0) and (2, 1) sends the search into squares
  // not held.
  Map().Clear();
  for (int z = 0; z <= 1; ++z) world->Own(2, z, Free);
  for (int z = 0; z < 64; ++z) world->SetCell(85, z, Blocked);
  ASSERT_FALSE(Map().FindPath(unit.GetRef(), Cell(80, 10), Cell(90, 10), 192, true));
  ASSERT_EQ(Settle(), Job::StateInterrupted);
  GetJobManager().Cancel(&Map());
  ASSERT_EQ(Map().GetState(), Job::StateCancelled);
  Lines log;
  EXPECT_TRUE(Map().Update(unit.GetRef()));
  EXPECT_TRUE(log.Has("Unexpected thread state"));
}

// ---- the result ----

TEST_F(OperJobTest, AFoundDestinationWritesTheChainFromTheStart) {
  world->SetCell(10, 5, Blocked);
  ASSERT_FALSE(Map().FindPath(unit.GetRef(), Cell(5, 5), Cell(15, 5), 192, true));
  RunToEnd();
  ASSERT_TRUE(Map().ProcessResult(unit.GetRef()));
  const AutoArray<OperResultPoint> &result = Map().GetResult();
  ASSERT_GE(result.Size(), 11);
  EXPECT_EQ(result[0]._x, 5);
  EXPECT_EQ(result[0]._cost, 0.0f);
  EXPECT_EQ(result[result.Size() - 1]._x, 15);
  for (int i = 1; i < result.Size(); ++i) {
    EXPECT_EQ(result[i]._kind, NTGrid);
    EXPECT_GT(result[i]._cost, result[i - 1]._cost) << i;
  }
  EXPECT_FALSE(Map().IsPartial());
}

TEST_F(OperJobTest, AnUnfinishedSearchGivesAPartialPathOnlyWhenItGotNearEnough) {
  world->type->SetPrecision(3);
  Chain chain(7);
  const struct {
    int best;
    bool written;
  } cases[] = {{5, true}, {4, false}};
  for (const auto &c : cases) {
    FixedSearch &search = Fixed();
    search.start = chain[0]._key;
    search.destination = ASOField(10, 0, 0);
    search.best = &chain[c.best];
    Lines log;
    EXPECT_EQ(Map().ProcessResult(unit.GetRef()), c.written) << c.best;
    char line[96];
    std::snprintf(line, sizeof line, "distStart 10.00, distLast %.2f, diff %.2f, limit 3.00", 10.0 - c.best,
                  double(c.best));
    EXPECT_TRUE(log.Has(line)) << log.Text();
    EXPECT_EQ(Map().IsPartial(), c.written);
    if (c.written) {
      EXPECT_TRUE(Map().GetPartialMark());
      ASSERT_EQ(Map().GetResult().Size(), 6);
      EXPECT_EQ(Map().GetResult()[5]._x, 5);
      EXPECT_EQ(Map().GetResult()[5]._cost, 5.0f);
    }
    Map().ResetPartial();
  }
}

TEST_F(OperJobTest, AUnitWantingCoverGetsThePartialFlagOrTheOpenCoverFlag) {
  unit->SetCoverDistance(10);
  Chain chain(4);
  for (const bool found : {true, false}) {
    FixedSearch &search = Fixed();
    search.result = &chain[3];
    search.coverNode = found ? &chain[2] : nullptr;
    search.giveCover = found;
    ASSERT_TRUE(Map().ProcessResult(unit.GetRef()));
    EXPECT_EQ(Map().IsPartial(), found);
    EXPECT_EQ(Map().IsOpenCover(), !found);
    EXPECT_EQ(Map().GetResult().Size(), found ? 3 : 4);
    Map().ResetPartial();
  }
}

// ---- the path ----

class OperPathTest : public OperJobTest {
protected:
  // Result points at cells (x, 0) with the costs.
  void Result(const std::vector<std::pair<int, float>> &points) {
    AutoArray<OperResultPoint> &result = Map().GetResult();
    result.Clear();
    for (const auto &[x, cost] : points) {
      OperResultPoint point;
      point._kind = NTGrid;
      point._x = x, point._z = 0;
      point._cost = cost;
      result.Add(point);
    }
  }
  const Path &UnitPath() { return unit->GetPath(); }
};

TEST_F(OperPathTest, RunsOfEqualStepsMergeIntoTheirLastPoint) {
  std::vector<std::pair<int, float>> points;
  for (int x = 0; x <= 10; ++x) points.push_back({x, float(x) * 0.5f});
  Result(points);
  Map().CreatePath(unit.GetRef(), false, Vector3P(0, 0, 0));
  ASSERT_EQ(UnitPath().Size(), 2);
  EXPECT_EQ(UnitPath()[0]._pos, Vector3P(0.5f, 10, 0.5f));
  EXPECT_EQ(UnitPath()[1]._pos, Vector3P(10.5f, 10, 0.5f));
  EXPECT_FLOAT_EQ(UnitPath()[1]._cost, 5.0f);
}

TEST_F(OperPathTest, AStartPositionAwayFromTheFirstPointBeginsThePath) {
  Result({{0, 0}, {1, 0.5f}, {3, 1.5f}});
  const struct {
    float before;
    int points;
  } cases[] = {{2.0f, 4}, {0.2f, 3}};
  for (const auto &c : cases) {
    Map().CreatePath(unit.GetRef(), true, Vector3P(0.5f - c.before, 10, 0.5f));
    ASSERT_EQ(UnitPath().Size(), c.points) << c.before;
    if (c.points == 4) {
      EXPECT_EQ(UnitPath()[0]._cost, 0.0f);
      EXPECT_EQ(UnitPath()[0]._pos, Vector3P(-1.5f, 10, 0.5f));
      // The first segment's 0.5 per metre, over 2 m.
      EXPECT_FLOAT_EQ(UnitPath()[1]._cost, 1.0f);
      EXPECT_FLOAT_EQ(UnitPath()[3]._cost, 2.5f);
    }
  }
  // A first segment without length costs nothing per metre: the 2 m to
  // the first point only get the least cost of the vehicle, 0.1 per metre.
  Result({{0, 0}, {0, 0.5f}, {3, 1.5f}});
  Map().CreatePath(unit.GetRef(), true, Vector3P(-1.5f, 10, 0.5f));
  ASSERT_EQ(UnitPath().Size(), 4);
  EXPECT_FLOAT_EQ(UnitPath()[1]._cost, 0.2f);
}

TEST_F(OperPathTest, SegmentCostsAreBoundByTheVehiclesSpeedAndAOnePointResultLeavesNoPath) {
  // 10 m of cost 50 with M = min(20 x 0.1, 3.6) = 2 per metre: 20; 10 m
  // of cost 0.5 at least 0.1 per metre: 1.
  Result({{0, 0}, {10, 50}, {20, 50.5f}});
  Lines log;
  Map().CreatePath(unit.GetRef(), false, Vector3P(0, 0, 0));
  ASSERT_EQ(UnitPath().Size(), 3);
  EXPECT_FLOAT_EQ(UnitPath()[1]._cost, 20.0f);
  EXPECT_FLOAT_EQ(UnitPath()[2]._cost, 21.0f);
  EXPECT_FALSE(log.Has("Cost too high"));
  Result({{0, 0}, {10, 2e5f}});
  Map().CreatePath(unit.GetRef(), false, Vector3P(0, 0, 0));
  EXPECT_TRUE(log.Has(": Cost too high"));

  Result({{0, 0}});
  Map().CreatePath(unit.GetRef(), false, Vector3P(0, 0, 0));
  EXPECT_TRUE(log.Has("Invalid path - length 1"));
  EXPECT_EQ(UnitPath().Size(), 0);
}

TEST_F(OperPathTest, AHousePointCarriesItsBuildingPointAndAction) {
  Ref<operfieldtest::ListsPathsType> type =
      new operfieldtest::ListsPathsType({Vector3P(0, 0, 0), Vector3P(1, 0, 0)}, {0});
  Ref<PathAction> action = new PathActionLadderTop(0);
  type->SetAction(1, action.GetRef());
  Ref<operfieldtest::ListsHouse> house = new operfieldtest::ListsHouse(nullptr, 3, type.GetRef());
  house->SetPosition(Vector3P(4, 10, 0.5f));
  Result({{0, 0}, {2, 1}});
  OperResultPoint point;
  point._kind = NTHouse;
  point._house = house.GetRef();
  point._housePoint = 1;
  point._cost = 2;
  Map().GetResult().Add(point);
  Map().CreatePath(unit.GetRef(), false, Vector3P(0, 0, 0));
  ASSERT_EQ(UnitPath().Size(), 3);
  EXPECT_EQ(UnitPath()[2]._house.GetLink(), house.GetRef());
  EXPECT_EQ(UnitPath()[2]._index, 1);
  EXPECT_EQ(UnitPath()[2]._action.GetRef(), action.GetRef());
}

// ---- end to end ----

void OperJobTest::PlanThroughTheGap() {
  Map().Clear();
  Map().CreateFields(vehicle.GetRef(), 0, 0, 2, 2, 0);
  world->OwnSquares(3, Free);
  Wall(30);
  ASSERT_FALSE(Map().FindPath(unit.GetRef(), Cell(30, 10), Cell(50, 10), 192, true));
  EXPECT_EQ(std::string(Map().GetDebugText().Data()).rfind("nodes ", 0), 0u);
  RunToEnd();
  ASSERT_TRUE(Map().ProcessResult(unit.GetRef()));
  Map().CreatePath(unit.GetRef(), true, Vector3P(30.5f, 10, 10.5f));
  Map().Clear();
  EXPECT_EQ(std::string(Map().GetDebugText().Data()), "");
  const Path &path = unit->GetPath();
  ASSERT_GE(path.Size(), 3);
  bool throughGap = false;
  for (int i = 0; i < path.Size(); ++i) {
    throughGap = throughGap || (std::floor(path[i]._pos.X()) == 40 && std::floor(path[i]._pos.Z()) == 30);
    if (i > 0) EXPECT_GT(path[i]._cost, path[i - 1]._cost) << i;
  }
  EXPECT_TRUE(throughGap);
}

TEST_F(OperJobTest, AUnitPlansThroughTheGapOfAWallInTheCallingOrder) { PlanThroughTheGap(); }

TEST_F(OperJobThreadTest, AUnitPlansThroughTheGapOfAWallOnTheJobThread) { PlanThroughTheGap(); }

TEST_F(OperJobThreadTest, AMapDestroyedWhileItsJobRunsStopsTheJobFirst) {
  Wall(50);
  for (int z = 0; z < 200; ++z) world->SetCell(100, z, Blocked);
  ASSERT_FALSE(Map().FindPath(unit.GetRef(), Cell(30, 10), Cell(200, 10), 192, true));
  world->map.reset();
  world->map = std::make_unique<OperMap>(true, world->land);
}

TEST_F(OperJobTest, TheBrainsPathStepSearchesToThePlannedPosition) {
  vehicle->SetPosition(Vector3P(20.5f, 10, 20.5f));
  unit->SetWantedPosition(Vector3P(40.5f, 10, 20.5f), 0, 0);
  unit->ResetMovePlan();
  unit->PathPlanningStep();
  for (int i = 0; i < 100 && unit->IsPlannerBusy(); ++i) unit->PathPlanningStep();
  EXPECT_FALSE(unit->IsPlannerBusy());
  EXPECT_FALSE(unit->HasOperMap() && unit->GetOperMap().GetAlgorithm()) << "the map is cleared after the path";
  const Path &path = unit->GetPath();
  ASSERT_GE(path.Size(), 2);
  EXPECT_LT(path.End().DistanceXZ(Vector3P(40.5f, 10, 20.5f)), 1.0f);
  EXPECT_EQ(unit->GetPlannedPath().Size(), path.Size());
}

// The unit's movement step: a unit sent somewhere plans its way there,
// follows it and has arrived within its precision; one already there needs
// no search, one at the end of a path that stops short plans on, and one
// that does not plan its own way is left alone.
TEST_F(OperJobTest, TheMovementStepPlansFollowsAndArrives) {
  const Vector3P goal(40.5f, 10, 20.5f);
  vehicle->SetPosition(Vector3P(20.5f, 10, 20.5f));
  unit->SetWantedPosition(goal, 1.0f, DoNotPlan, true);
  unit->MovementStep();
  EXPECT_EQ(unit->GetState(), BrainWait);
  EXPECT_EQ(unit->GetPathPlanningSteps(), 0);

  unit->SetWantedPosition(goal, 1.0f, LeaderPlanned, true);
  unit->MovementStep();
  for (int i = 0; i < 100 && unit->GetState() == BrainPlanning; ++i) unit->MovementStep();
  ASSERT_EQ(unit->GetState(), BrainBusy);
  ASSERT_GE(unit->GetPath().Size(), 2);
  EXPECT_LT(unit->GetPath().End().DistanceXZ(goal), 1.0f);
  // On the way nothing new is planned.
  const int steps = unit->GetPathPlanningSteps();
  vehicle->SetPosition(Vector3P(30.5f, 10, 20.5f));
  unit->MovementStep();
  EXPECT_EQ(unit->GetState(), BrainBusy);
  EXPECT_EQ(unit->GetPathPlanningSteps(), steps);
  vehicle->SetPosition(Vector3P(40.2f, 10, 20.8f));
  unit->MovementStep();
  EXPECT_EQ(unit->GetState(), BrainOK);

  // Sent where it stands: there at once, without a search.
  unit->SetWantedPosition(Vector3P(40.5f, 10, 20.5f), 1.0f, LeaderPlanned, true);
  unit->MovementStep();
  EXPECT_EQ(unit->GetState(), BrainOK);
  EXPECT_EQ(unit->GetPathPlanningSteps(), steps);

  // The goal lies beyond the end of the path followed: the unit plans on
  // from the path's end.
  unit->SetWantedPosition(Vector3P(50.5f, 10, 30.5f), 1.0f, LeaderPlanned, true);
  unit->MovementStep();
  for (int i = 0; i < 100 && unit->GetState() == BrainPlanning; ++i) unit->MovementStep();
  ASSERT_EQ(unit->GetState(), BrainBusy);
  unit->SetWantedPosition(Vector3P(60.5f, 10, 30.5f), 1.0f, LeaderPlanned);
  unit->ResetMovePlan();
  vehicle->SetPosition(unit->GetPath().End());
  const int before = unit->GetPathPlanningSteps();
  unit->MovementStep();
  EXPECT_GT(unit->GetPathPlanningSteps(), before);
  for (int i = 0; i < 100 && unit->GetState() == BrainPlanning; ++i) unit->MovementStep();
  EXPECT_EQ(unit->GetState(), BrainBusy);
  EXPECT_LT(unit->GetPath().End().DistanceXZ(Vector3P(60.5f, 10, 30.5f)), 1.0f);
}

// While a unit searches its way to a new goal it no longer follows the
// way to the old one; a replan to the same goal keeps the way meanwhile.
TEST_F(OperJobTest, TheMovementStepDropsTheWayToAnOldGoalWhileItSearches) {
  Wall(30);
  vehicle->SetPosition(Vector3P(20.5f, 10, 20.5f));
  unit->SetWantedPosition(Vector3P(30.5f, 10, 20.5f), 1.0f, LeaderPlanned, true);
  for (int i = 0; i < 10000 && unit->GetState() != BrainBusy; ++i) unit->MovementStep();
  ASSERT_EQ(unit->GetState(), BrainBusy);

  const Vector3P beyond(50.5f, 10, 10.5f);
  unit->SetWantedPosition(beyond, 1.0f, LeaderPlanned, true);
  unit->MovementStep();
  ASSERT_EQ(unit->GetState(), BrainPlanning);
  EXPECT_EQ(unit->GetPath().Size(), 0);
  for (int i = 0; i < 10000 && unit->GetState() == BrainPlanning; ++i) unit->MovementStep();
  ASSERT_EQ(unit->GetState(), BrainBusy);
  const int points = unit->GetPath().Size();
  ASSERT_GE(points, 3);
  EXPECT_LT(unit->GetPath().End().DistanceXZ(beyond), 1.0f);

  unit->RequestReplan();
  unit->MovementStep();
  ASSERT_EQ(unit->GetState(), BrainPlanning);
  EXPECT_EQ(unit->GetPath().Size(), points);
}

} // namespace operjobtest

// The operative map's questions over cell costs on a flat world of 8 x 8
// squares of 32 m (cells of 1 m): straight lines, first intersections, free
// circles, the nearest free cell in a box and around a start, the nearest
// free area, destination validity and house cells. The map is a vehicle's
// with the test type over squares 0..3 x 0..3 of kind-0 cells (first cost
// 2) unless a case says otherwise; blocked cells are kind 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "El/Multicore/jobs.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/lockCache.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "tests/lib/Paths/operMapFixtures.hpp"
#include "tests/lib/Paths/operMapSearchFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"

namespace operquerytest {

using opersearchtest::OperSearchScope;
using Cells = std::vector<std::pair<int, int>>;

// A new world is built for each test, so cells a test leaves blocked and squares it builds do not
// reach the next one. OwnSquares(4) makes 16 settable fields, which cover cells 0..127 on both
// axes.
class OperQueryTest : public ::testing::Test {
protected:
  OperQueryTest() : world(std::make_unique<OperSearchScope>()) { world->OwnSquares(4); }
  OperMap &Map() { return *world->map; }
  const EntityAIType *Type() { return world->type.GetRef(); }
  // Overwrites the whole 16-bit value of a cell, so Block(cells, 0) undoes a block and also wipes
  // any other bits set there. The cells must lie in 0..127: SetCell casts the field of the
  // square's entry to SetField without a check.
  void Block(const Cells &cells, uint16_t value = OperKindObstacle) {
    for (const auto &[x, z] : cells) world->SetCell(x, z, value);
  }
  std::unique_ptr<OperSearchScope> world;
};

// ---- straight lines ----

TEST_F(OperQueryTest, StraightLinesSampleTheMinorCellsAndCostTheirShares) {
  // Expected totals are length times the cell cost of 2: (0, 0) to (4, 4) is 5.656854 m and costs
  // 11.313708, (0, 0) to (8, 2) is 8.246211 m and costs 16.492422 in both directions. A line of no
  // length costs 0 and reports 1 per step. On the way to (8, 2) the line stands at z = 0.25 when x
  // = 1, so it leans on cell (1, 1) as well as (1, 0), and blocking (1, 1) stops it.
  const struct {
    int xs, zs, xe, ze;
    Cells blocked;
    bool isBlocked;
    float total, perStep;
  } cases[] = {
      {0, 0, 0, 0, {}, false, 0, 1.0f},
      {0, 0, 4, 0, {}, false, 8, 2},
      {0, 0, 4, 4, {}, false, 11.313708f, 2},
      {0, 0, 4, 4, {{2, 1}}, true, 0, 0},
      {0, 0, 4, 0, {{3, 0}}, true, 0, 0},
      {0, 0, 4, 0, {{0, 0}}, false, 8, 2}, // the start is never costed
      {0, 0, 8, 2, {}, false, 16.492422f, 2},
      {0, 0, 8, 2, {{1, 1}}, true, 0, 0},
      {8, 2, 0, 0, {}, false, 16.492422f, 2},
  };
  for (const auto &c : cases) {
    Block(c.blocked);
    float total = -1, perStep = -1;
    EXPECT_EQ(Map().IsStraightLineBlocked(c.xs, c.zs, c.xe, c.ze, total, perStep, Type(), 2, false), c.isBlocked)
        << c.xe << " " << c.ze << " " << c.blocked.size();
    if (!c.isBlocked) {
      EXPECT_FLOAT_EQ(total, c.total) << c.xe << " " << c.ze;
      EXPECT_FLOAT_EQ(perStep, c.perStep) << c.xe << " " << c.ze;
    }
    // The cases share one world, so the blocked cells are freed before the next line is tried.
    Block(c.blocked, 0);
  }
}

// The first cost weighs 1 - e and the second e: at e = 0.5 the costs 2 and 4 give 3. With e =
// 0.995 an impassable first cell has a share of 0.005 and the sample still passes, though at a
// huge cost; with e = 0.98 its share of 0.02 is enough to block.
TEST(OperStraddle, TheMarginsLetANearlyWholeSampleIgnoreTheOtherCell) {
  const struct {
    float e, first, second;
    bool blocked;
    float cost;
  } cases[] = {
      {0.995f, 1e30f, 2, false, 1e30f * 0.005f + 2 * 0.995f},
      {0.005f, 2, 1e30f, false, 2 * 0.995f + 1e30f * 0.005f},
      {0.98f, 1e30f, 2, true, 0},
      {0.02f, 2, 1e30f, true, 0},
      {0.5f, 2, 4, false, 3},
  };
  for (const auto &c : cases) {
    float cost = -1;
    EXPECT_EQ(OperStraddleBlocked(c.e, c.first, c.second, cost), c.blocked) << c.e;
    // The tolerance is relative because the expected costs run from 3 to about 5e27, where no
    // single absolute tolerance would fit.
    if (!c.blocked) { EXPECT_NEAR(cost, c.cost, c.cost * 1e-5f) << c.e; }
  }
}

TEST_F(OperQueryTest, AUnitGoesStraightWhenTheLineIsFreeForItsVehicle) {
  Ref<EntityAI> car = new EntityAI(world->type.GetRef(), false);
  Ref<AIBrain> unit = new AIBrain;
  // The vehicle supplies the type whose costs the line is checked with; 4 m at cost 2 gives the 8
  // expected below.
  unit->SetInVehicle(car.GetRef());
  float cost = -1;
  EXPECT_TRUE(Map().CanGoStraight(unit.GetRef(), 0, 0, 4, 0, cost));
  EXPECT_EQ(cost, 8.0f);
  Block({{3, 0}});
  EXPECT_FALSE(Map().CanGoStraight(unit.GetRef(), 0, 0, 4, 0, cost));
  // A soldier reads the soldier layer, free here.
  Ref<AIBrain> walker = new AIBrain;
  // Cell (3, 0) is still blocked, but in the vehicle's bits only. The walker is refused because
  // there is no vehicle to take a type from.
  EXPECT_FALSE(Map().CanGoStraight(walker.GetRef(), 0, 0, 4, 0, cost)) << "without a vehicle no type: blocked";
}

// ---- first intersection ----

TEST_F(OperQueryTest, ARayStopsWhereItEntersTheFirstBlockedCell) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The distance runs from the start to the border of the blocked cell, not to its centre: from x
  // = 0.5 cell 4 begins at 4, so 3.5, and coming back from 10.5 it begins at 5, so 5.5. A free ray
  // answers its full length. An answer of 0 covers three cases: start and end are the same, the
  // start cell itself is blocked, or a coordinate is not finite.
  const struct {
    float xs, zs, xe, ze;
    Cells blocked;
    float distance;
  } cases[] = {
      {3.5f, 3.5f, 3.5f, 3.5f, {}, 0},
      {3.5f, 3.5f, 9.5f, 3.5f, {{3, 3}}, 0},
      {0.5f, 0.5f, 10.5f, 0.5f, {{4, 0}}, 3.5f},
      {0.5f, 0.5f, 10.5f, 0.5f, {}, 10},
      {10.5f, 0.5f, 0.5f, 0.5f, {{4, 0}}, 5.5f},
      {0.5f, 0.5f, 0.5f, 10.5f, {{0, 7}}, 6.5f},
      {0.5f, 0.5f, 6.5f, 6.5f, {{3, 3}}, 2.5f * 1.4142135f},
      {nan, 0.5f, 10.5f, 0.5f, {}, 0},
      {0.5f, 0.5f, std::numeric_limits<float>::infinity(), 0.5f, {}, 0},
  };
  for (const auto &c : cases) {
    Block(c.blocked);
    EXPECT_NEAR(Map().FirstIntersection(c.xs, c.zs, c.xe, c.ze, Type(), 2, false), c.distance, 1e-4f)
        << c.xs << " " << c.xe << " " << c.ze;
    Block(c.blocked, 0);
  }
}

TEST_F(OperQueryTest, ARayAlongAnAxisVisitsTheCellsInOrderWithinItsIterations) {
  Cells reads;
  world->RecordReads(&reads);
  // Lines logged before this point are dropped, so the check at the end speaks for this ray alone.
  world->scope.frameLines.lines.clear();
  EXPECT_EQ(Map().FirstIntersection(0.5f, 0.5f, 5.5f, 0.5f, Type(), 2, false), 5.0f);
  // The fields hold a plain pointer to the local list, so recording is stopped before the list
  // goes out of scope.
  world->RecordReads(nullptr);
  // Six cells for a ray of 5 m: the start cell and the end cell are both read, and no cell is read
  // twice.
  EXPECT_EQ(reads, (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
  EXPECT_FALSE(world->scope.frameLines.Has("Max iterations failed"));
}

// ---- free circles ----

TEST_F(OperQueryTest, AFreeCircleTestsTheCellsWithinTheRadiusAxisCellsFirst) {
  // The counts fit an axis pass of 5 cells followed by the cells nearer than the radius: for 3.0
  // the whole 5 x 5 block, 5 + 25 = 30, for 2.4 the block without its corners, 5 + 21 = 26. Corner
  // (12, 12) is 2.83 m away and does not matter at 2.4, while (12, 11) at 2.24 m does. Up to a
  // radius of 1 the centre cell is the one read, and a negative radius is free without a read.
  const struct {
    float radius;
    Cells blocked;
    bool free;
    int reads;
  } cases[] = {
      {0.4f, {}, true, 1}, {1.0f, {}, true, 1},           {-1.0f, {}, true, 0},
      {3.0f, {}, true, 30}, {2.4f, {{12, 12}}, true, 26}, {2.4f, {{12, 11}}, false, -1},
  };
  for (const auto &c : cases) {
    Block(c.blocked);
    Cells reads;
    world->RecordReads(&reads);
    EXPECT_EQ(Map().IsFreeCircle(10, 10, c.radius), c.free) << c.radius;
    world->RecordReads(nullptr);
    // A count of -1 means that it is not compared, as a blocked circle may end its reads early.
    if (c.reads >= 0) { EXPECT_EQ(int(reads.size()), c.reads) << c.radius; }
    if (c.radius == 3.0f) {
      ASSERT_GE(reads.size(), 5u);
      EXPECT_EQ(Cells(reads.begin(), reads.begin() + 5), (Cells{{10, 10}, {8, 10}, {12, 10}, {10, 8}, {10, 12}}));
    }
    Block(c.blocked, 0);
  }
}

// ---- free cells in a box and around a start ----

namespace {

// Collects the cells a search offers to its callback and names one to turn down. The default (-1,
// -1) matches no cell of the map, so nothing is refused until a test sets it.
struct Tried {
  Cells cells;
  std::pair<int, int> refused{-1, -1};
};
// The search hands back its data pointer untouched, so it must point to a Tried. Returning false
// rejects the cell and lets the search go on with others.
bool RecordTried(int x, int z, const Vector3P &, void *data) {
  Tried &tried = *static_cast<Tried *>(data);
  tried.cells.push_back({x, z});
  return std::make_pair(x, z) != tried.refused;
}

} // namespace

TEST_F(OperQueryTest, AFreeCellInABoxIsTheNearestWhoseCentreLiesInsideTheShrunkBox) {
  Matrix4P frame = MIdentity;
  frame.SetRotationY(0.78539816f);
  frame.SetPosition(Vector3P(50.5f, 10, 50.5f));
  const Vector3P boxMin(-2, 0, -2), boxMax(2, 1, 2);
  const Matrix4P inverse = frame.InverseGeneral();
  // The expected cells are worked out by brute force, independently of the search. The box is
  // turned by 45 degrees and its half size of 2 m shrinks by 0.5 m on each side to 1.5. The loops
  // run over z outside and x inside because the order is compared too.
  Cells inside;
  for (int z = 44; z <= 57; ++z)
    for (int x = 44; x <= 57; ++x) {
      const Vector3P local = inverse.FastTransform(Vector3P(float(x) + 0.5f, 10, float(z) + 0.5f));
      if (std::fabs(local.X()) <= 1.5f && std::fabs(local.Z()) <= 1.5f) inside.push_back({x, z});
    }
  // Without this a wrong frame could leave the list empty and the comparison below would prove
  // little.
  ASSERT_GT(inside.size(), 4u);

  Tried tried;
  int x = -1, z = -1;
  const Vector3P reference(53, 10, 50.5f);
  ASSERT_TRUE(Map().FindFreeInBox(x, z, frame, boxMin, boxMax, reference, true, Type(), false, RecordTried, &tried));
  // The callback is offered all the cells inside, in row order, and not just the one that wins.
  EXPECT_EQ(tried.cells, inside);
  // The centre of (52, 50) is 0.5 m from the reference. In the box's frame it lies at about 1.41
  // on both axes, still within 1.5; (53, 50) would be at 2.12 and is outside.
  EXPECT_EQ(std::make_pair(x, z), std::make_pair(52, 50));

  tried = Tried();
  tried.refused = {52, 50};
  ASSERT_TRUE(Map().FindFreeInBox(x, z, frame, boxMin, boxMax, reference, true, Type(), false, RecordTried, &tried));
  EXPECT_NE(std::make_pair(x, z), std::make_pair(52, 50));
  EXPECT_TRUE(std::find(inside.begin(), inside.end(), std::make_pair(x, z)) != inside.end());

  Block(inside);
  // A marker value: a failed search must leave the caller's coordinates alone.
  x = z = -7;
  EXPECT_FALSE(Map().FindFreeInBox(x, z, frame, boxMin, boxMax, reference, true, Type(), false, nullptr, nullptr));
  EXPECT_EQ(x, -7);
  frame.SetPosition(Vector3P(std::numeric_limits<float>::quiet_NaN(), 0, 0));
  EXPECT_FALSE(Map().FindFreeInBox(x, z, frame, boxMin, boxMax, reference, true, Type(), false, nullptr, nullptr));
  EXPECT_EQ(x, -7);
}

TEST_F(OperQueryTest, TheNearestFreeCellToTheTargetIsFoundRingByRing) {
  // Cells 0..24 are blocked except three islands, and (8, 10) is then closed separately so that it
  // can be opened later. From the target (12.5, 10.5) cell (12, 10) is 0 m away and (10, 13) about
  // 3.6 m. The start (10, 10) is blocked as well.
  Cells area;
  for (int z = 0; z < 25; ++z)
    for (int x = 0; x < 25; ++x)
      if (!(x == 12 && z == 10) && !(x == 10 && z == 13) && !(x == 8 && z == 10)) area.push_back({x, z});
  Block(area);
  Block({{8, 10}});
  int x = 10, z = 10;
  ASSERT_TRUE(Map().FindNearestFree(x, z, 12.5f, 10.5f, 0, 0, 127, 127, true, Type(), false, false, nullptr, nullptr));
  EXPECT_EQ(std::make_pair(x, z), std::make_pair(12, 10));

  // A reserved cell is not free with the lock check.
  OperFieldEntry *entry = Map().Lists().FindField(0, 0);
  // The last argument sets or releases the lock. The cell's own value stays free, so the lock
  // alone sends the next search on to (10, 13).
  entry->_locks->Lock(12, 10, false, true);
  x = 10, z = 10;
  ASSERT_TRUE(Map().FindNearestFree(x, z, 12.5f, 10.5f, 0, 0, 127, 127, true, Type(), false, false, nullptr, nullptr));
  EXPECT_EQ(std::make_pair(x, z), std::make_pair(10, 13));
  x = 10, z = 10;
  // The flag after the rectangle is now false, which switches the lock check off, and the locked
  // cell is taken again.
  ASSERT_TRUE(Map().FindNearestFree(x, z, 12.5f, 10.5f, 0, 0, 127, 127, false, Type(), false, false, nullptr, nullptr));
  EXPECT_EQ(std::make_pair(x, z), std::make_pair(12, 10));
  // The lock has to go, as the refusal case below expects (12, 10) to be free with the lock check
  // on.
  entry->_locks->Lock(12, 10, false, false);

  // Equally near cells: the first visited stays (the ring's x - j side
  // comes before its x + j side).
  Block({{8, 10}}, 0);
  // The target moves to the centre of the start cell, from which (8, 10) and (12, 10) are both
  // exactly 2 m away.
  x = 10, z = 10;
  ASSERT_TRUE(Map().FindNearestFree(x, z, 10.5f, 10.5f, 0, 0, 127, 127, true, Type(), false, false, nullptr, nullptr));
  EXPECT_EQ(std::make_pair(x, z), std::make_pair(8, 10));

  // The test callback refuses.
  Tried tried;
  // With the first of the two equal cells refused, the second one wins.
  tried.refused = {8, 10};
  x = 10, z = 10;
  ASSERT_TRUE(Map().FindNearestFree(x, z, 10.5f, 10.5f, 0, 0, 127, 127, true, Type(), false, false, RecordTried, &tried));
  EXPECT_EQ(std::make_pair(x, z), std::make_pair(12, 10));

  // 160 cells or more from the rectangle's sides: no search at all.
  Cells reads;
  world->RecordReads(&reads);
  // The left side is at -100, so it lies 60 + 100 = 160 cells away, just at the limit. The
  // coordinates keep their values.
  x = 60, z = 60;
  EXPECT_FALSE(Map().FindNearestFree(x, z, 60.5f, 60.5f, -100, 0, 127, 127, true, Type(), false, false, nullptr, nullptr));
  world->RecordReads(nullptr);
  EXPECT_TRUE(reads.empty());
  EXPECT_EQ(std::make_pair(x, z), std::make_pair(60, 60));
}

TEST_F(OperQueryTest, ASoldierAllowedIntoHousesTakesTheCellOfTheNearestBuildingPoint) {
  Cells area;
  for (int z = 0; z < 25; ++z)
    for (int x = 0; x < 25; ++x)
      if (!(x == 20 && z == 10)) area.push_back({x, z});
  // The shift puts the obstacle into the soldier's bits and leaves the vehicle's bits at 0, which
  // is free.
  Block(area, OperKindObstacle << OperSoldierShift);
  Ref<LODShapeWithShadow> model = operfieldtest::BoxModel({});
  Ref<operfieldtest::ListsHouse> house =
      new operfieldtest::ListsHouse(model, 300, new operfieldtest::ListsPathsType({{13.2f, 10, 10.7f}}, {}));
  house->SetPosition(Vector3P(13, 10, 10));
  ASSERT_GE(world->land->AddObjectToSquare(house, 0, 0), 0);
  // The house point (13.2, 10.7) falls into cell (13, 10), less than 1 m from the target, while
  // the free cell (20, 10) is 8 m away. A soldier not allowed into houses gets the latter. The
  // pair (-1, -1) marks the vehicle's case, which ignores the house.
  const struct {
    bool soldier, houses;
    std::pair<int, int> cell;
  } cases[] = {{true, true, {13, 10}}, {true, false, {20, 10}}, {false, true, {-1, -1}}};
  for (const auto &c : cases) {
    int x = 10, z = 10;
    const bool found =
        Map().FindNearestFree(x, z, 12.5f, 10.5f, 0, 0, 127, 127, true, Type(), c.soldier, c.houses, nullptr, nullptr);
    if (c.cell.first < 0) {
      // The vehicle layer is free around the blocked soldier cells.
      EXPECT_TRUE(found);
      EXPECT_EQ(std::make_pair(x, z), std::make_pair(12, 10));
    } else {
      ASSERT_TRUE(found) << c.soldier << c.houses;
      EXPECT_EQ(std::make_pair(x, z), c.cell) << c.soldier << c.houses;
    }
  }
}

// ---- free areas ----

class OperEmptyAreaTest : public ::testing::Test {
protected:
  // The mode starts at 0 so that the test can see FindEmptyArea switch it to 2. No square is owned
  // here, so the fields come from the land.
  OperEmptyAreaTest() {
    car = new EntityAI(world.type.GetRef(), false);
    world.map->SetMode(0);
  }
  // A box obstacle of the given size with its bottom centre at the
  // position, in the square that holds it.
  void Place(const Vector3P &position, const Vector3P &size) {
    operfieldtest::BoxSpec spec;
    spec.size = size;
    const int x = int(std::floor(position.X() / 32)), z = int(std::floor(position.Z() / 32));
    Ref<objlisttest::TestObject> obstacle =
        new objlisttest::TestObject(operfieldtest::BoxModel(spec), ObjectId::Static(x, z, next++), 0);
    obstacle->SetPosition(position);
    ASSERT_GE(world.land->AddObjectToSquare(obstacle, x, z), 0);
    obstacles.push_back(obstacle);
  }
  // Declared first and so destroyed last, after the references to the car and the obstacles are
  // dropped.
  OperSearchScope world;
  Ref<EntityAI> car;
  std::vector<Ref<objlisttest::TestObject>> obstacles;
  int next = 0;
};

TEST_F(OperEmptyAreaTest, AFreeCircleAtThePositionAnswersItsCellCentreOnTheGround) {
  Vector3P position(100.3f, 10, 60.7f);
  ASSERT_TRUE(world.map->FindEmptyArea(position, 1.2f, 10, car.GetRef()));
  // The answer is the centre of cell (100, 60), with a height of 0 and not the 10 m that came in.
  EXPECT_EQ(position, Vector3P(100.5f, 0, 60.5f));
  EXPECT_EQ(world.map->GetMode(), 2);
  // Squares 2..3 x 1..2 cover the position +- 11.2 m, from the cache
  // without preparation or roads (flags 0x15).
  EXPECT_EQ(world.map->Lists().FieldCount(), 4);
  const OperFieldEntry *entry = world.map->Lists().FindField(3, 1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->_field.GetRef(), world.land->GetOperCache()->FindField(3, 1));

  Vector3P unchanged(std::numeric_limits<float>::quiet_NaN(), 10, 60);
  EXPECT_FALSE(world.map->FindEmptyArea(unchanged, 1.2f, 10, car.GetRef()));
  EXPECT_TRUE(std::isnan(unchanged.X()));
  // An infinite distance is refused like a coordinate that is not a number, and the position stays
  // as it was.
  Vector3P far(100, 10, 60);
  EXPECT_FALSE(world.map->FindEmptyArea(far, 1.2f, std::numeric_limits<float>::infinity(), car.GetRef()));
  EXPECT_EQ(far, Vector3P(100, 10, 60));
}

TEST_F(OperEmptyAreaTest, ABlockedPositionAnswersTheNearestCellWhoseCircleIsFree) {
  // The box covers 99..101 x 59..61, so the position asked for lies inside it.
  Place(Vector3P(100, 10, 60), Vector3P(2, 2, 2));
  Vector3P position(100.3f, 10, 60.7f);
  EXPECT_FALSE(world.map->FindEmptyArea(position, 1.2f, 3, car.GetRef())) << "nothing free within 3 m";
  // The next call starts from this same variable, so it relies on the failed one leaving it
  // unchanged.
  EXPECT_EQ(position, Vector3P(100.3f, 10, 60.7f));
  ASSERT_TRUE(world.map->FindEmptyArea(position, 1.2f, 30, car.GetRef()));
  EXPECT_EQ(position.Y(), 0.0f);
  // The obstacle's square is a full field, not prepared without 0x40.
  const OperFieldEntry *full = world.map->Lists().FindField(3, 1);
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(full->_field->IsPrepared());
  const int ax = int(std::floor(position.X())), az = int(std::floor(position.Z()));
  EXPECT_TRUE(world.map->IsFreeCircle(ax, az, 1.2f));
  const float found = std::hypot(position.X() - 100.3f, position.Z() - 60.7f);
  EXPECT_LT(found, 30.0f);
  // Checks the answer against all cells up to 30 m around the position: no cell nearer than the
  // one found may have a free circle. The small margin keeps cells at an equal distance out of the
  // comparison.
  for (int z = 30; z <= 90; ++z)
    for (int x = 70; x <= 130; ++x) {
      const float d = std::hypot(float(x) + 0.5f - 100.3f, float(z) + 0.5f - 60.7f);
      if (d < found - 1e-4f) { ASSERT_FALSE(world.map->IsFreeCircle(x, z, 1.2f)) << x << " " << z; }
    }

  // A distance far beyond the map answers as one reaching its edge and
  // builds no more fields than the map holds.
  Vector3P edge(100.3f, 10, 60.7f), huge(100.3f, 10, 60.7f);
  // The map is 256 m wide, so 400 m already reaches past each of its edges and touches all 8 x 8 =
  // 64 squares.
  ASSERT_TRUE(world.map->FindEmptyArea(edge, 1.2f, 400, car.GetRef()));
  const int fieldsAtEdge = world.map->Lists().FieldCount();
  ASSERT_TRUE(world.map->FindEmptyArea(huge, 1.2f, 1e6f, car.GetRef()));
  EXPECT_EQ(huge, edge);
  EXPECT_EQ(world.map->Lists().FieldCount(), fieldsAtEdge);
  EXPECT_EQ(fieldsAtEdge, 64);
}

TEST(OperEmptyArea, AHugeDistanceEndsBeyondTheMapWhenNothingIsFree) {
  // Every cell blocked for the vehicle: water in and around the map.
  OperSearchScope sea([](int, int) { return -5.0f; });
  Ref<EntityAI> boat = new EntityAI(sea.type.GetRef(), false);
  Vector3P position(100.3f, 10, 60.7f);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(sea.map->FindEmptyArea(position, 1.2f, 1e6f, boat.GetRef()));
  // A generous limit that fails if the work grows with the distance of 1e6 m instead of with the
  // map.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(60));
  // The map's squares and the simple ones the rings reach before they lie
  // wholly beyond the map and its ring of simple squares.
  EXPECT_LE(sea.map->Lists().FieldCount(), 121);
}

// ---- destinations ----

TEST_F(OperQueryTest, ADestinationStaysValidUntilItsPlaceIsTaken) {
  Ref<AIBrain> walker = new AIBrain, driver = new AIBrain;
  Ref<EntityAI> car = new EntityAI(world->type.GetRef(), false);
  driver->SetInVehicle(car.GetRef());
  // Must be asked before the first SetAlgorithm: without a search there is no destination to lose.
  EXPECT_TRUE(Map().IsDestinationValid(walker.GetRef())) << "no search";

  Ref<LODShapeWithShadow> model = roadtest::RoadModel("road\\queryplain.p3d");
  const Vector3P ends[2] = {Vector3P(5.5f, 10, 5.5f), Vector3P(9.5f, 10, 5.5f)};
  const int8_t dirs[2] = {RoadLink::DirBegin, RoadLink::DirEnd};
  RoadLink road(nullptr, model, MIdentity, ends, dirs, 2);
  ASSERT_EQ(Map().Lists().AddRoad(&road, false, ends, 2), 0);
  Block({{20, 20}});

  // A bridge or house destination stays valid whatever the road's counters say. On a road one
  // soldier spoils it for both units, but one vehicle spoils it for the driver alone. For a cell
  // its cost decides: (20, 20) is blocked and its neighbour is not.
  const struct {
    ASOField destination;
    int soldiers, vehicles;
    bool walkerValid, driverValid;
  } cases[] = {
      {ASOField(NTBridge, 0, 0, 0), 3, 3, true, true},
      {ASOField(0, 0), 3, 3, true, true},
      {ASOField(NTRoad, 0, 0, 0), 0, 0, true, true},
      {ASOField(NTRoad, 0, 0, 0), 1, 0, false, false},
      {ASOField(NTRoad, 0, 0, 0), 0, 1, true, false},
      {ASOField(20, 20, 0), 0, 0, false, false},
      {ASOField(21, 20, 0), 0, 0, true, true},
  };
  for (const auto &c : cases) {
    road.Counter(0) = int16_t(c.soldiers);
    road.Counter(1) = int16_t(c.vehicles);
    const ASOField start(2, 2, 0);
    // The destination is fixed when a search is built, so each case installs a new one.
    Map().SetAlgorithm(std::make_unique<AStarOperative>(ASOCostFunctions(&Map()), start, c.destination,
                                                        ASOReadyFunction(), ASOInterruptFunction(&Map(), 250),
                                                        AStarEndDefault<ASOField>(c.destination)));
    EXPECT_EQ(Map().IsDestinationValid(walker.GetRef()), c.walkerValid) << int(c.destination._kind);
    EXPECT_EQ(Map().IsDestinationValid(driver.GetRef()), c.driverValid) << int(c.destination._kind);
  }
  Map().SetAlgorithm(nullptr);
}

// ---- house cells and the job thread ----

namespace {

// A map whose job body asks the queries on the job thread.
class QueryJobMap : public OperMap {
public:
  using OperMap::OperMap;
  bool Run() override {
    houses = CellHasHousePoints(100, 100);
    circle = IsFreeCircle(5, 5, 0.4f);
    return false;
  }
  // houses starts at the opposite of the expected answer, so a job that never ran cannot pass the
  // check.
  bool houses = true, circle = false;
};

// Gives the job a queue and a thread of its own. The wait ends when the job leaves the new, queued
// and running states, which includes being interrupted, or after about 2000 sleeps of 1 ms.
void RunOnJobThread(Job &job) {
  JobQueue queue;
  Ref<JobManagerThread> thread = new JobManagerThread;
  ASSERT_TRUE(thread->Start(0, &queue));
  {
    // The queue is shared with the running thread, so it is locked while the job goes in.
    std::lock_guard<CriticalSection> guard(queue.Lock());
    queue.Push(&job);
  }
  for (int i = 0; i < 2000 && (job.GetState() == Job::StateNew || job.GetState() == Job::StateQueued ||
                                job.GetState() == Job::StateRunning);
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  thread->Stop();
}

} // namespace

TEST_F(OperQueryTest, HouseCellsAreBit14AndMissingSquaresAreBuiltOrRequested) {
  world->SetCell(7, 9, OperHouseBit);
  EXPECT_TRUE(Map().CellHasHousePoints(7, 9));
  EXPECT_FALSE(Map().CellHasHousePoints(8, 9));
  // Cells outside the land, here x = -1 and z = 256 just past the last square, answer no.
  EXPECT_FALSE(Map().CellHasHousePoints(-1, 9));
  EXPECT_FALSE(Map().CellHasHousePoints(7, 8 * 32));
  // On the main thread a missing square is built with 0x55.
  EXPECT_FALSE(Map().CellHasHousePoints(200, 200));
  const OperFieldEntry *built = Map().Lists().FindField(6, 6);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->_field.GetRef(), world->land->GetOperCache()->FindField(6, 6));
  EXPECT_TRUE(built->_field->IsPrepared());

  // On the job thread it is requested; a query there is reported.
  QueryJobMap job(false, world->land);
  job.SetVehType(world->type.GetRef());
  world->scope.frameLines.lines.clear();
  RunOnJobThread(job);
  EXPECT_FALSE(job.houses);
  EXPECT_TRUE(job.IsFieldRequested());
  // Cell 100 lies in square 100 / 32 = 3 on both axes.
  EXPECT_EQ(job.RequestedX(), 3);
  EXPECT_EQ(job.RequestedZ(), 3);
  EXPECT_TRUE(world->scope.frameLines.Has("GetState() != StateRunning"));
}

} // namespace operquerytest

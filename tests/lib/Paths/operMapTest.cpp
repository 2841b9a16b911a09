// Operative fields on a flat world of 8 x 8 squares of 32 m (cells of 1 m)
// with terrain at 10 m and the sea at 0: the cell geometry, simple fields,
// and full fields built from water and box obstacles; the field of square
// (2, 2) unless a case says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lib/Paths/operCache.hpp"
#include "lib/Paths/operMap.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Paths/operMapFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace opermaptest {

using operfieldtest::BoxModel;
using operfieldtest::BoxSpec;

constexpr int Square = 2;
// Square 2 times 32 cells of 1 m gives 64 m, so cell i of the field covers world metres 64 + i to
// 65 + i on either axis. The constant has to follow Square if that is changed.
constexpr float SquareOrigin = 64.0f;
// The world coordinate of the centre of cell i of square 2.
constexpr float CellCentre(int i) { return SquareOrigin + float(i) + 0.5f; }

// An obstacle whose type byte, destruction type and flags the test sets;
// it counts how often the build asks whether it is in the way.
class Obstacle : public objlisttest::TestObject {
public:
  // The destruction type and flags are written straight into the object's members, after the base
  // constructor has received the type byte.
  Obstacle(LODShapeWithShadow *model, ObjectId id, const BoxSpec &spec) : TestObject(model, id, spec.type) {
    _destrType = spec.destruct;
    _flags = spec.flags;
  }
  // The answer is still the base class's; the override adds just the count. The method is const,
  // hence the mutable counter.
  bool IsPathObstacle() const override {
    ++asked;
    return TestObject::IsPathObstacle();
  }
  mutable int asked = 0;
};

// A full field whose cells the test may touch and whose preparation it
// counts.
class OpenField : public OperFieldFull {
public:
  using OperFieldFull::OperFieldFull;
  // Hands out a reference into the cell array, so a write through it changes the field at once.
  // The indices are those of the field, 0 to 31, not world cells.
  uint16_t &Cell(int i, int j) { return _cells[OperCellIndex(i, j)]; }
  int prepared = 0;

protected:
  // Replaces the base preparation entirely, so a field of this type does no cover or house work
  // when it is prepared.
  void Prepare() override { ++prepared; }
};

// The landscape, installed as GLandscape, and the obstacles placed on it.
class OperFieldTest : public ::testing::Test {
protected:
  // The old global is saved in the initialiser list, before Terrain() in the body overwrites it.
  // Reversing the two would make the destructor restore the test's own landscape.
  OperFieldTest() : _previous(GLandscape) { Terrain([](int, int) { return 10.0f; }); }
  ~OperFieldTest() override {
    GLandscape = _previous;
    obstacles.clear();
  }

  // Terrain heights by vertex (one per metre).
  void Terrain(const std::function<float(int, int)> &height) {
    // 256 vertices at 1 m make the 8 squares of 32 m. Obstacles placed earlier are not carried
    // over to the landscape made here, so a test calls Terrain() before Place(), and a table test
    // calls it again to start a case on empty ground.
    land = &scope.Make(8, 256, 1.0f, height);
    LandscapeTestAccess::SetSeaLevel(*land, 0.0f);
    GLandscape = land;
  }
  // A box obstacle with its bottom centre at the position, filed in the
  // square that holds it.
  Obstacle &Place(const Vector3P &position, const BoxSpec &spec = {}) {
    // floor and not a plain cast, because a cast rounds towards zero and would put a position of
    // -1 m into square 0. AtCell(16, 16) is 80.5 m, and 80.5 / 32 = 2.5 gives square 2.
    const int x = int(std::floor(position.X() / 32.0f)), z = int(std::floor(position.Z() / 32.0f));
    // The running number keeps the ids of obstacles in one square distinct.
    Ref<Obstacle> obstacle = new Obstacle(BoxModel(spec), ObjectId::Static(x, z, _next++), spec);
    obstacle->SetPosition(position);
    EXPECT_GE(land->AddObjectToSquare(obstacle, x, z), 0);
    // The list holds a reference of its own, so the Obstacle & returned to the test stays valid
    // whatever the landscape does with the object.
    obstacles.push_back(obstacle);
    return *obstacle;
  }
  // The default height is that of the default terrain, so a box placed without a height stands on
  // the ground. AtCell(16, 16) is (80.5, 10, 80.5).
  static Vector3P AtCell(int i, int j, float y = 10.0f) { return Vector3P(CellCentre(i), y, CellCentre(j)); }

  terraintest::TerrainLandscapeScope scope;
  Landscape *land = nullptr;
  std::vector<Ref<Obstacle>> obstacles;

private:
  Landscape *_previous;
  int _next = 0;
};

// Packs the two layers' kinds into one cell value. Cell(0, 3) is free for soldiers and kind 3 for
// vehicles; Cell(10, 10) is an obstacle core in both.
constexpr uint16_t Cell(int soldier, int vehicle) { return uint16_t(soldier << OperSoldierShift | vehicle); }

// ---- geometry and simple fields ----

TEST_F(OperFieldTest, CellsAreNumberedRowByRowAndCoordinatesRoundToTheNearestCell) {
  // The index is i + 32 * j: 3 + 32 = 35, and 31 + 31 * 32 = 1023 for the last cell.
  EXPECT_EQ(OperCellIndex(3, 1), 35);
  EXPECT_EQ(OperCellIndex(31, 31), 1023);
  EXPECT_EQ(OperCellSize(*land), 1.0f);
  const struct {
    float w;
    int cell;
  } cells[] = {{2.0f, 2}, {3.0f, 2}, {3.01f, 3}, {-0.5f, -1}};
  // The table fits rounding w - 0.5 to the nearest integer with ties to the even one: 2.0 gives
  // 1.5 and cell 2, 3.0 gives 2.5 and also cell 2, while 3.01 gives 2.51 and cell 3. A coordinate
  // on a cell boundary therefore does not always go to the higher cell.
  for (const auto &c : cells) EXPECT_EQ(OperGlobalCell(*land, c.w), c.cell) << c.w;
  EXPECT_FALSE(OperSquareInsideMap(*land, -1, 0));
  EXPECT_FALSE(OperSquareInsideMap(*land, 8, 0));
  EXPECT_TRUE(OperSquareInsideMap(*land, 7, 7));
}

TEST_F(OperFieldTest, ASimpleFieldIsOneValueWithoutCoverAndAlwaysPrepared) {
  Ref<OperFieldSimple> simple = new OperFieldSimple(Square, Square, 0x0183);
  for (int j = 0; j < OperFieldCells; ++j)
    for (int i = 0; i < OperFieldCells; ++i) ASSERT_EQ(simple->GetCell(i, j), 0x0183);
  // Starting from -1 shows that the call itself writes the 0, even though it returns a null
  // pointer.
  int count = -1;
  EXPECT_EQ(simple->GetCoverPoints(count), nullptr);
  EXPECT_EQ(count, 0);
  count = -1;
  EXPECT_EQ(simple->GetCellCoverPoints(4, 5, count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(simple->IsPrepared());
  EXPECT_EQ(simple->GetMemoryUsed(), 52);
  Ref<OperFieldFull> full = new OperFieldFull(Square, Square, OperBuildDefault);
  // 1024 cells of two bytes need 2048 of these bytes. The cache tests below rely on 52 and 2164 to
  // tell a simple field from a full one.
  EXPECT_EQ(full->GetMemoryUsed(), 2164);
}

TEST_F(OperFieldTest, ACellOutsideTheFieldReportsAndReadsAsFreeGround) {
  Place(AtCell(16, 16));
  Ref<OperFieldFull> field = new OperFieldFull(Square, Square, OperBuildDefault);
  // Each axis has to be checked by itself: (32, 0) would give index 32, which is the valid cell
  // (0, 1), so a check of the index alone would let it through.
  for (auto [i, j] : {std::pair{32, 0}, std::pair{0, -1}, std::pair{-1, 40}}) {
    // Emptied for each pair, so that the message found below comes from this pair's read and not
    // from an earlier one.
    scope.frameLines.lines.clear();
    EXPECT_EQ(field->GetCell(i, j), 0);
    EXPECT_TRUE(scope.frameLines.Has("Assertion failed")) << i << " " << j;
  }
}

// ---- water ----

TEST_F(OperFieldTest, WaterMarksBothLayersOnlyWhereTheTerrainIsHalfAMetreBelowTheSea) {
  struct Case {
    float depth;
    uint32_t flags;
    uint16_t water;
  };
  // The second case is below the sea but by less than half a metre. The third has the depth of the
  // first and differs in its flags alone, so there the flags are what keeps the water out.
  const Case cases[] = {{-1.0f, OperBuildDefault, OperWaterCell}, {-0.4f, OperBuildDefault, 0}, {-1.0f, 0x45, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.depth);
    // Vertices 64..68 carry cells 0..3 of the square.
    Terrain([&](int x, int z) { return x >= 64 && x <= 68 && z >= 64 && z <= 68 ? c.depth : 10.0f; });
    Ref<OperFieldFull> field = new OperFieldFull(Square, Square, c.flags);
    // Cell 4 shares vertex 68 with the water, but its other side is vertex 69 at 10 m, so it must
    // stay dry. Going over the whole field also catches water written too far out.
    for (int j = 0; j < OperFieldCells; ++j)
      for (int i = 0; i < OperFieldCells; ++i)
        ASSERT_EQ(field->GetCell(i, j), i < 4 && j < 4 ? c.water : 0) << i << " " << j;
  }
}

// ---- obstacles ----

TEST_F(OperFieldTest, ABoxMarksItsCoreAndItsBandsByKind) {
  struct Case {
    const char *what;
    float mass;
    uint8_t destruct, flags;
    uint16_t core, band;
  };
  // Rows differ in few values at a time, so a failure points to one rule: mass separates heavy
  // from light and small tree from big tree, destruction type 3 makes a tree, and the destroyed
  // flag on the big tree's values removes core and band alike.
  const Case cases[] = {
      {"heavy", 500, 0, 0, Cell(10, 10), Cell(0, 3)},
      {"light", 5, 0, 0, Cell(7, 7), Cell(0, 1)},
      {"small tree", 100, 3, 0, Cell(8, 8), Cell(0, 2)},
      {"big tree", 300, 3, 0, Cell(9, 9), Cell(0, 2)},
      {"fallen tree", 300, 3, Object::FlagIsDestroyed, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new landscape drops the box of the previous case. Otherwise the heavy core of 10 would
    // still lie in the cells where the light box should give 7.
    Terrain([](int, int) { return 10.0f; });
    BoxSpec spec;
    spec.mass = c.mass;
    spec.destruct = c.destruct;
    spec.flags = c.flags;
    Place(AtCell(16, 16), spec);
    Ref<OperFieldFull> field = new OperFieldFull(Square, Square, OperBuildDefault);
    EXPECT_EQ(field->GetCell(16, 16), c.core);
    // 3 m from the box's side: in the vehicles' 8 m band only.
    EXPECT_EQ(field->GetCell(20, 16), c.band);
    // The same 3 m along the other axis: the centre of cell 12 is at 76.5 m and the box's side at
    // 79.5 m.
    EXPECT_EQ(field->GetCell(16, 12), c.band);
    EXPECT_EQ(field->GetCell(29, 16), 0) << "12 m away";
  }
}

TEST_F(OperFieldTest, AnObstacleStandsInALayersWayOnlyWithinItsClearanceOfTheGround) {
  // The two boxes are 10 m apart along z so that they do not mix: the lower one ends at 71.5 m and
  // its 8 m vehicle band at 79.5 m, short of the centre of cell 16 at 80.5 m.
  Place(AtCell(16, 16, 13.0f));
  Place(AtCell(16, 6, 11.0f));
  Ref<OperFieldFull> field = new OperFieldFull(Square, Square, OperBuildDefault);
  // The deck 3 m up is in nobody's way.
  EXPECT_EQ(field->GetCell(16, 16), 0);
  EXPECT_EQ(field->GetCell(20, 16), 0);
  // 1 m up it holds vehicles (clearance 2.5 m) but not soldiers (0.5 m).
  EXPECT_EQ(field->GetCell(16, 6), Cell(0, 10));
  // The band obeys the vehicle clearance as the core does, and the soldier layer stays free here
  // too.
  EXPECT_EQ(field->GetCell(20, 6), Cell(0, 3));
}

TEST_F(OperFieldTest, OnASlopeOnlyCellsOnHighEnoughTerrainAreWritten) {
  // Terrain rising 0.5 m per metre along x, 10 m at cell 16's centre.
  Terrain([](int x, int) { return 10.0f + 0.5f * (float(x) - CellCentre(16)); });
  // The bottom 0.4 m above the centre: the corners at +x reach within the
  // soldiers' 0.5 m, those at -x do not.
  Place(AtCell(16, 16, 10.4f));
  Ref<OperFieldFull> field = new OperFieldFull(Square, Square, OperBuildDefault);
  // The terrain is 10.0 m at cell 16, which leaves a gap of 0.4 m, and 10.5 m at cell 17, above
  // the box's bottom. At cell 15 the gap is 10.4 - 9.5 = 0.9 m, more than the soldiers' 0.5 m.
  EXPECT_EQ(OperCellKindOf(field->GetCell(16, 16), OperLayerSoldier), 10);
  EXPECT_EQ(OperCellKindOf(field->GetCell(17, 16), OperLayerSoldier), 10);
  EXPECT_EQ(OperCellKindOf(field->GetCell(15, 16), OperLayerSoldier), 0) << "terrain 9.5 m";
  // Every corner is within the vehicles' clearance: no height test.
  EXPECT_EQ(OperCellKindOf(field->GetCell(15, 16), OperLayerVehicle), 10);
  // The terrain here is 7 m, so the gap is 3.4 m and more than the 2.5 m clearance. The band is
  // still written, because a layer whose corners all pass is not tested cell by cell.
  EXPECT_EQ(OperCellKindOf(field->GetCell(10, 16), OperLayerVehicle), 3);
}

TEST_F(OperFieldTest, ARoadPieceWithoutGeometryMarksItsBoxOnlyOverFreeGround) {
  // Water under cells 0..3 of the square.
  Terrain([](int x, int z) { return x >= 64 && x <= 68 && z >= 64 && z <= 68 ? -1.0f : 10.0f; });
  BoxSpec area;
  area.type = Object::Network;
  // With no geometry there are no components to rasterize, so the piece can mark cells through its
  // box alone.
  area.emptyGeometry = true;
  area.size = Vector3P(6, 2, 6);
  // Cells 0..5 of the area, partly over the water.
  Place(Vector3P(SquareOrigin + 3, 10, SquareOrigin + 3), area);
  Ref<OperFieldFull> field = new OperFieldFull(Square, Square, OperBuildDefault);
  // The water was there first and the area leaves it alone, although the cell lies inside the box.
  EXPECT_EQ(field->GetCell(1, 1), OperWaterCell);
  EXPECT_EQ(field->GetCell(4, 1), Cell(6, 6));
  EXPECT_EQ(field->GetCell(5, 5), Cell(6, 6));
  // The box ends at 70 m and this cell's centre is at 71.5 m. Unlike an obstacle, the area has no
  // band around it.
  EXPECT_EQ(field->GetCell(7, 1), 0);
  // An obstacle inside the area keeps its core.
  BoxSpec small;
  small.size = Vector3P(0.5f, 2, 0.5f);
  Place(AtCell(5, 5), small);
  // The field is built anew to take in the box placed after the first one was made.
  field = new OperFieldFull(Square, Square, OperBuildDefault);
  EXPECT_EQ(field->GetCell(1, 1), OperWaterCell);
  EXPECT_EQ(field->GetCell(5, 5), Cell(10, 10));
  // The soldier layer alone is compared: the small box is 3.75 m away along z, so its 8 m vehicle
  // band reaches this cell as well.
  EXPECT_EQ(OperCellKindOf(field->GetCell(4, 1), OperLayerSoldier), OperKindRoadArea);
}

TEST_F(OperFieldTest, FlagsAndReachChooseTheObjectsThatTakePart) {
  BoxSpec marked;
  marked.flags = Object::FlagStatic;
  // This box, the vehicle and the neighbour's box stand far enough apart that the 8 m band of one
  // does not touch the cells read for another.
  Place(AtCell(8, 2), marked);
  BoxSpec vehicle;
  vehicle.type = Object::TypeVehicle;
  Place(AtCell(24, 28), vehicle);
  // In square (1, 2), 1 m from the shared edge.
  Place(Vector3P(SquareOrigin - 1, 10, CellCentre(16)));
  // The reference is kept to read the question count after both builds. At x = 16 m the box is two
  // squares away from the field's.
  Obstacle &far = Place(Vector3P(16, 10, CellCentre(16)));

  // The default flags minus one: the marked box goes because of the bit taken out, the vehicle
  // because the default does not include vehicles.
  Ref<OperFieldFull> without = new OperFieldFull(Square, Square, OperBuildDefault & ~OperBuildStaticObjects);
  EXPECT_EQ(without->GetCell(8, 2), 0) << "marked static";
  EXPECT_EQ(without->GetCell(24, 28), 0) << "a vehicle";
  Ref<OperFieldFull> with = new OperFieldFull(Square, Square, OperBuildDefault | OperBuildVehicles);
  EXPECT_EQ(with->GetCell(8, 2), Cell(10, 10));
  EXPECT_EQ(with->GetCell(24, 28), Cell(10, 10));
  // The neighbour's box reaches into the square: its soldier band 1 m, its
  // vehicle core 1 m, its vehicle band 8 m.
  EXPECT_EQ(with->GetCell(0, 16), Cell(3, 10));
  // The neighbour's box ends at 64 m, so its vehicle band ends at 72 m: cell 6 with its centre at
  // 70.5 m is inside, cell 8 at 72.5 m is outside.
  EXPECT_EQ(with->GetCell(6, 16), Cell(0, 3));
  EXPECT_EQ(with->GetCell(8, 16), 0);
  EXPECT_EQ(far.asked, 0) << "square (0, 2) is not read";
}

TEST_F(OperFieldTest, AThinSmallComponentHoldsSoldiersButNoVehicleCore) {
  struct Case {
    float width;
    uint16_t cell;
  };
  // Geometry half diagonal 0.3 m: s = 1.75; 0.1 m thin: c = 1.25, 0.3 m: 0.
  const Case cases[] = {{0.1f, Cell(10, 3)}, {0.3f, Cell(10, 10)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    Terrain([](int, int) { return 10.0f; });
    BoxSpec thin;
    thin.size = Vector3P(c.width, 2, c.width);
    // A square of side a has a half diagonal of a / sqrt(2), so a side of 0.3 * sqrt(2) gives the
    // 0.3 m wanted. The component's own width is set apart from this, in size.
    thin.geometry = Vector3P(0.3f * std::sqrt(2.0f), 2, 0.3f * std::sqrt(2.0f));
    Obstacle &post = Place(AtCell(16, 16), thin);
    // Checks the precondition of the table: with another radius the size penalty would change and
    // the expected cells would mean nothing.
    EXPECT_NEAR(post.GetGeometryRadiusXZ(), 0.3f, 1e-5f);
    Ref<OperFieldFull> field = new OperFieldFull(Square, Square, OperBuildDefault);
    EXPECT_EQ(field->GetCell(16, 16), c.cell);
  }
}

TEST_F(OperFieldTest, AComponentWithoutATopIsACoreWithTheNarrowMarginWhateverItsMass) {
  BoxSpec tower;
  tower.size = Vector3P(1, 2e10f, 1);
  // The mass that gives a core of 7 in the box table above. Here the core is 10 all the same,
  // while the band further down is still the light one.
  tower.mass = 5;
  Place(AtCell(16, 16), tower);
  BoxSpec post;
  post.size = Vector3P(1, 2, 1);
  Place(AtCell(16, 6), post);
  Ref<OperFieldFull> field = new OperFieldFull(Square, Square, OperBuildDefault);
  EXPECT_EQ(field->GetCell(16, 16), Cell(10, 10));
  // 0.5 m beyond the side: outside the 0.2 m margin, inside the usual 1 m.
  EXPECT_EQ(OperCellKindOf(field->GetCell(17, 16), OperLayerVehicle), OperKindLight) << "the light band";
  // The ordinary post has the same 1 m width and its side is also 0.5 m from this cell's centre,
  // so the difference to the tower comes from the margin.
  EXPECT_EQ(OperCellKindOf(field->GetCell(17, 6), OperLayerVehicle), 10);
}

// ---- uniform fields and preparation ----

TEST_F(OperFieldTest, AFieldIsUniformWhenEveryCellHasTheKindsOfTheFirst) {
  Ref<OpenField> open = new OpenField(Square, Square, OperBuildDefault);
  // A value the field cannot report here, so that the 0 below is known to have been written by the
  // call.
  uint16_t value = 0xFFFF;
  EXPECT_TRUE(open->IsUniform(value));
  EXPECT_EQ(value, 0);
  // Bits 14 and 15 are not compared; the value is cell (0, 0)'s whole.
  open->Cell(0, 0) = OperReservedBit;
  open->Cell(7, 9) = OperHouseBit;
  EXPECT_TRUE(open->IsUniform(value));
  EXPECT_EQ(value, OperReservedBit);

  Place(AtCell(16, 16));
  Ref<OperFieldFull> obstacle = new OperFieldFull(Square, Square, OperBuildDefault);
  EXPECT_FALSE(obstacle->IsUniform(value));
}

TEST_F(OperFieldTest, PreparationRunsOnce) {
  Ref<OpenField> field = new OpenField(Square, Square, OperBuildDefault);
  EXPECT_FALSE(field->IsPrepared());
  field->PrepareCoverPoints();
  field->PrepareCoverPoints();
  EXPECT_EQ(field->prepared, 1);
  // Prepare() is overridden and does nothing but count, so the prepared state must be set by
  // PrepareCoverPoints() around it.
  EXPECT_TRUE(field->IsPrepared());
}

// ---- corners far away or not numbers ----

TEST_F(OperFieldTest, CornersFarAwayOrNotNumbersWriteNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Obstacle &moved = Place(AtCell(16, 16));
  for (const Vector3P &position : {Vector3P(1e30f, 10, 1e30f), Vector3P(nan, 10, CellCentre(16)),
                                   Vector3P(CellCentre(16), 10, -1e30f)}) {
    // The box is filed in the square first and moved afterwards, so the build has to cope with an
    // object whose position no longer fits its square.
    moved.SetPosition(position);
    Ref<OpenField> field = new OpenField(Square, Square, OperBuildDefault);
    uint16_t value = 0xFFFF;
    EXPECT_TRUE(field->IsUniform(value));
    EXPECT_EQ(value, 0);
    // Called directly as well, so that a filter earlier in the build cannot hide what the
    // rasterizer does with such corners. The result is the number of cells written.
    EXPECT_EQ(field->Rasterize(moved, Vector3P(-1, 0, -1), Vector3P(1, 2, 1), OperKindObstacleCore, 1, 1,
                               OperLayerSoldier, false, 0),
              0);
  }
  // A box reaching 1e30 m along its x axis covers its row to the square's
  // edge, clamped before the crossing becomes a cell number.
  Ref<OpenField> field = new OpenField(Square, Square, OperBuildDefault);
  // This box is not added to the landscape, so the Rasterize() call below is the only thing that
  // writes its cells.
  Ref<Obstacle> loose = new Obstacle(BoxModel({}), ObjectId::Vehicle(1), {});
  loose->SetPosition(AtCell(16, 16));
  const uint16_t before = field->GetCell(31, 16);
  // Along x the box starts at 79.6 m, past the centre of cell 15 at 79.5 m, so cells 16 to 31 are
  // covered. Along z it spans 80.3 to 80.7 m, which holds just the centre of row 16. That makes 16
  // cells.
  EXPECT_EQ(field->Rasterize(*loose, Vector3P(-0.9f, 0, -0.2f), Vector3P(1e30f, 2, 0.2f), OperKindObstacleCore, 0, 0,
                             OperLayerSoldier, false, 0),
            32 - 16);
  EXPECT_NE(field->GetCell(31, 16), before);
  EXPECT_EQ(OperCellKindOf(field->GetCell(15, 16), OperLayerSoldier), OperCellKindOf(before, OperLayerSoldier));
}

// ---- cover points ----

// A full field whose cover points the test reads and changes.
class CoverField : public OperFieldFull {
public:
  using OperFieldFull::OperFieldFull;
  // The constructor gathers the raw points; ValidateCovers() then drops or retypes them, and
  // IndexCovers() moves and sorts them. The tests call the steps by hand in that order and look at
  // the list in between, or replace it with points of their own.
  AutoArray<OperCoverPoint> &Points() { return _coverPoints; }
  uint16_t &Cell(int i, int j) { return _cells[OperCellIndex(i, j)]; }
};

// Segments hit a static obstacle (flags bit 2) whose box they cross at
// their height; boxes are axis-aligned around the obstacle's position.
class BoxHits : public LandRayQueries {
public:
  // The list is kept by reference, as the fixture installs this object while the list is still
  // empty and the obstacles placed later must be hit too.
  explicit BoxHits(const std::vector<Ref<Obstacle>> &obstacles) : _obstacles(obstacles) {}
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *, const Vector3P &from,
                       const Vector3P &to, float, int32_t, int32_t) const override {
    for (const Ref<Obstacle> &o : _obstacles) {
      // Obstacles without the static flag are passed through, which lets a test build a wall that
      // gives cover points but does not back them.
      if (!(o->GetFlags() & Object::FlagStatic)) continue;
      const LODShape &shape = *o->GetShape();
      const Vector3P lo = o->Position() + shape.MinBox(), hi = o->Position() + shape.MaxBox();
      // The segment is sampled at 401 points, so a 4 m segment is tested every centimetre. A box
      // thinner than a step could be passed over; the walls used here are 1 m thick.
      for (int k = 0; k <= 400; ++k) {
        const Vector3P p = from + (to - from) * (float(k) / 400);
        // The comparisons are strict: a segment that merely runs along a face does not hit the
        // box.
        if (p.X() > lo.X() && p.X() < hi.X() && p.Y() > lo.Y() && p.Y() < hi.Y() && p.Z() > lo.Z() && p.Z() < hi.Z()) {
          result.Append().object = o.GetRef();
          // One entry per obstacle is enough, however many samples fall inside it.
          break;
        }
      }
    }
  }

private:
  const std::vector<Ref<Obstacle>> &_obstacles;
};

class OperCoverTest : public OperFieldTest {
protected:
  // The base constructor has already made the landscape, so land is set here. The queries are
  // installed on that landscape, before a test builds its first field.
  OperCoverTest() { land->SetRayQueries(std::make_unique<BoxHits>(obstacles)); }
  // Wall W: 10 x 1 m, 1.3 m tall, at (80, 10, 80), static.
  Obstacle &Wall(uint8_t flags = Object::FlagStatic) {
    BoxSpec wall;
    wall.size = Vector3P(10, 1.3f, 1);
    wall.flags = flags;
    return Place(Vector3P(80, 10, 80), wall);
  }
  // A copy, so that the points of one stage can be compared with the list after a later step has
  // changed it.
  std::vector<OperCoverPoint> PointsOf(CoverField &field) {
    return std::vector<OperCoverPoint>(field.Points().begin(), field.Points().end());
  }
  static int CountType(const std::vector<OperCoverPoint> &points, int type) {
    int n = 0;
    for (const OperCoverPoint &p : points) n += p._type == type;
    return n;
  }
};

TEST_F(OperCoverTest, EdgesGiveSamplesByLengthAtTheMiddlesOfEqualParts) {
  struct Case {
    float length;
    std::vector<float> at;
  };
  // An edge of 1.5 m is too short for a sample. 14 m is cut into three parts of 4.67 m, whose
  // middles are at 2.33, 7 and 11.67 m.
  const Case cases[] = {{1.5f, {}}, {2, {1}}, {6, {3}}, {10, {2.5f, 7.5f}}, {14, {14.0f / 6, 7, 14 - 14.0f / 6}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    Ref<CoverField> field = new CoverField(Square, Square, OperBuildDefault);
    // A level top at 11.3 m over terrain rising from 10 to 10.2 m.
    field->AddEdgeCovers(Vector3P(70, 11.3f, 70.5f), Vector3P(70 + c.length, 11.3f, 70.5f), 10.0f, 10.2f,
                         Vector3P(0, 0, 1), 0.0f, 7);
    ASSERT_EQ(field->Points().Size(), int(c.at.size()));
    for (size_t k = 0; k < c.at.size(); ++k) {
      const OperCoverPoint &p = field->Points()[int(k)];
      EXPECT_NEAR(p._pos.X(), 70 + c.at[k], 1e-4f);
      // For the 10 m edge the first sample is a quarter of the way along: 10 + 0.2 * 0.25 + 1.2 =
      // 11.25 m. The height follows the terrain, not the level top.
      EXPECT_NEAR(p._pos.Y(), 10.0f + 0.2f * c.at[k] / c.length + 1.2f, 1e-4f) << "terrain interpolated";
      EXPECT_EQ(p._type, CoverEdgeMiddle);
      EXPECT_EQ(p._penalty, 7);
      // The edge runs at z = 70.5 m, in cell 6 of the square, and the point belongs to cell 7.
      // Cover points hold cells of the square, 0 to 31.
      EXPECT_EQ(p._z, 71 - 64) << "the cell beyond the outward normal";
    }
  }
}

TEST_F(OperCoverTest, TheWallTopAboveTheTerrainChoosesTheEdgeType) {
  struct Case {
    float top;
    int type;
    float level;
  };
  // There is a gap between the low and the middle type: a top at 1.0 m gives nothing, although 0.7
  // and 1.3 m do. The point's height depends on the type and not on the exact top, so a 2 m wall
  // still gives 1.4 m.
  const Case cases[] = {{0.4f, CoverNone, 0},        {0.7f, CoverEdgeLow, 0.6f}, {1.0f, CoverNone, 0},
                        {1.3f, CoverEdgeMiddle, 1.2f}, {2.0f, CoverWall, 1.4f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.top);
    Ref<CoverField> field = new CoverField(Square, Square, OperBuildDefault);
    // A 6 m edge has exactly one sample, so the case can look at point 0 alone.
    field->AddEdgeCovers(Vector3P(70, 10 + c.top, 70), Vector3P(76, 10 + c.top, 70), 10, 10, Vector3P(0, 0, 1), 0, 0);
    if (c.type == CoverNone) {
      EXPECT_EQ(field->Points().Size(), 0);
      continue;
    }
    ASSERT_EQ(field->Points().Size(), 1);
    EXPECT_EQ(field->Points()[0]._type, c.type);
    EXPECT_FLOAT_EQ(field->Points()[0]._pos.Y(), 10 + c.level);
  }
}

TEST_F(OperCoverTest, SamplesAndCornersThatAreNotNumbersOrOutsideGiveNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Ref<CoverField> field = new CoverField(Square, Square, OperBuildDefault);
  // These edges are 10 m long and would give two samples each with ordinary numbers, so an empty
  // list means that the samples were refused.
  field->AddEdgeCovers(Vector3P(70, 11.3f, 70), Vector3P(80, 11.3f, 70), nan, 10, Vector3P(0, 0, 1), 0, 0);
  field->AddEdgeCovers(Vector3P(70, 11.3f, 70), Vector3P(80, 11.3f, nan), 10, 10, Vector3P(0, 0, 1), 0, 0);
  field->AddCornerCover(CoverLeftCornerMiddle, Vector3P(nan, 11, 70), 10, Vector3P(0.5f, 0, 0.5f), 0, 0);
  field->AddCornerCover(CoverLeftCornerMiddle, Vector3P(70, 11, 70), 10, Vector3P(nan, 0, 0), 0, 0);
  // The corner moved by its direction lands at 63.3 m, across the square's edge at 64 m.
  field->AddCornerCover(CoverLeftCornerMiddle, Vector3P(63.8f, 11, 70), 10, Vector3P(-0.5f, 0, 0), 0, 0);
  // The terrain is half a metre above the corner, so the corner is below ground.
  field->AddCornerCover(CoverLeftCornerMiddle, Vector3P(70, 11, 70), 11.5f, Vector3P(0.5f, 0, 0), 0, 0);
  field->AddCornerCover(CoverNone, Vector3P(70, 11, 70), 10, Vector3P(0.5f, 0, 0), 0, 0);
  EXPECT_EQ(field->Points().Size(), 0);
}

TEST_F(OperCoverTest, AWallGivesEdgePointsOnItsLongSidesAndFourCorners) {
  Wall();
  Ref<CoverField> field = new CoverField(Square, Square, OperBuildDefault);
  const std::vector<OperCoverPoint> points = PointsOf(*field);
  // Two points on each of the two long sides and one per corner. The short sides are 1 m long, too
  // short for an edge sample.
  ASSERT_EQ(points.size(), 8u);
  struct Expected {
    float x, z, heading;
  };
  // The wall runs from x = 75 to 85 m, so its samples are at 77.5 and 82.5 m. Heading 0 points
  // along +z and pi along -z; the comparison does not wrap angles, so -pi would not match.
  const Expected edges[] = {{77.5f, 80.5f, 0}, {82.5f, 80.5f, 0}, {82.5f, 79.5f, 3.1415927f}, {77.5f, 79.5f, 3.1415927f}};
  for (const Expected &e : edges) {
    bool found = false;
    for (const OperCoverPoint &p : points)
      found |= p._type == CoverEdgeMiddle && std::fabs(p._pos.X() - e.x) < 1e-4f &&
               std::fabs(p._pos.Z() - e.z) < 1e-4f && std::fabs(p._pos.Y() - 11.2f) < 1e-4f &&
               std::fabs(p._heading - e.heading) < 1e-5f;
    EXPECT_TRUE(found) << e.x << " " << e.z;
  }
  EXPECT_EQ(CountType(points, CoverLeftCornerMiddle), 4);
  for (const OperCoverPoint &p : points) {
    if (p._type != CoverLeftCornerMiddle) continue;
    EXPECT_FLOAT_EQ(p._pos.Y(), 11.0f);
    // Away from the box, diagonally.
    const float sx = p._pos.X() < 80 ? -1.0f : 1.0f, sz = p._pos.Z() < 80 ? -1.0f : 1.0f;
    // The sine and the cosine of 45 degrees are 0.7071, so the two limits of 0.7 together hold the
    // heading to within about 0.6 degrees of the diagonal.
    EXPECT_GT(std::sin(p._heading) * sx, 0.7f);
    EXPECT_GT(std::cos(p._heading) * sz, 0.7f);
    if (p._pos.X() < 80 && p._pos.Z() > 80) {
      // The corner at -x and +z: the heading is measured from +z towards +x, so this diagonal is
      // -45 degrees.
      EXPECT_FLOAT_EQ(p._heading, -0.7853982f);
    }
  }
}

TEST_F(OperCoverTest, ThePenaltyByteComesFromThinnessAndSize) {
  BoxSpec post;
  post.size = Vector3P(0.15f, 2, 0.15f);
  post.geometry = Vector3P(0.5f * std::sqrt(2.0f), 2, 0.5f * std::sqrt(2.0f));
  Place(AtCell(16, 16), post);
  Ref<CoverField> field = new CoverField(Square, Square, OperBuildDefault);
  ASSERT_GT(field->Points().Size(), 0);
  // The byte is ten times the sum of the two penalties, so 16 stands for a sum of about 1.6.
  for (const OperCoverPoint &p : field->Points()) EXPECT_EQ(p._penalty, 16);

  BoxSpec thin;
  // The measures of the thin component in the earlier test: 1.25 for thinness and 1.75 for size, a
  // byte of 30. Such a component gives no cover at all.
  thin.size = Vector3P(0.1f, 2, 0.1f);
  thin.geometry = Vector3P(0.3f * std::sqrt(2.0f), 2, 0.3f * std::sqrt(2.0f));
  // Lifts the first post out of the way. This has to come before the next Place(), which makes
  // another obstacle the last of the list.
  obstacles.back()->SetPosition(AtCell(16, 16, 500));
  Place(AtCell(10, 10), thin);
  field = new CoverField(Square, Square, OperBuildDefault);
  EXPECT_EQ(field->Points().Size(), 0);
}

TEST_F(OperCoverTest, ValidationKeepsBackedPointsAndTurnsEdgesBeforeAHighWallIntoWalls) {
  Wall();
  Ref<CoverField> field = new CoverField(Square, Square, OperBuildDefault);
  std::vector<OperCoverPoint> before = PointsOf(*field);
  field->ValidateCovers();
  std::vector<OperCoverPoint> after = PointsOf(*field);
  // Checked before the loop below, which indexes both lists with the same k.
  ASSERT_EQ(after.size(), before.size()) << "every point of W is kept";
  for (size_t k = 0; k < after.size(); ++k) EXPECT_EQ(after[k]._type, before[k]._type) << "in order";

  // A 3 m wall 2 m beyond W's -z side.
  BoxSpec high;
  high.size = Vector3P(10, 3, 1);
  high.flags = Object::FlagStatic;
  // It stands at z = 76.5 to 77.5 m and reaches 13 m, well above W's top at 11.3 m. Seen from W's
  // +z side it is behind W.
  Place(Vector3P(80, 10, 77), high);
  field = new CoverField(Square, Square, OperBuildDefault);
  field->ValidateCovers();
  int walls = 0;
  // The range of x leaves out the corners near 75 and 85 m, so the two edge samples at 77.5 and
  // 82.5 m remain.
  for (const OperCoverPoint &p : field->Points())
    if (std::fabs(p._pos.Z() - 80.5f) < 1e-4f && p._pos.X() > 76 && p._pos.X() < 84) {
      EXPECT_EQ(p._type, CoverWall);
      ++walls;
    }
  // Without this count the loop would pass even if validation had dropped both points.
  EXPECT_EQ(walls, 2);

  // A low edge with such a wall behind it is dropped.
  field->Points().Clear();
  // Made by hand, since W is too tall for a low edge: 0.6 m above the terrain, on W's +z side,
  // used from cell (16, 17).
  field->Points().Add(OperCoverPoint(Vector3P(80, 10.6f, 80.5f), CoverEdgeLow, 0, 0, 16, 17));
  field->ValidateCovers();
  EXPECT_EQ(field->Points().Size(), 0);
}

TEST_F(OperCoverTest, ACornerWithNothingBehindItIsDropped) {
  Wall(0);
  Ref<CoverField> field = new CoverField(Square, Square, OperBuildDefault);
  // The build takes the wall in without the static flag, so the corners exist before validation
  // and it is validation that removes them.
  ASSERT_EQ(CountType(PointsOf(*field), CoverLeftCornerMiddle), 4);
  field->ValidateCovers();
  EXPECT_EQ(CountType(PointsOf(*field), CoverLeftCornerMiddle), 0);
  EXPECT_EQ(field->Points().Size(), 0) << "edges without a static obstacle behind them go too";
}

TEST_F(OperCoverTest, TheIndexMovesPointsToTheCellTheyAreUsedFromAndSortsThem) {
  Wall();
  Ref<CoverField> field = new CoverField(Square, Square, OperBuildDefault);
  field->ValidateCovers();
  field->IndexCovers();
  int count = -1;
  // The point lies at (77.5, 80.5), which is cell (13, 16), but it is used from the free side of
  // the wall, one cell further along +z.
  const OperCoverPoint *at = field->GetCellCoverPoints(13, 17, count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(at->_pos.X(), 77.5f, 1e-4f);
  EXPECT_NEAR(at->_pos.Z(), 80.5f, 1e-4f);
  // Sorting by row and then by column puts the points of one cell next to each other, which is
  // what lets GetCellCoverPoints() answer with a pointer and a count.
  for (int k = 1; k < field->Points().Size(); ++k) {
    const OperCoverPoint &a = field->Points()[k - 1], &b = field->Points()[k];
    EXPECT_TRUE(a._z < b._z || (a._z == b._z && a._x <= b._x)) << k;
  }
  int total = 0;
  for (int j = 0; j < OperFieldCells; ++j)
    for (int i = 0; i < OperFieldCells; ++i) {
      int n = 0;
      const OperCoverPoint *p = field->GetCellCoverPoints(i, j, n);
      if (n == 0) {
        EXPECT_EQ(p, nullptr);
      }
      for (int k = 0; k < n; ++k) EXPECT_TRUE(p[k]._x == i && p[k]._z == j);
      total += n;
    }
  // The cells' counts add up to the whole list, so no point is left without a cell or handed out
  // twice.
  EXPECT_EQ(total, field->Points().Size());

  // A point whose cells are all blocked is dropped.
  field->Points().Clear();
  field->Points().Add(OperCoverPoint(Vector3P(70.5f, 11, 70.5f), CoverLeftCornerMiddle, 0, 0, 6, 6));
  // Blocks the 5 x 5 cells around the point's cell (6, 6), in the soldier layer alone. The cells
  // beyond stay free, so the search for another cell must not reach further than two.
  for (int j = 4; j <= 8; ++j)
    for (int i = 4; i <= 8; ++i) field->Cell(i, j) = Cell(OperKindObstacleCore, 0);
  field->IndexCovers();
  EXPECT_EQ(field->Points().Size(), 0);
  EXPECT_EQ(field->GetCellCoverPoints(6, 6, count), nullptr);
  EXPECT_EQ(count, 0);
}

// ---- houses ----

// A building type whose path points stand at the given positions (model
// space, which is world space here: the building has no entity frame) and
// whose exits are the given points.
class PathsType : public BuildingType {
public:
  // The exits are indices into the points, as a building's entrances are. Checks in here use
  // EXPECT, because the fatal ASSERT macros contain a return and cannot be used in a constructor.
  PathsType(const std::vector<Vector3P> &points, const std::vector<int> &exits) : BuildingType(ParamEntryPtr()) {
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
    Ref<Shape> paths = new Shape;
    EXPECT_TRUE(paths->Resize(int(points.size())));
    for (size_t i = 0; i < points.size(); ++i) paths->SetPos(int(i)) = points[i];
    model->AddShape(paths, 4e15f);
    SetShape(model);
    // The building keeps an entry per path point, so this array needs the same size as the model's
    // point list.
    _pathPoints.Resize(int(points.size()));
    for (int exit : exits) _entrances.Add(exit);
  }
};

// A house that stands in nobody's way and answers its paths.
class PathsHouse : public Obstacle, public IPaths {
public:
  PathsHouse(LODShapeWithShadow *model, ObjectId id, PathsType *type)
      : Obstacle(model, id, BoxSpec{}), IPaths(0), _type(type) {}
  // The house marks no cells itself, so an exit's cell is occupied only when a test writes it so.
  bool IsPathObstacle() const override { return false; }
  IPaths *GetIPaths() override { return this; }
  const BuildingType *GetType() const override { return _type; }
  const Entity *GetObject() const override { return nullptr; }
  RString GetDebugName() const override { return RString("shed"); }
  using Object::GetPosition;

private:
  // Keeps the type alive as long as the house, since the test passes it in as a bare new object.
  Ref<PathsType> _type;
};

class OperHouseTest : public OperFieldTest {
protected:
  PathsHouse &House(const Vector3P &at, const std::vector<Vector3P> &points, const std::vector<int> &exits) {
    const int x = int(std::floor(at.X() / 32.0f)), z = int(std::floor(at.Z() / 32.0f));
    // House ids start at 100 to stay clear of those from Place(), which count up from 0.
    Ref<PathsHouse> house = new PathsHouse(BoxModel({}), ObjectId::Static(x, z, 100 + int(houses.size())),
                                           new PathsType(points, exits));
    house->SetPosition(at);
    EXPECT_GE(land->AddObjectToSquare(house, x, z), 0);
    houses.push_back(house);
    return *house;
  }
  std::vector<Ref<PathsHouse>> houses;
  ~OperHouseTest() override { houses.clear(); }
};

TEST_F(OperHouseTest, AHouseListsItsGroundPointsAndWarnsOfExitsThatCannotBeUsed) {
  // Point 1 is as high as point 2 but is not an exit, so it has to be left out without a warning.
  // In the message below, exit 1 is the place in the exit list and belongs to point 2.
  House(Vector3P(70, 10, 70), {{70.2f, 10, 70.2f}, {71.2f, 13, 70.2f}, {72.2f, 13, 70.2f}}, {0, 2});
  Ref<CoverField> field = new CoverField(Square, Square, OperBuildDefault);
  // Emptied after the build, so that the messages searched below come from PrepareHouses().
  scope.frameLines.lines.clear();
  field->PrepareHouses();
  ASSERT_EQ(field->GetHouses().Size(), 1);
  const OperHouse &house = field->GetHouses()[0];
  EXPECT_EQ(house._links.Size(), 0);
  ASSERT_EQ(house._points.Size(), 1);
  EXPECT_EQ(house._points[0]._index, 0);
  // House points hold world cells, unlike cover points. World cell 70 is cell 70 - 64 = 6 of this
  // square, where the house bit is set.
  EXPECT_EQ(house._points[0]._x, 70);
  EXPECT_EQ(house._points[0]._z, 70);
  EXPECT_TRUE(field->GetCell(6, 6) & OperHouseBit);
  EXPECT_TRUE(scope.frameLines.Has(
      "Warning: Unaccessible (wrong height) house exit shed, exit 1, position [72, 70] ( on "))
      << (scope.frameLines.lines.empty() ? "" : scope.frameLines.lines[0]);
  EXPECT_FALSE(scope.frameLines.Has("exit 0")) << "point 1 is no exit, point 0 is fine";

  // An obstacle filling cell (6, 6): the exit is kept and reported.
  field = new CoverField(Square, Square, OperBuildDefault);
  // Must be written before PrepareHouses(), which reads the cell under the exit when it lists the
  // house.
  field->Cell(6, 6) = Cell(OperKindObstacleCore, OperKindObstacleCore);
  scope.frameLines.lines.clear();
  field->PrepareHouses();
  ASSERT_EQ(field->GetHouses().Size(), 1);
  EXPECT_EQ(field->GetHouses()[0]._points.Size(), 1);
  EXPECT_TRUE(scope.frameLines.Has("Warning: Unaccessible (occupied) house exit, shed, exit #0, position [70, 70] ( on "));
}

TEST_F(OperHouseTest, OnlyHousesReachingTheSquareAreListedAndOnlyItsCellsAreRead) {
  // In square (1, 2), its circle (about 2.4 m) short of square 2.
  House(Vector3P(58, 10, 70), {{58, 10, 70}}, {0});
  // Square (0, 2) is beyond the 3 x 3 squares.
  House(Vector3P(20, 10, 70), {{20, 10, 70}}, {0});
  Ref<CoverField> field = new CoverField(Square, Square, OperBuildDefault);
  field->PrepareHouses();
  EXPECT_EQ(field->GetHouses().Size(), 0);

  // A house at the square's edge whose exit stands in the neighbour's cell
  // (63, 70): listed, the cell neither marked nor read.
  House(Vector3P(64.5f, 10, 70), {{63.5f, 10, 70.5f}}, {0});
  field = new CoverField(Square, Square, OperBuildDefault);
  // With the whole field blocked, a read of any of its cells for this exit would report it as
  // occupied.
  for (int j = 0; j < OperFieldCells; ++j)
    for (int i = 0; i < OperFieldCells; ++i) field->Cell(i, j) = Cell(OperKindObstacleCore, 0);
  scope.frameLines.lines.clear();
  field->PrepareHouses();
  ASSERT_EQ(field->GetHouses().Size(), 1);
  ASSERT_EQ(field->GetHouses()[0]._points.Size(), 1);
  EXPECT_EQ(field->GetHouses()[0]._points[0]._x, 63);
  EXPECT_FALSE(scope.frameLines.Has("occupied"));
  // The exit would be cell (-1, 6) of the square, and without a range check its index 6 * 32 - 1 =
  // 191 would mark cell (31, 5).
  for (int j = 0; j < OperFieldCells; ++j)
    for (int i = 0; i < OperFieldCells; ++i) ASSERT_FALSE(field->GetCell(i, j) & OperHouseBit);
}

// ---- the field cache ----

class ClockFrame : public banktest::FrameLines {
public:
  // Time stands still unless a test moves it, so ages and stamps can be compared exactly.
  int32_t AppTimeMs() override { return now; }
  int32_t now = 1000000;
};

class OperCacheTest : public OperFieldTest {
protected:
  // The cache tells recent fields by the global frame number, so the tests start from a known one
  // and the destructor puts it back to 0.
  OperCacheTest() { SetGlobalFrameNumber(10); }
  ~OperCacheTest() override { SetGlobalFrameNumber(0); }
  // A landscape of 128 x 128 squares of 32 m, flat at 10 m.
  void BigMap() {
    // One vertex per square keeps the map small in memory. Its 16384 squares are needed because
    // the limits are tested with up to 8192 fields, and the usual map has 64.
    land = &scope.Make(128, 128, 32.0f, [](int, int) { return 10.0f; });
    LandscapeTestAccess::SetSeaLevel(*land, 0.0f);
    GLandscape = land;
  }
  // Adds count fields of new squares, their last use ageMs ago.
  void Fill(OperCache &cache, int count, int32_t ageMs) {
    // The clock is set back while the fields are made, so that they are stamped with the older
    // time, and is put right afterwards.
    clock.now = 1000000 - ageMs;
    // The square number runs on from one call to the next. Asking for a square again would restamp
    // its field and not add one.
    for (int k = 0; k < count; ++k, ++_next) ASSERT_NE(cache.GetField(_next % 128, _next / 128, OperBuildDefault), nullptr);
    clock.now = 1000000;
  }
  ClockFrame clock;
  int _next = 0;
};

TEST_F(OperCacheTest, FieldsAreBuiltOnceSimpleOrFullAndRestampedOnEveryHandOut) {
  OperCache cache(land);
  EXPECT_EQ(cache.GetField(-1, 0, OperBuildDefault), nullptr);
  EXPECT_EQ(cache.FindField(8, 0), nullptr);
  EXPECT_EQ(cache.Priority(), 1.0f);
  EXPECT_STREQ(cache.GetDebugName().Data(), "Path finding");
  // Nothing stands in or near square (1, 1), so the build comes out uniform and the small simple
  // field is kept in its place.
  OperField *flat = cache.GetField(1, 1, OperBuildDefault);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->GetMemoryUsed(), 52);
  Place(AtCell(16, 16));
  OperField *full = cache.GetField(Square, Square, OperBuildDefault);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->GetMemoryUsed(), 2164);
  EXPECT_EQ(cache.MemoryControlled(), 52u + 2164u);
  EXPECT_EQ(full->GetLastUsed(), clock.now);
  // Moves the clock between the two calls, so that a stamp by FindField() would show.
  clock.now += 500;
  EXPECT_EQ(cache.FindField(Square, Square), full);
  EXPECT_EQ(full->GetLastUsed(), clock.now - 500) << "FindField does not stamp";
  EXPECT_EQ(cache.GetField(Square, Square, OperBuildDefault), full);
  EXPECT_EQ(full->GetLastUsed(), clock.now);
  EXPECT_EQ(cache.GetFieldCount(), 2);
}

TEST_F(OperCacheTest, FreeOneReportsTheSizeTheListCounted) {
  OperCache cache(land);
  EXPECT_EQ(cache.FreeOne(), 0u);
  Place(AtCell(16, 16));
  Ref<OperField> held = cache.GetField(Square, Square, OperBuildDefault);
  cache.GetField(5, 5, OperBuildDefault);
  EXPECT_EQ(cache.MemoryControlled(), 2216u);
  // The full field was handed out first and is therefore the oldest. Its 2164 bytes meet the
  // request, so the simple field stays.
  EXPECT_EQ(cache.Free(2164), 2164u) << "one full field answers a request of its size";
  EXPECT_EQ(cache.MemoryControlled(), 52u);
  EXPECT_EQ(cache.GetFieldCount(), 1);
  EXPECT_EQ(cache.FindField(Square, Square), nullptr);
  // The held field outlives its removal.
  EXPECT_EQ(held->GetMemoryUsed(), 2164);
  // The test's own reference keeps the field and its cells readable after the cache has let go of
  // it.
  EXPECT_EQ(held->GetCell(16, 16) != 0, true);
}

TEST_F(OperCacheTest, RecentBytesAreThisAndLastFramesAndAgeRecentMakesThemOld) {
  OperCache cache(land);
  cache.GetField(1, 1, OperBuildDefault);
  SetGlobalFrameNumber(11);
  cache.GetField(2, 1, OperBuildDefault);
  // One field is from frame 10 and one from frame 11. In frame 12 the first no longer counts,
  // which leaves 52.
  EXPECT_EQ(cache.MemoryControlledRecent(), 104u);
  SetGlobalFrameNumber(12);
  EXPECT_EQ(cache.MemoryControlledRecent(), 52u);
  cache.AgeRecent();
  EXPECT_EQ(cache.MemoryControlledRecent(), 0u);
  // Ageing changes what counts as recent; it does not free anything.
  EXPECT_EQ(cache.MemoryControlled(), 104u);
}

TEST_F(OperCacheTest, TheLimitsRemoveUnusedFieldsOldestFirst) {
  BigMap();
  struct Case {
    const char *what;
    std::vector<std::pair<int, int32_t>> fills;
    int end;
  };
  // The end counts include the field requested last, which is added after the trimming. Old fields
  // go until 512 are left: 2100 - 1588 + 1 = 513, while with 1100 recent ones all 1000 old go and
  // 1101 remain. Fields 10 s old are cut to 2048. Fresh ones are kept up to 8192, where one makes
  // room for the new field.
  const Case cases[] = {
      {"600 recent", {{600, 10000}}, 601},
      {"1000 old, 1100 recent", {{1000, 70000}, {1100, 10000}}, 1101},
      {"2100 recent", {{2100, 10000}}, 2049},
      {"1700 old, 400 fresh", {{1700, 70000}, {400, 0}}, 513},
      {"8192 fresh", {{8192, 0}}, 8192},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetGlobalFrameNumber(10);
    OperCache cache(land);
    // The cache is new in each case, so the squares can be used again from the first.
    _next = 0;
    for (auto [count, age] : c.fills) Fill(cache, count, age);
    SetGlobalFrameNumber(11);
    // Square number 16383, which no fill reaches, so this request builds a new field in the new
    // frame.
    ASSERT_NE(cache.GetField(127, 127, OperBuildDefault), nullptr);
    EXPECT_EQ(cache.GetFieldCount(), c.end);
    EXPECT_NE(cache.FindField(127, 127), nullptr);
  }
}

TEST_F(OperCacheTest, FreeOldKeepsFieldsUsedWithinHalfAnHour) {
  BigMap();
  OperCache cache(land);
  // 1,900,000 ms is just over half an hour (1,800,000 ms). The stamp becomes -900,000, so ages
  // have to be signed differences.
  Fill(cache, 600, 1900000);
  Fill(cache, 10, 0);
  SetGlobalFrameNumber(11);
  cache.FreeOld();
  // 600 of the 610 fields are old enough, but removal stops at 512, so the 98 oldest go.
  EXPECT_EQ(cache.GetFieldCount(), 512);
  EXPECT_EQ(cache.FindField(0, 0), nullptr) << "the oldest went first";
  // Number 609 is the last square filled, (97, 4), one of the ten fresh ones.
  EXPECT_NE(cache.FindField(609 % 128, 609 / 128), nullptr);
}

// ---- penalties ----

TEST(OperFieldPenalties, SizeAndThinnessMakeTheCoverPenalty) {
  // The size penalty falls as the half diagonal grows and ends at 0. The value for 0.3 m is the
  // one the thin component tests rely on.
  EXPECT_FLOAT_EQ(OperSizePenalty(0.05f), 2.5f);
  EXPECT_FLOAT_EQ(OperSizePenalty(0.3f), 1.75f);
  EXPECT_FLOAT_EQ(OperSizePenalty(2.75f), 0.5f);
  EXPECT_FLOAT_EQ(OperSizePenalty(6.0f), 0.0f);
  // A negative thickness gives the largest penalty and not a value beyond it.
  EXPECT_FLOAT_EQ(OperThinnessPenalty(-1.0f), 2.5f);
  EXPECT_FLOAT_EQ(OperThinnessPenalty(0.1f), 1.25f);
  EXPECT_FLOAT_EQ(OperThinnessPenalty(0.3f), 0.0f);
  // (1.25 + 1.75) * 10 = 30.
  EXPECT_EQ(OperCoverPenalty(1.25f, 1.75f), 30);
  EXPECT_EQ(OperCoverPenalty(0.04f, 0.0f), 0) << "0.4 rounds down";
  // The result is a byte, so a huge sum stops at 255 and does not wrap.
  EXPECT_EQ(OperCoverPenalty(1e30f, 1.0f), 255);
  // A NaN has to be caught before the conversion, since turning it into an integer is undefined in
  // C++.
  EXPECT_EQ(OperCoverPenalty(std::numeric_limits<float>::quiet_NaN(), 0), 0);
}

} // namespace opermaptest

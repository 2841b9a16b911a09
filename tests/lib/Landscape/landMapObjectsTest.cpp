// The map objects a landscape builds from its objects: one per shown
// object, forest and rock-field cells where trees and rocks stand densely,
// and the outline of the cells that decides which trees stay on the map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Landscape/objectList.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace {

// A map object of a list as the tests compare it.
struct BuiltMapObject {
  int32_t type;
  float x, z;
  bool forest;
  MapForestCell cell;
};

// A world of 8 x 8 squares (50 m unless a grid is given) with models of
// the map types the passes look at. Square (3, 3) starts at 150 m.
struct MapBuildWorld {
  explicit MapBuildWorld(float grid = Landscape::DefaultLandGrid) : scope(8) {
    EXPECT_TRUE(Land().SetDimensions(8, 8, 8, 8, grid));
  }
  Landscape &Land() { return *scope.land; }

  static Ref<LODShapeWithShadow> MapModel(const char *name, int32_t mapType) {
    Ref<LODShapeWithShadow> model = objlisttest::Cube(name, 1);
    model->_mapType = mapType;
    return model;
  }
  // An object of the model at (x, z), filed in the square of its position
  // or in the square given.
  Object *Place(LODShapeWithShadow *model, float x, float z, int squareX = -1, int squareZ = -1) {
    if (squareX < 0) Land().PositionToSquare(x, z, squareX, squareZ);
    Ref<Object> object = new objlisttest::TestObject(model, Land().NewObjectId(nextId++, squareX, squareZ));
    object->SetPosition(Vector3P(x, 0, z));
    Land().AddObjectToSquare(object, squareX, squareZ);
    return object;
  }
  void PlaceMany(LODShapeWithShadow *model, int count, float x, float z) {
    for (int i = 0; i < count; ++i) Place(model, x, z);
  }

  std::vector<BuiltMapObject> Built(int x, int z) {
    std::vector<BuiltMapObject> out;
    const MapObjectListFull *list = Land().GetMapObjectList(x, z);
    for (int i = 0; list && i < list->Size(); ++i) {
      const MapObject *m = (*list)[i];
      const Vector3P p = m->GetPosition(Vector3P(0, 0, 0));
      const auto *forest = dynamic_cast<const MapObjectForest *>(m);
      out.push_back({m->GetType(), p.X(), p.Z(), forest != nullptr, forest ? forest->GetCell() : MapForestCell{}});
    }
    return out;
  }
  std::vector<MapForestCell> Cells(int x, int z, int32_t type = MapForest) {
    std::vector<MapForestCell> out;
    for (const BuiltMapObject &m : Built(x, z))
      if (m.forest && m.type == type) out.push_back(m.cell);
    return out;
  }
  // The map objects of single objects of the type in the square.
  std::vector<BuiltMapObject> Singles(int x, int z, int32_t type) {
    std::vector<BuiltMapObject> out;
    for (const BuiltMapObject &m : Built(x, z))
      if (!m.forest && m.type == type) out.push_back(m);
    return out;
  }

  objlisttest::SquareListScope<> scope;
  banktest::FrameLines lines;
  Ref<LODShapeWithShadow> tree = MapModel("data\\tree.p3d", MapTree);
  Ref<LODShapeWithShadow> bush = MapModel("data\\bush.p3d", MapBush);
  Ref<LODShapeWithShadow> smallTree = MapModel("data\\small.p3d", MapSmallTree);
  Ref<LODShapeWithShadow> rock = MapModel("data\\rock.p3d", MapRock);
  Ref<LODShapeWithShadow> house = MapModel("data\\house.p3d", MapHouse);
  int nextId = 0;
};

// ---- sub-cells ----

struct SubCellCase {
  float grid;
  int cells;    // sub-cells along a side
  int expected; // cells around the one tree at the square's middle
};

TEST(LandMapObjectsTest, SubCellsFollowTheLandGrid) {
  // Two trees per square pass the threshold of every grid. The middle of a
  // square is a corner point for an even number of sub-cells; otherwise the tree's nearest corner point is found with
  // ties to even. A grid whose sub-cells would not fit the cell record's
  // bytes is held at 255 of them.
  const SubCellCase cases[] = {{50, 2, 4}, {12.5f, 1, 1}, {60, 3, 4}, {100, 5, 4}, {10000, 255, 4}};
  for (const SubCellCase &c : cases) {
    SCOPED_TRACE(c.grid);
    MapBuildWorld world(c.grid);
    LandscapeTestAccess::SetMinTreesInForestSquare(world.Land(), 1);
    world.PlaceMany(world.tree, 2, 3.5f * c.grid, 3.5f * c.grid);
    world.Land().BuildMapObjects();
    const std::vector<MapForestCell> cells = world.Cells(3, 3);
    ASSERT_EQ(int(cells.size()), c.expected);
    for (const MapForestCell &cell : cells) {
      EXPECT_EQ(cell.cellsX, c.cells);
      EXPECT_EQ(cell.cellsZ, c.cells);
      EXPECT_LT(cell.x, c.cells);
      EXPECT_LT(cell.z, c.cells);
    }
  }
}

// ---- cells ----

TEST(LandMapObjectsTest, ThreeTreesAtTheMiddleMakeFourCellsAroundIt) {
  // 8 trees per square over 2 x 2 sub-cells: 2 per corner point. Three
  // trees there give the density 1.5 at the middle and cover themselves.
  MapBuildWorld world;
  LandscapeTestAccess::SetMinTreesInForestSquare(world.Land(), 8);
  world.Place(world.tree, 175, 175);
  world.Place(world.tree, 174, 174);
  world.Place(world.tree, 176, 176);
  world.Land().BuildMapObjects();

  const std::vector<BuiltMapObject> built = world.Built(3, 3);
  ASSERT_EQ(built.size(), 4u);
  // Cells z outer, x inner; the middle is corner c11 of cell (0, 0), c01 of
  // (1, 0), c10 of (0, 1) and c00 of (1, 1).
  const int cellX[4] = {0, 1, 0, 1}, cellZ[4] = {0, 0, 1, 1}, middle[4] = {3, 2, 1, 0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(built[i].forest);
    const MapForestCell &cell = built[i].cell;
    EXPECT_EQ(built[i].type, MapForest);
    EXPECT_EQ(cell.x, cellX[i]);
    EXPECT_EQ(cell.z, cellZ[i]);
    EXPECT_EQ(cell.cellsX, 2);
    EXPECT_EQ(cell.cellsZ, 2);
    for (int corner = 0; corner < 4; ++corner) EXPECT_FLOAT_EQ(cell.density[corner], corner == middle[i] ? 1.5f : 0);
  }
  EXPECT_EQ((*world.Land().GetMapObjectList(3, 3))[0]->GetId(), MapObject::NoId);
  // Nothing reaches the neighbours: no tree is nearest to an edge.
  for (int z = 2; z <= 4; ++z)
    for (int x = 2; x <= 4; ++x) {
      if (x == 3 && z == 3) continue;
      EXPECT_EQ(world.Land().GetMapObjectList(x, z), nullptr) << x << "," << z;
    }
}

TEST(LandMapObjectsTest, TreesOnAnEdgeMakeCellsInBothSquares) {
  // Trees of square (4, 3) nearest to its left edge count in (3, 3) at
  // corner point (2, 1), so (3, 3) gets the cells beside that point
  // although it holds no tree.
  MapBuildWorld world;
  LandscapeTestAccess::SetMinTreesInForestSquare(world.Land(), 8);
  world.PlaceMany(world.tree, 3, 201, 175);
  world.Land().BuildMapObjects();

  const std::vector<MapForestCell> left = world.Cells(3, 3);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].x, 1);
  EXPECT_EQ(left[0].z, 0);
  EXPECT_FLOAT_EQ(left[0].density[3], 1.5f);
  EXPECT_EQ(left[1].x, 1);
  EXPECT_EQ(left[1].z, 1);
  EXPECT_FLOAT_EQ(left[1].density[1], 1.5f);
  EXPECT_EQ(world.Cells(4, 3).size(), 2u);
  EXPECT_EQ(world.Land().GetMapObjectList(2, 3), nullptr);
}

TEST(LandMapObjectsTest, SparseOrUncountedTreesStayOnTheMapOneByOne) {
  struct Case {
    const char *name;
    int threshold;
  };
  // Sparse trees under a threshold, and crowded ones without a threshold.
  const Case cases[] = {{"sparse", 8}, {"no threshold", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MapBuildWorld world;
    LandscapeTestAccess::SetMinTreesInForestSquare(world.Land(), c.threshold);
    if (c.threshold > 0) {
      world.Place(world.tree, 151, 151);
      world.Place(world.tree, 199, 151);
      world.Place(world.smallTree, 175, 175);
      world.Place(world.bush, 151, 199);
    } else {
      world.PlaceMany(world.tree, 10, 175, 175);
    }
    world.Land().BuildMapObjects();
    for (int z = 0; z < 8; ++z)
      for (int x = 0; x < 8; ++x) EXPECT_TRUE(world.Cells(x, z).empty()) << x << "," << z;
    const std::vector<BuiltMapObject> built = world.Built(3, 3);
    ASSERT_EQ(built.size(), c.threshold > 0 ? 4u : 10u);
    for (const BuiltMapObject &m : built) EXPECT_FALSE(m.forest);
    if (c.threshold > 0) {
      EXPECT_EQ(world.Singles(3, 3, MapSmallTree).size(), 1u);
      EXPECT_EQ(world.Singles(3, 3, MapBush).size(), 1u);
      EXPECT_FLOAT_EQ(world.Singles(3, 3, MapBush)[0].x, 151);
      EXPECT_FLOAT_EQ(world.Singles(3, 3, MapBush)[0].z, 199);
    }
  }
}

// ---- the outline of the cells ----

// Trees at corner points of sub-cell (0, 0) of square (3, 3) and one bush
// inside it: the bush is counted by no pass but may be covered.
struct OutlineCase {
  const char *name;
  int c00, c10, c01, c11; // trees at each corner point
  float fu, fv;           // the bush in the sub-cell
  bool covered;
};

TEST(LandMapObjectsTest, TheOutlineDecidesWhichTreesAreCovered) {
  // 8 trees per square over 2 x 2 sub-cells: a corner is dense with 3 or
  // more trees. With 4 against 0 every crossing lies at an edge's middle.
  const OutlineCase cases[] = {
      {"saddle, middle", 0, 4, 4, 0, 0.5f, 0.5f, false},
      {"saddle, near c10", 0, 4, 4, 0, 0.88f, 0.12f, true},
      {"saddle, near c01", 0, 4, 4, 0, 0.12f, 0.88f, true},
      {"other saddle, middle", 4, 0, 0, 4, 0.5f, 0.5f, false},
      {"other saddle, near c00", 4, 0, 0, 4, 0.125f, 0.125f, true},
      {"other saddle, near c11", 4, 0, 0, 4, 0.875f, 0.875f, true},
      {"c00 alone, inside", 4, 0, 0, 0, 0.125f, 0.125f, true},
      {"c00 alone, on the segment", 4, 0, 0, 0, 0.25f, 0.25f, false},
      {"c00 alone, outside", 4, 0, 0, 0, 0.375f, 0.375f, false},
      {"c10 alone, inside", 0, 4, 0, 0, 0.875f, 0.125f, true},
      {"c01 alone, inside", 0, 0, 4, 0, 0.125f, 0.875f, true},
      {"c11 alone, inside", 0, 0, 0, 4, 0.875f, 0.875f, true},
      {"c11 alone, outside", 0, 0, 0, 4, 0.5f, 0.5f, false},
      {"bottom half dense, below", 4, 4, 0, 0, 0.5f, 0.25f, true},
      {"bottom half dense, on", 4, 4, 0, 0, 0.5f, 0.5f, false},
      {"bottom half dense, above", 4, 4, 0, 0, 0.5f, 0.75f, false},
      {"right half dense, right", 0, 4, 0, 4, 0.75f, 0.5f, true},
      {"right half dense, left", 0, 4, 0, 4, 0.25f, 0.5f, false},
      {"c11 sparse, inside", 4, 4, 4, 0, 0.5f, 0.5f, true},
      {"c11 sparse, on the segment", 4, 4, 4, 0, 0.75f, 0.75f, false},
      {"c11 sparse, outside", 4, 4, 4, 0, 0.875f, 0.875f, false},
      {"all dense", 4, 4, 4, 4, 0.5f, 0.5f, true},
      {"threshold reached, not passed", 2, 2, 2, 2, 0.5f, 0.5f, false},
  };
  for (const OutlineCase &c : cases) {
    SCOPED_TRACE(c.name);
    MapBuildWorld world;
    LandscapeTestAccess::SetMinTreesInForestSquare(world.Land(), 8);
    // 1 m inside the square: its lower edges belong to the squares below.
    world.PlaceMany(world.tree, c.c00, 151, 151);
    world.PlaceMany(world.tree, c.c10, 175, 151);
    world.PlaceMany(world.tree, c.c01, 151, 175);
    world.PlaceMany(world.tree, c.c11, 175, 175);
    world.Place(world.bush, 150 + 25 * c.fu, 150 + 25 * c.fv);
    world.Land().BuildMapObjects();
    const bool anyDense = c.c00 > 2 || c.c10 > 2 || c.c01 > 2 || c.c11 > 2;
    EXPECT_EQ(world.Cells(3, 3).empty(), !anyDense);
    EXPECT_EQ(world.Singles(3, 3, MapBush).size(), c.covered ? 0u : 1u);
    // The trees stand on their corners: covered where those are dense.
    EXPECT_EQ(world.Singles(3, 3, MapTree).size(), anyDense ? 0u : size_t(c.c00 + c.c10 + c.c01 + c.c11));
  }
}

TEST(LandMapObjectsTest, TreesOutsideTheirSquaresGridAreLoggedAndLeftOff) {
  struct Case {
    float x, z;
    const char *line;
  };
  // Filed in square (3, 3) but standing two squares away.
  const Case cases[] = {
      {275, 160, "log: Tree at 275.000, 160.000 out of grid (x-axis) - 1.000 rounded to 4"},
      {160, 275, "log: Tree at 160.000, 275.000 out of grid (z-axis) - 1.000 rounded to 4"},
      {90, 160, "log: Tree at 90.000, 160.000 out of grid (x-axis) - 0.600 rounded to -3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    MapBuildWorld world;
    LandscapeTestAccess::SetMinTreesInForestSquare(world.Land(), 8);
    world.Place(world.tree, c.x, c.z, 3, 3);
    world.lines.lines.clear();
    world.Land().BuildMapObjects();
    EXPECT_EQ(world.lines.Count(c.line), 1);
    EXPECT_EQ(world.Land().GetMapObjectList(3, 3), nullptr);
  }
}

// ---- the whole pass ----

TEST(LandMapObjectsTest, SquaresGetTheirObjectsThenTreeCellsThenRockCells) {
  MapBuildWorld world;
  LandscapeTestAccess::SetMinTreesInForestSquare(world.Land(), 8);
  LandscapeTestAccess::SetMinRocksInRockSquare(world.Land(), 4);
  world.PlaceMany(world.rock, 2, 175, 175);
  world.PlaceMany(world.tree, 3, 160, 160);
  world.Place(world.house, 190, 190);
  world.Place(world.rock, 151, 199);
  // An object without a model adds nothing.
  world.Place(nullptr, 185, 155);
  // The square's previous list goes; an empty square keeps none.
  world.Land().SetMapObjectList(3, 3, new MapObjectListFull());
  world.Land().SetMapObjectList(5, 5, new MapObjectListFull());
  world.Land().BuildMapObjects();

  const std::vector<BuiltMapObject> built = world.Built(3, 3);
  std::vector<int32_t> types;
  for (const BuiltMapObject &m : built) types.push_back(m.type);
  // The house; the tree cell at corner (0, 0), nearest to the trees, whose
  // outline passes between that corner and the trees, so they stay;
  // the rock cells around the middle (4 rocks over 4 sub-cells: 1 per
  // corner point), whose rocks they cover, and the lone rock, sparse at its
  // corner.
  const std::vector<int32_t> expected = {MapHouse, MapForest, MapTree,  MapTree, MapTree,
                                         MapRocks, MapRocks,  MapRocks, MapRocks, MapRock};
  EXPECT_EQ(types, expected);
  EXPECT_EQ(world.Cells(3, 3, MapRocks)[0].density[3], 2.0f);
  EXPECT_EQ(world.Land().GetMapObjectList(5, 5), nullptr);
  EXPECT_EQ(world.Land().GetMapObjectList(3, 3)->GetUsed(), 0);
}

TEST(LandMapObjectsTest, BuildForestCellsAnswersTheCellsItAdded) {
  // Called directly with tests of its own: small trees counted and covered
  // as rock fields.
  MapBuildWorld world;
  world.PlaceMany(world.smallTree, 3, 175, 175);
  world.Place(world.smallTree, 151, 151);
  MapObjectListFull list;
  auto isSmallTree = [](int32_t type) { return type == MapSmallTree; };
  const int added = world.Land().BuildForestCells(3, 3, world.Land().UseObjects(3, 3), list, isSmallTree, isSmallTree,
                                                  MapRocks, 8);
  EXPECT_EQ(added, 4);
  ASSERT_EQ(list.Size(), 5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i]->GetType(), MapRocks);
  // The lone one at corner (0, 0) stays on the map.
  EXPECT_EQ(list[4]->GetType(), MapSmallTree);
  EXPECT_FLOAT_EQ(list[4]->GetPosition(Vector3P(0, 0, 0)).X(), 151);
}

} // namespace

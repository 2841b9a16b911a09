// The landscape's roadway marks (the squares a roadway search opens, one bit
// each) against the lists, counts and geography records they stand for,
// through every write of those; and the near marks, which answer for a
// point's whole search area in one read, against that search area.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadwayFixtures.hpp"

namespace {

using objlisttest::TestObject;

constexpr int RoadwayBit = 0x4000;

class RoadwayMarksTest : public ::testing::Test {
protected:
  Landscape &land() { return *scope.land; }
  // An object of the model at the centre of square (x, z), filed there.
  Ref<Object> Place(LODShapeWithShadow *model, int x, int z, float y = 0) {
    Ref<Object> object = new TestObject(model, ObjectId::Static(x, z, next++));
    const float grid = land().GetLandGrid();
    object->SetPosition(Vector3P((float(x) + 0.5f) * grid, y, (float(z) + 0.5f) * grid));
    land().AddObjectToSquare(object, x, z);
    return object;
  }

  // 128 squares a side: two words per row of marks.
  objlisttest::SquareListScope<> scope{128};
  int next = 0;
  Ref<LODShapeWithShadow> deck = objlisttest::Model("data\\deck.p3d", 5, Vector3P(-5, 0, -5), Vector3P(5, 1, 5), true);
  Ref<LODShapeWithShadow> box = objlisttest::Cube("data\\box.p3d", 1);
};

TEST_F(RoadwayMarksTest, EveryWriteOfListsCountsAndGeographyKeepsTheMarksInStep) {
  Ref<Object> deckObject, boxObject, secondBox, clearedDeck;
  struct Step {
    const char *what;
    std::function<void()> write;
    int x, z;
    bool marked;
  };
  const std::vector<Step> steps = {
      {"a roadway object makes its square's list", [&] { deckObject = Place(deck, 3, 3); }, 3, 3, true},
      {"an object without a roadway changes nothing", [&] { boxObject = Place(box, 3, 3); }, 3, 3, true},
      {"the count taken to 0 by hand", [&] { land().GetObjectList(3, 3)->AddRoadways(-1); }, 3, 3, false},
      {"and back to 1", [&] { land().GetObjectList(3, 3)->AddRoadways(1); }, 3, 3, true},
      {"the roadway object leaves, the box stays", [&] { land().RemoveObject(deckObject); }, 3, 3, false},
      {"a loaded list hides the geography record",
       [&] { LandscapeTestAccess::SetGeography(land(), 3, 3, RoadwayBit); }, 3, 3, false},
      {"the emptied list goes and the record says", [&] { land().RemoveObject(boxObject); }, 3, 3, true},
      {"the record cleared", [&] { LandscapeTestAccess::SetGeography(land(), 3, 3, 0); }, 3, 3, false},
      {"a record of a square without a list",
       [&] { LandscapeTestAccess::SetGeography(land(), 63, 6, RoadwayBit | 0x3); }, 63, 6, true},
      {"a list without roadways takes over", [&] { secondBox = Place(box, 63, 6); }, 63, 6, false},
      {"a roadway beside the word boundary", [&] { clearedDeck = Place(deck, 64, 6); }, 64, 6, true},
      {"a cleared list counts none", [&] { land().GetObjectList(64, 6)->Clear(); }, 64, 6, false},
      {"the corner squares", [&] {
         Place(deck, 0, 0);
         Place(deck, 127, 127);
       }, 127, 127, true},
      {"a finer land grid widens the near marks", [&] { land().SetLandGrid(12.5f); }, 0, 0, true},
      {"and the usual grid again", [&] { land().SetLandGrid(Landscape::DefaultLandGrid); }, 0, 0, true},
      {"new dimensions drop every list and record",
       [&] { ASSERT_TRUE(land().SetDimensions(128, 128, 128, 128, Landscape::DefaultLandGrid)); }, 0, 0, false},
  };
  ASSERT_TRUE(land().RoadwaySquaresInStep());
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    step.write();
    EXPECT_TRUE(land().RoadwaySquaresInStep());
    EXPECT_EQ(LandscapeTestAccess::RoadwayMark(land(), step.x, step.z), step.marked);
  }
}

// For any point, a search area with a marked square has its near mark set;
// land grids whose reach is 0 to 4 squares, marks at the map's corners and
// on both sides of a word boundary, points on and beside the square edges,
// the reach and off the map.
TEST_F(RoadwayMarksTest, TheNearMarksCoverTheSearchAreaOfEveryPoint) {
  const int marked[][2] = {{0, 0}, {63, 10}, {64, 30}, {127, 127}, {40, 55}, {0, 120}};
  for (const auto &m : marked) LandscapeTestAccess::SetGeography(land(), m[0], m[1], RoadwayBit);
  uint32_t seed = 99;
  auto random = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return float(seed >> 8) * (1.0f / 16777216.0f);
  };
  for (const float grid : {50.0f, 40.0f, 100.0f, 12.5f, 7.3f, 25.0f, 200.0f}) {
    SCOPED_TRACE(grid);
    land().SetLandGrid(grid);
    ASSERT_TRUE(land().RoadwaySquaresInStep());
    std::vector<float> coordinates;
    for (int k = -1; k <= 129; ++k)
      for (const float offset : {0.0f, ObjSquareReach, -ObjSquareReach, grid * 0.5f, grid * 0.5f + ObjSquareReach}) {
        const float c = float(k) * grid + offset;
        coordinates.push_back(c);
        coordinates.push_back(std::nextafter(c, -1e9f));
        coordinates.push_back(std::nextafter(c, 1e9f));
      }
    auto check = [&](float x, float z) {
      const bool searched = LandscapeTestAccess::RoadwayInSearchArea(land(), Vector3P(x, 0, z));
      const bool near = LandscapeTestAccess::MayHaveRoadwayNear(land(), x, z);
      if (searched && !near) ADD_FAILURE() << "point " << x << ", " << z << " skipped a marked square";
      return near;
    };
    // Every pair of the edge coordinates about the marked squares, and
    // random points over the map and a margin.
    for (const auto &m : marked)
      for (const float x : coordinates)
        if (std::fabs(x - (float(m[0]) + 0.5f) * grid) < 2 * grid + 2 * ObjSquareReach)
          for (const float z : coordinates)
            if (std::fabs(z - (float(m[1]) + 0.5f) * grid) < 2 * grid + 2 * ObjSquareReach) check(x, z);
    int clear = 0;
    const int points = 20000;
    for (int i = 0; i < points; ++i)
      clear += !check((random() * 1.1f - 0.05f) * 128 * grid, (random() * 1.1f - 0.05f) * 128 * grid);
    EXPECT_GT(clear, points / 2) << "the near marks leave most points clear";
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(LandscapeTestAccess::MayHaveRoadwayNear(land(), nan, 100)) << "a NaN is left to the search area";
  for (const auto &m : marked) LandscapeTestAccess::SetGeography(land(), m[0], m[1], 0);
  EXPECT_TRUE(land().RoadwaySquaresInStep());
  EXPECT_FALSE(LandscapeTestAccess::MayHaveRoadwayNear(land(), 10, 10));
}

// On a 12.5 m grid a point's search area reaches two squares out of its own
// square: RoadSurfaceYPos finds a deck from there.
TEST_F(RoadwayMarksTest, AFineGridFindsADeckTwoSquaresAway) {
  land().SetLandGrid(12.5f);
  Ref<Texture> texture = new TextureDummy(nullptr);
  Place(roadtest::RoadwayModel({roadtest::Square(30, 3, texture)}, 43), 20, 20);
  const float centre = 20.5f * 12.5f;
  for (const float dx : {0.0f, 24.0f, -24.0f}) {
    SCOPED_TRACE(dx);
    Texture *found = nullptr;
    EXPECT_FLOAT_EQ(land().RoadSurfaceYPos(Vector3P(centre + dx, 10, centre), nullptr, nullptr, &found), 3);
    EXPECT_EQ(found, texture.GetRef());
  }
  EXPECT_FLOAT_EQ(land().RoadSurfaceYPos(Vector3P(centre + 60, 10, centre)), 0) << "beyond the deck";
}

} // namespace

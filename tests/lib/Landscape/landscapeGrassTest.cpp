// The grass height map: heights estimated from the clutter the surfaces
// grow, averaged over the clutter cells around each vertex, cleared under
// roadways and large objects, and the two copies after a binary load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "El/Math/scalarHelpers.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Landscape/landscape.hpp"
#include "tests/lib/Clutter/clutterFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadwayFixtures.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using cluttertest::PixelTexture;

// 2 x 2 squares of 64 m over 8 x 8 vertices: a terrain grid of 16 m, one
// field material of one layer on every square. The clutter type "tuft" is
// 0.5 m high with an average-colour alpha of 128.
class LandscapeGrassTest : public cluttertest::ClutterFieldTest {
protected:
  // Two squares of 64 m over 8 vertices give 128 / 8 = 16 m between vertices. The constructor sets
  // the clutter grid to the same spacing, so a test that needs a wider averaging window must set
  // its own.
  static constexpr float Grid = 16;
  static constexpr int Range = 8;

  LandscapeGrassTest() {
    GLandscape = &land();
    EXPECT_TRUE(land().SetDimensions(2, 2, Range, Range, 64));
    ReadClutterTypes();
    LODShapeWithShadow *tuft = land().GetClutterTypes()[0]._shape;
    // The top is stored relative to the bounding centre. Subtracting the centre puts it 0.5 m
    // above the model's origin, wherever the centre lies.
    tuft->_minMax[1][1] = 0.5f - tuft->_boundingCenter.Y();
    tuft->_color = PackedColor(0x80FFFFFFu);
    LandscapeTestAccess::SetClutterGrid(land(), Grid);
  }
  ~LandscapeGrassTest() override {
    // The bindings go first, because land() needs the landscape that the next line releases. The
    // global is cleared last, so it is still set while the landscape goes.
    land().ResetClutterBindings();
    scope.landscape.reset();
    GLandscape = nullptr;
  }
  // Every clutter cell grows a tuft with this probability.
  void Grow(float probability) {
    SurfaceInfo *surface = Surface({{probability, "tuft"}});
    // Ties the entry directly to type 0, the tuft whose height and colour the constructor set.
    surface->_clutter[0].index = 0;
    TexMaterial *field = Field(1, {surface});
    field->SetStageTexture(TerrainMaskStage, PixelTexture::Plain(0xFF000000u));
  }
  // Rows run along x, so the index is z * Range + x. Returning int makes comparisons and failure
  // messages numeric instead of character based.
  int Stored(int x, int z) { return land().GrassMapStored()[z * Range + x]; }
  AutoArray<uint8_t> &RunTime() { return LandscapeTestAccess::Grass(land()); }
  // An object of the model at the position, of a kind, filed in its square.
  Ref<Object> Place(LODShapeWithShadow *model, const Vector3P &position, uint8_t kind = Object::Primary) {
    int x, z;
    // The square found here goes into both the object's id and the list it is filed in, so the two
    // must agree.
    land().PositionToSquare(position.X(), position.Z(), x, z);
    Ref<Object> object = new objlisttest::TestObject(model, ObjectId::Static(x, z, next++), kind);
    object->SetPosition(position);
    land().AddObjectToSquare(object, x, z);
    return object;
  }
  // A segment of the land cache holding square (0, 0).
  Ref<LandSegmentBase> CacheSquareSegment() {
    // The corner is rounded to the cache's own segment size and alignment instead of being fixed
    // at (0, 0). The returned reference keeps the segment alive after the cache drops it, so a
    // test can still ask IsInList().
    LandCache &cache = *land().GetLandCache();
    const int size = cache.GetSegmentSize();
    const int x = RoundToSegment(0, size, 0), z = RoundToSegment(0, size, cache.GetSegmentAlign());
    Ref<LandSegmentBase> segment = new LandSegmentBase(SegmentRect{x, z, x + size, z + size});
    cache.AddSegment(segment);
    return segment;
  }

  // Counts on through the whole test, so an object placed after another was removed still gets a
  // new id.
  int next = 0;
};

// A neighbouring cell lies 16 m away, where the tent weight 1 - 16 / 16 is 0. The average
// therefore comes down to the cell at the vertex itself.
TEST_F(LandscapeGrassTest, EqualGridsSampleOnlyTheVertexOwnCell) {
  Grow(0.5f);
  // A developer line: the debugger output, past the frame.
  testsupport::DebugCapture debug;
  land().InitGrassMap();
  EXPECT_TRUE(debug.Has("Init grass (worlds\\plain): "));
  const RefArray<Object> none;
  int grown = 0;
  for (int z = 0; z < Range; ++z)
    for (int x = 0; x < Range; ++x) {
      const float own = land().ClutterHeightAt(float(x) * Grid, float(z) * Grid, none);
      // Heights are stored in whole centimetres: 0.386 m becomes 39.
      EXPECT_EQ(Stored(x, z), RoundToInt(own * 100)) << x << "," << z;
      grown += own > 0;
    }
  // With a probability of 0.5 both kinds of cell must turn up, otherwise the comparison above
  // would pass on a uniform map and prove little.
  EXPECT_GT(grown, 0);
  EXPECT_LT(grown, Range * Range) << "cells with and without a tuft";
  for (int i = 0; i < Range * Range; ++i) EXPECT_EQ(RunTime()[i], land().GrassMapStored()[i]);
}

TEST_F(LandscapeGrassTest, WiderWindowsAverageTheirCellsWithTentWeights) {
  Grow(0.5f);
  // Cells are 7.27 m apart, so on one axis the offsets 0, 1 and 2 weigh 1, 0.545 and 0.091. Offset
  // 3 would lie 21.8 m away, beyond the 16 m tent.
  const float c = Grid / 2.2f; // w = round(1.7) = 2
  LandscapeTestAccess::SetClutterGrid(land(), c);
  land().InitGrassMap();
  const RefArray<Object> none;
  for (int z = 0; z < Range; ++z)
    for (int x = 0; x < Range; ++x) {
      float sum = 0, weights = 0;
      for (int dz = -2; dz <= 2; ++dz)
        for (int dx = -2; dx <= 2; ++dx) {
          const float weight = std::max(0.0f, 1 - std::fabs(float(dx) * c) / Grid) *
                               std::max(0.0f, 1 - std::fabs(float(dz) * c) / Grid);
          // Cells without a tuft add their weight but no height, so bare ground lowers the average
          // instead of being left out of it.
          weights += weight;
          const float px = float(x) * Grid + float(dx) * c, pz = float(z) * Grid + float(dz) * c;
          sum += weight * land().ClutterHeightAt(px, pz, none);
        }
      EXPECT_EQ(Stored(x, z), RoundToInt(sum / weights * 100)) << x << "," << z;
    }
}

TEST_F(LandscapeGrassTest, HeightsComeFromScaleModelHeightAndAlpha) {
  Grow(1.0f);
  struct Case {
    float clutterGrid, scale;
    int stored;
  };
  const Case cases[] = {
      {Grid, 1, 39},        // 0.5 x (0.6 + (0.502 - 0.1) x 0.42857134) = 0.386 m
      {Grid / 2.2f, 1, 39}, // the same at every sample of a wider window
      {Grid, 10, 255},      // 3.86 m saturates
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scale);
    LandscapeTestAccess::SetClutterGrid(land(), c.clutterGrid);
    ClutterInfo &tuft = LandscapeTestAccess::ClutterTypes(land())[0];
    // Equal limits take the random choice out of the scale, so each tuft has the same height and
    // one number can be expected for the whole field.
    tuft._scaleMin = tuft._scaleMax = c.scale;
    // In the wider window the last vertex, at 112 m, samples up to 126.5 m. That is still inside
    // the 128 m map, so no upper row has to be skipped.
    land().InitGrassMap();
    // Windows at the map's lower edges reach beyond it, where no field
    // grows anything: the vertices from 1 on sample only the field.
    for (int z = 1; z < Range; ++z)
      for (int x = 1; x < Range; ++x) ASSERT_EQ(Stored(x, z), c.stored) << x << "," << z;
  }
}

TEST_F(LandscapeGrassTest, UnusableClutterGridsGiveNoGrass) {
  Grow(1.0f);
  const RefArray<Object> none;
  // 1e-6 is positive, yet it would put 16 million cells between two vertices. NaN fails every
  // ordered comparison, so a plain test for grid <= 0 would let it through.
  for (float grid : {0.0f, -1.0f, 1e-6f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(grid);
    LandscapeTestAccess::SetClutterGrid(land(), grid);
    land().InitGrassMap();
    // The map still gets its full size, filled with zeros, so readers can index it as usual.
    ASSERT_EQ(land().GrassMapStored().Size(), Range * Range);
    for (int i = 0; i < Range * Range; ++i) ASSERT_EQ(land().GrassMapStored()[i], 0);
    EXPECT_EQ(land().ClutterHeightAt(20, 20, none), 0.0f);
  }
}

TEST_F(LandscapeGrassTest, AMaskThatCannotBeDecodedIsReportedAndGrowsTheDefaultSurface) {
  Grow(1.0f);
  land().GetTerrainMaterial(1)->SetStageTexture(TerrainMaskStage, PixelTexture::Plain(0xFF000000u, true, false));
  // This query is what triggers the report, so it must run before the captured lines are searched.
  // The height is 0 although the probability is 1.
  EXPECT_EQ(land().ClutterHeightAt(20, 20, RefArray<Object>()), 0.0f);
  EXPECT_TRUE(lines.Has("Assertion failed 'layerMaskItem->Loaded()'"));
}

TEST_F(LandscapeGrassTest, RoadwaysOfCollectedObjectsCarryNoClutter) {
  Grow(1.0f);
  Ref<SurfaceInfo> road = new SurfaceInfo();
  road->_name = "roadsurf";
  // The surface is registered and the material file written before the material is created, so
  // that the name in the file can resolve to this surface. The assertion below confirms that it
  // did.
  bank().AddSurface(road);
  scope.Write("data\\road.qzmat", "surfaceInfo=\"roadsurf\";\n");
  Ref<TexMaterial> material = GTexMaterialBank().New("data\\road.qzmat");
  ASSERT_EQ(material->GetSurface(), road.GetRef());
  RefArray<Object> objects;
  // The deck has a half side of 16 m and covers 16 to 48 m on both axes. Its radius of 3 does not
  // matter here, since the query takes the objects it is given.
  objects.Add(Place(roadtest::RoadwayModel({roadtest::Square(16, 0, nullptr, material)}, 3, true),
                    Vector3P(32, 0, 32)));
  EXPECT_EQ(land().ClutterHeightAt(32, 32, objects), 0.0f);
  // The object is still filed in its square, but with an empty list the same point grows its tuft
  // again: the caller's list decides.
  EXPECT_NEAR(land().ClutterHeightAt(32, 32, RefArray<Object>()), 0.386f, 0.001f);
  EXPECT_NEAR(land().ClutterHeightAt(80, 80, objects), 0.386f, 0.001f) << "off the roadway";
}

TEST_F(LandscapeGrassTest, WithoutAnObjectIndexLargeRoadwaysClearTheVerticesTheyOverlap) {
  Grow(1.0f);
  // A face over [34, 46] x [34, 46]: only the rectangles of vertices 2 and
  // 3 (+- one cell) reach it on each axis.
  Place(roadtest::RoadwayModel({roadtest::Square(6, 0)}, 8), Vector3P(40, 0, 40));
  // If this one counted, its face over [98, 110] would clear vertices 6 and 7 on both axes, so a
  // wrong size limit shows up as zeros there.
  Place(roadtest::RoadwayModel({roadtest::Square(6, 0)}, 3.9f), Vector3P(104, 0, 104)); // too small
  land().InitGrassMap();
  for (int z = 0; z < Range; ++z)
    for (int x = 0; x < Range; ++x) {
      // Vertex 2 covers [16, 48] and vertex 3 covers [32, 64], and both reach the face. Vertex 1
      // ends at 32 and vertex 4 begins at 48, so both miss it.
      const bool under = x >= 2 && x <= 3 && z >= 2 && z <= 3;
      EXPECT_EQ(Stored(x, z), under ? 0 : 39) << x << "," << z;
    }
}

// ---- clearing under objects ----

TEST_F(LandscapeGrassTest, CoveredSquaresKeepTheirHeightsFromVersion20) {
  struct Case {
    bool index;
    int version;
    bool cleared;
  };
  // Clearing needs both an object index and a version below 20. The last case has the old version
  // but no index and keeps its heights.
  const Case cases[] = {{true, 20, false}, {true, 24, false}, {true, 19, true}, {false, 19, false}};
  LandscapeTestAccess::SetGeography(land(), 1, 0, 0x10);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    // Each case starts without an index, so the one that wants none does not inherit it from the
    // case before.
    land().ReleaseObjectIndex();
    if (c.index) land().InitObjectIndex();
    land().SetWorldVersion(c.version);
    for (uint8_t &height : RunTime()) height = 50;
    land().ClearGrassUnderSquare(1, 0);
    for (int z = 0; z < Range; ++z)
      for (int x = 0; x < Range; ++x) {
        // A square spans 4 vertices and its far border counts too: z runs from 0 to 4, while x
        // runs from 4 to 8 and is cut off at the last vertex, 7.
        const bool inSquare = x >= 4 && z <= 4;
        ASSERT_EQ(RunTime()[z * Range + x], c.cleared && inSquare ? 0 : 50) << x << "," << z;
      }
  }
  land().ReleaseObjectIndex();
}

TEST_F(LandscapeGrassTest, ObjectsOfOtherKindsClearTheVertexRectangleUnderThem) {
  struct Case {
    uint8_t kind;
    float radius;
    int first, last; // the cleared vertices on both axes; first > last: none
  };
  // The limits are (24 - radius) / 16 - 0.5 and (24 + radius) / 16 + 0.5. A radius of 8 gives 0.5
  // and 2.5, which round to the even neighbours 0 and 2.
  const Case cases[] = {
      {Object::TypeVehicle, 8, 0, 2},      // round(0.5) .. round(2.5)
      {Object::Temporary, 8, 0, 2},
      {Object::TypeTempVehicle, 8, 1, 2},  // radius 0.8: round(0.95) .. round(2.05)
      {Object::Primary, 8, 1, 0},          // static kinds leave it alone
      {Object::Network, 8, 1, 0},
      {Object::TypeVehicle, 3.9f, 1, 0},   // too small
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.radius);
    Ref<Object> object = Place(roadtest::RoadwayModel({roadtest::Square(1, 0)}, c.radius), Vector3P(24, 0, 24), c.kind);
    for (uint8_t &height : RunTime()) height = 50;
    Ref<LandSegmentBase> segment = CacheSquareSegment();
    land().ClearGrassUnderObject(object);
    for (int z = 0; z < Range; ++z)
      for (int x = 0; x < Range; ++x) {
        const bool under = x >= c.first && x <= c.last && z >= c.first && z <= c.last;
        ASSERT_EQ(RunTime()[z * Range + x], under ? 0 : 50) << x << "," << z;
      }
    const bool cleared = c.first <= c.last;
    EXPECT_EQ(segment->IsInList(), !cleared) << "the segment goes only when a byte changed";
    // Clearing again changes nothing and drops nothing.
    Ref<LandSegmentBase> again = CacheSquareSegment();
    // The object at 24 m is filed in square (0, 0), so this call meets it again through the
    // square, with the bytes under it already settled.
    land().ClearGrassUnderSquare(0, 0);
    EXPECT_TRUE(again->IsInList());
    // Both segments and the object must go, or the next case would start with leftovers in the
    // cache and a second object in the square.
    land().FlushSegments();
    land().RemoveObject(object);
  }
}

TEST_F(LandscapeGrassTest, RefreshCopiesTheStoredGridAndClearsUnderEverySquare) {
  Place(roadtest::RoadwayModel({roadtest::Square(1, 0)}, 8), Vector3P(24, 0, 24), Object::TypeVehicle);
  // The two copies start with different values, so a 30 in the run-time copy afterwards can only
  // have come from the stored grid.
  for (uint8_t &height : land().GrassMapStored()) height = 30;
  for (uint8_t &height : RunTime()) height = 0;
  Ref<LandSegmentBase> segment = CacheSquareSegment();
  land().RefreshGrassMap();
  EXPECT_FALSE(segment->IsInList());
  for (int z = 0; z < Range; ++z)
    for (int x = 0; x < Range; ++x) EXPECT_EQ(RunTime()[z * Range + x], x <= 2 && z <= 2 ? 0 : 30) << x << "," << z;
  EXPECT_EQ(land().GrassMapStored()[0], 30) << "the stored grid keeps its heights";

  land().FreeGrassMap();
  // A refresh does not bring back a freed run-time copy: the width stays 0 until ClearGrassMap
  // below sets up the map at full size again.
  land().RefreshGrassMap();
  EXPECT_EQ(land().GetGrassWidth(), 0);
  EXPECT_EQ(land().GrassHeightAt(20, 20), 0.0f) << "no run-time copy reads as no grass";
  land().ClearGrassMap();
  EXPECT_EQ(land().GetGrassWidth(), Range);
  EXPECT_EQ(land().GrassMapStored().Size(), Range * Range);
}

} // namespace

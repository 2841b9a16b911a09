// The surface heights that objects carry in their roadway level, the
// roadway objects around a square, the roadway material under a point, the
// roadway rectangle test of objects and the square rectangle of a box.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/Objects/clipPolygon.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadwayFixtures.hpp"

namespace {

using objlisttest::TestObject;
using roadtest::RoadFace;
using roadtest::RoadwayModel;

class LandscapeRoadwayTest : public ::testing::Test {
protected:
  LandscapeRoadwayTest() {
    // Terrain rising 0.1 m per metre along x.
    for (int z = 0; z < land().GetTerrainRange(); ++z)
      for (int x = 0; x < land().GetTerrainRange(); ++x) land().SetHeight(x, z, float(x) * 5.0f);
  }
  Landscape &land() { return *scope.land; }
  // An object of the model at the position (turned by angle radians about
  // y), filed in its square.
  Ref<Object> Place(LODShapeWithShadow *model, const Vector3P &position, float angle = 0,
                    uint8_t kind = Object::Primary) {
    int x, z;
    land().PositionToSquare(position.X(), position.Z(), x, z);
    Ref<Object> object = new TestObject(model, ObjectId::Static(x, z, next++), kind);
    Matrix4P frame(M3Identity, VZero);
    frame.SetRotationY(angle);
    frame.SetPosition(position);
    object->SetTransform(frame);
    land().AddObjectToSquare(object, x, z);
    return object;
  }

  objlisttest::SquareListScope<> scope;
  int next = 0;
  Ref<Texture> deckTexture = new TextureDummy(nullptr);
};

TEST_F(LandscapeRoadwayTest, RoadSurfaceYTakesTheHighestOfTerrainAndRoadwayFaces) {
  // The terrain at (125, 125) is 12.5 m high with slope 0.1 along x.
  struct Case {
    const char *what;
    float faceY, objectY;
    bool flat;
    float height, slopeX;
    bool deckTexture;
  };
  const Case cases[] = {
      {"flat roadway at 0: the terrain height", 0, 0, true, 12.5f, 0.1f, true},
      {"flat roadway: terrain plus the face height", 0.25f, 0, true, 12.75f, 0.1f, true},
      {"deck 0.5 m above the terrain", 0.5f, 12.5f, false, 13.0f, 0, true},
      {"deck 20 m up", 20, 12.5f, false, 32.5f, 0, true},
      {"terrain above the deck wins", -3, 12.5f, false, 12.5f, 0.1f, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Object> object =
        Place(RoadwayModel({roadtest::Square(5, c.faceY, deckTexture)}, 10, c.flat), Vector3P(125, c.objectY, 125));
    float slopeX = -1, slopeZ = -1;
    Texture *texture = nullptr;
    EXPECT_FLOAT_EQ(land().RoadSurfaceY(125, 125, &slopeX, &slopeZ, &texture), c.height);
    EXPECT_NEAR(slopeX, c.slopeX, 1e-5f);
    EXPECT_NEAR(slopeZ, 0, 1e-5f);
    EXPECT_EQ(texture == deckTexture.GetRef(), c.deckTexture);
    land().RemoveObject(object);
  }
}

TEST_F(LandscapeRoadwayTest, ATiltedRoadwayReportsItsSlopesInItsOwnAxes) {
  // A ramp rising 0.5 m per metre along its own x, turned a quarter about y:
  // in the world it rises along z.
  const RoadFace ramp{{Vector3P(-4, 18, -4), Vector3P(-4, 18, 4), Vector3P(4, 22, 4), Vector3P(4, 22, -4)},
                      deckTexture};
  Place(RoadwayModel({ramp}, 10), Vector3P(125, 0, 125), 1.5707964f);
  float slopeX = 0, slopeZ = 0;
  const float y = land().RoadSurfaceY(125, 125, &slopeX, &slopeZ);
  EXPECT_NEAR(y, 20, 1e-4f);
  EXPECT_NEAR(slopeX, 0.5f, 1e-5f) << "the slope along the object's own x";
  EXPECT_NEAR(slopeZ, 0, 1e-5f);
}

TEST_F(LandscapeRoadwayTest, SquaresWithoutRoadwaysAndSkippedObjectsLeaveTheTerrain) {
  Ref<Object> deck = Place(RoadwayModel({roadtest::Square(5, 10, deckTexture)}, 10), Vector3P(125, 12.5f, 125));
  ASSERT_FLOAT_EQ(land().RoadSurfaceY(125, 125), 22.5f);
  EXPECT_FLOAT_EQ(land().RoadSurfaceY(125, 125, nullptr, nullptr, nullptr, UseObjectsLoad, deck), 12.5f)
      << "the ignored object";
  EXPECT_FLOAT_EQ(land().RoadSurfaceY(136, 125), 13.6f) << "beyond the model's radius";
  // A square whose list counts no roadway is not opened at all.
  land().GetObjectList(2, 2)->AddRoadways(-1);
  EXPECT_FLOAT_EQ(land().RoadSurfaceY(125, 125), 12.5f);
  land().GetObjectList(2, 2)->AddRoadways(1);
}

TEST_F(LandscapeRoadwayTest, CollectRoadwayObjectsTakesTheThreeByThreeSquares) {
  Ref<LODShapeWithShadow> road = RoadwayModel({roadtest::Square(1, 0)}, 1);
  Ref<Object> near = Place(road, Vector3P(225, 0, 225)); // square (4, 4)
  Ref<Object> corner = Place(road, Vector3P(325, 0, 325)); // (6, 6)
  Place(road, Vector3P(375, 0, 275));                       // (7, 5): outside
  Place(RoadwayModel({roadtest::Square(0.1f, 0)}, 0.15f), Vector3P(275, 0, 275)); // too small
  Place(objlisttest::Cube("box", 2), Vector3P(275, 0, 275));            // no roadway
  RefArray<Object> found;
  land().CollectRoadwayObjects(5, 5, found);
  ASSERT_EQ(found.Size(), 2);
  EXPECT_EQ(found[0].GetRef(), near.GetRef());
  EXPECT_EQ(found[1].GetRef(), corner.GetRef());

  found.Clear();
  land().CollectRoadwayObjects(15, 15, found);
  EXPECT_EQ(found.Size(), 0) << "the squares clamp to the map";
}

TEST_F(LandscapeRoadwayTest, RoadwayTextureUnderTakesTheFirstFaceNotTooHighAbove) {
  Ref<TexMaterial> high = new TexMaterial(), low = new TexMaterial(), flat = new TexMaterial();
  RefArray<Object> objects;
  objects.Add(Place(RoadwayModel({roadtest::Square(4, 3, nullptr, high), roadtest::Square(4, 1.5f, nullptr, low)}, 10),
                    Vector3P(125, 0, 125)));
  EXPECT_EQ(land().RoadwayTextureUnder(objects, Vector3P(125, 0, 125)), low.GetRef())
      << "the face 3 m above is skipped, the one 1.5 m above counts";
  EXPECT_EQ(land().RoadwayTextureUnder(objects, Vector3P(125, 2, 125)), high.GetRef());
  EXPECT_EQ(land().RoadwayTextureUnder(objects, Vector3P(135, 0, 125)), nullptr) << "no face contains it";

  objects.Clear();
  objects.Add(Place(RoadwayModel({roadtest::Square(4, 30, nullptr, flat)}, 10, true), Vector3P(25, 0, 25)));
  EXPECT_EQ(land().RoadwayTextureUnder(objects, Vector3P(25, 0, 25)), flat.GetRef()) << "any height when flat";
}

// ---- the object's rectangle test ----

TEST_F(LandscapeRoadwayTest, RoadwayOverlapsRectClipsTheFacesToTheRectangle) {
  banktest::FrameLines lines;
  const RoadFace triangle{{Vector3P(0, 0, 0), Vector3P(0, 0, 10), Vector3P(10, 0, 0)}};
  Ref<Object> plain = new TestObject(objlisttest::Cube("box", 1), ObjectId::Static(0, 0, 0));
  EXPECT_FALSE(plain->RoadwayOverlapsRect(-100, 100, -100, 100)) << "no roadway level";

  Ref<Object> object = new TestObject(RoadwayModel({triangle}, 15), ObjectId::Static(0, 0, 1));
  object->SetPosition(Vector3P(100, 0, 100));
  struct Case {
    float xMin, xMax, zMin, zMax;
    bool overlaps;
  };
  const Case cases[] = {
      {101, 103, 101, 103, true},  // inside
      {95, 102, 95, 102, true},    // across a corner
      {108, 110, 108, 110, false}, // the ranges overlap, the clipped rest is empty
      {120, 130, 100, 110, false}, // apart
  };
  for (const Case &c : cases)
    EXPECT_EQ(object->RoadwayOverlapsRect(c.xMin, c.xMax, c.zMin, c.zMax), c.overlaps)
        << c.xMin << ".." << c.xMax << " x " << c.zMin << ".." << c.zMax;
  EXPECT_EQ(lines.Count("report: Too complex occlusion"), 0);

  // A face of 200 corners on a circle of 10 m: the points past 192 are
  // dropped and reported, the rest is clipped as usual.
  RoadFace circle;
  for (int i = 0; i < 200; ++i) {
    const float a = -float(i) * 6.2831855f / 200;
    circle.corners.push_back(Vector3P(10 * std::cos(a), 0, 10 * std::sin(a)));
  }
  Ref<Object> round = new TestObject(RoadwayModel({circle}, 10), ObjectId::Static(0, 0, 2));
  EXPECT_TRUE(round->RoadwayOverlapsRect(-1, 1, -1, 1));
  EXPECT_EQ(lines.Count("report: Too complex occlusion"), 8);
}

TEST(ClipPolygonTest, ClipByPlaneKeepsThePositiveSide) {
  ClipPolygon square, out;
  for (const Vector3P &p : {Vector3P(0, 0, 0), Vector3P(0, 0, 2), Vector3P(2, 0, 2), Vector3P(2, 0, 0)}) square.Add(p);
  EXPECT_TRUE(square.ClipByPlane(out, Vector3P(-1, 0, 0), 1)); // x <= 1
  ASSERT_EQ(out.Size(), 4);
  for (int i = 0; i < out.Size(); ++i) EXPECT_LE(out[i].X(), 1.0f);
  EXPECT_FALSE(square.ClipByPlane(out, Vector3P(1, 0, 0), 5)) << "nothing cut";
  EXPECT_EQ(out.Size(), 4);
  EXPECT_TRUE(square.ClipByPlane(out, Vector3P(1, 0, 0), -5)) << "all cut";
  EXPECT_EQ(out.Size(), 0);
}

// ---- the rectangle of a box ----

TEST_F(LandscapeRoadwayTest, ObjRadiusRectangleWidensBy25MetresAndClamps) {
  struct Case {
    Vector3P a, b;
    float radius;
    int xMin, xMax, zMin, zMax;
  };
  const Case cases[] = {
      // 100 .. 150 m: the upper edge rounds to square 2 (ties to even).
      {Vector3P(125, 0, 125), Vector3P(125, 0, 125), 0, 2, 2, 2, 2},
      {Vector3P(110, 0, 140), Vector3P(160, 0, 130), 10, 1, 3, 1, 3},
      {Vector3P(5, 0, 795), Vector3P(5, 0, 795), 0, 0, 0, 15, 15},
      {Vector3P(-500, 0, 400), Vector3P(2000, 0, 400), 0, 0, 15, 7, 8},
  };
  for (const Case &c : cases) {
    int xMin, xMax, zMin, zMax;
    ObjRadiusRectangle(land(), xMin, xMax, zMin, zMax, c.a, c.b, c.radius);
    EXPECT_EQ(xMin, c.xMin);
    EXPECT_EQ(xMax, c.xMax);
    EXPECT_EQ(zMin, c.zMin);
    EXPECT_EQ(zMax, c.zMax);
  }
}

} // namespace

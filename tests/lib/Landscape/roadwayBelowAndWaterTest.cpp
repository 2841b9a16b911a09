// The roadway surface below a position (with the proxies of typed objects),
// the water surface that objects carry, and the forms lifted to the sea,
// on a flat landscape of 8 x 8 squares.
#include <gtest/gtest.h>

#include <cstring>

#include "El/Common/perfLog.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/objectTyped.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadwayFixtures.hpp"

namespace roadbelowtest {

using objlisttest::TestObject;
using roadtest::RoadFace;
using roadtest::RoadwayModel;

constexpr float QuarterTurn = 1.5707964f;

// A type whose model level `level` holds the given proxy objects.
class ProxyListType : public EntityType {
public:
  // Every level except proxyLevel reports no proxies, so a test has to set proxyLevel to the
  // parent model's roadway level before its proxy can be reached.
  int GetProxyCount(int level) const override { return level == proxyLevel ? proxies.Size() : 0; }
  // A wrong level or an index outside the list gives null; the list keeps its own reference to the
  // object.
  Object *GetProxy(int level, int index) const override {
    return level == proxyLevel && index >= 0 && index < proxies.Size() ? proxies[index].GetRef() : nullptr;
  }
  int proxyLevel = 0;
  RefArray<Object> proxies;
};

// Each test gets a fresh landscape and a fresh id counter. Objects go through Place (plain test
// object with its own id) or directly through File (typed objects the test built itself). Loops
// that place one object per case remove it again, so a later case never sees an earlier deck.
class RoadwayBelowTest : public ::testing::Test {
protected:
  RoadwayBelowTest() : scope(8) {}
  Landscape &land() { return *scope.land; }
  // Files the object in the square of its position.
  Ref<Object> File(Ref<Object> object, const Vector3P &position, float angle = 0) {
    Matrix4P frame(M3Identity, VZero);
    frame.SetRotationY(angle);
    frame.SetPosition(position);
    object->SetTransform(frame);
    int x, z;
    // The square comes from the same position as the transform, so the object is filed where a
    // query at that position looks.
    land().PositionToSquare(position.X(), position.Z(), x, z);
    land().AddObjectToSquare(object, x, z);
    return object;
  }
  Ref<Object> Place(LODShapeWithShadow *model, const Vector3P &position, float angle = 0) {
    int x, z;
    land().PositionToSquare(position.X(), position.Z(), x, z);
    // The running number keeps ids distinct when several objects land in one square.
    return File(new TestObject(model, ObjectId::Static(x, z, next++)), position, angle);
  }
  // The slope of RoadSurfaceYPos along x or z measured between two points
  // 0.5 m either side.
  float MeasuredSlope(const Vector3P &at, bool alongX) {
    // The two sample points are 1 m apart, so the height difference is the slope and needs no
    // division. The position must be above the surface at both points, and both must lie on the
    // same face.
    const Vector3P step = alongX ? Vector3P(0.5f, 0, 0) : Vector3P(0, 0, 0.5f);
    return land().RoadSurfaceYPos(at + step) - land().RoadSurfaceYPos(at - step);
  }

  objlisttest::SquareListScope<> scope;
  int next = 1;
  // Two separate texture objects, so comparing pointers tells which face answered.
  Ref<Texture> deck = new TextureDummy(nullptr);
  Ref<Texture> other = new TextureDummy(nullptr);
};

TEST_F(RoadwayBelowTest, TheSurfaceBelowThePositionWinsOverTheTerrain) {
  struct Case {
    const char *what;
    // With the object at height 0, this is also the deck's world height.
    float faceY;     // the deck in the object's axes (object at y 0)
    bool flat;       // a flat roadway
    float terrainY;  // the terrain everywhere
    float queryY;    // the position's height
    float height;    // RoadSurfaceYPos
    bool byObject;   // the object output is the object (else null)
    // The 2D form has no height to compare with, so in the first case it reports the deck at 2.5
    // while the query from height 2 falls through to the terrain at 0.
    float height2D;  // RoadSurfaceY
  };
  // The last two rows differ from the others: the height is the terrain's, yet object and texture
  // still come from the roadway, even when the position (-3) is under the terrain (0.75).
  const Case cases[] = {
      {"a deck 0.5 m above the point is not below it", 2.5f, false, 0, 2, 0, false, 2.5f},
      {"a deck below the point", 1.5f, false, 0, 2, 1.5f, true, 1.5f},
      {"terrain above the faces wins", 1.5f, false, 3, 4, 3, false, 3},
      {"a flat roadway gives the terrain height", 0, true, 0.75f, 2, 0.75f, true, 0.75f},
      {"a flat roadway below the point: still the terrain", 0, true, 0.75f, -3, 0.75f, true, 0.75f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (int z = 0; z < land().GetTerrainRange(); ++z)
      for (int x = 0; x < land().GetTerrainRange(); ++x) land().SetHeight(x, z, c.terrainY);
    Ref<Object> object = Place(RoadwayModel({roadtest::Square(5, c.faceY, deck)}, 10, c.flat), Vector3P(125, 0, 125));
    // Starting at -1 shows that the query writes the slopes even when they are 0.
    float slopeX = -1, slopeZ = -1;
    Texture *texture = nullptr;
    Object *found = object; // must be cleared when the terrain wins
    EXPECT_FLOAT_EQ(land().RoadSurfaceYPos(Vector3P(125, c.queryY, 125), &slopeX, &slopeZ, &texture,
                                           UseObjectsLoad, &found),
                    c.height);
    EXPECT_EQ(found, c.byObject ? object.GetRef() : nullptr);
    EXPECT_EQ(texture == deck.GetRef(), c.byObject);
    EXPECT_FLOAT_EQ(slopeX, 0);
    EXPECT_FLOAT_EQ(slopeZ, 0);
    EXPECT_FLOAT_EQ(land().RoadSurfaceY(125, 125), c.height2D);
    land().RemoveObject(object);
  }
}

TEST_F(RoadwayBelowTest, SkippedObjectsAndTheLaterOfTwoEqualFaces) {
  Ref<Object> object = Place(RoadwayModel({roadtest::Square(5, 1, deck)}, 10), Vector3P(125, 0, 125));
  const Vector3P above(125, 5, 125);
  // Establishes that the deck is found at 1; without this, the zeros expected below could also
  // come from a deck that was never there.
  ASSERT_FLOAT_EQ(land().RoadSurfaceYPos(above), 1);
  EXPECT_FLOAT_EQ(land().RoadSurfaceYPos(above, nullptr, nullptr, nullptr, UseObjectsLoad, nullptr, object), 0)
      << "the ignored object";
  for (uint8_t kind : {Object::DestructTree, Object::DestructTent}) {
    // The destroyed flag stays set to the end of the building check, so there only the destruct
    // type differs.
    object->SetIsDestroyed(true);
    object->SetDestructType(kind);
    EXPECT_FLOAT_EQ(land().RoadSurfaceYPos(above), 0) << "destroyed with type " << int(kind);
    EXPECT_FLOAT_EQ(land().RoadSurfaceY(125, 125), 1) << "the 2D form does not ask";
  }
  object->SetDestructType(Object::DestructBuilding);
  EXPECT_FLOAT_EQ(land().RoadSurfaceYPos(above), 1) << "a destroyed building keeps its floors";
  // The next model has to be the only one over the point, since it is about the order of faces
  // within one object.
  land().RemoveObject(object);

  Place(RoadwayModel({roadtest::Square(5, 1, deck), roadtest::Square(5, 1, other)}, 10), Vector3P(125, 0, 125));
  Texture *texture = nullptr;
  EXPECT_FLOAT_EQ(land().RoadSurfaceYPos(above, nullptr, nullptr, &texture), 1);
  EXPECT_EQ(texture, other.GetRef()) << "of two faces at one height the later wins";
}

// The ramp climbs from 0 at x = -4 to 4 at x = 4, so its middle, under the query point, is at 2.
TEST_F(RoadwayBelowTest, ATiltedDeckGivesWorldSlopesBelowThePositionAndItsOwnIn2D) {
  // A ramp rising 0.5 m per metre along its own x, turned a quarter about y.
  const RoadFace ramp{{Vector3P(-4, 0, -4), Vector3P(-4, 0, 4), Vector3P(4, 4, 4), Vector3P(4, 4, -4)}, deck};
  Place(RoadwayModel({ramp}, 10), Vector3P(125, 0, 125), QuarterTurn);
  // Height 10 keeps the whole ramp below the position, including the samples at 1.75 and 2.25 that
  // MeasuredSlope takes.
  const Vector3P at(125, 10, 125);
  float slopeX = 0, slopeZ = 0;
  EXPECT_NEAR(land().RoadSurfaceYPos(at, &slopeX, &slopeZ), 2, 1e-4f);
  EXPECT_NEAR(slopeX, MeasuredSlope(at, true), 1e-4f);
  EXPECT_NEAR(slopeZ, MeasuredSlope(at, false), 1e-4f);
  // Only the size is checked here; the sign depends on which way the turn goes and is settled by
  // the measured slope above.
  EXPECT_NEAR(std::fabs(slopeZ), 0.5f, 1e-4f) << "the world rises along z";
  EXPECT_NEAR(slopeX, 0, 1e-4f);

  // The same ramp now reports its rise along x although it climbs along world z, so these slopes
  // must not be compared with MeasuredSlope.
  land().RoadSurfaceY(125, 125, &slopeX, &slopeZ);
  EXPECT_NEAR(slopeX, 0.5f, 1e-5f) << "the 2D form keeps the object's own axes";
  EXPECT_NEAR(slopeZ, 0, 1e-5f);
}

TEST_F(RoadwayBelowTest, ABridgeDeckOnAProxyGivesTheProxysSurface) {
  // The parent's own roadway lies away from the point (outside its box
  // there); its proxy is a ramp turned a quarter about y within the
  // parent, which is turned a quarter as well.
  Ref<LODShapeWithShadow> parentModel = RoadwayModel({RoadFace{{Vector3P(6, 0, 6), Vector3P(6, 0, 8),
                                                                Vector3P(8, 0, 8), Vector3P(8, 0, 6)}, other}},
                                                     20);
  Ref<ProxyListType> type = new ProxyListType;
  // Taken from the model instead of a fixed number, so the proxy sits on whichever level the model
  // builder made the roadway.
  type->proxyLevel = parentModel->_special[SLRoadway];
  const RoadFace ramp{{Vector3P(-4, -2, -4), Vector3P(-4, -2, 4), Vector3P(4, 2, 4), Vector3P(4, 2, -4)}, deck};
  // The proxy has an empty id and is never filed in a square; it can be reached only through the
  // parent's type.
  Ref<Object> proxy = new TestObject(RoadwayModel({ramp}, 10), ObjectId());
  Matrix4P inParent(M3Identity, VZero);
  inParent.SetRotationY(QuarterTurn);
  inParent.SetPosition(Vector3P(0, 3, 0));
  // This transform is relative to the parent, not to the world.
  proxy->SetTransform(inParent);
  type->proxies.Add(proxy);
  Ref<Object> parent = File(new ObjectTyped(parentModel, type, CreateObjectId{1, ObjectId::Static(2, 2, 1)}),
                            Vector3P(125, 2, 125), QuarterTurn);

  const Vector3P at(125, 10, 125);
  float slopeX = 0, slopeZ = 0;
  Texture *texture = nullptr;
  Object *found = nullptr;
  // The parent stands at 2, the proxy 3 above it, and the ramp's middle is at 0 in its own axes: 2
  // + 3 + 0 = 5.
  EXPECT_NEAR(land().RoadSurfaceYPos(at, &slopeX, &slopeZ, &texture, UseObjectsLoad, &found), 5, 1e-4f);
  EXPECT_EQ(texture, deck.GetRef());
  EXPECT_EQ(found, parent.GetRef()) << "the outermost object";
  // Two quarter turns: the ramp rises along -x in the world.
  EXPECT_NEAR(slopeX, -0.5f, 1e-4f);
  EXPECT_NEAR(slopeZ, 0, 1e-4f);
  // The samples are 4.75 on the +x side and 5.25 on the -x side, which gives -0.5.
  EXPECT_NEAR(slopeX, MeasuredSlope(at, true), 1e-4f);
  EXPECT_NEAR(slopeZ, MeasuredSlope(at, false), 1e-4f);
  EXPECT_FLOAT_EQ(land().RoadSurfaceYPos(Vector3P(125, 4, 125)), 0) << "the proxy deck is above the point";
}

TEST_F(RoadwayBelowTest, AFlatRoadwayOnAProxyLiesOnTheTerrain) {
  // The parent stands 2 m up; its proxy's flat roadway marks where the
  // terrain (0.5 m) counts, whatever the heights of parent and proxy.
  for (int z = 0; z < land().GetTerrainRange(); ++z)
    for (int x = 0; x < land().GetTerrainRange(); ++x) land().SetHeight(x, z, 0.5f);
  Ref<LODShapeWithShadow> parentModel = RoadwayModel({RoadFace{{Vector3P(6, 0, 6), Vector3P(6, 0, 8),
                                                                Vector3P(8, 0, 8), Vector3P(8, 0, 6)}, other}},
                                                     20);
  Ref<ProxyListType> type = new ProxyListType;
  type->proxyLevel = parentModel->_special[SLRoadway];
  Ref<Object> proxy = new TestObject(RoadwayModel({roadtest::Square(4, 0, deck)}, 10, true), ObjectId());
  // Were the heights added up, the deck would lie at 2 + 1 + 0 = 3; the expected 0.5 shows that
  // neither offset counts.
  proxy->SetPosition(Vector3P(0, 1, 0));
  type->proxies.Add(proxy);
  Ref<Object> parent = File(new ObjectTyped(parentModel, type, CreateObjectId{1, ObjectId::Static(2, 2, 1)}),
                            Vector3P(125, 2, 125), QuarterTurn);
  Texture *texture = nullptr;
  Object *found = nullptr;
  EXPECT_FLOAT_EQ(land().RoadSurfaceYPos(Vector3P(125, 10, 125), nullptr, nullptr, &texture, UseObjectsLoad, &found),
                  0.5f);
  EXPECT_EQ(texture, deck.GetRef());
  EXPECT_EQ(found, parent.GetRef());
}

// ---- water ----

class WaterSurfaceTest : public RoadwayBelowTest {
protected:
  WaterSurfaceTest() {
    water->_isWater = true;
    // A face counts as water through the surface of its texture, so wet needs the flagged surface
    // before any model uses it. Member initialisers run before this body, so both exist here.
    wet->SetSurface(water);
    for (int z = 0; z < land().GetTerrainRange(); ++z)
      for (int x = 0; x < land().GetTerrainRange(); ++x) land().SetHeight(x, z, 1);
  }
  Ref<SurfaceInfo> water = new SurfaceInfo();
  Ref<Texture> wet = new TextureDummy(nullptr);
};

TEST_F(WaterSurfaceTest, WaterFacesOfObjectsRiseAboveTheSea) {
  struct Case {
    const char *what;
    float faceY;
    bool waterFace, flat;
    float sea, height;
  };
  // The terrain is at 1 throughout. The first and third rows still expect the sea at 0.5, so the
  // terrain does not raise the water; only the flat water face brings it in, giving 1 instead of
  // its own 5.
  const Case cases[] = {
      {"no water face: the sea", 3, false, false, 0.5f, 0.5f},
      {"a water face above the sea", 3, true, false, 0.5f, 3},
      {"a water face below the sea", -1, true, false, 0.5f, 0.5f},
      {"a flat roadway's water face: the terrain", 5, true, true, -5, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LandscapeTestAccess::SetSeaLevel(land(), c.sea);
    Ref<Object> object =
        Place(RoadwayModel({roadtest::Square(5, c.faceY, c.waterFace ? wet : deck)}, 10, c.flat), Vector3P(125, 0, 125));
    // The position lies far under every face, and the face at 3 is still found.
    EXPECT_FLOAT_EQ(land().WaterSurfaceYPos(Vector3P(125, -100, 125)), c.height) << "no height limit";
    land().RemoveObject(object);
  }
}

TEST_F(WaterSurfaceTest, EachWaterQueryCountsOnce) {
  // Runs one query first so that the counter exists when it is looked up.
  land().WaterSurfaceYPos(Vector3P(10, 0, 10));
  const int slot = GEventCounters().Find("cLWSu");
  ASSERT_GE(slot, 0);
  EXPECT_STREQ(GEventCounters().Slot(slot).category, "\"other\"");
  // The counters are shared by the whole program, so only the increase is compared, not the total.
  const int before = GEventCounters().Slot(slot).value;
  land().WaterSurfaceYPos(Vector3P(10, 0, 10));
  land().WaterSurfaceYPos(Vector3P(20, 0, 10));
  EXPECT_EQ(GEventCounters().Slot(slot).value, before + 2);
}

TEST_F(WaterSurfaceTest, APierBelowTheSeaIsLiftedToIt) {
  LandscapeTestAccess::SetSeaLevel(land(), 1.2f);
  Ref<Texture> sea = new TextureDummy(nullptr);
  LandscapeTestAccess::SetSeaTexture(land(), sea);
  // The sea bed is far below both decks and the sea, so it never decides the result.
  for (int z = 0; z < land().GetTerrainRange(); ++z)
    for (int x = 0; x < land().GetTerrainRange(); ++x) land().SetHeight(x, z, -4);
  struct Case {
    float deckY, height;
    bool lifted;
  };
  // The sea is at 1.2. The first deck is at 1 under the point and is lifted, although its high
  // edge reaches 1.5: the height at the point decides, not the face as a whole.
  const Case cases[] = {{1, 1.2f, true}, {1.8f, 1.8f, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.deckY);
    const RoadFace tilted{{Vector3P(-5, c.deckY - 0.5f, -5), Vector3P(-5, c.deckY - 0.5f, 5),
                           Vector3P(5, c.deckY + 0.5f, 5), Vector3P(5, c.deckY + 0.5f, -5)}, deck};
    Ref<Object> pier = Place(RoadwayModel({tilted}, 10), Vector3P(125, 0, 125));
    float slopeX = -1, slopeZ = -1;
    Texture *texture = nullptr;
    EXPECT_NEAR(land().RoadSurfaceYAboveWaterPos(Vector3P(125, 3, 125), &slopeX, &slopeZ, &texture), c.height, 1e-5f);
    EXPECT_EQ(texture, c.lifted ? sea.GetRef() : deck.GetRef());
    // The deck rises 1 m over its 10 m along x, hence 0.1; once lifted, the surface is the level
    // sea.
    EXPECT_NEAR(slopeX, c.lifted ? 0 : 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(slopeZ, 0);
    // Cleared so that the 2D form has to supply the texture itself.
    texture = nullptr;
    EXPECT_NEAR(land().RoadSurfaceYAboveWater(125, 125, &slopeX, &slopeZ, &texture), c.height, 1e-5f);
    EXPECT_EQ(texture, c.lifted ? sea.GetRef() : deck.GetRef());
    land().RemoveObject(pier);
  }
}

} // namespace roadbelowtest

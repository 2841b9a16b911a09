// The ground contact of vehicles: terrain, sea and roadway records of a
// contact level, the plane form under the vehicle, the depth under one
// object's roadway and the choice of the contact level, on a landscape of
// 8 x 8 squares of 40 m over terrain cells of 10 m.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/animationContext.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadwayFixtures.hpp"

namespace groundcontacttest {

using objlisttest::TestObject;
using roadtest::RoadFace;
using roadtest::RoadwayModel;

// A landscape whose sea surface and highest sea level the tests choose
// (the plain sea level when not set).
class SeaLandscape : public Landscape {
public:
  using Landscape::Landscape;
  float GetSeaLevel(float x, float z) const override { return seaAt ? *seaAt : Landscape::GetSeaLevel(x, z); }
  float GetSeaLevelMax() const override { return seaMax ? *seaMax : Landscape::GetSeaLevelMax(); }
  const float *seaAt = nullptr;
  const float *seaMax = nullptr;
};

// A vehicle model: a geometry level and (unless empty) a land-contact level
// holding the given vertices.
inline Ref<LODShapeWithShadow> VehicleModel(const std::vector<Vector3P> &landContact, bool withLandContact = true) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("vehicle");
  auto level = [&](const std::vector<Vector3P> &points) {
    Ref<Shape> shape = new Shape();
    EXPECT_TRUE(shape->Resize(int(points.size())));
    for (size_t i = 0; i < points.size(); ++i) shape->SetPos(int(i)) = points[i];
    shape->CalculateMinMax();
    return shape;
  };
  // The resolutions of the geometry and the land-contact levels.
  model->AddShape(level({Vector3P(0, -1, 0), Vector3P(0, 1, 0)}), 1e13f);
  if (withLandContact) model->AddShape(level(landContact), 2e15f);
  model->_boundingSphere = 2;
  return model;
}

Matrix4P FrameAt(const Vector3P &position) { return Matrix4P(M3Identity, position); }

class GroundContactTest : public ::testing::Test {
protected:
  GroundContactTest() : scope(8) {
    EXPECT_TRUE(land().SetDimensions(8, 8, 32, 32, 40.0f));
    SetTerrain([](int, int) { return 0.0f; });
    LandscapeTestAccess::SetSeaLevel(land(), -100);
    Landscape::GroundContactSquaresForTests() = 0;
  }
  SeaLandscape &land() { return *scope.land; }
  void SetTerrain(const std::function<float(int, int)> &height) {
    for (int z = 0; z < land().GetTerrainRange(); ++z)
      for (int x = 0; x < land().GetTerrainRange(); ++x) land().SetHeight(x, z, height(x, z));
  }
  Ref<Object> Vehicle(const std::vector<Vector3P> &landContact) {
    return new TestObject(VehicleModel(landContact), ObjectId(), Object::TypeVehicle);
  }
  // A roadway object of one level deck of half side 5 at height y (world)
  // centred at (x, z).
  Ref<Object> Deck(float x, float y, float z, Texture *texture = nullptr) {
    int sx, sz;
    land().PositionToSquare(x, z, sx, sz);
    Ref<Object> object =
        new TestObject(RoadwayModel({roadtest::Square(5, 0, texture)}, 10), ObjectId::Static(sx, sz, next++));
    object->SetTransform(FrameAt(Vector3P(x, y, z)));
    land().AddObjectToSquare(object, sx, sz);
    return object;
  }

  banktest::FrameLines frameLines;
  objlisttest::SquareListScope<SeaLandscape> scope;
  int next = 1;
  GroundContactArray contacts;
};

TEST_F(GroundContactTest, EveryVertexUnderFlatTerrainGivesATerrainRecord) {
  Ref<Object> vehicle = Vehicle({{-1, -0.1f, -1}, {-1, -0.1f, 1}, {1, -0.1f, 1}, {1, -0.1f, -1}});
  const int landContact = vehicle->GetShape()->_special[SLLandContact];
  const float a = 0.05f;
  EXPECT_EQ(land().GroundCollision(contacts, vehicle, FrameAt(Vector3P(100, 0, 100)), a, 0, true, false), 4);
  ASSERT_EQ(contacts.Size(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(contacts[i].depth, 0.1f + a);
    EXPECT_EQ(contacts[i].vertex, i);
    EXPECT_EQ(contacts[i].level, landContact);
    EXPECT_EQ(contacts[i].water, 0);
    EXPECT_EQ(contacts[i].roadwayObject, nullptr);
    EXPECT_FLOAT_EQ(contacts[i].dX, 0);
    EXPECT_FLOAT_EQ(contacts[i].dZ, 0);
  }
  EXPECT_FLOAT_EQ(contacts[2].pos.X(), 101);
  EXPECT_FLOAT_EQ(contacts[2].pos.Y(), -0.1f);
  EXPECT_EQ(Landscape::GroundContactSquaresForTests(), 0) << "no square has roadways";
}

TEST_F(GroundContactTest, TheSeaGivesWaterRecordsOnlyWhereItsMaximumIsAboveTheGround) {
  Ref<Object> vehicle = Vehicle({{0, -0.5f, 0}});
  const float a = 0.05f;
  SetTerrain([](int, int) { return -2.0f; });
  LandscapeTestAccess::SetSeaLevel(land(), 0);
  EXPECT_EQ(land().GroundCollision(contacts, vehicle, FrameAt(Vector3P(100, 0, 100)), a, 0, true, false), 1);
  ASSERT_EQ(contacts.Size(), 1) << "no terrain record 1.5 m above the ground";
  EXPECT_EQ(contacts[0].water, 1);
  EXPECT_FLOAT_EQ(contacts[0].depth, a + 0.5f);
  EXPECT_FLOAT_EQ(contacts[0].pos.X(), 100);
  EXPECT_FLOAT_EQ(contacts[0].pos.Y(), 0);

  // The wave height would cover the point, but the sea never rises above
  // the ground there.
  contacts.Clear();
  SetTerrain([](int, int) { return 0.0f; });
  const float wave = 1.0f, highest = -1.0f;
  land().seaAt = &wave;
  land().seaMax = &highest;
  EXPECT_EQ(land().GroundCollision(contacts, vehicle, FrameAt(Vector3P(100, 0, 100)), 0, 0, true, false), 1);
  ASSERT_EQ(contacts.Size(), 1);
  EXPECT_EQ(contacts[0].water, 0);
  EXPECT_FLOAT_EQ(contacts[0].depth, 0.5f);
}

TEST_F(GroundContactTest, ADeckOverTheTerrainWinsWhenHalfTheRoughnessMakesItDeepEnough) {
  // The vertex lies 0.2 m under the terrain, the deck 0.1 m above it.
  Ref<Object> vehicle = Vehicle({{0, -0.2f, 0}});
  Ref<Object> deck = Deck(100, -0.1f, 100);
  struct Case {
    float roughness;
    bool deckWins;
  };
  for (const Case c : {Case{0, false}, Case{0.4f, true}}) {
    SCOPED_TRACE(c.roughness);
    contacts.Clear();
    land().GroundCollision(contacts, vehicle, FrameAt(Vector3P(100, 0, 100)), 0, c.roughness, true, false);
    ASSERT_EQ(contacts.Size(), 1);
    EXPECT_EQ(contacts[0].roadwayObject, c.deckWins ? deck.GetRef() : nullptr);
    EXPECT_NEAR(contacts[0].depth, c.deckWins ? 0.1f : 0.2f, 1e-6f);
  }
  EXPECT_GT(Landscape::GroundContactSquaresForTests(), 0);
}

TEST_F(GroundContactTest, OfATerrainRecordAndTwoDecksUnderOneVertexTheDeepestStays) {
  // Terrain 0.2 m above the vertex; decks 0.25, 0.3 and 0.1 m above it.
  struct Case {
    const char *what;
    std::vector<float> decks; // heights above the vertex, in list order
    float depth;              // the one record left
    int winner;               // index of the deck that gave it
  };
  const Case cases[] = {
      {"shallower deck first", {0.25f, 0.3f}, 0.3f, 1},
      {"deeper deck first", {0.3f, 0.25f}, 0.3f, 0},
      {"a deck above the terrain after one below it", {0.25f, 0.1f}, 0.25f, 0},
  };
  Ref<Object> vehicle = Vehicle({{0, -0.2f, 0}});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Ref<Object>> decks;
    for (float above : c.decks) decks.push_back(Deck(100, -0.2f + above, 100));
    contacts.Clear();
    land().GroundCollision(contacts, vehicle, FrameAt(Vector3P(100, 0, 100)), 0, 0, true, false);
    ASSERT_EQ(contacts.Size(), 1);
    EXPECT_NEAR(contacts[0].depth, c.depth, 1e-6f);
    EXPECT_EQ(contacts[0].roadwayObject, decks[size_t(c.winner)].GetRef());
    for (Ref<Object> &deck : decks) land().RemoveObject(deck);
  }
}

TEST_F(GroundContactTest, TheCallersEarlierRecordsAreNeverRemoved) {
  Ref<Object> vehicle = Vehicle({{0, -0.2f, 0}});
  Deck(100, -0.1f, 100);
  GroundContactInfo &earlier = contacts.Append();
  earlier.vertex = 0;
  earlier.depth = 0.05f;
  land().GroundCollision(contacts, vehicle, FrameAt(Vector3P(100, 0, 100)), 0, 0.4f, true, false);
  ASSERT_EQ(contacts.Size(), 2);
  EXPECT_FLOAT_EQ(contacts[0].depth, 0.05f);
  EXPECT_NE(contacts[1].roadwayObject, nullptr);
}

TEST_F(GroundContactTest, ADeckBelowTheVertexCountsOnlyWithTheLandContactOnlySwitch) {
  Ref<Object> vehicle = Vehicle({{0, 1, 0}});
  Ref<Object> deck = Deck(100, 0.8f, 100);
  land().GroundCollision(contacts, vehicle, FrameAt(Vector3P(100, 0, 100)), 0, 0, true, false);
  EXPECT_EQ(contacts.Size(), 0) << "0.2 m below: beyond the limit of 0.15 m";
  land().GroundCollision(contacts, vehicle, FrameAt(Vector3P(100, 0, 100)), 0, 0, true, true);
  ASSERT_EQ(contacts.Size(), 1);
  EXPECT_NEAR(contacts[0].depth, -0.2f, 1e-6f);
  EXPECT_EQ(contacts[0].roadwayObject, deck.GetRef());
}

TEST_F(GroundContactTest, DeckOfWaterIsAlwaysAppended) {
  Ref<Texture> water = new TextureDummy();
  LandscapeTestAccess::SetSeaTexture(land(), water);
  Ref<Object> vehicle = Vehicle({{0, -0.2f, 0}});
  Deck(100, -0.1f, 100, water);
  land().GroundCollision(contacts, vehicle, FrameAt(Vector3P(100, 0, 100)), 0, 0, true, false);
  ASSERT_EQ(contacts.Size(), 2) << "the terrain record stays beside the water";
  EXPECT_EQ(contacts[0].water, 0);
  EXPECT_EQ(contacts[1].water, 1);
  EXPECT_EQ(contacts[1].texture, water.GetRef());
}

TEST_F(GroundContactTest, OnlySquaresWithRoadwaysAreOpened) {
  Ref<Object> vehicle = Vehicle({{0, 1, 0}});
  const Matrix4P frame = FrameAt(Vector3P(100, 0, 100));
  // A plain object: the square has a list but no roadway count.
  Ref<Object> plain = new TestObject(objlisttest::Cube("box", 1), ObjectId::Static(2, 2, 1));
  plain->SetPosition(Vector3P(100, 0, 100));
  land().AddObjectToSquare(plain, 2, 2);
  land().GroundCollision(contacts, vehicle, frame, 0, 0, true, false);
  EXPECT_EQ(Landscape::GroundContactSquaresForTests(), 0);
  // A square without a list whose geography has the roadway bit.
  LandscapeTestAccess::SetGeography(land(), 3, 3, 1 << 14);
  land().GroundCollision(contacts, vehicle, frame, 0, 0, true, false);
  EXPECT_EQ(Landscape::GroundContactSquaresForTests(), 1);
}

TEST_F(GroundContactTest, LevelsThatCannotBeUsedGiveNoRecords) {
  Ref<Object> vehicle = Vehicle({{0, -1, 0}});
  LODShapeWithShadow *model = vehicle->GetShape();
  // The land-contact level is not in memory.
  model->_lods[model->_special[SLLandContact]] = static_cast<ShapeRef *>(nullptr);
  EXPECT_EQ(land().GroundCollision(contacts, vehicle, FrameAt(Vector3P(100, 0, 100)), 0, 0, true, true), 0);
  EXPECT_TRUE(frameLines.Has("!withShape"));
  // No land-contact level for the switch.
  Ref<Object> without = new TestObject(VehicleModel({}, false), ObjectId(), Object::TypeVehicle);
  EXPECT_EQ(land().GroundCollision(contacts, without, FrameAt(Vector3P(100, 0, 100)), 0, 0, true, true), 0);
  EXPECT_EQ(contacts.Size(), 0);
}

TEST_F(GroundContactTest, TheContactLevelFollowsPermissionTiltAndSea) {
  Ref<LODShapeWithShadow> model = VehicleModel({{0, 0, 0}});
  Ref<LODShapeWithShadow> noLandContact = VehicleModel({}, false);
  const int geometry = model->_special[SLGeometry], landContact = model->_special[SLLandContact];
  ASSERT_EQ(geometry, 0);
  ASSERT_EQ(landContact, 1);
  auto tilted = [](float degrees) {
    Matrix4P frame = FrameAt(Vector3P(100, 0, 100));
    frame.SetRotationZ(degrees * 3.14159265f / 180.0f);
    frame.SetPosition(Vector3P(100, 0, 100));
    return frame;
  };
  EXPECT_EQ(land().ChooseContactLevel(tilted(0), model, false), geometry) << "without permission";
  EXPECT_EQ(land().ChooseContactLevel(tilted(0), noLandContact, true), geometry) << "without the level";
  EXPECT_EQ(land().ChooseContactLevel(tilted(31), model, true), geometry);
  EXPECT_EQ(land().ChooseContactLevel(tilted(30), model, true), landContact);

  // Ground sloping 35 degrees: the upright frame leans against its normal,
  // unless the sea covers it.
  SetTerrain([](int x, int) { return 7.0f * float(x); });
  EXPECT_EQ(land().ChooseContactLevel(tilted(0), model, true), geometry);
  const float sea = 1000;
  land().seaAt = &sea;
  land().seaMax = &sea;
  EXPECT_EQ(land().ChooseContactLevel(tilted(0), model, true), landContact);
}

TEST_F(GroundContactTest, ThePlaneFormMeasuresAlongTheNormalOfTheRoadwayUnderTheVehicle) {
  SetTerrain([](int, int) { return -5.0f; });
  // A ramp rising 0.1 m per metre along x through (100, 0, 100).
  const RoadFace ramp{{Vector3P(-5, -0.5f, -5), Vector3P(-5, -0.5f, 5), Vector3P(5, 0.5f, 5), Vector3P(5, 0.5f, -5)}};
  Ref<Object> object = new TestObject(RoadwayModel({ramp}, 10), ObjectId::Static(2, 2, 1));
  object->SetTransform(FrameAt(Vector3P(100, 0, 100)));
  land().AddObjectToSquare(object, 2, 2);

  const float a = 0.1f, vy = -0.5f;
  const float normalLength = std::sqrt(1.0f + 0.01f);
  // The vertex (0.5, vy, 0) of the vehicle lies 0.2 m under the plane
  // raised by a, measured along its normal.
  const float y = 0.05f + a - vy - 0.2f * normalLength;
  Ref<Object> vehicle = Vehicle({{0.5f, vy, 0}});
  EXPECT_EQ(land().VehicleCollision(contacts, vehicle, FrameAt(Vector3P(100, y, 100)), a, 0, true), 1);
  ASSERT_EQ(contacts.Size(), 1);
  EXPECT_NEAR(contacts[0].depth, 0.2f, 1e-5f);
  EXPECT_NEAR(contacts[0].dX, 0.1f, 1e-5f);
  EXPECT_EQ(contacts[0].roadwayObject, object.GetRef());

  // The surface is asked for at the lowest point raised by a and 1 m (at
  // y + a + vy + 1 = 1.049 m): a level deck at 0.98 m lies below it.
  Ref<Object> deck = Deck(100, 0.98f, 100);
  contacts.Clear();
  land().VehicleCollision(contacts, vehicle, FrameAt(Vector3P(100, y, 100)), a, 0, true);
  ASSERT_EQ(contacts.Size(), 1);
  EXPECT_EQ(contacts[0].roadwayObject, deck.GetRef());
  EXPECT_NEAR(contacts[0].depth, 0.98f + a - (y + vy), 1e-5f);
  EXPECT_FLOAT_EQ(contacts[0].dX, 0);
  land().RemoveObject(deck);

  // A rough texture on the ramp adds the value noise times its roughness.
  SurfaceInfo rough;
  rough._roughness = 0.5f;
  Ref<Texture> texture = new TextureDummy();
  texture->SetSurface(&rough);
  land().RemoveObject(object);
  RoadFace texturedRamp = ramp;
  texturedRamp.texture = texture;
  Ref<Object> textured = new TestObject(RoadwayModel({texturedRamp}, 10), ObjectId::Static(2, 2, 2));
  textured->SetTransform(FrameAt(Vector3P(100, 0, 100)));
  land().AddObjectToSquare(textured, 2, 2);
  contacts.Clear();
  land().VehicleCollision(contacts, vehicle, FrameAt(Vector3P(100, y, 100)), a, 0.3f, true);
  ASSERT_EQ(contacts.Size(), 1);
  EXPECT_NEAR(contacts[0].depth, 0.2f + Landscape::ValueNoise(100.5f, 100, 0.3f) * 0.5f, 1e-5f);
  EXPECT_EQ(contacts[0].texture, texture.GetRef());
  texture->SetSurface(nullptr);
}

// ---- the depth under one object's roadway ----

TEST_F(GroundContactTest, RoadwayDepthCountsOnlyFacesThatCarry) {
  Ref<Texture> water = new TextureDummy();
  LandscapeTestAccess::SetSeaTexture(land(), water);
  SetTerrain([](int, int) { return 2.0f; });
  // A face whose inward normal has y = -0.15: steep, yet turned up enough
  // for a flat roadway.
  const float k = std::sqrt(1.0f / (0.15f * 0.15f) - 1.0f);
  const RoadFace steep{{Vector3P(-1, -k, -1), Vector3P(-1, -k, 1), Vector3P(1, k, 1), Vector3P(1, k, -1)}};
  const RoadFace upsideDown{{Vector3P(-5, 1, -5), Vector3P(5, 1, -5), Vector3P(5, 1, 5), Vector3P(-5, 1, 5)}};
  struct Case {
    const char *what;
    RoadFace face;
    bool flat;
    Vector3P point, reference;
    float depth;
  };
  const Case cases[] = {
      {"a deck 0.5 m above the point", roadtest::Square(5, 1), false, {0, 0.5f, 0}, {0, 0.5f, 0}, 0.5f},
      {"a flat roadway measures the terrain", roadtest::Square(5, 1), true, {0, 1.5f, 0}, {0, 1.5f, 0}, 0.5f},
      {"a face turned away", upsideDown, false, {0, 0.5f, 0}, {0, 0.5f, 0}, -100},
      {"a face turned away on a flat roadway", upsideDown, true, {0, 1.5f, 0}, {0, 1.5f, 0}, -100},
      {"a steep face", steep, false, {0, 0, 0}, {0, 0, 0}, -100},
      {"a steep face on a flat roadway", steep, true, {0, 1.5f, 0}, {0, 1.5f, 0}, 0.5f},
      {"a deck 2 m above the point", roadtest::Square(5, 1), false, {0, -1, 0}, {0, -1, 0}, -100},
      {"a water deck 2 m above the point", roadtest::Square(5, 1, water), false, {0, -1, 0}, {0, -1, 0}, 2},
      {"the reference point 1 m under the deck", roadtest::Square(5, 1), false, {0, 0.5f, 0}, {0, 0, 0}, -100},
      {"a point beside the deck", roadtest::Square(5, 1), false, {6, 0.5f, 0}, {6, 0.5f, 0}, -100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Object> object = new TestObject(RoadwayModel({c.face}, 10, c.flat), ObjectId::Static(2, 2, 1));
    object->SetTransform(FrameAt(Vector3P(100, 0, 100)));
    AnimationContextStorage storage;
    AnimationContext context(storage);
    float dX = -1, dZ = -1;
    Texture *texture = nullptr;
    EXPECT_NEAR(land().RoadwayDepth(object, context, c.point, c.reference, 0, dX, dZ, texture), c.depth, 1e-5f);
  }
}

} // namespace groundcontacttest

// Where entities stand: the land squares they ask for before simulating, the
// bounds of a bounding selection, the contact plane with the ground, their
// placement on slopes and over the sea, and their distance from the camera.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace entityplacetest {

using entitytest::OpenEntity;
using entitytest::TestType;
using testsupport::ExpectNear;

// A level of the points, without faces.
Ref<Shape> PointLevel(const std::vector<Vector3P> &points) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(int(points.size())));
  for (size_t i = 0; i < points.size(); ++i) {
    level->SetPos(int(i)) = points[i];
    level->SetNormal(int(i), Vector3P(0, 1, 0));
  }
  level->CalculateMinMax();
  return level;
}

// A model with a geometry level of the points given, and a land-contact
// level when contacts are given (an empty one when asked); box bottom -0.75.
Ref<LODShapeWithShadow> ContactModel(const std::vector<Vector3P> &geometry, const std::vector<Vector3P> &contacts,
                                     bool contactLevel) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("contact"));
  model->AddShape(PointLevel({{0, 0, 0}}), 1.0f);
  model->AddShape(PointLevel(geometry), 1e13f);
  if (contactLevel) model->AddShape(PointLevel(contacts), 2e15f);
  model->CalculateLevelHints();
  model->_minMax[0] = Vector3P(-1, -0.75f, -1);
  model->_minMax[1] = Vector3P(1, 2, 1);
  model->_boundingSphere = 2;
  return model;
}

class EntityPlacementTest : public ::testing::Test {
protected:
  // 4 x 4 squares of 16 m over 4 m cells, the height rising by slopeX per
  // metre along x.
  Landscape &Terrain(float slopeX, float base) {
    Landscape &land = terrain.Make(4, 16, 4.0f, [=](int x, int) { return base + slopeX * 4.0f * float(x); });
    GLandscape = &land;
    return land;
  }
  void TearDown() override { GLandscape = nullptr; }
  entitytest::WorldScope worldScope;
  terraintest::TerrainLandscapeScope terrain;
  Ref<TestType> type = new TestType();
};

// The drivers ask the base readiness through its squares while there is a
// landscape; without one its answer is ready, and nothing is asked.
TEST_F(EntityPlacementTest, TheDriversOfABaseEntityWaitForItsSquaresOnlyWithALandscape) {
  Terrain(0, 0);
  entitytest::WorldDouble &world = worldScope.world;
  Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
  entity->SetPosition(Vector3P(30, 0, 20));
  world.listsUsed = false;
  world.listsLoaded = false;
  world.SetFrameNumber(1);
  entity->SimulateRest(0.1f, 0);
  EXPECT_EQ(world.asked.size(), 1u);
  EXPECT_FALSE(entity->GetObjectListLock().GetRect().IsEmpty());
  EXPECT_FALSE(entity->GetReadyResult());
  EXPECT_EQ(entity->GetSimulationSkipped(), 0.1f) << "no step while the squares load";

  GLandscape = nullptr;
  world.SetFrameNumber(2);
  entity->SimulateRest(0.1f, 0);
  EXPECT_EQ(world.asked.size(), 1u);
  EXPECT_TRUE(entity->GetReadyResult());
  EXPECT_EQ(entity->GetSimulationSkipped(), 0.0f) << "the whole time stepped";
}

TEST_F(EntityPlacementTest, ReadinessAsksForTheSquaresAroundTheEntity) {
  Landscape &land = Terrain(0, 0);
  entitytest::WorldDouble &world = worldScope.world;
  Ref<LODShapeWithShadow> model = ContactModel({{0, 0, 0}}, {}, false);
  model->_boundingSphere = 10;
  Ref<OpenEntity> entity = new OpenEntity(model, type);
  const Vector3P p(30, 0, 20);
  entity->SetPosition(p);
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(land, xMin, xMax, zMin, zMax, p, p, 25.0f);

  // Squares already in use: nothing is locked and the answer is ready.
  world.listsUsed = true;
  world.listsLoaded = false;
  EXPECT_TRUE(entity->PrepareSimulation());
  ASSERT_EQ(world.asked.size(), 1u);
  EXPECT_EQ(world.asked[0], (std::vector<int>{xMin, xMax, zMin, zMax}));
  EXPECT_TRUE(entity->GetObjectListLock().GetRect().IsEmpty());

  // Otherwise the lock holds them and the answer is whether they loaded.
  world.listsUsed = false;
  EXPECT_FALSE(entity->PrepareSimulation());
  EXPECT_EQ(entity->GetObjectListLock().GetRect(), (LandSquareRect{xMin, xMax + 1, zMin, zMax + 1}));
  world.listsLoaded = true;
  EXPECT_TRUE(entity->PrepareSimulation());
  // Bounds beyond the map are clamped to it.
  EXPECT_TRUE(entity->UseObjects(-3, 99, 2, 3));
  EXPECT_EQ(entity->GetObjectListLock().GetRect(), (LandSquareRect{0, 4, 2, 4}));
}

TEST_F(EntityPlacementTest, ABoundingSelectionOfOnePointGivesTheAnimatedBounds) {
  Ref<LODShapeWithShadow> model = ContactModel({{0, 0, 0}}, {}, false);
  model->_boundingSphere = 1;
  Ref<Shape> memory = PointLevel({{9, 9, 9}, {3, 4, 0}});
  NamedSelection bound(RString("bound"));
  const short index = 1;
  bound.Vertices().Set(&index, nullptr, 1);
  const int selection = memory->AddNamedSel(bound);
  model->AddShape(memory, 1e15f);
  model->CalculateLevelHints();
  ASSERT_GE(model->FindMemoryLevel(), 0);
  type->SetBoundingSelection(selection);
  Ref<OpenEntity> entity = new OpenEntity(model, type);
  EXPECT_FLOAT_EQ(entity->GetRadius(), 1.0f) << "not computed before the first move";
  entity->Move(Matrix4P(MIdentity));
  EXPECT_FLOAT_EQ(entity->GetAnimatedBoundRadius(), 5.25f);
  ExpectNear(entity->GetAnimatedBoundMin(), Vector3P(3, 4, 0), 0);
  ExpectNear(entity->GetAnimatedBoundMax(), Vector3P(3, 4, 0), 0);
  // The bounding queries widen to the animated bounds.
  EXPECT_FLOAT_EQ(entity->GetRadius(), 5.25f);
  Vector3P box[2];
  entity->GetBoundingBox(box);
  EXPECT_GE(box[1].X(), 3.0f);
  EXPECT_GE(box[1].Y(), 4.0f);
  Vector3P centre;
  float radius = 0;
  entity->GetLevelSphere(0, centre, radius, MIdentity, 2.0f);
  EXPECT_FLOAT_EQ(radius, 10.5f);
}

TEST_F(EntityPlacementTest, TheContactPlaneFollowsTheLandContactPoints) {
  Ref<TestType> plain = new TestType();
  const float n = 1.0f / std::sqrt(5.0f);
  struct Case {
    const char *name;
    std::vector<Vector3P> contacts;
    Vector3P normal;
    float offsetY;
  } cases[] = {
      {"three points on a slope", {{-1, 0, -1}, {1, 0, -1}, {0, 1, 1}}, Vector3P(0, 2 * n, -n), 0.5f},
      {"two points", {{-1, 0.5f, 0}, {1, -0.2f, 0}}, Vector3P(0, 1, 0), -0.2f},
      {"the support through the lowest point", {{-1, 0, -1}, {1, 0, -1}, {0, 1, 1}, {0, -0.5f, 0}},
       Vector3P(0, 2 * n, n), -0.5f},
  };
  for (const Case &c : cases) {
    Ref<LODShapeWithShadow> model = ContactModel({{0, -3, 0}}, c.contacts, true);
    Ref<OpenEntity> entity = new OpenEntity(model, plain);
    const EntityPlane plane = entity->GetLandContactPlane(model);
    SCOPED_TRACE(c.name);
    ExpectNear(plane.normal, c.normal, 1e-5f);
    ExpectNear(entity->GetLandContactOffset(), Vector3P(0, c.offsetY, 0), 1e-5f);
  }
  // Without a land-contact level the geometry level's lowest point counts,
  // without either the bottom of the box.
  Ref<OpenEntity> geometryOnly = new OpenEntity(ContactModel({{0, -3, 0}, {1, 2, 0}}, {}, false), plain);
  ExpectNear(geometryOnly->GetLandContactOffset(), Vector3P(0, -3, 0), 0);
}

TEST_F(EntityPlacementTest, ALevelWithoutPointsCountsAsMissing) {
  entitytest::EntityLines lines;
  Ref<LODShapeWithShadow> model = ContactModel({{0, -3, 0}}, {}, true);
  Ref<OpenEntity> entity = new OpenEntity(model, type);
  const EntityPlane plane = entity->GetLandContactPlane(model);
  EXPECT_EQ(lines.Count("error: Lib/simul(2385) : Assertion failed 'minY<3.402823466e+38F'"), 1);
  // The horizontal plane at the bottom of the box, not 3.4e38 m down.
  ExpectNear(plane.normal, Vector3P(0, 1, 0), 0);
  EXPECT_FLOAT_EQ(plane.d, 0.75f);
  ExpectNear(entity->GetLandContactOffset(), Vector3P(0, -0.75f, 0), 0);
}

TEST_F(EntityPlacementTest, OnASlopeTheUpVectorTiltsUnlessPlacedUpright) {
  Terrain(0.25f, 10);
  const Vector3P up = Vector3P(-0.25f, 1, 0).Normalized();
  struct Case {
    const char *name;
    const char *modelPlacement;
    int typePlacement;
    bool tilted;
  } cases[] = {
      {"no placement", nullptr, 0, true},
      {"model vertical", "vertical", 0, false},
      {"type Vertical", nullptr, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<LODShapeWithShadow> model = ContactModel({{0, -1, 0}, {0, 1, 0}}, {}, false);
    if (c.modelPlacement) model->GeometryLevel()->SetNamedProperty("placement", c.modelPlacement);
    Ref<TestType> placed = new TestType();
    placed->SetPlacement(c.typePlacement);
    Ref<OpenEntity> entity = new OpenEntity(model, placed);
    Matrix4P transform = MIdentity;
    transform.SetPosition(Vector3P(30, 100, 30));
    entity->PlaceOnSurface(transform);
    const float ground = 10 + 0.25f * 30;
    if (c.tilted) {
      ExpectNear(transform.DirectionUp(), up, 1e-5f);
      ExpectNear(transform.Direction(), Vector3P(0, 0, 1), 1e-5f);
      // The lowest point, one metre below the origin, touches the ground.
      ExpectNear(transform.Position(), Vector3P(30, ground, 30) + up, 1e-4f);
    } else {
      ExpectNear(transform.DirectionUp(), Vector3P(0, 1, 0), 0);
      ExpectNear(transform.Position(), Vector3P(30, ground + 1, 30), 1e-4f);
    }
  }
}

TEST_F(EntityPlacementTest, OverTheSeaOnlyTheWaterFormStaysOnTheBed) {
  Landscape &land = Terrain(0, -8);
  ASSERT_LT(land.SurfaceY(30, 30), land.GetSeaLevel(30, 30));
  Ref<OpenEntity> entity = new OpenEntity(ContactModel({{0, -1, 0}}, {}, false), type);
  Matrix4P onWater = MIdentity, onBed = MIdentity;
  onWater.SetPosition(Vector3P(30, 0, 30));
  onBed.SetPosition(Vector3P(30, 0, 30));
  entity->PlaceOnSurface(onWater);
  entity->PlaceOnSurfaceNoWater(onBed);
  EXPECT_NEAR(onWater.Position().Y(), land.GetSeaLevel(30, 30) + 1, 1e-4f);
  EXPECT_NEAR(onBed.Position().Y(), -8 + 1, 1e-4f);
}

TEST_F(EntityPlacementTest, CameraRangeNeedsASceneAndTheViewDistance) {
  Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
  SceneDouble scene;
  entity->SetPosition(scene.camera + Vector3P(0, 0, 50));
  AbstractScene *previousScene = GScene;
  const float previousView = GViewDistance;
  GScene = nullptr;
  EXPECT_FALSE(entity->IsInRangeOfCamera(1000));
  GScene = &scene;
  GViewDistance = 900;
  EXPECT_TRUE(entity->IsInRangeOfCamera(60));
  EXPECT_FALSE(entity->IsInRangeOfCamera(40));
  EXPECT_TRUE(Entity::IsInRangeOfCamera(scene.camera + Vector3P(30, 0, 0), 40));
  GViewDistance = 45;
  EXPECT_FALSE(entity->IsInRangeOfCamera(60));
  GScene = previousScene;
  GViewDistance = previousView;
}

// The view-distance-only range test answers as the bounded one with
// FLT_MAX, also where the bound matters (an infinite view distance, whose
// bounded square overflows to infinity as well) and for NaN, negative and
// zero view distances, points on the limit and distances whose square
// overflows.
TEST_F(EntityPlacementTest, TheViewRangeTestAnswersAsTheBoundedOneWithoutBound) {
  SceneDouble scene;
  AbstractScene *previousScene = GScene;
  const float previousView = GViewDistance;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float views[] = {900, 50, 0, -50, FLT_MAX, inf, nan, 1e30f, std::nextafter(50.0f, 0.0f)};
  const Vector3P offsets[] = {Vector3P(0, 0, 50), Vector3P(0, 0, 49.999f), Vector3P(30, 40, 0), VZero,
                              Vector3P(0, 0, 1e30f), Vector3P(0, 0, inf), Vector3P(nan, 0, 0)};
  for (AbstractScene *sceneOrNone : {static_cast<AbstractScene *>(&scene), static_cast<AbstractScene *>(nullptr)}) {
    GScene = sceneOrNone;
    for (const float view : views) {
      GViewDistance = view;
      for (const Vector3P &offset : offsets) {
        const Vector3P point = scene.camera + offset;
        EXPECT_EQ(Entity::IsInViewRangeOfCamera(point), Entity::IsInRangeOfCamera(point, FLT_MAX))
            << "view " << view << " offset " << offset.X() << " " << offset.Y() << " " << offset.Z();
      }
    }
  }
  GScene = &scene;
  GViewDistance = 50;
  EXPECT_TRUE(Entity::IsInViewRangeOfCamera(scene.camera + Vector3P(0, 0, 49.999f)));
  EXPECT_FALSE(Entity::IsInViewRangeOfCamera(scene.camera + Vector3P(0, 0, 50)));
  GViewDistance = inf;
  EXPECT_TRUE(Entity::IsInViewRangeOfCamera(scene.camera + Vector3P(0, 0, 1e18f)));
  GScene = previousScene;
  GViewDistance = previousView;
}

} // namespace entityplacetest

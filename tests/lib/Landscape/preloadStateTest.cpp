// The request lists of the world preloading: the nearest request, the
// level-of-detail distance with and without a view cone, the items'
// start point and clearing, and the state the landscape makes with its
// list caches.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/Landscape/preloadState.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

// Checks FindNearest on literal request lists, LodDistance2 on a context whose scene is a test
// double, and then the references held by a preload item and the state held by a landscape.
// LodDistance2 depends on the global GScene, so a fixture swaps it around each of its tests. The
// item and landscape tests set up an engine or landscape scope before touching what they check.
PreloadRequest RequestAt(float x, float y, float z) {
  PreloadRequest request;
  request.position = Vector3P(x, y, z);
  return request;
}

TEST(PreloadDataStateTest, FindNearestTakesTheClosestRequestWithinTwoMetres) {
  struct Case {
    const char *name;
    std::vector<Vector3P> requests;
    int nearest;
  };
  // The limit is exclusive: a request at exactly 2 m still gives -1. In the last case the
  // distances are 1.5, 0.5 and about 0.57 m, so the third does not displace the second.
  const Case cases[] = {
      {"no request", {}, -1},
      {"all 2 m away or more", {{2, 0, 0}, {0, 0, -2.5f}, {0, 3, 0}}, -1},
      {"two at one distance give the first", {{5, 5, 5}, {0, 1, 0}, {1, 0, 0}}, 1},
      {"a nearer later one wins", {{0, 0, 1.5f}, {0.5f, 0, 0}, {0, 0.4f, 0.4f}}, 1},
  };
  for (const Case &c : cases) {
    PreloadDataState state;
    for (const Vector3P &p : c.requests) state.Requests().Add(RequestAt(p.X(), p.Y(), p.Z()));
    EXPECT_EQ(state.FindNearest(VZero), c.nearest) << c.name;
  }
}

// Keeps the old GScene before replacing it, so TearDown restores it even when a test has set it to
// null. Each test sets viewFactor itself.
class PreloadContextTest : public ::testing::Test {
protected:
  void SetUp() override {
    _previous = GScene;
    scene.factorX = 1.5f;
    GScene = &scene;
    context.position = Vector3P(10, 0, 10);
    context.direction = Vector3P(0, 0, 1);
    context.coneCos = 0.5f; // 60 degrees either side
    context.lodFactor = 3;
    context.lodOffset = 20;
  }
  void TearDown() override { GScene = _previous; }

  SceneDouble scene;
  PreloadContext context;

private:
  AbstractScene *_previous = nullptr;
};

TEST_F(PreloadContextTest, DistanceByViewFactorAndCone) {
  const float d = 40;
  // Level-of-detail distance squared: 3 * 40 + 20 = 140 m, giving 19600.
  const double far2 = (3.0 * 40 + 20) * (3.0 * 40 + 20);
  // Scene factor times view factor, squared like the distances: 9. Inside the cone that makes 9 *
  // 1600 = 14400, outside it 9 * 19600 = 176400.
  const double k = (1.5 * 2) * (1.5 * 2);
  struct Case {
    const char *name;
    float viewFactor;
    Vector3P object;
    double expected;
  };
  // A negative view factor drops both cone and scaling. One radian off the view has a cosine of
  // about 0.54, just above coneCos; the object at 90 degrees has 0. An object at the preload
  // position has no direction and counts as outside.
  const Case cases[] = {
      {"no view cone", -1, Vector3P(10, 0, 50), far2},
      {"no view cone, behind", -0.5f, Vector3P(10, 0, -30), far2},
      {"inside the cone", 2, Vector3P(10, 0, 50), k * d * d},
      {"57 degrees off the view", 2, Vector3P(10 + 40 * std::sin(1.0f), 0, 10 + 40 * std::cos(1.0f)), k * d * d},
      {"outside the cone", 2, Vector3P(50, 0, 10), k * far2},
      {"at the preload position", 2, Vector3P(10, 0, 10), k * far2},
      {"view factor 0", 0, Vector3P(10, 0, 50), 0},
  };
  for (const Case &c : cases) {
    context.viewFactor = c.viewFactor;
    // The tolerance is relative, so the view factor 0 case must give exactly 0.
    EXPECT_NEAR(context.LodDistance2(c.object, d), c.expected, c.expected * 1e-6) << c.name;
  }
}

TEST_F(PreloadContextTest, WithoutASceneThereIsNoCone) {
  GScene = nullptr;
  // With a scene, this factor and an object straight ahead would give 14400.
  context.viewFactor = 2;
  EXPECT_FLOAT_EQ(context.LodDistance2(Vector3P(10, 0, 50), 40), 140.0f * 140.0f);
}

TEST(PreloadDataStateItemTest, StartsAtTheEngineDefaultPointAndClearKeepsCapacity) {
  banktest::DummyEngineScope engine;
  engine.engine->SetDefaultPoint(Vector3P(-1, 2, -3));
  Ref<PreloadDataStateItem> item = new PreloadDataStateItem();
  EXPECT_EQ(item->position, Vector3P(-1, 2, -3));
  EXPECT_EQ(item->radius, 0.0f);
  EXPECT_EQ(item->nextGatherTime, 0u);

  {
    Ref<LODShapeWithShadow> model = objlisttest::Cube("box", 1);
    // Baseline taken before the entries exist; two entries on each of three levels then add 6
    // references.
    const int held = model->RefCounter();
    for (int i : {0, 7, 19}) {
      item->Level(i).Add(PreloadRequestEntry{model.GetRef(), nullptr});
      item->Level(i).Add(PreloadRequestEntry{model.GetRef(), nullptr});
    }
    EXPECT_EQ(model->RefCounter(), held + 6);
    const int capacity = item->Level(7).MaxSize();
    item->Clear();
    EXPECT_EQ(model->RefCounter(), held);
    for (int i = 0; i < PreloadDataStateItem::LevelCount; ++i) EXPECT_EQ(item->Level(i).Size(), 0) << i;
    EXPECT_EQ(item->Level(7).MaxSize(), capacity);
  }
  // The released model waits in the shape bank's cache.
  GShapes().ClearCache();
}

TEST(PreloadDataStateTest, LandscapeMakesAFreshStateWithItsListCaches) {
  objlisttest::SquareListScope<> scope;
  PreloadDataState *first = scope.land->GetPreloadState();
  ASSERT_NE(first, nullptr);
  // Marks the old state, so an empty list after the flush shows that the request did not survive.
  // The pointer is fetched again there, not reused.
  first->Requests().Add(RequestAt(1, 2, 3));
  scope.land->FlushObjectListCaches();
  ASSERT_NE(scope.land->GetPreloadState(), nullptr);
  EXPECT_EQ(scope.land->GetPreloadState()->Requests().Size(), 0);
}

} // namespace

// The cover that the static objects of the land squares around a point
// give an object there: which objects count, how much, the blend by the
// viewing distance and when the cache is recomputed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectCover.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"

namespace objectcovertest {
namespace {

using objlisttest::TestObject;

// The point the observer stands at, in the middle of a 16 x 16 map of
// 50 m squares.
const Vector3P CoverPoint(400, 0, 400);

// One object around the point.
struct Neighbour {
  Vector3P offset;
  float radius = 1;
  uint8_t kind = Object::Primary;
  bool isStatic = true, hasModel = true;
};

class ObjectCoverTest : public ::testing::Test {
protected:
  // An object of the radius at the position, filed in its square unless
  // told otherwise.
  Ref<TestObject> Make(const Neighbour &n, bool file = true) {
    int x, z;
    const Vector3P position = CoverPoint + n.offset;
    scope.land->PositionToSquare(position.X(), position.Z(), x, z);
    Ref<LODShapeWithShadow> model =
        n.hasModel ? objlisttest::Model("block", n.radius, Vector3P(-1, -1, -1), Vector3P(1, 1, 1)) : nullptr;
    Ref<TestObject> object = new TestObject(model, ObjectId::Static(x, z, next++), n.kind);
    object->SetStatic(n.isStatic);
    object->SetPosition(position);
    if (file) {
      scope.land->AddObjectToSquare(object, x, z);
      placed.push_back(object.GetRef());
    }
    return object;
  }
  void ClearPlaced() {
    for (Object *object : placed) scope.land->RemoveObject(object);
    placed.clear();
  }

  objlisttest::SquareListScope<> scope;
  std::vector<Object *> placed;
  int next = 1;
};

TEST_F(ObjectCoverTest, SizeableStaticObjectsNearbyCover) {
  struct Case {
    const char *what;
    std::vector<Neighbour> neighbours;
    float observerRadius, nearCover, farCover;
  };
  const std::vector<Case> cases = {
      {"in the open", {}, 1, 0, 0},
      {"five of the same size within 5 m: capped",
       {{Vector3P(1, 0, 0)}, {Vector3P(0, 0, 2)}, {Vector3P(-3, 0, 0)}, {Vector3P(2, 0, 2)}, {Vector3P(0, 0, -4)}},
       1, 0.9f, 0.9f},
      {"exactly 5 m away counts near and far", {{Vector3P(3, 0, 4)}}, 1, 0.2f, 0.2f},
      {"exactly 30 m away counts only far", {{Vector3P(18, 0, 24)}}, 1, 0, 0.2f},
      {"beyond 30 m nothing", {{Vector3P(18, 0, 24.5f)}}, 1, 0, 0},
      {"twice the radius adds a quarter", {{Vector3P(1, 0, 1), 2}}, 1, 0.05f, 0.05f},
      {"half the radius adds a quarter too", {{Vector3P(1, 0, 1), 1}}, 2, 0.05f, 0.05f},
      {"an entity of its own counts", {{Vector3P(1, 0, 0), 1, Object::TypeVehicle}}, 1, 0.2f, 0.2f},
      {"road pieces, nameless models and short-lived entities do not",
       {{Vector3P(1, 0, 0), 1, Object::Network},
        {Vector3P(1, 0, 0), 1, Object::Temporary},
        {Vector3P(1, 0, 0), 1, Object::TypeTempVehicle}},
       1, 0, 0},
      {"nor objects that are not static", {{Vector3P(1, 0, 0), 1, Object::Primary, false}}, 1, 0, 0},
      {"nor objects without a model", {{Vector3P(1, 0, 0), 1, Object::Primary, true, false}}, 1, 0, 0},
      {"nor objects smaller than 0.5 m", {{Vector3P(1, 0, 0), 0.49f}}, 1, 0, 0},
      {"an observer of radius 0 collects nothing", {{Vector3P(1, 0, 0)}, {Vector3P(0, 0, 20), 3}}, 0, 0, 0},
      {"objects in other squares count", {{Vector3P(-20, 0, -20)}, {Vector3P(26, 0, 0)}}, 1, 0, 0.4f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const Neighbour &n : c.neighbours) Make(n);
    const Ref<TestObject> observer = Make({VZero, c.observerRadius}, false);
    ObjectCoverCache cache;
    cache.Compute(observer, CoverPoint);
    EXPECT_EQ(cache.Position(), CoverPoint);
    EXPECT_FLOAT_EQ(cache.NearCover(), c.nearCover);
    EXPECT_FLOAT_EQ(cache.FarCover(), c.farCover);
    ClearPlaced();
  }
}

TEST_F(ObjectCoverTest, TheObjectDoesNotCoverItself) {
  const Ref<TestObject> observer = Make({VZero, 1});
  Make({Vector3P(0, 0, 10), 1});
  ObjectCoverCache cache;
  cache.Compute(observer, CoverPoint);
  EXPECT_EQ(cache.NearCover(), 0);
  EXPECT_FLOAT_EQ(cache.FarCover(), 0.2f);
}

TEST_F(ObjectCoverTest, ViewingDistanceBlendsNearAndFar) {
  Make({Vector3P(3, 0, 4)});   // near and far
  Make({Vector3P(0, 0, 20)});  // far only
  const Ref<TestObject> observer = Make({VZero, 1}, false);
  ObjectCoverCache cache;
  struct Case {
    float distance, cover;
  };
  for (const Case &c : std::vector<Case>{{0, 0.2f}, {49.9f, 0.2f}, {50, 0.2f}, {175, 0.3f}, {300, 0.4f}, {1000, 0.4f}})
    EXPECT_NEAR(cache.Get(observer, CoverPoint, c.distance), c.cover, 1e-6f) << c.distance;
  EXPECT_EQ(cache.Get(observer, CoverPoint, 175), (cache.NearCover() + cache.FarCover()) / 2);
}

// A new cache has computed nothing: its first use computes, also at a point
// within 5 m of the world's origin, where the cache's initial position lies.
TEST_F(ObjectCoverTest, TheFirstUseComputesAlsoNearTheOrigin) {
  const Vector3P corner(2, 0, 1);
  Make({corner - CoverPoint + Vector3P(1, 0, 0)});
  const Ref<TestObject> observer = Make({VZero, 1}, false);
  ObjectCoverCache cache;
  EXPECT_FLOAT_EQ(cache.Get(observer, corner, 0), 0.2f);
  EXPECT_EQ(cache.Position(), corner);
}

TEST_F(ObjectCoverTest, RecomputesOnlyAfterMovingMoreThanFiveMetres) {
  const Ref<TestObject> observer = Make({VZero, 1}, false);
  ObjectCoverCache cache;
  EXPECT_EQ(cache.Get(observer, CoverPoint, 0), 0); // the open: computed, nothing near
  EXPECT_EQ(cache.Position(), CoverPoint);
  // A block appears beside the path; the cache does not see it until it is
  // recomputed.
  Make({Vector3P(5, 0, 1)});
  struct Step {
    Vector3P offset;
    bool recomputed;
  };
  const std::vector<Step> steps = {{Vector3P(4, 0, 0), false}, {Vector3P(3, 0, 4), false}, {Vector3P(6, 0, 0), true}};
  for (const Step &s : steps) {
    ObjectCoverCache moved = cache;
    const float cover = moved.Get(observer, CoverPoint + s.offset, 0);
    EXPECT_EQ(moved.Position(), s.recomputed ? CoverPoint + s.offset : CoverPoint) << s.offset.X();
    EXPECT_FLOAT_EQ(cover, s.recomputed ? 0.2f : 0) << s.offset.X();
  }
}

TEST(ObjectCoverWithoutWorld, NothingCoversWithoutALandscape) {
  modelcache::ModelCacheScope modelCache;
  Landscape *previous = GLandscape;
  GLandscape = nullptr;
  const Ref<TestObject> observer = new TestObject(
      objlisttest::Model("block", 1, Vector3P(-1, -1, -1), Vector3P(1, 1, 1)), ObjectId::Static(0, 0, 1));
  ObjectCoverCache cache;
  cache.Compute(observer, CoverPoint);
  EXPECT_EQ(cache.Position(), CoverPoint);
  EXPECT_EQ(cache.NearCover(), 0);
  EXPECT_EQ(cache.FarCover(), 0);
  EXPECT_EQ(cache.Get(observer, Vector3P(0, 0, 900), 100), 0);
  GLandscape = previous;
}

} // namespace
} // namespace objectcovertest

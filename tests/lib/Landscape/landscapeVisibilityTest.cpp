// Line of sight: the terrain, clutter, objects and smoke clouds along a line,
// one terrain cell of it, and the test against a target object with its
// second aiming point, on a landscape of 8 x 8 squares of 40 m over terrain
// cells of 10 m.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace visibilitytest {

using objlisttest::TestObject;

// An object that the line crosses through records of the given
// thicknesses, with the view density and armour logarithm the test sets;
// it counts its segment tests.
class LineObject : public TestObject {
public:
  LineObject(float halfSize, ObjectId id) : TestObject(objlisttest::Cube("line", halfSize), id) {}
  void Intersect(CollisionBuffer &results, const Vector3P &from, const Vector3P &to, float radius, int type,
                 int hierLevel) override {
    ++tests;
    for (float length : thicknesses) results.Append().dirOut = Vector3P(0, 0, length);
  }
  float GetViewDensity() const override { return density; }
  float GetLogArmor() const override { return logArmor; }

  std::vector<float> thicknesses{1, 1};
  float density = 0, logArmor = 0;
  int tests = 0;
};

// A target whose size, aiming points and ignored object the test sets.
class TargetObject : public TestObject {
public:
  explicit TargetObject(bool withModel)
      : TestObject(withModel ? objlisttest::Cube("target", 0.5f) : nullptr, ObjectId(), TypeVehicle) {}
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = aim; }
  void AimingPosition2(Vector3P &out) const override { out = aim2; }
  float GetTargetSize() const override { return size; }
  bool IgnoresObject(const Object *other, int) const override { return other == ignored; }
  Vector3P aim{0, 0, 0}, aim2{0, 0, 0};
  float size = 1;
  const Object *ignored = nullptr;
};

// An observer whose eyes are not at its position.
class Observer : public TestObject {
public:
  Observer() : TestObject(objlisttest::Cube("observer", 0.5f), ObjectId(), TypeVehicle) {}
  Vector3P EyePosition() const override { return eye; }
  Vector3P eye{0, 0, 0};
};

class VisibilityTest : public ::testing::Test {
protected:
  VisibilityTest() : scope(8) {
    EXPECT_TRUE(land().SetDimensions(8, 8, 32, 32, 40.0f));
    for (int z = 0; z < 32; ++z)
      for (int x = 0; x < 32; ++x) land().SetHeight(x, z, 0);
    LandscapeTestAccess::SetSeaLevel(land(), -100);
  }
  ~VisibilityTest() override { GViewDistance = 900; }
  Landscape &land() { return *scope.land; }
  // A line object filed in the square of its position.
  LineObject &Line(const Vector3P &position, float halfSize = 0.5f) {
    int x, z;
    land().PositionToSquare(position.X(), position.Z(), x, z);
    Ref<LineObject> object = new LineObject(halfSize, ObjectId::Static(x, z, next++));
    object->SetPosition(position);
    land().AddObjectToSquare(object, x, z);
    objects.push_back(object);
    return *object;
  }

  banktest::FrameLines frameLines;
  objlisttest::SquareListScope<> scope;
  int next = 1;
  std::vector<Ref<LineObject>> objects;
  const Vector3P from{100, 1.8f, 150}, to{200, 1.8f, 150};
};

TEST_F(VisibilityTest, TheTerrainTheObjectsAndTheCloudsAlongTheLine) {
  const float e = 0.36787945f;
  struct Case {
    const char *what;
    int kind;
    float density, logArmor;
    float expected;
  };
  const Case cases[] = {
      {"view through 2 m of density -0.5", IntersectView, -0.5f, 0, e},
      {"view through 2 m of density -3", IntersectView, -3, 0, 0},
      {"view through density 0", IntersectView, 0, 0, 1},
      {"view through density -10", IntersectView, -10, 0, 0},
      {"geometry through 2 m of density -0.5", IntersectGeom, -0.5f, 0, e},
      {"fire through any object", IntersectFire, 0, 0, 0},
      {"indirect fire through 2 m of armour 0.5", IntersectIFire, 0, 0.5f, e},
  };
  EXPECT_FLOAT_EQ(land().Visible(from, from, 0.5f, nullptr, nullptr, IntersectView), 1);
  EXPECT_FLOAT_EQ(land().Visible(from, to, 0.5f, nullptr, nullptr, IntersectView), 1) << "open ground";
  LineObject &object = Line(Vector3P(150, 1.8f, 150));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    object.density = c.density;
    object.logArmor = c.logArmor;
    EXPECT_FLOAT_EQ(land().Visible(from, to, 0.5f, nullptr, nullptr, c.kind), c.expected);
  }

  // A cloud of density 1 on the line halves a view line only.
  object.thicknesses.clear();
  scope.world.Clouds().Add(WorldCloud{Vector3P(150, 1.8f, 150), 10, 1});
  EXPECT_FLOAT_EQ(land().Visible(from, to, 0.5f, nullptr, nullptr, IntersectView), 0.5f);
  EXPECT_FLOAT_EQ(land().Visible(from, to, 0.5f, nullptr, nullptr, IntersectFire), 1);
  scope.world.Clouds().Clear();

  // A ridge 20 m high between the points hides the target before any
  // object is asked.
  object.thicknesses = {1, 1};
  object.tests = 0;
  for (int z = 0; z < 32; ++z) land().SetHeight(15, z, 20);
  EXPECT_FLOAT_EQ(land().Visible(from, to, 0.5f, nullptr, nullptr, IntersectView), 0);
  EXPECT_EQ(object.tests, 0);
}

TEST_F(VisibilityTest, SkippedObjectsAreNotAsked) {
  Ref<TargetObject> target = new TargetObject(true);
  struct Case {
    const char *what;
    void (*prepare)(LineObject &object, TargetObject &target);
    bool fromObject, isTarget;
  };
  const Case cases[] = {
      {"kind 16", [](LineObject &o, TargetObject &) { o.SetKind(Object::TypeTempVehicle); }, false, false},
      {"a destroyed tree",
       [](LineObject &o, TargetObject &) {
         o.SetIsDestroyed(true);
         o.SetDestructType(Object::DestructTree);
       },
       false, false},
      {"the from object", [](LineObject &, TargetObject &) {}, true, false},
      {"the target", [](LineObject &, TargetObject &) {}, false, true},
      {"ignored by the target", [](LineObject &o, TargetObject &t) { t.ignored = &o; }, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LineObject &object = Line(Vector3P(150, 1.8f, 150));
    object.density = -10;
    target->ignored = nullptr;
    c.prepare(object, *target);
    const Object *fromObject = c.fromObject ? &object : nullptr;
    const Object *targetObject = c.isTarget ? static_cast<const Object *>(&object) : target.GetRef();
    EXPECT_FLOAT_EQ(land().Visible(from, to, 0.5f, fromObject, targetObject, IntersectView), 1);
    EXPECT_EQ(object.tests, 0);
    land().RemoveObject(&object);
  }
  // A destroyed building still blocks.
  LineObject &building = Line(Vector3P(150, 1.8f, 150));
  building.density = -10;
  building.SetIsDestroyed(true);
  building.SetDestructType(Object::DestructBuilding);
  EXPECT_FLOAT_EQ(land().Visible(from, to, 0.5f, nullptr, target, IntersectView), 0);
}

TEST_F(VisibilityTest, GrassHidesALowTargetFromViewLinesWhileTheWorldShowsIt) {
  land().ClearGrassMap();
  for (uint8_t &height : LandscapeTestAccess::Grass(land())) height = 50;
  const Vector3P low(200, 0.3f, 150);
  EXPECT_FLOAT_EQ(land().Visible(from, low, 0.1f, nullptr, nullptr, IntersectView), 0);
  EXPECT_FLOAT_EQ(land().Visible(from, low, 0.1f, nullptr, nullptr, IntersectFire), 1);
  scope.world._terrainGridHard = 50;
  EXPECT_FLOAT_EQ(land().Visible(from, low, 0.1f, nullptr, nullptr, IntersectView), 1);
}

TEST_F(VisibilityTest, AnExhaustedTerrainBudgetIsReportedAndStillAnswered) {
  GViewDistance = 1;
  EXPECT_FLOAT_EQ(land().Visible(from, to, 0.5f, nullptr, nullptr, IntersectView), 1);
  EXPECT_EQ(frameLines.Count("log: From <null> to <null>, type 1"), 1);
  EXPECT_EQ(frameLines.Count("log: Max iters failed (dist 100.0), from 100.0,1.8,150.0, to 200.0,1.8,150.0"), 1);
  EXPECT_EQ(frameLines.Count("log: hz 1, hz*5 5"), 1);
}

TEST_F(VisibilityTest, EndsThatCannotBeWalkedAnswerWithoutLooping) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  LineObject &object = Line(Vector3P(150, 1.8f, 150));
  EXPECT_FLOAT_EQ(land().Visible(from, Vector3P(nan, 1.8f, 150), 0.5f, nullptr, nullptr, IntersectView), 0);
  EXPECT_FLOAT_EQ(land().Visible(Vector3P(100, 1.8f, std::numeric_limits<float>::infinity()), to, 0.5f, nullptr,
                                 nullptr, IntersectView),
                  0);
  EXPECT_EQ(object.tests, 0);
  // A huge radius widens the walk beyond the map: the squares inside are
  // visited once each.
  object.thicknesses.clear();
  EXPECT_FLOAT_EQ(land().Visible(from, to, 1e9f, nullptr, nullptr, IntersectView), 1);
  EXPECT_EQ(object.tests, 1);
  // So does an end far outside the map.
  object.tests = 0;
  EXPECT_FLOAT_EQ(land().Visible(from, Vector3P(1e30f, 1.8f, 150), 0.5f, nullptr, nullptr, IntersectView), 1);
  EXPECT_EQ(object.tests, 1);
}

TEST_F(VisibilityTest, VisibleTerrainCellMeasuresDepthPerMetreFromTheStart) {
  // Cell (10, 10) spans 100 .. 110 m; a ridge of 2 m along its diagonal.
  land().SetHeight(11, 10, 2);
  land().SetHeight(10, 11, 2);
  const Vector3P alongX(1, 0, 0);
  struct Case {
    const char *what;
    Vector3P start;
    float t0, t1;
    float expected;
  };
  const Case ridge[] = {
      {"above the highest corner", {50, 2.5f, 105}, 50, 60, -1},
      {"the diagonal crossing is the deepest", {50, 0.5f, 105}, 50, 60, 1.5f / 55},
  };
  for (const Case &c : ridge) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(land().VisibleTerrainCell(c.start, alongX, c.t0, c.t1, 10, 10, false), c.expected, 1e-6f);
  }
  // A level cell 1 m high: the nearer end is the deepest per metre, and an
  // end at the start counts 0.
  land().SetHeight(11, 10, 1), land().SetHeight(10, 11, 1), land().SetHeight(10, 10, 1), land().SetHeight(11, 11, 1);
  const Case level[] = {
      {"both ends 0.5 m deep", {50, 0.5f, 105}, 50, 60, 0.5f / 50},
      {"one end at the start", {100, 0.5f, 100}, 0, 10, 0.5f / 10},
  };
  for (const Case &c : level) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(land().VisibleTerrainCell(c.start, alongX, c.t0, c.t1, 10, 10, false), c.expected, 1e-6f);
  }
}

class VisibleTargetTest : public VisibilityTest {
protected:
  // The target's aiming point at distance along x from the observer at
  // (10, 1.8, 150); an object on the line to it, 75 m out, lets
  // `firstFactor` through, and the second point lies at aim + offset2.
  float See(float distance, float firstFactor, const Vector3P &aim2, bool &second) {
    const Vector3P eye(10, 1.8f, 150);
    target->aim = Vector3P(10 + distance, 1.0f, 150);
    target->aim2 = aim2;
    target->size = 1.25f; // a radius of 1 for the first test
    LineObject &object = Line(eye + (target->aim - eye) * (75.0f / distance), 0.05f);
    object.density = std::log(firstFactor) / 2;
    const float result = land().VisibleTarget(second, eye, nullptr, target, 1, IntersectView);
    land().RemoveObject(&object);
    return result;
  }
  Ref<TargetObject> target = new TargetObject(true);
};

TEST_F(VisibleTargetTest, ThePoorlySeenNearTargetIsTriedAtItsSecondPoint) {
  struct Case {
    const char *what;
    float distance, first;
    Vector3P offset2; // the second point, from the first (y from the ground when low)
    bool low;
    float expected;
    bool second;
  };
  // A second point 0.16 m above the ground is clear only for a radius of
  // at most 0.16.
  const Case cases[] = {
      {"at 150 m seen at 0.5", 150, 0.5f, {0, 0.16f, 0}, true, 1, true},
      {"at 250 m", 250, 0.5f, {0, 0.16f, 0}, true, 0.5f, false},
      {"seen at 0.7", 150, 0.7f, {0, 0.16f, 0}, true, 0.7f, false},
      {"second point 0.25 m away", 150, 0.5f, {0, 0, 0.25f}, false, 0.5f, false},
      {"second point 0.26 m away", 150, 0.5f, {0, 0, 0.26f}, false, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Vector3P aim(10 + c.distance, 1.0f, 150);
    const Vector3P aim2 = c.low ? Vector3P(aim.X(), c.offset2.Y(), aim.Z()) : aim + c.offset2;
    bool second = !c.second;
    EXPECT_NEAR(See(c.distance, c.first, aim2, second), c.expected, 1e-6f);
    EXPECT_EQ(second, c.second);
  }
}

TEST_F(VisibleTargetTest, TargetsWithoutModelOrOutOfRangeAreNotSeen) {
  bool second = true;
  Ref<TargetObject> bare = new TargetObject(false);
  bare->aim = Vector3P(160, 1, 150);
  EXPECT_FLOAT_EQ(land().VisibleTarget(second, Vector3P(10, 1.8f, 150), nullptr, bare, 1, IntersectView), 0);
  EXPECT_FALSE(second);
  target->aim = target->aim2 = Vector3P(160, 1, 150);
  EXPECT_FLOAT_EQ(land().VisibleTarget(second, Vector3P(10, 1.8f, 150), nullptr, target, 1, IntersectView), 1);
  GViewDistance = 10; // 8 x 10 m
  EXPECT_FLOAT_EQ(land().VisibleTarget(second, Vector3P(10, 1.8f, 150), nullptr, target, 1, IntersectView), 0);
}

TEST_F(VisibleTargetTest, AnObjectLooksFromItsEyes) {
  Ref<Observer> observer = new Observer();
  observer->SetPosition(Vector3P(10, 1.8f, 10));
  observer->eye = Vector3P(10, 1.8f, 150);
  target->aim = target->aim2 = Vector3P(160, 1, 150);
  LineObject &object = Line(Vector3P(85, 1.4f, 150), 0.05f);
  object.density = std::log(0.5f) / 2;
  EXPECT_NEAR(land().VisibleFromObject(observer, target, 1, IntersectView), 0.5f, 1e-6f);
}

} // namespace visibilitytest

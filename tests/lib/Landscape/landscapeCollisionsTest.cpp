// The landscape's collision queries against objects: square ranges, the
// segment query's square walk and object filters, vehicles placed at a
// frame, the first contact of a movement, the free box around a soldier,
// predicted meetings of vehicles and the objects at a point. Objects either
// record the tests asked of them or carry box models the tests write.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landCollisions.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"

namespace landcolltest {

// Side of a map square in metres. The expected squares follow position / 64 - 0.5 rounded to
// nearest: 100 gives 1.06 and square 1, while 130 gives 1.53 and square 2.
constexpr float Grid = 64.0f;
// Squares along each side of the map, so valid square indices run from 0 to 31.
constexpr int Range = 32;
// Resolution that BoxModel gives to its second box, the one that serves as the geometry level.
constexpr float GeometryResolution = 1e13f;

// Every object test asked, in order.
std::vector<const Object *> &AskedLog() {
  // One log shared by all probes and kept between tests. The fixture's constructor empties it;
  // inside a test it keeps growing, so a test with several queries either clears it or counts
  // their sum.
  static std::vector<const Object *> log;
  return log;
}

// An object that records the tests asked of it and answers as told.
class Probe : public objlisttest::TestObject {
public:
  using TestObject::TestObject;
  // Ignores the segment and answers with `hits` records. The fixed components 7 and 8 let a test
  // see whether the query has overwritten them afterwards.
  void Intersect(CollisionBuffer &results, const Vector3P &from, const Vector3P &to, float radius, int type,
                 int hierLevel) override {
    AskedLog().push_back(this);
    askedKind = type;
    for (int i = 0; i < hits; ++i) {
      CollisionInfo &info = results.Append();
      info.object = this;
      info.texture = texture;
      info.component = 7;
      info.component2 = 8;
    }
  }
  // Appends one record however the frames lie, so a logged call shows that the query's own
  // selection let this object through.
  void IntersectObject(CollisionBuffer &results, Object *other, const FrameBase &frame, const FrameBase &otherFrame,
                       int hierLevel, bool precise) override {
    AskedLog().push_back(this);
    askedPrecise = precise;
    results.Append().object = this;
  }
  // A `sweep` of 1 or more means no contact and leaves fraction untouched. This test is not
  // written to the log, so the first-contact test checks the resulting fraction instead.
  int SweepIntersect(float &fraction, Vector3P &normal, const FrameBase &frame, Object *mover,
                     const FrameBase &moverFrame, const Vector3P &motion) override {
    if (sweep >= 1) return 0;
    fraction = sweep;
    return 1;
  }
  // Ignores the point, so a probe counts as containing every point once `inside` is set.
  bool IsPointInside(const Vector3P &point, int type) override { return inside; }
  bool TakesPartInFireTests() const override { return fire; }
  bool TakesPartInViewTests() const override { return view; }
  Object *GetAttachedTo() const override { return attachedTo; }

  bool fire = true, view = true, inside = false;
  int hits = 1;
  // Stays -1 until Intersect is called, which tells a probe that was skipped from one asked with a
  // real kind.
  int askedKind = -1;
  bool askedPrecise = false;
  // As a fraction of the movement, 1 is its end; the default therefore reports no contact.
  float sweep = 1;
  Texture *texture = nullptr;
  Object *attachedTo = nullptr;
};

// An AI entity or a person that records the contact tests asked of it.
template <class Base>
class AIProbe : public Base {
public:
  AIProbe(LODShapeWithShadow *shape, EntityAIType *type) : Base(shape, type, CreateObjectId{1, ObjectId()}) {}
  // Logs the call and appends one record without looking at the geometry, as Probe does, but does
  // not keep the precise flag.
  void IntersectObject(CollisionBuffer &results, Object *other, const FrameBase &frame, const FrameBase &otherFrame,
                       int hierLevel, bool precise) override {
    AskedLog().push_back(this);
    results.Append().object = this;
  }
  // The `this->` is needed because _type comes from a base class that depends on the template
  // parameter.
  void SetKindForTest(uint8_t kind) { this->_type = kind; }
  // Stores the speed in this class's own field, which GetSpeed returns, so a query reading the
  // speed through GetSpeed sees exactly what the test has set.
  void SetSpeedForTest(const Vector3P &v) { speed = v; }
  const Vector3P &GetSpeed() const override { return speed; }
  float GetCollisionRadius() const override { return collisionRadius; }
  // The meeting test leaves this at 1 for the other vehicles and changes it only for its own one.
  float collisionRadius = 1;
  Vector3P speed{0, 0, 0};
};

// Base of the collision tests: a flat list of squares with helpers that file objects under the
// square of their position. Helpers return plain pointers, which stay valid because `kept` and
// `models` hold references until the test ends.
class LandCollisionTest : public ::testing::Test {
protected:
  LandCollisionTest() {
    EXPECT_TRUE(land().SetDimensions(Range, Range, Range, Range, Grid));
    AskedLog().clear();
    // The square counters are static and would otherwise carry the counts of an earlier test into
    // this one.
    Landscape::CollisionSquaresForTests() = {};
  }
  Landscape &land() { return *scope.land; }
  // Sets position and static flag before the object enters the square list, and works out the
  // square from that same position, so the two cannot disagree.
  template <class T> T *File(Ref<T> object, const Vector3P &position, bool isStatic = true) {
    object->SetPosition(position);
    int x, z;
    land().PositionToSquare(position.X(), position.Z(), x, z);
    // Only test objects have their flag set. For other types, such as a Ref<Object> in the free
    // box tests, the branch is discarded at compile time and isStatic has no effect.
    if constexpr (std::is_base_of_v<objlisttest::TestObject, T>) object->SetStatic(isStatic);
    land().AddObjectToSquare(object.GetRef(), x, z);
    kept.Add(object.GetRef());
    return object.GetRef();
  }
  Probe *AddProbe(const Vector3P &position, float radius = 1, bool isStatic = true, uint8_t kind = Object::Primary) {
    int x, z;
    land().PositionToSquare(position.X(), position.Z(), x, z);
    // Dividing by the square root of 3 turns a corner distance into a half side. Radius 30 gives a
    // cube reaching 17.3 m from its centre on each axis.
    Ref<LODShapeWithShadow> model = objlisttest::Cube("probe", radius / 1.7320508f);
    // Heavy enough to block a movement; the first-contact test lowers it on one model to get an
    // object that does not.
    model->_mass = 100;
    // Each call appends its model, so the last entry belongs to the newest probe. The
    // first-contact test relies on that order.
    models.Add(model);
    // `next` makes the ids differ even for probes filed in the same square.
    return File(Ref<Probe>(new Probe(model, ObjectId::Static(x, z, next++), kind)), position, isStatic);
  }
  // A box model of half size h with a geometry level, heavy enough to block.
  Ref<LODShapeWithShadow> BoxModel(float h) {
    Ref<LODShapeWithShadow> model =
        boxmodels::LoadModel({boxmodels::Box(h, 0, false), boxmodels::Box(h, GeometryResolution)});
    model->_mass = 100;
    models.Add(model);
    return model;
  }

  // Declared before the two arrays, so it is destroyed after them and the landscape outlives the
  // references they hold.
  objlisttest::SquareListScope<> scope{Range};
  RefArray<Object> kept;
  RefArray<LODShapeWithShadow> models;
  int next = 1;
};

TEST_F(LandCollisionTest, SquareRangesRoundTiesToEvenClampAndRefuseNaN) {
  struct Case {
    const char *what;
    // True calls PosRadiusRectangle with a and radius, leaving b unused; false calls
    // ObjRadiusRectangle with both corners and the radius.
    bool pos;
    Vector3P a, b;
    float radius;
    int xMin, xMax, zMin, zMax;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The ties are 64 / 64 - 0.5 = 0.5, which goes to 0, and 192 / 64 - 0.5 = 2.5, which goes to 2.
  // With radius 100 and the 25 m margin, 100 - 125 = -25 gives -0.89, then -1, clamped to 0; 100 +
  // 125 = 225 gives 3.02 and so 3.
  const Case cases[] = {
      {"64 goes to 0", true, Vector3P(64, 0, 128), {}, 0, 0, 0, 2, 2},
      {"192 goes to 2", true, Vector3P(192, 0, 192), {}, 0, 2, 2, 2, 2},
      {"margin 25 m", false, Vector3P(100, 0, 100), Vector3P(100, 0, 100), 0, 1, 1, 1, 1},
      {"radius 100", false, Vector3P(100, 0, 100), Vector3P(100, 0, 100), 100, 0, 3, 0, 3},
      {"no margin", true, Vector3P(100, 0, 100), {}, 10, 1, 1, 1, 1},
      {"clamped to the map", true, Vector3P(-500, 0, 5000), {}, 0, 0, 0, 31, 31},
      {"infinities give the edges", false, Vector3P(-inf, 0, 0), Vector3P(inf, 0, 0), 0, 0, 31, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int xMin, xMax, zMin, zMax;
    if (c.pos) PosRadiusRectangle(land(), xMin, xMax, zMin, zMax, c.a, c.radius);
    else ObjRadiusRectangle(land(), xMin, xMax, zMin, zMax, c.a, c.b, c.radius);
    EXPECT_EQ(xMin, c.xMin);
    EXPECT_EQ(xMax, c.xMax);
    EXPECT_EQ(zMin, c.zMin);
    EXPECT_EQ(zMax, c.zMax);
  }
  int xMin, xMax, zMin, zMax;
  // A NaN must give an empty range with the minimum above the maximum, so that a loop from one to
  // the other visits no square. Only the axis holding the NaN is checked here; the next call feeds
  // the NaN in through the radius.
  ObjRadiusRectangle(land(), xMin, xMax, zMin, zMax, Vector3P(nan, 0, 100), Vector3P(100, 0, 100), 0);
  EXPECT_GT(xMin, xMax);
  PosRadiusRectangle(land(), xMin, xMax, zMin, zMax, Vector3P(100, 0, 100), nan);
  EXPECT_GT(zMin, zMax);
}

// With the 25 m margin x runs from 75, which gives 0.67 and square 1, to 175, which gives 2.23 and
// square 2; z stays in square 1. Both probes reach the segment with their 40 m radius, so the log
// shows the order of the squares.
TEST_F(LandCollisionTest, ShortSegmentsVisitTheirRectangleXOuter) {
  Probe *a = AddProbe(Vector3P(120, 0, 100), 40);
  Probe *b = AddProbe(Vector3P(130, 0, 100), 40);
  CollisionBuffer result;
  land().ObjectCollision(result, nullptr, nullptr, Vector3P(100, 0, 100), Vector3P(150, 0, 100), 0, IntersectGeom,
                         IntersectNone);
  // Squares (1, 1) and (2, 1); a lies in x 1, b in x 2 (130 / 64 - 0.5).
  ASSERT_EQ(AskedLog().size(), 2u);
  EXPECT_EQ(AskedLog()[0], a);
  EXPECT_EQ(AskedLog()[1], b);
  EXPECT_EQ(Landscape::CollisionSquaresForTests().visited, 2);
  EXPECT_EQ(result.Size(), 2);
}

// The first query runs on an empty map, because the walk counts squares whether or not they hold
// objects. The second one checks which filed objects that band reaches.
TEST_F(LandCollisionTest, LongSegmentsWalkABandClippedToTheMap) {
  CollisionBuffer result;
  land().ObjectCollision(result, nullptr, nullptr, Vector3P(32, 0, 160), Vector3P(672, 0, 160), 0, IntersectGeom,
                         IntersectNone);
  // Columns -1 .. 11, rows 0 .. 3: the 12 x 4 in-map squares.
  EXPECT_EQ(Landscape::CollisionSquaresForTests().walked, 48);
  // The radius of 400 m lets all three probes reach the segment, so only their squares can decide.
  // 714 gives 10.66 and column 11, 202 gives 2.66 and row 3: the last square of the band. The
  // other two lie one column and one row beyond it.
  Probe *inBand = AddProbe(Vector3P(11 * 64 + 10, 0, 3 * 64 + 10), 400);
  Probe *outside = AddProbe(Vector3P(12 * 64 + 10, 0, 160), 400);
  Probe *aboveBand = AddProbe(Vector3P(300, 0, 4 * 64 + 10), 400);
  land().ObjectCollision(result, nullptr, nullptr, Vector3P(32, 0, 160), Vector3P(672, 0, 160), 0, IntersectGeom,
                         IntersectNone);
  EXPECT_EQ(AskedLog(), std::vector<const Object *>{inBand});
  (void)outside, (void)aboveBand;
}

TEST_F(LandCollisionTest, FarAndNonFiniteEndsStayInTheMap) {
  Probe *near = AddProbe(Vector3P(100, 0, 100), 5);
  CollisionBuffer result;
  land().ObjectCollision(result, nullptr, nullptr, Vector3P(100, 0, 100), Vector3P(1e30f, 0, 1e30f), 0, IntersectGeom,
                         IntersectNone);
  EXPECT_EQ(result.Size(), 1);
  // However far the end lies, the walk may not count more squares than the map has, here 1024.
  EXPECT_LE(Landscape::CollisionSquaresForTests().walked, Range * Range);
  // From far outside towards the map.
  land().ObjectCollision(result, nullptr, nullptr, Vector3P(-1e30f, 0, 100), Vector3P(100, 0, 100), 0, IntersectGeom,
                         IntersectNone);
  // One call from each of the two queries; the log has not been cleared between them.
  EXPECT_EQ(AskedLog().size(), 2u);
  // Emptied so that the final zero shows that neither the NaN nor the infinite end has added a
  // record. An infinite end gives nothing, unlike the merely huge 1e30.
  result.Clear();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  land().ObjectCollision(result, nullptr, nullptr, Vector3P(100, 0, 100), Vector3P(nan, 0, 100), 0, IntersectGeom,
                         IntersectNone);
  land().ObjectCollision(result, nullptr, nullptr, Vector3P(100, 0, 100),
                         Vector3P(std::numeric_limits<float>::infinity(), 0, 100), 0, IntersectGeom, IntersectNone);
  EXPECT_EQ(result.Size(), 0);
  (void)near;
}

TEST_F(LandCollisionTest, AStaticSquareWhoseBoxIsMissedAsksNoObject) {
  AddProbe(Vector3P(100, 0, 100), 30);
  CollisionBuffer result;
  // 20 m above the static box, but within the object's radius.
  land().ObjectCollision(result, nullptr, nullptr, Vector3P(90, 40, 100), Vector3P(110, 40, 100), 0, IntersectGeom,
                         IntersectNone);
  EXPECT_TRUE(AskedLog().empty());
  // This cube reaches 34.6 m, also below the segment at 40 m, but a moving object is not covered
  // by the static box and is asked once its 60 m radius is reached. The static probe in the same
  // square stays skipped.
  Probe *moving = AddProbe(Vector3P(105, 0, 100), 60, false);
  land().ObjectCollision(result, nullptr, nullptr, Vector3P(90, 40, 100), Vector3P(110, 40, 100), 0, IntersectGeom,
                         IntersectNone);
  EXPECT_EQ(AskedLog(), std::vector<const Object *>{moving});
}

// Each probe but the last has a reason to be left out, and all lie in the square the segment
// crosses, so the log must hold `tested` alone.
TEST_F(LandCollisionTest, TheSegmentQuerySkipsIgnoredAttachedAndTemporaryObjects) {
  const Vector3P from(90, 0, 100), to(110, 0, 100);
  Probe *ignore1 = AddProbe(Vector3P(100, 0, 100));
  Probe *ignore2 = AddProbe(Vector3P(100, 0, 101));
  Probe *temporary = AddProbe(Vector3P(100, 0, 102), 1, true, Object::Temporary);
  Probe *shortLived = AddProbe(Vector3P(100, 0, 103), 1, true, Object::TypeTempVehicle);
  Probe *roadWithoutGeometry = AddProbe(Vector3P(100, 0, 104), 1, true, Object::Network);
  Probe *rider = AddProbe(Vector3P(100, 0, 105));
  Probe *carrier = AddProbe(Vector3P(100, 0, 106));
  // 20 m from the segment with a radius of 5, so the distance check drops it.
  Probe *far = AddProbe(Vector3P(100, 0, 120), 5);
  // 7 m from the segment with a radius of 8: just within reach.
  Probe *tested = AddProbe(Vector3P(100, 0, 107), 8);
  // Attachment is set up in both directions: the rider hangs on the ignored object, and the
  // ignored object hangs on the carrier. Neither of the two may be asked.
  rider->attachedTo = ignore1;
  ignore1->attachedTo = carrier;
  CollisionBuffer result;
  land().ObjectCollision(result, ignore1, ignore2, from, to, 0, IntersectGeom, IntersectNone);
  EXPECT_EQ(AskedLog(), std::vector<const Object *>{tested});
  (void)temporary, (void)shortLived, (void)roadWithoutGeometry, (void)far;
}

// The query names a first kind, fire, and a second, view, for objects that take no part in the
// first. Records found through the second kind must lose their texture and have both components
// set to -1.
TEST_F(LandCollisionTest, TheFallbackKindClearsTextureAndComponents) {
  TextureDummy texture(nullptr);
  Probe *viewOnly = AddProbe(Vector3P(100, 0, 100), 3);
  viewOnly->fire = false;
  viewOnly->texture = &texture;
  // Two records from one object check that the clearing covers all of its records and not only the
  // first.
  viewOnly->hits = 2;
  Probe *fireToo = AddProbe(Vector3P(101, 0, 100), 3);
  fireToo->texture = &texture;
  Probe *neither = AddProbe(Vector3P(102, 0, 100), 3);
  // Taking part in neither kind, this probe must not be asked at all, so its askedKind stays -1.
  neither->fire = neither->view = false;
  CollisionBuffer result;
  land().ObjectCollision(result, nullptr, nullptr, Vector3P(90, 0, 100), Vector3P(110, 0, 100), 0, IntersectFire,
                         IntersectView);
  // Two records from viewOnly, one from fireToo and none from the third probe.
  ASSERT_EQ(result.Size(), 3);
  EXPECT_EQ(viewOnly->askedKind, IntersectView);
  EXPECT_EQ(fireToo->askedKind, IntersectFire);
  EXPECT_EQ(neither->askedKind, -1);
  for (int i = 0; i < result.Size(); ++i) {
    const bool fallback = result[i].object.GetRef() == viewOnly;
    EXPECT_EQ(result[i].texture == nullptr, fallback);
    EXPECT_EQ(result[i].component, fallback ? -1 : 7);
    EXPECT_EQ(result[i].component2, fallback ? -1 : 8);
  }
}

TEST_F(LandCollisionTest, ABoxModelHitBySegmentYieldsItsEntryRecord) {
  // A road piece (kind 2) with its geometry is tested like a primary one.
  Ref<LODShapeWithShadow> model =
      boxmodels::LoadModel({boxmodels::Box(1, 0, false), boxmodels::Box(1, GeometryResolution)});
  models.Add(model);
  // The kind is the one the filter test expects to be skipped without geometry; the second box of
  // this model supplies it.
  Ref<objlisttest::TestObject> road = new objlisttest::TestObject(model, ObjectId::Static(1, 1, next++), Object::Network);
  File(road, Vector3P(100, 0, 100));
  CollisionBuffer result;
  land().ObjectCollision(result, nullptr, nullptr, Vector3P(90, 0, 100), Vector3P(110, 0, 100), 0, IntersectGeom,
                         IntersectNone);
  ASSERT_EQ(result.Size(), 1);
  EXPECT_EQ(result[0].object.GetRef(), road.GetRef());
  // The box reaches 1 m from its centre at 100, so a segment coming from 90 enters at 99.
  EXPECT_NEAR(result[0].pos.X(), 99, 1e-4f);
  // The entry as a fraction of the segment: (99 - 90) / 20 = 0.45.
  EXPECT_NEAR(result[0].under, 0.45f, 1e-5f);
  EXPECT_EQ(result[0].component2, -1);
}

// An entity that takes no part in collisions.
class NotColliding : public EntityAI {
public:
  using EntityAI::EntityAI;
  // Keeps the entity out of a query limited to non-static objects; the unrestricted query still
  // asks it.
  bool CanCollide() const override { return false; }
};

// Adds AI entities and persons to the fixture. They carry box models with a geometry level, since
// a vehicle without one meets nothing.
class LandVehicleCollisionTest : public LandCollisionTest {
protected:
  LandVehicleCollisionTest() : type(new EntityAITypePlain(ParamEntryPtr())) {}
  // Sets the kind and the position before filing the entity under its square, and keeps a
  // reference so that the returned pointer stays valid.
  template <class Base> AIProbe<Base> *AddAI(const Vector3P &position, float h = 1) {
    Ref<AIProbe<Base>> entity = new AIProbe<Base>(BoxModel(h), type);
    entity->SetKindForTest(Object::TypeVehicle);
    entity->SetPosition(position);
    int x, z;
    land().PositionToSquare(position.X(), position.Z(), x, z);
    land().AddObjectToSquare(entity.GetRef(), x, z);
    kept.Add(entity.GetRef());
    return entity.GetRef();
  }
  Ref<EntityAIType> type;
};

TEST_F(LandVehicleCollisionTest, AVehicleWithoutGeometryMeetsNothing) {
  AddProbe(Vector3P(100, 0, 100), 5, false);
  // A plain cube without a geometry level. It is not filed in any square; the query works from the
  // object and the transform handed to it.
  Ref<Object> bare = new objlisttest::TestObject(objlisttest::Cube("bare", 1), ObjectId());
  bare->SetPosition(Vector3P(100, 0, 100));
  CollisionBuffer result;
  land().StaticObjectCollision(result, bare, bare->Transform(), false, false);
  EXPECT_EQ(result.Size(), 0);
}

TEST_F(LandVehicleCollisionTest, NonStaticOnlySkipsStaticCollisionOffAndStillPersons) {
  auto *vehicle = AddAI<EntityAI>(Vector3P(100, 0, 100));
  Probe *still = AddProbe(Vector3P(101, 0, 100), 1, true);
  auto *off = AddAI<EntityAI>(Vector3P(102, 0, 100));
  off->SetCollisionOff(true);
  auto *person = AddAI<Person>(Vector3P(103, 0, 100));
  // A person in state 1 is left out of the non-static query unless it is the real player, which is
  // why `player` gets the same state. The walker keeps its initial state and is asked.
  person->SetState(1);
  auto *player = AddAI<Person>(Vector3P(104, 0, 100));
  player->SetState(1);
  scope.world.SetRealPlayer(player);
  auto *walker = AddAI<Person>(Vector3P(105, 0, 100));
  auto *aside = AddAI<NotColliding>(Vector3P(106, 0, 100));
  CollisionBuffer result;
  land().StaticObjectCollision(result, vehicle, vehicle->Transform(), true, true);
  // Taken from the end of the list.
  std::vector<const Object *> expected = {walker, player};
  EXPECT_EQ(AskedLog(), expected);
  AskedLog().clear();
  // Without the restriction all the others are asked, newest first. The vehicle itself appears in
  // neither list.
  land().StaticObjectCollision(result, vehicle, vehicle->Transform(), false, true);
  expected = {aside, walker, player, person, off, still};
  EXPECT_EQ(AskedLog(), expected);
  // Unset before the fixture lets go of the person that the world still points to.
  scope.world.SetRealPlayer(nullptr);
}

TEST_F(LandVehicleCollisionTest, ThePairVariantReachesTheObjectTest) {
  auto *vehicle = AddAI<EntityAI>(Vector3P(100, 0, 100));
  Probe *wall = AddProbe(Vector3P(101, 0, 100), 2, false);
  CollisionBuffer result;
  // The last argument must arrive unchanged as the precise flag of the object's test; the second
  // call checks the other value.
  land().StaticObjectCollision(result, vehicle, vehicle->Transform(), false, true);
  EXPECT_TRUE(wall->askedPrecise);
  land().StaticObjectCollision(result, vehicle, vehicle->Transform(), false, false);
  EXPECT_FALSE(wall->askedPrecise);
}

TEST_F(LandVehicleCollisionTest, TheFirstContactTakesTheSmallestFraction) {
  auto *mover = AddAI<EntityAI>(Vector3P(100, 0, 100));
  MoveCollisionContext context;
  context.object = mover;
  context.frame = mover->Transform();
  context.position = Vector3P(100, 0, 100);
  context.motion = Vector3P(10, 0, 0);
  // Starts above 1 to show that the query sets the fraction itself: with no contact it comes back
  // as 1, the whole movement.
  float t = 5;
  Vector3P at(0, 0, 0);
  land().ObjectCollisionFirst(t, at, context);
  EXPECT_EQ(t, 1.0f);
  // The later contact is filed first, so taking the first hit found would give 0.75 instead of the
  // smallest fraction.
  Probe *late = AddProbe(Vector3P(108, 0, 100), 2);
  late->sweep = 0.75f;
  Probe *early = AddProbe(Vector3P(104, 0, 100), 2);
  early->sweep = 0.25f;
  Probe *light = AddProbe(Vector3P(103, 0, 100), 2);
  // The smallest fraction of the three, but it must not win once its model's mass drops to 1.
  light->sweep = 0.1f;
  light->SetStatic(true);
  // The newest entry is the model of `light`, because AddProbe has just appended it.
  models[models.Size() - 1]->_mass = 1;
  land().ObjectCollisionFirst(t, at, context);
  EXPECT_EQ(t, 0.25f);
  // Start plus fraction times motion: 100 + 0.25 x 10 = 102.5.
  EXPECT_EQ(at, Vector3P(102.5f, 0, 100));
}

// Either the dead flag or a damage of 1 is enough; a damage of 0.5 is not. A destroyed entity also
// stops reporting its own side and counts as civilian.
TEST_F(LandVehicleCollisionTest, AnAIEntityIsDestroyedWhenDeadOrFullyDamaged) {
  struct Case {
    bool dead;
    float damage;
    bool destroyed;
  };
  const Case cases[] = {{false, 0.5f, false}, {true, 0, true}, {false, 1, true}};
  for (const Case &c : cases) {
    auto *entity = AddAI<EntityAI>(Vector3P(100, 0, 100));
    entity->SetSide(1);
    entity->SetDead(c.dead);
    entity->SetDamageValue(c.damage);
    EXPECT_EQ(entity->IsDestroyedAI(), c.destroyed);
    EXPECT_EQ(entity->GetTargetSide(), c.destroyed ? EntityAI::SideCivilian : 1);
    EXPECT_EQ(DynCastEntityAI(entity), entity);
    EXPECT_EQ(CastToPerson(entity), nullptr);
  }
}

// At rest a meeting needs a distance below 2 + 1 + 2 = 5, so 4.9 gives a row and 5.0 none. At a
// closing speed of 10 the limit moves to 13, and there too the limit itself is outside.
TEST_F(LandVehicleCollisionTest, PredictedMeetingsOfVehiclesAtRest) {
  auto *own = AddAI<EntityAI>(Vector3P(100, 0, 100));
  own->collisionRadius = 2.5f;
  struct Case {
    float distance, closing;
    bool row;
  };
  // r0 = 2, other radius 1; at rest the margin is 0.2 x 10.
  const Case cases[] = {{4.9f, 0, true}, {5.0f, 0, false}, {12.9f, 10, true}, {13.0f, 10, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    auto *other = AddAI<EntityAI>(Vector3P(100 + c.distance, 0, 100));
    other->SetSpeedForTest(Vector3P(-c.closing, 0, 0));
    AutoArray<PredictedCollision, MemAllocSA> rows;
    // A closing speed moves the meeting earlier; keep the reach wide.
    land().PredictCollisions(rows, own, c.closing > 0 ? 0 : 5, 10, 20);
    ASSERT_EQ(rows.Size(), c.row ? 1 : 0);
    if (c.row) {
      EXPECT_EQ(rows[0].vehicle.GetRef(), other);
      // Clearance is the distance less both radii, 2 + 1: at 4.9 m it is 1.9.
      EXPECT_NEAR(rows[0].clearance, c.distance - 3, 1e-5f);
      EXPECT_EQ(rows[0].time, 0.0f);
    }
    // Removed so that the next case has just one other vehicle to find.
    land().RemoveObject(other);
  }
  // Plain objects do not count.
  AddProbe(Vector3P(101, 0, 100), 1, false, Object::TypeVehicle);
  AutoArray<PredictedCollision, MemAllocSA> rows;
  // The probe is 1 m away and has the vehicle kind, but it is no AI entity, so it gives no row.
  land().PredictCollisions(rows, own, 5, 10, 10);
  EXPECT_EQ(rows.Size(), 0);
}

TEST_F(LandCollisionTest, ObjectsAtPointListsContainingObjectsButIgnoreAndFallenTrees) {
  Probe *a = AddProbe(Vector3P(100, 0, 100));
  a->inside = true;
  Probe *ignored = AddProbe(Vector3P(100, 0, 101));
  ignored->inside = true;
  Probe *outside = AddProbe(Vector3P(100, 0, 102));
  AutoArray<SoftLink<Object>> result;
  // An entry from before the call. It must be gone afterwards, which shows that the query empties
  // the list before filling it.
  result.Add(SoftLink<Object>(outside));
  land().ObjectsAtPoint(result, ignored, Vector3P(100, 0, 100), IntersectGeom);
  ASSERT_EQ(result.Size(), 1);
  EXPECT_EQ(result[0].GetLink(), a);
}

class LandFreeBoxTest : public LandCollisionTest {};

TEST_F(LandFreeBoxTest, ComponentsPullTheBoxSidesInwards) {
  struct Case {
    const char *what;
    float h;
    Vector3P local;
    Vector3P min, max;
  };
  // The box spans z from -3 to 0 in front coordinates of the frame. A front component at 0.45 with
  // half size 0.5 begins at -0.05 and cuts the far side there; the straddling one spans x from
  // -0.3 to 0.7 and pulls the right side to -0.3.
  const Case cases[] = {
      {"front only", 0.5f, Vector3P(0, 0.5f, 0.45f), Vector3P(-3, -0.5f, -3), Vector3P(3, 2, -0.05f)},
      {"left, deep: back side", 0.5f, Vector3P(-2.5f, 0.5f, -2.5f), Vector3P(-3, -0.5f, -2), Vector3P(3, 2, 0)},
      {"left, shallow: left side", 0.25f, Vector3P(-2.25f, 0.5f, -1.75f), Vector3P(-2, -0.5f, -3), Vector3P(3, 2, 0)},
      {"straddling: right side", 0.5f, Vector3P(0.2f, 0.5f, -1), Vector3P(-3, -0.5f, -3), Vector3P(-0.3f, 2, 0)},
  };
  const Vector3P centre(100, 0, 129);
  // No rotation, so a component's local offset is simply added to the centre.
  Matrix4P frame(M3Identity, centre);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Object> component = File(Ref<Object>(new ObjectPlain(BoxModel(c.h), CreateObjectId{1, ObjectId()})),
                                 centre + c.local);
    // Minimum corner first, then the maximum; the query changes both in place.
    Vector3P box[2] = {Vector3P(-3, -0.5f, -3), Vector3P(3, 2, 0)};
    land().ShrinkFreeBox(box, nullptr, frame, true, -0.1f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(box[0][i], c.min[i], 1e-5f) << i;
      EXPECT_NEAR(box[1][i], c.max[i], 1e-5f) << i;
    }
    // Each case must start with no component left from the one before.
    land().RemoveObject(component);
  }
}

TEST_F(LandFreeBoxTest, TheQueryStopsOnceTheBoxIsEmpty) {
  // 129 lies just past the border between two rows of squares: a component at z 127 gives 1.48 and
  // row 1, while one at 129.45 gives 1.52 and row 2.
  const Vector3P centre(100, 0, 129);
  // In square z 1, visited before the front component's square z 2.
  File(Ref<Object>(new ObjectPlain(BoxModel(2), CreateObjectId{1, ObjectId()})), centre + Vector3P(-1.5f, 0.5f, -2));
  File(Ref<Object>(new ObjectPlain(BoxModel(0.5f), CreateObjectId{1, ObjectId()})),
       centre + Vector3P(0, 0.5f, 0.45f));
  Vector3P box[2] = {Vector3P(-3, -0.5f, -3), Vector3P(3, 2, 0)};
  land().ShrinkFreeBox(box, nullptr, Matrix4P(M3Identity, centre), true, -0.1f);
  // The first component spans x from -3.5 to 0.5, so the right side would go to -3.5. It stops at
  // the left side, -3, which leaves the box without width.
  EXPECT_EQ(box[1].X(), -3.0f);
  // The front component would have pulled this side to -0.05; the untouched 0 shows that it was
  // not applied any more.
  EXPECT_EQ(box[1].Z(), 0.0f);
}

} // namespace landcolltest

// The landscape's object lists: handles on a square's list, static ids, the
// static entities handed to the world, the nearest-object search and the
// map-object handles.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace {

using objlisttest::Cube;
using objlisttest::SquareListScope;
using objlisttest::Model;
using objlisttest::TestEntity;
using objlisttest::TestEntityType;
using objlisttest::TestObject;

class LandscapeObjectsTest : public ::testing::Test {
protected:
  // Runs after the members are built, so messages logged while the scope was set up do not count
  // in the tests.
  LandscapeObjectsTest() { lines.lines.clear(); }
  // Declared before scope so that it is already there while the landscape is being built. Land
  // comes last because its initializer reads scope.
  banktest::FrameLines lines;
  SquareListScope<> scope;
  Landscape &land = *scope.land;
};

// ---- static ids ----

TEST_F(LandscapeObjectsTest, NewIdsSkipUsedIndicesBySteps) {
  // Index 5 is taken, and so is 5 + 211 = 216, so the search ends at 216 + 211 = 427. The vehicle
  // in the same list does not change that result.
  ObjectListFull &list = scope.List(6, 9);
  list.Add(new TestObject(nullptr, ObjectId::Static(6, 9, 5)));
  list.Add(new TestObject(nullptr, ObjectId::Static(6, 9, 216)));
  list.Add(new TestObject(nullptr, ObjectId::Vehicle(426), Object::TypeVehicle));
  const ObjectId id = land.NewObjectId(5, 6, 9);
  // The top bit marks a static id. Below it come ten bits of z from bit 21, ten bits of x from bit
  // 11, and the index in the low eleven bits.
  EXPECT_EQ(uint32_t(id.Encode()), 0x80000000u | (9u << 21) | (6u << 11) | 427u);
  EXPECT_EQ(land.NewObjectId(7, 6, 9).GetObjId(), 7);
  // The index wraps at 2048, so 2053 becomes 5 and follows the same steps to 427.
  EXPECT_EQ(land.NewObjectId(5 + 2048, 6, 9).GetObjId(), 427);
  // A square without a list takes the first index.
  EXPECT_EQ(land.NewObjectId(5, 2, 2), ObjectId::Static(2, 2, 5));
  // A removed object frees its index.
  list.Remove(0);
  // Entry 0 of the list was the object with index 5, so that index can be given out again.
  EXPECT_EQ(land.NewObjectId(5, 6, 9).GetObjId(), 5);
  EXPECT_TRUE(lines.lines.empty()) << lines.lines[0];
}

TEST_F(LandscapeObjectsTest, AFullSquareGivesNumberPlusOne) {
  ObjectListFull &list = scope.List(1, 1);
  // Takes every value the eleven-bit index can have, 0 to 2047, so no step can reach a free one.
  for (int i = 0; i < 2048; ++i) list.Add(new TestObject(nullptr, ObjectId::Static(1, 1, i)), true);
  // The fallback is the plain number 77 + 1 = 78, not a static id of square 1,1. The error is
  // reported once.
  EXPECT_EQ(land.NewObjectId(77, 1, 1), ObjectId(78));
  EXPECT_EQ(lines.Count("error: Too many objects in grid rectangle 1,1"), 1);
}

TEST_F(LandscapeObjectsTest, ASquareBeyondTheIdRangeIsReportedAndStillGivesAnId) {
  // The largest x that fits in ten bits is 1023, so 1024 is one too many. Only the index and z are
  // checked below, as x cannot be stored whole.
  const ObjectId id = land.NewObjectId(12, 1024, 3);
  EXPECT_EQ(lines.Count("error: {error} LandGrid reference exceeded the range [1023, 1023], it is [1024, 3]"), 1);
  EXPECT_TRUE(id.IsObject());
  EXPECT_EQ(id.GetObjId(), 12);
  EXPECT_EQ(id.GetObjZ(), 3);
}

// ---- handles ----

TEST_F(LandscapeObjectsTest, InMemoryWorldsGiveUncountedHandles) {
  ObjectListFull &list = scope.List(2, 3);
  list.Add(new TestObject(nullptr, ObjectId::Static(2, 3, 0)));
  // The mode makes no difference to the list found or to the count. It only decides whether the
  // handle knows its landscape, which it needs in order to drop an empty list on release.
  for (int mode : {UseObjectsLoad, UseObjectsWhenReady, UseObjectsNoLoad}) {
    ObjectListUsed used = land.UseObjects(2, 3, mode);
    EXPECT_EQ(used.GetList(), &list) << mode;
    EXPECT_FALSE(used.IsCounted()) << mode;
    EXPECT_EQ(used.GetLandscape(), mode == UseObjectsNoLoad ? nullptr : &land) << mode;
  }
  EXPECT_EQ(list.GetUsed(), 0);
  // A square without a list and a square outside the map both give a null handle.
  EXPECT_TRUE(land.UseObjects(4, 4).IsNull());
  EXPECT_TRUE(land.UseObjects(-1, 99).IsNull());
  EXPECT_EQ(land.GetObjectList(2, 3), &list);
}

// Releasing drops the list only if it holds no object, has no use left and the handle knows its
// landscape. Each case after the first breaks one of these conditions.
TEST_F(LandscapeObjectsTest, ReleasingAnUncountedHandleDropsAnEmptyUnusedList) {
  struct Case {
    bool withObject;
    int used;
    int mode;
    bool dropped;
  } cases[] = {
      {false, 0, UseObjectsLoad, true},
      {true, 0, UseObjectsLoad, false},
      {false, 1, UseObjectsLoad, false},
      {false, 0, UseObjectsNoLoad, false}, // a plain look has no landscape to drop with
  };
  for (const Case &c : cases) {
    ObjectListFull &list = scope.List(5, 5);
    if (c.withObject) list.Add(new TestObject(nullptr, ObjectId::Static(5, 5, 0)));
    // Stands for a use held by somebody else, since the handle made below adds none of its own.
    list.AddUsed(c.used);
    { ObjectListUsed used = land.UseObjects(5, 5, c.mode); }
    EXPECT_EQ(land.GetObjectList(5, 5) == nullptr, c.dropped) << c.withObject << c.used << c.mode;
    // The list is looked up again because the reference above dangles once the list has been
    // dropped. A surviving list gives back its use and is deleted, so the next case starts with an
    // empty square.
    if (ObjectListFull *left = land.GetObjectList(5, 5)) {
      left->AddUsed(-c.used);
      land.DeleteObjectList(5, 5);
    }
  }
}

TEST_F(LandscapeObjectsTest, TwoHandlesOnAnEmptyListDropItOnce) {
  scope.List(7, 7);
  {
    // Three uncounted handles share one empty list. The first to be destroyed drops it, and the
    // other two must then notice that the square no longer holds their list instead of deleting it
    // again.
    ObjectListUsed a = land.UseObjects(7, 7);
    ObjectListUsed b = land.UseObjects(7, 7);
    ObjectListUsed c = b;
  }
  EXPECT_EQ(land.GetObjectList(7, 7), nullptr);
  // A handle whose list was dropped leaves the square's next list alone.
  auto old = std::make_unique<ObjectListUsed>();
  {
    scope.List(1, 1);
    ObjectListUsed first = land.UseObjects(1, 1);
    ObjectListUsed second = land.UseObjects(1, 1);
    *old = second;
  }
  // The handles of the block are gone and took the empty list with them, but *old still refers to
  // it. The square now gets a different list.
  ObjectListFull &next = scope.List(1, 1);
  next.Add(new TestObject(nullptr, ObjectId::Static(1, 1, 0)));
  // The handle lives on the heap so that it can be released at exactly this point, after the new
  // list is in place.
  old.reset();
  EXPECT_EQ(land.GetObjectList(1, 1), &next);
}

TEST_F(LandscapeObjectsTest, AssignmentCountsTheSourceOnlyWhenItHoldsAUse) {
  ObjectListFull &list = scope.List(3, 3);
  list.Add(new TestObject(nullptr, ObjectId::Static(3, 3, 0)));
  // The constructor only records that the handle holds a use; it does not add one, so the list's
  // count stays 0.
  ObjectListUsed counted(&list, true, &land, 3, 3);
  EXPECT_TRUE(counted.IsCounted());
  EXPECT_EQ(list.GetUsed(), 0) << "a world held in memory keeps no uses";
  ObjectListUsed target;
  // An uncounted source leaves both the count and the target's flag alone.
  target = land.UseObjects(3, 3);
  EXPECT_EQ(list.GetUsed(), 0);
  // A counted source passes on its flag and adds a use for the target. The copy constructor below
  // does the same, which brings the count to 2.
  target = counted;
  EXPECT_EQ(list.GetUsed(), 1);
  EXPECT_TRUE(target.IsCounted());
  ObjectListUsed copy(counted);
  EXPECT_EQ(list.GetUsed(), 2);
  // Takes back the uses added by the assignment and the copy, so the count is 0 again before the
  // handles go.
  list.AddUsed(-2);
}

TEST_F(LandscapeObjectsTest, LoadingUsesOffTheMainThreadAreReported) {
  // While this object exists it receives the messages in place of the fixture's own and answers
  // that the caller is not on the main thread.
  struct OffMainThread : banktest::FrameLines {
    bool CheckMainThread() override { return false; }
  } off;
  { ObjectListUsed look = land.UseObjects(0, 0, UseObjectsNoLoad); }
  // A look that loads nothing is allowed from any thread, so only the loading mode below reports
  // the assertion.
  EXPECT_TRUE(off.lines.empty());
  { ObjectListUsed used = land.UseObjects(0, 0, UseObjectsLoad); }
  EXPECT_EQ(off.Count("error: Lib/landscape(2471) : Assertion failed 'CheckMainThread()'"), 1);
}

// ---- entities ----

TEST_F(LandscapeObjectsTest, EntitiesArePersistentAsEntities) {
  Ref<TestEntityType> type = new TestEntityType(true, false);
  Ref<Entity> entity = new Entity(Cube("cart.p3d", 1), type, CreateObjectId{4, ObjectId::Vehicle(4)});
  EXPECT_EQ(entity->GetPersistenceClass(), 4);
  EXPECT_TRUE(entity->IsKindOf(EntityClassToken));
  EXPECT_TRUE(entity->IsKindOf(Object::Token));
  EXPECT_GT(entity->GetObjectIdRaw().Encode(), 0);
  EXPECT_EQ(entity->GetType(), type.GetRef());
  EXPECT_EQ(entity->GetSimulationPrecision(), 1.0f / 15.0f);
  EXPECT_FALSE(entity->IsMarkedForDelete());
  // Marking twice must be harmless: the entity simply stays marked.
  entity->SetDelete();
  entity->SetDelete();
  EXPECT_TRUE(entity->IsMarkedForDelete());
  // With neither a shape nor a type, both questions about the type answer false instead of reading
  // through a null pointer.
  Ref<Entity> untyped = new Entity(nullptr, nullptr, CreateObjectId{5, ObjectId::Vehicle(5)});
  EXPECT_FALSE(untyped->TypeNeedsSimulationFirst());
  EXPECT_FALSE(untyped->TypeNeedsSimulationSecond());
}

TEST_F(LandscapeObjectsTest, StaticEntitiesGoToTheSlowListsByTheirInterval) {
  // Counted, as the entities hold their types.
  Ref<TestEntityType> yesFirst = new TestEntityType(true, false), yesSecond = new TestEntityType(false, true),
                      no = new TestEntityType(false, false);
  // The two shapes differ in their class name alone. An entity whose shape has none is not handed
  // to the world.
  Ref<LODShapeWithShadow> classed = Cube("mill.p3d", 1);
  classed->_className = "Mill";
  Ref<LODShapeWithShadow> plain = Cube("shed.p3d", 1);
  // An entity is handed over when its type asks for simulation in either way, its shape has a
  // class name and its kind is Primary. The interval then picks the list: 10 still goes to the
  // slow one, 10.5 to the very slow one.
  struct Case {
    EntityType *type;
    LODShapeWithShadow *shape;
    uint8_t kind;
    float precision;
    int list; // 0 none, 1 slow, 2 very slow
  } cases[] = {
      {yesFirst, classed, Object::Primary, 1.0f / 15.0f, 1}, {yesSecond, classed, Object::Primary, 10.0f, 1},
      {yesFirst, classed, Object::Primary, 10.5f, 2},        {no, classed, Object::Primary, 1, 0},
      {nullptr, classed, Object::Primary, 1, 0},             {yesFirst, plain, Object::Primary, 1, 0},
      {yesFirst, classed, Object::Network, 1, 0},
  };
  for (const Case &c : cases) {
    ObjectListFull &list = scope.List(4, 6);
    Ref<TestEntity> entity = new TestEntity(c.shape, c.type, ObjectId::Static(4, 6, 0));
    entity->SetKind(c.kind);
    entity->SetSimulationPrecision(c.precision);
    // Lies inside the square the entity is listed in: 210 / 50 gives 4 and 320 / 50 gives 6.
    entity->SetPosition(Vector3P(210, 3, 320));
    // A plain object with a suitable shape stands ahead of the entity. It must be passed over
    // without ending the walk, and the total size checked below shows that it is not registered.
    list.Add(new TestObject(classed, ObjectId::Static(4, 6, 1)));
    list.Add(entity);
    land.RegisterStaticEntities();
    World &world = scope.world;
    EXPECT_EQ(world.SlowVehicles().Find(entity) >= 0, c.list == 1) << c.precision << " " << int(c.kind);
    EXPECT_EQ(world.VerySlowVehicles().Find(entity) >= 0, c.list == 2) << c.precision;
    EXPECT_EQ(world.SlowVehicles().Size() + world.VerySlowVehicles().Size(), c.list ? 1 : 0);
    // A registered entity is started once and has its transform set once, and its position stays
    // the same. One that is turned down is left untouched.
    EXPECT_EQ(entity->starts, c.list ? 1 : 0);
    EXPECT_EQ(entity->transformsSet, c.list ? 1 : 0);
    EXPECT_EQ(entity->Position(), Vector3P(210, 3, 320));
    // The world's lists outlive the case, so they are emptied here. Otherwise the total size in
    // the next case would include this entity.
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    land.DeleteObjectList(4, 6);
  }
}

// ---- nearest object ----

// The objects carry ids of vehicles: a link to a static object is resolved
// through the landscape's lookup by id, which is not part of the search.
class NearestObjectTest : public LandscapeObjectsTest {
protected:
  Ref<TestObject> Place(const Vector3P &position, float radius = 1, uint8_t kind = Object::Primary) {
    // Squares are 50 m wide, so 775 falls in square 15. The cast cuts towards zero, so positions
    // must not be negative.
    const int x = int(position.X() / 50), z = int(position.Z() / 50);
    Ref<TestObject> object = new TestObject(Model("stone.p3d", radius, VZero, VZero), ObjectId::Vehicle(next++), kind);
    object->SetPosition(position);
    land.AddObjectToSquare(object, x, z);
    return object;
  }
  int next = 0;
};

bool NearestIs(const SoftLink<Object> &link, const Object *object) { return link.GetLink() == object; }

// Accepts every object and counts how often the search asks. The context comes as a const pointer,
// so the const is cast away; this is valid because the callers pass a plain int.
bool NearestObjectTestCount(const Object *object, float distance2, const void *context) {
  ++*static_cast<int *>(const_cast<void *>(context));
  return true;
}

TEST_F(NearestObjectTest, WithoutALimitTheRingsStopOnceNothingCloserCanCome) {
  // Lies in square 15,15 while the search starts in 0,0, so the rings must keep growing through
  // empty squares until something is found.
  Ref<TestObject> far = Place(Vector3P(775, 0, 775));
  bool complete = false;
  int calls = 0;
  SoftLink<Object> found =
      land.NearestObject(complete, false, Vector3P(25, 0, 25), 0, NearestObjectTestCount, &calls, false);
  EXPECT_TRUE(NearestIs(found, far));
  EXPECT_TRUE(complete);

  // About 7 m from the point and in the same square, so no object 15 squares away can be closer.
  Ref<TestObject> near = Place(Vector3P(30, 0, 30));
  calls = 0;
  found = land.NearestObject(complete, false, Vector3P(25, 0, 25), 0, NearestObjectTestCount, &calls, false);
  EXPECT_TRUE(NearestIs(found, near));
  EXPECT_EQ(calls, 1) << "the far square is never visited";

  // A limit keeps the far object out.
  found = land.NearestObject(complete, true, Vector3P(300, 0, 300), 100, nullptr, nullptr, false);
  // From 300,300 the near object is about 382 m away and the far one about 672 m, both beyond the
  // limit of 100. The empty result is still complete, since no list was waiting to be loaded.
  EXPECT_TRUE(NearestIs(found, nullptr));
  EXPECT_TRUE(complete) << "lists of a world held in memory are always ready";
}

TEST_F(NearestObjectTest, TiesGoToTheLaterObjectAndHeightCountsUnlessHorizontal) {
  // This object and the next are both 10 m from the point 100,0,110 but in neighbouring squares,
  // 2,2 and 1,2. The tie therefore depends on the order in which squares are visited.
  Ref<TestObject> first = Place(Vector3P(110, 0, 110));
  Ref<TestObject> second = Place(Vector3P(90, 0, 110));
  // Only 7 m away on the ground but about 30.8 m with its height, so it loses to the pair at 10 m
  // until the search is made horizontal.
  Ref<TestObject> high = Place(Vector3P(100, 30, 103));
  bool complete;
  SoftLink<Object> found = land.NearestObject(complete, false, Vector3P(100, 0, 110), 0, nullptr, nullptr, false);
  EXPECT_TRUE(NearestIs(found, second));
  found = land.NearestObject(complete, false, Vector3P(100, 0, 110), 0, nullptr, nullptr, true);
  EXPECT_TRUE(NearestIs(found, high));
  // Within one square the later object of the list wins as well.
  Ref<TestObject> a = Place(Vector3P(405, 0, 415));
  // Both objects are about 7.07 m from 410,0,410 and share square 8,8, so only their order in the
  // list separates them.
  Ref<TestObject> b = Place(Vector3P(415, 0, 405));
  found = land.NearestObject(complete, false, Vector3P(410, 0, 410), 0, nullptr, nullptr, false);
  EXPECT_TRUE(NearestIs(found, b));
}

TEST_F(NearestObjectTest, OfTypeFiltersByKindExclusionAndSize) {
  // From the point at 100,0,100 this one is 50 m away with a radius of 2, wide is 160 m away with
  // 200, beyond is 210 m away with 500, and the car is 1 m away. The results below follow from
  // these numbers.
  Ref<TestObject> small = Place(Vector3P(150, 0, 100), 2);
  Ref<TestObject> wide = Place(Vector3P(260, 0, 100), 200);
  Ref<TestObject> beyond = Place(Vector3P(310, 0, 100), 500);
  Ref<TestObject> car = Place(Vector3P(101, 0, 100), 50, Object::TypeVehicle);
  const Vector3P point(100, 0, 100);
  EXPECT_TRUE(NearestIs(land.NearestObjectOfType(point, 0, Object::Primary, nullptr), small));
  // Kinds combine as bits. Once vehicles are let in, the car at 1 m beats the stone at 50 m.
  EXPECT_TRUE(NearestIs(land.NearestObjectOfType(point, 0, Object::TypeVehicle | Object::Primary, nullptr), car));
  EXPECT_TRUE(NearestIs(land.NearestObjectOfType(point, 0, Object::Primary, small), wide));
  // -1: 200 m, and only objects whose radius reaches the point.
  EXPECT_TRUE(NearestIs(land.NearestObjectOfType(point, -1, Object::Primary, nullptr), wide));
  // With a plain limit the radius does not help: wide is 160 m away, past the limit of 100, and
  // small is excluded.
  EXPECT_TRUE(NearestIs(land.NearestObjectOfType(point, 100, Object::Primary, small), nullptr));
  NearestObjectQuery query;
  query.point = point;
  query.maxDistance = -1;
  query.typeMask = Object::Primary;
  // Nothing is left once wide is excluded: small does not reach the point, beyond is more than 200
  // m away, and the car is of another kind.
  query.exclude = wide;
  EXPECT_TRUE(NearestIs(land.NearestObjectOfType(query), nullptr));
}

// ---- map-object handles ----

class StoredMapLandscape : public Landscape {
public:
  using Landscape::Landscape;
  // Claims stored objects for square 1,2, where the test puts no list, so that Check has a list to
  // find missing.
  bool HasStoredMapObjects(int x, int z) const override { return x == 1 && z == 2; }
};

// The caller hands the new list to the landscape, which destroys it when its last use ends.
MapObjectListFull *MapObjectsTestList(int count) {
  auto *list = new MapObjectListFull();
  for (int i = 0; i < count; ++i) list->Add(MapObject::New(MapTree));
  return list;
}

TEST(MapObjectHandles, TheLastUseDestroysTheListAndEmptiesTheCell) {
  banktest::FrameLines lines;
  SquareListScope<> scope;
  Landscape &land = *scope.land;
  lines.lines.clear();
  land.SetMapObjectList(3, 4, MapObjectsTestList(2));
  {
    // The handle takes a use when it is made. The copy and the assignment add one each, which
    // gives the 3 checked below.
    MapObjectListUsed a(&land, 3, 4, true);
    EXPECT_TRUE(a.IsCounted());
    MapObjectListUsed b(a);
    MapObjectListUsed c;
    c = b;
    EXPECT_EQ(land.GetMapObjectList(3, 4)->GetUsed(), 3);
    // Made without a use, so replacing it with an empty handle takes nothing from the count.
    MapObjectListUsed look(&land, 3, 4, false);
    look = MapObjectListUsed();
    a.Release();
    b.Release();
    // Only the use held by c is left, and it keeps the list and both its objects alive. When the
    // block ends, a and b are destroyed after their release and must not give back a use twice.
    EXPECT_EQ(land.GetMapObjectList(3, 4)->Size(), 2);
  }
  EXPECT_EQ(land.GetMapObjectList(3, 4), nullptr);
  EXPECT_FALSE(lines.Has("Assertion failed"));
}

TEST(MapObjectHandles, RectanglesTakeEveryListAndCheckThem) {
  banktest::FrameLines lines;
  SquareListScope<StoredMapLandscape> scope;
  Landscape &land = *scope.land;
  lines.lines.clear();
  land.SetMapObjectList(0, 0, MapObjectsTestList(1));
  land.SetMapObjectList(1, 1, MapObjectsTestList(1));
  land.SetMapObjectList(5, 5, MapObjectsTestList(1));
  {
    // The upper bounds are exclusive, so this covers squares 0,0 to 1,1 and takes one use on each
    // list there.
    MapObjectListRect rect(&land, 0, 0, 2, 2, true);
    EXPECT_TRUE(rect.Check(0));
    EXPECT_TRUE(lines.lines.empty()) << lines.lines[0];
    // Check(n) asks for more than n uses on each list. One use satisfies Check(0), but Check(1)
    // wants two and names both squares.
    EXPECT_FALSE(rect.Check(1));
    EXPECT_EQ(lines.Count("error: 0,0: ref count below 2"), 1);
    EXPECT_EQ(lines.Count("error: 1,1: ref count below 2"), 1);

    // One row more brings in square 1,2, which has stored objects but no list, and that is what
    // Check reports. This rectangle takes no uses, so the counts below come from rect and copy
    // alone.
    MapObjectListRect wider(&land, 0, 0, 2, 3, false);
    lines.lines.clear();
    EXPECT_FALSE(wider.Check(0));
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"error: 1,2: list was not loaded"}));

    MapObjectListRect copy;
    // Assigning a counted rectangle adds a use to each list, so the lists survive the release of
    // rect until copy goes at the end of the block.
    copy = rect;
    EXPECT_EQ(land.GetMapObjectList(1, 1)->GetUsed(), 2);
    rect.Release();
    EXPECT_EQ(rect.GetLandscape(), nullptr);
    EXPECT_EQ(land.GetMapObjectList(1, 1)->GetUsed(), 1);
  }
  EXPECT_EQ(land.GetMapObjectList(0, 0), nullptr);
  EXPECT_EQ(land.GetMapObjectList(1, 1), nullptr);
  EXPECT_NE(land.GetMapObjectList(5, 5), nullptr) << "outside the rectangle";
}

} // namespace

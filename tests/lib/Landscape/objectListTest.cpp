// Object lists of land squares: bounds and counters as objects come and go,
// the drawing order with its groups of one model, the memory figure, the
// release of a dropped list's static objects, and the helpers over lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace {

using objlisttest::Cube;
using objlisttest::Model;
using objlisttest::TestEntity;
using objlisttest::TestObject;

// Lists without a landscape: squares of the default 50 m, centre height 0.
class ObjectListTest : public ::testing::Test {
protected:
  // TearDown runs before the members are destroyed, so the cached shapes are dropped while the
  // dummy engine still exists.
  void TearDown() override { GShapes().ClearCache(); }
  banktest::DummyEngineScope scope;
  banktest::FrameLines lines;
};

// A frame turned by the angle, in radians, about the vertical axis. It has no scale, so radii and
// lengths stay as the model has them.
Matrix4P ObjectListTestFrame(float angle, const Vector3P &position) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Matrix4P(Matrix3P(Vector3P(c, 0, -s), Vector3P(0, 1, 0), Vector3P(s, 0, c)), position);
}

// ---- bounds and counters ----

TEST_F(ObjectListTest, FirstStaticObjectGivesTheBoxOfItsTransformedModelBox) {
  ObjectListFull list(2, 3);
  // The centre is the middle of the square: (2 + 0.5) * 50 = 125 and (3 + 0.5) * 50 = 175.
  EXPECT_EQ(list.GetBSphereCenter(), Vector3P(125, 0, 175));
  Ref<LODShapeWithShadow> shape = Model("house.p3d", 3, Vector3P(-1, 0, -2), Vector3P(1, 4, 2));
  Ref<TestObject> object = new TestObject(shape, ObjectId::Static(2, 3, 0));
  // The object lies about 22 m from the centre; with its radius of 3 it stays inside 50 m, so the
  // list's radius keeps its lower limit.
  const Matrix4P frame = ObjectListTestFrame(0.5f, Vector3P(110, 7, 160));
  object->SetTransform(frame);
  list.Add(object);

  // The turn makes different corners extreme on different axes, so the expected box is taken over
  // the eight transformed corners, starting from an inverted box that any point replaces.
  Vector3P min(1e30f, 1e30f, 1e30f), max(-1e30f, -1e30f, -1e30f);
  for (float x : {-1.0f, 1.0f})
    for (float y : {0.0f, 4.0f})
      for (float z : {-2.0f, 2.0f}) {
        Vector3P w = frame.FastTransform(Vector3P(x, y, z));
        for (int a = 0; a < 3; ++a) min[a] = std::min(min[a], w[a]), max[a] = std::max(max[a], w[a]);
      }
  EXPECT_EQ(list.GetBMin(), min);
  EXPECT_EQ(list.GetBMax(), max);
  // The land grid, or more when the object reaches beyond it.
  EXPECT_EQ(list.GetBSphereRadius(), 50.0f);
  EXPECT_EQ(list.GetMaxDrawSize(), object->GetVisualSize2());

  Ref<TestObject> far = new TestObject(shape, ObjectId::Static(2, 3, 1));
  // The centre of this object is 60 m away and its radius is 3, which gives 63 and exceeds the
  // grid's 50. Its unturned box ends 2 m beyond z = 235, at 237.
  far->SetPosition(Vector3P(125, 0, 175 + 60));
  list.Add(far);
  EXPECT_FLOAT_EQ(list.GetBSphereRadius(), 63.0f);
  EXPECT_EQ(list.GetBMax().Z(), 237.0f);
}

TEST_F(ObjectListTest, RoadwayNeedsARoadwayLevelAndARadiusAboveTwentyCentimetres) {
  struct Case {
    float radius, scale;
    bool roadwayLevel, counted;
  } cases[] = {
      {0.2f, 1, true, false}, {0.21f, 1, true, true}, {5, 1, false, false}, {0.15f, 2, true, true},
  };
  // The test is on the scaled radius and is strict: 0.2 is not enough, while 0.15 at scale 2 gives
  // 0.3 and counts. A large radius without a roadway level does not help.
  for (const Case &c : cases) {
    ObjectListFull list(0, 0);
    Ref<TestObject> object =
        new TestObject(Model("road.p3d", c.radius, VZero, VZero, c.roadwayLevel), ObjectId::Static(0, 0, 0));
    // Set before Add, because the list decides at that moment whether the object counts as a
    // roadway.
    object->SetScale(c.scale);
    list.Add(object);
    EXPECT_EQ(ObjectHasRoadway(object), c.counted) << c.radius << " " << c.scale;
    EXPECT_EQ(list.GetRoadwayCount(), c.counted ? 1 : 0) << c.radius;
    // Remove has to take back just what Add counted; an object that was not counted must not push
    // the counter below 0.
    list.Remove(0);
    EXPECT_EQ(list.GetRoadwayCount(), 0) << c.radius;
  }
}

TEST_F(ObjectListTest, DynamicObjectsAreCountedAndBulkAddsLeaveTheBounds) {
  ObjectListFull list(0, 0);
  Ref<LODShapeWithShadow> shape = Cube("box.p3d", 1);
  Ref<TestObject> dynamic = new TestObject(shape, ObjectId::Vehicle(4), Object::TypeVehicle);
  dynamic->SetStatic(false);
  dynamic->SetPosition(Vector3P(10, 0, 10));
  list.Add(dynamic);
  EXPECT_EQ(list.GetNonStaticCount(), 1);
  // A minimum above the maximum marks bounds that hold nothing yet.
  EXPECT_GT(list.GetBMin().X(), list.GetBMax().X()) << "a dynamic object is no part of the bounds";

  Ref<TestObject> bulk = new TestObject(shape, ObjectId::Static(0, 0, 1));
  bulk->SetPosition(Vector3P(30, 0, 30));
  // The flag marks a bulk add: the object is filed, but the bounds and the largest draw size wait
  // for RecalculateBounds.
  list.Add(bulk, true);
  EXPECT_EQ(list.GetNonStaticCount(), 1);
  EXPECT_GT(list.GetBMin().X(), list.GetBMax().X());
  EXPECT_EQ(list.GetMaxDrawSize(), 0.0f);

  // This also sorts the list, so the static object added second comes first. The box is 30 plus
  // and minus 1; the dynamic object at 10 adds nothing to it.
  list.RecalculateBounds();
  EXPECT_EQ(list.GetBMin(), Vector3P(29, -1, 29));
  EXPECT_EQ(list.GetBMax(), Vector3P(31, 1, 31));
  EXPECT_EQ(list[0], bulk.GetRef()) << "static ids first";

  // After the sort, index 1 is the dynamic object.
  list.Remove(1);
  EXPECT_EQ(list.GetNonStaticCount(), 0);
}

TEST_F(ObjectListTest, RemovingAStaticObjectShrinksTheBounds) {
  ObjectListFull list(0, 0);
  Ref<LODShapeWithShadow> shape = Cube("box.p3d", 1);
  Ref<TestObject> near = new TestObject(shape, ObjectId::Static(0, 0, 0));
  near->SetPosition(Vector3P(10, 0, 10));
  Ref<TestObject> far = new TestObject(shape, ObjectId::Static(0, 0, 1));
  far->SetPosition(Vector3P(40, 0, 40));
  list.Add(near);
  list.Add(far);
  EXPECT_EQ(list.GetBMax().X(), 41.0f);
  // Remove takes an index, so the object is looked up first. Its edge at 40 + 1 goes, and the
  // bounds are computed again from the one that stays, at 10 + 1.
  list.Remove(list.Objects().Find(far));
  EXPECT_EQ(list.GetBMax().X(), 11.0f);
  EXPECT_EQ(list.Size(), 1);
}

TEST_F(ObjectListTest, ADynamicObjectInsideTheGroupsIsACheckFailure) {
  ObjectListFull list(0, 0);
  Ref<TestObject> object = new TestObject(Cube("box.p3d", 1), ObjectId::Static(0, 0, 0));
  list.Add(object);
  // The groups are built here and cover only static objects, so a single static object makes one
  // group.
  list.RecalculateBounds();
  ASSERT_EQ(list.NGroups(), 1);
  // The object turns dynamic while it lies in a group, which breaks the rule that the group range
  // is static. The counter is raised by hand to match the flag, so that Remove brings it back to 0
  // and not to -1.
  object->SetStatic(false);
  list.AddNonStatic(1);
  list.Remove(0);
  // The failed check is logged and Remove still carries on: the object leaves, and its group goes
  // with it.
  EXPECT_TRUE(lines.Has("Lib/landscape(1268) : Assertion failed 'isStatic'"));
  EXPECT_EQ(list.GetNonStaticCount(), 0);
  EXPECT_EQ(list.NGroups(), 0);
}

TEST_F(ObjectListTest, ClearResetsTheCountersAndRecountsAfterwards) {
  ObjectListFull list(0, 0);
  Ref<TestObject> road = new TestObject(Model("road.p3d", 3, VZero, VZero, true), ObjectId::Static(0, 0, 0));
  list.Add(road);
  // The counters are pushed beyond what the objects account for: 5 non-static with none in the
  // list, and 4 roadways with one. Clear must set them to 0, not merely subtract the objects it
  // drops.
  list.AddNonStatic(5);
  list.AddRoadways(3);
  list.Clear();
  EXPECT_EQ(list.Size(), 0);
  EXPECT_EQ(list.GetNonStaticCount(), 0);
  EXPECT_EQ(list.GetRoadwayCount(), 0);
  EXPECT_FALSE(lines.Has("Clear:")) << lines.lines.size();
  // Only the local Ref is left, so the list gave up its own reference.
  EXPECT_EQ(road->RefCounter(), 1);
}

TEST_F(ObjectListTest, MemoryIsTheArrayPlusTheObjectsOwnFigures) {
  ObjectListFull list(0, 0);
  // An empty list has a fixed figure of 32 bytes.
  EXPECT_EQ(list.GetMemoryUsed(), 32);
  Ref<TestObject> a = new TestObject(nullptr, ObjectId::Static(0, 0, 0));
  Ref<TestObject> b = new TestObject(nullptr, ObjectId::Static(0, 0, 1));
  a->memory = 100;
  b->memory = 28;
  list.Add(a);
  list.Add(b);
  // The array counts by its capacity at 4 bytes a slot, not by the number of objects; 128 is the
  // 100 + 28 that the objects report.
  EXPECT_EQ(list.GetMemoryUsed(), 32 + 4 * list.Objects().MaxSize() + 128);
  // Compact cuts the capacity to the two slots in use, so the array part becomes 8.
  list.Compact();
  EXPECT_EQ(list.GetMemoryUsed(), 32 + 8 + 128);
}

TEST_F(ObjectListTest, FirstStaticSquareAndStaticCountReadTheIds) {
  RefArray<Object> objects;
  int x = 0, z = 0;
  // -1, -1 is the answer when there is no static id, both for an empty array and for one with only
  // a vehicle.
  FirstStaticSquare(objects, x, z);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(z, -1);
  objects.Add(new TestObject(nullptr, ObjectId::Vehicle(7), Object::TypeVehicle));
  FirstStaticSquare(objects, x, z);
  EXPECT_EQ(x, -1);
  // Large coordinates and a large object number check that the parts of the id do not run into
  // each other. The vehicle in front is skipped, and the first static id wins over the later (4,
  // 5).
  objects.Add(new TestObject(nullptr, ObjectId::Static(1023, 513, 2047)));
  objects.Add(new TestObject(nullptr, ObjectId::Static(4, 5, 0)));
  FirstStaticSquare(objects, x, z);
  EXPECT_EQ(x, 1023);
  EXPECT_EQ(z, 513);
  EXPECT_EQ(CountStaticMapObjects(objects), 2);
}

TEST_F(ObjectListTest, QueryFilterTestsKindExclusionAndSize) {
  // With the size test on, an object passes while the squared distance is no more than its squared
  // radius: 5 * 5 = 25 passes and 25.1 does not. With the test off the distance is ignored.
  Ref<TestObject> tree = new TestObject(Model("tree.p3d", 5, VZero, VZero), ObjectId::Static(0, 0, 0));
  // Without a model the radius counts as 0, so under the size test this object passes only at
  // distance 0.
  Ref<TestObject> car = new TestObject(nullptr, ObjectId::Vehicle(1), Object::TypeVehicle);
  struct Case {
    const Object *object;
    int mask;
    const Object *exclude;
    bool sizeTest;
    float distance2;
    bool accepted;
  } cases[] = {
      {nullptr, 0xFF, nullptr, false, 0, false},
      {tree, Object::Primary, nullptr, false, 1e6f, true},
      {tree, Object::TypeVehicle, nullptr, false, 0, false},
      {tree, Object::Primary, tree, false, 0, false},
      {tree, Object::Primary, nullptr, true, 25, true},
      {tree, Object::Primary, nullptr, true, 25.1f, false},
      {car, Object::TypeVehicle, tree, true, 0, true},
      {car, Object::TypeVehicle, nullptr, true, 0.1f, false},
  };
  for (const Case &c : cases) {
    ObjectTypeFilter filter{c.mask, c.exclude, c.sizeTest};
    EXPECT_EQ(ObjectQueryFilter(c.object, c.distance2, &filter), c.accepted)
        << c.mask << " " << c.sizeTest << " " << c.distance2;
  }
}

// ---- order and groups ----

TEST_F(ObjectListTest, DrawingOrderPutsStaticLargeAndEqualModelsTogether) {
  Ref<LODShapeWithShadow> big = Cube("big.p3d", 4), mid1 = Cube("mid1.p3d", 2), mid2 = Cube("mid2.p3d", 2);
  Ref<LODShapeWithShadow> huge = Cube("huge.p3d", 10);
  ObjectListFull list(0, 0);
  std::vector<Ref<TestObject>> objects = {
      new TestObject(mid2, ObjectId::Static(0, 0, 0)), new TestObject(huge, ObjectId::Vehicle(1), Object::TypeVehicle),
      new TestObject(mid1, ObjectId::Static(0, 0, 1)), new TestObject(big, ObjectId::Static(0, 0, 2)),
      new TestObject(mid2, ObjectId::Static(0, 0, 3)), new TestObject(big, ObjectId::Static(0, 0, 4)),
  };
  // The largest model belongs to the dynamic object, so an order by size alone would wrongly put
  // it first.
  objects[1]->SetStatic(false);
  objects[5]->SetScale(1.5f); // a larger draw size within the run of its model
  for (const Ref<TestObject> &o : objects) list.Add(o);
  list.RecalculateBounds();

  ASSERT_EQ(list.Size(), 6);
  // mid1 and mid2 have the same draw size, so the address of the model settles their order. That
  // depends on the allocation, and the expected order is worked out here; std::less gives a
  // defined order for unrelated pointers.
  const LODShapeWithShadow *first = std::less<const void *>()(mid1.GetRef(), mid2.GetRef()) ? mid1 : mid2;
  const LODShapeWithShadow *second = first == mid1.GetRef() ? mid2 : mid1;
  // One object uses mid1 and two use mid2, so the length of the first run depends on which comes
  // first.
  const int firstCount = first == mid1.GetRef() ? 1 : 2;
  EXPECT_EQ(list[0]->GetShape(), big.GetRef());
  EXPECT_EQ(list[1]->GetShape(), big.GetRef());
  for (int i = 2; i < 2 + firstCount; ++i) EXPECT_EQ(list[i]->GetShape(), first) << i;
  for (int i = 2 + firstCount; i < 5; ++i) EXPECT_EQ(list[i]->GetShape(), second) << i;
  EXPECT_EQ(list[5], objects[1].GetRef()) << "the dynamic object comes last despite its size";

  // A group stores only its exclusive end and begins where the previous one ends. The last ends at
  // 5, not 6, because the dynamic object belongs to no group.
  ASSERT_EQ(list.NGroups(), 3);
  EXPECT_EQ(list.GetGroup(0).end, 2);
  EXPECT_EQ(list.GetGroup(0).maxDrawSize, objects[5]->GetVisualSize2());
  EXPECT_EQ(list.GetGroup(1).end, 2 + firstCount);
  EXPECT_EQ(list.GetGroup(1).maxDrawSize, 4.0f);
  EXPECT_EQ(list.GetGroup(2).end, 5);
  // The list's figure leaves out the dynamic object too, although its cube of half size 10 is
  // larger.
  EXPECT_EQ(list.GetMaxDrawSize(), objects[5]->GetVisualSize2());
}

TEST_F(ObjectListTest, LongListsComeOutInDrawingOrder) {
  std::vector<Ref<LODShapeWithShadow>> shapes;
  for (int i = 0; i < 7; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%d.p3d", i);
    // Half sizes repeat after four models, so m0 and m4, m1 and m5, and m2 and m6 tie in size and
    // must still be kept apart by model.
    shapes.push_back(Cube(name, 1.0f + float(i % 4)));
  }
  ObjectListFull list(0, 0);
  for (int i = 0; i < 300; ++i) {
    // Each fifth object is a vehicle, which leaves 240 static ones; the factor 13 spreads the
    // objects over the seven models.
    const bool isStatic = (i * 7) % 5 != 0;
    const ObjectId id = isStatic ? ObjectId::Static(0, 0, i) : ObjectId::Vehicle(i);
    list.Add(new TestObject(shapes[(i * 13) % 7], id, isStatic ? Object::Primary : Object::TypeVehicle));
  }
  list.RecalculateBounds();
  // Stops at the first pair out of order, so a bad sort does not flood the output.
  for (int i = 1; i < list.Size(); ++i) ASSERT_LE(CompareForDrawing(list[i - 1], list[i]), 0) << i;
  int end = 0;
  for (int g = 0; g < list.NGroups(); ++g) {
    const int begin = end;
    // Each group begins at the end of the one before, so the ranges leave no gaps, and the last
    // must end at the count of static objects.
    end = list.GetGroup(g).end;
    for (int i = begin; i < end; ++i) EXPECT_EQ(list[i]->GetShape(), list[begin]->GetShape());
  }
  EXPECT_EQ(end, CountStaticMapObjects(list.Objects()));
  // One group for each model: models of equal size do not share a group, and no model is split
  // over two.
  EXPECT_EQ(list.NGroups(), 7);
}

// ---- release of a dropped list ----

class ObjectListReleaseTest : public ::testing::Test {
protected:
  // The release looks for objects still in the world's simulation lists, so it needs GWorld. The
  // destructor clears the pointer before the world member is destroyed.
  ObjectListReleaseTest() { GWorld = &world; }
  ~ObjectListReleaseTest() override { GWorld = nullptr; }
  void TearDown() override {
    // The world's list holds references to entities, so it is emptied before the shapes and the
    // engine go.
    world.SlowVehicles().Clear();
    GShapes().ClearCache();
  }
  banktest::DummyEngineScope scope;
  banktest::FrameLines lines;
  World world;
};

TEST_F(ObjectListReleaseTest, StaticObjectsGoAndOthersStay) {
  ObjectListFull list(3, 4);
  Ref<LODShapeWithShadow> shape = Cube("rock.p3d", 1);
  list.Add(new TestObject(shape, ObjectId::Static(3, 4, 0)));
  list.Add(new TestObject(shape, ObjectId::Static(3, 4, 1), Object::Network));
  // The car also has a second reference and the same model as the others. The single RefCount
  // error expected below shows that objects which stay are not checked.
  Ref<TestObject> car = new TestObject(shape, ObjectId::Vehicle(2), Object::TypeVehicle);
  car->SetStatic(false);
  list.Add(car);
  // The list and this Ref make a count of 2, which is logged but does not stop the release: the
  // object leaves the list and lives on through the Ref.
  Ref<TestObject> held = new TestObject(shape, ObjectId::Static(3, 4, 2));
  held->SetDestroyPhase(255);
  list.Add(held);
  int x = 0, z = 0;
  list.DoRelease(x, z);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(z, 4);
  ASSERT_EQ(list.Size(), 1);
  EXPECT_EQ(list[0], car.GetRef());
  EXPECT_EQ(list.GetUsed(), 0);
  EXPECT_EQ(lines.Count("error: Error: DoRelease - RefCount of 1: rock.p3d at 3,4 is 2"), 1);
  EXPECT_EQ(lines.Count("report: Warning: Object 1: rock.p3d released while destroyed"), 1);
  EXPECT_FALSE(lines.Has("Assertion failed"));
}

TEST_F(ObjectListReleaseTest, AnEntityStillSimulatedStopsTheRelease) {
  ObjectListFull list(1, 2);
  Ref<LODShapeWithShadow> shape = Cube("mill.p3d", 1);
  list.Add(new TestObject(shape, ObjectId::Static(1, 2, 0)));
  Ref<TestEntity> mill = new TestEntity(shape, nullptr, ObjectId::Static(1, 2, 1));
  // A map entity is made primary by the landscape that files it.
  mill->SetKind(Object::Primary);
  list.Add(mill);
  // The third reference, after those of the list and the local Ref. Unlike a plain extra
  // reference, being in a simulation list blocks the release.
  world.SlowVehicles().Add(Ref<Object>(mill.GetRef()));
  // Starting values other than -1 show that DoRelease writes the outputs when it gives up as well.
  int x = 7, z = 7;
  list.DoRelease(x, z);
  // The plain object at index 0 stays too, although nothing else holds it: a blocked release
  // removes nothing.
  EXPECT_EQ(list.Size(), 2);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(z, -1);
  EXPECT_EQ(list.GetUsed(), 0);
  EXPECT_EQ(lines.Count("error: Error: DoRelease - RefCount of 1: mill.p3d at 1,2 is 3"), 1);
  EXPECT_EQ(lines.Count("error: Error: Releasing vehicle 1: mill.p3d at 1,2"), 1);
  EXPECT_EQ(lines.Count("error: Lib/landscape(1345) : Assertion failed '!error'"), 1);
}

TEST_F(ObjectListReleaseTest, WithoutAWorldReferencedObjectsGoSilently) {
  // Without a world the reference check is left out, so the object with a count of 2 leaves
  // without the error that the same state logs in the test with a world.
  GWorld = nullptr;
  ObjectListFull list(0, 0);
  Ref<TestObject> held = new TestObject(nullptr, ObjectId::Static(0, 0, 0));
  list.Add(held);
  int x, z;
  list.DoRelease(x, z);
  EXPECT_EQ(list.Size(), 0);
  EXPECT_TRUE(lines.lines.empty());
}

} // namespace

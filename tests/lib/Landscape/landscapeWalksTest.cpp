// Rectangle arithmetic and the rectangle walk's predicate, the orientation
// of three points, the distance-level table, and the reset of the
// non-static object ids of the landscape's squares.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/Landscape/landscapeWalks.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace {

// An object that records the order in which time skips reach it.
class TimeSkipRecordingObject : public objlisttest::TestObject {
public:
  // The list is held by reference, so it must outlive the calls that reach the object. The object
  // has no model; only its address and id matter here.
  TimeSkipRecordingObject(ObjectId id, std::vector<const Object *> &order)
      : TestObject(nullptr, id), _order(order) {}
  void OnTimeSkipped() override { _order.push_back(this); }

private:
  std::vector<const Object *> &_order;
};

// Rectangle a ends at x 4 and b begins at x 6, so nothing is shared. With c the result takes the
// larger starts (2, 2) and the smaller ends (4, 4).
TEST(GridRectangleTest, DisjointRectanglesIntersectEmpty) {
  const GridRectangle a{0, 0, 4, 4}, b{6, 1, 9, 3}, c{2, 2, 8, 8};
  EXPECT_TRUE(a.Intersect(b).IsEmpty());
  EXPECT_EQ(a.Intersect(c), (GridRectangle{2, 2, 4, 4}));
}

TEST(RectangleWindowTest, OnlyBlocksWithSquaresInTheWindowOutsideTheExcludedPartAreNew) {
  // The excluded part covers x 0 to 5 over the full depth, so only the columns x 6 and 7 with z 0
  // to 7 are new. Ends are exclusive: a block starting at x 8 is already outside.
  const RectangleWindow walk{{0, 0, 8, 8}, {0, 0, 6, 8}};
  struct Case {
    const char *name;
    int x, z, width, height;
    bool isNew;
  };
  const Case cases[] = {
      {"inside the excluded rectangle", 0, 0, 4, 4, false},
      {"overlapping the window only outside it", 4, 4, 8, 8, true},
      {"outside the window", 8, 0, 4, 4, false},
      {"a single new square", 6, 7, 1, 1, true},
  };
  for (const Case &c : cases) EXPECT_EQ(walk.IsNew(c.x, c.z, c.width, c.height), c.isNew) << c.name;
}

TEST(OrientationSignTest, SignOfTheTurn) {
  EXPECT_EQ(OrientationSign(0, 0, 1, 1, 2, 2), 0);
  // The sign is that of the cross product of the two legs. Here the legs are (0, -1) and (1, 0),
  // giving 0 * 0 - (-1) * 1 = 1; the mirrored path on the next line gives -1.
  EXPECT_EQ(OrientationSign(0, 1, 0, 0, 1, 0), 1);
  EXPECT_EQ(OrientationSign(1, 0, 0, 0, 0, 1), -1);
}

TEST(DistanceLevelsTest, LevelsDoubleTheSquaredDistanceFromTenMetres) {
  ASSERT_EQ(GDistanceLevels.Count(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(GDistanceLevels.Level2(i), 100.0f * std::ldexp(1.0f, i)) << i;
  struct Case {
    float distance2;
    int level;
  };
  // 150 m^2 lies 0.585 levels past level 0; squared distances at or below
  // 1e-20 all take ln 1e-20.
  const Case cases[] = {{100, 0}, {150, 1}, {400, 2}, {float(100 * std::pow(2.0, 19.4)), 19}, {0, -73}, {1e-30f, -73}};
  // The level is log2(distance2 / 100) rounded to the nearest whole number, so 19.4 gives 19. The
  // floor of 1e-20 keeps the logarithm finite at 0: log2(1e-22) is about -73.08, hence -73.
  for (const Case &c : cases) EXPECT_EQ(GDistanceLevels.LevelOf2(c.distance2), c.level) << c.distance2;
}

TEST(ResetNonStaticIdsTest, DynamicObjectsLoseTheirIdsAndTheNextIdGoesBack) {
  objlisttest::SquareListScope<> scope;
  Ref<objlisttest::TestObject> rock = new objlisttest::TestObject(nullptr, ObjectId::Static(1, 1, 0));
  Ref<objlisttest::TestObject> road = new objlisttest::TestObject(nullptr, ObjectId::Static(1, 1, 1), Object::Network);
  Ref<objlisttest::TestObject> car = new objlisttest::TestObject(nullptr, ObjectId::Vehicle(7), Object::TypeVehicle);
  car->SetStatic(false);
  for (Object *object : {static_cast<Object *>(rock), static_cast<Object *>(road), static_cast<Object *>(car)})
    scope.List(1, 1).Add(object);
  const ObjectId primary = scope.land->GetPrimaryObjectId();
  // Moves the last id 40 past the primary one, so that the reset has something to take back.
  scope.land->SetLastObjectId(ObjectId(primary.Encode() + 40));
  scope.land->ResetNonStaticIds();
  EXPECT_EQ(car->GetObjectIdRaw().Encode(), ObjectId::Vehicle(-1).Encode());
  EXPECT_EQ(rock->GetObjectIdRaw().Encode(), ObjectId::Static(1, 1, 0).Encode());
  EXPECT_EQ(road->GetObjectIdRaw().Encode(), ObjectId::Static(1, 1, 1).Encode());
  EXPECT_EQ(scope.land->GetLastObjectId().Encode(), primary.Encode());
}

TEST(NotifyObjectsTimeSkippedTest, EveryListedObjectOnceSquaresXOuter) {
  objlisttest::SquareListScope<> scope;
  std::vector<const Object *> order;
  // Filed in an order unlike the walk: (2, 0) comes after (1, 5).
  const int squares[][2] = {{2, 0}, {1, 5}, {1, 5}, {0, 9}};
  std::vector<Ref<Object>> objects;
  for (int i = 0; i < 4; ++i) {
    const int x = squares[i][0], z = squares[i][1];
    // The index goes into the id, so the two objects that share square (1, 5) still differ.
    objects.push_back(new TimeSkipRecordingObject(ObjectId::Static(x, z, i), order));
    scope.List(x, z).Add(objects.back().GetRef());
  }
  scope.land->NotifyObjectsTimeSkipped();
  // x 0 comes first, then the two of x 1 in the order they were added, then x 2. A walk with z
  // outside would start with objects[0], whose z is 0.
  const std::vector<const Object *> expected = {objects[3].GetRef(), objects[1].GetRef(), objects[2].GetRef(),
                                                objects[0].GetRef()};
  EXPECT_EQ(order, expected);
}

} // namespace

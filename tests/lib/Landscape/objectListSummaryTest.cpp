// The per-square summaries of the object lists that the line of sight
// reads in place of the lists: after every kind of change to a list or to
// the grid that holds the lists, each summary holds exactly what its list
// holds, and a fire line across the squares answers as the lists say.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace {

using objlisttest::SummariesMatchLists;
using objlisttest::TestObject;

// An object that any line it is asked about crosses.
class BlockingObject : public TestObject {
public:
  BlockingObject(ObjectId id, uint8_t kind) : TestObject(objlisttest::Cube("crate", 1.0f), id, kind) {}
  void Intersect(CollisionBuffer &results, const Vector3P &from, const Vector3P &to, float radius, int type,
                 int hierLevel) override {
    results.Append().dirOut = Vector3P(0, 0, 1);
  }
};

// 8 x 8 squares of 50 m on flat ground; the fire line runs along z = 210
// (square row 4) from x = 10 to x = 390, 1 m up.
class ObjectListSummaryTest : public ::testing::Test {
protected:
  ObjectListSummaryTest() : scope(8) { LandscapeTestAccess::SetSeaLevel(land(), -100); }
  Landscape &land() { return *scope.land; }

  // A static object of square (x, z) at the position, not yet filed.
  Ref<BlockingObject> Static(int x, int z, const Vector3P &position) {
    Ref<BlockingObject> object = new BlockingObject(ObjectId::Static(x, z, next++), Object::Primary);
    object->SetPosition(position);
    return object;
  }
  // A non-static vehicle at the position, not yet filed.
  Ref<BlockingObject> Vehicle(const Vector3P &position) {
    Ref<BlockingObject> object = new BlockingObject(ObjectId::Vehicle(next++), Object::TypeVehicle);
    object->SetStatic(false);
    object->SetPosition(position);
    return object;
  }
  float FireLine() {
    return land().Visible(Vector3P(10, 1, 210), Vector3P(390, 1, 210), 0.1f, nullptr, nullptr, IntersectFire);
  }

  objlisttest::SquareListScope<> scope;
  int next = 1;
  std::vector<Ref<BlockingObject>> keep;
};

TEST_F(ObjectListSummaryTest, EverySummaryFollowsItsListThroughEveryKindOfChange) {
  // Off the line: (75, 1, 150) lies in square (1, 3), (175, 1, 250) in (3, 5)
  // and (225, 1, 180) in (4, 3). On the line: square (3, 4) and (5, 4).
  const Vector3P off(175, 1, 240), on(175, 1, 210), farOn(275, 1, 210);
  BlockingObject *wall = nullptr;
  BlockingObject *car = nullptr;
  struct Step {
    const char *what;
    std::function<void()> change;
    float fire; // what the fire line answers afterwards
  };
  const Step steps[] = {
      {"a static object off the line makes a list", [&] {
         keep.push_back(Static(3, 4, off));
         wall = keep.back();
         land().AddObjectToSquare(wall, 3, 4);
       }, 1},
      {"moved onto the line within its square, its bounds follow", [&] { land().MoveObjectPosition(wall, on); }, 0},
      {"moved off again", [&] { land().MoveObjectPosition(wall, off); }, 1},
      {"a vehicle on the line in a square whose static box it misses", [&] {
         keep.push_back(Vehicle(on));
         car = keep.back();
         land().AddObjectToSquare(car, 3, 4);
       }, 0},
      {"the vehicle moves to another square on the line", [&] { land().MoveObjectPosition(car, farOn); }, 0},
      {"the vehicle leaves the line for a new square", [&] { land().MoveObjectPosition(car, Vector3P(225, 1, 180)); },
       1},
      {"the vehicle is taken out of the map's lists", [&] { land().RemoveObject(car); }, 1},
      {"a bulk add leaves the bounds as they were", [&] {
         keep.push_back(Static(5, 4, farOn));
         land().AddObjectToSquare(keep.back(), 5, 4, true);
       }, 1},
      {"the bounds are recalculated", [&] { land().RecalculateAllBounds(); }, 0},
      {"the list is cleared", [&] { land().GetObjectList(5, 4)->Clear(); }, 1},
      {"the first object of an empty list starts the bounds", [&] {
         ObjectListFull &list = *land().GetObjectList(5, 4);
         keep.push_back(Static(5, 4, farOn));
         list.Add(keep.back(), true);
         list.ResetBoundsFor(keep.back());
       }, 0},
      {"removed by its index, the bounds shrink", [&] { land().GetObjectList(5, 4)->Remove(0); }, 1},
      {"bounds extended by an object not in the list", [&] {
         keep.push_back(Static(5, 4, farOn));
         land().GetObjectList(5, 4)->ExtendBounds(keep.back());
       }, 1}, // the box is touched, but no listed object is on the line
      {"a non-static count added by hand", [&] { land().GetObjectList(1, 3)->AddNonStatic(1); }, 1},
      {"the last object of a square leaves and its list goes", [&] { land().RemoveObject(wall); }, 1},
      {"the list of an empty square is deleted", [&] { land().DeleteObjectList(5, 4); }, 1},
      {"a static object on the line through the map", [&] {
         keep.push_back(Static(3, 4, on));
         land().AddObject(keep.back());
       }, 0},
      {"the objects are brought back to their static state", [&] { land().ResetObjects(); }, 0},
      {"new dimensions drop every list", [&] {
         ASSERT_TRUE(land().SetDimensions(8, 8, 8, 8, Landscape::DefaultLandGrid));
       }, 1},
  };
  // A list off the line that the later steps change by hand.
  keep.push_back(Static(1, 3, Vector3P(75, 1, 150)));
  land().AddObjectToSquare(keep.back(), 1, 3);
  ASSERT_TRUE(SummariesMatchLists(land()));
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_TRUE(SummariesMatchLists(land()));
    EXPECT_EQ(FireLine(), step.fire);
  }
}

TEST_F(ObjectListSummaryTest, SquaresWithoutListsAndOutsideTheMapHaveNone) {
  EXPECT_EQ(land().GetObjectListSummary(2, 2).size, -1);
  EXPECT_EQ(land().GetObjectListSummary(-1, 0).size, -1);
  EXPECT_EQ(land().GetObjectListSummary(0, 8).size, -1);
  land().AddObjectToSquare(Static(2, 2, Vector3P(125, 1, 125)), 2, 2);
  EXPECT_EQ(land().GetObjectListSummary(2, 2).size, 1);
  EXPECT_TRUE(SummariesMatchLists(land()));
}

TEST_F(ObjectListSummaryTest, AListDestroyedInItsGridLeavesItsSquareWithoutOne) {
  // The grids destroy their lists in place when the landscape starts over;
  // no summary may outlive its list.
  land().AddObjectToSquare(Static(6, 6, Vector3P(325, 1, 325)), 6, 6);
  land().AddObjectToSquare(Vehicle(Vector3P(20, 1, 20)), 0, 0);
  land().InitWorld(*(Pars() >> "CfgWorlds" >> "DefaultWorld"));
  EXPECT_EQ(land().GetObjectList(6, 6), nullptr);
  EXPECT_EQ(land().GetObjectListSummary(6, 6).size, -1);
  EXPECT_EQ(land().GetObjectListSummary(0, 0).size, -1);
  EXPECT_TRUE(SummariesMatchLists(land()));
}

} // namespace

// Static objects in land squares: filing with its checks, creating,
// removing, moving, replacing and deleting objects, finding them by static
// id and by world-file id, the duplicate-id repair, the links still tracked
// and the soft-link hooks of static objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/World/glob.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

using objlisttest::Cube;
using objlisttest::TestObject;

// An object whose integrity check fails.
class BrokenObject : public TestObject {
public:
  using TestObject::TestObject;
  // It fails on every call, so each check the landscape makes shows up as one line in the log.
  bool CheckIntegrity() const override { return false; }
};

// Most tests compare the whole log, so a case has to leave neither lines nor lists behind for the
// next one.
class LandscapeStaticTest : public ::testing::Test {
protected:
  // Setting up the members may already have logged something; from here on the log holds only what
  // the test causes.
  LandscapeStaticTest() { lines.lines.clear(); }
  // The flag is global, so a value set by one test would otherwise carry over into the next.
  ~LandscapeStaticTest() override { GAppModeFlag = _savedFlag; }

  // A primary object at a position, filed straight into the list of square
  // (x, z) whatever its position says (no checks, no lines).
  Ref<TestObject> Put(ObjectId id, const Vector3P &position, int x, int z, int worldId = 1) {
    // Position, list square and world-file id are independent here, so a test can build an object
    // that lies in the wrong list. The default world id of 1 is shared by every object that does
    // not ask for another.
    Ref<TestObject> object = new TestObject(rock, id);
    object->SetId(worldId);
    object->SetPosition(position);
    scope.List(x, z).Add(object);
    return object;
  }
  // The centre of square (x, z).
  static Vector3P Centre(int x, int z, float y = 0) { return Vector3P(x * 50.0f + 25, y, z * 50.0f + 25); }
  // A square without a list gives -1 and an emptied list gives 0; several tests depend on telling
  // the two apart.
  int ListSize(int x, int z) const {
    const ObjectListFull *list = land.GetObjectList(x, z);
    return list ? list->Size() : -1;
  }
  // Objects are compared by address, so a remade copy with the same ids does not count as held.
  bool Holds(int x, int z, const Object *object) const {
    const ObjectListFull *list = land.GetObjectList(x, z);
    if (!list) return false;
    for (int i = 0; i < list->Size(); ++i)
      if ((*list)[i] == object) return true;
    return false;
  }
  int LinesOfKind(const char *kind) const {
    int n = 0;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the bool adds 1 for each match.
    for (const std::string &line : lines.lines) n += line.rfind(kind, 0) == 0;
    return n;
  }
  // Streamed into failed checks to show the complete log.
  std::string AllLines() const {
    std::string all;
    for (const std::string &line : lines.lines) all += line + "\n";
    return all;
  }

  // Declared ahead of the scope, so it is constructed first and destroyed last and also sees the
  // lines of the landscape's start and end.
  banktest::FrameLines lines;
  objlisttest::SquareListScope<> scope;
  // Bound from the scope, so it has to be declared after it.
  Landscape &land = *scope.land;
  // The half size of 1 reappears in the expected bounds, such as 140 + 1 = 141.
  Ref<LODShapeWithShadow> rock = Cube("data\\rock.p3d", 1);

private:
  // Initialised as the fixture is built, before a test can set the flag.
  uint8_t _savedFlag = GAppModeFlag;
};

// ---- filing ----

TEST_F(LandscapeStaticTest, PositionChecksHaveATolerateAndOpenEdges) {
  // The strings repeat the asserted expressions letter by letter, since the log line quotes the
  // source text of the check.
  const char *minX = "obj->Position().X()>=x*_landGrid-eps || x==0";
  const char *minZ = "obj->Position().Z()>=z*_landGrid-eps || z==0";
  const char *maxX = "obj->Position().X()<=(x+1)*_landGrid+eps || x==_landRange-1";
  const char *maxZ = "obj->Position().Z()<=(z+1)*_landGrid+eps || z==_landRange-1";
  // Squares are 50 wide, so 100 is the edge between squares 1 and 2. The point 100.0005 passes for
  // both, while 99.99 is already too far out for square 2. At 160 a point is beyond the upper edge
  // of square 1.
  struct Case {
    float x, z;
    int squareX, squareZ;
    const char *failed; // null: accepted
  } cases[] = {
      {100.0005f, 25, 1, 0, nullptr}, // within the tolerance of square 1
      {100.0005f, 25, 2, 0, nullptr},
      {-3, 25, 0, 0, nullptr}, // the first square is open to the left
      {900, -7, 15, 0, nullptr}, // the last square is open to the right
      {160, 25, 1, 0, maxX},
      {99.99f, 25, 2, 0, minX},
      {25, 40, 0, 1, minZ},
      {25, 160, 0, 1, maxZ},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
    lines.lines.clear();
    Ref<TestObject> object = new TestObject(rock, ObjectId::Static(c.squareX, c.squareZ, 3));
    object->SetPosition(Vector3P(c.x, 0, c.z));
    // Taken before filing, because the return value is expected to be the object's index in the
    // list, equal to the old size. The -1 of a missing list is raised to 0.
    const int before = ListSize(c.squareX, c.squareZ);
    EXPECT_EQ(land.AddObjectToSquare(object, c.squareX, c.squareZ), std::max(before, 0));
    // Reported or not, the object is filed.
    EXPECT_TRUE(Holds(c.squareX, c.squareZ, object));
    if (c.failed) {
      // One line exactly: the other three edges must not report as well.
      EXPECT_EQ(lines.lines.size(), 1u) << AllLines();
      EXPECT_TRUE(lines.Has(std::string("Assertion failed '") + c.failed + "'")) << AllLines();
    } else {
      EXPECT_TRUE(lines.lines.empty()) << AllLines();
    }
    // Without this, the next case using the same square would start with an object already in its
    // list.
    land.DeleteObjectList(c.squareX, c.squareZ);
  }
}

// The id check applies to primary and network objects and can be switched off by the global flag.
// Vehicles are exempt, and a default id counts as not static. In each case the object is filed,
// reported or not.
TEST_F(LandscapeStaticTest, PrimaryAndRoadObjectsNeedStaticIdsUnlessTheAppModeFlagIsSet) {
  struct Case {
    uint8_t kind;
    ObjectId id;
    uint8_t flag;
    bool reported;
  } cases[] = {
      {Object::Primary, ObjectId::Vehicle(4), 0, true},
      {Object::Network, ObjectId::Vehicle(4), 0, true},
      {Object::Primary, ObjectId(), 0, true},
      {Object::Primary, ObjectId::Static(2, 3, 1), 0, false},
      {Object::TypeVehicle, ObjectId::Vehicle(4), 0, false},
      {Object::Primary, ObjectId::Vehicle(4), 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.kind) * 100 + c.flag);
    lines.lines.clear();
    // Set for this case only; the fixture's destructor puts the original value back.
    GAppModeFlag = c.flag;
    Ref<TestObject> object = new TestObject(rock, c.id, c.kind);
    object->SetPosition(Centre(2, 3));
    land.AddObjectToSquare(object, 2, 3);
    EXPECT_EQ(lines.Has("Assertion failed 'obj->GetObjectId().IsObject()'"), c.reported) << AllLines();
    EXPECT_TRUE(Holds(2, 3, object));
    land.DeleteObjectList(2, 3);
  }
}

TEST_F(LandscapeStaticTest, TheIntegrityCheckRunsBeforeAndAfterFiling) {
  // Id and position both fit square (1, 1), so the two lines counted below can only come from the
  // integrity check.
  Ref<TestObject> object = new BrokenObject(rock, ObjectId::Static(1, 1, 0));
  object->SetPosition(Centre(1, 1));
  land.AddObjectToSquare(object, 1, 1, true);
  EXPECT_EQ(lines.lines.size(), 2u);
  EXPECT_EQ(LinesOfKind("error: Lib/landscape("), 2);
  EXPECT_TRUE(lines.Has("Assertion failed 'obj->CheckIntegrity()'"));
  EXPECT_TRUE(Holds(1, 1, object));
}

TEST_F(LandscapeStaticTest, AddObjectFilesInTheSquareOfThePositionAndTellsIt) {
  // The square is the rounded value of position / 50 - 0.5. For 125 that is 2.0, for 610 it is
  // 11.7 and becomes 12.
  struct Case {
    Vector3P position;
    int x, z;
  } cases[] = {
      {Vector3P(125, 0, 610), 2, 12},
      {Vector3P(-40, 0, 2000), 0, 15}, // clamped to the map
      {Vector3P(150, 0, 150), 2, 2},   // 3.0 rounds to even after the half is taken off
  };
  for (const Case &c : cases) {
    // A vehicle needs no static id. Clamped positions also log nothing, because the border squares
    // are open to the outside.
    Ref<TestObject> object = new TestObject(rock, ObjectId::Vehicle(1), Object::TypeVehicle);
    object->SetPosition(c.position);
    // The start value is no valid square, so an output that is never written fails the checks.
    int x = -1, z = -1;
    EXPECT_EQ(land.AddObject(object, &x, &z), 0);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(z, c.z);
    EXPECT_TRUE(Holds(c.x, c.z, object));
    land.DeleteObjectList(c.x, c.z);
  }
  EXPECT_TRUE(lines.lines.empty()) << AllLines();
}

// ---- creating ----

TEST_F(LandscapeStaticTest, NewObjectMakesAPrimaryObjectWithAStaticIdOfItsSquare) {
  // Reports about models name the world file, so it is set before objects are made.
  land.SetWorldFileName("island.wrp");
  Matrix4P transform = MIdentity;
  transform.SetPosition(Vector3P(212.5f, 4, 307.25f));
  // The point (212.5, 307.25) lies in square (4, 6), matching the square passed in, so the filing
  // checks stay quiet.
  Ref<Object> object = land.NewObject(77, "Data\\Barn.p3d", 2, transform, 4, 6, false);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->GetId(), 77);
  // The static id is built from the square and the same number 77 that becomes the world-file id.
  EXPECT_EQ(object->GetObjectIdRaw(), ObjectId::Static(4, 6, 77));
  EXPECT_EQ(object->GetObjectType(), Object::Primary);
  EXPECT_EQ(object->Transform().Position(), transform.Position());
  ASSERT_NE(object->GetShape(), nullptr);
  // The model name has been brought to lower case, although the caller wrote capitals.
  EXPECT_STREQ(object->GetShape()->GetName(), "data\\barn.p3d");
  EXPECT_EQ(object->GetShape()->_loadFlags, 2u);
  EXPECT_TRUE(Holds(4, 6, object));

  // An empty name is reported; the bank's empty model still makes a primary
  // object.
  lines.lines.clear();
  transform.SetPosition(Vector3P(12.5f, 0, 7.25f));
  Ref<Object> unnamed = land.NewObject(3, "", 2, transform, 0, 0, false);
  // The report gives x and z only, with three decimals.
  EXPECT_EQ(lines.Count("report: Object with empty name at 12.500,7.250"), 1) << AllLines();
  ASSERT_NE(unnamed->GetShape(), nullptr);
  EXPECT_STREQ(unnamed->GetShape()->GetName(), "");
  EXPECT_EQ(unnamed->GetObjectType(), Object::Primary);
  EXPECT_TRUE(Holds(0, 0, unnamed));
}

TEST_F(LandscapeStaticTest, ModelsThatKeepTheirHeightInSoftwareAreReportedAndLoadedWithFlags18) {
  land.SetWorldFileName("island.wrp");
  // A report needs animation type 1, matching land bits in flags and hints, and a class other than
  // "forest". In the second row the extra 0x20 and 0x8000 do not matter; in the last row the extra
  // 0x100 in the hints prevents the report.
  struct Case {
    int32_t animation;
    uint32_t special, andHints;
    const char *className;
    bool skew;
  } cases[] = {
      {1, 0x800, 0x800, "", true},
      {1, 0x820, 0x8800, "house", true}, // only the land bits count
      {1, 0x800, 0x800, "forest", false},
      {0, 0x800, 0x800, "", false},
      {2, 0x800, 0x800, "", false},
      {1, 0x100, 0x800, "", false},
      {1, 0x800, 0x900, "", false},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(n);
    // Each case takes a new name, because the bank shares models by name and the fields changed
    // for one case would show up in the next.
    const std::string name = "data\\tree" + std::to_string(n++) + ".p3d";
    // Loading the model first puts it in the bank, so NewObject below meets these altered fields
    // and not those of the file.
    Ref<LODShapeWithShadow> model = GShapes().New(name.c_str(), 2);
    model->_animationType = c.animation;
    model->_specialFlags = c.special;
    model->_andHints = c.andHints;
    model->_className = c.className;
    lines.lines.clear();
    Matrix4P transform = MIdentity;
    transform.SetPosition(Centre(5, 7));
    Ref<Object> object = land.NewObject(9, name.c_str(), 2, transform, 5, 7, true);
    EXPECT_EQ(lines.Count("report: WARN: island.wrp - Shape " + name + " not skewed (Wrp file needs rekovelizing?)"),
              c.skew ? 1 : 0)
        << AllLines();
    // NewObjectAt asks the bank again with the flags the test chose.
    Ref<Object> placed = land.NewObjectAt(10, name.c_str(), transform, true);
    // Load flags 18 appear only for the reported models; the others stay at the 2 that was asked
    // for.
    EXPECT_EQ(placed->GetShape()->_loadFlags, c.skew ? 18u : 2u);
    EXPECT_TRUE(Holds(5, 7, placed));
    land.DeleteObjectList(5, 7);
  }
}

TEST_F(LandscapeStaticTest, CreateObjectAtTakesTheNextIdTurnsAndPlacesTheModelCentre) {
  // A centre away from the origin, different on each axis, makes a missing or wrongly turned
  // offset visible.
  rock->_boundingCenter = Vector3P(1, 2, 3);
  // The counter holds the last id given out, so the first new object gets 42.
  land.SetLastObjectId(ObjectId(41));
  struct Case {
    float angle;
    int id;
  } cases[] = {{90, 42}, {0, 43}, {-30, 44}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.angle);
    Ref<Object> object = land.CreateObjectAt(Vector3P(120, 5, 130), c.angle, rock);
    EXPECT_EQ(land.GetLastObjectId(), ObjectId(c.id));
    EXPECT_EQ(object->GetId(), c.id);
    Matrix3P turn = M3Identity;
    // Angles are given in degrees; the factor is pi / 180. For zero the matrix stays the exact
    // identity.
    if (c.angle != 0) turn.SetRotationY(c.angle * 0.017453292f);
    for (int column = 0; column < 3; ++column)
      for (int row = 0; row < 3; ++row)
        EXPECT_FLOAT_EQ(object->Orientation().Get(row, column), turn.Get(row, column));
    // The centre is turned together with the model before it is added. With no turn the object
    // stands at (121, 7, 133).
    const Vector3P expected = Vector3P(120, 5, 130) + turn * Vector3P(1, 2, 3);
    EXPECT_FLOAT_EQ(object->Position().X(), expected.X());
    EXPECT_FLOAT_EQ(object->Position().Y(), expected.Y());
    EXPECT_FLOAT_EQ(object->Position().Z(), expected.Z());
    EXPECT_TRUE(Holds(2, 2, object));
  }
  // By name, the model comes from the bank with load flags 2.
  Ref<Object> named = land.CreateObject(300, 0, 40, 0, "data\\post.p3d");
  EXPECT_EQ(named->GetShape()->_loadFlags, 2u);
  // The form that takes a name draws on the same counter, which stood at 44.
  EXPECT_EQ(named->GetId(), 45);
  EXPECT_TRUE(Holds(6, 0, named));
}

// ---- removing ----

TEST_F(LandscapeStaticTest, AnObjectWhoseIdNamesAnotherSquareIsFoundByPosition) {
  // The id names square (3, 4), but the object is filed in (3, 5), where its position also puts
  // it. The list named by the id is tried first, then the one of the position.
  Ref<TestObject> object = Put(ObjectId::Static(3, 4, 9), Centre(3, 5), 3, 5);
  // It gives square (3, 4) a list, so the first search runs through a real list and must leave its
  // object alone.
  Ref<TestObject> neighbour = Put(ObjectId::Static(3, 4, 2), Centre(3, 4), 3, 4);
  land.RemoveObject(object);
  EXPECT_EQ(lines.Count("error: Lib/landscape(1560) : ObjId object was moved"), 1) << AllLines();
  EXPECT_EQ(lines.lines.size(), 1u) << AllLines();
  // The emptied list went; the list the id names kept its object.
  EXPECT_EQ(land.GetObjectList(3, 5), nullptr);
  EXPECT_TRUE(Holds(3, 4, neighbour));
}

TEST_F(LandscapeStaticTest, AnObjectInNoListIsSearchedEverywhereAndNothingChanges) {
  Ref<TestObject> other = Put(ObjectId::Vehicle(2), Centre(3, 4), 3, 4);
  Ref<TestObject> lost = new TestObject(rock, ObjectId::Vehicle(5), Object::TypeVehicle);
  // These are the coordinates of the centre of square (3, 4), which does have a list, only not
  // with this object in it.
  lost->SetPosition(Vector3P(175, 0, 225));
  land.RemoveObject(lost);
  // Just the one line: a search that succeeded would add a "found in" line, as in the next test.
  ASSERT_EQ(lines.lines.size(), 1u) << AllLines();
  EXPECT_TRUE(lines.Has("log: Removed object "));
  EXPECT_TRUE(lines.Has(":data\\rock.p3d (objlisttest::TestObject) not in landscape 175.00,225.00 (3,4)."))
      << AllLines();
  EXPECT_TRUE(Holds(3, 4, other));
  EXPECT_EQ(ListSize(3, 4), 1);
}

TEST_F(LandscapeStaticTest, AnObjectFiledFarAwayIsFoundByTheWholeMapSearch) {
  // The position says (3, 4) while the list is that of (11, 9), so neither the position nor its
  // neighbours lead to the object.
  Ref<TestObject> object = Put(ObjectId::Vehicle(5), Centre(3, 4), 11, 9);
  // It keeps the list of (11, 9) from being emptied, so the test can see that only the one object
  // was taken out.
  Ref<TestObject> kept = Put(ObjectId::Vehicle(6), Centre(11, 9), 11, 9);
  land.RemoveObject(object);
  EXPECT_TRUE(lines.Has("not in landscape 175.00,225.00 (3,4)."));
  EXPECT_EQ(lines.Count("log:   found in (11,9)."), 1) << AllLines();
  EXPECT_FALSE(Holds(11, 9, object));
  EXPECT_TRUE(Holds(11, 9, kept));
}

TEST_F(LandscapeStaticTest, AnEmptiedListIsDestroyedOnlyWhenNothingUsesIt) {
  for (int used : {0, 1}) {
    Ref<TestObject> object = Put(ObjectId::Static(6, 6, 1), Centre(6, 6), 6, 6);
    // One use stands for somebody still holding the list; with it the list has to survive, even
    // empty.
    land.GetObjectList(6, 6)->AddUsed(used);
    land.RemoveObject(object);
    EXPECT_EQ(land.GetObjectList(6, 6) == nullptr, used == 0) << used;
    if (ObjectListFull *list = land.GetObjectList(6, 6)) {
      EXPECT_EQ(list->Size(), 0);
      // The use is taken back before the list is deleted, so the count ends balanced.
      list->AddUsed(-used);
      land.DeleteObjectList(6, 6);
    }
  }
  EXPECT_TRUE(lines.lines.empty()) << AllLines();
}

// ---- moving ----

TEST_F(LandscapeStaticTest, AStaticIdKeepsItsSquareAndItsListFollowsTheBounds) {
  Ref<TestObject> object = Put(ObjectId::Static(2, 2, 4), Centre(2, 2), 2, 2);
  ObjectListFull *list = land.GetObjectList(2, 2);
  // Put adds the object without any checks, so the bounds are brought up to date before the move
  // they are compared with.
  list->RecalculateBounds();
  Matrix4P transform = MIdentity;
  // The point (140, 110) is still inside square (2, 2), which runs from 100 to 150 on both axes.
  transform.SetPosition(Vector3P(140, 10, 110));
  land.MoveObject(object, transform);
  EXPECT_EQ(object->Position(), Vector3P(140, 10, 110));
  EXPECT_EQ(object->GetObjectIdRaw(), ObjectId::Static(2, 2, 4));
  // The list itself is kept, not emptied and rebuilt, so the pointer taken above stays valid for
  // the rest of the test.
  EXPECT_EQ(land.GetObjectList(2, 2), list);
  EXPECT_TRUE(Holds(2, 2, object));
  EXPECT_FLOAT_EQ(list->GetBMax().X(), 141.0f);
  EXPECT_FLOAT_EQ(list->GetBMax().Y(), 11.0f);
  // Moved into another square, it stays in the list of its id.
  land.MoveObjectPosition(object, Centre(9, 9));
  EXPECT_EQ(object->Position(), Centre(9, 9));
  EXPECT_TRUE(Holds(2, 2, object));
  EXPECT_EQ(land.GetObjectList(9, 9), nullptr);
  EXPECT_FLOAT_EQ(list->GetBMax().X(), 476.0f);
  EXPECT_TRUE(lines.lines.empty()) << AllLines();
}

TEST_F(LandscapeStaticTest, ObjectsWithoutStaticIdsMoveBetweenLists) {
  // The two forms of the move, by matrix and by position, have to give the same result.
  for (bool positionForm : {false, true}) {
    SCOPED_TRACE(positionForm);
    Ref<TestObject> object = Put(ObjectId::Vehicle(3), Centre(1, 1), 1, 1);
    if (positionForm) {
      land.MoveObjectPosition(object, Centre(1, 1, 5)); // same square
      EXPECT_TRUE(Holds(1, 1, object));
      land.MoveObjectPosition(object, Centre(2, 1));
    } else {
      Matrix4P transform = MIdentity;
      transform.SetPosition(Centre(1, 1, 5));
      land.MoveObject(object, transform);
      EXPECT_TRUE(Holds(1, 1, object));
      transform.SetPosition(Centre(2, 1));
      land.MoveObject(object, transform);
    }
    EXPECT_EQ(object->Position(), Centre(2, 1));
    // The object was alone in its old square, so the emptied list goes away with the move.
    EXPECT_EQ(land.GetObjectList(1, 1), nullptr);
    EXPECT_TRUE(Holds(2, 1, object));
    // A size of 1 shows that it was added once, not once for each step.
    EXPECT_EQ(ListSize(2, 1), 1);
    land.DeleteObjectList(2, 1);
  }
  EXPECT_TRUE(lines.lines.empty()) << AllLines();
}

TEST_F(LandscapeStaticTest, MovingWithinASquareWithoutAListChangesOnlyTheFrame) {
  for (bool positionForm : {false, true}) {
    lines.lines.clear();
    // The object is never filed. As old and new position are in the same square, no search starts;
    // the missing list is reported and the object's frame still changes.
    Ref<TestObject> object = new TestObject(rock, ObjectId::Vehicle(3), Object::TypeVehicle);
    object->SetPosition(Centre(4, 4));
    if (positionForm) {
      land.MoveObjectPosition(object, Centre(4, 4, 7));
    } else {
      Matrix4P transform = MIdentity;
      transform.SetPosition(Centre(4, 4, 7));
      land.MoveObject(object, transform);
    }
    EXPECT_EQ(object->Position(), Centre(4, 4, 7));
    EXPECT_EQ(land.GetObjectList(4, 4), nullptr);
    EXPECT_EQ(lines.lines.size(), 1u) << AllLines();
    EXPECT_TRUE(lines.Has("Assertion failed 'list.GetList()'"));
  }
}

// The object's position says square (3, 4) but it lies in the list of
// (4, 5); it moves to (4, 4), which the search around (3, 4) meets before
// (4, 5). It must end in the list of (4, 4) only.
TEST_F(LandscapeStaticTest, ALostObjectThatMovesEndsInItsNewSquareOnly) {
  // The two forms word their log lines differently: the matrix form logs an error and the position
  // form a plain log line, which also tells where the object is moving to.
  struct Case {
    bool positionForm;
    std::string lostLine, foundLine;
  } cases[] = {
      {false, "error: Moved object ", "report:   found in (4,5)."},
      {true, "log: Moved object ", "report:   found in (4,5), moving to 225.00,225.00 (4,4)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.positionForm);
    lines.lines.clear();
    // Position and list disagree on purpose: the centre of (3, 4), but the list of (4, 5).
    Ref<TestObject> object = Put(ObjectId::Vehicle(3), Centre(3, 4), 4, 5);
    if (c.positionForm) {
      land.MoveObjectPosition(object, Centre(4, 4));
    } else {
      Matrix4P transform = MIdentity;
      transform.SetPosition(Centre(4, 4));
      land.MoveObject(object, transform);
    }
    // Fatal, because the two lines are read by index below.
    ASSERT_EQ(lines.lines.size(), 2u) << AllLines();
    EXPECT_EQ(lines.lines[0].rfind(c.lostLine, 0), 0u) << AllLines();
    // The transform form names the new position, the position form the old.
    EXPECT_TRUE(lines.Has(c.positionForm ? "not in landscape 175.00,225.00 (3,4)."
                                         : "not in landscape 225.00,225.00 (3,4)."))
        << AllLines();
    EXPECT_EQ(lines.lines[1], c.foundLine);
    EXPECT_TRUE(Holds(4, 4, object));
    // An object added to its new square before the search runs could be met there, so both the
    // single entry here and the missing old list are checked.
    EXPECT_EQ(ListSize(4, 4), 1);
    EXPECT_EQ(land.GetObjectList(4, 5), nullptr);
    land.DeleteObjectList(4, 4);
  }
}

TEST_F(LandscapeStaticTest, MoveObjectToRemakesAStaticObjectThatLeavesItsSquare) {
  Ref<TestObject> object = Put(ObjectId::Static(3, 4, 7), Centre(3, 4), 3, 4, 7);
  Matrix4P transform = MIdentity;
  // At 190 and 220 it is inside 150 to 200 and 200 to 250, so the same object is kept and just
  // moved.
  transform.SetPosition(Vector3P(190, 2, 220)); // still square (3, 4)
  land.MoveObjectTo(object, transform);
  EXPECT_TRUE(Holds(3, 4, object));
  EXPECT_EQ(object->Position(), Vector3P(190, 2, 220));

  // Now the object leaves the square its static id names. Because the square is part of the id, a
  // new object with a new id replaces the old one.
  transform.SetPosition(Centre(5, 4));
  land.MoveObjectTo(object, transform);
  EXPECT_EQ(land.GetObjectList(3, 4), nullptr);
  ASSERT_EQ(ListSize(5, 4), 1);
  Object *made = (*land.GetObjectList(5, 4))[0];
  // The old object is still held by the test's reference, so its address cannot have been reused
  // for the new one.
  EXPECT_NE(made, object.GetRef());
  EXPECT_EQ(made->GetShape(), GShapes().New("data\\rock.p3d", 0).GetRef());
  EXPECT_EQ(made->GetId(), 7);
  // Only the square in the id changes; the number 7 stays.
  EXPECT_EQ(made->GetObjectIdRaw(), ObjectId::Static(5, 4, 7));
  EXPECT_EQ(made->Position(), Centre(5, 4));

  // By position, and by id.
  land.MoveObjectToPosition(made, Centre(6, 4));
  ASSERT_EQ(ListSize(6, 4), 1);
  // The matrix still holds the centre of (5, 4), so this sends the object back to where it was.
  land.MoveObjectById(ObjectId::Static(6, 4, 7), transform);
  ASSERT_EQ(ListSize(5, 4), 1);
  EXPECT_EQ((*land.GetObjectList(5, 4))[0]->GetObjectIdRaw(), ObjectId::Static(5, 4, 7));
  EXPECT_EQ(land.GetObjectList(6, 4), nullptr);
}

TEST_F(LandscapeStaticTest, MoveObjectByAnUnknownIdIsReported) {
  // The square has no list at all, so the lookup fails and the matrix is never applied. The report
  // shows the id in its encoded form.
  land.MoveObjectById(ObjectId::Static(2, 2, 5), MIdentity);
  EXPECT_EQ(lines.Count("log: Object not moved -> not found id " + std::to_string(ObjectId::Static(2, 2, 5).Encode())),
            1)
      << AllLines();
}

// An object's own Move and MoveTransform must keep the lists in step. If they changed only the
// frame, the object would stay in the list of (1, 1).
TEST_F(LandscapeStaticTest, ObjectMoveGoesThroughTheLandscape) {
  Ref<TestObject> object = Put(ObjectId::Vehicle(3), Centre(1, 1), 1, 1);
  object->Move(Centre(2, 2));
  EXPECT_TRUE(Holds(2, 2, object));
  Matrix4P transform = MIdentity;
  transform.SetPosition(Centre(3, 2));
  object->MoveTransform(transform);
  EXPECT_TRUE(Holds(3, 2, object));
  EXPECT_EQ(land.GetObjectList(2, 2), nullptr);
}

// ---- replacing and deleting ----

TEST_F(LandscapeStaticTest, ReplaceObjectModelKeepsIdsAndTransform) {
  Ref<TestObject> object = Put(ObjectId::Static(2, 3, 5), Vector3P(120, 1, 160), 2, 3, 5);
  // A different model means a new object. It takes over both ids and the position as it is, and
  // the model is loaded with flags 2.
  land.ReplaceObjectModel(ObjectId::Static(2, 3, 5), "data\\ruin.p3d");
  ASSERT_EQ(ListSize(2, 3), 1);
  Object *made = (*land.GetObjectList(2, 3))[0];
  EXPECT_NE(made, object.GetRef());
  EXPECT_STREQ(made->GetShape()->GetName(), "data\\ruin.p3d");
  EXPECT_EQ(made->GetShape()->_loadFlags, 2u);
  EXPECT_EQ(made->GetId(), 5);
  EXPECT_EQ(made->GetObjectIdRaw(), ObjectId::Static(2, 3, 5));
  EXPECT_EQ(made->Position(), Vector3P(120, 1, 160));
  // The old object goes and the new one is filed without an error of any kind.
  EXPECT_EQ(LinesOfKind("error:"), 0) << AllLines();
}

TEST_F(LandscapeStaticTest, ReplacingAnUnknownIdChangesNoList) {
  // The square of the wanted id has a list and only the number differs, so the lookup has a real
  // candidate to reject.
  Ref<TestObject> a = Put(ObjectId::Static(2, 3, 5), Centre(2, 3), 2, 3);
  // A neighbouring square with a list of its own shows that the search for the id changes nothing
  // there either.
  Ref<TestObject> b = Put(ObjectId::Static(2, 4, 5), Centre(2, 4), 2, 4);
  land.ReplaceObjectModel(ObjectId::Static(2, 3, 6), "data\\ruin.p3d");
  EXPECT_TRUE(lines.Has("Object id "));
  // Besides the line about the unknown id, the failed replacement leaves exactly one line from the
  // soft link's lock count.
  EXPECT_EQ(lines.Count("error: Es/Types/softLinks(196) : Assertion failed '_locked>0'"), 1) << AllLines();
  EXPECT_EQ(ListSize(2, 3), 1);
  EXPECT_EQ(ListSize(2, 4), 1);
  EXPECT_TRUE(Holds(2, 3, a));
  EXPECT_TRUE(Holds(2, 4, b));
}

TEST_F(LandscapeStaticTest, DeleteObjectClearsTheSelectionOfAWorldAndWorksWithoutOne) {
  GameDataNamespace *mission = scope.world.GetMissionNamespace();
  // The variable starts with a value, so that clearing it can be seen.
  mission->VarSet("qvx_tervalon_selection", GameValue(1.0f));
  Ref<TestObject> object = Put(ObjectId::Static(2, 3, 5), Centre(2, 3), 2, 3);
  land.DeleteObject(object);
  EXPECT_EQ(land.GetObjectList(2, 3), nullptr);
  GameValue selection;
  ASSERT_TRUE(mission->VarGet("qvx_tervalon_selection", selection));
  // The variable still exists after the deletion; only its value has become empty.
  EXPECT_EQ(selection.GetData(), nullptr);

  // The converter's landscape has no world.
  Landscape converter(GEngine, nullptr, true);
  // The squares exist only once the dimensions are set, so this comes before any object is added.
  ASSERT_TRUE(converter.SetDimensions(16, 16, 16, 16, 50));
  Ref<TestObject> other = new TestObject(rock, ObjectId::Static(2, 3, 6));
  other->SetPosition(Centre(2, 3));
  converter.AddObjectToSquare(other, 2, 3);
  converter.DeleteObject(other);
  EXPECT_EQ(converter.GetObjectList(2, 3), nullptr);

  // By id.
  Put(ObjectId::Static(4, 4, 1), Centre(4, 4), 4, 4);
  land.DeleteObjectById(ObjectId::Static(4, 4, 1));
  EXPECT_EQ(land.GetObjectList(4, 4), nullptr);
}

// ---- finding by static id ----

TEST_F(LandscapeStaticTest, GetObjectRefusesIdsThatNameNoSquare) {
  // A vehicle id contains no square, so the lookup ends at once with one line.
  EXPECT_EQ(land.GetObject(ObjectId::Vehicle(4)), nullptr);
  EXPECT_EQ(lines.Count("error: Object id Veh-4 is not static"), 1) << AllLines();
  // The map has squares 0 to 15, so 20 is refused before a list is touched.
  EXPECT_EQ(land.GetObject(ObjectId::Static(20, 3, 1)), nullptr);
  EXPECT_EQ(lines.Count("error: Accessing static object outside landscape (Obj-20,3:1 in 16,16)"), 1) << AllLines();
  EXPECT_EQ(lines.lines.size(), 2u);
}

TEST_F(LandscapeStaticTest, GetObjectFindsAnObjectThatMovedIntoTheNextSquare) {
  Ref<TestObject> home = Put(ObjectId::Static(3, 4, 2), Centre(3, 4), 3, 4);
  EXPECT_EQ(land.GetObject(ObjectId::Static(3, 4, 2)), home.GetRef());
  EXPECT_TRUE(lines.lines.empty()) << AllLines();

  const ObjectId id = ObjectId::Static(3, 4, 9);
  // The id names (3, 4), the object is filed one square further on both axes, and its world-file
  // id is 12. The number 9 of the id and the 12 therefore appear in different log lines.
  Ref<TestObject> moved = Put(id, Centre(4, 5), 4, 5, 12);
  EXPECT_EQ(land.GetObject(id), moved.GetRef());
  char notFound[80];
  std::snprintf(notFound, sizeof notFound, "error: Object id %x (9) not found in slot 3,4", unsigned(id.Encode()));
  // The order matters: first the miss in the home square, then the unresolved link, and last the
  // find with its ring, here 1.
  const std::vector<std::string> expected = {notFound, "error: Lib/landscape(2561) : Link cannot be resolved",
                                             "error: Landscape::GetObject(ObjId) found 12: rock.p3d in 1 area"};
  EXPECT_EQ(lines.lines, expected);
  // A world held in memory counts no uses.
  EXPECT_EQ(land.GetObjectList(4, 5)->GetUsed(), 0);

  // Beyond four rings nothing is found.
  lines.lines.clear();
  // Square 8 is five away from square 3, one more than the search covers.
  Put(ObjectId::Static(3, 4, 10), Centre(8, 4), 8, 4);
  EXPECT_EQ(land.GetObject(ObjectId::Static(3, 4, 10)), nullptr);
  // Two lines only, since the third one is written when a ring search succeeds.
  EXPECT_EQ(lines.lines.size(), 2u) << AllLines();
  // The free function finds the moved object as well, in the same way as the landscape's method.
  EXPECT_EQ(GetObjectFromId(id), moved.GetRef());
}

TEST_F(LandscapeStaticTest, ASavedReferenceFindsTheStaticObjectThroughALockedLink) {
  const ObjectId id = ObjectId::Static(3, 4, 2);
  Ref<TestObject> home = Put(id, Centre(3, 4), 3, 4);
  // The archive text holds the static id as its encoded number.
  std::string text = "version=1;oid=";
  text.append(std::to_string(id.Encode())).append(";");
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  {
    // The link comes back resolved and holding one lock, so the object can be used at once without
    // a further Lock().
    SoftLink<Object> link = LoadStaticObjectRef(ar);
    EXPECT_EQ(link.GetLink(), home.GetRef());
    EXPECT_EQ(link.GetLockCount(), 1);
  }
  const std::string missing = "version=1;";
  QIStrStream missingIn(missing.data(), uint32_t(missing.size()));
  ParamArchiveLoad missingAr(missingIn);
  // An archive without the id gives an empty link, not an error.
  EXPECT_EQ(LoadStaticObjectRef(missingAr).GetLink(), nullptr);
}

TEST_F(LandscapeStaticTest, AReferenceMemberToAStaticObjectLoadsAsALinkOfItsIdLockedOnce) {
  const ObjectId id = ObjectId::Static(3, 4, 7);
  Ref<TestObject> home = Put(id, Centre(3, 4), 3, 4);
  // The reference is a class of its own, named after the member, with the encoded id inside.
  std::string text = "version=1;class target{oid=";
  text.append(std::to_string(id.Encode())).append(";};");
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  // Set before SerializeRef is called; the target is already filed by then, so the link can find
  // it.
  ar.SetPass(2);
  SoftLink<Object> link;
  ASSERT_EQ(ar.SerializeRef("target", link, 1), LSOK);
  EXPECT_EQ(link.GetLink(), home.GetRef());
  // One lock matches the one release when the link goes. A second lock would outlive it.
  EXPECT_EQ(link.GetLockCount(), 1);
  EXPECT_EQ(link.GetId(), id);
}

// ---- finding by world-file id ----

TEST_F(LandscapeStaticTest, FindObjectByIdNearSearchesRingsAndWarnsOfLargeSearches) {
  // The number searched for is the world-file id 31; the static id ends in 0, so a search by the
  // wrong id would not find it.
  Ref<TestObject> near = Put(ObjectId::Static(2, 1, 0), Centre(2, 1), 2, 1, 31);
  // Twelve squares of 50 m from the start make the 600 m of the warning below.
  Ref<TestObject> far = Put(ObjectId::Static(12, 0, 0), Centre(12, 0), 12, 0, 77);
  {
    SoftLink<Object> found = land.FindObjectByIdNear(31, 0, 0);
    EXPECT_EQ(found.GetLink(), near.GetRef());
    EXPECT_EQ(found.GetLockCount(), 1);
  }
  // A position can be given in place of a square, and the result is the static id, not a link.
  EXPECT_EQ(land.GetObjectIdNear(31, Centre(0, 0)), ObjectId::Static(2, 1, 0));
  EXPECT_TRUE(lines.lines.empty()) << AllLines();

  EXPECT_EQ(land.FindObjectByIdNear(77, 0, 0).GetLink(), far.GetRef());
  // The first line appears once the search passes 500 m, before the outcome is known; the second
  // gives the distance at the end.
  const std::vector<std::string> found = {"log: Performance warning: Very large search for 77 (>500 m)",
                                          "log: Performance warning: Search for 77: rock.p3d was very large (600 m)"};
  EXPECT_EQ(lines.lines, found);

  lines.lines.clear();
  // With nothing found, the search runs over all 16 squares, 800 m, and returns the default id.
  EXPECT_EQ(land.GetObjectIdNear(99, 0, 0), ObjectId());
  const std::vector<std::string> missing = {
      "log: Performance warning: Very large search for 99 (>500 m)",
      "log: Performance warning: Unsucessfull search for 99 was very large (800 m)"};
  EXPECT_EQ(lines.lines, missing);
}

// ---- duplicate ids ----

TEST_F(LandscapeStaticTest, DuplicateIdsTakeNewIdsFromTheCounter) {
  // New numbers are taken after this value, so it has to lie above the ids in use for them to be
  // unique.
  land.SetLastObjectId(ObjectId(100));
  Ref<TestObject> first = Put(ObjectId::Static(1, 0, 5), Centre(1, 0), 1, 0, 5);
  Ref<TestObject> second = Put(ObjectId::Static(3, 2, 5), Centre(3, 2), 3, 2, 5);
  Ref<TestObject> single = Put(ObjectId::Static(3, 2, 6), Centre(3, 2), 3, 2, 6);
  Ref<TestObject> a = Put(ObjectId::Static(0, 1, 7), Centre(0, 1), 0, 1, 7);
  Ref<TestObject> b = Put(ObjectId::Static(0, 2, 7), Centre(0, 2), 0, 2, 7);
  Ref<TestObject> c = Put(ObjectId::Static(0, 3, 7), Centre(0, 3), 0, 3, 7);
  // An id of -1 means no number, so two objects with it are not duplicates and both keep it.
  Ref<TestObject> unnumbered1 = Put(ObjectId::Static(5, 5, 1), Centre(5, 5), 5, 5, -1);
  Ref<TestObject> unnumbered2 = Put(ObjectId::Static(5, 5, 2), Centre(5, 5), 5, 5, -1);
  land.CheckObjectIds();
  // The count in brackets is of the extra objects: one for two objects with id 5, two for three
  // with id 7.
  const std::vector<std::string> expected = {"log: Double id 5 detected (1x)", "log: Double id 7 detected (2x)"};
  EXPECT_EQ(lines.lines, expected);
  // The first object met keeps the id and later ones are renumbered. Id 5 is handled before 7, so
  // 101 goes to the second object with 5, and 102 and 103 go to the two extras with 7.
  EXPECT_EQ(first->GetId(), 5);
  EXPECT_EQ(second->GetId(), 101);
  EXPECT_EQ(single->GetId(), 6);
  EXPECT_EQ(a->GetId(), 7);
  EXPECT_EQ(b->GetId(), 102);
  EXPECT_EQ(c->GetId(), 103);
  EXPECT_EQ(unnumbered1->GetId(), -1);
  // The counter ends at the last number given out, ready for the next object.
  EXPECT_EQ(land.GetLastObjectId(), ObjectId(103));
}

// ---- soft links and tracking ----

TEST_F(LandscapeStaticTest, ALinkFromAStaticIdResolvesOnItsFirstLock) {
  const ObjectId id = ObjectId::Static(6, 2, 3);
  Ref<TestObject> object = Put(id, Centre(6, 2), 6, 2, 4);
  // A link with explicit locking is only registered with the landscape at first; it looks for its
  // object when it is locked.
  SoftLink<Object, SoftLinkLocking::Explicit> link(id);
  EXPECT_EQ(link.GetLink(), nullptr);
  EXPECT_EQ(land.TrackedLinks().Size(), 1);
  link.Lock();
  EXPECT_EQ(link.GetLink(), object.GetRef());
  // The object gets a tracker as long as a resolved link points to it.
  EXPECT_NE(object->GetTracker(), nullptr);
  link.Unlock();
  // Unlocked, the link holds the id only.
  EXPECT_EQ(link.GetLink(), nullptr);
  // With the last lock gone the tracker is dropped too, so a static object carries it only while
  // needed.
  EXPECT_EQ(object->GetTracker(), nullptr);
  EXPECT_EQ(link.GetId(), id);
  {
    // A link of the default kind locks itself and lets go at the end of the block.
    SoftLink<Object> locked = land.GetObjectLink(id);
    EXPECT_EQ(locked.GetLink(), object.GetRef());
  }
  EXPECT_TRUE(lines.lines.empty()) << AllLines();
  EXPECT_TRUE(IsStaticObjectAvailable(id, true));
  EXPECT_TRUE(IsStaticObjectAvailable(id, false));
  // The last valid square is 15, so 16 is outside the map.
  EXPECT_FALSE(IsStaticObjectAvailable(ObjectId::Static(16, 2, 3), true));
}

TEST_F(LandscapeStaticTest, ALinkStillLockedWhenDestroyedIsReported) {
  Ref<TestObject> object = Put(ObjectId::Static(6, 2, 3), Centre(6, 2), 6, 2, 4);
  {
    SoftLink<Object, SoftLinkLocking::Explicit> link(ObjectId::Static(6, 2, 3));
    // The lock is left in place, and the link is destroyed at the closing brace while it still
    // holds it. The number in the report is the lock count.
    link.Lock();
  }
  EXPECT_EQ(lines.Count("report: Link to object 4: rock.p3d locked (1)"), 1) << AllLines();
}

TEST_F(LandscapeStaticTest, UnlockingALinkWhoseObjectLeftItsListIsReported) {
  Ref<TestObject> object = Put(ObjectId::Static(6, 2, 3), Centre(6, 2), 6, 2, 4);
  {
    // The default kind of link locks on construction, so its destructor has to unlock it, which
    // means finding the object in its list again.
    SoftLink<Object> link(ObjectId::Static(6, 2, 3));
    ASSERT_EQ(link.GetLink(), object.GetRef());
    // The object is taken out behind the link's back. The list has to remain, because a missing
    // list gives a different report, tested below.
    land.GetObjectList(6, 2)->Remove(0); // the list stays, empty
  }
  EXPECT_EQ(lines.Count("error: Lib/object(6455) : Assertion failed 'found'"), 1) << AllLines();
  // Filed again, so that the second half starts from an intact list.
  land.GetObjectList(6, 2)->Add(object);
  lines.lines.clear();
  {
    SoftLink<Object> link(object.GetRef());
    // Now the whole list disappears while the link is locked. The object itself lives on through
    // the test's reference, so the report can still name it.
    land.DeleteObjectList(6, 2);
  }
  EXPECT_EQ(lines.Count("report: Locked link into no list: 4: rock.p3d"), 1) << AllLines();
}

TEST_F(LandscapeStaticTest, CheckTrackedReportsTrackedObjectsAndUnlinksLinks) {
  SceneDouble scene;
  // CheckTracked flushes the current scene, so one has to be present; the double counts the calls.
  GScene = &scene;
  Ref<TestObject> vehicle = Put(ObjectId::Vehicle(8), Centre(1, 1), 1, 1, 8);
  const ObjectId id = ObjectId::Static(2, 2, 1);
  // A link made from a vehicle pointer tracks the object itself, while the next one tracks only an
  // id. They cover the two kinds of line in the report.
  SoftLink<Object> toVehicle(vehicle.GetRef());
  SoftLink<Object, SoftLinkLocking::Explicit> byId(id);
  land.StaticEntities().Add(vehicle, nullptr, VZero);
  land.CheckTracked();
  // The scene is a local variable, so the global pointer must not outlive it.
  GScene = nullptr;
  char linkLine[80];
  std::snprintf(linkLine, sizeof linkLine, "report: Link to %x (Obj-2,2:1) not released", unsigned(id.Encode()));
  // Objects still tracked are reported before unreleased links.
  const std::vector<std::string> expected = {"report: Object 8: rock.p3d: 9 (Veh-8) is still tracked", linkLine};
  EXPECT_EQ(lines.lines, expected);
  // The landscape lets go of the links by taking them off its list; it does not destroy them, as
  // they belong to whoever declared them.
  EXPECT_TRUE(land.TrackedLinks().Empty());
  EXPECT_EQ(scene.flushes, 1);
  EXPECT_EQ(land.StaticEntities().Size(), 0);
  // The links themselves live on.
  EXPECT_EQ(toVehicle.GetLink(), vehicle.GetRef());
  EXPECT_EQ(byId.GetId(), id);
}

} // namespace

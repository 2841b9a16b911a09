// A unit's path: segment, cost and position queries, speeds, steering with
// path actions, clearing and cover, the archive form and the path point
// message.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/Paths/path.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

// Sets position, cost and action and leaves the other fields of the point as OperInfoResult's
// constructor made them. Tests that need a house, type or index write it into the path afterwards.
OperInfoResult PathPoint(const Vector3P &pos, float cost, PathAction *action = nullptr) {
  OperInfoResult point;
  point._pos = pos;
  point._cost = cost;
  point._action = action;
  return point;
}

// An object to stand for a building or a cover.
Ref<Object> PathTestObject() {
  // The static type is built on the first call and shared by later ones, so every object from here
  // has the same type. The returned Ref holds the object, so a test must keep it as long as it
  // uses raw pointers or links to it.
  static Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  return Ref<Object>(new Person(nullptr, type, CreateObjectId{}));
}

// (0, 0, 0) cost 0, (10, 0, 0) cost 5, (10, 0, 10) cost 10.
Path ThreePointPath() {
  // The numbers make hand checks easy: both segments are 10 m long and cost 5, so the speed is 2
  // on either, and the turn at the middle point is a right angle. Many expected values below
  // depend on these points.
  Path path;
  path.Add(PathPoint(Vector3P(0, 0, 0), 0));
  path.Add(PathPoint(Vector3P(10, 0, 0), 5));
  path.Add(PathPoint(Vector3P(10, 0, 10), 10));
  return path;
}

TEST(PathQueries, SegmentsCostsAndPositions) {
  Path path = ThreePointPath();
  // The position is 1 m from the first segment and 5 m from the second, so the answer is 1, the
  // index of the segment's end point. It lies halfway along, which gives half of cost 5. In the
  // near tie after this, the squared distances are 0.2304 and 0.25; they differ by about 0.02, so
  // the farther but later segment is chosen.
  EXPECT_EQ(path.FindNext(Vector3P(5, 0, 1), false), 1);
  EXPECT_FLOAT_EQ(path.CostAtPosition(Vector3P(5, 0, 1), false), 2.5f);
  // Within 0.1 m² of a tie the later segment wins.
  EXPECT_EQ(path.FindNext(Vector3P(9.5f, 0, 0.48f), false), 2);
  // Cost 9 lies on the second segment (5 to 10). With the flag true the search does not fall back
  // behind it, so even the start of the path answers index 2 and a cost of at least 9.
  path.SetReachedCost(9);
  EXPECT_EQ(path.FindNext(Vector3P(0, 0, 0), true), 2);
  EXPECT_GE(path.CostAtPosition(Vector3P(0, 0, 0), true), 9.0f);
  struct CostCase {
    float cost;
    int index;
  };
  // A cost that equals a point's cost belongs to the segment ending there, so 5 gives 1 and not 2.
  // A cost past the end gives the last index.
  for (const CostCase &c : {CostCase{7.5f, 2}, CostCase{5, 1}, CostCase{99, 2}})
    EXPECT_EQ(path.FindIndexByCost(c.cost), c.index) << c.cost;
  Path two;
  two.Add(PathPoint(Vector3P(0, 0, 0), 0));
  two.Add(PathPoint(Vector3P(1, 0, 0), 1));
  // With two points there is one segment, so index 1 is the answer for costs before, on and after
  // it.
  for (float cost : {-5.0f, 0.5f, 50.0f}) EXPECT_EQ(two.FindIndexByCost(cost), 1) << cost;
  // 7.5 is halfway between costs 5 and 10, hence z = 5. A cost below the start is extrapolated,
  // not clamped: -2.5 is minus half of the first segment, hence x = -5.
  EXPECT_EQ(path.PosAtCost(7.5f), Vector3P(10, 0, 5));
  EXPECT_EQ(path.PosAtCost(-2.5f), Vector3P(-5, 0, 0));
  EXPECT_EQ(path.NearestPosition(Vector3P(5, 3, 1)), Vector3P(5, 0, 0));
  Path raised = ThreePointPath();
  // Raising the middle point makes the first segment slope. Halfway along it the straight line
  // would be at height 1, yet the expected height is 2, that of the raised end point, so this
  // query does not interpolate height.
  raised[1]._pos = Vector3P(10, 2, 0);
  EXPECT_EQ(raised.NearestPositionXZ(Vector3P(5, 3, 0)), Vector3P(5, 2, 0));
  EXPECT_EQ(path.NearestPositionXZ(Vector3P(5, 3, 1)), Vector3P(5, 0, 0));
  EXPECT_EQ(path.End(), Vector3P(10, 0, 10));
  EXPECT_FLOAT_EQ(path.EndCost(), 10.0f);
}

TEST(PathQueries, OnePointAndEmptyPaths) {
  DebugCapture log;
  Path one;
  one.Add(PathPoint(Vector3P(3, 4, 5), 7));
  // A single point has no segment to interpolate on, so the queries fall back to the point itself
  // whatever the position or cost, and the speed is 0.
  EXPECT_FLOAT_EQ(one.CostAtPosition(Vector3P(0, 0, 0), true), 7.0f);
  EXPECT_EQ(one.PosAtCost(2), Vector3P(3, 4, 5));
  EXPECT_EQ(one.NearestPosition(Vector3P(0, 0, 0)), Vector3P(3, 4, 5));
  EXPECT_EQ(one.End(), Vector3P(3, 4, 5));
  EXPECT_EQ(one.SpeedAtCost(1), 0.0f);

  const Path empty;
  const Vector3P at(1, 2, 3);
  EXPECT_EQ(empty.End(), Vector3P(0, 0, 0));
  EXPECT_EQ(empty.PosAtCost(3), Vector3P(0, 0, 0));
  EXPECT_EQ(empty.NearestPosition(at), at);
  EXPECT_EQ(empty.NearestPositionXZ(at), at);
  // Both outputs start out set, so the checks below prove that steering on an empty path resets
  // them and does not just leave them alone. The log is cleared first so that only the calls after
  // it count towards the final check that nothing was reported.
  Ref<PathAction> action = new PathActionLadderTop(0);
  Ref<Object> building = PathTestObject();
  SoftLink<Object> house(building.GetRef());
  log.Clear();
  EXPECT_EQ(empty.SteerPosition(4, 3, at, 2, &action, &house), at);
  EXPECT_EQ(action.GetRef(), nullptr);
  EXPECT_EQ(house.GetLink(), nullptr);
  EXPECT_EQ(empty.EndCost(), 0.0f);
  EXPECT_EQ(empty.CostAtPosition(at, true), 0.0f);
  EXPECT_EQ(empty.SpeedAtCost(1), 0.0f);
  EXPECT_EQ(empty.FindNext(at, false), 0);
  EXPECT_EQ(empty.FindIndexByCost(1), 0);
  EXPECT_EQ(log.Text(), "");
}

TEST(PathQueries, SpeedsAndTheirReports) {
  // Speed is segment length over cost difference: 10 m / 5 = 2.
  EXPECT_FLOAT_EQ(ThreePointPath().SpeedAtCost(2), 2.0f);
  struct Case {
    Vector3P second;
    float first, secondCost, query, speed;
    const char *line;
  };
  // No cost difference would mean a division by zero, so the speed is a fixed 500. A huge cost at
  // either end of the segment gives 1 in place of a speed near zero. Both situations also write a
  // line to the log.
  const Case cases[] = {
      {Vector3P(5, 0, 0), 0, 0, 0, 500, "Singular cost in path"},
      {Vector3P(5, 0, 0), 0, 1e30f, 0.5f, 1, "GET_UNACCESSIBLE cost in path N"},
      {Vector3P(5, 0, 0), 1e30f, 2e30f, 0.5f, 1, "GET_UNACCESSIBLE cost in path N"},
  };
  for (const Case &c : cases) {
    // A new capture for each case keeps a line reported by an earlier case from satisfying this
    // one.
    DebugCapture log;
    Path path;
    path.Add(PathPoint(Vector3P(0, 0, 0), c.first));
    path.Add(PathPoint(c.second, c.secondCost));
    EXPECT_FLOAT_EQ(path.SpeedAtCost(c.query), c.speed) << c.line;
    EXPECT_TRUE(log.Has(c.line)) << log.Text();
  }
  DebugCapture log;
  Path singular;
  singular.Add(PathPoint(Vector3P(0, 0, 0), 0));
  singular.Add(PathPoint(Vector3P(5, 0, 0), 0));
  (void)singular.SpeedAtCost(0);
  // The report names the point count, then the segment's length over its cost difference: 5 m over
  // 0.
  EXPECT_TRUE(log.Has("Path size 2, 5.0/0.0")) << log.Text();
}

TEST(PathQueries, CurvatureAheadOfTheCost) {
  // The three-point path turns by a right angle at its middle point.
  const float quarter = 1.5707963f;
  // Cost 5 sits exactly on the middle point but still counts as the first segment, so the turn is
  // still ahead there. From cost 7 no point with a following segment remains, and the result is 0.
  EXPECT_FLOAT_EQ(ThreePointPath().CurvatureAtCost(2), quarter);
  EXPECT_FLOAT_EQ(ThreePointPath().CurvatureAtCost(5), quarter);
  EXPECT_EQ(ThreePointPath().CurvatureAtCost(7), 0.0f) << "on the last segment";
  Path back = ThreePointPath();
  back[2]._pos = Vector3P(0, 0, 0);
  EXPECT_FLOAT_EQ(back.CurvatureAtCost(2), 3.1415927f) << "turning right back";
  Path straight = ThreePointPath();
  // The third point lies straight on in x and 5 m higher. Only the horizontal direction counts, so
  // the angle is 0.
  straight[2]._pos = Vector3P(20, 5, 0);
  EXPECT_EQ(straight.CurvatureAtCost(2), 0.0f) << "a climb does not turn";
  Path two;
  two.Add(PathPoint(Vector3P(0, 0, 0), 0));
  two.Add(PathPoint(Vector3P(10, 0, 0), 5));
  EXPECT_EQ(two.CurvatureAtCost(2), 0.0f);
}

TEST(PathSteering, TargetsAheadActionsAndHouses) {
  const Path path = ThreePointPath();
  // Cost 4 is four fifths of the first segment, hence x = 8. The height 1.5 comes from the
  // position passed in, not from the path, which runs at height 0.
  EXPECT_EQ(path.SteerPosition(4, 3, Vector3P(4, 1.5f, 0), 2), Vector3P(8, 1.5f, 0));

  Path withHouse = ThreePointPath();
  Ref<Object> building = PathTestObject();
  withHouse[2]._house = building.GetRef();
  SoftLink<Object> house;
  Ref<PathAction> action;
  // Cost 11.5 is past the end cost 10. Extrapolating as PosAtCost does before the start would give
  // z = 13, but steering stops at the last point. The house set on that point is handed back
  // through the last argument.
  EXPECT_EQ(withHouse.SteerPosition(11.5f, 3, Vector3P(10, 0, 9), 9.5f, &action, &house), Vector3P(10, 0, 10));
  EXPECT_EQ(house.GetLink(), building.GetRef());
  // A ladder action at the last point has no partner.
  withHouse[2]._action = new PathActionLadderTop(0);
  (void)withHouse.SteerPosition(11.5f, 3, Vector3P(10, 0, 9), 9.5f, &action, &house);
  EXPECT_EQ(action.GetRef(), nullptr);

  // From a ladder bottom to a ladder top the bottom's action comes back;
  // from a ladder point to a plain point none does.
  Ref<PathAction> bottom = new PathActionLadderBottom(1), top = new PathActionLadderTop(1);
  // A vertical climb of 10 m. The results are compared by pointer, so the test asks for the very
  // action stored on the first point and not merely one of the same kind.
  Path ladder;
  ladder.Add(PathPoint(Vector3P(0, 0, 0), 0, bottom));
  ladder.Add(PathPoint(Vector3P(0, 10, 0), 10, top));
  (void)ladder.SteerPosition(5, 1, Vector3P(0, 1, 0), 1, &action);
  EXPECT_EQ(action.GetRef(), bottom.GetRef());
  ladder[1]._action = nullptr;
  (void)ladder.SteerPosition(5, 1, Vector3P(0, 1, 0), 1, &action);
  EXPECT_EQ(action.GetRef(), nullptr);

  DebugCapture log;
  Path tiny;
  tiny.Add(PathPoint(Vector3P(0, 0, 0), 0));
  // The segment is only half a millimetre long. It is reported as singular, but the target is
  // still interpolated: half of 0.0005 is 0.00025.
  tiny.Add(PathPoint(Vector3P(0.0005f, 0, 0), 1));
  const Vector3P q = tiny.SteerPosition(0.5f, 0, Vector3P(0, 0, 0), 0);
  EXPECT_TRUE(log.Has("Singular path")) << log.Text();
  EXPECT_NEAR(q[0], 0.00025f, 1e-6f);
}

TEST(PathActions, PairingRule) {
  Ref<PathAction> kinds[4] = {new PathActionLadderTop(0), new PathActionLadderBottom(0),
                              new PathUserActionBegin("open"), new PathUserActionEnd("open")};
  struct Case {
    int first, second;
    bool pairs;
  };
  // The numbers index the array above. A pair is the two ends of the same thing, in either order;
  // two equal ends do not pair, nor does a ladder end with a user action end.
  const Case cases[] = {{0, 1, true},  {1, 0, true},  {2, 3, true},  {3, 2, true},
                        {0, 0, false}, {1, 2, false}, {2, 2, false}};
  for (const Case &c : cases)
    EXPECT_EQ(PathActionsPair(kinds[c.first], kinds[c.second]), c.pairs) << c.first << "," << c.second;
  // A kind beyond the four pairs with anything, even none.
  struct OtherAction : PathAction {
    Kind GetKind() const override { return Kind(5); }
  };
  Ref<PathAction> other = new OtherAction;
  // The first argument decides: an unlisted kind accepts even a null partner, while a ladder
  // action needs a real one and a null first argument is refused.
  EXPECT_TRUE(PathActionsPair(other, kinds[0]));
  EXPECT_TRUE(PathActionsPair(other, nullptr));
  EXPECT_FALSE(PathActionsPair(kinds[0], nullptr));
  EXPECT_FALSE(PathActionsPair(nullptr, kinds[1]));
}

TEST(PathCover, ClearSetCoverAndSharedPayloads) {
  Path path = ThreePointPath();
  path.SetReplanCosts(4, 7);
  path.SetSearchTime(Time(123));
  path.SetReachedCost(3);
  CoverInfo cover;
  cover._oper = OperCoverPoint(Vector3P(1, 2, 3), CoverWall, 2, 0.5f, 4, 5);
  cover._payload = new CoverVars;
  path.SetCover(cover, true);
  EXPECT_FALSE(path.IsCompleted());
  EXPECT_EQ(path.GetCover()._payload.GetRef(), cover._payload.GetRef());
  EXPECT_EQ(path.GetCover()._oper._x, 4);
  // Clearing drops the points and the cover with its flags, and the cover's heading returns to
  // FLT_MAX, the mark for no cover. Replan costs, search time and reached cost survive, so code
  // that reuses a path must reset those itself.
  path.Clear();
  EXPECT_EQ(path.Size(), 0);
  EXPECT_TRUE(path.IsCompleted());
  EXPECT_FALSE(path.IsOpenCover());
  EXPECT_EQ(path.GetCover()._oper._heading, FLT_MAX);
  EXPECT_EQ(path.GetCover()._oper._pos, Vector3P(0, 0, 0));
  EXPECT_EQ(path.GetCover()._payload.GetRef(), nullptr);
  EXPECT_EQ(path.GetCostReplan(), 4.0f);
  EXPECT_EQ(path.GetCostForceReplan(), 7.0f);
  EXPECT_EQ(path.GetSearchTime().Ms(), 123);
  EXPECT_EQ(path.GetReachedCost(), 3.0f);

  // The payload is reference counted and shared, not cloned. Assigning a cover to itself must
  // leave the count unchanged, and a copy adds exactly one.
  const int count = cover._payload->RefCounter();
  CoverInfo &self = cover;
  cover = self;
  EXPECT_EQ(cover._payload->RefCounter(), count);
  const CoverInfo copy(cover);
  EXPECT_EQ(copy._payload->RefCounter(), count + 1);
}

// A world that finds the test's objects by their id.
class PathTestWorld : public World {
public:
  // A linear search by raw id. An unknown id gives an empty link, not an error.
  SoftLink<Object> FindObject(const ObjectId &id) override {
    for (Object *object : objects)
      if (object->GetObjectIdRaw() == id) return SoftLink<Object>(object);
    return SoftLink<Object>();
  }
  // Plain pointers that own nothing: the test that adds an object must hold its own Ref while the
  // world may be searched.
  std::vector<Object *> objects;
};

// The archive clock reads the same global time the tests set, so saved relative times can be
// predicted.
int32_t PathTestClock() { return Glob().time; }

class PathArchiveTest : public ::testing::Test {
public:
  // Remembers the current world before replacing it. The time of 60000 ms leaves room for search
  // times in the past that are still positive.
  PathArchiveTest() : _previousWorld(GWorld) {
    GWorld = &world;
    Glob().time = 60000;
    SetArchiveClock(&PathTestClock);
  }
  // This body runs before the member world is destroyed, so GWorld is already pointing back at the
  // previous world by then. The time is set to 0, not to its earlier value.
  ~PathArchiveTest() override {
    SetArchiveClock(nullptr);
    GWorld = _previousWorld;
    Glob().time = 0;
  }
  // The checks are EXPECT because a gtest ASSERT cannot be used in a function that returns a
  // value. On failure the text is still returned.
  static std::string Save(SerializeClass &object, int32_t version = 25) {
    ParamArchiveSave ar(version);
    EXPECT_EQ(object.Serialize(ar), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out));
    return std::string(out.Data(), out.DataSize());
  }
  // Loading takes two passes of Serialize over one archive. An error in the first pass is returned
  // at once and the second pass does not run.
  static LSError Load(const std::string &text, SerializeClass &object) {
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    EXPECT_TRUE(ar.IsLoaded()) << text;
    if (LSError result = object.Serialize(ar); result != LSOK) return result;
    ar.SetPass(2);
    return object.Serialize(ar);
  }
  PathTestWorld world;

private:
  World *_previousWorld;
};

TEST_F(PathArchiveTest, RoundTripOfPointsReplanCostsAndCover) {
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<Person> wall = new Person(nullptr, type, CreateObjectId{});
  // The id and the entry in the world's list belong together: loading finds the cover object again
  // by its id through FindObject.
  wall->SetVehicleId(3);
  world.objects.push_back(wall);
  Path path = ThreePointPath();
  path[1]._type = NTRoad;
  path[1]._index = 6;
  path[1]._action = new PathActionLadderTop(0);
  path.SetReplanCosts(4, 7);
  // The time is 57500 ms with the clock at 60000, so it is saved as -2.5 seconds relative to now.
  // The clock stands still, so loading restores the same value.
  path.SetSearchTime(Time(Glob().time - 2500));
  path.SetReachedCost(8);
  CoverInfo cover;
  cover._object = wall.GetRef();
  cover._oper = OperCoverPoint(Vector3P(1, 0, 2), CoverWall, 0, 1.25f, 3, 4);
  cover._payload = new CoverVars;
  cover._payload->_type = CoverEdgeLow;
  cover._payload->_pos = Vector3P(1, 1, 1);
  cover._payload->_areaFreeLeft = 2;
  cover._payload->_entry = Vector3P(0, 0, 5);
  path.SetCover(cover, true);
  const std::string text = Save(path);
  for (const char *key : {"type=\"Road\";", "costReplan=4;", "costForceReplan=7;", "searchTime=-2.5;",
                          "class coverObject", "coverOperHeading=1.25;", "coverOperX=3;", "class coverVars",
                          "type=\"EdgeLow\";", "openCover=1;", "completed=0;"})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
  // The grid type is the default and is left out of the text, while the Road point writes its
  // type. The reached cost is not saved at all.
  EXPECT_EQ(text.find("type=\"Grid\""), std::string::npos) << text;
  EXPECT_EQ(text.find("reached"), std::string::npos) << text;
  // The payload's keys in their order.
  size_t at = text.find("class coverVars");
  // Each search starts where the last key was found, so a key out of order would be missed.
  // Starting at the payload's class skips the pos[] entries of the path points.
  for (const char *key : {"pos[]", "areaFreeLeft", "type=", "entry[]"}) {
    const size_t next = text.find(key, at);
    EXPECT_NE(next, std::string::npos) << key;
    at = next;
  }

  Path loaded;
  ASSERT_EQ(Load(text, loaded), LSOK) << text;
  ASSERT_EQ(loaded.Size(), 3);
  EXPECT_EQ(loaded[1]._pos, Vector3P(10, 0, 0));
  EXPECT_EQ(loaded[1]._cost, 5.0f);
  EXPECT_EQ(loaded[1]._type, NTRoad);
  EXPECT_EQ(loaded[2]._type, NTGrid);
  // The action and the index were set before saving, so these defaults show that neither travels
  // through the archive. The reached cost of 8 likewise comes back as 0.
  EXPECT_EQ(loaded[1]._action.GetRef(), nullptr);
  EXPECT_EQ(loaded[1]._house.GetLink(), nullptr);
  EXPECT_EQ(loaded[1]._index, OperInfoResult()._index);
  EXPECT_EQ(loaded.GetCostReplan(), 4.0f);
  EXPECT_EQ(loaded.GetCostForceReplan(), 7.0f);
  EXPECT_EQ(loaded.GetSearchTime(), path.GetSearchTime());
  EXPECT_EQ(loaded.GetReachedCost(), 0.0f);
  EXPECT_EQ(loaded.GetCover()._object.GetLink(), wall.GetRef());
  EXPECT_EQ(loaded.GetCover()._oper._pos, Vector3P(1, 0, 2));
  EXPECT_EQ(loaded.GetCover()._oper._z, 4);
  ASSERT_TRUE(loaded.GetCover()._payload);
  EXPECT_EQ(loaded.GetCover()._payload->_type, CoverEdgeLow);
  EXPECT_EQ(loaded.GetCover()._payload->_entry, Vector3P(0, 0, 5));
  EXPECT_TRUE(loaded.IsOpenCover());
  EXPECT_FALSE(loaded.IsCompleted());
}

TEST_F(PathArchiveTest, OldReplanIndexDefaultsAndFailures) {
  const std::string points =
      "class Path\r\n{\r\nitems=3;\r\nclass Item0\r\n{\r\npos[]={0,0,0};\r\ncost=0;\r\n};\r\n"
      "class Item1\r\n{\r\npos[]={10,0,0};\r\ncost=5;\r\n};\r\nclass Item2\r\n{\r\npos[]={10,0,10};\r\ncost=10;\r\n};\r\n};\r\n";
  struct Case {
    const char *maxIndex;
    float cost;
  };
  // The old key stores an index and not a cost. With three points, 3 maps to the last point's cost
  // 10, one below the stored number; 0 and 4 fall outside 1 to 3 and give 0.
  for (const Case &c : {Case{"3", 10}, Case{"0", 0}, Case{"4", 0}}) {
    Path path;
    ASSERT_EQ(Load("version=20;\r\n" + points + "maxIndex=" + c.maxIndex + ";\r\nsearchTime=0;\r\n", path), LSOK)
        << c.maxIndex;
    EXPECT_EQ(path.GetCostReplan(), c.cost) << c.maxIndex;
    EXPECT_EQ(path.GetCostForceReplan(), c.cost) << c.maxIndex;
  }
  // A default cover writes no payload and comes back without one; a
  // missing heading loads as no cover.
  Path plain = ThreePointPath();
  const std::string text = Save(plain);
  EXPECT_EQ(text.find("coverVars"), std::string::npos) << text;
  Path loaded;
  ASSERT_EQ(Load(text, loaded), LSOK);
  EXPECT_EQ(loaded.GetCover()._payload.GetRef(), nullptr);
  EXPECT_EQ(loaded.GetCover()._oper._heading, FLT_MAX);

  // A failing key ends the load with its code; later keys are not read.
  DebugCapture log;
  Path failing;
  // The text has no searchTime, so the load stops there with LSNoEntry. The openCover key is
  // present with value 1, but it is read later, so the flag stays false.
  EXPECT_EQ(Load("version=25;\r\n" + points + "openCover=1;\r\n", failing), LSNoEntry);
  EXPECT_TRUE(log.Has("Error in statement: ar.SerializeTime(\"searchTime\", _searchTime, 1)")) << log.Text();
  EXPECT_FALSE(failing.IsOpenCover());

  // A point type outside the table loads as a grid point with a line.
  log.Clear();
  Path sideways;
  ASSERT_EQ(Load("version=25;\r\nclass Path\r\n{\r\nitems=1;\r\nclass Item0\r\n{\r\npos[]={0,0,0};\r\ncost=0;\r\n"
                 "type=\"Sideways\";\r\n};\r\n};\r\nsearchTime=0;\r\n",
                 sideways),
            LSOK);
  ASSERT_EQ(sideways.Size(), 1);
  EXPECT_EQ(sideways[0]._type, NTGrid);
  EXPECT_TRUE(log.Has("type: Value")) << log.Text();
}

TEST_F(PathArchiveTest, CoverVarsOfAnOldArchiveKeepTheirDefaults) {
  CoverVars vars;
  // This text has no version line. Its values differ from the defaults, so the checks show that
  // none of them was taken over.
  ASSERT_EQ(Load("type=\"Wall\";\r\npos[]={1,2,3};\r\nareaFreeBack=4;\r\n", vars), LSOK);
  EXPECT_EQ(vars._type, CoverNone);
  EXPECT_EQ(vars._pos, Vector3P(0, 0, 0));
  EXPECT_EQ(vars._areaFreeBack, 0.0f);
  EXPECT_EQ(vars._coverPos, MZero);
  DebugCapture log;
  // With version 1 the type is read. The unknown name does not fail the load; it becomes CoverNone
  // and leaves a line in the log.
  ASSERT_EQ(Load("version=1;\r\ntype=\"Sideways\";\r\n", vars), LSOK);
  EXPECT_EQ(vars._type, CoverNone);
  EXPECT_TRUE(log.Has("type: Value")) << log.Text();
}

TEST(PathPointMessage, FormatTransferAndNoSave) {
  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTPathPoint);
  ASSERT_NE(message, nullptr);
  const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTPathPoint);
  ASSERT_NE(format, nullptr);
  ASSERT_EQ(format->Size(), 2);
  EXPECT_STREQ((*format)[0].name.Data(), "pos");
  EXPECT_EQ((*format)[0].type, NDTVector);
  EXPECT_STREQ((*format)[1].name.Data(), "cost");
  EXPECT_EQ((*format)[1].type, NDTFloat);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ((*format)[i].compression, NCTNone);
    EXPECT_EQ((*format)[i].errorCoef, 0.0f);
  }
  Vector3P pos(1, 2, 3);
  float cost = 4.5f;
  // The last argument sets the direction: true writes the values into the message, false below
  // reads them out of the same message. The read variables start apart from the sent values, so a
  // transfer that did nothing would show.
  NetworkMessageContext send(message.get(), format, NMCCreate, true);
  EXPECT_EQ(send.Transfer("pos", pos), TMOK);
  EXPECT_EQ(send.Transfer("cost", cost), TMOK);
  Vector3P readPos;
  float readCost = 0;
  NetworkMessageContext receive(message.get(), format, NMCCreate, false);
  EXPECT_EQ(receive.Transfer("pos", readPos), TMOK);
  EXPECT_EQ(receive.Transfer("cost", readCost), TMOK);
  EXPECT_EQ(readPos, pos);
  EXPECT_EQ(readCost, 4.5f);
  EXPECT_EQ(message->CalculateError(*message), 0.0f);
  EXPECT_EQ(message->CalculateErrorDt(*message, 1.0f), 0.0f);
  EXPECT_FALSE(message->CanBeSaved());
  // Refused with the check line; the refusal answers 0.
  ParamArchiveSave ar(1);
  EXPECT_EQ(SerializeNetworkMessageData(ar, NMTPathPoint, *message), LSOK);
}

TEST(PathOfABrain, CostQueryWithAdvanceKeepsTheReachedCost) {
  Ref<AIBrain> brain = new AIBrain;
  brain->GetPath() = ThreePointPath();
  // The point is 4 m along the second segment: 5 + 0.4 * 5 = 7. With the flag true the result is
  // also stored as the reached cost.
  EXPECT_FLOAT_EQ(brain->GetPathCostAtPosition(Vector3P(10, 0, 4), true), 7.0f);
  EXPECT_FLOAT_EQ(brain->GetPath().GetReachedCost(), 7.0f);
  // The position lies back at cost 2.5, but with the flag true the answer does not drop below the
  // reached 7. With false the reached cost is ignored and the plain 2.5 comes back.
  EXPECT_FLOAT_EQ(brain->GetPathCostAtPosition(Vector3P(5, 0, 0), true), 7.0f);
  EXPECT_FLOAT_EQ(brain->GetPathCostAtPosition(Vector3P(5, 0, 0), false), 2.5f);
}

} // namespace

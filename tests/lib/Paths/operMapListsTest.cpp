// The operative map's lists on a flat world of 8 x 8 squares of 32 m (cells
// of 1 m) at 10 m with the sea at 0: the loaded-field table, houses and
// their links and exits, roads, lock reservations, and the cells and
// positions of search keys. The unit is a vehicle 1.5 m above the ground
// unless a case says otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiLocker.hpp"
#include "lib/Paths/operMapLists.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "tests/lib/Paths/operMapFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace opermaplisttest {

using operfieldtest::ListsHouse;
using operfieldtest::ListsPathsType;

// Shared state of the tests. The list holds soft links to houses while the test owns them through
// houses, so dropping a Ref there deletes the house and leaves its entry in the list, which is how
// the cases about missing buildings are made.
class OperListsTest : public ::testing::Test {
protected:
  // The member initialiser saves GLandscape before the body replaces it. The list is created after
  // the land it is given, and the height offset of 1.5 shows up later in the road points.
  OperListsTest() : _previous(GLandscape) {
    land = &scope.Make(8, 256, 1.0f, [](int, int) { return 10.0f; });
    LandscapeTestAccess::SetSeaLevel(*land, 0.0f);
    GLandscape = land;
    lists = std::make_unique<OperMapLists>(land);
    OperListsUnit unit;
    unit._heightOffset = 1.5f;
    lists->SetUnit(unit);
  }
  // The order matters: the list goes first, while the houses it links to still exist, then the
  // houses, and GLandscape is put back before the scope member that made the landscape is
  // destroyed.
  ~OperListsTest() override {
    lists.reset();
    houses.clear();
    GLandscape = _previous;
  }

  // Makes a house with a bounding sphere of radius 3 and stores it in houses. The returned
  // reference stays valid when the vector grows, since only the Refs move, but not once its Ref is
  // removed. Without paths the points and exits are ignored.
  ListsHouse &House(const Vector3P &at, const std::vector<Vector3P> &points, const std::vector<int> &exits = {},
                    bool withPaths = true) {
    Ref<LODShapeWithShadow> model = operfieldtest::BoxModel({});
    model->_boundingSphere = 3;
    Ref<ListsHouse> house =
        new ListsHouse(model, 100 + int(houses.size()), withPaths ? new ListsPathsType(points, exits) : nullptr);
    house->SetPosition(at);
    houses.push_back(house);
    return *house;
  }
  // Gives the index of the new entry, or -1 if the house is already listed. The second argument is
  // an empty point array in all these tests.
  int Add(ListsHouse &house) { return lists->AddHouse(SoftLink<Object>(&house), AutoArray<OperHousePoint>()); }

  terraintest::TerrainLandscapeScope scope;
  Landscape *land = nullptr;
  std::unique_ptr<OperMapLists> lists;
  // Owning references; the index here need not match the index in the list.
  std::vector<Ref<ListsHouse>> houses;

private:
  Landscape *_previous;
};

// ---- loaded fields ----

TEST_F(OperListsTest, FieldsAreFoundBySquareAndCellAndOutsideSquaresHaveNone) {
  Ref<OperField> field = new OperFieldSimple(2, 2, 0);
  lists->AddField(2, 2)->_field = field;
  lists->AddField(3, 2)->_costEstimate = 7;
  EXPECT_EQ(lists->FindField(2, 2)->_field.GetRef(), field.GetRef());
  EXPECT_EQ(lists->FindField(3, 2)->_costEstimate, 7.0f);
  EXPECT_EQ(lists->FindField(2, 3), nullptr);

  // The values 1 and -1 are ones the call would not leave by chance, so null and 0 afterwards show
  // that it writes both outputs even when the field has no cover points. The pointer is never read
  // through.
  const OperCoverPoint *covers = reinterpret_cast<const OperCoverPoint *>(1);
  int count = -1;
  // Cells 64 to 95 belong to square 2, so (70, 75) lies in square (2, 2).
  EXPECT_EQ(lists->FieldOfCell(70, 75, covers, count), lists->FindField(2, 2));
  EXPECT_EQ(covers, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(lists->FieldOfCell(-3, 5, covers, count), nullptr);

  // Square 65536 would share the key of square 0, and -1 that of (65535,
  // 65535) in the other half.
  lists->AddField(0, 0);
  // Square (0, 0) must already be present: if 65536 were cut to 16 bits, the lookup would then
  // find that entry instead of null.
  const int counts[][2] = {{65536, 0}, {-1, 0}, {0, -1}, {0, 65536}};
  for (const auto &c : counts) {
    EXPECT_EQ(lists->FindField(c[0], c[1]), nullptr) << c[0] << "," << c[1];
    EXPECT_EQ(lists->AddField(c[0], c[1]), nullptr) << c[0] << "," << c[1];
  }
  // Just (2, 2), (3, 2) and (0, 0) count; the four refused squares left no entry behind.
  EXPECT_EQ(lists->FieldCount(), 3);
}

TEST_F(OperListsTest, ClearingReleasesTheFieldsAndTheTableGrowsThroughThePrimes) {
  Ref<OperField> field = new OperFieldSimple(2, 2, 0);
  Ref<LockField> locks = new LockField(2, 2, nullptr);
  lists->AddField(2, 2)->_field = field;
  lists->FindField(2, 2)->_locks = locks;
  // One reference is the test's and one the table's. After clearing, a count of 1 shows that the
  // table gave its own back.
  EXPECT_EQ(field->RefCounter(), 2);
  lists->ClearFields();
  EXPECT_EQ(field->RefCounter(), 1);
  EXPECT_EQ(locks->RefCounter(), 1);
  EXPECT_EQ(lists->FindField(2, 2), nullptr);
  EXPECT_EQ(lists->FieldCount(), 0);

  // Records the table size whenever it changes. The 40 entries end in a table of 127, so it grows
  // before the 61 slots are full.
  std::vector<int> sizes;
  for (int i = 0; i < 40; ++i) {
    lists->AddField(i % 8, i / 8);
    if (sizes.empty() || sizes.back() != lists->FieldTableSize()) sizes.push_back(lists->FieldTableSize());
  }
  EXPECT_EQ(sizes, (std::vector<int>{5, 13, 31, 61, 127}));
  // The squares were added as (i % 8, i / 8), and x + z * 8 turns them back into i. Counting
  // visits leaves the order of iteration open but catches a square that is skipped or met twice
  // after the table has grown.
  std::vector<int> seen(40, 0);
  // Iteration starts with a cursor of 0; the call moves it on and leaves -1 when no field remains.
  int cursor = 0, x = 0, z = 0;
  while (lists->IterateFields(cursor, &x, &z)) ++seen[size_t(x + z * 8)];
  EXPECT_EQ(cursor, -1);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(seen[size_t(i)], 1) << i;
    EXPECT_NE(lists->FindField(i % 8, i / 8), nullptr) << i;
  }
}

// ---- houses ----

TEST_F(OperListsTest, AHouseIsListedOnceAndAnUnlistedOneIsReported) {
  ListsHouse &a = House(Vector3P(70, 10, 70), {{70, 10, 70}});
  ListsHouse &b = House(Vector3P(77, 10, 70), {{77, 10, 70}});
  EXPECT_EQ(Add(a), 0);
  EXPECT_EQ(Add(b), 1);
  EXPECT_EQ(Add(a), -1);
  EXPECT_EQ(lists->HouseCount(), 2);
  // The points of a and b are 7 m apart, far more than a cell, so no link joins them.
  EXPECT_EQ(lists->House(0)._links.Size(), 0);
  EXPECT_EQ(lists->FindHouse(&b), 1);

  ListsHouse &c = House(Vector3P(20, 10, 20), {});
  // Earlier lines are dropped so that the report found below must come from this lookup.
  scope.frameLines.lines.clear();
  EXPECT_EQ(lists->FindHouse(&c), -1);
  EXPECT_TRUE(scope.frameLines.Has("lib/AI/operMap(0) : House not found in the list"));
}

// Tells inline from heap storage by address: data within the bytes of the OperMapLists object
// itself is inline. Entries 0 to 255 must lie there, and the 257th moves the array out.
TEST_F(OperListsTest, TheHouseListKeeps256EntriesInlineAndMovesToTheHeapBeyond) {
  ListsHouse &a = House(Vector3P(70, 10, 70), {});
  std::vector<Ref<ListsHouse>> many;
  const char *begin = reinterpret_cast<const char *>(lists.get());
  const char *end = begin + sizeof(OperMapLists);
  for (int i = 0; i < 257; ++i) {
    Ref<ListsHouse> house = new ListsHouse(a.GetShape(), 1000 + i, nullptr);
    // The list does not keep the houses alive, so this vector has to. They share the shape of a
    // and have no paths.
    many.push_back(house);
    ASSERT_EQ(lists->AddHouse(SoftLink<Object>(house.GetRef()), AutoArray<OperHousePoint>()), i);
    const char *data = reinterpret_cast<const char *>(lists->Houses().Data());
    if (i < 256) ASSERT_TRUE(data >= begin && data < end) << i;
    else EXPECT_FALSE(data >= begin && data < end);
  }
  // Looked up after the move to the heap, so the earlier entries must have been carried over with
  // their order intact.
  EXPECT_EQ(lists->FindHouse(many[200].GetRef()), 200);
  // Empties the list before the local vector releases its houses at the end of the test.
  lists->Clear();
}

// Linking takes two steps. The spheres must come within a cell of each other: 3 + 3 + 1 = 7 m, so
// b at 77 passes and at 77.1 fails. Then points at most a cell apart are paired: 72.5 and 73.5 are
// 1 m apart and link, while the other pairs are 3.5 m or more apart.
TEST_F(OperListsTest, HousesWhosePointsMeetWithinACellAreLinkedBothWays) {
  const struct {
    const char *name;
    float bx;
    bool bPaths, aPoints, deleteB;
    int links;
  } cases[] = {
      {"within reach", 77, true, true, false, 1},
      {"spheres too far", 77.1f, true, true, false, 0},
      {"b without paths", 77, false, true, false, 0},
      {"a without points", 77, true, false, false, 0},
      {"b deleted", 77, true, true, true, 0},
  };
  for (const auto &c : cases) {
    lists->Clear();
    houses.clear();
    std::vector<Vector3P> aPoints;
    if (c.aPoints) aPoints = {{70, 10, 70}, {72.5f, 10, 70}};
    ListsHouse &a = House(Vector3P(70, 10, 70), aPoints);
    ListsHouse &b = House(Vector3P(c.bx, 10, 70), {{73.5f, 10, 70}, {77, 10, 70}}, {}, c.bPaths);
    ASSERT_EQ(Add(a), 0);
    ASSERT_EQ(Add(b), 1);
    // Removes the last Ref to b and so deletes it. Entry 1 stays in the list with a dead link, and
    // the reference b must not be used from here on.
    if (c.deleteB) houses.pop_back();
    lists->ConnectHouses(0, 1);
    ASSERT_EQ(lists->House(0)._links.Size(), c.links) << c.name;
    ASSERT_EQ(lists->House(1)._links.Size(), c.links) << c.name;
    if (c.links == 0) continue;
    // A link holds the own point, the index of the other house and the point there. Point 1 of a
    // meets point 0 of b, so a has {1, 1, 0} and b the mirror image {0, 0, 1}.
    const OperHouseLink &ab = lists->House(0)._links[0], &ba = lists->House(1)._links[0];
    EXPECT_EQ((std::vector<int>{ab._point, ab._house, ab._otherPoint}), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ((std::vector<int>{ba._point, ba._house, ba._otherPoint}), (std::vector<int>{0, 0, 1}));
  }
}

// An exit with two units is blocked even if the unit's locker holds both locks, so the own locks
// are not simply subtracted. With one unit the locker decides, and without a locker that unit
// counts as another.
TEST_F(OperListsTest, AnExitIsBlockedByOtherUnitsOnly) {
  AILocker own;
  const struct {
    const char *name;
    bool gone, noExits;
    int point, count;
    bool locker;
    int ownCount;
    bool blocked;
  } cases[] = {
      {"building gone", true, false, 3, 0, true, 0, true},
      {"type without exits", false, true, 3, 1, true, 0, false},
      {"no exit at point 4", false, false, 4, 1, true, 0, false},
      {"exit 3 free", false, false, 3, 0, false, 0, false},
      {"one and no locker", false, false, 3, 1, false, 0, true},
      {"two", false, false, 3, 2, true, 2, true},
      {"one, the unit's own", false, false, 3, 1, true, 1, false},
      {"one, not the unit's", false, false, 3, 1, true, 0, true},
      {"second exit, the unit's own", false, false, 5, 1, true, 1, false},
  };
  for (const auto &c : cases) {
    lists->Clear();
    houses.clear();
    ListsHouse &house =
        House(Vector3P(70, 10, 70), std::vector<Vector3P>(6, Vector3P(70, 10, 70)), c.noExits ? std::vector<int>{} : std::vector<int>{3, 5});
    // The exits of the type are points 3 and 5, so point 3 is exit 0 and point 5 is exit 1.
    // Occupation and locks go by exit number, while ExitBlocked is asked by point.
    const int exit = c.point == 5 ? 1 : 0;
    house.occupation = {0, 0};
    house.occupation[size_t(exit)] = c.count;
    AILocker locker;
    for (int i = 0; i < c.ownCount; ++i) locker.LockExit(&house, exit);
    OperListsUnit unit;
    unit._locker = c.locker ? &locker : nullptr;
    lists->SetUnit(unit);
    ASSERT_EQ(Add(house), 0);
    // Deletes the building but not its entry, so index 0 is valid and its link is dead; such a
    // building counts as blocked.
    if (c.gone) houses.clear();
    EXPECT_EQ(lists->ExitBlocked(0, c.point), c.blocked) << c.name;
    // The exit locks are taken back before the locker leaves scope and before the next case
    // deletes the house.
    AILockLists lifted;
    locker.UnlockExits(lifted);
  }
  // Indices outside the list are a building that is gone.
  EXPECT_TRUE(lists->ExitBlocked(-1, 3));
  EXPECT_TRUE(lists->ExitBlocked(7, 3));
  // A building that cannot be reached has no paths, and the call answers null for indices on both
  // sides of the list.
  EXPECT_EQ(lists->HousePaths(-1), nullptr);
  EXPECT_EQ(lists->HousePaths(7), nullptr);
}

TEST_F(OperListsTest, AnUnlockedHouseLinkIsReportedWhenRead) {
  ListsHouse &a = House(Vector3P(70, 10, 70), {{70, 10, 70}});
  ASSERT_EQ(Add(a), 0);
  scope.frameLines.lines.clear();
  // Takes away the lock that the list holds on its link. The lookup still finds the house but
  // reports the missing lock; the Lock below restores the balance before the list is cleared.
  lists->House(0)._house.Unlock();
  EXPECT_EQ(lists->FindHouse(&a), 0);
  lists->House(0)._house.Lock();
  EXPECT_TRUE(scope.frameLines.Has("lib/AI/operMap(0) : _locked>0"));
}

// ---- lock reservations ----

TEST_F(OperListsTest, ACellIsReservedWhenOthersHoldItsLocks) {
  // Declared before the lockers, which hold its address, so it is destroyed after them.
  LockCache cache(8);
  AILocker locker(&cache);
  locker.LockArea(70, 75, 70, 75, true);
  locker.LockArea(70, 75, 70, 75, false);
  AILocker soldier(&cache);
  soldier.LockArea(71, 75, 71, 75, false);
  // The field exists already because the lockers above have locked cells in square (2, 2).
  Ref<LockField> field = cache.GetField(2, 2, false);
  ASSERT_TRUE(field);
  // The low nibble of a cell's byte counts flagged locks and the high nibble plain ones. The
  // unit's own locks are compared with the byte: 0x11 against its own 0x11 is free, 0x12 is
  // reserved. With highOnly the low nibble is ignored, so fifteen flagged locks make 0x0F and
  // reserve nothing.
  const struct {
    const char *name;
    int x;
    const AILocker *unit;
    int extraFlagged, extraPlain;
    bool highOnly, reserved;
  } cases[] = {
      {"a byte of 0", 72, &locker, 0, 0, false, false},
      {"the unit's own 0x11", 70, &locker, 0, 0, false, false},
      {"0x12 with the unit's 0x11", 70, &locker, 1, 0, false, true},
      {"0x21", 70, &locker, 0, 1, false, true},
      {"0x01 without a locker", 72, nullptr, 1, 0, false, true},
      {"high nibble of 0x0F", 72, &locker, 15, 0, true, false},
      {"high nibble of 0x1F, the soldier's 0x10", 71, &soldier, 15, 0, true, false},
      {"high nibble of 0x1F, another's", 71, &locker, 15, 0, true, true},
  };
  for (const auto &c : cases) {
    // The extra locks go straight into the field and so belong to no locker. The field takes cells
    // within its square: 70 & 31 = 6 and 75 & 31 = 11.
    for (int i = 0; i < c.extraFlagged; ++i) field->Lock(c.x & 31, 75 & 31, true, true);
    for (int i = 0; i < c.extraPlain; ++i) field->Lock(c.x & 31, 75 & 31, false, true);
    OperListsUnit unit;
    unit._locker = c.unit;
    lists->SetUnit(unit);
    EXPECT_EQ(lists->CellReserved(c.x, 75, field.GetRef(), c.highOnly), c.reserved) << c.name;
    // Takes back as many locks as the case added, so the next one starts from the bytes the
    // lockers made.
    for (int i = 0; i < c.extraFlagged; ++i) field->Lock(c.x & 31, 75 & 31, true, false);
    for (int i = 0; i < c.extraPlain; ++i) field->Lock(c.x & 31, 75 & 31, false, false);
  }
  // A square without a lock field has no reservations.
  EXPECT_FALSE(lists->CellReserved(70, 75, nullptr, false));
  field = nullptr;
}

// ---- roads ----

class OperListsRoadTest : public OperListsTest {
protected:
  // The base constructor has already made the land, so the net can be built on it.
  OperListsRoadTest() {
    RoadNet &built = land->CreateRoadNet();
    built.Build(*land);
    net = &built;
  }
  // Runs before the members and the base go, so the net is destroyed while the models and the land
  // still exist.
  ~OperListsRoadTest() override { land->DestroyRoadNet(); }
  // A straight element from one point to the other filed in square (x, z).
  RoadLink *Element(int x, int z, const Vector3P &from, const Vector3P &to, bool bridge = false) {
    Matrix4P transform = MIdentity;
    transform.SetPosition((from + to) * 0.5f);
    const Vector3P points[2] = {from, to};
    const int8_t dirs[2] = {RoadLink::DirBegin, RoadLink::DirEnd};
    // The first two arguments choose the square by its centre, for example 80 for square 2, so the
    // filing does not depend on where the ends of the element lie.
    return net->AddLink((float(x) + 0.5f) * 32, (float(z) + 0.5f) * 32,
                        std::make_unique<RoadLink>(nullptr, bridge ? bridgeModel.GetRef() : plain.GetRef(), transform,
                                                   points, dirs, 2));
  }
  // Reads the path straight from the element with no lift, as the reference for what the list
  // stores.
  std::vector<Vector3P> PathPoints(const RoadLink &road, bool soldier) {
    std::vector<Vector3P> points;
    for (int i = 0; i < road.GetPathPointCount(soldier); ++i) points.push_back(road.GetPathPoint(i, soldier, 0));
    return points;
  }
  // A model with these settings is listed as a bridge by FillRoads, while the default one is not.
  static roadtest::RoadModelSpec BridgeSpec() {
    roadtest::RoadModelSpec spec;
    spec.roadwayOnSurface = false;
    spec.geometry = true;
    return spec;
  }
  RoadNet *net = nullptr;
  Ref<LODShapeWithShadow> plain = roadtest::RoadModel("road\\listsplain.p3d");
  Ref<LODShapeWithShadow> bridgeModel = roadtest::RoadModel("road\\listsbridge.p3d", BridgeSpec());
};

TEST_F(OperListsRoadTest, RoadPointsAreLiftedByTheUnitAndTheirCellsRoundToEven) {
  const Vector3P points[2] = {{70.2f, 10, 75.0f}, {80.2f, 10, 77.0f}};
  RoadLink *road = Element(2, 2, points[0], points[1]);
  ASSERT_EQ(lists->AddRoad(road, false, points, 2), 0);
  // Duplicates are told by the element, not by its position: a new element with the same points is
  // accepted further down.
  EXPECT_EQ(lists->AddRoad(road, false, points, 2), -1);
  const OperRoad &entry = lists->Road(0);
  ASSERT_EQ(entry._points.Size(), 2);
  EXPECT_EQ(entry._points[0].Position(), Vector3P(70.2f, 11.5f, 75.0f));
  EXPECT_EQ(entry._points[1].Position(), Vector3P(80.2f, 11.5f, 77.0f));
  // A cell is the coordinate less 0.5, rounded: 70.2 gives 69.7 and so 70. Halves go to the even
  // number, so 77.0 gives 76.5 and cell 76, one below the cell that flooring would give.
  EXPECT_EQ(entry._points[0]._cellX, 70);
  EXPECT_EQ(entry._points[0]._cellZ, 74) << "74.5 goes to the even 74";
  EXPECT_EQ(entry._points[1]._cellX, 80);
  EXPECT_EQ(entry._points[1]._cellZ, 76);

  OperListsUnit soldier;
  soldier._soldier = true;
  soldier._heightOffset = 1.5f;
  lists->SetUnit(soldier);
  ASSERT_EQ(lists->AddRoad(Element(2, 2, points[0], points[1]), false, points, 2), 1);
  // Points are not lifted for a soldier, although his height offset is 1.5 as well.
  EXPECT_EQ(lists->Road(1)._points[0]._y, 10.0f);

  // A far position stays a clamped number.
  const Vector3P far[1] = {{3e30f, 10, -3e30f}};
  ASSERT_EQ(lists->AddRoad(Element(2, 2, points[0], points[1]), false, far, 1), 2);
  // The limit is 2 to the power of 21 on either side. Without it 3e30 would not fit an int and the
  // conversion would be undefined.
  EXPECT_EQ(lists->Road(2)._points[0]._cellX, 2097152);
  EXPECT_EQ(lists->Road(2)._points[0]._cellZ, -2097152);
}

TEST_F(OperListsRoadTest, FillingListsEachElementOfTheNineSquaresOnce) {
  RoadLink *inside = Element(2, 2, Vector3P(70, 10, 70), Vector3P(70, 10, 80));
  RoadLink *bridge = Element(3, 3, Vector3P(100, 10, 100), Vector3P(100, 10, 110), true);
  RoadLink *far = Element(5, 5, Vector3P(170, 10, 170), Vector3P(170, 10, 180));
  RoadLink *neighbour = Element(1, 2, Vector3P(60, 10, 70), Vector3P(60, 10, 80));
  // Reads squares 1 to 3 in both directions. That takes in the bridge at the corner (3, 3) and the
  // neighbour in (1, 2), but not the element in (5, 5).
  lists->FillRoads(2, 2);
  ASSERT_GE(lists->FindRoad(inside), 0);
  ASSERT_GE(lists->FindRoad(bridge), 0);
  EXPECT_EQ(lists->FindRoad(far), -1);
  EXPECT_GE(lists->FindRoad(neighbour), 0);
  EXPECT_EQ(lists->Road(lists->FindRoad(bridge))._bridge, 1);
  EXPECT_EQ(lists->Road(lists->FindRoad(inside))._bridge, 0);
  const OperRoad &entry = lists->Road(lists->FindRoad(inside));
  // Taken with soldier false because the unit of the fixture is a vehicle; the listed points must
  // be these raised by 1.5.
  const std::vector<Vector3P> expected = PathPoints(*inside, false);
  ASSERT_EQ(entry._points.Size(), int(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entry._points[int(i)].Position(), expected[i] + Vector3P(0, 1.5f, 0)) << i;
    EXPECT_EQ(expected[i].Y(), 10.0f);
  }
  const int count = lists->RoadCount();
  lists->FillRoads(2, 2);
  // Covers squares 0 to 2 by 1 to 3, which overlap the first block and hold no element that is not
  // yet listed.
  lists->FillRoads(1, 2);
  EXPECT_EQ(lists->RoadCount(), count) << "listed elements are not listed again";

  // Square (0, 0): the squares at -1 are skipped, (1, 1) is read.
  lists->Clear();
  Element(0, 0, Vector3P(10, 10, 10), Vector3P(10, 10, 20));
  lists->FillRoads(0, 0);
  // The elements made earlier are still in the net, but the nearest is in (1, 2), outside squares
  // 0 to 1, so one is listed.
  EXPECT_EQ(lists->RoadCount(), 1);
}

// ---- keys and places ----

TEST_F(OperListsRoadTest, KeysGiveTheCellsAndPositionsOfTheirPlaces) {
  ListsHouse &a = House(Vector3P(70, 10, 70), {{70, 10, 70}, {72.5f, 10, 70}});
  ListsHouse &gone = House(Vector3P(90, 10, 70), {{90, 10, 70}});
  ListsHouse &bare = House(Vector3P(100, 10, 70), {}, {}, false);
  ASSERT_EQ(Add(a), 0);
  ASSERT_EQ(Add(gone), 1);
  ASSERT_EQ(Add(bare), 2);
  // Deletes the second house. Its entry keeps index 1, so the house without paths is still found
  // at index 2.
  houses.erase(houses.begin() + 1);
  const Vector3P points[2] = {{70.2f, 10, 75.0f}, {80.2f, 10, 77.0f}};
  ASSERT_EQ(lists->AddRoad(Element(2, 2, points[0], points[1]), false, points, 2), 0);

  // The two failures differ: a house that cannot be reached gives cell (0, 0) silently, while a
  // bad road key or kind gives (-1, -1) and a report. House point 1 at (72.5, 70) gives 72 and
  // 69.5, which rounds to the even 70.
  const struct {
    const char *name;
    ASOField key;
    int x, z;
    bool named;
    const char *report;
  } cells[] = {
      {"cell", ASOField(70, 75, 0), 70, 75, true, nullptr},
      {"house point", ASOField(0, 1), 72, 70, true, nullptr},
      {"house gone", ASOField(1, 0), 0, 0, false, nullptr},
      {"house outside the list", ASOField(-1, 0), 0, 0, false, nullptr},
      {"road point", ASOField(NTRoad, 0, 1, 0), 80, 76, true, nullptr},
      {"road point outside", ASOField(NTRoad, 0, 2, 0), -1, -1, false, "Unexpected field type"},
      {"road outside", ASOField(NTBridge, 3, 0, 0), -1, -1, false, "Unexpected field type"},
      {"kind 4", ASOField(NTError, 1, 1, 0), -1, -1, false, "Unexpected field type"},
  };
  for (const auto &c : cells) {
    scope.frameLines.lines.clear();
    // 99 is no expected result, so a failing call must be shown to write both outputs.
    int x = 99, z = 99;
    EXPECT_EQ(lists->CellOfKey(c.key, x, z), c.named) << c.name;
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(z, c.z) << c.name;
    if (c.report) EXPECT_TRUE(scope.frameLines.Has(c.report)) << c.name;
    else EXPECT_TRUE(scope.frameLines.lines.empty()) << c.name;
  }

  // Heights differ by kind: a road point is its listed height plus 0.3, so 10 + 1.5 + 0.3; a cell
  // is the ground at its centre plus 0.3; a house point is taken as it is. Here, unlike for cells,
  // a house that cannot be used is reported.
  const struct {
    const char *name;
    ASOField key;
    Vector3P position;
    const char *report;
  } positions[] = {
      {"road point", ASOField(NTRoad, 0, 0, 0), Vector3P(70.2f, 11.5f + 0.3f, 75.0f), nullptr},
      {"house point", ASOField(0, 1), Vector3P(72.5f, 10, 70), nullptr},
      {"house without paths", ASOField(2, 0), Vector3P(0, 0, 0), "House not found"},
      {"house outside the list", ASOField(5, 0), Vector3P(0, 0, 0), "House not found"},
      {"cell", ASOField(70, 75, 0), Vector3P(70.5f, 10.3f, 75.5f), nullptr},
      {"kind 4", ASOField(NTError, 0, 0, 0), Vector3P(0, 0, 0), "Unexpected field type"},
  };
  for (const auto &c : positions) {
    scope.frameLines.lines.clear();
    EXPECT_EQ(lists->KeyPosition(c.key), c.position) << c.name;
    if (c.report) EXPECT_TRUE(scope.frameLines.Has(c.report)) << c.name;
    else EXPECT_TRUE(scope.frameLines.lines.empty()) << c.name;
  }
}

// A place refers to its house or road directly, so neither is added to the list here.
TEST_F(OperListsRoadTest, APlaceStandsAtItsHousePointRoadPointOrCellWithTheOffset) {
  ListsHouse &a = House(Vector3P(70, 10, 70), {{70, 10, 70}, {72.5f, 10.5f, 70}});
  ListsHouse &bare = House(Vector3P(100, 10, 70), {}, {}, false);
  RoadLink *road = Element(2, 2, Vector3P(70, 10, 70), Vector3P(70, 10, 80));

  OperPlace house;
  house._house = &a;
  house._housePoint = 1;
  // The height of the point plus the offset: 10.5 + 0.5 = 11.
  EXPECT_EQ(lists->PlacePosition(house, 0.5f), Vector3P(72.5f, 11, 70));
  house._house = &bare;
  scope.frameLines.lines.clear();
  EXPECT_EQ(lists->PlacePosition(house, 0.5f), Vector3P(0, 0, 0));
  EXPECT_TRUE(scope.frameLines.Has("Wrong building"));

  OperPlace onRoad;
  onRoad._road = road;
  onRoad._roadPoint = 0;
  // The offset is added to the unlifted path point, so the vehicle's 1.5 has no part in it.
  EXPECT_EQ(lists->PlacePosition(onRoad, 0.5f), road->GetPathPoint(0, false, 0) + Vector3P(0, 0.5f, 0));

  OperPlace cell;
  cell._x = 70;
  cell._z = 75;
  EXPECT_EQ(lists->PlacePosition(cell, 0.5f), Vector3P(70.5f, 10.5f, 75.5f));
}

TEST(OperListsSea, APlaceOverTheSeaStandsOnTheWater) {
  terraintest::TerrainLandscapeScope scope;
  Landscape *previous = GLandscape;
  Landscape &land = scope.Make(8, 256, 1.0f, [](int, int) { return -3.0f; });
  LandscapeTestAccess::SetSeaLevel(land, 0.0f);
  GLandscape = &land;
  {
    // The inner block destroys the list while its landscape is still the global one.
    OperMapLists lists(&land);
    OperPlace cell;
    cell._x = 70;
    cell._z = 75;
    // The higher of ground and sea carries the place: 0 + 0.5, not -3 + 0.5. The position of a key
    // follows the ground below the water instead, -3 + 0.3 = -2.7.
    EXPECT_EQ(lists.PlacePosition(cell, 0.5f), Vector3P(70.5f, 0.5f, 75.5f));
    EXPECT_EQ(lists.KeyPosition(ASOField(70, 75, 0)), Vector3P(70.5f, -2.7f, 75.5f));
  }
  GLandscape = previous;
}

} // namespace opermaplisttest

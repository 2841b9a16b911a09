// The world's sensor matrix: the cell conversions, rows and columns, the
// paths of one cell's evaluation and their costs, the visibility queries,
// the time-sliced update, the debug texts and the save format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "El/Common/timeManager.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "tests/lib/World/sensorFixtures.hpp"

namespace sensorlisttest {

using sensortest::SensorScene;
using sensortest::TestPerson;
using sensortest::TestVehicle;

// The same clock value, in milliseconds, that SensorScene sets in its constructor. In the whole
// seconds that lastVisible uses it is 1000.
constexpr int32_t Now = 1000000;

// The cell keeps the last sighting in whole seconds as 16 bits and the visibility as 8 bits, so
// both conversions lose precision and have to clamp.
TEST(SensorCellTest, ConversionsClampAndRound) {
  SensorScene scene;
  struct LastVisibleCase {
    int32_t ms;
    int16_t stored;
  };
  // Division by 1000 cuts toward zero: 12345 gives 12 and -5999 gives -5. 2147483000 would be
  // 2147483 seconds, far above 16 bits, and is held at 32767. The lower limit is -32767, not
  // -32768.
  for (const LastVisibleCase &c : {LastVisibleCase{12345, 12}, {-5999, -5}, {2147483000, 32767}, {-2147483000, -32767}}) {
    SensorCell cell;
    cell.SetLastVisible(c.ms);
    EXPECT_EQ(cell.lastVisible, c.stored) << c.ms;
  }
  struct VisibilityCase {
    float v;
    int stored;
  };
  // The scale is 255 and the fraction is cut: 0.5 gives 127.5, stored as 127. That is why a
  // landscape answer of 0.5 reads back as 127 / 255 in the tests below.
  for (const VisibilityCase &c : {VisibilityCase{0.5f, 127}, {1.2f, 255}, {-0.1f, 0}, {1.0f, 255}}) {
    SensorCell cell;
    cell.SetVisibility(c.v);
    EXPECT_EQ(cell.vis8, c.stored) << c.v;
  }

  struct LastTimeCase {
    int16_t lastVisible;
    int32_t time, now, expected;
  };
  // A stored 10 means 10000 ms. With the cell evaluated at 10500 the sighting counts as current
  // and the answer is the clock, while an evaluation at 20000 leaves it ten seconds behind and the
  // answer is 10000. A cell at NeverTime answers the clock too, and the lowest stored value gives
  // the far past.
  for (const LastTimeCase &c : {LastTimeCase{-32767, 5000, Now, -2147483647},
                                {10, SensorCell::NeverTime, Now, Now},
                                {10, 10500, Now, Now},
                                {10, 20000, Now, 10000}}) {
    Glob().time = c.now;
    SensorCell cell;
    cell.lastVisible = c.lastVisible;
    cell.time = c.time;
    EXPECT_EQ(cell.LastVisibleTime(), c.expected) << c.lastVisible << " " << c.time;
  }
  SensorCell cell;
  cell.lastVisible = 10;
  // Last seen at 10000 ms, the cell is 120001 ms behind here and obsolete. One millisecond less,
  // exactly 120 seconds, still counts as usable, so the limit itself is not obsolete.
  Glob().time = 130001;
  EXPECT_TRUE(cell.IsObsolete());
  Glob().time = 130000;
  EXPECT_FALSE(cell.IsObsolete());
}

// Death is known in two ways, by the brain's life state and by full damage. Each refuses the row
// with its own log line, and the person keeps the id -1.
TEST(SensorListTest, RowsOfDeadPersonsAreRefusedAndFreedRowsReused) {
  SensorScene scene;
  AIGroup *group = scene.Group(scene.west);
  TestPerson *dead = scene.Man("dead", {0, 0, 0}, group);
  dead->GetBrain()->SetLifeState(LifeDead);
  TestPerson *destroyed = scene.Man("wreck", {0, 0, 0}, group);
  destroyed->SetDamage(1.0f);
  EXPECT_EQ(scene.Sensors().AddSensor(dead), -1);
  EXPECT_EQ(scene.lines.Count("log: Add dead sensor dead"), 1);
  EXPECT_EQ(scene.Sensors().AddSensor(destroyed), -1);
  EXPECT_EQ(scene.lines.Count("log: Add destroyed sensor wreck"), 1);
  EXPECT_EQ(dead->GetSensorRowID(), -1);

  TestPerson *a = scene.Man("a", {0, 0, 0}, group), *b = scene.Man("b", {0, 0, 0}, group),
             *c = scene.Man("c", {0, 0, 0}, group);
  TestVehicle *t = scene.Vehicle("t", {10, 0, 0});
  // Added before any sensor, so there is one column when the rows are made and each used row must
  // have exactly one cell.
  scene.Sensors().AddTarget(t);
  EXPECT_EQ(scene.Sensors().AddSensor(a), 0);
  EXPECT_EQ(scene.Sensors().AddSensor(b), 1);
  scene.world->RemoveSensor(a);
  EXPECT_EQ(a->GetSensorRowID(), -1);
  EXPECT_EQ(scene.Sensors().GetRow(0)._info.Size(), 0) << "a freed row has no cells";
  // Row 1 is still b's, so c must fill the gap at 0 instead of making a third row. The row count
  // therefore stays 2.
  EXPECT_EQ(scene.Sensors().AddSensor(c), 0) << "the freed row first";
  EXPECT_EQ(c->GetSensorRowID(), 0);
  EXPECT_EQ(scene.Sensors().GetRow(0)._info.Size(), 1) << "one cell per column";
  EXPECT_EQ(scene.Sensors().GetRowCount(), 2);
}

// Freeing a column leaves its cells alone; they are reset when the next target takes the column.
// Without that reset the new target would inherit what the sensors knew about the old one.
TEST(SensorListTest, AFreedColumnIsResetInEveryUsedRowForItsNextTarget) {
  SensorScene scene;
  AIGroup *group = scene.Group(scene.west);
  TestPerson *a = scene.Man("a", {0, 0, 0}, group), *b = scene.Man("b", {0, 0, 0}, group);
  TestVehicle *first = scene.Vehicle("first", {10, 0, 0}), *second = scene.Vehicle("second", {20, 0, 0});
  SensorList &list = scene.Sensors();
  // Row 0 is made while there are no columns and has to grow when the first target comes. Row 1 is
  // made afterwards and gets its cell at once, so both ways of sizing a row are covered.
  list.AddSensor(a);
  EXPECT_EQ(list.AddTarget(first), 0);
  list.AddSensor(b);
  ASSERT_EQ(list.GetRow(0)._info.Size(), 1) << "the column grew the row";
  // A different field is spoiled in each row, so a reset that missed a row or a field would show
  // in the loop at the end.
  list.Cell(0, 0).vis8 = 200;
  list.Cell(1, 0).time = 5;
  scene.world->RemoveTarget(first);
  EXPECT_EQ(first->GetSensorColID(), -1);
  EXPECT_EQ(list.Cell(0, 0).vis8, 200) << "cells stay until reused";
  EXPECT_EQ(list.AddTarget(second), 0);
  EXPECT_EQ(second->GetSensorColID(), 0);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(list.Cell(row, 0).vis8, 0);
    EXPECT_EQ(list.Cell(row, 0).time, SensorCell::NeverTime);
    EXPECT_EQ(list.Cell(row, 0).lastVisible, SensorCell::NeverVisible);
  }
}

// Adding a target that is inside a vehicle is reported as an error but still done. Cleanup, which
// has to run before the cells are walked, takes it out again.
TEST(SensorListTest, AnInVehicleTargetIsAddedThenRemovedByCleanup) {
  SensorScene scene;
  TestVehicle *carrier = scene.Vehicle("carrier", {0, 0, 0});
  TestVehicle *rider = scene.Vehicle("rider", {0, 0, 0});
  rider->MoveOut(carrier);
  scene.world->MoveOutVehicle(rider);
  ASSERT_FALSE(rider->IsInLandscape());
  EXPECT_EQ(rider->GetSensorColID(), -1);
  EXPECT_EQ(scene.Sensors().AddTarget(rider), 0);
  EXPECT_EQ(scene.lines.Count("error: BUG: Adding in-vehicle target."), 1);
  scene.Sensors().Cleanup();
  EXPECT_EQ(scene.lines.Count("log: Removing in-vehicle target rider"), 1);
  EXPECT_EQ(rider->GetSensorColID(), -1);
  // Looking up null finds the first free column, so 0 here shows that the column itself was
  // released and not just the id in the rider.
  EXPECT_EQ(scene.Sensors().FindCol(nullptr), 0);
  scene.world->RemoveOutVehicle(rider);
}

// A sensor of west's group and a target, with the sensor's cell.
struct Pair {
  TestPerson *sensor;
  EntityAI *target;
  // The ids AddSensor and AddTarget returned, used to index the matrix directly.
  int row, col;
};

// Each call makes a new person and so a new row, which lets a loop start every case from a row of
// its own. Without a group the sensor goes into a new one of west.
Pair MakePair(SensorScene &scene, EntityAI *target, AIGroup *group = nullptr) {
  TestPerson *sensor = scene.Man("sensor", {0, 0, 0}, group ? group : scene.Group(scene.west));
  const int row = scene.Sensors().AddSensor(sensor);
  const int col = scene.Sensors().AddTarget(target);
  return {sensor, target, row, col};
}

TEST(SensorListTest, ForcedCellPathsSettleWithoutATestWhereTheyCan) {
  SensorScene scene;
  SensorList &list = scene.Sensors();
  AIGroup *own = scene.Group(scene.west);
  {
    // A sensor sitting in its target sees it fully, without a test.
    TestVehicle *car = scene.Vehicle("car", {5, 0, 0});
    Pair p = MakePair(scene, car, own);
    // Only the sensor's brain is told of the vehicle. That link is enough to settle the cell at
    // full visibility, stamped with the current second and clock, with no view test.
    p.sensor->GetBrain()->SetInVehicle(car);
    EXPECT_EQ(list.UpdateCell(p.row, p.col, true), 0);
    EXPECT_EQ(list.Cell(p.row, p.col).vis8, 255);
    EXPECT_EQ(list.Cell(p.row, p.col).lastVisible, Now / 1000);
    EXPECT_EQ(list.Cell(p.row, p.col).time, Now);
    // Undone before the range cases, which use the same group and list but no sensor in a vehicle.
    p.sensor->GetBrain()->SetInVehicle(nullptr);
  }
  struct RangeCase {
    float distance;
    bool irTarget;
    int tests;
  };
  // The view distance is 900 m and the sensor's infrared range is set to at most 1500 m. A plain
  // target at 950 m is out of range and at 850 m within it; an infrared one is tested at 1200 m
  // and no longer at 1600 m.
  for (const RangeCase &c : {RangeCase{950, false, 0}, {1200, true, 1}, {1600, true, 0}, {850, false, 1}}) {
    Ref<sensortest::SensorType> type = new sensortest::SensorType();
    type->SetFlag(EntityAIType::FlagIrTarget, c.irTarget);
    // The range belongs to the type of the sensor, a person here, while the infrared flag belongs
    // to the type of the target.
    scene.personType->SetIr(2, 500, 1500);
    TestVehicle *far = scene.Vehicle("far", {c.distance, 0, 0}, type);
    // The target gets a brain in an east group and side 0, which west counts as enemy, so range
    // alone decides whether a test is made.
    Ref<AIBrain> brain = new AIBrain();
    AIGroup *enemies = scene.Group(scene.east);
    enemies->AddUnit(brain);
    far->SetBrain(brain);
    far->SetSide(0);
    Pair p = MakePair(scene, far, own);
    scene.land->calls = 0;
    // A value that no case expects. A cell settled as out of range must have been written to 0,
    // not merely left alone.
    list.Cell(p.row, p.col).vis8 = 99;
    EXPECT_EQ(list.UpdateCell(p.row, p.col, true), c.tests) << c.distance;
    EXPECT_EQ(scene.land->calls, c.tests) << c.distance;
    EXPECT_EQ(list.Cell(p.row, p.col).vis8, c.tests ? 127 : 0) << c.distance;
    EXPECT_EQ(list.Cell(p.row, p.col).time, Now);
    // The brain belongs to this iteration's local reference, so the vehicle gives it up before the
    // iteration ends.
    far->SetBrain(nullptr);
  }
}

// Sides can settle a pair without a view test. A friend in another group is taken as fully visible
// and a member of the own group as 0, unless the camera is on the sensor. A dead member of the own
// group is measured like anyone else.
TEST(SensorListTest, FriendsAndOwnGroupAreSettledBySide) {
  SensorScene scene;
  SensorList &list = scene.Sensors();
  AIGroup *own = scene.Group(scene.west), *other = scene.Group(scene.west);
  TestPerson *friendly = scene.Man("friend", {30, 0, 0}, other);
  TestPerson *member = scene.Man("member", {30, 0, 0}, own);
  TestPerson *fallen = scene.Man("fallen", {30, 0, 0}, own);
  fallen->GetBrain()->SetLifeState(LifeDead);
  for (TestPerson *person : {friendly, member, fallen}) person->SetSide(1);
  struct Case {
    TestPerson *target;
    bool onCamera;
    int tests;
    int vis8;
    int32_t time;
  };
  // Pairs settled by side are stamped 30 seconds in the past, so the cell looks old at the next
  // update, while measured ones carry the clock itself.
  for (const Case &c : {Case{friendly, false, 0, 255, Now - 30000}, {member, false, 0, 0, Now - 30000},
                        {member, true, 1, 127, Now}, {fallen, false, 1, 127, Now}}) {
    Pair p = MakePair(scene, c.target, own);
    // The camera is placed on the sensor, not on the target, and is moved or cleared for each case
    // before the cell is evaluated.
    scene.world->SetCameraOnObject(c.onCamera ? p.sensor : nullptr);
    scene.land->calls = 0;
    EXPECT_EQ(list.UpdateCell(p.row, p.col, true), c.tests) << c.target->GetDebugName().Data();
    EXPECT_EQ(scene.land->calls, c.tests);
    EXPECT_EQ(list.Cell(p.row, p.col).vis8, c.vis8) << c.target->GetDebugName().Data();
    EXPECT_EQ(list.Cell(p.row, p.col).time, c.time) << c.target->GetDebugName().Data();
  }
  scene.world->SetCameraOnObject(nullptr);
}

TEST(SensorListTest, OnlyAVisibilityAboveTheLimitRefreshesLastSeen) {
  SensorScene scene;
  SensorList &list = scene.Sensors();
  TestVehicle *target = scene.Vehicle("target", {100, 0, 0});
  Pair p = MakePair(scene, target);
  // The limit lies between these two answers. Both would be stored as the same byte, since 0.02 *
  // 255 is 5.1 and 0.021 * 255 is 5.355, so the comparison has to use the measured value and not
  // the stored one.
  for (float answer : {0.02f, 0.021f}) {
    scene.land->answer = answer;
    // Second 7 marks the old sighting. With 0.02 it must survive the evaluation, with 0.021 it
    // must become 1000.
    list.Cell(p.row, p.col).lastVisible = 7;
    EXPECT_EQ(list.UpdateCell(p.row, p.col, true), 1);
    EXPECT_EQ(list.Cell(p.row, p.col).lastVisible, answer > 0.0205f ? Now / 1000 : 7) << answer;
  }
}

// The cost is the amount of change a pair must gather before it is measured again. A low cost
// means frequent tests, a high one rare tests.
TEST(SensorListTest, CostsFollowSidesDistanceAndWeapons) {
  SensorScene scene;
  AIGroup *own = scene.Group(scene.west), *enemies = scene.Group(scene.east);
  TestPerson *sensor = scene.Man("sensor", {0, 0, 0}, own);
  TestPerson *enemy = scene.Man("enemy", {0, 0, 0}, enemies);
  enemy->SetSide(0);
  float direct = 0;
  struct DistanceCase {
    float distance, cost;
  };
  // The steps lie at 50, 200 and 600 m: 40 m costs 0.5, 100 m costs 2, 300 m costs 4 and 700 m
  // costs 8. The far pairs are thus tested least often.
  for (const DistanceCase &c : {DistanceCase{100, 2}, {40, 0.5f}, {300, 4}, {700, 8}}) {
    enemy->Move(Vector3P(c.distance, 0, 0));
    EXPECT_FLOAT_EQ(SensorList::VisibilityUpdateCost(sensor, enemy, direct), c.cost) << c.distance;
  }
  // The loop left the enemy at 700 m. Back at 100 m, where an armed sensor pays 2, the civilian's
  // cost of 20 is ten times as much.
  enemy->Move(Vector3P(100, 0, 0));
  AIGroup *civil = scene.Group(scene.civilians);
  TestPerson *unarmed = scene.Man("unarmed", {0, 0, 0}, civil);
  EXPECT_FLOAT_EQ(SensorList::VisibilityUpdateCost(unarmed, enemy, direct), 20.0f);

  Ref<sensortest::SensorType> laser = new sensortest::SensorType();
  laser->SetFlag(EntityAIType::FlagLaserTarget);
  TestVehicle *spot = scene.Vehicle("spot", {100, 0, 0}, laser);
  spot->SetSide(0);
  EXPECT_FLOAT_EQ(SensorList::VisibilityUpdateCost(sensor, spot, direct), 2.0f);
  // The same laser spot costs 2 as an enemy's and 100 on the sensor's own side, so a side's own
  // spots are hardly ever measured.
  spot->SetSide(1);
  EXPECT_FLOAT_EQ(SensorList::VisibilityUpdateCost(sensor, spot, direct), 100.0f);

  // Without force the accumulated change must reach the cost (2 at 100 m).
  SensorList &list = scene.Sensors();
  const int row = list.AddSensor(sensor), col = list.AddTarget(enemy);
  for (float moved : {1.0f, 6.0f}) {
    SensorCell &cell = list.Cell(row, col);
    // Five seconds of age add some change of their own in both cases. With 1 m of movement the sum
    // stays below the cost of 2, with 6 m it reaches it.
    cell.time = Now - 5000;
    sensor->StoreVisibilityPos(cell.rowPos);
    enemy->StoreVisibilityPos(cell.colPos);
    // Shifting the stored position has the same effect as moving the target, but keeps the pair at
    // 100 m and so its cost at 2. Both records are stored afresh first, so this shift is the only
    // movement.
    cell.colPos.pos = cell.colPos.pos - Vector3P(moved, 0, 0);
    scene.land->calls = 0;
    EXPECT_EQ(list.UpdateCell(row, col, false), moved > 5 ? 1 : 0) << moved;
    // A cell that is not due must keep its old time. If it were stamped anyway, its change would
    // start from nothing at every update and never reach the cost.
    EXPECT_EQ(list.Cell(row, col).time, moved > 5 ? Now : Now - 5000) << "an untested cell is left";
  }
}

// The last argument is the greatest age in seconds the caller accepts. An older cell is measured
// on the spot, a younger one answers from its stored byte.
TEST(SensorListTest, GetVisibilityMeasuresByAgeAndRefusesStaleIds) {
  SensorScene scene;
  SensorList &list = scene.Sensors();
  TestVehicle *target = scene.Vehicle("target", {100, 0, 0});
  TestPerson *sensor = scene.Man("sensor", {0, 0, 0}, scene.Group(scene.west));
  // FLT_MAX asks for whatever is stored, so even a cell that was never evaluated answers 0 without
  // a test. The query still gives the sensor a row and the target a column.
  EXPECT_EQ(list.GetVisibility(sensor, target, FLT_MAX), 0.0f) << "the largest age never forces";
  EXPECT_EQ(scene.land->calls, 0);
  EXPECT_EQ(sensor->GetSensorRowID(), 0) << "the query gave both ids";
  EXPECT_EQ(target->GetSensorColID(), 0);
  EXPECT_NEAR(list.GetVisibility(sensor, target, 1000), 127 / 255.0f, 1e-6f) << "a never-evaluated cell";
  EXPECT_EQ(scene.land->calls, 1);
  Glob().time = Now + 5000;
  // The landscape now answers 1, so the next two queries show where their value comes from: 127 /
  // 255 is still the stored one, and 1 can come only from a new test.
  scene.land->answer = 1.0f;
  EXPECT_NEAR(list.GetVisibility(sensor, target, 10), 127 / 255.0f, 1e-6f) << "fresh enough";
  EXPECT_EQ(list.GetVisibility(sensor, target, 2), 1.0f) << "5 s old";
  EXPECT_EQ(scene.land->calls, 2);

  // Ids beyond the matrix must be caught before they index it. Each is reported with the current
  // size and the query answers 0, with no view test.
  sensor->SetSensorRowID(5);
  EXPECT_EQ(list.GetVisibility(sensor, target, 2), 0.0f);
  EXPECT_EQ(scene.lines.Count("error: sensor: bad sensor row 5 (>=1)"), 1);
  sensor->SetSensorRowID(0);
  target->SetSensorColID(3);
  EXPECT_EQ(list.GetVisibility(sensor, target, 2), 0.0f);
  EXPECT_EQ(scene.lines.Count("error: target: bad sensor col 3 (>=1)"), 1);
  // Both ids are cleared so that the bad values do not reach the last query, where a sensor
  // without a row gets the current clock, 1005000.
  target->SetSensorColID(-1);
  sensor->SetSensorRowID(-1);
  TestPerson *other = scene.Man("other", {0, 0, 0}, scene.Group(scene.west));
  EXPECT_EQ(list.GetLastVisibleTime(other, target), Now + 5000);
}

// A row is given up when its sensor has lost its brain, which is reported as an error, or when its
// unit rides in cargo, which is ordinary and stays silent.
TEST(SensorListTest, UpdateRowClearsRowsWithoutAUnitOrInCargo) {
  SensorScene scene;
  SensorList &list = scene.Sensors();
  TestVehicle *target = scene.Vehicle("target", {100, 0, 0});
  Pair p = MakePair(scene, target);
  TestPerson *passenger = scene.Man("passenger", {0, 0, 0}, scene.Group(scene.west));
  const int cargoRow = list.AddSensor(passenger);
  passenger->GetBrain()->SetInCargo(true);
  p.sensor->SetBrain(nullptr);
  EXPECT_EQ(list.UpdateRow(p.row), 0);
  EXPECT_EQ(scene.lines.Count("error: No unit sensor row sensor"), 1);
  EXPECT_EQ(p.sensor->GetSensorRowID(), -1);
  EXPECT_EQ(list.UpdateRow(cargoRow), 0);
  EXPECT_EQ(passenger->GetSensorRowID(), -1);
  EXPECT_EQ(scene.lines.Count("error: No unit sensor row passenger"), 0);
  // The first free row is 0 again, so the row was released along with the id.
  EXPECT_EQ(list.FindRow(nullptr), 0);
}

namespace {
// The number of positive answers GrantTime has still to give. It goes below zero once answers are
// refused.
struct Grant {
  int left;
};
float GrantTime(void *context) {
  Grant *grant = static_cast<Grant *>(context);
  // The decrement also happens on a refusal, which lets a test count the questions. Starting from
  // 2 the answers are 1, 1, 0 and left ends at -1, so 2 - (-1) = 3 questions were asked.
  return grant->left-- > 0 ? 1.0f : 0.0f;
}
} // namespace

// The hook replaces real time with a fixed number of answers, so where an update stops does not
// depend on the speed of the machine. SensorScene's destructor takes the hook out again.
TEST(SensorListTest, UpdateWalksTheCellsInACycleWithinTheBudget) {
  SensorScene scene;
  SensorList &list = scene.Sensors();
  AIGroup *group = scene.Group(scene.west);
  for (int r = 0; r < 3; ++r) list.AddSensor(scene.Man("s", {0, 0, float(r)}, group));
  for (int c = 0; c < 4; ++c) list.AddTarget(scene.Vehicle("t", {100, 0, float(c)}));
  Grant grant{1000};
  SensorList::SetTimeLeftHook(GrantTime, &grant);
  // Two rounds, since the second starts from the cursor the first one left at the end and must
  // wrap round to reach all 12 cells again. Ten minutes of age make every cell due.
  for (int call = 0; call < 2; ++call) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) list.Cell(r, c).time = Now - 600000;
    scene.land->calls = 0;
    list.Update();
    EXPECT_EQ(scene.land->calls, 12) << call;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(list.Cell(r, c).time, Now) << call << " " << r << "," << c;
  }
  list.SetCursor(0, 0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) list.Cell(r, c).time = Now - 600000;
  // Five answers cover row 0 with its four cells and then cell 1,0, so the cursor stops at 1,1.
  grant.left = 5;
  list.Update();
  EXPECT_EQ(list.GetCursorRow(), 1);
  EXPECT_EQ(list.GetCursorCol(), 1);
  EXPECT_EQ(list.Cell(1, 0).time, Now);
  EXPECT_EQ(list.Cell(1, 1).time, Now - 600000) << "the sixth is next";
  // One more answer must go to the cell the cursor stands on. A walk that began at 0,0 each time
  // would starve the later cells.
  grant.left = 1;
  list.Update();
  EXPECT_EQ(list.Cell(1, 1).time, Now);
}

// Quiet cells are skipped in runs, but each still takes one budget answer,
// in order: wherever the budget runs out (inside or across rows, at either
// end of a run), the cursor stops exactly past the cells answered, and the
// refused answer is asked once.
TEST(SensorListTest, UpdateAsksOnceForEachQuietCellAndStopsWhereTheBudgetEnds) {
  SensorScene scene;
  SensorList &list = scene.Sensors();
  AIGroup *group = scene.Group(scene.west);
  // The budgets below are chosen against these sizes: a row ends after 27 and 54 cells and the
  // whole matrix after 81, and there are budgets just under, at and just over each.
  constexpr int Rows = 3, Cols = 27, Cells = Rows * Cols;
  for (int r = 0; r < Rows; ++r) list.AddSensor(scene.Man("s", {0, 0, float(r)}, group));
  for (int c = 0; c < Cols; ++c) list.AddTarget(scene.Vehicle("t", {100, 0, float(c)}));
  Grant grant{1000};
  SensorList::SetTimeLeftHook(GrantTime, &grant);
  list.Update();
  ASSERT_EQ(scene.land->calls, Cells) << "every cell measured once, then quiet";
  // The cursor as one running number. It may rest one past the end of a row, so 0,27 and 1,0 both
  // give 27, and 2,27 gives 81, which the modulo makes the same as the start.
  auto position = [&] { return (list.GetCursorRow() * Cols + list.GetCursorCol()) % Cells; };
  for (int budget : {0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 15, 16, 17, 23, 24, 25, 26, 27, 28, 31, 32, 33, 53, 54, 55,
                     80, 81, 82, 200}) {
    const int before = position();
    grant.left = budget;
    scene.land->calls = 0;
    list.Update();
    const int answered = std::min(budget, Cells);
    // A budget smaller than the matrix ends with one refused question, which counts too: 5 cells
    // take 6 questions. From 81 on the update stops by itself after one round, without being
    // refused.
    const int asked = budget < Cells ? budget + 1 : Cells;
    EXPECT_EQ(scene.land->calls, 0) << budget;
    EXPECT_EQ(budget - grant.left, asked) << budget;
    // The starting point is whatever the former budget left, so the stops fall at many places in
    // the rows and not just at fixed offsets from the start.
    EXPECT_EQ(position(), (before + answered) % Cells) << budget;
  }
}

// A sensor sitting in a target is evaluated on every update, also when it
// is the one cell of its row that could pass as quiet (a vehicle whose side
// its own centre counts as enemy) and every other cell is quiet: wherever
// its column lies in the row, and whether the targets hold their column ids
// or not.
TEST(SensorListTest, UpdateEvaluatesTheSensorsOwnColumnAmongQuietCells) {
  constexpr int Cols = 12;
  for (bool idsKept : {true, false})
    for (int own : {0, 1, 5, 10, 11}) {
      SCOPED_TRACE(testing::Message() << "ids kept " << idsKept << ", own column " << own);
      SensorScene scene;
      SensorList &list = scene.Sensors();
      AIGroup *group = scene.Group(scene.west);
      std::vector<TestVehicle *> targets;
      for (int c = 0; c < Cols; ++c) {
        targets.push_back(scene.Vehicle("t", {100, 0, float(c)}));
        // Side 0 is an enemy for west, so by side alone the sensor's own vehicle would look like
        // any other target here.
        targets.back()->SetSide(0);
        list.AddTarget(targets.back());
      }
      TestPerson *sensor = scene.Man("s", {0, 0, 0}, group);
      const int row = list.AddSensor(sensor);
      sensor->GetBrain()->SetInVehicle(targets[size_t(own)]);
      // The link is made from both ends: the brain knows its vehicle and the vehicle has the
      // sensor's brain.
      targets[size_t(own)]->SetBrain(sensor->GetBrain());
      // Three columns further on, wrapping round, so it is never the own column: for own column 10
      // it is column 1. Clearing its id leaves a target that is in the matrix but does not know
      // its column.
      TestVehicle *other = targets[size_t((own + 3) % Cols)];
      if (!idsKept) other->SetSensorColID(-1);
      Grant grant{1000};
      SensorList::SetTimeLeftHook(GrantTime, &grant);
      list.Update();
      // All 12 cells are new, and the own one is settled without a view test, which leaves 11.
      ASSERT_EQ(scene.land->calls, Cols - 1);
      // One second of age is too little for a pair at 100 m with a cost of 2, so every cell but
      // the own one is quiet in the second update.
      Glob().time = Now + 1000;
      scene.land->calls = 0;
      grant.left = 1000;
      list.Update();
      EXPECT_EQ(scene.land->calls, 0);
      EXPECT_EQ(1000 - grant.left, Cols) << "one answer a cell";
      for (int c = 0; c < Cols; ++c)
        EXPECT_EQ(list.Cell(row, c).time, c == own ? Now + 1000 : Now) << c;
      // The id is put back and the links are cut in both directions before the scene is torn down.
      if (!idsKept) other->SetSensorColID((own + 3) % Cols);
      sensor->GetBrain()->SetInVehicle(nullptr);
      targets[size_t(own)]->SetBrain(nullptr);
    }
}

// After one update every cell's summary is fresh; whatever happens before
// the next update (movement of either side, the passing of time, a cell
// changed from outside, a forced query of one cell) must test exactly the
// cells whose change reaches their cost (2 for these pairs at 100 m).
TEST(SensorListTest, UpdateTestsExactlyTheCellsWhoseChangeReachesTheCost) {
  struct Pair {
    TestPerson *s[2];
    TestVehicle *t[2];
  };
  struct Case {
    const char *what;
    void (*change)(SensorScene &, Pair &);
    // Bit row * 2 + col stands for one cell. 0b0101 is column 0 in both rows, 0b1010 column 1 in
    // both rows and 0b1100 both cells of row 1.
    unsigned tested; // bit row * 2 + col
  };
  auto moveBy = [](EntityAI *entity, float dx) { entity->Move(entity->GetPosition() + Vector3P(dx, 0, 0)); };
  // A static variable can be named in a lambda without being captured. The lambdas in the table
  // must stay without captures, or they would not convert to the plain function pointer in Case.
  static decltype(moveBy) move = moveBy;
  const Case cases[] = {
      {"nothing", [](SensorScene &, Pair &) {}, 0},
      {"a target 1 m", [](SensorScene &, Pair &p) { move(p.t[0], 1.0f); }, 0},
      {"a target 1 m, an update, 1.5 m more",
       [](SensorScene &scene, Pair &p) {
         // The update in between tests nothing, so the stored position stays where it was and the
         // movement adds up to 2.5 m. Storing positions for untested cells would lose the first
         // metre.
         move(p.t[0], 1.0f);
         scene.Sensors().Update();
         move(p.t[0], 1.5f);
       },
       0b0101},
      {"a sensor 3 m", [](SensorScene &, Pair &p) { move(p.s[1], 3.0f); }, 0b1100},
      {"25 s", [](SensorScene &, Pair &) { Glob().time += 24000; }, 0b1111},
      {"15 s and a target 0.6 m",
       [](SensorScene &, Pair &p) {
         // With the second added later this makes 15 s, which is not enough alone, as column 0
         // shows by staying untested. The 0.6 m on top is what brings column 1 to its cost.
         Glob().time += 14000;
         move(p.t[1], 0.6f);
       },
       0b1010},
      {"a cell made old", [](SensorScene &scene, Pair &) { scene.Sensors().Cell(0, 1).time = Now - 600000; }, 0b0010},
      {"a target 3 m, one forced query, back again",
       [](SensorScene &scene, Pair &p) {
         // The forced query stores the target's position 3 m away, but only in cell 0,0. After the
         // target returns, that cell sees a movement of 3 m, while cell 1,0 still holds the
         // original place and sees none.
         move(p.t[0], 3.0f);
         Glob().time += 500; // older than the query's limit of 0 s
         scene.Sensors().GetVisibility(p.s[0], p.t[0], 0.0f);
         move(p.t[0], -3.0f);
       },
       0b0001},
      {"a forced query of a cell made old",
       [](SensorScene &scene, Pair &p) {
         // The query brings the aged cell up to date, so the update must notice this and leave the
         // cell alone, even though it was due a moment before.
         scene.Sensors().Cell(1, 0).time = Now - 600000;
         scene.Sensors().GetVisibility(p.s[1], p.t[0], 0.0f);
       },
       0},
  };
  for (const Case &c : cases) {
    SensorScene scene;
    SensorList &list = scene.Sensors();
    AIGroup *group = scene.Group(scene.west);
    Pair p{{scene.Man("s0", {0, 0, 0}, group), scene.Man("s1", {0, 0, 1}, group)},
           {scene.Vehicle("t0", {100, 0, 0}), scene.Vehicle("t1", {100, 0, 5})}};
    for (TestPerson *sensor : p.s) list.AddSensor(sensor);
    for (TestVehicle *target : p.t) list.AddTarget(target);
    Grant grant{1000};
    SensorList::SetTimeLeftHook(GrantTime, &grant);
    // Settles all cells at a known clock and position, so what is tested later depends only on the
    // change made by the case.
    list.Update();
    ASSERT_EQ(scene.land->calls, 4) << "every cell is new";
    c.change(scene, p);
    // A second of age more marks the cells the update tests.
    Glob().time += 1000;
    // Counted from here, because a change may itself make view tests through a forced query or an
    // update of its own.
    scene.land->calls = 0;
    list.Update();
    int expectedCalls = 0;
    for (int r = 0; r < 2; ++r)
      for (int col = 0; col < 2; ++col) {
        const bool tested = (c.tested >> (r * 2 + col)) & 1u;
        expectedCalls += tested;
        // A tested cell is stamped with the current clock, which the added second makes different
        // from every earlier stamp.
        EXPECT_EQ(list.Cell(r, col).time == Glob().time, tested) << c.what << ": cell " << r << "," << col;
      }
    EXPECT_EQ(scene.land->calls, expectedCalls) << c.what;
  }
}

// The same target costs what each row's sensor makes of it: an enemy's
// sensor measures it at cost 8 (700 m) and leaves it quiet, while for a friendly
// sensor of another group the pair is settled without a test on every
// update, after a row that found it quiet.
TEST(SensorListTest, UpdateCostsEachRowsPairsForItsOwnSensor) {
  SensorScene scene;
  SensorList &list = scene.Sensors();
  list.AddSensor(scene.Man("e", {0, 0, 0}, scene.Group(scene.east)));
  list.AddSensor(scene.Man("w", {0, 0, 1}, scene.Group(scene.west)));
  TestPerson *friendly = scene.Man("tw", {700, 0, 0}, scene.Group(scene.west));
  // The target is on west's side: an enemy for the east sensor in row 0, a friend for the west
  // sensor in row 1, whose group is a different one.
  friendly->SetSide(1);
  list.AddTarget(friendly);
  Grant grant{1000};
  SensorList::SetTimeLeftHook(GrantTime, &grant);
  list.Update();
  ASSERT_EQ(scene.land->calls, 1) << "only the enemy's pair is measured";
  for (int step = 1; step <= 2; ++step) {
    Glob().time += 1000;
    list.Update();
    EXPECT_EQ(scene.land->calls, 1) << step;
    EXPECT_EQ(list.Cell(0, 0).time, Now) << "quiet: " << step;
    // The friendly pair is stamped 30 s back from the clock of each update, so a stamp that moves
    // along with the clock proves that the cell was visited again.
    EXPECT_EQ(list.Cell(1, 0).time, Glob().time - 30000) << "settled again: " << step;
  }
}

// The update decides most cells from summaries kept beside the cells and
// from lanes of column facts. Whatever changes the matrix or its entities,
// it must do what evaluating each cell in turn does. Two matrices over the
// same entities take the same changes: one is updated, the other walked
// cell by cell with UpdateCellChecked in the update's order, asking the
// budget once per cell. After every step the cells, the cursor, the
// entities' ids and the order of the view tests must be the same.
namespace mirror {

// Records each view test and answers by the pair and the clock, around
// the limit of being seen.
class RecordingLandscape : public sensortest::VisLandscape {
public:
  float VisibleFromObject(const Object *from, const Object *to, float, int) override {
    const int a = Index(from), b = Index(to);
    tests.push_back({a, b});
    static constexpr float Answers[] = {0.0f, 0.02f, 0.021f, 0.5f, 1.0f};
    return Answers[uint32_t(a * 3 + b * 5) + uint32_t(Glob().time / 1000) % 5u];
  }
  // Numbers objects in the order in which they are first seen, starting at 0. Both matrices share
  // this landscape, so an object has the same number for both and their lists of tests can be
  // compared.
  int Index(const Object *object) {
    for (size_t i = 0; i < known.size(); ++i)
      if (known[i] == object) return int(i);
    known.push_back(object);
    return int(known.size()) - 1;
  }
  std::vector<const Object *> known;
  std::vector<std::pair<int, int>> tests;
};

struct Budget {
  int left = 0;
};
// Each walk sets left anew before it starts, so the value below zero that a refusal leaves does
// not carry over to the next one.
float Ask(void *context) {
  Budget *budget = static_cast<Budget *>(context);
  return budget->left-- > 0 ? 1.0f : 0.0f;
}

// Update's walk, one checked cell at a time.
void WalkEachCell(SensorList &list, Budget &budget) {
  // Done before the sizes and the cursor are read, so that targets and sensors which have to go
  // are already gone when the walk begins.
  list.Cleanup();
  const int rows = list.GetRowCount(), cols = list.GetColCount();
  int row = list.GetCursorRow(), col = list.GetCursorCol();
  if (row < 0 || col < 0) row = col = 0;
  // At most one full round, and none when there are no rows or no columns. The product is taken in
  // 64 bits.
  for (int64_t i = 0; i < int64_t(rows) * cols; ++i) {
    // Asked before the cursor is wrapped, so a refusal leaves it exactly where it was, even one
    // past the end of a row.
    if (!(Ask(&budget) > 0.0f)) break;
    // The wrap is put off until a cell is needed. In a matrix of 2 by 3 the cursor 1,3 first
    // becomes 2,0 and then 0,0; that cell is evaluated and the cursor ends at 0,1.
    if (col >= cols) {
      ++row;
      col = 0;
    }
    if (row >= rows) row = col = 0;
    list.UpdateCellChecked(row, col++);
  }
  list.SetCursor(row, col);
}

std::string Save(SensorList &list) {
  ParamArchiveSave ar(SensorCell::NeverDefaultVersion);
  EXPECT_EQ(ar.SerializeObject("data", list, 1), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out, false));
  return std::string(out.Data(), out.DataSize());
}

// A load takes two passes over the same archive. A failed ASSERT leaves only this function, so the
// calling test goes on with what was loaded.
void Load(const std::string &text, SensorList &list) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in, nullptr, false);
  ASSERT_TRUE(ar.IsLoaded());
  ASSERT_EQ(ar.SerializeObject("data", list, 1), LSOK);
  ar.SetPass(2);
  ASSERT_EQ(ar.SerializeObject("data", list, 1), LSOK);
}

} // namespace mirror

TEST(SensorListTest, UpdateDoesWhatEvaluatingEachCellDoesAfterEveryKindOfChange) {
  SensorScene scene;
  scene.land = std::make_unique<mirror::RecordingLandscape>();
  // Assigning the new landscape destroyed the one the global pointed to, so GLandscape has to be
  // set again at once.
  GLandscape = scene.land.get();
  auto *land = static_cast<mirror::RecordingLandscape *>(scene.land.get());
  Ref<sensortest::SensorType> irType = new sensortest::SensorType(), laserType = new sensortest::SensorType();
  irType->SetFlag(EntityAIType::FlagIrTarget);
  irType->SetIr(2, 500, 1500);
  laserType->SetFlag(EntityAIType::FlagLaserTarget);
  // Persons scan for laser targets; persons and vehicles see infrared ones
  // up to 1500 m.
  scene.personType->SetIr(2, 500, 1500);
  scene.personType->SetFlag(EntityAIType::FlagLaserScanner);
  scene.vehicleType->SetIr(2, 500, 1500);
  AIGroup *westA = scene.Group(scene.west), *westB = scene.Group(scene.west);
  AIGroup *eastGroup = scene.Group(scene.east), *civilian = scene.Group(scene.civilians);
  std::vector<TestPerson *> sensors = {scene.Man("w0", {0, 0, 0}, westA),     scene.Man("w1", {3, 0, 1}, westA),
                                       scene.Man("w2", {-20, 0, 5}, westB),   scene.Man("e0", {30, 0, 40}, eastGroup),
                                       scene.Man("c0", {5, 0, -5}, civilian),   scene.Man("c1", {6, 0, -5}, civilian),
                                       scene.Man("e1", {80, 0, 0}, eastGroup)};
  sensors[1]->SetSide(1);
  sensors[3]->SetSide(0);
  sensors[6]->SetSide(0);
  // Distances about the cost's steps (50, 200 and 600 m), the view distance
  // (900 m) and the infrared range (1500 m); two sensors are targets too.
  std::vector<EntityAI *> targets = {sensors[1],
                                     sensors[3],
                                     scene.Vehicle("v40", {40, 0, 0}),
                                     scene.Vehicle("v120", {0, 0, 120}),
                                     scene.Vehicle("v250", {250, 0, 10}),
                                     scene.Vehicle("v650", {0, 0, 650}),
                                     scene.Vehicle("v922", {600, 0, 700}),
                                     scene.Vehicle("ir1200", {0, 0, 1200}, irType),
                                     scene.Vehicle("laser1100", {1100, 0, 0}, laserType),
                                     scene.Vehicle("huge", {0, 0, 610})};
  // Starts at 2 because the first two targets are sensors, whose sides are set above and must stay
  // as they are.
  for (size_t i = 2; i < targets.size(); ++i) targets[i]->SetSide(0);
  // So large that beyond 600 m a pair costs more than a test: settled
  // without one.
  static_cast<TestVehicle *>(targets.back())->size = 30000.0f;
  // One sensor commands a vehicle that is a target, and senses from it
  // (without laser scanning).
  sensors[2]->GetBrain()->SetInVehicle(targets[3]);
  targets[3]->SetBrain(sensors[2]->GetBrain());
  // Of two civilians of one group, one commands an armed vehicle.
  class ArmedVehicle : public TestVehicle {
  public:
    using TestVehicle::TestVehicle;
    bool HasWeapons() const override { return true; }
  };
  // Built by hand because scene.Vehicle makes plain test vehicles. It joins entities for the
  // teardown but not the world's list of objects, which is enough as it is never a target.
  Ref<EntityAI> armed = new ArmedVehicle(scene.vehicleType, scene.nextId++, "armed");
  scene.entities.push_back(armed);
  armed->Move(Vector3P(6, 0, -5));
  sensors[5]->GetBrain()->SetInVehicle(armed);
  armed->SetBrain(sensors[5]->GetBrain());
  TestVehicle *carrier = scene.Vehicle("carrier", {500, 0, 500});

  SensorList &fast = scene.Sensors();
  SensorList slow;
  // Every entity whose column id the two matrices may change. The two sensors that are targets
  // appear twice, which does no harm since both entries carry the same id.
  std::vector<EntityAI *> all(targets);
  all.insert(all.end(), sensors.begin(), sensors.end());
  // An operation made on both matrices: the entities' ids are the same
  // before each, and must be the same after.
  auto ids = [&] {
    std::vector<int> now;
    for (EntityAI *entity : all) now.push_back(entity->GetSensorColID());
    for (TestPerson *sensor : sensors) now.push_back(sensor->GetSensorRowID());
    return now;
  };
  // The ids live in the entities, which both matrices share. After the first run they are put
  // back, so the second matrix starts from the same ids and does not find those just given out.
  // The operation runs twice, so random picks and clock changes must be made outside it.
  auto both = [&](const std::string &what, auto &&operation) {
    const std::vector<int> before = ids();
    operation(fast);
    const std::vector<int> after = ids();
    for (size_t i = 0; i < all.size(); ++i) all[i]->SetSensorColID(before[i]);
    for (size_t i = 0; i < sensors.size(); ++i) sensors[i]->SetSensorRowID(before[all.size() + i]);
    operation(slow);
    EXPECT_EQ(ids(), after) << what;
  };
  for (TestPerson *sensor : sensors) both("add", [&](SensorList &list) { list.AddSensor(sensor); });
  for (EntityAI *target : targets) both("add", [&](SensorList &list) { list.AddTarget(target); });

  mirror::Budget budget;
  SensorList::SetTimeLeftHook(mirror::Ask, &budget);
  std::vector<std::pair<int, int>> fastTests;
  size_t measured = 0;
  auto update = [&](const std::string &what, int grant) {
    land->tests.clear();
    both(what, [&](SensorList &list) {
      budget.left = grant;
      // The operation tells by address which matrix it was given. The tests of the first run are
      // set aside and the list is cleared, so that land->tests holds only the walk's own tests
      // afterwards.
      if (&list == &fast) {
        list.Update();
        fastTests = land->tests;
        land->tests.clear();
      } else {
        mirror::WalkEachCell(list, budget);
      }
    });
    EXPECT_EQ(land->tests, fastTests) << what;
    // Added up over all steps, so the last check can fail if no step ever measured anything and
    // the comparisons were empty.
    measured += fastTests.size();
    ASSERT_EQ(fast.GetRowCount(), slow.GetRowCount()) << what;
    ASSERT_EQ(fast.GetColCount(), slow.GetColCount()) << what;
    EXPECT_EQ(fast.GetCursorRow(), slow.GetCursorRow()) << what;
    EXPECT_EQ(fast.GetCursorCol(), slow.GetCursorCol()) << what;
    for (int r = 0; r < fast.GetRowCount(); ++r) {
      ASSERT_EQ(fast.GetRow(r)._info.Size(), slow.GetRow(r)._info.Size()) << what;
      for (int c = 0; c < fast.GetRow(r)._info.Size(); ++c) {
        const SensorCell &a = fast.GetRow(r)._info[c], &b = slow.GetRow(r)._info[c];
        // The records are compared byte by byte. This is stricter than comparing floats and also
        // treats two identical values that are not numbers as equal.
        EXPECT_TRUE(a.vis8 == b.vis8 && a.lastVisible == b.lastVisible && a.time == b.time &&
                    std::memcmp(&a.rowPos, &b.rowPos, sizeof a.rowPos) == 0 &&
                    std::memcmp(&a.colPos, &b.colPos, sizeof a.colPos) == 0)
            << what << ": cell " << r << "," << c;
      }
    }
  };
  update("first", 1000);

  // A fixed sequence of changes: mostly small ones that leave most cells
  // quiet, between every kind of write the matrix has.
  std::mt19937 random(7);
  auto pick = [&](size_t n) { return size_t(random() % n); };
  auto move = [](EntityAI *entity, float dx) { entity->Move(entity->GetPosition() + Vector3P(dx, 0, 0)); };
  int added = 0;
  // Kinds 0 to 14 have cases of their own; 15 to 19, a quarter of the picks, only let a second
  // pass. Every step ends with a compared update.
  for (int step = 0; step < 400; ++step) {
    const size_t kind = pick(20);
    std::string what = "step " + std::to_string(step) + " kind " + std::to_string(kind);
    int grant = 1000;
    switch (kind) {
    case 0:
      Glob().time += int32_t(pick(9000));
      break;
    case 1:
    case 2:
      move(all[pick(all.size())], float(pick(40)) * 0.1f);
      break;
    case 3: {
      EntityAI *entity = all[pick(all.size())];
      move(entity, 2.0f);
      // An update while the entity is away lets due cells store the far position, so after the
      // return those cells see a movement and the others none.
      update(what + " (away)", 1000);
      move(entity, -2.0f);
      break;
    }
    case 4: {
      // A cell changed from outside: made older, or its stored position.
      const int r = int(pick(size_t(fast.GetRowCount())));
      // A freed row has no cells, and a pick from 0 would divide by zero, so at least 1 is used.
      // The check inside the operation then skips a row without cells.
      const int c = int(pick(size_t(std::max(fast.GetRow(r)._info.Size(), 1))));
      const bool older = pick(2) == 0;
      both(what, [&](SensorList &list) {
        if (c >= list.GetRow(r)._info.Size()) return;
        if (older)
          list.Cell(r, c).time -= 5000;
        else
          list.Cell(r, c).rowPos.pos = list.Cell(r, c).rowPos.pos + Vector3P(1, 0, 0);
      });
      break;
    }
    case 5: {
      // A forced query of one cell.
      TestPerson *sensor = sensors[pick(sensors.size())];
      EntityAI *target = all[pick(targets.size())];
      // One millisecond makes even a cell stamped just now older than the limit of 0, so the query
      // has to measure.
      Glob().time += 1;
      both(what, [&](SensorList &list) { list.GetVisibility(sensor, target, 0.0f); });
      break;
    }
    case 6: {
      // A freed column taken again.
      EntityAI *target = targets[pick(targets.size())];
      both(what, [&](SensorList &list) {
        list.RemoveTarget(target);
        list.AddTarget(target);
      });
      break;
    }
    case 7:
      // A new column at the end.
      if (added++ < 6) {
        // Braces fix the order in which the two picks are made, from left to right, so the
        // position is the same with every compiler.
        TestVehicle *vehicle = scene.Vehicle("new", {float(pick(700)), 0, float(pick(700))});
        vehicle->SetSide(0);
        targets.push_back(vehicle);
        // Listed before the operation, since only the ids of listed entities are put back between
        // the two runs. Otherwise the second matrix would meet the id that the first one gave.
        all.push_back(vehicle);
        both(what, [&](SensorList &list) { list.AddTarget(vehicle); });
      }
      break;
    case 8: {
      // A freed row taken again.
      TestPerson *sensor = sensors[pick(sensors.size())];
      both(what, [&](SensorList &list) {
        list.RemoveSensor(sensor);
        list.AddSensor(sensor);
      });
      break;
    }
    case 9: {
      // A target whose id went stale is added again: a second column.
      EntityAI *target = targets[pick(targets.size())];
      both(what, [&](SensorList &list) {
        target->SetSensorColID(-1);
        list.AddTarget(target);
      });
      break;
    }
    case 10: {
      // Both loaded from the updated one's save.
      const std::string text = mirror::Save(fast);
      both(what, [&](SensorList &list) { mirror::Load(text, list); });
      break;
    }
    case 11:
      // East turns friendly to west, or enemy again.
      scene.west->SetFriendship(0, scene.west->IsEnemy(0) ? 1.0f : 0.0f);
      break;
    case 12:
      // The clock jumps by more than 32 bits of ms can hold.
      Glob().time = Glob().time > 0 ? -2000000000 : 2000000000;
      break;
    case 13:
      // A budget that runs out on the way.
      grant = int(pick(70));
      break;
    // Held back until after step 200, so the earlier steps run with all the targets in place.
    case 14:
      // A target leaves the landscape; the update's cleanup frees it.
      if (step > 200 && targets.size() > 4 && targets[4]->IsInLandscape()) targets[4]->MoveOut(carrier);
      break;
    default:
      Glob().time += 1000;
      break;
    }
    update(what, grant);
  }
  EXPECT_GT(measured, 0u);
}

// The summaries keep each cell's squared distance, and the lanes each
// column's range for the row's sensor; a sensor or target whose record does
// not settle (a value that is not a number) is never quiet. Through changes
// of the view distance across the ranges and cost steps, such records, the
// clock and small moves, the update must still do what evaluating each cell
// in turn does.
TEST(SensorListTest, UpdateFollowsTheViewDistanceAndRecordsThatNeverSettle) {
  SensorScene scene;
  scene.land = std::make_unique<mirror::RecordingLandscape>();
  GLandscape = scene.land.get();
  auto *land = static_cast<mirror::RecordingLandscape *>(scene.land.get());
  // A vehicle with a value of its record that the test sets.
  class Swaying : public TestVehicle {
  public:
    using TestVehicle::TestVehicle;
    void StoreVisibilityPos(SensorPos &record) const override {
      // The ordinary record is stored first and one value is then replaced, so with sway at 0 the
      // rest of the record is that of any other vehicle.
      TestVehicle::StoreVisibilityPos(record);
      record.optional[2] = sway;
    }
    float sway = 0.0f;
  };
  auto swaying = [&](const char *name, Vector3P position) {
    auto *vehicle = new Swaying(scene.vehicleType, scene.nextId++, name);
    scene.entities.push_back(Ref<EntityAI>(vehicle));
    vehicle->Move(position);
    vehicle->SetSide(0);
    return vehicle;
  };
  Ref<sensortest::SensorType> irType = new sensortest::SensorType(), laserType = new sensortest::SensorType();
  irType->SetFlag(EntityAIType::FlagIrTarget);
  irType->SetIr(2, 500, 1500);
  laserType->SetFlag(EntityAIType::FlagLaserTarget);
  // Persons reach 1300 m by infrared and vehicles 1500 m, so the third sensor, which senses from a
  // vehicle, has other ranges than the first two.
  scene.personType->SetIr(2, 500, 1300);
  scene.personType->SetFlag(EntityAIType::FlagLaserScanner);
  scene.vehicleType->SetIr(2, 500, 1500);
  AIGroup *west = scene.Group(scene.west);
  std::vector<TestPerson *> sensors = {scene.Man("a", {0, 0, 0}, west), scene.Man("b", {10, 0, 30}, west),
                                       scene.Man("c", {-40, 0, 5}, west)};
  // The third senses from a vehicle whose record may not settle.
  Swaying *mount = swaying("mount", {-40, 0, 5});
  sensors[2]->GetBrain()->SetInVehicle(mount);
  mount->SetBrain(sensors[2]->GetBrain());
  Swaying *drifting = swaying("drifting", {0, 0, 150});
  std::vector<EntityAI *> targets = {scene.Vehicle("v30", {30, 0, 0}),
                                     scene.Vehicle("v45", {0, 0, 45}),
                                     scene.Vehicle("v190", {190, 0, 20}),
                                     scene.Vehicle("v420", {0, 0, 420}),
                                     scene.Vehicle("v640", {640, 0, 0}),
                                     scene.Vehicle("v1000", {0, 0, 1000}),
                                     scene.Vehicle("ir1200", {1200, 0, 0}, irType),
                                     scene.Vehicle("laser1250", {0, 0, 1250}, laserType),
                                     drifting};
  for (EntityAI *target : targets) target->SetSide(0);
  SensorList &fast = scene.Sensors();
  SensorList slow;
  // Both matrices take the same entities in the same order, so each has the same row and column in
  // both. Nothing is added or removed afterwards, so the ids need no putting back between the two
  // runs.
  for (SensorList *list : {&fast, &slow}) {
    for (TestPerson *sensor : sensors) list->AddSensor(sensor);
    for (EntityAI *target : targets) list->AddTarget(target);
  }
  mirror::Budget budget;
  SensorList::SetTimeLeftHook(mirror::Ask, &budget);
  size_t measured = 0;
  auto update = [&](const std::string &what) {
    land->tests.clear();
    budget.left = 1000;
    fast.Update();
    const std::vector<std::pair<int, int>> fastTests = land->tests;
    land->tests.clear();
    budget.left = 1000;
    mirror::WalkEachCell(slow, budget);
    EXPECT_EQ(land->tests, fastTests) << what;
    measured += fastTests.size();
    EXPECT_EQ(fast.GetCursorRow(), slow.GetCursorRow()) << what;
    EXPECT_EQ(fast.GetCursorCol(), slow.GetCursorCol()) << what;
    for (int r = 0; r < fast.GetRowCount(); ++r)
      for (int c = 0; c < fast.GetRow(r)._info.Size(); ++c) {
        const SensorCell &a = fast.GetRow(r)._info[c], &b = slow.GetRow(r)._info[c];
        EXPECT_TRUE(a.vis8 == b.vis8 && a.lastVisible == b.lastVisible && a.time == b.time &&
                    std::memcmp(&a.rowPos, &b.rowPos, sizeof a.rowPos) == 0 &&
                    std::memcmp(&a.colPos, &b.colPos, sizeof a.colPos) == 0)
            << what << ": cell " << r << "," << c;
      }
  };
  update("first");
  // View distances below the nearest target, across the cost's steps, the
  // targets and the infrared ranges.
  static constexpr float Distances[] = {900, 40, 260, 1150, 45, 2000, 610, 1280, 195};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Nine view distances for ten steps each make 90, so step / 10 stays within the table. Adding a
  // distance means adding ten steps.
  for (int step = 0; step < 90; ++step) {
    const std::string what = "step " + std::to_string(step);
    // Each view distance for ten steps, long enough for quiet pairs beyond
    // 600 m to reach their cost.
    GViewDistance = Distances[step / 10];
    // The clock advances by 700 to 1600 ms in a cycle of four, and in one step of five by 45 s
    // more. Step 2, for example, adds 700 + 600 + 45000 = 46300 ms.
    Glob().time += 700 + 300 * (step % 4) + (step % 5 == 2 ? 45000 : 0);
    EntityAI *moved = targets[size_t(step) % targets.size()];
    if (step % 5 == 1) moved->Move(moved->GetPosition() + Vector3P(0.3f, 0, 0));
    // A value that is not a number equals nothing, so the test for 0 also switches it back. While
    // it is set, every difference with the record is not a number either, and no comparison with
    // the cost can call the pair quiet.
    if (step % 7 == 3) drifting->sway = drifting->sway == 0.0f ? nan : 0.0f;
    // Infinity looks like an ordinary constant, but subtracting it from itself gives a value that
    // is not a number, so an unmoved vehicle does not settle either.
    if (step % 11 == 5) mount->sway = mount->sway == 0.0f ? std::numeric_limits<float>::infinity() : 0.0f;
    update(what);
  }
  EXPECT_GT(measured, 0u);
}

TEST(SensorListTest, UpdateChargesTheVisibilityCategoryAndReturnsItsReserve) {
  SensorScene scene;
  SensorList &list = scene.Sensors();
  list.AddSensor(scene.Man("s", {0, 0, 0}, scene.Group(scene.west)));
  list.AddTarget(scene.Vehicle("t", {100, 0, 0}));
  GlobalBudget &budget = GGlobalBudget();
  budget.NewFrame(1.0f);
  const float poolBefore = budget.Pool();
  // Without a reserve at the start, the later check that it is 0 would prove nothing.
  ASSERT_GT(budget.Reserve(SensorList::BudgetCategory), 0.0f);
  list.Update();
  EXPECT_GT(budget.Used(SensorList::BudgetCategory), 0.0f);
  EXPECT_EQ(budget.Reserve(SensorList::BudgetCategory), 0.0f);
  // Time used comes off the pool. The pool must still end higher than that alone would leave it,
  // which shows that the unused reserve was given back.
  EXPECT_GT(budget.Pool(), poolBefore - budget.Used(SensorList::BudgetCategory));
  budget.NewFrame(1.0f);
  {
    // An outer scope takes the time itself.
    BudgetScope outer(2);
    // Run inside the scope of another category, the update must not charge its own, or the same
    // time would be counted twice.
    list.Update();
    EXPECT_EQ(budget.Used(SensorList::BudgetCategory), 0.0f);
  }
  budget.NewFrame(0);
}

// A missing row is reported before a missing column. The times in the text are ages against the
// clock: 2500 ms since the evaluation shows as 2.5s and ten seconds since the sighting as 10.0s.
TEST(SensorListTest, CellDebugTexts) {
  SensorScene scene;
  SensorList &list = scene.Sensors();
  TestVehicle *target = scene.Vehicle("target", {100, 0, 0});
  TestPerson *sensor = scene.Man("sensor", {0, 0, 0}, scene.Group(scene.west));
  EXPECT_STREQ(list.GetCellDebugText(sensor, target).Data(), "No row");
  list.AddSensor(sensor);
  EXPECT_STREQ(list.GetCellDebugText(sensor, target).Data(), "No col");
  list.AddTarget(target);
  SensorCell &cell = list.Cell(0, 0);
  cell.vis8 = 255;
  cell.time = Now - 2500;
  cell.lastVisible = Now / 1000 - 10;
  EXPECT_STREQ(list.GetCellDebugText(sensor, target).Data(), "Cell 0,0: 1.00 (2.5s, lv 10.0s, 10.0s)");
}

// ---- save format ----

// The world's "SensorList" saved in the form, loaded in both passes into
// the scene's world made anew.
std::string SaveSensors(World &world, bool binary, int32_t version = 12) {
  ParamArchiveSave ar(version);
  EXPECT_EQ(world.SerializeSensorList(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out, binary));
  return std::string(out.Data(), out.DataSize());
}

// Stops at the first error, so the second pass runs only after a first one that succeeded. The
// result tells the caller that a pass failed, not which one.
LSError LoadSensors(World &world, const std::string &data, bool binary) {
  QIStrStream in(data.data(), static_cast<uint32_t>(data.size()));
  ParamArchiveLoad ar(in, nullptr, binary);
  EXPECT_TRUE(ar.IsLoaded());
  if (LSError result = world.SerializeSensorList(ar); result != LSOK) return result;
  ar.SetPass(2);
  return world.SerializeSensorList(ar);
}

// The scene's world replaced by a fresh one that finds the same entities.
void FreshWorld(SensorScene &scene) {
  auto fresh = std::make_unique<sensortest::SensorWorld>();
  // The list of identities is copied before the old world goes, since the references in a save are
  // resolved through it.
  fresh->objects = scene.world->objects;
  // Cleared while the old world is still whole. The next lines destroy it and set the global,
  // which would otherwise point at a world that is gone.
  scene.world->Sensors().Clear();
  scene.world = std::move(fresh);
  GWorld = scene.world.get();
  // A new world starts the clock again; a loading game keeps its own.
  Glob().time = Now;
}

// Each saved field gets a value of its own that differs from the default, so a field that is lost
// or swapped in either form is noticed.
TEST(SensorListSaveTest, CellsLinksAndCursorRoundTripInBothForms) {
  for (bool binary : {false, true}) {
    SensorScene scene;
    AIGroup *group = scene.Group(scene.west);
    TestPerson *a = scene.Man("a", {0, 0, 0}, group), *b = scene.Man("b", {0, 0, 1}, group);
    TestVehicle *t0 = scene.Vehicle("t0", {100, 0, 0}), *t1 = scene.Vehicle("t1", {200, 0, 0});
    SensorList &list = scene.Sensors();
    list.AddSensor(a);
    list.AddSensor(b);
    list.AddTarget(t0);
    list.AddTarget(t1);
    SensorCell &cell = list.Cell(1, 1);
    cell.vis8 = 77;
    cell.lastVisible = Now / 1000 - 3;
    cell.time = Now - 4000;
    cell.rowPos.pos = Vector3P(1, 2, 3);
    cell.colPos.optional[2] = 0.5f;
    // Last seen in second 10 with the clock at second 1000, the cell is 990 s behind, well past
    // the limit of 120 s. The 200 beside it would give it away if it were saved all the same.
    list.Cell(0, 0).lastVisible = 10; // obsolete: not saved
    list.Cell(0, 0).vis8 = 200;
    // Column 2 is one past the last, a place where an update may stop. It has to survive the save
    // unchanged.
    list.SetCursor(1, 2);
    const std::string data = SaveSensors(*scene.world, binary);

    FreshWorld(scene);
    ASSERT_EQ(LoadSensors(*scene.world, data, binary), LSOK) << binary;
    SensorList &loaded = scene.Sensors();
    ASSERT_EQ(loaded.GetRowCount(), 2);
    ASSERT_EQ(loaded.GetColCount(), 2);
    EXPECT_EQ(loaded.GetRow(0).GetSensor(), a);
    EXPECT_EQ(loaded.GetRow(1).GetSensor(), b);
    EXPECT_EQ(loaded.GetCol(1).GetTarget(), t1);
    const SensorCell &back = loaded.Cell(1, 1);
    EXPECT_EQ(back.vis8, 77);
    EXPECT_EQ(back.lastVisible, Now / 1000 - 3);
    EXPECT_EQ(back.time, Now - 4000);
    EXPECT_FLOAT_EQ(back.rowPos.pos.Z(), 3.0f);
    EXPECT_FLOAT_EQ(back.colPos.optional[2], 0.5f);
    EXPECT_EQ(loaded.Cell(0, 0).vis8, 0) << "the obsolete cell";
    EXPECT_EQ(loaded.Cell(0, 0).lastVisible, SensorCell::NeverVisible);
    EXPECT_EQ(loaded.GetCursorRow(), 1);
    EXPECT_EQ(loaded.GetCursorCol(), 2);

    // The ids come back with the entities' saves; the next query uses the
    // loaded row and makes no second one.
    const int rows = loaded.GetRowCount();
    // The landscape would now answer 1, so getting 77 / 255 below proves that the value came from
    // the loaded cell and not from a new test.
    scene.land->answer = 1.0f;
    EXPECT_NEAR(loaded.GetVisibility(b, t1, FLT_MAX), 77 / 255.0f, 1e-6f);
    EXPECT_EQ(loaded.GetRowCount(), rows);
  }
}

// Files may hold anything, so values are brought into range and each row is fitted to the number
// of columns, whatever number of cells it claims.
TEST(SensorListSaveTest, OutsideValuesAreClampedAndRowsSizedToTheColumns) {
  SensorScene scene;
  AIGroup *group = scene.Group(scene.west);
  TestPerson *a = scene.Man("a", {0, 0, 0}, group);
  TestVehicle *t0 = scene.Vehicle("t0", {100, 0, 0}), *t1 = scene.Vehicle("t1", {100, 0, 0}),
              *t2 = scene.Vehicle("t2", {100, 0, 0});
  auto ref = [&](Object *object) {
    for (const auto &[id, listed] : scene.world->objects)
      if (listed == object) return "class Vehicle{oid=" + std::to_string(id.Encode()) + ";};";
    return std::string();
  };
  const std::string cols = "class Cols{items=3;class Item0{" + ref(t0) + "};class Item1{" + ref(t1) +
                           "};class Item2{" + ref(t2) + "};};";
  struct Case {
    const char *what;
    std::string vis;
    int32_t version;
    int vis8;
    int lastVisible;
    // Whether the third cell was added to fill the row up to three columns. Such a cell has
    // NeverTime, while one that the file counted among its items gets the current clock when it
    // has no time of its own.
    bool lastGrown;
  };
  // 300 is held at 255 and -4 at 0; 70000 and -70000 at 32767 and -32767. When lastVisible is
  // absent, version 11 gives 32767 and version 12 gives -32767. Nine claimed items are cut to
  // three.
  const Case cases[] = {
      {"vis8 300", "class Vis{items=1;class Item0{vis8=300;lastVisible=70000;};};", 12, 255, 32767, true},
      {"negative", "class Vis{items=1;class Item0{vis8=-4;lastVisible=-70000;};};", 12, 0, -32767, true},
      {"version 11", "class Vis{items=1;class Item0{vis8=3;};};", 11, 3, 32767, true},
      {"missing item", "class Vis{items=2;};", 12, 0, -32767, true},
      {"too long", "class Vis{items=9;class Item0{vis8=5;};};", 12, 5, -32767, false},
      {"no cells", "", 12, 0, -32767, true},
  };
  for (const Case &c : cases) {
    const std::string text = "version=" + std::to_string(c.version) + ";class SensorList{" + cols +
                             "class Rows{items=1;class Item0{" + ref(a) + c.vis + "};};};";
    FreshWorld(scene);
    ASSERT_EQ(LoadSensors(*scene.world, text, false), LSOK) << c.what;
    SensorList &list = scene.Sensors();
    ASSERT_EQ(list.GetRow(0)._info.Size(), 3) << c.what << ": one cell per column";
    EXPECT_EQ(list.Cell(0, 0).vis8, c.vis8) << c.what;
    EXPECT_EQ(list.Cell(0, 0).lastVisible, c.lastVisible) << c.what;
    EXPECT_EQ(list.Cell(0, 2).time, c.lastGrown ? SensorCell::NeverTime : Now) << c.what;
  }
}

// The entities come without columns, so the matrix has to hand each target its id from the
// position in the file. The second row names no sensor and must stay a free row without cells.
TEST(SensorListSaveTest, TargetsTakeTheirColumnsAgainAndFreeRowsWithoutCellsStaySo) {
  SensorScene scene;
  AIGroup *group = scene.Group(scene.west);
  TestPerson *a = scene.Man("a", {0, 0, 0}, group);
  TestVehicle *t0 = scene.Vehicle("t0", {100, 0, 0}), *t1 = scene.Vehicle("t1", {200, 0, 0});
  auto ref = [&](Object *object) {
    for (const auto &[id, listed] : scene.world->objects)
      if (listed == object) return "class Vehicle{oid=" + std::to_string(id.Encode()) + ";};";
    return std::string();
  };
  const std::string text = "version=12;class SensorList{class Cols{items=2;class Item0{" + ref(t0) +
                           "};class Item1{" + ref(t1) + "};};class Rows{items=2;class Item0{" + ref(a) +
                           "};class Item1{};};};";
  // The entities' own loads left them without columns.
  t0->SetSensorColID(-1);
  t1->SetSensorColID(-1);
  FreshWorld(scene);
  ASSERT_EQ(LoadSensors(*scene.world, text, false), LSOK);
  EXPECT_EQ(t0->GetSensorColID(), 0);
  EXPECT_EQ(t1->GetSensorColID(), 1);
  SensorList &list = scene.Sensors();
  ASSERT_EQ(list.GetRowCount(), 2);
  // The file gives this row no cells at all, yet it has a sensor, so it is filled up to both
  // columns.
  EXPECT_EQ(list.GetRow(0)._info.Size(), 2) << "a sensor's row has a cell per column";
  EXPECT_EQ(list.GetRow(1)._info.Size(), 0) << "the free row";

  const std::string saved = SaveSensors(*scene.world, false);
  FreshWorld(scene);
  ASSERT_EQ(LoadSensors(*scene.world, saved, false), LSOK);
  // Saving what was just loaded must give the same text again, which also shows that the free row
  // and the filled cells are written in a stable form.
  EXPECT_EQ(SaveSensors(*scene.world, false), saved);
}

TEST(SensorListSaveTest, ALoadThatFailsInARowLeavesEveryRowWithItsCells) {
  SensorScene scene;
  AIGroup *group = scene.Group(scene.west);
  TestPerson *a = scene.Man("a", {0, 0, 0}, group), *b = scene.Man("b", {0, 0, 1}, group);
  TestVehicle *t0 = scene.Vehicle("t0", {100, 0, 0}), *t1 = scene.Vehicle("t1", {200, 0, 0});
  auto ref = [&](Object *object) {
    for (const auto &[id, listed] : scene.world->objects)
      if (listed == object) return "class Vehicle{oid=" + std::to_string(id.Encode()) + ";};";
    return std::string();
  };
  // The first row's cell holds a position of the wrong form, so its load
  // fails before the second row is read.
  const std::string text = "version=12;class SensorList{class Cols{items=2;class Item0{" + ref(t0) +
                           "};class Item1{" + ref(t1) + "};};class Rows{items=2;class Item0{" + ref(a) +
                           "class Vis{items=1;class Item0{vis8=7;rowPos=\"x\";};};};class Item1{" + ref(b) +
                           "};};};";
  FreshWorld(scene);
  // The error comes in the first pass, so the second one never runs and the matrix is left half
  // loaded.
  EXPECT_NE(LoadSensors(*scene.world, text, false), LSOK);
  SensorList &list = scene.Sensors();
  ASSERT_EQ(list.GetRowCount(), 2);
  // Code that walks the matrix indexes each row up to the column count. The second row, whose
  // contents were never reached, therefore needs its cells as much as the first.
  for (int row = 0; row < list.GetRowCount(); ++row)
    EXPECT_EQ(list.GetRow(row)._info.Size(), list.GetColCount()) << "row " << row;
  // The matrix stays usable.
  list.Update();
}

TEST(SensorListSaveTest, AnAbsentClassGivesAnEmptyMatrix) {
  SensorScene scene;
  TestPerson *a = scene.Man("a", {0, 0, 0}, scene.Group(scene.west));
  TestVehicle *t = scene.Vehicle("t", {100, 0, 0});
  scene.Sensors().AddSensor(a);
  // The matrix loses its row through the load below, so the person must not keep an id that
  // pointed into it.
  a->SetSensorRowID(-1);
  ASSERT_EQ(LoadSensors(*scene.world, "version=12;", false), LSOK);
  scene.world->SetAllVehiclesType(scene.vehicleType);
  EXPECT_EQ(scene.Sensors().GetRowCount(), 0);
  // The world goes on with its empty matrix.
  EXPECT_NEAR(scene.world->GetVisibility(a->GetBrain(), t, 1000), 127 / 255.0f, 1e-6f);
  // Removing frees the row and the column but does not shrink the matrix, so one row remains in
  // the count.
  scene.world->RemoveSensor(a);
  scene.world->RemoveTarget(t);
  EXPECT_EQ(scene.Sensors().GetRowCount(), 1);
  // The type belongs to the scene, so the world lets go of it before the scene is torn down.
  scene.world->SetAllVehiclesType(nullptr);
}

// ---- world queries ----

TEST(SensorWorldTest, QueriesSettleWhatTheMatrixDoesNotFollow) {
  SensorScene scene;
  scene.world->SetAllVehiclesType(scene.vehicleType);
  TestPerson *sensor = scene.Man("sensor", {0, 0, 0}, scene.Group(scene.west));
  AIBrain *unit = sensor->GetBrain();
  Ref<Object> plain = new Object(nullptr, CreateObjectId{});
  EXPECT_EQ(scene.world->GetVisibility(unit, plain, 1000), 1.0f);

  TestVehicle *carrier = scene.Vehicle("carrier", {10, 0, 0});
  TestVehicle *rider = scene.Vehicle("rider", {10, 0, 0});
  rider->MoveOut(carrier);
  scene.world->MoveOutVehicle(rider);
  EXPECT_EQ(scene.world->GetVisibility(unit, rider, 1000), 1.0f);
  EXPECT_EQ(scene.lines.Count("log: Patch: vanished vehicle visibility queried (" +
                              std::string(unit->GetDebugName().Data()) + " to rider)"),
            1);
  scene.world->RemoveOutVehicle(rider);

  unit->SetInVehicle(carrier);
  EXPECT_EQ(scene.world->GetVisibility(unit, carrier, 1000), 1.0f);
  // Covers all three answers above at once: none of them may cost a view test.
  EXPECT_EQ(scene.land->calls, 0);
  unit->SetInVehicle(nullptr);
  EXPECT_NEAR(scene.world->GetVisibility(unit, carrier, 1000), 127 / 255.0f, 1e-6f);
  EXPECT_EQ(scene.land->calls, 1);
  // The test just made answered 0.5, well above the limit for being seen, so the last sighting is
  // the current clock.
  EXPECT_EQ(scene.world->GetLastVisibleTime(unit, carrier), Now);
  scene.world->SetAllVehiclesType(nullptr);
}

} // namespace sensorlisttest

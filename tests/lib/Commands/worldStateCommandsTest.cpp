// The commands on the world's shared state and on areas, run as scripts on
// a West soldier S: the date, saving, the loading screen, the gear dialog,
// S's synchronized objects, the readiness of the squares around a point,
// the best places of an area, and the `vehicles` walk's per-entity test.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib/Commands/gameGeometryCommands.hpp"
#include "lib/Landscape/clock.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Ui/gearDisplayFixture.hpp"

namespace worldstatecommandstest {

// 16 x 16 land squares of 50 m whose object lists the test makes ready or
// not; every square asked for is recorded.
class StreamedLand : public Landscape {
public:
  StreamedLand() : Landscape(GEngine, nullptr, true) {
    // 16 squares of 50 m make a map of 800 m a side, with square indices 0 to 15.
    [[maybe_unused]] bool sized = SetDimensions(16, 16, 16, 16, 50.0f);
  }
  // The question is recorded before it is answered, so squares that are not ready appear in asked
  // too. A square counts as ready unless the test listed it in notReady.
  int ObjectListReady(int priority, int x, int z) override {
    asked.insert({x, z});
    return notReady.count({x, z}) ? 0 : 1;
  }
  // Being a set, asked folds repeated questions into one. It grows until a test clears it, so a
  // test that wants the squares of a single command has to clear it first.
  std::set<std::pair<int, int>> notReady, asked;
};

class WorldStateCommandsTest : public commandtest::ScriptGroupTest<> {
protected:
  // The world and the network are installed before the group and its soldiers are made.
  // StartScripts and SetNames come last, once the soldiers, the car and the house have their
  // script names.
  void SetUp() override {
    Glob().time = 0;
    InstallWorld(land);
    InstallNetwork();
    plainType = new EntityAITypePlain(ParamEntryPtr());
    MakeGroup();
    S = Soldier("S", mainSubgroup, Vector3P(100, 10, 100));
    T = Soldier("T", mainSubgroup, Vector3P(120, 10, 100));
    car = new EntityAI(nullptr, plainType, CreateObjectId{});
    Name("K", car);
    // A plain Object, not an EntityAI: the tests use it as the thing that has no brain, no
    // synchronized objects and no place among the vehicles.
    house = new Object(nullptr, CreateObjectId{});
    Name("house", house);
    StartScripts();
    SetNames();
  }
  // The dialog, the player and the loading screen are taken from the world first, so that a test
  // that stopped halfway leaves none of them behind when the objects go.
  void Release() override {
    world.DestroyUserDialog();
    world.SetPlayerOn(nullptr);
    world.CloseLoadingScreen();
    car = nullptr;
    house = nullptr;
  }

  StreamedLand land;
  AIUnit *S = nullptr, *T = nullptr;
  Ref<EntityAI> car;
  Ref<Object> house;
};

// ---- date ----

TEST_F(WorldStateCommandsTest, SetDateRoundsItsNumbersAndHandsThemToTheWorld) {
  struct Case {
    std::string date;
    int year;
    float timeInYear;
  };
  // The time is a fraction of 365 days, in leap years too: 1 March comes after 31 + 29 = 60 days
  // in 2008 and after 59 in 2009. An hour is 1/8760 and a minute 1/525600. Day 2.5 is rounded to
  // 2, which is one whole day after the start of the year.
  const Case cases[] = {
      {"[2008, 3, 1, 12, 30]", 2008, 60.0f / 365 + 12.0f / 8760 + 30.0f / 525600},
      {"[2009, 3, 1, 12, 30]", 2009, 59.0f / 365 + 12.0f / 8760 + 30.0f / 525600},
      // A year's worth of days runs into the next year.
      {"[2009, 13, 1, 0, 0]", 2010, 0.0f},
      {"[2009, 14, 1, 0, 0]", 2010, 31.0f / 365},
      {"[2009, 1, 2.5, 0, 0]", 2009, 1.0f / 365},
  };
  for (const Case &c : cases) {
    Run("setDate " + c.date);
    EXPECT_EQ(Glob().clock.GetYear(), c.year) << c.date;
    // The tolerance of 2e-6 of a year is about 63 seconds, room for float rounding but far less
    // than an hour.
    EXPECT_NEAR(Glob().clock.GetTimeInYear(), c.timeInYear, 2e-6f) << c.date;
  }
  // A known date is set first. Both refused dates begin with 2008, so a command that applied
  // numbers before checking them all would show up as a changed time.
  Run("setDate [2009, 5, 1, 0, 0]");
  const float before = Glob().clock.GetTimeInYear();
  // The error gives the size found and then the size wanted: four numbers where five are needed.
  EXPECT_EQ(ErrorOf("setDate [2008, 3, 1, 12]"), "dim 4 5");
  EXPECT_EQ(ErrorOf("setDate [2008, \"3\", 1, 12, 30]"), TypeError(GameString, GameScalar));
  EXPECT_EQ(Glob().clock.GetTimeInYear(), before) << "refused dates change nothing";
}

// ---- saving ----

TEST_F(WorldStateCommandsTest, EnableSavingPassesEnableAndSave) {
  // A plain false asks for one more save and puts the ban off until that save is made, so saving
  // is still enabled here.
  Run("enableSaving false");
  EXPECT_TRUE(world.IsSavingEnabled()) << "only once the requested save is made";
  EXPECT_TRUE(world.IsSaveRequested());
  EXPECT_TRUE(world.IsSavingDisabledAfterSave());
  // Enabling again also cancels the ban that was waiting for the save.
  Run("enableSaving true");
  EXPECT_TRUE(world.IsSavingEnabled());
  EXPECT_FALSE(world.IsSavingDisabledAfterSave());
  // In the array form the second value says whether to save first. With false there is nothing to
  // wait for and the ban holds at once.
  Run("enableSaving [false, false]");
  EXPECT_FALSE(world.IsSavingEnabled());
  Run("enableSaving [true, true]");
  EXPECT_TRUE(world.IsSavingEnabled());

  EXPECT_EQ(ErrorOf("enableSaving [true]"), "dim 1 2");
  EXPECT_EQ(ErrorOf("enableSaving [1, true]"), TypeError(GameScalar, GameBool));
  // The first value is a valid false, yet saving stays enabled below: both types are checked
  // before either is applied.
  EXPECT_EQ(ErrorOf("enableSaving [false, 0]"), TypeError(GameScalar, GameBool));
  EXPECT_TRUE(world.IsSavingEnabled());
}

// ---- loading screen ----

TEST_F(WorldStateCommandsTest, StartLoadingScreenMakesTheScreenFromTheResource) {
  // With the text alone the screen uses the default resource. A second element names another one
  // and the new screen replaces the open one.
  Run("startLoadingScreen [\"Wait\"]");
  ASSERT_NE(world._loadingScreen.GetRef(), nullptr);
  EXPECT_EQ(std::string(world._loadingScreen->GetResource().Data()), ProgressDisplayResource);
  EXPECT_EQ(std::string(world._loadingScreen->GetTitle().Data()), "Wait");
  Run("startLoadingScreen [\"Wait\", \"RscMy\"]");
  EXPECT_EQ(std::string(world._loadingScreen->GetResource().Data()), "RscMy");

  // Closed so that the null checks in the loop show that no refused command made a screen.
  world.CloseLoadingScreen();
  struct Case {
    std::string operand, error;
  };
  const Case refusals[] = {
      {"[\"a\", \"b\", \"c\"]", "dim 3 2"},
      {"[]", "dim 0 2"},
      {"[5]", TypeError(GameScalar, GameString)},
      // The resource is checked before the text.
      {"[5, 5]", TypeError(GameScalar, GameString)},
      {"[\"a\", 5]", TypeError(GameScalar, GameString)},
  };
  for (const Case &c : refusals) {
    EXPECT_EQ(ErrorOf("startLoadingScreen " + c.operand), c.error) << c.operand;
    EXPECT_EQ(world._loadingScreen.GetRef(), nullptr) << c.operand;
  }
}

// ---- gear dialog ----

TEST_F(WorldStateCommandsTest, CreateGearDialogReplacesTheUserDialogSilently) {
  // While the world has no player entity the command gives up quietly, whatever its operand: a
  // soldier, a house, an empty array or a number. No error is raised and no dialog appears.
  const char *silent[] = {"CreateGearDialog [S]", "CreateGearDialog [house]", "CreateGearDialog []",
                          "CreateGearDialog [5]"};
  for (const char *text : silent) {
    EXPECT_EQ(ErrorOf(text), "") << text;
    EXPECT_EQ(world.GetUserDialog(), nullptr) << "no player entity: " << text;
  }
  world.SetPlayerOn(PersonOf(S));
  // The gear is shown on a new weapon holder in front of him.
  geardisplaytest::AddGearWorldClasses();
  Run("CreateGearDialog [S, \"RscGearX\"]");
  // The cast gives null both when there is no dialog and when it is of another kind, so the
  // assertion covers the two cases before the pointer is used.
  auto *gear = dynamic_cast<DisplayGear *>(world.GetUserDialog());
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(gear->GetUnit(), S);
  EXPECT_EQ(std::string(gear->GetResource().Data()), "RscGearX");

  // The open gear display gives way to the new one.
  Run("CreateGearDialog [S, 5]");
  gear = dynamic_cast<DisplayGear *>(world.GetUserDialog());
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(std::string(gear->GetResource().Data()), GearDisplayResource);

  Run("CreateGearDialog [house]");
  EXPECT_EQ(world.GetUserDialog(), gear) << "a house has no brain: nothing happens";

  // In a vehicle without a supply there is no display: the open one goes,
  // and no empty dialog entry stays behind.
  S->SetInVehicle(car);
  Run("CreateGearDialog [S]");
  EXPECT_EQ(world.GetUserDialog(), nullptr);
  EXPECT_EQ(world._userDialogs.Size(), 0);
  // He is put on foot again before the gear world is released, so he does not keep pointing at the
  // car.
  S->SetInVehicle(nullptr);
  geardisplaytest::ReleaseGearWorld(world);
}

// ---- synchronized objects ----

TEST_F(WorldStateCommandsTest, SynchronizedObjectsListThoseThatStillExist) {
  Ref<Object> gone = new Object(nullptr, CreateObjectId{});
  S->AddSynchronizedObject(PersonOf(T));
  S->AddSynchronizedObject(car);
  S->AddSynchronizedObject(gone);
  // This drops the last reference. The soldier's list does not keep the object alive, so the
  // command has to leave out the dead entry and give the other two in the order they were added.
  gone = nullptr;
  EXPECT_EQ(Objects("synchronizedObjects S"), (std::vector<std::string>{"T", "K"}));
  // An object without a brain and the null object both answer with an empty array, not an error.
  EXPECT_TRUE(Objects("synchronizedObjects house").empty());
  EXPECT_TRUE(Objects("synchronizedObjects objNull").empty());
}

// ---- readiness of the squares around a point ----

TEST_F(WorldStateCommandsTest, FindEmptyPositionReadyAsksTheWidenedSquares) {
  // 100 -+ 30 covers squares 1 and 2; widened, 0 to 3 on both axes.
  EXPECT_TRUE(Bool("[100, 100] findEmptyPositionReady [10, 20]"));
  // The radius 10 and the distance 20 add up to the 30 m reach, 70 to 130 on each axis. One square
  // more on each side gives 4 x 4 = 16 squares.
  std::set<std::pair<int, int>> widened;
  for (int x = 0; x <= 3; ++x)
    for (int z = 0; z <= 3; ++z) widened.insert({x, z});
  EXPECT_EQ(land.asked, widened);

  land.notReady = {{4, 4}};
  EXPECT_TRUE(Bool("[100, 100] findEmptyPositionReady [10, 20]")) << "a square outside is not asked";
  // The corner square of the widened range is enough to make the whole answer false.
  land.notReady = {{3, 0}};
  // The earlier calls already asked for this square, so without clearing the check below would
  // pass on their record.
  land.asked.clear();
  EXPECT_FALSE(Bool("[100, 100] findEmptyPositionReady [10, 20]"));
  EXPECT_EQ(land.asked.count({3, 0}), 1u) << "the missing square is requested";

  // At the map's corner the range is clamped to the map.
  land.notReady.clear();
  land.asked.clear();
  // From 690 to 890 m the range would run up to square 17 on a map that ends at 15.
  EXPECT_TRUE(Bool("[790, 790] findEmptyPositionReady [100, 0]"));
  for (const auto &[x, z] : land.asked) {
    EXPECT_LT(x, 16);
    EXPECT_LT(z, 16);
  }
  // The loop above would also pass if no square had been asked, so the map's last square must be
  // among them.
  EXPECT_EQ(land.asked.count({15, 15}), 1u);
}

TEST_F(WorldStateCommandsTest, FindEmptyPositionReadyAnswersTrueOnEveryError) {
  // These squares lie in the range around [100, 100]. A call that got as far as asking about them
  // would answer false, so true can only come from the error path.
  land.notReady = {{0, 0}, {1, 1}, {2, 2}};
  // Called directly: a script's value is lost with its error.
  struct Case {
    std::string center, area, error;
  };
  const Case cases[] = {
      {"[100, 100]", "[5]", "dim 1 2"},
      {"[1]", "[1, 1]", "dim 1 3"},
      {"[100, 100]", "[\"5\", 1]", TypeError(GameString, GameScalar)},
      {"[100, 100]", "[5, true]", TypeError(GameBool, GameScalar)},
  };
  for (const Case &c : cases) {
    const GameValue center = Run(c.center), area = Run(c.area);
    // Building the two operands uses the evaluator as well. Resetting its error makes the text
    // read below belong to the direct call.
    state->SetError(EvalOK);
    EXPECT_TRUE(FindEmptyAreaReady(state.get(), center, area).GetBool()) << c.center << " " << c.area;
    EXPECT_EQ(ErrorText(), c.error) << c.center << " " << c.area;
  }
  EXPECT_EQ(ErrorOf("[100, 100] findEmptyPositionReady [5]"), "dim 1 2") << "the same through the script";
  // Numbers that are not finite name no squares.
  const float nan = std::nanf(""), inf = INFINITY;
  // NaN and infinity are tried in a centre coordinate, the radius and the distance. They have no
  // square index, so the call must answer true without asking the unready squares.
  const std::pair<GameValue, GameValue> numbers[] = {
      {gamevaluetest::NumbersOf({nan, 100.0f}), gamevaluetest::NumbersOf({10.0f, 20.0f})},
      {gamevaluetest::NumbersOf({100.0f, 100.0f}), gamevaluetest::NumbersOf({nan, 20.0f})},
      {gamevaluetest::NumbersOf({100.0f, 100.0f}), gamevaluetest::NumbersOf({10.0f, inf})},
      {gamevaluetest::NumbersOf({-inf, 100.0f}), gamevaluetest::NumbersOf({10.0f, 20.0f})},
  };
  for (const auto &[center, area] : numbers) EXPECT_TRUE(FindEmptyAreaReady(state.get(), center, area).GetBool());
  // A huge finite distance is the whole map, clamped.
  EXPECT_FALSE(FindEmptyAreaReady(state.get(), gamevaluetest::NumbersOf({100.0f, 100.0f}),
                                  gamevaluetest::NumbersOf({1e30f, 0.0f}))
                   .GetBool());
}

// ---- best places ----

TEST_F(WorldStateCommandsTest, SelectBestPlacesGivesAtMostSourcesCountPlacesInTheCircle) {
  // The operand is centre, radius, expression, precision and count. A precision of 100 m across a
  // 200 m circle leaves four samples, fewer than the ten places asked for.
  const GameValue places = Run("selectBestPlaces [[100, 100], 100, \"1\", 100, 10]");
  EXPECT_LE(places.GetArray().Size(), 4) << "(2 x 100 / 100)^2 samples";
  // Each place is a pair of position and value. The position lies strictly inside the circle, and
  // the expression "1" gives the value 1 everywhere.
  for (const GameValue &place : places.GetArray()) {
    ASSERT_EQ(place.GetArray().Size(), 2);
    const GameArrayType &at = place.GetArray()[0].GetArray();
    ASSERT_EQ(at.Size(), 2);
    const float dx = at[0].GetScalar() - 100, dy = at[1].GetScalar() - 100;
    EXPECT_LT(dx * dx + dy * dy, 100.0f * 100.0f);
    EXPECT_EQ(place.GetArray()[1].GetScalar(), 1.0f);
  }
  EXPECT_EQ(Run("selectBestPlaces [[100, 100], 100, \"1\", 10, 3]").GetArray().Size(), 3)
      << "400 samples, kept to sourcesCount";

  // A count of zero or less, a radius of zero and an expression that cannot be evaluated all give
  // an empty array.
  const char *empty[] = {
      "selectBestPlaces [[100, 100], 100, \"1\", 10, 0]",
      "selectBestPlaces [[100, 100], 100, \"1\", 10, -1]",
      "selectBestPlaces [[100, 100], 0, \"1\", 10, 5]",
      "selectBestPlaces [[100, 100], 100, \"nosuch +\", 10, 5]",
  };
  for (const char *text : empty) EXPECT_EQ(Run(text).GetArray().Size(), 0) << text;
  EXPECT_EQ(ErrorOf("selectBestPlaces [[100, 100], 100, \"1\", 10]"), "dim 4 5");
}

// ---- the `vehicles` walk's test ----

TEST_F(WorldStateCommandsTest, VehiclesKeepAIEntitiesThatAreNotPersons) {
  GameArrayType result;
  // The functor writes into the array it was given, so it can be const and the result is read from
  // outside. Its return value tells the walk whether to stop.
  const VehiclesFunc keep(result);
  // The casts give the list one element type. The person is an AI entity but left out, the house
  // is no AI entity, so the car alone remains.
  for (Object *entity : {static_cast<Object *>(PersonOf(S)), static_cast<Object *>(car.GetRef()), house.GetRef()})
    EXPECT_FALSE(keep(entity)) << "the walk goes on";
  ASSERT_EQ(result.Size(), 1);
  EXPECT_EQ(GetValueObject(result[0]), car.GetRef());
}

TEST_F(WorldStateCommandsTest, VehiclesAreTheWorldsAIEntitiesThatAreNoPersonsInListOrder) {
  Ref<EntityAI> tank = new EntityAI(nullptr, plainType, CreateObjectId{});
  Name("tank", tank);
  // Destroyed entities stay in the answer: the tank is expected between the car and the truck.
  tank->SetIsDestroyed(true);
  Ref<EntityAI> truck = new EntityAI(nullptr, plainType, CreateObjectId{});
  Name("truck", truck);
  SetNames();
  for (Object *entity : {static_cast<Object *>(PersonOf(S)), static_cast<Object *>(car.GetRef()),
                         static_cast<Object *>(tank.GetRef()), house.GetRef(), static_cast<Object *>(truck.GetRef())})
    world.Vehicles().Add(entity);
  EXPECT_EQ(Objects("vehicles"), (std::vector<std::string>{"K", "tank", "truck"}));
  world.Vehicles().Clear();
  EXPECT_EQ(Objects("vehicles"), std::vector<std::string>{});
}

} // namespace worldstatecommandstest

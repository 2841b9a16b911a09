// The world's life cycle: the values a new world starts with, the fresh
// game state of InitGeneral and what Clear empties.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Ui/loadingScreen.hpp"
#include "lib/AI/fsmScripted.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/fsmScriptedMission.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace worldlifetest {

using entitytest::OpenEntity;
using entitytest::TestType;

// An entity that writes its CleanUp into a shared trace.
class CleanUpEntity : public OpenEntity {
public:
  // The trace is held by reference and must outlive the entity. CleanUp only writes the name and
  // does not call the base class.
  CleanUpEntity(EntityType *type, std::vector<std::string> &trace, const char *name)
      : OpenEntity(nullptr, type), _trace(trace), _name(name) {}
  void CleanUp() override { _trace.push_back(_name); }

private:
  std::vector<std::string> &_trace;
  std::string _name;
};

// A centre that writes its side into a shared trace when it is released.
class TracedCenter : public AICenter {
public:
  TracedCenter(int side, std::vector<int> &released) : AICenter(side), _released(released) {}
  // The base part still exists while this body runs, so GetSide can be read. The vector must still
  // exist too whenever a centre is released.
  ~TracedCenter() override { _released.push_back(GetSide()); }

private:
  std::vector<int> &_released;
};

// A world that writes the sides of the centres it creates.
class CenterOrderWorld : public entitytest::WorldDouble {
public:
  AICenter *CreateCenter(int side) override {
    // Noted before the real creation, which goes straight to World::CreateCenter, so the list
    // holds the order of the calls.
    created.push_back(side);
    return World::CreateCenter(side);
  }
  std::vector<int> created;
};

class WorldLifeTest : public ::testing::Test {
protected:
  // The game time and the loading screen flag are global, so both go back to their resting values
  // after each test.
  void TearDown() override {
    Glob().time = 0;
    SetLoadingScreenShown(false);
  }
  CleanUpEntity *Make(const char *name) {
    Ref<CleanUpEntity> entity = new CleanUpEntity(type, trace, name);
    // The extra reference keeps the entity alive after the world drops it. That makes the returned
    // pointer usable and lets a test look at the entity after a Clear.
    kept.push_back(entity);
    return entity;
  }
  std::vector<std::string> trace;
  Ref<TestType> type = new TestType();
  std::vector<Ref<CleanUpEntity>> kept;
  banktest::FrameLines lines;
};

// Returns false when the mission namespace has no such variable, so tests can tell a missing one
// from one that is false.
bool MissionVariable(World &world, const char *name, GameValue &value) {
  return world.GetMissionNamespace()->VarGet(name, value);
}

TEST_F(WorldLifeTest, ANewWorldStartsWithItsValues) {
  entitytest::WorldDouble world;
  EXPECT_EQ(world.GetMode(), 1);
  EXPECT_TRUE(world.IsSavingEnabled());
  EXPECT_EQ(world.GetNextFSMId(), 1);
  EXPECT_EQ(world.GetTimeAcceleration(), 1.0f);
  EXPECT_EQ(world.GetExposureUpdateStart(), -1);
  EXPECT_EQ(world.GetLatitude(), -0.6981317f);
  EXPECT_EQ(world.GetLongitude(), 0.2617994f);
  EXPECT_EQ(world.GetRealPlayer(), nullptr);
  EXPECT_EQ(world.GetPlayerOn(), nullptr);
  EXPECT_EQ(world.GetCameraOn(), nullptr);
  // The namespace found globally under "mission" is this world's own object, not a copy.
  EXPECT_EQ(GlobalGameState().FindNamespace("mission"), world.GetMissionNamespace());
  tm date = {};
  Glob().clock.GetDate(date);
  EXPECT_EQ(date.tm_hour, 8);
  EXPECT_EQ(date.tm_min, 0);
  // tm_yday counts from 0, so 130 is the 131st day, which is 11 May in 1985.
  EXPECT_EQ(date.tm_yday, 130);
  EXPECT_EQ(date.tm_year + 1900, 1985);
  // A new world has no centres yet. InitGeneral creates them.
  for (int side = 0; side < AICenter::SideCount; ++side) EXPECT_EQ(world.GetCenter(side), nullptr) << side;
  // The head-up display items are off, the map is not forced, the
  // simulation runs, the end dialog may show and no camera distance is kept.
  for (bool flag : {world._showCompass, world._compassToggled, world._showWatch, world._watchToggled, world._showGPS,
                    world._gpsToggled, world._forceMap, world._endMissionCheated, world._missionFailed})
    EXPECT_FALSE(flag);
  EXPECT_TRUE(world._enableSimulation);
  EXPECT_TRUE(world._enableEndDialog);
  for (float distance : world._cameraDistance) EXPECT_EQ(distance, 1e10f);
  EXPECT_EQ(world._mapWaitUntil, 0);
  EXPECT_EQ(world._mapCloseDeadline, 0);
  EXPECT_EQ(world._landscapeSwitches, 0);
  EXPECT_EQ(world._mainDisplay.GetRef(), nullptr);
  EXPECT_EQ(world._envSoundManager, nullptr);
}

// The test keeps its own reference to each object it checks. A count of 1 after the world is gone
// means the world gave up its reference and released it only once.
TEST_F(WorldLifeTest, DestroyingTheWorldDeletesItsDisplaysAndReleasesTheCompassAndWatch) {
  auto world = std::make_unique<entitytest::WorldDouble>();
  World *previousWorld = GWorld;
  GWorld = world.get();
  std::vector<Ref<Display>> displays;
  // Eleven displays: 0 and 1 become user dialogs, 2 to 9 fill the eight members listed below, and
  // 10 is the mini map.
  for (int i = 0; i < 11; ++i) displays.push_back(new Display());
  ASSERT_TRUE(world->SetUserDialog(displays[0]));
  world->_userDialogs.Add(World::UserDialogEntry{displays[1], true});
  Ref<Display> *members[] = {&world->_mainDisplay, &world->_chatLine,         &world->_voiceChat,
                             &world->_messageBox,  &world->_map,              &world->_dialog,
                             &world->_channelDisplay, &world->_cinemaBorder};
  for (int i = 0; i < 8; ++i) *members[i] = displays[2 + i];
  world->SetMiniMaps(displays[10], nullptr);
  // Read with every display already in place, so the later comparison says that destroying the
  // world leaves the count as it was.
  const int32_t openDisplays = GOpenInteractiveDisplays;
  Ref<ProgressDisplay> notFreeze = new ProgressDisplay(RString("RscDisplayNotFreeze"), RString("wait"));
  world->SetNotFreezeDisplay(notFreeze);
  world->_loadingScreen = new ProgressDisplay(RString("RscDisplayLoading"), RString("load"));
  Ref<Object> compass = new Object(nullptr, CreateObjectId{}), watch = new Object(nullptr, CreateObjectId{});
  world->_compass = compass;
  world->_watch = watch;
  world.reset();
  // The global is set back before the checks, since it pointed to the world that was just
  // destroyed.
  GWorld = previousWorld;
  for (size_t i = 0; i < displays.size(); ++i) EXPECT_EQ(displays[i]->RefCounter(), 1) << i;
  EXPECT_EQ(notFreeze->RefCounter(), 1);
  EXPECT_EQ(GOpenInteractiveDisplays, openDisplays);
  EXPECT_EQ(compass->RefCounter(), 1);
  EXPECT_EQ(watch->RefCounter(), 1);
}

TEST_F(WorldLifeTest, InitGeneralStartsAFreshGameState) {
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 4, 10, [](int, int) { return 0.0f; });
  Landscape *previous = GLandscape;
  GLandscape = &land;
  CenterOrderWorld world;

  // The variable, acceleration, camera type and time are moved off their starting values first, so
  // the checks below see a real reset and not values that were never touched.
  world.GetMissionNamespace()->VarSet("cheat3", GameValue(true));
  world.SetTimeAcceleration(4);
  world.SetCameraType(2);
  Glob().time = 5000;
  world.InitGeneral();
  // Sides 0 to 3 and then 7, each created once. The sides in between get no centre.
  EXPECT_EQ(world.created, (std::vector<int>{0, 1, 2, 3, 7}));
  for (int side : {0, 1, 2, 3, 7}) {
    ASSERT_NE(world.GetCenter(side), nullptr) << side;
    EXPECT_EQ(world.GetCenter(side)->GetSide(), side);
  }
  // cheat0 to cheat9 must all exist as Booleans that are false, including cheat3, which was set to
  // true above.
  for (int i = 0; i < 10; ++i) {
    GameValue value;
    const std::string name = "cheat" + std::to_string(i);
    ASSERT_TRUE(MissionVariable(world, name.c_str(), value)) << name;
    EXPECT_EQ(value.GetType(), GameBool) << name;
    EXPECT_FALSE(value.GetBool()) << name;
  }
  EXPECT_EQ(Glob().time, 0);
  EXPECT_EQ(world.GetCameraType(), 0);
  EXPECT_EQ(world.GetTimeAcceleration(), 1.0f);

  Glob().time = 5000;
  // Same start as before with time at 5000, but now the world is marked as serializing, and the
  // time must stay instead of going to 0.
  world.SetSerializing(true);
  world.InitGeneral();
  EXPECT_EQ(Glob().time, 5000) << "a save being loaded keeps the game time";
  // Clear runs while GLandscape still points to the test's terrain, so the world is emptied
  // against the landscape it was set up with.
  world.Clear();
  GLandscape = previous;
}

TEST_F(WorldLifeTest, ClearAsksTheListedEntitiesToCleanUpAndEmptiesEverything) {
  entitytest::WorldDouble world;
  std::vector<int> released;
  // The centres are set in the order 7, 3, 2, 1, 0, while the release must go 0, 1, 3, 2, 7. That
  // is neither this order nor its reverse, so the check cannot pass by accident. They write into a
  // vector that ends before the world does, so Clear has to release them all.
  for (int side : {7, 3, 2, 1, 0}) world.SetCenter(side, new TracedCenter(side, released));
  world.Vehicles().Add(Make("vehicle"));
  world.Animals().AddToLevel(2, Make("animal"));
  world.SlowVehicles().Add(Make("slow"));
  world.VerySlowVehicles().Add(Make("very slow"));
  world.FastVehicles().Add(Make("fast"));
  world.Cloudlets().Add(Make("cloudlet"));
  world.AddOutVehicle(Make("out"));
  world.SetVerySlowVehiclesIndex(3);
  world.SetTeamSwitchEnabled(false);
  // Taking the ids 1 and 2 moves the counter on to 3, so the 1 expected after Clear shows a reset.
  EXPECT_EQ(world.TakeNextFSMId(), 1);
  EXPECT_EQ(world.TakeNextFSMId(), 2);
  world.GetMissionNamespace()->VarSet("found", GameValue(1.0f));
  world.VehiclesMap().Add(SoftLink<Object>(kept[0].GetRef()));

  world.Clear();
  // The fast entity, the cloudlet and the out vehicle are dropped without a CleanUp, and the other
  // four are asked in this order.
  EXPECT_EQ(trace, (std::vector<std::string>{"vehicle", "animal", "slow", "very slow"}));
  EXPECT_EQ(world.Vehicles().Size(), 0);
  EXPECT_EQ(world.Animals().Size(), 0);
  EXPECT_EQ(world.SlowVehicles().Size(), 0);
  EXPECT_EQ(world.VerySlowVehicles().Size(), 0);
  EXPECT_EQ(world.FastVehicles().Size(), 0);
  EXPECT_EQ(world.Cloudlets().Size(), 0);
  EXPECT_EQ(world.OutVehicles().Size(), 0);
  EXPECT_EQ(world.GetVerySlowVehiclesIndex(), 0);
  EXPECT_EQ(world.VehiclesMap().Size(), 0);
  EXPECT_EQ(released, (std::vector<int>{0, 1, 3, 2, 7})) << "east, west, civilian, guerrila, logic";
  for (int side : {0, 1, 2, 3, 7}) EXPECT_EQ(world.GetCenter(side), nullptr) << side;
  EXPECT_EQ(world.GetNextFSMId(), 1);
  EXPECT_TRUE(world.IsTeamSwitchEnabled());
  GameValue value;
  EXPECT_FALSE(MissionVariable(world, "found", value));
  // The entities still live through kept. A null list shows that Clear also undid their link back
  // to the list they were in.
  for (const Ref<CleanUpEntity> &entity : kept) EXPECT_EQ(entity->GetList(), nullptr);
}

TEST_F(WorldLifeTest, TheEffectsAndTheMusicSurviveAClearOnlyUnderTheLoadingScreen) {
  RecordingSoundScope sound;
  SoundScene scene;
  SoundScene *previous = GSoundScene;
  GSoundScene = &scene;
  entitytest::WorldDouble world;
  SoundPars music;
  music.name = "music\\theme";
  music.vol = music.freq = 1;
  // The same setup runs twice and only the loading screen flag differs. What survives the first
  // round must be gone after the second.
  for (bool loading : {true, false}) {
    SCOPED_TRACE(loading ? "loading screen up" : "no loading screen");
    world.SetTitleEffect(new TitleEffect(TitPlain, TitleContent::Text, RString("over"), 1, 1));
    world.CutEffects().Add(Ref<TitleEffect>(new TitleEffect(TitPlain, TitleContent::Text, RString("cut"), 1, 1)));
    world.SetCameraEffect(new CameraEffect(nullptr));
    scene.StartMusic(music, 0);
    ASSERT_NE(scene.GetMusic(), nullptr);
    SetLoadingScreenShown(loading);
    world.Clear();
    EXPECT_EQ(world.GetTitleEffect() != nullptr, loading);
    EXPECT_EQ(world.CutEffects().Size(), loading ? 1 : 0);
    EXPECT_EQ(scene.GetMusic() != nullptr, loading);
    EXPECT_EQ(world.GetCameraEffect(), nullptr) << "the camera effect goes either way";
    // The first round leaves its cut effect in the list, so it is removed before the next round
    // adds another.
    world.CutEffects().Clear();
  }
  SetLoadingScreenShown(false);
  // The scene is a local object, so the global must stop pointing to it before the test returns.
  GSoundScene = previous;
}

TEST_F(WorldLifeTest, DestroyingTheWorldClearsItThenResetsTheLandscapeToTheDefaultWorld) {
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 4, 10, [](int, int) { return 0.0f; });
  Landscape *previousLand = GLandscape;
  World *previousWorld = GWorld;
  GLandscape = &land;
  auto world = std::make_unique<entitytest::WorldDouble>();
  GWorld = world.get();
  ASSERT_TRUE(worldtest::SetWorldConfig({{"DefaultWorld", {{"minTreesInForestSquare", "7"}}}}, "sea_*"));
  // The landscape starts at 0, so the 7 found after the world is destroyed can only come from the
  // reset reading the configuration.
  ASSERT_EQ(land.GetMinTreesInForestSquare(), 0);
  // Not filed in the landscape: the reset would file the first listed
  // vehicle there if the lists were not empty by then.
  CleanUpEntity *vehicle = Make("vehicle");
  world->Vehicles().AddNoLandscape(vehicle);
  world.reset();
  GWorld = previousWorld;
  EXPECT_EQ(trace, (std::vector<std::string>{"vehicle"}));
  EXPECT_EQ(land.GetMinTreesInForestSquare(), 7);
  const ObjectListFull *square = land.GetObjectList(0, 0);
  // The square may have no object list at all, and then there is nothing to compare. Otherwise the
  // vehicle must not be among its objects.
  for (int i = 0; square && i < square->Size(); ++i) EXPECT_NE((*square)[i], vehicle);
  GLandscape = previousLand;
}

// Puts one item into each kind of leftover, so that a container Clear forgot would show up as not
// empty.
TEST_F(WorldLifeTest, ClearReleasesTheMissionsLeftovers) {
  entitytest::WorldDouble world;
  world.AddFSM(new FSMScriptedMission(new FSMScriptedType, nullptr, nullptr));
  world._briefingSounds[World::BriefingNotes] = "notes";
  world._globalHandlers[World::HandlerTeamSwitch] = "hint 'switched'";
  world.GetLockedLandRegion().SetRect(LandSquareRect{1, 3, 1, 3});
  world.AddLocation(new DynamicLocation());
  world.SwitchableUnits().Add(Ref<AIBrain>(new AIBrain()));
  world.SetTeamSwitchEnabled(false);
  // Clears may have been counted already, so the test compares against this number and expects
  // exactly one more.
  const int clears = world.AmbLife().GetClears();
  world.Clear();
  EXPECT_EQ(world.GetFSMCount(), 0);
  EXPECT_TRUE(world._briefingSounds[World::BriefingNotes].IsEmpty());
  EXPECT_TRUE(world._globalHandlers[World::HandlerTeamSwitch].IsEmpty());
  EXPECT_TRUE(world.GetLockedLandRegion().GetRect().IsEmpty());
  // After Clear the region has no area left but does have its limits, 100 squares and 5 pending.
  EXPECT_EQ(world.GetLockedLandRegion().GetMaxSquares(), 100);
  EXPECT_EQ(world.GetLockedLandRegion().GetMaxPending(), 5);
  EXPECT_EQ(world.Locations().Size(), 0);
  EXPECT_EQ(world.SwitchableUnits().Size(), 0);
  EXPECT_TRUE(world.IsTeamSwitchEnabled());
  EXPECT_EQ(world.AmbLife().GetClears(), clears + 1);
}

} // namespace worldlifetest

// The world's life cycle: the values a new world starts with, the fresh
// game state of InitGeneral and what Clear empties.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "lib/Ui/loadingScreen.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace worldlifetest {

using entitytest::OpenEntity;
using entitytest::TestType;

// An entity that writes its CleanUp into a shared trace.
class CleanUpEntity : public OpenEntity {
public:
  CleanUpEntity(EntityType *type, std::vector<std::string> &trace, const char *name)
      : OpenEntity(nullptr, type), _trace(trace), _name(name) {}
  void CleanUp() override { _trace.push_back(_name); }

private:
  std::vector<std::string> &_trace;
  std::string _name;
};

class WorldLifeTest : public ::testing::Test {
protected:
  void TearDown() override {
    Glob().time = 0;
    SetLoadingScreenShown(false);
  }
  CleanUpEntity *Make(const char *name) {
    Ref<CleanUpEntity> entity = new CleanUpEntity(type, trace, name);
    kept.push_back(entity);
    return entity;
  }
  std::vector<std::string> trace;
  Ref<TestType> type = new TestType();
  std::vector<Ref<CleanUpEntity>> kept;
  banktest::FrameLines lines;
};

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
  EXPECT_EQ(world.GetCameraLinkedObject(), nullptr);
  tm date = {};
  Glob().clock.GetDate(date);
  EXPECT_EQ(date.tm_hour, 8);
  EXPECT_EQ(date.tm_min, 0);
  EXPECT_EQ(date.tm_yday, 130);
  EXPECT_EQ(date.tm_year + 1900, 1985);
  for (int side = 0; side < AICenter::SideCount; ++side) EXPECT_EQ(world.GetCenter(side), nullptr) << side;
}

TEST_F(WorldLifeTest, InitGeneralStartsAFreshGameState) {
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 4, 10, [](int, int) { return 0.0f; });
  Landscape *previous = GLandscape;
  GLandscape = &land;
  entitytest::WorldDouble world;

  world.GetMissionNamespace()->VarSet("cheat3", GameValue(true));
  world.SetTimeAcceleration(4);
  world.SetCameraType(2);
  Glob().time = 5000;
  world.InitGeneral();
  for (int side : {0, 1, 2, 3, 7}) {
    ASSERT_NE(world.GetCenter(side), nullptr) << side;
    EXPECT_EQ(world.GetCenter(side)->GetSide(), side);
  }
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
  world.SetSerializing(true);
  world.InitGeneral();
  EXPECT_EQ(Glob().time, 5000) << "a save being loaded keeps the game time";
  world.Clear();
  GLandscape = previous;
}

TEST_F(WorldLifeTest, ClearAsksTheListedEntitiesToCleanUpAndEmptiesEverything) {
  entitytest::WorldDouble world;
  world.SetCenter(0, new AICenter(0));
  world.SetCenter(7, new AICenter(7));
  world.Vehicles().Add(Make("vehicle"));
  world.Animals().AddToLevel(2, Make("animal"));
  world.SlowVehicles().Add(Make("slow"));
  world.VerySlowVehicles().Add(Make("very slow"));
  world.FastVehicles().Add(Make("fast"));
  world.Cloudlets().Add(Make("cloudlet"));
  world.AddOutVehicle(Make("out"));
  world.SetVerySlowVehiclesIndex(3);
  world.SetTeamSwitchEnabled(false);
  world.GetMissionNamespace()->VarSet("found", GameValue(1.0f));
  world.VehiclesMap().Add(SoftLink<Object>(kept[0].GetRef()));

  world.Clear();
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
  EXPECT_EQ(world.GetCenter(0), nullptr);
  EXPECT_EQ(world.GetCenter(7), nullptr);
  EXPECT_EQ(world.GetNextFSMId(), 1);
  EXPECT_TRUE(world.IsTeamSwitchEnabled());
  GameValue value;
  EXPECT_FALSE(MissionVariable(world, "found", value));
  for (const Ref<CleanUpEntity> &entity : kept) EXPECT_EQ(entity->GetList(), nullptr);
}

TEST_F(WorldLifeTest, TheTitleEffectSurvivesAClearOnlyUnderTheLoadingScreen) {
  entitytest::WorldDouble world;
  world.SetTitleEffect(new TitleEffect(TitPlain, TitleContent::Text, RString("over"), 1, 1));
  SetLoadingScreenShown(true);
  world.Clear();
  EXPECT_NE(world.GetTitleEffect(), nullptr);
  SetLoadingScreenShown(false);
  world.Clear();
  EXPECT_EQ(world.GetTitleEffect(), nullptr);
}

} // namespace worldlifetest

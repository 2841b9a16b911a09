// The start and end of a mission: the loading screen's text and date (the
// time of day never past 23:59), the steps after a start, the end of a
// mission and the preparation of a network session's mission.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/clock.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace worldmissiontest {

class MissionWorldTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string text = worldtest::WorldConfigText({{"DefaultWorld", {}}, {"testWorld", {}}}, "sea_*");
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    ASSERT_TRUE(land.SetDimensions(16, 16, 16, 16, 64));
    previousLandscape = GLandscape;
    GLandscape = &land;
    world = std::make_unique<World>();
    previousWorld = GWorld;
    GWorld = world.get();
    world->SetInGameUI(new InGameUI());
    language = GLanguage;
    GLanguage = "English";
    const std::string csv = "LANGUAGE,English\nSTR_LOAD_MISSION,Loading mission\nSTR_LOAD_INTRO,Loading intro\n"
                            "STR_DATE_FORMAT,%d\n";
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    ProgressDisplayRecord().clear();
    MissionConfig().Clear();
  }
  void TearDown() override {
    MissionConfig().Clear();
    SetSaveDirectory(RString());
    ClearStringtables();
    GLanguage = language;
    world.reset();
    GWorld = previousWorld;
    GLandscape = previousLandscape;
    Pars().Clear();
  }
  void Describe(const std::string &text) {
    MissionConfig().Clear();
    ASSERT_EQ(MissionConfig().ParseText(text.c_str(), text.size(), "description.ext"), LSOK);
  }
  static MissionTemplate Template() {
    MissionTemplate mission;
    mission.worldName = "testWorld";
    mission.intel.year = 2085, mission.intel.month = 7, mission.intel.day = 1;
    mission.intel.hour = 14, mission.intel.minute = 30;
    mission.minViewDistance = 400;
    return mission;
  }
  static std::string DateOf(const Clock &clock, const char *time) {
    char date[256];
    clock.FormatTime("%d", date, sizeof date);
    return std::string(date) + time;
  }

  banktest::FrameLines lines;
  banktest::DummyEngineScope engine;
  Landscape land{GEngine, nullptr, true};
  std::unique_ptr<World> world;
  World *previousWorld = nullptr;
  Landscape *previousLandscape = nullptr;
  RString language;
};

TEST_F(MissionWorldTest, TheTimeOfDayOfTheLoadingDateNeverPassesTheDaysEnd) {
  struct Case {
    const char *what;
    float timeOfDay; // years
    const char *time;
  };
  const Case cases[] = {
      {"14:30", 14 * OneHour + 30 * OneMinute, ",  14:30"},
      {"morning", 7 * OneHour + 5 * OneMinute, ",  7:05"},
      {"23:59.6", 23 * OneHour + 59.6f * OneMinute, ",  23:59"},
      {"a hair under midnight", 24 * OneHour - 0.01f * OneSecond, ",  23:59"},
      {"midnight", 0, ",  0:00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Clock clock;
    clock.SetTime(c.timeOfDay, 181.0f / 365.0f, 2085);
    EXPECT_EQ(std::string(World::LoadingDateText(clock, "%d").Data()), DateOf(clock, c.time));
  }
}

TEST_F(MissionWorldTest, AMissionsLoadingScreenShowsItsFolderTextAndDate) {
  SetSaveDirectory("saves/");
  Ref<ProgressDisplay> display = world->CreateLoadingDisplay(nullptr, "testWorld", Template(), World::GModeArcade);
  ASSERT_NE(display, nullptr);
  tm date = {};
  Glob().clock.GetDate(date);
  EXPECT_EQ(date.tm_mon, 6);
  EXPECT_EQ(date.tm_mday, 1);
  const std::string text = DateOf(Glob().clock, ",  14:30");
  ASSERT_FALSE(ProgressDisplayRecord().empty());
  EXPECT_EQ(ProgressDisplayRecord()[0], "loading mission saves/|Loading mission|" + text);

  // The description's own text; without a save folder the plain screen.
  Describe("onLoadMission = \"Hello\";\n");
  SetSaveDirectory(RString());
  ProgressDisplayRecord().clear();
  display = world->CreateLoadingDisplay(nullptr, "testWorld", Template(), World::GModeArcade);
  ASSERT_FALSE(ProgressDisplayRecord().empty());
  EXPECT_EQ(ProgressDisplayRecord()[0], "loading plain Hello|" + text);
}

TEST_F(MissionWorldTest, AnIntrosLoadingScreenShowsNoDateUnlessAsked) {
  SetSaveDirectory("saves/");
  Glob().clock.SetTime(8 * OneHour, 10.0f / 365.0f, 1999);
  const int32_t before = Glob().clock.GetTimeInYear32();
  (void)world->CreateLoadingDisplay(nullptr, "testWorld", Template(), World::GModeIntro);
  ASSERT_FALSE(ProgressDisplayRecord().empty());
  EXPECT_EQ(ProgressDisplayRecord()[0], "loading plain Loading intro|");
  EXPECT_EQ(Glob().clock.GetTimeInYear32(), before) << "no weather or clock change";

  Describe("onLoadIntro = \"Dawn\"; onLoadIntroTime = 1;\n");
  ProgressDisplayRecord().clear();
  (void)world->CreateLoadingDisplay(nullptr, "testWorld", Template(), World::GModeIntro);
  ASSERT_FALSE(ProgressDisplayRecord().empty());
  EXPECT_EQ(ProgressDisplayRecord()[0], "loading plain Dawn|" + DateOf(Glob().clock, ",  14:30"));
}

TEST_F(MissionWorldTest, ATemplateOfAnotherWorldAddsThatWorldFileToTheProgress) {
  const std::string text =
      worldtest::WorldConfigText({{"DefaultWorld", {}}, {"otherWorld", {{"worldName", "\"worlds\\other.wrp\""}}}},
                                 "sea_*");
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  engine.dir.Write("worlds/other.wrp", std::string(1234, 'w'));
  const RString file = GetWorldFileName("otherWorld");
  ASSERT_GT(file.GetLength(), 0);
  Progress progress(nullptr, false);
  (void)world->CreateLoadingDisplay(&progress, "otherWorld", Template(), World::GModeIntro);
  EXPECT_EQ(progress.GetTotal(), 1234.0f);
  // The world loaded already adds nothing.
  land.SetWorldFileName(file);
  (void)world->CreateLoadingDisplay(&progress, "otherWorld", Template(), World::GModeIntro);
  EXPECT_EQ(progress.GetTotal(), 1234.0f);
}

TEST_F(MissionWorldTest, AStartedMissionClearsTheItemsAndPreloadsOnlyWhenAsked) {
  world->_endDialogEnabled = false;
  world->_showCompass = world->_compassToggled = world->_showWatch = true;
  world->_watchToggled = world->_showGPS = world->_gpsToggled = true;
  const int restarts = GEngine->GetTimingRestarts();
  auto *ui = dynamic_cast<InGameUI *>(world->GetInGameUI());
  world->OnMissionStarted(false);
  EXPECT_TRUE(world->_endDialogEnabled);
  for (bool flag : {world->_showCompass, world->_compassToggled, world->_showWatch, world->_watchToggled,
                    world->_showGPS, world->_gpsToggled})
    EXPECT_FALSE(flag);
  EXPECT_TRUE(world->IsApertureTakenAtOnce()) << "the camera cut";
  EXPECT_EQ(GEngine->GetTimingRestarts(), restarts + 1);
  EXPECT_EQ(world->GetFrameTimeCorrection(), 0.0f);
  EXPECT_EQ(ui->GetTransientResets(), 1);
  EXPECT_EQ(world->GetCameraPreloads().Size(), 0);
  world->OnMissionStarted(true);
  EXPECT_EQ(world->GetCameraPreloads().Size(), 1);
}

TEST_F(MissionWorldTest, TheEndOfAMissionEmptiesItsScriptsAndTheCamera) {
  struct Case {
    float transition;
    int wanted;
  };
  for (const Case &c : {Case{0.6f, 2}, Case{0.5f, 1}}) {
    SCOPED_TRACE(c.transition);
    world->_dialog = new Display();
    (void)world->TakeNextFSMId();
    (void)world->TakeNextFSMId();
    world->DisableUserInput(true);
    world->DisableUserInput(true);
    Ref<Object> player = new Object(nullptr, CreateObjectId());
    world->SetRealPlayer(player);
    world->SetPlayerOn(player);
    world->SetCameraOnObject(player);
    world->SetCameraTypesBlended(1, 2, c.transition);
    world->ClearMission();
    EXPECT_EQ(world->_dialog, nullptr);
    EXPECT_EQ(world->GetScriptCount(), 0);
    EXPECT_EQ(world->GetScriptVMCount(), 0);
    EXPECT_EQ(world->GetFSMCount(), 0);
    EXPECT_EQ(world->GetNextFSMId(), 1);
    EXPECT_EQ(world->GetUserInputDisabled(), 0);
    EXPECT_EQ(world->GetCameraOn(), nullptr);
    EXPECT_EQ(world->GetCameraType(), c.wanted);
    EXPECT_EQ(world->GetRealPlayer(), nullptr);
    EXPECT_EQ(world->GetPlayerOn(), nullptr);
  }
}

TEST_F(MissionWorldTest, ANetworkMissionStartsFromAPreparedWorld) {
  world->InitGeneral();
  ASSERT_NE(world->GetCenter(1), nullptr);
  world->SetMode(World::GModeArcade);
  world->_endMission = 2;
  world->_endMissionCheated = world->_forceEnd = world->_camUseNVG = true;
  world->_enableRadio = world->_enableSentences = false;
  GMissionAmbience.name = "dusk";
  GMissionAmbience.factorA = GMissionAmbience.factorB = 0.3f;
  GMissionAmbience.enabled = true;
  const int aiResets = GlobalAIStateResets();
  auto *ui = dynamic_cast<InGameUI *>(world->GetInGameUI());
  const int forgets = ui->GetTransientForgets();
  world->InitNetworkMission();
  EXPECT_EQ(world->GetMode(), World::GModeNetware);
  EXPECT_EQ(world->_endMission, 0);
  EXPECT_FALSE(world->_endMissionCheated);
  EXPECT_FALSE(world->_forceEnd);
  EXPECT_TRUE(world->_enableRadio);
  EXPECT_TRUE(world->_enableSentences);
  EXPECT_FALSE(world->_camUseNVG);
  for (int side : {0, 1, 2, 3, 7}) EXPECT_EQ(world->GetCenter(side), nullptr) << side;
  EXPECT_EQ(GMissionAmbience.name.GetLength(), 0);
  EXPECT_EQ(GMissionAmbience.factorA, 1.0f);
  EXPECT_EQ(GMissionAmbience.factorB, 1.0f);
  EXPECT_FALSE(GMissionAmbience.enabled);
  EXPECT_EQ(GlobalAIStateResets(), aiResets + 1);
  EXPECT_EQ(ui->GetTransientForgets(), forgets + 1);
  EXPECT_EQ(land.GetObjectRefreshes(), 1);
}

TEST_F(MissionWorldTest, TheStartPathChoosesWhatTheApplicationShowsFirst) {
  engine.dir.Write("save.qls", "no saved game");
  engine.dir.Write("Alice.cfg", "profile");
  engine.dir.Write("run.par", "-x");
  engine.dir.Write("missions/Trip/notes.txt", "x");
  engine.dir.Write("missions/Ready/mission.zxm", "x");
  engine.dir.Write("campaigns/Known/campaign.zxc", "x");
  struct Case {
    const char *path;
    const char *firstCampaign;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"save.qls", "", {"show loaded mission"}},
      {"Alice.cfg", "", {"profile Alice"}},
      {"run.par", "", {"run run.par"}},
      {"missions\\Trip", "", {"start missions\\Trip"}},
      {"missions\\Ready", "", {}},
      {"", "", {"cutscene introOne"}},
      {"", "Tour", {"campaign Tour"}},
      {"", "Known", {"cutscene introOne"}},
  };
  world->SetCurrentWorldName("testWorld");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    const std::string text = worldtest::WorldConfigText({{"DefaultWorld", {}}, {"testWorld", {{"cutscenes[]", "{\"introOne\"}"}}}}, "sea_*") +
                             "class CfgIntro { firstCampaign = \"" + c.firstCampaign + "\"; };\n";
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    CurrentCampaignProgress().battle = "Bridge";
    CurrentCampaignProgress().mission = "Crossing";
    StartCallRecord().clear();
    SetStartPath(c.path);
    world->StartIntro();
    SetStartPath(RString());
    EXPECT_EQ(StartCallRecord(), c.calls);
    EXPECT_EQ(CurrentCampaignProgress().battle.GetLength(), 0);
    EXPECT_EQ(CurrentCampaignProgress().mission.GetLength(), 0);
  }
  // The line of the first start is written once.
  int done = 0;
  for (const std::string &line : lines.lines) done += line.find("**** StartIntro done") != std::string::npos;
  EXPECT_LE(done, 1);
}

} // namespace worldmissiontest

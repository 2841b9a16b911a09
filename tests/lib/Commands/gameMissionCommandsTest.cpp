// The mission, time, weather and sound commands, evaluated as script text
// on an evaluator that has the game's command tables: time and date, time
// jumps, weather, wind and water, view distance, channel fades, subtitles,
// aperture, the mission's state and flags, the state machines by id and
// the command reference file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameMissionCommands.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/weather.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/fsmScriptedMission.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace missioncommandstest {

using gamevaluetest::ArgumentMessages;

// A session as the test sets it up.
class SessionDouble : public NetworkManager {
public:
  // Answers come from the public fields below, so a test changes the session by assigning to them,
  // even halfway through.
  bool HasServer() const override { return server; }
  // Each estimate is kept in order of arrival, so a test can tell a call that passed nothing from
  // one that passed an odd value.
  void SetEstimatedEndTime(int32_t time) override { estimates.push_back(time); }
  int GetPlayerCount() const override { return int(players.size()); }
  // The index is not checked here; callers must stay below GetPlayerCount.
  PlayerInfo GetPlayerInfo(int index) const override { return players[index]; }
  bool server = false;
  std::vector<int32_t> estimates;
  std::vector<PlayerInfo> players;
};

// A mission state machine reduced to its id. It gets a fresh default type and no further
// arguments, and its Update does no work, so a test using it is about finding a machine by number.
class MachineWithId : public FSMScriptedMission {
public:
  explicit MachineWithId(int32_t id) : FSMScriptedMission(new FSMScriptedType, nullptr, nullptr) { SetId(id); }
  bool Update(void *) override { return false; }
};

// Puts its own world, session and sound scene in place of the process-wide ones for each test and
// restores the old ones afterwards. Tests that change other globals, such as GLandscape or the
// cinema border flag, have to put those back themselves.
class MissionCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Filled in before the evaluator is built, and only when nobody has set it yet. TearDown
    // leaves it in place, as the same function serves every test here.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    _previousWorld = GWorld;
    GWorld = &world;
    _previousNetwork = NetworkManager::SetInstance(&session);
    _previousScene = GSoundScene;
    GSoundScene = &sound;
    _previousTime = Glob().time;
    _previousClock = Glob().clock;
    _previousSubtitles = SubtitlesOption;
    // Game time starts at zero in milliseconds, so end times expected in the tests depend only on
    // what they set themselves.
    Glob().time = 0;
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
  }
  void TearDown() override {
    // The world is emptied first, while GWorld, the session and the sound scene still point at
    // this fixture's objects. The evaluator goes next, and the globals are handed back last.
    world.Clear();
    state.reset();
    SubtitlesOption = _previousSubtitles;
    GEnvironmentDisabled = false;
    Glob().clock = _previousClock;
    Glob().time = _previousTime;
    GSoundScene = _previousScene;
    NetworkManager::SetInstance(_previousNetwork);
    GWorld = _previousWorld;
  }

  GameValue Eval(const char *text) {
    // The evaluator keeps its last error, so it is cleared before each text. After Eval, Number or
    // Bool, GetError therefore speaks of that one text alone.
    state->SetError(EvalOK);
    return state->Evaluate(text, nullptr, world.GetMissionNamespace());
  }
  float Number(const char *text) { return Eval(text).GetScalar(); }
  bool Bool(const char *text) { return Eval(text).GetBool(); }
  // Data() may be null when there is no message, and a std::string must not be built from a null
  // pointer.
  std::string ErrorText() const { return state->GetErrorText().Data() ? state->GetErrorText().Data() : ""; }

  ArgumentMessages messages;
  World world;
  SessionDouble session;
  SoundScene sound;
  std::unique_ptr<GameState> state;

private:
  World *_previousWorld = nullptr;
  NetworkManager *_previousNetwork = nullptr;
  SoundScene *_previousScene = nullptr;
  int32_t _previousTime = 0;
  Clock _previousClock;
  bool _previousSubtitles = true;
};

// ---- time ----

TEST_F(MissionCommandsTest, GameTimeDayTimeAndAcceleration) {
  Glob().time = 12345;
  EXPECT_FLOAT_EQ(Number("time"), 12.345f);
  // The clock counts in fractions of a 365-day year, which has 8760 hours, so 12 / 8760 is noon on
  // the first day and dayTime reads 12.
  Glob().clock.SetTime(12.0f / 8760.0f, 0, 2000);
  EXPECT_NEAR(Number("dayTime"), 12.0f, 1e-3f);
  Eval("setAccTime 4");
  EXPECT_FLOAT_EQ(Number("accTime"), 4.0f);
}

// One skipped hour has to reach three places: the clock, the weather of the landscape and the
// world itself. The rain is half way after 3600 of its 7200 seconds, hence the density of 0.5.
TEST_F(MissionCommandsTest, SkipTimeMovesClockWeatherAndWorld) {
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 16, 4.0f, [](int, int) { return 3.0f; });
  Landscape *previous = GLandscape;
  GLandscape = &land;
  // Rain towards 1 over two hours, under clouds that let it fall.
  land.SetOvercast(0.8f, true);
  (void)land.SetRain(1.0f, 7200.0f);
  Glob().clock.SetTime(6.0f / 8760.0f, 0.1f, 2000);
  // GetTimeOfDay is a fraction of a day, unlike SetTime, which takes a fraction of a year; one
  // hour is 1/24 here.
  const float before = Glob().clock.GetTimeOfDay();
  Eval("skipTime 1");
  EXPECT_NEAR(Glob().clock.GetTimeOfDay() - before, 1.0f / 24.0f, 1e-4f);
  EXPECT_NEAR(land.GetRainDensity(), 0.5f, 1e-3f) << "the weather stepped 3600 s";
  EXPECT_TRUE(world._apertureReset) << "the world heard of the jump";
  GLandscape = previous;
}

TEST_F(MissionCommandsTest, DatesBecomeFractionsOfTheirYear) {
  struct Case {
    const char *text;
    float result;
  };
  // The results include half a second: 0.5 / 31536000 is 1.5854896e-8, so the first midnight of a
  // year is not exactly zero. The divisor is 365 days even for 2000: January 2 gives 1/365, about
  // 0.0027397, where 1/366 would give 0.0027322. March 10, 1985 at 8:30 is 68 whole days plus 8.5
  // hours, or 68.35417 / 365 = 0.1872717.
  const Case cases[] = {
      {"DateToNumber [2000, 1, 1, 0, 0]", 1.5854896e-8f},
      {"DateToNumber [2000, 1, 2, 0, 0]", 0.0027397419f},
      {"DateToNumber [1985, 3, 10, 8, 30]", 0.1872717f},
      {"DateToNumber [2000, 1, 1]", -1.0f},
      {"DateToNumber [2000, 1, 1, 0, \"a\"]", -1.0f},
      // Months outside the year are taken as the nearest one.
      {"DateToNumber [1985, 13, 1, 0, 0]", 334.0f / 365.0f + 1.5854896e-8f},
      {"DateToNumber [1985, 0, 1, 0, 0]", 1.5854896e-8f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // The tolerance scales with the result, since a fixed one wide enough for 0.9 would hide an
    // error in the half second of 1.6e-8.
    EXPECT_NEAR(Number(c.text), c.result, std::fabs(c.result) * 1e-5f + 1e-12f);
    // A short or mistyped date is answered with -1 and not with a script error, so scripts have to
    // test the number.
    EXPECT_EQ(state->GetError(), EvalOK);
  }
}

// The limit is inclusive: 7200 seconds still gives an end time, 1000 + 7200 * 1000 ms, while 7201
// passes -2147483647 in place of a time.
TEST_F(MissionCommandsTest, EstimatedTimeLeftPassesTheEndOrNoEstimate) {
  Glob().time = 1000;
  Eval("estimatedTimeLeft 7201");
  Eval("estimatedTimeLeft 7200");
  const GameValue nan(std::numeric_limits<float>::quiet_NaN());
  // The command's function is called directly, so NaN and a value far outside the 32-bit range
  // reach it without passing through script text.
  EstimatedTimeLeft(state.get(), nan);
  EstimatedTimeLeft(state.get(), GameValue(-1e10f));
  ASSERT_EQ(session.estimates.size(), 2u) << "a number that rounds to nothing passes nothing";
  EXPECT_EQ(session.estimates[0], -2147483647);
  EXPECT_EQ(session.estimates[1], 1000 + 7200000);
}

// ---- weather ----

TEST_F(MissionCommandsTest, FogAndOvercastChangeAtOnceOrOverTime) {
  // A time of zero, like the negative one below, applies the value at once, so current value and
  // forecast agree. The requested 1 is held to 0.9.
  Eval("0 setFog 1");
  EXPECT_FLOAT_EQ(Number("fog"), 0.9f);
  EXPECT_FLOAT_EQ(Number("fogForecast"), 0.9f);
  Eval("-1 setOvercast 0.5");
  EXPECT_FLOAT_EQ(Number("overcast"), 0.5f);
  EXPECT_FLOAT_EQ(Number("overcastForecast"), 0.5f);
  // With a positive time only the forecast jumps. No time is simulated between the commands, so
  // the current overcast is still 0.5 and the whole 100 seconds remain.
  Eval("100 setOvercast 0.8");
  EXPECT_FLOAT_EQ(Number("overcast"), 0.5f);
  EXPECT_FLOAT_EQ(Number("overcastForecast"), 0.8f);
  EXPECT_FLOAT_EQ(Number("nextWeatherChange"), 100.0f);
  EXPECT_FLOAT_EQ(Number("fog"), 0.9f) << "the fog is kept";
}

TEST_F(MissionCommandsTest, WindAndWaterCheckTheirArrays) {
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 16, 4.0f, [](int, int) { return 3.0f; });
  Landscape *previous = GLandscape;
  GLandscape = &land;

  // An array of the wrong length is ignored without an error, while a wrong element type raises
  // EvalType. Neither may switch the wind to manual.
  Eval("setWind [1, 2]");
  EXPECT_EQ(state->GetError(), EvalOK);
  EXPECT_FALSE(land.GetWeather()->IsWindManual());
  Eval("setWind [1, \"a\", true]");
  EXPECT_EQ(state->GetError(), EvalType);
  EXPECT_FALSE(land.GetWeather()->IsWindManual());
  Eval("setWind [1, 2, 3]");
  EXPECT_EQ(state->GetError(), EvalType);
  // The two numbers are the X and Z parts, so [1, 2, true] becomes (1, 0, 2), and the boolean
  // makes the wind manual.
  Eval("setWind [1, 2, true]");
  EXPECT_EQ(state->GetError(), EvalOK);
  const Vector3P base = land.GetWeather()->GetWindBase();
  EXPECT_FLOAT_EQ(base.X(), 1);
  EXPECT_FLOAT_EQ(base.Y(), 0);
  EXPECT_FLOAT_EQ(base.Z(), 2);
  EXPECT_TRUE(land.GetWeather()->IsWindManual());

  // The ground is 3 everywhere, so only the sea level decides: 5 covers it and 1 leaves it dry. A
  // third coordinate is accepted and does not change the answer.
  LandscapeTestAccess::SetSeaLevel(land, 5.0f);
  EXPECT_TRUE(Bool("surfaceIsWater [4, 4]"));
  EXPECT_TRUE(Bool("surfaceIsWater [4, 4, 100]"));
  LandscapeTestAccess::SetSeaLevel(land, 1.0f);
  EXPECT_FALSE(Bool("surfaceIsWater [4, 4]"));
  EXPECT_EQ(state->GetError(), EvalOK);
  // Here, unlike with setWind, a short array is an error. The command still returns false, so only
  // the error tells it from dry land; the message gives the length found, 1, and then the one
  // needed, 2.
  EXPECT_FALSE(Bool("surfaceIsWater [1]"));
  EXPECT_EQ(state->GetError(), EvalDim);
  EXPECT_NE(ErrorText().find("dim 1 2"), std::string::npos) << ErrorText();
  EXPECT_FALSE(Bool("surfaceIsWater [\"a\", 2]"));
  EXPECT_EQ(state->GetError(), EvalType);
  GLandscape = previous;
}

// ---- view and sound ----

TEST_F(MissionCommandsTest, ViewDistanceIsClampedToItsLimits) {
  // 50 lies below the lower limit and is raised to 200, whereas 3000 is within the range and is
  // kept.
  Eval("setViewDistance 50");
  EXPECT_FLOAT_EQ(Number("viewDistance"), 200.0f);
  Eval("setViewDistance 3000");
  EXPECT_FLOAT_EQ(Number("viewDistance"), 3000.0f);
}

TEST_F(MissionCommandsTest, FadesSetTargetsAndShortOnesTheCurrentVolume) {
  Glob().time = 500;
  // A fade as short as 0.01 s skips the ramp and sets the current volume along with the target.
  Eval("0.01 fadeMusic 0.5");
  EXPECT_FLOAT_EQ(sound.GetMusicVolumeNow(), 0.5f);
  EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.5f);
  // A longer fade moves only the target and notes when it ends: 500 + 2 * 1000 = 2500 ms. The
  // musicVolume command reads the target, so it says 0.2 while 0.5 is still playing.
  Eval("2 fadeMusic 0.2");
  EXPECT_FLOAT_EQ(sound.GetMusicVolumeNow(), 0.5f);
  EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.2f);
  EXPECT_EQ(sound.GetMusicVolumeTime(), 2500);
  EXPECT_FLOAT_EQ(Number("musicVolume"), 0.2f);

  Eval("3 fadeSound 0.3");
  Eval("4 fadeRadio 0.4");
  EXPECT_FLOAT_EQ(Number("soundVolume"), 0.3f);
  EXPECT_FLOAT_EQ(Number("radioVolume"), 0.4f);
  EXPECT_EQ(sound.GetEffectsVolumeTime(), 3500);
  EXPECT_EQ(sound.GetRadioVolumeTime(), 4500);
  EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.2f) << "each channel its own";

  SetMusicVolume(state.get(), GameValue(std::numeric_limits<float>::quiet_NaN()), GameValue(0.9f));
  EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.2f) << "a NaN time changes nothing";
}

TEST_F(MissionCommandsTest, SubtitlesAndApertureAndEnvironment) {
  SubtitlesOption = true;
  // The command returns the setting as it was before the call, so switching off from on yields
  // true and switching on again yields false.
  EXPECT_TRUE(Bool("showSubtitles false"));
  EXPECT_FALSE(SubtitlesOption);
  EXPECT_FALSE(Bool("showSubtitles true"));

  Eval("setAperture 2");
  EXPECT_FLOAT_EQ(world._apertureSet, 0.25f);
  Eval("setAperture 0");
  EXPECT_FLOAT_EQ(world._apertureSet, -1.0f);
  // Stores 0.25 again first, so that the -1 expected after the nil call cannot be left over from
  // the zero above.
  Eval("setAperture 2");
  SetAperture(state.get(), GameValue());
  EXPECT_FLOAT_EQ(world._apertureSet, -1.0f) << "nil reads as 0";

  Eval("enableEnvironment false");
  EXPECT_TRUE(GEnvironmentDisabled);
}

TEST_F(MissionCommandsTest, FadeOutsReachTitleAndCutEffects) {
  Ref<TitleEffect> title = new TitleEffect(TitPlain, TitleContent::Text, RString("words"), 1, 1);
  Ref<TitleEffect> cut = new TitleEffect(TitPlain, TitleContent::Text, RString("words"), 1, 1);
  world.SetTitleEffect(title);
  // The null entry takes slot 0 and pushes the real effect to slot 1. Slot 0 thus tests an empty
  // slot, 7 an index past the end, and 1.4 rounding to 1.
  world.CutEffects().Add(nullptr);
  world.CutEffects().Add(cut);
  Eval("titleFadeOut 3");
  EXPECT_FLOAT_EQ(title->GetFadeOut(), 3.0f);
  Eval("0 cutFadeOut 5");
  Eval("7 cutFadeOut 5");
  Eval("1.4 cutFadeOut 2");
  EXPECT_FLOAT_EQ(cut->GetFadeOut(), 2.0f);
  CutFadeOut(state.get(), GameValue(std::numeric_limits<float>::quiet_NaN()), GameValue(9.0f));
  EXPECT_FLOAT_EQ(cut->GetFadeOut(), 2.0f);
  // The world lets go of the title while the local reference still holds it.
  world.SetTitleEffect(nullptr);
}

// ---- mission state ----

TEST_F(MissionCommandsTest, SinglePlayerIsItsOwnServer) {
  world.SetMode(1);
  EXPECT_TRUE(Bool("isServer"));
  EXPECT_FALSE(Bool("isMultiplayer"));
  EXPECT_FALSE(Bool("isDedicated"));
  // Mode 0 is the network game. There isServer follows the session's flag, while in mode 1 it is
  // true without asking the session.
  world.SetMode(0);
  EXPECT_FALSE(Bool("isServer")) << "in a network game the session says";
  session.server = true;
  EXPECT_TRUE(Bool("isServer"));
  EXPECT_TRUE(Bool("isMultiplayer"));
  world.SetMode(1);
}

TEST_F(MissionCommandsTest, SavingNeedsALivingPlayer) {
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<EntityAIFull> person = new EntityAIFull(nullptr, type, CreateObjectId{});
  Ref<AIBrain> brain = new AIBrain();
  person->SetBrain(brain);
  world.SetRealPlayer(person);
  // Life state 1 makes saveGame do nothing; with 0 the same command leaves a request in the world,
  // which is all that is checked, as no file is written here.
  brain->SetLifeState(1);
  Eval("saveGame");
  EXPECT_FALSE(world.IsSaveRequested());
  brain->SetLifeState(0);
  Eval("saveGame");
  EXPECT_TRUE(world.IsSaveRequested());
  Eval("loadGame");
  EXPECT_TRUE(world.IsLoadRequested());
  EXPECT_TRUE(Bool("savingEnabled"));
  world.SetRealPlayer(nullptr);
  person->SetBrain(nullptr);

  // The function has to cope with having no world at all and then answers false. The pointer is
  // set again before TearDown runs.
  GWorld = nullptr;
  EXPECT_FALSE(IsSavingEnabled(state.get()).GetBool());
  GWorld = &world;
}

// A machine counts as completed when its id is not in the world's list, so ids never used, such as
// 0 and 4, are completed too. 2.6 rounds to 3 and finds the listed machine, and NaN matches none.
TEST_F(MissionCommandsTest, CompletedMachinesAreTheUnlistedOnes) {
  world.AddFSM(new MachineWithId(3));
  EXPECT_TRUE(Bool("completedFSM 0"));
  EXPECT_FALSE(Bool("completedFSM 3"));
  EXPECT_FALSE(Bool("completedFSM 2.6"));
  EXPECT_TRUE(Bool("completedFSM 4"));
  EXPECT_TRUE(FSMIsCompleted(state.get(), GameValue(std::numeric_limits<float>::quiet_NaN())).GetBool());
}

TEST_F(MissionCommandsTest, LoadingProgressIsCountedOutOfTenThousand) {
  Ref<ProgressDisplay> screen = new ProgressDisplay(RString("RscDisplayLoading"), RString("load"));
  world._loadingScreen = screen;
  // The record is shared by all progress displays, so older entries are dropped before the last
  // one is read.
  ProgressDisplayRecord().clear();
  struct Case {
    const char *text;
    const char *update; // the screen's last update without its time
  };
  // Progress is clamped to 0..1 before it is scaled: 1.5 gives 10000, -0.2 gives 0 and 0.5 gives
  // 5000.
  for (const Case &c : {Case{"progressLoadingScreen 1.5", "10000 10000"}, Case{"progressLoadingScreen -0.2", "0 10000"},
                        Case{"progressLoadingScreen 0.5", "5000 10000"}}) {
    SCOPED_TRACE(c.text);
    Eval(c.text);
    ASSERT_FALSE(ProgressDisplayRecord().empty());
    const std::string &last = ProgressDisplayRecord().back();
    EXPECT_EQ(last.substr(0, 12), "update load ");
    // The line holds a varying time between the name and the counts, so its start and its end are
    // compared separately.
    EXPECT_EQ(last.substr(last.size() - std::string(c.update).size()), c.update);
  }
  const size_t updates = ProgressDisplayRecord().size();
  LoadingScreenUpdate(state.get(), GameValue(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(ProgressDisplayRecord().size(), updates) << "a NaN progress is not shown";
  Eval("endLoadingScreen");
  EXPECT_EQ(world._loadingScreen.GetRef(), nullptr);
}

TEST_F(MissionCommandsTest, ShowCinemaBorderSetsTheFlagToItsOperand) {
  Eval("showCinemaBorder false");
  EXPECT_FALSE(GetCinemaBorderFlag());
  Eval("showCinemaBorder true");
  EXPECT_TRUE(GetCinemaBorderFlag());
  ShowCinemaBorder(state.get(), GameValue());
  EXPECT_FALSE(GetCinemaBorderFlag()) << "a nil operand clears it";
  // The flag is global and TearDown does not touch it, so it is left on for later tests.
  SetCinemaBorderFlag(true);
}

TEST_F(MissionCommandsTest, PlayersAreCountedBySideAndState) {
  // Four entries have 1 as their first field, yet west counts three: the side alone is not enough,
  // and a later field rules one out.
  session.players = {{1, 0, 0}, {1, 1, 0}, {1, 1, 4}, {0, 0, 0}, {1, 2, 0}};
  EXPECT_FLOAT_EQ(Number("playersNumber west"), 3.0f);
  EXPECT_FLOAT_EQ(Number("playersNumber east"), 1.0f);
  EXPECT_FLOAT_EQ(Number("distributionRegion"), 0.0f);
}

TEST_F(MissionCommandsTest, AirportSidesAreSetByRoundedIndex) {
  world._airports.Resize(2);
  Eval("1 setAirportSide west");
  EXPECT_EQ(world._airports[1].side, 1);
  // Indices 5 and -1 are outside the two airports and are ignored; entry 0 keeps the 4 it started
  // with.
  Eval("5 setAirportSide east");
  Eval("-1 setAirportSide east");
  EXPECT_EQ(world._airports[0].side, 4);
  AirportSetSide(state.get(), GameValue(0.0f), GameValue());
  EXPECT_EQ(world._airports[0].side, 4) << "a non-side stores 4";
}

TEST_F(MissionCommandsTest, NoPlayerClearsBothPlayers) {
  banktest::FrameLines lines;
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<EntityAIFull> person = new EntityAIFull(nullptr, type, CreateObjectId{});
  // The camera is put on the person beforehand, so that selectNoPlayer has something to detach and
  // its log line can be counted.
  world.SwitchCameraTo(person, World::CamExternal, false);
  world.SetRealPlayer(person);
  world.SetPlayerOn(person);
  Eval("selectNoPlayer");
  EXPECT_EQ(world.GetRealPlayer(), nullptr);
  EXPECT_EQ(world.GetPlayerOn(), nullptr);
  EXPECT_EQ(lines.Count("log: Camera switched to NULL"), 1);
  EXPECT_EQ(world.GetCameraOn(), nullptr);
}

TEST_F(MissionCommandsTest, InputLocksAreCounted) {
  // Each true adds a lock and each false takes one away, so two locks need two releases before
  // input works again.
  Eval("disableUserInput true");
  Eval("disableUserInput true");
  Eval("disableUserInput false");
  EXPECT_FALSE(world.IsUserInputUnlocked());
  Eval("disableUserInput false");
  EXPECT_TRUE(world.IsUserInputUnlocked());
}

TEST_F(MissionCommandsTest, CommandReferenceGoesOnlyIntoTheConfiguredFolder) {
  testsupport::TempDir dir;
  const std::string previousFolder = Platform::CurrentFolder();
  // The process works from the temporary folder, so a file written with a relative path would land
  // there and fail the emptiness check.
  ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
  EXPECT_STREQ(ComRefOutputFolder().Data(), "/") << "the file system's root by default";
  const RString defaultFolder = ComRefOutputFolder();
  ComRefOutputFolder() = RString();
  Eval("generateComRef");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "nothing without a folder";

  const std::filesystem::path out = dir.Path() / "diag";
  std::filesystem::create_directories(out);
  ComRefOutputFolder() = RString(out.string().c_str());
  Eval("generateComRef");
  // The default is put back before the checks, so it is restored whatever they find.
  ComRefOutputFolder() = defaultFolder;
  EXPECT_TRUE(std::filesystem::exists(out / "comref.xml"));
  // No temporary file may remain beside the finished reference.
  EXPECT_FALSE(std::filesystem::exists(out / "comref.xml.tmp"));
  EXPECT_NE(testsupport::TempDir::Read((out / "comref.xml").string()).find("<comref>"), std::string::npos);
  (void)Platform::SetCurrentFolder(previousFolder);
}

TEST_F(MissionCommandsTest, FlagsAndNamespacesOfTheMission) {
  Eval("enableRadio false");
  Eval("enableSentences false");
  Eval("enableEndDialog");
  Eval("forceEnd");
  Eval("camUseNVG true");
  EXPECT_FALSE(world._enableRadio);
  EXPECT_FALSE(world._enableSentences);
  EXPECT_TRUE(world._enableEndDialog);
  EXPECT_TRUE(world._forceEnd);
  EXPECT_TRUE(world._camUseNVG);
  // Pointers are compared: the commands must hand out the namespace objects themselves, so that
  // variables set through them reach the real ones.
  EXPECT_EQ(Eval("missionNamespace").GetData(), world.GetMissionNamespace());
  EXPECT_EQ(Eval("uiNamespace").GetData(), &UINamespace());
  EXPECT_EQ(Eval("parsingNamespace").GetData(), &ParsingNamespace());
  EXPECT_FALSE(Bool("cadetMode"));
}

TEST_F(MissionCommandsTest, CommandsWithoutEffectChangeNothing) {
  // A value that none of these commands would set by chance, so a changed aperture shows up at the
  // end.
  world._apertureSet = 0.5f;
  for (const char *text : {"textLog 1", "debugLog \"x\"", "objNull camSetFovRange [1, 2]",
                           "objNull camPrepareFovRange [1, 2]", "objNull setPosASL2 [1, 2, 3]"}) {
    SCOPED_TRACE(text);
    const GameValue result = Eval(text);
    // Either form of an empty result is accepted, a nil value or one without data, but an error is
    // not.
    EXPECT_TRUE(result.IsNil() || result.GetData() == nullptr);
    EXPECT_EQ(state->GetError(), EvalOK);
  }
  EXPECT_FLOAT_EQ(world._apertureSet, 0.5f);
  EXPECT_FALSE(world.IsSaveRequested());
}

} // namespace missioncommandstest

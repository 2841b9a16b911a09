// World loading, addons and weather: switching landscapes, the world made
// around a loaded landscape, the active addons and the entry check, the
// starting weather and clock, and the clock and weather step.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "El/ParamFile/paramClassSources.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/clock.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace worldloadtest {

// The landscape records the world files it loads and what the world asks
// of it.
class LoadLand : public Landscape {
public:
  LoadLand() : Landscape(GEngine, nullptr, true) { (void)SetDimensions(16, 16, 16, 16, 50); }
  // No file is read. The call is recorded as a pair of file name and class name, with null turned
  // into an empty string because std::string can't be built from a null pointer. The landscape
  // still takes the file name as its own, so afterwards its state names that world file.
  int LoadData(const char *name, const ParamEntry *cls) override {
    loads.emplace_back(name ? name : "", cls ? cls->GetName().Data() : "");
    SetWorldFileName(RString(name));
    return 0;
  }
  // Counted but not passed on to the base class, unlike ResetObjects and SimulateWeather, which
  // count and then run the real code.
  void InitGeography() override { ++geographies; }
  void ResetObjects() override {
    ++objectResets;
    Landscape::ResetObjects();
  }
  void ResetAllCaches() override { ++cacheResets; }
  // Sums the seconds handed down by the world, so a test can tell a step that was passed on from
  // one that was held back.
  void SimulateWeather(float deltaT) override {
    weatherSeconds += deltaT;
    Landscape::SimulateWeather(deltaT);
  }
  std::vector<std::pair<std::string, std::string>> loads;
  int geographies = 0, objectResets = 0, cacheResets = 0;
  float weatherSeconds = 0;
};

// A world whose scene and camera work is replaced by counters, while the camera cut still runs the
// real code. The tests steer it through two inputs: the simulation flag and the queue of random
// draws.
class LoadWorld : public World {
public:
  explicit LoadWorld(Engine *engine) : World(engine) {}
  void InitScene(Landscape *, const RString &sky, const RString &skyR) override {
    skies.emplace_back(sky.Data() ? sky.Data() : "", skyR.Data() ? skyR.Data() : "");
  }
  void ResetSceneCamera() override { ++cameraResets; }
  float SetupCamera(Engine *, float) override {
    ++cameraSetups;
    return 0;
  }
  void OnCameraCut() override {
    ++cuts;
    World::OnCameraCut();
  }
  bool IsSimulationEnabled() const override { return simulation; }
  // Hands out the queued draws front first, so a test fixes the outcome by the order in which it
  // fills the queue. With an empty queue the result is 0.5 and drawn stays as it is.
  float WeatherRandom() override {
    if (draws.empty()) return 0.5f;
    const float r = draws.front();
    draws.pop_front();
    ++drawn;
    return r;
  }
  std::vector<std::pair<std::string, std::string>> skies;
  int cameraResets = 0, cameraSetups = 0, cuts = 0, drawn = 0;
  bool simulation = true;
  std::deque<float> draws;
};

// Makes itself the current network manager for its lifetime and puts the previous one back at the
// end. Such objects must therefore be destroyed in the reverse order of their creation.
class LoadNetwork : public NetworkManager {
public:
  LoadNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~LoadNetwork() override { NetworkManager::SetInstance(_previous); }

private:
  NetworkManager *_previous;
};

// A display of the chain that accepts one addon.
class AcceptingDisplay : public Display {
public:
  explicit AcceptingDisplay(const char *accepted) : _accepted(accepted) {}
  bool AcceptsOwnerAddon(const RString &owner) const override { return owner == _accepted; }

private:
  RString _accepted;
};

// testWorld carries its own weather, date and landing data but no sky textures; those stand in
// DefaultWorld, the class used for an unknown world. In CfgPatches, A needs B and B needs C, which
// gives a chain, while X and Y need each other, which gives a cycle. NoList is a preload class
// without a list.
constexpr const char *LoadConfigText = R"(
class CfgWorlds {
  class DefaultWorld { worldName = "plain"; skyTexture = "Sky.paa"; skyTextureR = "SkyR.paa"; };
  class testWorld {
    worldName = "testWorld";
    latitude = 50;
    startWeather = 0.2; forecastWeather = 0.8; startFog = 0.1; forecastFog = 0.1;
    startTime = "14:30"; startDate = "1/7/85";
    ilsPosition[] = {100, 200}; ilsDirection[] = {1, 0.08, 0};
    class Grid { offsetX = 0; offsetY = 0; class Zoom1 { zoomMax = 1; format = "XY"; formatX = "A"; formatY = "1"; stepX = 100; stepY = 100; }; };
    class Sounds {};
    class EnvSounds {};
    class Ambient {};
  };
};
class CfgAddons { class PreloadAddons { class Base { list[] = {"Core", "Data", "A"}; }; class NoList {}; }; };
class CfgPatches {
  class A { requiredAddons[] = {"B"}; };
  class B { requiredAddons[] = {"C"}; };
  class C { requiredAddons[] = {}; };
  class X { requiredAddons[] = {"Y"}; };
  class Y { requiredAddons[] = {"X"}; };
};
)";

// Gives each test a freshly parsed config and its own world and landscape behind the global
// pointers. The globals that a switch changes are saved before the test and put back after it.
class WorldLoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    Pars().Clear();
    const std::string text = LoadConfigText;
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    ParamEntryPtr world = Pars().FindEntry("CfgWorlds")->FindEntry("testWorld");
    // Parsing alone doesn't give the class this owner, so it is set by hand. The addon test relies
    // on it: activating for testWorld must bring in the owner, listed as "testworlds".
    dynamic_cast<ParamClass *>(world.GetPointer())->SetSource(new ParamClassOwnerNoUnload(RString("TestWorlds")), false);
    // The old pointers have to be saved before the two assignments below, or TearDown would put
    // back pointers to members of a destroyed fixture.
    _previousWorld = GWorld;
    _previousLandscape = GLandscape;
    GWorld = &world_;
    GLandscape = &land;
    // The distances are globals that SwitchLandscape overwrites. The order of the slots must match
    // the one in TearDown.
    _distances[0] = GViewDistance, _distances[1] = GVisibleDistance, _distances[2] = GObjectViewDistance;
    _distances[3] = GViewDistance2, _distances[4] = GShadowDistance;
  }
  void TearDown() override {
    GWorld = _previousWorld;
    GLandscape = _previousLandscape;
    GViewDistance = _distances[0], GVisibleDistance = _distances[1], GObjectViewDistance = _distances[2];
    GViewDistance2 = _distances[3], GShadowDistance = _distances[4];
    Pars().Clear();
  }
  ParamEntryPtr WorldClass(const char *name) { return Pars().FindEntry("CfgWorlds")->FindEntry(name); }
  // The loading lines written so far.
  int LoadingLines() const {
    int n = 0;
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. The comparison yields 0 or 1, which is added to the count.
    for (const std::string &line : lines.lines) n += line.rfind("log: *** Loading", 0) == 0;
    return n;
  }
  void Date(int &year, int &month, int &day, int &hour, int &minute) const {
    world_.GetDate(year, month, day, hour, minute);
  }

  // The order of these members matters: they are built from top to bottom and destroyed from
  // bottom to top. The world takes the address of the engine, so the engine must stand above it,
  // and the world is gone before the landscape, the network and the engine are.
  banktest::FrameLines lines;
  banktest::DummyEngineScope dummy;
  enginetest::RecordingEngine engine;
  LoadNetwork network;
  LoadLand land;
  LoadWorld world_{&engine};

private:
  ::World *_previousWorld = nullptr;
  Landscape *_previousLandscape = nullptr;
  float _distances[5] = {};
};

TEST_F(WorldLoadTest, SwitchingLoadsANewWorldOnceAndResetsTheSameOne) {
  world_.SwitchLandscape(RString("testWorld"));
  ASSERT_EQ(land.loads.size(), 1u);
  EXPECT_EQ(land.loads[0].first, std::string(GetWorldFileName("testWorld").Data()));
  EXPECT_EQ(land.loads[0].second, "testWorld");
  ASSERT_EQ(LoadingLines(), 1);
  bool line = false;
  // The time spent loading differs from run to run, so the line is matched by its beginning and by
  // the text after the number of milliseconds.
  for (const std::string &l : lines.lines)
    line |= l.rfind("log: *** Loading testWorld ... ", 0) == 0 && l.find(" ms waiting for i/o), 0 B used") != std::string::npos;
  EXPECT_TRUE(line);
  EXPECT_EQ(network.GetWorldLoads(), 1);
  EXPECT_STREQ(world_.GetCurrentWorldName().Data(), "testWorld");
  // The config gives degrees and the world keeps radians: 50 * 0.017453292 is about 0.8727.
  EXPECT_NEAR(world_.GetLatitude(), 50 * 0.017453292f, 1e-6);

  // Taken after the first switch, so the comparison below sees just the resets made by the second
  // one.
  const int resets = land.objectResets;
  // The name differs in case alone, so the landscape file is kept and no loading line is written.
  // The objects are still reset and the network still counts a world load.
  world_.SwitchLandscape(RString("TESTWORLD"));
  EXPECT_EQ(land.loads.size(), 1u) << "the same file in another case";
  EXPECT_EQ(LoadingLines(), 1);
  EXPECT_GT(land.objectResets, resets);
  EXPECT_EQ(network.GetWorldLoads(), 2);

  // A name without a class falls back to DefaultWorld for its data, and its file differs from the
  // loaded one, so a second load follows. The current world name stays the one that was asked for.
  world_.SwitchLandscape(RString("noSuchWorld"));
  ASSERT_EQ(land.loads.size(), 2u);
  EXPECT_EQ(land.loads[1].second, "DefaultWorld");
  EXPECT_FALSE(lines.Has("No world found"));
  EXPECT_STREQ(world_.GetCurrentWorldName().Data(), "noSuchWorld");
}

TEST_F(WorldLoadTest, WithoutALandscapeOrWithAPathNothingLoads) {
  GLandscape = nullptr;
  world_.SwitchLandscape(RString("testWorld"));
  EXPECT_TRUE(lines.Has("No landscape"));
  GLandscape = &land;
  // The names cover a backslash, a slash inside, a slash in front and a drive colon. Each is
  // refused with a report before the landscape or the network hears of it.
  for (const char *name : {"..\\testWorld", "worlds/testWorld", "/testWorld", "c:testWorld"}) {
    world_.SwitchLandscape(RString(name));
    EXPECT_TRUE(lines.Has(std::string("World '") + name + "' refused")) << name;
  }
  EXPECT_TRUE(land.loads.empty());
  EXPECT_EQ(network.GetWorldLoads(), 0);
}

TEST_F(WorldLoadTest, EveryEleventhSwitchResetsTheEngineFullyAndViewDistancesStartAgain) {
  // Twelve rounds reach one past the eleventh: index 10 must ask for the full reset, and index 11
  // must be back to the ordinary one.
  for (int i = 0; i < 12; ++i) {
    // A value that no switch sets, so a distance left untouched would show up in the checks below.
    GViewDistance = GObjectViewDistance = GViewDistance2 = GShadowDistance = 1;
    world_.SwitchLandscape(RString("testWorld"));
    EXPECT_FLOAT_EQ(GViewDistance, 900) << i;
    EXPECT_FLOAT_EQ(GObjectViewDistance, 900) << i;
    EXPECT_FLOAT_EQ(GViewDistance2, 600) << i;
    EXPECT_FLOAT_EQ(GShadowDistance, 250) << i;
  }
  // One engine reset is expected per switch, although the world file stays the same after the
  // first round. The first argument tells a full reset from an ordinary one.
  const auto resets = engine.CallsOf("Reset");
  ASSERT_EQ(resets.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(resets[i].args[0], i == 10 ? 1.0 : 0.0) << i;
    EXPECT_EQ(resets[i].args[1], 1.0) << i;
  }
}

TEST_F(WorldLoadTest, TheWorldIsPreparedAroundTheLoadedLandscape) {
  world_._showMap = true;
  world_.SwitchLandscape(RString("testWorld"));
  // testWorld has one ilsPosition with its ilsDirection, which makes one airport. DefaultWorld has
  // neither, so the count drops to 0 after the second switch.
  EXPECT_EQ(world_.GetAirportCount(), 1);
  ASSERT_EQ(world_.skies.size(), 1u);
  // testWorld names no sky, so the textures come from DefaultWorld, and they arrive in lower case:
  // "Sky.paa" becomes "sky.paa".
  EXPECT_EQ(world_.skies[0].first, "sky.paa");
  EXPECT_EQ(world_.skies[0].second, "skyr.paa");
  AbstractUI *ui = world_.GetInGameUI();
  ASSERT_NE(ui, nullptr);
  // Plain pointers are kept to compare identity after the next switch; they hold no reference of
  // their own.
  Object *compass = world_._compass, *watch = world_._watch;
  ASSERT_NE(compass, nullptr);
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(land.geographies, 1);
  IEnvSoundManager *sounds = world_.GetEnvSoundManager();
  EXPECT_NE(sounds, nullptr);
  EXPECT_EQ(world_.cameraSetups, 1);
  EXPECT_FALSE(world_._showMap);
  // testWorld has its own class, so the default camera placement is not used.
  EXPECT_EQ(world_.cameraResets, 0);

  world_.SwitchLandscape(RString("noSuchWorld"));
  EXPECT_EQ(world_.GetInGameUI(), ui) << "made once";
  EXPECT_EQ(world_._compass.GetRef(), compass);
  EXPECT_EQ(world_._watch.GetRef(), watch);
  EXPECT_EQ(world_.cameraResets, 1) << "a world without a class places the camera by default";
  EXPECT_EQ(world_.GetAirportCount(), 0);
  EXPECT_FLOAT_EQ(world_._actualOvercast, 0.3f) << "and takes the default weather";
  EXPECT_EQ(land.geographies, 1);
}

TEST_F(WorldLoadTest, ActiveAddonsAreTheClosureOfTheRequiredOnes) {
  AutoArray<RString> addons;
  addons.Add(RString("A"));
  world_.ActivateAddons(addons, RString("testWorld"));
  const std::vector<RStringB> &owners = world_.GetActiveAddons().Owners();
  std::vector<std::string> names;
  for (const RStringB &owner : owners) names.emplace_back(owner.Data());
  // The order is part of the check. First comes the preload list, then the requested addons and
  // the owner of the world class, then what these require: A brings B, and B brings C. A is both
  // preloaded and requested but is listed once, and names are in lower case.
  const std::vector<std::string> expected = {"core", "data", "a", "testworlds", "b", "c"};
  EXPECT_EQ(names, expected);

  addons.Clear();
  addons.Add(RString("X"));
  // The list is built anew, so "testworlds" is gone. Requirements are followed in list order: A
  // adds B, X adds Y, B adds C. Y asks for X, which is already listed, and so the cycle closes
  // without another entry.
  world_.ActivateAddons(addons, RString());
  names.clear();
  for (const RStringB &owner : world_.GetActiveAddons().Owners()) names.emplace_back(owner.Data());
  const std::vector<std::string> cycle = {"core", "data", "a", "x", "b", "y", "c"};
  EXPECT_EQ(names, cycle) << "a cycle ends";
}

TEST_F(WorldLoadTest, AnEntryOfAnInactiveAddonIsCheckedDownTheOpenDisplays) {
  ParamFile file;
  ParamClassPtr active = file.AddClass(RStringB("fromActive"));
  active->SetSource(new ParamClassOwnerNoUnload(RString("a")), false);
  ParamClassPtr inactive = file.AddClass(RStringB("fromOther"));
  inactive->SetSource(new ParamClassOwnerNoUnload(RString("other")), false);
  AutoArray<RString> addons;
  addons.Add(RString("A"));
  world_.ActivateAddons(addons, RString());

  EXPECT_TRUE(world_.CheckAddonEntry(*active));
  // With no display to ask, an entry whose addon isn't active is refused.
  EXPECT_FALSE(world_.CheckAddonEntry(*inactive)) << "no display open";
  const std::string line = "Addon other (entry " + std::string(inactive->GetContext().Data()) +
                           ") not found in the list of active addons.";
  // When no display accepts the addon, the missing addon is logged and the mode decides: arcade
  // lets the entry through, network play refuses it. When a child display accepts, the entry
  // passes in network mode too and nothing is logged.
  struct Case {
    const char *name;
    const char *accepted;
    int mode;
    bool allowed, logged;
  } cases[] = {
      {"a refusing chain, arcade", "", World::GModeArcade, true, true},
      {"a refusing chain, network", "", World::GModeNetware, false, true},
      {"the child accepts", "other", World::GModeNetware, true, false},
  };
  // The accepting case has to stay last. It makes "other" active, and from then on the entry would
  // pass without the displays being asked.
  for (const Case &c : cases) {
    Ref<Display> top = new Display, child = new AcceptingDisplay(c.accepted);
    top->SetChild(child);
    world_.SetOptions(top);
    world_.SetMode(c.mode);
    // Cleared per case, or a line logged by an earlier case would count for this one.
    lines.lines.clear();
    EXPECT_EQ(world_.CheckAddonEntry(*inactive), c.allowed) << c.name;
    EXPECT_EQ(lines.Has("log: " + line), c.logged) << c.name;
  }
  EXPECT_TRUE(world_.GetActiveAddons().Contains("other")) << "an accepted addon becomes active";
  world_.SetOptions(nullptr);
  world_.SetMode(World::GModeArcade);
}

TEST_F(WorldLoadTest, DefaultAndConfiguredWeatherWithTheirClock) {
  // Values that differ from the defaults, so the checks prove that the call resets them.
  world_._weatherTime = 77;
  world_._camUseNVG = true;
  world_._apertureSet = 3;
  world_.InitDefaultWeather();
  EXPECT_FLOAT_EQ(world_._actualOvercast, 0.3f);
  EXPECT_FLOAT_EQ(world_._wantedOvercast, 0.3f);
  EXPECT_FLOAT_EQ(world_._actualFog, 0);
  EXPECT_FLOAT_EQ(world_._wantedFog, 0);
  // At this speed a change across the whole range from 0 to 1 takes 3600 seconds.
  EXPECT_NEAR(world_._speedOvercast, 1.0f / 3600, 1e-9);
  EXPECT_NEAR(world_._speedFog, 1.0f / 3600, 1e-9);
  EXPECT_FLOAT_EQ(world_._nextWeatherChange, 0);
  EXPECT_FLOAT_EQ(world_._weatherTime, 0);
  EXPECT_FALSE(world_._camUseNVG);
  EXPECT_FLOAT_EQ(world_._apertureSet, -1);
  EXPECT_FLOAT_EQ(world_.GetAperture(), 1);
  EXPECT_EQ(world_.cuts, 1);
  int year, month, day, hour, minute;
  Date(year, month, day, hour, minute);
  EXPECT_EQ(year, 1985);
  EXPECT_EQ(hour, 8);
  // The integer division drops the time of day and leaves whole days.
  EXPECT_EQ(Glob().clock.GetTimeInYear32() / Clock::TicksPerDay, 130);

  world_._nearImportanceDistributionTime = world_._farImportanceDistributionTime = 5000;
  world_.InitWeatherFromConfig(*WorldClass("testWorld"));
  EXPECT_FLOAT_EQ(world_._actualOvercast, 0.2f);
  EXPECT_FLOAT_EQ(world_._wantedOvercast, 0.8f);
  // The speed covers the distance to the forecast in the 1800 seconds before the next change: (0.8
  // - 0.2) / 1800 is about 0.000333. Fog starts at its forecast, so its speed is 0.
  EXPECT_NEAR(world_._speedOvercast, 0.00033333f, 1e-8);
  EXPECT_FLOAT_EQ(world_._actualFog, 0.1f);
  EXPECT_FLOAT_EQ(world_._wantedFog, 0.1f);
  EXPECT_FLOAT_EQ(world_._speedFog, 0);
  EXPECT_FLOAT_EQ(world_._nextWeatherChange, 1800);
  EXPECT_EQ(world_._nearImportanceDistributionTime, 0);
  EXPECT_EQ(world_._farImportanceDistributionTime, 0);
  EXPECT_EQ(world_.cuts, 2);
  Date(year, month, day, hour, minute);
  // The date "1/7/85" is read day first, and the year 85 becomes 2085. The default year is 1985,
  // so the year alone tells whether the configured date was taken.
  EXPECT_EQ(year, 2085);
  EXPECT_EQ(month, 7);
  EXPECT_EQ(day, 1);
  EXPECT_EQ(hour, 14);
  EXPECT_EQ(minute, 30);
}

TEST_F(WorldLoadTest, ABadDateOrTimeKeepsTheDefaultWithAReport) {
  // The dates fail by range, by a 29 February in a year that isn't a leap year, by a day 0, by not
  // being numbers and by a year too large for 32 bits. The times fail by minute 75, by hour 24 and
  // by a word.
  struct Case {
    const char *key, *value;
  } cases[] = {
      {"startDate", "\"40/13/85\""}, {"startDate", "\"29/2/85\""},  {"startDate", "\"0/1/85\""},
      {"startDate", "\"soon\""},     {"startDate", "\"1/1/99999999999\""}, {"startTime", "\"14:75\""},
      {"startTime", "\"24:00\""},    {"startTime", "\"noon\""},
  };
  for (const Case &c : cases) {
    // The class holds one bad entry and omits the other key, so both the date and the hour must
    // come out as the defaults.
    const std::string text = std::string("class W { startWeather = 0.5; forecastWeather = 0.5; startFog = 0; "
                                         "forecastFog = 0; ") +
                             c.key + " = " + c.value + "; };";
    ParamFile file;
    ASSERT_EQ(file.ParseText(text.c_str(), text.size(), "w.cpp"), LSOK) << c.value;
    lines.lines.clear();
    world_.InitWeatherFromConfig(*file.FindEntry("W"));
    int year, month, day, hour, minute;
    Date(year, month, day, hour, minute);
    EXPECT_EQ(year, 1985) << c.value;
    EXPECT_EQ(Glob().clock.GetTimeInYear32() / Clock::TicksPerDay, 130) << c.value;
    EXPECT_EQ(hour, 8) << c.value;
    bool reported = false;
    for (const std::string &l : lines.lines)
      reported |= l.rfind("report: ", 0) == 0 && l.find(c.key) != std::string::npos && l.find("kept") != std::string::npos;
    EXPECT_TRUE(reported) << c.value;
  }
}

TEST_F(WorldLoadTest, TheIntelSetsTheWeatherAndRebuildsTheAmbientLife) {
  // No switch runs in this test, so the name of the current world is set directly.
  world_.SetCurrentWorldName(RString("testWorld"));
  const int inits = world_.AmbLife().GetInits();
  World::WeatherIntel intel;
  intel.weather = 0.4f, intel.weatherForecast = 0.1f, intel.fog = 0.2f, intel.fogForecast = 0.5f;
  intel.year = 2010, intel.month = 3, intel.day = 4, intel.hour = 21, intel.minute = 15;
  world_.InitWeather(intel);
  EXPECT_FLOAT_EQ(world_._actualOvercast, 0.4f);
  // The overcast falls from 0.4 to 0.1, yet the speed is positive: it is a size without direction,
  // here 0.3 / 1800.
  EXPECT_NEAR(world_._speedOvercast, 0.3f / 1800, 1e-8);
  EXPECT_NEAR(world_._speedFog, 0.3f / 1800, 1e-8);
  int year, month, day, hour, minute;
  Date(year, month, day, hour, minute);
  EXPECT_EQ(year, 2010);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(day, 4);
  EXPECT_EQ(hour, 21);
  EXPECT_EQ(minute, 15);
  EXPECT_EQ(world_.AmbLife().GetInits(), inits + 1);
}

TEST_F(WorldLoadTest, TheClockAndTheLandscapeAdvanceOnlyWhileTheWorldSimulates) {
  world_.InitDefaultWeather();
  const int32_t start = Glob().clock.GetTimeInYear32();
  world_.simulation = false;
  world_.SimulateWeather(10);
  EXPECT_EQ(Glob().clock.GetTimeInYear32(), start);
  EXPECT_FLOAT_EQ(land.weatherSeconds, 0);
  world_.simulation = true;
  world_.SimulateWeather(10);
  // The clock runs at 50 ticks a second, so 10 seconds add 500 ticks.
  EXPECT_EQ(Glob().clock.GetTimeInYear32() - start, 10 * 50);
  EXPECT_FLOAT_EQ(land.weatherSeconds, 10);
}

TEST_F(WorldLoadTest, OvercastAndFogMoveTowardTheirClampedTargets) {
  world_.InitWeatherFromConfig(*WorldClass("testWorld"));
  world_.SimulateWeather(10);
  // Ten seconds at about 0.000333 a second add 0.0033333. The fog has speed 0 and stays.
  EXPECT_NEAR(world_._actualOvercast, 0.2f + 0.0033333f, 1e-6);
  EXPECT_FLOAT_EQ(world_._actualFog, 0.1f);
  EXPECT_FLOAT_EQ(world_._weatherTime, 10);

  // Both targets lie outside the range from 0 to 1. The step clamps them to 1 and 0 and moves the
  // actual values by speed times time, 1 * 0.1, giving 0.6 and 0.4.
  world_._wantedOvercast = 1.3f;
  world_._wantedFog = -0.2f;
  world_._speedOvercast = world_._speedFog = 1;
  world_._actualOvercast = world_._actualFog = 0.5f;
  world_.SimulateWeather(0.1f);
  EXPECT_FLOAT_EQ(world_._wantedOvercast, 1);
  EXPECT_FLOAT_EQ(world_._wantedFog, 0);
  EXPECT_NEAR(world_._actualOvercast, 0.6f, 1e-6);
  EXPECT_NEAR(world_._actualFog, 0.4f, 1e-6);
}

TEST_F(WorldLoadTest, AtAWeatherChangeNewTargetsAreDrawn) {
  struct Case {
    // The first two draws set the time to the next change, the third the overcast and the fourth
    // the fog. The three intervals fit 5520 + 21600 * (r1 + r2), for example 5520 + 21600 = 27120
    // for two draws of 0.5.
    float r1, r2, rOvercast, rFog, interval;
  } cases[] = {{0.5f, 0.5f, 0.9f, 1.0f, 27120}, {0, 0, 0.5f, 0.5f, 5520}, {1, 1, 0.5f, 0.5f, 48720}};
  for (const Case &c : cases) {
    world_.InitWeatherFromConfig(*WorldClass("testWorld"));
    // The step of 5 seconds brings the time exactly to 1800, the moment of the change set by the
    // config.
    world_._weatherTime = 1795;
    world_.draws = {c.r1, c.r2, c.rOvercast, c.rFog};
    world_.drawn = 0;
    world_.SimulateWeather(5);
    // Four means that every queued value was taken.
    EXPECT_EQ(world_.drawn, 4) << c.interval;
    EXPECT_FLOAT_EQ(world_._nextWeatherChange, 1800 + c.interval) << c.interval;
    // Five seconds at the configured speed would barely move the overcast from 0.2, so 0.8 can
    // come only from the jump.
    EXPECT_FLOAT_EQ(world_._actualOvercast, 0.8f) << "the actual values jump to the targets";
    EXPECT_FLOAT_EQ(world_._actualFog, 0.1f);
    // The draw shifts the old target by up to 0.5 either way. The first case gives 0.8 + 0.9 - 0.5
    // = 1.2, so a fresh target can lie above 1 until a later step clamps it.
    EXPECT_NEAR(world_._wantedOvercast, 0.8f + c.rOvercast - 0.5f, 1e-6) << c.interval;
    // Fog shifts by at most 0.2: a draw of 1 gives 0.1 + 0.4 - 0.2 = 0.3, and a draw of 0.5 leaves
    // it at 0.1.
    EXPECT_NEAR(world_._wantedFog, 0.1f + 0.4f * c.rFog - 0.2f, 1e-6) << c.interval;
    EXPECT_NEAR(world_._speedOvercast, std::fabs(world_._wantedOvercast - 0.8f) / c.interval, 1e-9);
    EXPECT_NEAR(world_._speedFog, std::fabs(world_._wantedFog - 0.1f) / c.interval, 1e-9);
  }
}

TEST_F(WorldLoadTest, AWeatherTimeFarAheadEndsTheStepInOneTurn) {
  struct Case {
    float weatherTime, nextChange;
  } cases[] = {{1e12f, 0}, {1e7f, 0}, {NAN, 5}, {10, INFINITY}};
  for (const Case &c : cases) {
    // Starts each case from finite values, so a NaN or infinity from the case before can't carry
    // over.
    world_.InitDefaultWeather();
    world_._weatherTime = c.weatherTime;
    world_._nextWeatherChange = c.nextChange;
    world_.drawn = 0;
    world_.SimulateWeather(0.1f);
    EXPECT_LE(world_.drawn, 4) << c.weatherTime;
    EXPECT_TRUE(std::isfinite(world_._weatherTime)) << c.weatherTime;
    EXPECT_TRUE(std::isfinite(world_._nextWeatherChange)) << c.weatherTime;
    // Near 1e12 neighbouring floats are 65536 apart, so adding an interval such as 27120 can leave
    // the number unchanged. The strict comparison is therefore asked only of smaller times, such
    // as 1e7.
    if (std::isfinite(c.weatherTime) && std::isfinite(c.nextChange) && c.weatherTime < 1e11f) {
      EXPECT_GT(world_._nextWeatherChange, world_._weatherTime) << c.weatherTime;
    }
  }
}

} // namespace worldloadtest

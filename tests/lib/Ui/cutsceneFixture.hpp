#pragma once
// A recording world for the scenes and the mission starts: the world steps
// of a start in order (loading screen, landscape, addons, weather, mission
// and its start) with a switch that makes the mission fail, the saves asked
// for (recorded, with a switch that makes them fail), the displays'
// configuration and a mission folder "missions\m01.Intro" whose "Intro"
// holds one player group. The game folder, the session and the banks are
// packedtest::PackedMissionTest's.
#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/paramEvaluator.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Ui/packedMissionsFixture.hpp"

namespace cutscenetest {

using missionrestest::Str;

// The world steps of a scene's start, in order, and what a test makes fail.
class CutsceneWorld : public World {
public:
  Ref<ProgressDisplay> CreateLoadingDisplay(Progress *, const RString &world, const ArcadeTemplate &,
                                            int mode) override {
    calls.push_back("loading " + std::to_string(mode));
    return Ref<ProgressDisplay>();
  }
  void SwitchLandscape(const RString &world) override { calls.push_back("landscape " + Str(world)); }
  void ActivateAddons(const AutoArray<RString> &, const RString &) override { calls.push_back("addons"); }
  void InitWeather(const WeatherIntel &) override { calls.push_back("weather"); }
  bool InitMission(int mode, const ArcadeTemplate &) override {
    calls.push_back("mission " + std::to_string(mode));
    return initSucceeds;
  }
  void OnMissionStarted(bool preload) override { calls.push_back(preload ? "started preload" : "started"); }
  void EndSceneCleanup() override { calls.push_back("end of scene"); }
  // Writes nothing: records the kind and answers saveSucceeds.
  bool SaveGameType(int type) override {
    savedKinds.push_back(type);
    return saveSucceeds;
  }

  // The camera's object, none unless a test gives one.
  Object *GetCameraLinkedObject() const override { return linked; }
  // With recordLoads, loads nothing: records the kind and answers
  // loadResult.
  int LoadGameType(int type, bool quiet) override {
    if (!recordLoads) return World::LoadGameType(type, quiet);
    loadedKinds.push_back(type);
    return loadResult;
  }

  std::vector<std::string> calls;
  std::vector<int> savedKinds, loadedKinds;
  bool initSucceeds = true, saveSucceeds = true, recordLoads = false;
  int loadResult = 0;
  Object *linked = nullptr;
};

inline constexpr const char *CutsceneConfig = R"(
class CfgVehicles { class Soldier { mapSize = 2; }; };
class CfgWorlds { groupNameFormat = "%GroupNames"; class GroupNames { class A { name = "A"; }; }; };
class RscDisplayIntro {};
class RscDisplayOutro {};
class RscDisplayAward {};
class RscDisplayCampaign {};
)";

// The configuration with more classes in "CfgWorlds".
inline std::string CutsceneConfigWithWorlds(const std::string &worlds) {
  std::string text = CutsceneConfig;
  const std::string groups = "class GroupNames { class A { name = \"A\"; }; };";
  text.insert(text.find(groups) + groups.size(), " " + worlds);
  return text;
}

// The intro class of one player group.
inline const char *const IntroFile = R"(version = 11;
class Intro { class Intel {}; class Groups { items = 1; class Item0 { side = "WEST"; class Vehicles { items = 1;
  class Item0 { position[] = {1, 2, 3}; id = 0; side = "WEST"; vehicle = "Soldier"; player = "PLAYER COMMANDER"; };
}; }; }; };
)";

// The body of a mission class with one player group.
constexpr const char *PlayerGroupBody = R"(class Intel {}; class Groups { items = 1; class Item0 { side = "WEST";
  class Vehicles { items = 1; class Item0 { position[] = {1, 2, 3}; id = 0; side = "WEST"; vehicle = "Soldier";
  player = "PLAYER COMMANDER"; }; }; }; };)";

// A mission file whose "Intro", "Mission", "OutroWin" and "OutroLoose"
// each hold the player group, except the classes named, which have none.
inline std::string MissionFile(const std::set<std::string> &withoutGroups = {}) {
  std::string text = "version = 11;\n";
  for (const char *name : {"Intro", "Mission", "OutroWin", "OutroLoose"})
    text += std::string("class ") + name + " { " + (withoutGroups.count(name) ? "class Intel {};" : PlayerGroupBody) +
            " };\n";
  return text;
}

// A file's host path from a data name of the save or user folder.
inline std::string HostPath(const RString &name) {
  std::string path = Str(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

class CutsceneTest : public packedtest::PackedMissionTest {
protected:
  void SetUp() override {
    PackedMissionTest::SetUp();
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    if (!GlobalGameState().FindOperator("+")) RegisterCoreCommands(GlobalGameState());
    _previousEvaluator = GParamEvaluatorFunctions;
    GParamEvaluatorFunctions = GameStateEvaluatorHook();
    UseGlobal(CutsceneConfig);
    AIGroup::InitNameTables(Pars().FindEntry("CfgWorlds"));
    _previousWorld = GWorld;
    GWorld = &world;
    GMissionTemplate().Clear();
    GInput().ResetState();
    Write("missions/m01.Intro/mission.zxm", IntroFile);
  }
  void TearDown() override {
    display = Ref<Display>();
    GInput().ResetState();
    GMissionTemplate().Clear();
    SetCinemaBorderFlag(false);
    GWorld = _previousWorld;
    AIGroup::InitNameTables(ParamEntryPtr());
    GParamEvaluatorFunctions = _previousEvaluator;
    PackedMissionTest::TearDown();
  }
  void UseInterrupt() {
    UseGlobal(std::string(CutsceneConfig) + "class RscDisplayMovieInterrupt {};");
  }
  bool Logged(const std::string &text) const { return lines.Has(text); }

  CutsceneWorld world;
  Ref<Display> display;

private:
  EvaluatorFunctions *_previousEvaluator = nullptr;
  World *_previousWorld = nullptr;
};

} // namespace cutscenetest

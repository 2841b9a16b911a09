/*
 * Checks how a mission file and an optional parameter file turn into the global mission template.
 * Text builders put together small config sources, the fixture writes them as files and makes them
 * the current mission, and a Parse call fills the template that the tests then read. Messages of a
 * load are compared as text through the fixture's lines. The config, the evaluator hook, the
 * template and the player's side are global state, so SetUp and TearDown bracket each test. Within
 * a test the order is UseMission, then the load, then the checks, because the next load replaces
 * what the template holds.
 */
#include "lib/Mission/missionLoading.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/paramEvaluator.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Ui/packedMissionsFixture.hpp"

namespace missionloadtest {

using missionrestest::Str;

// The tests lean on these exact names and numbers. Addons a1 and b2 exist while "zz" does not.
// Soldier and Tank differ in icon and mapSize (2 against 7), so a replaced vehicle shows in its
// derived data. Team mixes vehicles and ranks, and its ranks are out of order on purpose of the
// checks by index. Nobody is a class without members, which is a different case from a path that
// names no class at all.
constexpr const char *LoadingConfig = R"(
class CfgPatches { class a1 { units[] = {}; }; class b2 { units[] = {}; }; };
class CfgVehicleIcons { iconMan = "\data\man.paa"; iconTank = "\data\tank.paa"; };
class CfgVehicles {
  class Soldier { icon = "iconMan"; mapSize = 2; };
  class Tank { icon = "iconTank"; mapSize = 7; };
};
class CfgGroups { class West { class F { class Inf {
  class Team {
    class U0 { vehicle = "Soldier"; rank = "PRIVATE"; };
    class U1 { vehicle = "Tank"; rank = "COLONEL"; };
    class U2 { vehicle = "Soldier"; rank = "SERGEANT"; };
  };
  class Nobody {};
}; }; }; };
class CfgWorlds {
  groupNameFormat = "%GroupNames";
  class GroupNames { class A { name = "A"; }; class B { name = "B"; }; class C { name = "C"; }; class D { name = "D"; }; };
};
)";

// A unit of a mission file on WEST.
std::string UnitText(int item, int id, const std::string &vehicle, const std::string &extra = "") {
  // The caller picks both the item number, which has to follow the unit's place in its list, and
  // the id. An id of -1 stands for a unit without one. The extra text must bring its own
  // semicolons.
  return "class Item" + std::to_string(item) + " { position[] = {1, 2, 3}; id = " + std::to_string(id) +
         "; side = \"WEST\"; vehicle = \"" + vehicle + "\"; " + extra + " };\n";
}
// A group of the side with the units' texts.
std::string GroupText(int item, const std::vector<std::string> &units, const std::string &side = "WEST") {
  // The items count comes from the vector, but the Item names inside come from the callers of
  // UnitText, so the two have to agree: two units need Item0 and Item1.
  std::string text = "class Item" + std::to_string(item) + " { side = \"" + side + "\"; class Vehicles { items = " +
                     std::to_string(units.size()) + ";\n";
  for (const std::string &unit : units) text += unit;
  return text + "}; };\n";
}
// A template class of the groups with extra members.
std::string ClassText(const std::string &name, const std::vector<std::string> &groups, const std::string &extra = "",
                      const std::string &intel = "") {
  // The Intel class is written even when it is empty, while Groups is left out entirely when there
  // are no groups. The extra members go in front of both.
  std::string text = "class " + name + " {\n" + extra + "class Intel { " + intel + " };\n";
  if (!groups.empty()) {
    text += "class Groups { items = " + std::to_string(groups.size()) + ";\n";
    for (const std::string &group : groups) text += group;
    text += "};\n";
  }
  return text + "};\n";
}
// The mission file of one class "Mission" holding the groups.
std::string MissionFile(const std::vector<std::string> &groups, const std::string &intel = "", int version = 11) {
  // The version stands at the top level, outside the Mission class. Tests of the old format write
  // their own text, because there the intel is at the top level too.
  return "version = " + std::to_string(version) + ";\n" + ClassText("Mission", groups, "", intel);
}
// One group of one soldier, the player's.
std::string PlayerGroup(int item = 0) {
  // The item number moves the group within the file, but its soldier keeps id 0. Tests that add
  // units count on this: the next free id is then 1.
  return GroupText(item, {UnitText(0, 0, "Soldier", "player = \"PLAYER COMMANDER\"; rank = \"SERGEANT\";")});
}
// A parameter file with its required values and the body.
std::string ParFile(const std::string &body) {
  // A test for a missing required value can't use this helper and writes its own short text
  // instead.
  return "weather = 0.25; weatherForecast = 0.5; fog = 0.125; fogForecast = 0; year = 2001; month = 2; day = 3;"
         " hour = 4; minute = 5;\n" +
         body;
}

// The template as the text of a mission file.
std::string TemplateText(ArcadeTemplate mission) {
  // The template comes in by value, so the serializer works on a copy and not on the global
  // template a test goes on to check.
  ArcadeTemplateParams params;
  params.noSyncRepair = true;
  ParamArchiveSave ar(11, &params);
  // ASSERT needs a function that returns void, so EXPECT is used here. A failed save is reported
  // and the function still returns whatever text there is.
  EXPECT_EQ(ar.SerializeObject("Mission", mission, 1), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out, false));
  return std::string(out.Data(), out.DataSize());
}

// The icon and size a unit of the class gets.
ArcadeUnit DerivedOf(const char *vehicle) {
  // The data comes from the config set in SetUp, so this can be called only from a running test.
  // Comparing with its result spares the tests from spelling out the icon paths.
  ArcadeUnit unit;
  unit.vehicle = vehicle;
  unit.LoadDerivedData(false);
  return unit;
}

// Adds to the packed mission fixture what a load needs around it: evaluator commands, a config,
// name tables, message strings and an empty template.
class MissionLoadingTest : public packedtest::PackedMissionTest {
protected:
  void SetUp() override {
    PackedMissionTest::SetUp();
    // The core commands are registered only when they are not there yet, with "+" as the sign,
    // since the evaluator is global and outlives a single test. TearDown leaves them in place. The
    // intel expressions need them, for example to add _short_X and _short_Y.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    if (!GlobalGameState().FindOperator("+")) RegisterCoreCommands(GlobalGameState());
    _previousEvaluator = GParamEvaluatorFunctions;
    GParamEvaluatorFunctions = GameStateEvaluatorHook();
    // The config has to be in place before the name tables, which are built from its CfgWorlds
    // class.
    UseGlobal(LoadingConfig);
    AIGroup::InitNameTables(Pars().FindEntry("CfgWorlds"));
    // These texts are what the warnings are compared with, so "Addons missing: zz" is this string
    // followed by the addon's name.
    GlobalStrings("STR_MSG_ADDON_MISSING,Addons missing: \nSTR_MSG_NO_PLAYER,No player\n");
    _previousSide = GPlayerSide;
    GMissionTemplate().Clear();
  }
  // The globals are put back before the base class takes down its own part. The side matters
  // because a successful load can change it.
  void TearDown() override {
    GMissionTemplate().Clear();
    GPlayerSide = _previousSide;
    AIGroup::InitNameTables(ParamEntryPtr());
    GParamEvaluatorFunctions = _previousEvaluator;
    PackedMissionTest::TearDown();
  }
  // The mission "m01" on "Intro" with the file, and the parameter file
  // when one is given.
  void UseMission(const std::string &file, const std::string &par = "", bool binary = false) {
    // A test may call this repeatedly: the mission keeps the same path, so the new file takes the
    // place of the one before.
    Write("missions/m01.Intro/mission.zxm", binary ? Binary(file) : file);
    // Without parameter text the mission gets an empty parameter file name, so a w.par from an
    // earlier call in the same test plays no part.
    if (!par.empty()) Write("params/w.par", par);
    SetMission("Intro", "m01", "missions\\", par.empty() ? RString() : RString("params\\w.par"), RString(), false);
    // Cleared last, so that a check on the lines sees only messages of the load that follows.
    lines.lines.clear();
  }
  // A load that must leave the evaluator's context as it found it.
  bool Load(const std::function<bool()> &load) {
    // The depth is compared on failed loads as well, where an early return could skip the end of
    // the context. A context left open would let the variables of one mission reach the next.
    const int depth = GlobalGameState().GetContextDepth();
    const bool result = load();
    EXPECT_EQ(GlobalGameState().GetContextDepth(), depth) << "the context is ended";
    return result;
  }
  // The mission pass with a multiplayer check and empty templates allowed.
  bool LoadLoose() { return Load([] { return ParseMission(true, true, true); }); }
  // This is the global object itself and not a copy, so results must be read before the next load.
  static ArcadeTemplate &Mission() { return GMissionTemplate(); }

private:
  // Both values are held from SetUp to TearDown, as the hook and the side are shared by the whole
  // process.
  EvaluatorFunctions *_previousEvaluator = nullptr;
  int32_t _previousSide = 0;
};

// ---- variables ----

TEST_F(MissionLoadingTest, TheParameterFileGivesTheMissionFileItsVariables) {
  // The intel's numbers show what the expressions saw.
  const std::string intel = "startWeather = __EVAL(_start_X); startFog = __EVAL(_start_Y);"
                            " forecastWeather = __EVAL(_start_Z); forecastFog = __EVAL(_p1);"
                            " viewDistance = __EVAL(_viewDistance); year = __EVAL(_year); hour = __EVAL(_short_X + "
                            "_short_Y + _short_Z);";
  // Each field holds the number that one intel expression must give. The values are small whole
  // numbers, which a float holds exactly, so they can be compared without a tolerance.
  struct Case {
    const char *name;
    std::string par;
    float x, y, z, p1, view;
    int year, hour;
  };
  // In the first case short[] = {7} makes the hour 7 + 0 + 0 = 7 and the absent viewDistance gives
  // 900. In the second the empty short[] makes the hour 0 and the file's own 1500 is used. The
  // year is 2001 in both, from ParFile.
  const Case cases[] = {
      {"positions and params", ParFile("class Positions { start[] = {100, 0, 200}; short[] = {7}; };"
                                       " class Params { p1 = 3; };"),
       100, 0, 200, 3, 900, 2001, 7},
      {"a view distance", ParFile("viewDistance = 1500; class Positions { start[] = {1, 2, 3}; short[] = {};"
                                  " }; class Params { p1 = -1; };"),
       1, 2, 3, -1, 1500, 2001, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    UseMission(MissionFile({PlayerGroup()}, intel), c.par);
    ASSERT_TRUE(Load([] { return ParseMission(false, true, false); }));
    const ArcadeIntel &read = Mission().intel;
    EXPECT_EQ(read.weather, c.x);
    EXPECT_EQ(read.fog, c.y);
    EXPECT_EQ(read.weatherForecast, c.z);
    EXPECT_EQ(read.fogForecast, c.p1);
    EXPECT_EQ(read.viewDistance, c.view);
    EXPECT_EQ(read.year, c.year);
    EXPECT_EQ(read.hour, c.hour) << "a short array reads 0 for its missing items";
  }
}

// A required value that is absent does not stop the load. The file here has no viewDistance
// either, so the 900 shows that the variables were still set after the report.
TEST_F(MissionLoadingTest, AMissingRequiredValueIsReportedAndWithoutAParameterFileThereAreNoVariables) {
  const std::string intel = "viewDistance = __EVAL(_viewDistance);";
  UseMission(MissionFile({PlayerGroup()}, intel), "fog = 0; year = 1;");
  ASSERT_TRUE(Load([] { return ParseMission(false, true, false); }));
  EXPECT_TRUE(lines.Has("No entry")) << "the lookup reports the missing weather";
  EXPECT_EQ(Mission().intel.viewDistance, 900);

  // The same mission without a parameter file: the expression finds no _viewDistance, yet the load
  // still succeeds.
  UseMission(MissionFile({PlayerGroup()}, intel));
  ASSERT_TRUE(Load([] { return ParseMission(false, true, false); }));
  EXPECT_NE(Mission().intel.viewDistance, 900) << "no variable without a parameter file";
}

// Here the mission is not set through UseMission but started from the parameter file, which names
// the template and the island. "missions\Tmpl" and "Intro" together lead to the folder
// missions/Tmpl.Intro.
TEST_F(MissionLoadingTest, AWizardMissionStartedFromItsParameterFileSeesItsVariables) {
  Write("Users/alpha/w.par", ParFile("template = \"missions\\Tmpl\"; island = \"Intro\"; noCopy = true;"
                                     " class Positions { start[] = {100, 0, 200}; };"));
  Write("missions/Tmpl.Intro/mission.zxm",
        MissionFile({PlayerGroup()}, "startWeather = __EVAL(_start_X); forecastWeather = __EVAL(_start_Z);"));
  StartMissionFromParFile("Users\\alpha\\w.par", "Wizard", false);
  // The load finds its variables through this stored path, so a wrong path is caught here and not
  // as a puzzling weather value below.
  ASSERT_EQ(Str(GetMissionParameters()), "Users\\alpha\\w.par");
  ASSERT_TRUE(Load([] { return ParseMission(false, true, false); }));
  EXPECT_EQ(Mission().intel.weather, 100);
  EXPECT_EQ(Mission().intel.weatherForecast, 200);
}

// ---- loading ----

TEST_F(MissionLoadingTest, BinaryAndTextFormsLoadAlikeAndIdsStayAsRead) {
  // The ids 0 and 5 leave a gap on purpose: renumbering would turn the 5 into a 1.
  const std::string file = MissionFile({PlayerGroup(), GroupText(1, {UnitText(0, 5, "Tank")})});
  UseMission(file);
  ASSERT_TRUE(Load([] { return ParseMission(false, true, false); }));
  const std::string text = TemplateText(Mission());
  ASSERT_EQ(Mission().groups.Size(), 2);
  EXPECT_EQ(Mission().groups[1].units[0].id, 5) << "the ids are not renumbered";
  // One above the highest id, 5 + 1 = 6, and not the number of units, which is 2.
  EXPECT_EQ(Mission().nextVehicleId, 6);

  UseMission(file, "", true);
  ASSERT_TRUE(Load([] { return ParseMission(false, true, false); }));
  // Comparing the saved text covers the whole serialized template at once, without a check for
  // each field.
  EXPECT_EQ(TemplateText(Mission()), text);
}

// Only a file that can't be parsed makes the load fail. Missing addons, a broken unit or absent
// old intel give a warning and the load still returns true.
TEST_F(MissionLoadingTest, FailuresOfTheMissionFile) {
  struct Case {
    const char *name;
    std::string file;
    bool result;
    const char *warning;
    const char *briefing = nullptr;
    // A transfer that fails goes on with what it read.
    int groups = 0;
  };
  const std::string loose = "version = 11;\n";
  // The broken unit has an id but no vehicle, and its group is still counted afterwards. In the
  // version 6 cases the intel stands beside the Mission class, and its briefing name must end up
  // in the template's intel.
  const Case cases[] = {
      {"neither binary nor text", "class Mission {", false, nullptr},
      {"missing addons", loose + ClassText("Mission", {}, "addOns[] = {\"zz\"};"), true, "Addons missing: zz"},
      {"another failure", loose + ClassText("Mission", {GroupText(0, {"class Item0 { id = 1; };\n"})}), true,
       "Cannot load mission", nullptr, 1},
      {"old intel", "version = 6; class Intel { briefingName = \"Old\"; };\n" + ClassText("Mission", {}), true,
       nullptr, "Old"},
      {"old intel missing", "version = 6;\n" + ClassText("Mission", {}), true,
       "Cannot load intel (old mission format)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Puts a group into the template first, so that the size check below would notice a load that
    // does not clear it, even one that fails at once.
    Mission().groups.Access(0);
    UseMission(c.file);
    // The loose load allows templates without groups. A strict one would return false for several
    // of these cases and hide the result under test.
    EXPECT_EQ(LoadLoose(), c.result);
    if (c.warning) EXPECT_TRUE(lines.Has("warning: " + std::string(c.warning)));
    EXPECT_EQ(Mission().groups.Size(), c.groups) << "no group of an earlier load stays";
    if (c.briefing) EXPECT_EQ(Str(Mission().intel.briefingName), c.briefing);
  }
}

TEST_F(MissionLoadingTest, EachEntryPointLoadsItsClass) {
  // The player's unit in each class carries the class name as its description, so the loaded unit
  // tells which class was read. Each class has a player, as the strict mission load asks for one.
  std::string file = "version = 11;\n";
  for (const char *name : {"Mission", "Intro", "OutroWin", "OutroLoose"})
    file += ClassText(name, {GroupText(0, {UnitText(0, 0, "Soldier", "player = \"PLAYER COMMANDER\";"
                                                                      " description = \"" + std::string(name) +
                                                                      "\";")})});
  const struct {
    std::function<bool()> load;
    const char *name;
  } cases[] = {{[] { return ParseIntro(true); }, "Intro"},
               {[] { return ParseOutro(true); }, "OutroWin"},
               {[] { return ParseOutro(false); }, "OutroLoose"},
               {[] { return ParseMission(false, true, false); }, "Mission"}};
  for (const auto &c : cases) {
    UseMission(file);
    ASSERT_TRUE(Load(c.load)) << c.name;
    EXPECT_EQ(Str(Mission().groups[0].units[0].description), c.name);
  }
}

// ---- the mission pass ----

TEST_F(MissionLoadingTest, TheParameterFilesAddonsAreAddedOnceAndMissingOnesFailTheLoad) {
  // Names are compared without regard to case: "A1" counts as a repeat of "a1", and the first
  // spelling stays.
  UseMission(MissionFile({PlayerGroup()}), ParFile("addons[] = {\"a1\", \"A1\", \"b2\"};"));
  ASSERT_TRUE(LoadLoose());
  ASSERT_EQ(Mission().addOns.Size(), 2);
  EXPECT_EQ(Str(Mission().addOns[0]), "a1");
  EXPECT_EQ(Str(Mission().addOns[1]), "b2");

  // Unlike missing addons named in the mission file itself, which only give a warning, one from
  // the parameter file makes the load fail. The template is then empty, so the known "a1" is gone
  // as well.
  UseMission(MissionFile({PlayerGroup()}), ParFile("addons[] = {\"a1\", \"zz\"};"));
  EXPECT_FALSE(LoadLoose());
  EXPECT_TRUE(lines.Has("warning: Addons missing: zz"));
  EXPECT_EQ(Mission().groups.Size(), 0);
  EXPECT_EQ(Mission().addOns.Size(), 0);
}

TEST_F(MissionLoadingTest, TheIntroAppliesNoneOfTheMissionPass) {
  const std::string file = "version = 11;\n" + ClassText("Intro", {PlayerGroup()});
  // Each of the three entries would show if it were applied: "zz" would fail the load, Units would
  // turn the soldier into three tanks, and Added would bring an empty vehicle.
  UseMission(file, ParFile("addons[] = {\"zz\"}; class Units { class U { group = 0; type = \"Tank\"; count = 3; }; };"
                           " class Added { class A { side = \"EMPTY\"; type = \"Tank\"; position[] = {1, 2, 3}; }; };"));
  ASSERT_TRUE(Load([] { return ParseIntro(true); }));
  ASSERT_EQ(Mission().groups.Size(), 1);
  EXPECT_EQ(Mission().groups[0].units.Size(), 1);
  EXPECT_EQ(Str(Mission().groups[0].units[0].vehicle), "Soldier");
  EXPECT_EQ(Mission().emptyVehicles.Size(), 0);
  EXPECT_EQ(Mission().addOns.Size(), 0);
}

TEST_F(MissionLoadingTest, AUnitFileGivesUnitsWithoutAnIdTheNextOne) {
  // The unit file lies in the mission's folder and holds its units at the top level, with no items
  // count. The second unit's -1 asks for a new id.
  Write("missions/m01.Intro/units.cfg", "version = 11;\n" + UnitText(0, 5, "Tank") + UnitText(1, -1, "Soldier"));
  UseMission(MissionFile({GroupText(0, {UnitText(0, 0, "Soldier"), UnitText(1, 2, "Soldier")})}),
             ParFile("class Units { class U { group = 0; file = \"units.cfg\"; }; };"));
  ASSERT_TRUE(LoadLoose());
  const ArcadeGroup &group = Mission().groups[0];
  // The file's units replace the two soldiers and are not added to them. The tank keeps its 5, the
  // soldier without an id gets 5 + 1 = 6, and the next free id becomes 7.
  ASSERT_EQ(group.units.Size(), 2);
  EXPECT_EQ(Str(group.units[0].vehicle), "Tank");
  EXPECT_EQ(group.units[0].id, 5);
  EXPECT_EQ(group.units[1].id, 6);
  EXPECT_EQ(Mission().nextVehicleId, 7);
}

// ---- "Units" ----

TEST_F(MissionLoadingTest, UnitsRebuildAGroup) {
  Write("missions/m01.Intro/broken.cfg", "class Item0 {");
  const ArcadeUnit tank = DerivedOf("Tank");
  const ArcadeUnit soldier = DerivedOf("Soldier");
  // Every field that could be carried over is set, so the checks can tell what the first unit
  // keeps from what the added units must not inherit.
  const std::string sergeant = UnitText(0, 0, "Soldier", "rank = \"SERGEANT\"; skill = 0.7; player = \"PLAYER "
                                                         "COMMANDER\"; description = \"d\"; init = \"i\"; text = \"t\";");
  const std::string privateUnit = UnitText(0, 0, "Soldier", "rank = \"PRIVATE\";");
  const std::vector<std::string> two = {UnitText(0, 0, "Soldier"), UnitText(1, 1, "Soldier")};
  // The text of a failed assertion, which is reported while the load goes on. The cases keep a
  // pointer into this string, so it has to outlive them.
  const std::string assertion = "group.units.Size() == 1";
  struct Case {
    const char *name;
    std::vector<std::string> units;
    std::string entry;
    std::function<void(const ArcadeGroup &)> check;
    const char *line;
  };
  // A count of 0 empties the group, but a negative count leaves it as it was, as do a wrong index
  // and a unit file that can't be used. A group path brings the members of its config class
  // whatever the count says: Team gives three units for a count of 1.
  const Case cases[] = {
      {"a group index outside", two, "group = 4; type = \"Tank\"; count = 0;",
       [](const ArcadeGroup &g) { EXPECT_EQ(g.units.Size(), 2); }, "report: Error: wrong group index 4 in params\\w.par"},
      {"a unit file that does not parse", two, "group = 0; file = \"broken.cfg\";",
       [](const ArcadeGroup &g) { EXPECT_EQ(g.units.Size(), 2); }, nullptr},
      {"a unit file that is missing", two, "group = 0; file = \"gone.cfg\";",
       [](const ArcadeGroup &g) { EXPECT_EQ(g.units.Size(), 2); }, nullptr},
      {"a unit file outside the mission", two, "group = 0; file = \"..\\..\\x.cfg\";",
       [](const ArcadeGroup &g) { EXPECT_EQ(g.units.Size(), 2); }, "Invalid path"},
      {"count 0", two, "group = 0; type = \"Tank\"; count = 0;",
       [](const ArcadeGroup &g) { EXPECT_EQ(g.units.Size(), 0); }, nullptr},
      {"a negative count", two, "group = 0; type = \"Tank\"; count = -2;",
       [](const ArcadeGroup &g) { EXPECT_EQ(g.units.Size(), 2); }, nullptr},
      {"a vehicle class for a sergeant", {sergeant}, "group = 0; type = \"Tank\"; count = 3;",
       [&](const ArcadeGroup &g) {
         // ASSERT leaves only this lambda, which is enough to keep the indexing below within the
         // array.
         ASSERT_EQ(g.units.Size(), 3);
         const ArcadeUnit &first = g.units[0];
         // The first unit keeps its own rank, skill and player setting. Only the vehicle and the
         // data derived from it change.
         EXPECT_EQ(first.rank, RankSergeant);
         EXPECT_NEAR(first.skill, 0.7f, 1e-6);
         EXPECT_EQ(Str(first.vehicle), "Tank");
         EXPECT_EQ(Str(first.icon), Str(tank.icon));
         EXPECT_EQ(first.mapSize, 7);
         EXPECT_EQ(first.player, APPlayerCommander);
         // The added units are one rank below the first, with a skill that fits the rank: 0.2 +
         // 2/15 is about 0.333, a sixth of the way from a private's 0.2 to a colonel's 1.0.
         for (int i = 1; i < 3; ++i) {
           const ArcadeUnit &unit = g.units[i];
           EXPECT_EQ(unit.rank, RankCorporal);
           EXPECT_NEAR(unit.skill, 0.2f + 2.0f / 15.0f, 1e-6);
           EXPECT_EQ(Str(unit.vehicle), "Tank");
           EXPECT_EQ(Str(unit.description) + Str(unit.init) + Str(unit.name), "");
           EXPECT_FALSE(unit.leader);
           // The highest id in the mission is 9, in the second group, so units 1 and 2 get 10 and
           // 11. Ids are unique across groups and not just within one.
           EXPECT_EQ(unit.id, 9 + i) << "after the other group's 9";
           EXPECT_EQ(unit.player, APPlayableCDG);
         }
       },
       nullptr},
      {"a vehicle class for a private", {privateUnit}, "group = 0; type = \"Tank\"; count = 2;",
       [](const ArcadeGroup &g) {
         ASSERT_EQ(g.units.Size(), 2);
         // There is no rank below private, so the added unit stays a private. The first unit is no
         // player here, so the added one is not playable either.
         EXPECT_EQ(g.units[1].rank, RankPrivate);
         EXPECT_EQ(g.units[1].player, APNonplayable);
       },
       nullptr},
      {"a group path", {privateUnit}, "group = 0; type = \"Group.West.F.Inf.Team\"; count = 1;",
       [&](const ArcadeGroup &g) {
         ASSERT_EQ(g.units.Size(), 3);
         const char *vehicles[] = {"Soldier", "Tank", "Soldier"};
         // The ranks come from the config's members and not from the group's former unit, which
         // was a private.
         const int32_t ranks[] = {RankPrivate, RankColonel, RankSergeant};
         for (int i = 0; i < 3; ++i) {
           EXPECT_EQ(Str(g.units[i].vehicle), vehicles[i]);
           EXPECT_EQ(g.units[i].rank, ranks[i]);
           EXPECT_NEAR(g.units[i].skill, SkillFromRank(ranks[i]), 1e-6);
         }
         // Fixed numbers for both ends of the scale, because the loop above compares with
         // SkillFromRank and would not notice an error in that function.
         EXPECT_NEAR(g.units[0].skill, 0.2f, 1e-6);
         EXPECT_NEAR(g.units[1].skill, 1.0f, 1e-6);
         EXPECT_EQ(g.units[1].mapSize, 7);
         EXPECT_EQ(Str(g.units[2].icon), Str(soldier.icon));
       },
       nullptr},
      {"a group path of no class", {privateUnit}, "group = 0; type = \"Group.West.F.Inf.Gone\"; count = 1;",
       [](const ArcadeGroup &g) {
         // A path that leads nowhere leaves the old unit in place instead of emptying the group.
         ASSERT_EQ(g.units.Size(), 1);
         EXPECT_EQ(Str(g.units[0].vehicle), "Soldier");
       },
       nullptr},
      {"a group path of a class without members", {privateUnit},
       "group = 0; type = \"Group.West.F.Inf.Nobody\"; count = 1;",
       [](const ArcadeGroup &g) { EXPECT_EQ(g.units.Size(), 1); }, nullptr},
      {"a group without units", {}, "group = 0; type = \"Tank\"; count = 2;",
       [](const ArcadeGroup &g) { EXPECT_EQ(g.units.Size(), 0); }, assertion.c_str()},
      {"a group path for a group without units", {}, "group = 0; type = \"Group.West.F.Inf.Team\"; count = 2;",
       [](const ArcadeGroup &g) { EXPECT_EQ(g.units.Size(), 0); }, assertion.c_str()},
      {"a group of two", two, "group = 0; type = \"Tank\"; count = 1;",
       [](const ArcadeGroup &g) {
         // The assertion about a single unit is reported, yet the rebuild goes on and leaves one
         // tank in place of the two soldiers.
         ASSERT_EQ(g.units.Size(), 1);
         EXPECT_EQ(Str(g.units[0].vehicle), "Tank");
       },
       assertion.c_str()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The second group is there for its id 9, and so that index 0 has a neighbour that must
    // survive the rebuild.
    UseMission(MissionFile({GroupText(0, c.units), GroupText(1, {UnitText(0, 9, "Soldier")})}),
               ParFile("class Units { class U { " + c.entry + " }; };"));
    ASSERT_TRUE(LoadLoose());
    ASSERT_EQ(Mission().groups.Size(), 2);
    if (c.line) EXPECT_TRUE(lines.Has(c.line)) << c.line;
    // Cases without an expected line must not trip the assertion, which shows that a bad file or a
    // count of 0 or less never gets that far.
    if (!c.line) EXPECT_FALSE(lines.Has(assertion));
    c.check(Mission().groups[0]);
  }
}

// ---- "Added" ----

TEST_F(MissionLoadingTest, AddedEntriesBringEmptyVehiclesAndGroups) {
  const ArcadeUnit tank = DerivedOf("Tank");
  struct Case {
    const char *name;
    std::string entry;
    std::function<void(const ArcadeTemplate &)> check;
  };
  // The mission starts with one group, the player's, whose soldier has id 0. An added group is
  // therefore groups[1], and added units are numbered from 1.
  const Case cases[] = {
      {"an empty vehicle", "side = \"EMPTY\"; type = \"Tank\"; count = 5; position[] = {10, 20, 30}; angle = 45;",
       [&](const ArcadeTemplate &m) {
         // The vehicle goes to the list of empty vehicles and not to a group, and the count of 5
         // still gives a single one.
         EXPECT_EQ(m.groups.Size(), 1);
         ASSERT_EQ(m.emptyVehicles.Size(), 1);
         const ArcadeUnit &v = m.emptyVehicles[0];
         EXPECT_EQ(v.side, ArcadeSide::Unknown);
         EXPECT_EQ(v.azimut, 45);
         EXPECT_EQ(v.id, 1);
         EXPECT_EQ(Str(v.vehicle), "Tank");
         EXPECT_EQ(Str(v.icon), Str(tank.icon));
         EXPECT_EQ(v.mapSize, 7);
         EXPECT_EQ(v.position[0], 10);
         EXPECT_EQ(v.position[2], 30);
       }},
      {"ambient life with a short position", "side = \"AMBIENT LIFE\"; type = \"Tank\"; position[] = {5};",
       [](const ArcadeTemplate &m) {
         // Ambient life is stored with the empty vehicles too. Missing coordinates and a missing
         // angle read as 0.
         ASSERT_EQ(m.emptyVehicles.Size(), 1);
         EXPECT_EQ(m.emptyVehicles[0].position[0], 5);
         EXPECT_EQ(m.emptyVehicles[0].position[1], 0);
         EXPECT_EQ(m.emptyVehicles[0].position[2], 0);
         EXPECT_EQ(m.emptyVehicles[0].azimut, 0);
       }},
      {"a vehicle class", "side = \"WEST\"; type = \"Tank\"; count = 2; position[] = {1, 2, 3};",
       [](const ArcadeTemplate &m) {
         ASSERT_EQ(m.groups.Size(), 2);
         const ArcadeGroup &g = m.groups[1];
         EXPECT_EQ(g.side, ArcadeSide::West);
         ASSERT_EQ(g.units.Size(), 2);
         // The first unit of a new group leads it, and no other does.
         EXPECT_TRUE(g.units[0].leader);
         EXPECT_FALSE(g.units[1].leader);
         for (int i = 0; i < 2; ++i) {
           EXPECT_EQ(g.units[i].special, ASpForm);
           EXPECT_EQ(g.units[i].id, 1 + i);
           EXPECT_EQ(Str(g.units[i].vehicle), "Tank");
         }
       }},
      {"a group path", "side = \"WEST\"; type = \"Group.West.F.Inf.Team\"; count = 1; position[] = {1, 2, 3};",
       [](const ArcadeTemplate &m) {
         ASSERT_EQ(m.groups.Size(), 2);
         const ArcadeGroup &g = m.groups[1];
         ASSERT_EQ(g.units.Size(), 3);
         EXPECT_TRUE(g.units[0].leader);
         EXPECT_EQ(Str(g.units[1].vehicle), "Tank");
         EXPECT_EQ(g.units[1].rank, RankColonel);
         // Nothing in an added group can be taken by a player, unlike units added to the player's
         // own group.
         for (int i = 0; i < 3; ++i) EXPECT_EQ(g.units[i].player, APNonplayable);
         EXPECT_FALSE(g.units[2].leader);
       }},
      {"a group path of no class", "side = \"WEST\"; type = \"Group.West.F.Inf.Gone\"; count = 1; position[] = {};",
       [](const ArcadeTemplate &m) { EXPECT_EQ(m.groups.Size(), 1); }},
      {"count 0", "side = \"WEST\"; type = \"Tank\"; count = 0; position[] = {1, 2, 3};",
       [](const ArcadeTemplate &m) { EXPECT_EQ(m.groups.Size(), 1); }},
      {"a negative count", "side = \"WEST\"; type = \"Tank\"; count = -1; position[] = {1, 2, 3};",
       [](const ArcadeTemplate &m) { EXPECT_EQ(m.groups.Size(), 1); }},
      {"waypoints", "side = \"WEST\"; type = \"Tank\"; count = 1; position[] = {1, 2, 3};"
                    " class Waypoints { class W0 { position[] = {4, 5, 6}; type = \"MOVE\"; behaviour = \"AWARE\";"
                    " formation = \"WEDGE\"; combatMode = \"RED\"; }; class W1 { position[] = {7, 8}; type = \"CYCLE\";"
                    " behaviour = \"SAFE\"; formation = \"LINE\"; }; };",
       [](const ArcadeTemplate &m) {
         ASSERT_EQ(m.groups.Size(), 2);
         // Waypoints keep their config order. The second has two coordinates and no combatMode, to
         // show the fallbacks 0 and -1.
         const AutoArray<ArcadeWaypoint> &w = m.groups[1].waypoints;
         ASSERT_EQ(w.Size(), 2);
         EXPECT_EQ(w[0].position[2], 6);
         EXPECT_EQ(w[0].type, GetEnumValue(ArcadeWaypointTypeNames, "MOVE"));
         EXPECT_EQ(w[0].combat, GetEnumValue(CombatModeBehaviourNames, "AWARE"));
         EXPECT_EQ(w[0].formation, GetEnumValue(FormationNames, "WEDGE"));
         EXPECT_EQ(w[0].combatMode, GetEnumValue(SemaphoreNames, "RED"));
         // A name missing from the table could give -1 on both sides of the comparison above, so
         // this makes sure that "RED" was really found.
         EXPECT_NE(w[0].combatMode, -1);
         EXPECT_EQ(w[1].type, GetEnumValue(ArcadeWaypointTypeNames, "CYCLE"));
         EXPECT_EQ(w[1].position[2], 0);
         EXPECT_EQ(w[1].combatMode, -1);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    UseMission(MissionFile({PlayerGroup()}), ParFile("class Added { class A { " + c.entry + " }; };"));
    ASSERT_TRUE(LoadLoose());
    c.check(Mission());
  }
}

// ---- the end of the load ----

TEST_F(MissionLoadingTest, TheChecksAfterLoadingAndThePlayersSide) {
  // The same kind of empty mission passes in the loose load. Here the last argument is false, and
  // a template without groups is refused.
  UseMission(MissionFile({}), ParFile(""));
  EXPECT_FALSE(Load([] { return ParseMission(true, true, false); })) << "no group";

  // A group is present, but none of its units is a player. The load fails with a warning and
  // leaves nothing behind.
  UseMission(MissionFile({GroupText(0, {UnitText(0, 0, "Soldier")})}));
  EXPECT_FALSE(Load([] { return ParseMission(false, true, false); }));
  EXPECT_TRUE(lines.Has("warning: No player"));
  EXPECT_EQ(Mission().groups.Size(), 0) << "cleared";

  // The old side and the first group are both East, so West can come only from the player's unit
  // in the second group.
  GPlayerSide = ArcadeSide::East;
  // Written out by hand because UnitText puts its units on WEST.
  const std::string eastUnit = "class Item0 { position[] = {1, 2, 3}; id = 0; side = \"EAST\"; vehicle = \"Soldier\"; };\n";
  UseMission(MissionFile({GroupText(0, {eastUnit}, "EAST"), PlayerGroup(1)}));
  ASSERT_TRUE(Load([] { return ParseMission(false, true, false); }));
  EXPECT_EQ(GPlayerSide, ArcadeSide::West);
}

} // namespace missionloadtest

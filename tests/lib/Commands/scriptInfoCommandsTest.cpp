// The script, clipboard, diagnostic and mission information commands,
// evaluated as script text on an evaluator with the game's command tables.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Common/clipboard.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/groupIconCommands.hpp"
#include "lib/Commands/scriptInfoCommands.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace scriptinfocommandstest {

using gamevaluetest::ArgumentMessages;

// The frame's report lines, kept while it lives.
class ReportLines : public AppFrameFunctions {
public:
  // Takes over the global frame functions on construction and remembers the object it displaced.
  // Nested instances must therefore be destroyed in reverse order, or a stale pointer is put back.
  ReportLines() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~ReportLines() override { GFrameFunctions = _previous; }
  // A copy would restore the previous functions a second time, and the first copy to die would cut
  // the other off from its lines.
  ReportLines(const ReportLines &) = delete;
  ReportLines &operator=(const ReportLines &) = delete;
  void ReportLine(const char *format, va_list args) override {
    // vsnprintf cuts a line after 1023 characters and still terminates it, so a long report is
    // shortened and cannot overrun the buffer.
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    lines.push_back(buffer);
  }
  // Log lines are dropped so that the tests compare against report output alone.
  void LogLine(const char *, va_list) override {}
  std::vector<std::string> lines;

private:
  AppFrameFunctions *_previous;
};

// A network session that started its mission at a known time.
class StartedSession : public NetworkManager {
public:
  // Six different values, so a field that is swapped or left out shows in the array a script gets.
  RealTime GetMissionStartTime() const override { return RealTime{2090, 3, 4, 5, 6, 7}; }
};

// A user dialog that tells whether the world still had it installed while
// it was destroyed.
class WatchedDialog : public Display {
public:
  explicit WatchedDialog(bool &installedAtDeath) : _installedAtDeath(installedAtDeath) {}
  // The flag refers to a variable of the test, which must outlive the dialog. It becomes false
  // when the world already points elsewhere, or when there is no world.
  ~WatchedDialog() override { _installedAtDeath = GWorld && GWorld->GetUserDialog() == this; }

private:
  bool &_installedAtDeath;
};

// Each test gets its own world, installed as GWorld, and its own evaluator. Script text runs in
// the world's mission namespace, Var reads the results back from there, and RunScripts advances
// what the text has spawned.
class ScriptInfoCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The hook is global and stays filled for later tests, so it is set just when it is still
    // empty.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    previousWorld = GWorld;
    GWorld = &world;
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
  }
  // The dialogs and the world's contents go while GWorld still points to this world, because
  // destructors such as WatchedDialog's look at it. The previous world comes back last.
  void TearDown() override {
    while (world.GetUserDialog()) world.DestroyUserDialog();
    world.Clear();
    state.reset();
    // The campaign statistics are global: a variable saved by one test would otherwise still be
    // counted by the next one.
    GStats._campaign.Clear();
    GWorld = previousWorld;
  }
  // The error is cleared first, so what GetError gives afterwards belongs to this text. The error
  // is not checked here; a test that cares must ask for it. Several statements separated by
  // semicolons are accepted.
  GameValue Eval(const std::string &text) {
    state->SetError(EvalOK);
    return state->EvaluateMultiple(text.c_str(), nullptr, world.GetMissionNamespace());
  }
  std::string Text(const std::string &text) {
    // The string is held in a local so that its characters stay valid while they are copied. Data
    // can be null for an empty string, and std::string must not be built from null.
    const RString value = Eval(text).GetString();
    return value.Data() ? value.Data() : "";
  }
  static std::vector<float> NumbersOf(const GameValue &value) {
    std::vector<float> result;
    // -999 marks a result that is no array, so that it cannot be mistaken for the empty array some
    // commands answer with.
    if (value.GetType() != GameArray) return {-999};
    for (int i = 0; i < value.GetArray().Size(); ++i) result.push_back(value.GetArray()[i].GetScalar());
    return result;
  }
  std::vector<float> Numbers(const std::string &text) { return NumbersOf(Eval(text)); }
  // A variable that was never set leaves the value without data, which is how the tests see that a
  // piece of script has not run. Names are given in lower case.
  GameValue Var(const char *name) {
    GameValue value;
    world.GetMissionNamespace()->VarGet(name, value);
    return value;
  }
  void RunScripts() { world.SimulateScripts(0.1f, 1.0f); }

  ArgumentMessages messages;
  World world;
  std::unique_ptr<GameState> state;
  World *previousWorld = nullptr;
};

TEST_F(ScriptInfoCommandsTest, SpawnAddsAVMThatRunsWithTheNextStep) {
  // The body assigns a mission variable, so the test can tell the step in which it ran: unset
  // after the spawn, 5 after the first step. The list of VMs is checked for being empty after a
  // second step.
  const GameValue script = Eval("5 spawn {ran = _this}");
  ASSERT_EQ(script.GetType(), GameScript);
  EXPECT_EQ(world.GetScriptVMCount(), 1);
  EXPECT_EQ(Var("ran").GetData(), nullptr) << "not run in the calling step";
  // The handle is stored under a name because the later commands are text and can reach it just by
  // that name.
  world.GetMissionNamespace()->VarSet("script", script);
  EXPECT_FALSE(Eval("scriptDone script").GetBool());
  RunScripts();
  EXPECT_FLOAT_EQ(Var("ran").GetScalar(), 5) << "_this is the left operand, in the caller's namespace";
  RunScripts();
  EXPECT_EQ(world.GetScriptVMCount(), 0);
  EXPECT_TRUE(Eval("scriptDone script").GetBool()) << "finished and left the list";
}

// The VM is terminated before its first step, so its single assignment must never happen, although
// two steps follow.
TEST_F(ScriptInfoCommandsTest, TerminateStopsTheVMAtItsNextStep) {
  world.GetMissionNamespace()->VarSet("script", Eval("0 spawn {stopped = false}"));
  Eval("terminate script");
  RunScripts();
  RunScripts();
  EXPECT_EQ(Var("stopped").GetData(), nullptr) << "no statement ran";
  EXPECT_TRUE(Eval("scriptDone script").GetBool());
  Eval("terminate script");
  EXPECT_EQ(state->GetError(), EvalOK) << "a finished VM: nothing";
  // Values that are no SCRIPT.
  EXPECT_TRUE(ScriptDone(state.get(), GameValue(1.0f)).GetBool());
  // Called directly with a number, the functions have to deal with the wrong type themselves:
  // scriptDone answers true and terminate answers nothing.
  EXPECT_EQ(ScriptTerminate(state.get(), GameValue(1.0f)).GetData(), nullptr);
}

TEST_F(ScriptInfoCommandsTest, Clipboard) {
  // The text is read back both by the command and by the platform function, so the two commands
  // cannot pass by merely agreeing on a private buffer.
  Eval("copyToClipboard \"abc\"");
  EXPECT_EQ(Text("copyFromClipboard"), "abc");
  RString pasted;
  PasteFromClipboard(pasted);
  EXPECT_STREQ(pasted.Data(), "abc") << "the platform's clipboard";
  (void)CopyToClipboard("", 0);
  // An emptied clipboard gives an empty string, not the text copied before.
  EXPECT_EQ(Text("copyFromClipboard"), "");
}

TEST_F(ScriptInfoCommandsTest, DiagLogWritesTheTextAsItStands) {
  ReportLines report;
  Eval("diag_log 12");
  Eval("diag_log nil");
  Eval("diag_log \"%n%s\"");
  // The percent signs come through unchanged, which shows that the text is passed as an argument
  // and not as the format. Used as a format, it would make vsnprintf read arguments that were
  // never given.
  EXPECT_EQ(report.lines, (std::vector<std::string>{"12", "<null>", "%n%s"}));
}

TEST_F(ScriptInfoCommandsTest, SaveVarStoresTheMissionVariable) {
  Eval("myvar = 3");
  // The name is given in mixed case but stored in lower case, so the later save under "myvar"
  // finds the same entry and replaces it.
  Eval("saveVar \"MyVar\"");
  ASSERT_EQ(GStats._campaign._variables.Size(), 1);
  EXPECT_STREQ(GStats._campaign._variables[0]._name.Data(), "myvar");
  EXPECT_FLOAT_EQ(GStats._campaign._variables[0]._value.GetScalar(), 3);
  Eval("myvar = 4; saveVar \"myvar\"");
  ASSERT_EQ(GStats._campaign._variables.Size(), 1) << "the entry is replaced";
  EXPECT_FLOAT_EQ(GStats._campaign._variables[0]._value.GetScalar(), 4);
  // A name without a variable adds no entry and leaves the saved one alone.
  Eval("saveVar \"unknown\"");
  EXPECT_EQ(GStats._campaign._variables.Size(), 1);
}

TEST_F(ScriptInfoCommandsTest, DateWindNameAndStart) {
  // 1 July 2085 (day 181 of a common year), 14:30 and some seconds.
  Glob().clock.SetTime(float((14.5 + 20.0 / 3600.0) / 8760.0), float(181.0 / 365.0), 2085);
  // January to June of a common year have 181 days, so day 181 counted from 0 is 1 July. One float
  // step near 0.496 of a year is almost a second; the 20 extra seconds keep rounding from falling
  // back to 14:29, and the date drops them.
  EXPECT_EQ(Numbers("date"), (std::vector<float>{2085, 7, 1, 14, 30}));

  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 16, 4.0f, [](int, int) { return 0.0f; });
  Landscape *previous = GLandscape;
  // The wind command reads the game's landscape. This one lives in the test's own scope, so the
  // previous pointer has to be back before the test ends.
  GLandscape = &land;
  // The current wind follows the set one as the weather steps.
  land.SetWind(3, 1, 4, true);
  land.SimulateWeather(10.0f);
  const Vector3P wind = land.GetWind();
  // If X and Y were nearly equal, a result with its components in the wrong order could still
  // pass.
  ASSERT_GT(std::fabs(wind.X() - wind.Y()), 0.1f);
  EXPECT_EQ(Numbers("wind"), (std::vector<float>{wind.X(), wind.Z(), wind.Y()})) << "the height last";
  GLandscape = previous;

  SetMission(RString("testWorld"), RString("firstMission"), RString(), RString(), RString(), true);
  EXPECT_EQ(Text("missionName"), "firstMission");

  world.SetMode(World::GModeArcade);
  // In arcade mode the start is six zeros. The session's time appears once a session is installed
  // and the mode has changed.
  EXPECT_EQ(Numbers("missionStart"), (std::vector<float>{0, 0, 0, 0, 0, 0}));
  StartedSession session;
  NetworkManager *previousNetwork = NetworkManager::SetInstance(&session);
  world.SetMode(0);
  EXPECT_EQ(Numbers("missionStart"), (std::vector<float>{2090, 3, 4, 5, 6, 7}));
  // The session is a local object, so the manager must be replaced before it goes out of scope.
  NetworkManager::SetInstance(previousNetwork);
  world.SetMode(World::GModeArcade);
}

TEST_F(ScriptInfoCommandsTest, NumberToDate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The operands are text, so NaN is brought in as a mission variable that they can name.
  world.GetMissionNamespace()->VarSet("nan", GameValue(nan));
  // The fraction counts in 365 days for every year. For 2008, 0.5 is 182.5 days: 182 days end with
  // 30 June in a leap year, which leaves 1 July at 12:00. For 2009, 0.25 is 91.25 days, hence 2
  // April at 6:00. A fraction of 1 is day 365: 31 December in 2008, but one past the last day of
  // 2007, which comes out as month 13.
  const struct {
    const char *operand;
    std::vector<float> date;
  } cases[] = {
      {"[2008, 0]", {2008, 1, 1, 0, 0}},
      {"[2008, 0.5]", {2008, 7, 1, 12, 0}},
      {"[2009, 0.25]", {2009, 4, 2, 6, 0}},
      {"[2008, 1]", {2008, 12, 31, 0, 0}}, // a leap year has 366 days
      {"[2007, 1]", {2007, 13, 1, 0, 0}},
      {"[2008]", {}},
      {"[2008, \"x\"]", {}},
      {"[2008, nan]", {}},
      {"[nan, 0.5]", {}},
      {"[1e12, 0.5]", {}},
  };
  // A rejected operand gives an array without elements; a result of another type would show as
  // -999.
  for (const auto &c : cases) EXPECT_EQ(Numbers(std::string("NumberToDate ") + c.operand), c.date) << c.operand;
}

TEST_F(ScriptInfoCommandsTest, AmbientLifeAndConfigNumbers) {
  static const char Config[] = "class CfgWorlds { class testWorld { value = 2.5; class Ambient {}; }; };";
  // The text is parsed into the global config, which is why the test clears it again at the end.
  ASSERT_EQ(Pars().ParseText(Config, std::strlen(Config), "config.cpp"), LSOK);
  world.SetCurrentWorldName(RString("testWorld"));
  Eval("initAmbientLife");
  EXPECT_EQ(world.AmbLife().GetInits(), 1);
  world.SetCurrentWorldName(RString("otherWorld"));
  Eval("initAmbientLife");
  EXPECT_EQ(world.AmbLife().GetInits(), 1) << "no such class: nothing";

  EXPECT_FLOAT_EQ(Eval("getNumber (configFile >> \"CfgWorlds\" >> \"testWorld\" >> \"value\")").GetScalar(), 2.5f);
  // A path that leads to no entry reads as 0.
  EXPECT_FLOAT_EQ(Eval("getNumber (configFile >> \"CfgWorlds\" >> \"missing\")").GetScalar(), 0);
  Pars().Clear();
}

TEST_F(ScriptInfoCommandsTest, TeamSwitchReplacesTheUserDialog) {
  // Starts as true, so a later false can have been written by nothing but the dialog's destructor.
  bool installedAtDeath = true;
  ASSERT_TRUE(world.SetUserDialog(new WatchedDialog(installedAtDeath)));
  Eval("teamSwitch");
  EXPECT_NE(world.GetUserDialog(), nullptr) << "without a player nothing happens";
  EXPECT_TRUE(installedAtDeath) << "not destroyed yet";

  Ref<Object> player = new Object(nullptr, CreateObjectId{});
  // With a real player set, the same command now replaces the dialog.
  world.SetRealPlayer(player);
  Eval("teamSwitch");
  EXPECT_FALSE(installedAtDeath) << "the world's pointer was cleared before the old dialog went";
  auto *display = dynamic_cast<DisplayTeamSwitch *>(world.GetUserDialog());
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->GetPerson(), player.GetRef());
  EXPECT_FALSE(display->IsRespawn()) << "the command's display closes on the team-switch key";
  // The player belongs to this test, so the world must let go of it before the reference ends.
  world.SetRealPlayer(nullptr);
}

TEST_F(ScriptInfoCommandsTest, TextsAndGroupIcons) {
  const GameValue text = Eval("lineBreak");
  ASSERT_EQ(text.GetType(), GameText);
  // The static cast relies on the type check just above; without it, data of another kind would be
  // read as a text.
  EXPECT_NE(dynamic_cast<TextBreak *>(static_cast<GameDataText *>(text.GetData())->GetNode()), nullptr);

  // Action 49 has no keys bound here: its key shows as an empty quoted name.
  const GameValue key = Eval("keyImage 49.4");
  ASSERT_EQ(key.GetType(), GameText);
  auto *keyRun = dynamic_cast<TextASCII *>(static_cast<GameDataText *>(key.GetData())->GetNode());
  ASSERT_NE(keyRun, nullptr);
  EXPECT_STREQ(keyRun->GetText().Data(), "\"\"");

  Ref<InGameUI> ui = new InGameUI();
  world.SetInGameUI(ui);
  // The two flags differ, so the test also fixes their order: first the map, then the shown flag.
  ui->groupIconsOnMap = true;
  ui->groupIconsShown = false;
  const GameValue flags = Eval("groupIconsVisible");
  ASSERT_EQ(flags.GetType(), GameArray);
  ASSERT_EQ(flags.GetArray().Size(), 2);
  EXPECT_TRUE(flags.GetArray()[0].GetBool());
  EXPECT_FALSE(flags.GetArray()[1].GetBool());

  Ref<AIGroup> group = new AIGroup;
  for (int i = 0; i < 3; ++i) group->GetGroupMarkers().AddIcon(nullptr, "flag", 0, 0, 0, 0);
  world.GetMissionNamespace()->VarSet("grp", GameValueExt(group.GetRef()));
  // The operand is an icon's ID, counted from 1, and not its index. Of the IDs 1, 2 and 3 the
  // middle one goes; index 2 would have taken the last and left 1 and 2.
  Eval("grp removeGroupIcon 2");
  const AutoArray<GroupMarkers::Icon> &icons = group->GetGroupMarkers()._groupMakers;
  ASSERT_EQ(icons.Size(), 2);
  EXPECT_EQ(icons[0]._ID, 1);
  EXPECT_EQ(icons[1]._ID, 3);
  // A null group is accepted and the command answers nothing.
  EXPECT_EQ(RemoveGroupIcon(state.get(), GameValueExt(static_cast<AIGroup *>(nullptr)), GameValue(1.0f)).GetData(),
            nullptr);
}

} // namespace scriptinfocommandstest

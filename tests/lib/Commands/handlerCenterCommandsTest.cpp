// The global handler setters, the diagnostics, the side centres, the side,
// text and config comparisons and queries, and the commands without an
// effect, evaluated as script text on an evaluator with the game's tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Memory/frameStore.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/handlerCenterCommands.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldScriptState.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace handlercentertest {

// The session records the centres registered as network objects.
class CenterNetwork : public NetworkManager {
public:
  // Keeps the order of registration. Centres that SetUp makes through world.CreateCenter do not
  // show up here, so a test sees just what the script command registered.
  void CreateObject(AICenter *center, bool full) override { created.push_back(center); }
  std::vector<AICenter *> created;
};

// The frame's lines with the application time the test gives.
class TimedLines : public banktest::FrameLines {
public:
  // Returns milliseconds from the field, so a test fixes the clock instead of waiting for it.
  int32_t AppTimeMs() override { return appTime; }
  int32_t appTime = 0;
};

// An engine whose frame-duration history the test writes.
class HistoryEngine : public enginetest::RecordingEngine {
public:
  // Fills the history with one duration and then overwrites its last slot, which gives a single
  // frame that stands out from an even background.
  void SetDurations(uint32_t all, uint32_t last) {
    for (uint32_t &d : _frameDurations) d = all;
    _frameDurations[FrameHistory - 1] = last;
  }
};

// One entry of each kind the queries tell apart, with two numbers, one class, one text and one
// array. That makes five direct entries, the count the config test expects.
const char *const TestConfig = R"(
class CfgTest {
  class Inner {};
  number = 5;
  integer = 3;
  text = "word";
  list[] = {1, 2};
};
)";

class HandlerCenterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The hook is filled only if nothing has set it yet, and it stays set after the test because
    // it is not tied to this evaluator.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    previousWorld = GWorld;
    GWorld = &world;
    previousNetwork = NetworkManager::SetInstance(&network);
    previousEngine = GEngine;
    GEngine = &engine;
    // The stored handlers are globals, so they are reset both here and in TearDown; otherwise a
    // handler set by one test would be seen by the next.
    ResetGameScriptHandlers();
    // Sides 0 to 3 and 7 get a centre. Side 5 is left out and serves below as a side that has no
    // centre slot.
    for (int side : {0, 1, 2, 3, 7}) world.CreateCenter(side);
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
    // Drops whatever setting up has logged, so tests can compare the lines exactly or expect none.
    lines.lines.clear();
  }
  // The evaluator, the handlers and the world are emptied while the test's engine, network and
  // world are still installed, so anything released on the way finds the same globals it was made
  // with. The earlier ones are put back last.
  void TearDown() override {
    state.reset();
    ResetGameScriptHandlers();
    Pars().Clear();
    world.Clear();
    GEngine = previousEngine;
    NetworkManager::SetInstance(previousNetwork);
    GWorld = previousWorld;
  }
  // Clears the previous error first, so each command is judged alone. An error fails the test but
  // the result is still returned. Names are looked up in the mission namespace, the same one Set
  // writes to.
  GameValue Eval(const char *text) {
    state->SetError(EvalOK);
    GameValue result = state->Evaluate(text, nullptr, world.GetMissionNamespace());
    EXPECT_EQ(state->GetError(), EvalOK) << text;
    return result;
  }
  float Number(const char *text) { return Eval(text).GetScalar(); }
  bool Bool(const char *text) { return Eval(text).GetBool(); }
  // Used for values that have no literal in script text, such as side 5 or a prepared structured
  // text.
  void Set(const char *name, const GameValue &value) { world.GetMissionNamespace()->VarSet(name, value); }

  gamevaluetest::ArgumentMessages messages;
  // Declared before the engine, world and evaluator, so it is built ahead of them and destroyed
  // after them.
  TimedLines lines;
  HistoryEngine engine;
  World world;
  CenterNetwork network;
  std::unique_ptr<GameState> state;

private:
  World *previousWorld = nullptr;
  NetworkManager *previousNetwork = nullptr;
  Engine *previousEngine = nullptr;
};

// ---- handlers ----

TEST_F(HandlerCenterTest, EverySetterStoresItsOperandAndReturnsNothing) {
  // Pairs each command with the global it must fill, so a setter wired to the wrong slot fails
  // under its own name.
  const struct {
    const char *command;
    GameValue *slot;
  } cases[] = {
      {"onHCGroupSelectionChanged", &GHCGroupSelectionChanged},
      {"onCommandModeChanged", &GOnCommandModeChanged},
      {"onGroupIconClick", &GGroupMarkerClicked},
      {"onGroupIconOverEnter", &GGroupMarkerEnter},
      {"onGroupIconOverLeave", &GGroupMarkerLeave},
      {"onMapSingleClick", &GMapOnSingleClick},
      {"onTeamSwitch", &GOnTeamSwitch},
      {"onPreloadStarted", &GOnPreloadStarted},
      {"onPreloadFinished", &GOnPreloadFinished},
      {"onPlayerConnected", &GOnPlayerConnected},
      {"onPlayerDisconnected", &GOnPlayerDisconnected},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    // The handler is a script string within a script string, so the inner quotes are single ones;
    // the stored text must keep them as written.
    const GameValue set = Eval((std::string(c.command) + " \"hint 'x'\"").c_str());
    // Returning nothing can show as a nil value or as a value without data, and both are accepted.
    EXPECT_TRUE(set.IsNil() || set.GetData() == nullptr) << set.GetDebugText().Data();
    // Stops here if the type is wrong, because the text is read from the slot on the next line.
    ASSERT_TRUE(c.slot->GetType() == GameString);
    EXPECT_STREQ(c.slot->GetString().Data(), "hint 'x'");
    // A second call replaces it; code stays code.
    Eval((std::string(c.command) + " {y = 1}").c_str());
    EXPECT_TRUE(c.slot->GetType() == GameCode);
  }
}

TEST_F(HandlerCenterTest, TheMapClickKeepsItsParameterOnlyFromTheBinaryForm) {
  // The left operand of the binary form is what is kept as the parameter; the handler itself is
  // the right operand, as in the unary form.
  Eval("[1, 2] onMapSingleClick {hint 'x'}");
  ASSERT_TRUE(GMapOnSingleClick.GetType() == GameCode);
  ASSERT_TRUE(GMapOnSingleClickParams.GetType() == GameArray);
  ASSERT_EQ(GMapOnSingleClickParams.GetArray().Size(), 2);
  EXPECT_EQ(GMapOnSingleClickParams.GetArray()[1].GetScalar(), 2.0f);
  Eval("onMapSingleClick {hint 'y'}");
  EXPECT_TRUE(GMapOnSingleClick.GetType() == GameCode);
  // The unary form must clear the parameter of the earlier call, or the new handler would be run
  // with [1, 2].
  EXPECT_TRUE(GMapOnSingleClickParams.IsNil() || !GMapOnSingleClickParams.GetData());
}

TEST_F(HandlerCenterTest, TheStoredHandlersAreTheOnesTheWorldSaves) {
  Eval("[7] onMapSingleClick \"m\"");
  Eval("onTeamSwitch \"t\"");
  // The flags start false and are raised only by a matching key with the right type, so a handler
  // missing from the saved list fails just like one of the wrong type.
  bool click = false, params = false, teamSwitch = false;
  for (const SavedScriptHandler &saved : SavedScriptHandlers()) {
    const std::string name = saved.key;
    if (name == "OnMapSingleClick") click = saved.value->GetType() == GameString;
    if (name == "OnMapSingleClickParams") params = saved.value->GetType() == GameArray;
    if (name == "OnTeamSwitch") teamSwitch = saved.value->GetType() == GameString;
  }
  EXPECT_TRUE(click);
  EXPECT_TRUE(params);
  EXPECT_TRUE(teamSwitch);
}

// ---- diagnostics ----

TEST_F(HandlerCenterTest, DiagnosticsReadTheFrameHistoryCounterClockAndWorld) {
  engine.SetDurations(20, 40);
  // The rate comes from the average duration. Fifteen frames of 20 ms and one of 40 ms make 340 ms
  // over sixteen frames, or 21.25 ms, which is about 47 frames a second.
  EXPECT_FLOAT_EQ(Number("diag_fps"), 1000.0f / 21.25f);
  // The lowest rate comes from the longest frame alone: 1000 / 40 is 25.
  EXPECT_FLOAT_EQ(Number("diag_fpsmin"), 25.0f);
  EXPECT_EQ(Number("diag_frameno"), float(GlobalFrameNumber()));
  lines.appTime = 123456;
  // The clock counts milliseconds and the command answers in seconds, so 123456 becomes 123.456.
  EXPECT_FLOAT_EQ(Number("diag_tickTime"), 123.456f);
  world.SetCurrentWorldName(RString("testWorld"));
  EXPECT_EQ(std::string(Eval("worldName").GetString().Data()), "testWorld");
  EXPECT_FALSE(Bool("cheatsEnabled"));
  // Right after the simulation starts the history holds 50 ms.
  engine.ResetFrameHistory(50);
  EXPECT_FLOAT_EQ(Number("diag_fps"), 20.0f);
}

// ---- centres ----

TEST_F(HandlerCenterTest, CentresAreMadeOnceAndReleasedOnlyWithoutGroups) {
  // Released, then made again once, registered once.
  Eval("deleteCenter east");
  EXPECT_EQ(world.GetCenter(0), nullptr);
  const GameValue first = Eval("createCenter east");
  AICenter *made = world.GetCenter(0);
  ASSERT_NE(made, nullptr);
  const GameValue second = Eval("createCenter east");
  EXPECT_EQ(world.GetCenter(0), made);
  // A list with exactly one entry shows that the second call neither made nor registered another
  // centre, though it still answers with the side.
  EXPECT_EQ(network.created, std::vector<AICenter *>{made});
  EXPECT_EQ(GetValueSide(first), 0);
  EXPECT_EQ(GetValueSide(second), 0);

  // A centre with a group stays.
  AICenter *west = world.GetCenter(1);
  Ref<AIGroup> group = new AIGroup;
  ASSERT_TRUE(west->AddGroup(group));
  Eval("deleteCenter west");
  EXPECT_EQ(world.GetCenter(1), west);

  // A side without a centre slot: the world's report, no centre, the
  // operand back.
  lines.lines.clear();
  // The side is passed through a variable, since its number is built with CreateGameSide.
  Set("five", CreateGameSide(5));
  const GameValue invalid = Eval("createCenter five");
  EXPECT_TRUE(lines.Has("invalid center"));
  EXPECT_EQ(world.GetCenter(5), nullptr);
  EXPECT_EQ(GetValueSide(invalid), 5);
  // The one entry is still that of east, so the refused side was not announced to the network.
  EXPECT_EQ(network.created.size(), 1u);
}

TEST_F(HandlerCenterTest, AReleasedCentreLeavesOnlyEmptyLinks) {
  // The link is taken before the release. It must read null afterwards rather than point to the
  // freed centre, and that also shows nothing else kept the centre alive.
  LLink<AICenter> link = world.GetCenter(2);
  Eval("deleteCenter resistance");
  EXPECT_EQ(world.GetCenter(2), nullptr);
  EXPECT_EQ(link.GetLink(), nullptr);
}

TEST_F(HandlerCenterTest, FriendshipIsReadOnlyForTheFourRealSides) {
  // Only the value west holds towards east is set, so the first case reads the left operand's
  // centre and the index of the right one.
  world.GetCenter(1)->SetFriendship(0, 0.25f);
  // Makes resistance a real side without a centre, which must answer -1. The sides that are not
  // real answer 0 instead, so the two failures can be told apart.
  world.DeleteCenter(2);
  Set("five", CreateGameSide(5));
  const struct {
    const char *text;
    float value;
  } cases[] = {
      {"west getFriend east", 0.25f},
      {"west getFriend west", 1.0f},
      {"resistance getFriend east", -1.0f},
      {"west getFriend sideLogic", 0.0f},
      {"west getFriend sideUnknown", 0.0f},
      {"west getFriend five", 0.0f},
      {"west getFriend sideFriendly", 0.0f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Number(c.text), c.value);
  }
}

// ---- comparisons ----

TEST_F(HandlerCenterTest, SidesCompareByNumberAndANilSideIsUnknown) {
  EXPECT_TRUE(Bool("east == east"));
  EXPECT_FALSE(Bool("east == west"));
  EXPECT_TRUE(Bool("east != west"));
  EXPECT_FALSE(Bool("east != east"));
  // The evaluator answers nil for a nil operand before it calls a command;
  // the callback itself reads a nil side as unknown.
  const GameValue nilSide(new GameDataNil(GameSide));
  // 4 is the number of the unknown side, so a nil side equals it and differs from 0. Both a typed
  // nil and a plain empty value are read this way.
  EXPECT_TRUE(SideCmpE(state.get(), nilSide, CreateGameSide(4)).GetBool());
  EXPECT_FALSE(SideCmpE(state.get(), nilSide, CreateGameSide(0)).GetBool());
  EXPECT_TRUE(SideCmpNE(state.get(), GameValue(), CreateGameSide(0)).GetBool());
}

TEST_F(HandlerCenterTest, TextsCompareByTheirContent) {
  // a and b are built by separate calls, so a comparison of the objects themselves would find them
  // different; only a comparison of the words makes them equal.
  Set("a", GameValueExt(GetTextStructured(GameValue(RString("same words"))).GetRef()));
  Set("b", GameValueExt(GetTextStructured(GameValue(RString("same words"))).GetRef()));
  Set("c", GameValueExt(GetTextStructured(GameValue(RString("other words"))).GetRef()));
  EXPECT_TRUE(Bool("a == b"));
  EXPECT_FALSE(Bool("a != b"));
  EXPECT_FALSE(Bool("a == c"));
  EXPECT_TRUE(Bool("a != c"));
}

// ---- config ----

TEST_F(HandlerCenterTest, ConfigEntriesAnswerByTheirKind) {
  // The text is parsed into the global configuration, where configFile finds it; TearDown clears
  // it again.
  ASSERT_EQ(Pars().ParseText(TestConfig, std::strlen(TestConfig), "cfgtest.cpp"), LSOK);
  // Counts the direct entries of the class whatever their kind, giving 5. A plain value and a
  // missing entry both count as 0 without an error.
  EXPECT_EQ(Number("count (configFile >> \"CfgTest\")"), 5.0f);
  EXPECT_EQ(Number("count (configFile >> \"CfgTest\" >> \"number\")"), 0.0f);
  EXPECT_EQ(Number("count (configFile >> \"CfgTest\" >> \"missing\")"), 0.0f);
  // Each entry must answer true to at most one of the four queries, and a missing entry to none of
  // them.
  const struct {
    const char *entry;
    bool isClass, isArray, isNumber, isText;
  } cases[] = {
      {"Inner", true, false, false, false},   {"number", false, false, true, false},
      {"integer", false, false, true, false}, {"text", false, false, false, true},
      {"list", false, true, false, false},    {"missing", false, false, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entry);
    // The path is put in parentheses because a unary command binds tighter than >>; without them
    // isClass would apply to configFile alone.
    const std::string path = std::string("(configFile >> \"CfgTest\" >> \"") + c.entry + "\")";
    EXPECT_EQ(Bool(("isClass " + path).c_str()), c.isClass);
    EXPECT_EQ(Bool(("isArray " + path).c_str()), c.isArray);
    EXPECT_EQ(Bool(("isNumber " + path).c_str()), c.isNumber);
    EXPECT_EQ(Bool(("isText " + path).c_str()), c.isText);
  }
  // Names are found regardless of case, so both paths lead to the same entry and compare equal.
  EXPECT_TRUE(Bool("(configFile >> \"CfgTest\") == (configFile >> \"cfgtest\")"));
  EXPECT_FALSE(Bool("(configFile >> \"CfgTest\") != (configFile >> \"CFGTEST\")"));
  EXPECT_FALSE(Bool("(configFile >> \"CfgTest\") == (configFile >> \"CfgTest\" >> \"Inner\")"));
}

// ---- commands without effect ----

TEST_F(HandlerCenterTest, TheKnowledgeBaseAndFormationTaskReportEachTime) {
  // The commands run twice to show that the report is given on every call and not only on the
  // first.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    lines.lines.clear();
    EXPECT_FALSE(Bool("objNull kbAddDatabase \"a\""));
    EXPECT_FALSE(Bool("objNull kbAddDatabaseTargets \"a\""));
    Eval("objNull setFormationTask \"a\"");
    // Compares the whole list, so the order, the count and the exact text of the three reports are
    // all fixed.
    EXPECT_EQ(lines.lines, (std::vector<std::string>{
                               "error: lib/gameStateExt(20239) : Not implemented - use kbAddTopic instead",
                               "error: lib/gameStateExt(20245) : Not implemented - use kbAddTopic instead",
                               "error: lib/gameStateExt(19815) : Formation Task No longer supported",
                           }));
  }
}

TEST_F(HandlerCenterTest, CommandsWithoutEffectGiveTheirFixedAnswers) {
  EXPECT_EQ(Number("objNull skill \"aiming\""), 0.0f);
  EXPECT_TRUE(Bool("simulationEnabled objNull"));
  EXPECT_FALSE(Bool("moveToFailed objNull"));
  EXPECT_FALSE(Bool("objNull kbWasSaid [objNull, \"t\", \"s\", 3]"));
  EXPECT_FALSE(Bool("objNull kbHasTopic \"t\""));
  // These commands have no answer worth checking. Eval itself fails the test if one of them
  // reports an error on the null object.
  for (const char *text : {"objNull kbAddTopic [\"t\", \"f\"]", "objNull kbRemoveTopic \"t\"",
                           "objNull kbReact [objNull, \"t\"]", "objNull kbTell [objNull, \"t\"]",
                           "objNull setSkill [\"aiming\", 1]", "objNull enableSimulation false"}) {
    SCOPED_TRACE(text);
    Eval(text);
  }
  // Nothing has cleared the lines since SetUp, so this covers every command above: unlike the
  // three of the previous test, they stay silent.
  EXPECT_TRUE(lines.lines.empty());
}

} // namespace handlercentertest

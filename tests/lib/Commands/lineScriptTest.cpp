// Line scripts: reading and parsing files into records and labels, stepping
// them by the game time and by explicit time steps, waits, conditions,
// suspensions, jumps, ending, the slow-line log, the debugger's view and
// saving and loading.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "El/Common/debugEngine.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Commands/lineScript.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using gamevaluetest::ScriptValueScope;

// Counts in seconds and moves only when a script runs sleepMs. Line durations are therefore exact
// and do not depend on the speed of the machine.
double GLineTestClockNow = 0;
double LineTestClock() { return GLineTestClockNow; }

Script *GLineTestOther = nullptr;
bool GLineTestOtherResult = true;

// "sleepMs n" moves the line clock on by n ms; "stepOther" steps the
// script GLineTestOther from inside a line; "hint" takes a text.
GameValue LineTestSleep(GameState *, const GameValue &ms) {
  GLineTestClockNow += double(ms.GetScalar()) * 0.001;
  return GameValue();
}
GameValue LineTestStepOther(GameState *) {
  // GLineTestOther is used without a null check, so a test has to set it before a script runs
  // stepOther. The result goes into a global because the command itself returns nothing.
  GLineTestOtherResult = GLineTestOther->Simulate();
  return GameValue();
}
GameValue LineTestHint(GameState *, const GameValue &) { return GameValue(); }

// Command rows and the namespace calls below take names in lower case, so the helpers can be given
// names in any spelling.
RString LineTestLower(const char *name) {
  RString lower(name);
  lower.Lower();
  return lower;
}

// Commands belong to one evaluator. A test that makes its own GameState has to call this for it
// too, or goto and the others are unknown there.
void AddLineTestCommands(GameState &state) {
  auto unary = [&](const char *name, UnaryFunction f, const GameType &operand) {
    UnaryCommandRow row;
    row._name = name;
    row._lowerName = LineTestLower(name);
    row._operator = new UnaryOperator(f, GameNothing, operand);
    state.NewFunction(row);
  };
  auto nular = [&](const char *name, NularFunction f) {
    NularCommandRow row;
    row._name = name;
    row._lowerName = LineTestLower(name);
    row._operator = new NularOperator(f, GameNothing);
    state.NewNularOp(row);
  };
  unary("goto", ScriptGoto, GameString);
  nular("exit", ScriptExit);
  unary("sleepMs", LineTestSleep, GameScalar);
  unary("hint", LineTestHint, GameString);
  nular("stepOther", LineTestStepOther);
}

// A debug hook that records what scripts tell it (attaching and entering
// as the base does).
class RecordingDebugHook : public DebugEngineFunctions {
public:
  // The text of an event is what the tests compare, so "loaded " is followed by the plain file
  // name. The call is passed on to the base and its answer returned, which keeps the attaching
  // behaviour.
  int32_t ScriptLoaded(IDebugScript *script, const char *fileName) override {
    events.push_back(std::string("loaded ") + fileName);
    return DebugEngineFunctions::ScriptLoaded(script, fileName);
  }
  int32_t ScriptEntered(IDebugScript *script) override {
    events.push_back("entered");
    return DebugEngineFunctions::ScriptEntered(script);
  }
  void ScriptTerminated(IDebugScript *) override { events.push_back("terminated"); }
  void BreakpointHit(IDebugScript *, int32_t id) override { events.push_back("breakpoint " + std::to_string(id)); }
  void StepDone(IDebugScript *) override { events.push_back("stepped"); }
  // Counts exact matches only: "breakpoint 7" does not count "breakpoint 70".
  int Count(const std::string &event) const {
    int n = 0;
    for (const std::string &e : events) n += e == event;
    return n;
  }
  std::vector<std::string> events;
};

// A working folder with a mission folder "mission\", the world's mission
// namespace, the line clock under the test's control and a recording hook.
class LineScriptTest : public ::testing::Test {
protected:
  void SetUp() override {
    _previousFolder = Platform::CurrentFolder();
    // Relative script paths are resolved from the working folder, so it has to point at the
    // temporary folder before a script is started.
    ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
    ScriptFolders() = ScriptFolderSettings{RString("mission\\"), RString(), RString()};
    AddLineTestCommands(*scope.state);
    ns = scope.world->GetMissionNamespace();
    ns->Clear();
    _previousTime = Glob().time;
    Glob().time = 0;
    _previousClock = GLineScriptClock;
    GLineScriptClock = &LineTestClock;
    // The hook is a member of the fixture, so TearDown has to put the previous one back before the
    // fixture is destroyed.
    _previousHook = InstallDebugEngineFunctions(&hook);
  }
  void TearDown() override {
    // The working folder is left at the end of TearDown, while the temporary folder still exists.
    // Some platforms refuse to delete a folder that is still a process's current one.
    InstallDebugEngineFunctions(_previousHook);
    GLineScriptClock = _previousClock;
    Glob().time = _previousTime;
    ScriptFolders() = ScriptFolderSettings();
    (void)Platform::SetCurrentFolder(_previousFolder);
  }

  // Writes the text into the mission folder and opens it by its bare name, so each start also goes
  // through the script search. Another evaluator can be given; otherwise the scope's own is used.
  Ref<Script> Start(const char *name, const std::string &text, int maxLines = -1, GameState *state = nullptr) {
    dir.Write(std::string("mission/") + name, text);
    return new Script(state ? *state : *scope.state, RString(name), GameValue(), ns, maxLines);
  }
  void Set(const char *name, const GameValue &value) { ns->VarSet(LineTestLower(name), value); }
  GameValue Get(const char *name) const {
    GameValue value;
    ns->VarGet(LineTestLower(name), value);
    return value;
  }
  float Number(const char *name) const { return Get(name).GetScalar(); }
  bool Has(const char *name) const {
    GameValue value;
    return ns->VarGet(LineTestLower(name), value);
  }
  // Takes the game time in milliseconds, while scripts see seconds in "_time": a step at 1500 is
  // 1.5 to the script. The result is true once the script has ended.
  bool Step(Script &script, int timeMs) {
    Glob().time = timeMs;
    return script.Simulate();
  }

  testsupport::TempDir dir;
  ScriptValueScope scope;
  GameDataNamespace *ns = nullptr;
  RecordingDebugHook hook;

private:
  std::string _previousFolder;
  int32_t _previousTime = 0;
  LineScriptClock _previousClock = nullptr;
  DebugEngineFunctions *_previousHook = nullptr;
};

// Gives four records, because "~1" becomes two: record 0 computes the end of the delay and record
// 1 suspends until then. The addition is record 2 and the jump is record 3, and the label points
// at record 0.
const char *const LoopFixture = "#loop\n~1\nn = n + 1\ngoto \"loop\"\n";

// The four texts come from "@", "&", "?" and the plain statement. The source line counts from zero
// and includes labels and comments, unlike a record's index.
struct ExpectedLine {
  std::string waitUntil, suspendUntil, condition, statement;
  int sourceLine;
};

TEST_F(LineScriptTest, FileTextGivesLabelsAndRecords) {
  // Four characters and 4996 digits make 5000, of which the record keeps the first 4095. The rest
  // is dropped and not carried over, so "b=2" is still the next record.
  const std::string longLine = "a = " + std::string(4996, '1');
  std::string longDelay;
  while (longDelay.size() < 300) longDelay += "1+";
  longDelay += "1";
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, int>> labels;
    std::vector<ExpectedLine> lines;
  };
  const Case cases[] = {
      {LoopFixture,
       {{"loop", 0}},
       {{"", "", "", "__waituntil = _time+(1)", 1},
        {"", "__waituntil", "", "", 1},
        {"", "", "", "n = n + 1", 2},
        {"", "", "", "goto \"loop\"", 3}}},
      {"? a > 1 : hint \"x\"", {}, {{"", "", "a > 1 ", "hint \"x\"", 0}}},
      {"?a\nb = 2", {}, {{"", "", "", "b = 2", 1}}},
      {"a=1\n\n\nb=2", {}, {{"", "", "", "a=1", 0}, {"", "", "", "b=2", 1}}},
      {"a=1\r\n\r\n\r\nb=2\r\n", {}, {{"", "", "", "a=1", 0}, {"", "", "", "b=2", 1}}},
      {"a=1\r\r\rb=2", {}, {{"", "", "", "a=1", 0}, {"", "", "", "b=2", 1}}},
      {"  ; note\n#  Exit  \n\t#tabbed", {{"Exit", 0}, {"tabbed", 0}}, {}},
      {"@go\n&10", {}, {{"go", "", "", "", 0}, {"", "10", "", "", 1}}},
      {longLine + "\nb=2", {}, {{"", "", "", longLine.substr(0, 4095), 0}, {"", "", "", "b=2", 1}}},
      {"~" + longDelay,
       {},
       {{"", "", "", "__waituntil = _time+(" + longDelay + ")", 0}, {"", "__waituntil", "", "", 0}}},
  };
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(index);
    const std::string name = "parse" + std::to_string(index++) + ".zxs";
    Ref<Script> script = Start(name.c_str(), c.text);
    ASSERT_TRUE(script->IsLoaded());
    const AutoArray<ScriptLabel> &labels = script->GetLabels();
    ASSERT_EQ(labels.Size(), int(c.labels.size()));
    for (int i = 0; i < labels.Size(); ++i) {
      EXPECT_STREQ(labels[i].name.Data(), c.labels[i].first.c_str());
      EXPECT_EQ(labels[i].line, c.labels[i].second);
    }
    const AutoArray<ScriptLine> &lines = script->GetLines();
    ASSERT_EQ(lines.Size(), int(c.lines.size()));
    for (int i = 0; i < lines.Size(); ++i) {
      const ExpectedLine &e = c.lines[i];
      EXPECT_EQ(std::string(lines[i].waitUntil.Data() ? lines[i].waitUntil.Data() : ""), e.waitUntil);
      EXPECT_EQ(std::string(lines[i].suspendUntil.Data() ? lines[i].suspendUntil.Data() : ""), e.suspendUntil);
      EXPECT_EQ(std::string(lines[i].condition.Data() ? lines[i].condition.Data() : ""), e.condition);
      EXPECT_EQ(std::string(lines[i].statement.Data() ? lines[i].statement.Data() : ""), e.statement);
      EXPECT_EQ(lines[i].sourceLine, e.sourceLine);
    }
  }
  // The loop above parsed "?a" once, so its report must appear once in total.
  EXPECT_EQ(scope.lines.Count("report: Only one field in line \"?a\"."), 1);
  // The loop's texts are compiled when read.
  Ref<Script> loop = Start("compiled.zxs", LoopFixture);
  EXPECT_GT(loop->GetLines()[0].statementCode.Size(), 0);
  EXPECT_GT(loop->GetLines()[1].suspendUntilCode.Size(), 0);
}

TEST_F(LineScriptTest, LoopSuspendsUntilEachSecondHasPassed) {
  Set("n", GameValue(0.0f));
  Ref<Script> script = Start("loop.zxs", LoopFixture);
  // At time 0 the delay is set to end at 1, and the script stops at record 1. The step at 1000
  // adds one, jumps back and sets the next end to 2, which is why 1500 does nothing and 2000 adds
  // again.
  EXPECT_FALSE(Step(*script, 0));
  EXPECT_EQ(script->GetCurrentLine(), 1);
  EXPECT_FALSE(Step(*script, 500));
  // Returned before any line: the local "_time" still holds the first step's.
  EXPECT_EQ(script->GetVariable("_time").GetScalar(), 0.0f);
  EXPECT_EQ(Number("n"), 0.0f);
  EXPECT_FALSE(Step(*script, 1000));
  EXPECT_EQ(Number("n"), 1.0f);
  EXPECT_FALSE(Step(*script, 1500));
  EXPECT_FALSE(Step(*script, 2000));
  EXPECT_EQ(Number("n"), 2.0f);
  EXPECT_EQ(script->GetCurrentLine(), 1);
}

TEST_F(LineScriptTest, WaitsConditionsAndTheLineBudget) {
  Set("go", GameValue(false));
  Ref<Script> wait = Start("wait.zxs", "@go\ndone = 1");
  // While the "@" condition is false the script stays on its record and tests it again on the next
  // step. Once true, the same step goes on to the lines after it.
  EXPECT_FALSE(Step(*wait, 0));
  EXPECT_EQ(wait->GetCurrentLine(), 0);
  Set("go", GameValue(true));
  EXPECT_TRUE(Step(*wait, 10));
  EXPECT_EQ(Number("done"), 1.0f);

  // A false condition skips only its own statement. The second line still runs and the script ends
  // in the same step.
  Ref<Script> condition = Start("cond.zxs", "?false : skipped = 1\n?true : taken = 1");
  EXPECT_TRUE(Step(*condition, 20));
  EXPECT_FALSE(Has("skipped"));
  EXPECT_EQ(Number("taken"), 1.0f);

  std::string many;
  for (int i = 0; i < 250; ++i) many += "c = c + 1\n";
  Set("c", GameValue(0.0f));
  // With maxLines 0 a step runs 100 lines and then returns unfinished. The 250 additions therefore
  // take three steps, with 100, 200 and 250 as the totals.
  Ref<Script> budget = Start("many.zxs", many, 0);
  EXPECT_FALSE(Step(*budget, 30));
  EXPECT_EQ(Number("c"), 100.0f);
  EXPECT_FALSE(Step(*budget, 40));
  EXPECT_EQ(Number("c"), 200.0f);
  EXPECT_TRUE(Step(*budget, 50));
  EXPECT_EQ(Number("c"), 250.0f);
}

TEST_F(LineScriptTest, SettingTimeMovesTheScriptClock) {
  // The script writes "_time" at game time 5000. One second later it reads 1 and not 6, so the
  // assigned value is taken over as the script's own clock and runs on from there.
  Ref<Script> script = Start("clock.zxs", "_time = 0\n@false");
  EXPECT_FALSE(Step(*script, 5000));
  EXPECT_FALSE(Step(*script, 6000));
  EXPECT_FLOAT_EQ(script->GetVariable("_time").GetScalar(), 1.0f);
  EXPECT_FLOAT_EQ(script->GetTime(), 1.0f);
}

TEST_F(LineScriptTest, LineScriptsNeverNest) {
  Ref<Script> other = Start("other.zxs", "b = 1");
  Ref<Script> outer = Start("outer.zxs", "stepOther");
  GLineTestOther = other;
  // Starts as true so that the false checked below can only come from the inner Simulate. That
  // call is turned away while the outer script is running, and the other script stays on its first
  // line.
  GLineTestOtherResult = true;
  EXPECT_TRUE(Step(*outer, 0));
  GLineTestOther = nullptr;
  EXPECT_FALSE(GLineTestOtherResult);
  EXPECT_FALSE(Has("b"));
  EXPECT_EQ(other->GetCurrentLine(), 0);
}

TEST_F(LineScriptTest, GotoAndExitCommands) {
  Ref<Script> script = Start("nowhere.zxs", "goto \"nowhere\"\nafter = 1");
  // A jump to an unknown label logs once and ends the script. It does not fall through to the next
  // line, so "after" is not set.
  EXPECT_TRUE(Step(*script, 0));
  EXPECT_EQ(scope.lines.Count("log: Unknown label nowhere."), 1);
  EXPECT_FALSE(Has("after"));

  Ref<Script> exiting = Start("exit.zxs", "exit\nafter = 1");
  EXPECT_TRUE(Step(*exiting, 0));
  EXPECT_FALSE(Has("after"));

  // Outside a line script: nothing happens and nothing comes back.
  EXPECT_EQ(ScriptGoto(scope.state.get(), GameValue("loop")).GetData(), nullptr);
  EXPECT_EQ(ScriptExit(scope.state.get()).GetData(), nullptr);
}

TEST_F(LineScriptTest, PendingFileRequestKeepsTheScriptWaiting) {
  banktest::PendingFileRequests pending;
  QIFileServerFunctions *previous = GFileFunctions;
  // The replacement is needed only while the script is created, which is when the file is
  // requested. Until Complete answers that request, a step returns false without running a line.
  GFileFunctions = &pending;
  Ref<Script> script = Start("pending.zxs", "a = 1");
  GFileFunctions = previous;
  EXPECT_FALSE(script->IsLoaded());
  EXPECT_FALSE(Step(*script, 0));
  ASSERT_EQ(pending.pending.size(), 1u);
  EXPECT_EQ(pending.Complete(), 1);
  EXPECT_TRUE(script->IsLoaded());
  EXPECT_TRUE(Step(*script, 10));
  EXPECT_EQ(Number("a"), 1.0f);
}

TEST_F(LineScriptTest, FilesThatDoNotOpenEndAtOnceWithTheSearchsOneLine) {
  // Beside the mission folder: reachable only by leaving it.
  dir.Write("x.zxs", "escaped = 1");
  const struct {
    const char *name;
    const char *line;
  } cases[] = {
      {"missing.zxs", "warning: Script missing.zxs not found"},
      {"..\\x.zxs", "report: Invalid path (only relative paths supported): '..\\x.zxs'"},
      {"../x.zxs", "report: Invalid path (only relative paths supported): '../x.zxs'"},
      {"c:\\x.zxs", "report: Invalid path (only relative paths supported): 'c:\\x.zxs'"},
      {"/x.zxs", "report: Invalid path (only relative paths supported): '/x.zxs'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    scope.lines.lines.clear();
    Ref<Script> script(new Script(*scope.state, RString(c.name), GameValue(), ns, -1));
    // A file that cannot be opened still counts as loaded, with no lines. The script therefore
    // ends on its first step and does not wait forever.
    EXPECT_TRUE(script->IsLoaded());
    EXPECT_EQ(script->GetLines().Size(), 0);
    EXPECT_TRUE(Step(*script, 0));
    // The search reports once, not again when the script loads.
    EXPECT_EQ(scope.lines.lines, std::vector<std::string>{c.line});
  }
  EXPECT_FALSE(Has("escaped"));
  // A leading backslash names a file of the game folder.
  Ref<Script> game(new Script(*scope.state, RString("\\x.zxs"), GameValue(), ns, -1));
  EXPECT_TRUE(Step(*game, 0));
  EXPECT_EQ(Number("escaped"), 1.0f);
}

TEST_F(LineScriptTest, FindScriptSearchesMissionCampaignAndGlobalFolders) {
  dir.Write("global/a.zxs", "");
  dir.Write("global/b.zxs", "");
  dir.Write("campaign/b.zxs", "");
  dir.Write("mission/c.zxs", "");
  dir.Write("campaign/c.zxs", "");
  // Each name lies in a different set of folders to show the order: b is in campaign and global
  // and comes from campaign, c is in mission and campaign and comes from mission. The global
  // folder is given without a backslash, and the search adds it.
  ScriptFolders() = ScriptFolderSettings{RString("mission\\"), RString("campaign\\"), RString("global")};
  EXPECT_STREQ(FindScript(RString("a.zxs")).Data(), "global\\a.zxs");
  EXPECT_STREQ(FindScript(RString("b.zxs")).Data(), "campaign\\b.zxs");
  EXPECT_STREQ(FindScript(RString("c.zxs")).Data(), "mission\\c.zxs");
  EXPECT_TRUE(FindScript(RString("d.zxs")).IsEmpty());
  EXPECT_TRUE(FindScript(RString("\\..\\x.zxs")).IsEmpty());
  EXPECT_TRUE(scope.lines.Has("report: Invalid path (only relative paths supported): '\\..\\x.zxs'"));
}

TEST_F(LineScriptTest, ExitRunsTheExitLabelsWithoutLineLimit) {
  std::string text = "a = -1000\n#  EXIT \n";
  for (int i = 0; i < 150; ++i) text += "a = a + 1\n";
  // Exit starts at the label, so the first line does not run: from 0 the result is 150, while
  // running it would give -850. The label "#  EXIT " is found despite its case and spaces, and the
  // 150 lines are more than the 100 that a limited step runs.
  Set("a", GameValue(0.0f));
  Ref<Script> script = Start("exitall.zxs", text);
  script->Exit();
  EXPECT_EQ(Number("a"), 150.0f);
  EXPECT_EQ(script->GetCurrentLine(), script->GetLines().Size());

  Set("order", GameValue(0.0f));
  Ref<Script> parent = Start("parent.zxs", "@false\n#exit\nparentAt = order; order = order + 1");
  Ref<Script> child = Start("child.zxs", "@false\n#exit\nchildAt = order; order = order + 1");
  // ExitAll runs the child's exit lines before the parent's, so the child reads order as 0 and the
  // parent reads 1.
  parent->AddSubScript(child);
  parent->ExitAll();
  EXPECT_EQ(Number("childAt"), 0.0f);
  EXPECT_EQ(Number("parentAt"), 1.0f);
}

TEST_F(LineScriptTest, FinishedScriptWaitsForItsSubScripts) {
  Set("release", GameValue(false));
  Ref<Script> parent = Start("p.zxs", "p = 1");
  Ref<Script> child = Start("c.zxs", "@release");
  parent->AddSubScript(child);
  // The parent has run its only line by now, yet it reports false because its sub-script is still
  // waiting.
  EXPECT_FALSE(Step(*parent, 0));
  EXPECT_FALSE(Step(*parent, 10));
  Set("release", GameValue(true));
  EXPECT_TRUE(Step(*child, 20));
  child = nullptr; // the world lets a finished script go
  EXPECT_TRUE(Step(*parent, 30));

  hook.events.clear();
  Ref<Script> once = Start("once.zxs", "a = 1");
  // Stepping a script that has ended keeps returning true, but the debugger is told of the end
  // only once.
  for (int t : {40, 50, 60}) EXPECT_TRUE(Step(*once, t));
  EXPECT_EQ(hook.Count("terminated"), 1);
}

TEST_F(LineScriptTest, SimulateDeltaRunsByItsOwnClock) {
  Ref<Script> script = Start("delta.zxs", "~1\nn = 1");
  // The first call reaches the delay, and two further half seconds have to pass before it is over,
  // so the third call sets n. The game time is not moved at all here.
  EXPECT_FALSE(script->SimulateDelta(0.5f));
  EXPECT_FALSE(script->SimulateDelta(0.5f));
  EXPECT_FALSE(Has("n"));
  EXPECT_TRUE(script->SimulateDelta(0.5f));
  EXPECT_EQ(Number("n"), 1.0f);
}

TEST_F(LineScriptTest, SlowLinesAreLogged) {
  Ref<Script> script = Start("timer.zxs", "sleepMs 5\n?true: sleepMs 4\nsleepMs 1");
  EXPECT_TRUE(Step(*script, 0));
  // The entry gives the source line, the milliseconds and the statement, with the condition added
  // when the line has one. Lines of 5 and 4 ms are logged here, and the one of 1 ms is not.
  EXPECT_EQ(scope.lines.Count("log: Script timer.zxs:0 takes 5.0:   sleepMs 5"), 1);
  EXPECT_EQ(scope.lines.Count("log: Script timer.zxs:1 takes 4.0:   sleepMs 4 (condition: true)"), 1);
  EXPECT_FALSE(scope.lines.Has("timer.zxs:2"));
}

TEST_F(LineScriptTest, DebuggerSeesLoadingBreakpointsAndSteps) {
  Ref<Script> script = Start("debug.zxs", "a = 1\n#lbl\n; note\nb = 2\nc = 3");
  ASSERT_GE(hook.events.size(), 2u);
  EXPECT_EQ(hook.events[0], "loaded debug.zxs");
  EXPECT_EQ(hook.events[1], "entered");
  std::string path = script->GetFullPath().Data();
  ASSERT_FALSE(path.empty());
  // Swaps the case of each letter in the path, so that the breakpoint below is found only if paths
  // are compared without regard to case.
  for (char &c : path) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  script->SetBreakpoint("elsewhere.zxs", 2, 9, true);
  script->SetBreakpoint(path.c_str(), 2, 7, true);
  EXPECT_FALSE(script->GetLines()[0].breakpointEnabled);
  EXPECT_TRUE(script->GetLines()[1].breakpointEnabled);
  EXPECT_EQ(script->GetLines()[1].breakpointId, 7);

  // The script stops before the marked line runs. The next step continues past it without
  // reporting the same breakpoint again.
  EXPECT_FALSE(Step(*script, 0));
  EXPECT_EQ(Number("a"), 1.0f);
  EXPECT_FALSE(Has("b"));
  EXPECT_EQ(hook.Count("breakpoint 7"), 1);
  EXPECT_TRUE(Step(*script, 10));
  EXPECT_EQ(Number("c"), 3.0f);
  EXPECT_EQ(hook.Count("breakpoint 7"), 1);

  Ref<Script> stepped = Start("step.zxs", "x = 1\ny = 2");
  // Holds the script, so a step runs nothing. Step(0, 0) then lets a single line through, after
  // which the hook is told and the script is held again.
  stepped->RunScript(false);
  EXPECT_FALSE(Step(*stepped, 0));
  EXPECT_FALSE(Has("x"));
  stepped->Step(0, 0);
  EXPECT_FALSE(Step(*stepped, 10));
  EXPECT_EQ(Number("x"), 1.0f);
  EXPECT_FALSE(Has("y"));
  EXPECT_EQ(hook.Count("stepped"), 1);
}

// ---- saving and loading ----

class LineScriptSaveTest : public LineScriptTest, public ::testing::WithParamInterface<bool> {
protected:
  std::string Save(Script &script, int32_t version) {
    ParamArchiveSave ar(version, scope.state.get());
    EXPECT_EQ(script.Serialize(ar), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out, GetParam()));
    return std::string(out.Data(), out.DataSize());
  }
  // An archive is read in two passes, so Serialize runs again after SetPass(2). An error in the
  // first pass ends the load, and bytes that cannot be read as an archive give LSStructure.
  LSError Load(const std::string &bytes, Script &script, bool binary) {
    QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ParamArchiveLoad ar(in, nullptr, binary);
    if (!ar.IsLoaded()) return LSStructure;
    LSError result = script.Serialize(ar);
    if (result != LSOK) return result;
    ar.SetPass(2);
    return script.Serialize(ar);
  }
  // The text form of a script saved while suspended in the loop.
  std::string SavedLoopText(Ref<Script> &script) {
    Set("n", GameValue(0.0f));
    script = Start("saved.zxs", LoopFixture);
    // After these two steps the script is at time 1 with n at 1, and it is suspended on record 1
    // until 2. The edited texts below start from this state.
    Step(*script, 0);
    Step(*script, 1000);
    ParamArchiveSave ar(22, scope.state.get());
    EXPECT_EQ(script->Serialize(ar), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out, false));
    return std::string(out.Data(), out.DataSize());
  }
  // The text without the first line holding the key's assignment.
  static std::string Without(std::string text, const std::string &key) {
    // Removes only the first match, so repeated calls take away one occurrence after another. If
    // the match is on the very first line, rfind gives npos, and adding 1 wraps it to 0, the start
    // of the text.
    const size_t at = text.find(key + "=");
    if (at == std::string::npos) return text;
    const size_t begin = text.rfind('\n', at) + 1;
    const size_t end = text.find('\n', at);
    text.erase(begin, end - begin + 1);
    return text;
  }
  // Replaces the text up to the next semicolon. The key has to be present, because replace throws
  // std::out_of_range for a position of npos.
  static std::string Replaced(std::string text, const std::string &key, const std::string &value) {
    const size_t at = text.find(key + "=");
    const size_t end = text.find(';', at);
    return text.replace(at, end - at, key + "=" + value);
  }
};

TEST_P(LineScriptSaveTest, SuspendedLoopContinuesInAFreshEvaluator) {
  Set("n", GameValue(0.0f));
  Ref<Script> script = Start("saved.zxs", LoopFixture);
  Step(*script, 0);
  Step(*script, 1000);
  ASSERT_EQ(Number("n"), 1.0f);
  const std::string bytes = Save(*script, 22);

  GameState fresh;
  // A new evaluator lacks the types and the test commands, and the loop needs goto to continue.
  // The shared namespace is current only during the load and is put back afterwards.
  RegisterGameStateExtTypes(fresh);
  AddLineTestCommands(fresh);
  Ref<GameDataNamespace> previous = fresh.SetCurrentNamespace(ns);
  Ref<Script> loaded = new Script(fresh);
  ASSERT_EQ(Load(bytes, *loaded, GetParam()), LSOK);
  fresh.SetCurrentNamespace(previous);
  EXPECT_EQ(loaded->GetCurrentLine(), 1);
  EXPECT_FLOAT_EQ(loaded->GetTime(), script->GetTime());
  EXPECT_FLOAT_EQ(loaded->GetSuspendedUntil(), 2.0f);
  EXPECT_STREQ(loaded->GetName().Data(), "saved.zxs");
  ASSERT_EQ(loaded->GetLines().Size(), 4);
  EXPECT_GT(loaded->GetLines()[3].statementCode.Size(), 0);
  EXPECT_FALSE(Step(*loaded, 1500));
  EXPECT_EQ(Number("n"), 1.0f);
  EXPECT_FALSE(Step(*loaded, 2000));
  EXPECT_EQ(Number("n"), 2.0f);
  EXPECT_EQ(loaded->GetCurrentLine(), 1);
}

TEST_P(LineScriptSaveTest, OldArchiveNamesTheVehicle) {
  Ref<EntityAI> entity = scope.MakeEntity(5);
  Ref<Script> script = Start("vehicle.zxs", "a = 1");
  // Version 3 stands for the old form, while the other saves use 22. The test writes the "Vehicle"
  // reference itself, before the script's own fields, and the load turns it into the script's
  // argument.
  ParamArchiveSave ar(3, scope.state.get());
  SoftLink<Object> vehicle(entity.GetRef());
  ASSERT_EQ(ar.SerializeRef("Vehicle", vehicle, 1), LSOK);
  ASSERT_EQ(script->Serialize(ar), LSOK);
  QOStrStream out;
  ASSERT_TRUE(ar.SaveStream(out, GetParam()));
  Ref<Script> loaded = new Script(*scope.state);
  ASSERT_EQ(Load(std::string(out.Data(), out.DataSize()), *loaded, GetParam()), LSOK);
  EXPECT_EQ(loaded->GetArgument().GetType(), GameObject);
  EXPECT_EQ(GetValueObject(loaded->GetArgument()), entity.GetRef());
}

// The parameter is passed on as the binary flag, so each test runs once with the text form and
// once with the binary one.
INSTANTIATE_TEST_SUITE_P(BothForms, LineScriptSaveTest, ::testing::Bool());

using LineScriptSaveTextTest = LineScriptSaveTest;

TEST_P(LineScriptSaveTextTest, MissingKeysLoadTheirDefaults) {
  Ref<Script> script;
  const std::string text = SavedLoopText(script);
  {
    // No "time": from the saved "_time"; no "suspendedUntil": the most
    // negative float; lines without texts: "true", "0", "true".
    std::string edited = Without(Without(text, "time"), "suspendedUntil");
    // The loop has four records and Without drops one match per call, so four rounds take the
    // three optional texts out of each record.
    for (int i = 0; i < 4; ++i) edited = Without(Without(Without(edited, "waitUntil"), "suspendUntil"), "condition");
    Ref<Script> loaded = new Script(*scope.state);
    ASSERT_EQ(Load(edited, *loaded, false), LSOK);
    EXPECT_FLOAT_EQ(loaded->GetTime(), 1.0f);
    EXPECT_EQ(loaded->GetSuspendedUntil(), -FLT_MAX);
    const ScriptLine &line = loaded->GetLines()[2];
    EXPECT_STREQ(line.waitUntil.Data(), "true");
    EXPECT_STREQ(line.suspendUntil.Data(), "0");
    EXPECT_STREQ(line.condition.Data(), "true");
  }
  {
    scope.lines.lines.clear();
    Ref<Script> loaded = new Script(*scope.state);
    // Unlike the other three texts, a statement has no default. One missing statement fails the
    // load with LSNoEntry, and the failed call is reported.
    EXPECT_EQ(Load(Without(text, "statement"), *loaded, false), LSError(LSNoEntry));
    EXPECT_TRUE(scope.lines.Has("report: Error in statement: ar.Serialize(\"statement\", statement, 1)"));
  }
  {
    // A negative position loads as ended, and so does a jump to a label
    // whose line is negative.
    Ref<Script> loaded = new Script(*scope.state);
    // The -5 is replaced by the number of records, 4, which is the position of a script that has
    // ended. Left negative, it would index before the first record.
    ASSERT_EQ(Load(Replaced(text, "currentLine", "-5"), *loaded, false), LSOK);
    EXPECT_EQ(loaded->GetCurrentLine(), loaded->GetLines().Size());
    EXPECT_TRUE(Step(*loaded, 3000));
    Ref<Script> badLabel = new Script(*scope.state);
    // Record 3 is the jump to "loop". The label's -5 also becomes 4, so the jump lands past the
    // last record and the script ends. The step at 10000 lies well after the saved suspension,
    // which ends at 2 seconds.
    std::string labelText = Replaced(text, "currentLine", "3");
    const size_t label = labelText.find("name=\"loop\";");
    ASSERT_NE(label, std::string::npos);
    labelText.insert(label, "line=-5;");
    ASSERT_EQ(Load(labelText, *badLabel, false), LSOK);
    EXPECT_EQ(badLabel->GetLabels()[0].line, badLabel->GetLines().Size());
    EXPECT_TRUE(Step(*badLabel, 10000));
  }
}

// Only the text form is used, because these tests edit the saved archive as a string.
INSTANTIATE_TEST_SUITE_P(TextForm, LineScriptSaveTextTest, ::testing::Values(false));

} // namespace

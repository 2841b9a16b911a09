// The script launching commands, evaluated as script text on an evaluator
// that has the game's command tables, over script files the tests write
// into a working folder with a mission folder, a campaign script folder, a
// global script folder and the game folder itself: where execVM finds its
// file and what it refuses, the VMs it starts, the line scripts exec starts
// and attaches, and the client's public-variable handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Evaluator/scriptVM.hpp"
#include "lib/Commands/gameScriptLaunchCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/lineScript.hpp"
#include "lib/Ui/missionResources.hpp"
#include "tests/lib/Commands/scriptLaunchFixture.hpp"

namespace scriptlaunchtest {

// ---- execVM: finding the file ----

TEST_F(ScriptLaunchTest, ExecVMRunsTheFirstFileOfTheSearch) {
  const struct {
    const char *what;
    const char *name;
    std::vector<std::string> files; // each sets "which" to its place in this list + 1
    bool missionFolder;
  } cases[] = {
      {"mission before global", "s.zxf", {"mission/s.zxf", "scripts/s.zxf"}, true},
      {"campaign before global", "s.zxf", {"campaign/scripts/s.zxf", "scripts/s.zxf"}, true},
      {"global only", "s.zxf", {"scripts/s.zxf"}, true},
      {"the name itself", "s.zxf", {"s.zxf"}, true},
      {"case and slash", "sub\\S.ZXF", {"mission/sub/s.zxf", "scripts/sub/s.zxf"}, true},
      {"no mission folder", "s.zxf", {"campaign/scripts/s.zxf", "s.zxf"}, false},
      {"leading backslash from the game folder", "\\data\\x.zxf", {"data/x.zxf", "mission/data/x.zxf"}, true},
  };
  int round = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case in a game folder of its own.
    const std::string root = "case" + std::to_string(round++);
    Write(root + "/keep", "");
    ASSERT_TRUE(Platform::SetCurrentFolder((dir.Path() / root).string()));
    for (size_t i = 0; i < c.files.size(); ++i) Write(root + "/" + c.files[i], "which = " + std::to_string(i + 1));
    ScriptFolders().mission = c.missionFolder ? RString("mission\\") : RString();
    ns->Clear();
    lines.lines.clear();
    const std::string text = std::string("execVM \"") + c.name + "\"";
    const GameValue handle = Eval(text.c_str());
    EXPECT_TRUE(handle.GetType() == GameScript);
    Step();
    EXPECT_EQ(Get("which").GetScalar(), 1.0f);
    EXPECT_TRUE(lines.lines.empty()) << lines.lines.front();
  }
}

TEST_F(ScriptLaunchTest, ExecVMOfANameItCannotUseGivesNilAndStartsNothing) {
  // Beside the mission folder: reachable from it only by leaving it.
  Write("x.zxf", "escaped = 1");
  Write("mission/keep.zxf", "");
  const struct {
    const char *name;
    const char *line;
  } cases[] = {
      {"none.zxf", "warning: Script none.zxf not found"},
      {"..\\x.zxf", "report: Invalid path (only relative paths supported): '..\\x.zxf'"},
      {"c:\\x.zxf", "report: Invalid path (only relative paths supported): 'c:\\x.zxf'"},
      {"\\..\\x.zxf", "report: Invalid path (only relative paths supported): '\\..\\x.zxf'"},
      {"sub\\..\\..\\x.zxf", "report: Invalid path (only relative paths supported): 'sub\\..\\..\\x.zxf'"},
      {"/x.zxf", "report: Invalid path (only relative paths supported): '/x.zxf'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    lines.lines.clear();
    const int before = world.GetScriptVMCount();
    const GameValue handle = VMExecute(state.get(), GameValue(c.name));
    EXPECT_FALSE(handle.GetType() == GameScript);
    EXPECT_EQ(world.GetScriptVMCount(), before);
    EXPECT_EQ(lines.lines, std::vector<std::string>{c.line});
  }
  // As script text: the result is nil.
  lines.lines.clear();
  EXPECT_TRUE(Eval("h = execVM \"none.zxf\"; isNil \"h\"").GetBool());
  EXPECT_TRUE(lines.Has("Script none.zxf not found"));
  Step();
  EXPECT_FALSE(Has("escaped"));
}

// ---- execVM: running ----

TEST_F(ScriptLaunchTest, ExecVMStartsAVMThatRunsFromTheWorldsNextStep) {
  Write("mission/s.zxf", "ran = 1");
  const int before = world.GetScriptVMCount();
  Eval("h = execVM \"s.zxf\"");
  EXPECT_TRUE(Get("h").GetType() == GameScript);
  EXPECT_EQ(world.GetScriptVMCount(), before + 1);
  EXPECT_EQ(GetValueScript(Get("h")).GetLink(), world.GetScriptVM(before));
  // Not run at once.
  EXPECT_FALSE(Has("ran"));
  Step();
  EXPECT_EQ(Get("ran").GetScalar(), 1.0f);
}

TEST_F(ScriptLaunchTest, TheBinaryFormPassesItsArgumentAsThis) {
  Write("mission/a.zxf", "got = _this");
  Write("mission/u.zxf", "unset = isNil \"_this\"");
  Eval("[1, 2] execVM \"a.zxf\"; execVM \"u.zxf\"");
  Step();
  const GameValue got = Get("got");
  ASSERT_TRUE(got.GetType() == GameArray);
  ASSERT_EQ(got.GetArray().Size(), 2);
  EXPECT_EQ(got.GetArray()[0].GetScalar(), 1.0f);
  EXPECT_EQ(got.GetArray()[1].GetScalar(), 2.0f);
  EXPECT_TRUE(Get("unset").GetBool());
}

TEST_F(ScriptLaunchTest, TwoStartsOfOneFileAreTwoMachines) {
  Write("mission/s.zxf", "n = n + 1");
  ns->VarSet("n", GameValue(0.0f));
  const int n = world.GetScriptVMCount();
  Eval("h1 = execVM \"s.zxf\"; h2 = execVM \"s.zxf\"");
  ASSERT_EQ(world.GetScriptVMCount(), n + 2);
  ScriptVM *first = GetValueScript(Get("h1")).GetLink();
  ScriptVM *second = GetValueScript(Get("h2")).GetLink();
  EXPECT_EQ(first, world.GetScriptVM(n));
  EXPECT_EQ(second, world.GetScriptVM(n + 1));
  EXPECT_NE(first, second);
  Step();
  EXPECT_EQ(Get("n").GetScalar(), 2.0f);
}

TEST_F(ScriptLaunchTest, TheScriptRunsInTheNamespaceCurrentWhenTheCommandRan) {
  Write("mission/g.zxf", "placed = 1");
  Write("mission/g.zxs", "lined = 1");
  // A namespace holds a reference to itself: the test owns it.
  GameDataNamespace other(nullptr, RString("test"), false);
  Ref<GameDataNamespace> previous = state->SetCurrentNamespace(&other);
  (void)VMExecute(state.get(), GameValue("g.zxf"));
  (void)ScriptExecute(state.get(), GameValue(GameArrayType()), GameValue("g.zxs"));
  state->SetCurrentNamespace(previous);
  Step();
  EXPECT_EQ(Get("placed", &other).GetScalar(), 1.0f);
  EXPECT_EQ(Get("lined", &other).GetScalar(), 1.0f);
  EXPECT_FALSE(Has("placed"));
  EXPECT_FALSE(Has("lined"));
  // Nothing of the world refers to the namespace past this test.
  world.Clear();
  other.Clear();
}

TEST_F(ScriptLaunchTest, TheHandleHoldsNoCountOnTheMachine) {
  Write("mission/s.zxf", "ran = 1");
  const GameValue handle = Eval("execVM \"s.zxf\"");
  ASSERT_NE(GetValueScript(handle).GetLink(), nullptr);
  Step();
  Step();
  EXPECT_EQ(Get("ran").GetScalar(), 1.0f);
  EXPECT_EQ(world.GetScriptVMCount(), 0);
  EXPECT_EQ(GetValueScript(handle).GetLink(), nullptr);
}

TEST_F(ScriptLaunchTest, AFileThatDoesNotCompileStillGivesAMachine) {
  Write("mission/bad.zxf", "x = (1 +");
  const int before = world.GetScriptVMCount();
  lines.lines.clear();
  const GameValue handle = Eval("execVM \"bad.zxf\"");
  const std::vector<std::string> fromCommand = lines.lines;
  EXPECT_TRUE(handle.GetType() == GameScript);
  EXPECT_EQ(world.GetScriptVMCount(), before + 1);
  // What the command reported is the machine's own report of the file: a
  // machine made directly on the file reports the same.
  lines.lines.clear();
  Ref<ScriptVM> direct = new ScriptVM(*state, "mission\\bad.zxf", ns);
  EXPECT_EQ(fromCommand, lines.lines);
}

// ---- exec ----

TEST_F(ScriptLaunchTest, ExecAppendsALineScriptWithoutRunningIt) {
  Write("mission/a.zxs", "got = _this");
  const int before = world.GetScriptCount();
  state->SetError(EvalOK);
  const GameValue result = state->Evaluate("[5] exec \"a.zxs\"", nullptr, ns);
  EXPECT_EQ(result.GetData(), nullptr);
  ASSERT_EQ(world.GetScriptCount(), before + 1);
  Script *script = static_cast<Script *>(world.GetScript(before));
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetMaxLinesAtOnce(), -1);
  EXPECT_STREQ(script->GetName().Data(), "a.zxs");
  EXPECT_FALSE(Has("got"));
  Step();
  const GameValue got = Get("got");
  ASSERT_TRUE(got.GetType() == GameArray);
  ASSERT_EQ(got.GetArray().Size(), 1);
  EXPECT_EQ(got.GetArray()[0].GetScalar(), 5.0f);
}

TEST_F(ScriptLaunchTest, ExecRunsTheDefaultHundredLinesPerStep) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "n = n + 1\n";
  Write("mission/long.zxs", text);
  ns->VarSet("n", GameValue(0.0f));
  Eval("[] exec \"long.zxs\"");
  Step();
  EXPECT_EQ(Get("n").GetScalar(), 100.0f);
  Step();
  EXPECT_EQ(Get("n").GetScalar(), 150.0f);
}

TEST_F(ScriptLaunchTest, ALineScriptWaitsAtItsEndForTheScriptItStarted) {
  Write("mission/p.zxs", "[] exec \"c.zxs\"\npassed = 1\n");
  Write("mission/c.zxs", "~10\ncdone = 1\n");
  Eval("[] exec \"p.zxs\"");
  ASSERT_EQ(world.GetScriptCount(), 1);
  LLink<Script> parent(static_cast<Script *>(world.GetScript(0)));
  Step(0);
  EXPECT_EQ(Get("passed").GetScalar(), 1.0f);
  ASSERT_EQ(world.GetScriptCount(), 2);
  LLink<Script> child(static_cast<Script *>(world.GetScript(1)));
  // Past its last line, the parent lives while the child waits.
  for (int t : {0, 5000, 9000}) {
    Step(t);
    EXPECT_NE(parent.GetLink(), nullptr) << t;
    EXPECT_NE(child.GetLink(), nullptr) << t;
  }
  Step(10000);
  EXPECT_EQ(Get("cdone").GetScalar(), 1.0f);
  EXPECT_EQ(child.GetLink(), nullptr);
  // Gone by the step after the child ended at the latest.
  Step(10000);
  EXPECT_EQ(parent.GetLink(), nullptr);
}

TEST_F(ScriptLaunchTest, ExecOfAMissingNameAppendsAScriptThatEndsAtOnce) {
  lines.lines.clear();
  EXPECT_EQ(Eval("[] exec \"none.zxs\"").GetData(), nullptr);
  ASSERT_EQ(world.GetScriptCount(), 1);
  LLink<Script> script(static_cast<Script *>(world.GetScript(0)));
  // The line script's own search reports the name once; the command adds
  // nothing.
  EXPECT_EQ(lines.lines, std::vector<std::string>{"warning: Script none.zxs not found"});
  Step();
  EXPECT_EQ(script.GetLink(), nullptr);
}

TEST_F(ScriptLaunchTest, ExecFromAMachineAfterALineStepThatFailedAttachesToNothing) {
  // q's first line fails; it then waits 10 s. Were the current-script
  // pointer left on q, the script the machine starts (which waits 100 s)
  // would hold q past its end.
  Write("mission/q.zxs", "x = 1 + \"a\"\n~10\nqdone = 1\n");
  Write("mission/c.zxs", "~100\ncdone = 1\n");
  Write("mission/v.zxf", "[] exec \"c.zxs\"");
  Eval("[] exec \"q.zxs\"");
  LLink<Script> q(static_cast<Script *>(world.GetScript(0)));
  Step(0);
  EXPECT_EQ(CurrentLineScript(), nullptr);
  Eval("execVM \"v.zxf\"");
  Step(0);
  ASSERT_EQ(world.GetScriptCount(), 2);
  LLink<Script> c(static_cast<Script *>(world.GetScript(1)));
  Step(1000);
  Step(10000);
  Step(10000);
  EXPECT_EQ(Get("qdone").GetScalar(), 1.0f);
  EXPECT_EQ(q.GetLink(), nullptr);
  EXPECT_NE(c.GetLink(), nullptr);
}

// ---- addPublicVariableEventHandler ----

// The text of a stored handler's code.
std::string HandlerText(const GameValue *handler) {
  if (!handler) return "<none>";
  const RString text = static_cast<const GameDataCode *>(handler->GetData())->GetCode();
  return text.Data() ? text.Data() : "";
}

TEST_F(ScriptLaunchTest, TheClientKeepsOneHandlerPerNameWithoutCase) {
  NetworkClient client;
  session.client = &client;
  EXPECT_EQ(Eval("\"myVar\" addPublicVariableEventHandler {a = 1}").GetData(), nullptr);
  Eval("\"MYVAR\" addPublicVariableEventHandler {a = 2}");
  EXPECT_EQ(client.GetPublicVariableEventHandlerCount(), 1);
  EXPECT_EQ(HandlerText(client.FindPublicVariableEventHandler(RString("myvar"))), "a = 2");
  Eval("\"other\" addPublicVariableEventHandler {b = 1}");
  EXPECT_EQ(client.GetPublicVariableEventHandlerCount(), 2);
  EXPECT_EQ(HandlerText(client.FindPublicVariableEventHandler(RString("Other"))), "b = 1");
  EXPECT_EQ(client.FindPublicVariableEventHandler(RString("third")), nullptr);
  session.client = nullptr;
}

TEST_F(ScriptLaunchTest, WithoutAClientNothingIsStored) {
  NetworkClient unused;
  lines.lines.clear();
  EXPECT_EQ(Eval("\"myVar\" addPublicVariableEventHandler {a = 1}").GetData(), nullptr);
  EXPECT_EQ(state->GetError(), EvalOK);
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_EQ(unused.GetPublicVariableEventHandlerCount(), 0);
}

TEST_F(ScriptLaunchTest, AHandlerThatIsNotCodeIsReportedAndNotStored) {
  NetworkClient client;
  session.client = &client;
  Eval("\"myVar\" addPublicVariableEventHandler {a = 1}");
  lines.lines.clear();
  (void)AddPublicVariableEventHandler(state.get(), GameValue("myVar"), GameValue("a = 2"));
  (void)AddPublicVariableEventHandler(state.get(), GameValue("fresh"), GameValue(1.0f));
  EXPECT_EQ(lines.Count("error: lib/Network/networkClient(0) : Assertion failed 'code.GetType() == GameCode'"), 2);
  // The earlier handler stays; the new name gets none.
  EXPECT_EQ(client.GetPublicVariableEventHandlerCount(), 1);
  EXPECT_EQ(HandlerText(client.FindPublicVariableEventHandler(RString("myVar"))), "a = 1");
  EXPECT_EQ(client.FindPublicVariableEventHandler(RString("fresh")), nullptr);
  session.client = nullptr;
}

// ---- the rows ----

TEST_F(ScriptLaunchTest, ExecBindsBelowPlus) {
  Write("mission/a.zxs", "ran = 1");
  Eval("[] exec \"a\" + \".zxs\"");
  EXPECT_EQ(state->GetError(), EvalOK);
  ASSERT_EQ(world.GetScriptCount(), 1);
  EXPECT_STREQ(static_cast<Script *>(world.GetScript(0))->GetName().Data(), "a.zxs");
  Step();
  EXPECT_EQ(Get("ran").GetScalar(), 1.0f);
}

TEST_F(ScriptLaunchTest, BothExecVMRowsRun) {
  Write("mission/s.zxf", "n = n + 1");
  ns->VarSet("n", GameValue(0.0f));
  EXPECT_TRUE(Eval("execVM \"s.zxf\"").GetType() == GameScript);
  EXPECT_TRUE(Eval("[] execVM \"s.zxf\"").GetType() == GameScript);
  Step();
  EXPECT_EQ(Get("n").GetScalar(), 2.0f);
}

} // namespace scriptlaunchtest

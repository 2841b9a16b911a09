// Script debugging with a fake debug engine: breakpoints, stepping, frame
// views and watches, and the debug state changes. The engine answers the
// way a debugger library would: it pauses the script on each report and
// posts its next command as a main-thread task.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "El/Common/debugEngine.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "Es/Platform/mainThreadTasks.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Runs small scripts in a ScriptVM against an engine that records every stop and then plays back
// prepared commands. A report from the script reaches Stopped, which notes the position, lets the
// test inspect the frame, pauses the script and posts the next command. That command steps or
// resumes the script, so one Simulate call can pass through several stops. The fixture writes each
// script to a temporary file, since breakpoints are set by file name and line. Breakpoints and
// commands must be in place before Simulate, and lines count from 0 throughout.
struct Stop {
  int breakpoint; // 0 for a finished step
  int line;       // from 0
  int depth;      // call-stack index of the frame
};

class FakeEngine : public DebugEngineFunctions {
public:
  using Command = std::function<void(IDebugScript *)>;

  void BreakpointHit(IDebugScript *script, int32_t id) override { Stopped(script, id); }
  void StepDone(IDebugScript *script) override { Stopped(script, 0); }

  // A plain pointer that Load sets; it does not keep the script alive. While it is null, stops are
  // recorded with depth -1.
  ScriptVM *vm = nullptr;
  std::vector<Stop> stops;
  // What the debugger does at each stop; it resumes once they are used up.
  std::deque<Command> commands;
  // Called from inside the report, before the script is paused, so it sees the variables as they
  // are at the stop.
  std::function<void(IDebugScope *)> inspect;

private:
  void Stopped(IDebugScript *script, int id) {
    IDebugScope *scope = script->GetCurrentScope();
    char file[512];
    int line = -1;
    if (scope) scope->GetDocumentPos(file, sizeof file, line);
    // The size minus one is the index of the innermost frame, so code at the top level of a script
    // has depth 0.
    stops.push_back({id, line, vm ? vm->GetContext().GetCallStackSize() - 1 : -1});
    if (inspect && scope) inspect(scope);
    // The pause must come before the command is posted, because stepping and resuming expect a
    // script that is entered or broken, not a running one.
    script->RunScript(false);
    // The command is copied out of the queue, since pop_front destroys the original before the
    // task runs.
    Command next = commands.empty() ? Command([](IDebugScript *s) { s->RunScript(true); }) : commands.front();
    if (!commands.empty()) commands.pop_front();
    // The command runs later as a task of its own, not nested in the report. The lambda holds its
    // own copy of the command but only a bare script pointer, so the script has to live until the
    // task has run.
    Platform::PostMainThreadTask([script, next] { next(script); });
  }
};

class ScriptDebugTest : public ::testing::Test {
protected:
  void SetUp() override {
    // This has to be set before the GameState is made, or the new state would lack the core
    // commands.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    _state = std::make_unique<GameState>();
    // The default namespace is shared by all tests, so it is cleared here and in TearDown; a
    // leftover global could satisfy a check by accident.
    GetDefaultNamespace()->Clear();
    _previous = InstallDebugEngineFunctions(&_engine);
  }
  void TearDown() override {
    InstallDebugEngineFunctions(_previous);
    GetDefaultNamespace()->Clear();
  }
  Ref<ScriptVM> Load(const std::string &text) {
    // Every load writes to the same file name, so _file always names the script loaded last.
    _file = _dir.Write("debugged.zxs", text);
    Ref<ScriptVM> vm = new ScriptVM(*_state, _file.c_str(), GameValue(), nullptr);
    _engine.vm = vm.GetRef();
    return vm;
  }
  static float Global(const char *name) {
    GameValue value;
    GetDefaultNamespace()->VarGet(name, value);
    // A variable that was never set leaves the value null, which reads as 0. Tests use this to
    // tell that a line has not run yet.
    return value.GetScalar();
  }

  testsupport::DebugCapture _log;
  testsupport::TempDir _dir;
  std::unique_ptr<GameState> _state;
  FakeEngine _engine;
  DebugEngineFunctions *_previous = nullptr;
  std::string _file;
};

TEST_F(ScriptDebugTest, BreakpointLandsOnItsLineAndIsReported) {
  Ref<ScriptVM> vm = Load("a = 1;\nb = 2;\nc = 3;\nd = 4;\n");
  EXPECT_TRUE(vm->IsRunning());
  vm->SetBreakpoint(_file.c_str(), 2, 7, true);
  EXPECT_TRUE(_log.Has("Breakpoint 7 set."));
  _engine.inspect = [](IDebugScope *scope) {
    EXPECT_EQ(Global("b"), 2.0f);
    EXPECT_EQ(Global("c"), 0.0f);
  };
  EXPECT_TRUE(vm->Simulate(0, 1.0f));
  ASSERT_EQ(_engine.stops.size(), 1u);
  EXPECT_EQ(_engine.stops[0].breakpoint, 7);
  EXPECT_EQ(_engine.stops[0].line, 2);
  EXPECT_EQ(Global("d"), 4.0f);
}

TEST_F(ScriptDebugTest, BreakpointAddedWhileRunningReachesOldAndNewItems) {
  Ref<ScriptVM> vm = Load("waitUntil {go};\ny = 1;\nfor \"_i\" from 1 to 2 do {\n  x = _i;\n};\n");
  // Without go the script waits on its first line and Simulate returns false. The breakpoints are
  // therefore set on a script that has started but has not yet entered the loop body.
  EXPECT_FALSE(vm->Simulate(0, 1.0f));
  vm->SetBreakpoint(_file.c_str(), 1, 1, true);
  vm->SetBreakpoint(_file.c_str(), 3, 2, true);
  GetDefaultNamespace()->VarSet("go", GameValue(true));
  EXPECT_TRUE(vm->Simulate(0, 1.0f));
  std::vector<int> hits;
  for (const Stop &stop : _engine.stops) hits.push_back(stop.breakpoint);
  // Breakpoint 1 is passed once, and breakpoint 2 once for each of the two rounds of the loop.
  EXPECT_EQ(hits, (std::vector<int>{1, 2, 2}));

  // A disabled or removed breakpoint is not reported.
  _engine.stops.clear();
  vm = Load("a = 1;\nb = 2;\n");
  vm->SetBreakpoint(_file.c_str(), 0, 3, false);
  vm->SetBreakpoint(_file.c_str(), 1, 4, true);
  // Removal goes by the id given in SetBreakpoint, not by the line.
  vm->RemoveBreakpoint(4);
  EXPECT_TRUE(vm->Simulate(0, 1.0f));
  EXPECT_TRUE(_engine.stops.empty());
}

TEST_F(ScriptDebugTest, StepOverAndStepOutKeepToTheirDepth) {
  Ref<ScriptVM> vm = Load("a = 1;\n"
                          "if (true) then {\n"
                          "  if (true) then {\n"
                          "    if (true) then {\n"
                          "      b = 1;\n"
                          "      call {c = 1; d = 1};\n"
                          "      e = 1;\n"
                          "    };\n"
                          "    f = 1;\n"
                          "  };\n"
                          "};\n");
  vm->SetBreakpoint(_file.c_str(), 4, 1, true);
  // The first command steps over and the second steps out. The third stop finds the queue empty,
  // and the script runs to its end.
  _engine.commands = {[](IDebugScript *s) { s->Step(1, 0); }, [](IDebugScript *s) { s->Step(2, 0); }};
  EXPECT_TRUE(vm->Simulate(0, 1.0f));
  ASSERT_EQ(_engine.stops.size(), 3u);
  EXPECT_EQ(_engine.stops[0].depth, 3);
  // Over: the next statement of the same frame, not the called body.
  EXPECT_EQ(_engine.stops[1].breakpoint, 0);
  EXPECT_EQ(_engine.stops[1].line, 5);
  EXPECT_LE(_engine.stops[1].depth, 3);
  // Out: the next statement once the frame is left.
  EXPECT_EQ(_engine.stops[2].line, 8);
  EXPECT_LE(_engine.stops[2].depth, 2);
}

TEST_F(ScriptDebugTest, StepUnits) {
  struct Case {
    int unit;
    int nextLine;
  } cases[] = {{2, 0}, {0, 1}};
  for (const Case &c : cases) {
    _engine.stops.clear();
    Ref<ScriptVM> vm = Load("a = 1 + 2 + 3;\nb = 1;\n");
    vm->SetBreakpoint(_file.c_str(), 0, 1, true);
    const int unit = c.unit;
    _engine.commands = {[unit](IDebugScript *s) { s->Step(0, unit); }};
    EXPECT_TRUE(vm->Simulate(0, 1.0f));
    ASSERT_GE(_engine.stops.size(), 2u) << c.unit;
    EXPECT_EQ(_engine.stops[0].line, 0);
    EXPECT_EQ(_engine.stops[1].line, c.nextLine) << c.unit;
  }
}

TEST_F(ScriptDebugTest, FrameViewsAndWatches) {
  Ref<ScriptVM> vm = Load("_local = 4;\nb = 2;\n");
  vm->SetBreakpoint(_file.c_str(), 1, 1, true);
  _engine.inspect = [this](IDebugScope *scope) {
    char file[512];
    int line = -1;
    EXPECT_EQ(scope->GetDocumentPos(file, sizeof file, line), 1);
    EXPECT_EQ(std::string(file), _file);
    EXPECT_GE(scope->NVariables(), 2); // _local and _this
    const IDebugVariable *vars[8];
    // The array has room for eight, but the count passed is 1, and no more than that may be filled
    // in.
    EXPECT_EQ(scope->GetVariables(vars, 1), 1);
    // A watch reads locals; globals it assigns stay out of the script's namespace.
    IDebugValue *assigned = scope->Evaluate("g = 5");
    if (assigned) assigned->Release();
    IDebugValue *value = scope->Evaluate("_local + 5");
    ASSERT_NE(value, nullptr);
    char text[64];
    value->GetValueText(0, text, sizeof text);
    // _local is 4 in the paused frame, so the watch gives 9. The value is the caller's to release.
    EXPECT_EQ(std::string(text), "9");
    value->Release();
    GameValue g;
    EXPECT_FALSE(GetDefaultNamespace()->VarGet("g", g));
  };
  EXPECT_TRUE(vm->Simulate(0, 1.0f));
  ASSERT_EQ(_engine.stops.size(), 1u);

  // A frame whose last instruction is on line 1 gives 0.
  Ref<ScriptVM> first = Load("waitUntil {false};\n");
  // The condition never becomes true, so the script stays unfinished and its frame can still be
  // queried after Simulate returns.
  EXPECT_FALSE(first->Simulate(0, 1.0f));
  char file[512];
  int line = -1;
  EXPECT_EQ(first->GetContext().GetItem(0)->GetDocumentPos(file, sizeof file, line), 0);
  EXPECT_EQ(line, 0);
}

TEST_F(ScriptDebugTest, StateChangesFromTheWrongStateAreLoggedAndMade) {
  InstallDebugEngineFunctions(_previous); // no debugger: scripts start at once
  Ref<ScriptVM> vm = Load("a = 1;\n");
  EXPECT_TRUE(vm->IsRunning());
  struct Case {
    std::function<void(ScriptVM &)> change;
    const char *condition;
    DebugState after;
  } cases[] = {
      {[](ScriptVM &s) { s.AttachScript(); }, "_context.GetDebugState() == DSNone", DSAttached},
      {[](ScriptVM &s) { s.RunScript(false); }, "_context.GetDebugState() == DSRunning", DSBreaked},
      {[](ScriptVM &s) { s.EnterScript(); }, "_context.GetDebugState() == DSAttached", DSEntered},
      {[](ScriptVM &s) { s.RunScript(true); }, nullptr, DSRunning},
      {[](ScriptVM &s) { s.RunScript(true); },
       "_context.GetDebugState() == DSEntered || _context.GetDebugState() == DSBreaked", DSRunning},
      {[](ScriptVM &s) { s.Step(1, 0); }, "state == DSEntered || state == DSBreaked", DSStepRequested},
  };
  vm->GetContext()._debugState = DSRunning;
  // The order of the cases matters, as each starts from the state the one before it left.
  // Attaching a running script gives DSAttached, which is then the wrong state for
  // RunScript(false), and so on. Only the fourth case, resuming from DSEntered, is a proper change
  // and must log nothing.
  for (const Case &c : cases) {
    _log.Clear();
    c.change(*vm);
    if (c.condition) {
      EXPECT_TRUE(_log.Has(std::string("El/Evaluator/scriptVM(")) && _log.Has(c.condition)) << c.condition;
    } else {
      EXPECT_EQ(_log.Text().find("Assertion failed"), std::string::npos);
    }
    // A failed check is only logged; the requested state is entered all the same.
    EXPECT_EQ(vm->GetContext().GetDebugState(), c.after);
  }
  InstallDebugEngineFunctions(&_engine);
}

} // namespace

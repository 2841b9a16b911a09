// Script VMs: files and code values run slice by slice, their names, their
// argument, preprocessed files, and a VM saved and resumed elsewhere.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "El/QStream/qstream.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// The slice clock: frozen unless a test moves it.
double GFakeNow = 0;
double GFakeStep = 0; // added after each reading
// The reading is returned before the step is added, so with a step of 0.001 successive calls give
// 0, 0.001 and 0.002.
double FakeClock() {
  double now = GFakeNow;
  GFakeNow += GFakeStep;
  return now;
}

// Points the global script clock at FakeClock for the length of a test and gives the test its own
// evaluator. Script globals live in the default namespace, which is not part of that evaluator, so
// it is emptied both before and after the test.
class ScriptVMTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    _state = std::make_unique<GameState>();
    GetDefaultNamespace()->Clear();
    _clock = GScriptVMClock;
    GScriptVMClock = &FakeClock;
    GFakeNow = 0;
    GFakeStep = 0;
  }
  void TearDown() override {
    GScriptVMClock = _clock;
    // Undoes the hook that the preprocessing test installs, so later tests start from the base
    // functions.
    GScriptVMPreprocessorFunctions = BasePreprocessorFunctions();
    GetDefaultNamespace()->Clear();
  }
  // A variable that was not set leaves the value without data, and the tests rely on that reading
  // as 0: a 0 here shows that the assigning statement has not run.
  static float Global(const char *name) {
    GameValue value;
    GetDefaultNamespace()->VarGet(name, value);
    return value.GetScalar();
  }
  static std::string GlobalText(const char *name) {
    GameValue value;
    GetDefaultNamespace()->VarGet(name, value);
    return value.GetData() ? std::string(value.GetText()) : "<none>";
  }
  // Each call rewrites the same script.zxs, so a second VM in a test replaces the file of the
  // first. The path stays in _file for the checks on names and log lines.
  Ref<ScriptVM> FromFile(const std::string &text, const GameValue *argument = nullptr) {
    _file = _dir.Write("script.zxs", text);
    if (argument) return new ScriptVM(*_state, _file.c_str(), *argument, nullptr);
    return new ScriptVM(*_state, _file.c_str(), nullptr);
  }

  testsupport::DebugCapture _log;
  testsupport::TempDir _dir;
  std::unique_ptr<GameState> _state;
  std::string _file;
  ScriptVMClock _clock = nullptr;
};

TEST_F(ScriptVMTest, MissingFileFinishesAtOnce) {
  Ref<ScriptVM> vm = new ScriptVM(*_state, (_dir / "absent.zxs").c_str(), nullptr);
  EXPECT_TRUE(_log.Has("ScriptVM file " + (_dir / "absent.zxs") + " does not exists!"));
  // True means the VM is done. With no script to run, the first slice already reports the end.
  EXPECT_TRUE(vm->Simulate(0, 0.003f));
}

TEST_F(ScriptVMTest, SlicesEndAtTheRightPlaces) {
  Ref<ScriptVM> one = FromFile("done = 1");
  EXPECT_TRUE(one->Simulate(0, 0.003f));
  EXPECT_EQ(Global("done"), 1.0f);

  // A false condition suspends each slice although the clock stands still.
  Ref<ScriptVM> waiting = FromFile("waitUntil {false}; after = 1");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(waiting->Simulate(0, 0.003f));
  EXPECT_EQ(Global("after"), 0.0f);

  // An endless loop suspends after its pass limit.
  Ref<ScriptVM> loop = FromFile("_n = 0; while {true} do {_n = _n + 1; passes = _n}");
  EXPECT_FALSE(loop->Simulate(0, 0.003f));
  // The local _n survives the suspension, so the second slice carries on from 10000 to 20000
  // instead of starting the script again.
  EXPECT_EQ(Global("passes"), 10000.0f);
  EXPECT_FALSE(loop->Simulate(0, 0.003f));
  EXPECT_EQ(Global("passes"), 20000.0f);
}

TEST_F(ScriptVMTest, TimeIsUpAtAStatementBoundary) {
  GFakeStep = 0.001;
  Ref<ScriptVM> vm = FromFile("a = 1; b = 2; c = 3; d = 4; e = 5; f = 6");
  // Each clock reading uses up 1 ms of the 3 ms allowed. The test does not fix the statement at
  // which the slice ends, just that the first has run and the last has not.
  EXPECT_FALSE(vm->Simulate(0, 0.003f));
  EXPECT_EQ(Global("a"), 1.0f);
  EXPECT_EQ(Global("f"), 0.0f);
}

TEST_F(ScriptVMTest, OverlongSliceIsLogged) {
  // The first reading starts the slice; every later one is 5 ms on.
  GFakeStep = 0.005;
  Ref<ScriptVM> vm = FromFile("a = 1;\nb = 2");
  GFakeNow = 0;
  GFakeStep = 0;
  struct LateClock {
    static double Read() {
      static int calls = 0;
      // The first call marks the start at 0 and later ones read 0.005 s, which gives the 5.0 ms in
      // the log against the 0.003 s allowed.
      return calls++ == 0 ? 0.0 : 0.005;
    }
  };
  GScriptVMClock = &LateClock::Read;
  EXPECT_FALSE(vm->Simulate(0, 0.003f));
  EXPECT_TRUE(_log.Has("Script " + _file + " took 5.0 ms (3.0 ms allowed)")) << _log.Text();
  EXPECT_TRUE(_log.Has("  (last instruction at " + _file + ":1)")) << _log.Text();
}

TEST_F(ScriptVMTest, NamesAndArgument) {
  GameValue code = _state->Evaluate("{seen = _this; scriptName \"named\"; waitUntil {false}}");
  Ref<ScriptVM> spawned = new ScriptVM(*_state, *static_cast<GameDataCode *>(code.GetData()), GameValue(7.0f),
                                       nullptr);
  EXPECT_EQ(std::string(spawned->GetDisplayName()), "<spawn>");
  // The scriptName command takes effect as the script runs, so the display name is still <spawn>
  // before this slice. The false condition then keeps the VM from finishing.
  EXPECT_FALSE(spawned->Simulate(0, 0.003f));
  EXPECT_EQ(std::string(spawned->GetDisplayName()), "named");
  EXPECT_EQ(Global("seen"), 7.0f);

  // Without an argument "_this" reads as nil.
  GameValue bare = _state->Evaluate("{other = _this; after = 1}");
  Ref<ScriptVM> none = new ScriptVM(*_state, *static_cast<GameDataCode *>(bare.GetData()), GameValue(), nullptr);
  // Reading a nil "_this" must not stop the script: the statement after it still runs, and the log
  // stays free of errors.
  EXPECT_TRUE(none->Simulate(0, 0.003f));
  EXPECT_EQ(GlobalText("other"), "<none>");
  EXPECT_EQ(Global("after"), 1.0f);
  EXPECT_TRUE(_log.Text().find("Error") == std::string::npos) << _log.Text();

  // A file VM is named by its file; with an argument "_this" reads it.
  GameValue word("word");
  Ref<ScriptVM> file = FromFile("other = _this", &word);
  EXPECT_EQ(std::string(file->GetDisplayName()), _file);
  EXPECT_TRUE(file->Simulate(0, 0.003f));
  EXPECT_EQ(GlobalText("other"), "\"word\"");
}

TEST_F(ScriptVMTest, PreprocessedFilesAndCompileErrors) {
  // The hook has to be in place before the VM is constructed, because the file is preprocessed and
  // compiled there: the errors below are in the log before any slice runs.
  GScriptVMPreprocessorFunctions = CPreprocessorHook();
  _dir.Write("parts.hpp", "#define START 40\n");
  Ref<ScriptVM> vm = FromFile("#include \"parts.hpp\"\n// a comment\nvalue = START + 2");
  EXPECT_TRUE(vm->Simulate(0, 0.003f));
  // START comes from the included file, so 40 + 2 gives 42. The comment line in the script has no
  // effect on the result.
  EXPECT_EQ(Global("value"), 42.0f);

  _dir.Write("broken.hpp", "ok = 1;\nbad = (1 + ;\n");
  Ref<ScriptVM> broken = FromFile("ran = 1;\n#include \"broken.hpp\"\n");
  EXPECT_TRUE(_log.Has("broken.hpp")) << _log.Text();
  EXPECT_TRUE(_log.Has("File " + (_dir / "broken.hpp") + ", line 2")) << _log.Text();
  // One compile error discards the whole script: the VM finishes at once and even the correct
  // first statement has not run.
  EXPECT_TRUE(broken->Simulate(0, 0.003f));
  EXPECT_EQ(Global("ran"), 0.0f);
}

TEST_F(ScriptVMTest, SavedVMResumesInAFreshEvaluator) {
  Ref<ScriptVM> vm = FromFile("g = false; waitUntil {g}; done = 1;");
  ASSERT_FALSE(vm->Simulate(0, 0.003f));
  ParamArchiveSave save(1, _state.get());
  ASSERT_EQ(vm->Serialize(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  // The VM is released while its evaluator still exists; the next line destroys that evaluator.
  vm = nullptr;
  _state = std::make_unique<GameState>();

  GameValue unused;
  // The VM to load into starts from empty code, so whatever it runs later must have come from the
  // archive.
  Ref<ScriptVM> loaded = new ScriptVM(*_state, *static_cast<GameDataCode *>(_state->Evaluate("{}").GetData()),
                                      unused, nullptr);
  // The load runs with the default namespace as the current one, and the earlier namespace is put
  // back afterwards.
  Ref<GameDataNamespace> old = _state->SetCurrentNamespace(GetDefaultNamespace());
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad load(in, _state.get());
  ASSERT_EQ(loaded->Serialize(load), LSOK);
  // Loading takes two passes over the same archive and the same object, and both have to succeed.
  load.SetPass(2);
  ASSERT_EQ(loaded->Serialize(load), LSOK);
  _state->SetCurrentNamespace(old);

  // The script was saved while waiting for g. Setting g from outside lets the loaded VM pass the
  // wait and reach the last statement, which shows that its position was restored too.
  GetDefaultNamespace()->VarSet("g", GameValue(true));
  EXPECT_TRUE(loaded->Simulate(0, 0.003f));
  EXPECT_EQ(Global("done"), 1.0f);
}

} // namespace

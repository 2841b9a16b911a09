// The scripts the world holds: the per-frame step (waits, budget, VM slice,
// purge of finished entries, entries added during the walk, a step reached
// again from inside a script), the run-now additions, the mission state
// machines by identity, the player-script slot and the termination of a
// listed script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Common/debugEngine.hpp"
#include "El/Common/perfLog.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Commands/lineScript.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace worldscriptstest {

using gamevaluetest::ScriptValueScope;

// The high-resolution clock of the step: the first reading gives start,
// every later one start + spent.
double GClockStart = 0, GClockSpent = 0;
// Step() sets this to 0, so the first reading in each step gives the start time. A test can also
// read it to see whether the step looked at the clock.
int GClockReads = 0;
// With start 0 and spent 0.001 the readings are 0, 0.001, 0.001 and so on: time passes once per
// step and then stands still, which makes the budget arithmetic exact.
double StepClock() { return GClockReads++ == 0 ? GClockStart : GClockStart + GClockSpent; }

// A VM that records the slices it is given and finishes when told.
class RecordingVM : public ScriptVM {
public:
  using ScriptVM::ScriptVM;
  // Runs no code. It notes the time limit it was given and returns the finish flag, where true
  // tells the world that the entry is done.
  bool Simulate(float, float timeLimit) override {
    slices.push_back(timeLimit);
    return finish;
  }
  std::vector<float> slices;
  bool finish = false;
};

// A mission machine that reports finished when told and says when it goes.
class TestMachine : public FSMScriptedMission {
public:
  // The flag pointer may be null when a test does not care about deletion. When given, it must
  // outlive the machine, which writes to it from its destructor.
  TestMachine(bool *gone, bool finish)
      : FSMScriptedMission(new FSMScriptedType, nullptr, nullptr), _gone(gone), _finish(finish) {}
  ~TestMachine() override {
    if (_gone) *_gone = true;
  }
  // Also checks that the world passes the machine's own context and not some other pointer.
  bool Update(void *context) override {
    ++updates;
    EXPECT_EQ(context, FSMScriptedMission::GetContext());
    return _finish;
  }
  int updates = 0;

private:
  bool *_gone;
  bool _finish;
};

class NoticeHook : public DebugEngineFunctions {
public:
  void ScriptTerminated(IDebugScript *) override { ++terminated; }
  int terminated = 0;
};

// Commands the fixture's scripts call: "reenter" steps the world's scripts
// from inside a script, "addVM" lists the prepared VM, "terminate" ends the
// prepared line script through the world.
Ref<ScriptVM> GPreparedVM;
// Held in globals because a command gets just the GameState and cannot reach the fixture. TearDown
// clears both so that neither outlives the test.
Ref<Script> GPreparedScript;
GameValue TestReenter(GameState *) {
  GWorld->SimulateScripts(0, 0.003f);
  return GameValue();
}
GameValue TestAddVM(GameState *) {
  GWorld->AddScriptVM(GPreparedVM, false);
  return GameValue();
}
GameValue TestTerminate(GameState *) {
  GWorld->TerminateScript(GPreparedScript);
  return GameValue();
}

class WorldScriptsTest : public ::testing::Test {
protected:
  // Installs what the scripts depend on: a folder to load from, the commands they call, a variable
  // to wait on and a clock the test controls. Each replaced global is kept for TearDown.
  void SetUp() override {
    _previousFolder = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
    ScriptFolders() = ScriptFolderSettings{RString("mission\\"), RString(), RString()};
    Nular("exit", ScriptExit);
    Nular("reenter", TestReenter);
    Nular("addVM", TestAddVM);
    Nular("terminate", TestTerminate);
    UnaryCommandRow row;
    row._name = "goto";
    row._lowerName = "goto";
    row._operator = new UnaryOperator(ScriptGoto, GameNothing, GameString);
    scope.state->NewFunction(row);
    ns = scope.world->GetMissionNamespace();
    ns->Clear();
    // Scripts written with "@stop" wait at that line while this is false. It is what keeps an
    // entry listed over several steps until a test sets it to true.
    ns->VarSet("stop", GameValue(false));
    Glob().time = 0;
    _previousClock = GScriptVMClock;
    GScriptVMClock = &StepClock;
    GClockStart = GClockSpent = 0;
    _previousHook = InstallDebugEngineFunctions(&hook);
  }
  // The world lets go of its scripts first, while the hook and the clock are still in place. The
  // old current folder is restored here, before the member dir is destroyed.
  void TearDown() override {
    scope.world->Clear();
    GPreparedVM = nullptr;
    GPreparedScript = nullptr;
    InstallDebugEngineFunctions(_previousHook);
    GScriptVMClock = _previousClock;
    ScriptFolders() = ScriptFolderSettings();
    (void)Platform::SetCurrentFolder(_previousFolder);
  }

  void Nular(const char *name, NularFunction f) {
    NularCommandRow row;
    row._name = name;
    row._lowerName = LineLower(name);
    row._operator = new NularOperator(f, GameNothing);
    scope.state->NewNularOp(row);
  }
  // Lower() changes the string in place, so it works on a copy. Has() and Number() go through
  // here, so a test may write a variable's name in any case.
  static RString LineLower(const char *name) {
    RString lower(name);
    lower.Lower();
    return lower;
  }
  // The file is written before the Script is built, because the script is given the name and not
  // the text.
  Ref<Script> Line(const char *name, const std::string &text) {
    dir.Write(std::string("mission/") + name, text);
    return new Script(*scope.state, RString(name), GameValue(), ns, -1);
  }
  // Evaluating "{}" is a short way to get a code value for the constructor. The code is empty
  // because RecordingVM does not run it.
  Ref<RecordingVM> VM(bool finish = false) {
    GameValue code = scope.state->Evaluate("{}");
    Ref<RecordingVM> vm =
        new RecordingVM(*scope.state, *static_cast<GameDataCode *>(code.GetData()), GameValue(), nullptr);
    vm->finish = finish;
    return vm;
  }
  // The text must be a block in braces. Evaluating anything else gives a value that is not code,
  // and the unchecked cast would then be invalid.
  Ref<ScriptVM> Spawn(const char *text) {
    GameValue code = scope.state->Evaluate(text);
    return new ScriptVM(*scope.state, *static_cast<GameDataCode *>(code.GetData()), GameValue(), ns);
  }
  // True once the variable exists, whatever its value. Scripts set a variable after a given line
  // to show that they got past it.
  bool Has(const char *name) const {
    GameValue value;
    return ns->VarGet(LineLower(name), value);
  }
  // The result of the lookup is not checked, so the variable must exist; the test that uses this
  // sets it first.
  float Number(const char *name) const {
    GameValue value;
    ns->VarGet(LineLower(name), value);
    return value.GetScalar();
  }
  // Tests step the world through here so that the clock starts anew; calling SimulateScripts
  // directly would continue from the last reading.
  void Step(float deltaT, float budget) {
    GClockReads = 0;
    scope.world->SimulateScripts(deltaT, budget);
  }

  // Declared before scope, so it is destroyed after it: the script files stay until the world and
  // the evaluator are gone.
  testsupport::TempDir dir;
  ScriptValueScope scope;
  GameDataNamespace *ns = nullptr;
  NoticeHook hook;

private:
  std::string _previousFolder;
  ScriptVMClock _previousClock = nullptr;
  DebugEngineFunctions *_previousHook = nullptr;
};

TEST_F(WorldScriptsTest, EmptyListsOnlyOpenTheScope) {
  Step(0.02f, 0.003f);
  EXPECT_EQ(GClockReads, 0) << "no time stamp, no order list";
  EXPECT_GE(GTimingCounters().Find("siScr"), 0) << "the scope is registered";
}

// Even a budget of 0 lets one script run. The step adds 0.05 to each wait, giving 0.35, 0.15 and
// 0.25, so a runs and drops to 0. On the next step b has 0.2 and c 0.3, so c runs.
TEST_F(WorldScriptsTest, BudgetOfZeroRunsOnlyTheLongestWaiting) {
  World &world = *scope.world;
  world.AddScript(Line("a.zxs", "a = 1\n@stop"), false);
  world.AddScript(Line("b.zxs", "b = 1\n@stop"), false);
  world.AddScript(Line("c.zxs", "c = 1\n@stop"), false);
  world.SetScriptWait(0, 0.3f);
  world.SetScriptWait(1, 0.1f);
  world.SetScriptWait(2, 0.2f);
  Step(0.05f, 0);
  EXPECT_TRUE(Has("a"));
  EXPECT_FALSE(Has("b"));
  EXPECT_FALSE(Has("c"));
  EXPECT_FLOAT_EQ(world.GetScriptWait(0), 0);
  EXPECT_FLOAT_EQ(world.GetScriptWait(1), 0.15f);
  EXPECT_FLOAT_EQ(world.GetScriptWait(2), 0.25f);
  // The next frame the one that waited longest runs.
  Step(0.05f, 0);
  EXPECT_TRUE(Has("c"));
  EXPECT_FALSE(Has("b"));
}

TEST_F(WorldScriptsTest, EveryVMOfAStepGetsTheSliceLeftBeforeTheFirstRun) {
  struct Case {
    double spent;
    float slice;
  };
  // A budget of 0.003 with 0.001 spent leaves 0.002 for each VM. With 0.0028 spent just 0.0002
  // would be left, and the slice is raised to its lower bound of 0.0005.
  for (const Case &c : {Case{0.001, 0.002f}, Case{0.0028, 0.0005f}}) {
    SCOPED_TRACE(c.spent);
    World &world = *scope.world;
    Ref<RecordingVM> first = VM(), second = VM(), third = VM();
    for (RecordingVM *vm : {first.GetRef(), second.GetRef(), third.GetRef()}) world.AddScriptVM(vm, false);
    GClockSpent = c.spent;
    Step(0.02f, 0.003f);
    for (RecordingVM *vm : {first.GetRef(), second.GetRef(), third.GetRef()}) {
      ASSERT_EQ(vm->slices.size(), 1u);
      EXPECT_FLOAT_EQ(vm->slices[0], c.slice);
    }
    // Removes this case's three VMs, which report unfinished and would otherwise still be listed
    // in the next one.
    world.Clear();
  }
}

// Nulling keeps the list's length and indices steady during the walk; the following step removes
// the empty entries before it runs anything.
TEST_F(WorldScriptsTest, FinishedEntriesStayNulledUntilTheNextStep) {
  World &world = *scope.world;
  world.AddScript(Line("done.zxs", "x = 1"), false);
  Ref<RecordingVM> vm = VM(true);
  world.AddScriptVM(vm, false);
  Step(0.02f, 1.0f);
  EXPECT_TRUE(Has("x"));
  ASSERT_EQ(world.GetScriptCount(), 1);
  EXPECT_EQ(world.GetScript(0), nullptr);
  ASSERT_EQ(world.GetScriptVMCount(), 1);
  EXPECT_EQ(world.GetScriptVM(0), nullptr);
  // The one reference left is the test's own.
  EXPECT_EQ(vm->RefCounter(), 1) << "the list's reference is released";
  Step(0.02f, 1.0f);
  EXPECT_EQ(world.GetScriptCount(), 0);
  EXPECT_EQ(world.GetScriptVMCount(), 0);
  EXPECT_EQ(vm->slices.size(), 1u);
}

TEST_F(WorldScriptsTest, RunNowEntriesThatEndAtOnceAreNotKept) {
  World &world = *scope.world;
  world.AddScriptVM(Spawn("{quick = 1}"), true);
  EXPECT_EQ(world.GetScriptVMCount(), 0);
  EXPECT_TRUE(Has("quick"));
  // The wait holds this one, so it could not end in its immediate run and has to be listed.
  world.AddScriptVM(Spawn("{waitUntil {stop}; slow = 1}"), true);
  EXPECT_EQ(world.GetScriptVMCount(), 1);

  world.AddScript(Line("once.zxs", "once = 1"), true);
  EXPECT_TRUE(Has("once"));
  EXPECT_EQ(world.GetScriptCount(), 0);
  world.AddScript(Line("held.zxs", "@stop\nheld = 1"), true);
  EXPECT_EQ(world.GetScriptCount(), 1);

  // Both held entries finish in the next step, but that step just nulls them. The counts reach 0
  // in the step after.
  ns->VarSet("stop", GameValue(true));
  Step(0.02f, 1.0f);
  EXPECT_TRUE(Has("slow"));
  EXPECT_TRUE(Has("held"));
  Step(0.02f, 1.0f);
  EXPECT_EQ(world.GetScriptVMCount(), 0);
  EXPECT_EQ(world.GetScriptCount(), 0);
}

TEST_F(WorldScriptsTest, MoreEntriesThanTheLocalOrderListAllRun) {
  World &world = *scope.world;
  std::vector<Ref<RecordingVM>> vms;
  for (int i = 0; i < 200; ++i) {
    vms.push_back(VM());
    world.AddScriptVM(vms.back(), false);
  }
  // One run per frame at a budget of 0: the waits grow, so none starves.
  for (int frame = 0; frame < 200; ++frame) Step(0.01f, 0);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(vms[i]->slices.size(), 1u) << i;
  Step(0.01f, 1.0f);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(vms[i]->slices.size(), 2u) << i;
}

TEST_F(WorldScriptsTest, EntriesAddedDuringTheWalkFirstRunNextStep) {
  World &world = *scope.world;
  Ref<RecordingVM> added = VM();
  GPreparedVM = added;
  world.AddScript(Line("spawner.zxs", "addVM\n@stop"), false);
  Step(0.02f, 1.0f);
  // The VM is listed as soon as the command adds it, yet gets no slice in that step, as the walk
  // does not pick up entries added after it began.
  ASSERT_EQ(world.GetScriptVMCount(), 1);
  EXPECT_TRUE(added->slices.empty());
  Step(0.02f, 1.0f);
  EXPECT_EQ(added->slices.size(), 1u);
}

TEST_F(WorldScriptsTest, FinishedMachineIsDeletedInItsRun) {
  World &world = *scope.world;
  bool finishedGone = false, runningGone = false;
  // The world takes ownership of these raw pointers. After the first step finished is dangling and
  // must not be used; running stays valid until Clear().
  auto *finished = new TestMachine(&finishedGone, true);
  auto *running = new TestMachine(&runningGone, false);
  world.AddFSM(finished);
  world.AddFSM(running);
  Step(0.02f, 1.0f);
  EXPECT_TRUE(finishedGone);
  EXPECT_FALSE(runningGone);
  // The machine is already deleted but its entry remains as null, so the count drops to 1 one step
  // later.
  EXPECT_EQ(world.GetFSMCount(), 2);
  EXPECT_EQ(world.GetFSMAt(0), nullptr);
  Step(0.02f, 1.0f);
  EXPECT_EQ(world.GetFSMCount(), 1);
  EXPECT_EQ(running->updates, 2);
  world.Clear();
  EXPECT_TRUE(runningGone) << "the list owns its machines";
}

TEST_F(WorldScriptsTest, MachinesAreFoundByPositiveIdentity) {
  World &world = *scope.world;
  auto *unnamed = new TestMachine(nullptr, false);
  auto *named = new TestMachine(nullptr, false);
  named->SetId(world.TakeNextFSMId());
  world.AddFSM(unnamed);
  world.AddFSM(named);
  EXPECT_EQ(named->GetId(), 1);
  // An unnamed machine is in the list, yet a lookup of 0 must not return it: identities start at
  // 1, and 0 or less finds nothing.
  EXPECT_EQ(world.GetFSM(0), nullptr);
  EXPECT_EQ(world.GetFSM(-3), nullptr);
  EXPECT_EQ(world.GetFSM(2), nullptr);
  EXPECT_EQ(world.GetFSM(1), named);
  EXPECT_EQ(world.TakeNextFSMId(), 2);
}

TEST_F(WorldScriptsTest, ASecondPlayerScriptExitsTheFirst) {
  World &world = *scope.world;
  // The script waits at "@stop". Being terminated sends it to "#exit", so exited is set while the
  // line between, never, is skipped.
  Ref<Script> first = Line("first.zxs", "@stop\nnever = 1\n#exit\nexited = 1");
  Ref<Script> second = Line("second.zxs", "@stop\nsecond = 1");
  world.TerminatePlayerScript(); // none: nothing happens
  world.StartScript(first);
  EXPECT_EQ(world.GetPlayerScript(), first);
  EXPECT_FALSE(Has("exited"));
  // Starting the second script ends the first at once, without a step in between.
  world.StartScript(second);
  EXPECT_TRUE(Has("exited"));
  EXPECT_FALSE(Has("never"));
  EXPECT_EQ(world.GetPlayerScript(), second);
  EXPECT_EQ(world.GetScriptCount(), 2);
  Step(0.02f, 1.0f);
  EXPECT_EQ(world.GetScript(0), nullptr) << "the first ended after its exit";
  EXPECT_EQ(world.GetScript(1), second);

  world.TerminatePlayerScript();
  EXPECT_EQ(world.GetPlayerScript(), nullptr);
  // The 2 includes the first script's nulled entry, as no step has run since to remove it.
  // Clearing the player slot does not touch the list.
  EXPECT_EQ(world.GetScriptCount(), 2) << "listed until it reports finished";
  world.TerminatePlayerScript();
}

TEST_F(WorldScriptsTest, TerminateScriptDeletesOnlyListedScripts) {
  World &world = *scope.world;
  Ref<Script> listed = Line("listed.zxs", "@stop");
  Ref<Script> unlisted = Line("unlisted.zxs", "@stop");
  world.AddScript(listed, false);
  // A script that is not in the list is ignored: no notice is sent and the count is unchanged.
  world.TerminateScript(unlisted);
  EXPECT_EQ(hook.terminated, 0);
  EXPECT_EQ(world.GetScriptCount(), 1);
  world.TerminateScript(listed);
  EXPECT_EQ(hook.terminated, 1);
  // No step is running here, so the entry is removed at once. During a step it would be nulled
  // instead, as the next test shows.
  EXPECT_EQ(world.GetScriptCount(), 0);
}

TEST_F(WorldScriptsTest, TerminateScriptDuringTheStepClearsTheEntry) {
  World &world = *scope.world;
  GPreparedScript = Line("victim.zxs", "@stop\nvictim = 1");
  world.AddScript(Line("killer.zxs", "terminate\n@stop"), false);
  world.AddScript(GPreparedScript, false);
  world.AddScript(Line("after.zxs", "after = 1\n@stop"), false);
  // The long wait puts the killer first in the order, so the victim is terminated before its turn
  // comes.
  world.SetScriptWait(0, 1.0f);
  Step(0.02f, 1.0f);
  EXPECT_EQ(hook.terminated, 1) << "the notice comes at once";
  ASSERT_EQ(world.GetScriptCount(), 3);
  EXPECT_EQ(world.GetScript(1), nullptr);
  EXPECT_TRUE(Has("after")) << "the walk's indices stayed valid";
  Step(0.02f, 1.0f);
  // The nulled entry is gone and the killer and the last script remain, both waiting at "@stop".
  EXPECT_EQ(world.GetScriptCount(), 2);
}

TEST_F(WorldScriptsTest, StepReachedFromInsideAScriptReturnsAtOnce) {
  World &world = *scope.world;
  ns->VarSet("c", GameValue(0.0f));
  world.AddScript(Line("ends.zxs", "a = 1"), false);
  world.AddScript(Line("reenters.zxs", "reenter\n@stop"), false);
  world.AddScript(Line("counts.zxs", "c = c + 1\n@stop"), false);
  // The falling waits fix the order: the ending script, the one that steps again, then the
  // counter. The first entry is thus already null when the inner call arrives, and a purge there
  // would shift the indices the outer walk still uses.
  world.SetScriptWait(0, 0.3f);
  world.SetScriptWait(1, 0.2f);
  world.SetScriptWait(2, 0.1f);
  Step(0.02f, 1.0f);
  // The inner call purged nothing under the walk and ran nothing again.
  ASSERT_EQ(world.GetScriptCount(), 3);
  EXPECT_EQ(world.GetScript(0), nullptr);
  EXPECT_FLOAT_EQ(Number("c"), 1.0f);
  EXPECT_FLOAT_EQ(world.GetScriptWait(2), 0);
  // An ordinary step afterwards purges as usual, so the refusal of the inner call did not outlast
  // the step it happened in.
  Step(0.02f, 1.0f);
  EXPECT_EQ(world.GetScriptCount(), 2);
}

} // namespace worldscriptstest

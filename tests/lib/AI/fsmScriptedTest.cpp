// State machines from FSM files: reading a definition, stepping a machine
// through its states and links, broken definitions, the shared bank, and
// the saved form of a running machine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/files.hpp"
#include "lib/AI/fsmScripted.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Two states: "s0" (its init sets _entered) with a link to "s1" whose
// condition holds and whose action sets _moved; "s1" final (its init sets
// _done). The extra text goes inside the class "FSM".
std::string TwoStateMachine(const std::string &extra = "", const std::string &initState = "s0") {
  // The text is cut in two so that initState can be put between the quotes; extra lands after the
  // closed class States. S1 is final and yet lists a link back to s0, which lets a test show that
  // reading drops the links of a final state.
  return R"(
class FSM {
  fsmName = "guard";
  initState = ")" + initState + R"(";
  finalStates[] = {"s1"};
  class States {
    class S0 {
      name = "s0";
      init = "_entered = 1";
      class Links { class Go { priority = 1; to = "s1"; condition = "true"; action = "_moved = 1"; }; };
    };
    class S1 {
      name = "s1";
      init = "_done = 1";
      class Links { class Back { priority = 1; to = "s0"; condition = "true"; action = ""; }; };
    };
  };
)" + extra + "\n};\n";
}

class FSMScriptedTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Only the hook is set, and only when it is empty, so a registration installed earlier by
    // other tests stays in place.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  }
  void SetUp() override { Glob().time = 0; }
  // A test may move the global clock, as the saving one does to 1000; putting it back keeps that
  // from reaching later tests.
  void TearDown() override { Glob().time = 0; }

  // A definition made in memory from a definition text.
  static Ref<FSMScriptedType> Definition(const std::string &text) {
    // Goes through Load with a parsed text, so neither the bank nor a file on disk takes part. The
    // type is filled before the local ParamFile is destroyed.
    ParamFile file;
    EXPECT_EQ(file.ParseText(text.c_str(), text.size(), "machine.fsm"), LSOK) << text;
    Ref<FSMScriptedType> type = new FSMScriptedType;
    type->Load(file);
    return type;
  }
  // The machine gets the default namespace, the same one the stepping test searches to show that
  // the machine's local variables did not end up there.
  static std::unique_ptr<FSMScripted> Machine(FSMScriptedType *type) {
    return std::make_unique<FSMScripted>(type, GetDefaultNamespace(), nullptr);
  }
  // Tells only whether the machine has the variable; its value is dropped.
  static bool Has(FSMScripted &machine, const char *name) {
    GameValue value;
    return machine.GetVars()->VarGet(name, value);
  }

  // Collects the reported lines over a whole test. A test that counts lines after several steps
  // clears it first.
  banktest::FrameLines lines;
};

// The working folder is a temporary folder while it lives.
class FsmWorkingFolder {
public:
  // Both members are built before the body runs, so the old folder is read before the switch and
  // the temporary one already exists.
  FsmWorkingFolder() : _previous(Platform::CurrentFolder()) { (void)Platform::SetCurrentFolder(dir.Path().string()); }
  // The body runs before dir is destroyed, so the process has left the folder by the time its
  // TempDir goes.
  ~FsmWorkingFolder() { (void)Platform::SetCurrentFolder(_previous); }
  testsupport::TempDir dir;

private:
  std::string _previous;
};

} // namespace

TEST_F(FSMScriptedTest, ReadingGivesStatesLinksInitialAndFinalStates) {
  Ref<FSMScriptedType> type = Definition(TwoStateMachine());
  ASSERT_TRUE(type->IsLoaded());
  EXPECT_STREQ(type->GetFSMName().Data(), "guard");
  ASSERT_EQ(type->NStates(), 2);
  EXPECT_EQ(type->GetInitState(), 0);
  const FSMScriptedState &s0 = type->GetState(0);
  EXPECT_STREQ(s0.name.Data(), "s0");
  ASSERT_EQ(s0.links.Size(), 1);
  // The link names its target as "s1"; reading turns that into the index 1, the position of S1
  // among the states.
  EXPECT_EQ(s0.links[0].target, 1);
  EXPECT_TRUE(type->GetState(1).final);
  EXPECT_EQ(type->GetState(1).links.Size(), 0) << "a final state gets no links, even when it lists some";
  EXPECT_EQ(lines.Count("error: fsmScripted(188) : Wrong init state"), 0);
}

TEST_F(FSMScriptedTest, ASecondLoadChangesNothing) {
  Ref<FSMScriptedType> type = Definition(TwoStateMachine());
  ParamFile other;
  const std::string empty = "class FSM {};\n";
  ASSERT_EQ(other.ParseText(empty.c_str(), empty.size(), "other.fsm"), LSOK);
  // The second text parses and has a class FSM without states or name. Had it been read, the count
  // of 2 and the name "guard" would be gone.
  type->Load(other);
  EXPECT_EQ(type->NStates(), 2);
  EXPECT_STREQ(type->GetFSMName().Data(), "guard");
}

TEST_F(FSMScriptedTest, StepsEnterTheInitialStateTakeTheLinkAndFinish) {
  Ref<FSMScriptedType> type = Definition(TwoStateMachine());
  std::unique_ptr<FSMScripted> machine = Machine(type);
  EXPECT_EQ(machine->GetState(), FSM::NoState);
  EXPECT_TRUE(machine->IsInitNeeded());

  const int depth = GlobalGameState().GetContextDepth();
  // One step does all of this: it enters s0, runs the init, finds the condition true, runs the
  // action and moves to index 1. The answer is still false, because reaching the final state is
  // not yet finishing.
  EXPECT_FALSE(machine->Update(nullptr));
  EXPECT_EQ(GlobalGameState().GetContextDepth(), depth) << "the step ends the context it began";
  EXPECT_TRUE(Has(*machine, "_entered")) << "the first step enters s0 and runs its init";
  EXPECT_TRUE(Has(*machine, "_moved")) << "the link whose condition holds fires in the same step";
  EXPECT_EQ(machine->GetState(), 1);
  EXPECT_STREQ(machine->GetStateName().Data(), "s1");

  EXPECT_TRUE(machine->Update(nullptr)) << "in the final state the machine finishes";
  EXPECT_TRUE(Has(*machine, "_done")) << "the final state's init runs first";
  // Finishing puts the machine back to no state, but its variables stay readable, as the check of
  // _done just above relies on.
  EXPECT_EQ(machine->GetState(), FSM::NoState);
  GameValue global;
  EXPECT_FALSE(GetDefaultNamespace()->VarGet("_entered", global)) << "local variables stay in the machine";
}

TEST_F(FSMScriptedTest, AMachineWaitsWhileItsDefinitionIsNotLoaded) {
  Ref<FSMScriptedType> unloaded = new FSMScriptedType;
  std::unique_ptr<FSMScripted> machine = Machine(unloaded);
  // False means not finished, so the owner keeps stepping. A definition whose file cannot be read
  // behaves differently: it counts as loaded and ends its machine at the first step.
  EXPECT_FALSE(machine->Update(nullptr));
  EXPECT_EQ(machine->GetState(), FSM::NoState);

  FSMScripted empty;
  EXPECT_FALSE(empty.Update(nullptr)) << "no definition at all";
  EXPECT_EQ(empty.GetState(), FSM::NoState);
}

TEST_F(FSMScriptedTest, TheConstructorAssertsADefinition) {
  // The null definition is reported but does not stop construction. The machine then answers false
  // to a step, like the default-constructed one.
  FSMScripted machine(nullptr, GetDefaultNamespace(), nullptr);
  EXPECT_EQ(lines.Count("error: fsmScripted(273) : Assertion failed 'type'"), 1);
  EXPECT_FALSE(machine.Update(nullptr));
}

TEST_F(FSMScriptedTest, LinksAreTriedHighestPriorityFirst) {
  // Never has the top priority 9 but a false condition, so it is passed over; High with 5 comes
  // next and fires before Low with 1. Low is listed first, so trying the links in the order of the
  // file would end in "low".
  Ref<FSMScriptedType> type = Definition(R"(
class FSM {
  initState = "a";
  finalStates[] = {"low", "high"};
  class States {
    class A {
      name = "a";
      class Links {
        class Low { priority = 1; to = "low"; condition = "true"; action = ""; };
        class Never { priority = 9; to = "low"; condition = "false"; action = ""; };
        class High { priority = 5; to = "high"; condition = "true"; action = ""; };
      };
    };
    class Low { name = "low"; };
    class High { name = "high"; };
  };
};
)");
  std::unique_ptr<FSMScripted> machine = Machine(type);
  EXPECT_FALSE(machine->Update(nullptr));
  EXPECT_STREQ(machine->GetStateName().Data(), "high");
}

TEST_F(FSMScriptedTest, BrokenDefinitionsGiveTheirAnswers) {
  struct Case {
    const char *what;
    std::string text;
    // The index expected from GetInitState, and below it how often reading must report a wrong
    // initial state.
    int initState;
    int wrongInitChecks;
    // Steps until the machine answers finished.
    int stepsToFinish;
  } cases[] = {
      {"an unknown initial state gives state 0", TwoStateMachine("", "nosuch"), 0, 1, 2},
      {"no states give -1 and end the machine at its first step", "class FSM { initState = \"s0\"; class States {}; };\n",
       FSM::NoState, 1, 1},
      {"no class FSM at all", "fsmName = \"x\";\n", FSM::NoState, 1, 1},
      {"a link to no state ends the machine",
       "class FSM { initState = \"s0\"; class States { class S0 { name = \"s0\"; class Links { class L { "
       "priority = 0; to = \"nosuch\"; condition = \"true\"; action = \"\"; }; }; }; }; };\n",
       0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture keeps lines across the cases. Clearing must come before Definition, since the
    // counted report is written while the definition is read.
    lines.lines.clear();
    Ref<FSMScriptedType> type = Definition(c.text);
    EXPECT_EQ(type->GetInitState(), c.initState);
    EXPECT_EQ(lines.Count("error: fsmScripted(188) : Wrong init state"), c.wrongInitChecks);
    std::unique_ptr<FSMScripted> machine = Machine(type);
    int steps = 0;
    bool finished = false;
    // The limit of 5 lies above the largest expected count, so a machine that never finishes fails
    // the checks below instead of hanging. With "nosuch" the machine starts in state 0, moves to
    // s1 in step 1 and finishes in step 2.
    while (!finished && steps < 5) {
      finished = machine->Update(nullptr);
      ++steps;
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(steps, c.stepsToFinish);
    EXPECT_EQ(machine->GetState(), FSM::NoState);
  }
}

TEST_F(FSMScriptedTest, TheBankSharesLoadedFilesAndForgetsThemWithTheirLastMachine) {
  FsmWorkingFolder folder;
  // The bank is asked for a bare file name, so the file has to lie in the working folder, which
  // folder has switched to the temporary one.
  folder.dir.Write("guard.fsm", TwoStateMachine());
  Ref<FSMScriptedType> first = GFSMScriptedTypeBank.New(RString("guard.fsm"));
  first->LoadFile();
  ASSERT_TRUE(first->IsLoaded());
  EXPECT_EQ(first->NStates(), 2);
  // The Ref returned by this second request is a temporary and is gone after the line, so first is
  // again the only reference the test holds.
  EXPECT_EQ(GFSMScriptedTypeBank.New(RString("GUARD.fsm")).GetRef(), first.GetRef()) << "found without case";
  // Dropping this reference ends the definition, and the lookup that follows must find nothing,
  // not a stale entry.
  first = nullptr;
  EXPECT_EQ(GFSMScriptedTypeBank.Find("guard.fsm"), nullptr) << "the bank holds no reference";

  lines.lines.clear();
  Ref<FSMScriptedType> missing = GFSMScriptedTypeBank.New(RString("missing.fsm"));
  // Asking the bank is enough here: without a LoadFile call the type already counts as loaded,
  // with no states. Were it left unloaded, its machine would wait forever instead of ending.
  EXPECT_TRUE(missing->IsLoaded());
  EXPECT_EQ(missing->GetInitState(), FSM::NoState);
  EXPECT_EQ(lines.Count("warning: FSM 'missing.fsm' cannot be loaded."), 1);
  std::unique_ptr<FSMScripted> machine = Machine(missing);
  EXPECT_TRUE(machine->Update(nullptr)) << "a machine of a file that cannot be loaded ends at its first step";
}

TEST_F(FSMScriptedTest, ASavedMachineLoadsBackInItsStateWithVariablesTimeOutAndFlag) {
  FsmWorkingFolder folder;
  folder.dir.Write("guard.fsm", TwoStateMachine());
  // This reference must last until the load below. The bank keeps none of its own, so without it
  // the loaded machine could not be compared with the same definition object.
  Ref<FSMScriptedType> type = GFSMScriptedTypeBank.New(RString("guard.fsm"));
  type->LoadFile();
  std::unique_ptr<FSMScripted> machine = Machine(type);
  // The state is set without a step, so its init is still due. That is the flag the loaded machine
  // must show again through IsInitNeeded.
  machine->SetState(0, nullptr);
  machine->GetVars()->VarSet("_count", GameValue(4.0f));
  Glob().time = 1000;
  machine->SetTimeOut(30);

  const std::string text = testsupport::ArchiveSaveText(*machine, FSMScriptedSource::NameVersion);
  EXPECT_NE(text.find("typeInfoName=\"FSMScripted\";"), std::string::npos) << text;
  EXPECT_NE(text.find("name=\"guard.fsm\";"), std::string::npos) << text;
  // The state is saved under its name and not its index, so loading has to find that name in the
  // definition.
  EXPECT_NE(text.find("curState=\"s0\";"), std::string::npos) << text;

  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in);
  ASSERT_TRUE(ar.IsLoaded());
  // The class record only decides which kind of FSM is made; the contents come from the Serialize
  // calls that follow.
  std::unique_ptr<FSM> made = FSM::CreateObject(ar);
  auto *loaded = dynamic_cast<FSMScripted *>(made.get());
  ASSERT_NE(loaded, nullptr) << "the class record makes the machine";
  ASSERT_EQ(loaded->Serialize(ar), LSOK);
  // Both passes run on the same object and the same archive, the second after the first has
  // succeeded. The values are checked only when both are done.
  ar.SetPass(2);
  ASSERT_EQ(loaded->Serialize(ar), LSOK);
  EXPECT_EQ(loaded->GetType(), type.GetRef()) << "the definition comes from the bank";
  EXPECT_EQ(loaded->GetState(), 0);
  EXPECT_TRUE(loaded->IsInitNeeded());
  EXPECT_EQ(loaded->GetTimeOutTime(), machine->GetTimeOutTime());
  GameValue count;
  ASSERT_TRUE(loaded->GetVars()->VarGet("_count", count));
  EXPECT_EQ(count.GetScalar(), 4.0f);
}

TEST_F(FSMScriptedTest, AStateTheDefinitionLacksFailsTheLoad) {
  FsmWorkingFolder folder;
  folder.dir.Write("guard.fsm", TwoStateMachine());
  Ref<FSMScriptedType> type = GFSMScriptedTypeBank.New(RString("guard.fsm"));
  std::unique_ptr<FSMScripted> machine = Machine(type);
  machine->SetState(0, nullptr);
  std::string text = testsupport::ArchiveSaveText(*machine, FSMScriptedSource::NameVersion);
  const size_t at = text.find("curState=\"s0\"");
  ASSERT_NE(at, std::string::npos) << text;
  // 13 is the length of curState="s0": eight letters, the equals sign and four characters for the
  // quoted name. The semicolon after it stays, so the text still parses and only the state name is
  // unknown.
  text.replace(at, 13, "curState=\"gone\"");

  FSMScripted loaded;
  // The first pass alone must already fail. The default-constructed machine brings no definition,
  // so it depends on the saved file name to get one.
  EXPECT_EQ(testsupport::ArchiveLoadFirstPass(text, loaded), LSStructure);
  EXPECT_EQ(lines.Count("report: Incompatible game FSMs in between Save and later Load."), 1);
}

TEST_F(FSMScriptedTest, AnArchiveBeforeVersion22HasNoName) {
  Ref<FSMScriptedType> type = Definition(TwoStateMachine());
  std::unique_ptr<FSMScripted> machine = Machine(type);
  machine->SetState(1, nullptr);
  const std::string text = testsupport::ArchiveSaveText(*machine, 21);
  // The search is case-sensitive, so the class record typeInfoName=" with its capital N does not
  // match; only a saved definition name would.
  EXPECT_EQ(text.find("name=\""), std::string::npos) << text;
  EXPECT_NE(text.find("curState=\"s1\";"), std::string::npos) << text;

  // The owner gives the definition of an old save before it loads.
  FSMScripted loaded(type, GetDefaultNamespace(), nullptr);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
  EXPECT_EQ(loaded.GetType(), type.GetRef());
  EXPECT_EQ(loaded.GetState(), 1);
}

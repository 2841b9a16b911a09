// The mission's state machines: execFSM over FSM files the tests write into
// the mission folder, the handles it gives, the machines' variables through
// getFSMVariable and setFSMVariable, the shared definitions of the bank,
// the saved form of a machine and of the world's counter, and a file
// request that is still pending when its machine goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/fsmScripted.hpp"
#include "lib/Commands/missionFSMCommands.hpp"
#include "lib/World/fsmScriptedMission.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/missionFsmFixture.hpp"
#include "tests/lib/Commands/scriptLaunchFixture.hpp"
#include "tests/lib/archiveText.hpp"

namespace missionfsmtest {

// File functions under which "d.fsm" opens once (the search finds it) and
// then no more: a file found that cannot be read.
class UnreadableFiles : public QIFileServerFunctions {
public:
  // The count is lowered only after the name has matched, so other files do not use it up. With 1
  // left, the first open of "d.fsm" passes and leaves 0; the second finds 0 and is refused. A null
  // name is treated as no match and passed on.
  FileServerHandle OpenReadHandle(const char *name) override {
    const std::string text = name ? name : "";
    if (text.size() >= 5 && text.compare(text.size() - 5, 5, "d.fsm") == 0 && opensLeft-- <= 0)
      return NoFileServerHandle;
    return QIFileServerFunctions::OpenReadHandle(name);
  }
  int opensLeft = 1;
};

class MissionFSMTest : public scriptlaunchtest::ScriptLaunchTest {
protected:
  // Both files hold the same machine; "d.fsm" exists apart so that UnreadableFiles can refuse it
  // by name. The log is emptied last, so tests that compare the whole list see only the lines they
  // caused.
  void SetUp() override {
    ScriptLaunchTest::SetUp();
    Write("mission/m.fsm", MissionFsmText);
    Write("mission/d.fsm", MissionFsmText);
    lines.lines.clear();
  }
  // Gives null for a handle whose machine has finished, so tests check it before use wherever a
  // machine may have ended.
  FSMScriptedMission *Machine(int id) const { return world.GetFSM(id); }
  // Uses the machine without a null check, so it must still exist. A missing variable is recorded
  // as a failure, and the empty value is returned.
  GameValue Var(int id, const char *name) const {
    GameValue value;
    EXPECT_TRUE(Machine(id)->GetVars()->VarGet(name, value)) << name;
    return value;
  }
};

// ---- starting ----

TEST_F(MissionFSMTest, StartsGiveConsecutiveHandlesOverOneDefinitionAndRunFromTheNextPass) {
  EXPECT_EQ(Eval("execFSM \"m.fsm\"").GetScalar(), 1.0f);
  // Taken after the first start, so the comparison below does not depend on what else the bank
  // holds.
  const int bankEntries = GFSMScriptedTypeBank.Size();
  EXPECT_EQ(Eval("execFSM \"m.fsm\"").GetScalar(), 2.0f);
  ASSERT_EQ(world.GetFSMCount(), 2);
  FSMScriptedType *type = Machine(1)->GetType();
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(Machine(2)->GetType(), type);
  // The file was written with a forward slash, but the key has a backslash. Lookups in the bank
  // and in the timing counters use that form.
  EXPECT_STREQ(type->GetName().Data(), "mission\\m.fsm") << "the bank's key is the path found";
  EXPECT_EQ(GFSMScriptedTypeBank.Find("mission\\m.fsm"), type);
  EXPECT_EQ(GFSMScriptedTypeBank.Size(), bankEntries) << "the second start adds no definition";
  EXPECT_FALSE(Has("entered")) << "nothing runs inside the command";
  Step();
  EXPECT_EQ(Get("entered").GetScalar(), 1.0f);
  EXPECT_EQ(world.GetNextFSMId(), 3);
  // The streamed part is evaluated only when the check fails, and then the list has a first entry
  // to show.
  EXPECT_TRUE(lines.lines.empty()) << lines.lines.front();
  // The steps are profiled under a timing counter of the definition.
  const int slot = GTimingCounters().Find("mission\\m.fsm");
  // Has to stop the test on failure, since the next line uses the slot as an index.
  ASSERT_GE(slot, 0);
  EXPECT_STREQ(GTimingCounters().Slot(slot).category, "FSM");
}

TEST_F(MissionFSMTest, ANameFindScriptRefusesStartsNothing) {
  // A file that does not exist gives a warning, and a path that leaves the folder is reported as
  // invalid. In both cases the command answers 0 and writes exactly one line.
  const struct {
    const char *name;
    const char *line;
  } cases[] = {
      {"none.fsm", "warning: Script none.fsm not found"},
      {"..\\m.fsm", "report: Invalid path (only relative paths supported): '..\\m.fsm'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    lines.lines.clear();
    const std::string text = std::string("execFSM \"") + c.name + "\"";
    EXPECT_EQ(Eval(text.c_str()).GetScalar(), 0.0f);
    EXPECT_EQ(lines.lines, std::vector<std::string>{c.line});
  }
  EXPECT_EQ(world.GetFSMCount(), 0);
  EXPECT_EQ(world.GetNextFSMId(), 1) << "no handle was taken";
  // A handle counts as completed when no machine has it, so a script that waits on the 0 of a
  // failed start does not wait forever.
  EXPECT_TRUE(Eval("completedFSM 0").GetBool());
}

TEST_F(MissionFSMTest, TheBinaryFormDeclaresThisBeforeTheFirstStep) {
  // There is no step in this test: the argument has to be in place as soon as the command returns.
  EXPECT_EQ(Eval("[1, 2] execFSM \"m.fsm\"").GetScalar(), 1.0f);
  const GameValue argument = Var(1, "_this");
  ASSERT_TRUE(argument.GetType() == GameArray);
  ASSERT_EQ(argument.GetArray().Size(), 2);
  EXPECT_EQ(argument.GetArray()[1].GetScalar(), 2.0f);

  // Script text never hands a binary command a nil operand (the evaluator
  // answers nil itself); the command declares a nil argument all the same.
  EXPECT_EQ(FSMExecute(state.get(), NilValue(), GameValue("m.fsm")).GetScalar(), 2.0f);
  EXPECT_TRUE(Var(2, "_this").IsNil()) << "declared, as nil";
  GameValue none;
  EXPECT_FALSE(Machine(1)->GetVars()->VarGet("entered", none)) << "globals do not land in the machine";
  // With no parent, a lookup in the machine's variables ends there and cannot reach those of the
  // script that started it.
  EXPECT_EQ(Machine(1)->GetVars()->_parent, nullptr);
  // This setting is why storing a display in a machine gives a warning in a later test.
  EXPECT_TRUE(Machine(1)->GetVars()->_enabledSerialization);
}

TEST_F(MissionFSMTest, TheMachineRunsInTheNamespaceCurrentAtTheStart) {
  // A namespace holds a reference to itself: the test owns it.
  GameDataNamespace other(nullptr, RString("test"), false);
  Ref<GameDataNamespace> previous = state->SetCurrentNamespace(&other);
  EXPECT_EQ(FSMExecute(state.get(), GameValue("m.fsm")).GetScalar(), 1.0f);
  // The old namespace is current again before the step, so the machine can only reach the other
  // one by having kept it from its start.
  state->SetCurrentNamespace(previous);
  Step();
  EXPECT_EQ(Get("entered", &other).GetScalar(), 1.0f);
  EXPECT_FALSE(Has("entered"));
  // Nothing of the world refers to the namespace past this test.
  world.Clear();
  other.Clear();
}

// ---- variables ----

TEST_F(MissionFSMTest, GetFSMVariableReadsTheMachineTheRoundedHandleNames) {
  Eval("execFSM \"m.fsm\"; execFSM \"m.fsm\"");
  // The first step gives both machines an _x of 1. The 5 for machine 2 is set after it, so that
  // the step does not overwrite it and the two machines can be told apart.
  Step();
  Eval("2 setFSMVariable [\"_x\", 5]");
  // Handles are rounded to the nearest whole number: 1.4 reads machine 1 and finds 1, while 1.6
  // reads machine 2 and finds 5. The first case also looks the name up in upper case.
  const struct {
    const char *text;
    float value;
  } found[] = {{"1 getFSMVariable \"_X\"", 1}, {"1.4 getFSMVariable \"_x\"", 1}, {"1.6 getFSMVariable \"_x\"", 5}};
  for (const auto &c : found) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Eval(c.text).GetScalar(), c.value);
    EXPECT_EQ(state->GetError(), EvalOK);
  }
  // Let machine 1 finish.
  Eval("1 setFSMVariable [\"_go\", true]");
  // Two steps are needed: the first moves the machine into its end state, the second removes it.
  Step();
  Step();
  ASSERT_EQ(Machine(1), nullptr);
  // Zero, a negative handle, a finished machine and an unknown variable of a living one all answer
  // nothing, and none is an error.
  for (const char *text : {"0 getFSMVariable \"_x\"", "-1 getFSMVariable \"_x\"", "1 getFSMVariable \"_x\"",
                           "2 getFSMVariable \"_none\""}) {
    SCOPED_TRACE(text);
    const GameValue value = Eval(text);
    // A value without data and an explicit nil both pass. The null test comes first, so IsNil is
    // only asked when there is data.
    EXPECT_TRUE(value.GetData() == nullptr || value.IsNil());
    EXPECT_EQ(state->GetError(), EvalOK);
  }
}

TEST_F(MissionFSMTest, SetFSMVariableMovesTheMachineOn) {
  Eval("execFSM \"m.fsm\"; execFSM \"m.fsm\"");
  Step();
  Eval("1 setFSMVariable [\"_GO\", true]");
  EXPECT_EQ(state->GetError(), EvalOK);
  EXPECT_TRUE(Var(1, "_go").GetBool()) << "the name is kept in lower case";
  Step();
  // After one step the machine is in its end state but still exists. It counts as completed only
  // after the next step.
  EXPECT_STREQ(Machine(1)->GetStateName().Data(), "End");
  Step();
  EXPECT_TRUE(Eval("completedFSM 1").GetBool());
  // Both machines share a definition but not their variables, so machine 2 has no _go and keeps
  // waiting.
  EXPECT_FALSE(Eval("completedFSM 2").GetBool());
}

TEST_F(MissionFSMTest, SetFSMVariableChecksItsArrayAndIgnoresUnknownHandles) {
  gamevaluetest::ArgumentMessages messages;
  Eval("execFSM \"m.fsm\"");
  Eval("1 setFSMVariable [\"_x\"]");
  EXPECT_EQ(state->GetError(), EvalDim);
  // The size received comes first, then the size wanted: one item where a name and a value are
  // needed.
  EXPECT_STREQ(state->GetErrorText().Data(), "dim 1 2");
  Eval("1 setFSMVariable [1, 2]");
  EXPECT_EQ(state->GetError(), EvalType);
  // The names are taken from the state because the message uses its type names: first the number
  // that was given, then the string that was wanted.
  EXPECT_EQ(std::string(state->GetErrorText().Data()),
            std::string("type ") + state->GetTypeName(GameScalar).Data() + " " + state->GetTypeName(GameString).Data());
  GameValue none;
  // No step has run, so the script has not set _x either, and finding one could only come from a
  // refused call.
  EXPECT_FALSE(Machine(1)->GetVars()->VarGet("_x", none)) << "nothing stored by a refused call";
  Eval("99 setFSMVariable [\"_x\", 1]");
  EXPECT_EQ(state->GetError(), EvalOK);
}

TEST_F(MissionFSMTest, AValueThatCannotBeSavedIsStoredWithTheWarning) {
  Eval("execFSM \"m.fsm\"; execFSM \"m.fsm\"");
  lines.lines.clear();
  Eval("2 setFSMVariable [\"d\", findDisplay 46]");
  EXPECT_EQ(state->GetError(), EvalOK);
  // The warning does not stop the store: the variable is there with its display type.
  EXPECT_TRUE(Var(2, "d").GetType() == GameDisplay);
  ASSERT_EQ(lines.lines.size(), 1u);
  // Searching backwards from position 0 tests whether the line begins with this text. What follows
  // the last quote, the name of a script, is left open.
  EXPECT_EQ(lines.lines[0].rfind("warning: Variable 'd' does not support serialization. Call 'disableSerialization' "
                                 "in the current script (maybe '",
                                 0),
            0u)
      << lines.lines[0];
}

// ---- definitions ----

TEST_F(MissionFSMTest, ADefinitionLivesWhileAMachineUsesItAndIsReadAgainAfterwards) {
  Eval("execFSM \"m.fsm\"; execFSM \"m.fsm\"");
  // The link does not keep the definition alive and turns null when it goes, so it can be asked
  // after the machines have ended. A counted reference would hold the definition and spoil the
  // test.
  LLink<FSMScriptedType> first(Machine(1)->GetType());
  const int bankEntries = GFSMScriptedTypeBank.Size();
  EXPECT_EQ(GFSMScriptedTypeBank.Find("MISSION\\M.FSM"), first.GetLink()) << "found without case";
  Step();
  Eval("1 setFSMVariable [\"_go\", true]; 2 setFSMVariable [\"_go\", true]");
  Step();
  Step();
  ASSERT_EQ(world.GetFSM(1), nullptr);
  ASSERT_EQ(world.GetFSM(2), nullptr);
  EXPECT_EQ(first.GetLink(), nullptr) << "the last machine took the definition with it";
  EXPECT_EQ(GFSMScriptedTypeBank.Find("mission\\m.fsm"), nullptr);

  // The file is read again, into the bank's entry that fell free.
  Write("mission/m.fsm", std::string(MissionFsmText) + "\n// read again\n");
  // Handles are not given out again: with machines 1 and 2 gone, the next one is 3.
  EXPECT_EQ(Eval("execFSM \"m.fsm\"").GetScalar(), 3.0f);
  ASSERT_NE(Machine(3)->GetType(), nullptr);
  EXPECT_TRUE(Machine(3)->GetType()->IsLoaded());
  // The new definition took a free entry, so the bank is no larger than with the first one.
  EXPECT_EQ(GFSMScriptedTypeBank.Size(), bankEntries);
}

TEST_F(MissionFSMTest, AnUnreadableFileGivesAMachineThatEndsAtItsFirstStep) {
  UnreadableFiles unreadable;
  QIFileServerFunctions *previous = GFileFunctions;
  // The object is local, so the global must be set back before the test ends. Only an EXPECT
  // stands in between, which does not return early and skip that.
  GFileFunctions = &unreadable;
  EXPECT_EQ(Eval("execFSM \"d.fsm\"").GetScalar(), 1.0f);
  GFileFunctions = previous;
  // The search used up the one open that is allowed, so the read failed. The command still gave a
  // handle, and the machine exists until its first step.
  EXPECT_EQ(lines.lines, std::vector<std::string>{"warning: FSM 'mission\\d.fsm' cannot be loaded."});
  EXPECT_FALSE(Eval("completedFSM 1").GetBool());
  Step();
  EXPECT_TRUE(Eval("completedFSM 1").GetBool());
}

// ---- saving ----

TEST_F(MissionFSMTest, AMachineSavesItsFieldsThenItsHandleAndLoadsThroughItsRecord) {
  Eval("execFSM \"m.fsm\"; execFSM \"m.fsm\"");
  Step();
  Eval("2 setFSMVariable [\"_y\", 7]");
  const std::string text = testsupport::ArchiveSaveText(*Machine(2), FSMScriptedSource::NameVersion);
  const size_t typeName = text.find("typeInfoName=\"FSMScriptedMission\";");
  ASSERT_NE(typeName, std::string::npos) << text;
  size_t last = typeName;
  // Each search begins where the previous key was found, so the loop proves the order and not just
  // the presence. The handle comes last, after the variables.
  for (const char *key : {"name=\"mission\\m.fsm\";", "curState=\"Start\";", "timeOut=", "initNeeded=0;",
                          "class Vars", "id=2;"}) {
    const size_t at = text.find(key, last);
    ASSERT_NE(at, std::string::npos) << key << "\n" << text;
    last = at;
  }

  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  ASSERT_TRUE(ar.IsLoaded());
  // The class name in the archive decides what is made. The object is empty until Serialize fills
  // it, once for each of the two passes.
  std::unique_ptr<FSM> made = FSM::CreateObject(ar);
  auto *loaded = dynamic_cast<FSMScriptedMission *>(made.get());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->Serialize(ar), LSOK);
  ar.SetPass(2);
  ASSERT_EQ(loaded->Serialize(ar), LSOK);
  EXPECT_EQ(loaded->GetId(), 2);
  EXPECT_STREQ(loaded->GetStateName().Data(), "Start");
  // The same pointer as the running machine's, so loading shares the definition and does not read
  // a second one.
  EXPECT_EQ(loaded->GetType(), Machine(2)->GetType()) << "the definition comes from the bank";
  GameValue y;
  ASSERT_TRUE(loaded->GetVars()->VarGet("_y", y));
  EXPECT_EQ(y.GetScalar(), 7.0f);
}

TEST_F(MissionFSMTest, TheTransferReportsTheFailingPartAndAnOldArchiveHasNoHandle) {
  Eval("execFSM \"m.fsm\"");
  const std::string text = testsupport::ArchiveSaveText(*Machine(1), FSMScriptedSource::NameVersion);
  // Cuts from the key to the end of its line, newline included: a key at 40 with the newline at 52
  // removes 13 characters. The key has to occur in the text, or the position handed to erase is
  // out of range.
  auto without = [&](const std::string &key) {
    std::string changed = text;
    const size_t at = changed.find(key);
    EXPECT_NE(at, std::string::npos) << key;
    changed.erase(at, changed.find('\n', at) + 1 - at);
    return changed;
  };
  // The first key belongs to the part saved by the base class, the second to the machine's own
  // handle, so each case fails in a different statement.
  const struct {
    const char *key;
    const char *statement;
  } cases[] = {
      {"timeOut=", "report: Error in statement: base::Serialize(ar)"},
      {"id=", "report: Error in statement: ar.Serialize(\"id\", _id, 1)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    FSMScriptedMission loaded;
    lines.lines.clear();
    EXPECT_NE(testsupport::ArchiveLoadFirstPass(without(c.key), loaded), LSOK);
    // Guards the next line, as back() on an empty list is undefined.
    ASSERT_FALSE(lines.lines.empty());
    EXPECT_EQ(lines.lines.back(), c.statement) << "the part that failed is the last one reported";
  }
  // Version 0: nothing of the machine's own, no handle.
  FSMScriptedMission old;
  // The version decides what is written. The text from version 0 loads without complaint, and the
  // handle stays at 0, which no successful start gives.
  ParamArchiveSave ar(0);
  EXPECT_EQ(Machine(1)->Serialize(ar), LSOK);
  QOStrStream out;
  ASSERT_TRUE(ar.SaveStream(out));
  const std::string oldText(out.Data(), out.DataSize());
  EXPECT_EQ(oldText.find("id="), std::string::npos) << oldText;
  EXPECT_EQ(testsupport::ArchiveLoadFirstPass(oldText, old), LSOK);
  EXPECT_EQ(old.GetId(), 0);
}

TEST_F(MissionFSMTest, TheClassRecordsMakeEachMachineClassAndAreListedOnce) {
  // The first name is in lower case, so the record has to be found without case. The second must
  // give the base class and not the mission's.
  const struct {
    const char *name;
    bool mission;
  } cases[] = {{"fsmscriptedmission", true}, {"FSMScripted", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // An archive with nothing but its version and the class name is enough, since making the
    // object reads no more than that.
    const std::string text = std::string("version=22;\ntypeInfoName=\"") + c.name + "\";\n";
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    std::unique_ptr<FSM> made = FSM::CreateObject(ar);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<FSMScripted *>(made.get()), nullptr);
    EXPECT_EQ(dynamic_cast<FSMScriptedMission *>(made.get()) != nullptr, c.mission);
    EXPECT_EQ(static_cast<FSMScripted *>(made.get())->GetType(), nullptr) << "made empty";
  }
  // Walks the chain of records and adds 1 for each match. A class that was registered twice would
  // count as 2, and one left out as 0.
  int mission = 0, scripted = 0;
  for (const FSMTypeInfo *info = FSMTypeInfo::First(); info; info = info->GetNext()) {
    mission += info->GetName() == "FSMScriptedMission";
    scripted += info->GetName() == "FSMScripted";
  }
  EXPECT_EQ(mission, 1);
  EXPECT_EQ(scripted, 1);
}

// ---- a pending file request ----

TEST_F(MissionFSMTest, ADefinitionGoneBeforeItsFileIsReadIsNotTold) {
  // Holds reads back until Complete() is called, which returns how many requests reached a
  // definition that still lives: 0 in the first half, 1 in the second.
  banktest::PendingFileRequests requests;
  QIFileServerFunctions *previous = GFileFunctions;
  GFileFunctions = &requests;
  EXPECT_EQ(Eval("execFSM \"m.fsm\"").GetScalar(), 1.0f);
  ASSERT_EQ(requests.pending.size(), 1u);
  LLink<FSMScriptedType> type(Machine(1)->GetType());
  Step();
  EXPECT_FALSE(Has("entered")) << "the machine waits for its definition";
  // Clearing the world drops the machine, and with it the last user of the definition. It also
  // starts the handles over, so the next start answers 1 again.
  world.Clear();
  EXPECT_EQ(type.GetLink(), nullptr);
  EXPECT_EQ(requests.Complete(), 0);

  // Told while it lives, the definition is read and the machine runs.
  EXPECT_EQ(Eval("execFSM \"m.fsm\"").GetScalar(), 1.0f);
  EXPECT_EQ(requests.Complete(), 1);
  GFileFunctions = previous;
  Step();
  EXPECT_EQ(Get("entered").GetScalar(), 1.0f);
}

} // namespace missionfsmtest

namespace missionfsmtest {

// The world's saved text (GWorld is the world meanwhile).
std::string SavedWorldText(World &world) {
  // The function has to reach the line that puts the old world back, so it only uses checks that
  // do not return early.
  World *previous = GWorld;
  GWorld = &world;
  ParamArchiveSave ar(World::SaveVersion);
  EXPECT_EQ(world.Serialize(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out));
  GWorld = previous;
  return std::string(out.Data(), out.DataSize());
}

// Both passes into the world, which is GWorld meanwhile; the first failure.
LSError LoadWorldText(World &world, const std::string &text) {
  World *previous = GWorld;
  GWorld = &world;
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  EXPECT_TRUE(ar.IsLoaded());
  // The result is handed back and not checked here, because one of the callers expects loading to
  // fail. The second pass runs only if the first succeeded.
  LSError result = world.Serialize(ar);
  if (result == LSOK) {
    ar.SetPass(2);
    result = world.Serialize(ar);
  }
  GWorld = previous;
  return result;
}

TEST_F(MissionFSMTest, ASavedWorldGivesItsMachinesBackUnderTheirHandles) {
  Eval("execFSM \"m.fsm\"; execFSM \"m.fsm\"");
  Step();
  Eval("2 setFSMVariable [\"_y\", 7]");
  const std::string text = SavedWorldText(world);
  // Handles 1 and 2 are taken, so the saved counter stands at 3.
  ASSERT_NE(text.find("nextFSMId=3;"), std::string::npos) << text;
  // Emptied first, so the machines found afterwards can only come from the text.
  world.Clear();
  ASSERT_EQ(LoadWorldText(world, text), LSOK);
  ASSERT_NE(Machine(2), nullptr);
  EXPECT_STREQ(Machine(2)->GetStateName().Data(), "Start");
  EXPECT_EQ(Var(2, "_y").GetScalar(), 7.0f);
  // The counter came back with the machines; after a clear alone the next handle would be 1.
  EXPECT_EQ(Eval("execFSM \"m.fsm\"").GetScalar(), 3.0f);
}

TEST_F(MissionFSMTest, ASavedMachineOfAnotherClassRecord) {
  Eval("execFSM \"m.fsm\"");
  const std::string text = SavedWorldText(world);
  // Made on its own, the base's record gives a plain FSMScripted, but in a world's save it must
  // still give a mission machine. A name without a record makes the whole load fail.
  const struct {
    const char *record;
    LSError result;
  } cases[] = {{"FSMScripted", LSOK}, {"Unknown", LSStructure}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.record);
    std::string changed = text;
    const std::string from = "typeInfoName=\"FSMScriptedMission\";";
    ASSERT_NE(changed.find(from), std::string::npos);
    changed.replace(changed.find(from), from.size(), std::string("typeInfoName=\"") + c.record + "\";");
    world.Clear();
    EXPECT_EQ(LoadWorldText(world, changed), c.result);
    // The base's record names a mission machine in earlier saves.
    EXPECT_EQ(Machine(1) != nullptr, c.result == LSOK);
  }
}

TEST_F(MissionFSMTest, ALoadedCounterIsRaisedAboveEverySavedHandle) {
  Eval("execFSM \"m.fsm\"; execFSM \"m.fsm\"");
  const std::string text = SavedWorldText(world);
  const size_t id = text.find("id=2;");
  ASSERT_NE(id, std::string::npos) << text;
  // The next handle is the larger of the saved counter and the highest handle plus one: with
  // handle 4, the counters 0, -7 and 4 all give 5, while 9 stays 9. The last handle is the largest
  // 32-bit integer, so there is nothing above it and the start answers 0.
  const struct {
    const char *counter;
    const char *handle;
    float next;
  } cases[] = {
      {"nextFSMId=0;", "id=4;", 5}, {"nextFSMId=-7;", "id=4;", 5},  {"nextFSMId=4;", "id=4;", 5},
      {"nextFSMId=9;", "id=4;", 9}, {"nextFSMId=3;", "id=2147483647;", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.counter) + " " + c.handle);
    std::string changed = text;
    // The 5 and the 12 are the lengths of the replaced texts and have to change with them. Only
    // machine 2 gets a new handle; machine 1 keeps its own.
    changed.replace(changed.find("id=2;"), 5, c.handle);
    changed.replace(changed.find("nextFSMId=3;"), 12, c.counter);
    world.Clear();
    ASSERT_EQ(LoadWorldText(world, changed), LSOK);
    EXPECT_EQ(Eval("execFSM \"m.fsm\"").GetScalar(), c.next) << "0 once no handle is left";
  }
}

} // namespace missionfsmtest

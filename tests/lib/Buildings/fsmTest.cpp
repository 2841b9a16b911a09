// The state machine base: coded machines stepping through a table of
// recorded state functions, their time-outs and variables, their saved
// form and the re-creation of registered classes from a saved game.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Buildings/fsm.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/support/debugCapture.hpp"

namespace fsmtest {

using testsupport::DebugCapture;

// What the state functions did, in order; the context of every call.
struct Journal {
  std::vector<std::string> calls;
  // Must be set before any check function runs, since the checks call SetState through it without
  // testing for null. The fixture's SetUp points it at its own machine.
  FSM *machine = nullptr;
  // Where each state's check moves the machine.
  int next[3] = {1, 2, FSM::NoState};
};

// The cast is unchecked, so every call that may reach a state function has to pass the address of
// a Journal as its context.
Journal &Of(void *context) { return *static_cast<Journal *>(context); }

void EnterA(void *c) { Of(c).calls.push_back("enterA"); }
void EnterB(void *c) { Of(c).calls.push_back("enterB"); }
void EnterC(void *c) { Of(c).calls.push_back("enterC"); }
// The call is recorded before SetState because SetState runs the next state's enter function at
// once. With the order swapped, "enterB" would come before "checkA" in the journal.
void CheckA(void *c) {
  Of(c).calls.push_back("checkA");
  Of(c).machine->SetState(Of(c).next[0], c);
}
void CheckB(void *c) {
  Of(c).calls.push_back("checkB");
  Of(c).machine->SetState(Of(c).next[1], c);
}
void CheckC(void *c) {
  Of(c).calls.push_back("checkC");
  Of(c).machine->SetState(Of(c).next[2], c);
}
void Start(void *c) { Of(c).calls.push_back("start"); }
void Finish(void *c) { Of(c).calls.push_back("finish"); }

// Three states; the last two share a name, so loading it picks the later.
const FSMCoded::StateInfo ThreeStates[] = {
    {"Wait", EnterA, CheckA}, {"Move", EnterB, CheckB}, {"move", EnterC, CheckC}};
// Position decides the role: Enter runs entry 0 and Exit runs entry 1.
const FSMCoded::StateFunction TwoSpecial[] = {Start, Finish};

class RecordedMachine : public FSMCoded {
public:
  // The 3 must match the length of ThreeStates. A smaller nSpecial hides the tail of TwoSpecial,
  // so 1 leaves Start without Finish and 0 leaves neither.
  explicit RecordedMachine(int nSpecial = 2) : FSMCoded(ThreeStates, 3, TwoSpecial, nSpecial) {}
  const FSMTypeInfo *GetTypeInfo() const override;
};

// A class that saved games cannot re-create.
class PlainMachine : public FSMCoded {
public:
  // GetTypeInfo is not overridden here, which is why the saved text of this class carries no
  // typeInfoName.
  PlainMachine() : FSMCoded(ThreeStates, 3, TwoSpecial, 2) {}
};

// Constructing this object registers the class under the quoted name. It lives at namespace scope,
// so the registration is in place before the tests run and lasts through all of them.
const FSMTypeInfo RecordedType("RecordedMachine", [] { return std::unique_ptr<FSM>(new RecordedMachine()); });
const FSMTypeInfo *RecordedMachine::GetTypeInfo() const { return &RecordedType; }

class FSMCodedTest : public ::testing::Test {
protected:
  // Starting the clock at 1000 rather than 0 keeps a time relative to now distinct from an
  // absolute one: a 2 second time-out must read 3000, not 2000.
  void SetUp() override {
    Glob().time = 1000;
    journal.machine = &machine;
  }
  // The clock is global, so it is put back to 0 to keep a changed time from reaching later tests.
  void TearDown() override { Glob().time = 0; }
  RecordedMachine machine;
  Journal journal;
};

TEST_F(FSMCodedTest, NewMachineIsFinishedAndUpdateCallsNothing) {
  EXPECT_EQ(machine.GetState(), FSM::NoState);
  for (int i = 0; i < FSMCoded::NVars; ++i) {
    EXPECT_EQ(machine.GetVar(i), 0);
    EXPECT_EQ(machine.GetTimeVar(i), Time(0));
  }
  EXPECT_TRUE(machine.GetTimeOutTime().IsNever());
  // True from Update means the machine is finished. Without a current state, neither Update nor
  // Refresh has a function to call.
  EXPECT_TRUE(machine.Update(&journal));
  machine.Refresh(&journal);
  EXPECT_TRUE(journal.calls.empty());

  // A default-constructed machine has no table, and its time-out starts at Time(0) instead of
  // never.
  FSMCoded empty;
  EXPECT_EQ(empty.GetTimeOutTime(), Time(0));
  EXPECT_EQ(empty.NStates(), 0);
}

TEST_F(FSMCodedTest, StepsThroughTheTableUntilFinished) {
  machine.Enter(&journal);
  machine.SetState(0, &journal);
  EXPECT_FALSE(machine.Update(&journal));
  EXPECT_EQ(machine.GetState(), 1);
  // Refresh runs the current state's enter function again without its check or a change of state,
  // which accounts for the second "enterB" in the expected list.
  machine.Refresh(&journal);
  EXPECT_FALSE(machine.Update(&journal));
  EXPECT_EQ(machine.GetStateName(), RString("move"));
  EXPECT_TRUE(machine.Update(&journal));
  machine.Exit(&journal);
  const std::vector<std::string> expected = {"start",  "enterA", "checkA", "enterB", "enterB",
                                             "checkB", "enterC", "checkC", "finish"};
  EXPECT_EQ(journal.calls, expected);
}

TEST_F(FSMCodedTest, SpecialFunctionsRunOnlyWhenPresent) {
  RecordedMachine one(1), none(0);
  one.Enter(&journal);
  one.Exit(&journal);
  none.Enter(&journal);
  none.Exit(&journal);
  EXPECT_EQ(journal.calls, std::vector<std::string>{"start"});
}

// The expected value is now plus the seconds in milliseconds: 1000 + 2000 = 3000, while 0.0004 s
// is under one millisecond and leaves 1000. Negative seconds give a time already past, and NaN
// counts as never.
TEST_F(FSMCodedTest, TimeOuts) {
  struct Case {
    float seconds;
    int32_t expected;
  } cases[] = {
      {2.0f, 3000},
      {0.0004f, 1000},
      {-0.5f, 500},
      {FLT_MAX, Time::NeverMs},
      {INFINITY, Time::NeverMs},
      // Past the 32-bit range: never above it, the earliest time below.
      {1e10f, Time::NeverMs},
      {-1e10f, Time::EarliestMs},
      {NAN, Time::NeverMs},
  };
  for (const Case &c : cases) {
    machine.SetTimeOut(c.seconds);
    EXPECT_EQ(machine.GetTimeOutTime().Ms(), c.expected) << c.seconds;
  }
  machine.SetTimeOut(2);
  EXPECT_FLOAT_EQ(machine.GetTimeOut(), 2.0f);
  // The limit itself is not yet timed out. The clock has to pass it, so 3000 is still false and
  // 3001 is true.
  Glob().time = 3000;
  EXPECT_FALSE(machine.TimedOut());
  Glob().time = 3001;
  EXPECT_TRUE(machine.TimedOut());

  // A time-out of never must hold even when the clock reaches the value that stands for never.
  machine.SetTimeOut(FLT_MAX);
  Glob().time = Time::NeverMs;
  EXPECT_FALSE(machine.TimedOut());
}

TEST_F(FSMCodedTest, IndicesOutsideTheVariablesTouchNoVariable) {
  for (int i = 0; i < FSMCoded::NVars; ++i) {
    // Each slot gets its own nonzero value, so a stray 77 from the writes below would show up in
    // the last loop.
    machine.VarRef(i) = i + 1;
    machine.TimeVarRef(i) = Time(100 * (i + 1));
  }
  for (int bad : {-1, 8, 9, 1000}) {
    // Even for a bad index the reference can be written to, but the value is not kept for reading:
    // GetVar still gives 0 afterwards.
    machine.VarRef(bad) = 77;
    machine.TimeVarRef(bad) = Time(77);
    EXPECT_EQ(machine.GetVar(bad), 0);
    EXPECT_EQ(machine.GetTimeVar(bad), Time(0));
  }
  for (int i = 0; i < FSMCoded::NVars; ++i) {
    EXPECT_EQ(machine.GetVar(i), i + 1);
    EXPECT_EQ(machine.GetTimeVar(i), Time(100 * (i + 1)));
  }
}

// A state past either end of the table becomes NoState and runs no enter function, so the journal
// stays empty.
TEST_F(FSMCodedTest, StateOutsideTheTableFinishesTheMachine) {
  DebugCapture log;
  machine.SetState(5, &journal);
  EXPECT_EQ(machine.GetState(), FSM::NoState);
  EXPECT_TRUE(log.Has("FSM state 5 outside its table of 3 states"));
  EXPECT_TRUE(machine.Update(&journal));
  machine.SetState(-7, &journal);
  EXPECT_EQ(machine.GetState(), FSM::NoState);
  EXPECT_TRUE(journal.calls.empty());
}

TEST_F(FSMCodedTest, SavesOnlyWhatDiffersFromZero) {
  machine.SetState(0, &journal);
  machine.SetTimeOut(2.5f);
  machine.VarRef(3) = 42;
  machine.TimeVarRef(6) = Time(4000);
  const std::string text = testsupport::ArchiveSaveText(machine);
  EXPECT_NE(text.find("typeInfoName=\"RecordedMachine\";"), std::string::npos) << text;
  EXPECT_NE(text.find("curState=\"Wait\";"), std::string::npos) << text;
  EXPECT_NE(text.find("timeOut=2.5;"), std::string::npos) << text;
  EXPECT_NE(text.find("Var3=42;"), std::string::npos) << text;
  // Times are saved as seconds from now: 4000 - 1000 ms is written as 3. The time-out is stored
  // the same way, as 2.5.
  EXPECT_NE(text.find("VarTime6=3"), std::string::npos) << text;
  EXPECT_EQ(text.find("Var0"), std::string::npos) << text;
  EXPECT_EQ(text.find("VarTime0"), std::string::npos) << text;

  // Loaded ten seconds later, times keep their distance from now.
  Glob().time = 11000;
  RecordedMachine loaded;
  EXPECT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
  EXPECT_EQ(loaded.GetState(), 0);
  // 11000 + 2500 = 13500, and likewise 11000 + 3000 = 14000 for time variable 6. Time variable 0
  // was not saved, so it stays 0 and is not moved along with the clock.
  EXPECT_EQ(loaded.GetTimeOutTime(), Time(13500));
  EXPECT_EQ(loaded.GetVar(3), 42);
  EXPECT_EQ(loaded.GetTimeVar(6), Time(14000));
  EXPECT_EQ(loaded.GetTimeVar(0), Time(0));

  PlainMachine plain;
  EXPECT_EQ(testsupport::ArchiveSaveText(plain).find("typeInfoName"), std::string::npos);
  // A finished machine saves the empty name and loads finished.
  const std::string finished = testsupport::ArchiveSaveText(plain);
  EXPECT_NE(finished.find("curState=\"\";"), std::string::npos) << finished;
  // The machine is put in a real state first, so that NoState afterwards can only come from the
  // load.
  loaded.SetState(0, &journal);
  EXPECT_EQ(testsupport::ArchiveLoadText(finished, loaded), LSOK);
  EXPECT_EQ(loaded.GetState(), FSM::NoState);
}

// Names match without regard to case, so "Move" fits both state 1 and state 2 and the later one
// wins. An unknown name leaves the machine finished and fails the load.
TEST_F(FSMCodedTest, LoadingPicksTheLastStateOfTheName) {
  struct Case {
    const char *name;
    int state;
    LSError result;
  } cases[] = {{"WAIT", 0, LSOK}, {"Move", 2, LSOK}, {"Run", FSM::NoState, LSStructure}};
  for (const Case &c : cases) {
    DebugCapture log;
    RecordedMachine loaded;
    loaded.SetState(0, &journal);
    std::string text = "version=1;curState=\"";
    text.append(c.name).append("\";timeOut=1;");
    EXPECT_EQ(testsupport::ArchiveLoadText(text, loaded), c.result) << c.name;
    EXPECT_EQ(loaded.GetState(), c.state) << c.name;
    if (c.result != LSOK) {
      EXPECT_TRUE(log.Has("Error in statement: ar.Serialize(\"curState\", str, 1)")) << log.Text();
      // The load stops at the bad state name, before timeOut is read. Had it gone on, timeOut=1
      // would have given 2000.
      EXPECT_EQ(loaded.GetTimeOutTime().Ms(), Time::NeverMs);
    }
  }
}

TEST_F(FSMCodedTest, HostileTimesFailOrClamp) {
  RecordedMachine loaded;
  EXPECT_EQ(testsupport::ArchiveLoadText("version=1;curState=\"Wait\";timeOut=1e30;", loaded), LSOK);
  EXPECT_TRUE(loaded.GetTimeOutTime().IsNever());
  EXPECT_EQ(testsupport::ArchiveLoadText("version=1;curState=\"Wait\";timeOut=-1e30;", loaded), LSOK);
  EXPECT_EQ(loaded.GetTimeOutTime().Ms(), Time::EarliestMs);
  // The time-out is a required entry, unlike the variables, whose absence in the texts above still
  // loads as LSOK.
  EXPECT_EQ(testsupport::ArchiveLoadText("version=1;curState=\"Wait\";", loaded), LSNoEntry);
}

// An unregistered name yields null quietly, while an empty or absent name yields null and an error
// report.
TEST(FSMCreateObject, CreatesRegisteredClassesByName) {
  struct Case {
    const char *text;
    bool created;
    bool reported;
  } cases[] = {
      {"version=1;typeInfoName=\"recordedMACHINE\";", true, false},
      {"version=1;typeInfoName=\"Elsewhere\";", false, false},
      {"version=1;typeInfoName=\"\";", false, true},
      {"version=1;", false, true},
  };
  for (const Case &c : cases) {
    DebugCapture log;
    const std::string text = c.text;
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in);
    ASSERT_TRUE(ar.IsLoaded());
    std::unique_ptr<FSM> created = FSM::CreateObject(ar);
    EXPECT_EQ(created != nullptr, c.created) << c.text;
    if (created) {
      // Comparing addresses proves that the object came from this very registration and not from
      // another of the same name.
      EXPECT_EQ(created->GetTypeInfo(), &RecordedType);
    }
    EXPECT_EQ(log.Has("fsm(20) : Error"), c.reported) << c.text << log.Text();
  }
}

TEST(FSMCreateObject, RegistrationsListNewestFirstAndLeaveWhenGone) {
  {
    // The inner block bounds the life of this registration. While it exists it hides RecordedType,
    // whose name differs only in case; its destructor takes it off the list, and the lookup after
    // the block finds RecordedType again.
    FSMTypeInfo shadow("recordedmachine", [] { return std::unique_ptr<FSM>(new PlainMachine()); });
    EXPECT_EQ(FSMTypeInfo::First(), &shadow);
    EXPECT_EQ(FSMTypeInfo::Find("RecordedMachine"), &shadow);
  }
  EXPECT_EQ(FSMTypeInfo::Find("RecordedMachine"), &RecordedType);
}

} // namespace fsmtest

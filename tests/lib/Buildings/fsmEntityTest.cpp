// State machines of entities from configuration: loading the classes, the
// type bank, stepping machines, the entity's machine slots and functions,
// the script texts, the saved form and the debugging aid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Buildings/fsmEntity.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace fsmentitytest {

using entitytest::TestType;

// Bases that keep the machine classes of the tests short: every member the
// loader reads is there.
const char *const ConfigBases = R"(
class Cond { function = "true"; parameters[] = {}; threshold = 0; };
class Act { function = "nothing"; parameters[] = {}; thresholds[] = {}; };
class Link { priority = 1; to = ""; class condition : Cond {}; class action : Act {}; };
class State { name = ""; class Init : Act {}; class Links {}; };
)";

// An entity with functions of its own beside those of Entity: "mark"
// writes "enter p0" or "exit p0" to the trace, "probe" writes whether slot
// p0 is empty, the condition "notANumber" answers NaN.
class TraceEntity : public entitytest::OpenEntity {
public:
  explicit TraceEntity(EntityType *type) : OpenEntity(nullptr, type) {}
  void MarkEnter(FSMEntity *, const float *params, int count) { Write("enter", params, count); }
  void MarkExit(FSMEntity *, const float *params, int count) { Write("exit", params, count); }
  void Probe(FSMEntity *, const float *params, int count) {
    // The count is checked before the parameter is read, so a call without parameters reports an
    // empty slot.
    trace.push_back(count > 0 && GetFSMSlot(int(params[0])) ? "slot full" : "slot empty");
  }
  // Every ordered comparison with NaN is false, so a link with this condition cannot hold, however
  // low its threshold is.
  float NotANumber(FSMEntity *, const float *, int) const { return NAN; }

  // Names of this class are matched exactly and come first; the rest go to Entity, whose lookup
  // ignores case. The returned object is newly made and belongs to the caller.
  static FSMEntityConditionFunc *NewCondition(const char *name) {
    if (std::string(name) == "notANumber") return new FSMEntityMemberCondition<TraceEntity>(&TraceEntity::NotANumber);
    return Entity::NewFSMCondition(name);
  }
  static FSMEntityActionFunc *NewEnter(const char *name) {
    if (std::string(name) == "mark") return new FSMEntityMemberAction<TraceEntity>(&TraceEntity::MarkEnter);
    if (std::string(name) == "probe") return new FSMEntityMemberAction<TraceEntity>(&TraceEntity::Probe);
    return Entity::NewFSMEnterAction(name);
  }
  // "mark" has separate enter and exit functions so that the trace shows which part ran. "probe"
  // uses one function for both and would write a second line if the exit part ran too.
  static FSMEntityActionFunc *NewExit(const char *name) {
    if (std::string(name) == "mark") return new FSMEntityMemberAction<TraceEntity>(&TraceEntity::MarkExit);
    if (std::string(name) == "probe") return new FSMEntityMemberAction<TraceEntity>(&TraceEntity::Probe);
    return Entity::NewFSMExitAction(name);
  }
  // The same three function addresses are returned on each call, so two results compare equal and
  // the bank can recognise a type it already holds.
  static FSMEntityLookups Lookups() { return FSMEntityLookups{NewCondition, NewEnter, NewExit}; }

  std::vector<std::string> trace;

private:
  void Write(const char *part, const float *params, int count) {
    char text[64];
    // "%g" drops trailing zeros, so parameter 1 becomes "enter 1", the form the expected traces
    // use. A call without parameters shows as -1.
    std::snprintf(text, sizeof text, "%s %g", part, count > 0 ? params[0] : -1.0);
    trace.push_back(text);
  }
};

class FSMEntityTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Only the hook is set here, not called. The suite's set-up runs before the fixture and its
    // WorldScope member are built, so the hook is in place when the world is created.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  }
  void SetUp() override {
    // A fixed seed lets a test predict the draws with a second generator started the same way.
    GRandGen = RandomGenerator(0, 4242);
    Glob().time = 0;
  }
  void TearDown() override {
    FSMEntityTypes().Clear();
    Pars().Clear();
    Glob().time = 0;
  }
  // Several tests define a class of the same name, such as "Guard", with different contents. The
  // bank keeps its types, so it is emptied here, or a type built from earlier text would be handed
  // out again.
  void Use(const std::string &machines) {
    FSMEntityTypes().Clear();
    Pars().Clear();
    const std::string text = std::string(ConfigBases) + "class CfgFSMs {\n" + machines + "\n};\n";
    // A failed ASSERT leaves only this function; the calling test goes on with whatever was
    // parsed.
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  }
  static Ref<FSMEntityType> Machine(const char *name, const FSMEntityLookups &lookups = TraceEntity::Lookups()) {
    return FSMEntityTypes().New(name, lookups);
  }
  // An entity whose type names the machines (slot 0 then runs the first).
  static Ref<TraceEntity> EntityWith(const std::vector<Ref<FSMEntityType>> &machines) {
    Ref<TestType> type = new TestType;
    // The order of the list matters: its first entry is started in slot 0, and "createFSM" picks a
    // class by its index in it. An empty list gives an entity without slots.
    for (const Ref<FSMEntityType> &machine : machines) type->AddStateMachine(machine);
    return new TraceEntity(type);
  }

  banktest::FrameLines lines;
  entitytest::WorldScope world;
};

// ---- loading ----

TEST_F(FSMEntityTest, LoadingReadsStatesLinksConditionsAndActions) {
  Use(R"(
class Guard {
  initState = "WAIT"; finalStates[] = {"done"};
  class States {
    class Wait : State {
      name = "waiting";
      class Links {
        class Low : Link { to = "Done"; class condition : Cond { function = "1 - fsmFinished"; parameters[] = {0}; }; };
        class High : Link { priority = 5; to = "Nowhere"; class condition : Cond { function = "0-fsmFinished"; parameters[] = {0}; }; };
        class Mid : Link { priority = 3; to = "wait"; class condition : Cond { function = "Script: true"; threshold = 2; }; };
      };
    };
    class Done : State { name = "finished"; class Links { class Ignored : Link { to = "Wait"; }; }; };
  };
};
)");
  Ref<FSMEntityType> guard = Machine("Guard");
  // ASSERT rather than EXPECT, since the states are indexed right after.
  ASSERT_EQ(guard->NStates(), 2);
  EXPECT_STREQ(guard->GetState(0).className.Data(), "Wait");
  EXPECT_STREQ(guard->GetState(0).name.Data(), "waiting");
  EXPECT_STREQ(guard->GetState(1).name.Data(), "finished");
  EXPECT_EQ(guard->GetInitState(), 0) << "the initial state is found without case";
  // Mid's threshold = 2 is the largest index in use. Machines of this type get one threshold more
  // than that, for the indices 0 to 2.
  EXPECT_EQ(guard->MaxThresholdIndex(), 2);

  // The final state has exactly its default link, whatever its class lists.
  const AutoArray<FSMEntityLink> &final = guard->GetState(1).links;
  ASSERT_EQ(final.Size(), 1);
  EXPECT_EQ(final[0].priority, 1.0f);
  // Target -1 ends the machine. NoTarget, further down, is a different value: it stands for a link
  // whose state was not found, and following it keeps the machine where it is.
  EXPECT_EQ(final[0].target, -1);
  EXPECT_FALSE(final[0].condition.negated);
  EXPECT_EQ(final[0].condition.threshold, 0);
  EXPECT_EQ(final[0].condition.parameters.Size(), 0);
  // The default link comes from no class, yet both parts of its action are filled in.
  EXPECT_TRUE(final[0].action.enter && final[0].action.exit);

  // The other links, highest priority first.
  const AutoArray<FSMEntityLink> &links = guard->GetState(0).links;
  ASSERT_EQ(links.Size(), 3);
  EXPECT_EQ(links[0].priority, 5.0f);
  EXPECT_EQ(links[0].target, FSMEntityLink::NoTarget);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the smallest int
  // cannot be spelled as one negated literal.
  EXPECT_EQ(links[0].target, -2147483647 - 1);
  EXPECT_EQ(links[1].priority, 3.0f);
  // Mid's "wait" finds the class Wait without case, so this link leads back to its own state.
  EXPECT_EQ(links[1].target, 0);
  // Low sets no priority and inherits 1 from Link, which puts it last although it is listed first.
  EXPECT_EQ(links[2].target, 1);

  // "1 - fsmFinished" is negated, "0-fsmFinished" is not; both call
  // "fsmFinished", which answers 0 for the running slot 0.
  Ref<TraceEntity> entity = EntityWith({guard});
  ASSERT_NE(entity->GetFSMSlot(0), nullptr);
  EXPECT_TRUE(links[2].condition.negated);
  // The function answers 0, so the negated condition gives 1 - 0 = 1 and the plain one below
  // passes the 0 through.
  EXPECT_EQ(links[2].condition.Value(entity, nullptr), 1.0f);
  EXPECT_FALSE(links[0].condition.negated);
  EXPECT_EQ(links[0].condition.Value(entity, nullptr), 0.0f);
  // A script condition is never negated and has no function.
  EXPECT_FALSE(links[1].condition.negated);
  EXPECT_FALSE(links[1].condition.function);
  EXPECT_STREQ(links[1].condition.script.Data(), "Script: true");
  EXPECT_EQ(links[1].condition.threshold, 2);
}

TEST_F(FSMEntityTest, BrokenDataIsReportedAndReplaced) {
  Use(R"(
class Broken {
  initState = "Missing"; finalStates[] = {};
  class States {
    class First : State {
      class Init : Act { function = "bogusAction"; thresholds[] = {{1, 0, 1}, {2, 3}, 5, {-1, 0, 1}}; };
      class Links {
        class Odd : Link { class condition : Cond { function = "bogusCondition"; threshold = -3; }; };
      };
    };
  };
};
)");
  Ref<FSMEntityType> broken = Machine("Broken");
  // An initial state that is not in the list falls back to the first state, so the machine can
  // still run.
  EXPECT_EQ(broken->GetInitState(), 0);
  EXPECT_EQ(lines.Count("error: fsmEntity(290) : Wrong init state"), 1);

  const FSMEntityAction &init = broken->GetState(0).entry;
  EXPECT_EQ(lines.Count("report: Broken: Unknown FSMEntity action function: bogusAction"), 2)
      << "both the enter and the exit lookup report";
  // Two lookups fail for the one name, but the action as a whole is reported once.
  EXPECT_EQ(lines.Count("error: fsmEntity(129) : Wrong action"), 1);
  // Of the four settings only {1, 0, 1} survives. {2, 3} lacks its maximum, 5 is no list and {-1,
  // 0, 1} has a negative index, which makes the three reports below.
  ASSERT_EQ(init.thresholds.Size(), 1);
  EXPECT_EQ(init.thresholds[0].index, 1);
  EXPECT_EQ(lines.Count("report: Wrong thresholds structure"), 3);

  const FSMEntityCondition &condition = broken->GetState(0).links[0].condition;
  EXPECT_EQ(lines.Count("report: Broken///Odd: Unknown FSMEntity condition function: bogusCondition"), 1);
  EXPECT_EQ(lines.Count("error: fsmEntity(82) : Wrong condition"), 1);
  EXPECT_EQ(lines.Count("error: fsmEntity(93) : Wrong threshold"), 1);
  // The refused -3 is replaced by index 0, which exists in any machine that has thresholds.
  EXPECT_EQ(condition.threshold, 0);
  // Without a function the condition behaves as "false".
  EXPECT_EQ(condition.Value(nullptr, nullptr), 0.0f);
}

TEST_F(FSMEntityTest, ThresholdIndicesBeyondTheLimitAreRefused) {
  // A huge index would size every machine's thresholds by it.
  Use(R"(
class Wide {
  initState = "A"; finalStates[] = {};
  class States {
    class A : State {
      class Init : Act { thresholds[] = {{2000000000, 0, 1}}; };
      class Links { class Far : Link { class condition : Cond { threshold = 2000000000; }; }; };
    };
  };
};
)");
  Ref<FSMEntityType> wide = Machine("Wide");
  // Both places that name an index are covered: the condition falls back to index 0 and the
  // action's setting is dropped, so neither of them raises the maximum.
  EXPECT_EQ(wide->MaxThresholdIndex(), 0);
  EXPECT_EQ(lines.Count("error: fsmEntity(93) : Wrong threshold"), 1);
  EXPECT_EQ(lines.Count("report: Wrong thresholds structure"), 1);
}

// ---- the bank ----

TEST_F(FSMEntityTest, TheBankSharesATypePerNameAndLookups) {
  Use(R"(class Guard { initState = "A"; finalStates[] = {}; class States { class A : State {}; }; };)");
  const FSMEntityLookups entity{Entity::NewFSMCondition, Entity::NewFSMEnterAction, Entity::NewFSMExitAction};
  Ref<FSMEntityType> first = Machine("Guard", entity);
  // The bank finds the name without regard to case and hands out the type it already has.
  EXPECT_EQ(Machine("GUARD", entity).GetRef(), first.GetRef());
  Ref<FSMEntityType> traced = Machine("guard", TraceEntity::Lookups());
  // The lookups are part of the key. A type loaded with those of TraceEntity holds calls to that
  // class's member functions, which must not be run on an entity of another class.
  EXPECT_NE(traced.GetRef(), first.GetRef());
  EXPECT_EQ(traced->GetLookups(), TraceEntity::Lookups());
  EXPECT_EQ(FSMEntityTypes().NLive(), 2);
  first.Free();
  traced.Free();
  // Free gives up only the test's references; the bank's own keep both types alive until Clear.
  EXPECT_EQ(FSMEntityTypes().NLive(), 2) << "the bank keeps its types";
  FSMEntityTypes().Clear();
  EXPECT_EQ(FSMEntityTypes().NLive(), 0);
}

// ---- running ----

const char *const RunningMachines = R"(
class Trace {
  initState = "A"; finalStates[] = {"C"};
  class States {
    class A : State {
      name = "first";
      class Init : Act { function = "mark"; parameters[] = {1}; thresholds[] = {{1, -1000, -1000}}; };
      class Links {
        class Never : Link { priority = 9; to = "B"; class condition : Cond { function = "const"; parameters[] = {0.49}; threshold = 2; }; class action : Act { function = "mark"; parameters[] = {90}; }; };
        class NaN : Link { priority = 8; to = "B"; class condition : Cond { function = "notANumber"; threshold = 1; }; class action : Act { function = "mark"; parameters[] = {91}; }; };
        class Go : Link { priority = 2; to = "B"; class condition : Cond { function = "const"; parameters[] = {0.5}; }; class action : Act { function = "mark"; parameters[] = {2}; }; };
      };
    };
    class B : State {
      name = "second";
      class Init : Act { function = "mark"; parameters[] = {3}; };
      class Links { class Finish : Link { to = "C"; class action : Act { function = "mark"; parameters[] = {4}; }; }; };
    };
    class C : State { class Init : Act { function = "mark"; parameters[] = {5}; }; };
  };
};
class Loop {
  initState = "A"; finalStates[] = {};
  class States {
    class A : State {
      class Links { class Stay : Link { to = "Nowhere"; class action : Act { function = "mark"; parameters[] = {7}; }; }; };
    };
  };
};
class Instant {
  initState = "Only"; finalStates[] = {"Only"};
  class States { class Only : State { class Init : Act { function = "mark"; parameters[] = {8}; }; }; };
};
class Draw {
  initState = "A"; finalStates[] = {};
  class States { class A : State { class Init : Act { thresholds[] = {{0, 2, 4}, {3, 1, 1}}; }; }; };
};
)";

TEST_F(FSMEntityTest, StepsFollowTheFirstLinkThatHolds) {
  Use(RunningMachines);
  // The entity has no slots here. The test owns and steps the machines itself, and the entity only
  // serves the functions and collects the trace.
  Ref<TraceEntity> entity = EntityWith({});
  struct Case {
    const char *machine;
    int steps;
    std::vector<std::string> trace;
    std::vector<bool> finished;
    int stateAfter;
  };
  // Trace, step by step: the first Update enters A (1), runs Go's action (2), leaves A and enters
  // B (3); the second runs Finish (4), leaves B and enters C (5), still unfinished. The third
  // takes C's default link, runs its exit part and finishes; the fourth does nothing. Never uses
  // threshold index 2 because A's entry does not touch it, so it still has its starting 0.5.
  const Case cases[] = {
      // Entry once; "const" 0.49 fails the threshold 0.5 and NaN never holds
      // (not even against the -1000 A's entry drew); 0.5 holds.
      {"Trace", 4,
       {"enter 1", "enter 2", "exit 2", "exit 1", "enter 3", "enter 4", "exit 4", "exit 3", "enter 5", "exit 5"},
       {false, false, true, true},
       -1},
      // A link to no state runs its action every step and keeps the state.
      {"Loop", 3, {"enter 7", "exit 7", "enter 7", "exit 7", "enter 7", "exit 7"}, {false, false, false}, 0},
      // A final initial state: entry, default link, exit part, finished.
      {"Instant", 2, {"enter 8", "exit 8"}, {true, true}, -1},
      // A class that is not there has no states: the machine is finished.
      {"Missing", 1, {}, {true}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.machine);
    // One entity serves all rows, so the lines of the row before have to go.
    entity->trace.clear();
    FSMEntity machine(Machine(c.machine));
    // Making a machine does not run the entry part of its initial state; the first Update does
    // that.
    EXPECT_TRUE(machine.IsEntryNeeded());
    for (int step = 0; step < c.steps; ++step) EXPECT_EQ(machine.Update(static_cast<Entity *>(entity)), c.finished[step]);
    EXPECT_EQ(entity->trace, c.trace);
    EXPECT_EQ(machine.GetState(), c.stateAfter);
  }
}

TEST_F(FSMEntityTest, ANewMachineAndItsOperations) {
  Use(RunningMachines);
  Ref<TraceEntity> entity = EntityWith({});
  FSMEntity machine(Machine("Trace"));
  ASSERT_EQ(machine.GetThresholds().Size(), 3) << "one per index up to the largest used";
  // Each threshold starts at 0.5. The setting of A's entry for index 1 has not been applied,
  // because nothing has been stepped yet.
  for (float threshold : machine.GetThresholds()) EXPECT_EQ(threshold, 0.5f);
  EXPECT_EQ(machine.GetState(), 0);
  EXPECT_STREQ(machine.GetName().Data(), "Trace");
  EXPECT_STREQ(machine.GetStateName().Data(), "first");
  machine.SetState(1, static_cast<Entity *>(entity));
  EXPECT_EQ(machine.GetState(), 0) << "SetState does nothing";
  EXPECT_EQ(machine.GetVar(3), 0);
  EXPECT_FALSE(machine.IsExclusive(static_cast<Entity *>(entity)));
  machine.Refresh(static_cast<Entity *>(entity));
  machine.Refresh(static_cast<Entity *>(entity));
  // Refresh runs the entry part of the current state on each call, even if it has run before, and
  // afterwards the machine no longer needs its entry. No link is followed.
  EXPECT_EQ(entity->trace, (std::vector<std::string>{"enter 1", "enter 1"}));
  EXPECT_FALSE(machine.IsEntryNeeded());
  // This is the name a saved machine carries, and FSM::CreateObject uses it to re-create the right
  // class.
  EXPECT_STREQ(machine.GetTypeInfo()->GetName().Data(), "FSMEntity");
}

TEST_F(FSMEntityTest, ThresholdSettingsDrawBetweenMinimumAndMaximum) {
  Use(RunningMachines);
  Ref<TraceEntity> entity = EntityWith({});
  FSMEntity machine(Machine("Draw"));
  // Same seed as the global generator gets in SetUp. The prediction holds only if nothing else
  // draws between SetUp and the Update below.
  RandomGenerator expected(0, 4242);
  const float r0 = expected.NextFloat();
  (void)machine.Update(static_cast<Entity *>(entity));
  // Draw's highest setting is for index 3, so there are four thresholds, although only two of them
  // are ever set.
  ASSERT_EQ(machine.GetThresholds().Size(), 4);
  EXPECT_EQ(machine.GetThresholds()[0], 2.0f + r0 * (4.0f - 2.0f));
  // Index 1 has no setting and keeps its starting value.
  EXPECT_EQ(machine.GetThresholds()[1], 0.5f);
  // Minimum and maximum are both 1, so the result does not depend on the draw, yet the draw is
  // still made; the comparison of the generator states below counts it.
  EXPECT_EQ(machine.GetThresholds()[3], 1.0f);
  EXPECT_EQ(GRandGen.State(), [&] {
    (void)expected.NextFloat();
    return expected.State();
  }()) << "one draw per setting";
}

TEST_F(FSMEntityTest, TheTimeOutSaturates) {
  Use(RunningMachines);
  FSMEntity machine(Machine("Loop"));
  Glob().time = 1000;
  machine.SetTimeOut(1.5f);
  // The time-out is given in seconds and stored as a moment in milliseconds: 1000 + 1.5 * 1000 =
  // 2500.
  EXPECT_EQ(machine.GetTimeOutTime().Ms(), 2500);
  EXPECT_FALSE(machine.TimedOut());
  EXPECT_FLOAT_EQ(machine.GetTimeOut(), 1.5f);
  machine.SetTimeOut(FLT_MAX);
  EXPECT_TRUE(machine.GetTimeOutTime().IsNever());
  // 3e6 seconds are 3,000,000,000 ms, above the 2,147,483,647 that a signed 32-bit count can hold.
  // Wrapped around, the result would be negative and the machine would time out at once.
  machine.SetTimeOut(3e6f);
  EXPECT_TRUE(machine.GetTimeOutTime().IsNever()) << "beyond the range of a time, not wrapped around";
  machine.SetTimeOut(-3e6f);
  // The other end is limited in the same way: a moment too far back becomes the earliest one,
  // which has already passed.
  EXPECT_EQ(machine.GetTimeOutTime().Ms(), Time::EarliestMs);
  EXPECT_TRUE(machine.TimedOut());
}

// ---- slots ----

const char *const SlotMachines = R"(
class Guard { initState = "A"; finalStates[] = {}; class States { class A : State {}; }; };
class Other { initState = "A"; finalStates[] = {}; class States { class A : State {}; }; };
class SelfEnd {
  initState = "A"; finalStates[] = {};
  class States {
    class A : State {
      class Init : Act { function = "mark"; parameters[] = {1}; };
      class Links { class End : Link { to = "B"; class action : Act { function = "deleteFSM"; parameters[] = {0}; }; }; };
    };
    class B : State { class Init : Act { function = "probe"; parameters[] = {0}; }; };
  };
};
)";

// Calls an entity function by name through the lookups of Entity.
float ConditionOn(Entity *entity, const char *name, std::vector<float> params) {
  // The lookup hands over a new object, so it is held here and freed on return. The functions get
  // no machine and, for an empty list, a count of 0, so they must look at the count before they
  // read a parameter.
  std::unique_ptr<FSMEntityConditionFunc> function(Entity::NewFSMCondition(name));
  return function->Call(entity, nullptr, params.data(), int(params.size()));
}
void ActionOn(Entity *entity, const char *name, std::vector<float> params) {
  // Only the enter part is made and called; the exit part has a lookup of its own.
  std::unique_ptr<FSMEntityActionFunc> enter(Entity::NewFSMEnterAction(name));
  enter->Call(entity, nullptr, params.data(), int(params.size()));
}

TEST_F(FSMEntityTest, CreateAndDeleteFillAndEmptySlots) {
  Use(SlotMachines);
  Ref<FSMEntityType> guard = Machine("Guard"), other = Machine("Other");
  // Guard has index 0 in the type's list and Other index 1. Only the first is started; Other waits
  // until an action asks for it by its index.
  Ref<TraceEntity> entity = EntityWith({guard, other});
  ASSERT_EQ(entity->GetFSMSlotCount(), 1) << "the first machine class runs in slot 0";
  EXPECT_EQ(entity->GetFSMSlot(0)->GetType(), guard.GetRef());

  // The parameters are the slot and the class index. The list of slots grows to reach slot 3, and
  // the slots passed over stay empty.
  ActionOn(entity, "createFSM", {3, 0});
  ASSERT_EQ(entity->GetFSMSlotCount(), 4);
  EXPECT_EQ(entity->GetFSMSlot(1), nullptr);
  EXPECT_EQ(entity->GetFSMSlot(2), nullptr);
  FSMEntity *third = entity->GetFSMSlot(3);
  ASSERT_NE(third, nullptr);
  ActionOn(entity, "CREATEFSM", {3, 0});
  EXPECT_EQ(entity->GetFSMSlot(3), third) << "the running machine is kept";
  ActionOn(entity, "createFSM", {3, 1});
  ASSERT_NE(entity->GetFSMSlot(3), nullptr);
  // The type is compared and not the pointer: the old machine may be gone, and a new one could be
  // placed at the same address. From here on the old pointer must not be used.
  EXPECT_EQ(entity->GetFSMSlot(3)->GetType(), other.GetRef()) << "another class replaces it";

  // Nothing for a class outside the list, one parameter or a negative slot.
  for (const std::vector<float> &params : std::vector<std::vector<float>>{{1, 2}, {1, -1}, {1}, {-1, 0}, {}}) {
    ActionOn(entity, "createFSM", params);
    EXPECT_EQ(entity->GetFSMSlotCount(), 4);
    EXPECT_EQ(entity->GetFSMSlot(1), nullptr);
  }

  ActionOn(entity, "deleteFSM", {3});
  EXPECT_EQ(entity->GetFSMSlot(3), nullptr);
  for (const std::vector<float> &params : std::vector<std::vector<float>>{{3}, {9}, {-1}})
    ActionOn(entity, "deleteFSM", params);
  // One report each for a slot already emptied, a slot beyond the list and a negative slot.
  EXPECT_EQ(lines.Count("report: Cannot delete FSM, no FSM in slot"), 3);
  ActionOn(entity, "deleteFSM", {});
  EXPECT_EQ(lines.Count("report: Cannot delete FSM, no FSM in slot"), 3) << "without a parameter nothing happens";

  // The exit parts of both do nothing.
  std::unique_ptr<FSMEntityActionFunc> exit(Entity::NewFSMExitAction("deleteFSM"));
  const float zero = 0;
  // Slot 0 runs a machine, so an exit part that deleted anything would show in the next check.
  exit->Call(entity, nullptr, &zero, 1);
  EXPECT_NE(entity->GetFSMSlot(0), nullptr);
}

TEST_F(FSMEntityTest, FinishedAsksTheSlotOfTheNearestInteger) {
  Use(SlotMachines);
  Ref<TraceEntity> entity = EntityWith({Machine("Guard")});
  // Slots 0 and 2 now run machines and slot 1 is empty, so the answer reveals which slot a
  // fraction was rounded to.
  ActionOn(entity, "createFSM", {2, 0});
  ASSERT_EQ(entity->GetFSMSlotCount(), 3);
  struct Case {
    std::vector<float> params;
    float answer;
  };
  // Cutting off the fraction would send 1.5 to the empty slot 1. Rounding halves up would send 2.5
  // to slot 3, which does not exist, and 0.5 to slot 1. Each of these would answer 1 instead of 0.
  // A call without a parameter answers 0, unlike one that names a slot without a machine.
  const Case cases[] = {
      {{2.5f}, 0}, // ties to even: slot 2 runs a machine
      {{1.5f}, 0}, // slot 2 again
      {{0.5f}, 0}, // slot 0
      {{1.0f}, 1}, // empty
      {{7.0f}, 1}, // beyond the slots
      {{-1.0f}, 1},
      {{}, 0},
  };
  for (const Case &c : cases) {
    // -99 only marks the row without parameters in a failure message.
    SCOPED_TRACE(c.params.empty() ? -99.0f : c.params[0]);
    EXPECT_EQ(ConditionOn(entity, "fsmFinished", c.params), c.answer);
  }
  Ref<TraceEntity> bare = EntityWith({});
  EXPECT_EQ(ConditionOn(bare, "fsmFinished", {0}), 1.0f);
  EXPECT_EQ(ConditionOn(bare, "const", {}), 0.0f);
  // Parameters beyond the first are ignored.
  EXPECT_EQ(ConditionOn(bare, "Const", {0.25f, 9}), 0.25f);
  EXPECT_EQ(ConditionOn(bare, "TRUE", {}), 1.0f);
  EXPECT_EQ(ConditionOn(bare, "false", {1}), 0.0f);
}

TEST_F(FSMEntityTest, AnActionEndingItsOwnMachineEmptiesTheSlotAtOnce) {
  Use(SlotMachines);
  Ref<TraceEntity> entity = EntityWith({Machine("SelfEnd")});
  // This pointer is good only until the Update below returns, since the machine ends itself during
  // that step.
  FSMEntity *machine = entity->GetFSMSlot(0);
  ASSERT_NE(machine, nullptr);
  // The step goes on after the action (B's entry sees the empty slot) and the
  // machine is gone when it returns (run under the sanitizers, any later
  // touch of it shows).
  EXPECT_TRUE(machine->Update(static_cast<Entity *>(entity)));
  EXPECT_EQ(entity->GetFSMSlot(0), nullptr);
  // The deletion happens between the two marks, as the action of the link from A to B. A's exit
  // part and B's entry still run in the same step.
  EXPECT_EQ(entity->trace, (std::vector<std::string>{"enter 1", "exit 1", "slot empty"}));
}

// ---- script texts ----

TEST_F(FSMEntityTest, ScriptTextsRunWithTheEntityAsThis) {
  Ref<TraceEntity> entity = EntityWith({});
  // The prefix is recognised without case and is not part of the script. What follows runs with
  // the entity as _this, and its global variable lands in the mission namespace.
  entity->RunFSMScript(RString("SCRIPT: seenByMachine = _this"));
  GameValue seen;
  ASSERT_TRUE(GWorld->GetMissionNamespace()->VarGet("seenbymachine", seen));
  EXPECT_EQ(GetValueObject(seen), static_cast<Object *>(entity.GetRef()));

  EXPECT_EQ(entity->EvaluateFSMScript(RString("script: 1.5 + 2")), 3.5f);
  // A truth value becomes a number, 1 for true, so that it can be compared with a threshold like
  // any other answer.
  EXPECT_EQ(entity->EvaluateFSMScript(RString("Script: true")), 1.0f);
  // Zero would not do as a refusal: thresholds can be negative, like the -1000 in the machine
  // Trace, and 0 would pass those.
  EXPECT_EQ(entity->EvaluateFSMScript(RString("1.5 + 2")), -FLT_MAX) << "without the prefix";
  entity->RunFSMScript(RString("unprefixed = 1"));
  EXPECT_FALSE(GWorld->GetMissionNamespace()->VarGet("unprefixed", seen));

  // A result that is neither a truth value nor a number counts as 0, with an assertion in the log.
  EXPECT_EQ(entity->EvaluateFSMScript(RString("script: \"text\"")), 0.0f);
  EXPECT_TRUE(lines.Has("Assertion failed 'value.GetType() == GameBool || value.GetType() == GameScalar'"));

  // A condition whose script text lacks the prefix never passes.
  FSMEntityCondition condition;
  condition.script = RString("true");
  EXPECT_LT(condition.Value(entity, nullptr), -1e38f);
}

// ---- saved form ----

std::string SaveMachine(FSMEntity &machine) {
  // The machine is written with its class name, which the loading side needs before it can make an
  // object to load into.
  ParamArchiveSave ar(1);
  EXPECT_EQ(machine.Serialize(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out, false));
  return std::string(out.Data(), out.DataSize());
}

// Re-creates a saved machine by its class name, gives it the type and lets
// it load itself.
std::unique_ptr<FSM> LoadMachine(const std::string &text, FSMEntityType *type) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in);
  EXPECT_TRUE(ar.IsLoaded());
  std::unique_ptr<FSM> machine = FSM::CreateObject(ar);
  FSMEntity *entityMachine = dynamic_cast<FSMEntity *>(machine.get());
  // The cast also gives null when no object was made at all, so callers may get a null pointer
  // back after the failure is recorded.
  if (!entityMachine) {
    ADD_FAILURE() << "no FSMEntity re-created";
    return machine;
  }
  // The type has to be set before Serialize: the saved state is looked up among the type's states,
  // and without a type the machine loads as finished.
  entityMachine->SetType(type);
  EXPECT_EQ(machine->Serialize(ar), LSOK);
  return machine;
}

TEST_F(FSMEntityTest, TheSavedFormRestoresTheMachine) {
  Use(RunningMachines);
  Ref<TraceEntity> entity = EntityWith({});
  Ref<FSMEntityType> trace = Machine("Trace");
  FSMEntity machine(trace);
  Glob().time = 1000;
  (void)machine.Update(static_cast<Entity *>(entity));
  // One step leads from A to B, so the saved state differs from the initial one and a load that
  // merely started anew would be noticed.
  ASSERT_EQ(machine.GetState(), 1);
  machine.SetTimeOut(2);
  const std::string text = SaveMachine(machine);
  EXPECT_NE(text.find("FSMEntity"), std::string::npos);

  std::unique_ptr<FSM> loaded = LoadMachine(text, trace);
  const FSMEntity *back = dynamic_cast<const FSMEntity *>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetState(), 1);
  EXPECT_STREQ(back->GetStateName().Data(), "second");
  // Set at 1000 ms for 2 seconds, so the moment saved is 3000 ms.
  EXPECT_EQ(back->GetTimeOutTime().Ms(), 3000);
  // A new machine would still need its entry. Here B's entry ran before saving, and it must not
  // run a second time after loading.
  EXPECT_FALSE(back->IsEntryNeeded());
  ASSERT_EQ(back->GetThresholds().Size(), 3);
  // This value was set by A's entry, {1, -1000, -1000}; a machine that had only been made anew
  // would have 0.5 here. The thresholds are saved, not drawn again.
  EXPECT_EQ(back->GetThresholds()[1], -1000.0f);

  // A finished machine saves an empty state and loads finished.
  FSMEntity instant(Machine("Instant"));
  EXPECT_TRUE(instant.Update(static_cast<Entity *>(entity)));
  std::unique_ptr<FSM> again = LoadMachine(SaveMachine(instant), Machine("Instant"));
  EXPECT_EQ(again->GetState(), -1);
  // A finished machine stays finished after loading, so stepping it answers true again.
  EXPECT_TRUE(again->Update(static_cast<Entity *>(entity)));
  // A machine without thresholds writes none.
  FSMEntity bare;
  EXPECT_EQ(SaveMachine(bare).find("thresholds"), std::string::npos);
}

TEST_F(FSMEntityTest, ASavedStateTheTypeLacksLoadsFinished) {
  Use(RunningMachines);
  Ref<TraceEntity> entity = EntityWith({});
  FSMEntity machine(Machine("Trace"));
  (void)machine.Update(static_cast<Entity *>(entity));
  const std::string text = SaveMachine(machine);
  // The raw pointer stays valid after the temporary reference is gone, because the bank keeps the
  // type. The saved state is B; Loop has only A, and the null type has no states at all.
  for (FSMEntityType *type : {Machine("Loop").GetRef(), static_cast<FSMEntityType *>(nullptr)}) {
    std::unique_ptr<FSM> loaded = LoadMachine(text, type);
    EXPECT_EQ(loaded->GetState(), -1);
    EXPECT_TRUE(loaded->Update(static_cast<Entity *>(entity)));
  }
}

// ---- the debugging aid ----

// An environment variable set for the lifetime of the object.
class FsmEnvScope {
public:
  // The name is kept as a pointer and not copied, so it has to outlive the object; the callers
  // pass literals.
  FsmEnvScope(const char *name, const std::string &value) : _name(name) {
    const char *old = std::getenv(name);
    _had = old != nullptr;
    // The old value is copied before setenv, which may invalidate the text that getenv returned.
    if (old) _old = old;
    setenv(name, value.c_str(), 1);
  }
  ~FsmEnvScope() {
    // A variable that was not set is removed again rather than set to an empty text, which
    // programs can tell apart.
    if (_had) setenv(_name, _old.c_str(), 1);
    else unsetenv(_name);
  }
  // A copy would restore the variable a second time, possibly after someone else had changed it.
  FsmEnvScope(const FsmEnvScope &) = delete;
  FsmEnvScope &operator=(const FsmEnvScope &) = delete;

private:
  const char *_name;
  bool _had = false;
  std::string _old;
};

std::vector<std::string> FsmFolderNames(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // A directory is listed in no particular order, so the names are sorted before they are compared
  // with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FSMEntityTest, DebugWritesTheClassIntoAPrivateTemporaryFolder) {
  testsupport::TempDir dir;
  // Declared after the folder and therefore destroyed before it, so the variables are restored
  // while the folder still exists. The two values make up the path expected below: TMPDIR, then
  // the user name followed by " state machines".
  FsmEnvScope tmp("TMPDIR", dir.Path().string()), user("CT_USER_NAME", "tester");
  Use(SlotMachines);
  const std::string folder = dir / "tester state machines";
  {
    // The inner block ends the machines' lives before the last check, which expects their files to
    // be gone.
    FSMEntity first(Machine("Guard"));
    first.Debug();
    const std::string file0 = folder + "/Yorv 2 0.fsm";
    EXPECT_STREQ(first.GetDebugFileName().Data(), file0.c_str());
    const std::string text = testsupport::TempDir::Read(file0);
    // Searching backwards from position 0 finds the text only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(text.rfind("class Guard\r\n{\r\n", 0), 0u) << text;
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // The next free counter; a name taken by a planted link is passed over,
    // never followed.
    FSMEntity second(Machine("Other"));
    second.Debug();
    EXPECT_STREQ(second.GetDebugFileName().Data(), (folder + "/Yorv 2 1.fsm").c_str());
    // The link points to a file that does not exist. Opening the name for writing in the ordinary
    // way would create that file, which the check on "victim" would reveal.
    std::filesystem::create_symlink(dir / "victim", folder + "/Yorv 2 2.fsm");
    FSMEntity third(Machine("Guard"));
    third.Debug();
    EXPECT_STREQ(third.GetDebugFileName().Data(), (folder + "/Yorv 2 3.fsm").c_str());
    EXPECT_FALSE(std::filesystem::exists(dir / "victim"));

    // Each Debug deletes the file of the one before.
    second.Debug();
    second.Debug();
    // Each call frees the machine's own counter before it looks for the lowest free one, so the
    // second machine gets 1 back. Without the deletion, files 4 and 5 would have appeared.
    EXPECT_EQ(FsmFolderNames(folder),
              (std::vector<std::string>{"Yorv 2 0.fsm", "Yorv 2 1.fsm", "Yorv 2 2.fsm", "Yorv 2 3.fsm"}));
  }
  // The machines' end deletes their files.
  EXPECT_EQ(FsmFolderNames(folder), (std::vector<std::string>{"Yorv 2 2.fsm"}));
}

TEST_F(FSMEntityTest, DebugWithEveryNameTakenOverwritesNothing) {
  testsupport::TempDir dir;
  FsmEnvScope tmp("TMPDIR", dir.Path().string()), user("CT_USER_NAME", "tester");
  Use(SlotMachines);
  // This machine has to live until the end of the test: it holds counter 0, and its destruction
  // would delete that file and make the name free.
  FSMEntity machine(Machine("Guard"));
  // The first Debug makes the private folder; then every counter up to the
  // last one is taken.
  machine.Debug();
  const std::string folder = dir / "tester state machines";
  // Failure is returned and not asserted here, so that the ASSERT_TRUE around each call can stop
  // the test; a gap in the counters would make the rest meaningless.
  auto plant = [&](int counter, const char *text) {
    std::FILE *file = std::fopen((folder + "/Yorv 2 " + std::to_string(counter) + ".fsm").c_str(), "w");
    if (!file) return false;
    std::fputs(text, file);
    return std::fclose(file) == 0;
  };
  for (int counter = 1; counter < 99999; ++counter) ASSERT_TRUE(plant(counter, ""));
  // The last name gets a text of its own, so that falling back to it and overwriting it would
  // show.
  ASSERT_TRUE(plant(99999, "kept"));
  const std::string last = folder + "/Yorv 2 99999.fsm";
  FSMEntity other(Machine("Other"));
  other.Debug();
  // An empty name says that no file was written, so there is also none for this machine to delete
  // when it ends.
  EXPECT_TRUE(other.GetDebugFileName().IsEmpty());
  EXPECT_EQ(testsupport::TempDir::Read(last), "kept");
}

} // namespace fsmentitytest

// The group's missions on its machine stack: a copy is pushed, missions of
// no kind are refused, the machines are left and entered in order, and a
// finished mission is popped for the one below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiMission.hpp"

namespace {

// The log is one static shared by the whole process, because the machine's callbacks are static
// and have no test object to write to. It outlives each test, so the fixture clears it at the
// start.
std::vector<std::string> &MissionLog() {
  static std::vector<std::string> log;
  return log;
}

// A mission machine that records being entered and left (with its
// mission's precision) and finishes once its variable 1 is set.
class RecordingMissionMachine : public FSMCoded {
public:
  // Casts the untyped context back and logs the word with the mission's precision cut to an int,
  // so entering a mission of precision 1 gives "enter 1". A null context or a context without a
  // task gives "none".
  static void Record(const char *what, void *context) {
    auto *ctx = static_cast<AIGroupContext *>(context);
    MissionLog().push_back(std::string(what) + " " +
                           (ctx && ctx->_task ? std::to_string(int(ctx->_task->_precision)) : std::string("none")));
  }
  static void OnEnter(void *context) { Record("enter", context); }
  static void OnExit(void *context) { Record("exit", context); }
  // Reads the variable through the context's own machine, so the context must carry a valid _fsm
  // here. Setting NoState is what ends the machine and lets the group pop its mission.
  static void Check(void *context) {
    auto *ctx = static_cast<AIGroupContext *>(context);
    if (ctx->_fsm->GetVar(1)) ctx->_fsm->SetState(NoState, context);
  }
  static constexpr StateInfo States[] = {{"Run", nullptr, Check}};
  // The order matters: the first slot runs on entering and the second on leaving.
  static constexpr StateFunction Special[] = {OnEnter, OnExit};
  RecordingMissionMachine() : FSMCoded(States, 1, Special, 2) {}
  static std::unique_ptr<FSM> Make(Mission &) { return std::make_unique<RecordingMissionMachine>(); }
};

class AIGroupMissionTest : public ::testing::Test {
public:
  // The creator is a global setting, so the one it replaces is kept for the destructor. It is set
  // before any mission is pushed, so the machines these tests make are recording ones.
  AIGroupMissionTest() : _previous(SetMissionFSMCreator(RecordingMissionMachine::Make)) {
    MissionLog().clear();
    group = new AIGroup;
  }
  ~AIGroupMissionTest() override {
    // Drops the fixture's hold on the group while the recording creator is still in place, and
    // only then restores the old one for later tests.
    group = nullptr;
    SetMissionFSMCreator(_previous);
  }
  // The precision serves as a tag that tells one mission from another in the log.
  static Mission WithPrecision(float precision) {
    Mission mission(Mission::Arcade);
    mission._precision = precision;
    return mission;
  }
  // Swapping empties the shared log, so each expectation sees only the events since the last take.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(MissionLog());
    return log;
  }

  Ref<AIGroup> group;

private:
  MissionFSMCreator _previous;
};

using MissionEvents = std::vector<std::string>;

TEST_F(AIGroupMissionTest, ASetMissionRunsACopyAtItsFirstStateAndMissionsOfNoKindAreRefused) {
  EXPECT_EQ(group->StackSize(), 0);
  EXPECT_EQ(group->GetCurrentMission(), nullptr);
  ASSERT_NE(group->GetNoTaskFSM(), nullptr);
  EXPECT_STREQ(group->GetNoTaskFSM()->GetStateName().Data(), "Wait");
  const AIGroupContext idle = group->MissionContext();
  EXPECT_EQ(idle._task, nullptr);
  EXPECT_EQ(idle._group, group.GetRef());
  EXPECT_EQ(idle._fsm, group->GetNoTaskFSM());

  const struct {
    int action;
    // The refused kinds come first, while the stack is still empty, and so expect 0. The two
    // accepted ones both expect 1, since SetMission replaces the mission instead of stacking a
    // second.
    bool pushed;
  } cases[] = {{-1, false}, {Mission::NoMission, false}, {Mission::Arcade, true}, {2, true}};
  for (const auto &c : cases) {
    group->SetMission(Mission(c.action));
    EXPECT_EQ(group->StackSize(), c.pushed ? 1 : 0) << c.action;
  }

  Mission original = WithPrecision(5);
  group->SetMission(original);
  // Changing the original after the call shows that the group holds its own copy: its precision
  // stays 5.
  original._precision = 9;
  ASSERT_EQ(group->StackSize(), 1);
  EXPECT_NE(group->GetTopTask(), &original);
  EXPECT_EQ(group->GetTopTask()->_precision, 5);
  ASSERT_NE(group->GetCurrentMission(), nullptr);
  EXPECT_EQ(group->GetCurrentMission()->GetState(), 0);
  const AIGroupContext running = group->MissionContext();
  EXPECT_EQ(running._task, group->GetTopTask());
  EXPECT_EQ(running._fsm, group->GetCurrentMission());
}

TEST_F(AIGroupMissionTest, TheTopIsLeftBeforeAnotherIsEnteredAndSetMissionLeavesOnlyTheTop) {
  // Taken while the group has no mission, yet the log must show 1 and 2, so the machines have to
  // see the mission being entered or left and not this initial null task.
  AIGroupContext context = group->MissionContext();
  group->PushMission(WithPrecision(1), context);
  group->PushMission(WithPrecision(2), context);
  EXPECT_EQ(TakeLog(), (MissionEvents{"enter 1", "exit 1", "enter 2"}));
  group->PopMission(context, false);
  EXPECT_EQ(TakeLog(), (MissionEvents{"exit 2", "enter 1"}));
  group->PushMission(WithPrecision(3), context);
  TakeLog();
  // The stack is cleared without entering anything, so the new mission is
  // entered straight after the old top was left.
  group->SetMission(WithPrecision(4));
  // Missions 1 and 3 were on the stack. Only the top, 3, logs an exit; mission 1 is dropped
  // without being entered or left again.
  EXPECT_EQ(TakeLog(), (MissionEvents{"exit 3", "enter 4"}));
  ASSERT_EQ(group->StackSize(), 1);
  EXPECT_EQ(group->GetTopTask()->_precision, 4);
  group->ClearMissions(nullptr);
  // Even with a null context passed in, the exit is logged as 4 and not as "none".
  EXPECT_EQ(TakeLog(), (MissionEvents{"exit 4"}));
  EXPECT_EQ(group->StackSize(), 0);
}

TEST_F(AIGroupMissionTest, AFinishedMissionIsPoppedAndTheOneBelowResumes) {
  EXPECT_FALSE(group->ThinkMission());
  AIGroupContext context = group->MissionContext();
  group->PushMission(WithPrecision(1), context);
  group->PushMission(WithPrecision(2), context);
  TakeLog();
  EXPECT_FALSE(group->ThinkMission());
  EXPECT_EQ(group->StackSize(), 2);
  // Variables belong to one machine: this finishes mission 2 only, and mission 1 below needs its
  // own variable set later.
  group->GetCurrentMission()->VarRef(1) = 1;
  EXPECT_TRUE(group->ThinkMission());
  EXPECT_EQ(TakeLog(), (MissionEvents{"exit 2", "enter 1"}));
  ASSERT_EQ(group->StackSize(), 1);
  EXPECT_EQ(group->GetTopTask()->_precision, 1);
  EXPECT_EQ(group->GetCurrentMission()->GetState(), 0);
  group->GetCurrentMission()->VarRef(1) = 1;
  // Popping the last mission still returns true. The group then falls back to its no-task machine
  // and has nothing to resume.
  EXPECT_TRUE(group->ThinkMission());
  EXPECT_EQ(group->StackSize(), 0);
  EXPECT_EQ(group->MissionContext()._fsm, group->GetNoTaskFSM());
  EXPECT_FALSE(group->ResumeMission());
}

} // namespace

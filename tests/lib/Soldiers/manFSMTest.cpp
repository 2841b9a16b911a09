// The functions of the soldiers' configuration-defined state machines, as
// the man type's lookups bind them: the conditions, the state entry and
// exit functions, a man without a unit, and the names left to Entity.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Buildings/fsmEntity.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Soldiers/moveCommandsFixture.hpp"

namespace manfsmtest {

// The two lists drive the loops over whole groups of functions. A function missing here is not
// called on a man without a unit, and an action missing here has its exit function unchecked as
// well.
const char *const ConditionNames[] = {"behaviourCombat", "vehicleAir",  "vehicle",     "formationIsLeader",
                                      "reloadNeeded",    "coverReached", "randomDelay", "formationCanLeaveCover"};
const char *const ActionNames[] = {"formationExcluded",   "formationInit",    "searchPath",
                                   "formationProvideCover", "formationHideInCover", "formationLeader",
                                   "formationNextTarget", "setUnitPosToDown", "reload",
                                   "formationCleanUp"};

// SetUp leaves a man with a brain, the brain in a group and the lookups of his type. TearDown
// takes the brain off the man first and then drops group, unit and man, all before the base
// fixture takes down what they were built on.
class ManFSMTest : public movecmdtest::ManMoveCommandsTest {
protected:
  void SetUp() override {
    ManMoveCommandsTest::SetUp();
    man = new Man(type, true);
    Place(*man, "A");
    unit = new AIUnit(man);
    man->SetBrain(unit);
    group = new AIGroup;
    group->AddUnit(unit);
    lookups = type->GetFSMLookups();
  }
  void TearDown() override {
    man->SetBrain(nullptr);
    group = nullptr;
    unit = nullptr;
    man = nullptr;
    ManMoveCommandsTest::TearDown();
  }
  // The lookup hands out a new function object that the caller owns, hence the unique_ptr. A
  // missing function gives -1, which no test expects, so a failed lookup cannot pass for a
  // condition that gave 0.
  float Condition(const char *name) {
    std::unique_ptr<FSMEntityConditionFunc> function(lookups.condition(name));
    EXPECT_NE(function, nullptr) << name;
    return function ? function->Call(man, nullptr, nullptr, 0) : -1;
  }
  // A failed ASSERT returns from this helper but not from the test that called it. With no
  // parameters the pointer may be null and the count is 0.
  void Enter(const char *name, std::vector<float> params = {}) {
    std::unique_ptr<FSMEntityActionFunc> function(lookups.enter(name));
    ASSERT_NE(function, nullptr) << name;
    function->Call(man, nullptr, params.data(), int(params.size()));
  }
  // Two parameters are passed, so an exit function that used them as "searchPath" does on entry
  // would show up in the snapshot.
  void Exit(const char *name) {
    std::unique_ptr<FSMEntityActionFunc> function(lookups.exit(name));
    ASSERT_NE(function, nullptr) << name;
    const float params[] = {1, 2};
    function->Call(man, nullptr, params, 2);
  }
  // The major mode belongs to the unit and the minor one to the group. The minor mode is zeroed,
  // and the check confirms that the combined mode is then the major one.
  void SetCombatMode(int mode) {
    unit->SetCombatModeMajor(mode);
    group->SetCombatModeMinor(0);
    ASSERT_EQ(unit->GetCombatMode(), mode);
  }
  // What the functions may change, to compare before and after.
  struct Snapshot {
    // The order is the one used by the braces in Take and in EntryFunctions. Swapped int fields
    // would still compile and compare the wrong values.
    int unitPos, suppressive, hides, covers, releases, searches;
    bool inFormation;
    bool operator==(const Snapshot &) const = default;
  };
  Snapshot Take() const {
    return Snapshot{int(man->_unitPosFSM),          int(man->GetSuppressiveFire()), unit->GetHideInCoverEntries(),
                    unit->GetProvideCoverEntries(), unit->GetTargetReleases(),      unit->GetPathSearches(),
                    man->IsInFormation()};
  }
  // A man whose every condition would hold and whose every action would
  // leave a trace.
  void Prepare() {
    man->_coverEntered = 1;
    man->_unitPosFSM = UPUp;
    man->SetSuppressiveFire(EntityAIFull::SuppressiveFireAuto);
    man->SetInFormation(false);
    unit->SetFormationState(3);
    // A start at 0 with a delay of 1 counts as over once the world clock reaches 1000 ms.
    unit->SetStateStartTime(Time(0));
    unit->SetRandomDelay(1);
    unit->SetFormationCanLeaveCover(1);
    // Mode 4 lets "behaviourCombat" hold. EntryFunctions sets the mode of its row after this call,
    // so the row wins.
    SetCombatMode(4);
  }

  Ref<Man> man;
  Ref<AIUnit> unit;
  Ref<AIGroup> group;
  FSMEntityLookups lookups;
};

TEST_F(ManFSMTest, Conditions) {
  // Any letter case names the same function; a cover entry counts once.
  for (const char *name : {"coverReached", "COVERREACHED", "CoverReached"}) {
    SCOPED_TRACE(name);
    man->_coverEntered = 1;
    // Asking has a side effect: the first call gives 1 and takes the entry, the second finds it
    // gone and gives 0.
    EXPECT_EQ(Condition(name), 1);
    EXPECT_EQ(Condition(name), 0);
  }

  const struct {
    int state;
    float leader;
  } states[] = {{3, 1}, {5, 1}, {4, 0}, {0, 0}};
  for (const auto &s : states) {
    unit->SetFormationState(s.state);
    EXPECT_EQ(Condition("formationIsLeader"), s.leader) << s.state;
  }

  // Combat needs mode 4 or 5, a behaviour that is not held and a group. Each of the last three
  // rows breaks one of these.
  const struct {
    int mode;
    bool held, grouped;
    float combat;
  } modes[] = {{4, false, true, 1}, {5, false, true, 1}, {4, true, true, 0}, {3, false, true, 0}, {4, false, false, 0}};
  for (const auto &m : modes) {
    SCOPED_TRACE(m.mode);
    SetCombatMode(m.mode);
    group->SetCombatBehaviourHeld(m.held);
    // The row without a group has to stay last, because nothing in the loop puts the unit back.
    if (!m.grouped) unit->RemoveFromGroup();
    EXPECT_EQ(Condition("behaviourCombat"), m.combat) << m.held << m.grouped;
  }

  // The delay counts from the state's start on the world clock.
  unit->SetStateStartTime(Time(Glob().time - 1999));
  // A delay of 2 means 2000 ms: after 1999 ms the condition gives 0, after exactly 2000 ms it
  // gives 1, so the limit itself counts as reached.
  unit->SetRandomDelay(2);
  EXPECT_EQ(Condition("randomDelay"), 0);
  unit->SetStateStartTime(Time(Glob().time - 2000));
  EXPECT_EQ(Condition("randomDelay"), 1);

  unit->SetFormationCanLeaveCover(1);
  EXPECT_EQ(Condition("formationCanLeaveCover"), 1);
  unit->SetFormationCanLeaveCover(0);
  EXPECT_EQ(Condition("formationCanLeaveCover"), 0);

  // On foot the vehicle is the man: no air vehicle, no crewed vehicle, and
  // without weapons nothing to reload.
  EXPECT_EQ(Condition("vehicleAir"), 0);
  EXPECT_EQ(Condition("vehicle"), 0);
  EXPECT_EQ(Condition("reloadNeeded"), 0);
}

TEST_F(ManFSMTest, EntryFunctions) {
  // One row holds what goes in (name, mode, parameters) and then the expected snapshot. For
  // "formationLeader" the suppressive fire starts at 1 and becomes 0 in mode 3 but 2 in mode 4.
  struct Case {
    const char *name;
    int mode;
    std::vector<float> params;
    int unitPos, suppressive, hides, covers, releases, searches;
    bool inFormation;
  };
  // The prepared man: stance Up, suppressive fire Auto (1), out of formation.
  const Case cases[] = {
      {"formationExcluded", 3, {}, UPAuto, 0, 0, 0, 0, 0, true},
      {"formationExcluded", 4, {}, UPAuto, 2, 0, 0, 0, 0, true},
      {"setUnitPosToDown", 4, {}, UPDown, 1, 0, 0, 0, 0, false},
      {"formationHideInCover", 4, {}, UPUp, 0, 1, 0, 0, 0, false},
      {"formationNextTarget", 4, {}, UPUp, 1, 1, 0, 0, 0, false},
      {"formationLeader", 3, {}, UPUp, 0, 0, 0, 0, 0, false},
      {"formationLeader", 4, {}, UPUp, 2, 0, 0, 0, 0, false},
      {"formationProvideCover", 4, {}, UPUp, 1, 0, 1, 0, 0, false},
      {"formationCleanUp", 4, {}, UPUp, 1, 0, 0, 1, 0, false},
      {"searchPath", 4, {7, 8}, UPUp, 1, 0, 0, 0, 1, false},
      {"formationInit", 4, {}, UPUp, 1, 0, 0, 0, 0, false},
      {"reload", 4, {}, UPUp, 0, 0, 0, 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name + std::string(" in mode ") + std::to_string(c.mode));
    // The counters live in the unit, so a new one per row starts them at zero and the snapshot
    // shows one call. Prepare resets what the man himself keeps.
    man->SetBrain(nullptr);
    unit = new AIUnit(man);
    man->SetBrain(unit);
    group->AddUnit(unit);
    Prepare();
    SetCombatMode(c.mode);
    Enter(c.name, c.params);
    // The parentheses around the Snapshot are needed: the preprocessor does not treat braces as
    // grouping and would split the macro's argument at the commas.
    EXPECT_EQ(Take(), (Snapshot{c.unitPos, c.suppressive, c.hides, c.covers, c.releases, c.searches, c.inFormation}));
  }
  // The unit here is the one made for the last row, "reload", so the parameters of the earlier
  // "searchPath" row are not in it.
  ASSERT_EQ(unit->GetPathSearchParams().Size(), 0);
  Enter("SEARCHPATH", {7, 8});
  ASSERT_EQ(unit->GetPathSearchParams().Size(), 2);
  EXPECT_EQ(unit->GetPathSearchParams()[1], 8);
}

TEST_F(ManFSMTest, ExitFunctionsChangeNothing) {
  Prepare();
  const Snapshot before = Take();
  for (const char *name : ActionNames) {
    Exit(name);
    EXPECT_EQ(Take(), before) << name;
  }
  // The cover entry is not part of Snapshot and needs its own check.
  EXPECT_EQ(man->_coverEntered, 1);
}

TEST_F(ManFSMTest, WithoutAUnitConditionsGiveZeroAndActionsDoNothing) {
  Prepare();
  ASSERT_EQ(Condition("formationIsLeader"), 1) << "the prepared man's conditions hold";
  // The man loses his brain, but the fixture's own reference keeps the unit alive, so Take can
  // still read its counters.
  man->SetBrain(nullptr);
  const Snapshot before = Take();
  for (const char *name : ConditionNames) EXPECT_EQ(Condition(name), 0) << name;
  EXPECT_EQ(man->_coverEntered, 1) << "the cover entry is not taken";
  for (const char *name : ActionNames) {
    Enter(name, {1});
    Exit(name);
  }
  EXPECT_EQ(Take(), before);
}

TEST_F(ManFSMTest, OtherNamesGoToTheEntityFunctions) {
  // The capture has to exist before the first lookup, since the reports are counted from it.
  banktest::FrameLines lines;
  std::unique_ptr<FSMEntityConditionFunc> always(lookups.condition("true"));
  ASSERT_NE(always, nullptr);
  EXPECT_EQ(always->Call(man, nullptr, nullptr, 0), 1);
  for (const char *name : {"nothing", "createFSM", "deleteFSM"}) {
    std::unique_ptr<FSMEntityActionFunc> enter(lookups.enter(name)), exit(lookups.exit(name));
    EXPECT_NE(enter, nullptr) << name;
    EXPECT_NE(exit, nullptr) << name;
  }
  // "deleteFSM" of Entity reports an empty slot: the man's entry went there.
  std::unique_ptr<FSMEntityActionFunc> remove(lookups.enter("deleteFSM"));
  const float slot[] = {0};
  remove->Call(man, nullptr, slot, 1);
  EXPECT_EQ(lines.Count("report: Cannot delete FSM, no FSM in slot"), 1);

  EXPECT_EQ(lookups.enter("foo"), nullptr);
  EXPECT_EQ(lookups.exit("foo"), nullptr);
  // The entry and the exit lookup report an unknown name with the same text, so two failed lookups
  // count 2. The condition lookup has a text of its own.
  EXPECT_EQ(lines.Count("report: : Unknown FSMEntity action function: foo"), 2);
  EXPECT_EQ(lookups.condition("foo"), nullptr);
  EXPECT_EQ(lines.Count("report: : Unknown FSMEntity condition function: foo"), 1);
}

} // namespace manfsmtest

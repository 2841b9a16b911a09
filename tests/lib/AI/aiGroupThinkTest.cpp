// The group's think step over a west group of four soldiers: strength and
// courage, leadership upkeep, flight, regrouping, the behaviour floor, the
// timing and order of the expensive part, the reactions to fire and the
// report cycle; the group's vehicle list and the report states answers
// set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Common/highResTimer.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadioSupport.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldAI.hpp"
#include "lib/World/worldLineScript.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/lib/AI/unitAnswerFixture.hpp"

namespace {

// Fixed clock value in milliseconds. Test times are written as offsets from it: ThinkNow - 1 is
// just past, and 320 s ago is 680000, still above zero.
constexpr int32_t ThinkNow = 1000000;

// A type whose "cost" the tests set.
class ThinkTestType : public EntityAITypePlain {
public:
  explicit ThinkTestType(float cost) : EntityAITypePlain(ParamEntryPtr()) { _cost = cost; }
};

class ThinkTestNetwork : public NetworkManager {
public:
  // Records the unit and calls no base code, so a leadership change in a test goes no further than
  // this list.
  void GroupSetUnconsciousLeader(AIBrain *unit, AIGroup *group) override { unconscious.push_back(unit); }
  std::vector<AIBrain *> unconscious;
};

// A group whose later operations record their calls.
class RecordingGroup : public AIGroup {
public:
  RecordingGroup() : AIGroup(true) {}
  // Reset wins over fromGroup when the call is named. The enemy count is written here, inside the
  // think step, so code that runs after the list update sees the new contact in that same step.
  bool UpdateTargetList(bool reset, bool fromGroup) override {
    calls.push_back(reset ? "targets reset" : fromGroup ? "targets" : "targets from centre");
    if (enemiesAfterUpdate >= 0) GetState()._enemiesDetected = enemiesAfterUpdate;
    return false;
  }
  void AssignTargets() override { calls.push_back("assign"); }
  void AllocateVehicles() override { calls.push_back("allocate"); }
  void CheckGetInOut() override { calls.push_back("getinout"); }
  bool CheckFuel() override { return Check("fuel"); }
  bool CheckRepair() override { return Check("repair"); }
  bool CheckHealth() override { return Check("health"); }
  bool CheckAmmo() override { return Check("ammo"); }
  void CheckAircraftSupport() override { calls.push_back("aircraft"); }
  // Shared by the four supply checks. True means nothing is needed, so needs = true makes all four
  // return false.
  bool Check(const char *name) {
    calls.push_back(name);
    return !needs;
  }
  std::vector<std::string> calls;
  bool needs = false;
  // A negative value leaves the group's own enemy count alone; 0 would overwrite it with none.
  int enemiesAfterUpdate = -1;
};

// The AI timer in microseconds: each reading moves it on by the step, so
// that the second reading of a think step tells the time it spent.
int64_t GThinkTicks = 0;
// Zero freezes the timer, so a think step seems to take no time at all.
int64_t GThinkTickStep = 0;
// Returns the value before the step is added. After a reset to 0 with a step of 2000, the first
// reading gives 0 and the second 2000, which is 2 ms spent.
int64_t ThinkTestTicks() {
  const int64_t now = GThinkTicks;
  GThinkTicks += GThinkTickStep;
  return now;
}
// Reads the same clock in milliseconds without moving it on, so these readings don't add to the
// time spent.
uint32_t ThinkTestMs() { return uint32_t(GThinkTicks / 1000); }

// Swaps the global world, network manager, AI timer and random generator for its own, then builds
// a west centre with one group led by units[0]. Each test gets a fresh fixture, and the destructor
// puts the globals back.
class AIGroupThinkTest : public ::testing::Test {
protected:
  // The old world and generator are saved in the initializer list, before the body overwrites the
  // globals. The timer counts microseconds, hence 1000000 ticks to the second.
  AIGroupThinkTest() : _previousWorld(GWorld), _previousRandom(GRandGen), timer({&ThinkTestTicks, 1000000, &ThinkTestMs}) {
    GWorld = &world;
    _previousNetwork = NetworkManager::SetInstance(&network);
    SetWorldAITimer(&timer);
    GThinkTicks = GThinkTickStep = 0;
    Glob().time = ThinkNow;
    // The same starting state for every test makes random draws, such as the length of a contact
    // hold, repeat from run to run.
    GRandGen = RandomGenerator(0, 1);
    soldier = new ThinkTestType(4.0f);
    center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    group = new RecordingGroup();
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and GoogleTest
    // doesn't allow that in a constructor.
    EXPECT_TRUE(center->AddGroup(group));
    for (int i = 0; i < 4; ++i) NewUnit(i);
    group->SetLeader(units[0]);
    // A first waypoint far off puts the flee position away from the leader.
    group->ResetWaypoints();
    group->Waypoints()[0].position = Vector3P(3000, 0, 0);
    // The expensive part waits unless a test brings it forward.
    group->GetState()._expensiveThinkTime = Time(ThinkNow + 500);
  }
  // Order matters here: missions and queued messages go while the group and its units still exist,
  // then the group, the centre, the units, their bodies and last the shared type.
  ~AIGroupThinkTest() override {
    group->ClearMissions(nullptr);
    group->GetOrderChannel()->CancelAll(nullptr);
    group = nullptr;
    world.SetCenter(TWest, nullptr);
    center = nullptr;
    units.clear();
    entities.clear();
    soldier = nullptr;
    // The globals hold addresses of members of this fixture, so they are cleared or put back
    // before those members are destroyed.
    SetWorldAITimer(nullptr);
    NetworkManager::SetInstance(_previousNetwork);
    GRandGen = _previousRandom;
    GWorld = _previousWorld;
    Glob().time = 0;
  }
  // Units and entities grow together, so index i names the same soldier in both. Slots count from
  // 1: index 0 takes slot 1 and stands at x = 0, index 3 takes slot 4 at x = 6.
  AIUnit *NewUnit(int slot) {
    Ref<Person> person = new Person(nullptr, soldier, CreateObjectId{});
    person->Move(Vector3P(float(slot) * 2.0f, 0, 0));
    entities.push_back(person.GetRef());
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    units.push_back(unit);
    group->AddUnit(unit, slot + 1);
    return unit;
  }
  AIGroup::State &State() { return group->GetState(); }
  // Counts how often the unit has this answer waiting in the queue; 0 if there is none.
  int Answers(AIUnit *unit, int answer) const {
    int n = 0;
    for (int a : answertest::QueuedAnswers(group, unit)) n += a == answer;
    return n;
  }

  World world;
  ThinkTestNetwork network;
  Ref<EntityAIType> soldier;
  Ref<AICenter> center;
  Ref<RecordingGroup> group;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<Object>> entities;

private:
  World *_previousWorld;
  RandomGenerator _previousRandom;
  NetworkManager *_previousNetwork = nullptr;

protected:
  HighResTimer timer;
};

// The figures fit a sum of square roots of cost times remaining health. Four healthy soldiers of
// cost 4 give 4 * 2 = 8. At damage 0.4375 a soldier gives the root of 4 * 0.5625 = 1.5, so two
// hurt make 2 + 2 + 1.5 + 1.5 = 7.
TEST_F(AIGroupThinkTest, StrengthWeighsEachUnitsHealthAndCourageDecidesTheFlight) {
  EXPECT_FLOAT_EQ(State()._maxStrength, 8.0f);
  struct Case {
    const char *name;
    // Needs one entry for each of the four units, as the loop below indexes it by the number of
    // units.
    std::vector<float> damages;
    float courage;
    float strength;
    bool flees;
  };
  const Case cases[] = {
      {"one dead", {0, 0, 0, 1}, 0.25f, 6.0f, true},
      {"two hurt", {0, 0, 0.4375f, 0.4375f}, 0.25f, 7.0f, false},
      {"beyond dead", {0, 0, 0, 1.5f}, 0.25f, 6.0f, true},
      {"full courage", {0, 0, 1, 1}, 1.0f, 4.0f, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Ends a flight left by the case before, so that "two hurt" doesn't inherit it from "one
    // dead".
    group->StopFlee();
    for (size_t i = 0; i < units.size(); ++i) entities[i]->SetDamageValue(c.damages[i]);
    State()._courage = c.courage;
    EXPECT_FLOAT_EQ(group->GetStrength(), c.strength);
    group->Think(0.01f);
    EXPECT_EQ(group->IsFleeing(), c.flees);
  }
}

TEST_F(AIGroupThinkTest, ACommandedVehicleAddsItsCostAndANegativeCostCountsNothing) {
  Ref<ThinkTestType> car = new ThinkTestType(100.0f);
  Ref<Transport> vehicle = new Transport(nullptr, car, CreateObjectId{});
  vehicle->SetGroupAssigned(group);
  // The crew link and the unit's own vehicle link are separate, so both are set to put the unit in
  // command.
  vehicle->SetCrewBrains(units[1], nullptr, nullptr);
  units[1]->SetInVehicle(vehicle);
  group->UpdateMaxStrength();
  // The car adds the root of its cost: 8 + 10 = 18.
  EXPECT_FLOAT_EQ(State()._maxStrength, 18.0f);
  // Damage above 1 counts as a total loss and not as negative strength, so only the soldiers' 8
  // remains.
  vehicle->SetDamageValue(1.5f);
  EXPECT_FLOAT_EQ(group->GetStrength(), 8.0f);
  units[1]->SetInVehicle(nullptr);

  // A square root of a negative cost would be NaN and spoil the whole sum; the expected 8 shows
  // that the unit adds zero.
  Ref<ThinkTestType> odd = new ThinkTestType(-4.0f);
  Ref<Person> person = new Person(nullptr, odd, CreateObjectId{});
  Ref<AIUnit> unit = new AIUnit(person);
  person->SetUnit(unit);
  // UpdateMaxStrength isn't called again here, yet the maximum must fall from 18 to 8, so the
  // changes to the group have to refresh it themselves.
  group->AddUnit(unit);
  EXPECT_FLOAT_EQ(State()._maxStrength, 8.0f);
  EXPECT_FLOAT_EQ(group->GetStrength(), 8.0f);
  group->RemoveUnit(unit);
}

TEST_F(AIGroupThinkTest, AForcedCourageHoldsWhateverTheLeader) {
  State()._forceCourage = 0.6f;
  group->UpdateCourage();
  EXPECT_FLOAT_EQ(State()._courage, 0.6f);
  // A negative value means that no courage is forced. The computed one depends on the leader, so
  // only its range from 0 to 1 is checked.
  State()._forceCourage = -1.0f;
  group->UpdateCourage();
  EXPECT_GE(State()._courage, 0.0f);
  EXPECT_LE(State()._courage, 1.0f);
}

// Two think steps: the first passes the lead on and remembers the old leader, the second gives it
// back and forgets him. Each new leader announces himself exactly once.
TEST_F(AIGroupThinkTest, AnUnconsciousLeaderHandsOverAndLeadsAgainOnceAwake) {
  AIUnit *old = units[0];
  old->SetLifeState(LifeUnconscious);
  group->Think(0.01f);
  EXPECT_NE(group->Leader(), old);
  AIUnit *acting = static_cast<AIUnit *>(group->Leader());
  EXPECT_EQ(Answers(acting, AI::AnswerIsLeader), 1);
  EXPECT_EQ(group->GetUnconsciousLeader(), old);

  old->SetLifeState(LifeAlive);
  group->Think(0.01f);
  EXPECT_EQ(group->Leader(), old);
  EXPECT_EQ(Answers(old, AI::AnswerIsLeader), 1);
  EXPECT_EQ(group->GetUnconsciousLeader(), nullptr);
}

TEST_F(AIGroupThinkTest, AGroupWithUnitsButNoLeaderReportsAndEndsItsStep) {
  group->SetLeader(nullptr);
  // Starts after the leader is taken away, so the captured text comes from the think step.
  testsupport::DebugCapture capture;
  EXPECT_FALSE(group->Think(0.01f));
  EXPECT_FALSE(capture.Text().empty());
}

TEST_F(AIGroupThinkTest, StoppingTheFlightClearsTheTargetsFlightMarks) {
  Ref<Person> enemy = new Person(nullptr, soldier, CreateObjectId{});
  TargetNormal *record = new TargetInGroup(group, enemy);
  record->fleeing = true;
  group->GetTargetList().Add(nullptr, record);
  group->StartFlee();
  ASSERT_TRUE(group->IsFleeing());
  group->StopFlee();
  EXPECT_FALSE(group->IsFleeing());
  // The mark is checked only when a mission is left after the flight has stopped.
  if (group->GetCurrentMission()) EXPECT_FALSE(record->fleeing);
  // Empties the list while the enemy it refers to still exists; the record must not be used after
  // this.
  group->GetTargetList().Clear();
}

TEST_F(AIGroupThinkTest, APlayerLedGroupStopsItsFlight) {
  // Soldier 0 is the leader's body, so making him the player makes the group player led.
  world.SetRealPlayer(entities[0].GetRef());
  group->StartFlee();
  group->Think(0.01f);
  EXPECT_FALSE(group->IsFleeing());
  world.SetRealPlayer(nullptr);
}

TEST_F(AIGroupThinkTest, IdleSubgroupsRejoinTheMainOneUnlessAWaypointScriptRuns) {
  AISubgroup *main = group->GetMainSubgroup();
  Ref<AISubgroup> split = new AISubgroup;
  group->AddSubgroup(split);
  // Taken out of the main subgroup first, so that the unit is never in two subgroups at once.
  main->RemoveUnit(units[2]);
  split->AddUnit(units[2]);
  GameState state;
  // Only the presence of a script matters. The same split subgroup stays apart while it is set and
  // rejoins in the first step after it is removed.
  group->SetWaypointScript(NewSavedWorldLineScript(state));
  group->Think(0.01f);
  EXPECT_EQ(units[2]->GetSubgroup(), split.GetRef());
  group->SetWaypointScript(nullptr);
  group->Think(0.01f);
  EXPECT_EQ(units[2]->GetSubgroup(), main);
}

// Each case starts from combat. An AI group falls to aware once contact is over and to safe when
// both contact and fire are old enough: 301 s is too recent, 320 s is enough. A player's group
// keeps its mode.
TEST_F(AIGroupThinkTest, TheBehaviourFloorDropsAfterContact) {
  struct Case {
    const char *name;
    int detectedAgo, firedAgo;
    bool player;
    int floor;
    // 1 if the step queued something on the order channel, 0 if it stayed silent; not a count of
    // messages.
    int clears;
  };
  const Case cases[] = {
      {"contact over", 20, 40, false, CMAware, 1},
      {"fire 301 s ago", 301, 301, false, CMAware, 1},
      {"both 320 s ago", 320, 320, false, CMSafe, 0},
      {"player led", 320, 320, true, CMCombat, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A message left from the case before would be taken for one of this case.
    group->GetOrderChannel()->CancelAll(nullptr);
    if (c.player) world.SetRealPlayer(entities[0].GetRef());
    group->SetCombatModeMinor(CMCombat);
    State()._lastEnemyDetected = Time(ThinkNow - c.detectedAgo * 1000);
    State()._disclosed = Time(ThinkNow - c.firedAgo * 1000);
    group->Think(0.01f);
    EXPECT_EQ(group->GetCombatModeMinor(), c.floor);
    EXPECT_EQ(group->GetOrderChannel()->IsSilent() ? 0 : 1, c.clears);
    world.SetRealPlayer(nullptr);
  }
}

TEST_F(AIGroupThinkTest, TheExpensivePartRunsWhenDueAndTheBudgetAllows) {
  struct Case {
    const char *name;
    // Positive values are overdue, so -1 means due one millisecond from now. Budget and spent are
    // in seconds.
    int dueAgoMs;
    float budget, spent;
    bool runs;
  };
  // Being late overrides the budget: with 10 ms spent and no budget the part still waits at 1.4 s
  // but runs at 1.6 s.
  const Case cases[] = {
      {"just due, budget left", 1, 0.01f, 0.002f, true},
      {"not due", -1, 0.01f, 0.0f, false},
      {"over budget, 1.4 s late", 1400, 0.0f, 0.01f, false},
      {"over budget, 1.6 s late", 1600, 0.0f, 0.01f, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    group->calls.clear();
    State()._expensiveThinkTime = Time(ThinkNow - c.dueAgoMs);
    GThinkTicks = 0;
    // Set just before the step and zeroed right after it, so only the readings inside Think move
    // the timer: 0.002 s becomes 2000 ticks.
    GThinkTickStep = int64_t(c.spent * 1e6f);
    group->Think(c.budget);
    GThinkTickStep = 0;
    // The expensive part opens with the target list update, so that call in front is the sign that
    // it ran. The empty check guards front().
    const bool ran = !group->calls.empty() && group->calls.front() == "targets";
    EXPECT_EQ(ran, c.runs);
  }
}

TEST_F(AIGroupThinkTest, NextExpensiveThinkStepsASecondAndRestartsWhenFarBehind) {
  State()._expensiveThinkTime = Time(ThinkNow - 500);
  group->NextExpensiveThink();
  // The next time counts from the old due time and not from now: -500 + 1000 = +500, which keeps
  // the one-second rhythm.
  EXPECT_EQ(State()._expensiveThinkTime, Time(ThinkNow + 500));
  // More than 23 s behind, the schedule restarts from the clock instead of catching up second by
  // second: 123456 is cut to 123000, then 1000 and the group's fraction of 175 give 124175.
  Glob().time = 123456;
  State()._expensiveThinkFrac = 175;
  State()._expensiveThinkTime = Time(100000);
  group->NextExpensiveThink();
  EXPECT_EQ(State()._expensiveThinkTime, Time(124175));
}

TEST_F(AIGroupThinkTest, TheExpensivePartChecksSupplyInOrderAndReportsSupportDone) {
  Ref<AIGroup> support = new AIGroup(true);
  support->SetSupportedGroup(group);
  center->RegisterSupport(support);
  Ref<RadioChannel> command = new RadioChannel(RadioChannel::KindCommand, ParamEntryPtr());
  center->SetCommandRadio(command);
  State()._expensiveThinkTime = Time(ThinkNow - 1);
  // The last assignment lies 100 s back, so a new one is due in this step as well.
  State()._lastAssignTime = Time(ThinkNow - 100000);
  group->enemiesAfterUpdate = 1;
  group->Think(0.01f);
  EXPECT_EQ(group->calls, (std::vector<std::string>{"targets", "assign", "allocate", "getinout", "fuel", "repair",
                                                     "health", "ammo", "aircraft"}));
  ASSERT_EQ(command->GetQueued().Size(), 1);
  EXPECT_EQ(command->GetQueued()[0]->GetType(), RadioMessageSupportDone::Type);
  // Enemies hold the contact for 25 to 35 s.
  const float hold = State()._lastEnemyDetected.SecondsSince(Time(ThinkNow));
  EXPECT_GE(hold, 25.0f);
  EXPECT_LE(hold, 35.0f);
  EXPECT_EQ(group->GetCombatModeMinor(), CMCombat);

  // A unit in need: no support-done message.
  group->calls.clear();
  group->needs = true;
  State()._expensiveThinkTime = Time(ThinkNow - 1);
  // Drops the message of the first step, which would otherwise be counted again below.
  command->CancelAll(nullptr);
  group->Think(0.01f);
  EXPECT_EQ(command->GetQueued().Size(), 0);
  center->SetCommandRadio(nullptr);
}

TEST_F(AIGroupThinkTest, APlayerLedGroupOnlyUpdatesItsTargetList) {
  world.SetRealPlayer(entities[0].GetRef());
  State()._expensiveThinkTime = Time(ThinkNow - 1);
  // Assignment is overdue here too, so its absence from the calls is due to the player and not to
  // the timing.
  State()._lastAssignTime = Time(ThinkNow - 100000);
  group->Think(0.01f);
  EXPECT_EQ(group->calls, (std::vector<std::string>{"targets", "aircraft"}));
  world.SetRealPlayer(nullptr);
}

// The time of the fire is noted in every case, even in flight. Behaviour and semaphore change only
// for a group that isn't fleeing, and then green turns yellow while blue stays.
TEST_F(AIGroupThinkTest, FireAtTheGroupRaisesItsBehaviourAndOpensFire) {
  struct Case {
    const char *name;
    int kind, semaphore;
    bool fleeing;
    int floor, semaphoreAfter;
  };
  const Case cases[] = {
      {"kind 2, green", 2, AI::SemaphoreGreen, false, CMCombat, AI::SemaphoreYellow},
      {"kind 3, green", 3, AI::SemaphoreGreen, false, CMCombat, AI::SemaphoreYellow},
      {"blue keeps", 2, AI::SemaphoreBlue, false, CMCombat, AI::SemaphoreBlue},
      {"fleeing", 2, AI::SemaphoreGreen, true, CMSafe, AI::SemaphoreGreen},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    group->GetOrderChannel()->CancelAll(nullptr);
    group->SetCombatModeMinor(CMSafe);
    group->SetSemaphore(c.semaphore);
    // Moved far into the past so that the check for ThinkNow can't pass on a value from the case
    // before.
    State()._disclosed = Time(Time::EarliestMs);
    State()._flee = c.fleeing;
    group->OnUnderFire(c.kind, nullptr);
    EXPECT_EQ(State()._disclosed, Time(ThinkNow));
    EXPECT_EQ(group->GetCombatModeMinor(), c.floor);
    EXPECT_EQ(group->GetSemaphore(), c.semaphoreAfter);
  }
}

TEST_F(AIGroupThinkTest, FirstContactWarnsTheUnitsAndTheLeaderReportsIt) {
  Ref<Person> enemy = new Person(nullptr, soldier, CreateObjectId{});
  Ref<TargetNormal> record = new TargetInGroup(group, enemy);
  group->OnEnemyDetected(record);
  EXPECT_EQ(group->GetCombatModeMinor(), CMCombat);
  // Shows only that something was queued, not which message it was.
  EXPECT_FALSE(group->GetOrderChannel()->IsSilent());
}

TEST_F(AIGroupThinkTest, DeadUnitsAreAskedOnceAndReportedLostPastTheirDeadline) {
  AIUnit *dead = units[3];
  dead->SetLifeState(LifeDead);
  group->CheckReports();
  EXPECT_FALSE(group->GetOrderChannel()->IsSilent());
  EXPECT_TRUE(answertest::LossReports(group).empty());

  group->SetReportDeadline(dead, Time(ThinkNow - 1));
  // A living unit with the same missed deadline serves as the control: it must not be reported
  // lost.
  group->SetReportDeadline(units[2], Time(ThinkNow - 1));
  group->CheckReports();
  // Each entry pairs the sender with the lost unit.
  const auto reports = answertest::LossReports(group);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].second, dead);
  EXPECT_NE(reports[0].first, nullptr) << "a living unit reports it";

  // An inactive leader must answer within 30 s.
  units[0]->SetLifeState(LifeDead);
  group->CheckReports();
  EXPECT_EQ(group->GetReportBeforeTime(units[0]), Time(ThinkNow + 30000));
}

TEST_F(AIGroupThinkTest, ALogicGroupRunsOnlyItsMissionAndARemoteOneOnlyItsListUpdate) {
  Ref<AICenter> logic = new AICenter(TLogic);
  group->SetCenter(logic);
  // Set once for both halves. The logic step must leave it alone, or the remote step would not be
  // due and could not end at -1 + 1000 = +999.
  State()._expensiveThinkTime = Time(ThinkNow - 1);
  EXPECT_FALSE(group->Think(0.01f));
  EXPECT_TRUE(group->calls.empty());
  group->SetCenter(center);

  group->SetLocal(false);
  EXPECT_FALSE(group->Think(0.01f));
  EXPECT_EQ(group->calls, (std::vector<std::string>{"targets"}));
  EXPECT_EQ(State()._expensiveThinkTime, Time(ThinkNow + 999));
  group->SetLocal(true);
}

TEST_F(AIGroupThinkTest, VehiclesAreListedDearestFirstAndLeaveWithTheirAssignments) {
  std::vector<Ref<Transport>> vehicles;
  std::vector<Ref<ThinkTestType>> types;
  for (float cost : {100.0f, 50.0f, 20.0f, 50.0f}) {
    types.push_back(new ThinkTestType(cost));
    vehicles.push_back(new Transport(nullptr, types.back(), CreateObjectId{}));
  }
  // The result is the vehicle's index in the list, or -1 when there is nothing to add.
  EXPECT_EQ(group->AddVehicle(nullptr), -1);
  EXPECT_EQ(group->AddVehicle(vehicles[0]), 0);
  EXPECT_EQ(group->AddVehicle(vehicles[1]), 1);
  EXPECT_EQ(group->AddVehicle(vehicles[2]), 2);
  // Equal cost goes before the listed one; a listed vehicle keeps its place.
  EXPECT_EQ(group->AddVehicle(vehicles[3]), 1);
  EXPECT_EQ(group->AddVehicle(vehicles[3]), 1);
  EXPECT_EQ(vehicles[3]->GetGroupAssigned(), group.GetRef());
  // A deleted vehicle's empty link goes at the next addition.
  vehicles[0] = nullptr;
  Ref<ThinkTestType> cheap = new ThinkTestType(1.0f);
  Ref<Transport> last = new Transport(nullptr, cheap, CreateObjectId{});
  EXPECT_EQ(group->AddVehicle(last), 3);
  EXPECT_EQ(group->Vehicles().Size(), 4);

  Transport *car = vehicles[1];
  ASSERT_TRUE(units[1]->AssignAsDriver(car));
  ASSERT_EQ(car->GetDriverAssigned(), units[1].GetRef());
  // Removal must undo three links: the vehicle's group, its assigned driver and the driver's
  // assigned vehicle.
  group->RemoveVehicle(car);
  EXPECT_EQ(group->Vehicles().Size(), 3);
  EXPECT_EQ(car->GetGroupAssigned(), nullptr);
  EXPECT_EQ(car->GetDriverAssigned(), nullptr);
  EXPECT_EQ(units[1]->GetVehicleAssigned(), nullptr);
}

TEST_F(AIGroupThinkTest, AnswersSetTheReportStatesOfTheUnitsOwnSlot) {
  struct Case {
    int answer;
    int health, damage, fuel, ammo;
  };
  const Case cases[] = {
      {AI::AnswerFuelLow, RSNormal, RSNormal, RSLow, RSNormal},
      {AI::AnswerFuelCritical, RSNormal, RSNormal, RSCritical, RSNormal},
      {AI::AnswerAmmoLow, RSNormal, RSNormal, RSNormal, RSLow},
      {AI::AnswerAmmoCritical, RSNormal, RSNormal, RSNormal, RSCritical},
      {AI::AnswerHealthCritical, RSCritical, RSNormal, RSNormal, RSNormal},
      {AI::AnswerDammageCritical, RSNormal, RSCritical, RSNormal, RSNormal},
      {AI::AnswerReportPosition, RSNormal, RSNormal, RSNormal, RSNormal},
  };
  AIUnit *unit = units[1];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    // Puts the four states back to normal, so that each answer shows only its own effect. The
    // position report is the control that changes none.
    group->ResetSlot(unit);
    group->GetMainSubgroup()->ReceiveAnswer(unit, c.answer);
    EXPECT_EQ(group->GetHealthState(unit), c.health);
    EXPECT_EQ(group->GetDammageState(unit), c.damage);
    EXPECT_EQ(group->GetFuelState(unit), c.fuel);
    EXPECT_EQ(group->GetAmmoState(unit), c.ammo);
  }
  // A unit of another group writes no slot of this one.
  Ref<AIGroup> other = new AIGroup(true);
  group->ResetSlot(unit);
  // Called straight on the other group, with a unit that isn't its own.
  other->ReceiveAnswerState(unit, AI::AnswerFuelCritical);
  EXPECT_EQ(group->GetFuelState(unit), RSNormal);
}

} // namespace

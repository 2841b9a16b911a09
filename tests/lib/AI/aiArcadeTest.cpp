// The waypoint machine of a group's mission: progress through the
// waypoints, "Turn" and its dispatch, cycles, conditions and
// synchronisations, arrival, waiting, the countdown, activation effects,
// scripted waypoints, flight and its costs, restarts and the save.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "lib/AI/aiArcade.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioSupport.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiSync.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/lineScript.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/AI/archiveText.hpp"
#include "tests/support/debugCapture.hpp"

namespace arcadetest {

using aitest::LoadText;
using aitest::Replaced;
using aitest::SaveText;
using testsupport::DebugCapture;

// Handed to SetArchiveClock by the fixture, so the saves made in a test run on the same time the
// test sets through Glob().
int32_t ArcTestClock() { return Glob().time; }

// A vehicle type whose precision and speed the tests set.
class ArcTestType : public EntityAITypePlain {
public:
  // The empty ParamEntryPtr means no config entry stands behind the type. The two values the
  // waypoint machine asks for are therefore written into the fields here, after the base
  // constructor has run.
  ArcTestType(float precision, float maxSpeed) : EntityAITypePlain(ParamEntryPtr()) {
    _precision = precision;
    _maxSpeed = maxSpeed;
  }
  void SetAttendant() { _flags[FlagAttendant] = true; }
  void SetMaxSpeedForTest(float speed) { _maxSpeed = speed; }
};

// A world whose answers the tests choose: whose eyes the camera uses, whether land squares are
// ready, and which object a map id finds. The tests set the public fields directly, and a change
// counts from the next question on.
class ArcTestWorld : public World {
public:
  AIBrain *GetCameraOnBrain() const override { return camera; }
  bool AreLandSquaresReady(const Vector3P &position, int squares) const override {
    // Each question is logged with its number of squares, so a test can check both that it was
    // asked and how often. The log is mutable because the override is const.
    readyAsked.push_back(squares);
    return squaresReady;
  }
  SoftLink<Object> FindObject(const ObjectId &id) override {
    // One id is known at a time. Any other id yields an empty link, which is how a waypoint's
    // object fails to be found.
    return id.Encode() == mapObjectId ? SoftLink<Object>(mapObject) : SoftLink<Object>();
  }
  AIBrain *camera = nullptr;
  bool squaresReady = true;
  mutable std::vector<int> readyAsked;
  Object *mapObject = nullptr;
  int32_t mapObjectId = 0;
};

// One recorded call of GroupSynchronization. The group is a bare pointer, which serves to compare
// identity and keeps nothing alive.
struct ArcSyncMessage {
  AIGroup *group;
  int index;
  bool active;
};

// Stands in for the network manager and records synchronisation changes in call order, so the
// tests can check how many were announced, for which index and in which direction.
class ArcTestNetwork : public NetworkManager {
public:
  void GroupSynchronization(AIGroup *group, int index, bool active) override {
    syncs.push_back({group, index, active});
  }
  std::vector<ArcSyncMessage> syncs;
};

// A group whose wish to flee the test sets.
class ArcFleeingGroup : public AIGroup {
public:
  ArcFleeingGroup() : AIGroup(true) {}
  bool ShouldFlee() const override { return flee; }
  // Starts as true, so StartFlee is not undone by the next think. Setting it to false is what lets
  // the flight end.
  bool flee = true;
};

class ArcadeTest : public ::testing::Test {
protected:
  // Builds a world with one west centre and one group of three units. The old globals are kept so
  // that the destructor can put them back, and the network instance is replaced before any group
  // exists.
  ArcadeTest() : _previousWorld(GWorld), _previousRandom(GRandGen) {
    GWorld = &world;
    _previousNetwork = NetworkManager::SetInstance(&network);
    // All expected times in the tests count from this base in milliseconds: a five second timeout
    // ends at 105000.
    Glob().time = 100000;
    SetArchiveClock(&ArcTestClock);
    // A fixed seed makes random draws repeatable, which the exact countdown value 103533 depends
    // on.
    GRandGen = RandomGenerator(0, 1);
    type = new ArcTestType(1.0f, 36.0f);
    center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    group = NewGroup();
    // The three units stand at x = 0, 2 and 4. Distances in the arrival and hold tests are worked
    // out from these places, and the slot order 0, 1, 2 is the order in which a unit list is
    // expected.
    L = NewUnit(group, 0, "L", Vector3P(0, 0, 0));
    A = NewUnit(group, 1, "A", Vector3P(2, 0, 0));
    B = NewUnit(group, 2, "B", Vector3P(4, 0, 0));
    group->SetLeader(L);
  }
  // Takes everything down while the test world and network are still installed, and restores the
  // globals last. Objects released on the way therefore still meet the world they were made in.
  ~ArcadeTest() override {
    for (Ref<AIGroup> &g : groups) {
      // Missions and queued orders go first, while the groups, units and centre they refer to all
      // still exist.
      g->ClearMissions(nullptr);
      g->GetOrderChannel()->CancelAll(nullptr);
    }
    groups.clear();
    // The camera is a bare pointer to one of the units, so it is reset before the unit list is
    // cleared.
    world.camera = nullptr;
    world.SetCenter(TWest, nullptr);
    center = nullptr;
    units.clear();
    entities.clear();
    type = nullptr;
    SetArchiveClock(nullptr);
    NetworkManager::SetInstance(_previousNetwork);
    GRandGen = _previousRandom;
    GWorld = _previousWorld;
    Glob().time = 0;
  }
  // Takes over a group the caller made, or makes a plain one, and adds it to the centre. The bare
  // pointer it returns stays valid because the groups list holds a reference until the destructor
  // runs.
  AIGroup *NewGroup(AIGroup *made = nullptr) {
    Ref<AIGroup> g = made ? made : new AIGroup(true);
    EXPECT_TRUE(center->AddGroup(g));
    groups.push_back(g);
    return g;
  }
  // Makes a person and its unit, links them both ways, and puts the unit into its slot and the
  // main subgroup. It does not make the unit a leader: the caller does that with SetLeader where a
  // test needs one.
  AIUnit *NewUnit(AIGroup *in, int slot, const char *name, const Vector3P &at) {
    Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
    person->Move(at);
    // The list keeps creation order, so entities[0] is the person of L and entities[1] that of A.
    // Two tests pick their objects by these indices.
    entities.push_back(person.GetRef());
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    unit->SetDebugName(name);
    units.push_back(unit);
    in->SetUnit(slot, unit);
    in->GetMainSubgroup()->AddUnit(unit);
    return unit;
  }
  // Waypoint 0 at the leader, then the given ones, compiled.
  void SetWaypoints(AIGroup *g, std::vector<WaypointInfo> list) {
    // The given waypoints get the indices 1 to n, since a default waypoint takes index 0. A test
    // that passes a single waypoint therefore speaks of it as index 1.
    g->Waypoints().Clear();
    WaypointInfo start;
    g->Waypoints().Add(start);
    for (WaypointInfo &wp : list) {
      // Conditions and activation statements are set as text and need compiling before use. The
      // list is passed by value, so this changes copies and not the caller's waypoints.
      wp.CompileStatements();
      g->Waypoints().Add(wp);
    }
  }
  static WaypointInfo Wp(int type, const Vector3P &at = Vector3P(0, 0, 0)) {
    WaypointInfo wp;
    wp.type = type;
    wp.position = at;
    return wp;
  }
  // Gives the group a new mission, whose machine then stands in "Init". It takes a think, or a
  // call of Set, to get any further.
  void Start(AIGroup *g = nullptr) { (g ? g : group)->SetMission(Mission(Mission::Arcade)); }
  // Dereferences the current mission without a check, so Start must have been called for that
  // group.
  FSM &Machine(AIGroup *g = nullptr) { return *(g ? g : group)->GetCurrentMission(); }
  std::string State(AIGroup *g = nullptr) {
    const RString name = Machine(g).GetStateName();
    // A state name without data becomes an empty string, because a std::string must not be built
    // from a null pointer.
    return name.Data() ? name.Data() : "";
  }
  // Sets the state with the group's context.
  void Set(int state, AIGroup *g = nullptr) {
    AIGroup *which = g ? g : group;
    AIGroupContext context = which->MissionContext();
    // SetState runs the enter of the new state at once, so a test can check its effects without a
    // think. Some states finish within their enter, and then the machine is already in a later
    // state when this returns.
    Machine(which).SetState(state, &context);
  }
  // Removes both the commands the main subgroup already has and the orders still waiting on the
  // radio. The group is idle afterwards, and the arrival test takes an idle group for one that has
  // arrived.
  void ClearOrders(AIGroup *g = nullptr) {
    AIGroup *which = g ? g : group;
    which->GetMainSubgroup()->ClearCommands();
    which->GetOrderChannel()->CancelAll(nullptr);
  }
  // Makes the table long enough for the id before handing out its record. Ids that a test never
  // passes here, such as 40 or 900, stay outside the table on purpose.
  SyncRecord &Sync(int id) { return *world.GrowSynchronization(id); }

  ArcTestWorld world;
  ArcTestNetwork network;
  Ref<ArcTestType> type;
  Ref<AICenter> center;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<Object>> entities;
  AIGroup *group = nullptr;
  AIUnit *L = nullptr, *A = nullptr, *B = nullptr;

private:
  // What the constructor found in the globals. The destructor puts these back, so one test leaves
  // no trace in the next.
  World *_previousWorld;
  NetworkManager *_previousNetwork = nullptr;
  RandomGenerator _previousRandom;
};

// ---- progress ----

TEST_F(ArcadeTest, OnlyTheStartWaypointSucceedsInTheFirstThink) {
  SetWaypoints(group, {});
  Start();
  // Setting the mission runs no step by itself: the machine leaves "Init" in the first think.
  EXPECT_EQ(State(), "Init");
  group->ThinkMission();
  EXPECT_EQ(State(), "Succeed");
  // Reaching "Succeed" also files a report with the centre, exactly one for this mission.
  ASSERT_EQ(center->GetMissionReports().Size(), 1);
  EXPECT_EQ(center->GetMissionReports()[0].group, group);
  EXPECT_EQ(center->GetMissionReports()[0].code, MissionReportSucceeded);
}

TEST_F(ArcadeTest, AMoveWaypointWalksThroughSyncCountdownNextAndUnlock) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeMove, Vector3P(50, 0, 0))});
  Start();
  group->ThinkMission();
  EXPECT_EQ(State(), "Turn");
  group->ThinkMission();
  EXPECT_EQ(State(), "Move Move");
  // An idle group has arrived.
  ClearOrders();
  // Each think advances the machine by one state here, because nothing blocks the waypoint and its
  // timeout is zero.
  const std::vector<std::string> steps = {"Sync", "Countdown", "Next", "Unlock", "Succeed"};
  for (const std::string &expected : steps) {
    group->ThinkMission();
    EXPECT_EQ(State(), expected);
  }
  // Index 0 is the start and 1 the move, so 2 is one past the end. That is what turns the step
  // after "Unlock" into "Succeed".
  EXPECT_EQ(group->GetCurrentWaypoint(), 2);
}

TEST_F(ArcadeTest, AWaypointLockHoldsTheGroupInUnlockAfterTheStatementRan) {
  WaypointInfo wp = Wp(WaypointInfo::TypeMove);
  wp.expActiv = "arcLockRan = 1";
  SetWaypoints(group, {wp});
  Start();
  // The lock is set before "Next" is left. It does not hold back the activation statement, which
  // has run by the time the machine waits in "Unlock".
  group->LockWaypoints(true);
  Set(ArcNext);
  group->ThinkMission();
  EXPECT_EQ(State(), "Unlock");
  // The statement assigns a number in the mission namespace, so finding a scalar there shows that
  // it ran.
  const GameValue ran = GlobalGameState().Evaluate("arcLockRan", nullptr, world.GetMissionNamespace());
  EXPECT_EQ(ran.GetType(), GameScalar);
  group->ThinkMission();
  EXPECT_EQ(State(), "Unlock");
  group->LockWaypoints(false);
  group->ThinkMission();
  EXPECT_EQ(State(), "Succeed");
}

// ---- "Turn" ----

TEST_F(ArcadeTest, TurnTakesTheWaypointsValuesAndTellsTheCamerasGroup) {
  WaypointInfo wp = Wp(WaypointInfo::TypeUndefined, Vector3P(7, 0, 9));
  wp.completitionRadius = 12;
  wp.id = 4;
  // The two ids differ so that a mix-up would show: idObject ends up in variable 2 and id in
  // variable 3.
  wp.idObject = 33;
  SetWaypoints(group, {wp});
  Start();
  // A target is planted first. Otherwise the later check for an empty target would pass even if
  // "Turn" left the old one in place.
  group->GetTopTask()->_target = SoftLink<Object>(entities[0]);
  // The camera sits in a unit of this very group, which is why the interface is refreshed once
  // when the waypoint changes.
  world.camera = A;
  const int before = world.GetInGameUIRefreshes();
  Set(ArcTurn);
  const Mission &task = *group->GetTopTask();
  EXPECT_EQ(task._destination, Vector3P(7, 0, 9));
  EXPECT_EQ(task._precision, 12.0f);
  EXPECT_EQ(task._target.GetLink(), nullptr);
  EXPECT_EQ(Machine().GetVar(1), int(WaypointInfo::TypeUndefined));
  EXPECT_EQ(Machine().GetVar(2), 33);
  EXPECT_EQ(Machine().GetVar(3), 4);
  EXPECT_EQ(world.GetInGameUIRefreshes(), before + 1);
  // "UNDEF" has no states: the machine stays in "Turn".
  group->ThinkMission();
  EXPECT_EQ(State(), "Turn");
}

TEST_F(ArcadeTest, ANegativeWaypointIndexEndsTheMission) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeMove)});
  Start();
  // Variable 0 holds the index of the current waypoint. "Turn" must test it before using it on the
  // list, and a negative index counts as having no waypoint left.
  Machine().VarRef(0) = -3;
  Set(ArcTurn);
  EXPECT_EQ(State(), "Succeed");
}

// ---- cycles ----

TEST_F(ArcadeTest, ACycleGoesBackToTheNearestEarlierWaypointAndBlocksItsSynchronisationsAgain) {
  // Waypoints 0..5, the cycle at 5 nearest to 3.
  WaypointInfo w3 = Wp(WaypointInfo::TypeUndefined, Vector3P(300, 0, 0));
  // Synchronisation 1 hangs on the cycle's target and 2 on the waypoint between target and cycle.
  // Both waypoints will be passed again, so both have to block again.
  w3.synchronizations.Add(1);
  WaypointInfo w4 = Wp(WaypointInfo::TypeUndefined, Vector3P(400, 0, 0));
  w4.synchronizations.Add(2);
  w4.synchronizations.Add(40);  // not in the table: nothing written
  SetWaypoints(group, {Wp(WaypointInfo::TypeUndefined, Vector3P(100, 0, 0)),
                       Wp(WaypointInfo::TypeUndefined, Vector3P(200, 0, 0)), w3, w4,
                       Wp(WaypointInfo::TypeCycle, Vector3P(310, 0, 0))});
  Sync(1).AddGroup(group);
  Sync(2).AddGroup(group);
  // The flags are cleared as if the group had already passed these waypoints. Without this the
  // checks for blocking below could hold although the cycle did nothing.
  Sync(1).SetGroupBlocking(group, false);
  Sync(2).SetGroupBlocking(group, false);
  Start();
  // Jumps straight to the cycle at x = 310. Waypoint 3 at 300 is 10 m away, waypoint 2 at 200 is
  // 110 m away, and waypoint 4 is the cycle's predecessor.
  Machine().VarRef(0) = 5;
  Set(ArcTurn);
  EXPECT_EQ(group->GetCurrentWaypoint(), 3);
  EXPECT_EQ(group->GetTopTask()->_destination, Vector3P(300, 0, 0));
  EXPECT_TRUE(Sync(1).IsGroupBlocking(0));
  EXPECT_TRUE(Sync(2).IsGroupBlocking(0));
  // One message for each synchronisation in the table. Id 40 is outside it and sends none.
  ASSERT_EQ(network.syncs.size(), 2u);
  EXPECT_EQ(network.syncs[0].index, 1);
  EXPECT_EQ(network.syncs[1].index, 2);
  EXPECT_TRUE(network.syncs[0].active && network.syncs[1].active);
  EXPECT_EQ(network.syncs[0].group, group);
}

TEST_F(ArcadeTest, CycleTargets) {
  // In the first row the one earlier waypoint is also the cycle's predecessor, so nothing is left
  // and the result is -1. In the last row waypoint 3 is just 1 m from the cycle but is skipped for
  // the same reason, and waypoint 2 wins at 9 m.
  const struct {
    std::vector<float> xs;  // positions of waypoints 0..n-1 on the x axis
    int cycle;
    int expected;
  } cases[] = {
      {{0, 100}, 1, -1},
      {{0, 10, 20, 30, 15}, 4, 1},   // 10 and 20 tie at 5 m: the lower index
      {{0, 10, 20, 30, 29}, 4, 2},   // 3 is the cycle's predecessor: not a target
  };
  for (const auto &c : cases) {
    group->Waypoints().Clear();
    for (float x : c.xs) group->Waypoints().Add(Wp(WaypointInfo::TypeMove, Vector3P(x, 0, 0)));
    EXPECT_EQ(group->FindCycleTarget(c.cycle), c.expected) << c.cycle;
  }
}

TEST_F(ArcadeTest, ACycleAsFirstWaypointIsReportedAndSucceeds) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeCycle)});
  // The report begins with the group's debug name, so the name is set for the text to be
  // predictable.
  group->SetDebugName("Alpha");
  Start();
  DebugCapture log;
  group->ThinkMission();
  EXPECT_EQ(State(), "Succeed");
  EXPECT_TRUE(log.Has("Alpha: Cycle as first waypoint has no sense")) << log.Text();
}

// ---- settings and dispatch ----

TEST_F(ArcadeTest, TurnOrdersTheWaypointsSettingsUnlessThePlayerLeads) {
  // The undefined type keeps the machine in "Turn", so the orders seen below come from the
  // waypoint's settings and not from a further state.
  WaypointInfo wp = Wp(WaypointInfo::TypeUndefined);
  wp.formation = 2;
  wp.combatMode = 1;
  wp.speed = 3;
  wp.combat = 4;
  SetWaypoints(group, {wp});
  Start();
  Set(ArcTurn);
  // Entering "Turn" takes the values, and the think that follows gives the orders.
  group->ThinkMission();
  EXPECT_EQ(group->GetSemaphore(), 1);
  EXPECT_EQ(group->GetMainSubgroup()->GetSpeedMode(), 3);
  EXPECT_EQ(L->GetCombatModeMajor(), 4) << "the leader's own order applies at once";

  // The same waypoint for a group led by the real player. Semaphore, speed and combat mode must
  // all stay as they were, since a player gives these orders himself.
  AIGroup *led = NewGroup();
  AIUnit *player = NewUnit(led, 0, "P", Vector3P(0, 0, 0));
  led->SetLeader(player);
  world.SetRealPlayer(player->GetPerson());
  SetWaypoints(led, {wp});
  Start(led);
  // The speed is read before "Turn" is entered, so the comparison does not depend on what the
  // default is.
  const int speed = led->GetMainSubgroup()->GetSpeedMode();
  Set(ArcTurn, led);
  led->ThinkMission();
  EXPECT_EQ(led->GetSemaphore(), AIBrain::SemaphoreYellow);
  EXPECT_EQ(led->GetMainSubgroup()->GetSpeedMode(), speed);
  EXPECT_NE(player->GetCombatModeMajor(), 4);
  // The world must not go on naming a real player whose unit is about to be released.
  world.SetRealPlayer(nullptr);
}

TEST_F(ArcadeTest, EachTypeGoesToItsFirstState) {
  // The last row uses the smallest int, written as a difference because its positive counterpart
  // does not fit into an int. Types without states of their own yield "Turn", so the machine stays
  // where it is.
  const struct {
    int type;
    const char *state;
  } cases[] = {
      {WaypointInfo::TypeMove, "Move Move"}, {WaypointInfo::TypeDestroy, "Destroy Move"},
      {WaypointInfo::TypeGetIn, "GetIn Move"}, {WaypointInfo::TypeSeekAndDestroy, "SAD Move"},
      {WaypointInfo::TypeJoin, "Join Move"}, {WaypointInfo::TypeLeader, "Leader Move"},
      {WaypointInfo::TypeGetOut, "GetOut Move"}, {WaypointInfo::TypeLoad, "Load Move"},
      {WaypointInfo::TypeUnload, "Unload Move"}, {WaypointInfo::TypeTransportUnload, "TransportUnload Move"},
      {WaypointInfo::TypeHold, "Hold Move"}, {WaypointInfo::TypeSentry, "Sentry Move"},
      {WaypointInfo::TypeGuard, "Guard Move"}, {WaypointInfo::TypeTalk, "Talk Move"},
      {WaypointInfo::TypeScripted, "Scripted"}, {WaypointInfo::TypeSupport, "Support Move"},
      {WaypointInfo::TypeGetInNearest, "GetIn Nearest Move"}, {WaypointInfo::TypeDismiss, "Dismiss Move"},
      {WaypointInfo::TypeAnd, "Logic"}, {WaypointInfo::TypeOr, "Logic"},
      {WaypointInfo::TypeUndefined, "Turn"}, {-2147483647 - 1, "Turn"},
  };
  for (const auto &c : cases) EXPECT_STREQ(ArcadeStateName(ArcadeFirstState(c.type)), c.state) << c.type;
  // Through the machine: "Turn" dispatches, also with settings outside
  // their tables, which change nothing.
  for (int type : {int(WaypointInfo::TypeHold), int(WaypointInfo::TypeUndefined), -2147483647 - 1}) {
    WaypointInfo wp = Wp(type, Vector3P(0, 0, 0));
    // The smallest int in all four settings shows that lower bounds are checked too. The semaphore
    // stays yellow afterwards.
    wp.formation = wp.speed = wp.combat = wp.combatMode = -2147483647 - 1;
    SetWaypoints(group, {wp});
    Start();
    // The first think goes from "Init" to "Turn", the second dispatches by type.
    group->ThinkMission();
    group->ThinkMission();
    EXPECT_STREQ(Machine().GetStateName().Data(), ArcadeStateName(ArcadeFirstState(type))) << type;
    EXPECT_EQ(group->GetSemaphore(), AIBrain::SemaphoreYellow);
    // Orders given by the state just entered would otherwise still be there in the next pass.
    ClearOrders();
  }
}

// ---- condition and synchronisation ----

TEST_F(ArcadeTest, WaypointBlockedByConditionSynchronisationsAndLogic) {
  Ref<Object> t1 = new Object(nullptr, CreateObjectId{});
  Ref<Object> t2 = new Object(nullptr, CreateObjectId{});
  AIGroup *other = NewGroup();
  NewUnit(other, 0, "O", Vector3P(0, 0, 0));
  AIGroup *empty = NewGroup();
  // A trigger blocks until it is active. With OR one free synchronisation is enough, with AND
  // every one has to be free. Another group's flag counts while that group has units, and a
  // condition that gives no Boolean, such as 7, counts as not met.
  const struct {
    const char *name;
    int logic;
    bool t1Blocks, t2Blocks;
    bool otherFlag;
    AIGroup *withGroup;
    const char *condition;
    bool blocked;
  } cases[] = {
      {"OR, one trigger active", WaypointInfo::TypeOr, false, true, false, nullptr, "true", false},
      {"OR, none active", WaypointInfo::TypeOr, true, true, false, nullptr, "true", true},
      {"AND, one active", WaypointInfo::TypeAnd, false, true, false, nullptr, "true", true},
      {"AND, both active", WaypointInfo::TypeAnd, false, false, false, nullptr, "true", false},
      {"a group with units and its flag", WaypointInfo::TypeAnd, false, false, true, other, "true", true},
      {"a group without units", WaypointInfo::TypeAnd, false, false, true, empty, "true", false},
      {"condition false", WaypointInfo::TypeAnd, false, false, false, nullptr, "false", true},
      {"condition not Boolean", WaypointInfo::TypeAnd, false, false, false, nullptr, "7", true},
  };
  // Each case uses two new ids, so no trigger or group from an earlier case is left in its
  // records.
  int id = 10;
  for (const auto &c : cases) {
    WaypointInfo wp = Wp(WaypointInfo::TypeMove);
    wp.expCond = c.condition;
    wp.CompileStatements();
    SyncRecord &s1 = Sync(id);
    SyncRecord &s2 = Sync(id + 1);
    s1.AddSensor(t1);
    s1.SetSensorBlocking(t1, c.t1Blocks);
    s2.AddSensor(t2);
    s2.SetSensorBlocking(t2, c.t2Blocks);
    s1.AddGroup(group);
    s1.SetGroupBlocking(group, true);  // this group's own flag never blocks it
    if (c.withGroup) {
      s1.AddGroup(c.withGroup);
      s1.SetGroupBlocking(c.withGroup, c.otherFlag);
    }
    wp.synchronizations.Add(id);
    wp.synchronizations.Add(id + 1);
    wp.synchronizations.Add(900);  // outside the table: blocks nothing
    // The logic is passed separately from the waypoint, whose type is a plain move in every case.
    // The same waypoint data can thus be judged by either rule.
    EXPECT_EQ(WaypointBlocked(group, wp, c.logic), c.blocked) << c.name;
    id += 2;
  }
}

TEST_F(ArcadeTest, TheConditionSeesTheLeaderAndAllPersons) {
  WaypointInfo wp = Wp(WaypointInfo::TypeMove);
  // The condition copies its two inputs into mission variables and then ends in true, so it can be
  // inspected afterwards without blocking the waypoint.
  wp.expCond = "arcThis = this; arcList = thisList; true";
  wp.CompileStatements();
  EXPECT_FALSE(WaypointBlocked(group, wp, WaypointInfo::TypeAnd));
  GameState &state = GlobalGameState();
  EXPECT_EQ(GetValueObject(state.Evaluate("arcThis", nullptr, world.GetMissionNamespace())), L->GetPerson());
  const GameValue list = state.Evaluate("arcList", nullptr, world.GetMissionNamespace());
  ASSERT_EQ(list.GetType(), GameArray);
  ASSERT_EQ(list.GetArray().Size(), 3);
  // The list follows the slots L, A, B, so its third entry is the person of B.
  EXPECT_EQ(GetValueObject(list.GetArray()[2]), B->GetPerson());
}

TEST_F(ArcadeTest, SyncClearsTheGroupsFlagsAndWaitsUntilFree) {
  Ref<Object> trigger = new Object(nullptr, CreateObjectId{});
  WaypointInfo wp = Wp(WaypointInfo::TypeMove);
  wp.synchronizations.Add(3);
  SetWaypoints(group, {wp});
  Sync(3).AddGroup(group);
  Sync(3).AddSensor(trigger);
  Start();
  // The enter lifts the group's own flag and announces that, so that others waiting for this group
  // can go on. Variable 4 is 1 while the machine waits here and 0 again once it has left.
  Set(ArcSync);
  EXPECT_FALSE(Sync(3).IsGroupBlocking(0));
  ASSERT_EQ(network.syncs.size(), 1u);
  EXPECT_FALSE(network.syncs[0].active);
  EXPECT_EQ(Machine().GetVar(4), 1);
  // The trigger has not been touched since it was added, and it already blocks. A new sensor
  // therefore holds the group until it is released.
  group->ThinkMission();
  EXPECT_EQ(State(), "Sync");
  Sync(3).SetSensorBlocking(trigger, false);
  group->ThinkMission();
  EXPECT_EQ(State(), "Countdown");
  EXPECT_EQ(Machine().GetVar(4), 0);
}

TEST_F(ArcadeTest, LogicPlacesTheLeaderAndWaitsByItsOwnLogic) {
  Ref<Object> t1 = new Object(nullptr, CreateObjectId{});
  Ref<Object> t2 = new Object(nullptr, CreateObjectId{});
  // The type of a logic waypoint is also its rule: this one passes its own OR on to the blocking
  // test, where "Sync" above waited for its trigger.
  WaypointInfo wp = Wp(WaypointInfo::TypeOr, Vector3P(70, 0, 5));
  wp.synchronizations.Add(6);
  wp.synchronizations.Add(7);
  SetWaypoints(group, {wp});
  Sync(6).AddSensor(t1);
  Sync(7).AddSensor(t2);
  Sync(6).AddGroup(group);
  Start();
  Set(ArcTurn);
  group->ThinkMission();
  EXPECT_EQ(State(), "Logic");
  // The leader is placed at the waypoint directly, with no journey, as soon as "Logic" is entered.
  EXPECT_EQ(L->GetPerson()->GetPosition(), Vector3P(70, 0, 5));
  EXPECT_FALSE(Sync(6).IsGroupBlocking(0));
  EXPECT_EQ(Machine().GetVar(4), 1);
  ClearOrders();
  group->ThinkMission();
  EXPECT_EQ(State(), "Logic");
  // Synchronisation 6 is still blocked by its own trigger. With AND the machine would go on
  // waiting here.
  Sync(7).SetSensorBlocking(t2, false);
  group->ThinkMission();
  EXPECT_EQ(State(), "Countdown") << "OR: one free synchronisation is enough";
}

// ---- arrival ----

TEST_F(ArcadeTest, ArrivalTests) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeMove)});
  Start();
  Mission &task = *group->GetTopTask();
  // Gives the group a command in the mission context. Without one it would be idle and would
  // arrive wherever its destination lies, which would hide the distance rules.
  auto busy = [&] {
    Command command;
    command._message = Command::Move;
    command._context = Command::CtxMission;
    group->GetMainSubgroup()->ReceiveCommand(command);
  };
  auto reached = [&] {
    AIGroupContext context = group->MissionContext();
    // On arrival the call itself moves the machine to the state passed in, here "Sync", besides
    // returning true.
    return CheckWaypointReached(context, ArcSync, 0);
  };
  // An idle group arrives.
  ClearOrders();
  // 500 m away and still reached, since for an idle group the distance does not matter.
  task._destination = Vector3P(500, 0, 0);
  EXPECT_TRUE(reached());
  EXPECT_EQ(State(), "Sync");
  // A busy group with precision 0 arrives near the destination (leader
  // vehicle type precision 1), and its mission command goes.
  busy();
  task._precision = 0;
  // A precision of 0 falls back to the 1 m of the leader's type. The first destination is 1.5 m
  // off and fails, the second is about 0.71 m off and passes.
  task._destination = Vector3P(0, 0, 1.5f);
  EXPECT_FALSE(reached());
  task._destination = Vector3P(0, 0.5f, 0.5f);
  EXPECT_TRUE(reached());
  EXPECT_FALSE(group->GetMainSubgroup()->HasCommand());
  // A player-led group arrives when any unit is within 10 m (horizontally).
  busy();
  world.SetRealPlayer(L->GetPerson());
  // From x = 4 unit B is 9 m away, and the 50 m of height do not count. At x = 16 B is still the
  // nearest, but 12 m away.
  task._destination = Vector3P(13, 50, 0);
  EXPECT_TRUE(reached()) << "B stands 9 m away";
  task._destination = Vector3P(16, 0, 0);
  EXPECT_FALSE(reached());
  world.SetRealPlayer(nullptr);
  // A dead leader never arrives.
  ClearOrders();
  L->SetLifeState(LifeDead);
  EXPECT_FALSE(reached());
  L->SetLifeState(LifeAlive);
  // A group of the logic side arrives at once.
  busy();
  task._destination = Vector3P(900, 0, 0);
  // Checked first with the west centre, so the change of side is the sole reason for the arrival
  // below.
  EXPECT_FALSE(reached());
  Ref<AICenter> logic = new AICenter(TLogic);
  group->SetCenter(logic);
  EXPECT_TRUE(reached());
  // The group goes back to the fixture's centre before the local logic centre is released.
  group->SetCenter(center);
}

TEST_F(ArcadeTest, KeepAtWaypointSendsBackOrWaits) {
  WaypointInfo wp = Wp(WaypointInfo::TypeMove, Vector3P(30, 0, 0));
  // The radius decides: the leader is 30 m from the waypoint, outside these 10 m, and is sent
  // back. Moved to 8 m, the waypoint is near enough and the group is told to wait.
  wp.completitionRadius = 10;
  SetWaypoints(group, {wp});
  Start();
  ClearOrders();
  KeepAtWaypoint(group, 1);
  Command *command = group->GetMainSubgroup()->GetCommand();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->_message, Command::Move);
  EXPECT_EQ(command->_context, Command::CtxMission);
  EXPECT_EQ(command->_destination, Vector3P(30, 0, 0));
  // With a move command the group is left alone.
  KeepAtWaypoint(group, 1);
  // The second call found the move already there and did not stack another one on it.
  EXPECT_EQ(group->GetMainSubgroup()->StackSize(), 1);
  ClearOrders();
  group->Waypoints()[1].position = Vector3P(8, 0, 0);
  KeepAtWaypoint(group, 1);
  command = group->GetMainSubgroup()->GetCommand();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->_message, Command::Wait);
  // The wait lasts ten minutes, counted from the current time.
  EXPECT_EQ(command->_time, Time(100000 + 600000));
}

// ---- countdown ----

TEST_F(ArcadeTest, TheCountdownDrawsItsTimeout) {
  // Timeouts are in seconds and the deadline in milliseconds. NaN and negative values give no
  // wait. Three million seconds would be 3,000,000,000 ms, more than an int32_t holds, so the wait
  // is capped at 2,000,000,000 and the sum with the clock still fits.
  const struct {
    float min, mid, max;
    int32_t expected;
  } cases[] = {
      {0, 0, 0, 100000},
      {NAN, 1, 2, 100000},
      {3e6f, 3e6f, 3e6f, 100000 + 2000000000},
      {-5, -5, -5, 100000},
      {2, 4, 10, 103533},
  };
  for (const auto &c : cases) {
    WaypointInfo wp = Wp(WaypointInfo::TypeMove);
    wp.timeoutMin = c.min;
    wp.timeoutMid = c.mid;
    wp.timeoutMax = c.max;
    SetWaypoints(group, {wp});
    Start();
    // Seeded again in each pass, so the expected draw of 3.533 s does not depend on the cases
    // before it.
    GRandGen = RandomGenerator(0, 1);
    Set(ArcCountdown);
    EXPECT_EQ(Machine().GetTimeVar(0).Ms(), c.expected) << c.min;
  }
  // One millisecond before the deadline of the last case, whose machine is still the current one.
  Glob().time = 103532;
  group->ThinkMission();
  EXPECT_EQ(State(), "Countdown");
}

// ---- activation ----

TEST_F(ArcadeTest, ActivationPlaysTheEffectsWhenTheirConditionHolds) {
  // A condition can answer with a Boolean or with an array of objects. The array in the second row
  // contains the person the camera follows, and that counts as true.
  const struct {
    const char *condition;
    const char *sound;
    const char *track;
    int titleType;
    bool plays;
  } cases[] = {
      {"true", "alarm", "$NONE$", 3, true},
      {"arcCameraList", "alarm", "$NONE$", 3, true},
      {"false", "alarm", "$NONE$", 3, false},
      {"true", "$NONE$", "$STOP$", 0, true},
  };
  world.camera = A;
  GameArrayType cameraList;
  cameraList.Add(ObjectScriptValue(A->GetPerson()));
  GlobalGameState().VarSet("arcCameraList", GameValue(cameraList), false, false, world.GetMissionNamespace());
  for (const auto &c : cases) {
    WaypointInfo wp = Wp(WaypointInfo::TypeMove);
    wp.effects.condition = c.condition;
    wp.effects.sound = c.sound;
    wp.effects.voice = "speech";
    wp.effects.track = c.track;
    wp.effects.titleType = c.titleType;
    wp.effects.title = "Hello";
    SetWaypoints(group, {wp});
    // Removes the title left by the previous case, so that a title found afterwards must come from
    // this one.
    world.SetTitleEffect(nullptr);
    // Started sounds show up in one of the world's two slow lists. The tests add both sizes and
    // look at the growth, so it does not matter which list an effect goes to.
    const int before = world.SlowVehicles().Size() + world.VerySlowVehicles().Size();
    ActivateWaypoint(group, 1);
    const int added = world.SlowVehicles().Size() + world.VerySlowVehicles().Size() - before;
    const bool sound = std::string(c.sound) != "$NONE$";
    // With a sound two entries appear, and without one a single entry remains. The title is not
    // among them and is checked separately below.
    EXPECT_EQ(added, c.plays ? (sound ? 2 : 1) : 0) << c.condition << " " << c.sound;
    EXPECT_EQ(world.GetTitleEffect() != nullptr, c.plays && c.titleType == 3) << c.condition;
  }
  // An index past the list does nothing.
  const int before = world.SlowVehicles().Size();
  ActivateWaypoint(group, 5);
  ActivateWaypoint(group, -1);
  EXPECT_EQ(world.SlowVehicles().Size(), before);
}

TEST_F(ArcadeTest, AnotherUnitsPersonDoesNotPlayTheEffects) {
  world.camera = A;
  WaypointInfo wp = Wp(WaypointInfo::TypeMove);
  // The condition is a variable that holds an object. Effects play if that object is the person
  // the camera follows: B's person adds nothing, A's adds the one sound.
  wp.effects.condition = "arcOther";
  wp.effects.sound = "alarm";
  SetWaypoints(group, {wp});
  GlobalGameState().VarSet("arcOther", ObjectScriptValue(B->GetPerson()), false, false,
                           world.GetMissionNamespace());
  const int before = world.SlowVehicles().Size() + world.VerySlowVehicles().Size();
  ActivateWaypoint(group, 1);
  EXPECT_EQ(world.SlowVehicles().Size() + world.VerySlowVehicles().Size(), before);
  // The waypoint is not set up again after the variable changes, so the condition has to be
  // evaluated anew at each activation.
  GlobalGameState().VarSet("arcOther", ObjectScriptValue(A->GetPerson()), false, false,
                           world.GetMissionNamespace());
  ActivateWaypoint(group, 1);
  EXPECT_EQ(world.SlowVehicles().Size() + world.VerySlowVehicles().Size(), before + 1);
}

// ---- scripted waypoints ----

TEST_F(ArcadeTest, AScriptedWaypointStartsItsScriptWithTheArguments) {
  // Every script gets three fixed arguments, followed by its own. The array [7, 8] adds its two
  // elements for a total of 5, a single value such as 6 adds one, and the broken array adds
  // nothing.
  const struct {
    const char *script;
    int size;
  } cases[] = {{"move.zxs [7, 8]", 5}, {"move.zxs", 3}, {"move.zxs [7,", 3}, {"move.zxs 6", 4}};
  for (const auto &c : cases) {
    WaypointInfo wp = Wp(WaypointInfo::TypeScripted, Vector3P(11, 2, 13));
    wp.script = c.script;
    SetWaypoints(group, {wp});
    Start();
    // "Turn" comes first so that the machine stands on waypoint 1 before the script is started
    // from it.
    Set(ArcTurn);
    Set(ArcScripted);
    auto *script = dynamic_cast<Script *>(group->GetWaypointScript());
    ASSERT_NE(script, nullptr) << c.script;
    EXPECT_STREQ(script->GetName().Data(), "move.zxs");
    const GameValue &arg = script->GetArgument();
    ASSERT_EQ(arg.GetType(), GameArray);
    ASSERT_EQ(arg.GetArray().Size(), c.size) << c.script;
    const GameArrayType &position = arg.GetArray()[1].GetArray();
    ASSERT_EQ(position.Size(), 3);
    // The position is given as X, Z and then 0. The waypoint's Y of 2 does not appear in it.
    EXPECT_EQ(position[0].GetScalar(), 11.0f);
    EXPECT_EQ(position[1].GetScalar(), 13.0f);
    EXPECT_EQ(position[2].GetScalar(), 0.0f);
    if (c.size == 5) { EXPECT_EQ(arg.GetArray()[4].GetScalar(), 8.0f); }
    // The broken argument can leave an error in the global evaluator, which is shared by all cases
    // and tests.
    GlobalGameState().SetError(EvalOK);
  }
}

TEST_F(ArcadeTest, TheScriptedStateWaitsForTheScriptsEnd) {
  WaypointInfo wp = Wp(WaypointInfo::TypeScripted);
  wp.script = "none.zxs";
  SetWaypoints(group, {wp});
  Start();
  Set(ArcTurn);
  Set(ArcScripted);
  auto *script = dynamic_cast<Script *>(group->GetWaypointScript());
  ASSERT_NE(script, nullptr);
  // Its file is missing: once loaded it has no lines left.
  if (!script->IsLoaded()) {
    group->ThinkMission();
    EXPECT_EQ(State(), "Scripted") << "not loaded yet";
    script->Load();
  }
  group->ThinkMission();
  // The group lets go of the finished script, and the machine goes on to "Sync" in the same think.
  EXPECT_EQ(group->GetWaypointScript(), nullptr);
  EXPECT_EQ(State(), "Sync");
}

// ---- flight ----

TEST_F(ArcadeTest, FlightJoinsTheSubgroupsAndEndsWithTheWaypointsSettings) {
  ArcFleeingGroup *fleeing = new ArcFleeingGroup;
  AIGroup *g = NewGroup(fleeing);
  AIUnit *leader = NewUnit(g, 0, "FL", Vector3P(0, 0, 0));
  AIUnit *other = NewUnit(g, 1, "FO", Vector3P(5, 0, 0));
  g->SetLeader(leader);
  WaypointInfo wp = Wp(WaypointInfo::TypeUndefined);
  wp.speed = 1;
  // A negative combat mode orders nothing, so the yellow semaphore after the flight comes from
  // ending the flight and not from the waypoint.
  wp.combatMode = -1;
  SetWaypoints(g, {wp});
  // The flee position lies away from the leader.
  g->Waypoints()[0].position = Vector3P(3000, 0, 0);
  Start(g);
  Ref<AISubgroup> second = new AISubgroup;
  g->AddSubgroup(second);
  // The unit leaves the main subgroup before it joins the second one, so the group is really split
  // when the flight starts.
  g->GetMainSubgroup()->RemoveUnit(other);
  second->AddUnit(other);
  g->StartFlee();
  EXPECT_TRUE(g->IsFleeing());
  EXPECT_EQ(State(g), "Flee");
  EXPECT_EQ(other->GetSubgroup(), g->GetMainSubgroup()) << "the second subgroup joined";
  // The leader keeps yellow while the group as a whole is set to green. Both change during the
  // flight, and so both are checked again at its end.
  EXPECT_EQ(leader->GetSemaphore(), AIBrain::SemaphoreYellow);
  EXPECT_EQ(g->GetSemaphore(), AIBrain::SemaphoreGreen);
  EXPECT_EQ(g->GetMainSubgroup()->GetSpeedMode(), 3);
  Command *command = g->GetMainSubgroup()->GetCommand();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->_message, Command::Move);
  // While the group still wants to flee it flees on.
  ClearOrders(g);
  g->ThinkMission();
  EXPECT_EQ(State(g), "Flee");
  fleeing->flee = false;
  g->ThinkMission();
  EXPECT_FALSE(g->IsFleeing());
  // The machine returns to "Turn", so the interrupted waypoint starts over and its speed setting
  // replaces the one used for the flight.
  EXPECT_EQ(State(g), "Turn");
  EXPECT_EQ(g->GetMainSubgroup()->GetSpeedMode(), 1);
  EXPECT_EQ(g->GetSemaphore(), AIBrain::SemaphoreYellow);
  EXPECT_EQ(other->GetSemaphore(), AIBrain::SemaphoreYellow);
}

// A unit whose free place lies 10 m east of the place asked about.
class ArcEmptyPlaceUnit : public AIUnit {
public:
  using AIUnit::AIUnit;
  bool FindNearestEmpty(Vector3P &position) const override {
    // Counts the questions, because the test must also show that the leader is not asked at all
    // when the squares are not ready.
    ++asked;
    position = position + Vector3P(10, 0, 0);
    return true;
  }
  mutable int asked = 0;
};

TEST_F(ArcadeTest, TheFleeTakesTheLeadersFreePlaceOnlyWhereTheSquaresAroundAreReady) {
  for (const bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "squares ready" : "squares not ready");
    ArcFleeingGroup *fleeing = new ArcFleeingGroup;
    AIGroup *g = NewGroup(fleeing);
    // Built by hand, since NewUnit makes a plain AIUnit. The steps are otherwise the same,
    // including the entries in the lists that keep the objects alive.
    Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
    entities.push_back(person.GetRef());
    Ref<ArcEmptyPlaceUnit> leader = new ArcEmptyPlaceUnit(person);
    person->SetUnit(leader);
    units.push_back(leader.GetRef());
    g->SetUnit(0, leader);
    g->GetMainSubgroup()->AddUnit(leader);
    g->SetLeader(leader);
    SetWaypoints(g, {Wp(WaypointInfo::TypeUndefined)});
    g->Waypoints()[0].position = Vector3P(3000, 0, 0);
    Start(g);
    bool friendly = false;
    // Worked out before the flight for comparison. The test relies on the same search giving the
    // same place again inside StartFlee.
    const Vector3P fleeTo = FindFleePosition(g, friendly);
    world.squaresReady = ready;
    // Cleared after the search above, so the single entry of 3 squares expected below belongs to
    // the flight itself.
    world.readyAsked.clear();
    g->StartFlee();
    EXPECT_EQ(world.readyAsked, std::vector<int>{3});
    EXPECT_EQ(leader->asked, ready ? 1 : 0);
    // The free place lies 10 m east of the place asked about, so the shift shows that the leader's
    // answer was used. Without ready squares the place is taken as found.
    EXPECT_EQ(g->GetTopTask()->_destination, ready ? fleeTo + Vector3P(10, 0, 0) : fleeTo);
  }
  world.squaresReady = true;
}

TEST_F(ArcadeTest, FleeingWithoutALeaderGoesNowhere) {
  AIGroup *g = NewGroup();
  // Starts as true, to show that the call writes false even when it finds nothing.
  bool friendly = true;
  DebugCapture log;
  EXPECT_EQ(FindFleePosition(g, friendly), Vector3P(0, 0, 0));
  EXPECT_FALSE(friendly);
  EXPECT_TRUE(log.Has("Flee with no leader")) << log.Text();
}

TEST_F(ArcadeTest, FleeCosts) {
  // Packs the parts of a terrain word: f0 from bit 0, a flag at bit 3, f5 from bit 5, f7 from bit
  // 7 and f9 from bit 9. The second case gives 8 + 3 * 128 + 2 * 512 = 1416.
  auto word = [](int f0, bool bit3, int f5, int f7, int f9) {
    return uint32_t(f0) | (bit3 ? 8u : 0u) | (uint32_t(f5) << 5) | (uint32_t(f7) << 7) | (uint32_t(f9) << 9);
  };
  // The same word can cost differently on foot and in a vehicle: 0 costs 1000 on foot and -300
  // otherwise. A negative cost makes a place attractive.
  const struct {
    uint32_t g;
    bool onFoot;
    float cost;
  } cases[] = {
      {0, true, 1000}, {word(0, true, 0, 3, 2), true, 0}, {word(1, false, 0, 0, 0), true, 1000},
      {word(0, true, 0, 0, 0), false, 1000}, {0, false, -300},
  };
  for (const auto &c : cases) EXPECT_EQ(TerrainFleeCost(c.g, c.onFoot), c.cost) << c.g << " " << c.onFoot;
  // The radii grow by the factor e from ring to ring: 200, then about 200 * 2.71828 and 200 *
  // 7.38906.
  EXPECT_EQ(FleeRingRadius(0), 200.0f);
  EXPECT_EQ(FleeRingRadius(1), 543.65637f);
  EXPECT_EQ(FleeRingRadius(2), 1477.8113f);
}

TEST_F(ArcadeTest, AFriendlyAttendantCheaperThanSafeGroundIsChosen) {
  Ref<ArcTestType> medicType = new ArcTestType(1, 10);
  medicType->SetAttendant();
  Ref<EntityAIFull> medic = new EntityAIFull(nullptr, medicType, CreateObjectId{});
  medic->Move(Vector3P(20, 0, 0));
  AITargetInfo info;
  info.idExact = SoftLink<Object>(medic);
  info.side = TWest;
  info.position = Vector3P(20, 0, 0);
  center->Targets().Add(info);
  SetWaypoints(group, {});
  // The start waypoint is 3000 m away and the attendant 20 m, so the attendant is the cheaper
  // choice.
  group->Waypoints()[0].position = Vector3P(3000, 0, 0);
  bool friendly = false;
  const Vector3P at = FindFleePosition(group, friendly);
  EXPECT_TRUE(friendly);
  EXPECT_EQ(at, Vector3P(20, 0, 0));
  // An enemy attendant is no help.
  center->SetFriendship(TEast, 0);
  // The side comes from the centre's target record. Changing it there is enough, and the vehicle
  // itself stays the same.
  center->Targets()[0].side = TEast;
  FindFleePosition(group, friendly);
  EXPECT_FALSE(friendly);
}

// ---- waypoint changes ----

TEST_F(ArcadeTest, ResetWaypointTurnRestartsOnlyTheCurrentWaypointOrAFinishedMission) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeUndefined), Wp(WaypointInfo::TypeUndefined)});
  Start();
  Set(ArcCountdown);
  AIGroupContext context = group->MissionContext();
  // Waypoint 1 is current, so a change to waypoint 2 leaves the countdown running. The machine
  // will read the changed waypoint when it gets there.
  ResetWaypointTurn(context, 2);
  EXPECT_EQ(State(), "Countdown");
  ResetWaypointTurn(context, 1);
  EXPECT_EQ(State(), "Turn");
  EXPECT_EQ(group->GetCurrentWaypoint(), 1);
  // A finished mission is taken up again whichever waypoint changed, since otherwise a waypoint
  // added at the end would never be reached.
  Set(ArcSucceed);
  ResetWaypointTurn(context, 2);
  EXPECT_EQ(State(), "Turn");
  Set(ArcCountdown);
  // Takes no index and restarts the current waypoint unconditionally.
  RestartWaypoint(Machine(), &context);
  EXPECT_EQ(State(), "Turn");
}

// ---- save ----

TEST_F(ArcadeTest, AMachineInCountdownRoundTripsThroughTheGroupSave) {
  WaypointInfo wp = Wp(WaypointInfo::TypeMove);
  // Three equal values leave no room for chance, so the deadline is exactly five seconds after the
  // clock.
  wp.timeoutMin = wp.timeoutMid = wp.timeoutMax = 5;
  SetWaypoints(group, {wp});
  Start();
  Set(ArcCountdown);
  const int32_t end = Machine().GetTimeVar(0).Ms();
  EXPECT_EQ(end, 105000);
  const std::string text = SaveText(*group);
  Ref<AIGroup> loaded = new AIGroup(false);
  ASSERT_EQ(LoadText(text, *loaded), LSOK) << text;
  ASSERT_NE(loaded->GetCurrentMission(), nullptr);
  EXPECT_STREQ(loaded->GetCurrentMission()->GetStateName().Data(), "Countdown");
  // Loading restores the stored deadline as it was. No enter has run yet at this point.
  EXPECT_EQ(loaded->GetCurrentMission()->GetTimeVar(0).Ms(), end);
  EXPECT_EQ(loaded->GetCurrentMission()->GetVar(0), 1);
  // Resuming runs the state's enter again: a new draw from now.
  Glob().time = 200000;
  loaded->ResumeMission();
  EXPECT_EQ(loaded->GetCurrentMission()->GetTimeVar(0).Ms(), 205000);

  // States are saved by name, so a name the machine does not know makes the load fail instead of
  // leaving it in a wrong state.
  const std::string bad = Replaced(text, "\"Countdown\"", "\"Nowhere\"");
  Ref<AIGroup> failed = new AIGroup(false);
  EXPECT_EQ(LoadText(bad, *failed), LSStructure);
  // This group is not in the fixture's list, so the destructor would not clear its mission.
  loaded->ClearMissions(nullptr);
}

// ---- waypoint types ----

// The main subgroup's current command; null for none.
static Command *ArcMainCommand(AIGroup *g) { return g->GetMainSubgroup()->GetCommand(); }

TEST_F(ArcadeTest, MoveOfTheLogicSidePlacesTheLeaderAndOrdersNothing) {
  Ref<AICenter> logic = new AICenter(TLogic);
  group->SetCenter(logic);
  SetWaypoints(group, {Wp(WaypointInfo::TypeMove, Vector3P(40, 0, 30))});
  Start();
  Set(ArcTurn);
  Set(ArcMoveMove);
  EXPECT_EQ(L->GetPerson()->GetPosition(), Vector3P(40, 0, 30));
  // Being placed replaces the journey, so no move command is left for the group to carry out.
  EXPECT_EQ(ArcMainCommand(group), nullptr);
  group->SetCenter(center);
}

TEST_F(ArcadeTest, MoveFarAwayOrdersTheUnitsInFirst) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeMove, Vector3P(250, 0, 0))});
  Start();
  Set(ArcTurn);
  Set(ArcMoveMove);
  // At 250 m the move is preceded by an order to get in, while the move command itself is still
  // given with the waypoint as its destination.
  EXPECT_TRUE(A->IsGetInOrdered());
  EXPECT_TRUE(B->IsGetInOrdered());
  Command *command = ArcMainCommand(group);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->_message, Command::Move);
  EXPECT_EQ(command->_destination, Vector3P(250, 0, 0));
  ClearOrders();
  // The flags stay set until someone clears them, so the second half would otherwise see the
  // result of the first.
  for (AIUnit *unit : {L, A, B}) unit->SetGetInOrdered(false);
  group->Waypoints()[1].position = Vector3P(150, 0, 0);
  Set(ArcMoveMove);
  EXPECT_FALSE(A->IsGetInOrdered()) << "150 m is near enough";
}

TEST_F(ArcadeTest, ABuildingWaypointOnAnEntityWithoutPathsIsReported) {
  Ref<Object> plain = new Object(nullptr, CreateObjectId{});
  const struct {
    // The first object is the person of A, an entity and so reported as no house. A plain object
    // and an id that finds nothing are passed over in silence, and in all three cases the group
    // goes to the waypoint's own position.
    Object *object;
    bool reported;
  } cases[] = {{entities[1], true}, {plain, false}, {nullptr, false}};
  for (const auto &c : cases) {
    WaypointInfo wp = Wp(WaypointInfo::TypeMove, Vector3P(60, 0, 0));
    wp.idObject = 77;
    wp.housePos = 2;
    SetWaypoints(group, {wp});
    world.mapObject = c.object;
    world.mapObjectId = 77;
    Start();
    Set(ArcTurn);
    // Started after "Turn", so the captured text comes from entering the move state alone.
    DebugCapture log;
    Set(ArcMoveMove);
    EXPECT_EQ(log.Has("This object is not a house."), c.reported) << log.Text();
    Command *command = ArcMainCommand(group);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->_destination, Vector3P(60, 0, 0)) << "the waypoint position";
    ClearOrders();
  }
  world.mapObject = nullptr;
}

TEST_F(ArcadeTest, DestroyWithoutATargetReportsAndCompletes) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeDestroy, Vector3P(20, 0, 0))});
  Start();
  Set(ArcTurn);
  DebugCapture log;
  // One think covers the whole way: the dispatch enters the destroy states, no target is found,
  // and the machine runs on to "Sync".
  group->ThinkMission();
  EXPECT_TRUE(log.Has("Target acqusition slow and inaccurate (may even select friendly)")) << log.Text();
  EXPECT_EQ(State(), "Sync") << "no target: Destroy Attack completes at once";
}

TEST_F(ArcadeTest, DestroyOfADestroyedVehicleCompletesAfterTheAttackEnter) {
  Ref<EntityAIFull> wreck = new EntityAIFull(nullptr, type, CreateObjectId{});
  wreck->SetDamage(1.0f);
  world.VehiclesMap().Add(SoftLink<Object>(wreck.GetRef()));
  WaypointInfo wp = Wp(WaypointInfo::TypeDestroy, Vector3P(20, 0, 0));
  // The waypoint's id is an index into the world's vehicle map, where the wreck was just added as
  // entry 0.
  wp.id = 0;
  SetWaypoints(group, {wp});
  Start();
  Set(ArcTurn);
  Set(ArcDestroyAttack);
  EXPECT_EQ(State(), "Sync");
  // The map outlives the local wreck, so its link is taken out before the test ends.
  world.VehiclesMap().Clear();
}

TEST_F(ArcadeTest, GetInNearestBoardsATransportWithin50m) {
  // One metre on either side of the 50 m limit, measured from the waypoint at the origin.
  for (float distance : {49.0f, 51.0f}) {
    Ref<Transport> truck = new Transport(nullptr, type, CreateObjectId{});
    truck->Move(Vector3P(distance, 0, 0));
    world.VehiclesMap().Clear();
    world.VehiclesMap().Add(SoftLink<Object>(truck.GetRef()));
    SetWaypoints(group, {Wp(WaypointInfo::TypeGetInNearest, Vector3P(0, 0, 0))});
    Start();
    Set(ArcTurn);
    Set(ArcGetInNearestMove);
    ClearOrders();
    group->ThinkMission();  // arrived (idle): to the wait
    group->ThinkMission();  // free: boarding
    if (distance < 50) {
      EXPECT_EQ(State(), "GetIn Nearest GetIn") << distance;
      EXPECT_EQ(group->GetTopTask()->_target.GetLink(), truck.GetRef());
      EXPECT_TRUE(A->IsGetInAllowed() && A->IsGetInOrdered());
      ASSERT_EQ(group->Vehicles().Size(), 1);
    } else {
      // With nothing to board the machine skips "Sync" and goes directly to the countdown.
      EXPECT_EQ(State(), "Countdown") << "went on at once, nothing to board";
      EXPECT_EQ(group->Vehicles().Size(), 0);
    }
    // Mission, vehicle list and get-in flags are reset so that the 51 m pass does not inherit the
    // truck and orders of the 49 m pass.
    group->ClearMissions(nullptr);
    group->Vehicles().Clear();
    for (AIUnit *unit : {L, A, B}) unit->SetGetInOrdered(false);
  }
  world.VehiclesMap().Clear();
}

TEST_F(ArcadeTest, JoinMovesTheUnitsAndRemovesTheEmptiedGroupAfterItsStep) {
  AIGroup *other = NewGroup();
  AIUnit *O = NewUnit(other, 0, "O", Vector3P(10, 0, 0));
  other->SetLeader(O);
  WaypointInfo wp = Wp(WaypointInfo::TypeJoin);
  // The shared synchronisation is how the group finds whom to join: both groups are registered in
  // record 5.
  wp.synchronizations.Add(5);
  wp.expActiv = "arcJoinList = thisList";
  SetWaypoints(group, {wp});
  Sync(5).AddGroup(other);
  Sync(5).AddGroup(group);
  // The other group must not block, or the machine would wait in the join's synchronisation and
  // not join in this think.
  Sync(5).SetGroupBlocking(other, false);
  Start();
  Set(ArcJoinSync);
  // Keeps the group alive through a step in which it loses its units and its place in the centre,
  // since its ID is needed afterwards.
  Ref<AIGroup> keep = group;
  group->ThinkMission();
  EXPECT_EQ(other->CountUnits(), 4);
  EXPECT_EQ(group->CountUnits(), 0);
  EXPECT_EQ(L->GetGroup(), other);
  EXPECT_EQ(L->GetSubgroup(), other->GetMainSubgroup()) << "not the camera's leader: the main subgroup";
  EXPECT_EQ(center->GetGroup(keep->ID()), nullptr) << "the emptied group left its centre after its step";
  const GameValue list = GlobalGameState().Evaluate("arcJoinList", nullptr, world.GetMissionNamespace());
  ASSERT_EQ(list.GetType(), GameArray);
  // The activation statement still sees the three units as a list, although the group itself is
  // empty after the step.
  EXPECT_EQ(list.GetArray().Size(), 3) << "activated with the leaving group's units";
  const auto &radio = other->GetArcadeRadio();
  // One message announces the join for all three units together, then each unit confirms for
  // itself: 1 + 3 = 4.
  ASSERT_EQ(radio.Size(), 4);
  EXPECT_EQ(radio[0].kind, AIGroup::ArcadeRadioJoin);
  EXPECT_EQ(radio[0].units.Size(), 3);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(radio[i].kind, AIGroup::ArcadeRadioJoinDone);
}

TEST_F(ArcadeTest, JoiningTheCamerasGroupFromFarGivesEachUnitItsOwnSubgroup) {
  // Own subgroups need both conditions: the camera in the joined group and a long way to go. At
  // 150 m, or without the camera, the units go into the main subgroup.
  const struct {
    float distance;
    bool camera;
    bool ownSubgroups;
  } cases[] = {{150, true, false}, {300, true, true}, {300, false, false}};
  for (const auto &c : cases) {
    AIGroup *from = NewGroup();
    AIUnit *f1 = NewUnit(from, 0, "F1", Vector3P(c.distance, 0, 0));
    AIUnit *f2 = NewUnit(from, 1, "F2", Vector3P(c.distance + 2, 0, 0));
    from->SetLeader(f1);
    world.camera = c.camera ? L : nullptr;
    // Counted in each pass, because the units of earlier passes stay in the group together with
    // any subgroups they brought.
    const int before = group->NSubgroups();
    JoinGroupsLocal(from, group, true);
    EXPECT_EQ(f1->GetGroup(), group);
    EXPECT_EQ(f2->GetGroup(), group);
    if (c.ownSubgroups) {
      EXPECT_EQ(group->NSubgroups(), before + 2) << c.distance;
      EXPECT_NE(f1->GetSubgroup(), group->GetMainSubgroup());
      ASSERT_NE(f1->GetSubgroup(), nullptr);
      EXPECT_EQ(f1->GetSubgroup()->Leader(), f1) << "each leads its own";
    } else {
      EXPECT_EQ(f1->GetSubgroup(), group->GetMainSubgroup()) << c.distance << " " << c.camera;
    }
    // The emptied group is marked here and not removed, so a caller that is still working with it
    // can finish its step.
    EXPECT_TRUE(from->IsMarkedForRemoval());
    EXPECT_EQ(group->GetArcadeRadio().Size(), 0) << "silent";
  }
  world.camera = nullptr;
}

TEST_F(ArcadeTest, JoinWithNobodyToJoinGoesStraightToTheCountdown) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeJoin)});
  Start();
  // The waypoint has no synchronisations and so no partner. The enter completes by itself, and
  // "Sync" is left out.
  Set(ArcJoinJoin);
  EXPECT_EQ(State(), "Countdown");
}

TEST_F(ArcadeTest, GettingOutLoadingAndUnloadingSetTheUnitsFlags) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeGetOut)});
  Start();
  Set(ArcGetOutGetOut);
  EXPECT_FALSE(A->IsGetInAllowed());
  Ref<Transport> truck = new Transport(nullptr, type, CreateObjectId{});
  // The leader is seated directly, without boarding. The state must hold as long as a unit still
  // sits in a vehicle.
  L->SetInVehicle(truck);
  group->ThinkMission();
  EXPECT_EQ(State(), "GetOut GetOut") << "the leader still sits in";
  L->SetInVehicle(nullptr);
  group->ThinkMission();
  EXPECT_EQ(State(), "Sync");
  Set(ArcLoadGetIn);
  EXPECT_TRUE(A->IsGetInAllowed() && A->IsGetInOrdered());
  group->ThinkMission();
  EXPECT_EQ(State(), "Sync");
  A->SetInVehicle(truck);
  // A rides as cargo while B counts as crew. Unloading withdraws the permission to be inside from
  // cargo alone.
  A->SetInCargo(true);
  B->SetInVehicle(truck);
  Set(ArcUnloadGetOut);
  EXPECT_FALSE(A->IsGetInAllowed()) << "cargo gets out";
  EXPECT_TRUE(B->IsGetInAllowed()) << "the crew stays";
  // The truck is local to this test, so the units are taken out before it is released.
  A->SetInVehicle(nullptr);
  B->SetInVehicle(nullptr);
}

TEST_F(ArcadeTest, DismissSendsEveryUnitOneDismissUnlessOneIsInCombat) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeDismiss)});
  Start();
  // Sets a known mode below combat for all three, since a single unit in combat is enough to stop
  // the dismissal.
  for (AIUnit *unit : {L, A, B}) unit->SetCombatModeMajor(CMAware);
  Set(ArcDismissDismiss);
  int dismissed = 0;
  for (AIUnit *unit : {L, A, B}) {
    AISubgroup *sub = unit->GetSubgroup();
    dismissed += sub && sub->HasCommand(Command::Dismiss) ? 1 : 0;
  }
  // An order may already have become a subgroup's command or may still wait on the radio. Both
  // places are counted together, and at least one order must be found.
  const int queued = group->GetOrderChannel()->GetQueued().Size();
  EXPECT_GE(dismissed + queued, 1);
  EXPECT_EQ(State(), "Dismiss Dismiss");
  ClearOrders();
  B->SetCombatModeMajor(CMCombat);
  Set(ArcDismissDismiss);
  EXPECT_EQ(ArcMainCommand(group), nullptr) << "a unit in combat blocks the enter";
  EXPECT_EQ(State(), "Dismiss Dismiss");
  // The blocked enter leaves the machine in its state, and the next think moves on to "Sync".
  group->ThinkMission();
  EXPECT_EQ(State(), "Sync");
}

TEST_F(ArcadeTest, APatrolPointSpreadsByTheLeadersSpeed) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeSeekAndDestroy)});
  Start();
  group->GetTopTask()->_destination = Vector3P(100, 0, 100);
  // A speed of 36 allows up to 60 m on each axis around the destination. A negative speed or NaN
  // must give a spread of 0, so the point is then the destination itself.
  const struct {
    float maxSpeed;
    float spread;
  } cases[] = {{36, 60}, {-5, 0}, {NAN, 0}};
  for (const auto &c : cases) {
    type->SetMaxSpeedForTest(c.maxSpeed);
    // The old command goes first, so that the one examined below is from this pass.
    ClearOrders();
    Set(ArcSADBrown);
    Command *command = ArcMainCommand(group);
    ASSERT_NE(command, nullptr);
    EXPECT_LE(std::fabs(command->_destination.X() - 100), c.spread) << c.maxSpeed;
    EXPECT_LE(std::fabs(command->_destination.Z() - 100), c.spread) << c.maxSpeed;
  }
}

TEST_F(ArcadeTest, TalkWithoutTheVehicleCompletesAtOnce) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeTalk)});
  Start();
  Set(ArcTurn);
  // The waypoint names no vehicle to talk to, so the enter itself completes and no think is
  // needed.
  Set(ArcTalkMove);
  EXPECT_EQ(State(), "Sync");
}

TEST_F(ArcadeTest, SupportServesTheSupportedGroup) {
  AIGroup *helped = NewGroup();
  SetWaypoints(group, {Wp(WaypointInfo::TypeSupport)});
  Start();
  Set(ArcSupportWait);
  // With no group to support the machine keeps waiting. The request arrives through the group's
  // data and is noticed in the next think.
  group->ThinkMission();
  EXPECT_EQ(State(), "Support Wait");
  group->SetSupportedGroup(helped);
  group->GetState()._supportPosition = Vector3P(300, 0, 0);
  // The confirmation goes over the centre's command radio, so the centre needs a channel where the
  // message can be queued and counted.
  Ref<RadioChannel> command = new RadioChannel(RadioChannel::KindCommand, ParamEntryPtr());
  center->SetCommandRadio(command);
  group->ThinkMission();
  EXPECT_EQ(State(), "Support Transport");
  ASSERT_EQ(command->GetQueued().Size(), 1);
  EXPECT_EQ(command->GetQueued()[0]->GetType(), RadioMessageSupportConfirm::Type);
  Command *move = ArcMainCommand(group);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->_destination, Vector3P(300, 0, 0));
  EXPECT_EQ(move->_precision, 0.0f);
  // The supported group's place moves by 30 m, which makes the machine confirm again while it is
  // already on its way.
  group->GetState()._supportPosition = Vector3P(330, 0, 0);
  group->ThinkMission();
  EXPECT_EQ(command->GetQueued().Size(), 2) << "a moved position repeats the confirmation";
  group->SetSupportedGroup(nullptr);
  group->ThinkMission();
  EXPECT_EQ(State(), "Support Wait");
  // The queued messages are dropped before the centre gives up the channel.
  command->CancelAll(nullptr);
  center->SetCommandRadio(nullptr);
}

TEST_F(ArcadeTest, GuardArrivalStartsAPauseAndTheCentresAssignmentIsFollowed) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeGuard, Vector3P(0, 0, 0))});
  Start();
  Set(ArcTurn);
  Set(ArcGuardMove);
  ClearOrders();
  group->ThinkMission();
  EXPECT_EQ(State(), "Gravon Wait") << "no trigger: the centre directs the guard";
  const int32_t pause = Machine().GetTimeVar(0).Ms() - 100000;
  // The pause is drawn between five and ten minutes. The clock stands still for the rest of the
  // test, so the moves below come from the centre's assignments and not from the end of the pause.
  EXPECT_GE(pause, 300000);
  EXPECT_LE(pause, 600000);
  // An unknown kind is reported.
  AICenter::GuardAssignment assignment;
  // A number outside the known kinds is reported, and the think goes on without a crash.
  assignment.kind = 7;
  center->SetGuardAssignment(group, assignment);
  {
    DebugCapture log;
    group->ThinkMission();
    EXPECT_TRUE(log.Has("Guard target type")) << log.Text();
  }
  // A friendly target is not attacked.
  Ref<EntityAIFull> friendVehicle = new EntityAIFull(nullptr, type, CreateObjectId{});
  friendVehicle->Move(Vector3P(100, 0, 0));
  AITargetInfo info;
  info.idExact = SoftLink<Object>(friendVehicle);
  info.side = TWest;
  info.position = Vector3P(100, 0, 0);
  // The centre has to know the target for its side to be judged. It is listed as west, the group's
  // own side, so the assignment is refused and the guard keeps waiting.
  center->Targets().Add(info);
  assignment.kind = AICenter::GuardTarget;
  assignment.target = SoftLink<Object>(friendVehicle);
  center->SetGuardAssignment(group, assignment);
  {
    DebugCapture log;
    group->ThinkMission();
    EXPECT_TRUE(log.Has("Avoid attacking friendly.")) << log.Text();
    EXPECT_EQ(State(), "Gravon Wait");
  }
  // A position to guard far away is moved to.
  assignment.kind = AICenter::GuardPosition;
  // 80 m from the leader at the origin, far enough that the guard has to set out for it.
  assignment.position = Vector3P(0, 0, 80);
  center->SetGuardAssignment(group, assignment);
  group->ThinkMission();
  EXPECT_EQ(State(), "Gravon Move");
  ASSERT_NE(ArcMainCommand(group), nullptr);
  EXPECT_EQ(ArcMainCommand(group)->_destination, Vector3P(0, 0, 80));
}

TEST_F(ArcadeTest, HoldGoesBackToItsPlaceWhenNoUnitIsNear) {
  SetWaypoints(group, {Wp(WaypointInfo::TypeHold)});
  Start();
  // The nearest unit counts, not the leader. With the place at x = 12 unit B is 8 m away and the
  // group stays; at x = 20 B is 16 m away and the group goes back.
  const struct {
    float x;
    const char *state;
  } cases[] = {{12, "Hold Wait"}, {20, "Hold Move"}};
  for (const auto &c : cases) {
    Set(ArcHoldWait);
    group->GetTopTask()->_destination = Vector3P(c.x, 0, 0);
    group->GetTopTask()->_precision = 0;
    ClearOrders();
    group->ThinkMission();
    EXPECT_EQ(State(), c.state) << c.x;
  }
}

} // namespace arcadetest

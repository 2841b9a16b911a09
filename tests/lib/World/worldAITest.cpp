// The world's AI step: the number of passes, the centres stepped, the
// groups' priorities and their share of a pass's budget, the radio steps,
// the work list's storage, and the end-of-mission check.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "El/Common/highResTimer.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldAI.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/countingAllocator.hpp"

namespace worldaitest {

// In milliseconds: Group subtracts a wait from it, so a group that last thought 0.1 s ago carries
// the time 99900.
constexpr int32_t Now = 100000;

// The test's high-resolution clock, in microseconds; thinking advances it.
int64_t GTicks = 0;
// The clock stands still except where TestGroup::Think adds to it, so the time a pass has used is
// what the test sets, whatever the machine's speed.
int64_t Ticks() { return GTicks; }
uint32_t Milliseconds() { return uint32_t(GTicks / 1000); }

// What the step did, in order.
std::vector<std::string> GTrace;

class RecordingCenter : public AICenter {
public:
  using AICenter::AICenter;
  void Simulate() override {
    AICenter::Simulate();
    GTrace.push_back("center " + std::to_string(GetSide()));
  }
};

// A group that records its thinking, takes the set time for it and may do
// something meanwhile.
class TestGroup : public AIGroup {
public:
  explicit TestGroup(std::string name) : _name(std::move(name)) {}
  // AIGroup thinks first and keeps the limit, count and time that the tests read. The clock then
  // moves before the next group's limit is worked out, and the callback runs last, between two
  // groups.
  bool Think(float timeLimit) override {
    const bool changed = AIGroup::Think(timeLimit);
    GTrace.push_back("think " + _name);
    GTicks += thinkMicroseconds;
    if (during) during();
    return changed;
  }
  int64_t thinkMicroseconds = 0;
  std::function<void()> during;

private:
  std::string _name;
};

// A channel that records when it moves on to its next message, and
// whether the world's channel had been stepped by then.
class RecordingChannel : public RadioChannel {
public:
  explicit RecordingChannel(std::string name) : _name(std::move(name)) {}
  // SetUp leaves the world's channel at WorldPause, so a lower value shows that it has been
  // stepped. A channel that moves on too early gets the suffix, and the comparison with the plain
  // names fails.
  void NextMessage(AIBrain *) override {
    const RadioChannel *world = GWorld ? GWorld->GetRadio() : nullptr;
    const bool worldStepped = world && world->_pauseLeft < WorldPause;
    GTrace.push_back("radio " + _name + (worldStepped ? "" : " before the world's"));
  }
  // Too long for a step of 0.05 s to run out: the pause just shrinks to 99.95, which is the sign
  // of a step.
  static constexpr float WorldPause = 100.0f;

private:
  std::string _name;
};

class NetworkState : public NetworkManager {
public:
  NetworkState() : _previous(NetworkManager::SetInstance(this)) {}
  ~NetworkState() override { NetworkManager::SetInstance(_previous); }
  int32_t GetClientState() const override { return state; }
  int32_t state = 0;

private:
  NetworkManager *_previous;
};

// The triggers of the test by object, as the check reads them.
std::map<const Object *, WorldTriggerState> GTriggers;
bool TestTriggerQuery(const Object *object, WorldTriggerState &state) {
  auto it = GTriggers.find(object);
  if (it == GTriggers.end()) return false;
  state = it->second;
  return true;
}

class WorldAITest : public ::testing::Test {
protected:
  // The world's step is handed the address of the fixture's timer, so TearDown has to take it out
  // again before the fixture is destroyed. SetWorldTriggerQuery returns the query it replaces,
  // which is put back there too.
  void SetUp() override {
    _savedTime = Glob().time;
    Glob().time = Now;
    GTicks = 0;
    GTrace.clear();
    GTriggers.clear();
    SetWorldAITimer(&timer);
    _previousQuery = SetWorldTriggerQuery(&TestTriggerQuery);
    type = new EntityAITypePlain(ParamEntryPtr());
    // An intro runs until its triggers end it, whatever the player does.
    world.SetMode(2);
    world.GetRadio()->_pauseLeft = RecordingChannel::WorldPause;
  }
  void TearDown() override {
    // This list has to name each side that a test adds. A side without a centre is allowed.
    for (int side : {0, 1, 2, 3, 7}) world.DeleteCenter(side);
    world.SetRealPlayer(nullptr);
    world.SensorsMap().Clear();
    SetWorldTriggerQuery(_previousQuery);
    SetWorldAITimer(nullptr);
    Glob().time = _savedTime;
    GTeamSwitchDisplayCount = 0;
    GInput().cheatCommand = 0;
    (void)GInput().GetCheat(3, true);
  }
  // The local Ref ends here, so the centre lives by the world's hold on it: after DeleteCenter for
  // its side the returned pointer must not be used.
  RecordingCenter *Center(int side) {
    Ref<RecordingCenter> center = new RecordingCenter(side);
    world.AddCenter(center);
    return center;
  }
  // A group of the centre that last thought the seconds ago, with a unit
  // whose vehicle is at the level (-1: the unit has no entity).
  TestGroup *Group(AICenter *center, const std::string &name, float secondsAgo = 1.0f, int level = 1) {
    Ref<TestGroup> group = new TestGroup(name);
    group->SetLastThinkTime(Time(Now - int32_t(secondsAgo * 1000)));
    Ref<AIBrain> unit = new AIBrain();
    if (level >= 0) {
      Ref<EntityAI> vehicle = new EntityAI(nullptr, type, CreateObjectId{});
      vehicle->SetPrec(uint8_t(level));
      unit->SetPerson(vehicle);
      entities.push_back(vehicle);
    }
    group->AddUnit(unit);
    brains.push_back(unit);
    center->AddGroup(group);
    return group;
  }
  // A person with a brain in the life state; remote persons of a player
  // role count as players.
  EntityAI *Person(int lifeState, bool remotePlayer = false) {
    Ref<EntityAI> person = new EntityAI(nullptr, type, CreateObjectId{});
    Ref<AIBrain> brain = new AIBrain();
    brain->SetPerson(person);
    brain->SetLifeState(lifeState);
    if (remotePlayer) {
      brain->SetPlayerRoleIndex(0);
      person->SetLocal(false);
    }
    person->SetBrain(brain);
    entities.push_back(person);
    brains.push_back(brain);
    return person;
  }
  // Triggers enter the map in the order of the calls, which the rows with a lose trigger before
  // and after an end rely on. The map holds soft links, so entities keeps the trigger alive.
  Object *Trigger(int32_t action, bool active) {
    Ref<EntityAI> trigger = new EntityAI(nullptr, type, CreateObjectId{});
    entities.push_back(trigger);
    GTriggers[trigger.GetRef()] = WorldTriggerState{action, active};
    world.SensorsMap().Add(SoftLink<Object>(trigger.GetRef()));
    return trigger;
  }

  entitytest::EntityLines lines;
  entitytest::WorldScope scope;
  // Refers into scope, which must therefore be declared first. The Refs below are released before
  // scope is destroyed, as members end in reverse order.
  World &world = scope.world;
  HighResTimer timer{HighResTimer::Source{&Ticks, 1000000, &Milliseconds}};
  Ref<EntityAITypePlain> type;
  std::vector<Ref<EntityAI>> entities;
  std::vector<Ref<AIBrain>> brains;

  // The query installed before the test's: the triggers' own.
  WorldTriggerQuery _previousQuery = nullptr;

private:
  int32_t _savedTime = 0;
};

// The time is multiplied by five, rounded and raised to at least one: 0.05 s gives 0.25 and so one
// pass, 0.3 s gives 1.5 and so two. Zero or negative time gives none.
TEST_F(WorldAITest, FivePassesASecondRoundedAtLeastOneAndNoneWithoutTime) {
  struct Case {
    float deltaT;
    int passes;
  } cases[] = {{0.05f, 1}, {0.3f, 2}, {0.0f, 0}, {-0.1f, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.deltaT);
    world.DeleteCenter(0);
    RecordingCenter *east = Center(0);
    Ref<RecordingChannel> radio = new RecordingChannel("side");
    east->SetSideRadio(radio);
    // With two passes the first step leaves 0.01 s and the second goes on to -0.14. The overshoot
    // can be read afterwards because RecordingChannel::NextMessage sets no new pause.
    radio->_pauseLeft = 0.16f;
    GTrace.clear();
    // The row before left 1 here, and a mission that has ended is not checked again.
    world._endMission = 0;
    world.SetMode(1);
    world.SimulateAI(c.deltaT);
    EXPECT_EQ(east->GetSimulateCount(), c.passes);
    // Each pass steps the radio by its share: two steps of 0.15 s pass
    // the pause once.
    if (c.passes > 0) EXPECT_NEAR(radio->_pauseLeft, 0.16f - c.deltaT, 1e-6f);
    else EXPECT_EQ(radio->_pauseLeft, 0.16f);
    // The end check runs in every case: an arcade mission without a
    // player ends.
    EXPECT_EQ(world._endMission, 1);
  }
}

TEST_F(WorldAITest, TheFightingAndCivilCentresStepInOrderAndLogicNever) {
  RecordingCenter *logic = Center(7);
  // Added in another order than the one expected, so the trace shows that the side numbers decide.
  for (int side : {3, 1, 0, 2}) Center(side);
  world.SimulateAI(0.05f);
  EXPECT_EQ(GTrace, (std::vector<std::string>{"center 0", "center 1", "center 2", "center 3"}));
  EXPECT_EQ(logic->GetSimulateCount(), 0);
}

TEST_F(WorldAITest, AGroupsPriorityGrowsWithItsWaitByTheLevelOfItsVehicles) {
  struct Case {
    float secondsAgo;
    int level;
    float priority;
  } cases[] = {{0.1f, 0, 0.2f}, {1.0f, 1, 1.0f}, {3.0f, 3, 0.75f}, {2.0f, -1, 0.5f}, {1.0f, 0, 1.0f}};
  AICenter *east = Center(0);
  // The rows fit the wait times a rate, held at 1. Level 0 has the rate 2: 0.1 s gives 0.2, and 1
  // s would give 2 but counts as 1. Level 3 and a unit without an entity have 0.25: 3 s gives
  // 0.75, 2 s gives 0.5.
  for (const Case &c : cases) {
    TestGroup *group = Group(east, "g", c.secondsAgo, c.level);
    EXPECT_NEAR(group->GetThinkPriority(), c.priority, 1e-6f) << c.secondsAgo << " s, level " << c.level;
  }
  // The most detailed level of the units' vehicles counts.
  TestGroup *mixed = Group(east, "mixed", 0.1f, 3);
  Ref<AIBrain> near = new AIBrain();
  Ref<EntityAI> vehicle = new EntityAI(nullptr, type, CreateObjectId{});
  vehicle->SetPrec(0);
  near->SetPerson(vehicle);
  mixed->AddUnit(near);
  EXPECT_NEAR(mixed->GetThinkPriority(), 0.2f, 1e-6f);
}

TEST_F(WorldAITest, GroupsThinkByPriorityWhileThePassHasTimeForThem) {
  // C in the first centre, A in the last: the order is the priorities'.
  TestGroup *c = Group(Center(0), "C", 0.1f, 0);
  // By the rates in the test above, C has priority 0.2, B 0.5 and A 1: the reverse of the order in
  // which their centres step.
  TestGroup *b = Group(Center(1), "B", 2.0f, -1);
  TestGroup *a = Group(Center(2), "A", 1.0f, 1);
  a->thinkMicroseconds = 6000;
  b->thinkMicroseconds = 3000;
  world.SimulateAI(0.05f);
  EXPECT_EQ(GTrace, (std::vector<std::string>{"center 0", "center 1", "center 2", "think A", "think B"}));
  EXPECT_NEAR(a->GetLastThinkLimit(), 0.007f, 1e-6f);
  // The limit is 0.007 s less the time used so far, weighted by one minus the priority. B follows
  // A's 0.006 s: 0.007 - 0.006 x 0.5 = 0.004. At priority 1 the weight is 0, so A would get 0.007
  // however late it came.
  EXPECT_NEAR(b->GetLastThinkLimit(), 0.004f, 1e-6f);
  // C's limit would be 0.007 - 0.009 x 0.8 = -0.0002: it waits.
  EXPECT_EQ(c->GetThinkCount(), 0);
  EXPECT_EQ(a->GetLastThinkTime(), Time(Now));
}

TEST_F(WorldAITest, AGroupGoneDuringThePassIsSkipped) {
  AICenter *east = Center(0);
  TestGroup *a = Group(east, "A", 1.0f, 1);
  Ref<TestGroup> b = Group(east, "B", 2.0f, -1);
  TestGroup *c = Group(east, "C", 0.1f, 0);
  // B, at 0.5, is next after A when this runs. Both steps are needed: RemoveGroup takes B from the
  // centre, and clearing the Ref drops the test's own hold. The pass then has to step over B and
  // still reach C.
  a->during = [&] {
    east->RemoveGroup(b);
    b = nullptr;
  };
  world.SimulateAI(0.05f);
  EXPECT_EQ(GTrace, (std::vector<std::string>{"center 0", "think A", "think C"}));
  EXPECT_EQ(c->GetThinkCount(), 1);
}

TEST_F(WorldAITest, TheWorkListHoldsSixtyFourGroupsWithoutAllocatingAndGrowsOnce) {
  AICenter *east = Center(0);
  for (int i = 0; i < 64; ++i) Group(east, "g", 1.0f, 1);
  {
    crewtest::CountingAllocator counter;
    world.SimulateAI(0.05f);
    EXPECT_EQ(counter.count.load(), 0) << "64 groups";
  }
  // Built between the scopes of two counters, so the allocations for the group itself are not
  // counted and the single one expected belongs to the step.
  Group(east, "g", 1.0f, 1);
  {
    crewtest::CountingAllocator counter;
    world.SimulateAI(0.05f);
    EXPECT_EQ(counter.count.load(), 1) << "65 groups";
  }
  // The grown storage is kept for the next steps.
  crewtest::CountingAllocator counter;
  world.SimulateAI(0.05f);
  EXPECT_EQ(counter.count.load(), 0) << "65 groups again";
}

TEST_F(WorldAITest, RadiosStepTheWorldsThenEachSidesChannelsAndGroups) {
  std::vector<Ref<RecordingChannel>> channels;
  auto channel = [&](const std::string &name) {
    channels.push_back(new RecordingChannel(name));
    return channels.back().GetRef();
  };
  // Added as 7, 3, 0, while the steps expected go 0, then 3. Side 7 is left out together with its
  // groups' channels.
  for (int side : {7, 3, 0}) {
    AICenter *center = Center(side);
    const std::string prefix = std::to_string(side) + " ";
    center->SetSideRadio(channel(prefix + "side"));
    center->SetCommandRadio(channel(prefix + "command"));
    for (const char *name : {"a", "b"}) Group(center, name, 0.01f, 3)->SetRadio(channel(prefix + name));
  }
  GTrace.clear();
  world.SimulateAI(0.05f);
  std::vector<std::string> radios;
  for (const std::string &event : GTrace)
    if (event.rfind("radio", 0) == 0) radios.push_back(event);
  EXPECT_EQ(radios, (std::vector<std::string>{"radio 0 side", "radio 0 command", "radio 0 a", "radio 0 b",
                                              "radio 3 side", "radio 3 command", "radio 3 a", "radio 3 b"}));
  EXPECT_NEAR(world.GetRadio()->_pauseLeft, RecordingChannel::WorldPause - 0.05f, 1e-4f);
}

// A group given no radio speaks its orders on its own channel: the step
// moves that one on, or the orders it queued there would wait for ever.
TEST_F(WorldAITest, AGroupWithoutARadioHasItsOwnChannelStepped) {
  TestGroup *group = Group(Center(0), "a", 0.01f, 3);
  ASSERT_EQ(group->GetRadio(), nullptr);
  ASSERT_EQ(group->GetOrderChannel(), &group->GetRadioChannel());
  // This is a plain RadioChannel that records nothing, so a shortened pause has to show the step.
  group->GetRadioChannel()._pauseLeft = RecordingChannel::WorldPause;
  world.SimulateAI(0.05f);
  EXPECT_NEAR(group->GetRadioChannel()._pauseLeft, RecordingChannel::WorldPause - 0.05f, 1e-4f);
}

TEST_F(WorldAITest, TheMissionEndsByCheatPlayerAndTriggers) {
  NetworkState network;
  struct Case {
    const char *name;
    int mode;
    std::function<void()> setUp;
    int endMission;
    bool cheated;
  };
  // An active trigger with action 5 ends the mission with 3 and one with action 6 with 4; if both
  // are active, 5 wins although it was added later. An active 11 gives 2 before or after a 5. Mode
  // 0 is the network game and mode 1 the arcade one, where a player without a brain counts as
  // dead.
  const Case cases[] = {
      {"cheat command", 2, [] { GInput().cheatCommand = 3; }, 3, true},
      {"cheat flag", 2, [] { GInput().FeedCheat(3); }, 3, true},
      {"arcade, dead player", 1, [&] { world.SetRealPlayer(Person(LifeDead)); }, 1, false},
      {"arcade, player without a brain", 1,
       [&] { world.SetRealPlayer(new EntityAI(nullptr, type, CreateObjectId{})); }, 1, false},
      {"arcade, living player", 1, [&] { world.SetRealPlayer(Person(LifeAlive)); }, 0, false},
      {"network, nobody", 0, [&] { network.state = 1; }, 2, false},
      {"network in game", 0, [&] { network.state = 2; }, 0, false},
      {"network, team switch open", 0,
       [&] {
         network.state = 1;
         GTeamSwitchDisplayCount = 1;
       },
       0, false},
      {"unknown mode", 5, [] {}, 0, false},
      {"end 2 complete, end 1 not", 2,
       [&] {
         Trigger(6, true);
         Trigger(5, false);
         Trigger(6, true);
       },
       4, false},
      {"end 1 and end 2 complete", 2,
       [&] {
         Trigger(6, true);
         Trigger(5, true);
       },
       3, false},
      {"lose after ends", 2,
       [&] {
         Trigger(5, true);
         Trigger(11, true);
       },
       2, false},
      {"lose before ends", 2,
       [&] {
         Trigger(11, true);
         Trigger(5, true);
       },
       2, false},
      {"inactive lose and other kinds", 2,
       [&] {
         Trigger(11, false);
         Trigger(3, true);
       },
       0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    world.SetMode(c.mode);
    world._endMission = 0;
    // Starts as true to show that the check itself clears the flag when the mission goes on: the
    // rows with end 0 expect false.
    world._endMissionCheated = true;
    lines.lines.clear();
    c.setUp();
    world.CheckEndMission();
    EXPECT_EQ(world._endMission, c.endMission);
    EXPECT_EQ(world._endMissionCheated, c.cheated || c.endMission > 0);
    EXPECT_EQ(lines.Count("error: lib/world(3502) : Unknown mode"), c.mode == 5 ? 1 : 0);
    // The check uses up the cheat, as a command or as a flag; left pending, it would end the
    // mission of the next row too.
    EXPECT_EQ(GInput().cheatCommand, 0);
    EXPECT_FALSE(GInput().GetCheat(3, true));
    // Clean up for the next row.
    world.SetRealPlayer(nullptr);
    // The triggers themselves live on in entities, so their addresses, the keys of GTriggers, are
    // not reused by a later row.
    world.SensorsMap().Clear();
    GTriggers.clear();
    GTeamSwitchDisplayCount = 0;
    network.state = 0;
  }
}

TEST_F(WorldAITest, APendingCommandOtherThanTheEndStaysForItsReader) {
  GInput().cheatCommand = 2;
  world.CheckEndMission();
  EXPECT_EQ(GInput().cheatCommand, 2);
  EXPECT_EQ(world._endMission, 0);
}

TEST_F(WorldAITest, AnEndedMissionIsNotCheckedAgain) {
  world.SetMode(1);
  world.SetRealPlayer(Person(LifeDead));
  // The dead player and the active trigger each give the check a reason to act, yet the value set
  // beforehand has to stand.
  Trigger(5, true);
  world._endMission = 1;
  world.SimulateAI(0.05f);
  EXPECT_EQ(world._endMission, 1);
}

TEST_F(WorldAITest, ThePlayersDeathInTheStepEndsTheArcadeMissionInTheSameStep) {
  world.SetMode(1);
  EntityAI *player = Person(LifeAlive);
  world.SetRealPlayer(player);
  TestGroup *group = Group(Center(0), "A");
  // The player dies while the group thinks, so the check must come after the passes. Made before
  // them, it would still find a living player and leave 0.
  group->during = [player] { player->GetBrain()->SetLifeState(LifeDead); };
  world.SimulateAI(0.05f);
  EXPECT_EQ(group->GetThinkCount(), 1);
  EXPECT_EQ(world._endMission, 1);
}

TEST_F(WorldAITest, ACentreHasALivingPlayerUnitOnlyForAPlayerNotDead) {
  AICenter *east = Center(0);
  TestGroup *group = Group(east, "A");
  EXPECT_FALSE(World::HasLivingPlayerUnit(east)) << "AI only";
  EntityAI *remote = Person(LifeAlive, true);
  // The same group that gave false now gives true: a remote person with a role index is a player.
  // After that the answer follows the life state.
  group->AddUnit(remote->GetBrain());
  EXPECT_TRUE(World::HasLivingPlayerUnit(east));
  remote->GetBrain()->SetLifeState(LifeDead);
  EXPECT_FALSE(World::HasLivingPlayerUnit(east));
  EXPECT_FALSE(World::HasLivingPlayerUnit(nullptr));
}

TEST_F(WorldAITest, TheCheckReadsTriggersThroughTheirOwnAction) {
  // The triggers' own query is the one installed at start-up.
  SetWorldTriggerQuery(_previousQuery);
  Ref<EntityType> triggerType = new entitytest::TestType();
  Ref<Detector> trigger = new Detector(triggerType, nullptr, CreateObjectId{});
  trigger->SetAction(ASTEnd2);
  world.SensorsMap().Add(SoftLink<Object>(trigger.GetRef()));
  world.CheckEndMission();
  EXPECT_EQ(world._endMission, 0) << "an inactive end trigger";
}

} // namespace worldaitest

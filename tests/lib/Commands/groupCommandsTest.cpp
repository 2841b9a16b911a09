// The group, leader and unit list commands evaluated as script text on an
// evaluator with the game's command tables, over centres, groups and units
// the tests build.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/vmContext.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/groupCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/AI/unitAnswerFixture.hpp"

namespace groupcommandstest {

// An AI entity led by its own brain, as a soldier on foot is.
class Soldier : public EntityAI {
public:
  // The id is a default one, so tests reach a soldier through its pointer or a mission variable
  // and not by looking up an identity.
  explicit Soldier(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
  AIBrain *GetCommanderBrain() const override { return GetBrain(); }
  float GetWoundLevel() const override { return woundLevel; }
  // Plain data behind GetWoundLevel, so a test can set the exact wound that AISFinishHeal reads
  // without going through damage.
  float woundLevel = 0;
};

// Records the requests the commands make, so tests can compare who was named and in which order.
// The two logs are separate: setPlayable fills asked, and the group and object calls fill calls.
class PlayableNetwork : public NetworkManager {
public:
  int32_t SetPlayable(Person *person) override {
    asked.push_back(person);
    return -1;
  }
  void CreateObject(NetworkObject *object, bool full) override { calls.push_back({"create", object}); }
  void UpdateObject(NetworkObject *object) override { calls.push_back({"update", object}); }
  void GroupSetUnconsciousLeader(AIBrain *unit, AIGroup *group) override {
    // A null unit is logged under its own name, which lets a test tell clearing the unconscious
    // leader from setting one. The unit itself is not kept.
    calls.push_back({unit ? "unconscious" : "unconscious none", group});
  }
  // Only the group is logged; the tests read the chosen leader from the group itself.
  void GroupSelectLeader(AIGroup *group, AIBrain *leader) override { calls.push_back({"leader", group}); }
  std::vector<Person *> asked;
  std::vector<std::pair<std::string, NetworkObject *>> calls;
};

// Two parts of three names: six groups a side.
constexpr const char *GroupNamesConfig = R"(
class CfgWorlds {
  groupNameFormat = "%Alpha-%Beta";
  class Alpha { class First { name = "Red"; }; class Second { name = "Green"; }; };
  class Beta { class One { name = "1"; }; class Two { name = "2"; }; class Three { name = "3"; }; };
};
)";

// Tests build groups with NewGroup and NewSoldier, publish them as mission variables through
// SetObject and SetGroup, run script text with Eval, and then check either the answer or the
// objects. GWorld and the network instance point at the fixture's own members between SetUp and
// TearDown.
class GroupLeaderCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Filled only when nothing has been registered, and before the evaluator is constructed.
    // TearDown leaves it in place.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    previousWorld = GWorld;
    GWorld = &world;
    previousNetwork = NetworkManager::SetInstance(&network);
    // Sides 4, 5 and 6 get no centre. The createGroup test for a missing centre uses side 5, so
    // adding it here would break that test.
    for (int side : {0, 1, 2, 3, 7}) world.CreateCenter(side);
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
  }
  void TearDown() override {
    // The evaluator goes first, while the world and network are still installed, so whatever its
    // values release still finds them. The world is then cleared before the previous globals
    // return.
    state.reset();
    world.Clear();
    NetworkManager::SetInstance(previousNetwork);
    GWorld = previousWorld;
  }
  // A group of the side's centre (with a main subgroup).
  AIGroup *NewGroup(int side) {
    // The local reference is gone on return, so the raw pointer relies on the centre holding the
    // group. A test that deletes a group has to keep its own Ref.
    Ref<AIGroup> group = new AIGroup(true);
    EXPECT_TRUE(world.GetCenter(side)->AddGroup(group));
    return group;
  }
  // A soldier of the side with its unit in the group's slot (id - 1).
  Soldier *NewSoldier(AIGroup *group, int side, int id, int lifeState = LifeAlive) {
    Ref<Soldier> soldier = new Soldier(type);
    soldier->SetSide(side);
    Ref<AIUnit> unit = new AIUnit(soldier);
    soldier->SetBrain(unit);
    // Without a group the unit stays on its own and the id is ignored. The life state is set only
    // after the unit has joined.
    if (group) group->AddUnit(unit, id);
    unit->SetLifeState(lifeState);
    // This reference keeps the soldier alive for the whole test, which is why a raw pointer can be
    // handed out.
    soldiers.push_back(soldier);
    return soldier;
  }
  AIBrain *BrainOf(Soldier *soldier) { return soldier->GetBrain(); }
  GameValue Eval(const char *text) {
    // The error is cleared first so that the check below concerns this text alone. Tests that
    // expect an error call the evaluator directly, since Eval would report it as a failure.
    state->SetError(EvalOK);
    GameValue result = state->Evaluate(text, nullptr, world.GetMissionNamespace());
    EXPECT_EQ(state->GetError(), EvalOK) << text;
    return result;
  }
  void Set(const char *name, const GameValue &value) { world.GetMissionNamespace()->VarSet(name, value); }
  void SetObject(const char *name, Object *object) { Set(name, CreateGameObject(object)); }
  void SetGroup(const char *name, AIGroup *group) { Set(name, GameValueExt(group)); }
  static Object *ObjectOf(const GameValue &value) { return GetValueObject(value); }
  static std::vector<Object *> Objects(const GameValue &value) {
    std::vector<Object *> out;
    // A value that is not an array gives an empty list, just as an empty array does. A test that
    // must tell them apart checks the type too, as the groupSelectedUnits one does.
    if (value.GetType() != GameArray) return out;
    for (const GameValue &item : value.GetArray()) out.push_back(GetValueObject(item));
    return out;
  }

  // Declared first, so the message functions are installed before the other members are built and
  // put back after those are destroyed.
  gamevaluetest::ArgumentMessages messages;
  banktest::FrameLines lines;
  World world;
  PlayableNetwork network;
  std::unique_ptr<GameState> state;
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  // Declared after type, so the soldiers are released before the fixture's reference to the type
  // they share.
  std::vector<Ref<Soldier>> soldiers;

private:
  World *previousWorld = nullptr;
  NetworkManager *previousNetwork = nullptr;
};

TEST_F(GroupLeaderCommandsTest, LinksLeadToTheLeadersPersonsAndTheGroup) {
  AIGroup *group = NewGroup(1);
  Soldier *leader = NewSoldier(group, 1, 1), *member = NewSoldier(group, 1, 2);
  group->SetLeader(BrainOf(leader));
  // The leader of the group and the leader of its main subgroup are set separately, so both are
  // set here before leader and formLeader are asked.
  group->GetMainSubgroup()->SelectLeader(BrainOf(leader)->GetUnit());
  Soldier *alone = NewSoldier(nullptr, 1, 0);
  Ref<EntityAI> house = new EntityAI(nullptr, type, CreateObjectId{});
  SetObject("member", member);
  SetObject("alone", alone);
  SetObject("house", house);
  SetGroup("grp", group);

  // A unit without a group is its own formation leader but has no group leader. The house has no
  // brain and yields null objects and groups rather than an error, which Eval would catch.
  EXPECT_EQ(ObjectOf(Eval("formLeader member")), leader);
  EXPECT_EQ(ObjectOf(Eval("formLeader alone")), alone);
  EXPECT_EQ(ObjectOf(Eval("formLeader house")), nullptr);
  EXPECT_EQ(ObjectOf(Eval("leader member")), leader);
  EXPECT_EQ(ObjectOf(Eval("leader grp")), leader);
  EXPECT_EQ(ObjectOf(Eval("leader grpNull")), nullptr);
  EXPECT_EQ(ObjectOf(Eval("leader alone")), nullptr);
  EXPECT_EQ(GetValueGroup(Eval("group member")), group);
  EXPECT_EQ(GetValueGroup(Eval("group house")), nullptr);
}

TEST_F(GroupLeaderCommandsTest, UnitsComeInSlotOrderSkippingEmptySlots) {
  AIGroup *group = NewGroup(0);
  // The unit for slot 3 is made before the one for slot 1, so creation order would give the
  // reverse of the expected list.
  Soldier *third = NewSoldier(group, 0, 3), *first = NewSoldier(group, 0, 1);
  // NUnits counts slots up to the highest one in use, not units: ids 1 and 3 give 3. GetUnit takes
  // the index from zero, so index 1 is the empty slot of id 2.
  ASSERT_EQ(group->NUnits(), 3);
  ASSERT_EQ(group->GetUnit(1), nullptr);
  SetGroup("grp", group);
  SetObject("third", third);
  EXPECT_EQ(Objects(Eval("units grp")), (std::vector<Object *>{first, third}));
  EXPECT_EQ(Objects(Eval("units third")), (std::vector<Object *>{first, third}));
  EXPECT_TRUE(Objects(Eval("units grpNull")).empty());
}

TEST_F(GroupLeaderCommandsTest, TheListsWalkTheFourRealSidesAndPresentUnits) {
  // The west group is made first, yet the lists below start with east, because the walk goes by
  // side number (0 before 1). The group of side 7 must appear in none of them.
  AIGroup *west = NewGroup(1), *east = NewGroup(0), *east2 = NewGroup(0), *logic = NewGroup(7);
  std::vector<Object *> present;
  Soldier *eastAlive = NewSoldier(east, 0, 1, LifeAlive);
  // The three dead states are left out of allUnits, while asleep and unconscious units still count
  // as present.
  NewSoldier(east, 0, 2, LifeDead);
  NewSoldier(east, 0, 3, LifeDeadInRespawn);
  NewSoldier(east, 0, 4, LifeDeadSwitching);
  Soldier *eastAsleep = NewSoldier(east2, 0, 1, LifeAsleep);
  Soldier *westUnconscious = NewSoldier(west, 1, 1, LifeUnconscious);
  NewSoldier(logic, 7, 1, LifeAlive);
  EXPECT_EQ(Objects(Eval("allUnits")), (std::vector<Object *>{eastAlive, eastAsleep, westUnconscious}));

  // Role index 0 is a valid role, so the command must not treat it as none. eastAlive is given no
  // role and is missing from the answer.
  BrainOf(eastAsleep)->SetPlayerRoleIndex(0);
  BrainOf(westUnconscious)->SetPlayerRoleIndex(3);
  EXPECT_EQ(Objects(Eval("playableUnits")), (std::vector<Object *>{eastAsleep, westUnconscious}));

  const GameValue groups = Eval("allGroups");
  ASSERT_EQ(groups.GetArray().Size(), 3);
  EXPECT_EQ(GetValueGroup(groups.GetArray()[0]), east);
  EXPECT_EQ(GetValueGroup(groups.GetArray()[1]), east2);
  EXPECT_EQ(GetValueGroup(groups.GetArray()[2]), west);
}

TEST_F(GroupLeaderCommandsTest, SidesAreTheTargetSidesAndTheCentres) {
  AIGroup *group = NewGroup(1);
  Soldier *soldier = NewSoldier(group, 1, 1);
  Soldier *wreck = NewSoldier(nullptr, 0, 0);
  // Full damage makes the wreck count as destroyed, and its side then reads 3 although it was set
  // to 0. A plain object and a null group both read 4.
  wreck->SetDamageValue(1.0f);
  ASSERT_TRUE(wreck->IsDestroyedAI());
  Ref<Object> house = new Object(nullptr, CreateObjectId{});
  SetObject("soldier", soldier);
  SetObject("wreck", wreck);
  SetObject("house", house);
  SetGroup("grp", group);
  EXPECT_EQ(GetValueSide(Eval("side soldier")), 1);
  EXPECT_EQ(GetValueSide(Eval("side wreck")), 3);
  EXPECT_EQ(GetValueSide(Eval("side house")), 4);
  EXPECT_EQ(GetValueSide(Eval("side grp")), 1);
  EXPECT_EQ(GetValueSide(Eval("side grpNull")), 4);
}

TEST_F(GroupLeaderCommandsTest, OnlyAnEmptyGroupIsDeleted) {
  // Held by reference so that the group can still be examined once its centre has let go of it.
  Ref<AIGroup> empty = NewGroup(1), manned = NewGroup(1);
  NewSoldier(manned, 1, 1);
  SetGroup("empty", empty);
  SetGroup("manned", manned);
  Eval("deleteGroup empty");
  EXPECT_EQ(empty->GetCenter(), nullptr);
  // Deletion has to work from both ends: the group no longer names a centre, and the centre no
  // longer finds the group by its id.
  EXPECT_EQ(world.GetCenter(1)->GetGroup(empty->ID()), nullptr);
  Eval("deleteGroup manned");
  EXPECT_EQ(manned->GetCenter(), world.GetCenter(1));
}

TEST_F(GroupLeaderCommandsTest, OnlyAUnitOfTheGroupBecomesItsLeader) {
  AIGroup *group = NewGroup(1), *other = NewGroup(1);
  Soldier *first = NewSoldier(group, 1, 1), *second = NewSoldier(group, 1, 2);
  Soldier *stranger = NewSoldier(other, 1, 1);
  group->SetLeader(BrainOf(first));
  // The first waypoint starts at a position no soldier has. A refused leader must leave it at (1,
  // 2, 3), and an accepted one moves it to his own position, (50, 0, 60).
  group->Waypoints().Resize(2);
  group->Waypoints()[0].position = Vector3P(1, 2, 3);
  second->SetPosition(Vector3P(50, 0, 60));
  stranger->SetPosition(Vector3P(-5, 0, -5));
  SetGroup("grp", group);
  SetObject("second", second);
  SetObject("stranger", stranger);

  Eval("grp selectLeader stranger");
  EXPECT_EQ(group->Leader(), BrainOf(first));
  EXPECT_EQ(group->Waypoints()[0].position, Vector3P(1, 2, 3));

  Eval("grp selectLeader second");
  EXPECT_EQ(group->Leader(), BrainOf(second));
  EXPECT_EQ(group->Waypoints()[0].position, Vector3P(50, 0, 60));
}

TEST_F(GroupLeaderCommandsTest, FleeingSetsBothCourageValues) {
  AIGroup *group = NewGroup(1);
  SetGroup("grp", group);
  Eval("grp allowFleeing 0.25");
  // Courage is one minus the fleeing value: 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(group->GetState()._courage, 0.75f);
  EXPECT_FLOAT_EQ(group->GetState()._forceCourage, 0.75f);
  // The evaluator answers nil for a nil operand first; the command itself
  // reads a nil number as 0.
  GrpAllowFleeing(state.get(), GameValueExt(group), GameValue(new GameDataNil(GameScalar)));
  // Nil read as 0 gives 1 - 0 = 1, which also shows that the call replaced the earlier 0.75.
  EXPECT_FLOAT_EQ(group->GetState()._courage, 1.0f);
  EXPECT_FLOAT_EQ(group->GetState()._forceCourage, 1.0f);
}

TEST_F(GroupLeaderCommandsTest, VehiclesSwitchableAndPlayableUnits) {
  AIGroup *group = NewGroup(1);
  Soldier *soldier = NewSoldier(group, 1, 1);
  Ref<EntityAI> house = new EntityAI(nullptr, type, CreateObjectId{});
  Ref<Transport> car = new Transport(nullptr, type, CreateObjectId{});
  SetGroup("grp", group);
  SetObject("soldier", soldier);
  SetObject("house", house);
  SetObject("car", car);

  // Only a transport is accepted, so the house is ignored without an error. Adding the car twice
  // must leave a single entry.
  Eval("grp addVehicle house");
  EXPECT_EQ(group->Vehicles().Size(), 0);
  Eval("grp addVehicle car");
  Eval("grp addVehicle car");
  ASSERT_EQ(group->Vehicles().Size(), 1);
  EXPECT_EQ(group->Vehicles()[0].GetLink(), car.GetRef());

  Eval("addSwitchableUnit soldier");
  Eval("addSwitchableUnit soldier");
  ASSERT_EQ(world.SwitchableUnits().Size(), 1);
  EXPECT_EQ(world.SwitchableUnits()[0].GetRef(), BrainOf(soldier));
  // One removal is enough to empty the list, because the repeated add made no second entry.
  Eval("removeSwitchableUnit soldier");
  EXPECT_EQ(world.SwitchableUnits().Size(), 0);

  // Not a person: nothing is asked; a person is.
  Eval("setPlayable soldier");
  EXPECT_TRUE(network.asked.empty());
  Ref<Person> man = new Person(nullptr, type, CreateObjectId{});
  SetObject("man", man);
  Eval("setPlayable man");
  EXPECT_EQ(network.asked, std::vector<Person *>{man.GetRef()});
}

// Adds what createGroup needs beyond the base fixture: name tables, which set the limit of groups
// a side, and a script context, whose script name, file and line appear in the logged text.
class CreateGroupTest : public GroupLeaderCommandsTest {
protected:
  void SetUp() override {
    GroupLeaderCommandsTest::SetUp();
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(GroupNamesConfig, std::strlen(GroupNamesConfig), "config.cpp"), LSOK);
    AIGroup::InitNameTables(Pars().FindEntry("CfgWorlds"));
    // The (n/6) texts and the refusal of a seventh group depend on this count, so setup stops here
    // if the tables came out differently.
    ASSERT_EQ(AIGroup::GetNameCount(), 6);
    context._lastInstruction._sourceFile = "init.zxs";
    context._lastInstruction._sourceLine = 12;
    context._scriptName = "setup";
    // Create calls the command function directly instead of evaluating text, so the context has to
    // be attached by hand.
    state->_context = &context;
  }
  void TearDown() override {
    // Undone in reverse: the context is detached while the evaluator still exists, and the name
    // tables are emptied before the configuration they were read from is cleared.
    state->_context = nullptr;
    AIGroup::InitNameTables(ParamEntryPtr());
    Pars().Clear();
    GroupLeaderCommandsTest::TearDown();
  }
  AIGroup *Create(int side) {
    // Cleared before each call, so the log holds just what the latest creation wrote, even after a
    // loop of them.
    lines.lines.clear();
    return GetValueGroup(GroupCreate(state.get(), CreateGameSide(side)));
  }
  VMContext context{false};
};

TEST_F(CreateGroupTest, ANewGroupTakesTheNextIdOneWaypointAndAMission) {
  AICenter *west = world.GetCenter(1);
  // This group takes id 1, so the created one gets id 2 and the log shows (2/6), counting the new
  // group.
  NewGroup(1);
  AIGroup *group = Create(1);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetCenter(), west);
  EXPECT_EQ(group->ID(), 2);
  ASSERT_EQ(group->Waypoints().Size(), 1);
  EXPECT_EQ(group->Waypoints()[0].position, Vector3P(0, 0, 0));
  EXPECT_EQ(lines.lines, std::vector<std::string>{
                             "log: createGroup: (2/6) side: WEST, setup, file=\"init.zxs\", line: 12"});
  // A centre without a network id registers nothing.
  EXPECT_TRUE(network.calls.empty());
}

TEST_F(CreateGroupTest, ANetworkedCentreRegistersTheGroupAndItsSubgroup) {
  NetworkId id;
  // Setting the creator is enough here for the centre to count as networked; the rest of the id
  // keeps its default.
  id.creator = 2;
  world.GetCenter(1)->SetNetworkId(id);
  AIGroup *group = Create(1);
  ASSERT_NE(group, nullptr);
  NetworkObject *subgroup = group->GetMainSubgroup();
  ASSERT_NE(subgroup, nullptr);
  // The order is part of the check: both objects are created before either is updated, and the
  // group comes first in creation but last in updating.
  const std::vector<std::pair<std::string, NetworkObject *>> expected = {
      {"create", group}, {"create", subgroup}, {"update", subgroup}, {"update", group}};
  EXPECT_EQ(network.calls, expected);
}

TEST_F(CreateGroupTest, NoGroupBeyondTheNamesWithoutACentreOrWithARefusedId) {
  for (int i = 0; i < 6; ++i) ASSERT_NE(Create(0), nullptr);
  EXPECT_EQ(Create(0), nullptr);
  // The log shows the number the group would have had, 7 of 6, while the centre stays at six
  // groups.
  EXPECT_EQ(world.GetCenter(0)->CountGroups(), 6);
  EXPECT_EQ(lines.lines, std::vector<std::string>{
                             "log: createGroup: (7/6) side: EAST, setup, file=\"init.zxs\", line: 12"});

  // With no centre for the side there is nothing to count, so the log shows -1 in place of the
  // number.
  EXPECT_EQ(Create(5), nullptr);
  EXPECT_EQ(lines.lines, std::vector<std::string>{
                             "log: createGroup: (-1/6) side: ENEMY, setup, file=\"init.zxs\", line: 12"});

  // A group already at the highest id: the next id is refused.
  NetworkId id;
  id.creator = 2;
  AICenter *west = world.GetCenter(1);
  west->SetNetworkId(id);
  Ref<AIGroup> last = new AIGroup(true);
  ASSERT_TRUE(west->AddGroup(last, AICenter::MaxGroupId));
  EXPECT_EQ(Create(1), nullptr);
  EXPECT_EQ(west->CountGroups(), 1);
  // The centre is networked, so an empty log proves that the refusal came before anything was
  // registered.
  EXPECT_TRUE(network.calls.empty());
}

TEST_F(GroupLeaderCommandsTest, SelectingThePlayerMovesTheCameraAndTheStatisticsByMode) {
  AIGroup *group = NewGroup(2);
  Soldier *soldier = NewSoldier(group, 2, 1);
  AIUnit *unit = BrainOf(soldier)->GetUnit();
  unit->SetRank(RankMajor);
  unit->SetExperience(250);
  SetObject("soldier", soldier);
  // The player side and the statistics are globals that outlive the fixture, so they are saved
  // here and restored at the end of the test.
  const int32_t previousSide = GPlayerSide;
  const AIUnitHeader previousInfo = GStats._campaign._playerInfo;
  // Mode 2 changes only the camera target and the player side. Modes 0 and 1 also take the soldier
  // as player, and only mode 0 copies the unit's own rank and experience (major, 250); mode 1
  // keeps the private with 5 set before the call.
  const struct {
    int mode, cameraType;
    bool takesPlayer;
    Rank rank;
    float experience;
  } cases[] = {
      {1, 0, true, RankPrivate, 5},
      {2, 2, false, RankPrivate, 5},
      {0, 0, true, RankMajor, 250},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    world.SetMode(c.mode);
    // Each case starts from values the command should replace: camera type 2, no player and side
    // 4. A camera type still at 2 afterwards, as in mode 2, therefore means it was left alone.
    world.SwitchCameraTo(nullptr, 2, false);
    world.SetPlayerManual(false);
    world.SetPlayerOn(nullptr);
    world.SetRealPlayer(nullptr);
    GStats.SelectPlayer(nullptr, RankPrivate, 5);
    GPlayerSide = 4;
    Eval("selectPlayer soldier");
    EXPECT_EQ(world.GetCameraOn(), soldier);
    EXPECT_EQ(world.GetCameraType(), c.cameraType);
    EXPECT_EQ(GPlayerSide, 2);
    EXPECT_EQ(world.IsPlayerManual(), c.takesPlayer);
    EXPECT_EQ(world.GetPlayerOn(), c.takesPlayer ? soldier : nullptr);
    EXPECT_EQ(world.GetRealPlayer(), c.takesPlayer ? soldier : nullptr);
    EXPECT_EQ(GStats._campaign._playerInfo.unit.GetLink(), c.takesPlayer ? unit : nullptr);
    EXPECT_EQ(GStats._campaign._playerInfo.rank, c.rank);
    EXPECT_EQ(GStats._campaign._playerInfo.experience, c.experience);
  }
  // Not an AI entity: nothing.
  world.SetPlayerOn(nullptr);
  Ref<Object> house = new Object(nullptr, CreateObjectId{});
  SetObject("house", house);
  Eval("selectPlayer house");
  EXPECT_EQ(world.GetPlayerOn(), nullptr);
  GPlayerSide = previousSide;
  GStats._campaign._playerInfo = previousInfo;
  world.SwitchCameraTo(nullptr, 0, false);
}

TEST_F(GroupLeaderCommandsTest, GroupSelectUnitSelectsOnlyUnitsOfTheGroup) {
  Ref<InGameUI> ui = new InGameUI();
  world.SetInGameUI(ui);
  AIGroup *group = NewGroup(1), *other = NewGroup(1);
  Soldier *leader = NewSoldier(group, 1, 1), *member = NewSoldier(group, 1, 2);
  Soldier *stranger = NewSoldier(other, 1, 1);
  SetObject("leader", leader);
  SetObject("member", member);
  SetObject("stranger", stranger);
  AIBrain *brain = BrainOf(member);

  Eval("leader groupSelectUnit [member, true]");
  EXPECT_TRUE(ui->IsSelected(brain));
  Eval("leader groupSelectUnit [member, false]");
  EXPECT_FALSE(ui->IsSelected(brain));
  // The bool may be left out and then counts as true. The member was unselected just before, so
  // the selection seen here comes from this call.
  Eval("leader groupSelectUnit [member]");
  EXPECT_TRUE(ui->IsSelected(brain));
  // The false is not applied when a third element is present: the member stays selected from the
  // previous call.
  Eval("leader groupSelectUnit [member, false, true]");
  EXPECT_TRUE(ui->IsSelected(brain)) << "three elements select nothing";
  Eval("leader groupSelectUnit [stranger, true]");
  EXPECT_FALSE(ui->IsSelected(BrainOf(stranger)));

  // A second element that is not a bool: TYPE, and the default selects.
  Eval("leader groupSelectUnit [member, false]");
  state->SetError(EvalOK);
  // The evaluator is called directly because an error is expected. The command reports the wrong
  // type and still selects the member.
  state->Evaluate("leader groupSelectUnit [member, 1]", nullptr, world.GetMissionNamespace());
  EXPECT_EQ(state->GetError(), EvalType);
  EXPECT_TRUE(ui->IsSelected(brain));
  // An empty array: TYPE (expected GROUP, found ANY).
  state->SetError(EvalOK);
  state->Evaluate("leader groupSelectUnit []", nullptr, world.GetMissionNamespace());
  EXPECT_EQ(state->GetError(), EvalType);
  world.SetInGameUI(nullptr);
}

TEST_F(GroupLeaderCommandsTest, FinishingAHealClearsTheMarksAndRestoresAnUnconsciousLeader) {
  const struct {
    int mode;
    float woundLevel;
    bool wasUnconsciousLeader, markCleared, leads;
    // The rows show two independent decisions. The wounded mark goes at a wound of 0.01 but stays
    // at 0.02, whoever leads. Leadership returns only to a former unconscious leader, even at a
    // wound of 0.5, and is sent over the network in mode 0 but not in mode 1.
    size_t networkCalls;
  } cases[] = {
      {1, 0.01f, false, true, false, 0},
      {1, 0.02f, false, false, false, 0},
      {0, 0.5f, true, false, true, 2},
      {1, 0.0f, true, true, true, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.woundLevel);
    world.SetMode(c.mode);
    network.calls.clear();
    // A new group for each case keeps marks, leaders and queued answers from carrying over.
    AIGroup *group = NewGroup(1);
    Soldier *other = NewSoldier(group, 1, 1), *wounded = NewSoldier(group, 1, 2), *medic = NewSoldier(group, 1, 3);
    group->SetLeader(BrainOf(other));
    AIUnit *unit = BrainOf(wounded)->GetUnit();
    unit->SetHealer(BrainOf(medic)->GetUnit());
    group->SetWounded(unit, true);
    if (c.wasUnconsciousLeader) group->SetUnconsciousLeader(unit);
    wounded->woundLevel = c.woundLevel;
    SetObject("wounded", wounded);
    SetObject("medic", medic);
    Eval("AISFinishHeal [wounded, medic, true]");
    // The healer link is dropped in each case, even when the wound is still too high for the mark
    // to be cleared.
    EXPECT_EQ(unit->GetHealer(), nullptr);
    EXPECT_EQ(group->IsWounded(unit), !c.markCleared);
    EXPECT_EQ(group->Leader(), c.leads ? static_cast<AIBrain *>(unit) : BrainOf(other));
    EXPECT_EQ(group->GetUnconsciousLeader(), nullptr);
    EXPECT_EQ(network.calls.size(), c.networkCalls);
    if (c.networkCalls == 2) {
      // The unconscious leader is cleared before the new leader is announced.
      EXPECT_EQ(network.calls[0].first, "unconscious none");
      EXPECT_EQ(network.calls[1].first, "leader");
    }
    EXPECT_EQ(answertest::QueuedAnswers(group, unit), c.leads ? std::vector<int>{9} : std::vector<int>{});
  }
}

TEST_F(GroupLeaderCommandsTest, AShortOrMistypedHealArrayDoesNothing) {
  AIGroup *group = NewGroup(1);
  Soldier *wounded = NewSoldier(group, 1, 1), *medic = NewSoldier(group, 1, 2);
  AIUnit *unit = BrainOf(wounded)->GetUnit();
  unit->SetHealer(BrainOf(medic)->GetUnit());
  SetObject("wounded", wounded);
  SetObject("medic", medic);
  // One array is too short, one has a number in place of the bool, and one has a number in place
  // of the medic. Eval also requires that no error is raised, so these are ignored silently, and
  // the healer that a valid call would clear must remain.
  for (const char *text : {"AISFinishHeal [wounded, medic]", "AISFinishHeal [wounded, medic, 1]",
                           "AISFinishHeal [wounded, 2, true]"}) {
    SCOPED_TRACE(text);
    Eval(text);
    EXPECT_NE(unit->GetHealer(), nullptr);
  }
}

TEST_F(GroupLeaderCommandsTest, SelectedUnitsOfTheUnitsGroupInSelectionOrder) {
  AIGroup *group = NewGroup(1), *other = NewGroup(1);
  Soldier *a = NewSoldier(group, 1, 1), *b = NewSoldier(group, 1, 2), *c = NewSoldier(other, 1, 1);
  Soldier *d = NewSoldier(group, 1, 3);
  Ref<InGameUI> ui = new InGameUI();
  world.SetInGameUI(ui);
  // The selection mixes two groups. Asking through d, who is not selected himself, must give only
  // a and b, since the operand merely names the group.
  for (Soldier *selected : {a, c, b}) ui->SelectUnit(BrainOf(selected));
  Ref<EntityAI> house = new EntityAI(nullptr, type, CreateObjectId{});
  SetObject("d", d);
  SetObject("c", c);
  SetObject("house", house);
  EXPECT_EQ(Objects(Eval("groupSelectedUnits d")), (std::vector<Object *>{a, b}));
  Soldier *e = NewSoldier(other, 1, 2);
  SetObject("e", e);
  // With c unselected nobody of e's group is selected. That gives an empty array, whereas an
  // operand without a unit gives nil.
  ui->UnselectUnit(BrainOf(c));
  const GameValue none = Eval("groupSelectedUnits e");
  EXPECT_EQ(none.GetType(), GameArray);
  EXPECT_EQ(none.GetArray().Size(), 0);
  for (const char *text : {"groupSelectedUnits house", "groupSelectedUnits objNull"}) {
    const GameValue nil = Eval(text);
    // Nil may be a value with no data at all, so that is tested before IsNil is asked.
    EXPECT_TRUE(!nil.GetData() || nil.IsNil()) << text;
  }
  world.SetInGameUI(nullptr);
}

} // namespace groupcommandstest

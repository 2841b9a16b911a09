// Subgroups and their command stacks over a world double: the value names,
// commands and their archive form, the stack and its machines, the
// automatic drops, units and leaders, answers, references and saves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

using SubgroupTestWorld = worldtest::ObjectFindingWorld<>;

// Handing the archive this function ties it to the game time that the tests set by hand, so a time
// saved and loaded without moving the clock comes back equal.
int32_t SubgroupTestClock() { return Glob().time; }

// Each test starts with a world that has one west center, one group in it and that group's main
// subgroup, which has no units yet. The helpers add units, tanks and subgroups, and the fixture
// keeps references to the units and entities so that plain pointers to them stay usable through
// the test.
class AISubgroupTest : public ::testing::Test {
public:
  AISubgroupTest() : _previousWorld(GWorld) {
    GWorld = &world;
    // The clock starts well above zero, which leaves room to set times in the past as well as in
    // the future.
    Glob().time = 100000;
    SetArchiveClock(&SubgroupTestClock);
    // The type is built from an empty config entry, so it supplies no values of its own. The
    // formation test relies on this for the default spacing.
    type = new EntityAITypePlain(ParamEntryPtr());
    center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    group = new AIGroup;
    // The group's id 5 is what the reference test later looks for as idGroup=5.
    EXPECT_TRUE(center->AddGroup(group, 5));
    mainSubgroup = new AISubgroup;
    group->SetMainSubgroup(mainSubgroup);
  }
  ~AISubgroupTest() override {
    // The references are dropped here and not left to the member destructors, because those run
    // after this body, when GWorld already points to the previous world. Anything freed by these
    // lines still sees the world it was made in.
    group = nullptr;
    mainSubgroup = nullptr;
    world.SetCenter(TWest, nullptr);
    center = nullptr;
    units.clear();
    entities.clear();
    type = nullptr;
    SetArchiveClock(nullptr);
    GWorld = _previousWorld;
    Glob().time = 0;
  }
  // A unit of the group on foot, with its person listed in the world.
  AIUnit *NewUnit(Rank rank = RankPrivate, float experience = 0.0f) {
    Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
    // Persons and tanks draw their ids from the same list, so ids start at 1 and never repeat
    // within a test: a person, a tank and another person get 1, 2 and 3.
    person->SetVehicleId(int32_t(entities.size()) + 1);
    entities.push_back(person.GetRef());
    world.objects.push_back(person);
    Ref<AIUnit> unit = new AIUnit(person);
    // The unit knows its person from the constructor, but the way back from the person has to be
    // set by hand.
    person->SetUnit(unit);
    unit->SetRank(rank);
    unit->SetExperience(experience);
    // This reference keeps the returned pointer valid even after a test has removed the unit from
    // its group.
    units.push_back(unit);
    // The unit joins only the group here. Which subgroup it belongs to is up to the test, through
    // AddUnit of that subgroup.
    group->AddUnit(unit);
    return unit;
  }
  EntityAIFull *NewTank() {
    Ref<EntityAIFull> tank = new EntityAIFull(nullptr, type, CreateObjectId{});
    tank->SetVehicleId(int32_t(entities.size()) + 1);
    entities.push_back(tank.GetRef());
    world.objects.push_back(tank);
    return tank;
  }
  // The fixture keeps no reference of its own, so a test that takes the subgroup out of the group
  // again must hold it in a Ref, or the returned pointer may dangle.
  AISubgroup *NewSubgroup() {
    Ref<AISubgroup> subgroup = new AISubgroup;
    group->AddSubgroup(subgroup);
    return subgroup;
  }
  // Members that are not passed keep the defaults of a new command, among them the id -1 and the
  // earliest possible time.
  static Command MakeCommand(int message, int context = Command::CtxUndefined, EntityAI *target = nullptr) {
    Command command;
    command._message = message;
    command._context = context;
    command._target = target;
    return command;
  }
  // The kinds and contexts of the stack, bottom first.
  static std::vector<std::pair<int, int>> StackOf(const AISubgroup &subgroup) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < subgroup.StackSize(); ++i) out.push_back({subgroup.GetTask(i)->_message, subgroup.GetTask(i)->_context});
    return out;
  }
  // Version 10 is also the one that the handwritten texts below declare, so saved and typed
  // archives are read alike.
  static std::string SaveObject(SerializeClass &object, int32_t version = 10) {
    ParamArchiveSave ar(version);
    EXPECT_EQ(object.Serialize(ar), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out));
    return std::string(out.Data(), out.DataSize());
  }
  // Both passes of a load into the object.
  static LSError LoadObject(const std::string &text, SerializeClass &object) {
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    EXPECT_TRUE(ar.IsLoaded()) << text;
    // An error in the first pass is returned at once, since a second pass over a half-read object
    // would hide it. Otherwise the result of the second pass counts.
    if (LSError result = object.Serialize(ar); result != LSOK) return result;
    ar.SetPass(2);
    return object.Serialize(ar);
  }

  SubgroupTestWorld world;
  Ref<EntityAIType> type;
  Ref<AICenter> center;
  Ref<AIGroup> group;
  Ref<AISubgroup> mainSubgroup;
  std::vector<Ref<Object>> entities;
  std::vector<Ref<AIUnit>> units;

private:
  World *_previousWorld;
};

// A command machine that records its calls, for the order of leaving and
// entering.
std::vector<std::string> &SubgroupMachineLog() {
  // The log is one static list for all machines and tests, so whoever reads it must clear it
  // first.
  static std::vector<std::string> log;
  return log;
}

// Its single state has no functions of its own, so the only traces it leaves are those of the
// enter and exit hooks.
class RecordingCommandMachine : public FSMCoded {
public:
  static void Record(const char *what, void *context) {
    // The hooks are plain function pointers, so the subgroup's context arrives untyped and is cast
    // back. The command's id identifies the entry; -1 stands for a missing context or task.
    auto *ctx = static_cast<AISubgroupContext *>(context);
    SubgroupMachineLog().push_back(std::string(what) + " " + std::to_string(ctx && ctx->_task ? ctx->_task->_id : -1));
  }
  static void OnEnter(void *context) { Record("enter", context); }
  static void OnExit(void *context) { Record("exit", context); }
  static constexpr StateInfo States[] = {{"Recording", nullptr, nullptr}};
  // The position in this table gives a function its role: entering comes first, leaving second.
  // Swapping them would turn the expected log around.
  static constexpr StateFunction Special[] = {OnEnter, OnExit};
  RecordingCommandMachine() : FSMCoded(States, 1, Special, 2) {}
  // The command is not looked at, but the parameter is needed to match what RegisterCommandFSM
  // accepts.
  static std::unique_ptr<FSM> Make(Command &) { return std::make_unique<RecordingCommandMachine>(); }
};

TEST(AIGroupValueNames, RanksFormationsAndFireDisciplines) {
  EXPECT_EQ(GetEnumValue(RankArchiveNames, "LIEUTNANT"), RankLieutenant);
  // Two spellings load as the same rank, but only this one is written, as the next check shows. An
  // archive with the other spelling therefore changes it when saved again.
  EXPECT_EQ(GetEnumValue(RankArchiveNames, "LIEUTENANT"), RankLieutenant);
  EXPECT_STREQ(GetEnumName(RankArchiveNames, RankLieutenant).Data(), "LIEUTENANT");
  EXPECT_EQ(GetEnumValue(SemaphoreNames, "NO CHANGE"), -1);
  EXPECT_EQ(GetEnumValue(FormationNames, "STAG COLUMN"), AI::FormStaggeredColumn);
  EXPECT_STREQ(GetEnumName(Command::MessageNames, Command::AttackAndFire).Data(), "ATTACK AND FIRE");
  EXPECT_STREQ(GetEnumName(Command::ContextNames, Command::CtxUIJoin).Data(), "UIJOIN");
}

TEST_F(AISubgroupTest, NewCommandAndItsArchiveForm) {
  const Command fresh;
  EXPECT_EQ(fresh._message, Command::NoCommand);
  // -1 marks the parameter and the id as not set, since 0 could be a real value.
  EXPECT_EQ(fresh._intParam, -1);
  EXPECT_EQ(fresh._id, -1);
  EXPECT_EQ(fresh._time.Ms(), Time::EarliestMs);
  EXPECT_EQ(fresh.GetNetworkId(), NetworkId());
  EXPECT_TRUE(fresh.IsLocal());

  AIUnit *unit = NewUnit();
  mainSubgroup->AddUnit(unit);
  EntityAIFull *tank = NewTank();
  Command command = MakeCommand(Command::GetIn, Command::CtxAuto, tank);
  command._discretion = Command::Minor;
  command._destination = Vector3P(1, 2, 3);
  command._direction = Vector3P(0, 0, 1);
  // The clock does not move between saving and loading, so the loaded time must equal this one
  // exactly.
  command._time = Time(Glob().time + 2500);
  command._joinToSubgroup = mainSubgroup.GetRef();
  command._action = new ActionBasic(ATHeal, tank);
  command._intParam = 4;
  command._strParam = "ahead";
  command._precision = 2.5f;
  command._id = 9;
  const std::string text = SaveObject(command);
  // Kinds, contexts and discretions are written by name, while the target and the subgroup to join
  // are written as nested classes that refer to the object.
  for (const char *key : {"message=\"GET IN\";", "context=\"AUTO\";", "discretion=\"MINOR\";", "class JoinTo",
                          "class Target", "strParam=\"ahead\";"})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;

  Command loaded;
  ASSERT_EQ(LoadObject(text, loaded), LSOK) << text;
  EXPECT_EQ(loaded._message, command._message);
  // The pointers are compared, so the load has to find the existing tank in the world and may not
  // build a new one. The same holds for the subgroup to join.
  EXPECT_EQ(loaded._target.GetLink(), tank);
  EXPECT_EQ(loaded._destination, command._destination);
  EXPECT_EQ(loaded._direction, command._direction);
  EXPECT_EQ(loaded._time, command._time);
  EXPECT_EQ(loaded._joinToSubgroup.GetLink(), mainSubgroup.GetRef());
  ASSERT_TRUE(loaded._action);
  EXPECT_EQ(loaded._action->GetType(), ATHeal);
  EXPECT_EQ(loaded._intParam, 4);
  EXPECT_STREQ(loaded._strParam.Data(), "ahead");
  EXPECT_EQ(loaded._discretion, Command::Minor);
  EXPECT_EQ(loaded._context, Command::CtxAuto);
  EXPECT_EQ(loaded._precision, 2.5f);
  EXPECT_EQ(loaded._id, 9);

  // A copy holds every member.
  const Command copy(command);
  EXPECT_EQ(copy._target.GetLink(), tank);
  // The copy points to the same action object; the action is not duplicated.
  EXPECT_EQ(copy._action.GetRef(), command._action.GetRef());
  EXPECT_EQ(copy._id, 9);
}

TEST_F(AISubgroupTest, CommandValuesOutsideTheirTablesLoadAsZero) {
  struct Case {
    const char *text;
    // A pointer to member lets a single loop check three different fields of the command.
    int Command::*member;
    const char *key;
  };
  const Case cases[] = {{"message=\"JUMP\";", &Command::_message, "message"},
                        {"context=\"SOMETIMES\";", &Command::_context, "context"},
                        {"discretion=\"WILD\";", &Command::_discretion, "discretion"}};
  for (const Case &c : cases) {
    // The capture is made anew for each case, so a message from an earlier case cannot satisfy a
    // later check.
    DebugCapture log;
    Command command;
    // A name the table does not know is no load error: the result stays LSOK, the field becomes 0
    // and a message names the key.
    ASSERT_EQ(LoadObject(std::string("version=10;\r\n") + c.text + "\r\n", command), LSOK) << c.text;
    EXPECT_EQ(command.*c.member, 0) << c.text;
    EXPECT_TRUE(log.Has(std::string(c.key) + ": Value")) << log.Text();
  }
}

TEST_F(AISubgroupTest, ReceivedCommandsAreCopiesAndKindZeroIsNeverPushed) {
  EXPECT_EQ(mainSubgroup->GetCommand(), nullptr);
  Command command = MakeCommand(Command::Move);
  command._destination = Vector3P(10, 0, 10);
  mainSubgroup->ReceiveCommand(command);
  // Changing the sender's command after it was received must not reach the stack. If the stack
  // kept a reference, it would now show 99.
  command._destination = Vector3P(99, 0, 99);
  ASSERT_NE(mainSubgroup->GetCommand(), nullptr);
  EXPECT_EQ(mainSubgroup->GetCommand()->_destination, Vector3P(10, 0, 10));
  // A command without a kind is ignored silently, and the stack keeps its single entry.
  mainSubgroup->ReceiveCommand(MakeCommand(Command::NoCommand));
  EXPECT_EQ(mainSubgroup->StackSize(), 1);
}

TEST_F(AISubgroupTest, TimedCommandsEndAndOthersStay) {
  const int32_t now = Glob().time;
  Command wait = MakeCommand(Command::Wait);
  wait._time = Time(now + 1000);
  mainSubgroup->ReceiveCommand(wait);
  // Halfway through the 1000 ms the command stays and Think returns false. At 1001 ms the time has
  // passed, Think returns true and the entry is gone.
  Glob().time = now + 500;
  EXPECT_FALSE(mainSubgroup->Think());
  EXPECT_EQ(mainSubgroup->StackSize(), 1);
  Glob().time = now + 1001;
  EXPECT_TRUE(mainSubgroup->Think());
  EXPECT_EQ(mainSubgroup->StackSize(), 0);

  // No end time was set on this command, so 100 steps of a second each must not end it, although
  // its default time lies far in the past.
  mainSubgroup->ReceiveCommand(MakeCommand(Command::Hide));
  for (int step = 0; step < 100; ++step) {
    Glob().time += 1000;
    EXPECT_FALSE(mainSubgroup->Think());
  }
  EXPECT_EQ(mainSubgroup->StackSize(), 1);
  // A subgroup owned by another machine does not think.
  mainSubgroup->SetLocal(false);
  // The time is already over, so a local subgroup would drop this command on its first Think. Here
  // it stays on top of the Hide, which makes two entries.
  wait._time = Time(Glob().time - 1);
  mainSubgroup->ReceiveCommand(wait);
  EXPECT_FALSE(mainSubgroup->Think());
  EXPECT_EQ(mainSubgroup->StackSize(), 2);
}

TEST_F(AISubgroupTest, AFinishedCommandReturnsTheUnitsToTheirSubgroup) {
  AIUnit *leader = NewUnit(RankSergeant);
  AIUnit *medic = NewUnit(), *other = NewUnit();
  mainSubgroup->AddUnit(leader);
  mainSubgroup->SelectLeader(leader);
  // The Ref is needed because the group lets go of this subgroup during the test, and it is still
  // examined afterwards.
  Ref<AISubgroup> detached = NewSubgroup();
  detached->AddUnit(medic);
  detached->AddUnit(other);
  detached->SelectLeader();
  Command heal = MakeCommand(Command::Heal, Command::CtxAuto);
  heal._time = Time(Glob().time + 10);
  // This link names the subgroup that takes the units once the command is over.
  heal._joinToSubgroup = mainSubgroup.GetRef();
  detached->ReceiveCommand(heal);
  EXPECT_EQ(group->NSubgroups(), 2);
  Glob().time += 20;
  // Ending the command moves both units to the end of the main subgroup in their old order, behind
  // its leader, who keeps the lead. The emptied subgroup then leaves the group and no longer has
  // one.
  EXPECT_TRUE(detached->Think());
  EXPECT_EQ(mainSubgroup->NUnits(), 3);
  EXPECT_EQ(mainSubgroup->GetUnit(1), medic);
  EXPECT_EQ(mainSubgroup->GetUnit(2), other);
  EXPECT_EQ(medic->GetSubgroup(), mainSubgroup.GetRef());
  EXPECT_EQ(mainSubgroup->Leader(), leader);
  EXPECT_EQ(detached->NUnits(), 0);
  EXPECT_EQ(group->FindSubgroup(detached), -1);
  EXPECT_EQ(detached->GetGroup(), nullptr);
}

TEST_F(AISubgroupTest, AutomaticDropsKeepOrdersOfOtherContexts) {
  using C = Command;
  for (auto [message, context] : {std::pair{C::GetIn, C::CtxAuto}, {C::Move, C::CtxUI}, {C::GetIn, C::CtxUI},
                                  {C::GetIn, C::CtxAutoSilent}})
    mainSubgroup->ReceiveCommand(MakeCommand(message, context));
  // Kind and context must both match. The two automatic GetIn orders go, the silent one included,
  // while the Move and the GetIn given through the UI keep their order.
  mainSubgroup->DropAutoGetIn();
  EXPECT_EQ(StackOf(*mainSubgroup), (std::vector<std::pair<int, int>>{{C::Move, C::CtxUI}, {C::GetIn, C::CtxUI}}));

  EntityAIFull *t = NewTank(), *u = NewTank();
  // Five entries, bottom first: an automatic attack on each tank, an automatic Hide, an attack
  // from the mission and a Hide from the UI. Both subgroups get the same stack, so the two calls
  // below differ only in their argument.
  auto fill = [&](AISubgroup &subgroup) {
    subgroup.ReceiveCommand(MakeCommand(C::Attack, C::CtxAuto, t));
    subgroup.ReceiveCommand(MakeCommand(C::Attack, C::CtxAuto, u));
    subgroup.ReceiveCommand(MakeCommand(C::Hide, C::CtxAuto));
    subgroup.ReceiveCommand(MakeCommand(C::AttackAndFire, C::CtxMission, u));
    subgroup.ReceiveCommand(MakeCommand(C::Hide, C::CtxUI));
  };
  Ref<AISubgroup> aimed = NewSubgroup(), unaimed = NewSubgroup();
  fill(*aimed);
  fill(*unaimed);
  // The argument is the target to spare, not the one to drop. The automatic attack on the other
  // tank and the automatic Hide go, and three of the five entries are left.
  aimed->DropAutoAttacks(t);
  EXPECT_EQ(StackOf(*aimed), (std::vector<std::pair<int, int>>{
                                 {C::Attack, C::CtxAuto}, {C::AttackAndFire, C::CtxMission}, {C::Hide, C::CtxUI}}));
  EXPECT_EQ(aimed->GetTask(0)->_target.GetLink(), t);
  // With no target to spare, every automatic attack and the automatic Hide go, and only the
  // mission's and the UI's orders remain.
  unaimed->DropAutoAttacks(nullptr);
  EXPECT_EQ(StackOf(*unaimed),
            (std::vector<std::pair<int, int>>{{C::AttackAndFire, C::CtxMission}, {C::Hide, C::CtxUI}}));
  // The result points to the entry on the stack itself, at index 1, and is no copy.
  EXPECT_EQ(unaimed->FindCommandOfContext(C::CtxUI), unaimed->GetTask(1));
}

TEST_F(AISubgroupTest, RemovingTheTopLeavesItAndEntersTheNewTop) {
  // The machine has to be registered before the first command arrives, because receiving a Stop
  // already creates and enters its machine.
  RegisterCommandFSM(Command::Stop, &RecordingCommandMachine::Make);
  SubgroupMachineLog().clear();
  Command first = MakeCommand(Command::Stop), second = MakeCommand(Command::Stop), third = MakeCommand(Command::Stop);
  first._id = 1;
  second._id = 2;
  third._id = 3;
  mainSubgroup->ReceiveCommand(first);
  mainSubgroup->ReceiveCommand(second);
  mainSubgroup->ReceiveCommand(third);
  // A new command first leaves the machine of the old top and then enters its own. Three pushes
  // therefore give five lines, the first one having nothing to leave.
  EXPECT_EQ(SubgroupMachineLog(), (std::vector<std::string>{"enter 1", "exit 1", "enter 2", "exit 2", "enter 3"}));
  SubgroupMachineLog().clear();
  // A lower entry is only deleted; the top is left and the new top entered.
  mainSubgroup->DeleteCommand(mainSubgroup->GetTask(0));
  EXPECT_TRUE(SubgroupMachineLog().empty());
  mainSubgroup->DeleteCommand(mainSubgroup->GetCommand());
  // With entry 1 already deleted, removing 3 uncovers 2, which is entered again although it was
  // left earlier. A machine must therefore cope with being entered more than once.
  EXPECT_EQ(SubgroupMachineLog(), (std::vector<std::string>{"exit 3", "enter 2"}));
  EXPECT_EQ(mainSubgroup->GetCommand()->_id, 2);
  // The registry outlives the test, so the entry is taken out again; otherwise a Stop in a later
  // test would still write to the log.
  RegisterCommandFSM(Command::Stop, nullptr);
}

// A move sends the subgroup's leader to the destination, even one who
// arrived for the order before, and ends once he has arrived; saved games
// make its machine again by its name.
TEST_F(AISubgroupTest, AMoveSendsTheLeaderAndEndsWhenHeHasArrived) {
  AIUnit *leader = NewUnit();
  mainSubgroup->AddUnit(leader);
  mainSubgroup->SelectLeader(leader);
  // BrainOK is also the state of a unit that has arrived. If receiving the move did not replace it
  // with BrainWait, the first Think would take the new order for finished.
  leader->SetState(BrainOK);
  Command move = MakeCommand(Command::Move, Command::CtxMission);
  move._destination = Vector3P(100, 0, 200);
  move._precision = 5;
  mainSubgroup->ReceiveCommand(move);
  bool forced = false;
  // All of this holds right after the command was received, before any Think, so it is the work of
  // entering the machine.
  EXPECT_TRUE(leader->GetExpectedDestination(forced) == move._destination);
  EXPECT_TRUE(forced);
  EXPECT_EQ(leader->GetWantedPrecision(), 5.0f);
  EXPECT_EQ(leader->GetPlanningMode(), LeaderPlanned);
  EXPECT_TRUE(leader->HasDestination());
  EXPECT_EQ(leader->GetState(), BrainWait);
  ASSERT_NE(mainSubgroup->GetTaskFSM(0)->GetTypeInfo(), nullptr);
  EXPECT_STREQ(mainSubgroup->GetTaskFSM(0)->GetTypeInfo()->GetName().Data(), "SubgroupMove");

  // In none of these states has the leader arrived, so the move has to stay on the stack.
  for (int state : {BrainWait, BrainPlanning, BrainBusy}) {
    leader->SetState(state);
    EXPECT_FALSE(mainSubgroup->Think()) << state;
    EXPECT_EQ(mainSubgroup->StackSize(), 1) << state;
  }
  // The arrival is simulated by setting the state. Think then ends the command and also takes the
  // destination away from the leader.
  leader->SetState(BrainOK);
  EXPECT_TRUE(mainSubgroup->Think());
  EXPECT_EQ(mainSubgroup->StackSize(), 0);
  EXPECT_FALSE(leader->HasDestination());
}

// The formation places: the leader where he stands, the others in a file
// behind him against the subgroup's direction, 5 m apart for a type that
// gives no spacing, in the subgroup's order. A follower whose place were
// his own position would never reach it and walk on for ever.
TEST_F(AISubgroupTest, FollowersStandInAFileBehindTheLeader) {
  // The leader is deliberately the second of the three, so the places have to be counted without
  // him: the first follower stands 5 m behind, the last 10 m and not 15 m.
  AIUnit *first = NewUnit(), *leader = NewUnit(RankSergeant), *last = NewUnit();
  for (AIUnit *unit : {first, leader, last}) mainSubgroup->AddUnit(unit);
  mainSubgroup->SelectLeader(leader);
  group->SetLeader(leader);
  leader->GetPerson()->SetPosition(Vector3P(100, 0, 200));
  // The followers stand far from their places, so a position that is merely handed back would be
  // noticed.
  first->GetPerson()->SetPosition(Vector3P(0, 0, 0));
  last->GetPerson()->SetPosition(Vector3P(300, 0, 0));
  mainSubgroup->SetDirection(Vector3P(1, 0, 0));
  EXPECT_EQ(leader->GetFormationPosition(), Vector3P(100, 0, 200));
  // Heading along x, the places are 100 - 5 = 95 and 100 - 10 = 90, and z stays that of the
  // leader.
  EXPECT_EQ(first->GetFormationPosition(), Vector3P(95, 0, 200));
  EXPECT_EQ(last->GetFormationPosition(), Vector3P(90, 0, 200));
  // This direction has length 2, yet the second place lies at 200 - 10 = 190 and not at 180, so
  // the length of the vector must not scale the spacing.
  mainSubgroup->SetDirection(Vector3P(0, 0, 2));
  EXPECT_EQ(last->GetFormationPosition(), Vector3P(100, 0, 190));
}

TEST_F(AISubgroupTest, LeadersByCommandRankExperienceAndGroupLeader) {
  EntityAIFull *truck = NewTank();
  AIUnit *sergeant = NewUnit(RankSergeant);
  // Riding as cargo rules the sergeant out, so the private leads although his rank is lower.
  sergeant->SetInVehicle(truck);
  sergeant->SetInCargo(true);
  AIUnit *privateOnFoot = NewUnit(RankPrivate);
  mainSubgroup->AddUnit(sergeant);
  mainSubgroup->AddUnit(privateOnFoot);
  EXPECT_EQ(mainSubgroup->SelectLeader(), privateOnFoot);

  Ref<AISubgroup> equal = NewSubgroup();
  AIUnit *earlier = NewUnit(RankCorporal, 100), *seasoned = NewUnit(RankCorporal, 300),
         *alike = NewUnit(RankCorporal, 300);
  for (AIUnit *unit : {earlier, seasoned, alike}) equal->AddUnit(unit);
  // The ranks are equal, so experience decides: 300 beats 100. Of the two units with 300, the one
  // added first wins.
  EXPECT_EQ(equal->SelectLeader(), seasoned);
  // A unit that is passed in and belongs to the subgroup takes the lead without any comparison.
  EXPECT_EQ(equal->SelectLeader(alike), alike);
  group->SetLeader(earlier);
  // The leader of the group goes before everyone else in his subgroup, here in spite of the lowest
  // experience.
  EXPECT_EQ(equal->SelectLeader(), earlier);
  // A given unit of another subgroup is not taken.
  EXPECT_EQ(equal->SelectLeader(privateOnFoot), earlier);
  Ref<AISubgroup> empty = NewSubgroup();
  EXPECT_EQ(empty->SelectLeader(), nullptr);
  // A leaving leader makes the subgroup choose again.
  equal->RemoveUnit(earlier);
  // SelectLeader is not called here; removing the leader has already triggered the choice, and the
  // unit with 300 experience that was added first wins again.
  EXPECT_EQ(equal->Leader(), seasoned);
  EXPECT_EQ(earlier->GetSubgroup(), nullptr);
}

TEST_F(AISubgroupTest, JoinRefusalsAndCrewThatComesAlong) {
  AIUnit *unit = NewUnit();
  mainSubgroup->AddUnit(unit);
  // The second group has nothing in common with the fixture's group, which makes its subgroup a
  // foreign one for JoinTo.
  Ref<AIGroup> otherGroup = new AIGroup;
  Ref<AISubgroup> foreign = new AISubgroup;
  otherGroup->AddSubgroup(foreign);
  {
    DebugCapture log;
    mainSubgroup->JoinTo(nullptr);
    mainSubgroup->JoinTo(mainSubgroup);
    mainSubgroup->JoinTo(foreign);
    for (const char *line : {"Join to empty subgroup.", "Join with themselves.", "Join to another group"})
      EXPECT_TRUE(log.Has(line)) << line << "\n" << log.Text();
  }
  // Each of the three refused joins leaves the units where they were.
  EXPECT_EQ(mainSubgroup->NUnits(), 1);
  EXPECT_EQ(foreign->NUnits(), 0);

  EntityAIFull *tank = NewTank();
  AIUnit *commander = NewUnit(), *driver = NewUnit(), *gunner = NewUnit(), *cargo = NewUnit();
  for (AIUnit *crew : {commander, driver, gunner, cargo}) {
    crew->SetInVehicle(tank);
    mainSubgroup->AddUnit(crew);
  }
  // This unit sits in the same tank but is passenger and not crew, so it must stay behind when the
  // crew moves.
  cargo->SetInCargo(true);
  tank->SetCrewBrains(commander, driver, gunner);
  Ref<AISubgroup> crewSubgroup = NewSubgroup();
  // Asking for the commander alone brings the driver and the gunner along. Of the five units in
  // the main subgroup three leave, so the first unit and the passenger remain.
  crewSubgroup->AddUnitWithCrew(commander);
  ASSERT_EQ(crewSubgroup->NUnits(), 3);
  EXPECT_EQ(crewSubgroup->GetUnit(0), commander);
  EXPECT_TRUE(crewSubgroup->HasUnit(driver));
  EXPECT_TRUE(crewSubgroup->HasUnit(gunner));
  EXPECT_FALSE(crewSubgroup->HasUnit(cargo));
  EXPECT_FALSE(mainSubgroup->HasUnit(driver));
  EXPECT_EQ(mainSubgroup->NUnits(), 2);
  EXPECT_TRUE(crewSubgroup->AssertValid());
}

TEST_F(AISubgroupTest, AnswersSetReportStatesOrRemoveTheUnit) {
  AIUnit *leader = NewUnit(RankSergeant), *unit = NewUnit();
  mainSubgroup->AddUnit(leader);
  mainSubgroup->AddUnit(unit);
  mainSubgroup->SelectLeader(leader);
  // An answer changes only the state it reports. The position report touches none, so fuel and
  // damage stay normal, and the worst of the four states is the critical health.
  mainSubgroup->ReceiveAnswer(unit, AI::AnswerAmmoLow);
  mainSubgroup->ReceiveAnswer(unit, AI::AnswerHealthCritical);
  mainSubgroup->ReceiveAnswer(unit, AI::AnswerReportPosition);
  EXPECT_EQ(group->GetAmmoState(unit), RSLow);
  EXPECT_EQ(group->GetHealthState(unit), RSCritical);
  EXPECT_EQ(group->GetFuelState(unit), RSNormal);
  EXPECT_EQ(group->GetDammageState(unit), RSNormal);
  EXPECT_EQ(group->GetWorstState(unit), RSCritical);

  Ref<AIUnit> keep(leader);
  // Unit numbers start at 1 and slots at 0. The slot is worked out before the answer arrives,
  // because the unit loses its place in the group then.
  const int slot = leader->GetUnitNumber() - 1;
  // A destroyed unit leaves both the group and the subgroup. As it was the leader, the remaining
  // unit takes over.
  mainSubgroup->ReceiveAnswer(leader, AI::AnswerDestroyed);
  EXPECT_EQ(group->GetUnit(slot), nullptr);
  EXPECT_FALSE(mainSubgroup->HasUnit(leader));
  EXPECT_EQ(mainSubgroup->Leader(), unit);
}

TEST_F(AISubgroupTest, ReferencesNameGroupAndIndex) {
  NewSubgroup();
  Ref<AISubgroup> third = NewSubgroup();
  // The main subgroup has index 0 and the first new one index 1, so this one is saved as index 2.
  ASSERT_EQ(group->FindSubgroup(third), 2);
  ParamArchiveSave save(10);
  ASSERT_EQ(third->SaveRef(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  for (const char *key : {"idGroup=5;", "index=2;", "side=1;"}) EXPECT_NE(text.find(key), std::string::npos) << text;
  auto load = [](const std::string &stored) {
    QIStrStream in(stored.data(), uint32_t(stored.size()));
    ParamArchiveLoad ar(in);
    return AISubgroup::LoadRef(ar);
  };
  EXPECT_EQ(load(text), third.GetRef());
  // The cases are an index past the end, a negative index, a side for which the world has no
  // center, and a missing index. Each must give null instead of reading outside the list.
  for (const char *bad : {"side=1;\r\nidGroup=5;\r\nindex=7;\r\n", "side=1;\r\nidGroup=5;\r\nindex=-1;\r\n",
                          "side=0;\r\nidGroup=5;\r\nindex=2;\r\n", "side=1;\r\nidGroup=5;\r\n"})
    EXPECT_EQ(load(std::string("version=10;\r\n") + bad), nullptr) << bad;
  // A freed entry names nothing.
  group->RemoveSubgroup(third);
  EXPECT_EQ(load(text), nullptr);
}

TEST_F(AISubgroupTest, SaveAndLoadKeepUnitsLeaderAndStack) {
  Ref<AISubgroup> saved = NewSubgroup();
  AIUnit *a = NewUnit(), *b = NewUnit(RankCorporal), *c = NewUnit();
  for (AIUnit *unit : {a, b, c}) saved->AddUnit(unit);
  saved->SelectLeader(b);
  saved->SetFormation(AI::FormWedge);
  saved->SetSpeedMode(AISubgroup::SpeedFull);
  saved->SetDirection(Vector3P(0.6f, 0, 0.8f));
  // The stack gets two kinds of command, one with an end time below and a move on top, so the load
  // has to restore both order and times.
  Command wait = MakeCommand(Command::Wait, Command::CtxMission);
  wait._time = Time(Glob().time + 5000);
  saved->ReceiveCommand(wait);
  saved->ReceiveCommand(MakeCommand(Command::Move, Command::CtxUI));
  const std::string text = SaveObject(*saved);
  // The class for the state without a task is written next to the stack, and the machine of an
  // entry stores its current state by name.
  for (const char *key : {"formation=\"WEDGE\";", "speed=\"FULL\";", "class NoTaskFSM", "class Stack", "class Task",
                          "curState=\"Command\";", "class Units", "class Leader"})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;

  // Into a fresh subgroup of the group, after the units left the first.
  group->RemoveSubgroup(saved);
  // The units keep a link to their subgroup, so they are detached before the text is loaded into
  // another one. The old subgroup itself stays alive in its Ref for the comparison of the
  // direction time.
  for (AIUnit *unit : {a, b, c}) saved->RemoveUnit(unit);
  Ref<AISubgroup> loaded = NewSubgroup();
  ASSERT_EQ(LoadObject(text, *loaded), LSOK);
  ASSERT_EQ(loaded->NUnits(), 3);
  EXPECT_EQ(loaded->GetUnit(0), a);
  EXPECT_EQ(loaded->GetUnit(2), c);
  // Loading restores both directions: the subgroup lists the unit, and the unit names the new
  // subgroup.
  EXPECT_EQ(b->GetSubgroup(), loaded.GetRef());
  EXPECT_EQ(loaded->Leader(), b);
  EXPECT_EQ(loaded->GetFormation(), AI::FormWedge);
  EXPECT_EQ(loaded->GetSpeedMode(), AISubgroup::SpeedFull);
  EXPECT_EQ(loaded->GetDirection(), Vector3P(0.6f, 0, 0.8f));
  EXPECT_EQ(loaded->GetDirectionTime(), saved->GetDirectionTime());
  ASSERT_EQ(loaded->StackSize(), 2);
  EXPECT_EQ(loaded->GetCommand()->_message, Command::Move);
  EXPECT_EQ(loaded->GetTask(0)->_time, wait._time);
  ASSERT_NE(loaded->GetTaskFSM(1), nullptr);
  // The move's own machine comes back by its name.
  EXPECT_STREQ(loaded->GetTaskFSM(1)->GetStateName().Data(), "Move");
  EXPECT_STREQ(loaded->GetTaskFSM(0)->GetStateName().Data(), "Command");
  EXPECT_TRUE(loaded->AssertValid());
}

TEST_F(AISubgroupTest, StackWithoutCountsAndOutOfRangeValues) {
  DebugCapture log;
  // The stack gives no number of entries, so they are taken in the order of their classes. The
  // middle one holds no command and is skipped, which turns three classes into two entries. A
  // missing context loads as 0.
  const std::string text =
      "version=10;\r\nformation=\"NO CHANGE\";\r\nspeed=\"SLOW\";\r\n"
      "class Stack\r\n{\r\nclass A\r\n{\r\nclass Task\r\n{\r\nmessage=\"MOVE\";\r\n};\r\n};\r\n"
      "class B\r\n{\r\nclass Task\r\n{\r\nmessage=\"NO CMD\";\r\n};\r\n};\r\n"
      "class C\r\n{\r\nclass Task\r\n{\r\nmessage=\"HIDE\";\r\n};\r\n};\r\n};\r\n";
  Ref<AISubgroup> loaded = NewSubgroup();
  ASSERT_EQ(LoadObject(text, *loaded), LSOK) << log.Text();
  EXPECT_EQ(StackOf(*loaded), (std::vector<std::pair<int, int>>{{Command::Move, 0}, {Command::Hide, 0}}));
  // Neither value is usable here, so the formation becomes a line and the speed normal. Each
  // replacement is logged, and the load still succeeds.
  EXPECT_EQ(loaded->GetFormation(), AI::FormLine);
  EXPECT_EQ(loaded->GetSpeedMode(), AISubgroup::SpeedNormal);
  EXPECT_TRUE(log.Has("formation: Value")) << log.Text();
  EXPECT_TRUE(log.Has("speed: Value")) << log.Text();
  // A count above the entries fails without allocating for it.
  Ref<AISubgroup> refused = NewSubgroup();
  // The claimed number of entries is not trusted: the first entry that cannot be found ends the
  // load with LSNoEntry.
  EXPECT_EQ(LoadObject("version=10;\r\nclass Stack\r\n{\r\nitems=100000000;\r\n};\r\n", *refused), LSNoEntry);
}

TEST_F(AISubgroupTest, AssertValidNamesStrayUnitsAndLeaders) {
  AIUnit *unit = NewUnit();
  mainSubgroup->AddUnit(unit);
  Ref<AISubgroup> other = NewSubgroup();
  other->AddUnit(NewUnit());
  other->SelectLeader();
  EXPECT_TRUE(mainSubgroup->AssertValid());
  DebugCapture log;
  // The unit says it belongs elsewhere.
  unit->SetSubgroup(other);
  // Only the unit's own link was changed, so the main subgroup still lists a unit that names
  // another one. The check runs from the list to the units, so the other subgroup, which does not
  // list this unit, remains valid.
  EXPECT_FALSE(mainSubgroup->AssertValid());
  EXPECT_TRUE(log.Has(" - unit from another subgroup")) << log.Text();
  EXPECT_TRUE(other->AssertValid());
}

} // namespace

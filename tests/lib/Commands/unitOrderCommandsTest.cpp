// The unit order commands evaluated as script text with the game's command
// tables, over two groups of soldiers on flat ground at height 10, a house,
// two cars and the group's own radio channel, whose queued messages the
// tests speak when they choose.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiRadioState.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/unitOrderCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace unitordertest {

// An AI entity led by its own brain, as a soldier on foot is.
class OrderSoldier : public EntityAI {
public:
  explicit OrderSoldier(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
  AIBrain *GetCommanderBrain() const override { return GetBrain(); }
};

// An AI entity commanded by the brain it is given; none: an empty vehicle.
class OrderCar : public EntityAI {
public:
  explicit OrderCar(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
  AIBrain *GetCommanderBrain() const override { return commander; }
  // A plain pointer that owns nothing; the unit it names must be kept alive elsewhere, here by the
  // units list of the fixture.
  AIBrain *commander = nullptr;
};

class OrderNetwork : public NetworkManager {
public:
  // Creating and updating objects does nothing, so the tests can make soldiers and give orders
  // without a running network session.
  void CreateObject(NetworkObject *, bool) override {}
  void UpdateObject(NetworkObject *) override {}
};

// The tolerance is absolute and per axis. Near 200 neighbouring floats lie about 1.5e-5 apart, so
// there it amounts to exact equality; near 100 one step of rounding passes.
bool NearlyEqual(const Vector3P &a, const Vector3P &b) {
  return std::fabs(a.X() - b.X()) <= 1e-5f && std::fabs(a.Y() - b.Y()) <= 1e-5f && std::fabs(a.Z() - b.Z()) <= 1e-5f;
}

class UnitOrderCommandsTest : public ::testing::Test {
protected:
  // The old globals are saved before they are replaced, and the landscape and centers are in place
  // before the first group or soldier is made. The core tables are installed only when none are
  // set, and they stay installed afterwards.
  void SetUp() override {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    previousWorld = GWorld;
    GWorld = &world;
    previousNetwork = NetworkManager::SetInstance(&network);
    previousLandscape = GLandscape;
    Landscape &land = terrain.Make(8, 64, 4.0f, [](int, int) { return 10.0f; });
    // Sea level lies 110 below the ground, so no position in these tests is under water.
    LandscapeTestAccess::SetSeaLevel(land, -100.0f);
    GLandscape = &land;
    for (int side : {TWest, TEast}) world.CreateCenter(side);
    G = NewGroup(TWest);
    H = NewGroup(TEast);
    L = NewSoldier(G, TWest, 1, "L", Vector3P(30, 10, 40));
    A = NewSoldier(G, TWest, 2, "A", Vector3P(32, 10, 40));
    B = NewSoldier(G, TWest, 3, "B", Vector3P(34, 10, 40));
    C = NewSoldier(H, TEast, 1, "C", Vector3P(120, 10, 140));
    D = NewSoldier(nullptr, TWest, 0, "D", Vector3P(60, 10, 60));
    G->SetLeader(L);
    // The group and its main subgroup each have a leader of their own, and both must be L.
    // unitReady, for one, looks at who leads the subgroup that carries the command.
    G->GetMainSubgroup()->SelectLeader(L);
    H->SetLeader(C);
    house = new Object(nullptr, CreateObjectId{});
    house->SetPosition(Vector3P(70, 10, 80));
    car = new OrderCar(type);
    // C, from the other group, commands this car, so an order given to the car concerns H.
    // emptyCar below keeps a null commander.
    car->commander = C;
    car->SetPosition(Vector3P(90, 10, 90));
    emptyCar = new OrderCar(type);
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
    // The debug names double as the script variable names, so a statement such as "A doMove [1,
    // 2]" finds its soldier by the name given in NewSoldier.
    for (AIUnit *unit : {L, A, B, C, D}) SetObject(unit->GetDebugName().Data(), unit->GetPerson());
    SetObject("house", house);
    SetObject("car", car);
    SetObject("emptyCar", emptyCar);
  }
  // The channels are emptied first, while the groups and the units their messages link to still
  // exist. The script state then lets go of its objects, and the globals are put back only after
  // the world has been cleared.
  void TearDown() override {
    G->GetOrderChannel()->CancelAll(nullptr);
    H->GetOrderChannel()->CancelAll(nullptr);
    state.reset();
    soldiers.clear();
    units.clear();
    world.Clear();
    GLandscape = previousLandscape;
    NetworkManager::SetInstance(previousNetwork);
    GWorld = previousWorld;
  }

  // The pointer returned owns nothing. The local reference ends with the call, and the group lives
  // on through the center it was added to, until the world is cleared.
  AIGroup *NewGroup(int side) {
    Ref<AIGroup> group = new AIGroup(true);
    EXPECT_TRUE(world.GetCenter(side)->AddGroup(group));
    return group;
  }
  // soldiers and units grow in step, in the order of the calls: L, A, B, C, D. DeleteB depends on
  // that order. Without a group the id is not used.
  AIUnit *NewSoldier(AIGroup *group, int side, int id, const char *name, const Vector3P &position) {
    Ref<OrderSoldier> soldier = new OrderSoldier(type);
    soldier->SetSide(side);
    soldier->SetPosition(position);
    Ref<AIUnit> unit = new AIUnit(soldier);
    soldier->SetBrain(unit);
    unit->SetDebugName(name);
    if (group) group->AddUnit(unit, id);
    soldiers.push_back(soldier);
    units.push_back(unit);
    return unit;
  }
  // Script variable names are kept lower-cased.
  void SetObject(const char *name, Object *object) {
    std::string lower(name);
    for (char &ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    world.GetMissionNamespace()->VarSet(lower.c_str(), CreateGameObject(object));
  }
  // The two overloads let a test name either an object or a unit, for which its person is taken. A
  // bare nullptr would fit both, which is why the cases cast it to Object.
  static GameValue ValueOf(Object *object) { return CreateGameObject(object); }
  static GameValue ValueOf(AIUnit *unit) { return CreateGameObject(unit->GetPerson()); }

  // Runs the statement; answers the error it reported ("" for none).
  std::string Run(const char *text) {
    // The error of the previous statement would otherwise still be set and be taken for one of
    // this statement.
    state->SetError(EvalOK);
    result = state->Evaluate(text, nullptr, world.GetMissionNamespace());
    if (state->GetError() == EvalOK) return "";
    // An error without a text still gives a non-empty string, so it cannot pass for success.
    return state->GetErrorText().Data() ? state->GetErrorText().Data() : "error";
  }

  RadioChannel &Radio() { return *G->GetOrderChannel(); }
  // Speaks the front message of the channel to its end.
  void SpeakFront() {
    // The first call takes the front message off the queue and makes it the current one; the
    // second ends it, and that is when its orders reach the units.
    Radio().NextMessage(nullptr);
    Radio().FinishCurrentSilently();
  }
  // Null stands both for an index past the end of the queue and for a message of another kind, so
  // one null check in a test covers the two.
  template <class T> T *Queued(int index) {
    if (index >= Radio().GetQueued().Size()) return nullptr;
    return dynamic_cast<T *>(Radio().GetQueued()[index].GetRef());
  }
  // Links to destroyed units stay in the result as null, so both the length and the order of the
  // list can be checked.
  static std::vector<AIUnit *> Listed(const AutoArray<LLink<AIUnit>> &list) {
    std::vector<AIUnit *> out;
    for (int i = 0; i < list.Size(); ++i) out.push_back(list[i].GetLink());
    return out;
  }
  // The command on top of the unit's subgroup; null when it carries none.
  static const Command *TopOf(const AIUnit *unit) {
    const AISubgroup *subgroup = unit->GetSubgroup();
    return subgroup ? subgroup->GetCommand() : nullptr;
  }
  // Whether the unit's subgroup holds exactly these units.
  static bool SubgroupIsExactly(const AIUnit *unit, std::vector<const AIUnit *> members) {
    const AISubgroup *subgroup = unit->GetSubgroup();
    // Equal counts together with each member being found make the two sets the same, provided the
    // caller lists no unit twice.
    if (!subgroup || subgroup->NUnits() != int(members.size())) return false;
    for (const AIUnit *member : members)
      if (!subgroup->HasUnit(member)) return false;
    return true;
  }
  // Whether any subgroup of G carries a command.
  bool AnyCommandIssued() const {
    for (int i = 0; i < G->NSubgroups(); ++i)
      if (const AISubgroup *subgroup = G->GetSubgroup(i); subgroup && subgroup->HasCommand()) return true;
    return false;
  }
  // B's unit leaves its group and is destroyed; links to it read null.
  void DeleteB() {
    // The person has to be fetched before the unit goes. Three references are then dropped in
    // turn: the group's, the person's and the fixture's, which sits at index 2 as the third
    // soldier made. The erase shifts the later units, so a second call would remove C's. The
    // soldier itself stays in soldiers.
    Object *person = B->GetPerson();
    G->RemoveUnit(B);
    static_cast<EntityAI *>(person)->SetBrain(nullptr);
    units.erase(units.begin() + 2);
    B = nullptr;
  }
  // Null means that the brain has no record of the unit, which the tests use to show that an order
  // creates one.
  TargetNormal *RecordOf(AIBrain *brain, AIUnit *unit) {
    return dynamic_cast<TargetNormal *>(brain->FindTarget(unit->GetPerson()));
  }

  terraintest::TerrainLandscapeScope terrain;
  gamevaluetest::ArgumentMessages messages;
  banktest::FrameLines lines;
  World world;
  OrderNetwork network;
  std::unique_ptr<GameState> state;
  GameValue result;
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  std::vector<Ref<OrderSoldier>> soldiers;
  std::vector<Ref<AIUnit>> units;
  Ref<Object> house;
  Ref<OrderCar> car, emptyCar;
  AIGroup *G = nullptr, *H = nullptr;
  AIUnit *L = nullptr, *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;

private:
  World *previousWorld = nullptr;
  NetworkManager *previousNetwork = nullptr;
  Landscape *previousLandscape = nullptr;
};

TEST_F(UnitOrderCommandsTest, UnitsOfTheFirstGroupFoundAreCollectedInOrder) {
  GameArrayType empty;
  struct Case {
    const char *name;
    GameValue operand;
    std::vector<AIUnit *> units;
    AIGroup *group;
  };
  // The first element that has a group decides which group is meant, and units of other groups are
  // left out: [A, C, B] gives A and B, while [1, x, C, A] gives C alone. Elements that are no
  // objects are skipped without an error, and a unit listed twice is kept twice.
  const Case cases[] = {
      {"A", ValueOf(A), {A}, G},
      {"[A, C, B]", gamevaluetest::NumbersOf({ValueOf(A), ValueOf(C), ValueOf(B)}), {A, B}, G},
      {"[1, x, C, A]", gamevaluetest::NumbersOf({1.0f, "x", ValueOf(C), ValueOf(A)}), {C}, H},
      {"[A, A]", gamevaluetest::NumbersOf({ValueOf(A), ValueOf(A)}), {A, A}, G},
      {"objNull", ValueOf(static_cast<Object *>(nullptr)), {}, nullptr},
      {"[]", GameValue(empty), {}, nullptr},
      {"empty car", ValueOf(emptyCar.GetRef()), {}, nullptr},
      {"house", ValueOf(house.GetRef()), {}, nullptr},
      {"D without group", ValueOf(D), {}, nullptr},
      {"car commanded by C", ValueOf(car.GetRef()), {C}, H},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AutoArray<LLink<AIUnit>> list;
    list.Add(LLink<AIUnit>(L)); // emptied first
    EXPECT_EQ(GetValueUnits(c.operand, list), c.group);
    EXPECT_EQ(Listed(list), c.units);
  }
}

TEST_F(UnitOrderCommandsTest, SilentMoveIsIssuedAtOnceWithTheGroupsNextId) {
  // A fixed start value makes the id predictable: the order takes 7 and the counter moves on to 8.
  G->SetNextCommandId(7);
  ASSERT_EQ(Run("A doMove [100, 200]"), "");
  ASSERT_TRUE(SubgroupIsExactly(A, {A}));
  // Ordering one unit of several splits it off the main subgroup into one of its own, which then
  // carries the command.
  EXPECT_NE(A->GetSubgroup(), G->GetMainSubgroup());
  const Command *top = TopOf(A);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->_message, Command::Move);
  EXPECT_TRUE(NearlyEqual(top->_destination, Vector3P(100, 10, 200)));
  EXPECT_EQ(top->_discretion, Command::Undefined);
  EXPECT_EQ(top->_context, Command::CtxMission);
  EXPECT_EQ(top->_id, 7);
  EXPECT_EQ(G->PeekNextCommandId(), 8);
  EXPECT_EQ(Radio().GetQueued().Size(), 0);

  ASSERT_EQ(Run("A doMove [100, 200, 5]"), "");
  top = TopOf(A);
  ASSERT_NE(top, nullptr);
  // A third number is a height above the ground, so 5 over ground at 10 gives 15.
  EXPECT_TRUE(NearlyEqual(top->_destination, Vector3P(100, 15, 200)));
  // An object gives its position (the table's row takes arrays only).
  VehDoMove(state.get(), ValueOf(A), ValueOf(L));
  top = TopOf(A);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(NearlyEqual(top->_destination, Vector3P(30, 10, 40)));
}

TEST_F(UnitOrderCommandsTest, StopNeverCompletesSoTheStoppedUnitIsNotReady) {
  ASSERT_EQ(Run("doStop A"), "");
  const Command *top = TopOf(A);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->_message, Command::Stop);
  EXPECT_EQ(top->_destination, Vector3P(0, 0, 0));
  EXPECT_TRUE(SubgroupIsExactly(A, {A}));
  Run("unitReady A");
  EXPECT_FALSE(result.GetBool());
  Run("unitReady B");
  EXPECT_TRUE(result.GetBool());
  // A unit that does not lead the subgroup with the command counts as ready.
  Run("unitReady [B, A]");
  EXPECT_FALSE(result.GetBool());
  // When the operand yields no unit of a group there is nothing to wait for, and the answer is
  // true.
  for (const char *nobody : {"unitReady objNull", "unitReady []", "unitReady D"}) {
    ASSERT_EQ(Run(nobody), "") << nobody;
    EXPECT_TRUE(result.GetBool()) << nobody;
  }
}

TEST_F(UnitOrderCommandsTest, GetOutFollowAndStateMachineOrdersCarryTheirFields) {
  // Getting out concerns units that sit in a vehicle.
  A->SetInVehicle(emptyCar);
  ASSERT_EQ(Run("doGetOut A"), "");
  const Command *top = TopOf(A);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->_message, Command::GetOut);
  EXPECT_EQ(top->_joinToSubgroup.GetLink(), G->GetMainSubgroup());
  // A is put back on foot so that the orders that follow do not find it in a vehicle.
  A->SetInVehicle(nullptr);

  // The subgroup is noted before the order, to compare with the one stored in the command.
  AISubgroup *leaders = L->GetSubgroup();
  ASSERT_EQ(Run("B doFollow L"), "");
  top = TopOf(B);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->_message, Command::Join);
  EXPECT_EQ(top->_joinToSubgroup.GetLink(), leaders);

  ASSERT_EQ(Run("A doFSM [\"move.fsm\", [100, 200], C]"), "");
  top = TopOf(A);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->_message, Command::Scripted);
  EXPECT_STREQ(top->_strParam.Data(), "move.fsm");
  // The third element becomes the command's target, even though C belongs to the enemy group.
  EXPECT_EQ(top->_target.GetLink(), C->GetPerson());
  EXPECT_TRUE(NearlyEqual(top->_destination, Vector3P(100, 10, 200)));
  EXPECT_EQ(top->_context, Command::CtxMission);

  // An object that is no AI entity is no target, and no error.
  ASSERT_EQ(Run("A doFSM [\"move.fsm\", [1, 2], house]"), "");
  top = TopOf(A);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->_message, Command::Scripted);
  EXPECT_EQ(top->_target.GetLink(), nullptr);
}

TEST_F(UnitOrderCommandsTest, RadioMoveWaitsForItsMessageAndSkipsUnitsDeletedMeanwhile) {
  G->SetNextCommandId(8);
  ASSERT_EQ(Run("[A, B] commandMove [50, 60]"), "");
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  auto *message = Queued<RadioMessageCommand>(0);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(Listed(message->GetRecipients()), (std::vector<AIUnit *>{A, B}));
  // The id is taken when the message is queued and not when it is spoken, so the command in the
  // queue already holds 8 and keeps it once issued.
  EXPECT_EQ(message->GetCommand()._id, 8);
  EXPECT_EQ(message->GetCommand()._message, Command::Move);
  EXPECT_FALSE(AnyCommandIssued());
  SpeakFront();
  // The two recipients share one new subgroup and one command.
  ASSERT_TRUE(SubgroupIsExactly(A, {A, B}));
  const Command *top = TopOf(A);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->_message, Command::Move);
  EXPECT_TRUE(NearlyEqual(top->_destination, Vector3P(50, 10, 60)));
  EXPECT_EQ(top->_id, 8);

  // B is deleted while the message waits: its link in the message is null.
  Radio().CancelAll(nullptr);
  ASSERT_EQ(Run("[A, B] commandMove [70, 80]"), "");
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  DeleteB();
  // The message holds weak links, so the place of B remains in the list as null and has to be
  // skipped when the order is issued.
  ASSERT_EQ(Listed(Queued<RadioMessageCommand>(0)->GetRecipients()), (std::vector<AIUnit *>{A, nullptr}));
  SpeakFront();
  top = TopOf(A);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(NearlyEqual(top->_destination, Vector3P(70, 10, 80)));
  EXPECT_TRUE(SubgroupIsExactly(A, {A}));
}

TEST_F(UnitOrderCommandsTest, ARadioOrderThatListsTheLeaderIsIssuedToAllAtOnce) {
  // The group gives the whole list the command at once when its leader is
  // among them; nothing is spoken.
  ASSERT_EQ(Run("[L, A] commandMove [50, 60]"), "");
  EXPECT_EQ(Radio().GetQueued().Size(), 0);
  ASSERT_TRUE(SubgroupIsExactly(L, {L, A}));
  const Command *top = TopOf(L);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->_message, Command::Move);
  EXPECT_TRUE(NearlyEqual(top->_destination, Vector3P(50, 10, 60)));
}

TEST_F(UnitOrderCommandsTest, BadOperandsReportAndNothingIsOrdered) {
  struct Case {
    const char *statement;
    const char *error;
    const char *logged;
  };
  // The numbers after "dim" are the count given and the count wanted; the names after "type" are
  // the type given and the type wanted. A refused follow order is no script error: it returns ""
  // and writes a log line, while following a house does neither.
  const Case cases[] = {
      {"A doMove [1]", "dim 1 3", nullptr},
      {"A doMove [1, \"x\"]", "type STR_EVAL_TYPESTRING STR_EVAL_TYPESCALAR", nullptr},
      {"A commandMove [1, 2, 3, 4]", "dim 4 3", nullptr},
      // Without a group the position is never read.
      {"objNull doMove [1]", "", nullptr},
      {"[] doMove [1, \"x\"]", "", nullptr},
      {"D doMove [1]", "", nullptr},
      {"A doFSM [\"m\", [1, 2]]", "dim 2 3", nullptr},
      {"A doFSM [5, [1, 2], objNull]", "type STR_EVAL_TYPESCALAR STR_EVAL_TYPESTRING", nullptr},
      {"A doFSM [\"m\", [1], objNull]", "dim 1 3", nullptr},
      {"A doFollow C", "", "Cannot follow unit from other group"},
      {"A doFollow emptyCar", "", "Cannot follow empty vehicle"},
      {"A commandFollow house", "", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    // The counter is set anew for each case. A statement that took an id before it failed would
    // leave 6 here instead of 5.
    G->SetNextCommandId(5);
    lines.lines.clear();
    EXPECT_EQ(Run(c.statement), c.error);
    EXPECT_EQ(G->PeekNextCommandId(), 5);
    EXPECT_FALSE(AnyCommandIssued());
    EXPECT_EQ(Radio().GetQueued().Size(), 0);
    if (c.logged) {
      EXPECT_TRUE(lines.Has(c.logged));
    } else {
      EXPECT_FALSE(lines.Has("Cannot follow"));
    }
  }
  // A second operand of the wrong type given to a left operand without a
  // group is not even looked at.
  GameArrayType empty;
  VehDoMove(state.get(), GameValue(empty), GameValue("x"));
  // A direct call does not clear the error first as Run does. The last case ended without an
  // error, so one raised here would show.
  EXPECT_EQ(state->GetError(), EvalOK);
}

TEST_F(UnitOrderCommandsTest, ADeadLeaderRefusesSilentOrders) {
  // The leader gives the silent orders, so his death blocks them for the whole group. A itself is
  // alive and still gets no command.
  L->SetLifeState(LifeDead);
  ASSERT_EQ(Run("A doMove [1, 2]"), "");
  EXPECT_TRUE(lines.Has("IssueCommand: No command, leader L is not alive"));
  EXPECT_FALSE(AnyCommandIssued());
}

TEST_F(UnitOrderCommandsTest, FireAimsAtTheLeadersRecordOfTheTarget) {
  // L does not know C beforehand, so the record found afterwards was made by the order itself.
  ASSERT_EQ(RecordOf(L, C), nullptr);
  ASSERT_EQ(Run("A doFire C"), "");
  TargetNormal *record = RecordOf(L, C);
  ASSERT_NE(record, nullptr);
  EXPECT_FLOAT_EQ(record->accuracy, 1.1f);
  EXPECT_FLOAT_EQ(record->sideAccuracy, 0.3f);
  // The fire order uses the leader's own record rather than a copy, which is why pointers are
  // compared. It permits fire at the target but does not send the unit to engage it.
  EXPECT_EQ(A->GetTargetEnableFire(), record);
  EXPECT_EQ(A->GetEngageTarget(), nullptr);
  EXPECT_EQ(Radio().GetQueued().Size(), 0);

  // The radio form waits on the channel; the known record is reused.
  ASSERT_EQ(Run("B commandFire C"), "");
  EXPECT_EQ(RecordOf(L, C), record);
  // B gets nothing until the message has been spoken; the queue holds the order with the record
  // already looked up.
  EXPECT_EQ(B->GetTargetEnableFire(), nullptr);
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  auto *message = Queued<RadioMessageTarget>(0);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->GetTarget(), record);
  EXPECT_FALSE(message->GetEngage());
  EXPECT_TRUE(message->GetFire());
  EXPECT_FALSE(message->GetCancelTarget());
  EXPECT_EQ(Listed(message->GetRecipients()), (std::vector<AIUnit *>{B}));
  SpeakFront();
  EXPECT_EQ(B->GetTargetEnableFire(), record);

  // An object that is no AI entity gives a message without target.
  ASSERT_EQ(Run("B commandFire house"), "");
  // Index 0 is the new message, as the earlier one left the queue when it was spoken.
  message = Queued<RadioMessageTarget>(0);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->GetTarget(), nullptr);
  EXPECT_TRUE(message->GetFire());
}

TEST_F(UnitOrderCommandsTest, AQueuedStandingOrderSkipsAUnitDeletedBeforeItIsSpoken) {
  ASSERT_EQ(Run("[A, B] commandFire C"), "");
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  DeleteB();
  // Speaking passes over the dead link of B, and A still receives the order.
  SpeakFront();
  EXPECT_EQ(A->GetTargetEnableFire(), RecordOf(L, C));
  // A second order shows that the channel goes on working after a message with a dead link.
  ASSERT_EQ(Run("[A] commandWatch [5, 6]"), "");
  SpeakFront();
  EXPECT_EQ(A->GetWatchMode(), WMPos);
}

TEST_F(UnitOrderCommandsTest, TargetIsAssignedAtOnceOrSentByRadio) {
  ASSERT_EQ(Run("A doTarget C"), "");
  TargetNormal *record = RecordOf(L, C);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(A->GetTargetAssigned(), record);
  EXPECT_EQ(Radio().GetQueued().Size(), 0);

  ASSERT_EQ(Run("B commandTarget C"), "");
  // doTarget has already created the record of C, so commandTarget only refers to it and assigns
  // nothing until it is spoken.
  EXPECT_EQ(B->GetTargetAssigned(), nullptr);
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  auto *message = Queued<RadioMessageTarget>(0);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->GetTarget(), record);
  EXPECT_EQ(Listed(message->GetRecipients()), (std::vector<AIUnit *>{B}));
}

TEST_F(UnitOrderCommandsTest, WatchOrdersReachGroupedUnitsThroughTheGroup) {
  struct Case {
    const char *statement;
    int mode;
    Vector3P position;
    bool watchesC;
  };
  // An AI entity is watched as a target and any other object as a position; objNull ends the
  // watch. The cases run on the same unit, and objNull comes last so that A is back at WMNo for
  // the radio check below.
  const Case cases[] = {
      {"A doWatch house", WMPos, Vector3P(70, 10, 80), false},
      {"A doWatch [1, 2]", WMPos, Vector3P(1, 10, 2), false},
      {"A doWatch C", WMTgt, Vector3P(0, 0, 0), true},
      {"A doWatch objNull", WMNo, Vector3P(0, 0, 0), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    ASSERT_EQ(Run(c.statement), "");
    EXPECT_EQ(A->GetWatchMode(), c.mode);
    if (c.mode == WMPos) {
      EXPECT_TRUE(NearlyEqual(A->GetWatchPos(), c.position));
    }
    if (c.watchesC) {
      ASSERT_NE(RecordOf(L, C), nullptr);
      EXPECT_EQ(A->GetWatchTarget(), RecordOf(L, C));
    }
    EXPECT_EQ(Radio().GetQueued().Size(), 0);
  }

  // The radio forms: one message of the kind, for the listed units.
  ASSERT_EQ(Run("[A, B] commandWatch [5, 6]"), "");
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  auto *position = Queued<RadioMessageWatchPos>(0);
  ASSERT_NE(position, nullptr);
  EXPECT_TRUE(NearlyEqual(position->GetValue(), Vector3P(5, 10, 6)));
  EXPECT_EQ(Listed(position->GetRecipients()), (std::vector<AIUnit *>{A, B}));
  // Queuing alone changes nothing: the mode is still the one left by the last silent case.
  EXPECT_EQ(A->GetWatchMode(), WMNo);
  // The queue is emptied after each check, so that the next message is again at index 0.
  Radio().CancelAll(nullptr);
  ASSERT_EQ(Run("B commandWatch C"), "");
  auto *target = Queued<RadioMessageWatchTgt>(0);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetValue(), RecordOf(L, C));
  Radio().CancelAll(nullptr);
  ASSERT_EQ(Run("B commandWatch objNull"), "");
  EXPECT_NE(Queued<RadioMessageWatchAuto>(0), nullptr);
}

TEST_F(UnitOrderCommandsTest, WatchOfAUnitWithoutGroupSetsItsBrainAtOnce) {
  AIBrain *brainD = D;
  ASSERT_EQ(Run("D doWatch [1, 2]"), "");
  EXPECT_EQ(brainD->GetWatchMode(), WMPos);
  EXPECT_TRUE(NearlyEqual(brainD->GetWatchPos(), Vector3P(1, 10, 2)));
  ASSERT_EQ(Run("D doWatch objNull"), "");
  EXPECT_EQ(brainD->GetWatchMode(), WMNo);
  // Without a group the brain knows no targets: the entity's position.
  ASSERT_EQ(Run("D commandWatch C"), "");
  // With no group there is no shared target list to hold C, so the place where C stands is watched
  // instead. The radio form also acts at once, since there is no channel to speak on.
  EXPECT_EQ(brainD->GetWatchMode(), WMPos);
  EXPECT_TRUE(NearlyEqual(brainD->GetWatchPos(), Vector3P(120, 10, 140)));

  struct Case {
    const char *statement;
    const char *error;
  };
  // The position is read as soon as the left operand yields a brain, so D without a group reports
  // the empty array here, whereas "D doMove [1]" reports nothing. With no brain at all, the right
  // operand is not looked at.
  const Case cases[] = {
      {"A doWatch []", "dim 0 3"},
      {"D doWatch []", "dim 0 3"},
      {"[] doWatch []", ""},
      {"[house] doWatch [1]", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(Run(c.statement), c.error) << c.statement;
}

TEST_F(UnitOrderCommandsTest, LookAndGlanceSetTheUnitsWithoutRadio) {
  // Although the command names a list of units, each one is set directly, with no message and no
  // new subgroup command.
  ASSERT_EQ(Run("[A, B] lookAt house"), "");
  for (AIUnit *unit : {A, B}) {
    EXPECT_EQ(unit->GetWatchMode(), WMPos);
    EXPECT_TRUE(NearlyEqual(unit->GetWatchPos(), Vector3P(70, 10, 80)));
  }
  ASSERT_EQ(Run("A glanceAt C"), "");
  TargetNormal *record = RecordOf(L, C);
  ASSERT_NE(record, nullptr);
  // A glance records the target with an accuracy of 4.0 for both fields, against the 1.1 and 0.3
  // of a fire order.
  EXPECT_FLOAT_EQ(record->accuracy, 4.0f);
  EXPECT_FLOAT_EQ(record->sideAccuracy, 4.0f);
  EXPECT_EQ(A->GetWatchMode(), WMTgtGlance);
  EXPECT_EQ(A->GetGlanceTarget(), record);
  ASSERT_EQ(Run("A glanceAt [3, 4]"), "");
  EXPECT_EQ(A->GetWatchMode(), WMPosGlance);
  EXPECT_TRUE(NearlyEqual(A->GetGlancePos(), Vector3P(3, 10, 4)));
  ASSERT_EQ(Run("A lookAt objNull"), "");
  // lookAt with objNull stores a null target and leaves the mode at WMTgt, unlike doWatch, which
  // returns to WMNo. Code that reads the mode must therefore expect a target of null.
  EXPECT_EQ(A->GetWatchTarget(), nullptr);
  EXPECT_EQ(A->GetWatchMode(), WMTgt);
  EXPECT_EQ(Run("A lookAt [1, \"x\"]"), "type STR_EVAL_TYPESTRING STR_EVAL_TYPESCALAR");
  // A unit without a group is set directly.
  AIBrain *brainD = D;
  ASSERT_EQ(Run("D lookAt [1, 2]"), "");
  EXPECT_EQ(brainD->GetWatchMode(), WMPos);
  EXPECT_EQ(Radio().GetQueued().Size(), 0);
}

TEST_F(UnitOrderCommandsTest, IdsRunOnAcrossBothForms) {
  // Silent and radio orders draw on one counter of the group: doMove takes 20, commandMove takes
  // 21 while its message is still waiting, and 22 comes next.
  G->SetNextCommandId(20);
  ASSERT_EQ(Run("A doMove [1, 2]"), "");
  ASSERT_EQ(Run("B commandMove [1, 2]"), "");
  ASSERT_NE(TopOf(A), nullptr);
  EXPECT_EQ(TopOf(A)->_id, 20);
  auto *message = Queued<RadioMessageCommand>(0);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->GetCommand()._id, 21);
  EXPECT_EQ(G->PeekNextCommandId(), 22);
}

} // namespace unitordertest

// The group's spoken orders: what a command does when it has been said
// (the leader's own crew as vehicle orders, the other units as issued
// commands, the confirmation and the interface stamps), the team and follow
// orders, and the standing orders with their sentences, effects and the
// group's sending. The fixture group has leader L commanding a vehicle
// driven by D with gunner G in the primary turret, infantry A and B; a
// second group holds X.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioCommand.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiRadioState.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/radioSentence.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireState.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportRadio.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/AI/unitAnswerFixture.hpp"

namespace radioorderstest {

// Text for UseCrew. Turret 0 is the primary gunner's and turret 1 the commanding observer's, which
// is what the numbers passed to Seat rely on. Named has both a display name and a spoken word,
// Unnamed an empty display name, and Heli derives from Air so that its parent can serve as the
// world's air type.
const char *const RadioOrdersConfig = R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  CREWMAN_CLASSES;
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    class Turrets {
      class T0 : NewTurret { primaryGunner = 1; primaryObserver = 0; commanding = 0; };
      class T1 : NewTurret { primaryGunner = 0; primaryObserver = 1; commanding = 2; };
    };
  };
  class Named : Vehicle { displayNameShort = "tank short"; nameSound = "tankWord"; };
  class Unnamed : Vehicle { displayNameShort = ""; nameSound = "plainWord"; };
  class Air : Vehicle {};
  class Heli : Air {};
};
)";

// A record of an entity, known to everyone.
class Record : public TargetInGroup {
public:
  explicit Record(EntityAI *entity) : TargetInGroup(nullptr, entity) {}
  // Spares the tests from building up knowledge, so an order at a record is never refused because
  // the unit has not seen the target.
  bool IsKnownBy(const AIBrain *) const override { return true; }
};

// Keeps the persons to whom a target would be shown, in call order, in place of sending anything.
class ShowingNetwork : public NetworkManager {
public:
  void ShowTarget(Object *person, Target *target) override { shown.push_back(person); }
  std::vector<Object *> shown;
};

struct Confirmation {
  AIBrain *from;
  int message;
};

// The Ref members and vectors own the objects, and the raw pointers such as group, L or A are
// borrowed from them. TearDown has to undo the links between persons, units, seats and the world
// before those owners let go.
class RadioOrdersTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    previousWorld = GWorld;
    GWorld = &world;
    Glob().time = 100000;
    // SetInstance hands back the instance it replaces, which TearDown puts in place again.
    savedNetwork = NetworkManager::SetInstance(&network);
    ui = new InGameUI();
    world.SetInGameUI(ui);
    // Must come before LoadType and Make, which read the classes this text defines.
    UseCrew(RadioOrdersConfig);
    crewType = typetest::LoadType<EntityAITypePlain>("Crewman");
    center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    group = NewGroup();
    other = NewGroup();
    vehicleType = Make("Fixture");
    vehicle = new Transport(vehicleType.GetRef(), nullptr, true);
    // The order matters: units take slots in it, so the group reads D, G, L, A, B. Tests that look
    // for the first living unit or the first to report depend on this.
    D = NewUnit(group, "D");
    G = NewUnit(group, "G");
    L = NewUnit(group, "L");
    A = NewUnit(group, "A");
    B = NewUnit(group, "B");
    X = NewUnit(other, "X");
    L->SetRank(RankSergeant);
    // A seat of -1 is the driver, 0 and 1 are turret numbers. L in the observer turret is named
    // effective commander separately just below, as the orders to the crew go through him.
    Seat(D, -1);
    Seat(G, 0);
    Seat(L, 1);
    vehicle->SetEffCommander(Person_(L));
    group->SetLeader(L);
    other->SetLeader(X);
  }
  // Seats are emptied and both radio channels cleared first, so neither the vehicle nor a waiting
  // message still refers to the crew when persons and units are released.
  void TearDown() override {
    world.SetCameraOnObject(nullptr);
    vehicle->SetDriver(nullptr);
    for (int i = 0; i < vehicle->GetTurrets().Size(); ++i) vehicle->GetTurrets()[i]->SetGunner(nullptr);
    for (int i = 0; i < vehicle->GetMaxCargo(); ++i) vehicle->SetCargoMan(i, nullptr);
    group->GetOrderChannel()->CancelAll(nullptr);
    // The vehicle may have no radio channel, hence the check.
    if (vehicle->GetRadio()) vehicle->GetRadio()->CancelAll(nullptr);
    records.clear();
    // The unit was built on the person and the person was given the unit as brain, so the two
    // refer to each other. Taking the brain away breaks that ring before the lists are emptied.
    for (Person *person : persons) person->SetBrain(nullptr);
    persons.clear();
    units.clear();
    groups.clear();
    world.SetCenter(TWest, nullptr);
    center = nullptr;
    vehicle = nullptr;
    vehicleType = nullptr;
    crewType = nullptr;
    world.SetInGameUI(nullptr);
    NetworkManager::SetInstance(savedNetwork);
    Glob().time = 0;
    GWorld = previousWorld;
    crewtest::CrewedTypeTest::TearDown();
  }
  AIGroup *NewGroup() {
    Ref<AIGroup> made = new AIGroup(true);
    // EXPECT and not ASSERT, because a fatal check returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(center->AddGroup(made));
    groups.push_back(made);
    return made;
  }
  // Ties person, brain, group slot and main subgroup together. Both memberships are needed: the
  // slot gives the unit its place in the group, and the subgroup is where HasCommand looks for
  // issued commands.
  AIUnit *NewUnit(AIGroup *in, const char *name) {
    persons.push_back(new Person(nullptr, crewType, CreateObjectId{}));
    Ref<AIUnit> unit = new AIUnit(persons.back());
    persons.back()->SetBrain(unit);
    unit->SetDebugName(name);
    units.push_back(unit);
    in->SetUnit(in->NUnits(), unit);
    in->GetMainSubgroup()->AddUnit(unit);
    return unit;
  }
  static Person *Person_(AIUnit *unit) { return CastToPerson(unit->GetPerson()); }
  // Sets both sides of the seat, the unit's vehicle and the vehicle's crewman. Orders to the crew
  // look at both, so setting one alone would leave the fixture inconsistent.
  void Seat(AIUnit *unit, int turret) {
    unit->SetInVehicle(vehicle);
    if (turret >= 0) vehicle->GetTurrets()[turret]->SetGunner(Person_(unit));
    else vehicle->SetDriver(Person_(unit));
  }
  // The list keeps the record alive until TearDown, so commands and turrets may refer to it
  // through a plain pointer.
  Record *NewRecord(EntityAI *entity) {
    records.push_back(new Record(entity));
    return records.back();
  }
  static AIGroup::UnitList List(std::initializer_list<AIUnit *> members) {
    AIGroup::UnitList list;
    for (AIUnit *unit : members) list.Add(LLink<AIUnit>(unit));
    return list;
  }
  // The mission context is the default because it is one in which commands are issued, spoken and
  // confirmed. The join and undefined contexts silence both sentence and confirmation.
  static Command Cmd(int message, int context = Command::CtxMission) {
    Command command;
    command._message = message;
    command._context = context;
    return command;
  }
  // Asks the unit's subgroup, so the answer is shared by all members of it. Telling two units
  // apart therefore needs them in different subgroups.
  static bool HasCommand(const AIUnit *unit, int message) {
    return unit->GetSubgroup() && unit->GetSubgroup()->HasCommand(message);
  }
  // The confirmations queued on the group's order channel.
  std::vector<Confirmation> Confirmations() const {
    // Looks at the waiting messages only, not at one being spoken, and passes over anything on the
    // channel that is not a confirmation.
    std::vector<Confirmation> found;
    const auto &queued = group->GetOrderChannel()->GetQueued();
    for (int i = 0; i < queued.Size(); ++i)
      if (auto *confirm = dynamic_cast<RadioMessageCommandConfirm *>(queued[i].GetRef()))
        found.push_back({confirm->GetSender(), confirm->GetCommand()._message});
    return found;
  }
  // Empties the whole order channel, so any other order waiting there goes as well.
  void ClearConfirmations() { group->GetOrderChannel()->CancelAll(nullptr); }
  // The drive orders queued on the vehicle's channel.
  std::vector<RadioMessageVMove *> DriveOrders() const {
    // The pointers are borrowed from the queue: they end with the next CancelAll. A vehicle
    // without a radio has no drive orders.
    std::vector<RadioMessageVMove *> found;
    if (!vehicle->GetRadio()) return found;
    const auto &queued = vehicle->GetRadio()->GetQueued();
    for (int i = 0; i < queued.Size(); ++i)
      if (auto *move = dynamic_cast<RadioMessageVMove *>(queued[i].GetRef())) found.push_back(move);
    return found;
  }
  // The fire state of the turret the person mans; null when he mans none.
  FireState *TurretFire(AIUnit *gunner) const {
    // Finds the turret by its gunner, so after a change of seats it answers for the new place. A
    // turret without weapons gives null too.
    TurretContext context;
    if (!vehicle->FindTurretByGunner(Person_(gunner), context) || !context._weapons) return nullptr;
    return &context._weapons->_fire;
  }
  // Null means either that the turret has no target or that the person mans no turret. Tests that
  // need the difference also check TurretFire.
  Target *TurretTarget(AIUnit *gunner) const {
    FireState *fire = TurretFire(gunner);
    return fire ? fire->_fireTarget.GetLink() : nullptr;
  }
  std::vector<int> CrewOrderKinds() const {
    std::vector<int> kinds;
    for (int i = 0; i < vehicle->GetCrewOrders().Size(); ++i) kinds.push_back(vehicle->GetCrewOrders()[i].kind);
    return kinds;
  }
  Turret *T0() const { return vehicle->GetTurrets()[0]; }

  // Declared before the references below, so it is destroyed after them.
  World world;
  ShowingNetwork network;
  NetworkManager *savedNetwork = nullptr;
  World *previousWorld = nullptr;
  Ref<InGameUI> ui;
  Ref<EntityAIType> crewType;
  Ref<crewtest::OpenTransportType> vehicleType;
  Ref<Transport> vehicle;
  Ref<AICenter> center;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<Record>> records;
  AIGroup *group = nullptr, *other = nullptr;
  AIUnit *L = nullptr, *D = nullptr, *G = nullptr, *A = nullptr, *B = nullptr, *X = nullptr;
};

// ---- command ----

TEST_F(RadioOrdersTest, CommandCategories) {
  struct Case {
    int message, context;
    const char *category;
  };
  // The context is looked at first: both interface contexts give UICommand, even for an attack
  // that would otherwise be urgent. Only then does the kind of command count, with three attacking
  // commands urgent, five normal and the remaining ones default.
  const Case cases[] = {
      {Command::Wait, Command::CtxUI, "UICommand"},      {Command::Attack, Command::CtxUIJoin, "UICommand"},
      {Command::Attack, Command::CtxMission, "UrgentCommand"}, {Command::Fire, Command::CtxMission, "UrgentCommand"},
      {Command::AttackAndFire, Command::CtxAuto, "UrgentCommand"},
      {Command::Move, Command::CtxMission, "NormalCommand"},  {Command::Support, Command::CtxMission, "NormalCommand"},
      {Command::GetIn, Command::CtxMission, "NormalCommand"}, {Command::GetOut, Command::CtxMission, "NormalCommand"},
      {Command::HealSoldier, Command::CtxMission, "NormalCommand"},
      {Command::Wait, Command::CtxMission, "Default"},        {Command::Stop, Command::CtxMission, "Default"},
      {Command::Action, Command::CtxMission, "Default"},      {Command::Dismiss, Command::CtxMission, "Default"},
      {Command::NoCommand, Command::CtxMission, "Default"},
  };
  for (const Case &c : cases) {
    Ref<RadioMessageCommand> message = new RadioMessageCommand(group, List({A}), Cmd(c.message, c.context), false, true);
    EXPECT_STREQ(message->GetCategory().Data(), c.category) << c.message << " " << c.context;
  }
}

TEST_F(RadioOrdersTest, RecipientsOfTheMainSubgroupOrOfTheList) {
  // With the main flag set the list is left empty and membership of the main subgroup decides.
  // That is why taking A out further down has no effect on him.
  Ref<RadioMessageCommand> main = new RadioMessageCommand(group, List({}), Cmd(Command::Move), true, true);
  for (AIUnit *unit : {L, D, G, A, B}) EXPECT_TRUE(main->IsRecipient(unit));
  EXPECT_FALSE(main->IsRecipient(X));
  main->RemoveRecipient(A);
  EXPECT_TRUE(main->IsRecipient(A));

  Ref<RadioMessageCommand> listed = new RadioMessageCommand(group, List({A, B, A}), Cmd(Command::Move), false, true);
  EXPECT_TRUE(listed->IsRecipient(A));
  EXPECT_FALSE(listed->IsRecipient(L));
  // Removal takes one entry per call: A, B, A becomes B, A, so two entries remain and A is still
  // addressed through the second.
  listed->RemoveRecipient(A);
  ASSERT_EQ(listed->GetRecipients().Size(), 2);
  EXPECT_EQ(listed->GetRecipients()[0].GetLink(), B);
  EXPECT_TRUE(listed->IsRecipient(A)) << "only the first entry leaves";
}

TEST_F(RadioOrdersTest, SpokenCommandsReachTheCrewAsVehicleOrders) {
  Ref<EntityAI> mark = new EntityAI(nullptr, crewType, CreateObjectId{});
  Record *record = NewRecord(mark);
  // The driver and the gunner form a subgroup of their own.
  Ref<AISubgroup> crew = new AISubgroup();
  // HasCommand answers for a whole subgroup, so D and G are moved away from A. Otherwise a MOVE
  // issued to A could show up as theirs.
  group->AddSubgroup(crew);
  crew->AddUnit(D);
  crew->AddUnit(G);
  // MOVE to the driver and the gunner: the vehicle drives, nobody is issued.
  Command move = Cmd(Command::Move);
  move._destination = Vector3P(10, 0, 20);
  Ref<RadioMessageCommand> message = new RadioMessageCommand(group, List({D, G}), move, false, true);
  // The effect is called directly, without sending the message through a channel, so the queues
  // hold nothing but what the command itself produced.
  message->OnTransmitted(RadioChannel::KindGroup);
  // Two addressed crewmen still make one drive order, since they ride in one vehicle.
  ASSERT_EQ(DriveOrders().size(), 1u);
  EXPECT_FLOAT_EQ(DriveOrders()[0]->GetDestination().Z(), 20.0f);
  EXPECT_FALSE(HasCommand(D, Command::Move));
  EXPECT_FALSE(HasCommand(G, Command::Move));
  EXPECT_TRUE(Confirmations().empty()) << "nothing issued, nothing confirmed";
  // The crew is left out when commands are issued, but that must work on a copy: the message's own
  // list is still needed by whoever reads it afterwards.
  EXPECT_EQ(message->GetRecipients().Size(), 2) << "the message keeps its recipients";

  // MOVE to the driver and A: the vehicle drives and A alone is issued.
  vehicle->GetRadio()->CancelAll(nullptr);
  message = new RadioMessageCommand(group, List({D, A}), move, false, true);
  message->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(DriveOrders().size(), 1u);
  EXPECT_TRUE(HasCommand(A, Command::Move));
  EXPECT_FALSE(HasCommand(D, Command::Move));
  // One unit was issued the command, so there is a confirmation. It comes from the first living
  // entry of the list, D, although he was not the one issued it.
  ASSERT_EQ(Confirmations().size(), 1u);
  EXPECT_EQ(Confirmations()[0].from, D) << "the first live entry confirms";

  // ATTACK on the gunner: a turret fire order at the record.
  Command attack = Cmd(Command::Attack);
  attack._targetE = record;
  message = new RadioMessageCommand(group, List({G}), attack, false, true);
  message->OnTransmitted(RadioChannel::KindGroup);
  ASSERT_TRUE(TurretFire(G));
  EXPECT_EQ(TurretTarget(G), record);
  // An ATTACK command also gives leave to fire. A target order, tested in TargetOrders, leaves
  // this false and merely aims.
  EXPECT_TRUE(TurretFire(G)->_fireCommanded);
  EXPECT_FALSE(HasCommand(G, Command::Attack));

  // STOP to the driver: simple command 1 on the vehicle's channel.
  vehicle->GetRadio()->CancelAll(nullptr);
  message = new RadioMessageCommand(group, List({D}), Cmd(Command::Stop), false, true);
  message->OnTransmitted(RadioChannel::KindGroup);
  ASSERT_TRUE(vehicle->GetRadio());
  const auto &queued = vehicle->GetRadio()->GetQueued();
  ASSERT_EQ(queued.Size(), 1);
  EXPECT_NE(dynamic_cast<RadioMessageVSimpleCommand *>(queued[0].GetRef()), nullptr);
  EXPECT_FALSE(HasCommand(D, Command::Stop));
}

TEST_F(RadioOrdersTest, TheLeaderAsGunnerGetsNoTurretOrder) {
  // Turret 1 is emptied before L takes turret 0 from G, so that he holds one seat and is found as
  // the gunner there.
  vehicle->GetTurrets()[1]->SetGunner(nullptr);
  vehicle->GetTurrets()[0]->SetGunner(Person_(L));
  vehicle->SetEffCommander(Person_(L));
  Ref<EntityAI> mark = new EntityAI(nullptr, crewType, CreateObjectId{});
  Command attack = Cmd(Command::Attack);
  attack._targetE = NewRecord(mark);
  Ref<RadioMessageCommand> message = new RadioMessageCommand(group, List({L}), attack, false, true);
  message->OnTransmitted(RadioChannel::KindGroup);
  // The leader does not order himself: his own turret gets no target, and as a crewman he is not
  // issued the command either.
  EXPECT_EQ(TurretTarget(L), nullptr);
  EXPECT_FALSE(HasCommand(L, Command::Attack));
}

TEST_F(RadioOrdersTest, JoinLeavesTheCargoOfTheGroupAndJoinsTheCommander) {
  // Room for cargo is made first so that A can be put in place 0.
  vehicle->SetMaxCargo(2);
  vehicle->SetCargoMan(0, Person_(A));
  A->SetInVehicle(vehicle);
  A->SetInCargo(true);
  // L starts outside the main subgroup, so that his return to it is a visible effect of the JOIN
  // addressed to his driver.
  Ref<AISubgroup> apart = new AISubgroup();
  group->AddSubgroup(apart);
  apart->AddUnit(L);
  Ref<RadioMessageCommand> message = new RadioMessageCommand(group, List({D, A}), Cmd(Command::Join), false, true);
  message->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(L->GetSubgroup(), group->GetMainSubgroup()) << "the commander's subgroup joined";
  // A rides as cargo in the same vehicle, so he comes along with it and needs no command. With
  // nobody issued anything there is nothing to confirm.
  EXPECT_FALSE(HasCommand(A, Command::Join));
  EXPECT_TRUE(Confirmations().empty());
  A->SetInVehicle(nullptr);
}

TEST_F(RadioOrdersTest, CommandsThatDoNothing) {
  struct Case {
    const char *name;
    int message;
    bool transmit;
  };
  // The last column is the message's final constructor argument. When it is false the command is
  // spoken but not carried out, so even a valid MOVE leaves no trace.
  const Case cases[] = {{"heal without target object", Command::Heal, true},
                        {"attack without any target", Command::Attack, true},
                        {"speak only", Command::Move, false}};
  for (const Case &c : cases) {
    Ref<RadioMessageCommand> message = new RadioMessageCommand(group, List({A}), Cmd(c.message), false, c.transmit);
    message->OnTransmitted(RadioChannel::KindGroup);
    EXPECT_FALSE(HasCommand(A, c.message)) << c.name;
    EXPECT_TRUE(Confirmations().empty()) << c.name;
  }
  // A command is carried out in the name of the leader, so it lapses when he has died between
  // giving it and its being said.
  L->SetLifeState(LifeDead);
  Ref<RadioMessageCommand> dead = new RadioMessageCommand(group, List({A}), Cmd(Command::Move), false, true);
  dead->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_FALSE(HasCommand(A, Command::Move));
  L->SetLifeState(LifeAlive);

  // The group is gone by the time the command is said.
  Ref<AIGroup> gone = new AIGroup(true);
  Ref<RadioMessageCommand> orphan = new RadioMessageCommand(gone, List({A}), Cmd(Command::Move), false, true);
  // Releases the group's last reference. The message holds only a link to it, so both the effect
  // and the sentence must cope with a group that has vanished.
  gone = nullptr;
  orphan->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_FALSE(HasCommand(A, Command::Move));
  RadioSentence sentence;
  EXPECT_TRUE(orphan->PrepareSentence(sentence).GetLength() == 0);
}

TEST_F(RadioOrdersTest, ALeaderOnFootIssuesMoveToEveryUnit) {
  // A is on foot, so he has no crew of his own to steer. D, though still driving, is issued MOVE
  // like any other unit and no drive order is queued.
  group->SetLeader(A);
  Ref<RadioMessageCommand> message = new RadioMessageCommand(group, List({D, B}), Cmd(Command::Move), false, true);
  message->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_TRUE(DriveOrders().empty());
  EXPECT_TRUE(HasCommand(B, Command::Move));
  EXPECT_TRUE(HasCommand(D, Command::Move));
}

TEST_F(RadioOrdersTest, Confirmations) {
  Ref<RadioMessageCommand> message = new RadioMessageCommand(group, List({A, B}), Cmd(Command::Move), false, true);
  message->OnTransmitted(RadioChannel::KindGroup);
  // Two units are addressed, but one confirmation is enough and it comes from the first in the
  // list.
  ASSERT_EQ(Confirmations().size(), 1u);
  EXPECT_EQ(Confirmations()[0].from, A);
  EXPECT_EQ(Confirmations()[0].message, Command::Move);

  ClearConfirmations();
  // Addressed to the main subgroup the list is empty, so that subgroup's leader confirms. The
  // check reads Leader() again and does not assume that the choice of B was accepted.
  group->GetMainSubgroup()->SelectLeader(B);
  message = new RadioMessageCommand(group, List({}), Cmd(Command::Move), true, true);
  message->OnTransmitted(RadioChannel::KindGroup);
  ASSERT_EQ(Confirmations().size(), 1u);
  EXPECT_EQ(Confirmations()[0].from, group->GetMainSubgroup()->Leader());

  struct Case {
    int message, context;
  };
  // WAIT is silent by its kind, the other two by their context: a move given as part of joining or
  // without a context is not confirmed.
  for (const Case &c : {Case{Command::Wait, Command::CtxMission}, Case{Command::Move, Command::CtxJoin},
                        Case{Command::Move, Command::CtxUndefined}}) {
    ClearConfirmations();
    message = new RadioMessageCommand(group, List({A}), Cmd(c.message, c.context), false, true);
    message->OnTransmitted(RadioChannel::KindGroup);
    EXPECT_TRUE(Confirmations().empty()) << c.message << " " << c.context;
  }

  ClearConfirmations();
  // Not local and with a role index, A counts as a player. He confirms for himself, and B, next in
  // the list, does not speak in his place.
  Person_(A)->SetLocal(false);
  A->SetPlayerRoleIndex(0);
  message = new RadioMessageCommand(group, List({A, B}), Cmd(Command::Move), false, true);
  message->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_TRUE(Confirmations().empty()) << "a player confirming unit";
  A->SetPlayerRoleIndex(-1);
  Person_(A)->SetLocal(true);
}

TEST_F(RadioOrdersTest, TheCamerasUnitGetsOneOrderStamp) {
  world.SetCameraOnObject(Person_(A));
  Glob().time = 200000;
  // The last argument is false, so the command is not carried out. The interface is stamped all
  // the same, because the camera's unit has heard an order.
  Ref<RadioMessageCommand> message = new RadioMessageCommand(group, List({A}), Cmd(Command::Wait), false, false);
  message->OnTransmitted(RadioChannel::KindGroup);
  // A is still in the main subgroup, so the main stamp is set. After he moves to a subgroup of his
  // own the same message sets the other one and leaves the main stamp at 200000.
  EXPECT_EQ(ui->LastMainOrderTime(), 200000);
  EXPECT_NE(ui->LastOtherOrderTime(), 200000);

  Ref<AISubgroup> apart = new AISubgroup();
  group->AddSubgroup(apart);
  apart->AddUnit(A);
  // Each step gets its own time, so a stamp shows which message set it.
  Glob().time = 300000;
  message->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(ui->LastOtherOrderTime(), 300000);
  EXPECT_EQ(ui->LastMainOrderTime(), 200000);

  Glob().time = 400000;
  message = new RadioMessageCommand(group, List({B}), Cmd(Command::Wait), false, false);
  message->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_NE(ui->LastOtherOrderTime(), 400000) << "not a recipient";
}

TEST_F(RadioOrdersTest, VariablesComeFromTheMoveSentenceValues) {
  Ref<RadioMessageCommand> message = new RadioMessageCommand(group, List({A}), Cmd(Command::Move), false, true);
  // The values are written straight into the message, which tests the mapping to variables apart
  // from the computation of the values.
  MoveSentenceInfo &info = message->GetMoveInfo();
  info.groupCompactness = 0.4f;
  info.nearestUnitDistance = 30;
  info.groupDistance = 80;
  info.locationDistance = 500;
  info.groupCoreRadius = 25;
  info.insideLocation = 1;
  info.moveToObject = 2;
  info.recipientsRadius = 12;
  const std::pair<const char *, float> expected[] = {
      {"GroupCompactness", 0.4f}, {"DistanceToUnit", 30},      {"DistanceToSender", 1},
      {"DistanceToGroup", 80},    {"DistanceToLocation", 500}, {"GroupCoreRadius", 25},
      {"UnitDistanceFactor", 0},  {"InsideLocation", 1},       {"MoveToObject", 1},
      {"DistanceToRecipients", 80}, {"RecipientsRadius", 12}};
  for (const auto &[name, value] : expected) {
    const int index = RadioMessage::FindVariable(name);
    // Stops at a name that is not known, so a negative index is not passed on to GetVariable.
    ASSERT_GE(index, 0) << name;
    EXPECT_FLOAT_EQ(message->GetVariable(index), value) << name;
  }
  // Before any sentence is prepared the values are those of a fresh MoveSentenceInfo, which keeps
  // the variables usable.
  Ref<RadioMessageCommand> fresh = new RadioMessageCommand(group, List({A}), Cmd(Command::Move), false, true);
  EXPECT_FLOAT_EQ(fresh->GetVariable(RadioMessage::FindVariable("GroupCompactness")), 1.0f);
  EXPECT_FLOAT_EQ(fresh->GetVariable(RadioMessage::FindVariable("MoveToObject")), 0.0f);
}

// ---- team and join ----

TEST_F(RadioOrdersTest, TeamsAreSetWhenTheMessageIsMade) {
  Ref<RadioMessageTeam> team = new RadioMessageTeam(group, List({A, B}), 1);
  // Checked before the message is transmitted: the constructor itself assigns the teams.
  // Transmitting later leaves them as they are.
  EXPECT_EQ(ui->GetTeam(A), 1);
  EXPECT_EQ(ui->GetTeam(B), 1);
  RadioSentence params;
  // Two units make the plural sentence, and the single unit further down the singular one.
  EXPECT_STREQ(team->PrepareSentence(params).Data(), "SentTeamPlural");
  ASSERT_EQ(params.Size(), 3) << "units, colour, leader";
  team->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(ui->GetTeam(A), 1);

  Ref<RadioMessageTeam> one = new RadioMessageTeam(group, List({A}), 2);
  RadioSentence single;
  EXPECT_STREQ(one->PrepareSentence(single).Data(), "SentTeam");
  EXPECT_EQ(ui->GetTeam(A), 2);

  // A team from a script outside the five colours.
  Ref<RadioMessageTeam> odd = new RadioMessageTeam(group, List({B}), 7);
  // B keeps team 1 from the first message. The number 7 assigns nothing, yet the sentence is still
  // said, with units and leader but no colour.
  EXPECT_EQ(ui->GetTeam(B), 1) << "nothing given";
  RadioSentence oddParams;
  EXPECT_STREQ(odd->PrepareSentence(oddParams).Data(), "SentTeam");
  EXPECT_EQ(oddParams.Size(), 2) << "no colour";

  Ref<RadioMessageTeam> foreign = new RadioMessageTeam(group, List({X}), 3);
  // The constructor passes over units that do not belong to the message's group, so X stays
  // without a team.
  EXPECT_EQ(ui->GetTeam(X), 0) << "a unit of another group";
}

TEST_F(RadioOrdersTest, JoinNamesTheUnitToFollowOrTheLeader) {
  Ref<RadioMessageJoin> join = new RadioMessageJoin(group, B, List({A}));
  RadioSentence params;
  EXPECT_STREQ(join->PrepareSentence(params).Data(), "SentCmdFollow");
  EXPECT_EQ(params.Size(), 2);
  // With the unit to follow dead the order is still said and the leader is named in its place.
  // Once A, the sole recipient, is dead too, there is nobody to address and nothing is said.
  B->SetLifeState(LifeDead);
  RadioSentence dead;
  EXPECT_STREQ(join->PrepareSentence(dead).Data(), "SentCmdFollow");
  A->SetLifeState(LifeDead);
  RadioSentence none;
  EXPECT_EQ(join->PrepareSentence(none).GetLength(), 0);
  A->SetLifeState(LifeAlive);
  B->SetLifeState(LifeAlive);
}

// ---- standing orders ----

TEST_F(RadioOrdersTest, SendStateAppliesAtOnceWhereNoRadioIsNeeded) {
  RadioChannel &radio = *group->GetOrderChannel();
  // The leader needs no radio to tell himself: the order takes effect inside the call and nothing
  // is queued.
  group->SendState(new RadioMessageBehaviour(group, List({L}), CMCombat), false);
  EXPECT_EQ(L->GetCombatModeMajor(), CMCombat);
  EXPECT_EQ(radio.GetQueued().Size(), 0);

  // A mixed list is split. L changes at once and is taken off the recipients, while A and B stay
  // unchanged until the queued message has been said.
  group->SendState(new RadioMessageBehaviour(group, List({L, A, B}), CMStealth), false);
  EXPECT_EQ(L->GetCombatModeMajor(), CMStealth);
  EXPECT_NE(A->GetCombatModeMajor(), CMStealth);
  ASSERT_EQ(radio.GetQueued().Size(), 1);
  auto *queued = dynamic_cast<RadioMessageBehaviour *>(radio.GetQueued()[0].GetRef());
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->GetRecipients().Size(), 2);
  EXPECT_FALSE(queued->IsRecipient(L));
  radio.CancelAll(nullptr);

  // With true as the second argument everyone is changed directly and the radio is left out.
  group->SendState(new RadioMessageBehaviour(group, List({L, A, B}), CMAware), true);
  for (AIUnit *unit : {L, A, B}) EXPECT_EQ(unit->GetCombatModeMajor(), CMAware);
  EXPECT_EQ(radio.GetQueued().Size(), 0);

  // Without a leader there is no one to speak, so the order is applied directly and is not left
  // waiting on the channel.
  other->SetLeader(nullptr);
  other->SendState(new RadioMessageBehaviour(other, List({X}), CMSafe), false);
  EXPECT_EQ(X->GetCombatModeMajor(), CMSafe);
  EXPECT_EQ(other->GetOrderChannel()->GetQueued().Size(), 0);
}

TEST_F(RadioOrdersTest, StateSentences) {
  struct Case {
    const char *name;
    Ref<RadioMessageState> message;
    const char *sentence;
    const char *check;
  };
  // The last column is the text the report log must contain. A null there means that nothing from
  // lib/AI may have been reported.
  const Case cases[] = {
      {"behaviour 3", new RadioMessageBehaviour(group, List({A}), 3), "SentBehaviourAware", nullptr},
      {"behaviour 7", new RadioMessageBehaviour(group, List({A}), 7), "", "Behaviour"},
      {"open fire", new RadioMessageOpenFire(group, List({A}), 2), "SentOpenFire", nullptr},
      {"hold fire", new RadioMessageOpenFire(group, List({A}), 1), "SentHoldFire", nullptr},
      {"open fire 3", new RadioMessageOpenFire(group, List({A}), 3), "SentOpenFire", "Open Fire State"},
      {"loose", new RadioMessageLooseFormation(group, List({A}), true), "SentLooseFormation", nullptr},
      {"keep", new RadioMessageLooseFormation(group, List({A}), false), "SentKeepFormation", nullptr},
      {"formation 0", new RadioMessageFormationPos(group, List({A}), 0), "", "FormationPos"},
      {"formation 1", new RadioMessageFormationPos(group, List({A}), 1), "SentFormPosAdvance", nullptr},
      {"stance 2", new RadioMessageUnitPos(group, List({A}), 2), "SentUnitPosDown", nullptr},
      {"stance 9", new RadioMessageUnitPos(group, List({A}), 9), "", "UnitPos"},
      {"watch auto", new RadioMessageWatchAuto(group, List({A})), "SentNoTarget", nullptr},
      {"watch around", new RadioMessageWatchAround(group, List({A})), "SentWatchAround", nullptr},
      {"status", new RadioMessageReportStatus(group, List({A})), "SentReportStatus", nullptr},
  };
  for (const Case &c : cases) {
    // Emptied for each case, so a report from the previous one cannot satisfy or spoil the check.
    lines.lines.clear();
    RadioSentence params;
    EXPECT_STREQ(c.message->PrepareSentence(params).Data(), c.sentence) << c.name;
    if (*c.sentence) { EXPECT_EQ(params.Size(), 2) << c.name << ": units and leader"; }
    if (c.check) EXPECT_TRUE(lines.Has(c.check)) << c.name;
    else EXPECT_FALSE(lines.Has("lib/AI")) << c.name;
  }
  // The group's own mode picks the wording: the same order that gave SentOpenFire in the table now
  // gives the form for combat.
  group->SetCombatModeMinor(CMCombat);
  RadioSentence combat;
  Ref<RadioMessageOpenFire> open = new RadioMessageOpenFire(group, List({A}), 2);
  EXPECT_STREQ(open->PrepareSentence(combat).Data(), "SentOpenFireInCombat");

  RadioSentence dir;
  Ref<RadioMessageWatchDir> watchDir = new RadioMessageWatchDir(group, List({A}), Vector3P(1, 0, 0));
  EXPECT_STREQ(watchDir->PrepareSentence(dir).Data(), "SentWatchDir");
  EXPECT_EQ(dir.Size(), 3) << "units, clock word, leader";

  // A is a recipient, so with the camera on him the prepared message is marked as the player's.
  // The wording does not change.
  world.SetCameraOnObject(Person_(A));
  RadioSentence player;
  EXPECT_STREQ(open->PrepareSentence(player).Data(), "SentOpenFireInCombat");
  EXPECT_TRUE(open->_playerMsg);

  // No recipient left, or no leader: nothing is said.
  Ref<RadioMessageBehaviour> empty = new RadioMessageBehaviour(group, List({}), 3);
  RadioSentence none;
  EXPECT_EQ(empty->PrepareSentence(none).GetLength(), 0);
}

TEST_F(RadioOrdersTest, UnnumberedRecipientsLeaveBeforeTheSentence) {
  A->SetUnitNumber(0);
  Ref<RadioMessageOpenFire> open = new RadioMessageOpenFire(group, List({A, B}), 2);
  RadioSentence params;
  // Preparing the sentence alters the message: A, whose number is 0, is removed from the
  // recipients, and the singular list of B is what remains for the effect later.
  EXPECT_STREQ(open->PrepareSentence(params).Data(), "SentOpenFire");
  ASSERT_EQ(open->GetRecipients().Size(), 1);
  EXPECT_EQ(open->GetRecipients()[0].GetLink(), B);

  // Emptied by that: nothing is said and nothing applies.
  B->SetUnitNumber(0);
  // A known value to compare with. The message has lost its last recipient by the time it is
  // transmitted, so B's semaphore must still be 1.
  B->SetSemaphore(1);
  RadioSentence again;
  EXPECT_EQ(open->PrepareSentence(again).GetLength(), 0);
  EXPECT_EQ(open->GetRecipients().Size(), 0);
  open->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(B->GetSemaphore(), 1);

  Ref<RadioMessageBehaviour> behaviour = new RadioMessageBehaviour(group, List({A}), 3);
  RadioSentence kept;
  behaviour->PrepareSentence(kept);
  // A still has number 0, but a behaviour order keeps him, so the removal must not be moved into
  // code shared by all state orders.
  EXPECT_EQ(behaviour->GetRecipients().Size(), 1) << "only open fire and target drop them";
}

TEST_F(RadioOrdersTest, TargetSentences) {
  Ref<EntityAI> mark = new EntityAI(nullptr, crewType, CreateObjectId{});
  Record *record = NewRecord(mark);
  struct Case {
    bool engage, fire;
    const char *with, *without;
  };
  // Engage and fire are independent, giving four pairs. Both together use the sentence of the
  // ATTACK command, and each pair has its own wording for an order without a target.
  const Case cases[] = {{false, false, "SentTarget", "SentNoTarget"},
                        {false, true, "SentFire", "SentFireNoTarget"},
                        {true, true, "SentCmdAttack", "SentAttackNoTarget"},
                        {true, false, "SentEngage", "SentEngageNoTarget"}};
  for (const Case &c : cases) {
    RadioSentence with, without;
    Ref<RadioMessageTarget> a = new RadioMessageTarget(group, List({A}), record, c.engage, c.fire, false);
    Ref<RadioMessageTarget> b = new RadioMessageTarget(group, List({A}), nullptr, c.engage, c.fire, false);
    EXPECT_STREQ(a->PrepareSentence(with).Data(), c.with);
    EXPECT_STREQ(b->PrepareSentence(without).Data(), c.without);
    EXPECT_EQ(with.Size(), 3) << "units, word, leader";
  }
  // A destroyed target silences the order altogether. It does not fall back to the wording without
  // a target, which would tell the unit something else.
  record->destroyed = true;
  RadioSentence destroyed;
  Ref<RadioMessageTarget> gone = new RadioMessageTarget(group, List({A}), record, true, true, false);
  EXPECT_EQ(gone->PrepareSentence(destroyed).GetLength(), 0);
}

TEST_F(RadioOrdersTest, FireDisciplineFormationAndStatusEffects) {
  struct Case {
    const char *name;
    int before;
    Ref<RadioMessageState> message;
    int after;
  };
  // Fire and formation discipline share one semaphore value, so an order must change its own part
  // and keep the other: open fire takes 2 to 4 and hold fire takes 4 back to 2, loose formation
  // lifts 0 to 2, and keep leaves 0 alone.
  const Case cases[] = {
      {"open at 2", 2, new RadioMessageOpenFire(group, List({A}), 2), 4},
      {"hold at 4", 4, new RadioMessageOpenFire(group, List({A}), 1), 2},
      {"never at 3", 3, new RadioMessageOpenFire(group, List({A}), 0), 0},
      {"loose at 0", 0, new RadioMessageLooseFormation(group, List({A}), true), 2},
      {"keep at 0", 0, new RadioMessageLooseFormation(group, List({A}), false), 0},
  };
  for (const Case &c : cases) {
    A->SetSemaphore(c.before);
    c.message->OnTransmitted(RadioChannel::KindGroup);
    EXPECT_EQ(A->GetSemaphore(), c.after) << c.name;
  }

  // Never fire drops the automatic GET IN orders of the unit's subgroup.
  Ref<AISubgroup> apart = new AISubgroup();
  group->AddSubgroup(apart);
  apart->AddUnit(B);
  // Two GET IN commands that differ in their context only, so what is left afterwards shows that
  // the context decided and not the kind of command.
  apart->ReceiveCommand(Cmd(Command::GetIn, Command::CtxAuto));
  apart->ReceiveCommand(Cmd(Command::GetIn, Command::CtxMission));
  B->SetSemaphore(3);
  Ref<RadioMessageOpenFire> never = new RadioMessageOpenFire(group, List({B}), 0);
  never->OnTransmitted(RadioChannel::KindGroup);
  ASSERT_NE(apart->GetCommand(), nullptr);
  // The automatic command is gone and the one from the mission has become the current one.
  EXPECT_EQ(apart->GetCommand()->_context, Command::CtxMission);

  Ref<RadioMessageFormationPos> advance = new RadioMessageFormationPos(group, List({A}), 1);
  // Said twice on purpose. Repeating the same position adds up to a count of 2, while a different
  // position replaces the kind and starts again at 1.
  advance->OnTransmitted(RadioChannel::KindGroup);
  advance->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(A->GetFormationPositionCount(), 2);
  Ref<RadioMessageFormationPos> back = new RadioMessageFormationPos(group, List({A}), 2);
  back->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(A->GetFormationPositionKind(), 2);
  EXPECT_EQ(A->GetFormationPositionCount(), 1);

  // Values outside their range are reported and not applied.
  A->SetCombatModeMajor(CMAware);
  Ref<RadioMessageBehaviour> badBehaviour = new RadioMessageBehaviour(group, List({A}), 9);
  badBehaviour->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(A->GetCombatModeMajor(), CMAware);
  EXPECT_TRUE(lines.Has("Behaviour"));
  Ref<RadioMessageFormationPos> badPos = new RadioMessageFormationPos(group, List({A}), 5);
  badPos->OnTransmitted(RadioChannel::KindGroup);
  // Still 2 from the order to fall back above, so the refused value 5 left the earlier position
  // untouched.
  EXPECT_EQ(A->GetFormationPositionKind(), 2);
  EXPECT_TRUE(lines.Has("FormationPos"));

  group->SetHealthState(A, 2);
  group->SetAmmoState(A, 1);
  B->SetLifeState(LifeDead);
  Ref<RadioMessageReportStatus> status = new RadioMessageReportStatus(group, List({A, B}));
  // What the group believes about A is reset and he is asked to report afresh. B is dead and
  // cannot answer, so the group sets a time, 5 seconds ahead, by which it expects to hear from
  // him.
  status->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(group->GetHealthState(A), 0);
  EXPECT_EQ(group->GetAmmoState(A), 0);
  EXPECT_EQ(A->GetStatusReports(), 1);
  EXPECT_EQ(group->GetReportBeforeTime(B), Time(Glob().time + 5000));
  B->SetLifeState(LifeAlive);
}

TEST_F(RadioOrdersTest, WatchOrdersGoThroughTurretsAndCrews) {
  Ref<RadioMessageWatchPos> pos = new RadioMessageWatchPos(group, List({G}), Vector3P(5, 0, 5));
  pos->OnTransmitted(RadioChannel::KindGroup);
  ASSERT_EQ(CrewOrderKinds(), (std::vector<int>{Transport::CrewTurretWatchPosition}));
  EXPECT_EQ(vehicle->GetCrewOrders()[0].turret, T0());
  // G mans a turret without commanding the vehicle, so the order goes to the turret through the
  // crew orders and his own watch mode is not touched.
  EXPECT_EQ(G->GetWatchMode(), WMNo);

  Ref<RadioMessageWatchDir> dir = new RadioMessageWatchDir(group, List({L}), Vector3P(1, 0, 0));
  dir->OnTransmitted(RadioChannel::KindGroup);
  // The commander takes the direction himself and also passes it to his gunner, which is why G
  // changes without being a recipient.
  EXPECT_EQ(L->GetWatchMode(), WMDir);
  EXPECT_EQ(G->GetWatchMode(), WMDir) << "the commander's gunner";

  // Clears what the previous order left, so that WMNo below proves nothing was passed on this
  // time.
  G->SetNoWatch();
  L->SetPlayerRoleIndex(0);
  Person_(L)->SetLocal(false);
  dir->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(G->GetWatchMode(), WMNo) << "a player commander passes nothing on";
  L->SetPlayerRoleIndex(-1);
  Person_(L)->SetLocal(true);

  Ref<RadioMessageWatchAuto> autoG = new RadioMessageWatchAuto(group, List({G, A}));
  // A is given a direction and the turret a target first; otherwise there would be nothing for the
  // automatic watch to clear.
  A->SetWatchDirection(Vector3P(0, 0, 1));
  Ref<EntityAI> mark = new EntityAI(nullptr, crewType, CreateObjectId{});
  Record *record = NewRecord(mark);
  ASSERT_TRUE(vehicle->OrderTurretTarget(Person_(G), record));
  autoG->OnTransmitted(RadioChannel::KindGroup);
  // The single entry is the one from the watch position order at the start of the test. For a
  // turret, automatic watch means dropping the target and not queueing another order.
  EXPECT_EQ(CrewOrderKinds().size(), 1u) << "no watch order: the turret's target is cleared";
  EXPECT_EQ(TurretTarget(G), nullptr);
  EXPECT_EQ(A->GetWatchMode(), WMNo);
}

TEST_F(RadioOrdersTest, TargetOrders) {
  Ref<EntityAI> mark = new EntityAI(nullptr, crewType, CreateObjectId{});
  Record *record = NewRecord(mark);
  // With both engage and fire set, all three targets of the unit are filled: the one to engage,
  // the one he may fire at and the assigned one.
  Ref<RadioMessageTarget> attack = new RadioMessageTarget(group, List({A}), record, true, true, false);
  attack->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(A->GetEngageTarget(), record);
  EXPECT_EQ(A->GetTargetEnableFire(), record);
  EXPECT_EQ(A->GetTargetAssigned(), record);

  Ref<RadioMessageTarget> cancel = new RadioMessageTarget(group, List({A}), nullptr, false, false, true);
  cancel->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(A->GetTargetAssigned(), nullptr);

  // The recipient's own vehicle as target changes nothing for him.
  Record *own = NewRecord(vehicle);
  Ref<RadioMessageTarget> self = new RadioMessageTarget(group, List({D}), own, true, true, false);
  self->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(D->GetTargetAssigned(), nullptr);
  EXPECT_EQ(TurretTarget(G), nullptr);

  // A gunner who does not command: his turret takes the target.
  Ref<RadioMessageTarget> gunner = new RadioMessageTarget(group, List({G}), record, true, true, false);
  gunner->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(TurretTarget(G), record);
  ASSERT_TRUE(TurretFire(G));
  // This is what separates the order from the ATTACK command, which sets the flag.
  EXPECT_FALSE(TurretFire(G)->_fireCommanded) << "a target order only aims";
  // The turret holds the target in his place, so his personal assignment stays empty.
  EXPECT_EQ(G->GetTargetAssigned(), nullptr);

  // The leader riding: only the gunner's turret is ordered.
  Ref<RadioMessageTarget> leader = new RadioMessageTarget(group, List({L}), record, true, true, false);
  // The turret still aims at the record from the previous case. It is cleared so that the target
  // found below must have come through the leader.
  vehicle->OrderTurretTarget(Person_(G), nullptr);
  leader->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(TurretTarget(G), record);
  EXPECT_EQ(L->GetTargetAssigned(), nullptr);
  // Without a gunner nothing changes for him.
  vehicle->OrderTurretTarget(Person_(G), nullptr);
  T0()->SetGunner(nullptr);
  leader->OnTransmitted(RadioChannel::KindGroup);
  // G is seated again before the check, since TurretTarget finds the turret by its gunner and
  // would give null without him whatever the turret holds.
  T0()->SetGunner(Person_(G));
  EXPECT_EQ(TurretTarget(G), nullptr);
  EXPECT_EQ(L->GetTargetAssigned(), nullptr);

  // A remote player is shown the target; the camera's unit stamps the
  // interface.
  Person_(B)->SetLocal(false);
  Person_(B)->SetRemotePlayer(2);
  world.SetCameraOnObject(Person_(A));
  Glob().time = 250000;
  Ref<RadioMessageTarget> both = new RadioMessageTarget(group, List({A, B}), record, false, false, false);
  both->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(network.shown, (std::vector<Object *>{Person_(B)}));
  EXPECT_EQ(ui->LastTargetOrderTime(), 250000);
  Person_(B)->SetLocal(true);

  // Unsaid: the slots forget the assigned targets.
  group->FindSlot(A)->_assignTarget = record;
  both->OnCanceled();
  EXPECT_EQ(group->FindSlot(A)->_assignTarget.GetLink(), nullptr);
}

TEST_F(RadioOrdersTest, CategoriesOfTheStateOrders) {
  // The temporary Ref owns the message until the end of the whole expression, which covers the
  // comparison. The orders 0 and 1 restrain fire and are urgent, while the leave to fire is a
  // normal command.
  EXPECT_STREQ(Ref<RadioMessageOpenFire>(new RadioMessageOpenFire(group, List({A}), 0))->GetCategory().Data(),
               "UrgentCommand");
  EXPECT_STREQ(Ref<RadioMessageOpenFire>(new RadioMessageOpenFire(group, List({A}), 1))->GetCategory().Data(),
               "UrgentCommand");
  EXPECT_STREQ(Ref<RadioMessageOpenFire>(new RadioMessageOpenFire(group, List({A}), 2))->GetCategory().Data(),
               "NormalCommand");
  // Urgent even with no target and neither engage nor fire, so here the kind of message decides
  // and not its content.
  EXPECT_STREQ(Ref<RadioMessageTarget>(new RadioMessageTarget(group, List({A}), nullptr, false, false, false))
                   ->GetCategory()
                   .Data(),
               "UrgentCommand");
}

// ---- command sentences ----

// A spoken parameter as (kind, words, text).
std::string DescribeParam(const SentenceParam *param) {
  if (!param) return "null";
  const char *kind = "word";
  if (dynamic_cast<const SentenceParamUnitList *>(param)) kind = "units";
  else if (dynamic_cast<const SentenceParamUnit *>(param)) kind = "unit";
  else if (dynamic_cast<const SentenceParamText *>(param)) kind = "text";
  else if (dynamic_cast<const SentenceParamDistance *>(param)) kind = "distance";
  else if (dynamic_cast<const SentenceParamDirection *>(param)) kind = "direction";
  else if (dynamic_cast<const SentenceParamLocation *>(param)) kind = "location";
  std::string words;
  // Only plain words are spoken out. For the other kinds the part before the bar stays empty, so a
  // unit reads as unit(|3) and a named vehicle as word(tankWord|tank short).
  if (std::string(kind) == "word") {
    AutoArray<RadioWord> said;
    param->AppendWords(said, SentencePauses{}, 1);
    for (int i = 0; i < said.Size(); ++i) words += (i ? " " : "") + std::string(said[i].word.Data());
  }
  return std::string(kind) + "(" + words + "|" + param->GetText(1).Data() + ")";
}

// Adds three vehicles that differ in how they can be named, and helpers that prepare a sentence
// and turn its parameters into text for comparison.
class CommandSentenceTest : public RadioOrdersTest {
protected:
  void SetUp() override {
    RadioOrdersTest::SetUp();
    namedType = Make("Named");
    unnamedType = Make("Unnamed");
    heliType = Make("Heli");
    // Taken as the parent of Heli and handed to the world. This is how the GET IN sentence can
    // tell a pilot's seat from a driver's.
    airType = dynamic_cast<EntityAIType *>(heliType->GetParentType());
    ASSERT_NE(airType, nullptr);
    world.SetAirType(airType);
    named = new Transport(namedType.GetRef(), nullptr, true);
    unnamed = new Transport(unnamedType.GetRef(), nullptr, true);
    heli = new Transport(heliType.GetRef(), nullptr, true);
  }
  void TearDown() override {
    // The GET IN tests assign A and B to seats, so those assignments are dropped before the
    // vehicles are released.
    for (AIUnit *unit : {A, B}) unit->UnassignVehicle();
    while (world.Locations().Size() > 0) world.RemoveLocation(world.Locations()[0]);
    world.SetAirType(nullptr);
    named = unnamed = heli = nullptr;
    namedType = unnamedType = heliType = nullptr;
    RadioOrdersTest::TearDown();
  }
  // A record of the entity of its type, at the position.
  Record *KnownRecord(EntityAI *entity, const Vector3P &position) {
    Record *record = NewRecord(entity);
    // The type and position are filled in by hand because the wording reads them from the record
    // and not from the entity itself.
    record->type = entity->GetAIType();
    record->position = position;
    return record;
  }
  static Command At(int message, const Vector3P &destination) {
    Command command = Cmd(message);
    command._destination = destination;
    return command;
  }
  struct Said {
    std::string name;
    std::vector<std::string> params;
  };
  Said Say(const Command &command, const AIGroup::UnitList &to, bool toMain = false, AIGroup *from = nullptr) {
    // A null group means the fixture's own, so a message without a group has to be built by the
    // test and given to the other form of Say.
    Ref<RadioMessageCommand> message = new RadioMessageCommand(from ? from : group, to, command, toMain, true);
    return Say(*message);
  }
  // Runs the real PrepareSentence, with its side effects: the player mark may be set and
  // recipients may leave, so tests call it for those as well as for the text.
  static Said Say(const RadioMessage &message) {
    RadioSentence params;
    Said said{message.PrepareSentence(params).Data(), {}};
    for (int i = 0; i < params.Size(); ++i) said.params.push_back(DescribeParam(params[i]));
    return said;
  }
  // The parameters after the addressed units.
  static std::vector<std::string> After(const Said &said) {
    // An unspoken sentence has no parameters, and stepping past the first one of an empty list
    // would be undefined.
    return said.params.empty() ? said.params : std::vector<std::string>(said.params.begin() + 1, said.params.end());
  }

  Ref<crewtest::OpenTransportType> namedType, unnamedType, heliType;
  EntityAIType *airType = nullptr;
  Ref<Transport> named, unnamed, heli;
};

TEST_F(CommandSentenceTest, NothingIsSaidWithoutWhatTheCommandNeeds) {
  struct Case {
    const char *what;
    std::function<void()> prepare;
    Command command;
    bool toMain;
  };
  Command heal = Cmd(Command::Heal);
  Command fire = Cmd(Command::Fire);
  Command unknown = Cmd(22);
  // Each row spoils one condition of an order that would otherwise be spoken. The prepare step
  // runs just before the sentence is made.
  const Case cases[] = {
      {"no leader", [&] { group->SetLeader(nullptr); }, Cmd(Command::Move), false},
      {"dead leader", [&] { L->SetLifeState(LifeDead); }, Cmd(Command::Move), false},
      {"wait", [] {}, Cmd(Command::Wait), false},
      {"join context", [] {}, Cmd(Command::Move, Command::CtxJoin), false},
      {"undefined context", [] {}, Cmd(Command::Move, Command::CtxUndefined), false},
      {"heal without target", [] {}, heal, false},
      {"fire without target", [] {}, fire, false},
      {"dead first unit", [&] { A->SetLifeState(LifeDead); }, Cmd(Command::Stop), false},
      {"unknown type", [] {}, unknown, false},
  };
  for (const Case &c : cases) {
    c.prepare();
    EXPECT_EQ(Say(c.command, List({A, B}), c.toMain).name, "") << c.what;
    // Undoes what a prepare step may have changed, so each silence has its own cause and not that
    // of an earlier row.
    group->SetLeader(L);
    L->SetLifeState(LifeAlive);
    A->SetLifeState(LifeAlive);
  }
  // Of all the silent cases just the unknown command number is reported; the others are ordinary
  // situations in play.
  EXPECT_EQ(Lines("Unknown command."), 1);
  Ref<RadioMessageCommand> orphan = new RadioMessageCommand(nullptr, List({A}), Cmd(Command::Stop), false, true);
  EXPECT_EQ(Say(*orphan).name, "") << "no group";
  // The counterpart to the table: with the leader back and everyone alive, the same kind of order
  // to the same units is spoken.
  EXPECT_EQ(Say(Cmd(Command::Stop), List({A, B})).name, "SentCmdStop") << "the same order said";
}

TEST_F(CommandSentenceTest, TheAddressedUnitsComeFirst) {
  const Said all = Say(Cmd(Command::Stop), List({}), true);
  EXPECT_EQ(all.name, "SentCmdStop");
  ASSERT_EQ(all.params.size(), 1u);
  // The comparison ends after the bar, so the spoken word is fixed and the displayed text is left
  // open.
  EXPECT_EQ(all.params[0].substr(0, 14), "word(allGroup|");

  world.SetCameraOnObject(Person_(B));
  Ref<RadioMessageCommand> toA = new RadioMessageCommand(group, List({A}), Cmd(Command::Stop), false, true);
  ASSERT_EQ(Say(*toA).params.size(), 1u);
  EXPECT_EQ(Say(*toA).params[0].substr(0, 6), "units(");
  // The camera is on B while the message is for A, so preparing it must not mark it as the
  // player's.
  EXPECT_FALSE(toA->_playerMsg);
  Ref<RadioMessageCommand> toB = new RadioMessageCommand(group, List({A, B}), Cmd(Command::Stop), false, true);
  Say(*toB);
  EXPECT_TRUE(toB->_playerMsg) << "the camera's unit is addressed";
}

TEST_F(CommandSentenceTest, PositionForms) {
  Record *record = KnownRecord(named, Vector3P(0, 0, 900));
  Command heal = At(Command::Heal, Vector3P(0, 0, 900));
  heal._target = named.GetRef();
  heal._targetE = record;
  // The target is 900 m away, beyond where the far form is used further down, but it has a display
  // name of its own and is named at any of these distances.
  const Said healAt = Say(heal, List({A}));
  EXPECT_EQ(healAt.name, "SentCmdHealAt") << "a named target wins over the far form";
  ASSERT_EQ(healAt.params.size(), 3u);
  EXPECT_EQ(healAt.params[1], "word(tankWord|tank short)");

  Command repair = At(Command::Repair, Vector3P(0, 0, 401));
  // Unnamed has an empty display name, so the wording falls back on the distance. At 401 the order
  // gives a grid text, at 399 a bearing and a distance.
  repair._target = unnamed.GetRef();
  const Said far = Say(repair, List({A}));
  EXPECT_EQ(far.name, "SentCmdRepairFar");
  EXPECT_EQ(After(far), std::vector<std::string>{"text(|)"}) << "the grid text";
  repair._destination = Vector3P(0, 0, 399);
  const Said near = Say(repair, List({A}));
  EXPECT_EQ(near.name, "SentCmdRepair");
  // Straight ahead gives bearing 00. The distance is spoken in tens of metres: 399 / 10 = 39.9,
  // rounded to 40. The digits are separate words.
  EXPECT_EQ(After(near), (std::vector<std::string>{"word(zero2 zero2|00)", "word(four2 zero2|40)"}));
}

TEST_F(CommandSentenceTest, BearingsAndDistancesRoundHalvesToEven) {
  struct Case {
    Vector3P destination;
    const char *bearing;
    const char *distance;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Both values are in tens. For (100, 0, 100) the bearing is 45 degrees, 4.5 tens, which goes to
  // the even 4, and the distance 141 m becomes 14. At 135 degrees 13.5 goes to the even 14;
  // likewise 45 m gives 4 and 55 m gives 6. NaN must come out as zero.
  const Case cases[] = {
      {{0, 0, 100}, "00", "10"},   {{-100, 0, 0}, "27", "10"}, {{100, 0, 100}, "04", "14"},
      {{100, 0, -100}, "14", "14"}, {{0, 0, 45}, "00", "4"},   {{0, 0, 55}, "00", "6"},
      {{nan, 0, 0}, "00", "0"},
  };
  Command command = Cmd(Command::Refuel);
  command._target = unnamed.GetRef();
  for (const Case &c : cases) {
    command._destination = c.destination;
    const Said said = Say(command, List({A}));
    EXPECT_EQ(said.name, "SentCmdRefuel") << c.bearing;
    ASSERT_EQ(said.params.size(), 3u);
    // Cuts away the spoken words and compares the displayed text, which still carries the closing
    // bracket of DescribeParam.
    EXPECT_EQ(said.params[1].substr(said.params[1].find('|') + 1), std::string(c.bearing) + ")");
    EXPECT_EQ(said.params[2].substr(said.params[2].find('|') + 1), std::string(c.distance) + ")");
  }
}

TEST_F(CommandSentenceTest, ScriptedOrdersCloseToTheUnitAreSaidWithoutAWay) {
  Command command = At(Command::Scripted, Vector3P(4, 0, 0));
  command._strParam = "do it";
  // At 4 m the order is just its text. At 6 m the way is worth telling, and two more parameters
  // follow, so the limit lies between the two.
  const Said near = Say(command, List({A}));
  EXPECT_EQ(near.name, "SentCmdActionNear");
  // The text comes from the command and has no recorded word, so the part before the bar is empty.
  EXPECT_EQ(After(near), std::vector<std::string>{"word(|do it)"});
  command._destination = Vector3P(6, 0, 0);
  const Said plain = Say(command, List({A}));
  EXPECT_EQ(plain.name, "SentCmdAction");
  EXPECT_EQ(plain.params.size(), 4u);
}

TEST_F(CommandSentenceTest, TargetWords) {
  Command attack = Cmd(Command::Attack);
  attack._target = named.GetRef();
  attack._targetE = KnownRecord(named, Vector3P(0, 0, 50));
  const Said attacked = Say(attack, List({A}));
  EXPECT_EQ(attacked.name, "SentCmdAttack");
  EXPECT_EQ(After(attacked), std::vector<std::string>{"word(tankWord|tank short)"});
  // The same vehicle as in the attack above, but without a record. The name comes from what is
  // known of the target, not from the object, so the word is unknown.
  Command fire = Cmd(Command::Fire);
  fire._target = named.GetRef();
  const Said fired = Say(fire, List({A}));
  EXPECT_EQ(fired.name, "SentCmdFire");
  ASSERT_EQ(fired.params.size(), 2u);
  EXPECT_EQ(fired.params[1].substr(0, 13), "word(unknown|") << "nobody knows it";
}

TEST_F(CommandSentenceTest, JoinNamesWhomToFollow) {
  EXPECT_EQ(Say(Cmd(Command::Join), List({A})).name, "SentCmdFollowMe");

  Ref<AISubgroup> second = new AISubgroup;
  group->AddSubgroup(second);
  // B leaves the main subgroup before he joins the new one and is made its leader, as it is the
  // leader whom the sentence names.
  group->GetMainSubgroup()->RemoveUnit(B);
  second->AddUnit(B);
  second->SelectLeader(B);
  Command join = Cmd(Command::Join);
  join._joinToSubgroup = second.GetRef();
  const Said follow = Say(join, List({A}));
  EXPECT_EQ(follow.name, "SentCmdFollow");
  ASSERT_EQ(follow.params.size(), 2u);
  EXPECT_EQ(follow.params[1].substr(0, 5), "unit(");

  // A subgroup with no members has no leader to name, so the sentence falls back on the word for
  // the whole group.
  Ref<AISubgroup> empty = new AISubgroup;
  group->AddSubgroup(empty);
  join._joinToSubgroup = empty.GetRef();
  const Said nobody = Say(join, List({A}));
  EXPECT_EQ(nobody.name, "SentCmdFollow");
  ASSERT_EQ(nobody.params.size(), 2u);
  EXPECT_EQ(nobody.params[1].substr(0, 14), "word(allGroup|");
}

TEST_F(CommandSentenceTest, GetInNamesTheSeat) {
  struct Case {
    Transport *vehicle;
    AIBrain::SeatRole role;
    const char *sentence;
  };
  const Case cases[] = {
      {heli.GetRef(), AIBrain::SeatDriver, "SentCmdGetInPilot"},
      {named.GetRef(), AIBrain::SeatDriver, "SentCmdGetInDriver"},
      {named.GetRef(), AIBrain::SeatGunner, "SentCmdGetInGunner"},
      {named.GetRef(), AIBrain::SeatCommander, "SentCmdGetInCommander"},
      {named.GetRef(), AIBrain::SeatCargo, "SentCmdGetInCargo"},
      {named.GetRef(), AIBrain::SeatNone, "SentCmdGetIn"},
  };
  for (const Case &c : cases) {
    // Drops the seat of the previous row, so the sentence follows the one assigned here.
    A->UnassignVehicle();
    // Stays true for SeatNone, where no assignment is tried, so the check below passes and the
    // plain sentence is tested.
    bool assigned = true;
    switch (c.role) {
    case AIBrain::SeatDriver: assigned = A->AssignAsDriver(c.vehicle); break;
    case AIBrain::SeatGunner: assigned = A->AssignAsGunner(c.vehicle); break;
    case AIBrain::SeatCommander: assigned = A->AssignAsCommander(c.vehicle); break;
    case AIBrain::SeatCargo: assigned = A->AssignAsCargo(c.vehicle, 0); break;
    default: break;
    }
    ASSERT_TRUE(assigned) << c.sentence;
    Command command = Cmd(Command::GetIn);
    command._target = c.vehicle;
    const Said said = Say(command, List({A}));
    EXPECT_EQ(said.name, c.sentence);
    ASSERT_EQ(said.params.size(), 2u) << c.sentence;
    EXPECT_EQ(said.params[1].substr(0, 5), "word(") << "the vehicle's word";
  }
  A->UnassignVehicle();
  ASSERT_TRUE(A->AssignAsCargo(named, 0));
  ASSERT_TRUE(B->AssignAsCargo(named, 1));
  Command command = Cmd(Command::GetIn);
  command._target = named.GetRef();
  // The cargo form needs every addressed unit to ride as cargo. As soon as B is made driver, the
  // order for both falls back to the plain one.
  EXPECT_EQ(Say(command, List({A, B})).name, "SentCmdGetInCargo");
  B->UnassignVehicle();
  ASSERT_TRUE(B->AssignAsDriver(named));
  EXPECT_EQ(Say(command, List({A, B})).name, "SentCmdGetIn") << "not every unit rides in cargo";
}

TEST_F(CommandSentenceTest, ActionSentences) {
  struct Case {
    UIActionType type;
    const char *sentence;
    size_t params;
  };
  const Case cases[] = {
      {ATHeal, "SentCmdHeal", 3},           {ATEject, "SentCmdEject", 1},
      {ATMoveToPilot, "SentCmdSwitchToDriver", 1}, {ATTouchOff, "SentCmdDetonate", 1},
      {ATSetTimer, "SentCmdActivateTimer", 1},     {ATUseMagazine, "SentCmdPlaceCharge", 1},
      {ATSalute, "SentCmdActionNear", 2},          {ATMarkEntity, "SentCmdAction", 4},
      {ATLightOn, "SentCmdActionAt", 4},
  };
  Record *record = KnownRecord(named, Vector3P(0, 0, 50));
  for (const Case &c : cases) {
    Command command = At(Command::Action, Vector3P(0, 0, 50));
    command._action = new ActionBasic(c.type, named.GetRef());
    command._target = named.GetRef();
    // Healing is left without a record so that it uses the form with bearing and distance; a named
    // target would give SentCmdHealAt instead, as PositionForms shows.
    if (c.type != ATHeal) command._targetE = record;
    const Said said = Say(command, List({A}));
    EXPECT_EQ(said.name, c.sentence) << int(c.type);
    EXPECT_EQ(said.params.size(), c.params) << int(c.type);
  }
  // Counted beforehand because the cases above may have logged such lines too. Only the difference
  // of one belongs to the order without an action.
  const int before = Lines("action");
  EXPECT_EQ(Say(Cmd(Command::Action), List({A})).name, "") << "an action order without an action";
  EXPECT_EQ(Lines("action"), before + 1);
}

TEST_F(CommandSentenceTest, MoveSentences) {
  Command toTarget = At(Command::Move, Vector3P(0, 0, 80));
  toTarget._target = named.GetRef();
  toTarget._targetE = KnownRecord(named, Vector3P(0, 0, 80));
  const Said target = Say(toTarget, List({A}));
  // A known target is named outright, with distance and direction, and no choice among move
  // sentences is needed.
  EXPECT_EQ(target.name, "SentCmdMoveToTarget");
  ASSERT_EQ(target.params.size(), 4u);
  EXPECT_EQ(target.params[1], "word(tankWord|tank short)");
  EXPECT_EQ(target.params[2].substr(0, 9), "distance(");
  EXPECT_EQ(target.params[3].substr(0, 10), "direction(");

  const Said plain = Say(At(Command::Move, Vector3P(0, 0, 80)), List({A}));
  // Not a finished sentence but the name of a selection, made with the variables the message
  // leaves behind.
  EXPECT_EQ(plain.name, "SelectCmdMoveSentence");
  std::vector<std::string> kinds;
  for (const std::string &param : After(plain)) kinds.push_back(param.substr(0, param.find('(')));
  // The order of the ten parameters is fixed. The object's word keeps its place even when there is
  // no object, since leaving it out would shift the ones after it.
  EXPECT_EQ(kinds, (std::vector<std::string>{"text", "distance", "direction", "distance", "direction", "location",
                                             "word", "direction", "distance", "direction"}));
  EXPECT_EQ(After(plain)[6], "word(|)") << "no object is named";
}

TEST_F(CommandSentenceTest, MoveValues) {
  const Vector3P destination(0, 0, 100);
  Person_(A)->Move(Vector3P(0, 0, 90));
  Person_(B)->Move(Vector3P(0, 0, 80));
  // L sits in the vehicle, so moving it places him at 70.
  vehicle->Move(Vector3P(0, 0, 70));
  AIGroup::State &state = group->GetState();
  // The group's core is written by hand and marked as valid, so the results can be worked out from
  // these numbers.
  state._coreValid = true;
  state._coreCenter = Vector3P(0, 0, 70);
  state._coreRadius = 12;
  state._compactness = 0.5f;

  MoveSentenceInfo info;
  info.Compute(A, group, List({A, B, L}), destination, nullptr);
  // All lies on one line: the nearest unit, A, is 100 - 90 = 10 away and the group's core 100 - 70
  // = 30. The recipients at 90, 80 and 70 have their centre at 80, so their radius is 10 and their
  // distance 20.
  EXPECT_FLOAT_EQ(info.nearestUnitDistance, 10);
  EXPECT_FLOAT_EQ(info.groupDistance, 30);
  EXPECT_FLOAT_EQ(info.groupCoreRadius, 12);
  EXPECT_FLOAT_EQ(info.groupCompactness, 0.5f);
  EXPECT_FLOAT_EQ(info.locationDistance, 1e10f) << "no location";
  EXPECT_EQ(info.location, nullptr);
  EXPECT_FLOAT_EQ(info.recipientsCentre.Z(), 80);
  EXPECT_FLOAT_EQ(info.recipientsRadius, 10);
  EXPECT_FLOAT_EQ(info.centreDistance, 20);
  EXPECT_FLOAT_EQ(info.moveToObject, 0) << "no object is ever found";

  MoveSentenceInfo close;
  close.Compute(A, group, List({A}), Vector3P(0, 0, 90.5f), nullptr);
  // A is half a metre from the destination and is the sole recipient, which would give 0.5 and 0.
  // Both are raised to 1.
  EXPECT_FLOAT_EQ(close.nearestUnitDistance, 1) << "at least 1";
  EXPECT_FLOAT_EQ(close.recipientsRadius, 1) << "at least 1";

  // A village around the group's centre, 40 m from the destination, with
  // words to say (a place without them is never named).
  Ref<DynamicLocation> village = new DynamicLocation();
  village->_position = Vector3P(0, 0, 60);
  village->_a = village->_b = 20;
  village->_speech.Add(RString("village"));
  world.AddLocation(village);
  MoveSentenceInfo inside;
  inside.Compute(A, group, List({A}), destination, nullptr);
  EXPECT_EQ(inside.location, village.GetRef());
  // The place is found, but the group's core at 70 is already in it, so telling the way from there
  // makes no sense and the distance stays at its huge value. The destination itself, at 100, is
  // outside.
  EXPECT_FLOAT_EQ(inside.locationDistance, 1e10f) << "the centre lies inside it";
  EXPECT_FLOAT_EQ(inside.insideLocation, 0);
  // The core is moved out of the village. The distance then is 100 - 60 = 40, measured from the
  // centre of the village and not from its edge.
  state._coreCenter = Vector3P(0, 0, 0);
  MoveSentenceInfo outside;
  outside.Compute(A, group, List({A}), destination, nullptr);
  EXPECT_FLOAT_EQ(outside.locationDistance, 40);
  EXPECT_NEAR(outside.locationBearing, 0, 1e-6);
  MoveSentenceInfo in;
  in.Compute(A, group, List({A}), Vector3P(0, 0, 70), nullptr);
  EXPECT_FLOAT_EQ(in.insideLocation, 1);
  MoveSentenceInfo farAway;
  // The village is 1100 - 60 = 1040 away, past the limit, so it is not used at all and the
  // distance keeps the value for no location.
  farAway.Compute(A, group, List({A}), Vector3P(0, 0, 1100), nullptr);
  EXPECT_EQ(farAway.location, nullptr) << "beyond 1000 m";
  EXPECT_FLOAT_EQ(farAway.locationDistance, 1e10f);

  // A prepared MOVE sentence leaves its values for the selection variables.
  Ref<RadioMessageCommand> message =
      new RadioMessageCommand(group, List({A}), At(Command::Move, destination), false, true);
  // Preparing the sentence is what fills the message's values; a message never prepared would
  // still give the fresh ones.
  Say(*message);
  EXPECT_FLOAT_EQ(message->GetVariable(RadioMessage::FindVariable("DistanceToUnit")), 10);
  // The core was moved to 0 above, so the group is now 100 away and no longer 30.
  EXPECT_FLOAT_EQ(message->GetVariable(RadioMessage::FindVariable("DistanceToGroup")), 100);
}

TEST(MoveSentenceInfoTest, FreshValues) {
  // Distances and radii of recipients start at 1 and not 0, with full compactness and no place or
  // object, so variables read before any computation stay within range.
  const MoveSentenceInfo info;
  EXPECT_EQ(info.groupDistance, 1);
  EXPECT_EQ(info.locationDistance, 1);
  EXPECT_EQ(info.nearestUnitDistance, 1);
  EXPECT_EQ(info.groupCoreRadius, 0);
  EXPECT_EQ(info.groupCompactness, 1);
  EXPECT_EQ(info.moveToObject, 0);
  EXPECT_EQ(info.location, nullptr);
  EXPECT_EQ(info.centreDistance, 1);
  EXPECT_EQ(info.recipientsRadius, 1);
  EXPECT_EQ(info.insideLocation, 0);
}

// ---- replies and notices ----

TEST_F(CommandSentenceTest, RepliesNameTheirSender) {
  struct Case {
    Ref<RadioMessageReply> message;
    const char *sentence, *category;
    bool playerMsg;
  };
  // The camera is on the sender for the whole table, so the last column shows which replies mark
  // themselves as the player's. The last four do not, even though he sends them.
  world.SetCameraOnObject(Person_(A));
  const Case cases[] = {
      {new RadioMessageUnderFire(A, group), "SentUnderFire", "UrgentCommand", true},
      {new RadioMessageCoverMe(A, group), "SentCoverMe", "Report", true},
      {new RadioMessageCovering(A, group), "SentCovering", "Report", true},
      {new RadioMessageContact(A, group), "SentContact", "UrgentCommand", false},
      {new RadioMessageClear(A, group), "SentClear", "NormalCommand", false},
      {new RadioMessageRepeatCommand(A, group), "SentRepeatCommand", "NormalCommand", false},
      {new RadioMessageWhereAreYou(A, group), "SentWhereAreYou", "NormalCommand", false},
  };
  for (const Case &c : cases) {
    RadioSentence params;
    EXPECT_EQ(std::string(c.message->PrepareSentence(params).Data()), c.sentence);
    EXPECT_EQ(std::string(c.message->GetCategory().Data()), c.category) << c.sentence;
    EXPECT_EQ(c.message->_playerMsg, c.playerMsg) << c.sentence;
    ASSERT_EQ(params.Size(), 1) << c.sentence;
    EXPECT_EQ(DescribeParam(params[0]).substr(0, 5), "unit(") << c.sentence;
  }
  Ref<RadioMessageContact> orphan = new RadioMessageContact(A, nullptr);
  RadioSentence none;
  // A reply needs both a group and a living sender; either one missing leaves it unsaid.
  EXPECT_STREQ(orphan->PrepareSentence(none).Data(), "") << "no group";
  A->SetLifeState(LifeDead);
  Ref<RadioMessageClear> dead = new RadioMessageClear(A, group);
  EXPECT_STREQ(dead->PrepareSentence(none).Data(), "") << "a dead sender";
  A->SetLifeState(LifeAlive);
}

TEST_F(CommandSentenceTest, WhereAreYouIsAnsweredByTheLeader) {
  Ref<RadioMessageWhereAreYou> message = new RadioMessageWhereAreYou(A, group);
  message->OnTransmitted(RadioChannel::KindGroup);
  ASSERT_EQ(answertest::QueuedAnswers(group, L), std::vector<int>{4}) << "REPORT POS";

  // Nothing is cleared from the channel, so the count stays at the one answer from before. In
  // place of a new answer the group gives the dead leader 10 seconds to report.
  L->SetLifeState(LifeDead);
  message->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(answertest::QueuedAnswers(group, L).size(), 1u);
  EXPECT_EQ(group->GetReportBeforeTime(L), Time(Glob().time + 10000));
  L->SetLifeState(LifeAlive);

  // The game must not speak for a player, so no answer is queued and the count stays at one.
  world.SetRealPlayer(Person_(L));
  message->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(answertest::QueuedAnswers(group, L).size(), 1u) << "a player leader answers himself";
  world.SetRealPlayer(nullptr);
}

TEST_F(CommandSentenceTest, RepeatRequestsGiveTheCommandAgain) {
  Ref<AISubgroup> second = new AISubgroup;
  group->AddSubgroup(second);
  // B gets a subgroup of his own, as it is the command of the sender's subgroup that is repeated.
  // With none received yet the request has no effect.
  group->GetMainSubgroup()->RemoveUnit(B);
  second->AddUnit(B);
  Ref<RadioMessageRepeatCommand> repeat = new RadioMessageRepeatCommand(B, group);
  ClearConfirmations();
  repeat->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(group->GetOrderChannel()->GetQueued().Size(), 0) << "no command to repeat";

  second->ReceiveCommand(At(Command::Move, Vector3P(0, 0, 300)));
  repeat->OnTransmitted(RadioChannel::KindGroup);
  const auto &queued = group->GetOrderChannel()->GetQueued();
  ASSERT_EQ(queued.Size(), 1);
  auto *command = dynamic_cast<RadioMessageCommand *>(queued[0].GetRef());
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetCommand()._message, Command::Move);
  EXPECT_FLOAT_EQ(command->GetCommand()._destination.Z(), 300);
  // The repeat is addressed to the one who asked, not to his whole subgroup or group.
  ASSERT_EQ(command->GetRecipients().Size(), 1);
  EXPECT_EQ(command->GetRecipients()[0].GetLink(), B);
  // The subgroup's command is changed after the repeat was queued. What is spoken later must still
  // be the command as it stood when asked for.
  second->GetCommand()->_destination = Vector3P(0, 0, 10);
  EXPECT_FLOAT_EQ(command->GetCommand()._destination.Z(), 300) << "a copy";
  ClearConfirmations();
}

TEST_F(CommandSentenceTest, Confirmations) {
  // Several commands share one confirmation, and any without its own wording, such as NoCommand
  // here, get the general one.
  const std::pair<int, const char *> cases[] = {
      {Command::AttackAndFire, "SentConfirmAttack"}, {Command::Attack, "SentConfirmAttack"},
      {Command::Move, "SentConfirmMove"},           {Command::NoCommand, "SentConfirmOther"}};
  for (const auto &[message, sentence] : cases) {
    Ref<RadioMessageCommandConfirm> confirm = new RadioMessageCommandConfirm(A, group, Cmd(message));
    RadioSentence params;
    EXPECT_STREQ(confirm->PrepareSentence(params).Data(), sentence);
    EXPECT_STREQ(confirm->GetCategory().Data(), "Confirmation");
    EXPECT_EQ(params.Size(), 1);
  }
  group->SetReportedDown(A, true);
  Ref<RadioMessageCommandConfirm> confirm = new RadioMessageCommandConfirm(A, group, Cmd(Command::Move));
  // Hearing a unit confirm proves that it is alive, so the mark that it was reported down is
  // cleared.
  confirm->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_FALSE(group->IsReportedDown(A));

  A->SetLifeState(LifeDead);
  RadioSentence params;
  EXPECT_STREQ(confirm->PrepareSentence(params).Data(), "");
  // When the sender has died the confirmation proves nothing. The group then expects a report
  // within 5 seconds and so finds out about the loss.
  confirm->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(group->GetReportBeforeTime(A), Time(Glob().time + 5000));
  A->SetLifeState(LifeAlive);
}

TEST_F(CommandSentenceTest, DestroyedObjects) {
  // A null type stands for an object that cannot be named. The sentence for it carries the sender
  // alone.
  Ref<RadioMessageObjectDestroyed> unknown = new RadioMessageObjectDestroyed(A, group, nullptr);
  const Said plain = Say(*unknown);
  EXPECT_EQ(plain.name, "SentObjectDestroyedUnknown");
  EXPECT_EQ(plain.params.size(), 1u);
  Ref<RadioMessageObjectDestroyed> known = new RadioMessageObjectDestroyed(A, group, namedType.GetRef());
  const Said typed = Say(*known);
  EXPECT_EQ(typed.name, "SentObjectDestroyed");
  EXPECT_EQ(After(typed), std::vector<std::string>{"word(tankWord|tank short)"});
  EXPECT_STREQ(known->GetCategory().Data(), "Completition");
}

TEST_F(CommandSentenceTest, Notices) {
  Ref<AISubgroup> second = new AISubgroup;
  group->AddSubgroup(second);
  // A and B share a subgroup and D gets one to himself, because the wording depends on the size of
  // the subgroup of the unit addressed.
  for (AIUnit *unit : {A, B}) {
    group->GetMainSubgroup()->RemoveUnit(unit);
    second->AddUnit(unit);
  }
  Ref<AISubgroup> single = new AISubgroup;
  group->AddSubgroup(single);
  group->GetMainSubgroup()->RemoveUnit(D);
  single->AddUnit(D);

  Command attack = Cmd(Command::Attack);
  attack._target = named.GetRef();
  attack._targetE = KnownRecord(named, Vector3P(0, 0, 50));
  // The temporary Ref keeps the message alive until Say has returned. The notice is addressed to B
  // alone, yet the subgroup form is used and the units are named last.
  const Said subgroup = Say(*Ref<RadioMessageNotifyCommand>(new RadioMessageNotifyCommand(List({B}), group, attack)));
  EXPECT_EQ(subgroup.name, "SentNotifyAttackSubgroup");
  ASSERT_EQ(subgroup.params.size(), 3u);
  EXPECT_EQ(subgroup.params[1], "word(tankWord|tank short)");
  EXPECT_EQ(subgroup.params[2].substr(0, 6), "units(");
  const Said alone = Say(*Ref<RadioMessageNotifyCommand>(new RadioMessageNotifyCommand(List({D}), group, attack)));
  EXPECT_EQ(alone.name, "SentNotifyAttack");
  EXPECT_EQ(alone.params.size(), 2u);

  Command support = Cmd(Command::Support);
  // Support can be announced only with a target. Without one, and for a command such as MOVE, the
  // notice is left unsaid.
  support._target = named.GetRef();
  EXPECT_EQ(Say(*Ref<RadioMessageNotifyCommand>(new RadioMessageNotifyCommand(List({B}), group, support))).name,
            "SentNotifySupport");
  EXPECT_EQ(Say(*Ref<RadioMessageNotifyCommand>(
                    new RadioMessageNotifyCommand(List({B}), group, Cmd(Command::Support))))
                .name,
            "");
  EXPECT_EQ(Say(*Ref<RadioMessageNotifyCommand>(
                    new RadioMessageNotifyCommand(List({B}), group, Cmd(Command::Move))))
                .name,
            "");

  world.SetCameraOnObject(Person_(A));
  Ref<RadioMessageNotifyCommand> toPlayer = new RadioMessageNotifyCommand(List({B, A}), group, attack);
  Say(*toPlayer);
  EXPECT_TRUE(toPlayer->_playerMsg);
  Ref<RadioMessageNotifyCommand> toOthers = new RadioMessageNotifyCommand(List({B}), group, attack);
  Say(*toOthers);
  // A is in B's subgroup but not in the list of this message, so the list alone decides whether it
  // is the player's.
  EXPECT_FALSE(toOthers->_playerMsg);
}

TEST_F(CommandSentenceTest, FireStatusJoinAndFormationCalls) {
  EXPECT_EQ(Say(*Ref<RadioMessageFireStatus>(new RadioMessageFireStatus(G, true))).name, "SentFireReady");
  const Said negative = Say(*Ref<RadioMessageFireStatus>(new RadioMessageFireStatus(G, false)));
  EXPECT_EQ(negative.name, "SentFireNegative");
  // A refusal to fire names nobody, so unlike other notices it has no parameter at all.
  EXPECT_TRUE(negative.params.empty());
  EXPECT_EQ(Say(*Ref<RadioMessageJoinDone>(new RadioMessageJoinDone(A, group))).name, "SentJoinCompleted");

  world.SetCameraOnObject(Person_(A));
  Ref<RadioMessageReturnToFormation> back = new RadioMessageReturnToFormation(group->GetMainSubgroup(), A);
  const Said called = Say(*back);
  EXPECT_EQ(called.name, "SentReturnToFormation");
  ASSERT_EQ(called.params.size(), 2u);
  // The message is built from the subgroup and the straying unit; the sender is whoever leads that
  // subgroup.
  EXPECT_EQ(back->GetSender(), group->GetMainSubgroup()->Leader());
  EXPECT_EQ(called.params[0], "unit(|" + std::to_string(A->GetUnitNumber()) + ")") << "the straying unit first";
  EXPECT_EQ(called.params[1], "unit(|" + std::to_string(back->GetSender()->GetUnitNumber()) + ")");
  EXPECT_TRUE(back->_playerMsg);
}

TEST_F(CommandSentenceTest, LostUnits) {
  Ref<RadioMessageUnitKilled> report = new RadioMessageUnitKilled(A, B);
  const Said said = Say(*report);
  EXPECT_EQ(said.name, "SentUnitKilled");
  ASSERT_EQ(said.params.size(), 2u);
  // The part before the bar is empty because DescribeParam speaks out plain words only; the number
  // is the unit's place in the group.
  EXPECT_EQ(said.params[0], "unit(|" + std::to_string(B->GetUnitNumber()) + ")") << "the lost unit first";
  EXPECT_EQ(said.params[1], "unit(|" + std::to_string(A->GetUnitNumber()) + ")");
  EXPECT_STREQ(report->GetCategory().Data(), "PriorityReport");

  // An unconscious unit is marked as down and asked to report, but keeps its place. Only when it
  // is dead does the same report remove it.
  B->SetLifeState(LifeUnconscious);
  report->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_TRUE(group->IsReportedDown(B));
  EXPECT_EQ(B->GetStatusReports(), 1);
  EXPECT_EQ(B->GetGroup(), group);

  B->SetLifeState(LifeDead);
  report->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_FALSE(group->GetMainSubgroup()->HasUnit(B)) << "a dead unit leaves its group";

  A->SetLifeState(LifeDead);
  RadioSentence params;
  EXPECT_STREQ(report->PrepareSentence(params).Data(), "") << "a dead reporter";
  A->SetLifeState(LifeAlive);
}

TEST_F(CommandSentenceTest, UnitAnswers) {
  struct Case {
    int answer;
    const char *sentence, *category;
    size_t params;
  };
  const Case cases[] = {
      {AI::AnswerAmmoLow, "SentAmmoLow", "Report", 1},
      {AI::AnswerAmmoCritical, "SentAmmoCritical", "PriorityReport", 1},
      {AI::AnswerDammageCritical, "SentDammageCritical", "CriticalReport", 1},
      {AI::AnswerReportPosition, "SentReportPosition", "Report", 2},
      {AI::AnswerReportSemaphore, "", "Report", 1},
      {99, "", "Default", 1},
  };
  AISubgroup *main = group->GetMainSubgroup();
  for (const Case &c : cases) {
    Ref<RadioMessageUnitAnswer> answer = new RadioMessageUnitAnswer(A, main, c.answer);
    const Said said = Say(*answer);
    EXPECT_EQ(said.name, c.sentence) << c.answer;
    EXPECT_EQ(said.params.size(), c.params) << c.answer;
    EXPECT_STREQ(answer->GetCategory().Data(), c.category) << c.answer;
  }
  EXPECT_EQ(Lines("Answer"), 2) << "the unknown answer's category and sentence";
  // Transmitting hands the answer to the subgroup, which updates the state the group keeps for the
  // sender.
  Ref<RadioMessageUnitAnswer> critical = new RadioMessageUnitAnswer(A, main, AI::AnswerFuelCritical);
  critical->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(group->GetFuelState(A), RSCritical) << "heard by the subgroup";

  // A remote subgroup is kept by another machine, so an answer from a unit that is no player is
  // reported and ignored. The fuel state stays critical and does not become low.
  main->SetLocal(false);
  Ref<RadioMessageUnitAnswer> remote = new RadioMessageUnitAnswer(A, main, AI::AnswerFuelLow);
  remote->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(Lines("_from->IsAnyPlayer()"), 1) << "a remote subgroup takes only players' answers";
  EXPECT_EQ(group->GetFuelState(A), RSCritical);
  main->SetLocal(true);
}

TEST_F(CommandSentenceTest, SubgroupAnswers) {
  AISubgroup *main = group->GetMainSubgroup();
  // Without a leader the message finds its speaker itself. With one given, that unit is the sender
  // even if he does not lead the subgroup.
  auto answer = [&](int value, const Command &command, AIUnit *leader = nullptr) {
    return Ref<RadioMessageSubgroupAnswer>(new RadioMessageSubgroupAnswer(main, group, value, &command, true, leader));
  };
  // A completed attack is not announced, while a completed move is.
  EXPECT_EQ(Say(*answer(AI::AnswerCommandCompleted, Cmd(Command::Attack))).name, "");
  EXPECT_EQ(Say(*answer(AI::AnswerCommandCompleted, Cmd(Command::Move))).name, "SentCommandCompleted");
  EXPECT_EQ(Say(*answer(AI::AnswerCommandFailed, Cmd(Command::Move))).name, "SentCommandFailed");
  EXPECT_EQ(Say(*answer(AI::AnswerSubgroupUnreachable, Cmd(Command::Move))).name, "SentDestinationUnreacheable");
  EXPECT_STREQ(answer(AI::AnswerCommandFailed, Cmd(Command::Move))->GetCategory().Data(), "Failure");
  Ref<RadioMessageSubgroupAnswer> forced = answer(AI::AnswerCommandFailed, Cmd(Command::Move), A);
  EXPECT_EQ(forced->GetSender(), A);
  const Said spoken = Say(*forced);
  ASSERT_EQ(spoken.params.size(), 1u);
  EXPECT_EQ(spoken.params[0], "unit(|" + std::to_string(A->GetUnitNumber()) + ")") << "the given leader speaks";

  // Asked for and not assumed to be L, since the subgroup chooses its own leader and it is his
  // state that is reset.
  AIUnit *leader = main->Leader();
  ASSERT_NE(leader, nullptr);
  // Set to critical so that a reset would show. The completed attack must leave it, and the
  // completed healing brings it back to normal.
  group->SetHealthState(leader, RSCritical);
  answer(AI::AnswerCommandCompleted, Cmd(Command::Attack))->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(group->GetHealthState(leader), RSCritical) << "an attack resets nothing";
  answer(AI::AnswerCommandCompleted, Cmd(Command::Heal))->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(group->GetHealthState(leader), RSNormal);

  Command refuel = Cmd(Command::Action);
  // Refuelling and healing can also be given as actions. Completing them must reset the same state
  // as the plain command would.
  refuel._action = new ActionBasic(ATRefuel, named.GetRef());
  group->SetFuelState(leader, RSLow);
  answer(AI::AnswerCommandCompleted, refuel)->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(group->GetFuelState(leader), RSNormal);
  Command medic = Cmd(Command::Action);
  medic._action = new ActionBasic(ATHealSoldier, named.GetRef());
  group->SetHealthState(leader, RSLow);
  answer(AI::AnswerCommandCompleted, medic)->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(group->GetHealthState(leader), RSNormal);
}

TEST_F(RadioOrdersTest, ALossIsReportedOnceAndAUnitAlreadyReportedDownIsGoneAtOnce) {
  B->SetLifeState(LifeDead);
  group->ReportUnitKilled(A, B);
  // The second call names another reporter for the same loss. As the report by A is still waiting,
  // it adds nothing.
  group->ReportUnitKilled(L, B);
  using Report = std::pair<AIBrain *, AIBrain *>;
  EXPECT_EQ(answertest::LossReports(group), std::vector<Report>{Report(A, B)}) << "one report while one waits";

  // Cleared so that a waiting report cannot be the reason why none is added below.
  group->GetOrderChannel()->CancelAll(nullptr);
  A->SetLifeState(LifeUnconscious);
  // Already known to be down, so no one needs to say it again. What happens next depends on the
  // life state: A is unconscious and stays, B is dead and leaves at once.
  group->SetReportedDown(A, true);
  group->ReportUnitKilled(L, A);
  EXPECT_TRUE(answertest::LossReports(group).empty());
  EXPECT_TRUE(group->GetMainSubgroup()->HasUnit(A)) << "a unit that is not dead stays";
  group->SetReportedDown(B, true);
  group->ReportUnitKilled(L, B);
  EXPECT_TRUE(answertest::LossReports(group).empty());
  EXPECT_FALSE(group->GetMainSubgroup()->HasUnit(B)) << "the subgroup learns at once that it is gone";
}

TEST_F(RadioOrdersTest, LossesAreReportedByTheCrewFirstThenByALocalUnitThatIsNoPlayer) {
  // D drives the vehicle; A and B are on foot after the crew.
  EXPECT_EQ(group->LossReporter(vehicle), D);
  D->SetLifeState(LifeDead);
  EXPECT_EQ(group->LossReporter(vehicle), G) << "a living crewman";
  EXPECT_EQ(group->LossReporter(nullptr), G);
  world.SetRealPlayer(Person_(G));
  // With D dead and G the player, L is next in the order of slots.
  EXPECT_EQ(group->LossReporter(nullptr), L) << "not the player";
  // No local unit is left besides the player, so the rule against players gives way: a loss
  // reported by him is better than none.
  for (AIUnit *unit : {L, A, B}) Person_(unit)->SetLocal(false);
  EXPECT_EQ(group->LossReporter(nullptr), G) << "the first living unit when no other fits";
  for (AIUnit *unit : {L, A, B}) Person_(unit)->SetLocal(true);
  world.SetRealPlayer(nullptr);

  B->SetLifeState(LifeDead);
  group->ReportDeadUnits(vehicle);
  using Report = std::pair<AIBrain *, AIBrain *>;
  // One call reports each dead unit of the group, in slot order, with G as reporter since he is
  // the first living crewman.
  EXPECT_EQ(answertest::LossReports(group), (std::vector<Report>{Report(G, D), Report(G, B)}));
  group->GetOrderChannel()->CancelAll(nullptr);

  // Each loss is to be reported by one machine. If the reporter is run elsewhere, that machine
  // sends the report.
  G->SetAILocal(false);
  group->ReportDeadUnits(vehicle);
  EXPECT_TRUE(answertest::LossReports(group).empty()) << "a reporter of another machine reports here nothing";
  G->SetAILocal(true);

  // X's group has no one left to report: the dead unit is gone at once.
  group->ReportUnitLost(A);
  EXPECT_TRUE(answertest::LossReports(group).empty()) << "a living unit is not lost";
  X->SetLifeState(LifeDead);
  // X was the only member, so nobody can speak the report. The unit is removed directly, which
  // leaves the group empty.
  other->ReportUnitLost(X);
  EXPECT_EQ(other->CountUnits(), 0);
}

TEST_F(RadioOrdersTest, AnswersGoOnTheGroupsRadioOrAreTakenAtOnceByALoneUnitsSubgroup) {
  A->SendAnswer(AI::AnswerAmmoLow);
  EXPECT_EQ(answertest::QueuedAnswers(group, A), std::vector<int>{AI::AnswerAmmoLow});
  EXPECT_EQ(group->GetAmmoState(A), RSNormal) << "not heard yet";
  // An answer changes the group's knowledge when it has been said, not when it is sent, so the
  // ammunition state is still normal until the channel is delivered.
  group->GetOrderChannel()->DeliverAll();
  EXPECT_EQ(group->GetAmmoState(A), RSLow);

  X->SendAnswer(AI::AnswerAmmoLow);
  EXPECT_TRUE(answertest::QueuedAnswers(other, X).empty());
  // X has nobody to radio to. Queueing the answer would only delay it, so his subgroup takes it
  // inside the call.
  EXPECT_EQ(other->GetAmmoState(X), RSLow) << "alone: taken at once";
}

TEST_F(RadioOrdersTest, PositionReportsAreMarkedForTheLeadingPlayerAndNoticesStampTheInterface) {
  Ref<DisplayMap> map = new DisplayMap;
  // The world holds a plain pointer to the map owned by this test, so it must be set back to null
  // before the test ends.
  world._map = map.GetRef();
  AISubgroup *main = group->GetMainSubgroup();
  Person_(A)->Move(Vector3P(30, 0, 40));
  const auto hear = [&](AIUnit *from, int answer) {
    Ref<RadioMessageUnitAnswer> message = new RadioMessageUnitAnswer(from, main, answer);
    message->OnTransmitted(RadioChannel::KindGroup);
  };
  hear(A, AI::AnswerReportPosition);
  // No real player is set yet, so the group is nobody's and the position is not marked on the map.
  EXPECT_TRUE(map->GetReportedPositions().empty()) << "the group is not the player's";
  EXPECT_EQ(ui->LastUnitNoticeTime(), 0);

  // L leads the group, so it now counts as the player's and reported positions are marked. The
  // notice stamp additionally needs the sender to be the leader.
  world.SetRealPlayer(Person_(L));
  hear(A, AI::AnswerReportPosition);
  EXPECT_EQ(map->GetReportedPositions(), std::vector<Vector3P>{Vector3P(30, 0, 40)});
  EXPECT_EQ(ui->LastUnitNoticeTime(), 0) << "A does not lead the player's group";

  struct Case {
    int answer;
    bool stamps;
  };
  for (const Case &c : {Case{AI::AnswerReportPosition, true}, Case{AI::AnswerIsLeader, true},
                        Case{AI::AnswerAmmoLow, false}}) {
    // Puts the stamp back to 0. The time is 100000 here, so a stamp set by the next answer cannot
    // be mistaken for none.
    ui->ResetForMission();
    hear(L, c.answer);
    EXPECT_EQ(ui->LastUnitNoticeTime(), c.stamps ? Glob().time : 0) << c.answer;
  }
  world.SetRealPlayer(nullptr);

  ui->ResetForMission();
  Ref<RadioMessageReturnToFormation> back = new RadioMessageReturnToFormation(main, A);
  back->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(ui->LastUnitNoticeTime(), 0) << "the camera is on no one";
  world.SetCameraOnObject(Person_(A));
  // The same message is heard twice and the camera is all that changed: the call back to formation
  // stamps the interface only for the unit the camera is on.
  back->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(ui->LastUnitNoticeTime(), Glob().time);
  world._map = nullptr;
}

} // namespace radioorderstest

// A group's commands and standing orders over a world double: command
// numbering, sending by radio and on the centre's channel, issuing into
// subgroups, standing orders merged into queued messages, the fire
// discipline tables, targets, formations, replies and the command queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiRadioState.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Vehicles/transportRadio.hpp"
#include "lib/Vehicles/turret.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

// Handed to SetArchiveClock by the fixture, so archive time follows the global game time, which
// the fixture sets to 100000.
int32_t GroupCmdClock() { return Glob().time; }

// Records the network objects the group creates.
class GroupCmdNetwork : public NetworkManager {
public:
  // Stores the bare pointer and passes nothing to the base class. The recorder owns none of the
  // objects, so tests compare the count and do not look inside them.
  void CreateObject(NetworkObject *object, bool full) override { created.push_back(object); }
  std::vector<NetworkObject *> created;
};

// A person that records the targets its weapons were turned to.
class GroupCmdAimingPerson : public Person {
public:
  using Person::Person;
  // Reports success without aiming anything. The context and weapon index are ignored, so a test
  // sees which targets were handed over and in what order, but not which weapon was meant.
  bool AimWeaponAtTarget(const TurretContext &, int, Target *target) override {
    aimed.push_back(target);
    return true;
  }
  std::vector<Target *> aimed;
};

// Two groups under one centre: L leads A, B and C in slots 0 to 3, with all four in the main
// subgroup, while the second group starts empty. The radio channels are real, so an order waits in
// a queue until a test speaks it.
class GroupCommandsTest : public ::testing::Test {
public:
  // The test world and a fixed time go in before any group, unit or entity is made. The old world
  // pointer is kept so that the destructor can put it back.
  GroupCommandsTest() : _previousWorld(GWorld) {
    GWorld = &world;
    Glob().time = 100000;
    SetArchiveClock(&GroupCmdClock);
    type = new EntityAITypePlain(ParamEntryPtr());
    center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    center->SetCommandRadio(new RadioChannel(RadioChannel::KindCommand, ParamEntryPtr()));
    group = NewGroup();
    L = NewUnit(group, 0, "L");
    L->SetRank(RankSergeant);
    A = NewUnit(group, 1, "A");
    B = NewUnit(group, 2, "B");
    C = NewUnit(group, 3, "C");
    group->SetLeader(L);
    other = NewGroup();
  }
  // The channels are emptied first, while the group and centre that own them still exist. Groups
  // are released before units, units before the entities they control, and the shared type after
  // the entities. The time goes back to 0, not to an earlier value.
  ~GroupCommandsTest() override {
    group->GetOrderChannel()->CancelAll(nullptr);
    if (center->GetCommandRadio()) center->GetCommandRadio()->CancelAll(nullptr);
    groups.clear();
    world.SetCenter(TWest, nullptr);
    center = nullptr;
    units.clear();
    entities.clear();
    type = nullptr;
    SetArchiveClock(nullptr);
    GWorld = _previousWorld;
    Glob().time = 0;
  }
  // The bare pointer returned stays valid as long as the entry in groups holds its reference. The
  // test that destroys a group therefore has to clear that entry as well as remove the group from
  // the centre.
  AIGroup *NewGroup() {
    Ref<AIGroup> made = new AIGroup(true);
    EXPECT_TRUE(center->AddGroup(made));
    groups.push_back(made);
    return made;
  }
  // Links the unit both ways with its person, then places it in a group slot and in the main
  // subgroup. Slot and subgroup are separate registrations, so both calls are needed. Without a
  // person of its own, the test gets a plain one.
  AIUnit *NewUnit(AIGroup *in, int slot, const char *name, Ref<Person> person = nullptr) {
    if (!person) person = new Person(nullptr, type, CreateObjectId{});
    // Numbers start at 1: L gets 1, A gets 2, B gets 3. Vehicles share the entities list, so a
    // unit made after one vehicle skips a number but still gets one that no other unit has.
    person->SetVehicleId(int32_t(entities.size()) + 1);
    entities.push_back(person.GetRef());
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    unit->SetDebugName(name);
    units.push_back(unit);
    in->SetUnit(slot, unit);
    in->GetMainSubgroup()->AddUnit(unit);
    return unit;
  }
  // The entities list keeps the vehicle alive, so tests may hold the bare pointer until teardown.
  EntityAIFull *NewVehicle() {
    Ref<EntityAIFull> vehicle = new EntityAIFull(nullptr, type, CreateObjectId{});
    entities.push_back(vehicle.GetRef());
    return vehicle;
  }
  // Null entries are kept as empty links on purpose: several tests pass nullptr to see how the
  // group deals with a lost unit.
  static AIGroup::UnitList List(std::initializer_list<AIUnit *> members) {
    AIGroup::UnitList list;
    for (AIUnit *unit : members) list.Add(LLink<AIUnit>(unit));
    return list;
  }
  // Sets the message and context and leaves the other fields at their defaults. An order that
  // needs a target, a destination or an action must have it added by the caller.
  static Command Make(int message, int context = Command::CtxMission) {
    Command command;
    command._message = message;
    command._context = context;
    return command;
  }
  RadioChannel &Radio() { return *group->GetOrderChannel(); }
  // Speaks the front message of the channel to its end.
  static void SpeakFront(RadioChannel &channel) {
    // NextMessage takes the front message out of the queue and makes it the current one; finishing
    // it applies its effect. Whatever that effect sends, such as a confirmation, is then found in
    // the queue, so the queue need not be empty afterwards.
    channel.NextMessage(nullptr);
    channel.FinishCurrentSilently();
  }
  // Gives null both for an index past the end and for a message of another class. Callers that go
  // on to use the pointer assert on it first.
  template <class T> static T *Queued(RadioChannel &channel, int index) {
    if (index >= channel.GetQueued().Size()) return nullptr;
    return dynamic_cast<T *>(channel.GetQueued()[index].GetRef());
  }
  // Keeps the order of the message and leaves null links in, so comparing with an exact vector
  // also proves that the group dropped null entries.
  static std::vector<AIUnit *> Recipients(const RadioMessageGroupOrder *message) {
    std::vector<AIUnit *> list;
    for (int i = 0; i < message->GetRecipients().Size(); ++i) list.push_back(message->GetRecipients()[i].GetLink());
    return list;
  }
  // Looks at the stack of the unit's current subgroup. Units sharing a subgroup therefore answer
  // alike, and a test that needs to tell them apart compares the subgroups too.
  static bool HasCommand(const AIUnit *unit, int message) {
    return unit->GetSubgroup() && unit->GetSubgroup()->HasCommand(message);
  }

  // Declared before the references below and so destroyed after them, since members go in reverse
  // order.
  World world;
  Ref<EntityAIType> type;
  Ref<AICenter> center;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<Object>> entities;
  // Plain shortcuts to objects owned by the lists above; they dangle once the destructor has
  // cleared those lists.
  AIGroup *group = nullptr, *other = nullptr;
  AIUnit *L = nullptr, *A = nullptr, *B = nullptr, *C = nullptr;

private:
  World *_previousWorld;
};

// A number is taken before the leader is checked, so a refused command still uses one up. Both
// ways of sending draw from the same counter.
TEST_F(GroupCommandsTest, CommandsAreNumberedAlsoWhenALeaderThatIsNotAliveRefusesThem) {
  DebugCapture debug;
  std::vector<int> ids;
  for (int i = 0; i < 5; ++i) {
    Command command = Make(Command::Move);
    // Round 2 is even and goes through SendCommand, which is why the log text below starts with
    // that name. Its number 2 is used although nothing is issued, and round 3 gets 3.
    if (i == 2) L->SetLifeState(LifeDead);
    if (i % 2) group->SendCommandToMainSubgroup(command);
    else group->SendCommand(command, List({A}));
    if (i == 2) L->SetLifeState(LifeAlive);
    ids.push_back(command._id);
  }
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(debug.Has("SendCommand: No command, leader L is not alive")) << debug.Text();

  debug.Clear();
  // An unconscious leader is refused just like a dead one. The five rounds used 0 to 4, so this
  // command gets 5.
  L->SetLifeState(LifeUnconscious);
  Command refused = Make(Command::Move);
  group->SendCommandToMainSubgroup(refused);
  EXPECT_TRUE(debug.Has("No command, leader L is not alive"));
  EXPECT_EQ(refused._id, 5);
  L->SetLifeState(LifeAlive);

  // The counter wraps instead of overflowing.
  group->SetNextCommandId(2147483647);
  // The call returns the current value and then steps it, so the largest int is still handed out
  // and the next call gives the smallest. That one is written as -2147483647 - 1 because
  // 2147483648 does not fit an int.
  EXPECT_EQ(group->NextCommandId(), 2147483647);
  EXPECT_EQ(group->NextCommandId(), -2147483647 - 1);
}

// The kind of command decides what a listed leader means. A move is issued to the whole list at
// once, while getting in is split: the leader takes it at once and the others hear it on the
// radio.
TEST_F(GroupCommandsTest, SendCommandIssuesToTheListedLeaderAtOnceAndSpeaksForTheOthers) {
  Command move = Make(Command::Move);
  group->SendCommand(move, List({L, A}));
  EXPECT_EQ(Radio().GetQueued().Size(), 0) << "the leader listed: issued at once, nothing spoken";
  EXPECT_TRUE(HasCommand(L, Command::Move));
  EXPECT_TRUE(HasCommand(A, Command::Move));
  EXPECT_EQ(L->GetSubgroup(), A->GetSubgroup());

  // Unlike the move above, this one leaves A waiting for the message. L must not be among the
  // recipients, or he would receive the order twice.
  Command getIn = Make(Command::GetIn);
  getIn._target = SoftLink<EntityAI>(NewVehicle());
  group->SendCommand(getIn, List({L, A}));
  EXPECT_TRUE(HasCommand(L, Command::GetIn));
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  auto *spoken = Queued<RadioMessageCommand>(Radio(), 0);
  ASSERT_TRUE(spoken);
  EXPECT_EQ(Recipients(spoken), (std::vector<AIUnit *>{A}));
  EXPECT_EQ(spoken->GetSender(), L);
}

// Follows one command from the queue to its units. The group's queries already count it while it
// waits, which keeps the two states, ordered and received, apart.
TEST_F(GroupCommandsTest, ACommandReachesItsUnitsOnlyWhenSpoken) {
  Command move = Make(Command::Move);
  group->SendCommand(move, List({nullptr, A, B}));
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  auto *message = Queued<RadioMessageCommand>(Radio(), 0);
  ASSERT_TRUE(message);
  EXPECT_EQ(Recipients(message), (std::vector<AIUnit *>{A, B})) << "null entries are dropped";
  EXPECT_TRUE(message->IsTransmit());
  // A has not received anything yet, although the two queries on the next lines already say that
  // the command exists.
  EXPECT_FALSE(HasCommand(A, Command::Move));
  EXPECT_TRUE(group->HasCommandOfType(Command::Move)) << "a queued message counts";
  EXPECT_TRUE(group->UnitHasCommandOfType(A, Command::Move));
  EXPECT_FALSE(group->UnitHasCommandOfType(C, Command::Move));
  SpeakFront(Radio());
  EXPECT_TRUE(HasCommand(A, Command::Move));
  EXPECT_TRUE(HasCommand(B, Command::Move));
  EXPECT_EQ(A->GetSubgroup(), B->GetSubgroup());
  // Issuing took both units out of the main subgroup and put them together in one of their own.
  EXPECT_NE(A->GetSubgroup(), group->GetMainSubgroup());
  ASSERT_EQ(Radio().GetQueued().Size(), 1) << "the first unit confirms";
  EXPECT_TRUE(Queued<RadioMessageCommandConfirm>(Radio(), 0));
  // Removes the waiting confirmation so that the counts below start from zero.
  Radio().CancelAll(nullptr);

  Command none = Make(Command::Move);
  group->SendCommand(none, List({nullptr}));
  EXPECT_EQ(Radio().GetQueued().Size(), 0) << "an empty list speaks nothing";

  Command viaCenter = Make(Command::Move);
  // The last argument sends the command over the centre's command channel, so the group's own
  // queue stays empty while the query still finds the command.
  group->SendCommand(viaCenter, List({C}), true);
  EXPECT_EQ(Radio().GetQueued().Size(), 0);
  EXPECT_EQ(center->GetCommandRadio()->GetQueued().Size(), 1);
  EXPECT_TRUE(group->UnitHasCommandOfType(C, Command::Move)) << "the centre's channel counts";
}

// A later order for the same unit makes the earlier one pointless, so the unit is struck from the
// message still waiting. The message itself stays for B.
TEST_F(GroupCommandsTest, ANewerGetOutTakesTheUnitOutOfAQueuedGetIn) {
  Command getIn = Make(Command::GetIn);
  getIn._target = SoftLink<EntityAI>(NewVehicle());
  group->SendCommand(getIn, List({A, B}));
  Command getOut = Make(Command::GetOut);
  group->SendCommand(getOut, List({A}));
  ASSERT_EQ(Radio().GetQueued().Size(), 2);
  auto *first = Queued<RadioMessageCommand>(Radio(), 0);
  auto *second = Queued<RadioMessageCommand>(Radio(), 1);
  EXPECT_EQ(Recipients(first), (std::vector<AIUnit *>{B}));
  EXPECT_EQ(Recipients(second), (std::vector<AIUnit *>{A}));
  // The query reads the recipients of queued messages, so striking A from the first message also
  // changes the answer for A.
  EXPECT_TRUE(group->UnitHasCommandOfType(B, Command::GetIn));
  EXPECT_FALSE(group->UnitHasCommandOfType(A, Command::GetIn));
}

// The medic is stored on the patient, who sits in the vehicle the action points at and belongs to
// another group. The test reads it right after sending, with the command still waiting in the
// radio queue.
TEST_F(GroupCommandsTest, AHealActionAssignsTheFirstListedUnitOnFootAsMedic) {
  EntityAIFull *ambulance = NewVehicle();
  AIUnit *patient = NewUnit(other, 0, "P");
  // Makes the patient the vehicle's first crew brain, which is how the order finds whom to heal.
  ambulance->SetCrewBrains(patient, nullptr, nullptr);
  struct Case {
    int action;
    AIUnit *expected;
  };
  // No unit's type is an attendant here: kind 91 finds none, 94 takes
  // the first unit on foot.
  for (const Case &c : {Case{91, nullptr}, Case{94, B}}) {
    // Cleared in each round so that a medic left by an earlier case cannot pass for a new result.
    patient->SetMedic(nullptr);
    // A is listed first but sits in a vehicle, so he is passed over. With action 94 the choice
    // falls on B, the next in the list, and C is never reached.
    A->SetInVehicle(NewVehicle());
    Command heal = Make(Command::Action);
    heal._action = new Action(UIActionType(c.action), ambulance);
    heal._target = SoftLink<EntityAI>(ambulance);
    group->SendCommand(heal, List({A, B, C}));
    EXPECT_EQ(patient->GetMedic(), c.expected) << c.action;
    A->SetInVehicle(nullptr);
    Radio().CancelAll(nullptr);
  }
}

// The subgroup gets the command directly in each case here; the radio message merely tells its
// members. It is left out when nobody else is in the group or when the leader is already near the
// destination.
TEST_F(GroupCommandsTest, TheMainSubgroupReceivesAtOnceAndIsToldUnlessItsLeaderIsThere) {
  AIGroup *single = NewGroup();
  AIUnit *alone = NewUnit(single, 0, "S");
  single->SetLeader(alone);
  Command move = Make(Command::Move);
  single->SendCommandToMainSubgroup(move);
  EXPECT_TRUE(single->GetMainSubgroup()->HasCommand(Command::Move));
  EXPECT_EQ(single->GetOrderChannel()->GetQueued().Size(), 0);

  struct Case {
    float distance;
    int spoken;
  };
  // The leader stands 5 or 7 from the origin, which is the destination. At 5 he counts as being
  // there and nothing is said; at 7 the order is spoken. The limit lies somewhere between the two.
  for (const Case &c : {Case{5.0f, 0}, Case{7.0f, 1}}) {
    // The previous round's move would otherwise satisfy the check below without a new command
    // having arrived.
    group->GetMainSubgroup()->ClearCommands();
    static_cast<Object *>(L->GetPerson())->SetPosition(Vector3P(c.distance, 0, 0));
    group->GetMainSubgroup()->SelectLeader(L);
    Command order = Make(Command::Move);
    order._destination = Vector3P(0, 0, 0);
    group->SendCommandToMainSubgroup(order);
    EXPECT_TRUE(group->GetMainSubgroup()->HasCommand(Command::Move)) << c.distance;
    ASSERT_EQ(Radio().GetQueued().Size(), c.spoken) << c.distance;
    if (c.spoken) {
      auto *message = Queued<RadioMessageCommand>(Radio(), 0);
      ASSERT_TRUE(message);
      EXPECT_TRUE(message->IsToMainSubgroup());
      EXPECT_FALSE(message->IsTransmit()) << "already received: only said";
      EXPECT_TRUE(message->IsRecipient(A));
    }
  }
}

// Whether a new subgroup is made is checked in two ways: by the subgroup the units end up in and
// by the number of objects announced to the network.
TEST_F(GroupCommandsTest, IssueCommandMakesAndReusesSubgroups) {
  GroupCmdNetwork network;
  // SetInstance returns the instance it replaces. The recorder is a local object, so the old one
  // has to be put back before the test ends.
  NetworkManager *previous = NetworkManager::SetInstance(&network);
  world.SetMode(0);

  // A soldier on foot in the main subgroup gets one of his own, to return to.
  AISubgroup *main = group->GetMainSubgroup();
  Command getIn = Make(Command::GetIn, Command::CtxAuto);
  getIn._target = SoftLink<EntityAI>(NewVehicle());
  group->IssueCommand(getIn, List({C}));
  ASSERT_NE(C->GetSubgroup(), main);
  EXPECT_TRUE(C->GetSubgroup()->HasCommand(Command::GetIn));
  // The command remembers the main subgroup as the place to rejoin, so the soldier is detached for
  // the errand and not for good.
  EXPECT_EQ(C->GetSubgroup()->GetCommand()->_joinToSubgroup.GetLink(), main);
  EXPECT_EQ(network.created.size(), 1u);

  // A driver whose subgroup holds only that vehicle's crew keeps it.
  EntityAIFull *truck = NewVehicle();
  AIUnit *D = NewUnit(group, 4, "D");
  D->SetInVehicle(truck);
  // D fills two of the crew places, and his subgroup holds nobody from outside the truck.
  // Splitting him off would gain nothing, so the command goes onto the subgroup he has.
  truck->SetCrewBrains(D, D, nullptr);
  Ref<AISubgroup> crew = new AISubgroup();
  group->AddSubgroup(crew);
  crew->AddUnit(D);
  Command board = Make(Command::GetIn);
  board._target = SoftLink<EntityAI>(NewVehicle());
  group->IssueCommand(board, List({D}));
  EXPECT_EQ(D->GetSubgroup(), crew.GetRef());
  EXPECT_TRUE(crew->HasCommand(Command::GetIn));

  // MOVE to A and B: a new subgroup, then the same one again.
  network.created.clear();
  // The announcements were cleared above, so a count of 1 means exactly one new subgroup for the
  // pair.
  Command move = Make(Command::Move);
  group->IssueCommand(move, List({A, B}));
  AISubgroup *pair = A->GetSubgroup();
  ASSERT_NE(pair, main);
  EXPECT_EQ(B->GetSubgroup(), pair);
  // The forming mark must be gone once the command is issued.
  EXPECT_FALSE(pair->IsBeingFormed());
  EXPECT_EQ(network.created.size(), 1u);
  // The listed units are exactly the members of the pair's subgroup, so it takes the second move
  // too, and the announcement count stays at 1.
  Command again = Make(Command::Move);
  group->IssueCommand(again, List({A, B}));
  EXPECT_EQ(A->GetSubgroup(), pair) << "a subgroup of exactly the listed units is reused";
  EXPECT_EQ(network.created.size(), 1u);

  // GET OUT skips a unit on foot.
  const int before = group->NSubgroups();
  // B has no vehicle to leave. If he were not skipped, he would be split from A and the subgroup
  // count would rise.
  Command out = Make(Command::GetOut);
  group->IssueCommand(out, List({B}));
  EXPECT_EQ(group->NSubgroups(), before);

  world.SetMode(1);
  NetworkManager::SetInstance(previous);
}

// Two separate rules: a vehicle follows its commander, so a passenger's move is given to him, and
// a leader who is not alive blocks orders except the automatic ones.
TEST_F(GroupCommandsTest, AListedPassengerIsReplacedByItsCommanderAndADeadLeaderBlocks) {
  EntityAIFull *truck = NewVehicle();
  A->SetInVehicle(truck);
  B->SetInVehicle(truck);
  // A holds the first two crew places, so he commands the truck in which B merely rides. Listing B
  // alone must therefore bring A out of the main subgroup.
  truck->SetCrewBrains(A, A, nullptr);
  Command move = Make(Command::Move);
  group->IssueCommand(move, List({B}));
  EXPECT_NE(A->GetSubgroup(), group->GetMainSubgroup()) << "the commander brings the vehicle";
  EXPECT_TRUE(HasCommand(A, Command::Move));
  A->SetInVehicle(nullptr);
  B->SetInVehicle(nullptr);

  DebugCapture debug;
  // Waiting to respawn counts as not alive, just like the states tried with SendCommand.
  L->SetLifeState(LifeDeadInRespawn);
  struct Case {
    int context;
    bool issued;
  };
  // The two automatic contexts pass without a living leader, since they do not stand for an order
  // of his. Mission and interface orders are refused and logged.
  for (const Case &c : {Case{Command::CtxMission, false}, Case{Command::CtxAuto, true},
                        Case{Command::CtxAutoSilent, true}, Case{Command::CtxUI, false}}) {
    group->GetMainSubgroup()->ClearCommands();
    // An issued case may have moved C into a subgroup of his own, so clearing the main subgroup
    // alone could leave an old wait behind.
    C->GetSubgroup()->ClearCommands();
    debug.Clear();
    Command wait = Make(Command::Wait, c.context);
    group->IssueCommand(wait, List({C}));
    EXPECT_EQ(HasCommand(C, Command::Wait), c.issued) << c.context;
    EXPECT_EQ(debug.Has("IssueCommand: No command, leader L is not alive"), !c.issued) << c.context;
  }
  L->SetLifeState(LifeAlive);
}

// The truck has no commander in the list to drive it, so its passengers must get out before they
// can go to another vehicle.
TEST_F(GroupCommandsTest, PassengersWithoutAListedCommanderLeaveTheirVehicle) {
  Ref<Transport> truck = new Transport(nullptr, type, CreateObjectId{});
  entities.push_back(truck.GetRef());
  B->SetInVehicle(truck);
  B->SetInCargo(true);
  Command getIn = Make(Command::GetIn);
  getIn._target = SoftLink<EntityAI>(NewVehicle());
  group->IssueCommand(getIn, List({B}));
  // The truck keeps a list of those who are leaving; B is entered there while the boarding command
  // is issued to him as well.
  ASSERT_EQ(truck->GetLeavingUnits().Size(), 1);
  EXPECT_EQ(truck->GetLeavingUnits()[0].GetLink(), B);
  EXPECT_TRUE(HasCommand(B, Command::GetIn));

  // Boarding the vehicle it sits in: it leaves its seat and goes as on foot.
  C->SetInVehicle(truck);
  // The target is the truck C already sits in. B is still on the leaving list from the first part,
  // so the size of 2 below means that C was added.
  Command board = Make(Command::GetIn);
  board._target = SoftLink<EntityAI>(truck.GetRef());
  group->IssueCommand(board, List({C}));
  EXPECT_EQ(truck->GetLeavingUnits().Size(), 2);
  EXPECT_TRUE(HasCommand(C, Command::GetIn));
  B->SetInVehicle(nullptr);
  C->SetInVehicle(nullptr);
}

// At most one waiting message may tell a unit which behaviour to take. Each send therefore looks
// through the queue first: it drops repeats, strikes units from messages with another value and
// joins messages with the same value.
TEST_F(GroupCommandsTest, BehaviourOrdersMergeIntoQueuedMessages) {
  group->SendBehaviour(CMCombat, List({L, A, B}));
  EXPECT_EQ(L->GetCombatModeMajor(), CMCombat) << "the leader at once";
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  auto *first = Queued<RadioMessageBehaviour>(Radio(), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(Recipients(first), (std::vector<AIUnit *>{A, B}));

  // Both units already wait in a message with this value, so nothing is added.
  group->SendBehaviour(CMCombat, List({A, B}));
  EXPECT_EQ(Radio().GetQueued().Size(), 1) << "the same order while queued";

  // A is struck from the waiting combat message and addressed in a new one. Otherwise he would be
  // told combat and then stealth.
  group->SendBehaviour(CMStealth, List({A}));
  ASSERT_EQ(Radio().GetQueued().Size(), 2);
  EXPECT_EQ(Recipients(first), (std::vector<AIUnit *>{B}));
  EXPECT_EQ(Recipients(Queued<RadioMessageBehaviour>(Radio(), 1)), (std::vector<AIUnit *>{A}));

  // C is already in combat behaviour, so alone he would need no order. A message with that value
  // is waiting, though, and he joins it, which turns its recipients from B into B and C.
  C->SetCombatModeMajor(CMCombat);
  group->SendBehaviour(CMCombat, List({C}));
  EXPECT_EQ(Recipients(first), (std::vector<AIUnit *>{B, C})) << "a queued message of the value takes him";

  AIUnit *D = NewUnit(group, 4, "D");
  D->SetCombatModeMajor(CMCombat);
  // With the queue empty there is no message for D to join, so his own behaviour decides and
  // nothing is sent.
  Radio().CancelAll(nullptr);
  group->SendBehaviour(CMCombat, List({D}));
  EXPECT_EQ(Radio().GetQueued().Size(), 0) << "already in that behaviour";

  group->SendBehaviour(CMSafe, List({A}));
  SpeakFront(Radio());
  EXPECT_EQ(A->GetCombatModeMajor(), CMSafe) << "applied when spoken";

  // Nobody is left to speak the order, so both units take it directly.
  group->SetLeader(nullptr);
  group->SendBehaviour(CMStealth, List({A, B}));
  EXPECT_EQ(A->GetCombatModeMajor(), CMStealth);
  EXPECT_EQ(B->GetCombatModeMajor(), CMStealth);
  EXPECT_EQ(Radio().GetQueued().Size(), 0);
}

TEST_F(GroupCommandsTest, TheFireDisciplineTablesHoldForEveryCell) {
  // The row is the current value and the column is the open fire state, or the loose flag in the
  // second table. From 4, state 1 gives 2, while from 3 it gives 1, so the loose part survives.
  // State 0 gives 0 from any row and so loses it.
  const int open[5][3] = {{0, 1, 3}, {0, 1, 3}, {0, 2, 4}, {0, 1, 3}, {0, 2, 4}};
  const int loose[5][2] = {{0, 2}, {1, 2}, {1, 2}, {3, 4}, {3, 4}};
  for (int current = 0; current < 5; ++current) {
    for (int state = 0; state < 3; ++state) EXPECT_EQ(ApplyOpenFireState(current, state), open[current][state]);
    for (int flag = 0; flag < 2; ++flag) EXPECT_EQ(ApplyLooseFormation(current, flag != 0), loose[current][flag]);
  }
  EXPECT_EQ(ApplyOpenFireState(2, 7), 2) << "an open state outside 0..2 keeps the value";
  // A current value outside 0 to 4 has no row and comes back unchanged, here 9.
  EXPECT_EQ(ApplyOpenFireState(9, 1), 9);
  EXPECT_EQ(ApplyLooseFormation(-1, true), -1);
}

// One order is turned into two steps, one for the formation and one for the fire state, each using
// the tables tested above.
TEST_F(GroupCommandsTest, SendSemaphoreSplitsIntoLooseFormationAndOpenFire) {
  struct Case {
    int from, order, expected;
  };
  // From 3 with order 2, the loose step gives 4 and open state 1 then gives 2. From 4 with order
  // 1, the flag is off, so 4 becomes 3 and then 1. Order 5 lies outside the range and leaves 1 as
  // it was.
  for (const Case &c : {Case{3, 2, 2}, Case{1, 4, 4}, Case{4, 0, 0}, Case{1, 5, 1}, Case{0, 3, 3}, Case{4, 1, 1}}) {
    L->SetSemaphore(c.from);
    group->SendSemaphore(c.order, List({L}));
    EXPECT_EQ(L->GetSemaphore(), c.expected) << c.from << " -> " << c.order;
    EXPECT_EQ(Radio().GetQueued().Size(), 0);
  }
  // For a unit that is not the leader, the two steps become two messages. By the tables A goes
  // from 3 to 4 after the first and to 2 after the second, so both must be spoken before the
  // check.
  A->SetSemaphore(3);
  group->SendSemaphore(2, List({A}));
  ASSERT_EQ(Radio().GetQueued().Size(), 2);
  EXPECT_TRUE(Queued<RadioMessageLooseFormation>(Radio(), 0));
  EXPECT_TRUE(Queued<RadioMessageOpenFire>(Radio(), 1));
  SpeakFront(Radio());
  SpeakFront(Radio());
  EXPECT_EQ(A->GetSemaphore(), 2);
}

// The second argument asks to engage and the third to fire, as the fields checked below show. The
// last one gives the order directly instead of by radio.
TEST_F(GroupCommandsTest, TargetOrdersApplyToTheLeaderAndAreSpokenToTheOthers) {
  EntityAIFull *enemy = NewVehicle();
  Ref<TargetInGroup> target = new TargetInGroup(group, enemy);
  EntityAIFull *mount = NewVehicle();
  Ref<TargetInGroup> ownVehicle = new TargetInGroup(group, mount);
  A->SetInVehicle(mount);
  // A sits in the very vehicle that is named as the target. He is dropped from the list, and since
  // it is then empty, nothing is spoken.
  group->SendTarget(ownVehicle, true, true, List({A}), false);
  EXPECT_EQ(Radio().GetQueued().Size(), 0) << "a unit's own vehicle is no target for it";
  A->SetInVehicle(nullptr);

  // The leader has the target as soon as the call returns; A and B share one message.
  group->SendTarget(target, false, true, List({L, A, B}), false);
  EXPECT_EQ(L->GetTargetAssigned(), target.GetRef());
  EXPECT_EQ(L->GetTargetEnableFire(), target.GetRef());
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  auto *message = Queued<RadioMessageTarget>(Radio(), 0);
  ASSERT_TRUE(message);
  EXPECT_EQ(Recipients(message), (std::vector<AIUnit *>{A, B}));
  EXPECT_TRUE(message->GetCancelTarget());
  group->SendTarget(target, false, true, List({A, B}), false);
  EXPECT_EQ(Radio().GetQueued().Size(), 1) << "a repeat while queued";

  // C is not the leader and still takes the target at once, because the order is direct. The queue
  // keeps its single message for A and B.
  group->SendTarget(target, true, false, List({C}), true);
  EXPECT_EQ(C->GetTargetAssigned(), target.GetRef()) << "direct";
  EXPECT_EQ(C->GetEngageTarget(), target.GetRef());
  EXPECT_EQ(Radio().GetQueued().Size(), 1);
  SpeakFront(Radio());
  EXPECT_EQ(A->GetTargetAssigned(), target.GetRef());
  Radio().CancelAll(nullptr);
}

// Three places are compared with a new formation: the subgroup itself, the waiting message and the
// message being spoken.
TEST_F(GroupCommandsTest, FormationOrdersMergeOrApplyAtOnce) {
  AISubgroup *main = group->GetMainSubgroup();
  main->SetFormation(0);
  group->SendFormation(0, main);
  EXPECT_EQ(Radio().GetQueued().Size(), 0) << "already in the formation";
  group->SendFormation(2, main);
  // The newer order replaces the waiting one instead of following it, so the subgroup does not
  // form up twice.
  group->SendFormation(3, main);
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  EXPECT_EQ(Queued<RadioMessageFormation>(Radio(), 0)->GetFormation(), 3);
  // The message with formation 3 is now being spoken and has left the queue, but it has not been
  // applied yet. That is the state the next two sends have to recognise.
  Radio().NextMessage(nullptr);
  group->SendFormation(3, main);
  EXPECT_EQ(Radio().GetQueued().Size(), 0) << "being spoken with that formation";
  group->SendFormation(4, main);
  EXPECT_EQ(Radio().GetQueued().Size(), 1) << "being spoken with another one";
  // Finishing applies the 3 that was being spoken; the 4 is still waiting in the queue and does
  // not count yet.
  Radio().FinishCurrentSilently();
  EXPECT_EQ(main->GetFormation(), 3);
  Radio().CancelAll(nullptr);

  AIGroup *single = NewGroup();
  AIUnit *alone = NewUnit(single, 0, "S");
  single->SetLeader(alone);
  // The leader is the group's sole member, so there is nobody to tell and the formation is set
  // directly.
  single->SendFormation(5, single->GetMainSubgroup());
  EXPECT_EQ(single->GetMainSubgroup()->GetFormation(), 5);
  EXPECT_EQ(single->GetOrderChannel()->GetQueued().Size(), 0);
}

TEST_F(GroupCommandsTest, RepliesAndReportStatus) {
  group->SendReportStatus(List({A}));
  // L is the leader and is not asked, and A is already asked by the waiting message, so the second
  // message goes to B alone.
  group->SendReportStatus(List({L, A, B}));
  ASSERT_EQ(Radio().GetQueued().Size(), 2);
  EXPECT_EQ(Recipients(Queued<RadioMessageReportStatus>(Radio(), 1)), (std::vector<AIUnit *>{B}));
  Radio().CancelAll(nullptr);

  group->SendFireStatus(A, true);
  group->SendFireStatus(A, true);
  EXPECT_EQ(Radio().GetQueued().Size(), 1) << "the waiting fire status is withdrawn";
  // An opposite status also takes the place of the waiting one, so the queue holds the latest
  // answer and not a contradiction.
  group->SendFireStatus(A, false);
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  EXPECT_FALSE(Queued<RadioMessageFireStatus>(Radio(), 0)->GetAnswer()) << "the newer status stays";
  Radio().CancelAll(nullptr);

  // A report needs a unit to speak it; with null the call does nothing.
  group->SendUnderFire(nullptr);
  group->SendContact(nullptr);
  group->SendClear(nullptr);
  EXPECT_EQ(Radio().GetQueued().Size(), 0);
  group->SendUnderFire(A);
  group->SendContact(A);
  group->SendClear(A);
  group->SendCoverMe(A);
  group->SendCovering(A);
  std::vector<int> types;
  for (int i = 0; i < Radio().GetQueued().Size(); ++i) types.push_back(Radio().GetQueued()[i]->GetType());
  // The type numbers stand in the order of the sends above, which also shows that these five
  // messages neither replace nor merge with each other.
  EXPECT_EQ(types, (std::vector<int>{17, 16, 18, 43, 42}));
}

// The queries look in three places: the subgroups' stacks, the group's channel and the centre's
// channel. Cancelling is narrower, since it removes automatic boarding and leaves a mission order
// alone.
TEST_F(GroupCommandsTest, CommandQueriesAndCancellingAutomaticGetIn) {
  EXPECT_FALSE(group->HasCommandOfType(Command::GetIn));
  Command stacked = Make(Command::GetIn);
  group->GetMainSubgroup()->ReceiveCommand(stacked);
  EXPECT_TRUE(group->HasCommandOfType(Command::GetIn)) << "on a subgroup's stack";
  group->GetMainSubgroup()->ClearCommands();

  EntityAIFull *truck = NewVehicle();
  // Both orders go to A. The automatic one is queued first and loses him when the mission one
  // arrives, so its message stays behind with no recipients.
  for (int context : {Command::CtxAuto, Command::CtxMission}) {
    Command getIn = Make(Command::GetIn, context);
    getIn._target = SoftLink<EntityAI>(truck);
    group->SendCommand(getIn, List({A}));
  }
  Command otherUnit = Make(Command::GetIn, Command::CtxAutoSilent);
  group->SendCommand(otherUnit, List({B}));
  // The second GET IN took A out of the first one.
  EXPECT_EQ(Recipients(Queued<RadioMessageCommand>(Radio(), 0)).size(), 0u);
  Radio().CancelAll(nullptr);

  Command autoA = Make(Command::GetIn, Command::CtxAuto);
  group->SendCommand(autoA, List({A}));
  Command missionB = Make(Command::GetIn, Command::CtxMission);
  group->SendCommand(missionB, List({B}));
  Command silentC = Make(Command::GetIn, Command::CtxAutoSilent);
  // This one goes on the centre's channel, so cancelling for C has to search there as well.
  group->SendCommand(silentC, List({C}), true);
  EXPECT_TRUE(group->HasCommandOfType(Command::GetIn));
  // Of the two messages in the group's queue, A's is automatic and goes, while B's comes from the
  // mission and stays. One message with B is left.
  group->CancelAutoGetIn(A);
  group->CancelAutoGetIn(B);
  ASSERT_EQ(Radio().GetQueued().Size(), 1);
  EXPECT_EQ(Recipients(Queued<RadioMessageCommand>(Radio(), 0)), (std::vector<AIUnit *>{B}));
  group->CancelAutoGetIn(C);
  EXPECT_EQ(center->GetCommandRadio()->GetQueued().Size(), 0);
}

// A message can outlive the group it was made for, so it has to find out whether the group still
// exists before it applies anything.
TEST_F(GroupCommandsTest, AMessageWhoseGroupIsGoneAppliesNothing) {
  AIGroup *doomed = NewGroup();
  AIUnit *leader = NewUnit(doomed, 0, "X");
  AIUnit *unit = NewUnit(doomed, 1, "Y");
  doomed->SetLeader(leader);
  Ref<RadioMessage> message = new RadioMessageBehaviour(doomed, List({unit}), CMStealth);
  // The entry is emptied and not erased, so the loop stays valid. With this reference and the
  // centre's both gone, nothing in the test keeps the group alive. The unit lives on in the units
  // list and can still be examined.
  for (auto &held : groups)
    if (held.GetRef() == doomed) held = nullptr;
  center->RemoveGroup(doomed);
  // Called directly because the group's own channel is gone with it.
  message->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_NE(unit->GetCombatModeMajor(), CMStealth);
}

// The effective behaviour is the higher of the group's and the unit's own, except that careless is
// not raised by the group. The unit is told when this result changes, not whenever its own value
// is set.
TEST_F(GroupCommandsTest, AUnitIsToldWhenItsEffectiveBehaviourChanges) {
  // With the group at stealth, going from safe to combat leaves the result at stealth, so nothing
  // is told. With the group at aware, the same step lifts it from aware to combat. Going careless
  // under a combat group drops the result and is told.
  struct Case {
    const char *name;
    int groupMode, before, value;
    bool told;
  } cases[] = {
      {"its own behaviour rises above the group's", CMAware, CMSafe, CMCombat, true},
      {"the group's behaviour stays the higher", CMStealth, CMSafe, CMCombat, false},
      {"the same behaviour again", CMAware, CMCombat, CMCombat, false},
      {"careless stays careless", CMCombat, CMAware, CMCareless, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    group->SetCombatModeMinor(c.groupMode);
    L->SetCombatModeMajor(c.before);
    // Read after the starting values are set, since setting them may count as a change too; the
    // difference then belongs to the order alone.
    const int before = L->GetCombatModeChanges();
    group->SendBehaviour(c.value, List({L}));
    EXPECT_EQ(L->GetCombatModeMajor(), c.value);
    EXPECT_EQ(L->GetCombatModeChanges() - before, c.told ? 1 : 0);
  }
  // Without a leader every unit takes it at once, and is told.
  group->SetCombatModeMinor(CMSafe);
  A->SetCombatModeMajor(CMSafe);
  group->SetLeader(nullptr);
  // Taken after the leader has been removed, so whatever that does to the count is left out.
  const int before = A->GetCombatModeChanges();
  group->SendBehaviour(CMStealth, List({A}));
  EXPECT_EQ(A->GetCombatModeChanges() - before, 1);
}

// The recording persons show when a target reaches the weapons: for the leader during the send,
// for the other unit when the message has been spoken.
TEST_F(GroupCommandsTest, ATargetTakenAtOnceOrWhenSpokenTurnsTheWeapons) {
  Ref<GroupCmdAimingPerson> leaderPerson = new GroupCmdAimingPerson(nullptr, type, CreateObjectId{});
  Ref<GroupCmdAimingPerson> unitPerson = new GroupCmdAimingPerson(nullptr, type, CreateObjectId{});
  // D takes over as leader from L, because the fixture's own units have plain persons that record
  // nothing.
  AIUnit *D = NewUnit(group, 4, "D", leaderPerson.GetRef());
  AIUnit *E = NewUnit(group, 5, "E", unitPerson.GetRef());
  group->SetLeader(D);
  EntityAIFull *enemy = NewVehicle();
  Ref<TargetInGroup> target = new TargetInGroup(group, enemy);

  group->SendTarget(target, false, true, List({D, E}), false);
  EXPECT_EQ(leaderPerson->aimed, (std::vector<Target *>{target.GetRef()})) << "the leader at once";
  EXPECT_TRUE(unitPerson->aimed.empty()) << "the other unit waits for the radio";
  SpeakFront(Radio());
  EXPECT_EQ(unitPerson->aimed, (std::vector<Target *>{target.GetRef()}));
  EXPECT_EQ(E->GetTargetAssigned(), target.GetRef());

  // A cancelling order without a target turns nothing.
  group->SendTarget(nullptr, false, false, List({D}), true);
  // The size is still 1 from the first order, so the empty target was not passed on to the
  // weapons.
  EXPECT_EQ(leaderPerson->aimed.size(), 1u);
}

// Issuing and confirming are separate: the units get the command in each table case, while the
// reply depends on its kind, its context and who the first unit is.
TEST_F(GroupCommandsTest, ASpokenCommandIsConfirmedByItsFirstUnitUnlessAPlayerOrOfAKindNeverConfirmed) {
  struct Case {
    const char *name;
    int message, context;
    bool player, confirmed;
  } cases[] = {
      {"a move", Command::Move, Command::CtxMission, false, true},
      {"a wait", Command::Wait, Command::CtxMission, false, false},
      {"context join", Command::Move, Command::CtxJoin, false, false},
      {"context undefined", Command::Move, Command::CtxUndefined, false, false},
      {"the first unit is a player", Command::Move, Command::CtxMission, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Just A, the first recipient, is ever made the player. Where there is none, null clears the
    // player set by an earlier case.
    world.SetRealPlayer(c.player ? A->GetPerson() : nullptr);
    Command command = Make(c.message, c.context);
    group->SendCommand(command, List({A, B}));
    ASSERT_EQ(Radio().GetQueued().Size(), 1);
    SpeakFront(Radio());
    // B is checked because he is not the one who confirms; his command must arrive whether or not
    // A replies.
    EXPECT_TRUE(HasCommand(B, c.message)) << "issued in every case";
    auto *confirm = Queued<RadioMessageCommandConfirm>(Radio(), 0);
    if (c.confirmed) {
      ASSERT_TRUE(confirm);
      EXPECT_EQ(confirm->GetFrom(), A);
      EXPECT_EQ(confirm->GetGroup(), group);
      EXPECT_EQ(confirm->GetCommand()._message, c.message);
      // The reply carries the number that SendCommand wrote into the caller's command, so an
      // answer can be matched to its order.
      EXPECT_EQ(confirm->GetCommand()._id, command._id);
    } else {
      EXPECT_EQ(Radio().GetQueued().Size(), 0);
    }
    Radio().CancelAll(nullptr);
  }
  world.SetRealPlayer(nullptr);

  // An attack with nothing to attack is dropped: neither issued nor
  // confirmed.
  Command attack = Make(Command::Attack);
  group->SendCommand(attack, List({C}));
  SpeakFront(Radio());
  EXPECT_FALSE(HasCommand(C, Command::Attack));
  EXPECT_EQ(Radio().GetQueued().Size(), 0);

  // To the main subgroup: its leader confirms; a message only to be said
  // is neither received nor confirmed.
  Command toMain = Make(Command::Move);
  // The message is built by hand and does not pass through the group's numbering, so the number is
  // set here.
  toMain._id = 77;
  // The recipient list is empty because the message is meant for the main subgroup. Of the two
  // flags, the first says so and the second asks for the command to be handed over when spoken.
  Radio().Transmit(new RadioMessageCommand(group, AIGroup::UnitList(), toMain, true, true));
  SpeakFront(Radio());
  EXPECT_TRUE(group->GetMainSubgroup()->HasCommand(Command::Move));
  auto *confirm = Queued<RadioMessageCommandConfirm>(Radio(), 0);
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->GetFrom(), group->GetMainSubgroup()->Leader());
  Radio().CancelAll(nullptr);
  Command sayOnly = Make(Command::Hide);
  // With the second flag off, the command is just said, as happens when the subgroup has already
  // received it directly.
  Radio().Transmit(new RadioMessageCommand(group, AIGroup::UnitList(), sayOnly, true, false));
  SpeakFront(Radio());
  EXPECT_FALSE(group->GetMainSubgroup()->HasCommand(Command::Hide));
  EXPECT_EQ(Radio().GetQueued().Size(), 0);
}

// With the vehicle flag, an order to a passenger also has to reach whoever commands his vehicle,
// as long as that person is in this group. A passenger carried by another group's vehicle cannot
// follow it and is left out.
TEST_F(GroupCommandsTest, AddressedUnitsGainTheirCommanderOfTheGroupAndLoseThoseOfAnotherGroup) {
  EntityAIFull *truck = NewVehicle();
  EntityAIFull *foreign = NewVehicle();
  AIUnit *X = NewUnit(other, 0, "X");
  truck->SetCrewBrains(B, B, nullptr);
  foreign->SetCrewBrains(X, X, nullptr);
  A->SetInVehicle(truck);
  C->SetInVehicle(foreign);
  const auto units = [](const AIGroup::UnitList &list) {
    std::vector<AIUnit *> out;
    for (int i = 0; i < list.Size(); ++i) out.push_back(list[i].GetLink());
    return out;
  };
  using Units = std::vector<AIUnit *>;
  EXPECT_EQ(units(BuildAddressedUnits(List({A, nullptr, C}), false)), (Units{A, C})) << "without the vehicle flag";
  // A rides with B, so B is added. C rides with X, who belongs to the other group, so C is
  // dropped, and the null entry goes as well.
  EXPECT_EQ(units(BuildAddressedUnits(List({A, nullptr, C}), true)), (Units{A, B}));
  EXPECT_EQ(units(BuildAddressedUnits(List({A, B}), true)), (Units{A, B})) << "a listed commander once";
  truck->SetCrewBrains(L, L, nullptr);
  // L gives the orders and need not address himself, even when he commands the truck.
  EXPECT_EQ(units(BuildAddressedUnits(List({A}), true)), (Units{A})) << "the leader is not added";
  // Both vehicles lose their crews and passengers before teardown, so no links are left between
  // them and the units.
  truck->SetCrewBrains(nullptr, nullptr, nullptr);
  foreign->SetCrewBrains(nullptr, nullptr, nullptr);
  A->SetInVehicle(nullptr);
  C->SetInVehicle(nullptr);
}

// ---- crews of real vehicles --------------------------------------------------------------

std::string GroupCrewConfig() {
  // The names in capitals stand for blocks of keys that WithCrewKeys fills in before the text is
  // loaded. T0 overrides the inherited 0 and is the primary gunner's turret; the three cargo
  // places let a unit change from one to another.
  return R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; commanding = 0; };
class CfgVehicles {
  CREWMAN_CLASSES;
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    transportSoldier = 3;
    class Turrets { class T0 : Plain { primaryGunner = 1; }; };
  };
};
)";
}

// A group of a leader L and units on a vehicle type with a driver, one
// turret T0 and three cargo places.
class GroupCrewTest : public crewtest::CrewedTypeTest {
protected:
  // The configuration must be loaded before the crew and vehicle types are looked up in it. L is
  // made first and so gets slot 0.
  void SetUp() override {
    previousWorld = GWorld;
    GWorld = &world;
    Glob().time = 100000;
    world.SetMode(1);
    UseCrew(crewtest::WithCrewKeys(GroupCrewConfig()));
    crewType = typetest::LoadType<EntityAITypePlain>("Crewman");
    center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    group = new AIGroup(true);
    ASSERT_TRUE(center->AddGroup(group));
    L = Unit("L");
    group->SetLeader(L);
    vehicleType = Make("Fixture");
    vehicle = new Transport(vehicleType, nullptr, true);
  }
  // The channels are emptied and the seats cleared while the vehicle still exists. The units' own
  // links to it are cut before they are released, and the base class, which set up the
  // configuration, comes last.
  void TearDown() override {
    group->GetOrderChannel()->CancelAll(nullptr);
    if (vehicle->GetRadio()) vehicle->GetRadio()->CancelAll(nullptr);
    crewtest::EmptySeats(*vehicle);
    vehicle = nullptr;
    group = nullptr;
    world.SetCenter(TWest, nullptr);
    center = nullptr;
    for (Ref<AIUnit> &unit : units) unit->SetInVehicle(nullptr);
    units.clear();
    persons.clear();
    crewType = nullptr;
    vehicleType = nullptr;
    Glob().time = 0;
    GWorld = previousWorld;
    crewtest::CrewedTypeTest::TearDown();
  }
  // The slot is the unit's place in the list, so L has 0 and the next unit 1. Slots are not reused
  // within a test, even when a loop makes new units in each round.
  AIUnit *Unit(const char *name) {
    Ref<Person> person = new Person(nullptr, crewType, CreateObjectId{});
    persons.push_back(person);
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    unit->SetDebugName(name);
    units.push_back(unit);
    group->SetUnit(int(units.size()) - 1, unit);
    group->GetMainSubgroup()->AddUnit(unit);
    return unit;
  }
  static Person *PersonOf(const AIUnit *unit) { return CastToPerson(unit->GetPerson()); }
  Turret *T0() const { return vehicle->GetTurrets()[0]; }
  // Vehicle and unit each keep their side of the seating, so both have to be set; the same goes
  // for the two helpers below.
  void SeatDriver(AIUnit *unit) {
    vehicle->SetDriver(PersonOf(unit));
    unit->SetInVehicle(vehicle);
  }
  void SeatGunner(AIUnit *unit) {
    T0()->SetGunner(PersonOf(unit));
    unit->SetInVehicle(vehicle);
  }
  void SeatCargo(AIUnit *unit, int place) {
    vehicle->SetCargoMan(place, PersonOf(unit));
    unit->SetInVehicle(vehicle);
    // The cargo flag is kept apart from the vehicle link, and emptying the vehicle's seats does
    // not replace clearing it, as the loop over seats below does by hand.
    unit->SetInCargo(true);
  }
  static AIGroup::UnitList List(std::initializer_list<AIUnit *> members) {
    AIGroup::UnitList list;
    for (AIUnit *unit : members) list.Add(LLink<AIUnit>(unit));
    return list;
  }
  static void SpeakFront(RadioChannel &channel) {
    channel.NextMessage(nullptr);
    channel.FinishCurrentSilently();
  }
  // Reads the target the turret's weapons are set on. Null can mean no gunner's turret, no weapons
  // or no target, so a test should compare with a particular target.
  Target *TurretTarget() const {
    TurretContext context;
    if (!vehicle->FindTurretByGunner(T0()->GetGunner(), context) || !context._weapons) return nullptr;
    return context._weapons->_fire._fireTarget.GetLink();
  }

  entitytest::WorldDouble world;
  Ref<EntityAITypePlain> crewType;
  Ref<crewtest::OpenTransportType> vehicleType;
  Ref<AICenter> center;
  Ref<AIGroup> group;
  Ref<Transport> vehicle;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;
  AIUnit *L = nullptr;

private:
  World *previousWorld = nullptr;
};

// A unit already inside can simply change seats, without getting out, boarding again or getting a
// subgroup. If the vehicle refuses the change, the order falls back to ordinary boarding.
TEST_F(GroupCrewTest, GetInToTheVehicleItSitsInMovesAUnitToItsAssignedSeat) {
  enum Seat { Driver, Gunner, Cargo0 };
  struct Case {
    const char *name;
    Seat assigned, sits;
    bool commands;
    Seat after;
    bool boards;
  } cases[] = {
      {"to its turret", Gunner, Cargo0, true, Gunner, false},
      {"to a cargo place", Cargo0, Driver, true, Cargo0, false},
      {"to the driver's seat", Driver, Cargo0, true, Driver, false},
      {"already in its seat", Driver, Driver, true, Driver, false},
      {"the vehicle refuses the change under another commander", Driver, Cargo0, false, Cargo0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // New units each round, so no assignment or command from an earlier case can influence this
    // one.
    AIUnit *unit = Unit("U");
    AIUnit *boss = Unit("K");
    switch (c.assigned) {
    case Driver: unit->AssignAsDriver(vehicle); break;
    case Gunner: unit->AssignToTurret(vehicle, 0); break;
    case Cargo0: unit->AssignAsCargo(vehicle, 0); break;
    }
    switch (c.sits) {
    case Driver: SeatDriver(unit); break;
    case Gunner: SeatGunner(unit); break;
    // Cargo units sit in place 1, while an assigned cargo unit belongs in place 0. The two numbers
    // let the check below tell a moved unit from one that stayed.
    case Cargo0: SeatCargo(unit, 1); break;
    }
    // The unit commands the vehicle itself in the cases where the change is allowed. In the last
    // case another unit holds the turret and the command, and the change to the driver's seat is
    // refused.
    if (c.commands) {
      vehicle->SetEffCommander(PersonOf(unit));
    } else {
      SeatGunner(boss);
      vehicle->SetEffCommander(PersonOf(boss));
    }
    const int subgroups = group->NSubgroups();
    Command getIn;
    getIn._message = Command::GetIn;
    getIn._context = Command::CtxMission;
    getIn._target = SoftLink<EntityAI>(vehicle.GetRef());
    group->IssueCommand(getIn, List({unit}));
    Person *person = PersonOf(unit);
    switch (c.after) {
    case Driver: EXPECT_EQ(vehicle->GetDriver(), person); break;
    case Gunner: EXPECT_EQ(T0()->GetGunner(), person); break;
    // A unit left to boarding is still in place 1, where it was seated; one that was moved is in
    // place 0.
    case Cargo0: EXPECT_EQ(vehicle->GetCargoMan(c.boards ? 1 : 0), person); break;
    }
    EXPECT_EQ(group->NSubgroups() > subgroups, c.boards) << "only a unit left to the boarding gets a subgroup";
    bool leaving = false;
    for (int i = 0; i < vehicle->GetLeavingUnits().Size(); ++i)
      leaving = leaving || vehicle->GetLeavingUnits()[i].GetLink() == unit;
    EXPECT_EQ(leaving, c.boards);
    // Empties the vehicle and clears the unit's own cargo flag and assignment, so the next case
    // starts with free seats.
    crewtest::EmptySeats(*vehicle);
    unit->SetInCargo(false);
    unit->UnassignVehicle();
  }
}

// The leader rides with D and G, so they get his order over the vehicle's own radio as driving or
// firing orders. Units outside the vehicle receive the command in the usual way.
TEST_F(GroupCrewTest, TheLeadersOwnCrewTakeASpokenCommandAsVehicleOrders) {
  AIUnit *D = Unit("D");
  AIUnit *G = Unit("G");
  AIUnit *A = Unit("A");
  SeatDriver(D);
  SeatGunner(G);
  // L sits in the cargo and not at the controls, yet he is the effective commander. That role, and
  // not his seat, makes D and G his crew.
  SeatCargo(L, 0);
  vehicle->SetEffCommander(PersonOf(L));
  // The crew keep a subgroup of their own.
  Ref<AISubgroup> crew = new AISubgroup();
  group->AddSubgroup(crew);
  crew->AddUnit(D);
  crew->AddUnit(G);
  ASSERT_TRUE(vehicle->GetRadio());

  Command move;
  move._message = Command::Move;
  move._context = Command::CtxMission;
  move._destination = Vector3P(500, 0, 500);
  // One spoken message has two outcomes: A gets the move on his subgroup's stack, while D and G
  // turn it into a single drive message on the vehicle's channel.
  group->SendCommand(move, List({D, G, A}));
  SpeakFront(*group->GetOrderChannel());
  EXPECT_TRUE(A->GetSubgroup()->HasCommand(Command::Move)) << "the infantry gets the command";
  ASSERT_EQ(vehicle->GetRadio()->GetQueued().Size(), 1) << "the vehicle is told to drive";
  EXPECT_EQ(vehicle->GetRadio()->GetQueued()[0]->GetType(), VRTMove);
  EXPECT_TRUE(A->GetSubgroup()->HasCommand(Command::Move)) << "the infantry gets the command";
  EXPECT_NE(D->GetSubgroup(), A->GetSubgroup());
  EXPECT_FALSE(D->GetSubgroup()->HasCommand(Command::Move));
  EXPECT_FALSE(G->GetSubgroup()->HasCommand(Command::Move));
  group->GetOrderChannel()->CancelAll(nullptr);
  // The leader would still be speaking the drive order on the vehicle's
  // channel, which holds his next order back.
  vehicle->GetRadio()->CancelAll(nullptr);

  // An attack on the gunner becomes the turret's fire order.
  Ref<EntityAIFull> enemy = new EntityAIFull(nullptr, crewType, CreateObjectId{});
  Ref<TargetInGroup> target = new TargetInGroup(group, enemy.GetRef());
  Command attack;
  attack._message = Command::Attack;
  attack._context = Command::CtxMission;
  attack._targetE = target.GetRef();
  // G is the sole recipient and the turret takes the order, so no unit is left to issue it to and
  // nobody confirms.
  group->SendCommand(attack, List({G}));
  SpeakFront(*group->GetOrderChannel());
  EXPECT_EQ(TurretTarget(), target.GetRef());
  EXPECT_FALSE(G->GetSubgroup()->HasCommand(Command::Attack));
  EXPECT_EQ(group->GetOrderChannel()->GetQueued().Size(), 0) << "nothing issued, nothing confirmed";
}

// Who takes the target depends on the role in the vehicle: a gunner passes it to his turret, the
// leader passes it to his gunner's turret, and another commander keeps it for himself.
TEST_F(GroupCrewTest, ATargetOrderGoesThroughTheTurretOfAGunnerAndOfTheLeadersGunner) {
  AIUnit *G = Unit("G");
  AIUnit *K = Unit("K");
  SeatGunner(G);
  SeatDriver(K);
  vehicle->SetEffCommander(PersonOf(K));
  Ref<EntityAIFull> enemy = new EntityAIFull(nullptr, crewType, CreateObjectId{});
  Ref<TargetInGroup> target = new TargetInGroup(group, enemy.GetRef());

  Ref<RadioMessage> toGunner = new RadioMessageTarget(group, List({G}), target, true, true, true);
  // Applied directly, without a channel, so the result comes from the message alone.
  toGunner->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(TurretTarget(), target.GetRef());
  EXPECT_EQ(G->GetTargetAssigned(), nullptr) << "the turret takes it, not the unit";

  // The leader riding in the vehicle has its gunner's turret take it.
  crewtest::EmptySeats(*vehicle);
  SeatGunner(G);
  SeatDriver(L);
  vehicle->SetEffCommander(PersonOf(L));
  // The same enemy but a new target object, so the pointer check proves that the turret was set
  // again and is not still on the first target.
  Ref<TargetInGroup> second = new TargetInGroup(group, enemy.GetRef());
  Ref<RadioMessage> toLeader = new RadioMessageTarget(group, List({L}), second, false, true, true);
  toLeader->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(TurretTarget(), second.GetRef());
  EXPECT_EQ(L->GetTargetAssigned(), nullptr);

  // A commander takes the target himself.
  crewtest::EmptySeats(*vehicle);
  // The turret is left empty here, and K is not the group's leader, so the target is assigned to K
  // himself.
  SeatDriver(K);
  vehicle->SetEffCommander(PersonOf(K));
  Ref<RadioMessage> toCommander = new RadioMessageTarget(group, List({K}), target, false, true, true);
  toCommander->OnTransmitted(RadioChannel::KindGroup);
  EXPECT_EQ(K->GetTargetAssigned(), target.GetRef());
}

} // namespace

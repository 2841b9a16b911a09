// A group's vehicles: the sharing of seats among the units that lack a
// usable one, the boarding and dismounting orders made from the seat
// assignments, the long move that orders boarding first, and the counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "lib/Soldiers/activities.hpp"
#include "lib/Vehicles/turret.hpp"
#include "tests/lib/AI/groupCrewFixture.hpp"

namespace {

// A person that is in the middle of getting in.
class BoardingPerson : public grouptest::GroupCrewPerson {
public:
  using GroupCrewPerson::GroupCrewPerson;
  // Puts a get-in activity on the person directly, so a test can have a unit in the middle of
  // boarding without any order having been sent.
  void StartBoarding() { _activities.Add(Ref<EntityActivity>(new ActivityGetIn())); }
};

class GroupVehiclesTest : public grouptest::GroupCrewTest {
protected:
  // Only the listed units stay in the group, the first leading.
  void KeepOnly(std::initializer_list<AIUnit *> kept) {
    // Units are removed before the leader is set, since the old leader may be among those removed.
    // The list must not be empty, because its first entry is dereferenced.
    for (AIUnit *unit : {L, A, B, C, D})
      if (std::find(kept.begin(), kept.end(), unit) == kept.end()) group->RemoveUnit(unit);
    group->SetLeader(*kept.begin());
  }
  // The rating is the unit's experience, which the seat sharing compares to decide who chooses
  // first.
  static void Rate(std::initializer_list<std::pair<AIUnit *, float>> ratings) {
    for (const auto &[unit, rating] : ratings) unit->SetExperience(rating);
  }
  // Gives null when the vehicle has no such turret. The tests dereference the result unchecked, so
  // call it only for vehicles that have one.
  static Turret *Observer(const Transport *vehicle) {
    TurretContext context;
    return vehicle->GetPrimaryObserverTurret(context) ? context._turret : nullptr;
  }
  static Turret *Gunner(const Transport *vehicle) {
    TurretContext context;
    return vehicle->GetPrimaryGunnerTurret(context) ? context._turret : nullptr;
  }
};

// With one unit for three open seats, the driver's seat comes before the observer's and the
// gunner's, which both stay empty.
TEST_F(GroupVehiclesTest, AFreeUnitDrivesATankRatherThanCommandingIt) {
  KeepOnly({L});
  Transport *tank = NewVehicle("Tank");
  group->AddVehicle(tank);
  group->AllocateVehicles();
  EXPECT_EQ(tank->GetDriverAssigned(), L);
  EXPECT_EQ(L->GetAssignedRole(), AIBrain::SeatDriver);
  EXPECT_EQ(Observer(tank)->GetGunnerAssigned(), nullptr);
  EXPECT_EQ(Gunner(tank)->GetGunnerAssigned(), nullptr);
}

TEST_F(GroupVehiclesTest, TheBetterRatedUnitTakesTheGunnerSeatAndTheOtherDrives) {
  KeepOnly({A, B});
  Rate({{A, 500}, {B, 100}});
  Transport *car = NewVehicle("Car");
  group->AddVehicle(car);
  group->AllocateVehicles();
  EXPECT_EQ(Gunner(car)->GetGunnerAssigned(), A);
  EXPECT_EQ(car->GetDriverAssigned(), B);
}

TEST_F(GroupVehiclesTest, TheRestFillCargoInVehicleAndSeatOrderAndTheDeadTakeNoSeat) {
  // Falling ratings fix the order in which units are seated: L, A, B, C, D.
  Rate({{L, 5}, {A, 4}, {B, 3}, {C, 2}, {D, 1}});
  Transport *car = NewVehicle("Car");
  Transport *truck = NewVehicle("Truck");
  group->AddVehicle(truck);
  group->AddVehicle(car);
  // The truck was added first, yet the car comes first in the group's list. The seats expected
  // below depend on that order.
  ASSERT_EQ(group->Vehicles()[0].GetLink(), car);
  group->AllocateVehicles();
  EXPECT_EQ(Gunner(car)->GetGunnerAssigned(), L);
  EXPECT_EQ(car->GetDriverAssigned(), A);
  EXPECT_EQ(truck->GetDriverAssigned(), B);
  EXPECT_EQ(truck->GetCargoAssigned(0), C);
  EXPECT_EQ(truck->GetCargoAssigned(1), D);

  // Every seat is freed so that the second sharing starts from nothing. With C dead, D moves up
  // from cargo place 1 to place 0.
  for (AIUnit *unit : {L, A, B, C, D}) unit->UnassignVehicle();
  C->SetLifeState(LifeDead);
  group->AllocateVehicles();
  EXPECT_EQ(C->GetVehicleAssigned(), nullptr);
  EXPECT_EQ(truck->GetCargoAssigned(0), D);
}

TEST_F(GroupVehiclesTest, UnitsOfAWreckAreSeatedAgainAndADisabledVehicleGetsNobody) {
  KeepOnly({A});
  Transport *wreck = NewVehicle("Car");
  Transport *disabled = NewVehicle("Tank");
  Transport *truck = NewVehicle("Truck");
  for (Transport *vehicle : {wreck, disabled, truck}) group->AddVehicle(vehicle);
  // The seat is given while the car is still whole, so A enters the sharing with an assignment
  // that has become useless, not with none.
  ASSERT_TRUE(A->AssignAsDriver(wreck));
  wreck->SetDead(true);
  disabled->SetDisabled(true);
  group->AllocateVehicles();
  EXPECT_EQ(truck->GetDriverAssigned(), A);
  EXPECT_EQ(disabled->GetDriverAssigned(), nullptr);
}

TEST_F(GroupVehiclesTest, ASeatOfADeletedUnitCountsAsEmpty) {
  KeepOnly({A});
  Transport *truck = NewVehicle("Truck");
  group->AddVehicle(truck);
  {
    // The block drops the only reference to this brain while the truck still has it as driver. The
    // seat must then read as null and be open to A.
    Ref<AIBrain> gone = new AIBrain();
    ASSERT_TRUE(gone->AssignAsDriver(truck));
  }
  ASSERT_EQ(truck->GetDriverAssigned(), nullptr);
  group->AllocateVehicles();
  EXPECT_EQ(truck->GetDriverAssigned(), A);
  // Nothing is expected of the result; the pass only has to get through a vehicle whose seat once
  // belonged to a deleted unit.
  group->CheckGetInOut();
}

TEST_F(GroupVehiclesTest, BoardingOrdersFollowTheSeatAssignments) {
  Transport *truck = NewVehicle("Truck");
  Transport *car = NewVehicle("Car");
  group->AddVehicle(truck);
  group->AddVehicle(car);
  // B needs this flag to be told to board. L is left without it and without a seat, and receives
  // no order.
  for (AIUnit *unit : {A, B, C, D}) unit->SetGetInOrdered(true);
  // A rides with a heal order waiting; B waits on foot for the truck.
  A->SetInVehicle(truck);
  Command heal;
  heal._message = Command::Heal;
  AIGroup::UnitList onlyA;
  onlyA.Add(LLink<AIUnit>(A));
  group->SendCommand(heal, onlyA);
  ASSERT_TRUE(B->AssignAsDriver(truck));
  // C sits in the truck's driver seat but is assigned cargo; D rides in
  // the car but belongs in the truck.
  ASSERT_TRUE(C->AssignAsCargo(truck, 0));
  // Being in the right vehicle is not enough: C is assigned cargo place 0 but occupies the
  // driver's seat, so C has to get out first.
  truck->SetDriver(persons[3]);
  C->SetInVehicle(truck);
  ASSERT_TRUE(D->AssignAsCargo(truck, 1));
  D->SetInVehicle(car);

  group->CheckGetInOut();
  const auto getOut = Sent(Command::GetOut);
  ASSERT_EQ(getOut.size(), 1u);
  EXPECT_EQ(To(getOut[0]), (std::vector<AIUnit *>{A, C, D}));
  // Only B is told to board. C and D also have seats in the truck, but in this pass they are only
  // told to leave the places they occupy.
  const auto getIn = Sent(Command::GetIn);
  ASSERT_EQ(getIn.size(), 1u);
  EXPECT_EQ(To(getIn[0]), (std::vector<AIUnit *>{B}));
  EXPECT_EQ(getIn[0]->GetCommand()._target.GetLink(), truck);
  for (const RadioMessageCommand *order : {getOut[0], getIn[0]}) {
    EXPECT_EQ(order->GetCommand()._context, Command::CtxAuto);
    EXPECT_EQ(order->GetCommand()._joinToSubgroup.GetLink(), group->GetMainSubgroup());
  }

  // A get-in on its way is not ordered again.
  group->CheckGetInOut();
  EXPECT_EQ(Sent(Command::GetIn).size(), 1u);
}

TEST_F(GroupVehiclesTest, NoBoardingOrderForAUnitGettingInNorInAGroupWithARemoteUnit) {
  Ref<BoardingPerson> person = new BoardingPerson(nullptr, crewman, CreateObjectId{});
  Ref<AIUnit> boarding = new AIUnit(person);
  person->SetUnit(boarding);
  group->AddUnit(boarding);
  Transport *truck = NewVehicle("Truck");
  group->AddVehicle(truck);
  // The unit is on foot, has a seat and is ordered to board, just as B was in the test before, so
  // only the running activity holds the order back.
  ASSERT_TRUE(boarding->AssignAsDriver(truck));
  boarding->SetGetInOrdered(true);
  person->StartBoarding();
  group->CheckGetInOut();
  EXPECT_TRUE(Sent(Command::GetIn).empty());

  ASSERT_TRUE(A->AssignAsCargo(truck, 0));
  A->SetGetInOrdered(true);
  // A now waits on foot for a seat and B rides without one, so both kinds of order would be due.
  // One remote person in the group stops both, which is why the whole queue is checked and not
  // just the get-in orders.
  B->SetInVehicle(truck);
  persons[4]->SetLocal(false);
  group->CheckGetInOut();
  EXPECT_TRUE(group->GetOrderChannel()->GetQueued().Size() == 0);
  persons[4]->SetLocal(true);
  // The extra unit belongs to this test and not to the fixture, so its seat and its membership are
  // undone before the local references go.
  boarding->UnassignVehicle();
  group->RemoveUnit(boarding);
}

TEST_F(GroupVehiclesTest, ALongMoveOrdersBoardingFirstAndGoesToTheSubgroupsUnits) {
  AISubgroup *main = group->GetMainSubgroup();
  // A move to x = 150 leaves boarding alone and one to x = 250 orders it for all five units, so
  // the distance limit lies between the two.
  group->MoveSubgroup(main, Vector3P(150, 0, 0), Command::Major, 5.0f);
  for (AIUnit *unit : {L, A, B, C, D}) EXPECT_FALSE(unit->IsGetInOrdered());
  ASSERT_TRUE(main->HasCommand(Command::Move));
  EXPECT_EQ(main->GetCommand()->_context, Command::CtxMission);
  group->MoveSubgroup(main, Vector3P(250, 0, 0), Command::Major, 5.0f);
  for (AIUnit *unit : {L, A, B, C, D}) EXPECT_TRUE(unit->IsGetInOrdered());

  // Drops the messages of the moves above, so that the count below sees only the split subgroup's
  // move.
  ClearRadio();
  Ref<AISubgroup> split = new AISubgroup;
  group->AddSubgroup(split);
  for (AIUnit *unit : {B, C}) {
    main->RemoveUnit(unit);
    split->AddUnit(unit);
  }
  group->MoveSubgroup(split, Vector3P(20, 0, 0), Command::Minor, 7.0f);
  const auto moves = Sent(Command::Move);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(To(moves[0]), (std::vector<AIUnit *>{B, C}));
  EXPECT_EQ(moves[0]->GetCommand()._discretion, Command::Minor);
  EXPECT_FLOAT_EQ(moves[0]->GetCommand()._precision, 7.0f);
  EXPECT_EQ(moves[0]->GetCommand()._context, Command::CtxMission);
  // A null subgroup has to be accepted; the test only requires that the call returns.
  group->MoveSubgroup(nullptr, Vector3P(20, 0, 0), Command::Minor, 7.0f);
}

TEST_F(GroupVehiclesTest, CountsOfUnitsOnFootDriverlessVehiclesAndFreeCargo) {
  Transport *truck = NewVehicle("Truck");
  Transport *car = NewVehicle("Car");
  group->AddVehicle(truck);
  group->AddVehicle(car);
  ASSERT_TRUE(A->AssignAsDriver(truck));
  ASSERT_TRUE(B->AssignAsCargo(truck, 1));
  C->SetInVehicle(car);
  // L and D are the two counted. A and B have seats assigned, and C sits in the car without an
  // assignment, which is enough not to count as on foot.
  EXPECT_EQ(group->CountUnitsWithoutVehicle(), 2);
  // The car is the one counted: C is inside it but was not made its driver.
  EXPECT_EQ(group->CountVehiclesWithoutDriver(), 1);
  // B holds cargo place 1 of the truck, so place 0 is the one left.
  EXPECT_EQ(group->CountFreeCargo(), 1);
}

} // namespace

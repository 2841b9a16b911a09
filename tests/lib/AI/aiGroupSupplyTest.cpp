// A group's supply, repair and medical care: the supply and medic
// searches over the centre's records, the fuel, ammunition and health
// checks with their orders and support requests, the aircraft's return to
// their support point and the orders the command menu fills in.
#include <gtest/gtest.h>

#include <vector>

#include "lib/AI/aiRadioSupport.hpp"
#include "lib/Ui/uiActions.hpp"
#include "tests/lib/AI/groupCrewFixture.hpp"

namespace {

// The time the expected order deadlines are counted from: 100000 + 480000 = 580000. The fixture's
// clock has to agree with it.
constexpr int32_t SupplyNow = 100000;

// A medic that records the actions he starts.
class ActingPerson : public grouptest::GroupCrewPerson {
public:
  using GroupCrewPerson::GroupCrewPerson;
  // Only the action's type is noted and nothing is carried out, so the person's damage is not
  // changed by this call.
  void StartAction(Action *action, AIBrain *unit) override { started.push_back(action->GetType()); }
  std::vector<int> started;
};

class GroupSupplyTest : public grouptest::GroupCrewTest {
protected:
  // A vehicle of the type with the unit as its driver and commander, its
  // tank filled to the share of its capacity.
  Transport *Drive(AIUnit *unit, const char *typeName, float fuelShare = 1.0f) {
    // The vehicle is created where the person stands, so distances measured from the unit stay the
    // same. The crew is linked from both sides, vehicle to unit and unit to vehicle.
    Transport *vehicle = NewVehicle(typeName, unit->GetPerson()->GetPosition());
    vehicle->SetFuel(fuelShare * vehicle->GetFuelCapacity());
    vehicle->SetCrewBrains(unit, unit, nullptr);
    unit->SetInVehicle(vehicle);
    return vehicle;
  }
  // A support group that offers itself to the side, with one unit of the
  // type that gives the support; assigned to this group it stands for a
  // request being answered.
  AIGroup *OfferSupport(bool assigned, const char *giverType) {
    support = new AIGroup(true);
    Ref<grouptest::GroupCrewPerson> giver = new grouptest::GroupCrewPerson(nullptr, PlainType(giverType), CreateObjectId{});
    giver->Move(Vector3P(900, 0, 900));
    // The giver stands at (900, 0, 900), about 1270 m from the origin. He is appended to the
    // fixture's lists, so the indexes of the crew already there do not shift.
    giver->SetSide(TWest);
    persons.push_back(giver);
    Ref<AIUnit> unit = new AIUnit(giver);
    giver->SetUnit(unit);
    unit->SetSide(TWest);
    units.push_back(unit);
    support->AddUnit(unit);
    if (assigned) support->SetSupportedGroup(group);
    center->RegisterSupport(support);
    return support;
  }
  AIGroup::UnitList Only(AIUnit *unit) {
    AIGroup::UnitList list;
    list.Add(LLink<AIUnit>(unit));
    return list;
  }
  // Sends the order through the group itself, leaving the unit with an order it has not yet
  // carried out when a check runs.
  void Pending(AIUnit *unit, int message) {
    Command command;
    command._message = message;
    group->SendCommand(command, Only(unit));
  }
  AIUnit *Medic(const char *name, const Vector3P &at) {
    // The search for a medic goes over the centre's records, so a new medic has to be made known
    // before the group can find him.
    AIUnit *medic = NewUnit(name, at, "Medic");
    Know(static_cast<EntityAI *>(medic->GetPerson()));
    return medic;
  }
  // The kinds of the support requests waiting on the centre's channel.
  std::vector<int> SupportAsks() const {
    // Lists queued messages only and skips those of other types, so the result's size is the
    // number of requests still waiting.
    std::vector<int> kinds;
    for (const Ref<RadioMessage> &message : center->GetCommandRadio()->GetQueued())
      if (auto *ask = dynamic_cast<const RadioMessageSupportAsk *>(message.GetRef())) kinds.push_back(ask->GetKind());
    return kinds;
  }
  Ref<AIGroup> support;
};

TEST_F(GroupSupplyTest, FindSupplyPrefersNearSourcesAndLooksFarOnlyAtCriticalNeed) {
  struct Case {
    const char *name;
    // The truck lies along x and the station along z, so the two distances can be varied
    // independently.
    float truckAt, stationAt;
    int level;
    int found;  // 0 none, 1 truck, 2 station
  };
  // Rows three and four use the same distances, 300 and 120. At level 2 the station at 120 m is
  // found, at level 1 nothing is, which shows that the search beyond 100 m depends on critical
  // need alone.
  const Case cases[] = {
      {"low need: the nearer truck", 90, 120, 1, 1},
      {"critical need: still the truck within 100 m", 90, 120, 2, 1},
      {"critical need: the station before a far truck", 300, 120, 2, 2},
      {"low need: nothing beyond 100 m", 300, 120, 1, 0},
      {"no need", 90, 20, 0, 0},
      {"a saved level above 2 reads as 2", 300, 120, 7, 2},
      {"a negative saved level reads as 0", 90, 20, -3, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The objects of earlier rows still have records, and a nearer one from an earlier row would
    // win, so the records are emptied for each row.
    center->Targets().Clear();
    Transport *truck = Source("FuelTruck", Vector3P(c.truckAt, 0, 0));
    EntityAI *station = Building("FuelStation", Vector3P(0, 0, c.stationAt));
    const AITargetInfo *source = group->FindSupply(AIGroup::SupplyFuel, c.level);
    const Object *found = source ? source->idExact.GetLink() : nullptr;
    EXPECT_EQ(found, c.found == 1 ? static_cast<Object *>(truck) : c.found == 2 ? station : nullptr);
  }
}

TEST_F(GroupSupplyTest, ExposedEmptyAndHostileSourcesAreIgnored) {
  struct Case {
    const char *name;
    float exposure;
    bool empty;
    int side;
  };
  // Each row spoils one property of a truck that would otherwise serve at 50 m, so a refusal can
  // have only that cause.
  const Case cases[] = {
      {"exposed", 0.1f, false, TWest},
      {"empty", 0.0f, true, TWest},
      {"hostile", 0.0f, false, TEast},
  };
  center->SetFriendship(TEast, 0.0f);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    center->Targets().Clear();
    // The exposure is placed exactly where the truck will stand. Here 0.1 is already enough to
    // rule a source out, whereas a medic is accepted at 40.
    center->exposures = {{Vector3P(50, 0, 0), c.exposure}};
    Transport *truck = Source("FuelTruck", Vector3P(50, 0, 0), c.side);
    if (c.empty) truck->GetSupply()->SetFuelCargo(0.0f);
    // Asked at critical level, so the refusal cannot come from too low a need.
    EXPECT_EQ(group->FindSupply(AIGroup::SupplyFuel, 2), nullptr);
  }
  // A civilian source serves.
  center->Targets().Clear();
  center->exposures.clear();
  Source("FuelTruck", Vector3P(50, 0, 0), TCivilian);
  EXPECT_NE(group->FindSupply(AIGroup::SupplyFuel, 2), nullptr);
}

TEST_F(GroupSupplyTest, RefuelGoesToTheUnitsWhoseOwnNeedReachesTheReportedOne) {
  // A reports the low state but has a tank at 0.9, while B reports nothing and is at 0.2. The
  // report raises the need and the actual fuel picks who goes, so only B is sent.
  Drive(A, "Truck", 0.9f);
  Transport *truckB = Drive(B, "Truck", 0.2f);
  group->SetFuelState(A, RSLow);
  Transport *source = Source("FuelTruck", Vector3P(50, 0, 0));
  // False means that a need was found, even though an order went out for it; a check with nothing
  // reported returns true.
  EXPECT_FALSE(group->CheckFuel());
  const auto refuel = Sent(Command::Refuel);
  ASSERT_EQ(refuel.size(), 1u);
  EXPECT_EQ(To(refuel[0]), (std::vector<AIUnit *>{B}));
  const Command &command = refuel[0]->GetCommand();
  EXPECT_EQ(command._target.GetLink(), source);
  EXPECT_EQ(command._destination, source->GetPosition());
  EXPECT_EQ(command._time, Time(SupplyNow + 480000));
  EXPECT_EQ(command._context, Command::CtxAuto);
  EXPECT_TRUE(group->CheckRepair()) << "no damage reported";

  // A state beyond critical (a save's) reads as critical: B, nearly empty,
  // is still sent.
  ClearRadio();
  // This is an amount of fuel, not a share of the capacity as Drive takes.
  truckB->SetFuel(5.0f);
  group->SetFuelState(A, 7);
  group->CheckFuel();
  ASSERT_EQ(Sent(Command::Refuel).size(), 1u);
  EXPECT_EQ(To(Sent(Command::Refuel)[0]), (std::vector<AIUnit *>{B}));
}

TEST_F(GroupSupplyTest, CarelessUnitsAndPendingOrdersRaiseNoNeed) {
  Drive(A, "Truck", 0.2f);
  Drive(B, "Truck", 0.2f);
  Source("FuelTruck", Vector3P(50, 0, 0));
  group->SetFuelState(A, RSLow);
  // Once A is passed over nobody is sent, although B's tank is just as low: B has reported no
  // state, so nothing raises the need.
  A->SetCombatModeMajor(CMCareless);
  EXPECT_FALSE(group->CheckFuel());
  EXPECT_TRUE(Sent(Command::Refuel).empty());

  A->SetCombatModeMajor(CMAware);
  Pending(A, Command::Support);
  // The pending support order keeps A from being ordered to refuel. The result is still false, so
  // false alone does not prove that an order was sent.
  EXPECT_FALSE(group->CheckFuel());
  EXPECT_TRUE(Sent(Command::Refuel).empty());
}

TEST_F(GroupSupplyTest, ACriticalNeedWithoutSourceAsksOnceForSupport) {
  Drive(A, "Truck", 0.05f);
  group->SetFuelState(A, RSCritical);
  EXPECT_FALSE(group->CheckFuel());
  // Without a support group on the side there is nobody to ask, so the critical need stays
  // unanswered and no request is queued.
  EXPECT_EQ(SupportAsks().size(), 0u) << "no support on the side";
  OfferSupport(false, "FuelTruck");
  EXPECT_FALSE(group->CheckFuel());
  ASSERT_EQ(SupportAsks().size(), 1u);
  // The kind tells the requests apart: a fuel need asks with 9, and the health test further down
  // expects 7.
  EXPECT_EQ(SupportAsks()[0], 9);
  // A request being answered is not asked again.
  support->SetSupportedGroup(group);
  // The first request is still in the queue, so a count of 1 means that this check added none.
  group->CheckFuel();
  EXPECT_EQ(SupportAsks().size(), 1u);
  // The support is free again, so its assignment can no longer be what holds back a request in the
  // next check.
  support->SetSupportedGroup(nullptr);
  // Nor while the centre's channel speaks.
  center->GetCommandRadio()->Transmit(new RadioMessageCommand(group, Only(B), Command(), false, true));
  group->CheckFuel();
  EXPECT_EQ(SupportAsks().size(), 1u);
}

TEST_F(GroupSupplyTest, ASoldierOnFootRearmsHimselfAndAVehicleCommanderIsSentToRearm) {
  group->SetAmmoState(D, RSLow);
  Source("AmmoTruck", Vector3P(50, 0, 0));
  EXPECT_FALSE(group->CheckAmmo());
  // On foot D is told to run his own ammunition check, and this first pass sends no radio order.
  EXPECT_EQ(D->GetOwnAmmoChecks(), 1);
  EXPECT_TRUE(Sent(Command::Rearm).empty());

  Drive(C, "Car");
  group->SetAmmoState(C, RSLow);
  EXPECT_FALSE(group->CheckAmmo());
  // One order for each unit that commands a vehicle or walks.
  const auto rearm = Sent(Command::Rearm);
  // D's state is still low in the second pass, so he gets an order beside C's. Each order goes to
  // a single unit, C's before D's.
  ASSERT_EQ(rearm.size(), 2u);
  EXPECT_EQ(To(rearm[0]), (std::vector<AIUnit *>{C}));
  EXPECT_EQ(To(rearm[1]), (std::vector<AIUnit *>{D}));
}

TEST_F(GroupSupplyTest, AWoundedMedicTreatsHimselfAndIsNoNeedOfTheGroup) {
  // Built by hand because the fixture's own persons do not record actions. The unit is held only
  // by this test, so it is taken out of the group again at the end.
  Ref<ActingPerson> person = new ActingPerson(nullptr, PlainType("Medic"), CreateObjectId{});
  Ref<AIUnit> medic = new AIUnit(person);
  person->SetUnit(medic);
  group->AddUnit(medic);
  person->SetDamageValue(0.45f);
  group->SetHealthState(medic, RSCritical);
  // True although a critical state was reported: the medic's own wound is dealt with by his action
  // and does not count as a need of the group.
  EXPECT_TRUE(group->CheckHealth());
  EXPECT_EQ(person->started, (std::vector<int>{ATHealSoldier}));
  group->RemoveUnit(medic);
}

TEST_F(GroupSupplyTest, AWoundedSoldierGetsTheGroupsMedicOrIsSentToAnAmbulance) {
  AIUnit *medic = Medic("M", Vector3P(10, 0, 0));
  group->SetHealthState(A, RSLow);
  EXPECT_FALSE(group->CheckHealth());
  const auto healSoldier = Sent(Command::HealSoldier);
  ASSERT_EQ(healSoldier.size(), 1u);
  // The order goes to the medic, with the wounded man's person as its target. A is linked to his
  // medic as well, and that link stops the next check from sending a second order.
  EXPECT_EQ(To(healSoldier[0]), (std::vector<AIUnit *>{medic}));
  EXPECT_EQ(healSoldier[0]->GetCommand()._target.GetLink(), A->GetPerson());
  EXPECT_EQ(A->GetMedic(), medic);
  // While his medic is up the soldier gets nothing more.
  group->CheckHealth();
  EXPECT_EQ(Sent(Command::HealSoldier).size(), 1u);

  ClearRadio();
  // Both the link and the records must go. With the link A would count as cared for, and with the
  // records the same medic would be found again.
  A->SetMedic(nullptr);
  center->Targets().Clear();
  // An ambulance with its crew.
  Transport *ambulance = Drive(D, "Ambulance");
  Know(ambulance);
  group->CheckHealth();
  const auto heal = Sent(Command::Heal);
  ASSERT_EQ(heal.size(), 1u);
  // The direction is reversed from the medic's case: here the wounded man receives the order and
  // the ambulance is its target.
  EXPECT_EQ(To(heal[0]), (std::vector<AIUnit *>{A}));
  EXPECT_EQ(heal[0]->GetCommand()._target.GetLink(), ambulance);
}

TEST_F(GroupSupplyTest, AMedicCountsUpToExposure50) {
  Medic("M", Vector3P(10, 0, 0));
  // The two values lie on either side of the limit: 40 still yields the medic, 60 yields none.
  for (float exposure : {40.0f, 60.0f}) {
    SCOPED_TRACE(exposure);
    center->exposures = {{Vector3P(10, 0, 0), exposure}};
    EXPECT_EQ(group->FindMedic(1, A) != nullptr, exposure < 50.0f);
  }
}

TEST_F(GroupSupplyTest, AnUnconsciousSoldierGetsFirstAidFromTheNearestWalkerAndTheCheckEnds) {
  A->SetLifeState(LifeUnconscious);
  group->SetHealthState(A, RSCritical);
  persons[2]->walks = false;  // B, nearer, cannot walk
  // D is critical too and medical support is on offer, so going on to him would queue a request.
  // An empty queue therefore shows that the check stopped after A's first aid.
  group->SetHealthState(D, RSCritical);
  OfferSupport(false, "Medic");
  EXPECT_FALSE(group->CheckHealth());
  const auto aid = Sent(Command::FirstAid);
  ASSERT_EQ(aid.size(), 1u);
  // B is nearer but cannot walk, so C is chosen. He becomes A's medic although he was not created
  // as one.
  EXPECT_EQ(To(aid[0]), (std::vector<AIUnit *>{C}));
  EXPECT_EQ(aid[0]->GetCommand()._target.GetLink(), A->GetPerson());
  EXPECT_EQ(A->GetMedic(), C);
  EXPECT_EQ(SupportAsks().size(), 0u) << "D comes after the end of the check";
}

TEST_F(GroupSupplyTest, AConsciousSoldierStopsHisGetInAndWithoutCareSupportIsAsked) {
  group->SetHealthState(A, RSCritical);
  // No medic or ambulance is made known, so support is the only care left. The order to get in
  // gives A something to be stopped from.
  Transport *truck = NewVehicle("Truck");
  Command getIn;
  getIn._message = Command::GetIn;
  getIn._target = SoftLink<EntityAI>(truck);
  group->SendCommand(getIn, Only(A));
  OfferSupport(false, "Medic");
  EXPECT_FALSE(group->CheckHealth());
  const auto stop = Sent(Command::Stop);
  ASSERT_EQ(stop.size(), 1u);
  // The same check does two things: it halts A's boarding and queues the request for support.
  EXPECT_EQ(To(stop[0]), (std::vector<AIUnit *>{A}));
  ASSERT_EQ(SupportAsks().size(), 1u);
  EXPECT_EQ(SupportAsks()[0], 7);
}

TEST_F(GroupSupplyTest, AnAircraftFarFromItsSupportPointIsSentBack) {
  struct Case {
    const char *name;
    float distance;
    int state;
    bool notified, sent;
  };
  // The limit lies between 30 and 50 m. The last two rows share the distance and differ only in
  // A's state, which decides between an order and a notification.
  const Case cases[] = {
      {"within 4 x precision", 30, BrainOK, false, false},
      {"beyond, moving", 50, BrainWait, false, true},
      {"beyond, reports taking it", 50, BrainOK, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ClearRadio();
    Transport *plane = Drive(A, "Plane");
    // Distances count from x = 2, so the rows put the base at x = 32 or 52.
    EntityAI *base = Building("FieldHospital", Vector3P(2 + c.distance, 0, 0));
    plane->NeedSupport().candidates.Add(SoftLink<Object>(base));
    A->SetState(c.state);
    group->CheckAircraftSupport();
    // Notifications are counted on the group's order channel apart from the support orders, so
    // each row can show that one was made and the other was not.
    int notified = 0;
    for (int i = 0; i < group->GetOrderChannel()->GetQueued().Size(); ++i)
      notified += dynamic_cast<RadioMessageNotifyCommand *>(group->GetOrderChannel()->GetQueued()[i].GetRef()) ? 1 : 0;
    EXPECT_EQ(notified, c.notified ? 1 : 0);
    const auto sent = Sent(Command::Support);
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
    if (c.sent) EXPECT_EQ(sent[0]->GetCommand()._target.GetLink(), base);
    // Takes A out of this row's plane, so the next row can seat him in a new one.
    A->SetInVehicle(nullptr);
  }
}

TEST_F(GroupSupplyTest, TheRefuelMenuOrderTakesAStationWithin500m) {
  Command command;
  // With no station known the order cannot be filled in, and the result is false.
  EXPECT_FALSE(group->FillRefuelCommand(command));
  EntityAI *far = Building("FuelStation", Vector3P(0, 0, 600));
  EXPECT_FALSE(group->FillRefuelCommand(command));
  // The station at 600 m is beyond the limit, and the failed call leaves the command without a
  // target.
  EXPECT_EQ(command._target.GetLink(), nullptr);
  EntityAI *station = Building("FuelStation", Vector3P(0, 0, 300));
  // The station at 300 m is accepted while the far one is still known. Target, destination and
  // deadline are filled in together.
  ASSERT_TRUE(group->FillRefuelCommand(command));
  EXPECT_EQ(command._target.GetLink(), station);
  EXPECT_EQ(command._destination, station->GetPosition());
  EXPECT_EQ(command._time, Time(SupplyNow + 480000));
  EXPECT_NE(command._target.GetLink(), far);
}

} // namespace

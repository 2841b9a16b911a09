// The crew, assignment, move-in and lock commands, evaluated as script
// text on an evaluator with the game's command tables. The fixture: flat
// ground at height 10; group G with soldiers S, A and B on foot, S alone in
// a subgroup of his own; a car C (driver, four cargo seats, no turret); a
// tank T (driver, the gunner's turret [0] with the commander's turret
// [0, 0] inside, four cargo seats); a remote tank R of the same type; a
// house H; a network manager that records the get-in requests and a world
// whose camera sits on the brain the test names.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/crewCommands.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace crewcommandstest {

// The car has no Turrets class, so gunner and commander reads on it come out null. In the tank,
// Top sits inside Main, which gives the paths [0] and [0, 0]. The three keys Top overrides set it
// apart from Main, so that the gunner and commander commands find different turrets.
const char *CrewConfig = R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Car : Vehicle { transportSoldier = 4; };
  class Tank : Vehicle {
    transportSoldier = 4;
    class Turrets {
      class Main : NewTurret {
        class Turrets { class Top : NewTurret { primaryGunner = 0; primaryObserver = 1; commanding = 2; }; };
      };
    };
  };
};
)";

// The camera blends to the type the test names.
class BlendingCameraWorld : public commandtest::CameraWorld {
public:
  // Kept apart from the type given to SwitchCameraTo, so a test can start the camera at type 2 and
  // still have the blend report 1.
  int GetCameraTypeBlended() const override { return blendedType; }
  int blendedType = 1;
};

// One recorded call. The pointers own nothing and are compared by identity only. The tests expect
// cargo to be -1 for a seat that isn't cargo, and turret to be null unless the request names a
// turret.
struct GetInRequest {
  Person *soldier;
  Transport *vehicle;
  int32_t position;
  Turret *turret;
  int32_t cargo;
};

class RecordingNetwork : public gamevaluetest::ScriptNetwork {
public:
  void AskForGetIn(Person *soldier, Transport *vehicle, int32_t position, Turret *turret,
                   int32_t cargoIndex) override {
    // The request is stored and goes no further, so nobody is seated. That is why a soldier sent
    // to a remote vehicle still reads as being in no vehicle, and can be sent again.
    requests.push_back({soldier, vehicle, position, turret, cargoIndex});
  }
  std::vector<GetInRequest> requests;
};

// A vehicle whose get-in deletes it and lets go of the only reference the
// mission held to it, as a get-in handler that deletes the vehicle does.
class SelfDeletingTransport : public Transport {
public:
  using Transport::Transport;
  // The base class seats the person first, so the deletion happens after a real get-in and while
  // the calling command is still at work on this vehicle.
  void GetInDriver(Person *person, bool sendEvent) override {
    Transport::GetInDriver(person, sendEvent);
    crewtest::EmptySeats(*this);
    SetDelete();
    // Has to stay the last statement: letting go of this reference may destroy the object, so no
    // member may be touched after it.
    if (owner) *owner = nullptr;
  }
  // Points at the holder's reference instead of being one, since a counted reference to itself
  // would keep the vehicle alive. The Ref it points to must outlive the get-in.
  Ref<Transport> *owner = nullptr;
};

class CrewCommandsTest : public commandtest::ScriptGroupTest<BlendingCameraWorld, RecordingNetwork> {
protected:
  // The order matters: the crew config comes before the types made from it, the group before the
  // soldiers put in its main subgroup, and the named objects before SetNames.
  void SetUp() override {
    // The ground height 10 is also the middle coordinate of every soldier's position below, which
    // puts them on the ground.
    InstallWorld(FlatLand(4, 16, 10.0f));
    UseCrew(CrewConfig);
    plainType = new EntityAITypePlain(ParamEntryPtr());

    MakeGroup();
    A = Soldier("A", mainSubgroup, Vector3P(110, 10, 190));
    B = Soldier("B", mainSubgroup, Vector3P(120, 10, 180));
    group->SetLeader(A);
    mainSubgroup->SelectLeader(A);
    // With a subgroup of his own, S can be checked as its leader after he takes a seat, without
    // A's lead of the main subgroup playing a part.
    sideSubgroup = new AISubgroup;
    group->AddSubgroup(sideSubgroup);
    S = Soldier("S", sideSubgroup, Vector3P(130, 10, 170));
    sideSubgroup->SelectLeader(S);

    carType = Make("Car");
    tankType = Make("Tank");
    car = Vehicle("C", carType);
    tank = Vehicle("T", tankType);
    remote = Vehicle("R", tankType);
    // R has the tank's type and differs in locality, so a different result for T and R comes from
    // that alone.
    remote->SetLocal(false);
    house = new Entity(nullptr, plainType, CreateObjectId{});
    Name("H", house);

    InstallNetwork();
    StartScripts();
    SetNames();
    // Lets script text pass a value that is not a number simply by writing nan, as in "S
    // moveInCargo [C, nan]".
    Set("nan", GameValue(std::nanf("")));
  }
  // The camera and the seats are let go while the fixture's references still hold the vehicles.
  // The null check covers a reference that is already empty.
  void TearDown() override {
    world.SwitchCameraTo(nullptr, 0, false);
    for (Transport *vehicle : {car.GetRef(), tank.GetRef(), remote.GetRef()})
      if (vehicle) crewtest::EmptySeats(*vehicle);
    ScriptGroupTest::TearDown();
  }
  void Release() override {
    car = tank = remote = nullptr;
    house = nullptr;
    sideSubgroup = nullptr;
    carType = tankType = nullptr;
  }

  // Four cargo seats give the valid indices 0 to 3, so seat 4 is the first one out of range in the
  // tests. The name is what script text and the Who and NameOf checks use for the vehicle.
  Ref<Transport> Vehicle(const char *name, crewtest::OpenTransportType *type) {
    Ref<Transport> vehicle = new Transport(type, nullptr, true);
    vehicle->SetMaxCargo(4);
    Name(name, vehicle);
    return vehicle;
  }
  Turret *GunnerTurret() const { return tank->GetTurrets()[0]; }
  // The same turret as the script path [0, 0]: the first turret inside the first turret.
  Turret *CommanderTurret() const { return tank->GetTurrets()[0]->GetTurrets()[0]; }
  // Seats a unit without a command. Both sides must be set, the vehicle's driver and the unit's
  // own vehicle. No assignment is made, and the refusal test relies on that when it expects B to
  // have none.
  void SeatDriver(Transport &vehicle, AIUnit *unit) {
    vehicle.GetInDriver(PersonOf(unit), false);
    unit->SetInVehicle(&vehicle);
  }
  // Works on the tank only, so the turret must be one of the tank's.
  void SeatTurret(Turret *turret, AIUnit *unit) {
    tank->GetInTurret(turret, PersonOf(unit), false);
    unit->SetInVehicle(tank);
  }

  Ref<crewtest::OpenTransportType> carType, tankType;
  Ref<AISubgroup> sideSubgroup;
  AIUnit *S = nullptr, *A = nullptr, *B = nullptr;
  Ref<Transport> car, tank, remote;
  Ref<Entity> house;
};

// ---- crew reads ----

TEST_F(CrewCommandsTest, CrewReadsNameTheSeatsOrTheOperandItself) {
  SeatDriver(*tank, A);
  SeatTurret(GunnerTurret(), B);
  SeatTurret(CommanderTurret(), S);
  struct Case {
    const char *text;
    const char *object;
  };
  // The house shows two kinds of answer: vehicle, driver and commander give back the operand
  // itself, while effectiveCommander and turretUnit give null. Path numbers are rounded, so [0.4,
  // -0.2] becomes [0, 0] and finds S.
  const Case cases[] = {
      {"vehicle A", "T"},          {"vehicle H", "H"},
      {"driver T", "A"},           {"driver C", "null"},
      {"driver H", "H"},           {"gunner T", "B"},
      {"gunner C", "null"},        {"commander T", "S"},
      {"commander C", "null"},     {"commander H", "H"},
      {"effectiveCommander T", "S"}, {"effectiveCommander H", "null"},
      {"T turretUnit [0]", "B"},   {"T turretUnit [0, 0]", "S"},
      {"T turretUnit [0.4, -0.2]", "S"}, {"T turretUnit [5]", "null"},
      {"C turretUnit [0]", "null"}, {"H turretUnit [0]", "null"},
  };
  for (const Case &c : cases) EXPECT_EQ(Who(c.text), c.object) << c.text;
  // A soldier on foot is his own vehicle and his own driver.
  tank->SetDriver(nullptr);
  // The unit keeps its own link to the vehicle, so emptying the driver's seat alone would not put
  // A on foot.
  A->SetInVehicle(nullptr);
  EXPECT_EQ(Who("vehicle A"), "A");
  EXPECT_EQ(Who("driver A"), "A");

  std::string error;
  // A path with a wrong element gives both an error and a null object. TypeError takes the type
  // found first, then the type expected.
  EXPECT_EQ(NameOf(GetValueObject(Run("T turretUnit [0, \"x\"]", &error))), "null");
  EXPECT_EQ(error, TypeError(GameString, GameScalar));
}

// ---- assignments ----

TEST_F(CrewCommandsTest, AssignmentsAreReadBackThroughTheVehicle) {
  // All three stay on foot here: an assignment reserves a seat and does not put anyone in it.
  Run("S assignAsDriver T");
  Run("A assignAsGunner T");
  Run("B assignAsCommander T");
  EXPECT_EQ(Who("assignedDriver T"), "S");
  EXPECT_EQ(Who("assignedGunner T"), "A");
  EXPECT_EQ(Who("assignedCommander T"), "B");
  EXPECT_EQ(Who("assignedGunner C"), "null") << "no gunner's turret";
  EXPECT_EQ(Who("assignedDriver H"), "null");

  // Cargo takes the first free seat, and a new assignment releases the
  // old seat; the list skips empty seats.
  Run("A assignAsCargo C");
  Run("B assignAsCargo C");
  // A was the gunner of T until he was given cargo in C. A unit holds one assignment at a time,
  // across vehicles.
  EXPECT_EQ(Who("assignedGunner T"), "null");
  EXPECT_EQ(A->GetAssignedIndex(), 0);
  EXPECT_EQ(B->GetAssignedIndex(), 1);
  Run("unassignVehicle A");
  EXPECT_EQ(A->GetVehicleAssigned(), nullptr);
  // B keeps index 1 after A leaves seat 0. The seats don't move up; only the list leaves the gap
  // out.
  EXPECT_EQ(Objects("assignedCargo C"), (std::vector<std::string>{"B"}));
  EXPECT_EQ(Objects("assignedCargo H"), std::vector<std::string>{});
  Run("S assignAsCargo C");
  EXPECT_EQ(S->GetAssignedIndex(), 0) << "the seat A left is free again";
  EXPECT_EQ(Who("assignedDriver T"), "null");
  // The list follows seat order, not the order of assignment: S came last but took seat 0, ahead
  // of B in seat 1.
  EXPECT_EQ(Objects("assignedCargo C"), (std::vector<std::string>{"S", "B"}));

  // Releases the seats of S and B, who are in different subgroups, and the group's own claim on
  // the car.
  Run("G leaveVehicle C");
  EXPECT_EQ(Objects("assignedCargo C"), std::vector<std::string>{});
  EXPECT_EQ(car->GetGroupAssigned(), nullptr);
  Run("A assignAsCommander T");
  Run("A leaveVehicle T");
  EXPECT_EQ(Who("assignedCommander T"), "null") << "a unit stands for its group";

  // Objects of the wrong class change nothing.
  Run("H assignAsDriver T");
  Run("S assignAsDriver H");
  EXPECT_EQ(Who("assignedDriver T"), "null");
  // Leaving the group's vehicle C released S's cargo seat on both sides.
  EXPECT_EQ(S->GetVehicleAssigned(), nullptr);
}

// ---- moving in ----

TEST_F(CrewCommandsTest, MovingInSeatsLocallyOrAsksTheOwner) {
  // Kind 0 selects the local branch of the loop, so a row that expects a request needs a nonzero
  // constant.
  struct Case {
    const char *text;
    Transport *vehicle;
    int32_t kind;  // of a request; 0 for a local seat
    int32_t cargo; // the request's cargo seat
  };
  // The gunner's request names the seat by position alone and carries no turret. "moveInCargo R"
  // gives no number, and the request carries seat 0, the first free one.
  const Case cases[] = {
      {"S moveInDriver T", tank, 0, -1},
      {"S moveInGunner T", tank, 0, -1},
      {"S moveInCommander T", tank, 0, -1},
      {"S moveInCargo [C, 2]", car, 0, -1},
      {"S moveInDriver R", remote, NetworkManager::GetInAsDriver, -1},
      {"S moveInGunner R", remote, NetworkManager::GetInAsGunner, -1},
      {"S moveInCargo [R, 3]", remote, NetworkManager::GetInAsCargo, 3},
      {"S moveInCargo R", remote, NetworkManager::GetInAsCargo, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    network.requests.clear();
    // Drops the assignment left by the row before, so that the check below can only be met by this
    // row's command.
    S->UnassignVehicle();
    Run(c.text);
    if (c.kind == 0) {
      EXPECT_TRUE(network.requests.empty());
      EXPECT_EQ(S->GetInVehicle(), static_cast<::Object *>(c.vehicle)) << "seated at once";
    } else {
      ASSERT_EQ(network.requests.size(), 1u);
      const GetInRequest &request = network.requests[0];
      EXPECT_EQ(request.soldier, PersonOf(S));
      EXPECT_EQ(request.vehicle, c.vehicle);
      EXPECT_EQ(request.position, c.kind);
      EXPECT_EQ(request.turret, nullptr);
      EXPECT_EQ(request.cargo, c.cargo);
      EXPECT_EQ(S->GetInVehicle(), nullptr) << "the owner seats him";
    }
    // Assignment and get-in order are made at once, even for a remote vehicle whose owner has not
    // yet seated anyone.
    EXPECT_EQ(S->GetVehicleAssigned(), static_cast<::Object *>(c.vehicle));
    EXPECT_TRUE(S->IsGetInOrdered());
    // The seat, the unit's vehicle and its cargo flag are reset one by one. A unit still linked to
    // a vehicle would be refused by the next row as already seated.
    crewtest::EmptySeats(*c.vehicle);
    S->SetInVehicle(nullptr);
    S->SetInCargo(false);
  }
}

TEST_F(CrewCommandsTest, ALocalDriverIsAssignedOrderedInAndTakenByTheCamera) {
  world.cameraBrain = S;
  // The camera starts on the house with type 2 while the blend says 1. The final type 0 is neither
  // of these, so it must have been set by the move.
  world.SwitchCameraTo(house, 2, false);
  world.blendedType = 1;
  Run("S moveInDriver T");
  EXPECT_EQ(tank->GetDriver(), PersonOf(S));
  EXPECT_EQ(S->GetInVehicle(), static_cast<::Object *>(tank.GetRef()));
  EXPECT_EQ(S->GetAssignedRole(), AIBrain::SeatDriver);
  EXPECT_EQ(Who("assignedDriver T"), "S");
  EXPECT_TRUE(S->IsGetInOrdered());
  EXPECT_EQ(sideSubgroup->Leader(), S) << "the driver commands the tank and leads";
  EXPECT_EQ(world.GetCameraOn(), static_cast<::Object *>(tank.GetRef()));
  EXPECT_EQ(world.GetCameraType(), 0) << "the gunner's view is taken as the internal one";
}

// S is never really seated here, as the requests are only recorded, so he can be sent into R
// repeatedly. Two requests at the end show that the owner is asked whether or not the camera
// follows.
TEST_F(CrewCommandsTest, TheCameraFollowsIntoARemoteVehicleOnlyThroughALocalSeat) {
  world.cameraBrain = S;
  world.SwitchCameraTo(PersonOf(S), 2, false);
  // The driver's seat goes with the commander's turret, which is remote.
  Turret *remoteCommander = remote->GetTurrets()[0]->GetTurrets()[0];
  remoteCommander->SetLocal(false);
  Run("S moveInDriver R");
  EXPECT_EQ(world.GetCameraOn(), static_cast<::Object *>(PersonOf(S)));
  S->UnassignVehicle();
  remoteCommander->SetLocal(true);
  Run("S moveInDriver R");
  EXPECT_EQ(world.GetCameraOn(), static_cast<::Object *>(remote.GetRef()));
  EXPECT_EQ(network.requests.size(), 2u);

  // The commander's seat follows only a local vehicle.
  world.SwitchCameraTo(PersonOf(S), 2, false);
  S->UnassignVehicle();
  // The commander's turret is still local from the step above and the camera stays put all the
  // same, so for this command the vehicle's locality decides.
  Run("S moveInCommander R");
  EXPECT_EQ(world.GetCameraOn(), static_cast<::Object *>(PersonOf(S)));
}

TEST_F(CrewCommandsTest, MovingInIsRefusedWithoutChangingAnything) {
  // B serves two purposes: he fills the driver's seat of C, and he is a soldier already in a
  // vehicle.
  SeatDriver(*car, B);
  struct Case {
    const char *name;
    const char *text;
    int report; // lines "MoveIn: Soldier"
  };
  // Only a soldier sitting in a different vehicle is reported. The other refusals are silent,
  // including a move within his own vehicle.
  const Case cases[] = {
      {"already in another vehicle", "B moveInDriver T", 1},
      {"already in this vehicle", "B moveInCargo C", 0},
      {"an occupied driver's seat", "S moveInDriver C", 0},
      {"no gunner's turret", "S moveInGunner C", 0},
      {"no seat 4 of four", "S moveInCargo [C, 4]", 0},
      {"a seat below -1", "S moveInCargo [C, -2]", 0},
      {"not a number", "S moveInCargo [C, nan]", 0},
      {"beyond 32 bits", "S moveInCargo [C, 1e10]", 0},
      {"not a vehicle", "S moveInDriver H", 0},
      {"not a soldier", "H moveInDriver T", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, otherwise the line from the first row would be counted again in the
    // later ones.
    terrain.frameLines.lines.clear();
    Run(c.text);
    EXPECT_EQ(Lines("MoveIn: Soldier"), c.report);
    EXPECT_EQ(S->GetInVehicle(), nullptr);
    EXPECT_EQ(S->GetVehicleAssigned(), nullptr);
    EXPECT_EQ(NameOf(B->GetInVehicle()), "C");
    EXPECT_EQ(B->GetVehicleAssigned(), nullptr);
    // Seat 0 is the first free one, where S would end up if a bad number were taken as "any seat".
    EXPECT_EQ(car->GetCargoMan(0), nullptr);
  }
  // A remote soldier is moved by his own machine.
  PersonOf(S)->SetLocal(false);
  // The tank is local and its seat is free, so only the soldier's locality stops the move. No
  // request is sent either.
  Run("S moveInDriver T");
  EXPECT_EQ(tank->GetDriver(), nullptr);
  EXPECT_TRUE(network.requests.empty());
  // Made local again, so that the lock is the only thing left to refuse the next move.
  PersonOf(S)->SetLocal(true);
  // A locked driver's seat.
  Run("T lockDriver true");
  Run("S moveInDriver T");
  EXPECT_EQ(tank->GetDriver(), nullptr);
}

TEST_F(CrewCommandsTest, CargoSeatsAreTakenByNumberOrTheFirstFree) {
  // 2.4 rounds to seat 2. Seats 0 and 1 stay free, which is why A, moved in without a number, gets
  // seat 0.
  Run("S moveInCargo [C, 2.4]");
  EXPECT_EQ(car->GetCargoMan(2), PersonOf(S));
  EXPECT_TRUE(S->IsInCargo());
  EXPECT_EQ(Objects("assignedCargo C"), (std::vector<std::string>{"S"}));
  Run("A moveInCargo C");
  EXPECT_EQ(car->GetCargoMan(0), PersonOf(A));

  std::string error;
  Run("B moveInCargo [C]", &error);
  // The numbers in the message are the size given and the size wanted: [C] has one element where
  // two are needed.
  EXPECT_EQ(error, "dim 1 2");
  Run("B moveInCargo [C, \"a\"]", &error);
  EXPECT_EQ(error, TypeError(GameString, GameScalar));
  Run("B moveInCargo [1, 2]", &error);
  EXPECT_EQ(error, TypeError(GameScalar, GameObject));
  EXPECT_EQ(B->GetInVehicle(), nullptr);
}

TEST_F(CrewCommandsTest, MovingOutLeavesTheVehicleAtOnce) {
  SeatDriver(*car, S);
  Run("moveOut S");
  // An assertion that ends the test, because the next lines read record 0.
  ASSERT_GE(S->GetOutRecords().Size(), 1);
  EXPECT_EQ(S->GetOutRecords()[0].kind, AIBrain::GetOutRecord::Leave);
  EXPECT_EQ(S->GetOutRecords()[0].vehicle.GetLink(), static_cast<::Object *>(car.GetRef()));
  Run("moveOut A");
  EXPECT_EQ(A->GetOutRecords().Size(), 0) << "on foot already";
}

TEST_F(CrewCommandsTest, AVehicleDeletedByItsGetInLeavesNothingBehind) {
  Ref<Transport> held = new SelfDeletingTransport(tankType, nullptr, true);
  static_cast<SelfDeletingTransport *>(held.GetRef())->owner = &held;
  ::Object *vehicle = held.GetRef();
  Name("V", vehicle);
  // SetUp has already run SetNames, so this later vehicle needs its script variable set by hand.
  Set("V", CreateGameObject(vehicle));
  world.cameraBrain = S;
  world.SwitchCameraTo(house, 2, false);
  // The mission's variable is the last holder besides the command.
  world.objects.clear();
  state->Evaluate("S moveInDriver V; V = objNull", nullptr, world.GetMissionNamespace());
  EXPECT_EQ(held.GetRef(), nullptr);
  EXPECT_EQ(world.GetCameraOn(), static_cast<::Object *>(house.GetRef())) << "no camera on a deleted vehicle";
  // EmptySeats cleared the vehicle's side only; the link on the unit's side is removed here.
  S->SetInVehicle(nullptr);
}

// ---- moving into a turret ----

TEST_F(CrewCommandsTest, MovingIntoATurretSeatsAssignsAndMovesTheCamera) {
  world.cameraBrain = S;
  world.SwitchCameraTo(house, 2, false);
  world.blendedType = 1;
  Run("S moveInTurret [T, [0]]");
  EXPECT_EQ(GunnerTurret()->GetGunner(), PersonOf(S));
  EXPECT_EQ(S->GetAssignedRole(), AIBrain::SeatTurret);
  // The assigned index of a turret seat is the turret's place in the tank's walk over all turrets,
  // not a number from the script path.
  EXPECT_EQ(S->GetAssignedIndex(), tank->GetTurretWalkIndex(GunnerTurret()));
  EXPECT_EQ(Who("assignedGunner T"), "S");
  EXPECT_TRUE(S->IsGetInOrdered());
  EXPECT_EQ(world.GetCameraOn(), static_cast<::Object *>(tank.GetRef()));
  EXPECT_EQ(world.GetCameraType(), 0);

  // Into the remote tank's turret: its owner is asked.
  crewtest::EmptySeats(*tank);
  S->SetInVehicle(nullptr);
  Run("S moveInTurret [R, [0]]");
  // The list was not cleared after the local move, so a count of one also proves that the local
  // move sent no request.
  ASSERT_EQ(network.requests.size(), 1u);
  EXPECT_EQ(network.requests[0].position, NetworkManager::GetInAsTurret);
  // Unlike moveInGunner, this command sends the turret itself along, since the position alone
  // would not say which turret is meant.
  EXPECT_EQ(network.requests[0].turret, remote->GetTurrets()[0]);
  EXPECT_EQ(network.requests[0].cargo, -1);
  EXPECT_EQ(remote->GetTurrets()[0]->GetGunner(), nullptr);
}

TEST_F(CrewCommandsTest, MovingIntoATurretIsRefusedOrReported) {
  SeatTurret(CommanderTurret(), B);
  SeatDriver(*car, A);
  struct Case {
    const char *name;
    const char *soldier;
    const char *operand;
    std::string error;
    int moveInLines;
  };
  // A well-formed operand that can't be carried out leaves the error empty; only a wrong array
  // size or element type sets it. As with the other seats, being in another vehicle is the one
  // case that logs a MoveIn line.
  const Case cases[] = {
      {"a live gunner holds the seat", "S", "[T, [0, 0]]", "", 0},
      {"already in this vehicle", "B", "[T, [0]]", "", 0},
      {"already in another vehicle", "A", "[T, [0]]", "", 1},
      {"an empty path", "S", "[T, []]", "", 0},
      {"no such turret", "S", "[T, [7]]", "", 0},
      {"not a vehicle", "S", "[H, [0]]", "", 0},
      {"no path", "S", "[T]", "dim 1 2", 0},
      {"a text in the path", "S", "[T, [\"0\"]]", TypeError(GameString, GameScalar), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    terrain.frameLines.lines.clear();
    std::string error;
    Run(std::string(c.soldier) + " moveInTurret " + c.operand, &error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Lines("MoveIn: Soldier"), c.moveInLines);
    EXPECT_EQ(GunnerTurret()->GetGunner(), nullptr);
    EXPECT_EQ(CommanderTurret()->GetGunner(), PersonOf(B));
  }
  terrain.frameLines.lines.clear();
  Run("S moveInTurret [T, []]");
  // The loop counted only MoveIn lines, so the empty path showed 0 there. It has a line of its
  // own, checked here.
  EXPECT_EQ(Lines("Empty turret path"), 1);

  Run("T lockTurret [[0], true]");
  Run("S moveInTurret [T, [0]]");
  EXPECT_EQ(GunnerTurret()->GetGunner(), nullptr) << "locked";
  EXPECT_EQ(S->GetVehicleAssigned(), nullptr);
}

// ---- locks ----

TEST_F(CrewCommandsTest, LocksOfSeatsAndVehicles) {
  Run("T lockDriver true");
  EXPECT_TRUE(Bool("lockedDriver T"));
  // The evaluator hands a nil operand on as it is: it reads as false.
  VehLockDriver(state.get(), CreateGameObject(tank), GameValue());
  EXPECT_FALSE(Bool("lockedDriver T")) << "nil unlocks";
  EXPECT_FALSE(Bool("lockedDriver H"));

  Run("C lockCargo true");
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(car->IsCargoLocked(i)) << i;
  // With seats 0 to 2 locked and 3 open, the next two reads tell rounding from truncation: 2.6
  // gives seat 3, which is open, and 2.4 gives seat 2, which is locked.
  car->SetCargoLocked(3, false);
  EXPECT_FALSE(Bool("C lockedCargo 2.6")) << "2.6 reads seat 3";
  EXPECT_TRUE(Bool("C lockedCargo 2.4"));
  EXPECT_FALSE(Bool("C lockedCargo 4"));
  EXPECT_FALSE(Bool("C lockedCargo nan"));
  EXPECT_FALSE(Bool("H lockedCargo 0"));

  GunnerTurret()->SetLocked(true);
  EXPECT_TRUE(Bool("T lockedTurret [0]"));
  // A turret's lock does not extend to the turrets inside it.
  EXPECT_FALSE(Bool("T lockedTurret [0, 0]"));
  EXPECT_FALSE(Bool("T lockedTurret [3]"));
  EXPECT_FALSE(Bool("H lockedTurret [0]"));

  Run("T lock false");
  EXPECT_EQ(tank->GetLock(), LSDefault) << "false is the default lock, not unlocked";
  EXPECT_FALSE(Bool("locked T"));
  Run("T lock true");
  EXPECT_EQ(tank->GetLock(), LSLocked);
  EXPECT_TRUE(Bool("locked T"));
  EXPECT_FALSE(Bool("locked H"));

  Run("C setVehicleLock \"locked\"");
  EXPECT_EQ(car->GetLock(), LSLocked);
  Run("C setVehicleLock \"Unlocked\"");
  EXPECT_EQ(car->GetLock(), LSUnlocked);
  // The car was already unlocked, so "closed" would show if it locked the car or fell back to the
  // default lock.
  Run("C setVehicleLock \"closed\"");
  EXPECT_EQ(car->GetLock(), LSUnlocked) << "an unknown name changes nothing";
}

TEST_F(CrewCommandsTest, SingleSeatLocksReadTheirArraysInOrder) {
  struct Case {
    const char *text;
    std::string error;
  };
  // The rows pin the order of checks. An object that is not a vehicle ends the command before the
  // array is looked at, so a wrong size passes. A seat out of range, such as 99 or nan, ends it
  // before the second element's type is checked; with seat 1 the same kind of mistake is an error.
  const Case cases[] = {
      {"T lockTurret [[0, 0], true]", ""},
      {"T lockTurret [[0], 1]", TypeError(GameScalar, GameBool)},
      {"T lockTurret [[0]]", "dim 1 2"},
      {"T lockTurret [[\"0\"], true]", TypeError(GameString, GameScalar)},
      {"H lockTurret [[0], true]", ""},
      {"T lockCargo [2, true]", ""},
      {"T lockCargo [2.5, true]", ""},
      {"T lockCargo [99, \"x\"]", ""},
      {"T lockCargo [nan, \"x\"]", ""},
      {"T lockCargo [\"2\", true]", TypeError(GameString, GameScalar)},
      {"T lockCargo [1, 1]", TypeError(GameScalar, GameBool)},
      {"T lockCargo [1]", "dim 1 2"},
      {"H lockCargo [1, \"x\", 3]", ""},
  };
  for (const Case &c : cases) {
    std::string error;
    Run(c.text, &error);
    EXPECT_EQ(error, c.error) << c.text;
  }
  // Locks set by the good rows remain, and the rows that failed on [0] and on seat 1 changed
  // nothing. Both 2 and 2.5 mean seat 2, as the half goes to the even number, so seat 3 stays
  // open.
  EXPECT_TRUE(CommanderTurret()->IsLocked());
  EXPECT_FALSE(GunnerTurret()->IsLocked());
  EXPECT_TRUE(tank->IsCargoLocked(2)) << "2.5 rounds to 2";
  EXPECT_FALSE(tank->IsCargoLocked(1));
  EXPECT_FALSE(tank->IsCargoLocked(3));
}

} // namespace crewcommandstest

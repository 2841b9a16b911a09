// The unit state, weapon, cargo, statistics, crew and comparison commands,
// evaluated as script text on an evaluator with the game's command tables.
// The fixture: group G with soldier S (a rifle with the primary flag, a
// launcher with the secondary flag, a map and a radio item; magazines
// "Clip" with 30, 0 and 12 rounds) and soldiers A and B; a crewed tank T
// (driver, gunner's turret [0] with the commander's turret [0, 0] inside,
// four cargo seats, fuel capacity 100 with 20 left); a supply truck U; a
// house H.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace unitstatetest {

// The rifle has one muzzle with two modes, which gives it two slots, and it takes two kinds of
// magazine, so the fire test can tell modes and magazines apart. The truck's three capacities
// differ (1000, 400 and 200), so a fraction applied to the wrong store would give a wrong amount.
// The Top turret sits inside Main and is kept from being the primary gunner, which leaves Main as
// the gunner's place.
const char *UnitStateConfig = R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Tank : Vehicle {
    transportSoldier = 4;
    fuelCapacity = 100;
    class Turrets {
      class Main : NewTurret {
        class Turrets { class Top : NewTurret { primaryGunner = 0; primaryObserver = 1; commanding = 2; }; };
      };
    };
  };
  class Truck : Vehicle { transportSoldier = 0; transportFuel = 1000; transportRepair = 400; transportAmmo = 200; };
};
class CfgAmmo { class Bullet { simulation = "shotBullet"; hit = 1; }; };
class CfgMagazines { class Clip { count = 30; ammo = "Bullet"; }; class Other { count = 5; ammo = "Bullet"; }; };
class CfgWeapons {
  class Rifle {
    type = 1; muzzles[] = {"this"}; magazines[] = {"Clip", "Other"}; modes[] = {"Single", "FullAuto"};
    class Single { }; class FullAuto { };
  };
  class Launcher { type = 4; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; };
  class ItemMap { type = 131072; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; };
  class ItemRadio : ItemMap { };
};
)";

// A session client without a server component when the test says so.
class ModeNetwork : public gamevaluetest::ScriptNetwork {
public:
  int32_t GetMode() const override { return client ? 1 : 0; }
  // The answer is the same in both modes, so switching the client flag changes nothing but the
  // mode.
  bool HasServer() const override { return false; }
  bool client = false;
};

// A soldier that records the slots it fires.
class FiringPerson : public Person {
public:
  using Person::Person;
  // Notes the shot and takes no round from the magazine, so a later shot from the same magazine
  // sees the same count. A slot without a mode class is recorded as an empty text and one without
  // a magazine as -1, which cannot be mistaken for an empty magazine's 0.
  bool Fire(const TurretContext &context, int slot, Object *) override {
    const MagazineSlot &fired = context._weapons->GetSlot(slot);
    shots.push_back(fired._mode && fired._mode->_parClass ? fired._mode->_parClass->GetName().Data() : "");
    magazines.push_back(fired._magazine ? fired._magazine->GetAmmo() : -1);
    return true;
  }
  std::vector<std::string> shots;
  std::vector<int> magazines;
};

// A vehicle whose mobility and fire tests the test sets.
class JudgedTransport : public Transport {
public:
  using Transport::Transport;
  bool CanMove() const override { return mobile; }
  // Asks for a turret in the context as well, so a true answer also proves that the command found
  // the tank's turret before it asked.
  bool CanFire(const TurretContext &context) const override { return armed && context._turret; }
  bool mobile = true, armed = true;
};

class UnitStateCommandsTest : public commandtest::ScriptGroupTest<commandtest::CameraWorld, ModeNetwork> {
protected:
  void SetUp() override {
    InstallWorld(FlatLand(4, 16, 10.0f));
    UseCrew(UnitStateConfig);
    plainType = new EntityAITypePlain(ParamEntryPtr());
    // The statistics are global. They are saved and replaced by empty ones so that no row from
    // another test adds to a score, and Release puts them back.
    previousStats = GStats;
    GStats = AIStats();

    MakeGroup();
    // S must be the first soldier made: Soldier0 takes the first entry of persons, and the weapons
    // handed out below go to it.
    S = Soldier("S", Vector3P(110, 10, 190));
    A = Soldier("A", Vector3P(120, 10, 180));
    B = Soldier("B", Vector3P(130, 10, 170));
    group->SetLeader(S);
    mainSubgroup->SelectLeader(S);
    Arm(Soldier0());

    tankType = Make("Tank");
    truckType = Make("Truck");
    tank = new JudgedTransport(tankType, nullptr, true);
    tank->SetMaxCargo(4);
    // This is an amount and not a share: 20 of the type's capacity of 100, which scripts read as
    // 0.2.
    tank->SetFuel(20);
    Name("T", tank);
    truck = new Transport(truckType, nullptr, true);
    Name("U", truck);
    // A bare Entity, used for what the commands answer when the operand has no crew, weapons, fuel
    // or group.
    house = new Entity(nullptr, plainType, CreateObjectId{});
    Name("H", house);

    InstallNetwork();
    StartScripts();
    SetNames();
    // Script variables let the tests write these values by name inside a command's text. They are
    // set after StartScripts, since they live in the evaluator.
    Set("nan", GameValue(std::nanf("")));
    Set("inf", GameValue(INFINITY));
  }
  // The seats are emptied before the base class tears down, while the references to both vehicles
  // are still held. A vehicle can be null here when SetUp stopped early, so it is checked.
  void TearDown() override {
    for (Transport *vehicle : {static_cast<Transport *>(tank.GetRef()), truck.GetRef()})
      if (vehicle) crewtest::EmptySeats(*vehicle);
    ScriptGroupTest::TearDown();
  }
  // The world outlives the fixture: the weapons and cargo go now, while
  // their configuration classes are still there.
  void Release() override {
    for (Person *person : persons) person->GetWeaponsState().Clear();
    if (truck && truck->GetSupply()) truck->GetSupply()->ClearCargo();
    // The vehicles go before their types, and the type banks are cleared last, so nothing is left
    // that refers to a type already gone.
    tank = nullptr;
    truck = nullptr;
    house = nullptr;
    tankType = truckType = nullptr;
    GStats = previousStats;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
  }

  // Makes a FiringPerson in place of the base fixture's soldier, and this is what the cast in
  // Soldier0 relies on. The name is also written into the person's info, because the score test
  // finds statistics rows by it.
  AIUnit *Soldier(const char *name, const Vector3P &position) {
    Ref<FiringPerson> person = new FiringPerson(nullptr, plainType, CreateObjectId{});
    person->Move(position);
    person->GetInfo().name = name;
    return Join(person, mainSubgroup, name);
  }
  // The cast is unchecked. It holds as long as the first person was made by Soldier above.
  FiringPerson &Soldier0() { return static_cast<FiringPerson &>(*persons[0]); }
  static Ref<Magazine> Mag(const char *type, int ammo) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(type));
    magazine->SetAmmo(ammo);
    return magazine;
  }
  void Arm(FiringPerson &person) {
    WeaponsState &weapons = person.GetWeaponsState();
    // Magazines are added before the weapons because adding the rifle is what loads it. Of the
    // Clips with 30, 0 and 12 rounds and the Other with 5, it takes the one with 30.
    for (int ammo : {30, 0, 12}) weapons.AddMagazine(&person, Mag("Clip", ammo));
    weapons.AddMagazine(&person, Mag("Other", 5));
    // The rifle's slots load the magazine its muzzle chooses.
    for (const char *weapon : {"Rifle", "Launcher", "ItemMap", "ItemRadio"})
      weapons.AddWeapon(&person, WeaponTypes().New(weapon), true);
  }
  float Number(const std::string &text) { return Run(text).GetScalar(); }
  std::string Text(const std::string &text) {
    const RString value = Run(text).GetString();
    // An empty RString can give a null pointer, and a std::string must not be built from null. The
    // value is kept in a local so that its text lives until it has been copied.
    return value.Data() ? value.Data() : "";
  }
  std::vector<std::string> Texts(const std::string &text) {
    const GameValue value = Run(text);
    std::vector<std::string> out;
    for (int i = 0; i < value.GetArray().Size(); ++i) {
      const RString item = value.GetArray()[i].GetString();
      out.push_back(item.Data() ? item.Data() : "");
    }
    return out;
  }
  // The error text of a TYPE error; the evaluator names the command when
  // it rejects an operand itself.
  std::string TypeError(const char *command, const GameType &found, const GameType &expected) const {
    // With a command name the text reads "name: type found expected". With an empty name the
    // prefix is dropped, which is the form for errors the command raises itself while reading its
    // array.
    return std::string(command) + (*command ? ": " : "") + "type " + state->GetTypeName(found).Data() + " " +
           state->GetTypeName(expected).Data();
  }
  Turret *GunnerTurret() const { return tank->GetTurrets()[0]; }
  Turret *CommanderTurret() const { return tank->GetTurrets()[0]->GetTurrets()[0]; }
  // Seating takes two steps: the vehicle gets the person in its seat and the unit gets the vehicle
  // it is in. Both are needed, because a query may start from either side. The turret and cargo
  // helpers follow the same pattern.
  void SeatDriver(AIUnit *unit) {
    tank->GetInDriver(PersonOf(unit), false);
    unit->SetInVehicle(tank);
  }
  void SeatTurret(Turret *turret, AIUnit *unit) {
    tank->GetInTurret(turret, PersonOf(unit), false);
    unit->SetInVehicle(tank);
  }
  void SeatCargo(AIUnit *unit) {
    tank->GetInCargo(PersonOf(unit), false, 0);
    unit->SetInVehicle(tank);
  }

  Ref<crewtest::OpenTransportType> tankType, truckType;
  AIUnit *S = nullptr, *A = nullptr, *B = nullptr;
  Ref<JudgedTransport> tank;
  Ref<Transport> truck;
  Ref<Entity> house;

private:
  AIStats previousStats;
};

// ---- state ----

TEST_F(UnitStateCommandsTest, StateReadsFollowTheEntity) {
  struct Case {
    const char *text;
    bool expected;
  };
  // The null object and the house stand for operands that cannot pass a test and must give false
  // without an error. S can fire although it has no turret, but canUnloadInCombat is false for it,
  // as it is not a vehicle.
  const Case cases[] = {
      {"alive S", true},       {"alive objNull", false}, {"canMove T", true}, {"canMove H", false},
      {"canFire T", true},     {"canFire H", false},     {"canFire S", true}, {"local S", true},
      {"local objNull", false}, {"fleeing S", false},    {"fleeing H", false}, {"canUnloadInCombat T", true},
      {"canUnloadInCombat S", false},
  };
  for (const Case &c : cases) EXPECT_EQ(Bool(c.text), c.expected) << c.text;
  EXPECT_EQ(Number("morale H"), 0.0f);

  tank->mobile = false;
  tank->armed = false;
  EXPECT_FALSE(Bool("canMove T"));
  EXPECT_FALSE(Bool("canFire T"));
  // Both flags go back to true so that the false answers for the wreck at the end can only come
  // from its damage.
  tank->mobile = tank->armed = true;

  // The flag belongs to the group, so it holds for S at once. The tank has no group of its own and
  // follows only after someone from this group sits in it.
  group->GetState()._flee = true;
  EXPECT_TRUE(Bool("fleeing S"));
  EXPECT_FALSE(Bool("fleeing T")) << "nobody commands the tank";
  SeatDriver(A);
  EXPECT_TRUE(Bool("fleeing T")) << "the driver's group";

  // Destroyed: dead to every test.
  tank->SetDamage(1.0f);
  // The driver's group is still fleeing and the tank's own tests still say yes, so the commands
  // must look at the damage before they ask either.
  for (const char *text : {"alive T", "canMove T", "canFire T", "fleeing T"}) EXPECT_FALSE(Bool(text)) << text;
}

// ---- fuel and cargo ----

TEST_F(UnitStateCommandsTest, FuelIsAFractionOfTheCapacityAndOnlyFiniteValuesSetIt) {
  EXPECT_FLOAT_EQ(Number("fuel T"), 0.2f);
  // The fraction is turned into an amount by the capacity: 0.5 of 100 is 50, which is 30 more than
  // the 20 in the tank.
  Run("T setFuel 0.5");
  EXPECT_FLOAT_EQ(tank->GetFuel(), 50.0f) << "refuelled by 30";
  EXPECT_FLOAT_EQ(Number("fuel T"), 0.5f);
  Run("T setFuel 2");
  EXPECT_FLOAT_EQ(tank->GetFuel(), 100.0f) << "held at the capacity";
  // The tank is full by now, so a value that got through would show: minus infinity, for one,
  // could not leave it at 100.
  for (const char *text : {"T setFuel nan", "T setFuel inf", "T setFuel -inf"}) {
    Run(text);
    EXPECT_FLOAT_EQ(tank->GetFuel(), 100.0f) << text;
  }
  EXPECT_FLOAT_EQ(Number("fuel S"), 1.0f) << "no tank";
  // Setting has no effect on an entity without a tank, and its reading stays at 1. The house reads
  // 0 instead.
  Run("S setFuel 0");
  EXPECT_FLOAT_EQ(Number("fuel S"), 1.0f);
  EXPECT_FLOAT_EQ(Number("fuel H"), 0.0f);
  tank->SetDamage(1.0f);
  // On a living tank this would leave 10, so the unchanged 100 shows that the command stopped at
  // the damage.
  Run("T setFuel 0.1");
  EXPECT_FLOAT_EQ(tank->GetFuel(), 100.0f) << "a wreck keeps its fuel";
}

TEST_F(UnitStateCommandsTest, CargoStoresFollowTheTypeCapacitiesAndEmptyOnlyWhileAlive) {
  // The pointer is kept for the whole test. The later checks that the truck still has this same
  // supply must come before it is used again, since a replaced supply would leave it dangling.
  Supply *supply = truck->GetSupply();
  ASSERT_NE(supply, nullptr);
  // Each share is taken of the type's own capacity: 0.5 of 1000 is 500, 0.25 of 400 is 100 and 1
  // of 200 is 200.
  Run("U setFuelCargo 0.5");
  Run("U setRepairCargo 0.25");
  Run("U setAmmoCargo 1");
  EXPECT_FLOAT_EQ(supply->GetFuelCargo(), 500.0f);
  EXPECT_FLOAT_EQ(supply->GetRepairCargo(), 100.0f);
  EXPECT_FLOAT_EQ(supply->GetAmmoCargo(), 200.0f);
  for (const char *text : {"U setFuelCargo nan", "U setRepairCargo inf", "U setAmmoCargo nan"}) Run(text);
  EXPECT_FLOAT_EQ(supply->GetFuelCargo(), 500.0f);
  EXPECT_FLOAT_EQ(supply->GetRepairCargo(), 100.0f);
  EXPECT_FLOAT_EQ(supply->GetAmmoCargo(), 200.0f);

  // Puts in two rifles and three magazines. The numbers differ so that a count cannot be mistaken
  // for the other kind's.
  const auto fill = [&] {
    supply->AddWeaponCargo(WeaponTypes().New("Rifle"), 2, true);
    supply->AddMagazineCargo(MagazineTypes().New("Clip"), 3, true);
  };
  fill();
  Run("clearWeaponCargo U");
  ASSERT_EQ(truck->GetSupply(), supply);
  EXPECT_EQ(supply->GetWeaponCargoSize(), 0);
  // Clearing the weapons leaves the magazines alone, so each command empties only its own kind.
  EXPECT_EQ(supply->GetMagazineCargoSize(), 3);
  Run("clearMagazineCargo U");
  ASSERT_EQ(truck->GetSupply(), supply);
  EXPECT_EQ(supply->GetMagazineCargoSize(), 0);

  // Both kinds were cleared above, so the cargo is filled again before the damage. Otherwise the
  // wreck would have nothing to keep.
  fill();
  truck->SetDamage(1.0f);
  Run("clearWeaponCargo U");
  Run("clearMagazineCargo U");
  Run("U setFuelCargo 0");
  ASSERT_EQ(truck->GetSupply(), supply);
  EXPECT_EQ(supply->GetWeaponCargoSize(), 2) << "a wreck keeps its cargo";
  EXPECT_EQ(supply->GetMagazineCargoSize(), 3);
  EXPECT_FLOAT_EQ(supply->GetFuelCargo(), 500.0f);
}

// ---- seats and crew ----

TEST_F(UnitStateCommandsTest, EmptyPositionsCountsFreeSeatsOfAKind) {
  struct Case {
    const char *text;
    float expected;
  };
  // The seat names are matched whatever their case. An unknown name and an entity without seats
  // both give 0, the same as a vehicle with that kind of seat full.
  const Case free[] = {{"T emptyPositions \"DRIVER\"", 1}, {"T emptyPositions \"gunner\"", 1},
                       {"T emptyPositions \"Commander\"", 1}, {"T emptyPositions \"cargo\"", 4},
                       {"T emptyPositions \"roof\"", 0},   {"S emptyPositions \"driver\"", 0}};
  for (const Case &c : free) EXPECT_EQ(Number(c.text), c.expected) << c.text;
  SeatDriver(A);
  SeatTurret(GunnerTurret(), B);
  // The commander's seat is the turret inside the gunner's, so each of the two takes its own
  // person and is counted separately.
  SeatTurret(CommanderTurret(), S);
  const Case taken[] = {{"T emptyPositions \"driver\"", 0},
                        {"T emptyPositions \"gunner\"", 0},
                        {"T emptyPositions \"commander\"", 0}};
  for (const Case &c : taken) EXPECT_EQ(Number(c.text), c.expected) << c.text;

  std::string error;
  // A wrong operand type still yields the value 0 next to the error, so the script has a number to
  // go on with.
  EXPECT_EQ(Run("T emptyPositions 1", &error).GetScalar(), 0.0f);
  EXPECT_EQ(error, TypeError("emptyPositions", GameScalar, GameString));
}

TEST_F(UnitStateCommandsTest, CrewListsEveryMemberInCrewOrderAndInFollowsTheVehicle) {
  // The seats are filled in the order cargo, gunner, driver, the reverse of the expected list. The
  // result therefore follows the seats and not the order of boarding.
  SeatCargo(S);
  SeatTurret(GunnerTurret(), B);
  SeatDriver(A);
  EXPECT_EQ(Objects("crew T"), (std::vector<std::string>{"A", "B", "S"}));
  // A soldier answers with himself alone, even while he sits in the tank with others.
  EXPECT_EQ(Objects("crew B"), (std::vector<std::string>{"B"}));
  EXPECT_TRUE(Objects("crew H").empty());
  EXPECT_TRUE(Bool("S in T"));
  EXPECT_FALSE(Bool("S in S")) << "S sits in the tank";
  EXPECT_FALSE(Bool("S in objNull"));
  // Both halves of the seating are undone: the vehicle's seats here and the units' own vehicle on
  // the next line.
  crewtest::EmptySeats(*tank);
  for (AIUnit *unit : {S, A, B}) unit->SetInVehicle(nullptr);
  // On foot a unit counts as being in itself, which was false while it sat in the tank.
  EXPECT_TRUE(Bool("S in S"));
  EXPECT_FALSE(Bool("S in T"));
}

// ---- weapons ----

TEST_F(UnitStateCommandsTest, WeaponListsFollowTheSlotFlags) {
  EXPECT_EQ(Text("primaryWeapon S"), "Rifle");
  EXPECT_EQ(Text("secondaryWeapon S"), "Launcher");
  EXPECT_EQ(Texts("weapons S"), (std::vector<std::string>{"Rifle", "Launcher", "ItemMap", "ItemRadio"}));
  // The items are a part of the weapons list above, here without the rifle and the launcher, and
  // in the same order.
  EXPECT_EQ(Texts("items S"), (std::vector<std::string>{"ItemMap", "ItemRadio"}));
  EXPECT_EQ(Texts("magazines S"), (std::vector<std::string>{"Clip", "Clip", "Other"})) << "the empty one left out";
  EXPECT_TRUE(Bool("S hasWeapon \"LAUNCHER\""));
  EXPECT_FALSE(Bool("S hasWeapon \"Nope\""));
  EXPECT_TRUE(Bool("someAmmo S"));
  for (const char *text : {"primaryWeapon H", "currentWeapon H", "currentMagazine H"}) EXPECT_EQ(Text(text), "") << text;
  EXPECT_TRUE(Texts("weapons H").empty());

  Run("S selectWeapon \"rifle\"");
  const WeaponsState &weapons = Soldier0().GetWeaponsState();
  // The current weapon is an index that can be negative when none is selected, so it is checked
  // before it is used to reach a slot.
  ASSERT_GE(weapons.GetCurrentWeapon(), 0);
  EXPECT_EQ(weapons.GetSlot(weapons.GetCurrentWeapon())._weapon->GetName(), RString("Rifle"));
  EXPECT_EQ(Text("currentWeapon S"), "Rifle");
  const Magazine *loaded = weapons.GetSlot(weapons.GetCurrentWeapon())._magazine.GetRef();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Text("currentMagazine S"), "Clip");
  // The count is compared with the loaded magazine itself, not with a fixed number. An unknown
  // weapon gives 0.
  EXPECT_EQ(Number("S ammo \"Rifle\""), float(loaded->GetAmmo()));
  EXPECT_EQ(Number("S ammo \"Nope\""), 0.0f);
  const int before = weapons.GetCurrentWeapon();
  // A weapon the soldier does not have leaves the earlier choice in place instead of clearing it.
  Run("S selectWeapon \"Nope\"");
  EXPECT_EQ(weapons.GetCurrentWeapon(), before);

  // The magazines are emptied but not removed, which shows that both queries go by the rounds left
  // and not by the number of magazines.
  for (int i = 0; i < weapons.GetMagazines().Size(); ++i) weapons.GetMagazines()[i]->SetAmmo(0);
  EXPECT_FALSE(Bool("someAmmo S"));
  EXPECT_TRUE(Texts("magazines S").empty());
}

TEST_F(UnitStateCommandsTest, RemovalsRefreshTheDisplaysOnlyForTheControllingUnitAfterwards) {
  // The counter is shared by the whole program, so only the difference from this starting value
  // means anything.
  const int before = GetWeaponsDisplayUpdates();
  Run("removeAllWeapons S");
  EXPECT_EQ(Soldier0().GetWeaponsState().GetMagazines().Size(), 0);
  EXPECT_EQ(GetWeaponsDisplayUpdates(), before) << "not the controlling unit's person";

  // From here on S is the unit whose view the world follows, and its removals must refresh the
  // displays, once per command.
  world.cameraBrain = S;
  // The first removal took every magazine, so one is added to give the next removal something to
  // take.
  Soldier0().GetWeaponsState().AddMagazine(&Soldier0(), Mag("Clip", 5));
  Run("removeAllItems S");
  EXPECT_EQ(Texts("items S"), std::vector<std::string>{});
  EXPECT_EQ(GetWeaponsDisplayUpdates(), before + 1);
  Run("removeAllWeapons S");
  EXPECT_EQ(Soldier0().GetWeaponsState().GetMagazines().Size(), 0);
  EXPECT_EQ(GetWeaponsDisplayUpdates(), before + 2);
  Run("removeAllWeapons T");
  EXPECT_EQ(GetWeaponsDisplayUpdates(), before + 2) << "not a person";
  // The world outlives this test, so it must not keep pointing to a unit of the fixture.
  world.cameraBrain = nullptr;
}

// ---- fire ----

TEST_F(UnitStateCommandsTest, FireTakesTheMuzzleAndChecksItsArrayFromTheLastElement) {
  FiringPerson &soldier = Soldier0();
  // The lower case name finds the muzzle of "Rifle". Without a mode the first of its slots fires.
  Run("S fire \"rifle\"");
  ASSERT_EQ(soldier.shots.size(), 1u);
  EXPECT_EQ(soldier.shots[0], "Single") << "the first slot of the muzzle";

  EXPECT_EQ(soldier.magazines[0], 30) << "the fullest magazine the rifle took";

  // The named magazine is loaded first.
  Run("S fire [\"Rifle\", \"FullAuto\", \"Other\"]");
  ASSERT_EQ(soldier.shots.size(), 2u);
  EXPECT_EQ(soldier.shots[1], "FullAuto");
  // Only the Other magazine has 5 rounds, so the number tells which magazine was in the slot.
  EXPECT_EQ(soldier.magazines[1], 5);
  // No magazine is named this time. Single fires with the 5 rounds that the shot before loaded
  // through FullAuto, so the two modes share one magazine.
  Run("S fire [\"Rifle\", \"Single\"]");
  ASSERT_EQ(soldier.shots.size(), 3u);
  EXPECT_EQ(soldier.magazines[2], 5) << "every slot of the muzzle took it";

  std::string error;
  // Four elements are too many and none is too few. Both are reported as a wrong size before an
  // element is looked at.
  Run("S fire [\"a\", \"b\", \"c\", \"d\"]", &error);
  EXPECT_EQ(state->GetError(), EvalDim);
  Run("S fire []", &error);
  EXPECT_EQ(state->GetError(), EvalDim);
  Run("S fire [\"Rifle\", 1, \"Clip\"]", &error);
  EXPECT_EQ(error, TypeError("", GameScalar, GameString)) << "element 2 passed, element 1 failed";
  // Elements 0 and 1 are both wrong. Checking from the end meets the boolean first, so the error
  // names it and not the number.
  Run("S fire [2, true, \"Clip\"]", &error);
  EXPECT_EQ(error, TypeError("", GameBool, GameString)) << "the last offending element is named";
  // A mode the rifle lacks, a muzzle the soldier lacks and an entity without weapons each do
  // nothing. The count below also covers the four faulty arrays above.
  Run("S fire [\"Rifle\", \"Burst\"]");
  Run("S fire \"Nope\"");
  Run("H fire \"Rifle\"");
  EXPECT_EQ(soldier.shots.size(), 3u) << "nothing else fired";
}

// ---- the unit ----

TEST_F(UnitStateCommandsTest, SkillRatingAndCaptiveChangeOnlyWithUsableNumbers) {
  // The skill is held between 0 and 1, so 1.5 becomes 1 and -0.5 becomes 0.
  Run("S setSkill 1.5");
  EXPECT_FLOAT_EQ(S->GetAbility(), 1.0f);
  Run("S setSkill -0.5");
  EXPECT_FLOAT_EQ(S->GetAbility(), 0.0f);
  Run("S setSkill 0.25");
  EXPECT_FLOAT_EQ(Number("skill S"), 0.25f);
  world.SetRealPlayer(PersonOf(S));
  // The stored ability is still 0.25. The player's unit only reads as 1, and the lower value shows
  // again further down.
  EXPECT_FLOAT_EQ(Number("skill S"), 1.0f) << "the player's unit";
  world.SetRealPlayer(nullptr);
  EXPECT_FLOAT_EQ(Number("skill H"), 0.0f);
  // In a session the server's difficulty flags hold.
  network.client = true;
  Glob().config.serverDifficulty[DTUltraAI] = true;
  EXPECT_FLOAT_EQ(Number("skill S"), 1.0f) << "UltraAI";
  // Switching the flag off brings back 0.25, which proves that the flag and not the session itself
  // raised the skill.
  Glob().config.serverDifficulty[DTUltraAI] = false;
  EXPECT_FLOAT_EQ(Number("skill S"), 0.25f);
  network.client = false;

  // The starting rating is read instead of assumed, so the test holds whatever a new unit begins
  // with.
  const float rating = S->GetExperience();
  Run("S addRating 200");
  EXPECT_FLOAT_EQ(Number("rating S"), rating + 200.0f);
  for (const char *text : {"S addRating nan", "S addRating inf"}) Run(text);
  EXPECT_FLOAT_EQ(S->GetExperience(), rating + 200.0f);

  Run("S setCaptive 2");
  EXPECT_TRUE(Bool("captive S"));
  EXPECT_EQ(Number("captiveNum S"), 2.0f);
  Run("S setCaptive 3.9");
  EXPECT_EQ(Number("captiveNum S"), 3.0f) << "truncated";
  // A boolean is taken as a number as well: false gives 0 here, and true gives 1 further down.
  Run("S setCaptive false");
  EXPECT_FALSE(Bool("captive S"));
  EXPECT_EQ(Number("captiveNum S"), 0.0f);
  // These numbers do not fit a 32 bit integer. The largest is 2147483647, so 2147483648 is the
  // first beyond it. They must be refused before the conversion, which would be undefined in C++,
  // and the number stays at the 0 set just before.
  for (const char *text : {"S setCaptive 1e12", "S setCaptive -1e12", "S setCaptive 2147483648", "S setCaptive nan"}) {
    Run(text);
    EXPECT_EQ(S->GetCaptiveNum(), 0) << text;
  }
  Run("S setCaptive true");
  EXPECT_EQ(Number("captiveNum S"), 1.0f);

  // A dead unit changes no more.
  PersonOf(A)->SetDamage(1.0f);
  const float deadRating = A->GetExperience();
  Run("A addRating 200");
  Run("A setCaptive true");
  EXPECT_FLOAT_EQ(A->GetExperience(), deadRating);
  EXPECT_FALSE(A->IsCaptive());
  // The unit still holds its rating, but the query answers 0 once the unit is dead.
  EXPECT_EQ(Number("rating A"), 0.0f);
}

TEST_F(UnitStateCommandsTest, ScoreAddsToTheUnitsStatisticsRow) {
  // A player's row by name.
  AIStatsMPRow &row = GStats.AddMPPlayer("S", TWest, 0, 3, false);
  for (int kind = 0; kind < NAIKillKinds; ++kind) row._kills[kind] = 1;
  // The kills were written straight into the row, so its total is out of date until it is computed
  // again. One kill of each kind makes 1 + 2 + 3 + 5 = 11, and the script's 3 brings it to 14.
  row.RecomputeTotal();
  world.SetRealPlayer(PersonOf(S));
  Run("S addScore 3");
  EXPECT_EQ(Number("score S"), 14.0f) << "1 + 2 + 3 + 5 + 3";
  Run("S addScore nan");
  EXPECT_EQ(Number("score S"), 14.0f);
  world.SetRealPlayer(nullptr);

  // An AI unit's row is the AI row of its role.
  A->SetPlayerRoleIndex(5);
  Run("A addScore 2.6");
  // The added 2.6 counts as 3: scores are rounded, while the captive number above is cut off.
  EXPECT_EQ(Number("score A"), 3.0f);
  Run("A addLiveStats 4");
  const AIStatsMPRow *ai = GStats.FindMPRow(AIStatsPersonInfo{"A", 0, false}, 5);
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->_kind, int32_t(AIStatsMPRow::KindAI));
  EXPECT_EQ(ai->_liveStats, 4);
  // A unit that never scored has no row, and asking for its score gives 0.
  EXPECT_EQ(Number("score B"), 0.0f) << "no row";

  // A client keeps no AI rows.
  network.client = true;
  // The row made above stays readable, but the 10 is not added to it: the score is still 3 and not
  // 13.
  Run("A addScore 10");
  EXPECT_EQ(Number("score A"), 3.0f);
  network.client = false;
}

// ---- comparisons ----

TEST_F(UnitStateCommandsTest, NullNeverEqualsAnything) {
  struct Case {
    const char *text;
    bool expected;
  };
  // A comparison with a null on either or both sides counts as unequal, so == and != stay exact
  // opposites. A script therefore cannot test for null with ==, since even objNull == objNull is
  // false. Objects and groups follow the same rule.
  const Case cases[] = {
      {"objNull == objNull", false}, {"objNull != objNull", true}, {"S == S", true},   {"S != S", false},
      {"S == A", false},             {"S != A", true},            {"S == objNull", false},
      {"grpNull == grpNull", false}, {"grpNull != grpNull", true}, {"G == G", true},  {"G != G", false},
      {"G == grpNull", false},       {"G != grpNull", true},
  };
  for (const Case &c : cases) EXPECT_EQ(Bool(c.text), c.expected) << c.text;
}

} // namespace unitstatetest

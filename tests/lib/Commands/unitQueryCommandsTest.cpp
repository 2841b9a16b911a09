// The formation, command, reload, waypoint, assignment and difficulty
// queries of scripts, evaluated as script text on an evaluator with the
// game's command tables. The fixture: group G with leader L and soldiers A
// and B on foot in its main subgroup; a tank T whose commander brain TC
// leads a second subgroup with the gunner TG and the driver TD, all three
// sitting in T; a car K with a turret inside a turret (path [0, 1]) and a
// cargo seat; a house H; flat ground at height 10.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/unitQueryCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace unitquerytest {

// The car's one outer turret holds two inner ones, so the second inner turret has the path [0, 1]:
// index 0 among the car's own turrets, then index 1 inside that. Two inner turrets are needed,
// since with one the path would be [0, 0] and a mixed-up index could pass unseen. A Clip holds 30
// rounds, the number the reload fractions are measured against.
const char *QueryConfig = R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; commanding = 0; };
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Car : Vehicle {
    class Turrets { class Outer : Plain { class Turrets { class First : Plain {}; class Second : Plain {}; }; }; };
  };
};
class CfgAmmo { class Round { simulation = "shotBullet"; hit = 1; cost = 1; }; };
class CfgMagazines { class Clip { count = 30; ammo = "Round"; }; };
class CfgWeapons {
  class Rifle { type = 1; muzzles[] = {"this"}; magazines[] = {"Clip"}; modes[] = {"this"}; maxRange = 100; };
};
)";

// An armed entity whose primary gunner context is its own weapons.
class ArmedEntity : public EntityAIFull {
public:
  explicit ArmedEntity(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  // Hands out the entity's own weapons state, so what a test puts in through GetWeaponsState is
  // what the reload commands find. The method is const while the context holds a writable pointer,
  // hence the cast. The true result tells the caller that the context is filled.
  bool FindPrimaryTurret(TurretContext &context) const override {
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return true;
  }
};

// A tank whose commander brain the test names.
class CommandedTank : public EntityAIFull {
public:
  explicit CommandedTank(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  // The commander is a plain pointer that the tank does not own. It stays null until SetUp names a
  // brain, which spares the fixture from giving this tank real seats.
  AIBrain *GetCommanderBrain() const override { return commander; }
  AIBrain *commander = nullptr;
};

class UnitQueryCommandsTest : public commandtest::ScriptGroupTest<> {
protected:
  void SetUp() override {
    // The world and the crewed types come first, because the entities below are built from those
    // types and placed on that land.
    InstallWorld(FlatLand(4, 16, 10.0f));
    UseCrew(QueryConfig);
    plainType = new EntityAITypePlain(ParamEntryPtr());

    MakeGroup();
    L = Soldier("L", mainSubgroup, Vector3P(100, 10, 200));
    A = Soldier("A", mainSubgroup, Vector3P(110, 10, 190));
    B = Soldier("B", mainSubgroup, Vector3P(120, 10, 180));
    // The group and its main subgroup each keep a leader of their own, so L is named to both. The
    // formation queries in this file depend on the subgroup's.
    group->SetLeader(L);
    mainSubgroup->SelectLeader(L);

    tank = new CommandedTank(plainType);
    Name("T", tank);
    tankSubgroup = new AISubgroup;
    group->AddSubgroup(tankSubgroup);
    TC = Soldier("TC", tankSubgroup, Vector3P(0, 10, 0));
    TG = Soldier("TG", tankSubgroup, Vector3P(0, 10, 0));
    TD = Soldier("TD", tankSubgroup, Vector3P(0, 10, 0));
    // This tells the units which vehicle they are in. The link from the tank back to its crew is
    // the commander field alone, set on the next line.
    for (AIUnit *crew : {TC, TG, TD}) crew->SetInVehicle(tank);
    tank->commander = TC;
    // TC leads this subgroup but not the group, which lets a test tell a formation leader from a
    // group leader.
    tankSubgroup->SelectLeader(TC);

    carType = Make("Car");
    car = new Transport(carType, nullptr, true);
    // One cargo seat gives the seat index 0 that the assignment tests write to.
    car->SetMaxCargo(1);
    Name("K", car);
    // A bare Entity with no weapons, crew or group. The tests pass it to check what a query
    // answers for an operand it has no data for.
    house = new Entity(nullptr, plainType, CreateObjectId{});
    Name("H", house);

    InstallNetwork();
    StartScripts();
    // Runs after the last Name call, so that each object named above is known to the scripts. An
    // entity made later, inside a test, must be set by hand.
    SetNames();
  }
  void Release() override {
    car = nullptr;
    tank = nullptr;
    house = nullptr;
    armed = nullptr;
    tankSubgroup = nullptr;
    carType = nullptr;
    // The type banks are cleared after the entities are let go, since the armed entity holds a
    // weapon and magazines whose types came from these banks.
    WeaponTypes().Clear();
    MagazineTypes().Clear();
  }

  Object *Named(const char *name) const {
    for (const auto &[n, object] : names)
      if (n == name) return object;
    return nullptr;
  }

  // The evaluated value's objects, by their names in the fixture.
  std::vector<std::string> ObjectNames(const GameValue &array) const {
    std::vector<std::string> out;
    for (int i = 0; i < array.GetArray().Size(); ++i) {
      Object *object = GetValueObject(array.GetArray()[i]);
      // An object without a name in the fixture, null included, becomes "?" instead of being
      // dropped. An unexpected element therefore makes the comparison fail and still shows its
      // place.
      std::string name = "?";
      for (const auto &[n, o] : names)
        if (o == object) name = n;
      out.push_back(name);
    }
    return out;
  }
  // The results are compared with == on whole vectors, so the expected numbers must be exact
  // floats, such as 195 or 0.
  static std::vector<float> Numbers(const GameValue &array) {
    std::vector<float> out;
    for (int i = 0; i < array.GetArray().Size(); ++i) out.push_back(array.GetArray()[i].GetScalar());
    return out;
  }
  Turret *Inner() const { return car->GetTurrets()[0]->GetTurrets()[1]; }

  Ref<crewtest::OpenTransportType> carType;
  Ref<AISubgroup> tankSubgroup;
  AIUnit *L = nullptr, *A = nullptr, *B = nullptr, *TC = nullptr, *TG = nullptr, *TD = nullptr;
  Ref<CommandedTank> tank;
  Ref<Transport> car;
  Ref<Entity> house;
  Ref<ArmedEntity> armed;
};

// ---- formation ----

TEST_F(UnitQueryCommandsTest, FormationQueriesFollowTheCommanderBrainsSubgroup) {
  // A's place in the file: 5 m behind its leader L, at the height above
  // the ground.
  EXPECT_EQ(Numbers(Run("formationPosition A")), (std::vector<float>{100, 195, 0}));
  // An operand without a formation gives an empty array, not [0, 0, 0], so a script can tell it
  // from a real position.
  EXPECT_EQ(Run("formationPosition H").GetArray().Size(), 0);

  struct Case {
    const char *text;
    bool result;
  };
  for (const Case &c : {Case{"isFormationLeader L", true}, Case{"isFormationLeader A", false},
                        Case{"isFormationLeader H", false}, Case{"isFormationLeader TC", true}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Run(c.text).GetBool(), c.result);
  }

  // The list includes the asked unit and its leader, in the order in which they joined the
  // subgroup.
  EXPECT_EQ(ObjectNames(Run("formationMembers A")), (std::vector<std::string>{"L", "A", "B"}));
  EXPECT_EQ(ObjectNames(Run("formationMembers TC")), (std::vector<std::string>{"TC"}))
      << "TG and TD sit in T and do not command it";
  EXPECT_EQ(ObjectNames(Run("formationMembers T")), (std::vector<std::string>{"TC"})) << "the tank's commander's";
  EXPECT_EQ(Run("formationMembers H").GetArray().Size(), 0);

  EXPECT_EQ(GetValueObject(Run("formationLeader A")), L->GetPerson());
  // TG is in the same subgroup as TC and gets him as leader, although the group's leader is L.
  EXPECT_EQ(GetValueObject(Run("formationLeader TG")), TC->GetPerson());
  EXPECT_EQ(GetValueObject(Run("formationLeader H")), nullptr);
  // The crew leaves the tank's subgroup so that TD can be put alone into a new one.
  tankSubgroup->RemoveUnit(TC);
  tankSubgroup->RemoveUnit(TG);
  tankSubgroup->RemoveUnit(TD);
  Ref<AISubgroup> alone = new AISubgroup;
  group->AddSubgroup(alone);
  alone->AddUnit(TD);
  // AddUnit does not choose a leader by itself. Checking this first shows that the null below
  // comes from the missing leader and not from a missing unit.
  EXPECT_EQ(alone->Leader(), nullptr);
  EXPECT_EQ(GetValueObject(Run("formationLeader TD")), nullptr) << "a subgroup without a leader";
}

TEST_F(UnitQueryCommandsTest, FormationTaskAnswersNothingWithItsCheckLine) {
  // A unit and a house get the same answer, so the result does not depend on the operand.
  for (const char *text : {"formationTask A", "formationTask H"}) {
    SCOPED_TRACE(text);
    // The count is taken anew in each round because the lines add up: the second round starts with
    // the line the first one left.
    const int before = Lines("lib/gameStateExt(19809) : Formation Task No longer supported");
    EXPECT_EQ(std::string(Run(text).GetString().Data()), "NOTHING");
    EXPECT_EQ(Lines("lib/gameStateExt(19809) : Formation Task No longer supported"), before + 1);
  }
}

// ---- reload ----

TEST_F(UnitQueryCommandsTest, ReloadCommandsWorkOnThePrimaryGunnersWeapons) {
  armed = new ArmedEntity(plainType);
  Name("W", armed);
  // SetNames ran in SetUp, before this entity existed, so the script variable must be set here.
  Set("W", CreateGameObject(armed));
  WeaponsState &weapons = armed->GetWeaponsState();
  weapons.AddWeapon(armed, WeaponTypes().New("Rifle"));
  Ref<Magazine> used = new Magazine(MagazineTypes().New("Clip"));
  used->SetAmmo(12);
  weapons.AddMagazine(armed, used);
  // The 12 round magazine is put on the muzzle by hand, while the full one added below is only
  // carried. That leaves the reload a better magazine to change to.
  weapons.AttachMagazine(weapons.GetSlot(0)._muzzle, used);
  Ref<Magazine> full = new Magazine(MagazineTypes().New("Clip"));
  full->SetAmmo(30);
  weapons.AddMagazine(armed, full);

  // Reloading is enabled from the start, before a script has touched it.
  EXPECT_TRUE(Run("reloadEnabled W").GetBool());
  Run("W enableReload false");
  EXPECT_FALSE(Run("reloadEnabled W").GetBool());
  Run("W enableReload true");
  EXPECT_TRUE(Run("reloadEnabled W").GetBool());
  // The evaluator runs no binary command on nil; called with one, the
  // command reads it as false.
  VehEnableReload(state.get(), CreateGameObject(armed), GameValue());
  EXPECT_FALSE(Run("reloadEnabled W").GetBool()) << "a value without data is false";
  EXPECT_FALSE(Run("reloadEnabled H").GetBool());
  // Nothing is checked after this call: it only has to pass over an entity without weapons.
  Run("H enableReload true");

  // The loaded magazine has 12 of 30 rounds, so the missing share is (30 - 12) / 30 = 0.6.
  EXPECT_NEAR(Run("needReload W").GetScalar(), 0.6f, 1e-6f);
  EXPECT_EQ(Run("needReload H").GetScalar(), 0.0f);
  Run("reload H");
  Run("reload W");
  EXPECT_EQ(weapons.GetSlot(0)._magazine.GetRef(), full.GetRef()) << "the full magazine went in";

  // Only the slot is emptied. The magazines the entity carries stay in its list, so a reload is
  // still possible and the need rises to its full value.
  weapons.GetSlot(0)._magazine = nullptr;
  EXPECT_EQ(Run("needReload W").GetScalar(), 1.0f) << "a weapon without a magazine and one carried";
}

// ---- current command ----

TEST_F(UnitQueryCommandsTest, CurrentCommandNamesTheTopKindOrNothing) {
  EXPECT_EQ(std::string(Run("currentCommand A").GetString().Data()), "") << "an empty stack";
  Command command;
  command._message = Command::Move;
  mainSubgroup->ReceiveCommand(command);
  command._message = Command::GetOut;
  mainSubgroup->ReceiveCommand(command);
  // Move was received first and GetOut second, so the answer shows that the newest command is the
  // one named.
  EXPECT_EQ(std::string(Run("currentCommand A").GetString().Data()), "GET OUT");
  EXPECT_EQ(std::string(Run("currentCommand H").GetString().Data()), "");
  command._message = 30;
  mainSubgroup->ReceiveCommand(command);
  // Confirms that the unknown kind really reached the top of the stack. The empty text below then
  // comes from the name lookup and not from an empty stack.
  ASSERT_EQ(mainSubgroup->GetCommand()->_message, 30);
  EXPECT_EQ(std::string(Run("currentCommand A").GetString().Data()), "") << "a kind outside the table";
}

// ---- groups ----

TEST_F(UnitQueryCommandsTest, AttackPermissionAndWaypointsOfAGroupOrItsUnit) {
  EXPECT_TRUE(Run("attackEnabled G").GetBool());
  EXPECT_TRUE(Run("attackEnabled A").GetBool());
  // The permission is kept by the group, not the unit: setting it through A changes what G and A
  // both report.
  Run("A enableAttack false");
  EXPECT_FALSE(group->IsAttackEnabled());
  EXPECT_FALSE(Run("attackEnabled G").GetBool());
  EXPECT_FALSE(Run("attackEnabled A").GetBool());
  Run("G enableAttack true");
  EXPECT_TRUE(group->IsAttackEnabled());
  // A null group reads as allowed to attack, and the command on the next line must leave it at
  // that without failing.
  EXPECT_TRUE(Run("attackEnabled grpNull").GetBool());
  Run("grpNull enableAttack false");
  EXPECT_TRUE(Run("attackEnabled H").GetBool()) << "a house has no group";

  // Three default waypoints are enough, because the query returns only addresses and not what the
  // waypoints hold.
  group->Waypoints().Resize(3);
  const GameValue waypoints = Run("waypoints G");
  ASSERT_EQ(waypoints.GetArray().Size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const GameArrayType &address = waypoints.GetArray()[i].GetArray();
    ASSERT_EQ(address.Size(), 2);
    // A waypoint's address is the pair [group, index], here [G, 0] to [G, 2].
    EXPECT_EQ(GetValueGroup(address[0]), group.GetRef());
    EXPECT_EQ(address[1].GetScalar(), float(i));
  }
  // A unit stands for its group, so A reports the three waypoints of G.
  EXPECT_EQ(Run("waypoints A").GetArray().Size(), 3);
  EXPECT_EQ(Run("waypoints grpNull").GetArray().Size(), 0);
}

// ---- difficulty ----

TEST_F(UnitQueryCommandsTest, DifficultyOptionsAreNamedIgnoringCase) {
  Config &config = Glob().config;
  // The configuration is global and outlives this test, so the settings and the chosen difficulty
  // are saved here and put back at the end.
  const AutoArray<DifficultySettings> previous = config.diffSettings;
  const int32_t previousDifficulty = config.difficulty;
  config.diffSettings.Resize(1);
  // The chosen difficulty is an index into diffSettings. With a single entry left, 0 is the only
  // index that stays in range.
  config.difficulty = 0;
  config.diffSettings[0].options[DTHUD] = true;
  config.diffSettings[0].options[DTMap] = false;
  config.diffSettings[0].options[DTVonID] = true;
  struct Case {
    const char *text;
    bool result;
  };
  // The two false cases differ: "map" is a known option that is switched off, while "Nothing"
  // names no option at all.
  for (const Case &c : {Case{"difficultyEnabled \"hud\"", true}, Case{"difficultyEnabled \"HUD\"", true},
                        Case{"difficultyEnabled \"map\"", false}, Case{"difficultyEnabled \"vonid\"", true},
                        Case{"difficultyEnabled \"Nothing\"", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Run(c.text).GetBool(), c.result);
  }
  config.diffSettings = previous;
  config.difficulty = previousDifficulty;
}

// ---- assignments ----

TEST_F(UnitQueryCommandsTest, AssignedVehicleRoleNamesTheSeatThatListsTheUnit) {
  ASSERT_TRUE(A->AssignAsCargo(car));
  // An assignment has two sides, the unit's vehicle and the vehicle's seat. The role is searched
  // for in the vehicle's seats, so the seat must list the unit too.
  car->SetCargoAssigned(0, A);
  EXPECT_EQ(GetValueObject(Run("assignedVehicle A")), car.GetRef());
  const GameValue cargo = Run("assignedVehicleRole A");
  ASSERT_EQ(cargo.GetArray().Size(), 1);
  EXPECT_EQ(std::string(cargo.GetArray()[0].GetString().Data()), "Cargo");

  // The cargo seat is freed first so that the turret is the only seat listing A. A itself keeps
  // the car as its assigned vehicle throughout.
  car->SetCargoAssigned(0, nullptr);
  Inner()->SetGunnerAssigned(A);
  const GameValue turret = Run("assignedVehicleRole A");
  ASSERT_EQ(turret.GetArray().Size(), 2);
  EXPECT_EQ(std::string(turret.GetArray()[0].GetString().Data()), "Turret");
  // A turret role carries a second element, the path to the turret, while cargo and driver roles
  // have the name alone.
  EXPECT_EQ(Numbers(turret.GetArray()[1]), (std::vector<float>{0, 1}));

  // A is still listed as the inner turret's gunner here, so two seats match and the result shows
  // which one is tried first.
  car->SetDriverAssigned(A);
  const GameValue driver = Run("assignedVehicleRole A");
  ASSERT_EQ(driver.GetArray().Size(), 1);
  EXPECT_EQ(std::string(driver.GetArray()[0].GetString().Data()), "Driver") << "the driver's seat goes first";

  EXPECT_EQ(GetValueObject(Run("assignedVehicle B")), nullptr);
  EXPECT_EQ(Run("assignedVehicleRole B").GetArray().Size(), 0);
  EXPECT_EQ(Run("assignedVehicleRole H").GetArray().Size(), 0);
  // B and H have no assigned vehicle, so their empty answers come without the check line that a
  // failed seat search writes.
  EXPECT_EQ(Lines("(20012)"), 0) << "no assignment is not a missing seat";
}

TEST_F(UnitQueryCommandsTest, AnAssignmentTheVehicleDoesNotListGivesNothingWithItsCheckLine) {
  ASSERT_TRUE(A->AssignAsCargo(car));
  // The vehicle forgets the seat's unit while the unit keeps its
  // assignment.
  car->SetCargoAssigned(A->GetAssignedIndex(), nullptr);
  // The empty array looks the same as for a unit without an assignment. The line logged with it is
  // what tells the two cases apart.
  EXPECT_EQ(Run("assignedVehicleRole A").GetArray().Size(), 0);
  EXPECT_EQ(Lines("lib/gameStateExt(20012) : Unit not found in assigned vehicle."), 1);
}

} // namespace unitquerytest

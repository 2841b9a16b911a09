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
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace unitquerytest {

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
  bool FindPrimaryTurret(TurretContext &context) const override {
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return true;
  }
};

// A tank whose commander brain the test names.
class CommandedTank : public EntityAIFull {
public:
  explicit CommandedTank(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  AIBrain *GetCommanderBrain() const override { return commander; }
  AIBrain *commander = nullptr;
};

class UnitQueryCommandsTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    previousWorld = GWorld;
    GWorld = &world;
    previousLandscape = GLandscape;
    GLandscape = &terrain.Make(4, 16, 10.0f, [](int, int) { return 10.0f; });
    UseCrew(QueryConfig);
    plainType = new EntityAITypePlain(ParamEntryPtr());

    center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    group = new AIGroup;
    ASSERT_TRUE(center->AddGroup(group, 1));
    mainSubgroup = new AISubgroup;
    group->SetMainSubgroup(mainSubgroup);
    L = Soldier("L", mainSubgroup, Vector3P(100, 10, 200));
    A = Soldier("A", mainSubgroup, Vector3P(110, 10, 190));
    B = Soldier("B", mainSubgroup, Vector3P(120, 10, 180));
    group->SetLeader(L);
    mainSubgroup->SelectLeader(L);

    tank = new CommandedTank(plainType);
    Name("T", tank);
    tankSubgroup = new AISubgroup;
    group->AddSubgroup(tankSubgroup);
    TC = Soldier("TC", tankSubgroup, Vector3P(0, 10, 0));
    TG = Soldier("TG", tankSubgroup, Vector3P(0, 10, 0));
    TD = Soldier("TD", tankSubgroup, Vector3P(0, 10, 0));
    for (AIUnit *crew : {TC, TG, TD}) crew->SetInVehicle(tank);
    tank->commander = TC;
    tankSubgroup->SelectLeader(TC);

    carType = Make("Car");
    car = new Transport(carType, nullptr, true);
    car->SetMaxCargo(1);
    Name("K", car);
    house = new Entity(nullptr, plainType, CreateObjectId{});
    Name("H", house);

    previousNetwork = NetworkManager::SetInstance(&network);
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
    for (const auto &[name, object] : names) Set(name, CreateGameObject(object));
    Set("G", GameValueExt(group.GetRef()));
  }
  void TearDown() override {
    state.reset();
    NetworkManager::SetInstance(previousNetwork);
    for (Person *person : persons) person->SetBrain(nullptr);
    car = nullptr;
    tank = nullptr;
    house = nullptr;
    armed = nullptr;
    group = nullptr;
    mainSubgroup = nullptr;
    tankSubgroup = nullptr;
    world.SetCenter(TWest, nullptr);
    center = nullptr;
    units.clear();
    persons.clear();
    carType = nullptr;
    plainType = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    GLandscape = previousLandscape;
    GWorld = previousWorld;
    crewtest::CrewedTypeTest::TearDown();
  }

  AIUnit *Soldier(const char *name, AISubgroup *subgroup, const Vector3P &position) {
    Ref<Person> person = new Person(nullptr, plainType, CreateObjectId{});
    person->Move(position);
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    group->AddUnit(unit);
    subgroup->AddUnit(unit);
    persons.push_back(person);
    units.push_back(unit);
    Name(name, person);
    return unit;
  }
  // A variable of the mission; scripts name it in any case, the namespace
  // keeps it in lower case.
  void Set(std::string name, const GameValue &value) {
    for (char &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    world.GetMissionNamespace()->VarSet(name.c_str(), value);
  }
  // Known to the world by a vehicle id of its own.
  void Name(const char *name, Object *object) {
    object->SetVehicleId(int32_t(names.size()) + 1);
    world.Add(object);
    names.push_back({name, object});
  }
  Object *Named(const char *name) const {
    for (const auto &[n, object] : names)
      if (n == name) return object;
    return nullptr;
  }

  GameValue Eval(const char *text) {
    state->SetError(EvalOK);
    GameValue value = state->Evaluate(text, nullptr, world.GetMissionNamespace());
    EXPECT_EQ(state->GetError(), EvalOK) << text;
    return value;
  }
  // The evaluated value's objects, by their names in the fixture.
  std::vector<std::string> ObjectNames(const GameValue &array) const {
    std::vector<std::string> out;
    for (int i = 0; i < array.GetArray().Size(); ++i) {
      Object *object = GetValueObject(array.GetArray()[i]);
      std::string name = "?";
      for (const auto &[n, o] : names)
        if (o == object) name = n;
      out.push_back(name);
    }
    return out;
  }
  static std::vector<float> Numbers(const GameValue &array) {
    std::vector<float> out;
    for (int i = 0; i < array.GetArray().Size(); ++i) out.push_back(array.GetArray()[i].GetScalar());
    return out;
  }
  // The frame's lines holding the text.
  int Lines(const std::string &text) const {
    int n = 0;
    for (const std::string &line : terrain.frameLines.lines) n += line.find(text) != std::string::npos;
    return n;
  }
  Turret *Inner() const { return car->GetTurrets()[0]->GetTurrets()[1]; }

  terraintest::TerrainLandscapeScope terrain;
  gamevaluetest::ScriptWorld world;
  gamevaluetest::ScriptNetwork network;
  std::unique_ptr<GameState> state;
  Ref<EntityAITypePlain> plainType;
  Ref<crewtest::OpenTransportType> carType;
  Ref<AICenter> center;
  Ref<AIGroup> group;
  Ref<AISubgroup> mainSubgroup, tankSubgroup;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;
  std::vector<std::pair<std::string, Object *>> names;
  AIUnit *L = nullptr, *A = nullptr, *B = nullptr, *TC = nullptr, *TG = nullptr, *TD = nullptr;
  Ref<CommandedTank> tank;
  Ref<Transport> car;
  Ref<Entity> house;
  Ref<ArmedEntity> armed;

private:
  World *previousWorld = nullptr;
  Landscape *previousLandscape = nullptr;
  NetworkManager *previousNetwork = nullptr;
};

// ---- formation ----

TEST_F(UnitQueryCommandsTest, FormationQueriesFollowTheCommanderBrainsSubgroup) {
  EXPECT_EQ(Numbers(Eval("formationPosition A")), (std::vector<float>{110, 190, 0})) << "height above the ground";
  EXPECT_EQ(Eval("formationPosition H").GetArray().Size(), 0);

  struct Case {
    const char *text;
    bool result;
  };
  for (const Case &c : {Case{"isFormationLeader L", true}, Case{"isFormationLeader A", false},
                        Case{"isFormationLeader H", false}, Case{"isFormationLeader TC", true}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Eval(c.text).GetBool(), c.result);
  }

  EXPECT_EQ(ObjectNames(Eval("formationMembers A")), (std::vector<std::string>{"L", "A", "B"}));
  EXPECT_EQ(ObjectNames(Eval("formationMembers TC")), (std::vector<std::string>{"TC"}))
      << "TG and TD sit in T and do not command it";
  EXPECT_EQ(ObjectNames(Eval("formationMembers T")), (std::vector<std::string>{"TC"})) << "the tank's commander's";
  EXPECT_EQ(Eval("formationMembers H").GetArray().Size(), 0);

  EXPECT_EQ(GetValueObject(Eval("formationLeader A")), L->GetPerson());
  EXPECT_EQ(GetValueObject(Eval("formationLeader TG")), TC->GetPerson());
  EXPECT_EQ(GetValueObject(Eval("formationLeader H")), nullptr);
  tankSubgroup->RemoveUnit(TC);
  tankSubgroup->RemoveUnit(TG);
  tankSubgroup->RemoveUnit(TD);
  Ref<AISubgroup> alone = new AISubgroup;
  group->AddSubgroup(alone);
  alone->AddUnit(TD);
  EXPECT_EQ(alone->Leader(), nullptr);
  EXPECT_EQ(GetValueObject(Eval("formationLeader TD")), nullptr) << "a subgroup without a leader";
}

TEST_F(UnitQueryCommandsTest, FormationTaskAnswersNothingWithItsCheckLine) {
  for (const char *text : {"formationTask A", "formationTask H"}) {
    SCOPED_TRACE(text);
    const int before = Lines("lib/gameStateExt(19809) : Formation Task No longer supported");
    EXPECT_EQ(std::string(Eval(text).GetString().Data()), "NOTHING");
    EXPECT_EQ(Lines("lib/gameStateExt(19809) : Formation Task No longer supported"), before + 1);
  }
}

// ---- reload ----

TEST_F(UnitQueryCommandsTest, ReloadCommandsWorkOnThePrimaryGunnersWeapons) {
  armed = new ArmedEntity(plainType);
  Name("W", armed);
  Set("W", CreateGameObject(armed));
  WeaponsState &weapons = armed->GetWeaponsState();
  weapons.AddWeapon(armed, WeaponTypes().New("Rifle"));
  Ref<Magazine> used = new Magazine(MagazineTypes().New("Clip"));
  used->SetAmmo(12);
  weapons.AddMagazine(armed, used);
  weapons.AttachMagazine(weapons.GetSlot(0)._muzzle, used);
  Ref<Magazine> full = new Magazine(MagazineTypes().New("Clip"));
  full->SetAmmo(30);
  weapons.AddMagazine(armed, full);

  EXPECT_TRUE(Eval("reloadEnabled W").GetBool());
  Eval("W enableReload false");
  EXPECT_FALSE(Eval("reloadEnabled W").GetBool());
  Eval("W enableReload true");
  EXPECT_TRUE(Eval("reloadEnabled W").GetBool());
  // The evaluator runs no binary command on nil; called with one, the
  // command reads it as false.
  VehEnableReload(state.get(), CreateGameObject(armed), GameValue());
  EXPECT_FALSE(Eval("reloadEnabled W").GetBool()) << "a value without data is false";
  EXPECT_FALSE(Eval("reloadEnabled H").GetBool());
  Eval("H enableReload true");

  EXPECT_NEAR(Eval("needReload W").GetScalar(), 0.6f, 1e-6f);
  EXPECT_EQ(Eval("needReload H").GetScalar(), 0.0f);
  Eval("reload H");
  Eval("reload W");
  EXPECT_EQ(weapons.GetSlot(0)._magazine.GetRef(), full.GetRef()) << "the full magazine went in";

  weapons.GetSlot(0)._magazine = nullptr;
  EXPECT_EQ(Eval("needReload W").GetScalar(), 1.0f) << "a weapon without a magazine and one carried";
}

// ---- current command ----

TEST_F(UnitQueryCommandsTest, CurrentCommandNamesTheTopKindOrNothing) {
  EXPECT_EQ(std::string(Eval("currentCommand A").GetString().Data()), "") << "an empty stack";
  Command command;
  command._message = Command::Move;
  mainSubgroup->ReceiveCommand(command);
  command._message = Command::GetOut;
  mainSubgroup->ReceiveCommand(command);
  EXPECT_EQ(std::string(Eval("currentCommand A").GetString().Data()), "GET OUT");
  EXPECT_EQ(std::string(Eval("currentCommand H").GetString().Data()), "");
  command._message = 30;
  mainSubgroup->ReceiveCommand(command);
  ASSERT_EQ(mainSubgroup->GetCommand()->_message, 30);
  EXPECT_EQ(std::string(Eval("currentCommand A").GetString().Data()), "") << "a kind outside the table";
}

// ---- groups ----

TEST_F(UnitQueryCommandsTest, AttackPermissionAndWaypointsOfAGroupOrItsUnit) {
  EXPECT_TRUE(Eval("attackEnabled G").GetBool());
  EXPECT_TRUE(Eval("attackEnabled A").GetBool());
  Eval("A enableAttack false");
  EXPECT_FALSE(group->IsAttackEnabled());
  EXPECT_FALSE(Eval("attackEnabled G").GetBool());
  EXPECT_FALSE(Eval("attackEnabled A").GetBool());
  Eval("G enableAttack true");
  EXPECT_TRUE(group->IsAttackEnabled());
  EXPECT_TRUE(Eval("attackEnabled grpNull").GetBool());
  Eval("grpNull enableAttack false");
  EXPECT_TRUE(Eval("attackEnabled H").GetBool()) << "a house has no group";

  group->Waypoints().Resize(3);
  const GameValue waypoints = Eval("waypoints G");
  ASSERT_EQ(waypoints.GetArray().Size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const GameArrayType &address = waypoints.GetArray()[i].GetArray();
    ASSERT_EQ(address.Size(), 2);
    EXPECT_EQ(GetValueGroup(address[0]), group.GetRef());
    EXPECT_EQ(address[1].GetScalar(), float(i));
  }
  EXPECT_EQ(Eval("waypoints A").GetArray().Size(), 3);
  EXPECT_EQ(Eval("waypoints grpNull").GetArray().Size(), 0);
}

// ---- difficulty ----

TEST_F(UnitQueryCommandsTest, DifficultyOptionsAreNamedIgnoringCase) {
  Config &config = Glob().config;
  const AutoArray<DifficultySettings> previous = config.diffSettings;
  const int32_t previousDifficulty = config.difficulty;
  config.diffSettings.Resize(1);
  config.difficulty = 0;
  config.diffSettings[0].options[DTHUD] = true;
  config.diffSettings[0].options[DTMap] = false;
  config.diffSettings[0].options[DTVonID] = true;
  struct Case {
    const char *text;
    bool result;
  };
  for (const Case &c : {Case{"difficultyEnabled \"hud\"", true}, Case{"difficultyEnabled \"HUD\"", true},
                        Case{"difficultyEnabled \"map\"", false}, Case{"difficultyEnabled \"vonid\"", true},
                        Case{"difficultyEnabled \"Nothing\"", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Eval(c.text).GetBool(), c.result);
  }
  config.diffSettings = previous;
  config.difficulty = previousDifficulty;
}

// ---- assignments ----

TEST_F(UnitQueryCommandsTest, AssignedVehicleRoleNamesTheSeatThatListsTheUnit) {
  ASSERT_TRUE(A->AssignAsCargo(car));
  car->SetCargoAssigned(0, A);
  EXPECT_EQ(GetValueObject(Eval("assignedVehicle A")), car.GetRef());
  const GameValue cargo = Eval("assignedVehicleRole A");
  ASSERT_EQ(cargo.GetArray().Size(), 1);
  EXPECT_EQ(std::string(cargo.GetArray()[0].GetString().Data()), "Cargo");

  car->SetCargoAssigned(0, nullptr);
  Inner()->SetGunnerAssigned(A);
  const GameValue turret = Eval("assignedVehicleRole A");
  ASSERT_EQ(turret.GetArray().Size(), 2);
  EXPECT_EQ(std::string(turret.GetArray()[0].GetString().Data()), "Turret");
  EXPECT_EQ(Numbers(turret.GetArray()[1]), (std::vector<float>{0, 1}));

  car->SetDriverAssigned(A);
  const GameValue driver = Eval("assignedVehicleRole A");
  ASSERT_EQ(driver.GetArray().Size(), 1);
  EXPECT_EQ(std::string(driver.GetArray()[0].GetString().Data()), "Driver") << "the driver's seat goes first";

  EXPECT_EQ(GetValueObject(Eval("assignedVehicle B")), nullptr);
  EXPECT_EQ(Eval("assignedVehicleRole B").GetArray().Size(), 0);
  EXPECT_EQ(Eval("assignedVehicleRole H").GetArray().Size(), 0);
  EXPECT_EQ(Lines("(20012)"), 0) << "no assignment is not a missing seat";
}

TEST_F(UnitQueryCommandsTest, AnAssignmentTheVehicleDoesNotListGivesNothingWithItsCheckLine) {
  ASSERT_TRUE(A->AssignAsCargo(car));
  // The vehicle forgets the seat's unit while the unit keeps its
  // assignment.
  car->SetCargoAssigned(A->GetAssignedIndex(), nullptr);
  EXPECT_EQ(Eval("assignedVehicleRole A").GetArray().Size(), 0);
  EXPECT_EQ(Lines("lib/gameStateExt(20012) : Unit not found in assigned vehicle."), 1);
}

} // namespace unitquerytest

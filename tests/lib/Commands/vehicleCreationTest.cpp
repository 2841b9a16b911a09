// Script creation of entities: createVehicle (binary and unary),
// createVehicleLocal, the group form of createUnit and setVehicleId, over
// flat terrain at 10 m of 16 x 16 squares of 32 m with operative fields. A
// house occupies the cells around (150, 200); group G of the west centre
// holds unit C, who commands truck R with two free cargo seats; the
// vehicle table holds three entries. The world makes the fixture types by
// name and a recording network manager takes the announcements.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/freePosition.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/vehicleCreation.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Paths/operMapFixtures.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace vehiclecreationtest {

// The preprocessor does not expand anything in a raw string, so VEHICLE_KEYS and AI_TYPE_KEYS
// reach UseCrew as written. The ranks array gives the experience a rank starts with: index 0 is a
// private with 0, index 2 a sergeant with 1200.
const char *CreationConfig = R"(
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Truck : Vehicle {};
  class SoldierFixture { scope = 2; simulation = "soldier"; AI_TYPE_KEYS; };
  class TankFixture { scope = 2; simulation = "thing"; AI_TYPE_KEYS; };
};
class CfgExperience { ranks[] = {0, 500, 1200, 2500, 4000, 6000, 10000}; };
)";

// An AI type of no bank whose parent the test names (its kind), with the
// standard field costs.
class KindType : public EntityAITypePlain {
public:
  // The empty entry ties the type to no configuration class. Its kind comes from the parent alone:
  // the fixture makes heliType an air type and bunkerType a static one this way.
  explicit KindType(EntityType *parent = nullptr) : EntityAITypePlain(ParamEntryPtr()) { _parentType = parent; }
};

// An AI entity that arrives with the commander the test gives it.
class CommandedEntity : public EntityAI {
public:
  // The entity is built with an empty object id. The brain is stored before any creation code can
  // ask for the commander.
  CommandedEntity(LODShapeWithShadow *shape, EntityAIType *type, AIBrain *brain)
      : EntityAI(shape, type, CreateObjectId{}), commander(brain) {}
  AIBrain *CommanderUnit() const override { return commander.GetRef(); }
  // Holds the brain alive: the factory passes a new AIBrain that has no other owner.
  Ref<AIBrain> commander;
};

// An AI entity that flies at 50 m once started, and records the
// placement initialisation.
class FlyingEntity : public EntityAI {
public:
  using EntityAI::EntityAI;
  // Counts the calls and answers with the height to fly at. Over ground at 10 the "FLY" row
  // therefore ends at 60.
  float StartFlight(const Vector3P &direction) override {
    ++starts;
    return 50.0f;
  }
  // Replaces the base method and merely notes its arguments, so a test can see the position the
  // entity had when its placement was initialised.
  void InitPlacement(const Matrix4P &frame, bool initial) override {
    placed = frame.Position();
    initialPlacement = initial;
  }
  int starts = 0;
  Vector3P placed{0, 0, 0};
  bool initialPlacement = false;
};

// An entity that counts as a shot.
class ShotEntity : public Entity {
public:
  using Entity::Entity;
  // Kinds are told apart by the address of their token. Other tokens go to the base class, so the
  // shot remains an Entity for them.
  bool IsKindOf(const ObjectClassToken &token) const override {
    return &token == &ShotClassToken || Entity::IsKindOf(token);
  }
};

// A world that makes the fixture types by name (null for any other).
class CreationWorld : public gamevaluetest::ScriptWorld {
public:
  // An unknown name, or a null one, gives null. A known one is built, remembered and shown to
  // onMade before it is returned, so a test can attach "Init" handlers before the creation raises
  // that event.
  Ref<Entity> NewNonAIVehicleWithID(const char *typeName, const char *, bool) override {
    auto it = factories.find(typeName ? typeName : "");
    if (it == factories.end()) return nullptr;
    Ref<Entity> entity = it->second();
    // Remembered before onMade runs and long before "Init". An entity created from inside a
    // handler therefore always stands behind the one whose handler made it.
    made.push_back(entity);
    if (onMade) onMade(entity.GetRef());
    return entity;
  }
  std::map<std::string, std::function<Ref<Entity>()>> factories;
  // These references keep an entity readable after the creation refused or deleted it. They have
  // to be dropped before an entity can really go away.
  std::vector<Ref<Entity>> made;
  // May capture locals of a test, so TearDown resets it before the world does anything else.
  std::function<void(Entity *)> onMade;
};

// The announcements to the session.
class RecordingNetwork : public NetworkManager {
public:
  // One announcement as it was given: list is the number of the world list, index the slot in the
  // vehicle table, or -1 for an entity that took none.
  struct Vehicle {
    Entity *entity;
    int32_t list;
    std::string name;
    int32_t index;
  };
  bool CreateVehicle(Entity *entity, int32_t list, const RString &name, int32_t index) override {
    // A null name is stored as "", because std::string cannot be built from a null pointer.
    vehicles.push_back({entity, list, name.Data() ? name.Data() : "", index});
    return true;
  }
  // This overload serves network objects in general and the next one AI units. They are recorded
  // in separate lists, and both add to order, so a test can check the sequence across the two.
  void CreateObject(NetworkObject *object, bool full) override {
    objects.push_back({object, full});
    order.push_back({full ? "CreateObject full" : "CreateObject", object});
  }
  void CreateObject(AIBrain *unit, bool full) override {
    units.push_back({unit, full});
    order.push_back({full ? "CreateObject full" : "CreateObject", unit});
  }
  void UpdateObject(NetworkObject *object) override {
    updated.push_back(object);
    order.push_back({"UpdateObject", object});
  }
  // The messages sent, each as the data of its type's format.
  void SendMsg(NetworkSimpleObject *object) override {
    // Builds an empty message of the type and lets the object write itself into it. The final true
    // in the context selects writing; Deliver further down passes false to read the same data
    // back.
    const int32_t type = object->GetNMType(NMCCreate);
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(type);
    ASSERT_NE(message, nullptr) << type;
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(type), NMCCreate, true);
    EXPECT_EQ(object->TransferMsg(context), 0) << type;
    sent.push_back({type, std::shared_ptr<NetworkMessage>(std::move(message))});
  }
  // Searches the objects a test declared as known. The list starts empty, so lookups find nothing
  // unless a test fills it.
  NetworkObject *GetNetworkObject(const NetworkId &id) const override {
    for (NetworkObject *object : known)
      if (object->GetNetworkId() == id) return object;
    return nullptr;
  }
  // Addresses are compared as plain pointers. An expected entry must be cast to the same type the
  // recording method received, NetworkObject * or AIBrain *, since the address of a base part can
  // differ from that of the whole object.
  std::vector<std::pair<std::string, const void *>> order;
  std::vector<std::pair<int32_t, std::shared_ptr<NetworkMessage>>> sent;
  std::vector<NetworkObject *> known;
  std::vector<Vehicle> vehicles;
  std::vector<std::pair<NetworkObject *, bool>> objects;
  std::vector<std::pair<AIBrain *, bool>> units;
  std::vector<NetworkObject *> updated;
};

// What the "Init" handlers of the fixture's scripts reach: the entity the
// world made last, and the creation a handler starts.
Entity *GLastMade = nullptr;
// Marks the entity made last for deletion while its own creation is still running. It does nothing
// when no entity was noted.
GameValue CreationTestDelete(GameState *) {
  if (GLastMade) GLastMade->SetDelete();
  return GameValue();
}
// Starts a second creation from inside a handler. The local reference ends with the function, so
// it is the world's list that has to keep the new tank.
GameValue CreationTestNested(GameState *) {
  Vector3P position(120, 10, 200);
  Ref<Entity> inner = CreateVehicle(position, "TankFixture", false, true, CVSNone, true, false);
  return GameValue();
}
// The events the fixture's handlers saw, in order.
std::vector<std::string> GEvents;
GameValue CreationTestInit(GameState *) {
  GEvents.push_back("Init");
  return GameValue();
}
// Answers false, meaning the identity was not handled, so the creation goes on as if there were no
// handler.
GameValue CreationTestIdentity(GameState *) {
  GEvents.push_back("HandleIdentity");
  return GameValue(false);
}
// Whether the person the running init names as "this" is in the world's
// vehicle list already.
bool GInitSawInVehicles = false;
// Reads "this" from the evaluator that runs the init and looks for it in the current world. The
// flag stays false if "this" is no object or there is no world.
GameValue CreationTestInVehicles(GameState *state) {
  Object *self = GetValueObject(state->VarGet("this"));
  GInitSawInVehicles = self && GWorld && GWorld->Vehicles().Find(self) >= 0;
  return GameValue();
}
void RegisterCreationTestCommands() {
  static bool registered = false;
  // The global evaluator outlives the single test, so the operators are added once per process and
  // not with each SetUp.
  if (registered) return;
  registered = true;
  auto nular = [](const char *name, NularFunction function, const GameType &result = GameNothing) {
    NularCommandRow row;
    row._name = name;
    // A row carries its name twice, as written and in lower case, and both must be filled in.
    RString lower(name);
    lower.Lower();
    row._lowerName = lower;
    row._operator = new NularOperator(function, result);
    GlobalGameState().NewNularOp(row);
  };
  nular("creationTestDelete", CreationTestDelete);
  nular("creationTestNested", CreationTestNested);
  nular("creationTestInit", CreationTestInit);
  nular("creationTestIdentity", CreationTestIdentity, GameBool);
}

class VehicleCreationTest : public commandtest::ScriptGroupTest<CreationWorld, RecordingNetwork> {
protected:
  void SetUp() override {
    RegisterCreationTestCommands();
    // 256 terrain points at 2 m make 512 m, the same as 16 squares of 32 m. Positions used in the
    // tests must stay inside that.
    land = &FlatLand(16, 256, 2.0f);
    // Puts the water below the ground at 10 m, so no position in these tests counts as sea.
    LandscapeTestAccess::SetSeaLevel(*land, 0.0f);
    InstallWorld(*land);
    land->CreateAICaches();
    UseCrew(CreationConfig);

    staticType = new KindType();
    airType = new KindType();
    // The world keeps the two types that stand for "static" and "air". heliType and bunkerType are
    // built from them below, so these must exist first.
    world.SetStaticType(staticType);
    world.SetAirType(airType);
    tankType = new KindType();
    soldierType = new KindType();
    heliType = new KindType(airType);
    bunkerType = new KindType(staticType);
    // Not an AI type. The animal and the shot use it and so take the paths for entities without
    // AI.
    bareType = new EntityTypePlainForTest();
    Factories();

    // The house: a static box of 2 m around (150.5, 200.5).
    operfieldtest::BoxSpec spec;
    // The id names the square that holds the house: 150.5 / 32 is 4.7 and 200.5 / 32 is 6.3, hence
    // square 4, 6. The call that adds it to the landscape must name the same square.
    house = new objlisttest::TestObject(operfieldtest::BoxModel(spec), ObjectId::Static(4, 6, 1));
    house->SetStatic(true);
    house->SetPosition(Vector3P(150.5f, 10, 200.5f));
    ASSERT_GE(land->AddObjectToSquare(house, 4, 6), 0);

    MakeGroup();
    truckType = Make("Truck");
    truck = new Transport(truckType, nullptr, true);
    // Two cargo seats, so the cargo test can fill the truck with two units and find it full for
    // the next.
    truck->SetMaxCargo(2);
    commander = Soldier(Vector3P(130, 10, 200));
    // The commander is linked from both sides: the unit knows the truck, and the truck lists the
    // unit as crew. The group finds its free seats through this vehicle.
    commander->SetInVehicle(truck);
    truck->SetCrewBrains(commander, nullptr, nullptr);
    group->SetLeader(commander);
    mainSubgroup->SelectLeader(commander);
    // With three slots present, the first entity that takes a vehicle id gets slot 3.
    world.VehiclesMap().Resize(3);

    InstallNetwork();
    // In this mode creations are not announced. Tests of the network game switch to GModeNetware
    // themselves.
    world.SetMode(World::GModeArcade);
    StartScripts();
    Set("G", GameValueExt(group.GetRef()));
    GMissionTemplate().Clear();
  }
  // onMade and GLastMade can refer to locals or entities of the finished test, so they are cleared
  // before the base class takes the world down. The mission template is global and is emptied for
  // the next test.
  void TearDown() override {
    GMissionTemplate().Clear();
    world.onMade = nullptr;
    GLastMade = nullptr;
    ScriptGroupTest::TearDown();
  }
  // A person from the factory and its unit point at each other. Taking the brain away cuts that
  // link before the last references are dropped.
  void Release() override {
    for (const Ref<Entity> &entity : world.made)
      if (Person *person = CastToPerson(entity.GetRef())) person->SetBrain(nullptr);
    world.made.clear();
    truck = nullptr;
    truckType = nullptr;
    house = nullptr;
    // The landscape's caches were created in SetUp and may hold fields built around the house and
    // the entities that are now gone.
    land->ClearCaches();
  }

  // A plain entity type for the animal and the shot.
  class EntityTypePlainForTest : public EntityType {};

  void Factories() {
    // A tank without a model. It has no shape that could block cells.
    world.factories["TankFixture"] = [this] { return Ref<Entity>(new EntityAI(nullptr, tankType, CreateObjectId{})); };
    // The same tank type with a box as its model. The test of the cached fields needs an entity
    // that is an obstacle.
    world.factories["WallFixture"] = [this] {
      return Ref<Entity>(new EntityAI(operfieldtest::BoxModel({}), tankType, CreateObjectId{}));
    };
    // The person comes with a unit but without a group. That brain is what makes createVehicle
    // refuse it.
    world.factories["SoldierFixture"] = [this] {
      Ref<Person> person = new Person(nullptr, soldierType, CreateObjectId{});
      person->SetUnit(new AIUnit(person));
      return Ref<Entity>(person.GetRef());
    };
    // Not a person, yet it reports a commander, so it covers the other way an entity can arrive
    // with a brain.
    world.factories["CrewedCarFixture"] = [this] {
      return Ref<Entity>(new CommandedEntity(nullptr, tankType, new AIBrain));
    };
    world.factories["HeliFixture"] = [this] { return Ref<Entity>(new FlyingEntity(nullptr, heliType, CreateObjectId{})); };
    world.factories["StaticFixture"] = [this] { return Ref<Entity>(new EntityAI(nullptr, bunkerType, CreateObjectId{})); };
    world.factories["AnimalFixture"] = [this] { return Ref<Entity>(new Entity(nullptr, bareType, CreateObjectId{})); };
    world.factories["ShotFixture"] = [this] { return Ref<Entity>(new ShotEntity(nullptr, bareType, CreateObjectId{})); };
    // A transport with no model, for the case where a crewed type is refused.
    world.factories["BareTruckFixture"] = [this] { return Ref<Entity>(new Transport(truckType, nullptr, true)); };
  }

  AIUnit *Soldier(const Vector3P &position) {
    Ref<Person> person = new Person(nullptr, soldierType, CreateObjectId{});
    person->Move(position);
    return Join(person, mainSubgroup);
  }
  // For statements that must evaluate without an error. objNull, and an object that is not an
  // Entity, both come back as null. Statements with an expected error go through Eval, or the
  // check here would fail.
  Entity *EvalEntity(const char *text) {
    GameValue value = Eval(text);
    EXPECT_EQ(state->GetError(), EvalOK) << text;
    return dynamic_cast<Entity *>(GetValueObject(value));
  }
  // Asks a fresh map for the cost of the cell at the world position, so nothing cached from before
  // the last creation is used. A cell is free when its cost is under Impassable; the answer
  // depends on the type and on whether a soldier asks.
  bool CellFree(const Vector3P &at, bool soldier, const EntityAIType *type) {
    OperMap map(false, land);
    const int x = OperGlobalCell(*land, at.X()), z = OperGlobalCell(*land, at.Z());
    return map.GetCellCost(x, z, false, type, map.GetMode(), soldier, false, true).first < OperMap::Impassable;
  }

  Landscape *land = nullptr;
  Ref<KindType> staticType, airType, tankType, soldierType, heliType, bunkerType;
  Ref<EntityType> bareType;
  Ref<crewtest::OpenTransportType> truckType;
  Ref<objlisttest::TestObject> house;
  Ref<Transport> truck;
  // A plain pointer: the unit belongs to the group it joined.
  AIUnit *commander = nullptr;
};

// A null entity is reported here and its position is then not read.
void ExpectAt(const Entity *entity, const Vector3P &at) {
  ASSERT_NE(entity, nullptr);
  const Vector3P p = entity->GetWorldPosition();
  EXPECT_FLOAT_EQ(p.X(), at.X());
  EXPECT_FLOAT_EQ(p.Y(), at.Y());
  EXPECT_FLOAT_EQ(p.Z(), at.Z());
}

// ---- binary forms ----

TEST_F(VehicleCreationTest, ATankStandsOnTheGroundAndTakesTheNextVehicleId) {
  Entity *tank = EvalEntity("\"TankFixture\" createVehicle [100, 200]");
  // The script gives [x, z] without a height, and the missing height becomes the ground at 10.
  ExpectAt(tank, Vector3P(100, 10, 200));
  const Vector3P up = tank->Transform().DirectionUp();
  EXPECT_FLOAT_EQ(up.X(), 0);
  EXPECT_FLOAT_EQ(up.Y(), 1);
  EXPECT_FLOAT_EQ(up.Z(), 0);
  EXPECT_GE(world.Vehicles().Find(tank), 0);
  // Three slots existed, so the tank has appended the fourth and sits at index 3.
  ASSERT_EQ(world.VehiclesMap().Size(), 4);
  EXPECT_EQ(world.VehiclesMap()[3].GetLink(), static_cast<Object *>(tank));
  EXPECT_TRUE(network.vehicles.empty()) << "no announcement outside the network game";
}

TEST_F(VehicleCreationTest, ATankAskedOntoTheHouseMovesToTheNearestPassableCell) {
  // Makes sure that the house really blocks the asked place. Without that, the tank would have no
  // reason to move.
  ASSERT_FALSE(CellFree(Vector3P(150, 10, 200), false, tankType));
  Entity *tank = EvalEntity("\"TankFixture\" createVehicle [150, 200]");
  ASSERT_NE(tank, nullptr);
  const Vector3P p = tank->GetWorldPosition();
  // A cell centre, passable, near the asked place, on the ground.
  EXPECT_FLOAT_EQ(p.X() - std::floor(p.X()), 0.5f);
  EXPECT_FLOAT_EQ(p.Z() - std::floor(p.Z()), 0.5f);
  EXPECT_TRUE(CellFree(p, false, tankType));
  EXPECT_LT(std::hypot(p.X() - 150, p.Z() - 200), 4.0f);
  EXPECT_FLOAT_EQ(p.Y(), 10);
  // Every cell nearer to the asked place is blocked.
  const float d = std::hypot(p.X() - 150, p.Z() - 200);
  // Tries the cells within about ten metres and demands that each one nearer than the tank is
  // blocked. The small tolerance keeps cells at an equal distance out of it, since either of them
  // would be a right choice.
  for (int x = 140; x <= 160; ++x)
    for (int z = 190; z <= 210; ++z) {
      const Vector3P c(float(x) + 0.5f, 10, float(z) + 0.5f);
      if (std::hypot(c.X() - 150, c.Z() - 200) < d - 1e-4f) {
        EXPECT_FALSE(CellFree(c, false, tankType)) << x << " " << z;
      }
    }
}

TEST_F(VehicleCreationTest, TypesThatArriveWithABrainAreRefusedByCreateVehicleOnly) {
  for (const char *type : {"SoldierFixture", "CrewedCarFixture"}) {
    const std::string text = std::string("\"") + type + "\" createVehicle [1, 2]";
    EXPECT_EQ(EvalEntity(text.c_str()), nullptr) << type;
    // The text is compared as a whole, including the ".2" printed after each number. The position
    // [1, 2] appears as x 1, the ground height 10 and z 2.
    const std::string line = std::string("UnExpected call of CreateVehicle for '") + type +
                             "', pos(1.000000.2,10.000000.2,2.000000.2). Vehicles with brain cannot be created "
                             "using 'createVehicle'!";
    EXPECT_EQ(terrain.frameLines.Count("report: " + line), 1) << type;
  }
  // The refused entities were built by the world, yet they took no vehicle id.
  EXPECT_EQ(world.VehiclesMap().Size(), 3);
  // The local form accepts a brain. The soldier goes into the world but belongs to no group.
  Entity *soldier = EvalEntity("\"SoldierFixture\" createVehicleLocal [1, 2]");
  ASSERT_NE(CastToPerson(soldier), nullptr);
  EXPECT_EQ(CastToPerson(soldier)->GetBrain()->GetGroup(), nullptr);
  EXPECT_GE(world.Vehicles().Find(soldier), 0);
}

TEST_F(VehicleCreationTest, BadTypesAndPositionsGiveObjNull) {
  EXPECT_EQ(EvalEntity("\"NoSuchType\" createVehicle [1, 2]"), nullptr);
  // Read through Eval, because the position with one number is expected to set an error.
  GameValue value = Eval("\"TankFixture\" createVehicle [1]");
  EXPECT_EQ(ErrorText(), "dim 1 3");
  EXPECT_EQ(GetValueObject(value), nullptr);
  // A crewed type without a model is refused without a word.
  EXPECT_EQ(EvalEntity("\"BareTruckFixture\" createVehicle [1, 2]"), nullptr);
  EXPECT_EQ(world.VehiclesMap().Size(), 3);
}

TEST_F(VehicleCreationTest, APositionThatIsNoNumberMakesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The bad number stands once in each coordinate, as NaN or as infinity. The function is called
  // directly, so the numbers arrive unchanged.
  for (const Vector3P &at : {Vector3P(nan, 10, 200), Vector3P(100, nan, 200), Vector3P(100, 10, inf)}) {
    Vector3P position = at;
    EXPECT_EQ(CreateVehicle(position, "TankFixture", false, true, CVSNone, true, true).GetRef(), nullptr);
  }
  // The position is checked before the world is asked for the entity, so there is nothing to undo.
  EXPECT_TRUE(world.made.empty());
  EXPECT_EQ(world.VehiclesMap().Size(), 3);
}

// ---- unary form ----

TEST_F(VehicleCreationTest, TheArrayFormPlacesByItsSpecialName) {
  MissionMarker marker;
  // The script asks for "M1", so marker names are matched without regard to case.
  marker.name = "m1";
  marker.position = Vector3P(300, 10, 400);
  GMissionTemplate().markers.Add(marker);
  struct Case {
    const char *text;
    Vector3P at;
  } cases[] = {
      {"createVehicle [\"TankFixture\", [100, 200, 50], [], 0, \"NONE\"]", {100, 60, 200}},
      {"createVehicle [\"HeliFixture\", [100, 200], [], 0, \"FLY\"]", {100, 60, 200}},
      {"createVehicle [\"HeliFixture\", [100, 200], [], 0, \"NONE\"]", {100, 10, 200}},
      {"createVehicle [\"TankFixture\", [150, 200], [], 0, \"CAN_COLLIDE\"]", {150, 10, 200}},
      {"createVehicle [\"TankFixture\", [100, 200], [], 0, \"WHATEVER\"]", {100, 10, 200}},
      {"createVehicle [\"TankFixture\", [100, 200], [\"M1\"], 0, \"NONE\"]", {300, 10, 400}},
  };
  // The generator is wound forward until a copy of it shows a next draw under 0.25. Looking
  // through a copy leaves that draw unspent for the creation, which then takes the marker and not
  // the given position. The order in a script is x, z, height: [100, 200, 50] ends at (100, 60,
  // 200), because the height counts from the ground.
  for (const Case &c : cases) {
    // A draw below a half picks the only marker.
    GRandGen = RandomGenerator(0, 1);
    while (RandomGenerator(GRandGen).NextFloat() >= 0.25f) GRandGen.NextFloat();
    Entity *entity = EvalEntity(c.text);
    SCOPED_TRACE(c.text);
    ExpectAt(entity, c.at);
  }
  // "WHATEVER" placed like "NONE": the tank was moved off the house, "FLY"
  // started the flight once.
  auto *heli = dynamic_cast<FlyingEntity *>(world.made[1].GetRef());
  ASSERT_NE(heli, nullptr);
  EXPECT_EQ(heli->starts, 1);
  EXPECT_TRUE(heli->initialPlacement);
  // The placement is initialised with the flight height already added: ground 10 plus the 50 that
  // StartFlight returned.
  EXPECT_FLOAT_EQ(heli->placed.Y(), 60);
}

TEST_F(VehicleCreationTest, ARadiusPlacesWithinItAtTheSameHeight) {
  // A fixed seed makes the twenty draws the same in each run.
  GRandGen = RandomGenerator(0, 77);
  for (int i = 0; i < 20; ++i) {
    // With "CAN_COLLIDE" the tank is not moved to a free cell afterwards, so the distance measured
    // is that of the random offset alone.
    Entity *tank = EvalEntity("createVehicle [\"TankFixture\", [60, 60], [], 10, \"CAN_COLLIDE\"]");
    ASSERT_NE(tank, nullptr);
    const Vector3P p = tank->GetWorldPosition();
    EXPECT_LE(std::hypot(p.X() - 60, p.Z() - 60), 10.0f);
    EXPECT_FLOAT_EQ(p.Y(), 10);
  }
}

TEST_F(VehicleCreationTest, TheArrayFormReportsItsErrors) {
  struct Case {
    const char *text;
    std::string error;
  } cases[] = {
      {"createVehicle [\"T\", [1, 2], [], 0]", "dim 4 5"},
      {"createVehicle [1, [1, 2], [], 0, \"NONE\"]", TypeError(GameScalar, GameString)},
      {"createVehicle [\"TankFixture\", [1, 2], [], 0, 4]", TypeError(GameScalar, GameString)},
      {"createVehicle [\"TankFixture\", [1], [], 0, \"NONE\"]", "dim 1 3"},
      {"createVehicle [\"TankFixture\", [1, 2], 5, 0, \"NONE\"]", TypeError(GameScalar, GameArray)},
      {"createVehicle [\"TankFixture\", [1, 2], [7], 0, \"NONE\"]", TypeError(GameScalar, GameString)},
      {"createVehicle [\"TankFixture\", [1, 2], [], \"r\", \"NONE\"]", TypeError(GameString, GameScalar)},
  };
  // Some rows name a type the world can make, so the empty list after the loop shows that the
  // operands are checked before the entity is built.
  for (const Case &c : cases) {
    GameValue value = Eval(c.text);
    EXPECT_EQ(ErrorText(), c.error) << c.text;
    EXPECT_EQ(GetValueObject(value), nullptr) << c.text;
  }
  EXPECT_TRUE(world.made.empty());
}

TEST_F(VehicleCreationTest, AnAIEntityCreatedNearAGroupIsKnownToIt) {
  // C's person stands for the grouped entities of the world's lists.
  world.Vehicles().Add(persons[0]);
  // C stands at (130, 200). This tank is about 42 m away and the next one 150 m, and "CAN_COLLIDE"
  // keeps both exactly where they were asked for.
  Entity *near = EvalEntity("createVehicle [\"TankFixture\", [160, 230], [], 0, \"CAN_COLLIDE\"]");
  Entity *far = EvalEntity("createVehicle [\"TankFixture\", [130, 350], [], 0, \"CAN_COLLIDE\"]");
  EXPECT_NE(commander->FindTarget(near), nullptr);
  EXPECT_EQ(commander->FindTarget(far), nullptr);
}

// ---- the world lists and the network ----

TEST_F(VehicleCreationTest, EachKindGoesIntoItsListAndIsAnnouncedInTheNetworkGame) {
  world.SetMode(World::GModeNetware);
  Entity *tank = EvalEntity("\"TankFixture\" createVehicle [100, 200]");
  Entity *bunker = EvalEntity("\"StaticFixture\" createVehicle [60, 60]");
  Entity *animal = EvalEntity("\"AnimalFixture\" createVehicle [70, 60]");
  Entity *shot = EvalEntity("\"ShotFixture\" createVehicle [80, 60]");
  ASSERT_EQ(network.vehicles.size(), 3u);
  const struct {
    Entity *entity;
    // The numbers are those announced for the world lists: 0 for vehicles, 6 for slow vehicles and
    // 1 for animals. Only the tank has an index, slot 3; the others carry -1.
    int32_t list, index;
  } expected[] = {{tank, 0, 3}, {bunker, 6, -1}, {animal, 1, -1}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(network.vehicles[i].entity, expected[i].entity) << i;
    EXPECT_EQ(network.vehicles[i].list, expected[i].list) << i;
    EXPECT_EQ(network.vehicles[i].name, "") << i;
    EXPECT_EQ(network.vehicles[i].index, expected[i].index) << i;
  }
  EXPECT_GE(world.SlowVehicles().Find(bunker), 0);
  EXPECT_GE(world.Animals().Find(animal), 0);
  EXPECT_GE(world.FastVehicles().Find(shot), 0);
  // Offered for its crack, a shot at rest is not supersonic.
  EXPECT_FALSE(world.IsSupersonicObject(shot));
  // A shot is announced as a full network object and not as a vehicle, which is why three vehicles
  // were counted for four creations.
  ASSERT_EQ(network.objects.size(), 1u);
  EXPECT_EQ(network.objects[0].first, static_cast<NetworkObject *>(shot));
  EXPECT_TRUE(network.objects[0].second);
  // Only the tank took a vehicle id; the others are never moved.
  EXPECT_EQ(world.VehiclesMap().Size(), 4);
  ExpectAt(animal, Vector3P(70, 10, 60));

  // Local creations, and any creation in the arcade mode, are never
  // announced.
  network.vehicles.clear();
  network.objects.clear();
  for (int mode : {World::GModeNetware, World::GModeArcade})
    for (const char *type : {"TankFixture", "StaticFixture", "AnimalFixture", "ShotFixture"}) {
      world.SetMode(mode);
      // The network mode is paired with the local statement and the arcade mode with the ordinary
      // one. Neither pair may announce anything.
      const std::string text = std::string("\"") + type +
                               (mode == World::GModeNetware ? "\" createVehicleLocal [100, 220]"
                                                            : "\" createVehicle [100, 220]");
      ASSERT_NE(EvalEntity(text.c_str()), nullptr) << text;
    }
  EXPECT_TRUE(network.vehicles.empty());
  EXPECT_TRUE(network.objects.empty());
  // Two more than before: the tank takes a vehicle id in the local form too, so slots are used
  // whether or not the creation is announced.
  EXPECT_EQ(world.VehiclesMap().Size(), 6);
}

TEST_F(VehicleCreationTest, AnObstacleDropsTheCachedFieldsItsCircleTouches) {
  OperCache &cache = *land->GetOperCache();
  // Fills the cache for three neighbouring squares. The prepare flag is taken out of the default
  // build flags.
  for (int x = 1; x <= 3; ++x) ASSERT_NE(cache.GetField(x, 1, OperBuildDefault & ~uint32_t(OperBuildPrepare)), nullptr);
  // A person is no obstacle: the fields stay.
  ASSERT_NE(EvalEntity("\"SoldierFixture\" createVehicleLocal [64.5, 40]"), nullptr);
  // FindField looks without building, so null means that the field was dropped. GetField would
  // make a new one and hide that.
  EXPECT_NE(cache.FindField(1, 1), nullptr);
  EXPECT_NE(cache.FindField(2, 1), nullptr);
  // A box with a geometry level on the border of squares 1 and 2.
  ASSERT_NE(EvalEntity("createVehicle [\"WallFixture\", [64.5, 40], [], 0, \"CAN_COLLIDE\"]"), nullptr);
  // Squares are 32 m wide, so the border lies at x = 64. The box of 2 m around 64.5 reaches to
  // 63.5 and touches squares 1 and 2. Square 3 begins at 96 and keeps its field.
  EXPECT_EQ(cache.FindField(1, 1), nullptr);
  EXPECT_EQ(cache.FindField(2, 1), nullptr);
  EXPECT_NE(cache.FindField(3, 1), nullptr);
}

// ---- "Init" handlers ----

TEST_F(VehicleCreationTest, AnEntityItsInitHandlerDeletesIsStillInsertedAndRemovedLater) {
  int depth = 0;
  world.onMade = [&depth](Entity *entity) {
    // Gives the handler to the first entity alone. The nested creation comes through here as well,
    // and with a handler of its own it would start another one without end.
    if (depth++ > 0) return;
    GLastMade = entity;
    if (EntityAI *ai = CastToEntityAI(entity))
      ai->GetEventHandlers(EEInit).Add(RString("creationTestDelete; creationTestNested"));
  };
  Entity *tank = EvalEntity("\"TankFixture\" createVehicle [100, 200]");
  ASSERT_NE(tank, nullptr);
  // An ASSERT, since the next line reads the second entry: the tank the handler created.
  ASSERT_EQ(world.made.size(), 2u);
  Entity *inner = world.made[1].GetRef();
  EXPECT_TRUE(tank->IsDeleted());
  EXPECT_GE(world.Vehicles().Find(tank), 0);
  EXPECT_GE(world.Vehicles().Find(inner), 0);
  // The handler's tank has the lower slot. The outer one takes its vehicle id after its "Init" has
  // run, even though it was built first.
  EXPECT_EQ(world.VehiclesMap()[3].GetLink(), static_cast<Object *>(inner));
  EXPECT_EQ(world.VehiclesMap()[4].GetLink(), static_cast<Object *>(tank));
  // The world's next pass over its queues takes it out.
  world.made.clear();
  // A deleted entity stays in the list until this pass takes it out. The inner tank, which was not
  // marked, remains.
  world.ProcessMoveOutOrDeleteDistributed(world.Vehicles());
  EXPECT_LT(world.Vehicles().Find(tank), 0);
  EXPECT_TRUE(world.VehiclesMap()[4].IsNull());
  EXPECT_GE(world.Vehicles().Find(inner), 0);
}

TEST_F(VehicleCreationTest, AnInitHandlerThatCreatesAgainFinishesItsOwnCreationFirst) {
  int depth = 0;
  world.onMade = [&depth](Entity *entity) {
    // Again the handler goes to the outer entity alone, so the nesting is one level deep.
    if (depth++ > 0) return;
    if (EntityAI *ai = CastToEntityAI(entity)) ai->GetEventHandlers(EEInit).Add(RString("creationTestNested"));
  };
  Entity *outer = EvalEntity("\"TankFixture\" createVehicle [100, 200]");
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(world.made.size(), 2u);
  Entity *inner = world.made[1].GetRef();
  // Three slots plus two creations. The inner one was completed while the outer still waited in
  // its "Init", so it holds slot 3.
  ASSERT_EQ(world.VehiclesMap().Size(), 5);
  EXPECT_EQ(world.VehiclesMap()[3].GetLink(), static_cast<Object *>(inner));
  EXPECT_EQ(world.VehiclesMap()[4].GetLink(), static_cast<Object *>(outer));
  EXPECT_GE(world.Vehicles().Find(outer), 0);
  EXPECT_GE(world.Vehicles().Find(inner), 0);
}

// ---- createUnit ----

TEST_F(VehicleCreationTest, ANewUnitWithCargoBoardsTheGroupsVehicleAndTakesAnIdentity) {
  AIUnitInfo first;
  first.name = "First";
  // One identity is on offer. The first unit uses it up and the second finds none.
  center->Identities().Add(first);
  Entity *entity = EvalEntity("G createUnit [\"SoldierFixture\", [120, 200], [], 0, \"CARGO\"]");
  Person *person = CastToPerson(entity);
  ASSERT_NE(person, nullptr);
  AIUnit *unit = person->GetBrain() ? person->GetBrain()->GetUnit() : nullptr;
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetGroup(), group.GetRef());
  EXPECT_EQ(group->NUnits(), 2);
  EXPECT_EQ(group->Leader(), static_cast<AIBrain *>(commander)) << "the group keeps its leader";
  // One of the truck's two seats is taken.
  EXPECT_EQ(truck->FreeCargoPositions(), 1);
  EXPECT_TRUE(unit->IsInCargo());
  EXPECT_EQ(unit->GetVehicleAssigned(), static_cast<Object *>(truck.GetRef()));
  // The unit is seated at once, and it is also assigned to the truck and ordered in. Without the
  // order it would count as a passenger who was never told to board.
  EXPECT_TRUE(unit->IsGetInOrdered());
  EXPECT_STREQ(person->GetInfo().name.Data(), "First");
  EXPECT_EQ(unit->GetUnitNumber(), 2);
  // The next one finds no identity left, and stays outside without
  // "CARGO".
  Person *second = CastToPerson(EvalEntity("G createUnit [\"SoldierFixture\", [120, 210], [], 0, \"NONE\"]"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(truck->FreeCargoPositions(), 1);
  EXPECT_FALSE(second->GetBrain()->IsInCargo());
  EXPECT_TRUE(second->GetInfo().name.IsEmpty());
  // A unit that stays outside gets its own row among the sensors.
  EXPECT_NE(world.Sensors().FindRow(second), -1);
  // With the truck full, a "CARGO" unit stays outside.
  ASSERT_NE(EvalEntity("G createUnit [\"SoldierFixture\", [120, 220], [], 0, \"CARGO\"]"), nullptr);
  EXPECT_EQ(truck->FreeCargoPositions(), 0);
  Person *outside = CastToPerson(EvalEntity("G createUnit [\"SoldierFixture\", [120, 230], [], 0, \"CARGO\"]"));
  ASSERT_NE(outside, nullptr);
  EXPECT_FALSE(outside->GetBrain()->IsInCargo());
  // A unit that finds no seat is not assigned to the truck either, so it does not wait for one.
  EXPECT_EQ(outside->GetBrain()->GetVehicleAssigned(), nullptr);
}

TEST_F(VehicleCreationTest, InitIsRaisedBeforeHandleIdentity) {
  GEvents.clear();
  world.onMade = [](Entity *entity) {
    if (EntityAI *ai = CastToEntityAI(entity)) {
      // The handlers are added in the opposite order to the one expected, so the result cannot
      // come from the order of adding.
      ai->GetEventHandlers(EEHandleIdentity).Add(RString("creationTestIdentity"));
      ai->GetEventHandlers(EEInit).Add(RString("creationTestInit"));
    }
  };
  ASSERT_NE(EvalEntity("G createUnit [\"SoldierFixture\", [120, 200], [], 0, \"NONE\"]"), nullptr);
  EXPECT_EQ(GEvents, (std::vector<std::string>{"Init", "HandleIdentity"}));
}

TEST_F(VehicleCreationTest, ANewUnitOfAnEmptyGroupLeadsItAndIsAnnounced) {
  Ref<AIGroup> empty = new AIGroup;
  ASSERT_TRUE(center->AddGroup(empty, 2));
  Ref<AISubgroup> subgroup = new AISubgroup;
  // The group is given its main subgroup by hand. It still has no units and no leader.
  empty->SetMainSubgroup(subgroup);
  empty->SetNetworkId(NetworkId{2, 7});
  Set("E", GameValueExt(empty.GetRef()));
  world.SetMode(World::GModeNetware);
  Person *person = CastToPerson(EvalEntity("E createUnit [\"SoldierFixture\", [120, 200], [], 0, \"NONE\"]"));
  ASSERT_NE(person, nullptr);
  AIBrain *unit = person->GetBrain();
  EXPECT_EQ(empty->Leader(), unit);
  ASSERT_EQ(network.units.size(), 1u);
  EXPECT_EQ(network.units[0].first, unit);
  // The unit is announced in full, and the subgroup and the group follow as updates, in that
  // order.
  EXPECT_TRUE(network.units[0].second);
  ASSERT_EQ(network.updated.size(), 2u);
  EXPECT_EQ(network.updated[0], static_cast<NetworkObject *>(subgroup.GetRef()));
  EXPECT_EQ(network.updated[1], static_cast<NetworkObject *>(empty.GetRef()));
  // The vehicle announcement of the person itself comes first, as for any
  // AI entity.
  ASSERT_EQ(network.vehicles.size(), 1u);
  EXPECT_EQ(network.vehicles[0].entity, static_cast<Entity *>(person));
  // Cuts the link between the person and its unit before the group leaves the centre.
  person->SetBrain(nullptr);
  center->RemoveGroup(empty);
}

TEST_F(VehicleCreationTest, CreateUnitRefusesWhatIsNoPersonAndGroupsWithoutACentre) {
  Entity *tank = nullptr;
  // createUnit returns null for the tank, so the pointer is caught while the world makes it. The
  // world's made list keeps it readable for the check below.
  world.onMade = [&tank](Entity *entity) { tank = entity; };
  EXPECT_EQ(EvalEntity("G createUnit [\"TankFixture\", [100, 200], [], 0, \"NONE\"]"), nullptr);
  ASSERT_NE(tank, nullptr);
  // What turns out to be no person was already built, so it is marked for deletion.
  EXPECT_TRUE(tank->IsDeleted());

  Ref<AIGroup> lonely = new AIGroup;
  Set("L", GameValueExt(lonely.GetRef()));
  world.made.clear();
  EXPECT_EQ(EvalEntity("L createUnit [\"SoldierFixture\", [100, 200], [], 0, \"NONE\"]"), nullptr);
  // A group without a centre is refused before anything is built, in contrast to the tank above.
  EXPECT_TRUE(world.made.empty());

  EXPECT_EQ(EvalEntity("grpNull createUnit [\"SoldierFixture\", [100, 200], [], 0, \"NONE\"]"), nullptr);
  EXPECT_TRUE(world.made.empty());

  GameValue value = Eval("G createUnit [\"SoldierFixture\", [100, 200], [], 0]");
  EXPECT_EQ(ErrorText(), "dim 4 5");
  EXPECT_EQ(GetValueObject(value), nullptr);
}

TEST_F(VehicleCreationTest, AHandledIdentityKeepsTheCentresRecords) {
  AIUnitInfo first;
  first.name = "First";
  center->Identities().Add(first);
  world.onMade = [](Entity *entity) {
    // The handler's code is just "true": it claims the identity, so the creation must not choose
    // one.
    if (EntityAI *ai = CastToEntityAI(entity)) ai->GetEventHandlers(EEHandleIdentity).Add(RString("true"));
  };
  Person *person = CastToPerson(EvalEntity("G createUnit [\"SoldierFixture\", [120, 200], [], 0, \"NONE\"]"));
  ASSERT_NE(person, nullptr);
  EXPECT_TRUE(person->GetInfo().name.IsEmpty());
  world.onMade = nullptr;
  person = CastToPerson(EvalEntity("G createUnit [\"SoldierFixture\", [120, 210], [], 0, \"NONE\"]"));
  ASSERT_NE(person, nullptr);
  // The record was not spent on the first unit, so the next one without a handler receives it.
  EXPECT_STREQ(person->GetInfo().name.Data(), "First");
}

// ---- setVehicleId ----

TEST_F(VehicleCreationTest, SetVehicleIdRoundsKeepsTheLowEightBitsAndGrowsTheTable) {
  Entity *tank = EvalEntity("\"TankFixture\" createVehicle [100, 200]");
  // CreateGameObject turns the entity into a script value, so that the statements can name it as
  // T.
  Set("T", CreateGameObject(tank));
  const struct {
    const char *number;
    // The number is rounded and cut to its low eight bits: 300 - 256 is 44 and -1 becomes 255.
    // Halves go to the even neighbour, 44.5 to 44 and 45.5 to 46. The table grows to slot + 1 when
    // needed and never shrinks, so it stays at 256 in the last two rows.
    int slot, size;
  } cases[] = {{"7", 7, 8}, {"300", 44, 45}, {"-1", 255, 256}, {"44.5", 44, 256}, {"45.5", 46, 256}};
  for (const auto &c : cases) {
    Eval((std::string("T setVehicleId ") + c.number).c_str());
    ASSERT_EQ(world.VehiclesMap().Size(), c.size) << c.number;
    EXPECT_EQ(world.VehiclesMap()[c.slot].GetLink(), static_cast<Object *>(tank)) << c.number;
  }
  EXPECT_EQ(world.VehiclesMap()[3].GetLink(), static_cast<Object *>(tank)) << "its older slots keep it";
  // Growing the table leaves the slots in between empty.
  EXPECT_TRUE(world.VehiclesMap()[10].IsNull());
  // Another entity takes the slot over.
  Entity *other = EvalEntity("\"TankFixture\" createVehicle [100, 220]");
  Set("O", CreateGameObject(other));
  Eval("O setVehicleId 44");
  EXPECT_EQ(world.VehiclesMap()[44].GetLink(), static_cast<Object *>(other));
  // Taking over slot 44 leaves the first tank's other slots untouched.
  EXPECT_EQ(world.VehiclesMap()[46].GetLink(), static_cast<Object *>(tank));
  // Not an AI entity: nothing. Not a number: still a slot of the table.
  Set("H", CreateGameObject(house));
  Eval("H setVehicleId 1");
  EXPECT_TRUE(world.VehiclesMap()[1].IsNull());
  const int size = world.VehiclesMap().Size();
  // Called directly to hand over a value that is not a number.
  VehSetId(state.get(), CreateGameObject(other), GameValue(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(world.VehiclesMap().Size(), size);
  // What NaN becomes when it is turned into an integer is not fixed here, so the expected slot is
  // computed the same way. After the mask it lies in 0 to 255, within the table of 256.
  const int nanSlot = RoundToInt(std::numeric_limits<float>::quiet_NaN()) & 0xFF;
  EXPECT_EQ(world.VehiclesMap()[nanSlot].GetLink(), static_cast<Object *>(other));
}

// ---- placement reader ----

TEST(VehiclePlacement, TheOffsetKeepsTheHeightAboveASlopeAndAnEndlessRadiusAddsNone) {
  terraintest::TerrainLandscapeScope terrain;
  Landscape *previous = GLandscape;
  // The ground rises by 0.2 for each terrain step of 2 m, so at x = 40, step 20, it lies at 4. An
  // offset of 8 m changes the ground by up to 0.8, which the height check below would notice.
  GLandscape = &terrain.Make(4, 64, 2.0f, [](int x, int) { return float(x) * 0.2f; });
  gamevaluetest::ScriptValueScope scope;
  gamevaluetest::ArgumentMessages messages;
  GRandGen = RandomGenerator(0, 5);
  // x 40, z 40 and 5 m above the ground.
  const GameValue at = gamevaluetest::NumbersOf({GameValue(40.0f), GameValue(40.0f), GameValue(5.0f)});
  const GameValue none = gamevaluetest::NumbersOf({});
  for (int i = 0; i < 10; ++i) {
    Vector3P position;
    ASSERT_TRUE(GetValuePlacement(scope.state.get(), position, at, none, GameValue(8.0f)));
    EXPECT_LE(std::hypot(position.X() - 40, position.Z() - 40), 8.0f);
    // The height is measured at the place after the offset, not at the asked one. Keeping the old
    // absolute height would miss the 5 m on this slope.
    EXPECT_NEAR(position.Y() - GLandscape->SurfaceYAboveWaterExt(position.X(), position.Z()), 5.0f, 1e-4f);
  }
  for (float r : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Vector3P position;
    // A radius that is NaN or infinite is no error. The reader succeeds and leaves the position
    // without an offset.
    ASSERT_TRUE(GetValuePlacement(scope.state.get(), position, at, none, GameValue(r)));
    EXPECT_FLOAT_EQ(position.X(), 40);
    EXPECT_FLOAT_EQ(position.Z(), 40);
  }
  // The landscape is global, so the previous one is put back.
  GLandscape = previous;
}


// ---- createUnit with position, group, init, skill and rank ----

// The vehicle bank names the types: SoldierFixture makes a person,
// TankFixture a plain AI entity, each of the fixture's own types (so that
// nothing made here holds a type of the configuration past the test). Group
// E is empty; group R is owned by another machine.
EntityAIType *GBankSoldierType = nullptr, *GBankTankType = nullptr;
// A creator is a plain function without captured state, which is why the types come from globals.
// Both arguments are ignored. Unlike the world's soldier factory, this person has no unit yet.
Ref<Object> MakeBankPerson(EntityType *, bool) {
  return Ref<Object>(new Person(nullptr, GBankSoldierType, CreateObjectId{}));
}
Ref<Object> MakeBankThing(EntityType *, bool) {
  return Ref<Object>(new EntityAI(nullptr, GBankTankType, CreateObjectId{}));
}

class UnitCreateTest : public VehicleCreationTest {
protected:
  void SetUp() override {
    VehicleCreationTest::SetUp();
    // The init statements run in the fixture's evaluator.
    NularCommandRow row;
    // Added to the fixture's own evaluator, because the init statements run there and not in the
    // global one.
    row._name = "creationTestInVehicles";
    row._lowerName = "creationtestinvehicles";
    row._operator = new NularOperator(CreationTestInVehicles, GameNothing);
    state->NewNularOp(row);
    GBankSoldierType = soldierType;
    GBankTankType = tankType;
    // The creators belong to the whole process. The previous ones are kept so that TearDown can
    // put them back.
    previousSoldier = RegisterEntityCreator(EntityCreatorSlot::Soldier, MakeBankPerson);
    previousThing = RegisterEntityCreator(EntityCreatorSlot::Thing, MakeBankThing);
    // C's person stands for the grouped entities of the world's lists.
    world.Vehicles().Add(persons[0]);
    // Given no main subgroup here, so that the first unit to join must have one made for it.
    empty = new AIGroup;
    ASSERT_TRUE(center->AddGroup(empty, 2));
    empty->SetNetworkId(NetworkId{2, 7});
    Set("E", GameValueExt(empty.GetRef()));
    remote = new AIGroup(true);
    ASSERT_TRUE(center->AddGroup(remote, 3));
    remote->SetNetworkId(NetworkId{3, 9});
    // Marks the group as owned by another machine, so a creation for it has to be sent as a
    // request.
    remote->SetLocal(false);
    Set("R", GameValueExt(remote.GetRef()));
  }
  void TearDown() override {
    // Collects the persons that joined during the test, leaving out C's, which the base fixture
    // handles. The references in created keep them alive while they are removed below.
    for (AIGroup *g : {group.GetRef(), empty.GetRef()})
      for (int i = 0; i < g->NUnits(); ++i)
        if (AIBrain *unit = g->GetUnit(i); unit && unit->GetPerson())
          if (Person *person = CastToPerson(unit->GetPerson()); person && person != persons[0]) created.push_back(person);
    for (Person *person : created) {
      // Sensor row, target and vehicle list entry go while the person still has its brain. The
      // brain goes last, which ends the link between the two.
      world.RemoveSensor(person);
      world.RemoveTarget(person);
      world.RemoveVehicle(person);
      person->SetBrain(nullptr);
    }
    created.clear();
    world.RemoveVehicle(persons[0]);

    center->RemoveGroup(empty);
    center->RemoveGroup(remote);
    empty = nullptr;
    remote = nullptr;
    // Restored before the base TearDown, so the types held in the globals are no longer reachable
    // through the bank when they are released.
    RegisterEntityCreator(EntityCreatorSlot::Soldier, previousSoldier);
    RegisterEntityCreator(EntityCreatorSlot::Thing, previousThing);
    VehicleCreationTest::TearDown();
  }
  // The persons of the group other than C, in slot order.
  std::vector<Person *> NewPersons(const AIGroup &g) const {
    // Empty slots and C are skipped. The result follows the slots, so the unit added last comes at
    // the end as long as none has left.
    std::vector<Person *> out;
    for (int i = 0; i < g.NUnits(); ++i)
      if (AIBrain *unit = g.GetUnit(i); unit && unit != commander) out.push_back(CastToPerson(unit->GetPerson()));
    return out;
  }
  // The id given out last. Comparing it before and after a statement shows whether an object was
  // built, even one that was released again at once.
  int32_t IdCounter() const { return land->GetLastObjectId().Encode(); }
  // The statement run for its side effects only.
  void Run(const char *text) { Eval(text); }

  Ref<AIGroup> empty, remote;
  std::vector<Ref<Person>> created;
  EntityCreator previousSoldier = nullptr, previousThing = nullptr;
};

TEST_F(UnitCreateTest, ANewPrivateStandsNearThePositionInTheWorldAndIsKnownAround) {
  Run("\"SoldierFixture\" createUnit [[100, 200], G]");
  EXPECT_EQ(state->GetError(), EvalOK);
  // The statement gives nothing back, so the new person has to be found through the group.
  const std::vector<Person *> made = NewPersons(*group);
  ASSERT_EQ(made.size(), 1u);
  Person *person = made[0];
  ASSERT_NE(person, nullptr);
  AIUnit *unit = person->GetBrain()->GetUnit();
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetUnitNumber(), 2);
  EXPECT_EQ(unit->GetGroup(), group.GetRef());
  const Vector3P at = person->GetWorldPosition();
  EXPECT_FLOAT_EQ(at.Y(), 10.0f);
  // The person may be put on a free place near the asked one, so the check is for nearness and not
  // for the exact position.
  EXPECT_LT(std::hypot(at.X() - 100.0f, at.Z() - 200.0f), 10.0f);
  EXPECT_EQ(person->GetInfo().rank, RankPrivate);
  EXPECT_EQ(person->GetInfo().experience, 0.0f);
  EXPECT_EQ(person->GetInfo().initExperience, 0.0f);
  // No skill was given, and 0.5 is what the unit then has. A missing rank likewise means a private
  // with no experience.
  EXPECT_EQ(unit->GetAbility(), 0.5f);
  EXPECT_EQ(person->GetTargetSide(), int(TWest));
  EXPECT_GE(world.Vehicles().Find(person), 0);
  EXPECT_NE(world.Sensors().FindRow(person), -1);
  // The group's own leader knows the newcomer as a target as soon as it is created.
  EXPECT_NE(commander->FindTarget(person), nullptr);
  EXPECT_EQ(group->Leader(), static_cast<AIBrain *>(commander));
}

TEST_F(UnitCreateTest, BadOperandsReportInTheirOrderAndCreateNothing) {
  struct Case {
    const char *text;
    std::string error;
  } cases[] = {
      {"\"SoldierFixture\" createUnit [[1, 2]]", "dim 1 5"},
      {"\"SoldierFixture\" createUnit [[1, 2], G, \"\", 0.5, \"PRIVATE\", 1, 2]", "dim 7 5"},
      {"\"SoldierFixture\" createUnit [[1, 2], G, \"\", 0.5, 3]", TypeError(GameScalar, GameString)},
      {"\"SoldierFixture\" createUnit [[1, 2], G, \"\", \"x\"]", TypeError(GameString, GameScalar)},
      {"\"SoldierFixture\" createUnit [[1], G, 5]", TypeError(GameScalar, GameString)},
      {"\"SoldierFixture\" createUnit [[1], G]", "dim 1 3"},
      {"\"SoldierFixture\" createUnit [[1, 2], grpNull]", ""},
      {"\"SoldierFixture\" createUnit [[1, 2], 7]", ""},
  };
  // A failed statement must not even use up an object id, so the counter is noted before the rows
  // run.
  const int32_t counter = IdCounter();
  for (const Case &c : cases) {
    Run(c.text);
    // When two operands are bad, the text shows which check came first: [[1], G, 5] reports the
    // type of the init, and the short position is reported once the rest is right. A null group,
    // or a value that is no group, ends the statement without an error.
    EXPECT_EQ(ErrorText(), c.error) << c.text;
  }
  EXPECT_EQ(group->CountUnits(), 1);
  EXPECT_EQ(IdCounter(), counter) << "nothing was made";
}

TEST_F(UnitCreateTest, RanksTakeTheirExperienceAndTheSkillIsStoredUnclamped) {
  struct Case {
    const char *text;
    Rank rank;
    float experience, ability;
  } cases[] = {
      {"\"SoldierFixture\" createUnit [[100, 200], G, \"\", 0.5, \"sergeant\"]", RankSergeant, 1200, 0.5f},
      {"\"SoldierFixture\" createUnit [[100, 200], G, \"\", 0.5, \"LIEUTNANT\"]", RankLieutenant, 2500, 0.5f},
      {"\"SoldierFixture\" createUnit [[100, 200], G, \"\", 0.5, \"general\"]", RankPrivate, 0, 0.5f},
      {"\"SoldierFixture\" createUnit [[100, 200], G, \"\", 0.5, \"UNDEFINED\"]", RankPrivate, 0, 0.5f},
      {"\"SoldierFixture\" createUnit [[100, 200], G, \"\", 1.7]", RankPrivate, 0, 1.7f},
  };
  // Rank names are matched without regard to case, and "LIEUTNANT" is the spelling that means
  // lieutenant. Names that give no rank fall back to private instead of failing.
  for (const Case &c : cases) {
    Run(c.text);
    const std::vector<Person *> made = NewPersons(*group);
    ASSERT_FALSE(made.empty()) << c.text;
    // The units of earlier rows stay in the group, so the newest is the last one.
    Person *person = made.back();
    EXPECT_EQ(person->GetInfo().rank, c.rank) << c.text;
    EXPECT_EQ(person->GetInfo().experience, c.experience) << c.text;
    EXPECT_EQ(person->GetInfo().initExperience, c.experience) << c.text;
    // The rank is kept by the person's info and reported by the unit too, and both must agree.
    EXPECT_EQ(person->GetBrain()->GetUnit()->GetRank(), c.rank) << c.text;
    // A skill of 1.7 is stored as it is and not cut to 1.
    EXPECT_EQ(person->GetBrain()->GetAbility(), c.ability) << c.text;
  }
}

TEST_F(UnitCreateTest, TheInitSeesThisAndTheCallersLocalsAndRunsInTheWorldBeforeJoining) {
  GameVarSpace caller(nullptr, false);
  // Plays a calling script with a local variable. The init can see _caller because this context is
  // still open when the statement runs.
  state->BeginContext(&caller);
  state->VarSetLocal("_caller", GameValue(5.0f), false, true);
  GInitSawInVehicles = false;
  Run("\"SoldierFixture\" createUnit [[1, 2], G, \"x = this; y = _caller; z = group this; creationTestInVehicles\"]");
  state->EndContext();
  const std::vector<Person *> made = NewPersons(*group);
  ASSERT_EQ(made.size(), 1u);
  // Names without an underscore are global to the mission, so x, y and z outlive the init and are
  // read back from its namespace.
  GameDataNamespace *mission = world.GetMissionNamespace();
  GameValue x, y, z;
  ASSERT_TRUE(mission->VarGet("x", x));
  ASSERT_TRUE(mission->VarGet("y", y));
  ASSERT_TRUE(mission->VarGet("z", z));
  EXPECT_EQ(GetValueObject(x), static_cast<Object *>(made[0]));
  EXPECT_EQ(y.GetScalar(), 5.0f);
  EXPECT_EQ(GetValueGroup(z), nullptr) << "not joined yet";
  // While the init ran, the person was in the world's list but not in the group, as the null z
  // shows. An init that needs the group cannot rely on "this" for it.
  EXPECT_TRUE(GInitSawInVehicles);

  // A failing init leaves the unit created and joined.
  entitytest::EntityLines lines;
  // The statement "x = " does not parse. The error is reported once and the creation goes on.
  Run("\"SoldierFixture\" createUnit [[1, 2], G, \"x = \"]");
  EXPECT_EQ(lines.Count("report: Error in expression <x = >"), 1);
  EXPECT_EQ(NewPersons(*group).size(), 2u);
}

TEST_F(UnitCreateTest, JoiningAnEmptyGroupMakesItsSubgroupAndLeaderAndAnnouncesThemInOrder) {
  Run("\"SoldierFixture\" createUnit [[100, 200], E]");
  const std::vector<Person *> made = NewPersons(*empty);
  ASSERT_EQ(made.size(), 1u);
  AIBrain *unit = made[0]->GetBrain();
  EXPECT_EQ(empty->Leader(), unit);
  AISubgroup *subgroup = empty->GetMainSubgroup();
  ASSERT_NE(subgroup, nullptr);
  using Call = std::pair<std::string, const void *>;
  // The subgroup has to exist before the group can refer to it, and the unit before the group can
  // name it as leader. That is why the group is updated twice, once after each new object.
  EXPECT_EQ(network.order, (std::vector<Call>{{"CreateObject full", static_cast<NetworkObject *>(subgroup)},
                                               {"UpdateObject", static_cast<NetworkObject *>(empty.GetRef())},
                                               {"CreateObject full", unit},
                                               {"UpdateObject", static_cast<NetworkObject *>(empty.GetRef())}}));
  // The units and groups above are handed to the manager in any mode, while the vehicle
  // announcement and the init message wait for the network game.
  EXPECT_TRUE(network.vehicles.empty()) << "not a network game";
  EXPECT_TRUE(network.sent.empty());

  network.order.clear();
  Run("\"SoldierFixture\" createUnit [[100, 200], G]");
  const std::vector<Person *> joined = NewPersons(*group);
  ASSERT_EQ(joined.size(), 1u);
  // G already has a subgroup and a leader, so the new unit is all there is to announce.
  EXPECT_EQ(network.order, (std::vector<Call>{{"CreateObject full", joined[0]->GetBrain()}}));
  EXPECT_EQ(group->Leader(), static_cast<AIBrain *>(commander));
}

TEST_F(UnitCreateTest, AHandledIdentityIsKeptElseTheCentreChoosesOne) {
  AIUnitInfo first;
  first.name = "First";
  center->Identities().Add(first);
  world.onMade = nullptr;
  // The bank's persons take their handlers from the world's "Init" here:
  // the handler is given to each person as the bank makes it.
  EntityCreator handled = [](EntityType *type, bool full) -> Ref<Object> {
    // Builds the usual person and adds the handler at once, before the creation can ask for an
    // identity.
    Ref<Object> made = MakeBankPerson(type, full);
    CastToEntityAI(made.GetRef())->GetEventHandlers(EEHandleIdentity).Add(RString("true"));
    return made;
  };
  RegisterEntityCreator(EntityCreatorSlot::Soldier, handled);
  Run("\"SoldierFixture\" createUnit [[100, 200], G]");
  // The ordinary creator returns for the second person, so that one has no handler and must take
  // the identity left over from the first.
  RegisterEntityCreator(EntityCreatorSlot::Soldier, MakeBankPerson);
  Run("\"SoldierFixture\" createUnit [[100, 210], G]");
  const std::vector<Person *> made = NewPersons(*group);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(made[0]->GetInfo().name.IsEmpty());
  EXPECT_STREQ(made[1]->GetInfo().name.Data(), "First");
}

TEST_F(UnitCreateTest, TheNetworkGameAnnouncesTheVehicleAndSendsItsInit) {
  world.SetMode(World::GModeNetware);
  Run("\"SoldierFixture\" createUnit [[100, 200], G, \"a = 1\"]");
  const std::vector<Person *> made = NewPersons(*group);
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(network.vehicles.size(), 1u);
  EXPECT_EQ(network.vehicles[0].entity, static_cast<Entity *>(made[0]));
  EXPECT_EQ(network.vehicles[0].list, 0);
  EXPECT_EQ(network.vehicles[0].name, "");
  // This form of createUnit takes no slot in the vehicle table, so the index is -1.
  EXPECT_EQ(network.vehicles[0].index, -1);
  ASSERT_EQ(network.sent.size(), 1u);
  EXPECT_EQ(network.sent[0].first, int32_t(NMTVehicleInit));
  auto *init = dynamic_cast<NetworkMessageVehicleInit *>(network.sent[0].second.get());
  ASSERT_NE(init, nullptr);
  // The init message names the person by network id, so the receiver can find the entity its text
  // belongs to.
  EXPECT_EQ(init->vehicle, made[0]->GetNetworkId());
  // The init text travels as written and is run by the receiver, not replaced by its result.
  EXPECT_STREQ(init->init.Data(), "a = 1");

  world.SetMode(World::GModeArcade);
  network.vehicles.clear();
  network.sent.clear();
  Run("\"SoldierFixture\" createUnit [[100, 210], G, \"a = 1\"]");
  // The same statement outside the network game sends neither the announcement nor the init.
  EXPECT_TRUE(network.vehicles.empty());
  EXPECT_TRUE(network.sent.empty());
}

TEST_F(UnitCreateTest, WhatIsNoPersonIsReleasedAndAnUnknownTypeIsReported) {
  const int32_t counter = IdCounter();
  const int vehicles = world.Vehicles().Size();
  Run("\"TankFixture\" createUnit [[1, 2], G]");
  // Whether the type makes a person is known after the object is built, so one id is used up. The
  // object itself never reaches the world's list or the group.
  EXPECT_EQ(IdCounter(), counter + 1);
  EXPECT_EQ(world.Vehicles().Size(), vehicles);
  EXPECT_EQ(group->CountUnits(), 1);
  entitytest::EntityLines lines;
  Run("\"NoSuchType\" createUnit [[1, 2], G]");
  // The unknown name is logged once, and the group keeps its single unit.
  EXPECT_EQ(lines.Count("message 3: Bad vehicle type NoSuchType"), 1);
  EXPECT_EQ(group->CountUnits(), 1);
}

// A second machine that owns R: its own world with a west centre and the
// group under R's network id, and its evaluator running nothing.
class OwnerMachine {
public:
  explicit OwnerMachine(const NetworkId &id) {
    center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    group = new AIGroup(true);
    center->AddGroup(group, 1);
    group->SetNetworkId(id);
  }
  // The persons are gathered first and cut from their units afterwards, because removing a brain
  // while walking through the slots could change the group. The world lets go of the centre at the
  // end.
  ~OwnerMachine() {
    for (int i = 0; i < group->NUnits(); ++i)
      if (AIBrain *unit = group->GetUnit(i)) kept.push_back(CastToPerson(unit->GetPerson()));
    for (Person *person : kept)
      if (person) person->SetBrain(nullptr);
    world.SetCenter(TWest, nullptr);
  }
  // Declared first and so destroyed last, after the persons, the group and the centre that belong
  // to it.
  CreationWorld world;
  Ref<AICenter> center;
  Ref<AIGroup> group;
  std::vector<Ref<Person>> kept;
};

// Hands the request to the owner's handler as the owner's world.
bool Deliver(const std::shared_ptr<NetworkMessage> &message, World &owner) {
  World *here = GWorld;
  // The handler works on the global world, so the owner's is put in place for the call and the
  // caller's is restored afterwards.
  GWorld = &owner;
  // The final false makes the context read from the message. The type must match the one the
  // message was built for.
  NetworkMessageContext context(message.get(), GetNetworkMessageFormat(NMTAskForCreateUnit), NMCCreate, false);
  const bool done = ReceiveAskForCreateUnit(context);
  GWorld = here;
  return done;
}

TEST_F(UnitCreateTest, ARemoteGroupIsAskedForAndItsOwnerCreatesTheUnit) {
  const int32_t counter = IdCounter();
  Run("\"SoldierFixture\" createUnit [[100, 200, 0], R, \"a = 1\", 0.7, \"CORPORAL\"]");
  // The asking machine builds nothing and spends no object id. It sends the operands and leaves
  // the creation to the owner.
  EXPECT_EQ(IdCounter(), counter) << "nothing made here";
  EXPECT_EQ(remote->CountUnits(), 0);
  ASSERT_EQ(network.sent.size(), 1u);
  EXPECT_EQ(network.sent[0].first, int32_t(NMTAskForCreateUnit));
  auto *request = dynamic_cast<NetworkMessageAskForCreateUnit *>(network.sent[0].second.get());
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->group, (NetworkId{3, 9}));
  EXPECT_STREQ(request->type.Data(), "SoldierFixture");
  // The script's [x, z, height] becomes x, height, z. The height travels as the 0 given, without
  // the ground's 10 added.
  EXPECT_EQ(request->position, Vector3P(100, 0, 200));
  EXPECT_STREQ(request->init.Data(), "a = 1");
  EXPECT_EQ(request->skill, 0.7f);
  // The rank travels as its number, and "CORPORAL" is 1.
  EXPECT_EQ(request->rank, 1);

  OwnerMachine owner(NetworkId{3, 9});
  // The lookup of {3, 9} now leads to the owner's group, as it would on that machine.
  network.known = {owner.group.GetRef()};
  ASSERT_TRUE(Deliver(network.sent[0].second, owner.world));
  ASSERT_EQ(owner.group->CountUnits(), 1);
  Person *person = CastToPerson(owner.group->GetUnit(0)->GetPerson());
  ASSERT_NE(person, nullptr);
  EXPECT_EQ(person->GetInfo().rank, RankCorporal);
  // The experience is not part of the request. The owner takes it from its own rank table.
  EXPECT_EQ(person->GetInfo().experience, 500.0f);
  EXPECT_EQ(person->GetBrain()->GetAbility(), 0.7f);
  EXPECT_GE(owner.world.Vehicles().Find(person), 0);
  GameValue a;
  // The request arrives outside a running script, so the owner has to run the init without a
  // caller's context.
  ASSERT_TRUE(owner.world.GetMissionNamespace()->VarGet("a", a)) << "the init ran without an evaluation";
  EXPECT_EQ(a.GetScalar(), 1.0f);
}

TEST_F(UnitCreateTest, APeersRankSkillAndGroupAreCheckedBeforeUse) {
  OwnerMachine owner(NetworkId{3, 9});
  network.known = {owner.group.GetRef()};
  // Builds a request by hand, since the script statement could not produce these ranks or a skill
  // that is NaN. The init text is left unset.
  const auto request = [](int32_t rank, float skill, const NetworkId &group) {
    auto message = std::make_shared<NetworkMessageAskForCreateUnit>();
    message->group = group;
    message->type = "SoldierFixture";
    message->position = Vector3P(100, 0, 200);
    message->rank = rank;
    message->skill = skill;
    return std::shared_ptr<NetworkMessage>(message);
  };
  // Rank 99 lies above the table and -4 below it, and both are taken as private. The skill 0.3 is
  // valid and is kept even though the rank beside it was not.
  ASSERT_TRUE(Deliver(request(99, 0.3f, NetworkId{3, 9}), owner.world));
  ASSERT_TRUE(Deliver(request(-4, std::numeric_limits<float>::quiet_NaN(), NetworkId{3, 9}), owner.world));
  ASSERT_EQ(owner.group->CountUnits(), 2);
  for (int i = 0; i < 2; ++i) {
    Person *person = CastToPerson(owner.group->GetUnit(i)->GetPerson());
    EXPECT_EQ(person->GetInfo().rank, RankPrivate) << i;
    EXPECT_EQ(person->GetInfo().experience, 0.0f) << i;
  }
  EXPECT_EQ(owner.group->GetUnit(0)->GetAbility(), 0.3f);
  // A skill that is NaN is replaced by 0.5, the same value a script gets when it names none.
  EXPECT_EQ(owner.group->GetUnit(1)->GetAbility(), 0.5f);

  // An unknown group, and one this machine does not own, take nothing.
  EXPECT_FALSE(Deliver(request(0, 0.5f, NetworkId{4, 4}), owner.world));
  // The same id that worked before is refused once the group is no longer local, so ownership is
  // checked when the request arrives.
  owner.group->SetLocal(false);
  EXPECT_FALSE(Deliver(request(0, 0.5f, NetworkId{3, 9}), owner.world));
  EXPECT_EQ(owner.group->CountUnits(), 2);
}

TEST(RankExperience, BelowAboveAndPastAShortTable) {
  const auto use = [](const std::string &text) {
    // The configuration is global and is emptied before each new text, so that the short table
    // replaces the long one instead of joining it.
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  };
  use("class CfgExperience { ranks[] = {0, 500, 1200, 2500, 4000, 6000, 10000}; };");
  // A rank below the table has no experience.
  EXPECT_EQ(GetRankExperience(-1), 0.0f);
  EXPECT_EQ(GetRankExperience(RankSergeant), 1200.0f);
  EXPECT_EQ(GetRankExperience(RankColonel), 10000.0f);
  // The table ends at index 6, the colonel. Asking for the rank after it gives the largest float,
  // a threshold that no experience exceeds.
  EXPECT_EQ(GetRankExperience(7), std::numeric_limits<float>::max());
  use("class CfgExperience { ranks[] = {0, 500}; };");
  EXPECT_EQ(GetRankExperience(1), 500.0f);
  // Rank 4 exists but this table has two entries. The missing one reads as 0, not as the largest
  // float.
  EXPECT_EQ(GetRankExperience(4), 0.0f);
  Pars().Clear();
}

} // namespace vehiclecreationtest

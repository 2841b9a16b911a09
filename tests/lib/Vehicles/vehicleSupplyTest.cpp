// Vehicle supply: the range of a supplier, the services a request gets
// step by step, the automatic service of the player's vehicle, requests and
// reservations, the actions a supplier offers, the title shown while the
// player is served, the supply message and the saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Ui/campaignHistoryFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/archiveText.hpp"

namespace vehsupplytest {

// M and N are alike except that no weapon lists N, so N can lie in a cargo without being usable. A
// full magazine costs 10 x 100 = 1000. The Refuel title differs from Repair in its titleType,
// which decides whether a title is created. The raw string keeps the backslashes of the sound
// paths as they stand.
const char *const SupplyConfig = R"(
class CfgVehicles { class Base { AI_TYPE_KEYS; scope = 1; simulation = "thing"; }; };
class CfgAmmo { class Shell { simulation = "shotBullet"; hit = 1; cost = 100; }; };
class CfgMagazines {
  class M { count = 10; type = 256; ammo = "Shell"; };
  class N { count = 10; type = 256; ammo = "Shell"; };
};
class CfgWeapons {
  class R { type = 1; muzzles[] = {"this"}; magazines[] = {"M"}; modes[] = {"this"}; };
  class W { type = 2; muzzles[] = {"this"}; magazines[] = {"M"}; modes[] = {"this"}; canDrop = 1; };
};
class CfgCutScenes {
  class Repair { titleType = 0; title = "Repairing"; sound[] = {"snd\repair", 1, 1}; };
  class Refuel { titleType = 2; title = "Refuelling"; sound[] = {"snd\refuel", 1, 1}; };
};
)";

// A type whose supply values the test sets.
class SupplyType : public EntityAIType {
public:
  // Built from a null config entry, so the values come from here and from the setters below and
  // not from CfgVehicles. The radius of 5 is the one the distances in the tests are reckoned with.
  SupplyType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    _supplyRadius = 5;
    _displayName = "Depot";
  }
  bool IsAbstract() const override { return false; }
  // These setters return references into the type. The tests fill in the amounts before they
  // create the supplier, whose cargo then starts with them: a Repair of 100 is read back as a
  // repair cargo of 100.
  float &Fuel() { return _transportFuel; }
  float &Repair() { return _transportRepair; }
  float &Ammo() { return _transportAmmo; }
  float &Cost() { return _cost; }
  float &FuelCapacity() { return _fuelCapacity; }
  float &Radius() { return _supplyRadius; }
  int &MaxWeapons() { return _transportMaxWeapons; }
  int &MaxMagazines() { return _transportMaxMagazines; }
  int &WeaponSlots() { return _weaponSlots; }
  RString &ShortName() { return _displayNameShort; }
  void Attendant() { _flags[FlagAttendant] = true; }
};

// An entity with weapons whose radius, rearm need and engine the test sets.
class Client : public EntityAIFull {
public:
  // An id above 0 is also used as the ObjectId, which is how the saved state test gets an oid of
  // 5. The default of -1 and other values below 1 give an ObjectId of 0.
  Client(EntityAIType *type, LODShapeWithShadow *shape, int id = -1)
      : EntityAIFull(shape, type, CreateObjectId{id, ObjectId(id > 0 ? id : 0)}) {}
  float GetCollisionRadius() const override { return radius; }
  // Adds the amount as it comes, so the caller decides how much a step may give.
  void Refuel(float amount) override { SetFuel(GetFuel() + amount); }
  // A negative rearmNeed, the default, means the need is worked out by the base class. From 0
  // upwards it is the answer itself, including 0 for no need.
  float NeedsRearm() const override { return rearmNeed < 0 ? EntityAIFull::NeedsRearm() : rearmNeed; }
  bool IsEngineOn() const override { return engineOn; }
  WeaponsState &Weapons() { return _weaponsState; }
  // The own weapons are the one holder.
  bool ForEachTurret(ITurretFunc &func) const override {
    TurretContext context;
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return func(const_cast<Client *>(this), context);
  }
  // Enters the reach of a supplier as 1.2 x 2 = 2.4 m.
  float radius = 2;
  float rearmNeed = -1;
  bool engineOn = true;
};

// Replaces the network for a test: removals of magazines are written down as text instead of sent,
// and ids are looked up in a list the test fills.
class RecordingNetwork : public NetworkManager {
public:
  void RemoveMagazineCargo(EntityAI *, const RString &type, int32_t ammo) override {
    calls.push_back("RemoveMagazineCargo " + std::string(type.Data()) + " " + std::to_string(ammo));
  }
  // The first object with the id wins, and an unknown id gives null. The list holds plain
  // pointers, so the objects in it must be kept alive elsewhere, which the fixture's entities do.
  Object *GetObject(const NetworkId &id) const override {
    for (Object *object : objects)
      if (object->GetNetworkId() == id) return object;
    return nullptr;
  }
  std::vector<std::string> calls;
  std::vector<Object *> objects;
};

// Stands in for the sound scene and notes each name that is opened. It returns a wave that is not
// null, so the caller has something to go on with.
class TitleScene : public SoundScene {
public:
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *, bool, const Vector3P &, const Vector3P &, float, float,
                                float) override {
    opened.push_back(name);
    return new RecordingWave(name);
  }
  void AddSound(AbstractWave *) override {}
  void AdjustForSoundDelay(AbstractWave *) override {}
  std::vector<std::string> opened;
};

class VehicleSupplyTest : public typetest::TypeConfigTest {
protected:
  // The base class and the members, world included, are complete before this body runs, so their
  // addresses can be made global here. The former globals are kept for the destructor.
  VehicleSupplyTest() {
    _previousWorld = GWorld;
    GWorld = &world;
    _previousNetwork = NetworkManager::SetInstance(&network);
    _previousScene = GSoundScene;
    GSoundScene = &scene;
  }
  // Takes things down from the inside out. Cargo and entities go while the test's world, network
  // and sound scene are still the global ones, and the world lets go of title, camera and player
  // before the former globals return. The weapon and magazine types were made from the test's
  // config, so they are dropped before that is cleared.
  ~VehicleSupplyTest() override {
    // The null test is needed, since vehicles and soldiers are in this list as well as suppliers.
    for (const Ref<EntityAIFull> &entity : entities)
      if (entity->GetSupply()) entity->GetSupply()->ClearCargo();
    entities.clear();
    world.SetTitleEffect(nullptr);
    world.SetCameraOnObject(nullptr);
    world.SetRealPlayer(nullptr);
    GSoundScene = _previousScene;
    NetworkManager::SetInstance(_previousNetwork);
    GWorld = _previousWorld;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
  }
  void SetUp() override { Use(SupplyConfig); }

  Ref<SupplyType> NewType() { return new SupplyType(); }
  // The supplier stands at the origin; its supply point is its position.
  Ref<Client> Supplier(SupplyType *type) {
    // No model is passed, which is enough for something that serves but cannot be served itself.
    // The entry in entities keeps it alive until the fixture goes.
    Ref<Client> supplier = new Client(type, nullptr);
    entities.push_back(supplier.GetRef());
    return supplier;
  }
  // A vehicle with a model at the distance along x, commanded by a unit
  // with a person.
  Ref<Client> Vehicle(float distance, int id = -1) {
    // Vehicle, brain and person must all be linked before use: CommanderUnit leads from the
    // vehicle to the brain, GetPerson from the brain to the person, and GetUnit back again. The
    // brain is entered in two crew places. No fuel is set here, so tests that depend on it do so
    // themselves.
    Ref<Client> vehicle = new Client(clientType, model, id);
    vehicle->SetPosition(Vector3P(distance, 0, 0));
    Ref<AIBrain> brain = new AIBrain;
    Ref<Person> person = new Person(nullptr, personType, CreateObjectId{});
    brain->SetPerson(person);
    brain->SetInVehicle(vehicle);
    person->SetBrain(brain);
    vehicle->SetCrewBrains(brain, brain, nullptr);
    persons.push_back(person);
    entities.push_back(vehicle.GetRef());
    return vehicle;
  }
  // A soldier on foot at the distance, with his unit.
  Ref<Person> Soldier(float distance) {
    // Unlike the commander of a vehicle, the soldier has a model and a position of his own and
    // goes into entities, since he is the one being served.
    Ref<Person> person = new Person(model, personType, CreateObjectId{});
    person->SetPosition(Vector3P(distance, 0, 0));
    Ref<AIBrain> brain = new AIBrain;
    brain->SetPerson(person);
    person->SetBrain(brain);
    entities.push_back(person.GetRef());
    return person;
  }
  static AIBrain *UnitOf(Client *vehicle) { return vehicle->CommanderUnit(); }
  // The type comes from the magazine bank by name, so the name must be in the config. The ammo may
  // be less than the type's count, as in a magazine M with 4 of 10 rounds.
  static Ref<Magazine> Mag(const char *name, int ammo) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(name));
    magazine->SetAmmo(ammo);
    return magazine;
  }
  static std::vector<int> Types(const AutoArray<UIAction> &actions) {
    std::vector<int> types;
    for (const UIAction &action : actions) types.push_back(action.action->GetType());
    return types;
  }

  // Members are built in this order and destroyed in reverse, so the engine and the line collector
  // are there before the world and outlast it.
  banktest::DummyEngineScope engine;
  entitytest::EntityLines lines;
  World world;
  RecordingNetwork network;
  TitleScene scene;
  Ref<LODShapeWithShadow> model = objlisttest::Cube("data\\client.p3d", 1);
  // A capacity of 100 makes litres and percent the same number: a fuel of 40 is a need of 0.6.
  Ref<SupplyType> clientType = [] {
    Ref<SupplyType> type = new SupplyType();
    type->FuelCapacity() = 100;
    return type;
  }();
  Ref<SupplyType> personType = new SupplyType();
  std::vector<Ref<EntityAIFull>> entities;
  std::vector<Ref<Person>> persons;

private:
  World *_previousWorld = nullptr;
  NetworkManager *_previousNetwork = nullptr;
  SoundScene *_previousScene = nullptr;
};

// ---- range ----

TEST_F(VehicleSupplyTest, RangeIsTheSupplyRadiusPlusTheClientsRadiusAndAtMostFortyMetres) {
  struct Case {
    float radius, distance;
    bool inRange;
  };
  // (5 + 1.2 x 2 + 1)^2 = 70.56: 8 m in, 9 m out; 41 m out whatever the radius.
  const Case cases[] = {{5, 8, true}, {5, 9, false}, {100, 39, true}, {100, 41, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.radius << " " << c.distance);
    Ref<SupplyType> type = NewType();
    type->MaxWeapons() = 4;
    type->Radius() = c.radius;
    Ref<Client> box = Supplier(type);
    Ref<Client> client = Vehicle(c.distance);
    // A null need function leaves the need untested, so the distance alone decides here.
    EXPECT_EQ(Supply::IsInRange(client, box, nullptr, 0, true), c.inRange);
    EXPECT_TRUE(Supply::IsInRange(client, box, nullptr, 0, false)) << "no distance test";
  }
  Ref<SupplyType> type = NewType();
  type->Fuel() = 10;
  Ref<Client> truck = Vehicle(0);
  Ref<Client> supplier = Supplier(type);
  EXPECT_FALSE(Supply::IsInRange(supplier, supplier, nullptr, 0, false)) << "itself (and no model)";
  // This one has a model, so the refusal comes from client and supplier being the same entity.
  EXPECT_FALSE(Supply::IsInRange(truck, truck, nullptr, 0, false)) << "the supplier itself";
  truck->SetFuel(40);
  // The need is 1 - 40/100 = 0.6. It lies above a limit of 0.5 but not above 0.6, so a need equal
  // to the limit is not enough.
  EXPECT_TRUE(Supply::IsInRange(truck, supplier, &EntityAI::NeedsRefuel, 0.5f, true));
  EXPECT_FALSE(Supply::IsInRange(truck, supplier, &EntityAI::NeedsRefuel, 0.6f, true));
}

// ---- services ----

TEST_F(VehicleSupplyTest, RepairHandsOutATenthOfTheFullCostPerSecondUntilTheCargoIsSpent) {
  Ref<SupplyType> type = NewType();
  type->Repair() = 100;
  // The price is set on the supplier's type, and the client's type keeps its default. The numbers
  // below follow from this 1000: 100 per second, so 50 in half a second, which takes 50/1000 =
  // 0.05 off the damage.
  type->Cost() = 1000;
  Ref<Client> truck = Supplier(type);
  Supply &supply = *truck->GetSupply();
  EXPECT_FLOAT_EQ(supply.GetRepairCargo(), 100);
  Ref<Client> client = Vehicle(3);
  client->SetDamage(0.5f);
  ASSERT_TRUE(supply.Start(client, new ActionBasic(ATRepair, truck)));
  supply.Simulate(truck, 0.5f);
  EXPECT_NEAR(client->GetTotalDamage(), 0.45f, 1e-6f);
  EXPECT_FLOAT_EQ(supply.GetRepairCargo(), 50);
  supply.Simulate(truck, 0.5f);
  EXPECT_NEAR(client->GetTotalDamage(), 0.4f, 1e-6f);
  // The second step uses up the last 50. The request is still there after it, because the empty
  // cargo is noticed at the start of the next step.
  EXPECT_FLOAT_EQ(supply.GetRepairCargo(), 0);
  EXPECT_EQ(supply.GetSupplying(), client.GetRef());
  // Nothing is left to hand out, so this step drops client and action even though the client still
  // has a damage of 0.4.
  supply.Simulate(truck, 0.5f);
  EXPECT_EQ(supply.GetSupplying(), nullptr) << "an empty cargo ends the request";
  EXPECT_EQ(supply.GetAction(), nullptr);
}

TEST_F(VehicleSupplyTest, RefuelAndRearmHandOutTheirSharesPerSecond) {
  Ref<SupplyType> fuelType = NewType();
  fuelType->Fuel() = 1000;
  Ref<Client> fuelTruck = Supplier(fuelType);
  Ref<Client> client = Vehicle(3);
  client->SetFuel(40);
  Supply &fuel = *fuelTruck->GetSupply();
  ASSERT_TRUE(fuel.Start(client, new ActionBasic(ATRefuel, fuelTruck)));
  // One second moves 10 litres, and what the client gains is what the cargo loses: 40 to 50 and
  // 1000 to 990.
  fuel.Simulate(fuelTruck, 1);
  EXPECT_FLOAT_EQ(client->GetFuel(), 50);
  EXPECT_FLOAT_EQ(fuel.GetFuelCargo(), 990);

  // Max ammunition cost 1000, the cost carried 400: min(600, cargo,
  // 0.05 x 1000, 3000) = 50 per second.
  Ref<SupplyType> ammoType = NewType();
  ammoType->Ammo() = 10000;
  Ref<Client> ammoTruck = Supplier(ammoType);
  Ref<Client> armed = Vehicle(3);
  // Four rounds of 10 at a cost of 100 each: 400 carried out of 1000. The two assertions that
  // follow make sure the share is worked out from these numbers.
  armed->Weapons().AddMagazine(nullptr, Mag("M", 4));
  ASSERT_FLOAT_EQ(armed->GetMaxAmmoCost(), 1000);
  ASSERT_FLOAT_EQ(armed->GetAmmoCost(), 400);
  // Set by hand to the matching 600/1000, so the request does not depend on how the base class
  // works out the need.
  armed->rearmNeed = 0.6f;
  Supply &ammo = *ammoTruck->GetSupply();
  ASSERT_TRUE(ammo.Start(armed, new ActionBasic(ATRearm, ammoTruck)));
  ammo.Simulate(ammoTruck, 1);
  EXPECT_FLOAT_EQ(ammo.GetAmmoCargo(), 9950);

  // An empty cargo does nothing and keeps the request.
  ammo.SetAmmoCargo(0);
  ammo.Simulate(ammoTruck, 1);
  EXPECT_FLOAT_EQ(ammo.GetAmmoCargo(), 0);
  EXPECT_EQ(ammo.GetSupplying(), armed.GetRef());
  EXPECT_NE(ammo.GetAction(), nullptr);
}

// Healing a vehicle means healing its commander's person, so the damage is set on him and not on
// the vehicle. Unlike repair it is complete after one step, however short, and the request ends
// with it.
TEST_F(VehicleSupplyTest, HealRepairsTheCommandersPersonAndHealSoldierRevivesHisUnit) {
  Ref<SupplyType> type = NewType();
  type->Attendant();
  Ref<Client> ambulance = Supplier(type);
  Supply &supply = *ambulance->GetSupply();
  Ref<Client> client = Vehicle(3);
  Object *person = UnitOf(client)->GetPerson();
  person->SetDamage(0.5f);
  // Reserved beforehand to show that a finished heal gives up the reservation along with the
  // request.
  supply.SetAllocated(client);
  ASSERT_TRUE(supply.Start(client, new ActionBasic(ATHeal, ambulance)));
  supply.Simulate(ambulance, 0.5f);
  EXPECT_FLOAT_EQ(person->GetTotalDamage(), 0);
  EXPECT_EQ(supply.GetSupplying(), nullptr);
  EXPECT_EQ(supply.GetAllocated(), nullptr);

  Ref<Person> soldier = Soldier(2);
  soldier->SetDamage(0.7f);
  // ATHealSoldier has to bring the unit back to LifeAlive as well. Taking the damage away alone
  // would leave him unconscious.
  soldier->GetUnit()->SetLifeState(LifeUnconscious);
  ASSERT_TRUE(supply.Start(soldier, new ActionBasic(ATHealSoldier, ambulance)));
  supply.Simulate(ambulance, 0.5f);
  EXPECT_FLOAT_EQ(soldier->GetTotalDamage(), 0);
  EXPECT_EQ(soldier->GetUnit()->GetLifeState(), LifeAlive);
  EXPECT_EQ(supply.GetSupplying(), nullptr);

  // Nothing to heal: the request ends.
  ASSERT_TRUE(supply.Start(soldier, new ActionBasic(ATHeal, ambulance)));
  // The soldier was healed just above, so there is no damage left and the request must not stay
  // open waiting for some.
  supply.Simulate(ambulance, 0.5f);
  EXPECT_EQ(supply.GetSupplying(), nullptr);
}

TEST_F(VehicleSupplyTest, APersonRearmsWithTheMagazinesHisWeaponsTakeAsFarAsHisSlotsReach) {
  // 0x200 is 512, room for two magazines of type 256. It is set before the soldier is made and
  // limits what he can take to two, whatever the box holds.
  personType->WeaponSlots() = WeaponKindPrimary | 0x200;
  Ref<SupplyType> type = NewType();
  type->MaxMagazines() = 10;
  Ref<Client> box = Supplier(type);
  Supply &supply = *box->GetSupply();
  // The order decides what remains: the first M is taken, N is skipped, the second M fills the
  // last room and the third M stays. The skipped N must not stop the search.
  for (const char *name : {"M", "N", "M", "M"}) supply.AddMagazineCargo(Mag(name, 10).GetRef(), true);
  Ref<Person> soldier = Soldier(2);
  // R lists M as its magazine, so from here on M is usable for him and N is not.
  soldier->AddWeapon(WeaponTypes().New("R"), nullptr);
  // The counter is global and not reset between tests, so the difference is what is checked.
  const int updates = GetWeaponsDisplayUpdates();
  ASSERT_TRUE(supply.Start(soldier, new ActionBasic(ATRearm, box)));
  supply.Simulate(box, 0.5f);
  EXPECT_EQ(soldier->GetWeaponsState().GetMagazines().Size(), 2);
  // Fatal, since the two checks below read entries 0 and 1.
  ASSERT_EQ(supply.GetMagazineCargoSize(), 2);
  EXPECT_STREQ(supply.GetMagazineCargo(0)->GetType()->GetName().Data(), "N") << "not taken: no weapon fires it";
  EXPECT_STREQ(supply.GetMagazineCargo(1)->GetType()->GetName().Data(), "M") << "no slot left for it";
  // Each magazine taken out is announced to the network with its type and its rounds, in the order
  // it was taken. What stays in the box is not announced.
  EXPECT_EQ(network.calls, (std::vector<std::string>{"RemoveMagazineCargo M 10", "RemoveMagazineCargo M 10"}));
  // One refresh for the whole rearm and not one for each magazine.
  EXPECT_EQ(GetWeaponsDisplayUpdates(), updates + 1);
  EXPECT_EQ(supply.GetSupplying(), nullptr);
  ASSERT_GT(soldier->GetWeaponsState().CountSlots(), 0);
  EXPECT_NE(soldier->GetWeaponsState().GetSlot(0)._magazine.GetRef(), nullptr) << "reloaded";
}

TEST_F(VehicleSupplyTest, ServedEntitiesPartAboveTwoMetresPerSecondUnlessRidingInTheSupplier) {
  Ref<SupplyType> type = NewType();
  type->Fuel() = 1000;
  Ref<Client> truck = Supplier(type);
  Supply &supply = *truck->GetSupply();
  Ref<Client> client = Vehicle(3);
  client->SetFuel(100);
  // Just over the limit of 2 m/s, while the distance of 3 m is well in reach, so distance cannot
  // be what ends the request.
  client->SetSpeed(Vector3P(2.1f, 0, 0));
  ASSERT_TRUE(supply.Start(client, new ActionBasic(ATRefuel, truck)));
  supply.Simulate(truck, 0.1f);
  EXPECT_EQ(supply.GetSupplying(), nullptr);

  Ref<Person> rider = Soldier(0);
  rider->GetUnit()->SetInVehicle(truck);
  // Faster than the limit that parted the vehicle above. What keeps this request alive is that the
  // rider's unit sits in the supplier.
  rider->SetSpeed(Vector3P(3, 0, 0));
  ASSERT_TRUE(supply.Start(rider, new ActionBasic(ATRearm, truck)));
  supply.SetAmmoCargo(0);
  // A rearm of a person ends at once; the check is that the speed does not
  // drop him first, so the request reaches the person rearm.
  const int updates = GetWeaponsDisplayUpdates();
  supply.Simulate(truck, 0.1f);
  // The refresh of the weapons display is the trace a person's rearm leaves, so one more of them
  // shows that the step got that far.
  EXPECT_EQ(GetWeaponsDisplayUpdates(), updates + 1);
}

TEST_F(VehicleSupplyTest, AReservationEndsAtThirtyMetresForThePlayerAndAHundredForOthers) {
  struct Case {
    float distance;
    bool player, kept;
  };
  // Pairs of distances one metre to either side of each limit. 31 m ends the reservation for the
  // player, while another client keeps it at 99 m.
  const Case cases[] = {{29, true, true}, {31, true, false}, {99, false, true}, {101, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " " << c.player);
    Ref<SupplyType> type = NewType();
    type->Fuel() = 10;
    Ref<Client> truck = Supplier(type);
    Ref<Client> client = Vehicle(c.distance);
    // Null for the other cases, which also removes the player left by the case before.
    world.SetRealPlayer(c.player ? client.GetRef() : nullptr);
    Supply &supply = *truck->GetSupply();
    supply.SetAllocated(client);
    // The client asks for its own reservation, so it is not turned away. The answer is not checked
    // because the reservation is the subject here.
    supply.Start(client, new ActionBasic(ATRefuel, truck));
    client->SetFuel(100);
    supply.Simulate(truck, 0.1f);
    EXPECT_EQ(supply.GetAllocated() != nullptr, c.kept);
    // Losing the reservation takes the request with it, so no action may be left behind.
    if (!c.kept) {
      EXPECT_EQ(supply.GetAction(), nullptr);
    }
  }
}

TEST_F(VehicleSupplyTest, AMissingOrUnsupportedActionEndsTheRequest) {
  Ref<SupplyType> type = NewType();
  type->MaxWeapons() = 2;
  Ref<Client> box = Supplier(type);
  Supply &supply = *box->GetSupply();
  Ref<Client> client = Vehicle(3);
  // Start accepts a null action. The missing action is found in the next Simulate, which logs it
  // and drops the client.
  ASSERT_TRUE(supply.Start(client, nullptr));
  supply.Simulate(box, 0.1f);
  EXPECT_TRUE(lines.Has("Supply action on " + std::string(client->GetDebugName().Data()) + " - missing action"));
  EXPECT_EQ(supply.GetSupplying(), nullptr);
  // ATGear is an action but not a service Simulate can carry out, so it ends the same way with
  // another line.
  ASSERT_TRUE(supply.Start(client, new ActionBasic(ATGear, box)));
  supply.Simulate(box, 0.1f);
  EXPECT_TRUE(lines.Has("Unsupported action"));
  EXPECT_EQ(supply.GetSupplying(), nullptr);
  EXPECT_EQ(supply.GetAction(), nullptr);
}

// ---- the automatic service ----

TEST_F(VehicleSupplyTest, ThePlayersStoppedVehicleIsRefuelledWithTheEngineOnAboveTwoPercentAndThenToTheEnd) {
  Ref<SupplyType> type = NewType();
  type->Fuel() = 1000;
  type->Repair() = 1000;
  type->Cost() = 100;
  Ref<Client> truck = Supplier(type);
  Supply &supply = *truck->GetSupply();
  Ref<Client> client = Vehicle(3);
  // No request is started in this test. The camera on the vehicle marks it as the player's, and
  // that alone makes Simulate look after it.
  world.SetCameraOnObject(client);

  client->SetFuel(99);  // a need of 0.01 with the engine running
  supply.Simulate(truck, 0.1f);
  EXPECT_FLOAT_EQ(client->GetFuel(), 99);
  EXPECT_FALSE(supply.WasRefuelingPlayer());
  client->engineOn = false;
  supply.Simulate(truck, 0.1f);
  EXPECT_FLOAT_EQ(client->GetFuel(), 100) << "the engine off: any need";

  client->engineOn = true;
  // A need of 0.025 is over the 2 percent that start refuelling with the engine on. After the
  // first step it is 0.015, under the limit, yet the service goes on because it has begun. Each
  // step gives 1 litre, the last one just the missing 0.5.
  client->SetFuel(97.5f);
  const float expected[] = {98.5f, 99.5f, 100.0f};
  for (float fuel : expected) {
    supply.Simulate(truck, 0.1f);
    EXPECT_NEAR(client->GetFuel(), fuel, 1e-4f);
  }

  // Repair goes first; a moving vehicle is not served.
  client->SetFuel(50);
  // Both needs are open now. The fuel staying at 50 shows that a step with repair to do leaves the
  // tank alone.
  client->SetDamage(0.5f);
  supply.Simulate(truck, 0.1f);
  EXPECT_FLOAT_EQ(client->GetFuel(), 50);
  EXPECT_LT(client->GetTotalDamage(), 0.5f);
  const float damage = client->GetTotalDamage();
  // The squared speed is 0.02, about 0.14 m/s. Even this slow roll counts as moving, far below the
  // 2 m/s at which a started request is dropped.
  client->SetSpeed(Vector3P(0, 0, std::sqrt(0.02f)));
  supply.Simulate(truck, 0.1f);
  EXPECT_FLOAT_EQ(client->GetTotalDamage(), damage);
}

// ---- requests ----

TEST_F(VehicleSupplyTest, RequestsAndReservations) {
  Ref<SupplyType> type = NewType();
  type->Fuel() = 10;
  Ref<Client> truck = Supplier(type);
  Supply &supply = *truck->GetSupply();
  Ref<Client> a = Vehicle(3), b = Vehicle(4);

  b->SetLocal(false);
  // A request for a remote entity is logged and still accepted.
  EXPECT_TRUE(supply.Start(b, new ActionBasic(ATRefuel, truck)));
  EXPECT_TRUE(lines.Has("Remote entity want to supply: " + std::string(b->GetDebugName().Data())));
  b->SetLocal(true);
  // Clears the request of b, so that the refusal below can come from the reservation alone.
  supply.Stop();

  truck->SetAllocated(a);
  EXPECT_TRUE(lines.Has(std::string(truck->GetDebugName().Data()) + " Allocated for " + a->GetDebugName().Data()));
  EXPECT_FALSE(supply.Start(b, new ActionBasic(ATRefuel, truck))) << "an AI vehicle while reserved for another";
  // The player is the person commanding b, not the vehicle, so Start has to look at the vehicle's
  // unit to recognise him.
  world.SetRealPlayer(UnitOf(b)->GetPerson());
  EXPECT_TRUE(supply.Start(b, new ActionBasic(ATRefuel, truck))) << "the player";
  truck->SetAllocated(nullptr);
  EXPECT_TRUE(lines.Has(std::string(truck->GetDebugName().Data()) + " Allocated for NULL"));

  // Finished by the last unit while a reservation for another vehicle
  // remains.
  truck->SetAllocated(a);
  truck->SupplyStarted(UnitOf(b));
  EXPECT_EQ(supply.SuppliedUnits().Size(), 1);
  truck->SupplyFinished(UnitOf(b));
  EXPECT_TRUE(lines.Has("  " + std::string(truck->GetDebugName().Data()) + ": hard patch unalloc"));
  EXPECT_EQ(supply.GetAllocated(), nullptr);
  EXPECT_EQ(supply.SuppliedUnits().Size(), 0);

  // Started only while the supplier's commander lives; finished lets a
  // stopped driver go on.
  Ref<AIBrain> driver = new AIBrain;
  // Gives the supplier a crew of its own. Until here it had none, so there was no commander whose
  // life could be checked.
  truck->SetCrewBrains(driver, driver, nullptr);
  driver->SetLifeState(LifeDead);
  // A dead commander makes the call do nothing, so the list of supplied units stays empty. The
  // same call after his revival adds the unit.
  truck->SupplyStartedIfAlive(UnitOf(a));
  EXPECT_EQ(supply.SuppliedUnits().Size(), 0);
  driver->SetLifeState(LifeAlive);
  truck->SupplyStartedIfAlive(UnitOf(a));
  EXPECT_EQ(supply.SuppliedUnits().Size(), 1);
  // Any state other than 0 would do. SupplyFinished has to put the driver back to 0.
  driver->SetState(9);
  truck->SupplyFinished(UnitOf(a));
  EXPECT_EQ(driver->GetState(), 0);
}

// ---- actions ----

TEST_F(VehicleSupplyTest, TheServicesAreOfferedByNeedAndHealOnlyOnFoot) {
  Ref<SupplyType> ammoType = NewType();
  ammoType->Ammo() = 10000;
  Ref<Client> truck = Supplier(ammoType);
  Ref<Client> client = Vehicle(3);
  client->rearmNeed = 0.3f;
  AutoArray<UIAction> actions;
  truck->GetSupply()->GetActions(truck, actions, UnitOf(client), true);
  EXPECT_EQ(Types(actions), (std::vector<int>{ATRearm}));
  actions.Clear();
  // An exact 0 through the override, so the entry disappears for lack of need and not because the
  // supplier ran out.
  client->rearmNeed = 0;
  truck->GetSupply()->GetActions(truck, actions, UnitOf(client), true);
  EXPECT_TRUE(actions.Size() == 0);

  Ref<SupplyType> medic = NewType();
  medic->Attendant();
  Ref<Client> ambulance = Supplier(medic);
  // The commander is hurt, so the need for healing exists. That nothing is offered comes from his
  // sitting in a vehicle, as the soldier on foot at the same distance shows.
  UnitOf(client)->GetPerson()->SetDamage(0.5f);
  actions.Clear();
  ambulance->GetSupply()->GetActions(ambulance, actions, UnitOf(client), true);
  EXPECT_TRUE(actions.Size() == 0) << "not in a vehicle";
  Ref<Person> soldier = Soldier(3);
  soldier->SetDamage(0.5f);
  ambulance->GetSupply()->GetActions(ambulance, actions, soldier->GetUnit(), true);
  EXPECT_EQ(Types(actions), (std::vector<int>{ATHeal}));
}

TEST_F(VehicleSupplyTest, ABoxOffersGearAndOneTakeOnlyWhenExactlyOneItemQualifies) {
  personType->WeaponSlots() = WeaponKindPrimary | WeaponKindHandGun | 0x200;
  Ref<SupplyType> type = NewType();
  type->MaxWeapons() = 4;
  type->MaxMagazines() = 4;
  Ref<Client> box = Supplier(type);
  Supply &supply = *box->GetSupply();
  // Two pieces of the same weapon count as one item, so the single take is offered.
  supply.AddWeaponCargo(WeaponTypes().New("W"), 2, true);
  Ref<Person> soldier = Soldier(3);
  AutoArray<UIAction> actions;
  supply.GetActions(box, actions, soldier->GetUnit(), true);
  ASSERT_EQ(Types(actions), (std::vector<int>{ATGear, ATTakeWeapon}));
  // A handgun (slot bit 1) of value 1.
  EXPECT_NEAR(actions[1].priority, GetUIActionTypeDesc(ATTakeWeapon).priority + 0.001f + 0.00001f, 1e-6f);
  for (const UIAction &action : actions) EXPECT_LT(action.position.Distance2(box->Position()), 1e-6f);

  // One weapon and one usable magazine: two items, no take (the soldier
  // without magazines may rearm).
  supply.RemoveWeaponCargo(WeaponTypes().New("W"));
  // With R in hand M becomes a usable magazine. This also brings up ATRearm, which stands ahead of
  // ATGear in the list.
  soldier->AddWeapon(WeaponTypes().New("R"), nullptr);
  supply.AddMagazineCargo(Mag("M", 10).GetRef(), true);
  actions.Clear();
  supply.GetActions(box, actions, soldier->GetUnit(), true);
  EXPECT_EQ(Types(actions), (std::vector<int>{ATRearm, ATGear}));

  // With marking allowed by the mission, an unmarked box with cargo may be
  // marked: as an entity when its type has a short name.
  // Marking needs the campaign's pool.
  const campaigntest::CampaignPoolScope campaign;
  const campaigntest::CampaignDescriptionScope campaignPool;
  const char *description = "markWeapons = 1;";
  ASSERT_EQ(MissionConfig().ParseText(description, std::strlen(description), "description.ext"), LSOK);
  for (const char *shortName : {"", "Box"}) {
    type->ShortName() = shortName;
    actions.Clear();
    supply.GetActions(box, actions, soldier->GetUnit(), true);
    // The marking entry stands between rearm and gear in both cases. Its kind follows the type's
    // short name, which is read anew on each call, since it changes after the box was made.
    EXPECT_EQ(Types(actions), (std::vector<int>{ATRearm, *shortName ? ATMarkEntity : ATMarkWeapon, ATGear}));
  }
  // The mission config is global, so the permission to mark is taken back before the last check
  // and for later tests.
  MissionConfig().Clear();

  // Far away: nothing.
  soldier->SetPosition(Vector3P(30, 0, 0));
  actions.Clear();
  supply.GetActions(box, actions, soldier->GetUnit(), true);
  EXPECT_TRUE(actions.Size() == 0);
}

TEST_F(VehicleSupplyTest, AReservedSupplierOffersNothingToOtherAIUnitsAndEverythingToThePlayer) {
  Ref<SupplyType> type = NewType();
  type->Fuel() = 100;
  Ref<Client> truck = Supplier(type);
  Ref<Client> a = Vehicle(3), b = Vehicle(3);
  // A tenth of the tank, so b has a clear need for fuel and the empty list can come just from the
  // reservation for a.
  b->SetFuel(10);
  truck->SetAllocated(a);
  AutoArray<UIAction> actions;
  truck->GetSupply()->GetActions(truck, actions, UnitOf(b), true);
  EXPECT_TRUE(actions.Size() == 0);
  // Nothing else changes between the two calls, so being the player is what opens the reserved
  // supplier.
  world.SetRealPlayer(UnitOf(b)->GetPerson());
  truck->GetSupply()->GetActions(truck, actions, UnitOf(b), true);
  EXPECT_EQ(Types(actions), (std::vector<int>{ATRefuel}));
}

TEST_F(VehicleSupplyTest, InTheSuppliersCargoTheGearEntryOpensNoWindow) {
  Ref<SupplyType> type = NewType();
  type->MaxWeapons() = 4;
  Ref<Client> truck = Supplier(type);
  Ref<Person> rider = Soldier(0);
  AIBrain *unit = rider->GetUnit();
  // Three links are needed: the unit knows its vehicle, is marked as cargo, and is entered in the
  // crew of the truck.
  unit->SetInVehicle(truck);
  unit->SetInCargo(true);
  truck->SetCrewBrains(unit, nullptr, nullptr);
  AutoArray<UIAction> actions;
  truck->GetSupply()->GetActions(truck, actions, unit, true);
  ASSERT_EQ(Types(actions), (std::vector<int>{ATGear}));
  EXPECT_FALSE(actions[0].showWindow);
  // The type of action itself asks for a window, so the false above was set for this one entry.
  EXPECT_TRUE(GetUIActionTypeDesc(ATGear).showWindow);
}

// ---- the title ----

TEST_F(VehicleSupplyTest, TheRepairTitleIsShownProlongedAndFinishedWhileThePlayerIsServed) {
  Ref<SupplyType> type = NewType();
  type->Repair() = 1000;
  // Repair runs at a tenth of the cost, 1 per second. A step of 0.1 s takes 0.1/10 = 0.01 off the
  // damage, so after two steps the client is still damaged and the title has a reason to stay.
  type->Cost() = 10;
  Ref<Client> truck = Supplier(type);
  Supply &supply = *truck->GetSupply();
  Ref<Client> client = Vehicle(3);
  client->SetDamage(0.5f);
  world.SetCameraOnObject(client);
  ASSERT_TRUE(supply.Start(client, new ActionBasic(ATRepair, truck)));
  supply.Simulate(truck, 0.1f);
  // This pointer is used for the rest of the repair. The later checks on it therefore also show
  // that the title is prolonged and not replaced.
  TitleEffect *title = world.GetTitleEffect();
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->GetName().Data(), "Repairing");
  // The config names the sound without an extension, and the name that is opened has .wss added.
  EXPECT_EQ(scene.opened, (std::vector<std::string>{"snd\\repair.wss"}));
  supply.Simulate(truck, 0.1f);
  EXPECT_EQ(title->GetProlongs(), 1);
  EXPECT_FLOAT_EQ(title->GetProlong(), 1);
  // Removes the need from outside, so the next step finds the service over and tells the title to
  // end.
  client->SetDamage(0);
  supply.Simulate(truck, 0.1f);
  EXPECT_FLOAT_EQ(title->GetProlong(), -1) << "the service ended";
  EXPECT_EQ(scene.opened.size(), 1u);

  // A title type other than 0 and 1 creates none.
  world.SetTitleEffect(nullptr);
  supply.ShowTitle("Refuel");
  EXPECT_EQ(world.GetTitleEffect(), nullptr);
}

// ---- the message ----

TEST_F(VehicleSupplyTest, TheMessageCarriesTheAmountsAndBothEntities) {
  const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTUpdateSupply);
  ASSERT_NE(format, nullptr);
  struct Item {
    const char *name;
    NetworkDataType type;
    int32_t error;
    float coef;
  };
  // The three amounts weigh their difference with 0.001, so 10 against 20 costs 0.01. The two
  // references cost 100 as soon as they differ.
  const Item items[] = {{"fuelCargo", NDTFloat, 2, 0.001f},   {"repairCargo", NDTFloat, 2, 0.001f},
                        {"ammoCargo", NDTFloat, 2, 0.001f},   {"supplying", NDTRef, 1, 100},
                        {"alloc", NDTRef, 1, 100}};
  ASSERT_EQ(format->Size(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(items[i].name);
    EXPECT_EQ((*format)[i].name, RString(items[i].name));
    EXPECT_EQ((*format)[i].type, items[i].type);
    EXPECT_EQ((*format)[i].errorType, items[i].error);
    EXPECT_FLOAT_EQ((*format)[i].errorCoef, items[i].coef);
  }

  Ref<SupplyType> type = NewType();
  type->Fuel() = 10;
  type->Repair() = 20;
  type->Ammo() = 30;
  Ref<Client> truck = Supplier(type);
  Ref<Client> a = Vehicle(3), b = Vehicle(4);
  // The entities travel as network ids and are turned back into objects by
  // RecordingNetwork::GetObject, so both need an id and a place in network.objects.
  a->SetNetworkId(NetworkId{2, 7});
  b->SetNetworkId(NetworkId{2, 8});
  network.objects = {a.GetRef(), b.GetRef()};
  truck->GetSupply()->Start(a, new ActionBasic(ATRefuel, truck));
  // The order matters: with b reserved first, the request for a would be refused.
  truck->GetSupply()->SetAllocated(b);

  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTUpdateSupply);
  // The same message serves both directions: true writes the supply of the truck into it, false
  // below reads it into the other one.
  NetworkMessageContext send(message.get(), format, NMCCreate, true);
  ASSERT_EQ(truck->GetSupply()->TransferMsg(send), TMOK);
  Ref<SupplyType> empty = NewType();
  // This supplier has none of the three amounts, so what it holds after the transfer must have
  // come from the message.
  empty->MaxWeapons() = 1;
  Ref<Client> other = Supplier(empty);
  NetworkMessageContext receive(message.get(), format, NMCCreate, false);
  ASSERT_EQ(other->GetSupply()->TransferMsg(receive), TMOK);
  Supply &received = *other->GetSupply();
  EXPECT_FLOAT_EQ(received.GetFuelCargo(), 10);
  EXPECT_FLOAT_EQ(received.GetRepairCargo(), 20);
  EXPECT_FLOAT_EQ(received.GetAmmoCargo(), 30);
  EXPECT_EQ(received.GetSupplying(), a.GetRef());
  EXPECT_EQ(received.GetAllocated(), b.GetRef());
  EXPECT_FLOAT_EQ(received.CalculateError(receive), 0);

  // Errors: 0.001 x |10 - 20|, + 100 for another reservation.
  auto *data = static_cast<NetworkMessageUpdateSupply *>(message.get());
  NetworkMessageUpdateSupply other20 = *data;
  other20.fuelCargo = 20;
  EXPECT_NEAR(data->CalculateError(other20), 0.01f, 1e-6f);
  // An empty id differs from b's {2, 8} and adds 100 to the 0.01 of the fuel, which is still 20 in
  // this copy.
  other20.alloc = NetworkId{};
  EXPECT_NEAR(data->CalculateError(other20), 100.01f, 1e-3f);
  // Now the message itself is changed, so that the store, still at 10, is measured against it. The
  // result must match the comparison between two messages.
  data->fuelCargo = 20;
  EXPECT_NEAR(received.CalculateError(receive), 0.01f, 1e-6f);
  data->alloc = NetworkId{};
  EXPECT_NEAR(received.CalculateError(receive), 100.01f, 1e-3f);

  // A received amount that is not a number is refused; the store keeps its.
  data->fuelCargo = std::numeric_limits<float>::quiet_NaN();
  data->repairCargo = std::numeric_limits<float>::infinity();
  // A valid amount next to two bad ones. It is taken over although the transfer answers
  // TMBadValue, so the refusal works for each amount and not for the message as a whole.
  data->ammoCargo = 5;
  EXPECT_EQ(received.TransferMsg(receive), TMBadValue);
  // Neither the NaN nor the 20 sent before it: the store still has the 10 of the first transfer.
  EXPECT_FLOAT_EQ(received.GetFuelCargo(), 10);
  EXPECT_FLOAT_EQ(received.GetRepairCargo(), 20);
  EXPECT_FLOAT_EQ(received.GetAmmoCargo(), 5);
}

// ---- the saved state ----

TEST_F(VehicleSupplyTest, TheSavedStateKeepsAmountsEntitiesAndTheRequestUnlessTheArchiveIsReduced) {
  Ref<SupplyType> type = NewType();
  type->Fuel() = 10;
  type->Repair() = 20;
  type->Ammo() = 30;
  Ref<Client> truck = Supplier(type);
  // Ids above 0 become object ids, which the archive writes as oid=5 and oid=6.
  Ref<Client> a = Vehicle(3, 5), b = Vehicle(4, 6);
  // Loading finds entities by their id among the world's vehicles, so both have to be there before
  // the text is read.
  world.Vehicles().Add(a.GetRef());
  world.Vehicles().Add(b.GetRef());
  Supply &supply = *truck->GetSupply();
  supply.Start(a, new ActionBasic(ATRefuel, truck));
  supply.SetAllocated(b);
  // Differs from the 10 of the type, so a loaded 7 can come just from the archive and not from the
  // start amount.
  supply.SetFuelCargo(7);

  const std::string text = testsupport::ArchiveSaveText(supply);
  for (const char *key : {"fuelCargo", "repairCargo", "ammoCargo", "Supplying", "Alloc", "action", "oid"})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
  Ref<Client> loaded = Supplier(type);
  loaded->GetSupply()->SetFuelCargo(0);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded->GetSupply()), LSOK) << text;
  EXPECT_FLOAT_EQ(loaded->GetSupply()->GetFuelCargo(), 7);
  EXPECT_FLOAT_EQ(loaded->GetSupply()->GetRepairCargo(), 20);
  EXPECT_EQ(loaded->GetSupply()->GetSupplying(), a.GetRef());
  EXPECT_EQ(loaded->GetSupply()->GetAllocated(), b.GetRef());
  ASSERT_NE(loaded->GetSupply()->GetAction(), nullptr);
  EXPECT_EQ(loaded->GetSupply()->GetAction()->GetType(), ATRefuel);

  // Version 0x10003: no entities and no request.
  const std::string reduced = testsupport::ArchiveSaveText(supply, 0x10003);
  for (const char *key : {"Supplying", "Alloc", "action"})
    EXPECT_EQ(reduced.find(key), std::string::npos) << key << "\n" << reduced;
  EXPECT_NE(reduced.find("fuelCargo"), std::string::npos);

  // An id that names no object, and a negative (map object) id that never
  // resolves, read null once the second pass is through.
  world.Vehicles().Clear();
  std::string negative = text;
  // The semicolon belongs to the search, so that an id such as 55 would not match. If the text is
  // missing, the assertion stops the test before replace gets an invalid position, which would
  // throw.
  const size_t at = negative.find("oid=5;");
  ASSERT_NE(at, std::string::npos) << text;
  negative.replace(at, 6, "oid=-5;");
  for (const std::string &saved : {text, negative}) {
    Ref<Client> stale = Supplier(type);
    // A reference that cannot be resolved is no load error: the load succeeds and the entity is
    // left null.
    ASSERT_EQ(testsupport::ArchiveLoadText(saved, *stale->GetSupply()), LSOK) << saved;
    EXPECT_EQ(stale->GetSupply()->GetSupplying(), nullptr);
    EXPECT_EQ(stale->GetSupply()->GetAllocated(), nullptr);
  }
}

} // namespace vehsupplytest

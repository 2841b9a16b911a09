// The network transfer of crewed vehicles, turrets and doors: message
// types and formats, the message-to-message and vehicle-to-message errors,
// the crewed vehicle's update from an owner copy to a remote copy, the
// turrets' creation, update and position update, and the door's checks.
// The fixture type has a driver, three cargo seats, fuel capacity 50 and
// turret T0 with the nested T00. Owner and remote persons share ids; the
// network double resolves ids to the remote side's objects.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/door.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportMessages.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/Vehicles/messageTransfer.hpp"

namespace transportnetworktest {

using messagetest::Send;
using messagetest::Receive;
using messagetest::ErrorOf;

// The text is a raw string, so the preprocessor leaves the KEYS words in it untouched. T0 sits at
// path {0} and T00 inside it at {0, 0}; the creation test relies on that nesting. Only T0 is a
// primary gunner. The three soldier places give seats 0 to 2, and the capacity of 50 is the
// ceiling the fuel test runs into.
const char *const NetConfig = R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; primaryObserver = 0; commanding = 0; };
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    transportSoldier = 3; fuelCapacity = 50;
    class Turrets { class T0 : Plain { primaryGunner = 1; class Turrets { class T00 : Plain {}; }; }; };
  };
};
)";

// Ids resolve to the objects registered on the receiving side.
class IdNetwork : public NetworkManager {
public:
  // Returns null for an id that was never registered. The tests use this on purpose: id 99 as a
  // fire target and id 77 as a turret's vehicle both name nothing.
  Object *GetObject(const NetworkId &id) const override {
    const auto found = objects.find({id.creator, id.id});
    return found == objects.end() ? nullptr : found->second;
  }
  // Nothing is sent; the path is copied into a plain vector so that a whole list of calls can be
  // compared at once, in the order they came.
  void CreateTurret(Object *vehicle, const AutoArray<int> &path, Turret *turret) override {
    std::vector<int> copy;
    for (int i = 0; i < path.Size(); ++i) copy.push_back(path[i]);
    created.push_back(copy);
  }
  // Keyed by creator and id. The pointers do not own anything: the fixture's vectors of references
  // keep the objects alive while a test runs.
  std::map<std::pair<int, int>, Object *> objects;
  std::vector<std::vector<int>> created;
};

// A vehicle whose position changes are recorded.
class NetVehicle : public Transport {
public:
  using Transport::Transport;
  // Writes the field directly, so a test can set the starting fuel without a limit being applied
  // or a fuel event being raised.
  void SetFuelValue(float fuel) { _fuel = fuel; }
};

// Builds both ends of a transfer in one process. A test makes an owner object and a remote object
// with the same id, turns the owner into a message with Send, applies it to the remote one with
// Receive, and then looks at the remote one.
class TransportNetworkTest : public crewtest::CrewedTypeTest {
protected:
  // The order matters: the world and the network double are installed first, and the config has to
  // be in use before the soldier and vehicle types are loaded from it.
  void SetUp() override {
    UseWorld(world);
    savedNetwork = NetworkManager::SetInstance(&network);
    UseCrew(NetConfig);
    soldier = typetest::LoadType<EntityAITypePlain>("Soldier");
    type = Make("Fixture");
  }
  // Links are undone before the objects go. The world lets go of player and camera, seats are
  // emptied while vehicles and persons still exist, and each person's brain is detached because
  // the brain was itself built on that person. The types go after their users, and the previous
  // network manager returns before the member double is destroyed.
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    world.SwitchCameraTo(nullptr, 0, false);
    for (Transport *vehicle : vehicles) {
      crewtest::EmptySeats(*vehicle);
    }
    vehicles.clear();
    for (Person *person : persons) person->SetBrain(nullptr);
    persons.clear();
    units.clear();
    type = nullptr;
    soldier = nullptr;
    NetworkManager::SetInstance(savedNetwork);
    crewtest::CrewedTypeTest::TearDown();
  }
  // Owner and remote copies get the same id, but only a remote one is entered in the network's
  // map, so both can exist together and a received id finds the remote object. Registering a
  // second remote object under an id replaces the first. The vector holds the reference that keeps
  // the returned pointer valid.
  NetVehicle *Vehicle(int id, bool remote) {
    Ref<NetVehicle> vehicle = new NetVehicle(type, nullptr, true);
    vehicle->SetNetworkId(NetworkId{2, id});
    if (remote) network.objects[{2, id}] = vehicle;
    vehicles.push_back(vehicle);
    return vehicle;
  }
  // A person with the id; with a unit unless asked otherwise; known to the
  // network on the remote side.
  Person *Man(int id, bool remote, bool unit = true) {
    Ref<Person> person = new Person(nullptr, soldier, CreateObjectId{});
    person->SetNetworkId(NetworkId{2, id});
    if (unit) {
      // The brain is built on the person and then set on him, so the two refer to each other until
      // the teardown cuts the link. A person made without a unit has no brain set, and the
      // seat-change tests use him to reach the other way of leaving a vehicle.
      Ref<AIUnit> brain = new AIUnit(person);
      person->SetBrain(brain);
      units.push_back(brain);
    }
    if (remote) network.objects[{2, id}] = person;
    persons.push_back(person);
    return person;
  }
  // An update as an empty owner vehicle sends it (with its weapons state).
  std::unique_ptr<NetworkMessage> Blank(int32_t type = 94) {
    // The parameter hides the member of the same name, hence this->type. The sender is never
    // registered with the network, and it has no crew, so a test that receives the message
    // unchanged also tells the remote vehicle that its seats are empty.
    Ref<NetVehicle> vehicle = new NetVehicle(this->type, nullptr, true);
    vehicles.push_back(vehicle);
    return Send(*vehicle, type, NMCUpdateGeneric);
  }
  // The cast is to a reference, so a message of another class throws instead of giving a null
  // pointer.
  static NetworkMessageUpdateTransport &AsUpdate(std::unique_ptr<NetworkMessage> &message) {
    return dynamic_cast<NetworkMessageUpdateTransport &>(*message);
  }
  // Replaces the handlers of the event by one script that stores its arguments in the mission
  // variable seen. The variable is deleted last, so Seen reports only what is raised after this
  // call.
  void Watch(Transport *vehicle, EntityEvent event) {
    vehicle->GetEventHandlers(event).Clear();
    vehicle->GetEventHandlers(event).Add(RString("seen = _this"));
    Forget();
  }
  void Forget() { world.GetMissionNamespace()->VarDelete("seen"); }
  // The state the last watched event raised: 1 true, 0 false, -1 none.
  int Seen() {
    // A missing variable means that no event came, which has to stay distinct from an event that
    // carried false. The state is the second element of the stored arguments.
    if (!entitytest::HasMissionGlobal(world, "seen")) return -1;
    return entitytest::MissionGlobal(world, "seen").GetArray()[1].GetBool() ? 1 : 0;
  }

  entitytest::WorldDouble world;
  IdNetwork network;
  Ref<EntityAITypePlain> soldier;
  Ref<crewtest::OpenTransportType> type;
  std::vector<Ref<NetVehicle>> vehicles;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;

private:
  NetworkManager *savedNetwork = nullptr;
};

// ---- types and formats ----

TEST_F(TransportNetworkTest, MessageTypesAndTheirDataClasses) {
  NetVehicle *vehicle = Vehicle(1, false);
  EXPECT_EQ(vehicle->GetNMType(NMCUpdateGeneric), 94);
  EXPECT_EQ(vehicle->GetNMType(NMCUpdateDamage), 121);
  Turret *turret = vehicle->GetTurrets()[0];
  EXPECT_EQ(turret->GetNMType(NMCCreate), 180);
  EXPECT_EQ(turret->GetNMType(NMCUpdateGeneric), 100);
  EXPECT_EQ(turret->GetNMType(NMCUpdatePosition), 191);
  // A turret has no damage message of its own, and -1 is the answer for a class of message that is
  // not supported.
  EXPECT_EQ(turret->GetNMType(NMCUpdateDamage), -1);
  // The temporary message lives until the comparison is done, so looking at its raw pointer here
  // is valid; the pointer must not be kept for later lines.
  EXPECT_NE(dynamic_cast<NetworkMessageUpdateTransport *>(CreateNetworkMessage(94).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdateTurret *>(CreateNetworkMessage(100).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessageCreateTurret *>(CreateNetworkMessage(180).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdatePositionTurret *>(CreateNetworkMessage(191).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdateDoor *>(CreateNetworkMessage(236).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdatePositionDoor *>(CreateNetworkMessage(237).get()), nullptr);
  // Defaults come from the formats.
  auto update = CreateNetworkMessage(94);
  EXPECT_EQ(AsUpdate(update).lock, 1);
  EXPECT_EQ(AsUpdate(update).respawnSide, 4);
  EXPECT_EQ(AsUpdate(update).respawnDelay, -1.0f);
  EXPECT_TRUE(dynamic_cast<NetworkMessageUpdatePositionTurret &>(*CreateNetworkMessage(191)).gunStabilized);
}

// One expected format item. The coefficient is the weight that a difference in this item adds to
// the error, as the error tests below work out in numbers.
struct ItemRow {
  const char *name;
  NetworkDataType type;
  NetworkCompressionType compression;
  int32_t errorType;
  float coef;
};

// Compares the items from index first onward with the rows. The total size must match exactly, so
// an item added at the end of a format fails here too. The two ASSERT checks guard the indexing
// that follows, but they leave only this helper; the calling test carries on.
void ExpectItems(int32_t messageType, int first, const std::vector<ItemRow> &rows) {
  const NetworkMessageFormat *format = GetNetworkMessageFormat(messageType);
  ASSERT_NE(format, nullptr);
  ASSERT_EQ(format->Size(), first + int(rows.size())) << messageType;
  for (size_t i = 0; i < rows.size(); ++i) {
    const NetworkFormatItem &item = (*format)[first + int(i)];
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(item.name.Data(), rows[i].name);
    EXPECT_EQ(item.type, rows[i].type);
    EXPECT_EQ(item.compression, rows[i].compression);
    EXPECT_EQ(item.errorType, rows[i].errorType);
    EXPECT_FLOAT_EQ(item.errorCoef, rows[i].coef);
    // An item without a bound member would have a name and a type but no field of the message
    // class behind it.
    EXPECT_TRUE(bool(item.member)) << "bound";
  }
}

TEST_F(TransportNetworkTest, FormatsListTheItemsInOrder) {
  // The start index is read from format 92, whose items come first, so a change in that format's
  // length does not shift the rows expected here.
  const int base = GetNetworkMessageFormat(92)->Size();
  ExpectItems(94, base,
              {{"driver", NDTRef, NCTNone, 1, 10000},
               {"driverLocked", NDTBool, NCTNone, 1, 100},
               {"effCommander", NDTRef, NCTNone, 1, 10000},
               {"manCargo", NDTRefArray, NCTNone, 4, 5000},
               {"cargoLocked", NDTBoolArray, NCTNone, 1, 50},
               {"comFireTarget", NDTRef, NCTNone, 1, 100},
               {"lock", NDTInteger, NCTDefault, 1, 100},
               {"driverHiddenWanted", NDTFloat, NCTFloat0To1, 1, 10},
               {"fuel", NDTFloat, NCTNone, 2, 0.1f},
               {"engineOff", NDTBool, NCTNone, 1, 100},
               {"manualFire", NDTBool, NCTNone, 1, 100},
               {"respawnSide", NDTInteger, NCTDefault, 1, 100},
               {"respawning", NDTBool, NCTNone, 1, 100},
               {"respawnFlying", NDTBool, NCTNone, 1, 100},
               {"respawnUnit", NDTRef, NCTNone, 1, 100},
               {"respawnDelay", NDTFloat, NCTNone, 1, 100},
               {"respawnCount", NDTInteger, NCTSmallUnsigned, 1, 100}});
  // The turret formats begin with four items that are not checked here; the rows start at index 4.
  const int object = 4;
  ExpectItems(180, object, {{"vehicle", NDTRef, NCTNone, 0, 0}, {"path", NDTIntArray, NCTSmallUnsigned, 0, 0}});
  ExpectItems(100, object,
              {{"gunner", NDTRef, NCTNone, 1, 10000},
               {"locked", NDTBool, NCTNone, 1, 100},
               {"crewHiddenWanted", NDTFloat, NCTFloat0To1, 1, 10},
               {"weapons", NDTObject, NCTNone, 2, 1}});
  // The weapons item is the fourth row, so it lies at object + 3. Its nested message type must be
  // the one whose message the error test puts into it.
  EXPECT_EQ((*GetNetworkMessageFormat(100))[object + 3].nestedType, 167);
  ExpectItems(191, object,
              {{"gunStabilized", NDTBool, NCTNone, 1, 100},
               {"yRotWanted", NDTFloat, NCTFloatMostlyAngle, 2, 10},
               {"xRotWanted", NDTFloat, NCTFloatMostlyAngle, 2, 10}});
  // The door's formats are the crewed vehicle's update and the entity's
  // position update.
  for (auto [door, same] : {std::pair{236, 94}, std::pair{237, 67}}) {
    const NetworkMessageFormat &a = *GetNetworkMessageFormat(door), &b = *GetNetworkMessageFormat(same);
    ASSERT_EQ(a.Size(), b.Size());
    for (int i = 0; i < a.Size(); ++i) {
      EXPECT_STREQ(a[i].name.Data(), b[i].name.Data());
      EXPECT_EQ(a[i].type, b[i].type);
      EXPECT_EQ(a[i].errorCoef, b[i].errorCoef);
    }
  }
}

// ---- errors ----

TEST_F(TransportNetworkTest, MessageToMessageErrors) {
  const auto base = CreateNetworkMessage(94);
  // Each case changes one thing in a message that otherwise equals the old one, so the result is
  // the weight of that single difference.
  struct Case {
    const char *what;
    void (*change)(NetworkMessageUpdateTransport &);
    float error;
  };
  // Error type 2 scales with the distance: fuel 10 against 15 gives 5 * 0.1 = 0.5. Type 1 charges
  // the full coefficient for any difference, so driverHiddenWanted off by 0.5 still costs 10. Type
  // 4 counts elements: ids 1, 7, 3 against 1, 2 have one that differs and one extra, so 2 * 5000 =
  // 10000.
  const Case cases[] = {
      {"fuel 10 against 15", [](NetworkMessageUpdateTransport &m) { m.fuel = 10; }, 0.5f},
      {"effCommander", [](NetworkMessageUpdateTransport &m) { m.effCommander = {2, 9}; }, 10000},
      {"lock", [](NetworkMessageUpdateTransport &m) { m.lock = 2; }, 100},
      {"manCargo 3 against 2, one differing",
       [](NetworkMessageUpdateTransport &m) {
         m.manCargo.Add(NetworkId{2, 1});
         m.manCargo.Add(NetworkId{2, 7});
         m.manCargo.Add(NetworkId{2, 3});
       },
       10000},
      {"cargoLocked length", [](NetworkMessageUpdateTransport &m) { m.cargoLocked.Add(false); }, 50},
      {"driverHiddenWanted", [](NetworkMessageUpdateTransport &m) { m.driverHiddenWanted = 0.5f; }, 10},
  };
  for (const Case &c : cases) {
    auto changed = CreateNetworkMessage(94), old = CreateNetworkMessage(94);
    AsUpdate(old).fuel = 15;
    AsUpdate(changed).fuel = 15;
    AsUpdate(old).manCargo.Add(NetworkId{2, 1});
    AsUpdate(old).manCargo.Add(NetworkId{2, 2});
    // The cargo case fills its array itself and must start from an empty one. The other cases copy
    // the old array, so the cargo adds nothing to their error.
    if (std::string(c.what) != "manCargo 3 against 2, one differing") AsUpdate(changed).manCargo = AsUpdate(old).manCargo;
    c.change(AsUpdate(changed));
    EXPECT_FLOAT_EQ(changed->CalculateError(*old), c.error) << c.what;
  }
  // The turret's update: a nested weapons message on one side only.
  auto a = CreateNetworkMessage(100), b = CreateNetworkMessage(100);
  // A weapons message present on one side cannot be compared item by item; the test expects a
  // fixed error of 100 and one logged line.
  dynamic_cast<NetworkMessageUpdateTurret &>(*a).weapons.message = CreateNetworkMessage(167);
  EXPECT_FLOAT_EQ(a->CalculateError(*b), 100.0f);
  EXPECT_EQ(Lines("Reference only at one message"), 1);
  // The turret's position update.
  auto p = CreateNetworkMessage(191), q = CreateNetworkMessage(191);
  EXPECT_EQ(p->CalculateError(*q), 0.0f);
  // Type 2 again: 0.5 * 10 = 5. The angle is put back to zero before the stabilized flag is
  // changed, so the 100 that follows comes from the flag alone.
  dynamic_cast<NetworkMessageUpdatePositionTurret &>(*p).yRotWanted = 0.5f;
  EXPECT_FLOAT_EQ(p->CalculateError(*q), 5.0f);
  dynamic_cast<NetworkMessageUpdatePositionTurret &>(*p).yRotWanted = 0.0f;
  dynamic_cast<NetworkMessageUpdatePositionTurret &>(*p).gunStabilized = false;
  EXPECT_FLOAT_EQ(p->CalculateError(*q), 100.0f);
  auto c1 = CreateNetworkMessage(180), c2 = CreateNetworkMessage(180);
  // The creation items have error type 0, so even paths of different length give no error.
  dynamic_cast<NetworkMessageCreateTurret &>(*c1).path.Add(3);
  EXPECT_EQ(c1->CalculateError(*c2), 0.0f);
}

TEST_F(TransportNetworkTest, VehicleToMessageErrors) {
  NetVehicle *vehicle = Vehicle(1, false);
  vehicle->SetFuelValue(10);
  // The message is made from the vehicle's present state, so the error starts at zero and each
  // later value belongs to the one thing changed. Each change is undone before the next.
  auto message = Send(*vehicle, 94, NMCUpdateGeneric);
  const float base = ErrorOf(*vehicle, *message, 94, NMCUpdateGeneric);
  EXPECT_EQ(base, 0.0f);
  vehicle->SetLock(LSLocked);
  // A lock change weighs at least 10000 here, far above the 100 it costs between two messages. The
  // vehicle computes its own error and does not simply follow the format's coefficients.
  EXPECT_GE(ErrorOf(*vehicle, *message, 94, NMCUpdateGeneric), 10000.0f);
  vehicle->SetLock(LSDefault);
  AsUpdate(message).driverHiddenWanted = 0.5f;
  // The vehicle's 1 against the message's 0.5 gives 0.5 * 10 = 5, in proportion to the distance,
  // where the message-to-message rule would charge the full 10.
  vehicle->SetDriverHiddenWanted(1);
  EXPECT_FLOAT_EQ(ErrorOf(*vehicle, *message, 94, NMCUpdateGeneric), 5.0f);
  vehicle->SetDriverHiddenWanted(0.5f);
  vehicle->SetFuelValue(20);
  // Fuel 20 against 10 gives 10 * 0.1 = 1.
  EXPECT_FLOAT_EQ(ErrorOf(*vehicle, *message, 94, NMCUpdateGeneric), 1.0f);
  vehicle->SetFuelValue(10);
  AsUpdate(message).effCommander = NetworkId{2, 40};
  EXPECT_EQ(ErrorOf(*vehicle, *message, 94, NMCUpdateGeneric), 0.0f) << "effCommander does not count";
  // A message of another class in the update context.
  auto other = CreateNetworkMessage(92);
  ErrorOf(*vehicle, *other, 92, NMCUpdateGeneric);
  EXPECT_EQ(Lines("dynamic_cast<NetworkMessageUpdateTransport *>(ctx.GetNetworkMessage())"), 1);
  EXPECT_NE(Receive(*vehicle, *other, 92, NMCUpdateGeneric), 0) << "the transfer stops";
}

// ---- the vehicle's transfer ----

TEST_F(TransportNetworkTest, TheRemoteCopyTakesTheOwnersCrewLocksFuelAndRespawnState) {
  NetVehicle *owner = Vehicle(1, false);
  // Both vehicles have id 1, but the map knows only this one. The same holds for persons 10 to 12:
  // the message carries ids, and the remote seats must end up with the remote persons.
  NetVehicle *remote = Vehicle(1, true);
  owner->SetDriver(Man(10, false));
  owner->SetCargoMan(0, Man(11, false));
  // Seat 1 stays empty and is the one that gets locked below, so the test would notice persons or
  // locks landing on a neighbouring seat.
  owner->SetCargoMan(2, Man(12, false));
  Person *a = Man(10, true), *b = Man(11, true), *c = Man(12, true);
  owner->SetCargoLocked(1, true);
  owner->SetFuelValue(20);
  owner->SetEngineOff(false);
  owner->SetLock(LSLocked);
  owner->respawnSide = 1;
  owner->respawnDelay = 7.5f;
  owner->respawnCount = 3;
  owner->respawning = true;
  // The remote vehicle already has the owner's fuel, so the update changes the engine state
  // without a change of fuel beside it.
  remote->SetFuelValue(20);
  Watch(remote, EEEngine);
  auto message = Send(*owner, 94, NMCUpdateGeneric);
  EXPECT_EQ(Receive(*remote, *message, 94, NMCUpdateGeneric), 0);
  EXPECT_EQ(remote->GetDriver(), a);
  EXPECT_EQ(remote->GetCargoMan(0), b);
  EXPECT_EQ(remote->GetCargoMan(1), nullptr);
  EXPECT_EQ(remote->GetCargoMan(2), c);
  EXPECT_FALSE(remote->GetManCargo()[0].locked);
  EXPECT_TRUE(remote->GetManCargo()[1].locked);
  EXPECT_EQ(remote->GetLock(), LSLocked);
  EXPECT_EQ(remote->GetFuel(), 20.0f);
  EXPECT_EQ(remote->respawnSide, 1);
  EXPECT_EQ(remote->respawnDelay, 7.5f);
  EXPECT_EQ(remote->respawnCount, 3);
  EXPECT_TRUE(remote->respawning);
  EXPECT_FALSE(remote->IsEngineOff());
  EXPECT_EQ(Seen(), 1) << "the engine started";
  // Sitting in a seat is not enough: the driver's unit must also have the vehicle assigned and be
  // ordered in, and the riders' units must have theirs assigned, or the remote AI state would
  // disagree with the seats.
  EXPECT_EQ(a->GetBrain()->GetVehicleAssigned(), remote);
  EXPECT_TRUE(a->GetBrain()->IsGetInOrdered());
  for (Person *rider : {b, c}) {
    EXPECT_EQ(rider->GetBrain()->GetVehicleAssigned(), remote);
    EXPECT_EQ(rider->GetBrain()->GetState(), 6);
  }
  // The error of the updated copy against the same message is zero, so nothing the vehicle counts
  // in its error was left unapplied.
  EXPECT_EQ(ErrorOf(*remote, *message, 94, NMCUpdateGeneric), 0.0f) << "nothing left to send";
}

TEST_F(TransportNetworkTest, AShortCargoArrayEmptiesAndUnlocksTheSeatsBeyondIt) {
  NetVehicle *remote = Vehicle(1, true);
  Person *b = Man(11, true, false), *c = Man(12, true, false);
  remote->SetCargoMan(0, Man(10, true, false));
  remote->SetCargoMan(1, b);
  remote->SetCargoMan(2, c);
  remote->SetCargoLocked(1, true);
  remote->SetCargoLocked(2, true);
  auto message = Blank();
  // The blank message brought its own arrays, so both are replaced before one entry is added. With
  // three seats and one entry, seats 1 and 2 lie beyond the data and must be cleared rather than
  // keep their old rider and lock.
  AsUpdate(message).manCargo = AutoArray<NetworkId>();
  AsUpdate(message).cargoLocked = AutoArray<bool>();
  AsUpdate(message).manCargo.Add(NetworkId{2, 10});
  AsUpdate(message).cargoLocked.Add(false);
  AsUpdate(message).fuel = 0;
  EXPECT_EQ(Receive(*remote, *message, 94, NMCUpdateGeneric), 0);
  EXPECT_NE(remote->GetCargoMan(0), nullptr);
  for (int seat : {1, 2}) {
    EXPECT_EQ(remote->GetCargoMan(seat), nullptr) << seat;
    EXPECT_FALSE(remote->GetManCargo()[seat].locked) << seat;
  }
  EXPECT_FALSE(remote->IsInVehicle(b));
}

TEST_F(TransportNetworkTest, AReceivedDriverFromTheCargoMovesSeatsAndTheOldDriverLeaves) {
  NetVehicle *remote = Vehicle(1, true);
  Person *old = Man(20, true, false);
  Person *rider = Man(21, true);
  remote->SetDriver(old);
  remote->SetCargoMan(1, rider);
  // Placing the rider with SetCargoMan is followed by setting the unit's own cargo flag, so that
  // seat and unit agree before the update arrives.
  rider->GetBrain()->SetInCargo(true);
  auto message = Blank();
  AsUpdate(message).driver = NetworkId{2, 21};
  EXPECT_EQ(Receive(*remote, *message, 94, NMCUpdateGeneric), 0);
  EXPECT_EQ(remote->GetDriver(), rider);
  EXPECT_FALSE(remote->IsInVehicle(old)) << "the swapped driver left the cargo seat";
  // The rider changes seats inside the vehicle. Leaving and entering again would have left a
  // get-out record on his unit.
  EXPECT_TRUE(rider->GetBrain()->GetOutRecords().Size() == 0) << "no get-out";

  // An old driver with a unit leaves by its own get-out.
  NetVehicle *second = Vehicle(2, true);
  Person *withUnit = Man(22, true);
  second->SetDriver(withUnit);
  // The same message is used again with an empty driver id, so the second vehicle loses its driver
  // without a successor. His unit must record exactly one get-out, with events, unlike the person
  // without a unit above.
  AsUpdate(message).driver = NetworkId{};
  Receive(*second, *message, 94, NMCUpdateGeneric);
  ASSERT_EQ(withUnit->GetBrain()->GetOutRecords().Size(), 1);
  EXPECT_EQ(withUnit->GetBrain()->GetOutRecords()[0].kind, AIBrain::GetOutRecord::Process);
  EXPECT_TRUE(withUnit->GetBrain()->GetOutRecords()[0].events);
}

TEST_F(TransportNetworkTest, ThePlayerReceivedAsDriverTakesTheCamera) {
  NetVehicle *remote = Vehicle(1, true);
  Person *player = Man(30, true);
  world.SetRealPlayer(player);
  auto message = Blank();
  AsUpdate(message).driver = NetworkId{2, 30};
  Receive(*remote, *message, 94, NMCUpdateGeneric);
  // The camera follows to the vehicle and not to the person, because the player now sits in it.
  EXPECT_EQ(world.GetCameraOn(), remote);
}

TEST_F(TransportNetworkTest, FuelEventsAndRefusedFuel) {
  NetVehicle *remote = Vehicle(1, true);
  struct Case {
    // Seen is 1 when fuel arrives in an empty tank, 0 when the tank runs dry and -1 when no event
    // is expected. Code only tells success from failure.
    float before, received, stored;
    int seen, code;
  };
  // The event marks crossing the empty state, so 0.5 to 0.3 raises none. A received 80 is stored
  // as the capacity 50, and -4 is stored as 0 and counts as running dry. NaN and infinity are
  // refused: the transfer fails and the old 0.5 stays.
  const Case cases[] = {
      {0.5f, 0.0f, 0.0f, 0, 0},
      {0.5f, 0.3f, 0.3f, -1, 0},
      {0.0f, 80.0f, 50.0f, 1, 0},
      {0.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f, -1, 1},
      {0.5f, std::numeric_limits<float>::infinity(), 0.5f, -1, 1},
      {0.5f, -4.0f, 0.0f, 0, 0},
  };
  for (const Case &c : cases) {
    remote->SetFuelValue(c.before);
    Watch(remote, EEFuel);
    auto message = Blank();
    AsUpdate(message).fuel = c.received;
    // The engine state is copied from the receiver, so the update does not also switch the engine
    // while fuel is being tested.
    AsUpdate(message).engineOff = remote->IsEngineOff();
    const int32_t code = Receive(*remote, *message, 94, NMCUpdateGeneric);
    EXPECT_EQ(code != 0, c.code != 0) << c.received;
    EXPECT_EQ(remote->GetFuel(), c.stored) << c.received;
    EXPECT_EQ(Seen(), c.seen) << c.received;
  }
  // A lock outside the lock states keeps the old one.
  remote->SetLock(LSLocked);
  auto message = Blank();
  AsUpdate(message).lock = 7;
  Receive(*remote, *message, 94, NMCUpdateGeneric);
  EXPECT_EQ(remote->GetLock(), LSLocked);
}

TEST_F(TransportNetworkTest, AFireTargetTakesOrAddsTheCommandersRecord) {
  NetVehicle *remote = Vehicle(1, true);
  Person *driver = Man(10, true);
  Ref<AIGroup> group = new AIGroup();
  // The driver's unit joins a group before he gets in; he is the crew from which the vehicle's
  // commander comes.
  group->AddUnit(driver->GetBrain());
  remote->GetInDriver(driver, false);
  NetVehicle *aim = Vehicle(50, true);
  auto message = Blank();
  // The message must name the driver again. A blank driver would empty the seat in the same
  // update, and there would be no commander to hold the target.
  AsUpdate(message).driver = NetworkId{2, 10};
  AsUpdate(message).comFireTarget = NetworkId{2, 50};
  Receive(*remote, *message, 94, NMCUpdateGeneric);
  AIBrain *commander = remote->GetCommanderBrain();
  ASSERT_NE(commander, nullptr);
  Target *record = commander->FindTarget(aim);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(remote->GetCommanderFire()._fireTarget.GetLink(), record);
  // Receiving the same target a second time must find the existing record and not add another, so
  // the pointer stays the same.
  Receive(*remote, *message, 94, NMCUpdateGeneric);
  EXPECT_EQ(commander->FindTarget(aim), record) << "the record is taken again";
  // An id naming nothing clears the target.
  AsUpdate(message).comFireTarget = NetworkId{2, 99};
  Receive(*remote, *message, 94, NMCUpdateGeneric);
  EXPECT_EQ(remote->GetCommanderFire()._fireTarget.GetLink(), nullptr);
  // The local reference to the group ends with the test, before the teardown runs, so the driver
  // leaves the seat and his unit leaves the group here.
  remote->SetDriver(nullptr);
  group->RemoveUnit(driver->GetBrain());
}

// ---- turrets ----

TEST_F(TransportNetworkTest, TurretsAreCreatedByTheirPaths) {
  NetVehicle *owner = Vehicle(1, false);
  owner->CreateNetworkTurrets();
  // The outer turret is announced before the one nested in it.
  EXPECT_EQ(network.created, (std::vector<std::vector<int>>{{0}, {0, 0}}));
  NetVehicle *remote = Vehicle(1, true);
  struct Case {
    NetworkId vehicle;
    std::vector<int> path;
    bool found;
  };
  // Twenty levels, far deeper than the two that the type has, so following the path must stop
  // where the turrets end.
  std::vector<int> deep(20, 0);
  // The failing cases are a vehicle id that names nothing, an empty path, an index beyond the
  // turrets, a negative index at the second level and the overlong path. Each must give null
  // rather than a neighbouring or outer turret.
  const Case cases[] = {{{2, 1}, {0, 0}, true}, {{2, 1}, {0}, true},      {{2, 77}, {0}, false},
                        {{2, 1}, {}, false},    {{2, 1}, {5}, false},     {{2, 1}, {0, -1}, false},
                        {{2, 1}, deep, false}};
  for (const Case &c : cases) {
    auto message = CreateNetworkMessage(180);
    auto &create = dynamic_cast<NetworkMessageCreateTurret &>(*message);
    create.vehicle = c.vehicle;
    for (int i : c.path) create.path.Add(i);
    create.objectCreator = 3;
    create.objectId = 44;
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(180), NMCCreate, false);
    // The turret is not built anew: the vehicle already has its turrets from its type, and the
    // message finds one by path and gives it the network id. The checks below compare it with the
    // vehicle's own pointer.
    Turret *turret = Turret::CreateFromMessage(context);
    EXPECT_EQ(turret != nullptr, c.found) << c.path.size();
    if (!turret) continue;
    Turret *top = remote->GetTurrets()[0];
    // A path of two steps leads to T00, a path of one step to T0.
    Turret *expected = c.path.size() == 2 ? top->GetTurrets()[0].GetRef() : top;
    EXPECT_EQ(turret, expected);
    EXPECT_EQ(turret->GetNetworkId(), (NetworkId{3, 44}));
    // A turret reached through a message belongs to another machine, so it must not count as local
    // afterwards.
    EXPECT_FALSE(turret->IsLocal());
  }
  EXPECT_GE(Lines("Empty turret path"), 1);
}

TEST_F(TransportNetworkTest, TurretPositionsRoundTripAndNonFiniteAnglesAreRefused) {
  NetVehicle *owner = Vehicle(1, false), *remote = Vehicle(1, true);
  Turret *from = owner->GetTurrets()[0], *to = remote->GetTurrets()[0];
  // Both angles are exact binary fractions, so the values after the transfer can be compared for
  // equality.
  from->_yRotWanted = 0.25f;
  from->_xRotWanted = -0.125f;
  auto message = Send(*from, 191, NMCUpdatePosition);
  const bool stabilized = from->IsGunStabilized();
  EXPECT_EQ(Receive(*to, *message, 191, NMCUpdatePosition), 0);
  EXPECT_EQ(to->_yRotWanted, 0.25f);
  EXPECT_EQ(to->_xRotWanted, -0.125f);
  EXPECT_EQ(to->IsGunStabilized(), stabilized);
  EXPECT_EQ(ErrorOf(*to, *message, 191, NMCUpdatePosition), 0.0f);
  auto &position = dynamic_cast<NetworkMessageUpdatePositionTurret &>(*message);
  // Only one angle is bad, while the other angle and the flag hold valid new values. Neither may
  // be applied, so the values must be checked before the first one is written.
  position.xRotWanted = std::numeric_limits<float>::quiet_NaN();
  position.yRotWanted = 1.0f;
  position.gunStabilized = !stabilized;
  EXPECT_NE(Receive(*to, *message, 191, NMCUpdatePosition), 0);
  EXPECT_EQ(to->_yRotWanted, 0.25f) << "nothing changed";
  EXPECT_EQ(to->IsGunStabilized(), stabilized);
  // The wrong class stops the transfer.
  auto wrong = CreateNetworkMessage(100);
  EXPECT_NE(Receive(*to, *wrong, 100, NMCUpdatePosition), 0);
  EXPECT_EQ(Lines("dynamic_cast<NetworkMessageUpdatePositionTurret *>(ctx.GetNetworkMessage())"), 1);
}

TEST_F(TransportNetworkTest, TurretGunnerChanges) {
  NetVehicle *remote = Vehicle(1, true);
  Turret *t0 = remote->GetTurrets()[0];
  Person *rider = Man(40, true);
  remote->SetCargoMan(0, rider);
  rider->GetBrain()->SetInCargo(true);
  // The turret's own state is the starting point, so the fields the test does not set match what
  // the turret already has.
  auto message = Send(*t0, 100, NMCUpdateGeneric);
  auto &update = dynamic_cast<NetworkMessageUpdateTurret &>(*message);
  update.gunner = NetworkId{2, 40};
  update.locked = true;
  EXPECT_EQ(Receive(*t0, *message, 100, NMCUpdateGeneric), 0);
  EXPECT_EQ(t0->GetGunner(), rider) << "moved from the cargo";
  EXPECT_EQ(remote->GetCargoMan(0), nullptr);
  EXPECT_TRUE(t0->IsLocked());
  // As with the driver, moving from the cargo to the turret is a change of seat and leaves no
  // get-out record.
  EXPECT_EQ(rider->GetBrain()->GetOutRecords().Size(), 0);

  // To nobody: the old gunner (without a unit) gets out.
  Turret *t00 = t0->GetTurrets()[0];
  Person *plain = Man(41, true, false);
  t00->SetGunner(plain);
  // The message made from T0 is reused for the nested turret; the receiver is chosen by the call,
  // not by the message.
  update.gunner = NetworkId{};
  Receive(*t00, *message, 100, NMCUpdateGeneric);
  EXPECT_EQ(t00->GetGunner(), nullptr);
  EXPECT_FALSE(remote->IsInVehicle(plain));

  // A new AI gunner is assigned and ordered in; the player takes the camera.
  Person *player = Man(42, true);
  world.SetRealPlayer(player);
  update.gunner = NetworkId{2, 42};
  Receive(*t00, *message, 100, NMCUpdateGeneric);
  EXPECT_EQ(t00->GetGunner(), player);
  EXPECT_EQ(player->GetBrain()->GetVehicleAssigned(), remote);
  EXPECT_TRUE(player->GetBrain()->IsGetInOrdered());
  EXPECT_EQ(world.GetCameraOn(), remote);
}

// ---- doors ----

TEST_F(TransportNetworkTest, TheDoorChecksItsOwnMessageClasses) {
  // The door type is loaded from the same config class as the crewed vehicle, so no separate door
  // class is needed in the config.
  Ref<DoorType> doorType = new DoorType(*(Pars() >> "CfgVehicles") >> "Fixture");
  doorType->Load(*(Pars() >> "CfgVehicles") >> "Fixture", "");
  Ref<Door> door = new Door(doorType, nullptr, true);
  auto own = Send(*door, 236, NMCUpdateGeneric);
  EXPECT_EQ(Receive(*door, *own, 236, NMCUpdateGeneric), 0);
  auto vehicleUpdate = Blank();
  // The formats of 94 and 236 hold the same items, so the data alone would fit. The door refuses
  // it by the class of the message.
  EXPECT_NE(Receive(*door, *vehicleUpdate, 94, NMCUpdateGeneric), 0);
  EXPECT_EQ(Lines("dynamic_cast<NetworkMessageUpdateDoor *>(ctx.GetNetworkMessage())"), 1);
  auto position = CreateNetworkMessage(67);
  EXPECT_NE(Receive(*door, *position, 67, NMCUpdatePosition), 0);
  EXPECT_EQ(Lines("dynamic_cast<NetworkMessageUpdatePositionDoor *>(ctx.GetNetworkMessage())"), 1);
  auto doorPosition = Send(*door, 237, NMCUpdatePosition);
  EXPECT_EQ(Receive(*door, *doorPosition, 237, NMCUpdatePosition), 0);
  // A failing crewed vehicle part is returned as it is.
  auto update = Send(*door, 236, NMCUpdateGeneric);
  dynamic_cast<NetworkMessageUpdateDoor &>(*update).fuel = std::numeric_limits<float>::quiet_NaN();
  // The door passes on the exact code of the crewed vehicle's update, so a bad fuel value stays
  // distinguishable from a message of the wrong class.
  EXPECT_EQ(Receive(*door, *update, 236, NMCUpdateGeneric), int32_t(TMBadValue));
}

} // namespace transportnetworktest

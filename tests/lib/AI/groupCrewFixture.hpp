#pragma once
// A west group of a leader L and units A-D on foot, with crewed vehicle
// types (a tank with commander, gunner and driver; a car with driver and
// gunner; a truck with a driver and two cargo seats), supply types (fuel
// truck, fuel station, repair and ammunition trucks, a medic, an ambulance,
// a field hospital) and a centre whose database and exposure the tests fill.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace grouptest {

inline std::string GroupCrewConfig() {
  return R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; commanding = 0; };
class CfgVehicles {
  CREWMAN_CLASSES;
  class Medic : Person { attendant = 1; };
  class Static { scope = 0; AI_TYPE_KEYS; };
  class FuelStation : Static { transportFuel = 1000; };
  class FieldHospital : Static { attendant = 1; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Tank : Vehicle {
    transportSoldier = 0; cost = 200;
    class Turrets { class T0 : Plain { primaryGunner = 1; }; class T1 : Plain { primaryObserver = 1; }; };
  };
  class Car : Vehicle { transportSoldier = 0; cost = 50; class Turrets { class T0 : Plain { primaryGunner = 1; }; }; };
  class Truck : Vehicle { transportSoldier = 2; cost = 20; fuelCapacity = 100; };
  class FuelTruck : Truck { transportFuel = 1000; };
  class RepairTruck : Truck { transportRepair = 1000; };
  class AmmoTruck : Truck { transportAmmo = 1000; };
  class Ambulance : Truck { attendant = 1; };
  class Plane : Vehicle { transportSoldier = 0; precision = 10; };
  EXTRA_VEHICLES;
};
)";
}

// A centre whose exposure the tests set per position.
class ExposureCenter : public AICenter {
public:
  using AICenter::AICenter;
  float GetExposureAt(const Vector3P &position) const override {
    for (const auto &[at, value] : exposures)
      if (at.DistanceXZ2(position) < 1.0f) return value;
    return 0.0f;
  }
  std::vector<std::pair<Vector3P, float>> exposures;
};

// A person whose walking the tests set.
class GroupCrewPerson : public Person {
public:
  using Person::Person;
  bool CanWalk() const override { return walks; }
  bool walks = true;
};

class GroupCrewTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    UseWorld(world, 100000);
    std::string config = GroupCrewConfig() + ExtraConfig();
    config.replace(config.find("EXTRA_VEHICLES;"), 15, ExtraVehicles());
    UseCrew(config);
    world.SetStaticType(VehicleTypes().New("Static"));
    crewman = typetest::LoadType<EntityAITypePlain>("Crewman");
    center = new ExposureCenter(TWest);
    world.SetCenter(TWest, center);
    center->SetCommandRadio(new RadioChannel(RadioChannel::KindCommand, ParamEntryPtr()));
    group = new AIGroup(true);
    EXPECT_TRUE(center->AddGroup(group));
    L = NewUnit("L", Vector3P(0, 0, 0));
    A = NewUnit("A", Vector3P(2, 0, 0));
    B = NewUnit("B", Vector3P(4, 0, 0));
    C = NewUnit("C", Vector3P(6, 0, 0));
    D = NewUnit("D", Vector3P(8, 0, 0));
    group->SetLeader(L);
  }
  void TearDown() override {
    ClearRadio();
    for (Transport *vehicle : vehicles) crewtest::EmptySeats(*vehicle);
    vehicles.clear();
    supplies.clear();
    for (const Ref<AIUnit> &unit : units) unit->UnassignVehicle();
    world.SetCenter(TWest, nullptr);
    group = nullptr;
    center = nullptr;
    units.clear();
    persons.clear();
    crewman = nullptr;
    types.clear();
    world.SetStaticType(nullptr);
    crewtest::CrewedTypeTest::TearDown();
  }

  // Classes a test suite adds beside the crew classes.
  virtual std::string ExtraConfig() const { return std::string(); }
  // Classes a test suite adds to CfgVehicles.
  virtual std::string ExtraVehicles() const { return std::string(); }

  AIUnit *NewUnit(const char *name, const Vector3P &at, const char *typeName = nullptr) {
    Ref<GroupCrewPerson> person =
        new GroupCrewPerson(nullptr, typeName ? PlainType(typeName) : crewman.GetRef(), CreateObjectId{});
    person->Move(at);
    person->SetSide(TWest);
    persons.push_back(person);
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    unit->SetDebugName(name);
    unit->SetSide(TWest);
    units.push_back(unit);
    group->AddUnit(unit);
    return unit;
  }
  EntityAIType *PlainType(const char *name) {
    types.push_back(typetest::LoadType<EntityAITypePlain>(name));
    return types.back();
  }
  Transport *NewVehicle(const char *typeName, const Vector3P &at = Vector3P(0, 0, 10)) {
    Ref<crewtest::OpenTransportType> type = typetest::LoadType<crewtest::OpenTransportType>(typeName);
    types.push_back(type.GetRef());
    vehicles.push_back(new Transport(type, nullptr, true));
    vehicles.back()->Move(at);
    return vehicles.back();
  }
  // A record of the centre's database for the entity, at its position.
  void Know(EntityAI *entity, int side = TWest) {
    AITargetInfo &info = center->Targets().Access(center->Targets().Size());
    info.idExact = SoftLink<Object>(entity);
    info.side = side;
    info.type = const_cast<EntityAIType *>(entity->GetAIType());
    info.position = entity->GetPosition();
  }
  // A vehicle of the type at the position, known to the centre.
  Transport *Source(const char *typeName, const Vector3P &at, int side = TWest) {
    Transport *source = NewVehicle(typeName, at);
    Know(source, side);
    return source;
  }
  // A building of the type at the position, known to the centre.
  EntityAI *Building(const char *typeName, const Vector3P &at) {
    supplies.push_back(new EntityAIFull(nullptr, PlainType(typeName), CreateObjectId{}));
    supplies.back()->Move(at);
    Know(supplies.back());
    return supplies.back();
  }
  // The commands of the kind spoken on the channel, in order.
  static std::vector<const RadioMessageCommand *> Sent(RadioChannel &channel, int message) {
    std::vector<const RadioMessageCommand *> list;
    for (int i = 0; i < channel.GetQueued().Size(); ++i) {
      const auto *order = dynamic_cast<const RadioMessageCommand *>(channel.GetQueued()[i].GetRef());
      if (order && order->GetCommand()._message == message) list.push_back(order);
    }
    return list;
  }
  std::vector<const RadioMessageCommand *> Sent(int message) { return Sent(*group->GetOrderChannel(), message); }
  static std::vector<AIUnit *> To(const RadioMessageCommand *order) {
    std::vector<AIUnit *> list;
    for (int i = 0; i < order->GetRecipients().Size(); ++i) list.push_back(order->GetRecipients()[i].GetLink());
    return list;
  }
  void ClearRadio() {
    group->GetOrderChannel()->CancelAll(nullptr);
    center->GetCommandRadio()->CancelAll(nullptr);
  }

  World world;
  Ref<EntityAIType> crewman;
  Ref<ExposureCenter> center;
  Ref<AIGroup> group;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<GroupCrewPerson>> persons;
  std::vector<Ref<EntityAIType>> types;
  std::vector<Ref<Transport>> vehicles;
  std::vector<Ref<EntityAI>> supplies;
  AIUnit *L = nullptr, *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
};

} // namespace grouptest

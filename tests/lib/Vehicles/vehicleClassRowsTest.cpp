// The crewed vehicles' simulations in the type factory and the entity
// creator: a configured class of each is made as its own type class, and
// the creator makes the vehicle of that type on its model, empty.
#include <gtest/gtest.h>

#include <string>

#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/AirVehicles/parachute.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/GroundVehicles/motorcycle.hpp"
#include "lib/GroundVehicles/motorcycleType.hpp"
#include "lib/GroundVehicles/ship.hpp"
#include "lib/GroundVehicles/shipType.hpp"
#include "lib/GroundVehicles/tankControl.hpp"
#include "lib/GroundVehicles/tankType.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace {

class VehicleClassRowsTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    scope.dir.Write("data/hull.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(2, 1, false),
                                                                    boxmodels::Box(2, 1e13f),
                                                                    crewtest::CrewMemoryLevel()}));
    std::string classes = "class CfgVehicles {\n";
    for (const char *simulation : {"car", "tank", "motorcycle", "ship", "helicopter", "parachute", "airplane", "zsu"})
      classes += std::string("  class Hull_") + simulation + " { scope = 2; simulation = \"" + simulation +
                 "\"; model = \"data\\hull.p3d\"; VEHICLE_KEYS; };\n";
    classes += "  class Hidden_car { scope = 0; simulation = \"car\"; VEHICLE_KEYS; };\n};\n";
    UseCrew(classes);
  }
};

// The class's type is a Type, and the vehicle made of it a Vehicle on that
// type, with nobody in the driver's seat.
template <class Type, class Vehicle> void ExpectTypeAndVehicle(const char *name) {
  SCOPED_TRACE(name);
  Ref<EntityType> type = VehicleTypes().New(name);
  ASSERT_TRUE(type.NotNull());
  EXPECT_NE(dynamic_cast<Type *>(type.GetRef()), nullptr);
  EXPECT_GT(type->GetScope(), 0);
  Ref<Entity> vehicle = NewVehicle(name);
  ASSERT_TRUE(vehicle.NotNull());
  EXPECT_NE(dynamic_cast<Vehicle *>(vehicle.GetRef()), nullptr);
  EXPECT_EQ(vehicle->GetType(), type.GetRef());
  EXPECT_EQ(vehicle->GetObjectType(), Object::TypeVehicle);
  auto *transport = dynamic_cast<Transport *>(vehicle.GetRef());
  ASSERT_NE(transport, nullptr);
  EXPECT_EQ(transport->GetDriver(), nullptr);
}

TEST_F(VehicleClassRowsTest, EachCrewedSimulationMakesItsTypeAndItsVehicle) {
  ExpectTypeAndVehicle<CarType, Car>("Hull_car");
  ExpectTypeAndVehicle<TankType, TankWithAI>("Hull_tank");
  ExpectTypeAndVehicle<MotorcycleType, Motorcycle>("Hull_motorcycle");
  ExpectTypeAndVehicle<ShipType, ShipWithAI>("Hull_ship");
  ExpectTypeAndVehicle<HelicopterType, HelicopterAuto>("Hull_helicopter");
  ExpectTypeAndVehicle<ParachuteType, ParachuteAuto>("Hull_parachute");
  ExpectTypeAndVehicle<AirplaneType, AirplaneAuto>("Hull_airplane");
}

TEST_F(VehicleClassRowsTest, AbstractClassesAndTheUnboundSimulationStayUninstanced) {
  // A private class of a crewed simulation, and the simulation no vehicle
  // class takes, give the plain AI type, which makes no vehicle.
  for (const char *name : {"Hidden_car", "Hull_zsu"}) {
    SCOPED_TRACE(name);
    Ref<EntityType> type = VehicleTypes().New(name);
    ASSERT_TRUE(type.NotNull());
    EXPECT_EQ(dynamic_cast<TransportType *>(type.GetRef()), nullptr);
    EXPECT_LE(type->GetScope(), 0);
    EXPECT_TRUE(NewVehicle(type).IsNull());
  }
}

} // namespace

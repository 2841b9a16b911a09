#pragma once
// Tracked vehicle types as the tests build them: the configuration classes
// of a plain tracked vehicle, and a fixture that loads tank types of them
// with the globals a tank's step reads in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/GroundVehicles/tankType.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace tanktest {

// The hull, the engine and the two tracks as hit points of one armour each.
inline constexpr const char *TrackHitPoints = R"(
    class HitPoints {
      class HitHull { armor = 1; material = -1; name = ""; passThrough = 1; };
      class HitEngine { armor = 1; material = -1; name = ""; passThrough = 1; };
      class HitLTrack { armor = 1; material = -1; name = ""; passThrough = 1; };
      class HitRTrack { armor = 1; material = -1; name = ""; passThrough = 1; };
    };)";

// Two classes of CfgVehicles: TrackedBase with every key a tank type reads
// (no effects, no offsets) and the hit points given, and Tracked of it, at
// 60 km/h on 100 units of fuel with a reverse, a neutral and two forward
// gears.
inline std::string TrackedClasses(const char *hitPoints = "") {
  return std::string(R"(
  class TrackedBase {
    scope = 2; simulation = "tank"; VEHICLE_KEYS;
    canFloat = 0; leftDustEffect = ""; rightDustEffect = ""; leftWaterEffect = ""; rightWaterEffect = "";
    selectionBrakeLights = ""; memoryPointMissile = ""; memoryPointMissileDir = "";
    soundGear[] = {"", 1, 1}; class Exhausts {};
    memoryPointsLeftWaterEffect = ""; memoryPointsRightWaterEffect = "";
    gunnerHasFlares = 1; fireDustEffect = ""; tracksSpeed = 1;
    selectionRightOffset = ""; selectionLeftOffset = ""; memoryPointCargoLight = "";)") +
         hitPoints + R"(
  };
  class Tracked : TrackedBase { maxSpeed = 60; fuelCapacity = 100; gearBox[] = {-1.2, 0, 1.2, 2.4}; };
)";
}

// The air type fixture (a recording texture bank) with a world of the
// test's type and a scene as the globals, and the tank types it loaded.
template <class WorldType = entitytest::WorldDouble> class TrackedTypeTest : public airtest::AirTypeTest {
protected:
  // The air type fixture's set-up, then the globals as the settings say;
  // the configuration is the test's.
  void SetUpGlobals(const airtest::StepSettings &settings) {
    airtest::AirTypeTest::SetUp();
    globals.Set(world, scene, settings);
  }
  void TearDown() override {
    types.clear();
    globals.Restore();
    airtest::AirTypeTest::TearDown();
  }
  // The loaded type of the class; on the model when one is given.
  TankType *Load(const char *name, LODShapeWithShadow *model = nullptr) {
    Ref<TankType> type = typetest::LoadType<TankType>(name);
    if (model) type->SetShape(model);
    types.push_back(type);
    return type;
  }

  WorldType world;
  SceneDouble scene;
  std::vector<Ref<TankType>> types;

private:
  airtest::StepGlobals globals;
};

} // namespace tanktest

#pragma once
// The airplane as the flight and contact tests build it: a type of top
// speed 100 m/s and landing speed 50 m/s, an airplane of 10000 kg and
// radius 6 whose crash hits are recorded, a flat landscape at height 0
// with the sea far below, the world and scene doubles, and a double of
// the contact queries that counts them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/flatLandFixture.hpp"

namespace airplanetest {

inline const char *const Config = R"(
class CfgVehicles {
  class AirBase { scope = 2; simulation = "airplane"; VEHICLE_KEYS; };
  class Flyer : AirBase {
    maxSpeed = 360; landingSpeed = 180; envelope[] = {0, 0.5, 1.0, 1.2, 1.0};
    altFullForce = 5000; altNoForce = 13000; gearRetracting = 1; flaps = 1; airBrake = 1; vtol = 0;
    aileronSensitivity = 1; elevatorSensitivity = 1; wheelSteeringSensitivity = 1; flapsFrictionCoef = 0.5;
    gearDownTime = 4; gearUpTime = 4; cabinOpening = 0; armor = 20; fuelCapacity = 100;
  };
  class FixedGear : Flyer { gearRetracting = 0; };
  class Landing144 : Flyer { landingSpeed = 144; };
  class Vtol3 : Flyer { vtol = 3; };
  class Vtol1 : Flyer { vtol = 1; };
  class NoBrake : Flyer { airBrake = 0; };
  class NoSpeed : NoBrake { maxSpeed = 0; };
  class NoSpeedVtol3 : Vtol3 { maxSpeed = -50; };
  class Vtol2 : Flyer { vtol = 2; };
  class Servo : Flyer { soundServo[] = {"servoWave", 0.8, 1.25, 50}; };
};
class CfgAmmo {
  class PlaneBullet { simulation = "shotBullet"; };
  class PlaneMissile { simulation = "shotMissile"; maxControlRange = 1000; };
};
class CfgMagazines {
  class PlaneGunBelt { count = 100; ammo = "PlaneBullet"; };
  class PlaneMissiles { count = 2; ammo = "PlaneMissile"; };
};
)";

// An airplane of 10000 kg and radius 6 whose network state and player
// control the test sets; the flight state is open to the test.
class TestAirplane : public Airplane {
public:
  using Airplane::Airplane;
  float GetMass() const override { return 10000.0f; }
  float GetInvMass() const override { return 1.0f / 10000.0f; }
  float GetRadius() const override { return 6.0f; }
  bool IsLocal() const override { return local; }
  bool IsSimulationSuspended() const override { return suspended; }
  bool IsPlayerControlled() const override { return player; }
  void SetModelSpeed(const Vector3P &speed) { SetSpeed(Transform().Rotate(speed)); }
  void SetAngMomentum(const Vector3P &momentum) { _angMomentum = momentum; }
  // Crash hits are recorded, not applied.
  using Airplane::HitBy;
  void HitBy(DamageResult &, EntityAI *, const Vector3P &position, float strength, float radius) override {
    hits.push_back({position, strength, radius});
  }
  struct Hit {
    Vector3P position;
    float strength, radius;
  };
  std::vector<Hit> hits;
  using Airplane::_aileron;
  using Airplane::_brake;
  using Airplane::_elevator;
  using Airplane::_flaps;
  using Airplane::_gearDamage;
  using Airplane::_gearsUp;
  using Airplane::_rpm;
  using Airplane::_rudder;
  using Airplane::_thrust;
  using Airplane::_thrustVector;
  bool local = true, suspended = false, player = false;
};

// The collision double: fixed records at every query, the queries
// counted.
class AirContactDouble : public TransportContactHooks {
public:
  AirContactDouble() : _previous(SetTransportContactHooks(this)) {}
  ~AirContactDouble() override { SetTransportContactHooks(_previous); }
  int LevelContacts(Transport &, GroundContactArray &result, const Matrix4P &, float, float,
                    bool allowLandContact) override {
    ++groundQueries;
    lastAllowLandContact = allowLandContact;
    for (const GroundContactInfo &info : ground) result.Add(info);
    return support;
  }
  void ObjectContacts(Transport &, CollisionBuffer &result, const Matrix4P &) override {
    ++objectQueries;
    for (const CollisionInfo &info : objects) result.Add(info);
  }
  std::vector<GroundContactInfo> ground;
  std::vector<CollisionInfo> objects;
  int support = 4;
  int groundQueries = 0, objectQueries = 0;
  bool lastAllowLandContact = false;

private:
  TransportContactHooks *_previous;
};

class AirplaneTest : public airtest::FlatLandTest {
protected:
  void SetUp() override {
    SetUpLand(Config, Vector3P(1000, 0, 1000));
    plane = New("Flyer");
  }
  void TearDown() override {
    plane = nullptr;
    types.clear();
    airtest::FlatLandTest::TearDown();
  }
  Ref<AirplaneType> Type(const char *name) {
    Ref<AirplaneType> loaded = typetest::LoadType<AirplaneType>(name);
    types.push_back(loaded);
    return loaded;
  }
  // A running airplane with fuel at (1000, y, 1000), in the air, at rest,
  // awake.
  Ref<TestAirplane> New(const char *name, float y = 100) {
    Ref<TestAirplane> made = new TestAirplane(Type(name), nullptr, true);
    made->SetStopped(false);
    made->SetPosition(Vector3P(1000, y, 1000));
    made->SetEngineOff(false);
    made->SetFuelCapacity(100);
    made->SetFuel(100);
    made->SetContacts(false, false, false);
    made->SetPilotBrake(0);
    return made;
  }
  void Step(TestAirplane &which, int steps = 1, float deltaT = 0.1f) {
    for (int i = 0; i < steps; ++i) which.Simulate(deltaT, SimulationImportance(0));
  }
  void Watch(EntityEvent event) {
    plane->GetEventHandlers(event).Clear();
    plane->GetEventHandlers(event).Add(RString("seen = _this"));
    Forget();
  }
  void Forget() { world.GetMissionNamespace()->VarDelete("seen"); }
  bool SeenNothing() { return !entitytest::HasMissionGlobal(world, "seen"); }
  bool SeenValue() { return entitytest::MissionGlobal(world, "seen").GetArray()[1].GetBool(); }

  std::vector<Ref<AirplaneType>> types;
  Ref<TestAirplane> plane;
};

} // namespace airplanetest

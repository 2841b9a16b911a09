#pragma once
// The car fixture: a car class with the hit points of the wheels, engine
// and fuel, a model with an eight-point land-contact level and a geometry
// box, a car type whose dampers the tests bind, a car whose state the
// tests set and whose queries and damage are recorded, and a world and
// scene double.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/GroundVehicles/carFixture.hpp"
#include "tests/lib/GroundVehicles/sprungModelFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace cartest {

using testsupport::ExpectNear;

inline const char *const HitPoint = "armor = 1; material = -1; name = \"\"; passThrough = 1;";

inline std::string CarForcesConfig(const std::string &more = std::string()) {
  std::string hits = "class HitPoints {";
  for (const char *name : {"HitEngine", "HitFuel", "HitLFWheel", "HitLBWheel", "HitRFWheel", "HitRBWheel"})
    hits += std::string("class ") + name + " {" + HitPoint + "};";
  hits += "};";
  std::string text =
      "class CfgSkeletons { class Chassis { skeletonInherit = \"\"; isDiscrete = 0;"
      " skeletonBones[] = {\"body\", \"\", \"wheel_l\", \"body\", \"wheel_r\", \"body\"}; }; };\n"
      "class Dampers { class left { selection = \"wheel_l\"; }; class right { selection = \"wheel_r\"; }; };\n"
      "class CfgCloudlets { class CloudletsScud { interval = 0.02; }; };\n"
      "class CfgVehicles {\n";
  text += CarClass("Wheeled", "maxSpeed = 72; armor = 10;" + hits, "HitPoints");
  text += CarClass("Floating", "maxSpeed = 72; armor = 10; canFloat = 1;" + hits, "HitPoints");
  text += "class NoCircumference : Wheeled { wheelCircumference = 0; };\n";
  text += more;
  text += "};\n";
  return text;
}

constexpr float Mass = 1000;
constexpr float Gravity = 9.8066f;
constexpr float LandContactResolution = 2e15f;
constexpr float GeometryResolution = 1e13f;

// A car type whose dampers and level figures the tests put in place.
class OpenCarType : public CarType {
public:
  using CarType::CarType;
  // The two dampers of "Dampers" bound to the land-contact level.
  void AddDampers(LODShape *model) { sprungtest::BindDampers(_dampers, {"left", "right"}, model); }
  void SetLandContactPoints(int points) { _landContactPoints = points; }
};

// A car whose state the tests set, and whose damage is recorded.
class OpenCar : public Car {
public:
  using Car::Car;
  struct Damage {
    Vector3P position;
    float value, range;
  };
  void Place(const Vector3P &speed, const Vector3P &angular = Vector3P(0, 0, 0)) {
    _speed = speed;
    _modelSpeed = speed;
    _angVelocity = angular;
    _angMomentum = angular;
  }
  void SetThrust(float thrust) { _thrust = thrust; }
  void SetTurnState(float average, float bySpeed) {
    _turnAverage = average;
    _turnBySpeed = bySpeed;
  }
  void SetHitDamage(int index, float value) {
    if (index >= 0 && index < _hit.Size()) _hit[index] = value;
  }
  void SetMaxGroundDepth(float depth) { _maxGroundDepth = depth; }
  void SetThrustWanted(float wanted) { _thrustWanted = wanted; }
  void SetTurnWanted(float wanted) { _turnWanted = wanted; }
  void SetTurnSpeedWanted(float wanted) { _turnSpeedWanted = wanted; }
  void SetTurnBySpeed(float value) { _turnBySpeed = value; }
  void SetWheelPhase(float phase) { _wheelPhase = phase; }
  void SetScud(float state, float speed) {
    _scudState = state;
    _scudStateSpeed = speed;
  }
  void SetRpm(float rpm) { _rpm = rpm; }
  void SetDrowningFlag(bool drowning) { _drowning = drowning ? 1 : 0; }
  void SetRestEnergy(float energy, bool valid) {
    _restEnergy = energy;
    _restEnergyValid = valid;
  }
  // The landscape queries are recorded ("full", "reduced", "objects") with
  // the predicted position, and answered with the given ground contacts.
  void QueryGround(GroundContactArray &result, const Matrix4P &predicted, float, bool full) override {
    queries.push_back(full ? "full" : "reduced");
    queryPositions.push_back(predicted.Position());
    for (const GroundContactInfo &info : groundFeed) result.Append() = info;
  }
  void QueryObjects(CollisionBuffer &, const Matrix4P &predicted) override {
    queries.push_back("objects");
    queryPositions.push_back(predicted.Position());
  }
  bool IsSimulationSuspended() const override { return suspended; }
  std::vector<std::string> queries;
  std::vector<Vector3P> queryPositions;
  std::vector<GroundContactInfo> groundFeed;
  bool suspended = false;
  // The driver's brain the tests give the car; none when null.
  AIBrain *driverBrain = nullptr;
  AIBrain *DriverBrain() const override { return driverBrain; }
  void DamageCrew(EntityAI *killer, float damage, const RString &ammo) override { crew.push_back(damage); }
  std::vector<Damage> damage;
  std::vector<float> crew;

protected:
  void CarDamage(const Vector3P &position, float value, float range) override {
    damage.push_back({position, value, range});
  }
};

// A plain object whose destruction (damage given to it) is recorded.
class TestObject : public Object {
public:
  TestObject(float mass, bool isStatic, uint8_t destruct, float invMass, float invArmor)
      : Object(Model(mass).GetRef(), CreateObjectId{}), _invMass(invMass), _invArmor(invArmor) {
    SetDestructType(destruct);
    if (!isStatic) _flags &= uint8_t(~FlagStatic);
  }
  static Ref<LODShapeWithShadow> Model(float mass) {
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
    model->SetName("object");
    model->_mass = mass;
    model->_invMass = mass > 0 ? 1 / mass : 0;
    return model;
  }
  float GetInvArmor() const override { return _invArmor; }
  float GetInvMass() const override { return _invMass; }
  void HitBy(DamageResult &, EntityAI *, float, const Vector3P &) override {}
  void DoDamage(DamageResult &result, EntityAI *, const RString &) override { damage.push_back(result.total); }
  std::vector<float> damage;

private:
  float _invMass, _invArmor;
};

class CarTest : public airtest::AirTypeTest {
protected:
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    globals.Set(world, scene, {.time = 100000, .seedRandom = false});
    Reset();
  }
  void TearDown() override {
    cars.clear();
    types.clear();
    globals.Restore();
    airtest::AirTypeTest::TearDown();
  }

  // A new configuration: the cars and types of the old one go first.
  void Reset(const std::string &config = CarForcesConfig()) {
    cars.clear();
    types.clear();
    ground.Clear();
    objects.Clear();
    UseCrew(config);
  }

  // The chassis: eight land-contact points at x -1 (left wheel) and 1
  // (right wheel), z -2 and 2.5 (two each), on the bones of their wheels, a
  // geometry box 2 m high without bones, and no inertia set.
  Ref<LODShapeWithShadow> Model() {
    sprungtest::SprungModel layout = sprungtest::ChassisModel(Mass);
    layout.inertia = false;
    layout.contactResolution = LandContactResolution;
    layout.geometryResolution = GeometryResolution;
    Ref<LODShapeWithShadow> model = sprungtest::BuildSprungModel(layout);
    EXPECT_TRUE(model != nullptr);
    return model;
  }
  // The type of the class on the fixture model with its dampers, and a car
  // of it standing on land with the engine running.
  OpenCar *Make(const char *name = "Wheeled") {
    Ref<OpenCarType> type = sprungtest::LoadSprungType<OpenCarType>(name, Model());
    types.push_back(type);
    Ref<OpenCar> car = new OpenCar(type, nullptr);
    // A new car stands stopped; these tests step one that moves.
    car->SetStopped(false);
    car->SetEngineOff(false);
    car->SetContacts(true, false, false);
    cars.push_back(car);
    return car;
  }
  OpenCarType *TypeOf(OpenCar *car) { return static_cast<OpenCarType *>(types.back().GetRef()); }
  // The step context of the car: mass 1000, deltaT 0.02, the car's frame
  // predicted, the centre of mass at the origin.
  CarStepContext Context(float v = 0, float yawRate = 0) {
    CarStepContext context;
    context.deltaT = 0.02f;
    context.speed = v;
    context.yawRate = yawRate;
    context.mass = Mass;
    context.ground = &ground;
    context.objects = &objects;
    context.objectsGathered = true;
    return context;
  }
  GroundContactInfo &Contact(int level, int vertex, float depth, bool water = false) {
    GroundContactInfo &info = ground.Append();
    info.pos = Vector3P(0, -1, 0);
    info.depth = depth;
    info.level = level;
    info.vertex = vertex;
    info.water = water ? 1 : 0;
    return info;
  }
  CollisionInfo &ObjectContact(Object *object, float depth, const Vector3P &direction = Vector3P(0, 0, -1)) {
    CollisionInfo &info = objects.Append();
    info.object = object;
    info.pos = Vector3P(0, 0, 2.5f);
    info.dirOut = direction;
    info.under = depth;
    return info;
  }
  static int LandLevel(const Car *car) { return car->GetShape()->SpecialIndex(SLLandContact); }
  static int GeometryLevel(const Car *car) { return car->GetShape()->SpecialIndex(SLGeometry); }

  entitytest::WorldDouble world;
  SceneDouble scene;
  std::vector<Ref<OpenCarType>> types;
  std::vector<Ref<OpenCar>> cars;
  GroundContactArray ground;
  CollisionBuffer objects;

private:
  airtest::StepGlobals globals;
};

} // namespace cartest

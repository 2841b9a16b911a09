/*
 * Builds a small world around one airplane, so that a test can set its state by hand, call a
 * single pilot method and read the result back. SetUp installs the globals first, then the config,
 * landscape, airport, crew type and model, and creates the default airplane last, because New uses
 * what was loaded before it. The landscape and contact doubles answer the airplane's queries with
 * fixed data. The fixture's lists hold the references, and TearDown cuts the links between
 * airplane, driver and unit before the globals go back.
 */
#pragma once
// The AI airplane as the pilot tests build it: a type of top speed 100 m/s,
// landing speed 50 m/s (stall 32.5 m/s) and landing angle of attack 0.1, a
// driver with a unit of a group, one airport whose touchdown point lies at
// the origin with the approach coming in from +z (direction (0, 0.05, 1)
// normalised) and taxi paths, a flat landscape at 0, the world's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landCollisions.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/El/Evaluator/lineCapture.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"

namespace pilottest {

// Each class derived from Jet changes one key, so a test that picks one differs from the default
// airplane in that feature alone. Speeds are in km/h: 360 / 3.6 = 100 m/s and 180 / 3.6 = 50 m/s.
// The taxi arrays are x, z pairs; the way in ends at (60, -200), where the way off begins.
inline const char *const Config = R"(
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class AirBase { scope = 2; simulation = "airplane"; VEHICLE_KEYS; };
  class Jet : AirBase {
    maxSpeed = 360; landingSpeed = 180; landingAoa = 0.1; envelope[] = {0, 0.5, 1.0, 1.2, 1.0};
    altFullForce = 5000; altNoForce = 13000; gearRetracting = 1; flaps = 1; airBrake = 1; vtol = 0;
    aileronSensitivity = 1; elevatorSensitivity = 1; wheelSteeringSensitivity = 1; flapsFrictionCoef = 0.5;
    gearDownTime = 2; gearUpTime = 2; cabinOpening = 0; armor = 10; fuelCapacity = 100;
    ejectDamageLimit = 0.5; ejectSpeed[] = {0, 1, 1}; lightOnGear = 1;
    minGunElev = -10; maxGunElev = 5; minGunTurn = -20; maxGunTurn = 20;
  };
  class CabinJet : Jet { cabinOpening = 1; };
  class HoverJet : Jet { vtol = 3; };
  class SeatJet : Jet { ejectSpeed[] = {0, 40, 0}; };
};
class TestField {
  ilsPosition[] = {0, 0};
  ilsDirection[] = {0, 0.05, 1};
  ilsTaxiIn[] = {0, -1200, 40, -1200, 40, -200, 60, -200};
  ilsTaxiOff[] = {60, -200, 40, -200, 40, -40, 0, -40};
};
)";

// The AI airplane with its state open to the tests; mass, radius and the
// player flag fixed by the test.
class PilotPlane : public AirplaneAuto {
public:
  using AirplaneAuto::AirplaneAuto;
  float GetMass() const override { return 10000.0f; }
  // Has to stay the reciprocal of GetMass; change both together.
  float GetInvMass() const override { return 1.0f / 10000.0f; }
  float GetRadius() const override { return 6.0f; }
  // Answers from the test's flag and not from the world's real player, so a test can switch it
  // alone; MakePlayer sets both.
  bool IsPlayerControlled() const override { return player; }
  // Land contact alone decides: an airplane resting on an object still counts as airborne here.
  bool IsAirborne() const override { return !GetLandContact(); }
  // Takes the speed in model axes and turns it by the current orientation, so the airplane must be
  // oriented before this call. Facing -z, (0, 0, 50) becomes (0, 0, -50) in the world.
  void SetModelSpeed(const Vector3P &speed) { SetSpeed(Transform().Rotate(speed)); }
  void SetAcceleration(const Vector3P &a) { _acceleration = a; }
  void SetAngVelocity(const Vector3P &w) { _angVelocity = w; }
  void SetModel(LODShapeWithShadow *model) { _shape = model; }
  using AirplaneAuto::_aileronWanted;
  using AirplaneAuto::_brakeControl;
  using AirplaneAuto::_cabinPos;
  using AirplaneAuto::_defPilotHeight;
  using AirplaneAuto::_elevatorWanted;
  using AirplaneAuto::_flaps;
  using AirplaneAuto::_gearDamage;
  using AirplaneAuto::_gearsUp;
  using AirplaneAuto::_gunXRot;
  using AirplaneAuto::_gunXRotWanted;
  using AirplaneAuto::_gunXSpeed;
  using AirplaneAuto::_gunYRot;
  using AirplaneAuto::_gunYRotWanted;
  using AirplaneAuto::_headingControl;
  using AirplaneAuto::_heightControl;
  using AirplaneAuto::_homeAirport;
  using AirplaneAuto::_landAtAirport;
  using AirplaneAuto::_openCabin;
  using AirplaneAuto::_pilotAvoidHigh;
  using AirplaneAuto::_pilotAvoidHighHeight;
  using AirplaneAuto::_pilotAvoidLow;
  using AirplaneAuto::_pilotAvoidLowHeight;
  using AirplaneAuto::_pilotBrake;
  using AirplaneAuto::_pilotClimb;
  using AirplaneAuto::_pilotFlaps;
  using AirplaneAuto::_pilotGear;
  using AirplaneAuto::_pilotHeading;
  using AirplaneAuto::_pilotHeight;
  using AirplaneAuto::_pilotSide;
  using AirplaneAuto::_pilotSpeed;
  using AirplaneAuto::_planeState;
  using AirplaneAuto::_rpm;
  using AirplaneAuto::_rudderWanted;
  using AirplaneAuto::_smoothing;
  using AirplaneAuto::_speedControl;
  using AirplaneAuto::_stopMode;
  using AirplaneAuto::_stopPosition;
  using AirplaneAuto::_thrust;
  using AirplaneAuto::_thrustFactor;
  using AirplaneAuto::_thrustVectorWanted;
  using AirplaneAuto::_thrustWanted;
  using AirplaneAuto::_vtolLandPhase;
  using AirplaneAuto::_vtolMode;
  bool player = false;
};

// The landscape whose collision prediction answers what the test lists.
class PredictingLandscape : public Landscape {
public:
  using Landscape::Landscape;
  // Records the arguments and appends the listed predictions unchanged; nothing is computed from
  // the object's motion, and entries already in the result stay.
  void PredictCollisions(AutoArray<PredictedCollision, MemAllocSA> &result, const Object *, float horizon,
                         float safety, float reach) override {
    asked = true;
    lastHorizon = horizon;
    lastSafety = safety;
    lastReach = reach;
    for (const PredictedCollision &c : predicted) result.Add(c);
  }
  std::vector<PredictedCollision> predicted;
  // Stays true once set, so a test that expects no query has to check it before any call that does
  // ask.
  bool asked = false;
  float lastHorizon = 0, lastSafety = 0, lastReach = 0;
};

// Flat ground at height 0 under three wheels (model points 2 m below the
// centre, two 2 m aside and 1 m back, one 4 m ahead); no objects.
class FlatGroundContacts : public TransportContactHooks {
public:
  // Installs itself on construction and keeps the hooks it replaced, which the destructor puts
  // back; instances must therefore end in reverse order of their creation.
  FlatGroundContacts() : _previous(SetTransportContactHooks(this)) {}
  ~FlatGroundContacts() override { SetTransportContactHooks(_previous); }
  // Adds a contact for each wheel strictly below height 0, as deep as it has sunk. A level
  // airplane with its centre at 1.9 m has its wheels at -0.1 m and gets three contacts of depth
  // 0.1; at 2 m it gets none. The return value is 3 in either case.
  int LevelContacts(Transport &, GroundContactArray &result, const Matrix4P &frame, float, float, bool) override {
    const Vector3P wheels[] = {Vector3P(-2, -2, -1), Vector3P(2, -2, -1), Vector3P(0, -2, 4)};
    for (const Vector3P &wheel : wheels) {
      const Vector3P at = frame.FastTransform(wheel);
      if (at.Y() >= 0.0f) continue;
      GroundContactInfo info;
      info.pos = at;
      info.depth = -at.Y();
      result.Add(info);
    }
    return 3;
  }
  void ObjectContacts(Transport &, CollisionBuffer &, const Matrix4P &) override {}

private:
  TransportContactHooks *_previous;
};

class PilotTest : public airtest::AirTypeTest {
protected:
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    // Comes before the landscape, airports and airplanes, which are made against this world.
    globals.Set(world, scene);
    scene.camera = Vector3P(1000, 0, 1000);
    UseCrew(Config);
    land = globals.MakeLand<PredictingLandscape>(world);
    world.LoadAirports(Pars() >> "TestField");
    ParamEntryPtr soldierClass = *(Pars() >> "CfgVehicles") >> "Soldier";
    soldier = new EntityAITypePlain(soldierClass);
    soldier->Load(soldierClass, "");
    // The key state is global, so values fed by an earlier test would otherwise steer this one.
    GInput().ClearKeys();
    model = boxmodels::LoadModel({boxmodels::Box(2, 0, false)});
    // The inertia of a 10 t airplane: pitch, yaw and roll.
    model->_invInertia = M3Identity;
    model->_invInertia.SetScale(1.0f / 1.5e5f, 1.0f / 2.5e5f, 1.0f / 1.0e5f);
    plane = New("Jet");
  }
  void TearDown() override {
    GInput().ClearKeys();
    world.SetRealPlayer(nullptr);
    world.Vehicles().Clear();
    // Airplane, driver and unit refer to one another. The links are cut while the lists still hold
    // all of them, so that clearing the lists can let them go.
    for (PilotPlane *p : planes) p->SetDriver(nullptr);
    for (Person *person : persons) person->SetBrain(nullptr);
    units.clear();
    persons.clear();
    groups.clear();
    planes.clear();
    plane = nullptr;
    model = nullptr;
    soldier = nullptr;
    types.clear();
    // The global landscape is put back before the test's own is freed, so the global does not
    // point at a dead object.
    globals.RestoreLandscape();
    land.reset();
    globals.Restore();
    airtest::AirTypeTest::TearDown();
  }
  Ref<AirplaneType> Type(const char *name) {
    Ref<AirplaneType> loaded = typetest::LoadType<AirplaneType>(name);
    // Keeps the type referenced until TearDown, which clears this list after the airplanes that
    // use the types.
    types.push_back(loaded);
    return loaded;
  }
  // A running, fuelled airplane in the air at (0, 100, 1000) heading -z,
  // at rest, awake, with an AI driver.
  PilotPlane *New(const char *name, bool driver = true) {
    Ref<PilotPlane> made = new PilotPlane(Type(name), nullptr, true);
    made->SetStopped(false);
    made->SetOrient(Vector3P(0, 0, -1), Vector3P(0, 1, 0));
    made->SetPosition(Vector3P(0, 100, 1000));
    made->SetEngineOff(false);
    made->SetFuelCapacity(100);
    made->SetFuel(100);
    made->SetContacts(false, false, false);
    made->SetPilotBrake(0);
    made->SetModel(model);
    // The list owns the airplane, which keeps the returned raw pointer valid until TearDown.
    // Without a driver the airplane serves as traffic, and Unit must not be called on it.
    planes.push_back(made);
    if (driver) Drive(made);
    return made;
  }
  AIUnit *Drive(PilotPlane *p) {
    Ref<Person> person = new Person(nullptr, soldier, CreateObjectId{});
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetBrain(unit);
    p->SetDriver(person);
    unit->SetInVehicle(p);
    persons.push_back(person);
    units.push_back(unit);
    return unit;
  }
  // Needs a driver whose brain is an AIUnit, as Drive sets it up; nothing is checked.
  AIUnit *Unit(PilotPlane *p) { return static_cast<AIUnit *>(p->GetDriver()->GetBrain()); }
  void MakePlayer(PilotPlane *p) {
    world.SetRealPlayer(p->GetDriver());
    p->player = true;
  }
  // Placed at the position heading along the direction at the forward
  // speed.
  void Place(PilotPlane *p, const Vector3P &at, const Vector3P &direction, float forward) {
    // Orientation goes first because SetModelSpeed turns the forward speed by it.
    p->SetOrient(direction.Normalized(), Vector3P(0, 1, 0));
    p->SetPosition(at);
    p->SetModelSpeed(Vector3P(0, 0, forward));
  }
  static Vector3P Approach() { return Vector3P(0, 0.05f, 1).Normalized(); }

  entitytest::WorldDouble world;
  SceneDouble scene;
  std::unique_ptr<PredictingLandscape> land;
  // As a member it is in place before SetUp runs and stays until after TearDown.
  FlatGroundContacts ground;
  Ref<LODShapeWithShadow> model;
  Ref<EntityAITypePlain> soldier;
  std::vector<Ref<AirplaneType>> types;
  std::vector<Ref<PilotPlane>> planes;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<AIGroup>> groups;
  PilotPlane *plane = nullptr;

private:
  airtest::StepGlobals globals;
};

} // namespace pilottest

#pragma once
// The car step benchmarks' rig: a chassis of mass 1000 with eight contacts
// on two sprung wheels and a box geometry, a car of it and an unpowered
// crewed vehicle of the same model, eight ground contacts 0.12 m deep, and
// contact hooks that answer these contacts (and the object contacts the
// bench adds) at every query while leaving the motion alone; and the rig of
// the car's whole step.
#include <cstdint>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "bench/benchWorldScope.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "tests/lib/GroundVehicles/sprungModelFixture.hpp"

namespace carbench {

constexpr float Mass = 1000;

inline const char Config[] = R"(
class CfgSkeletons { class Chassis { skeletonInherit = ""; isDiscrete = 0;
  skeletonBones[] = {"body", "", "wheel_l", "body", "wheel_r", "body"}; }; };
class Dampers { class left { selection = "wheel_l"; }; class right { selection = "wheel_r"; }; };
class CfgVehicles {
  class BenchCar {
    scope = 2; simulation = "car"; maxSpeed = 72; armor = 10; canFloat = 0;
    wheelCircumference = 2.5; turnCoef = 3; terrainCoef = 2; damperSize = 0.2; damperForce = 3; damperDamping = 4;
    scudModel = "";
  };
};
)";

// A car type whose dampers the bench binds itself.
class RigCarType : public CarType {
public:
  using CarType::CarType;
  void AddDampers(LODShape *model) { sprungtest::BindDampers(_dampers, {"left", "right"}, model); }
};

// The same contacts at every query; the motion is left alone.
class RigHooks : public TransportContactHooks {
public:
  int GroundContacts(Transport &, GroundContactArray &result, const Matrix4P &, float, float, bool) override {
    for (int i = 0; i < ground->Size(); ++i) result.Add((*ground)[i]);
    return 8;
  }
  void ObjectContacts(Transport &, CollisionBuffer &result, const Matrix4P &) override {
    for (int i = 0; i < objects->Size(); ++i) result.Add((*objects)[i]);
  }
  void Integrate(Transport &, float, const TransportContactSums &) override {}
  const GroundContactArray *ground = nullptr;
  const CollisionBuffer *objects = nullptr;
};

// The rig with a car of class CarT (Car or a bench's car made from the
// same type and owner).
template <class CarT> struct CarRig {
  CarRig() : globals(Config) {
    const sprungtest::SprungModel chassis = sprungtest::ChassisModel(Mass);
    model = sprungtest::BuildSprungModel(chassis);
    const std::vector<Vector3P> &contact = chassis.contact;

    type = sprungtest::LoadSprungType<RigCarType>("BenchCar", model);
    car = new CarT(type, nullptr);
    car->SetEngineOff(false);
    car->SetSpeed(Vector3P(0, -0.3f, 4));
    unpowered = new Transport(model, nullptr, CreateObjectId{});
    unpowered->SetSpeed(Vector3P(0, -0.3f, 4));

    const int landContact = model->SpecialIndex(SLLandContact);
    for (int i = 0; i < 8; ++i) {
      GroundContactInfo &info = ground.Append();
      info.pos = contact[size_t(i)];
      info.depth = 0.12f;
      info.dX = 0.01f * float(i);
      info.level = landContact;
      info.vertex = i;
    }
    hooks.ground = &ground;
    hooks.objects = &objects;
    previousHooks = SetTransportContactHooks(&hooks);
  }
  ~CarRig() {
    SetTransportContactHooks(previousHooks);
    objects.Clear();
    wall = nullptr;
    car = nullptr;
    unpowered = nullptr;
    type = nullptr;
    model = nullptr;
  }
  CarRig(const CarRig &) = delete;
  CarRig &operator=(const CarRig &) = delete;

  // A static object of the chassis model, touched at four points of the
  // front face.
  void AddWallContacts() {
    wall = new Object(model, CreateObjectId{});
    wall->SetDestructType(Object::DestructBuilding);
    for (int i = 0; i < 4; ++i) {
      CollisionInfo &info = objects.Append();
      info.object = wall;
      info.pos = Vector3P(float(i) - 1.5f, 0, 2.5f);
      info.dirOut = Vector3P(0, 0, -1);
      info.under = 0.05f;
      info.component = i;
    }
  }

  BenchGlobalsScope globals;
  Ref<LODShapeWithShadow> model;
  Ref<RigCarType> type;
  Ref<CarT> car;
  Ref<Transport> unpowered;
  Ref<Object> wall;
  GroundContactArray ground;
  CollisionBuffer objects;
  RigHooks hooks;
  TransportContactHooks *previousHooks = nullptr;
};

// A car whose ground query answers the rig's contacts and whose object
// query finds nothing.
class StepCar : public Car {
public:
  using Car::Car;
  void QueryGround(GroundContactArray &result, const Matrix4P &, float, bool) override {
    for (int i = 0; i < ground->Size(); ++i) result.Add((*ground)[i]);
  }
  void QueryObjects(CollisionBuffer &, const Matrix4P &) override {}
  const GroundContactArray *ground = nullptr;
};

// The rig with a full tank, its car answering the rig's ground contacts.
struct CarStepRig : CarRig<StepCar> {
  CarStepRig() {
    car->SetFuelCapacity(100);
    car->SetFuel(100);
    // A new car stands stopped; the benches step one that moves.
    car->SetStopped(false);
    car->ground = &ground;
  }
};

// One whole step of the rig's car at the finest importance, from the same
// start each time.
inline void StepCarOnce(CarStepRig &rig) {
  StepCar &car = *rig.car;
  car.SetTransform(MIdentity);
  car.SetSpeed(Vector3P(0, -0.3f, 4));
  car.SetContacts(true, false, false);
  car.Simulate(0.02f, SimulationImportance(0));
}

} // namespace carbench

#pragma once
// The car step benchmarks' rig: a chassis of mass 1000 with eight contacts
// on two sprung wheels and a box geometry, a car of it and an unpowered
// crewed vehicle of the same model, eight ground contacts 0.12 m deep, and
// contact hooks that answer these contacts (and the object contacts the
// bench adds) at every query while leaving the motion alone; and the car
// of the step benchmarks with its one step.
#include <cstdint>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "bench/benchWorldScope.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/car.hpp"
#include "lib/Vehicles/carType.hpp"
#include "lib/Vehicles/transportContacts.hpp"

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
  void AddDampers(LODShape *model) {
    ParamEntryPtr classes = Pars() >> "Dampers";
    _dampers.AddDamper(*(*classes >> "left"));
    _dampers.AddDamper(*(*classes >> "right"));
    AnimationHolder holder;
    AnimationSourceArray sources;
    _dampers.Bind(model, model->SpecialIndex(SLLandContact), holder, sources);
    _dampers.BindVertices(model, model->SpecialIndex(SLGeometry));
  }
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
    skeleton = new Skeleton("Chassis", (Pars() >> "CfgSkeletons").GetPointer());
    model = new LODShapeWithShadow();
    model->SetName(RString("chassis"));
    model->_animationType = AnimTypeSkeletal;
    model->_skeleton = skeleton;
    model->_mass = Mass;
    model->_invMass = 1 / Mass;
    model->_inertia.SetScale(Mass, Mass, Mass);
    model->_invInertia.SetScale(1 / Mass, 1 / Mass, 1 / Mass);
    model->_boundingSphere = 2.5f;
    std::vector<Vector3P> contact, box;
    for (int i = 0; i < 8; ++i) {
      contact.push_back(Vector3P(i & 1 ? 1.0f : -1.0f, -1, i & 2 ? 2.5f : -2.0f));
      box.push_back(Vector3P(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 2.5f : -2.0f));
    }
    model->AddShape(Level(contact, true), 2e15f);
    model->AddShape(Level(box, false), 1e13f);

    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "BenchCar";
    type = new RigCarType(cls);
    type->Load(cls, "");
    type->SetShape(model);
    for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
    type->AddDampers(model);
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
    skeleton = nullptr;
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

  Ref<Shape> Level(const std::vector<Vector3P> &points, bool bones) {
    Ref<Shape> level = new Shape;
    (void)level->Resize(int(points.size()));
    for (int b = 0; b < skeleton->NBones(); ++b) level->UsedBones().Add(b);
    level->BuildSubSkeleton(skeleton);
    level->BoneRefs().Resize(int(points.size()));
    for (int i = 0; i < int(points.size()); ++i) {
      level->SetPos(i) = points[size_t(i)];
      VertexBoneRef ref;
      if (bones) {
        const int bone = skeleton->FindBoneExact(RStringB(points[size_t(i)].X() < 0 ? "wheel_l" : "wheel_r"));
        for (int s = 0; s < level->SubSkeleton().Size(); ++s)
          if (level->SubSkeleton()[s] == bone) ref.bones[0].index = uint8_t(s);
        ref.count = 1;
        ref.bones[0].weight = 255;
      }
      level->BoneRefs()[i] = ref;
    }
    level->CalculateMinMax();
    return level;
  }

  BenchGlobalsScope globals;
  Ref<Skeleton> skeleton;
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

// The rig with a full tank, its car awake and answering the rig's ground
// contacts.
struct CarStepRig : CarRig<StepCar> {
  CarStepRig() {
    car->SetFuelCapacity(100);
    car->SetFuel(100);
    // A new car stands stopped; the bench steps one that moves.
    car->SetStopped(false);
    car->ground = &ground;
  }
};

// One step of the rig's car, from the same frame and speed every time.
inline void StepCarOnce(StepCar &car) {
  car.SetTransform(MIdentity);
  car.SetSpeed(Vector3P(0, -0.3f, 4));
  car.SetContacts(true, false, false);
  car.Simulate(0.02f, SimulationImportance(0));
}

} // namespace carbench

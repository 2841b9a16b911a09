// The car's whole step at the finest importance on flat ground with eight
// contacts on sprung wheels and no objects, ns per step, beside the
// unpowered crewed vehicle's contact step over the same contacts (fed
// through the contact hooks, its integration left out).
#include <benchmark/benchmark.h>

#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/car.hpp"
#include "lib/Vehicles/carType.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr float BenchMass = 1000;

const char CarStepBenchConfig[] = R"(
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
class BenchStepCarType : public CarType {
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

// A car whose ground query answers the bench's contacts and whose object
// query finds nothing.
class BenchStepCar : public Car {
public:
  using Car::Car;
  void QueryGround(GroundContactArray &result, const Matrix4P &, float, bool) override {
    for (int i = 0; i < ground->Size(); ++i) result.Add((*ground)[i]);
  }
  void QueryObjects(CollisionBuffer &, const Matrix4P &) override {}
  const GroundContactArray *ground = nullptr;
};

// The same contacts at every query; the motion is left alone.
class BenchStepHooks : public TransportContactHooks {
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

struct CarStepBenchScope {
  CarStepBenchScope() {
    previousFrame = GFrameFunctions;
    GFrameFunctions = &quiet;
    previousEngine = GEngine;
    GEngine = &engine;
    previousWorld = GWorld;
    GWorld = &world;
    Pars().Clear();
    (void)Pars().ParseText(CarStepBenchConfig, sizeof CarStepBenchConfig - 1, "config.cpp");
    skeleton = new Skeleton("Chassis", (Pars() >> "CfgSkeletons").GetPointer());
    model = new LODShapeWithShadow();
    model->SetName(RString("chassis"));
    model->_animationType = AnimTypeSkeletal;
    model->_skeleton = skeleton;
    model->_mass = BenchMass;
    model->_invMass = 1 / BenchMass;
    model->_inertia.SetScale(BenchMass, BenchMass, BenchMass);
    model->_invInertia.SetScale(1 / BenchMass, 1 / BenchMass, 1 / BenchMass);
    model->_boundingSphere = 2.5f;
    std::vector<Vector3P> contact, box;
    for (int i = 0; i < 8; ++i) {
      contact.push_back(Vector3P(i & 1 ? 1.0f : -1.0f, -1, i & 2 ? 2.5f : -2.0f));
      box.push_back(Vector3P(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 2.5f : -2.0f));
    }
    model->AddShape(Level(contact, true), 2e15f);
    model->AddShape(Level(box, false), 1e13f);

    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "BenchCar";
    type = new BenchStepCarType(cls);
    type->Load(cls, "");
    type->SetShape(model);
    for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
    type->AddDampers(model);
    car = new BenchStepCar(type, nullptr);
    car->SetEngineOff(false);
    car->SetFuelCapacity(100);
    car->SetFuel(100);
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
    car->ground = &ground;
    hooks.ground = &ground;
    hooks.objects = &objects;
    previousHooks = SetTransportContactHooks(&hooks);
  }
  ~CarStepBenchScope() {
    SetTransportContactHooks(previousHooks);
    objects.Clear();
    car = nullptr;
    unpowered = nullptr;
    type = nullptr;
    model = nullptr;
    skeleton = nullptr;
    Pars().Clear();
    GWorld = previousWorld;
    GEngine = previousEngine;
    GFrameFunctions = previousFrame;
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
  QuietFrame quiet;
  EngineDummy engine;
  World world;
  Ref<Skeleton> skeleton;
  Ref<LODShapeWithShadow> model;
  Ref<BenchStepCarType> type;
  Ref<BenchStepCar> car;
  Ref<Transport> unpowered;
  GroundContactArray ground;
  CollisionBuffer objects;
  BenchStepHooks hooks;
  TransportContactHooks *previousHooks = nullptr;
  AppFrameFunctions *previousFrame;
  Engine *previousEngine;
  World *previousWorld;
};

void BM_CarSimulateStep(benchmark::State &state) {
  CarStepBenchScope scope;
  BenchStepCar &car = *scope.car;
  for (auto _ : state) {
    car.SetTransform(MIdentity);
    car.SetSpeed(Vector3P(0, -0.3f, 4));
    car.SetContacts(true, false, false);
    car.Simulate(0.02f, SimulationImportance(0));
    benchmark::DoNotOptimize(car.GetSpeed());
  }
}

void BM_UnpoweredStepContacts(benchmark::State &state) {
  CarStepBenchScope scope;
  Transport &vehicle = *scope.unpowered;
  for (auto _ : state) {
    vehicle.SetSpeed(Vector3P(0, -0.3f, 4));
    vehicle.SimulateContacts(0.02f, SimulationImportance(0));
    benchmark::DoNotOptimize(vehicle.GetSpeed());
  }
}

} // namespace

BENCHMARK(BM_CarSimulateStep);
BENCHMARK(BM_UnpoweredStepContacts);

#pragma once
// The motorcycle step benchmarks' rig: a bike of mass 200 on a frame with
// two sprung wheels (one land-contact point each) and a box geometry 1.2 m
// high, ridden at 4 m/s with the engine running on flat ground: two ground
// contacts 0.05 m deep, which contact hooks answer at every query (no
// objects), the motion integrated as usual.
#include <cstdint>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "bench/benchWorldScope.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/motorcycle.hpp"
#include "lib/Vehicles/motorcycleType.hpp"
#include "lib/Vehicles/transportContacts.hpp"

namespace motorcyclebench {

constexpr float Mass = 200;
// The step length of the finest importance (80 steps a second).
constexpr float FineStep = 0.0125f;

inline const char Config[] = R"(
class CfgSkeletons { class Frame { skeletonInherit = ""; isDiscrete = 0;
  skeletonBones[] = {"body", "", "wheel_f", "body", "wheel_b", "body"}; }; };
class Dampers { class front { selection = "wheel_f"; }; class back { selection = "wheel_b"; }; };
class CfgVehicles {
  class BenchBike {
    scope = 2; simulation = "motorcycle"; maxSpeed = 36; armor = 10; canFloat = 0; fuelCapacity = 20;
    wheelCircumference = 2; turnCoef = 2; terrainCoef = 2; isBicycle = 0;
    damperSize = 0.2; damperForce = 3; damperDamping = 4;
  };
};
)";

// A bike type whose dampers the rig binds itself.
class RigBikeType : public MotorcycleType {
public:
  using MotorcycleType::MotorcycleType;
  void AddDampers(LODShape *model) {
    ParamEntryPtr classes = Pars() >> "Dampers";
    _dampers.AddDamper(*(*classes >> "front"));
    _dampers.AddDamper(*(*classes >> "back"));
    AnimationHolder holder;
    AnimationSourceArray sources;
    _dampers.Bind(model, model->SpecialIndex(SLLandContact), holder, sources);
    _dampers.BindVertices(model, model->SpecialIndex(SLGeometry));
  }
};

// A bike with a rider's brain.
class RigBike : public Motorcycle {
public:
  using Motorcycle::Motorcycle;
  AIBrain *DriverBrain() const override { return rider; }
  AIBrain *rider = nullptr;
};

// The rig's ground contacts at every query, no objects; the motion is
// integrated as usual.
class RigHooks : public TransportContactHooks {
public:
  int LevelContacts(Transport &, GroundContactArray &result, const Matrix4P &, float, float, bool) override {
    for (int i = 0; i < ground->Size(); ++i) result.Add((*ground)[i]);
    return ground->Size();
  }
  void ObjectContacts(Transport &, CollisionBuffer &, const Matrix4P &) override {}
  const GroundContactArray *ground = nullptr;
};

struct BikeRig {
  BikeRig() : globals(Config) {
    skeleton = new Skeleton("Frame", (Pars() >> "CfgSkeletons").GetPointer());
    model = new LODShapeWithShadow();
    model->SetName(RString("frame"));
    model->_animationType = AnimTypeSkeletal;
    model->_skeleton = skeleton;
    model->_mass = Mass;
    model->_invMass = 1 / Mass;
    model->_inertia.SetScale(Mass, Mass, Mass);
    model->_invInertia.SetScale(1 / Mass, 1 / Mass, 1 / Mass);
    model->_boundingSphere = 1.5f;
    const std::vector<Vector3P> contact{Vector3P(0, -0.6f, 0.7f), Vector3P(0, -0.6f, -0.7f)};
    std::vector<Vector3P> box;
    for (int i = 0; i < 8; ++i)
      box.push_back(Vector3P(i & 1 ? 0.3f : -0.3f, i & 2 ? 0.6f : -0.6f, i & 4 ? 1.0f : -1.0f));
    model->AddShape(Level(contact, true), 2e15f);
    model->AddShape(Level(box, false), 1e13f);

    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "BenchBike";
    type = new RigBikeType(cls);
    type->Load(cls, "");
    type->SetShape(model);
    for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
    type->AddDampers(model);
    rider = new AIBrain();
    bike = new RigBike(type, nullptr);
    bike->rider = rider;
    bike->SetEngineOff(false);
    bike->SetFuelCapacity(20);
    bike->SetFuel(20);
    bike->SetStopped(false);

    const int landContact = model->SpecialIndex(SLLandContact);
    for (int i = 0; i < 2; ++i) {
      GroundContactInfo &info = ground.Append();
      info.pos = contact[size_t(i)];
      info.depth = 0.05f;
      info.level = landContact;
      info.vertex = i;
    }
    hooks.ground = &ground;
    previousHooks = SetTransportContactHooks(&hooks);
  }
  ~BikeRig() {
    SetTransportContactHooks(previousHooks);
    bike = nullptr;
    rider = nullptr;
    type = nullptr;
    model = nullptr;
    skeleton = nullptr;
  }
  BikeRig(const BikeRig &) = delete;
  BikeRig &operator=(const BikeRig &) = delete;

  // One step of the finest importance from the same frame and speed.
  void StepOnce() {
    bike->SetTransform(MIdentity);
    bike->SetSpeed(Vector3P(0, -0.1f, 4));
    bike->SetContacts(true, false, false);
    bike->SetStopped(false);
    bike->Simulate(FineStep, SimulationImportance(0));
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
        const int bone = skeleton->FindBoneExact(RStringB(points[size_t(i)].Z() > 0 ? "wheel_f" : "wheel_b"));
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
  Ref<RigBikeType> type;
  Ref<AIBrain> rider;
  Ref<RigBike> bike;
  GroundContactArray ground;
  RigHooks hooks;
  TransportContactHooks *previousHooks = nullptr;
};

} // namespace motorcyclebench

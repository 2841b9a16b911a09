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
#include "lib/GroundVehicles/motorcycle.hpp"
#include "lib/GroundVehicles/motorcycleType.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "tests/lib/GroundVehicles/sprungModelFixture.hpp"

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
  void AddDampers(LODShape *model) { sprungtest::BindDampers(_dampers, {"front", "back"}, model); }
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
    const sprungtest::SprungModel frame = sprungtest::FrameModel(Mass, 1.5f);
    model = sprungtest::BuildSprungModel(frame);
    const std::vector<Vector3P> &contact = frame.contact;

    type = sprungtest::LoadSprungType<RigBikeType>("BenchBike", model);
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

  BenchGlobalsScope globals;
  Ref<LODShapeWithShadow> model;
  Ref<RigBikeType> type;
  Ref<AIBrain> rider;
  Ref<RigBike> bike;
  GroundContactArray ground;
  RigHooks hooks;
  TransportContactHooks *previousHooks = nullptr;
};

} // namespace motorcyclebench

// Airplane and helicopter types from configuration text: the first class
// of "CfgVehicles" loaded as both (arrays of any size, keys missing or of
// the wrong kind, any top speed) and set up on a fixed model with interior
// view levels, rotor selections, a pilot eye and memory points; every
// level bound and unbound, the lift asked for speeds, collectives and
// altitudes from the tail of the input, the path costs of those bytes
// taken, and the animation sources of both made and read on new vehicles.
#include <cstdint>
#include <cstring>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "tests/lib/Objects/boxModels.hpp"

namespace {

// Visual boxes of resolution 1 (selections "a" and "b"), 1000, 1100 (point
// "p" inside) and 1200, and a memory level with points "a" to "c".
Ref<LODShapeWithShadow> AirFuzzModel() {
  using p3dwriter::Selection;
  p3dwriter::Level outside = boxmodels::Box(2, 1, false);
  outside.tags = {Selection("a", std::vector<uint8_t>(8, 1), std::vector<uint8_t>(12, 1)),
                  Selection("b", std::vector<uint8_t>(8, 1), std::vector<uint8_t>(12, 0))};
  p3dwriter::Level pilot = boxmodels::Box(2, 1100, false);
  pilot.points.push_back(p3dwriter::Point{0.2f, 0.1f, 0.1f});
  std::vector<uint8_t> eye(9, 0);
  eye[8] = 1;
  pilot.tags = {Selection("p", eye, std::vector<uint8_t>(12, 0))};
  p3dwriter::Level memory;
  memory.points = {{0, 1, 1}, {1, 0, 0}, {-1, 0, 0}};
  memory.resolution = 1e15f;
  memory.tags = {Selection("a", {1, 0, 0}, {}), Selection("b", {0, 1, 0}, {}), Selection("c", {0, 0, 1}, {})};
  return boxmodels::LoadModel(
      {outside, boxmodels::Box(2, 1000, false), pilot, boxmodels::Box(2, 1200, false), memory});
}

const char *const AirFuzzSources[] = {"gear", "flap", "elevator", "rotor", "rudder", "aileronT", "aileronB",
                                      "aoa", "aileron", "speedBrake", "wheel", "cabin", "thrustVector",
                                      "noseWheelTurn", "rotorH", "rotorV", "rotorHDive", "rotorVDive",
                                      "cyclicForward", "cyclicAside", "speed", "unknown"};

template <class Type> void AirFuzzLevels(Type &type, LODShape &model, bool bind) {
  for (int level = 0; level < model.NLevels(); ++level) {
    if (bind) type.InitShapeLevel(level);
    else type.DeinitShapeLevel(level);
  }
}

// The path costs of the type for words and gradients from the bytes.
void AirFuzzCosts(const EntityAIType &type, FuzzBytes &bytes) {
  for (int i = 0; i < 4; ++i) {
    const uint32_t word = uint32_t(bytes.Int());
    float extra = 0;
    (void)type.GetBaseCost(word, true, (word & 1) != 0);
    (void)type.GetFieldCost(word, 0);
    (void)type.GetStepCost(word, extra);
    (void)type.GetGradientPenalty(bytes.AnyFloat());
  }
  (void)type.GetPrecision();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithConfigInput(data, size, [&] {
    ParamEntryPtr cls = FirstFuzzConfigClass("CfgVehicles");
    if (!cls) return;
    FuzzBytes bytes = FuzzLastBytes(data, size, 64);
    Ref<LODShapeWithShadow> model = AirFuzzModel();

    Ref<AirplaneType> plane = new AirplaneType(cls);
    plane->Load(cls, "");
    plane->SetShape(model);
    AirFuzzLevels(*plane, *model, true);
    AirFuzzCosts(*plane, bytes);
    {
      Ref<Airplane> vehicle = new Airplane(plane, nullptr, false);
      vehicle->SetSpeed(Vector3P(bytes.SmallOrAnyFloat(0.5f), bytes.SmallOrAnyFloat(0.01f), bytes.AnyFloat()));
      for (const char *name : AirFuzzSources)
        if (Ref<AnimationSource> source = plane->CreateAnimationSource(nullptr, name))
          (void)source->GetPhase(vehicle);
    }
    AirFuzzLevels(*plane, *model, false);
    plane->DeinitShape();

    Ref<HelicopterType> heli = new HelicopterType(cls);
    heli->Load(cls, "");
    heli->SetShape(model);
    AirFuzzLevels(*heli, *model, true);
    AirFuzzCosts(*heli, bytes);
    for (int k = 0; k < 6; ++k) {
      const Vector3P speed(bytes.SmallOrAnyFloat(2.0f), bytes.SmallOrAnyFloat(0.5f), bytes.SmallOrAnyFloat(2.0f));
      (void)heli->GetLift(speed, bytes.SmallOrAnyFloat(0.01f), bytes.SmallOrAnyFloat(50.0f));
    }
    {
      Ref<Helicopter> vehicle = new Helicopter(heli, nullptr, false);
      for (const char *name : AirFuzzSources)
        if (Ref<AnimationSource> source = heli->CreateAnimationSource(nullptr, name))
          (void)source->GetPhase(vehicle);
    }
    AirFuzzLevels(*heli, *model, false);
    heli->DeinitShape();
  });
}

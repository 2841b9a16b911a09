// Crewed vehicle types from configuration text: the first class of
// "CfgVehicles" loaded as a crewed type (its turret tree, sounds and sound
// events of any shape) and set up on a fixed model with memory points and
// crew proxies; every level bound and unbound, turret paths taken from the
// tail of the input looked up, the animation sources of the fixture names
// made and read, and the model data released and bound again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "tests/lib/Objects/boxModels.hpp"

namespace {

// A visual box, a geometry box and a memory level with gun, get-in and
// direction points.
Ref<LODShapeWithShadow> CrewedFuzzModel() {
  using p3dwriter::Selection;
  p3dwriter::Level memory;
  memory.points = {{0, 2, 3}, {0, 2, 1}, {2, 0, 0}, {-2, 0, 0}, {-2.5f, 0, 0}, {0, 1, 0}};
  memory.resolution = 1e15f;
  memory.tags = {Selection("a", {1, 0, 0, 0, 0, 0}, {}), Selection("b", {0, 1, 0, 0, 0, 0}, {}),
                 Selection("c", {0, 0, 1, 1, 0, 0}, {}), Selection("d", {0, 0, 0, 0, 1, 0}, {}),
                 Selection("e", {0, 0, 0, 0, 0, 1}, {})};
  Ref<LODShapeWithShadow> model =
      boxmodels::LoadModel({boxmodels::Box(2, 1, false), boxmodels::Box(2, 1e13f), memory});
  // A level of proxies numbered from -1 to 300, of the classes "Proxyseat"
  // and "Proxymast" the text may define.
  Ref<Shape> level = new Shape;
  if (level->Resize(3)) {
    level->TexCoord(0).Init(0, 0, 1, 1);
    for (int i = 0; i < 3; ++i) {
      level->SetPos(i) = Vector3P(float(i & 1), 0, float(i >> 1));
      level->SetNormal(i, Vector3P(0, 1, 0));
      level->TexCoord(0).SetUV(i, 0, 0);
    }
    level->AddFaceOnly(Poly{0, 1, 2});
    level->SetSingleSection(SectionProperties());
    const int numbers[] = {-1, 0, 1, 2, 3, 256, 257, 300};
    for (int i = 0; i < 8; ++i) {
      Ref<ProxyObject> proxy = new ProxyObject;
      proxy->name = RString(i % 3 == 2 ? "data\\mast" : "data\\seat");
      proxy->id = numbers[i];
      proxy->index = i;
      Matrix4P transform;
      transform.SetRotationY(0.3f * float(i));
      transform.SetPosition(Vector3P(float(i), 0, 0));
      proxy->transform = transform;
      proxy->invTransform = transform.InverseGeneral();
      level->AddProxy(proxy);
    }
    level->RecalculateFaceFlags();
    level->CalculateMinMax();
    model->AddShape(level, 2.0f);
  }
  return model;
}

const char *const CrewedFuzzSources[] = {"altRadar", "altBaro", "speed", "vertSpeed", "rpm", "direction",
                                         "turretDir", "hatchDriver", "drivingWheel", "horizonBank", "horizonDive",
                                         "fuel", "gmeter", "gmeterx", "gmetery", "gmeterz", "mainTurret", "mainGun",
                                         "hatchGunner", "unknown"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithConfigInput(data, size, [&] {
    ParamEntryPtr cls = FirstFuzzConfigClass("CfgVehicles");
    if (!cls) return;
    Ref<LODShapeWithShadow> model = CrewedFuzzModel();
    Ref<TransportType> type = new TransportType(cls);
    type->Load(cls, "");
    type->SetShape(model);
    for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);

    // Paths from the last bytes of the input: a length, then indices
    // from -2 to 5.
    FuzzBytes bytes = FuzzLastBytes(data, size, 32);
    for (int p = 0; p < 8; ++p) {
      int path[4];
      const int length = bytes.Byte() % 5;
      for (int k = 0; k < length; ++k) path[k] = int(bytes.Byte() % 8) - 2;
      (void)type->GetTurretType(path, length);
    }
    {
      Ref<Transport> vehicle = new Transport(model, type, CreateObjectId{});
      vehicle->SetFuel(bytes.SmallOrAnyFloat(0.5f));
      for (const char *name : CrewedFuzzSources)
        if (Ref<AnimationSource> source = type->CreateAnimationSource(nullptr, name))
          (void)source->GetPhase(vehicle);
      (void)type->GetMaxWeaponRange();
      (void)type->GetThreat(100, 1);
    }
    for (int level = 0; level < model->NLevels(); ++level) type->DeinitShapeLevel(level);
    type->DeinitShape();
    type->InitShape();
    type->DeinitShape();
  });
}

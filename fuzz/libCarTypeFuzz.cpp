// Car types from configuration text: the first class of "CfgVehicles"
// (with "PlateInfos" of any shape, any "scudModel" names, odd "HitPoints"
// and handling keys of any value) loaded as a car type and set up on fixed
// models with plates, a land-contact level and rocket proxies, or without
// a land-contact level; every level bound and unbound, the path costs of
// bytes from the input taken, the animation sources made and read on a new
// car, and the model data released.
#include <cstdint>
#include <cstring>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "tests/lib/Objects/boxModels.hpp"

namespace {

// A visual box with the selection "spz", a geometry box, a memory level
// and, when asked, a land-contact level of four points.
Ref<LODShapeWithShadow> CarFuzzModel(bool landContact) {
  using p3dwriter::Selection;
  p3dwriter::Level visual = boxmodels::Box(2, 1, false);
  visual.tags = {Selection("spz", std::vector<uint8_t>(8, 1), std::vector<uint8_t>(12, 1))};
  p3dwriter::Level memory;
  memory.points = {{0, 1, 1}, {1, 0, 0}};
  memory.resolution = 1e15f;
  memory.tags = {Selection("a", {1, 0}, {}), Selection("b", {0, 1}, {})};
  std::vector<p3dwriter::Level> levels = {visual, boxmodels::Box(2, 1e13f), memory};
  if (landContact) {
    p3dwriter::Level contact;
    contact.resolution = 2e15f;
    contact.points = {{-1, 0, -2}, {1, 0, -2}, {-1, 0, 2.5f}, {1, 0, 2.5f}};
    levels.push_back(contact);
  }
  return boxmodels::LoadModel(levels);
}

// A level of one triangle with the proxies "scud", "scud2" and "scud".
Ref<Shape> CarFuzzProxyLevel() {
  Ref<Shape> level = new Shape;
  if (!level->Resize(3)) return level;
  level->TexCoord(0).Init(0, 0, 1, 1);
  const Vector3P points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    level->SetPos(i) = points[i];
    level->SetNormal(i, Vector3P(0, 1, 0));
    level->TexCoord(0).SetUV(i, 0, 0);
  }
  level->AddFaceOnly(Poly{0, 1, 2});
  level->SetSingleSection(SectionProperties());
  const char *const names[] = {"scud", "scud2", "scud"};
  for (int i = 0; i < 3; ++i) {
    Ref<ProxyObject> proxy = new ProxyObject;
    proxy->name = RString(names[i]);
    proxy->id = i + 1;
    proxy->index = i;
    level->AddProxy(proxy);
  }
  level->RecalculateFaceFlags();
  level->CalculateMinMax();
  return level;
}

const char *const CarFuzzSources[] = {"wheel", "damper", "scudlaunch", "fuel", "unknown"};

void CarFuzzLevels(CarType &type, LODShape &model, bool bind) {
  for (int level = 0; level < model.NLevels(); ++level) {
    if (bind) type.InitShapeLevel(level);
    else type.DeinitShapeLevel(level);
  }
}

void CarFuzzCosts(const CarType &type, FuzzBytes &bytes) {
  for (int i = 0; i < 4; ++i) {
    const uint32_t word = uint32_t(bytes.Int());
    float extra = bytes.AnyFloat();
    (void)type.GetBaseCost(word, (word & 2) != 0, (word & 1) != 0);
    (void)type.GetFieldCost(word, bytes.Int());
    (void)type.GetStepCost(word, extra);
    int pending = bytes.Int();
    (void)type.GetTurnCost(bytes.Int(), pending, (word & 4) != 0);
    (void)type.GetGradientPenalty(bytes.AnyFloat());
    (void)type.GetFieldKindFactors(bytes.Int(), bytes.Int());
    (void)type.GetCostEstimate(word, bytes.AnyFloat(), 0);
  }
}

void CarFuzzModelPass(const ParamEntryPtr &cls, LODShapeWithShadow *model, FuzzBytes &bytes) {
  Ref<CarType> type = new CarType(cls);
  type->Load(cls, "");
  type->SetShape(model);
  CarFuzzLevels(*type, *model, true);
  CarFuzzCosts(*type, bytes);
  {
    Ref<Car> car = new Car(type, nullptr);
    for (const char *name : CarFuzzSources)
      if (Ref<AnimationSource> source = type->CreateAnimationSource(nullptr, name)) (void)source->GetPhase(car);
    (void)car->Friction(Vector3P(bytes.AnyFloat(), bytes.AnyFloat(), bytes.AnyFloat()));
  }
  CarFuzzLevels(*type, *model, false);
  type->DeinitShape();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithConfigInput(data, size, [&] {
    ParamEntryPtr cls = FirstFuzzConfigClass("CfgVehicles");
    if (!cls) return;
    FuzzBytes bytes = FuzzLastBytes(data, size, 64);
    Ref<LODShapeWithShadow> full = CarFuzzModel(true);
    full->AddShape(CarFuzzProxyLevel(), 2.0f);
    CarFuzzModelPass(cls, full, bytes);
    Ref<LODShapeWithShadow> bare = CarFuzzModel(false);
    CarFuzzModelPass(cls, bare, bytes);
  });
}

// Camera effects from outside data: the input is a mission description
// with any "CfgCameraEffects" classes (any "type", "chain" and "file"),
// then, after a line "#save", a saved archive whose class "fx" is a camera
// effect of any "type", "name", "index", "cPos" and nested "act" (to any
// depth). Each configured effect is made on an object and stepped; the
// saved one is loaded in both passes and stepped 100 times.
#include <cstdint>
#include <cstring>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/CamEffects/cameraEffects.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Ui/missionSession.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// At most this many configured effects are made from one input.
constexpr int CameraFuzzEffects = 8;

void CameraFuzzStep(CameraEffect &effect, int steps) {
  for (int i = 0; i < steps && !effect.IsTerminated(); ++i) {
    effect.Simulate(0.25f);
    effect.Prepare();
    (void)effect.GetTransform();
    (void)effect.GetFOV();
    (void)effect.IsInside();
  }
}

void CameraFuzzMakeConfigured(Object *object) {
  ParamEntryPtr effects = MissionConfig().FindEntry("CfgCameraEffects");
  if (!effects || !effects->IsClass()) return;
  ParamEntryPtr array = effects->FindEntry("Array");
  if (!array || !array->IsClass()) return;
  const int n = array->GetEntryCount();
  for (int i = 0; i < n && i < CameraFuzzEffects; ++i) {
    ParamEntryPtr entry = array->GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    const RString name(entry->GetName().Data());
    for (bool infinite : {false, true}) {
      Ref<CameraEffect> effect = CreateCameraEffect(object, name.Data(), i, infinite);
      if (effect) CameraFuzzStep(*effect, 20);
    }
  }
}

void CameraFuzzLoadSaved(const std::string &text, Object *object) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in, nullptr, false);
  if (!ar.IsLoaded()) return;
  Ref<CameraEffect> effect;
  for (int pass = 1; pass <= 2; ++pass) {
    ar.SetPass(pass);
    if (SerializeCameraEffect(ar, "fx", effect, 1) != LSOK) return;
  }
  if (!effect) return;
  effect->SetObject(object);
  CameraFuzzStep(*effect, 100);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  Engine *previousEngine = GEngine;
  EngineDummy engine;
  GEngine = &engine;
  {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t split = input.find("#save\n");
    const std::string config = input.substr(0, split);
    const std::string saved = split == std::string::npos ? std::string() : input.substr(split + 6);
    Ref<Object> object = new Object(nullptr, CreateObjectId{});
    if (MissionConfig().ParseText(config.data(), config.size(), "description.ext") == LSOK)
      CameraFuzzMakeConfigured(object);
    CameraFuzzLoadSaved(saved, object);
    MissionConfig().Clear();
    GShapes().ClearMap();
    GShapes().ClearCache();
  }
  GEngine = previousEngine;
  GFrameFunctions = previousFrame;
  return 0;
}

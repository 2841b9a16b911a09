// Entity type configuration: text through the configuration parser, then
// the vehicle type bank asked for every class of "CfgVehicles", "CfgAmmo"
// and "CfgNonAIVehicles", each type preloading, taking and giving back its
// model data; AI types are asked whether they need supplies and for their
// views. Configuration errors are counted by the loads' capture scopes.
// No file is opened: the name check refuses every name.
#include <cstdarg>
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "lib/Entities/vehicleTypes.hpp"

namespace {
// Drops every line; errors still reach the innermost capture scope.
class VehicleTypesFuzzFrame : public QuietFrame {
public:
  void ErrorMessage(const char *, va_list) override {
    if (GErrorCapture) GErrorCapture->Add(new ErrorInfo());
  }
  void ErrorMessageLevel(int32_t, const char *format, va_list argptr) override { ErrorMessage(format, argptr); }
};

void AskAIType(const EntityType *type) {
  const auto *ai = dynamic_cast<const EntityAIType *>(type);
  if (!ai) return;
  (void)ai->IsSupplier();
  float heading = 3, dive = -2, fov = 5;
  ai->GetViewPilot().Limit(heading, dive, fov);
  ai->GetHeadLimits().Limit(heading, dive);
  (void)ai->GetCostEstimate(0, 100, 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  VehicleTypesFuzzFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    VehicleTypes().Init();
    for (int r = 0; r < 3; ++r) {
      ParamClass *root = VehicleTypes().Root(r);
      if (!root) continue;
      for (int i = 0; i < root->GetEntryCount(); ++i) {
        ParamEntryPtr cls = root->GetEntry(i);
        if (!cls || !cls->IsClass()) continue;
        Ref<EntityType> type = VehicleTypes().New(cls->GetName().Data());
        if (!type) continue;
        AskAIType(type);
        (void)type->PreloadShape();
        type->ShapeAddRef();
        type->ShapeRelease();
      }
    }
  }
  VehicleTypes().Clear();
  Pars().Clear();
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}

// Ammunition types from arbitrary configuration text: the input up to its
// first '|' is the body of the one "CfgAmmo" class "Shell", the rest the body
// of the one "CfgVehicles" class "Case" (sound sets of any length, "HitEffects"
// of any kind, colours of any size, "cartridge" naming anything). The
// ammunition is made through the type bank, its model data built, its hit
// effects and fly-by sounds asked for, and its model data given back.
// No file is opened: the name check refuses every name.
#include <cstdint>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  const std::string input(reinterpret_cast<const char *>(data), size);
  const size_t split = input.find('|');
  const std::string ammoBody = input.substr(0, split);
  const std::string vehicleBody = split == std::string::npos ? std::string() : input.substr(split + 1);
  const std::string text = "class CfgVehicles {\nclass Case {\n" + vehicleBody + "\n};\n};\nclass CfgAmmo {\nclass Shell {\n" +
                           ammoBody + "\n};\n};\n";
  if (Pars().ParseText(text.c_str(), text.size(), "config.cpp") == LSOK) {
    VehicleTypes().Init();
    Ref<EntityType> type = VehicleTypes().New("Shell");
    if (type) {
      type->ShapeAddRef();
      if (auto *ammo = dynamic_cast<AmmoType *>(type.GetRef())) (void)ammo->GetHitEffects("hitGround");
      (void)type->GetBulletFlySound(0.0f);
      (void)type->GetBulletFlySound(1.0f);
      type->ShapeRelease();
    }
  }
  VehicleTypes().Clear();
  Pars().Clear();
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}

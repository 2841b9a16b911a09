// World configuration: text through the configuration parser into the
// global configuration, then a landscape made on the engine without
// rendering (which reads "CfgWorlds" >> "DefaultWorld") and the set-up of
// every class of "CfgWorlds". No file is opened: the name check refuses
// every name, so models, textures and materials of the input read nothing.
#include <cstdarg>
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "lib/Objects/shapeBank.hpp"

namespace {
class WorldConfigRefuseFiles : public DataNameFunctions {
public:
  bool AcceptFileName(const char *) override { return false; }
};
WorldConfigRefuseFiles GWorldConfigRefuseFiles;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GWorldConfigRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  GEngine = engine;
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    Landscape land(engine, nullptr, true);
    ParamEntryPtr worlds = Pars() >> "CfgWorlds";
    if (worlds && worlds->IsClass())
      for (int i = 0; i < worlds->GetEntryCount(); ++i) {
        ParamEntryPtr cls = worlds->GetEntry(i);
        if (cls && cls->IsClass()) land.InitWorld(*cls);
      }
    int locations = 0;
    land.GetLocations().ForEachLocation([&](Location &location) {
      if (location._id < 0) __builtin_trap();
      ++locations;
      return false;
    });
    if (land.GetTerrainMaterialCount() != 1) __builtin_trap();
  }
  Pars().Clear();
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}

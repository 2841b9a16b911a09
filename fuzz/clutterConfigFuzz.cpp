// Clutter configuration: text parsed as a world class with arbitrary
// "Clutter" subclasses, "clutterGrid" and a surface's clutter rows (class
// "Surface": names[] and probabilities[]), read into the landscape's clutter
// table, bound, and turned into a generated position map. No file is opened.
#include <cstdarg>
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/clutterPosMaps.hpp"
#include "lib/clutterTypes.hpp"
#include "lib/dataNameHooks.hpp"
#include "lib/engDummy.hpp"
#include "lib/landscape.hpp"
#include "tests/lib/quietFrame.hpp"
#include "lib/shapeBank.hpp"

namespace {
class ClutterFuzzRefuseFiles : public DataNameFunctions {
public:
  bool AcceptFileName(const char *) override { return false; }
};
ClutterFuzzRefuseFiles GClutterFuzzRefuseFiles;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GClutterFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  GEngine = engine;
  {
    ParamFile file;
    if (file.ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
      Landscape land(engine, nullptr, true);
      land.InitClutterTypes(file);
      if (land.GetClutterTypes().Size() > MaxClutterTypes) __builtin_trap();
      SurfaceInfo surface;
      ParamEntryPtr rows = file.FindEntry("Surface");
      if (rows && rows->IsClass()) {
        ParamEntryPtr names = rows->FindEntry("names");
        ParamEntryPtr probabilities = rows->FindEntry("probabilities");
        if (names && probabilities && names->IsArray() && probabilities->IsArray())
          for (int i = 0; i < names->GetSize() && i < probabilities->GetSize() && i < 4; ++i) {
            SurfaceClutter row;
            row.name = (*names)[i].GetValueInterned();
            row.probability = (*probabilities)[i].GetFloat();
            surface._clutter.Add(row);
          }
      }
      BindSurfaceClutter(surface, land);
      ParamEntryPtr grid = file.FindEntry("clutterGrid");
      const int n = ClutterPosMapSize(50.0f, grid ? grid->GetFloat() : 1.0f);
      if (n < 0 || n > MaxClutterCellsPerSide) __builtin_trap();
      if (n > 0) {
        GroundClutterPosMap map(n, n, 0, surface._clutter);
        map.MakeReady();
        for (int z = 0; z < n; ++z)
          for (int x = 0; x < n; ++x)
            if (map.GetType(x, z) >= land.GetClutterTypes().Size()) __builtin_trap();
      }
      UnbindSurfaceClutter(surface);
    }
  }
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}

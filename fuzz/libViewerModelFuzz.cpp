// Model buffers of arbitrary bytes through the world's model preview on a
// small landscape the tool supplied: the buffer, then its first half while
// the first preview stands. A load that fails must leave the world as it
// was: the same entities, the same camera object and the same preview
// variables.
#include <cstdint>
#include <cstring>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/viewer.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

void ConfigureViewerFuzzOnce() {
  static bool configured = false;
  if (configured) return;
  configured = true;
  static const char text[] = "class CfgWorlds { class DefaultWorld {}; class Intro {}; };\n"
                             "class CfgVehicles { class All {}; class FuzzVehicle { simulation = \"tank\"; "
                             "scope = 2; model = \"\"; reversed = 0; }; };\n";
  (void)Pars().ParseText(text, std::strlen(text), "config.cpp");
}

struct ViewerFuzzState {
  std::vector<Object *> entities;
  Object *camera = nullptr;
  Object *zero = nullptr;
  Object *cursor = nullptr;
  bool operator==(const ViewerFuzzState &other) const {
    return entities == other.entities && camera == other.camera && zero == other.zero && cursor == other.cursor;
  }
};

Object *ViewerFuzzVariable(World &world, const char *name) {
  GameValue value;
  return world.GetMissionNamespace()->VarGet(name, value) ? GetValueObject(value) : nullptr;
}

ViewerFuzzState ViewerFuzzSnapshot(World &world) {
  ViewerFuzzState state;
  world.ForEachVehicle([&](Object *entity) { state.entities.push_back(entity); });
  state.camera = world.GetCameraOn();
  state.zero = ViewerFuzzVariable(world, ViewerObjectVariable);
  state.cursor = ViewerFuzzVariable(world, ViewerCursorVariable);
  return state;
}

void ViewerFuzzLoad(World &world, const uint8_t *data, size_t size) {
  const ViewerFuzzState before = ViewerFuzzSnapshot(world);
  if (!world.ViewerLoadModelFromMemory(data, size, "fuzz.p3d") && !(ViewerFuzzSnapshot(world) == before))
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  ConfigureViewerFuzzOnce();
  VehicleTypes().Init();
  World *previousWorld = GWorld;
  Landscape *previousLand = GLandscape;
  {
    Landscape land(GEngine, nullptr, true);
    (void)land.SetDimensions(4, 4, 4, 4, 10.0f);
    land.SetWorldSupplied(true);
    GLandscape = &land;
    {
      World world;
      GWorld = &world;
      ViewerFuzzLoad(world, data, size);
      ViewerFuzzLoad(world, data, size / 2);
      world.Clear();
    }
    GWorld = previousWorld;
  }
  GLandscape = previousLand;
  // The preview's types come back to the program's bank when unused; they
  // go with it here, as every type target lets its types go.
  VehicleTypes().Clear();
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}

// The geography pass over a world class from configuration text: the text
// goes through the configuration parser into the global configuration; a
// 16 x 16 landscape named "fuzzland" reads its class of "CfgWorlds" (its
// replacement rules, named locations and the forest tree count) and gets
// generated terrain and objects of eight bank models; then the replacement
// rules and the geography pass run. No file is opened: the name check
// refuses every name, so every bank model is one the harness fills in.
#include <cmath>
#include <cstdint>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/World/glob.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {
constexpr int GeoFuzzRange = 16, GeoFuzzTerrain = 32, GeoFuzzModels = 8;
constexpr float GeoFuzzSquare = 50.0f;
const char *const GeoFuzzClasses[GeoFuzzModels] = {"road", "forest", "treehard", "bushsoft", "house", "church", "", "treesoft"};

// Bank model i ("data\\m<i>.p3d", the rules' names): its class, map type
// and mass vary; half are large with a geometry level; their centres stay
// within a few metres, so placed replacements stay near their square.
Ref<LODShapeWithShadow> GeoFuzzModel(int i) {
  const std::string name = "data\\m" + std::to_string(i) + ".p3d";
  Ref<LODShapeWithShadow> model = GShapes().New(name.c_str(), ShapeBank::LoadNoBankMark);
  model->_className = RString(GeoFuzzClasses[i]);
  model->_mapType = i;
  model->_mass = float(i * 3);
  const float reach = float(1 + i * 4);
  model->_minMax[0] = Vector3P(-reach, -1, -reach);
  model->_minMax[1] = Vector3P(reach, 2, reach);
  model->_boundingCenter = Vector3P(float(i % 3) - 1, float(i % 2), float(i % 4) - 1.5f);
  if (i % 2 == 0 && model->FindGeometryLevel() < 0) {
    Ref<Shape> geometry = new Shape;
    if (geometry->Resize(2)) {
      geometry->SetPos(0) = Vector3P(-reach, -1, -reach);
      geometry->SetPos(1) = Vector3P(reach, float(i), reach);
      geometry->CalculateMinMax();
      if (model->AddShape(geometry, 1e13f) >= 0) {
        model->FindSpecialLevels();
        model->_geomComponents = new ConvexComponents;
        model->_geomComponents->Add(Ref<ConvexComponent>(new ConvexComponent));
      }
    }
  }
  return model;
}

// Whether every rule of the world class names at most four replacements. A
// replacement moved into a later square is replaced again there; wide rules
// chained over the eight models would multiply the objects beyond any bound.
bool GeoFuzzNarrowRules(const ParamEntry &world) {
  ParamEntryPtr rules = world.FindEntry("ReplaceObjects");
  if (!rules || !rules->IsClass()) return true;
  for (int j = 0; j < rules->GetEntryCount(); ++j) {
    ParamEntryPtr rule = rules->GetEntry(j);
    ParamEntryPtr with = rule && rule->IsClass() ? rule->FindEntry("with") : ParamEntryPtr();
    if (with && with->IsArray() && with->GetSize() > 4) return false;
  }
  return true;
}

void GeoFuzzRun(EngineDummy &engine, size_t size) {
  Landscape land(&engine, nullptr, true);
  if (!land.SetDimensions(GeoFuzzRange, GeoFuzzRange, GeoFuzzTerrain, GeoFuzzTerrain, GeoFuzzSquare)) return;
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  ParamEntryPtr world = worlds && worlds->IsClass() ? worlds->FindEntry("fuzzland") : ParamEntryPtr();
  if (world && world->IsClass()) {
    if (!GeoFuzzNarrowRules(*world)) return;
    land.InitWorld(*world);
  }
  land.SetWorldFileName("data\\fuzzland.wrp");
  // Terrain and objects from a generator seeded by the input's size.
  uint32_t seed = uint32_t(size) * 2654435761u + 1;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int z = 0; z < GeoFuzzTerrain; ++z)
    for (int x = 0; x < GeoFuzzTerrain; ++x) land.SetHeight(x, z, float(int(next() % 200)) * 0.1f - 6.0f);
  Ref<LODShapeWithShadow> models[GeoFuzzModels];
  for (int i = 0; i < GeoFuzzModels; ++i) models[i] = GeoFuzzModel(i);
  const float side = GeoFuzzSquare * GeoFuzzRange;
  for (int k = 0; k < 120; ++k) {
    const float x = float(next() % 65536) / 65536.0f * side, z = float(next() % 65536) / 65536.0f * side;
    int sx, sz;
    land.PositionToSquare(x, z, sx, sz);
    const int id = int(next() % 4096);
    Ref<Object> object =
        NewLandscapeObject(models[next() % GeoFuzzModels], CreateObjectId{id, land.NewObjectId(id, sx, sz)});
    Matrix3P turn;
    turn.SetRotationY(float(next() % 628) * 0.01f);
    object->SetTransform(Matrix4P(turn, Vector3P(x, 0, z)));
    object->SetObjectType(Object::Primary);
    object->SetDestructType(uint8_t(next() % 6));
    land.AddObject(object);
  }
  land.RemoveMountLocations();
  land.InitGeography();
  for (int z = -1; z <= GeoFuzzRange; ++z)
    for (int x = -1; x <= GeoFuzzRange; ++x) {
      const SquareGeography g = land.GetGeography(x, z);
      if (g.Road() && g.Blocked()) __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  GEngine = engine;
  const uint8_t previousFlag = GAppModeFlag;
  GAppModeFlag = 0;
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) GeoFuzzRun(*engine, size);
  Pars().Clear();
  GShapes().ClearCache();
  GLocationTypes().Clear();
  GAppModeFlag = previousFlag;
  GFrameFunctions = previousFrame;
  return 0;
}

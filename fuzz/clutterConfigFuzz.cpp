// Clutter configuration: text parsed as the configuration whose root is a
// world class with arbitrary "Clutter" subclasses and "clutterGrid", and
// whose "CfgSurfaces" classes (with their "CfgSurfaceCharacters") give the
// surfaces of up to six terrain layers. The clutter table is read, the
// surfaces bound, a multi-layer terrain material gets its position maps, and
// every map is generated and, when small, its coverage texture drawn. The
// only files opened are two small models the target writes: "tall.p3d"
// (0.6 m) and "low.p3d" (0.05 m), which "model" entries may name.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Clutter/clutterPosMaps.hpp"
#include "lib/Clutter/clutterTypes.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/support/tempDir.hpp"

namespace {
class ClutterFuzzRefuseFiles : public DataNameFunctions {
public:
  bool AcceptFileName(const char *name) override {
    return std::strcmp(name, "tall.p3d") == 0 || std::strcmp(name, "low.p3d") == 0;
  }
};
ClutterFuzzRefuseFiles GClutterFuzzRefuseFiles;

// A model of one triangle whose top is height above its base.
std::string ClutterFuzzModel(float height) {
  p3dwriter::Level level = p3dwriter::Triangle();
  level.points[1].y = height;
  return p3dwriter::WriteFile("MLOD", {level});
}

// The folder with the two models, made once and removed at exit.
const std::string &ClutterFuzzFolder() {
  static testsupport::TempDir folder;
  static const std::string path = [] {
    folder.Write("tall.p3d", ClutterFuzzModel(0.6f));
    folder.Write("low.p3d", ClutterFuzzModel(0.05f));
    return folder.Path().string();
  }();
  return path;
}

// Coverage textures are drawn for maps up to this many cells per side.
constexpr int DrawnMapSide = 64;

const char *const LayerTextureNames[TerrainLayerCount] = {
    "#(argb,1,1,1)color(0.0,0,0,1)", "#(argb,1,1,1)color(0.1,0,0,1)", "#(argb,1,1,1)color(0.2,0,0,1)",
    "#(argb,1,1,1)color(0.3,0,0,1)", "#(argb,1,1,1)color(0.4,0,0,1)", "#(argb,1,1,1)color(0.5,0,0,1)",
};

void CheckMaps(Landscape &land, TexMaterial &material, int layers) {
  auto *maps = dynamic_cast<GroundClutterPosMaps *>(material.GetCustomData());
  if (!maps) __builtin_trap();
  for (int layer = 0; layer < TerrainLayerCount; ++layer) {
    GroundClutterPosMapWithTex *map = maps->Get(layer);
    if (!map) continue;
    if (layer >= layers || map->Width() < 1 || map->Width() > MaxClutterCellsPerSide) __builtin_trap();
    map->MakeReady();
    for (int z = 0; z < map->Height(); ++z)
      for (int x = 0; x < map->Width(); ++x)
        if (map->GetType(x, z) >= land.GetClutterTypes().Size()) __builtin_trap();
    Texture *texture = land.GetClutterCoverageTexture(&material, layer);
    if (!texture || map->Width() > DrawnMapSide) continue;
    const int w = texture->Width(0), h = texture->Height(0);
    std::vector<uint32_t> texels(size_t(w) * h);
    if (!texture->CopyLevelIn(0, 0, 0, w, h, PacARGB8888, texels.data())) __builtin_trap();
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GClutterFuzzRefuseFiles);
  FuzzWorkingFolder workingFolder(ClutterFuzzFolder());
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  GEngine = engine;
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    std::vector<Ref<SurfaceInfo>> surfaces;
    ParamEntryPtr classes = Pars().FindEntry("CfgSurfaces");
    if (classes && classes->IsClass())
      for (int i = 0; i < classes->GetEntryCount() && int(surfaces.size()) < TerrainLayerCount; ++i) {
        ParamEntryPtr entry = classes->GetEntry(i);
        if (!entry->IsClass()) continue;
        RString name = RString("#") + RString(entry->GetName().Data() ? entry->GetName().Data() : "");
        surfaces.push_back(new SurfaceInfo(name.Data()));
      }
    std::vector<Ref<Texture>> textures;
    std::vector<SurfaceInfo *> previousSurfaces;
    {
      Landscape land(engine, nullptr, true);
      land.InitClutterTypes(Pars());
      if (land.GetClutterTypes().Size() > MaxClutterTypes) __builtin_trap();
      ParamEntryPtr grid = Pars().FindEntry("clutterGrid");
      LandscapeTestAccess::SetClutterGrid(land, grid ? grid->GetFloat() : 1.0f);

      const int layers = int(surfaces.size());
      Ref<TexMaterial> material = new TexMaterial();
      material->SetShaders(PSTerrainX, VSTerrain);
      for (int j = 0; j < layers; ++j) {
        textures.push_back(GlobLoadTexture(LayerTextureNames[j]));
        previousSurfaces.push_back(textures.back()->GetSurface());
        textures.back()->SetSurface(surfaces[size_t(j)]);
        BindSurfaceClutter(*surfaces[size_t(j)], land);
        material->SetStageTexture(TerrainLayerTextureStage(j), textures.back());
      }
      material->SetLastStage(layers > 0 ? TerrainLayerTextureStage(layers - 1) : 0);
      LandscapeTestAccess::Materials(land).Add(material);
      land.InitClutterMaps();
      CheckMaps(land, *material, layers);
      land.ResetClutterBindings();
      if (material->GetCustomData()) __builtin_trap();
      for (const Ref<SurfaceInfo> &surface : surfaces) UnbindSurfaceClutter(*surface);
    }
    for (size_t j = 0; j < textures.size(); ++j) textures[j]->SetSurface(previousSurfaces[j]);
  }
  Pars().Clear();
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}

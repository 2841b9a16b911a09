#pragma once
// A landscape for tests: a minimal world configuration in the global
// configuration, a working folder of its own, and an engine whose textures
// record the usage hints and reload requests they receive.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Engine/txtBank.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Engine/stubTexture.hpp"
#include "tests/support/tempDir.hpp"

// Reaches the grids of a landscape that only world files and the
// simulation fill.
struct LandscapeTestAccess {
  static void SetSeaLevel(Landscape &l, float level) { l._seaLevel = level; }
  static void SetTerrainLodBias(Landscape &l, float bias) { l._terrainLodBias = bias; }
  static void SetMaxHeight(Landscape &l, float height) { l._maxHeight = height; }
  static void EnableTerrainSynth(Landscape &l, bool on) { l._enableTerrainSynth = on; }
  static void SetSeaTexture(Landscape &l, Texture *texture) { l._seaTexture = texture; }
  static void SetSeaMaterial(Landscape &l, TexMaterial *material) { l._seaMaterial = material; }
  static AutoArray<uint8_t> &Grass(Landscape &l) { return l._grass; }
  static AutoArray<uint8_t> &PrimaryLayers(Landscape &l) { return l._primaryTexture; }
  static RefArray<TexMaterial> &Materials(Landscape &l) { return l._terrainMaterials; }
  static void SetTexIndex(Landscape &l, int x, int z, int index) { l._texIndex.Set(x, z, uint16_t(index)); }
  static void SetClutterGrid(Landscape &l, float grid) { l._clutterGrid = grid; }
  static void SetClutterDist(Landscape &l, float distance) { l._clutterDist = distance; }
  static void SetWorld(Landscape &l, World *world) { l._world = world; }
  static const float *Heights(const Landscape &l) { return l._heights.Data(); }
  static void SetMinTreesInForestSquare(Landscape &l, int trees) { l._minTreesInForestSquare = trees; }
  static void SetMinRocksInRockSquare(Landscape &l, int rocks) { l._minRocksInRockSquare = rocks; }
  static void SetGeography(Landscape &l, int x, int z, int bits) { l.SetGeographyAt(x, z, bits); }
  // The roadway mark of a square; whether the near marks let a roadway
  // search at the position start; whether its search area has a marked
  // square.
  static bool RoadwayMark(const Landscape &l, int x, int z) { return l.HasRoadwayObjects(x, z); }
  static bool MayHaveRoadwayNear(const Landscape &l, float x, float z) { return l.MayHaveRoadwayNear(x, z); }
  static bool RoadwayInSearchArea(const Landscape &l, const Vector3P &position) {
    int xMin, xMax, zMin, zMax;
    ObjRadiusRectangle(l, xMin, xMax, zMin, zMax, position, position, 0);
    return l.AnyRoadwaySquare(xMin, xMax, zMin, zMax);
  }
  static AutoArray<ClutterInfo> &ClutterTypes(Landscape &l) { return l._clutterTypes; }
  static void SetClutterAlpha(Landscape &l, bool alpha) { l._clutterAlpha = alpha; }
  static void SetNoiseTexture(Landscape &l, Texture *texture) { l._noiseTexture = texture; }
  static void SetRainModel(Landscape &l, LODShapeWithShadow *model, Object *object) {
    l._clutterModel = model;
    l._clutterObject = object;
  }
  static void InitGrassMapInBands(Landscape &l, int bandPoints) { l.InitGrassMapInBands(bandPoints); }
  static void SetBaseTerrainMaterial(Landscape &l, TexMaterial *m) { l._baseTerrainMaterial = m; }
  static void SetShoreMaterials(Landscape &l, TexMaterial *shore, TexMaterial *foam, TexMaterial *wet) {
    l._shoreMaterial = shore;
    l._shoreFoamMaterial = foam;
    l._shoreWetMaterial = wet;
  }
};

namespace landtest {

// Replaces the global configuration: CfgWorlds with DefaultWorld naming
// that mid-detail texture, and the water surface.
inline void SetWorldConfig(const std::string &midDetailTexture) {
  [[maybe_unused]] bool parsed =
      worldtest::SetWorldConfig({{"DefaultWorld", {{"midDetailTexture", "\"" + midDetailTexture + "\""}}}});
}

// A texture that records what is asked of it.
class RecordingTexture : public texturetest::StubTexture {
public:
  explicit RecordingTexture(const char *name) { Init(name); }
  void SetUsageHint(int32_t hint) override { hints.push_back(hint); }
  void Reload() override { ++reloads; }
  int32_t AreaOfLevel(int) override { return 16; }
  int32_t Width(int) override { return 4; }
  int32_t Height(int) override { return 4; }
  PacFormat GetFormat() override { return PacARGB4444; }
  TexType GetTextureType() override { return TexTypeColor; }
  int GetSourceClass() override { return 0; }

  std::vector<int32_t> hints;
  int reloads = 0;
};

// A bank that gives one recording texture per name, files or not.
class RecordingTextBank : public AbstractTextBank {
public:
  ~RecordingTextBank() override { textures.clear(); }
  Ref<Texture> CreateTexture(ITextureSource *source) override {
    delete source;
    return Ref<Texture>(new RecordingTexture("#made"));
  }
  Ref<Texture> Load(const char *name) override {
    Ref<Texture> &texture = textures[name];
    if (!texture) texture = new RecordingTexture(name);
    return texture;
  }
  UseMipmapResult UseMipmap(Texture *, int level, int top, int) override { return {level, top}; }
  MipmapState GetMipmapState(Texture *texture) override { return {texture, 0}; }
  void Reset() override {}
  void ListTextures(RefArray<Texture> &out) override {
    for (auto &entry : textures) out.Add(entry.second);
  }
  void OnObjectRemoved(void *) override {}
  RecordingTexture *Find(const std::string &name) {
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : static_cast<RecordingTexture *>(it->second.GetRef());
  }

  std::map<std::string, Ref<Texture>> textures;
};

class RecordingTextureEngine : public EngineDummy {
public:
  AbstractTextBank *TextBank() override { return &bank; }
  RecordingTextBank bank;
};

// A working folder, the engine as GEngine, the world configuration and a
// landscape made on it; everything is undone in reverse order.
template <class EngineType = RecordingTextureEngine> class LandscapeScope {
public:
  // The default world names midDetailTexture (a data name; empty for none).
  explicit LandscapeScope(const std::string &midDetailTexture = "data\\mid.paa")
      : _previousFolder(Platform::CurrentFolder()), _previousEngine(GEngine) {
    (void)Platform::SetCurrentFolder(dir.Path().string());
    engine = std::make_unique<EngineType>();
    GEngine = engine.get();
    SetWorldConfig(midDetailTexture);
    landscape = std::make_unique<Landscape>(GEngine, nullptr, true);
  }
  ~LandscapeScope() {
    landscape.reset();
    GTexMaterialBank().FlushUnused();
    GShapes().ClearCache();
    PreloadedTextures::Release();
    engine.reset();
    GEngine = _previousEngine;
    Pars().Clear();
    (void)Platform::SetCurrentFolder(_previousFolder);
  }
  LandscapeScope(const LandscapeScope &) = delete;
  LandscapeScope &operator=(const LandscapeScope &) = delete;

  // A file under a data name ("data\\m.qzmat").
  void Write(const std::string &dataName, const std::string &text) {
    std::string host = dataName;
    for (char &c : host)
      if (c == '\\') c = '/';
    dir.Write(host, text);
  }

  testsupport::TempDir dir;
  std::unique_ptr<EngineType> engine;
  std::unique_ptr<Landscape> landscape;

private:
  std::string _previousFolder;
  Engine *_previousEngine;
};

} // namespace landtest

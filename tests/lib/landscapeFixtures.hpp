#pragma once
// A landscape for tests: the least world configuration it reads, the engine
// without rendering in a temporary folder, and access to the grids that
// only world files and the simulation fill.
#include <cstring>
#include <functional>
#include <memory>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/material.hpp"
#include "lib/landscape.hpp"
#include "lib/paramFileExt.hpp"
#include "lib/shapeBank.hpp"
#include "tests/lib/bankFixtures.hpp"

struct LandscapeTestAccess {
  static void SetSeaLevel(Landscape &l, float level) { l._seaLevel = level; }
  static void EnableTerrainSynth(Landscape &l, bool on) { l._enableTerrainSynth = on; }
  static void SetSeaTexture(Landscape &l, Texture *texture) { l._seaTexture = texture; }
  static AutoArray<uint8_t> &Grass(Landscape &l) { return l._grass; }
  static AutoArray<uint8_t> &PrimaryLayers(Landscape &l) { return l._primaryTexture; }
  static RefArray<TexMaterial> &Materials(Landscape &l) { return l._terrainMaterials; }
  static void SetTexIndex(Landscape &l, int x, int z, int index) { l._texIndex.Set(x, z, uint16_t(index)); }
  static const float *Heights(const Landscape &l) { return l._heights.Data(); }
};

namespace landtest {

// The keys of "DefaultWorld" and the water surface that a landscape reads.
inline constexpr char WorldConfig[] = R"(
class CfgWorlds {
  class DefaultWorld {
    midDetailTexture = "";
    seaTexture = "";
    class Rain { texture = ""; };
    seaMaterial = "";
    shoreMaterial = "";
    shoreFoamMaterial = "";
    shoreWetMaterial = "";
    clouds[] = {"", "", "", ""};
    clutterGrid = 1;
    clutterDist = 50;
    noDetailDist = 40;
    fullDetailDist = 10;
  };
};
class CfgSurfaces {
  class Water { files = "sea_*"; rough = 0; dust = 0; soundEnviron = "water"; };
};
)";

// Sets up the configuration and the engine, and makes landscapes.
class LandscapeScope {
public:
  LandscapeScope() {
    Pars().Clear();
    [[maybe_unused]] LSError parsed = Pars().ParseText(WorldConfig, sizeof WorldConfig - 1, "config.cpp");
  }
  ~LandscapeScope() {
    landscape.reset();
    GShapes().ClearCache();
    Pars().Clear();
  }
  LandscapeScope(const LandscapeScope &) = delete;
  LandscapeScope &operator=(const LandscapeScope &) = delete;

  // A landscape of land x land squares over terrain x terrain vertices of
  // grid metres each, its heights from height(x, z).
  Landscape &Make(int land, int terrain, float cellSize, const std::function<float(int, int)> &height,
                  bool synth = false) {
    landscape = std::make_unique<Landscape>(GEngine, nullptr, true);
    const float squareSize = cellSize * static_cast<float>(terrain / land);
    [[maybe_unused]] bool sized = landscape->SetDimensions(land, land, terrain, terrain, squareSize);
    for (int z = 0; z < terrain; ++z)
      for (int x = 0; x < terrain; ++x) landscape->SetHeight(x, z, height(x, z));
    LandscapeTestAccess::EnableTerrainSynth(*landscape, synth);
    landscape->InitTerrainSynth();
    return *landscape;
  }

  // Keeps the reports of the empty default world off the console.
  banktest::FrameLines frameLines;
  banktest::DummyEngineScope engine;
  std::unique_ptr<Landscape> landscape;
};

} // namespace landtest

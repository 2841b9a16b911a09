#pragma once
// A landscape for the terrain tests: the least world configuration, the
// engine without rendering, and landscapes made with heights the test gives.
#include <functional>
#include <memory>

#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace terraintest {

// Sets up the configuration and the engine, and makes landscapes.
class TerrainLandscapeScope {
public:
  TerrainLandscapeScope() {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
  }
  ~TerrainLandscapeScope() {
    landscape.reset();
    GShapes().ClearCache();
    Pars().Clear();
  }
  TerrainLandscapeScope(const TerrainLandscapeScope &) = delete;
  TerrainLandscapeScope &operator=(const TerrainLandscapeScope &) = delete;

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

} // namespace terraintest

#pragma once
// Air vehicle types as the tests build them: class keys written one per
// statement (so a case can leave one out), a model of interior view levels
// whose faces carry textures a recording bank keeps, and a memory level of
// named points.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace airtest {

// The statements joined, leaving out the one of the key named skip.
inline std::string Keys(const std::vector<std::string> &statements, const std::string &skip = std::string()) {
  std::string text;
  for (const std::string &statement : statements) {
    const size_t end = statement.find_first_of(" =[");
    if (!skip.empty() && statement.substr(0, end) == skip) continue;
    text += statement + "\n";
  }
  return text;
}

// A visual box level of the resolution whose faces carry the texture and
// form the named selections.
inline p3dwriter::Level TexturedLevel(float resolution, const std::string &texture,
                                      const std::vector<std::string> &selections = {}) {
  p3dwriter::Level level = boxmodels::Box(2, resolution, false);
  for (p3dwriter::Face &face : level.faces) face.texture = texture;
  for (const std::string &name : selections)
    level.tags.push_back(p3dwriter::Selection(name, std::vector<uint8_t>(8, 1), std::vector<uint8_t>(12, 1)));
  return level;
}

// A memory level with one point per (name, position).
inline p3dwriter::Level PointLevel(float resolution, const std::vector<std::pair<std::string, Vector3P>> &points) {
  p3dwriter::Level level;
  level.resolution = resolution;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vector3P &p = points[i].second;
    level.points.push_back(p3dwriter::Point{p.X(), p.Y(), p.Z()});
  }
  for (size_t i = 0; i < points.size(); ++i) {
    std::vector<uint8_t> weights(points.size(), 0);
    weights[i] = 1;
    level.tags.push_back(p3dwriter::Selection(points[i].first, weights, {}));
  }
  return level;
}

constexpr float MemoryResolution = 1e15f;

// The crewed type fixture with a texture bank that records the usage hints
// given to the textures of loaded models.
class AirTypeTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    _previousEngine = GEngine;
    GEngine = &engine;
  }
  void TearDown() override {
    crewtest::CrewedTypeTest::TearDown();
    GShapes().ClearCache();
    GEngine = _previousEngine;
  }
  // The usage hints given to the texture of the name, none when it was
  // never loaded.
  std::vector<int32_t> Hints(const std::string &name) {
    landtest::RecordingTexture *texture = engine.bank.Find(name);
    return texture ? texture->hints : std::vector<int32_t>();
  }
  // The index of the first line holding the text; -1 when none does.
  int LineOf(const std::string &text) const {
    for (size_t i = 0; i < lines.lines.size(); ++i)
      if (lines.lines[i].find(text) != std::string::npos) return int(i);
    return -1;
  }

  landtest::RecordingTextureEngine engine;

private:
  Engine *_previousEngine = nullptr;
};

// What a test puts in place of the globals besides its world and scene.
struct StepSettings {
  // The clock (Glob().time) while the test runs; none leaves it alone.
  std::optional<int32_t> time = 10000;
  // The network manager put in place; null leaves the one there is.
  NetworkManager *network = nullptr;
  // Whether the random generator is seeded for the test (and put back at
  // the end); otherwise it is left alone.
  bool seedRandom = true;
  // The seed it is given.
  int32_t seed = 2024;
  // The view distance (GViewDistance) while the test runs; none leaves it
  // alone.
  std::optional<float> viewDistance;
};

// The globals a vehicle's step reads, set for a test and put back when it
// ends: the world, the scene, a seeded random generator and the clock at
// 10 s (unless the settings say otherwise), the network manager and the
// view distance when the settings name them, and a flat landscape (64 x 64 cells of 50 m, sea at
// -50 m) when the test makes one.
class StepGlobals {
public:
  void Set(World &world, AbstractScene &scene, const StepSettings &settings = StepSettings()) {
    _world = GWorld;
    GWorld = &world;
    _scene = GScene;
    GScene = &scene;
    _setsViewDistance = settings.viewDistance.has_value();
    if (_setsViewDistance) {
      _viewDistance = GViewDistance;
      GViewDistance = *settings.viewDistance;
    }
    _replacesNetwork = settings.network != nullptr;
    if (_replacesNetwork) _network = NetworkManager::SetInstance(settings.network);
    _seedsRandom = settings.seedRandom;
    if (_seedsRandom) {
      _random = GRandGen;
      GRandGen = RandomGenerator(0, settings.seed);
    }
    _setsTime = settings.time.has_value();
    if (_setsTime) {
      _time = Glob().time;
      Glob().time = *settings.time;
    }
    _landscape = GLandscape;
  }
  template <class Land> std::unique_ptr<Land> MakeLand(World &world) {
    auto land = std::make_unique<Land>(GEngine, &world, true);
    EXPECT_TRUE(land->SetDimensions(64, 64, 64, 64, 50.0f));
    LandscapeTestAccess::SetSeaLevel(*land, -50.0f);
    _landscape = GLandscape;
    GLandscape = land.get();
    return land;
  }
  // The landscape goes back first, so the test's own can be released.
  void RestoreLandscape() { GLandscape = _landscape; }
  void Restore() {
    if (_setsTime) Glob().time = _time;
    if (_seedsRandom) GRandGen = _random;
    if (_replacesNetwork) NetworkManager::SetInstance(_network);
    if (_setsViewDistance) GViewDistance = _viewDistance;
    GScene = _scene;
    GWorld = _world;
  }

private:
  World *_world = nullptr;
  AbstractScene *_scene = nullptr;
  NetworkManager *_network = nullptr;
  Landscape *_landscape = nullptr;
  RandomGenerator _random;
  int32_t _time = 0;
  float _viewDistance = 0;
  bool _setsTime = false;
  bool _setsViewDistance = false;
  bool _replacesNetwork = false;
  bool _seedsRandom = false;
};

} // namespace airtest

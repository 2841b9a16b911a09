#pragma once
// A landscape made inside a temporary working folder from a world class of
// ours: every key the world set-up reads, with the sky and cloud models the
// test names (model files it writes there), the engine without rendering as
// GEngine, and the shape bank emptied afterwards.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace skytest {

// A closed tetrahedron with its corners at the origin and at size along
// each axis, as one visual level.
inline p3dwriter::Level Tetrahedron(float sx, float sy, float sz) {
  p3dwriter::Level l;
  l.points = {{0, 0, 0}, {sx, 0, 0}, {0, sy, 0}, {0, 0, sz}};
  l.normals = {{0, 1, 0}};
  auto tri = [](int a, int b, int c) {
    p3dwriter::Face f;
    f.corners = {{a, 0, 0, 0}, {b, 0, 1, 0}, {c, 0, 0, 1}};
    return f;
  };
  l.faces = {tri(0, 1, 2), tri(0, 3, 1), tri(0, 2, 3), tri(1, 3, 2)};
  return l;
}

// The keys of a world class: name = value lines, in the class's text form.
using WorldKeys = std::map<std::string, std::string>;

// The sky keys of a world whose every sky model exists (data names).
inline WorldKeys SkyKeys() {
  return {{"skyObject", "sky\\dome.p3d"},       {"starsObject", "sky\\stars.p3d"},
          {"pointObject", "sky\\point.p3d"},    {"horizontObject", "sky\\horizon.p3d"},
          {"haloObject", "sky\\halo.p3d"},      {"sunObject", "sky\\sun.p3d"},
          {"moonObject", "sky\\moon.p3d"},      {"rainbowObject", "sky\\rainbow.p3d"}};
}

class SkyLandscapeScope {
public:
  SkyLandscapeScope() { SetGlobalFrameNumber(0); }
  ~SkyLandscapeScope() {
    Destroy();
    GShapes().ClearCache();
    Pars().Clear();
  }
  SkyLandscapeScope(const SkyLandscapeScope &) = delete;
  SkyLandscapeScope &operator=(const SkyLandscapeScope &) = delete;

  // Writes a model file under a data name.
  void WriteModel(const std::string &dataName, const std::vector<p3dwriter::Level> &levels) {
    std::string host = dataName;
    for (char &c : host)
      if (c == '\\') c = '/';
    engine.dir.Write(host, p3dwriter::WriteFile("MLOD", levels));
  }
  // The sky models of SkyKeys, each a tetrahedron of its own size.
  void WriteSkyModels() {
    WriteModel("sky\\dome.p3d", {Tetrahedron(2, 1, 3)});
    WriteModel("sky\\stars.p3d", {Tetrahedron(1, 2, 1)});
    WriteModel("sky\\point.p3d", {Tetrahedron(1, 1, 2)});
    WriteModel("sky\\horizon.p3d", {Tetrahedron(4, 1, 4)});
    WriteModel("sky\\halo.p3d", {Tetrahedron(1, 1, 1)});
    WriteModel("sky\\sun.p3d", {Tetrahedron(0.5f, 0.5f, 0.5f)});
    WriteModel("sky\\moon.p3d", {Tetrahedron(2, 2, 2)});
    WriteModel("sky\\rainbow.p3d", {Tetrahedron(3, 3, 1)});
  }

  // Parses the global configuration: "CfgSurfaces" and one class per world
  // in "CfgWorlds", each with every key the world set-up reads plus its own
  // (string values, quoted here).
  void Configure(const std::map<std::string, WorldKeys> &worlds, const std::string &clouds = "\"\", \"\", \"\", \"\"") {
    std::map<std::string, worldtest::WorldKeys> classes;
    for (const auto &[world, keys] : worlds) {
      worldtest::WorldKeys &quoted = classes[world];
      for (const auto &[key, value] : keys) quoted[key] = "\"" + value + "\"";
      quoted["clouds[]"] = "{" + clouds + "}";
    }
    ASSERT_TRUE(worldtest::SetWorldConfig(classes));
  }

  // A new landscape (the constructor sets up "DefaultWorld"), current as
  // GLandscape.
  Landscape &Create() {
    Destroy();
    landscape = std::make_unique<Landscape>(GEngine, nullptr, true);
    GLandscape = landscape.get();
    return *landscape;
  }
  void Destroy() {
    landscape.reset();
    GLandscape = nullptr;
  }
  const ParamEntry &World(const char *name) { return *(Pars() >> "CfgWorlds" >> name); }

  banktest::DummyEngineScope engine;
  banktest::FrameLines lines;
  std::unique_ptr<Landscape> landscape;
};

} // namespace skytest

#pragma once
// The set-up of scene tests: the user's folders in a temporary home (so the
// profile the scene reads and writes is the test's), a working folder of
// its own, a recording engine as GEngine, and a global configuration with
// the default settings, the core data and a default world.
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace scenetest {

// Sets environment variables and puts the old values back when it goes.
class EnvironmentScope {
public:
  EnvironmentScope() = default;
  EnvironmentScope(const EnvironmentScope &) = delete;
  EnvironmentScope &operator=(const EnvironmentScope &) = delete;
  ~EnvironmentScope() {
    for (const auto &[name, value] : _saved) {
      if (value.second)
        ::setenv(name.c_str(), value.first.c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  void Set(const std::string &name, const std::string &value) {
    if (!_saved.count(name)) {
      const char *old = std::getenv(name.c_str());
      _saved[name] = {old ? old : "", old != nullptr};
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }

private:
  std::map<std::string, std::pair<std::string, bool>> _saved;
};

// The default settings every scene test starts from.
constexpr float DefaultVisibility = 900.0f, DefaultTerrainGrid = 12.5f;

// The configuration text: the default settings, the core data keys given
// (key -> model data name) and the default world.
inline std::string SceneConfigText(const std::map<std::string, std::string> &coreData) {
  std::string text = worldtest::WorldConfigText({{"DefaultWorld", {}}});
  text += "class CfgDefaultSettings { defaultVisibility = 900; defaultTerrainGrid = 12.5; };\n";
  text += "class CfgCoreData {\n";
  for (const auto &[key, name] : coreData) text += "  " + key + " = \"" + name + "\";\n";
  return text + "};\n";
}

class SceneScope {
public:
  explicit SceneScope(std::unique_ptr<enginetest::RecordingEngine> recording =
                          std::make_unique<enginetest::RecordingEngine>())
      : engine(std::move(recording)), _previousFolder(Platform::CurrentFolder()), _previousEngine(GEngine),
        _previousPlayer(GPlayerName) {
    env.Set("HOME", home.Path().string());
    env.Set("XDG_DOCUMENTS_DIR", home / "docs");
    env.Set("XDG_DATA_HOME", home / "data");
    env.Set("XDG_CONFIG_HOME", home / "config");
    env.Set("CT_USER_NAME", "Tester");
    GPlayerName = RString("Tester");
    (void)Platform::SetCurrentFolder(work.Path().string());
    GEngine = engine.get();
    GBenchmark = 0;
    SetConfig({});
  }
  ~SceneScope() {
    FlushModelCaches();
    Pars().Clear();
    GEngine = _previousEngine;
    GBenchmark = 0;
    GPlayerName = _previousPlayer;
    (void)Platform::SetCurrentFolder(_previousFolder);
  }
  SceneScope(const SceneScope &) = delete;
  SceneScope &operator=(const SceneScope &) = delete;

  // Replaces the global configuration.
  void SetConfig(const std::map<std::string, std::string> &coreData) {
    const std::string text = SceneConfigText(coreData);
    Pars().Clear();
    [[maybe_unused]] LSError parsed = Pars().ParseText(text.c_str(), text.size(), "config.cpp");
  }
  // Writes a model file under a data name ("data\\m.p3d").
  void WriteModel(const std::string &dataName, LODShape &model) {
    std::string host = dataName;
    for (char &c : host)
      if (c == '\\') c = '/';
    work.Write(host, shapetest::Save(model));
  }
  // Writes the user's profile text.
  std::string WriteProfile(const std::string &text) {
    std::string path = GetCurrentUserParamsPath().Data();
    std::string relative = path.substr(home.Path().string().size() + 1);
    return home.Write(relative, text);
  }

  testsupport::TempDir home, work;
  EnvironmentScope env;
  std::unique_ptr<enginetest::RecordingEngine> engine;

private:
  std::string _previousFolder;
  Engine *_previousEngine;
  RString _previousPlayer;
};

} // namespace scenetest

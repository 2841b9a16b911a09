// The user's profile as the scene reads its quality settings: text through
// the configuration parser, applied over the defaults and the preset of the
// engine's device level; then the densities, the terrain grid estimate and
// the required device level, which must stay finite whatever the profile
// holds. The user's folders point nowhere, so no profile is read or written.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace {
Scene &FuzzScene() {
  static Scene *scene = [] {
    ::setenv("HOME", "/nonexistent-scene-fuzz", 1);
    ::setenv("XDG_DOCUMENTS_DIR", "/nonexistent-scene-fuzz/docs", 1);
    auto *engine = new enginetest::RecordingEngine();
    engine->countOnly = true;
    GEngine = engine;
    const char config[] = "class CfgDefaultSettings { defaultVisibility = 900; defaultTerrainGrid = 12.5; };\n";
    (void)Pars().ParseText(config, sizeof config - 1, "config.cpp");
    return new Scene();
  }();
  return *scene;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  Scene &scene = FuzzScene();
  {
    ParamFile profile;
    if (profile.ParseText(reinterpret_cast<const char *>(data), size, "profile.cfg") == LSOK) {
      scene.ApplyDefaultSettings(profile);
      for (float d2 : {0.0f, 400.0f, 20000.0f, 40000.0f, 100000.0f, 1e9f})
        if (!std::isfinite(scene.GetLodDensity(d2))) std::abort();
      if (!std::isfinite(scene.GetNecessaryTerrainGrid())) std::abort();
      if (scene.GetRequiredDeviceLevel() < 0) std::abort();
    }
  }
  GFrameFunctions = previousFrame;
  return 0;
}

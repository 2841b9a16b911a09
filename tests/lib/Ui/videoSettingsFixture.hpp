#pragma once
// The set-up of the video settings tests: a scene that stores its quality
// settings and records its preset and shadow quality into the engine's
// calls (so that their order shows), and the string table in which every
// key of the option screens shows as itself. VideoSettingsFixture puts the
// scene in, clears the video caches and restores the scene, the interface
// scale and the language in nested order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Ui/videoSettings.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace videotest {

// The scene's quality settings, stored; the preset and the shadow quality
// are recorded into the engine's calls so that their order shows.
class VideoItemsScene : public SceneDouble {
public:
  int GetShadingQuality() const override { return shading; }
  void SetSceneComplexity(float c) override {
    complexity = c;
    if (record) record->Record("SetSceneComplexity", {c});
  }
  void SetShadingQuality(float q) override { shading = int(q); }
  void SetShadowQuality(int q) override {
    shadowQuality = q;
    if (record) record->Record("SetShadowQuality", {double(q)});
  }
  // Clamps to maxViewDistance, as a scene with a limit does.
  void SetViewDistance(float d) override { _viewDistance = std::min(d, maxViewDistance); }
  void SetTerrainGrid(float g) override { _terrainGrid = g; }
  float GetNecessaryTerrainGrid() const override { return minGrid; }
  int GetRequiredDeviceLevel() const override { return overall; }
  void SetQualityPreset(int level) override {
    if (record) record->Record("ApplyQualityPreset", {double(level)});
  }
  enginetest::RecordingEngine *record = nullptr;
  int shading = 7, overall = 0;
  float minGrid = 3.125f, maxViewDistance = 1e9f;
};

// Every key used shows as itself; the two formats are numbers.
inline const char *const VideoStrings = "LANGUAGE,English\n"
                                 "STR_RESOLUTION_FORMAT,%d x %d x %d\n"
                                 "STR_REFRESH_RATE_FORMAT,%d Hz\n";
inline const char *const VideoKeys[] = {
    "STR_TERRAIN_50", "STR_TERRAIN_25", "STR_TERRAIN_12_5", "STR_TERRAIN_6_25", "STR_TERRAIN_3_125",
    "STR_DISP_DEFAULT", "STR_DISP_OPT_DISABLED", "STR_DISABLED", "STR_ENABLED", "STR_WINDOWED", "STR_VERY_SMALL",
    "STR_SMALL", "STR_MEDIUM", "STR_LARGE", "STR_DISP_OPT_ASPECT_RATIO_NORMAL", "STR_DISP_OPT_ASPECT_RATIO_WIDE",
    "STR_DISP_OPT_ASPECT_RATIO_WIDE_16_10", "STR_DISP_OPT_ASPECT_RATIO_TFT", "STR_DISP_OPT_ASPECT_RATIO_TRIPLE",
    "STR_DISP_OPT_ASPECT_RATIO_CUSTOM", "STR_MSG_RESTART_NEEDED", "STR_SINGLE_VOICE", "STR_ALL_VOICES"};

class VideoSettingsFixture : public uitest::UiTest {
protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    _previousScene = GScene;
    _previousScale = IGUIScale;
    _previousLanguage = GLanguage;
    scene.record = &engine;
    GScene = &scene;
    ResetVideoSettingsCaches();
    LoadStrings(VideoStrings);
  }
  void TearDown() override {
    ClearStringtables();
    ResetVideoSettingsCaches();
    GLanguage = _previousLanguage;
    IGUIScale = _previousScale;
    GScene = _previousScene;
    uitest::UiTest::TearDown();
  }
  void LoadStrings(const char *extra) {
    ClearStringtables();
    GLanguage = "English";
    std::string csv = extra;
    for (const char *key : VideoKeys) csv += std::string(key) + "," + key + "\n";
    QIStrStream in(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", in, 0, false, false);
  }

  VideoItemsScene scene;

private:
  AbstractScene *_previousScene = nullptr;
  float _previousScale = 0;
  RString _previousLanguage;
};

} // namespace videotest

#pragma once
// The settings behind the video options: one option item per engine or
// scene setting (list, slider and toggle tables by idc), the program-wide
// lists the engine reports (display modes, refresh rates, 3D resolutions,
// level K values), the aspect presets, the interface area computed from the
// field of view and the interface scale, the gamma slider's scale and the
// overall quality level. The settings belong to GEngine and GScene; every
// item skips its call while either is missing.
#include <cstdint>
#include <span>
#include <vector>

#include "lib/Engine/engine.hpp"
#include "lib/Ui/optionItems.hpp"

namespace VideoIdc {
constexpr int32_t SceneComplexity = 124, QualityLevelA = 125, QualityLevelB = 139, ShadingQuality = 127,
                  ShadowQuality = 128, TerrainGrid = 123, DisplayModeList = 113, RefreshRate = 114,
                  QualityLevelK = 131, QualityLevelD = 133, Anisotropy = 130, Postprocess = 132, Aspect = 134,
                  InterfaceScale = 136, RenderResolution = 1234, OverallQuality = 126;
constexpr int32_t Gamma = 110, GammaText = 109, Brightness = 112, BrightnessText = 111, ViewDistance = 104,
                  ViewDistanceText = 103;
constexpr int32_t WBuffer = 121;
} // namespace VideoIdc

// The failed checks of unknown levels.
namespace VideoSettingsSource {
constexpr const char *File = "Lib/Ui/videoSettings";
constexpr int AnisotropyLine = 1;
constexpr int PostprocessLine = 2;
constexpr const char *UnsupportedAnisotropy = "Unsupported anisotropy level";
constexpr const char *UnsupportedPostprocess = "Unsupported postprocess effects level";
} // namespace VideoSettingsSource

std::span<const OptionListItem> VideoListItems();
std::span<const OptionSliderItem> VideoSliderItems();
std::span<const OptionToggleItem> VideoToggleItems();
const OptionListItem &VideoListItem(int32_t idc);
const OptionSliderItem &VideoSliderItem(int32_t idc);

// ---- the program-wide lists ----
// Asked from the engine once.
const std::vector<DisplayMode> &DisplayModeList();
// Asked on first use and again on the first use after MarkRefreshRatesStale
// (the video screen marks it when it changed the display mode).
const std::vector<int32_t> &RefreshRateList();
void MarkRefreshRatesStale();
// Asked on every use.
const std::vector<DisplayMode> &RenderResolutionList();
// 1, then 2 and 4 as the engine's level K mask allows (bits 1 and 2).
const std::vector<int32_t> &LevelKValues();
// Forgets every list (the program's start; tests).
void ResetVideoSettingsCaches();

// ---- gamma ----
// The slider runs 0 .. 2 with 1 at gamma 1.0: gamma 0.5 .. 2.3 map onto it;
// back to gamma within the engine's range (0.5 .. 2.3 unless it narrows it).
float GammaToPosition(float gamma);
float PositionToGamma(float position);

// ---- overall quality ----
// max(scene, engine) >> 8, within 0 .. 4.
int32_t GetOverallQualityLevel();
// The scene's preset of the quality (0 .. 1024), then the engine's.
void ApplyOverallQualityPreset(int32_t quality);
// The preset of level k (quality k * 256).
void ApplyOverallQualityLevel(int32_t level);

// ---- aspect ----
// The record of a width / height ratio: field of view 0.75 * r by 0.75,
// the interface area centred in the wider direction.
EngineViewSettings BuildAspect(float ratio, bool tripleHead);
// The six presets (0 the default, 1 16:9, 2 16:10, 3 5:4, 4 triple head,
// 5 the engine's record when built) and whether preset 5 is offered.
const EngineViewSettings *AspectPresets();
bool IsCustomAspect();
// The table is built again on its next use.
void ClearAspectPresets();
// Whether two records have the same field of view (within 1e-6).
bool AspectMatches(const EngineViewSettings &a, const EngineViewSettings &b);
// The record's interface area for the interface scale; the record (field
// of view and triple head unchanged) becomes the engine's. A field of view
// that is not a positive finite number divides as the default record
// (1.0 by 0.75) does.
void ApplyAspect(EngineViewSettings record);

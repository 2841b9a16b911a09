/*
 * Describes the video options as tables of function pointers: list items, sliders and one toggle,
 * each with its reader and setter. These functions pass values between the item and GEngine,
 * GScene or IGUIScale; without engine or scene the readers answer a substitute value and the
 * setters leave the missing side alone. Lists that depend on the engine are kept in one shared
 * VideoCaches, where each has its own rule for being asked again. The arithmetic behind the items
 * follows the tables: gamma positions, overall quality levels and the aspect presets with their
 * interface area.
 */
#include "lib/Ui/videoSettings.hpp"

#include <algorithm>
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Scene/sceneInterface.hpp"

namespace {

// ---- the program-wide lists ----
struct VideoCaches {
  // A flag beside a list tells an empty answer from a question not asked yet. renderResolutions
  // has no flag because it is filled again at each request.
  std::vector<DisplayMode> modes;
  bool modesAsked = false;
  std::vector<int32_t> rates;
  bool ratesAsked = false;
  std::vector<DisplayMode> renderResolutions;
  std::vector<int32_t> levelK;
  bool levelKBuilt = false;
  EngineViewSettings presets[6];
  bool presetsBuilt = false, custom = false;
};
VideoCaches &VideoCachesOf() {
  static VideoCaches caches;
  return caches;
}

RString VideoText(const char *key) { return LocalizeStringByName(key); }

// The level words, lowest first.
constexpr const char *VideoQualityWords[5] = {"STR_TERRAIN_50", "STR_TERRAIN_25", "STR_TERRAIN_12_5",
                                              "STR_TERRAIN_6_25", "STR_TERRAIN_3_125"};

// A localized format holds only integer conversions ("%d", "%i" with flags
// and width) and "%%", at most `count` of them: a text from a string table
// with another conversion is shown as it is instead of reading arguments
// that are not there.
bool VideoIntegerFormat(const char *format, int count) {
  char letters[3];
  const int used = FormatConversions(format, letters, 3);
  if (used < 0 || used > count || used > 3) return false;
  return std::all_of(letters, letters + used, [](char c) { return c == 'd' || c == 'i'; });
}
RString VideoFormatLocalized(const char *key, int32_t a, int32_t b = 0, int32_t c = 0) {
  const RString format = VideoText(key);
  const char *text = format.Data() ? format.Data() : "";
  // The check counts against three because three arguments are passed below whatever the caller
  // gave: a refresh rate text with two numbers would print the rate and 0. Arguments the format
  // does not use are ignored.
  if (!VideoIntegerFormat(text, 3)) return format;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  return FormatString(text, a, b, c);
#pragma GCC diagnostic pop
}

bool VideoHasScene() { return GScene != nullptr; }

// ---- list items ----
OptionValue VideoInt(int32_t v) { return OptionValue::Int(v); }
OptionValue VideoFloat(float v) { return OptionValue::Float(v); }

// Scene complexity.
constexpr int32_t ComplexityLevels[5] = {150000, 200000, 300000, 500000, 1000000};
OptionValue ComplexityGet() { return VideoInt(VideoHasScene() ? int32_t(GScene->GetSceneComplexity()) : 0); }
void ComplexitySet(const OptionValue &v) {
  if (VideoHasScene()) GScene->SetSceneComplexity(float(v.i));
}
bool ComplexityDefault(OptionValue &out) { return out = VideoInt(300000), true; }
int VideoFiveLevels() { return 5; }
OptionValue ComplexityValue(int i) { return VideoInt(ComplexityLevels[i]); }
RString VideoQualityWordText(int i) { return VideoText(VideoQualityWords[std::clamp(i, 0, 4)]); }

// Level A and level B: the index, offered up to the engine's maximum.
constexpr const char *LevelATexts[4] = {"STR_TERRAIN_25", "STR_TERRAIN_12_5", "STR_TERRAIN_6_25", "STR_TERRAIN_3_125"};
constexpr const char *LevelBTexts[5] = {"STR_TERRAIN_25", "STR_TERRAIN_12_5", "STR_TERRAIN_6_25", "STR_TERRAIN_3_125",
                                        "STR_DISP_DEFAULT"};
OptionValue VideoIndexValue(int i) { return VideoInt(i); }
int VideoFourLevels() { return 4; }
OptionValue LevelAGet() { return VideoInt(GEngine ? GEngine->GetQualityLevelA() : 0); }
void LevelASet(const OptionValue &v) {
  if (GEngine) GEngine->SetQualityLevelA(v.i);
}
bool LevelADefault(OptionValue &out) { return out = VideoInt(1), true; }
RString LevelAText(int i) { return VideoText(LevelATexts[std::clamp(i, 0, 3)]); }
// The four texts are fixed, but only levels up to the engine's maximum are valid: with a maximum
// of 2, level 3 is refused. Without an engine none passes.
bool LevelAValid(const OptionValue &v) { return GEngine && v.i <= GEngine->GetMaxQualityLevelA(); }
OptionValue LevelBGet() { return VideoInt(GEngine ? GEngine->GetQualityLevelB() : 0); }
void LevelBSet(const OptionValue &v) {
  if (GEngine) GEngine->SetQualityLevelB(v.i);
}
bool LevelBDefault(OptionValue &out) { return GEngine && (out = VideoInt(GEngine->GetDefaultQualityLevelB()), true); }
RString LevelBText(int i) { return VideoText(LevelBTexts[std::clamp(i, 0, 4)]); }
bool LevelBValid(const OptionValue &v) { return GEngine && v.i <= GEngine->GetMaxQualityLevelB(); }

// Shading quality.
constexpr int32_t ShadingLevels[5] = {0, 3, 7, 10, 100};
OptionValue ShadingGet() { return VideoInt(VideoHasScene() ? GScene->GetShadingQuality() : 0); }
void ShadingSet(const OptionValue &v) {
  if (VideoHasScene()) GScene->SetShadingQuality(float(v.i));
}
bool ShadingDefault(OptionValue &out) { return out = VideoInt(7), true; }
// The value is a number from the table while the text goes by its position, so both tables have to
// stay in the same order: index 2 is value 7 and the third quality word.
OptionValue ShadingValue(int i) { return VideoInt(ShadingLevels[i]); }

// Shadow quality: the top level only where the engine supports it.
constexpr int32_t ShadowLevels[4] = {0, 2, 3, 4};
constexpr const char *ShadowTexts[4] = {"STR_DISP_OPT_DISABLED", "STR_TERRAIN_12_5", "STR_TERRAIN_6_25",
                                        "STR_TERRAIN_3_125"};
OptionValue ShadowGet() { return VideoInt(VideoHasScene() ? GScene->GetShadowQuality() : 0); }
void ShadowSet(const OptionValue &v) {
  if (VideoHasScene()) GScene->SetShadowQuality(v.i);
  if (GEngine) GEngine->ApplyShadowSettings();
}
bool ShadowDefault(OptionValue &out) { return out = VideoInt(3), true; }
OptionValue ShadowValue(int i) { return VideoInt(ShadowLevels[i]); }
RString ShadowText(int i) { return VideoText(ShadowTexts[std::clamp(i, 0, 3)]); }
// Values are compared here, not indexes: 0, 2 and 3 are always valid and only 4 needs the engine's
// support.
bool ShadowValid(const OptionValue &v) { return v.i < 4 || (GEngine && GEngine->SupportsTopShadowLevel()); }

// Terrain grid: no level finer than the scene allows.
constexpr float GridLevels[5] = {50, 25, 12.5f, 6.25f, 3.125f};
OptionValue GridGet() { return VideoFloat(VideoHasScene() ? GScene->GetTerrainGrid() : 0); }
void GridSet(const OptionValue &v) {
  if (VideoHasScene()) GScene->SetTerrainGrid(v.f);
}
OptionValue GridValue(int i) { return VideoFloat(GridLevels[i]); }
// A smaller grid is a finer terrain, so the scene's necessary grid is a lower bound: at 12.5 the
// levels 50, 25 and 12.5 pass, 6.25 and 3.125 do not. Without a scene nothing is ruled out.
bool GridValid(const OptionValue &v) { return !VideoHasScene() || v.f >= GScene->GetNecessaryTerrainGrid(); }

// Display mode: {0, 0, 0} is the window mode.
OptionValue ModeGet() {
  // The same all-zero mode answers for a missing engine and for a window; ModeText names it as
  // windowed.
  if (!GEngine || GEngine->IsWindowed()) return OptionValue::Mode({});
  return OptionValue::Mode({GEngine->Width(), GEngine->Height(), GEngine->PixelSize()});
}
void ModeSet(const OptionValue &v) {
  if (!GEngine) return;
  if (v.mode.width == 0 && v.mode.height == 0 && v.mode.bits == 0) {
    GEngine->SetWindowed(true);
    return;
  }
  GEngine->SetWindowed(false);
  GEngine->SetVideoMode(v.mode.width, v.mode.height, v.mode.bits);
}
int ModeCount() { return int(DisplayModeList().size()); }
OptionValue ModeValue(int i) { return OptionValue::Mode(DisplayModeList()[i]); }
RString ModeText(int i) {
  const DisplayMode &m = DisplayModeList()[i];
  if (m.width == 0 && m.height == 0) return VideoText("STR_WINDOWED");
  return VideoFormatLocalized("STR_RESOLUTION_FORMAT", m.width, m.height, m.bits);
}

// Refresh rate: 0 is the default rate.
OptionValue RateGet() { return VideoInt(GEngine ? GEngine->RefreshRate() : 0); }
void RateSet(const OptionValue &v) {
  if (GEngine) GEngine->SetRefreshRate(v.i);
}
int RateCount() { return int(RefreshRateList().size()); }
OptionValue RateValue(int i) { return VideoInt(RefreshRateList()[i]); }
RString RateText(int i) {
  const int32_t rate = RefreshRateList()[i];
  return rate == 0 ? VideoText("STR_DISP_DEFAULT") : VideoFormatLocalized("STR_REFRESH_RATE_FORMAT", rate);
}

// Level K: the value itself, not the index.
OptionValue LevelKGet() { return VideoInt(GEngine ? GEngine->GetQualityLevelK() : 1); }
void LevelKSet(const OptionValue &v) {
  if (GEngine) GEngine->SetQualityLevelK(v.i);
}
bool LevelKDefault(OptionValue &out) { return out = VideoInt(1), true; }
int LevelKCount() { return int(LevelKValues().size()); }
OptionValue LevelKValue(int i) { return VideoInt(LevelKValues()[i]); }
RString LevelKText(int i) {
  const int32_t v = LevelKValues()[i];
  return VideoText(v == 2 ? "STR_TERRAIN_6_25" : v == 4 ? "STR_TERRAIN_3_125" : "STR_TERRAIN_12_5");
}

// Level D.
OptionValue LevelDGet() { return VideoInt(GEngine ? GEngine->GetQualityLevelD() : 0); }
void LevelDSet(const OptionValue &v) {
  if (GEngine) GEngine->SetQualityLevelD(v.i);
}
bool LevelDDefault(OptionValue &out) { return out = VideoInt(0), true; }
// The engine gives the highest level, and level 0 counts too: a maximum of 4 makes five entries. A
// maximum below -1 is raised to -1, which gives an empty list instead of a negative count.
int LevelDCount() { return GEngine ? std::max(GEngine->GetMaxQualityLevelD(), -1) + 1 : 0; }
RString LevelDText(int i) {
  if (i == 0) return VideoText("STR_DISP_OPT_DISABLED");
  if (i >= 1 && i <= 4) return VideoText(VideoQualityWords[i]);
  return FormatString("%d", i);
}

// Anisotropic filtering.
OptionValue AnisotropyGet() { return VideoInt(GEngine ? GEngine->GetAnisotropyLevel() : 0); }
void AnisotropySet(const OptionValue &v) {
  if (GEngine) GEngine->SetAnisotropyLevel(v.i);
}
int AnisotropyCount() { return GEngine ? std::max(GEngine->GetMaxAnisotropyLevel(), -1) + 1 : 0; }
RString AnisotropyText(int i) {
  if (i >= 1 && i <= 4) return VideoText(VideoQualityWords[i]);
  // An index above 4 or below 0 is reported through FailedCheck and then shown with the text of
  // level 0.
  if (i != 0)
    FailedCheck(VideoSettingsSource::File, VideoSettingsSource::AnisotropyLine,
                VideoSettingsSource::UnsupportedAnisotropy);
  return VideoText("STR_DISP_OPT_DISABLED");
}

// Post-process effects.
constexpr const char *PostprocessTexts[4] = {"STR_DISABLED", "STR_TERRAIN_25", "STR_TERRAIN_6_25",
                                             "STR_TERRAIN_3_125"};
OptionValue PostprocessGet() { return VideoInt(GEngine ? GEngine->GetPostprocessLevel() : 0); }
void PostprocessSet(const OptionValue &v) {
  if (GEngine) GEngine->SetPostprocessLevel(v.i);
}
RString PostprocessText(int i) {
  if (i < 0 || i > 3) {
    FailedCheck(VideoSettingsSource::File, VideoSettingsSource::PostprocessLine,
                VideoSettingsSource::UnsupportedPostprocess);
    i = 0;
  }
  return VideoText(PostprocessTexts[i]);
}

// Aspect preset: the matching preset's index, 6 for none.
constexpr const char *AspectTexts[6] = {"STR_DISP_OPT_ASPECT_RATIO_NORMAL",     "STR_DISP_OPT_ASPECT_RATIO_WIDE",
                                        "STR_DISP_OPT_ASPECT_RATIO_WIDE_16_10", "STR_DISP_OPT_ASPECT_RATIO_TFT",
                                        "STR_DISP_OPT_ASPECT_RATIO_TRIPLE",     "STR_DISP_OPT_ASPECT_RATIO_CUSTOM"};
OptionValue AspectGet() {
  if (!GEngine) return VideoInt(6);
  const EngineViewSettings current = GEngine->GetViewSettings();
  const EngineViewSettings *presets = AspectPresets();
  // Presets are tried from 0 up, so a view that equals a fixed one is found there and not at the
  // custom entry 5. A view changed since the presets were built may match none.
  for (int i = 0; i < 6; ++i)
    if (AspectMatches(presets[i], current)) return VideoInt(i);
  return VideoInt(6);
}
void AspectSet(const OptionValue &v) {
  // An index of 6, the answer for no match, is refused here, so writing back what AspectGet gave
  // leaves the view alone.
  if (GEngine && v.i >= 0 && v.i < 6) GEngine->SetViewSettings(AspectPresets()[v.i]);
}
// The custom preset is the last one, so leaving it out does not shift the others' indexes.
int AspectCount() { return IsCustomAspect() ? 6 : 5; }
RString AspectText(int i) { return VideoText(AspectTexts[std::clamp(i, 0, 5)]); }

// Interface scale.
constexpr const char *ScaleTexts[4] = {"STR_VERY_SMALL", "STR_SMALL", "STR_MEDIUM", "STR_LARGE"};
OptionValue ScaleGet() { return VideoFloat(IGUIScale); }
void ScaleSet(const OptionValue &v) { IGUIScale = v.f; }
bool ScaleDefault(OptionValue &out) { return out = VideoFloat(0.85f), true; }
OptionValue ScaleValue(int i) { return VideoFloat(InterfaceScaleLevels[i]); }
RString ScaleText(int i) { return VideoText(ScaleTexts[std::clamp(i, 0, 3)]); }

// 3D resolution, with its share of the screen; "(0%)" while the screen has
// no size yet.
OptionValue RenderGet() {
  DisplayMode m;
  if (GEngine) GEngine->GetResolution(m.width, m.height, m.bits);
  return OptionValue::Mode(m);
}
void RenderSet(const OptionValue &v) {
  if (GEngine) GEngine->SetResolution(v.mode.width, v.mode.height, v.mode.bits);
}
// Counting refills the cached list, and the value and text below read that list by index without
// refilling it. RenderCount therefore has to run before them, and an index is good only until the
// next refill.
int RenderCount() { return int(RenderResolutionList().size()); }
OptionValue RenderValue(int i) { return OptionValue::Mode(VideoCachesOf().renderResolutions[i]); }
RString RenderText(int i) {
  const DisplayMode &m = VideoCachesOf().renderResolutions[i];
  const float screen = GEngine ? float(GEngine->Width()) * float(GEngine->Height()) : 0.0f;
  // The root turns the ratio of areas into a ratio of lengths: 1280x720 on a 1920x1080 screen has
  // 44% of the pixels and shows as 67%.
  const float share = screen > 0 ? 100.0f * std::sqrt(float(m.width) * float(m.height) / screen) : 0.0f;
  return FormatString("%dx%d (%.0f%%)", m.width, m.height, double(share));
}

// Overall quality.
OptionValue OverallGet() { return VideoInt(GetOverallQualityLevel()); }
void OverallSet(const OptionValue &v) { ApplyOverallQualityLevel(v.i); }
// The engine's default on the 0 .. 1024 scale, as the level it falls in.
bool OverallDefault(OptionValue &out) {
  // Shifting by 8 divides by 256: 700 falls in level 2, and the top value 1024 gives 4. The clamp
  // catches what lies outside the scale.
  return GEngine && (out = VideoInt(std::clamp(GEngine->GetDefaultOverallQuality() >> 8, 0, 4)), true);
}

// The first row is also what VideoListItem answers for an unknown id. A null fifth field means the
// item has no default, a null last one that it has no validity test. Count, value and text of a
// row must agree on the same index range.
const OptionListItem VideoListTable[] = {
    {VideoIdc::SceneComplexity, OptionValueType::Int, ComplexityGet, ComplexitySet, ComplexityDefault, VideoFiveLevels,
     ComplexityValue, VideoQualityWordText, nullptr},
    {VideoIdc::QualityLevelA, OptionValueType::Int, LevelAGet, LevelASet, LevelADefault, VideoFourLevels,
     VideoIndexValue, LevelAText, LevelAValid},
    {VideoIdc::QualityLevelB, OptionValueType::Int, LevelBGet, LevelBSet, LevelBDefault, VideoFiveLevels,
     VideoIndexValue, LevelBText, LevelBValid},
    {VideoIdc::ShadingQuality, OptionValueType::Int, ShadingGet, ShadingSet, ShadingDefault, VideoFiveLevels,
     ShadingValue, VideoQualityWordText, nullptr},
    {VideoIdc::ShadowQuality, OptionValueType::Int, ShadowGet, ShadowSet, ShadowDefault, VideoFourLevels,
     ShadowValue, ShadowText, ShadowValid},
    {VideoIdc::TerrainGrid, OptionValueType::Float, GridGet, GridSet, nullptr, VideoFiveLevels,
     GridValue, VideoQualityWordText, GridValid},
    {VideoIdc::DisplayModeList, OptionValueType::Mode, ModeGet, ModeSet, nullptr, ModeCount,
     ModeValue, ModeText, nullptr},
    {VideoIdc::RefreshRate, OptionValueType::Int, RateGet, RateSet, nullptr, RateCount,
     RateValue, RateText, nullptr},
    {VideoIdc::QualityLevelK, OptionValueType::Int, LevelKGet, LevelKSet, LevelKDefault, LevelKCount,
     LevelKValue, LevelKText, nullptr},
    {VideoIdc::QualityLevelD, OptionValueType::Int, LevelDGet, LevelDSet, LevelDDefault, LevelDCount,
     VideoIndexValue, LevelDText, nullptr},
    {VideoIdc::Anisotropy, OptionValueType::Int, AnisotropyGet, AnisotropySet, nullptr, AnisotropyCount,
     VideoIndexValue, AnisotropyText, nullptr},
    {VideoIdc::Postprocess, OptionValueType::Int, PostprocessGet, PostprocessSet, nullptr, VideoFourLevels,
     VideoIndexValue, PostprocessText, nullptr},
    {VideoIdc::Aspect, OptionValueType::Int, AspectGet, AspectSet, nullptr, AspectCount,
     VideoIndexValue, AspectText, nullptr},
    {VideoIdc::InterfaceScale, OptionValueType::Float, ScaleGet, ScaleSet, ScaleDefault, VideoFourLevels,
     ScaleValue, ScaleText, nullptr},
    {VideoIdc::RenderResolution, OptionValueType::Mode, RenderGet, RenderSet, nullptr, RenderCount,
     RenderValue, RenderText, nullptr},
    {VideoIdc::OverallQuality, OptionValueType::Int, OverallGet, OverallSet, OverallDefault, VideoFiveLevels,
     VideoIndexValue, VideoQualityWordText, nullptr},
};

// ---- slider items ----
float GammaGet() { return GEngine ? GEngine->GetGamma() : 1.0f; }
void GammaSet(float v) {
  if (GEngine) GEngine->SetGamma(v);
}
bool GammaDefault(float &out) {
  return GEngine && (out = PositionToGamma(GammaToPosition(GEngine->GetDefaultGamma())), true);
}
float BrightnessGet() { return GEngine ? GEngine->GetBrightness() : 1.0f; }
void BrightnessSet(float v) {
  if (GEngine) GEngine->SetBrightness(v);
}
bool BrightnessDefault(float &out) { return GEngine && (out = GEngine->GetDefaultBrightness(), true); }
float ViewDistanceGet() { return VideoHasScene() ? GScene->GetViewDistance() : AbstractScene::StartViewDistance; }
void ViewDistanceSet(float v) {
  if (VideoHasScene()) GScene->SetViewDistance(v);
}
// The slider moves on the logarithm, so equal steps multiply the distance by an equal factor: the
// middle of 500 to 10000 is about 2236, not 5250.
float ViewDistancePosition(float v) { return std::log(v); }
float ViewDistanceOfPosition(float p) { return std::exp(p); }

// These are computed when the program starts and the table below uses them, so they have to stay
// above it. A tenth of the range is a factor of about 1.35, from 500 to about 675.
const float ViewDistanceMin = std::log(500.0f), ViewDistanceMax = std::log(10000.0f);
const OptionSliderItem VideoSliderTable[] = {
    {VideoIdc::Gamma, VideoIdc::GammaText, "%.1f", 0, 2, 0.02f, 0.2f, GammaGet, GammaSet, GammaDefault,
     GammaToPosition, PositionToGamma},
    {VideoIdc::Brightness, VideoIdc::BrightnessText, "%.1f", 0.5f, 1.5f, 0.01f, 0.1f, BrightnessGet, BrightnessSet,
     BrightnessDefault, nullptr, nullptr},
    {VideoIdc::ViewDistance, VideoIdc::ViewDistanceText, "%.0f", ViewDistanceMin, ViewDistanceMax,
     (ViewDistanceMax - ViewDistanceMin) / 100, (ViewDistanceMax - ViewDistanceMin) / 10, ViewDistanceGet,
     ViewDistanceSet, nullptr, ViewDistancePosition, ViewDistanceOfPosition},
};

// ---- the W-buffer ----
bool WBufferGet() { return GEngine && GEngine->IsWBuffer(); }
void WBufferSet(bool on) {
  if (GEngine) GEngine->SetWBuffer(on);
}
bool WBufferAvailable() { return GEngine && GEngine->CanWBuffer(); }
bool WBufferDefault(bool &out) { return out = false, true; }
const OptionToggleItem VideoToggleTable[] = {
    {VideoIdc::WBuffer, WBufferGet, WBufferSet, WBufferAvailable, WBufferDefault}};

// Fills the five fixed presets and the engine's current view as the sixth. The view is copied at
// this moment, so later changes of it show only after ClearAspectPresets and a rebuild.
void BuildAspectPresets() {
  VideoCaches &c = VideoCachesOf();
  c.presets[0] = EngineViewSettings();
  c.presets[1] = BuildAspect(16.0f / 9.0f, false);
  c.presets[2] = BuildAspect(1.6f, false);
  c.presets[3] = BuildAspect(1.25f, false);
  c.presets[4] = BuildAspect(4.0f, true);
  // Three 4:3 screens side by side make the ratio 4.
  c.presets[5] = GEngine ? GEngine->GetViewSettings() : EngineViewSettings();
  // Custom is assumed until one of the five fixed presets matches the current view; the list then
  // offers no custom entry.
  c.custom = true;
  for (int i = 0; i < 5; ++i)
    if (AspectMatches(c.presets[i], c.presets[5])) c.custom = false;
  c.presetsBuilt = true;
}

} // namespace

std::span<const OptionListItem> VideoListItems() { return VideoListTable; }
std::span<const OptionSliderItem> VideoSliderItems() { return VideoSliderTable; }
std::span<const OptionToggleItem> VideoToggleItems() { return VideoToggleTable; }

// An unknown id gets the first item rather than nothing, so a caller has to pass an id from the
// table to reach the item it means.
const OptionListItem &VideoListItem(int32_t idc) {
  for (const OptionListItem &item : VideoListTable)
    if (item.idc == idc) return item;
  return VideoListTable[0];
}
const OptionSliderItem &VideoSliderItem(int32_t idc) {
  for (const OptionSliderItem &item : VideoSliderTable)
    if (item.idc == idc) return item;
  return VideoSliderTable[0];
}

const std::vector<DisplayMode> &DisplayModeList() {
  VideoCaches &c = VideoCachesOf();
  // Without an engine nothing is marked as asked, so the list stays empty for now and the first
  // call with an engine fills it. After that it is fixed until the caches are reset.
  if (!c.modesAsked && GEngine) {
    GEngine->ListResolutions(c.modes);
    c.modesAsked = true;
  }
  return c.modes;
}

const std::vector<int32_t> &RefreshRateList() {
  VideoCaches &c = VideoCachesOf();
  if (!c.ratesAsked && GEngine) {
    c.rates.clear();
    GEngine->ListRefreshRates(c.rates);
    c.ratesAsked = true;
  }
  return c.rates;
}

// Only the flag is cleared: the old rates stay in the list until RefreshRateList asks an engine
// again.
void MarkRefreshRatesStale() { VideoCachesOf().ratesAsked = false; }

const std::vector<DisplayMode> &RenderResolutionList() {
  VideoCaches &c = VideoCachesOf();
  // Filled anew at each call, into the same vector: a reference from an earlier call sees the new
  // contents, and references to single entries end with the clear.
  c.renderResolutions.clear();
  if (GEngine) GEngine->ListRenderResolutions(c.renderResolutions);
  return c.renderResolutions;
}

const std::vector<int32_t> &LevelKValues() {
  VideoCaches &c = VideoCachesOf();
  if (!c.levelKBuilt) {
    // The mask's bits are the level values themselves: a mask of 6 gives 1, 2 and 4, a mask of 4
    // gives 1 and 4. Level 1 needs no bit, so the list is never empty.
    const int32_t mask = GEngine ? GEngine->GetQualityLevelKMask() : 0;
    c.levelK = {1};
    if (mask & 2) c.levelK.push_back(2);
    if (mask & 4) c.levelK.push_back(4);
    c.levelKBuilt = true;
  }
  return c.levelK;
}

void ResetVideoSettingsCaches() { VideoCachesOf() = VideoCaches(); }

float GammaToPosition(float gamma) {
  // Two straight pieces meet at gamma 1, which is position 1, so neutral gamma sits in the middle
  // of the slider although the upper range is wider: 0.75 gives 0.5 and 1.65 gives 1.5. Values
  // outside 0.5 to 2.3 stop at 0 or 2.
  return gamma <= 1 ? InterpolateClamped(gamma, 0.5f, 1, 0, 1) : InterpolateClamped(gamma, 1, 2.3f, 1, 2);
}

float PositionToGamma(float position) {
  float min = 0.5f, max = 2.3f;
  // The engine may replace both ends; without one they hold, and position 1.5 gives 1.65. Position
  // 1 is gamma 1 whatever the range.
  if (GEngine) GEngine->GetGammaRange(min, max);
  return position <= 1 ? InterpolateClamped(position, 0, 1, min, 1) : InterpolateClamped(position, 1, 2, 1, max);
}

int32_t GetOverallQualityLevel() {
  const int32_t scene = VideoHasScene() ? GScene->GetRequiredDeviceLevel() : 0;
  const int32_t engine = GEngine ? GEngine->GetOverallQuality() : 0;
  // The more demanding of the two sides decides: a scene at 300 and an engine at 800 give 800,
  // which is level 3.
  return std::clamp(std::max(scene, engine) >> 8, 0, 4);
}

void ApplyOverallQualityPreset(int32_t quality) {
  if (VideoHasScene()) GScene->SetQualityPreset(quality);
  if (GEngine) GEngine->ApplyOverallQuality(quality);
}

// Each level becomes the lower end of its band, so it shifts back to itself: level 3 is set as
// 768, and 768 shifted by 8 is 3.
void ApplyOverallQualityLevel(int32_t level) { ApplyOverallQualityPreset(level * 256); }

EngineViewSettings BuildAspect(float ratio, bool tripleHead) {
  EngineViewSettings r;
  r.fovLeft = 0.75f * ratio;
  r.fovTop = 0.75f;
  r.tripleHead = tripleHead;
  // On a view wider than 4:3 the interface keeps a centred strip of the width: 16:9 has fovLeft
  // 1.333, so it runs from 0.125 to 0.875, and the ratio 4 keeps the middle third.
  if (r.fovLeft > 1) {
    r.uiTopLeftX = (1 - 1 / r.fovLeft) / 2;
    r.uiBottomRightX = 1 - r.uiTopLeftX;
    r.uiTopLeftY = 0;
    r.uiBottomRightY = 1;
  } else {
    r.uiTopLeftX = 0;
    r.uiBottomRightX = 1;
    r.uiTopLeftY = (0.75f / r.fovLeft - 0.75f) * 2 / 3;
    r.uiBottomRightY = 1 - r.uiTopLeftY;
  }
  return r;
}

const EngineViewSettings *AspectPresets() {
  if (!VideoCachesOf().presetsBuilt) BuildAspectPresets();
  return VideoCachesOf().presets;
}

bool IsCustomAspect() {
  if (!VideoCachesOf().presetsBuilt) BuildAspectPresets();
  return VideoCachesOf().custom;
}

void ClearAspectPresets() { VideoCachesOf().presetsBuilt = false; }

bool AspectMatches(const EngineViewSettings &a, const EngineViewSettings &b) {
  // Only the field of view is compared, so a view whose interface area was changed by ApplyAspect
  // still counts as its preset. The tolerance absorbs rounding.
  return std::fabs(a.fovLeft - b.fovLeft) < 1e-6f && std::fabs(a.fovTop - b.fovTop) < 1e-6f;
}

void ApplyAspect(EngineViewSettings record) {
  // The field of view comes from the profile: a zero, negative or
  // non-number value would collapse, invert or poison the area.
  const bool usable = std::isfinite(record.fovLeft) && std::isfinite(record.fovTop) && record.fovLeft > 0 &&
                      record.fovTop > 0;
  const EngineViewSettings fallback;
  const float left = usable ? record.fovLeft : fallback.fovLeft;
  const float top = usable ? record.fovTop : fallback.fovTop;
  const float s = IGUIScale;
  // The scaled interface keeps a 4:3 shape in the centre; on a wide view the height is set by the
  // scale and the width follows. With 16:9 and a scale of 0.85 it runs from 0.075 to 0.925 down
  // and from 0.18125 to 0.81875 across.
  if (double(left / top) >= 4.0 / 3.0) {
    record.uiTopLeftY = (1 - s) / 2;
    record.uiBottomRightY = 1 - record.uiTopLeftY;
    record.uiTopLeftX = (1 - s * (4.0f / 3.0f) * top / left) / 2;
    record.uiBottomRightX = 1 - record.uiTopLeftX;
  } else {
    // On a narrower view the roles change: the width takes the scale and the height follows. 5:4
    // at 0.85 gives 0.075 to 0.925 across and about 0.102 to 0.898 down.
    record.uiTopLeftX = (1 - s) / 2;
    record.uiBottomRightX = 1 - record.uiTopLeftX;
    record.uiTopLeftY = (1 - s * 0.75f * left / top) / 2;
    record.uiBottomRightY = 1 - record.uiTopLeftY;
  }
  if (GEngine) GEngine->SetViewSettings(record);
}

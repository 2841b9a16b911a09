// The scene's quality settings (defaults, presets by device level and the
// user's profile) and the numbers derived from them: level-of-detail
// densities, the terrain grid a view distance needs, the device level the
// settings need and the size tests.
#include <cmath>
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"

namespace {
// One row of the quality presets, for preset indices -1 .. 3.
struct QualityPreset {
  // The two factors scale the configured defaults, while the remaining values are used as they
  // are.
  float viewFactor, gridFactor;
  int shading, shadow;
  float complexity;
};
// The table must have a row for each index in this range, because a row is found as index minus
// MinPreset.
constexpr int MinPreset = -1, MaxPreset = 3;
constexpr QualityPreset Presets[] = {
    {0.625f, 2, 0, 0, 150000}, {0.75f, 1, 3, 3, 200000},   {1.0f, 1, 7, 3, 300000},
    {1.5f, 1, 10, 3, 300000},  {2.25f, 1, 100, 3, 500000},
};
// The memory budget of the terrain (what an unlimited memory reports).
constexpr uint32_t UnlimitedMemoryBytes = 2147483647u;

// A profile value by name; the default when it is missing or no value.
const ParamEntry *ProfileValue(const ParamFile &profile, const char *name) {
  ParamEntryPtr entry = profile.FindEntry(name);
  // A class, an array or an entry in error is treated like a missing key, so the callers fall back
  // to the current value.
  if (!entry || entry->IsClass() || entry->IsArray() || entry->IsError()) return nullptr;
  return &*entry;
}
float ProfileFloat(const ParamFile &profile, const char *name, float current) {
  const ParamEntry *entry = ProfileValue(profile, name);
  return entry ? entry->GetFloat() : current;
}
int ProfileInt(const ParamFile &profile, const char *name, int current) {
  const ParamEntry *entry = ProfileValue(profile, name);
  return entry ? entry->GetInt() : current;
}
// The profile may hold any view distance and shadow quality: the preset
// steps they need are counted in 64 bits, a ratio too large to round (or
// not a number) counts as the largest step, and the device level (256 a
// step) is kept within a 32-bit number.
constexpr int64_t MaxPresetStep = int64_t(INT32_MAX) / 256 - 1;
int64_t RoundedPreset(float steps) {
  // The negated comparison also catches a value that is not a number. Otherwise 2.6 gives 3, and
  // anything below -1 gives -1, which stands for device level 0.
  if (!(steps < float(MaxPresetStep))) return MaxPresetStep;
  if (steps < -1) return -1;
  return std::llround(steps);
}
// A complexity the densities can be computed from.
bool UsableComplexity(float x) { return std::isfinite(x) && x > 0; }
} // namespace

void Scene::ApplyDefaultSettings(const ParamFile &profile) {
  // The order counts: the preset multiplies the two defaults read here, and the profile values
  // then replace what the preset has set.
  ParamEntryPtr defaults = Pars() >> "CfgDefaultSettings";
  _defaultVisibility = (defaults >> "defaultVisibility")->GetFloat();
  _defaultTerrainGrid = (defaults >> "defaultTerrainGrid")->GetFloat();
  // Without an engine, 512 selects preset 1, the row with the unscaled defaults.
  SetQualityPreset(GEngine ? GEngine->GetDeviceLevel() : 512);

  // Profile values are outside data: one that cannot be a setting keeps the
  // current value, as a missing key does.
  float viewDistance = ProfileFloat(profile, "viewDistance", _viewDistance);
  if (!std::isfinite(viewDistance)) viewDistance = _viewDistance;
  SetViewDistance(viewDistance);
  float grid = ProfileFloat(profile, "terrainGrid", _terrainGrid);
  // Infinity needs no test here, because SetTerrainGrid limits it to its range.
  if (std::isnan(grid)) grid = _terrainGrid;
  SetTerrainGrid(grid);
  const float complexity = ProfileFloat(profile, "sceneComplexity", _sceneComplexity);
  if (UsableComplexity(complexity)) _sceneComplexity = complexity;
  // The call is made even when the profile value was refused, so that the densities match the
  // complexity in force.
  SetSceneComplexity(_sceneComplexity);
  _shadingQuality = ProfileInt(profile, "shadingQuality", _shadingQuality);
  _shadowQuality = ProfileInt(profile, "shadowQuality", _shadowQuality);
  if (GEngine) {
    // Shadow quality 3 becomes engine level 1 and 4 becomes 2; lower qualities give 0. The level
    // is set before ApplySettings runs.
    GEngine->SetShadowLevel(_shadowQuality >= 3 ? _shadowQuality - 2 : 0);
    GEngine->ApplySettings();
  }
}

void Scene::SetQualityPreset(int deviceLevel) {
  // A preset step spans 256 levels: 0 gives -1, 256 gives 0 and 5000 gives 18, which is then
  // limited to 3.
  int p = (deviceLevel >> 8) - 1;
  if (p < MinPreset) p = MinPreset;
  if (p > MaxPreset) p = MaxPreset;
  const QualityPreset &preset = Presets[p - MinPreset];
  SetViewDistance(preset.viewFactor * _defaultVisibility);
  SetTerrainGrid(preset.gridFactor * _defaultTerrainGrid);
  SetShadingQuality(float(preset.shading));
  SetShadowQuality(preset.shadow);
  SetSceneComplexity(preset.complexity);
}

void Scene::SetViewDistance(float distance) {
  _viewDistance = distance;
  // A grid finer than necessary is only reported; the distance and the grid stay as they were
  // asked for.
  const float necessary = GetNecessaryTerrainGrid();
  if (necessary > _terrainGrid)
    LogReportLine("Warning: Terrain grid %.1f will be too slow, should use %.1f", _terrainGrid, necessary);
  UpdateWorldDistances();
}

void Scene::SetTerrainGrid(float grid) {
  // The grid stays within 0.5 and 100, and a value that is not a number ends up at 100.
  // GetRequiredDeviceLevel divides by the grid, so it must not become zero.
  _terrainGrid = grid <= 0.5f ? 0.5f : (grid < 100.0f ? grid : 100.0f);
  UpdateWorldDistances();
}

void Scene::SetViewSettings(float viewDistance, float terrainGrid) {
  // The grid is set first, so the check in SetViewDistance compares against the new one.
  SetTerrainGrid(terrainGrid);
  SetViewDistance(viewDistance);
}

void Scene::SetSceneComplexity(float complexity) {
  if (UsableComplexity(complexity)) _sceneComplexity = complexity;
  CalculateLodDensities();
}

void Scene::SetShadingQuality(float quality) { _shadingQuality = int(quality); }

void Scene::SetShadowQuality(int quality) {
  _shadowQuality = quality;
  UpdateWorldDistances();
  if (GEngine) GEngine->SetShadowLevel(quality >= 3 ? quality - 2 : 0);
}

void Scene::CalculateLodDensities() {
  // More complexity means lower density. At 300000 the results are about 5.9 far, 2.1 mid and 1.8
  // near. None falls below 1, and the far value has no upper limit. The complexity must be
  // positive, which the setters ensure by refusing other values.
  const float x = _sceneComplexity;
  float far = std::pow(3000000.0f / x, 0.77f);
  float mid = std::pow(1200000.0f / x, 0.55f);
  float nearD = std::pow(1000000.0f / x, 0.5f);
  _lodDensityFar = far < 1 ? 1 : far;
  _lodDensityMid = mid < 1 ? 1 : (mid > 4 ? 4 : mid);
  _lodDensityNear = nearD < 1 ? 1 : (nearD > 2 ? 2 : nearD);
}

float Scene::GetLodDensity(float distance2) const {
  // The squared densities are interpolated over the squared distance, with corners at 20, 200 and
  // 350 units. Each slope divides by the width of its section, so the curve has no jumps; at a
  // squared distance of 20200 it lies halfway between near and mid.
  const float n = _lodDensityNear * _lodDensityNear;
  const float m = _lodDensityMid * _lodDensityMid;
  const float f = _lodDensityFar * _lodDensityFar;
  if (distance2 <= 400.0f) return n;
  if (distance2 <= 40000.0f) return n + (m - n) * (distance2 - 400.0f) * (1.0f / 39600.0f);
  if (distance2 <= 122500.0f) return m + (f - m) * (distance2 - 40000.0f) * (1.0f / 82500.0f);
  return f;
}

float Scene::GetNecessaryTerrainGrid() const {
  const float maxMemory = 0.33f * float(UnlimitedMemoryBytes);
  const float maxSlowdown = 0.5f * GBenchmark;
  // The grids run from fine to coarse and the first one within both limits wins. At a view
  // distance of 1000, grid 12.5 has 80 cells, a load of 2432 and a slowdown of about 7.5; if none
  // fits, 30 is returned.
  for (float grid : {3.125f, 6.25f, 12.5f, 25.0f}) {
    const float cells = _viewDistance / grid;
    const float load = 14.4f * cells + 0.2f * cells * cells;
    const float slowdown = load * 0.0030864198f;
    const float memory = 800.0f * load;
    if (slowdown <= maxSlowdown && memory <= maxMemory) {
      LogDebugLine("Distance %.1f - min grid %g, Slowdown CPU factor %.1f (max. %.1f), memory required %.1f MB (max "
                   "%.1f MB)",
                   _viewDistance, grid, slowdown, maxSlowdown, memory / 1048576.0f, maxMemory / 1048576.0f);
      return grid;
    }
  }
  return 30.0f;
}

int Scene::GetRequiredDeviceLevel() const {
  static constexpr float ViewFactors[] = {0.625f, 0.75f, 1.0f, 1.5f, 2.25f};
  int64_t p = -1;
  for (int k = 0; k < 5; ++k) {
    // The first factor that covers the view distance with a tenth to spare gives the preset. With
    // a default of 1000 and a distance of 900, 825 is too small and 1100 fits, so p becomes 1.
    if (ViewFactors[k] * _defaultVisibility * 1.1f > _viewDistance) {
      p = k - 1;
      break;
    }
  }
  // The later demands can raise the preset but not lower it.
  auto raise = [&p](int64_t q) {
    if (q > p) p = q;
  };
  if (_defaultVisibility * 1.05f < _viewDistance) raise(RoundedPreset(_viewDistance / _defaultVisibility));
  // Each halving of the grid costs one step: a default of 50 against a grid of 12.5 gives 2, plus
  // 1.
  if (_defaultTerrainGrid > _terrainGrid) raise(RoundedPreset(std::log2(_defaultTerrainGrid / _terrainGrid)) + 1);
  // The quality is widened first so that the subtractions cannot overflow. Qualities 2 and 3 both
  // ask for preset 0, while 4 asks for 3.
  const int64_t q = _shadowQuality;
  raise(q < 3 ? q - 2 : (q == 3 ? 0 : q - 1));
  static constexpr float Complexities[] = {1000000, 500000, 300000, 200000, 150000};
  static constexpr int Shadings[] = {100, 10, 7, 3, 0};
  int a = 0, b = 0;
  for (int k = 0; k < 5; ++k) {
    // A complexity of 300000 is not above 800000 or 400000 but is above 240000, so a becomes 2.
    if (Complexities[k] * 0.8f < _sceneComplexity) {
      a = k;
      break;
    }
  }
  for (int k = 0; k < 5; ++k) {
    if (Shadings[k] <= _shadingQuality) {
      b = k;
      break;
    }
  }
  // The more demanding of the two rows decides. A result of 3 is moved up to 4 below.
  int r = 3 - a > 3 - b ? 3 - a : 3 - b;
  if (r < -1) r = -1;
  if (r > 2) r += 1;
  raise(r);
  // With this limit the product below is at most 2147483392, which still fits an int.
  if (p > MaxPresetStep) p = MaxPresetStep;
  return int((p + 1) * 256);
}

bool Scene::IsVisibleBySize(float distance2, float area) const {
  const float projected = _camera->ProjectionScaleX() * _camera->ProjectionScaleY() * _screenArea;
  // Multiplying by the squared distance instead of dividing the area by it keeps a distance of
  // zero harmless.
  return distance2 * GetLodDensity(distance2) * 0.81f <= projected * area;
}

bool Scene::IsLargeOnScreen(const Object *object, const Vector3P &position) const {
  const float distance2 = (position - _camera->Position()).SquareSize();
  if (distance2 > GObjectViewDistance * GObjectViewDistance) return false;
  const float size2 = object->GetVisualSize2();
  const float projected = _camera->ProjectionScaleX() * _camera->ProjectionScaleY() * _screenArea;
  // Close objects are capped at twice the projected scale, which also avoids dividing by a zero
  // distance. With a scale of 1000000 and a squared size of 4, a squared distance of 400 gives
  // 10000 and passes; 900 gives about 4444 and does not.
  const float area = size2 >= 2 * distance2 ? 2 * projected : projected * size2 / distance2;
  return area > 7000.0f;
}

void Scene::UpdateScreen() {
  _camera->UpdateFrustum(GEngine);
  // Without an engine the previous screen size stays in force. The area derived from it feeds the
  // size tests here and the lower bound of the factor in BalanceComplexity.
  if (!GEngine) return;
  _screenWidth = float(GEngine->Width());
  _screenHeight = float(GEngine->Height());
  _screenArea = _screenWidth * _screenHeight;
}

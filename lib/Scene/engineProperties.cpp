// The scene's answers to the render engine: wave state, camera, terrain
// levels, fade distances, sea level, sky colours and satellite tiles.
#include <algorithm>

#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"

namespace {

// The nearest start of the object fade.
constexpr float MinObjectFadeStart = 400.0f;

// end and 1 / (end - start) of one fade range into the record; an empty
// range (no clutter distance) gets the inverse width 0 rather than an
// infinite one.
void SetFadeRange(float (&record)[8], int pair, float start, float end) {
  record[pair] = end;
  record[4 + pair] = end > start ? 1.0f / (end - start) : 0.0f;
}

} // namespace

void EngineProperties::GetSeaWaveMatrices(Matrix4P &frame, Matrix4P &layer0, Matrix4P &layer1,
                                          Matrix4P &layer2) const {
  if (GLandscape) GLandscape->GetSeaWaveMatrices(frame, layer0, layer1, layer2);
}

void EngineProperties::GetSeaWaveParams(float &xScale, float &zScale, float &amplitude) const {
  if (GLandscape)
    GLandscape->GetSeaWaveParams(xScale, zScale, amplitude);
  else
    EngineSceneProperties::GetSeaWaveParams(xScale, zScale, amplitude);
}

const Vector3P *EngineProperties::GetCameraPosition() const { return &_scene.GetCamera()->Position(); }

const Matrix4P *EngineProperties::GetCameraProjection() const { return &_scene.GetCamera()->Projection(); }

void EngineProperties::GetTerrainLodInfo(float (&info)[4]) const {
  EngineSceneProperties::GetTerrainLodInfo(info);
  if (!GLandscape) return;
  info[0] = GLandscape->GetTerrainLodBias();
  if (const LandCache *cache = GLandscape->GetLandCache()) info[1] = cache->GetMaxTerrainLod();
}

void EngineProperties::GetDistanceRanges(float (&record)[8]) const {
  const float clutter = GLandscape ? GLandscape->GetClutterDist() : 0.0f;
  const float far = GViewDistance2;
  SetFadeRange(record, 0, 0.2f * clutter, 0.6f * clutter);
  SetFadeRange(record, 1, std::max(MinObjectFadeStart, 0.2f * far), far);
  SetFadeRange(record, 2, 0.3f * clutter, clutter);
  record[3] = 0.0f;
  record[7] = 0.0f;
}

float EngineProperties::GetSeaLevel() const { return GLandscape ? GLandscape->GetSeaLevel() : 0.0f; }

void EngineProperties::GetSkyColors(Color &a, Color &b) const {
  if (!GLandscape) return EngineSceneProperties::GetSkyColors(a, b);
  // The scene's sun direction points towards the sun: its height is -D.y
  // of the light's direction D.
  GLandscape->GetSkyColors(_scene.GetSunDirection().Y(), a, b);
}

float EngineProperties::GetSatelliteGrid() const {
  const LandCache *cache = GLandscape ? GLandscape->GetLandCache() : nullptr;
  if (!cache) return EngineSceneProperties::GetSatelliteGrid();
  int offset = 0;
  return static_cast<float>(cache->GetSatelliteGrid(offset));
}

// The scene's lighting and fog: the fog tables and the visible distance,
// the main light's colours and the sky colours handed to the engine, the
// strength of shadows, and the rays that follow the main light to the
// ground.
#include <cmath>
#include <limits>

#include "El/Math/scalarHelpers.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/weather.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"

namespace {
// Object fog distances closer than this to the stored one are not taken.
constexpr float ObjectFogStep = 3.0f;
// The visible distance reaches this far beyond the object fog; the fog
// starts at a fifth of the range, at most 200 m, and at most 0.4 of its end.
constexpr float FogMargin = 20.0f, FogStartPart = 0.2f, FogStartMax = 200.0f, FogStartOfEnd = 0.4f;
} // namespace

void Scene::SetFog(float fogDistance, float objectFogDistance) {
  _fogDistance = fogDistance;
  if (std::fabs(objectFogDistance - _objectFogDistance) < ObjectFogStep) return;
  _objectFogDistance = objectFogDistance;
  UpdateWorldDistances();
}

int Scene::GetFogValue(float distance2) const {
  const float index = distance2 * _objectFogTable.Scale();
  // Negative or not a number reads the first entry.
  if (!(index > 0)) return _objectFogTable[0];
  if (index >= float(FogTable::Size - 1)) return _objectFogTable[FogTable::Size - 1];
  return _objectFogTable[int(index)];
}

void Scene::UpdateFog() {
  const float visible = MinFloat(GViewDistance, _objectFogDistance + FogMargin);
  GVisibleDistance = visible;
  float end = visible - FogMargin;
  float start = MinFloat(end * FogStartPart, FogStartMax);
  end = MinFloat(end, _objectFogDistance);
  start = MinFloat(start, end * FogStartOfEnd);
  _objectFogTable.Build(start, end);
  _objectFogEnd = end;
  _objectFogStart = start;
  _landFogTable.Build(start, _fogDistance);
}

namespace {
// Ambient channels at or below this take no part in the ambient boost: a
// ratio over them is infinite or not a number.
constexpr float SmallestNormal = std::numeric_limits<float>::min();
// The diffuse-to-ambient ratio beyond which the ambient colour is raised.
constexpr float MaxDiffuseRatio = 10.0f;
// The least shadow intensity that is drawn (12/255).
constexpr float VisibleShadowIntensity = 0.0470588f;
// Hits this close to the start take the terrain height.
constexpr float NearHit = 0.01f;
// Shadow volumes reach at least this far; the rays go 1 % beyond the limit
// and stop once 99 % of it is reached.
constexpr float MinShadowLength = 100.0f, ShadowRayBeyond = 1.01f, ShadowLengthEnough = 0.99f;
// An object whose up axis has a larger y stands upright: its lower corners
// cast nothing beyond the upper ones.
constexpr float UprightUpY = 0.996194f;
// The ray of ProjectToGround walks this far beyond the maximum distance.
constexpr float ProjectRayBeyond = 1.1f;

// The largest diffuse-to-ambient ratio over the colour channels whose
// ambient value is a normal positive number; 0 when there is none.
float LargestDiffuseRatio(const Color &diffuse, const Color &ambient) {
  const float d[3] = {diffuse.r, diffuse.g, diffuse.b}, m[3] = {ambient.r, ambient.g, ambient.b};
  float largest = 0;
  bool any = false;
  for (int c = 0; c < 3; ++c) {
    if (!(m[c] > SmallestNormal)) continue;
    const float ratio = d[c] / m[c];
    if (!any || ratio > largest) largest = ratio;
    any = true;
  }
  return any ? largest : 0.0f;
}

// The sky colours seen from under water: just below the surface, and from
// 10 m deep on.
constexpr Color WaterTopA(0.02f, 0.08f, 0.12f, 1), WaterTopB(0.2f, 0.3f, 0.25f, 1);
constexpr Color WaterDeepA(0.01f, 0.06f, 0.14f, 1), WaterDeepB(0.1f, 0.18f, 0.22f, 1);
// The tint begins 0.3 m above the surface and is complete 0.1 m below it;
// from there it turns to the deep colours over the next 9.9 m.
constexpr float TintAbove = -0.3f, TintBelow = 0.1f, TintDeep = 10.0f;
constexpr float TintInvSurface = 2.5f, TintInvDeep = 0.1010101f;

Color Blend(const Color &from, const Color &to, float t) { return from * (1 - t) + to * t; }

// Tints the two sky colours for a camera depth under the water surface
// (negative above it).
void TintUnderWater(float depth, Color &a, Color &b) {
  if (!(depth > TintAbove)) return;
  if (depth > TintBelow) {
    const float t = depth > TintDeep ? 1.0f : (depth - TintBelow) * TintInvDeep;
    a = Blend(WaterTopA, WaterDeepA, t);
    b = Blend(WaterTopB, WaterDeepB, t);
  } else {
    const float t = (depth - TintAbove) * TintInvSurface;
    a = Blend(a, WaterTopA, t);
    b = Blend(b, WaterTopB, t);
  }
}
} // namespace

void Scene::UpdateLighting(float sunFactor, Landscape *waterLandscape) {
  Color light(1, 1, 1, 1);
  if (_landscape) {
    const float overcast = _landscape->GetCurrentOvercast();
    const float sunHeight = -_mainLight->SunDirection().Y();
    const float cover = _landscape->GetSunCover(_camera->Position(), -_mainLight->LightDirection());
    const LightingValues lighting = _landscape->GetLighting(sunHeight, cover * sunFactor * overcast);
    const float brightness =
        _mainLight->SetLighting(lighting.ambient, lighting.diffuse, lighting.third, lighting.lightValue);
    Color skyA, skyB;
    _landscape->GetSkyColors(sunHeight, skyA, skyB);
    light = skyA * brightness;
  }
  if (GEngine) light = light * GEngine->GetModulateColor();
  Color a = _skyColorA, b = _skyColorB;
  if (waterLandscape) {
    const Vector3P &camera = _camera->Position();
    TintUnderWater(waterLandscape->WaterSurfaceYPos(camera) - camera.Y(), a, b);
  }
  a = a * light;
  b = b * light;
  a.a = b.a = 1;
  if (GEngine) GEngine->SetLightColors(a, b);
}

void Scene::SetEngineLighting() {
  _shadowCache.CleanUp();
  const Color diffuse = _mainLight->GetDiffuse(), ambient = _mainLight->GetAmbient();
  const float r = LargestDiffuseRatio(diffuse, ambient);
  Color raised = ambient;
  if (r > 0) {
    const float s = r / MinFloat(r, MaxDiffuseRatio);
    raised = Color(ambient.r * s, ambient.g * s, ambient.b * s, ambient.a);
  }
  const float n = _mainLight->LightLevel();
  EngineMainLight light;
  light.ambient = ambient * n + raised * (1 - n);
  light.diffuse = diffuse;
  light.shadowIntensity = GetShadowIntensity();
  if (GEngine) GEngine->SetMainLight(light);
}

float Scene::GetShadowIntensity() const {
  const float x = _mainLight->LightLevel();
  const float r = std::fabs(2 * (x - 0.5f));
  return x > 0.5f ? MinFloat(r, 1 - _mainLight->NightFactor()) : r;
}

bool Scene::ShadowsVisible() const { return GetShadowIntensity() >= VisibleShadowIntensity; }

bool Scene::ProjectToGround(const Vector3P &from, Vector3P &hit, const LightSun &light, float maxDistance) const {
  const Vector3P &direction = light.ShadowDirection();
  if (direction.Y() > 0 || !_landscape) return false;
  Vector3P point;
  const float distance = _landscape->RayToGround(&point, from, direction, maxDistance * ProjectRayBeyond);
  if (distance > maxDistance) return false;
  if (distance <= NearHit) point[1] = _landscape->SurfaceY(point.X(), point.Z());
  hit = point;
  return true;
}

float Scene::GetShadowVolumeLength(const Vector3P (&box)[2], const Matrix4P &frame, float length) const {
  const Vector3P &direction = _mainLight->ShadowDirection();
  if (direction.Y() > 0) return 0;
  if (!_landscape) return length;
  const float limit = MaxFloat(GShadowDistance, MinShadowLength);
  // The top four corners come first; an upright object uses only them.
  Vector3P corners[8];
  int count = 0;
  for (int top = 1; top >= 0; --top)
    for (int x = 0; x < 2; ++x)
      for (int z = 0; z < 2; ++z)
        corners[count++] = frame.FastTransform(Vector3P(box[x].X(), box[top].Y(), box[z].Z()));
  if (frame.DirectionUp().Y() > UprightUpY) count = 4;
  for (int i = 0; i < count; ++i) {
    const Vector3P start = corners[i] + direction * length;
    const float h = _landscape->RayToGround(nullptr, start, direction, limit * ShadowRayBeyond - length);
    SaturateMax(length, length + h);
    if (length >= limit * ShadowLengthEnough) break;
  }
  return length;
}

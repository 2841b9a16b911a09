// The scene's lighting and fog: the fog tables and the visible distance,
// the main light's colours and the sky colours handed to the engine, the
// strength of shadows, and the rays that follow the main light to the
// ground.
#include <cmath>
#include <limits>

#include "El/Math/scalarHelpers.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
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
} // namespace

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

// The scene's lighting and fog: the fog tables and the visible distance,
// the main light's colours and the sky colours handed to the engine, the
// strength of shadows, and the rays that follow the main light to the
// ground.
#include <cmath>

#include "El/Math/scalarHelpers.hpp"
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

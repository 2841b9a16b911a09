#include "lib/Scene/lights.hpp"

#include <algorithm>
#include <cmath>

#include "lib/Engine/tlMaterial.hpp"

namespace {
// A lit colour is never brighter than this part of the combined colours.
constexpr float LitColorCap = 0.3f;
} // namespace

int Light::CompareFrom(const Light &other, const Vector3P &from) const {
  const float d = GetSortImportance() * other.GetPosition().Distance2(from) -
                  other.GetSortImportance() * GetPosition().Distance2(from);
  return d > 0 ? 1 : d < 0 ? -1 : 0;
}

Vector3P Light::SphereReference(const Vector3P &center, float radius, const Vector3P &camera) {
  const Vector3P toCamera = camera - center;
  const float distance = toCamera.Size();
  if (distance <= radius) return camera;
  return center + toCamera * (radius / distance);
}

int Light::CompareForSphere(const Light &other, const Vector3P &center, float radius, const Vector3P &camera) const {
  return CompareFrom(other, SphereReference(center, radius, camera));
}

float LightPoint::GetImportance() const {
  return _brightness * _brightness * (0.299f * _diffuse.r + 0.587f * _diffuse.g + 0.114f * _diffuse.b);
}

float LightPoint::GetImportanceWeighted(const float *weights) const {
  return _brightness * _brightness *
         (0.299f * weights[0] * _diffuse.r + 0.587f * weights[1] * _diffuse.g + 0.114f * weights[2] * _diffuse.b);
}

void LightPoint::PrepareColors(const TLMaterial &material, float factor) {
  _combinedAmbient = (material.diffuse * _diffuse + material.ambient * _ambient) * factor;
  _combinedDiffuse = _diffuse * material.emissive * factor;
}

void LightPoint::GetLitColor(Color &out, const Vector3P &point, const Vector3P &direction) const {
  const Vector3P v = point - GetPosition();
  const float d2 = v.SquareSize();
  const float start2 = _brightness * _brightness;
  if (100 * start2 <= d2) {
    out = Color(0, 0, 0, 1);
    return;
  }
  const float f = d2 <= start2 ? LitColorCap : std::min(LitColorCap, start2 / d2);
  // At the light's own position the way from the light has no direction:
  // the surface counts as facing away rather than giving 0 / 0.
  const float c = d2 > 0 ? direction.DotProduct(v) / std::sqrt(d2) : 0.0f;
  if (c <= 0)
    out = _combinedAmbient * f;
  else
    out = (_combinedAmbient + _combinedDiffuse * c) * f;
}

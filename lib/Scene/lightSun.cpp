#include "lib/Scene/lightSun.hpp"

#include <cmath>

#include "lib/Engine/tlMaterial.hpp"

namespace {
constexpr float DegreesToRadians = 0.017453292f;
// The moon lights nothing below 0.006 under the horizon and fully from 0.07
// above it (1 / 0.076 between).
constexpr float MoonFullHeight = -0.07f, MoonSetHeight = 0.006f, MoonRiseScale = 13.157895f;
} // namespace

LightSun::Angle::Angle(float degrees)
    : radians(degrees * DegreesToRadians), sine(std::sin(radians)), invSine(1.0f / sine) {}

LightSun::LightSun() : _diffuse(1, 1, 1, 1), _ambient(1, 1, 1, 1) {}

void LightSun::SetLightDirection(const Vector3P &d) {
  _lightDirection = d;
  Vector3P shadow = d;
  if (shadow.Y() > -0.2f) shadow[1] = -0.2f;
  _shadowDirection = shadow.Normalized();
}

float LightSun::SetLighting(const Color &ambient, const Color &diffuse, const Color &sky, float level) {
  const float w = _moonDirection.Y();
  float moonFactor;
  if (w < MoonFullHeight)
    moonFactor = 1;
  else if (w > MoonSetHeight)
    moonFactor = 0;
  else
    moonFactor = 1 - (w - MoonFullHeight) * MoonRiseScale;
  // The lit part of the moon: 1 when it stands opposite the sun.
  const float opposite = -_sunDirection.DotProduct(_moonDirection);
  const float moonLight = moonFactor * (opposite + 1) * 0.5f;
  const float scale = level + (1 - level) * (moonLight + 0.1f);
  _ambient = ambient * scale;
  if (level >= 0.5f) {
    _diffuse = diffuse;
    SetLightDirection(_sunDirection);
  } else {
    _diffuse = diffuse * moonLight;
    SetLightDirection(_moonDirection);
  }
  _skyColor = sky;
  _skyColorA = sky * 1.2f;
  _skyColorB = sky * 0.7f;
  _lightLevel = level;
  return scale;
}

void LightSun::PrepareColors(const TLMaterial &material, float factor) {
  _combinedAmbient = (material.diffuse * _diffuse + material.ambient * _ambient) * factor;
  _combinedDiffuse = _diffuse * material.emissive * factor;
}

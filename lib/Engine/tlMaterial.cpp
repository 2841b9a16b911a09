/*
 * Fills and compares lighting records and hands out three shared ones. The setters differ in how
 * much they overwrite: SetDefault writes all seven fields, while the others leave some as they
 * were, so a reused record keeps older values there. The shared records are built on the first
 * call and returned by const reference.
 */
#include "lib/Engine/tlMaterial.hpp"

#include <cmath>

namespace {
constexpr Color Black(0, 0, 0, 1);
constexpr Color White(1, 1, 1, 1);
constexpr float ColorTolerance = 0.001f;

// The tolerance is per component, so nearness does not carry over: 0.1000, 0.1008 and 0.1016 match
// as neighbours, but the outer two differ by 0.0016.
bool Near(const Color &a, const Color &b) {
  return std::fabs(a.r - b.r) <= ColorTolerance && std::fabs(a.g - b.g) <= ColorTolerance &&
         std::fabs(a.b - b.b) <= ColorTolerance && std::fabs(a.a - b.a) <= ColorTolerance;
}
} // namespace

void TLMaterial::SetDefault() {
  ambient = Black;
  diffuse = forcedDiffuse = White;
  emissive = Black;
  specular = Color(0, 0, 0, 0);
  specFlags = 0;
  specularPower = 0;
}

void TLMaterial::Init() {
  emissive = Black;
  specFlags = 0;
}

void TLMaterial::InitDiffuse(const Color &color) {
  ambient = Black;
  diffuse = forcedDiffuse = color;
  specular = Color(0, 0, 0, 0);
  specFlags = 0;
  specularPower = 0;
}

bool TLMaterial::IsEqual(const TLMaterial &other) const {
  return specFlags == other.specFlags && specularPower == other.specularPower && Near(ambient, other.ambient) &&
         Near(diffuse, other.diffuse) && Near(forcedDiffuse, other.forcedDiffuse) && Near(emissive, other.emissive) &&
         Near(specular, other.specular);
}

// specularPower is kept along with specular; a caller that needs a known power runs SetDefault
// first.
TLMaterial &TLMaterial::InitFromColor(TLMaterial &material, const Color &color) {
  material.emissive = Black;
  material.ambient = material.diffuse = color;
  material.forcedDiffuse = Color(0, 0, 0, 0);
  material.specFlags = 0;
  return material;
}

const TLMaterial &DefaultTLMaterial() {
  static const TLMaterial material;
  return material;
}

const TLMaterial &AmbientOnlyTLMaterial() {
  static const TLMaterial material = [] {
    TLMaterial m;
    m.ambient = White;
    m.diffuse = m.forcedDiffuse = Black;
    return m;
  }();
  return material;
}

const TLMaterial &BrightTLMaterial() {
  static const TLMaterial material = [] {
    TLMaterial m;
    m.ambient = Color(0.25f, 0.25f, 0.25f, 1);
    m.diffuse = m.forcedDiffuse = Color(14, 14, 14, 1);
    return m;
  }();
  return material;
}

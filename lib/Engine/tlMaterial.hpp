#pragma once
// The plain lighting description drawing code passes to the engine: five
// colours, flags and a specular power; its defaults and the three shared
// records built at start-up.
#include <cstdint>

#include "El/Math/color.hpp"

class TLMaterial {
public:
  // Constructed with SetDefault's values, so Init then InitFromColor never
  // reads an unset colour.
  TLMaterial() { SetDefault(); }

  // Ambient black, diffuse and forced diffuse white, emissive black,
  // specular (0, 0, 0, 0), flags and power 0.
  void SetDefault();
  // Emissive black and flags 0 only.
  void Init();
  // Ambient black, diffuse and forced diffuse the colour; emissive kept.
  void InitDiffuse(const Color &color);
  // Components within 0.001, flags and powers equal.
  bool IsEqual(const TLMaterial &other) const;
  // Emissive black, ambient and diffuse the colour, forced diffuse and flags
  // zero, specular kept; returns the material.
  static TLMaterial &InitFromColor(TLMaterial &material, const Color &color);

  Color ambient, diffuse, forcedDiffuse, emissive, specular;
  int32_t specFlags = 0;
  int32_t specularPower = 0;
};

// The shared records: the default, ambient only, and bright.
const TLMaterial &DefaultTLMaterial();
const TLMaterial &AmbientOnlyTLMaterial();
const TLMaterial &BrightTLMaterial();

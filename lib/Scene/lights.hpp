#pragma once
// The lights of the world: the counted base that the scene's light lists
// hold, and point lights placed in the world (a position, a diffuse and an
// ambient colour and a brightness). The scene keeps them in its light lists
// and lights what lies near them.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"

class TLMaterial;

// A light source; counted, and weak links to it read null once it is gone.
class Light : public RemoveLLinks {
public:
  Light() = default;
  ~Light() override = default;
  Light(const Light &) = delete;
  Light &operator=(const Light &) = delete;

  // Combines the light's colours with the material's for the lit colours
  // that follow; nothing for a light without colours.
  virtual void PrepareColors(const TLMaterial &material, float factor) {}
  // The colour the light adds at a point whose surface has the direction
  // (unit normal); black for a light without colours.
  virtual void GetLitColor(Color &out, const Vector3P &point, const Vector3P &direction) const {
    out = Color(0, 0, 0, 1);
  }
};

// Counted light references, with room for 32 before it allocates.
class LightList : public AutoArray<Ref<Light>, MemAllocLocal<Ref<Light>, 32>> {};

// The lights of one cell of the scene's light grid.
class GridItemLightList : public RefCount, public LightList {};

class LightPoint : public Light {
public:
  // The brightness is stored as the value given times this factor.
  static constexpr float BrightnessScale = 50.0f;

  LightPoint(const Color &diffuse, const Color &ambient, int32_t flags = 0)
      : _diffuse(diffuse), _ambient(ambient), _flags(flags) {}

  const Vector3P &GetPosition() const { return _position; }
  void SetPosition(const Vector3P &position) { _position = position; }
  const Color &GetDiffuse() const { return _diffuse; }
  const Color &GetAmbient() const { return _ambient; }
  void SetDiffuse(const Color &diffuse) { _diffuse = diffuse; }
  void SetAmbient(const Color &ambient) { _ambient = ambient; }
  // The stored brightness (the value given times BrightnessScale).
  float GetBrightness() const { return _brightness; }
  void SetBrightness(float brightness) { _brightness = brightness * BrightnessScale; }
  int32_t GetFlags() const { return _flags; }

  // Combined ambient = (material diffuse x diffuse + material ambient x
  // ambient) x factor; combined diffuse = diffuse x the material's emissive
  // colour x factor.
  void PrepareColors(const TLMaterial &material, float factor) override;
  // Black beyond ten times the brightness; else the combined colours
  // weighted by the cosine between the direction and the way from the light
  // (ambient only where it is not positive, or at the light's own
  // position), times min(0.3, brightness^2 / distance^2).
  void GetLitColor(Color &out, const Vector3P &point, const Vector3P &direction) const override;
  const Color &GetCombinedAmbient() const { return _combinedAmbient; }
  const Color &GetCombinedDiffuse() const { return _combinedDiffuse; }

private:
  Vector3P _position = VZero;
  Color _diffuse, _ambient;
  Color _combinedAmbient, _combinedDiffuse;
  float _brightness = BrightnessScale;
  int32_t _flags = 0;
};

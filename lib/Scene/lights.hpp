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

// A light source; counted, and weak links to it read null once it is gone.
class Light : public RemoveLLinks {
public:
  Light() = default;
  ~Light() override = default;
  Light(const Light &) = delete;
  Light &operator=(const Light &) = delete;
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

private:
  Vector3P _position = VZero;
  Color _diffuse, _ambient;
  float _brightness = BrightnessScale;
  int32_t _flags = 0;
};

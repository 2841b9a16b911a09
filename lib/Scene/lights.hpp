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
// The scene reads its on flag and position, ranks it by its importance and
// asks it for its glow shape and its flare.
class Light : public RemoveLLinks {
public:
  Light() = default;
  ~Light() override = default;
  Light(const Light &) = delete;
  Light &operator=(const Light &) = delete;

  bool IsOn() const { return _on; }
  void SetOn(bool on) { _on = on; }
  const Vector3P &GetPosition() const { return _position; }
  void SetPosition(const Vector3P &position) { _position = position; }

  // Combines the light's colours with the material's for the lit colours
  // that follow; nothing for a light without colours.
  virtual void PrepareColors(const TLMaterial &material, float factor) {}
  // The colour the light adds at a point whose surface has the direction
  // (unit normal); black for a light without colours.
  virtual void GetLitColor(Color &out, const Vector3P &point, const Vector3P &direction) const {
    out = Color(0, 0, 0, 1);
  }

  // How far and how brightly the light reaches (grows with its range
  // squared); 0 for a light without colours.
  virtual float GetImportance() const { return 0; }
  // The importance as the eye perceives it through per-channel weights
  // (red, green, blue).
  virtual float GetImportanceWeighted(const float *weights) const { return 0; }
  // The importance the scene ranks lights by.
  virtual float GetSortImportance() const { return GetImportance(); }
  // Whether a sphere (centre, radius) lies outside the light's beam; a
  // light without a beam reaches everything.
  virtual bool IsOutsideBeam(const Vector3P &point, float radius) const { return false; }
  // The strength of the light's flare seen by a camera at the position
  // looking along the direction; no flare here.
  virtual float GetFlareIntensity(const Vector3P &camera, const Vector3P &direction) const { return 0; }
  // The colour of the light's flare; black for a light without colours.
  virtual Color GetFlareColor() const { return Color(0, 0, 0, 1); }
  // Asks the light to put its visible glow into the scene's draw list with
  // the clip flags; a light without a glow adds nothing.
  virtual void AddGlowShape(int clipFlags) {}

  // +1 when this light matters more than other seen from the camera (sort
  // importance over squared distance), -1 when less, 0 for equal ratios.
  int CompareByDistance(const Light &other, const Vector3P &camera) const {
    return CompareFrom(other, camera);
  }
  // The same measured from the point of the sphere nearest to the camera,
  // or from the camera when it lies inside the sphere.
  int CompareForSphere(const Light &other, const Vector3P &center, float radius, const Vector3P &camera) const;
  // The point CompareForSphere measures from.
  static Vector3P SphereReference(const Vector3P &center, float radius, const Vector3P &camera);

protected:
  int CompareFrom(const Light &other, const Vector3P &from) const;

private:
  Vector3P _position = VZero;
  bool _on = true;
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

  // Brightness^2 x the luminance of the diffuse colour (0.299 r + 0.587 g +
  // 0.114 b), each term weighted in the weighted form.
  float GetImportance() const override;
  float GetImportanceWeighted(const float *weights) const override;
  // Five times the importance: point lights rank above beams.
  float GetSortImportance() const override { return 5 * GetImportance(); }
  Color GetFlareColor() const override { return _diffuse; }

private:
  Color _diffuse, _ambient;
  Color _combinedAmbient, _combinedDiffuse;
  float _brightness = BrightnessScale;
  int32_t _flags = 0;
};

#pragma once
// The effect emitters of a weapon holder: the muzzle smoke (a cloud source
// started for a while), the muzzle fire with its flash, and the flash light
// alone. Each is saved as a class of its own.
#include "Es/Types/refCount.hpp"
#include "lib/Smokes/cloudletSource.hpp"

class LightPoint;

// The flash light at a muzzle: lit for three times the start time,
// brightest in the middle of the flash (or flickering), then released.
class WeaponLightSource : public SerializeClass {
public:
  // The light's colours while it flashes.
  static constexpr Color FlashDiffuse{1.0f, 0.85f, 0.4f, 1};
  static constexpr Color FlashAmbient{0, 0, 0, 1};

  WeaponLightSource();
  ~WeaponLightSource() override;
  WeaponLightSource(const WeaponLightSource &) = delete;
  WeaponLightSource &operator=(const WeaponLightSource &) = delete;

  // A flash of 3 t seconds of the intensity; a time that is not above 0
  // makes no flash (its inverse would not be finite).
  void Start(float time, float intensity, bool flicker);
  // Releases the light once the flash has run out; else counts the flash
  // down, lights it in both of the scene's light lists when it is not lit
  // yet, and moves it to the position with the brightness of the moment.
  void Simulate(const Vector3P &position, float deltaT);
  // "timeToLight", "invTotalTimeToLight" and "lightIntensity"; the light
  // itself is made again by the next step.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  float GetTimeToLight() const { return _timeToLight; }
  float GetInvTotalTimeToLight() const { return _invTotalTimeToLight; }
  float GetLightIntensity() const { return _lightIntensity; }
  bool GetFlicker() const { return _flicker; }
  LightPoint *GetLight() const { return _light; }

private:
  float _timeToLight = -1;
  float _invTotalTimeToLight = -1;
  float _lightIntensity = 0;
  bool _flicker = false;
  Ref<LightPoint> _light;
};

// Smoke at a muzzle: silent until started, then cloudlets for the time
// given, bursting away from the muzzle.
class WeaponCloudsSource : public DustSource {
public:
  // The scene's "cloudletBasic" when no shape is given.
  WeaponCloudsSource(LODShapeWithShadow *shape, float interval);
  explicit WeaponCloudsSource(float interval) : WeaponCloudsSource(nullptr, interval) {}
  // The shape as given, also none (for kinds with a default of their own).
  WeaponCloudsSource(ExactShape, LODShapeWithShadow *shape, float interval);

  // Emits for the time (seconds).
  void Start(float time) { _timeToLive = time; }
  // Nothing while inactive; else the time counts down and, from an
  // intensity of 0.01 on, the cloudlets that are due come.
  void Simulate(const Vector3P &position, const Vector3P &speed, float intensity, float deltaT);
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  float GetTimeToLive() const { return _timeToLive; }

protected:
  float _timeToLive = -1;
};

// Fire at a muzzle: its cloudlets and its flash.
class WeaponFireSource : public WeaponCloudsSource {
public:
  // The scene's "cloudletFire" when no shape is given.
  WeaponFireSource(LODShapeWithShadow *shape, float interval);
  explicit WeaponFireSource(float interval) : WeaponFireSource(nullptr, interval) {}

  // The flash with the three values, the clouds with the time.
  void Start(float time, float intensity, bool flicker);
  // The flash's step, then the clouds'.
  void Simulate(const Vector3P &position, const Vector3P &speed, float intensity, float deltaT);
  // The cloud keys, then the flash as the subclass "light".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  const WeaponLightSource &GetLight() const { return _light; }

private:
  WeaponLightSource _light;
};

#pragma once
// The effect emitters of a weapon holder: the muzzle fire with its flash,
// the muzzle smoke, the machine-gun flash and smoke. They keep their
// emission interval; the cloudlets they release and the flash they light
// come with the emitter steps. Saved as classes of their own, with no keys
// yet.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Smokes/cloudletType.hpp"

// The arguments of an emitter's last step and the number of steps; until
// the emitters release cloudlets and light flashes, a step keeps only these.
struct WeaponSourceStep {
  Vector3P position{0, 0, 0};
  Vector3P speed{0, 0, 0};
  float intensity = 0.0f;
  float deltaT = 0.0f;
  int32_t steps = 0;
};

// The flash light at a muzzle.
class WeaponLightSource : public SerializeClass {
public:
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }
  // One step of the light at the position.
  void Simulate(const Vector3P &position, float deltaT) {
    _step.position = position;
    _step.deltaT = deltaT;
    ++_step.steps;
  }
  const WeaponSourceStep &GetLastStep() const { return _step; }

private:
  WeaponSourceStep _step;
};

// Smoke at a muzzle, one cloudlet per interval (seconds).
class WeaponCloudsSource : public SerializeClass {
public:
  explicit WeaponCloudsSource(float interval) : _interval(interval) {}
  float GetInterval() const { return _interval; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }
  // Takes the configuration class of the clouds: its "interval" when it has
  // one, and the cloudlet type of that very class (the type of an empty
  // table when the entry is no class).
  void Load(const ParamEntryPtr &cls);
  // The cloudlet type of the class loaded last; null before any load.
  CloudletType *GetCloudletType() const { return _cloudletType; }
  // One step of the clouds at the position with the speed and intensity.
  void Simulate(const Vector3P &position, const Vector3P &speed, float intensity, float deltaT) {
    _step.position = position;
    _step.speed = speed;
    _step.intensity = intensity;
    _step.deltaT = deltaT;
    ++_step.steps;
  }
  const WeaponSourceStep &GetLastStep() const { return _step; }

protected:
  float _interval;
  Ref<CloudletType> _cloudletType;
  WeaponSourceStep _step;
};

// Fire at a muzzle: its smoke and its flash.
class WeaponFireSource : public WeaponCloudsSource {
public:
  explicit WeaponFireSource(float interval) : WeaponCloudsSource(interval) {}
  const WeaponLightSource &GetLight() const { return _light; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }
  // The light's step, then the clouds'.
  void Simulate(const Vector3P &position, const Vector3P &speed, float intensity, float deltaT) {
    _light.Simulate(position, deltaT);
    WeaponCloudsSource::Simulate(position, speed, intensity, deltaT);
  }

private:
  WeaponLightSource _light;
};

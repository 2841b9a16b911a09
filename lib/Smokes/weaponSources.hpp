#pragma once
// The effect emitters of a weapon holder: the muzzle fire with its flash,
// the muzzle smoke, the machine-gun flash and smoke. They keep their
// emission interval; the cloudlets they release and the flash they light
// come with the emitter steps. Saved as classes of their own, with no keys
// yet.
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Smokes/cloudletType.hpp"

// The flash light at a muzzle.
class WeaponLightSource : public SerializeClass {
public:
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }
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

protected:
  float _interval;
  Ref<CloudletType> _cloudletType;
};

// Fire at a muzzle: its smoke and its flash.
class WeaponFireSource : public WeaponCloudsSource {
public:
  explicit WeaponFireSource(float interval) : WeaponCloudsSource(interval) {}
  const WeaponLightSource &GetLight() const { return _light; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }

private:
  WeaponLightSource _light;
};

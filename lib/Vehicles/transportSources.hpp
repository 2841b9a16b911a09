#pragma once
// The animation sources of crewed vehicles: the sixteen named values of the
// vehicle (heights, speeds, headings, hatch, fuel, acceleration) and the
// body, gun and hatch sources of a turret named by its path.
#include "lib/Animation/animationSource.hpp"
#include "lib/Vehicles/turretFunctors.hpp"

class Turret;

// One value of the vehicle an animation shows; 0 on an object that is not
// a crewed vehicle.
class AnimationSourceTransport : public AnimationSource {
public:
  enum Value {
    AltRadar, AltBaro, Speed, VertSpeed, Rpm, Direction, TurretDir, HatchDriver, DrivingWheel, HorizonBank,
    HorizonDive, Fuel, GMeter, GMeterX, GMeterY, GMeterZ, ValueCount
  };
  // The value a source name (without case) stands for; ValueCount for a
  // name that is none of them.
  static Value Find(const char *name);

  // fuelCapacity divides the fuel of "fuel".
  AnimationSourceTransport(const RStringB &name, Value value, float fuelCapacity)
      : AnimationSource(name), _value(value), _fuelCapacity(fuelCapacity) {}
  float GetPhase(const Object *obj) const override;
  void SetPhase(Object *obj, float phase) override {}
  Value GetValue() const { return _value; }

private:
  Value _value;
  float _fuelCapacity;
};

// A turret state by the turret's path; the value cannot be set.
class AnimationSourceTurret : public AnimationSource {
public:
  AnimationSourceTurret(const RStringB &name, const TurretPath &path) : AnimationSource(name), _path(path) {}
  void SetPhase(Object *obj, float phase) override {}
  const TurretPath &GetPath() const { return _path; }

protected:
  // The turret of the crewed vehicle the path names; null for another
  // object or a path that names no turret.
  const Turret *FindTurret(const Object *obj) const;

  TurretPath _path;
};

// The turn of the turret's body, the elevation of its gun and the opening
// of its hatch (1 - hidden); 0 when the path names no turret.
class AnimationSourceTurretBody : public AnimationSourceTurret {
public:
  using AnimationSourceTurret::AnimationSourceTurret;
  float GetPhase(const Object *obj) const override;
};
class AnimationSourceTurretGun : public AnimationSourceTurret {
public:
  using AnimationSourceTurret::AnimationSourceTurret;
  float GetPhase(const Object *obj) const override;
};
class AnimationSourceTurretHatch : public AnimationSourceTurret {
public:
  using AnimationSourceTurret::AnimationSourceTurret;
  float GetPhase(const Object *obj) const override;
};

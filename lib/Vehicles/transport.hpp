#pragma once
// Crewed vehicles, in the form the damper animation source needs: an entity
// that answers the value a model animation driven by one of its dampers
// shows. The vehicles subsystem grows this class into the full vehicle.
#include "lib/Entities/entity.hpp"

class LODShapeWithShadow;
class WeaponsState;

extern const ObjectClassToken TransportClassToken;

class Transport : public Entity {
public:
  using Entity::Entity;

  size_t GetClassSize() const override { return sizeof(Transport); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  // The value of the damper with that index in the type's damper set; what
  // the value means (the position itself or a travel derived from it) is the
  // vehicle's business. A vehicle without damper state answers 0.
  virtual float GetDamperValue(int damper) const { return 0.0f; }
  // The engine's revolutions; 0 for a vehicle whose engine keeps none.
  virtual float GetEngineRpm() const { return 0.0f; }
  // The steering wheel's position; the land and water vehicles answer
  // theirs.
  virtual float GetDrivingWheelPos() const { return 0.0f; }
  // How far the driver is turned in: 1 hidden inside, 0 turned out.
  float GetDriverHidden() const { return _driverHidden; }
  void SetDriverHidden(float hidden) { _driverHidden = hidden; }
  // Turned in: more than 0.1 hidden.
  bool IsDriverHidden() const { return _driverHidden > 0.1f; }

  // The number of cargo seats.
  int GetMaxCargo() const { return _maxCargo; }
  void SetMaxCargo(int seats) { _maxCargo = seats < 0 ? 0 : seats; }
  // The fuel in the tank and the tank's capacity.
  float GetFuel() const { return _fuel; }
  void SetFuel(float fuel) { _fuel = fuel; }
  float GetFuelCapacity() const { return _fuelCapacity; }
  void SetFuelCapacity(float capacity) { _fuelCapacity = capacity; }

  // The weapons the vehicle carries itself, apart from its turrets'; none
  // for a vehicle without weapons of its own.
  virtual const WeaponsState *GetOwnWeaponsState() const { return nullptr; }
  // The rounds of the guided magazines among those weapons: missiles of a
  // control range of at least GuidedControlRange.
  int CountGuidedMissiles() const;
  // The model a missile pylon (counted from 1) shows: the guided magazines
  // take the pylons in order, each as many as it holds when full; a pylon
  // past the rounds left shows nothing. Null for none.
  LODShapeWithShadow *GuidedMissileProxy(int pylon) const;
  static constexpr float GuidedControlRange = 10.0f;

private:
  int _maxCargo = 0;
  float _fuel = 0.0f, _fuelCapacity = 0.0f;
  float _driverHidden = 0.0f;
};

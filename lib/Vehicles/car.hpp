#pragma once
// Wheeled vehicles. So far the car adds to the ground vehicle only its
// class token and the state of its launcher.
#include "lib/Vehicles/carCollisionsContactResolver.hpp"
#include "lib/Vehicles/tankOrCar.hpp"

class Car : public TankOrCar {
public:
  Car(TankOrCarType *type, Person *driver);
  ~Car() override;

  size_t GetClassSize() const override { return sizeof(Car); }
  // Answers the car token, then the ground vehicle's tokens.
  bool IsKindOf(const ObjectClassToken &token) const override;

  // No drive is wanted yet.
  float GetThrustWanted() const override { return 0.0f; }

  // The state of the car's launcher as a number; 0 for a car without one.
  float GetScudState() const { return _scudState; }

protected:
  float _scudState = 0.0f;
};

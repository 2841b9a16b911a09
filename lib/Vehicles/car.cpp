#include "lib/Vehicles/car.hpp"

Car::Car(TankOrCarType *type, Person *driver) : TankOrCar(type, driver) {}

Car::~Car() = default;

bool Car::IsKindOf(const ObjectClassToken &token) const {
  return &token == &CarClassToken || TankOrCar::IsKindOf(token);
}

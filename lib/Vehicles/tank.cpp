/*
 * Passes construction on to the tank-or-car base and reduces both track phases with fmod, -1.25
 * giving -0.25.
 */
#include "lib/Vehicles/tank.hpp"

#include <cmath>

#include "lib/Vehicles/tankType.hpp"

Tank::Tank(TankType *type, Person *driver) : TankOrCar(type, driver) {}

Tank::~Tank() = default;

float Tank::GetTrackPhaseL() const { return std::fmod(_trackPhaseL, 1.0f); }

float Tank::GetTrackPhaseR() const { return std::fmod(_trackPhaseR, 1.0f); }

#pragma once
// The tank the AI drives: its step (upside-down and dead flags before the
// tank's own step), the AI driver that turns the pilots' wanted speed and
// heading change into the two track wishes and the brake, and the gate of
// the AI gunnery. The player's driving is Tank::ManualDriver
// (tankControl.cpp).
#include "lib/Vehicles/tank.hpp"

class TankType;

class TankWithAI : public Tank {
public:
  TankWithAI(TankType *type, Person *driver) : Tank(type, driver) {}
  ~TankWithAI() override = default;

  size_t GetClassSize() const override { return sizeof(TankWithAI); }

  // Upside down while the up direction's y is below 0.3, dead once
  // destroyed; then the tank's step.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The AI driver: the wanted speed, heading change and speed-limiting
  // heading ahead from the brain's movement state and the pilots, after
  // the collision avoidance; the wanted heading against the orientation
  // predicted 0.4 s ahead; the speed limited in turns; the common thrust S
  // from the thrusts, the speed error and the acceleration, split by the
  // heading change; the brake near a stop. Nothing without a driver brain.
  void AIDriver(float deltaT) override;
  // The AI gunnery of the crewed vehicle, only while neither dead nor
  // upside down.
  void AIGunner(const TurretContext &context, float deltaT) override;
};

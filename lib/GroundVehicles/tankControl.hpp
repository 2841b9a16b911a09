#pragma once
// The tank the AI drives: its step (upside-down and dead flags before the
// tank's own step), the AI driver that turns the pilots' wanted speed and
// heading change into the two track wishes and the brake, and the gate of
// the AI gunnery. The player's driving is Tank::ManualDriver
// (tankControl.cpp).
#include "lib/GroundVehicles/tank.hpp"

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

  // ---- network transfer (tankMessages.cpp) ----
  // The update is 98, the position update 99, the damage 121; other
  // classes as the entity.
  int32_t GetNMType(int32_t messageClass) const override;
  // The position update moves the tank-or-car's position items (the
  // turrets told of the orientation change), then the wanted revolutions
  // and thrusts; a received value that is not finite is refused and the
  // member kept. A message of another class keeps what the base moved and
  // is refused after the check line. Other classes as the tank-or-car.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The tank-or-car's error; the position update adds 10 x the
  // differences of the three wanted values.
  float CalculateError(NetworkMessageContext &context) override;

  // ---- save and load (tankServices.cpp) ----
  // The crewed vehicle's keys, then (not for an identity-only archive) the
  // firing dust timers, the wishes, the thrusts and the differential
  // steering value.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

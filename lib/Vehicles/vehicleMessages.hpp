#pragma once
// The update message data of ground vehicles and airplanes: the
// tank-or-car update (97) and the airplane update (103) after the crewed
// vehicle's update, and the airplane position update (104) after the
// entity's. Each class defines its items after its base's, binds them to
// its members of the same names and weighs its own members in the error
// against the last message sent.
#include <cstdint>

#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Vehicles/transportMessages.hpp"

namespace VehicleMessageSource {
// Source position of the checks that the message an error is measured
// against is of the same class.
constexpr const char *File = "lib/vehicleMessages";
constexpr int TankOrCarLine = 61;
constexpr int AirplaneLine = 118;
constexpr int PositionAirplaneLine = 162;
constexpr const char *TankOrCarExpression = "dynamic_cast<const NetworkMessageUpdateTankOrCar *>(&other)";
constexpr const char *AirplaneExpression = "dynamic_cast<const NetworkMessageUpdateAirplane *>(&other)";
constexpr const char *PositionAirplaneExpression =
    "dynamic_cast<const NetworkMessageUpdatePositionAirplane *>(&other)";
} // namespace VehicleMessageSource

// The update of a tank, car, ship or motorcycle (97): the crewed vehicle's,
// then whether the driver brakes.
class NetworkMessageUpdateTankOrCar : public NetworkMessageUpdateTransport {
public:
  // Appends "pilotBrake" after the crewed vehicle's items.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The walk over the format's error table; a message of another class
  // is reported, and only the items of the classes both share count.
  float CalculateError(const NetworkMessage &other) const override;
  size_t GetSize() const override { return sizeof(*this); }

  bool pilotBrake = false;
};

// The update of an airplane (103): the crewed vehicle's, then the pilot's
// flaps and gear, the gear damage, the take-off mode, the AI pilot's state
// and where and why it stops.
class NetworkMessageUpdateAirplane : public NetworkMessageUpdateTransport {
public:
  // Appends the eight airplane items after the crewed vehicle's.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The walk over the format's error table; a message of another class
  // is reported, and only the items of the classes both share count.
  float CalculateError(const NetworkMessage &other) const override;
  size_t GetSize() const override { return sizeof(*this); }

  // Flaps wanted by the pilot, 0..2 (any value from a peer).
  int32_t pilotFlaps = 0;
  bool gearDamage = false;
  bool pilotGear = false;
  bool vtolMode = false;
  // The AI pilot's PlaneState.
  int32_t planeState = 0;
  // The StopMode and StopResult of the aircraft.
  int32_t stopMode = 0;
  int32_t stopResult = 2;
  Vector3P stopPosition{0, 0, 0};
};

// The position update of an airplane (104): the entity's, then the wanted
// controls and the AI pilot's aimed speed.
class NetworkMessageUpdatePositionAirplane : public NetworkMessageUpdatePositionVehicle {
public:
  // Appends the seven airplane items after the entity's position items.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The walk over the format's error table; a message of another class
  // is reported, and only the items of the classes both share count.
  float CalculateError(const NetworkMessage &other) const override;
  size_t GetSize() const override { return sizeof(*this); }

  float thrustWanted = 0.0f;
  float thrustVectorWanted = 0.0f;
  float elevatorWanted = 0.0f;
  float rudderWanted = 0.0f;
  float aileronWanted = 0.0f;
  float pilotBrake = 0.0f;
  // The speed the AI pilot aims at (m/s).
  float pilotSpeed = 0.0f;
};

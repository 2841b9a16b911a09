#pragma once
// The tank's network messages: its update (98), the tank-or-car update
// unchanged, and its position update (99), the entity's position items
// followed by the wanted engine revolutions and the two wanted track
// thrusts, the values the remote copy steers by.
#include <cstdint>

#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"

namespace TankMessageSource {
// Source positions of the message-class checks of the tank-or-car and tank
// transfers and errors.
constexpr const char *TankOrCarFile = "lib/tankOrCar";
constexpr int TankOrCarUpdateLine = 2281;
constexpr const char *TankOrCarUpdateExpression =
    "dynamic_cast<NetworkMessageUpdateTankOrCar *>(ctx.GetNetworkMessage())";
constexpr const char *TankFile = "lib/tank";
constexpr int TankPositionLine = 2968;
constexpr int TankPositionErrorLine = 3001;
constexpr const char *TankPositionExpression =
    "dynamic_cast<NetworkMessageUpdatePositionTank *>(ctx.GetNetworkMessage())";
constexpr const char *MessageFile = "lib/tankMessages";
constexpr int PositionMessageLine = 44;
constexpr const char *PositionMessageExpression = "dynamic_cast<const NetworkMessageUpdatePositionTank *>(&other)";
} // namespace TankMessageSource

// The update of a tank (98): the tank-or-car update, nothing of its own.
class NetworkMessageUpdateTank : public NetworkMessageUpdateTankOrCar {
public:
  size_t GetSize() const override { return sizeof(*this); }
};

// The position update of a tank (99).
class NetworkMessageUpdatePositionTank : public NetworkMessageUpdatePositionVehicle {
public:
  // Appends "rpmWanted", "thrustLWanted" and "thrustRWanted" after the
  // entity's position items.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The walk over the format's error table; a message of another class
  // is reported, and only the items of the classes both share count.
  float CalculateError(const NetworkMessage &other) const override;
  size_t GetSize() const override { return sizeof(*this); }

  float rpmWanted = 0.0f;
  float thrustLWanted = 0.0f;
  float thrustRWanted = 0.0f;
};

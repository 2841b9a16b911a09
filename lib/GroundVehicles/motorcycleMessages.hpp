#pragma once
// The motorcycle's network messages: its update (112), the tank-or-car
// update followed by the plate text and the wanted thrust and steering, and
// its position update (113), the entity's position items alone.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"

namespace MotorcycleMessageSource {
// Source positions of the message-class checks of the motorcycle's transfer
// and error and of its update's error.
constexpr const char *MotorcycleFile = "lib/motorcycle";
constexpr int UpdateTransferLine = 1224;
constexpr int PositionTransferLine = 1243;
constexpr int UpdateErrorLine = 1268;
constexpr const char *UpdateExpression = "dynamic_cast<NetworkMessageUpdateMotorcycle *>(ctx.GetNetworkMessage())";
constexpr const char *PositionExpression =
    "dynamic_cast<NetworkMessageUpdatePositionMotorcycle *>(ctx.GetNetworkMessage())";
constexpr const char *MessageFile = "lib/motorcycleMessages";
constexpr int UpdateMessageLine = 29;
constexpr const char *UpdateMessageExpression = "dynamic_cast<const NetworkMessageUpdateMotorcycle *>(&other)";
} // namespace MotorcycleMessageSource

// The update of a motorcycle (112).
class NetworkMessageUpdateMotorcycle : public NetworkMessageUpdateTankOrCar {
public:
  // Appends "plateNumber", "thrustWanted" and "turnWanted" after the
  // tank-or-car items.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The walk over the format's error table; a message of another class
  // is reported, and only the items of the classes both share count.
  float CalculateError(const NetworkMessage &other) const override;
  size_t GetSize() const override { return sizeof(*this); }

  RString plateNumber;
  float thrustWanted = 0.0f;
  float turnWanted = 0.0f;
};

// The position update of a motorcycle (113): the entity's items, under the
// motorcycle's type number.
class NetworkMessageUpdatePositionMotorcycle : public NetworkMessageUpdatePositionVehicle {
public:
  size_t GetSize() const override { return sizeof(*this); }
};

#pragma once
// The car's network messages: its update (101), the tank-or-car update
// followed by the plate text and the launcher state, and its position
// update (102), the entity's position items followed by the wanted engine
// revolutions, thrust and steering, the values the remote copy drives by.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"

namespace CarMessageSource {
// Source positions of the message-class checks of the car's transfer and
// error and of its messages' errors.
constexpr const char *CarFile = "lib/car";
constexpr int UpdateTransferLine = 1482;
constexpr int PositionTransferLine = 1502;
constexpr int UpdateErrorLine = 1541;
constexpr int PositionErrorLine = 1556;
constexpr const char *UpdateExpression = "dynamic_cast<NetworkMessageUpdateCar *>(ctx.GetNetworkMessage())";
constexpr const char *PositionExpression =
    "dynamic_cast<NetworkMessageUpdatePositionCar *>(ctx.GetNetworkMessage())";
constexpr const char *MessageFile = "lib/carMessages";
constexpr int UpdateMessageLine = 31;
constexpr int PositionMessageLine = 52;
constexpr const char *UpdateMessageExpression = "dynamic_cast<const NetworkMessageUpdateCar *>(&other)";
constexpr const char *PositionMessageExpression = "dynamic_cast<const NetworkMessageUpdatePositionCar *>(&other)";
} // namespace CarMessageSource

// The update of a car (101).
class NetworkMessageUpdateCar : public NetworkMessageUpdateTankOrCar {
public:
  // Appends "plateNumber" and "scudState" after the tank-or-car items.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The walk over the format's error table; a message of another class
  // is reported, and only the items of the classes both share count.
  float CalculateError(const NetworkMessage &other) const override;
  size_t GetSize() const override { return sizeof(*this); }

  RString plateNumber;
  float scudState = 0.0f;
};

// The position update of a car (102).
class NetworkMessageUpdatePositionCar : public NetworkMessageUpdatePositionVehicle {
public:
  // Appends "rpmWanted", "thrustWanted" and "turnWanted" after the entity's
  // position items.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The walk over the format's error table; a message of another class
  // is reported, and only the items of the classes both share count.
  float CalculateError(const NetworkMessage &other) const override;
  size_t GetSize() const override { return sizeof(*this); }

  float rpmWanted = 0.0f;
  float thrustWanted = 0.0f;
  float turnWanted = 0.0f;
};

// Whether two plate texts are the same but for case.
bool SamePlateNumber(const RString &a, const RString &b);

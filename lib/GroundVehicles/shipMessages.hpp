#pragma once
// The boat's network messages: its update (108), the tank-or-car update
// followed by the wanted throttles, the stop manoeuvre's position and
// state and the sink depth, and its position update (109), the crewed
// vehicle's position items unchanged.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"

namespace ShipMessageSource {
// Source positions of the message-class checks of the boat's transfers and
// of its update's error.
constexpr const char *ShipFile = "lib/ship";
constexpr int UpdateTransferLine = 1650;
constexpr int PositionTransferLine = 1676;
constexpr const char *UpdateExpression = "dynamic_cast<NetworkMessageUpdateShip *>(ctx.GetNetworkMessage())";
constexpr const char *PositionExpression =
    "dynamic_cast<NetworkMessageUpdatePositionShip *>(ctx.GetNetworkMessage())";
constexpr const char *MessageFile = "lib/shipMessages";
constexpr int UpdateMessageLine = 40;
constexpr const char *UpdateMessageExpression = "dynamic_cast<const NetworkMessageUpdateShip *>(&other)";
} // namespace ShipMessageSource

// The update of a boat (108).
class NetworkMessageUpdateShip : public NetworkMessageUpdateTankOrCar {
public:
  // Appends "thrustLWanted", "thrustRWanted", "stopPosition", "stopState"
  // and "sink" after the tank-or-car items.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The walk over the format's error table; a message of another class
  // is reported, and only the items of the classes both share count.
  float CalculateError(const NetworkMessage &other) const override;
  size_t GetSize() const override { return sizeof(*this); }

  float thrustLWanted = 0.0f;
  float thrustRWanted = 0.0f;
  Vector3P stopPosition{0, 0, 0};
  int32_t stopState = 0;
  float sink = 0.0f;
};

// The position update of a boat (109): the crewed vehicle's.
class NetworkMessageUpdatePositionShip : public NetworkMessageUpdatePositionVehicle {
public:
  size_t GetSize() const override { return sizeof(*this); }
};

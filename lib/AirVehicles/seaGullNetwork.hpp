#pragma once
// The bird's network messages: its creation (169), the entity's creation
// followed by the player it flies for; its update (118), the entity's update
// followed by the pilot values and the steering state; and its position
// update (119), the entity's position items followed by the six wanted
// actuator values that the remote copy flies by.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"

namespace SeaGullNetworkSource {
// Source positions of the message-class checks of the bird's transfers and
// errors.
constexpr const char *File = "lib/seaGull";
constexpr int CreateLine = 1262;
constexpr int UpdateLine = 1281;
constexpr int PositionLine = 1305;
constexpr int UpdateErrorLine = 1336;
constexpr int PositionErrorLine = 1352;
constexpr const char *CreateExpression = "dynamic_cast<NetworkMessageCreateSeagull *>(ctx.GetNetworkMessage())";
constexpr const char *UpdateExpression = "dynamic_cast<NetworkMessageUpdateSeagull *>(ctx.GetNetworkMessage())";
constexpr const char *PositionExpression =
    "dynamic_cast<NetworkMessageUpdatePositionSeagull *>(ctx.GetNetworkMessage())";
} // namespace SeaGullNetworkSource

// The creation of a bird (169): the entity's creation, then the player.
class NetworkMessageCreateSeagull : public NetworkMessageCreateVehicle {
public:
  int32_t GetNMType() const override { return NMTCreateSeagull; }
  size_t GetSize() const override { return sizeof(*this); }

  int32_t player = 0;
};

// The update of a bird (118): the entity's, then the pilot values and the
// steering state.
class NetworkMessageUpdateSeagull : public NetworkMessageUpdateVehicle {
public:
  size_t GetSize() const override { return sizeof(*this); }

  Vector3P pilotSpeed{0, 0, 0};
  float pilotHeading = 0.0f;
  float pilotHeight = 0.0f;
  // The steering state (any value from a peer).
  int32_t state = 0;
};

// The position update of a bird (119): the entity's, then the six wanted
// actuator values.
class NetworkMessageUpdatePositionSeagull : public NetworkMessageUpdatePositionVehicle {
public:
  size_t GetSize() const override { return sizeof(*this); }

  float rpmWanted = 0.0f;
  float mainRotorWanted = 0.0f;
  float cyclicForwardWanted = 0.0f;
  float cyclicAsideWanted = 0.0f;
  float wingDiveWanted = 0.0f;
  float thrustWanted = 0.0f;
};

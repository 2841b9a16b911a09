#pragma once
// The helicopter's network messages: its creation (123), the entity's
// creation followed by the rotor speed; its update (105), the crewed
// vehicle's update followed by the rotor wish and the AI pilot's state; and
// its position update (106), the entity's position items followed by the
// control wishes that the remote copy flies by.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Vehicles/transportMessages.hpp"

namespace HelicopterTransferSource {
// Source positions of the message-class checks of the helicopter's
// transfers and errors, of the report of a wish that is not finite and of
// the check of the error's sum.
constexpr const char *File = "Lib/helicopter";
constexpr int CreateLine = 1934;
constexpr int UpdateLine = 1960;
constexpr int PositionLine = 2004;
constexpr int UpdateErrorLine = 2052;
constexpr int PositionErrorLine = 2087;
constexpr int InfiniteLine = 2094;
constexpr int FiniteErrorLine = 2114;
constexpr const char *CreateExpression = "dynamic_cast<NetworkMessageCreateHelicopter *>(ctx.GetNetworkMessage())";
constexpr const char *UpdateExpression = "dynamic_cast<NetworkMessageUpdateHelicopter *>(ctx.GetNetworkMessage())";
constexpr const char *PositionExpression =
    "dynamic_cast<NetworkMessageUpdatePositionHelicopter *>(ctx.GetNetworkMessage())";
constexpr const char *FiniteErrorExpression = "_finite(error)";
// "%s(%d) : Infinite value %s==%g" with the member's name and value.
constexpr const char *InfiniteValueFormat = "Infinite value %s==%g";
// The message-to-message errors' checks.
constexpr const char *MessageFile = "lib/helicopterTransfer";
constexpr int MessageUpdateLine = 78;
constexpr int MessagePositionLine = 112;
constexpr const char *MessageUpdateExpression = "dynamic_cast<const NetworkMessageUpdateHelicopter *>(&other)";
constexpr const char *MessagePositionExpression =
    "dynamic_cast<const NetworkMessageUpdatePositionHelicopter *>(&other)";
} // namespace HelicopterTransferSource

// The creation of a helicopter (123): the entity's creation, then the
// rotor speed.
class NetworkMessageCreateHelicopter : public NetworkMessageCreateVehicle {
public:
  int32_t GetNMType() const override { return NMTCreateHelicopter; }
  size_t GetSize() const override { return sizeof(*this); }

  float rotorSpeed = 0.0f;
};

// The update of a helicopter (105): the crewed vehicle's, then the rotor
// wish, the approach state, the height and velocity wishes, where and why
// it stops, the autopilot switches, the gear wish and the hover
// assistance.
class NetworkMessageUpdateHelicopter : public NetworkMessageUpdateTransport {
public:
  // The walk over the format's error table; a message of another class
  // is reported, and only the items of the classes both share count.
  float CalculateError(const NetworkMessage &other) const override;
  size_t GetSize() const override { return sizeof(*this); }

  float rotorSpeedWanted = 0.0f;
  // The AutopilotState (any value from a peer).
  int32_t state = 0;
  float pilotHeight = 0.0f;
  Vector3P pilotSpeed{0, 0, 0};
  // The StopMode and StopResult (any value from a peer).
  int32_t stopMode = 0;
  int32_t stopResult = 2;
  Vector3P stopPosition{0, 0, 0};
  bool pilotSpeedHelper = false;
  bool pilotHeightHelper = true;
  bool pilotDirHelper = true;
  bool pilotGear = false;
  bool hoveringAutopilot = false;
};

// The position update of a helicopter (106): the entity's, then the nine
// control wishes.
class NetworkMessageUpdatePositionHelicopter : public NetworkMessageUpdatePositionVehicle {
public:
  // The walk over the format's error table; a message of another class
  // is reported, and only the items of the classes both share count.
  float CalculateError(const NetworkMessage &other) const override;
  size_t GetSize() const override { return sizeof(*this); }

  float backRotorWanted = 0.0f;
  float mainRotorWanted = 0.0f;
  float cyclicForwardWanted = 0.0f;
  float cyclicAsideWanted = 0.0f;
  float rotorDiveWanted = 0.0f;
  float bankWanted = 0.0f;
  float diveWanted = 0.0f;
  float pilotHeading = 0.0f;
  float pilotDive = 0.0f;
};

#pragma once
// The message data classes of soldiers: the soldier update (95), which
// carries the body state that changes rarely (hide-body progress, fatigue,
// wanted walking speeds, stances, carried flag, night vision, ladder), and
// the soldier position update (96), which carries the aiming, head, look
// and lean angles and the names of the current move and gesture.
#include <cstddef>
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"

namespace ManMessageSource {
// Source position of the message-class assertions of the man's transfer.
constexpr const char *File = "lib/soldierOld";
constexpr int UpdateLine = 9287;
constexpr int PositionLine = 9336;
constexpr const char *UpdateExpression = "dynamic_cast<NetworkMessageUpdateMan *>(ctx.GetNetworkMessage())";
constexpr const char *PositionExpression =
    "dynamic_cast<NetworkMessageUpdatePositionMan *>(ctx.GetNetworkMessage())";
} // namespace ManMessageSource

// The soldier update (95): the person's update, then the man's items.
class NetworkMessageUpdateMan : public NetworkMessageUpdateVehicleBrain {
public:
  size_t GetSize() const override { return sizeof(*this); }

  float hideBodyWanted = 0;
  float tired = 0;
  float walkSpeedWanted = 0;
  float sideSpeedWanted = 0;
  int32_t unitPosCommanded = 3;
  int32_t unitPosScripted = 3;
  NetworkId flagCarrier;
  bool nvg = false;
  NetworkId ladderBuilding;
  int32_t ladderIndex = -1;
  float ladderPosition = 0;
};

// The soldier position update (96): the vehicle position update, then the
// man's angles and the names of his current move and gesture.
class NetworkMessageUpdatePositionMan : public NetworkMessageUpdatePositionVehicle {
public:
  size_t GetSize() const override { return sizeof(*this); }

  float gunXRotWanted = 0;
  float gunYRotWanted = 0;
  float headXRotWanted = 0;
  float headYRotWanted = 0;
  float lookXRotWanted = 0;
  float lookYRotWanted = 0;
  float headXRotWantedCont = 0;
  float headYRotWantedCont = 0;
  float leanZRotWanted = 0;
  RString move;
  RString gesture;
};

// Bind the man's items of the update and of the position update to the
// members above; the person's and the vehicle position's items are bound
// by the formats they come from.
void BindUpdateManFields(NetworkMessageFormat &format);
void BindUpdatePositionManFields(NetworkMessageFormat &format);

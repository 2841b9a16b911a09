#pragma once
// The network messages of a group's waypoints: the waypoint record's own
// message (80), which nests its effects (166), and the three messages that
// announce a waypoint created, changed or deleted at an index of a group's
// list (201, 202, 203). Each of the three carries the group by its network
// id, the index and a whole waypoint (a default one for a deletion).
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Network/requestMessageTable.hpp"

namespace AIWaypointMessageSource {
// Source position of the checks that a message is of the expected data
// class.
constexpr const char *File = "lib/AI/aiWaypointMessages";
constexpr int TransferLine = 0;
constexpr const char *WaypointExpression = "dynamic_cast<NetworkMessageWaypoint *>(ctx.GetNetworkMessage())";
constexpr const char *ChangeExpression = "dynamic_cast<NetworkMessageWaypointChange *>(ctx.GetNetworkMessage())";
} // namespace AIWaypointMessageSource

// The waypoint record's message (80): one member per item, in item order.
class NetworkMessageWaypoint : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTWaypoint; }
  size_t GetSize() const override { return sizeof(NetworkMessageWaypoint); }
  // Saved with the server's messages of lasting changes: "type" and the
  // items in "MsgBody".
  bool CanBeSaved() const override { return true; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return SerializeNetworkMessageData(ar, NMTWaypoint, *this); }

  Vector3P position{0, 0, 0};
  float placement = 0;
  float completitionRadius = 0;
  int32_t id = -1;
  int32_t idObject = -1;
  int32_t housePos = -1;
  int32_t type = 1;
  int32_t combatMode = -1;
  int32_t formation = -1;
  int32_t speed = 0;
  int32_t combat = 0;
  float timeoutMin = 0, timeoutMid = 0, timeoutMax = 0;
  RString description;
  RString expCond{"true"};
  RString expActiv;
  RString script;
  int32_t showWP = 1;
  AutoArray<int> synchronizations;
  NetworkNestedMessage effects;
};

// The data of the three waypoint change messages (201-203): the group, the
// index and the nested waypoint message.
class NetworkMessageWaypointChange : public NetworkMessageRequest {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The server keeps every change among its init messages and passes it
  // on to the other clients.
  NetworkRequestRoute RouteBy() const override { return NETWORK_ROUTE_KEPT_EACH(NETWORK_ROUTE_OTHERS); }

  NetworkId group;
  int32_t index = 0;
  NetworkNestedMessage waypoint;

public:
  size_t GetSize() const override { return sizeof(*this); }
  // Saved with the server's messages of lasting changes: "type" and the
  // items in "MsgBody".
  bool CanBeSaved() const override { return true; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return SerializeNetworkMessageData(ar, GetNMType(), *this); }
};

// One data class per change type, each answering its own type.
template <int32_t Type>
class NetworkMessageWaypointChangeOf : public NetworkMessageWaypointChange {
public:
  int32_t GetNMType() const override { return Type; }
  size_t GetSize() const override { return sizeof(NetworkMessageWaypointChangeOf); }
};
using NetworkMessageWaypointCreate = NetworkMessageWaypointChangeOf<NMTWaypointCreate>;
using NetworkMessageWaypointUpdate = NetworkMessageWaypointChangeOf<NMTWaypointUpdate>;
using NetworkMessageWaypointDelete = NetworkMessageWaypointChangeOf<NMTWaypointDelete>;

// The object a waypoint change is sent as: its type (201, 202 or 203), the
// group, the index and the waypoint. Sending copies them into the message;
// receiving reads them out of it, a group id that names no group here
// giving none.
class WaypointChangeMessage : public NetworkSimpleObject {
public:
  WaypointChangeMessage() = default;
  WaypointChangeMessage(int32_t type, AIGroup *group, int index, const AIWaypoint *waypoint);
  int32_t GetNMType(int32_t) const override { return _type; }
  int32_t TransferMsg(NetworkMessageContext &context) override;

  int32_t GetType() const { return _type; }
  AIGroup *GetGroup() const { return _group.GetLink(); }
  int GetIndex() const { return _index; }
  const AIWaypoint &GetWaypoint() const { return _waypoint; }

private:
  int32_t _type = NMTWaypointUpdate;
  PermanentLink<AIGroup> _group;
  int32_t _index = 0;
  AIWaypoint _waypoint;
};

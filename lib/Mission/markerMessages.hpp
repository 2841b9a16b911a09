#pragma once
// The network messages of the mission's map markers: the marker record's
// own message (165), the message that carries a created or changed marker
// to the other machines on a chat channel (45: the channel, the sending
// unit, the receiving units and the whole marker nested as its own
// message) and the one that deletes a marker by name (46). A transfer into
// a data object of another class writes the check line of its own class
// and moves nothing. A received
// marker replaces the marker of its name (compared without case) or joins
// the list; a received deletion removes the first marker of exactly that
// name.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Network/requestMessageTable.hpp"

// The marker record's message: one member per item, in item order.
class NetworkMessageMarker : public NetworkMessage {
public:
  // "position", "name", "text", "markerType", "type", "colorName" (default
  // "Default"), "alpha" (1), "fillName" ("Solid"), "a", "b" (1 each),
  // "angle", "drawBorder".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTMarker; }
  size_t GetSize() const override { return sizeof(NetworkMessageMarker); }

  Vector3P position{0, 0, 0};
  RString name;
  RString text;
  int32_t markerType = 0;
  RString type;
  RString colorName{"Default"};
  float alpha = 1;
  RString fillName{"Solid"};
  float a = 1, b = 1;
  float angle = 0;
  bool drawBorder = false;
};

// The data of MarkerCreate: "channel", "sender", "units" and the nested
// "marker".
class NetworkMessageMarkerCreate : public NetworkMessageRequest {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTMarkerCreate; }
  size_t GetSize() const override { return sizeof(NetworkMessageMarkerCreate); }
  // The server passes it on by its channel and receivers.
  NetworkRequestRoute RouteBy() const override { return NETWORK_ROUTE_OTHERS; }

  int32_t channel = 0;
  NetworkId sender;
  AutoArray<NetworkId> units;
  NetworkNestedMessage marker;
};

// The data of MarkerDelete: the "name".
class NetworkMessageMarkerDelete : public NetworkMessageRequest {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTMarkerDelete; }
  size_t GetSize() const override { return sizeof(NetworkMessageMarkerDelete); }
  NetworkRequestRoute RouteBy() const override { return NETWORK_ROUTE_OTHERS; }

  RString name;
};

// A created or changed marker as it is sent and received: the chat
// channel, the sending unit's brain, the network objects of the units
// whose players receive it (none: everyone), and a copy of the marker.
class MarkerCreateMessage : public NetworkSimpleObject {
public:
  MarkerCreateMessage() = default;
  MarkerCreateMessage(int32_t channel, AIBrain *sender, const AutoArray<NetworkObject *> &receivers,
                      const MissionMarker &marker);
  int32_t GetNMType(int32_t) const override { return NMTMarkerCreate; }
  // 0, or the first failed item's code; a message of another data class is
  // refused after the check line, before anything is moved. A received
  // receiver that names no network object here stays as a null entry.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The received marker replaces the marker of its name (without case) in
  // the mission's list, or is appended. The client calls it only while its
  // world has a player.
  void Apply() const;

  int32_t channel = 0;
  LLink<AIBrain> sender;
  RefArray<NetworkObject> units;
  MissionMarker marker;
};

// A deleted marker as it is sent and received: its name.
class MarkerDeleteMessage : public NetworkSimpleObject {
public:
  MarkerDeleteMessage() = default;
  explicit MarkerDeleteMessage(const RString &name) : name(name) {}
  int32_t GetNMType(int32_t) const override { return NMTMarkerDelete; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // Removes the first marker of the mission's list whose name equals the
  // received one exactly (case counts); nothing when none does.
  void Apply() const;

  RString name;
};

#pragma once
// The messages of units and groups across machines: the request to the
// owner of a group to let units join it (AskForJoinUnits), the request to
// create a unit in it (AskForCreateUnit), and the init statement of a
// vehicle that every machine runs (VehicleInit). Each has a data class
// bound to its format and a message object that transfers itself into it.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Network/requestMessageTable.hpp"

// The data of AskForJoinUnits: the group to join by its network id, the
// units by theirs, whether the join is silent, and the unit number asked
// for (-1 for none).
class NetworkMessageAskForJoinUnits : public NetworkMessageRequest {
public:
  // To the owner of the group to join.
  NetworkRequestRoute RouteBy() const override { return NetworkRouteOwner(join); }
  // "join", "units", "silent", "id" (default -1).
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId join;
  AutoArray<NetworkId> units;
  bool silent = false;
  int32_t id = -1;
  int32_t GetNMType() const override { return NMTAskForJoinUnits; }
};

// The join request as the asking machine makes it and the owner reads it.
class AskForJoinUnitsMessage : public NetworkSimpleObject {
public:
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  int32_t GetNMType(int32_t messageClass) const override { return NMTAskForJoinUnits; }
  // Sending copies the members into the data, receiving the other way; 0
  // on success.
  int32_t TransferMsg(NetworkMessageContext &context) override;

  NetworkId join;
  AutoArray<NetworkId> units;
  bool silent = false;
  int32_t id = -1;
};

// The data of AskForCreateUnit: the group by its network id, the type name,
// the position, the init statement, the skill and the rank.
class NetworkMessageAskForCreateUnit : public NetworkMessageRequest {
public:
  // To the owner of the group.
  NetworkRequestRoute RouteBy() const override { return NetworkRouteOwner(group); }
  // "group", "type", "position", "init", "skill" (default 0.5), "rank".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId group;
  RString type;
  Vector3P position{0, 0, 0};
  RString init;
  float skill = 0.5f;
  int32_t rank = 0;
  int32_t GetNMType() const override { return NMTAskForCreateUnit; }
};

// The request as the asking machine makes it and the owner reads it.
class AskForCreateUnitMessage : public NetworkSimpleObject {
public:
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  int32_t GetNMType(int32_t messageClass) const override { return NMTAskForCreateUnit; }
  // Sending copies the members into the data, receiving the other way; 0
  // on success.
  int32_t TransferMsg(NetworkMessageContext &context) override;

  NetworkId group;
  RString type;
  Vector3P position{0, 0, 0};
  RString init;
  float skill = 0.5f;
  int32_t rank = 0;
};

// The data of VehicleInit: the vehicle by its network id and the
// statement. The message object is the world's record of the statement.
class NetworkMessageVehicleInit : public NetworkMessage {
public:
  // "vehicle", "init".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId vehicle;
  RString init;
  int32_t GetNMType() const override { return NMTVehicleInit; }
  // Saved with the server's messages of lasting changes: "type" and the
  // items in "MsgBody".
  bool CanBeSaved() const override { return true; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return SerializeNetworkMessageData(ar, NMTVehicleInit, *this); }
};

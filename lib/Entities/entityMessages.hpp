#pragma once
// The message data classes of entities: creation (65), update (66),
// position update (67) and damage update (215), and the update (91) and
// damage update (121) of AI entities. Derived entities add their items
// after these.
#include "lib/Network/networkMessage.hpp"
#include "lib/Objects/objectMessages.hpp"

namespace EntityMessageSource {
// Source position of the message-class assertions of the entity transfer.
constexpr const char *File = "Lib/simul";
constexpr int CreateLine = 3361;
constexpr int UpdateLine = 3397;
constexpr int PositionLine = 3434;
constexpr int DamageLine = 3502;
constexpr int CreateFromMessageLine = 3574;
constexpr int TransportLine = 3663;
constexpr const char *CreateExpression = "dynamic_cast<NetworkMessageCreateVehicle *>(ctx.GetNetworkMessage())";
constexpr const char *UpdateExpression = "dynamic_cast<NetworkMessageUpdateVehicle *>(ctx.GetNetworkMessage())";
constexpr const char *PositionExpression =
    "dynamic_cast<NetworkMessageUpdatePositionVehicle *>(ctx.GetNetworkMessage())";
constexpr const char *DamageExpression = "dynamic_cast<NetworkMessageUpdateDamageVehicle *>(ctx.GetNetworkMessage())";
constexpr const char *TransportExpression = "IsUpdateTransport(veh->GetNMType(NMCUpdateGeneric))";
} // namespace EntityMessageSource

class NetworkMessageCreateVehicle : public NetworkMessageNetworkObject {
public:
  // Appends "list", "type", "shape", "position", "orientation", "name",
  // "idVehicle" and "hierParent" after the object part.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  // The world list kind the entity joins.
  int32_t list = 0;
  RString type;
  RString shape;
  Vector3P position{0, 0, 0};
  Matrix3P orientation = M3Identity;
  RString name;
  // The index in the world's table of vehicles by id; -1 none.
  int32_t idVehicle = -1;
  NetworkId hierParent;
};

class NetworkMessageUpdateVehicle : public NetworkMessageUpdateObject {
public:
  // Appends "targetSide" and "animations" after the object update.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The object update's error + 10 x the difference of the animations +
  // 10000 when targetSide differs.
  float CalculateError(const NetworkMessage &other) const override;

  int32_t targetSide = 1;
  AutoArray<float> animations;
};

// The update of AI entities (91): the entity update's items; the AI
// entities' own items follow once they carry them. Derived AI entities add
// their items after these.
class NetworkMessageUpdateVehicleAI : public NetworkMessageUpdateVehicle {
public:
  static void CreateFormat(NetworkMessageFormat &format) { NetworkMessageUpdateVehicle::CreateFormat(format); }
  static void BindMembers(NetworkMessageFormat &format) { NetworkMessageUpdateVehicle::BindMembers(format); }
};

class NetworkMessageUpdatePositionVehicle : public NetworkMessageNetworkObject {
public:
  // Appends "position", "orientation", "speed", "angVelocity" and "prec"
  // after the object part.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // |position| + |direction| + |up| differences, + 10 when prec differs.
  float CalculateError(const NetworkMessage &other) const override;
  // seconds x (|speed difference| + |angVelocity difference|).
  float CalculateErrorDt(const NetworkMessage &other, float seconds) const override;

  Vector3P position{0, 0, 0};
  Matrix3P orientation = M3Identity;
  Vector3P speed{0, 0, 0};
  Vector3P angVelocity{0, 0, 0};
  // The precision class (0..3; 4 not yet known).
  int32_t prec = 4;
};

class NetworkMessageUpdateDamageVehicle : public NetworkMessageUpdateDamageObject {
public:
  // Appends "hit" after the object damage items.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The object damage error + 10000 x the difference of the hit arrays.
  float CalculateError(const NetworkMessage &other) const override;

  AutoArray<float> hit;
};

// The damage update of an AI entity: the entity's hit points.
class NetworkMessageUpdateDamageVehicleAI : public NetworkMessageUpdateDamageVehicle {};

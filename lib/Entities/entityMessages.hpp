#pragma once
// The message data classes of entities: creation (65), update (66),
// position update (67) and damage update (215), the update (91) and damage
// update (121) of AI entities, the update of AI entities with weapons (92)
// and the weapons state nested in it (167). Derived entities add their
// items after these.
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

namespace EntityAIMessageSource {
// Source position of the message-class assertions of the AI entities'
// transfers and errors.
constexpr const char *File = "Lib/vehicleAI";
constexpr int UpdateLine = 5012;
constexpr int UpdateFullLine = 5127;
constexpr int DamageLine = 5068;
constexpr int WeaponsLine = 4871;
constexpr const char *UpdateExpression = "dynamic_cast<NetworkMessageUpdateVehicleAI *>(ctx.GetNetworkMessage())";
constexpr const char *UpdateFullExpression =
    "dynamic_cast<NetworkMessageUpdateVehicleAIFull *>(ctx.GetNetworkMessage())";
constexpr const char *DamageExpression =
    "dynamic_cast<NetworkMessageUpdateDamageVehicleAI *>(ctx.GetNetworkMessage())";
constexpr const char *WeaponsExpression =
    "dynamic_cast<NetworkMessageUpdateEntityAIWeapons *>(ctx.GetNetworkMessage())";
// Reported when only one of two messages carries a nested message.
constexpr const char *ReferenceAtOneMessage = "Reference only at one message";
// Reported when a merged magazine of the same identity has another type.
constexpr const char *MagazinesDifferentType = "Magazines with equal ids and different type";
// Reported when a received slot array has another length than the slots.
constexpr int SlotsLine = 4953;
constexpr const char *SlotsExpression = "m == n";
} // namespace EntityAIMessageSource

// The error of two nested messages of an item: the inner messages' error
// when both carry one, 0 when neither does, and 100 with "Reference only at
// one message" when one does. With seconds, the error over that time.
float NestedMessageError(const NetworkNestedMessage &a, const NetworkNestedMessage &b);
float NestedMessageErrorDt(const NetworkNestedMessage &a, const NetworkNestedMessage &b, float seconds);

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

public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTCreateVehicle; }
};

class NetworkMessageUpdateVehicle : public NetworkMessageUpdateObject {
public:
  // Appends "targetSide" and "animations" after the object update.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  int32_t targetSide = 1;
  AutoArray<float> animations;
};

// The update of AI entities (91): the entity update's items, then the
// pilot light and the supply store. Derived AI entities add their items
// after these.
class NetworkMessageUpdateVehicleAI : public NetworkMessageUpdateVehicle {
public:
  // Appends "pilotLight" and "supply" (a nested supply update, absent
  // without a store).
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The walk over the format's error table (which weighs no nested
  // message), + the nested error of the supply.
  float CalculateError(const NetworkMessage &other) const override;
  float CalculateErrorDt(const NetworkMessage &other, float seconds) const override;
  size_t GetSize() const override { return sizeof(*this); }

  bool pilotLight = false;
  NetworkNestedMessage supply{NMTUpdateSupply, nullptr};
};

// The update of AI entities with weapons (92): the AI update's items, then
// the fire target and the entity's own weapons state (type 167).
class NetworkMessageUpdateVehicleAIFull : public NetworkMessageUpdateVehicleAI {
public:
  // Appends "fireTarget" and "weapons".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The AI update's error, + the nested error of the weapons state.
  float CalculateError(const NetworkMessage &other) const override;
  float CalculateErrorDt(const NetworkMessage &other, float seconds) const override;
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId fireTarget;
  NetworkNestedMessage weapons{NMTUpdateEntityAIWeapons, nullptr};
};

// The update of a person (93): the update of AI entities with weapons,
// then the id of the player that controls it (1: the AI).
class NetworkMessageUpdateVehicleBrain : public NetworkMessageUpdateVehicleAIFull {
public:
  size_t GetSize() const override { return sizeof(*this); }

  int32_t remotePlayer = 1;
};

// One weapons state (167), nested in the update of its entity: the
// selected slot, the weapon type names, the magazines (type 110 each) and
// per slot the index of its magazine (-1 none).
class NetworkMessageUpdateEntityAIWeapons : public NetworkMessage {
public:
  // The five items, with no base.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);

  bool initialUpdate = false;
  int32_t currentWeapon = 0;
  AutoArray<RString> weapons;
  AutoArray<NetworkNestedMessage> magazines;
  AutoArray<int> magazineSlots;

public:
  size_t GetSize() const override { return sizeof(*this); }
};

class NetworkMessageUpdatePositionVehicle : public NetworkMessageNetworkObject {
public:
  // Appends "position", "orientation", "speed", "angVelocity" and "prec"
  // after the object part.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // Position updates are sent again, never saved.
  bool CanBeSaved() const override { return false; }
  size_t GetSize() const override { return sizeof(*this); }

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

  AutoArray<float> hit;

public:
  size_t GetSize() const override { return sizeof(*this); }
};

// The damage update of an AI entity: the entity's hit points, then whether
// it is dead.
class NetworkMessageUpdateDamageVehicleAI : public NetworkMessageUpdateDamageVehicle {
public:
  // Appends "isDead".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  bool isDead = false;

public:
  size_t GetSize() const override { return sizeof(*this); }
};

// The supply store's state (145), nested in its entity's update: the three
// amounts and the served and the reserving entity.
class NetworkMessageUpdateSupply : public NetworkMessage {
public:
  // The five items, with no base: "fuelCargo", "repairCargo", "ammoCargo"
  // (error 0.001 x the difference) and "supplying", "alloc" (error 100
  // when they differ).
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // 0.001 x the differences of the amounts + 100 for each differing id,
  // where two ids of creator 0 count as equal (the walk over the table
  // compares their numbers too); the time adds nothing.
  float CalculateError(const NetworkMessage &other) const override;
  size_t GetSize() const override { return sizeof(*this); }

  float fuelCargo = 0;
  float repairCargo = 0;
  float ammoCargo = 0;
  NetworkId supplying;
  NetworkId alloc;
};

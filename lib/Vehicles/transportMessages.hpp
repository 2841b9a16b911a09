#pragma once
// The message data classes of crewed vehicles, their turrets and doors: the
// crewed vehicle's update (94), the turret's creation (180), update (100)
// and position update (191), and the door's update (236) and position
// update (237).
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"

namespace TransportMessageSource {
// Source position of the message-class assertions of the crewed vehicle,
// turret and door transfers and errors.
constexpr const char *File = "Lib/transport";
constexpr int UpdateLine = 5263;
constexpr int TurretCreateLine = 6020;
constexpr int TurretUpdateLine = 6047;
constexpr int TurretPositionLine = 6112;
constexpr int DoorUpdateLine = 142;
constexpr int DoorPositionLine = 156;
constexpr const char *UpdateExpression =
    "dynamic_cast<NetworkMessageUpdateTransport *>(ctx.GetNetworkMessage())";
constexpr const char *TurretCreateExpression = "dynamic_cast<NetworkMessageCreateTurret *>(ctx.GetNetworkMessage())";
constexpr const char *TurretUpdateExpression = "dynamic_cast<NetworkMessageUpdateTurret *>(ctx.GetNetworkMessage())";
constexpr const char *TurretPositionExpression =
    "dynamic_cast<NetworkMessageUpdatePositionTurret *>(ctx.GetNetworkMessage())";
constexpr const char *DoorUpdateExpression = "dynamic_cast<NetworkMessageUpdateDoor *>(ctx.GetNetworkMessage())";
constexpr const char *DoorPositionExpression =
    "dynamic_cast<NetworkMessageUpdatePositionDoor *>(ctx.GetNetworkMessage())";
} // namespace TransportMessageSource

class Object;

// The reference of an object as sent: its network id; an object without
// one is reported and sent as the null id.
NetworkId TransportNetRefOf(const Object *object);
// The object a received id names; null for the null id or an id the
// network manager does not know.
Object *TransportNetObjectOf(const NetworkId &id);

// The update of a crewed vehicle (94): the update of AI entities with
// weapons, then its crew, locks, fuel, engine and respawn state.
class NetworkMessageUpdateTransport : public NetworkMessageUpdateVehicleAIFull {
public:
  // Appends the seventeen items of the crewed vehicle.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId driver;
  bool driverLocked = false;
  NetworkId effCommander;
  AutoArray<NetworkId> manCargo;
  AutoArray<bool> cargoLocked;
  NetworkId comFireTarget;
  int32_t lock = 1;
  float driverHiddenWanted = 0.0f;
  float fuel = 0.0f;
  bool engineOff = false;
  bool manualFire = false;
  int32_t respawnSide = 4;
  bool respawning = false;
  bool respawnFlying = false;
  NetworkId respawnUnit;
  float respawnDelay = -1.0f;
  int32_t respawnCount = 0;
};

// The door's update (236): the crewed vehicle's, with no items of its own.
class NetworkMessageUpdateDoor : public NetworkMessageUpdateTransport {
public:
  size_t GetSize() const override { return sizeof(*this); }
};

// The door's position update (237): the entity's, with no items of its own.
class NetworkMessageUpdatePositionDoor : public NetworkMessageUpdatePositionVehicle {
public:
  size_t GetSize() const override { return sizeof(*this); }
};

// The creation of a turret on another machine (180): the vehicle and the
// path of indices from its top-level turret.
class NetworkMessageCreateTurret : public NetworkMessageNetworkObject {
public:
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);

  NetworkId vehicle;
  AutoArray<int> path;

public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTCreateTurret; }
};

// A turret's update (100): gunner, lock, hatch and the nested weapons state
// (167).
class NetworkMessageUpdateTurret : public NetworkMessageNetworkObject {
public:
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The walk over the format's error table (10000 for the gunner, 100 for
  // locked, 10 for crewHiddenWanted), + the nested weapons error.
  float CalculateError(const NetworkMessage &other) const override;
  float CalculateErrorDt(const NetworkMessage &other, float seconds) const override;

  NetworkId gunner;
  bool locked = false;
  float crewHiddenWanted = 0.0f;
  NetworkNestedMessage weapons{NMTUpdateEntityAIWeapons, nullptr};

public:
  size_t GetSize() const override { return sizeof(*this); }
};

// A turret's position update (191): stabilisation and wanted angles.
class NetworkMessageUpdatePositionTurret : public NetworkMessageNetworkObject {
public:
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);

  bool gunStabilized = true;
  float yRotWanted = 0.0f;
  float xRotWanted = 0.0f;

public:
  size_t GetSize() const override { return sizeof(*this); }
};

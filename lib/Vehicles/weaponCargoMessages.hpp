#pragma once
// The messages of weapon fire and vehicle cargo between the machines of a
// session: the effects of an explosion or hit (36), a fired weapon (37),
// the whole weapons state of a vehicle or one of its turrets (38), weapons
// and magazines put into or taken out of a vehicle's cargo (39 to 42) and
// a destroyed vehicle (44). The init statement of a vehicle (43) has its
// data class with the unit messages and its message object in the world.
//
// Every type is a data class bound to its format (all of message class
// create, none weighed by the update error) and a message object that
// transfers itself into it. The cargo types can be kept in a save game.
// A transfer into a data object of another class reports the check line
// of its class and moves nothing.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Vehicles/turret.hpp"

// The source position and the expressions of the data-class checks.
namespace WeaponCargoMessageSource {
constexpr const char *File = "lib/network";
constexpr int Line = 0;
constexpr const char *ExplosionDamageEffects =
    "dynamic_cast<NetworkMessageExplosionDamageEffects *>(ctx.GetNetworkMessage())";
constexpr const char *FireWeapon = "dynamic_cast<NetworkMessageFireWeapon *>(ctx.GetNetworkMessage())";
constexpr const char *UpdateWeapons = "dynamic_cast<NetworkMessageUpdateWeapons *>(ctx.GetNetworkMessage())";
constexpr const char *AddWeaponCargo = "dynamic_cast<NetworkMessageAddWeaponCargo *>(ctx.GetNetworkMessage())";
constexpr const char *RemoveWeaponCargo =
    "dynamic_cast<NetworkMessageRemoveWeaponCargo *>(ctx.GetNetworkMessage())";
constexpr const char *AddMagazineCargo = "dynamic_cast<NetworkMessageAddMagazineCargo *>(ctx.GetNetworkMessage())";
constexpr const char *RemoveMagazineCargo =
    "dynamic_cast<NetworkMessageRemoveMagazineCargo *>(ctx.GetNetworkMessage())";
constexpr const char *VehicleInit = "dynamic_cast<NetworkMessageVehicleInit *>(ctx.GetNetworkMessage())";
constexpr const char *VehicleDestroyed = "dynamic_cast<NetworkMessageVehicleDestroyed *>(ctx.GetNetworkMessage())";
} // namespace WeaponCargoMessageSource

// ---- data classes ----

// 36: "owner", "directHit", "componentIndex" (-1), "type", "pos",
// "surfNormal" (0, 1, 0), "inSpeed", "outSpeed", "enemyDamage",
// "energyFactor" (1), "explosionFactor".
class NetworkMessageExplosionDamageEffects : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTExplosionDamageEffects; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId owner;
  NetworkId directHit;
  int32_t componentIndex = -1;
  RString type;
  Vector3P pos{0, 0, 0};
  Vector3P surfNormal{0, 1, 0};
  Vector3P inSpeed{0, 0, 0};
  Vector3P outSpeed{0, 0, 0};
  bool enemyDamage = false;
  float energyFactor = 1;
  float explosionFactor = 0;
};

// 37: "vehicle", "gunner", "target", "pos" and "dir" (0, 0, 1), "weapon",
// "magazineCreator", "magazineId", "visible".
class NetworkMessageFireWeapon : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTFireWeapon; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId vehicle;
  NetworkId gunner;
  NetworkId target;
  Vector3P pos{0, 0, 1};
  Vector3P dir{0, 0, 1};
  int32_t weapon = 0;
  int32_t magazineCreator = 0;
  int32_t magazineId = 0;
  float visible = 0;
};

// 38: "vehicle", "turret", "gunner" and the nested weapons state (167).
class NetworkMessageUpdateWeapons : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTUpdateWeapons; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId vehicle;
  NetworkId turret;
  NetworkId gunner;
  NetworkNestedMessage weapons{NMTUpdateEntityAIWeapons, nullptr};
};

// 39 and 40 share the format: "vehicle" and the weapon type name "weapon".
// Both are kept in a save game.
class NetworkMessageWeaponCargo : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }
  bool CanBeSaved() const override { return true; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override {
    return SerializeNetworkMessageData(ar, GetNMType(), *this);
  }

  NetworkId vehicle;
  RString weapon;
};
class NetworkMessageAddWeaponCargo : public NetworkMessageWeaponCargo {
public:
  int32_t GetNMType() const override { return NMTAddWeaponCargo; }
  size_t GetSize() const override { return sizeof(*this); }
};
class NetworkMessageRemoveWeaponCargo : public NetworkMessageWeaponCargo {
public:
  int32_t GetNMType() const override { return NMTRemoveWeaponCargo; }
  size_t GetSize() const override { return sizeof(*this); }
};

// 41: "vehicle" and the magazine nested as its own message (110), absent
// for none. Kept in a save game.
class NetworkMessageAddMagazineCargo : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTAddMagazineCargo; }
  size_t GetSize() const override { return sizeof(*this); }
  bool CanBeSaved() const override { return true; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override {
    return SerializeNetworkMessageData(ar, NMTAddMagazineCargo, *this);
  }

  NetworkId vehicle;
  NetworkNestedMessage magazine{NMTMagazine, nullptr};
};

// 42: "vehicle", the magazine type name "type" and "ammo". Kept in a save
// game.
class NetworkMessageRemoveMagazineCargo : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTRemoveMagazineCargo; }
  size_t GetSize() const override { return sizeof(*this); }
  bool CanBeSaved() const override { return true; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override {
    return SerializeNetworkMessageData(ar, NMTRemoveMagazineCargo, *this);
  }

  NetworkId vehicle;
  RString type;
  int32_t ammo = 0;
};

// 44: the destroyed vehicle "killed" and its "killer" (null for none).
class NetworkMessageVehicleDestroyed : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTVehicleDestroyed; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId killed;
  NetworkId killer;
};

// ---- message objects ----
// The senders fill the members (the soft links are locked while they
// live); a receiver reads them after the transfer. References travel as
// network ids: an object without one goes as no object, and a received id
// that names nothing, or an object of another class, reads as null.

// An explosion or hit computed here: the entity that caused it, the object
// hit directly, the component hit (-1 none), the ammunition type name, the
// place, surface normal and speeds, and the factors of its effects.
#define EXPLOSION_DAMAGE_EFFECTS_MEMBERS(M)                                                                  \
  M(PermanentLink<EntityAI>, owner)                                                                          \
  M(SoftLink<Object>, directHit)                                                                             \
  M(int32_t, componentIndex)                                                                                 \
  M(RString, type)                                                                                           \
  M(Vector3P, pos)                                                                                           \
  M(Vector3P, surfNormal)                                                                                    \
  M(Vector3P, inSpeed)                                                                                       \
  M(Vector3P, outSpeed)                                                                                      \
  M(bool, enemyDamage)                                                                                       \
  M(float, energyFactor)                                                                                     \
  M(float, explosionFactor)
NETWORK_MESSAGE_OBJECT_FILLED(ExplosionDamageEffects, ExplosionDamageEffectsMessage, EXPLOSION_DAMAGE_EFFECTS_MEMBERS)

// A fired weapon: the vehicle and gunner, the target, the shot's position
// and direction, the weapon slot, the identity halves of the magazine used
// and how visible the shot was.
#define FIRE_WEAPON_MEMBERS(M)                                                                               \
  M(PermanentLink<EntityAIFull>, vehicle)                                                                    \
  M(PermanentLink<Person>, gunner)                                                                           \
  M(SoftLink<EntityAI>, target)                                                                              \
  M(Vector3P, pos)                                                                                           \
  M(Vector3P, dir)                                                                                           \
  M(int32_t, weapon)                                                                                         \
  M(int32_t, magazineCreator)                                                                                \
  M(int32_t, magazineId)                                                                                     \
  M(float, visible)
NETWORK_MESSAGE_OBJECT_FILLED(FireWeapon, FireWeaponMessage, FIRE_WEAPON_MEMBERS)

// The weapons state of a vehicle (turret null) or of one of its own
// turrets, with the gunner whose machine owns it. The state is no member:
// the transfer reaches it through the vehicle and the turret. A turret
// that is not one of the vehicle's own fails the transfer (TMBadValue)
// before any weapons state is read or written.
#define UPDATE_WEAPONS_MEMBERS(M)                                                                            \
  M(PermanentLink<EntityAIFull>, vehicle)                                                                    \
  M(PermanentLink<Turret>, turret)                                                                           \
  M(PermanentLink<Person>, gunner)
NETWORK_MESSAGE_OBJECT_FILLED(UpdateWeapons, UpdateWeaponsMessage, UPDATE_WEAPONS_MEMBERS)

// A weapon put into (39) or taken out of (40) a vehicle's cargo, by its
// type name.
#define WEAPON_CARGO_MEMBERS(M)                                                                              \
  M(SoftLink<EntityAI>, vehicle)                                                                             \
  M(RString, weapon)
NETWORK_MESSAGE_OBJECT_FILLED(AddWeaponCargo, AddWeaponCargoMessage, WEAPON_CARGO_MEMBERS)
NETWORK_MESSAGE_OBJECT_FILLED(RemoveWeaponCargo, RemoveWeaponCargoMessage, WEAPON_CARGO_MEMBERS)

// A magazine put into a vehicle's cargo. Receiving keeps a magazine the
// member holds and updates it; into a null member it makes one of the type
// the nested message names; an absent magazine clears the member.
#define ADD_MAGAZINE_CARGO_MEMBERS(M)                                                                        \
  M(SoftLink<EntityAI>, vehicle)                                                                             \
  M(Ref<Magazine>, magazine)
NETWORK_MESSAGE_OBJECT_FILLED(AddMagazineCargo, AddMagazineCargoMessage, ADD_MAGAZINE_CARGO_MEMBERS)

// Magazines of a type taken out of a vehicle's cargo, with their rounds.
#define REMOVE_MAGAZINE_CARGO_MEMBERS(M)                                                                     \
  M(SoftLink<EntityAI>, vehicle)                                                                             \
  M(RString, type)                                                                                           \
  M(int32_t, ammo)
NETWORK_MESSAGE_OBJECT_FILLED(RemoveMagazineCargo, RemoveMagazineCargoMessage, REMOVE_MAGAZINE_CARGO_MEMBERS)

// A destroyed vehicle and the entity that destroyed it (null for none).
#define VEHICLE_DESTROYED_MEMBERS(M)                                                                         \
  M(SoftLink<EntityAI>, killed)                                                                              \
  M(PermanentLink<EntityAI>, killer)
NETWORK_MESSAGE_OBJECT_FILLED(VehicleDestroyed, VehicleDestroyedMessage, VEHICLE_DESTROYED_MEMBERS)

#pragma once
// The messages with which units owned by different machines hand weapons
// and magazines to each other (149 to 154), cancel the take of a flag
// (155), with which a client takes weapons and magazines from the
// mission's pools on the server or gives them back (156 to 161), and with
// which a unit's gear entry and the two halves of the pool travel (162 to
// 164).
//
// Every type is a data class bound to its format (all of message class
// create, none weighed by the update error, none kept in a save game) and
// a message object that transfers itself into it. A transfer into a data
// object of another class writes the check line of its own class and
// moves nothing. Magazines travel nested as their own message (110); a
// received one is always a new object, never the one the member held.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"

// ---- routing ----

// Where the server passes a message of a type on to: the client that owns
// the network object the item names, the server itself, or the client that
// asked (the pool's answers).
enum class GearPoolRoute : int32_t { OwnerOfItem, Server, AskingClient };

// The route of one type; item is the reference item whose owner receives
// it (null for the other routes).
struct GearPoolRouteEntry {
  int32_t type;
  GearPoolRoute route;
  const char *item;
};

// One entry per type, 149 to 161 in code order.
inline constexpr GearPoolRouteEntry GearPoolMessageRoutes[] = {
    {NMTAskWeapon, GearPoolRoute::OwnerOfItem, "from"},
    {NMTAskMagazine, GearPoolRoute::OwnerOfItem, "from"},
    {NMTReplaceWeapon, GearPoolRoute::OwnerOfItem, "to"},
    {NMTReplaceMagazine, GearPoolRoute::OwnerOfItem, "to"},
    {NMTReturnWeapon, GearPoolRoute::OwnerOfItem, "from"},
    {NMTReturnMagazine, GearPoolRoute::OwnerOfItem, "from"},
    {NMTCancelTakeFlag, GearPoolRoute::OwnerOfItem, "flag"},
    {NMTPoolAskWeapon, GearPoolRoute::Server, nullptr},
    {NMTPoolAskMagazine, GearPoolRoute::Server, nullptr},
    {NMTPoolReplaceWeapon, GearPoolRoute::AskingClient, nullptr},
    {NMTPoolReplaceMagazine, GearPoolRoute::AskingClient, nullptr},
    {NMTPoolReturnWeapon, GearPoolRoute::Server, nullptr},
    {NMTPoolReturnMagazine, GearPoolRoute::Server, nullptr},
};

// The route of a type; null for a type that is not one of these.
const GearPoolRouteEntry *FindGearPoolRoute(int32_t type);

// ---- data classes ----

// The two units of an exchange: "from" (the unit or container that holds
// the item) and "to" (the unit that takes it).
class NetworkMessageGearFromTo : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  NetworkId from;
  NetworkId to;
};

// 149: "from", "to", "weapon" and "slots" (small unsigned).
class NetworkMessageAskWeapon : public NetworkMessageGearFromTo {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTAskWeapon; }
  size_t GetSize() const override { return sizeof(*this); }

  RString weapon;
  int32_t slots = 0;
};

// 150: "from", "to" and the magazine type name "type".
class NetworkMessageAskMagazine : public NetworkMessageGearFromTo {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTAskMagazine; }
  size_t GetSize() const override { return sizeof(*this); }

  RString type;
};

// 151: "from", "to" and "weapon".
class NetworkMessageReplaceWeapon : public NetworkMessageGearFromTo {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTReplaceWeapon; }
  size_t GetSize() const override { return sizeof(*this); }

  RString weapon;
};

// 152: "from", "to", the nested "magazine" (110) and "reload".
class NetworkMessageReplaceMagazine : public NetworkMessageGearFromTo {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTReplaceMagazine; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkNestedMessage magazine{NMTMagazine, nullptr};
  bool reload = false;
};

// 153: "from" and "weapon".
class NetworkMessageReturnWeapon : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTReturnWeapon; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId from;
  RString weapon;
};

// 154: "from" and the nested "magazine" (110).
class NetworkMessageReturnMagazine : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTReturnMagazine; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId from;
  NetworkNestedMessage magazine{NMTMagazine, nullptr};
};

// 155: the "flag" whose take is cancelled.
class NetworkMessageCancelTakeFlag : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTCancelTakeFlag; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId flag;
};

// The unit a pool item is for, as the two halves of its network id
// ("creator", "id", both small unsigned; 0 and 0 for none), and the slot
// of the unit the item is for ("slot", small unsigned), which follows the
// item. CreateFormat adds the first two, AddSlot the last; BindMembers
// binds all three.
class NetworkMessagePoolUnit : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void AddSlot(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  int32_t creator = 0;
  int32_t id = 0;
  int32_t slot = 0;
};

// 156 and 158 share the format: the unit, "weapon" and "slot".
class NetworkMessagePoolWeapon : public NetworkMessagePoolUnit {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  RString weapon;
};
class NetworkMessagePoolAskWeapon : public NetworkMessagePoolWeapon {
public:
  int32_t GetNMType() const override { return NMTPoolAskWeapon; }
  size_t GetSize() const override { return sizeof(*this); }
};
class NetworkMessagePoolReplaceWeapon : public NetworkMessagePoolWeapon {
public:
  int32_t GetNMType() const override { return NMTPoolReplaceWeapon; }
  size_t GetSize() const override { return sizeof(*this); }
};

// 157: the unit, the magazine type name "type" and "slot".
class NetworkMessagePoolAskMagazine : public NetworkMessagePoolUnit {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTPoolAskMagazine; }
  size_t GetSize() const override { return sizeof(*this); }

  RString type;
};

// 159: the unit, the nested "magazine" (110) and "slot".
class NetworkMessagePoolReplaceMagazine : public NetworkMessagePoolUnit {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTPoolReplaceMagazine; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkNestedMessage magazine{NMTMagazine, nullptr};
};

// 160: the "weapon" given back to the pool.
class NetworkMessagePoolReturnWeapon : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTPoolReturnWeapon; }
  size_t GetSize() const override { return sizeof(*this); }

  RString weapon;
};

// 161: the nested "magazine" (110) given back to the pool.
class NetworkMessagePoolReturnMagazine : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTPoolReturnMagazine; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkNestedMessage magazine{NMTMagazine, nullptr};
};

// 162: one unit's gear entry of the briefing: the "unit", the 17 weapon
// slots' type names ("weapons", slot 1 empty when it holds slot 0's
// weapon) and its magazines, each once (110 nested, an empty entry for an
// empty slot).
class NetworkMessageUpdateWeaponsInfo : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTUpdateWeaponsInfo; }
  float CalculateError(const NetworkMessage &) const override { return 0.0f; }
  float CalculateErrorDt(const NetworkMessage &, float) const override { return 0.0f; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId unit;
  AutoArray<RString> weapons;
  AutoArray<NetworkNestedMessage> magazines;
};

// 163: the weapon type names of the mission pool, in pool order.
class NetworkMessageUpdateWeaponsPool : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTUpdateWeaponsPool; }
  float CalculateError(const NetworkMessage &) const override { return 0.0f; }
  float CalculateErrorDt(const NetworkMessage &, float) const override { return 0.0f; }
  size_t GetSize() const override { return sizeof(*this); }

  AutoArray<RString> weapons;
};

// 164: the magazines of the mission pool, whole (110 nested), in pool
// order.
class NetworkMessageUpdateMagazinesPool : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTUpdateMagazinesPool; }
  float CalculateError(const NetworkMessage &) const override { return 0.0f; }
  float CalculateErrorDt(const NetworkMessage &, float) const override { return 0.0f; }
  size_t GetSize() const override { return sizeof(*this); }

  AutoArray<NetworkNestedMessage> magazines;
};

// ---- message objects ----
// References travel as network ids: an object without one goes as no
// object, and a received id that names nothing, or an object of another
// class, reads as null. The received slots and slot numbers are a peer's:
// whoever indexes with them checks their range.

// A unit (to) asks the holder of a weapon (from) for it, with the number
// of slots the weapon takes.
#define ASK_WEAPON_MEMBERS(M)                                                                                \
  M(PermanentLink<EntityAI>, from)                                                                           \
  M(PermanentLink<EntityAIFull>, to)                                                                         \
  M(RString, weapon)                                                                                         \
  M(int32_t, slots)
NETWORK_MESSAGE_OBJECT_FILLED(AskWeapon, AskWeaponMessage, ASK_WEAPON_MEMBERS)

// A unit (to) asks from for a magazine of the type.
#define ASK_MAGAZINE_MEMBERS(M)                                                                              \
  M(PermanentLink<EntityAI>, from)                                                                           \
  M(PermanentLink<EntityAIFull>, to)                                                                         \
  M(RString, type)
NETWORK_MESSAGE_OBJECT_FILLED(AskMagazine, AskMagazineMessage, ASK_MAGAZINE_MEMBERS)

// from hands the weapon to to.
#define REPLACE_WEAPON_MEMBERS(M)                                                                            \
  M(PermanentLink<EntityAI>, from)                                                                           \
  M(PermanentLink<EntityAIFull>, to)                                                                         \
  M(RString, weapon)
NETWORK_MESSAGE_OBJECT_FILLED(ReplaceWeapon, ReplaceWeaponMessage, REPLACE_WEAPON_MEMBERS)

// from hands the magazine, with its rounds and timers, to to; reload says
// whether to loads it at once. A null magazine arrives as none.
#define REPLACE_MAGAZINE_MEMBERS(M)                                                                          \
  M(PermanentLink<EntityAI>, from)                                                                           \
  M(PermanentLink<EntityAIFull>, to)                                                                         \
  M(Ref<Magazine>, magazine)                                                                                 \
  M(bool, reload)
NETWORK_MESSAGE_OBJECT_FILLED(ReplaceMagazine, ReplaceMagazineMessage, REPLACE_MAGAZINE_MEMBERS)

// A weapon goes back to from.
#define RETURN_WEAPON_MEMBERS(M)                                                                             \
  M(PermanentLink<EntityAI>, from)                                                                           \
  M(RString, weapon)
NETWORK_MESSAGE_OBJECT_FILLED(ReturnWeapon, ReturnWeaponMessage, RETURN_WEAPON_MEMBERS)

// A magazine goes back to from.
#define RETURN_MAGAZINE_MEMBERS(M)                                                                           \
  M(PermanentLink<EntityAI>, from)                                                                           \
  M(Ref<Magazine>, magazine)
NETWORK_MESSAGE_OBJECT_FILLED(ReturnMagazine, ReturnMagazineMessage, RETURN_MAGAZINE_MEMBERS)

// The started take of the flag is cancelled.
#define CANCEL_TAKE_FLAG_MEMBERS(M) M(PermanentLink<EntityAI>, flag)
NETWORK_MESSAGE_OBJECT_FILLED(CancelTakeFlag, CancelTakeFlagMessage, CANCEL_TAKE_FLAG_MEMBERS)

// A weapon of the pool for the unit of {creator, id} and its slot: asked
// (156) or granted (158).
#define POOL_WEAPON_MEMBERS(M)                                                                               \
  M(int32_t, creator)                                                                                        \
  M(int32_t, id)                                                                                             \
  M(RString, weapon)                                                                                         \
  M(int32_t, slot)
NETWORK_MESSAGE_OBJECT_FILLED(PoolAskWeapon, PoolAskWeaponMessage, POOL_WEAPON_MEMBERS)
NETWORK_MESSAGE_OBJECT_FILLED(PoolReplaceWeapon, PoolReplaceWeaponMessage, POOL_WEAPON_MEMBERS)

// A magazine of the type asked from the pool for the unit and its slot.
#define POOL_ASK_MAGAZINE_MEMBERS(M)                                                                         \
  M(int32_t, creator)                                                                                        \
  M(int32_t, id)                                                                                             \
  M(RString, type)                                                                                           \
  M(int32_t, slot)
NETWORK_MESSAGE_OBJECT_FILLED(PoolAskMagazine, PoolAskMagazineMessage, POOL_ASK_MAGAZINE_MEMBERS)

// The magazine the pool grants to the unit's slot.
#define POOL_REPLACE_MAGAZINE_MEMBERS(M)                                                                     \
  M(int32_t, creator)                                                                                        \
  M(int32_t, id)                                                                                             \
  M(Ref<Magazine>, magazine)                                                                                 \
  M(int32_t, slot)
NETWORK_MESSAGE_OBJECT_FILLED(PoolReplaceMagazine, PoolReplaceMagazineMessage, POOL_REPLACE_MAGAZINE_MEMBERS)

// A weapon given back to the pool.
#define POOL_RETURN_WEAPON_MEMBERS(M) M(RString, weapon)
NETWORK_MESSAGE_OBJECT_FILLED(PoolReturnWeapon, PoolReturnWeaponMessage, POOL_RETURN_WEAPON_MEMBERS)

// A magazine given back to the pool.
#define POOL_RETURN_MAGAZINE_MEMBERS(M) M(Ref<Magazine>, magazine)
NETWORK_MESSAGE_OBJECT_FILLED(PoolReturnMagazine, PoolReturnMagazineMessage, POOL_RETURN_MAGAZINE_MEMBERS)

#pragma once
// The machinery of the request messages written as tables of items: the
// route the server reads from a request, and the macros that make a type's
// data class, message object, format, binding, transfer and factory row
// from one list of items X(message object member, item name, data type,
// compression, default).
//
// A type's row gives its name, its items, its route (an expression over the
// data class's members: NETWORK_ROUTE_OWNER(id), NETWORK_ROUTE_OWNER_FIRST(id,
// else id), NETWORK_ROUTE_OTHERS, NETWORK_ROUTE_SERVER, NETWORK_ROUTE_PLAYER(player
// id), each of them kept as an init message by NETWORK_ROUTE_KEPT(route, key
// parts) or, replacing none, NETWORK_ROUTE_KEPT_EACH(route)) and whether its data
// is saved with the server's messages of lasting changes
// (NETWORK_REQUEST_SAVED or NETWORK_REQUEST_NOT_SAVED). Every format is of
// message class create with no error weight. A transfer into a data object
// of another class writes the check line of its own class and moves
// nothing; otherwise it moves the items in table order and stops at the
// first failure.
//
// The header's declaring macros serve headers; the defining ones
// (NETWORK_REQUEST_DEFINE, NETWORK_REQUEST_REGISTER) serve one .cpp file per
// table.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/sessionMessages.hpp"

// Whom the server passes a request on to.
struct NetworkRequestRoute {
  enum Kind : int32_t {
    // The machine that owns the object of the id (none for a null id).
    ToOwner,
    // Every other client.
    ToOthers,
    // Nobody: the server takes the message itself.
    ToServer,
    // The client of the player id.
    ToPlayer,
  };
  Kind kind = ToServer;
  NetworkId by;
  // The player id of ToPlayer.
  int32_t player = 0;
  // Whether the server keeps the message among its init messages (for
  // players who join later), and the key of the earlier message of the
  // same type it replaces: empty for a kept message that replaces none.
  bool kept = false;
  RString replaces;
};

// The data class of a request: the route the server reads.
class NetworkMessageRequest : public NetworkMessage {
public:
  virtual NetworkRequestRoute RouteBy() const = 0;
};

// ---- declaring ----

// A data member: the item's default is its type and first value.
#define NETWORK_REQUEST_DATA_MEMBER(Link, name, dataType, compression, value) decltype(value) name = value;

// The saving of a data class: saved ones write "type" and their items in
// "MsgBody" (the keys of NetworkSavedBodies).
#define NETWORK_REQUEST_NOT_SAVED(Name)
#define NETWORK_REQUEST_SAVED(Name)                                                                          \
  bool CanBeSaved() const override { return true; }                                                          \
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override {                                               \
    return SerializeNetworkMessageData(ar, NMT##Name, *this);                                                \
  }

// The data class NetworkMessage<name>: a request whose route is its row's.
#define NETWORK_REQUEST_DATA_CLASS(Name, ITEMS, SAVE)                                                        \
  class NetworkMessage##Name : public NetworkMessageRequest {                                                \
  public:                                                                                                    \
    static void CreateFormat(NetworkMessageFormat &format);                                                  \
    static void BindMembers(NetworkMessageFormat &format);                                                   \
    int32_t GetNMType() const override { return NMT##Name; }                                                 \
    size_t GetSize() const override { return sizeof(*this); }                                                \
    NetworkRequestRoute RouteBy() const override;                                                            \
    SAVE(Name)                                                                                               \
    ITEMS(NETWORK_REQUEST_DATA_MEMBER)                                                                       \
  };

// The message object <name>Message: the members of the items, typed links
// for the references. A received id that names nothing, or an object of
// another class, reads as null; an object without a network identity is
// sent as none.
#define NETWORK_REQUEST_MESSAGE_CLASS(Name, ITEMS) NETWORK_MESSAGE_OBJECT_FILLED(Name, Name##Message, ITEMS)

// ---- defining ----

// One member moved in the context's direction: a permanent link or a link
// to a brain or a counted reference as a reference, a soft link as a soft reference, an array of
// brain links as a reference array, anything else as a plain copy.
template <class T>
TMError NetworkRequestMove(NetworkMessageContext &context, const char *name, PermanentLink<T> &link) {
  return context.TransferRef(name, link);
}
template <class T>
TMError NetworkRequestMove(NetworkMessageContext &context, const char *name, Ref<T> &link) {
  return context.TransferRef(name, link);
}
template <class T, class Traits>
TMError NetworkRequestMove(NetworkMessageContext &context, const char *name, LLink<T, Traits> &link) {
  return context.TransferRef(name, link);
}
template <class T, class Traits>
TMError NetworkRequestMove(NetworkMessageContext &context, const char *name, AutoArray<LLink<T, Traits>> &links) {
  return context.TransferRefs(name, links);
}
template <class T, SoftLinkLocking Locking>
TMError NetworkRequestMove(NetworkMessageContext &context, const char *name, SoftLink<T, Locking> &link) {
  return context.TransferSoftRef(name, link);
}
template <class T>
TMError NetworkRequestMove(NetworkMessageContext &context, const char *name, T &value) {
  return context.Transfer(name, value);
}

inline NetworkRequestRoute NetworkRouteTo(NetworkRequestRoute::Kind kind, const NetworkId &by = {}) {
  NetworkRequestRoute route;
  route.kind = kind;
  route.by = by;
  return route;
}
inline NetworkRequestRoute NetworkRouteOwner(const NetworkId &id) { return NetworkRouteTo(NetworkRequestRoute::ToOwner, id); }
// The first id unless it is null, else the second.
inline NetworkRequestRoute NetworkRouteOwnerFirst(const NetworkId &first, const NetworkId &second) {
  return NetworkRouteOwner(first.creator != 0 ? first : second);
}

// The replacement key of an init message: the text of its parts (ids as
// "creator:id") joined by a line feed.
inline RString NetworkRouteKeyPart(const NetworkId &id) { return FormatString("%d:%d", int(id.creator), int(id.id)); }
inline RString NetworkRouteKeyPart(int32_t value) { return FormatString("%d", int(value)); }
inline RString NetworkRouteKeyPart(const RString &text) { return text; }
template <class First, class... Rest>
RString NetworkRouteKey(const First &first, const Rest &...rest) {
  RString key = NetworkRouteKeyPart(first);
  ((key = key + RString("\n") + NetworkRouteKeyPart(rest)), ...);
  return key;
}
inline NetworkRequestRoute NetworkRouteKept(NetworkRequestRoute route, RString key) {
  route.kept = true;
  route.replaces = key;
  return route;
}
inline NetworkRequestRoute NetworkRoutePlayer(int32_t player) {
  NetworkRequestRoute route = NetworkRouteTo(NetworkRequestRoute::ToPlayer);
  route.player = player;
  return route;
}

#define NETWORK_ROUTE_OWNER(id) NetworkRouteOwner(id)
// A route that the server also keeps among its init messages, replacing
// the earlier one of the same key (the parts given).
#define NETWORK_ROUTE_KEPT(route, ...) NetworkRouteKept(route, NetworkRouteKey(__VA_ARGS__))
// A kept route that replaces no earlier message.
#define NETWORK_ROUTE_KEPT_EACH(route) NetworkRouteKept(route, RString())
#define NETWORK_ROUTE_PLAYER(player) NetworkRoutePlayer(player)
#define NETWORK_ROUTE_OWNER_FIRST(first, second) NetworkRouteOwnerFirst(first, second)
#define NETWORK_ROUTE_OTHERS NetworkRouteTo(NetworkRequestRoute::ToOthers)
#define NETWORK_ROUTE_SERVER NetworkRouteTo(NetworkRequestRoute::ToServer)

#define NETWORK_REQUEST_ADD(Link, name, dataType, compression, value)                                        \
  format.Add(#name, dataType, compression, NetworkValue(value));
#define NETWORK_REQUEST_BIND(Link, name, ...) format.SetItemOffset(#name, &Data::name);
#define NETWORK_REQUEST_MOVE(Link, name, ...)                                                                \
  if (const TMError e = NetworkRequestMove(context, #name, name); TransferFailed(e)) return e;

// The format, binding, route and transfer of a row.
#define NETWORK_REQUEST_DEFINE(Name, ITEMS, route)                                                           \
  void NetworkMessage##Name::CreateFormat(NetworkMessageFormat &format) { ITEMS(NETWORK_REQUEST_ADD) }       \
  void NetworkMessage##Name::BindMembers(NetworkMessageFormat &format) {                                     \
    using Data = NetworkMessage##Name;                                                                       \
    ITEMS(NETWORK_REQUEST_BIND)                                                                              \
  }                                                                                                          \
  NetworkRequestRoute NetworkMessage##Name::RouteBy() const { return route; }                                \
  int32_t Name##Message::TransferMsg(NetworkMessageContext &context) {                                       \
    if (!NetworkTransferData<NetworkMessage##Name>(context, SessionMessageCheckFile, SessionMessageCheckLine, \
                                                   "dynamic_cast<NetworkMessage" #Name                       \
                                                   " *>(ctx.GetNetworkMessage())"))                          \
      return TMBadMessage;                                                                                   \
    ITEMS(NETWORK_REQUEST_MOVE)                                                                              \
    return TMOK;                                                                                             \
  }

// The factory row of a type (inside a registering function).
#define NETWORK_REQUEST_REGISTER(Name) RegisterNetworkMessageClass<NetworkMessage##Name>(NMT##Name, NMCCreate);

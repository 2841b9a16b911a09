// The formats, bindings, routes, factory rows and transfers of the crew,
// attachment, weapon and damage requests, made from each type's table of
// items. Every value received comes from a peer: a data object of another
// class is refused after the check line with nothing moved; the indices
// the requests carry (cargo seat, weapon slot, memory point) are checked
// by the code that acts on them.
#include "lib/Vehicles/crewWeaponRequests.hpp"

#include "lib/Network/networkManager.hpp"
#include "lib/Network/sessionMessages.hpp"

namespace {

[[maybe_unused]] const bool CrewWeaponRequestsRegistered = [] {
#define CREW_REQUEST_REGISTER(Name, ITEMS, route) RegisterNetworkMessageClass<NetworkMessage##Name>(NMT##Name, NMCCreate);
  CREW_WEAPON_REQUEST_TYPES(CREW_REQUEST_REGISTER)
#undef CREW_REQUEST_REGISTER
  return true;
}();

// One member moved in the context's direction: a permanent link or a link
// to a brain as a reference, a soft link as a soft reference, anything
// else as a plain copy.
template <class T>
TMError CrewRequestMove(NetworkMessageContext &context, const char *name, PermanentLink<T> &link) {
  return context.TransferRef(name, link);
}
template <class T, class Traits>
TMError CrewRequestMove(NetworkMessageContext &context, const char *name, LLink<T, Traits> &link) {
  return context.TransferRef(name, link);
}
template <class T, SoftLinkLocking Locking>
TMError CrewRequestMove(NetworkMessageContext &context, const char *name, SoftLink<T, Locking> &link) {
  return context.TransferSoftRef(name, link);
}
template <class T>
TMError CrewRequestMove(NetworkMessageContext &context, const char *name, T &value) {
  return context.Transfer(name, value);
}

NetworkRequestRoute CrewRouteOwner(const NetworkId &id) { return {NetworkRequestRoute::ToOwner, id}; }
// The first id unless it is null, else the second.
NetworkRequestRoute CrewRouteOwnerFirst(const NetworkId &first, const NetworkId &second) {
  return CrewRouteOwner(first.creator != 0 ? first : second);
}

} // namespace

#define CREW_ROUTE_OWNER(id) CrewRouteOwner(id)
#define CREW_ROUTE_OWNER_FIRST(first, second) CrewRouteOwnerFirst(first, second)
#define CREW_ROUTE_OTHERS NetworkRequestRoute{NetworkRequestRoute::ToOthers, {}}
#define CREW_ROUTE_SERVER NetworkRequestRoute{NetworkRequestRoute::ToServer, {}}

#define CREW_REQUEST_ADD(Link, name, dataType, compression, value)                                           \
  format.Add(#name, dataType, compression, NetworkValue(value));
#define CREW_REQUEST_BIND(Link, name, ...) format.SetItemOffset(#name, &Data::name);
#define CREW_REQUEST_MOVE(Link, name, ...)                                                                   \
  if (const TMError e = CrewRequestMove(context, #name, name); TransferFailed(e)) return e;

#define CREW_REQUEST_DEFINE(Name, ITEMS, route)                                                              \
  void NetworkMessage##Name::CreateFormat(NetworkMessageFormat &format) { ITEMS(CREW_REQUEST_ADD) }          \
  void NetworkMessage##Name::BindMembers(NetworkMessageFormat &format) {                                     \
    using Data = NetworkMessage##Name;                                                                       \
    ITEMS(CREW_REQUEST_BIND)                                                                                 \
  }                                                                                                          \
  NetworkRequestRoute NetworkMessage##Name::RouteBy() const { return route; }                                \
  int32_t Name##Message::TransferMsg(NetworkMessageContext &context) {                                       \
    if (!NetworkTransferData<NetworkMessage##Name>(context, SessionMessageCheckFile, SessionMessageCheckLine,  \
                                                   "dynamic_cast<NetworkMessage" #Name                        \
                                                   " *>(ctx.GetNetworkMessage())"))                           \
      return TMBadMessage;                                                                                   \
    ITEMS(CREW_REQUEST_MOVE)                                                                                 \
    return TMOK;                                                                                             \
  }
CREW_WEAPON_REQUEST_TYPES(CREW_REQUEST_DEFINE)

#undef CREW_REQUEST_DEFINE
#undef CREW_REQUEST_MOVE
#undef CREW_REQUEST_BIND
#undef CREW_REQUEST_ADD
#undef CREW_ROUTE_SERVER
#undef CREW_ROUTE_OTHERS
#undef CREW_ROUTE_OWNER_FIRST
#undef CREW_ROUTE_OWNER

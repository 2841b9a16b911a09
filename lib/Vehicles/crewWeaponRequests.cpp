// The formats, bindings, routes, factory rows and transfers of the crew,
// attachment, weapon and damage requests, made from each type's table of
// items. Every value received comes from a peer: a data object of another
// class is refused after the check line with nothing moved; the indices
// the requests carry (cargo seat, weapon slot, memory point) are checked
// by the code that acts on them.
#include "lib/Vehicles/crewWeaponRequests.hpp"

#include "lib/Network/networkManager.hpp"

namespace {

[[maybe_unused]] const bool CrewWeaponRequestsRegistered = [] {
#define CREW_REQUEST_REGISTER(Name, ITEMS, route) NETWORK_REQUEST_REGISTER(Name)
  CREW_WEAPON_REQUEST_TYPES(CREW_REQUEST_REGISTER)
#undef CREW_REQUEST_REGISTER
  return true;
}();

} // namespace

CREW_WEAPON_REQUEST_TYPES(NETWORK_REQUEST_DEFINE)

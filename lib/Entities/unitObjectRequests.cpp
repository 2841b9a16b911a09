// The formats, bindings, routes, factory rows and transfers of the unit,
// group and object requests, made from each type's table of items. Every
// value received comes from a peer: a data object of another class is
// refused after the check line with nothing moved; the values the
// handlers use as indices (airport, role slot, answer code) are checked by
// the code that acts on them.
#include "lib/Entities/unitObjectRequests.hpp"

namespace {

[[maybe_unused]] const bool UnitObjectRequestsRegistered = [] {
#define UNIT_OBJECT_REQUEST_REGISTER(Name, ITEMS, route, SAVE) NETWORK_REQUEST_REGISTER(Name)
  UNIT_OBJECT_REQUEST_TYPES(UNIT_OBJECT_REQUEST_REGISTER)
#undef UNIT_OBJECT_REQUEST_REGISTER
  return true;
}();

} // namespace

#define UNIT_OBJECT_REQUEST_DEFINE(Name, ITEMS, route, SAVE) NETWORK_REQUEST_DEFINE(Name, ITEMS, route)
UNIT_OBJECT_REQUEST_TYPES(UNIT_OBJECT_REQUEST_DEFINE)
#undef UNIT_OBJECT_REQUEST_DEFINE

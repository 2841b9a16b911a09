#include "lib/Vehicles/transport.hpp"

const ObjectClassToken TransportClassToken{"Transport"};

bool Transport::IsKindOf(const ObjectClassToken &token) const {
  return &token == &TransportClassToken || Entity::IsKindOf(token);
}

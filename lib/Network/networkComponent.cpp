#include "lib/Network/networkComponent.hpp"

const NetworkMessageFormat *NetworkComponent::GetFormat(int32_t type) const {
  if (type < 0 || type >= NMTN) return nullptr;
  return GetNetworkMessageFormat(type);
}

#pragma once
// The message types from a code on that have a data class, in code order,
// for the network fuzz targets that pick a type by the first input byte.
#include <cstdint>
#include <vector>

#include "lib/Network/networkMessage.hpp"

inline std::vector<int32_t> NetworkFuzzTypesWithClass(int32_t from) {
  std::vector<int32_t> list;
  for (int32_t type = from; type < NMTN; ++type)
    if (HasNetworkMessageClass(type)) list.push_back(type);
  return list;
}

#pragma once
// The base of the network endpoints (client and server): the operations the
// message layer reaches an endpoint through. The base answers as a server:
// the format of a message type is the format table's entry.
#include <cstdint>

#include "lib/Network/networkMessage.hpp"

class NetworkComponent {
public:
  NetworkComponent() = default;
  NetworkComponent(const NetworkComponent &) = delete;
  NetworkComponent &operator=(const NetworkComponent &) = delete;
  virtual ~NetworkComponent() = default;

  // The format this endpoint encodes and decodes a message type with: the
  // table's entry for 0 to NMTN - 1, none for other codes.
  virtual const NetworkMessageFormat *GetFormat(int32_t type) const;
};

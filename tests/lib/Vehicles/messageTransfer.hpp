#pragma once
// A vehicle's network messages as the tests move them: an update written by
// its owner, read back into a copy, and the error a copy's state has
// against one.
#include <cstdint>
#include <memory>

#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"

namespace messagetest {

// The message of the type the object writes as its owner; the transfer's
// result goes to code when asked for.
inline std::unique_ptr<NetworkMessage> Send(NetworkObject &from, int32_t type, NetworkMessageClass cls,
                                            int32_t *code = nullptr) {
  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(type);
  NetworkMessageContext context(message.get(), GetNetworkMessageFormat(type), cls, true);
  const int32_t result = from.TransferMsg(context);
  if (code) *code = result;
  return message;
}

// The message read into the object as the format of the type; the
// transfer's result.
inline int32_t Receive(NetworkObject &to, NetworkMessage &message, int32_t type, NetworkMessageClass cls,
                       bool initial = false) {
  NetworkMessageContext context(&message, GetNetworkMessageFormat(type), cls, false);
  context.SetInitialUpdate(initial);
  return to.TransferMsg(context);
}

// How far the object's state is from the message's.
inline float ErrorOf(NetworkObject &object, NetworkMessage &message, int32_t type, NetworkMessageClass cls) {
  NetworkMessageContext context(&message, GetNetworkMessageFormat(type), cls, false);
  return object.CalculateError(context);
}

} // namespace messagetest

#pragma once
// What the tests' network managers do with an object they are asked to
// send: encode it through the message core into a new data message of its
// type, as the session would put it on the wire.
#include <gtest/gtest.h>

#include <memory>

#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"

namespace senttest {

// The object's message of its creation type, filled by its own transfer;
// null (with a failure) for a type without a data class.
inline std::shared_ptr<NetworkMessage> EncodeSent(NetworkSimpleObject &object) {
  const int32_t type = object.GetNMType(NMCCreate);
  std::shared_ptr<NetworkMessage> data(CreateNetworkMessage(type));
  EXPECT_TRUE(data) << type;
  if (!data) return data;
  NetworkMessageContext context(data.get(), GetNetworkMessageFormat(type), NMCCreate, true);
  EXPECT_EQ(object.TransferMsg(context), TMOK);
  return data;
}

} // namespace senttest

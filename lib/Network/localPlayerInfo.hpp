#pragma once
// The local player records of a machine, as its identity holds them and
// the list message (232) names them.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"

// One local player record. It travels only inside the list's message, and
// its transfer moves signedToLive alone.
struct LocalPlayerInfo : public NetworkSimpleObject {
  int64_t xuid = 0;
  int32_t xuidFlags = 0;
  bool signedToLive = false;
  int32_t GetNMType(int32_t) const override { return NMTLocPlayerInfo; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
};

// The local player records of one machine (232). The transfer checks the
// data class and moves nothing: the list stays as it is on both ends.
class LocalPlayerInfoList : public NetworkSimpleObject {
public:
  AutoArray<LocalPlayerInfo> list;
  int32_t GetNMType(int32_t) const override { return NMTLocPlayerInfoList; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
};

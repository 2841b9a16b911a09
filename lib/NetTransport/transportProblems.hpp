#pragma once
// What the transport writes of its problems: the fixed problem lines and the
// voice records of the one problem-record store (voiceTopologyDiagnostics),
// and the player-name look-up the diagnostics texts use.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

namespace NetTransport {

// Sets problem line index (0..8) to its fixed text; an index above 8 does
// nothing.
void SetNetBadEvent(int index);
void RecordAddressChange(int32_t senderId, uint32_t newIp, uint16_t newPort, uint32_t oldIp, uint16_t oldPort);
void RecordRelay(int32_t senderId, int32_t targetId);
void RecordEmptyRelay(int32_t senderId, int32_t targetId);
void RecordRemotePeak(float level, uint8_t channelFlags);

struct PlayerName {
  int32_t id = 0;
  RString name;
};

// The name of the player with this id (sharing the list's text), or a new
// text "Unknown" when the id is not in the list.
RString FindPlayerName(const AutoArray<PlayerName> &names, int32_t id);

} // namespace NetTransport

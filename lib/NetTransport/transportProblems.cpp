/*
 * Passes the transport's problem reports on to the one voice diagnostics store and finds player
 * names for texts. The reporting functions keep no state of their own, so whatever locking or
 * limits apply are the store's.
 */
#include "lib/NetTransport/transportProblems.hpp"

#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"

namespace NetTransport {

void SetNetBadEvent(int index) { GVoiceTopologyDiagnostics().RecordIssue(index); }

void RecordAddressChange(int32_t senderId, uint32_t newIp, uint16_t newPort, uint32_t oldIp, uint16_t oldPort) {
  GVoiceTopologyDiagnostics().RecordAddressChange(senderId, newIp, newPort, oldIp, oldPort);
}

void RecordRelay(int32_t senderId, int32_t targetId) { GVoiceTopologyDiagnostics().RecordRelay(senderId, targetId); }

void RecordEmptyRelay(int32_t senderId, int32_t targetId) {
  GVoiceTopologyDiagnostics().RecordEmptyRelay(senderId, targetId);
}

void RecordRemotePeak(float level, uint8_t channelFlags) {
  GVoiceTopologyDiagnostics().RecordRemotePeak(level, channelFlags);
}

RString FindPlayerName(const AutoArray<PlayerName> &names, int32_t id) {
  // A linear search: with duplicate ids the first entry wins.
  for (int i = 0; i < names.Size(); ++i)
    if (names[i].id == id) return names[i].name;
  return RString("Unknown");
}

} // namespace NetTransport

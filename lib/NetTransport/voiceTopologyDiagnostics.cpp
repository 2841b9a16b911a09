#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"

#include "Es/Memory/neverDestroyed.hpp"

namespace {

const char *const VoiceIssueTexts[VoNDiagnostics::IssueCount] = {
    "",
    "",
    "BAD: Get client address failed!",
    "BAD: Packet Size Overflow!",
    "BAD: Voice Packet Size Overflow!",
    "BAD: MaxRetranslateTargets Overflow!",
    "BAD: Retranslate request out of my peerToPeer set!",
    "BAD: Sending empty voice!",
    "BAD: Got empty voice packet!",
};

} // namespace

const char *VoiceTopologyDiagnostics::IssueText(int index) {
  if (index < 0 || index >= VoNDiagnostics::IssueCount) return nullptr;
  return VoiceIssueTexts[index];
}

void VoiceTopologyDiagnostics::RecordIssue(int index) {
  const char *text = IssueText(index);
  if (!text) return;
  std::lock_guard<std::mutex> guard(_lock);
  _records.issues[index] = text;
}

void VoiceTopologyDiagnostics::RecordAddressChange(int32_t senderId, uint32_t newIp, uint16_t newPort,
                                                   uint32_t oldIp, uint16_t oldPort) {
  std::lock_guard<std::mutex> guard(_lock);
  _records.addressChange = {senderId, newIp, newPort, oldIp, oldPort};
}

void VoiceTopologyDiagnostics::RecordRelay(int32_t senderId, int32_t targetId) {
  std::lock_guard<std::mutex> guard(_lock);
  _records.relay = {senderId, targetId};
}

void VoiceTopologyDiagnostics::RecordEmptyRelay(int32_t senderId, int32_t targetId) {
  std::lock_guard<std::mutex> guard(_lock);
  _records.emptyRelay = {true, senderId, targetId};
}

void VoiceTopologyDiagnostics::RecordRemotePeak(float level, uint8_t channelFlags) {
  std::lock_guard<std::mutex> guard(_lock);
  _records.remotePeakLevel = level;
  _records.remotePeakChannelFlags = channelFlags;
}

VoNDiagnostics VoiceTopologyDiagnostics::Snapshot() const {
  std::lock_guard<std::mutex> guard(_lock);
  return _records;
}

void VoiceTopologyDiagnostics::Reset() {
  std::lock_guard<std::mutex> guard(_lock);
  _records = VoNDiagnostics();
}

VoiceTopologyDiagnostics &GVoiceTopologyDiagnostics() {
  static NeverDestroyed<VoiceTopologyDiagnostics> store;
  return store.object;
}

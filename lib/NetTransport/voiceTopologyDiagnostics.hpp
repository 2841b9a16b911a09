#pragma once
// The one store of the transport's and the voice system's problem records:
// nine problem-text lines (lines 2 to 8 have fixed texts), the last address
// change of a directly reached peer, the last relay through the host, the
// last empty relay, and the last remote peak level reported by a replayer.
// Every access takes the store's one lock. The network manager reads it for
// its diagnostics; the transport writes it through the functions of
// transportProblems.hpp. This header includes nothing of the manager.
#include <cstdint>
#include <mutex>

// A consistent copy of the records (ports in host order; an IPv4 address
// as the 32-bit value of its four bytes, first octet in the lowest byte).
struct VoNDiagnostics {
  static constexpr int IssueCount = 9;

  // The text of each issue line: null when the line is not set.
  const char *issues[IssueCount] = {};

  struct AddressChange {
    int32_t senderId = 0;
    uint32_t newIp = 0;
    uint16_t newPort = 0;
    uint32_t oldIp = 0;
    uint16_t oldPort = 0;
  } addressChange;

  struct Relay {
    int32_t senderId = 0;
    int32_t targetId = 0;
  } relay;

  struct EmptyRelay {
    bool set = false;
    int32_t senderId = 0;
    int32_t targetId = 0;
  } emptyRelay;

  // Written by the voice replayers: the last remote peak level (0..1) and
  // the channel flags byte that came with it.
  float remotePeakLevel = 0;
  uint8_t remotePeakChannelFlags = 0;
};

class VoiceTopologyDiagnostics {
public:
  // The fixed text of an issue line ("" for lines 0 and 1), null above 8.
  static const char *IssueText(int index);

  // Sets line index (0..8) to its fixed text; other indices do nothing.
  void RecordIssue(int index);
  void RecordAddressChange(int32_t senderId, uint32_t newIp, uint16_t newPort, uint32_t oldIp,
                           uint16_t oldPort);
  void RecordRelay(int32_t senderId, int32_t targetId);
  void RecordEmptyRelay(int32_t senderId, int32_t targetId);
  void RecordRemotePeak(float level, uint8_t channelFlags);

  VoNDiagnostics Snapshot() const;
  // Clears every line and record.
  void Reset();

private:
  mutable std::mutex _lock;
  VoNDiagnostics _records;
};

// The process-wide store (built on first use).
VoiceTopologyDiagnostics &GVoiceTopologyDiagnostics();

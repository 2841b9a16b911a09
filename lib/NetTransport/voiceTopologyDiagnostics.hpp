#pragma once
// The one store of the transport's and the voice system's problem records:
// nine problem-text lines (lines 2 to 8 have fixed texts), the last address
// mismatch of a directly reached peer, the last relay request outside the
// relaying peer's set, the last empty relay, and the last remote peak level
// reported by a replayer; and the server's open diagnostics request with the
// reports the players sent back. Every access takes the store's one lock.
// The network endpoints report and reset it; the transport writes it through
// the functions of transportProblems.hpp. This header includes nothing of
// the manager.
#include <cstdint>
#include <mutex>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/NetTransport/transportProblems.hpp"

class QOStream;

// A consistent copy of the records (ports in host order; an IPv4 address
// as the 32-bit value of its four bytes, first octet in the lowest byte).
struct VoNDiagnostics {
  static constexpr int IssueCount = 9;
  // The player id of a record that holds no problem.
  static constexpr int32_t NoPlayer = -1;

  // The text of each issue line: null when the line is not set. The lines
  // point at the fixed texts, so the writers' threads share no counted text.
  const char *issues[IssueCount] = {};

  // Voice of senderId came from newIp:newPort, while oldIp:oldPort is the
  // address registered for him; senderId is NoPlayer when none was seen.
  struct AddressChange {
    int32_t senderId = NoPlayer;
    uint32_t newIp = 0;
    uint16_t newPort = 0;
    uint32_t oldIp = 0;
    uint16_t oldPort = 0;
  } addressChange;

  // A relay request from senderId to targetId outside the relaying peer's
  // set; senderId is NoPlayer when none was seen.
  struct Relay {
    int32_t senderId = NoPlayer;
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
  // The deadline of no open request.
  static constexpr int32_t NoRequest = -1;

  // The fixed text of an issue line ("" for lines 0 and 1), null above 8.
  static const char *IssueText(int index);
  // Whether a reset that is not full clears the line (all but line 2, "Get
  // client address failed", which stays across diagnostics requests).
  static bool IsClearedByPartialReset(int index);

  // Sets line index (0..8) to its fixed text; other indices do nothing.
  void RecordIssue(int index);
  void RecordAddressChange(int32_t senderId, uint32_t newIp, uint16_t newPort, uint32_t oldIp,
                           uint16_t oldPort);
  void RecordRelay(int32_t senderId, int32_t targetId);
  void RecordEmptyRelay(int32_t senderId, int32_t targetId);
  void RecordRemotePeak(float level, uint8_t channelFlags);

  VoNDiagnostics Snapshot() const;
  // Clears the issue lines (all when full, else those IsClearedByPartialReset
  // names) and the three problem records. A full reset also clears the
  // remote peak. The request and its answers are left alone.
  void Reset(bool full = true);

  // ---- the server's diagnostics request (main thread) ----
  // Opens a request that waits until the deadline (application ms) for the
  // given number of answers; the answers of an earlier one are dropped.
  void OpenRequest(int32_t deadline, int32_t expectedAnswers);
  // One player's report for the open request; counts as received.
  void AddAnswer(const RString &playerName, const RString &report);
  // An extra line of this program's own voice state ("" for none).
  void SetOwnText(const RString &text);
  int32_t GetDeadline() const;
  int32_t GetExpectedAnswers() const;
  int32_t GetReceivedAnswers() const;
  int GetAnswerCount() const;
  // Whether the open request is complete at now: its deadline lies before
  // now or every expected answer came. False without an open request.
  bool IsRequestDue(int32_t now) const;
  // Closes the request: deadline NoRequest, both counters 0, no answers.
  void CloseRequest();

  // The report text, formatted under the lock into out: without answers the
  // issue lines set (each followed by "\n"), then the problem lines, then
  // the own text with "\n"; with answers only "=Player=: " name "\n" and
  // the report of each answer, in order. Players are named from the table
  // ("Unknown" when absent).
  void GetReport(RString &out, const AutoArray<NetTransport::PlayerName> &players) const;
  // The report of a finished request, then the request closed and a reset
  // that is not full, all under one lock: a problem recorded meanwhile is
  // either in the report or kept for the next one.
  void TakeReport(RString &out, const AutoArray<NetTransport::PlayerName> &players);
  // Writes the problem lines to the stream: the address mismatch, the relay
  // request, the empty voice, each when it is set.
  void AppendProblems(QOStream &out, const AutoArray<NetTransport::PlayerName> &players) const;

private:
  void ResetLocked(bool full);
  void CloseRequestLocked();
  void ReportLocked(QOStream &text, const AutoArray<NetTransport::PlayerName> &players) const;
  void AppendProblemsLocked(QOStream &out, const AutoArray<NetTransport::PlayerName> &players) const;

  struct Answer {
    RString playerName;
    RString report;
  };

  mutable std::mutex _lock;
  VoNDiagnostics _records;
  int32_t _deadline = NoRequest;
  int32_t _answerCount1 = 0; // expected
  int32_t _answerCount2 = 0; // received
  AutoArray<Answer> _answers;
  RString _ownText;
};

// The process-wide store (built on first use, with a full reset).
VoiceTopologyDiagnostics &GVoiceTopologyDiagnostics();

/*
 * Keeps the latest problem of each kind until a reset and turns the records, or the players'
 * answers to a request, into report text. A request runs through OpenRequest, AddAnswer for the
 * reports that arrive, IsRequestDue as the test for its end, and TakeReport. Public methods that
 * touch this state take the mutex and leave shared work to the helpers ending in Locked. The mutex
 * is not recursive, so such a helper must not call a public method that locks.
 */
#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"

#include <string>

#include "El/QStream/qstream.hpp"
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

// The one issue line a partial reset keeps.
constexpr int VoiceIssueKeptLine = 2;

void WriteTopologyText(QOStream &out, const RString &text) {
  if (text.GetLength() > 0) out.Write(text.Data(), uint32_t(text.GetLength()));
}

} // namespace

const char *VoiceTopologyDiagnostics::IssueText(int index) {
  if (index < 0 || index >= VoNDiagnostics::IssueCount) return nullptr;
  return VoiceIssueTexts[index];
}

bool VoiceTopologyDiagnostics::IsClearedByPartialReset(int index) { return index != VoiceIssueKeptLine; }

// The text is looked up before locking because the table is constant. Storing the pointer again
// changes nothing, so a repeated issue still gives one line.
void VoiceTopologyDiagnostics::RecordIssue(int index) {
  const char *text = IssueText(index);
  if (!text) return;
  std::lock_guard<std::mutex> guard(_lock);
  _records.issues[index] = text;
}

// The five values are replaced together under the lock, so a report cannot mix the address of one
// mismatch with the port of another.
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

// The copy stays usable after the lock is released: its issue pointers refer to constant texts,
// not to memory of the store.
VoNDiagnostics VoiceTopologyDiagnostics::Snapshot() const {
  std::lock_guard<std::mutex> guard(_lock);
  return _records;
}

void VoiceTopologyDiagnostics::Reset(bool full) {
  std::lock_guard<std::mutex> guard(_lock);
  ResetLocked(full);
}

// The caller holds the lock. The partial reset leaves the remote peak as it is.
void VoiceTopologyDiagnostics::ResetLocked(bool full) {
  if (full) {
    _records = VoNDiagnostics();
    return;
  }
  for (int i = 0; i < VoNDiagnostics::IssueCount; ++i)
    if (IsClearedByPartialReset(i)) _records.issues[i] = nullptr;
  // The sender id alone marks this record and the relay as present, so their other fields may keep
  // old values that the report does not read.
  _records.addressChange.senderId = VoNDiagnostics::NoPlayer;
  _records.relay.senderId = VoNDiagnostics::NoPlayer;
  _records.emptyRelay.set = false;
}

// With 0 expected answers the request is due at once, since both counters are equal. A deadline of
// -1 would read as no request.
void VoiceTopologyDiagnostics::OpenRequest(int32_t deadline, int32_t expectedAnswers) {
  std::lock_guard<std::mutex> guard(_lock);
  _deadline = deadline;
  _answerCount1 = expectedAnswers;
  _answerCount2 = 0;
  _answers.Clear();
}

// The list and the counter grow together under one lock, so IsRequestDue cannot count an answer
// that TakeReport would not find.
void VoiceTopologyDiagnostics::AddAnswer(const RString &playerName, const RString &report) {
  std::lock_guard<std::mutex> guard(_lock);
  _answers.Add(Answer{playerName, report});
  ++_answerCount2;
}

void VoiceTopologyDiagnostics::SetOwnText(const RString &text) {
  std::lock_guard<std::mutex> guard(_lock);
  _ownText = text;
}

int32_t VoiceTopologyDiagnostics::GetDeadline() const {
  std::lock_guard<std::mutex> guard(_lock);
  return _deadline;
}

int32_t VoiceTopologyDiagnostics::GetExpectedAnswers() const {
  std::lock_guard<std::mutex> guard(_lock);
  return _answerCount1;
}

int32_t VoiceTopologyDiagnostics::GetReceivedAnswers() const {
  std::lock_guard<std::mutex> guard(_lock);
  return _answerCount2;
}

int VoiceTopologyDiagnostics::GetAnswerCount() const {
  std::lock_guard<std::mutex> guard(_lock);
  return _answers.Size();
}

bool VoiceTopologyDiagnostics::IsRequestDue(int32_t now) const {
  std::lock_guard<std::mutex> guard(_lock);
  // The NoRequest test must come first: a closed request has deadline -1 and both counters 0,
  // which would otherwise look overdue and complete. The deadline itself still counts as waiting:
  // with 5000, the request is not due at 5000 but is at 5001. With 3 expected answers, the third
  // makes it due before that.
  return _deadline != NoRequest && (_deadline < now || _answerCount2 == _answerCount1);
}

void VoiceTopologyDiagnostics::CloseRequest() {
  std::lock_guard<std::mutex> guard(_lock);
  CloseRequestLocked();
}

void VoiceTopologyDiagnostics::CloseRequestLocked() {
  _deadline = NoRequest;
  _answerCount1 = _answerCount2 = 0;
  _answers.Clear();
}

namespace {
// The copy through std::string takes the length from the stream and supplies the terminating zero,
// so the stream's data need not end in one. An empty stream gives an empty string.
RString VoiceReportText(const QOStrStream &text) {
  return text.DataSize() > 0 ? RString(std::string(text.Data(), text.DataSize()).c_str()) : RString();
}
} // namespace

void VoiceTopologyDiagnostics::GetReport(RString &out, const AutoArray<NetTransport::PlayerName> &players) const {
  QOStrStream text;
  {
    // The inner block ends the lock before the text is converted and assigned, so recording
    // threads wait only for the formatting.
    std::lock_guard<std::mutex> guard(_lock);
    ReportLocked(text, players);
  }
  out = VoiceReportText(text);
}

void VoiceTopologyDiagnostics::TakeReport(RString &out, const AutoArray<NetTransport::PlayerName> &players) {
  QOStrStream text;
  {
    std::lock_guard<std::mutex> guard(_lock);
    // The report must be written first, because closing drops the answers and the reset clears the
    // problems it prints.
    ReportLocked(text, players);
    CloseRequestLocked();
    ResetLocked(false);
  }
  out = VoiceReportText(text);
}

// The caller holds the lock. A single answer is enough to switch the report from this program's
// own records to the players' reports; the two are not mixed.
void VoiceTopologyDiagnostics::ReportLocked(QOStream &text, const AutoArray<NetTransport::PlayerName> &players) const {
  if (_answers.Size() == 0) {
    for (const char *line : _records.issues)
      if (line && line[0]) {
        text.WriteText(line);
        text.Put('\n');
      }
    AppendProblemsLocked(text, players);
    if (_ownText.GetLength() > 0) {
      WriteTopologyText(text, _ownText);
      text.Put('\n');
    }
    return;
  }
  for (const Answer &answer : _answers) {
    text.WriteText("=Player=: ");
    WriteTopologyText(text, answer.playerName);
    text.Put('\n');
    // No newline is added after the report, so a report that is not empty must end with its own
    // for the next header to start on a new line. The texts built by the branch above do.
    WriteTopologyText(text, answer.report);
  }
}

void VoiceTopologyDiagnostics::AppendProblems(QOStream &out,
                                              const AutoArray<NetTransport::PlayerName> &players) const {
  std::lock_guard<std::mutex> guard(_lock);
  AppendProblemsLocked(out, players);
}

void VoiceTopologyDiagnostics::AppendProblemsLocked(QOStream &out,
                                                    const AutoArray<NetTransport::PlayerName> &players) const {
  // Octet 0 is the lowest byte, so the address prints in the usual order: for 0x0100000A, octet 0
  // gives 10 and octet 3 gives 1.
  const auto octet = [](uint32_t ip, int i) { return int((ip >> (8 * i)) & 0xFF); };
  const VoNDiagnostics::AddressChange &ip = _records.addressChange;
  // The names are looked up while formatting; a temporary string lives until the whole statement
  // ends, so the pointers from Data() hold during FormatString.
  if (ip.senderId != VoNDiagnostics::NoPlayer)
    WriteTopologyText(out, FormatString("BAD: IPs do not match: id=%s, recv=%d.%d.%d.%d:%d, tgt=%d.%d.%d.%d:%d\n",
                                        NetTransport::FindPlayerName(players, ip.senderId).Data(), octet(ip.newIp, 0),
                                        octet(ip.newIp, 1), octet(ip.newIp, 2), octet(ip.newIp, 3), int(ip.newPort),
                                        octet(ip.oldIp, 0), octet(ip.oldIp, 1), octet(ip.oldIp, 2),
                                        octet(ip.oldIp, 3), int(ip.oldPort)));
  const VoNDiagnostics::Relay &relay = _records.relay;
  if (relay.senderId != VoNDiagnostics::NoPlayer)
    WriteTopologyText(out, FormatString("BAD: Retranslate request (from: %s to: %s) is out of my peerToPeer set!\n",
                                        NetTransport::FindPlayerName(players, relay.senderId).Data(),
                                        NetTransport::FindPlayerName(players, relay.targetId).Data()));
  const VoNDiagnostics::EmptyRelay &empty = _records.emptyRelay;
  // This record has its own flag, because its ids start at 0 and do not show whether anything was
  // recorded.
  if (empty.set)
    WriteTopologyText(out, FormatString("BAD: Empty voice (from: %s to: %s)\n",
                                        NetTransport::FindPlayerName(players, empty.senderId).Data(),
                                        NetTransport::FindPlayerName(players, empty.targetId).Data()));
}

// The local static is initialised once even when several threads make the first call together.
VoiceTopologyDiagnostics &GVoiceTopologyDiagnostics() {
  static NeverDestroyed<VoiceTopologyDiagnostics> store;
  return store.object;
}

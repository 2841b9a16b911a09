#include "lib/Ui/sessionBrowser.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "El/Evaluator/coreUnicode.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/mbcs.hpp"
#include "lib/Network/networkManagerInterface.hpp"
#include "lib/Ui/listBoxContainer.hpp"

SessionPingClass ClassifySessionPing(int32_t ping) {
  if (ping < 0 || ping == 2147483647) return SessionPingClass::Unknown;
  if (ping < 100) return SessionPingClass::Good;
  if (ping < 300) return SessionPingClass::Poor;
  return SessionPingClass::Bad;
}

RString SessionPingText(int32_t ping) {
  if (ClassifySessionPing(ping) == SessionPingClass::Unknown) return RString("?");
  return RString(std::to_string(ping).c_str());
}

RString SessionPlayersText(const SessionInfo &session) {
  std::string text = std::to_string(session._numPlayers);
  if (session._maxPlayers != 0) text += "/" + std::to_string(session._maxPlayers);
  return RString(text.c_str());
}

RString SessionPlatformText(const SessionInfo &session) {
  const char *platform = session._platform.Data() ? session._platform.Data() : "";
  std::string text;
  if (stricmp(platform, "L") == 0)
    text = "Linux";
  else if (stricmp(platform, "W") == 0)
    text = "Windows";
  else if (stricmp(platform, "X") == 0)
    text = "Xbox";
  if (session._dedicated) text += " DS";
  return RString(text.c_str());
}

const char *SessionGameStateName(int32_t gameState) {
  switch (gameState) {
  case 1: return "STR_SESSION_CREATE";
  case 2: return "STR_SESSION_EDIT";
  case 3: return "STR_SESSION_WAIT";
  case 4:
  case 5: return "STR_SESSION_SETUP";
  case 6: return "STR_SESSION_BRIEFING";
  case 7: return "STR_SESSION_PLAY";
  case 8:
  case 9: return "STR_SESSION_DEBRIEFING";
  default: return nullptr;
  }
}

float SessionRowAlpha(float alpha, int32_t lastTime, uint32_t now) {
  if (lastTime == -1) return alpha;
  const float age = float(now - static_cast<uint32_t>(lastTime)) * 0.001f;
  if (age > 10.0f) return (15.0f - age) * alpha * 0.2f;
  return alpha;
}

namespace {

// The UTF-8 texts as UTF-16 compared unit by unit after lower-casing.
int CompareSessionTextsNoCase(const RString &a, const RString &b) {
  const std::u16string wa = CoreUnicode::Utf8ToUtf16(a.Data() ? a.Data() : "");
  const std::u16string wb = CoreUnicode::Utf8ToUtf16(b.Data() ? b.Data() : "");
  const size_t common = std::min(wa.size(), wb.size());
  for (size_t i = 0; i < common; ++i) {
    const char16_t ca = CoreUnicode::ToLower(wa[i]), cb = CoreUnicode::ToLower(wb[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (wa.size() == wb.size()) return 0;
  return wa.size() < wb.size() ? -1 : 1;
}

int CompareSessionNumbers(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The sessions and the column of the sort running on this thread (the
// array sort takes a plain comparison function).
struct SessionSortContext {
  const AutoArray<SessionInfo> *sessions = nullptr;
  int32_t column = 0;
  bool ascending = true;
};
thread_local SessionSortContext SessionSortNow;

int CompareSessionOrderEntries(const int32_t &a, const int32_t &b) {
  const AutoArray<SessionInfo> &sessions = *SessionSortNow.sessions;
  return CompareSessions(sessions[a], sessions[b], SessionSortNow.column, SessionSortNow.ascending);
}

} // namespace

int CompareSessions(const SessionInfo &a, const SessionInfo &b, int32_t column, bool ascending) {
  const bool badA = HasSessionVersionProblem(a), badB = HasSessionVersionProblem(b);
  if (badA != badB) return badA ? 1 : -1;
  int result = 0;
  switch (column) {
  case 0: result = CompareSessionTextsNoCase(a._name, b._name); break;
  case 1: result = stricmp(a._gameType.Data() ? a._gameType.Data() : "", b._gameType.Data() ? b._gameType.Data() : ""); break;
  case 2: result = CompareSessionTextsNoCase(a._mission, b._mission); break;
  case 3: result = CompareSessionNumbers(a._gameState, b._gameState); break;
  case 4: result = CompareSessionNumbers(a._numPlayers, b._numPlayers); break;
  case 5: result = CompareSessionNumbers(a._ping, b._ping); break;
  default: break;
  }
  result = result < 0 ? -1 : (result > 0 ? 1 : 0);
  return ascending ? result : -result;
}

RString SessionLanguageNames::NameOf(int32_t language) {
  if (!(language & 0x10000)) return RString();
  const int32_t code = language & 0xFFFF;
  if (IsKnownLanguageId(code)) return LanguageNameFromId(code);
  for (int i = 0; i < _reported.Size(); ++i)
    if (_reported[i] == code) return RString("English");
  _reported.Add(code);
  return LanguageNameFromId(code);
}

CSessionsContainer::CSessionsContainer() {
  _host._lastTime = -1;
  _host._numPlayers = -1;
  _host._maxPlayers = -1;
  _host._language = -1;
  _host._difficulty = -1;
}

const SessionInfo &CSessionsContainer::GetSession(int32_t row) const {
  return IsSessionRow(row) ? _sessions[_order[row]] : _host;
}

RString CSessionsContainer::GetKey(int32_t row) const {
  return IsSessionRow(row) ? _sessions[_order[row]]._address : RString();
}

SessionRowIcon CSessionsContainer::GetIcon(int32_t row) const {
  if (!IsSessionRow(row)) return SessionRowIcon::None;
  const SessionInfo &session = GetSession(row);
  if (HasSessionVersionProblem(session)) return SessionRowIcon::Version;
  return session._password ? SessionRowIcon::Password : SessionRowIcon::None;
}

RString CSessionsContainer::SelectedKey() const {
  const int32_t selected = GetCurSel();
  return selected >= 0 && selected < GetRowCount() ? GetKey(selected) : RString();
}

void CSessionsContainer::SelectKey(const RString &key) {
  const char *wanted = key.Data() ? key.Data() : "";
  for (int32_t row = 0; row < GetRowCount(); ++row) {
    const RString candidate = GetKey(row);
    if (std::strcmp(candidate.Data() ? candidate.Data() : "", wanted) == 0) {
      SetCurSel(row);
      return;
    }
  }
  SetCurSel(0);
}

void CSessionsContainer::Sort(int32_t column, bool ascending, bool keepSelection) {
  const RString key = SelectedKey();
  const SessionSortContext previous = SessionSortNow;
  SessionSortNow = SessionSortContext{&_sessions, column, ascending};
  QSort(_order.Data(), _order.Size(), &CompareSessionOrderEntries);
  SessionSortNow = previous;
  if (keepSelection) SelectKey(key);
}

void CSessionsContainer::Refresh(INetworkManager &network) {
  const RString key = SelectedKey();
  _sessions.Clear();
  network.UpdateSessions(_sessions);
  _order.Resize(_sessions.Size());
  for (int32_t i = 0; i < _sessions.Size(); ++i) _order[i] = i;
  SelectKey(key);
}

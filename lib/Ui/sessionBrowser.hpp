#pragma once
// The rows of the session browser's list: the sessions the network manager
// found, in a display order, followed by one fixed host row that stands for
// hosting a new session. The ordering by a column, the ping classes, the
// game state names and the fading of sessions no longer heard of.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/sessionEnum.hpp"

class INetworkManager;

// The class of a session's ping: unknown (negative or 2147483647), good
// (below 100 ms), poor (100 to 299 ms) or bad (300 ms and more).
enum class SessionPingClass : int32_t { Unknown, Good, Poor, Bad };
SessionPingClass ClassifySessionPing(int32_t ping);

// The ping as the list and the panel show it: "?" when unknown, else the
// milliseconds.
RString SessionPingText(int32_t ping);
// The players: "now/most" when a maximum is known, else "now".
RString SessionPlayersText(const SessionInfo &session);
// The host's platform ("Linux", "Windows" or "Xbox" for "L", "W", "X" in
// any ASCII case, else empty), " DS" appended for a dedicated host.
RString SessionPlatformText(const SessionInfo &session);

// The localized string id of a host's server state; null for a state
// without a name.
const char *SessionGameStateName(int32_t gameState);

// Whether the session's version or mods keep it from being joined.
inline bool HasSessionVersionProblem(const SessionInfo &session) {
  return session._badActualVersion || session._badRequiredVersion || session._badMod;
}

// The alpha a row is drawn with: a session last heard of more than 10 s
// before now fades to nothing by 15 s; past that the factor is negative
// (the caller's colour clamps it). The age is the tick difference taken as
// an unsigned 32-bit number, so a wrapped tick count still gives it; -1
// never fades.
float SessionRowAlpha(float alpha, int32_t lastTime, uint32_t now);

// The order of two sessions for a column (0 name, 1 game type, 2 mission,
// 3 state, 4 players, 5 ping): a session with a version problem comes
// after one without in either direction; then the column's order, reversed
// when descending. Names and missions compare as UTF-8 without case
// (invalid or cut-off sequences become one replacement character each and
// the comparison never reads past the text's end), game types without
// ASCII case, the others as numbers.
int CompareSessions(const SessionInfo &a, const SessionInfo &b, int32_t column, bool ascending);

// The language names of the hosts' language fields for one browser: bit
// 16 set makes the low 16 bits a language code, else the text is empty.
// An unknown code gives "English" and is reported once per browser, not on
// every refill of the panel (a host could otherwise flood the log).
class SessionLanguageNames {
public:
  RString NameOf(int32_t language);

private:
  AutoArray<int32_t> _reported;
};

// The icon a row shows.
enum class SessionRowIcon : int32_t { None, Password, Version };

// The rows of a session list. Row i below the order's length shows the
// session at index i of the order; the row after them is the host row.
// The selection belongs to the list that implements GetCurSel/SetCurSel.
class CSessionsContainer {
public:
  static constexpr int32_t ColumnCount = 6;
  CSessionsContainer();
  virtual ~CSessionsContainer() = default;
  // The selected row, -1 for none.
  virtual int32_t GetCurSel() const = 0;
  // Selects the row; the list's selection event runs.
  virtual void SetCurSel(int32_t row) = 0;

  // The sessions' rows plus the host row.
  int32_t GetRowCount() const { return _order.Size() + 1; }
  // The session of a row below the order's length, else the host row.
  const SessionInfo &GetSession(int32_t row) const;
  bool IsSessionRow(int32_t row) const { return row >= 0 && row < _order.Size(); }
  // The session's address for a session row; empty for the host row and
  // beyond.
  RString GetKey(int32_t row) const;
  // The version icon for a session with a version problem, else the
  // password icon for a passworded one; none for the host row.
  SessionRowIcon GetIcon(int32_t row) const;
  // Reorders the rows by the column (CompareSessions). With keepSelection
  // the row of the session selected before is selected again wherever it
  // moved (without a selection: the host row), row 0 when it is gone.
  void Sort(int32_t column, bool ascending, bool keepSelection);
  // The network manager's answer replaces the sessions, in the answer's
  // order (no sort is applied); the session selected before stays
  // selected, else row 0. The selection is always set, so the list's
  // selection event runs on every refresh.
  void Refresh(INetworkManager &network);

  // The host row's name, localized ("STR_HOST_SESSION").
  void SetHostName(const RString &name) { _host._name = name; }
  const AutoArray<SessionInfo> &GetSessions() const { return _sessions; }

private:
  // The key of the selected row; empty without a selection in the rows.
  RString SelectedKey() const;
  // Selects the first row whose key equals the key (byte for byte; the
  // host row's is empty), else row 0.
  void SelectKey(const RString &key);

  SessionInfo _host;
  AutoArray<SessionInfo> _sessions;
  AutoArray<int32_t> _order;
};

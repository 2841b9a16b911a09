#pragma once
// The session browser: the rows of its list (the sessions the network
// manager found, in a display order, followed by one fixed host row that
// stands for hosting a new session), the ordering by a column, the ping
// classes, the game state names and the fading of sessions no longer heard
// of; the list control C2DSessions that draws the rows in six columns; and
// the display DisplayMultiplayer ("RscDisplayMultiplayer") with its details
// panel, filter summary, sort indicators, port label and search progress.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Network/sessionEnum.hpp"
#include "lib/Ui/listBox.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/sessionFilter.hpp"
#include "lib/Ui/uiDisplays.hpp"

class INetworkManager;
class ParamEntry;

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

// The localized name of the host's state; empty for a state without one
// and for a session of a bad actual or required version.
RString SessionStateText(const SessionInfo &session);
// "STR_TIME_LEFT" as the format of the minutes left when the session has a
// mission and at least a minute left; else empty.
RString SessionTimeLeftText(const SessionInfo &session);
// The name of the difficulty level as the player is shown it; empty out of
// range.
RString SessionDifficultyName(int32_t difficulty);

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

// The text of the key ("shortcut", "name") of the game type's class in
// "CfgMPGameTypes", of the class "Unknown" when the type has none; empty
// for an empty type.
RString SessionGameTypeText(const RString &gameType, const char *key);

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
  // Reorders the rows by the column (CompareSessions); sessions equal in
  // it keep the answer's order. With keepSelection
  // the row of the session selected before is selected again wherever it
  // moved (without a selection: the host row), row 0 when it is gone.
  void Sort(int32_t column, bool ascending, bool keepSelection);
  // The network manager's answer replaces the sessions; the rows show
  // those that pass the filter (every one without a filter), in the
  // answer's order (no sort is applied); the session selected before
  // stays selected, else row 0. The selection is always set, so the list's
  // selection event runs on every refresh.
  void Refresh(INetworkManager &network, const SessionFilter *filter = nullptr);

  // The host row's name, localized ("STR_HOST_SESSION").
  void SetHostName(const RString &name) { _host._name = name; }
  const AutoArray<SessionInfo> &GetSessions() const { return _sessions; }

  // The icons "password", "version" and "none" and the ping colours
  // "colorPingUnknown", "colorPingGood", "colorPingPoor", "colorPingBad"
  // of the list's resource class; missing keys leave no icon and opaque
  // white.
  void LoadRowResources(const ParamEntry &cls);
  // The texture of the row's icon (GetIcon); null when it is not loaded.
  Texture *GetIconTexture(int32_t row) const;
  // The colour of the ping's class.
  PackedColor GetPingColor(int32_t ping) const;

private:
  // The key of the selected row; empty without a selection in the rows.
  RString SelectedKey() const;
  // Selects the first row whose key equals the key (byte for byte; the
  // host row's is empty), else row 0.
  void SelectKey(const RString &key);

  SessionInfo _host;
  AutoArray<SessionInfo> _sessions;
  AutoArray<int32_t> _order;
  Ref<Texture> _iconPassword, _iconVersion, _iconNone;
  PackedColor _pingColors[4] = {PackedColor(0xFFFFFFFFu), PackedColor(0xFFFFFFFFu), PackedColor(0xFFFFFFFFu),
                                PackedColor(0xFFFFFFFFu)};
};

// The session list (type 5): its items are the container's rows (the
// text of a row is its key), its selection is the container's. A row
// shows its icon at the left edge, then six cells whose widths are the
// "columns" fractions of the rest of the row: name, game type shortcut,
// mission, state, players and ping.
class C2DSessions : public CListBox, public CSessionsContainer {
public:
  // The list's keys, "star", "columns" (at most six numbers, the rest 0),
  // the rows' icons and ping colours; the host row is "STR_HOST_SESSION".
  C2DSessions(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~C2DSessions() override;
  // The session list of a display's resource: made for the list type (5);
  // another type is reported ("Unsupported control type") and gives null.
  static C2DSessions *CreateOfType(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls);

  int GetSize() const override { return GetRowCount(); }
  RString GetText(int index) const override { return GetKey(index); }
  int32_t GetCurSel() const override { return CListBox::GetCurSel(); }
  using CListBox::SetCurSel;
  // Sets the list's selection with its event.
  void SetCurSel(int32_t row) override { CListBox::SetCurSel(row, true); }

  // The row faded by its age, the selection bar, the icon and the cells.
  void DrawItem(UIViewport *viewport, float alpha, int row, bool selected, float top, const Rect &rect) override;

  float GetColumnWidth(int32_t column) const { return column >= 0 && column < ColumnCount ? _columns[column] : 0; }
  Texture *GetStar() const { return _star.GetRef(); }

private:
  // The text in the cell from x, w wide (less the margin), in the colour.
  void DrawCell(UIViewport *viewport, const RString &text, PackedColor color, float x, float w, float top,
                const Rect &rect);

  Ref<Texture> _star;
  float _columns[ColumnCount] = {};
};

// The session browser ("RscDisplayMultiplayer"): the session list 102, the
// details panel of the selected session, the filter summary, the sort
// indicators over the columns, the port button 108, the source button 122
// and the search progress bar 121. Every frame it refreshes the rows from
// the network manager and refills the panel.
class DisplayMultiplayer : public Display {
public:
  static constexpr const char *Resource = "RscDisplayMultiplayer";
  enum : int32_t {
    IdcTitle = 101,
    IdcList = 102,
    IdcAddress = 103,
    IdcHost = 104,
    IdcJoin = 105,
    IdcAnimation = 106,
    IdcPort = 108,
    IdcHidden = 110,
    IdcProgress = 121,
    IdcSource = 122,
    IdcRefresh = 123,
    IdcFilter = 124,
    IdcIcon = 143,
  };
  // The idds of the children the browser reacts to.
  enum : int32_t {
    IddMissionChoice = 17,
    IddServerLobby = 18,
    IddAddress = 19,
    IddPassword = 64,
    IddPort = 69,
    IddFilter = 71,
    IddHostSettings = 132,
  };
  // The column buttons and the sort indicators of columns 0 to 5.
  static constexpr int32_t SortButtons[CSessionsContainer::ColumnCount] = {112, 141, 114, 116, 118, 120};
  static constexpr int32_t SortIcons[CSessionsContainer::ColumnCount] = {111, 140, 113, 115, 117, 119};
  // The kind of session the browser joins and hosts.
  static constexpr int32_t SessionKind = 2;

  // Loads the resource, then the browsing source and the filter of the
  // player's profile and the resource's pictures and colours; sorts by
  // ping ascending; searches the local network on the default port (a
  // stored remote source is shown as the local network) and fills the
  // rows, the panel, the source controls, the progress, the sort
  // indicators and the filter summary.
  explicit DisplayMultiplayer(ControlsContainer *parent);
  ~DisplayMultiplayer() override;

  // List 102 of type 5 becomes the session list; of another type it is
  // reported ("Unsupported control type") and not made.
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // 1 and 105 join the selected session (asking a passworded one's
  // password first), 2 ends (after the closing animation of 106 when it
  // is animated), 103 the address display, 104 the host settings, 108 the
  // port display, the column buttons sort, 122 returns to the local
  // network, 123 does nothing, 124 the filter display.
  void OnButtonClicked(int32_t idc) override;
  // A closed lobby (17, 18) ends the session whatever its exit code; OK of
  // the address (19), password (64), port (69), filter (71) and host
  // settings (132) displays takes their values. The child is let go in
  // every case.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  // The rows, the panel, then the display's step.
  void OnSimulate(EntityAI *vehicle) override;
  void OnLBSelChanged(IControl *control, int32_t row) override;
  // A session row joins (105); the host row, or any row without the list,
  // hosts (104).
  void OnLBDblClick(int32_t idc, int32_t row) override;
  // The closing animation of 106 ends the display with the pending exit
  // code.
  void OnCtrlClosed(int32_t idc) override;

  // The rows from the network manager: the sessions that pass the filter,
  // sorted by the sort column and direction, the selected session kept.
  void UpdateSessions();
  // The details panel from the selected row.
  void UpdateSessionInfo();
  void UpdateFilterInfo();
  void UpdateSortIcons();
  // Stores the port of the current target and relabels button 108.
  void SetPort(int32_t port);
  int32_t GetPort() const { return _remoteAddress.IsEmpty() ? _localPort : _remotePort; }
  // Bar 121 at the value, clamped to its range.
  void SetProgress(float value);
  // Switches to the address (empty: the local network) and port: the
  // port, the browsing source, the title ("STR_MULTI_TITLE_LAN" with the
  // port, "STR_MULTI_TITLE_REMOTE" with the address and port) and a new
  // search. A search that cannot start is reported ("Network") and the
  // browser stays.
  void SetServerAddress(const RString &address, int32_t port);
  // Stores the source in the profile, hides 110, 121, 123 and 124, shows
  // 108, and labels 122 "STR_SESSIONS_SOURCE" with "STR_MULTI_LAN" or the
  // remote address.
  void SetBrowsingSource(BrowsingSource source);
  // The browsing source ("browsingSource", the local network when
  // missing) and the class "Filter" of the player's profile; nothing
  // without a profile.
  void LoadSettings();
  // The browsing source and the filter into the player's profile (archive
  // version 2); nothing without a player, or when the profile exists but
  // does not read.
  void SaveSettings();
  // Asks for a session with the settings; the server lobby follows when
  // the manager then has a server. The campaign flag asks for nothing
  // else.
  virtual void HostSession(int32_t kind, const RString &name, const RString &password, int32_t maxPlayers, bool lan,
                           int32_t port, bool campaign);

  CSessionsContainer *GetSessionList() const { return _sessionList; }
  const SessionFilter &GetFilter() const { return _filter; }
  BrowsingSource GetBrowsingSource() const { return _browsingSource; }
  const RString &GetRemoteAddress() const { return _remoteAddress; }
  int32_t GetLocalPort() const { return _localPort; }
  int32_t GetRemotePort() const { return _remotePort; }
  int32_t GetPendingExit() const { return _pendingExit; }
  int32_t GetSortColumn() const { return _sortColumn; }
  bool IsSortAscending() const { return _sortAscending; }
  bool IsUserSelected() const { return _userSelected; }

protected:
  // Takes the host settings' values, lets the child go and hosts with the
  // campaign flag.
  void HostFromSettings(int32_t idd, int32_t exitCode, bool campaign);

private:
  // The selected session; null for the host row or without the list.
  const SessionInfo *SelectedSession() const;
  void Join();
  void Sort(int32_t column);
  void SetPicture(int32_t idc, Texture *texture);

  RString _remoteAddress;
  int32_t _localPort, _remotePort;
  int32_t _pendingExit = -1;
  CSessionsContainer *_sessionList = nullptr;
  BrowsingSource _browsingSource = BSLAN;
  int32_t _sortColumn = 5;
  bool _sortAscending = true;
  bool _userSelected = false;
  Ref<Texture> _sortUp, _sortDown;
  SessionFilter _filter;
  Ref<Texture> _showPassworded, _hidePassworded, _showBattlEye, _showNoBattlEye, _hideBattlEye, _showFull, _hideFull;
  PackedColor _colorPingUnknown{0xFFFFFFFFu}, _colorPingGood{0xFFFFFFFFu}, _colorPingPoor{0xFFFFFFFFu},
      _colorPingBad{0xFFFFFFFFu}, _colorVersionGood{0xFFFFFFFFu}, _colorVersionBad{0xFFFFFFFFu};
  SessionLanguageNames _languages;
};

// A decimal port as typed into an edit: blanks around it allowed; any
// other text, or a number outside 1 .. 65535, gives the fallback.
int32_t ParseSessionPort(const RString &text, int32_t fallback);

// The session browser opened to host a campaign: the host settings open
// at once; their OK hosts (for a campaign), and every other child's
// closing ends the browser with the child's exit code.
class DisplayMultiplayerCampaign : public DisplayMultiplayer {
public:
  explicit DisplayMultiplayerCampaign(ControlsContainer *parent);
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
};

/*
 * Shows the network's game sessions in a sortable, filterable list and lets the player join one or
 * host a new one. On each simulation step the display has the container fetch the sessions, build
 * a row order of indexes from those that pass the filter, sort that order and fill the detail
 * fields from the selected row. Rows reach session data through the order array, and a selection
 * survives a refill by its address, not by its row number. Child dialogs hand back addresses,
 * ports, passwords and filters in OnChildDestroyed, which restarts the search, connects or hosts.
 * Browsing source and filter are kept in the user profile.
 */
#include "lib/Ui/sessionBrowser.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "El/Evaluator/coreUnicode.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/Engine/mbcs.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkManagerInterface.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/displayClient.hpp"
#include "lib/Ui/displayServer.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/multiplayerSetup.hpp"
#include "lib/Ui/scrollBar.hpp"
#include "lib/Ui/sessionDisplays.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/World/glob.hpp"

// Negative values and the largest int32 both stand for no measured ping. The bounds are half open:
// 99 is Good, 100 and 299 are Poor, 300 is Bad.
SessionPingClass ClassifySessionPing(int32_t ping) {
  if (ping < 0 || ping == 2147483647) return SessionPingClass::Unknown;
  if (ping < 100) return SessionPingClass::Good;
  if (ping < 300) return SessionPingClass::Poor;
  return SessionPingClass::Bad;
}

// Uses the same classification as the colours, so a "?" and the Unknown colour go together.
RString SessionPingText(int32_t ping) {
  if (ClassifySessionPing(ping) == SessionPingClass::Unknown) return RString("?");
  return RString(std::to_string(ping).c_str());
}

// A maximum of 0 is left out of the text: 5 players with a maximum of 16 give "5/16", with a
// maximum of 0 just "5".
RString SessionPlayersText(const SessionInfo &session) {
  std::string text = std::to_string(session._numPlayers);
  if (session._maxPlayers != 0) text += "/" + std::to_string(session._maxPlayers);
  return RString(text.c_str());
}

// The platform code is compared without case and a null string counts as empty. A dedicated
// session with code "L" gives "Linux DS".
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

// Returns a string table name, not display text. States outside 1 to 9 give nullptr, which
// SessionStateText turns into an empty text.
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

// Fades a row whose session has not been heard from lately. Up to 10 seconds the alpha is
// untouched; after that it falls linearly from the full value, so 12.5 seconds give (15 - 12.5) *
// 0.2 = half the alpha.
float SessionRowAlpha(float alpha, int32_t lastTime, uint32_t now) {
  // -1 marks an entry without a time, such as the host row, which therefore doesn't fade.
  if (lastTime == -1) return alpha;
  // The subtraction is done on unsigned milliseconds, so the age stays right when the tick counter
  // wraps around between the two times.
  const float age = float(now - static_cast<uint32_t>(lastTime)) * 0.001f;
  if (age > 10.0f) return (15.0f - age) * alpha * 0.2f;
  return alpha;
}

namespace {

// The UTF-8 text as UTF-16, every unit lower-cased: two such keys compare
// unit by unit (then by length) as the texts compare without case.
std::u16string FoldSessionText(const RString &text) {
  std::u16string folded = CoreUnicode::Utf8ToUtf16(text.Data() ? text.Data() : "");
  for (char16_t &unit : folded) unit = CoreUnicode::ToLower(unit);
  return folded;
}

// Reduces a comparison result of any size to -1, 0 or 1, so that callers can negate it for a
// descending order without overflow.
int CompareSessionSign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int CompareSessionTextsNoCase(const RString &a, const RString &b) {
  return CompareSessionSign(FoldSessionText(a).compare(FoldSessionText(b)));
}

// Compares instead of subtracting, because the difference of two int32 values can overflow and
// flip the sign.
int CompareSessionNumbers(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The sessions and the column of the sort running on this thread (the
// array sort takes a plain comparison function). For the text columns the
// folded texts are made once per sort, not at every comparison.
struct SessionSortContext {
  // Borrowed from the container for the length of one sort; the entries being sorted are indexes
  // into this array.
  const AutoArray<SessionInfo> *sessions = nullptr;
  // At most one of the three key tables is set, chosen by the column. Each table is indexed by
  // session index, not by row, so it stays valid while the order array is being rearranged.
  const std::vector<std::u16string> *folded = nullptr;
  // For the number columns: the whole order of a session in one number
  // (version problem, then the value in the sort's direction).
  const std::vector<int64_t> *numbers = nullptr;
  // For the game type: the ASCII-folded bytes with the top bit flipped and
  // a flipped terminator appended, which compare byte-wise as stricmp
  // compares the texts (signed characters, the end as 0).
  const std::vector<std::string> *bytes = nullptr;
  int32_t column = 0;
  bool ascending = true;
};

// The number column's value of the session in the sort's direction, after
// every session without a version problem when it has one.
int64_t SessionSortNumber(const SessionInfo &session, int32_t column, bool ascending) {
  // Any column other than 3 and 4 reads the ping; Sort calls this just for columns 3 to 5.
  const int32_t value = column == 3 ? session._gameState : column == 4 ? session._numPlayers : session._ping;
  const int64_t directed = ascending ? int64_t(value) : -int64_t(value);
  // 2^40 is larger than any int32 magnitude, so the version group dominates in both directions.
  // Descending, a ping of 50 becomes -50, while the same ping with a version problem becomes
  // 1099511627776 - 50 and still sorts last. Widening before the negation also keeps the smallest
  // int32 from overflowing.
  return (HasSessionVersionProblem(session) ? int64_t(1) << 40 : 0) + directed;
}
// Filled by CSessionsContainer::Sort just before the quicksort and put back right after it. Its
// pointers refer to locals of that call, so nothing may read them outside a running sort.
thread_local SessionSortContext SessionSortNow;

// CompareSessions; sessions that compare equal are ordered by their index,
// so that no two entries are equal: the quicksort then splits columns with
// few distinct values (game types, states) evenly instead of peeling one
// entry off a run of equal ones at a time.
int CompareSessionOrderEntries(const int32_t &a, const int32_t &b) {
  // The two arguments are session indexes taken from the order array, not rows.
  const AutoArray<SessionInfo> &sessions = *SessionSortNow.sessions;
  int result;
  // The number keys already hold the version group and the direction, so neither may be applied
  // again here.
  if (const std::vector<int64_t> *numbers = SessionSortNow.numbers) {
    const int64_t na = (*numbers)[size_t(a)], nb = (*numbers)[size_t(b)];
    result = na < nb ? -1 : (na > nb ? 1 : 0);
  } else if (SessionSortNow.folded || SessionSortNow.bytes) {
    // The text keys hold neither the version group nor the direction, so both are worked out here.
    // The group is decided first and isn't reversed, which keeps problem sessions at the end of a
    // descending list too.
    const bool badA = HasSessionVersionProblem(sessions[a]), badB = HasSessionVersionProblem(sessions[b]);
    if (badA != badB) {
      result = badA ? 1 : -1;
    } else {
      result = SessionSortNow.folded
                   ? CompareSessionSign((*SessionSortNow.folded)[size_t(a)].compare((*SessionSortNow.folded)[size_t(b)]))
                   : CompareSessionSign((*SessionSortNow.bytes)[size_t(a)].compare((*SessionSortNow.bytes)[size_t(b)]));
      if (!SessionSortNow.ascending) result = -result;
    }
  } else {
    // Reached when no key table was built, as for a column outside 0 to 5; CompareSessions then
    // separates only by version problem.
    result = CompareSessions(sessions[a], sessions[b], SessionSortNow.column, SessionSortNow.ascending);
  }
  // The index tie-break ignores the direction: equal sessions keep ascending index order in an
  // ascending and in a descending sort alike.
  return result != 0 ? result : CompareSessionNumbers(a, b);
}

} // namespace

// The order of two sessions without prepared keys. It must rank sessions just as the key tables in
// Sort do; a change to one column's rule has to be made in both places.
int CompareSessions(const SessionInfo &a, const SessionInfo &b, int32_t column, bool ascending) {
  const bool badA = HasSessionVersionProblem(a), badB = HasSessionVersionProblem(b);
  // Returns before the direction is applied, so a session with a version problem comes last
  // whether the sort is ascending or descending.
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
  // stricmp may return any magnitude, so the result is normalised before it is negated.
  result = result < 0 ? -1 : (result > 0 ? 1 : 0);
  return ascending ? result : -result;
}

// The language value carries a presence flag in bit 16 and the language id in the low 16 bits:
// 0x10409 is id 0x409, while 0x409 alone gives an empty text.
RString SessionLanguageNames::NameOf(int32_t language) {
  if (!(language & 0x10000)) return RString();
  const int32_t code = language & 0xFFFF;
  if (IsKnownLanguageId(code)) return LanguageNameFromId(code);
  // The detail fields ask for the name on every simulation step. An unknown id goes through
  // LanguageNameFromId once and is remembered; later requests for it are answered here with
  // "English".
  for (int i = 0; i < _reported.Size(); ++i)
    if (_reported[i] == code) return RString("English");
  _reported.Add(code);
  return LanguageNameFromId(code);
}

// The host entry stands behind rows that are not sessions. -1 marks its values as not given, and
// for _lastTime it also keeps SessionRowAlpha from fading the row.
CSessionsContainer::CSessionsContainer() {
  _host._lastTime = -1;
  _host._numPlayers = -1;
  _host._maxPlayers = -1;
  _host._language = -1;
  _host._difficulty = -1;
}

// Goes from row to session through the order array. The reference points into storage that Refresh
// empties and refills, so it must not be kept across a Refresh.
const SessionInfo &CSessionsContainer::GetSession(int32_t row) const {
  return IsSessionRow(row) ? _sessions[_order[row]] : _host;
}

// The address serves as the key because row numbers and session indexes change between refreshes.
// A row that is not a session has an empty key.
RString CSessionsContainer::GetKey(int32_t row) const {
  return IsSessionRow(row) ? _sessions[_order[row]]._address : RString();
}

// A version problem takes precedence: a session that is both passworded and of the wrong version
// shows the version icon.
SessionRowIcon CSessionsContainer::GetIcon(int32_t row) const {
  if (!IsSessionRow(row)) return SessionRowIcon::None;
  const SessionInfo &session = GetSession(row);
  if (HasSessionVersionProblem(session)) return SessionRowIcon::Version;
  return session._password ? SessionRowIcon::Password : SessionRowIcon::None;
}

// An empty result can mean no valid selection or a selected host row; Refresh tells the two apart
// by testing the selection itself.
RString CSessionsContainer::SelectedKey() const {
  const int32_t selected = GetCurSel();
  return selected >= 0 && selected < GetRowCount() ? GetKey(selected) : RString();
}

// Selects the first row with this address and falls back to row 0 when the session has gone or was
// filtered out. The host row is compared by the host entry's own address.
void CSessionsContainer::SelectKey(const RString &key) {
  const char *wanted = key.Data() ? key.Data() : "";
  for (int32_t row = 0; row < GetRowCount(); ++row) {
    const RString &candidate = IsSessionRow(row) ? _sessions[_order[row]]._address : _host._address;
    if (std::strcmp(candidate.Data() ? candidate.Data() : "", wanted) == 0) {
      SetCurSel(row);
      return;
    }
  }
  SetCurSel(0);
}

// Sorts the order array and leaves the sessions where they are. Keys are built for every session,
// even those the filter dropped, so that a session index can be used directly as the key index.
void CSessionsContainer::Sort(int32_t column, bool ascending, bool keepSelection) {
  // Taken before the sort, because afterwards the selected row number refers to whatever session
  // has moved there.
  const RString key = SelectedKey();
  // Saved and restored so that a sort started while another is running on this thread leaves the
  // outer one's context intact.
  const SessionSortContext previous = SessionSortNow;
  std::vector<std::u16string> folded;
  if (column == 0 || column == 2) {
    folded.reserve(size_t(_sessions.Size()));
    for (int32_t i = 0; i < _sessions.Size(); ++i)
      folded.push_back(FoldSessionText(column == 0 ? _sessions[i]._name : _sessions[i]._mission));
  }
  std::vector<int64_t> numbers;
  if (column >= 3 && column <= 5) {
    numbers.reserve(size_t(_sessions.Size()));
    for (int32_t i = 0; i < _sessions.Size(); ++i) numbers.push_back(SessionSortNumber(_sessions[i], column, ascending));
  }
  std::vector<std::string> bytes;
  if (column == 1) {
    bytes.reserve(size_t(_sessions.Size()));
    for (int32_t i = 0; i < _sessions.Size(); ++i) {
      // The key that compares like stricmp: "a" becomes E1 80, "ab" becomes E1 E2 80 and "a"
      // followed by byte E9 becomes E1 69 80. Compared as unsigned bytes the order is "a\xE9",
      // "a", "ab", because 69 < 80 < E2.
      std::string key = _sessions[i]._gameType.Data() ? _sessions[i]._gameType.Data() : "";
      for (char &c : key) c = char(uint8_t(AsciiLower(c)) ^ 0x80u);
      key.push_back(char(0x80));
      bytes.push_back(std::move(key));
    }
  }
  // An empty table is passed as null, since the comparison picks its branch by which pointer is
  // set. With no sessions all three are null and there is nothing to compare.
  SessionSortNow = SessionSortContext{&_sessions, folded.empty() ? nullptr : &folded,
                                      numbers.empty() ? nullptr : &numbers, bytes.empty() ? nullptr : &bytes,
                                      column, ascending};
  QSort(_order.Data(), _order.Size(), &CompareSessionOrderEntries);
  SessionSortNow = previous;
  // Without this step the selected row number stays put and the highlight passes to the session
  // now in that row.
  if (keepSelection) SelectKey(key);
}

// Refills the sessions and rebuilds the order with those the filter accepts; a null filter accepts
// all. The new order is simply ascending by index, so a caller that wants sorted rows has to call
// Sort afterwards.
void CSessionsContainer::Refresh(INetworkManager &network, const SessionFilter *filter) {
  // Selection and key are read first: GetKey goes through the order array and the sessions, both
  // of which are emptied below.
  const int32_t selected = GetCurSel();
  const bool remembered = selected >= 0 && selected < GetRowCount();
  const RString key = remembered ? GetKey(selected) : RString();
  // Emptied, not freed: the answer is refilled every frame into the same
  // storage.
  _sessions.Resize(0);
  network.UpdateSessions(_sessions);
  // The old indexes refer to the previous fill, so the order is rebuilt from nothing after the
  // network has answered.
  _order.Resize(0);
  for (int32_t i = 0; i < _sessions.Size(); ++i)
    if (!filter || filter->Matches(_sessions[i])) _order.Add(i);
  // Without a selection there is no key to look for: row 0 (the host row's
  // empty key would otherwise match first).
  if (remembered)
    SelectKey(key);
  else
    SetCurSel(0);
}

// Looks the type up as a class under CfgMPGameTypes and reads the entry named by key: the list
// uses "shortcut", the detail field "name".
RString SessionGameTypeText(const RString &gameType, const char *key) {
  // Checked before the lookup so that a session without a type shows nothing rather than the text
  // of the "Unknown" class.
  if (gameType.IsEmpty()) return RString();
  ParamEntryPtr types = Pars().FindEntry("CfgMPGameTypes");
  if (!types || !types->IsClass()) return RString();
  ParamEntryPtr type = types->FindEntry(gameType.Data());
  // Types the configuration does not know share the "Unknown" class; if that is absent as well,
  // the text is empty.
  if (!type || !type->IsClass()) type = types->FindEntry("Unknown");
  return type && type->IsClass() ? ControlReadText(*type, key) : RString();
}

namespace {

// The localized string as the format of one number.
RString BrowserFormatNumber(const char *id, double value, bool integer) {
  // With integer set the value is truncated to int32 before formatting; otherwise it is formatted
  // as a floating-point number.
  const RString format = LocalizeStringByName(id);
  const char *text = format.Data() ? format.Data() : "";
  return integer ? FormatSingleInteger(text, int32_t(value)) : FormatSingleFloat(text, value);
}

} // namespace

RString SessionStateText(const SessionInfo &session) {
  // Suppressed only for the two version flags. A session whose sole problem is _badMod still shows
  // its state.
  if (session._badActualVersion || session._badRequiredVersion) return RString();
  const char *state = SessionGameStateName(session._gameState);
  return state ? LocalizeStringByName(state) : RString();
}

// Empty when no mission is set or when the value is below 1, so a zero or negative time is never
// printed.
RString SessionTimeLeftText(const SessionInfo &session) {
  if (session._mission.IsEmpty() || session._timeLeft < 1) return RString();
  return BrowserFormatNumber("STR_TIME_LEFT", session._timeLeft, true);
}

// The name table decides which difficulties exist. The localized display name is preferred, and
// the table's own name is used where the settings array is shorter than the table.
RString SessionDifficultyName(int32_t difficulty) {
  const Config &config = Glob().config;
  if (difficulty < 0 || difficulty >= config.diffNames.RowCount()) return RString();
  if (difficulty < config.diffSettings.Size()) return LocalizeReference(config.diffSettings[difficulty].GetDisplayName().Data());
  return RString(config.diffNames.GetName(difficulty).Data());
}

// The colours are stored at the numeric value of their ping class, which is how GetPingColor finds
// them again.
void CSessionsContainer::LoadRowResources(const ParamEntry &cls) {
  _iconPassword = UiLoadClassTexture(cls, "password");
  _iconVersion = UiLoadClassTexture(cls, "version");
  _iconNone = UiLoadClassTexture(cls, "none");
  ControlReadColor(cls, "colorPingUnknown", _pingColors[int(SessionPingClass::Unknown)]);
  ControlReadColor(cls, "colorPingGood", _pingColors[int(SessionPingClass::Good)]);
  ControlReadColor(cls, "colorPingPoor", _pingColors[int(SessionPingClass::Poor)]);
  ControlReadColor(cls, "colorPingBad", _pingColors[int(SessionPingClass::Bad)]);
}

// Returns a borrowed pointer; the reference held by the container keeps the texture alive. Rows
// without an icon, the host row included, use the "none" texture.
Texture *CSessionsContainer::GetIconTexture(int32_t row) const {
  switch (GetIcon(row)) {
  case SessionRowIcon::Password: return _iconPassword.GetRef();
  case SessionRowIcon::Version: return _iconVersion.GetRef();
  default: return _iconNone.GetRef();
  }
}

PackedColor CSessionsContainer::GetPingColor(int32_t ping) const {
  return _pingColors[int(ClassifySessionPing(ping))];
}

// ---- the list control ----

C2DSessions::C2DSessions(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) : CListBox(parent, idc, cls) {
  LoadRowResources(cls);
  SetHostName(LocalizeStringByName("STR_HOST_SESSION"));
  _star = UiLoadClassTexture(cls, "star");
  ParamEntryPtr columns = ControlValueEntry(cls, "columns");
  if (columns && columns->IsArray()) {
    // Extra entries in the configuration are ignored, and with fewer entries the remaining columns
    // keep their initial widths. DrawItem treats the values as fractions of the width to the right
    // of the icon.
    const int count = std::min(columns->GetSize(), int(ColumnCount));
    for (int i = 0; i < count; ++i) _columns[i] = (*columns)[i].GetFloat();
  }
}

C2DSessions::~C2DSessions() = default;

// Only the list box type is supported. The null result for other types ends up in the display's
// list pointer, which is why the display tests that pointer before each use.
C2DSessions *C2DSessions::CreateOfType(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls) {
  if (type == CTListBox) return new C2DSessions(parent, idc, cls);
  LogReportLine("Unsupported control type");
  return nullptr;
}

void C2DSessions::DrawCell(UIViewport *viewport, const RString &text, PackedColor color, float x, float w, float top,
                           const Rect &rect) {
  if (text.IsEmpty()) return;
  // The margin grows with the control's scale, as the font size does, so the cell keeps its
  // proportions.
  const float margin = 0.008f * GetScale();
  TextDrawAttr attr;
  attr.font = GetFont();
  attr.size = GetSizeEx() * GetScale();
  attr.color = color;
  // Half of the height left over by the font goes above the text, which centres it vertically in
  // the row.
  const float y = top + (GetRowHeight() - GetSizeEx()) * GetScale() * 0.5f;
  // The rectangle spans the cell horizontally and takes its vertical extent from rect. The clamp
  // keeps its width from going negative when a column is narrower than the margin.
  viewport->DrawText(Point2DFloat(x + margin, y), Rect2D(x + margin, rect.y, std::max(0.0f, w - margin), rect.h), attr,
                     color, text.Data());
}

void C2DSessions::DrawItem(UIViewport *viewport, float alpha, int row, bool selected, float top, const Rect &rect) {
  const SessionInfo &session = GetSession(row);
  // The age fade is applied to the alpha first, so the row's text and its ping colour fade
  // together.
  const float rowAlpha = SessionRowAlpha(alpha, session._lastTime, Platform::TickCount());
  const PackedColor textColor = DrawRowSelection(viewport, rowAlpha, row, selected, top, rect);

  float left = rect.x;
  const float W2D = ControlWidth2D(), H2D = ControlHeight2D();
  // The height test protects the division in the aspect ratio. Without a usable icon the columns
  // start at the row's left edge.
  if (Texture *icon = GetIconTexture(row); icon && icon->Height(0) > 0 && W2D > 0) {
    const float rowH = GetScale() * GetRowHeight();
    // Row height is a fraction of the screen height but the result must be a fraction of its
    // width, hence the factor H2D / W2D. A square icon in a row of 0.04 on a 1600 by 1200 area
    // gets 0.04 * 0.75 = 0.03, which is 48 pixels both ways.
    const float width = rowH * (float(icon->Width(0)) / float(icon->Height(0))) * (H2D / W2D);
    ControlQuad(viewport, ControlPixelRect(rect.x, top, width, rowH), ControlPixelRect(rect.x, rect.y, rect.w, rect.h),
                PackedColor(0xFFFFFFFFu), icon);
    left += width;
  }

  const float W = rect.x + rect.w - left;
  float x = left;
  // Each call draws one cell and moves x on by that column's width, so the calls below must stay
  // in column order and none may be skipped in the middle.
  const auto cell = [&](int32_t column, const RString &text, PackedColor color) {
    const float w = _columns[column] * W;
    DrawCell(viewport, text, color, x, w, top, rect);
    x += w;
  };
  cell(0, session._name, textColor);
  // The host row has just its name; the host entry's placeholder values must not reach the other
  // columns.
  if (!IsSessionRow(row)) return;
  cell(1, SessionGameTypeText(session._gameType, "shortcut"), textColor);
  cell(2, session._mission, textColor);
  cell(3, SessionStateText(session), textColor);
  cell(4, SessionPlayersText(session), textColor);
  // The ping colour comes from the configuration and not from DrawRowSelection, so the faded alpha
  // has to be multiplied in here.
  cell(5, SessionPingText(session._ping), GetPingColor(session._ping).ModAlpha(rowAlpha));
}

// ---- the display ----

namespace {

// The lookup shared by the text setters below. They do nothing when it yields null, so a display
// resource may leave out a field.
ITextContainer *BrowserText(const Display &display, int32_t idc) { return GetTextContainer(display.GetCtrl(idc)); }

void SetBrowserText(const Display &display, int32_t idc, const RString &text) {
  if (ITextContainer *holder = BrowserText(display, idc)) holder->SetText(text);
}

void SetBrowserText(const Display &display, int32_t idc, const RString &text, PackedColor color) {
  if (ITextContainer *holder = BrowserText(display, idc)) {
    holder->SetText(text);
    holder->SetTextColor(color);
  }
}

// The port typed into the edit of the child; the default port for any
// text that is not a port.
int32_t BrowserPortOf(const Display &child, int32_t idc) {
  const ITextContainer *edit = GetTextContainer(child.GetCtrl(idc));
  return ParseSessionPort(edit ? edit->GetText() : RString(), GetDefaultPort());
}

// Where the failed start of a search is reported from.
constexpr const char *BrowserSourceFile = "lib/Ui/sessionBrowser.cpp";
// Printed as the line part of that report. It is a fixed number and does not follow the position
// of the call.
constexpr int BrowserNetworkCheckLine = 812;

// The remote host in the player's profile; a profile that exists but does
// not parse is left alone.
void SaveRemoteHost(const RString &address, int32_t port) {
  ParamFile profile;
  // The parse fails both for a missing and for an unreadable profile. The file test separates
  // them: a missing file goes on with an empty profile, an existing one ends the function before
  // anything is written.
  if (!ParseUserParams(profile)) {
    const RString path = GetCurrentUserParamsPath();
    if (path.IsEmpty() || QIFStreamB::FileExist(path.Data())) return;
  }
  profile.Add(RStringB("remoteIPAddress"), address);
  profile.Add(RStringB("remotePort"), port);
  if (profile.SaveToOwnName() != LSOK) LogReportLine("Cannot save the user profile %s", profile.GetName().Data());
}

// The browser's saved settings: the browsing source and the class
// "Filter".
class BrowserSettings : public SerializeClass {
public:
  // Holds references, so the source and the filter must outlive the object; SaveSettings makes it
  // on the stack for a single call.
  BrowserSettings(BrowsingSource &source, SessionFilter &filter) : _source(source), _filter(filter) {}
  // The source is always written: a saving archive that holds the
  // profile's keys would otherwise keep a stored "Remote" when the local
  // network (the loading default) is saved.
  LSError Serialize(ParamArchive &ar) override {
    const LSError error = ar.IsSaving() ? ar.SerializeEnumOf("browsingSource", _source, 1)
                                        : SerializeBrowsingSource(ar, "browsingSource", _source, 1, BSLAN);
    // A failure on the source ends the work here, and the filter is not touched.
    if (error != LSOK) return error;
    return ar.SerializeObject("Filter", _filter, 1);
  }

private:
  BrowsingSource &_source;
  SessionFilter &_filter;
};

} // namespace

// Accepts digits with blanks around them: " 2302 " gives 2302, while "0", "70000", "-1" and an
// empty text give the fallback.
int32_t ParseSessionPort(const RString &text, int32_t fallback) {
  const char *begin = text.Data() ? text.Data() : "";
  const char *end = begin + std::strlen(begin);
  // The space and the control characters from tab to carriage return, tested by value so that the
  // result does not depend on the locale.
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (begin < end && blank(*begin)) ++begin;
  while (end > begin && blank(end[-1])) --end;
  // Five characters are at most 99999, so the loop below cannot overflow. The limit counts leading
  // zeros too: "00080" is 80, but "000080" is refused.
  if (begin == end || end - begin > 5) return fallback;
  int32_t port = 0;
  for (const char *p = begin; p < end; ++p) {
    if (*p < '0' || *p > '9') return fallback;
    port = port * 10 + (*p - '0');
  }
  return port >= 1 && port <= 65535 ? port : fallback;
}

// The order of the steps matters. SetServerAddress and SetBrowsingSource both save the settings,
// so LoadSettings has to run before them or the stored source and filter would be overwritten with
// initial values.
DisplayMultiplayer::DisplayMultiplayer(ControlsContainer *) : _localPort(GetDefaultPort()), _remotePort(GetDefaultPort()) {
  LoadDisplayResource(Resource);
  LoadSettings();
  // Starts with the lowest ping first. The sort fields must be set before UpdateSessions below,
  // which sorts by them.
  _sortColumn = 5;
  _sortAscending = true;
  _userSelected = false;
  ParamEntryPtr cls = Pars().FindEntry(Resource);
  if (cls && cls->IsClass()) {
    _sortUp = UiLoadClassTexture(*cls, "sortUp");
    _sortDown = UiLoadClassTexture(*cls, "sortDown");
    _showPassworded = UiLoadClassTexture(*cls, "showPassworded");
    _hidePassworded = UiLoadClassTexture(*cls, "hidePassworded");
    _showBattlEye = UiLoadClassTexture(*cls, "showBattlEye");
    _showNoBattlEye = UiLoadClassTexture(*cls, "showNoBattlEye");
    _hideBattlEye = UiLoadClassTexture(*cls, "hideBattlEye");
    _showFull = UiLoadClassTexture(*cls, "showFull");
    _hideFull = UiLoadClassTexture(*cls, "hideFull");
    ControlReadColor(*cls, "colorPingUnknown", _colorPingUnknown);
    ControlReadColor(*cls, "colorPingGood", _colorPingGood);
    ControlReadColor(*cls, "colorPingPoor", _colorPingPoor);
    ControlReadColor(*cls, "colorPingBad", _colorPingBad);
    ControlReadColor(*cls, "colorVersionGood", _colorVersionGood);
    ControlReadColor(*cls, "colorVersionBad", _colorVersionBad);
  }
  // A stored remote source is shown as the local network: the browser
  // keeps no remote address of its own between runs.
  const BrowsingSource source = _browsingSource == BSRemote ? BSLAN : _browsingSource;
  // Starts the network search, so it comes before the first UpdateSessions, which asks the network
  // for its sessions.
  SetServerAddress(RString(), GetDefaultPort());
  UpdateSessions();
  UpdateSessionInfo();
  SetBrowsingSource(source);
  SetProgress(0);
  UpdateSortIcons();
  UpdateFilterInfo();
}

DisplayMultiplayer::~DisplayMultiplayer() = default;

// Makes the session list itself and leaves every other control to the base class. The stored
// pointer is a second, non-owning view of the returned control and may be null.
Control *DisplayMultiplayer::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  if (idc != IdcList) return Display::OnCreateCtrl(type, idc, cls);
  C2DSessions *list = C2DSessions::CreateOfType(this, type, idc, cls);
  _sessionList = list;
  return list;
}

// Null when there is no list, no selection, or when the host row is selected. The pointer is good
// only until the next UpdateSessions, which refills the storage behind it.
const SessionInfo *DisplayMultiplayer::SelectedSession() const {
  if (!_sessionList) return nullptr;
  const int32_t row = _sessionList->GetCurSel();
  return _sessionList->IsSessionRow(row) ? &_sessionList->GetSession(row) : nullptr;
}

void DisplayMultiplayer::UpdateSessions() {
  if (!_sessionList) return;
  // The rows show what the filter indicators and the sort icons say.
  _sessionList->Refresh(NetworkManager::GetInstance(), &_filter);
  // Refresh leaves the rows in the order of the network's answer, so they are sorted again each
  // time, with the selection following its session.
  _sessionList->Sort(_sortColumn, _sortAscending, true);
}

// A control that is missing or is not a static one is skipped silently.
void DisplayMultiplayer::SetPicture(int32_t idc, Texture *texture) {
  if (auto *picture = dynamic_cast<CStatic *>(GetCtrl(idc))) picture->SetTexture(texture);
}

void DisplayMultiplayer::UpdateSessionInfo() {
  const SessionInfo *session = SelectedSession();
  // Joining needs a real session, so the button is hidden for the host row and for an empty
  // selection.
  if (IControl *join = GetCtrl(IdcJoin)) join->ShowCtrl(session != nullptr);
  if (_sessionList) SetPicture(IdcIcon, _sessionList->GetIconTexture(_sessionList->GetCurSel()));
  // Each field is cleared explicitly; otherwise the values of the previously selected session
  // would stay on the screen. Coloured fields also go back to their neutral colour.
  if (!session) {
    for (const int32_t idc : {129, 130, 131, 133, 135, 144, 139, 145, 132, 138, 134, 149}) SetBrowserText(*this, idc, RString());
    SetBrowserText(*this, 142, RString(), _colorPingUnknown);
    for (const int32_t idc : {146, 147, 148}) SetBrowserText(*this, idc, RString(), _colorVersionGood);
    return;
  }
  SetBrowserText(*this, 129, session->_name);
  SetBrowserText(*this, 130, SessionGameTypeText(session->_gameType, "name"));
  SetBrowserText(*this, 131, session->_mission);
  SetBrowserText(*this, 133, SessionStateText(*session));
  SetBrowserText(*this, 135, SessionPlayersText(*session));
  // Indexed by the numeric value of SessionPingClass, so the entries must stay in the order of
  // that enumeration.
  const PackedColor pingColors[] = {_colorPingUnknown, _colorPingGood, _colorPingPoor, _colorPingBad};
  SetBrowserText(*this, 142, SessionPingText(session->_ping), pingColors[int(ClassifySessionPing(session->_ping))]);
  SetBrowserText(*this, 144, SessionPlatformText(*session));
  SetBrowserText(*this, 139, _languages.NameOf(session->_language));
  SetBrowserText(*this, 145, session->_infoText);
  // Each of the three fields takes its colour from its own flag, which shows the player which
  // requirement is not met.
  const auto version = [&](bool bad) { return bad ? _colorVersionBad : _colorVersionGood; };
  // Versions are held as whole hundredths: 123 is shown as 1.23.
  SetBrowserText(*this, 146, BrowserFormatNumber("STR_SESSION_VERSION", session->_actualVersion * 0.01, false),
                 version(session->_badActualVersion));
  SetBrowserText(*this, 147, BrowserFormatNumber("STR_SESSION_REQUIRED", session->_requiredVersion * 0.01, false),
                 version(session->_badRequiredVersion));
  SetBrowserText(*this, 148, session->_mod, version(session->_badMod));
  SetBrowserText(*this, 132, MPSetupIslandText(session->_island));
  SetBrowserText(*this, 138, SessionDifficultyName(session->_difficulty));
  SetBrowserText(*this, 134, SessionTimeLeftText(*session));
  SetBrowserText(*this, 149, RString());
}

void DisplayMultiplayer::UpdateFilterInfo() {
  SetPicture(150, _filter.passwordedServers ? _showPassworded.GetRef() : _hidePassworded.GetRef());
  switch (_filter.battleyeRequired) {
  case SessionFilter::BattlEyeAny: SetPicture(154, _hideBattlEye.GetRef()); break;
  case SessionFilter::BattlEyeRequired: SetPicture(154, _showBattlEye.GetRef()); break;
  case SessionFilter::BattlEyeExcluded: SetPicture(154, _showNoBattlEye.GetRef()); break;
  default: break;
  }
  SetPicture(151, _filter.fullServers ? _showFull.GetRef() : _hideFull.GetRef());
  // An empty criterion stays empty instead of showing as "()".
  const auto bracketed = [](const RString &text) {
    return text.IsEmpty() ? RString() : RString(("(" + std::string(text.Data()) + ")").c_str());
  };
  SetBrowserText(*this, 125, bracketed(_filter.serverName));
  SetBrowserText(*this, 152, bracketed(SessionGameTypeText(_filter.missionType, "shortcut")));
  SetBrowserText(*this, 126, bracketed(_filter.missionName));
  // Negative limits count as 0, and the range is shown as soon as one limit is above 0: 2 and 10
  // give "2..10", 0 and 0 give nothing.
  const int32_t fewest = std::max(_filter.minPlayers, 0), most = std::max(_filter.maxPlayers, 0);
  SetBrowserText(*this, 127,
                 fewest > 0 || most > 0 ? RString((std::to_string(fewest) + ".." + std::to_string(most)).c_str())
                                        : RString());
  // A maximum ping of 150 is shown as "<150"; values below 1 leave the field empty.
  SetBrowserText(*this, 128, _filter.maxPing >= 1 ? RString(("<" + std::to_string(_filter.maxPing)).c_str()) : RString());
}

// Shows the arrow of the sorted column alone and hides the others. It has to be called after each
// change of the sort column or direction.
void DisplayMultiplayer::UpdateSortIcons() {
  for (int32_t column = 0; column < CSessionsContainer::ColumnCount; ++column) {
    IControl *icon = GetCtrl(SortIcons[column]);
    if (!icon) continue;
    if (column != _sortColumn) {
      icon->ShowCtrl(false);
      continue;
    }
    icon->ShowCtrl(true);
    SetPicture(SortIcons[column], _sortAscending ? _sortUp.GetRef() : _sortDown.GetRef());
  }
}

// The port goes to the local or the remote member depending on whether a remote address is set, so
// _remoteAddress has to be up to date before the call.
void DisplayMultiplayer::SetPort(int32_t port) {
  (_remoteAddress.IsEmpty() ? _localPort : _remotePort) = port;
  ITextContainer *button = BrowserText(*this, IdcPort);
  if (!button) return;
  RString text = BrowserFormatNumber("STR_DISP_PORT_BUTTON", port, true);
  // Limits the button's text to 511 bytes.
  if (text.GetLength() > 511) text = RString(std::string(text.Data(), 511).c_str());
  const RString current = button->GetText();
  // The text is set only when it differs, so an unchanged port doesn't touch the control.
  if (std::strcmp(current.Data() ? current.Data() : "", text.Data() ? text.Data() : "") != 0) button->SetText(text);
}

void DisplayMultiplayer::SetProgress(float value) {
  if (auto *bar = dynamic_cast<CProgressBar *>(GetCtrl(IdcProgress))) bar->SetPos(value);
}

// Switches the search to another target; an empty address means the local network.
void DisplayMultiplayer::SetServerAddress(const RString &address, int32_t port) {
  // Assigned first, because SetPort chooses its member by this address and SetBrowsingSource shows
  // it in the source label.
  _remoteAddress = address;
  SetPort(port);
  SetBrowsingSource(address.IsEmpty() ? BSLAN : BSRemote);
  const RString title = address.IsEmpty()
                            ? FormatSingleInteger(LocalizeStringByName("STR_MULTI_TITLE_LAN").Data(), port)
                            : FormatStringInteger(LocalizeStringByName("STR_MULTI_TITLE_REMOTE").Data(), address.Data(), port);
  SetBrowserText(*this, IdcTitle, title);
  // Starts the search anew for this address and port. A failure is only logged: the display stays
  // open and its labels already show the new target.
  if (!NetworkManager::GetInstance().Init(address, port, true))
    LogReportLine("%s(%d) : %s", BrowserSourceFile, BrowserNetworkCheckLine, "Network");
}

void DisplayMultiplayer::SetBrowsingSource(BrowsingSource source) {
  _browsingSource = source;
  // Saved on every call, together with the filter, so both must already hold the values that are
  // to be kept.
  SaveSettings();
  // These controls are hidden whatever the source is, and the port button is always shown.
  for (const int32_t idc : {IdcHidden, IdcProgress, IdcRefresh, IdcFilter})
    if (IControl *control = GetCtrl(idc)) control->ShowCtrl(false);
  if (IControl *port = GetCtrl(IdcPort)) port->ShowCtrl(true);
  const RString shown = source == BSLAN ? LocalizeStringByName("STR_MULTI_LAN") : _remoteAddress;
  SetBrowserText(*this, IdcSource,
                 FormatSingleString(LocalizeStringByName("STR_SESSIONS_SOURCE").Data(), shown.Data() ? shown.Data() : ""));
}

void DisplayMultiplayer::LoadSettings() {
  ParamArchiveLoad ar;
  // Without a readable profile the source and the filter keep the values they had.
  if (!ParseUserParams(ar)) return;
  if (SerializeBrowsingSource(ar, "browsingSource", _browsingSource, 1, BSLAN) != LSOK) _browsingSource = BSLAN;
  // Without the class the filter keeps its defaults; one that fails part
  // way keeps what it read and the defaults of the rest (the filter reports
  // the failed entry).
  (void)ar.SerializeObject("Filter", _filter, 1);
}

// A passworded session opens the password dialog first, and the connection is then made in
// OnChildDestroyed. Other sessions are connected to at once with an empty password.
void DisplayMultiplayer::Join() {
  const SessionInfo *session = SelectedSession();
  if (!session) return;
  if (session->_password)
    SetChild(new DisplayPassword(session->_address));
  else
    ConnectToSession(this, SessionKind, session->_address, RString());
}

// Choosing the current column again reverses the direction; another column starts ascending.
void DisplayMultiplayer::Sort(int32_t column) {
  if (column == _sortColumn) {
    _sortAscending = !_sortAscending;
  } else {
    _sortColumn = column;
    _sortAscending = true;
  }
  // Until the user has picked a row, the selection stays on its row number, so a highlight on the
  // top row shows the new top session. After a pick it follows the chosen session.
  if (_sessionList) _sessionList->Sort(_sortColumn, _sortAscending, _userSelected);
  UpdateSortIcons();
}

void DisplayMultiplayer::OnButtonClicked(int32_t idc) {
  // The sort buttons are matched first; the column number is the position in SortButtons.
  for (int32_t column = 0; column < CSessionsContainer::ColumnCount; ++column)
    if (SortButtons[column] == idc) {
      Sort(column);
      return;
    }
  switch (idc) {
  case 1:
  case IdcJoin: Join(); return;
  case 2:
    // With a closing animation the exit is delayed: the code is stored here and OnCtrlClosed
    // performs the exit when the animation has closed. Without one the display exits at once,
    // unless an exit code is already set.
    if (ControlObjectContainerAnim *animation = GetAnimatedObject(*this, IdcAnimation)) {
      _pendingExit = 2;
      animation->Close();
    } else if (GetExitCode() < 0) {
      Exit(2);
    }
    return;
  case IdcAddress: CreateDisplayIPAddress(this); return;
  case IdcHost: SetChild(new DisplayHostSettings()); return;
  case IdcPort: SetChild(new DisplayPort(GetPort())); return;
  // Goes back from a remote address to the local network, using the local port remembered
  // separately from the remote one.
  case IdcSource: SetServerAddress(RString(), _localPort); return;
  // Nothing to do, since OnSimulate refreshes the list on every step.
  case IdcRefresh: return;
  case IdcFilter: SetChild(new DisplaySessionFilter(_filter)); return;
  default: Display::OnButtonClicked(idc); return;
  }
}

void DisplayMultiplayer::SaveSettings() {
  ParamArchiveSave ar(2);
  // The existing profile is read into the archive first, so that the save works on top of its
  // contents.
  if (!ParseUserParams(ar)) {
    // A new player's profile is made; one that exists but does not read is
    // left as it is.
    const RString path = GetCurrentUserParamsPath();
    if (path.IsEmpty() || QIFStreamB::FileExist(path.Data())) return;
  }
  BrowserSettings settings(_browsingSource, _filter);
  // On a serialization error nothing is written and the stored profile stays as it was.
  if (settings.Serialize(ar) != LSOK) return;
  if (!SaveUserParams(ar)) LogReportLine("Cannot save the user profile %s", GetCurrentUserParamsPath().Data());
}

void DisplayMultiplayer::HostSession(int32_t kind, const RString &name, const RString &password, int32_t maxPlayers,
                                     bool lan, int32_t port, bool) {
  NetworkManager &network = NetworkManager::GetInstance();
  (void)network.CreateSession(kind, name, password, maxPlayers, lan, port, 0, RString(), 0);
  // Success is judged by whether a server exists now, not by the result of CreateSession.
  if (network.HasServer()) SetChild(new DisplayServer());
}

void DisplayMultiplayer::HostFromSettings(int32_t idd, int32_t exitCode, bool campaign) {
  auto *host = dynamic_cast<DisplayHostSettings *>(GetChild());
  if (!host) {
    Display::OnChildDestroyed(idd, exitCode);
    return;
  }
  // All values are copied out before the base class handles the end of the dialog; host must not
  // be used after that call.
  const RString name = host->GetSessionName(), typed = host->GetPassword();
  const int32_t players = host->GetMaxPlayers(), port = host->GetPort();
  const bool lan = host->IsLAN();
  Display::OnChildDestroyed(idd, exitCode);
  HostSession(SessionKind, name, typed, players, lan, port, campaign);
}

// Acts on the result of a closed child. Whichever path is taken, the base class handler runs
// exactly once, and data is read from the child before that call, while new children or
// connections come after it.
void DisplayMultiplayer::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The end of either display closes the network session, whatever the exit code was.
  if (idd == IddMissionChoice || idd == IddServerLobby) {
    NetworkManager::GetInstance().EndSession();
    Display::OnChildDestroyed(idd, exitCode);
    return;
  }
  ControlsContainer *child = GetChild();
  // Only exit code 1 is taken as a confirmation; any other code discards what was entered.
  if (exitCode != 1 || !child) {
    Display::OnChildDestroyed(idd, exitCode);
    return;
  }
  switch (idd) {
  case IddAddress: {
    const ITextContainer *address = GetTextContainer(child->GetCtrl(DisplayIPAddress::IdcAddress));
    const bool hasPort = GetTextContainer(child->GetCtrl(DisplayIPAddress::IdcPort)) != nullptr;
    const auto *display = dynamic_cast<const Display *>(child);
    if (!address || !hasPort || !display) break;
    const RString text = address->GetText();
    const int32_t port = BrowserPortOf(*display, DisplayIPAddress::IdcPort);
    Display::OnChildDestroyed(idd, exitCode);
    // An empty address means the local network with its remembered port; the port typed beside it
    // is not used and the stored remote host is left alone.
    if (text.IsEmpty()) {
      SetServerAddress(RString(), _localPort);
    } else {
      SetServerAddress(text, port);
      SaveRemoteHost(text, port);
    }
    return;
  }
  case IddPort: {
    const auto *display = dynamic_cast<const Display *>(child);
    if (!display) break;
    const int32_t port = BrowserPortOf(*display, DisplayPort::IdcPort);
    Display::OnChildDestroyed(idd, exitCode);
    // Keeps the current target and changes only its port, so it works for the local network and
    // for a remote address.
    SetServerAddress(_remoteAddress, port);
    return;
  }
  case IddPassword: {
    auto *password = dynamic_cast<DisplayPassword *>(child);
    if (!password) break;
    const RString address = password->GetAddress(), typed = password->GetPassword();
    Display::OnChildDestroyed(idd, exitCode);
    ConnectToSession(this, SessionKind, address, typed);
    return;
  }
  case IddFilter: {
    auto *filter = dynamic_cast<DisplaySessionFilter *>(child);
    if (!filter) break;
    // Copied while the dialog still exists. The list takes up the new filter at the next
    // UpdateSessions.
    _filter = filter->GetFilter();
    Display::OnChildDestroyed(idd, exitCode);
    SaveSettings();
    UpdateFilterInfo();
    return;
  }
  case IddHostSettings: HostFromSettings(idd, exitCode, false); return;
  default: break;
  }
  Display::OnChildDestroyed(idd, exitCode);
}

void DisplayMultiplayer::OnSimulate(EntityAI *vehicle) {
  // The sessions come first: the detail fields are read from the row that the refresh and sort
  // have left selected.
  UpdateSessions();
  UpdateSessionInfo();
  Display::OnSimulate(vehicle);
}

void DisplayMultiplayer::OnLBSelChanged(IControl *control, int32_t) {
  if (!control || control->GetIDC() != IdcList) return;
  // From now on a click on a column button keeps the chosen session selected.
  _userSelected = true;
  UpdateSessionInfo();
}

// A double click on a session joins it; on another row, such as the host row, it opens the host
// settings. Both go through OnButtonClicked, as a press of the button would.
void DisplayMultiplayer::OnLBDblClick(int32_t idc, int32_t row) {
  if (idc != IdcList || row < 0) return;
  OnButtonClicked(_sessionList && _sessionList->IsSessionRow(row) ? IdcJoin : IdcHost);
}

void DisplayMultiplayer::OnCtrlClosed(int32_t idc) {
  // The second half of the delayed exit started by button 2. The test keeps an exit code that was
  // set in the meantime from being replaced.
  if (idc == IdcAnimation && GetExitCode() < 0) Exit(_pendingExit);
}

// ---- the campaign's browser ----

DisplayMultiplayerCampaign::DisplayMultiplayerCampaign(ControlsContainer *parent) : DisplayMultiplayer(parent) {
  // Opens the host settings at once, so the player meets that dialog before the browser.
  SetChild(new DisplayHostSettings());
}

void DisplayMultiplayerCampaign::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  if (idd == IddHostSettings) {
    if (exitCode == 1) {
      // A confirmed dialog goes on to hosting and returns early, so that the browser stays open
      // beneath the server display.
      HostFromSettings(idd, exitCode, true);
      return;
    }
    Display::OnChildDestroyed(idd, exitCode);
  } else {
    DisplayMultiplayer::OnChildDestroyed(idd, exitCode);
  }
  // The end of any other child, or a cancelled host dialog, closes this browser with the child's
  // exit code. Once the server lobby ends, for instance, the base handling closes the session and
  // then the browser goes too.
  if (GetExitCode() < 0) Exit(exitCode);
}

/*
 * Turns the conditions of a SessionFilter into saved entries, into query text and into a yes or no
 * for one session, and lets the player edit a copy of them. The display's constructor fills the
 * lists first and then shows the copy through UpdateControls and UpdateBattlEye. The show/hide
 * lists and the BattlEye button change _filter at once, while the edits and the game type reach it
 * only in OnDestroy. GetFilter therefore gives the player's final conditions only after OnDestroy
 * has run.
 */
#include "lib/Ui/sessionFilter.hpp"

#include <iterator>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/sessionEnum.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/uiControls.hpp"

LSError SessionFilter::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("serverName", serverName, 1));
  static_assert(MissionTypeVersion == 2, "the reported statement names the version");
  PAR_CHECK_AS(ar.Serialize("missionType", missionType, MissionTypeVersion),
               "ar.Serialize(\"missionType\", missionType, 2)");
  PAR_CHECK(ar.Serialize("missionName", missionName, 1));
  PAR_CHECK(ar.Serialize("maxPing", maxPing, 1));
  PAR_CHECK(ar.Serialize("minPlayers", minPlayers, 1));
  PAR_CHECK(ar.Serialize("maxPlayers", maxPlayers, 1));
  PAR_CHECK(ar.Serialize("fullServers", fullServers, 1));
  PAR_CHECK(ar.Serialize("passwordedServers", passwordedServers, 1));
  PAR_CHECK_AS(ar.Serialize("battleyeRequired", battleyeRequired, 1),
               "ar.Serialize(\"battleyeRequired\", (int &)battleyeRequired, 1)");
  return LSOK;
}

namespace {

// "<field> like '%<text>%'" with every single quote of the text doubled;
// the text is copied, never read as a format.
std::string SessionFilterLikeClause(const char *field, const RString &text) {
  std::string clause = std::string(field) + " like '%";
  // The loop reads the text without a null test, so the text must not be empty; GetExpression
  // checks that before each call. For the field hostname and the text O'Neil the clause is
  // hostname like '%O''Neil%'.
  for (const char *p = text.Data(); *p; ++p) {
    clause += *p;
    if (*p == '\'') clause += '\'';
  }
  clause += "%'";
  return clause;
}

// Whether the text contains the part, ASCII case ignored; an empty part is
// in every text.
bool SessionFilterContains(const RString &text, const RString &part) {
  // Returns before part.Data() is used. The searched text may still be empty, and the next line
  // puts "" in place of a null pointer.
  if (part.IsEmpty()) return true;
  const std::string haystack = AsciiLowerCopy(text.Data() ? text.Data() : "");
  return haystack.find(AsciiLowerCopy(part.Data())) != std::string::npos;
}

// Puts " and " only between clauses, so the expression stays empty while no condition is set.
void SessionFilterJoin(std::string &expression, const std::string &clause) {
  if (!expression.empty()) expression += " and ";
  expression += clause;
}

} // namespace

// With serverName "abc", minPlayers 4 and fullServers false the result is: hostname like '%abc%'
// and numplayers >= 4 and numplayers < maxplayers.
RString SessionFilter::GetExpression() const {
  std::string expression;
  if (!serverName.IsEmpty()) SessionFilterJoin(expression, SessionFilterLikeClause("hostname", serverName));
  if (!missionType.IsEmpty()) SessionFilterJoin(expression, SessionFilterLikeClause("gametype", missionType));
  if (!missionName.IsEmpty()) SessionFilterJoin(expression, SessionFilterLikeClause("mission", missionName));
  if (minPlayers > 0) SessionFilterJoin(expression, "numplayers >= " + std::to_string(minPlayers));
  if (maxPlayers > 0) SessionFilterJoin(expression, "numplayers <= " + std::to_string(maxPlayers));
  if (!fullServers) SessionFilterJoin(expression, "numplayers < maxplayers");
  return RString(expression.c_str());
}

bool SessionFilter::Matches(const SessionInfo &session) const {
  if (!SessionFilterContains(session._name, serverName) || !SessionFilterContains(session._gameType, missionType) ||
      !SessionFilterContains(session._mission, missionName))
    return false;
  // A negative ping or the largest 32-bit value counts as not known, and maxPing never drops such
  // a session. With maxPing 100 a ping of 100 passes, 101 fails and -1 passes.
  const bool pingKnown = session._ping >= 0 && session._ping != 0x7fffffff;
  if (maxPing > 0 && pingKnown && session._ping > maxPing) return false;
  // Both bounds are inclusive and tested apart: a minimum of 10 with a maximum of 5 lets no
  // session through.
  if (minPlayers > 0 && session._numPlayers < minPlayers) return false;
  if (maxPlayers > 0 && session._numPlayers > maxPlayers) return false;
  // A session maximum of 0 or less counts as not known, so that session is never taken as full.
  // With full servers hidden, 10 of 10 players fails and 9 of 10 passes.
  if (!fullServers && session._maxPlayers > 0 && session._numPlayers >= session._maxPlayers) return false;
  return passwordedServers || !session._password;
}

// ---- the filter display ----

namespace {

// Null when the control is missing or of another type; callers test for it or pass it on to
// FilterNumber, which accepts null.
ITextContainer *FilterEdit(const Display &display, int32_t idc) {
  return dynamic_cast<ITextContainer *>(display.GetCtrl(idc));
}

CListBoxContainer *FilterList(const Display &display, int32_t idc) {
  return dynamic_cast<CListBoxContainer *>(display.GetCtrl(idc));
}

// The localized format of the key with the localized value key as its one
// text; the table's text is never used as a printf format.
RString FilterFormatted(const char *formatKey, const RString &value) {
  return FillTextFormat(LocalizeStringByName(formatKey).Data(), {value.Data()});
}

// Row 0 for a shown kind of server, row 1 for a hidden one; only lists of
// two rows or more.
void FilterSelectShown(CListBoxContainer *list, bool shown) {
  // This is the inverse of the mapping in OnLBSelChanged, so a selection event raised from here
  // writes back the value it came from.
  if (list && list->GetSize() > 1) list->SetCurSel(shown ? 0 : 1, true);
}

void FilterFillShowHide(CListBoxContainer *list, const char *formatKey) {
  if (!list) return;
  // The order of the two rows carries the meaning: FilterSelectShown and OnLBSelChanged both take
  // row 0 as shown.
  list->AddString(FilterFormatted(formatKey, LocalizeStringByName("STR_DISP_SHOW")));
  list->AddString(FilterFormatted(formatKey, LocalizeStringByName("STR_DISP_HIDE")));
}

// The text of the edit as a decimal number: leading white space, an
// optional sign, the digits up to the first other character; no digits
// give 0 and a run of digits beyond 32 bits stops at the 32-bit limit.
int32_t FilterNumber(const ITextContainer *edit, int32_t previous) {
  // A display without this edit keeps the number the filter already had. For an existing edit
  // "12ms" gives 12, and an emptied one gives 0, which the filter takes as no limit.
  if (!edit) return previous;
  const RString text = edit->GetText();
  return CrtStrtol(text.Data(), nullptr, 10);
}

} // namespace

void AddGameTypeRows(CListBoxContainer &list) {
  ParamEntryPtr classes = Pars().FindEntry("CfgMPGameTypes");
  for (int i = 0; classes && classes->IsClass() && i < classes->GetEntryCount(); ++i) {
    ParamEntryPtr type = classes->GetEntry(i);
    if (!type || !type->IsClass()) continue;
    ParamEntryPtr name = type->FindEntry("name");
    // A class without a plain "name" still gets a row, with empty text. The class name goes into
    // the row's data because UpdateControls and OnDestroy work with the data, not with the shown
    // text.
    const int row = list.AddString(name && !name->IsClass() && !name->IsArray() ? name->GetValue() : RString());
    list.SetData(row, RString(type->GetName().Data()));
  }
}

DisplaySessionFilter::DisplaySessionFilter(const SessionFilter &filter) : _filter(filter) {
  LoadDisplayResource(Resource);

  if (CListBoxContainer *types = FilterList(*this, IdcGameTypes)) {
    // The "any" row has to come first: UpdateControls falls back to row 0 when no row's data
    // matches the filter.
    types->AddString(RString());
    AddGameTypeRows(*types);
  }

  CListBoxContainer *full = FilterList(*this, IdcFullServers);
  FilterFillShowHide(full, "STR_FILTER_FULL");
  FilterSelectShown(full, _filter.fullServers);
  CListBoxContainer *passworded = FilterList(*this, IdcPasswordedServers);
  FilterFillShowHide(passworded, "STR_FILTER_PASSWORDED");
  FilterSelectShown(passworded, _filter.passwordedServers);

  // Must follow the filling of the lists, since a selection needs its row to exist.
  UpdateControls();
  UpdateBattlEye();
}

// Overwrites whatever the player has typed with the values in _filter; typed text that is not yet
// read back by OnDestroy is lost.
void DisplaySessionFilter::UpdateControls() {
  if (ITextContainer *edit = FilterEdit(*this, IdcServerName)) edit->SetText(_filter.serverName);
  if (ITextContainer *edit = FilterEdit(*this, IdcMissionName)) edit->SetText(_filter.missionName);
  const struct {
    int32_t idc;
    int32_t value;
  } numbers[] = {
      {IdcMaxPing, _filter.maxPing}, {IdcMinPlayers, _filter.minPlayers}, {IdcMaxPlayers, _filter.maxPlayers}};
  for (const auto &number : numbers)
    if (ITextContainer *edit = FilterEdit(*this, number.idc)) edit->SetText(IntToString(number.value));

  if (CListBoxContainer *types = FilterList(*this, IdcGameTypes)) {
    int row = 0;
    for (int i = 0; i < types->GetSize(); ++i)
      if (stricmp(types->GetData(i).Data(), _filter.missionType.Data()) == 0) {
        row = i;
        break;
      }
    types->SetCurSel(row, true);
  }
  FilterSelectShown(FilterList(*this, IdcFullServers), _filter.fullServers);
  FilterSelectShown(FilterList(*this, IdcPasswordedServers), _filter.passwordedServers);
}

void DisplaySessionFilter::UpdateBattlEye() {
  ITextContainer *button = dynamic_cast<ITextContainer *>(GetCtrl(IdcBattlEye));
  if (!button) return;
  static const char *const conditionKeys[] = {"STR_DISP_DEFAULT", "STR_LIB_INFO_YES", "STR_LIB_INFO_NO"};
  const int32_t condition = _filter.battleyeRequired;
  // The condition can lie outside 0 to 2, as it may come from a saved filter; the button then
  // shows the format with an empty value instead of reading past the table.
  const RString value = condition >= 0 && condition < int32_t(std::size(conditionKeys))
                            ? LocalizeStringByName(conditionKeys[condition])
                            : RString();
  button->SetText(FilterFormatted("STR_FILTER_BATTLEYE", value));
}

void DisplaySessionFilter::OnLBSelChanged(IControl *control, int32_t index) {
  if (!control) return;
  // Any index other than 0, a negative one included, means hidden. Events of other lists are
  // ignored here; the game type is read in OnDestroy.
  if (control->GetIDC() == IdcFullServers) _filter.fullServers = index == 0;
  else if (control->GetIDC() == IdcPasswordedServers) _filter.passwordedServers = index == 0;
}

void DisplaySessionFilter::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case IdcDefaults:
    // Resets the BattlEye condition as well, hence both updates. The controls must be rewritten,
    // or OnDestroy would read the old texts back into the filter.
    _filter = SessionFilter();
    UpdateControls();
    UpdateBattlEye();
    break;
  case IdcBattlEye:
    // In 64 bits: a loaded condition at the 32-bit limit does not overflow.
    _filter.battleyeRequired = int32_t((int64_t(_filter.battleyeRequired) + 1) % 3);
    UpdateBattlEye();
    break;
  default:
    Display::OnButtonClicked(idc);
    break;
  }
}

void DisplaySessionFilter::OnDestroy() {
  // The controls are read before the base class's OnDestroy runs, and missing ones leave their
  // members as they were.
  if (ITextContainer *edit = FilterEdit(*this, IdcServerName)) _filter.serverName = edit->GetText();
  if (ITextContainer *edit = FilterEdit(*this, IdcMissionName)) _filter.missionName = edit->GetText();
  _filter.maxPing = FilterNumber(FilterEdit(*this, IdcMaxPing), _filter.maxPing);
  _filter.minPlayers = FilterNumber(FilterEdit(*this, IdcMinPlayers), _filter.minPlayers);
  _filter.maxPlayers = FilterNumber(FilterEdit(*this, IdcMaxPlayers), _filter.maxPlayers);
  if (CListBoxContainer *types = FilterList(*this, IdcGameTypes)) {
    const int row = types->GetCurSel();
    if (types->InList(row)) _filter.missionType = types->GetData(row);
  }
  Display::OnDestroy();
}

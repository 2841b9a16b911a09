/*
 * Runs the displays that list sessions, ask for search criteria and start hosting. DisplayLive is
 * the menu: its buttons open the quick match or the criteria, or host at once, and its
 * OnChildDestroyed chains the next step from the exit code of the closed child. Accepted criteria
 * become a DisplayOptiMatch, which reuses the list and panel of DisplaySystemLink but starts no
 * search of its own. The displays share the one NetworkManager instance, and closing certain child
 * displays ends the session there.
 */
#include "lib/Ui/sessionMatchmaking.hpp"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <utility>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/displayServer.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/multiplayerSetup.hpp"
#include "lib/Ui/sessionBrowser.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"

namespace {

bool IsIddOf(int32_t idd, std::initializer_list<int32_t> idds) {
  return std::find(idds.begin(), idds.end(), idd) != idds.end();
}

void SetLinkText(const Display &display, int32_t idc, const RString &text) {
  if (ITextContainer *holder = GetTextContainer(display.GetCtrl(idc))) holder->SetText(text);
}

// The panel of one session, as the local-network browser and the quick
// match show it. A row without a key (the host row) shows no state and no
// players.
void ShowSessionPanel(const Display &display, const SessionInfo &session, bool hasKey) {
  SetLinkText(display, 129, session._name);
  SetLinkText(display, 130, SessionGameTypeText(session._gameType, "name"));
  SetLinkText(display, 131, session._mission);
  SetLinkText(display, 132, MPSetupIslandText(session._island));
  // Rows without a key get an empty string rather than no call, so the state of the row shown
  // before does not stay on the panel.
  SetLinkText(display, 133, hasKey ? SessionStateText(session) : RString());
  SetLinkText(display, 134, SessionTimeLeftText(session));
  SetLinkText(display, 135, hasKey ? SessionPlayersText(session) : RString());
}

// The child display by its type; null for another one or none.
template <class T> T *ChildAs(const Display &display) { return dynamic_cast<T *>(display.GetChild()); }

} // namespace

// ---- the local-network browser ----

DisplaySystemLink::OwnedSearch::~OwnedSearch() {
  // Closes only what Start has armed, so a display built with ownSearch false leaves the network
  // manager as it is.
  if (_started) NetworkManager::GetInstance().Close();
}

void DisplaySystemLink::OwnedSearch::Start() {
  // Armed before the start: a start that fails half-way is closed too.
  _started = true;
  (void)NetworkManager::GetInstance().Init(RString(""), NetworkDefaultPort, true);
}

// OnCreateCtrl sets _sessionList while the resource loads, so the list is tested only after that.
// Virtual calls made in here reach this class's versions, even while a DisplayOptiMatch is being
// built on top of it.
DisplaySystemLink::DisplaySystemLink(ControlsContainer *, bool ownSearch) : _ownSearch(ownSearch) {
  LoadDisplayResource(Resource);
  if (IControl *hidden = GetCtrl(IdcHidden)) hidden->ShowCtrl(false);
  if (_ownSearch) _search.Start();
  if (_sessionList) {
    _sessionList->SetCurSel(0);
    UpdateSessionInfo();
  }
}

DisplaySystemLink::~DisplaySystemLink() = default;

// Keeps a pointer to the session list for the other methods. It stays null when the resource has
// no such control, which is why they test it first.
Control *DisplaySystemLink::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  if (idc != IdcList) return Display::OnCreateCtrl(type, idc, cls);
  C2DSessions *list = C2DSessions::CreateOfType(this, type, idc, cls);
  _sessionList = list;
  return list;
}

void DisplaySystemLink::UpdateSessions() {
  // Without a search of its own the display must not refresh, or the network manager's sessions
  // would be put into a list meant for other results.
  if (_sessionList && _ownSearch) _sessionList->Refresh(NetworkManager::GetInstance());
}

void DisplaySystemLink::UpdateSessionInfo() {
  if (!_sessionList) return;
  const int32_t row = _sessionList->GetCurSel();
  // No selection counts as having a key, so the join button stays visible with an empty panel.
  // Only a selected row with an empty key, the host row, hides it.
  const bool hasKey = row < 0 || !_sessionList->GetKey(row).IsEmpty();
  if (IControl *join = GetCtrl(IdcJoin)) join->ShowCtrl(hasKey);
  if (row >= 0) {
    ShowSessionPanel(*this, _sessionList->GetSession(row), hasKey);
  } else {
    // These are the same controls that ShowSessionPanel writes; one added there outside 129 to 135
    // would keep its old text here.
    for (int32_t idc = 129; idc <= 135; ++idc) SetLinkText(*this, idc, RString());
  }
  UpdateKeyHints();
}

void DisplaySystemLink::OnSimulate(EntityAI *vehicle) {
  // The refresh comes first and the panel last, so the panel describes the list as it stands at
  // the end of this step, even if rows or the selection have changed.
  UpdateSessions();
  Display::OnSimulate(vehicle);
  UpdateSessionInfo();
}

void DisplaySystemLink::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  if (IsIddOf(idd, {17, 18, 70})) {
    // The session ends before the base class handles the closed child; DisplayLive and
    // DisplayQuickMatch do these two in the reverse order.
    NetworkManager::GetInstance().EndSession();
    DecrementCounter();
  }
  Display::OnChildDestroyed(idd, exitCode);
}

// ---- the matchmaking result list ----

namespace {

// The "id" of the game type's class in "CfgMPGameTypes" when it is 0 or
// more; else -1.
int32_t MatchGameTypeId(const RString &gameType) {
  // An empty game type stands for any, and -1 is also the answer for an unknown class or an
  // unusable "id", so the result cannot tell these cases apart.
  if (gameType.IsEmpty()) return -1;
  ParamEntryPtr types = Pars().FindEntry("CfgMPGameTypes");
  ParamEntryPtr type = types && types->IsClass() ? types->FindEntry(gameType.Data()) : ParamEntryPtr();
  if (!type || !type->IsClass()) return -1;
  ParamEntryPtr id = type->FindEntry("id");
  if (!id || id->IsClass() || id->IsArray()) return -1;
  const int32_t value = id->GetInt();
  return value >= 0 ? value : -1;
}

} // namespace

DisplayOptiMatch::DisplayOptiMatch(ControlsContainer *parent, int32_t mode, const RString &gameType, int32_t minCount,
                                   int32_t maxCount, int32_t language, int32_t difficulty, int32_t further)
    : DisplaySystemLink(parent, false), _mode(mode), _minCount(minCount > 0 ? minCount : -1),
      _maxCount(maxCount > 0 ? maxCount : -1), _gameTypeId(MatchGameTypeId(gameType)),
      _languageCriterion(language >= 0 ? language : -1), _difficultyCriterion(difficulty >= 0 ? difficulty : -1),
      _furtherCriterion(further >= 0 ? further : -1),
      _playerDifficulty(ProfileMPDifficulty(Glob().config.diffDefault)) {
  // The base constructor has already loaded the resource, so the title control can be set here. In
  // the initializers above, counts of 0 or less become -1, while language, difficulty and the
  // further criterion keep 0 as a real value: difficulty level 0 stays 0, a minimum of 0 becomes
  // -1.
  SetLinkText(*this, IdcTitle, LocalizeStringByName("STR_DISP_MAIN_XBOX_MULTI_OPTIMATCH"));
  UpdateKeyHints();
}

void DisplayOptiMatch::OnButtonClicked(int32_t idc) {
  // The base constructor hides this control, and its button is ignored here as well.
  if (idc == IdcHidden) return;
  DisplaySystemLink::OnButtonClicked(idc);
}

// Skips DisplaySystemLink's version on purpose of its two extra steps: no refresh and no panel
// update per step. The panel follows the selection through OnLBSelChanged instead.
void DisplayOptiMatch::OnSimulate(EntityAI *vehicle) { Display::OnSimulate(vehicle); }

void DisplayOptiMatch::OnLBSelChanged(IControl *control, int32_t) {
  if (control && control->GetIDC() == IdcList) UpdateSessionInfo();
}

// ---- the search criteria ----

DisplayOptiMatchFilter::DisplayOptiMatchFilter(ControlsContainer *) {
  LoadDisplayResource(Resource);
  // Needs the loaded resource, because List finds the controls through _lists, which OnCreateCtrl
  // fills.
  FillLists();
}

Control *DisplayOptiMatchFilter::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  // Stores the control at its distance from FirstList: the first list goes to slot 0, and
  // FirstList + ListCount is already outside.
  if (idc >= FirstList && idc < FirstList + ListCount) _lists[idc - FirstList] = control;
  return control;
}

// Null for an id outside the range, a control that was not created or one that is not a list box;
// callers skip the list or use their "any" answer.
CListBoxContainer *DisplayOptiMatchFilter::List(int32_t idc) const {
  if (idc < FirstList || idc >= FirstList + ListCount) return nullptr;
  return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(_lists[idc - FirstList].GetRef()));
}

namespace {

void AddFilterRow(CListBoxContainer &list, const RString &text, int32_t value) {
  list.SetValue(list.AddString(text), value);
}

} // namespace

// Each list that exists starts with its "any" row selected, so untouched criteria do not narrow
// the search. The game type list carries class names as row data, the others carry numbers as row
// values.
void DisplayOptiMatchFilter::FillLists() {
  if (CListBoxContainer *list = List(IdcGameType)) {
    list->AddString(LocalizeStringByName("STR_GAME_TYPE_ANY"));
    ParamEntryPtr types = Pars().FindEntry("CfgMPGameTypes");
    if (types && types->IsClass()) {
      for (int i = 0; i < types->GetEntryCount(); ++i) {
        ParamEntryPtr type = types->GetEntry(i);
        if (!type || !type->IsClass()) continue;
        const int row = list->AddString(ControlReadText(*type, "name"));
        list->SetData(row, RString(type->GetName().Data()));
      }
    }
    list->SetCurSel(0, true);
  }
  for (const int32_t idc : {IdcMinPlayers, IdcMaxPlayers}) {
    CListBoxContainer *list = List(idc);
    if (!list) continue;
    AddFilterRow(*list, LocalizeStringByName("STR_NUM_PLAYERS_ANY"), -1);
    // The count is stored as the row's value because it differs from the row number: row 3 reads
    // back as 10.
    for (const int32_t count : {2, 5, 10, 20, 50}) AddFilterRow(*list, IntToString(count), count);
    list->SetCurSel(0, true);
  }
  if (CListBoxContainer *list = List(IdcLanguage)) {
    static constexpr std::pair<const char *, int32_t> languages[] = {
        {"STR_LANGUAGE_ANY", -1},   {"STR_LANGUAGE_ENGLISH", 1}, {"STR_LANGUAGE_GERMAN", 3},
        {"STR_LANGUAGE_FRENCH", 4}, {"STR_LANGUAGE_ITALIAN", 6}};
    // The language numbers have gaps, so they too are stored with the rows; the third row, German,
    // reads back as 3 and the fourth, French, as 4.
    for (const auto &[key, value] : languages) AddFilterRow(*list, LocalizeStringByName(key), value);
    list->SetCurSel(0, true);
  }
  if (CListBoxContainer *list = List(IdcDifficulty)) {
    AddFilterRow(*list, LocalizeStringByName("STR_DIFFICULTY_ANY"), -1);
    const int32_t levels = Glob().config.diffNames.ItemCount();
    // The "any" row shifts the levels by one: level 0 sits in row 1, and its value gives the level
    // back.
    for (int32_t level = 0; level < levels; ++level) AddFilterRow(*list, SessionDifficultyName(level), level);
    list->SetCurSel(0, true);
  }
}

RString DisplayOptiMatchFilter::GetGameType() const {
  const CListBoxContainer *list = List(IdcGameType);
  // Without a valid selection the type is empty, which MatchGameTypeId turns into -1.
  if (!list || !list->InList(list->GetCurSel())) return RString();
  return list->GetData(list->GetCurSel());
}

int32_t DisplayOptiMatchFilter::SelectedValue(int32_t idc) const {
  const CListBoxContainer *list = List(idc);
  // A missing list or selection gives the same -1 as the "any" row, so the caller needs no extra
  // test.
  if (!list || !list->InList(list->GetCurSel())) return -1;
  return list->GetValue(list->GetCurSel());
}

// ---- the matchmaking menu ----

DisplayLive::DisplayLive(ControlsContainer *, int32_t mode) : _mode(mode) { LoadDisplayResource(Resource); }

void DisplayLive::HostSession() {
  NetworkManager &network = NetworkManager::GetInstance();
  (void)network.CreateSession(_mode, RString(""), RString(""), 8, false, GetDefaultPort(), 0, RString(""), 0);
  // The result of CreateSession is dropped; whether a server now exists decides. Without one no
  // child opens and the menu stays as it was.
  if (network.HasServer()) SetChild(new (std::nothrow) DisplayServer());
}

void DisplayLive::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case 101: SetChild(new (std::nothrow) DisplayQuickMatch(this, _mode)); return;
  // Opens only the criteria; the result list follows from OnChildDestroyed once they close with
  // exit code 1.
  case 102: SetChild(new (std::nothrow) DisplayOptiMatchFilter(this)); return;
  case 103: HostSession(); return;
  default: Display::OnButtonClicked(idc); return;
  }
}

// Every path calls the base class exactly once, and a new child is set only after that call has
// dealt with the old one. Keep both when adding a case.
void DisplayLive::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  switch (idd) {
  case 17:
  case 70:
  case 114:
    Display::OnChildDestroyed(idd, exitCode);
    NetworkManager::GetInstance().EndSession();
    return;
  case FilterIDD: {
    // The criteria are read before the filter goes.
    const auto *filter = ChildAs<DisplayOptiMatchFilter>(*this);
    // Any other exit code leaves the switch, so the criteria just close through the base call at
    // the end.
    if (exitCode != 1 || !filter) break;
    const RString gameType = filter->GetGameType();
    const int32_t fewest = filter->GetMinPlayers(), most = filter->GetMaxPlayers();
    const int32_t language = filter->GetLanguage(), difficulty = filter->GetDifficulty();
    const int32_t further = filter->GetFurtherCriterion();
    Display::OnChildDestroyed(idd, exitCode);
    // Only the copied values are used from here on, since filter may point to a destroyed display
    // after the base call.
    SetChild(new (std::nothrow) DisplayOptiMatch(this, _mode, gameType, fewest, most, language, difficulty, further));
    return;
  }
  case HostOfferIDD:
    Display::OnChildDestroyed(idd, exitCode);
    // An offer accepted with this code leads to a question box, whose answer comes back to this
    // method as HostQuestionIDD; exit code 1 there starts hosting.
    if (exitCode == HostOfferExitCode)
      CreateQuestionBox(LocalizeStringByName("STR_XBOX_MSG_HOST_SESSION"), HostQuestionIDD);
    return;
  case HostQuestionIDD:
    Display::OnChildDestroyed(idd, exitCode);
    if (exitCode == 1) HostSession();
    return;
  default: break;
  }
  Display::OnChildDestroyed(idd, exitCode);
}

// ---- the quick match ----

namespace {

DisplayQuickMatch::SessionSearch &QuickMatchSearch() {
  // Created on first use, so a search can be set before other static objects of the program are
  // ready. All quick matches share it.
  static DisplayQuickMatch::SessionSearch search;
  return search;
}

} // namespace

DisplayQuickMatch::SessionSearch DisplayQuickMatch::SetSessionSearch(SessionSearch search) {
  // Hands back the search that was set before, so a caller can put it back later.
  return std::exchange(QuickMatchSearch(), std::move(search));
}

DisplayQuickMatch::DisplayQuickMatch(ControlsContainer *, int32_t mode) : _mode(mode) {
  _sessions.Clear();
  LoadDisplayResource(Resource);
  // The search is optional and is tested before the call. It runs before the first
  // UpdateSessionInfo, so what it adds at once is already shown when the display opens.
  if (const SessionSearch &search = QuickMatchSearch()) search(_sessions, _mode);
  // A single session leaves nothing to step to. With no session the button stays enabled, but
  // OnButtonClicked ignores it for fewer than two.
  if (_sessions.Size() == 1)
    if (IControl *next = GetCtrl(IdcNext)) next->EnableCtrl(false);
  _current = 0;
  UpdateSessionInfo();
}

DisplayQuickMatch::~DisplayQuickMatch() { _sessions.Clear(); }

void DisplayQuickMatch::UpdateSessionInfo() {
  // With no session the panel texts and key hints stay as they are.
  if (_sessions.Size() == 0) return;
  // The list is filled from outside and may have shrunk below the entry.
  if (_current < 0 || _current >= _sessions.Size()) _current = 0;
  const SessionInfo &session = _sessions[_current];
  ShowSessionPanel(*this, session, true);
  SetLinkText(*this, 139, RString());
  SetLinkText(*this, 138, SessionDifficultyName(session._difficulty));
  UpdateKeyHints();
}

void DisplayQuickMatch::OnButtonClicked(int32_t idc) {
  if (idc == 1) return;
  if (idc != IdcNext) {
    Display::OnButtonClicked(idc);
    return;
  }
  const int32_t count = _sessions.Size();
  if (count < 2) return;
  if (_current < 0 || _current >= count) _current = 0;
  // Wraps at the end: with three sessions the entries go 0, 1, 2, 0. If the list shrank to three
  // while entry 5 was current, the line above makes it 0 and this click shows entry 1.
  _current = _current + 1 < count ? _current + 1 : 0;
  UpdateSessionInfo();
}

void DisplayQuickMatch::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  Display::OnChildDestroyed(idd, exitCode);
  if (!IsIddOf(idd, {17, 18, 70})) return;
  NetworkManager::GetInstance().EndSession();
  // A negative exit code means none has been set yet; one that is already set is kept rather than
  // replaced by 2.
  if (GetExitCode() < 0) Exit(2);
}

// The debriefing display: its controls by role, buttons, links and keys,
// the session's player list, and the four texts built from the statistics,
// the world's end, the mission's intel and briefing document.
#include "lib/Ui/displayDebriefing.hpp"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "El/Common/gameDirs.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Containers/quickSort.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/briefing.hpp"
#include "lib/Ui/campaignFlow.hpp"
#include "lib/Ui/listBox.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/Ui/displayMPPlayers.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Client states 7 to 10 are listed as still playing and 11 as finished; OnSimulate colours and
// groups the player rows by these bounds.
constexpr int32_t DebriefingInMissionFirst = 7, DebriefingInMissionLast = 10, DebriefingFinished = 11;
constexpr float DebriefingScorePictureSize = 16;

// Gives a null string as an empty one, because stricmp and the number formatting need a real
// pointer.
const char *DebriefingText(const RString &text) { return text.Data() ? text.Data() : ""; }
RString DebriefingString(const char *key) { return LocalizeStringByName(key); }

// Asks the network at the moment of the call. _hostOrAdmin holds the role last acted upon, and
// OnSimulate compares the two to notice a change.
bool DebriefingHostOrAdmin() {
  const NetworkManager &network = NetworkManager::GetInstance();
  return network.HasServer() || network.IsGameMaster();
}

} // namespace

// A change of 2.7 is cut to 2 and gives 3 good pictures, -2.7 is cut to -2 and gives 2 bad ones. A
// change of -0.5 is cut to zero, so it counts as good with 1 picture, and so does NaN.
int32_t ScorePictureCount(double change, bool &bad) {
  double s = std::isnan(change) ? 0.0 : std::trunc(change);
  s = s > double(INT_MAX) ? double(INT_MAX) : s < double(INT_MIN) ? double(INT_MIN) : s;
  bad = s < 0;
  // The sum stays in double because INT_MAX + 1 and the negated INT_MIN do not fit an int; the
  // conversion comes after the limit of MaxScorePictures.
  const double count = bad ? -s : s + 1;
  return count > MaxScorePictures ? MaxScorePictures : int32_t(count);
}

// ---- the display ----

DisplayDebriefing::DisplayDebriefing(bool singlePlayer, bool restartEnabled)
    : _singlePlayer(singlePlayer), _restartEnabled(restartEnabled) {
  // The controls must exist before anything below: Show and SetCtrlText pass over a missing
  // control silently, and the section builders skip a null document.
  LoadDisplayResource(Resource);
  // Without the entry _statisticsLinks keeps its default of true.
  if (ParamEntryPtr cls = Pars().FindEntry(Resource); cls && cls->IsClass())
    if (ParamEntryPtr links = cls->FindEntry("statisticsLinks")) _statisticsLinks = links->GetInt() != 0;
  SetEnableSimulation(false);

  // With a panel the whole panel starts closed; a resource without one hides the statistics
  // document itself.
  if (GetCtrl(IDCStatisticsPanel)) Show(IDCStatisticsPanel, false);
  else Show(IDCStatistics, false);

  NetworkManager &network = NetworkManager::GetInstance();
  // The host or administrator is tested first, so a host that also has a client state is not taken
  // for a plain client. A client state of 0 or less counts as no session.
  if (DebriefingHostOrAdmin()) {
    _hostOrAdmin = true, _client = false;
    Show(IDCRestart, false);
    // The label is set although the button is hidden: when the role is lost, OnSimulate shows the
    // button without setting its text.
    SetCtrlText(IDCRestart, "STR_DISP_CLIENT_READY");
  } else if (network.GetClientState() <= 0) {
    _hostOrAdmin = _client = false;
    // Outside a session the player list and its button have nothing to show. Restart depends on
    // what the creator of the display allowed.
    for (int32_t idc : {106, 107, 108, int32_t(IDCPlayers), int32_t(IDCPlayersButton)}) Show(idc, false);
    Show(IDCRestart, _restartEnabled);
  } else {
    _client = true;
    SetCtrlText(IDCRestart, "STR_DISP_CLIENT_READY");
    SetCtrlText(IDCCancel, "STR_DISP_DISCONNECT");
  }

  _objectivesShown = false;
  // Without a world the normal debriefing is built.
  if (GWorld && GWorld->_missionFailed) CreateFailedDebriefing();
  else CreateDebriefing();
  // Comes after the text, since it reads _objectivesShown and the number of statistics sections,
  // which the section builders set.
  UpdateButtons();

  // The documents' controls take the height of their text, so that a group
  // around them can scroll it.
  FitDebriefingHeights(*this, {int32_t(IDCDebriefing), int32_t(IDCObjectives), int32_t(IDCStatistics)});
}

DisplayDebriefing::~DisplayDebriefing() = default;

// The recorded pointers are not owned. They stay null when the resource lacks the control, which
// is why the builders test them before use.
Control *DisplayDebriefing::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (!control) return control;
  switch (idc) {
  case IDCStatistics: _statistics = GetHTMLContainer(control); break;
  case IDCDebriefing: _debriefing = GetHTMLContainer(control); break;
  case IDCObjectives: _objectives = GetHTMLContainer(control); break;
  case IDCInfo: _info = GetHTMLContainer(control); break;
  case IDCTitle: _title = GetTextContainer(control); break;
  default: break;
  }
  if (idc == IDCDebriefing || idc == IDCInfo) control->EnableCtrl(false);
  // Counterpart of IDCPanelClosed, which stays visible; OnHTMLLink swaps the two when the panel
  // opens or closes.
  if (idc == IDCPanelOpen || idc == IDCHiddenAtStart) control->ShowCtrl(false);
  return control;
}

bool DisplayDebriefing::IsShown(int32_t idc) const {
  const IControl *control = GetCtrl(idc);
  return control && control->IsVisible();
}

void DisplayDebriefing::Show(int32_t idc, bool show) {
  if (IControl *control = GetCtrl(idc)) control->ShowCtrl(show);
}

void DisplayDebriefing::SetCtrlText(int32_t idc, const char *key) {
  if (ITextContainer *text = GetTextContainer(GetCtrl(idc))) (void)text->SetText(DebriefingString(key));
}

// Has to run after a change of the panel, the page or _objectivesShown, because the buttons do not
// follow these by themselves.
void DisplayDebriefing::UpdateButtons() {
  const bool hasPanel = GetCtrl(IDCStatisticsPanel) != nullptr;
  const bool panelOpen = IsShown(IDCStatisticsPanel);
  if (hasPanel && _objectivesShown) {
    Show(IDCObjectivesHint, true);
    SetCtrlText(IDCObjectivesHint, panelOpen ? "STR_DISP_XBOX_HINT_OBJECTIVES_HIDE" : "STR_DISP_XBOX_HINT_OBJECTIVES");
  } else {
    Show(IDCObjectivesHint, false);
  }
  Show(IDCHidden, false);
  // Without a statistics document the values are -1 and 0, which hides both page buttons. With 3
  // sections and the first one current, 0 > 0 hides the previous button and 0 < 2 shows the next
  // one.
  const int current = _statistics ? _statistics->GetCurrentSection() : -1;
  const int count = _statistics ? _statistics->GetSectionCount() : 0;
  Show(IDCPreviousPage, !panelOpen && current > 0);
  Show(IDCNextPage, !panelOpen && current < count - 1);
}

void DisplayDebriefing::OnButtonClicked(int32_t idc) {
  NetworkManager &network = NetworkManager::GetInstance();
  switch (idc) {
  case IDCOk:
  case IDCCancel:
    if (DebriefingHostOrAdmin()) network.SetClientState(ClientStateDebriefingRead);
    // A negative exit code means that no exit was requested yet, so a second click cannot replace
    // the first code.
    if (GetExitCode() < 0) Exit(idc);
    return;
  case IDCClose:
    if (GetExitCode() < 0) Exit(IDCClose);
    return;
  case IDCRestart:
    if (_restartEnabled) Exit(IDCRestart);
    return;
  case IDCPlayersButton:
    if (_hostOrAdmin || _client) SetChild(new DisplayMPPlayers());
    return;
  case IDCObjectivesHint:
    // The same condition under which UpdateButtons shows the hint.
    if (GetCtrl(IDCStatisticsPanel) && _objectivesShown) {
      Show(IDCStatisticsPanel, !IsShown(IDCStatisticsPanel));
      UpdateButtons();
    }
    return;
  case IDCHidden: return;
  case IDCPreviousPage:
  case IDCNextPage: {
    // Repeats the test that hides the page buttons, so a click that still arrives turns no page
    // under the open panel.
    if (IsShown(IDCStatisticsPanel) || !_statistics) return;
    const int current = _statistics->GetCurrentSection();
    const int count = _statistics->GetSectionCount();
    const int next = idc == IDCPreviousPage ? current - 1 : current + 1;
    // Pages do not wrap round: going back from 0 gives -1 and going on from the last gives count,
    // and both are refused.
    if (next < 0 || next >= count) return;
    _statistics->SetCurrentSection(next);
    UpdateButtons();
    return;
  }
  default: Display::OnButtonClicked(idc);
  }
}

void DisplayDebriefing::OnHTMLLink(int32_t idc, const RString &link) {
  const char *text = DebriefingText(link);
  // A link counts only in its own document: opening from the objectives, closing from the
  // statistics. Other links do nothing here.
  if (idc == IDCObjectives && stricmp(text, "stat:open") == 0) {
    Show(IDCStatisticsPanel, true);
    Show(IDCPanelOpen, true);
    Show(IDCPanelClosed, false);
    UpdateButtons();
  } else if (idc == IDCStatistics && stricmp(text, "stat:close") == 0) {
    Show(IDCStatisticsPanel, false);
    Show(IDCPanelOpen, false);
    Show(IDCPanelClosed, true);
    UpdateButtons();
  }
}

bool DisplayDebriefing::OnKeyDown(int32_t key) {
  // The press is reported as handled without an action, so that the base class does not act on it;
  // the release in OnKeyUp does the work.
  if (key == SpaceKey) return true;
  return Display::OnKeyDown(key);
}

bool DisplayDebriefing::OnKeyUp(int32_t key) {
  if (key == SpaceKey) OnButtonClicked(IDCOk);
  return Display::OnKeyUp(key);
}

void DisplayDebriefing::OnSimulate(EntityAI *vehicle) {
  const NetworkManager &network = NetworkManager::GetInstance();
  const bool hostOrAdmin = DebriefingHostOrAdmin();
  // The controls are touched only when the live role differs from the remembered one, not in every
  // frame. _client stays as it was, so a client who becomes administrator has both flags set.
  if (_hostOrAdmin && !hostOrAdmin) {
    _hostOrAdmin = false;
    Show(IDCRestart, true);
    SetCtrlText(IDCCancel, "STR_DISP_DISCONNECT");
  } else if (!_hostOrAdmin && hostOrAdmin) {
    _hostOrAdmin = true;
    Show(IDCRestart, false);
    SetCtrlText(IDCCancel, "STR_DISP_CONTINUE");
  }

  if (auto *list = dynamic_cast<CListBox *>(GetCtrl(IDCPlayers))) {
    // The list is rebuilt in every frame, so the selection is carried over as a row number. It may
    // thus end on another player when the order changes; no selection becomes row 0.
    const int selected = list->GetCurSel() > 0 ? list->GetCurSel() : 0;
    list->SetReadOnly(true);
    list->Clear();
    const PackedColor red(Color(1, 0, 0, 1)), yellow(Color(1, 1, 0, 1)), green(Color(0, 1, 0, 1));
    for (int i = 0; i < network.GetPlayerCount(); ++i) {
      const NetworkManager::PlayerInfo info = network.GetPlayerInfo(i);
      if (info.player == 1) continue;
      const PlayerIdentity *identity = network.FindIdentity(info.player);
      if (!identity) continue;
      const int row = list->AddString(identity->name);
      const int32_t state = identity->clientState;
      const bool playing = state >= DebriefingInMissionFirst && state <= DebriefingInMissionLast;
      const PackedColor color = playing ? red : state == DebriefingFinished ? yellow : green;
      list->SetFtColor(row, color);
      list->SetSelColor(row, color);
      // The value is the sort key that keeps players of one colour together: state 8 gives red and
      // 0, state 11 yellow and 1, a state outside 7 to 11 green and 2.
      list->SetValue(row, playing ? 0 : state == DebriefingFinished ? 1 : 2);
    }
    list->SortItemsByValue();
    // Set after the sort, since the number refers to the sorted rows.
    list->SetCurSel(selected, false);
  }
  Display::OnSimulate(vehicle);
}

// ---- the text ----

void DisplayDebriefing::CreateDebriefing() { BuildText(false); }

void DisplayDebriefing::CreateFailedDebriefing() {
  _hostOrAdmin = _client = false;
  BuildText(true);
}

void DisplayDebriefing::BuildText(bool failed) {
  if (!failed) LogReportLine("Creating debriefing");
  // The copy must be taken before the update: AddInfoSection gets the mission's gain as GStats
  // minus _stats. After a failed mission there is no update, so the campaign totals stay as they
  // were.
  _stats = GStats;
  if (!failed) GStats._campaign.Update(GStats._mission);
  const float timeOfYear = Glob().clock.GetTimeInYear();

  const RString playerName = DebriefingPlayerName(GStats, GetLocalPlayerName());
  // The briefing is loaded into both documents before AddDebriefingSection and
  // AddObjectivesSection add their parts to them.
  LoadDebriefingBriefing(_debriefing, _objectives);
  SetTitle();
  AddInfoSection(playerName, timeOfYear, failed);
  AddDebriefingSection();
  AddObjectivesSection();
  AddStatisticsSection(playerName);

  // Stands last because the sections above read GStats and the mission template, which belong to
  // the mission just ended. Without a world the end is passed as 0.
  if (!failed && !CurrentCampaign().IsEmpty()) CampaignMissionEnded(GWorld ? GWorld->_endMission : 0);
}

void DisplayDebriefing::SetTitle() {
  if (_title) SetDebriefingTitle(*_title);
}

void DisplayDebriefing::AddInfoSection(const RString &playerName, float timeOfYear, bool failed) {
  if (!_info) return;
  CHTML &document = *_info;
  const int section = BeginDebriefingSection(document, "__INFO");
  AddDebriefingLine(document, section,
                    DebriefingRankLine(int32_t(GStats._campaign._playerInfo.rank), playerName, false));
  const ArcadeIntel &intel = GMissionTemplate().intel;
  // The duration runs from the date and time in the mission's intel to the clock's present time in
  // the year.
  AddDebriefingLine(document, section,
                    DebriefingDurationLine(MissionDurationOf(intel.year, intel.month, intel.day, intel.hour,
                                                             intel.minute, double(timeOfYear))));

  // Experience and score appear only after a success outside a session. With 120 points before the
  // update and 150 after it, the line shows 30.
  if (!failed && !_hostOrAdmin && !_client) {
    const double experience = double(GStats._campaign._playerInfo.experience) - double(_stats._campaign._playerInfo.experience);
    document.AddText(section, FormatSingleNumber(DebriefingText(DebriefingString("STR_BRIEF_SCORE")), experience),
                     CHTML::FormatP, CHTML::AlignLeft);
    bool bad = false;
    const int32_t count = ScorePictureCount(double(GStats._campaign._score) - double(_stats._campaign._score), bad);
    const DifficultySettings &difficulty = Glob().config.GetDifficultySettings();
    const RString &picture = bad ? difficulty.badScoreImage : difficulty.scoreImage;
    for (int32_t i = 0; i < count; ++i)
      (void)document.AddPicture(section, picture, DebriefingScorePictureSize, DebriefingScorePictureSize);
    document.AddBreak(section, 1.0f);
  }
  FinishDebriefingSection(document, section, "__INFO");
}

void DisplayDebriefing::AddDebriefingSection() {
  if (_debriefing) AddDebriefingEndSection(*_debriefing);
}

void DisplayDebriefing::AddObjectivesSection() {
  if (!_objectives) return;
  // The result decides whether UpdateButtons offers the objectives hint. The last argument tells
  // whether the player's unit still exists.
  _objectivesShown = AddDebriefingObjectivesSection(*_objectives, _statisticsLinks,
                                                    GStats._campaign._playerInfo.unit.GetLink() != nullptr);
}

void DisplayDebriefing::AddStatisticsSection(const RString &playerName) {
  // Takes the mission part from the copy, so the campaign update in BuildText cannot affect what
  // is listed.
  if (_statistics) AddDebriefingStatisticsSection(*_statistics, _stats._mission, playerName, _statisticsLinks);
}

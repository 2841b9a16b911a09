// The mission display's gadget settings and leaving with its exit save, and
// the mission end and mission fail displays with their revert list.
#include "lib/Ui/missionEndDisplays.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringIds.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/debriefingText.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Carries the player's choice at the end of a mission back to the opener as an exit code, and lets
// the first code set stand. The end and fail displays draw their quote, load their resource, whose
// controls pass through OnCreateCtrl, and then call InitRevert, which needs those controls. A
// click on 104 either opens the revert list as a child or exits at once. The child's answer comes
// back through OnChildDestroyed, which turns it into this display's own code. The mission
// display's part stands apart: it applies map gadget settings and refuses to leave while its exit
// save fails.
bool MissionEndIsNetworkGame() { return GWorld && GWorld->GetMode() == World::GModeNetware; }

// The boolean entry of the mission description, else true.
bool MissionGadgetShown(const ParamEntry &description, const char *name) {
  ParamEntryPtr entry = description.FindEntry(name);
  // A missing entry leaves the gadget shown, and so does a class or array of that name; only a
  // plain value that reads false hides it.
  return !entry || entry->IsClass() || entry->IsArray() || entry->GetBool();
}

// Null when the display has no such control or the object found is not a Control, so callers test
// the result.
Control *MissionEndControl(const ControlsContainer &display, int32_t idc) {
  return dynamic_cast<Control *>(display.GetCtrl(idc));
}

void MissionEndShow(const ControlsContainer &display, int32_t idc, bool show) {
  if (Control *control = MissionEndControl(display, idc)) control->ShowCtrl(show);
}

void MissionEndSetText(Control *control, const RString &text) {
  if (ITextContainer *holder = GetTextContainer(control)) holder->SetText(text);
}

} // namespace

// ---- the mission display ----

void DisplayMission::ApplyGadgetSettings() {
  if (!GWorld) return;
  // Comes before the fetch below, which needs the map display to exist; without one the settings
  // are dropped.
  GWorld->CreateMap();
  auto *map = dynamic_cast<DisplayMap *>(GWorld->GetMainMapDisplay());
  if (!map) return;
  const ParamFile &description = MissionConfig();
  const bool showMap = MissionGadgetShown(description, "showMap");
  const bool showWatch = MissionGadgetShown(description, "showWatch");
  const bool showCompass = MissionGadgetShown(description, "showCompass");
  const bool showNotepad = MissionGadgetShown(description, "showNotepad");
  const bool showGPS = MissionGadgetShown(description, "showGPS");
  map->SetMapAllowed(showMap);
  map->SetWatchAllowed(showWatch);
  map->SetCompassAllowed(showCompass);
  map->SetGPSAllowed(showGPS);
  map->SetShowNotepad(showNotepad);
}

// True means leaving may go ahead, also when no save applies here. The flag is set only after a
// successful save, so a failed one is tried again on the next call and a successful one is not
// written twice.
bool DisplayMission::MakeExitSave() {
  if (_exitSaved || !CanSaveGameOutsideCampaign()) return true;
  if (!GWorld || !GWorld->SaveGameType(ContinueSaveKind)) return false;
  _exitSaved = true;
  return true;
}

void DisplayMission::LeaveMission() {
  if (!MakeExitSave()) return;
  if (GWorld) GWorld->CloseUserDialogs(106);
  // An exit code already set is kept.
  if (GetExitCode() < 0) Exit(106);
}

// ---- what the end displays share ----

void MissionOverDisplay::ExitOnce(int32_t code) {
  // A negative code means none is set yet. After 105 a later 106 changes nothing.
  if (GetExitCode() < 0) Exit(code);
}

void MissionOverDisplay::InitRevert(const SaveTimeRequests &saves) {
  // The condition covers the loop alone: a network game keeps no saves, yet its controls are still
  // set up below.
  if (!MissionEndIsNetworkGame())
    for (int kind = 0; kind < SaveKindCount; ++kind) {
      // Cleared first, so that a request whose file is not found leaves null, which HasRevertPoint
      // relies on.
      _saves[kind] = FileTimeRef();
      if (SaveRequestFound(saves[kind])) _saves[kind] = saves[kind];
    }
  MissionEndShow(*this, 105, false);
  MissionEndShow(*this, 106, false);
  // Must follow the loop, since the label depends on the saves just kept.
  SetControlMarkup(*this, 104, LocalizeStringByName(HasRevertPoint() ? "STR_DISP_REVERT" : "STR_SINGLE_RESTART"));
}

// A continue save alone does not count: the button then restarts instead of opening a list.
bool MissionOverDisplay::HasRevertPoint() const {
  for (int kind = 0; kind < SaveKindCount; ++kind)
    if (kind != ContinueSaveKind && _saves[kind]) return true;
  return false;
}

void MissionOverDisplay::OnRevertClicked() {
  // Uses the same test as the label in InitRevert, so the button does what it says.
  if (!MissionEndIsNetworkGame() && HasRevertPoint()) SetChild(new DisplayInterruptRevert(_saves));
  else ExitOnce(106);
}

void MissionOverDisplay::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The selection is read before the base handler runs, because that releases the child and the
  // pointer must not be used afterwards.
  const auto *revert = idd == DisplayInterruptRevert::IDD ? dynamic_cast<const DisplayInterruptRevert *>(GetChild())
                                                          : nullptr;
  const int32_t selected = revert ? revert->GetSelectedSave() : -1;
  Display::OnChildDestroyed(idd, exitCode);
  if (idd == DisplayInterruptRevert::IDD) {
    // The list's codes are not this display's codes: its 105 becomes 104 here, while 105 here
    // means a chosen save. Codes not handled leave the display open.
    if (exitCode == 102) {
      _chosenSave = selected;
      ExitOnce(105);
    } else if (exitCode == 105) {
      ExitOnce(104);
    } else if (exitCode == 117) {
      // Asked only after the list is released; the answer returns to this method under RestartIDD.
      AskWithPadButtons(*this, RestartIDD, "STR_XBOX_QUESTION_RESTART_MISSION", false,
                        "STR_DISP_XBOX_HINT_MISSION_RESTART", "STR_DISP_XBOX_HINT_NO");
    }
  } else if (idd == RestartIDD && exitCode == 1) {
    ExitOnce(106);
  }
}

// ---- the mission end display ----

int32_t RegisteredQuoteCount() {
  if (IDS_QUOTE_1 < 0 || IDS_QUOTE_LAST < 0 || IDS_QUOTE_LAST < IDS_QUOTE_1) return 0;
  // Successive quotes lie two ids apart. With first id 10 and last id 14 this gives 3 pairs,
  // indices 0 to 2.
  return (IDS_QUOTE_LAST - IDS_QUOTE_1) / 2 + 1;
}

int32_t MissionEndQuoteIndex(float random, int32_t count) {
  // Also keeps the clamp below valid, whose upper bound would be -1 for a count of 0.
  if (count <= 1) return 0;
  // Gives each index an equal share of the draws. With count 4, a draw of 0.6 gives 1.9 and so 2,
  // and 0.99 gives 3.46 and so 3.
  const double index = std::round(double(random) * count - 0.5);
  // A draw of 0 gives -0.5, which rounds away from zero to -1.
  return int32_t(std::clamp(index, 0.0, double(count - 1)));
}

RString MissionEndLivesText(int32_t lives) {
  if (lives <= 0) return RString();
  if (lives == 1) return LocalizeStringByName("STR_LIVES_1");
  const RString count(std::to_string(lives).c_str());
  return FormatLocalizedWithText(lives <= 3 ? "STR_LIVES_3" : "STR_LIVES_MORE", count);
}

bool MissionEndTeamSwitchPossible() {
  if (!GWorld || MissionEndIsNetworkGame() || !GWorld->IsTeamSwitchEnabled()) return false;
  const Object *player = GWorld->GetPlayerOn();
  for (const Ref<AIBrain> &unit : GWorld->SwitchableUnits()) {
    if (!unit) continue;
    const int state = unit->GetLifeState();
    // The unit already controlled is left out, so a player who is the last one alive has nobody to
    // switch to.
    if ((state == 0 || state == 4 || state == 5) && unit->GetPerson() != player) return true;
  }
  return false;
}

DisplayMissionEnd::DisplayMissionEnd(const SaveTimeRequests &saves) {
  // Drawn before the resource loads, because OnCreateCtrl reads it to fill the quote and author.
  _quote = MissionEndQuoteIndex(GRandGen.NextFloat(), RegisteredQuoteCount());
  LoadDisplayResource(Resource);
  if (Control *teamSwitch = MissionEndControl(*this, 107)) teamSwitch->EnableCtrl(MissionEndTeamSwitchPossible());
  InitRevert(saves);
}

Control *DisplayMissionEnd::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = MissionOverDisplay::OnCreateCtrl(type, idc, cls);
  if (idc == 101) {
    MissionEndSetText(control, MissionEndLivesText(GStats._mission._lives));
  } else if (idc == 102) {
    // Quote and author use the same step of 2 x _quote, which keeps them a matching pair; change
    // both together.
    MissionEndSetText(control, RString("\"") + LocalizeString(IDS_QUOTE_1 + 2 * _quote) + RString("\""));
    if (control) control->EnableCtrl(false);
  } else if (idc == 103) {
    MissionEndSetText(control, LocalizeString(IDS_AUTHOR_1 + 2 * _quote));
  }
  return control;
}

void DisplayMissionEnd::OnButtonClicked(int32_t idc) {
  if (idc == 104) OnRevertClicked();
  else ExitOnce(idc);
}

// ---- the mission fail display ----

DisplayMissionFail::DisplayMissionFail(const SaveTimeRequests &saves) {
  SetEnableFlag3(false);
  _quote = MissionEndQuoteIndex(GRandGen.NextFloat(), RegisteredQuoteCount());
  LoadDisplayResource(Resource);
  // Read before BuildDebriefing, which passes the setting on to the objectives and statistics
  // sections.
  if (ParamEntryPtr cls = Pars().FindEntry(Resource); cls && cls->IsClass())
    if (ParamEntryPtr links = cls->FindEntry("statisticsLinks")) _statisticsLinks = links->GetBool();
  InitRevert(saves);
  BuildDebriefing();
  ++GOpenInteractiveDisplays;
  // Runs last, as the heights depend on the text BuildDebriefing has written.
  FitDebriefingHeights(*this, {113, 114, 103});
}

// Balances the increment in the constructor.
DisplayMissionFail::~DisplayMissionFail() { --GOpenInteractiveDisplays; }

CHTML *DisplayMissionFail::Document(int32_t idc) const { return GetHTMLContainer(GetStatisticsControl(idc)); }

void DisplayMissionFail::BuildDebriefing() {
  // The copy keeps the text the same while the game goes on.
  _stats = GStats;
  const RString playerName = DebriefingPlayerName(_stats, RString());
  // These come from the controls kept in OnCreateCtrl, so the resource must be loaded by now. A
  // document the resource lacks is null and its section is skipped.
  CHTML *debriefing = Document(113), *objectives = Document(114), *info = Document(115),
        *statistics = Document(103);
  LoadDebriefingBriefing(debriefing, objectives);
  if (ITextContainer *title = GetTextContainer(GetStatisticsControl(112))) SetDebriefingTitle(*title);

  if (info) {
    // A rank outside private..colonel (a save game's statistics are outside
    // data) shows the nearest rank rather than an unrelated string.
    const int section = BeginDebriefingSection(*info, "__INFO");
    AddDebriefingLine(*info, section, DebriefingRankLine(int32_t(_stats._campaign._playerInfo.rank), playerName, true));
    const ArcadeIntel &intel = GMissionTemplate().intel;
    // The duration runs from the mission template's start date to the clock at construction, so it
    // does not grow while the display is open.
    const double now = double(Glob().clock.GetTimeInYear());
    AddDebriefingLine(*info, section,
                      DebriefingDurationLine(MissionDurationOf(intel.year, intel.month, intel.day, intel.hour,
                                                               intel.minute, now, true)));
    info->AddBreak(section, 1.0f);
    FinishDebriefingSection(*info, section, "__INFO");
  }
  if (debriefing) AddDebriefingEndSection(*debriefing);
  // Stays false when the resource has no control 114.
  _objectivesShown = false;
  if (objectives) _objectivesShown = AddDebriefingObjectivesSection(*objectives, _statisticsLinks, true);
  if (statistics) AddDebriefingStatisticsSection(*statistics, _stats._mission, playerName, _statisticsLinks);
}

Control *DisplayMissionFail::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = MissionOverDisplay::OnCreateCtrl(type, idc, cls);
  // _kept runs parallel to KeptIDCs: a control is stored at the position of its idc, and
  // GetStatisticsControl searches the same way.
  for (size_t i = 0; i < std::size(KeptIDCs); ++i)
    if (KeptIDCs[i] == idc) _kept[i] = control;
  if (control && (idc == 103 || idc == 124)) control->ShowCtrl(false);
  return control;
}

Control *DisplayMissionFail::GetStatisticsControl(int32_t idc) const {
  for (size_t i = 0; i < std::size(KeptIDCs); ++i)
    if (KeptIDCs[i] == idc) return _kept[i].GetLink();
  return nullptr;
}

void DisplayMissionFail::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case 1:
  case 2: {
    NetworkManager &network = NetworkManager::GetInstance();
    if (network.HasServer() || network.IsGameMaster()) network.SetClientState(DebriefingReadClientState);
    ExitOnce(idc);
    break;
  }
  case 3:
    ExitOnce(3);
    break;
  case 104:
    OnRevertClicked();
    break;
  default:
    // Unlike on the end display, a button not listed here does not exit with its own idc from this
    // code.
    MissionOverDisplay::OnButtonClicked(idc);
    break;
  }
}

void DisplayMissionFail::OnHTMLLink(int32_t idc, const RString &link) {
  // The idc is tested too, so the same link in another document does nothing. 123 and 124 swap,
  // one shown as the other is hidden.
  if (idc == 114 && stricmp(link.Data(), "stat:open") == 0) {
    MissionEndShow(*this, 124, true);
    MissionEndShow(*this, 123, false);
  } else if (idc == 103 && stricmp(link.Data(), "stat:close") == 0) {
    MissionEndShow(*this, 124, false);
    MissionEndShow(*this, 123, true);
  }
}

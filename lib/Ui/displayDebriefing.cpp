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

// The kill and casualty lists keep their first rows inside the building
// operation.
constexpr int DebriefingLocalRows = 32;
using DebriefingKillRows = AutoArray<DebriefingKillRow, MemAllocLocal<DebriefingKillRow, DebriefingLocalRows>>;
using DebriefingCasualtyRows =
    AutoArray<DebriefingCasualtyRow, MemAllocLocal<DebriefingCasualtyRow, DebriefingLocalRows>>;

constexpr int32_t DebriefingInMissionFirst = 7, DebriefingInMissionLast = 10, DebriefingFinished = 11;
constexpr float DebriefingScorePictureSize = 16;

const char *DebriefingText(const RString &text) { return text.Data() ? text.Data() : ""; }
RString DebriefingString(const char *key) { return LocalizeStringByName(key); }

bool DebriefingHostOrAdmin() {
  const NetworkManager &network = NetworkManager::GetInstance();
  return network.HasServer() || network.IsGameMaster();
}

void DebriefingLine(CHTML &document, int section, const RString &text) {
  document.AddText(section, text, CHTML::FormatP, CHTML::AlignLeft);
  document.AddBreak(section, 1.0f);
}

// Appends a section with the name; its index.
int DebriefingSection(CHTML &document, const char *name) {
  const int section = document.AddSection();
  document.AddName(section, RString(name));
  return section;
}

void DebriefingFinish(CHTML &document, int section, const char *name) {
  document.FormatSection(section);
  (void)document.SwitchSection(name);
}

// The type a kill row counts: the event's type when it is an entity type
// with AI, else the world's "AllVehicles".
Ref<EntityAIType> DebriefingKilledType(const RString &name) {
  if (name.GetLength() > 0) {
    Ref<EntityType> type = VehicleTypes().New(name.Data());
    if (auto *ai = dynamic_cast<EntityAIType *>(type.GetRef())) return Ref<EntityAIType>(ai);
  }
  return Ref<EntityAIType>(GWorld ? GWorld->GetTypeRef(World::TypeAllVehicles) : nullptr);
}

// Counts one more on the row whose two key texts equal first and second
// (byte by byte); false when no row has them.
template <class Rows, class FirstKey, class SecondKey>
bool DebriefingCountRow(Rows &rows, const RString &first, const RString &second, FirstKey firstKey,
                        SecondKey secondKey) {
  for (int r = 0; r < rows.Size(); ++r) {
    auto &row = rows[r];
    if (std::strcmp(DebriefingText(row.*firstKey), DebriefingText(first)) != 0 ||
        std::strcmp(DebriefingText(row.*secondKey), DebriefingText(second)) != 0)
      continue;
    ++row.count;
    return true;
  }
  return false;
}

// The kills of the event types first..last as rows.
void DebriefingCollectKills(const AIStatsMission &mission, int first, int last, DebriefingKillRows &rows) {
  for (int i = 0; i < mission._events.Size(); ++i) {
    const AIStatsEvent *event = mission._events[i];
    if (!event || int(event->type) < first || int(event->type) > last) continue;
    const RString name = event->killedPlayer ? event->killedName : RString();
    if (DebriefingCountRow(rows, event->killedType, name, &DebriefingKillRow::typeName, &DebriefingKillRow::name))
      continue;
    DebriefingKillRow row;
    row.type = DebriefingKilledType(event->killedType);
    row.typeName = event->killedType;
    row.name = name;
    row.count = 1;
    row.value = row.type ? row.type->GetCost() : 0.0f;
    rows.Add(row);
  }
}

} // namespace

MissionDuration MissionDurationOf(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                  double nowInYears) {
  // A month from the mission file past December would ask the calendar for
  // months it does not have.
  const int32_t months = month < 1 ? 1 : month > 12 ? 12 : month;
  double days = 0;
  for (int m = 0; m < months - 1; ++m) days += Clock::GetDaysInMonth(year, m);
  days += double(day) - 1;
  const double start = days / 365.0 + double(hour) / 8760.0 + double(minute) / 525600.0 + 0.5 / (365.0 * 86400.0);
  double elapsed = nowInYears - start;
  if (!(elapsed > 0)) elapsed = 0;
  elapsed *= 8760.0;
  // The minutes are rounded before they are split into hours, so that a
  // time just short of a whole hour reads "1 h 0 min", not "0 h 60 min".
  const double minutes = std::nearbyint(elapsed * 60.0);
  const double hours = std::floor(minutes / 60.0);
  MissionDuration duration;
  duration.hours = hours < double(INT_MAX) ? int32_t(hours) : INT_MAX;
  duration.minutes = hours < double(INT_MAX) ? int32_t(minutes - hours * 60.0) : 0;
  return duration;
}

int32_t ScorePictureCount(double change, bool &bad) {
  double s = std::isnan(change) ? 0.0 : std::trunc(change);
  s = s > double(INT_MAX) ? double(INT_MAX) : s < double(INT_MIN) ? double(INT_MIN) : s;
  bad = s < 0;
  const double count = bad ? -s : s + 1;
  return count > MaxScorePictures ? MaxScorePictures : int32_t(count);
}

// ---- the display ----

DisplayDebriefing::DisplayDebriefing(bool singlePlayer, bool restartEnabled)
    : _singlePlayer(singlePlayer), _restartEnabled(restartEnabled) {
  LoadDisplayResource(Resource);
  if (ParamEntryPtr cls = Pars().FindEntry(Resource); cls && cls->IsClass())
    if (ParamEntryPtr links = cls->FindEntry("statisticsLinks")) _statisticsLinks = links->GetInt() != 0;
  SetEnableSimulation(false);

  if (GetCtrl(IDCStatisticsPanel)) Show(IDCStatisticsPanel, false);
  else Show(IDCStatistics, false);

  NetworkManager &network = NetworkManager::GetInstance();
  if (DebriefingHostOrAdmin()) {
    _hostOrAdmin = true, _client = false;
    Show(IDCRestart, false);
    SetCtrlText(IDCRestart, "STR_DISP_CLIENT_READY");
  } else if (network.GetClientState() <= 0) {
    _hostOrAdmin = _client = false;
    for (int32_t idc : {106, 107, 108, int32_t(IDCPlayers), int32_t(IDCPlayersButton)}) Show(idc, false);
    Show(IDCRestart, _restartEnabled);
  } else {
    _client = true;
    SetCtrlText(IDCRestart, "STR_DISP_CLIENT_READY");
    SetCtrlText(IDCCancel, "STR_DISP_DISCONNECT");
  }

  _objectivesShown = false;
  if (GWorld && GWorld->_missionFailed) CreateFailedDebriefing();
  else CreateDebriefing();
  UpdateButtons();

  // The documents' controls take the height of their text, so that a group
  // around them can scroll it.
  for (int32_t idc : {int32_t(IDCDebriefing), int32_t(IDCObjectives), int32_t(IDCStatistics)}) {
    auto *control = dynamic_cast<Control *>(GetCtrl(idc));
    CHTML *document = control ? GetHTMLContainer(control) : nullptr;
    if (!document) continue;
    const int section = document->GetCurrentSection();
    if (section < 0) continue;
    float height = 0;
    for (float row : document->GetRowHeights(section)) height += row;
    const auto &at = control->GetPosition();
    control->SetPos(at.x, at.y, at.w, height);
  }
}

DisplayDebriefing::~DisplayDebriefing() = default;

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
    if (GetCtrl(IDCStatisticsPanel) && _objectivesShown) {
      Show(IDCStatisticsPanel, !IsShown(IDCStatisticsPanel));
      UpdateButtons();
    }
    return;
  case IDCHidden: return;
  case IDCPreviousPage:
  case IDCNextPage: {
    if (IsShown(IDCStatisticsPanel) || !_statistics) return;
    const int current = _statistics->GetCurrentSection();
    const int count = _statistics->GetSectionCount();
    const int next = idc == IDCPreviousPage ? current - 1 : current + 1;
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
      list->SetValue(row, playing ? 0 : state == DebriefingFinished ? 1 : 2);
    }
    list->SortItemsByValue();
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
  _stats = GStats;
  if (!failed) GStats._campaign.Update(GStats._mission);
  const float timeOfYear = Glob().clock.GetTimeInYear();

  RString playerName = GetLocalPlayerName();
  if (AIUnit *unit = GStats._campaign._playerInfo.unit.GetLink())
    if (const auto *person = dynamic_cast<const Person *>(unit->GetPerson())) playerName = person->GetPersonName();

  const RString briefing = GetBriefingFile();
  if (!briefing.IsEmpty()) {
    if (_debriefing) (void)_debriefing->Load(briefing, false);
    if (_objectives) (void)_objectives->Load(briefing, false);
  }
  SetTitle();
  AddInfoSection(playerName, timeOfYear, failed);
  AddDebriefingSection();
  AddObjectivesSection();
  AddStatisticsSection(playerName);

  if (!failed && !CurrentCampaign().IsEmpty()) CampaignMissionEnded(GWorld ? GWorld->_endMission : 0);
}

void DisplayDebriefing::SetTitle() {
  if (!_title) return;
  RString title;
  if (GWorld && GWorld->GetMode() == World::GModeNetware)
    if (const MissionHeader *header = NetworkManager::GetInstance().GetMissionHeader()) title = header->GetName();
  if (title.IsEmpty()) title = LocalizeReference(DebriefingText(GMissionTemplate().intel.briefingName));
  if (title.IsEmpty()) {
    title = Glob().header.filenameReal;
    if (IsCampaignInUserDirectory()) title = DecodeFileName(title);
  }
  (void)_title->SetText(title);
}

void DisplayDebriefing::AddInfoSection(const RString &playerName, float timeOfYear, bool failed) {
  if (!_info) return;
  CHTML &document = *_info;
  const int section = DebriefingSection(document, "__INFO");
  const int32_t rank = int32_t(GStats._campaign._playerInfo.rank);
  const bool knownRank = rank >= RankPrivate && rank <= RankColonel;
  const RString rankText = knownRank ? DebriefingString(RankNames[rank].name) : RString();
  DebriefingLine(document, section, RString((std::string(DebriefingText(rankText)) + " " + DebriefingText(playerName)).c_str()));

  const ArcadeIntel &intel = GMissionTemplate().intel;
  const MissionDuration duration =
      MissionDurationOf(intel.year, intel.month, intel.day, intel.hour, intel.minute, double(timeOfYear));
  DebriefingLine(document, section,
                 duration.hours > 0
                     ? FormatLineTwoIntegers(DebriefingText(DebriefingString("STR_BRIEF_DURATION_LONG")), duration.hours,
                                             duration.minutes)
                     : FormatSingleInteger(DebriefingText(DebriefingString("STR_BRIEF_DURATION_SHORT")),
                                           duration.minutes));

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
  DebriefingFinish(document, section, "__INFO");
}

void DisplayDebriefing::AddDebriefingSection() {
  if (!_debriefing) return;
  CHTML &document = *_debriefing;
  const int section = DebriefingSection(document, "__DEBRIEFING");
  const int32_t end = GWorld ? GWorld->_endMission : 0;
  std::string source;
  if (end == MissionEndMode::Loser) source = "Debriefing:Loser";
  else if (end >= MissionEndMode::End1 && end <= MissionEndMode::End6)
    source = "Debriefing:End" + std::to_string(end - MissionEndMode::End1 + 1);
  if (!source.empty())
    if (const int found = document.FindSection(source.c_str()); found >= 0 && found != section)
      document.CopySection(found, section);
  DebriefingFinish(document, section, "__DEBRIEFING");
}

void DisplayDebriefing::AddObjectivesSection() {
  if (!_objectives) return;
  CHTML &document = *_objectives;
  const int target = DebriefingSection(document, "__OBJECTIVES");
  document.AddText(target, DebriefingString("STR_BRIEF_OBJECTIVES"), CHTML::FormatH1, CHTML::AlignCenter);
  document.AddBreak(target, 1.0f);
  GameDataNamespace *variables = GWorld ? GWorld->GetMissionNamespace() : nullptr;
  for (int section = 0; section < document.GetSectionCount(); ++section) {
    if (section == target) continue;
    const std::vector<RString> names = document.GetSectionNames(section);
    for (const RString &name : names) {
      std::string variable;
      bool hidden = false;
      if (!BriefingObjectiveName(name.Data(), GPlayerSide, variable, hidden)) continue;
      const GameValue value = GlobalGameState().Evaluate(variable.c_str(), nullptr, variables);
      const int32_t status = value.GetType() == GameScalar ? ObjectiveStatusOf(value.GetScalar()) : 0;
      AddObjectiveLine(status, document, section, target);
      if (status != ObjectiveHidden) _objectivesShown = true;
    }
  }
  if (GStats._campaign._playerInfo.unit.GetLink()) document.AddBreak(target, 1.0f);
  if (_statisticsLinks) {
    document.AddText(target, DebriefingString("STR_BRIEF_STAT_OPEN"), CHTML::FormatP, CHTML::AlignLeft,
                     RString("Stat:open"));
    document.AddBreak(target, 1.0f);
  }
  DebriefingFinish(document, target, "__OBJECTIVES");
}

void DisplayDebriefing::AddStatisticsSection(const RString &playerName) {
  if (!_statistics) return;
  CHTML &document = *_statistics;
  const int section = DebriefingSection(document, "__STATISTICS");
  document.AddText(section, DebriefingString("STR_BRIEF_STATISTICS"), CHTML::FormatH1, CHTML::AlignCenter);
  document.AddBreak(section, 1.0f);
  const AIStatsMission &mission = _stats._mission;

  struct KillGroup {
    int first, last;
    const char *title;
    int format;
  };
  const KillGroup groups[] = {{SETKillsEnemyInfantry, SETKillsEnemyAir, "STR_BRIEF_YOURKILLS", CHTML::FormatH3},
                              {SETKillsFriendlyInfantry, SETKillsFriendlyAir, "STR_BRIEF_YOURKILLS_FRIENDLY", CHTML::FormatP},
                              {SETKillsCivilInfantry, SETKillsCivilAir, "STR_BRIEF_YOURKILLS_CIVIL", CHTML::FormatP}};
  const RString genericTimes = DebriefingString("STR_BRIEF_FORMAT_GENERIC_TIMES");
  for (const KillGroup &group : groups) {
    DebriefingKillRows rows;
    DebriefingCollectKills(mission, group.first, group.last, rows);
    if (rows.Size() == 0) continue;
    document.AddText(section, DebriefingString(group.title), group.format, CHTML::AlignLeft);
    document.AddBreak(section, 1.0f);
    QuickSortUnstable(rows.Data(), rows.Size(),
                      [](const DebriefingKillRow &a, const DebriefingKillRow &b) { return CompareKillRows(a, b); });
    for (int r = 0; r < rows.Size(); ++r) {
      const DebriefingKillRow &row = rows[r];
      const RString label = row.name.GetLength() > 0 ? row.name : row.type ? row.type->GetDisplayName() : RString();
      DebriefingLine(document, section,
                     row.count == 1 ? label
                                    : FormatLineIntegerString(DebriefingText(genericTimes), row.count, DebriefingText(label)));
    }
    document.AddBreak(section, 1.0f);
  }

  int32_t ownDeaths = 0;
  DebriefingCasualtyRows casualties;
  for (int i = 0; i < mission._events.Size(); ++i) {
    const AIStatsEvent *event = mission._events[i];
    if (!event || event->type != SETUnitLost) continue;
    if (event->killedPlayer) {
      ++ownDeaths;
      if (!event->killerPlayer) continue;
    }
    const RString killer = event->killedPlayer ? event->killerName : RString();
    if (DebriefingCountRow(casualties, event->killedName, killer, &DebriefingCasualtyRow::name,
                           &DebriefingCasualtyRow::text))
      continue;
    DebriefingCasualtyRow row;
    row.flag = event->killedPlayer;
    row.name = event->killedName;
    row.text = killer;
    row.count = 1;
    casualties.Add(row);
  }
  if (ownDeaths > 0 || casualties.Size() > 0) {
    DebriefingLine(document, section, DebriefingString("STR_BRIEF_CASUALTIES"));
    QuickSortUnstable(casualties.Data(), casualties.Size(), [](const DebriefingCasualtyRow &a, const DebriefingCasualtyRow &b) {
      return CompareCasualtyRows(a, b);
    });
    if (ownDeaths > 1)
      DebriefingLine(document, section,
                     FormatLineIntegerString(DebriefingText(DebriefingString("STR_BRIEF_FORMAT_YOU_TIMES")), ownDeaths,
                                             DebriefingText(playerName)));
    else if (ownDeaths == 1)
      DebriefingLine(document, section,
                     FormatLineString(DebriefingText(DebriefingString("STR_BRIEF_FORMAT_YOU_ONCE")), DebriefingText(playerName)));
    const RString byTimes = DebriefingString("STR_BRIEF_FORMAT_BY_TIMES");
    const RString byOnce = DebriefingString("STR_BRIEF_FORMAT_BY_ONCE");
    for (int r = 0; r < casualties.Size(); ++r) {
      const DebriefingCasualtyRow &row = casualties[r];
      RString line;
      if (row.flag)
        line = row.count > 1 ? FormatLineIntegerString(DebriefingText(byTimes), row.count, DebriefingText(row.text))
                             : FormatLineString(DebriefingText(byOnce), DebriefingText(row.text));
      else
        line = row.count > 1 ? FormatLineIntegerString(DebriefingText(genericTimes), row.count, DebriefingText(row.name))
                             : row.name;
      DebriefingLine(document, section, line);
    }
  }
  if (_statisticsLinks) {
    document.AddText(section, DebriefingString("STR_BRIEF_STAT_CLOSE"), CHTML::FormatP, CHTML::AlignLeft,
                     RString("Stat:close"));
    document.AddBreak(section, 1.0f);
  }
  DebriefingFinish(document, section, "__STATISTICS");
}

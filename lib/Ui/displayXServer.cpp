/*
 * Takes the host of a console session from the choice of a mission to the filled role table. The
 * lobby keeps an index into _missionEntries as each mission row's value, and derives sliders,
 * texts and buttons from it. Start applies and parses the mission, asks first when more players
 * are set than suggested, then hands over to the network manager and opens the setup display. The
 * role display reads the roles from that manager every frame and sends changes back through
 * AssignPlayer. Its chooser only offers occupants; the role display makes the assignment when the
 * chooser closes.
 */
#include "lib/Ui/displayXServer.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Mission/missionLoading.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/displayServer.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/Ui/multiplayerMissions.hpp"
#include "lib/Ui/multiplayerRoles.hpp"
#include "lib/Ui/sessionFilter.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/xMultiplayerSetup.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"
#include "lib/World/glob.hpp"

namespace {

// A role with this player is held by nobody; whether an AI fills it is told by the role's
// PRFEnabledAI flag.
constexpr int32_t XServerNobody = PlayerRole::AIPlayer;
// The player controls a console session layer owns.
constexpr int32_t XServerPlayerControls[] = {108, 112, 115, 109, 113, 114};
constexpr int32_t XServerUnusedControls[] = {120, 121, 122};
constexpr int32_t XServerUnlimitedPlayers = 0x7fffffff;

NetworkManager &XServerNetwork() { return NetworkManager::GetInstance(); }
// A string without data reads as empty, since std::string must not be built from a null pointer.
std::string XServerText(const RString &text) { return text.Data() ? text.Data() : ""; }
RString XServerString(const char *key) { return LocalizeStringByName(key); }

void XServerSetText(const ControlsContainer &display, int32_t idc, const RString &text) {
  if (ITextContainer *holder = GetTextContainer(display.GetCtrl(idc))) holder->SetText(text);
}

ParamEntryPtr XServerWorldClass(const RString &world) {
  // Gives null unless CfgWorlds has a class of that name, so one test tells whether the world is
  // known.
  if (world.IsEmpty()) return ParamEntryPtr();
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  ParamEntryPtr cls = worlds && worlds->IsClass() ? worlds->FindEntry(world.Data()) : ParamEntryPtr();
  return cls && cls->IsClass() ? cls : ParamEntryPtr();
}

int32_t XServerWholePosition(const CSliderContainer *slider) {
  // Sliders hold floats while players are counted whole: a thumb at 3.6 counts as 4, and a missing
  // slider as 0.
  return slider ? int32_t(std::lround(slider->GetThumbPos())) : 0;
}

bool XServerHostOrAdmin() { return XServerNetwork().HasServer() || XServerNetwork().IsGameMaster(); }

bool XServerHoldsRole(int32_t player) {
  const NetworkManager &network = XServerNetwork();
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    if (role && role->player == player) return true;
  }
  return false;
}

bool XServerAIAllowed() {
  // As long as there is no mission header, the AI counts as not allowed.
  const MissionHeader *header = XServerNetwork().GetMissionHeader();
  return header && !header->disabledAI;
}

RString XServerRString(const std::string &text) { return RString(text.c_str()); }

} // namespace

// ---- the lobby ----

DisplayXServer::DisplayXServer() {
  // The configured default has to be set first, because LoadDifficulty passes it to the profile
  // lookup; the result must stand before the difficulty list below selects its row.
  _difficulty = Glob().config.diffDefault;
  LoadDifficulty();
  LoadDisplayResource(Resource);
  if (ParamEntryPtr cls = Pars().FindEntry(Resource); cls && cls->IsClass()) {
    ControlReadColor(*cls, "colorSlider", _colorSlider);
    ControlReadColor(*cls, "colorSliderActive", _colorSliderActive);
  }
  if (CListBoxContainer *types = List(IdcGameTypes)) {
    types->Clear();
    // A row's data is the game type that FillMissionList compares with. This is row 0, so the
    // first row that AddGameTypeRows adds is row 1, which is chosen when there is one.
    types->SetData(types->AddString(XServerString("STR_XBOX_WIZARD_MY_MISSIONS")), RString(""));
    AddGameTypeRows(*types);
    if (types->GetSize() > 1) types->SetCurSel(1, false);
  }
  if (CListBoxContainer *levels = List(IdcDifficulties)) {
    levels->Clear();
    const AutoArray<DifficultySettings> &settings = Glob().config.diffSettings;
    for (int i = 0; i < settings.Size(); ++i) levels->AddString(settings[i].name);
    levels->SetCurSel(_difficulty, false);
  }
  for (int32_t idc : {IdcPlayersSlider, IdcSecondSlider})
    if (CSliderContainer *slider = Slider(idc)) {
      // This range holds only until a mission is followed, when UpdatePlayerSliders sets the real
      // one.
      slider->SetRange(0, 1);
      slider->SetThumbPos(0);
    }
  const bool shown = !XServerNetwork().HasSessionLayer();
  for (int32_t idc : XServerPlayerControls)
    if (IControl *control = GetCtrl(idc)) control->ShowCtrl(shown);
  LoadMPMissions(_missionEntries);
  if (_missionEntries.Size() > 0) FollowMissionChoice();
}

void DisplayXServer::SetMissionEntries(const AutoArray<MissionEntry> &entries) {
  // Row values are indexes into the former array, so the lists have to be rebuilt right after the
  // entries are replaced.
  _missionEntries = entries;
  FollowMissionChoice();
}

void DisplayXServer::FollowMissionChoice() {
  // The order matters: sliders and buttons read the selected mission, which the filling sets, and
  // the second slider takes its upper end from the first.
  FillMissionList();
  UpdatePlayerSliders();
  UpdateSecondSlider();
  UpdateButtons();
}

CListBoxContainer *DisplayXServer::List(int32_t idc) const {
  return dynamic_cast<CListBoxContainer *>(GetCtrl(idc));
}

CSliderContainer *DisplayXServer::Slider(int32_t idc) const { return GetSliderContainer(GetCtrl(idc)); }

int32_t DisplayXServer::SelectedEntry() const {
  const CListBoxContainer *missions = List(IdcMissions);
  // No list, no selected row and an index outside the entries all read as -1, so callers need one
  // test before they index _missionEntries.
  if (!missions || !missions->InList(missions->GetCurSel())) return -1;
  const int32_t index = missions->GetValue(missions->GetCurSel());
  return index >= 0 && index < _missionEntries.Size() ? index : -1;
}

void DisplayXServer::OnSimulate(EntityAI *vehicle) {
  // Without a server there is nothing left to host: the display ends, unless it is ending already,
  // and the base step is skipped.
  if (!XServerNetwork().HasServer()) {
    if (GetExitCode() < 0) Exit(IdcCancel);
    return;
  }
  Display::OnSimulate(vehicle);
}

void DisplayXServer::OnLBSelChanged(IControl *control, int32_t row) {
  switch (control ? control->GetIDC() : -1) {
  case IdcMissions:
    UpdatePlayerSliders();
    UpdateSecondSlider();
    UpdateButtons();
    // The focus walks along with the choices, from game type to mission to difficulty.
    FocusCtrl(IdcDifficulties);
    return;
  // The choice stays in _difficulty until Start, which puts it into the configuration and, after a
  // successful load, into the profile.
  case IdcDifficulties: _difficulty = row; return;
  case IdcGameTypes:
    FollowMissionChoice();
    FocusCtrl(IdcMissions);
    return;
  default: return;
  }
}

void DisplayXServer::OnLBSelUnchanged(int32_t idc, int32_t row) {
  // Moves the focus on as a changed selection would, but refills nothing.
  if (idc == IdcMissions) FocusCtrl(IdcDifficulties);
  else if (idc == IdcGameTypes) FocusCtrl(IdcMissions);
}

void DisplayXServer::OnLBListSelChanged(int32_t idc, int32_t row) {
  const CListBoxContainer *missions = List(IdcMissions);
  // Shows the row passed in and not the selected one, so the texts can run ahead of the selection
  // while the sliders keep their mission.
  if (idc == IdcMissions && missions && missions->InList(row)) ShowMissionInfo(missions->GetValue(row));
}

void DisplayXServer::OnSliderPosChanged(IControl *control, float position) {
  if (control && control->GetIDC() == IdcPlayersSlider) UpdateSecondSlider();
}

void DisplayXServer::FillMissionList() {
  const CListBoxContainer *types = List(IdcGameTypes);
  CListBoxContainer *missions = List(IdcMissions);
  if (!types || !missions || !types->InList(types->GetCurSel())) return;
  const std::string type = XServerText(types->GetData(types->GetCurSel()));
  missions->Clear();
  for (int i = 0; i < _missionEntries.Size(); ++i) {
    const MissionEntry &entry = _missionEntries[i];
    if (stricmp(XServerText(entry.gameType).c_str(), type.c_str()) != 0) continue;
    RString text;
    if (!entry.world.IsEmpty()) {
      // A mission in an unknown world is left out, while one that names no world is listed below
      // as corrupted.
      if (!XServerWorldClass(entry.world)) continue;
      text = entry.displayName.GetLocalizedValue();
    } else {
      const RString name = entry.displayName.GetLocalizedValue();
      text = FillTextFormat(XServerString("STR_CORRUPTED_MISSION").Data(), {name.Data()});
    }
    const int row = missions->AddString(text);
    // The value is the entry's index and not the row: if only entries 1 and 4 match the game type,
    // rows 0 and 1 hold 1 and 4.
    missions->SetValue(row, i);
    missions->SetData(row, entry.name);
  }
  if (missions->GetSize() > 0) missions->SetCurSel(0, false);
  UpdateButtons();
}

void DisplayXServer::UpdatePlayerSliders() {
  CSliderContainer *players = Slider(IdcPlayersSlider);
  CSliderContainer *second = Slider(IdcSecondSlider);
  const int32_t index = SelectedEntry();
  if (index < 0) {
    // Both ranges shrink to nothing, so no count of the former mission stays behind.
    for (CSliderContainer *slider : {players, second})
      if (slider) slider->SetRange(0, 0), slider->SetThumbPos(0);
    _suggestedPlayers = 0;
    ShowMissionInfo(-1);
    return;
  }
  const MissionEntry &entry = _missionEntries[index];
  const int32_t server = XServerNetwork().GetMaxPlayers();
  const int32_t limit = std::min(server, entry.maxPlayers);
  // A limit below 1 leaves the range as it was, since one that starts at 1 would run backwards.
  if (players && limit >= 1) players->SetRange(1, float(limit));
  const int32_t step = entry.playerCountMultipleOf < 1 ? 2 : entry.playerCountMultipleOf;
  // The division rounds down to a multiple of the step. With 10 server places, a mission for 2 to
  // 7 players and no multiple given, the limit is 7, the step 2 and the proposal 7 / 2 * 2 = 6.
  // With a multiple of 4 and a limit of 3 it is 0, rises to 4 and is clamped to 3 below.
  int32_t proposal = limit / step * step;
  if (proposal < step) proposal = step;
  if (proposal < entry.minPlayers) proposal = entry.minPlayers;
  // At least one step may lie above what the server allows: the slider's
  // range has the last word.
  if (limit >= 1) proposal = std::clamp(proposal, 1, limit);
  // Kept for Start, which asks the host before it goes above this number.
  _suggestedPlayers = proposal;
  if (players) players->SetThumbPos(float(proposal));
  if (second) {
    // The range depends on the thumb just set, so it comes after it; the second slider's own
    // position is read back and stored as a whole number.
    second->SetRange(0, float(XServerWholePosition(players)));
    second->SetThumbPos(float(XServerWholePosition(second)));
  }
  ShowMissionInfo(index);
}

void DisplayXServer::UpdateSecondSlider() {
  CSliderContainer *second = Slider(IdcSecondSlider);
  if (!second) return;
  // The same limit as in UpdatePlayerSliders, set by itself here for when only the players slider
  // moves.
  second->SetRange(0, float(XServerWholePosition(Slider(IdcPlayersSlider))));
  second->SetThumbPos(float(XServerWholePosition(second)));
}

void DisplayXServer::ShowMissionInfo(int32_t index) {
  if (index < 0 || index >= _missionEntries.Size()) {
    for (int32_t idc : {IdcIslandText, IdcMinPlayers, IdcMaxPlayers}) XServerSetText(*this, idc, RString(""));
    return;
  }
  const MissionEntry &entry = _missionEntries[index];
  ParamEntryPtr world = XServerWorldClass(entry.world);
  const RString description = world ? ControlReadText(*world, "description") : RString();
  // The bare world name stands in when the world has no class or its class has no description.
  XServerSetText(*this, IdcIslandText, description.IsEmpty() ? entry.world : description);
  const int32_t server = XServerNetwork().GetMaxPlayers();
  // Both figures are capped by the server: with 8 places, a mission for 2 to 16 players shows 2
  // and 8.
  XServerSetText(*this, IdcMinPlayers, XServerRString(std::to_string(std::min(server, entry.minPlayers))));
  XServerSetText(*this, IdcMaxPlayers, XServerRString(std::to_string(std::min(server, entry.maxPlayers))));
}

void DisplayXServer::UpdateButtons() {
  if (IControl *start = GetCtrl(IdcStart)) start->EnableCtrl(SelectedEntry() >= 0);
  XServerSetText(*this, IdcStart, XServerString("STR_DISP_XBOX_HINT_MP_HOST"));
  for (int32_t idc : XServerUnusedControls)
    if (IControl *control = GetCtrl(idc)) control->EnableCtrl(false);
}

bool DisplayXServer::ApplySelectedMission() {
  const int32_t index = SelectedEntry();
  // False means only that no mission is selected; whether the chosen one can be loaded shows in
  // LoadMissionTemplate afterwards.
  if (index < 0) return false;
  const MissionEntry &entry = _missionEntries[index];
  CampaignProgress &progress = CurrentCampaignProgress();
  // No campaign, battle or mission of earlier play stays set while this mission is hosted.
  progress.campaign = progress.battle = progress.mission = RString();
  Glob().config.difficulty = _difficulty;
  NetworkManager &network = XServerNetwork();
  switch (entry.placement) {
  case 0:
    SetCampaign(false, RString(), true);
    // The mission is set under the fixed name __cur_mp, so the entry's own name has to reach the
    // session separately, as the save name.
    network.InitMission(entry.name, entry.world);
    SetMission(entry.world, "__cur_mp", GMPMissionsSubdirectory, RString(), RString(), true);
    MissionSession().SetMissionSaveName(entry.name);
    break;
  case 1:
    SetCampaign(false, RString(), true);
    // This mission is set under its own name, so unlike placement 0 it gives the network manager
    // no name or world and sets no save name.
    network.InitMission(RString(), RString());
    SetMission(entry.world, entry.name, GMPMissionsSubdirectory, RString(), RString(), true);
    break;
  case 2:
    SetCampaign(true, RString(), true);
    // An existing folder is fine; one that cannot be made shows as a
    // mission that does not load.
    CreatePath(XServerRString(XServerText(GetBaseDirectory()) + "MPMissions\\"));
    network.InitMission(RString(), RString());
    SetMission(entry.world, entry.name, GMPMissionsSubdirectory, RString(), RString(), true);
    break;
  case 6:
    SetCampaign(false, RString(), true);
    // Unloads the banks of the previous current mission first; an archive
    // that does not open stays an empty bank until the next start.
    (void)OpenCurrentMPMissionBank(entry.name, entry.world);
    SetMission(entry.world, "__cur_mp", GMPMissionsSubdirectory, RString(), RString(), true);
    MissionSession().SetMissionSaveName(entry.name);
    // Besides the save name, the network manager gets the archive's name, as SetMission below the
    // bank knows only __cur_mp.
    network.SetMissionFile(entry.name);
    break;
  default: LogErrorLine("Unknown mission placement"); break;
  }
  return true;
}

void DisplayXServer::ShowLoadFailed(int32_t index) {
  // The index is tested again here; one out of range gives the message without a mission name.
  const RString name =
      index >= 0 && index < _missionEntries.Size() ? _missionEntries[index].displayName.GetLocalizedValue() : RString();
  const MsgBoxButton button{XServerString("STR_DISP_CONTINUE"), MsgBoxButton::PadKeyA};
  CreateMsgBox(1, FillTextFormat(XServerString("STR_LOAD_FAILED").Data(), {name.Data()}), -1, false, &button);
}

bool DisplayXServer::LoadMissionTemplate() {
  // The reset comes before the parse, so the new mission does not start on the interface of the
  // last one. The result tells OnButtonClicked whether to go on.
  ResetMissionInterface();
  return ParseMission(true, false, false);
}

void DisplayXServer::OnButtonClicked(int32_t idc) {
  NetworkManager &network = XServerNetwork();
  switch (idc) {
  case IdcStart: {
    _missionText = RString();
    // Kept for the failure message, which finds the mission's name by it.
    const int32_t index = SelectedEntry();
    if (!ApplySelectedMission()) return;
    if (!LoadMissionTemplate()) {
      ShowLoadFailed(index);
      return;
    }
    // Comes after the load, so a mission that fails leaves the difficulty in the profile
    // untouched.
    SaveDifficulty();
    // Up to the suggested count the server starts at once. With 6 suggested and 8 on the slider a
    // question comes first, and OnChildDestroyed starts the server when it closes with code 1.
    if (XServerWholePosition(Slider(IdcPlayersSlider)) <= _suggestedPlayers) {
      StartServer();
      return;
    }
    const RString format = XServerString("STR_DISP_XBOX_MP_PLAYER_COUNT");
    CreateQuestionBox(SentenceParamFormat::FormatValue(format.Data() ? format.Data() : "", _suggestedPlayers),
                      PlayerCountIDD);
    return;
  }
  case IdcCancel: {
    const AutoArray<PlayerIdentity> *identities = network.GetIdentities();
    // More than one identity means that others are in the session, so the host is asked first and
    // the answer arrives under LeaveIDD; alone, the display ends directly.
    if (identities && identities->Size() > 1) {
      CreateQuestionBox(XServerString("STR_MSG_CONFIRM_TERMINATE_SESSION"), LeaveIDD);
    } else if (GetExitCode() < 0) {
      Exit(IdcCancel);
    }
    return;
  }
  default: Display::OnButtonClicked(idc);
  }
}

void DisplayXServer::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The base deals with the closed child first, because StartServer sets a new one.
  Display::OnChildDestroyed(idd, exitCode);
  if (idd == LimitChildIDD) XServerNetwork().SetMaxPlayers(XServerUnlimitedPlayers);
  else if (idd == LeaveIDD && exitCode == 1 && GetExitCode() < 0) Exit(IdcCancel);
  else if (idd == PlayerCountIDD && exitCode == 1) StartServer();
}

void DisplayXServer::StartServer() {
  // The selection and sliders are read here and not at the click, since the question box may lie
  // between the two.
  const int32_t index = SelectedEntry();
  if (index < 0) return;
  const MissionEntry &entry = _missionEntries[index];
  const int32_t players = XServerWholePosition(Slider(IdcPlayersSlider));
  const int32_t second = XServerWholePosition(Slider(IdcSecondSlider));
  Glob().config.difficulty = _difficulty;
  NetworkManager &network = XServerNetwork();
  // No mission reader makes the placement that locks the AI; a mission of
  // another source may carry it.
  network.SetupMission(_difficulty, _missionText, true, false, RString(), entry.placement == LockedAIPlacement);
  // The mission is set up before the state moves on to role assignment. The setup display is
  // opened last and finds mission, state and limits in place.
  network.SetServerState(NSSAssigningRoles);
  network.SetPlayerLimits(players, second);
  SetChild(new DisplayXMultiplayerSetup());
}

void DisplayXServer::LoadDifficulty() { _difficulty = ProfileMPDifficulty(_difficulty); }

void DisplayXServer::SaveDifficulty() { SaveProfileMPDifficulty(_difficulty); }

// ---- role assignment ----

RString DisplayXServerAdvanced::RoleRowText(const PlayerRole &role) {
  // Indexed by the role's side number, so the order is fixed; a side outside 0 to 3 leaves the
  // name empty.
  static constexpr const char *sides[4] = {"STR_EAST", "STR_WEST", "STR_GUERRILA", "STR_CIVILIAN"};
  const std::string side = role.side >= 0 && role.side < 4 ? XServerText(XServerString(sides[role.side])) : "";
  std::string occupant;
  // A known player is named; nobody without the AI flag reads as none. Whatever remains reads as
  // AI, including a player id for which no identity is found.
  if (const PlayerIdentity *identity = XServerNetwork().FindIdentity(role.player))
    occupant = XServerText(identity->GetName());
  else if (role.player == XServerNobody && !(role.flags & PlayerRole::PRFEnabledAI))
    occupant = XServerText(XServerString("STR_PLAYER_NONE"));
  else
    occupant = XServerText(XServerString("STR_PLAYER_AI"));
  return XServerRString(side + ": " + XServerText(FormatRoleDescription(role)) + " (" + occupant + ")");
}

int32_t DisplayXServerAdvanced::GetSelectedValue(const ControlsContainer &display) {
  // Reads 0 when nothing is selected. The display is a parameter because OnChildDestroyed uses
  // this on the chooser as well.
  const auto *list = dynamic_cast<const CListBoxContainer *>(display.GetCtrl(IdcRoles));
  return list && list->InList(list->GetCurSel()) ? list->GetValue(list->GetCurSel()) : 0;
}

DisplayXServerAdvanced::DisplayXServerAdvanced() {
  LoadDisplayResource(Resource);
  FillRoles();
  if (auto *roles = dynamic_cast<CListBoxContainer *>(GetCtrl(IdcRoles)); roles && roles->GetSize() > 0)
    roles->SetCurSel(0, true);
  UpdateButtons();
}

void DisplayXServerAdvanced::FillRoles() {
  auto *roles = dynamic_cast<CListBoxContainer *>(GetCtrl(IdcRoles));
  if (!roles) return;
  // The rows are made anew; the selection stays.
  roles->ClearItems();
  const NetworkManager &network = XServerNetwork();
  // The row's value is the role's index: a null role gets no row, so row numbers and indexes can
  // differ.
  for (int i = 0; i < network.NPlayerRoles(); ++i)
    if (const PlayerRole *role = network.GetPlayerRole(i)) roles->SetValue(roles->AddString(RoleRowText(*role)), i);
}

void DisplayXServerAdvanced::OnSimulate(EntityAI *vehicle) {
  Display::OnSimulate(vehicle);
  // The roles can change without this display, so the rows are read anew each frame.
  FillRoles();
  if (XServerAIAllowed()) {
    const NetworkManager &network = XServerNetwork();
    bool anyAI = false;
    for (int i = 0; i < network.NPlayerRoles(); ++i)
      if (const PlayerRole *role = network.GetPlayerRole(i)) anyAI = anyAI || (role->flags & PlayerRole::PRFEnabledAI);
    // 0 means that at least one role has its AI on, 1 that none has, which decides the way
    // ToggleAllAI goes. While AI is not allowed the last value stays.
    _allAIOff = anyAI ? 0 : 1;
  }
  UpdateButtons();
}

void DisplayXServerAdvanced::UpdateButtons() {
  const NetworkManager &network = XServerNetwork();
  const auto *roles = dynamic_cast<const CListBoxContainer *>(GetCtrl(IdcRoles));
  if (IControl *choose = GetCtrl(IdcChoose)) choose->EnableCtrl(roles && roles->InList(roles->GetCurSel()));
  const bool hostOrAdmin = XServerHostOrAdmin();
  if (IControl *allAI = GetCtrl(IdcAllAI)) allAI->EnableCtrl(hostOrAdmin && _allAIOff != -1);
  if (ITextContainer *text = GetTextContainer(GetCtrl(IdcAllAI)))
    text->SetText(XServerString(_allAIOff == 1 ? "STR_XBOX_ENABLE_ALL_AI" : "STR_XBOX_DISABLE_ALL_AI"));
  const AutoArray<PlayerIdentity> *identities = network.GetIdentities();
  IControl *assign = GetCtrl(IdcAssignAll);
  if (hostOrAdmin && identities) {
    // There is more to assign only while a role is free and fewer roles are taken than there are
    // players. With 5 free, 3 taken and 4 players the text offers the assignment; with 4 taken it
    // reports all as assigned. The button stays enabled in both cases.
    int free = 0, taken = 0;
    for (int i = 0; i < network.NPlayerRoles(); ++i)
      if (const PlayerRole *role = network.GetPlayerRole(i)) ++(role->player == XServerNobody ? free : taken);
    const bool more = free > 0 && taken < identities->Size();
    if (assign) assign->EnableCtrl(true);
    if (ITextContainer *text = GetTextContainer(assign))
      text->SetText(XServerString(more ? "STR_XBOX_ASSIGN_ALL" : "STR_XBOX_ALL_ASSIGNED"));
  } else {
    if (assign) assign->EnableCtrl(false);
    if (ITextContainer *text = GetTextContainer(assign)) text->SetText(XServerString("STR_XBOX_ASSIGN_ALL"));
  }
}

void DisplayXServerAdvanced::ToggleAllAI() {
  // The button's own conditions are tested again here, so the toggle does nothing for a caller
  // they do not hold for.
  if (_allAIOff == -1 || !XServerHostOrAdmin()) return;
  NetworkManager &network = XServerNetwork();
  const MissionHeader *header = network.GetMissionHeader();
  if (header && header->disabledAI) return;
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    if (!role) continue;
    // Only the AI bit changes; the other flags and the role's player are passed back as they were.
    const int32_t flags =
        _allAIOff == 1 ? role->flags | PlayerRole::PRFEnabledAI : role->flags & ~PlayerRole::PRFEnabledAI;
    network.AssignPlayer(i, role->player, flags);
  }
}

void DisplayXServerAdvanced::AssignAll() {
  NetworkManager &network = XServerNetwork();
  const AutoArray<PlayerIdentity> *identities = network.GetIdentities();
  if (!XServerHostOrAdmin() || !identities) return;
  std::vector<int32_t> waiting;
  // Everyone waits at first; the pass over the roles strikes off those who already hold one.
  for (int i = 0; i < identities->Size(); ++i) waiting.push_back((*identities)[i].player);
  std::vector<int32_t> freeRoles[4];
  int taken[4] = {0, 0, 0, 0};
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    if (!role || role->side < 0 || role->side > 3) {
      // Roles of other sides take no part, but their players wait no more.
      if (role && role->player != XServerNobody) std::erase(waiting, role->player);
      continue;
    }
    if (role->player == XServerNobody) {
      freeRoles[role->side].push_back(i);
    } else {
      ++taken[role->side];
      std::erase(waiting, role->player);
    }
  }
  // Counts the free roles handed out per side, so each is used once and in table order.
  size_t next[4] = {0, 0, 0, 0};
  for (size_t w = 0; w < waiting.size();) {
    int side = -1;
    // Picks the side with the fewest players among those with a free role; a tie goes to the lower
    // number. If side 0 has 2 players, side 1 none and both have 3 free roles, the first two
    // waiting players go to side 1 and the third to side 0.
    for (int s = 0; s < 4; ++s)
      if (next[s] < freeRoles[s].size() && (side < 0 || taken[s] < taken[side])) side = s;
    // No side has a free role left, so the players still waiting go without one.
    if (side < 0) break;
    const int32_t index = freeRoles[side][next[side]++];
    ++taken[side];
    const PlayerRole *role = network.GetPlayerRole(index);
    // The role's flags are passed on as they are, so taking a role does not change its AI setting.
    network.AssignPlayer(index, waiting[w++], role ? role->flags : 0);
  }
}

void DisplayXServerAdvanced::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case IdcChoose: {
    const auto *roles = dynamic_cast<const CListBoxContainer *>(GetCtrl(IdcRoles));
    if (roles && roles->InList(roles->GetCurSel())) SetChild(new DisplayXSelectPlayer(roles->GetValue(roles->GetCurSel())));
    return;
  }
  case IdcAllAI: ToggleAllAI(); return;
  case IdcAssignAll: AssignAll(); return;
  default: Display::OnButtonClicked(idc);
  }
}

void DisplayXServerAdvanced::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The chooser is read before the base call at the end, since the base handles the child's
  // closing.
  const auto *chooser = dynamic_cast<const DisplayXSelectPlayer *>(GetChild());
  if (idd == ChooserIDD && exitCode == 1 && chooser) {
    NetworkManager &network = XServerNetwork();
    const int32_t value = GetSelectedValue(*chooser);
    const int32_t index = chooser->GetRole();
    if (const PlayerRole *role = network.GetPlayerRole(index)) {
      // A player's id is taken as it is, with the flags untouched. The two special values both
      // become XServerNobody and differ in what they do to the AI flag.
      int32_t player = value, flags = role->flags;
      if (value == DisplayXSelectPlayer::ValueNobody) {
        player = XServerNobody;
        flags &= ~PlayerRole::PRFEnabledAI;
      } else if (value == DisplayXSelectPlayer::ValueAI) {
        player = XServerNobody;
        // Permission is asked again when the chooser closes; without it the role loses its player
        // but keeps its flags.
        if (XServerAIAllowed()) flags |= PlayerRole::PRFEnabledAI;
      }
      network.AssignPlayer(index, player, flags);
    }
  }
  Display::OnChildDestroyed(idd, exitCode);
}

// ---- the occupant's chooser ----

DisplayXSelectPlayer::DisplayXSelectPlayer(int32_t role) : _role(role) {
  LoadDisplayResource(Resource);
  auto *players = dynamic_cast<CListBoxContainer *>(GetCtrl(IdcPlayers));
  if (!players) return;
  const NetworkManager &network = XServerNetwork();
  const PlayerRole *chosen = network.GetPlayerRole(role);
  // An unknown role or one without a player gives no occupant, and the list then starts with the
  // entry for nobody.
  const PlayerIdentity *occupant = chosen ? network.FindIdentity(chosen->player) : nullptr;
  const bool aiAllowed = XServerAIAllowed();
  players->Clear();
  int selected = -1;
  if (occupant) {
    // The present occupant stands first and selected, so confirming at once hands the role back
    // unchanged.
    selected = players->AddString(occupant->GetName());
    players->SetValue(selected, occupant->player);
  }
  const int nobody = players->AddString(XServerString("STR_PLAYER_NONE"));
  players->SetValue(nobody, ValueNobody);
  int ai = -1;
  if (aiAllowed) {
    ai = players->AddString(XServerString("STR_PLAYER_AI"));
    players->SetValue(ai, ValueAI);
  }
  if (const AutoArray<PlayerIdentity> *identities = network.GetIdentities()) {
    for (int i = 0; i < identities->Size(); ++i) {
      const PlayerIdentity &identity = (*identities)[i];
      // Leaves out everyone who holds a role, which also keeps the occupant from appearing twice.
      if (XServerHoldsRole(identity.player)) continue;
      players->SetValue(players->AddString(identity.GetName()), identity.player);
    }
  }
  // The AI entry is selected only for a role that no player holds and whose AI flag is on. With
  // neither occupant nor AI the selection falls to nobody, which is in the list in every case.
  if (selected < 0 && ai >= 0 && chosen && chosen->player == XServerNobody &&
      (chosen->flags & PlayerRole::PRFEnabledAI))
    selected = ai;
  players->SetCurSel(selected >= 0 ? selected : nobody, true);
}

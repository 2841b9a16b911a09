/*
 * Runs the displays in which a network client picks the server's next mission or votes for one,
 * with the shared routines that fill their player, vote and difficulty lists. Choosing an island
 * or game type refills the mission rows from the server's list; the mouse form keeps
 * "mission.world" as row data, the game-pad form an index into that list. In OnSimulate each
 * display weighs the client's rights against the server state and, when the choice is over, closes
 * itself through its own OnButtonClicked. SubmitChosenMission finally sends mission and difficulty
 * to the network as a selection or a vote.
 */
#include "lib/Ui/displayRemoteMissions.hpp"

#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Ui/displayServer.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/sessionDisplays.hpp"
#include "lib/Ui/sessionFilter.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"
#include "lib/World/glob.hpp"

namespace {

// A missing control and one of another kind both give null, so a resource may lack a list and the
// callers just skip it.
CListBoxContainer *RemoteMissionsList(const ControlsContainer &display, int32_t idc) {
  return dynamic_cast<CListBoxContainer *>(display.GetCtrl(idc));
}

void SetRemoteMissionsText(const ControlsContainer &display, int32_t idc, const RString &text) {
  if (ITextContainer *holder = GetTextContainer(display.GetCtrl(idc))) holder->SetText(text);
}

void ShowRemoteMissionsCtrl(const ControlsContainer &display, int32_t idc, bool show) {
  if (IControl *control = display.GetCtrl(idc)) control->ShowCtrl(show);
}

void EnableRemoteMissionsCtrl(const ControlsContainer &display, int32_t idc, bool enable) {
  if (IControl *control = display.GetCtrl(idc)) control->EnableCtrl(enable);
}

// An RString without text can hand out a null pointer; the empty string in its place keeps
// stricmp, std::string and the "%s" formats from receiving null.
const char *RemoteMissionsChars(const RString &text) { return text.Data() ? text.Data() : ""; }

bool SameRemoteMissionsName(const RString &a, const RString &b) {
  return stricmp(RemoteMissionsChars(a), RemoteMissionsChars(b)) == 0;
}

// "mission.world" of a server mission.
RString RemoteMissionData(const MPMissionInfo &mission) {
  // A mission named "Patrol" on the world "Desert" becomes "Patrol.Desert". Both forms return this
  // text from GetSelectedMission.
  return RString((std::string(RemoteMissionsChars(mission.name)) + "." + RemoteMissionsChars(mission.world)).c_str());
}

// The class of the world in "CfgWorlds"; null for none.
ParamEntryPtr RemoteMissionsWorldClass(const RString &world) {
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  if (!worlds || !worlds->IsClass() || world.IsEmpty()) return ParamEntryPtr();
  ParamEntryPtr cls = worlds->FindEntry(RemoteMissionsChars(world));
  // An entry that exists but is a plain value counts as no world, just like a missing one.
  return cls && cls->IsClass() ? cls : ParamEntryPtr();
}

// The world's "description"; the world's name without one.
RString RemoteMissionsWorldText(const RString &world) {
  ParamEntryPtr cls = RemoteMissionsWorldClass(world);
  ParamEntryPtr description = cls ? cls->FindEntry("description") : ParamEntryPtr();
  // A description that is a class or an array has no single text to show, so the world's own name
  // is used then too.
  if (!description || description->IsClass() || description->IsArray()) return world;
  return description->GetValue();
}

// The server's missions; null without a session, so that the manager's
// list is never asked for without a client.
const AutoArray<MPMissionInfo> *RemoteMissionsServerList() {
  if (!HasSessionClient()) return nullptr;
  return NetworkManager::GetInstance().GetMissionList();
}

// One row per difficulty level (its name), the current one selected
// without the event.
void FillRemoteDifficulties(CListBoxContainer *list, int32_t current) {
  if (!list) return;
  list->Clear();
  const AutoArray<DifficultySettings> &levels = Glob().config.diffSettings;
  // The rows are not sorted, so a row's index is also the index of its level in diffSettings. Both
  // forms rely on this when they store a row as _difficulty.
  for (int i = 0; i < levels.Size(); ++i) list->AddString(levels[i].name);
  list->SetCurSel(current, false);
}

// The state colour table, made at the first use.
PackedColor PlayerStateColor(int32_t state) {
  static const PackedColor colors[5] = {
      PackedColor(Color(0.75f, 0, 0, 1)), PackedColor(Color(1, 1, 0, 1)), PackedColor(Color(0, 1, 0, 1)),
      PackedColor(Color(0, 0, 1, 1)), PackedColor(Color(1, 1, 1, 1))};
  // The clamp keeps the index inside the five entries: -1 gives entry 0 and 7 gives entry 4.
  return colors[state < 0 ? 0 : state > 4 ? 4 : state];
}

// The lists and texts of a running mission list that the game-pad forms
// share: the players and their count, the votes and the time-out.
void ShowRemoteMissionsLobby(ControlsContainer &display) {
  // The idcs are those of DisplayXRemoteMissions, yet DisplayXVotedMissions calls this as well, so
  // both resources have to number these controls alike.
  CListBoxContainer *players = RemoteMissionsList(display, DisplayXRemoteMissions::IdcPlayers);
  FillPlayerList(players, MissionVoterState);
  SetRemoteMissionsText(display, DisplayXRemoteMissions::IdcPlayerCount,
                        SentenceParamFormat::FormatValue(
                            RemoteMissionsChars(LocalizeStringByName("STR_DISP_SRVSETUP_PLAYERS")),
                            players ? players->GetSize() : 0));
  ShowMissionVotes(display);
  ShowTimeout(DisplayXRemoteMissions::IdcTimeout, &display, RegisterString("STR_XBOX_VOTED_TIMEOUT"));
}

bool IsMissionChoiceState(int32_t state) { return state == 1 || state == 2; }

// Button 3 ends the display with exit code 3 while it has none; true when
// the idc is 3.
bool EndedBySessionButton(ControlsContainer &display, int32_t idc) {
  if (idc != 3) return false;
  // A display that already has an exit code keeps it, but the button still counts as handled and
  // is not passed on to Display.
  if (display.GetExitCode() < 0) display.Exit(3);
  return true;
}

// The button a frame acts as for a client who may (allowed) choose or vote:
// Cancel (2) while the server has no state, none (0: the display runs)
// while it chooses or edits the mission, else 3; 3 when not allowed.
int32_t MissionFrameButton(bool allowed) {
  if (!allowed) return 3;
  const int32_t state = NetworkManager::GetInstance().GetServerState();
  // Zero doubles as "no button", which lets the callers test the result directly. With the right
  // to choose, state 0 gives 2, states 1 and 2 give 0, and state 3 gives 3.
  return state == 0 ? 2 : IsMissionChoiceState(state) ? 0 : 3;
}

} // namespace

bool HasSessionClient() { return NetworkManager::GetInstance().GetClient() != nullptr; }

int32_t MissionVoterState(const PlayerIdentity &identity) {
  const int32_t state = identity.clientState;
  return state == 0 || state == 1 || state == 2 || state == 4 ? 2 : 1;
}

void FillPlayerList(CListBoxContainer *list, int32_t (*state)(const PlayerIdentity &identity)) {
  if (!list) return;
  // The selection is read before Clear and put back after the sort. It is a row index, not a
  // player, so the highlight stays at its place in the list when players join, leave or change
  // state.
  const int selected = list->GetCurSel();
  list->Clear();
  const AutoArray<PlayerIdentity> *identities = NetworkManager::GetInstance().GetIdentities();
  // The list has been cleared by now, so players of an ended session do not linger.
  if (!identities) return;
  for (int i = 0; i < identities->Size(); ++i) {
    const PlayerIdentity &identity = (*identities)[i];
    const int row = list->AddString(identity.GetName());
    const int32_t value = state(identity);
    // The same value serves as sort key and colour index, so players of one colour end up next to
    // each other.
    list->SetValue(row, value);
    list->SetFtColor(row, PlayerStateColor(value));
    list->SetSelColor(row, PlayerStateColor(value));
  }
  list->SortItemsByValue();
  list->SetCurSel(selected, false);
}

void ShowMissionVotes(ControlsContainer &display) {
  // The cast gives null when there is no progress message or when it is of another type. Both
  // loops test the pointer first, so the list and the text are then emptied.
  const auto *votes = dynamic_cast<const VotingMissionProgressMessage *>(
      NetworkManager::GetInstance().GetVotingProgress());
  if (CListBoxContainer *list = RemoteMissionsList(display, DisplayXRemoteMissions::IdcVotes)) {
    list->Clear();
    for (int i = 0; votes && i < votes->missions.Size(); ++i) {
      // The two arrays can differ in length: with three missions and two counts, the third row
      // shows 0.
      const int count = i < votes->missionVotes.Size() ? votes->missionVotes[i] : 0;
      const RString name = votes->missions[i].GetLocalizedValue();
      list->AddString(FormatString("%d: %s", count, RemoteMissionsChars(name)));
    }
  }
  RString leading;
  const AutoArray<DifficultySettings> &levels = Glob().config.diffSettings;
  for (int i = 0; votes && i < levels.Size(); ++i) {
    // An empty difficulty is ruled out before the comparison, since it would otherwise match a
    // level without a name. Names are compared ignoring case.
    if (votes->diff.IsEmpty() || !SameRemoteMissionsName(levels[i].name, votes->diff)) continue;
    leading = FillTextFormat(RemoteMissionsChars(LocalizeStringByName("STR_XBOX_VOTED_TOP_DIFF_TITLE")),
                             {RemoteMissionsChars(levels[i].GetDisplayName())});
    break;
  }
  // The text is set even when no level matched, which removes a leading difficulty shown earlier.
  SetRemoteMissionsText(display, DisplayXRemoteMissions::IdcLeadingDifficulty, leading);
}

// ---- the mouse and keyboard form ----

DisplayRemoteMissions::DisplayRemoteMissions() : _difficulty(Glob().config.difficulty) {
  // Loading comes first, because the steps after it look their controls up by idc and do nothing
  // for one that is not there.
  LoadDisplayResource(Resource);
  UpdateMissions(RString());
  ShowRemoteMissionsCtrl(*this, IdcHidden, false);
  EnableRemoteMissionsCtrl(*this, IdcVotes, false);
}

Control *DisplayRemoteMissions::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  CListBoxContainer *list = dynamic_cast<CListBoxContainer *>(control);
  if (!list) return control;
  if (idc == IdcIslands) {
    FillServerWorldList(*list);
  } else if (idc == IdcDifficulties) {
    // No level is preselected, and without the event _difficulty keeps the configured level it was
    // initialized with. GetDifficulty therefore has an answer before the user touches the list.
    FillRemoteDifficulties(list, -1);
  }
  return control;
}

void DisplayRemoteMissions::UpdateMissions(const RString &preferred) {
  CListBoxContainer *islands = RemoteMissionsList(*this, IdcIslands);
  CListBoxContainer *missions = RemoteMissionsList(*this, IdcMissions);
  if (!islands || !missions) return;
  const RString island = islands->InList(islands->GetCurSel()) ? islands->GetData(islands->GetCurSel()) : RString();
  // The text to select again must be taken before Clear removes the rows. It is the displayed name
  // that is matched, not the "mission.world" data.
  const RString reselect = !preferred.IsEmpty()                           ? preferred
                           : missions->InList(missions->GetCurSel()) ? missions->GetText(missions->GetCurSel())
                                                                     : RString();
  missions->Clear();
  // Without a chosen island the list stays empty and no selection is made.
  if (island.IsEmpty()) return;
  const AutoArray<MPMissionInfo> *list = RemoteMissionsServerList();
  for (int i = 0; list && i < list->Size(); ++i) {
    const MPMissionInfo &mission = (*list)[i];
    if (!SameRemoteMissionsName(mission.world, island)) continue;
    const int row = missions->AddString(mission.displayName.GetLocalizedValue());
    // The data belongs to the row, so it still names the right mission after SortItems has changed
    // the order.
    missions->SetData(row, RemoteMissionData(mission));
  }
  missions->SortItems();
  // Row 0 is the fallback when the earlier mission is gone, for example after a change of island.
  // If several rows show the same text, the last one wins.
  int selected = 0;
  for (int row = 0; row < missions->GetSize(); ++row)
    if (SameRemoteMissionsName(missions->GetText(row), reselect)) selected = row;
  // This event cannot lead back here, because OnLBSelChanged refills only for the island list.
  missions->SetCurSel(selected, true);
}

RString DisplayRemoteMissions::GetSelectedMission() const {
  const CListBoxContainer *missions = RemoteMissionsList(*this, IdcMissions);
  return missions && missions->InList(missions->GetCurSel()) ? missions->GetData(missions->GetCurSel()) : RString();
}

void DisplayRemoteMissions::OnLBSelChanged(IControl *control, int32_t row) {
  const int32_t idc = control ? control->GetIDC() : -1;
  if (idc == IdcIslands) {
    UpdateMissions(RString());
  } else if (idc == IdcDifficulties) {
    if (CListBoxContainer *list = RemoteMissionsList(*this, IdcDifficulties)) _difficulty = list->GetCurSel();
  }
}

void DisplayRemoteMissions::OnLBDblClick(int32_t idc, int32_t row) {
  // Button 1 takes the same path as a press of OK, so a double click needs no handling of its own.
  if (idc == IdcMissions && row >= 0) OnButtonClicked(1);
}

void DisplayRemoteMissions::OnButtonClicked(int32_t idc) {
  if (!EndedBySessionButton(*this, idc)) Display::OnButtonClicked(idc);
}

void DisplayRemoteMissions::OnSimulate(EntityAI *vehicle) {
  // The players, votes and time-out are refreshed before the state is examined, so they are
  // current even in the frame that closes the display.
  FillPlayerList(RemoteMissionsList(*this, IdcPlayers), MissionVoterState);
  ShowMissionVotes(*this);
  ShowTimeout(IdcTimeout, this, RegisterString("STR_XBOX_VOTED_TIMEOUT"));
  const NetworkManager &network = NetworkManager::GetInstance();
  // Either right is enough to stay. A client who loses both gets button 3 and leaves, whatever the
  // server state.
  const int32_t button = MissionFrameButton(network.CanSelectMission() || network.CanVoteMission());
  if (button) OnButtonClicked(button);
  else Display::OnSimulate(vehicle);
}

// ---- the game-pad form ----

DisplayXRemoteMissions::DisplayXRemoteMissions() : _difficulty(Glob().config.difficulty) {
  LoadDisplayResource(Resource);
  ShowRemoteMissionsCtrl(*this, IdcHidden, false);
  if (CListBoxContainer *types = RemoteMissionsList(*this, IdcGameTypes)) {
    types->Clear();
    AddGameTypeRows(*types);
    // The first game type is selected without the event, so the constructor makes the follow-up
    // calls itself further down. That also leaves the focus alone, which the event would move to
    // the missions.
    types->SetCurSel(0, false);
    types->SetExpanded(true);
  }
  // Unlike the mouse form, this one shows the configured level as selected from the start,
  // matching _difficulty.
  FillRemoteDifficulties(RemoteMissionsList(*this, IdcDifficulties), _difficulty);
  UpdateMissions();
  ShowSelectedMissionInfo();
  EnableRemoteMissionsCtrl(*this, IdcVotes, false);
}

// The bounds are checked against the server's list at the time of the call, since an index kept in
// a row can outlive the list it came from. The pointer leads into that list and should be used at
// once, not stored.
const MPMissionInfo *DisplayXRemoteMissions::MissionAt(int32_t index) const {
  const AutoArray<MPMissionInfo> *list = RemoteMissionsServerList();
  return list && index >= 0 && index < list->Size() ? &(*list)[index] : nullptr;
}

void DisplayXRemoteMissions::UpdateMissions() {
  CListBoxContainer *types = RemoteMissionsList(*this, IdcGameTypes);
  // This return comes before Clear, so without a chosen type the old rows remain.
  if (!types || !types->InList(types->GetCurSel())) return;
  const RString type = types->GetData(types->GetCurSel());
  CListBoxContainer *missions = RemoteMissionsList(*this, IdcMissions);
  if (!missions) return;
  missions->Clear();
  const AutoArray<MPMissionInfo> *list = RemoteMissionsServerList();
  for (int i = 0; list && i < list->Size(); ++i) {
    const MPMissionInfo &mission = (*list)[i];
    // Missions on a world without a class in "CfgWorlds" are left out, so they cannot be chosen
    // here.
    if (!SameRemoteMissionsName(mission.gameType, type) || !RemoteMissionsWorldClass(mission.world)) continue;
    const int row = missions->AddString(mission.displayName.GetLocalizedValue());
    // The value is the index in the server's list, not the row. If only missions 1 and 3 match the
    // type, rows 0 and 1 carry the values 1 and 3.
    missions->SetValue(row, i);
  }
  // No event follows, so callers show the new selection through ShowSelectedMissionInfo. Row 0 is
  // asked for even in an empty list, which is why readers of the selection test InList.
  missions->SetCurSel(0, false);
  UpdateKeyHints();
}

void DisplayXRemoteMissions::ShowSelectedMissionInfo() {
  const CListBoxContainer *missions = RemoteMissionsList(*this, IdcMissions);
  if (!missions) return;
  const int row = missions->GetCurSel();
  // Index -1 stands for no selection and makes ShowMissionInfo empty its three texts.
  ShowMissionInfo(missions->InList(row) ? missions->GetValue(row) : -1);
}

void DisplayXRemoteMissions::ShowMissionInfo(int32_t index) {
  const MPMissionInfo *mission = MissionAt(index);
  if (!mission) {
    for (int32_t idc : {IdcWorld, IdcMinPlayers, IdcMaxPlayers}) SetRemoteMissionsText(*this, idc, RString());
    return;
  }
  SetRemoteMissionsText(*this, IdcWorld, RemoteMissionsWorldText(mission->world));
  SetRemoteMissionsText(*this, IdcMinPlayers, FormatString("%d", mission->minPlayers));
  // Only the upper limit is capped for display: 100 is shown as 64, while 32 stays 32.
  SetRemoteMissionsText(*this, IdcMaxPlayers, FormatString("%d", mission->maxPlayers > 64 ? 64 : mission->maxPlayers));
}

RString DisplayXRemoteMissions::GetSelectedMission() const {
  const CListBoxContainer *missions = RemoteMissionsList(*this, IdcMissions);
  if (!missions || !missions->InList(missions->GetCurSel())) return RString();
  // The row's index is resolved again here, so an index beyond the end of a list that has shrunk
  // gives an empty text, not an invalid access.
  const MPMissionInfo *mission = MissionAt(missions->GetValue(missions->GetCurSel()));
  return mission ? RemoteMissionData(*mission) : RString();
}

void DisplayXRemoteMissions::FocusList(int32_t idc) {
  FocusCtrl(idc);
  if (CListBoxContainer *list = RemoteMissionsList(*this, idc)) list->SetExpanded(true);
}

void DisplayXRemoteMissions::OnLBSelChanged(IControl *control, int32_t row) {
  switch (control ? control->GetIDC() : -1) {
  case IdcMissions:
    // The lists form a chain, from game types to missions to difficulties. Each choice moves the
    // focus one step on, and the difficulty ends the chain by only storing its row.
    ShowSelectedMissionInfo();
    FocusList(IdcDifficulties);
    break;
  case IdcDifficulties:
    _difficulty = row;
    break;
  case IdcGameTypes:
    // The missions are refilled before the details are shown, because the details come from the
    // row that the refill selects.
    UpdateMissions();
    ShowSelectedMissionInfo();
    FocusList(IdcMissions);
    break;
  default:
    break;
  }
}

void DisplayXRemoteMissions::OnLBListSelChanged(int32_t idc, int32_t row) {
  if (idc == IdcMissions) FocusList(IdcDifficulties);
  else if (idc == IdcGameTypes) FocusList(IdcMissions);
}

void DisplayXRemoteMissions::OnLBSelUnchanged(int32_t idc, int32_t row) {
  if (idc != IdcMissions) return;
  const CListBoxContainer *missions = RemoteMissionsList(*this, IdcMissions);
  // The row passed in is used, not the list's current selection, and a row outside the list
  // empties the texts.
  ShowMissionInfo(missions && missions->InList(row) ? missions->GetValue(row) : -1);
}

void DisplayXRemoteMissions::OnButtonClicked(int32_t idc) {
  if (!EndedBySessionButton(*this, idc)) Display::OnButtonClicked(idc);
}

void DisplayXRemoteMissions::OnSimulate(EntityAI *vehicle) {
  const NetworkManager &network = NetworkManager::GetInstance();
  // Both a right and a choosing state are required. Server state 0 leads to button 3 here, whereas
  // the mouse form treats it as Cancel.
  if ((network.CanSelectMission() || network.CanVoteMission()) && IsMissionChoiceState(network.GetServerState())) {
    Display::OnSimulate(vehicle);
    ShowRemoteMissionsLobby(*this);
    return;
  }
  OnButtonClicked(3);
}

// ---- after voting ----

DisplayXVotedMissions::DisplayXVotedMissions() {
  LoadDisplayResource(Resource);
  EnableRemoteMissionsCtrl(*this, DisplayXRemoteMissions::IdcVotes, false);
}

void DisplayXVotedMissions::OnButtonClicked(int32_t idc) {
  // OK is tested first and dropped, so it reaches neither the session button nor Display, and the
  // voter stays here until the server moves on.
  if (idc != 1 && !EndedBySessionButton(*this, idc)) Display::OnButtonClicked(idc);
}

void DisplayXVotedMissions::OnSimulate(EntityAI *vehicle) {
  const NetworkManager &network = NetworkManager::GetInstance();
  // Only a pure voter may stay: a client who gains the right to select gets button 3, and the
  // display ends with exit code 3.
  const int32_t button = MissionFrameButton(network.CanVoteMission() && !network.CanSelectMission());
  if (button) {
    OnButtonClicked(button);
    // A frame that presses a button does nothing more, so the display is not simulated or refilled
    // after it has asked to close.
    return;
  }
  Display::OnSimulate(vehicle);
  ShowRemoteMissionsLobby(*this);
}

void SubmitChosenMission(Display &lobby, const RString &mission, int32_t difficulty, bool maySelect) {
  NetworkManager &network = NetworkManager::GetInstance();
  // Selecting takes precedence over voting. With maySelect false, even a client who could select
  // is limited to a vote, and only if CanVoteMission allows it.
  if (maySelect && network.CanSelectMission()) {
    network.SelectMission(mission, difficulty);
    network.SetClientState(NCSMissionSelected);
  } else if (network.CanVoteMission()) {
    network.VoteMission(mission, difficulty);
    network.SetClientState(NCSMissionSelected);
    // Only the vote opens a further display, where the voter follows the count; after a selection
    // there is nothing to wait for here.
    lobby.SetChild(new DisplayXVotedMissions());
  }
}

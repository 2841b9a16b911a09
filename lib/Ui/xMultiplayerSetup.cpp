/*
 * Runs the multiplayer setup screen, where players pick a side and a role and a host or admin also
 * sets the mission parameters and starts the mission. On each simulation step a server or client
 * driver goes first, and unless it ends the frame, Refresh copies the network manager's state into
 * the controls. User choices travel the other way: the list and button handlers send requests to
 * the network manager, and later refreshes show the outcome. A requested role is remembered with a
 * deadline, so the rebuilt role list keeps it selected until it is granted or the time runs out.
 * Question boxes and child displays report back through OnChildDestroyed, which tells them apart
 * by idd.
 */
#include "lib/Ui/xMultiplayerSetup.hpp"

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/displayClient.hpp"
#include "lib/Ui/displayDebriefing.hpp"
#include "lib/Ui/displayMPGetReady.hpp"
#include "lib/Ui/displayMPPlayers.hpp"
#include "lib/Ui/displayRemoteMissions.hpp"
#include "lib/Ui/displayXServer.hpp"
#include "lib/Ui/listBox.hpp"
#include "lib/Ui/multiplayerRoles.hpp"
#include "lib/Ui/scrollBar.hpp"
#include "lib/Ui/sessionDisplays.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"

namespace {

// Stands for no known side. RefreshSides returns it when no side has roles, and RefreshRoles then
// lists just the unassigned row.
constexpr int32_t XSetupNoSide = NoRoleSide;
// The player id that marks a role as free. Assigning a role to it is how this display releases the
// role.
constexpr int32_t XSetupFreePlayer = PlayerRole::AIPlayer;

NetworkManager &XSetupNetwork() { return NetworkManager::GetInstance(); }

RString XSetupString(const char *key) { return LocalizeStringByName(key); }

void XSetupText(const ControlsContainer &display, int32_t idc, const RString &text) {
  if (ITextContainer *holder = GetTextContainer(display.GetCtrl(idc))) holder->SetText(text);
}
void XSetupShow(const ControlsContainer &display, int32_t idc, bool show) {
  if (IControl *control = display.GetCtrl(idc)) control->ShowCtrl(show);
}
void XSetupEnable(const ControlsContainer &display, int32_t idc, bool enable) {
  if (IControl *control = display.GetCtrl(idc)) control->EnableCtrl(enable);
}
// A null result covers both a missing control and a control that is not a list, so callers must
// test it.
CListBoxContainer *XSetupList(const ControlsContainer &display, int32_t idc) {
  return dynamic_cast<CListBoxContainer *>(display.GetCtrl(idc));
}

// The index of the first role the local player holds; -1 for none.
int32_t XSetupMyRole() {
  const NetworkManager &network = XSetupNetwork();
  const int32_t player = network.GetPlayer();
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    if (role && role->player == player) return i;
  }
  return -1;
}

// The flags a role is asked for with: the lock bit never goes out.
int32_t XSetupRequestFlags(const PlayerRole &role) { return role.flags & ~PlayerRole::PRFLocked; }

// Without a mission header the answer is false, so freeing the roles in OnChildDestroyed then
// leaves AI enabled on them.
bool XSetupAIDisabled() {
  const MissionHeader *header = XSetupNetwork().GetMissionHeader();
  return header && header->disabledAI;
}

// The session's sides in the order the sides list shows them, with their
// names.
struct XSetupSide {
  // Stored as the row's value and compared with MPSetupShownSide of a role, not with the role's
  // raw side.
  int32_t side;
  // A stringtable key, localized when the row is added.
  const char *name;
};
// The order is not numeric and sides without roles are left out, so a row index is never a side
// number. If side 1 has no roles, row 0 holds side 0; read the side with GetValue.
constexpr XSetupSide XSetupSides[4] = {
    {1, "STR_WEST"}, {0, "STR_EAST"}, {2, "STR_GUERRILA"}, {3, "STR_CIVILIAN"}};

int32_t XSetupGameFlowAdvances = 0;

} // namespace

void AdvanceSessionGameFlow() { ++XSetupGameFlowAdvances; }
int32_t SessionGameFlowAdvances() { return XSetupGameFlowAdvances; }

// The controls must exist before InitControls and UpdateButtons look them up by id, so both come
// after LoadDisplayResource. If the resource class is missing, the pictures and colours keep their
// initial values.
DisplayXMultiplayerSetup::DisplayXMultiplayerSetup() {
  ParamEntryPtr cls = Pars().FindEntry(Resource);
  if (cls && cls->IsClass()) {
    for (int i = 0; i < 9; ++i) _sidePictures[i] = UiLoadClassTexture(*cls, MPSetupSidePictureKeys[i]);
    ControlReadColor(*cls, "colorConfirmed", _colorConfirmed);
    ControlReadColor(*cls, "colorAssigned", _colorAssigned);
    ControlReadColor(*cls, "colorUnassigned", _colorUnassigned);
  }
  _message = new MultiplayerSetupMessage();
  LoadDisplayResource(Resource);
  InitControls();
  UpdateButtons();
}

DisplayXMultiplayerSetup::~DisplayXMultiplayerSetup() = default;

// True both on the machine that runs the server and on a client that is game master. It gates the
// parameters, the advanced settings and the release of locked roles.
bool DisplayXMultiplayerSetup::IsHostOrAdmin() const {
  const NetworkManager &network = XSetupNetwork();
  return network.HasServer() || network.IsGameMaster();
}

Control *DisplayXMultiplayerSetup::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == IdcPlayers)
    if (auto *players = dynamic_cast<CListBoxContainer *>(control)) players->SetCanDrag(false);
  return control;
}

// Sets the state shown until the first Refresh: the parameter controls stay hidden until
// RefreshParams finds values for them, and the mission texts are blank.
void DisplayXMultiplayerSetup::InitControls() {
  for (int32_t idc : {IdcParam1Title, IdcParam2Title, IdcParam1, IdcParam2}) XSetupShow(*this, idc, false);
  for (int32_t idc : {IdcIsland, IdcMission, IdcDescription, IdcPlayerCount}) XSetupText(*this, idc, RString(""));
}

// ---- keys and drawing ----

bool DisplayXMultiplayerSetup::OnKeyDown(int32_t key) {
  // Under the overlay every key is swallowed. Escape alone acts, by taking the same path as the
  // cancel button.
  if (OverlayShown()) {
    if (key == KeyEscape) {
      PlayUISound(GetSound(UISoundCancel));
      OnButtonClicked(IdcCancel);
    }
    return true;
  }
  // Space acts on release, in OnKeyUp. The press is consumed here so that the base display does
  // not handle it as well.
  if (key == KeySpace) return true;
  return Display::OnKeyDown(key);
}

bool DisplayXMultiplayerSetup::OnKeyUp(int32_t key) {
  if (OverlayShown() && key != KeyEscape) return true;
  if (key == KeySpace) {
    TakeSelectedRole();
    return true;
  }
  return Display::OnKeyUp(key);
}

void DisplayXMultiplayerSetup::OnDraw(EntityAI *vehicle, float alpha) {
  Display::OnDraw(vehicle, alpha);
  // Drawn after the base display, so the message lies on top of the controls.
  if (!OverlayShown() || !_message) return;
  _message->SetText(_status.text);
  _message->SetProgress(GetAppTimeMs(), _status.pos, _status.max);
  _message->OnDraw(vehicle, alpha);
}

void DisplayXMultiplayerSetup::OnSimulate(EntityAI *vehicle) {
  NetworkManager &network = XSetupNetwork();
  const bool frameEnded = network.HasServer() ? RunMPSetupServerDriver(*this, MPSetupForm::Pad, _flags, _status)
                                              : RunMPSetupClientDriver(*this, MPSetupForm::Pad, _flags, _status);
  // When the driver ends the frame, the base simulation is skipped too, so nothing below touches
  // the controls in that step.
  if (frameEnded) return;
  // Before a mission is selected and the local identity is known, the lists are not rebuilt; the
  // buttons and the timeout text are still updated.
  if (network.GetClientState() > NCSMissionSelected && MPSetupOwnIdentityKnown()) Refresh();
  UpdateButtons();
  GetMPSessionHooks().UpdateTimeoutText(*this, MPSetupTimeoutIdc, "STR_DISP_MP_TIMEOUT");
  Display::OnSimulate(vehicle);
}

// ---- role choice ----

void DisplayXMultiplayerSetup::RequestRole(int32_t index, int32_t flags) {
  // Records the request as pending as well as sending it, because the role list is rebuilt from
  // network state that may not show the new owner yet.
  XSetupNetwork().AssignPlayer(index, XSetupNetwork().GetPlayer(), flags);
  _pendingRole = index;
  // Added as unsigned so that a sum past the largest int32_t wraps round instead of being
  // undefined signed overflow; PendingLapsed expects such wrapped values.
  _pendingUntil = int32_t(uint32_t(GetAppTimeMs()) + uint32_t(PendingMs));
}

bool DisplayXMultiplayerSetup::PendingLapsed(int32_t now) const {
  // The millisecond clock wraps: the request has lapsed once now is not
  // behind the end by the signed difference. No end means lapsed.
  if (_pendingUntil == NoPendingTime) return true;
  // With now at 2147483640 and the end wrapped to -2147483640, the difference is -16, so the
  // request is still pending, although a plain comparison would call it lapsed.
  return int32_t(uint32_t(now) - uint32_t(_pendingUntil)) >= 0;
}

void DisplayXMultiplayerSetup::UnassignMyRole() {
  NetworkManager &network = XSetupNetwork();
  const int32_t index = XSetupMyRole();
  const PlayerRole *role = index >= 0 ? network.GetPlayerRole(index) : nullptr;
  if (!role) return;
  // A locked role can be released only by the host or an admin. For others the call ends here,
  // with the client state unchanged.
  if (!IsHostOrAdmin() && (role->flags & PlayerRole::PRFLocked)) return;
  network.AssignPlayer(index, XSetupFreePlayer, XSetupRequestFlags(*role));
  // Takes back an earlier confirmation: UpdateButtons enables OK for a client only up to this
  // state, so a newly taken role can be confirmed again.
  network.SetClientState(NCSMissionAsked);
}

void DisplayXMultiplayerSetup::TakeSelectedRole() {
  const CListBoxContainer *roles = XSetupList(*this, IdcRoles);
  if (!roles || !roles->InList(roles->GetCurSel())) return;
  const int32_t value = roles->GetValue(roles->GetCurSel());
  // The "not assigned" row carries -1. Choosing it releases the role and drops any pending
  // request.
  if (value < 0) {
    UnassignMyRole();
    _pendingRole = -1;
    _pendingUntil = NoPendingTime;
    return;
  }
  const PlayerRole *role = XSetupNetwork().GetPlayerRole(value);
  // The role may have been taken since the list was built. The player's own role is not free
  // either, so choosing it again changes nothing.
  if (!role || role->player != XSetupFreePlayer) return;
  // Read before UnassignMyRole, which changes roles through the network manager; the role pointer
  // is not used after that call.
  const int32_t flags = XSetupRequestFlags(*role);
  UnassignMyRole();
  RequestRole(value, flags);
}

// The refresh methods select rows with sendEvent false, so that rebuilding a list is not taken for
// a choice by the player and sent to the network.
void DisplayXMultiplayerSetup::OnLBSelChanged(IControl *control, int32_t row) {
  const int32_t idc = control ? control->GetIDC() : -1;
  NetworkManager &network = XSetupNetwork();
  if (idc == IdcRoles) {
    TakeSelectedRole();
  } else if (idc == IdcParam1 || idc == IdcParam2) {
    const MissionHeader *header = network.GetMissionHeader();
    const auto *list = dynamic_cast<const CListBoxContainer *>(control);
    if (!IsHostOrAdmin() || !header || !list || !list->InList(list->GetCurSel())) return UpdateButtons();
    const AutoArray<float> &values = idc == IdcParam1 ? header->valuesParam1 : header->valuesParam2;
    // The header comes from the server: a row whose value lies outside
    // its values sends nothing.
    const int32_t index = list->GetValue(list->GetCurSel());
    // Rows without a value carry -1 from RefreshParams. With two values and three texts, the third
    // row is such a row and is refused here.
    if (index >= 0 && index < values.Size()) {
      float first = 0, second = 0;
      // Both parameters are sent together, so the current pair is read first and the one not being
      // changed goes back as it was.
      network.GetMissionParams(first, second);
      (idc == IdcParam1 ? first : second) = values[index];
      network.SetMissionParams(first, second, true);
    }
  } else if (idc == IdcSides) {
    const auto *sides = dynamic_cast<const CListBoxContainer *>(control);
    // Changing side gives up the old role first, then asks for the first available one on the new
    // side. If none is available, no request is sent.
    UnassignMyRole();
    _pendingRole = -1;
    if (sides && sides->InList(sides->GetCurSel())) {
      const int32_t side = sides->GetValue(sides->GetCurSel());
      const int32_t me = network.GetPlayer();
      for (int i = 0; i < network.NPlayerRoles(); ++i) {
        const PlayerRole *role = network.GetPlayerRole(i);
        if (!role || MPSetupShownSide(role->side) != side) continue;
        // Roles of other players are passed over. One that still shows the local player as its
        // holder counts as available.
        if (role->player != XSetupFreePlayer && role->player != me) continue;
        RequestRole(i, XSetupRequestFlags(*role));
        break;
      }
    }
  } else {
    return;
  }
  UpdateButtons();
}

void DisplayXMultiplayerSetup::UpdateButtons() {
  const NetworkManager &network = XSetupNetwork();
  const bool hostOrAdmin = IsHostOrAdmin();
  if (hostOrAdmin) {
    XSetupEnable(*this, IdcOK, true);
    XSetupText(*this, IdcOK, XSetupString("STR_DISP_XBOX_HINT_MP_START"));
  } else {
    // A client can press OK only while it holds a role that it has not confirmed yet. The host's
    // button stays enabled, and its missing role is reported when the button is pressed.
    XSetupEnable(*this, IdcOK,
                 network.GetServerState() <= NSSPlaying && XSetupMyRole() >= 0 &&
                     network.GetClientState() <= NCSMissionAsked);
    XSetupText(*this, IdcOK, XSetupString("STR_DISP_XBOX_HINT_MP_READY"));
  }
  XSetupEnable(*this, IdcAdvanced, hostOrAdmin);
}

// ---- buttons ----

void DisplayXMultiplayerSetup::Confirm(int32_t idd, const char *textKey) {
  // The answer arrives later in OnChildDestroyed under the same idd, where exit code 1 means yes.
  CreateQuestionBox(XSetupString(textKey), idd);
}

void DisplayXMultiplayerSetup::OnButtonClicked(int32_t idc) {
  NetworkManager &network = XSetupNetwork();
  const bool host = network.HasServer();
  // Excludes the host, so the host and admin branches below never both apply.
  const bool admin = !host && network.IsGameMaster();
  switch (idc) {
  case IdcOK: {
    if (OverlayShown() || network.GetServerState() > NSSPlaying) return;
    const AutoArray<PlayerIdentity> *identities = network.GetIdentities();
    const int count = identities ? identities->Size() : 0;
    // The host needs a role of its own first, then may be asked to confirm the launch. Only when
    // neither check stops it does the server state move on directly.
    if (host) {
      if (!MPSetupHoldsRole()) CreateMsgBox(1, XSetupString("STR_MSG_MP_ASSIGN_PLAYERS"), -1, false);
      else if (MPSetupLaunchNeedsConfirmation(count)) MPSetupAskLaunch(*this);
      else network.SetServerState(NSSSendingMission);
      return;
    }
    // An admin whose launch needs no confirmation falls through and confirms its own role like any
    // other client.
    if (admin && MPSetupLaunchNeedsConfirmation(count)) {
      MPSetupAskLaunch(*this);
      return;
    }
    if (network.GetClientState() < NCSRoleAssigned && XSetupMyRole() >= 0) network.SetClientState(NCSRoleAssigned);
    return;
  }
  case IdcCancel:
    if (host || admin) Confirm(RolesLostIDD, "STR_XBOX_MSG_ROLES_LOST");
    else Confirm(LeaveIDD, "STR_MSG_CONFIRM_TERMINATE_SESSION_CLIENT");
    return;
  case IdcEnd:
    // A negative exit code means the display is not closing yet. The test keeps a second request
    // from replacing the first exit code.
    if (GetExitCode() < 0) Exit(IdcEnd);
    return;
  case IdcPlayersDisplay:
    if (!OverlayShown()) SetChild(new DisplayMPPlayers());
    return;
  case IdcNothing: return;
  case IdcAdvanced:
    if (!OverlayShown() && (host || admin)) SetChild(new DisplayXServerAdvanced());
    return;
  default: Display::OnButtonClicked(idc);
  }
}

// ---- children ----

void DisplayXMultiplayerSetup::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The mission choice's answer is read before the framework releases it.
  RString mission;
  int32_t difficulty = 0;
  // The idd alone is not enough: the cast also checks the child's type, and its result tells
  // OnClientChildDestroyed whether the mission and difficulty were really read.
  const auto *choice = idd == MissionChoiceIDD ? dynamic_cast<const DisplayXRemoteMissions *>(GetChild()) : nullptr;
  if (choice) mission = choice->GetSelectedMission(), difficulty = choice->GetDifficulty();
  NetworkManager &network = XSetupNetwork();
  // The host's debriefing re-arms the steps before the base handler runs.
  if (!(network.HasServer() && idd == DisplayDebriefing::IDD)) Display::OnChildDestroyed(idd, exitCode);

  if (idd == LeaveIDD) {
    // Any answer but yes just returns to the setup screen.
    if (exitCode == 1 && GetExitCode() < 0) Exit(IdcCancel);
    return;
  }
  if (idd == RolesLostIDD) {
    if (exitCode != 1) return;
    // These flags replace the old ones, so freeing the roles also clears their locks.
    const int32_t flags = XSetupAIDisabled() ? 0 : PlayerRole::PRFEnabledAI;
    for (int i = 0; i < network.NPlayerRoles(); ++i) network.AssignPlayer(i, XSetupFreePlayer, flags);
    // The host returns to mission selection and closes this display. An admin has no server here,
    // so it sends the chat command instead and the display stays open.
    if (network.HasServer()) {
      network.SetServerState(NSSSelectingMission);
      if (GetExitCode() < 0) Exit(IdcCancel);
    } else if (network.IsGameMaster()) {
      (void)network.ProcessChatCommand(RString("#missions"));
    }
    return;
  }
  if (network.HasServer()) (void)OnMPSetupHostChildClosed(*this, MPSetupForm::Pad, _flags, _status, idd, exitCode);
  else OnClientChildDestroyed(idd, exitCode, mission, difficulty, choice != nullptr);
}

void DisplayXMultiplayerSetup::OnClientChildDestroyed(int32_t idd, int32_t exitCode, const RString &mission,
                                                      int32_t difficulty, bool missionChoice) {
  NetworkManager &network = XSetupNetwork();
  // The shared handler goes first; true means it has dealt with the child and the cases below must
  // not run.
  if (OnMPSetupClientChildClosed(*this, MPSetupForm::Pad, _flags, _status, idd, exitCode)) return;
  switch (idd) {
  case MissionChoiceIDD:
    // A child of that idd that is not the mission choice is only released.
    if (!missionChoice) return;
    if (exitCode == 1) {
      SubmitChosenMission(*this, mission, difficulty, true);
    } else if (exitCode == 2) {
      Confirm(LeaveIDD, "STR_MSG_CONFIRM_TERMINATE_SESSION_CLIENT");
    }
    return;
  case VotedMissionsIDD:
    // Exit code 2 moves on to the mission choice, provided this client may vote for a mission.
    if (exitCode == 2 && network.CanVoteMission()) SetChild(new DisplayXRemoteMissions());
    return;
  default: return;
  }
}

// ---- the refresh ----

void DisplayXMultiplayerSetup::Refresh() {
  const NetworkManager &network = XSetupNetwork();
  const MissionHeader *header = network.GetMissionHeader();
  XSetupText(*this, IdcIsland, header ? MPSetupIslandText(header->island) : RString(""));
  XSetupText(*this, IdcMission, header ? header->GetName() : RString(""));
  XSetupText(*this, IdcDescription, header ? header->description.GetLocalizedValue() : RString(""));

  RefreshPlayers();
  const AutoArray<PlayerIdentity> *identities = network.GetIdentities();
  const int count = identities ? identities->Size() : 0;
  XSetupText(*this, IdcPlayerCount,
             count > 0 ? SentenceParamFormat::FormatValue(XSetupString("STR_XBOX_MP_CONNECTED").Data(), count)
                       : RString(""));
  const bool hostOrAdmin = IsHostOrAdmin();
  // RefreshSides has to run first: it returns the side whose roles are listed, and it fills the
  // sides list whose size RefreshRoles tests.
  RefreshRoles(RefreshSides(), hostOrAdmin);
  RefreshParams(hostOrAdmin);
}

void DisplayXMultiplayerSetup::RefreshPlayers() {
  CListBoxContainer *players = XSetupList(*this, IdcPlayers);
  if (!players) return;
  // The selection is kept by player id, not by row, because rows move when players join, leave or
  // are sorted.
  const int32_t selected = players->InList(players->GetCurSel()) ? players->GetValue(players->GetCurSel()) : -1;
  players->Clear();
  if (const AutoArray<PlayerIdentity> *identities = XSetupNetwork().GetIdentities()) {
    for (int i = 0; i < identities->Size(); ++i) {
      const PlayerIdentity &identity = (*identities)[i];
      const int row = players->AddString(MPSetupPlayerLabel(identity));
      players->SetValue(row, identity.player);
      int32_t side = XSetupNoSide;
      bool locked = false;
      // State 2 shows the confirmed colour and 1 the assigned colour; any other state counts as
      // unassigned.
      const int32_t state = GetPlayerRoleState(identity.player, side, locked);
      const PackedColor color = state == 2 ? _colorConfirmed : state == 1 ? _colorAssigned : _colorUnassigned;
      players->SetFtColor(row, color);
      players->SetSelColor(row, color);
      players->SetPicture(row, _sidePictures[MPSetupSidePictureIndex(state, side, locked)].GetRef());
    }
  }
  // Sorting moves rows, so the colours and pictures are set before it, while the row from
  // AddString still holds, and the selected row is searched for after it.
  players->SortItemsByValue();
  int row = 0;
  for (int i = 0; i < players->GetSize(); ++i)
    if (players->GetValue(i) == selected) row = i;
  // If the selected player has left, row 0 is selected.
  if (players->GetSize() > 0) players->SetCurSel(row, false);
}

// Rebuilds the sides list and returns the side it ends up selecting, which may differ from the
// wanted one if that side has no roles.
int32_t DisplayXMultiplayerSetup::RefreshSides() {
  const NetworkManager &network = XSetupNetwork();
  CListBoxContainer *sides = XSetupList(*this, IdcSides);
  int32_t side = XSetupNoSide;
  const int32_t myRole = XSetupMyRole();
  // The list jumps to the player's side only when the role index has changed. If it goes from -1
  // to 5, this pass selects role 5's side; the next pass sees 5 again and keeps whatever side the
  // list shows.
  if (myRole != _lastMyRole && myRole >= 0)
    if (const PlayerRole *role = network.GetPlayerRole(myRole)) side = MPSetupShownSide(role->side);
  _lastMyRole = myRole;
  if (!sides) return side;
  // Must be read before Clear empties the list.
  if (side == XSetupNoSide && sides->InList(sides->GetCurSel())) side = sides->GetValue(sides->GetCurSel());
  sides->Clear();
  int selected = 0;
  for (const XSetupSide &entry : XSetupSides) {
    if (!SideHasRoles(entry.side)) continue;
    const int row = sides->AddString(XSetupString(entry.name));
    sides->SetValue(row, entry.side);
    sides->SetPicture(row, _sidePictures[MPSetupSidePictureIndex(1, entry.side, false)].GetRef());
    if (entry.side == side) selected = row;
  }
  if (sides->GetSize() == 0) return XSetupNoSide;
  sides->SetCurSel(selected, false);
  // The row's value is returned, not the wanted side, so the roles listed match the side shown.
  return sides->GetValue(selected);
}

void DisplayXMultiplayerSetup::RefreshRoles(int32_t side, bool hostOrAdmin) {
  const NetworkManager &network = XSetupNetwork();
  const int32_t me = network.GetPlayer();
  const int32_t myRole = XSetupMyRole();
  const PlayerRole *mine = myRole >= 0 ? network.GetPlayerRole(myRole) : nullptr;
  // A player whose role is locked can change neither role nor side, unless host or admin.
  const bool enabled = hostOrAdmin || !mine || !(mine->flags & PlayerRole::PRFLocked);
  CListBoxContainer *roles = XSetupList(*this, IdcRoles);
  const CListBoxContainer *sides = XSetupList(*this, IdcSides);
  XSetupEnable(*this, IdcRoles, enabled);
  XSetupEnable(*this, IdcSides, enabled && sides && sides->GetSize() > 1);
  if (!roles) return;
  // The player is moving through the list: it stays as it is.
  if (enabled && GetFocused() == GetCtrl(IdcRoles)) return;

  if (_pendingRole >= 0) {
    const PlayerRole *pending = network.GetPlayerRole(_pendingRole);
    // The request ends when the network shows the player in that role, or when its time is up.
    // After that the selection follows the role actually held.
    if (PendingLapsed(GetAppTimeMs()) || (pending && pending->player == me)) {
      _pendingRole = -1;
      _pendingUntil = NoPendingTime;
    }
  }
  roles->Clear();
  // Row 0 is present even without a side. Its -1 is what TakeSelectedRole reads as a release.
  roles->SetValue(roles->AddString(XSetupString("STR_NOT_ASSIGNED")), -1);
  int pendingRow = -1, mineRow = -1;
  if (side != XSetupNoSide) {
    for (int i = 0; i < network.NPlayerRoles(); ++i) {
      const PlayerRole *role = network.GetPlayerRole(i);
      if (!role || MPSetupShownSide(role->side) != side) continue;
      // Roles held by others are left out, so row numbers and role indices differ; each row
      // carries its role index as its value.
      if (role->player != XSetupFreePlayer && role->player != me) continue;
      const int row = roles->AddString(FormatRoleDescription(*role));
      roles->SetValue(row, i);
      if (i == _pendingRole) pendingRow = row;
      if (i == myRole) mineRow = row;
    }
  }
  // The pending role wins over the held one. If role 4 is held in row 1 and role 7 is pending in
  // row 2, row 2 is selected; with neither listed, the unassigned row is.
  roles->SetCurSel(pendingRow >= 0 ? pendingRow : mineRow >= 0 ? mineRow : 0, false);
}

void DisplayXMultiplayerSetup::RefreshParams(bool hostOrAdmin) {
  const MissionHeader *header = XSetupNetwork().GetMissionHeader();
  float current[2] = {0, 0};
  XSetupNetwork().GetMissionParams(current[0], current[1]);
  struct Param {
    int32_t titleIdc, listIdc;
    const LocalizedString *title;
    const AutoArray<float> *values;
    const AutoArray<LocalizedString> *texts;
  };
  // The title, values and texts are either all set or all null, as they depend on the same header.
  // The test of values below therefore covers the other two pointers.
  const Param params[2] = {
      {IdcParam1Title, IdcParam1, header ? &header->titleParam1 : nullptr, header ? &header->valuesParam1 : nullptr,
       header ? &header->textsParam1 : nullptr},
      {IdcParam2Title, IdcParam2, header ? &header->titleParam2 : nullptr, header ? &header->valuesParam2 : nullptr,
       header ? &header->textsParam2 : nullptr},
  };
  for (int p = 0; p < 2; ++p) {
    const Param &param = params[p];
    const bool shown = param.values && param.values->Size() > 0;
    XSetupShow(*this, param.titleIdc, shown);
    XSetupShow(*this, param.listIdc, shown);
    if (!shown) continue;
    XSetupText(*this, param.titleIdc, param.title->GetLocalizedValue());
    CListBoxContainer *list = XSetupList(*this, param.listIdc);
    if (!list) continue;
    // Other players see the parameters but cannot change them.
    XSetupEnable(*this, param.listIdc, hostOrAdmin);
    // The header comes from the server and its two arrays may differ in
    // length: a row without a value carries -1 and never matches.
    list->Clear();
    int selected = -1;
    for (int i = 0; i < param.texts->Size(); ++i) {
      const int row = list->AddString((*param.texts)[i].GetLocalizedValue());
      const bool valued = i < param.values->Size();
      list->SetValue(row, valued ? i : -1);
      // The first exact match wins: with values 10, 20, 10 and a current value of 10, row 0 is
      // selected. A current value that is not among them selects nothing.
      if (valued && selected < 0 && (*param.values)[i] == current[p]) selected = row;
    }
    if (selected >= 0) list->SetCurSel(selected, false);
  }
}

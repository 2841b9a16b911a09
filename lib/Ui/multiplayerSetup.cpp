/*
 * Runs the mouse form of the role lobby and offers session queries and labels to the pad form.
 * OnSimulate lets the host or client driver take its step first; unless that ends the frame, the
 * controls are rebuilt from the network manager's identities, roles and mission header. Handlers
 * for buttons, lists and dragging send role, parameter and state changes to the network manager,
 * and a later refresh shows what it then holds. Between frames the display itself remembers the
 * selected player, the shown side, the last role row and the lock toggle. The refresh settles the
 * selected player and the side before the parts that read them.
 */
#include "lib/Ui/multiplayerSetup.hpp"

#include <cmath>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/displayDebriefing.hpp"
#include "lib/Ui/listBox.hpp"
#include "lib/Ui/multiplayerRoles.hpp"
#include "lib/Ui/scrollBar.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/world.hpp"

namespace {

// The source position the group-header walk reports its step limit with.
constexpr const char *SetupSourceFile = "lib/Ui/multiplayerSetup";
constexpr int SetupHeaderWalkLine = 0;
constexpr int SetupHeaderWalkLimit = 1000;

// Indexed by idc minus IdcWest. The first two entries are swapped because the buttons start with
// west while the role sides number east 0 and west 1.
constexpr int32_t SetupSideOfButton[4] = {1, 0, 2, 3};  // idc 104..107
// Roles can carry side 9, which MPSetupShownSide folds onto the civilian button's side 3; other
// sides pass through unchanged.
constexpr int32_t CivilianSide = 3, SessionCivilianSide = 9;
// Client states are compared by order: the controls are refreshed from 5 on, and a player above 5
// counts as confirmed.
constexpr int32_t ClientStateMissionAsked = 5, ClientStateRoleAssigned = 6;
constexpr int32_t ServerStateSelectingMission = 1, ServerStateSendingMission = 4;

NetworkManager &SetupNetwork() { return NetworkManager::GetInstance(); }

// Group-header rows of the roles list carry the value -1, so a row's value can be passed in
// directly and a header yields null.
const PlayerRole *SetupRole(int32_t index) { return index >= 0 ? SetupNetwork().GetPlayerRole(index) : nullptr; }

// Without a mission header the AI counts as allowed.
bool SetupAIDisabled(const MissionHeader *header) { return header && header->disabledAI; }

// The flags a role keeps when it is assigned: the lock bit never goes out.
int32_t AssignableFlags(const PlayerRole &role) { return role.flags & ~PlayerRole::PRFLocked; }

RString SetupString(const char *key) { return LocalizeStringByName(key); }

// Like the two helpers below, this ignores an idc the resource has no control for, so callers need
// no check.
void SetupShow(const ControlsContainer &display, int32_t idc, bool show) {
  if (IControl *control = display.GetCtrl(idc)) control->ShowCtrl(show);
}
void SetupEnable(const ControlsContainer &display, int32_t idc, bool enable) {
  if (IControl *control = display.GetCtrl(idc)) control->EnableCtrl(enable);
}
void SetupText(const ControlsContainer &display, int32_t idc, const RString &text) {
  if (ITextContainer *holder = GetTextContainer(display.GetCtrl(idc))) holder->SetText(text);
}
// Null when the control is missing or is no list; callers test the result before using it.
CListBoxContainer *SetupList(const ControlsContainer &display, int32_t idc) {
  return dynamic_cast<CListBoxContainer *>(display.GetCtrl(idc));
}

// The text value of a key of the class; empty without one.
RString SetupClassText(const ParamEntry &cls, const char *key) {
  ParamEntryPtr entry = cls.FindEntry(key);
  // A subclass or an array under the key has no single text and counts as missing.
  if (!entry || entry->IsClass() || entry->IsArray()) return RString();
  return entry->GetValue();
}

// The call sign of the group a role belongs to: the automatic name of the
// group's id.
RString RoleGroupCallSign(const PlayerRole &role) { return AIGroup::NameFromIndex(role.groupIndex - 1); }

// Counts the roles held by a connected player (one with an identity).
int CountConnectedRoles() {
  // A role whose player number has no identity is left out, so the result can be lower than the
  // number of roles.
  const NetworkManager &network = SetupNetwork();
  int count = 0;
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    if (role && network.FindIdentity(role->player)) ++count;
  }
  return count;
}

// One role with the flag is enough. The all-AI button relies on this: a mixed state is first
// switched off as a whole.
bool AnyRoleWithAI() {
  const NetworkManager &network = SetupNetwork();
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    if (role && (role->flags & PlayerRole::PRFEnabledAI)) return true;
  }
  return false;
}

const char *RolesTitleKey(int32_t side) {
  switch (side) {
  case 0: return "STR_DISP_MPSETUP_ROLES_EAST";
  case 1: return "STR_DISP_MPSETUP_ROLES_WEST";
  case 2: return "STR_DISP_MPSETUP_ROLES_GUERRILA";
  case 3: return "STR_DISP_MPSETUP_ROLES_CIVILIAN";
  default: return "STR_DISP_MPROLE_ROLES";
  }
}

} // namespace

// ---- shared with the pad form ----

int32_t MPSetupShownSide(int32_t side) { return side == SessionCivilianSide ? CivilianSide : side; }

// Answers the "description" of the island's class in CfgWorlds. An empty name, an unknown island
// or an entry that is no class gives an empty text.
RString MPSetupIslandText(const RString &island) {
  if (island.IsEmpty()) return RString();
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  ParamEntryPtr cls = worlds && worlds->IsClass() ? worlds->FindEntry(island.Data()) : ParamEntryPtr();
  return cls && cls->IsClass() ? SetupClassText(*cls, "description") : RString();
}

// Answers an index into MPSetupSidePictureKeys. West (side 1) starts at 1, so a locked west role
// gives 1 + 1 = 2, "westLocked". State 0 and sides outside 0 to 3 give 0, "none", which keeps the
// index within the nine pictures.
int MPSetupSidePictureIndex(int32_t state, int32_t side, bool locked) {
  static constexpr int unlocked[4] = {3, 1, 5, 7};  // East, West, Resistance, Civilian
  if (state == 0 || side < 0 || side > 3) return 0;
  return unlocked[side] + (locked ? 1 : 0);
}

// Builds for example "Rider (45 ms)", with the server mark appended for player number 2. A null
// name becomes an empty text first, because std::string must not be built from a null pointer.
RString MPSetupPlayerLabel(const PlayerIdentity &identity) {
  std::string label = identity.GetName().Data() ? identity.GetName().Data() : "";
  label += " (" + std::to_string(identity.avgPing) + " ms)";
  if (identity.player == 2) {
    const RString mark = SetupString("STR_MP_SERVER");
    if (!mark.IsEmpty()) label += std::string(" ") + mark.Data();
  }
  return RString(label.c_str());
}

// Looks for the own player number among the roles; the host's OK button and the check behind it
// both depend on the answer.
bool MPSetupHoldsRole() {
  const NetworkManager &network = SetupNetwork();
  const int32_t player = network.GetPlayer();
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    if (role && role->player == player) return true;
  }
  return false;
}

// Asks only when a role is still free and somebody connected has none. With 4 roles, 3 identities
// and 2 roles held, 2 < 4 and 2 < 3 give true; with 2 roles, both held, and 5 identities the
// answer is false, since nobody else could take a role.
bool MPSetupLaunchNeedsConfirmation(int identities) {
  const int held = CountConnectedRoles();
  return held < SetupNetwork().NPlayerRoles() && held < identities;
}

// Only opens the question. The answer arrives later, when the box closes as a child under
// LaunchConfirmIDD.
void MPSetupAskLaunch(ControlsContainer &display) {
  display.CreateQuestionBox(SetupString("STR_MSG_LAUNCH_GAME"), DisplayMultiplayerSetup::LaunchConfirmIDD);
}

// The order is fixed by MPSetupSidePictureIndex: "none" first, then an unlocked and locked pair
// per side. Moving an entry here would show the wrong picture.
const char *const MPSetupSidePictureKeys[9] = {"none",         "westUnlocked", "westLocked",
                                               "eastUnlocked", "eastLocked",   "guerUnlocked",
                                               "guerLocked",   "civlUnlocked", "civlLocked"};

// ---- session queries ----

bool SideHasRoles(int32_t side) {
  // Compares the folded side, so a role with side 9 enables the civilian button.
  const NetworkManager &network = SetupNetwork();
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    if (role && MPSetupShownSide(role->side) == side) return true;
  }
  return false;
}

// Answers 0 for a player without a role, 1 for one with a role and 2 once the client state is
// above 5 as well. The first role held decides. Both outputs are written on every path, so callers
// may read them even after a 0.
int32_t GetPlayerRoleState(int32_t player, int32_t &side, bool &locked) {
  const NetworkManager &network = SetupNetwork();
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    if (!role || role->player != player) continue;
    side = role->side;
    locked = (role->flags & PlayerRole::PRFLocked) != 0;
    const PlayerIdentity *identity = network.FindIdentity(player);
    return identity && identity->clientState > ClientStateMissionAsked ? 2 : 1;
  }
  side = NoRoleSide;
  locked = false;
  return 0;
}

// Picks channel 3 when the own unit's group has a leader other than that unit. Leading the group
// oneself, or having no world, person, unit, group or leader yet, gives channel 1.
void SelectDefaultVoiceChannel() {
  const Person *person = CastToPerson(GWorld ? GWorld->GetRealPlayer() : nullptr);
  const AIBrain *unit = person ? person->GetBrain() : nullptr;
  const AIGroup *group = unit ? unit->GetGroup() : nullptr;
  const bool ledByOther = group && group->Leader() && group->Leader() != unit;
  SetupNetwork().SetVoiceChannel(ledByOther ? 3 : 1);
}

// ---- the wait overlay ----

MultiplayerSetupMessage::MultiplayerSetupMessage() {
  // The resource has to be loaded before the lookups below, which find its controls by idc. A
  // control of another type leaves its member null, and the setters then skip it.
  LoadDisplayResource(Resource);
  _text = dynamic_cast<Control *>(GetCtrl(IdcText));
  _progress = dynamic_cast<Control *>(GetCtrl(IdcProgress));
  _animation = dynamic_cast<Control *>(GetCtrl(IdcAnimation));
  const NetworkManager &network = SetupNetwork();
  // The host and a game master can go back from here, while any other client would disconnect,
  // hence the two button texts.
  const bool admin = network.HasServer() || network.IsGameMaster();
  SetupText(*this, 2, SetupString(admin ? "STR_DISP_BACK" : "STR_DISP_XBOX_HINT_MP_DISCONNECT"));
}

MultiplayerSetupMessage::~MultiplayerSetupMessage() = default;

void MultiplayerSetupMessage::SetText(const RString &text) {
  if (ITextContainer *holder = GetTextContainer(_text.GetRef())) holder->SetText(text);
}

// A max of 0 means there is no measurable progress: the bar is hidden, but the animation keeps
// running. The animation phase is the fraction of the elapsed cycles, so 2.25 cycles give 0.25 and
// the picture starts over after each full cycle.
void MultiplayerSetupMessage::SetProgress(int32_t timeMs, int32_t pos, int32_t max) {
  if (auto *bar = dynamic_cast<CProgressBar *>(_progress.GetRef())) {
    if (max == 0) {
      bar->ShowCtrl(false);
    } else {
      bar->ShowCtrl(true);
      bar->SetRange(0, float(max));
      bar->SetPos(float(pos));
    }
  }
  if (auto *picture = dynamic_cast<CAnimatedTexture *>(_animation.GetRef())) {
    const double cycles = double(timeMs) / AnimationCycleMs;
    picture->SetPhase(float(cycles - std::floor(cycles)));
  }
}

// ---- the display ----

DisplayMultiplayerSetup::DisplayMultiplayerSetup(bool listFlag) : _listFlag(listFlag) {
  // If the resource class is missing, the pictures stay unset and the colours keep the values the
  // members started with.
  ParamEntryPtr cls = Pars().FindEntry(Resource);
  if (cls && cls->IsClass()) {
    for (int i = 0; i < 9; ++i) _sidePictures[i] = UiLoadClassTexture(*cls, MPSetupSidePictureKeys[i]);
    _pictureAllAIOff = SetupClassText(*cls, "disabledAllAI");
    _pictureAllAIOn = SetupClassText(*cls, "enabledAllAI");
    _pictureHostLocked = SetupClassText(*cls, "hostLocked");
    _pictureHostUnlocked = SetupClassText(*cls, "hostUnlocked");
    ControlReadColor(*cls, "colorNotAssigned", _colorNotAssigned);
    ControlReadColor(*cls, "colorAssigned", _colorAssigned);
    ControlReadColor(*cls, "colorConfirmed", _colorConfirmed);
  }
  _message = new MultiplayerSetupMessage();
  // InitControls looks the controls up by idc, so the resource has to be loaded before it runs.
  LoadDisplayResource(Resource);
  InitControls();
}

DisplayMultiplayerSetup::~DisplayMultiplayerSetup() = default;

// The host and a client that is game master both count. OnButtonClicked has a narrower local of
// nearly the same name that leaves the host out.
bool DisplayMultiplayerSetup::IsAdmin() const {
  const NetworkManager &network = SetupNetwork();
  return network.HasServer() || network.IsGameMaster();
}

// Makes the side buttons and the roles list as their own classes, which the refresh and the drop
// handler later find by dynamic_cast. If the resource gives such an idc another control type, null
// is returned instead of a control those casts would miss.
Control *DisplayMultiplayerSetup::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  if (idc >= IdcWest && idc <= IdcCivilian) {
    if (type != CTActiveText) return nullptr;
    return new C2DMPSideButton(this, idc, cls, SetupSideOfButton[idc - IdcWest]);
  }
  if (idc == IdcRoles) {
    if (type != CTListBox) return nullptr;
    return new C2DMPRoles(this, idc, cls, _listFlag);
  }
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  // Clients without admin rights see the mission parameters but cannot operate these lists.
  if (control && (idc == IdcParam1 || idc == IdcParam2) && !IsAdmin()) control->EnableCtrl(false);
  return control;
}

void DisplayMultiplayerSetup::InitControls() {
  // The parameter and role controls stay hidden until the refresh has a header or a side to fill
  // them with.
  for (int32_t idc : {IdcParam1Title, IdcParam1, IdcParam2Title, IdcParam2, IdcRolesTitle, IdcRoles})
    SetupShow(*this, idc, false);
  for (int32_t idc : {IdcIsland, IdcMission, IdcDescription}) SetupText(*this, idc, RString(""));
  // RefreshSides enables a button once the session has a role for its side.
  for (int32_t idc = IdcWest; idc <= IdcCivilian; ++idc) SetupEnable(*this, idc, false);
  SetupText(*this, IdcStatus, SetupString("STR_MSG_WAIT_CONNECTING"));
  for (int32_t idc : {125, 126, 127, int32_t(IdcKick), int32_t(IdcAllAI), int32_t(IdcLock)})
    SetupShow(*this, idc, false);
  if (!SetupNetwork().HasServer()) SetupText(*this, IdcCancel, SetupString("STR_DISP_DISCONNECT"));
}

void DisplayMultiplayerSetup::OnDraw(EntityAI *vehicle, float alpha) {
  // In client state 0 nothing is drawn, neither the lobby nor the wait message.
  if (SetupNetwork().GetClientState() == 0) return;
  Display::OnDraw(vehicle, alpha);
  if (_status.text.IsEmpty() || !_message) return;
  // The message is drawn after the base display, so it lies over the lobby; its text and progress
  // are set just before from the status the driver left.
  _message->SetText(_status.text);
  _message->SetProgress(GetAppTimeMs(), _status.pos, _status.max);
  _message->OnDraw(vehicle, alpha);
}

void DisplayMultiplayerSetup::OnSimulate(EntityAI *vehicle) {
  NetworkManager &network = SetupNetwork();
  // The driver runs before any control is touched. When it ends the frame, the refresh, the
  // time-out text and the base step are all skipped.
  const bool frameEnded = network.HasServer() ? RunMPSetupServerDriver(*this, MPSetupForm::Mouse, _flags, _status)
                                              : RunMPSetupClientDriver(*this, MPSetupForm::Mouse, _flags, _status);
  if (frameEnded) return;
  // The refresh reads the own player, his role and the mission header, so it waits for the mission
  // state and a known identity.
  if (network.GetClientState() >= ClientStateMissionAsked && MPSetupOwnIdentityKnown()) {
    // The voice channel is chosen once per display, in the first frame that passes the condition
    // above, so a later change by the user is not overwritten.
    if (!_controlsReady) {
      PrepareOwnPlayer();
      _controlsReady = true;
    }
    UpdateControls();
  }
  GetMPSessionHooks().UpdateTimeoutText(*this, MPSetupTimeoutIdc, "STR_DISP_MP_TIMEOUT");
  // While the driver shows a message the base step is left out, although the controls above are
  // still refreshed.
  if (_status.text.IsEmpty()) Display::OnSimulate(vehicle);
}

void DisplayMultiplayerSetup::PrepareOwnPlayer() { SelectDefaultVoiceChannel(); }

void DisplayMultiplayerSetup::UpdateControls() {
  // The parameter lists are filled before the refresh selects the values
  // the session holds, so a frame never shows the defaults.
  UpdateParams();
  // This order matters: the reverse would leave the header's default values selected at the end of
  // the frame.
  Refresh();
}

bool DisplayMultiplayerSetup::OnKeyDown(int32_t key) {
  IControl *roles = GetCtrl(IdcRoles);
  // Space works as a role toggle only with the roles list focused and is then consumed; elsewhere
  // the key goes to the base display.
  if (key == KeySpace && roles && GetFocused() == roles) {
    AssignSelectedRole();
    return true;
  }
  return Display::OnKeyDown(key);
}

// ---- buttons ----

void DisplayMultiplayerSetup::HostLaunch(bool mayStart) {
  // The host passes true and moves the server state on to sending the mission. A client game
  // master passes false and just marks itself ready with client state 6. Both get the confirmation
  // question first when players would be left without a role.
  NetworkManager &network = SetupNetwork();
  const AutoArray<PlayerIdentity> *identities = network.GetIdentities();
  if (!identities) return;
  if (MPSetupLaunchNeedsConfirmation(identities->Size())) MPSetupAskLaunch(*this);
  else if (mayStart) network.SetServerState(ServerStateSendingMission);
  else network.SetClientState(ClientStateRoleAssigned);
}

void DisplayMultiplayerSetup::OnButtonClicked(int32_t idc) {
  NetworkManager &network = SetupNetwork();
  const bool host = network.HasServer();
  // Here admin means a game master who is not the host, so the two flags are never true together
  // and the branches below can send different calls for them.
  const bool admin = !host && network.IsGameMaster();
  const MissionHeader *header = network.GetMissionHeader();
  switch (idc) {
  case IdcOK:
    if (host) {
      if (!network.GetIdentities()) return;
      // The host has to hold a role himself before launching, even if other players already do.
      if (!MPSetupHoldsRole()) CreateMsgBox(1, SetupString("STR_MSG_MP_ASSIGN_PLAYERS"), -1, false);
      else HostLaunch(true);
    } else if (network.GetClientState() <= ClientStateRoleAssigned) {
      // A client already past state 6 does not get here, so a late click cannot set its state
      // back.
      if (admin) HostLaunch(false);
      else network.SetClientState(ClientStateRoleAssigned);
    }
    return;
  case IdcCancel:
    if (host) {
      // All roles return to the AI player before the server goes back to mission selection. They
      // keep the AI flag unless the mission forbids AI.
      const int32_t flags = SetupAIDisabled(header) ? 0 : PlayerRole::PRFEnabledAI;
      for (int i = 0; i < network.NPlayerRoles(); ++i) network.AssignPlayer(i, PlayerRole::AIPlayer, flags);
      network.SetServerState(ServerStateSelectingMission);
    }
    // A negative exit code means the display is not closing yet; an exit already under way keeps
    // its first code.
    if (GetExitCode() < 0) Exit(IdcCancel);
    return;
  case IdcEnd:
    if (GetExitCode() < 0) Exit(IdcEnd);
    return;
  case IdcWest:
  case IdcEast:
  case IdcResistance:
  case IdcCivilian:
    // Only the choice is stored; the next refresh marks the button and fills the roles list for
    // the new side.
    _side = SetupSideOfButton[idc - IdcWest];
    return;
  case IdcKick:
    // Player 1 is nobody: with no player selected there is none to kick.
    if (_selectedPlayer == network.GetPlayer() || _selectedPlayer == PlayerRole::AIPlayer) return;
    if (host) network.KickOff(_selectedPlayer, 0);
    else if (admin) network.KickPlayer(_selectedPlayer);
    return;
  case IdcAllAI: {
    if (!(host || admin) || SetupAIDisabled(header)) return;
    // With three roles and one having AI, the first click sends 0 for all three and the next one
    // enables all three. The holder is passed on unchanged, so nobody loses a role.
    const int32_t flags = AnyRoleWithAI() ? 0 : PlayerRole::PRFEnabledAI;
    for (int i = 0; i < network.NPlayerRoles(); ++i)
      if (const PlayerRole *role = network.GetPlayerRole(i)) network.AssignPlayer(i, role->player, flags);
    return;
  }
  case IdcLock:
    if (host) {
      // The display keeps the lock state itself, and the button's picture and tooltip read it. It
      // is flipped first so that the new state is what gets sent.
      _sessionLocked = !_sessionLocked;
      network.LockSession(_sessionLocked);
    } else if (admin && !network.IsVotedGameMaster()) {
      // A game master by vote is excluded, matching the condition under which RefreshButtons shows
      // the button.
      _sessionLocked = !_sessionLocked;
      network.SendCommandFlag(uint8_t(_sessionLocked ? 1 : 0));
    }
    return;
  default:
    Display::OnButtonClicked(idc);
  }
}

void DisplayMultiplayerSetup::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  const bool host = SetupNetwork().HasServer();
  // The host's debriefing re-arms the steps before the base handler runs.
  if (!(host && idd == DisplayDebriefing::IDD)) Display::OnChildDestroyed(idd, exitCode);
  // The results can be dropped: apart from the host's debriefing, the base handler has already run
  // for an idd that these functions do not handle.
  if (host) (void)OnMPSetupHostChildClosed(*this, MPSetupForm::Mouse, _flags, _status, idd, exitCode);
  else (void)OnMPSetupClientChildClosed(*this, MPSetupForm::Mouse, _flags, _status, idd, exitCode);
}

// ---- lists ----

void DisplayMultiplayerSetup::OnLBSelChanged(IControl *control, int32_t row) {
  const int32_t idc = control ? control->GetIDC() : -1;
  if (idc == IdcRoles) {
    auto *roles = dynamic_cast<CListBoxContainer *>(control);
    if (!roles || row < 0 || _selectedPlayer == PlayerRole::AIPlayer) return;
    int n = row;
    // A header passes the selection on to the nearest role row in the
    // direction the selection moved.
    const bool up = n > 0 && n < _lastRoleRow;
    // Header rows have the value -1. Moving from row 3 up to a header in row 2 goes on to row 1,
    // and landing on header row 0 goes down to row 1. The walk stops at either end of the list,
    // and the step limit guards against an endless loop.
    for (int counter = 0; roles->InList(n) && roles->GetValue(n) < 0; ++counter) {
      if (counter >= SetupHeaderWalkLimit) {
        FailedAssertion(SetupSourceFile, SetupHeaderWalkLine, "counter < 1000");
        break;
      }
      if (up ? n <= 0 : n >= roles->GetSize() - 1) break;
      n += up ? -1 : 1;
    }
    // Kept so that the next selection change can tell whether it moved up or down.
    _lastRoleRow = n;
    // The selection moves without an event, so this handler does not call itself. If the walk
    // found no role row, the selection is left alone.
    if (roles->InList(n) && roles->GetValue(n) >= 0 && n != roles->GetCurSel()) roles->SetCurSel(n, false);
    return;
  }
  if (idc == IdcParam1 || idc == IdcParam2) {
    const MissionHeader *header = SetupNetwork().GetMissionHeader();
    // A row is used as an index into the header's values, so list and values must have the same
    // size; otherwise, or with nothing selected, the parameter counts as 0.
    const auto chosen = [&](int32_t listIdc, const AutoArray<float> *values) {
      const CListBoxContainer *list = SetupList(*this, listIdc);
      if (!list || !values || list->GetSize() != values->Size() || !list->InList(list->GetCurSel())) return 0.0f;
      return (*values)[list->GetCurSel()];
    };
    const float first = chosen(IdcParam1, header ? &header->valuesParam1 : nullptr);
    const float second = chosen(IdcParam2, header ? &header->valuesParam2 : nullptr);
    // Both values travel in one call, so the unchanged one is read again from its list and sent
    // along.
    SetupNetwork().SetMissionParams(first, second, true);
    return;
  }
  if (idc == IdcPlayers && row >= 0) {
    const auto *players = dynamic_cast<CListBoxContainer *>(control);
    if (!players || !players->InList(row)) return;
    // The row's value holds the player number. The list is sorted after filling, so the row itself
    // says nothing about the position among the identities.
    const int32_t player = players->GetValue(row);
    // Only a change raises the flag: the refresh selects the same player
    // with an event every frame, and the roles list clears the flag once
    // it has selected anew.
    if (player != _selectedPlayer) _reselectRole = true;
    _selectedPlayer = player;
  }
}

void DisplayMultiplayerSetup::AssignSelectedRole() {
  const CListBoxContainer *roles = SetupList(*this, IdcRoles);
  if (!roles || !roles->InList(roles->GetCurSel())) return;
  const int32_t index = roles->GetValue(roles->GetCurSel());
  const PlayerRole *role = SetupRole(index);
  if (!role) return;
  // Works as a toggle: a role already held by the selected player goes back to the AI, any other
  // role is given to him, even if somebody else held it.
  const int32_t player = role->player == _selectedPlayer ? PlayerRole::AIPlayer : _selectedPlayer;
  SetupNetwork().AssignPlayer(index, player, AssignableFlags(*role));
}

bool DisplayMultiplayerSetup::CanDragPlayer(int32_t player) const {
  return IsAdmin() || player == SetupNetwork().GetPlayer();
}

void DisplayMultiplayerSetup::OnLBDrag(int32_t idc, CListBox *list, int32_t row) {
  // The base handler fills the drag rows, so it has to run before they are checked below.
  Display::OnLBDrag(idc, list, row);
  if (idc != IdcPlayers || GetDragRows().Size() == 0) return;
  const int32_t player = GetDragRows()[0].value;
  if (!CanDragPlayer(player)) {
    EndDrag();
    return;
  }
  // The drag shows the bare name instead of the list's label with ping and server mark.
  if (const PlayerIdentity *identity = SetupNetwork().FindIdentity(player)) SetDragRowText(0, identity->GetName());
}

bool DisplayMultiplayerSetup::OnLBDragging(IControl *control, float x, float y) {
  // Players can be dropped on the roles list alone; drags from other lists are refused here.
  return GetDragSource() == IdcPlayers && GetDragRows().Size() > 0 && control && control->GetIDC() == IdcRoles;
}

bool DisplayMultiplayerSetup::OnLBDrop(IControl *control, float x, float y) {
  // False is left for drags from other lists. A player drag counts as handled even when it ends
  // outside the rows or on a header, where no role is assigned.
  if (GetDragSource() != IdcPlayers) return false;
  auto *roles = dynamic_cast<C2DMPRoles *>(control);
  if (!roles || roles->GetIDC() != IdcRoles || GetDragRows().Size() == 0) return true;
  const int row = roles->RowAt(x, y);
  if (row < 0) return true;
  roles->SetCurSel(row, false);
  const int32_t index = roles->GetValue(row);
  if (const PlayerRole *role = SetupRole(index))
    SetupNetwork().AssignPlayer(index, GetDragRows()[0].value, AssignableFlags(*role));
  return true;
}

// ---- parameters ----

void DisplayMultiplayerSetup::UpdateParams() {
  const MissionHeader *header = SetupNetwork().GetMissionHeader();
  // The pointers lead into the mission header and are used within this call only. Without a header
  // they are all null together, so testing the values covers the title and the texts too.
  struct Param {
    int32_t titleIdc, listIdc;
    const LocalizedString *title;
    const AutoArray<float> *values;
    const AutoArray<LocalizedString> *texts;
    float defaultValue;
  };
  const Param params[2] = {
      {IdcParam1Title, IdcParam1, header ? &header->titleParam1 : nullptr, header ? &header->valuesParam1 : nullptr,
       header ? &header->textsParam1 : nullptr, header ? header->defValueParam1 : 0.0f},
      {IdcParam2Title, IdcParam2, header ? &header->titleParam2 : nullptr, header ? &header->valuesParam2 : nullptr,
       header ? &header->textsParam2 : nullptr, header ? header->defValueParam2 : 0.0f},
  };
  for (const Param &param : params) {
    if (!param.values || param.values->Size() == 0) {
      SetupShow(*this, param.titleIdc, false);
      SetupShow(*this, param.listIdc, false);
      continue;
    }
    SetupShow(*this, param.titleIdc, true);
    SetupText(*this, param.titleIdc, param.title->GetLocalizedValue());
    SetupShow(*this, param.listIdc, true);
    CListBoxContainer *list = SetupList(*this, param.listIdc);
    if (!list) continue;
    list->Clear();
    // The header comes from the server: a value without a text gets an
    // empty row.
    int selected = 0;
    for (int i = 0; i < param.values->Size(); ++i) {
      const RString text = i < param.texts->Size() ? (*param.texts)[i].GetLocalizedValue() : RString("");
      // Row i stands for value i, which is what OnLBSelChanged and SelectParamRow rely on when
      // they use rows as indices.
      list->SetValue(list->AddString(text), i);
      // The comparison is exact. With the values 0, 10, 20 and the default 10, row 1 is selected;
      // a default that is not among the values leaves row 0.
      if ((*param.values)[i] == param.defaultValue) selected = i;
    }
    list->SetCurSel(selected, false);
  }
}

void DisplayMultiplayerSetup::SelectParamRow(int32_t idc, int which, float value, bool admin) {
  CListBoxContainer *list = SetupList(*this, idc);
  const MissionHeader *header = SetupNetwork().GetMissionHeader();
  if (!list || !header) return;
  const AutoArray<float> &values = which == 1 ? header->valuesParam1 : header->valuesParam2;
  // If the list was not filled from these values, a row found here would point at the wrong entry,
  // so the selection is left as it is.
  if (list->GetSize() != values.Size()) return;
  list->SetReadOnly(!admin);
  // A session value missing from the header selects row 0; among equal values the first one is
  // taken.
  int row = 0;
  for (int i = 0; i < values.Size(); ++i)
    if (values[i] == value) {
      row = i;
      break;
    }
  // Selecting without an event keeps the refresh from sending the parameters back to the session
  // every frame.
  if (list->GetCurSel() != row) list->SetCurSel(row, false);
}

// ---- the refresh ----

void DisplayMultiplayerSetup::Refresh() {
  NetworkManager &network = SetupNetwork();
  const bool admin = IsAdmin();
  const MissionHeader *header = network.GetMissionHeader();
  _aiToggleForbidden = header && !header->enableAIDisable;
  if (auto *roles = dynamic_cast<C2DMPRoles *>(GetCtrl(IdcRoles))) roles->SetAIToggleForbidden(_aiToggleForbidden);

  SetupText(*this, IdcIsland, header ? MPSetupIslandText(header->island) : RString(""));
  SetupText(*this, IdcMission, header ? header->GetName() : RString(""));
  SetupText(*this, IdcDescription, header ? header->description.GetLocalizedValue() : RString(""));

  // Players come first because this settles _selectedPlayer, which the roles, the status text and
  // the buttons read. The sides and roles follow once _side has a value.
  RefreshPlayers(admin);
  if (_side == NoRoleSide && network.NPlayerRoles() > 0)
    if (const PlayerRole *first = network.GetPlayerRole(0)) _side = first->side;
  RefreshSides();
  RefreshRoles();
  RefreshParams(admin);
  RefreshStatus(admin);
  RefreshButtons(admin);
}

void DisplayMultiplayerSetup::RefreshPlayers(bool admin) {
  CListBoxContainer *players = SetupList(*this, IdcPlayers);
  if (!players) return;
  const NetworkManager &network = SetupNetwork();
  players->Clear();
  if (const AutoArray<PlayerIdentity> *identities = network.GetIdentities()) {
    for (int i = 0; i < identities->Size(); ++i) {
      const PlayerIdentity &identity = (*identities)[i];
      const int row = players->AddString(MPSetupPlayerLabel(identity));
      players->SetValue(row, identity.player);
      int32_t side = NoRoleSide;
      bool locked = false;
      const int32_t state = GetPlayerRoleState(identity.player, side, locked);
      const PackedColor color = state == 2 ? _colorConfirmed : state == 1 ? _colorAssigned : _colorNotAssigned;
      players->SetFtColor(row, color);
      players->SetSelColor(row, color);
      players->SetPicture(row, _sidePictures[MPSetupSidePictureIndex(state, side, locked)].GetRef());
    }
  }
  // Sorting by player number gives the rows a steady order however the identities arrive. Rows are
  // looked up after it, since it moves them.
  players->SortItemsByValue();
  const auto rowOf = [&](int32_t player) {
    for (int i = 0; i < players->GetSize(); ++i)
      if (players->GetValue(i) == player) return i;
    return -1;
  };
  // An admin keeps the chosen player across refreshes, starting with himself. If that player has
  // left, row 0 is selected with an event, and OnLBSelChanged then takes over the player found
  // there.
  if (admin) {
    players->SetReadOnly(false);
    if (_selectedPlayer == PlayerRole::AIPlayer) _selectedPlayer = network.GetPlayer();
    const int row = rowOf(_selectedPlayer);
    players->SetCurSel(row >= 0 ? row : 0, true);
  } else {
    players->SetReadOnly(true);
    // Other clients are tied to their own player, so their role assignments concern nobody else.
    _selectedPlayer = network.GetPlayer();
    const int row = rowOf(_selectedPlayer);
    if (row >= 0) players->SetCurSel(row, true);
  }
}

void DisplayMultiplayerSetup::RefreshSides() {
  for (int i = 0; i < 4; ++i) {
    auto *button = dynamic_cast<C2DMPSideButton *>(GetCtrl(IdcWest + i));
    if (!button) continue;
    button->EnableCtrl(SideHasRoles(SetupSideOfButton[i]));
    button->SetSelected(SetupSideOfButton[i] == _side);
  }
}

void DisplayMultiplayerSetup::RefreshRoles() {
  auto *roles = dynamic_cast<C2DMPRoles *>(GetCtrl(IdcRoles));
  if (!roles) return;
  const NetworkManager &network = SetupNetwork();
  // The rows are made anew; the selection and the scroll position stay.
  roles->ClearItems();
  if (_side == NoRoleSide) {
    SetupShow(*this, IdcRolesTitle, false);
    roles->ShowCtrl(false);
    _lastSide = _side;
    return;
  }
  roles->ShowCtrl(true);
  int remembered = -1;
  const PlayerRole *previous = nullptr;
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    if (!role || role->lifeState == LifeDead || MPSetupShownSide(role->side) != _side) continue;
    // A header row is added whenever the group differs from that of the last role shown. Groups 1,
    // 1, 2 give header, role, role, header, role. Roles of a group must therefore be adjacent in
    // the session's list, or its header would appear twice.
    if (!previous || previous->groupIndex != role->groupIndex)
      roles->SetValue(roles->AddString(RoleGroupCallSign(*role)), -1);
    const int row = roles->AddString(FormatRoleDescription(*role));
    // The role's index in the session is stored, not its row: headers and skipped roles make the
    // two differ.
    roles->SetValue(row, i);
    if (role->player == _selectedPlayer) remembered = row;
    previous = role;
  }
  const bool sideChanged = _lastSide != _side;
  _lastSide = _side;
  // The rows are new in every frame, so the user's row is kept unless it no longer exists, another
  // player was selected or the side changed.
  if (!roles->InList(roles->GetCurSel()) || _reselectRole || sideChanged) {
    _reselectRole = false;
    // Without a role of the selected player on this side, row 0 is chosen. That is a header, and
    // the event sent below makes OnLBSelChanged move on to the first role.
    const int row = remembered >= 0 ? remembered : 0;
    _lastRoleRow = row;
    if (roles->GetSize() > 0) roles->SetCurSel(row, true);
  } else {
    // The list may have become shorter, so the kept scroll position is limited to the rows there
    // are.
    roles->ClampTopRow();
  }
  SetupShow(*this, IdcRolesTitle, true);
  SetupText(*this, IdcRolesTitle, SetupString(RolesTitleKey(_side)));
}

void DisplayMultiplayerSetup::RefreshParams(bool admin) {
  float first = 0, second = 0;
  SetupNetwork().GetMissionParams(first, second);
  SelectParamRow(IdcParam1, 1, first, admin);
  SelectParamRow(IdcParam2, 2, second, admin);
}

void DisplayMultiplayerSetup::RefreshStatus(bool admin) {
  const char *key = "STR_MSG_WAIT_CONNECTING";
  if (_selectedPlayer != PlayerRole::AIPlayer) {
    int32_t side = NoRoleSide;
    bool locked = false;
    // The state is that of the selected player, which for an admin can be somebody else. An admin
    // sees the launch text for any player with a role; other clients go from choosing to ready to
    // waiting as their state rises from 0 to 2.
    const int32_t state = GetPlayerRoleState(_selectedPlayer, side, locked);
    key = state == 0 ? "STR_MSG_CHOOSE_ROLE"
          : admin    ? "STR_MSG_OK_LAUNCH_GAME"
          : state == 1 ? "STR_MSG_OK_READY"
                       : "STR_MSG_WAIT_FOR_OTHERS";
  }
  SetupText(*this, IdcStatus, SetupString(key));
}

void DisplayMultiplayerSetup::RefreshButtons(bool admin) {
  NetworkManager &network = SetupNetwork();
  const MissionHeader *header = network.GetMissionHeader();
  // There is nobody to kick while the own player is selected, so the button is hidden then.
  SetupShow(*this, IdcKick, admin && _selectedPlayer != network.GetPlayer());
  const CListBoxContainer *players = SetupList(*this, IdcPlayers);
  SetupEnable(*this, IdcPlayerAction, players && players->GetSize() > 0 && players->InList(players->GetCurSel()));

  if (IControl *allAI = GetCtrl(IdcAllAI)) {
    const bool shown = admin && !SetupAIDisabled(header) && !_aiToggleForbidden;
    allAI->ShowCtrl(shown);
    if (shown) {
      // Read from the roles in each refresh, so changes made elsewhere show up too. The picture
      // shows the current state, while the tooltip names what a click would do.
      _allAIOff = !AnyRoleWithAI();
      SetupText(*this, IdcAllAI, _allAIOff ? _pictureAllAIOff : _pictureAllAIOn);
      allAI->SetTooltip(SetupString(_allAIOff ? "STR_TOOLTIP_ENABLE_ALL_AI" : "STR_TOOLTIP_DISABLE_ALL_AI"));
    }
  }
  if (IControl *lock = GetCtrl(IdcLock)) {
    const bool shown = network.HasServer() || (network.IsGameMaster() && !network.IsVotedGameMaster());
    lock->ShowCtrl(shown);
    if (shown) {
      SetupText(*this, IdcLock, _sessionLocked ? _pictureHostLocked : _pictureHostUnlocked);
      lock->SetTooltip(SetupString(_sessionLocked ? "STR_UNLOCK_HOST" : "STR_LOCK_HOST"));
    }
  }
  const bool adminClient = !network.HasServer() && network.IsGameMaster();
  // A client game master can launch as soon as one connected player holds a role, even without one
  // himself. The host and ordinary clients need a role of their own.
  SetupEnable(*this, IdcOK, adminClient ? CountConnectedRoles() > 0 : MPSetupHoldsRole());
}

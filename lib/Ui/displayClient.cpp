/*
 * Joins a session and carries a client through the lobby and the debriefing, both driven by the
 * server state polled in OnSimulate. ConnectToSession makes the lobby a child of the calling
 * display; from there the lobby opens the mission choice or the multiplayer set-up as its own
 * child. Button codes serve as commands: the step calls OnButtonClicked itself when the server has
 * gone or moved on, so a click and a state change take the same path. What the children decide
 * comes back through OnChildDestroyed.
 */
#include "lib/Ui/displayClient.hpp"

#include "El/Stringtable/stringtable.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Ui/displayRemoteMissions.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/multiplayerSetup.hpp"
#include "lib/Ui/sessionDisplays.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The string ids of the OK boxes of the join answers 1..4.
const char *JoinFailureText(int32_t answer) {
  switch (answer) {
  case 1: return "STR_MSG_MP_PASSWORD";
  case 2: return "STR_MSG_MP_VERSION";
  case 3: return "STR_MSG_MP_CONNECT_ERROR";
  case 4: return "STR_MSG_MP_SESSION_FULL";
  default: return nullptr;
  }
}

// The server states of a running mission and its end.
bool IsClientMissionState(int32_t state) { return state >= 7 && state <= 9; }

// The data text of the selected row of the display's list 102; empty when
// there is no such list or no row is selected.
RString ChosenRemoteMission(const ControlsContainer &display) {
  const auto *list = dynamic_cast<const CListBoxContainer *>(display.GetCtrl(DisplayRemoteMissions::IdcMissions));
  return list && list->InList(list->GetCurSel()) ? list->GetData(list->GetCurSel()) : RString();
}

// The first exit code stays: a negative code means still open, and only then is the new one taken.
void EndClientDisplay(ControlsContainer &display, int32_t code) {
  if (display.GetExitCode() < 0) display.Exit(code);
}

// What a client chose or played before stays behind when the role
// assignment begins: the campaign, its position, the difficulty, the
// mission template and the in-game interface's state, in this order.
void LeaveCampaignAndMission() {
  SetCampaign(false, RString(), true);
  CampaignProgress &progress = CurrentCampaignProgress();
  progress.campaign = progress.battle = progress.mission = RString();
  Glob().config.difficulty = Glob().config.diffDefault;
  GMissionTemplate().Clear();
  if (AbstractUI *ui = GWorld ? GWorld->GetInGameUI() : nullptr) ui->Reset();
}

} // namespace

void ConnectToSession(Display *display, int32_t kind, const RString &address, const RString &password) {
  NetworkManager &network = NetworkManager::GetInstance();
  const int32_t answer = network.JoinSession(kind, address, password);
  // Comes before the null test, so the progress is reset for a failed join and without a display
  // too.
  network.ResetServerProgress();
  if (!display) return;
  if (answer == 0) {
    display->SetChild(new DisplayClient());
  } else if (const char *text = JoinFailureText(answer)) {
    display->CreateMsgBox(1, LocalizeStringByName(text), -1, false);
  }
}

// ---- the client lobby ----

DisplayClient::DisplayClient() {
  LoadDisplayResource(Resource);
  SetCursor(nullptr);
}

DisplayClient::~DisplayClient() { _progress = Ref<CProgressBar>(); }

Control *DisplayClient::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  // Both the id and the type must match; a control of another class, or none, leaves the member
  // null and ShowProgress then does nothing.
  if (idc == IdcProgress && type == CTProgress) {
    if (auto *bar = dynamic_cast<CProgressBar *>(control)) {
      _progress = bar;
      bar->SetRange(0, 1);
      bar->SetPos(0.0f);
    }
  }
  return control;
}

void DisplayClient::OnButtonClicked(int32_t idc) {
  if (idc == 3) {
    EndClientDisplay(*this, 3);
  } else if (idc == 1) {
    LeaveCampaignAndMission();
    const NetworkManager &network = NetworkManager::GetInstance();
    // While the local player has no identity nothing opens; the lobby stays on top and OnSimulate
    // comes here again on its next step, which repeats the reset above.
    if (network.FindIdentity(network.GetPlayer())) SetChild(new DisplayMultiplayerSetup(false));
  } else {
    Display::OnButtonClicked(idc);
  }
}

void DisplayClient::ShowWaitingText() {
  if (ITextContainer *text = GetTextContainer(GetCtrl(IdcText)))
    text->SetText(LocalizeStringByName("STR_DISP_CLIENT_TEXT"));
}

void DisplayClient::OnSimulate(EntityAI *vehicle) {
  const NetworkManager &network = NetworkManager::GetInstance();
  const int32_t state = network.GetServerState();
  if (state == 0) {
    OnButtonClicked(3);
    return;
  }
  if (state == 1) {
    ShowWaitingText();
    // The chain steps only its top display, so the lobby runs no step while
    // the mission choice is open; the guard keeps a direct call from
    // replacing it.
    if (!GetChild() && (network.CanSelectMission() || network.CanVoteMission()))
      SetChild(new DisplayRemoteMissions());
  } else if (state == 2) {
    ShowWaitingText();
  } else if (state >= 3 && state <= 9) {
    OnButtonClicked(1);
  }
  FillPlayers();
  ShowProgress();
  Display::OnSimulate(vehicle);
}

// The list is refilled every frame; the selection follows the row index.
void DisplayClient::FillPlayers() {
  auto *list = dynamic_cast<CListBoxContainer *>(GetCtrl(IdcPlayers));
  if (!list) return;
  // Read before Clear empties the list; with no selection the first row is taken.
  const int selected = list->GetCurSel() >= 0 ? list->GetCurSel() : 0;
  list->SetReadOnly(true);
  list->Clear();
  const AutoArray<PlayerIdentity> *identities = NetworkManager::GetInstance().GetIdentities();
  for (int i = 0; identities && i < identities->Size(); ++i) {
    const PlayerIdentity &identity = (*identities)[i];
    const int row = list->AddString(identity.GetName());
    const int32_t state = identity.clientState;
    // A state outside the known range keeps its row, but without colour or value.
    if (state < NCSNone || state > NCSDebriefingRead) continue;
    const bool ready = state >= NCSMissionSelected;
    const PackedColor color(ready ? ReadyColor : JoiningColor);
    list->SetFtColor(row, color);
    list->SetSelColor(row, color);
    list->SetValue(row, ready ? ReadyValue : JoiningValue);
  }
  // Sorting moves rows after the colours and values are set, so the restored index may then name
  // another player.
  list->SortItemsByValue();
  list->SetCurSel(selected, false);
}

void DisplayClient::ShowProgress() {
  if (!_progress) return;
  // Starting figures for an empty bar, 0 of 1, should the manager write none.
  float total = 1, done = 0;
  NetworkManager::GetInstance().GetServerProgress(total, done);
  _progress->SetRange(0, total);
  _progress->SetPos(done);
}

void DisplayClient::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  NetworkManager &network = NetworkManager::GetInstance();
  if (idd == MissionChoiceIDD && exitCode == 1) {
    // The chosen row and the difficulty are read while the child is still linked; the base call
    // may drop it, and with it the list they come from.
    const ControlsContainer *child = GetChild();
    const RString mission = child ? ChosenRemoteMission(*child) : RString();
    const auto *choice = dynamic_cast<const DisplayRemoteMissions *>(child);
    const int32_t difficulty = choice ? choice->GetDifficulty() : Glob().config.diffDefault;
    Display::OnChildDestroyed(idd, exitCode);
    // Comes after the closing is finished, because a vote opens the voted missions display as the
    // new child.
    SubmitChosenMission(*this, mission, difficulty, true);
    return;
  }
  Display::OnChildDestroyed(idd, exitCode);
  if (idd == MissionChoiceIDD || IsLobbyLeavingChild(idd)) {
    if (exitCode == 2) EndClientDisplay(*this, 2);
  } else if (idd == VotedMissionsIDD) {
    // The right to vote is asked again, as it may have ended while the list was open.
    if (exitCode == 2 && network.CanVoteMission()) SetChild(new DisplayRemoteMissions());
  }
}

// ---- the client debriefing ----

void DisplayClientDebriefing::OnSimulate(EntityAI *vehicle) {
  // Runs on each step outside states 7..9, and the step still goes on to the time-out and the base
  // class.
  if (!IsClientMissionState(NetworkManager::GetInstance().GetServerState())) OnButtonClicked(IDCClose);
  ShowTimeout(IdcTimeout, this, RegisterString("STR_DISP_MP_TIMEOUT"));
  DisplayDebriefing::OnSimulate(vehicle);
}

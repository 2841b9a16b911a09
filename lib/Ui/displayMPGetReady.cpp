/*
 * Runs the multiplayer briefing screen on the host and on a client while the players get ready.
 * Construction reports this machine's client state as briefing shown, and later frames rebuild the
 * player list from the network manager's roles and identities. The host's button sets the server
 * state to playing, after a question if a listed row still has value 0, while the client's button
 * reports the briefing as read. Neither button closes its display: OnSimulate polls the server
 * state and exits with code 1 once it is playing.
 */
#include "lib/Ui/displayMPGetReady.hpp"

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/sessionDisplays.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"

namespace {

// These three are client states and the two sixes and sevens below are server states; all are
// plain integers, so the compiler will not catch one used for the other.
constexpr int32_t GetReadyBriefingShown = 9, GetReadyBriefingRead = 10, GetReadyMissionAsked = 5;
constexpr int32_t GetReadyServerBriefing = 6, GetReadyServerPlaying = 7;
constexpr int32_t GetReadyClientLobbyIDD = DisplayGetReady::LobbyConfirmIDD;

} // namespace

// The match is exact, not an ordering: 9 gives 1, 10 gives 2, and 5 or anything above 10 gives 0,
// which the host's button takes as still loading.
int32_t GetReadyState(const PlayerIdentity &identity) {
  if (identity.clientState == GetReadyBriefingShown) return 1;
  if (identity.clientState == GetReadyBriefingRead) return 2;
  return 0;
}

// Returns the number of players found even when list is null; colors must hold at least count
// entries.
int FillReadyList(CListBoxContainer *list, int32_t (*state)(const PlayerIdentity &identity),
                  const PackedColor *colors, int count) {
  int selected = 0;
  if (list) {
    // Read before Clear, and kept as a row number rather than as a player; no selection becomes
    // row 0.
    selected = list->GetCurSel() >= 0 ? list->GetCurSel() : 0;
    list->SetReadOnly(true);
    list->Clear();
  }
  const NetworkManager &network = NetworkManager::GetInstance();
  int listed = 0;
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    if (!role || role->player == PlayerRole::AIPlayer) continue;
    const PlayerIdentity *identity = network.FindIdentity(role->player);
    if (!identity) continue;
    ++listed;
    // The player is counted before this test, so the total stays right without a list.
    if (!list) continue;
    const int row = list->AddString(identity->GetName());
    const int32_t value = state(*identity);
    list->SetValue(row, value);
    if (count > 0) {
      // Clamps the value into the colour table: with a count of 3, -1 uses entry 0 and 5 uses
      // entry 2.
      const int index = value < 0 ? 0 : value >= count ? count - 1 : int(value);
      list->SetFtColor(row, colors[index]);
      list->SetSelColor(row, colors[index]);
    }
  }
  if (list) {
    // Sorting waits until every row has its value, and the selection follows because its row
    // number refers to the sorted order.
    list->SortItemsByValue();
    list->SetCurSel(selected, false);
  }
  return listed;
}

// ---- shared by both displays ----

DisplayMPGetReady::DisplayMPGetReady(const char *resource) : DisplayGetReady(resource) {
  NetworkManager::GetInstance().SetClientState(GetReadyBriefingShown);
  ParamEntryPtr cls = Pars().FindEntry(ColorsResource);
  const ParamEntry *colors = cls && cls->IsClass() ? cls.GetPointer() : nullptr;
  _readyColors[0] = GetPackedColor(colors, "color0");
  _readyColors[1] = GetPackedColor(colors, "color1");
  _readyColors[2] = GetPackedColor(colors, "color2");
  if (ITextContainer *text = GetTextContainer(GetCtrl(IdcPlayerCount))) text->SetText(RString(""));
}

void DisplayMPGetReady::UpdateReadyPlayers() {
  IControl *control = GetCtrl(IdcPlayers);
  const IControl *panel = GetCtrl(IdcBriefingPanel);
  // The list hides while the briefing panel is visible, but is still filled below, since the
  // host's button reads its rows.
  if (control) control->ShowCtrl(!panel || !panel->IsVisible());
  auto *list = dynamic_cast<CListBoxContainer *>(control);
  const int listed = FillReadyList(list, GetReadyState, _readyColors, ReadyColorCount);
  if (ITextContainer *text = GetTextContainer(GetCtrl(IdcPlayerCount))) {
    const RString format = LocalizeStringByName("STR_DISP_SRVSETUP_PLAYERS");
    text->SetText(SentenceParamFormat::FormatValue(format.Data() ? format.Data() : "", listed));
  }
}

void DisplayMPGetReady::ConfirmGetReady(int32_t idd, const char *text) {
  CreateQuestionBox(LocalizeStringByName(text), idd);
}

// ---- the host ----

DisplayServerGetReady::DisplayServerGetReady() : DisplayMPGetReady(Resource) {}

void DisplayServerGetReady::OnButtonClicked(int32_t idc) {
  if (idc != 1) {
    DisplayGetReady::OnButtonClicked(idc);
    return;
  }
  // Once started, the button does nothing more: the server state is sent
  // once, and the display waits for the server to play.
  if (_done) return;
  // Judges by the rows of the last update; without a list nobody counts as loading and the game
  // starts unasked.
  const auto *list = dynamic_cast<const CListBoxContainer *>(GetCtrl(IdcPlayers));
  bool someoneLoading = false;
  for (int i = 0; list && i < list->GetSize(); ++i)
    if (list->GetValue(i) == 0) someoneLoading = true;
  if (someoneLoading) ConfirmGetReady(LaunchConfirmIDD, "STR_MSG_LAUNCH_GAME");
  else Start();
}

void DisplayServerGetReady::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  DisplayGetReady::OnChildDestroyed(idd, exitCode);
  if (idd == LaunchConfirmIDD && exitCode == 1 && !_done) Start();
}

void DisplayServerGetReady::OnSimulate(EntityAI *vehicle) {
  if (NetworkManager::GetInstance().GetServerState() == GetReadyServerPlaying) {
    // A negative exit code means no exit was requested yet, so an earlier code is not overwritten.
    if (GetExitCode() < 0) Exit(1);
    return;
  }
  UpdateReadyPlayers();
  DisplayGetReady::OnSimulate(vehicle);
}

void DisplayServerGetReady::Start() {
  NetworkManager::GetInstance().SetServerState(GetReadyServerPlaying);
  if (IControl *button = GetCtrl(1)) button->ShowCtrl(false);
  _done = true;
}

// ---- a client ----

DisplayClientGetReady::DisplayClientGetReady() : DisplayMPGetReady(Resource) {}

void DisplayClientGetReady::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case 1:
    // Reported once; the button does nothing more.
    if (!_done) Ready();
    break;
  case 2:
    ConfirmGetReady(GetReadyClientLobbyIDD, "STR_MSG_CONFIRM_RETURN_LOBBY_CLIENT");
    break;
  case 3:
    if (GetExitCode() < 0) Exit(3);
    break;
  default:
    DisplayGetReady::OnButtonClicked(idc);
    break;
  }
}

void DisplayClientGetReady::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  DisplayGetReady::OnChildDestroyed(idd, exitCode);
  if (idd != GetReadyClientLobbyIDD || exitCode != 1) return;
  // The state goes out before the display exits with code 2.
  NetworkManager::GetInstance().SetClientState(GetReadyMissionAsked);
  if (GetExitCode() < 0) Exit(2);
}

void DisplayClientGetReady::OnSimulate(EntityAI *vehicle) {
  UpdateReadyPlayers();
  const int32_t state = NetworkManager::GetInstance().GetServerState();
  if (state == GetReadyServerBriefing) ShowTimeout(IdcTimeout, this, RegisterString("STR_DISP_MP_TIMEOUT"));
  else if (state == GetReadyServerPlaying) {
    // Any server state other than 6 or 7 takes the branch below, which acts like button 3 and
    // exits with code 3.
    if (GetExitCode() < 0) Exit(1);
  } else OnButtonClicked(3);
  DisplayGetReady::OnSimulate(vehicle);
}

// Once this state arrives, GetReadyState gives 2 for this player.
void DisplayClientGetReady::Ready() {
  NetworkManager::GetInstance().SetClientState(GetReadyBriefingRead);
  if (IControl *button = GetCtrl(1)) button->ShowCtrl(false);
  _done = true;
}

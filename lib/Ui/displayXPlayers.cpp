/*
 * Builds the list of players by joining the network manager's identities with the mission
 * statistics on the player id, and sorts the result. This happens once, in the list's constructor,
 * so the rows are a snapshot: a player who joins or scores later appears only in a list made anew.
 * The display creates that list itself when its resource reaches the player control, and asks its
 * close test before each base simulation step.
 */
#include "lib/Ui/displayXPlayers.hpp"

#include <algorithm>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/uiControls.hpp"

// Indexed by the Icon enum, so a new icon needs its path at the same position here.
const char *const CPlayers::IconNames[IconCount] = {
    "xmisc\\communicatormuted.paa",     "xmisc\\communicatoron.paa",   "xmisc\\communicatortv.paa",
    "xmisc\\friendinvitereceived.paa", "xmisc\\friendinvitesent.paa", "xmisc\\friendonline.paa",
};

bool PlayersListRowBefore(const PlayersListRow &a, const PlayersListRow &b) {
  // With score/deaths, 10/3 comes before 10/5 and that before 8/0. Rows equal in everything are
  // not before each other, as the sort requires, and a name without data compares as an empty one.
  if (a.score != b.score) return a.score > b.score;
  if (a.deaths != b.deaths) return a.deaths < b.deaths;
  return stricmp(a.name.Data() ? a.name.Data() : "", b.name.Data() ? b.name.Data() : "") < 0;
}

CPlayers::CPlayers(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) : CListBox(parent, idc, cls) {
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  // Without an engine or a text bank the icons stay null, so GetIcon can return null.
  for (int i = 0; i < IconCount; ++i)
    if (bank) _icons[i] = bank->Load(IconNames[i]);
  ControlReadColor(cls, "colorText", _colorDefault);
  ControlReadColor(cls, "colorWest", _colorWest);
  ControlReadColor(cls, "colorEast", _colorEast);
  ControlReadColor(cls, "colorCiv", _colorCiv);
  ControlReadColor(cls, "colorRes", _colorRes);
  ControlReadColor(cls, "colorSelectWest", _colorSelectWest);
  ControlReadColor(cls, "colorSelectEast", _colorSelectEast);
  ControlReadColor(cls, "colorSelectCiv", _colorSelectCiv);
  ControlReadColor(cls, "colorSelectRes", _colorSelectRes);
  FillRows();
  // An empty list keeps no selection: there is no row 0 to select.
  SetCurSel(_rows.Size() > 0 ? 0 : -1, false);
}

CPlayers::~CPlayers() {
  for (Ref<Texture> &icon : _icons) icon = Ref<Texture>();
  _rows.Clear();
}

RString CPlayers::GetText(int index) const {
  return index >= 0 && index < _rows.Size() ? _rows[index].name : RString();
}

void CPlayers::FillRows() {
  _rows.Clear();
  const AutoArray<PlayerIdentity> *identities = NetworkManager::GetInstance().GetIdentities();
  if (!identities) return;
  const AutoArray<AIStatsMPRow> &stats = GStats.MPRows();
  std::vector<PlayersListRow> rows;
  rows.reserve(size_t(identities->Size()));
  for (int i = 0; i < identities->Size(); ++i) {
    const PlayerIdentity &identity = (*identities)[i];
    PlayersListRow row;
    row.name = identity.GetName();
    row.player = identity.player;
    for (int j = 0; j < stats.Size(); ++j) {
      // The first statistics row with the player's id counts. A player without one keeps the 0
      // score and 0 deaths of a new row, and so ranks below a positive score.
      if (stats[j]._dpnid != identity.player) continue;
      row.score = stats[j]._killsTotal;
      row.deaths = stats[j]._killed;
      break;
    }
    rows.push_back(row);
  }
  // The stable sort leaves rows that tie in all three keys in the order of the identities.
  std::stable_sort(rows.begin(), rows.end(), PlayersListRowBefore);
  for (const PlayersListRow &row : rows) _rows.Add(row);
}

// ---- the display ----

DisplayXPlayers::DisplayXPlayers(CloseTest closeTest) : _closeTest(std::move(closeTest)) {
  LoadDisplayResource(Resource);
}

DisplayXPlayers::~DisplayXPlayers() { _info = Ref<Control>(); }

Control *DisplayXPlayers::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  // The player list whatever type the resource gives the control.
  if (idc == IdcPlayers) return new CPlayers(this, idc, cls);
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == IdcInfo) _info = GetStructuredTextControl(control);
  return control;
}

// Null when the resource has no player control.
CPlayers *DisplayXPlayers::GetPlayers() const { return dynamic_cast<CPlayers *>(GetCtrl(IdcPlayers)); }

void DisplayXPlayers::OnSimulate(EntityAI *vehicle) {
  // Exit is called once only, as the test may stay true; the base step still runs in that frame.
  if (_closeTest && _closeTest() && GetExitCode() < 0) Exit(2);
  Display::OnSimulate(vehicle);
}

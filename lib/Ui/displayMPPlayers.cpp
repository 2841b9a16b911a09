/*
 * Rebuilds the multiplayer players screen each frame from the network manager's records.
 * OnSimulate runs UpdatePlayers, which writes the mission texts and refills list 101, storing
 * identity.player as each row's value. That value ties the parts together: the reselection, the
 * details and the kick, ban and mute buttons find the player by it and not by row index, so rows
 * may shift between frames. UpdatePlayers ends by setting the selection with the event flag, and
 * OnLBSelChanged answers a selection event in list 101 by refreshing the details through
 * UpdatePlayerInfo.
 */
#include "lib/Ui/displayMPPlayers.hpp"

#include <cmath>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "El/Common/gameDirs.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"
#include "lib/World/glob.hpp"

namespace {

// The server state in which the mission clock runs; in any other state the elapsed time stays 0.
constexpr int32_t PlayersRunningServerState = 7;
// The blink period of a speaking player's row (ms).
constexpr int32_t PlayersBlinkPeriod = 500;

// An RString can hold a null Data(), from which a std::string must not be built, so null becomes
// an empty literal. The pointer lives no longer than the string passed in.
const char *PlayersChars(const RString &text) { return text.Data() ? text.Data() : ""; }

void SetPlayersText(const Display &display, int32_t idc, const RString &text) {
  if (ITextContainer *holder = GetTextContainer(display.GetCtrl(idc))) holder->SetText(text);
}

void ShowPlayersCtrl(const Display &display, int32_t idc, bool show) {
  if (IControl *control = display.GetCtrl(idc)) control->ShowCtrl(show);
}

// The blink factor of a speaking row at the UI time: 1 at the start of each
// period, 0 in its middle.
float PlayersBlinkFactor(int32_t uiTime) {
  // The second remainder brings a negative time into 0..499 as well: -100 % 500 is -100, plus 500
  // is 400.
  const int32_t phase = ((uiTime % PlayersBlinkPeriod) + PlayersBlinkPeriod) % PlayersBlinkPeriod;
  // A triangle wave: phase 0 gives 1, 125 gives 0.5, 250 gives 0 and 375 gives 0.5 again.
  return std::fabs(float(phase) * 0.001f - 0.25f) * 4.0f;
}

// The byte length of the text's longest prefix of at most limit bytes that
// ends on a UTF-8 character boundary.
size_t PlayersUtf8Prefix(const std::string &text, size_t limit) {
  // Text that fits is taken whole. Past this line limit is below the size, so text[end] stays in
  // range.
  if (text.size() <= limit) return text.size();
  size_t end = limit;
  // A continuation byte (10xxxxxx) at the cut belongs to the character
  // before it: back off to that character's first byte.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
  // With limit 4 and the bytes a, b, c, C3, A9, the cut falls on A9, a continuation byte, so end
  // backs off to 3 and only "abc" is kept.
  return end;
}

} // namespace

// The cap is built in 64 bits and stops growing once it passes INT32_MAX, so a large digit count
// cannot overflow it. Four digits give a cap of 10000: 12345 is shown as 9999 and 87 as 87.
RString FormatCappedNumber(int digits, int32_t value) {
  int64_t cap = 1;
  for (int i = 0; i < digits && cap <= INT32_MAX; ++i) cap *= 10;
  const int64_t shown = std::min<int64_t>(value, cap - 1);
  return RString(std::to_string(shown).c_str());
}

RString FormatPlayerRow(int32_t number, const RString &name) {
  char buffer[PlayerRowBufferSize];
  // A 32-bit number takes at most 11 characters and the separator 2, so the prefix fits the buffer
  // whole and its length can be used as an offset.
  const int prefix = std::snprintf(buffer, sizeof buffer, "%d: ", number);
  const std::string text = PlayersChars(name);
  // One byte is kept for the terminator: for number 7 the prefix is 3 bytes long and 252 bytes
  // remain for the name.
  const size_t room = sizeof buffer - 1 - size_t(prefix);
  const size_t length = PlayersUtf8Prefix(text, room);
  // std::string::copy writes no terminator, so the next line has to add it.
  text.copy(buffer + prefix, length);
  buffer[size_t(prefix) + length] = 0;
  return RString(buffer);
}

RString SquadPictureText(const SquadIdentity *squad) {
  if (!squad || squad->picture.IsEmpty()) return RString("");
  const RString relative = SquadPicturePath(squad->nick, squad->picture);
  // An empty relative path means the nick or the picture name was refused, so such names never
  // reach the file check below.
  if (relative.IsEmpty()) return RString("");
  char settings[1024] = {};
  if (!GetLocalSettingsDir(settings, sizeof settings)) return RString("");
  const std::string path = std::string(settings) + PlayersChars(relative);
  if (!QIFStream::FileExists(path.c_str())) return RString("");
  // The backslash goes in front of the complete path, while the existence check above needs the
  // path without it.
  return RString(("\\" + path).c_str());
}

DisplayMPPlayers::DisplayMPPlayers(bool load) {
  ParamEntryPtr ui = Pars().FindEntry("CfgInGameUI");
  ParamEntryPtr table = ui && ui->IsClass() ? ui->FindEntry("MPTable") : ParamEntryPtr();
  const ParamEntry *cls = table && table->IsClass() ? table.GetPointer() : nullptr;
  _color = GetPackedColor(cls, "color");
  _colorWest = GetPackedColor(cls, "colorWest");
  _colorEast = GetPackedColor(cls, "colorEast");
  _colorCiv = GetPackedColor(cls, "colorCiv");
  _colorRes = GetPackedColor(cls, "colorRes");
  // The list has to be filled before the details, because UpdatePlayerInfo reads the selected row.
  if (load) {
    LoadDisplayResource(Resource);
    UpdatePlayers();
    UpdatePlayerInfo();
  }
  // Counted with and without the load flag, since the destructor counts down in either case.
  ++GOpenInteractiveDisplays;
}

DisplayMPPlayers::~DisplayMPPlayers() { --GOpenInteractiveDisplays; }

void DisplayMPPlayers::OnSimulate(EntityAI *vehicle) {
  if (GInput().GetActionToDo(UANetworkPlayers)) OnButtonClicked(2);
  if (NetworkManager::GetInstance().GetClientState() != NetworkManager::ClientStateBriefingRead) OnButtonClicked(2);
  UpdatePlayers();
  Display::OnSimulate(vehicle);
}

void DisplayMPPlayers::OnLBSelChanged(IControl *control, int32_t row) {
  if (control && control->GetIDC() == IdcPlayers) UpdatePlayerInfo();
}

const PlayerIdentity *DisplayMPPlayers::SelectedIdentity() const {
  const auto *list = dynamic_cast<const CListBoxContainer *>(GetCtrl(IdcPlayers));
  // InList also turns away an index left over on an empty list, so GetValue is asked only for a
  // row that exists.
  if (!list || !list->InList(list->GetCurSel())) return nullptr;
  return NetworkManager::GetInstance().FindIdentity(list->GetValue(list->GetCurSel()));
}

void DisplayMPPlayers::OnButtonClicked(int32_t idc) {
  if (idc != IdcKick && idc != IdcBan && idc != IdcMute) {
    Display::OnButtonClicked(idc);
    return;
  }
  const auto *list = dynamic_cast<const CListBoxContainer *>(GetCtrl(IdcPlayers));
  if (!list || !list->InList(list->GetCurSel())) return;
  NetworkManager &network = NetworkManager::GetInstance();
  const int32_t player = list->GetValue(list->GetCurSel());
  if (player == network.GetPlayer()) return;
  // A process with the server kicks directly; without one, a game master goes through KickPlayer
  // and anyone else's click does nothing. Banning has no second way and needs the server.
  if (idc == IdcKick) {
    if (network.HasServer()) network.KickOff(player, 0);
    else if (network.IsGameMaster()) network.KickPlayer(player);
  } else if (idc == IdcBan) {
    if (network.HasServer()) network.Ban(player);
  } else if (const PlayerIdentity *identity = network.FindIdentity(player)) {
    // Muting goes by the identity's id and not by the player number in the row, so the identity
    // has to be found first.
    network.TogglePlayerMute(identity->id);
  }
}

void DisplayMPPlayers::UpdateMissionTexts() {
  NetworkManager &network = NetworkManager::GetInstance();
  RString name(""), island("");
  int32_t elapsed = 0;
  if (const MissionHeader *header = network.GetMissionHeader()) {
    name = header->GetName();
    island = header->island;
    if (network.GetServerState() == PlayersRunningServerState)
      elapsed = GetAppTimeMs() - network.GetMissionStartAppTime();
  }
  SetPlayersText(*this, IdcMission, name);
  SetPlayersText(*this, IdcIsland, island);
  // 754321 ms are 754 s, that is 12 minutes and 34 seconds, shown as "12:34". Minutes are not
  // carried into hours: an hour and a quarter shows as "75:00".
  const int32_t minutes = (elapsed / 1000) / 60;
  const int32_t seconds = elapsed / 1000 - minutes * 60;
  char time[32];
  std::snprintf(time, sizeof time, "%d:%02d", minutes, seconds);
  SetPlayersText(*this, IdcTime, RString(time));

  // The estimated end counts in ms from the mission's start; negative (or
  // 0) while unknown. The minutes left are taken from exact milliseconds,
  // so that a half minute rounds to even as the figures say.
  const int32_t end = network.GetEstimatedEndTime();
  if (end <= 0) {
    ShowPlayersCtrl(*this, IdcTimeLeft, false);
    return;
  }
  // With the default rounding mode, 2550000 ms left are 42.5 minutes and give 42, while 43.5 would
  // give 44.
  int32_t left = int32_t(std::nearbyint((double(end) - double(elapsed)) / 60000.0));
  // Once the clock runs, an overdue mission still shows one minute: end 1800000 with elapsed
  // 2000000 rounds to -3 and becomes 1. With elapsed 0 the rounded estimate is left as it is.
  if (elapsed != 0 && left < 1) left = 1;
  const RString format = LocalizeStringByName("STR_TIME_LEFT");
  SetPlayersText(*this, IdcTimeLeft, SentenceParamFormat::FormatValue(PlayersChars(format), left));
  ShowPlayersCtrl(*this, IdcTimeLeft, true);
}

PackedColor DisplayMPPlayers::RowColor(const PlayerIdentity &identity) const {
  if (identity.clientState != NetworkManager::ClientStateBriefingRead) return _color;
  const NetworkManager &network = NetworkManager::GetInstance();
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    // The first role held by the player decides the colour; later ones are not looked at.
    if (!role || role->player != identity.player) continue;
    switch (role->side) {
    case 0: return _colorEast;
    case 1: return _colorWest;
    case 2: return _colorRes;
    case 3: return _colorCiv;
    default: return _color;
    }
  }
  return _color;
}

void DisplayMPPlayers::UpdatePlayers() {
  UpdateMissionTexts();
  auto *list = dynamic_cast<CListBoxContainer *>(GetCtrl(IdcPlayers));
  if (!list) return;
  // Read before Clear removes the rows and their values; 0 stands for no selection.
  const int32_t remembered = list->InList(list->GetCurSel()) ? list->GetValue(list->GetCurSel()) : 0;
  list->Clear();
  int selection = 0;
  NetworkManager &network = NetworkManager::GetInstance();
  const int32_t local = network.GetPlayer();
  const float blink = PlayersBlinkFactor(Glob().uiTime);
  if (const AutoArray<PlayerIdentity> *identities = network.GetIdentities()) {
    for (int i = 0; i < identities->Size(); ++i) {
      const PlayerIdentity &identity = (*identities)[i];
      const int row = list->AddString(FormatPlayerRow(identity.playerid, identity.GetName()));
      list->SetValue(row, identity.player);
      const PackedColor base = RowColor(identity);
      // An unselected row is dimmed first, and the blink is applied on top of that for both
      // colours.
      PackedColor text = base.ModAlpha(0.5f), selected = base;
      const bool speaking =
          identity.player == local ? network.IsSpeaking() : network.IsPlayerSpeaking(identity.player);
      if (speaking) text = text.ModAlpha(blink), selected = base.ModAlpha(blink);
      list->SetFtColor(row, text);
      list->SetSelColor(row, selected);
      if (identity.player == remembered) selection = row;
    }
  }
  // Without identities this selects row 0 of an empty list, which is why the readers of the
  // selection test InList first.
  list->SetCurSel(selection, true);
}

void DisplayMPPlayers::UpdatePlayerInfo() {
  const PlayerIdentity *identity = SelectedIdentity();
  const SquadIdentity *squad = identity ? identity->squad.GetRef() : nullptr;
  const RString none("");
  SetPlayersText(*this, IdcName, identity ? identity->name : none);
  SetPlayersText(*this, IdcFullName, identity ? identity->fullname : none);
  SetPlayersText(*this, IdcEmail, identity ? identity->email : none);
  SetPlayersText(*this, IdcIcq, identity ? identity->icq : none);
  SetPlayersText(*this, IdcRemark, identity ? identity->remark : none);
  SetPlayersText(*this, IdcMinPing, identity ? FormatCappedNumber(4, identity->minPing) : none);
  SetPlayersText(*this, IdcAvgPing, identity ? FormatCappedNumber(4, identity->avgPing) : none);
  SetPlayersText(*this, IdcMaxPing, identity ? FormatCappedNumber(4, identity->maxPing) : none);
  SetPlayersText(*this, IdcMinBandwidth, identity ? FormatCappedNumber(6, identity->minBandwidth) : none);
  SetPlayersText(*this, IdcAvgBandwidth, identity ? FormatCappedNumber(6, identity->avgBandwidth) : none);
  SetPlayersText(*this, IdcMaxBandwidth, identity ? FormatCappedNumber(6, identity->maxBandwidth) : none);
  SetPlayersText(*this, IdcDesync, identity ? FormatCappedNumber(6, identity->desync) : none);
  SetPlayersText(*this, IdcSquadNick, squad ? squad->nick : none);
  SetPlayersText(*this, IdcSquadName, squad ? squad->name : none);
  SetPlayersText(*this, IdcSquadId, squad ? squad->id : none);
  SetPlayersText(*this, IdcSquadEmail, squad ? squad->email : none);
  SetPlayersText(*this, IdcSquadWeb, squad ? squad->web : none);
  SetPlayersText(*this, IdcSquadTitle, squad ? squad->title : none);
  SetPlayersText(*this, IdcSquadPicture, SquadPictureText(squad));
  // The buttons are set only for a player who was found; a click without a selected row is turned
  // away in OnButtonClicked.
  if (!identity) return;

  NetworkManager &network = NetworkManager::GetInstance();
  const bool other = identity->player != network.GetPlayer();
  // The button conditions mirror the tests in OnButtonClicked and have to change together with
  // them.
  ShowPlayersCtrl(*this, IdcKick, other && (network.HasServer() || network.IsGameMaster()));
  ShowPlayersCtrl(*this, IdcBan, other && network.HasServer());
  ShowPlayersCtrl(*this, IdcMute, other);
  const bool muted = other && network.IsPlayerMuted(identity->id);
  SetPlayersText(*this, IdcMute, RString(muted ? "(o) Mute" : "( ) Mute"));
}

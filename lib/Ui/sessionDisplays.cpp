/*
 * Fills, checks and reads the small displays a player passes through on the way to a network
 * session, and runs the screen of a dedicated server. Each constructor loads its own resource; the
 * controls get their starting values either as they are made, in OnCreateCtrl, or right after the
 * load. What was typed stays in the edits and is read from them when a getter is called, so a
 * getter needs the display's controls to be there still. Displays and message boxes report back to
 * their parent through OnChildDestroyed, where the idd tells which one closed and the exit code
 * how. The state shared between displays is the network manager's single instance and the player's
 * profile.
 */
#include "lib/Ui/sessionDisplays.hpp"

#include <algorithm>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Ui/displayMPPlayers.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/sessionMatchmaking.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"

bool IsSessionClosingChild(int32_t idd) {
  return std::find(std::begin(SessionClosingChildIdds), std::end(SessionClosingChildIdds), idd) !=
         std::end(SessionClosingChildIdds);
}

// ---- the multiplayer type choice ----

DisplayMultiplayerType::DisplayMultiplayerType() { LoadDisplayResource(Resource); }

Control *DisplayMultiplayerType::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == 105) {
    _text = control;
  } else if (idc == 106) {
    // The cast leaves _html null when control 106 is not an HTML control. The disabling below
    // tests the control itself, so 106 is disabled whatever its type.
    _html = dynamic_cast<CHTML *>(control);
    if (control) control->EnableCtrl(false);
  }
  return control;
}

// The cast is made on each call, so the answer is null both when control 105 was not made and when
// it holds no text.
ITextContainer *DisplayMultiplayerType::GetTextHolder() const {
  return dynamic_cast<ITextContainer *>(_text.GetRef());
}

void DisplayMultiplayerType::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case 101:
    SetChild(new DisplayLive(this, 1));
    break;
  case 102:
    SetChild(new DisplayLive(this, 0));
    break;
  case 103:
    SetChild(new DisplaySystemLink(this, true));
    break;
  case 109:
    SetChild(new DisplayDedicatedServerSettings());
    break;
  default:
    Display::OnButtonClicked(idc);
    break;
  }
}

void DisplayMultiplayerType::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The exit code is not looked at: cancelling one of these children closes the network session
  // just as OK does.
  if (IsSessionClosingChild(idd)) NetworkManager::GetInstance().EndSession();
  Display::OnChildDestroyed(idd, exitCode);
}

// ---- address, port and password ----

namespace {

ITextContainer *SessionDisplayEdit(const Display &display, int32_t idc) {
  return dynamic_cast<ITextContainer *>(display.GetCtrl(idc));
}

// Whether the control made from a resource class is an edit.
bool IsSessionDisplayEdit(const Control *control) { return control && control->GetType() == CTEdit; }

} // namespace

DisplayIPAddress::DisplayIPAddress() { LoadDisplayResource(Resource); }

// Runs once per control, so the profile is parsed separately for the address and for the port.
// Controls other than these two edits return before the profile is read.
Control *DisplayIPAddress::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if ((idc != IdcAddress && idc != IdcPort) || !IsSessionDisplayEdit(control)) return control;
  ITextContainer *edit = dynamic_cast<ITextContainer *>(control);
  if (!edit) return control;
  ParamFile profile;
  const bool parsed = ParseUserParams(profile);
  if (idc == IdcAddress) {
    ParamEntryPtr address = parsed ? profile.FindEntry("remoteIPAddress") : ParamEntryPtr();
    // A profile that does not parse, a missing entry and an entry that is a class or an array are
    // treated alike: the address starts empty, and the port below starts at the network default.
    edit->SetText(address && !address->IsClass() && !address->IsArray() ? address->GetValue() : RString());
  } else {
    ParamEntryPtr port = parsed ? profile.FindEntry("remotePort") : ParamEntryPtr();
    edit->SetText(IntToString(port && !port->IsClass() && !port->IsArray() ? port->GetInt() : GetDefaultPort()));
  }
  return control;
}

// Only OK (exit code 1) is checked, so Cancel can close the display whatever the edit holds. For
// "10.0.0. " the length is 8, the trailing blank brings end down to 7, and address[6] is ".", so
// the address is refused. The trimming only moves end; the text in the edit is not changed.
bool DisplayIPAddress::CanDestroy() {
  if (!Display::CanDestroy()) return false;
  if (GetExitCode() != 1) return true;
  const ITextContainer *edit = SessionDisplayEdit(*this, IdcAddress);
  if (!edit) return true;
  const RString address = edit->GetText();
  int end = address.GetLength();
  const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (end > 0 && isBlank(address[end - 1])) --end;
  // An empty or wholly blank address passes. The test for 0 has to come first, or address[end - 1]
  // would read before the text.
  if (end == 0 || address[end - 1] != '.') return true;
  CreateMsgBox(1, LocalizeStringByName("STR_MSG_MP_BAD_ADDRESS"), -1, false);
  return false;
}

void CreateDisplayIPAddress(ControlsContainer *parent) {
  if (parent) parent->SetChild(new DisplayIPAddress());
}

// _port is set in the initializer list, before the resource loads, because OnCreateCtrl writes it
// into the edit.
DisplayPort::DisplayPort(int32_t port) : _port(port) { LoadDisplayResource(Resource); }

Control *DisplayPort::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == IdcPort && IsSessionDisplayEdit(control))
    if (ITextContainer *edit = dynamic_cast<ITextContainer *>(control)) edit->SetText(IntToString(_port));
  return control;
}

DisplayPassword::DisplayPassword(const RString &address) : _address(address) { LoadDisplayResource(Resource); }

RString DisplayPassword::GetPassword() const {
  const ITextContainer *edit = SessionDisplayEdit(*this, IdcPassword);
  return edit ? edit->GetText() : RString();
}

void ShowTimeoutText(ITextContainer *text, const RString &format, int32_t timeout) {
  if (!text) return;
  // The largest 32-bit number means that no time-out runs; without this test it would be shown as
  // a count.
  if (timeout == NoSelectionTimeout) {
    text->SetText(RString(""));
    return;
  }
  text->SetText(SentenceParamFormat::FormatValue(format.Data() ? format.Data() : "", timeout));
}

void ShowTimeout(int32_t idc, ControlsContainer *display, int32_t stringId) {
  if (!display) return;
  ShowTimeoutText(GetTextContainer(display->GetCtrl(idc)), LocalizeString(stringId),
                  NetworkManager::GetInstance().GetSelectionTimeLeft());
}

// ---- hosting and the dedicated server ----

namespace {

// The Yes and No buttons of a confirmation, on the pad's A and B.
void ConfirmOnSessionDisplay(Display &display, int32_t idd, const RString &text, const char *yes, const char *no) {
  const MsgBoxButton first{LocalizeStringByName(yes), MsgBoxButton::PadKeyA};
  const MsgBoxButton second{LocalizeStringByName(no), MsgBoxButton::PadKeyB};
  display.CreateMsgBox(3, text, idd, false, &first, &second);
}

CSliderContainer *SessionDisplaySlider(const Display &display, int32_t idc) {
  return GetSliderContainer(display.GetCtrl(idc));
}

// The edit's text as a decimal number, saturated at the 32-bit limits; 0
// without the edit or digits.
int32_t SessionDisplayNumber(const Display &display, int32_t idc) {
  const ITextContainer *edit = GetTextContainer(display.GetCtrl(idc));
  if (!edit) return 0;
  const RString text = edit->GetText();
  return CrtStrtol(text.Data() ? text.Data() : "", nullptr, 10);
}

RString SessionDisplayText(const Display &display, int32_t idc) {
  const ITextContainer *text = GetTextContainer(display.GetCtrl(idc));
  return text ? text->GetText() : RString();
}

} // namespace

DisplayDedicatedServerSettings::DisplayDedicatedServerSettings() { LoadDisplayResource(Resource); }

Control *DisplayDedicatedServerSettings::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  CSliderContainer *slider = GetSliderContainer(control);
  if (!slider) return control;
  if (idc == IdcMaxPlayers) {
    // The range is set before the thumb, so that the starting position is placed within the final
    // range.
    slider->SetRange(1, 64);
    slider->SetThumbPos(8);
  } else if (idc == IdcSecondCount) {
    slider->SetRange(0, 64);
    slider->SetThumbPos(0);
  }
  return control;
}

void DisplayDedicatedServerSettings::OnSimulate(EntityAI *vehicle) {
  CSliderContainer *players = SessionDisplaySlider(*this, IdcMaxPlayers);
  CSliderContainer *second = SessionDisplaySlider(*this, IdcSecondCount);
  // Only the second slider gives way: with 101 at 8 and 104 dragged to 10, 104 goes back to 8.
  // This runs before the display's own step, so that step already sees the corrected pair.
  if (players && second && second->GetThumbPos() > players->GetThumbPos()) second->SetThumbPos(players->GetThumbPos());
  Display::OnSimulate(vehicle);
}

void DisplayDedicatedServerSettings::OnButtonClicked(int32_t idc) {
  if (idc != 1) {
    Display::OnButtonClicked(idc);
    return;
  }
  const CSliderContainer *players = SessionDisplaySlider(*this, IdcMaxPlayers);
  // The cast drops the fraction: a thumb at 8.7 counts as 8 and is within a limit of 8, while 9
  // brings up the question.
  if (!players || int32_t(players->GetThumbPos()) <= _maxPlayersLimit) return;
  const RString format = LocalizeStringByName("STR_DISP_XBOX_MP_PLAYER_COUNT");
  const RString text = SentenceParamFormat::FormatValue(format.Data() ? format.Data() : "", _maxPlayersLimit);
  ConfirmOnSessionDisplay(*this, PlayerCountWarningIDD, text, "STR_DISP_XBOX_HINT_YES", "STR_DISP_XBOX_HINT_NO");
}

DisplayHostSettings::DisplayHostSettings() {
  LoadDisplayResource(Resource);
  if (ITextContainer *name = GetTextContainer(GetCtrl(IdcName))) name->SetText(GetDefaultSessionName(GetLocalPlayerName()));
  if (ITextContainer *password = GetTextContainer(GetCtrl(IdcPassword))) password->SetText(RString(""));
  if (ITextContainer *players = GetTextContainer(GetCtrl(IdcMaxPlayers))) players->SetText(RString("8"));
  if (ITextContainer *port = GetTextContainer(GetCtrl(IdcPort))) port->SetText(IntToString(GetDefaultPort()));
  // The list got its rows in OnCreateCtrl, so row 0 exists by now. It is the LAN row, which agrees
  // with the initial value of _isLAN.
  if (CListBoxContainer *kind = dynamic_cast<CListBoxContainer *>(GetCtrl(IdcKind))) kind->SetCurSel(0, true);
}

Control *DisplayHostSettings::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc != IdcKind) return control;
  if (CListBoxContainer *kind = dynamic_cast<CListBoxContainer *>(control)) {
    kind->Clear();
    // LAN has to stay the first row, because the constructor selects row 0.
    kind->AddString(LocalizeStringByName("STR_MULTI_LAN"));
    kind->AddString(LocalizeStringByName("STR_SESSIONS_INTERNET"));
  }
  return control;
}

void DisplayHostSettings::OnLBSelChanged(IControl *control, int32_t row) {
  if (!control || control->GetIDC() != IdcKind) return;
  const CListBoxContainer *kind = dynamic_cast<CListBoxContainer *>(control);
  if (!kind) return;
  // The row is judged by its text and not by its index, so this must compare with the same
  // localized string that OnCreateCtrl added. The selection is read from the list; the row
  // argument is not used.
  const RString text = kind->GetText(kind->GetCurSel());
  const RString lan = LocalizeStringByName("STR_MULTI_LAN");
  _isLAN = stricmp(text.Data() ? text.Data() : "", lan.Data() ? lan.Data() : "") == 0;
}

RString DisplayHostSettings::GetSessionName() const { return SessionDisplayText(*this, IdcName); }

RString DisplayHostSettings::GetPassword() const { return SessionDisplayText(*this, IdcPassword); }

int32_t DisplayHostSettings::GetMaxPlayers() const {
  const int32_t players = SessionDisplayNumber(*this, IdcMaxPlayers);
  // An empty edit, "abc", "0" and "-3" all give 8, while "12 players" gives 12, since reading
  // stops at the first character that is not a digit.
  return players >= 1 ? players : DefaultMaxPlayers;
}

int32_t DisplayHostSettings::GetPort() const {
  const int32_t port = SessionDisplayNumber(*this, IdcPort);
  // The fallback is the same default port the constructor writes into the edit, so clearing the
  // edit or typing 0 keeps the default.
  return port > 0 ? port : GetDefaultPort();
}

DisplayDedicatedServer::DisplayDedicatedServer() {
  LoadDisplayResource(Resource);
  UpdateKeyHints();
}

Ref<AbstractOptionsUI> CreateDedicatedServerDisplay() { return Ref<AbstractOptionsUI>(new DisplayDedicatedServer()); }

void DisplayDedicatedServer::OnSimulate(EntityAI *vehicle) {
  UpdateKeyHints();
  Display::OnSimulate(vehicle);
}

void DisplayDedicatedServer::OnButtonClicked(int32_t idc) {
  if (idc == 2) {
    const AutoArray<PlayerIdentity> *identities = NetworkManager::GetInstance().GetIdentities();
    // No list and an empty list both mean that nobody is there to be cut off, so the display ends
    // without asking.
    if (!identities || identities->Size() == 0) {
      // A negative exit code means that no exit is pending; the test keeps a code that is already
      // set from being replaced. Every Exit in this display is guarded this way.
      if (GetExitCode() < 0) Exit(2);
      return;
    }
    // Nothing ends here yet: the answer arrives in OnChildDestroyed under TerminateIDD, and exit
    // code 1 there ends the display.
    ConfirmOnSessionDisplay(*this, TerminateIDD, LocalizeStringByName("STR_MSG_CONFIRM_TERMINATE_SESSION"),
                            "STR_DISP_XBOX_HINT_YES", "STR_DISP_XBOX_HINT_NO");
  } else if (idc == 102) {
    SetChild(new DisplayMPPlayers());
  }
}

void DisplayDedicatedServer::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The base lets the closed child go first, because the branches below may open a message box of
  // their own.
  Display::OnChildDestroyed(idd, exitCode);
  if (idd == ServerChildIDD) {
    if (exitCode == 1) {
      if (GetExitCode() < 0) Exit(2);
    } else if (exitCode == 2) {
      // The question leads back into this method: the box closes under ConditionsIDD, and exit
      // code 1 then ends the display with 2. Any other answer leaves the screen open.
      ConfirmOnSessionDisplay(*this, ConditionsIDD, LocalizeStringByName("STR_XBOX_LIVE_ERROR_CONDITIONS"),
                              "STR_XBOX_LIVE_HINT_PLAY", "STR_DISP_BACK");
    } else if (exitCode == 3) {
      // This box has idd -1, which matches no branch here, so closing it has no further effect in
      // this method.
      CreateMsgBox(1, LocalizeStringByName("STR_XBOX_LIVE_ERROR_NO_SESSION"), -1, false);
    }
  } else if ((idd == TerminateIDD || idd == ConditionsIDD) && exitCode == 1) {
    if (GetExitCode() < 0) Exit(2);
  }
}

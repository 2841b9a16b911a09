#include "lib/Ui/sessionDisplays.hpp"

#include <algorithm>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"

bool IsSessionClosingChild(int32_t idd) {
  return std::find(std::begin(SessionClosingChildIdds), std::end(SessionClosingChildIdds), idd) !=
         std::end(SessionClosingChildIdds);
}

// ---- the least forms ----

DisplayLive::DisplayLive(int32_t mode) : _mode(mode) { LoadDisplayResource(Resource); }

DisplaySystemLink::DisplaySystemLink(bool ownSearch) : _ownSearch(ownSearch) { LoadDisplayResource(Resource); }

DisplayDedicatedServerSettings::DisplayDedicatedServerSettings() { LoadDisplayResource(Resource); }

// ---- the multiplayer type choice ----

DisplayMultiplayerType::DisplayMultiplayerType() { LoadDisplayResource(Resource); }

Control *DisplayMultiplayerType::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == 105) {
    _text = control;
  } else if (idc == 106) {
    _html = dynamic_cast<CHTML *>(control);
    if (control) control->EnableCtrl(false);
  }
  return control;
}

ITextContainer *DisplayMultiplayerType::GetTextHolder() const {
  return dynamic_cast<ITextContainer *>(_text.GetRef());
}

void DisplayMultiplayerType::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case 101:
    SetChild(new DisplayLive(1));
    break;
  case 102:
    SetChild(new DisplayLive(0));
    break;
  case 103:
    SetChild(new DisplaySystemLink(true));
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

Control *DisplayIPAddress::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if ((idc != IdcAddress && idc != IdcPort) || !IsSessionDisplayEdit(control)) return control;
  ITextContainer *edit = dynamic_cast<ITextContainer *>(control);
  if (!edit) return control;
  ParamFile profile;
  const bool parsed = ParseUserParams(profile);
  if (idc == IdcAddress) {
    ParamEntryPtr address = parsed ? profile.FindEntry("remoteIPAddress") : ParamEntryPtr();
    edit->SetText(address && !address->IsClass() && !address->IsArray() ? address->GetValue() : RString());
  } else {
    ParamEntryPtr port = parsed ? profile.FindEntry("remotePort") : ParamEntryPtr();
    edit->SetText(IntToString(port && !port->IsClass() && !port->IsArray() ? port->GetInt() : NetworkDefaultPort));
  }
  return control;
}

bool DisplayIPAddress::CanDestroy() {
  if (!Display::CanDestroy()) return false;
  if (GetExitCode() != 1) return true;
  const ITextContainer *edit = SessionDisplayEdit(*this, IdcAddress);
  if (!edit) return true;
  const RString address = edit->GetText();
  int end = address.GetLength();
  const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (end > 0 && isBlank(address[end - 1])) --end;
  if (end == 0 || address[end - 1] != '.') return true;
  CreateMsgBox(1, LocalizeStringByName("STR_MSG_MP_BAD_ADDRESS"), -1, false);
  return false;
}

void CreateDisplayIPAddress(ControlsContainer *parent) {
  if (parent) parent->SetChild(new DisplayIPAddress());
}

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

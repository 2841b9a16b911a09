// The team-switch display's list, button state and per-frame rules.
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/world.hpp"

namespace {

// The server state of a running mission.
constexpr int32_t TeamSwitchPlayingState = 7;

// Whether the real player's unit is still being switched away from.
bool IsRealPlayerSwitching() {
  const Person *person = GWorld ? CastToPerson(GWorld->GetRealPlayer()) : nullptr;
  const AIBrain *brain = person ? person->GetBrain() : nullptr;
  return brain && brain->GetLifeState() == LifeDeadSwitching;
}

void EndTeamSwitch(ControlsContainer &display, int32_t code) {
  if (display.GetExitCode() < 0) display.Exit(code);
}

} // namespace

DisplayTeamSwitch::DisplayTeamSwitch(Object *person, Object *killer, bool respawn)
    : _person(person), _killer(killer), _respawn(respawn) {
  ++GTeamSwitchDisplayCount;
  LoadDisplayResource(Resource);
}

Control *DisplayTeamSwitch::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == IdcUnits) _list = dynamic_cast<CListBoxContainer *>(control);
  return control;
}

void DisplayTeamSwitch::UpdateButtons() {
  IControl *button = GetCtrl(1);
  if (!button) return;
  const bool choosable = _list && _list->InList(_list->GetCurSel()) && _list->GetValue(_list->GetCurSel()) != -1;
  button->EnableCtrl(choosable);
}

void DisplayTeamSwitch::OnLBSelChanged(IControl *control, int32_t row) {
  if (control && control->GetIDC() == IdcUnits) UpdateButtons();
}

void DisplayTeamSwitch::OnSimulate(EntityAI *vehicle) {
  if (_switchRequested) {
    if (!IsRealPlayerSwitching()) EndTeamSwitch(*this, 1);
    return;
  }
  if (!_respawn && GInput().GetActionToDo(UATeamSwitch)) {
    EndTeamSwitch(*this, 2);
    return;
  }
  const bool network = GWorld && GWorld->GetMode() == World::GModeNetware;
  if (!network || NetworkManager::GetInstance().GetServerState() == TeamSwitchPlayingState)
    Display::OnSimulate(vehicle);
  else EndTeamSwitch(*this, 2);
}

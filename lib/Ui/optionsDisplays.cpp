// What the option screens share: loading with their items, the routing of
// their buttons and the restart box.
#include "lib/Ui/optionsDisplays.hpp"

#include "El/Stringtable/stringtable.hpp"

// Carries the flow the option screens share: the constructor binds the items to this display,
// LoadOptions sets up their controls before SaveAll keeps the values, and RouteButton sends OK,
// Cancel and Default to the derived handlers.
OptionsDisplay::OptionsDisplay(std::span<const OptionListItem> lists, std::span<const OptionSliderItem> sliders,
                               std::span<const OptionToggleItem> toggles, bool enableSimulation)
    : _items(*this, lists, sliders, toggles) {
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
}

void OptionsDisplay::LoadOptions(const char *resource) {
  LoadDisplayResource(resource);
  _items.SetUpControls();
  _items.RefreshSliderTexts();
  _items.SaveAll();
}

void OptionsDisplay::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  Display::OnChildDestroyed(idd, exitCode);
  // The box ends the screen whatever its own exit code was; a code the screen already has stands.
  if (idd == OptionsRestartIDD && GetExitCode() < 0) Exit(1);
}

void OptionsDisplay::RouteButton(int32_t idc, int32_t defaultIdc) {
  if (idc == 1) OnOK();
  else if (idc == 2) OnCancel();
  else if (idc == defaultIdc) OnDefault();
  else Display::OnButtonClicked(idc);
}

void OptionsDisplay::ShowRestartNeeded() {
  CreateMsgBox(1, LocalizeStringByName("STR_MSG_RESTART_NEEDED"), OptionsRestartIDD, false);
}

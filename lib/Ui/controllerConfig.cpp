// The controller configuration, the per-device customisation and the
// controller-removed message boxes.
#include "lib/Ui/controllerConfig.hpp"

#include <algorithm>
#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Ui/controlsGroup.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/Ui/keyConfig.hpp"
#include "lib/Ui/keyNames.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/profileEditor.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"

namespace {

// Runs the dialogs that list the input controllers, switch them on or off and customise one of
// them, and the boxes shown when a controller is removed. DisplayConfigureControllers keeps two
// lists, devices and pads, and the selected row decides what its buttons act on. It passes its key
// table to DisplayCustomizeController, which edits the bindings and the axis sensitivities of one
// device. There the clear and reset buttons only note a pending change to the bindings, and button
// 1 carries it out. List rows carry a device index or HeadTrackerDevice as their value, and most
// helpers take that number.
constexpr int32_t ControllerTrackerBase = 0x80000;
constexpr int32_t ControllerAxisCount = 8;
constexpr int32_t ControllerTrackerAxes = 6;

// GetAxisName indexes this table directly with the axis number, so the order of the entries is the
// order of the axes.
const char *const ControllerAxisNames[ControllerAxisCount] = {
    "STR_INPUT_DEVICE_STICK_AXIS_X", "STR_INPUT_DEVICE_STICK_AXIS_Y", "STR_INPUT_DEVICE_STICK_AXIS_Z",
    "STR_INPUT_DEVICE_STICK_ROT_X",  "STR_INPUT_DEVICE_STICK_ROT_Y",  "STR_INPUT_DEVICE_STICK_ROT_Z",
    "STR_INPUT_DEVICE_STICK_SLIDER_1", "STR_INPUT_DEVICE_STICK_SLIDER_2",
};

CListBoxContainer *ControllerList(IControl *control) {
  return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(control));
}

void ControllerEnable(ControlsContainer &display, int32_t idc, bool enable) {
  // A missing control gives null from the cast and is passed over, so callers need not check that
  // the resource defines it.
  if (auto *control = dynamic_cast<Control *>(display.GetCtrl(idc))) control->EnableCtrl(enable);
}

void ControllerSetText(ControlsContainer &display, int32_t idc, const char *key) {
  if (ITextContainer *text = GetTextContainer(display.GetCtrl(idc))) text->SetText(LocalizeStringByName(key));
}

const JoystickDevice *ControllerRawDevice(int32_t device) {
  // The index is checked before the list is read, so an index that is not valid gives null, which
  // the callers test for.
  const JoysticksList &joysticks = GJoysticks();
  return joysticks.IsValid(device) ? &joysticks.Get(device) : nullptr;
}

// The joystick of a raw device as the joysticks list knows it; null for
// none.
const JoystickDevice *ControllerJoystick(int32_t device) {
  const JoystickDevice *raw = ControllerRawDevice(device);
  return raw ? GJoysticks().Find(raw->devicePart) : nullptr;
}

// Whether a code is one of the device's: the head tracker's family, or a
// plain joystick code (buttons, axes, hats) of the device part.
bool ControllerCodeOfDevice(int32_t code, int32_t device, int32_t devicePart) {
  // The upper 16 bits are the family and bits 8 to 15 the device part. Code 0x20105 is family 2,
  // part 0x100, entry 5, so it belongs to the joystick whose devicePart is 0x100. The tracker's
  // family is 0x80000 >> 16 = 8, and its codes are matched without a device part.
  const int32_t family = code >> 16;
  if (device == HeadTrackerDevice) return family == (ControllerTrackerBase >> 16);
  return (family == 2 || family == 3 || family == 4) && (code & 0xFF00) == devicePart;
}

PackedColor ControllerDisabledColor(const ParamEntry &cls) {
  PackedColor color(Color(0.3f, 0.3f, 0.3f, 1));
  ListReadColor(cls, "disabledCtrlColor", color);
  return color;
}

// The type of a control class; the fallback when it names none.
int32_t ControllerClassType(const ParamEntry &cls, int32_t fallback) {
  ParamEntryPtr type = cls.FindEntry("type");
  return type ? type->GetInt() : fallback;
}

} // namespace

RString GetControllerName(int32_t device) {
  if (device == HeadTrackerDevice) return LocalizeStringByName("STR_TRACK_IR");
  const JoystickDevice *joystick = ControllerJoystick(device);
  return joystick ? joystick->name : RString();
}

int32_t GetControllerAxisCount(int32_t device) {
  if (device == HeadTrackerDevice) return ControllerTrackerAxes;
  const JoystickDevice *joystick = ControllerJoystick(device);
  return joystick ? joystick->axisCount : 0;
}

RString GetAxisName(int32_t axis, int32_t device) {
  // The tracker's axes are named through their key codes: axis 2 is looked up as 0x80002.
  if (device == HeadTrackerDevice) return FormatKeyName(ControllerTrackerBase + axis);
  // A joystick may report more axes than the table has names; those get an empty name.
  if (axis < 0 || axis >= ControllerAxisCount) return RString();
  return LocalizeStringByName(ControllerAxisNames[axis]);
}

float GetAxisSensitivity(int32_t device, int32_t axis) {
  const JoystickDevice *raw = ControllerRawDevice(device);
  // 1 is the neutral factor, used when the device is unknown or the axis lies outside the 8 that
  // have an entry.
  if (!raw || axis < 0 || axis >= ControllerAxisCount) return 1;
  return raw->sensitivity[axis];
}

// Maps the slider logarithmically, with the sign turned: -1 gives 10, 0 gives 1 and 1 gives 0.1.
// Positions outside -1..1 count as the nearer end. NaN would pass through the clamp, so it is
// caught first and gives the neutral 1.
float SliderToSensitivity(float position) {
  if (std::isnan(position)) return 1;
  return std::pow(10.0f, -std::clamp(position, -1.0f, 1.0f));
}

// The inverse of SliderToSensitivity for 0.1..10: a sensitivity of 0.1 becomes 1 / 0.1 = 10 and
// then position 1. Clamping the reciprocal keeps the result in -1..1; a sensitivity of 0 gives
// infinity, which is clamped to 10 and ends at position 1 too.
float SensitivityToSlider(float sensitivity) {
  if (std::isnan(sensitivity)) return 0;
  return std::log10(std::clamp(1.0f / sensitivity, 0.1f, 10.0f));
}

// ---- DisplayConfigureControllers ----

DisplayConfigureControllers::DisplayConfigureControllers(Display *, C2DKeys *keys, bool enableSimulation)
    : _keys(keys), _devicesDisabled(Color(0.3f, 0.3f, 0.3f, 1)), _padsDisabled(Color(0.3f, 0.3f, 0.3f, 1)) {
  LoadDisplayResource("RscDisplayConfigureControllers");
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  // _devices is set by OnCreateCtrl, so the first row can be selected only after the resource is
  // loaded.
  if (_devices) _devices->SetCurSel(0, true);
}

// Catches the two lists as they are created and fills them on the spot. A control of another kind
// leaves the list pointer null, which the other methods check for.
Control *DisplayConfigureControllers::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == IDCPads) {
    _pads = ControllerList(control);
    _padsDisabled = ControllerDisabledColor(cls);
    if (_pads) {
      const JoysticksList &joysticks = GJoysticks();
      const bool padsAsJoysticks = GGamePad().GetTreatAsJoysticks();
      for (int32_t i = 0; i < joysticks.Size(); ++i) {
        const JoystickDevice &device = joysticks.Get(i);
        if (!device.listed || !device.gamePad) continue;
        const int row = _pads->AddString(device.name);
        // The value is the index in the joysticks list, not the row, because skipped devices make
        // the two differ.
        _pads->SetValue(row, i);
        // Pads treated as joysticks are listed among the devices as well, so their rows here are
        // greyed.
        if (padsAsJoysticks) SetListRowLook(_pads, _padsDisabled, row, false);
      }
    }
  } else if (idc == IDCDevices) {
    _devices = ControllerList(control);
    // The colour has to be read before the list is filled, because the filling greys the rows that
    // are off with it.
    _devicesDisabled = ControllerDisabledColor(cls);
    FillDeviceList();
  }
  return control;
}

// Rebuilds the whole list, so it can be called again whenever the treatment of the pads changes.
// With a joystick at index 0, a pad at 1 and a joystick at 2, and pads not treated as joysticks,
// rows 0 and 1 hold the values 0 and 2. The head tracker, when present, comes last.
void DisplayConfigureControllers::FillDeviceList() {
  if (!_devices) return;
  _devices->Clear();
  const JoysticksList &joysticks = GJoysticks();
  const bool padsAsJoysticks = GGamePad().GetTreatAsJoysticks();
  for (int32_t i = 0; i < joysticks.Size(); ++i) {
    const JoystickDevice &device = joysticks.Get(i);
    if (!device.listed || (device.gamePad && !padsAsJoysticks)) continue;
    const int row = _devices->AddString(device.name);
    _devices->SetValue(row, i);
    if (device.state == JoystickDevice::StateOff) SetRowLook(row, false);
  }
  const HeadTracker &tracker = GHeadTracker();
  if (tracker.IsPresent()) {
    const int row = _devices->AddString(LocalizeStringByName("STR_TRACK_IR"));
    _devices->SetValue(row, HeadTrackerDevice);
    if (!tracker.IsEnabled()) SetRowLook(row, false);
  }
}

void DisplayConfigureControllers::SetListRowLook(CListBoxContainer *list, PackedColor disabled, int row, bool on) {
  if (!list) return;
  // Both colours are set, so a row that is off stays grey while it is selected.
  list->SetFtColor(row, on ? list->GetTextColor() : disabled);
  list->SetSelColor(row, on ? list->GetSelectColor() : disabled);
}

void DisplayConfigureControllers::SetRowLook(int row, bool on) { SetListRowLook(_devices, _devicesDisabled, row, on); }

// Looks at the pads list first; the devices list counts only when no pad row is selected. The
// button text names the action a click would take, not the present state.
void DisplayConfigureControllers::UpdateToggleButton() {
  if (_pads && _pads->InList(_pads->GetCurSel())) {
    const bool padsAsJoysticks = GGamePad().GetTreatAsJoysticks();
    ControllerSetText(*this, IDCToggle, padsAsJoysticks ? "STR_ENABLE_CONTROLLER" : "STR_DISABLE_CONTROLLER");
    // Pads treated as joysticks are customised through their rows in the devices list, so the
    // button is off for the pad row.
    ControllerEnable(*this, IDCCustomize, !padsAsJoysticks);
    return;
  }
  if (!_devices || !_devices->InList(_devices->GetCurSel())) return;
  const int32_t device = _devices->GetValue(_devices->GetCurSel());
  if (device == HeadTrackerDevice) {
    ControllerSetText(*this, IDCToggle,
                      GHeadTracker().IsEnabled() ? "STR_DISABLE_CONTROLLER" : "STR_ENABLE_CONTROLLER");
  } else if (const JoystickDevice *raw = ControllerRawDevice(device)) {
    // A device in any other state leaves the text as it was.
    if (raw->state == JoystickDevice::StateOn) ControllerSetText(*this, IDCToggle, "STR_DISABLE_CONTROLLER");
    else if (raw->state == JoystickDevice::StateOff) ControllerSetText(*this, IDCToggle, "STR_ENABLE_CONTROLLER");
  }
  ControllerEnable(*this, IDCCustomize, true);
}

void DisplayConfigureControllers::OnLBSelChanged(IControl *control, int32_t index) {
  const int32_t idc = control ? control->GetIDC() : -1;
  if (idc == IDCDevices) {
    // Dropping the selection of the other list keeps at most one list selected, which is what
    // UpdateToggleButton and OnButtonClicked rely on to tell what is meant.
    if (_pads) _pads->SetCurSel(-1, false);
    UpdateToggleButton();
  } else if (idc == IDCPads) {
    if (_devices) _devices->SetCurSel(-1, false);
    UpdateToggleButton();
  }
}

void DisplayConfigureControllers::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // Only a profile editor that ends with code 1 changes the settings. They are copied from the
  // child before the base class handles its end, and the schemes are loaded after the copy so that
  // they follow the new settings.
  if (idd == DisplayProfileController::IDD && exitCode == 1)
    if (auto *profile = dynamic_cast<DisplayProfileController *>(GetChild())) {
      GControllerSettings() = profile->GetSettings();
      GInput().LoadControllerSchemes();
      SaveControllerSettings();
    }
  Display::OnChildDestroyed(idd, exitCode);
}

void DisplayConfigureControllers::OnButtonClicked(int32_t idc) {
  // Both flags are taken before anything is changed; a selected device goes before a selected pad.
  const bool deviceSelected = _devices && _devices->InList(_devices->GetCurSel());
  const bool padSelected = _pads && _pads->InList(_pads->GetCurSel());
  if (idc == IDCCustomize) {
    if (deviceSelected)
      SetChild(new DisplayCustomizeController(this, _devices->GetValue(_devices->GetCurSel()), _keys,
                                              GetEnableSimulation()));
    else if (padSelected)
      SetChild(new DisplayProfileController(this, GetEnableSimulation(), DefaultControllerSettings()));
  } else if (idc == IDCToggle && deviceSelected) {
    const int row = _devices->GetCurSel();
    const int32_t device = _devices->GetValue(row);
    if (device == HeadTrackerDevice) {
      HeadTracker &tracker = GHeadTracker();
      tracker.SetEnabled(!tracker.IsEnabled());
      SetRowLook(row, tracker.IsEnabled());
    } else if (const JoystickDevice *raw = ControllerRawDevice(device); raw && GJoysticks().Find(raw->devicePart)) {
      if (raw->state == JoystickDevice::StateOn) GJoysticks().SetSwitchedOff(raw->devicePart, true);
      else if (raw->state == JoystickDevice::StateOff) GJoysticks().SetSwitchedOff(raw->devicePart, false);
      // The state is read again after the switch, so the row shows what the device reports and not
      // what was asked for.
      SetRowLook(row, raw->state == JoystickDevice::StateOn);
    }
    UpdateToggleButton();
  } else if (idc == IDCToggle && padSelected) {
    GamePad &pad = GGamePad();
    pad.SetTreatAsJoysticks(!pad.GetTreatAsJoysticks());
    SetListRowLook(_pads, _padsDisabled, _pads->GetCurSel(), !pad.GetTreatAsJoysticks());
    // Pads enter or leave the devices list with this setting, so that list is built anew.
    FillDeviceList();
    UpdateToggleButton();
  }
  Display::OnButtonClicked(idc);
}

// ---- DisplayCustomizeController ----

DisplayCustomizeController::DisplayCustomizeController(Display *, int32_t device, C2DKeys *keys, bool enableSimulation)
    : _keys(keys), _device(device) {
  LoadDisplayResource("RscDisplayCustomizeController");
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  ParamEntryPtr cls = Pars().FindEntry("RscDisplayCustomizeController");
  if (cls && cls->IsClass())
    if (ParamEntryPtr slider = cls->FindEntry("Slider"); slider && slider->IsClass())
      if (ParamEntryPtr spacing = slider->FindEntry("vspacing")) _vspacing = spacing->GetFloat();
  if (auto *group = dynamic_cast<CControlsGroup *>(GetCtrl(IDCGroup)); group && group->GetType() == CTControlsGroup) {
    float y = 0.02f;
    // y is passed by reference and moves down with each axis. The scroll bars are updated after
    // the loop, when all the children are in the group.
    for (int32_t axis = 0; axis < GetControllerAxisCount(device); ++axis) AddAxisSlider(group, axis, y);
    group->UpdateScrollBars();
  }
  if (ITextContainer *title = GetTextContainer(GetCtrl(IDCTitle))) {
    const RString format = LocalizeStringByName("STR_CUSTOMIZE_CONTROLLER_TITLE");
    title->SetText(FillTextFormat(format.Data() ? format.Data() : "", {GetControllerName(device).Data()}));
  }
}

// Adds the name and the slider of one axis and moves y on to the next. The head tracker gets no
// sliders, so its page offers only the bindings.
void DisplayCustomizeController::AddAxisSlider(CControlsGroup *group, int32_t axis, float &y) {
  if (!group || _device == HeadTrackerDevice) return;
  ParamEntryPtr cls = Pars().FindEntry("RscDisplayCustomizeController");
  if (!cls || !cls->IsClass()) return;
  ParamEntryPtr titleClass = cls->FindEntry("Title"), sliderClass = cls->FindEntry("Slider");
  float bottom = y;
  if (titleClass && titleClass->IsClass()) {
    if (Control *title = OnCreateCtrl(ControllerClassType(*titleClass, CTStatic), -1, *titleClass)) {
      if (ITextContainer *text = GetTextContainer(title)) text->SetText(GetAxisName(axis, _device));
      title->Move(0, y);
      group->AddChild(title);
      // The lower edge of the title and the slider counts: with edges at 0.06 and 0.08 and a
      // spacing of 0.01 the next axis starts at y = 0.09.
      bottom = std::max(bottom, title->GetPosition().y + title->GetPosition().h);
    }
  }
  if (sliderClass && sliderClass->IsClass()) {
    if (Control *slider = OnCreateCtrl(ControllerClassType(*sliderClass, CTSlider), IDCFirstSlider + axis,
                                       *sliderClass)) {
      if (CSliderContainer *container = GetSliderContainer(slider)) {
        container->SetRange(-1, 1);
        container->SetSpeed(0.02f, 0.2f, 0);
        // The range must be set first, as the thumb position lies within -1..1.
        container->SetThumbPos(SensitivityToSlider(GetAxisSensitivity(_device, axis)));
      }
      slider->Move(0, y);
      group->AddChild(slider);
      // The sliders are added in axis order, and ResetSliders and OnButtonClicked read the
      // position in _sliders as the axis number. This holds as long as each axis gets its slider.
      _sliders.Add(slider);
      slider->EnableCtrl(true);
      bottom = std::max(bottom, slider->GetPosition().y + slider->GetPosition().h);
    }
  }
  y = bottom + _vspacing;
}

// Removes the device's codes from each action and keeps those of keyboard, mouse and other devices
// in their order.
void DisplayCustomizeController::ClearBindings() {
  if (!_keys) return;
  const JoystickDevice *raw = ControllerRawDevice(_device);
  // Without this return an unknown joystick would count as device part 0, and the codes of that
  // part would be removed.
  if (_device != HeadTrackerDevice && !raw) return;
  const int32_t devicePart = raw ? raw->devicePart : 0;
  for (int32_t action = 0; action < UserActionCount; ++action) {
    AutoArray<int32_t> kept;
    for (int32_t code : _keys->GetKeys(action))
      if (!ControllerCodeOfDevice(code, _device, devicePart)) kept.Add(code);
    _keys->SetKeys(action, kept);
  }
}

void DisplayCustomizeController::ResetBindings() {
  if (!_keys) return;
  const JoystickDevice *raw = ControllerRawDevice(_device);
  if (_device != HeadTrackerDevice && !raw) return;
  // Clearing first keeps the defaults from being added beside codes the device already has.
  ClearBindings();
  const int32_t devicePart = raw ? raw->devicePart : 0;
  const Input &input = GInput();
  for (int32_t action = 0; action < UserActionCount; ++action) {
    AutoArray<int32_t> codes = _keys->GetKeys(action);
    for (int32_t code : input.GetDefaultKeys(action)) {
      if (_device == HeadTrackerDevice) {
        // Tracker codes carry no device part and are taken over unchanged.
        if (ControllerCodeOfDevice(code, _device, 0)) codes.Add(code);
      } else if (ControllerCodeOfDevice(code, _device, 0)) {
        // The default joystick codes are those of device part 0, so adding the part turns them
        // into codes of this device: 0x20003 with part 0x100 becomes 0x20103.
        codes.Add(code + devicePart);
      }
    }
    _keys->SetKeys(action, codes);
  }
}

// Moves only the thumbs, to the sensitivities held by the input; the device itself gets them when
// button 1 is pressed.
void DisplayCustomizeController::ResetSliders() {
  const Input &input = GInput();
  for (int axis = 0; axis < _sliders.Size() && axis < ControllerAxisCount; ++axis)
    if (CSliderContainer *slider = GetSliderContainer(_sliders[axis]))
      slider->SetThumbPos(SensitivityToSlider(input.joystickSensitivity[axis]));
}

void DisplayCustomizeController::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case IDCClear:
    // The later of clear and reset replaces the earlier one. Each disables its own button and
    // enables the other, so the choice can still be changed before button 1.
    _pending = PendingClear;
    ControllerEnable(*this, IDCClear, false);
    ControllerEnable(*this, IDCReset, true);
    // Moves the focus away from the button that has just been disabled.
    FocusCtrl(1);
    return;
  case IDCReset:
    _pending = PendingReset;
    ControllerEnable(*this, IDCClear, true);
    ControllerEnable(*this, IDCReset, false);
    ResetSliders();
    FocusCtrl(1);
    return;
  case 1:
    if (_pending == PendingClear) ClearBindings();
    else if (_pending == PendingReset) ResetBindings();
    if (const JoystickDevice *raw = ControllerRawDevice(_device)) {
      float values[JoysticksList::SensitivityCount];
      // The whole array is handed over, so entries without a slider are set to the neutral 1.
      std::fill(std::begin(values), std::end(values), 1.0f);
      // A joystick may report more axes than the 8 that have two halves in
      // the 16 entries.
      for (int axis = 0; axis < _sliders.Size() && axis < ControllerAxisCount; ++axis)
        if (CSliderContainer *slider = GetSliderContainer(_sliders[axis]))
          values[axis] = values[axis + ControllerAxisCount] = SliderToSensitivity(slider->GetThumbPos());
      GJoysticks().SetSensitivity(raw->devicePart, values);
    }
    Display::OnButtonClicked(idc);
    return;
  default: Display::OnButtonClicked(idc); return;
  }
}

void DisplayCustomizeController::OnSliderPosChanged(IControl *control, float position) {
  // A moved slider differs from the defaults again, so reset is offered even if it was chosen
  // before. The position itself is read from the slider on button 1.
  ControllerEnable(*this, IDCReset, true);
}

// ---- the controller-removed boxes ----

ControllerRemovedMsgBox::ControllerRemovedMsgBox(ControlsContainer *parent, const RString &text, int32_t idd)
    : MsgBox(parent, 0, text, idd, false) {}

void ControllerRemovedMsgBox::OnSimulate(EntityAI *vehicle) {
  MsgBox::OnSimulate(vehicle);
  // A negative exit code means the box has not been ended yet, so the pad input cannot replace a
  // result already set. The box has no button of its own to press.
  if (GetExitCode() < 0 && GInput().GetPadValue(25) > 0) Exit(1);
}

ActiveControllerRemovedMsgBox::ActiveControllerRemovedMsgBox(ControlsContainer *parent, const RString &text,
                                                             int32_t idd, const MsgBoxButton &button)
    : MsgBox(parent, 1, text, idd, false, &button) {}

Ref<MsgBox> CreateControllerRemovedMsgBox(int32_t lockedController) {
  // Controllers count from 0 and are shown from 1, so index 0 reads as 1. A negative index means
  // no controller is locked and gives the general text.
  const RString text = lockedController >= 0 ? FormatLocalizedWithText("STR_LOCKED_CONTROLLER_REMOVED",
                                                                        IntToString(lockedController + 1))
                                             : LocalizeStringByName("STR_CONTROLLER_REMOVED");
  return Ref<MsgBox>(new ControllerRemovedMsgBox(nullptr, text, -1));
}

Ref<MsgBox> CreateActiveControllerRemovedMsgBox() {
  MsgBoxButton button;
  button.text = LocalizeStringByName("STR_DISP_CONTINUE");
  // The button also answers to the pad's start key, so the player can continue from the pad.
  button.key = InputPadBase + PadStart;
  return Ref<MsgBox>(new ActiveControllerRemovedMsgBox(nullptr, LocalizeStringByName("STR_ACTIVE_CONTROLLER_REMOVED"),
                                                       -1, button));
}

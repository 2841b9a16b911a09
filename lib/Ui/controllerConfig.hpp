#pragma once
// The controller configuration opened from the key configuration
// ("RscDisplayConfigureControllers", idd 148 as its parent sees it): the
// joysticks and the head tracker in one list, the game pads in another,
// each switched on or off; the per-device customisation
// ("RscDisplayCustomizeController": one sensitivity slider per axis and the
// clearing or resetting of the device's bindings); and the message boxes
// that report a removed controller.
//
// A device is a raw device index of the joysticks list, or -1 for the head
// tracker.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Ui/uiDisplays.hpp"

class C2DKeys;
class CControlsGroup;
class CListBoxContainer;

// The device index of the head tracker.
constexpr int32_t HeadTrackerDevice = -1;

// "STR_TRACK_IR" for the head tracker, else the name of the joystick with
// the raw device's device part; empty for an unknown device.
RString GetControllerName(int32_t device);
// 6 for the head tracker, else the joystick's axis count (0 for none).
int32_t GetControllerAxisCount(int32_t device);
// The head tracker's axes are named as their input codes; a joystick's axes
// 0 .. 7 by their kind; any other axis gives an empty text.
RString GetAxisName(int32_t axis, int32_t device);
// The raw device's sensitivity of the axis; 1 for an axis of 8 or more or
// an invalid device.
float GetAxisSensitivity(int32_t device, int32_t axis);
// 10^(-p) with p clamped to -1 .. 1 (1 for a position that is not a
// number), and back: log10(1/s) with 1/s clamped to 0.1 .. 10 (0 for a
// sensitivity that is not a number).
float SliderToSensitivity(float position);
float SensitivityToSlider(float sensitivity);

// The device lists and the on/off switch.
class DisplayConfigureControllers : public Display {
public:
  static constexpr int32_t IDCCustomize = 101, IDCToggle = 102, IDCDevices = 103, IDCPads = 104;

  DisplayConfigureControllers(Display *parent, C2DKeys *keys, bool enableSimulation);

  // List 103: every raw device the joysticks list knows that is not a game
  // pad (any such device while game pads count as joysticks), holding its
  // raw index and greyed when off; then the head tracker (-1) when present,
  // greyed when not enabled.
  void FillDeviceList();
  // The text of 102 and the state of 101 for the selected row.
  void UpdateToggleButton();
  // Row of 103 in the list's own colours (on) or the disabled colour (off).
  void SetRowLook(int row, bool on);

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnButtonClicked(int32_t idc) override;
  void OnLBSelChanged(IControl *control, int32_t index) override;
  // OK of the controller profile (idd 79): its settings become the global
  // controller settings, the schemes are reloaded and the settings go into
  // the player's profile. The child is let go last in every case.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

private:
  void SetListRowLook(CListBoxContainer *list, PackedColor disabled, int row, bool on);

  C2DKeys *_keys;
  CListBoxContainer *_devices = nullptr;
  CListBoxContainer *_pads = nullptr;
  PackedColor _devicesDisabled, _padsDisabled;
};

// The customisation of one device: its axis sliders in group 101 and the
// buttons that clear (102) or reset (103) its bindings. Bindings and
// sensitivities change only on OK.
class DisplayCustomizeController : public Display {
public:
  static constexpr int32_t IDCGroup = 101, IDCClear = 102, IDCReset = 103, IDCTitle = 104, IDCFirstSlider = 120;
  // The pending actions.
  static constexpr int PendingNone = 0, PendingClear = 1, PendingReset = 2;

  DisplayCustomizeController(Display *parent, int32_t device, C2DKeys *keys, bool enableSimulation);

  // A title ("Title") and a slider ("Slider", idc 120 + axis) moved down by
  // y and added to the group; y then lies below both plus "vspacing".
  // Nothing for the head tracker.
  void AddAxisSlider(CControlsGroup *group, int32_t axis, float &y);
  // Removes every code of this device from every action.
  void ClearBindings();
  // ClearBindings, then adds each action's default codes of this device's
  // kind (joystick codes written for device part 0 moved to this device).
  void ResetBindings();
  // Each slider at its axis's "joystickSensitivity".
  void ResetSliders();

  int32_t GetDevice() const { return _device; }
  int GetPendingAction() const { return _pending; }
  int GetSliderCount() const { return _sliders.Size(); }
  Control *GetSlider(int axis) const { return _sliders[axis]; }
  float GetVerticalSpacing() const { return _vspacing; }

  void OnButtonClicked(int32_t idc) override;
  void OnSliderPosChanged(IControl *control, float position) override;

private:
  C2DKeys *_keys;
  int32_t _device;
  int _pending = PendingNone;
  RefArray<Control> _sliders;
  float _vspacing = 0;
};

// The box shown while the locked controller is gone: no buttons; it ends
// with exit code 1 on the first frame in which the game pad's input 25 is
// above 0 (read without taking it).
class ControllerRemovedMsgBox : public MsgBox {
public:
  ControllerRemovedMsgBox(ControlsContainer *parent, const RString &text, int32_t idd);
  void OnSimulate(EntityAI *vehicle) override;
};

// The box that reports that the active controller was removed: the OK
// button only, with the given caption and key.
class ActiveControllerRemovedMsgBox : public MsgBox {
public:
  ActiveControllerRemovedMsgBox(ControlsContainer *parent, const RString &text, int32_t idd,
                                const MsgBoxButton &button);
};

// The controller-removed box: "STR_LOCKED_CONTROLLER_REMOVED" with the
// locked controller's number + 1 (lockedController 0 and up), else
// "STR_CONTROLLER_REMOVED".
Ref<MsgBox> CreateControllerRemovedMsgBox(int32_t lockedController);
// A parentless box (idd -1) with "STR_ACTIVE_CONTROLLER_REMOVED" and one
// button "STR_DISP_CONTINUE" on the pad's Start button (0x50008).
Ref<MsgBox> CreateActiveControllerRemovedMsgBox();

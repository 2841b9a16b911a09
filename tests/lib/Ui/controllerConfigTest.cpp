// The controller configuration: the device lists and the on/off switch, the
// customisation's sliders, conversions, clearing and resetting, and the
// controller-removed message boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Ui/controllerConfig.hpp"
#include "lib/Ui/controlsGroup.hpp"
#include "lib/Ui/menuHelpers.hpp"
#include "lib/Ui/profileEditor.hpp"
#include "lib/Ui/sliders.hpp"
#include "tests/lib/Ui/keyConfigFixture.hpp"

namespace keyconfigtest {

namespace {

// Builds the resource text that SetUp installs: a message box template, the display 148 with the
// two device lists, and the display 149 for one device. Title and Slider sit outside "controls"
// because they are patterns, not controls: the display makes one pair of them per axis. The
// geometry given here (0.04 title height, 0.01 vspacing, 0.005 slider y) feeds the positions the
// slider test expects, so changing a number here changes those results too.
std::string ControllerResources() {
  // Rows of 103 and 104 are read through List, so both have type 5. Only 103 gets its own
  // disabledCtrlColor, whose 0.5 red is compared exactly later; its selection colour is given as
  // well, to show that a disabled row overrides it.
  const std::string lists = Ctrl(101, 1) + Ctrl(102, 1) +
                            Ctrl(103, 5, "disabledCtrlColor[] = {0.5, 0, 0, 1}; colorSelect[] = {1, 1, 0, 1};") +
                            Ctrl(104, 5);
  // Controls is left empty on purpose: a joystick with 3 axes fills it with 6 children, while the
  // head tracker leaves it at 0.
  const std::string group =
      "class C101 { type = 15; idc = 101; x = 0; y = 0.1; w = 0.8; h = 0.5;"
      " class VScrollbar { width = 0.02; }; class HScrollbar { height = 0.02; }; class Controls {}; };";
  // There is no control with id 2 here. The Cancel path still works because the tests pass the id
  // straight to OnButtonClicked.
  const std::string customize = group + Ctrl(102, 1) + Ctrl(103, 1) + Ctrl(104, 0) + Ctrl(1, 1);
  // B1 carries the text "OK", yet the active-controller box must show STR_DISP_CONTINUE on button
  // 1, so that test proves the box replaces the template's text.
  const std::string msgBox =
      "class RscMsgBox { class Middle { class Text { type = 13; idc = 101; x = 0.3; y = 0.45; w = 0.4; h = 0.1;"
      " size = 0.04; }; }; class Bottom { class B1 { type = 1; idc = 1; x = 0.3; y = 0.56; w = 0.15; h = 0.04;"
      " text = \"OK\"; }; class B2 { type = 1; idc = 2; x = 0.55; y = 0.56; w = 0.15; h = 0.04; text = \"\"; }; }; };\n";
  return msgBox + Resource("RscDisplayConfigureControllers", 148, lists) +
         "class RscDisplayCustomizeController { idd = 149; class controls { " + customize +
         " };\n class Title { type = 0; idc = -1; style = 0; x = 0.01; y = 0; w = 0.3; h = 0.04; font = \"f\";"
         " sizeEx = 0.03; text = \"\"; colorText[] = {1, 1, 1, 1}; };\n"
         " class Slider { type = 3; idc = -1; style = 1024; x = 0.35; y = 0.005; w = 0.4; h = 0.03;"
         " color[] = {1, 1, 1, 1}; vspacing = 0.01; }; };\n";
}

// Sets up three devices and an enabled head tracker on top of the key configuration fixture, and
// keeps the display under test alive. Display code names a device by its index in GJoysticks, or
// -1 for the head tracker, whereas stored sensitivities and the switched-off check go by
// devicePart.
class ControllerConfigTest : public KeyConfigTest {
protected:
  void SetUp() override {
    KeyConfigTest::SetUp();
    UseResources(ControllerResources());
    // The order of the Add calls fixes the indices the tests rely on: Pad is 0, Stick is 1 and
    // Wheel is 2. Stick has part 0x100 but index 1, so the two must not be mixed up. Wheel starts
    // switched off to provide a greyed row.
    AddDevice("Pad", 0x300, 0, JoystickDevice::StateOn, true);
    AddDevice("Stick", 0x100, 3, JoystickDevice::StateOn, false);
    AddDevice("Wheel", 0x200, 2, JoystickDevice::StateOff, false);
    GHeadTracker().SetPresent(true);
    GHeadTracker().SetEnabled(true);
  }
  void TearDown() override {
    // The displays were built on the configure display and the key table of the base fixture, so
    // their references are dropped before the base class tears down.
    controllers = Ref<DisplayConfigureControllers>();
    customize = Ref<DisplayCustomizeController>();
    KeyConfigTest::TearDown();
  }
  static void AddDevice(const char *name, int32_t part, int32_t axes, int32_t state, bool pad) {
    JoystickDevice device;
    device.name = name;
    device.devicePart = part;
    device.axisCount = axes;
    device.state = state;
    device.gamePad = pad;
    GJoysticks().Add(device);
  }
  // Builds a fresh display on each call, so it picks up the global state of that moment. The
  // member reference is replaced, so a reference returned by an earlier call must not be used
  // after another one. The configure display is made only if there is none yet.
  DisplayConfigureControllers &Controllers() {
    if (!configure) Configure();
    controllers = new DisplayConfigureControllers(configure.GetRef(), &Keys(), true);
    return *controllers;
  }
  // Takes a device index, or -1 for the head tracker, not a list row. As with Controllers, a
  // second call replaces the display returned by the first.
  DisplayCustomizeController &Customize(int32_t device) {
    if (!configure) Configure();
    customize = new DisplayCustomizeController(configure.GetRef(), device, &Keys(), true);
    return *customize;
  }
  // A row counts as greyed when its colour differs from the list's normal text colour, whatever
  // that colour is; the exact disabled colour needs its own check.
  static bool Greyed(const ControlsContainer &display, int idc, int row) {
    return List(display, idc)->GetFtColor(row) != List(display, idc)->GetTextColor();
  }
  // Gives false for an id without a control as well as for a disabled one, because the cast of a
  // null pointer is null.
  static bool Enabled(const ControlsContainer &display, int idc) {
    auto *control = dynamic_cast<Control *>(display.GetCtrl(idc));
    return control && control->IsEnabled();
  }

  Ref<DisplayConfigureControllers> controllers;
  Ref<DisplayCustomizeController> customize;
};

TEST_F(ControllerConfigTest, TheListsFollowTheDevicesAndTheGamePadFlag) {
  DisplayConfigureControllers &display = Controllers();
  EXPECT_EQ(Rows(display, 104), std::vector<std::string>{"Pad"});
  EXPECT_EQ(Rows(display, 103), (std::vector<std::string>{"Stick", "Wheel", "STR_TRACK_IR"}));
  // The row codes are device indices, not row numbers: Stick in row 0 has code 1 because Pad,
  // index 0, is missing from this list. The head tracker comes last with -1.
  EXPECT_EQ(RowCodes(display, 103), (std::vector<int32_t>{1, 2, -1}));
  EXPECT_FALSE(Greyed(display, 103, 0));
  EXPECT_TRUE(Greyed(display, 103, 1));
  EXPECT_EQ(List(display, 103)->GetFtColor(1), PackedColor(Color(0.5f, 0, 0, 1))) << "disabledCtrlColor";
  EXPECT_EQ(List(display, 103)->GetSelColor(1), PackedColor(Color(0.5f, 0, 0, 1)));
  EXPECT_FALSE(Greyed(display, 103, 2));
  EXPECT_FALSE(Greyed(display, 104, 0));
  EXPECT_EQ(List(display, 103)->GetCurSel(), 0);
  EXPECT_EQ(Text(display, 102), "STR_DISABLE_CONTROLLER") << "row 0 selected with the event";

  // With the flag set, Pad stays in its own list but greyed, and also enters the device list at
  // the front, since rows follow the device indices. That moves the head tracker from row 2 to row
  // 3.
  GGamePad().SetTreatAsJoysticks(true);
  GHeadTracker().SetEnabled(false);
  DisplayConfigureControllers &asJoysticks = Controllers();
  EXPECT_EQ(Rows(asJoysticks, 104), std::vector<std::string>{"Pad"});
  EXPECT_TRUE(Greyed(asJoysticks, 104, 0));
  EXPECT_EQ(Rows(asJoysticks, 103), (std::vector<std::string>{"Pad", "Stick", "Wheel", "STR_TRACK_IR"}));
  EXPECT_TRUE(Greyed(asJoysticks, 103, 3)) << "a disabled head tracker";

  // An absent head tracker loses its row altogether, unlike a disabled one, which keeps a greyed
  // row.
  GHeadTracker().SetPresent(false);
  EXPECT_EQ(Rows(Controllers(), 103), (std::vector<std::string>{"Pad", "Stick", "Wheel"}));
}

TEST_F(ControllerConfigTest, TheToggleButtonSwitchesTheSelectedDevice) {
  // Gets index 3 and a state that is neither StateOn nor StateOff. It lands in row 2, before the
  // head tracker, which moves to row 3.
  AddDevice("Odd", 0x400, 1, 1, false);
  DisplayConfigureControllers &display = Controllers();
  CListBoxContainer *devices = List(display, 103), *pads = List(display, 104);
  // The second argument of SetCurSel sends the selection event, which the display needs to update
  // its button text; button 102 then acts on the selected row.
  auto toggle = [&](int row) {
    devices->SetCurSel(row, true);
    display.OnButtonClicked(102);
  };
  toggle(0);
  EXPECT_TRUE(GJoysticks().IsSwitchedOff(0x100));
  EXPECT_TRUE(Greyed(display, 103, 0));
  EXPECT_EQ(Text(display, 102), "STR_ENABLE_CONTROLLER");
  toggle(1);
  EXPECT_FALSE(GJoysticks().IsSwitchedOff(0x200));
  EXPECT_FALSE(Greyed(display, 103, 1));
  EXPECT_EQ(Text(display, 102), "STR_DISABLE_CONTROLLER");
  toggle(2);
  // Row 2 maps to index 3 here, because the pad at index 0 has no row.
  EXPECT_EQ(GJoysticks().Get(3).state, 1) << "a state of neither 0 nor 2 stays";
  toggle(3);
  EXPECT_FALSE(GHeadTracker().IsEnabled());
  EXPECT_TRUE(Greyed(display, 103, 3));
  EXPECT_EQ(Text(display, 102), "STR_ENABLE_CONTROLLER");
  // A negative exit code means the display is still open: toggling must not close it.
  EXPECT_LT(display.GetExitCode(), 0);

  pads->SetCurSel(0, true);
  EXPECT_EQ(devices->GetCurSel(), -1) << "selecting a pad clears the device list's selection";
  // With a pad selected, the same button flips the treat-as-joysticks flag instead of a device
  // state. While the flag is on, the pad is greyed and cannot be customised, so button 101 is
  // disabled.
  display.OnButtonClicked(102);
  EXPECT_TRUE(GGamePad().GetTreatAsJoysticks());
  EXPECT_TRUE(Greyed(display, 104, 0));
  EXPECT_EQ(Rows(display, 103).front(), "Pad") << "the device list is filled again";
  EXPECT_EQ(Text(display, 102), "STR_ENABLE_CONTROLLER");
  EXPECT_FALSE(Enabled(display, 101));
  // No new selection is made before this press, so it also shows that the pad stays selected when
  // the device list is filled again.
  display.OnButtonClicked(102);
  EXPECT_FALSE(GGamePad().GetTreatAsJoysticks());
  EXPECT_TRUE(Enabled(display, 101));
  devices->SetCurSel(0, true);
  EXPECT_EQ(pads->GetCurSel(), -1);
}

TEST_F(ControllerConfigTest, CustomiseOpensTheDeviceOrTheControllerProfile) {
  DisplayConfigureControllers &display = Controllers();
  // Row 0 is already selected by the constructor, so the button works without a selection here and
  // opens index 1, Stick.
  display.OnButtonClicked(101);
  auto *device = dynamic_cast<DisplayCustomizeController *>(display.GetChild());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetDevice(), 1);
  // Ends the first child with the Cancel code, so that the next click opens a new one and the cast
  // below cannot find the old display.
  display.OnChildDestroyed(149, 2);
  List(display, 104)->SetCurSel(0, true);
  display.OnButtonClicked(101);
  EXPECT_NE(dynamic_cast<DisplayProfileController *>(display.GetChild()), nullptr);

  // The key configuration opens this display and saves the joysticks when
  // it closes.
  configure->OnButtonClicked(106);
  EXPECT_NE(dynamic_cast<DisplayConfigureControllers *>(configure->GetChild()), nullptr);
}

TEST_F(ControllerConfigTest, CustomisingAJoystickShowsOneSliderPerAxis) {
  // Gives axis Y a value other than the neutral 1, so its thumb must start at -log10(2) = -0.30103
  // while the other two start at 0.
  GJoysticks().Get(1).sensitivity[1] = 2;
  DisplayCustomizeController &display = Customize(1);
  EXPECT_EQ(Text(display, 104), "STR_CUSTOMIZE_CONTROLLER_TITLE") << "the format has no %s to fill";
  auto *group = dynamic_cast<CControlsGroup *>(display.GetCtrl(101));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->ChildCount(), 6);
  ASSERT_EQ(display.GetSliderCount(), 3);
  const char *names[] = {"STR_INPUT_DEVICE_STICK_AXIS_X", "STR_INPUT_DEVICE_STICK_AXIS_Y",
                         "STR_INPUT_DEVICE_STICK_AXIS_Z"};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    // Children come in pairs, title then slider: axis 2 has its title at child 4 and its slider at
    // child 5, with slider id 122.
    Control *title = group->GetChild(2 * axis), *slider = group->GetChild(2 * axis + 1);
    EXPECT_EQ(Str(GetTextContainer(title)->GetText()), names[axis]);
    EXPECT_EQ(slider->GetIDC(), 120 + axis);
    EXPECT_EQ(slider, display.GetSlider(axis));
    const float y = 0.02f + 0.05f * float(axis);  // the title's 0.04 plus vspacing 0.01
    EXPECT_NEAR(title->GetPosition().y, y, 1e-6f);
    EXPECT_NEAR(slider->GetPosition().y, y + 0.005f, 1e-6f);
    CSliderContainer *container = GetSliderContainer(slider);
    EXPECT_FLOAT_EQ(container->GetMinimum(), -1);
    EXPECT_FLOAT_EQ(container->GetMaximum(), 1);
    // The range from -1 to 1 is 2 wide, so a line step is a hundredth of it and a page step a
    // tenth.
    EXPECT_FLOAT_EQ(container->GetLineStep(), 0.02f);
    EXPECT_FLOAT_EQ(container->GetPageStep(), 0.2f);
    EXPECT_NEAR(container->GetThumbPos(), axis == 1 ? -0.30103f : 0.0f, 1e-5f);
  }

  // The string table is loaded only now, because the check above needs the bare key as its title.
  // The title is formatted when a display is built, hence a new display for each check.
  Strings("STR_CUSTOMIZE_CONTROLLER_TITLE,Customise %s\n");
  EXPECT_EQ(Text(Customize(1), 104), "Customise Stick");
  EXPECT_EQ(Text(Customize(-1), 104), "Customise STR_TRACK_IR");
}

TEST_F(ControllerConfigTest, SliderPositionsAndSensitivitiesConvertBothWays) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The scale is logarithmic and inverted: sensitivity = 10^-slider, so 0.5 gives 0.316 and the
  // far ends give 0.1 and 10. A slider value of 2 is clamped to 1 first, and NaN falls back to the
  // neutral 1.
  const std::pair<float, float> toSensitivity[] = {{0, 1},           {1, 0.1f}, {-1, 10},
                                                   {0.5f, 0.31622777f}, {2, 0.1f}, {nan, 1}};
  for (auto [slider, sensitivity] : toSensitivity)
    EXPECT_NEAR(SliderToSensitivity(slider), sensitivity, 1e-6f * sensitivity) << slider;
  // The inverse is -log10, clamped to the slider's range: 0.05 would give 1.301 and becomes 1, and
  // 20 becomes -1. Zero has no finite logarithm and also ends at 1; NaN gives the middle, 0.
  const std::pair<float, float> toSlider[] = {{2, -0.30103f}, {0.05f, 1}, {0, 1}, {20, -1}, {nan, 0}};
  for (auto [sensitivity, slider] : toSlider)
    EXPECT_NEAR(SensitivityToSlider(sensitivity), slider, 1e-6f) << sensitivity;
}

TEST_F(ControllerConfigTest, OkHandsTheSixteenSensitivitiesToTheJoysticks) {
  DisplayCustomizeController &display = Customize(1);
  const float positions[] = {0.5f, 0, -1};
  for (int axis = 0; axis < 3; ++axis) GetSliderContainer(display.GetSlider(axis))->SetThumbPos(positions[axis]);
  display.OnButtonClicked(2);
  // A null pointer means nothing has been stored for this device part yet, which is stricter than
  // finding neutral values.
  EXPECT_EQ(GJoysticks().GetSensitivity(0x100), nullptr) << "Cancel changes nothing";

  DisplayCustomizeController &ok = Customize(1);
  for (int axis = 0; axis < 3; ++axis) GetSliderContainer(ok.GetSlider(axis))->SetThumbPos(positions[axis]);
  ok.OnButtonClicked(1);
  const float *values = GJoysticks().GetSensitivity(0x100);
  ASSERT_NE(values, nullptr);
  // The 16 entries are two equal halves of 8. The three axes fill entries 0 to 2 and again 8 to
  // 10; axes the stick lacks get 1.
  const float expected[16] = {0.31622777f, 1, 10, 1, 1, 1, 1, 1, 0.31622777f, 1, 10, 1, 1, 1, 1, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(values[i], expected[i], 1e-6f * expected[i]) << i;
  EXPECT_EQ(ok.GetExitCode(), 1);

  // A joystick reporting more axes than 8 writes only the 16 entries.
  GJoysticks().Get(1).axisCount = 10;
  DisplayCustomizeController &many = Customize(1);
  EXPECT_EQ(many.GetSliderCount(), 10);
  // Axis 9 has a slider but no stored value of its own, so it reads as the neutral 1 rather than
  // as an entry of the second half.
  EXPECT_FLOAT_EQ(GetAxisSensitivity(1, 9), 1);
  many.OnButtonClicked(1);
  EXPECT_EQ(many.GetExitCode(), 1);
}

TEST_F(ControllerConfigTest, ClearAndResetActOnOk) {
  Input &input = GInput();
  // Default codes carry device 0 in the second byte. Resetting device 1 puts its index there, so
  // 0x20003 becomes 0x20103 and 0x30001 becomes 0x30101. The 0x8 family belongs to the head
  // tracker and is left out of a joystick reset.
  input.SetDefaultKeys(ActionA, Codes({KeyX, 0x20003, 0x30001, 0x80002}));
  input.joystickSensitivity[0] = 10;
  // Called before the bindings are set: Customize makes a configure display only when none exists,
  // so the ones below reuse this one and its keys.
  Configure();
  Keys().SetKeys(ActionA, Codes({KeyX, 0x20105, 0x20205}));
  Keys().SetKeys(ActionB, Codes({0x30109, 0x40103, KeyY}));

  DisplayCustomizeController &clear = Customize(1);
  // The click only records the pending action and disables its own button; the bindings change on
  // OK.
  clear.OnButtonClicked(102);
  EXPECT_EQ(clear.GetPendingAction(), DisplayCustomizeController::PendingClear);
  EXPECT_FALSE(Enabled(clear, 102));
  EXPECT_TRUE(Enabled(clear, 103));
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), (std::vector<int32_t>{KeyX, 0x20105, 0x20205})) << "nothing before OK";
  clear.OnButtonClicked(1);
  // Only codes with device 1 in the second byte go, in all three families used here: 0x20105,
  // 0x30109 and 0x40103. The keyboard key and 0x20205 of device 2 stay.
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), (std::vector<int32_t>{KeyX, 0x20205}));
  EXPECT_EQ(Vec(Keys().GetKeys(ActionB)), std::vector<int32_t>{KeyY});

  DisplayCustomizeController &reset = Customize(1);
  reset.OnButtonClicked(103);
  EXPECT_TRUE(Enabled(reset, 102));
  EXPECT_FALSE(Enabled(reset, 103));
  // The default sensitivity 10 set above corresponds to slider -1. Unlike the bindings, the
  // sliders show the reset at once, before OK.
  EXPECT_NEAR(GetSliderContainer(reset.GetSlider(0))->GetThumbPos(), -1, 1e-6f) << "from joystickSensitivity";
  reset.OnSliderPosChanged(reset.GetSlider(1), 0.3f);
  EXPECT_TRUE(Enabled(reset, 103)) << "a slider move enables reset again";
  reset.OnButtonClicked(103);
  reset.OnButtonClicked(1);
  // The defaults are appended after the bindings that stayed. ActionB has no defaults in this
  // test, so the reset adds nothing to it.
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), (std::vector<int32_t>{KeyX, 0x20205, 0x20103, 0x30101}));
  EXPECT_EQ(Vec(Keys().GetKeys(ActionB)), std::vector<int32_t>{KeyY});

  // The head tracker: no sliders, no sensitivities, its own family.
  Keys().SetKeys(ActionA, Codes({KeyX, 0x80005, 0x20205}));
  // Copied by value so that a write in place would be noticed. There is an array to copy because
  // the earlier OKs on device 1 stored one.
  const std::vector<float> stored(GJoysticks().GetSensitivity(0x100), GJoysticks().GetSensitivity(0x100) + 16);
  DisplayCustomizeController &tracker = Customize(-1);
  EXPECT_EQ(dynamic_cast<CControlsGroup *>(tracker.GetCtrl(101))->ChildCount(), 0);
  tracker.OnButtonClicked(102);
  tracker.OnButtonClicked(1);
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), (std::vector<int32_t>{KeyX, 0x20205}));
  EXPECT_EQ(std::vector<float>(GJoysticks().GetSensitivity(0x100), GJoysticks().GetSensitivity(0x100) + 16), stored);
  // Index -1 must not end up as some real device: the pad, first in the list, still has nothing
  // stored.
  EXPECT_EQ(GJoysticks().GetSensitivity(0x300), nullptr);
  DisplayCustomizeController &trackerReset = Customize(-1);
  trackerReset.OnButtonClicked(103);
  trackerReset.OnButtonClicked(1);
  // The reset mirrors the joystick case: only the default of the 0x8 family, 0x80002, is added,
  // and it is added unchanged, as the tracker has no index to insert.
  EXPECT_EQ(Vec(Keys().GetKeys(ActionA)), (std::vector<int32_t>{KeyX, 0x20205, 0x80002}));
}

TEST_F(ControllerConfigTest, DeviceNamesAndAxes) {
  // GetAxisName takes the axis first and the device second, while GetAxisSensitivity takes them
  // the other way round. An axis or device out of range gives an empty name.
  EXPECT_EQ(Str(GetAxisName(9, 1)), "");
  EXPECT_EQ(Str(GetAxisName(3, -1)), "STR_INPUT_DEVICE_TRACKIR_3");
  EXPECT_EQ(Str(GetAxisName(2, 1)), "STR_INPUT_DEVICE_STICK_AXIS_Z");
  EXPECT_EQ(Str(GetControllerName(7)), "");
  EXPECT_EQ(Str(GetControllerName(1)), "Stick");
  EXPECT_EQ(Str(GetControllerName(-1)), "STR_TRACK_IR");
  EXPECT_EQ(GetControllerAxisCount(-1), 6);
  EXPECT_EQ(GetControllerAxisCount(1), 3);
  EXPECT_EQ(GetControllerAxisCount(9), 0);
  // Axis 7 is the last with a value of its own. Axis 8, the head tracker and an unknown device all
  // read as the neutral 1.
  GJoysticks().Get(1).sensitivity[7] = 3;
  EXPECT_FLOAT_EQ(GetAxisSensitivity(1, 7), 3);
  EXPECT_FLOAT_EQ(GetAxisSensitivity(1, 8), 1);
  EXPECT_FLOAT_EQ(GetAxisSensitivity(-1, 0), 1);
  EXPECT_FLOAT_EQ(GetAxisSensitivity(9, 0), 1);
}

TEST_F(ControllerConfigTest, TheControllerRemovedBoxes) {
  // With -1 the text names no port; otherwise the port is the index plus one, so 1 reads "port 2".
  Ref<MsgBox> box = CreateControllerRemovedMsgBox(-1);
  EXPECT_EQ(Str(box->text), "Reconnect");
  EXPECT_EQ(box->flags, 0) << "no button";
  EXPECT_EQ(Str(CreateControllerRemovedMsgBox(1)->text), "Reconnect to port 2");
  // Having no button, this box closes itself by polling the pad in OnSimulate: it stays open while
  // value 25 is zero and ends with exit code 1 once it is not.
  box->OnSimulate(nullptr);
  EXPECT_LT(box->GetExitCode(), 0);
  GInput().FeedPadValue(25, 0.5f);
  box->OnSimulate(nullptr);
  EXPECT_EQ(box->GetExitCode(), 1);
  EXPECT_FLOAT_EQ(GInput().GetPadValue(25), 0.5f) << "read without taking it";
  // The pad value lives in the global input and the box did not consume it, so it is put back to
  // zero by hand.
  GInput().FeedPadValue(25, 0);

  Ref<MsgBox> active = CreateActiveControllerRemovedMsgBox();
  EXPECT_EQ(active->GetIDD(), -1);
  EXPECT_EQ(Str(active->text), "STR_ACTIVE_CONTROLLER_REMOVED");
  EXPECT_EQ(active->flags, 1);
  EXPECT_EQ(Text(*active, 1), "STR_DISP_CONTINUE");
  IControl *button = active->GetCtrl(1);
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(button->GetShortcuts().Size(), 1);
  EXPECT_EQ(button->GetShortcuts()[0], 0x50008);
}


TEST_F(ControllerConfigTest, AnAcceptedControllerProfileBecomesTheGlobalSettingsAndIsSaved) {
  // Racing must exist among the resource schemes, because accepting the profile reloads them and
  // an unknown name would fall back to the default.
  UseResources(ControllerResources() +
               "class ControllerSchemes { defaultScheme = \"Basic\"; class Basic {}; class Racing {}; };");
  const std::string stored = "version = 2;\r\nname = \"kept\";\r\n";
  Profile(stored);
  GControllerSettings() = ControllerSettings();
  GInput().controllerScheme = RString();
  DisplayConfigureControllers &display = Controllers();
  // Cancel runs first, while the global settings are still empty, so any leak from the child would
  // show. The accepted run then starts from the same state.
  for (int exitCode : {2, 1}) {
    auto *child = new DisplayProfileController(&display, true, DefaultControllerSettings());
    display.SetChild(child);
    // Refers into the child, which OnChildDestroyed releases, so it must not be used after that
    // call.
    ControllerSettings &chosen = child->GetSettings();
    chosen.scheme = "Racing";
    chosen.axisY.Clear();
    chosen.axisY.Add(VehicleAxisY{RString("Car"), true});
    chosen.axisY.Add(VehicleAxisY{RString("Air"), false});
    chosen.sensitivity = 2;
    chosen.vibrations = false;
    display.OnChildDestroyed(DisplayProfileController::IDD, exitCode);
    EXPECT_EQ(display.GetChild(), nullptr) << "the child is let go in every case";
    if (exitCode != 1) {
      EXPECT_TRUE(GControllerSettings().scheme.IsEmpty());
      EXPECT_TRUE(GInput().controllerScheme.IsEmpty());
      EXPECT_EQ(ProfileText(), stored);
      continue;
    }
    const ControllerSettings &global = GControllerSettings();
    EXPECT_EQ(Str(global.scheme), "Racing");
    ASSERT_EQ(global.axisY.Size(), 2);
    EXPECT_EQ(Str(global.axisY[0].name), "Car");
    EXPECT_TRUE(global.axisY[0].reverted);
    EXPECT_FALSE(global.axisY[1].reverted);
    EXPECT_EQ(global.sensitivity, 2);
    EXPECT_FALSE(global.vibrations);
    EXPECT_EQ(Str(GInput().controllerScheme), "Racing") << "the schemes were reloaded";
    EXPECT_TRUE(lines.Has("log: Applying controller scheme Racing"));
    ParamFile profile;
    ASSERT_TRUE(ParseUserParams(profile)) << ProfileText();
    EXPECT_EQ(Str((profile >> "controller")->GetValue()), "Racing");
    // The sensitivity is saved under its name, not as the number 2.
    EXPECT_EQ(Str((profile >> "sensitivity")->GetValue()), Str(FindSensitivityName(2)));
    EXPECT_EQ((profile >> "vibrations")->GetInt(), 0);
    // Saving merges into the existing profile: an entry unrelated to controllers survives.
    EXPECT_EQ(Str((profile >> "name")->GetValue()), "kept");
    // Each vehicle axis is saved as a two-element array under its own name: an empty string, then
    // the reverted flag as 1 or 0.
    const ParamEntryPtr car = profile >> "ControllerSchemes" >> "Car";
    ASSERT_EQ(car->GetSize(), 2);
    EXPECT_STREQ((*car)[0].GetValueRaw().Data(), "");
    EXPECT_EQ((*car)[1].GetInt(), 1);
    EXPECT_EQ((*(profile >> "ControllerSchemes" >> "Air"))[1].GetInt(), 0);
  }
  GControllerSettings() = ControllerSettings();
}

TEST_F(ControllerConfigTest, ReloadingTheSchemesReportsAMissingScheme) {
  struct Case {
    const char *schemes, *wanted, *applied, *report;
  };
  // In turn: the wanted scheme exists, even without a default; it is missing and the default takes
  // over; there is a default name but no scheme class; there is no ControllerSchemes at all. A
  // null report means nothing may be reported.
  const Case cases[] = {
      {"class ControllerSchemes { class Basic {}; class Racing {}; };", "Racing", "Racing", nullptr},
      {"class ControllerSchemes { defaultScheme = \"Basic\"; class Basic {}; };", "Gone", "Basic",
       "report: Controller scheme Gone not found"},
      {"class ControllerSchemes { defaultScheme = \"Basic\"; };", "Basic", "",
       "report: No controller scheme found in ControllerSchemes"},
      {"", "Basic", "", "report: No controller scheme found in ControllerSchemes"},
  };
  for (const Case &c : cases) {
    UseResources(c.schemes);
    GControllerSettings().scheme = c.wanted;
    // Cleared for each case, so that a report from the previous one cannot satisfy the check.
    lines.lines.clear();
    GInput().LoadControllerSchemes();
    // The third case also shows that an old name does not linger: the second leaves "Basic"
    // applied, and the reload must empty it.
    EXPECT_EQ(Str(GInput().controllerScheme), c.applied) << c.schemes;
    if (c.report) EXPECT_TRUE(lines.Has(c.report)) << testing::PrintToString(lines.lines);
    else EXPECT_FALSE(lines.Has("report: ")) << testing::PrintToString(lines.lines);
  }
  // Both objects are global, so they are emptied again for the tests that follow.
  GControllerSettings() = ControllerSettings();
  GInput().controllerScheme = RString();
}

} // namespace

} // namespace keyconfigtest

// Display names and pictures of input codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "El/HierWalker/hierWalker.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/Ui/keyNames.hpp"
#include "tests/lib/Engine/textFakes.hpp"

namespace keynamestest {

// Fixture that gives each test a known English string table and an empty config, both
// process-wide. TearDown restores the previous language and clears the table and the config.
// Joysticks, the head tracker and action keys are global too but are not reset here, so a test
// that changes them undoes it itself.
class KeyNamesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { texttest::EnsureTextTypes(); }
  void SetUp() override {
    _language = GLanguage;
    // Set before the table is loaded, and equal to the column heading in the table's first row.
    GLanguage = "English";
    const std::string csv = "LANGUAGE,English\n"
                            "STR_DIK_X,X\nSTR_DIK_LCONTROL,Left Ctrl\nSTR_DIK_ESCAPE,Esc\nSTR_DIK_MEDIASELECT,Media\n"
                            "STR_KEYBOARD_FORMAT_DOUBLE_TAP,2x %s (100%%)\n"
                            "STR_INPUT_DEVICE_MOUSE_0,Left button\nSTR_INPUT_DEVICE_MOUSE_1,Right button\n"
                            "STR_MOUSE_FORMAT_HOLD,%s (hold)\nSTR_MOUSE_FORMAT_DOUBLE_CLICK,%s twice %s %d\n"
                            "STR_INPUT_DEVICE_STICK_3,Button 4\nSTR_INPUT_DEVICE_STICK_ROT_Y_NEG,Rotate Y-\n"
                            "STR_INPUT_DEVICE_POV_SW,Hat SW\nSTR_INPUT_DEVICE_TRACKIR_11,Tracker 11\n"
                            "STR_INPUT_DEVICE_MOUSE_WHEEL_DOWN,Wheel down\n"
                            "STR_INPUT_DEVICE_STICK_5,Button 6\nSTR_INPUT_DEVICE_STICK_AXIS_Y_NEG,Y-\n"
                            "STR_INPUT_DEVICE_POV_SE,Hat SE\nSTR_INPUT_DEVICE_TRACKIR_7,Tracker 7\n"
                            "STR_INPUT_DEVICE_MOUSE_WHEEL_UP,Wheel up\nSTR_INPUT_DEVICE_MOUSE_2,Middle button\n";
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    Pars().Clear();
  }
  void TearDown() override {
    ClearStringtables();
    GLanguage = _language;
    Pars().Clear();
  }
  RString _language;
};

TEST_F(KeyNamesTest, CodesAreNamedByFamily) {
  struct Case {
    int32_t code;
    const char *name;
  };
  // A code is a sum of parts: a low byte for the key or button, a device part such as 0x10000 or
  // 0x20000, and a modifier key in the top byte. 0x1D000000 + 0x2D is key 0x2D with key 0x1D held.
  // Adding 0x100 means a double tap for keys and a double click for the mouse, but selects the
  // joystick in stick codes.
  const Case cases[] = {
      {0x2D, "X"},
      {0x01, "Esc"},
      {0xED, "Media"},
      {0x54, ""},  // a scan code without a constant
      {256 + 0x2D, "2x X (100%)"},
      {0x1D000000 + 0x2D, "Left Ctrl+X"},
      {0x1D110000 + 0, "Left Ctrl+Left button"},  // a mouse button in a combination
      {0x10000, "Left button"},
      {0x10001, "Right button (hold)"},
      {0x10081, "Right button"},
      // Only the first "%s" of a localized format is filled; other
      // conversions stay as text.
      {0x10100, "Left button twice %s %d"},
      {0x20000 + 0x100 + 3, "Button 4"},  // joystick 1 is not attached
      {0x30000 + 12, "Rotate Y-"},
      {0x40000 + 5, "Hat SW"},
      {0x80000 + 11, "Tracker 11"},
      {0x100000 + 5, "Wheel down"},
      {0x50000 + 0, "XBox A"},
      {0x50000 + 23, "XBox Right Thumb Y Down"},
      {0x50000 + 24, ""},
      {0x20000 + 32, ""},
      {0x7FFFF, ""},
      {0xF0, ""},
      {0x50000 + 24, ""},
      {0x10102, "Middle button twice %s %d"},
      {0x30009, "Y-"},
      {0x40003, "Hat SE"},
      {0x80007, "Tracker 7"},
      {0x100004, "Wheel up"},
      {0x20105, "Button 6"},  // no joystick 1
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(FormatKeyName(c.code).Data(), c.name);
  }
}

// Names of up to 16 characters come back unchanged, punctuation included. Longer ones lose their
// punctuation and keep whole words while the result stays under 16: "Trackman Extreme" would be
// exactly 16, so just "Trackman" remains. A first word that is too long by itself is cut at 16
// characters.
TEST_F(KeyNamesTest, LongDeviceNamesKeepWholeWords) {
  EXPECT_STREQ(ShortenDeviceName("Short Stick").Data(), "Short Stick");
  EXPECT_STREQ(ShortenDeviceName("Sixteen chars ok").Data(), "Sixteen chars ok");
  EXPECT_STREQ(ShortenDeviceName("Great (USB) Flight Stick Deluxe").Data(), "Great USB");
  EXPECT_STREQ(ShortenDeviceName("Abcdefghijklmnopqrstuvwxyz").Data(), "Abcdefghijklmnop");
  EXPECT_STREQ(ShortenDeviceName("Gamepad").Data(), "Gamepad");
  EXPECT_STREQ(ShortenDeviceName("Pad-1 (USB) v2.0").Data(), "Pad-1 (USB) v2.0") << "16 characters";
  EXPECT_STREQ(ShortenDeviceName("Vendor-X52 Flight Control").Data(), "VendorX52");
  EXPECT_STREQ(ShortenDeviceName("Trackman Extreme 3D Pro").Data(), "Trackman");
}

TEST_F(KeyNamesTest, JoystickCodesStartWithTheShortenedDeviceName) {
  JoystickDevice stick;
  stick.name = "Vendor-X52 Flight Control";
  // This part matches the 0x100 in 0x20105. 0x20205 asks for part 0x200, which has no device, so
  // its name gets no prefix.
  stick.devicePart = 0x100;
  GJoysticks().Add(stick);
  EXPECT_STREQ(FormatKeyName(0x20105).Data(), "VendorX52 Button 6");
  EXPECT_STREQ(FormatKeyName(0x20205).Data(), "Button 6") << "joystick 2 is missing";
  EXPECT_FALSE(IsKeyUnavailable(0x20105));
  GJoysticks().SetSwitchedOff(0x100, true);
  EXPECT_TRUE(IsKeyUnavailable(0x20105)) << "switched off";
  EXPECT_TRUE(IsKeyUnavailable(0x30209));
  GJoysticks().Clear();

  GHeadTracker().SetPresent(true);
  EXPECT_TRUE(IsKeyUnavailable(0x80003)) << "present but not enabled";
  GHeadTracker().SetEnabled(true);
  EXPECT_FALSE(IsKeyUnavailable(0x80003));
  // The tracker is global and the fixture does not reset it, so both flags go back to off here.
  GHeadTracker().SetPresent(false);
  GHeadTracker().SetEnabled(false);
}

// Codes overlap when they are equal or when one is exactly the modifier of the other. Sharing the
// main key or the modifier is not enough.
TEST_F(KeyNamesTest, OverlapIsTheModifierKeyOnly) {
  const int32_t ctrlX = 0x1D000000 + 0x2D;
  EXPECT_TRUE(KeysOverlap(0x2D, 0x2D));
  EXPECT_TRUE(KeysOverlap(ctrlX, 0x1D));
  EXPECT_TRUE(KeysOverlap(0x1D, ctrlX));
  EXPECT_FALSE(KeysOverlap(ctrlX, 0x2D));
  EXPECT_FALSE(KeysOverlap(ctrlX, 0x2A000000 + 0x2D));
  EXPECT_FALSE(KeysOverlap(ctrlX, 0x1D000000 + 0x15));
  // 0xB8000000 exceeds the positive range of int32_t, so this code is negative. The modifier must
  // be read without its sign: a plain signed shift would give 0xFFFFFFB8, which is not 0xB8.
  EXPECT_TRUE(KeysOverlap(int32_t(0xB8000000u) + 0x2D, 0xB8));  // right Alt as the modifier
}

TEST_F(KeyNamesTest, DevicesThatAreMissingAreUnavailable) {
  EXPECT_TRUE(IsKeyUnavailable(0x20000 + 3));
  EXPECT_TRUE(IsKeyUnavailable(0x40100));
  EXPECT_TRUE(IsKeyUnavailable(0x80000 + 2));
  EXPECT_FALSE(IsKeyUnavailable(0x2D));
  EXPECT_FALSE(IsKeyUnavailable(0x10000));
  EXPECT_FALSE(IsKeyUnavailable(0x50000));
}

TEST_F(KeyNamesTest, KeyImagesUseTheRegisteredPictureElseTheQuotedName) {
  // The id is decimal: 327680 is 0x50000, the code looked up below.
  const char *text = "class RscButtonImages { class Pad { id = 327680; image = \"pad_a.paa\"; size = 1.5; }; };";
  ASSERT_EQ(Pars().ParseText(text, std::strlen(text)), LSOK);

  EXPECT_EQ(FindButtonImage(0x50000).code, 0x50000);
  EXPECT_FLOAT_EQ(FindButtonImage(0x50000).size, 1.5f);
  EXPECT_LT(FindButtonImage(0x2D).code, 0);

  Ref<INode> picture = CreateKeyImageText(nullptr, 0x50000);
  EXPECT_NE(dynamic_cast<TextImage *>(picture.GetRef()), nullptr);

  Ref<INode> named = CreateKeyImageText(nullptr, 0x2D);
  auto *run = dynamic_cast<TextASCII *>(named.GetRef());
  ASSERT_NE(run, nullptr);
  EXPECT_STREQ(run->GetText().Data(), "\"X\"");

  // Two keys are bound to the action, and the text shows the first of them.
  AutoArray<int32_t> keys;
  keys.Add(0x1D000000 + 0x2D);
  keys.Add(0x01);
  GInput().SetActionKeys(49, keys);
  Ref<INode> action = CreateActionKeyImageText(nullptr, 49);
  ASSERT_NE(dynamic_cast<TextASCII *>(action.GetRef()), nullptr);
  EXPECT_STREQ(static_cast<TextASCII *>(action.GetRef())->GetText().Data(), "\"Left Ctrl+X\"");
  GInput().SetActionKeys(49, AutoArray<int32_t>());

  Ref<INode> unbound = CreateActionKeyImageText(nullptr, 49);
  EXPECT_STREQ(static_cast<TextASCII *>(unbound.GetRef())->GetText().Data(), "\"\"");
}

} // namespace keynamestest

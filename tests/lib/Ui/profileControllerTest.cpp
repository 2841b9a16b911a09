// The controller choices screen: the schemes and types listed, scheme
// stepping, the Y axis and force feedback buttons, the sensitivity list,
// the button labels of the help picture and the rebuild for another
// controller type.
#include <gtest/gtest.h>

#include <string>

#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/profileEditor.hpp"
#include "lib/Ui/staticControls.hpp"
#include "tests/lib/Ui/profileEditorFixture.hpp"

namespace profiletest {

namespace {

// Builds two controller types whose layouts share display id 79 and the same controls, except that
// the wheel's has an extra control 230 by which a test can recognise it. imageRight sets the
// gamepad's imageRightA; twoSchemes adds Alt, which repeats Std's bindings under another name.
std::string ControllerConfig(bool imageRight, bool twoSchemes) {
  std::string labels;
  for (int idc = 200; idc <= 222; ++idc) labels += Ctrl(idc, 13);
  const std::string layout = Ctrl(101, 5) + Ctrl(102, 5) + Ctrl(104, 0) + Ctrl(105, 5) + Ctrl(223, 1) +
                             Ctrl(224, 1) + Ctrl(225, 1) + Ctrl(226, 1) + labels;
  // Characters has a stick text but no bindings of its own, so the general ones show through.
  // Ground has its own Fire binding and a Y axis that is reverted by default.
  const std::string vehicles = R"(
    class Vehicles {
      class Characters { name = "On foot"; axisY = 0;
        class Gamepad { textLThumbLR = "<t>Strafe</t>"; class Actions {}; }; };
      class Ground { name = "Vehicles"; axisY = 1;
        class Gamepad { class Actions { Fire[] = {0x5000B}; }; }; };
    };)";
  // The bindings come in several shapes: a class with keys, a nested array that yields both its
  // codes, a flat array that yields its first code, and an action name that is not in the table.
  const std::string general = R"(
    class Gamepad { class Actions {
      class Fire { keys[] = {0x50000}; };
      Gear[] = {{0x50001, 0x50002}};
      Binocular[] = {0x50003, 0x50004};
      PersonView[] = {0x50008};
      NoSuchAction[] = {0x50009};
    }; };)";
  return std::string(cutscenetest::CutsceneConfig) + "class ControllerSchemes { class Std { name = \"Standard\";" +
         general + vehicles + " };" +
         (twoSchemes ? " class Alt { name = \"Alternative\";" + general + vehicles + " };" : std::string()) +
         " defaultScheme = \"Std\"; };\n"
         "class ControllerTypes { class Gamepad { hint = \"Pad\"; resource = \"RscPadLayout\"; imageRightA = " +
         (imageRight ? "1" : "0") +
         "; };\n class Wheel { hint = \"Wheel\"; resource = \"RscWheelLayout\"; }; };\n"
         "class RscButtonImages { class A { id = 0x50000; image = \"a.paa\"; size = 1.5; }; };\n" +
         Resource("RscPadLayout", 79, layout) + Resource("RscWheelLayout", 79, layout + Ctrl(230, 0));
}

// Turns the third person option of difficulty 0 on for the tests, because the PersonView label is
// empty without it, and restores the old value afterwards.
class ControllerScreenTest : public ProfileTest {
protected:
  void SetUp() override {
    ProfileTest::SetUp();
    // Replaces the config that the base SetUp loaded, so it has to come after it.
    Use(false, true);
    GlobalStrings("STR_USRACT_FIRE,Fire\nSTR_USRACT_GEAR,Gear\nSTR_USRACT_BINOCULAR,Binocular\n"
                  "STR_USRACT_PERSON_VIEW,View\nSTR_YAXIS_NORMAL,Normal\nSTR_YAXIS_REVERTED,Reverted\n"
                  "STR_FOREFDB_ENABLED,Rumble on\nSTR_FOREFDB_DISABLED,Rumble off\n"
                  "STR_CONTROLLER_SENSITIVITY_LOW,Low\nSTR_CONTROLLER_SENSITIVITY_MEDIUM,Medium\n"
                  "STR_CONTROLLER_SENSITIVITY_HIGH,High\n");
    _thirdPerson = Glob().config.diffSettings[0].options[DT3rdPersonView];
    Glob().config.diffSettings[0].options[DT3rdPersonView] = true;
  }
  void TearDown() override {
    Glob().config.diffSettings[0].options[DT3rdPersonView] = _thirdPerson;
    // The screen is released before the base TearDown, while the globals and the config it was
    // built on are still in place.
    screen = Ref<DisplayProfileController>();
    ProfileTest::TearDown();
  }
  void Use(bool imageRight, bool twoSchemes) { UseGlobal(ControllerConfig(imageRight, twoSchemes)); }
  // Assigning to screen lets go of the screen opened before, so a reference from an earlier call
  // must not be used after a new one.
  DisplayProfileController &Open(const char *scheme = "Std") {
    ControllerSettings settings;
    settings.scheme = RString(scheme);
    screen = new DisplayProfileController(nullptr, true, settings);
    return *screen;
  }
  std::string Label(int idc) const { return Text(*screen, idc); }
  void SelectKind(int row) {
    List(*screen, 101)->SetCurSel(row, true);
  }

  Ref<DisplayProfileController> screen;

private:
  bool _thirdPerson = false;
};

TEST_F(ControllerScreenTest, OpeningListsTheSchemesTypesKindsAndSensitivity) {
  // The config has no scheme "Old", so the screen reports it and takes defaultScheme, which is
  // Std.
  DisplayProfileController &display = Open("Old");
  EXPECT_TRUE(clock.Has("Controller scheme Old not found"));
  EXPECT_EQ(Str(display.GetSettings().scheme), "Std");
  EXPECT_EQ(Str(display.GetResourceName()), "RscPadLayout");
  EXPECT_EQ(display.GetIDD(), 79);
  EXPECT_EQ(Rows(display, 102), (std::vector<std::string>{"Pad", "Wheel"}));
  EXPECT_EQ(List(display, 102)->GetCurSel(), 0);
  EXPECT_EQ(Rows(display, 101), (std::vector<std::string>{"On foot", "Vehicles"}));
  EXPECT_EQ(List(display, 101)->GetCurSel(), 0) << "no brain: row 0";
  EXPECT_EQ(Rows(display, 105), (std::vector<std::string>{"Low", "Medium", "High"}));
  // The row is the sensitivity value: the settings start at 1, which is Medium, and choosing row 2
  // below stores 2.
  EXPECT_EQ(List(display, 105)->GetCurSel(), 1);
  EXPECT_EQ(Text(display, 104), "Standard");
  EXPECT_EQ(Text(display, 225), "Normal");
  EXPECT_EQ(Text(display, 226), "Rumble on");
  List(display, 105)->SetCurSel(2, true);
  EXPECT_EQ(display.GetSettings().sensitivity, 2);
}

TEST_F(ControllerScreenTest, TheSchemeButtonsStepAndWrapAndNeedTwoSchemes) {
  DisplayProfileController &display = Open();
  // Two steps forward go from Std to Alt and wrap to Std; one step back from Std, the first
  // scheme, wraps to Alt, the last.
  for (auto [idc, expected] : {std::pair{223, "Alternative"}, {223, "Standard"}, {224, "Alternative"}}) {
    display.OnButtonClicked(idc);
    EXPECT_EQ(Text(display, 104), expected) << idc;
  }
  EXPECT_EQ(Str(display.GetSettings().scheme), "Alt");
  EXPECT_TRUE(dynamic_cast<Control *>(display.GetCtrl(223))->IsEnabled());
  Use(false, false);
  DisplayProfileController &single = Open();
  // The handler is called directly, so the disabled state of the buttons does not stop it; with
  // one scheme it must leave the choice alone by itself.
  single.OnButtonClicked(223);
  single.OnButtonClicked(224);
  EXPECT_EQ(Str(single.GetSettings().scheme), "Std");
  EXPECT_FALSE(dynamic_cast<Control *>(single.GetCtrl(223))->IsEnabled());
  EXPECT_FALSE(dynamic_cast<Control *>(single.GetCtrl(224))->IsEnabled());
}

TEST_F(ControllerScreenTest, TheYAxisAddsOneOverrideAndFlipsItAndFeedbackToggles) {
  DisplayProfileController &display = Open();
  SelectKind(1);
  // Ground has axisY = 1 and the settings hold no override yet, so the text comes from the config.
  EXPECT_EQ(Text(display, 225), "Reverted") << "the kind's default";
  // The first click adds an override holding the opposite of the kind's default, so 1 becomes
  // false.
  display.OnButtonClicked(225);
  EXPECT_EQ(Text(display, 225), "Normal");
  ASSERT_EQ(display.GetSettings().axisY.Size(), 1);
  EXPECT_EQ(Str(display.GetSettings().axisY[0].name), "Ground");
  EXPECT_FALSE(display.GetSettings().axisY[0].reverted);
  // The second click flips the same entry. The override stays in the list even though it now
  // equals the kind's default.
  display.OnButtonClicked(225);
  ASSERT_EQ(display.GetSettings().axisY.Size(), 1);
  EXPECT_TRUE(display.GetSettings().axisY[0].reverted);
  display.OnButtonClicked(226);
  EXPECT_FALSE(display.GetSettings().vibrations);
  EXPECT_EQ(Text(display, 226), "Rumble off");
}

TEST_F(ControllerScreenTest, TheLabelsShowTheBindingsOfTheKind) {
  (void)Open();
  EXPECT_EQ(Label(200), " Fire") << "the picture left of the text";
  EXPECT_EQ(Label(201), "Gear");
  // Gear is bound by a nested array of two codes, so its text appears on two labels, 201 and 203.
  EXPECT_EQ(Label(203), "Gear");
  EXPECT_EQ(Label(202), "Binocular");
  EXPECT_EQ(Label(208), "") << "a flat array gives its first code only";
  EXPECT_EQ(Label(211), "View");
  EXPECT_EQ(Label(210), "") << "an action the table does not know";
  // This text is the textLThumbLR of Characters, not a binding. Ground has none, so the label is
  // empty after the switch.
  EXPECT_EQ(Label(213), "Strafe");
  SelectKind(1);
  EXPECT_EQ(Label(200), "") << "the kind's binding replaces the general one";
  EXPECT_EQ(Label(204), "Fire");
  EXPECT_EQ(Label(213), "");
  // The option takes effect when the labels are filled again, hence the kind is selected anew.
  // PersonView is still bound, but its label is now empty.
  Glob().config.diffSettings[0].options[DT3rdPersonView] = false;
  SelectKind(0);
  EXPECT_EQ(Label(211), "");
  Use(true, true);
  Open();
  EXPECT_EQ(Label(200), "Fire ") << "the picture right of the text";
  auto *label = dynamic_cast<CStructuredText *>(screen->GetCtrl(200));
  ASSERT_NE(label, nullptr);
  EXPECT_NE(label->GetNode(), nullptr);
}

TEST_F(ControllerScreenTest, AnotherTypeRebuildsTheLayoutOnTheNextFrameKeepingTheChoices) {
  DisplayProfileController &display = Open();
  display.OnButtonClicked(223);
  SelectKind(1);
  ASSERT_TRUE(display.FocusCtrl(105));
  List(display, 102)->SetCurSel(1, true);
  // Choosing a type does not change the layout yet. The list that reported the choice belongs to
  // the layout being replaced, which stays until OnSimulate() runs.
  EXPECT_EQ(Str(display.GetResourceName()), "RscPadLayout");
  display.OnSimulate(nullptr);
  EXPECT_EQ(Str(display.GetResourceName()), "RscWheelLayout");
  EXPECT_NE(display.GetCtrl(230), nullptr);
  EXPECT_EQ(Str(display.GetControllerType()), "Wheel");
  EXPECT_EQ(List(display, 102)->GetCurSel(), 1);
  // The controls are new after the rebuild, so the kind, the scheme and the focus had to be
  // carried over from the old layout.
  EXPECT_EQ(List(display, 101)->GetCurSel(), 1);
  EXPECT_EQ(Text(display, 104), "Alternative");
  ASSERT_NE(display.GetFocused(), nullptr);
  EXPECT_EQ(display.GetFocused()->GetIDC(), 105);
}

} // namespace

using ControllerSaveTest = ProfileTest;

TEST_F(ControllerSaveTest, TheSettingsAreWrittenIntoTheProfileAndABrokenProfileStaysAsItIs) {
  // A copy, taken before the reference below changes the global settings; the last line writes it
  // back.
  const ControllerSettings previous = GControllerSettings();
  ControllerSettings &settings = GControllerSettings();
  settings.scheme = "Default";
  settings.sensitivity = 2;
  settings.vibrations = true;
  settings.axisY.Clear();
  settings.axisY.Add(VehicleAxisY{RString("A"), true});
  settings.axisY.Add(VehicleAxisY{RString("B"), false});

  // Old is not in the settings' axis list, so saving must keep it, as it must keep the name.
  Profile("name = \"kept\";\nclass ControllerSchemes { Old[] = {\"\", 1}; };\n");
  SaveControllerSettings();
  ParamFile profile;
  ASSERT_TRUE(ParseUserParams(profile)) << ProfileText();
  EXPECT_EQ(Str((profile >> "controller")->GetValue()), "Default");
  // The sensitivity is stored by name, so value 2 is written as "High"; the vibrations switch is
  // written as 1.
  EXPECT_EQ(Str((profile >> "sensitivity")->GetValue()), "High");
  EXPECT_EQ((profile >> "vibrations")->GetInt(), 1);
  EXPECT_EQ(Str((profile >> "name")->GetValue()), "kept");
  const struct {
    const char *name;
    int flag;
  } arrays[] = {{"A", 1}, {"B", 0}, {"Old", 1}};
  for (const auto &a : arrays) {
    SCOPED_TRACE(a.name);
    ParamEntryPtr entry = profile >> "ControllerSchemes" >> a.name;
    ASSERT_TRUE(entry && entry->IsArray());
    ASSERT_EQ(entry->GetSize(), 2);
    EXPECT_STREQ((*entry)[0].GetValueRaw().Data(), "");
    EXPECT_EQ((*entry)[1].GetInt(), a.flag);
  }

  // Neither brace that opens the class is matched by a closing one, so the text does not parse and
  // saving must not touch the file.
  const std::string broken = "class ControllerSchemes { A[] = {\"\", 0;\n";
  Profile(broken);
  SaveControllerSettings();
  EXPECT_EQ(ProfileText(), broken) << "an unreadable profile is left byte for byte";
  GControllerSettings() = previous;
}

} // namespace profiletest

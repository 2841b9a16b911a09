// The single-player menu and the options hub: the switched-off entries,
// the hub's children with the simulation switch, Cancel through the
// animated menu object, the hub as the world's top display, the credits
// cutscene and what follows its intro.
#include "lib/Ui/optionsMenus.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/cutsceneDisplays.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/optionsGame.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/optionsDisplays.hpp"
#include "lib/World/cameraEffect.hpp"
#include "tests/lib/Ui/cutsceneFixture.hpp"

namespace optionsmenustest {

using cutscenetest::Str;

// The class name carries the idc, so several results can stand side by side in one controls class:
// HubControl(1) + HubControl(2) gives C1 and C2 without a clash.
std::string HubControl(int idc) {
  return "class C" + std::to_string(idc) + " { type = 1; idc = " + std::to_string(idc) +
         "; x = 0.1; y = 0.1; w = 0.2; h = 0.05; sizeEx = 0.03; text = \"\"; };";
}

// An empty controls text still leaves an empty controls class in the display.
std::string HubDisplay(const char *name, int idd, const std::string &controls = "") {
  return std::string("class ") + name + " { idd = " + std::to_string(idd) + "; class controls { " + controls +
         " }; };\n";
}

// The hub gets only control 306. The entries 301, 302, 303 and 307 have no control here, so the
// tests reach them through OnButtonClicked with the bare number. Anim305 stands at the top level,
// outside the hub, so a hub starts without control 305 until a test adds it. The credits text goes
// last, also at the top level, where CfgCredits is expected.
std::string HubConfig(const std::string &credits = "") {
  return cutscenetest::CutsceneConfigWithWorlds("class Intro { cutscenes[] = {\"m01\"}; };") +
         HubDisplay("RscDisplayOptions", 3, HubControl(306)) +
         HubDisplay("RscDisplaySingleplayer", 80, HubControl(1) + HubControl(2) + HubControl(102) +
                                                    HubControl(103) + HubControl(104)) +
         HubDisplay("RscDisplayOptionsVideo", 5) + HubDisplay("RscDisplayOptionsAudio", 6) +
         HubDisplay("RscDisplayConfigure", 4) + HubDisplay("RscDisplayGameOptions", 151) +
         "class Anim305 { idc = 305; type = 83; animSpeed = 1; };\n" + credits;
}

class OptionsMenusTest : public cutscenetest::CutsceneTest {
protected:
  // The quit request is global and would carry over from one test to the next, so it is cleared
  // here and again in TearDown.
  void SetUp() override {
    CutsceneTest::SetUp();
    UseGlobal(HubConfig());
    SetAppQuitRequested(false);
  }
  // The displays are released first, while the configuration and world of the base fixture are
  // still in place.
  void TearDown() override {
    hub = Ref<DisplayOptions>();
    world._mainDisplay = Ref<Display>();
    SetAppQuitRequested(false);
    CutsceneTest::TearDown();
  }
  // Each call replaces the hub held by the fixture, so a reference from an earlier call must not
  // be used after the next one.
  DisplayOptions &Hub(bool simulation, bool credits) {
    hub = new DisplayOptions(nullptr, simulation, credits);
    return *hub;
  }
  // Null means either that the hub has no child or that the child is not a Display.
  Display *Child() const { return dynamic_cast<Display *>(hub->GetChild()); }
  // Looks for the whole text of a call and ignores its position, so it proves that a call was made
  // but not when.
  bool Called(const std::string &call) const {
    for (const std::string &c : log.calls)
      if (c == call) return true;
    return false;
  }

  Ref<DisplayOptions> hub;
};

// One menu serves for all three switched-off entries because none of them may set an exit code.
// Cancel needs a fresh menu, since OK has already left 1 in the first.
TEST_F(OptionsMenusTest, TheSingleplayerMenuOnlyClosesWithOkOrCancel) {
  Ref<DisplaySingleplayer> menu = new DisplaySingleplayer(nullptr);
  for (int idc : {102, 103, 104}) {
    SCOPED_TRACE(idc);
    auto *control = dynamic_cast<Control *>(menu->GetCtrl(idc));
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->IsEnabled());
    menu->OnButtonClicked(idc);
    EXPECT_EQ(menu->GetExitCode(), -1);
    EXPECT_EQ(menu->GetChild(), nullptr);
  }
  menu->OnButtonClicked(1);
  EXPECT_EQ(menu->GetExitCode(), 1);
  menu = new DisplaySingleplayer(nullptr);
  menu->OnButtonClicked(2);
  EXPECT_EQ(menu->GetExitCode(), 2);
}

// Both constructor switches take the same value in a round, so the four entries are each opened
// twice, once with simulation and credits on and once with both off.
TEST_F(OptionsMenusTest, TheHubOpensItsChildrenWithItsSimulationSwitch) {
  struct Case {
    int idc, idd;
  } cases[] = {{301, 5}, {302, 6}, {303, 4}, {307, 151}};
  for (const bool flags : {true, false}) {
    DisplayOptions &options = Hub(flags, flags);
    EXPECT_EQ(options.GetEnableSimulation(), flags);
    auto *credits = dynamic_cast<Control *>(options.GetCtrl(306));
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->IsVisible(), flags) << "the credits are hidden when opened from a pause menu";
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(c.idc) + (flags ? " on" : " off"));
      options.OnButtonClicked(c.idc);
      ASSERT_NE(Child(), nullptr);
      EXPECT_EQ(Child()->GetIDD(), c.idd);
      // A MenuChildDisplay keeps the switch as its own flag, while for other children it shows in
      // their simulation setting, so the type decides which is compared.
      if (auto *least = dynamic_cast<MenuChildDisplay *>(Child())) EXPECT_EQ(least->GetFlag(), flags);
      else EXPECT_EQ(Child()->GetEnableSimulation(), flags);
      if (c.idc == 301) EXPECT_NE(dynamic_cast<DisplayOptionsVideo *>(Child()), nullptr);
      if (c.idc == 302) EXPECT_NE(dynamic_cast<DisplayOptionsAudio *>(Child()), nullptr);
      if (c.idc == 307) EXPECT_NE(dynamic_cast<DisplayGameOptions *>(Child()), nullptr);
      // The child is closed with Cancel before the next entry is clicked. That must empty the
      // child slot and, as checked after the loop, leave the hub itself open with exit code -1.
      options.OnChildDestroyed(c.idd, 2);
      EXPECT_EQ(Child(), nullptr);
    }
    EXPECT_EQ(options.GetExitCode(), -1);
  }
}

// Closing with an animated object takes two steps: the click only starts the animation, and the
// exit code follows when control 305 reports that it has closed. Without such an object the click
// sets the code directly.
TEST_F(OptionsMenusTest, CancelWaitsForTheAnimatedMenuObjectToClose) {
  DisplayOptions &plain = Hub(true, true);
  plain.OnButtonClicked(2);
  EXPECT_EQ(plain.GetExitCode(), 2) << "without control 305 at once";

  DisplayOptions &options = Hub(true, true);
  ParamEntryPtr cls = Pars().FindEntry("Anim305");
  ASSERT_TRUE(cls);
  Ref<ControlObjectContainerAnim> animation = new ControlObjectContainerAnim(&options, 305, *cls);
  options.AddObject(animation);
  options.OnButtonClicked(2);
  EXPECT_TRUE(animation->IsClosing());
  EXPECT_EQ(options.GetExitCode(), -1);
  options.OnCtrlClosed(999);
  EXPECT_EQ(options.GetExitCode(), -1) << "another control's closing";
  options.OnCtrlClosed(305);
  EXPECT_EQ(options.GetExitCode(), 2);
}

// The local references keep both hubs alive when the world lets go of its own, so the test can
// compare pointers and call the hub safely in terms of lifetime.
TEST_F(OptionsMenusTest, TheParentlessHubIsDeletedByTheWorldWhenItIsTheTopDisplay) {
  Ref<Display> options(CreateOptionsHub(false));
  ASSERT_NE(dynamic_cast<DisplayOptions *>(options.GetRef()), nullptr);
  EXPECT_FALSE(options->GetEnableSimulation());
  EXPECT_FALSE(dynamic_cast<Control *>(options->GetCtrl(306))->IsVisible());

  // Not the world's display: the world keeps what it has.
  Ref<Display> other = new DisplayOptions(nullptr, false, false);
  world._mainDisplay = other;
  options->OnRootClosed(2);
  EXPECT_EQ(world._mainDisplay.GetRef(), other.GetRef());

  world._mainDisplay = options;
  // With the hub as the main display, exit code 106 has two effects: the world drops the hub and
  // the program is asked to quit.
  options->OnRootClosed(106);
  EXPECT_EQ(world._mainDisplay.GetRef(), nullptr);
  EXPECT_TRUE(IsAppQuitRequested());
}

// The part before the first dot is the mission and the rest is the world, so "a.b.c" plays mission
// a in world b.c. A name without a dot is reported, but an empty one is passed over silently.
TEST_F(OptionsMenusTest, TheCreditsCutsceneIsSplitAtTheFirstDot) {
  // The fixture's session keeps every mission in "missions\".
  Write("missions/credits.Intro/mission.zxm", cutscenetest::IntroFile);
  Write("missions/a.b.c/mission.zxm", cutscenetest::IntroFile);
  // The name is 300 characters long and does contain a dot, so its refusal comes from the length
  // and not from a failed split.
  const std::string longName = std::string(296, 'x') + ".abc";
  struct Case {
    std::string cutscene;
    const char *mission; // null: nothing is played
    const char *report;  // null: nothing reported
  } cases[] = {{"credits.Intro", "SetMission(Intro,credits,anims\\,,,reset)", nullptr},
               {"a.b.c", "SetMission(b.c,a,anims\\,,,reset)", nullptr},
               {"nodot", nullptr, "Wrong credits cutscene: nodot"},
               {"", nullptr, nullptr},
               {longName, nullptr, "Wrong credits cutscene: "}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cutscene.substr(0, 20));
    // The configuration is replaced before the hub is made, and both logs are emptied after that,
    // so what they hold comes from the click alone.
    UseGlobal(HubConfig("class CfgCredits { cutscene = \"" + c.cutscene + "\"; };"));
    DisplayOptions &options = Hub(true, true);
    log.calls.clear();
    lines.lines.clear();
    options.OnButtonClicked(306);
    if (c.mission) {
      EXPECT_TRUE(Called(c.mission)) << testing::PrintToString(log.calls);
      EXPECT_TRUE(Called("SetCampaign(game,,keep)")) << testing::PrintToString(log.calls);
      auto *intro = dynamic_cast<DisplayIntro *>(Child());
      EXPECT_NE(intro, nullptr);
    } else {
      EXPECT_TRUE(log.calls.empty()) << testing::PrintToString(log.calls);
      EXPECT_EQ(Child(), nullptr);
    }
    if (c.report) {
      EXPECT_TRUE(lines.Has(c.report)) << testing::PrintToString(lines.lines);
    } else {
      EXPECT_FALSE(lines.Has("Wrong credits cutscene")) << testing::PrintToString(lines.lines);
    }
  }
}

// The mission is set by hand to m01, the one cutscene the configuration lists for Intro, and an
// intro display is attached as if the credits had just played.
TEST_F(OptionsMenusTest, TheCreditsIntroClosingStartsTheBackgroundCutscene) {
  Write("missions/m01.Intro/initintro.zxf", "1");
  SetMission("Intro", "m01", "missions\\", RString(), RString(), false);
  DisplayOptions &options = Hub(true, true);
  options.SetChild(new DisplayIntro(true));
  // Any display will do as the open user dialog; the test only looks at whether the world lets go
  // of it.
  world._map = new DisplayOptions(nullptr, false, false);
  // The flag starts at the opposite of the expected value, so the later check can only pass if
  // closing the intro sets it.
  SetCinemaBorderFlag(false);
  world.calls.clear();
  options.OnChildDestroyed(DisplayOptions::IDDIntro, 2);
  EXPECT_EQ(Child(), nullptr);
  EXPECT_EQ(world._map.GetRef(), nullptr) << "the user dialogs are closed";
  EXPECT_TRUE(GetCinemaBorderFlag());
  const std::vector<std::string> cutscene = {"end of scene", "loading 2", "landscape Intro", "addons", "weather",
                                             "mission 2"};
  // Comparing the whole list fixes the order of the steps as well and lets no extra call through.
  EXPECT_EQ(world.calls, cutscene);

  // Another child's closing only releases it.
  options.SetChild(new DisplayOptions(nullptr, false, false));
  // The flag and the log are reset because the intro's closing has just changed both, and here
  // neither may change.
  SetCinemaBorderFlag(false);
  world.calls.clear();
  options.OnChildDestroyed(3, 2);
  EXPECT_EQ(Child(), nullptr);
  EXPECT_FALSE(GetCinemaBorderFlag());
  EXPECT_TRUE(world.calls.empty());
}

} // namespace optionsmenustest

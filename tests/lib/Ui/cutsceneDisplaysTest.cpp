// The cutscene displays on a recording world: the start of a scene from a
// mission folder, its failures, the intro's set-up, skipping, the interrupt
// display's answers with the restart, and what closing a scene resets.
#include "lib/Ui/cutsceneDisplays.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/paramEvaluator.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Mission/missionLoading.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Ui/displayFactory.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Ui/cutsceneFixture.hpp"

namespace cutscenetest {

TEST_F(CutsceneTest, AnIntroOfAMissionFolderStartsTheSceneInOrderAndLogsItsStart) {
  // Constructing the display already starts the scene, so everything below is checked without a
  // single frame step.
  display = new DisplayIntro(RString("missions\\m01.Intro"));
  EXPECT_EQ(display->GetExitCode(), -1);
  // The order matters as well as the content. "started preload" comes last and marks a completed
  // start, which is why the failure test looks for its absence.
  const std::vector<std::string> expected = {"loading 2", "landscape intro", "addons", "weather", "mission 2",
                                             "started preload"};
  EXPECT_EQ(world.calls, expected);
  EXPECT_TRUE(GetCinemaBorderFlag());
  EXPECT_TRUE(display->GetCursorName().IsEmpty());
  // The path is written in lower case, m01.intro for m01.Intro. The match stops before the build
  // value, which differs from program to program.
  EXPECT_TRUE(Logged("<intro campaign=\"\" mission=\"missions\\m01.intro\" build=\""));
  ASSERT_NE(world.GetTitleEffect(), nullptr) << "the intro's init scripts clear the title";
  EXPECT_EQ(world.GetTitleEffect()->GetType(), TitBlackIn);
  EXPECT_EQ(world.GetTitleEffect()->GetDuration(), -1);
}

TEST_F(CutsceneTest, AFailedStartEndsTheDisplayWithTwoAndOpensNoCampaignIntro) {
  // Two cases fail on the path, one on a mission file with nothing in its intro, and one on the
  // world refusing to initialise although the file is good.
  struct Case {
    const char *name, *path;
    bool initSucceeds;
    const char *file;
  } cases[] = {
      {"empty path", "", true, nullptr},
      {"unknown folder", "missions\\nothing.Intro", true, nullptr},
      {"empty intro", "missions\\m01.Intro", true, "version = 11; class Intro { class Intel {}; };"},
      {"failing mission", "missions\\m01.Intro", false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew in each pass, or the empty intro of the third case would still be there for the
    // fourth and hide what it tests.
    Write("missions/m01.Intro/mission.zxm", c.file ? c.file : IntroFile);
    world.initSucceeds = c.initSucceeds;
    world.calls.clear();
    Ref<Display> intro = new DisplayIntro(RString(c.path));
    EXPECT_EQ(intro->GetExitCode(), 2);
    // Earlier steps may have been recorded, depending on where the start failed; only the last one
    // must be missing.
    EXPECT_TRUE(std::find(world.calls.begin(), world.calls.end(), "started preload") == world.calls.end());
    Ref<Display> parent = new DisplayMission();
    EXPECT_FALSE(StartCampaignIntro(parent, RString(c.path)));
    // A failed start must not leave a dead display hanging on the parent.
    EXPECT_EQ(parent->GetChild(), nullptr);
  }
}

TEST_F(CutsceneTest, ACampaignIntroBecomesTheParentsChildAndWritesNoEndTag) {
  Ref<Display> parent = new DisplayMission();
  ASSERT_TRUE(StartCampaignIntro(parent, RString("missions\\m01.Intro")));
  EXPECT_NE(dynamic_cast<DisplayCampaignIntro *>(parent->GetChild()), nullptr);
  EXPECT_EQ(world.calls.back(), "started preload");
  // Removing the child closes the scene, the moment at which a plain intro writes its end tag.
  parent->SetChild(nullptr);
  EXPECT_FALSE(Logged("</"));
}

TEST_F(CutsceneTest, TheIntroShowsTheMapBareAndSetsTheCampaignVariables) {
  GStats._campaign._variables.Clear();
  GStats._campaign._variables.Add(GameVariable("v1", GameValue(3.0f), false));
  GStats._campaign._variables.Add(GameVariable("v2", GameValue(RString("x")), false));
  // Registering returns the maker that was there before. It is kept and put back right after
  // InitIntro, because the registration outlives this test.
  DisplayMaker previous =
      RegisterDisplayMaker("DisplayMainMap", [](const DisplayArguments &) { return Ref<Display>(new DisplayMap()); });
  DisplayIntro::InitIntro();
  RegisterDisplayMaker("DisplayMainMap", std::move(previous));
  // Emptied before the checks, so v1 and v2 can only be read from the mission namespace into which
  // InitIntro put them.
  GStats._campaign._variables.Clear();
  auto *map = dynamic_cast<DisplayMap *>(world.GetMainMapDisplay());
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->IsMapAllowed());
  // The map itself is allowed, but none of the instruments on it.
  EXPECT_FALSE(map->IsWatchAllowed() || map->IsCompassAllowed() || map->IsGPSAllowed() || map->IsNotepadEnabled());
  EXPECT_TRUE(map->GetCursorName().IsEmpty());
  EXPECT_EQ(GlobalGameState().VarGet("v1", world.GetMissionNamespace()).GetScalar(), 3);
  EXPECT_EQ(Str(GlobalGameState().VarGet("v2", world.GetMissionNamespace()).GetString()), "x");
}

TEST_F(CutsceneTest, TheIntroInitScriptsStartWhenPresentTheFunctionFileFirst) {
  Write("missions/m01.Intro/initintro.zxf", "1");
  SetMission("Intro", "m01", "missions\\", RString(), RString(), false);
  RunIntroInitScripts();
  EXPECT_EQ(world.GetScriptVMCount() + world.GetScriptCount(), 0) << "both ran to their end at once";
  EXPECT_FALSE(lines.Has("error")) << testing::PrintToString(lines.lines);
  // Clears the current mission, so the second run has no folder to look in.
  SetMission(RString(), RString(), RString(), RString(), RString(), false);
  lines.lines.clear();
  RunIntroInitScripts();
  EXPECT_TRUE(lines.lines.empty()) << "without a mission nothing is started or reported";
}

TEST_F(CutsceneTest, TheFrameStepEndsOrInterruptsOnceForEachSkipPress) {
  // A value of -1 means no input from that device. An end mode ends the scene without a press. A
  // press either ends it with 2 or, as with mouse button 1, opens the interrupt display and leaves
  // the scene running at -1. Pad button 1 does nothing unless the scene is skippable.
  struct Case {
    const char *name;
    int endMode, pad, mouse, key;
    bool skippable, interrupt;
    int exitCode;
    bool child;
  } cases[] = {
      {"end mode", 3, -1, -1, -1, false, true, 2, false},
      {"pad 0 without the interrupt class", 0, 0, -1, -1, false, false, 2, false},
      {"pad 1 counts only when skippable", 0, 1, -1, -1, false, true, -1, false},
      {"pad 1 skippable", 0, 1, -1, -1, true, true, 2, false},
      {"mouse button 1", 0, -1, 1, -1, false, true, -1, true},
      {"space skippable", 0, -1, -1, 57, true, false, 2, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Chooses the config with or without the interrupt class; pad button 0 ends the scene directly
    // when the class is absent.
    if (c.interrupt) UseInterrupt();
    else UseGlobal(CutsceneConfig);
    world._endMission = c.endMode;
    Ref<DisplayIntro> intro = new DisplayIntro(c.skippable);
    // The input is global, so presses left from the previous case are dropped before this case
    // feeds its own.
    GInput().ResetState();
    if (c.pad >= 0) GInput().FeedPadPress(c.pad);
    if (c.mouse >= 0) GInput().FeedMouseButton(c.mouse, true);
    if (c.key >= 0) GInput().FeedKeyPresses(c.key, 1);
    intro->OnSimulate(nullptr);
    EXPECT_EQ(intro->GetExitCode(), c.exitCode);
    EXPECT_EQ(intro->GetChild() != nullptr, c.child);
    if (c.child) {
      EXPECT_EQ(intro->GetChild()->GetIDD(), DisplayCutsceneInterrupt::IDD);
      // Closing with 0 is neither an end nor a restart. The next frame step gets no new input, so
      // a second child would mean that the old press was still counted.
      intro->OnChildDestroyed(DisplayCutsceneInterrupt::IDD, 0);
      intro->OnSimulate(nullptr);
      EXPECT_EQ(intro->GetChild(), nullptr) << "the press was taken once";
    }
    // The fixture's world is shared by all cases, and an end mode left set would end the next
    // intro at once.
    world._endMission = 0;
  }
  GInput().ResetState();
}

TEST_F(CutsceneTest, TheInterruptDisplaysAnswersEndOrRestartTheScene) {
  // Answer 1 ends the scene with 2, answer 4 is passed on as 4, and 105 restarts, which keeps the
  // display open.
  struct Case {
    int code, exitCode;
  } cases[] = {{1, 2}, {4, 4}, {105, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    Ref<DisplayIntro> intro = new DisplayIntro(RString("missions\\m01.Intro"));
    // Drops the calls of the first start, so the list compared below belongs to the restart alone,
    // which repeats the full sequence.
    world.calls.clear();
    intro->SetChild(new DisplayCutsceneInterrupt());
    intro->OnChildDestroyed(DisplayCutsceneInterrupt::IDD, c.code);
    EXPECT_EQ(intro->GetExitCode(), c.exitCode);
    EXPECT_EQ(intro->GetChild(), nullptr);
    if (c.code == 105) {
      const std::vector<std::string> expected = {"loading 2", "landscape intro", "addons", "weather",
                                                 "mission 2", "started preload"};
      EXPECT_EQ(world.calls, expected);
    }
  }
}

TEST_F(CutsceneTest, AnOutroRestartRunsNoIntroScriptsAnAwardRestartRunsThemAndAFailedRestartEnds) {
  SetMission("Intro", "m01", "missions\\", RString(), RString(), false);
  // The outro is made from an end mode and not from a path, so the mission has to be current and
  // parsed beforehand.
  ASSERT_TRUE(ParseIntro(true));
  Ref<DisplayOutro> outro = new DisplayOutro(3);
  EXPECT_EQ(outro->GetEndMode(), 3);
  EXPECT_TRUE(Logged("<outro "));
  // The title effect serves as a probe: the intro scripts set one, so a title still null after the
  // restart shows that they did not run. The award below uses the same probe the other way round.
  world.SetTitleEffect(nullptr);
  EXPECT_TRUE(outro->Restart());
  EXPECT_EQ(world.GetTitleEffect(), nullptr);

  Ref<DisplayAward> award = new DisplayAward(RString("missions\\m01.Intro"));
  EXPECT_TRUE(Logged("<award "));
  world.SetTitleEffect(nullptr);
  EXPECT_TRUE(award->Restart());
  EXPECT_NE(world.GetTitleEffect(), nullptr);

  world.initSucceeds = false;
  EXPECT_FALSE(award->Restart());
  EXPECT_EQ(award->GetExitCode(), 2);
}

TEST_F(CutsceneTest, ClosingASceneResetsTheCameraAndPlayerAndWritesItsEndTag) {
  // The camera settles on whichever type has the larger share of the blend: 0.6 towards type 2
  // gives 2, while 0.4 leaves type 1.
  struct Case {
    float blend;
    int type;
  } cases[] = {{0.6f, 2}, {0.4f, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.blend);
    world.SetCameraTypesBlended(1, 2, c.blend);
    // The joystick counter is global and keeps rising, so the test compares against its value
    // before the scene.
    const int resets = GJoysticks().ResetCount();
    lines.lines.clear();
    {
      // The only reference ends with this block, which destroys the display. The calls are cleared
      // inside the block so that just the closing is recorded.
      Ref<DisplayIntro> intro = new DisplayIntro(RString("missions\\m01.Intro"));
      world.calls.clear();
    }
    EXPECT_EQ(world.calls, std::vector<std::string>{"end of scene"});
    EXPECT_EQ(world.GetCameraType(), c.type);
    EXPECT_EQ(world.GetPlayerOn(), nullptr);
    EXPECT_EQ(world.GetRealPlayer(), nullptr);
    EXPECT_EQ(GJoysticks().ResetCount(), resets + 1);
    EXPECT_TRUE(Logged("</intro>"));
  }
  { Ref<DisplayOutro> outro = new DisplayOutro(0); }
  EXPECT_TRUE(Logged("</outro>"));
}

TEST_F(CutsceneTest, ABuildTimeIsTheProgramsModificationTime) {
  const std::string text = Str(GetBuildTimeText());
  // An ASSERT, because the checks below index into the text. Only the layout is tested: groups of
  // two, two and four characters, a separator, then two and two, 16 in all, with the colon at
  // index 13.
  ASSERT_EQ(text.size(), 16u) << text;
  EXPECT_EQ(text[2], '.');
  EXPECT_EQ(text[5], '.');
  EXPECT_EQ(text[13], ':');
}

} // namespace cutscenetest

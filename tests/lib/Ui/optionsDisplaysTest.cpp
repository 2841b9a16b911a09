// The video and audio options screens built from their resource classes:
// what they show at opening, the follow-ups of a choice, OK with the
// profile and the restart box, Cancel writing the kept values back in
// order, Default, and the audio screen with and without a sound system.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/optionsDisplays.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/lib/Ui/videoSettingsFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using OptionsCall = enginetest::RecordingEngine::Call;

// Every control carries the attributes of lists, sliders, texts and buttons together, so one text
// serves each type. The class name comes from the idc, so an idc may occur only once in a
// resource: 125 with type 5 gives "class C125 { idc = 125; type = 5; ...".
std::string OptionsControl(int idc, int type) {
  return "class C" + std::to_string(idc) + " { idc = " + std::to_string(idc) + "; type = " + std::to_string(type) +
         "; style = 0; x = 0; y = 0; w = 0.2; h = 0.05; font = \"f\"; sizeEx = 0.03; size = 0.03; "
         "rowHeight = 0.03; text = \"\"; };";
}

// Each group of idcs gets its own control type: lists 5, sliders 3, texts 0 and buttons 1. The
// screens and the helpers below fetch a control by idc and cast it to its kind, so an idc put in
// the wrong group breaks them.
std::string OptionsResource(const char *name, int idd, const std::vector<int> &lists, const std::vector<int> &sliders,
                            const std::vector<int> &texts, const std::vector<int> &buttons) {
  std::string controls;
  for (int idc : lists) controls += OptionsControl(idc, 5);
  for (int idc : sliders) controls += OptionsControl(idc, 3);
  for (int idc : texts) controls += OptionsControl(idc, 0);
  for (int idc : buttons) controls += OptionsControl(idc, 1);
  return std::string("class ") + name + " { idd = " + std::to_string(idd) + "; class controls { " + controls +
         " }; };\n";
}

// The idcs must match those the tests and the screens ask for. Sliders and the texts showing their
// values go in pairs: 110 with 109, 112 with 111 and 104 with 103 on the video screen, 102 with
// 101, 104 with 103 and 106 with 105 on the audio screen.
std::string OptionsConfig() {
  return OptionsResource("RscDisplayOptionsVideo", 5,
                         {124, 125, 139, 127, 128, 123, 113, 114, 131, 133, 130, 132, 134, 136, 1234, 126},
                         {110, 112, 104}, {109, 111, 103}, {121, 1, 2, 129}) +
         OptionsResource("RscDisplayOptionsAudio", 6, {108, 109, 110}, {102, 104, 106}, {101, 103, 105},
                         {1, 2, 111});
}

// An RString may hand out a null pointer, and building a std::string from null is undefined, so
// null becomes the empty string.
std::string OptionsStr(const RString &text) { return text.Data() ? text.Data() : ""; }

// The screens' set-up: the configuration with both resources, a player
// whose profile the test writes, and an engine on a 1024 x 768 screen with
// three display modes.
class OptionsDisplaysTest : public videotest::VideoSettingsFixture {
protected:
  void SetUp() override {
    VideoSettingsFixture::SetUp();
    Config(OptionsConfig());
    user = std::make_unique<uitest::UserFolderScope>(documents.Path().string());
    engine.width = 1024, engine.height = 768;
    engine.SetViewSettings(EngineViewSettings());
    // The row of a mode is its index here: {0, 0, 0} is the window, row 1 is 1024 x 768 and row 2
    // is 1680 x 1050. Tests that choose rows of list 113 depend on this order.
    engine.displayModes = {{0, 0, 0}, {1024, 768, 32}, {1680, 1050, 32}};
    engine.refreshRates = {0, 60};
    IGUIScale = 0.85f;
    // The tests overwrite this option and MonitorAspect, which are global, so both are remembered
    // here and put back in TearDown for the tests that follow.
    _previousSingleVoice = Glob().config.singleVoice;
    _previousMonitorAspect = MonitorAspect;
  }
  // The screens are released before the globals, the user folder and the base fixture go, so a
  // screen's destruction still finds the set-up it was opened with.
  void TearDown() override {
    video = nullptr;
    audio = nullptr;
    MonitorAspect = _previousMonitorAspect;
    Glob().config.singleVoice = _previousSingleVoice;
    user.reset();
    VideoSettingsFixture::TearDown();
  }
  void WriteProfile(const std::string &text) { user->Write("Someone.cfg", text); }
  // Reads the file back from disk, so it shows what a screen really saved. Without a file the
  // result is empty, which the OK test uses to prove that nothing was written.
  std::string Profile() const { return testsupport::TempDir::Read(*user / "Someone.cfg"); }
  // Opens a new screen on the current engine and scene values, so a test sets those first. The
  // member holds the reference; a second call replaces it, after which the reference returned
  // earlier must not be used.
  DisplayOptionsVideo &Video() {
    video = CreateDisplayOptionsVideo(nullptr, true);
    return *dynamic_cast<DisplayOptionsVideo *>(video.GetRef());
  }
  DisplayOptionsAudio &Audio() {
    audio = CreateDisplayOptionsAudio(nullptr, true);
    return *dynamic_cast<DisplayOptionsAudio *>(audio.GetRef());
  }
  // The idc must name a list on the screen, since the result of the cast is dereferenced directly.
  // The same holds for sliders and texts in the helpers below.
  static CListBoxContainer &List(const ControlsContainer &screen, int32_t idc) {
    return *dynamic_cast<CListBoxContainer *>(GetListBoxContainer(screen.GetCtrl(idc)));
  }
  static std::vector<std::string> Rows(const ControlsContainer &screen, int32_t idc) {
    std::vector<std::string> rows;
    for (int i = 0; i < List(screen, idc).GetSize(); ++i) rows.push_back(OptionsStr(List(screen, idc).GetText(i)));
    return rows;
  }
  static CSliderContainer &Slider(const ControlsContainer &screen, int32_t idc) {
    return *GetSliderContainer(screen.GetCtrl(idc));
  }
  static std::string Text(const ControlsContainer &screen, int32_t idc) {
    return OptionsStr(GetTextContainer(screen.GetCtrl(idc))->GetText());
  }
  // Chooses the row of the list as the user does: the list's selection
  // event reaches the screen.
  static void Choose(ControlsContainer &screen, int32_t idc, int row) { List(screen, idc).SetCurSel(row, true); }
  // The engine's and the scene's writes, without the lists asked.
  std::vector<std::string> Writes() const {
    // Keeps the order of the calls, so a test can compare whole sequences. Only names that begin
    // with "List" are dropped, because rfind with position 0 matches nowhere else, and
    // GetDeviceLevel is dropped as a pure question.
    std::vector<std::string> out;
    for (const OptionsCall &c : engine.calls)
      if (c.name.rfind("List", 0) != 0 && c.name != "GetDeviceLevel") out.push_back(c.name);
    return out;
  }

  testsupport::TempDir documents;
  // Declared after the documents folder, whose path it is built from, so it is also destroyed
  // before that folder.
  std::unique_ptr<uitest::UserFolderScope> user;
  Ref<Display> video, audio;

private:
  bool _previousSingleVoice = false;
  float _previousMonitorAspect = 0;
};

// ---- the video screen ----

TEST_F(OptionsDisplaysTest, VideoOpensShowingTheSettingsWithoutApplyingAny) {
  engine.gamma = 1.32f;
  // This setter and SetViewDistance leave no entry in the engine's record: the test calls both
  // before opening, and Writes() is still expected to be empty.
  engine.SetBrightness(0.84f);
  scene.SetViewDistance(1234);
  engine.levelA = 2;
  DisplayOptionsVideo &screen = Video();
  EXPECT_EQ(screen.GetIDD(), 5);
  // Gamma and brightness are shown with one decimal, 1.32 as "1.3" and 0.84 as "0.8", while the
  // view distance is shown as a whole number.
  EXPECT_EQ(Text(screen, 109), "1.3");
  EXPECT_EQ(Text(screen, 111), "0.8");
  EXPECT_EQ(Text(screen, 103), "1234");
  EXPECT_TRUE(Writes().empty()) << "every list is filled without its selection event";
  EXPECT_EQ(List(screen, 125).GetCurSel(), 2);
  EXPECT_EQ(Rows(screen, 113), (std::vector<std::string>{"STR_WINDOWED", "1024 x 768 x 32", "1680 x 1050 x 32"}));
  // The kept values are what Cancel writes back later, so they must equal the settings at opening
  // and not the rounded texts.
  EXPECT_EQ(screen.Items().KeptValue(125)->i, 2);
  EXPECT_EQ(screen.Items().KeptValue(113)->mode, DisplayMode());
  // The view distance slider works on the natural logarithm: 1234 m is kept as about 7.118. Equal
  // steps of the thumb thus multiply the distance by equal factors.
  EXPECT_NEAR(screen.Items().KeptPosition(104), std::log(1234.0f), 1e-5);
  EXPECT_NEAR(screen.Items().KeptPosition(110), GammaToPosition(1.32f), 1e-6);
  EXPECT_FLOAT_EQ(screen.ScaleAtOpen(), 0.85f);
  EXPECT_TRUE(screen.GetEnableSimulation());
  // The second argument of both factories decides whether the simulation goes on behind the
  // screen, which is true above and false for these two.
  EXPECT_FALSE(CreateDisplayOptionsVideo(nullptr, false)->GetEnableSimulation());
  EXPECT_FALSE(CreateDisplayOptionsAudio(nullptr, false)->GetEnableSimulation());
}

TEST_F(OptionsDisplaysTest, ChoosingADisplayModeFollowsWithRatesScaleAndInterfaceArea) {
  // The first pass has a profile and the second has none. The scale follows the new mode in both,
  // but the interface area only with a profile.
  for (const bool readable : {true, false}) {
    SCOPED_TRACE(readable);
    if (readable) WriteProfile("blood = 1;\n");
    // The pass before left another mode, area and scale behind, so all of them are set again
    // before the screen opens and keeps them.
    engine.width = 1024, engine.height = 768, engine.windowed = true;
    engine.SetViewSettings(EngineViewSettings());
    IGUIScale = 0.85f;
    DisplayOptionsVideo &screen = Video();
    // Opening the screen has already asked for the lists, so the record is emptied and the single
    // ListRefreshRates call below can only come from the choice.
    engine.ClearRecord();
    // The engine is in the new mode by the time the follow-ups ask it.
    engine.width = 1680, engine.height = 1050;
    Choose(screen, 113, 2);
    EXPECT_EQ(engine.CallsOf("SwitchResolution"), (std::vector<OptionsCall>{{"SwitchResolution", {1680, 1050, 32}}}));
    EXPECT_EQ(engine.CallsOf("ListRefreshRates").size(), 1u) << "the stale mark asks the rates again";
    EXPECT_FLOAT_EQ(IGUIScale, 0.55f);
    EXPECT_EQ(List(screen, 136).GetCurSel(), 0);
    const EngineViewSettings view = engine.GetViewSettings();
    // 0.55 of the default record's area: (1 - 0.55) / 2 both ways.
    EXPECT_NEAR(view.uiTopLeftX, readable ? 0.225f : 0.075f, 1e-6);
    EXPECT_NEAR(view.uiTopLeftY, readable ? 0.225f : 0.075f, 1e-6);
    // Removes the profile so that the second pass finds none.
    std::remove((*user / "Someone.cfg").c_str());
  }
}

TEST_F(OptionsDisplaysTest, TheViewDistanceSliderReappliesTheNearestOfferedGrid) {
  scene.SetTerrainGrid(3.125f);
  DisplayOptionsVideo &screen = Video();
  // The longer view allows no grid finer than 12.5 m.
  scene.minGrid = 12.5f;
  // The slider position is a logarithm, so a distance of 10000 is passed as about 9.21. Float
  // rounding at that position already moves the distance by about 0.01, hence the tolerance of 0.1
  // below.
  screen.OnSliderPosChanged(screen.GetCtrl(104), std::log(10000.0f));
  EXPECT_NEAR(scene.GetViewDistance(), 10000.0f, 0.1f);
  // 3.125 is finer than the new limit and no longer offered, so the nearest grid left is 12.5, the
  // last of the three remaining rows.
  EXPECT_FLOAT_EQ(scene.GetTerrainGrid(), 12.5f);
  EXPECT_EQ(Rows(screen, 123).size(), 3u);
  EXPECT_EQ(List(screen, 123).GetCurSel(), 2);
}

TEST_F(OptionsDisplaysTest, PairedListsRefillEachOther) {
  // Choosing a row in one list must fill its partner again. Each case changes an engine limit or
  // level after opening, so the expected size or selection can only appear if the partner asked
  // the engine anew.
  struct Case {
    int chosen, row, refilled;
    void (*change)(enginetest::RecordingEngine &);
    int size, selected;
  } cases[] = {
      {125, 1, 139, [](enginetest::RecordingEngine &e) { e.maxLevelB = 4; }, 5, 0},
      {139, 1, 125, [](enginetest::RecordingEngine &e) { e.maxLevelA = 3; }, 4, 0},
      {131, 0, 133, [](enginetest::RecordingEngine &e) { e.maxLevelD = 2; }, 3, 0},
      {133, 0, 131, [](enginetest::RecordingEngine &e) { e.levelK = 4; }, 3, 2},
  };
  // Two bits are set, and list 131 has three rows. Its size does not depend on levelK, so in the
  // last case it is the selection, row 2 for level 4, that shows the refill.
  engine.levelKMask = 0b110;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chosen);
    // Each case starts from the same limits, since the one before raised one of them. With a limit
    // of 2 a list has three rows, for levels 0 to 2, so the five rows expected after a limit of 4
    // come from the refill.
    engine.maxLevelA = 2, engine.maxLevelB = 2, engine.maxLevelD = 0, engine.levelK = 1;
    engine.levelA = engine.levelB = engine.levelD = 0;
    DisplayOptionsVideo &screen = Video();
    // Must come after opening and before the choice; done earlier, the first fill would already
    // show the changed limits.
    c.change(engine);
    Choose(screen, c.chosen, c.row);
    EXPECT_EQ(List(screen, c.refilled).GetSize(), c.size);
    EXPECT_EQ(List(screen, c.refilled).GetCurSel(), c.selected);
  }
}

TEST_F(OptionsDisplaysTest, TheOverallQualityAppliesItsPresetAndRefreshesEverything) {
  DisplayOptionsVideo &screen = Video();
  engine.ClearRecord();
  // Settings the presets would change.
  engine.levelA = 2, engine.gamma = 1.65f, engine.canWBuffer = true, engine.isWBuffer = true;
  scene.SetViewDistance(2000);
  // Row 2 stands for the quality 512, which goes to the scene's preset and to the engine in this
  // order. The recorder only notes both calls, so the settings changed above stay and must show up
  // in the refreshed controls.
  Choose(screen, 126, 2);
  EXPECT_EQ(Writes(), (std::vector<std::string>{"ApplyQualityPreset", "ApplyOverallQuality"}));
  EXPECT_EQ(engine.CallsOf("ApplyOverallQuality"), (std::vector<OptionsCall>{{"ApplyOverallQuality", {512}}}));
  EXPECT_EQ(engine.CallsOf("ApplyQualityPreset"), (std::vector<OptionsCall>{{"ApplyQualityPreset", {512}}}));
  EXPECT_EQ(List(screen, 125).GetCurSel(), 2);
  // The slider holds a position and not the gamma itself: a gamma of 1.65 lies at position 1.5.
  EXPECT_NEAR(Slider(screen, 110).GetThumbPos(), 1.5f, 1e-5);
  EXPECT_NEAR(Slider(screen, 104).GetThumbPos(), std::log(2000.0f), 1e-5);
  EXPECT_EQ(Text(screen, 103), "2000");
  EXPECT_EQ(Text(screen, 121), "STR_ENABLED");

  // Every event ends with the overall list refilled without its event.
  engine.overallQuality = 1024;
  engine.ClearRecord();
  // No control has the idc 999, so the click does nothing of its own and only the refresh at the
  // end of every event is left to see: the quality 1024 selects row 4.
  screen.OnButtonClicked(999);
  EXPECT_EQ(List(screen, 126).GetCurSel(), 4);
  EXPECT_TRUE(engine.CallsOf("ApplyOverallQuality").empty());
}

TEST_F(OptionsDisplaysTest, OKSavesTheEngineKeysAndAnnouncesARestart) {
  // The box is expected when the scale or the field of view at OK differs from what the screen
  // kept at opening. A difference of 0.0005 in the scale stays under the tolerance of 0.001, while
  // 0.85 to 0.7 exceeds it.
  struct Case {
    const char *name;
    bool profile;
    float scaleAtOpen;
    void (*change)(enginetest::RecordingEngine &);
    bool box;
  } cases[] = {
      {"brightness only", true, 0.85f, [](enginetest::RecordingEngine &e) { e.SetBrightness(0.75f); }, false},
      {"scale", true, 0.85f, [](enginetest::RecordingEngine &) { IGUIScale = 0.7f; }, true},
      {"scale within 0.001", true, 0.85f, [](enginetest::RecordingEngine &) { IGUIScale = 0.8505f; }, false},
      {"field of view",
       true,
       0.85f,
       [](enginetest::RecordingEngine &e) { e.SetViewSettings(BuildAspect(16.0f / 9.0f, false)); },
       true},
      {"unreadable profile", false, 0.85f, [](enginetest::RecordingEngine &e) { e.SetBrightness(0.75f); }, false},
      {"scale at opening outside the range", true, 0.3f, [](enginetest::RecordingEngine &) {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((*user / "Someone.cfg").c_str());
    // volumeCD is a key the video screen does not own and must survive the save. The brightness of
    // 1 is there to be replaced by 0.75 in the first case.
    if (c.profile) WriteProfile("volumeCD = 3;\nbrightness = 1;\n");
    engine.SetBrightness(1.0f);
    engine.SetViewSettings(EngineViewSettings());
    // The last case opens at 0.3, outside the accepted range, where the screen keeps 0.85 instead.
    // The live scale of 0.3 then differs at OK, so the restart is announced without any change by
    // the user.
    IGUIScale = c.scaleAtOpen;
    DisplayOptionsVideo &screen = Video();
    c.change(engine);
    screen.OnButtonClicked(1);
    // The exit code is set at once, even in the cases where the restart box is opened as well.
    EXPECT_EQ(screen.GetExitCode(), 1);
    const std::string profile = Profile();
    if (c.profile) {
      for (const char *key : {"brightness", "useWBuffer", "fovTop", "fovLeft", "uiTopLeftX", "uiTopLeftY",
                              "uiBottomRightX", "uiBottomRightY", "IGUIScale", "tripleHead", "volumeCD"})
        EXPECT_NE(profile.find(key), std::string::npos) << key;
      EXPECT_EQ(profile.find("sceneComplexity"), std::string::npos) << "the scene stores its own keys";
      // Compares two truths: the new brightness must be in the profile in the first case and must
      // be absent in the other cases with a profile, which leave it at 1.
      EXPECT_EQ(profile.find("brightness=0.75") != std::string::npos, std::string(c.name) == "brightness only")
          << profile;
    } else {
      EXPECT_TRUE(profile.empty()) << "nothing is saved";
    }
    ASSERT_EQ(screen.GetMsgBox() != nullptr, c.box);
    if (c.box) {
      EXPECT_EQ(screen.GetMsgBox()->GetIDD(), OptionsRestartIDD);
      EXPECT_EQ(OptionsStr(screen.GetMsgBox()->text), "STR_MSG_RESTART_NEEDED");
      screen.DestroyMsgBox();
      screen.OnChildDestroyed(OptionsRestartIDD, 1);
      EXPECT_EQ(screen.GetExitCode(), 1);
    }
  }
}

TEST_F(OptionsDisplaysTest, TheRestartBoxClosingEndsTheScreenWithOK) {
  DisplayOptionsVideo &screen = Video();
  screen.CreateMsgBox(1, RString("STR_MSG_RESTART_NEEDED"), OptionsRestartIDD, false);
  screen.DestroyMsgBox();
  // The box closes with 2, yet the screen ends with 1: only the IDD of the closed child counts,
  // not its exit code.
  screen.OnChildDestroyed(OptionsRestartIDD, 2);
  EXPECT_EQ(screen.GetExitCode(), 1);
  DisplayOptionsAudio &sound = Audio();
  sound.OnChildDestroyed(17, 2);
  EXPECT_EQ(sound.GetExitCode(), -1) << "another child changes nothing";
  sound.OnChildDestroyed(OptionsRestartIDD, 2);
  EXPECT_EQ(sound.GetExitCode(), 1);
}

TEST_F(OptionsDisplaysTest, CancelWritesEveryKeptValueBackInOrder) {
  WriteProfile("blood = 1;\n");
  engine.windowed = true;
  engine.levelA = 1;
  scene.shadowQuality = 2;
  scene.SetViewDistance(1500);
  // Deliberately outside the range, so that Cancel has to write back the replacement 0.85 and not
  // the 0.3 found at opening.
  IGUIScale = 0.3f;
  DisplayOptionsVideo &screen = Video();
  // Row 1 leaves the window for 1024 x 768. Cancel must undo this with SetWindowed alone, as no
  // resolution was kept for a window.
  Choose(screen, 113, 1);
  Choose(screen, 125, 2);
  Choose(screen, 128, 2);
  Choose(screen, 134, 1);
  screen.OnSliderPosChanged(screen.GetCtrl(104), std::log(5000.0f));
  ASSERT_FALSE(engine.windowed);
  // From here the record holds nothing but the writes of Cancel.
  engine.ClearRecord();
  screen.OnButtonClicked(2);
  // Comparing the whole sequence catches a missing, an added and a swapped write. Settings the
  // test never touched, such as the W-buffer, are in it too, because Cancel writes all kept values
  // and does not look for changes. Brightness and view distance do not appear, as their setters
  // are not recorded.
  EXPECT_EQ(Writes(), (std::vector<std::string>{"SetSceneComplexity", "SetQualityLevelA", "SetQualityLevelB",
                                                "SetShadowQuality", "ApplyShadowSettings", "SetWindowed",
                                                "SetRefreshRate", "SetQualityLevelK", "SetQualityLevelD",
                                                "SetAnisotropyLevel", "SetPostprocessLevel", "SetRenderResolution",
                                                "SetGamma", "SetWBuffer"}));
  EXPECT_TRUE(engine.windowed) << "opened in a window, back to the window";
  EXPECT_TRUE(engine.CallsOf("SwitchResolution").empty());
  EXPECT_EQ(engine.levelA, 1);
  EXPECT_EQ(scene.shadowQuality, 2);
  EXPECT_NEAR(scene.GetViewDistance(), 1500.0f, 0.01f);
  EXPECT_FLOAT_EQ(engine.GetViewSettings().fovLeft, 1.0f) << "the aspect at opening";
  EXPECT_FLOAT_EQ(IGUIScale, 0.85f) << "a scale outside (0.5, 1] at opening becomes 0.85";
  // The area of the restored record at that scale.
  EXPECT_NEAR(engine.GetViewSettings().uiTopLeftX, 0.075f, 1e-6);
  EXPECT_EQ(screen.GetExitCode(), 2);
}

TEST_F(OptionsDisplaysTest, DefaultResetsTheMainSettingsAndTheAspect) {
  // The expected fovLeft is the aspect times 0.75. In a window the aspect is that of the window,
  // 1280 / 1024 = 1.25, giving 0.9375. In fullscreen it is the desktop's, 1.6 giving 1.2, and with
  // the ratio still 0 it falls back to 16:9, giving about 1.333.
  struct Case {
    const char *name;
    bool windowed;
    float monitorAspect;
    float fovLeft;
  } cases[] = {
      {"windowed at 1280 x 1024", true, 0, 0.9375f},
      {"fullscreen before the desktop ratio is known", false, 0, 1.7777778f * 0.75f},
      {"fullscreen on a 16:10 desktop", false, 1.6f, 1.2f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteProfile("blood = 1;\n");
    engine.width = 1280, engine.height = 1024, engine.windowed = c.windowed;
    // All of these differ from the values Default is expected to set, so each check below proves a
    // real write.
    engine.defaultGamma = 1.2f, engine.gamma = 2.0f, engine.levelB = 0, engine.isWBuffer = true;
    engine.SetBrightness(0.6f);
    engine.SetViewSettings(BuildAspect(16.0f / 9.0f, false));
    MonitorAspect = c.monitorAspect;
    // The presets outlive a screen, so those of the case before are dropped once the new desktop
    // ratio is set and before the screen opens.
    ClearAspectPresets();
    IGUIScale = 0.85f;
    DisplayOptionsVideo &screen = Video();
    engine.ClearRecord();
    screen.OnButtonClicked(DisplayOptionsVideo::IDCDefault);
    // Default passes the gamma through the slider's position, so the expected value makes the same
    // way there and back instead of being 1.2 itself.
    EXPECT_NEAR(engine.gamma, PositionToGamma(GammaToPosition(1.2f)), 1e-6);
    EXPECT_FLOAT_EQ(engine.GetBrightness(), 1.0f);
    EXPECT_FALSE(engine.isWBuffer);
    EXPECT_EQ(engine.levelB, 1);
    EXPECT_EQ(engine.CallsOf("ApplyOverallQuality"), (std::vector<OptionsCall>{{"ApplyOverallQuality", {512}}}));
    EXPECT_FLOAT_EQ(IGUIScale, 0.7f) << "the scale of a 1024 pixel high screen";
    EXPECT_NEAR(engine.GetViewSettings().fovLeft, c.fovLeft, 1e-6);
    // Default leaves the window state, the mode, the refresh rate and the render resolution alone,
    // so it never switches the screen.
    for (const char *unchanged : {"SetWindowed", "SwitchResolution", "SetRefreshRate", "SetRenderResolution"})
      EXPECT_TRUE(engine.CallsOf(unchanged).empty()) << unchanged;
    EXPECT_EQ(screen.GetExitCode(), -1);

    screen.OnButtonClicked(2);
    // In a window Cancel keeps the aspect Default chose; in fullscreen the
    // kept preset (16:9) comes back.
    EXPECT_NEAR(engine.GetViewSettings().fovLeft, c.windowed ? 0.9375f : 1.7777778f * 0.75f, 1e-6);
  }
}

TEST_F(OptionsDisplaysTest, AnUnavailableWBufferStaysDisabledAndUnchanged) {
  engine.canWBuffer = false;
  DisplayOptionsVideo &screen = Video();
  auto *button = dynamic_cast<Control *>(screen.GetCtrl(121));
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->IsEnabled());
  // Calls the handler directly, past the disabled button, so the screen itself has to refuse the
  // change.
  screen.OnButtonClicked(121);
  EXPECT_TRUE(engine.CallsOf("SetWBuffer").empty());
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_EQ(Text(screen, 121), "STR_DISABLED");

  engine.canWBuffer = true;
  // Opening another screen replaces the first one, so neither the earlier screen nor its button
  // may be used from here on.
  DisplayOptionsVideo &other = Video();
  other.OnButtonClicked(121);
  EXPECT_TRUE(engine.isWBuffer);
  EXPECT_EQ(Text(other, 121), "STR_ENABLED");
}

// ---- the audio screen ----

class OptionsAudioTest : public OptionsDisplaysTest {
protected:
  // Must stay before the reference, which is bound to a part of it. Both outlive the screens, as
  // TearDown releases those before the members are destroyed.
  RecordingSoundScope sound;
  RecordingSoundSystem &system = sound.system;
};

TEST_F(OptionsAudioTest, OpensWithTheVolumesSwitchesAndVoices) {
  system.cdVolume = 2.5f, system.waveVolume = 4, system.speechVolume = 10;
  system.refuseSwitchA = true;
  DisplayOptionsAudio &screen = Audio();
  EXPECT_EQ(screen.GetIDD(), 6);
  // The three volume sliders share one range, 0 to 10 in steps of 0.1 and pages of 1.
  for (int idc : {102, 104, 106}) {
    SCOPED_TRACE(idc);
    EXPECT_FLOAT_EQ(Slider(screen, idc).GetMinimum(), 0);
    EXPECT_FLOAT_EQ(Slider(screen, idc).GetMaximum(), 10);
    EXPECT_FLOAT_EQ(Slider(screen, idc).GetLineStep(), 0.1f);
    EXPECT_FLOAT_EQ(Slider(screen, idc).GetPageStep(), 1.0f);
  }
  EXPECT_FLOAT_EQ(Slider(screen, 102).GetThumbPos(), 2.5f);
  EXPECT_EQ(Text(screen, 101), "2.5");
  EXPECT_EQ(Text(screen, 103), "4.0");
  EXPECT_EQ(Text(screen, 105), "10.0");
  EXPECT_EQ(Rows(screen, 108), (std::vector<std::string>{"STR_DISABLED"})) << "the system refuses switch A on";
  EXPECT_EQ(Rows(screen, 109), (std::vector<std::string>{"STR_ENABLED", "STR_DISABLED"}));
  EXPECT_EQ(Rows(screen, 110), (std::vector<std::string>{"STR_SINGLE_VOICE", "STR_ALL_VOICES"}));
  EXPECT_EQ(List(screen, 110).GetCurSel(), 1);
}

TEST_F(OptionsAudioTest, SlidersWriteAtOnceAndListsChangeNothing) {
  DisplayOptionsAudio &screen = Audio();
  system.settingCalls.clear();
  screen.OnSliderPosChanged(screen.GetCtrl(104), 3.4f);
  // Each volume write is followed by its own AfterVolumeChange. The check is an ASSERT because the
  // next line reads the first recorded call.
  ASSERT_EQ(system.SettingOps(), (std::vector<std::string>{"SetWaveVolume", "AfterVolumeChange"}));
  EXPECT_FLOAT_EQ(system.settingCalls[0].args[0], 3.4f);
  EXPECT_EQ(Text(screen, 103), "3.4");

  system.settingCalls.clear();
  // Row 0 would select the single voice in list 110, yet neither the system nor the option changes
  // through a mere choice.
  for (int idc : {108, 109, 110}) Choose(screen, idc, 0);
  EXPECT_TRUE(system.settingCalls.empty());
  EXPECT_FALSE(Glob().config.singleVoice);
}

TEST_F(OptionsAudioTest, CancelWritesTheKeptValuesBackAndOKChecksTheRestart) {
  system.cdVolume = 1, system.waveVolume = 2, system.speechVolume = 3;
  Glob().config.singleVoice = true;
  DisplayOptionsAudio &screen = Audio();
  const bool switchAAtOpen = system.switchA, switchBAtOpen = system.switchB;
  screen.OnSliderPosChanged(screen.GetCtrl(104), 7);
  // The lists do not reach the system, so the switches are flipped in it directly to give Cancel
  // something to restore.
  system.switchA = !switchAAtOpen, system.switchB = !switchBAtOpen;
  Glob().config.singleVoice = false;
  system.settingCalls.clear();
  screen.OnButtonClicked(2);
  // The volumes come first, each with its follow-up, then the switches, and EndVolumeChanges
  // closes the sequence once. The single voice option is written too, but lies in the global
  // configuration and so leaves no call here.
  EXPECT_EQ(system.SettingOps(),
            (std::vector<std::string>{"SetCDVolume", "AfterVolumeChange", "SetWaveVolume", "AfterVolumeChange",
                                      "SetSpeechVolume", "AfterVolumeChange", "SetSwitchA", "SetSwitchB",
                                      "EndVolumeChanges"}));
  EXPECT_FLOAT_EQ(system.waveVolume, 2);
  EXPECT_EQ(system.switchA, switchAAtOpen);
  EXPECT_EQ(system.switchB, switchBAtOpen);
  EXPECT_TRUE(Glob().config.singleVoice);
  EXPECT_EQ(screen.GetExitCode(), 2);

  DisplayOptionsAudio &other = Audio();
  system.settingCalls.clear();
  other.OnButtonClicked(1);
  // With nothing changed, OK writes no volume and no switch and only ends the volume changes.
  EXPECT_EQ(system.SettingOps(), (std::vector<std::string>{"EndVolumeChanges"}));
  EXPECT_EQ(other.GetMsgBox(), nullptr);
  EXPECT_EQ(other.GetExitCode(), 1);
}

TEST_F(OptionsAudioTest, ARestartIsAnnouncedForASwitchThatCannotChangeLive) {
  // A restart is needed when a changed switch cannot change live. In the second case A is left
  // alone and B changes without being live, which is enough. In the fourth neither is live, but
  // nothing changed, so no box opens.
  struct Case {
    bool changeA, liveA, changeB, liveB, box;
  } cases[] = {
      {true, false, false, true, true},  {false, true, true, false, true}, {true, true, true, true, false},
      {false, false, false, false, false}, {true, false, true, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.changeA << c.liveA << c.changeB << c.liveB);
    system.liveSwitchA = c.liveA, system.liveSwitchB = c.liveB;
    DisplayOptionsAudio &screen = Audio();
    // Flips whatever the case before left. That needs no reset, since each new screen keeps the
    // current state at opening and the change counts against that.
    if (c.changeA) system.switchA = !system.switchA;
    if (c.changeB) system.switchB = !system.switchB;
    screen.OnButtonClicked(1);
    ASSERT_EQ(screen.GetMsgBox() != nullptr, c.box);
    if (c.box) {
      EXPECT_EQ(screen.GetMsgBox()->GetIDD(), OptionsRestartIDD);
      EXPECT_EQ(OptionsStr(screen.GetMsgBox()->text), "STR_MSG_RESTART_NEEDED");
    }
  }
}

TEST_F(OptionsAudioTest, DefaultWritesTheDefaultsAndMayAskForARestart) {
  // Switch A on at opening; the system refuses to switch it on again, so
  // the refill after its default (off) keeps the default.
  system.switchA = true, system.refuseSwitchA = true, system.liveSwitchA = false;
  Glob().config.singleVoice = true;
  DisplayOptionsAudio &screen = Audio();
  screen.OnButtonClicked(DisplayOptionsAudio::IDCDefault);
  EXPECT_FLOAT_EQ(system.cdVolume, 7);
  EXPECT_FLOAT_EQ(system.waveVolume, 8);
  EXPECT_FLOAT_EQ(system.speechVolume, 9);
  EXPECT_EQ(Text(screen, 105), "9.0");
  EXPECT_FLOAT_EQ(Slider(screen, 106).GetThumbPos(), 9);
  EXPECT_FALSE(system.switchA);
  EXPECT_FALSE(Glob().config.singleVoice);
  EXPECT_EQ(List(screen, 110).GetCurSel(), 1);
  // Switch A went from on at opening to off and cannot change live, so Default raises the restart
  // box itself.
  ASSERT_NE(screen.GetMsgBox(), nullptr);
  EXPECT_EQ(screen.GetExitCode(), -1) << "the screen stays open until the box closes";
  screen.DestroyMsgBox();
  screen.OnChildDestroyed(OptionsRestartIDD, 1);
  EXPECT_EQ(screen.GetExitCode(), 1);
}

// Built on the plain fixture, without the recording sound scope, so the global sound system stays
// null and the screen has to do without it.
TEST_F(OptionsDisplaysTest, TheAudioScreenWorksWithoutASoundSystem) {
  ASSERT_EQ(GSoundSystem, nullptr);
  Glob().config.singleVoice = true;
  DisplayOptionsAudio &screen = Audio();
  for (int idc : {101, 103, 105}) EXPECT_EQ(Text(screen, idc), "0.0") << idc;
  EXPECT_FLOAT_EQ(Slider(screen, 104).GetThumbPos(), 0);
  EXPECT_EQ(Rows(screen, 108), (std::vector<std::string>{"STR_DISABLED"}));
  EXPECT_EQ(Rows(screen, 109), (std::vector<std::string>{"STR_DISABLED"}));
  // There is no system to take the new volume, so the text shows 0.0 again instead of the 3 the
  // slider was moved to.
  screen.OnSliderPosChanged(screen.GetCtrl(104), 3);
  EXPECT_EQ(Text(screen, 103), "0.0");
  // The single voice option lies in the global configuration, so Default still clears it and
  // Cancel still restores it. With no switch to change, no restart is asked for.
  screen.OnButtonClicked(DisplayOptionsAudio::IDCDefault);
  EXPECT_FALSE(Glob().config.singleVoice);
  EXPECT_EQ(screen.GetMsgBox(), nullptr);
  screen.OnButtonClicked(2);
  EXPECT_TRUE(Glob().config.singleVoice) << "Cancel brings the option back";
  EXPECT_EQ(screen.GetExitCode(), 2);
}

} // namespace

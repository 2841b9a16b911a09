// The profile's audio and video screens: the values applied live, read back
// by the getters, put back on Cancel and reset to the defaults; no sound
// call without a sound system; the gamma slider's reciprocal form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/profileEditor.hpp"
#include "lib/Ui/sliders.hpp"
#include "tests/lib/Ui/profileEditorFixture.hpp"

namespace profiletest {

namespace {

using Ops = std::vector<std::string>;

// The video screen writes GShowTitles and GShowRadio as soon as it opens, so both globals are
// saved before a test and put back after it; otherwise one test's switches would leak into the
// next.
class ProfileSettingsTest : public ProfileTest {
protected:
  void SetUp() override {
    ProfileTest::SetUp();
    _titles = GShowTitles;
    _radio = GShowRadio;
  }
  void TearDown() override {
    GShowTitles = _titles;
    GShowRadio = _radio;
    ProfileTest::TearDown();
  }
  // Clears the recorded calls before the screen is built, so SettingOps() afterwards starts with
  // what the constructor did. The volumes 2, 3 and 4 (CD, speech, effects) all differ, so a
  // swapped pair would show.
  Ref<DisplayProfileAudio> Audio() {
    sound.system.settingCalls.clear();
    return new DisplayProfileAudio(nullptr, true, 2, 3, 4);
  }
  std::vector<float> Sliders(const ControlsContainer &display, std::vector<int> idcs) {
    std::vector<float> positions;
    // A missing slider becomes -99, a position no test expects, so it shows as a failed comparison
    // instead of a null access.
    for (int idc : idcs) positions.push_back(Slider(display, idc) ? Slider(display, idc)->GetThumbPos() : -99);
    return positions;
  }
  // Moves the slider and reports the move, as the slider control does.
  static void Move(Display &display, int idc, float position) {
    Slider(display, idc)->SetThumbPos(position);
    // Hands on the position read back from the slider, not the one asked for, so the handler sees
    // what the slider kept after any clamping.
    display.OnSliderPosChanged(display.GetCtrl(idc), Slider(display, idc)->GetThumbPos());
  }
  // The slider ids in the order CD, speech, effects, the same order as the constructor's volume
  // arguments.
  static const std::vector<int> &Volumes() {
    static const std::vector<int> idcs{103, 106, 109};
    return idcs;
  }

private:
  bool _titles = false, _radio = false;
};

TEST_F(ProfileSettingsTest, TheAudioScreenAppliesEachMoveAndReadsTheVolumesBack) {
  Ref<DisplayProfileAudio> audio = Audio();
  EXPECT_EQ(audio->GetIDD(), 80);
  // Opening the screen already applies the three volumes, followed by a single AfterVolumeChange.
  EXPECT_EQ(sound.system.SettingOps(), (Ops{"SetCDVolume", "SetSpeechVolume", "SetWaveVolume", "AfterVolumeChange"}));
  EXPECT_EQ(Sliders(*audio, Volumes()), (std::vector<float>{2, 3, 4}));

  sound.system.settingCalls.clear();
  // Written to the field directly, so no call is recorded. Moving slider 106 below sets the speech
  // volume alone, yet slider 109 then stands at 6: a move refreshes the sliders from the sound
  // system.
  sound.system.waveVolume = 6; // changed behind the screen: the slider follows
  Move(*audio, 106, 5);
  EXPECT_EQ(sound.system.SettingOps(), (Ops{"SetSpeechVolume", "AfterVolumeChange"}));
  EXPECT_FLOAT_EQ(sound.system.speechVolume, 5);
  EXPECT_EQ(Sliders(*audio, Volumes()), (std::vector<float>{2, 5, 6}));
  EXPECT_FLOAT_EQ(audio->GetVolumeSpeech(), 5);
  EXPECT_FLOAT_EQ(audio->GetVolumeFX(), 6);

  sound.system.settingCalls.clear();
  audio->OnButtonClicked(110);
  EXPECT_EQ(sound.system.SettingOps(), (Ops{"SetCDVolume", "SetSpeechVolume", "SetWaveVolume", "AfterVolumeChange"}));
  // Defaults in slider order: CD 7, speech 9, effects 8. The exit code of -1 shows that the
  // default button leaves the screen open.
  EXPECT_EQ(Sliders(*audio, Volumes()), (std::vector<float>{7, 9, 8}));
  EXPECT_EQ(audio->GetExitCode(), -1);
}

TEST_F(ProfileSettingsTest, CancelPutsTheOpeningVolumesBackAndClosingEndsTheChanges) {
  Ref<DisplayProfileAudio> audio = Audio();
  Move(*audio, 103, 9);
  Move(*audio, 109, 1);
  sound.system.settingCalls.clear();
  audio->OnButtonClicked(2);
  EXPECT_EQ(audio->GetExitCode(), 2);
  // Cancel sets all three volumes, also the speech volume that was not moved, and makes no
  // AfterVolumeChange call.
  EXPECT_EQ(sound.system.SettingOps(), (Ops{"SetCDVolume", "SetSpeechVolume", "SetWaveVolume"}));
  EXPECT_FLOAT_EQ(sound.system.cdVolume, 2);
  EXPECT_FLOAT_EQ(sound.system.speechVolume, 3);
  EXPECT_FLOAT_EQ(sound.system.waveVolume, 4);
  sound.system.settingCalls.clear();
  // EndVolumeChanges comes from IsDone(), not from the button, which is why the calls are cleared
  // between the two.
  EXPECT_TRUE(audio->IsDone());
  EXPECT_EQ(sound.system.SettingOps(), (Ops{"EndVolumeChanges"}));

  Ref<DisplayProfileAudio> accepted = Audio();
  accepted->OnButtonClicked(1);
  sound.system.settingCalls.clear();
  EXPECT_TRUE(accepted->IsDone());
  EXPECT_EQ(sound.system.SettingOps(), (Ops{"EndVolumeChanges"})) << "OK ends the changes too";
}

TEST_F(ProfileSettingsTest, WithoutASoundSystemOrSlidersTheOpeningVolumesAreAnswered) {
  {
    SoundSystem *previous = GSoundSystem;
    // There is no sound system from the constructor through IsDone(). The recording object itself
    // lives on in the fixture, so its empty call list proves that no call reached it.
    GSoundSystem = nullptr;
    sound.system.settingCalls.clear();
    Ref<DisplayProfileAudio> audio = new DisplayProfileAudio(nullptr, true, 2, 3, 4);
    Move(*audio, 106, 8);
    audio->OnButtonClicked(110);
    audio->OnButtonClicked(2);
    EXPECT_TRUE(audio->IsDone());
    GSoundSystem = previous;
    EXPECT_TRUE(sound.system.settingCalls.empty());
    // Slider 106 is left out because it was moved to 8; the other two still show the opening
    // volumes after the default button and Cancel.
    EXPECT_EQ(Sliders(*audio, {103, 109}), (std::vector<float>{2, 4}));
  }
  // Loads the base config without the resources that ProfileSettingsClasses() adds, so the screens
  // have no sliders or lists and the getters must fall back on the constructor's values.
  UseGlobal(std::string(cutscenetest::CutsceneConfig));
  Ref<DisplayProfileAudio> bare = Audio();
  EXPECT_FLOAT_EQ(bare->GetVolumeCD(), 2);
  EXPECT_FLOAT_EQ(bare->GetVolumeSpeech(), 3);
  EXPECT_FLOAT_EQ(bare->GetVolumeFX(), 4);
  Ref<DisplayProfileVideo> video = new DisplayProfileVideo(nullptr, true, 0.9f, 1.25f, false, true);
  EXPECT_FLOAT_EQ(video->GetBrightness(), 0.9f);
  EXPECT_FLOAT_EQ(video->GetGamma(), 1.25f);
  // A missing list answers the opening value, here off, unlike a list that exists but has no
  // selection, which answers on.
  EXPECT_FALSE(video->GetShowTitles());
  EXPECT_TRUE(video->GetShowRadio());
}

// The slider stands at -1 / gamma, so gamma 1.25 gives -0.8. The minus sign keeps gamma rising
// with the position: -2 is gamma 0.5 and -0.5 is gamma 2.
TEST_F(ProfileSettingsTest, TheGammaSliderWorksOnTheNegativeReciprocal) {
  // Needed by the NaN case, which falls back on the default gamma and so opens at -1 / 1.6 =
  // -0.625.
  engine.defaultGamma = 1.6f;
  struct Case {
    const char *what;
    float gamma, position;
  } opening[] = {
      {"gamma 1.25", 1.25f, -0.8f},
      {"gamma 0: minus infinity, clamped", 0.0f, -2.0f},
      {"a huge gamma", 1e30f, -0.5f},
      {"a NaN gamma: the default's position", std::numeric_limits<float>::quiet_NaN(), -1 / 1.6f},
  };
  // Gamma 0 gives minus infinity, which is clamped to -2; gamma 1e30 gives about -1e-30, which is
  // clamped to -0.5.
  for (const Case &c : opening) {
    SCOPED_TRACE(c.what);
    Ref<DisplayProfileVideo> video = new DisplayProfileVideo(nullptr, true, 1, c.gamma, true, true);
    EXPECT_FLOAT_EQ(Slider(*video, 104)->GetThumbPos(), c.position);
    EXPECT_FALSE(std::isnan(video->GetGamma()));
  }
  Ref<DisplayProfileVideo> video = new DisplayProfileVideo(nullptr, true, 1, 1.25f, true, true);
  const CSliderContainer *gamma = Slider(*video, 104);
  EXPECT_FLOAT_EQ(gamma->GetMinimum(), -2.0f);
  EXPECT_FLOAT_EQ(gamma->GetMaximum(), -0.5f);
  for (auto [position, expected] : {std::pair{-2.0f, 0.5f}, {-0.5f, 2.0f}}) {
    Move(*video, 104, position);
    EXPECT_FLOAT_EQ(engine.gamma, expected);
    EXPECT_FLOAT_EQ(video->GetGamma(), expected);
  }
  const CSliderContainer *brightness = Slider(*video, 101);
  EXPECT_FLOAT_EQ(brightness->GetMinimum(), 0.5f);
  EXPECT_FLOAT_EQ(brightness->GetMaximum(), 1.5f);
  EXPECT_FLOAT_EQ(brightness->GetLineStep(), 0.05f);
  EXPECT_FLOAT_EQ(brightness->GetPageStep(), 0.25f);
  EXPECT_FLOAT_EQ(gamma->GetLineStep(), 0.05f);
  Move(*video, 101, 1.3f);
  EXPECT_FLOAT_EQ(engine.GetBrightness(), 1.3f);
  EXPECT_FLOAT_EQ(video->GetBrightness(), 1.3f);
}

TEST_F(ProfileSettingsTest, TheVideoSwitchesApplyAtOnceAndCancelOrDefaultResetThem) {
  GlobalStrings("STR_OPT_SUBTITLES_DISABLED,Subtitles off\nSTR_OPT_SUBTITLES_ENABLED,Subtitles on\n");
  Ref<DisplayProfileVideo> video = new DisplayProfileVideo(nullptr, true, 0.9f, 1.25f, false, true);
  EXPECT_EQ(video->GetIDD(), 81);
  EXPECT_EQ(Rows(*video, 107), (std::vector<std::string>{"Subtitles off", "Subtitles on"}));
  // The row is the switch itself: row 0 is off and row 1 is on, in both lists.
  EXPECT_EQ(List(*video, 107)->GetCurSel(), 0);
  EXPECT_EQ(List(*video, 108)->GetCurSel(), 1);
  EXPECT_FALSE(GShowTitles);
  EXPECT_TRUE(GShowRadio);
  EXPECT_FLOAT_EQ(engine.GetBrightness(), 0.9f);
  EXPECT_FLOAT_EQ(engine.gamma, 1.25f);

  List(*video, 107)->SetCurSel(1, true);
  List(*video, 108)->SetCurSel(0, true);
  EXPECT_TRUE(GShowTitles);
  EXPECT_FALSE(GShowRadio);
  EXPECT_TRUE(video->GetShowTitles());
  EXPECT_FALSE(video->GetShowRadio());
  // Row -1 clears the selection. GShowRadio is still false from the step before, so the getter's
  // true comes from the list and not from the global.
  List(*video, 108)->SetCurSel(-1, false);
  EXPECT_TRUE(video->GetShowRadio()) << "a list without a selection answers on";
  Move(*video, 101, 1.4f);
  Move(*video, 104, -2.0f);
  // Cancel returns to the four values given to the constructor, although brightness, gamma and
  // both switches have changed since.
  video->OnButtonClicked(2);
  EXPECT_EQ(video->GetExitCode(), 2);
  EXPECT_FLOAT_EQ(engine.GetBrightness(), 0.9f);
  EXPECT_FLOAT_EQ(engine.gamma, 1.25f);
  EXPECT_FALSE(GShowTitles);
  EXPECT_TRUE(GShowRadio);

  engine.defaultGamma = 1.6f;
  // None of the four opening values equals its default, so the checks below prove that button 109
  // reset each of them in the game as well as in the controls.
  Ref<DisplayProfileVideo> reset = new DisplayProfileVideo(nullptr, true, 0.6f, 0.8f, false, false);
  reset->OnButtonClicked(109);
  EXPECT_EQ(reset->GetExitCode(), -1);
  EXPECT_FLOAT_EQ(engine.GetBrightness(), 1.0f);
  EXPECT_FLOAT_EQ(engine.gamma, 1.6f);
  EXPECT_TRUE(GShowTitles);
  EXPECT_TRUE(GShowRadio);
  EXPECT_FLOAT_EQ(reset->GetBrightness(), 1.0f);
  EXPECT_FLOAT_EQ(Slider(*reset, 104)->GetThumbPos(), -1 / 1.6f);
  EXPECT_EQ(List(*reset, 107)->GetCurSel(), 1);
  EXPECT_EQ(List(*reset, 108)->GetCurSel(), 1);
}

} // namespace

} // namespace profiletest

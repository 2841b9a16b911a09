// The face and voice choice displays: the rows they offer and select, the
// head they keep up to date, the voice preview (its file, its delay, one
// wave at a time) and the voice output choice with its defaults and Cancel.
#include "lib/Ui/profileIdentity.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lib/Ui/profileEditorFixture.hpp"

namespace profiletest {

namespace {

std::vector<std::string> RowData(const CListBoxContainer *list) {
  std::vector<std::string> rows;
  for (int i = 0; list && i < list->GetSize(); ++i) rows.push_back(Str(list->GetData(i)));
  return rows;
}

} // namespace

using ProfileFaceTest = ProfileTest;
using ProfileVoiceTest = ProfileTest;

TEST_F(ProfileFaceTest, TheFacesAreSortedByTextAndTheCustomFaceNeedsAPicture) {
  struct Case {
    const char *picture;
    std::vector<std::string> rows;
  } cases[] = {{nullptr, {"Face3", "Face1"}},
               {"face.paa", {"Face3", "Face1", "custom"}},
               {"face.jpg", {"Face3", "Face1", "custom"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.picture ? c.picture : "no picture");
    for (const char *name : {"face.paa", "face.jpg"}) (void)Platform::DeleteFile(user / name);
    if (c.picture) (void)user.Write(c.picture, "picture");
    EXPECT_EQ(HasCustomFace(RString("alpha")), c.picture != nullptr);
    DisplayProfileFace &display = Face("Face1", "Round");
    EXPECT_EQ(RowData(List(display, 101)), c.rows) << "Face2 is disabled";
    EXPECT_EQ(Str(display.GetFaceType()), "Man");
  }
}

TEST_F(ProfileFaceTest, TheGlassesOfScopeTwoKeepTheirOrderAndTheChoicesAreSelected) {
  DisplayProfileFace &display = Face("Face1", "Round");
  EXPECT_EQ(RowData(List(display, 102)), (std::vector<std::string>{"None", "Round"}));
  EXPECT_EQ(List(display, 101)->GetCurSel(), 1);
  EXPECT_EQ(List(display, 102)->GetCurSel(), 1);
  EXPECT_EQ(Str(display.GetFace()), "Face1");
  EXPECT_EQ(Str(display.GetGlasses()), "Round");

  struct Case {
    const char *face, *glasses;
  } unknown[] = {{"Face2", "round"}, {"face1", "Hidden"}};
  for (const Case &c : unknown) {
    SCOPED_TRACE(c.face);
    DisplayProfileFace &other = Face(c.face, c.glasses);
    EXPECT_EQ(List(other, 101)->GetCurSel(), 0) << "matched exactly, else row 0";
    EXPECT_EQ(Str(other.GetFace()), "Face3") << "row 0's class, not the value opened with";
    EXPECT_EQ(Str(other.GetGlasses()), "None");
  }
}

TEST_F(ProfileFaceTest, TheHeadGetsTheOpeningValuesAndEveryListChange) {
  DisplayProfileFace &display = Face("Face2", "Hidden");
  // The list events of the opening come first; the values passed in last.
  EXPECT_EQ(Head(display.GetHead()), "face Face3; glasses None; face Face2; glasses Hidden");
  display.GetHead()->calls.clear();
  List(display, 101)->SetCurSel(1, true);
  List(display, 102)->SetCurSel(1, true);
  EXPECT_EQ(Head(display.GetHead()), "face Face1; glasses Round");
  display.OnSimulate(nullptr);
  EXPECT_EQ(display.GetHead()->calls.back(), "animate");
}

TEST_F(ProfileVoiceTest, TheListsAndTheSliderShowTheOpeningValues) {
  DisplayProfileVoice &display = Voice("male02", 1.1f, "Robot");
  EXPECT_EQ(RowData(List(display, 101)), (std::vector<std::string>{"Male01", "Male02"}));
  EXPECT_EQ(List(display, 101)->GetCurSel(), 1) << "the speaker is found without case";
  CSliderContainer *pitch = Slider(display, 104);
  ASSERT_NE(pitch, nullptr);
  EXPECT_FLOAT_EQ(pitch->GetMinimum(), 0.8f);
  EXPECT_FLOAT_EQ(pitch->GetMaximum(), 1.2f);
  EXPECT_FLOAT_EQ(pitch->GetLineStep(), 0.02f);
  EXPECT_FLOAT_EQ(pitch->GetPageStep(), 0.1f);
  EXPECT_FLOAT_EQ(display.GetPitch(), 1.1f);
  EXPECT_EQ(Rows(display, 105), (std::vector<std::string>{"Plain", "Metal"}));
  EXPECT_EQ(Str(display.GetMask()), "Robot");
  EXPECT_EQ(List(Voice("Male01", 1, "robot"), 105)->GetCurSel(), 0) << "the mask is matched exactly";
  DisplayProfileVoice &output = Voice();
  EXPECT_EQ(Rows(output, 106),
            (std::vector<std::string>{"STR_XBOX_VOICE_COMMUNICATOR", "STR_XBOX_VOICE_SPEAKERS"}));
  EXPECT_EQ(List(output, 106)->GetValue(0), 0);
  EXPECT_EQ(List(output, 106)->GetValue(1), 1);
  EXPECT_EQ(Head(output.GetHead()), "face Face1; glasses None");
}

TEST_F(ProfileVoiceTest, TheFirstFramePlaysThePreviewOnceAtThePitch) {
  DisplayProfileVoice &display = Voice("Male01", 1.1f);
  EXPECT_TRUE(sound.system.requests.empty()) << "nothing plays before the first frame";
  display.OnSimulate(nullptr);
  ASSERT_EQ(sound.system.requests.size(), 1u);
  EXPECT_EQ(sound.system.requests[0].name, "voice\\m01\\hello.wss");
  EXPECT_FALSE(sound.system.requests[0].positional);
  RecordingWave *wave = sound.system.Last();
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(display.GetPreview(), wave);
  EXPECT_EQ(wave->Last("SetVolume"), (std::vector<float>{1.0f, 1.1f, 1.0f}));
  EXPECT_EQ(wave->Last("Repeat"), std::vector<float>{1});
  EXPECT_EQ(wave->Last("SetSpeechKind"), std::vector<float>{0}) << "marked as a spoken word";
  EXPECT_EQ(wave->Last("SetSpeechSetting"), std::vector<float>{1});
  EXPECT_EQ(display.GetHead()->calls.front(), "face Face1");
  EXPECT_NE(Head(display.GetHead()).find("speech voice\\m01\\hello.wss 1.1"), std::string::npos)
      << Head(display.GetHead());
  EXPECT_FALSE(display.IsPreviewPending());
  display.OnSimulate(nullptr);
  EXPECT_EQ(sound.system.requests.size(), 1u) << "played once";
}

TEST_F(ProfileVoiceTest, ChangesWithinTheDelayGiveOneMorePreviewAfterTheWaveEnds) {
  DisplayProfileVoice &display = Voice("Male01", 1.0f);
  display.OnSimulate(nullptr);
  RecordingWave *first = sound.system.Last();
  ASSERT_NE(first, nullptr);
  for (float position : {0.9f, 1.0f, 1.1f}) {
    Slider(display, 104)->SetThumbPos(position);
    display.OnSliderPosChanged(display.GetCtrl(104), position);
    clock.now += 50;
    display.OnSimulate(nullptr);
  }
  clock.now += 500;
  display.OnSimulate(nullptr);
  EXPECT_EQ(sound.system.requests.size(), 1u) << "the wave that plays is not cut";
  first->finished = true;
  display.OnSimulate(nullptr);
  EXPECT_TRUE(first->Has("Stop")) << "the finished wave is stopped and released";
  ASSERT_EQ(sound.system.requests.size(), 2u);
  EXPECT_FLOAT_EQ(sound.system.Last()->Last("SetVolume")[1], 1.1f) << "at the last pitch";
  display.OnSimulate(nullptr);
  EXPECT_EQ(sound.system.requests.size(), 2u);

  // A change of speaker waits the 200 ms.
  sound.system.Last()->finished = true;
  display.OnSimulate(nullptr);
  List(display, 101)->SetCurSel(1, true);
  clock.now += 199;
  display.OnSimulate(nullptr);
  EXPECT_EQ(sound.system.requests.size(), 2u);
  clock.now += 1;
  display.OnSimulate(nullptr);
  ASSERT_EQ(sound.system.requests.size(), 3u);
  EXPECT_EQ(sound.system.requests[2].name, "sounds\\v\\hello.wss") << "a leading backslash: from the root";
}

TEST_F(ProfileVoiceTest, TheSingleVoiceOptionTakesTheSecondFolderAndNeedsOne) {
  Glob().config.singleVoice = true;
  DisplayProfileVoice &two = Voice("Male01");
  two.OnSimulate(nullptr);
  ASSERT_EQ(sound.system.requests.size(), 1u);
  EXPECT_EQ(sound.system.requests[0].name, "voice\\m01s\\hello.wss");
  DisplayProfileVoice &one = Voice("Male02");
  one.OnSimulate(nullptr);
  EXPECT_EQ(sound.system.requests.size(), 1u) << "a one-item list plays nothing";
  EXPECT_EQ(one.GetPreview(), nullptr);
}

TEST_F(ProfileVoiceTest, AMissingWaveOrWordPlaysNothingAndTheHeadGetsNothing) {
  sound.system.missing.insert("voice\\m01\\hello.wss");
  DisplayProfileVoice &display = Voice("Male01");
  display.OnSimulate(nullptr);
  EXPECT_EQ(display.GetPreview(), nullptr);
  EXPECT_EQ(Head(display.GetHead()).find("speech"), std::string::npos);
  std::string config = ProfileConfig();
  config.replace(config.find("preview = \"hello\""), 17, "preview = \"\"");
  UseGlobal(config);
  Voice("Male01").OnSimulate(nullptr);
  EXPECT_EQ(sound.system.requests.size(), 1u);
}

TEST_F(ProfileVoiceTest, DefaultsSelectTheFirstVoiceAndMaskAndTheOutputFollowsTheManager) {
  struct Case {
    bool outputFlag, online, speakers;
  } cases[] = {{false, false, false}, {true, false, false}, {false, true, true}, {true, true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.outputFlag) + " " + std::to_string(c.online));
    network.SetVoiceOutputFlag(c.outputFlag);
    network.online = c.online;
    GVoiceThroughSpeakers = !c.speakers;
    DisplayProfileVoice &display = Voice("Male02", 1.2f, "Robot", !c.speakers);
    display.OnSimulate(nullptr);
    clock.now += 1000;
    display.OnButtonClicked(DisplayProfileVoice::IDCDefault);
    EXPECT_EQ(Str(display.GetSpeaker()), "Male01");
    EXPECT_FLOAT_EQ(display.GetPitch(), 1.0f);
    EXPECT_EQ(Str(display.GetMask()), "Normal");
    EXPECT_TRUE(display.IsPreviewPending()) << "the speaker's event scheduled a preview";
    // (not the flag) and online.
    EXPECT_EQ(GVoiceThroughSpeakers, c.speakers);
    EXPECT_EQ(List(display, 106)->GetCurSel(), c.speakers ? 1 : 0);
  }
  network.SetVoiceOutputFlag(false);
  network.online = false;
}

TEST_F(ProfileVoiceTest, CancelRestoresTheOutputOnlyWhileTheRuleIsUnchanged) {
  struct Case {
    bool ruleChanges, restored;
  } cases[] = {{false, true}, {true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ruleChanges);
    network.SetVoiceOutputFlag(false);
    network.online = c.ruleChanges;
    GVoiceThroughSpeakers = true;
    DisplayProfileVoice &display = Voice("Male01", 1, "Normal", true);
    network.online = false;
    List(display, 106)->SetCurSel(0, true);
    EXPECT_FALSE(GVoiceThroughSpeakers) << "row 0 under the rule: the headset";
    display.OnButtonClicked(2);
    EXPECT_EQ(GVoiceThroughSpeakers, c.restored);
    EXPECT_EQ(display.GetExitCode(), 2);
  }
  // The flag is cleared when the sessions close.
  network.SetVoiceOutputFlag(true);
  network.Close();
  EXPECT_FALSE(network.GetVoiceOutputFlag());
}

TEST_F(ProfileVoiceTest, EveryFrameTheOutputListFollowsTheSpeakersFlag) {
  DisplayProfileVoice &display = Voice();
  auto *output = dynamic_cast<Control *>(display.GetCtrl(106));
  ASSERT_NE(output, nullptr);
  GVoiceThroughSpeakers = true;
  display.OnSimulate(nullptr);
  EXPECT_TRUE(output->IsEnabled()) << "enabled while the rule holds";
  EXPECT_EQ(List(display, 106)->GetCurSel(), 1);
  EXPECT_TRUE(GVoiceThroughSpeakers);
  GVoiceThroughSpeakers = false;
  display.OnSimulate(nullptr);
  EXPECT_EQ(List(display, 106)->GetCurSel(), 0);
  // Without the rule the list is disabled and shows the speakers.
  network.online = true;
  display.OnSimulate(nullptr);
  EXPECT_FALSE(output->IsEnabled());
  EXPECT_EQ(List(display, 106)->GetCurSel(), 1);
  EXPECT_TRUE(GVoiceThroughSpeakers);
  network.online = false;
}

TEST_F(ProfileVoiceTest, ClosingStopsThePreview) {
  DisplayProfileVoice &display = Voice("Male01");
  display.OnSimulate(nullptr);
  Ref<AbstractWave> wave = display.GetPreview();
  ASSERT_NE(wave.GetRef(), nullptr);
  voice = Ref<DisplayProfileVoice>();
  EXPECT_TRUE(static_cast<RecordingWave *>(wave.GetRef())->Has("Stop"));
}

} // namespace profiletest

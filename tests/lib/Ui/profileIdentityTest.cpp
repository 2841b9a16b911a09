// The face and voice choice displays: the rows they offer and select, the
// head they keep up to date, the voice preview (its file, its delay, one
// wave at a time) and the voice output choice with its defaults and Cancel.
#include "lib/Ui/profileIdentity.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Ui/displayMain.hpp"
#include "tests/lib/Ui/profileEditorFixture.hpp"

namespace profiletest {

namespace {

// Reads the data of each row, not its visible text. A null list gives an empty vector, so a
// missing control shows up as a failed comparison instead of a crash.
std::vector<std::string> RowData(const CListBoxContainer *list) {
  std::vector<std::string> rows;
  for (int i = 0; list && i < list->GetSize(); ++i) rows.push_back(Str(list->GetData(i)));
  return rows;
}

} // namespace

using ProfileFaceTest = ProfileTest;
using ProfileVoiceTest = ProfileTest;

// The expected rows are class names while the order is that of the visible texts, which is why
// Face3 stands before Face1. Either picture file, .paa or .jpg, is enough for the custom row.
TEST_F(ProfileFaceTest, TheFacesAreSortedByTextAndTheCustomFaceNeedsAPicture) {
  struct Case {
    const char *picture;
    std::vector<std::string> rows;
  } cases[] = {{nullptr, {"Face3", "Face1"}},
               {"face.paa", {"Face3", "Face1", "custom"}},
               {"face.jpg", {"Face3", "Face1", "custom"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.picture ? c.picture : "no picture");
    // The cases share one user folder, so both pictures are deleted first. Otherwise face.paa of
    // the second case would still be there in the third, and face.jpg would not be tested by
    // itself.
    for (const char *name : {"face.paa", "face.jpg"}) (void)Platform::DeleteFile(user / name);
    if (c.picture) (void)user.Write(c.picture, "picture");
    EXPECT_EQ(HasCustomFace(RString("alpha")), c.picture != nullptr);
    // The display is opened after the picture is written, because the rows are compared straight
    // after opening with no refresh in between.
    DisplayProfileFace &display = Face("Face1", "Round");
    EXPECT_EQ(RowData(List(display, 101)), c.rows) << "Face2 is disabled";
    EXPECT_EQ(Str(display.GetFaceType()), "Man");
  }
}

// Face1 is row 1 of Face3, Face1 and Round is row 1 of None, Round, so both selections differ from
// the fallback row 0 and prove that the opening values were looked up.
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
  // Each value fails for its own reason: Face2 and Hidden are not offered as rows, while "round"
  // and "face1" differ from a row in case alone. All four end at row 0, which is Face3 for the
  // faces and None for the glasses.
  for (const Case &c : unknown) {
    SCOPED_TRACE(c.face);
    DisplayProfileFace &other = Face(c.face, c.glasses);
    EXPECT_EQ(List(other, 101)->GetCurSel(), 0) << "matched exactly, else row 0";
    EXPECT_EQ(Str(other.GetFace()), "Face3") << "row 0's class, not the value opened with";
    EXPECT_EQ(Str(other.GetGlasses()), "None");
  }
}

TEST_F(ProfileFaceTest, TheHeadGetsTheOpeningValuesAndEveryListChange) {
  // Neither value has a row, so the lists fall back to Face3 and None and their events send those
  // to the head. The opening values follow and win, so the head wears Face2 and Hidden although
  // the lists select something else.
  DisplayProfileFace &display = Face("Face2", "Hidden");
  // The list events of the opening come first; the values passed in last.
  EXPECT_EQ(Head(display.GetHead()), "face Face3; glasses None; face Face2; glasses Hidden");
  // The recorded calls of the opening are dropped, so the next comparison sees nothing but the two
  // list changes.
  display.GetHead()->calls.clear();
  // The second argument asks for the selection to be notified. The head is updated from that
  // notification, one call for each list.
  List(display, 101)->SetCurSel(1, true);
  List(display, 102)->SetCurSel(1, true);
  EXPECT_EQ(Head(display.GetHead()), "face Face1; glasses Round");
  display.OnSimulate(nullptr);
  EXPECT_EQ(display.GetHead()->calls.back(), "animate");
}

// Three lookups with different rules meet here: the speaker ignores case, the mask respects it,
// and the pitch goes to a slider limited to 0.8 to 1.2. The opening pitch 1.1 lies inside that
// range and comes back unchanged.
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
  // Rows gives the visible texts, whereas GetMask gives the class behind the selected row. Robot
  // is therefore the class of the row that reads Metal.
  EXPECT_EQ(Rows(display, 105), (std::vector<std::string>{"Plain", "Metal"}));
  EXPECT_EQ(Str(display.GetMask()), "Robot");
  EXPECT_EQ(List(Voice("Male01", 1, "robot"), 105)->GetCurSel(), 0) << "the mask is matched exactly";
  DisplayProfileVoice &output = Voice();
  EXPECT_EQ(Rows(output, 106),
            (std::vector<std::string>{"STR_XBOX_VOICE_COMMUNICATOR", "STR_XBOX_VOICE_SPEAKERS"}));
  // The value stored with a row tells the outputs apart: 0 for the communicator, 1 for the
  // speakers. The tests below select rows 0 and 1 with this meaning.
  EXPECT_EQ(List(output, 106)->GetValue(0), 0);
  EXPECT_EQ(List(output, 106)->GetValue(1), 1);
  EXPECT_EQ(Head(output.GetHead()), "face Face1; glasses None");
}

// Opening the display only arms the preview; the first OnSimulate plays it. One request to the
// sound system must then reach three places: the wave's settings, the display's preview and the
// head's speech.
TEST_F(ProfileVoiceTest, TheFirstFramePlaysThePreviewOnceAtThePitch) {
  DisplayProfileVoice &display = Voice("Male01", 1.1f);
  EXPECT_TRUE(sound.system.requests.empty()) << "nothing plays before the first frame";
  display.OnSimulate(nullptr);
  ASSERT_EQ(sound.system.requests.size(), 1u);
  // The name is put together from the speaker's folder, the preview word and the extension:
  // "voice\m01", "hello" and ".wss".
  EXPECT_EQ(sound.system.requests[0].name, "voice\\m01\\hello.wss");
  EXPECT_FALSE(sound.system.requests[0].positional);
  RecordingWave *wave = sound.system.Last();
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(display.GetPreview(), wave);
  // The middle value is the frequency factor, so the pitch 1.1 changes how fast the wave plays,
  // while the first value, the volume, stays at 1.
  EXPECT_EQ(wave->Last("SetVolume"), (std::vector<float>{1.0f, 1.1f, 1.0f}));
  EXPECT_EQ(wave->Last("Repeat"), std::vector<float>{1});
  EXPECT_EQ(wave->Last("SetSpeechKind"), std::vector<float>{0}) << "marked as a spoken word";
  EXPECT_EQ(wave->Last("SetSpeechSetting"), std::vector<float>{1});
  EXPECT_EQ(display.GetHead()->calls.front(), "face Face1");
  // The head receives the same file and pitch as the wave, so that its speech matches what is
  // heard.
  EXPECT_NE(Head(display.GetHead()).find("speech voice\\m01\\hello.wss 1.1"), std::string::npos)
      << Head(display.GetHead());
  EXPECT_FALSE(display.IsPreviewPending());
  // A second frame with nothing pending must not ask for the wave again.
  display.OnSimulate(nullptr);
  EXPECT_EQ(sound.system.requests.size(), 1u) << "played once";
}

// Two conditions hold a preview back: its delay must be over and the previous wave must have
// ended. Several changes in the meantime collapse into one preview that uses the latest values.
TEST_F(ProfileVoiceTest, ChangesWithinTheDelayGiveOneMorePreviewAfterTheWaveEnds) {
  DisplayProfileVoice &display = Voice("Male01", 1.0f);
  display.OnSimulate(nullptr);
  RecordingWave *first = sound.system.Last();
  ASSERT_NE(first, nullptr);
  // The changes come at 0, 50 and 100 ms, each less than the 200 ms delay after the one before.
  // The handler is called directly with the position the thumb was given.
  for (float position : {0.9f, 1.0f, 1.1f}) {
    Slider(display, 104)->SetThumbPos(position);
    display.OnSliderPosChanged(display.GetCtrl(104), position);
    clock.now += 50;
    display.OnSimulate(nullptr);
  }
  // The clock is now 650 ms past the first change, so the delay is long over. What still holds the
  // preview back is the first wave, which has not finished.
  clock.now += 500;
  display.OnSimulate(nullptr);
  EXPECT_EQ(sound.system.requests.size(), 1u) << "the wave that plays is not cut";
  first->finished = true;
  // One frame does both steps in order: it stops and releases the finished wave, then starts the
  // waiting preview. If the release came after the check for a playing wave, the new request would
  // slip to the next frame.
  display.OnSimulate(nullptr);
  EXPECT_TRUE(first->Has("Stop")) << "the finished wave is stopped and released";
  ASSERT_EQ(sound.system.requests.size(), 2u);
  EXPECT_FLOAT_EQ(sound.system.Last()->Last("SetVolume")[1], 1.1f) << "at the last pitch";
  display.OnSimulate(nullptr);
  EXPECT_EQ(sound.system.requests.size(), 2u);

  // A change of speaker waits the 200 ms.
  sound.system.Last()->finished = true;
  // This frame releases the second wave while nothing is pending, so from here on the delay is the
  // only thing that can hold back the next preview.
  display.OnSimulate(nullptr);
  List(display, 101)->SetCurSel(1, true);
  // The limit is tested from both sides: at 199 ms nothing is requested, and at exactly 200 ms the
  // preview plays.
  clock.now += 199;
  display.OnSimulate(nullptr);
  EXPECT_EQ(sound.system.requests.size(), 2u);
  clock.now += 1;
  display.OnSimulate(nullptr);
  ASSERT_EQ(sound.system.requests.size(), 3u);
  EXPECT_EQ(sound.system.requests[2].name, "sounds\\v\\hello.wss") << "a leading backslash: from the root";
}

// With the option on, the folder is the second item of the speaker's "voices" array. Male01 has
// one and plays from m01s; Male02 has a single item, and there is no fallback to the first.
TEST_F(ProfileVoiceTest, TheSingleVoiceOptionTakesTheSecondFolderAndNeedsOne) {
  Glob().config.singleVoice = true;
  DisplayProfileVoice &two = Voice("Male01");
  two.OnSimulate(nullptr);
  ASSERT_EQ(sound.system.requests.size(), 1u);
  EXPECT_EQ(sound.system.requests[0].name, "voice\\m01s\\hello.wss");
  DisplayProfileVoice &one = Voice("Male02");
  one.OnSimulate(nullptr);
  // The requests add up over both displays, so the count staying at 1 means that the second
  // display asked for nothing.
  EXPECT_EQ(sound.system.requests.size(), 1u) << "a one-item list plays nothing";
  EXPECT_EQ(one.GetPreview(), nullptr);
}

// Three ways to end without a preview: the wave cannot be opened, the preview word is empty, or
// the speaker has no folder. In the first case the head must not get a speech either, or it would
// talk in silence.
TEST_F(ProfileVoiceTest, AMissingWaveOrWordPlaysNothingAndTheHeadGetsNothing) {
  sound.system.missing.insert("voice\\m01\\hello.wss");
  DisplayProfileVoice &display = Voice("Male01");
  display.OnSimulate(nullptr);
  EXPECT_EQ(display.GetPreview(), nullptr);
  EXPECT_EQ(Head(display.GetHead()).find("speech"), std::string::npos);
  std::string config = ProfileConfig();
  // The 17 characters replaced are exactly the text preview = "hello" with its quotes. The
  // configuration text is changed before UseGlobal, which puts it in use for the next display.
  config.replace(config.find("preview = \"hello\""), 17, "preview = \"\"");
  UseGlobal(config);
  Voice("Male01").OnSimulate(nullptr);
  // The one request is the failed one for hello.wss. The empty word is caught earlier and adds
  // none.
  EXPECT_EQ(sound.system.requests.size(), 1u);

  // A speaker whose "voices" array is empty has no folder to play from.
  config = ProfileConfig();
  const std::string voices = "voices[] = {\"Voice1\"};";
  // The search is checked first, because replacing at npos would throw and hide the real cause, a
  // changed fixture text.
  ASSERT_NE(config.find(voices), std::string::npos);
  config.replace(config.find(voices), voices.size(), "voices[] = {};");
  UseGlobal(config);
  DisplayProfileVoice &silent = Voice("Male01");
  silent.OnSimulate(nullptr);
  EXPECT_EQ(sound.system.requests.size(), 1u) << "an empty voices array plays nothing";
  EXPECT_EQ(silent.GetPreview(), nullptr);
}

// The speakers are the default output when the game is online and the flag is off; the other three
// combinations give the headset. The cases cover all four.
TEST_F(ProfileVoiceTest, DefaultsSelectTheFirstVoiceAndMaskAndTheOutputFollowsTheManager) {
  struct Case {
    bool outputFlag, online, speakers;
  } cases[] = {{false, false, false}, {true, false, false}, {false, true, true}, {true, true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.outputFlag) + " " + std::to_string(c.online));
    network.SetVoiceOutputFlag(c.outputFlag);
    network.online = c.online;
    // The global starts as the opposite of the expected value, so a correct result cannot be a
    // leftover from the setup.
    GVoiceThroughSpeakers = !c.speakers;
    DisplayProfileVoice &display = Voice("Male02", 1.2f, "Robot", !c.speakers);
    // The opening preview is played by this frame, so the pending preview checked below can only
    // come from the Default button.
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

// Here the rule means that the player may choose the output: offline, or online with the flag set.
// Cancel puts the old output back if the rule is the same as at opening; if it changed meanwhile,
// the old value belongs to another situation and is left alone.
TEST_F(ProfileVoiceTest, CancelRestoresTheOutputOnlyWhileTheRuleIsUnchanged) {
  struct Case {
    bool ruleChanges, restored;
  } cases[] = {{false, true}, {true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ruleChanges);
    network.SetVoiceOutputFlag(false);
    // In the second case the display opens online without the flag, so the rule does not hold.
    // Going offline below makes it hold, and Cancel then keeps the headset chosen in between.
    network.online = c.ruleChanges;
    GVoiceThroughSpeakers = true;
    DisplayProfileVoice &display = Voice("Male01", 1, "Normal", true);
    network.online = false;
    List(display, 106)->SetCurSel(0, true);
    EXPECT_FALSE(GVoiceThroughSpeakers) << "row 0 under the rule: the headset";
    // Button 2 is Cancel, and its number also becomes the exit code of the display.
    display.OnButtonClicked(2);
    EXPECT_EQ(GVoiceThroughSpeakers, c.restored);
    EXPECT_EQ(display.GetExitCode(), 2);
  }
  // The flag is cleared when the sessions close.
  network.SetVoiceOutputFlag(true);
  network.Close();
  EXPECT_FALSE(network.GetVoiceOutputFlag());
}

// The global can change while the display is open, so each frame copies it to the list. When the
// rule is off, the direction turns round: the display forces the speakers and sets the global too.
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
  // This reference keeps the wave alive after the display is gone, so its recorded calls can still
  // be read.
  Ref<AbstractWave> wave = display.GetPreview();
  ASSERT_NE(wave.GetRef(), nullptr);
  // Dropping the fixture's reference destroys the display, and that must stop the wave even though
  // it has not finished.
  voice = Ref<DisplayProfileVoice>();
  EXPECT_TRUE(static_cast<RecordingWave *>(wave.GetRef())->Has("Stop"));
}

// ---- the new-user display ----

// The new-user display's resource: the faces (102) and speakers (103), the
// two controls it hides and the head, whose "faceType" is given (none: no
// such entry; a null head: no head object).
std::string NewUserResource(const char *faceType = "Man", bool head = true) {
  // A null type leaves the whole entry out, which is a different case from an entry with an empty
  // string.
  const std::string type = faceType ? std::string("faceType = \"") + faceType + "\";" : "";
  return "class RscDisplayNewUser { idd = 42; class controls { " + Ctrl(102, 5) + Ctrl(103, 5) + Ctrl(111, 2) +
         Ctrl(112, 0) + " }; class objects { " +
         (head ? "class Head { type = 80; idc = 106; " + type + " };" : std::string()) + " }; };\n";
}

// The player's identity lives in globals that the new-user display reads when it opens. The
// fixture saves them, sets known values and puts the old ones back, so no test affects another.
class NewUserDisplayTest : public ProfileTest {
protected:
  void SetUp() override {
    ProfileTest::SetUp();
    UseGlobal(ProfileConfig() + NewUserResource());
    _face = GIdentityFace, _glasses = GIdentityGlasses, _speaker = GIdentitySpeaker, _pitch = GIdentityPitch;
    // Each value differs from the defaults for a new user (Default, None, Male01, 1.0), so a
    // result shows which source it came from.
    GIdentityFace = "Face1", GIdentityGlasses = "Round", GIdentitySpeaker = "Male02", GIdentityPitch = 1.1f;
  }
  void TearDown() override {
    // The display goes first, while the globals, the configuration and the base fixture it was
    // opened with are still in place.
    display = Ref<DisplayNewUser>();
    GIdentityFace = _face, GIdentityGlasses = _glasses, GIdentitySpeaker = _speaker, GIdentityPitch = _pitch;
    ProfileTest::TearDown();
  }
  // The returned reference is valid until the next Open or TearDown, since the fixture holds a
  // single display and a new one replaces it.
  DisplayNewUser &Open(bool editMode) {
    display = new DisplayNewUser(RString("alpha"), editMode);
    return *display;
  }

  Ref<DisplayNewUser> display;

private:
  RString _face, _glasses, _speaker;
  float _pitch = 1;
};

// When editing, each entry is looked up separately: the profile's Identity wins where it has the
// entry, and the player's global fills the gap. A profile with face and pitch alone thus gives
// Face3 and 0.9 but keeps Round and Male02. A new user ignores both sources.
TEST_F(NewUserDisplayTest, TheIdentityStartsFromThePlayerTheProfileOrTheDefaults) {
  struct Case {
    const char *name;
    bool editMode;
    const char *profile;
    const char *face, *glasses, *speaker, *squad;
    float pitch;
  } cases[] = {
      {"edited without Identity", true, "difficulty = \"Veteran\";", "Face1", "Round", "Male02", "", 1.1f},
      {"edited with Identity", true, "class Identity { face = \"Face3\"; pitch = 0.9; };", "Face3", "Round",
       "Male02", "", 0.9f},
      {"edited with every entry", true,
       "class Identity { face = \"Face2\"; glasses = \"None\"; speaker = \"Male01\"; pitch = 1.2; squad = \"S\"; };",
       "Face2", "None", "Male01", "S", 1.2f},
      {"new", false, "class Identity { face = \"Face3\"; };", "Default", "None", "Male01", "", 1.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Profile(c.profile);
    DisplayNewUser &shown = Open(c.editMode);
    EXPECT_EQ(Str(shown.GetFace()), c.face);
    EXPECT_EQ(Str(shown.GetGlasses()), c.glasses);
    EXPECT_EQ(Str(shown.GetSpeaker()), c.speaker);
    EXPECT_EQ(Str(shown.GetSquad()), c.squad);
    EXPECT_FLOAT_EQ(shown.GetPitch(), c.pitch);
    // Unlike the voice choice, this display does not arm a preview when it opens.
    EXPECT_FALSE(shown.IsPreviewPending());
    // A search that may match at position 0 only is a test for the beginning. The opening values
    // must come first here, and calls from the list events may follow.
    EXPECT_EQ(Head(shown.GetHead()).rfind(std::string("face ") + c.face + "; glasses " + c.glasses, 0), 0u)
        << Head(shown.GetHead());
    EXPECT_FALSE(Visible(shown, 111));
    EXPECT_FALSE(Visible(shown, 112));
  }
}

TEST_F(NewUserDisplayTest, TheFaceTypeIsTheFirstClassOfTheFacesOrTheHeads) {
  // The "count" value stands before the classes on purpose: the search for the first class has to
  // pass over entries that are not classes.
  const std::string faces = "class CfgFaces { count = 2; class Man { class Face1 { name = \"B face\"; }; }; "
                            "class Woman { class Face9 { name = \"W face\"; }; }; };";
  struct Case {
    const char *faceType; // of the head; null: no entry
    bool head;
    const char *type;
    std::vector<std::string> rows;
  } cases[] = {{nullptr, false, "Man", {"Face1"}},
               {"Woman", true, "Woman", {"Face9"}},
               {nullptr, true, "", {}}};
  // Without a head the first class, Man, is taken. With a head its own faceType decides, and a
  // head that lacks the entry gives an empty type and therefore no faces, not the first class.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    std::string config = ProfileConfig();
    // Everything from CfgFaces up to CfgGlasses is exchanged, which relies on the two classes
    // following each other in the fixture's text.
    const size_t from = config.find("class CfgFaces"), to = config.find("class CfgGlasses");
    config.replace(from, to - from, faces + "\n");
    UseGlobal(config + NewUserResource(c.faceType, c.head));
    DisplayNewUser &shown = Open(false);
    EXPECT_EQ(Str(shown.GetFaceType()), c.type);
    EXPECT_EQ(RowData(List(shown, 102)), c.rows);
  }
}

TEST_F(NewUserDisplayTest, TheFacesSkipDisabledOnesOfferTheCustomFaceWithAPictureAndSelectTheCurrent) {
  struct Case {
    const char *name;
    const char *disabled; // Face2's "disabled"
    const char *picture;
    const char *face;
    std::vector<std::string> rows;
    int selected;
  } cases[] = {
      {"disabled", "1", nullptr, "Face3", {"Face1", "Face3"}, 1},
      {"kept with 0", "0", nullptr, "Face3", {"Face1", "Face2", "Face3"}, 2},
      {"custom picture", "1", "face.paa", "Face3", {"Face1", "custom", "Face3"}, 2},
      {"unknown face", "1", nullptr, "Face7", {"Face1", "Face3"}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string config = ProfileConfig() + NewUserResource();
    // The value of the entry counts here: 0 keeps Face2 in the list and 1 drops it. The 12
    // characters replaced are the text disabled = 0.
    config.replace(config.find("disabled = 0"), 12, std::string("disabled = ") + c.disabled);
    UseGlobal(config);
    for (const char *name : {"face.paa", "face.jpg"}) (void)Platform::DeleteFile(user / name);
    if (c.picture) (void)user.Write(c.picture, "picture");
    Profile(std::string("class Identity { face = \"") + c.face + "\"; };");
    DisplayNewUser &shown = Open(true);
    EXPECT_EQ(RowData(List(shown, 102)), c.rows);
    // The row follows from what is offered. Face3 is row 1 when Face2 is dropped, but row 2 when
    // either Face2 or the custom face stands before it; the unknown Face7 falls back to row 0.
    EXPECT_EQ(List(shown, 102)->GetCurSel(), c.selected);
    // The selection is notified: the head wears the selected row's face.
    EXPECT_NE(Head(shown.GetHead()).find("face " + c.rows[c.selected]), std::string::npos) << Head(shown.GetHead());
  }
}

// The preview is armed by a change of the speaker and played by OnSimulate, not before its time
// and not while another wave plays.
TEST_F(NewUserDisplayTest, AnArmedPreviewPlaysOnceAtItsTimeAndWaitsForThePlayingOne) {
  Profile("class Identity { pitch = 0.9; };");
  DisplayNewUser &shown = Open(true);
  clock.now = 1000;
  // The profile names no speaker, so Male02 is the current one and row 0 is a real change. Armed
  // at 1000 with the 200 ms delay, the preview is due at 1200.
  List(shown, 103)->SetCurSel(0, true);
  ASSERT_TRUE(shown.IsPreviewPending());
  EXPECT_EQ(shown.GetPreviewTime(), 1200u);
  clock.now = 1199;
  shown.OnSimulate(nullptr);
  EXPECT_TRUE(sound.system.requests.empty()) << "not before its time";
  clock.now = 1200;
  shown.OnSimulate(nullptr);
  ASSERT_EQ(sound.system.requests.size(), 1u);
  EXPECT_EQ(sound.system.requests[0].name, "voice\\m01\\hello.wss");
  RecordingWave *first = sound.system.Last();
  ASSERT_NE(first, nullptr);
  const std::vector<float> volume = first->Last("SetVolume");
  ASSERT_GE(volume.size(), 2u);
  EXPECT_FLOAT_EQ(volume[0], 1.0f);
  EXPECT_FLOAT_EQ(volume[1], 0.9f) << "the pitch as frequency";
  EXPECT_EQ(shown.GetPreview(), first);
  EXPECT_FALSE(shown.IsPreviewPending());
  EXPECT_NE(Head(shown.GetHead()).find("speech voice\\m01\\hello.wss 0.9"), std::string::npos);
  EXPECT_FALSE(shown.GetHead()->GetHeadLogic().calls.empty()) << "the head's mimics ran";

  // A second preview waits for the first to end and be released.
  List(shown, 103)->SetCurSel(1, true);
  // The second preview was armed at 1200 and has been due since 1400. At 2000 it still waits,
  // because the first wave has not finished.
  clock.now = 2000;
  shown.OnSimulate(nullptr);
  EXPECT_EQ(sound.system.requests.size(), 1u);
  first->finished = true;
  shown.OnSimulate(nullptr);
  EXPECT_TRUE(first->Has("Stop"));
  ASSERT_EQ(sound.system.requests.size(), 2u);
  EXPECT_EQ(sound.system.requests[1].name, "sounds\\v\\hello.wss") << "a leading backslash: from the root";
}

} // namespace profiletest

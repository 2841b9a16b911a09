// The profile editor: its defaults and what it hands to the game, the
// profile read and written (other owners' keys kept, a broken file left
// alone), the sub-screens its buttons open and what it takes back from them.
#include "lib/Ui/profileEditor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Ui/displayMain.hpp"
#include "tests/lib/Ui/profileEditorFixture.hpp"

namespace profiletest {

namespace {

// An absent key gives "<missing>", so it can be told from a key whose value is empty. The test of
// the unknown sensitivity relies on that difference.
std::string EntryText(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry ? Str(entry->GetValue()) : "<missing>";
}

// Copies the overrides, in their order, into a standard container that EXPECT_EQ can compare in
// one step.
std::vector<std::pair<std::string, bool>> AxisList(const ControllerSettings &settings) {
  std::vector<std::pair<std::string, bool>> list;
  for (int i = 0; i < settings.axisY.Size(); ++i)
    list.emplace_back(Str(settings.axisY[i].name), settings.axisY[i].reverted);
  return list;
}

} // namespace

using EditProfileTest = ProfileTest;

TEST_F(EditProfileTest, WithoutAProfileTheDefaultsAreHandedToTheGame) {
  // An unusual default, so that the 1.3 read back below can only have come from the engine.
  engine.defaultGamma = 1.3f;
  // Both switches start off, so finding them on later proves that opening the editor wrote them.
  GShowTitles = GShowRadio = false;
  DisplayEditProfile &display = Editor();
  EXPECT_EQ(Str(display.GetFace()), "Default");
  EXPECT_EQ(Str(display.GetGlasses()), "None");
  EXPECT_EQ(Str(display.GetSpeaker()), "Male01");
  EXPECT_FLOAT_EQ(display.GetPitch(), 1.0f);
  EXPECT_EQ(Str(display.GetMask()), "Normal");
  EXPECT_EQ(Str(display.GetController().scheme), "Std");
  EXPECT_EQ(display.GetController().sensitivity, 1);
  EXPECT_TRUE(display.GetController().vibrations);
  EXPECT_TRUE(AxisList(display.GetController()).empty());
  // The same default volumes that the audio screen's default button sets: 7 for CD, 8 for effects
  // and 9 for speech.
  EXPECT_FLOAT_EQ(display.GetVolumeCD(), 7);
  EXPECT_FLOAT_EQ(display.GetVolumeFX(), 8);
  EXPECT_FLOAT_EQ(display.GetVolumeSpeech(), 9);
  EXPECT_FLOAT_EQ(display.GetBrightness(), 1.0f);
  EXPECT_FLOAT_EQ(display.GetGamma(), 1.3f);
  // ApplySettings gave them to the game.
  EXPECT_TRUE(GShowTitles && GShowRadio);
  EXPECT_FLOAT_EQ(engine.gamma, 1.3f);
  EXPECT_FLOAT_EQ(engine.GetBrightness(), 1.0f);
  EXPECT_FLOAT_EQ(sound.system.cdVolume, 7);
  EXPECT_FLOAT_EQ(sound.system.waveVolume, 8);
  EXPECT_FLOAT_EQ(sound.system.speechVolume, 9);
  // The resource: the name, the scheme's display name and the head.
  EXPECT_EQ(Str(display.GetResourceName()), "RscDisplayEditProfile");
  EXPECT_TRUE(display.GetEnableSimulation());
  EXPECT_EQ(Text(display, 109), "alpha");
  EXPECT_EQ(Text(display, 110), "Standard");
  EXPECT_EQ(Head(display.GetHead()), "face Default; glasses None");

  // Editor() keeps a single editor, so display must not be used after this line.
  DisplayEditProfile &inGame = Editor(true);
  EXPECT_EQ(Str(inGame.GetResourceName()), "RscDisplayEditProfileInGame");
  EXPECT_FALSE(inGame.GetEnableSimulation()) << "the world stops behind the in-game editor";
}

TEST_F(EditProfileTest, WithoutASoundSystemTheVolumesAreOneAndNoSoundCallIsMade) {
  SoundSystem *previous = GSoundSystem;
  // The sound system is absent both while the editor opens and while it saves, so either step
  // would show if it made a sound call. The pointer is restored before the checks.
  GSoundSystem = nullptr;
  DisplayEditProfile &display = Editor();
  (void)display.SaveProfile(RString("alpha"));
  GSoundSystem = previous;
  // The volumes are 1 here, not the 7, 8 and 9 that apply when there is a sound system.
  EXPECT_FLOAT_EQ(display.GetVolumeCD(), 1);
  EXPECT_FLOAT_EQ(display.GetVolumeSpeech(), 1);
  EXPECT_FLOAT_EQ(display.GetVolumeFX(), 1);
  EXPECT_TRUE(sound.system.settingCalls.empty());
}

TEST_F(EditProfileTest, TheProfileReplacesEveryEntryItHas) {
  // The values all differ from the defaults in the test without a profile, so an entry that was
  // skipped would show up as its default.
  Profile("class Identity { face = \"Face3\"; glasses = \"Round\"; speaker = \"Male02\"; pitch = 0.9; "
          "mask = \"Robot\"; };\n"
          "controller = \"Alt\"; sensitivity = \"HIGH\"; vibrations = 0;\n"
          "class ControllerSchemes { Car[] = {\"\", 1}; Tank[] = {\"\", 0}; };\n"
          "volumeCD = 2; volumeSpeech = 3; volumeFX = 4; brightness = 1.2; gamma = 0.8; showTitles = 0; "
          "showRadio = 0;\n");
  DisplayEditProfile &display = Editor();
  EXPECT_EQ(Str(display.GetFace()), "Face3");
  EXPECT_EQ(Str(display.GetGlasses()), "Round");
  EXPECT_EQ(Str(display.GetSpeaker()), "Male02");
  EXPECT_FLOAT_EQ(display.GetPitch(), 0.9f);
  EXPECT_EQ(Str(display.GetMask()), "Robot");
  EXPECT_EQ(Str(display.GetController().scheme), "Alt");
  EXPECT_EQ(display.GetController().sensitivity, 2) << "the name is found without case";
  EXPECT_FALSE(display.GetController().vibrations);
  EXPECT_EQ(AxisList(display.GetController()),
            (std::vector<std::pair<std::string, bool>>{{"Car", true}, {"Tank", false}}));
  EXPECT_FLOAT_EQ(display.GetVolumeCD(), 2);
  EXPECT_FLOAT_EQ(display.GetVolumeSpeech(), 3);
  EXPECT_FLOAT_EQ(display.GetVolumeFX(), 4);
  EXPECT_FLOAT_EQ(display.GetBrightness(), 1.2f);
  EXPECT_FLOAT_EQ(display.GetGamma(), 0.8f);
  EXPECT_FALSE(display.GetShowTitles());
  EXPECT_FALSE(display.GetShowRadio());
  EXPECT_FALSE(GShowTitles) << "applied to the game";
  EXPECT_EQ(Text(display, 110), "Alternative");
  EXPECT_EQ(Head(display.GetHead()), "face Face3; glasses Round");

  Profile("sensitivity = \"Extreme\";\n");
  // Editor() builds a new editor that reads the file again, so the value kept is the default 1 and
  // not the 2 of the editor above.
  EXPECT_EQ(Editor().GetController().sensitivity, 1) << "an unknown name keeps the value before";
  Profile("sensitivity = \"low\";\n");
  EXPECT_EQ(Editor().GetController().sensitivity, 0);
}

TEST_F(EditProfileTest, SavingWritesTheEditorsKeysAndKeepsEveryOtherOwnersKey) {
  // This is what the editor loads. Car has a third element and a text in front, but its flag is
  // still read from the second element, as true.
  Profile("difficulty = \"Veteran\"; lastSPMission = \"m01.World\"; headBob = 0.5;\n"
          "class Filter { maxPing = 200; };\n"
          "class ControllerSchemes { Air[] = {\"\", 1}; Car[] = {\"x\", 1, 7}; };\n"
          "class Identity { squad = \"kept\"; };\n");
  DisplayEditProfile &display = Editor();
  // Differs from the 0.5 in the file, so the check after saving can tell that the profile on disk
  // was applied.
  Glob().config.headBob = 0.25f;
  // The profile's own Y-axis list is what the file has; one more kind.
  Profile("difficulty = \"Veteran\"; lastSPMission = \"m01.World\"; headBob = 0.5;\n"
          "class Filter { maxPing = 200; };\n"
          "class ControllerSchemes { Air[] = {\"\", 0}; Ship[] = {\"keep\", 0}; };\n"
          "class Identity { squad = \"kept\"; };\n");
  // The file has changed since it was loaded: Air is now 0, Car is gone and Ship is new. Saving
  // merges the loaded list into the present file, so Air returns to 1, Car is created again and
  // Ship is left alone.
  ASSERT_TRUE(display.SaveProfile(RString("alpha")));
  EXPECT_FLOAT_EQ(Glob().config.headBob, 0.5f) << "the profile on disk was applied first";
  std::unique_ptr<ParamFile> saved = Saved();
  const ParamFile &file = *saved;
  // The first group are the editor's own keys, and the last two belong to others and must survive.
  // The speech volume is 9 and the effects volume 8, so mixing them up would show.
  struct Case {
    const char *key, *value;
  } root[] = {{"version", "2"},         {"controller", "Std"},    {"sensitivity", "Medium"}, {"vibrations", "1"},
              {"volumeCD", "7"},        {"volumeSpeech", "9"},    {"volumeFX", "8"},         {"brightness", "1"},
              {"gamma", "1"},           {"showTitles", "1"},      {"showRadio", "1"},        {"difficulty", "Veteran"},
              {"lastSPMission", "m01.World"}};
  for (const Case &c : root) EXPECT_EQ(EntryText(file, c.key), c.value) << c.key;
  ASSERT_TRUE(file.FindEntry("Filter") && file.FindEntry("Filter")->IsClass());
  EXPECT_EQ(EntryText(*file.FindEntry("Filter"), "maxPing"), "200");
  ParamEntryPtr identity = file.FindEntry("Identity");
  ASSERT_TRUE(identity && identity->IsClass());
  // The squad key is not the editor's, so the Identity class has to be updated in place and not
  // written anew.
  const Case identityCases[] = {{"face", "Default"}, {"glasses", "None"}, {"speaker", "Male01"},
                                {"pitch", "1"},      {"mask", "Normal"},  {"squad", "kept"}};
  for (const Case &c : identityCases) EXPECT_EQ(EntryText(*identity, c.key), c.value) << c.key;
  // The switches are written as integers.
  const std::string text = ProfileText();
  // The raw text is searched because EntryText() cannot show the kind of number: brightness, a
  // float, also reads as "1" above.
  EXPECT_NE(text.find("showTitles=1;"), std::string::npos) << text;
  // The Y-axis list as loaded: Air and Car rewritten as {"", flag}; Ship
  // (not in the list) stays.
  ParamEntryPtr schemes = file.FindEntry("ControllerSchemes");
  ASSERT_TRUE(schemes && schemes->IsClass());
  for (const char *kind : {"Air", "Car"}) {
    SCOPED_TRACE(kind);
    ParamEntryPtr entry = schemes->FindEntry(kind);
    ASSERT_TRUE(entry && entry->IsArray());
    // Car had three elements at loading; the entry is written anew with two, an empty text and the
    // flag.
    ASSERT_EQ(entry->GetSize(), 2);
    EXPECT_EQ(Str((*entry)[0].GetValueRaw()), "");
    EXPECT_TRUE((*entry)[1].IsIntValue());
    EXPECT_EQ((*entry)[1].GetInt(), 1);
  }
  ParamEntryPtr ship = schemes->FindEntry("Ship");
  ASSERT_TRUE(ship && ship->IsArray());
  // The text "keep" would have become empty if Ship had been rewritten like the kinds in the list.
  EXPECT_EQ(Str((*ship)[0].GetValueRaw()), "keep");
}

TEST_F(EditProfileTest, AnUnknownSensitivityIsSavedAsAnEmptyName) {
  DisplayEditProfile &display = Editor();
  display.OnButtonClicked(DisplayEditProfile::IDCController);
  auto *controller = dynamic_cast<DisplayProfileController *>(display.GetChild());
  ASSERT_NE(controller, nullptr);
  // The named values are 0 to 2 (Low, Medium, High), so 5 has no name.
  controller->GetSettings().sensitivity = 5;
  // Code 1 stands for OK: the editor takes the child's settings and saves the profile. The key is
  // then present but empty, since an absent one would read as "<missing>".
  display.OnChildDestroyed(DisplayProfileController::IDD, 1);
  EXPECT_EQ(EntryText(*Saved(), "sensitivity"), "");
}

TEST_F(EditProfileTest, AProfileThatDoesNotParseIsLeftAsItWas) {
  // The Filter class is not closed, so the file cannot be parsed. Writing the editor's keys alone
  // would lose the difficulty and the filter.
  const std::string broken = "difficulty = \"Veteran\";\nclass Filter { maxPing = 200;\n";
  Profile(broken);
  DisplayEditProfile &display = Editor();
  EXPECT_FALSE(display.SaveProfile(RString("alpha")));
  EXPECT_EQ(ProfileText(), broken);
  EXPECT_TRUE(clock.Has("User profile was not parsed! File name '"));
  // The failed save does not hold the editor open: it still ends with code 1.
  display.OnButtonClicked(1);
  EXPECT_EQ(ProfileText(), broken) << "OK keeps it too";
  EXPECT_EQ(display.GetExitCode(), 1);
}

TEST_F(EditProfileTest, AMissingFolderAndFileAreCreated) {
  DisplayEditProfile &display = Editor();
  const std::string path = Str(GetUserParamsPath(RString("beta")));
  ASSERT_FALSE(path.empty());
  // Makes sure that the profile found after saving was created by SaveProfile() and not left from
  // before.
  ASSERT_FALSE(Platform::PathExists(path));
  ASSERT_TRUE(display.SaveProfile(RString("beta")));
  ParamFile file;
  ASSERT_EQ(file.Parse(path.c_str()), LSOK);
  EXPECT_EQ(EntryText(file, "version"), "2");
}

TEST_F(EditProfileTest, OkAndCancelBothSaveAndEndWithTheirCode) {
  // Here Cancel (2) saves as OK (1) does, unlike in the sub-screens, where it puts the opening
  // values back.
  for (int idc : {1, 2}) {
    SCOPED_TRACE(idc);
    // Written again in each pass; otherwise the second pass would find the version key that the
    // first one saved.
    Profile("difficulty = \"Veteran\";\n");
    DisplayEditProfile &display = Editor();
    display.OnButtonClicked(idc);
    EXPECT_EQ(display.GetExitCode(), idc);
    EXPECT_EQ(EntryText(*Saved(), "version"), "2");
    EXPECT_EQ(EntryText(*Saved(), "difficulty"), "Veteran");
  }
}

TEST_F(EditProfileTest, TheButtonsOpenTheSubScreensWithTheEditedValues) {
  // Values other than the defaults, so a sub-screen that opened with its own defaults would be
  // noticed. showTitles is missing on purpose of the check below: it keeps its default, on, while
  // showRadio is read as off.
  Profile("class Identity { face = \"Face3\"; glasses = \"Round\"; speaker = \"Male02\"; pitch = 0.9; "
          "mask = \"Robot\"; };\nvolumeCD = 2; volumeSpeech = 3; volumeFX = 4; brightness = 1.2; gamma = 0.8; "
          "showRadio = 0; controller = \"Alt\";\n");
  for (bool simulation : {true, false}) {
    SCOPED_TRACE(simulation);
    DisplayEditProfile &display = Editor();
    // A sub-screen has to take over the editor's simulation flag; both states are tried, so a
    // fixed value in a child would fail in one of the passes.
    display.SetEnableSimulation(simulation);
    // The voice screen receives this global as its speakers flag, which appears as row 1 of list
    // 106.
    GVoiceThroughSpeakers = true;

    display.OnButtonClicked(102);
    auto *faceChild = dynamic_cast<DisplayProfileFace *>(display.GetChild());
    ASSERT_NE(faceChild, nullptr);
    EXPECT_EQ(faceChild->GetIDD(), 77);
    EXPECT_EQ(Str(faceChild->GetFace()), "Face3");
    EXPECT_EQ(Str(faceChild->GetGlasses()), "Round");
    EXPECT_EQ(faceChild->GetEnableSimulation(), simulation);
    // Code 2 closes the child without taking its values, which leaves the editor free to open the
    // next one.
    display.OnChildDestroyed(77, 2);

    // Both buttons open the same class with the same values; the resource is what differs, the
    // full voice screen for 103 and the mask screen for 112.
    for (int idc : {103, 112}) {
      display.OnButtonClicked(idc);
      auto *voiceChild = dynamic_cast<DisplayProfileVoice *>(display.GetChild());
      ASSERT_NE(voiceChild, nullptr);
      EXPECT_EQ(Str(voiceChild->GetResourceName()), idc == 103 ? "RscDisplayProfileVoice" : "RscDisplayVoiceMask");
      EXPECT_EQ(voiceChild->GetIDD(), 78);
      EXPECT_EQ(Str(voiceChild->GetSpeaker()), "Male02");
      EXPECT_NEAR(voiceChild->GetPitch(), 0.9f, 1e-6f);
      EXPECT_EQ(Str(voiceChild->GetMask()), "Robot");
      EXPECT_EQ(List(*voiceChild, 106)->GetCurSel(), 1) << "the speakers flag passed in";
      EXPECT_EQ(Head(voiceChild->GetHead()), "face Face3; glasses Round");
      EXPECT_EQ(voiceChild->GetEnableSimulation(), simulation);
      display.OnChildDestroyed(78, 2);
    }

    display.OnButtonClicked(104);
    auto *controller = dynamic_cast<DisplayProfileController *>(display.GetChild());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetIDD(), 79);
    EXPECT_EQ(Str(controller->GetSettings().scheme), "Alt");
    EXPECT_EQ(controller->GetEnableSimulation(), simulation);
    display.OnChildDestroyed(79, 2);

    display.OnButtonClicked(105);
    auto *audio = dynamic_cast<DisplayProfileAudio *>(display.GetChild());
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->GetIDD(), 80);
    EXPECT_FLOAT_EQ(audio->GetVolumeCD(), 2);
    EXPECT_FLOAT_EQ(audio->GetVolumeSpeech(), 3);
    EXPECT_FLOAT_EQ(audio->GetVolumeFX(), 4);
    EXPECT_EQ(audio->GetEnableSimulation(), simulation);
    display.OnChildDestroyed(80, 2);

    display.OnButtonClicked(106);
    auto *video = dynamic_cast<DisplayProfileVideo *>(display.GetChild());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetIDD(), 81);
    EXPECT_FLOAT_EQ(video->GetBrightness(), 1.2f);
    // The value has gone through the slider and back: gamma 0.8 stands at -1.25, and -1 / -1.25 is
    // 0.8 again.
    EXPECT_FLOAT_EQ(video->GetGamma(), 0.8f);
    EXPECT_TRUE(video->GetShowTitles());
    EXPECT_FALSE(video->GetShowRadio());
    EXPECT_EQ(video->GetEnableSimulation(), simulation);
    display.OnChildDestroyed(81, 2);
    EXPECT_EQ(display.GetChild(), nullptr);
  }
}

TEST_F(EditProfileTest, TheCreditsPlayOnlyOutsideAMission) {
  UseGlobal(ProfileConfig() + "class CfgCredits { cutscene = \"nodot\"; };\n");
  // Confirms that the new config is in force. Without this the silence of the in-game editor below
  // would prove nothing.
  ASSERT_EQ(Str(Pars().FindEntry("CfgCredits")->FindEntry("cutscene")->GetValue()), "nodot");
  // The in-game editor goes first: the reported lines are kept, so the message caused by the other
  // editor would spoil the check for its absence.
  Editor(true).OnButtonClicked(114);
  EXPECT_FALSE(clock.Has("Wrong credits cutscene"));
  Editor(false).OnButtonClicked(114);
  EXPECT_TRUE(clock.Has("Wrong credits cutscene: nodot")) << "the options hub's credits were asked";
}

TEST_F(EditProfileTest, AcceptedSubScreensAreTakenSavedAndHandedOn) {
  DisplayEditProfile &display = Editor();
  // Face and glasses: taken, saved and shown on the head.
  display.OnButtonClicked(102);
  auto *faceChild = dynamic_cast<DisplayProfileFace *>(display.GetChild());
  ASSERT_NE(faceChild, nullptr);
  // The faces are sorted by their shown names and the disabled one is left out, so row 0 is "A
  // face" (Face3) and row 1 is "B face" (Face1).
  List(*faceChild, 101)->SetCurSel(1, true);
  // The glasses of scope 1 are not listed, so row 0 is None and row 1 is Round.
  List(*faceChild, 102)->SetCurSel(1, true);
  // Drops the calls made when the editor opened, so that the comparison below sees just the new
  // face and glasses being put on the head.
  display.GetHead()->calls.clear();
  display.OnChildDestroyed(77, 1);
  EXPECT_EQ(display.GetChild(), nullptr);
  EXPECT_EQ(Str(display.GetFace()), "Face1");
  EXPECT_EQ(Str(display.GetGlasses()), "Round");
  EXPECT_EQ(Head(display.GetHead()), "face Face1; glasses Round");
  EXPECT_EQ(EntryText(*Saved()->FindEntry("Identity"), "face"), "Face1");

  // Voice: taken, the mask to the network, saved.
  display.OnButtonClicked(103);
  auto *voiceChild = dynamic_cast<DisplayProfileVoice *>(display.GetChild());
  ASSERT_NE(voiceChild, nullptr);
  List(*voiceChild, 101)->SetCurSel(1, true);
  // The position is set without reporting a move, so the editor must get the pitch from the slider
  // when it takes the child's values.
  Slider(*voiceChild, 104)->SetThumbPos(1.2f);
  List(*voiceChild, 105)->SetCurSel(1, true);
  // Cleared right before the close, so the first mask recorded is the one the editor hands on when
  // it takes the voice.
  network.masks.clear();
  display.OnChildDestroyed(78, 1);
  EXPECT_EQ(Str(display.GetSpeaker()), "Male02");
  EXPECT_FLOAT_EQ(display.GetPitch(), 1.2f);
  EXPECT_EQ(Str(display.GetMask()), "Robot");
  ASSERT_FALSE(network.masks.empty());
  EXPECT_EQ(network.masks.front(), "Robot") << "before the save re-applies the profile on disk";
  EXPECT_EQ(EntryText(*Saved()->FindEntry("Identity"), "mask"), "Robot");

  // Controller: a copy, the scheme's name shown, saved.
  display.OnButtonClicked(104);
  auto *controller = dynamic_cast<DisplayProfileController *>(display.GetChild());
  ASSERT_NE(controller, nullptr);
  // GetSettings() gives access to the child's own settings, so these lines stand for choices made
  // on the screen. The editor copies them when the child closes with 1.
  controller->GetSettings().scheme = RString("Alt");
  controller->GetSettings().sensitivity = 0;
  controller->GetSettings().axisY.Add(VehicleAxisY{RString("Car"), true});
  display.OnChildDestroyed(79, 1);
  EXPECT_EQ(Str(display.GetController().scheme), "Alt");
  EXPECT_EQ(AxisList(display.GetController()), (std::vector<std::pair<std::string, bool>>{{"Car", true}}));
  EXPECT_EQ(Text(display, 110), "Alternative");
  EXPECT_EQ(EntryText(*Saved(), "controller"), "Alt");
  EXPECT_EQ(EntryText(*Saved(), "sensitivity"), "Low");

  // Audio and video: the values taken and saved.
  display.OnButtonClicked(105);
  // Again no move is reported, so the sound system does not learn of these positions; the volumes
  // taken below are read from the sliders.
  for (auto [idc, volume] : {std::pair{103, 1.0f}, {106, 2.0f}, {109, 3.0f}})
    Slider(*display.GetChild(), idc)->SetThumbPos(volume);
  display.OnChildDestroyed(80, 1);
  EXPECT_FLOAT_EQ(display.GetVolumeCD(), 1);
  EXPECT_FLOAT_EQ(display.GetVolumeSpeech(), 2);
  EXPECT_FLOAT_EQ(display.GetVolumeFX(), 3);
  EXPECT_EQ(EntryText(*Saved(), "volumeFX"), "3");
  display.OnButtonClicked(106);
  Slider(*display.GetChild(), 101)->SetThumbPos(0.7f);
  // The position for gamma 1.5, by the slider's rule of -1 / gamma.
  Slider(*display.GetChild(), 104)->SetThumbPos(-1 / 1.5f);
  List(*display.GetChild(), 107)->SetCurSel(0, true);
  display.OnChildDestroyed(81, 1);
  EXPECT_FLOAT_EQ(display.GetBrightness(), 0.7f);
  EXPECT_FLOAT_EQ(display.GetGamma(), 1.5f);
  EXPECT_FALSE(display.GetShowTitles());
  EXPECT_EQ(EntryText(*Saved(), "showTitles"), "0");
}

TEST_F(EditProfileTest, SubScreensClosedWithCancelChangeAndSaveNothing) {
  DisplayEditProfile &display = Editor();
  for (int idc : {102, 103, 104, 105, 106}) {
    SCOPED_TRACE(idc);
    display.OnButtonClicked(idc);
    ControlsContainer *child = display.GetChild();
    ASSERT_NE(child, nullptr);
    // Leaves something to discard: the audio sliders go to 0 here and the controller scheme to Alt
    // below. If code 2 were treated as OK, the checks at the end would fail.
    if (dynamic_cast<DisplayProfileAudio *>(child))
      for (int slider : {103, 106, 109}) Slider(*child, slider)->SetThumbPos(0);
    if (auto *controller = dynamic_cast<DisplayProfileController *>(child)) controller->GetSettings().scheme = "Alt";
    display.OnChildDestroyed(child->GetIDD(), 2);
    EXPECT_EQ(display.GetChild(), nullptr);
  }
  // No profile was written in this test, so the mere existence of the file would mean that a
  // cancelled sub-screen had saved.
  EXPECT_FALSE(Platform::PathExists(user / "alpha.cfg"));
  EXPECT_EQ(Str(display.GetController().scheme), "Std");
  EXPECT_FLOAT_EQ(display.GetVolumeCD(), 7);
  // The list is not cleared in this test, so it also shows that opening the editor without a
  // profile hands no mask to the network.
  EXPECT_TRUE(network.masks.empty());
}

TEST_F(EditProfileTest, TheMenusOpenTheEditorOfTheCurrentPlayer) {
  // The argument has the opposite sense of IsInGame(): true comes from the main menu and gives an
  // editor outside a mission, false comes from the pause menu and gives the in-game one.
  Ref<Display> fromMenu = CreateProfileEditor(true);
  auto *menuEditor = dynamic_cast<DisplayEditProfile *>(fromMenu.GetRef());
  ASSERT_NE(menuEditor, nullptr);
  EXPECT_EQ(Str(menuEditor->GetName()), "alpha");
  EXPECT_FALSE(menuEditor->IsInGame());
  Ref<Display> fromPause = CreateProfileEditor(false);
  auto *pauseEditor = dynamic_cast<DisplayEditProfile *>(fromPause.GetRef());
  ASSERT_NE(pauseEditor, nullptr);
  EXPECT_TRUE(pauseEditor->IsInGame());
}

} // namespace profiletest

// The profile parameter file of the current player and the operations over
// it: paths, opening and saving, applying the profile, the identity, the
// difficulty, the last campaign mission, the player name and the archive
// forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Common/gameDirs.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/registry.hpp"
#include "lib/Engine/mbcs.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Turns an RString with null data into an empty string, because building a std::string from a null
// pointer is undefined.
std::string ProfileText(const RString &text) { return text.Data() ? text.Data() : ""; }

// Records the readers' calls: "input", "engine", "scene", "sound", each
// with the profile's "headBob" when it has one.
class RecordingProfileReaders : public UserProfileReaders {
public:
  void LoadInput(const ParamFile &profile) override { Note("input", profile); }
  void LoadEngine(const ParamFile &profile, const ParamFile &) override { Note("engine", profile); }
  void LoadScene(const ParamFile &profile, const ParamFile &) override { Note("scene", profile); }
  void LoadSound(const ParamFile &profile) override { Note("sound", profile); }
  std::vector<std::string> calls;

private:
  // The profile's value goes into the record so that a test sees both the order of the calls and
  // which file was handed over: with headBob = 2 the input reader notes "input 2", and without the
  // key plain "input".
  void Note(const char *what, const ParamFile &profile) {
    ParamEntryPtr bob = profile.FindEntry("headBob");
    calls.push_back(std::string(what) + (bob ? " " + ProfileText(bob->GetValue()) : std::string()));
  }
};

// The player "Alpha" with a folder under a temporary documents folder, a
// working folder of the test's, a global configuration with voice types
// and masks, the difficulties "Recruit" and "Veteran" (default 0) and the
// recording readers. Everything comes back at the end.
class UserProfile : public ::testing::Test {
protected:
  // The order matters: the environment is set before anything looks up a folder or the registry,
  // and the player scope is made before the path is asked for, since that path depends on the
  // current player.
  void SetUp() override {
    previousFolder = Platform::CurrentFolder();
    // Relative mission folders such as "missions\" are looked up from here, so a test can put
    // mission files below work.
    ASSERT_TRUE(Platform::SetCurrentFolder(work.Path().string()));
    env.Set("HOME", home.Path().string());
    env.Set("CT_USER_NAME", "Owner");
    env.Set("CT_REGISTRY", home / "registry.txt");
    user = std::make_unique<uitest::UserFolderScope>(home / "docs", "Alpha");
    path = ProfileText(GetCurrentUserParamsPath());
    // The plain value at the head of CfgVoiceTypes is there on purpose: the default speaker has to
    // step over it and land on Male01.
    SetConfig("class CfgVoiceMask { class Normal {}; class Robot {}; };\n"
              "class CfgVoiceTypes { plain = 1; class Male01 {}; class Male02 {}; };\n");
    Config &config = Glob().config;
    // A difficulty is the index of its name in this list, so Recruit is 0 and Veteran is 1.
    config.diffNames.Clear();
    for (const char *name : {"Recruit", "Veteran"}) config.diffNames.AddValue(name);
    config.diffNames.Close();
    config.diffDefault = 0;
    config.difficulty = 0;
    // The previous readers are kept because the global pointer now refers to a member of this
    // fixture and must be put back before the fixture is destroyed.
    previousReaders = SetProfileReaders(&readers);
    SetLanguageByName("English");
    GLanguage = "English";
    // Starts empty, so a mask found later was set by the code under test.
    GVoiceMask = RString();
    previousPreprocessor = GParamPreprocessorFunctions;
    // With this hook the parser handles directives, which the profile containing #define relies
    // on.
    GParamPreprocessorFunctions = CPreprocessorHook();
  }
  void TearDown() override {
    GParamPreprocessorFunctions = previousPreprocessor;
    SetProfileReaders(previousReaders);
    // One test points this global at a sound system on its own stack; the pointer must not outlive
    // that test.
    GSoundSystem = nullptr;
    SetLanguageByName("English");
    SetMission(RString(), RString(), RString(), RString(), RString(), false);
    ClearStringtables();
    Pars().Clear();
    Glob().config.diffNames.Clear();
    // The player scope ends while the temporary folders still exist, and the working folder is
    // left before the work member is destroyed.
    user.reset();
    (void)Platform::SetCurrentFolder(previousFolder);
  }
  // Replaces the whole global configuration, so nothing from an earlier text remains. A failed
  // ASSERT here returns from this helper alone; the calling test goes on.
  static void SetConfig(const std::string &text) {
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  }
  // The name is spelled out for the player Alpha; it is the same file as path, as the first test
  // checks.
  void WriteProfile(const std::string &text) { user->Write("Alpha.cfg", text); }
  std::string Profile() const { return testsupport::TempDir::Read(path); }

  // Members are destroyed in reverse order, so env and user are gone before the folders they refer
  // to.
  testsupport::TempDir home, work;
  scenetest::EnvironmentScope env;
  std::unique_ptr<uitest::UserFolderScope> user;
  std::string path, previousFolder;
  RecordingProfileReaders readers;
  UserProfileReaders *previousReaders = nullptr;
  PreprocessorFunctions *previousPreprocessor = nullptr;
};

TEST_F(UserProfile, PathsAreTheEncodedNameInThePlayersFolder) {
  EXPECT_EQ(path, user->Folder() + "/Alpha.cfg");
  // In the file name a slash becomes %2f, a space %20 and a percent sign is doubled, so "A/b c%"
  // gives "A%2fb%20c%%.cfg".
  const std::string odd = ProfileText(GetUserParamsPath(RString("A/b c%")));
  EXPECT_EQ(odd, std::string(GetUserDir(RString("A/b c%")).Data()) + "/A%2fb%20c%%.cfg");
  EXPECT_EQ(odd, ProfileText(GetUserParamsPath(RString("A/b c%"), true)));
  // A name never leads out of the profiles' folder.
  const std::string dots = ProfileText(GetUserParamsPath(RString("../../x")));
  EXPECT_EQ(dots.find("/../"), std::string::npos) << dots;

  banktest::FrameLines frame;
  // Without a player name there is no path, and parsing fails quietly: no line is reported. The
  // fixture's player scope puts the earlier name back.
  SetPlayerName(RString());
  EXPECT_TRUE(GetCurrentUserParamsPath().IsEmpty());
  ParamFile file;
  EXPECT_FALSE(ParseUserParams(file));
  EXPECT_TRUE(frame.lines.empty());
}

TEST_F(UserProfile, AMissingFileIsCreatedBySavingAndABrokenOneKeepsItsName) {
  ParamFile missing;
  EXPECT_FALSE(ParseUserParams(missing));
  // The failed parse still gives the file its name; without it SaveToOwnName below would not know
  // where to create the profile.
  EXPECT_EQ(ProfileText(missing.GetName()), path);
  missing.Add(RStringB("blood"), int32_t(0));
  ASSERT_EQ(missing.SaveToOwnName(), LSOK);
  // Saved lines end with a carriage return and a line feed, so the file has to be read back
  // unchanged for this to match.
  EXPECT_NE(Profile().find("blood=0;\r\n"), std::string::npos) << Profile();

  WriteProfile("#define V 3\nheadBob = V;\n");
  ParamFile defined;
  ASSERT_TRUE(ParseUserParams(defined));
  EXPECT_EQ((defined >> "headBob")->GetInt(), 3);

  banktest::FrameLines frame;
  WriteProfile("broken = ;;{\n");
  ParamFile broken;
  EXPECT_FALSE(ParseUserParams(broken));
  EXPECT_EQ(ProfileText(broken.GetName()), path);
}

TEST_F(UserProfile, ApplyingTheProfileSetsBloodHeadBobAndDifficulty) {
  struct Case {
    const char *profile; // null: no file
    const char *language;
    int32_t blood;
    float headBob;
    int32_t difficulty;
  };
  // Without a blood key the language decides: 1 for English, 0 for Korean, while a stored blood=1
  // wins over Korean. Difficulty names match whatever their case, and an unknown one such as
  // "Godlike" falls back to the default, 0.
  const Case cases[] = {
      {nullptr, "English", 1, 1.0f, 0},
      {nullptr, "Korean", 0, 1.0f, 0},
      {"blood=1;", "Korean", 1, 1.0f, 0},
      {"difficulty=\"Veteran\"; headBob=0.5;", "English", 1, 0.5f, 1},
      {"difficulty=\"veteran\";", "English", 1, 1.0f, 1},
      {"difficulty=\"Godlike\";", "English", 1, 1.0f, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.profile ? c.profile : "(none)");
    (void)Platform::DeleteFile(path);
    if (c.profile) WriteProfile(c.profile);
    SetLanguageByName(c.language);
    Config &config = Glob().config;
    // No case expects 7, so a setting that was left alone shows up as a failure.
    config.bloodLevel = 7;
    config.headBob = 7;
    config.difficulty = 7;
    banktest::FrameLines frame;
    ApplyUserProfile();
    ASSERT_FALSE(frame.lines.empty());
    EXPECT_EQ(frame.lines.front(), "log: Updating user profile Alpha");
    EXPECT_EQ(config.bloodLevel, c.blood);
    EXPECT_FLOAT_EQ(config.headBob, c.headBob);
    EXPECT_EQ(config.difficulty, c.difficulty);
  }
}

TEST_F(UserProfile, TheOwnersReadersRunInOrderWithTheProfile) {
  WriteProfile("headBob = 2;\n");
  ApplyUserProfile();
  // The sound reader is missing here because no sound system is set; once GSoundSystem points to
  // one, it runs last.
  EXPECT_EQ(readers.calls, (std::vector<std::string>{"input 2", "engine 2", "scene 2"}));
  RecordingSoundSystem sound;
  GSoundSystem = &sound;
  readers.calls.clear();
  ApplyUserProfile();
  EXPECT_EQ(readers.calls, (std::vector<std::string>{"input 2", "engine 2", "scene 2", "sound 2"}));
}

TEST_F(UserProfile, TheVoiceMaskIsTheFirstMaskOrTheProfilesChoice) {
  ApplyUserProfile();
  // There is no profile file yet, so the first class of CfgVoiceMask is taken.
  EXPECT_EQ(ProfileText(GVoiceMask), "Normal");
  WriteProfile("class Identity { mask = \"Robot\"; };\n");
  ApplyUserProfile();
  EXPECT_EQ(ProfileText(GVoiceMask), "Robot");

  // With no mask classes and no choice in the profile there is nothing to pick, and the present
  // mask must survive.
  SetConfig("class CfgVoiceMask {};\n");
  WriteProfile("class Identity {};\n");
  GVoiceMask = RString("Kept");
  ApplyUserProfile();
  EXPECT_EQ(ProfileText(GVoiceMask), "Kept");
}

TEST_F(UserProfile, TheIdentityComesFromTheProfileOrItsDefaults) {
  WriteProfile("headBob = 1;\n");
  // Stale values from an earlier player: loading has to overwrite them even though the profile has
  // no Identity class.
  GIdentityFace = RString("Old");
  GIdentityPitch = 3;
  EXPECT_EQ(ProfileText(LoadUserIdentity()), "");
  EXPECT_EQ(ProfileText(GIdentityFace), "Default");
  EXPECT_EQ(ProfileText(GIdentityGlasses), "None");
  EXPECT_EQ(ProfileText(GIdentitySpeaker), "Male01"); // the plain value before it is skipped
  EXPECT_FLOAT_EQ(GIdentityPitch, 1.0f);
  // Loading the identity applies the profile as well, which is what sets the mask.
  EXPECT_EQ(ProfileText(GVoiceMask), "Normal");

  WriteProfile("userAccount = \"acc7\";\nclass Identity { face = \"Face12\"; pitch = 0.9; speaker = \"Male02\"; };\n");
  EXPECT_EQ(ProfileText(LoadUserIdentity()), "acc7");
  EXPECT_EQ(ProfileText(GIdentityFace), "Face12");
  // Defaults are filled in key by key: the Identity class exists but names no glasses, so they are
  // "None" beside the chosen face.
  EXPECT_EQ(ProfileText(GIdentityGlasses), "None");
  EXPECT_EQ(ProfileText(GIdentitySpeaker), "Male02");
  EXPECT_FLOAT_EQ(GIdentityPitch, 0.9f);

  (void)Platform::DeleteFile(path);
  banktest::FrameLines frame;
  // Drops the calls noted by the two loads above, so the last check counts just the load without a
  // file.
  readers.calls.clear();
  EXPECT_EQ(ProfileText(LoadUserIdentity()), "");
  EXPECT_TRUE(frame.Has("User profile was not parsed! File name '" + path + "'."));
  EXPECT_FALSE(readers.calls.empty()) << "the profile is applied all the same";
}

TEST_F(UserProfile, ReloadingTheDifficultyNeedsAParsedProfile) {
  Config &config = Glob().config;
  WriteProfile("difficulty = \"Veteran\";\n");
  ReloadUserDifficulty();
  EXPECT_EQ(config.difficulty, 1);
  banktest::FrameLines frame;
  WriteProfile("difficulty = ;;{\n");
  // A profile that does not parse leaves the difficulty at 1, whereas one that parses but lacks
  // the key, as below, resets it to the default 0.
  ReloadUserDifficulty();
  EXPECT_EQ(config.difficulty, 1);
  WriteProfile("blood = 1;\n");
  ReloadUserDifficulty();
  EXPECT_EQ(config.difficulty, 0);
}

TEST_F(UserProfile, TheLastCampaignMissionIsWrittenBesideTheOtherKeys) {
  // The file lies in the folder "mission.world" below the mission's parent folder, where
  // SetMission finds the table that turns @STR_M01 into "Dawn Raid".
  work.Write("missions/m01.Intro/stringtable.csv", "LANGUAGE,English\nSTR_M01,Dawn Raid\n");
  const std::string others = "volumeFX = 0.25;\nclass Filter { serverName = \"x y\"; maxPing = 200; };\n"
                             "class MainMap { scale = 0.125; };\n";
  WriteProfile(others);
  SetMission(RString("Intro"), RString("m01"), RString("missions\\"), RString(), RString("@STR_M01"), false);
  SaveLastCampaignMission();
  ParamFile saved;
  ASSERT_TRUE(ParseUserParams(saved));
  EXPECT_EQ(ProfileText((saved >> "lastCampaignMission")->GetValue()), "Dawn Raid");
  EXPECT_FLOAT_EQ((saved >> "volumeFX")->GetFloat(), 0.25f);
  EXPECT_EQ(ProfileText((saved >> "Filter" >> "serverName")->GetValue()), "x y");
  EXPECT_EQ((saved >> "Filter" >> "maxPing")->GetInt(), 200);
  EXPECT_FLOAT_EQ((saved >> "MainMap" >> "scale")->GetFloat(), 0.125f);

  // With no display name given, the stored text is the mission and world names joined by a dot.
  SetMission(RString("Intro"), RString("m01"), RString("missions\\"), RString(), RString(), false);
  SaveLastCampaignMission();
  ParamFile plain;
  ASSERT_TRUE(ParseUserParams(plain));
  EXPECT_EQ(ProfileText((plain >> "lastCampaignMission")->GetValue()), "m01.Intro");

  (void)Platform::DeleteFile(path);
  SaveLastCampaignMission();
  EXPECT_FALSE(Platform::FileExists(path)) << "no profile is created";
  WriteProfile("broken = ;;{\n");
  banktest::FrameLines frame;
  SaveLastCampaignMission();
  // The text is compared whole: saving over a file that could not be parsed would lose what the
  // player had in it.
  EXPECT_EQ(Profile(), "broken = ;;{\n");
}

TEST_F(UserProfile, ThePlayerNameGoesToTheRegistryAndGetsAFolder) {
  Glob().playerNameChanged = false;
  SetPlayerName(RString("Bravo"));
  EXPECT_TRUE(Glob().playerNameChanged);
  const std::string folder = GetUserDir(RString("Bravo")).Data();
  // Setting the name does not make the folder; saving it to the registry does.
  ASSERT_FALSE(Platform::FolderExists(folder));
  SavePlayerNameToRegistry();
  std::string stored;
  EXPECT_EQ(Platform::RegistryReadString(PlayerNameRegistryKey, "player name", stored), Platform::RegistryStatus::Ok);
  EXPECT_EQ(stored, "Bravo");
  EXPECT_TRUE(Platform::FolderExists(folder));

  // A store that cannot be written: its parent is a file.
  home.Write("plain", "x");
  // A path below a plain file cannot be created, so the write fails. The player's folder must be
  // made regardless, and the first store must still hold "Bravo".
  env.Set("CT_REGISTRY", home / "plain/registry.txt");
  SetPlayerName(RString("Charlie"));
  SavePlayerNameToRegistry();
  EXPECT_TRUE(Platform::FolderExists(GetUserDir(RString("Charlie")).Data()));
  env.Set("CT_REGISTRY", home / "registry.txt");
  // The value's name is found in a different case from the lookup above.
  EXPECT_EQ(Platform::RegistryReadString(PlayerNameRegistryKey, "Player Name", stored), Platform::RegistryStatus::Ok);
  EXPECT_EQ(stored, "Bravo");
}

// A class saved through the archive, as the session filter keeps itself.
struct FilterLike : public SerializeClass {
  RString serverName;
  int32_t maxPing = 0;
  // One method serves both directions: a saving archive writes the members out and a loading
  // archive fills them.
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.Serialize("serverName", serverName, 1));
    PAR_CHECK(ar.Serialize("maxPing", maxPing, 1));
    return LSOK;
  }
};

TEST_F(UserProfile, TheArchiveFormsKeepTheFilesOtherKeys) {
  WriteProfile("volumeFX = 0.5;\nclass MainMap { scale = 2; };\nclass Filter { maxPing = 1; };\n");
  {
    ParamArchiveSave ar(1);
    // The saving archive first takes in the existing file. That is how volumeFX and MainMap
    // survive the save, while Filter's maxPing changes from 1 to 150.
    ASSERT_TRUE(ParseUserParams(ar));
    FilterLike filter;
    filter.serverName = RString("Night");
    filter.maxPing = 150;
    ASSERT_EQ(ar.SerializeObject("Filter", filter, 1), LSOK);
    ASSERT_TRUE(SaveUserParams(ar));
  }
  ParamFile saved;
  ASSERT_TRUE(ParseUserParams(saved)) << Profile();
  EXPECT_FLOAT_EQ((saved >> "volumeFX")->GetFloat(), 0.5f);
  EXPECT_FLOAT_EQ((saved >> "MainMap" >> "scale")->GetFloat(), 2.0f);
  EXPECT_EQ(ProfileText((saved >> "Filter" >> "serverName")->GetValue()), "Night");

  ParamArchiveLoad load;
  ASSERT_TRUE(ParseUserParams(load));
  // Starts with maxPing 0, so the 150 below can come just from the file.
  FilterLike loaded;
  ASSERT_EQ(load.SerializeObject("Filter", loaded, 1), LSOK);
  EXPECT_EQ(loaded.maxPing, 150);

  // Without a player there is no file to name, so both archive forms and the save answer false.
  SetPlayerName(RString());
  ParamArchiveSave none(1);
  EXPECT_FALSE(ParseUserParams(none));
  EXPECT_FALSE(SaveUserParams(none));
  ParamArchiveLoad noLoad;
  EXPECT_FALSE(ParseUserParams(noLoad));
}

// Runs without the fixture, so it clears the global configuration itself before each case and at
// the end.
TEST(DefaultSpeaker, IsTheFirstClassOfTheVoiceTypes) {
  struct Case {
    const char *config;
    const char *speaker;
  };
  // Plain values are skipped in the search for a class. A list without classes, a CfgVoiceTypes
  // that is itself a plain value and a missing entry all give an empty name.
  const Case cases[] = {
      {"class CfgVoiceTypes { a = 1; class B {}; class C {}; };", "B"},
      {"class CfgVoiceTypes { a = 1; };", ""},
      {"CfgVoiceTypes = 1;", ""},
      {"", ""},
  };
  for (const Case &c : cases) {
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(c.config, std::strlen(c.config), "config.cpp"), LSOK);
    EXPECT_EQ(ProfileText(GetDefaultSpeaker()), c.speaker) << c.config;
  }
  Pars().Clear();
}

} // namespace

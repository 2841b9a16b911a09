// The single mission display over a "Missions\" tree the tests write: the
// rows and their pictures, the lock and done keys, the overview and
// buttons of each kind of row, the start and resume of the selected
// mission and the children of the start chain; then the award and
// penalty scenes between campaign missions.
#include "lib/Ui/singleMission.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Ui/campaignFlow.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/cutsceneDisplays.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Ui/cutsceneFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace singlemissiontest {

using cutscenetest::HostPath;
using cutscenetest::MissionFile;
using cutscenetest::Str;

// Control 104 is present here, so Play starts a mission without asking for the difficulty; one
// test swaps in a resource without it. Anim103 stands outside the display class, so the display
// has no control 103 unless a test adds it, which changes how Back ends it.
constexpr const char *SingleMissionResource = R"(
overviewLockedMission = "locked";
class RscDisplaySelectDifficulty { idd = 85; };
class RscDisplaySingleMission {
  none = "none.paa"; done = "done.paa"; locked = "locked.paa";
  class controls {
    class Play { idc = 1; type = 0; style = 0; x = 0; y = 0.9; w = 0.1; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class Back { idc = 2; type = 0; style = 0; x = 0.2; y = 0.9; w = 0.1; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class List { idc = 101; type = 5; style = 0; x = 0; y = 0; w = 0.3; h = 0.5; font = "f"; sizeEx = 0.03;
      rowHeight = 0.03; colorText[] = {1, 0, 0, 1}; colorSelect[] = {0, 1, 0, 1}; };
    class Overview { idc = 102; type = 9; x = 0.4; y = 0; w = 0.5; h = 0.5; };
    class Difficulty { idc = 104; type = 0; style = 0; x = 0.4; y = 0.9; w = 0.1; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class Restart { idc = 105; type = 0; style = 0; x = 0.6; y = 0.9; w = 0.1; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class Title { idc = 106; type = 0; style = 0; x = 0; y = 0.6; w = 0.3; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class H1 { idc = 107; type = 0; style = 0; x = 0; y = 0.7; w = 0.1; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class H2 { idc = 108; type = 0; style = 0; x = 0.1; y = 0.7; w = 0.1; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
    class H3 { idc = 109; type = 0; style = 0; x = 0.2; y = 0.7; w = 0.1; h = 0.05; font = "f"; sizeEx = 0.03; text = ""; };
  };
};
class Anim103 { idc = 103; type = 83; animSpeed = 1; };
)";

// The resume text takes month, day, year, hour and minute in that order, with the minute padded to
// two digits, so five past nine reads 9:05.
constexpr const char *SingleMissionStrings =
    "STR_LOCKED_MISSION,Locked\nSTR_DISP_SINGLE_TITLE,Single missions\nSTR_LOAD_WORLD,Loading\n"
    "STR_SINGLE_OPEN,Open\nSTR_SINGLE_PLAY,Play\nSTR_SINGLE_RESUME,Resume %d/%d/%d %d:%02d\n"
    "STR_SINGLE_RESTART,Restart\nSTR_XBOX_QUESTION_RESTART_MISSION,Restart the mission?\n"
    "STR_DISP_XBOX_HINT_MISSION_RESTART,Restart it\nSTR_DISP_CANCEL,Cancel\n";

// A world whose save loads give the result the test sets.
class SavesWorld : public cutscenetest::CutsceneWorld {
public:
  // Notes the kind of save that was asked for and loads nothing, so a test sees which save was
  // chosen and decides the outcome through loadResult.
  int LoadGameType(int type, bool) override {
    calls.push_back("load " + std::to_string(type));
    return loadResult;
  }
  // The resume test uses 0 for a load that worked, 5 for one that brings up the damaged file
  // message and 11 for one that ends without a message.
  int loadResult = 0;
};

// Builds a small missions folder, a user profile and three difficulties, then lets each test open
// the display on them. The list is read back as strings through Rows and RowOf, and Select stands
// in for the user picking a row.
class SingleMissionTest : public cutscenetest::CutsceneTest {
protected:
  void SetUp() override {
    CutsceneTest::SetUp();
    // The engine, the world and the language are globals that SetUp replaces; TearDown puts them
    // back so that other suites do not see this fixture's objects.
    _previousEngine = GEngine;
    uitest::UseWholeScreen(engine);
    GEngine = &engine;
    // The base fixture's world is replaced by one whose save loads can be steered. TearDown points
    // GWorld back to the base's world before the base cleans up.
    GWorld = &savesWorld;
    UseGlobal(std::string(cutscenetest::CutsceneConfig) + SingleMissionResource);
    GlobalStrings(SingleMissionStrings);
    for (const char *name : {"none.paa", "done.paa", "locked.paa"})
      engine.textBank.textures[name] = new cluttertest::PixelTexture(2, 2, std::vector<uint32_t>(4));
    _previousLanguage = GLanguage;
    // Chooses between the translated overviews: a.Intro has both overview.html and
    // overview.English.html, and the second must win.
    GLanguage = "English";
    Config &config = Glob().config;
    // Names and settings are filled in step, as the same index is used for both: index 1 is
    // "Veteran" with the text "Veteran level".
    config.diffNames.Clear();
    config.diffSettings.Clear();
    for (const char *name : {"Recruit", "Veteran", "Expert"}) {
      config.diffNames.AddValue(name);
      DifficultySettings level;
      level.name = name;
      level.description = RString((std::string(name) + " level").c_str());
      config.diffSettings.Add(level);
    }
    config.difficulty = config.diffDefault = 0;
    GStats = AIStats();

    // The tree below "Missions\" is the fixture's "missions" folder without
    // its own mission.
    std::filesystem::remove_all(dir / "game/missions/m01.Intro");
    Write("missions/a.Intro/mission.zxm", MissionFile());
    Write("missions/a.Intro/overview.html", "plain");
    Write("missions/a.Intro/overview.English.html", "english");
    // A packed mission whose overview can be read only while its bank is open, which is why
    // selecting its row opens the bank under a fixed prefix.
    Bank("missions/b.Desert", {{"mission.zxm", MissionFile()}, {"overview.html", "packed"}});
    // The folder's own string table gives its title: the row reads "Training..." while its data
    // stays "camp".
    Write("missions/camp/stringtable.csv", "LANGUAGE,English\nSTR_DIR_NAME,Training\n");
    Write("missions/camp/c.Intro/mission.zxm", MissionFile());
    // A folder whose name starts with a dot; the expected rows show that it is not listed.
    Write("missions/.hidden/x.Intro/mission.zxm", MissionFile());
    // A packed file that is no bank: listed under its file name.
    Write("missions/junk.Desert.pbo", "not a bank");
    // Needs both keys, but the profile below holds only k1 of them, so this mission is listed as
    // locked.
    Write("missions/lock.Intro/description.ext", "keys[] = {\"k1\", \"k2\"}; keysLimit = 2;");
    // The profile has this key as "k9" in lower case; the mission still counts as done, because
    // keys are compared without case.
    Write("missions/done.Intro/description.ext", "doneKeys[] = {\"K9\"};");
    Write("locked/overview.html", "locked");
    Profile("activeKeys[] = {\"k1\", \"k9\"};");
    // Building the tree and the profile may have left calls in both records; the tests should see
    // only their own.
    world.calls.clear();
    savesWorld.calls.clear();
  }
  void TearDown() override {
    // The displays go first, while the engine, the world and the difficulties they were built with
    // are still in place.
    single = Ref<DisplaySingleMission>();
    parent = Ref<Display>();
    GStats = AIStats();
    Config &config = Glob().config;
    config.diffNames.Clear();
    config.diffSettings.Clear();
    config.difficulty = config.diffDefault = 0;
    GLanguage = _previousLanguage;
    GWorld = &world;
    GEngine = _previousEngine;
    CutsceneTest::TearDown();
  }
  // Replaces the whole profile file, so a test that still needs the active keys has to write them
  // again.
  void Profile(const std::string &text) { (void)user.Write("alpha.cfg", text); }
  std::string ProfileText() const {
    std::ifstream in(user / "alpha.cfg");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Call this after the files, profile and resource are ready, because the display reads them as
  // it is built. The assertion leaves only this helper, not the test that called it.
  void Open(const char *root = "") {
    single = new DisplaySingleMission(RString(root));
    parent = new Display();
    parent->SetChild(single);
    ASSERT_NE(single->GetList(), nullptr);
  }
  CListBoxContainer &List() const { return *single->GetList(); }
  // Joins text, data and value of each row with bars, for example "a.Intro|a.Intro|2", so one
  // comparison checks content and order together.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < List().GetSize(); ++i)
      rows.push_back(Str(List().GetText(i)) + "|" + Str(List().GetData(i)) + "|" + std::to_string(List().GetValue(i)));
    return rows;
  }
  // Gives the first row whose data matches exactly, or -1. The locked row has empty data, so
  // RowOf("") finds it.
  int RowOf(const char *data) const {
    for (int i = 0; i < List().GetSize(); ++i)
      if (Str(List().GetData(i)) == data) return i;
    return -1;
  }
  void Select(const char *data) {
    const int row = RowOf(data);
    ASSERT_GE(row, 0) << data;
    List().SetCurSel(row, false);
    // Called directly, so the tests do not depend on the selection change passing through the
    // list's own notification.
    single->UpdateOverview();
  }
  std::string Text(int32_t idc) const {
    ITextContainer *text = GetTextContainer(single->GetCtrl(idc));
    return text ? Str(text->GetText()) : "<none>";
  }
  // Unlike Text, this needs the control to exist; it follows the pointer without a check.
  bool Shown(int32_t idc) const { return single->GetCtrl(idc)->IsVisible(); }
  std::string OverviewFile() const { return Str(single->GetOverview()->GetFileName()); }
  // The save folder of a mission folder below the user's folder.
  std::string SaveFile(const char *mission, const char *file) const {
    // The content is a single letter, since the display only looks for the file and its time;
    // loading is faked by SavesWorld. The full path is returned for changing the time or testing
    // that the file is gone.
    return user.Write(std::string("Saved/missions/") + mission + "/" + file, "x");
  }

  uitest::UiEngine engine;
  SavesWorld savesWorld;
  Ref<Display> parent;
  Ref<DisplaySingleMission> single;

private:
  Engine *_previousEngine = nullptr;
  RString _previousLanguage;
};

// Folders come first, then mission folders, packed missions and locked ones, with the values 0, 2,
// 3 and 4. A locked row shows only the word "Locked" and carries no data, so it does not reveal
// which mission it stands for.
TEST_F(SingleMissionTest, TheListShowsFoldersMissionsPackedAndLockedRowsInOrder) {
  Open();
  const std::vector<std::string> expected = {"Training...|camp|0", "a.Intro|a.Intro|2", "done.Intro|done.Intro|2",
                                             "b.Desert|b.Desert|3", "junk.Desert|junk.Desert|3", "Locked||4"};
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(Text(DisplaySingleMission::IDCTitle), "Single missions");
  EXPECT_EQ(List().GetCurSel(), 0);
  EXPECT_EQ(List().GetPicture(RowOf("done.Intro")), single->GetIconDone());
  EXPECT_EQ(List().GetPicture(RowOf("a.Intro")), single->GetIconNone());
  EXPECT_NE(single->GetIconDone(), single->GetIconNone());
  const int locked = 5;
  EXPECT_EQ(List().GetPicture(locked), single->GetIconLocked());
  // A locked row uses the list's normal and selected colours at half alpha, 0x7F in place of 0xFF;
  // the ordinary row checked below keeps the full colour.
  EXPECT_EQ(List().GetFtColor(locked).Value(), 0x7FFF0000u);
  EXPECT_EQ(List().GetSelColor(locked).Value(), 0x7F00FF00u);
  EXPECT_EQ(List().GetFtColor(0).Value(), 0xFFFF0000u);
  // Reading the folder's title loads a temporary string table, which must be dropped again once
  // the rows are built.
  EXPECT_FALSE(TemporaryTableLoaded());
  EXPECT_EQ(GFileBanks.Size(), _banksBefore) << "the packed missions' banks are closed again";

  // Debug request 8 lists the locked mission as an ordinary row, once.
  savesWorld._debugRequest = DisplaySingleMission::ShowAllRequest;
  single->OnSimulate(nullptr);
  // The request is reset as it is handled, so the next simulation step does not switch the list
  // again.
  EXPECT_EQ(savesWorld._debugRequest, 0);
  EXPECT_TRUE(single->IsShowingAll());
  EXPECT_GE(RowOf("lock.Intro"), 0);
  EXPECT_EQ(List().GetValue(RowOf("lock.Intro")), SingleMissionRow::Mission);
}

// The row number cannot be used after a reload, because files may have come or gone. The old row
// is looked up by its value and data instead, and if nothing matches the selection falls back to
// the first row.
TEST_F(SingleMissionTest, AReloadKeepsTheSelectedRowByValueAndData) {
  Open();
  List().SetCurSel(RowOf("done.Intro"), false);
  // Only the case of the name changes, so the reload must treat it as the same mission and keep it
  // selected, now with the new spelling.
  std::filesystem::rename(dir / "game/missions/done.Intro", dir / "game/missions/DONE.Intro");
  single->LoadMissions();
  EXPECT_EQ(Str(List().GetData(List().GetCurSel())), "DONE.Intro") << "data compared without case";
  std::filesystem::remove_all(dir / "game/missions/DONE.Intro");
  single->LoadMissions();
  EXPECT_EQ(List().GetCurSel(), 0);
}

// With k1 and k9 held, keys without a limit do not lock even though k2 is not held. A keysLimit of
// 2 needs both and locks, while a limit of 1 is met by k1 alone, also when written as "K1". A
// mission is done when the player holds its done key.
TEST_F(SingleMissionTest, KeysUnlockAndMarkMissionsDone) {
  struct Case {
    const char *description;
    bool unlocked, done;
  };
  const Case cases[] = {
      {"", true, false},
      {"keys[] = {\"k1\", \"k2\"};", true, false},
      {"keys[] = {\"k1\", \"k2\"}; keysLimit = 2;", false, false},
      {"keys[] = {\"K1\", \"k2\"}; keysLimit = 1;", true, false},
      {"doneKeys[] = {\"K9\"};", true, true},
      {"doneKeys[] = {\"k2\"};", true, false},
  };
  AutoArray<RString> active;
  active.Add("k1");
  active.Add("k9");
  for (const Case &c : cases) {
    ParamFile description;
    ASSERT_EQ(description.ParseText(c.description, strlen(c.description)), LSOK);
    EXPECT_EQ(DisplaySingleMission::IsMissionUnlocked(description, active), c.unlocked) << c.description;
    // The arguments stand in the opposite order to those of IsMissionUnlocked above.
    EXPECT_EQ(DisplaySingleMission::IsMissionDone(active, description), c.done) << c.description;
  }
}

// A folder can only be opened, a mission played or resumed, and a locked row neither. Restart
// appears only next to a save. The overview comes from the mission's folder, from the opened bank
// or, for a locked row, from the folder named in the resource.
TEST_F(SingleMissionTest, TheOverviewAndButtonsFollowTheSelectedRow) {
  const std::string continueSave = SaveFile("done.Intro", "continue.qls");
  const std::string newer = SaveFile("done.Intro", "save.qls");
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 14 March 2026, 9:05 local time. With
  // tm_isdst at -1 mktime works out daylight saving itself; a fixed value could shift the shown
  // hour.
  when.tm_year = 126, when.tm_mon = 2, when.tm_mday = 14, when.tm_hour = 9, when.tm_min = 5, when.tm_isdst = -1;
  const auto written = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&when)));
  std::filesystem::last_write_time(continueSave, written);
  // save.qls is made a day newer on purpose: the expected text still shows the 14th and save kind
  // 2, so the continue save wins over a later ordinary one.
  std::filesystem::last_write_time(newer, written + std::chrono::hours(24));
  Open();

  struct Case {
    const char *data;
    bool play, restart;
    const char *playText, *overview;
    int32_t saveKind;
  };
  const Case cases[] = {
      {"", false, false, nullptr, "locked\\overview.html", -1},
      {"camp", true, false, "Open", "", -1},
      {"a.Intro", true, false, "Play", "missions\\a.Intro\\overview.English.html", -1},
      {"done.Intro", true, true, "Resume 3/14/2026 9:05", "", 2},
      {"b.Desert", true, false, "Play", "missions\\__cur_sp.desert\\overview.html", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.data);
    // Shown again before every row, so that finding them hidden afterwards proves that this
    // selection hid them and not an earlier one.
    for (int32_t idc : {107, 108, 109}) single->GetCtrl(idc)->ShowCtrl(true);
    Select(c.data);
    EXPECT_EQ(Shown(DisplaySingleMission::IDCPlay), c.play);
    EXPECT_EQ(Shown(DisplaySingleMission::IDCRestart), c.restart);
    // The locked row has no expected text, since its Play button is hidden.
    if (c.playText) EXPECT_EQ(Text(DisplaySingleMission::IDCPlay), c.playText);
    if (c.restart) EXPECT_EQ(Text(DisplaySingleMission::IDCRestart), "Restart");
    EXPECT_EQ(OverviewFile(), c.overview);
    EXPECT_EQ(single->GetSaveKind(), c.saveKind);
    for (int32_t idc : {107, 108, 109}) EXPECT_FALSE(Shown(idc)) << idc;
  }
  // The packed mission was selected last, and its bank stays open so that the overview can be read
  // from it.
  EXPECT_NE(BankWithPrefix("missions\\__cur_sp.desert\\"), nullptr);
}

// Play on a folder enters it and Back leaves it again. Back ends the display only at the folder it
// was opened for, which is "" in the first half and "camp\" in the second.
TEST_F(SingleMissionTest, FoldersOpenAndBackGoesUpOrEndsTheDisplay) {
  Open();
  Select("camp");
  single->OnButtonClicked(DisplaySingleMission::IDCPlay);
  EXPECT_EQ(Str(single->GetCurrentDir()), "camp\\");
  EXPECT_EQ(Text(DisplaySingleMission::IDCTitle), "Training");
  const std::vector<std::string> inside = {"c.Intro|c.Intro|2"};
  EXPECT_EQ(Rows(), inside);
  single->OnButtonClicked(DisplaySingleMission::IDCBack);
  EXPECT_EQ(Str(single->GetCurrentDir()), "");
  // An exit code of -1 means that the display is still running.
  EXPECT_EQ(single->GetExitCode(), -1);
  single->OnButtonClicked(DisplaySingleMission::IDCBack);
  EXPECT_EQ(single->GetExitCode(), 2) << "without control 103 at once";

  // A display for a root stops going back at that root.
  Open("camp");
  // The root becomes the base folder as well, so the first Back ends the display instead of
  // climbing to the folder above.
  EXPECT_EQ(Str(single->GetBaseDir()), "camp\\");
  single->OnButtonClicked(DisplaySingleMission::IDCBack);
  EXPECT_EQ(single->GetExitCode(), 2);
}

// With control 103 present, Back only starts its closing animation. The exit code is set later,
// when the control reports that it has closed.
TEST_F(SingleMissionTest, BackWithTheAnimatedGroupEndsOnlyOnceItClosed) {
  Open();
  ParamEntryPtr cls = Pars().FindEntry("Anim103");
  ASSERT_TRUE(cls);
  Ref<ControlObjectContainerAnim> animation = new ControlObjectContainerAnim(single, 103, *cls);
  single->AddObject(animation);
  single->OnButtonClicked(DisplaySingleMission::IDCBack);
  EXPECT_TRUE(animation->IsClosing());
  EXPECT_EQ(single->GetExitCode(), -1);
  // Reports the end of the animation by hand, so the test needs no simulated time.
  single->OnCtrlClosed(103);
  EXPECT_EQ(single->GetExitCode(), 2);
}

TEST_F(SingleMissionTest, TheDifficultyButtonWrapsAndIsSaved) {
  Profile("activeKeys[] = {\"k1\", \"k9\"}; difficulty = \"Expert\";");
  Open();
  // The profile stores the level by name, and "Expert" is the third of the three, index 2. The
  // button then steps past the end back to 0.
  EXPECT_EQ(single->GetDifficulty(), 2);
  // The button shows the level's description, not its name.
  EXPECT_EQ(Text(DisplaySingleMission::IDCDifficulty), "Expert level");
  single->OnButtonClicked(DisplaySingleMission::IDCDifficulty);
  EXPECT_EQ(single->GetDifficulty(), 0);
  EXPECT_EQ(Text(DisplaySingleMission::IDCDifficulty), "Recruit level");
  EXPECT_NE(ProfileText().find("difficulty=\"Recruit\""), std::string::npos) << ProfileText();
  EXPECT_NE(ProfileText().find("activeKeys"), std::string::npos) << "the other keys stay";

  // A profile that does not parse is not replaced by one of a single key.
  Profile("class broken {");
  // The level cannot be merged into a file that does not parse, and writing a new one would lose
  // the user's other settings, so the file must stay byte for byte.
  single->OnButtonClicked(DisplaySingleMission::IDCDifficulty);
  EXPECT_EQ(ProfileText(), "class broken {");
}

// A root given by a script may only name a folder below the missions folder. Refused are a step up
// at the start or in the middle, a drive letter and a leading slash of either kind; the result is
// then null.
TEST_F(SingleMissionTest, AScriptRootStaysInsideTheMissionsFolder) {
  Ref<Display> made = CreateMissionDisplay(nullptr, "camp");
  ASSERT_TRUE(made);
  EXPECT_EQ(Str(dynamic_cast<DisplaySingleMission &>(*made).GetCurrentDir()), "camp\\");
  for (const char *refused : {"..\\x", "c:\\x", "\\x", "/x", "camp\\..\\..\\x"})
    EXPECT_FALSE(CreateMissionDisplay(nullptr, refused)) << refused;
  // Without a root the display starts at the missions folder itself, and its base folder is empty.
  Ref<Display> all = CreateDisplaySingleMission(nullptr);
  EXPECT_EQ(Str(dynamic_cast<DisplaySingleMission &>(*all).GetBaseDir()), "");
}

TEST_F(SingleMissionTest, RestartAsksFirstAndPlayWithoutDifficultyOpensTheChoice) {
  (void)SaveFile("a.Intro", "continue.qls");
  Open();
  Select("a.Intro");
  // Restart would give up the save, so it opens a question first; the mission starts only once
  // that is answered with OK, as the test of closed children shows.
  single->OnButtonClicked(DisplaySingleMission::IDCRestart);
  const MsgBox *box = single->GetMsgBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetIDD(), DisplaySingleMission::IDDRestartQuestion);
  EXPECT_EQ(Str(box->text), "Restart the mission?");
  EXPECT_EQ(box->flags, 3);

  // A resource without control 104: play asks for the difficulty.
  UseGlobal(std::string(cutscenetest::CutsceneConfig) +
            "class RscDisplaySelectDifficulty { idd = 85; class controls { class Levels { idc = 101; type = 5;"
            " style = 0; x = 0; y = 0; w = 0.3; h = 0.5; font = \"f\"; sizeEx = 0.03; rowHeight = 0.03;"
            " colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 1, 1, 1}; }; }; };"
            "class RscDisplaySingleMission { class controls { class List { idc = 101; type = 5; style = 0; x = 0;"
            " y = 0; w = 0.3; h = 0.5; font = \"f\"; sizeEx = 0.03; rowHeight = 0.03; colorText[] = {1, 1, 1, 1};"
            " colorSelect[] = {1, 1, 1, 1}; }; }; };");
  // The resource is read as the display is built, so the new one takes effect only with a new
  // display.
  Open();
  // The fixture gives this mission only a description. It needs a mission file before it can
  // start, though not to be listed.
  Write("missions/done.Intro/mission.zxm", MissionFile());
  Select("done.Intro");
  single->OnButtonClicked(DisplaySingleMission::IDCPlay);
  auto *choice = dynamic_cast<DisplaySelectDifficulty *>(single->GetChild());
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->GetIDD(), DisplaySelectDifficulty::IDD);

  // Its OK takes the chosen level, saves it and starts the mission.
  dynamic_cast<CListBoxContainer *>(GetListBoxContainer(choice->GetCtrl(101)))->SetCurSel(1, false);
  // Closes the choice by hand with exit code 1, which stands for OK. The level picked in its list,
  // index 1, must reach the display, the global config and the profile before the mission starts.
  single->OnChildDestroyed(DisplaySelectDifficulty::IDD, 1);
  EXPECT_EQ(single->GetDifficulty(), 1);
  EXPECT_EQ(Glob().config.difficulty, 1);
  EXPECT_NE(ProfileText().find("difficulty=\"Veteran\""), std::string::npos) << ProfileText();
  EXPECT_NE(dynamic_cast<DisplayIntro *>(single->GetChild()), nullptr);
}

// A single mission must not inherit anything from a campaign, so the test first leaves a score, a
// battle and another difficulty behind and expects the start to clear or replace them.
TEST_F(SingleMissionTest, StartingAMissionFolderOrAPackedMission) {
  Open();
  Select("a.Intro");
  GStats._campaign._score = 5;
  CurrentCampaignProgress().battle = "B1";
  Glob().config.difficulty = 2;
  log.calls.clear();
  EXPECT_TRUE(single->StartSelectedMission());
  EXPECT_EQ(Str(MissionSession().GetMissionName()), "a");
  EXPECT_EQ(Str(MissionSession().GetWorldName()), "Intro");
  EXPECT_EQ(Str(GetMissionsSubdirectory()), "missions\\");
  EXPECT_TRUE(CurrentCampaignProgress().battle.IsEmpty());
  EXPECT_EQ(GStats._campaign._score, 0);
  // The level is taken from the display, which opened with the default 0, and not from the 2 left
  // in the config.
  EXPECT_EQ(Glob().config.difficulty, 0);
  EXPECT_NE(ProfileText().find("lastSPMission=\"a.Intro\""), std::string::npos) << ProfileText();
  EXPECT_NE(dynamic_cast<DisplayIntro *>(single->GetChild()), nullptr);

  // Without an intro the mission itself starts.
  single->SetChild(nullptr);
  // Writes the mission again without its intro part, so the start has to skip that step.
  Write("missions/a.Intro/mission.zxm", MissionFile({"Intro"}));
  EXPECT_TRUE(single->StartSelectedMission());
  EXPECT_NE(dynamic_cast<DisplayMission *>(single->GetChild()), nullptr);

  single->SetChild(nullptr);
  Select("b.Desert");
  // The test session plays from "missions\" + save name + "." + world.
  Write("missions/b.desert/mission.zxm", MissionFile());
  log.calls.clear();
  EXPECT_TRUE(single->StartSelectedMission());
  // The campaign is reset before the mission is set; the order of the calls matters, so this
  // checks the very first one.
  EXPECT_EQ(log.calls.front(), "SetCampaign(game,,reset)");
  EXPECT_NE(std::find(log.calls.begin(), log.calls.end(), "SetMission(desert,__cur_sp,missions\\,,,reset)"),
            log.calls.end());
  // Packed missions are played under one shared name from the opened bank. The save name keeps the
  // real one, "b", so that each packed mission has its own saves.
  EXPECT_EQ(Str(MissionSession().GetMissionName()), "__cur_sp");
  EXPECT_EQ(Str(MissionSession().GetWorldName()), "desert");
  EXPECT_EQ(Str(MissionSession().GetMissionSaveName()), "b");
  EXPECT_NE(ProfileText().find("lastSPMission=\"b.Desert\""), std::string::npos);

  // A row whose data names no world starts nothing.
  single->SetChild(nullptr);
  // The world is the part after the dot. Without a dot no world can be found, so the start must
  // fail before any child display is made. The row was a packed one, hence the new value as well.
  List().SetData(List().GetCurSel(), "nodot");
  List().SetValue(List().GetCurSel(), SingleMissionRow::Mission);
  EXPECT_FALSE(single->StartSelectedMission());
  EXPECT_EQ(single->GetChild(), nullptr);
}

// mission.zxf makes this a scripted mission even though mission.zxm is there too: the script
// starter runs once with the arcade mode and the intro is passed over. If a briefing file exists,
// the briefing opens in place of the mission.
TEST_F(SingleMissionTest, AScriptedMissionStartsItsBriefingOrItsMission) {
  Write("missions/a.Intro/mission.zxf", "");
  // The starter below holds a reference to this list, so it has to be taken out again before the
  // test returns.
  std::vector<int> modes;
  (void)SetMissionScriptStarter([&](int mode) { modes.push_back(mode); });
  Open();
  Select("a.Intro");
  EXPECT_TRUE(single->StartSelectedMission());
  EXPECT_EQ(modes, std::vector<int>{World::GModeArcade});
  EXPECT_NE(dynamic_cast<DisplayMission *>(single->GetChild()), nullptr);
  Write("missions/a.Intro/briefing.html", "b");
  single->SetChild(nullptr);
  EXPECT_TRUE(single->StartSelectedMission());
  EXPECT_NE(dynamic_cast<DisplayGetReady *>(single->GetChild()), nullptr);
  (void)SetMissionScriptStarter(MissionScriptStarter());
}

// Play on a mission with a save sets up the session and loads the save. The mission display opens
// only if the load worked; otherwise the list stays, with or without a message depending on the
// result.
TEST_F(SingleMissionTest, ResumingLoadsTheSaveOrReportsIt) {
  const std::string continueSave = SaveFile("a.Intro", "continue.qls");
  Open();
  Select("a.Intro");
  ASSERT_EQ(single->GetSaveKind(), ContinueSaveKind);

  savesWorld.loadResult = 11;
  single->OnButtonClicked(DisplaySingleMission::IDCPlay);
  // The kind of the selected save is handed on as the type to load; 2 is the continue save.
  EXPECT_EQ(savesWorld.calls, std::vector<std::string>{"load 2"});
  EXPECT_EQ(single->GetChild(), nullptr);
  EXPECT_EQ(single->GetMsgBox(), nullptr);
  // The session is prepared before the load, so it names the mission even when the load then gives
  // up.
  EXPECT_EQ(Str(MissionSession().GetMissionName()), "a");

  savesWorld.loadResult = 5;
  single->OnButtonClicked(DisplaySingleMission::IDCPlay);
  const auto *damaged = dynamic_cast<const UserFileErrorMsg *>(single->GetMsgBox());
  ASSERT_NE(damaged, nullptr);
  EXPECT_EQ(damaged->GetIDD(), UserFileErrorMsg::IDD);
  EXPECT_EQ(Str(damaged->GetInfo().file), "continue.qls");
  EXPECT_EQ(Str(damaged->GetInfo().name), Str(damaged->GetInfo().folder) + "continue.qls");
  EXPECT_NE(Str(damaged->GetInfo().folder).find("Saved\\missions\\a.Intro\\"), std::string::npos);
  // Removes the message before the next attempt, which would otherwise begin with the box still
  // open.
  single->DestroyMsgBox();

  savesWorld.loadResult = 0;
  single->OnButtonClicked(DisplaySingleMission::IDCPlay);
  EXPECT_NE(dynamic_cast<DisplayMission *>(single->GetChild()), nullptr);
  // The continue save can be used once: it is deleted after a successful load, whereas the failed
  // attempts above kept it.
  EXPECT_FALSE(std::filesystem::exists(continueSave)) << "the continue save goes once loaded";
}

// Each child reports its id and exit code when it closes, and the pair decides the next step: the
// question leads to the intro, the intro to the mission, the mission to the debriefing and that to
// the outro. Abort, leave and the end of the outro return to the list, and a restart from the
// debriefing goes back to the mission.
TEST_F(SingleMissionTest, ClosedChildrenContinueTheChain) {
  struct Case {
    int32_t idd, exitCode;
    // What the display's child is afterwards: "none" for none.
    const char *child;
  };
  Write("missions/a.Intro/mission.zxm", MissionFile());
  const Case cases[] = {
      {DisplaySingleMission::IDDRestartQuestion, 1, "intro"},
      {DisplaySingleMission::IDDRestartQuestion, 2, "none"},
      {DisplaySingleMission::IDDBriefing, 1, "mission"},
      {DisplaySingleMission::IDDBriefing, 2, "none"},
      {DisplaySingleMission::IDDMission, 1, "debriefing"},
      {DisplaySingleMission::IDDMission, MissionExitCode::Leave, "none"},
      {DisplaySingleMission::IDDIntro, 2, "mission"},
      {DisplaySingleMission::IDDIntro, MissionExitCode::Abort, "none"},
      {DisplaySingleMission::IDDOutro, 2, "none"},
      {DisplaySingleMission::IDDDebriefing, MissionExitCode::Restart, "mission"},
      {DisplaySingleMission::IDDDebriefing, 1, "outro"},
      {DisplaySingleMission::IDDDamagedFile, 1, "none"},
  };
  Open();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.idd) + "/" + std::to_string(c.exitCode));
    // The previous case may have loaded the list again, so the mission is selected anew for every
    // case.
    Select("a.Intro");
    SetMission("Intro", "a", "missions\\", RString(), RString(), false);
    // A plain Display takes the place of the closed child. If it were still there afterwards the
    // result would read "other", so "none" proves that it was removed.
    single->SetChild(new Display());
    // A child that starts nothing leaves a fresh list behind.
    List().AddString("stale");
    single->OnChildDestroyed(c.idd, c.exitCode);
    const ControlsContainer *child = single->GetChild();
    // A cast also matches derived classes, so the first match in this chain decides the name.
    const std::string is = !child                                           ? "none"
                           : dynamic_cast<const DisplayIntro *>(child)      ? "intro"
                           : dynamic_cast<const DisplayOutro *>(child)      ? "outro"
                           : dynamic_cast<const DisplayGetReady *>(child)   ? "briefing"
                           : dynamic_cast<const DisplayDebriefing *>(child) ? "debriefing"
                           : dynamic_cast<const DisplayMission *>(child)    ? "mission"
                                                                            : "other";
    EXPECT_EQ(is, c.child);
    // A reload drops the "stale" row and brings back the six rows of the tree. The two message ids
    // are left out, so nothing is claimed about the list after them.
    if (is == "none" && c.idd != DisplaySingleMission::IDDRestartQuestion &&
        c.idd != DisplaySingleMission::IDDDamagedFile)
      EXPECT_EQ(List().GetSize(), 6) << "the list was loaded again";
  }
}

// ---- awards and penalties ----

class AwardsTest : public cutscenetest::CutsceneTest {
protected:
  void SetUp() override {
    CutsceneTest::SetUp();
    GStats = AIStats();
    // Awards have rising limits and penalties falling ones. Two awards share the limit 20 to test
    // ties, "TenDown" has no scene, and the mission "quiet" opts out of awards altogether.
    Write("Campaigns/C1/description.ext", R"(
class Campaign { class B1 { class m1 {}; class quiet { noAward = 1; }; }; };
class Awards {
  class Ten { limit = 10; Intro = "missions\m01.Intro"; };
  class Twenty { limit = 20; Intro = "missions\m01.Intro"; };
  class TwentyToo { limit = 20; Intro = "missions\m01.Intro"; };
  class Forty { limit = 40; Intro = "missions\m01.Intro"; };
};
class Penalties {
  class Five { limit = -5; Intro = "missions\m01.Intro"; };
  class TenDown { limit = -10; };
  class Twenty { limit = -20; Intro = "missions\m01.Intro"; };
};
)");
    SetCurrentCampaign("Campaigns\\C1");
    CurrentCampaignProgress().battle = "B1";
    CurrentCampaignProgress().mission = "m1";
    // The session's world is Intro, which the scenes named above must match in order to play.
    SetMission("Intro", "m01", "missions\\", RString(), RString(), false);
    parent = new Display();
  }
  void TearDown() override {
    parent = Ref<Display>();
    GStats = AIStats();
    // The campaign history is global and the checks write into it, so it is emptied for the tests
    // that follow.
    CurrentCampaignHistory().Clear(RString());
    CutsceneTest::TearDown();
  }
  static std::vector<std::string> Names(const AutoArray<RString> &names) {
    std::vector<std::string> out;
    for (int i = 0; i < names.Size(); ++i) out.push_back(Str(names[i]));
    return out;
  }
  Ref<Display> parent;
};

// A rise from 0 to 30 passes the limits 10, 20 and 20 again. All three are recorded as given, but
// only one scene plays, that of the highest limit reached.
TEST_F(AwardsTest, ARiseChoosesTheHighestNewAwardAndRecordsEveryReachedOne) {
  AIStatsCampaign &stats = GStats._campaign;
  stats._lastScore = 0;
  stats._score = 30;
  EXPECT_TRUE(CheckAwardsAndPenalties(parent));
  EXPECT_EQ(Names(stats._awards), (std::vector<std::string>{"Ten", "Twenty", "TwentyToo"}));
  auto *award = dynamic_cast<DisplayAward *>(parent->GetChild());
  ASSERT_NE(award, nullptr);
  EXPECT_EQ(Str(CurrentCampaignHistory().campaignName), "Campaigns\\C1");
  // The given awards are also written to the campaign's save folder, so they stay given after the
  // game has ended.
  EXPECT_TRUE(Platform::PathExists(HostPath(GetCampaignSaveDirectory("Campaigns\\C1")) + "campaign.zxc"));

  // Given awards never play again; 40 is not reached.
  parent->SetChild(nullptr);
  // From 30 to 35 no further limit is passed: those up to 20 have been given and 40 is still
  // ahead, so nothing plays.
  stats._lastScore = 30;
  stats._score = 35;
  EXPECT_FALSE(CheckAwardsAndPenalties(parent));
  EXPECT_EQ(parent->GetChild(), nullptr);
}

// Falling from 0 to -15 passes -5 and -10 but not -20, and both are recorded. The scene belongs to
// -10, the lowest limit passed, not to -5, which was passed first.
TEST_F(AwardsTest, AFallChoosesTheLowestLimitAtOrAboveTheScore) {
  AIStatsCampaign &stats = GStats._campaign;
  stats._lastScore = 0;
  stats._score = -15;
  EXPECT_TRUE(CheckAwardsAndPenalties(parent));
  EXPECT_EQ(Names(stats._penalties), (std::vector<std::string>{"Five", "TenDown"}));
  // "TenDown" has no scene for the world: the award display ends at once.
  auto *scene = dynamic_cast<DisplayAward *>(parent->GetChild());
  ASSERT_NE(scene, nullptr);
  // An exit code of 2 right after creation shows that "TenDown" was chosen: "Five" has a scene and
  // would still be running.
  EXPECT_EQ(scene->GetExitCode(), 2);
}

TEST_F(AwardsTest, EqualScoresOrNoAwardPlayNothing) {
  AIStatsCampaign &stats = GStats._campaign;
  // Awards are given for a change of the score, so an unchanged 30 gives nothing although it lies
  // above three limits.
  stats._lastScore = stats._score = 30;
  EXPECT_FALSE(CheckAwardsAndPenalties(parent));
  stats._lastScore = 0;
  // The score rises from 0 to 30 again, but this mission has noAward set, so no award is recorded
  // either and none is used up unseen.
  CurrentCampaignProgress().mission = "quiet";
  EXPECT_FALSE(CheckAwardsAndPenalties(parent));
  EXPECT_EQ(stats._awards.Size(), 0);
  EXPECT_EQ(parent->GetChild(), nullptr);
}

TEST_F(AwardsTest, TheOutroOfACampaignMissionPlaysTheAwardFirst) {
  // Exactly the limit of "Ten"; reaching a limit is enough, it need not be exceeded.
  GStats._campaign._score = 10;
  // True tells the caller that a scene was opened, so the campaign has to wait for it before it
  // goes on.
  EXPECT_TRUE(AfterOutro(parent, 2));
  EXPECT_NE(dynamic_cast<DisplayAward *>(parent->GetChild()), nullptr);
}

} // namespace singlemissiontest

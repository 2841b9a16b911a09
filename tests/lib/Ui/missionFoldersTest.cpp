// The folders of the current campaign and mission, switching them, the
// saved game's keys and the globals of the session displays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Common/gameDirs.hpp"
#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/paramEvaluator.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appInit.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// A null RString reads as the empty text, so unset and empty names compare equal in the checks;
// building a std::string from a null pointer would be undefined.
std::string FolderText(const RString &text) { return text.Data() ? text.Data() : ""; }

// A working folder of the test's with "missions\", "mpmissions\" and the
// campaign folder "c1\"; the module's state is emptied before and after.
class MissionFolders : public ::testing::Test {
protected:
  // The old working folder is noted before the switch, because the relative names "missions",
  // "mpmissions" and "c1" used by the code under test resolve against the working folder.
  void SetUp() override {
    previousFolder = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
    for (const char *folder : {"missions", "mpmissions", "c1"}) ASSERT_TRUE(Platform::CreateFolders(dir / folder));
    Empty();
  }
  // The state is emptied while the working folder is still the test's. The folder is switched back
  // here, before the member dir is destroyed.
  void TearDown() override {
    Empty();
    ClearStringtables();
    (void)Platform::SetCurrentFolder(previousFolder);
  }
  // The campaign, the mission and the campaign progress are global, so values left by one test
  // would reach the next. filenameReal is cleared after SetMission because SetMission writes it
  // too.
  static void Empty() {
    SetPlayerName(RString());
    SetCampaign(false, RString(), false);
    SetMission(RString(), RString(), RString(), RString(), RString(), false);
    CurrentCampaignProgress().campaign = RString();
    Glob().header.filenameReal = RString();
  }
  // A file below the working folder, named with '/'.
  void Write(const std::string &name, const std::string &text) { dir.Write(name, text); }

  testsupport::TempDir dir;
  std::string previousFolder;
};

// Each row enters a mission and reads the folder back, so the rows depend on nothing but their own
// four inputs.
TEST_F(MissionFolders, TheMissionFolderFollowsTheParametersAndTheCurrentNames) {
  struct Case {
    const char *subdirectory, *mission, *world, *parameters, *folder;
  };
  // Without parameters the folder is the mission name, a dot and the world. With parameters the
  // world is left out: "m01" and "p" give "missions\m01\". The names "__CUR_MP" and "__cur_sp"
  // keep the world even then. An empty or refused name gives an empty folder. The world is judged
  // only where it becomes part of the path, so "..\..\x" is refused without parameters and ignored
  // with them.
  const Case cases[] = {
      {"missions\\", "m01", "Island", "", "missions\\m01.Island\\"},
      {"missions\\", "m01", "Island", "p", "missions\\m01\\"},
      {"mpmissions\\", "__CUR_MP", "Island", "p", "mpmissions\\__CUR_MP.Island\\"},
      {"missions\\", "__cur_sp", "Island", "p", "missions\\__cur_sp.Island\\"},
      {"missions\\", "a.b", "Island", "", "missions\\a.b.Island\\"},
      {"missions\\", "", "Island", "", ""},
      // Names a server sends never lead out of the missions folder.
      {"missions\\", "..\\x", "Island", "", ""},
      {"missions\\", "c:x", "Island", "p", ""},
      {"missions\\", "..", "Island", "p", ""},
      {"missions\\", ".", "Island", "p", ""},
      {"missions\\", "a/b", "Island", "p", ""},
      {"missions\\", "m01", "..\\..\\x", "", ""},
      {"missions\\", "m01", "..\\..\\x", "p", "missions\\m01\\"},
  };
  for (const Case &c : cases) {
    // SetMission takes the world first, then the mission and the subdirectory, which is not the
    // order of the fields in Case.
    SetMission(c.world, c.mission, c.subdirectory, c.parameters, RString(), false);
    EXPECT_EQ(FolderText(GetMissionDirectory()), c.folder) << c.mission << " " << c.world << " " << c.parameters;
  }
}

TEST_F(MissionFolders, BaseFoldersPutACampaignOfTheUserFolderBelowIt) {
  SetMissionsSubdirectory("missions\\");
  // The first argument says that the campaign lies in the user folder. Without a player the path
  // falls back to the one relative to the game.
  SetCampaign(true, "c1\\", false);
  EXPECT_EQ(FolderText(GetMissionsDirectory()), "c1\\missions\\") << "no current player: no user folder";

  testsupport::TempDir documents;
  // Declared after documents, so it ends first and its folder still exists while it does.
  uitest::UserFolderScope user(documents.Path().string(), "Alpha");
  const std::string userFolder = FolderText(GetUserDirectory());
  EXPECT_EQ(userFolder, user.Folder() + "\\");
  EXPECT_EQ(FolderText(GetUserDirectoryFor("Alpha")), userFolder);
  EXPECT_EQ(FolderText(GetMissionsDirectory()), userFolder + "c1\\missions\\");

  // The same campaign without the user flag ignores the user folder, although a player is now set.
  SetCampaign(false, "c1\\", false);
  EXPECT_EQ(FolderText(GetMissionsDirectory()), "c1\\missions\\");
  // With no campaign folder the base is the user folder alone, with nothing appended.
  SetCampaign(true, RString(), true);
  EXPECT_EQ(FolderText(GetBaseDirectory()), userFolder);
}

TEST(MissionFolderHelpers, BackslashesCampaignMissionsAndAMissingUserFolder) {
  // The backslash is added without a look at the end of the text, so "a\" becomes "a\\". Callers
  // have to pass names that do not end in one yet.
  const std::pair<const char *, const char *> appended[] = {{"a", "a\\"}, {"", "\\"}, {"a\\", "a\\\\"}};
  for (const auto &[text, result] : appended) EXPECT_EQ(FolderText(AppendBackslash(text)), result) << text;
  EXPECT_EQ(FolderText(GetCampaignMissionDirectory("c1", "m01")), "c1\\missions\\m01\\");

  banktest::FrameLines lines;
  scenetest::EnvironmentScope env;
  // Both variables are emptied so that no user folder can be derived from the environment. The
  // ASSERT below proves this precondition before the directory form is checked, which has to stay
  // empty and not become a lone backslash.
  env.Set("HOME", "");
  env.Set("XDG_DOCUMENTS_DIR", "");
  ASSERT_TRUE(GetUserDir("Alpha").IsEmpty());
  EXPECT_TRUE(GetUserDirectoryFor("Alpha").IsEmpty());
}

// The world, the landscape and the mission's variables, with the hooks of
// a switch recorded in order.
class MissionSwitch : public MissionFolders {
protected:
  // The base set-up comes first, so its Empty() runs before the hooks are installed and records
  // nothing.
  void SetUp() override {
    MissionFolders::SetUp();
    previousWorld = GWorld;
    GWorld = &world;
    calls().clear();
    World::ResetForMissionHook = [](World &) { calls().push_back("world reset"); };
    World::CleanUpMissionHook = [](World &) { calls().push_back("clean up"); };
    Landscape::RemoveNonPrimaryObjectsHook = [](Landscape &) { calls().push_back("landscape"); };
    // Description files evaluate their expressions with the script
    // evaluator.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    // The global game state outlives a single test, so the operators are registered only if "+" is
    // not known yet.
    if (!GlobalGameState().FindOperator("+")) RegisterCoreCommands(GlobalGameState());
    previousEvaluator = GParamEvaluatorFunctions;
    // The recorder needs its owner before it is installed, since CreateEvaluator writes through
    // that pointer.
    recorder.owner = this;
    GParamEvaluatorFunctions = &recorder;
  }
  // The script evaluator, noting the namespace a description is parsed
  // with.
  struct RecordingEvaluator : EvaluatorFunctions {
    MissionSwitch *owner = nullptr;
    // Only the namespace is noted, and a later call overwrites it. The work goes on to the script
    // evaluator, so expressions in descriptions give real results.
    Evaluator *CreateEvaluator(GameVarSpace *parentVars, GameDataNamespace *globals, bool serialization) override {
      owner->evaluatorGlobals = globals;
      return GameStateEvaluatorHook()->CreateEvaluator(parentVars, globals, serialization);
    }
  };
  // The hooks are removed before the base tear-down, whose Empty() calls SetCampaign and
  // SetMission again. GWorld goes back last, so those calls still find the fixture's world.
  void TearDown() override {
    GParamEvaluatorFunctions = previousEvaluator;
    Landscape::RemoveNonPrimaryObjectsHook = nullptr;
    World::CleanUpMissionHook = nullptr;
    World::ResetForMissionHook = nullptr;
    MissionFolders::TearDown();
    GWorld = previousWorld;
  }
  // Static because the hooks are lambdas without captures and cannot reach the fixture. The list
  // therefore lasts from test to test, and SetUp clears it.
  static std::vector<std::string> &calls() {
    static std::vector<std::string> list;
    return list;
  }
  // Whether the mission's variables still hold the marker variable.
  bool MissionVariableKept() const {
    // VarGet's answer tells whether the name exists; the value itself is not looked at.
    GameValue value;
    return world.GetMissionNamespace()->VarGet("sessionMarker", value);
  }

  World world;
  World *previousWorld = nullptr;
  EvaluatorFunctions *previousEvaluator = nullptr;
  RecordingEvaluator recorder;
  GameDataNamespace *evaluatorGlobals = nullptr;
};

TEST_F(MissionSwitch, TheCampaignResetRunsTheHooksInOrderOnlyWithTheFlag) {
  landtest::LandscapeScope<> land;
  // Set again after the landscape scope is built, so that "c1\" is looked up below the test's
  // folder whatever the scope did to the working folder.
  ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
  Landscape *previousLandscape = GLandscape;
  GLandscape = land.landscape.get();
  world.GetMissionNamespace()->VarSet("sessionMarker", GameValue(1.0f));
  SetCampaign(false, "c1\\", false);
  // Without the flag the campaign changes but the running mission stays: no hook is called and the
  // marker survives.
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(MissionVariableKept());
  SetCampaign(false, "c1\\", true);
  EXPECT_EQ(calls(), (std::vector<std::string>{"world reset", "landscape"}));
  EXPECT_FALSE(MissionVariableKept()) << "the mission's variables are cleared last";
  // Restored before land goes out of scope, so the global does not point to a destroyed landscape.
  GLandscape = previousLandscape;
}

TEST_F(MissionSwitch, TheCampaignLoadsItsTableAndDescription) {
  Write("c1/stringtable.csv", "LANGUAGE,English\nSTR_C1,First\n");
  // __EXEC stores 2 in sessionBase and __EVAL reads it back and adds 1, so weaponPool becomes 3.
  // This works only if both expressions share one namespace.
  Write("c1/description.ext", "__EXEC(sessionBase = 2);\nweaponPool = __EVAL(sessionBase + 1);\n");
  SetCampaign(false, "c1\\", false);
  const StringTable *table = GStringTables().Find("Campaign");
  ASSERT_TRUE(table);
  // The campaign's table has priority 1 and the mission's, checked in a later test, has 2.
  EXPECT_FLOAT_EQ(table->GetPriority(), 1.0f);
  EXPECT_EQ(FolderText(LocalizeStringByName("STR_C1")), "First");
  ParamEntryPtr pool = CampaignConfig().FindEntry("weaponPool");
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->GetInt(), 3);
  EXPECT_EQ(evaluatorGlobals, &ParsingNamespace()) << "evaluated in the parsing namespace";

  // A campaign without files keeps the table and has an empty description.
  ASSERT_TRUE(Platform::CreateFolders(dir / "c2"));
  SetCampaign(false, "c2\\", false);
  EXPECT_EQ(FolderText(LocalizeStringByName("STR_C1")), "First");
  EXPECT_EQ(CampaignConfig().GetEntryCount(), 0);
}

TEST_F(MissionSwitch, TheCurrentCampaignSwitchesToItsFolderWithReset) {
  Write("c1/description.ext", "x = 1;\n");
  // The campaign is given by its bare name; the folder gets its backslash on the way, as "c1"
  // turns into "c1\".
  SetCurrentCampaign("c1");
  EXPECT_EQ(FolderText(CurrentCampaign()), "c1");
  EXPECT_EQ(FolderText(GetCampaignDirectory()), "c1\\");
  EXPECT_FALSE(IsCampaignInUserDirectory());
  EXPECT_TRUE(CampaignConfig().FindEntry("x"));
  // The whole list is compared, so a second reset or a clean-up would fail here as well.
  EXPECT_EQ(calls(), (std::vector<std::string>{"world reset"}));
  SetCurrentCampaign("");
  EXPECT_EQ(FolderText(CurrentCampaign()), "");
  EXPECT_EQ(FolderText(GetCampaignDirectory()), "");
  EXPECT_EQ(CampaignConfig().GetEntryCount(), 0);
}

TEST_F(MissionSwitch, TheMissionEndsTheOldOneAndLoadsItsFilesOnEveryCall) {
  Write("missions/m01.Island/stringtable.csv", "LANGUAGE,English\nSTR_M,one\n");
  Write("missions/m01.Island/description.ext", "showHUD = 0;\n");
  // With the flag set, the old mission is cleaned up before the world is reset; the list below
  // checks that order.
  SetMission("Island", "m01", "missions\\", RString(), RString(), true);
  EXPECT_EQ(calls(), (std::vector<std::string>{"clean up", "world reset"}));
  EXPECT_STREQ(Glob().header.worldName.Data(), "Island");
  EXPECT_STREQ(Glob().header.mission.Data(), "m01");
  EXPECT_EQ(FolderText(Glob().header.filenameReal), "m01");
  const StringTable *table = GStringTables().Find("Mission");
  ASSERT_TRUE(table);
  EXPECT_FLOAT_EQ(table->GetPriority(), 2.0f);
  EXPECT_EQ(FolderText(LocalizeStringByName("STR_M")), "one");
  EXPECT_EQ(MissionConfig().FindEntry("showHUD")->GetInt(), 0);

  Write("missions/m01.Island/stringtable.csv", "LANGUAGE,English\nSTR_M,two\n");
  Write("missions/m01.Island/description.ext", "showHUD = 1;\n");
  // The names are the same as before and only the files differ, so the new values show that
  // nothing is kept from the first load.
  SetMission("Island", "m01", "missions\\", RString(), RString(), false);
  EXPECT_EQ(FolderText(LocalizeStringByName("STR_M")), "two");
  EXPECT_EQ(MissionConfig().FindEntry("showHUD")->GetInt(), 1);

  // No mission: nothing loaded, the table of the last one stays.
  SetMission("Island", "", "missions\\", RString(), RString(), false);
  EXPECT_EQ(MissionConfig().GetEntryCount(), 0);
  EXPECT_EQ(FolderText(LocalizeStringByName("STR_M")), "two");

  // A name that leads outside loads nothing from there.
  Write("outside.Island/description.ext", "showHUD = 5;\n");
  // Joined as it stands, the name would lead to "missions\..\outside.Island\", which is the folder
  // just written. The empty configuration thus comes from the refusal and not from an absent file.
  SetMission("Island", "..\\outside", "missions\\", RString(), RString(), false);
  EXPECT_EQ(MissionConfig().GetEntryCount(), 0);

  // Set beforehand so that the empty values below show that SetMissionInMissionsFolder clears
  // them. The missing parameters also bring the world back into the folder name.
  SetMissionParameters("p", "Shown");
  SetMissionInMissionsFolder("Island", "m01", false);
  EXPECT_EQ(FolderText(GetMissionsSubdirectory()), "missions\\");
  EXPECT_EQ(FolderText(GetMissionParameters()), "");
  EXPECT_EQ(FolderText(GetMissionDisplayName()), "");
  EXPECT_EQ(FolderText(GetMissionDirectory()), "missions\\m01.Island\\");
}

TEST_F(MissionFolders, LongNamesAreCutTo79BytesEverywhere) {
  banktest::FrameLines lines;
  // 100 characters, 21 over the limit, so the header, the real name and the folder must all hold
  // the same 79.
  const std::string mission(100, 'm');
  SetMission("Island", mission.c_str(), "missions\\", RString(), RString(), false);
  const std::string cut(79, 'm');
  EXPECT_EQ(std::string(Glob().header.mission.Data()), cut);
  EXPECT_EQ(FolderText(Glob().header.filenameReal), cut);
  EXPECT_EQ(FolderText(GetMissionDirectory()), "missions\\" + cut + ".Island\\");
  // The message carries the full name, not the cut one.
  EXPECT_TRUE(lines.Has("Mission name longer than 79 characters, cut: " + mission));
  EXPECT_FALSE(lines.Has("World name longer"));
}

TEST_F(MissionSwitch, TheSavedGameKeysRoundTripAndLoadSwitchesWithoutFurtherResets) {
  SetCampaign(true, "c1\\", false);
  // SetCampaign is given only a folder, so the campaign's name is put into the progress
  // separately.
  CurrentCampaignProgress().campaign = "c1";
  SetMission("Island", "m01", "mpmissions\\", "p\\m01", "Shown", false);
  // Assigned after SetMission, which would overwrite it with "m01". The differing value shows
  // later that the name came from the archive.
  Glob().header.filenameReal = "realName";
  ParamArchiveSave save(1);
  ASSERT_EQ(SerializeMissionFolders(save, "Island"), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  for (const char *key : {"CurrentCampaign", "userMission", "directory", "subdirectory", "mission",
                          "missionParameters", "missionDisplayName", "filenameReal"})
    EXPECT_NE(text.find(key), std::string::npos) << key;

  // The state is emptied so that the values found after the load can only come from the archive.
  // The calls are cleared afterwards, to leave out whatever emptying recorded.
  Empty();
  calls().clear();
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad load(in);
  ASSERT_EQ(SerializeMissionFolders(load, "Island"), LSOK);
  // The campaign is entered first and the mission second: the reset belongs to the campaign, the
  // clean-up to the mission.
  EXPECT_EQ(calls(), (std::vector<std::string>{"world reset", "clean up"})) << "one reset, from SetCurrentCampaign";
  EXPECT_EQ(FolderText(CurrentCampaign()), "c1");
  // SetCurrentCampaign by itself leaves "c1" outside the user folder, as an earlier test shows, so
  // the load has to bring this flag back on its own.
  EXPECT_TRUE(IsCampaignInUserDirectory());
  EXPECT_EQ(FolderText(GetCampaignDirectory()), "c1\\");
  EXPECT_EQ(FolderText(GetMissionsSubdirectory()), "mpmissions\\");
  EXPECT_EQ(FolderText(GetMissionParameters()), "p\\m01");
  EXPECT_EQ(FolderText(GetMissionDisplayName()), "Shown");
  EXPECT_STREQ(Glob().header.mission.Data(), "m01");
  EXPECT_STREQ(Glob().header.worldName.Data(), "Island");
  EXPECT_EQ(FolderText(Glob().header.filenameReal), "realName") << "the saved real name wins";
}

TEST(MissionSessionStartUp, TheParsingNamespaceIsRegisteredAtPriorityTwo) {
  const AppInitNode *registration = nullptr;
  const AppInitLinks *sentinel = GAppInitFunctions.Sentinel();
  // The registrations form a ring that ends at the sentinel, which is no AppInitNode and must not
  // be cast to one. The null check ends the walk if the ring has not been linked.
  for (const AppInitLinks *link = sentinel->next; link && link != sentinel; link = link->next) {
    const auto *node = static_cast<const AppInitNode *>(link);
    if (node->function == &RegisterParsingNamespace) registration = node;
  }
  ASSERT_TRUE(registration);
  EXPECT_EQ(registration->priority, 2);
  // Called twice on purpose: a repeated call must not add the namespace again, which the count
  // below confirms.
  registration->function();
  registration->function();
  EXPECT_EQ(GlobalGameState().FindNamespace("parsing"), &ParsingNamespace());
  int count = 0;
  // The comparison counts as 1 for a match and 0 otherwise.
  for (GameDataNamespace *ns : GlobalGameState().GetNamespaces()) count += ns == &ParsingNamespace();
  EXPECT_EQ(count, 1) << "added once";
}

TEST(SessionDisplayGlobals, StartValues) {
  EXPECT_EQ(FolderText(GNameJoinWord), " and ");
  EXPECT_EQ(GetEnumValue(GBrowsingSourceNames, "LAN"), BSLAN);
  EXPECT_EQ(GetEnumValue(GBrowsingSourceNames, "Remote"), BSRemote);
  EXPECT_EQ(BSLAN, 0);
  EXPECT_EQ(BSRemote, 1);
  // The entry after the last name has the value -1 and closes the table, so a new source has to go
  // before it.
  EXPECT_EQ(GBrowsingSourceNames[2].value, -1);
  EXPECT_EQ(FolderText(GMPMissionsSubdirectory), "mpmissions\\");
}

// The browsing source of a settings class "Options" as member "source"
// (minimum version 2, default "LAN").
struct BrowsingSourceProbe : SerializeClass {
  BrowsingSource value = BSLAN;
  // Saving and loading share this call. The minimum version 2 and the default decide whether the
  // entry is written and what is loaded without it.
  LSError Serialize(ParamArchive &ar) override { return SerializeBrowsingSource(ar, "source", value, 2, BSLAN); }
};

std::string SaveBrowsingSource(int32_t version, BrowsingSource value) {
  ParamArchiveSave ar(version);
  BrowsingSourceProbe probe;
  probe.value = value;
  // The class itself asks only for version 1, so with version 1 it is still transferred and just
  // the member "source" is left out.
  EXPECT_EQ(ar.SerializeObject("Options", probe, 1), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out));
  return std::string(out.Data(), out.DataSize());
}

// The value passed in is the probe's starting state, so a caller can begin with something other
// than the default and see whether loading replaces it.
LSError LoadBrowsingSource(const std::string &text, BrowsingSource &value) {
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  EXPECT_TRUE(ar.IsLoaded());
  BrowsingSourceProbe probe;
  probe.value = value;
  const LSError result = ar.SerializeObject("Options", probe, 1);
  value = probe.value;
  return result;
}

TEST(BrowsingSourceTransfer, TheDefaultIsNotWrittenAndAMissingEntryLoadsIt) {
  EXPECT_EQ(SaveBrowsingSource(3, BSLAN).find("source"), std::string::npos);
  const std::string remote = SaveBrowsingSource(3, BSRemote);
  EXPECT_NE(remote.find("source=\"Remote\""), std::string::npos) << remote;
  // Version 1 is below the member's minimum of 2, so even a value that differs from the default is
  // not written.
  EXPECT_EQ(SaveBrowsingSource(1, BSRemote).find("source"), std::string::npos) << "older than the minimum";

  BrowsingSource loaded = BSLAN;
  ASSERT_EQ(LoadBrowsingSource(remote, loaded), LSOK);
  EXPECT_EQ(loaded, BSRemote);

  // Starting from BSRemote makes the default visible: if a missing entry left the value alone,
  // BSLAN would not appear.
  loaded = BSRemote;
  // A leftover text is planted so that the empty context after the load proves it was cleared.
  ArchiveErrorContext() = RString("stale");
  ASSERT_EQ(LoadBrowsingSource(SaveBrowsingSource(3, BSLAN), loaded), LSOK);
  EXPECT_EQ(loaded, BSLAN);
  EXPECT_STREQ(ArchiveErrorContext().Data(), "") << "the missing entry's error is cleared";

  // An archive older than the minimum loads the default even when the
  // entry is there.
  std::string old = remote;
  // "version=3" is 9 characters long, so exactly the version is exchanged and the "Remote" entry
  // stays in the text. If the text were not found, replace would throw for a position past the
  // end.
  old.replace(old.find("version=3"), 9, "version=1");
  loaded = BSRemote;
  ASSERT_EQ(LoadBrowsingSource(old, loaded), LSOK);
  EXPECT_EQ(loaded, BSLAN);
}

} // namespace

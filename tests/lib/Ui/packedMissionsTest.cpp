// Mounting packed missions, starting a mission from a parameter file and
// reading a mission's display name from its folder or bank.
#include "lib/Ui/packedMissions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Hooks/serviceHooks.hpp"
#include "tests/lib/Ui/packedMissionsFixture.hpp"

namespace packedtest {

// ---- mounting ----

TEST_F(PackedMissionTest, MountsUnderTheWorldOfTheLastPathComponent) {
  // The world is the text after the last dot of the last path component, in lower case, and
  // "noland" stands in when there is none. Thus "my.missions/Ambush.Sahara" gives sahara, while
  // the dot in "my.missions\Ambush" is ignored. Both kinds of slash separate components.
  struct Case {
    const char *path, *folder;
  } cases[] = {
      {"missions\\Ambush.Desert", "missions\\__cur_sp.desert\\"},
      {"missions\\Ambush", "missions\\__cur_sp.noland\\"},
      // A dot in a folder above the bank names no world.
      {"my.missions\\Ambush", "missions\\__cur_sp.noland\\"},
      {"my.missions/Ambush.Sahara", "missions\\__cur_sp.sahara\\"},
  };
  // None of these bank files is written, yet each mount still returns its folder and puts an entry
  // in the bank list.
  for (const Case &c : cases) {
    EXPECT_EQ(Str(MountPackedMission(c.path)), c.folder) << c.path;
    EXPECT_NE(BankWithPrefix(c.folder), nullptr) << c.path;
  }
  // Each mount replaced the one before.
  EXPECT_EQ(GFileBanks.Size(), _banksBefore + 1);
}

// Mounting works with one slot: a second mount removes the first even though the worlds, and so
// the prefixes, differ.
TEST_F(PackedMissionTest, MountedBankAnswersItsFilesAndReplacesTheBankBefore) {
  Bank("missions/Ambush.Desert", {{"mission.zxm", "briefingName = \"x\";"}});
  Bank("missions/Old.Intro", {{"old.txt", "x"}});
  (void)MountPackedMission("missions\\Old.Intro");
  // The first mount is checked on its own, since otherwise its absence later would prove nothing.
  ASSERT_NE(BankWithPrefix("missions\\__cur_sp.intro\\"), nullptr);

  EXPECT_EQ(Str(MountPackedMission("missions\\Ambush.Desert")), "missions\\__cur_sp.desert\\");
  EXPECT_EQ(BankWithPrefix("missions\\__cur_sp.intro\\"), nullptr);
  EXPECT_TRUE(QIFStreamB::FileExist("missions\\__cur_sp.desert\\mission.zxm"));
  EXPECT_FALSE(QIFStreamB::FileExist("missions\\__cur_sp.intro\\old.txt"));
}

// A missing file does not stop the mount. The caller still gets a folder and the list an entry,
// but looking up a file below it fails, and the next mount clears the entry like any other.
TEST_F(PackedMissionTest, MissingBankIsReportedAndAnswersNoFileUntilTheNextMount) {
  EXPECT_EQ(Str(MountPackedMission("missions\\Ghost.Desert")), "missions\\__cur_sp.desert\\");
  EXPECT_TRUE(lines.Has("Cannot open file 'missions\\Ghost.Desert.pbo'")) << testing::PrintToString(lines.lines);
  EXPECT_NE(BankWithPrefix("missions\\__cur_sp.desert\\"), nullptr);
  EXPECT_FALSE(QIFStreamB::FileExist("missions\\__cur_sp.desert\\mission.zxm"));

  (void)MountPackedMission("missions\\Ghost.Sahara");
  EXPECT_EQ(BankWithPrefix("missions\\__cur_sp.desert\\"), nullptr);
}

TEST_F(PackedMissionTest, UnloadingByPrefixIgnoresCaseAndKeepsOtherBanks) {
  (void)MountPackedMission("missions\\A.Desert");
  const int mounted = GFileBanks.Size();
  // Only the single-player mount exists at this point, so the multiplayer prefix must match
  // nothing.
  UnloadBanksByPrefix("MPMISSIONS\\__CUR_MP.");
  EXPECT_EQ(GFileBanks.Size(), mounted);
  // The prefix ends before the world name, so one call removes the mount whatever its world is,
  // here "desert".
  UnloadBanksByPrefix("MISSIONS\\__CUR_SP.");
  EXPECT_EQ(GFileBanks.Size(), mounted - 1);
}

// ---- parameter files ----

TEST_F(PackedMissionTest, ParameterFileMakesItsTemplateCurrent) {
  // Each case gives the parameter file and the calls expected from it, in order. The refused files
  // expect an empty list even in multiplayer, where a valid file first resets the campaign, so the
  // checks have to come before any change of state.
  struct Case {
    const char *name;
    std::string par;
    bool multiplayer, packed;
    std::vector<std::string> calls;
    const char *bankPrefix;  // the mounted bank, null for none
    const char *missionFile; // the server's mission file
    const char *saveName;
  };
  // The island supplies the world and the last part of the template the mission, so this text
  // alone leads to mission Tmpl in world Intro. The cases append noCopy to it.
  const std::string tmpl = "template = \"missions\\Tmpl\"; island = \"Intro\";";
  const Case cases[] = {
      {"single player, packed", tmpl, false, true,
       {"SetMission(Intro,__cur_sp,missions\\,w.par,Wizard,reset)"}, "missions\\__cur_sp.intro\\", "", "Tmpl"},
      {"noCopy keeps the folder", tmpl + " noCopy = 1;", false, true,
       {"SetMission(Intro,Tmpl,missions\\,w.par,Wizard,reset)"}, nullptr, "", "Tmpl"},
      {"noCopy as a word", tmpl + " noCopy = true;", false, true,
       {"SetMission(Intro,Tmpl,missions\\,w.par,Wizard,reset)"}, nullptr, "", "Tmpl"},
      {"noCopy false", tmpl + " noCopy = false;", false, true,
       {"SetMission(Intro,__cur_sp,missions\\,w.par,Wizard,reset)"}, "missions\\__cur_sp.intro\\", "", "Tmpl"},
      {"multiplayer, packed", tmpl, true, true,
       {"SetCampaign(game,,reset)", "SetMission(Intro,__cur_mp,mpmissions\\,w.par,Wizard,reset)"},
       "mpmissions\\__cur_mp.intro\\", "missions\\Tmpl", "Tmpl"},
      {"multiplayer, folder", tmpl, true, false,
       {"SetCampaign(game,,reset)", "InitMission(,)", "SetMission(Intro,Tmpl,missions\\,w.par,Wizard,reset)"},
       nullptr, "", "Tmpl"},
      {"template without folder", "template = \"Tmpl\"; island = \"Intro\";", false, false,
       {"SetMission(Intro,Tmpl,,w.par,Wizard,reset)"}, nullptr, "", "Tmpl"},
      {"does not parse", "template = \"missions\\Tmpl\"; class {", true, true, {}, nullptr, "", ""},
      {"no template", "island = \"Intro\";", true, true, {}, nullptr, "", ""},
      {"template out of the game folder", "template = \"..\\Tmpl\"; island = \"Intro\";", true, false, {},
       nullptr, "", ""},
      {"world with a separator", "template = \"missions\\Tmpl\"; island = \"a\\b\";", false, true, {}, nullptr,
       "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Write("w.par", c.par);
    // The cases share one bank name, so the bank has to be deleted for a folder case, or one left
    // by an earlier case would make it a packed one.
    if (c.packed) Bank("missions/Tmpl", {{"mission.zxm", "x"}});
    else (void)Platform::DeleteFile(dir / "game/missions/Tmpl.pbo");
    log.calls.clear();
    server.SetMissionFile(RString(""));
    // Empties the current mission, so a refused file leaves an empty save name and not the Tmpl of
    // the case before.
    SetMission(RString(), RString(), RString(), RString(), RString(), false);
    // The reset above goes through the recording session and is logged too, so the log is cleared
    // once more before the call under test.
    log.calls.clear();

    StartMissionFromParFile("w.par", "Wizard", c.multiplayer);
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_EQ(Str(server.GetMissionFile()), c.missionFile);
    if (c.bankPrefix) EXPECT_NE(BankWithPrefix(c.bankPrefix), nullptr);
    // The save name stays Tmpl even when the mission runs from the mount folder __cur_sp or
    // __cur_mp, so saves are not tied to the shared mount name.
    EXPECT_EQ(Str(MissionSession().GetMissionSaveName()), c.saveName);
    // Both mounts are removed, so that a bank found in the next case was mounted by that case.
    UnloadBanksByPrefix(SinglePlayerMountPrefix);
    UnloadBanksByPrefix(MultiplayerMountPrefix);
  }
}

// The evaluator factory is replaced by one that counts its calls and otherwise behaves as before.
// A count of zero shows that reading the file never asked for an evaluator.
TEST_F(PackedMissionTest, ParameterFileIsReadWithoutTheProgramsEvaluator) {
  // The program's evaluator would run "__EXEC" and "__EVAL" of the file.
  struct CountingEvaluators : EvaluatorFunctions {
    int made = 0;
    Evaluator *CreateEvaluator(GameVarSpace *parentVars, GameDataNamespace *globals, bool serialization) override {
      ++made;
      return EvaluatorFunctions::CreateEvaluator(parentVars, globals, serialization);
    }
  } counting;
  EvaluatorFunctions *previous = GParamEvaluatorFunctions;
  GParamEvaluatorFunctions = &counting;
  // The __EXEC comes first, so the mission being set at all shows that parsing carries on past it
  // to the template.
  Write("w.par", "__EXEC(ran = 1); template = \"missions\\Tmpl\"; island = \"Intro\";");
  StartMissionFromParFile("w.par", "Wizard", false);
  // The counter is a local object, so the global pointer has to be put back before the test ends.
  GParamEvaluatorFunctions = previous;
  EXPECT_EQ(log.calls, std::vector<std::string>{"SetMission(Intro,Tmpl,missions\\,w.par,Wizard,reset)"});
  EXPECT_EQ(counting.made, 0);
}

// Multiplayer is chosen because a valid file would there log a campaign reset before the mission;
// even that must not appear.
TEST_F(PackedMissionTest, MissingParameterFileStartsNothing) {
  StartMissionFromParFile("none.par", "Wizard", true);
  EXPECT_TRUE(log.calls.empty());
}

// ---- display names ----

TEST_F(PackedMissionTest, DisplayNameOfFolderAndBank) {
  GlobalStrings("STR_AMBUSH,Ambush\n");
  // The key is in the global table, so the result is the key without its "@", marked as a string
  // table text, and not the English word.
  Write("missions/b1.Desert/mission.zxm",
        Binary("class Mission { class Intel { briefingName = \"@STR_AMBUSH\"; }; };"));
  // The text breaks off before its classes are closed, and the briefing name must be found all the
  // same.
  Write("missions/t1.Desert/mission.zxm", "class Mission {\r\n class Intel {\r\n  briefingName = \"Op Dawn\";\r\n");
  // With no briefing name the last path component takes its place, as it does for a folder that
  // does not exist.
  Write("missions/n1.Desert/mission.zxm", Binary("class Mission { class Intel { }; };"));
  Write("missions/l1.Desert/mission.zxm", "briefingName = \"@STR_LOCAL\";");
  Write("missions/l1.Desert/stringtable.csv", "LANGUAGE,English\nSTR_LOCAL,Local\n");
  Bank("missions/coop1.Desert",
       {{"mission.zxm", "class Mission { class Intel { briefingName = \"Coop Night\"; }; };"}});
  struct Case {
    const char *path, *text;
    int32_t kind;
  } cases[] = {
      {"missions\\b1.Desert", "STR_AMBUSH", LocalizedString::StringtableText},
      {"missions\\t1.Desert", "Op Dawn", LocalizedString::PlainText},
      {"missions\\n1.Desert", "n1.Desert", LocalizedString::PlainText},
      // A key of the mission's own table is not one other machines know.
      {"missions\\l1.Desert", "@STR_LOCAL", LocalizedString::PlainText},
      {"missions\\coop1.Desert", "Coop Night", LocalizedString::PlainText},
      {"missions\\absent.Desert", "absent.Desert", LocalizedString::PlainText},
  };
  // Reading coop1 needs its bank, so the unchanged count at the end shows that nothing stays
  // mounted.
  const int banks = GFileBanks.Size();
  for (const Case &c : cases) {
    LocalizedString name;
    ReadMissionDisplayName(name, c.path);
    EXPECT_EQ(Str(name.text), c.text) << c.path;
    EXPECT_EQ(name.kind, c.kind) << c.path;
    EXPECT_FALSE(TemporaryTableLoaded()) << c.path;
  }
  EXPECT_EQ(GFileBanks.Size(), banks);
}

// The key is in both tables. Because the mission's own table has it, the name stays plain text
// with its "@", unlike STR_AMBUSH above, which only the global table knows. The last argument is
// false for a bank and true for a folder.
TEST_F(PackedMissionTest, BankNameReadsTheBanksOwnTable) {
  Bank("missions/coop2.Desert", {{"mission.zxm", Binary("class Mission { class Intel { briefingName = \"@STR_C\"; }; };")},
                                 {"stringtable.csv", "LANGUAGE,English\nSTR_C,Coop\n"}});
  GlobalStrings("STR_C,Global coop\n");
  LocalizedString name;
  ReadBriefingName(name, "missions\\coop2.Desert", false);
  // The global table has the key too, and comes first for other machines.
  EXPECT_EQ(Str(name.text), "@STR_C");
  EXPECT_EQ(name.kind, LocalizedString::PlainText);
  EXPECT_FALSE(TemporaryTableLoaded());
}

// These functions return the finished text and no key, so the folder's table has to be loaded for
// the lookup and gone afterwards. Without a briefing name they give an empty string and not the
// folder name.
TEST_F(PackedMissionTest, FolderDisplayNameLocalizesWithTheFoldersOwnTable) {
  Write("missions/a1.Desert/mission.zxm", "briefingName = \"@STR_AMBUSH\";");
  Write("missions/a1.Desert/stringtable.csv", "LANGUAGE,English\nSTR_AMBUSH,Ambush at Dawn\n");
  Write("missions/a2.Desert/mission.zxm", "class Mission {};");
  Write("Campaigns/C1/missions/m01.Intro/mission.zxm", "briefingName = \"First Light\";");
  EXPECT_EQ(Str(GetMissionFolderDisplayName("missions\\a1.Desert\\")), "Ambush at Dawn");
  EXPECT_FALSE(TemporaryTableLoaded());
  EXPECT_EQ(Str(GetMissionFolderDisplayName("missions\\a2.Desert\\")), "");
  EXPECT_EQ(Str(GetCampaignMissionDisplayName("Campaigns\\C1", "m01.Intro")), "First Light");
}

TEST_F(PackedMissionTest, OneMissionsKeysNeverNameTheNext) {
  // A table of that name left from elsewhere, and a mission whose file does
  // not load after its table did.
  Strings("Temporary", 2, "STR_X,Leftover\n");
  // The length 4 is needed because the text begins with a zero byte, at which a string built from
  // the bare literal would end at once.
  Write("missions/bad.Desert/mission.zxm", std::string("\0raP", 4) + "broken");
  Write("missions/bad.Desert/stringtable.csv", "LANGUAGE,English\nSTR_Y,From bad\n");
  Write("missions/next.Desert/mission.zxm", "briefingName = \"@STR_Y\";");
  LocalizedString name;
  ReadBriefingName(name, "missions\\bad.Desert", true);
  EXPECT_EQ(Str(name.text), "bad.Desert");
  // The table must be gone although the mission failed to load, and with it the leftover one of
  // the same name.
  EXPECT_FALSE(TemporaryTableLoaded());
  // Only the foreign text is ruled out; what an unknown key yields is left open here.
  EXPECT_NE(Str(GetMissionFolderDisplayName("missions\\next.Desert\\")), "From bad");
  Write("missions/next.Desert/mission.zxm", "briefingName = \"@STR_X\";");
  EXPECT_NE(Str(GetMissionFolderDisplayName("missions\\next.Desert\\")), "Leftover");
}

} // namespace packedtest

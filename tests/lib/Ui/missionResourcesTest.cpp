// The lookup of mission resources (mission, then campaign, then global)
// and the save folders of the current mission or campaign.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "tests/lib/Ui/missionResourcesFixture.hpp"

namespace {

using missionrestest::MissionResourcesTest;
using missionrestest::Str;

// The classes of the sound finders, one class per name: "both" and
// "hollow" (with an empty file) in the mission, "camp" in the campaign,
// "both", "camp" and "glob" globally. Each level names its file by its
// own letter.
std::string SoundClasses(const char *file, std::initializer_list<const char *> names) {
  // SoundClasses("c.wss", {"camp"}) gives class CfgSounds { class camp { sound[] = {"c.wss", 1,
  // 1}; }; }; and the same under the three other roots, then a CfgSFX class with the file in
  // empty[]. One text thus serves the five finders at once.
  std::string text;
  for (const char *root : {"CfgSounds", "CfgEnvSounds", "CfgMusic", "CfgRadio"}) {
    text += std::string("class ") + root + " {";
    for (const char *name : names)
      text += std::string(" class ") + name + " { sound[] = {\"" + (std::string(name) == "hollow" ? "" : file) +
              "\", 1, 1}; };";
    text += " };\n";
  }
  text += "class CfgSFX {";
  // CfgSFX has a shape of its own: FindSFX reads the file from empty[] and the items from
  // sounds[]. The item list stays empty here, so the file name comes back in the empty sound
  // alone.
  for (const char *name : names)
    text += std::string(" class ") + name + " { empty[] = {\"" + (std::string(name) == "hollow" ? "" : file) +
            "\", 1, 1}; sounds[] = {}; };";
  return text + " };\n";
}

// The file name each finder reads for a name ("" when it finds nothing).
struct SoundFinder {
  const char *what;
  // Answers "-" when the finder returns false. An entry that is found with an empty file name
  // gives "", so "hollow" can be told apart from a name that no level has.
  std::function<std::string(const char *)> find;
};
// The lambdas bring the five signatures to one. Each call starts with a new result object, so a
// name left by an earlier lookup can't pass for an answer.
const SoundFinder SoundFinders[] = {
    {"FindSound", [](const char *name) { SoundPars p; return FindSound(name, p) ? Str(p.name) : "-"; }},
    {"FindEnvSound", [](const char *name) { SoundPars p; return FindEnvSound(name, p) ? Str(p.name) : "-"; }},
    {"FindMusic", [](const char *name) { SoundPars p; return FindMusic(name, p) ? Str(p.name) : "-"; }},
    {"FindRadio", [](const char *name) { SoundPars p; return FindRadio(name, p, false) ? Str(p.name) : "-"; }},
    {"FindSFX",
     [](const char *name) {
       // FindSFX fills two results; the lambda compares just the empty sound, as SoundClasses
       // writes no items.
       SoundEntry empty;
       AutoArray<SoundEntry> entries;
       return FindSFX(name, empty, entries) ? Str(empty.name) : "-";
     }},
};

TEST_F(MissionResourcesTest, ClassesAreLookedUpInTheMissionTheCampaignAndTheGlobalConfiguration) {
  UseGlobal(SoundClasses("g.wss", {"both", "camp", "glob"}));
  // The first text is the campaign's, the second the mission's. "both" is also global and "camp"
  // is too, so these two names show which level wins, while "glob" has to fall through both upper
  // levels.
  Enter(SoundClasses("c.wss", {"camp"}), SoundClasses("m.wss", {"both", "hollow"}));
  struct Case {
    const char *name, *file;
  };
  // The file gets the folder of the level that had the class: the mission folder, the campaign's
  // dtaExt folder, or nothing for the global level. An empty file name stays empty and gets no
  // folder in front, and "hollow" still counts as found.
  const Case cases[] = {
      {"both", "missions\\m01.Intro\\m.wss"},
      {"camp", "Campaigns\\C1\\dtaExt\\c.wss"},
      {"glob", "g.wss"},
      {"hollow", ""},
  };
  for (const SoundFinder &finder : SoundFinders)
    for (const Case &c : cases) EXPECT_EQ(finder.find(c.name), c.file) << finder.what << " " << c.name;
  // The message is evaluated only when the check fails, so front() isn't called on an empty list.
  EXPECT_TRUE(lines.lines.empty()) << lines.lines.front();

  // An entry of a base class of the mission's class counts as the mission's.
  Enter("", "class Base { class inherited { sound[] = {\"i.wss\", 1, 1}; }; };\n"
            "class CfgSounds : Base {};");
  // CfgSounds has no entries itself; "inherited" is reached through Base, and its file still gets
  // the mission folder.
  EXPECT_EQ(SoundFinders[0].find("inherited"), "missions\\m01.Intro\\i.wss");
}

TEST_F(MissionResourcesTest, AnAtSignAndMissingResourcesAreReportedInEachFindersWords) {
  // "boom" exists in the five sound roots, so the different answers below come from how the
  // finders treat the at sign, not from what is configured.
  UseGlobal(SoundClasses("g.wss", {"boom"}) + "class RscTitles { class Intro {}; };");
  Enter();
  SoundPars pars;
  // The sign is dropped before the lookup, so "@boom" finds "boom".
  ASSERT_TRUE(FindSound("@boom", pars));
  EXPECT_EQ(Str(pars.name), "g.wss");
  EXPECT_FALSE(FindMusic("@boom", pars)) << "music names keep their at sign";
  // The same object held "g.wss" from the lookup before. A failing finder empties it, so a caller
  // can't go on with the previous sound.
  EXPECT_TRUE(pars.name.IsEmpty());
  EXPECT_TRUE(FindTitleResource("Intro"));

  SoundEntry empty;
  AutoArray<SoundEntry> entries;
  EXPECT_FALSE(FindSound("none", pars));
  EXPECT_FALSE(FindEnvSound("@none", pars));
  EXPECT_FALSE(FindRadio("none", pars, false));
  // "quiet" is as unknown as "none", but with true as the last argument the miss is not reported;
  // the list below has no line for it.
  EXPECT_FALSE(FindRadio("quiet", pars, true));
  EXPECT_FALSE(FindTitleResource("none"));
  EXPECT_FALSE(FindSFX("@none", empty, entries));
  // The whole list is compared, so the order counts and an extra line would fail. It also shows
  // that the successful lookups reported nothing, that music uses "report" where the others use
  // "warning", and that "@none" is named without its sign while "@boom" keeps it for music.
  EXPECT_EQ(lines.lines, (std::vector<std::string>{
                             "report: Music @boom not found",
                             "warning: Sound none not found",
                             "warning: Environmental sound none not found",
                             "warning: Radio message none not found",
                             "warning: Resource title none not found",
                             "warning: SFX none not found",
                         }));
}

TEST_F(MissionResourcesTest, SoundEffectsReadTheirEntriesWithTheFolderOfTheirLevel) {
  // The same class name globally, with another file and no items. If the wrong level were read,
  // the name would be "g.wss" and the entry list empty.
  UseGlobal("class CfgSFX { class brook { sounds[] = {}; empty[] = {\"g.wss\", 1, 1}; }; };");
  // Counted from the name, the fifth value of an item is its probability and the last three are
  // the shortest, middle and longest delay: s2 gives 0.75 and then 4, 5 and 6.
  Enter("", "class CfgSFX { class brook {\n"
            "  empty[] = {\"e.wss\", 1, 1};\n"
            "  sounds[] = {\"s1\", \"s2\"};\n"
            "  s1[] = {\"s1.wss\", 0.5, 1, 100, 0.25, 1, 2, 3};\n"
            "  s2[] = {\"s2.wss\", 1, 1, 50, 0.75, 4, 5, 6};\n"
            "};\n"
            // Items that name nothing, and arrays too short to read.
            "class broken { sounds[] = {\"gone\", \"short\", \"s1\"}; empty[] = {\"x.wss\"};\n"
            "  short[] = {\"y.wss\", 1}; s1[] = {\"s1.wss\", 1, 1};\n"
            "}; };");
  SoundEntry empty;
  AutoArray<SoundEntry> entries;
  ASSERT_TRUE(FindSFX("brook", empty, entries));
  EXPECT_EQ(Str(empty.name), "missions\\m01.Intro\\e.wss");
  // The size is asserted before the entries are indexed, as a shorter list would be read past its
  // end.
  ASSERT_EQ(entries.Size(), 2);
  EXPECT_EQ(Str(entries[0].name), "missions\\m01.Intro\\s1.wss");
  EXPECT_EQ(Str(entries[1].name), "missions\\m01.Intro\\s2.wss");
  // s1 has 0.5 as its second value and 100 as its fourth, yet the volume read is 0.1.
  EXPECT_FLOAT_EQ(entries[0].vol, 0.1f) << "the distance gives the volume";
  EXPECT_FLOAT_EQ(entries[0].probability, 0.25f);
  EXPECT_FLOAT_EQ(entries[1].minDelay, 4);
  EXPECT_FLOAT_EQ(entries[1].midDelay, 5);
  EXPECT_FLOAT_EQ(entries[1].maxDelay, 6);
  EXPECT_FLOAT_EQ(entries[1].duration, 0) << "no sound system";

  // "gone" has no array, "short" has two values and "s1" has three. The class itself exists, so
  // the answer is still true. The results of "brook" are passed in again: the size must be 3, not
  // 5, and the old empty sound must be gone.
  ASSERT_TRUE(FindSFX("broken", empty, entries));
  EXPECT_TRUE(empty.name.IsEmpty());
  ASSERT_EQ(entries.Size(), 3) << "one entry per item, also for items that name nothing";
  for (int i : {0, 1}) {
    EXPECT_TRUE(entries[i].name.IsEmpty()) << i;
    // One sum covers the volume, the probability and the longest delay of an item that could not
    // be read.
    EXPECT_FLOAT_EQ(entries[i].vol + entries[i].probability + entries[i].maxDelay, 0) << i;
  }
  EXPECT_EQ(Str(entries[2].name), "missions\\m01.Intro\\s1.wss");
  // Three values are enough for the name, but they don't reach the probability, which is then 0.
  EXPECT_FLOAT_EQ(entries[2].probability, 0);
}

TEST_F(MissionResourcesTest, PicturesComeFromTheMissionTheCampaignOrTheDataFolders) {
  Enter();
  // a.paa, b.paa and c.paa each exist in one place, so a right path proves that the search went on
  // past the levels without the file.
  Write("missions/m01.Intro/pic/a.paa");
  Write("Campaigns/C1/dtaExt/pic/b.paa");
  Write("dtaExt/pic/c.paa");
  // A mission file that matches "\data\x" without its leading backslash. The expected answer is
  // data\x.paa in the game folder, so this one must not be picked.
  Write("missions/m01.Intro/data/x");
  Write("data/x.paa");
  // This file lies one folder above the game folder. The names with ".." would reach it if they
  // were joined to a folder, so their empty answers come from the name and not from a missing
  // file.
  dir.Write("pic.paa", "outside the game folder");
  struct Case {
    const char *name, *path;
  };
  // A name starting with "#(" comes back unchanged and isn't looked for as a file. File names lose
  // their at sign and are put in lower case: "@Pic\A.paa" becomes pic\a.paa below the mission
  // folder. With PictureMissing::Report a missing picture gives an empty path.
  const Case cases[] = {
      {"", ""},
      {"#(argb,8,8,3)color(1,0,0,1)", "#(argb,8,8,3)color(1,0,0,1)"},
      {"@Pic\\A.paa", "missions\\m01.Intro\\pic\\a.paa"},
      {"pic\\b.paa", "Campaigns\\C1\\dtaExt\\pic\\b.paa"},
      {"pic\\c.paa", "dtaExt\\pic\\c.paa"},
      {"\\data\\x", "data\\x.paa"},
      {"pic\\none.paa", ""},
      {"..\\pic.paa", ""},
      {"@\\..\\pic.paa", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Str(FindPicture(c.name, PictureMissing::Report)), c.path) << c.name;
  EXPECT_TRUE(lines.Has("Picture pic\\none.paa not found"));
  EXPECT_TRUE(lines.Has("Picture ..\\pic.paa not found"));
  // The report names the picture without its at sign but keeps the backslash that followed it.
  EXPECT_TRUE(lines.Has("Picture \\..\\pic.paa not found"));
}

TEST_F(MissionResourcesTest, ShapesKeepTheirCaseAndAMissingOneKeepsItsNormalisedName) {
  Enter();
  Write("missions/m01.Intro/Tree.p3d");
  // The at sign goes but the capital T stays, unlike in picture names.
  EXPECT_EQ(Str(FindShape("@Tree.p3d")), "missions\\m01.Intro\\Tree.p3d");
  EXPECT_TRUE(lines.lines.empty());
  // The missing shape is reported under the name passed in, while the answer has the extension
  // added. A caller therefore gets a usable name even for a miss, and has to rely on the report to
  // notice it.
  EXPECT_EQ(Str(FindShape("nowhere")), "nowhere.p3d");
  EXPECT_EQ(lines.Count("warning: Shape nowhere not found"), 1);
  EXPECT_EQ(Str(FindShape("..\\Tree.p3d")), "") << "names leading out of the folders";
  // A name with ".." gives the same kind of warning as a miss but an empty answer, so the two
  // cases differ by the answer alone.
  EXPECT_EQ(lines.Count("warning: Shape ..\\Tree.p3d not found"), 1);
}

TEST_F(MissionResourcesTest, ScriptsAreFoundInTheMissionTheCampaignTheScriptFolderAndTheGameFolder) {
  Enter();
  // The places are in search order and found[] lists the expected answers at the same indices, so
  // the two arrays must be changed together.
  const char *places[] = {"missions/m01.Intro/a.zxs", "Campaigns/C1/scripts/a.zxs", "scripts/a.zxs", "a.zxs"};
  const char *found[] = {"missions\\m01.Intro\\a.zxs", "Campaigns\\C1\\scripts\\a.zxs", "scripts\\a.zxs", "a.zxs"};
  std::vector<std::string> written;
  for (const char *place : places) written.push_back(Write(place));
  // The four copies exist at first. Each pass expects the best remaining one and then deletes it,
  // so pass 0 finds the mission's copy, pass 1 the campaign's, and the last pass the one in the
  // game folder.
  for (size_t i = 0; i < std::size(places); ++i) {
    EXPECT_EQ(Str(FindScript("a.zxs")), found[i]);
    // Asserted, because a copy that stays would be found again and make the later passes fail for
    // the wrong reason.
    ASSERT_TRUE(Platform::DeleteFile(written[i]));
  }
  Write("scripts/b.zxs");
  // The leading backslash is accepted and is gone from the answer.
  EXPECT_EQ(Str(FindScript("\\scripts\\b.zxs")), "scripts\\b.zxs");
  EXPECT_TRUE(lines.lines.empty());

  // Exists above the game folder, so "..\x.zxs" is refused for its form and not because nothing is
  // there.
  dir.Write("x.zxs", "outside");
  for (const char *name : {"..\\x.zxs", "\\c:\\x.zxs", "missing.zxs"}) EXPECT_TRUE(FindScript(name).IsEmpty()) << name;
  // Names that leave the folders get a "report" line quoting them unchanged; a proper name without
  // a file gets a warning. All three give an empty path.
  EXPECT_EQ(lines.lines, (std::vector<std::string>{
                             "report: Invalid path (only relative paths supported): '..\\x.zxs'",
                             "report: Invalid path (only relative paths supported): '\\c:\\x.zxs'",
                             "warning: Script missing.zxs not found",
                         }));
}

TEST_F(MissionResourcesTest, GroupNamesAndGroupClasses) {
  UseGlobal("class CfgGroups { class West { class USMC { class Infantry { class Team { size = 4; }; }; }; }; };");
  // The prefix is compared without regard to case and must be followed at once by a dot:
  // "Groups.x" has another letter there and "Group" has nothing.
  EXPECT_TRUE(IsGroupName("group.West.x"));
  EXPECT_FALSE(IsGroupName("Groups.x"));
  EXPECT_FALSE(IsGroupName("Group"));

  struct Case {
    const char *name;
    bool found;
    const char *check; // the failed check reported, or null
  };
  // A found class may still come with a failed check: a sixth part or a wrong prefix is reported
  // and the lookup goes on. Too few parts end it, so "Group.West.USMC" fails for want of the next
  // part. An unknown side such as East gives null without a report.
  const Case cases[] = {
      {"Group.West.USMC.Infantry.Team", true, nullptr},
      {"Group.West.USMC.Infantry.Team.X", true, "'!ext'"},
      {"Grp.West.USMC.Infantry.Team", true, "'stricmp(prefix, \"Group\") == 0'"},
      {"Group.West.USMC", false, "'ext'"},
      {"Group", false, "'ext'"},
      {"Group.East.USMC.Infantry.Team", false, nullptr},
  };
  for (const Case &c : cases) {
    // Cleared for each case, so the count below belongs to this name alone.
    lines.lines.clear();
    ParamEntryPtr cls = FindGroupClass(c.name);
    EXPECT_EQ(bool(cls), c.found) << c.name;
    if (cls) EXPECT_EQ(Str(cls->GetName()), "Team") << c.name;
    EXPECT_EQ(lines.lines.size(), c.check ? 1u : 0u) << c.name;
    if (c.check) EXPECT_TRUE(lines.Has(c.check)) << c.name;
  }
}

TEST_F(MissionResourcesTest, TheBriefingInTheCurrentLanguageIsPreferred) {
  // GLanguage is global and is put back at the end. The checks in between are EXPECTs, which don't
  // leave the test, so a failure still reaches that line.
  const RString language = GLanguage;
  GLanguage = "English";
  EXPECT_TRUE(GetBriefingFile().IsEmpty()) << "no mission folder";
  Enter();
  // The folder now exists but holds no briefing, which is also an empty answer.
  EXPECT_TRUE(GetBriefingFile().IsEmpty());
  Write("missions/m01.Intro/briefing.html");
  EXPECT_EQ(Str(GetBriefingFile()), "missions\\m01.Intro\\briefing.html");
  Write("missions/m01.Intro/briefing.English.html");
  // The plain briefing is still there, so the one with the language in its name is chosen over it
  // and not just for lack of another.
  EXPECT_EQ(Str(GetBriefingFile()), "missions\\m01.Intro\\briefing.English.html");
  EXPECT_EQ(Str(FindBriefingFile("Campaigns\\C1\\")), "");
  GLanguage = language;
}

TEST_F(MissionResourcesTest, SaveFoldersFollowTheParametersTheCampaignAndTheBattle) {
  const std::string users = Str(GetUserDirectory());
  struct Case {
    const char *what, *parameters;
    bool userCampaign;
    const char *mission, *battle, *folder; // the folder below the user folder, or "" for none
  };
  // The campaign and the battle are set in each row, so the rows also show precedence. A parameter
  // file wins over the campaign and names the folder by its last part, ambush.par. A battle gives
  // one folder for the campaign; without it the mission's own folder is added. Without a mission
  // there is no folder.
  const Case cases[] = {
      {"parameter file", "Users\\alpha\\wiz\\ambush.par", false, "m01", "", "Saved\\ambush.par\\"},
      {"user campaign without a mission", "", true, "", "", ""},
      {"user campaign", "", true, "m01", "", "UserSaved\\missions\\m01.Intro\\"},
      {"battle", "", false, "m01", "B1", "Saved\\Campaigns\\C1\\"},
      {"mission of the campaign", "", false, "m01", "", "Saved\\Campaigns\\C1\\missions\\m01.Intro\\"},
      {"no mission", "", false, "", "", ""},
  };
  for (const Case &c : cases) {
    // Campaign, mission and battle are global and all three are set again for each case, so no row
    // depends on the one before.
    SetCampaign(c.userCampaign, "Campaigns\\C1\\", false);
    SetMission("Intro", c.mission, "missions\\", c.parameters, RString(), false);
    CurrentCampaignProgress().battle = c.battle;
    const std::string folder = Str(GetSaveDirectory());
    if (!*c.folder) {
      EXPECT_EQ(folder, "") << c.what;
      continue;
    }
    EXPECT_EQ(folder, users + c.folder) << c.what;
    // Asking for the save folder also creates it, unlike GetCampaignSaveDirectory further down.
    EXPECT_TRUE(Platform::FolderExists(folder)) << c.what;
  }
  EXPECT_FALSE(Platform::PathExists(users + "UserSaved\\missions\\.Intro")) << "nothing made for no mission";

  EXPECT_EQ(Str(GetTmpSaveDirectory()), users + "Saved\\Tmp\\");
  EXPECT_TRUE(Platform::FolderExists(users + "Saved\\Tmp\\"));
  EXPECT_EQ(Str(GetSaveDirectoryOf("x")), users + "Saved\\x\\");
  EXPECT_EQ(Str(GetCampaignSaveDirectory("C1")), users + "Saved\\C1\\");
  EXPECT_FALSE(Platform::PathExists(users + "Saved\\C1")) << "only the path is built";
  lines.lines.clear();
  // A null campaign name fails a check, which is reported, and gives an empty path instead of
  // "Saved\\".
  EXPECT_TRUE(GetCampaignSaveDirectory(RString()).IsEmpty());
  EXPECT_TRUE(lines.Has("campaign.GetLength() > 0"));
}

TEST_F(MissionResourcesTest, TheWeaponPoolFileIsDeletedInTheSaveFolderOnly) {
  // No save folder: nothing to delete, and the file of the current folder stays.
  SetCampaign(true, "Campaigns\\C1\\", false);
  // With an empty save folder, joining folder and file name would give plain "weapons.cfg", which
  // is this file in the current folder. It has to survive both parts of the test.
  Write("weapons.cfg");
  // Nothing to delete counts as success.
  EXPECT_TRUE(DeleteWeaponPoolFile());
  EXPECT_TRUE(Exists("weapons.cfg"));

  Enter();
  const std::string folder = Str(GetSaveDirectory());
  const std::string pool = folder + "weapons.cfg";
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the next check.
  std::ofstream(Platform::ToHostPath(pool)) << "pool";
  ASSERT_TRUE(Platform::FileExists(pool));
  EXPECT_TRUE(DeleteWeaponPoolFile());
  EXPECT_FALSE(Platform::FileExists(pool));
  EXPECT_TRUE(DeleteWeaponPoolFile()) << "already gone";
  EXPECT_TRUE(Exists("weapons.cfg"));
}

} // namespace

// The campaign history: its queries, the recording of missions with what
// they inherit, "campaign.zxc" written and read back (old versions, bad
// counts, missing and unwritable files), the campaign's file kept up to
// date by the campaign flow, the dead list and the pool's log. The game
// folder and the user folder come from the mission resources fixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "Es/Platform/files.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "tests/lib/Ui/missionResourcesFixture.hpp"

namespace campaignhistorytest {

using missionrestest::Str;

// Null gets a text of its own, so that the tables below can state "no mission" in the same column
// as a name and a failure prints readably.
std::string NameOf(const MissionHistory *mission) { return mission ? Str(mission->missionName) : "null"; }

// Works on the one global history, named "C1", and on the global campaign statistics that
// AddMission copies into each new record. Both are reset before and after each test, since the
// history and the score would otherwise carry over.
class CampaignHistoryTest : public missionrestest::MissionResourcesTest {
protected:
  void SetUp() override {
    MissionResourcesTest::SetUp();
    // The name is needed, not just the emptying: AddMission ignores a mission whose campaign is
    // not the history's.
    History().Clear("C1");
    GStats._campaign.Clear();
  }
  void TearDown() override {
    History().Clear(RString());
    GStats._campaign.Clear();
    MissionResourcesTest::TearDown();
  }
  static CampaignHistory &History() { return CurrentCampaignHistory(); }
  // Battles of the names, each with its missions.
  static void Fill(const std::vector<std::pair<const char *, std::vector<const char *>>> &battles) {
    // Only the battles are replaced; the campaign's name stays, so AddMission still accepts "C1"
    // afterwards. The missions get nothing but their names, and no pool is inherited here, unlike
    // with AddMission.
    History().battles.Clear();
    for (const auto &[battle, missions] : battles) {
      BattleHistory added;
      added.battleName = battle;
      for (const char *name : missions) {
        MissionHistory mission;
        mission.missionName = name;
        added.missions.Add(mission);
      }
      History().battles.Add(added);
    }
  }
  // The path at which RecordCampaignMission and CarryOverWeaponPool are expected to leave the
  // history of "C1".
  static std::string SaveFile() {
    return Str(GetCampaignSaveDirectory("C1")) + CampaignHistoryFile::FileName;
  }
};

TEST_F(CampaignHistoryTest, LastAndPreviousMissionsAcrossBattles) {
  struct Case {
    std::vector<std::pair<const char *, std::vector<const char *>>> battles;
    const char *last;
    const char *previous;
    bool emptyBattle;
  };
  // The last mission is looked for in the last battle alone: with B2 empty at the end there is
  // none, and the query reports the empty battle. The previous mission is found across battles: in
  // the last row the search steps back from m4 over the empty B2 to m1, without a report.
  const std::vector<Case> cases = {
      {{}, "null", "null", false},
      {{{"B1", {"m1", "m2"}}}, "m2", "m1", false},
      {{{"B1", {"m1"}}, {"B2", {"m3"}}}, "m3", "m1", false},
      {{{"B1", {"m1"}}, {"B2", {}}}, "null", "m1", true},
      {{{"B1", {"m1"}}, {"B2", {}}, {"B3", {"m4"}}}, "m4", "m1", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.last);
    // The log is emptied for each row, since the fourth row's assertion would otherwise be found
    // again in the fifth.
    lines.lines.clear();
    Fill(c.battles);
    EXPECT_EQ(NameOf(History().GetLastMission()), c.last);
    EXPECT_EQ(NameOf(History().GetPreviousMission()), c.previous);
    EXPECT_EQ(lines.Has("Assertion failed 'Empty battle'"), c.emptyBattle);
  }
}

TEST_F(CampaignHistoryTest, AddMissionRecordsOnlyTheCampaignsNewMissions) {
  // Neither an empty campaign name nor another campaign's name leaves anything behind, not even an
  // empty battle.
  History().AddMission("", "B1", "m1", "One");
  History().AddMission("C2", "B1", "m1", "One");
  EXPECT_TRUE(History().battles.Size() == 0);

  GStats._campaign._score = 7;
  // Campaign and battle names are compared without case, mission names with it. "c1" and "b1"
  // therefore meet "C1" and "B1", and the second call repeats m1 and is dropped, display name
  // included, while "M1" counts as new: one battle with two missions.
  History().AddMission("c1", "B1", "m1", "One");
  History().AddMission("C1", "b1", "m1", "One again");
  History().AddMission("C1", "B1", "M1", "Other");
  ASSERT_EQ(History().battles.Size(), 1);
  const AutoArray<MissionHistory> &missions = History().battles[0].missions;
  ASSERT_EQ(missions.Size(), 2) << "a restart adds nothing, a name of other case does";
  EXPECT_EQ(Str(missions[0].displayName), "One");
  EXPECT_EQ(missions[0].stats._score, 7.0f);
  // The running score changes after the recording; the record must keep the 7 it was given, since
  // it holds the state at the mission's start.
  GStats._campaign._score = 9;
  EXPECT_EQ(missions[0].stats._score, 7.0f) << "a copy";

  History().AddMission("C1", "B2", "m3", "Three");
  EXPECT_EQ(History().battles.Size(), 2);
}

TEST_F(CampaignHistoryTest, ANewMissionInheritsCopiesOfThePreviousPoolAndDead) {
  History().AddMission("C1", "B1", "m1", "");
  MissionHistory &first = *History().GetLastMission();
  first.weapons.Add(WeaponPoolEntry{"M16", 2});
  first.magazines.Add(WeaponPoolEntry{"30Rnd", 4});
  first.dead.Add("Miller");

  // The new mission opens another battle, so the pool has to be taken from the last mission of the
  // battle before.
  History().AddMission("C1", "B2", "m2", "");
  MissionHistory &second = *History().GetLastMission();
  // The source is changed after the copy: its count goes from 2 to 5 and its dead list is emptied.
  // The heir must still show 2 and "Miller". The mission is reached through the history again,
  // because the append may have moved the battles and a reference taken earlier need not hold.
  History().battles[0].missions[0].weapons[0].count = 5;
  History().battles[0].missions[0].dead.Clear();
  ASSERT_EQ(second.weapons.Size(), 1);
  EXPECT_EQ(Str(second.weapons[0].name), "M16");
  EXPECT_EQ(second.weapons[0].count, 2);
  EXPECT_EQ(second.magazines[0].count, 4);
  ASSERT_EQ(second.dead.Size(), 1);
  EXPECT_EQ(Str(second.dead[0]), "Miller");

  // Within one battle the append moves the missions while the previous
  // one is copied: every record still gets the whole pool.
  for (int i = 0; i < 100; ++i) History().AddMission("C1", "B2", ("n" + std::to_string(i)).c_str(), "");
  const AutoArray<MissionHistory> &missions = History().battles[1].missions;
  // B2 now holds m2 and the hundred added missions. Each took its pool from the one before, so a
  // single bad copy would show in every later record.
  for (const MissionHistory &mission : missions) {
    ASSERT_EQ(mission.weapons.Size(), 1) << Str(mission.missionName);
    EXPECT_EQ(Str(mission.weapons[0].name), "M16");
    EXPECT_EQ(Str(mission.dead[0]), "Miller");
  }
}

TEST_F(CampaignHistoryTest, TheFileReadsBackMemberForMember) {
  History().difficulty = 2;
  // Score and award are set before the first AddMission, because a record takes its statistics at
  // the moment it is added.
  GStats._campaign._score = 11;
  GStats._campaign._awards.Add("medal");
  // The pools build up through inheritance: m1 gets the weapon, m2 inherits it and adds the
  // magazines, m3 inherits both and adds the dead. The last record thus has an entry in each of
  // the three lists, and "completed" differs between m1 and the rest.
  History().AddMission("C1", "B1", "m1", "First");
  History().GetLastMission()->weapons.Add(WeaponPoolEntry{"M16", 2});
  History().GetLastMission()->completed = true;
  History().AddMission("C1", "B1", "m2", "Second");
  History().GetLastMission()->magazines.Add(WeaponPoolEntry{"30Rnd", 3});
  History().AddMission("C1", "B2", "m3", "Third");
  History().GetLastMission()->dead.Add("Miller");

  const std::string path = dir / "game/campaign.zxc";
  ASSERT_EQ(SaveCampaignHistory(path.c_str()), LSOK);
  std::string text;
  ASSERT_TRUE(Platform::ReadWholeFile(path, text, 1 << 20));
  // The parts are looked for one by one, without regard to their order. Entries of a list are
  // classes numbered from 0, so the second of the two battles is "Item1".
  for (const char *part : {"version=3;", "class Campaign", "campaignName=\"C1\";", "class Battles", "items=2;",
                           "class Item1", "battleName=\"B2\";", "class Missions", "class Stats", "class Weapons",
                           "name=\"M16\";", "count=2;", "Dead[]=", "\"Miller\""})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

  // The copy must be taken before the history is emptied, as it is what the loaded one is compared
  // with.
  const CampaignHistory saved = History();
  // Another name and no battles: what is found below can only have come from the file.
  History().Clear("other");
  ASSERT_EQ(LoadCampaignHistory(path.c_str()), LSOK);
  EXPECT_EQ(Str(History().campaignName), "C1");
  EXPECT_EQ(History().difficulty, 2);
  ASSERT_EQ(History().battles.Size(), 2);
  for (int b = 0; b < 2; ++b) {
    const BattleHistory &want = saved.battles[b];
    const BattleHistory &got = History().battles[b];
    EXPECT_EQ(Str(got.battleName), Str(want.battleName));
    // The sizes are asserted before the loops index into both lists; a shorter loaded list would
    // otherwise be read past its end.
    ASSERT_EQ(got.missions.Size(), want.missions.Size());
    for (int m = 0; m < want.missions.Size(); ++m) {
      const MissionHistory &w = want.missions[m];
      const MissionHistory &g = got.missions[m];
      EXPECT_EQ(Str(g.missionName), Str(w.missionName));
      EXPECT_EQ(Str(g.displayName), Str(w.displayName));
      EXPECT_EQ(g.completed, w.completed);
      EXPECT_EQ(g.stats._score, w.stats._score);
      EXPECT_EQ(g.stats._awards.Size(), w.stats._awards.Size());
      ASSERT_EQ(g.weapons.Size(), w.weapons.Size());
      for (int i = 0; i < w.weapons.Size(); ++i) EXPECT_EQ(g.weapons[i].count, w.weapons[i].count);
      ASSERT_EQ(g.magazines.Size(), w.magazines.Size());
      EXPECT_EQ(g.dead.Size(), w.dead.Size());
    }
  }
}

TEST_F(CampaignHistoryTest, OldAndDamagedFilesLoadSoundly) {
  // Version 1 knows no statistics; counts below 1 are dropped; a count of
  // items above the entries fails without sizing the array.
  Write("old.zxc", "version=1;class Campaign{campaignName=\"C1\";difficulty=1;class Battles{items=1;"
                   "class Item0{battleName=\"B1\";class Missions{items=1;class Item0{missionName=\"m1\";"
                   "displayName=\"\";completed=0;class Stats{score=5;};"
                   "class Weapons{items=3;class Item0{name=\"M16\";count=0;};class Item1{name=\"AK\";count=2;};"
                   "class Item2{name=\"X\";count=-4;};};Dead[]={};};};};};};");
  // The file says 5 and the running statistics say 3. The expected 0 shows that a version 1 file
  // yields neither its own score nor the current one.
  GStats._campaign._score = 3;
  ASSERT_EQ(LoadCampaignHistory((dir / "game/old.zxc").c_str()), LSOK);
  const MissionHistory *mission = History().GetLastMission();
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->stats._score, 0.0f);
  // Of the three weapons, the counts 0 and -4 are dropped and "AK" with 2 stays, so the list
  // closes up and "AK" comes first.
  ASSERT_EQ(mission->weapons.Size(), 1);
  EXPECT_EQ(Str(mission->weapons[0].name), "AK");

  // The file announces two billion battles and holds a single one. The load has to fail at the
  // missing entry, and the history read from the file before must survive that.
  Write("huge.zxc", "version=3;class Campaign{campaignName=\"C1\";class Battles{items=2000000000;class Item0{};};};");
  EXPECT_NE(LoadCampaignHistory((dir / "game/huge.zxc").c_str()), LSOK);
  EXPECT_EQ(NameOf(History().GetLastMission()), "m1") << "a failed load leaves the history as it was";
}

TEST_F(CampaignHistoryTest, MissingAndUnwritableFilesGiveTwelve) {
  Fill({{"B1", {"m1"}}});
  EXPECT_EQ(LoadCampaignHistory((dir / "game/none.zxc").c_str()), LSUnknownError);
  EXPECT_EQ(NameOf(History().GetLastMission()), "m1") << "kept as it was";
  // The folders in the path do not exist, and saving reports the failure instead of creating them.
  EXPECT_EQ(SaveCampaignHistory((dir / "game/no/such/folder/campaign.zxc").c_str()), LSUnknownError);
}

TEST_F(CampaignHistoryTest, RecordingAMissionAppendsToTheStateBeforeAndSavesIt) {
  // The campaign to record for comes from the progress, while the history has no name and so
  // belongs to no campaign. Its B0 must not end up in the record of "C1".
  CurrentCampaignProgress().campaign = "C1";
  History().Clear(RString());
  Fill({{"B0", {"m0"}}});
  ASSERT_FALSE(Platform::FileExists(SaveFile()));
  RecordCampaignMission("B1", "m1", "One");
  EXPECT_TRUE(lines.Has("Clearing multiplayer statistics"));
  ASSERT_EQ(History().battles.Size(), 1) << "another campaign's history is not extended";
  EXPECT_EQ(History().battles[0].missions.Size(), 1);
  EXPECT_EQ(Str(History().campaignName), "C1");
  ASSERT_TRUE(Platform::FileExists(SaveFile()));

  // From now on the file is read first.
  RecordCampaignMission("B1", "m1", "One");
  History().Clear("C1");
  RecordCampaignMission("B1", "m2", "Two");
  // Emptied once more, so that the battles read next are those of the file and not what the
  // recording left in memory.
  History().Clear("C1");
  ASSERT_EQ(LoadCampaignHistory(SaveFile().c_str()), LSOK);
  ASSERT_EQ(History().battles.Size(), 2);
  EXPECT_EQ(Str(History().battles[1].battleName), "B1");
  EXPECT_EQ(History().battles[1].missions.Size(), 2);

  // A campaign name leading out of the save folder names no file.
  CurrentCampaignProgress().campaign = "..\\..\\x";
  EXPECT_TRUE(CampaignHistoryPath().IsEmpty());
}

TEST_F(CampaignHistoryTest, CarryingOverCopiesThePreviousPoolOrEmptiesIt) {
  // The campaign must be set, because carrying over also saves the history to the file of the
  // current campaign.
  CurrentCampaignProgress().campaign = "C1";
  Fill({{"B1", {"m1", "m2"}}});
  MissionHistory &previous = History().battles[0].missions[0];
  previous.weapons.Add(WeaponPoolEntry{"M16", 2});
  previous.dead.Add("Miller");
  // The last mission gets magazines the previous one does not have. They must be gone afterwards:
  // the pool is replaced by the previous one, not merged with it, and m2 ends with two M16, no
  // magazines and "Miller" dead.
  History().GetLastMission()->magazines.Add(WeaponPoolEntry{"30Rnd", 3});
  CarryOverWeaponPool();
  MissionHistory &last = *History().GetLastMission();
  ASSERT_EQ(last.weapons.Size(), 1);
  EXPECT_EQ(last.weapons[0].count, 2);
  EXPECT_TRUE(last.magazines.Size() == 0);
  EXPECT_TRUE(IsEntityDead("Miller"));
  EXPECT_TRUE(Platform::FileExists(SaveFile()));

  // With a single mission there is no previous pool to copy, so the mission's own weapons are
  // dropped rather than kept.
  Fill({{"B1", {"m1"}}});
  History().GetLastMission()->weapons.Add(WeaponPoolEntry{"M16", 2});
  CarryOverWeaponPool();
  EXPECT_TRUE(History().GetLastMission()->weapons.Size() == 0);
}

TEST_F(CampaignHistoryTest, TheDeadListComparesNamesExactly) {
  // The dead list lives in the last mission. Without one the name is dropped silently, which is
  // why it is added a second time once a mission exists.
  AddDeadEntity("Miller");
  EXPECT_FALSE(IsEntityDead("Miller")) << "no mission to hold it";
  Fill({{"B1", {"m1"}}});
  AddDeadEntity("Miller");
  EXPECT_TRUE(IsEntityDead("Miller"));
  EXPECT_FALSE(IsEntityDead("miller"));
  ClearDeadList();
  EXPECT_FALSE(IsEntityDead("Miller"));
}

TEST_F(CampaignHistoryTest, ThePoolLogListsBothLists) {
  // Without a mission there is no pool and the log has just its title line. The whole log is
  // compared here and below, so a surplus line fails as well.
  LogWeaponPool("t");
  EXPECT_EQ(lines.lines, std::vector<std::string>{"log: Weapon pool - t"});
  Fill({{"B1", {"m1"}}});
  History().GetLastMission()->weapons.Add(WeaponPoolEntry{"M16", 2});
  lines.lines.clear();
  LogWeaponPool("t");
  // The heading for the magazines comes even though that list is empty.
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"log: Weapon pool - t", "log: - Weapons:", "log:  - M16 : 2",
                                                   "log: - Magazines:"}));
}

TEST_F(CampaignHistoryTest, MarkedEntitiesAreLeftOutWithoutAMission) {
  // SetUp leaves the history without battles. Saving then has to succeed and write no
  // "MarkedEntities" entry, rather than fail or write an empty one.
  ParamArchiveSave ar(1);
  EXPECT_EQ(SerializeMarkedEntities(ar), LSOK);
  QOStrStream out;
  ASSERT_TRUE(ar.SaveStream(out));
  // The text is built with its length, as the stream's data need not end with a zero.
  EXPECT_EQ(std::string(out.Data(), out.DataSize()).find("MarkedEntities"), std::string::npos);
}

} // namespace campaignhistorytest

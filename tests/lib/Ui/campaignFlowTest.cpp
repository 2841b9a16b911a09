// The campaign flow on the recording world: a campaign "C1" of two battles,
// B1 = {m1 -> "end1": m2, "lost": ""; m2 -> "end1": ""} with B1 "end1" -> B2,
// "lost" -> "" and a battle cutscene, B2 = {m3}, and the root's "exitScore"
// -10. Its start, the choice of the next mission, going on to it and the
// end of the battle cutscene.
#include "lib/Ui/campaignFlow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lib/AI/aiStats.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/cutsceneDisplays.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Ui/cutsceneFixture.hpp"

namespace campaignflowtest {

using cutscenetest::HostPath;
using cutscenetest::MissionFile;
using cutscenetest::Str;

// The description with the text put into m1's class and B2's class.
std::string CampaignDescription(const std::string &inM1 = "", const std::string &inB2 = "",
                                const std::string &m2Template = "m2.Intro") {
  // The pieces join into one config text. What is given for m1 lands behind its "lost" entry, so
  // "noAward = 1;" becomes one more entry of class m1, and what is given for B2 lands before class
  // m3. With the defaults B2 names no cutscene and m2 has no "lost" entry.
  return "exitScore = -10;\nclass Campaign { firstBattle = \"B1\";\n"
         "  class B1 { firstMission = \"m1\"; end1 = \"B2\"; lost = \"\"; cutscene = \"missions\\cut.Intro\";\n"
         "    class m1 { template = \"m1.Intro\"; end1 = \"m2\"; lost = \"\"; " +
         inM1 +
         " };\n"
         "    class m2 { template = \"" +
         m2Template +
         "\"; end1 = \"\"; }; };\n"
         "  class B2 { firstMission = \"m3\"; " +
         inB2 + " class m3 { template = \"m3.Intro\"; }; }; };\n";
}

// Holds the display that the campaign flow opens its intros and outros on. A test puts the
// campaign at a position, calls one function of the flow and then reads the progress, the history,
// the save folder and the parent's child. Progress, history and statistics are global, so they
// would leak from one test to the next without the clearing in SetUp and TearDown.
class CampaignFlowTest : public cutscenetest::CutsceneTest {
protected:
  void SetUp() override {
    CutsceneTest::SetUp();
    GStats = AIStats();
    CurrentCampaignHistory().Clear(RString());
    Write("Campaigns/C1/description.ext", CampaignDescription());
    // The mission "m4" is left out on purpose: the test of a broken structure needs a template of
    // valid form whose folder does not exist.
    for (const char *mission : {"m1", "m2", "m3", "cut"})
      Write(std::string("missions/") + mission + ".Intro/mission.zxm", MissionFile());
    parent = new DisplayMain();
  }
  void TearDown() override {
    // The display goes before the base fixture is torn down, so that it does not outlive the world
    // it was made in.
    parent = Ref<Display>();
    CurrentCampaignHistory().Clear(RString());
    GStats = AIStats();
    CutsceneTest::TearDown();
  }
  // The campaign current at the battle and mission, recorded in the
  // history.
  void Position(const char *battle, const char *mission) {
    // The order matters: the history takes its name from the current campaign, and a mission is
    // recorded only in a history of the same campaign name. Battle and mission are set before the
    // recording, so that the progress and the history agree.
    SetCurrentCampaign("Campaigns\\C1");
    CurrentCampaignHistory().Clear(CurrentCampaign());
    CurrentCampaignProgress().battle = battle;
    CurrentCampaignProgress().mission = mission;
    RecordCampaignMission(battle, mission, RString(mission));
  }
  // The campaign's save folder as a host path.
  std::string Saves() const { return user.Folder() + "/Saved/Campaigns/C1/"; }
  void WriteSave() const { user.Write("Saved/Campaigns/C1/weapons.cfg", "x"); }
  // The file serves as a probe: its content means nothing, and its absence shows that the flow has
  // emptied the save folder.
  bool SaveKept() const { return Platform::PathExists(Saves() + "weapons.cfg"); }
  // Null stands both for no child and for a child of another type, so one check against null
  // proves that a display of exactly the wanted kind was opened.
  template <class T> T *Child() const { return dynamic_cast<T *>(parent->GetChild()); }

  Ref<Display> parent;
};

TEST_F(CampaignFlowTest, TheEndModesHaveTheirKeys) {
  // Mode 2 is the loss and modes 3 to 8 are the numbered ends, where the number is the mode less
  // 2: 3 gives "end1" and 8 gives "end6". The modes just outside, 1 and 9, are checked for having
  // no key.
  EXPECT_EQ(CampaignEndKey(0), nullptr);
  EXPECT_EQ(CampaignEndKey(1), nullptr);
  EXPECT_STREQ(CampaignEndKey(2), "lost");
  EXPECT_STREQ(CampaignEndKey(3), "end1");
  EXPECT_STREQ(CampaignEndKey(8), "end6");
  EXPECT_EQ(CampaignEndKey(9), nullptr);
}

TEST_F(CampaignFlowTest, AStartSetsTheFirstPositionClearsTheStateRecordsAndPlaysTheBattleCutscene) {
  WriteSave();
  // Score and side start at values that differ from the expected 0 and 1, so that a start which
  // leaves them alone fails the test.
  GStats._campaign._score = 9;
  GPlayerSide = 0;
  ASSERT_TRUE(StartCampaign("Campaigns\\C1\\", parent));
  EXPECT_EQ(Str(CurrentCampaignProgress().battle), "B1");
  EXPECT_EQ(Str(CurrentCampaignProgress().mission), "m1");
  EXPECT_EQ(GPlayerSide, 1);
  EXPECT_EQ(GStats._campaign._score, 0);
  const CampaignHistory &history = CurrentCampaignHistory();
  EXPECT_EQ(history.difficulty, Glob().config.difficulty);
  ASSERT_EQ(history.battles.Size(), 1);
  EXPECT_EQ(Str(history.battles[0].battleName), "B1");
  ASSERT_EQ(history.battles[0].missions.Size(), 1);
  EXPECT_EQ(Str(history.battles[0].missions[0].missionName), "m1");
  // The new history file exists while the old save is gone, so emptying the folder must not take
  // the fresh record with it.
  EXPECT_TRUE(Platform::PathExists(Saves() + "campaign.zxc"));
  EXPECT_FALSE(SaveKept());
  EXPECT_NE(Child<DisplayCampaignIntro>(), nullptr);
}

TEST_F(CampaignFlowTest, AStartWithoutAFirstBattleOrWithAnUnwritableSaveFolderOpensNothing) {
  // The battle B1 is there with its first mission, but the campaign has no "firstBattle", and the
  // start does not fall back on the first class it finds.
  Write("Campaigns/C1/description.ext", "class Campaign { class B1 { firstMission = \"m1\"; }; };");
  EXPECT_FALSE(StartCampaign("Campaigns\\C1\\", parent));
  EXPECT_EQ(parent->GetChild(), nullptr);
  EXPECT_FALSE(Platform::PathExists(Saves() + "campaign.zxc"));

  Write("Campaigns/C1/description.ext", CampaignDescription());
  // With a plain file named "Saved", the folder "Saved/Campaigns/C1" cannot be created. The
  // description is valid again here, so the refusal comes from the folder alone.
  user.Write("Saved", "a file in the way of the folder");
  EXPECT_FALSE(StartCampaign("Campaigns\\C1\\", parent));
  EXPECT_EQ(parent->GetChild(), nullptr);
  EXPECT_EQ(CurrentCampaignHistory().battles.Size(), 0) << "nothing recorded";
}

TEST_F(CampaignFlowTest, AnEndedMissionChoosesWhatFollowsAndRecordsIt) {
  // Each row gives the mission that ends, its end mode and the campaign score at that moment, then
  // the expected next position and the last mission in the history. In the third row m2's "end1"
  // is empty, so B1's "end1" decides: B2 with its first mission m3. A score of -20 lies below the
  // exit score -10 and ends the campaign although "end1" names m2; with "noAward" the same score
  // lets it go on.
  struct Case {
    const char *name, *mission;
    int mode;
    float score;
    const char *inM1;
    const char *nextBattle, *nextMission;
    const char *lastRecorded;
  } cases[] = {
      {"end1", "m1", 3, 0, "", "B1", "m2", "m2"},
      {"lost", "m1", 2, 0, "", "", "", "m1"},
      {"end1 of the battle's last mission", "m2", 3, 0, "", "B2", "m3", "m3"},
      {"continue", "m1", 0, 0, "", "", "", "m1"},
      {"killed", "m1", 1, 0, "", "", "", "m1"},
      {"exit score", "m1", 3, -20, "", "", "", "m1"},
      {"no award", "m1", 3, -20, "noAward = 1;", "B1", "m2", "m2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Write("Campaigns/C1/description.ext", CampaignDescription(c.inM1));
    // Both the history in memory and its file must go. The recording reads an existing file first,
    // so records of the row before would come back in front of the mission that ends here.
    CurrentCampaignHistory().Clear(RString());
    (void)Platform::DeleteFile(Saves() + "campaign.zxc");
    Position("B1", c.mission);
    WriteSave();
    GStats._campaign._score = c.score;
    CampaignMissionEnded(c.mode);
    const CampaignProgress &progress = CurrentCampaignProgress();
    EXPECT_EQ(Str(progress.nextBattle), c.nextBattle);
    EXPECT_EQ(Str(progress.nextMission), c.nextMission);
    const CampaignHistory &history = CurrentCampaignHistory();
    ASSERT_GT(history.battles.Size(), 0);
    const BattleHistory &first = history.battles[0];
    ASSERT_GT(first.missions.Size(), 0);
    EXPECT_TRUE(first.missions[0].completed) << "the ended mission";
    // The next mission may open a new battle: in the third row the history ends with B2 and m3,
    // not within B1. The last record is therefore looked up through the last battle.
    const BattleHistory &last = history.battles[history.battles.Size() - 1];
    EXPECT_EQ(Str(last.missions[last.missions.Size() - 1].missionName), c.lastRecorded);
    // An empty next battle marks the end of the campaign. Going on to another mission removes the
    // old saves; ending keeps them.
    const bool ended = Str(progress.nextBattle).empty();
    EXPECT_EQ(SaveKept(), ended) << "the saves of a finished campaign stay";
  }
}

TEST_F(CampaignFlowTest, ContinuingMovesToTheNextMissionWithTheCutsceneOnlyForANewBattle) {
  // No next battle: the campaign is left.
  Position("B1", "m1");
  EXPECT_FALSE(ContinueCampaign(parent));
  EXPECT_TRUE(CurrentCampaign().IsEmpty());
  EXPECT_TRUE(CurrentCampaignProgress().battle.IsEmpty());

  // The call above has left the campaign, so the position has to be set up anew.
  Position("B1", "m1");
  CurrentCampaignProgress().nextBattle = "b1";
  CurrentCampaignProgress().nextMission = "m2";
  ASSERT_TRUE(ContinueCampaign(parent));
  EXPECT_EQ(Str(CurrentCampaignProgress().mission), "m2");
  EXPECT_NE(Child<DisplayIntro>(), nullptr) << "the same battle (without case) plays no cutscene";
  EXPECT_NE(std::find(log.calls.begin(), log.calls.end(), "SetMission(Intro,m2,missions\\,,,reset)"), log.calls.end());

  // Now B2 gets a cutscene of its own, since the default description has none for it and a new
  // battle would show nothing of the difference.
  Write("Campaigns/C1/description.ext", CampaignDescription("", "cutscene = \"missions\\cut.Intro\";"));
  Position("B1", "m2");
  CurrentCampaignProgress().nextBattle = "B2";
  CurrentCampaignProgress().nextMission = "m3";
  // The intro opened by the step before is removed, so that the child found below is the one this
  // call opens.
  parent->SetChild(nullptr);
  ASSERT_TRUE(ContinueCampaign(parent));
  EXPECT_NE(Child<DisplayCampaignIntro>(), nullptr);
  EXPECT_EQ(Str(CurrentCampaignProgress().battle), "B2");
}

TEST_F(CampaignFlowTest, ABrokenCampaignStructureIsReportedAndLeft) {
  const struct {
    // "broken" has no dot to part a mission name from a world name, while "m4.Intro" has the right
    // form but no folder. The two fail at different checks and log different messages.
    const char *m2Template, *logged;
  } cases[] = {{"broken", "Invalid mission name broken"}, {"m4.Intro", "Cannot find mission missions\\m4.Intro\\"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.m2Template);
    Write("Campaigns/C1/description.ext", CampaignDescription("", "", c.m2Template));
    Position("B1", "m1");
    // The next battle is the current one, so no battle cutscene comes in between and the call goes
    // straight to m2's template.
    CurrentCampaignProgress().nextBattle = "B1";
    CurrentCampaignProgress().nextMission = "m2";
    // Cleared in each round, or the "Error in campaign structure" of the first case would also
    // satisfy the second.
    lines.lines.clear();
    EXPECT_FALSE(ContinueCampaign(parent));
    EXPECT_TRUE(lines.Has(c.logged)) << testing::PrintToString(lines.lines);
    EXPECT_TRUE(lines.Has("Error in campaign structure"));
    EXPECT_TRUE(CurrentCampaign().IsEmpty());
    EXPECT_TRUE(CurrentCampaignProgress().battle.IsEmpty());
  }
}

TEST_F(CampaignFlowTest, TheBattleCutscenesEndStartsTheBattlesFirstMission) {
  // The position is m2 and not the battle's first mission, so that the move to m1 further down is
  // visible. With 4 as the second argument the function opens nothing; with 2 it goes on.
  Position("B1", "m2");
  EXPECT_FALSE(AfterCampaignIntro(parent, 4));
  EXPECT_EQ(parent->GetChild(), nullptr);

  Position("B1", "m2");
  SetMission("Intro", "cut", "missions\\", RString(), RString(), false);
  // The cutscene's own SetMission is dropped from the log, so that the first call found below
  // belongs to AfterCampaignIntro.
  log.calls.clear();
  EXPECT_TRUE(AfterCampaignIntro(parent, 2));
  EXPECT_EQ(Str(CurrentCampaignProgress().mission), "m1");
  ASSERT_GE(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0], "SetMission(Intro,m1,missions\\,,,reset)");
  EXPECT_NE(Child<DisplayIntro>(), nullptr);
}

TEST_F(CampaignFlowTest, AMissionWithoutGroupsEndsTheCampaignMissionAsLost) {
  // The mission file holds no groups, so there is nothing to play: the intro leads straight to an
  // outro, and the campaign mission counts as ended with mode 2, whose key is "lost".
  Write("missions/m1.Intro/mission.zxm", MissionFile({"Mission"}));
  Position("B1", "m1");
  SetMission("Intro", "m1", "missions\\", RString(), RString(), false);
  EXPECT_TRUE(StartMissionAfterIntro(parent, 2, false, false));
  EXPECT_TRUE(CurrentCampaignHistory().battles[0].missions[0].completed);
  EXPECT_TRUE(CurrentCampaignProgress().nextBattle.IsEmpty()) << "\"lost\" names nothing";
  auto *outro = Child<DisplayOutro>();
  ASSERT_NE(outro, nullptr);
  EXPECT_EQ(outro->GetEndMode(), 2);
}

} // namespace campaignflowtest

// The mission start chain on a recording world: the world's set-up of a
// mission, each step of the chain with the child it opens, the background
// cutscene with its random pick, the missions that scripts and user files
// ask for, and the mission's init scripts.
#include "lib/Ui/missionStart.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "Es/Platform/files.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/cutsceneDisplays.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/World/progress.hpp"
#include "tests/lib/Ui/campaignHistoryFixture.hpp"
#include "tests/lib/Ui/cutsceneFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace missionstarttest {

using cutscenetest::MissionFile;
using cutscenetest::HostPath;
using cutscenetest::Str;

// The generator's state whose next draw is r: the draw is
// (12345 - state * 1043968403) mod 2^31 over 2^31.
inline RandomGenerator GeneratorGiving(double r) {
  // For r = 0.5 the target is 1073741824, half of 2^31. The draw is linear in the state, so the
  // state follows from 12345 minus the target times the inverse of the multiplier. r has to lie in
  // [0, 1).
  const uint32_t target = uint32_t(r * 2147483648.0);
  uint32_t inverse = 1043968403u; // Newton's iteration for the inverse modulo 2^32
  // An odd number is its own inverse modulo 8, so the start value has 3 right bits. Each round
  // doubles them, 6, 12, 24, 48, so five rounds are more than 32 bits need. The overflow of the
  // unsigned products is the reduction modulo 2^32.
  for (int i = 0; i < 5; ++i) inverse *= 2u - 1043968403u * inverse;
  // An inverse modulo 2^32 also holds modulo 2^31, so masking to 31 bits at the end is enough and
  // keeps the value positive as an int32_t.
  const uint32_t state = ((12345u - target) * inverse) & 0x7FFFFFFFu;
  return RandomGenerator(0, int32_t(state));
}

class MissionStartTest : public cutscenetest::CutsceneTest {
protected:
  void SetUp() override {
    // The base set-up comes first, as the files, the session and the world used below belong to
    // it.
    CutsceneTest::SetUp();
    _previousGenerator = GRandGen;
    _previousLandscape = GLandscape;
    // The statistics are global, so each test starts and ends with fresh ones.
    GStats = AIStats();
    // Written before SetMission, so that the mission file is there when the mission becomes
    // current.
    Write("missions/m01.Intro/mission.zxm", MissionFile());
    SetMission("Intro", "m01", "missions\\", RString(), RString(), false);
    parent = new DisplayMain();
    // The set-up itself selects a mission. The records are cleared last, so that a test sees only
    // its own calls.
    log.calls.clear();
    world.calls.clear();
  }
  void TearDown() override {
    // The display and its children are released first, before the globals are restored and the
    // base class takes its world down.
    parent = Ref<Display>();
    (void)SetMissionScriptStarter(MissionScriptStarter());
    GStats = AIStats();
    GLandscape = _previousLandscape;
    GRandGen = _previousGenerator;
    CutsceneTest::TearDown();
  }
  // The mission file of the current mission with the classes named empty.
  void UseMission(const std::set<std::string> &withoutGroups, const std::string &description = "") {
    // The file is replaced and the mission selected again, so that a changed description.ext takes
    // effect. An empty description writes nothing and leaves an existing file in place.
    Write("missions/m01.Intro/mission.zxm", MissionFile(withoutGroups));
    if (!description.empty()) Write("missions/m01.Intro/description.ext", description);
    SetMission("Intro", "m01", "missions\\", RString(), RString(), false);
  }
  // Looks in the calls of the world, such as "mission 1"; Logged looks in those of the session,
  // such as SetMission(...). Both need the whole text of a call.
  bool Called(const std::string &call) const {
    return std::find(world.calls.begin(), world.calls.end(), call) != world.calls.end();
  }
  bool Logged(const std::string &call) const {
    return std::find(log.calls.begin(), log.calls.end(), call) != log.calls.end();
  }
  // Null both when there is no child and when the child has another type.
  template <class T> T *Child() const { return dynamic_cast<T *>(parent->GetChild()); }

  Ref<Display> parent;

private:
  RandomGenerator _previousGenerator;
  Landscape *_previousLandscape = nullptr;
};

TEST_F(MissionStartTest, TheMissionSetUpRunsInOrderWithTheCampaignLivesAndVariables) {
  // The lives are found by the campaign's battle and mission names, set below: Campaign, then B1,
  // then m1.
  Write("Campaigns/C1/description.ext", "class Campaign { class B1 { class m1 { lives = 3; }; }; };");
  SetCampaign(false, "Campaigns\\C1\\", false);
  CurrentCampaignProgress().battle = "B1";
  CurrentCampaignProgress().mission = "m1";
  // A variable of the campaign statistics, which the set-up has to copy into the namespace of the
  // mission.
  GStats._campaign._variables.Add(GameVariable("carried", GameValue(7.0f), false));
  // A value the set-up can't produce by itself, so the 3 checked below must come from the
  // configuration.
  GStats._mission._lives = -1;
  GMissionTemplate().Clear();
  // A trigger bound to a landscape object that is not there: the check
  // fails, is reported with the mission's name and the set-up goes on.
  Landscape land(nullptr, nullptr, true);
  // GLandscape points at a local here and is set to null again right after the checks that need
  // it.
  GLandscape = &land;
  GMissionTemplate().sensors.Resize(1);
  GMissionTemplate().sensors[0].idStatic = 12;
  GMissionTemplate().intel.briefingName = "Raid";
  GlobalStrings("STR_BAD_OBJECT_ID,Bad object ids in %s\n");
  lines.lines.clear();

  EXPECT_TRUE(SetUpMissionWorld(World::GModeArcade));
  EXPECT_TRUE(lines.Has("Bad object ids in Raid")) << testing::PrintToString(lines.lines);
  GLandscape = nullptr;
  // The landscape is switched before addons and weather, and the mission is initialised last. The
  // number is the game mode, 1 for GModeArcade.
  const std::vector<std::string> expected = {"loading 1", "landscape Intro", "addons", "weather", "mission 1"};
  EXPECT_EQ(world.calls, expected);
  EXPECT_EQ(GStats._mission._lives, 3);
  EXPECT_EQ(GlobalGameState().VarGet("carried", world.GetMissionNamespace()).GetScalar(), 7);
  EXPECT_TRUE(lines.Has("Clearing multiplayer statistics"));

  // Outside a battle the lives stay, and a failing mission answers false.
  CurrentCampaignProgress().battle = RString();
  GStats._mission._lives = 5;
  world.initSucceeds = false;
  // With the battle empty the configured 3 is not applied and the 5 stays, although the
  // configuration still has the entry.
  EXPECT_FALSE(SetUpMissionWorld(World::GModeArcade));
  EXPECT_EQ(GStats._mission._lives, 5);
}

TEST_F(MissionStartTest, EachStepOfTheChainOpensItsChildOrAnswersFalse) {
  // The file streams of the test need a path of the host, so the game's path is converted once
  // here.
  const std::string saves = HostPath(GetSaveDirectory());
  ASSERT_FALSE(saves.empty());
  struct Case {
    const char *name;
    std::set<std::string> withoutGroups;
    std::string description;
    std::function<bool(Display *)> step;
    bool result;
    // The check gets the parent's child, which may be null; the dynamic_casts then give null and
    // the check fails without a crash.
    std::function<bool(ControlsContainer *)> child; // null: no child
  };
  // An empty std::function tests as false, which the loop reads as "no child expected".
  auto none = std::function<bool(ControlsContainer *)>();
  // The numbers passed to the steps are the exit codes of the display before. After the intro 4
  // stops the chain and 2 goes on; after the briefing 2 cancels and 1 goes on; after the mission
  // 106 stops it.
  const Case cases[] = {
      {"intro", {}, "", [](Display *d) { return PlayMissionIntro(d, false); }, true,
       [](ControlsContainer *c) { return dynamic_cast<DisplayIntro *>(c) != nullptr; }},
      {"no intro groups", {"Intro"}, "", [](Display *d) { return PlayMissionIntro(d, false); }, false, none},
      {"intro aborted", {}, "", [](Display *d) { return StartMissionAfterIntro(d, 4, false, false); }, false, none},
      {"briefing", {}, "", [](Display *d) { return StartMissionAfterIntro(d, 2, false, false); }, true,
       [](ControlsContainer *c) { return dynamic_cast<DisplayGetReady *>(c) != nullptr; }},
      {"briefing off", {}, "briefing = 0;", [](Display *d) { return StartMissionAfterIntro(d, 2, false, false); },
       true,
       [](ControlsContainer *c) {
         // With the briefing switched off, the mission display opens directly and is still
         // initialising when the step returns.
         auto *m = dynamic_cast<DisplayMission *>(c);
         return m && m->GetValue() == 0 && m->IsInitialising();
       }},
      {"forced without groups", {"Mission"}, "", [](Display *d) { return StartMissionAfterIntro(d, 2, true, true); },
       true, [](ControlsContainer *c) { return dynamic_cast<DisplayMission *>(c) != nullptr; }},
      {"briefing cancelled", {}, "", [](Display *d) { return AfterBriefing(d, 2); }, false, none},
      {"briefing closed", {}, "", [](Display *d) { return AfterBriefing(d, 1); }, true,
       [](ControlsContainer *c) { return dynamic_cast<DisplayMission *>(c) != nullptr; }},
      {"mission left", {}, "", [](Display *d) { return AfterMission(d, 106, true); }, false, none},
      {"debriefing", {}, "", [](Display *d) { return AfterMission(d, 1, true); }, true,
       [](ControlsContainer *c) {
         auto *b = dynamic_cast<DisplayDebriefing *>(c);
         return b && b->IsSinglePlayer();
       }},
      {"lost outro", {}, "", [](Display *d) { return CreateOutro(d, 1); }, true,
       [](ControlsContainer *c) {
         // The 1 given to CreateOutro reads back as 2 from the display.
         auto *o = dynamic_cast<DisplayOutro *>(c);
         return o && o->GetEndMode() == 2;
       }},
      {"won outro without groups", {"OutroWin"}, "", [](Display *d) { return CreateOutro(d, 8); }, false, none},
      {"outro aborted", {}, "", [](Display *d) { return AfterOutro(d, 4); }, false, none},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each case, as a step that starts the mission deletes it.
    std::ofstream(saves + "weapons.cfg") << "x";
    Write("missions/m01.Intro/briefing.html", "<p>b</p>");
    // The filler "x = 1;" makes UseMission write a description each time. An empty one would leave
    // "briefing = 0;" from an earlier case in force.
    UseMission(c.withoutGroups, c.description.empty() ? "x = 1;" : c.description);
    // Template and child are emptied, so that what a step finds or leaves doesn't come from the
    // case before.
    GMissionTemplate().Clear();
    parent->SetChild(nullptr);
    world.calls.clear();
    EXPECT_EQ(c.step(parent), c.result);
    if (c.child) EXPECT_TRUE(c.child(parent->GetChild()));
    else EXPECT_EQ(parent->GetChild(), nullptr);
  }
}

TEST_F(MissionStartTest, TheMissionStartDeletesTheSavesAndSkipsTheMissionAfterAnAbort) {
  const std::string saves = HostPath(GetSaveDirectory());
  std::ofstream(saves + "weapons.cfg") << "x";
  Write("missions/m01.Intro/briefing.html", "<p>b</p>");
  // With exit code 4 the function returns before it loads the template, sets up the world or
  // deletes the weapon pool file.
  EXPECT_FALSE(StartMissionAfterIntro(parent, 4, false, false));
  EXPECT_FALSE(Called("mission 1"));
  EXPECT_EQ(GMissionTemplate().groups.Size(), 0) << "\"Mission\" is not loaded";
  EXPECT_TRUE(Platform::PathExists(saves + "weapons.cfg"));

  UseMission({});
  // The same call with exit code 2. The world is set up for the mission and the old pool file is
  // gone afterwards.
  ASSERT_TRUE(StartMissionAfterIntro(parent, 2, false, false));
  EXPECT_TRUE(Called("mission 1"));
  EXPECT_FALSE(Platform::PathExists(saves + "weapons.cfg"));
}

TEST_F(MissionStartTest, WithoutADebriefingTheMissionEndGoesToTheOutroOfItsEndMode) {
  UseMission({}, "debriefing = 0;");
  // The mission's score and end mode are set by hand, as no mission runs. The fresh campaign score
  // is 0, so the 5 below can only have come from the mission.
  GStats._mission._score = 5;
  world._endMission = 4;
  // With the debriefing switched off, one call does two steps: it closes the mission's statistics
  // and opens the outro that the debriefing would have led to.
  ASSERT_TRUE(AfterMission(parent, 1, true));
  EXPECT_EQ(GStats._campaign._score, 5) << "the campaign statistics took the mission's";
  auto *outro = Child<DisplayOutro>();
  ASSERT_NE(outro, nullptr);
  // The end mode of the world reaches the outro unchanged here.
  EXPECT_EQ(outro->GetEndMode(), 4);
  EXPECT_EQ(world.calls.back(), "started preload");
  ASSERT_NE(world.GetTitleEffect(), nullptr);
  EXPECT_EQ(world.GetTitleEffect()->GetType(), TitBlackIn);

  // No outro of either kind: the background cutscene, false.
  UseMission({"OutroWin", "OutroLoose"}, "debriefing = 0;");
  parent->SetChild(nullptr);
  // Both outro classes lack groups, so there is nothing to fall back on and no child is opened.
  EXPECT_FALSE(ShowMissionOutro(parent));
  EXPECT_EQ(parent->GetChild(), nullptr);
}

TEST_F(MissionStartTest, TheBackgroundCutscenePickEveryEntryIncludingTheFirstAndTheLast) {
  UseGlobal(cutscenetest::CutsceneConfigWithWorlds("class Intro { cutscenes[] = {\"c1\", \"c2\", \"c3\"}; };"));
  // Scaled to three entries the draws are 0, 1.5 and 2.997. Cut to whole numbers they are the
  // indices 0, 1 and 2; rounding would give 3 for the last one, past the end of the list.
  const struct {
    double r;
    const char *pick;
  } cases[] = {{0.0, "c1"}, {0.5, "c2"}, {0.999, "c3"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pick);
    // Set right before the call, so that the next number drawn is the one of the case.
    GRandGen = GeneratorGiving(c.r);
    log.calls.clear();
    PlayWorldCutscene("Intro", false);
    // The campaign is emptied before a cutscene is played, so that resources of an earlier
    // campaign are not found; the mission then comes from the anims folder.
    EXPECT_TRUE(Logged("SetCampaign(game,,reset)")) << testing::PrintToString(log.calls);
    EXPECT_TRUE(Logged(std::string("SetMission(Intro,") + c.pick + ",anims\\,,,reset)"))
        << testing::PrintToString(log.calls);
  }
  EXPECT_TRUE(CurrentCampaign().IsEmpty());
}

TEST_F(MissionStartTest, ACutsceneWithoutGroupsOnlyLoadsTheWorldAndOneWithThemStartsIt) {
  // The list has a single entry, so this test does not depend on the random generator.
  UseGlobal(cutscenetest::CutsceneConfigWithWorlds("class Intro { cutscenes[] = {\"m01\"}; };"));
  Write("missions/m01.Intro/initintro.zxf", "1");
  PlayWorldCutscene("Intro", true);
  // A cutscene with groups gets the full set-up, in the same order as a mission but with mode 2.
  const std::vector<std::string> full = {"loading 2", "landscape Intro", "addons", "weather", "mission 2"};
  EXPECT_EQ(world.calls, full);
  // The init script of the cutscene was run by then and must not have reported an error.
  EXPECT_FALSE(lines.Has("error")) << testing::PrintToString(lines.lines);

  Write("missions/m01.Intro/mission.zxm", MissionFile({"Intro"}));
  world.calls.clear();
  PlayWorldCutscene("Intro", true);
  // Without groups the landscape is still shown, but addons, weather and mission are left out.
  const std::vector<std::string> bare = {"loading 2", "landscape Intro"};
  EXPECT_EQ(world.calls, bare);

  // A scripted cutscene starts through its script only.
  Write("missions/m01.Intro/mission.zxf", "1");
  // The starter stands in for the start of mission.zxf. It is called once with mode 2 and does
  // nothing to the world, so an empty call list proves that the normal set-up was skipped.
  std::vector<int> scripted;
  (void)SetMissionScriptStarter([&scripted](int mode) { scripted.push_back(mode); });
  world.calls.clear();
  PlayWorldCutscene("Intro", true);
  EXPECT_EQ(scripted, std::vector<int>{2});
  EXPECT_TRUE(world.calls.empty());
}

TEST_F(MissionStartTest, AWorldWithoutCutscenesForgetsTheMissionAndReloadsItsLandscape) {
  Landscape land(nullptr, nullptr, true);
  // The expected call names the landscape by its file name without folder and extension:
  // worlds\desert\Desert.wrp becomes "Desert".
  land.SetWorldFileName("worlds\\desert\\Desert.wrp");
  GLandscape = &land;
  // A string table and a group are put in place first, so that the checks below show them removed
  // and not just absent.
  Strings("Mission", 2, "STR_ONE,one\n");
  GMissionTemplate().groups.Resize(1);
  PlayWorldCutscene("Intro", true);
  EXPECT_EQ(world.calls, std::vector<std::string>{"landscape Desert"});
  EXPECT_TRUE(MissionSession().GetMissionName().IsEmpty());
  EXPECT_TRUE(MissionSession().GetMissionSaveName().IsEmpty());
  EXPECT_TRUE(GetMissionDirectory().IsEmpty());
  EXPECT_EQ(GStringTables().Find("Mission"), nullptr);
  EXPECT_EQ(GMissionTemplate().groups.Size(), 0);
  // Set to null while the local landscape still exists, so that nothing reaches it after its end.
  GLandscape = nullptr;
}

TEST_F(MissionStartTest, ARequestedMissionIsMadeCurrentFromItsBankItsFolderOrItsCampaign) {
  // ambush.Desert exists as a bank and, below, as a folder. The bank has to win: the session then
  // gets the mission name __cur_sp, while the save name stays "ambush" so that the saves keep
  // their own folder.
  Bank("missions/ambush.Desert", {{"mission.zxm", MissionFile()}});
  Write("missions/raid.Desert/mission.zxm", MissionFile());
  Write("missions/ambush.Desert/mission.zxm", MissionFile());
  struct Case {
    const char *name, *campaign, *mission;
    std::vector<std::string> calls; // expected among the session's
    const char *saveName;
  } cases[] = {
      {"bank", "", "missions\\ambush.Desert", {"SetMission(Desert,__cur_sp,missions\\,,,reset)"}, "ambush"},
      {"folder", "", "missions\\raid.Desert", {"SetMission(Desert,raid,missions\\,,,reset)"}, "raid"},
      {"campaign", "C1", "missions\\raid.Desert",
       {"SetCampaign(game,Campaigns\\C1\\,reset)", "SetMission(Desert,raid,missions\\,,,reset)"}, "raid"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    log.calls.clear();
    // Removed, so that the intro found below was opened by this case.
    parent->SetChild(nullptr);
    StartRequestedMission(parent, c.campaign, c.mission, false);
    for (const std::string &call : c.calls) EXPECT_TRUE(Logged(call)) << testing::PrintToString(log.calls);
    EXPECT_EQ(Str(MissionSession().GetMissionSaveName()), c.saveName);
    EXPECT_NE(Child<DisplayIntro>(), nullptr);
  }
  // The bank is mounted under the name __cur_sp, with its prefix in lower case.
  EXPECT_NE(BankWithPrefix("missions\\__cur_sp.desert\\"), nullptr);
}

TEST_F(MissionStartTest, ARequestedMissionWithABadPathOrCampaignDoesNothing) {
  // The first mission has no folder, the second no world after a dot. The last two have a valid
  // mission, but their campaign name would leave the Campaigns folder.
  for (const auto &[campaign, mission] : std::vector<std::pair<const char *, const char *>>{
           {"", "ambush"}, {"", "missions\\ambush"}, {"..\\x", "missions\\raid.Desert"},
           {"\\abs", "missions\\raid.Desert"}}) {
    SCOPED_TRACE(std::string(campaign) + " " + mission);
    // The paths are checked before anything is changed, so a refused request keeps the battle of
    // the running campaign.
    CurrentCampaignProgress().battle = "kept";
    log.calls.clear();
    StartRequestedMission(parent, campaign, mission, false);
    EXPECT_TRUE(log.calls.empty()) << testing::PrintToString(log.calls);
    EXPECT_EQ(Str(CurrentCampaignProgress().battle), "kept");
    EXPECT_EQ(parent->GetChild(), nullptr);
  }
}

TEST_F(MissionStartTest, SkippingTheBriefingStartsTheMissionWithoutItsIntro) {
  // The "Mission" class has no groups, yet the mission has to start, as skipping the briefing
  // forces it.
  Write("missions/raid.Desert/mission.zxm", MissionFile({"Mission"}));
  StartRequestedMission(parent, "", "missions\\raid.Desert", true);
  EXPECT_NE(Child<DisplayMission>(), nullptr);
  // Mode 2 would be the intro; only the set-up for mode 1 may have run.
  EXPECT_FALSE(Called("mission 2")) << "no intro";
  EXPECT_TRUE(Called("mission 1"));
}

TEST_F(MissionStartTest, AUserMissionStartsFromItsParameterFileWhenThereIsOne) {
  // Without the parameter file the answer is false and the current mission is left alone.
  EXPECT_FALSE(StartUserMissionByName(parent, "w1"));
  EXPECT_TRUE(log.calls.empty());
  // The parameter file names the mission folder and the island separately, here the mission the
  // fixture has written.
  user.Write("missions/w1.par", "template = \"missions\\m01\"; island = \"Intro\";");
  log.calls.clear();
  EXPECT_TRUE(StartUserMissionByName(parent, "w1"));
  EXPECT_FALSE(log.calls.empty());
  EXPECT_NE(parent->GetChild(), nullptr);
}

TEST_F(MissionStartTest, TheInitScriptsRunBetweenTheWeaponPoolLinesWithThePoolCarriedOver) {
  campaigntest::CampaignPoolScope pool;
  // A weapon is put into the pool first, so that the empty pool checked below shows a real change.
  pool.Pool().weapons.Add(WeaponPoolEntry{RString("rifle"), 2});
  CurrentCampaignProgress().battle = "B1";
  // Both init scripts exist; the second is empty, since the test is about the lines written around
  // it.
  Write("missions/m01.Intro/init.zxf", "1");
  Write("missions/m01.Intro/init.zxs", "");
  lines.lines.clear();
  RunMissionInitScripts();
  EXPECT_EQ(pool.Pool().weapons.Size(), 0) << "the first mission has no pool before it";
  ASSERT_NE(world.GetTitleEffect(), nullptr);
  EXPECT_EQ(world.GetTitleEffect()->GetType(), TitBlackIn);
  // The black-in starts with the duration -1.
  EXPECT_EQ(world.GetTitleEffect()->GetDuration(), -1);
  const auto before = std::find_if(lines.lines.begin(), lines.lines.end(), [](const std::string &l) {
    return l.find("Weapon pool - Before init.zxs") != std::string::npos;
  });
  const auto after = std::find_if(lines.lines.begin(), lines.lines.end(), [](const std::string &l) {
    return l.find("Weapon pool - After init.zxs") != std::string::npos;
  });
  // Both lines are asserted to exist first; comparing with end() would tell nothing about their
  // order.
  ASSERT_NE(before, lines.lines.end());
  ASSERT_NE(after, lines.lines.end());
  EXPECT_LT(before, after);
  EXPECT_FALSE(lines.Has("error")) << testing::PrintToString(lines.lines);
  // The script command reaches the same scripts through the world.
  lines.lines.clear();
  // The world's own entry leads to the same function, seen by the same line in a log that was
  // cleared before.
  world.RunInitScript();
  EXPECT_TRUE(lines.Has("Weapon pool - Before init.zxs"));
}

// The interface reset that a scripted start asks for.
class ResetCountingUI : public AbstractUI {
public:
  // Counts instead of resetting, so that the test can require exactly one reset.
  void Reset() override { ++resets; }
  int resets = 0;
};

TEST_F(MissionStartTest, AMissionScriptSetsTheWorldUpAndRunsInTheMissionNamespace) {
  NetworkManager &network = NetworkManager::GetInstance();
  const std::string saves = HostPath(GetSaveDirectory());
  Ref<ResetCountingUI> ui = new ResetCountingUI();
  world.SetInGameUI(ui.GetRef());
  GameState &state = GlobalGameState();
  struct Case {
    const char *name;
    // Three scripts: none, one whose include can't be read, and one that uses a macro. The second
    // would set "started" if it ran, but it is refused before that.
    const char *script; // null: no "mission.zxf"
    bool started;
  } cases[] = {
      {"no script", nullptr, false},
      {"missing include", "#include \"absent.hpp\"\nstarted = true;", false},
      {"script", "#define READY true\nstarted = READY; depth = 1;", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = HostPath(GetMissionDirectory()) + "mission.zxf";
    if (c.script) Write("missions/m01.Intro/mission.zxf", c.script);
    else (void)Platform::DeleteFile(script);
    // From here the state is the opposite of what a start leaves behind: a pool file, the intro
    // mode, an end mode, no radio or sentences, no saving, an open dialog and a score. Each reset
    // is therefore visible, and so is its absence after a refusal.
    std::ofstream(saves + "weapons.cfg") << "x";
    world.calls.clear();
    world.SetMode(World::GModeIntro);
    world._endMission = 3;
    world._enableRadio = world._enableSentences = false;
    world.EnableSaving(false, false);
    Ref<Display> dialog = new Display();
    (void)world.SetUserDialog(dialog.GetRef());
    GStats._campaign._score = 5;
    ui->resets = 0;
    // These two counters run for the whole process, so the checks compare the difference and not
    // the value.
    const int clears = network.GetPendingMissionClears(), aiResets = GlobalAIStateResets();
    // Emptied, so that "started" can't be left from an earlier case.
    world.GetMissionNamespace()->Clear();

    ASSERT_EQ(StartMissionScript(World::GModeArcade), c.started);
    // A start that is refused must leave everything as it was: the script is read before the world
    // is touched.
    if (!c.started) {
      EXPECT_TRUE(world.calls.empty()) << testing::PrintToString(world.calls);
      EXPECT_EQ(world.GetMode(), World::GModeIntro);
      EXPECT_EQ(network.GetPendingMissionClears(), clears);
      EXPECT_EQ(GStats._campaign._score, 5);
      EXPECT_TRUE(Platform::PathExists(saves + "weapons.cfg"));
      EXPECT_NE(world.GetUserDialog(), nullptr);
      // The refused start left the dialog open, so it is closed by hand before the next case.
      world.DestroyUserDialog();
      continue;
    }
    // Just the loading screen and the landscape. Addons, weather and mission are not set up from a
    // template here, as the script does the rest.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"loading 1", "landscape Intro"}));
    EXPECT_FALSE(Platform::PathExists(saves + "weapons.cfg"));
    EXPECT_EQ(world.GetMode(), World::GModeArcade);
    EXPECT_EQ(world._endMission, 0);
    EXPECT_TRUE(world._enableRadio);
    EXPECT_TRUE(world._enableSentences);
    EXPECT_EQ(ui->resets, 1);
    EXPECT_EQ(world.GetUserDialog(), nullptr);
    EXPECT_TRUE(world.IsSavingEnabled());
    EXPECT_EQ(GStats._campaign._score, 0);
    EXPECT_EQ(GlobalAIStateResets(), aiResets + 1);
    EXPECT_EQ(network.GetPendingMissionClears(), clears + 1);
    GameValue started = state.VarGet("started", world.GetMissionNamespace());
    // Asserted, because GetBool on a nil value below would not say what went wrong.
    ASSERT_FALSE(started.IsNil()) << "the macro expanded and the script ran in the mission namespace";
    EXPECT_TRUE(started.GetBool());
    EXPECT_TRUE(state.VarGet("started").IsNil()) << "nothing in the default namespace";
  }
  // Gives up the world's hold on the counting interface before the test ends.
  world.SetInGameUI(nullptr);
}

// The steps of a scripted start, each noting what the steps before it did.
std::vector<std::string> *GScriptedSteps = nullptr;
// Describes the present state in a few words. It is a global because the notes come from places
// that know nothing of the test's locals: a world, an interface, a destructor and a script
// command.
std::function<std::string()> GScriptedState;

void NoteScriptedStep(const std::string &step) {
  // Without a list the step is dropped, so late calls after the test has put the pointer back to
  // null do no harm.
  if (GScriptedSteps) GScriptedSteps->push_back(step + (GScriptedState ? " " + GScriptedState() : ""));
}

// The command a script calls as scriptedStep "script"; it notes the moment at which the script
// itself runs.
GameValue NoteScriptedStepCommand(GameState *, const GameValue &text) {
  NoteScriptedStep(Str(text.GetString()));
  return GameValue();
}

// The loading screen notes whether its progress was ended when it goes,
// which is before the progress itself goes.
class StepLoadingScreen : public ProgressDisplay {
public:
  // Holds a plain pointer to the progress that creates it, which works because the screen goes
  // before the progress does.
  explicit StepLoadingScreen(Progress *progress) : ProgressDisplay(RString("RscNoScreen"), RString()), _progress(progress) {}
  // The world lets the progress draw over the last picture when the screen is made. ClearsFrames
  // is therefore false until the progress is ended, and tells the two cases apart.
  ~StepLoadingScreen() override { NoteScriptedStep(_progress->ClearsFrames() ? "progress ended" : "progress open"); }

private:
  Progress *_progress;
};

// Notes the two world steps instead of carrying them out, so the order can be read from one list
// together with the interface, the script and the loading screen.
class ScriptedStepWorld : public cutscenetest::CutsceneWorld {
public:
  Ref<ProgressDisplay> CreateLoadingDisplay(Progress *progress, const RString &world, const ArcadeTemplate &mission,
                                            int mode) override {
    // Drawing over the last picture until the progress is ended.
    progress->DrawOverLast();
    NoteScriptedStep("loading " + std::to_string(mode) + " " + Str(world));
    return new StepLoadingScreen(progress);
  }
  void SwitchLandscape(const RString &world) override { NoteScriptedStep("landscape " + Str(world)); }
};

class StepUI : public AbstractUI {
public:
  void Reset() override { NoteScriptedStep("interface reset"); }
};

TEST_F(MissionStartTest, AMissionScriptsStartRunsTheWorldStepsInOrder) {
  ScriptedStepWorld steps;
  // The test needs its own kind of world, so the fixture's is put aside and restored after the
  // start.
  World *previousWorld = GWorld;
  GWorld = &steps;
  Ref<StepUI> ui = new StepUI();
  steps.SetInGameUI(ui.GetRef());
  NetworkManager &network = NetworkManager::GetInstance();
  const std::string saves = HostPath(GetSaveDirectory());
  // The old pool file and the settings below give each item of the state a value that the start
  // has to change.
  std::ofstream(saves + "weapons.cfg") << "x";
  Write("missions/m01.Intro/mission.zxf", "scriptedStep \"script\";");
  uitest::AddTextNoteCommand("scriptedStep", NoteScriptedStepCommand);
  steps.SetMode(World::GModeIntro);
  steps._endMission = 3;
  steps._enableRadio = false;
  steps.EnableSaving(false, false);
  Ref<Display> dialog = new Display();
  (void)steps.SetUserDialog(dialog.GetRef());
  // Drops the test's own reference, leaving the dialog to the world, so that it really goes when
  // the start closes it.
  dialog = nullptr;
  GStats._campaign._score = 5;
  const int clears = network.GetPendingMissionClears();
  std::vector<std::string> noted;
  GScriptedSteps = &noted;
  // Builds a line such as "landscape Intro - m.. e3 dialog score5 clears0": "files" or "-" for the
  // pool file, the mode, the end mode, then words for what is switched on. The clears are counted
  // from the start of the test. The lambda refers to locals, so it must be removed before they go.
  GScriptedState = [&] {
    return std::string(Platform::PathExists(saves + "weapons.cfg") ? "files" : "-") + " m" +
           std::to_string(steps.GetMode()) + " e" + std::to_string(steps._endMission) + (steps._enableRadio ? " radio" : "") +
           (lines.Has("Visibility set to") ? " view" : "") + (steps.GetUserDialog() ? " dialog" : "") +
           (steps.IsSavingEnabled() ? " saving" : "") + " score" + std::to_string(int(GStats._campaign._score)) + " clears" +
           std::to_string(network.GetPendingMissionClears() - clears);
  };
  // The result is kept and asserted later. An ASSERT here would leave the test with the globals
  // still pointing at its locals.
  const bool started = StartMissionScript(World::GModeArcade);
  GScriptedSteps = nullptr;
  GScriptedState = nullptr;
  steps.SetInGameUI(nullptr);
  (void)steps.SetUserDialog(nullptr);
  GWorld = previousWorld;
  ASSERT_TRUE(started);
  const int intro = World::GModeIntro, arcade = World::GModeArcade;
  // The state before and after the world is switched over. The visibility is known from its line
  // in the log, which is why "view" appears only in the second text.
  const std::string before = " m" + std::to_string(intro) + " e3";
  const std::string set = " m" + std::to_string(arcade) + " e0 radio view";
  // The save files go between the loading screen and the landscape. Mode, end mode, radio and
  // visibility are set before the interface is reset. The dialog, saving, the score and the
  // network clear follow, before the script runs. The progress ends after the script, so the
  // loading screen covers it to its end.
  EXPECT_EQ(noted, (std::vector<std::string>{
                       "loading " + std::to_string(arcade) + " Intro files" + before + " dialog score5 clears0",
                       "landscape Intro -" + before + " dialog score5 clears0",
                       "interface reset -" + set + " dialog score5 clears0",
                       "script -" + set + " saving score0 clears1",
                       "progress ended -" + set + " saving score0 clears1",
                   }));
}

} // namespace missionstarttest

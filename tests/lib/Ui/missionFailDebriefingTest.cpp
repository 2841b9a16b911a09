// The mission fail display's construction and the debriefing it builds
// from a copy of the statistics: title, rank and duration, the author's
// text for the end, the objectives, the kill lists and the casualties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/Stringtable/stringIds.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Ui/missionEndDisplays.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"
#include "tests/lib/Ui/debriefingFixture.hpp"

namespace missionfailtest {

using debriefingtest::AddStatsEvent;
using debriefingtest::ControlClass;
using debriefingtest::SectionFields;
using debriefingtest::SectionLines;
using missionrestest::Str;

// Builds the three config parts the fail display needs: its own controls, the pictures of the
// objective states and two vehicle types. The extra text comes before the controls class and so
// sets entries of the display. M1 costs twice as much as T72, which lets the kill lists tell an
// order by cost from one by count.
std::string FailResource(const std::string &extra = "") {
  std::string controls;
  for (int idc : {1, 2, 3, 104, 105, 106}) controls += ControlClass(1, idc);
  for (int idc : {103, 113, 114, 115}) controls += ControlClass(9, idc);
  for (int idc : {111, 112, 123, 124}) controls += ControlClass(0, idc);
  return "class RscDisplayMissionFail { idd = 58; " + extra + " class controls { " + controls + " }; };\n" +
         "class RscObjectives { done = \"pic\\done\"; failed = \"pic\\failed\"; active = \"pic\\active\"; };\n" +
         typetest::WithAITypeKeys("class CfgVehicles { class Base { scope = 0; AI_TYPE_KEYS; };"
                                  " class T72 : Base { displayName = \"T72 tank\"; cost = 100; };"
                                  " class M1 : Base { displayName = \"M1 tank\"; cost = 200; }; };\n");
}

// Each format has a word of its own, such as "long", "short", "you" or "by", so an expected line
// also shows which format was chosen.
const char *const FailStrings =
    "STR_PRIVATE,Private\nSTR_CORPORAL,Corporal\nSTR_SERGEANT,Sergeant\nSTR_LIEUTENANT,Lieutenant\n"
    "STR_CAPTAIN,Captain\nSTR_MAJOR,Major\nSTR_COLONEL,Colonel\n"
    "STR_BRIEF_DURATION_LONG,long %d h %d min\nSTR_BRIEF_DURATION_SHORT,short %d min\n"
    "STR_BRIEF_FORMAT_GENERIC_TIMES,%d x %s\nSTR_BRIEF_FORMAT_YOU_TIMES,you %d x %s\n"
    "STR_BRIEF_FORMAT_YOU_ONCE,you once %s\nSTR_BRIEF_FORMAT_BY_TIMES,by %d x %s\nSTR_BRIEF_FORMAT_BY_ONCE,by once %s\n"
    "STR_BRIEF_OBJECTIVES,Objectives\nSTR_BRIEF_STAT_OPEN,Open\nSTR_BRIEF_STAT_CLOSE,Close\n"
    "STR_BRIEF_STATISTICS,Statistics\nSTR_BRIEF_YOURKILLS,Kills\nSTR_BRIEF_YOURKILLS_FRIENDLY,Friendly\n"
    "STR_BRIEF_YOURKILLS_CIVIL,Civil\nSTR_BRIEF_CASUALTIES,Casualties\nSTR_M1,Localized title\n";

// The debriefing texts and objectives are found by their anchor names. There is a section for
// Loser and for End1 but none for End2, which gives the end mode test its empty case.
const char *const FailBriefing = "<a name=\"Debriefing:Loser\"></a>\nLost\n"
                                 "<a name=\"Debriefing:End1\"></a>\nFirst end\n"
                                 "<a name=\"OBJ_1\"></a>\nTake the bridge\n"
                                 "<a name=\"OBJ_HIDDEN_2\"></a>\nSecret\n"
                                 "<a name=\"OBJ_WEST_3\"></a>\nWest task\n"
                                 "<a name=\"OBJ_EAST_4\"></a>\nEast task\n";

// 1 March 2008 12:00 in the clock's years: day of the year 60 (a leap
// year), noon, and the start's half second.
constexpr double March1Noon = 60 / 365.0 + 12 / 8760.0 + 0.5 / (365.0 * 86400.0);

// Fixture for the fail display's documents. Their text is written while the display is
// constructed, so a test sets statistics, variables, clock and briefing file first, then calls
// Open and reads the sections.
class MissionFailTest : public debriefingtest::DebriefingSceneTest {
protected:
  void SetUp() override {
    DebriefingSceneTest::SetUp();
    previousQuoteLast = IDS_QUOTE_LAST;
    Strings(FailStrings);
    Use();
    (void)dir.Write("game/missions/m01.Intro/briefing.html", FailBriefing);
    // The mission starts on 1 March 2008 at 12:00. The duration is measured from this time, and it
    // has to agree with March1Noon above.
    ArcadeIntel &intel = GMissionTemplate().intel;
    intel.year = 2008, intel.month = 3, intel.day = 1, intel.hour = 12, intel.minute = 0;
  }
  // The display goes first and the vehicle types after it, before the base fixture takes down the
  // rest.
  void TearDown() override {
    display = nullptr;
    types.clear();
    IDS_QUOTE_LAST = previousQuoteLast;
    session.SetCampaign(false, RString(), false);
    DebriefingSceneTest::TearDown();
  }
  // Replaces the config and loads the vehicle types again. Tests may call it a second time to
  // change an entry of the display, but only a display opened afterwards sees the change.
  void Use(const std::string &extra = "") {
    // The old types are let go before their config is replaced, so that none of them outlives the
    // entries it was loaded from.
    types.clear();
    VehicleTypes().Clear();
    Config(uitest::SessionMsgBoxClass + FailResource(extra));
    VehicleTypes().Init();
    // The kills' types as the world would hold them loaded.
    for (const char *name : {"T72", "M1"}) {
      Ref<EntityType> type = VehicleTypes().New(name);
      static_cast<EntityAIType *>(type.GetRef())->Load(*(Pars() >> "CfgVehicles") >> name, "");
      // Holding a reference keeps each type loaded for as long as the fixture needs it.
      types.push_back(type);
    }
  }
  // The new display is built before the assignment releases the previous one. The reference
  // returned is valid until the next call or until display is cleared.
  DisplayMissionFail &Open() {
    display = new DisplayMissionFail(SaveTimeRequests());
    return *display;
  }
  // Dereferences the container unchecked, so the idc has to be one of the HTML controls: 103, 113,
  // 114 or 115.
  CHTML &Html(int idc) const { return *GetHTMLContainer(display->GetCtrl(idc)); }
  std::vector<std::string> Lines(int idc, const char *section) const { return SectionLines(Html(idc), section); }
  // The player's unit with a person of the name.
  void PlayerUnit(const char *name) {
    person = new Person(nullptr, nullptr, CreateObjectId{});
    person->GetInfo().name = RString(name);
    unit = new AIUnit(person.GetRef());
    GStats._campaign._playerInfo.unit = unit.GetRef();
  }
  // Objective states are read from the mission's namespace, so the variable is set there under the
  // objective's name.
  void SetVariable(const char *name, float value) {
    GlobalGameState().VarSet(name, GameValue(value), false, false, world.GetMissionNamespace());
  }

  Ref<DisplayMissionFail> display;
  std::vector<Ref<EntityType>> types;
  Ref<Person> person;
  Ref<AIUnit> unit;
  int32_t previousQuoteLast = -1;
};

// ---- construction ----

TEST_F(MissionFailTest, TheConstructorSetsItsStateAndFitsTheDocuments) {
  Open();
  EXPECT_FALSE(display->GetEnableFlag3());
  EXPECT_EQ(display->GetChosenSaveKind(), -1);
  EXPECT_FALSE(display->GetCtrl(103)->IsVisible());
  // Each of these controls is made exactly as high as the rows of its current section added up.
  // Only the height changes: position and width keep their configured values, and 115 is not
  // fitted at all.
  for (int idc : {113, 114, 103}) {
    const CHTML &html = Html(idc);
    float sum = 0;
    for (float row : html.GetRowHeights(html.GetCurrentSection())) sum += row;
    const auto &at = dynamic_cast<Control *>(display->GetCtrl(idc))->GetPosition();
    EXPECT_FLOAT_EQ(at.h, sum) << idc;
    EXPECT_FLOAT_EQ(at.x, 0.1f) << idc;
    EXPECT_FLOAT_EQ(at.y, 0.1f) << idc;
    EXPECT_FLOAT_EQ(at.w, 0.3f) << idc;
  }
  EXPECT_FLOAT_EQ(dynamic_cast<Control *>(display->GetCtrl(115))->GetPosition().h, 0.05f) << "115 keeps its height";
}

// Compares with the count found at the start instead of a fixed number, so displays that are
// already open do not disturb the result.
TEST_F(MissionFailTest, TheDisplayCountsAmongTheInteractiveDisplaysWhileItLives) {
  const int32_t before = GOpenInteractiveDisplays;
  Open();
  EXPECT_EQ(GOpenInteractiveDisplays, before + 1);
  display = nullptr;
  EXPECT_EQ(GOpenInteractiveDisplays, before);
}

// For 10 quotes, 0.999 gives 9.99 and so 9, the last index, and 0.5 gives exactly 5. With no
// quotes the result is 0 whatever was drawn. The function needs no display, so the test uses no
// fixture.
TEST(MissionFailQuote, TheIndexRoundsHalfUpWithinTheQuotes) {
  EXPECT_EQ(MissionEndQuoteIndex(0.999f, 10), 9);
  EXPECT_EQ(MissionEndQuoteIndex(0.0f, 10), 0);
  EXPECT_EQ(MissionEndQuoteIndex(0.5f, 10), 5);
  EXPECT_EQ(MissionEndQuoteIndex(0.7f, 0), 0);
}

TEST_F(MissionFailTest, AMissingLastQuoteGivesTheFirstQuote) {
  // Opening displays may move the shared generator on, so its state is kept and put back at the
  // end. The string id is restored in TearDown.
  const RandomGenerator previous = GRandGen;
  IDS_QUOTE_LAST = -1;
  EXPECT_EQ(RegisteredQuoteCount(), 0);
  // Opened five times so that an index which still depended on the draw would be unlikely to pass
  // by chance.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Open().GetQuoteIndex(), 0);
  GRandGen = previous;
}

// ---- title and "__INFO" ----

TEST_F(MissionFailTest, TheTitleComesFromTheHeaderTheIntelOrTheFile) {
  // The session header wins, but only in a network game: the second case has a header too and
  // still takes the briefing name. Without either, the file name is used as it stands, and only a
  // user campaign has "%20" turned into a space.
  struct Case {
    const char *name;
    bool network, header, briefingName, userCampaign;
    const char *title;
  };
  const Case cases[] = {
      {"the header's name in a network game", true, true, true, false, "Session mission"},
      {"the localized briefing name", false, true, true, false, "Localized title"},
      {"the file name", false, false, false, false, "a%20b"},
      {"the decoded file name of a user campaign", false, false, false, true, "a b"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    world.SetMode(c.network ? World::GModeNetware : World::GModeIntro);
    // The header outlasts a case, so it is removed first and made again only where the case asks
    // for it.
    network.header.reset();
    if (c.header) {
      network.header.emplace();
      network.header->name = LocalizedString(RString("Session mission"), LocalizedString::PlainText);
    }
    // The leading "@" marks a string table key, so "@STR_M1" appears as "Localized title".
    GMissionTemplate().intel.briefingName = RString(c.briefingName ? "@STR_M1" : "");
    Glob().header.filenameReal = RString("a%20b");
    session.SetCampaign(c.userCampaign, RString(), false);
    Open();
    EXPECT_EQ(Text(*display, 112), c.title);
  }
}

// Ranks count from 0 for Private to 6 for Colonel, so 2 is Sergeant. A value outside is moved to
// the nearest end: 9 becomes Colonel and -4 Private. A unit without a person leaves the name empty
// but keeps the space after the rank.
TEST_F(MissionFailTest, TheInfoShowsTheRankClampedAndThePlayersName) {
  struct Case {
    int32_t rank;
    const char *person;  // null: a unit without a person
    const char *line;
  };
  for (const Case &c : {Case{2, "Ann", "Sergeant Ann"}, Case{2, nullptr, "Sergeant "}, Case{9, "Ann", "Colonel Ann"},
                        Case{-4, "Ann", "Private Ann"}}) {
    // Fresh statistics drop the unit of the case before, so the player's unit has to be set after
    // this line.
    GStats = AIStats();
    GStats._campaign._playerInfo.rank = Rank(c.rank);
    if (c.person) {
      PlayerUnit(c.person);
    } else {
      unit = new AIUnit(nullptr);
      GStats._campaign._playerInfo.unit = unit.GetRef();
    }
    Open();
    EXPECT_EQ(Lines(115, "__INFO").front(), c.line) << c.rank;
  }
}

// Whole hours are taken off before the minutes are rounded. 59 min 40 s therefore has no whole
// hour and rounds to "short 60 min", not to one hour. A clock before the mission's start counts as
// 0 minutes.
TEST_F(MissionFailTest, TheDurationTakesWholeHoursFirst) {
  struct Case {
    const char *name;
    double seconds;  // after the start
    const char *line;
  };
  const Case cases[] = {
      {"2 h 5 min", 2 * 3600 + 5 * 60, "long 2 h 5 min"},
      {"59 min 40 s", 59 * 60 + 40, "short 60 min"},
      {"before the start", -3600, "short 0 min"},
  };
  for (const Case &c : cases) {
    // The clock holds a fraction of the year as a float. Near 0.166 neighbouring floats lie about
    // half a second apart, which is far too little to change the minutes expected here.
    Glob().clock.SetTime(float(March1Noon + c.seconds / (365.0 * 86400.0)), 0, 2008);
    Open();
    const std::vector<std::string> fields = SectionFields(Html(115), "__INFO");
    // The fields are the rank line, a break, the duration, a break and one more break, which puts
    // the duration at index 2.
    ASSERT_EQ(fields.size(), 5u) << c.name << ": rank, duration and one more break";
    EXPECT_EQ(fields[2], c.line) << c.name;
    EXPECT_EQ(fields[4], "|");
  }
}

// ---- "__DEBRIEFING" and "__OBJECTIVES" ----

TEST_F(MissionFailTest, TheEndModeChoosesTheAuthorsSection) {
  struct Case {
    int end;
    std::vector<std::string> lines;
  };
  // LOSER is 2, END1 3, END2 4 (no section in the file), CONTINUE 0.
  for (const Case &c : {Case{3, {"First end"}}, Case{2, {"Lost"}}, Case{4, {}}, Case{0, {}}}) {
    world._endMission = c.end;
    Open();
    EXPECT_EQ(Lines(113, "__DEBRIEFING"), c.lines) << c.end;
    // The debriefing section is the current one even when no text was found for the end mode and
    // it has no lines.
    EXPECT_EQ(Html(113).GetCurrentSection(), Html(113).FindSection("__DEBRIEFING"));
  }
  // The file is overwritten and a new display opened, because the briefing is read again for each
  // display.
  world._endMission = 3;
  (void)dir.Write("game/missions/m01.Intro/briefing.html", "<a name=\"debriefing:end1\"></a>\nlower\n");
  Open();
  EXPECT_EQ(Lines(113, "__DEBRIEFING"), std::vector<std::string>{"lower"}) << "found ignoring case";
}

// State 1 shows the done picture and 2 the failed one. The west objective is listed while the east
// one is left out although its variable is set, and the hidden objective does not appear in spite
// of its value.
TEST_F(MissionFailTest, TheObjectivesFollowTheSideAndTheirVariables) {
  SetVariable("OBJ_1", 1);
  SetVariable("OBJ_2", 3);
  SetVariable("OBJ_WEST_3", 2);
  SetVariable("OBJ_EAST_4", 0);
  Open();
  const std::vector<std::string> expected = {"Objectives", "[pic\\done]", "Take the bridge", "[pic\\failed]",
                                             "West task", "Open"};
  EXPECT_EQ(Lines(114, "__OBJECTIVES"), expected);
  EXPECT_TRUE(display->AreObjectivesShown());
  const CHTML &html = Html(114);
  const auto &fields = html.GetFields(html.FindSection("__OBJECTIVES"));
  // The link is looked for in the field before the last one, as the section does not end with the
  // link itself.
  EXPECT_EQ(Str(fields[fields.size() - 2].link), "Stat:open");

  // Only the hidden objective: nothing written, the flag stays false.
  (void)dir.Write("game/missions/m01.Intro/briefing.html", "<a name=\"OBJ_HIDDEN_2\"></a>\nSecret\n");
  Open();
  EXPECT_EQ(Lines(114, "__OBJECTIVES"), (std::vector<std::string>{"Objectives", "Open"}));
  EXPECT_FALSE(display->AreObjectivesShown());
}

// The value 7 matches no known state. The objective is still listed, with the active picture, and
// a message is written.
TEST_F(MissionFailTest, AnUnknownStateIsReportedAndShownActive) {
  SetVariable("OBJ_1", 7);
  (void)dir.Write("game/missions/m01.Intro/briefing.html", "<a name=\"OBJ_1\"></a>\nOdd\n");
  // Made before the display opens, because the message comes during construction and would
  // otherwise not be caught.
  banktest::FrameLines lines;
  Open();
  EXPECT_EQ(Lines(114, "__OBJECTIVES"), (std::vector<std::string>{"Objectives", "[pic\\active]", "Odd", "Open"}));
  EXPECT_TRUE(lines.Has("Unknown objective type"));
}

// The headings stay and only the link lines go: "Open" under the objectives and "Close" under the
// statistics. No events were added, so the heading is all that is left of the statistics.
TEST_F(MissionFailTest, WithoutStatisticsLinksNeitherLinkLineIsWritten) {
  Use("statisticsLinks = 0;");
  Open();
  EXPECT_FALSE(display->HasStatisticsLinks());
  EXPECT_NE(Lines(114, "__OBJECTIVES").back(), "Open");
  EXPECT_EQ(Lines(103, "__STATISTICS"), std::vector<std::string>{"Statistics"});
}

// ---- "__STATISTICS" ----

TEST_F(MissionFailTest, KillsAreGroupedCountedAndSorted) {
  // The two plain T72 kills become one row, while Bob's T72 has a row under his name. Bob, a
  // player, comes first, and then M1 with cost 200 comes before T72 with cost 100 although T72 has
  // more kills.
  AddStatsEvent(SETKillsEnemyArmor, "T72", "", false);
  AddStatsEvent(SETKillsEnemyArmor, "T72", "", false);
  AddStatsEvent(SETKillsEnemyArmor, "M1", "", false);
  AddStatsEvent(SETKillsEnemyArmor, "T72", "Bob", true);
  // Not an entity type with AI: a row of its own each time.
  AddStatsEvent(SETKillsFriendlyInfantry, "NoSuchType", "", false);
  AddStatsEvent(SETKillsFriendlyInfantry, "NoSuchType", "", false);
  AddStatsEvent(SETKillsCivilSoft, "M1", "", false);
  Open();
  const std::vector<std::string> lines = Lines(103, "__STATISTICS");
  // Stops the test if there are too few lines, because the fixed indexes and the iterator range
  // below would read past the end.
  ASSERT_GE(lines.size(), 10u);
  const std::vector<std::string> enemies(lines.begin(), lines.begin() + 5);
  EXPECT_EQ(enemies, (std::vector<std::string>{"Statistics", "Kills", "Bob", "M1 tank", "2 x T72 tank"}));
  EXPECT_EQ(lines[5], "Friendly");
  // The two rows are compared with each other, so the test does not depend on how an unknown type
  // is named.
  EXPECT_EQ(lines[6], lines[7]) << "each unknown kill is a row of its own";
  EXPECT_EQ(lines[8], "Civil");
  EXPECT_EQ(lines[9], "M1 tank");

  GStats = AIStats();
  AddStatsEvent(SETKillsCivilSoft, "M1", "", false);
  Open();
  EXPECT_EQ(Lines(103, "__STATISTICS"), (std::vector<std::string>{"Statistics", "Civil", "M1 tank", "Close"}))
      << "empty groups write no heading";
}

// All four are players in the same vehicle type, so only the count separates them. Al's second
// kill lifts him above Bob, who was first, and the others with one kill each stay in the order in
// which they were added.
TEST_F(MissionFailTest, KillsOfEqualRankKeepTheOrderOfTheirFirstKill) {
  for (const char *player : {"Bob", "Al", "Cy", "Di"}) AddStatsEvent(SETKillsEnemyArmor, "T72", player, true);
  AddStatsEvent(SETKillsEnemyArmor, "T72", "Al", true);
  Open();
  const std::vector<std::string> lines = Lines(103, "__STATISTICS");
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 6),
            (std::vector<std::string>{"2 x Al", "Bob", "Cy", "Di"}));
}

// The three losses of the player's own unit give "you 3 x Me". Two of them were caused by the
// player Bob and give "by 2 x Bob", while the third killer is not a player and gets no line.
// Carl's two losses are counted as a row of their own.
TEST_F(MissionFailTest, CasualtiesCountThePlayersDeathsAndTheUnitsLost) {
  PlayerUnit("Me");
  AddStatsEvent(SETUnitLost, "T72", "Me", true, "Bob", true);
  AddStatsEvent(SETUnitLost, "T72", "Me", true, "Bob", true);
  AddStatsEvent(SETUnitLost, "T72", "Me", true, "Ai", false);
  AddStatsEvent(SETUnitLost, "T72", "Carl", false);
  AddStatsEvent(SETUnitLost, "T72", "Carl", false);
  Open();
  EXPECT_EQ(Lines(103, "__STATISTICS"),
            (std::vector<std::string>{"Statistics", "Casualties", "you 3 x Me", "by 2 x Bob", "2 x Carl", "Close"}));
  const CHTML &html = Html(103);
  const auto &fields = html.GetFields(html.FindSection("__STATISTICS"));
  EXPECT_EQ(Str(fields[fields.size() - 2].link), "Stat:close");
}

// The display keeps its own copy of the statistics, so events and a rank added to the global ones
// after opening change neither its copy nor the text already written.
TEST_F(MissionFailTest, TheTextIsASnapshotOfTheStatistics) {
  AddStatsEvent(SETKillsEnemyArmor, "M1", "", false);
  Open();
  const std::vector<std::string> before = Lines(103, "__STATISTICS");
  AddStatsEvent(SETKillsEnemyArmor, "T72", "", false);
  GStats._campaign._playerInfo.rank = RankColonel;
  EXPECT_EQ(display->GetStats()._mission._events.Size(), 1);
  EXPECT_EQ(Lines(103, "__STATISTICS"), before);
  EXPECT_EQ(Lines(115, "__INFO").front(), "Private ");
}

} // namespace missionfailtest

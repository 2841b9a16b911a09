// The AI's statistics: multiplayer rows and their totals, the clear that
// the network manager hears of, the campaign record (variables, update,
// clear, saved form), copies, the event names and the AI's globals in a
// saved game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"
#include "tests/lib/archiveText.hpp"

namespace {

// A network manager that counts the clears of the statistics.
class StatsTestNetwork : public NetworkManager {
public:
  // SetInstance hands back the manager that was installed before, and the destructor installs that
  // one again. Declared as a local in a test, the double is therefore in place only until the end
  // of that scope, and the counter covers just the calls made meanwhile.
  StatsTestNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~StatsTestNetwork() override { NetworkManager::SetInstance(_previous); }
  void MultiplayerStatsCleared() override { ++clears; }
  int clears = 0;

private:
  NetworkManager *_previous;
};

using StatsTestWorld = worldtest::ObjectFindingWorld<>;

class AIStatsTest : public ::testing::Test {
protected:
  // The hook is filled only while it is empty, so a registration that another suite of the same
  // program made earlier stays in force.
  static void SetUpTestSuite() {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  }
  // GStats is a global, so whatever a test leaves in it would be the starting state of the next
  // one. Assigning a fresh value resets the mission, campaign and multiplayer parts together.
  void TearDown() override { GStats = AIStats(); }
  banktest::FrameLines lines;
};

// The last member marks a person as a player. The rows for bots further down pass false there, and
// that flag decides whether a row is looked up by name or by role.
AIStatsPersonInfo StatsPlayer(const char *name, int dpnid) { return AIStatsPersonInfo{RString(name), dpnid, true}; }

} // namespace

TEST_F(AIStatsTest, AddScoreTotalsWeightedKillsAndTheAddedScore) {
  AIStats stats;
  // The kills are written through the returned reference and read back through MPRows()[0], so
  // AddMPPlayer must return the stored row itself and not a copy.
  AIStatsMPRow &row = stats.AddMPPlayer(RString("ann"), TWest, 7, 2, false);
  row._kills[AIKillInfantry] = 2;
  row._kills[AIKillSoft] = 1;
  row._kills[AIKillArmor] = 1;
  row._kills[AIKillAir] = 1;
  stats.AddScore(StatsPlayer("ann", 7), TWest, 0, 2, 4);
  ASSERT_EQ(stats.MPRows().Size(), 1);
  // The five kills weigh 12 together and the added score is 4, which gives 16. The second call
  // adds 3 to the score and leaves the kills alone: 12 + 4 + 3 = 19. Counting the kills anew on
  // top of the old total would give 31.
  EXPECT_EQ(stats.MPRows()[0]._killsTotal, 16);
  // The name comes in capitals this time and still reaches the row of "ann", so the lookup ignores
  // case; otherwise a second row would hold the 3 points.
  stats.AddScore(StatsPlayer("ANN", 7), TWest, 0, 2, 3);
  EXPECT_EQ(stats.MPRows()[0]._killsTotal, 19) << "added scores accumulate; player rows are found by name";
  // Live statistics have their own field, so these 5 points must not show up in the kill total,
  // which stays at 19.
  stats.AddLiveStats(StatsPlayer("ann", 7), TWest, 0, 2, 5);
  EXPECT_EQ(stats.MPRows()[0]._liveStats, 5);
  EXPECT_EQ(stats.MPRows()[0]._killsTotal, 19);
}

TEST_F(AIStatsTest, RowsAreMadeOnDemandAndRefreshedByPlayerOrRole) {
  AIStats stats;
  // The first two calls differ in name but share role 5, so they meet in one row with 2 + 1 = 3
  // points. The third repeats the name "bot" with role 6 and gets a row of its own, which makes
  // two rows.
  stats.AddScore(AIStatsPersonInfo{RString("bot"), 0, false}, TEast, 0, 5, 2);
  stats.AddScore(AIStatsPersonInfo{RString("other bot"), 0, false}, TEast, 0, 5, 1);
  stats.AddScore(AIStatsPersonInfo{RString("bot"), 0, false}, TEast, 0, 6, 1);
  ASSERT_EQ(stats.MPRows().Size(), 2) << "AI rows are found by role index";
  EXPECT_EQ(stats.MPRows()[0]._kind, AIStatsMPRow::KindAI);
  EXPECT_EQ(stats.MPRows()[0]._killsTotal, 3);

  stats.AddMPPlayer(RString("cid"), TEast, 3, 1, false);
  // The same name with another network id, side and role overwrites the row in place. Two bot rows
  // and one player row make three, with the player at index 2.
  stats.AddMPPlayer(RString("cid"), TWest, 9, 4, false);
  ASSERT_EQ(stats.MPRows().Size(), 3);
  const AIStatsMPRow &player = stats.MPRows()[2];
  EXPECT_EQ(player._dpnid, 9);
  EXPECT_EQ(player._side, TWest);
  EXPECT_EQ(player._role, 4);
}

TEST_F(AIStatsTest, ClearMultiplayerLogsEmptiesTheRowsAndTellsTheNetworkOnce) {
  StatsTestNetwork network;
  AIStats stats;
  stats.AddMPPlayer(RString("ann"), TWest, 7, 2, false);
  stats.ClearMultiplayer();
  EXPECT_EQ(stats.MPRows().Size(), 0);
  EXPECT_EQ(network.clears, 1);
  EXPECT_EQ(lines.Count("log: Clearing multiplayer statistics"), 1);
}

TEST_F(AIStatsTest, SaveVariableReplacesTheRowOfTheSameName) {
  AIStatsCampaign campaign;
  campaign.SaveVariable(RString("a"), GameValue(1.0f), false);
  campaign.SaveVariable(RString("b"), GameValue(5.0f), false);
  // The second "a" takes over the existing slot: it stays in front of "b", and both its value and
  // its read-only flag change. Appending instead would leave two rows of one name.
  campaign.SaveVariable(RString("a"), GameValue(2.0f), true);
  ASSERT_EQ(campaign._variables.Size(), 2);
  EXPECT_STREQ(campaign._variables[0]._name.Data(), "a");
  EXPECT_EQ(campaign._variables[0]._value.GetScalar(), 2.0f);
  EXPECT_TRUE(campaign._variables[0]._readOnly);
}

TEST_F(AIStatsTest, UpdateKeepsTheOldScoreAndAddsTheMissionsScore) {
  AIStatsCampaign campaign;
  campaign._score = 10;
  campaign._liveScore = 1;
  campaign._playerInfo.experience = 100;
  AIStatsMission mission;
  mission._score = 5;
  // The old score has to be kept before the new points go in: _lastScore becomes 10, then _score
  // becomes 10 + 5 = 15. In the other order _lastScore would read 15 as well. The live score (1 +
  // 5) and the experience (100 + 5) grow by the same 5 points.
  campaign.Update(mission);
  EXPECT_EQ(campaign._lastScore, 10.0f);
  EXPECT_EQ(campaign._score, 15.0f);
  EXPECT_EQ(campaign._liveScore, 6.0f);
  EXPECT_EQ(campaign._playerInfo.experience, 105.0f);
}

TEST_F(AIStatsTest, ClearEmptiesScoresAwardsPenaltiesVariablesAndCounts) {
  AIStatsCampaign campaign;
  campaign._score = campaign._lastScore = campaign._liveScore = 3;
  campaign._awards.Add(RString("medal"));
  campaign._penalties.Add(RString("late"));
  campaign.SaveVariable(RString("a"), GameValue(1.0f), false);
  // Index 11 is the last of the NKills counters, so a clear that stopped one short would be
  // noticed here.
  campaign._kills[11] = 4;
  campaign._casualties = 2;
  campaign.Clear();
  EXPECT_EQ(campaign._score, 0.0f);
  EXPECT_EQ(campaign._lastScore, 0.0f);
  EXPECT_EQ(campaign._liveScore, 0.0f);
  EXPECT_EQ(campaign._awards.Size(), 0);
  EXPECT_EQ(campaign._penalties.Size(), 0);
  EXPECT_EQ(campaign._variables.Size(), 0);
  EXPECT_EQ(campaign._kills[11], 0);
  EXPECT_EQ(campaign._casualties, 0);
}

TEST_F(AIStatsTest, ACopySharesItsCountedMembersAndHasEqualValues) {
  AIStats stats;
  Ref<AIStatsEvent> event = new AIStatsEvent;
  event->type = SETKillsEnemyArmor;
  event->killedName = RString("crew");
  stats._mission._events.Add(event);
  stats._mission._lives = 2;
  stats._campaign._score = 12;
  stats._campaign._awards.Add(RString("medal"));
  stats._campaign._kills[3] = 5;
  stats.AddMPPlayer(RString("ann"), TWest, 7, 2, false);

  AIStats copy;
  // This goes through the assignment operator on an object that already exists, the same way
  // TearDown resets GStats.
  copy = stats;
  ASSERT_EQ(copy._mission._events.Size(), 1);
  // Comparing the pointers proves the sharing: a change made to an event through one copy is
  // visible through the other. Plain values such as the lives and the kill counters are compared
  // by value only.
  EXPECT_EQ(copy._mission._events[0].GetRef(), event.GetRef()) << "events are shared, not cloned";
  EXPECT_EQ(copy._mission._lives, 2);
  EXPECT_EQ(copy._campaign._score, 12.0f);
  ASSERT_EQ(copy._campaign._awards.Size(), 1);
  EXPECT_STREQ(copy._campaign._awards[0].Data(), "medal");
  EXPECT_EQ(copy._campaign._kills[3], 5);
  EXPECT_EQ(copy.MPRows().Size(), 1);
}

TEST_F(AIStatsTest, RecordStartTimeTakesTheWallClock) {
  AIStats stats;
  stats.RecordStartTime();
  // The bound lies in September 2020, so a start time counted from the launch of the program or
  // from the start of the mission would fail.
  EXPECT_GT(stats._mission._start, 1600000000) << "seconds since 1970";
}

TEST_F(AIStatsTest, TheCampaignPartRoundTripsThroughAnArchive) {
  AIStatsCampaign campaign;
  campaign._playerInfo.index = 3;
  campaign._playerInfo.experience = 250;
  campaign._playerInfo.rank = RankMajor;
  campaign._playerInfo.used = true;
  campaign.SaveVariable(RString("found"), GameValue(7.0f), true);
  campaign._casualties = 4;
  campaign._inCombat = 90;
  // The three scores differ from one another, so a loader that mixed up their keys could not pass.
  campaign._score = 15;
  campaign._lastScore = 10;
  campaign._liveScore = 16;
  campaign._awards.Add(RString("medal"));
  campaign._penalties.Add(RString("late"));
  for (int i = 0; i < AIStatsCampaign::NKills; ++i) campaign._kills[i] = i + 1;

  const std::string text = testsupport::ArchiveSaveText(campaign);
  // The counters are stored as one array in index order, and the rank below is stored by name
  // instead of by number.
  EXPECT_NE(text.find("Kills[]={1,2,3,4,5,6,7,8,9,10,11,12};"), std::string::npos) << text;
  EXPECT_NE(text.find("rank=\"STR_MAJOR\";"), std::string::npos) << text;

  AIStatsCampaign loaded;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK) << text;
  EXPECT_EQ(loaded._playerInfo.index, 3);
  EXPECT_EQ(loaded._playerInfo.experience, 250.0f);
  EXPECT_EQ(loaded._playerInfo.rank, RankMajor);
  EXPECT_TRUE(loaded._playerInfo.used);
  ASSERT_EQ(loaded._variables.Size(), 1);
  EXPECT_STREQ(loaded._variables[0]._name.Data(), "found");
  EXPECT_EQ(loaded._variables[0]._value.GetScalar(), 7.0f);
  EXPECT_TRUE(loaded._variables[0]._readOnly);
  EXPECT_EQ(loaded._casualties, 4);
  EXPECT_EQ(loaded._inCombat, 90.0f);
  EXPECT_EQ(loaded._score, 15.0f);
  EXPECT_EQ(loaded._lastScore, 10.0f);
  EXPECT_EQ(loaded._liveScore, 16.0f);
  ASSERT_EQ(loaded._awards.Size(), 1);
  EXPECT_STREQ(loaded._awards[0].Data(), "medal");
  ASSERT_EQ(loaded._penalties.Size(), 1);
  for (int i = 0; i < AIStatsCampaign::NKills; ++i) EXPECT_EQ(loaded._kills[i], i + 1) << i;
}

TEST(AIStatsEventNames, NamesByValue) {
  struct Case {
    int value;
    const char *name;
  } cases[] = {{SETUser, "USER"},           {SETKillsEnemyArmor, "ENEMY ARMOR"}, {SETKillsFriendlyInfantry, "FRIEND INF"},
               {SETUnitLost, "LOST"},       {SETKillsEnemySoft, "ENEMY SOFT"},   {SETKillsCivilAir, "CIVIL AIR"},
               {SETKillsFriendlySoft, ""}};
  for (const Case &c : cases) {
    const RStringB &name = GetEnumName(AIStatsEventTypeNames, c.value);
    // Data() may be null for an empty string, and EXPECT_STREQ treats null and "" as different,
    // hence the conversion before comparing.
    EXPECT_STREQ(name.Data() ? name.Data() : "", c.name) << c.value;
  }
  EXPECT_EQ(GetEnumValue(AIStatsEventTypeNames, "USER"), 13);
}

TEST_F(AIStatsTest, GlobalSaveWritesTheVehiclesMapAndTheStatisticsAndLoadsBoth) {
  StatsTestWorld world;
  World *previous = GWorld;
  // AIGlobalSerialize takes only the archive, so the vehicles map it works on has to be reached
  // through this global.
  GWorld = &world;
  Ref<Object> car = new Object(nullptr, CreateObjectId{});
  car->SetVehicleId(5);
  world.objects = {car.GetRef()};
  // Slot 0 stays without a vehicle on purpose: the empty link must come back as null and must not
  // shift the car from index 1.
  world.VehiclesMap().Resize(2);
  world.VehiclesMap()[1] = SoftLink<Object>(car);
  Ref<AIStatsEvent> event = new AIStatsEvent;
  event->type = SETUser;
  event->killerName = RString("ann");
  event->killerPlayer = true;
  GStats._mission._events.Add(event);
  GStats._mission._lives = 3;
  GStats._campaign._score = 9;

  ParamArchiveSave save(1);
  ASSERT_EQ(AIGlobalSerialize(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  EXPECT_NE(text.find("class VehiclesMap"), std::string::npos) << text;
  EXPECT_NE(text.find("class Stats"), std::string::npos) << text;

  // The map and the statistics are emptied first, so that what the checks find can only come from
  // the archive.
  world.VehiclesMap().Clear();
  GStats = AIStats();
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad load(in);
  ASSERT_TRUE(load.IsLoaded());
  ASSERT_EQ(AIGlobalSerialize(load), LSOK);
  // The same archive is run through a second time as pass 2. The mission must still hold exactly
  // one event afterwards, so the second pass may not append the events again.
  load.SetPass(2);
  ASSERT_EQ(AIGlobalSerialize(load), LSOK);
  ASSERT_EQ(world.VehiclesMap().Size(), 2);
  EXPECT_EQ(world.VehiclesMap()[0].GetLink(), nullptr);
  EXPECT_EQ(world.VehiclesMap()[1].GetLink(), car.GetRef());
  ASSERT_EQ(GStats._mission._events.Size(), 1);
  EXPECT_EQ(GStats._mission._events[0]->type, SETUser);
  EXPECT_STREQ(GStats._mission._events[0]->killerName.Data(), "ann");
  EXPECT_TRUE(GStats._mission._events[0]->killerPlayer);
  EXPECT_EQ(GStats._mission._lives, 3);
  EXPECT_EQ(GStats._campaign._score, 9.0f);
  GWorld = previous;
}

// The scenario run: two sides stepped by the world's own frame step for
// ten simulated minutes; what the run shows at its end, and that its saved
// game is the same on every run, in a fresh process and after a save and
// load half-way.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Paths/suppressMap.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/scenario/scenarioScene.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

// The sanitizers' allocator keeps its own count; the C library's is read
// without them.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace scenario {
namespace {

// The bytes the program has allocated and not freed.
size_t AllocatedBytes() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

// When set, the straight run also writes its saved game at ten minutes to
// the file it names: a parent test runs this program again to compare a
// fresh process's save with its own.
constexpr const char *SaveOutVariable = "CT_SCENARIO_SAVE_TO";

// What a run leaves: its saved game and text at ten minutes, the minute
// records and the state the tests read.
struct RunResult {
  std::string save, text;
  std::vector<MinuteRecord> minutes;
  std::vector<std::string> failures, lines;
  size_t lineCount = 0;
  int waypointA = -1;
  std::string soldiers;
  // The mission's globals the scripts and the trigger set ("" when unset).
  std::string minutePositions, firstMinuteDone, hillReached, boardingOrdered, trigger;
  std::vector<MinuteRecord> scriptMinutes;
  // The targets each group knows, and how many of them are the other side's
  // soldiers.
  int targetsA = 0, targetsB = 0, enemiesA = 0, enemiesB = 0;
  // The road network: its pieces, the links between them, and which of the
  // points along the road (the middles of its twentieths, from side A's
  // start to the road's end) have a piece under them.
  int roadPieces = 0, roadLinks = 0;
  std::vector<bool> roadUnder;
  // What the fighting did to each side's soldiers: the rounds left in
  // their magazines, how many are hurt and how many dead.
  int roundsA = 0, roundsB = 0, hurtA = 0, hurtB = 0, deadA = 0, deadB = 0;
};

// The rounds, wounds and deaths of the soldiers, into the result.
void ReadFighting(const std::vector<Ref<Entity>> &soldiers, RunResult &result) {
  for (size_t i = 0; i < soldiers.size(); ++i) {
    const bool sideA = i < size_t(SideAUnits);
    const EntityAIFull *soldier = CastToEntityAIFull(soldiers[i].GetRef());
    if (!soldier) continue;
    const RefArray<Magazine> &magazines = soldier->GetWeaponsState().GetMagazines();
    for (int m = 0; m < magazines.Size(); ++m)
      if (magazines[m]) (sideA ? result.roundsA : result.roundsB) += magazines[m]->GetAmmo();
    (sideA ? result.hurtA : result.hurtB) += soldier->GetTotalDamage() > 0;
    (sideA ? result.deadA : result.deadB) += soldier->IsDead();
  }
}

// What the landscape's road network holds, into the result.
void ReadRoads(RunResult &result) {
  const RoadNet *roads = GLandscape ? GLandscape->GetRoadNet() : nullptr;
  if (!roads) return;
  for (int x = 0; x < roads->GetRange(); ++x)
    for (int z = 0; z < roads->GetRange(); ++z)
      if (const RoadList *list = roads->GetList(x, z))
        for (int e = 0; e < list->Size(); ++e) {
          ++result.roadPieces;
          for (int c = 0; c < (*list)[e]->NConnections(); ++c) result.roadLinks += (*list)[e]->Connection(c) != nullptr;
        }
  const Vector3P from = Layout::SideAStart(), along = Layout::RoadEnd() - from;
  for (int i = 0; i < 20; ++i) {
    Vector3P at = from + along * ((float(i) + 0.5f) / 20.0f);
    at[1] = GLandscape->SurfaceY(at.X(), at.Z());
    result.roadUnder.push_back(roads->FindRoadAt(at, 1.0f, 0.5f) != nullptr);
  }
}

void Finish(Scene &scene, RunResult &result) {
  ReadRoads(result);
  result.save = scene.SaveGame();
  result.text = scene.SaveText();
  result.minutes = scene.Minutes();
  result.failures = scene.Failures();
  result.lines = scene.EngineLines();
  result.lineCount = scene.EngineLineCount();
  result.waypointA = scene.GroupA() ? scene.GroupA()->GetCurrentWaypoint() : -1;
  (void)scene.GetGlobal("minutePositions", result.minutePositions);
  result.scriptMinutes = scene.ScriptMinutes();
  const std::vector<Ref<Entity>> &soldiers = scene.Soldiers();
  ReadFighting(soldiers, result);
  result.targetsA = scene.GroupA() ? scene.GroupA()->GetTargetList().Count() : 0;
  result.targetsB = scene.GroupB() ? scene.GroupB()->GetTargetList().Count() : 0;
  result.enemiesA = scene.EnemiesKnown(scene.GroupA());
  result.enemiesB = scene.EnemiesKnown(scene.GroupB());
  (void)scene.GetGlobal("firstMinuteDone", result.firstMinuteDone);
  (void)scene.GetGlobal("hillReached", result.hillReached);
  (void)scene.GetGlobal("boardingOrdered", result.boardingOrdered);
  (void)scene.GetGlobal("hillTrigger", result.trigger);
  for (const Ref<Entity> &soldier : scene.Soldiers()) {
    const Vector3P at = soldier->GetWorldPosition();
    char text[128];
    std::snprintf(text, sizeof text, "(%.1f %.1f %.1f) ", at.X(), at.Y(), at.Z());
    result.soldiers += text;
  }
}

// One run from the mission start to ten minutes.
RunResult RunScene() {
  RunResult result;
  Scene scene;
  if (!scene.Start()) {
    result.failures = scene.Failures();
    return result;
  }
  scene.RunToMinute(Minutes);
  Finish(scene, result);
  return result;
}

// The straight run, made once per process.
const RunResult &StraightRun() {
  static const RunResult run = [] {
    RunResult made = RunScene();
    if (const char *out = std::getenv(SaveOutVariable)) {
      std::FILE *file = std::fopen(out, "wb");
      if (file) {
        std::fwrite(made.save.data(), 1, made.save.size(), file);
        std::fclose(file);
      }
    }
    return made;
  }();
  return run;
}

// The line where two texts first differ, for a failure to show.
std::string FirstDifference(const std::string &a, const std::string &b) {
  size_t line = 1, start = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) {
      const size_t endA = a.find('\n', i), endB = b.find('\n', i);
      return "line " + std::to_string(line) + ":\n  " + a.substr(start, endA - start) + "\n  " +
             b.substr(start, endB - start);
    }
    if (a[i] == '\n') ++line, start = i + 1;
  }
  return a.size() == b.size() ? std::string("none") : "at the end of line " + std::to_string(line);
}

bool Finite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }
bool InsideLandscape(const Vector3P &v) {
  const float size = Layout::LandSquares * Layout::SquareSize;
  return v.X() >= 0 && v.X() <= size && v.Z() >= 0 && v.Z() <= size;
}

// The rounds a side carries at the start: two magazines of 30 a soldier.
int FullRounds(int soldiers) { return soldiers * 2 * 30; }

std::string Lines(const RunResult &run) {
  std::string text = std::to_string(run.lineCount) + " engine lines, the first:\n";
  for (const std::string &line : run.lines) text += "  " + line + "\n";
  return text;
}

TEST(Scenario, TenMinutesOfBothSidesStayOnTheLandscape) {
  const RunResult &run = StraightRun();
  ASSERT_TRUE(run.failures.empty()) << run.failures[0];
  ASSERT_EQ(run.minutes.size(), size_t(Minutes));
  for (size_t m = 0; m < run.minutes.size(); ++m) {
    const MinuteRecord &record = run.minutes[m];
    SCOPED_TRACE(m + 1);
    std::printf("minute %zu: A (%.1f %.1f %.1f) B (%.1f %.1f %.1f) below %.2f\n", m + 1, record.leaderA.X(),
                record.leaderA.Y(), record.leaderA.Z(), record.leaderB.X(), record.leaderB.Y(), record.leaderB.Z(),
                record.deepestBelowGround);
    for (const Vector3P &at : {record.leaderA, record.leaderB}) {
      EXPECT_TRUE(Finite(at));
      EXPECT_TRUE(InsideLandscape(at));
    }
    EXPECT_LE(record.deepestBelowGround, 0.5f);
  }
  std::printf("side A's waypoint %d; soldiers %s\n", run.waypointA, run.soldiers.c_str());
  std::printf("minutePositions %s\nhillReached %s\n", run.minutePositions.c_str(), run.hillReached.c_str());
  std::printf("side A knows %d targets (%d of side B as enemies), side B %d (%d of side A)\n", run.targetsA, run.enemiesA,
              run.targetsB, run.enemiesB);
  std::printf("rounds fired: side A %d, side B %d; hurt: A %d, B %d; dead: A %d, B %d\n",
              FullRounds(SideAUnits) - run.roundsA, FullRounds(SideBUnits) - run.roundsB, run.hurtA, run.hurtB,
              run.deadA, run.deadB);
  // The scripts ran on the simulated time: the init script's wait of a
  // minute, the minute script's ten records.
  EXPECT_EQ(run.firstMinuteDone, "60");
  ASSERT_EQ(run.scriptMinutes.size(), size_t(Minutes)) << run.minutePositions;
  for (size_t m = 0; m < run.scriptMinutes.size(); ++m)
    for (const Vector3P &at : {run.scriptMinutes[m].leaderA, run.scriptMinutes[m].leaderB}) {
      EXPECT_TRUE(Finite(at)) << m;
      EXPECT_TRUE(InsideLandscape(at)) << m;
    }
  EXPECT_FALSE(run.save.empty());
  if (HasFailure()) std::printf("%s", Lines(run).c_str());
}

// The road the world file places: ten pieces end to end from side A's
// start to the road's end, each linked to its neighbours, with a piece
// under every point along it.
TEST(Scenario, TheRoadRunsFromSideAsStartToTheRoadsEnd) {
  const RunResult &run = StraightRun();
  ASSERT_TRUE(run.failures.empty()) << run.failures[0];
  EXPECT_EQ(run.roadPieces, Layout::RoadPieces);
  // Two links of each inner piece, one of each end piece.
  EXPECT_EQ(run.roadLinks, 2 * (Layout::RoadPieces - 1));
  for (size_t i = 0; i < run.roadUnder.size(); ++i) EXPECT_TRUE(run.roadUnder[i]) << "twentieth " << i;
  EXPECT_EQ(run.roadUnder.size(), size_t(20));
}

// Side A walks its waypoints: the road's end and the hill top are done
// (index 0 is where the group started, so the current one is the third,
// seek and destroy, or later), the hill's trigger noted side A's arrival
// within the run, and on the way to side B each side came to know the
// other's soldiers.
TEST(Scenario, SideAReachesTheHillAndBothSidesSeeEachOther) {
  const RunResult &run = StraightRun();
  ASSERT_TRUE(run.failures.empty()) << run.failures[0];
  EXPECT_GE(run.waypointA, 3);
  ASSERT_FALSE(run.hillReached.empty());
  const float hill = std::stof(run.hillReached);
  EXPECT_GT(hill, 60.0f);
  EXPECT_LT(hill, 600.0f);
  // Each side knew the other's soldiers as enemies at some minute (side A
  // may have killed the one it saw by the end).
  int mostA = 0, mostB = 0;
  for (const MinuteRecord &record : run.minutes) {
    mostA = std::max(mostA, record.enemiesKnownA);
    mostB = std::max(mostB, record.enemiesKnownB);
  }
  EXPECT_GE(mostA, 1);
  EXPECT_GE(mostB, 1);
  EXPECT_GE(run.enemiesA + run.enemiesB, 1);
  if (HasFailure()) std::printf("%s", Lines(run).c_str());
}

// When the sides meet they fight: rounds are fired, and the hits count
// their damage into the soldiers they hit (a dead soldier was destroyed
// by it).
TEST(Scenario, TheSidesFireAndTheirHitsDamageTheSoldiersHit) {
  const RunResult &run = StraightRun();
  ASSERT_TRUE(run.failures.empty()) << run.failures[0];
  EXPECT_LT(run.roundsA + run.roundsB, FullRounds(SideAUnits) + FullRounds(SideBUnits));
  EXPECT_GE(run.hurtA + run.hurtB, 1);
  EXPECT_LE(run.deadA, run.hurtA);
  EXPECT_LE(run.deadB, run.hurtB);
}

// The init script's order at one minute seats side B's leader in the car's
// driver's seat and the second soldier in its cargo, and they sit there to
// the end; before it the car stands empty.
TEST(Scenario, SideBsLeaderAndOneSoldierSitInTheCarFromTheOrderOn) {
  const RunResult &run = StraightRun();
  ASSERT_TRUE(run.failures.empty()) << run.failures[0];
  EXPECT_EQ(run.boardingOrdered, "60");
  ASSERT_EQ(run.minutes.size(), size_t(Minutes));
  // The first record is taken in the frame that ends the first minute,
  // before the script's line of that minute runs.
  EXPECT_FALSE(run.minutes[0].driverIsLeaderB);
  EXPECT_FALSE(run.minutes[0].secondBInCargo);
  for (size_t m = 1; m < run.minutes.size(); ++m) {
    SCOPED_TRACE(m + 1);
    EXPECT_TRUE(run.minutes[m].driverIsLeaderB);
    EXPECT_TRUE(run.minutes[m].secondBInCargo);
  }
  if (HasFailure()) std::printf("%s", Lines(run).c_str());
}

TEST(Scenario, TwoRunsInOneProcessWriteTheSameSavedGame) {
  const RunResult &first = StraightRun();
  const RunResult second = RunScene();
  ASSERT_FALSE(first.save.empty());
  EXPECT_TRUE(second.text == first.text) << "the saved games differ at " << FirstDifference(second.text, first.text);
  EXPECT_TRUE(second.save == first.save) << "the binary saves differ";
  EXPECT_EQ(second.minutePositions, first.minutePositions);
  ASSERT_EQ(second.minutes.size(), first.minutes.size());
  for (size_t m = 0; m < first.minutes.size(); ++m) {
    EXPECT_TRUE(second.minutes[m].leaderA == first.minutes[m].leaderA) << m;
    EXPECT_TRUE(second.minutes[m].leaderB == first.minutes[m].leaderB) << m;
  }
}

TEST(Scenario, AFreshProcessWritesTheSameSavedGame) {
  const RunResult &own = StraightRun();
  ASSERT_FALSE(own.save.empty());
  testsupport::TempDir dir;
  const std::string out = (dir.Path() / "fresh.save").string();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const testsupport::RunResult child =
      testsupport::RunProgram(self, {self, "--gtest_filter=Scenario.TenMinutesOfBothSidesStayOnTheLandscape"},
                              dir.Path().string(),
                              // The child is one whole run, whichever shard of
                              // this program's tests the parent is.
                              {{SaveOutVariable, out}, {"GTEST_TOTAL_SHARDS", "1"}, {"GTEST_SHARD_INDEX", "0"}});
  ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
  std::string fresh;
  ASSERT_TRUE(Platform::ReadWholeFile(out, fresh, 1 << 26));
  EXPECT_TRUE(fresh == own.save) << "the fresh process's save differs (" << fresh.size() << " and "
                                 << own.save.size() << " bytes)";
}

// The saved game's text as lines, each with its line end, and back.
std::vector<std::string> TextLines(const std::string &text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}
std::string JoinedLines(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line;
  return text;
}
// A line without its indentation.
std::string Unindented(const std::string &line) {
  const size_t first = line.find_first_not_of('\t');
  return first == std::string::npos ? std::string() : line.substr(first);
}

// The saved game's text without the lines of the named keys.
std::string WithoutKeys(const std::string &text, std::initializer_list<const char *> keys) {
  std::vector<std::string> kept;
  for (std::string &line : TextLines(text)) {
    const std::string statement = Unindented(line);
    bool drop = false;
    for (const char *name : keys) drop = drop || statement.rfind(std::string(name) + "=", 0) == 0;
    if (!drop) kept.push_back(std::move(line));
  }
  return JoinedLines(kept);
}

// A run saved at five minutes: the saved game and its text, and the texts
// the same run saves at six and at ten minutes (saving on the way changes
// nothing).
struct HalfwayRun {
  std::string half, halfText, minuteSixText, endText;
  int riders = 0;
};
const HalfwayRun &Halfway() {
  static const HalfwayRun run = [] {
    HalfwayRun made;
    Scene scene;
    if (!scene.Start()) return made;
    scene.RunToMinute(5);
    made.half = scene.SaveGame();
    made.halfText = scene.SaveText();
    for (const Ref<Entity> &soldier : scene.Soldiers()) made.riders += soldier->GetMoveOutState() == MOMovedOut;
    scene.RunToMinute(6);
    made.minuteSixText = scene.SaveText();
    scene.RunToMinute(Minutes);
    made.endText = scene.SaveText();
    return made;
  }();
  return run;
}

// The values a load sets anew, by the rules of their own transfers: a
// soldier who has selected no weapon has his first one selected when he is
// loaded ("currentWeapon"), and a loaded target is marked seen by the unit
// that sensed it ("idSeen").
std::string WithoutValuesSetOnLoad(const std::string &text) { return WithoutKeys(text, {"currentWeapon", "idSeen[]"}); }

// What a saved game carries comes back whole: a save at five minutes,
// loaded into a fresh world, is written again as the same saved game, but
// for the values a load sets anew. The car's two riders come back in their
// seats with the world's out vehicles.
TEST(Scenario, ASaveAtFiveMinutesLoadedIntoAFreshWorldIsSavedAgainUnchanged) {
  const RunResult &straight = StraightRun();
  const HalfwayRun &halfway = Halfway();
  ASSERT_FALSE(halfway.half.empty());
  EXPECT_TRUE(halfway.endText == straight.text) << "the saved games differ at "
                                                << FirstDifference(halfway.endText, straight.text);
  EXPECT_EQ(halfway.riders, 2);
  Scene scene;
  ASSERT_EQ(scene.LoadGame(halfway.half), 0);
  EXPECT_EQ(scene.FramesDone(), 5 * StepsPerMinute);
  EXPECT_EQ(scene.Soldiers().size(), size_t(SideAUnits + SideBUnits));
  const std::string again = WithoutValuesSetOnLoad(scene.SaveText());
  const std::string before = WithoutValuesSetOnLoad(halfway.halfText);
  EXPECT_TRUE(again == before) << "the saved games differ at " << FirstDifference(again, before);
}

// The run loaded at five minutes goes on as the straight run does. A
// minute after the load it writes the straight run's saved game, but for
// the values a load sets anew: the soldiers stand on the ground, turn,
// steer, sit in their seats and know their sides as they did. From there
// on the two runs part by what the saved game does not carry: the global
// random generator is not saved, and the head, idle-look and move
// variant timers, the pilots' fire steps and the weather's wind draw from
// it in other frames; a target record's hold time is not saved (a loaded
// one fades sooner); the sensor matrix does not save a cell whose target
// was not seen for two minutes, and such a cell is tested again at once
// after the load. So at ten minutes the runs are compared by their
// results: side A walks on through its waypoints, side B's two soldiers
// stay in the car, the scripts and the trigger keep their results, and
// the loaded leaders move on.
TEST(Scenario, ARunLoadedAtFiveMinutesGoesOnAsTheStraightRunDoes) {
  const RunResult &straight = StraightRun();
  const HalfwayRun &halfway = Halfway();
  ASSERT_FALSE(halfway.half.empty());
  RunResult loaded;
  {
    Scene scene;
    ASSERT_EQ(scene.LoadGame(halfway.half), 0);
    scene.RunToMinute(6);
    const std::string minuteSix = WithoutValuesSetOnLoad(scene.SaveText());
    const std::string straightSix = WithoutValuesSetOnLoad(halfway.minuteSixText);
    EXPECT_TRUE(minuteSix == straightSix) << "the saved games at six minutes differ at "
                                          << FirstDifference(minuteSix, straightSix);
    scene.RunToMinute(Minutes);
    Finish(scene, loaded);
  }
  ASSERT_FALSE(loaded.save.empty());
  EXPECT_EQ(loaded.waypointA, straight.waypointA);
  EXPECT_EQ(loaded.hillReached, straight.hillReached);
  EXPECT_EQ(loaded.boardingOrdered, straight.boardingOrdered);
  EXPECT_EQ(loaded.firstMinuteDone, straight.firstMinuteDone);
  EXPECT_EQ(loaded.scriptMinutes.size(), straight.scriptMinutes.size()) << loaded.minutePositions;
  ASSERT_EQ(loaded.minutes.size(), size_t(Minutes));
  for (size_t m = 5; m < loaded.minutes.size(); ++m) {
    SCOPED_TRACE(m + 1);
    const MinuteRecord &record = loaded.minutes[m], &same = straight.minutes[m];
    EXPECT_TRUE(record.driverIsLeaderB);
    EXPECT_TRUE(record.secondBInCargo);
    for (const Vector3P &at : {record.leaderA, record.leaderB}) {
      EXPECT_TRUE(Finite(at));
      EXPECT_TRUE(InsideLandscape(at));
    }
    std::printf("minute %zu: leader A %.1f m from the straight run's, leader B %.1f m\n", m + 1,
                record.leaderA.Distance(same.leaderA), record.leaderB.Distance(same.leaderB));
  }
  // The loaded leaders went on along the straight run's ways: a minute
  // after the load they stand within half a metre of where the straight
  // run's leaders stand (a leader without his path would have stood still,
  // tens of metres behind).
  EXPECT_LT(loaded.minutes[5].leaderA.Distance(straight.minutes[5].leaderA), 0.5f);
  EXPECT_LT(loaded.minutes[5].leaderB.Distance(straight.minutes[5].leaderB), 0.5f);
  EXPECT_GT(loaded.minutes[9].leaderA.Distance(straight.minutes[4].leaderA), 20.0f);
}

// Gives back every field the path finding's caches hold (as they do
// when memory runs short).
void EmptyPathFindingCaches() {
  if (!GLandscape) return;
  if (OperCache *cache = GLandscape->GetOperCache())
    while (cache->FreeOne() > 0) {
    }
  if (SuppressCache *cache = GLandscape->GetSuppressCache())
    while (cache->FreeOne() > 0) {
    }
}

// Nothing grows from step to step: what is allocated after the first
// minute stays within 5 % to the tenth. The path finding's caches of the
// land squares' operative and suppression fields are left out: they keep
// the fields of the ground the searches crossed, for half an hour and
// until memory runs short, by design; so they are emptied before each
// count.
TEST(Scenario, TheMemoryInUseHardlyGrowsAfterTheFirstMinute) {
  Scene scene;
  ASSERT_TRUE(scene.Start());
  scene.RunToMinute(1);
  EmptyPathFindingCaches();
  const size_t first = AllocatedBytes();
  scene.RunToMinute(Minutes);
  EmptyPathFindingCaches();
  const size_t last = AllocatedBytes();
  std::printf("allocated after the first minute %zu bytes, after the tenth %zu bytes\n", first, last);
  ASSERT_GT(first, size_t(0));
  EXPECT_LE(double(last), double(first) * 1.05);
}

} // namespace
} // namespace scenario

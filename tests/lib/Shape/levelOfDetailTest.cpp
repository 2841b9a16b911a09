// Levels of detail by face budget and projected area, shadow levels, and the
// readiness check of a level: data, geometry and textures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Common/timeManager.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Shape/levelFixtures.hpp"

using banktest::FrameLines;
using lodchoice::Model;

// The search takes the level whose face count lies nearest to the wanted one, provided the gap is
// within the tolerance. For 900 faces the gaps are 3100, 600, 300 and 700, so level 2 wins with a
// tolerance of 1550. With a tolerance of 10 nothing qualifies and the last level of the range is
// returned.
TEST(LevelOfDetail, FaceBudgetChoosesNearestLevel) {
  struct Case {
    const char *what;
    std::vector<int> faces;
    float wanted, tolerance;
    // The range includes first and excludes end, so 1 to 3 looks at levels 1 and 2 only. An empty
    // or reversed range gives -1.
    int first, end, level;
  };
  const Case cases[] = {
      {"nearest within tolerance", {4000, 1500, 600, 200}, 900, 1550, 0, 4, 2},
      {"finest covered", {4000, 1500, 600, 200}, 4000, 0, 0, 4, 0},
      {"finest exceeded", {4000, 1500, 600, 200}, 9000, 0, 0, 4, 0},
      {"nothing within tolerance", {4000, 1500, 600, 200}, 900, 10, 0, 4, 3},
      {"tie to the later level", {1000, 600, 200}, 400, 250, 0, 3, 2},
      {"sub-range", {4000, 1500, 600, 200}, 1400, 150, 1, 3, 1},
      {"empty range", {4000, 1500}, 900, 1550, 1, 1, -1},
      {"reversed range", {4000, 1500}, 900, 1550, 2, 1, -1},
      // A range reaching past the table stops at the model's last level.
      {"range past the table", {4000, 1500, 600}, 100, 5, 0, 40, 2},
  };
  for (const Case &c : cases) {
    Model model(c.faces);
    EXPECT_EQ(model.shape.FindLevelByFaces(c.wanted, c.tolerance, c.first, c.end), c.level) << c.what;
  }
}

// The area is g times 25, the squared half side of the box, times the squared scale, divided by
// the fourth argument, which therefore acts as a squared distance. Scale 2 turns the 25 into 100.
TEST(LevelOfDetail, ProjectedAreaGrowsWithSizeAndShrinksWithDistance) {
  Model model({10});
  model.shape._minMax[0] = Vector3P(-5, -5, -5);
  model.shape._minMax[1] = Vector3P(5, 5, 5);
  const float g = 1000.0f * 2.0f * 3.0f;
  EXPECT_FLOAT_EQ(model.shape.ProjectedArea(1000, 2, 3, 10000, 1), g * 25.0f / 10000.0f);
  // Close up, 25 / 10 would give 2.5 g, but the result stops at 2 g.
  EXPECT_FLOAT_EQ(model.shape.ProjectedArea(1000, 2, 3, 10, 1), 2 * g);
  EXPECT_FLOAT_EQ(model.shape.ProjectedArea(1000, 2, 3, 10000, 2), g * 100.0f / 10000.0f);
}

// Without buffers the search covers the graphical levels from minShadow on; with them the source
// decides which levels are searched. With minShadow 1 and 4000 faces wanted it starts at the 1500
// faces of level 1 and stays there. With source 2 and 60 wanted, level 4 is exactly 10 faces away,
// which the tolerance still admits.
TEST(LevelOfDetail, ShadowLevels) {
  FrameLines lines;
  struct Case {
    const char *what;
    bool buffers;
    int source, minShadow;
    float wanted;
    int level;
    const char *logged;
  };
  // Levels 0..2 graphical, 3..4 shadow buffers (faces 300, 50).
  const Case cases[] = {
      {"no casting level", false, 0, 3, 4000, -1, nullptr},
      {"raised to the first casting level", false, 0, 1, 4000, 1, nullptr},
      {"casting level kept", false, 0, 1, 100, 2, nullptr},
      {"visual levels with buffers", true, 0, 1, 4000, 1, nullptr},
      {"single buffer level", true, 1, 0, 4000, 3, nullptr},
      {"explicit buffer levels", true, 2, 0, 60, 4, nullptr},
      {"no buffer shadow", true, 3, 0, 4000, -1, nullptr},
      {"unknown source", true, 7, 0, 4000, -1, "Error: Unknown shadow buffer source"},
  };
  for (const Case &c : cases) {
    Model model({4000, 1500, 100, 300, 50});
    // Model counts all five levels as graphical, so the last two are turned into shadow buffers by
    // hand: first index 3, count 2.
    model.shape._nGraphical = 3;
    model.shape._special[SLShadowBuffer] = 3;
    model.shape._shadowBufferCount = 2;
    model.shape._shadowSource = c.source;
    model.shape._minShadow = c.minShadow;
    // Emptied right before the call, so that the checks below see only what this call logged.
    lines.lines.clear();
    EXPECT_EQ(model.shape.ShadowLevelForArea(c.wanted, 10, c.buffers), c.level) << c.what;
    if (c.logged) {
      EXPECT_TRUE(lines.Has(c.logged)) << c.what;
    } else {
      EXPECT_TRUE(lines.lines.empty()) << c.what;
    }
  }
}

// Called without its third argument, the method asks GEngine once whether shadow buffers are
// drawn.
TEST(LevelOfDetail, ShadowLevelAsksTheEngineForShadowBuffers) {
  enginetest::RecordingEngine engine;
  Engine *previous = GEngine;
  GEngine = &engine;
  Model model({4000, 1500, 100});
  model.shape._minShadow = 1;
  EXPECT_EQ(model.shape.ShadowLevelForArea(4000, 10), 1);
  EXPECT_EQ(engine.counts["DrawsShadowBuffers"], 1);
  // The engine is a local, so the global must not keep pointing at it. The checks above are
  // EXPECT, not ASSERT, and so cannot leave the test before this line.
  GEngine = previous;
}

TEST(LevelOfDetail, ShadowVolumeLevels) {
  Model model({4000, 1500, 100, 80});
  model.shape._nGraphical = 2;
  // Model sets the shadow volume entry to -1, so there is no range to search yet, even though
  // level 2 has exactly 100 faces.
  EXPECT_EQ(model.shape.ShadowVolumeLevelForArea(100, 10), -1);
  model.shape._special[SLShadowVolume] = 2;
  model.shape._shadowVolumeCount = 2;
  // The range is now levels 2 and 3. The answer is an index into the whole table, not an offset
  // from the first shadow volume.
  EXPECT_EQ(model.shape.ShadowVolumeLevelForArea(80, 5), 3);
}

TEST(LevelOfDetail, VertexBufferKindFollowsUsage) {
  Model model({10});
  // The explicit pair in the first element fixes the type that the two bare braces after it are
  // converted to.
  for (auto [usage, kind] : {std::pair{1, 1}, {2, 5}, {0, 3}}) {
    model.shape._vertexBufferUsage = usage;
    EXPECT_EQ(model.shape.SetVertexBufferKind(), kind);
    EXPECT_EQ(model.shape._vertexBufferKind, kind);
  }
}

TEST(LevelOfDetail, UnloadedLevelLoadsOnlyWithinBudget) {
  Model model({100, 50}, {1});
  GGlobalBudget().NewFrame(0);
  // A precondition: with time left over, the next check could load the level and the request count
  // would prove nothing.
  ASSERT_LE(GGlobalBudget().GetAvailable(4), 0.0f);
  EXPECT_FALSE(model.shape.CheckLevelLoaded(1, true));
  EXPECT_EQ(model.refs[1]->requests, 0);
  GGlobalBudget().NewFrame(0.1f);
  // Time is available now, so only the false argument holds the request back.
  EXPECT_FALSE(model.shape.CheckLevelLoaded(1, false));
  EXPECT_EQ(model.refs[1]->requests, 0);
  // StreamRef loads at once when asked, so the level is ready within the same call that requested
  // it.
  EXPECT_TRUE(model.shape.CheckLevelLoaded(1, true));
  EXPECT_EQ(model.refs[1]->requests, 1);
  EXPECT_TRUE(model.refs[1]->IsLoaded());
}

TEST(LevelOfDetail, LevelsOutsideTheTableAreNeverReady) {
  Model model({100, 80, 60, 40, 20});
  // With budget to spare, a refusal can only come from the index. 5 is the first index past the
  // table, and -128 and 127 are the ends of a signed byte.
  GGlobalBudget().NewFrame(0.1f);
  for (int level : {40, 5, -1, 127, -128}) {
    EXPECT_FALSE(model.shape.CheckLevelLoaded(level, true)) << level;
    EXPECT_FALSE(model.shape.CheckLevelGeometryLoaded(level, true)) << level;
  }
}

TEST(LevelOfDetail, GeometryWaitsForBudgetUnlessTheBufferIsComplete) {
  enginetest::RecordingEngine engine;
  struct Case {
    const char *what;
    int buffer; // 0 none, 1 complete, 2 incomplete
    int usage;
    bool ready;
  };
  const Case cases[] = {
      {"complete buffer", 1, 2, true},
      {"incomplete buffer, no geometry budget", 2, 2, false},
      {"no buffer, no geometry budget", 0, 2, false},
      {"geometry kept loaded for buffers", 0, 1, true},
  };
  for (const Case &c : cases) {
    Model model({10});
    model.shape._vertexBufferUsage = c.usage;
    Shape *level = model.shape.LevelShape(0);
    // Marking the textures ready leaves the geometry as the only thing that can hold the level
    // back.
    level->SetTexturesReadyCached(true);
    if (c.buffer) level->SetVertexBuffer(new lodchoice::VertexBufferOf(c.buffer == 1));
    GGlobalBudget().NewFrame(0);
    ASSERT_TRUE(model.shape.CanUseVertexBuffer(model.shape.LevelRef(0), 0)) << c.what;
    EXPECT_EQ(model.shape.CheckLevelLoaded(0, true), c.ready) << c.what;
  }
}

TEST(LevelOfDetail, TextureReadinessIsCachedOnceReady) {
  banktest::DummyEngineScope engine;
  Model model({10});
  Shape *level = model.shape.LevelShape(0);
  Ref<Texture> texture = engine.Bank()->Load("data\\a.paa");
  texture->SetLoadedMeasure(0);
  // The texture has to start out unready, or the first check below would pass the level straight
  // away.
  ASSERT_FALSE(texture->IsReady());
  level->GetSection(0).SetTexture(texture);
  GGlobalBudget().NewFrame(0.1f);
  EXPECT_FALSE(model.shape.CheckLevelLoaded(0, true));
  EXPECT_FALSE(level->AreTexturesReadyCached());
  texture->SetLoadedMeasure(texture->NeededMeasure());
  EXPECT_TRUE(model.shape.CheckLevelLoaded(0, true));
  EXPECT_TRUE(level->AreTexturesReadyCached());
  // The cached flag answers without looking at the texture again.
  texture->SetLoadedMeasure(0);
  EXPECT_TRUE(model.shape.CheckLevelLoaded(0, true));
}

// ---- choice for drawing ----------------------------------------------------------------------

TEST(LevelOfDetailChoice, FallsBackToUsableLevels) {
  banktest::DummyEngineScope engine;
  struct Case {
    const char *what;
    std::vector<int> notLoaded;
    // last is the level used in the previous frame, or -1 for none. If the wanted level is not
    // usable but last is, last is kept: case two returns 3 although level 2 is nearer in faces.
    int level, last;
    // When nothing is loaded, orLast returns the last level of the range instead of -1.
    bool orLast;
    int used;
  };
  // Faces 400, 200, 100, 50; nothing can be loaded this frame.
  const Case cases[] = {
      {"loaded and ready", {}, 1, -1, false, 1},
      {"previous frame's level", {1}, 1, 3, false, 3},
      {"last level: the one below", {3}, 3, -1, false, 2},
      {"nearest neighbour by faces", {1}, 1, -1, false, 2},
      {"nothing loaded", {0, 1, 2, 3}, 1, -1, false, -1},
      {"nothing loaded, or the last", {0, 1, 2, 3}, 1, -1, true, 3},
      {"outside the range", {}, 40, -1, false, 40},
      {"draw nothing", {}, 127, -1, false, 127},
  };
  for (const Case &c : cases) {
    Model model({400, 200, 100, 50}, c.notLoaded);
    // StreamRef would load successfully if asked, so the empty budget is what keeps the listed
    // levels out.
    GGlobalBudget().NewFrame(0);
    EXPECT_EQ(model.shape.UseLevel(c.level, c.orLast, 0, 4, 100, c.last), c.used) << c.what;
    // UseLoadedLevel takes no previous level, so it can only be compared in the cases that have
    // none.
    if (c.last < 0) {
      EXPECT_EQ(model.shape.UseLoadedLevel(c.level, c.orLast, 0, 4), c.used) << c.what;
    }
  }
}

// The distance is measured from the wanted level's own face count: with 200 wanted, 180 is 20 away
// and beats 400 and 100. On a tie the earlier level wins, while FindLevelByFaces takes the later
// one.
TEST(LevelOfDetailChoice, NearestLoadedLevelByFaces) {
  struct Case {
    const char *what;
    std::vector<int> faces, notLoaded;
    int level;
    bool orLast;
    int used;
  };
  const Case cases[] = {
      {"loaded kept", {400, 200, 100}, {}, 1, false, 1},
      {"nearest face count", {400, 200, 100, 180}, {1}, 1, false, 3},
      {"first on a tie", {300, 200, 100}, {1}, 1, false, 0},
      {"none loaded", {300, 200}, {0, 1}, 0, false, -1},
      {"none loaded, or the last", {300, 200}, {0, 1}, 0, true, 1},
      {"outside the graphical levels", {300, 200}, {}, 40, false, 40},
  };
  for (const Case &c : cases) {
    Model model(c.faces, c.notLoaded);
    GGlobalBudget().NewFrame(0);
    EXPECT_EQ(model.shape.UseNearestLoadedLevel(c.level, c.orLast), c.used) << c.what;
  }
}

TEST(LevelOfDetailChoice, NearestLoadedLevelLoadsTheWantedLevelWithinBudget) {
  Model model({400, 200, 100}, {1});
  GGlobalBudget().NewFrame(0);
  // Level 0 is 200 faces away and level 2 only 100, so level 2 stands in while level 1 cannot be
  // requested.
  EXPECT_EQ(model.shape.UseNearestLoadedLevel(1, false), 2);
  EXPECT_EQ(model.refs[1]->requests, 0);
  GGlobalBudget().NewFrame(0.1f);
  EXPECT_EQ(model.shape.UseNearestLoadedLevel(1, false), 1);
  EXPECT_EQ(model.refs[1]->requests, 1);
}

TEST(LevelOfDetailChoice, ShadowBufferLevelOutsideItsRangeIsReportedAndKept) {
  FrameLines lines;
  Model model({400, 200, 100, 50});
  model.shape._nGraphical = 2;
  model.shape._special[SLShadowBuffer] = 2;
  model.shape._shadowBufferCount = 2;
  model.shape._shadowSource = 2;
  // Model gave this level resolution 2. With 1.5 the logged number is recognisably the resolution,
  // printed with six decimals, and not the index.
  model.shape._resolutions[1] = 1.5f;
  GGlobalBudget().NewFrame(0);
  EXPECT_EQ(model.shape.UseShadowBufferLevel(1, false), 1);
  EXPECT_TRUE(lines.Has("Error: m : 1.500000 SB shadow lod expected in this level"));
  lines.lines.clear();
  EXPECT_EQ(model.shape.UseShadowBufferLevel(3, false), 3);
  EXPECT_TRUE(lines.lines.empty());
}

TEST(LevelOfDetailChoice, ScaleZeroDrawsNothing) {
  Model model({400, 200});
  // The middle argument is the scale. Zero gives NoLevel rather than the coarsest level.
  EXPECT_EQ(model.shape.UseLevelFromDistance(100, 0, 0.1f), LODShape::NoLevel);
}

// ---- level queries ---------------------------------------------------------------------------

TEST(LevelOfDetailQueries, FacesAndNearestReadyLevel) {
  Model model({400, 200, 100, 50, 20}, {2});
  // The count comes from the reference, not from the shape it holds, which has a single triangle.
  EXPECT_EQ(model.shape.GetLevelFaces(1), 200);
  EXPECT_EQ(model.shape.GetLevelFaces(LODShape::NoLevel), 0);
  EXPECT_EQ(model.shape.GetLevelFacesChecked(40), 0);
  EXPECT_EQ(model.shape.FindNearestReadyLevel(1), 1);
  // A coarser ready level comes before a finer one.
  EXPECT_EQ(model.shape.FindNearestReadyLevel(2), 3);
  // No coarser level is ready here, so the search turns back to the finer level 0.
  Model coarseMissing({400, 200, 100}, {1, 2});
  EXPECT_EQ(coarseMissing.shape.FindNearestReadyLevel(1), 0);
  Model none({400, 200}, {0, 1});
  EXPECT_EQ(none.shape.FindNearestReadyLevel(0), -1);
  for (int level : {40, 5, -1, 127}) EXPECT_EQ(model.shape.FindNearestReadyLevel(level), -1) << level;
}

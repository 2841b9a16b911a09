// The land cache: segment and water segment sizes with their log lines, the
// item limits, the satellite table's upkeep, the segment sets and their
// pairing with the least-recently-used lists, the memory the cache gives
// back, segment rectangles and levels of detail, and the release of the
// landscape's globals at exit.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lib/Shape/material.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeGlobals.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/runProgram.hpp"

namespace {

// A segment of size squares whose rectangle begins at (x, z).
Ref<LandSegmentBase> CacheSegment(int x, int z, int size = 4) {
  // The rectangle's end is its beginning plus the size on both axes. The returned reference is the
  // first one, so a segment held by a test alone has a count of 1.
  return Ref<LandSegmentBase>(new LandSegmentBase(SegmentRect{x, z, x + size, z + size}));
}

// Whether the set and the list hold the same segments.
void ExpectPaired(const SegmentSet &set, const SegmentList &list, const std::string &step) {
  // Equal counts together with each listed segment being found under its own rectangle leave no
  // room for an extra entry on either side.
  EXPECT_EQ(set.Count(), list.Count()) << step;
  for (LandSegmentBase *s = list.First(); s; s = s->Next())
    EXPECT_EQ(set.Find(s->GetRect()).GetRef(), s) << step;
}

// Gives each test its own landscape, which GLandscape points to while the test runs, with the
// frame's log lines and the debugger output captured separately.
class LandCacheTest : public ::testing::Test {
protected:
  LandCacheTest() : _previousView(GViewDistance), _previousLandscape(GLandscape) {
    land().SetWorldFileName(RString("worlds\\valley"));
    GLandscape = &land();
  }
  // The body of a destructor runs before the members are destroyed, so GLandscape is switched back
  // while scope still owns the landscape and never points at a dead one.
  ~LandCacheTest() override {
    GViewDistance = _previousView;
    GLandscape = _previousLandscape;
  }
  Landscape &land() { return *scope.landscape; }
  LandCache &cache() { return *land().GetLandCache(); }

  // Sizes the landscape and paints the column x = 0 with runs of two
  // alternating satellite materials (none: no satellite material).
  void SizeLandscape(int landRange, int terrainRange, float grid, const std::vector<int> &runs) {
    // A fatal assertion in a helper ends the helper and not the calling test, so a failed sizing
    // shows up in the later checks too.
    ASSERT_TRUE(land().SetDimensions(landRange, landRange, terrainRange, terrainRange, grid));
    if (runs.empty()) return;
    // Two materials are enough, because a tile edge is a change of material from one square to the
    // next. Runs of {2, 4, 4} paint rows 0-1 with the first, 2-5 with the second and 6-9 with the
    // first again; a run past the last row is cut off.
    const int first = Material("data\\sat_a.qzmat", "data\\sat_a.paa");
    const int second = Material("data\\sat_b.qzmat", "data\\sat_b.paa");
    int z = 0;
    for (size_t i = 0; i < runs.size(); ++i)
      for (int end = z + runs[i]; z < end && z < landRange; ++z) land().SetTextureIndex(0, z, i % 2 ? second : first);
  }
  int Material(const std::string &dataName, const std::string &texture) {
    scope.Write(dataName, "pixelShaderID=\"TerrainX\"; vertexShaderID=\"Terrain\";\nclass stage0 { texture=\"" +
                              texture + "\"; texGen=0; };\n");
    // With an empty table the first material goes to index 1, so this helper never overwrites
    // index 0.
    const int index = land().GetTerrainMaterialCount() == 0 ? 1 : land().GetTerrainMaterialCount();
    land().SetTexture(index, dataName.c_str(), 1);
    return index;
  }
  // Lines of the debugger output; the engine's statistics (segment sizes,
  // segments wanted) are developer lines, past the frame.
  int CountDeveloperLines(const std::string &text) const {
    return static_cast<int>(testsupport::CountOccurrences(debug.Text(), text));
  }

  banktest::FrameLines lines;
  testsupport::DebugCapture debug;
  landtest::LandscapeScope<> scope;

private:
  float _previousView;
  Landscape *_previousLandscape;
};

// ---- sizes ----

TEST_F(LandCacheTest, SegmentSizesFollowViewDistanceSubdivisionAndSatelliteTiles) {
  // The wanted size is a length divided by the grid: at a view of 900 the rows give 500 / 50 = 10,
  // 500 / 62.5 = 8 and 500 / 1000 = 0.5, at 3600 they give 1500 / 50 = 30. In each row the number
  // of levels is one more than the times the size can be halved evenly: 12, 6, 3 makes three
  // levels, 10, 5 makes two, 9 makes one.
  struct Case {
    const char *name;
    float view;
    int terrainRange;
    float grid;
    std::vector<int> runs;
    int size, lods, water, sat, max;
    const char *wanted;
  } cases[] = {
      {"near view, one cell per square", 900, 32, 50, {}, 12, 3, 4, 1, 12, "10.0"},
      {"far view, four cells per square", 3600, 128, 50, {}, 12, 3, 8, 1, 12, "30.0"},
      {"tile of 10, wanted 8: the whole tile is closer than half", 900, 32, 62.5f, {10, 10, 10, 10}, 10, 2, 4, 10,
       12, "8.0"},
      {"tile of 3, wanted 8: three tiles are closer than two", 900, 32, 62.5f, std::vector<int>(11, 3), 9, 1, 4, 3,
       12, "8.0"},
      {"tile of 4 beyond a max of 5", 900, 512, 50, {2, 4, 4, 4, 4, 4, 4, 4, 4}, 4, 3, 4, 4, 5, "10.0"},
      {"a grid so coarse that no square is wanted", 900, 32, 1000, {}, 1, 1, 4, 1, 12, "0.5"},
  };
  for (const Case &test : cases) {
    lines.lines.clear();
    debug.Clear();
    // Set before the sizes are computed, since they depend on the view distance.
    GViewDistance = test.view;
    SizeLandscape(32, test.terrainRange, test.grid, test.runs);
    cache().ComputeSegmentSize(land());
    EXPECT_EQ(cache().GetSegmentSize(), test.size) << test.name;
    EXPECT_FLOAT_EQ(cache().GetInvSegmentSize(), 1.0f / static_cast<float>(test.size)) << test.name;
    EXPECT_EQ(cache().GetLodCount(), test.lods) << test.name;
    EXPECT_EQ(cache().GetWaterSegmentSize(), test.water) << test.name;
    int offset = -1;
    EXPECT_EQ(cache().GetSatelliteGrid(offset), test.sat) << test.name;
    // The segment lies inside one tile when its size divides the tile: 10 in 10 does, 9 in 3 does
    // not.
    EXPECT_EQ(cache().IsSegmentInSatTile(), test.sat % test.size == 0) << test.name;
    const std::string sizeLine = "Land segment size " + std::to_string(test.size) + " <- " + test.wanted +
                                 ", max. " + std::to_string(test.max) + ", sat " + std::to_string(test.sat) +
                                 ", lods " + std::to_string(test.lods) + "\n";
    EXPECT_EQ(CountDeveloperLines(sizeLine), 1) << test.name;
    EXPECT_EQ(CountDeveloperLines("Water segment size " + std::to_string(test.water) + "\n"), 1) << test.name;
  }
}

// The first run of 2 is a partial tile, so tile edges fall on rows 2, 6, 10 and so on: a grid of 4
// with offset 2, which the segments take over as their alignment. Size 4 has the levels 0 to 2,
// hence the maximum of 2.
TEST_F(LandCacheTest, TheSegmentGridIsAlignedToTheSatelliteTiles) {
  GViewDistance = 900;
  SizeLandscape(32, 512, 50, {2, 4, 4, 4, 4, 4, 4, 4, 4});
  cache().ComputeSegmentSize(land());
  int offset = -1;
  EXPECT_EQ(cache().GetSatelliteGrid(offset), 4);
  EXPECT_EQ(offset, 2);
  EXPECT_EQ(cache().GetSegmentAlign(), 2);
  EXPECT_FLOAT_EQ(cache().GetMaxTerrainLod(), 2.0f);
}

TEST_F(LandCacheTest, ANewWaterSizeDropsTheWaterSegmentsButNotTheLandSegments) {
  GViewDistance = 900;
  cache().ComputeSegmentSize(land());
  Ref<LandSegmentBase> landSegment = CacheSegment(0, 0, 12), water = CacheSegment(0, 0);
  cache().AddSegment(landSegment);
  cache().AddWaterSegment(water);
  cache().ComputeSegmentSize(land()); // same water size: both stay
  EXPECT_EQ(cache().WaterSegments().Count(), 1);
  // The longer view raises the water size from 4 to 8, which makes the cached water rectangles
  // useless. The land size is 12 at both distances, so that segment may stay.
  GViewDistance = 3600;
  cache().ComputeSegmentSize(land());
  EXPECT_EQ(cache().GetWaterSegmentSize(), 8);
  EXPECT_EQ(cache().WaterSegments().Count(), 0);
  EXPECT_EQ(cache().WaterSegmentList().Count(), 0);
  EXPECT_EQ(cache().LandSegments().Count(), 1);
}

TEST_F(LandCacheTest, TheLandLimitIsLoggedAndTheWaterLimitIsNot) {
  lines.lines.clear();
  debug.Clear();
  // With no view distance a single segment is wanted, yet both limits come out as 50, the smallest
  // number the cache works with here.
  GViewDistance = 0;
  cache().ComputeSegmentSize(land());
  cache().ComputeLimits(land());
  EXPECT_EQ(cache().GetMaxLandSegments(), 50);
  EXPECT_EQ(cache().GetMaxWaterSegments(), 50);
  EXPECT_EQ(CountDeveloperLines("Wanted 1 (1x1) segments (side 600.000000, visibility 0.000000)\n"), 1);
  EXPECT_EQ(CountDeveloperLines("Wanted "), 1);

  // The rounding takes halves to the even number: 3600 / 600 + 0.5 = 6.5 becomes 6, but 3600 / 400
  // + 0.5 = 9.5 becomes 10. Rounding halves up would give 15 x 15 land segments instead of 13 x
  // 13.
  GViewDistance = 3600;
  cache().ComputeSegmentSize(land());
  cache().ComputeLimits(land());
  // Land: side 600, n = 2 x round(6.5) + 1 = 13; water: side 400, n = 2 x round(9.5) + 1 = 21.
  EXPECT_EQ(cache().GetMaxLandSegments(), 13 * 13);
  EXPECT_EQ(cache().GetMaxWaterSegments(), 21 * 21);
}

// ---- the satellite table ----

TEST_F(LandCacheTest, InitRebuildsTheSatelliteTableOnlyWhenTheGridMovesOrIsForced) {
  GViewDistance = 900;
  SizeLandscape(32, 32, 62.5f, {10, 10, 10, 10});
  land().InitBaseTerrainMaterial();
  cache().Init(land(), false);
  ASSERT_EQ(cache().GetSegmentSize(), 10);
  // Tiles of 10 squares over 32 squares take four per row, the last one partial.
  EXPECT_EQ(cache().GetSatelliteRowLength(), 4);
  EXPECT_EQ(cache().GetSatelliteMaterials().Size(), 4 * 4);

  // Emptying the table by hand makes a rebuild visible: it stays empty after the unforced Init and
  // is full again after the forced one.
  cache().ClearSatelliteMaterials();
  cache().Init(land(), false); // same size and alignment
  EXPECT_EQ(cache().GetSatelliteMaterials().Size(), 0);
  cache().Init(land(), true);
  EXPECT_EQ(cache().GetSatelliteMaterials().Size(), 4 * 4);
  EXPECT_FALSE(lines.Has("not fraction"));
}

TEST_F(LandCacheTest, WithoutSatelliteTilesInitLeavesTheTableAlone) {
  GViewDistance = 900;
  SizeLandscape(16, 16, 50, {16});
  land().InitBaseTerrainMaterial();
  // Filled by hand with tiles of 4 over 16 squares, so 4 per row and 16 entries. The same numbers
  // after Init show that the table was not touched.
  cache().BuildSatelliteMaterials(land(), 4, 0);
  // No satellite material on square (0, 0): tiles of one square.
  ASSERT_TRUE(land().SetDimensions(16, 16, 16, 16, 50));
  cache().Init(land(), true);
  EXPECT_EQ(cache().GetSatelliteRowLength(), 4);
  EXPECT_EQ(cache().GetSatelliteMaterials().Size(), 16);
}

TEST_F(LandCacheTest, ASegmentThatDoesNotDivideTheTileEmptiesTheTableWithAWarning) {
  GViewDistance = 900;
  SizeLandscape(32, 32, 50, {32});
  land().InitBaseTerrainMaterial();
  // The table is filled first, so that the zeros checked at the end prove it was emptied and were
  // not there from the start. A segment of 12 does not divide the tile of 32, which leaves 8.
  cache().BuildSatelliteMaterials(land(), 8, 3);
  ASSERT_NE(cache().GetSatelliteMaterials().Size(), 0);
  // The world set-up sized the segments already: only a forced Init looks at the table.
  cache().Init(land(), true);
  EXPECT_EQ(cache().GetSegmentSize(), 12);
  EXPECT_EQ(lines.Count("log: Warning: land segment (12) not fraction of satellite segment (32)in worlds\\valley"), 1);
  EXPECT_EQ(cache().GetSatelliteMaterials().Size(), 0);
  EXPECT_EQ(cache().GetSatelliteRowLength(), 0);
  EXPECT_EQ(cache().GetSatelliteZOrigin(), 0);
}

TEST_F(LandCacheTest, ResetCachesSizesTheCacheAndFillsTheBaseMaterial) {
  GViewDistance = 3600;
  SizeLandscape(32, 128, 50, {});
  land().ResetCaches(false);
  EXPECT_EQ(cache().GetWaterSegmentSize(), 8);
  // The debugger output is not cleared in this test, so the count takes in what SizeLandscape
  // printed as well.
  EXPECT_EQ(CountDeveloperLines("Land segment size 12 <- 30.0"), 1);
}

// ---- memory given back on demand ----

TEST_F(LandCacheTest, TheCacheNamesItselfByTheTerrainGridAndCountsItsSegments) {
  EXPECT_FLOAT_EQ(cache().Priority(), 0.25f);
  ASSERT_TRUE(land().SetDimensions(32, 32, 128, 128, 50));
  // The terrain grid is the land grid divided by the cells per square: 128 / 32 = 4 and 50 / 4 =
  // 12.5.
  EXPECT_STREQ(cache().GetDebugName().Data(), "Terrain 12.5");

  GViewDistance = 900;
  cache().ComputeSegmentSize(land());
  // A land segment is charged by its area plus a fixed part: 36 x 144 + 3484 = 8668 bytes for 12
  // squares a side. The water segment counts as 1344, so the total is 3 x 8668 + 1344 = 27348.
  const uint32_t landBytes = 36 * 12 * 12 + 3484;
  Ref<LandSegmentBase> a = CacheSegment(0, 0, 12), b = CacheSegment(12, 0, 12), c = CacheSegment(24, 0, 12);
  Ref<LandSegmentBase> w = CacheSegment(0, 0);
  for (LandSegmentBase *s : {a.GetRef(), b.GetRef(), c.GetRef()}) cache().AddSegment(s);
  cache().AddWaterSegment(w);
  EXPECT_EQ(cache().MemoryControlled(), landBytes * 3 + 1344);

  cache().AddSegment(a); // used again: b is now the oldest
  // The releases follow the last use across both kinds: b, c, then the water segment, then a,
  // which was renewed. With nothing left, the call returns 0 bytes.
  struct Step {
    uint32_t bytes;
    LandSegmentBase *released;
  } steps[] = {{landBytes, b}, {landBytes, c}, {1344, w}, {landBytes, a}, {0, nullptr}};
  for (const Step &step : steps) {
    // The test's own references keep released segments alive, so their counters can be read after
    // the call.
    const int before = step.released ? step.released->RefCounter() : 0;
    EXPECT_EQ(cache().FreeOneItem(), step.bytes);
    if (step.released) {
      EXPECT_EQ(step.released->RefCounter(), before - 2) << "set and list let go";
    }
    ExpectPaired(cache().LandSegments(), cache().LandSegmentList(), "land");
    ExpectPaired(cache().WaterSegments(), cache().WaterSegmentList(), "water");
  }
  EXPECT_EQ(cache().MemoryControlled(), 0u);
}

// ---- releasing and clearing ----

TEST_F(LandCacheTest, ReleaseSegmentDropsTheSegmentHoldingTheSquareRoundingTowardsNegativeInfinity) {
  GViewDistance = 900;
  SizeLandscape(32, 512, 50, {2, 4, 4, 4, 4, 4, 4, 4, 4});
  cache().ComputeSegmentSize(land());
  ASSERT_EQ(cache().GetSegmentSize(), 4);
  ASSERT_EQ(cache().GetSegmentAlign(), 2);
  struct Case {
    // With size 4 and alignment 2, segments begin at multiples of 4 in x and at 2 more than a
    // multiple of 4 in z. Square (-1, 5) therefore belongs to (-4, 2), and z = 1 to the segment
    // from -2. Rounding towards zero would put x = -1 into the segment from 0, which is the
    // neighbour here.
    int x, z, xBeg, zBeg;
  } cases[] = {{-1, 5, -4, 2}, {0, 2, 0, 2}, {3, 1, 0, -2}, {-5, -3, -8, -6}};
  for (const Case &test : cases) {
    Ref<LandSegmentBase> target = CacheSegment(test.xBeg, test.zBeg);
    Ref<LandSegmentBase> neighbour = CacheSegment(test.xBeg + 4, test.zBeg);
    cache().AddSegment(target);
    cache().AddSegment(neighbour);
    land().ReleaseSegment(test.x, test.z);
    EXPECT_FALSE(target->IsInList()) << test.x << "," << test.z;
    EXPECT_FALSE(cache().LandSegments().Find(target->GetRect())) << test.x << "," << test.z;
    EXPECT_EQ(cache().LandSegments().Find(neighbour->GetRect()).GetRef(), neighbour.GetRef());
    // Removes the neighbour too, so that the next case starts with an empty cache.
    land().FlushSegments();
    EXPECT_EQ(cache().LandSegments().Count(), 0);
  }
}

TEST_F(LandCacheTest, ClearingReleasesEverySegmentAndTheBiasChangeClears) {
  Ref<LandSegmentBase> a = CacheSegment(0, 0), w = CacheSegment(0, 0);
  cache().AddSegment(a);
  cache().AddWaterSegment(w);
  land().ClearCaches();
  // A count of 1 is the test's own reference, so both the set and the list have let go.
  EXPECT_EQ(a->RefCounter(), 1);
  EXPECT_EQ(w->RefCounter(), 1);
  EXPECT_EQ(cache().LandSegments().BucketCount(), SegmentSet::InitialBuckets);

  // The world's view settings are the scene's.
  SceneDouble scene;
  AbstractScene *previousScene = GScene;
  GScene = &scene;
  World world;
  world.SetViewSettings(900, 12.5f);
  Landscape landscape(GEngine, &world, true);
  ASSERT_TRUE(landscape.SetDimensions(32, 32, 32, 32, 50));
  // The list link is part of the segment, so it can join this second cache because ClearCaches
  // took it out of the first.
  landscape.GetLandCache()->AddSegment(a);
  world.SetViewSettings(900, 25);
  // Changing the terrain grid from 12.5 to 25 alters the bias. Cached segments were built for the
  // old levels, so the change has to empty the cache.
  EXPECT_TRUE(landscape.UpdateTerrainLodBias());
  EXPECT_EQ(landscape.GetLandCache()->LandSegments().Count(), 0);
  EXPECT_FALSE(a->IsInList());
  // Put back before the local scene is destroyed, so the global does not outlive what it points
  // to.
  GScene = previousScene;
}

// ---- segment sets ----

TEST(SegmentSet, BucketsHashInUnsignedArithmetic) {
  // The expected buckets are (x + 3z) modulo 15 on 32-bit unsigned values. For (-1, 0) that is
  // 4294967295, a multiple of 15, so bucket 0; (-1, -1) and (5, -3) both give 2^32 - 4 and share
  // bucket 12. A signed remainder would be negative and useless as an index.
  struct Case {
    int x, z, bucket;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 3}, {-1, 0, 0}, {-1, -1, 12}, {5, -3, 12}};
  SegmentSet set;
  for (const Case &test : cases) {
    Ref<LandSegmentBase> s = CacheSegment(test.x, test.z);
    EXPECT_EQ(SegmentSet::BucketOf(s->GetRect(), SegmentSet::InitialBuckets), test.bucket) << test.x << "," << test.z;
    EXPECT_EQ(set.Add(s), test.bucket) << test.x << "," << test.z;
    EXPECT_EQ(set.Find(s->GetRect()).GetRef(), s.GetRef());
  }
  EXPECT_EQ(set.Count(), 6);
  // A miss returns a reference to one shared empty entry, so the addresses can be compared.
  EXPECT_EQ(&set.Find(SegmentRect{7, 7, 8, 8}), &SegmentSet::NotFound());
}

TEST(SegmentSet, TheSixtyFirstSegmentGrowsTheBucketsAndTheLastOneOutResetsThem) {
  SegmentSet set;
  std::vector<Ref<LandSegmentBase>> segments;
  for (int i = 0; i < 61; ++i) {
    // Lays the segments out eight to a row, which gives each a beginning of its own.
    segments.push_back(CacheSegment(i % 8 * 4, i / 8 * 4));
    set.Add(segments.back());
    // 15 buckets take 60 segments, four each on average; one more grows them to 31, twice as many
    // plus one.
    EXPECT_EQ(set.BucketCount(), i < 60 ? 15 : 31) << i;
  }
  // Growing changes the bucket of a segment, so each one is looked up again under the new count.
  for (const Ref<LandSegmentBase> &s : segments) EXPECT_EQ(set.Find(s->GetRect()).GetRef(), s.GetRef());
  for (int i = 0; i < 61; ++i) {
    EXPECT_TRUE(set.Remove(segments[i]->GetRect()));
    EXPECT_FALSE(set.Remove(segments[i]->GetRect()));
    // Removing does not shrink the buckets step by step: 31 remain until the last segment leaves.
    EXPECT_EQ(set.BucketCount(), i < 60 ? 31 : 15) << i;
  }
  EXPECT_EQ(set.Count(), 0);
  for (const Ref<LandSegmentBase> &s : segments) EXPECT_EQ(s->RefCounter(), 1);
}

TEST(SegmentSet, ASetWithoutBucketsRefusesSegments) {
  SegmentSet set;
  // Clear(false) leaves the set without buckets, so there is nothing to hash into: Add returns -1
  // and counts nothing, and Find comes back empty.
  set.Clear(false);
  Ref<LandSegmentBase> s = CacheSegment(0, 0);
  EXPECT_EQ(set.Add(s), -1);
  EXPECT_EQ(set.Count(), 0);
  EXPECT_FALSE(set.Find(s->GetRect()));
}

TEST(LandCacheSegments, SetAndListStayPairedThroughAddReplaceAndRemove) {
  LandCache cache;
  Ref<LandSegmentBase> a = CacheSegment(0, 0), b = CacheSegment(4, 0), c = CacheSegment(-4, -4);
  Ref<LandSegmentBase> a2(new LandSegmentBase(SegmentRect{0, 0, 8, 8})); // begins where a does
  enum Op { Add, Remove };
  struct Step {
    Op op;
    LandSegmentBase *segment;
    // Adding a2 evicts a, because a segment is identified by where it begins. Removing a
    // afterwards must leave a2 alone, although both begin at (0, 0). Adding a segment that is
    // already present just moves it to the end.
    std::vector<LandSegmentBase *> order; // the list, oldest first
  } steps[] = {
      {Add, a, {a}},     {Add, b, {a, b}},     {Add, c, {a, b, c}}, {Add, a, {b, c, a}},
      {Add, a2, {b, c, a2}}, {Remove, a, {b, c, a2}}, {Remove, b, {c, a2}}, {Remove, a2, {c}},
      {Remove, c, {}},   {Add, b, {b}},
  };
  int n = 0;
  for (const Step &step : steps) {
    const std::string name = "step " + std::to_string(n++);
    if (step.op == Add)
      cache.AddSegment(step.segment);
    else
      cache.RemoveSegment(step.segment);
    std::vector<LandSegmentBase *> order;
    for (LandSegmentBase *s = cache.LandSegmentList().First(); s; s = s->Next()) order.push_back(s);
    EXPECT_EQ(order, step.order) << name;
    ExpectPaired(cache.LandSegments(), cache.LandSegmentList(), name);
  }
  // The replaced segment is held by neither.
  EXPECT_EQ(a->RefCounter(), 1);
  EXPECT_FALSE(a->IsInList());
  // Three holders: the test, the set and the list.
  EXPECT_EQ(b->RefCounter(), 3);
}

// ---- rectangles and levels of detail ----

TEST_F(LandCacheTest, SegmentRectanglesAreWidenedToWholeAlignedSegments) {
  GViewDistance = 900;
  SizeLandscape(32, 512, 50, {2, 4, 4, 4, 4, 4, 4, 4, 4});
  cache().ComputeSegmentSize(land());
  ASSERT_EQ(cache().GetSegmentSize(), 4);
  ASSERT_EQ(cache().GetSegmentAlign(), 2);
  SceneDouble scene;
  scene.objectFogEnd = 100;
  struct Case {
    const char *name;
    // Positions are in metres on 50 m squares, so z = 260 is square 5 and lies in the segment from
    // 2 to 6. A range of 1000 m is 20 squares: x stays at -20 to 20, while z widens to -22 and 22
    // because of the offset. A fog end of 100 m cuts the range to 2 squares.
    float x, z, range;
    bool withScene;
    int x0, z0, x1, z1;
  } cases[] = {
      {"x = -1 m aligns down to -4, z aligns with the offset", -1, 260, 0, false, -4, 2, 0, 6},
      {"a range of 1000 m", 0, 0, 1000, false, -20, -22, 20, 22},
      {"the object fog limits the range", 0, 0, 1000, true, -4, -2, 4, 2},
  };
  AbstractScene *previous = GScene;
  for (const Case &test : cases) {
    // Without a scene there is no fog to limit the range.
    GScene = test.withScene ? &scene : nullptr;
    const GridRect rect = land().GetSegmentRect(Vector3P(test.x, 0, test.z), test.range);
    EXPECT_EQ(rect.x0, test.x0) << test.name;
    EXPECT_EQ(rect.z0, test.z0) << test.name;
    EXPECT_EQ(rect.x1, test.x1) << test.name;
    EXPECT_EQ(rect.z1, test.z1) << test.name;
  }
  GScene = previous;
}

TEST_F(LandCacheTest, SegmentLevelsGrowWithTheLogOfTheDistance) {
  GViewDistance = 900;
  cache().ComputeSegmentSize(land()); // size 12: three levels
  const float bias = land().GetTerrainLodBiasSetting();
  // Level = log2(distance) + highest level - 11 + bias: 2048 gives 11 + 2 - 11 = 2 and 256 gives 8
  // + 2 - 11 = -1. The result is not clamped here, so callers must expect values below 0.
  EXPECT_FLOAT_EQ(land().GetSegmentLod(cache(), 2048), 2 + bias);
  EXPECT_FLOAT_EQ(land().GetSegmentLod(cache(), 256), -1 + bias);
  SizeLandscape(32, 32, 1000, {});
  cache().ComputeSegmentSize(land()); // size 1: one level
  // The bias is read again because the landscape was resized since the first reading. With a
  // single level the highest is 0, and 11 + 0 - 11 leaves the bias alone.
  EXPECT_FLOAT_EQ(land().GetSegmentLod(cache(), 2048), land().GetTerrainLodBiasSetting());
}

// ---- globals ----

TEST(LandscapeGlobals, TheRoadTypeIsReleasedRightAfterTheMaterialBankEmpties) {
  banktest::FrameLines lines;
  landtest::LandscapeScope<> scope;
  scope.Write("data\\road.qzmat", "class stage0 { texture=\"data\\road.paa\"; };\n");
  Ref<TexMaterialType> road(GetTexMaterialTypeRoad());
  {
    // The inner block ends both material references, so after it the materials are kept by the
    // bank and no longer by the test.
    Ref<TexMaterial> base = GTexMaterialBank().New("data\\road.qzmat");
    ASSERT_TRUE(base);
    Ref<TexMaterial> roadMaterial = GTexMaterialBank().NewDerived(base, road);
    ASSERT_TRUE(roadMaterial);
  }
  // The unused road material still holds the type.
  EXPECT_GT(road->RefCounter(), 2);
  ShutdownLandscapeGlobals();
  EXPECT_EQ(road->RefCounter(), 1);
  // A later use makes a new one.
  EXPECT_NE(GetTexMaterialTypeRoad(), road.GetRef());
  // Releases the type that the previous check has just created.
  ShutdownLandscapeGlobals();
}

TEST(LandscapeGlobals, ConstantsHaveTheirInitialValues) {
  EXPECT_TRUE(IdentityTransformCompressed().IsIdentity());
  const EnumNameEntry *modes = GetControllerModeNames();
  const char *names[] = {"Custom", "Scheme", "Disable"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(modes[i].value, i);
    EXPECT_STREQ(modes[i].name.Data(), names[i]);
  }
  // The table ends with an entry of value -1 and an empty name, which a loop over it can use to
  // stop.
  EXPECT_EQ(modes[3].value, -1);
  EXPECT_TRUE(modes[3].name.IsEmpty());
}

} // namespace

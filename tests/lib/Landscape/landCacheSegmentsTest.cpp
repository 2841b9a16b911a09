/*
 * Builds land and water segments through the cache in a small generated world and checks what is
 * built, reused, evicted and released. Requests go straight to GetSegment and GetWaterSegment, or
 * come down from the landscape through PrepareSegment, RecreateCaches and the cache's Fill.
 * Results are read back from the segment sets, the usage list, the captured log lines and the
 * recorded engine calls. A request at the limit evicts an older segment, so tests that rely on
 * particular segments staying set the limits first. The drawing distances are globals, which the
 * fixture saves on construction and puts back on destruction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landSegment.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/waterSegment.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/segmentFixtures.hpp"

namespace landcachesegmentstest {

// A flat 32-square world of 50 m squares with segments of 4 and the view
// distances restored afterwards.
class LandCacheSegmentsTest : public ::testing::Test {
protected:
  // Read in the constructor, before a test body can assign new distances.
  LandCacheSegmentsTest() : _view(GViewDistance), _view2(GViewDistance2), _objects(GObjectViewDistance) {}
  ~LandCacheSegmentsTest() override {
    GViewDistance = _view;
    GViewDistance2 = _view2;
    GObjectViewDistance = _objects;
  }
  void SetUp() override { world.Make(32, 32, 50, [](int x, int z) { return float(x + z); }, 4); }
  Landscape &land() { return world.land(); }
  LandCache &cache() { return world.cache(); }
  // The rectangles of the cached land segments, least recently used first.
  std::vector<std::pair<int, int>> LandOrder() {
    std::vector<std::pair<int, int>> order;
    // The list is kept in order of use, so walking it from First gives the eviction order.
    for (LandSegmentBase *s = cache().LandSegmentList().First(); s; s = s->Next())
      order.emplace_back(s->GetRect().xBeg, s->GetRect().zBeg);
    return order;
  }

  segmenttest::SegmentWorld world;

private:
  float _view, _view2, _objects;
};

TEST_F(LandCacheSegmentsTest, AMisalignedRectangleIsReportedAndStillBuilt) {
  LandCacheTestAccess::SetLimits(cache(), 10, 10);
  // A rectangle is given as xBeg, zBeg, xEnd, zEnd. Here xBeg 2 is not a multiple of the segment
  // size 4 while zBeg 4 is, so just the x condition is reported.
  const Ref<LandSegment> segment = cache().GetSegment(land(), {2, 4, 6, 8}, 0);
  EXPECT_TRUE(world.lines.Has("RoundToSegment(rect.xBeg,_landSegmentSize,0)==rect.xBeg"));
  EXPECT_FALSE(world.lines.Has("rect.zBeg"));
  ASSERT_TRUE(segment);
  EXPECT_TRUE(segment->GetLevel(0).mesh);
  // Emptied so that the next check sees the lines of the second request alone, where zBeg is 5.
  world.lines.lines.clear();
  (void)cache().GetSegment(land(), {4, 5, 8, 9}, 0);
  EXPECT_TRUE(world.lines.Has("RoundToSegment(rect.zBeg,_landSegmentSize,_landSegmentAlign)==rect.zBeg"));
}

TEST_F(LandCacheSegmentsTest, ACachedReadyLevelIsReturnedAsItIsAndBecomesTheMostRecent) {
  LandCacheTestAccess::SetLimits(cache(), 10, 10);
  const Ref<LandSegment> first = cache().GetSegment(land(), {0, 0, 4, 4}, 0);
  (void)cache().GetSegment(land(), {4, 0, 8, 4}, 0);
  // The calls of the first two builds are dropped; a vertex buffer created from here on would mean
  // the cached level was built again.
  world.engine().calls.clear();
  const Ref<LandSegment> again = cache().GetSegment(land(), {0, 0, 4, 4}, 0);
  EXPECT_EQ(again.GetRef(), first.GetRef());
  EXPECT_TRUE(world.engine().CallsOf("CreateVertexBuffer").empty());
  EXPECT_EQ(LandOrder(), (std::vector<std::pair<int, int>>{{4, 0}, {0, 0}}));
  // Another level of the cached segment is built into it.
  const Ref<LandSegment> coarser = cache().GetSegment(land(), {0, 0, 4, 4}, 1);
  EXPECT_EQ(coarser.GetRef(), first.GetRef());
  EXPECT_TRUE(first->GetLevel(1).mesh);
  // A further level goes into the existing segment and adds no entry to the set.
  EXPECT_EQ(cache().LandSegments().Count(), 2);
}

TEST_F(LandCacheSegmentsTest, AtTheLimitTheLeastRecentlyUsedSegmentGoesFirst) {
  LandCacheTestAccess::SetLimits(cache(), 2, 2);
  (void)cache().GetSegment(land(), {0, 0, 4, 4}, 0);
  (void)cache().GetSegment(land(), {4, 0, 8, 4}, 0);
  (void)cache().GetSegment(land(), {0, 0, 4, 4}, 0); // (4, 0) is now the oldest
  (void)cache().GetSegment(land(), {8, 0, 12, 4}, 0);
  EXPECT_EQ(LandOrder(), (std::vector<std::pair<int, int>>{{0, 0}, {8, 0}}));

  // The water segments have a size of their own; with 4 the rectangles below are aligned until the
  // one starting at x = 2.
  LandCacheTestAccess::SetWaterSegmentSize(cache(), 4);
  const Ref<WaterSegment> w0 = cache().GetWaterSegment(land(), {0, 0, 4, 4});
  (void)cache().GetWaterSegment(land(), {4, 0, 8, 4});
  // This hit also renews the first water segment, which leaves (4, 0) as the one evicted by the
  // next request.
  EXPECT_EQ(cache().GetWaterSegment(land(), {0, 0, 4, 4}).GetRef(), w0.GetRef());
  (void)cache().GetWaterSegment(land(), {8, 0, 12, 4});
  EXPECT_EQ(cache().WaterSegments().Count(), 2);
  EXPECT_TRUE(cache().WaterSegments().Find({0, 0, 4, 4}));
  EXPECT_FALSE(cache().WaterSegments().Find({4, 0, 8, 4}));
  EXPECT_FALSE(world.lines.Has("RoundToSegment"));
  (void)cache().GetWaterSegment(land(), {2, 0, 6, 4});
  EXPECT_TRUE(world.lines.Has("RoundToSegment(rect.xBeg,waterSegmentSize,0)==rect.xBeg"));
}

TEST_F(LandCacheSegmentsTest, PreparingBuildsTheTwoNeededLevelsAndNearRoads) {
  LandCacheTestAccess::SetLimits(cache(), 10, 10);
  // Level f = log2(d) + 2 - 11 with three levels and bias 0. The segment
  // (0, 0) spans 0 .. 200 m; the viewer stands d metres beyond x = 200.
  struct Case {
    float d;
    bool level[3];
  };
  const Case cases[] = {
      {100, {true, false, false}},    // f < 0: levels 0 and 0
      {724.1f, {true, true, false}},  // f = 0.5: levels 0 and 1
      {1448.2f, {false, true, true}}, // f = 1.5
      {8192, {false, false, true}},   // f = 4: clamped to 2
  };
  GViewDistance2 = 0; // no roads
  for (const Case &c : cases) {
    // Each case starts empty, because a segment found in the cache would still carry the levels
    // built for the previous distance.
    cache().Clear();
    // z = 100 is the middle of the segment, so the distance runs along x alone. For d = 724.1,
    // log2 is 9.5 and f = 9.5 + 2 - 11 = 0.5, which needs the levels on both sides, 0 and 1.
    land().PrepareSegment(0, 0, Vector3P(200 + c.d, 0, 100));
    const Ref<LandSegmentBase> &found = cache().LandSegments().Find({0, 0, 4, 4});
    ASSERT_TRUE(found) << c.d;
    // The set stores the base type; the levels exist on LandSegment alone.
    const LandSegment &segment = static_cast<const LandSegment &>(*found);
    for (int lod = 0; lod < 3; ++lod) {
      EXPECT_EQ(bool(segment.GetLevel(lod).mesh), c.level[lod]) << c.d << " lod " << lod;
      EXPECT_FALSE(segment.GetLevel(lod).roadsBuilt) << c.d;
    }
  }
  // Within the near drawing distance the road meshes of both levels are
  // built.
  GViewDistance2 = 1000;
  // The segment left by the last case was built without roads, so it is dropped before the
  // distance of 1000 m, which now exceeds 724.1 m, is tried.
  cache().Clear();
  land().PrepareSegment(0, 0, Vector3P(200 + 724.1f, 0, 100));
  const LandSegment &near = static_cast<const LandSegment &>(*cache().LandSegments().Find({0, 0, 4, 4}));
  EXPECT_TRUE(near.GetLevel(0).roadsBuilt);
  EXPECT_TRUE(near.GetLevel(1).roadsBuilt);
  EXPECT_FALSE(near.GetLevel(2).roadsBuilt);
}

TEST_F(LandCacheSegmentsTest, FillPreparesRingsAroundTheCameraNearestFirst) {
  world.Make(64, 64, 50, [](int, int) { return 1.0f; }, 12);
  GViewDistance = 900;
  GViewDistance2 = 0;
  // The camera at 1000 m stands on square 1000 / 50 = 20, and 20 rounded down to a multiple of 12
  // is 12. Range 2 means the rings 0 to 2, a block of 5 x 5 = 25 segments.
  cache().Fill(land(), Vector3P(1000, 0, 1000));
  EXPECT_EQ(world.lines.Count("log: LandCache fill: range 2, pos 1000.0,1000.0"), 1) << world.lines.lines.size();
  EXPECT_EQ(world.lines.Count("log: LandCache fill: end 25 (of 50)"), 1);
  // The camera's square 20 lies in the segment from 12: rings around it, i
  // (x) outer and j (z) inner, border cells only.
  std::vector<std::pair<int, int>> expected;
  for (int r = 0; r <= 2; ++r)
    for (int i = -r; i <= r; ++i)
      for (int j = -r; j <= r; ++j)
        if (std::abs(i) == r || std::abs(j) == r) expected.emplace_back(12 + 12 * i, 12 + 12 * j);
  // The oldest use comes first, so equality also proves the order of building: 1, then 8, then 16
  // segments. The outer ring starts at 12 - 24 = -12, so segments beyond the edge of the landscape
  // are expected as well.
  EXPECT_EQ(LandOrder(), expected);
}

TEST_F(LandCacheSegmentsTest, RecreateCachesFillsTerrainWaterAndObjects) {
  GViewDistance = 300;
  GViewDistance2 = 0;
  GObjectViewDistance = 100;
  // Without this the set-up's own lines would come before the one checked at index 0.
  world.lines.lines.clear();
  land().RecreateCaches(Vector3P(500, 0, 500));
  ASSERT_GE(world.lines.lines.size(), 4u);
  EXPECT_EQ(world.lines.lines[0], "log: Recreate caches 500.0,500.0");
  EXPECT_TRUE(world.lines.Has("LandCache fill: end"));
  // The text after " took " is cut off because the measured times vary. Comparing the whole vector
  // fixes both the order of the steps and that no other step is timed.
  std::vector<std::string> took;
  for (const std::string &l : world.lines.lines)
    if (l.find(" took ") != std::string::npos) took.push_back(l.substr(0, l.find(" took ")));
  EXPECT_EQ(took, (std::vector<std::string>{"log: Fill Terrain", "log: Fill Objects"}));
  for (int lod = 0; lod < 4; ++lod) {
    ASSERT_NE(cache().FindWaterMesh(lod), nullptr) << lod;
    EXPECT_GT(cache().FindWaterMesh(lod)->NVertex(), 0) << lod;
  }
}

TEST_F(LandCacheSegmentsTest, ReleasingVertexBuffersDropsSegmentsAndFlushesShadows) {
  LandCacheTestAccess::SetLimits(cache(), 10, 10);
  // This reference keeps the segment alive after the cache lets go of it, so its mesh can still be
  // inspected.
  const Ref<LandSegment> segment = cache().GetSegment(land(), {0, 0, 4, 4}, 0);
  land().GenerateWaterMesh(0);
  ASSERT_TRUE(segment->GetLevel(0).mesh->GetVertexBuffer());
  ASSERT_TRUE(cache().FindWaterMesh(0)->GetVertexBuffer());
  const int flushes = world.scene.flushes;
  land().ReleaseVertexBuffers();
  EXPECT_FALSE(segment->GetLevel(0).mesh->GetVertexBuffer());
  // The water mesh itself stays in the cache and loses just its buffer, whereas the land segments
  // leave the set altogether.
  EXPECT_FALSE(cache().FindWaterMesh(0)->GetVertexBuffer());
  EXPECT_EQ(cache().LandSegments().Count(), 0);
  EXPECT_EQ(world.scene.flushes, flushes + 1);
}

} // namespace landcachesegmentstest

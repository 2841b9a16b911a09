// The terrain cache: none inside the map, shared tiles when the area moves,
// the same cache for the same area, empty tiles over the stored terrain, and
// height reads through the cache.
#include <gtest/gtest.h>

#include "lib/Landscape/terrainCache.hpp"
#include "lib/Landscape/terrainSynth.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace {

// 4 x 4 land squares of 16 x 16 terrain cells.
constexpr int CacheLand = 4, CacheTerrain = 64;

float CacheHeight(int x, int z) { return 0.3f * x - 0.1f * z + static_cast<float>((x * 31 + z * 17) % 7); }

class TerrainCacheTest : public ::testing::Test {
protected:
  Landscape &Make(bool synth = true) { return scope.Make(CacheLand, CacheTerrain, 10.0f, CacheHeight, synth); }
  terraintest::TerrainLandscapeScope scope;
};

TEST_F(TerrainCacheTest, NoCacheWithoutSynthesisOrInsideTheMap) {
  Landscape &plain = Make(false);
  EXPECT_FALSE(plain.UpdateTerrainCache(-1, -1, 2, 2));
  Landscape &l = Make();
  EXPECT_FALSE(l.UpdateTerrainCache(0, 0, CacheLand, CacheLand));
  EXPECT_FALSE(l.UpdateTerrainCache(1, 2, 3, 4));
  // Back inside after an outside area: the current cache is dropped.
  Ref<TerrainCache> outside = l.UpdateTerrainCache(-1, 0, 2, 2);
  ASSERT_TRUE(outside);
  EXPECT_FALSE(l.UpdateTerrainCache(0, 0, 2, 2));
  EXPECT_NE(l.UpdateTerrainCache(-1, 0, 2, 2).GetRef(), outside.GetRef());
}

TEST_F(TerrainCacheTest, TilesOverTheStoredTerrainStayEmpty) {
  Landscape &l = Make();
  Ref<TerrainCache> cache = l.UpdateTerrainCache(-1, 0, 3, 4);
  ASSERT_TRUE(cache);
  const TerrainCacheRect expected{-16, 0, 48, 64};
  EXPECT_EQ(cache->GetRect(), expected);
  ASSERT_EQ(cache->GetTilesX(), 4);
  ASSERT_EQ(cache->GetTilesZ(), 4);
  for (int tz = 0; tz < 4; ++tz)
    for (int tx = 0; tx < 4; ++tx) {
      // Column -16 lies outside; row 48 reaches the last vertex, so its far
      // corner (64) is not inside the grid.
      const bool filled = tx == 0 || tz == 3;
      EXPECT_EQ(cache->TileAt(tx, tz) != nullptr, filled) << tx << "," << tz;
      EXPECT_EQ(cache->Contains(-16 + tx * 16 + 5, tz * 16 + 9), filled) << tx << "," << tz;
    }
  EXPECT_FALSE(cache->Contains(-17, 0));
  EXPECT_FALSE(cache->Contains(48, 0));
  EXPECT_FALSE(cache->Contains(0, 64));
  // The filled tiles hold the source's heights.
  const TerrainSynth *synth = l.GetTerrainSynth();
  for (auto [x, z] : {std::pair{-16, 0}, std::pair{-1, 63}, std::pair{-9, 20}, std::pair{20, 50}, std::pair{47, 63}})
    EXPECT_EQ(cache->Get(x, z), synth->GetHeight(x, z)) << x << "," << z;
}

TEST_F(TerrainCacheTest, AMovingAreaSharesItsTiles) {
  Landscape &l = Make();
  Ref<TerrainCache> first = l.UpdateTerrainCache(-3, -2, 1, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(l.UpdateTerrainCache(-3, -2, 1, 1).GetRef(), first.GetRef());
  Ref<TerrainCache> moved = l.UpdateTerrainCache(-2, -2, 2, 1);
  ASSERT_TRUE(moved);
  ASSERT_NE(moved.GetRef(), first.GetRef());
  const TerrainCacheRect &a = first->GetRect(), &b = moved->GetRect();
  int shared = 0;
  for (int z = b.zBeg; z < b.zEnd; z += 16)
    for (int x = std::max(a.xBeg, b.xBeg); x < std::min(a.xEnd, b.xEnd); x += 16) {
      const TerrainCacheTile *old = first->TileAt((x - a.xBeg) / 16, (z - a.zBeg) / 16);
      EXPECT_EQ(moved->TileAt((x - b.xBeg) / 16, (z - b.zBeg) / 16), old) << x << "," << z;
      shared += old != nullptr;
    }
  EXPECT_GT(shared, 0);
}

TEST_F(TerrainCacheTest, HeightsComeFromTheTileWhenTheCacheIsPassed) {
  Landscape &l = Make();
  Ref<TerrainCache> cache = l.UpdateTerrainCache(-1, -1, 1, 1);
  ASSERT_TRUE(cache);
  ASSERT_TRUE(cache->Contains(-5, -7));
  const float source = l.GetTerrainSynth()->GetHeight(-5, -7);
  EXPECT_EQ(l.GetHeight(-5, -7, cache), source);
  // Mark the cached height: reads through the cache see the mark, reads
  // without it ask the source.
  const int ox = -5 - cache->GetRect().xBeg, oz = -7 - cache->GetRect().zBeg;
  TerrainCacheTile *tile = const_cast<TerrainCacheTile *>(cache->TileAt(ox / 16, oz / 16));
  tile->heights[(oz % 16) * 16 + ox % 16] = 1234.5f;
  EXPECT_EQ(l.GetHeight(-5, -7, cache), 1234.5f);
  EXPECT_EQ(l.GetHeightChecked(-7, -5, cache), 1234.5f);
  EXPECT_EQ(l.GetHeight(-5, -7), source);
  // Vertices of the stored terrain are read from the grid.
  EXPECT_EQ(l.GetHeightChecked(3, 4, cache), CacheHeight(4, 3));
}

TEST_F(TerrainCacheTest, RebuildingTheSourceDropsTheCurrentCache) {
  Landscape &l = Make();
  Ref<TerrainCache> cache = l.UpdateTerrainCache(-1, -1, 1, 1);
  ASSERT_TRUE(cache);
  l.InitTerrainSynth();
  // The holder's reference keeps the old cache usable.
  EXPECT_TRUE(cache->Contains(-5, -7));
  Ref<TerrainCache> again = l.UpdateTerrainCache(-1, -1, 1, 1);
  EXPECT_NE(again.GetRef(), cache.GetRef());
}

} // namespace

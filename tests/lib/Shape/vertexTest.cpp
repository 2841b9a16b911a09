// The vertex table: packed normals and texture coordinates, condensed
// arrays, adding vertices with and without merging, clip-flag hints, the
// vertex limit and the vertex-buffer cache list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::FrameLines;

namespace {

VertexData VertexAt(float x, float y, float z, float u = 0, float v = 0, uint32_t clip = 0) {
  VertexData d;
  d.pos = Vector3P(x, y, z);
  d.norm = Vector3P(0, 1, 0);
  d.u = u, d.v = v;
  d.clip = clip;
  return d;
}

} // namespace

TEST(Vector3Compressed, PacksEachComponentInTenBitsTimesMinus511) {
  Vector3Compressed x(Vector3P(1, 0, 0));
  // The component 1 is stored as -511, which in ten bits of two's complement is 1024 - 511 = 513 =
  // 0x201. The x component takes the lowest ten bits, y the next ten and z the ten above.
  EXPECT_EQ(x.Raw() & 0x3FF, 0x201u);
  EXPECT_EQ(x.Raw() >> 10, 0u);
  EXPECT_FLOAT_EQ(x.Get().X(), 1.0f);
  // Out of range clamps before storing; bits 30-31 stay clear.
  Vector3Compressed big(Vector3P(1.5f, -2.0f, 0.5f));
  EXPECT_EQ(big.Raw() & 0x3FF, 0x201u);
  // -2 is clamped to -1 and then stored as +511. Without the clamp the product 1022 would not fit
  // the signed ten-bit field.
  EXPECT_EQ((big.Raw() >> 10) & 0x3FF, 511u);
  EXPECT_EQ(big.Raw() >> 30, 0u);
  Vector3P back = big.Get();
  EXPECT_FLOAT_EQ(back.Y(), -1.0f);
  EXPECT_NEAR(back.Z(), 0.5f, 1.0f / 511);
  EXPECT_EQ(Vector3Compressed(Vector3P(0, 0, 0)).Raw(), 0u);
}

TEST(UVCompression, UniformSetDecodesExactlyToItsMinimum) {
  UVCompression set;
  set.InitUniform(0.37f, -2.5f, 5);
  EXPECT_TRUE(set.Pairs().IsCondensed());
  // Each half is 0x8001, which is -32767 as a signed 16-bit number and stands for the low end of
  // the range. The value is itself the minimum, so it decodes without rounding and can be compared
  // exactly.
  EXPECT_EQ(set.Pairs()[4].Raw(), 0x80018001u);
  EXPECT_EQ(set.GetU(3), 0.37f);
  EXPECT_EQ(set.GetV(3), -2.5f);
}

TEST(UVCompression, SetRangeRecodesWithinOneStep) {
  UVCompression set;
  set.Init(0, 0, 1, 1);
  const float us[] = {0.0f, 0.1f, 0.25f, 0.9f, 1.0f};
  for (float u : us) set.Pairs().Add(set.Pack(u, 1 - u));
  set.SetRange(-1, -2, 3, 2);
  for (int i = 0; i < 5; ++i) {
    // The codes from -32767 to 32767 span 65534 steps. The new ranges are 4 wide, hence a step of
    // 4 / 65534; the step of the first packing is added because each value has been rounded twice.
    EXPECT_NEAR(set.GetU(i), us[i], 4.0f / 65534 + 1.0f / 65534) << i;
    EXPECT_NEAR(set.GetV(i), 1 - us[i], 4.0f / 65534 + 1.0f / 65534) << i;
  }
  // A condensed set recodes its one value.
  UVCompression uniform;
  uniform.InitUniform(0.5f, 0.5f, 3);
  uniform.SetRange(0, 0, 1, 1);
  EXPECT_TRUE(uniform.Pairs().IsCondensed());
  EXPECT_NEAR(uniform.GetU(2), 0.5f, 1.0f / 65534);
}

TEST(CondensedArray, ResizeChangesOnlyTheCountAndWritingExpands) {
  CondensedArray<uint32_t> a;
  a.SetCondensed(7, 3);
  a.Resize(10);
  EXPECT_TRUE(a.IsCondensed());
  EXPECT_EQ(a.Size(), 10);
  // A condensed array holds one value and a count and allocates no elements. That is why growing
  // it from 3 to 10 makes entry 9 read 7 at once.
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_EQ(a[9], 7u);
  // Writing one entry has to spread the common value over all ten elements before it stores the 1,
  // or the neighbours would lose their 7.
  a.Set(4, 1);
  EXPECT_FALSE(a.IsCondensed());
  EXPECT_EQ(a.Size(), 10);
  EXPECT_EQ(a[4], 1u);
  EXPECT_EQ(a[9], 7u);
  EXPECT_EQ(a[0], 7u);
}

TEST(CondensedArray, CondensingKeepsTheCommonValue) {
  CondensedArray<uint32_t> a;
  for (int i = 0; i < 64; ++i) a.Add(0x12345678u);
  EXPECT_TRUE(a.Condense());
  EXPECT_EQ(a.SingleValue(), 0x12345678u);
  EXPECT_EQ(a[63], 0x12345678u);
  // The write expands the array again, and with one differing element it can no longer be
  // condensed.
  a.Set(0, 1);
  EXPECT_FALSE(a.Condense());
}

TEST(VertexTable, PointIndexAtTheVertexCountGrowsByExactlyOne) {
  VertexTable table;
  AutoArray<int16_t> map;
  VertexMergeParams merge;
  // Entry v of the map holds the point that vertex v belongs to, so the map grows in step with the
  // table.
  merge.vertexToPoint = &map;
  for (int p = 0; p < 3; ++p) {
    merge.point = p;
    EXPECT_EQ(table.AddVertex(VertexAt(float(p), 0, 0), merge), p);
  }
  // Point 3 equals the current vertex count, one past the last entry. Exactly one vertex is added
  // for it, leaving no unused slots in the table or the map.
  merge.point = 3;
  EXPECT_EQ(table.AddVertex(VertexAt(5, 0, 0), merge), 3);
  EXPECT_EQ(table.NVertex(), 4);
  EXPECT_EQ(map.Size(), 4);
  EXPECT_EQ(map[3], 3);
  // The point already has a vertex: a different one is appended for it.
  EXPECT_EQ(table.AddVertex(VertexAt(6, 0, 0), merge), 4);
  EXPECT_EQ(map[4], 3);
}

TEST(VertexTable, TolerancesReturnTheEarlierEqualVertex) {
  VertexTable table;
  table.TexCoord(0).Init(0, 0, 1, 1);
  table.TexCoord(1).Init(0, 0, 1, 1);
  VertexMergeParams merge;
  merge.posTolerance = 0.0001f;
  merge.normTolerance = 0.01f;
  VertexData first = VertexAt(1, 2, 3, 0.5f, 0.5f, 0x100);
  first.hasUV2 = true;
  first.u2 = 0.25f;
  ASSERT_EQ(table.AddVertex(first, merge), 0);
  struct Case {
    const char *what;
    VertexData change;
    int expected;
  };
  // Both differences lie within their limits: 0.00005 against 0.0001 in position and 0.005 against
  // 0.01 in the normal.
  VertexData near = first;
  near.pos = Vector3P(1.00005f, 2, 3);
  near.norm = Vector3P(0.005f, 1, 0);
  VertexData otherClip = first;
  otherClip.clip = 0x200;
  VertexData otherUV2 = first;
  otherUV2.u2 = 0.75f;
  VertexData far = first;
  far.pos = Vector3P(1.001f, 2, 3);
  const Case cases[] = {
      {"within both tolerances", near, 0},
      {"different clip flags", otherClip, 1},
      {"different second set", otherUV2, 2},
      {"too far", far, 3},
  };
  // The order of the rows matters. Each vertex that finds no match is appended, so the expected 1,
  // 2 and 3 count on the rows before them.
  for (const Case &c : cases) EXPECT_EQ(table.AddVertex(c.change, merge), c.expected) << c.what;
  EXPECT_EQ(table.NVertex(), 4);
  // No tolerance: always a new vertex.
  EXPECT_EQ(table.AddVertex(first), 4);
}

TEST(VertexTable, SearchIndexAgreesWithTheLinearSearchAfterPositionsChange) {
  VertexTable table;
  VertexMergeParams merge;
  merge.posTolerance = 0.01f;
  merge.normTolerance = 0.01f;
  // The vertices stand 1 apart, a hundred times the tolerance, so none of them merge.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(table.AddVertex(VertexAt(float(i), 0, 0), merge), i);
  // Vertex 10 moves onto vertex 40: it is the lowest match there now, and
  // its old place matches nothing.
  table.SetPos(10) = Vector3P(40, 0, 0);
  // Vertices 10 and 40 now share a place and the lower index wins. A search still using the old
  // positions would return 40 here and 10 for the next call.
  EXPECT_EQ(table.AddVertex(VertexAt(40, 0, 0), merge), 10);
  EXPECT_EQ(table.AddVertex(VertexAt(10, 0, 0), merge), 50);
}

TEST(VertexTable, SearchIndexReturnsTheLowestMatchOfTheLinearSearch) {
  // Points on a lattice finer than the tolerance, so that many candidates
  // lie near cell borders and several match at once.
  const float tolerance = 0.01f;
  // The fixed seed makes the sequence repeatable. Unsigned arithmetic wraps at 32 bits, which the
  // generator relies on.
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  VertexTable table;
  VertexMergeParams merge;
  merge.posTolerance = tolerance;
  merge.normTolerance = 0.01f;
  std::vector<VertexData> stored;
  for (int i = 0; i < 3000; ++i) {
    // All three spacings are below the tolerance of 0.01. In x even points two steps apart, at
    // 0.008, still match. The z values run from zero downwards, so cells at negative coordinates
    // are searched too.
    VertexData d = VertexAt(float(next() % 40) * 0.004f, float(next() % 3) * 0.0071f, -float(next() % 40) * 0.0049f);
    d.clip = (next() % 4 == 0) ? 0x100 : 0;
    // This plain search is the reference. It stops at the first hit, which is the lowest index,
    // and needs to compare only clip flags and position because the other attributes are equal in
    // every vertex.
    int expected = -1;
    for (size_t k = 0; k < stored.size() && expected < 0; ++k)
      if (stored[k].clip == d.clip && stored[k].pos.Distance2(d.pos) <= tolerance * tolerance) expected = int(k);
    if (expected < 0) {
      expected = int(stored.size());
      // The copy grows only when the table is expected to append, so indices in both stay the
      // same.
      stored.push_back(d);
    }
    ASSERT_EQ(table.AddVertex(d, merge), expected) << i;
  }
  EXPECT_EQ(table.NVertex(), int(stored.size()));
}

TEST(VertexTable, EmptyTableHintsAndClipFlagCheck) {
  Shape level;
  // Before any calculation the hints claim the least: every flag may be set somewhere and none is
  // known to be set everywhere.
  EXPECT_EQ(level.GetOrHints(), 0x0FFFFF00u);
  EXPECT_EQ(level.GetAndHints(), 0u);
  level.RecalculateFaceFlags();
  // Combining the flags of no vertices leaves the starting values of the two operations: 0 for OR
  // and all flag bits for AND.
  EXPECT_EQ(level.GetOrHints(), 0u);
  EXPECT_EQ(level.GetAndHints(), 0x0FFFFF00u);

  FrameLines frame;
  ASSERT_TRUE(level.Resize(3));
  EXPECT_TRUE(level.CheckClipFlags());
  level.ClipFlags().Resize(2);
  EXPECT_FALSE(level.CheckClipFlags());
  EXPECT_TRUE(frame.Has("_clip.Size()!=_pos.Size() (2!=3)"));
}

TEST(VertexTable, ThePast32767thVertexIsRefused) {
  FrameLines frame;
  VertexTable table;
  // The table starts one short of the limit, so a single append takes the last valid index.
  ASSERT_TRUE(table.Resize(MaxLevelVertices - 1));
  EXPECT_EQ(table.AddVertexAppend(VertexAt(0, 0, 0)), MaxLevelVertices - 1);
  struct Case {
    const char *what;
    int result;
  };
  VertexExtras extras;
  // The three calls run while the array is being initialised, in the order of the rows, and each
  // meets a table that is already full.
  const Case cases[] = {
      {"AddVertex", table.AddVertex(VertexAt(1, 0, 0))},
      {"AddVertexAppend", table.AddVertexAppend(VertexAt(1, 0, 0))},
      {"AddVertexFull", table.AddVertexFull(VertexAt(1, 0, 0), extras)},
  };
  for (const Case &c : cases) EXPECT_EQ(c.result, -1) << c.what;
  EXPECT_FALSE(table.Resize(MaxLevelVertices + 1));
  // The refused calls must leave both the count and the arrays at the limit.
  EXPECT_EQ(table.NVertex(), MaxLevelVertices);
  EXPECT_EQ(table.Positions().Size(), MaxLevelVertices);
  EXPECT_TRUE(frame.Has("lib/Shape/vertex"));
  EXPECT_TRUE(frame.Has("_nVertex < 32768"));
  // A point map asking for a point past the limit is refused too.
  AutoArray<int16_t> map;
  VertexMergeParams merge;
  merge.vertexToPoint = &map;
  merge.point = MaxLevelVertices;
  VertexTable small;
  EXPECT_EQ(small.AddVertex(VertexAt(0, 0, 0), merge), -1);
  EXPECT_EQ(small.NVertex(), 0);
}

TEST(VertexTable, FullVertexStoresTangentsByteAndExtra) {
  VertexTable table;
  VertexExtras extras;
  extras.tangentU = Vector3P(1, 0, 0);
  extras.byteValue = 0.5f;
  Vector3P extra(1, 2, 3);
  extras.extra = &extra;
  ASSERT_EQ(table.AddVertexFull(VertexAt(0, 0, 0), extras), 0);
  VertexExtras noByte;
  ASSERT_EQ(table.AddVertexFull(VertexAt(1, 0, 0), noByte), 1);
  EXPECT_EQ(table.Tangents().Size(), 2);
  EXPECT_FLOAT_EQ(table.Tangents()[0].u.Get().X(), 1.0f);
  // The byte and extra channels grow only for vertices that supply a value, while the tangents
  // grow with every full vertex. After two vertices there are two tangent pairs but one byte and
  // one extra vector.
  EXPECT_EQ(table.VertexBytes().Size(), 1);
  EXPECT_EQ(table.VertexBytes()[0], 128);
  EXPECT_EQ(table.ExtraVectors().Size(), 1);
}

namespace {
struct CacheItem : VertexBufferCacheItem {
  CacheItem(int key, int *destroyed) : VertexBufferCacheItem(key), destroyed(destroyed) {}
  // Each destruction is counted through the pointer, so the counter has to outlive the list that
  // owns the items.
  ~CacheItem() override { ++*destroyed; }
  void OnUsed(int argument) override { used = argument; }
  int *destroyed;
  int used = -1;
};
} // namespace

TEST(VertexBufferCacheList, KeepsTheTenMostRecentAndReportsDuplicateKeys) {
  FrameLines frame;
  int destroyed = 0;
  VertexBufferCacheList list;
  for (int k = 0; k < 10; ++k) list.Add(new CacheItem(k, &destroyed));
  // Using key 0 makes it the most recent, so key 1 is the oldest now.
  VertexBufferCacheItem *found = list.Find(0, 42, nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(static_cast<CacheItem *>(found)->used, 42);
  // The eleventh item pushes out the oldest. Key 1 is destroyed, while key 0 survives because it
  // was looked up just before.
  list.Add(new CacheItem(10, &destroyed));
  EXPECT_EQ(list.Size(), 10);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(list.Find(1, 0, nullptr), nullptr);
  EXPECT_NE(list.Find(0, 0, nullptr), nullptr);
  EXPECT_FALSE(frame.Has("IsKeyMatching"));
  // Key 5 is still in the list, so this insertion is the one reported; the check above shows that
  // none of the earlier ones were.
  list.Add(new CacheItem(5, &destroyed));
  EXPECT_TRUE(frame.Has("!pbCurrent->IsKeyMatching(pb)"));
  // With the bypass on, a lookup returns no item but still sets the hit flag, even for a key that
  // was never added. The switch is global and must be turned off again, or it would affect later
  // tests.
  GVertexBufferCacheBypass = true;
  bool hit = false;
  EXPECT_EQ(list.Find(12345, 0, &hit), nullptr);
  EXPECT_TRUE(hit);
  GVertexBufferCacheBypass = false;
  list.Clear();
  // Twelve items were created, ten in the loop and two after it, and each is destroyed exactly
  // once.
  EXPECT_EQ(destroyed, 12);
}

// Generating the clutter cache: the update that follows the rectangle of
// land squares (re-keying, eviction, present types), the placement of the
// items of a terrain cell and the bounds of a cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "tests/lib/Clutter/clutterFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadwayFixtures.hpp"

namespace clutter_generate_test {

using cluttertest::PixelTexture;

// 4 x 4 squares of 50 m over 16 x 16 terrain cells of 12.5 m, clutter
// cells of 1 m: 50 x 50 clutter cells per square.
class ClutterGenerateTest : public cluttertest::ClutterFieldTest {
protected:
  // ASSERT macros return from the function, which a constructor does not allow, so a refused size
  // is only recorded here and the test body still runs. 16 terrain cells over 4 squares make 4 x 4
  // terrain cells a square, the factor the tests use between square and cell coordinates.
  ClutterGenerateTest() {
    EXPECT_TRUE(land().SetDimensions(4, 4, 16, 16, 50));
    LandscapeTestAccess::SetClutterGrid(land(), 1.0f);
  }
  GroundClutterCache &cache() { return *land().GetClutterCache(); }
  AutoArray<ClutterInfo> &types() { return LandscapeTestAccess::ClutterTypes(land()); }

  // Every square grows `name` on the one layer of the field; the satellite
  // texture is one colour.
  TexMaterial *Grow(const char *name, uint32_t satellite = 0xFF808080u) {
    // The type table has to be there before InitClutterMaps, which binds the surface's rows to it
    // by name and makes the position maps for the current clutter grid. A test that wants another
    // grid therefore sets it before this call. Changes to a type's scale or colour can follow, as
    // long as they come before the Update that generates the items.
    ReadClutterTypes();
    TexMaterial *field = Field(1, {Surface({{1.0f, name}})});
    field->SetStageTexture(TerrainMaskStage, PixelTexture::Plain(0xFF000000u));
    field->SetStageTexture(TerrainSatelliteStage, PixelTexture::Plain(satellite));
    land().GetLayerMaskCache()->FreeAll();
    land().InitClutterMaps();
    return field;
  }
  // The instances of the grid cells, cell by cell.
  std::vector<const ClutterInstance *> GridInstances() {
    // GetRectangle answers in squares with an exclusive end, while GridCell takes terrain cells
    // counted over the whole map: square 1 alone gives cells 4 to 7. The walk goes by z, x and
    // then type, so equal contents are listed in equal order. The pointers lead into the cells, so
    // a test that evicts them has to copy the instances first.
    std::vector<const ClutterInstance *> all;
    int x0, z0, xEnd, zEnd;
    cache().GetRectangle(x0, z0, xEnd, zEnd);
    for (int k = z0 * 4; k < zEnd * 4; ++k)
      for (int j = x0 * 4; j < xEnd * 4; ++j)
        if (const GroundClutterCacheItem *cell = cache().GridCell(j, k))
          for (int t = 0; t < cell->TypeCount(); ++t)
            for (const ClutterInstance &instance : cell->Instances(t)) all.push_back(&instance);
    return all;
  }
};

// ---- the update ----

TEST_F(ClutterGenerateTest, UpdateRekeysTheGridAndBringsCellsBackWithoutGeneratingThem) {
  Grow("tuft");
  // Update takes the first and last square along x, then along z, both included, and then the
  // distance in metres that limits how many cells out of view are kept.
  cache().Update(land(), 0, 0, 0, 0, 1000);
  EXPECT_EQ(cache().GeneratedCells(), 16);
  ASSERT_EQ(cache().GridWidth(), 4);
  std::vector<GroundClutterCacheItem *> first;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j) {
      GroundClutterCacheItem *cell = cache().GridCell(j, k);
      ASSERT_NE(cell, nullptr);
      ASSERT_EQ(cell->TypeCount(), 1);
      EXPECT_EQ(cell->Instances(0).MaxSize(), cell->Instances(0).Size()) << "shrunk to its count";
      first.push_back(cell);
    }

  // The same rectangle: nothing happens.
  cache().Update(land(), 0, 0, 0, 0, 0);
  EXPECT_EQ(cache().GeneratedCells(), 16);
  EXPECT_EQ(cache().AgeListCount(), 0) << "not even eviction runs";

  // Moved one square along x: the old cells wait out of view.
  cache().Update(land(), 1, 1, 0, 0, 1000);
  // The count adds up over the updates: 16 cells of the first square and 16 of the second.
  EXPECT_EQ(cache().GeneratedCells(), 32);
  EXPECT_EQ(cache().AgeListCount(), 16);
  EXPECT_EQ(cache().OutOfViewCount(), 16);
  EXPECT_EQ(cache().GridCell(0, 0), nullptr);
  EXPECT_NE(cache().GridCell(4, 0), nullptr);
  // The cells were stored row by row, so cell (3, 3) is number 3 * 4 + 3 = 15. The same pointer
  // means that the cell was moved out of the grid, not copied.
  EXPECT_EQ(cache().FindOutOfView(3, 3), first[15]);

  // Back: the first cells return as they were.
  cache().Update(land(), 0, 0, 0, 0, 1000);
  // Still 32, so the way back made no new cell.
  EXPECT_EQ(cache().GeneratedCells(), 32);
  for (int k = 0, i = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j, ++i) EXPECT_EQ(cache().GridCell(j, k), first[size_t(i)]);
  EXPECT_EQ(cache().AgeListCount(), 16) << "the second square's cells went out";
  EXPECT_EQ(cache().FindOutOfView(0, 0), nullptr);
}

TEST_F(ClutterGenerateTest, EvictionKeepsSixteenCellsPerSquaredDistanceRoundedToEven) {
  Grow("tuft");
  // distance 25 on the 12.5 m grid: 4 + 0.5 rounds to 4, so 64 cells stay
  // (rounding half up would keep 80). Five squares of 16 cells go out of
  // view on the way.
  const int path[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}};
  // The fifth step leaves four squares, 64 cells, waiting, which just fits. The sixth makes it 80,
  // so 16 have to go.
  for (const auto &square : path) cache().Update(land(), square[0], square[0], square[1], square[1], 25);
  EXPECT_EQ(cache().AgeListCount(), 64);
  EXPECT_EQ(cache().OutOfViewCount(), 64);
  // Cell (0, 4) is the first one of square (0, 1), the square before the last on the path.
  EXPECT_NE(cache().FindOutOfView(0, 4), nullptr) << "the last square left is kept";

  // 100 m on 12.5 m allows 1024, more than this map has.
  cache().Update(land(), 2, 2, 2, 2, 100);
  // 100 / 12.5 is 8 cells, 64.5 rounds to 64, and 64 * 16 = 1024. So the 64 cells kept before
  // stay, joined by the 16 of square (1, 1).
  EXPECT_EQ(cache().AgeListCount(), 80);
  // Distance 0 keeps none.
  cache().Update(land(), 3, 3, 3, 3, 0);
  // 0 + 0.5 rounds to the even 0; rounding half up would keep 16 cells here.
  EXPECT_EQ(cache().AgeListCount(), 0);
}

TEST_F(ClutterGenerateTest, SquaresThatGrowNothingStayEmpty) {
  struct Case {
    const char *what;
    bool types, field, worldPos, terrainShader, maskCopies;
  };
  // Each row has a single false, the one thing that is missing. The row without a field has to
  // come first, before another case lays the material on the squares.
  const Case cases[] = {
      {"no material on the squares", true, false, true, true, true},
      {"a material without a mask item", true, true, true, false, true},
      {"no world-position generator", true, true, false, true, true},
      {"an empty clutter table", false, true, true, true, true},
      {"a mask that does not load", true, true, true, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The captured log is emptied so that the check for the assertion below sees the lines of this
    // case alone.
    lines.lines.clear();
    if (c.types) ReadClutterTypes();
    TexMaterial *field = nullptr;
    if (c.field) {
      field = Field(1, {Surface({{1.0f, "tuft"}})}, c.worldPos);
      field->SetStageTexture(TerrainMaskStage, PixelTexture::Plain(0xFF000000u, true, c.maskCopies));
      // Without the terrain vertex shader the mask cache answers null for the material, although a
      // mask texture is set.
      if (!c.terrainShader) field->SetShaders(PSNormal, VSBasic);
      land().GetLayerMaskCache()->FreeAll();
      land().InitClutterMaps();
    }
    // Update does nothing when the rectangle is the one it already has, and the cases share
    // theirs. Without Clear the later cases would check the cells of the first.
    cache().Clear();
    cache().Update(land(), 0, 1, 0, 1, 1000);
    EXPECT_TRUE(GridInstances().empty());
    EXPECT_EQ(cache().PresentTypes().Size(), 0);
    // The comparison works both ways: the mask that cannot be copied has to log the assertion, and
    // the other cases must not.
    EXPECT_EQ(lines.Has("Assertion failed 'layerMaskItem->Loaded()'"), !c.maskCopies);
    // The bank keeps the material for the next case.
    if (field) field->SetShaders(PSTerrainX, VSTerrain);
    // Bindings, config and type table are all undone, or the case with an empty clutter table
    // would still find the types read by the case before it.
    land().ResetClutterBindings();
    clutterConfig.Clear();
    LandscapeTestAccess::ClutterTypes(land()).Clear();
  }
}

TEST_F(ClutterGenerateTest, AClutterGridWithoutPositionMapsLeavesEveryCellEmpty) {
  // NaN fails every ordered comparison, so a test such as grid <= 0 lets it through. That is why
  // it is tried beside zero.
  for (float grid : {0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(grid);
    // The grid is set ahead of Grow because the position maps are made there.
    LandscapeTestAccess::SetClutterGrid(land(), grid);
    Grow("tuft");
    cache().Clear();
    cache().Update(land(), 0, 0, 0, 0, 1000);
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j) {
        ASSERT_NE(cache().GridCell(j, k), nullptr) << "the cells exist";
        EXPECT_EQ(cache().GridCell(j, k)->TypeCount(), 0);
      }
    land().ResetClutterBindings();
    clutterConfig.Clear();
  }
}

TEST_F(ClutterGenerateTest, PresentTypesFollowFirstAppearanceAndDrawInTableOrder) {
  ReadClutterTypes();
  // Moss (table index 1) is drawn far more often than tuft (index 0), so
  // it appears first.
  TexMaterial *field = Field(1, {Surface({{0.97f, "moss"}, {1.0f, "tuft"}})});
  field->SetStageTexture(TerrainMaskStage, PixelTexture::Plain(0xFF000000u));
  land().InitClutterMaps();
  cache().Update(land(), 0, 0, 0, 0, 1000);
  // The expected order is rebuilt from the cells themselves, visited by z and then x, with a type
  // entered when it is first met.
  std::vector<const ClutterInfo *> seen;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j) {
      const GroundClutterCacheItem *cell = cache().GridCell(j, k);
      for (int t = 0; t < cell->TypeCount(); ++t)
        if (std::find(seen.begin(), seen.end(), cell->Type(t)) == seen.end()) seen.push_back(cell->Type(t));
    }
  ASSERT_EQ(seen.size(), 2u);
  // With tuft first, the order of appearance and the order of the table would be the same, and the
  // checks below could not tell them apart.
  ASSERT_EQ(seen[0], &types()[1]) << "the fixture needs moss first";
  const AutoArray<const ClutterInfo *> &present = cache().PresentTypes();
  ASSERT_EQ(present.Size(), 2);
  EXPECT_EQ(present[0], seen[0]);
  EXPECT_EQ(present[1], seen[1]);
  ASSERT_EQ(cache().DrawOrder().Size(), 2);
  // DrawOrder holds indices into PresentTypes, not into the type table. Here the present types are
  // moss, tuft, so the draw order is 1, 0.
  EXPECT_EQ(present[cache().DrawOrder()[0]], &types()[0]) << "tuft first, as in the table";
  EXPECT_EQ(present[cache().DrawOrder()[1]], &types()[1]);
}

// ---- placement ----

TEST_F(ClutterGenerateTest, OnFlatGroundEveryMapItemIsPlacedOnceWhereTheMapPutsIt) {
  TexMaterial *field = Grow("tuft");
  cache().Update(land(), 0, 0, 0, 0, 1000);
  // Clutter cells of 1 m straddle the edges of the 12.5 m terrain cells:
  // each item is made by the terrain cell it lies in, and by no other.
  std::vector<std::tuple<float, float, int32_t>> placed;
  // For example, clutter cell 12 reaches from 12 m to 13 m. An offset of 0.3 puts its item at 12.3
  // m, in terrain cell 0, and an offset of 0.7 at 12.7 m, in terrain cell 1.
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j) {
      const GroundClutterCacheItem *cell = cache().GridCell(j, k);
      ASSERT_NE(cell, nullptr);
      for (int t = 0; t < cell->TypeCount(); ++t)
        for (const ClutterInstance &instance : cell->Instances(t)) {
          // The range is half open, so an item lying exactly on a shared edge belongs to the cell
          // that begins there and is not made twice.
          const float x = instance.position.X() - float(j) * 12.5f, z = instance.position.Z() - float(k) * 12.5f;
          EXPECT_TRUE(x >= 0 && x < 12.5f && z >= 0 && z < 12.5f) << j << " " << k << ": " << x << " " << z;
          placed.emplace_back(instance.position.X(), instance.position.Z(), instance.seed);
          EXPECT_EQ(instance.position.Y(), land().GetHeight(0, 0));
        }
    }
  const GroundClutterPosMap *map = MapOf(field, 0);
  std::vector<std::tuple<float, float, int32_t>> expected;
  // A row probability of 1 fills all 2500 clutter cells of the square, so no cell has to be
  // skipped for being empty.
  for (int b = 0; b < 50; ++b)
    for (int a = 0; a < 50; ++a)
      expected.emplace_back((float(a) + map->GetOffset(a, b).x) * 1.0f, (float(b) + map->GetOffset(a, b).z) * 1.0f,
                            MortonCode6(a, b));
  // The placed items come terrain cell by terrain cell, the expected ones by rows of the map, so
  // both are sorted before the comparison. The floats are compared exactly.
  std::sort(placed.begin(), placed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(placed, expected) << "nothing moves, nothing is lost or doubled, each seeded by its clutter cell";
}

TEST_F(ClutterGenerateTest, ItemsTakeTheirValuesFromTheirSeed) {
  Grow("tuft");
  ClutterInfo &tuft = types()[0];
  tuft._scaleMin = 0.5f;
  tuft._scaleMax = 1.5f;
  // Scales up to 0.9 never move, larger ones do.
  tuft._swayScaleStart = tuft._bendScaleStart = 0.9f;
  // Terrain rising along x and z: the cell's lower triangle has slopes 0.1
  // and 0.2, the upper 0.3 and 0.4.
  for (int z = 0; z <= 16; ++z)
    for (int x = 0; x <= 16; ++x) land().SetHeight(x, z, 0);
  // The corners are 0, 1.25, 2.5 and 6.25 m. Over 12.5 m the lower triangle rises by 1.25 / 12.5 =
  // 0.1 and 2.5 / 12.5 = 0.2, the upper by (6.25 - 2.5) / 12.5 = 0.3 and (6.25 - 1.25) / 12.5 =
  // 0.4.
  land().SetHeight(1, 0, 1.25f);
  land().SetHeight(0, 1, 2.5f);
  land().SetHeight(1, 1, 6.25f);
  cache().Update(land(), 0, 0, 0, 0, 1000);
  const GroundClutterCacheItem *cell = cache().GridCell(0, 0);
  ASSERT_EQ(cell->TypeCount(), 1);
  int still = 0, moving = 0, upper = 0;
  for (const ClutterInstance &item : cell->Instances(0)) {
    const int32_t seed = item.seed;
    // Each value hashes the seed with an offset of its own: 3 for the turn, 4 for the scale, 5 to
    // 8 for the random bytes. Changing an offset changes the look of the items.
    const float scale = 0.5f + HashRandom(seed + 4) * (1.5f - 0.5f);
    EXPECT_EQ(item.scale, scale);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(item.random[i], uint8_t(std::lround(HashRandom(seed + 5 + i) * 255)));
    EXPECT_EQ(item.bendTime, ClutterInstance::NeverBent);
    const float x = item.position.X(), z = item.position.Z();
    // The cell is split along the diagonal from corner (1, 0) to corner (0, 1), where x + z is
    // 12.5 m.
    const bool lower = x + z <= 12.5f;
    upper += !lower;
    const float dX = lower ? 0.1f : 0.3f, dZ = lower ? 0.2f : 0.4f;
    EXPECT_FLOAT_EQ(item.slopeX, dX);
    EXPECT_FLOAT_EQ(item.slopeZ, dZ);
    // The upper plane is extended back to the cell's origin, where it lies at 1.25 + 2.5 - 6.25 =
    // -2.5 m. At the far corner it gives -2.5 + 3.75 + 5 = 6.25 m, the height set there.
    const float y = lower ? 0 + x * dX + z * dZ : 1.25f + 2.5f - 6.25f + x * dX + z * dZ;
    EXPECT_NEAR(item.position.Y(), y, 1e-5f);
    Matrix3P rotation;
    rotation.SetRotationY(HashRandom(seed + 3) * 6.2831855f);
    Matrix3P expected = rotation;
    // An item that does not move has the slope built into its orientation: its x and z axes climb
    // with the ground while its up axis stays vertical. A moving one gets the plain turn, and its
    // slope is found in slopeX and slopeZ.
    if (scale <= 0.9f) {
      expected = Matrix3P(Vector3P(1, item.slopeX, 0), VUp, Vector3P(0, item.slopeZ, 1)) * rotation;
      ++still;
    } else {
      ++moving;
    }
    expected *= scale;
    EXPECT_EQ(item.orientation, expected);
  }
  // These counts make sure that both kinds of orientation and the upper triangle were really met
  // in the loop.
  EXPECT_GT(still, 0);
  EXPECT_GT(moving, 0);
  EXPECT_GT(upper, 0);
}

TEST_F(ClutterGenerateTest, ItemsKeepOffRidgesThatBendSharplyEnough) {
  Grow("tuft");
  const LODShapeWithShadow &model = *types()[0]._shape;
  // The farthest reach of the model from its origin along x or z. Dividing a wanted radius by it
  // gives the scale that produces this radius.
  const float extent = std::max(std::max(-model._minMax[0].X(), -model._minMax[0].Z()),
                                std::max(model._minMax[1].X(), model._minMax[1].Z()));
  ASSERT_GT(extent, 0);
  // A ridge along terrain column 2: the cells on both sides fall away from
  // it with slope h / 12.5.
  struct Case {
    float radius, ridge;
    bool moves;
  };
  // The two sides meet at an angle of 2 * atan(h / 12.5): 39.6 degrees for 4.5 m and 47.5 for 5.5
  // m. The limit is acos(t), 41.4 degrees for the radius of 0.2 m and 15 for 0.6 m.
  const Case cases[] = {
      {0.2f, 4.5f, false}, // t = 0.75, the ridge bends by less than 41 degrees
      {0.2f, 5.5f, true},  // more than 41 degrees
      {0.6f, 4.5f, true},  // t = cos 15 degrees
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.radius << " " << c.ridge);
    types()[0]._scaleMin = types()[0]._scaleMax = c.radius / extent;
    for (int z = 0; z <= 16; ++z) land().SetHeight(2, z, c.ridge);
    // The rectangle stays the same from case to case, so the cells have to be dropped for the new
    // ridge and scale to take effect.
    cache().Clear();
    cache().Update(land(), 0, 0, 0, 0, 1000);
    bool nearRidge = false;
    for (int k = 0; k < 4; ++k) {
      for (const ClutterInstance &item : cache().GridCell(2, k)->Instances(0)) {
        const float local = item.position.X() - 25.0f;
        if (c.moves) {
          EXPECT_GE(local, item.radius - 1e-4f);
        }
        // The margin here is wider than the tolerance above, so an item that touches the ridge but
        // for rounding is not counted as near it.
        nearRidge = nearRidge || local < item.radius - 1e-3f;
      }
      // Column 1 has the ridge at its far edge, 12.5 m from its start, so here the item's position
      // plus its radius must not pass that edge.
      for (const ClutterInstance &item : cache().GridCell(1, k)->Instances(0)) {
        const float local = item.position.X() - 12.5f;
        if (c.moves) {
          EXPECT_LE(local + item.radius, 12.5f + 1e-4f);
        }
        nearRidge = nearRidge || local + item.radius > 12.5f + 1e-3f;
      }
    }
    // Where nothing moves, some item has to reach over the ridge. This shows that the map does put
    // items there, so their absence in the other cases means something.
    EXPECT_EQ(nearRidge, !c.moves);
  }
}

TEST_F(ClutterGenerateTest, TintIsTheSatelliteOverTheReferenceColourClamped) {
  // Satellite (128, 0, 64, 255) / 255.
  const float r = 128.0f / 255.0f, b = 64.0f / 255.0f;
  struct Case {
    const char *what;
    bool surfaceColor;
    Color reference;
    Color tint;
    bool modelLevels = true;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The surface colour bounds the quotient to 0.5 .. 2: green is 0 / 0.25 = 0 and becomes 0.5.
  // With the model colour red is 0.502 / 0.1 = 5.02 and becomes 3. Alpha is not bounded, so 1 / 0
  // stays infinite.
  const Case cases[] = {
      {"surface colour", true, Color(0.5f, 0.25f, 0.25f, 0.5f), Color(r / 0.5f, 0.5f, b / 0.25f, 2.0f)},
      {"over zero: the upper bound, 0 / 0 neutral", true, Color(0, 0, 0, 1), Color(2.0f, 1.0f, 2.0f, 1.0f)},
      {"model colour clamps to 0.33 .. 3", false, Color(0.1f, 1.0f, 0, 0), Color(3.0f, 0.33f, 3.0f, inf)},
      {"a model without levels: white", false, Color(0.1f, 1.0f, 0, 0), Color(1, 1, 1, 1), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Grow("tuft", 0xFF800040u);
    // The reference is taken after Grow, which reads the type table anew for each case.
    ClutterInfo &tuft = types()[0];
    tuft._hasSurfaceColor = c.surfaceColor;
    tuft._surfaceColor = c.reference;
    if (!c.modelLevels) {
      // The same extent, no level to take a colour from.
      Ref<LODShapeWithShadow> bare = new LODShapeWithShadow();
      bare->_minMax[0] = tuft._shape->_minMax[0];
      bare->_minMax[1] = tuft._shape->_minMax[1];
      ASSERT_EQ(bare->NLevels(), 0);
      tuft._shape = bare;
    } else if (!c.surfaceColor) {
      Shape *level = tuft._shape->LevelShape(0);
      ASSERT_NE(level, nullptr);
      // Packing rounds the reference to 8 bits a channel. The expected values do not notice it,
      // since the colour quotients lie far outside the bounds.
      level->SetColors(PackedColor(c.reference), PackedColor(c.reference));
    }
    cache().Clear();
    cache().Update(land(), 0, 0, 0, 0, 1000);
    const std::vector<const ClutterInstance *> items = GridInstances();
    ASSERT_FALSE(items.empty());
    // Satellite and reference are one colour each, so the first item can speak for the rest.
    const Color &tint = items.front()->tint;
    EXPECT_FLOAT_EQ(tint.r, c.tint.r);
    EXPECT_FLOAT_EQ(tint.g, c.tint.g);
    EXPECT_FLOAT_EQ(tint.b, c.tint.b);
    EXPECT_EQ(tint.a, c.tint.a) << "the plain quotient";
    land().ResetClutterBindings();
    clutterConfig.Clear();
  }
}

TEST_F(ClutterGenerateTest, EvictedCellsComeBackTheSame) {
  Grow("tuft");
  types()[0]._scaleMax = 2;
  // Heights from 0 to 4 m in an uneven pattern give the cells different slopes, so positions,
  // normals and orientations have something to differ in.
  for (int z = 0; z <= 16; ++z)
    for (int x = 0; x <= 16; ++x) land().SetHeight(x, z, float((x * 7 + z * 3) % 5));
  cache().Update(land(), 1, 2, 1, 2, 1000);
  std::vector<ClutterInstance> before;
  // Copies, because the update below frees the cells the pointers lead into.
  for (const ClutterInstance *item : GridInstances()) before.push_back(*item);
  ASSERT_FALSE(before.empty());
  // Square (0, 0) lies outside the rectangle from 1 to 2, and distance 0 keeps no cell out of
  // view.
  cache().Update(land(), 0, 0, 0, 0, 0); // everything evicted
  // With the position maps freed too, the second pass has to make both the maps and the items
  // again.
  land().GetClutterPosMapCache()->FreeAll();
  cache().Update(land(), 1, 2, 1, 2, 1000);
  const std::vector<const ClutterInstance *> after = GridInstances();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i]->position, before[i].position);
    EXPECT_EQ(after[i]->orientation, before[i].orientation);
    EXPECT_EQ(after[i]->normal, before[i].normal);
    // A comparison by bytes demands the same bits and not merely equal values.
    EXPECT_EQ(std::memcmp(&after[i]->tint, &before[i].tint, sizeof(Color)), 0);
    EXPECT_EQ(std::memcmp(after[i]->random, before[i].random, 4), 0);
  }
}

TEST_F(ClutterGenerateTest, RoadsWhoseSurfaceGrowsNoClutterKeepItOff) {
  TexMaterial *field = Grow("tuft");
  // Two flat roads of half side 6 m in square 0: one over a surface with
  // terrain clutter factor 0, one with factor 1.
  struct Road {
    const char *surface, *file;
    float factor;
    Vector3P centre;
  };
  // The roads cover x from 14 to 26 m, and z from 14 to 26 m and from 32 to 44 m. They do not
  // overlap and stay inside the square of 50 m.
  const Road roads[] = {{"bareroad", "data\\bare.qzmat", 0, Vector3P(20, 0, 20)},
                        {"grassroad", "data\\grass.qzmat", 1, Vector3P(20, 0, 38)}};
  int next = 0;
  for (const Road &road : roads) {
    Ref<SurfaceInfo> surface = new SurfaceInfo();
    surface->_name = road.surface;
    surface->_terrainClutterFactor = road.factor;
    // The surface goes into the bank before the material is read, since the material file refers
    // to it by name.
    bank().AddSurface(surface);
    scope.Write(road.file, std::string("surfaceInfo=\"") + road.surface + "\";\n");
    Ref<TexMaterial> material = GTexMaterialBank().New(road.file);
    Ref<Object> object = new objlisttest::TestObject(
        roadtest::RoadwayModel({roadtest::Square(6, 0, nullptr, material)}, 9, true), ObjectId::Static(0, 0, next++));
    object->SetPosition(road.centre);
    land().AddObjectToSquare(object, 0, 0);
  }
  cache().Update(land(), 0, 0, 0, 0, 1000);
  auto inside = [](float x, float z, const Vector3P &centre, float half) {
    return std::fabs(x - centre.X()) < half && std::fabs(z - centre.Z()) < half;
  };
  int placedOnGrassRoad = 0;
  for (const ClutterInstance *item : GridInstances()) {
    // A millimetre less than the half side leaves out items on the very edge of the road.
    EXPECT_FALSE(inside(item->position.X(), item->position.Z(), roads[0].centre, 5.999f));
    placedOnGrassRoad += inside(item->position.X(), item->position.Z(), roads[1].centre, 5.999f);
  }
  const GroundClutterPosMap *map = MapOf(field, 0);
  // The map is counted apart from the roads to learn how many items would lie on them. Without the
  // count for the bare road, finding none there could mean that none was due.
  int mapOnBareRoad = 0, mapOnGrassRoad = 0;
  for (int b = 0; b < 50; ++b)
    for (int a = 0; a < 50; ++a) {
      const float x = float(a) + map->GetOffset(a, b).x, z = float(b) + map->GetOffset(a, b).z;
      mapOnBareRoad += inside(x, z, roads[0].centre, 5.999f);
      mapOnGrassRoad += inside(x, z, roads[1].centre, 5.999f);
    }
  EXPECT_GT(mapOnBareRoad, 0);
  EXPECT_EQ(placedOnGrassRoad, mapOnGrassRoad) << "a road whose surface grows clutter keeps it";
}

// ---- bounds ----

TEST_F(ClutterGenerateTest, BoundsCoverTheDrawnTypesGrownByTheirModelRadius) {
  ReadClutterTypes();
  const ClutterInfo &tuft = types()[0], &bare = types()[2];
  // The two types differ in having an object, and this decides whether a type counts for the
  // bounds.
  ASSERT_TRUE(tuft._object);
  ASSERT_FALSE(bare._object);
  GroundClutterCacheItem cell(0, 0);
  cell.UpdateBounds();
  EXPECT_EQ(cell._bMin, VZero);
  EXPECT_EQ(cell._bMax, VZero);

  ClutterInstance a, b, far;
  a.position = Vector3P(1, 2, 3);
  b.position = Vector3P(5, -1, 4);
  // An item of the type without an object, put far away: if it counted, the upper bound would go
  // beyond 100.
  far.position = Vector3P(100, 100, 100);
  cell.InstancesOf(&tuft).Add(a);
  cell.InstancesOf(&bare).Add(far);
  cell.InstancesOf(&tuft).Add(b);
  cell.UpdateBounds();
  const float grow = 1.3f * tuft._shape->_boundingSphere;
  ASSERT_GT(grow, 0);
  // The items at (1, 2, 3) and (5, -1, 4) span (1, -1, 3) to (5, 2, 4), taken axis by axis, before
  // the margin is added on each side.
  EXPECT_EQ(cell._bMin, Vector3P(1 - grow, -1 - grow, 3 - grow));
  EXPECT_EQ(cell._bMax, Vector3P(5 + grow, 2 + grow, 4 + grow));
  EXPECT_EQ(cell._bCenter, (cell._bMin + cell._bMax) * 0.5f);
  EXPECT_NEAR(cell._bRadius, (cell._bMax - cell._bMin).Size() * 0.5f, 1e-3f);
}

} // namespace clutter_generate_test

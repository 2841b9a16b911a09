// The layer-mask cache and its items, the primary layer map, the clutter
// position maps of terrain materials with their cache and coverage texture,
// and the landscape's binding and unbinding of surface clutter rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Clutter/clutterPosMaps.hpp"
#include "lib/Clutter/clutterTypes.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Clutter/clutterFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using cluttertest::LayerTextureName;
using cluttertest::PixelTexture;

class ClutterMapsTest : public cluttertest::ClutterFieldTest {};

// ---- the layer-mask cache ----

TEST_F(ClutterMapsTest, MaskPixelsGiveTheirLayerThroughTheMaterial) {
  TexMaterial *field = Field(6);
  // One bit for each of the six layers, 0 to 5.
  ASSERT_EQ(field->GetTerrainLayerMask(), 0x3Fu);
  struct Case {
    uint32_t argb;
    int layer;
  };
  // With blue set, alpha picks among the upper layers: opaque gives 3, half 4 and none 5.
  const Case cases[] = {
      {0xFF0000FF, 3}, // opaque, blue: layer 3 alone
      {0xFF000000, 0}, // nothing painted: the base layer
      {0xFFFF0000, 1}, // red
      {0x000000FF, 5}, // no alpha, blue: the top layer
      {0x800000FF, 4}, // half alpha, blue
  };
  LayerMaskCache &cache = *land().GetLayerMaskCache();
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.argb);
    // The material stays the same and the cache is not freed between the cases, so Get has to
    // notice the new mask texture and not answer with the item of the old one.
    field->SetStageTexture(TerrainMaskStage, PixelTexture::Plain(c.argb));
    bool ready = false;
    LayerMaskCacheItem *item = cache.Get(field, false, ready);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(ready);
    EXPECT_EQ(item->GetLayer(*field, 0.5f, 0.5f), c.layer);
  }
  // A four-layer material (stage count 10) whose mask points at layer 5
  // answers one past its last layer.
  bool ready = false;
  field->SetStageTexture(TerrainMaskStage, PixelTexture::Plain(0x000000FF));
  // The layer mask 0x3F has the bit of layer 5, but a stage count of 10 allows for layers 0 to 3
  // only, so the answer is 4.
  EXPECT_EQ(cache.Get(field, false, ready)->LayerAt(0x3F, 10, "field", 0.5f, 0.5f), 4);
  EXPECT_EQ(lines.Count("log: Accessing pass 5 (5) which does not exist in field"), 1);
}

TEST_F(ClutterMapsTest, GetAnswersReadinessAndEvictsTheLeastRecentlyUsed) {
  LayerMaskCache &cache = *land().GetLayerMaskCache();
  bool ready = false;

  Ref<TexMaterial> plain = new TexMaterial();
  plain->SetStageTexture(TerrainMaskStage, PixelTexture::Plain(0xFF0000FF));
  // Null has two meanings, told apart by the ready flag: with true there is nothing to wait for,
  // with false the caller can ask again later.
  EXPECT_EQ(cache.Get(plain, true, ready), nullptr);
  EXPECT_TRUE(ready) << "a material without the terrain vertex shader needs no mask";

  Ref<TexMaterial> waiting = new TexMaterial();
  waiting->SetShaders(PSTerrainX, VSTerrain);
  waiting->SetStageTexture(TerrainMaskStage, PixelTexture::Plain(0xFF0000FF, false));
  EXPECT_EQ(cache.Get(waiting, false, ready), nullptr);
  EXPECT_FALSE(ready) << "a mask not loaded yet, asked without force";
  EXPECT_NE(cache.Get(waiting, true, ready), nullptr);
  EXPECT_TRUE(ready);

  // Eleven masks; the first is used again before the eleventh arrives, so
  // the second is the least recently used.
  std::vector<Ref<TexMaterial>> materials;
  // Holding references keeps an evicted item alive, so its address cannot be given to a new one.
  // The comparisons of pointers below depend on that.
  std::vector<Ref<LayerMaskCacheItem>> items;
  cache.FreeAll();
  for (int i = 0; i < 11; ++i) {
    Ref<TexMaterial> material = new TexMaterial();
    material->SetShaders(PSTerrainX, VSTerrain);
    material->SetStageTexture(TerrainMaskStage, PixelTexture::Plain(0xFF000000u + uint32_t(i)));
    materials.push_back(material);
    if (i == 10) {
      // This use makes item 0 recent again just before the eleventh arrives and leaves item 1 as
      // the oldest.
      EXPECT_EQ(cache.Get(materials[0], false, ready), items[0].GetRef());
    }
    items.push_back(cache.Get(material, false, ready));
    EXPECT_EQ(cache.Count(), std::min(i + 1, LayerMaskCache::MaxItems));
  }
  EXPECT_EQ(cache.Get(materials[0], false, ready), items[0].GetRef());
  EXPECT_EQ(cache.Get(materials[2], false, ready), items[2].GetRef());
  // The evicted material is asked for last, because this Get makes a new item and pushes another
  // one out of the full cache.
  EXPECT_NE(cache.Get(materials[1], false, ready), items[1].GetRef()) << "the second was evicted";
}

TEST_F(ClutterMapsTest, DataThatCannotBeCopiedAnswersMinusOne) {
  Ref<TexMaterial> material = new TexMaterial();
  material->SetShaders(PSTerrainX, VSTerrain);
  material->SetStageTexture(TerrainSatelliteStage, PixelTexture::Plain(0xFF336699, true, false));
  material->SetStageTexture(TerrainMaskStage, PixelTexture::Plain(0xFF0000FF));
  bool ready = false;
  LayerMaskCacheItem *item = land().GetLayerMaskCache()->Get(material, false, ready);
  ASSERT_NE(item, nullptr);
  // The failed copy shows as opaque white, which is -1 in 32 bits. The mask is not affected by it:
  // the layer below is still a real one.
  EXPECT_EQ(item->GetSatColor(0.5f, 0.5f), 0xFFFFFFFFu) << "the satellite copy failed";
  EXPECT_EQ(item->GetLayer(*material, 0.5f, 0.5f), 0);

  material->SetStageTexture(TerrainSatelliteStage, PixelTexture::Plain(0xFF336699));
  material->SetStageTexture(TerrainMaskStage, PixelTexture::Plain(0xFF0000FF, true, false));
  item = land().GetLayerMaskCache()->Get(material, false, ready);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetSatColor(0.5f, 0.5f), 0xFF336699u);
  EXPECT_FALSE(item->IsLoaded());
  EXPECT_EQ(item->GetLayer(*material, 0.5f, 0.5f), -1) << "the mask copy failed";

  // A compressed level smaller than one block has no whole block to read.
  auto *tiny = new PixelTexture(2, 2, {0, 0, 0, 0});
  tiny->format = PacDXT1;
  material->SetStageTexture(TerrainMaskStage, Ref<Texture>(tiny));
  item = land().GetLayerMaskCache()->Get(material, false, ready);
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->IsLoaded());
  // DXT1 stores blocks of 4 x 4 texels, so a level of 2 x 2 is turned down before a copy is even
  // tried.
  EXPECT_EQ(tiny->copyCalls, 0);
}

// ---- the primary layer map ----

TEST_F(ClutterMapsTest, PrimaryLayersFollowTheMaskOverEveryCell) {
  // 2 x 2 squares of 64 m over 8 x 8 cells: the generator spans the mask
  // once over the 128 m. The mask's left half is red (layer 1), its right
  // half blue (layer 3).
  ASSERT_TRUE(land().SetDimensions(2, 2, 8, 8, 64));
  // Its time is a developer line: the debugger output, past the frame.
  testsupport::DebugCapture debug;
  TexMaterial *field = Field(4);
  std::vector<uint32_t> pixels(64);
  // 128 m over 8 cells makes 16 m a cell, so one mask texel falls on each cell and the change from
  // red to blue lies exactly between cells 3 and 4.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pixels[size_t(y) * 8 + x] = x < 4 ? 0xFFFF0000u : 0xFF0000FFu;
  field->SetStageTexture(TerrainMaskStage, Ref<Texture>(new PixelTexture(8, 8, pixels)));

  land().InitPrimaryLayers(true);
  const AutoArray<uint8_t> &map = LandscapeTestAccess::PrimaryLayers(land());
  ASSERT_EQ(map.Size(), 64);
  for (int z = 0; z < 8; ++z)
    for (int x = 0; x < 8; ++x) {
      // The map stores bytes, and the cast brings back the sign, so that a missing layer kept as
      // 255 would read as -1.
      EXPECT_EQ(int8_t(map[z * 8 + x]), x < 4 ? 1 : 3) << x << "," << z;
      EXPECT_EQ(land().GetPrimaryLayer(x, z), x < 4 ? 1 : 3);
    }
  EXPECT_TRUE(debug.Has("Init primary texture mapping (worlds\\plain): "));
  // Cell (6, 2) lies in the blue half, so its texture is that of layer 3.
  EXPECT_EQ(land().PrimaryTexture(6, 2), GlobLoadTexture(LayerTextureName(3).c_str()).GetRef());

  // Switched off, the map is filled with 0, the base layer, and not with the -1 of a missing one.
  // The reference taken above sees the new contents.
  land().InitPrimaryLayers(false);
  for (uint8_t entry : map) EXPECT_EQ(entry, 0);
}

TEST_F(ClutterMapsTest, CellsWithoutAUsableMaskHaveNoPrimaryLayer) {
  ASSERT_TRUE(land().SetDimensions(2, 2, 8, 8, 64));
  struct Case {
    const char *what;
    bool worldPos;
    Ref<Texture> mask;
  };
  const Case cases[] = {
      {"usable", true, PixelTexture::Plain(0xFF0000FF)},
      {"no world-position generator", false, PixelTexture::Plain(0xFF0000FF)},
      {"no mask", true, Ref<Texture>()},
      {"mask that cannot be copied", true, PixelTexture::Plain(0xFF0000FF, true, false)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    land().GetLayerMaskCache()->FreeAll();
    TexMaterial *field = Field(4, {}, c.worldPos);
    field->SetStageTexture(TerrainMaskStage, c.mask);
    land().InitPrimaryLayers(true);
    // The first case is recognised by its address, which works because the loop variable is a
    // reference into the table and not a copy.
    const int expected = &c == &cases[0] ? 3 : -1;
    EXPECT_EQ(land().GetPrimaryLayer(5, 5), expected);
    EXPECT_EQ(int8_t(LandscapeTestAccess::PrimaryLayers(land())[5 * 8 + 5]), expected);
  }
}

// ---- position maps ----

TEST_F(ClutterMapsTest, EachLayerGetsAMapOfItsClutterRows) {
  ReadClutterTypes();
  // A square of 50 m holds 50 / 1.1 = 45.45 clutter cells, cut down to 45.
  LandscapeTestAccess::SetClutterGrid(land(), 1.1f);
  // Layers 0 and 2 name the same types in the same order; layer 1 an
  // unknown type and one without a model; layer 3 only a low one; layer 4
  // none at all.
  SurfaceInfo *first = Surface({{0.3f, "tuft"}, {0.6f, "moss"}});
  SurfaceInfo *unknown = Surface({{0.5f, "pebble"}, {1.0f, "bare"}});
  SurfaceInfo *second = Surface({{0.3f, "tuft"}, {0.6f, "moss"}});
  SurfaceInfo *low = Surface({{0.5f, "moss"}});
  SurfaceInfo *none = Surface({});
  TexMaterial *field = Field(5, {first, unknown, second, low, none});
  land().InitClutterMaps();

  EXPECT_EQ(first->_clutter[0].index, 0);
  EXPECT_EQ(first->_clutter[1].index, 1);
  EXPECT_EQ(unknown->_clutter[0].index, -1) << "a name not in the table stays unbound";
  // The type is bound although it has no model. The missing model counts later, when it is decided
  // whether the layer gets a map.
  EXPECT_EQ(unknown->_clutter[1].index, 2);
  GroundClutterPosMapWithTex *a = MapOf(field, 0), *b = MapOf(field, 2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(MapOf(field, 1), nullptr) << "no named type has a model";
  EXPECT_EQ(MapOf(field, 4), nullptr);
  EXPECT_EQ(MapOf(field, 5), nullptr);
  EXPECT_EQ(a->Width(), 45);
  EXPECT_EQ(a->Height(), 45);
  // The seed comes from the type indices of the rows, so layers with equal rows have equal seeds
  // and, as checked below, equal cells.
  EXPECT_EQ(a->Seed(), 1) << "0 * 33 + 0, then * 33 + 1";
  EXPECT_EQ(b->Seed(), a->Seed());
  // The cells are filled in by MakeReady, so it has to run before GetType is asked.
  a->MakeReady();
  b->MakeReady();
  for (int z = 0; z < 45; ++z)
    for (int x = 0; x < 45; ++x) ASSERT_EQ(a->GetType(x, z), b->GetType(x, z));

  // Tall clutter has a coverage texture of 3 texels per cell in powers of
  // two; low clutter has none.
  Texture *coverage = land().GetClutterCoverageTexture(field, 0);
  ASSERT_NE(coverage, nullptr);
  // 45 * 3 = 135 texels, raised to the next power of two, 256. Halving that down to 2 gives the
  // eight levels.
  EXPECT_EQ(coverage->Width(0), 256);
  EXPECT_EQ(coverage->Height(0), 256);
  EXPECT_EQ(static_cast<TextureDummy *>(coverage)->UsableLevels(), 8);
  ASSERT_NE(MapOf(field, 3), nullptr);
  EXPECT_EQ(land().GetClutterCoverageTexture(field, 3), nullptr);

  // Unbinding drops the maps and every binding.
  land().ResetClutterBindings();
  // The maps hang on the material's custom data, so pointers such as a and b must not be used from
  // here on.
  EXPECT_EQ(field->GetCustomData(), nullptr);
  EXPECT_EQ(first->_clutter[0].index, -1);
  EXPECT_EQ(unknown->_clutter[1].index, -1);
}

TEST_F(ClutterMapsTest, FreedMapsRegenerateTheSameCells) {
  ReadClutterTypes();
  TexMaterial *field = Field(1, {Surface({{0.4f, "tuft"}, {0.9f, "moss"}})});
  land().InitClutterMaps();
  GroundClutterPosMapWithTex *map = MapOf(field, 0);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Width(), 50);
  map->MakeReady();
  // This books the map with the cache, which then counts its memory and can free it: 50 * 50 cells
  // of 9 bytes and 4 more make 22504.
  land().UseClutterPosMap(map);
  PosMapCache &cache = *land().GetClutterPosMapCache();
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.MemoryControlled(), uint32_t(50 * 50 * 9 + 4));
  std::vector<int> types;
  // Types and offsets are copied out, since the map's own data is about to be freed.
  std::vector<float> offsets;
  for (int z = 0; z < 50; ++z)
    for (int x = 0; x < 50; ++x) types.push_back(map->GetType(x, z)), offsets.push_back(map->GetOffset(x, z).x);

  EXPECT_EQ(cache.FreeAll(), uint32_t(50 * 50 * 9 + 4));
  // Freeing takes the generated cells but leaves the map object, so the pointer stays good and
  // MakeReady can fill it again.
  EXPECT_FALSE(map->IsGenerated());
  EXPECT_EQ(cache.Count(), 0);
  map->MakeReady();
  for (int z = 0, i = 0; z < 50; ++z)
    for (int x = 0; x < 50; ++x, ++i) {
      ASSERT_EQ(map->GetType(x, z), types[size_t(i)]);
      ASSERT_EQ(map->GetOffset(x, z).x, offsets[size_t(i)]);
    }
  // A booked map that goes away leaves the cache.
  land().UseClutterPosMap(map);
  EXPECT_EQ(cache.Count(), 1);
  // Dropping the custom data destroys the map, and map dangles afterwards. It has to sign off from
  // the cache, or the cache would be left with a dead entry.
  field->SetCustomData(nullptr);
  EXPECT_EQ(cache.Count(), 0);
}

TEST_F(ClutterMapsTest, CoverageTexelsFadeOverOneCellAcrossTheMapEdges) {
  ReadClutterTypes();
  // One cell holding a tuft everywhere: the texture is 4 x 4 with 2 levels,
  // and every texel measures to the one item, across the edges where that
  // is shorter.
  AutoArray<SurfaceClutter> rows;
  SurfaceClutter row;
  row.probability = 1;
  row.name = RStringB("tuft");
  // The index is set by hand because no InitClutterMaps runs here to bind the name.
  row.index = 0;
  rows.Add(row);
  GroundClutterPosMap map(1, 1, 7, rows);
  GroundClutterTextureSource source(&map, &land());
  PacLevelMem levels[8];
  ASSERT_TRUE(source.Init(levels, 8));
  EXPECT_EQ(source.GetMipmapCount(), 2);
  ASSERT_EQ(levels[0]._w, 4);
  std::vector<uint32_t> texels(16);
  // The pitch is in bytes: 4 texels of 4 bytes.
  levels[0]._pitch = 16;
  ASSERT_TRUE(source.GetMipmapData(texels.data(), levels[0], 0));
  EXPECT_EQ(land().GetClutterPosMapCache()->Count(), 1) << "drawing books the map";
  // The offset is read after the drawing, which has generated the map.
  const GroundClutterPosMap::Offset item = map.GetOffset(0, 0);
  int wrapped = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const float px = (float(c) + 0.5f) / 4, pz = (float(r) + 0.5f) / 4;
      const float directX = std::fabs(px - item.x), directZ = std::fabs(pz - item.z);
      // The map repeats, so the shorter way may lead across an edge. A texel at 0.125 and an item
      // at 0.9 are 0.775 apart directly but 0.225 across the edge.
      const float dx = std::min(directX, 1 - directX), dz = std::min(directZ, 1 - directZ);
      wrapped += dx < directX || dz < directZ;
      // The factor is 4 * 255, so coverage is full up to a distance of 0.75 cells and reaches 0 at
      // 1. At 0.9 it would be 102.
      const float a = std::clamp((1 - std::sqrt(dx * dx + dz * dz)) * 1020.0f, 0.0f, 255.0f);
      const uint32_t value = uint32_t(std::lround(a));
      EXPECT_NEAR(double(texels[size_t(r) * 4 + c] & 0xFF), double(value), 1.0) << c << "," << r;
      // Multiplying by 0x01010101 repeats the low byte in the four channels: 0x66 becomes
      // 0x66666666.
      EXPECT_EQ(texels[size_t(r) * 4 + c], (texels[size_t(r) * 4 + c] & 0xFF) * 0x01010101u);
    }
  EXPECT_GT(wrapped, 0) << "some texels are nearer across an edge";

  // A map whose cells are all low clutter draws nothing.
  rows[0].index = 1;
  GroundClutterPosMap lowMap(1, 1, 7, rows);
  GroundClutterTextureSource lowSource(&lowMap, &land());
  // The buffer still holds the picture of the tall clutter, so the zeros have to be written by
  // this call. The level and its pitch can be reused, as both maps have one cell.
  ASSERT_TRUE(lowSource.GetMipmapData(texels.data(), levels[0], 0));
  for (uint32_t texel : texels) EXPECT_EQ(texel, 0u);
}

TEST_F(ClutterMapsTest, UnusableClutterGridsMakeNoMapsAndTheWorldStillLoads) {
  struct Case {
    const char *config;
    float grid;
  };
  // A grid of 0.01 m would need 5000 cells along a square of 50 m, so it is as unusable as zero or
  // a negative one.
  const Case cases[] = {
      {"0", 0.0f},
      {"-1", -1.0f},
      {"0.01", 0.01f},
      {"1", std::numeric_limits<float>::quiet_NaN()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.config);
    ASSERT_TRUE(worldtest::SetWorldConfig({{"DefaultWorld", {{"clutterGrid", c.config}}}}));
    land().InitWorld(*(Pars() >> "CfgWorlds" >> "DefaultWorld"));
    // InitWorld takes the grid from the config, so NaN is put in afterwards, or it would be
    // overwritten.
    if (std::isnan(c.grid)) LandscapeTestAccess::SetClutterGrid(land(), c.grid);
    ReadClutterTypes();
    TexMaterial *field = Field(2, {Surface({{0.5f, "tuft"}}), Surface({{0.5f, "moss"}})});
    land().InitTerrainDerived();
    land().InitPrimaryLayers(true);
    // The material is still bound and the type table is complete; what is missing is the map of
    // each layer.
    ASSERT_NE(field->GetCustomData(), nullptr);
    EXPECT_EQ(MapOf(field, 0), nullptr);
    EXPECT_EQ(MapOf(field, 1), nullptr);
    EXPECT_EQ(land().GetClutterTypes().Size(), 3);
    land().ResetClutterBindings();
    clutterConfig.Clear();
  }
}

} // namespace

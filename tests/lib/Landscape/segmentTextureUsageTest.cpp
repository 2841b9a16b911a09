// Texture usage of land segments: densities by coordinate source, the
// nearest square per texture, which textures are asked and how, the choice
// between whole-mesh and per-square preparation, reads at the map's edge,
// and the texture that no longer fits a usage's byte indices.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "lib/World/world.hpp"
#include "tests/lib/Landscape/segmentFixtures.hpp"

namespace {

using segmenttest::SegmentGenerator;
using segmenttest::SegmentMaterial;
using segmenttest::SegmentTexture;
using segmenttest::SegmentWorld;

// The camera's projected-area factor of the scene double.
float UsageAreaFactor(const SceneDouble &scene) { return scene.factorX * scene.factorY * scene.area; }

TEST(SegmentTextureUsageTest, DensitiesFollowTheCoordinateSource) {
  struct Case {
    const char *name;
    TexGenInfo generator;
    float density;
    bool reported;
  };
  const std::vector<Case> cases = {
      {"no source", SegmentGenerator(UVNone), 3.4028235e38f, false},
      {"first set, det 4", SegmentGenerator(UVTex, 2.0f), 2500.0f / 4.0f, false},
      {"second set, det 0.25", SegmentGenerator(UVTex1, 0.5f), 2500.0f / 0.25f, false},
      {"world position, det 8", SegmentGenerator(UVWorldPos, 2.0f), 0.25f, false},
      {"model position, det 1", SegmentGenerator(UVPos, 1.0f), 1.0f, false},
      {"normal", SegmentGenerator(UVNorm, 1.0f), 0.0f, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SegmentWorld world;
    world.Make(8, 8, 50.0f, [](int, int) { return 0.0f; });
    Texture *texture = world.Texture("data\\t.paa");
    world.PaintAll(SegmentMaterial({texture}, {c.generator}));
    LandSegment segment(SegmentRect{0, 0, 2, 2}, 50.0f);
    TextureUsage usage;
    usage.Reset(segment.GetRect());
    segment.CollectTextureUsage(usage, world.land());
    ASSERT_EQ(usage.NEntries(), 1);
    EXPECT_FLOAT_EQ(usage.GetEntry(0).density, c.density);
    for (int z = 0; z < 2; ++z)
      for (int x = 0; x < 2; ++x) {
        ASSERT_EQ(usage.Cell(x, z).Size(), 1);
        EXPECT_EQ(usage.Cell(x, z)[0], 0);
      }
    EXPECT_EQ(world.lines.Count("error: lib/landscape(4262) : UVSource not implemented"), c.reported ? 4 : 0);
  }
}

TEST(SegmentTextureUsageTest, AddKeepsTheLargerDensityAndCellsGrowPastTheirInlineRoom) {
  SegmentWorld world;
  Texture *a = world.Texture("data\\a.paa");
  Texture *b = world.Texture("data\\b.paa");
  TextureUsage usage;
  usage.Reset(SegmentRect{0, 0, 2, 1});
  EXPECT_EQ(usage.Add(a, 5.0f), 0);
  EXPECT_EQ(usage.Add(b, 1.0f), 1);
  EXPECT_EQ(usage.Add(a, 3.0f), 0);
  EXPECT_EQ(usage.Add(a, 9.0f), 0);
  EXPECT_FLOAT_EQ(usage.GetEntry(0).density, 9.0f);
  for (int i = 0; i < 40; ++i) usage.AddToCell(1, 0, i % 2);
  usage.TrimCell(1, 0);
  ASSERT_EQ(usage.Cell(1, 0).Size(), 40);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(usage.Cell(1, 0)[i], i % 2) << i;
  EXPECT_EQ(usage.Cell(0, 0).Size(), 0);
}

TEST(SegmentTextureUsageTest, SquareWithoutMaterialIsReportedWhileABaseMaterialExists) {
  SegmentWorld world;
  world.Make(8, 8, 50.0f, [](int, int) { return 0.0f; });
  world.PaintAll(SegmentMaterial({world.Texture("data\\t.paa")}));
  world.Paint(3, 2, nullptr);
  LandSegment segment(SegmentRect{2, 2, 4, 4}, 50.0f);
  TextureUsage usage;
  usage.Reset(segment.GetRect());
  segment.CollectTextureUsage(usage, world.land());
  EXPECT_FALSE(world.lines.Has("Strange"));
  LandscapeTestAccess::SetBaseTerrainMaterial(world.land(), SegmentMaterial({world.Texture("data\\o.paa")}));
  usage.Reset(segment.GetRect());
  segment.CollectTextureUsage(usage, world.land());
  EXPECT_EQ(world.lines.Count("report: Strange - no material used on terrain 3,2?"), 1);
  EXPECT_EQ(usage.Cell(1, 0).Size(), 0);
  EXPECT_EQ(usage.Cell(0, 0).Size(), 1);
}

TEST(SegmentTextureUsageTest, EachTextureIsAskedOnceAtItsNearestSquare) {
  SegmentWorld world;
  world.Make(8, 8, 50.0f, [](int, int) { return 0.0f; });
  SegmentTexture *shared = world.Texture("data\\shared.paa");
  SegmentTexture *far = world.Texture("data\\far.paa");
  SegmentTexture *refusing = world.Texture("data\\refusing.paa", false);
  world.PaintAll(SegmentMaterial({shared, far}));
  world.Paint(0, 0, SegmentMaterial({shared, refusing}));
  LandSegment segment(SegmentRect{0, 0, 4, 1}, 50.0f);
  TextureUsage usage;
  usage.Reset(segment.GetRect());
  segment.CollectTextureUsage(usage, world.land());
  ASSERT_EQ(usage.NEntries(), 3);

  // The camera 100 m above square (0, 0)'s centre; square x lies
  // sqrt((50 x)² + 100²) - 35.36 m away.
  const Vector3P camera(25, 100, 25);
  auto distance2 = [](int x) {
    const float d = std::sqrt(float(50 * x) * float(50 * x) + 100.0f * 100.0f) - 50.0f * 0.70710677f;
    return d * d;
  };
  const float factor = UsageAreaFactor(world.scene);
  world.land().RequestUsedTextures(usage, segment.GetRect(), camera, 0.0f);
  EXPECT_FLOAT_EQ(shared->NeededMeasure(), 2500.0f * factor * distance2(0));
  EXPECT_FLOAT_EQ(far->NeededMeasure(), 2500.0f * factor * distance2(1));
  EXPECT_FLOAT_EQ(refusing->NeededMeasure(), 1.0f);

  // A minimum distance beyond the nearest square is kept.
  world.land().RequestUsedTextures(usage, segment.GetRect(), camera, 200.0f);
  EXPECT_FLOAT_EQ(shared->NeededMeasure(), 2500.0f * factor * 200.0f * 200.0f);
}

// The usage's reads at the edge of the terrain: the centre vertex of an edge
// square, and of the last row and column when squares have no subdivision,
// lies outside the height array and is read clamped.
TEST(SegmentTextureUsageTest, CentreVerticesOutsideTheGridAreReadClamped) {
  struct Case {
    const char *name;
    SegmentRect rect;
    int squareX, squareZ;
    int clampedX, clampedZ;
  };
  const std::vector<Case> cases = {
      {"last row and column", {2, 2, 4, 4}, 3, 3, 3, 3},
      {"beyond the map", {-2, -2, 0, 0}, -1, -2, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SegmentWorld world;
    world.Make(4, 4, 50.0f, [](int x, int z) { return float(10 * x + 100 * z); });
    SegmentTexture *texture = world.Texture("data\\t.paa");
    TextureUsage usage;
    usage.Reset(c.rect);
    usage.AddToCell(c.squareX - c.rect.xBeg, c.squareZ - c.rect.zBeg, usage.Add(texture, 1.0f));
    const Vector3P camera((float(c.squareX) + 0.5f) * 50.0f, 1000.0f, (float(c.squareZ) + 0.5f) * 50.0f);
    world.land().RequestUsedTextures(usage, c.rect, camera, 0.0f);
    const float d = 1000.0f - float(10 * c.clampedX + 100 * c.clampedZ) - 50.0f * 0.70710677f;
    EXPECT_FLOAT_EQ(texture->NeededMeasure(), UsageAreaFactor(world.scene) * d * d);
  }
}

TEST(SegmentTextureUsageTest, FarSegmentsAndOneSectionMeshesArePreparedWhole) {
  SegmentWorld world;
  world.Make(16, 16, 50.0f, [](int, int) { return 10.0f; }, 12);
  SegmentTexture *refusing = world.Texture("data\\refusing.paa", false);
  world.PaintAll(SegmentMaterial({refusing}));
  world.Paint(1, 1, SegmentMaterial({world.Texture("data\\other.paa")}));
  Ref<LandSegment> segment = world.land().BuildSegment(SegmentRect{0, 0, 12, 12}, nullptr, 0);
  const Vector3P camera(0, 0, -1000);

  // 12 squares of 50 m: far from (d + 848.5) x 0.7 <= d, about 1980 m on.
  world.land().PrepareGroundTextures(*segment, 0, 1900.0f, camera);
  EXPECT_FLOAT_EQ(refusing->NeededMeasure(), 1.0f);
  world.land().PrepareGroundTextures(*segment, 0, 2000.0f, camera);
  EXPECT_GT(refusing->NeededMeasure(), 1.0f);

  // A mesh of one section is prepared whole however near it is.
  SegmentTexture *single = world.Texture("data\\single.paa", false);
  world.Paint(5, 14, SegmentMaterial({single}));
  Ref<LandSegment> small = world.land().BuildSegment(SegmentRect{5, 14, 6, 15}, nullptr, 0);
  ASSERT_EQ(small->GetLevel(0).mesh->NSections(), 1);
  world.land().PrepareGroundTextures(*small, 0, 10.0f, camera);
  EXPECT_GT(single->NeededMeasure(), 1.0f);
}

TEST(SegmentTextureUsageTest, OneSectionRoadMeshesArePreparedAtTheSquaredNearLimit) {
  struct Case {
    float distance, nearDistance, sizeFactor;
  };
  // max(distance, near²), squared again.
  const std::vector<Case> cases = {{5.0f, 3.0f, 81.0f}, {10.0f, 3.0f, 100.0f}, {2.0f, 1.0f, 4.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    SegmentWorld world;
    world.Make(8, 8, 50.0f, [](int, int) { return 0.0f; });
    world.scene.nearDistance = c.nearDistance;
    SegmentTexture *texture = world.Texture("data\\road.paa");
    LandSegment segment(SegmentRect{0, 0, 4, 4}, 50.0f);
    Ref<Shape> roads = new Shape;
    SectionProperties properties;
    properties.SetTexture(texture);
    properties.SetAreaOTex(0, 2.0f);
    roads->AddSection(ShapeSection(properties, 0, 0));
    segment.GetLevel(0).roads = roads;
    world.land().PrepareRoadTextures(segment, 0, c.distance, Vector3P(0, 0, 0));
    EXPECT_FLOAT_EQ(texture->NeededMeasure(), 2.0f * c.sizeFactor);
  }
}

// Indices are bytes: a 257th distinct texture is left out of the usage,
// which is then incomplete, and the mesh is prepared whole so that the
// texture is still asked for.
TEST(SegmentTextureUsageTest, TheTextureBeyondTheByteIndicesMakesTheMeshPreparedWhole) {
  SegmentWorld world;
  world.Make(8, 8, 50.0f, [](int, int) { return 0.0f; });
  std::vector<SegmentTexture *> all;
  for (int s = 0; s < 24; ++s) {
    std::vector<Texture *> stages;
    for (int i = 0; i < 15; ++i) {
      std::string name = "data\\t";
      name.append(std::to_string(s * 15 + i)).append(".paa");
      all.push_back(world.Texture(name, false));
      stages.push_back(all.back());
    }
    world.Paint(s % 6, s / 6, SegmentMaterial(stages));
  }
  Ref<LandSegment> segment = world.land().BuildSegment(SegmentRect{0, 0, 6, 4}, nullptr, 0);
  const TextureUsage &usage = segment->GroundUsage();
  EXPECT_EQ(usage.NEntries(), 256);
  EXPECT_FALSE(usage.IsComplete());
  // Square 17 (5, 2) holds textures 255 .. 269: only the first has an index.
  EXPECT_EQ(usage.Cell(4, 2).Size(), 15);
  ASSERT_EQ(usage.Cell(5, 2).Size(), 1);
  EXPECT_EQ(usage.Cell(5, 2)[0], 255);
  EXPECT_EQ(usage.Cell(0, 3).Size(), 0);

  TextureUsage small;
  small.Reset(SegmentRect{0, 0, 1, 1});
  for (int i = 0; i < 256; ++i) EXPECT_EQ(small.Add(all[size_t(i)], 1.0f), i);
  EXPECT_TRUE(small.IsComplete());
  EXPECT_EQ(small.Add(all[256], 1.0f), -1);
  EXPECT_FALSE(small.IsComplete());
  EXPECT_EQ(small.NEntries(), 256);
  small.AddToCell(0, 0, -1);
  EXPECT_EQ(small.Cell(0, 0).Size(), 0);

  // Near, the incomplete usage makes the whole mesh prepared: every texture
  // of the mesh is asked, though none takes per-square requests.
  world.land().PrepareGroundTextures(*segment, 0, 10.0f, Vector3P(0, 0, 0));
  for (int i = 0; i < 24 * 15; ++i) EXPECT_GT(all[size_t(i)]->NeededMeasure(), 1.0f) << i;
}

} // namespace

namespace {

// The preload question of a square: its terrain material's textures at the
// distance, and the sea and shore materials where the terrain dips below
// 0 m.
TEST(SegmentTextureUsageTest, TerrainSquareReadyAsksTheSquaresMaterialAndTheSeaBelowZero) {
  SegmentWorld world;
  // Square (1, 1) dips below 0 at its corner vertex (2, 2).
  world.Make(8, 8, 50.0f, [](int x, int z) { return x == 2 && z == 2 ? -1.0f : 5.0f; });
  SegmentTexture *ground = world.Texture("data\\ground.paa");
  SegmentTexture *sea = world.Texture("data\\sea.paa");
  world.PaintAll(SegmentMaterial({ground}));
  Ref<TexMaterial> shore = SegmentMaterial({sea});
  LandscapeTestAccess::SetShoreMaterials(world.land(), shore, nullptr, nullptr);

  EXPECT_FALSE(world.land().TerrainSquareReady(4, 4, 100.0f));
  EXPECT_GT(ground->NeededMeasure(), 1.0f);
  ground->SetLoadedMeasure(1e30f);
  EXPECT_TRUE(world.land().TerrainSquareReady(4, 4, 100.0f));
  EXPECT_FLOAT_EQ(sea->NeededMeasure(), 1.0f);
  // Below 0 m the shore material must be ready too.
  EXPECT_FALSE(world.land().TerrainSquareReady(1, 1, 100.0f));
  EXPECT_GT(sea->NeededMeasure(), 1.0f);
  sea->SetLoadedMeasure(1e30f);
  EXPECT_TRUE(world.land().TerrainSquareReady(1, 1, 100.0f));
  // A square without material has nothing to wait for.
  world.Paint(6, 6, nullptr);
  EXPECT_TRUE(world.land().TerrainSquareReady(6, 6, 100.0f));
}

} // namespace

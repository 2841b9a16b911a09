// Road meshes of land segments: which road pieces are merged, the messages
// about missing levels and materials, road materials, the mesh's flags and
// buffer, the heights stored per vertex, the road usage, and the node pool's
// freeing order.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lib/Landscape/landscapeGlobals.hpp"
#include "lib/Landscape/roadMeshMerge.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"
#include "tests/lib/Landscape/segmentFixtures.hpp"

namespace {

using segmenttest::SegmentMaterial;
using segmenttest::SegmentWorld;

// A road piece of the model standing at (x, y, z), filed in its square.
void PlaceSegmentRoad(Landscape &land, LODShapeWithShadow *model, float x, float y, float z) {
  RoadNet *net = land.GetRoadNet();
  if (!net) net = &land.CreateRoadNet();
  Matrix4P transform(M3Identity, Vector3P(x, y, z));
  net->AddLink(x, z, std::make_unique<RoadLink>(nullptr, model, transform, nullptr, nullptr, 0));
}

// A road model spec with a square deck of the side, with or without a
// geometry level.
roadtest::RoadModelSpec SegmentRoadSpec(float side, bool geometry = false) {
  roadtest::RoadModelSpec spec;
  spec.width = side;
  spec.length = side;
  spec.geometry = geometry;
  return spec;
}

// The deck level of a road model.
Shape &SegmentRoadDeck(LODShapeWithShadow &model) { return *model.LevelShape(0); }

TEST(SegmentRoadMeshTest, WithoutARoadNetworkOnlyTheFlagIsSet) {
  SegmentWorld world;
  world.Make(8, 8, 50.0f, [](int, int) { return 0.0f; });
  Ref<LandSegment> segment(new LandSegment(SegmentRect{0, 0, 4, 4}, 50.0f));
  world.land().GenerateRoads(segment->GetRect(), *segment, 0, 0);
  EXPECT_TRUE(segment->GetLevel(0).roadsBuilt);
  EXPECT_FALSE(segment->GetLevel(0).roads);
  EXPECT_TRUE(world.engine().CallsOf("CreateVertexBuffer").empty());
}

TEST(SegmentRoadMeshTest, PiecesOfTheSquaresAroundTheSegmentInsideTheMapAreMerged) {
  SegmentWorld world;
  world.Make(8, 8, 50.0f, [](int, int) { return 3.0f; });
  Ref<LODShapeWithShadow> model = roadtest::RoadModel("data\\road_a.p3d", SegmentRoadSpec(4));
  Texture *asphalt = world.Texture("data\\asphalt.paa");
  SegmentRoadDeck(*model).GetSection(0).SetMaterial(SegmentMaterial({asphalt}));
  Ref<LODShapeWithShadow> bridge = roadtest::RoadModel("data\\bridge.p3d", SegmentRoadSpec(10, true));
  SegmentRoadDeck(*bridge).GetSection(0).SetMaterial(SegmentMaterial({asphalt}));
  // Square (5, 1) inside, (3, 1) in the ring around the segment, (2, 1)
  // beyond it, (8, 1) in the network but outside the map, and a bridge.
  for (float x : {275.0f, 175.0f, 125.0f, 425.0f}) PlaceSegmentRoad(world.land(), model, x, 3, 60);
  PlaceSegmentRoad(world.land(), bridge, 325, 3, 60);

  Ref<LandSegment> segment(new LandSegment(SegmentRect{4, 0, 8, 4}, 50.0f));
  world.land().GenerateRoads(segment->GetRect(), *segment, 0, 0);
  const LandSegment::Level &level = segment->GetLevel(0);
  EXPECT_TRUE(level.roadsBuilt);
  ASSERT_TRUE(level.roads);
  const Shape &roads = *level.roads;
  // Two pieces of four corners each, laid on the terrain.
  ASSERT_EQ(roads.NVertex(), 8);
  std::set<float> xs;
  for (int v = 0; v < roads.NVertex(); ++v) {
    xs.insert(roads.Pos(v).X() + segment->GetCentre().X());
    EXPECT_FLOAT_EQ(roads.Pos(v).Y(), 3.0f) << v;
  }
  EXPECT_EQ(xs, (std::set<float>{173, 177, 273, 277}));

  // Road materials, the mesh's flags and its kind-6 buffer.
  ASSERT_GE(roads.NSections(), 1);
  for (int s = 0; s < roads.NSections(); ++s) {
    TexMaterial *material = roads.GetSection(s).GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->GetType()->IsSame(*GetTexMaterialTypeRoad())) << s;
  }
  EXPECT_EQ(roads.Special() & 0x8000100u, 0x8000100u);
  EXPECT_EQ(roads.GetVertexBuffer(), world.buffer.GetRef());
  const auto created = world.engine().CallsOf("CreateVertexBuffer");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].args, (std::vector<double>{6, 0}));

  // The first merge reset the usage to the segment; the ring piece's
  // texture went to the clamped square (0, 1).
  const TextureUsage &usage = segment->RoadUsage();
  EXPECT_EQ(usage.GetRect().xBeg, 4);
  EXPECT_EQ(usage.Width(), 4);
  ASSERT_EQ(usage.NEntries(), 1);
  EXPECT_EQ(usage.GetEntry(0).texture.GetRef(), asphalt);
  EXPECT_EQ(usage.Cell(0, 1).Size(), 1);
  EXPECT_EQ(usage.Cell(1, 1).Size(), 1);

  // A second generation finds the buffer there.
  world.land().GenerateRoads(segment->GetRect(), *segment, 0, 0);
  EXPECT_TRUE(world.lines.Has("!roads.GetVertexBuffer()"));
}

TEST(SegmentRoadMeshTest, PiecesOfOneMaterialJoinInOneSectionOnceSorted) {
  SegmentWorld world;
  world.Make(8, 8, 50.0f, [](int, int) { return 1.0f; });
  Texture *asphalt = world.Texture("data\\asphalt.tex");
  Texture *gravel = world.Texture("data\\gravel.tex");
  Ref<TexMaterial> asphaltMaterial = SegmentMaterial({asphalt}, {}, "data\\asphalt.qzmat");
  Ref<TexMaterial> gravelMaterial = SegmentMaterial({gravel}, {}, "data\\gravel.qzmat");
  Ref<LODShapeWithShadow> paved = roadtest::RoadModel("data\\paved.qzm", SegmentRoadSpec(4));
  SegmentRoadDeck(*paved).GetSection(0).SetMaterial(asphaltMaterial);
  Ref<LODShapeWithShadow> track = roadtest::RoadModel("data\\track.qzm", SegmentRoadSpec(4));
  SegmentRoadDeck(*track).GetSection(0).SetMaterial(gravelMaterial);
  // Merged in square order: paved, track, paved.
  PlaceSegmentRoad(world.land(), paved, 25, 1, 25);
  PlaceSegmentRoad(world.land(), track, 75, 1, 25);
  PlaceSegmentRoad(world.land(), paved, 125, 1, 25);

  Ref<LandSegment> segment(new LandSegment(SegmentRect{0, 0, 4, 4}, 50.0f));
  world.land().GenerateRoads(segment->GetRect(), *segment, 0, 0);
  const Shape &roads = *segment->GetLevel(0).roads;
  ASSERT_EQ(roads.NSections(), 2);
  std::set<Texture *> pictures;
  int covered = 0;
  for (int s = 0; s < roads.NSections(); ++s) {
    const ShapeSection &section = roads.GetSection(s);
    ASSERT_NE(section.GetMaterial(), nullptr);
    pictures.insert(section.GetMaterial()->GetStageTexture(0));
    covered += section.end - section.beg;
  }
  EXPECT_EQ(pictures, (std::set<Texture *>{asphalt, gravel}));
  EXPECT_EQ(roads.GetSection(0).end, roads.GetSection(1).beg);
  EXPECT_EQ(covered, roads.Faces().End());
  EXPECT_TRUE(roads.VerifyStructure());
}

TEST(SegmentRoadMeshTest, MissingLevelsAndMaterialsAreReported) {
  SegmentWorld world;
  world.Make(8, 8, 50.0f, [](int, int) { return 0.0f; });
  Ref<LODShapeWithShadow> bare = roadtest::RoadModel("data\\bare.p3d");
  Texture *paint = world.Texture("data\\paint.paa");
  SegmentRoadDeck(*bare).GetSection(0).SetTexture(paint);
  Ref<LODShapeWithShadow> empty = GShapes().New("data\\empty.p3d", ShapeBank::LoadNoBankMark);
  PlaceSegmentRoad(world.land(), bare, 60, 0, 60);
  PlaceSegmentRoad(world.land(), empty, 80, 0, 75);
  Ref<LandSegment> segment(new LandSegment(SegmentRect{0, 0, 4, 4}, 50.0f));
  world.land().GenerateRoads(segment->GetRect(), *segment, 0, 0);

  EXPECT_EQ(world.lines.Count("report: Road data\\empty.p3d has no LODs"), 1);
  EXPECT_TRUE(world.lines.Has("Road data\\bare.p3d with no material, lod "));
  EXPECT_EQ(world.lines.Count("report: Road with no material, texture data\\paint.paa"), 1);
  // The piece without material is merged all the same.
  EXPECT_EQ(segment->GetLevel(0).roads->NVertex(), 4);

  SegmentRoadDeck(*bare).GetSection(0).SetTexture(nullptr);
  Ref<LandSegment> other(new LandSegment(SegmentRect{0, 0, 4, 4}, 50.0f));
  world.land().GenerateRoads(other->GetRect(), *other, 0, 0);
  EXPECT_EQ(world.lines.Count("report: Road with no material, texture <null>"), 1);
}

TEST(SegmentRoadMeshTest, VerticesStoreTheCoarserTerrainAndTheGrassHeights) {
  struct Case {
    const char *name;
    int terrainRange, levels;
  };
  const std::vector<Case> cases = {{"no subdivision, levels 0", 8, 0}, {"subdivided by 4, levels 2", 32, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SegmentWorld world;
    world.Make(8, c.terrainRange, 50.0f, [](int x, int z) { return float((x * 7 + z * 3) % 5); });
    world.land().ClearGrassMap();
    Ref<LODShapeWithShadow> model = roadtest::RoadModel("data\\road_h.p3d", SegmentRoadSpec(6));
    PlaceSegmentRoad(world.land(), model, 110, 0, 120);
    Ref<LandSegment> segment(new LandSegment(SegmentRect{0, 0, 4, 4}, 50.0f));
    world.land().GenerateRoads(segment->GetRect(), *segment, 0, c.levels);
    const Shape &roads = *segment->GetLevel(0).roads;
    ASSERT_GT(roads.NVertex(), 0);
    ASSERT_EQ(roads.ExtraVectors().Size(), roads.NVertex());
    const Vector3P origin = segment->GetCentre();
    for (int v = 0; v < roads.NVertex(); ++v) {
      const Vector3P p = roads.Pos(v);
      const Vector3P &extra = roads.ExtraVectors()[v];
      if (c.levels == 2) {
        EXPECT_FLOAT_EQ(extra.X(), p.Y()) << v;
        EXPECT_FLOAT_EQ(extra.Y(), p.Y()) << v;
      } else {
        EXPECT_FLOAT_EQ(extra.X(), world.land().SurfaceYAtLevel(p.X() + origin.X(), p.Z() + origin.Z(), 1)) << v;
        EXPECT_FLOAT_EQ(extra.Y(), world.land().SurfaceYAtLevel(p.X() + origin.X(), p.Z() + origin.Z(), 2)) << v;
      }
      EXPECT_FLOAT_EQ(extra.Z(), -0.1f) << v;
    }
  }
}

// The node pool: a freed node goes back to the inline arena only when it is
// the most recent node there; children are freed first, in link order.
TEST(SegmentRoadMeshTest, NodePoolGivesBackOnlyTheMostRecentArenaNode) {
  struct Case {
    const char *name;
    std::vector<RoadVertexIndex::Item> items;
    int takenBefore, takenAfter;
  };
  auto point = [](float x, float z) { return RoadVertexIndex::Item{x, x, z, z, 0}; };
  const std::vector<Case> cases = {
      // One chain root -> a -> b ...: freed deepest first, all come back.
      {"one chain", {point(1, 1)}, 1 + RoadVertexIndex::MaxDepth, 1},
      // Two chains from the root: the first chain's top node was taken
      // before the second chain and stays lost below it.
      {"two chains", {point(1, 1), point(99, 99)}, 1 + 2 * RoadVertexIndex::MaxDepth, 1 + RoadVertexIndex::MaxDepth},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RoadVertexIndex pool(0, 0, 100);
    for (const RoadVertexIndex::Item &item : c.items) pool.Add(item);
    EXPECT_EQ(pool.ArenaNodesTaken(), c.takenBefore);
    pool.Clear();
    EXPECT_EQ(pool.ArenaNodesTaken(), c.takenAfter);
    AutoArray<RoadVertexIndex::Item> found;
    pool.Find(found, 0, 0, 100, 100);
    EXPECT_EQ(found.Size(), 0);
    // The pool works on after the freeing.
    pool.Add(point(50, 50));
    pool.Find(found, 49, 49, 51, 51);
    EXPECT_EQ(found.Size(), 1);
  }
}

} // namespace

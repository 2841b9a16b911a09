// The terrain mesh of a land segment: vertices with their border push, clip
// flags and morph data, triangles and skirts, one section per square, the
// shore sections, the level choice and the far mode, segments over the map
// edge with clamped or synthesized heights, and the evenness checks.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "lib/Landscape/terrainSynth.hpp"
#include "tests/lib/Landscape/segmentFixtures.hpp"

namespace {

using segmenttest::SegmentMaterial;
using segmenttest::SegmentWorld;

// Faces of a level by corner count.
struct MeshFaceCounts {
  // A face with any other corner count goes into neither field.
  int triangles = 0, quads = 0;
};
// beg and end are offsets into the mesh's face data, not face numbers, so the loop must step with
// Next and beg must lie at the start of a face. The face at end is not counted.
MeshFaceCounts CountMeshFaces(const Shape &mesh, int beg, int end) {
  MeshFaceCounts counts;
  for (int o = beg; o < end; o = mesh.Faces().Next(o)) {
    FaceView face = mesh.Face(o);
    counts.triangles += face.N() == 3;
    counts.quads += face.N() == 4;
  }
  return counts;
}

// The slopes differ in x and z, so swapped axes show up, and the remainder term keeps the ground
// from being a plane. At (3, 3) it gives 4.5 + 0.75 + 0 = 5.25, at (2, 2) 3 + 0.5 + 1 = 4.5.
float SegmentHeightA(int x, int z) { return float(x) * 1.5f + float(z) * 0.25f + float((x * z) % 3); }

TEST(LandSegmentMeshTest, InsideSegmentHasGridSkirtsSectionsAndBuffer) {
  SegmentWorld world;
  world.Make(8, 8, 50.0f, SegmentHeightA);
  Texture *grass = world.Texture("data\\grass.paa");
  Texture *rock = world.Texture("data\\rock.paa");
  world.PaintAll(SegmentMaterial({grass}));
  world.Paint(3, 2, SegmentMaterial({rock}));
  // A square without a material must still get its own section, with a null material. It adds no
  // ground usage entry: the count at the end is 2, for grass and rock.
  world.Paint(4, 4, nullptr);
  world.land().ClearGrassMap();
  // The grass map is indexed by z * 8 + x, so this is vertex (3, 3). It is set after the clear and
  // before the build, which reads it into the morph data: 30 becomes 0.3, while the other vertices
  // read -0.1.
  LandscapeTestAccess::Grass(world.land())[3 * 8 + 3] = 30;

  // The end of the rectangle is exclusive for squares and inclusive for vertices: 2 to 6 gives 4 x
  // 4 squares and 5 x 5 vertices. The centre is at grid position 4, so 4 * 50 = 200 m.
  Ref<LandSegment> segment = world.land().BuildSegment(SegmentRect{2, 2, 6, 6}, nullptr, 0);
  ASSERT_TRUE(segment);
  EXPECT_TRUE(segment->IsHeldByCache());
  EXPECT_FLOAT_EQ(segment->GetCentre().X(), 200.0f);
  EXPECT_FLOAT_EQ(segment->GetCentre().Z(), 200.0f);
  const LandSegment::Level &level = segment->GetLevel(0);
  ASSERT_TRUE(level.mesh);
  const Shape &mesh = *level.mesh;

  // 25 grid vertices, then one lowered copy per border vertex.
  ASSERT_EQ(mesh.NVertex(), 25 + 16);
  // A 5 x 5 grid has 4 * 5 - 4 = 16 border vertices. The order of the copies is left open: each
  // one only has to match some grid vertex with exactly the same X and Z, push included, and a
  // height 2 m greater.
  for (int v = 25; v < mesh.NVertex(); ++v) {
    bool found = false;
    for (int g = 0; g < 25 && !found; ++g)
      found = mesh.Pos(g).X() == mesh.Pos(v).X() && mesh.Pos(g).Z() == mesh.Pos(v).Z() &&
              std::fabs(mesh.Pos(g).Y() - 2.0f - mesh.Pos(v).Y()) < 1e-5f;
    EXPECT_TRUE(found) << "copy " << v;
  }
  // Positions relative to the centre; the border pushed out by 0.0001 m.
  EXPECT_FLOAT_EQ(mesh.Pos(0).X(), -100.0001f);
  // Near 100 a float has steps of about 0.000008, so the four-step tolerance of EXPECT_FLOAT_EQ
  // still tells a pushed border from an unpushed one.
  EXPECT_FLOAT_EQ(mesh.Pos(0).Z(), -100.0001f);
  // Vertex 6 is row 1, column 1, which is map vertex (3, 3): 3 * 50 - 200 = -50. It lies inside
  // the border and so gets no push.
  EXPECT_FLOAT_EQ(mesh.Pos(6).X(), -50.0f);
  EXPECT_FLOAT_EQ(mesh.Pos(6).Z(), -50.0f);
  EXPECT_FLOAT_EQ(mesh.Pos(24).X(), 100.0001f);
  // Only X and Z are relative to the centre; Y is the map height itself.
  EXPECT_FLOAT_EQ(mesh.Pos(6).Y(), SegmentHeightA(3, 3));
  for (int v = 0; v < mesh.NVertex(); ++v) EXPECT_EQ(mesh.Clip(v), 0x3fu) << v;
  EXPECT_EQ(mesh.Special(), 0x3fu);

  // Morph data: the heights of levels 1 and 2, and the grass height.
  ASSERT_EQ(mesh.ExtraVectors().Size(), mesh.NVertex());
  // Grid vertices run along x first, so vertex (i, j) has index j * 5 + i. The values of the skirt
  // copies are not compared, only their presence through the size check above.
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      float heights[3];
      world.land().VertexLevelHeights(2 + i, 2 + j, 0, heights);
      const Vector3P &morph = mesh.ExtraVectors()[j * 5 + i];
      EXPECT_FLOAT_EQ(morph.X(), heights[1]) << i << "," << j;
      EXPECT_FLOAT_EQ(morph.Y(), heights[2]) << i << "," << j;
      EXPECT_FLOAT_EQ(morph.Z(), i == 1 && j == 1 ? 0.3f : -0.1f) << i << "," << j;
    }

  // 32 triangles and 16 skirt quads, one section per square.
  const LandSegment::SectionRange terrain = level.pairs[LandSegment::PairTerrain];
  EXPECT_EQ(terrain.beg, 0);
  ASSERT_EQ(terrain.end, 16);
  // The skirt quads lie inside the terrain sections, so one walk up to the end of section 15 meets
  // both kinds: 4 * 4 * 2 triangles and 4 sides * 4 quads.
  const MeshFaceCounts counts = CountMeshFaces(mesh, 0, mesh.GetSection(15).end);
  EXPECT_EQ(counts.triangles, 32);
  EXPECT_EQ(counts.quads, 16);
  for (int s = 0; s < 16; ++s) {
    const ShapeSection &section = mesh.GetSection(s);
    EXPECT_EQ(section.Special(), 0x2002190u) << s;
    EXPECT_FLOAT_EQ(section.GetAreaOTex(0), 2500.0f) << s;
    // Sections follow the squares along x first: section 1 is square (3, 2) with the rock, section
    // 10 is square (4, 4) without a material.
    const int x = 2 + s % 4, z = 2 + s / 4;
    TexMaterial *material = section.GetMaterial();
    if (x == 4 && z == 4) {
      EXPECT_EQ(material, nullptr);
      continue;
    }
    ASSERT_NE(material, nullptr) << s;
    EXPECT_EQ(material->GetStageTexture(0), x == 3 && z == 2 ? rock : grass) << s;
  }
  // A pair that was not built is marked by -1 at both ends.
  EXPECT_EQ(level.pairs[LandSegment::PairUnused].beg, -1);
  EXPECT_EQ(level.pairs[LandSegment::PairUnused].end, -1);

  EXPECT_EQ(mesh.GetVertexBuffer(), world.buffer.GetRef());
  // One build of one level must create exactly one vertex buffer.
  const auto created = world.engine().CallsOf("CreateVertexBuffer");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].args, (std::vector<double>{6, 0}));
  // The ground usage was filled on the way.
  EXPECT_EQ(segment->GroundUsage().NEntries(), 2);
}

TEST(LandSegmentMeshTest, ShoreCellsGetThreeShoreSections) {
  struct Case {
    const char *name;
    std::function<float(int, int)> height;
    // Triangles expected in each of the three shore sections; 0 means that the ranges must be
    // empty.
    int shoreTriangles;
  };
  // In the first case neighbouring vertices alternate between -3 and 5, so each triangle has
  // corners at both heights. The flat cases show that ground at 0 is shore throughout, while 3.8
  // is already too high and -3.3 too low.
  const std::vector<Case> cases = {
      {"corners at -3 and 5", [](int x, int z) { return (x + z) % 2 ? -3.0f : 5.0f; }, 32},
      {"all at 4", [](int, int) { return 4.0f; }, 0},
      {"all at 3.8", [](int, int) { return 3.8f; }, 0},
      {"all at -3.3", [](int, int) { return -3.3f; }, 0},
      {"all at 0", [](int, int) { return 0.0f; }, 32},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SegmentWorld world;
    world.Make(8, 8, 50.0f, c.height);
    Texture *sea = world.Texture("data\\sea.paa");
    // The sea texture and the shore materials have to be in place before the build, which puts
    // them into the sections.
    LandscapeTestAccess::SetSeaTexture(world.land(), sea);
    Texture *shoreTextures[3] = {world.Texture("data\\shore.paa"), world.Texture("data\\foam.paa"),
                                 world.Texture("data\\wet.paa")};
    Ref<TexMaterial> shore[3] = {SegmentMaterial({shoreTextures[0]}), SegmentMaterial({shoreTextures[1]}),
                                 SegmentMaterial({shoreTextures[2]})};
    LandscapeTestAccess::SetShoreMaterials(world.land(), shore[0], shore[1], shore[2]);
    Ref<LandSegment> segment = world.land().BuildSegment(SegmentRect{2, 2, 6, 6}, nullptr, 0);
    const LandSegment::Level &level = segment->GetLevel(0);
    const Shape &mesh = *level.mesh;
    EXPECT_EQ(level.pairs[LandSegment::PairUnused].beg, -1);
    for (int k = 0; k < 3; ++k) {
      const LandSegment::SectionRange pair = level.pairs[LandSegment::PairShore + k];
      // An empty range has no section to look at, so the checks below must be skipped.
      if (c.shoreTriangles == 0) {
        EXPECT_TRUE(pair.IsEmpty()) << k;
        continue;
      }
      // Shore triangles are gathered into one section per shore material for the whole segment,
      // not one per square. The three sections each hold the full set, 32 triangles in the cases
      // that have a shore.
      ASSERT_EQ(pair.end - pair.beg, 1) << k;
      const ShapeSection &section = mesh.GetSection(pair.beg);
      EXPECT_EQ(CountMeshFaces(mesh, section.beg, section.end).triangles, c.shoreTriangles) << k;
      EXPECT_EQ(section.Special(), 0x2190u) << k;
      // The section's own texture is the sea for all three; what tells them apart is stage 0 of
      // their materials.
      EXPECT_EQ(section.GetTexture(), sea) << k;
      EXPECT_FLOAT_EQ(section.GetAreaOTex(0), 2500.0f) << k;
      ASSERT_NE(section.GetMaterial(), nullptr) << k;
      EXPECT_EQ(section.GetMaterial()->GetStageTexture(0), shoreTextures[k]) << k;
    }
  }
}

TEST(LandSegmentMeshTest, LevelsAboveTheSubdivisionNeedASatelliteTile) {
  SegmentWorld world;
  world.Make(8, 8, 50.0f, SegmentHeightA);
  world.PaintAll(SegmentMaterial({world.Texture("data\\grass.paa")}));

  // Without a satellite tile level 2 is built at level 0.
  Ref<LandSegment> segment = world.land().BuildSegment(SegmentRect{0, 0, 4, 4}, nullptr, 2);
  EXPECT_EQ(segment->GetLevel(2).mesh->NVertex(), 25 + 16);
  EXPECT_EQ(segment->GetLevel(2).pairs[LandSegment::PairTerrain].end, 16);

  // In a satellite tile it is the far mode: one mesh cell, one section of
  // the segment's satellite material, no shore or reduced sections.
  Texture *satTexture = world.Texture("data\\sat.paa");
  RefArray<TexMaterial> row;
  row.Add(SegmentMaterial({satTexture}));
  // The second entry differs from the first, so taking the wrong tile would show in the material
  // check below.
  row.Add(SegmentMaterial({world.Texture("data\\sat2.paa")}));
  LandCacheTestAccess::SetSatelliteTable(world.cache(), row, 0);
  // Passing the existing segment rebuilds the level in place, so the returned reference can be
  // dropped and the checks go on with the same object.
  world.land().BuildSegment(SegmentRect{0, 0, 4, 4}, segment, 2);
  const LandSegment::Level &far = segment->GetLevel(2);
  // One cell has four corners, all on the border, so each gets a skirt copy.
  EXPECT_EQ(far.mesh->NVertex(), 4 + 4);
  ASSERT_EQ(far.mesh->NSections(), 1);
  EXPECT_EQ(far.mesh->GetSection(0).GetMaterial(), row[0].GetRef());
  EXPECT_EQ(far.pairs[LandSegment::PairReduced].beg, -1);
  EXPECT_EQ(far.pairs[LandSegment::PairShore].beg, -1);
  // Level 0 of the same segment stays untouched by the rebuild of level 2.
  EXPECT_FALSE(segment->GetLevel(0).mesh);
}

TEST(LandSegmentMeshTest, SatelliteSquaresTakeTheSegmentsSatelliteMaterialAndJoinInTheReducedSet) {
  SegmentWorld world;
  world.Make(8, 8, 50.0f, SegmentHeightA);
  Texture *picture = world.Texture("data\\tile_a.tex");
  Texture *otherPicture = world.Texture("data\\tile_b.tex");
  Texture *layer = world.Texture("data\\layer.tex");
  // Two stages and the terrain shaders. Each call makes a new material, so two results with the
  // same picture are still different objects.
  auto layered = [&](Texture *stage0, const char *name = nullptr) {
    Ref<TexMaterial> material = SegmentMaterial({stage0, layer}, {}, name);
    material->SetShaders(PSTerrainX, VSTerrain);
    return material;
  };
  world.PaintAll(layered(picture));
  // Another tile's picture, and the tile's picture under a plain shader.
  Ref<TexMaterial> foreign = layered(otherPicture);
  // It shares the tile's picture but not the shaders, so the picture alone must not be enough to
  // get the satellite material.
  Ref<TexMaterial> plain = SegmentMaterial({picture});
  world.Paint(1, 0, foreign);
  world.Paint(2, 0, plain);
  // This is not the object painted on the squares. The squares can only end up with it if the
  // build swaps it in for their own material.
  Ref<TexMaterial> satellite = layered(picture);
  RefArray<TexMaterial> row;
  row.Add(satellite);
  LandCacheTestAccess::SetSatelliteTable(world.cache(), row, 0);

  Ref<LandSegment> segment = world.land().BuildSegment(SegmentRect{0, 0, 4, 4}, nullptr, 0);
  const LandSegment::Level &level = segment->GetLevel(0);
  const Shape &mesh = *level.mesh;
  ASSERT_EQ(level.pairs[LandSegment::PairTerrain].end, 16);
  // The satellite material is used as it is: never converted again.
  EXPECT_FALSE(world.lines.Has("mat->GetName()._type==TexMaterialName::_defaultType"));
  for (int s = 0; s < 16; ++s) {
    TexMaterial *material = mesh.GetSection(s).GetMaterial();
    ASSERT_NE(material, nullptr) << s;
    // These two squares keep their own picture, but in a converted material whose type is no
    // longer the normal one.
    if (s == 1 || s == 2) {
      EXPECT_NE(material, satellite.GetRef()) << s;
      EXPECT_NE(material->GetType(), GetTexMaterialTypeNormal()) << s;
      EXPECT_EQ(material->GetStageTexture(0), s == 1 ? otherPicture : picture) << s;
    } else {
      EXPECT_EQ(material, satellite.GetRef()) << s;
    }
  }
  // The reduced set: square 0, squares 1 and 2 on their own, then squares
  // 3 to 15 in one section.
  const LandSegment::SectionRange reduced = level.pairs[LandSegment::PairReduced];
  // The reduced sections directly follow the 16 terrain sections.
  ASSERT_EQ(reduced.beg, 16);
  ASSERT_EQ(reduced.end, 20);
  // Reduced section k covers terrain sections bounds[k] to bounds[k + 1] - 1, so the last one
  // covers 3 to 15. Square 0 has the same material as square 3 but cannot join it, because squares
  // 1 and 2 lie between them.
  const int bounds[5] = {0, 1, 2, 3, 16};
  for (int k = 0; k < 4; ++k) {
    const ShapeSection &section = mesh.GetSection(reduced.beg + k);
    // The reduced set adds no faces: its sections point at the same face ranges as the terrain
    // sections.
    EXPECT_EQ(section.beg, mesh.GetSection(bounds[k]).beg) << k;
    EXPECT_EQ(section.end, mesh.GetSection(bounds[k + 1] - 1).end) << k;
    EXPECT_EQ(section.GetMaterial(), mesh.GetSection(bounds[k]).GetMaterial()) << k;
    EXPECT_EQ(section.Special(), 0x2002190u) << k;
  }

  // Outside a satellite tile every square keeps its model-space variant,
  // and squares of one material still join.
  SegmentWorld plainWorld;
  // No satellite table is set for this world, so its squares belong to no satellite tile.
  plainWorld.Make(8, 8, 50.0f, SegmentHeightA);
  plainWorld.PaintAll(layered(picture, "data\\ground.qzmat"));
  Ref<LandSegment> other = plainWorld.land().BuildSegment(SegmentRect{0, 0, 4, 4}, nullptr, 0);
  const LandSegment::Level &otherLevel = other->GetLevel(0);
  for (int s = 0; s < 16; ++s)
    EXPECT_EQ(otherLevel.mesh->GetSection(s).GetMaterial(), otherLevel.mesh->GetSection(0).GetMaterial()) << s;
  EXPECT_NE(otherLevel.mesh->GetSection(0).GetMaterial()->GetType(), GetTexMaterialTypeNormal());
  ASSERT_EQ(otherLevel.pairs[LandSegment::PairReduced].end - otherLevel.pairs[LandSegment::PairReduced].beg, 1);
  const ShapeSection &whole = otherLevel.mesh->GetSection(otherLevel.pairs[LandSegment::PairReduced].beg);
  EXPECT_EQ(whole.beg, 0);
  EXPECT_EQ(whole.end, otherLevel.mesh->GetSection(15).end);
}

TEST(LandSegmentMeshTest, EdgeSegmentReadsClampedHeightsAndTheBaseMaterial) {
  SegmentWorld world;
  world.Make(8, 8, 50.0f, SegmentHeightA);
  Texture *grass = world.Texture("data\\grass.paa");
  Texture *outside = world.Texture("data\\outside.paa");
  world.PaintAll(SegmentMaterial({grass}));
  LandscapeTestAccess::SetBaseTerrainMaterial(world.land(), SegmentMaterial({outside}));

  // The rectangle reaches two squares over the map edge in x and in z, so only its last quarter
  // lies on the map.
  Ref<LandSegment> segment = world.land().BuildSegment(SegmentRect{-2, -2, 2, 2}, nullptr, 0);
  const Shape &mesh = *segment->GetLevel(0).mesh;
  ASSERT_EQ(mesh.NVertex(), 25 + 16);
  // A vertex outside takes the height of the nearest edge vertex: i = 1, j = 3 is map vertex (-1,
  // 1) and reads the height at (0, 1), which is 0.25.
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i)
      EXPECT_FLOAT_EQ(mesh.Pos(j * 5 + i).Y(), SegmentHeightA(std::max(i - 2, 0), std::max(j - 2, 0)))
          << i << "," << j;
  for (int s = 0; s < 16; ++s) {
    // True for sections 10, 11, 14 and 15, the squares with x and z of 0 or 1.
    const bool in = s % 4 >= 2 && s / 4 >= 2;
    ASSERT_NE(mesh.GetSection(s).GetMaterial(), nullptr);
    EXPECT_EQ(mesh.GetSection(s).GetMaterial()->GetStageTexture(0), in ? grass : outside) << s;
  }
}

TEST(LandSegmentMeshTest, EdgeSegmentWithASynthesizedSourceReadsItsHeights) {
  SegmentWorld world;
  world.Make(64, 64, 50.0f, [](int x, int z) { return float(x % 7) + float(z % 5) * 0.5f; });
  // The synthesis must be enabled before its source is created, and both must come before the
  // build.
  LandscapeTestAccess::EnableTerrainSynth(world.land(), true);
  world.land().InitTerrainSynth();
  // The expected values below come from the landscape itself, so they would not reveal a missing
  // source. This check has to.
  ASSERT_NE(world.land().GetTerrainSynth(), nullptr);

  // The rectangle crosses two edges at once, the high end of x and the low end of z, and still
  // holds vertices of the map such as (62, 0).
  const SegmentRect rect{62, -2, 66, 2};
  Ref<LandSegment> segment = world.land().BuildSegment(rect, nullptr, 0);
  const Shape &mesh = *segment->GetLevel(0).mesh;
  ASSERT_EQ(mesh.NVertex(), 25 + 16);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      const int x = rect.xBeg + i, z = rect.zBeg + j;
      EXPECT_FLOAT_EQ(mesh.Pos(j * 5 + i).Y(), world.land().GetHeight(x, z)) << x << "," << z;
      Vector3P normal;
      world.land().VertexNormal(normal, x, z);
      // Normals are compared by distance with some slack, not for exact equality as a computed
      // normal would need.
      EXPECT_LT(mesh.Normal(j * 5 + i).Distance(normal), 0.01f) << x << "," << z;
      float heights[3];
      world.land().VertexLevelHeights(x, z, 0, heights);
      EXPECT_FLOAT_EQ(mesh.ExtraVectors()[j * 5 + i].Y(), heights[2]) << x << "," << z;
    }
}

TEST(LandSegmentMeshTest, OddRectangleSumsAreReportedAndTheBuildGoesOn) {
  SegmentWorld world;
  world.Make(8, 8, 50.0f, SegmentHeightA);
  // The sums are 1 + 4 = 5 and 0 + 3 = 3, both odd, so the middle of the rectangle falls between
  // two vertices.
  Ref<LandSegment> segment = world.land().BuildSegment(SegmentRect{1, 0, 4, 3}, nullptr, 0);
  // The text of the failed condition is matched as written, so rewording the check in the build
  // also means changing it here.
  EXPECT_TRUE(world.lines.Has("((rectSD.xBeg+rectSD.xEnd)&1)==0"));
  EXPECT_TRUE(world.lines.Has("((rectSD.zBeg+rectSD.zEnd)&1)==0"));
  // The mesh is still complete: 3 x 3 squares have 16 vertices, 12 of them on the border.
  EXPECT_EQ(segment->GetLevel(0).mesh->NVertex(), 16 + 12);
}

} // namespace

// Road pieces merged into a segment's road level: welding and snapping of
// nearby vertices through the loose quad tree, plain merging, ranges, boxes,
// optional per-vertex arrays, textures and flags, the checks, and the vertex
// limit that leaves the destination as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/lib/Engine/bankFixtures.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/roadMeshMerge.hpp"
#include "lib/Engine/txtBank.hpp"

namespace roadmergetest {

struct PieceVertex {
  Vector3P pos;
  float u = 0, v = 0;
  uint32_t clip = 0;
  Vector3P norm{0, 1, 0};
};

// A level of the vertices with two triangles over the first four, one
// section, the texture range [0, maxU] x [0, 1] and the box of its positions.
Ref<Shape> Piece(const std::vector<PieceVertex> &vertices, Texture *texture = nullptr, float maxU = 1) {
  Ref<Shape> level = new Shape;
  level->TexCoord(0).Init(0, 0, maxU, 1);
  for (const PieceVertex &p : vertices) {
    VertexData d;
    d.pos = p.pos;
    d.norm = p.norm;
    d.clip = p.clip;
    d.u = p.u;
    d.v = p.v;
    EXPECT_GE(level->AddVertexAppend(d), 0);
  }
  level->AddFaceOnly(Poly{0, 1, 2});
  level->AddFaceOnly(Poly{2, 1, 3});
  SectionProperties properties;
  properties.SetTexture(texture);
  level->SetSingleSection(properties);
  level->CalculateMinMax();
  return level;
}

// A 1 x 2 m road piece at the origin, u along x and v along z.
Ref<Shape> Quad(Texture *texture = nullptr) {
  return Piece({{Vector3P(0, 0, 0), 0, 0}, {Vector3P(1, 0, 0), 1, 0}, {Vector3P(0, 0, 2), 0, 1}, {Vector3P(1, 0, 2), 1, 1}},
               texture);
}

Matrix4P Translation(const Vector3P &p) {
  Matrix4P m = MIdentity;
  m.SetPosition(p);
  return m;
}

std::vector<int> Corners(const Shape &level, int face) {
  const FaceData &faces = level.Faces();
  int o = faces.Begin();
  for (int i = 0; i < face; ++i) o = faces.Next(o);
  std::vector<int> corners;
  for (int k = 0; k < faces[o].N(); ++k) corners.push_back(faces[o].GetVertex(k));
  return corners;
}

// What a refused merge must leave as it was.
struct LevelState {
  int vertices, faceBytes, sections, textures;
  Vector3P min, max;
  float minU, maxU;
  uint32_t special;
  explicit LevelState(Shape &level)
      : vertices(level.NVertex()), faceBytes(level.Faces().Size()), sections(level.NSections()),
        textures(level.Textures().Size()), min(level.MinBox()), max(level.MaxBox()), minU(level.TexCoord(0).MinU()),
        maxU(level.TexCoord(0).MaxU()), special(level.Special()) {}
  bool operator==(const LevelState &o) const {
    return vertices == o.vertices && faceBytes == o.faceBytes && sections == o.sections && textures == o.textures &&
           min == o.min && max == o.max && minU == o.minU && maxU == o.maxU && special == o.special;
  }
};

} // namespace roadmergetest

using namespace roadmergetest;

// ---- welding ---------------------------------------------------------------------------

TEST(RoadMerge, WeldSharesSnapsOrAddsTheVertexNearAnEnd) {
  // The second piece's first vertex lands near the first piece's corner
  // (1, 0, 2), whose texture coordinates are (1, 1).
  struct Case {
    const char *what;
    Vector3P offset;
    float u;
    uint32_t clip;
    Vector3P norm;
    bool shared;
    bool snapped;
  };
  const Case cases[] = {
      {"coincident", Vector3P(0, 0, 0), 1, 0, Vector3P(0, 1, 0), true, false},
      {"0.2 m, same attributes", Vector3P(0.2f, 0, 0), 1, 0, Vector3P(0, 1, 0), true, false},
      {"0.2 m, other u", Vector3P(0.2f, 0, 0), 0.5f, 0, Vector3P(0, 1, 0), false, true},
      {"0.2 m up, other clip flags", Vector3P(0, 0.2f, 0), 1, 0x100, Vector3P(0, 1, 0), false, true},
      {"same place, other normal", Vector3P(0, 0, 0), 1, 0, Vector3P(1, 0, 0), false, true},
      {"0.4 m", Vector3P(0, 0, 0.4f), 1, 0, Vector3P(0, 1, 0), false, false},
      {"0.4 m, other u", Vector3P(0.4f, 0, 0), 0.5f, 0, Vector3P(0, 1, 0), false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Shape> roads = new Shape;
    RoadVertexIndex index(-64, -64, 128);
    ASSERT_TRUE(MergeRoadShape(*roads, *Quad(), MIdentity, &index, true, false));
    ASSERT_EQ(roads->NVertex(), 4);
    Ref<Shape> next = Piece({{Vector3P(0, 0, 0), c.u, 1, c.clip, c.norm},
                             {Vector3P(1, 0, 0), 1, 0},
                             {Vector3P(0, 0, 2), 0, 1},
                             {Vector3P(1, 0, 2), 1, 1}});
    Vector3P corner(1, 0, 2);
    ASSERT_TRUE(MergeRoadShape(*roads, *next, Translation(corner + c.offset), &index, true, false));
    int first = Corners(*roads, 2)[0];
    if (c.shared) {
      EXPECT_EQ(first, 3);
      EXPECT_EQ(roads->NVertex(), 7);
      continue;
    }
    EXPECT_EQ(first, 4);
    ASSERT_EQ(roads->NVertex(), 8);
    EXPECT_EQ(roads->Pos(4), c.snapped ? corner : corner + c.offset);
    EXPECT_NEAR(roads->U(4), c.u, 1.0f / 32767);
    EXPECT_EQ(roads->Clip(4), c.clip);
  }
}

TEST(RoadMerge, CoincidentEndsOfManyPiecesShareVertices) {
  // Ten pieces end to end along z: each shares its two start corners with
  // the previous piece's two end corners.
  Ref<Shape> roads = new Shape;
  RoadVertexIndex index(-16, -16, 64);
  Ref<Shape> quad = Piece({{Vector3P(0, 0, 0), 0, 0}, {Vector3P(1, 0, 0), 1, 0}, {Vector3P(0, 0, 2), 0, 0},
                           {Vector3P(1, 0, 2), 1, 0}});
  for (int i = 0; i < 10; ++i)
    ASSERT_TRUE(MergeRoadShape(*roads, *quad, Translation(Vector3P(0, 0, 2.0f * float(i))), &index, true, false));
  EXPECT_EQ(roads->NVertex(), 22);
  EXPECT_EQ(roads->NFaces(), 20);
  // The last piece's first triangle starts on the ninth piece's end corners.
  EXPECT_EQ(Corners(*roads, 18), (std::vector<int>{18, 19, 20}));
}

TEST(RoadMerge, WithoutIndexOrWithoutWeldTheVerticesGoTheirWays) {
  // A second piece on top of the first, one vertex moved by 0.00005 m and
  // another by 0.001 m.
  Ref<Shape> moved = Piece({{Vector3P(0.00005f, 0, 0), 0, 0},
                            {Vector3P(1.001f, 0, 0), 1, 0},
                            {Vector3P(0, 0, 2), 0, 1},
                            {Vector3P(1, 0, 2), 1, 1}});
  struct Case {
    const char *what;
    bool weld;
    bool withIndex;
    int vertices;
  };
  const Case cases[] = {
      // Without welding, the level's own add-vertex tolerances (0.0001 m)
      // share all but the vertex 0.001 m away.
      {"no weld", false, true, 5},
      {"no weld, no index", false, false, 5},
      // Welding without an index appends every vertex.
      {"weld, no index", true, false, 8},
      {"weld with index", true, true, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Shape> roads = new Shape;
    RoadVertexIndex index(-8, -8, 16);
    RoadVertexIndex *used = c.withIndex ? &index : nullptr;
    ASSERT_TRUE(MergeRoadShape(*roads, *Quad(), MIdentity, used, c.weld, false));
    ASSERT_TRUE(MergeRoadShape(*roads, *moved, MIdentity, used, c.weld, false));
    EXPECT_EQ(roads->NVertex(), c.vertices);
    EXPECT_EQ(roads->NFaces(), 4);
  }
}

// ---- ranges, boxes and per-vertex arrays ------------------------------------------------

TEST(RoadMerge, EmptyDestinationTakesTheBoxAndRangeThenBothWiden) {
  Ref<Shape> roads = new Shape;
  Ref<Shape> first = Quad();
  first->TexCoord(0).SetRange(-1, 0, 1, 2);
  ASSERT_TRUE(MergeRoadShape(*roads, *first, MIdentity, nullptr, false, false));
  EXPECT_EQ(roads->MinBox(), first->MinBox());
  EXPECT_EQ(roads->MaxBox(), first->MaxBox());
  EXPECT_EQ(roads->TexCoord(0).MinU(), -1.0f);
  EXPECT_EQ(roads->TexCoord(0).MaxV(), 2.0f);

  // A piece placed at (10, 1, 0) with coordinates up to u = 4: the box
  // covers where its vertices went, and the earlier coordinates keep their
  // values within one step of the wider range.
  Ref<Shape> second = Piece({{Vector3P(0, 0, 0), 0, 0}, {Vector3P(1, 0, 0), 4, 0}, {Vector3P(0, 0, 2), 0, 1},
                             {Vector3P(1, 0, 2), 1, 1}},
                            nullptr, 4);
  ASSERT_TRUE(MergeRoadShape(*roads, *second, Translation(Vector3P(10, 1, 0)), nullptr, false, false));
  EXPECT_EQ(roads->MinBox(), Vector3P(0, 0, 0));
  EXPECT_EQ(roads->MaxBox(), Vector3P(11, 1, 2));
  EXPECT_EQ(roads->TexCoord(0).MinU(), -1.0f);
  EXPECT_EQ(roads->TexCoord(0).MaxU(), 4.0f);
  const float step = 5.0f / 32767;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(roads->U(i), first->U(i), step) << i;
    EXPECT_NEAR(roads->V(i), first->V(i), step) << i;
  }
  EXPECT_NEAR(roads->U(5), 4.0f, step);
}

TEST(RoadMerge, TangentsAndAlphaAreAlignedRotatedAndCompared) {
  Ref<Shape> roads = new Shape;
  RoadVertexIndex index(-8, -8, 16);
  ASSERT_TRUE(MergeRoadShape(*roads, *Quad(), MIdentity, &index, true, false));
  ASSERT_EQ(roads->Tangents().Size(), 0);

  // A piece with tangents along x and bytes 0, 1, 1, 0, turned 90 degrees
  // about y and placed so that its first vertex lands on corner (1, 0, 2).
  Ref<Shape> next = Quad();
  for (int i = 0; i < 4; ++i) {
    next->Tangents().Add(TangentPair{Vector3Compressed(Vector3P(1, 0, 0)), Vector3Compressed(Vector3P(0, 0, 1))});
    next->VertexBytes().Add(i == 1 || i == 2 ? 1 : 0);
  }
  Matrix4P turn = MIdentity;
  turn.SetRotationY(1.5707964f);
  turn.SetPosition(Vector3P(1, 0, 2));
  ASSERT_TRUE(MergeRoadShape(*roads, *next, turn, &index, true, false));

  // The earlier vertices got the default tangents and full alpha; the
  // coincident vertex carries alpha 0 and other tangents, so it is not shared.
  ASSERT_EQ(roads->NVertex(), 8);
  ASSERT_EQ(roads->Tangents().Size(), 8);
  ASSERT_EQ(roads->VertexBytes().Size(), 8);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(roads->Tangents()[i], TangentPair{}) << i;
    EXPECT_EQ(roads->VertexBytes()[i], 255) << i;
  }
  const uint8_t alpha[4] = {0, 255, 255, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(roads->VertexBytes()[4 + i], alpha[i]) << i;
  Vector3P turned = roads->Tangents()[4].u.Get();
  EXPECT_LT(turned.Distance2(turn.Orientation() * Vector3P(1, 0, 0)), 1e-4f);
  EXPECT_EQ(roads->Pos(4), Vector3P(1, 0, 2));
}

TEST(RoadMerge, OptimizeCollapsesEqualArrays) {
  struct Case {
    bool optimize;
    uint32_t secondClip;
    bool clipCondensed;
  };
  const Case cases[] = {{true, 0, true}, {true, 0x100, false}, {false, 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.optimize << " " << c.secondClip);
    Ref<Shape> roads = new Shape;
    ASSERT_TRUE(MergeRoadShape(*roads, *Quad(), MIdentity, nullptr, true, c.optimize));
    Ref<Shape> other = Piece({{Vector3P(0, 0, 0), 0, 0, c.secondClip},
                              {Vector3P(1, 0, 0), 1, 0, c.secondClip},
                              {Vector3P(0, 0, 2), 0, 1, c.secondClip},
                              {Vector3P(1, 0, 2), 1, 1, c.secondClip}});
    ASSERT_TRUE(MergeRoadShape(*roads, *other, Translation(Vector3P(5, 0, 0)), nullptr, true, c.optimize));
    EXPECT_EQ(roads->ClipFlags().IsCondensed(), c.clipCondensed);
    EXPECT_EQ(roads->Normals().IsCondensed(), c.optimize);
    ASSERT_EQ(roads->NVertex(), 8);
    EXPECT_EQ(roads->Clip(7), c.secondClip);
    EXPECT_EQ(roads->Normal(7), Vector3P(0, 1, 0));
  }
}

// ---- faces, sections, textures and flags -----------------------------------------------

TEST(RoadMerge, SectionsTexturesOnceAndFlagsOred) {
  banktest::DummyEngineScope scope;
  scope.WriteTexture("data/asphalt.paa");
  scope.WriteTexture("data/gravel.paa");
  Ref<Texture> asphalt = GlobLoadTexture("data\\asphalt.paa");
  Ref<Texture> gravel = GlobLoadTexture("data\\gravel.paa");
  ASSERT_TRUE(asphalt && gravel);

  Ref<Shape> roads = new Shape;
  Ref<Shape> first = Quad(asphalt);
  first->Textures().Add(asphalt);
  first->AddFlags(0x20);
  ASSERT_TRUE(MergeRoadShape(*roads, *first, MIdentity, nullptr, true, false));
  Ref<Shape> second = Quad(gravel);
  second->Textures().Add(gravel);
  second->Textures().Add(asphalt);
  second->AddFlags(0x1000);
  ASSERT_TRUE(MergeRoadShape(*roads, *second, Translation(Vector3P(5, 0, 0)), nullptr, true, false));

  ASSERT_EQ(roads->Textures().Size(), 2);
  EXPECT_EQ(roads->Textures()[0], asphalt);
  EXPECT_EQ(roads->Textures()[1], gravel);
  EXPECT_EQ(roads->Special(), 0x1020u);
  ASSERT_EQ(roads->NSections(), 2);
  // Each section keeps its texture and flags and covers its own faces.
  EXPECT_EQ(roads->GetSection(0).GetTexture(), asphalt);
  EXPECT_EQ(roads->GetSection(0).Special(), 0x20u);
  EXPECT_EQ(roads->GetSection(1).GetTexture(), gravel);
  EXPECT_EQ(roads->GetSection(1).Special(), 0x1000u);
  EXPECT_EQ(roads->GetSection(1).beg, roads->GetSection(0).end);
  EXPECT_EQ(roads->GetSection(1).end, roads->Faces().End());
  EXPECT_EQ(Corners(*roads, 3), (std::vector<int>{6, 5, 7}));
}

TEST(RoadMerge, SelectionsAndPointMapsAreReported) {
  struct Case {
    const char *what;
    bool destinationSelection;
    bool sourcePoints;
    const char *line;
  };
  const Case cases[] = {
      {"destination selection", true, false, "lib/roads(1661) : Assertion failed 'roads->NNamedSel()==0'"},
      {"source point map", false, true, "lib/roads(1487) : Assertion failed '!with->ExplicitPoints()'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    banktest::FrameLines frame;
    Ref<Shape> roads = new Shape;
    if (c.destinationSelection) roads->AddNamedSel(NamedSelection(RString("edge")));
    Ref<Shape> piece = Quad();
    if (c.sourcePoints)
      for (int i = 0; i < 4; ++i) piece->PointToVertex().Add(int16_t(i));
    (void)MergeRoadShape(*roads, *piece, MIdentity, nullptr, true, false);
    EXPECT_TRUE(frame.Has(c.line));
  }
}

// ---- the vertex limit ------------------------------------------------------------------

TEST(RoadMerge, MergePastTheVertexLimitLeavesTheDestination) {
  struct Case {
    int before;
    bool merged;
  };
  // The piece has four vertices: 32763 + 4 is the largest level.
  const Case cases[] = {{32763, true}, {32764, false}, {32767, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.before);
    banktest::FrameLines frame;
    Ref<Shape> roads = new Shape;
    ASSERT_TRUE(roads->Resize(c.before));
    roads->TexCoord(0).Init(0, 0, 1, 1);
    roads->AddFaceWithSection(Poly{0, 1, 2}, SectionProperties());
    roads->SetBox(Vector3P(0, 0, 0), Vector3P(1, 1, 1));
    LevelState before(*roads);
    Ref<Shape> piece = Quad();
    piece->TexCoord(0).SetRange(-3, 0, 3, 1);
    piece->AddFlags(0x20);
    RoadVertexIndex index(-64, -64, 128);
    EXPECT_EQ(MergeRoadShape(*roads, *piece, Translation(Vector3P(7, 0, 0)), &index, true, false), c.merged);
    if (c.merged) {
      EXPECT_EQ(roads->NVertex(), MaxLevelVertices);
      EXPECT_EQ(Corners(*roads, 2), (std::vector<int>{32765, 32764, 32766}));
      continue;
    }
    EXPECT_TRUE(LevelState(*roads) == before);
    EXPECT_TRUE(frame.Has("lib/roads(1492) : Assertion failed 'roads->NVertex()+with->NVertex()<32768'"));
  }
}

// ---- the loose quad tree ---------------------------------------------------------------

namespace roadmergetest {

// Every item strictly overlapping the clamped rectangle, by brute force.
std::vector<int> Overlapping(const std::vector<RoadVertexIndex::Item> &items, float x0, float z0, float side, float minX,
                             float minZ, float maxX, float maxZ) {
  minX = std::clamp(minX, x0, x0 + side), maxX = std::clamp(maxX, x0, x0 + side);
  minZ = std::clamp(minZ, z0, z0 + side), maxZ = std::clamp(maxZ, z0, z0 + side);
  std::vector<int> found;
  for (const RoadVertexIndex::Item &i : items)
    if (i.minX < maxX && i.maxX > minX && i.minZ < maxZ && i.maxZ > minZ) found.push_back(i.vertex);
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<int> Found(const RoadVertexIndex &index, float minX, float minZ, float maxX, float maxZ) {
  AutoArray<RoadVertexIndex::Item> result;
  index.Find(result, minX, minZ, maxX, maxZ);
  std::vector<int> found;
  for (const RoadVertexIndex::Item &i : result) found.push_back(i.vertex);
  std::sort(found.begin(), found.end());
  return found;
}

} // namespace roadmergetest

TEST(RoadVertexIndex, FindAnswersExactlyTheOverlappingItemsPastTheArenas) {
  // 12,000 items (some of no extent, some reaching outside the root square)
  // are far more than the arenas hold.
  const float x0 = -100, z0 = 50, side = 400;
  RoadVertexIndex index(x0, z0, side);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-20.0f, 420.0f), size(0.0f, 3.0f), query(-40.0f, 440.0f);
  std::vector<RoadVertexIndex::Item> items;
  for (int i = 0; i < 12000; ++i) {
    float x = x0 + place(random), z = z0 + place(random);
    float w = i % 10 == 0 ? 0.0f : size(random), h = i % 10 == 0 ? 0.0f : size(random);
    if (i % 500 == 0) w = 150;
    RoadVertexIndex::Item item{x - w, x + w, z - h, z + h, uint16_t(i)};
    items.push_back(item);
    index.Add(item);
  }
  EXPECT_GT(index.HeapBlocks(), 0);
  for (int q = 0; q < 300; ++q) {
    float x = x0 + query(random), z = z0 + query(random), r = q % 3 == 0 ? 0.5f : 10.0f;
    ASSERT_EQ(Found(index, x - r, z - r, x + r, z + r), Overlapping(items, x0, z0, side, x - r, z - r, x + r, z + r))
        << x << " " << z;
  }
  // A rectangle past the root square is clamped onto its edge.
  EXPECT_EQ(Found(index, x0 + side + 5, z0, x0 + side + 50, z0 + side),
            Overlapping(items, x0, z0, side, x0 + side + 5, z0, x0 + side + 50, z0 + side));
}

TEST(RoadVertexIndex, ItemsOfNoExtentAtOnePointStayFindable) {
  RoadVertexIndex index(0, 0, 64);
  for (int i = 0; i < 100; ++i) index.Add(RoadVertexIndex::Item{10, 10, 20, 20, uint16_t(i)});
  EXPECT_EQ(Found(index, 9.5f, 19.5f, 10.5f, 20.5f).size(), 100u);
  // Strict overlap: a rectangle that only touches the point finds nothing.
  EXPECT_TRUE(Found(index, 10, 19, 11, 21).empty());
}

// Clipped copies of a level's faces (plain, back-face culled, on the
// terrain grid) and the software draw sequence of a level in engine calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/transLight.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/tlFixtures.hpp"

namespace faceArrayTest {

using RecordingCall = enginetest::RecordingEngine::Call;

// A level of the positions (all with the clip flags) whose faces are the
// index lists, grouped into sections of the given face counts and flags.
struct SectionSpec {
  // Number of consecutive faces the section takes. Sections consume the face list in order, so
  // their counts must not add up to more than the faces given.
  int faces;
  uint32_t flags;
};
// The EXPECT on Resize does not stop the helper: if it failed, the writes below would still run. A
// default clip of Outcodes leaves the surface flag out; Square adds it.
Ref<Shape> MakeLevel(const std::vector<Vector3P> &positions, const std::vector<std::vector<int>> &faces,
                     const std::vector<SectionSpec> &sections, uint32_t clip = TLClip::Outcodes) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(int(positions.size())));
  level->TexCoord(0).Init(0, 0, 1, 1);
  for (int i = 0; i < int(positions.size()); ++i) {
    level->SetPos(i) = positions[size_t(i)];
    level->SetNormal(i, Vector3P(0, 1, 0));
    level->SetClip(i, clip);
    level->TexCoord(0).SetUV(i, 0, 0);
  }
  // Faces have different lengths in the stream, so a section is bounded by the offsets that
  // AddFaceOnly returns and not by face numbers.
  std::vector<int> offsets;
  for (const std::vector<int> &f : faces) {
    Poly poly;
    for (int i = 0; i < int(f.size()); ++i) poly.Set(i, f[size_t(i)]);
    poly.SetN(int(f.size()));
    offsets.push_back(level->AddFaceOnly(poly));
  }
  // One closing offset more than there are faces, so that offsets[face + s.faces] also exists for
  // the last section. Three triangles of 8 bytes give 0, 8, 16, 24, and the second of three
  // one-face sections becomes 8 to 16.
  offsets.push_back(level->Faces().End());
  int face = 0;
  for (const SectionSpec &s : sections) {
    SectionProperties properties;
    properties.SetSpecial(s.flags);
    level->AddSection(ShapeSection(properties, offsets[size_t(face)], offsets[size_t(face + s.faces)]));
    face += s.faces;
  }
  level->RecalculateFaceFlags();
  return level;
}

// Turns the packed stream into index lists that can be compared with ==. The loop steps with Next
// because the distance to the following face depends on the vertex count of the current one.
std::vector<std::vector<int>> FacesOf(const FaceData &faces) {
  std::vector<std::vector<int>> out;
  for (int at = faces.Begin(); at < faces.End(); at = faces.Next(at)) {
    std::vector<int> face;
    for (int i = 0; i < faces[at].N(); ++i) face.push_back(faces[at].GetVertex(i));
    out.push_back(face);
  }
  return out;
}

// Checks that the sections cover the stream from 0 to End without gap or overlap. An emptied
// section passes, as its beg equals its end. The ASSERT leaves only this helper, so it protects
// sections[0] here but does not stop the calling test.
void ExpectTiling(const AutoArray<ShapeSection> &sections, const FaceData &faces) {
  ASSERT_GT(sections.Size(), 0);
  EXPECT_EQ(sections[0].beg, 0);
  for (int i = 1; i < sections.Size(); ++i) EXPECT_EQ(sections[i].beg, sections[i - 1].end) << i;
  EXPECT_EQ(sections[sections.Size() - 1].end, faces.End());
}

class FaceArrayTest : public ::testing::Test {
protected:
  // The scene keeps pointers to members of this same fixture. They are declared further down, but
  // all members are built before the constructor body runs.
  FaceArrayTest() {
    scene.camera = &scope.camera;
    scene.mainLight = &sun;
  }
  // The names of the calls of the software draw, in order.
  std::vector<RecordingCall> DrawCalls() const {
    // Other recorded calls are left out, so the expected sequence depends on these five names
    // only.
    std::vector<RecordingCall> out;
    for (const auto &c : scope.engine.calls)
      if (c.name == "SetDrawFlags" || c.name == "SetDepthBias" || c.name == "BeginMeshTL" ||
          c.name == "DrawFacesTL" || c.name == "EndMeshTL")
        out.push_back(c);
    return out;
  }
  void DrawSW(const Shape &level, uint32_t drawFlags, const AnimationContext *context = nullptr,
              const Landscape *land = nullptr) {
    // Both transforms are the identity, so the positions a test gives to MakeLevel are drawn where
    // they stand.
    level.Faces().DrawSW(level.Sections(), scene, land, Color(1, 1, 1, 1), LightList(), context, level, 0x3F,
                         drawFlags, MIdentity, MIdentity);
  }

  // Declared first, so it exists before the engine scope is set up and outlives it; lines written
  // during either are still caught.
  banktest::FrameLines lines;
  tltest::TLScope scope;
  LightSun sun;
  TLLightingScene scene;
};

// Two triangles in front of the camera: the first turns its back.
const std::vector<Vector3P> TwoTriangles = {Vector3P(0, 0, 5), Vector3P(1, 0, 5), Vector3P(0, 1, 5),
                                            Vector3P(0, 0, 6), Vector3P(1, 0, 6), Vector3P(0, 1, 6)};

// The edges from corner 0 to corners 1 and 2 run along +x and +y, so their cross product is +z,
// away from a viewer at the origin: a back face. Swapping two corners gives -z. Two corners span
// no plane, so the line must count as not turned away.
TEST_F(FaceArrayTest, BackFaceTestOfTheFirstThreeCorners) {
  const Vector3P positions[] = {Vector3P(0, 0, 5), Vector3P(1, 0, 5), Vector3P(0, 1, 5)};
  Poly back{0, 1, 2}, front{0, 2, 1}, line{0, 1};
  EXPECT_TRUE(back.View().IsBackFace(positions));
  EXPECT_FALSE(front.View().IsBackFace(positions));
  EXPECT_FALSE(line.View().IsBackFace(positions));
}

// With nothing to clip, the engine must receive the level's own FaceData, which the address
// comparison proves. The drawn range 0 to End still holds the first triangle, although it turns
// its back: no culling copy is made on this path.
TEST_F(FaceArrayTest, ALevelInsideDrawsFromItsOwnFacesWithItsBackFace) {
  Ref<Shape> level = MakeLevel(TwoTriangles, {{0, 1, 2}, {3, 5, 4}}, {{2, 0}});
  DrawSW(*level, 0);
  ASSERT_EQ(scope.engine.facesTL.size(), 1u);
  EXPECT_EQ(scope.engine.facesTL[0], &level->Faces());
  ASSERT_EQ(scope.engine.CallsOf("DrawFacesTL").size(), 1u);
  EXPECT_EQ(scope.engine.CallsOf("DrawFacesTL")[0].args, (std::vector<double>{0, double(level->Faces().End())}));
}

// All three vertices lie at z 150, past the far distance of 100, so the level has to be rejected
// before the engine is asked for a mesh.
TEST_F(FaceArrayTest, ALevelBeyondTheFarPlaneBeginsNoMesh) {
  Ref<Shape> level = MakeLevel({Vector3P(0, 0, 150), Vector3P(1, 0, 150), Vector3P(0, 1, 150)}, {{0, 2, 1}}, {{1, 0}});
  DrawSW(*level, 0);
  EXPECT_EQ(scope.engine.counts["BeginMeshTL"], 0);
  EXPECT_EQ(scope.engine.counts["DrawFacesTL"], 0);
}

TEST_F(FaceArrayTest, ClipWithCullingDropsTheBackFaceAndMaskZeroCopiesUnchanged) {
  Ref<Shape> level = MakeLevel(TwoTriangles, {{0, 1, 2}, {3, 5, 4}}, {{1, 0}, {1, 0}});
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  uint32_t andFlags = 0;
  // Clip is given a table that has been through DoClipping, as in the other Clip tests. The
  // combined flags are an output that this test does not look at.
  table.DoClipping(scope.camera, 0x3F, andFlags);
  FaceData copy;
  AutoArray<ShapeSection> sections;
  copy.Clip(level->Faces(), level->Sections(), sections, table, scope.camera, 0x3F, true);
  EXPECT_EQ(FacesOf(copy), (std::vector<std::vector<int>>{{3, 5, 4}}));
  ASSERT_EQ(sections.Size(), 2);
  EXPECT_EQ(sections[0].beg, sections[0].end);
  ExpectTiling(sections, copy);

  // The same copy and sections are filled a second time, so Clip must replace the earlier content:
  // appending would give three faces instead of two.
  copy.Clip(level->Faces(), level->Sections(), sections, table, scope.camera, 0, false);
  EXPECT_EQ(FacesOf(copy), FacesOf(level->Faces()));
  EXPECT_EQ(copy.NFaces(), 2);
  ExpectTiling(sections, copy);
}

TEST_F(FaceArrayTest, ClipKeepsEverySectionAndCutsAFaceAtTheNearPlane) {
  // Sections: inside, beyond far (emptied), crossing the near plane.
  Ref<Shape> level = MakeLevel({Vector3P(0, 0, 5), Vector3P(0, 1, 5), Vector3P(1, 0, 5), Vector3P(0, 0, 150),
                                Vector3P(0, 1, 150), Vector3P(1, 0, 150), Vector3P(0, 0, 0.5f), Vector3P(0, 1, 3),
                                Vector3P(1, 0, 3)},
                               {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}, {{1, 0}, {1, 0}, {1, 0}});
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  uint32_t andFlags = 0;
  table.DoClipping(scope.camera, 0x3F, andFlags);
  FaceData copy;
  AutoArray<ShapeSection> sections;
  // The third face has one vertex at z 0.5, before the near plane at z 1, and two at z 3. Cutting
  // removes that vertex and adds one on each of its two edges: 3 - 1 + 2 = 4.
  copy.Clip(level->Faces(), level->Sections(), sections, table, scope.camera, 0x3F, false);
  ASSERT_EQ(sections.Size(), 3);
  // The emptied section keeps its place, so section numbers in the copy still match those of the
  // level.
  EXPECT_EQ(sections[1].beg, sections[1].end);
  ExpectTiling(sections, copy);
  // The near-plane face gained a vertex.
  EXPECT_EQ(copy[sections[2].beg].N(), 4);
  EXPECT_FALSE(lines.Has("Assertion failed"));
}

TEST_F(FaceArrayTest, AddIfFrontAndAddClippedLeaveBackFacesOut) {
  // The second triangle crosses the near plane (z = 1).
  Ref<Shape> level = MakeLevel({Vector3P(0, 0, 5), Vector3P(1, 0, 5), Vector3P(0, 1, 5), Vector3P(0, 0, 0.5f),
                                Vector3P(0, 1, 3), Vector3P(1, 0, 3)},
                               {{0, 2, 1}, {3, 4, 5}}, {{2, 0}});
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  uint32_t andFlags = 0;
  table.DoClipping(scope.camera, 0x3F, andFlags);
  FaceData faces;
  // Both functions return the offset of the added face, or -1 when it was left out. The 0 returned
  // by the first accepted face below shows that the two refused ones wrote nothing.
  EXPECT_EQ(faces.AddIfFront(Poly{0, 1, 2}, table), -1);
  EXPECT_EQ(faces.AddClipped(Poly{0, 1, 2}, table, scope.camera, 0x3F), -1);
  EXPECT_EQ(faces.AddIfFront(Poly{0, 2, 1}, table), 0);
  const int clipped = faces.AddClipped(Poly{3, 4, 5}, table, scope.camera, 0x3F);
  // The triangle before it takes 8 bytes: 2 for the count and 2 for each of its three indices.
  ASSERT_EQ(clipped, 8);
  EXPECT_EQ(faces[clipped].N(), 4);
  EXPECT_EQ(faces.NFaces(), 2);
}

// Ten bytes hold a face of four corners: 2 for the count and 4 x 2 for the indices. Where the
// stream is already longer than the request, 62 bytes against 10, neither the capacity nor the
// content may shrink.
TEST(FaceArrayReserve, ReservesTenBytesPerFaceOrTheLength) {
  FaceData empty;
  empty.ReserveFaces(5);
  EXPECT_GE(empty.Capacity(), 50);
  FaceData filled;
  Poly big;
  for (int i = 0; i < 30; ++i) big.Set(i, i);
  big.SetN(30);
  filled.Add(big); // 62 bytes
  filled.ReserveFaces(1);
  EXPECT_GE(filled.Capacity(), 62);
  EXPECT_EQ(filled.Size(), 62);
}

// ---- surface faces ---------------------------------------------------------------------------

class FaceArraySurfaceTest : public FaceArrayTest {
protected:
  // 8 x 8 terrain cells of 10 m, rising 0.5 per cell along x.
  FaceArraySurfaceTest() : land(terrain.Make(1, 8, 10, [](int x, int) { return 0.5f * float(x); })) {
    // The terrain's scope brought an engine of its own; draw to the
    // recording one (each scope puts back the engine it found).
    GEngine = &scope.engine;
  }

  // A square on the ground from (x0, z0) to (x1, z1) in a section with the
  // flags; its vertices follow the surface (0x100).
  Ref<Shape> Square(float x0, float z0, float x1, float z1, uint32_t sectionFlags) {
    // The corners start at height 0; ClipOnSurface has to lift them, and only in a section whose
    // flags ask for it.
    return MakeLevel({Vector3P(x0, 0, z0), Vector3P(x0, 0, z1), Vector3P(x1, 0, z1), Vector3P(x1, 0, z0)},
                     {{0, 1, 2, 3}}, {{1, sectionFlags}}, TLClip::Outcodes | TLClip::OnSurface);
  }
  // Every piece lies in one cell and on one side of its diagonal, and
  // every vertex lies on the terrain + offset.
  void ExpectLaidInCells(const FaceData &copy, const TLVertexTable &table, float offset) {
    // The table must be the one given to ClipOnSurface, because the moved and the newly cut
    // vertices are read from it.
    for (int at = copy.Begin(); at < copy.End(); at = copy.Next(at)) {
      const FaceView face = copy[at];
      float cx = 0, cz = 0;
      for (int i = 0; i < face.N(); ++i) {
        cx += table.Pos(face.GetVertex(i)).X() / float(face.N());
        cz += table.Pos(face.GetVertex(i)).Z() / float(face.N());
      }
      // The cell is found from the mean of the corners and not from a corner, since corners may
      // lie on an edge shared by two cells.
      const float ci = std::floor(cx / 10), cj = std::floor(cz / 10);
      // The diagonal of cell (i, j) is the line x + z = (i + j + 1) * 10, and the sign tells the
      // half. A centre at (3, 14) in cell (0, 1) gives 17 - 20 = -3.
      const float side = cx + cz - (ci + cj + 1) * 10;
      for (int i = 0; i < face.N(); ++i) {
        const Vector3P &p = table.Pos(face.GetVertex(i));
        EXPECT_GE(p.X(), ci * 10 - 1e-3f);
        EXPECT_LE(p.X(), ci * 10 + 10 + 1e-3f);
        EXPECT_GE(p.Z(), cj * 10 - 1e-3f);
        EXPECT_LE(p.Z(), cj * 10 + 10 + 1e-3f);
        // The product is negative only when a vertex lies across the diagonal from the centre; on
        // the diagonal it is 0. With side -3, a vertex at (7, 17) gives -3 * 4 = -12 and fails.
        EXPECT_GE(side * (p.X() + p.Z() - (ci + cj + 1) * 10), -1e-3f);
        EXPECT_NEAR(p.Y(), land.SurfaceY(p.X(), p.Z()) + offset, 1e-3f);
      }
    }
  }

  terraintest::TerrainLandscapeScope terrain;
  Landscape &land;
};

// The square lies in cell (0, 1), whose diagonal is x + z = 20. Its corner sums run from 14 to 24,
// so the diagonal splits it in two.
TEST_F(FaceArraySurfaceTest, AFaceInsideOneCellIsCutOnlyAlongItsDiagonal) {
  Ref<Shape> level = Square(2, 12, 7, 17, 0x2);
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  FaceData copy;
  AutoArray<ShapeSection> sections;
  copy.ClipOnSurface(level->Faces(), level->Sections(), sections, table, scope.camera, &land, 0.25f);
  EXPECT_EQ(copy.NFaces(), 2);
  ExpectLaidInCells(copy, table, 0.25f);
  ExpectTiling(sections, copy);
}

TEST_F(FaceArraySurfaceTest, AFaceOverTwoByTwoCellsGivesAtMostEightLaidPieces) {
  // Three of the four cell pieces cross their diagonal.
  Ref<Shape> level = Square(4, 15, 14, 25, 0x2);
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  FaceData copy;
  AutoArray<ShapeSection> sections;
  copy.ClipOnSurface(level->Faces(), level->Sections(), sections, table, scope.camera, &land, 0.5f);
  // The piece in cell (1, 2) has sums from 30 to 39 and stays short of its diagonal at 40, so it
  // remains whole: 3 * 2 + 1 = 7.
  EXPECT_EQ(copy.NFaces(), 7);
  ExpectLaidInCells(copy, table, 0.5f);
  ExpectTiling(sections, copy);
}

TEST_F(FaceArraySurfaceTest, AHugeFaceIsCutOnlyInTheCellsWithinView) {
  // Two million metres each way: walking every cell would never end.
  Ref<Shape> level = Square(-1e6f, -1e6f, 1e6f, 1e6f, 0x2);
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  FaceData copy;
  AutoArray<ShapeSection> sections;
  copy.ClipOnSurface(level->Faces(), level->Sections(), sections, table, scope.camera, &land, 0);
  // Far 100 with both half-angle tangents 1: the cells within 174 m.
  EXPECT_GT(copy.NFaces(), 0);
  // A reach of 174 m each way touches cells -18 to 17, which is 36 per axis, and each cell gives
  // at most two halves.
  EXPECT_LE(copy.NFaces(), 2 * 36 * 36);
  ExpectTiling(sections, copy);
  // Choosing cells by distance is not enough: the pieces must also be cut at the far plane.
  for (int at = copy.Begin(); at < copy.End(); at = copy.Next(at))
    for (int i = 0; i < copy[at].N(); ++i) EXPECT_LE(table.Pos(copy[at].GetVertex(i)).Z(), 100.001f);
}

TEST_F(FaceArraySurfaceTest, SectionsWithoutTheSurfaceFlagAreOnlyClipped) {
  Ref<Shape> level = Square(4, 15, 14, 25, 0);
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  FaceData copy;
  AutoArray<ShapeSection> sections;
  copy.ClipOnSurface(level->Faces(), level->Sections(), sections, table, scope.camera, &land, 0.5f);
  EXPECT_EQ(FacesOf(copy), FacesOf(level->Faces()));
  // The vertices carry the surface clip flag, yet vertex 0 stays at 0. Laid on the terrain it
  // would be at 0.2 + 0.5 = 0.7, so the section's flag decides.
  EXPECT_EQ(table.Pos(0).Y(), 0);
}

TEST_F(FaceArraySurfaceTest, TheSurfaceOffsetIsTheShadowOffsetForShadowDraws) {
  scope.engine.surfaceOffset = 0.25f;
  scope.engine.shadowOffset = 0.75f;
  // The two draws differ only in bit 0x40, which selects the shadow offset. The ground at x 2 is
  // 0.1 high, so the expected heights are 0.35 and 0.85.
  for (const auto &[drawFlags, offset] : {std::pair<uint32_t, float>{0x2, 0.25f}, {0x42, 0.75f}}) {
    // Built anew for each round, because drawing moves the positions in the table and the second
    // round must start from flat ground.
    Ref<Shape> level = Square(2, 12, 7, 17, 0x2);
    TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
    level->Faces().Draw(level->Sections(), scene, &land, Color(1, 1, 1, 1), table, LightList(), nullptr, *level, 0x3F,
                        drawFlags, MIdentity);
    EXPECT_NEAR(table.Pos(0).Y(), land.SurfaceY(2, 12) + offset, 1e-4f) << drawFlags;
  }
}

// ---- the draw sequence -----------------------------------------------------------------------

TEST_F(FaceArrayTest, TheDrawSequenceWithItsDepthBias) {
  struct Case {
    uint32_t drawFlags;
    double bias;
  };
  // Bits 0x0C000000 act as a number from 0 to 3 worth 5 each: 1 gives 5 and 3 gives 15. Either 0x2
  // or 0x4 gives 16, and the last case shows that this replaces the 15 and is not added to it.
  const Case cases[] = {{0, 0}, {0x2, 16}, {0x4, 16}, {0x04000000, 5}, {0x0C000000, 15}, {0x0C000004, 16}};
  for (const Case &c : cases) {
    scope.engine.ClearRecord();
    // Sections 1 and 2 are hidden.
    Ref<Shape> level = MakeLevel(TwoTriangles, {{0, 2, 1}, {3, 5, 4}, {3, 4, 5}},
                                 {{1, 0}, {1, SectionFlags::IsHidden}, {1, SectionFlags::IsHiddenProxy | 0x400}});
    DrawSW(*level, c.drawFlags);
    const int end0 = level->GetSection(0).end;
    // The hidden sections leave a single range, that of the first face. The bias goes back to 0
    // after the mesh ends, so that it does not carry over into later draws.
    const std::vector<RecordingCall> expected = {{"SetDrawFlags", {double(c.drawFlags)}},
                                                 {"SetDepthBias", {c.bias}},
                                                 {"BeginMeshTL", {-1, double(c.drawFlags)}},
                                                 {"DrawFacesTL", {0, double(end0)}},
                                                 {"EndMeshTL", {-1}},
                                                 {"SetDepthBias", {0}}};
    EXPECT_EQ(DrawCalls(), expected) << c.drawFlags;
  }
}

TEST_F(FaceArrayTest, ARefusedMeshDrawsNothingAndIsNotEnded) {
  // Makes the recording engine refuse the mesh. EndMeshTL belongs to a mesh that was really begun,
  // so it must be missing here along with the draw.
  scope.engine.beginMeshTL = false;
  Ref<Shape> level = MakeLevel(TwoTriangles, {{0, 2, 1}}, {{1, 0}});
  DrawSW(*level, 0);
  EXPECT_EQ(scope.engine.counts["BeginMeshTL"], 1);
  EXPECT_EQ(scope.engine.counts["DrawFacesTL"], 0);
  EXPECT_EQ(scope.engine.counts["EndMeshTL"], 0);
}

TEST_F(FaceArrayTest, TheContextsCopiedSectionsAreDrawnAndOneFewerIsNotReadPast) {
  Ref<Shape> level = MakeLevel(TwoTriangles, {{0, 2, 1}, {3, 5, 4}, {3, 4, 5}}, {{1, 0}, {1, 0}, {1, 0}});
  // The context copied two sections of another level: the first hidden.
  Ref<Shape> other = MakeLevel(TwoTriangles, {{0, 2, 1}, {3, 5, 4}}, {{1, SectionFlags::IsHidden}, {1, 0}});
  AnimationContextStorage storage;
  AnimationContext context(storage);
  context.Init(*other);
  // The copied sections take the place of the level's own: the first is hidden although the level
  // shows it, and the level's third has no counterpart, so it must be skipped and not looked up
  // beyond the two copies.
  context.CopySections(*other);
  ASSERT_EQ(context.NSections(), 2);
  DrawSW(*level, 0, &context);
  const auto draws = scope.engine.CallsOf("DrawFacesTL");
  ASSERT_EQ(draws.size(), 1u);
  // Only section 1 remains. Both levels place it at bytes 8 to 16, so the range is the same
  // whichever of them it is taken from.
  EXPECT_EQ(draws[0].args, (std::vector<double>{double(level->GetSection(1).beg), double(level->GetSection(1).end)}));
  EXPECT_EQ(scope.engine.counts["EndMeshTL"], 1);
}

} // namespace faceArrayTest

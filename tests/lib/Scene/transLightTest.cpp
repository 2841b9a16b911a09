// The software vertex table: outcodes, filling and the obsolete transform
// modes, the outcode pass, projection, glow and material lighting, and the
// shared scratch blocks the arrays start on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "Es/Memory/memFunctions.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Scene/fogTable.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/sceneGlobals.hpp"
#include "lib/Scene/transLight.hpp"
#include "lib/Shape/animationContext.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/tlFixtures.hpp"

namespace transLightTest {

using tltest::LevelVertex;
using tltest::MakeTLLevel;

// The error lines that the transform and lighting wrote with that text.
int CountLines(const banktest::FrameLines &lines, const std::string &text) { return lines.Count("error: " + text); }

// ---- outcodes -------------------------------------------------------------------------------------

TEST(TLOutcodes, EachPlaneSetsItsBit) {
  struct Case {
    Vector3P point;
    uint32_t flags;
  };
  // A point exactly on a plane counts as inside: z = 1, z = 100 and x = 5 at z = 5 give no bit.
  // The side planes lie at x and y = +-z, so the last point, (-3, 3, 0.5), is too near, too far
  // left and too high at once.
  const Case cases[] = {
      {Vector3P(0, 0, 1), 0},           {Vector3P(0, 0, 0.999f), 0x01},   {Vector3P(0, 0, 100), 0},
      {Vector3P(0, 0, 100.001f), 0x02}, {Vector3P(5, 0, 5), 0},          {Vector3P(5.0001f, 0, 5), 0x08},
      {Vector3P(-5, 0, 5), 0},          {Vector3P(-5.0001f, 0, 5), 0x04}, {Vector3P(0, 5.0001f, 5), 0x10},
      {Vector3P(0, -5.0001f, 5), 0x20}, {Vector3P(-3, 3, 0.5f), 0x01 | 0x04 | 0x10},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ClipFlags(c.point, 1, 100), c.flags) << c.point.X() << "," << c.point.Y() << "," << c.point.Z();
}

TEST(TLOutcodes, WritingOutcodesClearsTheTopBitsAndKeepsTheLevelBits) {
  tltest::TLScope scope;
  // The flags cover three groups: the plane bits 0x3F, the level bits 0xF00 and the top four bits.
  Ref<Shape> level = MakeTLLevel({Vector3P(9, 0, 5)}, 0xF0000F3F);
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  uint32_t andFlags = 0;
  EXPECT_EQ(table.DoClipping(scope.camera, 63, andFlags), 0x08u);
  // The plane bits are replaced by the outcode 0x08, since x = 9 exceeds z = 5. The level bits
  // 0xF00 stay and the top bits are gone.
  EXPECT_EQ(table.Clip(0), 0x00000F08u);
  EXPECT_EQ(andFlags, 0x08u);
}

// ---- filling --------------------------------------------------------------------------------------

TEST(TLInit, ANewTableIsEmptyWithNeutralFaceFlags) {
  TLVertexTable table;
  EXPECT_EQ(table.NVertex(), 0);
  EXPECT_EQ(table.OrFlags(), 0x0FFFFF00u);
  EXPECT_EQ(table.AndFlags(), 0u);
}

TEST(TLInit, ThePlainModeTransformsEveryPositionByTheMatrix) {
  tltest::TLScope scope;
  // Seven vertices: one step of four and a remainder of three.
  std::vector<Vector3P> positions;
  for (int i = 0; i < 7; ++i) positions.push_back(Vector3P(0.3f * float(i), -1.7f + float(i), 2.1f * float(i) - 3));
  // The added 0x100 is a bit outside the planes. Filling must carry the whole value 0x13F over,
  // because outcodes are written only later, by DoClipping.
  Ref<Shape> level = MakeTLLevel(positions, 0x3F | 0x100);
  Matrix4P matrix;
  matrix.SetRotationY(0.7f);
  // Only the orientation is scaled and the position is set afterwards, so the offset (4, -2, 30)
  // itself is not enlarged.
  matrix.Orientation() *= 1.3f;
  matrix.SetPosition(Vector3P(4, -2, 30));
  TLVertexTable table(scope.camera, nullptr, *level, matrix);
  ASSERT_EQ(table.NVertex(), 7);
  EXPECT_EQ(table.OrFlags(), level->GetOrHints());
  EXPECT_EQ(table.AndFlags(), level->GetAndHints());
  for (int i = 0; i < 7; ++i) {
    // The comparison has no tolerance, so the step of four and the remainder must both give the
    // very result of FastTransform.
    EXPECT_EQ(table.Pos(i), matrix.FastTransform(positions[size_t(i)])) << i;
    EXPECT_EQ(table.Clip(i), 0x13Fu);
  }
}

TEST(TLInit, TheSharedClipValueOfALevelGivesEveryVertexItsFlags) {
  tltest::TLScope scope;
  Ref<Shape> level = MakeTLLevel({Vector3P(0, 0, 2), Vector3P(1, 0, 2), Vector3P(0, 1, 2)});
  // The level now holds one value standing for three vertices, while the table is read per vertex,
  // so filling has to spread it.
  level->ClipFlags().SetCondensed(0x23F, 3);
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  ASSERT_EQ(table.NVertex(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(table.Clip(i), 0x23Fu);
}

class TLObsoleteModes : public ::testing::Test {
protected:
  TLObsoleteModes() {
    // The object turned a quarter about the vertical, twice its size, 30 m
    // ahead of the camera.
    matrix.SetRotationY(1.5707964f);
    // Scaling comes before the position is set, which leaves the object at (1, 2, 30).
    matrix.Orientation() *= 2;
    matrix.SetPosition(Vector3P(1, 2, 30));
  }
  // Where the camera-aligned mode puts p: the object's scale and position
  // with the camera's axes.
  Vector3P Aligned(const Vector3P &p) const { return p * 2 + matrix.Position(); }
  // Where the upright mode puts p: the object's up kept, its direction
  // along +x.
  Vector3P Upright(const Vector3P &p) const {
    Matrix3P o;
    o.SetUpAndDirection(VUp, VAside);
    // For the point (0, 1, 0) the up axis is kept: doubled it is (0, 2, 0), and with the position
    // added it lands at (1, 4, 30).
    return o * p * 2 + matrix.Position();
  }
  // The expected places are worked out by another route than the table's, so a small rounding
  // difference is allowed. Vertices in the plain mode are compared exactly instead.
  static void ExpectNear(const Vector3P &a, const Vector3P &b) {
    EXPECT_NEAR(a.X(), b.X(), 1e-4f);
    EXPECT_NEAR(a.Y(), b.Y(), 1e-4f);
    EXPECT_NEAR(a.Z(), b.Z(), 1e-4f);
  }

  banktest::FrameLines lines;
  tltest::TLScope scope;
  Matrix4P matrix;
};

TEST_F(TLObsoleteModes, EachModeReportsOnEveryRunAndStillTransforms) {
  const std::vector<Vector3P> positions = {Vector3P(1, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1)};
  struct Case {
    const char *name;
    uint32_t modes[3];
  };
  // In the mixed case every vertex has a different mode, the third being the plain one, so the
  // modes must be applied vertex by vertex.
  const Case cases[] = {
      {"camera-aligned", {0x1000, 0x1000, 0x1000}},
      {"upright", {0x2000, 0x2000, 0x2000}},
      {"mixed", {0x1000, 0x2000, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LevelVertex> vertices;
    for (int i = 0; i < 3; ++i) vertices.push_back(LevelVertex{positions[size_t(i)], 0x3F | c.modes[i]});
    Ref<Shape> level = MakeTLLevel(vertices);
    // The lines are dropped for each case, or the count of 2 below would include the reports of
    // earlier cases.
    lines.lines.clear();
    TLVertexTable table(scope.camera, nullptr, *level, matrix);
    // The constructor has already filled the table once, so this is the second run. Two reports
    // for three vertices show that the report is made per run and not per vertex.
    table.Init(scope.camera, nullptr, *level, matrix);
    EXPECT_EQ(CountLines(lines, "Lib/transLight(243) : Obsolete"), 2);
    for (int i = 0; i < 3; ++i) {
      const uint32_t mode = c.modes[i];
      const Vector3P p = positions[size_t(i)];
      if (mode == 0x1000)
        ExpectNear(table.Pos(i), Aligned(p));
      else if (mode == 0x2000)
        ExpectNear(table.Pos(i), Upright(p));
      else
        EXPECT_EQ(table.Pos(i), matrix.FastTransform(p));
    }
  }
}

TEST(TLInit, AnimatedPositionsOfTheContextReplaceTheLevels) {
  tltest::TLScope scope;
  Ref<Shape> level = MakeTLLevel({Vector3P(0, 0, 2), Vector3P(1, 0, 2), Vector3P(0, 1, 2)});
  AnimationContextStorage storage;
  AnimationContext context(storage);
  context.Init(*level);
  // Not copied yet: the level's positions.
  TLVertexTable plain(scope.camera, &context, *level, MIdentity);
  EXPECT_EQ(plain.Pos(1), Vector3P(1, 0, 2));
  context.CopyVertices(*level);
  // This changes the context's copy and not the level. Vertex 0 is left alone and still reads the
  // same as in the level.
  context.SetPos(1) = Vector3P(7, 8, 9);
  TLVertexTable animated(scope.camera, &context, *level, MIdentity);
  EXPECT_EQ(animated.Pos(0), Vector3P(0, 0, 2));
  EXPECT_EQ(animated.Pos(1), Vector3P(7, 8, 9));
}

// ---- the outcode pass -----------------------------------------------------------------------------

TEST(TLClipping, MaskZeroKeepsOnlyTheLevelBits) {
  tltest::TLScope scope;
  Ref<Shape> level = MakeTLLevel({Vector3P(0, 0, -5), Vector3P(50, 0, 2)}, 0xF000043F);
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  // A value that is neither 0 nor a likely result shows that the call writes the flags even when
  // the mask lets nothing be tested.
  uint32_t andFlags = 77;
  EXPECT_EQ(table.DoClipping(scope.camera, 0, andFlags), 0u);
  EXPECT_EQ(andFlags, 0u);
  // Both points lie outside the frustum, but with no plane tested the plane bits are cleared all
  // the same, and only 0x400 remains of 0xF000043F.
  EXPECT_EQ(table.Clip(0), 0x400u);
  EXPECT_EQ(table.Clip(1), 0x400u);
}

TEST(TLClipping, AVertexTestsOnlyThePlanesItsFlagsAndTheMaskAllow) {
  tltest::TLScope scope;
  // Each vertex lies right of the frustum and nearer than the near plane.
  std::vector<LevelVertex> vertices = {{Vector3P(1, 0, 0.5f), 0x3F},
                                       {Vector3P(1, 0, 0.5f), 0x3F & ~0x08u},
                                       {Vector3P(1, 0, 0.5f), 0x08}};
  Ref<Shape> level = MakeTLLevel(vertices);
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  uint32_t andFlags = 0;
  // The mask allows the right and far planes only, so no vertex reports the near plane although
  // all are too near. The second vertex has the right plane switched off in its own flags and gets
  // 0, which also brings the common flags to 0.
  EXPECT_EQ(table.DoClipping(scope.camera, 0x08 | 0x02, andFlags), 0x08u);
  EXPECT_EQ(table.Clip(0), 0x08u);
  EXPECT_EQ(table.Clip(1), 0u);
  EXPECT_EQ(table.Clip(2), 0x08u);
  EXPECT_EQ(andFlags, 0u);
}

TEST(TLClipping, VerticesAllBeyondTheFarPlaneShareItsBit) {
  tltest::TLScope scope;
  std::vector<Vector3P> positions;
  // Depths run from 150 to 155, beyond the far plane at 100, while x and y stay within 5, so no
  // side plane is involved. Six vertices make one step of four and a remainder of two.
  for (int i = 0; i < 6; ++i) positions.push_back(Vector3P(float(i), -float(i), 150 + float(i)));
  Ref<Shape> level = MakeTLLevel(positions, 0x3F);
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  uint32_t andFlags = 0;
  EXPECT_EQ(table.DoClipping(scope.camera, 63, andFlags), 0x02u);
  EXPECT_EQ(andFlags, 0x02u);
}

// ---- projection -----------------------------------------------------------------------------------

TEST(TLPerspective, ProjectsClampsAndKeepsOneOverZ) {
  tltest::TLScope scope;
  // The first point is worked out by hand: x = 512 + 512 * 0.5 / 2 = 640 and y = 384 - 384 * 0.25
  // / 2 = 336, with 1/z = 0.5. The other two lie at three times the frustum's width, on opposite
  // corners.
  Ref<Shape> level = MakeTLLevel({Vector3P(0.5f, 0.25f, 2), Vector3P(3, -3, 1), Vector3P(-3, 3, 1)});
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  table.DoPerspective(scope.camera, 0);
  const ScreenProjection pr = ScreenProjection::Of(scope.camera);
  // The screen of 1024 x 768 maps x = +-z to its edges, y up.
  EXPECT_FLOAT_EQ(table.Vertex(0).x, 640);
  EXPECT_FLOAT_EQ(table.Vertex(0).y, 336);
  EXPECT_FLOAT_EQ(table.Vertex(0).rhw, 0.5f);
  EXPECT_FLOAT_EQ(table.Vertex(0).z, 0.5f * pr.zs + pr.zo);
  // Outside the viewport: clamped into it.
  EXPECT_EQ(table.Vertex(1).x, 1024);
  // Without the clamp the point (3, -3, 1) would land at (2048, 1536).
  EXPECT_EQ(table.Vertex(1).y, 768);
  EXPECT_EQ(table.Vertex(2).x, 0);
  EXPECT_EQ(table.Vertex(2).y, 0);
  Vector3P screen;
  // The function for a single point returns 1/z and must agree with what the table stores for the
  // same position.
  EXPECT_FLOAT_EQ(ProjectPoint(pr, Vector3P(0.5f, 0.25f, 2), screen), 0.5f);
  EXPECT_FLOAT_EQ(screen.X(), 640);
  EXPECT_FLOAT_EQ(screen.Y(), 336);
}

TEST(TLPerspective, DepthBiasScalesDepthAfterTheEnginesAdjustment) {
  tltest::TLScope scope;
  scope.engine.depthBiasCount = 2;
  scope.engine.depthBiasOffset = 0.125f;
  scope.engine.depthBiasScale = 0.5f;
  Ref<Shape> level = MakeTLLevel({Vector3P(0, 0, 4)});
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  table.DoPerspective(scope.camera, 0);
  const ScreenProjection pr = ScreenProjection::Of(scope.camera);
  // With 1/z = 0.25 the engine's scale and offset are applied to both depth terms first. The bias
  // count of 2 then takes two millionths off the result.
  const float expected = (0.25f * (pr.zs * 0.5f) + (0.125f + pr.zo * 0.5f)) * (1 - 2e-6f);
  EXPECT_FLOAT_EQ(table.Vertex(0).z, expected);
  EXPECT_NE(table.Vertex(0).z, 0.25f * pr.zs + pr.zo);
}

TEST(TLPerspective, WithClippingAVertexWithOutcodesIsParked) {
  tltest::TLScope scope;
  Ref<Shape> level = MakeTLLevel({Vector3P(0, 0, 0.5f), Vector3P(0.5f, 0.25f, 2)});
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  uint32_t andFlags = 0;
  // This must run before the projection, which reads the outcodes written here to decide which
  // vertices to park.
  table.DoClipping(scope.camera, 63, andFlags);
  table.DoPerspective(scope.camera, 63);
  const TLVertex &parked = table.Vertex(0);
  // The first vertex is nearer than the near plane and gets fixed coordinates instead of a
  // projection. Its neighbour has no outcode and is projected as usual.
  EXPECT_EQ(parked.x, 0.5f);
  EXPECT_EQ(parked.y, 0.5f);
  EXPECT_EQ(parked.z, 1.0f);
  EXPECT_EQ(parked.rhw, 1.0f);
  EXPECT_FLOAT_EQ(table.Vertex(1).x, 640);
}

TEST(TLSteps, FourAtATimeGivesWhatOneAtATimeGives) {
  tltest::TLScope scope;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The points cover the inside, the edge, the near and far planes, places far off to the side, a
  // coordinate that is not a number, and a depth of negative zero.
  const Vector3P points[] = {Vector3P(0.3f, -0.7f, 2.9f), Vector3P(5, 5, 5),      Vector3P(-5.5f, 6, 5),
                             Vector3P(0, 0, 0.5f),        Vector3P(1, 2, 150),    Vector3P(2000, -900, 3),
                             Vector3P(nan, 1, 2),         Vector3P(1, 1, -0.0f)};
  Matrix4P matrix;
  matrix.SetRotationX(0.4f);
  matrix.SetPosition(Vector3P(0.1f, 0.2f, 0.3f));
  for (const Vector3P &p : points) {
    // Entries 0 to 3 go four at a time, entry 4 alone.
    Ref<Shape> level = MakeTLLevel(std::vector<Vector3P>(5, p));
    TLVertexTable table(scope.camera, nullptr, *level, matrix);
    uint32_t andFlags = 0;
    table.DoClipping(scope.camera, 63, andFlags);
    // The mask of 0 projects every vertex, also those with outcodes, so the arithmetic is compared
    // for the awkward points too.
    table.DoPerspective(scope.camera, 0);
    // Bits are compared instead of values: NaN is not equal to itself, and 0 and -0 would pass as
    // equal.
    EXPECT_EQ(std::memcmp(&table.Pos(0), &table.Pos(4), sizeof(Vector3P)), 0);
    EXPECT_EQ(table.Clip(0), table.Clip(4));
    EXPECT_EQ(std::memcmp(&table.Vertex(0).x, &table.Vertex(4).x, 4 * sizeof(float)), 0);
    // All five vertices are the same point, so the flags they share are simply the plane bits of
    // any one of them.
    EXPECT_EQ(andFlags, table.Clip(4) & 0x3F);
  }
}

// ---- lighting -------------------------------------------------------------------------------------

TEST(TLColor, SaturateIntoAlphaMovesBrightnessIntoAlpha) {
  // The largest component is 2, so the colour is divided by 2 and the alpha multiplied by it: 0.25
  // becomes 0.5. Colours with no component above 1 stay as they are, and black causes no division.
  Color c(2, 1, 0.5f, 0.25f);
  c.SaturateIntoAlpha();
  EXPECT_EQ(c, Color(1, 0.5f, 0.25f, 0.5f));
  Color clear(0.3f, 0.2f, 0.1f, 0);
  clear.SaturateIntoAlpha();
  EXPECT_EQ(clear, Color(0.3f, 0.2f, 0.1f, 0));
  Color black(0, 0, 0, 1);
  black.SaturateIntoAlpha();
  EXPECT_EQ(black, Color(0, 0, 0, 1));
}

class TLLightingTest : public ::testing::Test {
protected:
  TLLightingTest() {
    sun.SetDiffuse(Color(0.5f, 0.4f, 0.3f, 1));
    sun.SetAmbient(Color(0.2f, 0.1f, 0.05f, 1));
    // The light shines straight down, so a normal of (0, 1, 0) has a cosine of 1 to it and (0, -1,
    // 0) a cosine of -1.
    sun.SetLightDirection(Vector3P(0, -1, 0));
    // The lighting scene holds bare pointers to the camera and the sun. Both are declared before
    // it in the fixture and so outlive it.
    scene.camera = &scope.camera;
    scene.mainLight = &sun;
    scene.constantColor = Color(0.5f, 0.25f, 1, 0.01f);
    scene.screenWidth = 640;
  }
  // A table of the level lit with the colour and draw flags.
  void LightTable(TLVertexTable &table, const Shape &level, uint32_t drawFlags, const LightList &lights = LightList(),
             const Color &color = Color(0.6f, 0.5f, 0.4f, 1)) {
    // Filling the table anew on every call lets a test light one table several times, or use it
    // for another level, without traces of the last run.
    table.Init(scope.camera, nullptr, level, MIdentity);
    table.DoLighting(scene, color, MIdentity, lights, level, drawFlags);
  }
  // The material lighting of a white-ish object colour as the lighting
  // combines it, for a normal at the cosine to the light.
  PackedColor ExpectedMaterial(const Color &color, float cosine, float alpha = 1) {
    TLMaterial material;
    TLMaterial::InitFromColor(material, color);
    // The colours are prepared on a copy, so working out an expected value leaves the fixture's
    // sun as the test set it.
    LightSun copy;
    copy.SetDiffuse(sun.GetDiffuse());
    copy.SetAmbient(sun.GetAmbient());
    copy.PrepareColors(material, 1);
    // A negative cosine counts as 0, which leaves a face turned away from the light with the
    // ambient terms only.
    Color c = copy.GetCombinedDiffuse() * std::max(0.0f, cosine) + copy.GetCombinedAmbient() + material.ambient;
    // Alpha has to be set before saturating, because saturating multiplies it when a component
    // exceeds 1.
    c.a = alpha;
    c.SaturateIntoAlpha();
    return PackedColor(c);
  }

  banktest::FrameLines lines;
  tltest::TLScope scope;
  LightSun sun;
  TLLightingScene scene;
};

TEST_F(TLLightingTest, ShadowDrawingIsRefusedAndLightsNothing) {
  Ref<Shape> level = MakeTLLevel({Vector3P(0, 0, 2)});
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  // A recognisable colour is put in beforehand. Finding it unchanged afterwards shows that the
  // refusal comes before any vertex is written.
  table.SetVertex(0).diffuse = PackedColor(0x12345678);
  table.DoLighting(scene, Color(1, 1, 1, 1), MIdentity, LightList(), *level, 0x40);
  EXPECT_EQ(CountLines(lines, "SW TL shadows no longer supported"), 1);
  EXPECT_EQ(table.Vertex(0).diffuse, PackedColor(0x12345678));
}

TEST_F(TLLightingTest, GlowModeOnAllFacesNeverReportsAndMixedModesReportOncePerCall) {
  Ref<Shape> glow = MakeTLLevel({Vector3P(0, 0, 2), Vector3P(0, 0, 3)}, 0x3F | 0x80000);
  TLVertexTable table;
  LightTable(table, *glow, 0);
  LightTable(table, *glow, 0);
  EXPECT_EQ(CountLines(lines, "Mixed SW ligting - obsolete"), 0);
  // One vertex has the glow mode and the other a different lighting mode, so the level has no
  // single mode for all its vertices.
  std::vector<LevelVertex> mixed = {{Vector3P(0, 0, 2), 0x3F | 0x80000}, {Vector3P(0, 0, 3), 0x3F | 0x40000}};
  Ref<Shape> mixedLevel = MakeTLLevel(mixed);
  LightTable(table, *mixedLevel, 0);
  EXPECT_EQ(CountLines(lines, "Mixed SW ligting - obsolete"), 1);
  // The lines are not cleared in between, so the total rises from 1 to 2: one report per call,
  // though two vertices are lit each time.
  LightTable(table, *mixedLevel, 0);
  EXPECT_EQ(CountLines(lines, "Mixed SW ligting - obsolete"), 2);
}

TEST_F(TLLightingTest, GlowAlphaFallsWithDistanceBeyondThreeMetres) {
  struct Case {
    Vector3P pos;
    float a;
  };
  // The value is 100 divided by the distance, which counts as at least 3, so 2 m and 3 m both give
  // 33.333. The distance uses all three axes: for (30, 40, 0.5) it is the root of 900 + 1600 +
  // 0.25, although the depth alone is below 3.
  const Case cases[] = {
      {Vector3P(0, 0, 2), 33.333f},           {Vector3P(0, 0, 3), 33.333f},
      {Vector3P(0, 0, 3.5f), 100 / 3.5f},     {Vector3P(0, 0, 400), 0.25f},
      {Vector3P(30, 40, 0.5f), 100 / std::sqrt(2500.25f)},
  };
  std::vector<Vector3P> positions;
  for (const Case &c : cases) positions.push_back(c.pos);
  Ref<Shape> level = MakeTLLevel(positions, 0x3F | 0x80000);
  TLVertexTable table;
  LightTable(table, *level, 0);
  // e = horizontal projection factor 1 x screen width 640 / 640; f = the
  // constant colour's alpha.
  const float e = 1, f = scene.constantColor.a;
  const Color base = scene.constantColor * sun.LitColorAmbient(0.5f);
  for (size_t i = 0; i < std::size(cases); ++i) {
    Color expected = base;
    expected.a = std::min(1.0f, cases[i].a * e * f);
    // Saturating follows the limit on alpha, as in the expected value for material lighting. The
    // other order could give a different alpha for a colour above 1.
    expected.SaturateIntoAlpha();
    EXPECT_EQ(table.Vertex(int(i)).diffuse, PackedColor(expected)) << i;
    EXPECT_EQ(table.Vertex(int(i)).specular, PackedColor(0xFF000000));
  }
  // Alpha is clamped at 1 for a bright constant colour.
  scene.constantColor.a = 1;
  LightTable(table, *level, 0);
  Color bright = scene.constantColor * sun.LitColorAmbient(0.5f);
  bright.a = 1;
  bright.SaturateIntoAlpha();
  EXPECT_EQ(table.Vertex(0).diffuse, PackedColor(bright));
}

TEST_F(TLLightingTest, MaterialLightingAddsTheMainLightsTerms) {
  const Color color(0.6f, 0.5f, 0.4f, 1);
  // The second normal points away from the light, so that vertex shows the ambient part alone.
  std::vector<LevelVertex> vertices = {{Vector3P(0, 0, 2), 0x3F, Vector3P(0, 1, 0), 0.25f, 0.75f},
                                       {Vector3P(0, 0, 3), 0x3F, Vector3P(0, -1, 0), 1, 0}};
  Ref<Shape> level = MakeTLLevel(vertices);
  TLVertexTable table;
  LightTable(table, *level, 0, LightList(), color);
  EXPECT_EQ(table.Vertex(0).diffuse, ExpectedMaterial(color, 1));
  EXPECT_EQ(table.Vertex(1).diffuse, ExpectedMaterial(color, -1));
  // Without fog the specular colour is black and opaque.
  EXPECT_EQ(table.Vertex(0).specular, PackedColor(0xFF000000));
  EXPECT_NEAR(table.Vertex(0).u0, 0.25f, 1e-4f);
  // Both texture coordinate sets of the vertex are filled from the level's first set.
  EXPECT_EQ(table.Vertex(0).u1, table.Vertex(0).u0);
  EXPECT_NEAR(table.Vertex(0).v0, 0.75f, 1e-4f);
  EXPECT_EQ(table.Vertex(0).v1, table.Vertex(0).v0);
  EXPECT_EQ(CountLines(lines, "Mixed SW ligting - obsolete"), 0);
  // The constant-alpha flag takes the scene's constant alpha.
  LightTable(table, *level, 0x200000, LightList(), color);
  EXPECT_EQ(table.Vertex(0).diffuse, ExpectedMaterial(color, 1, scene.constantColor.a));
}

TEST_F(TLLightingTest, FogFadesTheSpecularAlphaOrTheDiffuseAlpha) {
  const Color color(0.6f, 0.5f, 0.4f, 1);
  FogTable fog;
  fog.Build(10, 100);
  scene.objectFog = &fog;
  // Depths in the clear, in the fog and beyond its end; x and y count by
  // the projection factors (1 here).
  const std::vector<Vector3P> positions = {Vector3P(0, 0, 2), Vector3P(30, 40, 50), Vector3P(0, 0, 150)};
  Ref<Shape> level = MakeTLLevel(positions);
  TLVertexTable plain, fading;
  LightTable(plain, *level, 0, LightList(), color);
  // This draw flag moves the fog from the specular alpha to the diffuse alpha. Two tables are kept
  // so that both results can be compared for the same vertices.
  LightTable(fading, *level, 0x80000, LightList(), color);
  for (int i = 0; i < 3; ++i) {
    const Vector3P &p = positions[size_t(i)];
    // The fog table is asked with the squared distance and answers from 0 for clear to 255 for
    // full fog, which is brought to the range 0 to 1.
    const float f = float(fog.Lookup(p.SquareSize())) / 255.0f;
    // Fog in the specular alpha; the diffuse colour as without fog.
    EXPECT_EQ(plain.Vertex(i).specular, PackedColor(Color(0, 0, 0, 1 - f))) << i;
    EXPECT_EQ(plain.Vertex(i).diffuse, ExpectedMaterial(color, 1)) << i;
    // Fog in the diffuse alpha; the specular colour opaque black.
    EXPECT_EQ(fading.Vertex(i).specular, PackedColor(0xFF000000)) << i;
    EXPECT_EQ(fading.Vertex(i).diffuse, ExpectedMaterial(color, 1, 1 - f)) << i;
  }
  // These checks confirm that the chosen positions really meet clear air, fog and full fog.
  // Without them the loop above could pass with no fog at work.
  EXPECT_EQ(fog.Lookup(positions[0].SquareSize()), 0);
  EXPECT_GT(fog.Lookup(positions[1].SquareSize()), 0);
  EXPECT_EQ(fog.Lookup(positions[2].SquareSize()), 255);
}

TEST_F(TLLightingTest, BlackMaterialFlags) {
  Ref<Shape> level = MakeTLLevel({Vector3P(0, 0, 2)});
  TLVertexTable table;
  // The result is opaque black although the sun has both diffuse and ambient light, so the flag
  // also removes the ambient part.
  LightTable(table, *level, 0x1);
  EXPECT_EQ(table.Vertex(0).diffuse, PackedColor(Color(0, 0, 0, 1)));
  // The top bit is black too and prepares the lights even by day.
  Ref<LightPoint> lamp = new LightPoint(Color(1, 0, 0, 1), Color(0, 1, 0, 1));
  TLMaterial white;
  TLMaterial::InitFromColor(white, Color(1, 1, 1, 1));
  // The lamp is first prepared with a white material to give it a combined ambient above 0. Only
  // then do the zeros at the end show that lighting has prepared it again, with black.
  lamp->PrepareColors(white, 1);
  ASSERT_GT(lamp->GetCombinedAmbient().r, 0);
  LightList lights;
  lights.Add(Ref<Light>(lamp.GetRef()));
  // A night factor of 0 lies below the limit at which point lights count, so the lamp being
  // prepared here is due to the draw flag.
  sun.SetNightFactor(0);
  LightTable(table, *level, 0x80000000u, lights);
  EXPECT_EQ(table.Vertex(0).diffuse, PackedColor(Color(0, 0, 0, 1)));
  EXPECT_EQ(lamp->GetCombinedAmbient().r, 0);
  EXPECT_EQ(lamp->GetCombinedAmbient().g, 0);
}

TEST_F(TLLightingTest, PointLightsCountFromANightFactorOfOneHundredth) {
  Ref<Shape> level = MakeTLLevel({Vector3P(0, 0, 2)});
  // A bright blue lamp right at the vertex: at a night factor of 0.01 it
  // still adds about 1.2 to the blue of the vertex.
  Ref<LightPoint> lamp = new LightPoint(Color(0, 0, 500, 1), Color(0, 0, 500, 1));
  lamp->SetPosition(Vector3P(0, 0, 2));
  LightList lights;
  lights.Add(Ref<Light>(lamp.GetRef()));
  TLVertexTable alone, dark, night;
  // Just below the limit the lamp must change nothing, however bright it is. At exactly 0.01 it
  // counts, so the limit itself belongs to the lit side.
  sun.SetNightFactor(0.0099f);
  LightTable(alone, *level, 0);
  LightTable(dark, *level, 0, lights);
  EXPECT_EQ(dark.Vertex(0).diffuse, alone.Vertex(0).diffuse);
  sun.SetNightFactor(0.01f);
  LightTable(night, *level, 0, lights);
  EXPECT_NE(night.Vertex(0).diffuse, alone.Vertex(0).diffuse);
}

TEST_F(TLLightingTest, TheCounterGrowsByTheVerticesLit) {
  Ref<Shape> level = MakeTLLevel({Vector3P(0, 0, 2), Vector3P(0, 0, 3), Vector3P(0, 0, 4)});
  TLVertexTable table;
  // Lighting once beforehand makes sure the counter exists before it is looked up.
  LightTable(table, *level, 0);
  PerfCounters &events = GEventCounters();
  const int slot = events.Find("TLMat");
  ASSERT_GE(slot, 0);
  EXPECT_EQ(std::string(events.Slot(slot).category), "\"other\"");
  // The counters are global and may hold amounts from earlier lighting, so only the growth over
  // one call is compared: 3 for three vertices.
  const int before = events.Slot(slot).value;
  LightTable(table, *level, 0);
  EXPECT_EQ(events.Slot(slot).value - before, 3);
}

// ---- storage --------------------------------------------------------------------------------------

// Counts the heap requests while it lives.
class TLHeapCounter : public MemFunctions {
public:
  // Installing returns the functions that were in place. They do the real work for every request
  // and are put back by the destructor, so counters must end in the reverse order of their
  // creation.
  TLHeapCounter() : _base(InstallMemFunctions(this)) {}
  ~TLHeapCounter() override { InstallMemFunctions(_base); }
  void *New(size_t size) override {
    // Both forms of New are counted, since a request may come with or without its source position.
    // Releases are passed on uncounted.
    ++requests;
    return _base->New(size);
  }
  void *New(size_t size, const char *file, int line) override {
    ++requests;
    return _base->New(size, file, line);
  }
  void Delete(void *mem) override { _base->Delete(mem); }
  void Delete(void *mem, const char *file, int line) override { _base->Delete(mem, file, line); }
  int requests = 0;

private:
  MemFunctions *_base;
};

bool BlocksInUse() {
  // One free block is enough for a false answer, so true means that a table has taken the whole
  // set.
  for (int i = 0; i < TLScratchBlocks::Count; ++i)
    if (!TLScratch().IsInUse(i)) return false;
  return true;
}

TEST(TLStorage, UpTo1024VerticesUseTheSharedBlocks) {
  tltest::TLScope scope;
  // 1024 vertices are the most the shared blocks hold. The second level gets one more, 1025, to
  // lie just past the limit.
  std::vector<Vector3P> positions(1024, Vector3P(0, 0, 2));
  Ref<Shape> full = MakeTLLevel(positions);
  positions.push_back(Vector3P(0, 0, 2));
  Ref<Shape> over = MakeTLLevel(positions);
  // The first table ever made allocates the blocks themselves.
  { TLVertexTable warm(scope.camera, nullptr, *full, MIdentity); }
  ASSERT_FALSE(TLScratch().IsInUse(0));
  {
    // The counter starts only after the levels are built, so their memory is not counted. It is
    // declared before the tables, so it is still in place when they are released.
    TLHeapCounter heap;
    TLVertexTable first(scope.camera, nullptr, *full, MIdentity);
    uint32_t andFlags;
    first.DoClipping(scope.camera, 63, andFlags);
    first.DoPerspective(scope.camera, 0);
    // Filling, the outcode pass and the projection all work within the shared blocks, with no heap
    // request at any step.
    EXPECT_EQ(heap.requests, 0);
    EXPECT_TRUE(BlocksInUse());
    // A second table while the first lives takes the heap.
    TLVertexTable second(scope.camera, nullptr, *full, MIdentity);
    // The blocks serve one table at a time. The second table makes three requests, as do the other
    // tables in these tests that take the heap.
    EXPECT_EQ(heap.requests, 3);
  }
  EXPECT_FALSE(TLScratch().IsInUse(0));
  {
    TLHeapCounter heap;
    TLVertexTable large(scope.camera, nullptr, *over, MIdentity);
    // A table that is too large takes none of the blocks, not even some of them, and leaves them
    // all free for another table.
    EXPECT_EQ(heap.requests, 3);
    EXPECT_FALSE(TLScratch().IsInUse(0));
    EXPECT_FALSE(TLScratch().IsInUse(1));
    EXPECT_FALSE(TLScratch().IsInUse(2));
  }
  {
    // Once the others are gone the blocks are free again; a table that
    // grows past them by clipping moves to the heap and frees them.
    TLHeapCounter heap;
    TLVertexTable again(scope.camera, nullptr, *full, MIdentity);
    EXPECT_EQ(heap.requests, 0);
    // The new vertex lies halfway between vertices 0 and 1. Both are at (0, 0, 2), so it is too,
    // and it becomes number 1024, the first one past the blocks.
    again.AddLerpVertex(0, 1, 0.5f);
    EXPECT_EQ(again.NVertex(), 1025);
    EXPECT_FALSE(TLScratch().IsInUse(0));
    EXPECT_EQ(again.Pos(1024), Vector3P(0, 0, 2));
  }
}

// A frame that says the caller is not the main thread.
class TLOtherThreadFrame : public banktest::FrameLines {
public:
  // The rest of the frame behaves as in its base, so the thread check is the only thing that
  // differs from the other storage test.
  bool CheckMainThread() override { return false; }
};

TEST(TLStorage, ATableOffTheMainThreadTakesTheHeap) {
  tltest::TLScope scope;
  // Sixteen vertices would fit the blocks easily, so the three heap requests can only be due to
  // the thread.
  Ref<Shape> level = MakeTLLevel(std::vector<Vector3P>(16, Vector3P(0, 0, 2)));
  TLOtherThreadFrame frame;
  // The counter comes after the level and the frame, so it sees the requests of the table alone.
  TLHeapCounter heap;
  TLVertexTable table(scope.camera, nullptr, *level, MIdentity);
  EXPECT_EQ(heap.requests, 3);
  EXPECT_FALSE(TLScratch().IsInUse(0));
  EXPECT_FALSE(TLScratch().IsInUse(1));
  EXPECT_FALSE(TLScratch().IsInUse(2));
}

} // namespace transLightTest

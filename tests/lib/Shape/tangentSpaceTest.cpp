// Corner tangent frames, tangent space of levels, texel areas of sections
// and the texture-area table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/tangentFrame.hpp"
#include "lib/Engine/txtBank.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::DummyEngineScope;
using banktest::FrameLines;

namespace {
Vector3P Unpacked(const Vector3Compressed &c) { return c.Get(); }

void ExpectNearDirection(const Vector3P &a, const Vector3P &b, float tolerance) {
  EXPECT_NEAR(a.X(), b.X(), tolerance);
  EXPECT_NEAR(a.Y(), b.Y(), tolerance);
  EXPECT_NEAR(a.Z(), b.Z(), tolerance);
}

int AddVertex(Shape &level, Vector3P pos, float u, float v) {
  VertexData d;
  d.pos = pos;
  d.norm = Vector3P(0, 1, 0);
  d.u = u;
  d.v = v;
  return level.AddVertexAppend(d);
}

// Right triangles in the y = 0 plane, each with its own three vertices;
// uvScale[i] scales the coordinates of triangle i.
Ref<Shape> Triangles(const std::vector<float> &uvScale, const SectionProperties &properties) {
  Ref<Shape> level = new Shape;
  // The range is set before the first vertex because coordinates are packed relative to it. The
  // scales used by the tests go up to 1 and so stay inside 0 to 2.
  level->TexCoord(0).Init(0, 0, 2, 2);
  for (size_t i = 0; i < uvScale.size(); ++i) {
    // The legs are 1 long and the triangles start 2 apart, so they never touch. Each has a surface
    // of 0.5 and a mapped area of s * s / 2, which makes the ratio of surface to mapping 1 / (s *
    // s).
    float x = float(i) * 2, s = uvScale[i];
    int a = AddVertex(*level, Vector3P(x, 0, 0), 0, 0);
    int b = AddVertex(*level, Vector3P(x + 1, 0, 0), s, 0);
    int c = AddVertex(*level, Vector3P(x, 0, 1), 0, s);
    // With the order a, c, b the cross product of (c - a) and (b - a) is (0, 1, 0), the same
    // direction as the vertex normals.
    level->AddFaceOnly(Poly{a, c, b});
  }
  level->SetSingleSection(properties);
  return level;
}
} // namespace

// ---- corner frames -----------------------------------------------------------------------

TEST(CornerTangentFrame, DegenerateMappingFallsBackToAnAxis) {
  struct Case {
    Vector3P normal, tangent, bitangent;
  };
  // The expected bitangent is the cross product of normal and tangent: (0, 1, 0) x (1, 0, 0) = (0,
  // 0, -1). The second normal lies along the x axis itself, so the y axis has to serve as the
  // tangent.
  const Case cases[] = {{Vector3P(0, 1, 0), Vector3P(1, 0, 0), Vector3P(0, 0, -1)},
                        {Vector3P(1, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1)}};
  for (const Case &c : cases) {
    Vector3Compressed t, b;
    // All three corners share one texture coordinate, so the mapping has no direction. The result
    // is false, yet both outputs are written; a caller cannot read false as "outputs unchanged".
    EXPECT_FALSE(CalculateCornerTangentFrame(Vector3Compressed(c.normal), Vector3P(0, 0, 0), Vector3P(1, 0, 0),
                                             Vector3P(0, 0, 1), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, t, b, 8,
                                             8));
    EXPECT_EQ(t, Vector3Compressed(c.tangent));
    EXPECT_EQ(b, Vector3Compressed(c.bitangent));
  }
}

TEST(CornerTangentFrame, AxesAreTiltedPerpendicularToThePrecisionNormal) {
  Vector3Compressed t, b;
  ASSERT_TRUE(CalculateCornerTangentFrame(Vector3Compressed(Vector3P(0, 1, 0)), Vector3P(0, 0, 0), Vector3P(1, 0, 0),
                                          Vector3P(0, 0, 1), {0, 0}, {1, 0}, {0, 1}, t, b, 4, 4));
  // O = N = 1/15: n' = (1/15, sqrt(1 - 2/225), 1/15).
  const float o = 1.0f / 15;
  // The y component makes up the rest of the unit length: 1/225 + 1/225 + (1 - 2/225) = 1.
  Vector3P tilted(o, std::sqrt(1 - 2 * o * o), o);
  Vector3P tangent = Unpacked(t), bitangent = Unpacked(b);
  // Packed components move in steps of 1/511. The tolerance of four steps, about 0.008, leaves
  // room for the rounding errors that a dot product adds up over its components.
  const float packing = 4.0f / 511;
  EXPECT_NEAR(tangent.DotProduct(tilted), 0, packing);
  EXPECT_NEAR(bitangent.DotProduct(tilted), 0, packing);
  EXPECT_NEAR(tangent.DotProduct(bitangent), 0, packing);
  // A unit vector with x near 1 that is perpendicular to the tilted normal needs y near -(1/15) /
  // 0.9956, about -0.067. The bound of -0.03 below therefore proves the tilt and cannot be met by
  // packing error alone.
  EXPECT_GT(tangent.X(), 0.99f);
  EXPECT_GT(bitangent.Z(), 0.99f);
  // The tilt leans both below the plane y = 0.
  EXPECT_LT(tangent.Y(), -0.03f);
  EXPECT_LT(bitangent.Y(), -0.03f);
}

TEST(CornerTangentFrame, DirectionsAlongTheNormalWriteNothing) {
  // Both outputs start with a marker value, so that a write would show.
  Vector3Compressed t(Vector3P(0, 0, 1)), b(Vector3P(0, 0, 1));
  // The mapping is sound here, but both edges run along the normal and vanish when projected onto
  // its plane. Unlike the degenerate mapping above, this failure leaves the outputs as they were.
  EXPECT_FALSE(CalculateCornerTangentFrame(Vector3Compressed(Vector3P(0, 1, 0)), Vector3P(0, 0, 0), Vector3P(0, 1, 0),
                                           Vector3P(0, 2, 0), {0, 0}, {1, 0}, {0, 1}, t, b, 8, 8));
  EXPECT_EQ(t, Vector3Compressed(Vector3P(0, 0, 1)));
  EXPECT_EQ(b, Vector3Compressed(Vector3P(0, 0, 1)));
}

TEST(DiagonalPair, FortyFiveDegreesAroundTheProjectedDirection) {
  Vector3P a, b;
  // The part along the normal is removed first: (2, 5, 0) becomes (2, 0, 0), then the unit
  // direction (1, 0, 0). Turning it 45 degrees either way gives x = 1 / sqrt(2) and z = +-1 /
  // sqrt(2), whatever the input length.
  DiagonalPairAroundNormal(Vector3P(2, 5, 0), Vector3P(0, 1, 0), a, b);
  ExpectNearDirection(a, Vector3P(0.70710677f, 0, 0.70710677f), 1e-6f);
  ExpectNearDirection(b, Vector3P(0.70710677f, 0, -0.70710677f), 1e-6f);
  // A direction along the normal projects to zero length. Both results must then be exact zero
  // vectors, not the outcome of a division by zero.
  DiagonalPairAroundNormal(Vector3P(0, 3, 0), Vector3P(0, 1, 0), a, b);
  EXPECT_EQ(a, Vector3P(0, 0, 0));
  EXPECT_EQ(b, Vector3P(0, 0, 0));
}

// ---- tangent space of a level ------------------------------------------------------------

TEST(LevelTangentSpace, WithoutSectionsThePairsStayDefault) {
  Ref<Shape> level = new Shape;
  AddVertex(*level, Vector3P(0, 0, 0), 0, 0);
  AddVertex(*level, Vector3P(1, 0, 0), 1, 0);
  level->GenerateTangentSpace(nullptr, 0);
  // The pairs are sized by the vertex count even when there is no section whose corners could fill
  // them.
  ASSERT_EQ(level->Tangents().Size(), 2);
  for (const TangentPair &p : level->Tangents()) {
    EXPECT_EQ(p.u, Vector3Compressed(Vector3P(0, 0, 1)));
    EXPECT_EQ(p.v, Vector3Compressed(Vector3P(1, 0, 0)));
  }
}

TEST(LevelTangentSpace, FailingCornerIsReportedWithItsVertices) {
  LODShape model;
  model.SetName(RString("crate"));
  Ref<Shape> level = new Shape;
  level->TexCoord(0).Init(0, 0, 1, 1);
  // The three corners of the face share one texture coordinate, which forces the failure. The
  // fourth vertex belongs to no face and shows what happens to vertices the walk never reaches.
  AddVertex(*level, Vector3P(0, 0, 0), 0.5f, 0.5f);
  AddVertex(*level, Vector3P(0, 0, 1), 0.5f, 0.5f);
  AddVertex(*level, Vector3P(1, 0, 0), 0.5f, 0.5f);
  AddVertex(*level, Vector3P(1, 0, 1), 1, 1);
  level->AddFaceOnly(Poly{0, 1, 2});
  level->SetSingleSection(SectionProperties());
  // The expected report begins with "crate:1", so the model needs its name and the level before
  // the tangent space is generated.
  model.AddShape(level, 1);
  FrameLines frame;
  level->GenerateTangentSpace(&model, 0);
  EXPECT_EQ(frame.lines,
            (std::vector<std::string>{"report: Warning: crate:1 Error while trying to generate ST for vertices: 0, 1, 2"}));
  // The fallback frame was written; the unreached vertex keeps the default.
  EXPECT_EQ(level->Tangents()[0].u, Vector3Compressed(Vector3P(1, 0, 0)));
  EXPECT_EQ(level->Tangents()[3].u, Vector3Compressed(Vector3P(0, 0, 1)));
}

// ---- texel areas -------------------------------------------------------------------------

TEST(TexelAreas, EvenMappingGivesItsRatioWithoutWarning) {
  DummyEngineScope scope;
  // The texture file exists here, so the missing warning comes from the even mapping and not from
  // an unknown texture.
  scope.WriteTexture("data\\even.paa");
  SectionProperties p;
  p.SetTexture(scope.Bank()->Load("data\\even.paa"));
  Ref<Shape> level = Triangles({0.5f, 0.5f, 0.5f}, p);
  FrameLines frame;
  level->CalculateTexelAreas();
  // Scale 0.5 maps a surface of 0.5 to an area of 0.125, and 0.5 / 0.125 = 4.
  EXPECT_NEAR(level->GetSection(0).GetAreaOTex(0), 4.0f, 1e-3f);
  EXPECT_TRUE(frame.lines.empty());
}

TEST(TexelAreas, UnevenMappingTakesTheBulkAndWarnsWithAKnownTexture) {
  // Nine triangles at ratio 1 and one (10 % of the area) at ratio 5.
  std::vector<float> scales(9, 1.0f);
  // This scale gives a mapped area of 0.1 and so a ratio of 0.5 / 0.1 = 5.
  scales.push_back(1.0f / std::sqrt(5.0f));
  for (bool known : {true, false}) {
    SCOPED_TRACE(known);
    DummyEngineScope scope;
    if (known) scope.WriteTexture("data\\wall.paa", 4, 4);
    SectionProperties p;
    p.SetTexture(scope.Bank()->Load("data\\wall.paa"));
    Ref<Shape> level = Triangles(scales, p);
    FrameLines frame;
    level->CalculateTexelAreas();
    // A plain mean of the ten ratios would be (9 * 1 + 5) / 10 = 1.4. The expected 1 shows that
    // the outlying tenth does not pull the result, with or without a known texture.
    EXPECT_NEAR(level->GetSection(0).GetAreaOTex(0), 1.0f, 1e-3f);
    if (known) {
      ASSERT_EQ(frame.lines.size(), 1u);
      // Texel sizes are the root of the ratio divided by the texture width of 4: sqrt(1) / 4 =
      // 0.25 and sqrt(5) / 4 = 0.559.
      EXPECT_NE(frame.lines[0].find(": UV mapping too varied on data\\wall.paa, stage 0: texel size used 0.25, max 0.559"),
                std::string::npos)
          << frame.lines[0];
      EXPECT_NE(frame.lines[0].find(", min 0.25"), std::string::npos);
    } else {
      EXPECT_TRUE(frame.lines.empty());
    }
  }
}

TEST(TexelAreas, DegenerateFaceIsReportedAndSkipped) {
  Ref<Shape> level = Triangles({1.0f}, SectionProperties());
  Ref<Shape> two = new Shape;
  two->TexCoord(0).Init(0, 0, 1, 1);
  AddVertex(*two, Vector3P(0, 0, 0), 0, 0);
  AddVertex(*two, Vector3P(1, 0, 0), 1, 0);
  two->AddFaceOnly(Poly{0, 1});
  two->SetSingleSection(SectionProperties());
  FrameLines frame;
  two->CalculateTexelAreas();
  EXPECT_EQ(frame.lines, (std::vector<std::string>{"report: Degenerate face - 2 vertices"}));
  // With its only face skipped the section keeps the marker for "not computed", which stays
  // distinct from a computed area.
  EXPECT_EQ(two->GetSection(0).GetAreaOTex(0), SectionProperties::AreaNotComputed);
}

TEST(TextureAreas, StagesBySourceAndCheckAfterRebuild) {
  DummyEngineScope scope;
  ParamFile cfg;
  const std::string text = "class Mat {"
                           " class Stage1 { texture = \"data\\detail.paa\"; uvSource = \"tex\";"
                           "   class uvTransform { aside[] = {2, 0, 0}; up[] = {0, 2, 0}; dir[] = {0, 0, 1};"
                           "   pos[] = {0, 0, 0}; }; };"
                           " class Stage2 { texture = \"data\\normal.paa\"; uvSource = \"norm\"; };"
                           "};";
  ASSERT_EQ(cfg.ParseText(text.c_str(), text.size(), "mat.cfg"), LSOK);
  Ref<TexMaterial> material = new TexMaterial(cfg >> "Mat");
  ASSERT_EQ(material->GetLastStage(), 2);
  SectionProperties p;
  p.SetTexture(scope.Bank()->Load("data\\base.paa"));
  p.SetMaterial(material);
  Ref<Shape> level = Triangles({0.5f}, p);
  // The table is built from the areas stored in the sections, so these must be computed first.
  // With scale 0.5 the area is 4.
  level->CalculateTexelAreas();
  float area = level->GetSection(0).GetAreaOTex(0);
  FrameLines frame;
  level->BuildTextureAreas(level->TextureAreas());
  const TextureAreaTable &table = level->TextureAreas();
  EXPECT_TRUE(table.IsValid());
  EXPECT_FLOAT_EQ(table.Find(p.GetTexture()), area);
  // The transform of stage 1 doubles both coordinates, so its texture repeats four times over the
  // same surface and one copy covers a quarter: 4 / 4 = 1.
  EXPECT_FLOAT_EQ(table.Find(material->GetStageTexture(1)), area / 4);
  // The source "norm" yields no area. The texture still reads as 0, and the build reports the
  // source once.
  EXPECT_EQ(table.Find(material->GetStageTexture(2)), 0.0f);
  EXPECT_EQ(frame.Count("error: lib/Shape/Shape(5844) : UVSource not implemented"), 1);
  EXPECT_TRUE(level->CheckTextureAreas());
  // The check compares the table with the current section areas, so changing an area without a
  // rebuild makes it fail. A cleared table fails as well.
  level->GetSection(0).SetAreaOTex(0, area * 2);
  EXPECT_FALSE(level->CheckTextureAreas());
  level->ClearTextureAreas();
  EXPECT_FALSE(level->CheckTextureAreas());
}

TEST(TextureAreas, AddKeepsTheLargerValueAndANewFlag) {
  DummyEngineScope scope;
  Ref<Texture> a = scope.Bank()->Load("data\\a.paa"), b = scope.Bank()->Load("data\\b.paa");
  TextureAreaTable table;
  table.Add(a, 2, 0);
  table.Add(b, 1, 1);
  // Value and flag merge separately. This call leaves the value at 2 but sets the flag; the next
  // raises the value to 5 and its flag of 0 does not clear the 1.
  table.Add(a, 1, 1);
  table.Add(a, 5, 0);
  ASSERT_EQ(table.Size(), 2);
  EXPECT_EQ(table[0].value, 5.0f);
  EXPECT_EQ(table[0].flag, 1);
  EXPECT_EQ(table.Find(b), 1.0f);
}

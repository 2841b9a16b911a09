// Terrain material types: equality across the family, and the derived
// materials the bank makes with them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lib/Shape/material.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace {

// Wraps the pointer from GetTexMaterialTypeNormal in a Ref, so this function fits the factory
// slots of the equality table beside the ones that build new types.
Ref<TexMaterialType> NormalType() { return Ref<TexMaterialType>(GetTexMaterialTypeNormal()); }
// Builds a fresh type object on each call, so two calls with the same arguments give equal types
// at different addresses. The base comes in as a raw pointer. Where a test passes
// RoadMaterialType().GetRef(), the temporary Ref lives to the end of the full expression, so the
// road type is still alive while the constructor runs.
Ref<TexMaterialType> ModelSpaceType(const Vector3P &offset, TexMaterialType *base = GetTexMaterialTypeNormal()) {
  return Ref<TexMaterialType>(new TexMaterialTypeModelSpace(base, offset));
}
Ref<TexMaterialType> SimpleTerrainType(const Vector3P &offset) {
  return Ref<TexMaterialType>(new TexMaterialTypeSimpleTerrain(GetTexMaterialTypeNormal(), offset));
}
Ref<TexMaterialType> GrassTerrainType(const Vector3P &offset) {
  return Ref<TexMaterialType>(new TexMaterialTypeGrassTerrain(GetTexMaterialTypeNormal(), offset));
}
// Takes no offset, so road types can differ from each other here only through their base.
Ref<TexMaterialType> RoadMaterialType(TexMaterialType *base = GetTexMaterialTypeNormal()) {
  return Ref<TexMaterialType>(new TexMaterialTypeRoad(base));
}

// One pair of types and the answer IsSame should give. The sides are factories, not objects, so
// each case builds its own pair and the address of a shared object can't make two new types look
// equal.
struct MaterialTypeEqualityCase {
  const char *name;
  std::function<Ref<TexMaterialType>()> a, b;
  bool equal;
};

// Calls a->IsSame(*b) in one direction only. That is why model space is paired with simple
// terrain, grass terrain and normal in both orders: a class check made by just one of the two
// types would show up as a different answer when the sides are swapped.
TEST(TerrainMaterialTypes, EqualityFollowsClassOffsetAndBase) {
  const Vector3P zero(0, 0, 0), shifted(10, 2, -30);
  // The next float above 10 is 10 + 2^-20, about 0.00000095 more. A comparison with a tolerance
  // would call the two offsets equal, while the 0 and -0 case fails for a comparison of raw bits,
  // so the offsets have to be compared as float values.
  const float next = std::nextafter(10.0f, 20.0f);
  const std::vector<MaterialTypeEqualityCase> cases = {
      {"model space, zero offsets", [&] { return ModelSpaceType(zero); }, [&] { return ModelSpaceType(zero); }, true},
      {"model space, 0 and -0", [&] { return ModelSpaceType(zero); },
       [] { return ModelSpaceType(Vector3P(-0.0f, 0, -0.0f)); }, true},
      {"model space, x one float step apart", [&] { return ModelSpaceType(shifted); },
       [&] { return ModelSpaceType(Vector3P(next, 2, -30)); }, false},
      {"model space, other base", [&] { return ModelSpaceType(zero); },
       [&] { return ModelSpaceType(zero, RoadMaterialType().GetRef()); }, false},
      {"model space and simple terrain", [&] { return ModelSpaceType(shifted); },
       [&] { return SimpleTerrainType(shifted); }, false},
      {"simple terrain and model space", [&] { return SimpleTerrainType(shifted); },
       [&] { return ModelSpaceType(shifted); }, false},
      {"model space and grass terrain", [&] { return ModelSpaceType(shifted); },
       [&] { return GrassTerrainType(shifted); }, false},
      {"grass terrain and model space", [&] { return GrassTerrainType(shifted); },
       [&] { return ModelSpaceType(shifted); }, false},
      {"simple and grass terrain", [&] { return SimpleTerrainType(shifted); },
       [&] { return GrassTerrainType(shifted); }, false},
      {"simple terrain, same offset", [&] { return SimpleTerrainType(shifted); },
       [&] { return SimpleTerrainType(shifted); }, true},
      {"simple terrain, z one float step apart", [&] { return SimpleTerrainType(zero); },
       [] { return SimpleTerrainType(Vector3P(0, 0, std::nextafter(0.0f, 1.0f))); }, false},
      {"grass terrain, same offset", [&] { return GrassTerrainType(shifted); },
       [&] { return GrassTerrainType(shifted); }, true},
      {"grass terrain, y apart", [&] { return GrassTerrainType(shifted); },
       [] { return GrassTerrainType(Vector3P(10, 3, -30)); }, false},
      {"normal and normal", NormalType, NormalType, true},
      {"normal and model space", NormalType, [&] { return ModelSpaceType(zero); }, false},
      {"model space and normal", [&] { return ModelSpaceType(zero); }, NormalType, false},
      {"normal and road", NormalType, [] { return RoadMaterialType(); }, false},
      {"road and simple terrain", [] { return RoadMaterialType(); }, [&] { return SimpleTerrainType(zero); }, false},
      {"roads on one base", [] { return RoadMaterialType(); }, [] { return RoadMaterialType(); }, true},
      {"roads on other bases", [] { return RoadMaterialType(); },
       [&] { return RoadMaterialType(ModelSpaceType(zero).GetRef()); }, false},
  };
  // Both types are made anew for each row and released at the end of its pass, so no row depends
  // on the objects of another.
  for (const MaterialTypeEqualityCase &c : cases) {
    Ref<TexMaterialType> a = c.a(), b = c.b();
    EXPECT_EQ(a->IsSame(*b), c.equal) << c.name;
  }
}

// Runs the conversions through the real material bank, with a dummy engine whose working folder
// receives the material files.
class TerrainMaterialTypeBankTest : public ::testing::Test {
protected:
  // Runs after the test body has dropped its Refs and before the engine scope is destroyed. Two
  // tests write different text to the same data/t.qzmat, so a material left in the bank could be
  // found by the next one.
  void TearDown() override { GTexMaterialBank().FlushUnused(); }
  void Write(const std::string &hostName, const std::string &text) { scope.dir.Write(hostName, text); }

  // Declared before the engine scope, so it is constructed first and destroyed last, and can take
  // lines for as long as the engine exists.
  banktest::FrameLines lines;
  banktest::DummyEngineScope scope;
};

// The three NewDerived calls each get a newly built type, so first and second can be one material
// only if the bank compares types by value, not by address. The third offset differs in z alone,
// 250 against 200, and that must be enough for a separate material.
TEST_F(TerrainMaterialTypeBankTest, EqualTypesFindTheSameDerivedMaterial) {
  Write("data/t.qzmat", "class texGen0 { uvSource=\"WorldPos\"; };\n");
  Ref<TexMaterial> base = GTexMaterialBank().New("data\\t.qzmat");
  Ref<TexMaterial> first = GTexMaterialBank().NewDerived(base, ModelSpaceType(Vector3P(100, 0, 200)));
  Ref<TexMaterial> second = GTexMaterialBank().NewDerived(base, ModelSpaceType(Vector3P(100, 0, 200)));
  Ref<TexMaterial> other = GTexMaterialBank().NewDerived(base, ModelSpaceType(Vector3P(100, 0, 250)));
  EXPECT_NE(first.GetRef(), base.GetRef());
  EXPECT_EQ(first.GetRef(), second.GetRef());
  EXPECT_NE(other.GetRef(), first.GetRef());
}

TEST_F(TerrainMaterialTypeBankTest, ModelSpaceShiftsOnlyWorldPositionGenerators) {
  // The second generator swaps and scales axes: aside is (0,2,0) and up is (3,0,0). A transposed
  // multiplication would turn the offset (10,20,30) into (40,30,120) instead of (60,20,120), so it
  // can't pass unnoticed.
  Write("data/t.qzmat", "class texGen0 { uvSource=\"Tex\";\n"
                        "  class uvTransform { aside[]={2,0,0}; up[]={0,3,0}; dir[]={0,0,4}; pos[]={1,1,1}; }; };\n"
                        "class texGen1 { uvSource=\"WorldPos\";\n"
                        "  class uvTransform { aside[]={0,2,0}; up[]={3,0,0}; dir[]={0,0,4}; pos[]={5,6,7}; }; };\n"
                        "class stage0 { texture=\"data\\a.paa\"; texGen=0; };\n"
                        "class stage1 { texture=\"data\\b.paa\"; texGen=1; };\n");
  Ref<TexMaterial> base = GTexMaterialBank().New("data\\t.qzmat");
  // Fatal on a mismatch, because generators 0 and 1 are indexed below.
  ASSERT_EQ(base->GetTexGenCount(), 2);
  Ref<TexMaterial> converted = GTexMaterialBank().NewDerived(base, ModelSpaceType(Vector3P(10, 20, 30)));

  const TexGenInfo &plain = converted->GetTexGen(0);
  EXPECT_EQ(plain._uvSource, UVTex);
  EXPECT_EQ(plain._uvTransform.Position(), Vector3P(1, 1, 1));
  EXPECT_EQ(plain._uvTransform.DirectionAside(), Vector3P(2, 0, 0));

  const TexGenInfo &world = converted->GetTexGen(1);
  const Matrix4P &m = base->GetTexGen(1)._uvTransform;
  EXPECT_EQ(world._uvSource, UVPos);
  // M's orientation times the offset plus M's position.
  const Vector3P expected = m.Orientation() * Vector3P(10, 20, 30) + m.Position();
  // Exact equality holds because the expected value uses the same matrix operations; the next
  // check repeats it with plain numbers, (65, 26, 127), that don't lean on the matrix code.
  EXPECT_EQ(world._uvTransform.Position(), expected);
  EXPECT_EQ(world._uvTransform.Position(), Vector3P(5 + 60, 6 + 20, 7 + 120));
  EXPECT_EQ(world._uvTransform.DirectionUp(), m.DirectionUp());
  // The base keeps its world position source, so the conversion changed a copy and other users of
  // the base are unaffected.
  EXPECT_EQ(base->GetTexGen(1)._uvSource, UVWorldPos);
}

// Simple and full terrain shaders end in the same grass shader. One with no grass counterpart,
// here PSRoad, is kept and reported, yet the vertex shader still becomes VSTerrainGrass.
TEST_F(TerrainMaterialTypeBankTest, GrassConversionRenamesTerrainShaders) {
  struct Case {
    int32_t pixelShader, expected;
    bool reported;
  } cases[] = {
      {PSTerrainSimple7, PSTerrainGrass7, false},
      {PSTerrain7, PSTerrainGrass7, false},
      {PSTerrainX, PSTerrainGrassX, false},
      {PSTerrainSimpleX, PSTerrainGrassX, false},
      {PSRoad, PSRoad, true},
  };
  Ref<TexMaterialType> grass = GrassTerrainType(Vector3P(0, 0, 0));
  for (const Case &c : cases) {
    // Drops the lines of the previous case, so a report counts only for the shader that caused it.
    lines.lines.clear();
    TexMaterial plain;
    plain.SetShaders(c.pixelShader, VSTerrain);
    // Converts by constructing the derived material directly from a key and a source material,
    // which needs neither a file nor a bank entry.
    Ref<TexMaterial> converted(new TexMaterial(TexMaterialKey(RStringB("$grass"), grass), &plain));
    EXPECT_EQ(converted->GetPixelShaderID(), c.expected) << c.pixelShader;
    EXPECT_EQ(converted->GetVertexShaderID(), VSTerrainGrass) << c.pixelShader;
    EXPECT_EQ(lines.Has("Unknown terrain pixel shader during conversion to grass"), c.reported) << c.pixelShader;
  }
}

} // namespace

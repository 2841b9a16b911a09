/*
 * Checks the word tables that turn shader, filter, flag, light and fog names into numbers, and the
 * mapping from a vertex shader to its declaration and component bits. The argument of GetEnumNames
 * only selects a table by its type. One test looks words up, another walks the tables to their
 * end, and the rest cover interned key words and shaders that have no declaration.
 */
#include <gtest/gtest.h>

#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/vertexDeclarations.hpp"

namespace {

// Stops at the entry with an empty name, so a table without one would be read past its end.
int TableSize(const EnumNameEntry *table) {
  int n = 0;
  while (!table[n].name.IsEmpty()) ++n;
  return n;
}

TEST(MaterialEnums, WordsReadAsTheirValuesIgnoringCase) {
  struct Case {
    const EnumNameEntry *table;
    const char *word;
    int32_t value;
  } cases[] = {
      {GetEnumNames(PixelShaderID()), "TreePRT", 108},
      {GetEnumNames(PixelShaderID()), "normalmapthrough", 3},
      {GetEnumNames(PixelShaderID()), "Terrain15", 40},
      {GetEnumNames(PixelShaderID()), "NormalMapThroughLowEnd", 68},
      {GetEnumNames(PixelShaderID()), "Crater14", 97},
      {GetEnumNames(VertexShaderID()), "TerrainGrass", 22},
      {GetEnumNames(UVSource()), "TexShoreAnim", 8},
      {GetEnumNames(TextureFilter()), "anizotropic16", 7},
      {GetEnumNames(RenderFlag()), "Road", 10},
      {GetEnumNames(EMainLight()), "MoonHaloObject", 8},
      {GetEnumNames(EFogMode()), "FogAlpha", 3},
      {GetEnumNames(PixelShaderID()), "NoSuchShader", EnumValueNotFound},
      {GetEnumNames(TextureFilter()), "Anisotropic", EnumValueNotFound},
  };
  for (const Case &c : cases) EXPECT_EQ(GetEnumValue(c.table, c.word), c.value) << c.word;
  // The lowest int32_t, which cannot be mistaken for an index or for the -1 held by a table's end
  // entry.
  EXPECT_EQ(EnumValueNotFound, int32_t(0x80000000u));
  EXPECT_EQ(GetEnumValue<PixelShaderID>("Sprite"), 98);
}

TEST(MaterialEnums, TablesHoldEveryValueInOrder) {
  struct Case {
    const EnumNameEntry *table;
    int size;
    const char *last;
  } cases[] = {
      {GetEnumNames(PixelShaderID()), 114, "GrassAToC"}, {GetEnumNames(VertexShaderID()), 31, "CalmWater"},
      {GetEnumNames(UVSource()), 9, "TexShoreAnim"},     {GetEnumNames(TextureFilter()), 8, "Anizotropic16"},
      {GetEnumNames(RenderFlag()), 11, "Road"},          {GetEnumNames(EMainLight()), 9, "MoonHaloObject"},
      {GetEnumNames(EFogMode()), 4, "FogAlpha"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(TableSize(c.table), c.size) << c.last;
    // Each value must equal its position, so a word added, dropped or moved inside a table fails
    // here even when the last word still matches.
    for (int i = 0; i < c.size; ++i) EXPECT_EQ(c.table[i].value, i);
    EXPECT_STREQ(c.table[c.size - 1].name.Data(), c.last);
    EXPECT_EQ(c.table[c.size].value, -1);
  }
  EXPECT_STREQ(GetEnumName(PSGrassAToC).Data(), "GrassAToC");
  EXPECT_STREQ(GetEnumName(VSCalmWater).Data(), "CalmWater");
}

TEST(MaterialEnums, KeyWordsAndShadowWordsAreInternedOnce) {
  const MaterialKeyWords &keys = MaterialKeys();
  EXPECT_STREQ(keys.emmisive.Data(), "emmisive");
  EXPECT_STREQ(keys.stage[15].Data(), "stage15");
  EXPECT_STREQ(keys.texGenClass[7].Data(), "texGen7");
  // Compares addresses, not text: equal pointers show that both strings share one interned copy.
  EXPECT_EQ(keys.pixelShaderID.Data(), RStringB("pixelShaderID").Data());
  EXPECT_EQ(ShadowWords().shadowVolume.Data(), RStringB("shadowvolume").Data());
  EXPECT_EQ(&MaterialKeys(), &keys);
}

TEST(VertexDeclarations, ShadersMapToTheirComponentSets) {
  struct Case {
    int32_t shader;
    int declaration;
    uint32_t components;
  } cases[] = {
      {VSBasic, 2, 7},         {VSNormalMap, 3, 39},  {VSShadowVolume, 11, 64}, {VSSprite, 0, 4},
      {VSPoint, 1, 261},       {VSTerrain, 6, 1063},  {VSTreePRT, 2, 7},        {VSCalmWater, 3, 39},
      {VSDummy1, -1, 7},       {VSDummy3, -1, 7},     {-1, -1, 7},              {NVertexShaderID, -1, 7},
  };
  // The components are bits: 39 is 7 + 32 and 1063 is 1024 + 32 + 7. Shaders without a declaration
  // give -1 and fall back to components 7, as do the numbers just outside the range, -1 and
  // NVertexShaderID.
  for (const Case &c : cases) {
    EXPECT_EQ(VertexDeclarationOf(c.shader), c.declaration) << c.shader;
    EXPECT_EQ(VertexShaderComponents(c.shader), c.components) << c.shader;
  }
}

} // namespace

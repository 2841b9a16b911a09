/*
 * Serves the fixed vocabularies of materials and model shadows as data that lives until the
 * program ends. One group of overloads maps an enum type to its table of number and word rows; the
 * lookup templates in the header call them with a default value, so overload resolution picks the
 * table at compile time. The other two functions return shared structures of interned strings,
 * filled once inside a lambda. The callers hold pointers or const references to function-local
 * statics, whose initialisation C++ makes thread-safe, so there is nothing to free and no set-up
 * call to make first.
 */
#include "lib/Shape/materialEnums.hpp"

#include <cstdio>

// Each table is built on first use, so no static initialiser order matters.

const EnumNameEntry *GetEnumNames(PixelShaderID) {
  // The number in each row is written by hand and must equal the enumerator's value. The terrain
  // helpers in the header test ranges, so Terrain1 to Terrain15 have to stay together at 26 to 40,
  // the simple forms at 41 to 55 and the grass forms at 69 to 83.
  static const EnumNameEntry table[] = {
      {0, "Normal"}, {1, "NormalDXTA"}, {2, "NormalMap"}, {3, "NormalMapThrough"},
      {4, "NormalMapGrass"}, {5, "NormalMapDiffuse"}, {6, "Detail"}, {7, "Interpolation"},
      {8, "Water"}, {9, "WaterSimple"}, {10, "White"}, {11, "WhiteAlpha"},
      {12, "AlphaShadow"}, {13, "AlphaNoShadow"}, {14, "Dummy0"}, {15, "DetailMacroAS"},
      {16, "NormalMapMacroAS"}, {17, "NormalMapDiffuseMacroAS"}, {18, "NormalMapSpecularMap"}, {19, "NormalMapDetailSpecularMap"},
      {20, "NormalMapMacroASSpecularMap"}, {21, "NormalMapDetailMacroASSpecularMap"}, {22, "NormalMapSpecularDIMap"}, {23, "NormalMapDetailSpecularDIMap"},
      {24, "NormalMapMacroASSpecularDIMap"}, {25, "NormalMapDetailMacroASSpecularDIMap"}, {26, "Terrain1"}, {27, "Terrain2"},
      {28, "Terrain3"}, {29, "Terrain4"}, {30, "Terrain5"}, {31, "Terrain6"},
      {32, "Terrain7"}, {33, "Terrain8"}, {34, "Terrain9"}, {35, "Terrain10"},
      {36, "Terrain11"}, {37, "Terrain12"}, {38, "Terrain13"}, {39, "Terrain14"},
      {40, "Terrain15"}, {41, "TerrainSimple1"}, {42, "TerrainSimple2"}, {43, "TerrainSimple3"},
      {44, "TerrainSimple4"}, {45, "TerrainSimple5"}, {46, "TerrainSimple6"}, {47, "TerrainSimple7"},
      {48, "TerrainSimple8"}, {49, "TerrainSimple9"}, {50, "TerrainSimple10"}, {51, "TerrainSimple11"},
      {52, "TerrainSimple12"}, {53, "TerrainSimple13"}, {54, "TerrainSimple14"}, {55, "TerrainSimple15"},
      {56, "Glass"}, {57, "NonTL"}, {58, "NormalMapSpecularThrough"}, {59, "Grass"},
      {60, "NormalMapThroughSimple"}, {61, "NormalMapSpecularThroughSimple"}, {62, "Road"}, {63, "Shore"},
      {64, "ShoreWet"}, {65, "Road2Pass"}, {66, "ShoreFoam"}, {67, "NonTLFlare"},
      {68, "NormalMapThroughLowEnd"}, {69, "TerrainGrass1"}, {70, "TerrainGrass2"}, {71, "TerrainGrass3"},
      {72, "TerrainGrass4"}, {73, "TerrainGrass5"}, {74, "TerrainGrass6"}, {75, "TerrainGrass7"},
      {76, "TerrainGrass8"}, {77, "TerrainGrass9"}, {78, "TerrainGrass10"}, {79, "TerrainGrass11"},
      {80, "TerrainGrass12"}, {81, "TerrainGrass13"}, {82, "TerrainGrass14"}, {83, "TerrainGrass15"},
      {84, "Crater1"}, {85, "Crater2"}, {86, "Crater3"}, {87, "Crater4"},
      {88, "Crater5"}, {89, "Crater6"}, {90, "Crater7"}, {91, "Crater8"},
      {92, "Crater9"}, {93, "Crater10"}, {94, "Crater11"}, {95, "Crater12"},
      {96, "Crater13"}, {97, "Crater14"}, {98, "Sprite"}, {99, "SpriteSimple"},
      {100, "Cloud"}, {101, "Horizon"}, {102, "Super"}, {103, "Multi"},
      {104, "TerrainX"}, {105, "TerrainSimpleX"}, {106, "TerrainGrassX"}, {107, "Tree"},
      {108, "TreePRT"}, {109, "TreeSimple"}, {110, "Skin"}, {111, "CalmWater"},
      {112, "TreeAToC"}, {113, "GrassAToC"},
      {-1, RStringB()},
  };
  // The extra one is the ending row: 114 shaders need 115 rows. This catches a missing or surplus
  // row at compile time, but not a wrong number or two swapped names.
  static_assert(sizeof(table) / sizeof(table[0]) == NPixelShaderID + 1);
  return table;
}

// Pixel and vertex shaders share words but not numbers: "Water" is 8 in the pixel table and 7
// here, so a lookup must name the right enum type.
const EnumNameEntry *GetEnumNames(VertexShaderID) {
  static const EnumNameEntry table[] = {
      {0, "Basic"}, {1, "NormalMap"}, {2, "NormalMapDiffuse"}, {3, "Grass"},
      {4, "Dummy1"}, {5, "Dummy2"}, {6, "ShadowVolume"}, {7, "Water"},
      {8, "WaterSimple"}, {9, "Sprite"}, {10, "Point"}, {11, "NormalMapThrough"},
      {12, "Dummy3"}, {13, "Terrain"}, {14, "BasicAS"}, {15, "NormalMapAS"},
      {16, "NormalMapDiffuseAS"}, {17, "Glass"}, {18, "NormalMapSpecularThrough"}, {19, "NormalMapThroughNoFade"},
      {20, "NormalMapSpecularThroughNoFade"}, {21, "Shore"}, {22, "TerrainGrass"}, {23, "Super"},
      {24, "Multi"}, {25, "Tree"}, {26, "TreeNoFade"}, {27, "TreePRT"},
      {28, "TreePRTNoFade"}, {29, "Skin"}, {30, "CalmWater"},
      {-1, RStringB()},
  };
  // 31 shaders plus the ending row make 32.
  static_assert(sizeof(table) / sizeof(table[0]) == NVertexShaderID + 1);
  return table;
}

// The nine sources take 0 to 8; a new one goes before the ending row, with the number of its
// enumerator.
const EnumNameEntry *GetEnumNames(UVSource) {
  static const EnumNameEntry table[] = {
      {0, "None"}, {1, "Tex"}, {2, "TexWaterAnim"}, {3, "Pos"}, {4, "Norm"},
      {5, "Tex1"}, {6, "WorldPos"}, {7, "WorldNorm"}, {8, "TexShoreAnim"}, {-1, RStringB()},
  };
  return table;
}

const EnumNameEntry *GetEnumNames(TextureFilter) {
  // The spelling with "z" is the vocabulary of material files.
  static const EnumNameEntry table[] = {
      {0, "Point"},        {1, "Linear"},       {2, "Trilinear"},    {3, "Anizotropic"},
      {4, "Anizotropic2"}, {5, "Anizotropic4"}, {6, "Anizotropic8"}, {7, "Anizotropic16"},
      {-1, RStringB()},
  };
  return table;
}

// These numbers are bit positions, not masks. AlphaTest32 is 7, so its mask in the flag word is 1
// << 7, which is 128.
const EnumNameEntry *GetEnumNames(RenderFlag) {
  static const EnumNameEntry table[] = {
      {0, "AlwaysInShadow"}, {1, "NoZWrite"},    {2, "LandShadow"},  {3, "Dummy0"},
      {4, "NoColorWrite"},   {5, "NoAlphaWrite"}, {6, "AddBlend"},    {7, "AlphaTest32"},
      {8, "AlphaTest64"},    {9, "AlphaTest128"}, {10, "Road"},       {-1, RStringB()},
  };
  return table;
}

// The word "None" also occurs in the texture coordinate and fog tables; the enum type of the
// argument keeps them apart.
const EnumNameEntry *GetEnumNames(EMainLight) {
  static const EnumNameEntry table[] = {
      {0, "None"},      {1, "Sun"},           {2, "Sky"},          {3, "Horizon"},
      {4, "Stars"},     {5, "SunObject"},     {6, "SunHaloObject"}, {7, "MoonObject"},
      {8, "MoonHaloObject"}, {-1, RStringB()},
  };
  return table;
}

const EnumNameEntry *GetEnumNames(EFogMode) {
  static const EnumNameEntry table[] = {
      {0, "None"}, {1, "Fog"}, {2, "Alpha"}, {3, "FogAlpha"}, {-1, RStringB()},
  };
  return table;
}

// The lambda lets the whole structure be filled before it becomes the const static, so no caller
// can see it half built.
const MaterialKeyWords &MaterialKeys() {
  static const MaterialKeyWords keys = [] {
    MaterialKeyWords k;
    k.texture = "texture";
    k.filter = "filter";
    k.uvSource = "uvSource";
    k.uvTransform = "uvTransform";
    k.emmisive = "emmisive";
    k.ambient = "ambient";
    k.diffuse = "diffuse";
    k.forcedDiffuse = "forcedDiffuse";
    k.specular = "specular";
    k.specularPower = "specularPower";
    k.pixelShaderID = "pixelShaderID";
    k.vertexShaderID = "vertexShaderID";
    k.mainLight = "mainLight";
    k.fogMode = "fogMode";
    k.aisFlag = "aisFlag";
    k.renderFlags = "renderFlags";
    k.stageTI = "stageTI";
    k.nextPass = "nextPass";
    k.surfaceInfo = "surfaceInfo";
    k.texGen = "texGen";
    // The longest words, "stage15" and "texGen7", need 8 bytes with the terminator, so 16 leaves
    // room for larger counts.
    char buffer[16];
    // The array index equals the number in the word: stage[3] is "stage3". Code that finds a word
    // in the array can therefore use its position as the stage number.
    for (int i = 0; i < MaterialKeyWords::StageKeys; ++i) {
      std::snprintf(buffer, sizeof buffer, "stage%d", i);
      k.stage[i] = buffer;
    }
    // Same rule as for the stages: texGenClass[2] is "texGen2". The plain word "texGen" is a
    // separate key.
    for (int i = 0; i < MaterialKeyWords::TexGenKeys; ++i) {
      std::snprintf(buffer, sizeof buffer, "texGen%d", i);
      k.texGenClass[i] = buffer;
    }
    return k;
  }();
  return keys;
}

// Since these words are compared by identity, the other side of a comparison must be an interned
// string too.
const ShadowPropertyWords &ShadowWords() {
  static const ShadowPropertyWords words = [] {
    ShadowPropertyWords w;
    w.shadow = "shadow";
    w.visual = "visual";
    // The field has a longer name than its word because explicit is a C++ keyword.
    w.explicitWord = "explicit";
    w.shadowVolume = "shadowvolume";
    w.none = "none";
    w.hybrid = "hybrid";
    w.treeHard = "treehard";
    w.treeSoft = "treesoft";
    w.bushHard = "bushhard";
    w.bushSoft = "bushsoft";
    w.keyframe = "keyframe";
    return w;
  }();
  return words;
}

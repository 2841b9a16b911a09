#pragma once
// The vocabularies of materials: pixel and vertex shaders, texture filters,
// texture coordinate sources, render flags, main lights and fog modes, each
// with its word table (names compared ignoring ASCII case by the enum
// lookups); the interned key words of the material text form; and the
// interned words of a model's shadow properties. The numbers are stored in
// binary models, so the values are fixed.
#include <cstdint>

#include "El/Enum/enumNames.hpp"

enum PixelShaderID : int32_t {
  PSNormal, PSNormalDXTA, PSNormalMap, PSNormalMapThrough,
  PSNormalMapGrass, PSNormalMapDiffuse, PSDetail, PSInterpolation,
  PSWater, PSWaterSimple, PSWhite, PSWhiteAlpha,
  PSAlphaShadow, PSAlphaNoShadow, PSDummy0, PSDetailMacroAS,
  PSNormalMapMacroAS, PSNormalMapDiffuseMacroAS, PSNormalMapSpecularMap, PSNormalMapDetailSpecularMap,
  PSNormalMapMacroASSpecularMap, PSNormalMapDetailMacroASSpecularMap, PSNormalMapSpecularDIMap, PSNormalMapDetailSpecularDIMap,
  PSNormalMapMacroASSpecularDIMap, PSNormalMapDetailMacroASSpecularDIMap, PSTerrain1, PSTerrain2,
  PSTerrain3, PSTerrain4, PSTerrain5, PSTerrain6,
  PSTerrain7, PSTerrain8, PSTerrain9, PSTerrain10,
  PSTerrain11, PSTerrain12, PSTerrain13, PSTerrain14,
  PSTerrain15, PSTerrainSimple1, PSTerrainSimple2, PSTerrainSimple3,
  PSTerrainSimple4, PSTerrainSimple5, PSTerrainSimple6, PSTerrainSimple7,
  PSTerrainSimple8, PSTerrainSimple9, PSTerrainSimple10, PSTerrainSimple11,
  PSTerrainSimple12, PSTerrainSimple13, PSTerrainSimple14, PSTerrainSimple15,
  PSGlass, PSNonTL, PSNormalMapSpecularThrough, PSGrass,
  PSNormalMapThroughSimple, PSNormalMapSpecularThroughSimple, PSRoad, PSShore,
  PSShoreWet, PSRoad2Pass, PSShoreFoam, PSNonTLFlare,
  PSNormalMapThroughLowEnd, PSTerrainGrass1, PSTerrainGrass2, PSTerrainGrass3,
  PSTerrainGrass4, PSTerrainGrass5, PSTerrainGrass6, PSTerrainGrass7,
  PSTerrainGrass8, PSTerrainGrass9, PSTerrainGrass10, PSTerrainGrass11,
  PSTerrainGrass12, PSTerrainGrass13, PSTerrainGrass14, PSTerrainGrass15,
  PSCrater1, PSCrater2, PSCrater3, PSCrater4,
  PSCrater5, PSCrater6, PSCrater7, PSCrater8,
  PSCrater9, PSCrater10, PSCrater11, PSCrater12,
  PSCrater13, PSCrater14, PSSprite, PSSpriteSimple,
  PSCloud, PSHorizon, PSSuper, PSMulti,
  PSTerrainX, PSTerrainSimpleX, PSTerrainGrassX, PSTree,
  PSTreePRT, PSTreeSimple, PSSkin, PSCalmWater,
  PSTreeAToC, PSGrassAToC,
  NPixelShaderID
};

enum VertexShaderID : int32_t {
  VSBasic, VSNormalMap, VSNormalMapDiffuse, VSGrass,
  VSDummy1, VSDummy2, VSShadowVolume, VSWater,
  VSWaterSimple, VSSprite, VSPoint, VSNormalMapThrough,
  VSDummy3, VSTerrain, VSBasicAS, VSNormalMapAS,
  VSNormalMapDiffuseAS, VSGlass, VSNormalMapSpecularThrough, VSNormalMapThroughNoFade,
  VSNormalMapSpecularThroughNoFade, VSShore, VSTerrainGrass, VSSuper,
  VSMulti, VSTree, VSTreeNoFade, VSTreePRT,
  VSTreePRTNoFade, VSSkin, VSCalmWater,
  NVertexShaderID
};

enum UVSource : int32_t {
  UVNone, UVTex, UVTexWaterAnim, UVPos, UVNorm, UVTex1, UVWorldPos, UVWorldNorm, UVTexShoreAnim,
  NUVSource
};

enum TextureFilter : int32_t {
  TFPoint, TFLinear, TFTrilinear, TFAnizotropic, TFAnizotropic2, TFAnizotropic4, TFAnizotropic8, TFAnizotropic16,
  NTextureFilter
};

// Bit indices of a material's render flag word.
enum RenderFlag : int32_t {
  RFAlwaysInShadow, RFNoZWrite, RFLandShadow, RFDummy0, RFNoColorWrite, RFNoAlphaWrite, RFAddBlend,
  RFAlphaTest32, RFAlphaTest64, RFAlphaTest128, RFRoad,
  NRenderFlag
};

enum EMainLight : int32_t {
  ML_None, ML_Sun, ML_Sky, ML_Horizon, ML_Stars, ML_SunObject, ML_SunHaloObject, ML_MoonObject, ML_MoonHaloObject,
  NMainLight
};

enum EFogMode : int32_t { FM_None, FM_Fog, FM_Alpha, FM_FogAlpha, NFogMode };

// The word tables, each ending with the row {-1, empty name}; the argument
// only selects the table.
const EnumNameEntry *GetEnumNames(PixelShaderID);
const EnumNameEntry *GetEnumNames(VertexShaderID);
const EnumNameEntry *GetEnumNames(UVSource);
const EnumNameEntry *GetEnumNames(TextureFilter);
const EnumNameEntry *GetEnumNames(RenderFlag);
const EnumNameEntry *GetEnumNames(EMainLight);
const EnumNameEntry *GetEnumNames(EFogMode);

// The value of a word in the table of Enum, EnumValueNotFound when absent.
template <class Enum>
int32_t GetEnumValue(const char *name) {
  return GetEnumValue(GetEnumNames(Enum()), name);
}
// The word of a value, the empty name when the table has none.
template <class Enum>
const RStringB &GetEnumName(Enum value) {
  return GetEnumName(GetEnumNames(Enum()), int32_t(value));
}

// Terrain pixel shaders: TerrainN (N = 1..15) and its simple and grass forms.
inline bool IsTerrainNShader(int32_t ps) { return ps >= PSTerrain1 && ps <= PSTerrain15; }
inline bool IsTerrainSimpleNShader(int32_t ps) { return ps >= PSTerrainSimple1 && ps <= PSTerrainSimple15; }
inline bool IsTerrainGrassNShader(int32_t ps) { return ps >= PSTerrainGrass1 && ps <= PSTerrainGrass15; }
// The shaders whose stage 0 holds a satellite picture: TerrainN and TerrainX.
inline bool IsSatelliteTerrainShader(int32_t ps) { return ps == PSTerrainX || IsTerrainNShader(ps); }
// Any terrain pixel shader, the layered "X" forms included.
inline bool IsTerrainShader(int32_t ps) {
  return IsTerrainNShader(ps) || IsTerrainSimpleNShader(ps) || IsTerrainGrassNShader(ps) || ps == PSTerrainX ||
         ps == PSTerrainSimpleX || ps == PSTerrainGrassX;
}

// The interned key words of the material text form.
struct MaterialKeyWords {
  static constexpr int StageKeys = 16;  // "stage0" to "stage15"
  static constexpr int TexGenKeys = 8;  // "texGen0" to "texGen7"
  RStringB texture, filter, uvSource, uvTransform, emmisive, ambient, diffuse, forcedDiffuse, specular,
      specularPower, pixelShaderID, vertexShaderID, mainLight, fogMode, aisFlag, renderFlags, stageTI, nextPass,
      surfaceInfo, texGen;
  RStringB stage[StageKeys];
  RStringB texGenClass[TexGenKeys];
};
// Interned on first use, shared by the material reader and writer.
const MaterialKeyWords &MaterialKeys();

// The interned words of a model's shadow properties, compared by identity.
struct ShadowPropertyWords {
  RStringB shadow; // the property name
  RStringB visual, explicitWord, shadowVolume, none, hybrid;
  RStringB treeHard, treeSoft, bushHard, bushSoft; // interned, never compared
  RStringB keyframe;                               // interned by the binary model code
};
const ShadowPropertyWords &ShadowWords();

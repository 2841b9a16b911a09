#include "lib/Shape/vertexDeclarations.hpp"

namespace {
constexpr int8_t NoDeclaration = -1;
constexpr int8_t ShaderDeclarations[NVertexShaderID] = {
    2,  // Basic
    3,  // NormalMap
    3,  // NormalMapDiffuse
    2,  // Grass
    NoDeclaration, // Dummy1
    NoDeclaration, // Dummy2
    11, // ShadowVolume
    3,  // Water
    3,  // WaterSimple
    0,  // Sprite
    1,  // Point
    3,  // NormalMapThrough
    NoDeclaration, // Dummy3
    6,  // Terrain
    2,  // BasicAS
    3,  // NormalMapAS
    3,  // NormalMapDiffuseAS
    2,  // Glass
    3,  // NormalMapSpecularThrough
    3,  // NormalMapThroughNoFade
    3,  // NormalMapSpecularThroughNoFade
    6,  // Shore
    6,  // TerrainGrass
    3,  // Super
    3,  // Multi
    3,  // Tree
    3,  // TreeNoFade
    2,  // TreePRT
    2,  // TreePRTNoFade
    3,  // Skin
    3,  // CalmWater
};
} // namespace

int VertexDeclarationOf(int32_t vertexShader) {
  if (vertexShader < 0 || vertexShader >= NVertexShaderID) return NoDeclaration;
  return ShaderDeclarations[vertexShader];
}

uint32_t VertexShaderComponents(int32_t vertexShader) {
  int declaration = VertexDeclarationOf(vertexShader);
  if (declaration < 0) declaration = ShaderDeclarations[VSBasic];
  return VertexDeclarationComponents[declaration];
}

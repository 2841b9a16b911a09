#pragma once
// The vertex declarations a level can be drawn with: 13 fixed component
// sets (bit masks of the vertex components), and the declaration each vertex
// shader reads its vertices through.
#include <cstdint>

#include "lib/Shape/materialEnums.hpp"

// Component bits that the model code tests by name.
constexpr uint32_t VertexComponentTex1 = 8;     // the second texture-coordinate set
constexpr uint32_t VertexComponentTangent = 32; // the tangent pair

constexpr int NVertexDeclarations = 13;
// The component set of each declaration, by index.
constexpr uint32_t VertexDeclarationComponents[NVertexDeclarations] = {
    4, 261, 7, 39, 15, 47, 1063, 23, 55, 31, 63, 64, 128,
};
// The declaration a level falls back to.
constexpr int DefaultVertexDeclaration = 2;
// The single-texture declaration of sprite levels (the sprite shader's).
constexpr int SpriteVertexDeclaration = 0;

// The declaration index of a vertex shader; -1 for the Dummy shaders and
// values outside the enumeration.
int VertexDeclarationOf(int32_t vertexShader);
// The component set of a vertex shader's declaration; the Basic set for a
// shader without a declaration.
uint32_t VertexShaderComponents(int32_t vertexShader);

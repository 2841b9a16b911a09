#pragma once
// Terrain layer masks: decoding a mask texel into the weights of the six
// layers of a multi-layer terrain material.
#include <array>
#include <cstdint>

constexpr int TerrainLayerCount = 6;

// The six layer weights of an ARGB mask pixel, for a material whose layers
// are the set bits of layerBits (bit i for layer i).
std::array<float, TerrainLayerCount> DecodeLayerWeights(uint32_t argb, uint32_t layerBits);

// The index of the largest weight; ties go to the lower index.
int DominantLayer(const std::array<float, TerrainLayerCount> &weights);

// The layer when its pass exists in a material of stageCount stages (2 *
// layer + 3 <= stageCount); else logs the missing pass and answers the
// number of layers, one past the last.
int ExistingLayerPass(int layer, int stageCount, const char *materialName);

/*
 * Turns a mask colour into blend weights for the terrain layers, picks the heaviest layer, and
 * replaces a pass the material lacks by its last one.
 */
#include "lib/layerMasks.hpp"

#include <algorithm>

#include "Es/Framework/appFrame.hpp"

std::array<float, TerrainLayerCount> DecodeLayerWeights(uint32_t argb, uint32_t layerBits) {
  const float a = float((argb >> 24) & 0xFF) / 255.0f;
  const float r = float((argb >> 16) & 0xFF) / 255.0f;
  const float g = float((argb >> 8) & 0xFF) / 255.0f;
  const float b = float(argb & 0xFF) / 255.0f;
  const float c = 1 - a;
  // The last two share blue: alpha 1 gives both 0, alpha 0.5 only the first, alpha 0 both in full.
  float p[TerrainLayerCount] = {1, r, g, b, std::clamp(2 * c, 0.0f, 1.0f) * b,
                                std::clamp(2 * (c - 0.5f), 0.0f, 1.0f) * b};
  // Absent layers weigh nothing; the lowest present one is the base.
  bool base = false;
  for (int i = 0; i < TerrainLayerCount; ++i) {
    if (!(layerBits & (1u << i))) p[i] = 0;
    else if (!base) {
      p[i] = 1;
      base = true;
    }
  }
  std::array<float, TerrainLayerCount> w{};
  float rest = 1;
  // Higher layers cover lower ones; the base takes the remainder, so with a layer present the
  // weights sum to 1.
  for (int i = TerrainLayerCount - 1; i >= 0; --i) {
    w[i] = rest * p[i];
    rest *= 1 - p[i];
  }
  return w;
}

int DominantLayer(const std::array<float, TerrainLayerCount> &weights) {
  int best = 0;
  // On a tie the lower layer wins.
  for (int i = 1; i < TerrainLayerCount; ++i)
    if (weights[i] > weights[best]) best = i;
  return best;
}

int ExistingLayerPass(int layer, int stageCount, const char *materialName) {
  if (2 * layer + 3 <= stageCount) return layer;
  LogDebugLine("Accessing pass %d (%d) which does not exist in %s", layer, layer, materialName ? materialName : "");
  // With 7 stages, layer 3 would need 9 and becomes 2.
  return (stageCount - 2) / 2;
}

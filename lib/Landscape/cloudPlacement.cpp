#include "lib/Landscape/cloudPlacement.hpp"

#include <cstdint>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"

bool FindCloudInCell(int x, int z, int layer, int kind, CloudInCell &out) {
  const int32_t key = HashMix3(x, z, layer + CloudLayout::LayerCount * kind);
  auto hash = [key](uint32_t i) { return HashRandom(static_cast<int32_t>(static_cast<uint32_t>(key) + i)); };
  // The floor of the scaled hash, as the landscape rounds.
  if (RoundToInt(hash(0) * CloudLayout::PresenceScale - 0.5f) >= CloudLayout::PresenceBelow) return false;
  out.offsetX = hash(1) * CloudLayout::MaxCellOffset;
  out.offsetZ = hash(2) * CloudLayout::MaxCellOffset;
  out.turn = hash(3) * CloudLayout::MaxTurn;
  return true;
}

float CloudLayerHeight(int layer, float cloudFactor) {
  ClampFloat(cloudFactor, CloudLayout::MinCloudFactor, 1.0f);
  return cloudFactor * CloudLayout::LayerHeight[layer];
}

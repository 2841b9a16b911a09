/*
 * Turns a cell, a layer and a kind into a repeatable cloud position, storing nothing between
 * calls. PlaceCloud takes the offset and turn from FindCloudInCell and adds the cell's corner and
 * the drift in metres; height and drift come from the caller. When a cell holds no cloud, both
 * return false and leave their outputs unwritten.
 */
#include "lib/Landscape/cloudPlacement.hpp"

#include <cstdint>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"

bool FindCloudInCell(int x, int z, int layer, int kind, CloudInCell &out) {
  // Layer and kind share one number, 0 to 11, so no two pairs collide: layer 2 of kind 1 gives 5.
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

CloudDrift CloudLayerDrift(int layer, float travel) {
  CloudDrift drift;
  const float cellsX = travel * CloudLayout::DriftX[layer], cellsZ = travel * CloudLayout::DriftZ[layer];
  // Rounds down for negative drift too: travel 100 in layer 1 gives cellsZ -0.4, so whole cell -1,
  // while metresZ keeps the fraction at -2400.
  drift.cellsX = RoundToInt(cellsX - 0.5f);
  drift.cellsZ = RoundToInt(cellsZ - 0.5f);
  drift.metresX = cellsX * CloudLayout::CellSize;
  drift.metresZ = cellsZ * CloudLayout::CellSize;
  return drift;
}

bool PlaceCloud(int x, int z, int layer, int kind, float height, const CloudDrift &drift, Vector3P &position,
                float &turn) {
  CloudInCell placed;
  if (!FindCloudInCell(x, z, layer, kind, placed)) return false;
  position = Vector3P(static_cast<float>(x) * CloudLayout::CellSize + placed.offsetX + drift.metresX, height,
                      static_cast<float>(z) * CloudLayout::CellSize + placed.offsetZ + drift.metresZ);
  turn = placed.turn;
  return true;
}

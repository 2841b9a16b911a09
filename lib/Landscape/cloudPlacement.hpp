#pragma once
// Where the clouds of the sky are: three layers of cells of 6000 m, each
// cell holding at most one cloud of each of the four cloud models, chosen
// and placed by a hash of the cell, the layer and the model, so that the
// cloud drawing and the sun-cover test see the same clouds. The layers
// drift with the weather's cloud travel.
#include "El/Math/math3dP.hpp"

namespace CloudLayout {
constexpr int LayerCount = 3;
constexpr int KindCount = 4;
constexpr float CellSize = 6000.0f;
// The largest offset of a cloud within its cell, in x and z.
constexpr float MaxCellOffset = 3000.0f;
// The largest turn of a cloud about the vertical.
constexpr float MaxTurn = 3.1415927f;
// A cloud of a kind stands in one cell of eight.
constexpr int PresenceScale = 32;
constexpr int PresenceBelow = 4;
// Layer heights at a full cloud factor; the factor is taken within
// [MinCloudFactor, 1].
constexpr float LayerHeight[LayerCount] = {6000.0f, 4000.0f, 2000.0f};
constexpr float MinCloudFactor = 0.6f;
// Drift of each layer in cells per unit of cloud travel.
constexpr float DriftX[LayerCount] = {0.04f, 0.024f, 0.02f};
constexpr float DriftZ[LayerCount] = {0.008f, -0.004f, -0.008f};
} // namespace CloudLayout

// The cloud of one kind in one cell (cell coordinates as hashed, before
// any drift is added).
struct CloudInCell {
  float offsetX = 0, offsetZ = 0; // metres from the cell's corner
  float turn = 0;                 // radians about the vertical
};

// Whether cell (x, z) of the layer holds a cloud of the kind, and where.
bool FindCloudInCell(int x, int z, int layer, int kind, CloudInCell &out);

// The height of a layer for the weather's cloud factor.
float CloudLayerHeight(int layer, float cloudFactor);

// How far a layer has drifted for the weather's cloud travel: in whole
// cells (rounded down; the hash of a cell moves with them) and in metres.
struct CloudDrift {
  int cellsX = 0, cellsZ = 0;
  float metresX = 0, metresZ = 0;
};
CloudDrift CloudLayerDrift(int layer, float travel);

// The cloud of the kind standing in hashed cell (x, z) of the layer, when
// there is one: its position at the layer's height, drifted, and its turn
// about the vertical. The cloud drawing and the sun cover both place their
// clouds here.
bool PlaceCloud(int x, int z, int layer, int kind, float height, const CloudDrift &drift, Vector3P &position,
                float &turn);

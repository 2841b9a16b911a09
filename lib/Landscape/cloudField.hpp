#pragma once
// The clouds placed around the camera for drawing: for each of the four
// cloud models the instances standing in the cells of the three layers, and
// for each layer the cells, the drift and the camera position it was last
// placed for, so that a small camera move can shift the clouds instead of
// placing them again. The landscape owns one field and empties it whenever
// a world configuration is read.
#include <cfloat>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/cloudPlacement.hpp"
#include "lib/Landscape/landscapeWalks.hpp"

class CloudField {
public:
  // A cloud model is drawn with at most this many instances.
  static constexpr int MaxInstances = 500;

  // The instances of one cloud model and how near the nearest comes to the
  // camera (squared, FLT_MAX while there is none).
  struct KindInstances {
    AutoArray<ObjectInstanceInfo> instances;
    float minDistance2 = FLT_MAX;
  };

  // What one layer was last placed for.
  struct Layer {
    GridRectangle cells;
    Vector3P drift{0, 0, 0};
    Vector3P camera{0, 0, 0};
  };

  // Empties the instance lists, giving back their storage, and clears the
  // layers.
  void Reset();

  KindInstances &Kind(int kind) { return _kinds[kind]; }
  const KindInstances &Kind(int kind) const { return _kinds[kind]; }
  Layer &GetLayer(int layer) { return _layers[layer]; }
  const Layer &GetLayer(int layer) const { return _layers[layer]; }

private:
  KindInstances _kinds[CloudLayout::KindCount];
  Layer _layers[CloudLayout::LayerCount];
};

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
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Landscape/landscapeWalks.hpp"

class AbstractScene;
class Landscape;

class CloudField {
public:
  // A cloud model is drawn with at most this many instances.
  static constexpr int MaxInstances = 500;

  // Instances are placed at this share of the way from the camera to the
  // cloud (and scaled by it), so that the whole field fits within the sky's
  // far plane; a camera move shifts them by the rest.
  static constexpr float NearShare = 0.2f;
  // Capacity beyond this many times the size (and beyond MinCapacity) is
  // given back after a new placement.
  static constexpr int ShrinkRatio = 4, MinCapacity = 8;

  // The instances of one cloud model, layer after layer (those of layer i
  // end at layerEnd[i]), and how near the nearest comes to the camera
  // (squared, FLT_MAX while there is none).
  struct KindInstances {
    AutoArray<ObjectInstanceInfo> instances;
    float minDistance2 = FLT_MAX;
    int layerEnd[CloudLayout::LayerCount] = {};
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
  // Brings the field up to the camera of the scene for the cells given (of
  // CloudLayout::CellSize, before the drift): the present cloud models get
  // the weather's colours; when every layer's drifted cells lie within
  // those it was placed for, its instances are shifted with the camera and
  // the drift, otherwise every layer is placed anew.
  void Update(const Landscape &land, const GridRect &cells, const AbstractScene &scene);

  KindInstances &Kind(int kind) { return _kinds[kind]; }
  const KindInstances &Kind(int kind) const { return _kinds[kind]; }
  Layer &GetLayer(int layer) { return _layers[layer]; }
  const Layer &GetLayer(int layer) const { return _layers[layer]; }

private:
  // Places the instances of every layer for the camera.
  void Generate(const Landscape &land, const GridRectangle (&cells)[CloudLayout::LayerCount],
                const CloudDrift (&drift)[CloudLayout::LayerCount], const Vector3P &camera);
  // Shifts the instances of every layer by its share of the camera move and
  // of the change of drift.
  void Shift(const Landscape &land, const CloudDrift (&drift)[CloudLayout::LayerCount], const Vector3P &camera);
  // The smallest squared distance of the kind's instances to the camera.
  static void UpdateNearest(KindInstances &kind, float radius, const Vector3P &camera);

  KindInstances _kinds[CloudLayout::KindCount];
  Layer _layers[CloudLayout::LayerCount];
};

/*
 * Keeps a list of cloud instances for each cloud kind and follows the camera and the wind with it.
 * Update finds each layer's drift and the cells now needed; if they lie inside the cells last
 * generated, Shift only moves the stored instances, otherwise Generate rebuilds them all. Each
 * kind's list is filled layer by layer and layerEnd marks where a layer stops, so both paths
 * depend on the same layer order. Positions are stored drawn in towards the camera by NearShare.
 */
#include "lib/Landscape/cloudField.hpp"

#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// The cloud object of a kind when its model has levels to draw; null
// otherwise.
Object *PresentCloud(const Landscape &land, int kind) {
  Object *cloud = land.GetCloudObject(kind);
  if (!cloud) return nullptr;
  const LODShapeWithShadow *model = cloud->GetShape();
  return model && model->NLevels() > 0 ? cloud : nullptr;
}

// The drifted cells of a layer: the camera's cells moved back by the whole
// cells the layer drifted, as exclusive ends.
GridRectangle DriftedCells(const GridRect &cells, const CloudDrift &drift) {
  // Camera cells 10 to 20 with a drift of 3 cells become 7 to 18, the end being exclusive.
  return GridRectangle{cells.x0 - drift.cellsX, cells.z0 - drift.cellsZ, cells.x1 + 1 - drift.cellsX,
                       cells.z1 + 1 - drift.cellsZ};
}

bool CloudCellsWithin(const GridRectangle &inner, const GridRectangle &outer) {
  // Shared edges count as inside. An empty outer rectangle holds nothing, so a layer with no
  // stored cells forces a rebuild.
  return !outer.IsEmpty() && inner.xBeg >= outer.xBeg && inner.zBeg >= outer.zBeg && inner.xEnd <= outer.xEnd &&
         inner.zEnd <= outer.zEnd;
}

Vector3P DriftVector(const CloudDrift &drift, float height) { return Vector3P(drift.metresX, height, drift.metresZ); }

} // namespace

void CloudField::Reset() {
  for (KindInstances &kind : _kinds) {
    kind.instances.Clear();
    // FLT_MAX stands for a kind without instances.
    kind.minDistance2 = FLT_MAX;
    for (int &end : kind.layerEnd) end = 0;
  }
  for (Layer &layer : _layers) layer = Layer();
}

void CloudField::Update(const Landscape &land, const GridRect &cells, const AbstractScene &scene) {
  PROFILE_SCOPE(lDClG, "land");
  const Vector3P camera = scene.GetCameraPosition();
  const float travel = land.GetCloudTravel();
  const float factor = land.GetCloudFactor();
  const float cover = land.GetCurrentOvercast();

  CloudDrift drift[CloudLayout::LayerCount];
  GridRectangle drifted[CloudLayout::LayerCount];
  bool keep = true;
  for (int layer = 0; layer < CloudLayout::LayerCount; ++layer) {
    drift[layer] = CloudLayerDrift(layer, travel);
    drifted[layer] = DriftedCells(cells, drift[layer]);
    // One layer outside its stored cells is enough to rebuild every layer.
    keep = keep && CloudCellsWithin(drifted[layer], _layers[layer].cells);
  }

  // The weather's colours on every present model: the cover in the
  // ambient alpha, the cloud factor as the brightness.
  for (int kind = 0; kind < CloudLayout::KindCount; ++kind) {
    Object *cloud = PresentCloud(land, kind);
    if (!cloud) continue;
    ShapeUsedLock level(cloud->GetShape(), 0);
    if (!level) continue;
    // The colours belong to the model, not to the instances, so they are renewed even when the
    // clouds only shift.
    level->SetAmbientAll(Color(factor, factor, factor, cover));
    level->SetForcedDiffuseAll(Color(factor, factor, factor, factor));
  }

  if (keep)
    Shift(land, drift, camera);
  else
    Generate(land, drifted, drift, camera);
}

void CloudField::Generate(const Landscape &land, const GridRectangle (&cells)[CloudLayout::LayerCount],
                          const CloudDrift (&drift)[CloudLayout::LayerCount], const Vector3P &camera) {
  for (KindInstances &kind : _kinds) {
    kind.instances.Resize(0);
    kind.minDistance2 = FLT_MAX;
  }
  const float factor = land.GetCloudFactor();
  // With position * NearShare added below, this gives camera + (position - camera) * NearShare.
  // The orientation is scaled by the same share, so size and distance shrink together and the
  // cloud looks the same from the camera.
  const Vector3P near = camera * (1 - NearShare);
  for (int layer = 0; layer < CloudLayout::LayerCount; ++layer) {
    const float height = CloudLayerHeight(layer, factor);
    const GridRectangle &rect = cells[layer];
    for (int k = 0; k < CloudLayout::KindCount; ++k) {
      KindInstances &kind = _kinds[k];
      Object *cloud = PresentCloud(land, k);
      if (cloud) {
        const float reach = cloud->GetShape()->_boundingSphere * NearShare;
        for (int z = rect.zBeg; z < rect.zEnd; ++z)
          for (int x = rect.xBeg; x < rect.xEnd; ++x) {
            Vector3P position;
            float turn;
            // A cell where PlaceCloud returns false gets no cloud, and position and turn are not
            // read.
            if (!PlaceCloud(x, z, layer, k, height, drift[layer], position, turn)) continue;
            ObjectInstanceInfo info;
            Matrix3P orientation;
            orientation.SetRotationY(turn);
            orientation *= NearShare;
            info.transform.SetOrientation(orientation);
            info.transform.SetPosition(near + position * NearShare);
            info.object = cloud;
            info.stateObject = cloud;
            if (kind.instances.Size() < MaxInstances) kind.instances.Add(info);
            // The distance is to the bounding sphere, not the centre: 200 with a reach of 80 gives
            // 120, and a camera inside the sphere gives 0.
            const float distance = MaxFloat(0.0f, info.transform.Position().Distance(camera) - reach);
            kind.minDistance2 = MinFloat(kind.minDistance2, distance * distance);
          }
      }
      // The end is written even when the kind has no model, which makes the layer's range empty
      // instead of leaving an old end for Shift to use.
      kind.layerEnd[layer] = kind.instances.Size();
    }
    // The drift and camera stored here are the base from which the next Shift measures its move.
    _layers[layer] = Layer{rect, DriftVector(drift[layer], height), camera};
  }
  for (KindInstances &kind : _kinds)
    if (kind.instances.MaxSize() > ShrinkRatio * kind.instances.Size() && kind.instances.MaxSize() > MinCapacity)
      kind.instances.Realloc(kind.instances.Size());
}

void CloudField::Shift(const Landscape &land, const CloudDrift (&drift)[CloudLayout::LayerCount],
                       const Vector3P &camera) {
  const float factor = land.GetCloudFactor();
  for (int layer = 0; layer < CloudLayout::LayerCount; ++layer) {
    Layer &stored = _layers[layer];
    const Vector3P newDrift = DriftVector(drift[layer], CloudLayerHeight(layer, factor));
    // This is the change in Generate's position formula: the camera counts with 1 - NearShare and
    // the drift with NearShare. If the share were 0.1, a camera move of 10 and a drift of 20 along
    // one axis would move the clouds by 11.
    const Vector3P move = (camera - stored.camera) * (1 - NearShare) + (newDrift - stored.drift) * NearShare;
    for (KindInstances &kind : _kinds) {
      const int beg = layer > 0 ? kind.layerEnd[layer - 1] : 0;
      for (int i = beg; i < kind.layerEnd[layer]; ++i) {
        Matrix4P &transform = kind.instances[i].transform;
        transform.SetPosition(transform.Position() + move);
      }
    }
    // Drift and camera move on so that no part is applied twice; the stored cells stay, since the
    // instances still cover the area generated.
    stored.drift = newDrift;
    stored.camera = camera;
  }
  for (int k = 0; k < CloudLayout::KindCount; ++k) {
    Object *cloud = PresentCloud(land, k);
    UpdateNearest(_kinds[k], cloud ? cloud->GetShape()->_boundingSphere : 0.0f, camera);
  }
}

// Distances are measured afresh after a shift, because the camera and the clouds move by different
// amounts.
void CloudField::UpdateNearest(KindInstances &kind, float radius, const Vector3P &camera) {
  kind.minDistance2 = FLT_MAX;
  const float reach = radius * NearShare;
  for (const ObjectInstanceInfo &info : kind.instances) {
    const float distance = MaxFloat(0.0f, info.transform.Position().Distance(camera) - reach);
    kind.minDistance2 = MinFloat(kind.minDistance2, distance * distance);
  }
}

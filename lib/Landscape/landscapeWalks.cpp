/*
 * Supplies the arithmetic for walks over land squares and for preloading, together with Landscape
 * passes over its objects. RectangleWindow builds on GridRectangle::Intersect to pick out blocks
 * not yet covered by an earlier window. DistanceLevels takes its logarithms once, in the
 * constructor, so a level lookup costs a single logarithm. The Landscape passes reset ids, pass on
 * skipped time, or ask for the sky models' textures and report whether they are ready.
 */
#include "lib/Landscape/landscapeWalks.hpp"

#include <algorithm>
#include <cmath>

#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"

namespace {
constexpr double SmallestDistance2 = 1e-20;
// The size factor at which the clouds' textures are asked for.
constexpr float CloudTextureSizeFactor = 4000000.0f;

// Locks the first level of the object's model and asks for its textures at
// the size factor; true when they are all ready (or there is nothing to
// ask).
bool LandscapeModelReady(const Object *object, float sizeFactor) {
  if (!object) return true;
  const LODShape *model = object->GetShape();
  if (!model || model->NLevels() <= 0) return true;
  ShapeUsedLock level(model, 0);
  if (!level) return true;
  return level->PrepareTextures(sizeFactor) == 0;
}
} // namespace

DistanceLevels GDistanceLevels(2.0f, 10.0f, 20);

GridRectangle GridRectangle::Intersect(const GridRectangle &other) const {
  return GridRectangle{std::max(xBeg, other.xBeg), std::max(zBeg, other.zBeg), std::min(xEnd, other.xEnd),
                       std::min(zEnd, other.zEnd)};
}

bool RectangleWindow::IsNew(int x, int z, int width, int height) const {
  const GridRectangle clipped = GridRectangle{x, z, x + width, z + height}.Intersect(window);
  if (clipped.IsEmpty()) return false;
  // The clipped block is old only if the excluded rectangle covers it whole. With window 0..10 and
  // excluded 0..8 on both axes, columns 6..10 are new, while columns 4..8 are not.
  return !(clipped.Intersect(excluded) == clipped);
}

int OrientationSign(float ax, float az, float bx, float bz, float cx, float cz) {
  const float value = (az - bz) * (cx - bx) - (ax - bx) * (cz - bz);
  return value > 0 ? 1 : value < 0 ? -1 : 0;
}

DistanceLevels::DistanceLevels(float ratio, float firstDistance, int count)
    : _ratio(ratio), _firstDistance(firstDistance), _logFirst2(float(2 * std::log(double(firstDistance)))),
      _invLogRatio(float(1 / std::log(double(ratio)))), _halfLogRatio(float(std::log(double(ratio)) / 2)) {
  _levels.Realloc(count);
  for (int i = 0; i < count; ++i) {
    const double distance = double(firstDistance) * std::exp(i * double(_halfLogRatio));
    _levels.Add(float(distance * distance));
  }
}

int DistanceLevels::LevelOf2(float distance2) const {
  const double logD2 = double(distance2) > SmallestDistance2 ? std::log(double(distance2)) : std::log(SmallestDistance2);
  // With ratio 2 from 10 m, 400 gives ln 4 / ln 2 = 2, matching Level2(2), while 25 gives -2, so
  // callers must bound the result before indexing.
  return int(std::nearbyint((logD2 - double(_logFirst2)) * double(_invLogRatio)));
}

void Landscape::ResetNonStaticIds() {
  ForEachListedObject([](Object *object) {
    if (object->GetObjectType() != Object::Primary && object->GetObjectType() != Object::Network)
      object->SetVehicleId(-1);
  });
  _objectId = _objectIdPrimary;
}

void Landscape::NotifyObjectsTimeSkipped() {
  ForEachListedObject([](Object *object) { object->OnTimeSkipped(); });
}

bool Landscape::AreLandscapeModelsReady() {
  bool ready = true;
  // The &= does not short-circuit, so the remaining models are still asked for after one is not
  // ready.
  for (const Ref<Object> &cloud : _cloudObjects) ready &= LandscapeModelReady(cloud, CloudTextureSizeFactor);
  for (const Object *object : {_skyObject.GetRef(), _horizonObject.GetRef(), _sunObject.GetRef(), _moonObject.GetRef()})
    ready &= LandscapeModelReady(object, 0);
  return ready;
}

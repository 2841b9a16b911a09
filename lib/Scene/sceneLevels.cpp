// The scene's choice of a model's level of detail by distance, and the
// readiness questions the preloading asks about a level.
#include "Es/Framework/appFrame.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"

int Scene::LevelFromDistance(LODShape *model, float d2, float scale) const {
  const float area =
      model->ProjectedArea(_screenArea, _camera->ProjectionScaleX(), _camera->ProjectionScaleY(), d2, scale);
  const float wanted = area * _lodFactor;
  const int level = model->LevelForArea(wanted, 1.5f * wanted + 200.0f);
  if (level < 0) return LODShape::NoLevel;
  return model->CheckLevelLoaded(level, true) ? level : -1;
}

// The questions take the model as the landscape holds it; answering them
// loads what is missing, which changes only the model's loading state.
int Scene::ObjectLevel(const LODShape *model, float distance2) const {
  return LevelFromDistance(const_cast<LODShape *>(model), distance2, 1.0f);
}

bool Scene::IsVertexBufferReady(const LODShape *model, int level) {
  LODShape *shape = const_cast<LODShape *>(model);
  if (!shape->IsLevelIndex(level)) return false;
  if (!shape->CheckLevelLoaded(level, true)) return false;
  const Shape *levelShape = shape->LevelShape(level);
  return levelShape && (levelShape->GetVertexBuffer() || !shape->CanUseVertexBuffer(shape->LevelRef(level), level));
}

bool Scene::AreTexturesReady(const LODShape *model, int level, float distance2) {
  if (!model->IsLevelIndex(level)) return false;
  Shape *shape = model->LevelShape(level);
  if (!shape) return false;
  return shape->PrepareTextures(2.0f * (distance2 + 1.0f)) == 0;
}

int LODShape::UseLevelFromDistance(float distance2, float scale, float factor) {
  if (scale == 0) return NoLevel;
  const float area = GScene ? ProjectedArea(GScene->GetScreenArea(), GScene->GetProjectionFactorX(),
                                            GScene->GetProjectionFactorY(), distance2, scale)
                            : 0.0f;
  const float wanted = area * factor;
  int level = LevelForArea(wanted, 1.5f * wanted + 200.0f);
  if (level < 0) level = 0;
  return UseLevel(level, distance2 < 40000.0f, 0, _nGraphical, distance2, -1);
}

namespace {
constexpr const char *SceneLevelsFile = "lib/Scene/sceneLevels";
constexpr int LineBadMaterialLevel = 40;
constexpr int LineMaterialLevelShape = 46;
} // namespace

bool SelectMaterialLods(int level, LODShape *model) {
  if (level < 0 || level == LODShape::NoLevel || !model->IsLevelIndex(level)) {
    FailedCheck(SceneLevelsFile, LineBadMaterialLevel, "Bad level for SelectMaterialLods");
    return false;
  }
  ShapeRef *ref = model->LevelRef(level);
  bool hasShape = false;
  if (ref) {
    ref->Lock();
    hasShape = ref->GetShape() != nullptr;
    ref->Unlock();
  }
  if (!hasShape) FailedAssertion(SceneLevelsFile, LineMaterialLevelShape, "shape.NotNull()");
  return false;
}

bool SortObject::CanInstanceWith(const SortObject &other, int level, int otherLevel, const DrawParameters &dp) const {
  if (!_object || !other._object) return false;
  if (!_object->CanBeInstanced(level, distance2, dp)) return false;
  if (!other._object->CanBeInstanced(otherLevel, other.distance2, dp)) return false;
  if (shape != other.shape || level != otherLevel) return false;
  if (blendFactor < 0 && other.blendFactor < 0) return true;
  return _srcLoaded == other._srcLoaded && _dstLoaded == other._dstLoaded &&
         IsMainlySource() == other.IsMainlySource();
}

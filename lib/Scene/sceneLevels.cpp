// The scene's choice of a model's level of detail by distance, and the
// readiness questions the preloading asks about a level.
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/levelChoice.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Scene/shadowCache.hpp"
#include "lib/Shape/shape.hpp"

// Turns a squared camera distance into a model's projected screen area, and that area into the
// detail level to draw. The readiness questions reuse this choice for proxies and shadows, and
// they request a missing level while asking about it, so calling them has an effect beyond the
// answer. The blend choosers share one set of rules, ChooseLevels, and differ only in how a wanted
// level is resolved to a drawable one. They return a decision and leave the entry's own blend
// state untouched.
int Scene::LevelFromDistance(LODShape *model, float d2, float scale) const {
  const float area =
      model->ProjectedArea(_screenArea, _camera->ProjectionScaleX(), _camera->ProjectionScaleY(), d2, scale);
  const float wanted = area * _lodFactor;
  const int level = model->LevelForArea(wanted, LevelAreaTolerance(wanted));
  // The two failures differ: NoLevel means the model offers no level for this area, while -1 means
  // a level was chosen but is not loaded yet.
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
  // A missing vertex buffer holds readiness back only if the model could use one at this level;
  // otherwise the loaded shape is enough.
  return levelShape && (levelShape->GetVertexBuffer() || !shape->CanUseVertexBuffer(shape->LevelRef(level), level));
}

bool Scene::AreTexturesReady(const LODShape *model, int level, float distance2) {
  if (!model->IsLevelIndex(level)) return false;
  Shape *shape = model->LevelShape(level);
  if (!shape) return false;
  // Ready means that PrepareTextures answers 0. Adding 1 keeps its argument positive for a model
  // at the camera: a squared distance of 0 passes 2, and 100 passes 202.
  return shape->PrepareTextures(2.0f * (distance2 + 1.0f)) == 0;
}

bool Scene::AreProxiesReady(const Object *object, const LODShape *model, int level, float distance2) {
  // With no object, no model or no such level there are no proxies to wait for, so the answer is
  // true, unlike the questions above, which answer false for a bad level.
  if (!object || !model || !model->IsLevelIndex(level)) return true;
  // The proxies the object draws itself (a vehicle's crew, a carried flag)
  // are asked first, then those of the model drawn by default.
  bool ready = object->PrepareProxies(level, object->Transform(), distance2);
  if (!object->CanDrawProxiesDefault()) return ready;
  const int count = object->GetProxyCount(level);
  for (int i = 0; i < count; ++i) {
    Ref<LODShapeWithShadow> proxyModel;
    Shape *proxyShape = nullptr;
    Matrix4P transform;
    const Object *proxy = object->GetProxy(proxyModel, proxyShape, level, transform, object->Transform(), i);
    if (!proxy || !proxyModel) continue;
    // The proxy's size enters the area as one number, the root mean square of its axis scales: a
    // uniform scale of 2 averages to 4 and gives 2 again. The distance is the parent object's, not
    // the proxy's own.
    const float scale = std::sqrt(transform.Orientation().AverageSquaredScale());
    // Every proxy is asked, so that all the missing levels are requested.
    if (LevelFromDistance(proxyModel, distance2, scale) < 0) ready = false;
  }
  return ready;
}

bool Scene::IsShadowReady(const LODShape *model, float distance2) {
  LODShape *shape = const_cast<LODShape *>(model);
  const float area = shape->ProjectedArea(_screenArea, _camera->ProjectionScaleX(), _camera->ProjectionScaleY(),
                                          distance2, 1.0f) *
                     _lodFactor;
  int level;
  // The level must come from the shadow technique the engine draws with, since each has its own
  // share of the area and its own levels.
  if (GEngine && GEngine->DrawsShadowBuffers()) {
    const float wanted = area * ShadowBufferAreaShare;
    level = shape->ShadowLevelForArea(wanted, LevelAreaTolerance(wanted), true);
  } else {
    const float wanted = area * ShadowVolumeAreaShare;
    level = shape->ShadowVolumeLevelForArea(wanted, LevelAreaTolerance(wanted));
  }
  // A negative level means there is no shadow geometry to wait for, but the cached shadows below
  // are still checked.
  if (level >= 0 && !shape->CheckLevelGeometryLoaded(level, true)) return false;
  const FrameStoreList<RemmemberShadow> &entries = _shadowCache.Entries();
  for (const RemmemberShadow *entry = entries.First(); entry; entry = entries.Next(entry)) {
    const Object *owner = entry->GetOwner();
    // One unfinished cached shadow of any object with this model is enough to answer false;
    // entries whose owner is gone are skipped.
    if (owner && owner->GetShape() == model && !entry->IsReady()) return false;
  }
  return true;
}

int LODShape::UseLevelFromDistance(float distance2, float scale, float factor) {
  if (scale == 0) return NoLevel;
  // Without a scene there is no projection to measure with, so the area counts as 0 and the level
  // is chosen as for a vanishingly small model.
  const float area = GScene ? ProjectedArea(GScene->GetScreenArea(), GScene->GetProjectionFactorX(),
                                            GScene->GetProjectionFactorY(), distance2, scale)
                            : 0.0f;
  const float wanted = area * factor;
  int level = LevelForArea(wanted, LevelAreaTolerance(wanted));
  if (level < 0) level = 0;
  // The near flag is set below a distance of 200, whose square is 40000. The final -1 says that no
  // level was shown before.
  return UseLevel(level, distance2 < 40000.0f, 0, _nGraphical, distance2, -1);
}

int LODShape::UseNearestLoadedLevel(int level, bool orLast, const Object *object) {
  if (object && level >= 0 && level < _nGraphical) {
    const RemmemberShadow *cached = object->GetShadow(level);
    // A finished cached shadow lets the wanted level stand without asking whether the level itself
    // is loaded.
    if (cached && cached->IsReady()) return level;
  }
  return UseNearestLoadedLevel(level, orLast);
}

namespace {
constexpr const char *SceneLevelsFile = "lib/Scene/sceneLevels";
constexpr int LineBadMaterialLevel = 40;
constexpr int LineMaterialLevelShape = 46;
constexpr int LineBlendFactor = 1493;

// The blend rules over one way of choosing a drawable level: use(level,
// last) answers the level drawn for a wanted level, last being the level
// the entry showed in the previous frame.
template <class Use>
LevelBlendChoice ChooseLevels(const SortObject &entry, int wanted, Use use) {
  LevelBlendChoice choice;
  if (!entry.shape) return choice;
  const int src = entry._srcLoaded;
  const int dst = entry._dstLoaded;
  if (src == dst) {
    const int level = use(wanted, dst);
    choice.source = choice.target = level;
    // A blend starts only from a level that was shown and can still be drawn. With 2 shown and 3
    // wanted, the choice is source 2 and target 3 if 2 is still usable; otherwise both are 3 and
    // the switch is immediate.
    if (dst >= 0 && level != dst && entry.shape->_levelBlending && use(src, src) == src) {
      choice.source = src;
      choice.start = true;
    }
    return choice;
  }
  if (!(entry.blendFactor >= 0.0f)) FailedAssertion(SceneLevelsFile, LineBlendFactor, "so.blendFactor >= 0.0f");
  // A running blend turns back only in its first half and only once. Blending 2 to 3 at 0.3 with 2
  // wanted again reverses; at 0.5 or later it runs to its end.
  if (!entry._blendReverse && entry.blendFactor < 0.5f && wanted != dst && use(wanted, dst) != dst)
    choice.reverse = true;
  const int source = use(src, src);
  const int target = use(dst, dst);
  choice.source = source;
  choice.target = target;
  // If either end can no longer be drawn as it was, the blend is dropped and both ends become the
  // resolved target, so a replaced level is never mixed in.
  if (source != src || target != dst) {
    choice.source = target;
    choice.drop = true;
  }
  return choice;
}
} // namespace

LevelBlendChoice Scene::ChooseBlendLevels(const SortObject &entry, int wanted, bool near) {
  LODShape *model = entry.shape;
  return ChooseLevels(entry, wanted, [&](int level, int last) {
    // The previous frame's level is kept only while it can still be drawn
    // as it is; otherwise it is chosen anew like any wanted level.
    if (level == last && !model->CheckLevelLoaded(level, false)) last = -1;
    return model->UseLevel(level, entry.distance2, near, last);
  });
}

LevelBlendChoice Scene::ChooseOnSurfaceBlendLevels(const SortObject &entry, int wanted, bool near) {
  LODShape *model = entry.shape;
  return ChooseLevels(entry, wanted, [&](int level, int) {
    // The previous level plays no part here. A negative wanted level becomes 0, and passing the
    // object lets its finished cached shadow vouch for the level.
    return model->UseNearestLoadedLevel(level < 0 ? 0 : level, near, entry._object);
  });
}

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
  // A negative factor on both sides makes the blend levels irrelevant. Otherwise both entries must
  // have the same pair of levels and be in the same half of the blend, as one instanced draw
  // shares them.
  if (blendFactor < 0 && other.blendFactor < 0) return true;
  return _srcLoaded == other._srcLoaded && _dstLoaded == other._dstLoaded &&
         IsMainlySource() == other.IsMainlySource();
}

// What an object does when the scene draws one of its levels: lock the
// level (and its streamed geometry when the vertices are needed), animate
// it into a per-draw context, pick lights, colour and bone matrices,
// request textures and hand the level to the shape's draw; the instanced
// batches, the terrain-fitted copies of levels lying on the surface, the
// shadow volumes and the hit marks.
#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectDamage.hpp"
#include "lib/Objects/objectDraw.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace {

bool drawObjectDiagnostics = false;

// Special flags of levels and objects used by the draw.
constexpr uint32_t DrawLevelOnSurface = 0x2;
constexpr uint32_t FittedCopy = 0x4;
constexpr uint32_t DrawConstantColorFlag = 0x200000;
constexpr uint32_t ShadowSkippedSections = 0x10400020;
constexpr uint32_t ShadowSectionFlags = 0x440;
constexpr uint32_t ShadowBackSectionFlags = 0x1440;
constexpr uint32_t ShadowPassFlags = 0x80040;
constexpr int32_t ShadowPassNumber = -28;
// Clip flag: the level must not be drawn from its vertex buffer.
constexpr uint32_t ClipNoHardware = 0x40;
// Bone matrices prepared for one draw.
constexpr int MaxBoneMatrices = 128;
// Skinning modes of the engine.
constexpr int32_t SkinningNone = 0, SkinningMatrices = 4;

Scene *DrawScene() { return dynamic_cast<Scene *>(GScene); }

int32_t DrawFrameNumber() { return GWorld ? GWorld->GetFrameNumber() : 0; }

bool LevelInModel(const LODShape *model, int level) { return model && level >= 0 && level < model->NLevels(); }

// The level's clip hints are of the on-surface class.
bool OnSurfaceClass(const Shape &level) { return (level.GetAndHints() & Object::ClipSurfaceMask) == Object::ClipOnSurface; }

// The engine value of the level's draw: 16 for levels on the surface and
// their fitted copies, else 5 times the two-bit mode of bits 26-27.
int32_t DrawModeValue(uint32_t flags) {
  if (flags & (DrawLevelOnSurface | FittedCopy)) return 16;
  return int32_t(5 * ((flags >> 26) & 3));
}

float TransformScale(const Matrix4P &transform) { return std::sqrt(transform.Orientation().AverageSquaredScale()); }

// The resolutions of the view levels (the crew's own views).
bool IsViewResolution(float resolution) {
  return ResolutionRelative(resolution, 1000) || ResolutionRelative(resolution, 1100) ||
         ResolutionRelative(resolution, 1200);
}

// The entry that holds the bone-matrix caches of a draw-list entry: the
// entry of the root of its proxy tree, or the entry itself.
SortObject *BoneCacheOwner(SortObject *entry) {
  if (!entry) return nullptr;
  if (entry->_root && entry->_root->GetSortObject()) return entry->_root->GetSortObject();
  return entry;
}

// The cache slot of a level for the object drawn through entry; null when
// none was assigned yet.
CachedBoneMatrices *FindBoneCache(const Object *object, SortObject *entry, SortObject *owner, int level) {
  if (!owner || level < 0) return nullptr;
  if (owner->_object.GetRef() == object)
    return level < owner->_boneMatrices.Size() ? &owner->_boneMatrices[level] : nullptr;
  const int slot = entry ? entry->_proxySlot : -1;
  if (slot < 0 || slot >= owner->_proxyMatrices.Size()) return nullptr;
  AutoArray<CachedBoneMatrices> &levels = owner->_proxyMatrices[slot];
  return level < levels.Size() ? &levels[level] : nullptr;
}

void SetEngineSkinning(int cb, const Matrix4P *matrices, int count) {
  if (!GEngine) return;
  if (count <= 0) GEngine->SetSkinning(cb, SkinningNone, nullptr, 0);
  else GEngine->SetSkinning(cb, SkinningMatrices, matrices, std::min(count, MaxBoneMatrices));
}

void DrawDiagnosticLine(const Object &object, const LODShape *model, int level) {
  if (!drawObjectDiagnostics) return;
  const int pass = LevelInModel(model, level) ? object.GetPass(level) : -1;
  LogDebugLine("Draw object %s:%d, pass %d", model ? model->GetName() : "", level, pass);
}

} // namespace

bool DrawObjectDiagnostics() { return drawObjectDiagnostics; }
void SetDrawObjectDiagnostics(bool on) { drawObjectDiagnostics = on; }

void GeometryLockHolder::Set(Shape *level) {
  if (_locked) {
    GShapes().UnlockGeometry(_locked);
    _locked = nullptr;
  }
  if (level && level->HasLoadSource()) {
    // The count is taken even when the load fails, so it is given back.
    (void)GShapes().LockGeometry(level);
    _locked = level;
  }
}

// ---- the main draw ------------------------------------------------------------------------

void Object::Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                  float distance2, const Matrix4P &transform, SortObject *entry) {
  LODShape *model = _shape;
  DrawDiagnosticLine(*this, model, level);
  // Level 127, a negative level (none ready) and any other level outside
  // the model draw nothing and lock nothing.
  if (!LevelInModel(model, level) || !GEngine) return;
  const float scale = TransformScale(transform);
  if (scale == 0) return;
  Object *animator = entry && entry->_parent ? entry->_parent.GetRef() : this;
  if (animator != this) {
    const LODShape *parentModel = animator->GetShape();
    if (!parentModel || parentModel->_skeleton.GetRef() != model->_skeleton.GetRef()) {
      FailedCheck(ObjectDrawSource::File, ObjectDrawSource::SkeletonsLine, ObjectDrawSource::SkeletonsMessage);
      return;
    }
  }

  ShapeUsedLock levelLock(model, level);
  Shape *shape = levelLock.GetShape();
  if (!shape) return;
  const ShapeRef *ref = model->LevelRef(level);
  const bool canUseBuffer = model->CanUseVertexBuffer(ref, level);
  const bool skinned = model->_animationType == AnimationSkinned && canUseBuffer;
  const bool hasBones = skinned && shape->SubSkeleton().Size() > 0;
  const uint32_t special = ref->Special() | GetObjectSpecialFlags();
  const bool onSurface = (special & DrawLevelOnSurface) && OnSurfaceClass(*shape);

  // The vertices stay on the engine's side only when it transforms the
  // level itself, from a vertex buffer, without software animation.
  bool hardware = !(clipFlags & ClipNoHardware) && !((special & DrawLevelOnSurface) && !OnSurfaceClass(*shape));
  if (hardware) hardware = GEngine->CanTransformInHardware();
  const bool needVertices = !(hardware && canUseBuffer && model->_animationType != AnimationSoftware);
  GeometryLockHolder geometry;
  if (needVertices) geometry.Set(shape);

  AnimationContextStorage storage;
  AnimationContext context(storage);
  Animate(context, level, skinned, animator, distance2);

  Scene *scene = DrawScene();
  const Vector3P position = transform.Position();
  if (drawObjectDiagnostics) {
    const Vector3P camera = scene ? scene->GetCameraPosition() : VZero;
    LogDebugLine("Pos %.1f,%.1f,%.1f, cam  %.1f,%.1f,%.1f, scale %.2f, bSphere %.6f", position.X(), position.Y(),
                 position.Z(), camera.X(), camera.Y(), camera.Z(), scale, model->_boundingSphere);
  }
  LightList lightsOut;
  const LightList &lights = scene ? scene->GetObjectLights(position, this, level, lightsOut) : lightsOut;
  {
    PROFILE_SCOPE(dPrim, "\"other\"");
    const bool constantColor = (special & DrawConstantColorFlag) != 0;
    if (constantColor && scene) scene->SetConstantColor(GetConstantColor());
    const Color color = constantColor ? GetConstantColor() : Color(1, 1, 1, 1);
    if (!onSurface) {
      PrepareTextures(&context, model, distance2 / (scale * scale), level, dp.IsShadowPass());
      model->InitVertexBuffer(level, false);
      SetSkinningMatrices(cb, hasBones, model, level, entry);
      shape->Draw(cb, &context, color, 0, 0, lights, clipFlags, special, transform, distance2, dp);
      if (!dp.SuppressesHitMarks()) DrawHitMarks(cb, *shape, transform, distance2);
    } else if (!dp.IsShadowPass()) {
      PrepareTextures(&context, model, distance2 / (scale * scale), level, false);
      SetSkinningMatrices(cb, hasBones, model, level, entry);
      Ref<Shape> fitted = scene ? scene->GetShadowCache().GetShadow(this, level) : Ref<Shape>();
      if (fitted)
        fitted->Draw(cb, nullptr, color, 0, 0, lights, clipFlags, (special & ~DrawLevelOnSurface) | FittedCopy, transform,
                     distance2, dp);
    }
    SetEngineSkinning(cb, nullptr, 0);
  }
  Deanimate(level, skinned);
  // The geometry and then the level are unlocked as the holders go.
}

void Object::DrawHitMarks(int cb, const Shape &level, const Matrix4P &transform, float distance2) {
  if (distance2 >= Object::HitMarkDistance2 || !_damage || _damage->hitMarks.Size() == 0 || !GEngine) return;
  const int allowed = GEngine->GetMaxHitMarks();
  if (allowed <= 0) return;
  const AutoArray<ObjectHitMark> &marks = _damage->hitMarks;
  const int count = std::min(marks.Size(), allowed);
  // The newest marks are kept at the end.
  GEngine->DrawHitMarks(cb, level, transform, marks.Data() + (marks.Size() - count), count, GetAmbientColor());
}

// ---- instanced batches --------------------------------------------------------------------

void Object::PrepareLevelGeometry(int cb, int level) {
  if (!LevelInModel(_shape, level) || !GEngine) return;
  ShapeUsedLock lock(_shape, level);
  if (Shape *shape = lock.GetShape()) GEngine->PrepareMesh(cb, *shape);
}

void Object::DrawLevelPrimitives(int cb, int level, uint32_t clipFlags, const DrawParameters &dp,
                                 const ObjectInstanceInfo *instances, int count, float distance2,
                                 const LightList &lights, SortObject *entry, float coveredArea) {
  LODShape *model = _shape;
  if (!LevelInModel(model, level) || count <= 0 || !instances || !GEngine) return;
  DrawDiagnosticLine(*this, model, level);
  ShapeUsedLock levelLock(model, level);
  Shape *shape = levelLock.GetShape();
  if (!shape || shape->NVertex() == 0) return;
  const ShapeRef *ref = model->LevelRef(level);
  const uint32_t special = ref->Special() | GetObjectSpecialFlags();
  PROFILE_SCOPE(dPrim, "\"other\"");
  ADD_COUNTER(dPrim, count);
  const Color white(1, 1, 1, 1);
  if ((special & DrawLevelOnSurface) && OnSurfaceClass(*shape)) {
    // Each instance draws its own terrain-fitted copy, which only the
    // immediate command buffer may do.
    if (cb >= 0)
      FailedAssertion(ObjectDrawSource::File, ObjectDrawSource::SurfaceImmediateLine,
                      ObjectDrawSource::SurfaceImmediateExpression);
    Scene *scene = DrawScene();
    const uint32_t fittedFlags = (special & ~DrawLevelOnSurface) | FittedCopy;
    for (int i = 0; i < count; ++i) {
      const ObjectInstanceInfo &instance = instances[i];
      Object *object = instance.object ? instance.object : this;
      LightList instanceLightsOut;
      const LightList &instanceLights =
          scene ? scene->GetObjectLights(instance.transform.Position(), object, level, instanceLightsOut) : lights;
      GEngine->SetInstanceInfo(cb, instance.color, instance.shadowIntensity, true);
      Ref<Shape> fitted = scene ? scene->GetShadowCache().GetShadow(object, level) : Ref<Shape>();
      if (fitted)
        fitted->Draw(cb, nullptr, white, 0, 0, instanceLights, clipFlags, fittedFlags, instance.transform, 1.0f, dp);
    }
    GEngine->SetInstanceInfo(cb, white, 1.0f, true);
    return;
  }
  model->InitVertexBuffer(level, false);
  const bool skinned = model->_animationType == AnimationSkinned && model->CanUseVertexBuffer(ref, level);
  SetSkinningMatrices(cb, skinned && shape->SubSkeleton().Size() > 0, model, level, entry);
  GEngine->DrawInstanced(cb, *shape, nullptr, *model, special, 0, DrawModeValue(special), instances, count, distance2,
                         dp);
  (void)coveredArea;
}

void Object::DrawInstancedLevel(int cb, LODShape *model, int level, const ObjectInstanceInfo *instances, int count,
                                const DrawParameters &dp) {
  if (!LevelInModel(model, level) || !GEngine) return;
  model->InitVertexBuffer(level, false);
  ShapeUsedLock levelLock(model, level);
  GEngine->DrawShadowInstanced(cb, 0, level, instances, count, uint32_t(dp.words[0]));
  SetEngineSkinning(cb, nullptr, 0);
}

// ---- shadow volumes -----------------------------------------------------------------------

void Object::DrawShadow(int cb, LODShape *model, int level, const Matrix4P &transform, SortObject *entry) {
  if (!LevelInModel(model, level) || !GEngine) return;
  ShapeUsedLock levelLock(model, level);
  Shape *shape = levelLock.GetShape();
  if (!shape || shape->NVertex() == 0 || shape->NSections() == 0) return;
  GeometryLockHolder geometry;
  if (model->_animationType == AnimationSoftware) geometry.Set(shape);
  const bool skinned =
      model->_animationType == AnimationSkinned && model->CanUseVertexBuffer(model->LevelRef(level), level);
  Object *animator = entry && entry->_parent ? entry->_parent.GetRef() : this;
  AnimationContextStorage storage;
  AnimationContext context(storage);
  Animate(context, level, skinned, animator, 3.4028235e38f);
  SetSkinningMatrices(cb, skinned && shape->SubSkeleton().Size() > 0, model, level, entry);
  {
    PROFILE_SCOPE(oShdV, "\"other\"");
    Vector3P box[2];
    GetBoundingBox(box);
    Scene *scene = DrawScene();
    GEngine->SetShadowVolumeLength(cb, scene ? scene->GetShadowVolumeLength(box, transform, 0.0f) : 0.0f);
  }
  {
    PROFILE_SCOPE(ShdV, "\"other\"");
    PROFILE_SCOPE(dPrim, "\"other\"");
    static const EngineShapeProperties neutral;
    TLMaterial white;
    white.Init();
    TLMaterial::InitFromColor(white, Color(1, 1, 1, 1));
    if (GEngine->BeginMeshLevel(cb, 0, *shape, neutral, ShadowPassFlags, ShadowPassNumber, 0)) {
      auto drawSections = [&](uint32_t added) {
        for (int i = 0; i < shape->NSections(); ++i) {
          const ShapeSection &section = shape->GetSection(i);
          if (section.Special() & ShadowSkippedSections) continue;
          SectionProperties properties = section.Properties();
          properties.SetSpecial(section.Special() | added);
          PrepareSection(ShapeSection(properties, section.beg, section.end), cb, white, ShadowPassNumber,
                         ShadowPassFlags, neutral, DefaultDrawParameters);
          GEngine->DrawSectionRange(cb, *shape, i, i + 1, 0, 0, 0, DefaultDrawParameters);
        }
      };
      drawSections(ShadowSectionFlags);
      if (!GEngine->DrawsShadowVolumeInOnePass()) drawSections(ShadowBackSectionFlags);
      GEngine->EndMeshLevel(cb, *shape);
    }
  }
  SetEngineSkinning(cb, nullptr, 0);
  Deanimate(level, skinned);
}

void Object::DrawShadowVolume(int cb, LODShape *model, const Matrix4P &transform, int level, bool volume,
                              SortObject *entry) {
  if (!volume) {
    FailedCheck(ObjectDrawSource::File, ObjectDrawSource::ProjectedShadowLine,
                ObjectDrawSource::ProjectedShadowMessage);
    return;
  }
  // The volume of a software-animated model would not follow its vertices.
  if (model && model->_animationType == AnimationSoftware) return;
  DrawShadow(cb, model, level, transform, entry);
}

// ---- textures and bone matrices -----------------------------------------------------------

void Object::PrepareTextures(const AnimationContext *context, LODShape *model, float distance2, int level,
                             bool shadowPass) {
  if (!LevelInModel(model, level)) return;
  ShapeRef *ref = model->LevelRef(level);
  Shape *shape = model->LevelShape(level);
  if (!ref || !shape) return;
  const float nearest = IsViewResolution(model->Resolution(level)) ? 0.0f : 0.5f;
  float distance = nearest;
  if (distance2 > 0) distance = std::max(std::sqrt(distance2) - shape->BoundingSphere(), nearest);
  shape->RequestTextures(distance * distance, context, ref->Special() | GetObjectSpecialFlags(), shadowPass);
}

void Object::SetSkinningMatrices(int cb, bool skinned, LODShape *model, int level, SortObject *entry) {
  if (!skinned || !LevelInModel(model, level)) {
    SetEngineSkinning(cb, nullptr, 0);
    return;
  }
  if (entry) {
    const CachedBoneMatrices *cache = FindBoneCache(this, entry, BoneCacheOwner(entry), level);
    if (cache && cache->frameId == DrawFrameNumber()) {
      SetEngineSkinning(cb, cache->matrices.Data(), cache->matrices.Size());
      return;
    }
  }
  Object *animator = entry && entry->_parent ? entry->_parent.GetRef() : this;
  SkinMatrices matrices;
  if (animator->PrepareBoneMatrices(matrices, model, level)) SetEngineSkinning(cb, matrices.Data(), matrices.Size());
  else SetEngineSkinning(cb, nullptr, 0);
}

bool Object::CacheBoneMatrices(bool needed, int level, SortObject *entry, SortObject *owner) {
  if (!needed || !_shape) return false;
  if (!_shape->IsLevelLocked(level))
    FailedAssertion(ObjectDrawSource::File, ObjectDrawSource::BoneCacheLockedLine,
                    ObjectDrawSource::BoneCacheLockedExpression);
  Shape *shape = LevelInModel(_shape, level) ? _shape->LevelShape(level) : nullptr;
  const int bones = shape ? std::min(shape->SubSkeleton().Size(), MaxBoneMatrices) : 0;
  if (bones == 0 || !owner || !entry) return false;
  const int levels = _shape->NLevels();
  CachedBoneMatrices *cache;
  if (owner->_object.GetRef() == this) {
    if (owner->_boneMatrices.Size() < levels) owner->_boneMatrices.Resize(levels);
    cache = &owner->_boneMatrices[level];
  } else {
    if (entry->_proxySlot < 0) entry->_proxySlot = owner->_proxySlotCount++;
    const int slot = entry->_proxySlot;
    if (owner->_proxyMatrices.Size() <= slot) owner->_proxyMatrices.Resize(slot + 1);
    AutoArray<CachedBoneMatrices> &perLevel = owner->_proxyMatrices[slot];
    if (perLevel.Size() != levels) perLevel.Resize(levels);
    cache = &perLevel[level];
  }
  bool recompute = false;
  if (cache->matrices.Size() != bones) {
    cache->matrices.Resize(bones);
    recompute = true;
  }
  if (cache->frameId != DrawFrameNumber()) recompute = true;
  return recompute;
}

void Object::StoreBoneMatrices(LODShape *model, int level, Object *animator, SortObject *entry, int proxyIndex) {
  if (!animator || !entry || !LevelInModel(model, level)) return;
  SkinMatrices matrices;
  if (!animator->PrepareBoneMatrices(matrices, model, level)) return;
  const int levels = model->NLevels();
  CachedBoneMatrices *cache;
  if (entry->_object.GetRef() == this) {
    if (entry->_boneMatrices.Size() < levels) entry->_boneMatrices.Resize(levels);
    cache = &entry->_boneMatrices[level];
  } else {
    if (proxyIndex < 0) return;
    if (entry->_proxyMatrices.Size() <= proxyIndex) entry->_proxyMatrices.Resize(proxyIndex + 1);
    AutoArray<CachedBoneMatrices> &perLevel = entry->_proxyMatrices[proxyIndex];
    if (perLevel.Size() < levels) perLevel.Resize(levels);
    cache = &perLevel[level];
  }
  const int n = std::min(matrices.Size(), MaxBoneMatrices);
  cache->matrices.Resize(n);
  for (int i = 0; i < n; ++i) cache->matrices[i] = matrices[i];
  cache->frameId = DrawFrameNumber();
}

// ---- the draw lock of a level ----------------------------------------------------------

void ShapeDrawLock::Lock(Shape *level) {
  Unlock();
  if (!level) return;
  _level = level;
  if (ShapeRef *handle = level->GetShapeRef()) handle->Lock();
}

bool ShapeDrawLock::LockGeometry() {
  if (!_level || _geometry) return _geometry;
  // The bank counts every lock, also one that finds the geometry already
  // held, so every one is paired with an unlock.
  _geometry = true;
  return GShapes().LockGeometry(_level) || _level->IsGeometryLoaded();
}

void ShapeDrawLock::Unlock() {
  if (_geometry) {
    _geometry = false;
    if (ShapeBank *bank = GShapesIfAlive()) bank->UnlockGeometry(_level);
  }
  if (!_level) return;
  // Forgotten before the unlock: the level's handle is unlocked once for
  // each Lock, never again by a later Unlock or the destructor.
  Ref<Shape> level = std::move(_level);
  _level = nullptr;
  if (ShapeRef *handle = level->GetShapeRefIfAny()) handle->Unlock();
}

// ---- thin line elements ------------------------------------------------------------------

namespace {
// The element's squared distance from the point: to the nearest point of
// the segment.
float LineElementDistance2(const Vector3P &start, const Vector3P &end, const Vector3P &point) {
  const Vector3P axis = end - start;
  const float length2 = axis.SquareSize();
  float t = length2 > 0 ? (point - start).DotProduct(axis) / length2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  return (start + axis * t).Distance2(point);
}
} // namespace

void DrawLineElements(const Object &object, const Shape &level, const Matrix4P &parent) {
  const LineElementList &list = level.GetLineElements();
  if (list.elements.Size() == 0 || !GScene || !GEngine) return;
  Matrix4P world;
  object.GetWorldTransform(world, parent);
  const Vector3P camera = GScene->GetCameraPosition();
  // How large a width shows at a distance: the two projection factors, the
  // near plane's scale (the camera's near distance) and the screen's pixel
  // density (its width in pixels, squared). An element is kept while its
  // width covers about three pixels or more.
  const float pixels = GScene->GetScreenWidth();
  const float k = std::fabs(GScene->GetProjectionFactorX() * GScene->GetProjectionFactorY() *
                            GScene->GetCameraNear() * pixels * pixels);
  for (const LineElement &element : list.elements) {
    const Vector3P start = world * element.start;
    const Vector3P end = world * element.end;
    const float width2 = element.width * element.width;
    if (40.0f * LineElementDistance2(start, end, camera) > width2 * k) continue;
    const Vector3P axis = end - start;
    const Vector3P side = axis.CrossProduct(camera - start).Normalized() * element.width;
    const Vector3P normal = side.CrossProduct(axis).Normalized() * (0.8f * element.width);
    const Engine::LineQuad quad{start - axis * 0.01f, end, side, normal};
    GEngine->DrawLineQuad(quad, list.material, list.flags, 0.0f, 0.0f, 1000000.0f, 1.0f);
  }
}

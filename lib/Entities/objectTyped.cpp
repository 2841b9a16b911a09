/*
 * Answers questions about an object's proxies from its entity type and turns the type's entries
 * into placed models for the scene. The type gives the count and the objects, GetProxyTransform
 * gives each placement, and the parent's transform is multiplied in front. GetProxyComplexity and
 * DrawProxies choose a proxy's level in the same way, from the squared camera distance, the scale
 * of the placement and the scene's level-of-detail factor. DrawProxies draws nothing itself: it
 * queues entries with the scene. Without a type there are no proxies.
 */
#include "lib/Entities/objectTyped.hpp"

#include <cmath>

#include "El/Common/perfLog.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"

const ObjectClassToken ObjectTypedClassToken{"ObjectTyped"};

TypeShapeUse::TypeShapeUse(EntityType *type) : _heldType(type) {
  if (_heldType) _heldType->ShapeAddRef();
}

// The Ref member is destroyed after this body, so the type is still alive when its model reference
// is given back.
TypeShapeUse::~TypeShapeUse() {
  if (_heldType) _heldType->ShapeRelease();
}

ObjectTyped::ObjectTyped(LODShapeWithShadow *shape, EntityType *type, const CreateObjectId &id)
    : TypeShapeUse(type), Object(shape, id) {}

// Tokens are compared by address, so another token with the same text does not match.
bool ObjectTyped::IsKindOf(const ObjectClassToken &token) const {
  return &token == &ObjectTypedClassToken || Object::IsKindOf(token);
}

int ObjectTyped::GetProxyCount(int level) const { return _heldType ? _heldType->GetProxyCount(level) : 0; }

Object *ObjectTyped::GetProxy(Ref<LODShapeWithShadow> &shape, Shape *&level, int levelIndex, Matrix4P &transform,
                              const Matrix4P &parentTransform, int index) const {
  level = nullptr;
  Object *proxy = _heldType ? _heldType->GetProxy(levelIndex, index) : nullptr;
  if (!proxy) {
    // Cleared so that a caller who reuses the Ref does not go on with the previous proxy's model.
    // The transform is left untouched on this path.
    shape = nullptr;
    return nullptr;
  }
  // May be null while the proxy is still returned; GetProxyComplexity therefore tests both.
  shape = proxy->GetShape();
  transform = parentTransform * GetProxyTransform(levelIndex, index, *proxy);
  return proxy;
}

bool ObjectTyped::HasProxies(int level) const {
  if (!_shape || level < 0 || level >= _shape->NLevels() || !_shape->LevelRef(level) || !_shape->LevelShape(level))
    return true;
  return GetProxyCount(level) > 0;
}

// ---- drawing the proxies ----------------------------------------------------------------

namespace {

float ProxyTransformScale(const Matrix4P &transform) {
  // The root turns the squared mean back into a length scale: a uniform scale of 2 has the mean
  // square 4 and gives 2.
  return std::sqrt(transform.Orientation().AverageSquaredScale());
}

// The squared distance of a point from the scene camera; 0 without a scene.
float ProxyCameraDistance2(const Vector3P &position) {
  return GScene ? position.Distance2(GScene->GetCameraPosition()) : 0.0f;
}

// The scene's level-of-detail factor (faces per pixel); 1 without a scene.
float ProxyLodFactor() {
  const Scene *scene = dynamic_cast<const Scene *>(GScene);
  return scene ? scene->GetLodFactor() : 1.0f;
}

} // namespace

bool ObjectTyped::CanDrawProxies(int a, float x, int b) const {
  return _heldType ? _heldType->CanDrawProxies(a, Scale(), b) : true;
}

// One distance, the parent's, serves all proxies. Neither DrawsProxy nor hidden sections are
// asked, so the sum can be higher than what DrawProxies queues.
int ObjectTyped::GetProxyComplexity(int level, const Matrix4P &transform, float distance2) const {
  int complexity = 0;
  const int count = GetProxyCount(level);
  const float factor = ProxyLodFactor();
  for (int i = 0; i < count; ++i) {
    Ref<LODShapeWithShadow> model;
    Shape *proxyLevelShape = nullptr;
    Matrix4P proxyTransform;
    Object *proxy = GetProxy(model, proxyLevelShape, level, proxyTransform, transform, i);
    if (!proxy || !model) continue;
    const int proxyLevel = model->UseLevelFromDistance(distance2, ProxyTransformScale(proxyTransform), factor);
    if (proxyLevel < 0 || proxyLevel >= model->NLevels()) continue;
    // The call is virtual, so a proxy that is itself an ObjectTyped adds its own proxies in turn.
    complexity += proxy->GetComplexity(proxyLevel, proxyTransform);
  }
  return complexity;
}

int ObjectTyped::GetComplexity(int level, const Matrix4P &transform) const {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return 0;
  Shape *shape = _shape->LevelShape(level);
  if (!shape) return 0;
  int complexity = shape->NFaces();
  if (GetProxyCount(level) > 0)
    complexity += GetProxyComplexity(level, transform, ProxyCameraDistance2(transform.Position()));
  return complexity;
}

bool ObjectTyped::DrawsProxy(const Object &proxy) const {
  const EntityType *type = proxy.GetType();
  if (!type) return true;
  // stricmp needs a real string, so a name without data is compared as empty text.
  const char *simulation = type->GetSimName().Data() ? type->GetSimName().Data() : "";
  return stricmp(simulation, "alwaysshow") == 0;
}

void ObjectTyped::DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                              const DrawParameters &dp, SortObject *entry) {
  PROFILE_SCOPE(ppdOT, "\"other\"");
  Scene *scene = dynamic_cast<Scene *>(GScene);
  if (!scene || !_shape || level < 0 || level >= _shape->NLevels()) return;
  // Held to the end of the method, because the proxy list and the sections are read from this
  // level inside the loop.
  ShapeUsedLock lock(_shape, level);
  const Shape *shape = lock.GetShape();
  if (!shape) return;
  // Sections copied into the context can be hidden for this one drawing without touching the
  // shared shape.
  const bool ownSections = context && context->AreSectionsCopied();
  const float distance2 = entry ? entry->distance2 : ProxyCameraDistance2(parentTransform.Position());
  const int clipFlags = entry ? entry->_clipFlags : 63;
  // Nested proxies pass on the root of their entry; only without one does this object become the
  // root.
  Object *root = entry && entry->_root ? entry->_root.GetRef() : this;
  const int count = GetProxyCount(level);
  for (int i = 0; i < count; ++i) {
    Object *proxy = _heldType ? _heldType->GetProxy(level, i) : nullptr;
    if (!proxy) continue;
    if (!DrawsProxy(*proxy)) continue;
    // The type's proxies and the shape's are matched by index. An index past the shape's list gets
    // -1 and skips the hidden test.
    const int section = i < shape->Proxies().Size() ? shape->Proxies()[i]->section : -1;
    if (section >= 0) {
      uint32_t flags = 0;
      if (ownSections && section < context->NSections()) flags = context->Section(section).Special();
      else if (section < shape->NSections()) flags = shape->GetSection(section).Special();
      if (flags & SectionFlags::IsHidden) continue;
    }
    const Matrix4P transform = parentTransform * GetProxyTransform(level, i, *proxy);
    LODShapeWithShadow *model = proxy->GetShape();
    if (!model) continue;
    const int proxyLevel = model->UseLevelFromDistance(distance2, ProxyTransformScale(transform), ProxyLodFactor());
    if (proxyLevel < 0 || proxyLevel == NoLevel || proxyLevel >= model->NLevels()) continue;
    scene->AddProxyForDrawing(proxy, this, proxyLevel, level, clipFlags, distance2, transform, root);
  }
  (void)dp;
}

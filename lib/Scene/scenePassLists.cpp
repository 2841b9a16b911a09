// The pass lists: the filing of area buckets by draw class, the transfer of
// their entries into the lists the passes walk, the depth keys and sort
// orders, the near and interface passes, and the test whether an object's
// shadow can be seen at all.
#include <algorithm>
#include <cstdint>
#include <functional>

#include "Es/Containers/quickSort.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneSlots.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace {
// Sorts the frame's area buckets into lists by draw class and turns them into the ordered entry
// lists that the passes draw. AddBucket files each bucket, the transfer functions stamp the
// bucket's levels and class on its entries, the depth keys are computed from these, and
// SortPassList orders the result. That sequence matters: the keys read the class set by the
// transfer, and the back-to-front orders read the keys. The remaining code records the near and
// interface passes and answers questions about shadow casters, such as whether a shadow can be
// seen.
constexpr float PassListFloatMax = 3.4028235e38f;
// The model flag of models whose first special level may carry a sky or
// water material, and the pixel shaders of those materials.
constexpr uint32_t FarMaterialFlag = 0x100;
constexpr int32_t FarPixelShaders[] = {7, 8, 30};

// Models group in descending order of identity.
int CompareModels(const LODShape *a, const LODShape *b) {
  if (a == b) return 0;
  // std::greater gives a total order even for pointers to unrelated objects, which the built-in
  // comparison does not promise and the sort relies on.
  return std::greater<const LODShape *>()(a, b) ? -1 : 1;
}
// Values that cannot be ordered, such as a NaN, compare as equal. For bool, false comes before
// true, so Descending puts true first.
template <class T> int Ascending(T a, T b) { return a < b ? -1 : b < a ? 1 : 0; }
template <class T> int Descending(T a, T b) { return Ascending(b, a); }

// The leading keys are those SortObject::CanInstanceWith compares, so entries that could share an
// instanced draw end up next to each other. The covered area only orders entries within such a
// group.
int CompareBlend(const Ref<SortObject> &x, const Ref<SortObject> &y) {
  const SortObject &a = *x, &b = *y;
  if (int c = CompareModels(a.shape, b.shape)) return c;
  if (int c = Ascending(a._srcLoaded, b._srcLoaded)) return c;
  if (int c = Ascending(a._dstLoaded, b._dstLoaded)) return c;
  // Entries blending forward, below half way, first.
  if (int c = Descending(a.IsMainlySource(), b.IsMainlySource())) return c;
  if (int c = Ascending(a._level, b._level)) return c;
  return Descending(a.coveredArea, b.coveredArea);
}
int CompareBackToFront(const Ref<SortObject> &a, const Ref<SortObject> &b) {
  return Descending(a->depthKey, b->depthKey);
}
// The pass number outranks depth: an entry of a lower pass is drawn first even when it is nearer.
int ComparePass3(const Ref<SortObject> &a, const Ref<SortObject> &b) {
  if (int c = Ascending(a->_object->PassNum(a->_level), b->_object->PassNum(b->_level))) return c;
  return Descending(a->depthKey, b->depthKey);
}
int CompareClass1(const Ref<SortObject> &a, const Ref<SortObject> &b) {
  if (int c = Ascending(a->_object->GetDrawOrder(a->_level), b->_object->GetDrawOrder(b->_level))) return c;
  if (int c = CompareModels(a->shape, b->shape)) return c;
  if (int c = Descending(a->_level, b->_level)) return c;
  return Descending(a->distance2, b->distance2);
}
int CompareShadowBuffer(const Ref<SortObject> &a, const Ref<SortObject> &b) {
  if (int c = CompareModels(a->shape, b->shape)) return c;
  return Descending(a->_shadowLevelBuffer, b->_shadowLevelBuffer);
}
int CompareShadowVolume(const Ref<SortObject> &a, const Ref<SortObject> &b) {
  if (int c = CompareModels(a->shape, b->shape)) return c;
  return Descending(a->_shadowLevelVolume, b->_shadowLevelVolume);
}
int CompareBuckets(AreaBucket *const &a, AreaBucket *const &b) {
  if (int c = CompareModels(a->model, b->model)) return c;
  if (int c = Ascending(a->level, b->level)) return c;
  return Descending(a->index, b->index);
}

// Whether the model's first special level starts with a sky or water
// material.
bool HasFarMaterial(const LODShape *model) {
  // The flag test comes first and spares most of the lookup for unflagged models. Every missing
  // piece after it, be it level, shape, section or material, answers false.
  if (!(model->GetSpecial() & FarMaterialFlag)) return false;
  const int level = model->SpecialIndex(SLGeometry);
  if (!model->IsLevelIndex(level)) return false;
  const Shape *shape = model->LevelShape(level);
  if (!shape || shape->NSections() <= 0) return false;
  TexMaterial *material = shape->GetSection(0).GetMaterial();
  if (!material) return false;
  const int32_t kind = material->GetPixelShaderID(0);
  return std::find(std::begin(FarPixelShaders), std::end(FarPixelShaders), kind) != std::end(FarPixelShaders);
}
} // namespace

// ---- filing ----

int AreaBucket::Instances() const {
  // An entry can stand for several instances, so this can exceed the number of entries: two
  // entries of 1 and 4 instances give 5.
  int n = 0;
  for (const SortObject *entry : entries) n += entry->InstanceCount();
  return n;
}

bool ModelCastsBufferShadow(const LODShape *model) {
  return model && model->ShadowLevelForArea(0.0f, 0.0f) >= 0;
}

bool ModelCastsVolumeShadow(const LODShape *model) {
  return model && model->FindShadowVolume() >= 0 && model->ShadowVolumeCount() > 0;
}

// Files one bucket in up to three lists: one for its visible draw and one for each kind of shadow.
// The three are independent, so a bucket with no visible level can still cast a shadow.
void SceneSlotContext::AddBucket(AreaBucket *bucket) {
  // Near means within the shadow distance, but never less than 100: a shadow distance of 50 still
  // gives a limit of 100, compared as 10000 with the squared distance.
  const float limit = std::max(100.0f, GShadowDistance);
  const bool near = bucket->distance2 < limit * limit;
  if (bucket->level != Object::NoLevel) {
    if (bucket->passNum < -3)
      FailedAssertion(SceneSlotSource::File, SceneSlotSource::PassNumLowLine, SceneSlotSource::PassNumLowExpression);
    if (bucket->passNum > 4)
      FailedAssertion(SceneSlotSource::File, SceneSlotSource::PassNumHighLine,
                      SceneSlotSource::PassNumHighExpression);
    BucketListKind list;
    // Distance matters only for classes -3, -2 and 0. With a limit of 100, class -2 goes to the
    // near alpha list at a squared distance of 3600 and to the opaque list at 40000. Class -1 and
    // any number outside the range fall to opaque, so list always has a value.
    switch (bucket->passNum) {
    case -3: list = near ? BLNearClassM3 : BLOpaque; break;
    case -2: list = near ? BLNearAlpha : BLOpaque; break;
    case 0: list = near ? BLNearAlpha : BLFarAlpha; break;
    case 1: list = BLOnSurface; break;
    case 2: list = BLTransparent; break;
    case 3: list = BLNearPass; break;
    case 4: list = BLInterface; break;
    default: list = BLOpaque; break;
    }
    _lists[list].Add(bucket);
  }
  if (bucket->shadowLevelVolume != Object::NoLevel && ModelCastsVolumeShadow(bucket->model))
    _lists[BLShadowVolume].Add(bucket);
  if (bucket->shadowLevelBuffer != Object::NoLevel && ModelCastsBufferShadow(bucket->model))
    _lists[BLShadowBuffer].Add(bucket);
}

// ---- transfer ----

namespace {
// The bucket's decision replaces whatever levels the entry held. The pass number becomes the
// entry's alpha class, which ComputeDepthKeys reads later.
void TakeBucketLevels(SortObject *entry, const AreaBucket &bucket) {
  entry->_level = bucket.level;
  entry->_shadowLevelBuffer = bucket.shadowLevelBuffer;
  entry->_shadowLevelVolume = bucket.shadowLevelVolume;
  entry->_alphaClass = bucket.passNum;
  entry->_reducedQuality = false;
}
} // namespace

// Entries are appended and the target is not emptied first, so several bucket lists can feed one
// pass; ClearPassLists does the emptying.
void Scene::TransferBuckets(const AreaBucketList &buckets, AutoArray<Ref<SortObject>> &target) {
  for (const AreaBucket *bucket : buckets) {
    for (SortObject *entry : bucket->entries) {
      TakeBucketLevels(entry, *bucket);
      target.Add(Ref<SortObject>(entry));
    }
  }
}

// Equal source and target levels mean that no blend is running; those entries go to the steady
// list and the others to the blending list.
void Scene::TransferBucketsSplit(const AreaBucketList &buckets, AutoArray<Ref<SortObject>> &steadyTarget,
                                 AutoArray<Ref<SortObject>> &blendingTarget) {
  for (const AreaBucket *bucket : buckets) {
    for (SortObject *entry : bucket->entries) {
      TakeBucketLevels(entry, *bucket);
      (entry->_srcLoaded == entry->_dstLoaded ? steadyTarget : blendingTarget).Add(Ref<SortObject>(entry));
    }
  }
}

// ---- depth keys and orders ----

void Scene::ComputeDepthKeys(AutoArray<Ref<SortObject>> &list) const {
  Matrix4P toCamera;
  _camera->GetInvTransform(toCamera);
  for (SortObject *entry : list) {
    const Matrix4P &m = entry->_transform.matrix;
    const LODShape *model = entry->shape;
    // Models with mass are measured at their centre of mass, others at the origin of their
    // transform.
    const Vector3P point = model && model->_mass > 0 ? m.FastTransform(model->_centerOfMass) : m.Position();
    float pull = entry->_radius * 0.1f;
    const Object *parent = entry->_parent;
    // An attached entry of a class below 2 is pushed back so that it sorts before its parent. At
    // depth 50 with radius 2 and a parent sphere of 5 at scale 1, pull is 0.2 - 10 = -9.8 and the
    // key 59.8; the parent itself, at the same depth with radius 5, gets 49.5.
    if (parent && entry->_alphaClass < 2) {
      const LODShape *parentModel = parent->GetShape();
      pull -= 2.0f * (parentModel ? parentModel->_boundingSphere : 0.0f) * parent->Scale();
    }
    // A camera-relative matrix already yields camera space, so applying toCamera to it would
    // transform the point twice.
    const float depth = entry->_transform.cameraRelative ? point.Z() : toCamera.FastTransform(point).Z();
    entry->depthKey = depth - pull;
  }
}

void Scene::ComputeDepthKeysTransparent(AutoArray<Ref<SortObject>> &list) const {
  ComputeDepthKeys(list);
  for (SortObject *entry : list) {
    // Sky and water materials move back by the whole visible distance to be drawn before the other
    // transparent entries: with 1000 visible, a key of 200 becomes 1200. The base keys are
    // rewritten above, so repeated calls do not add up.
    if (entry->_level != Object::NoLevel && entry->shape && HasFarMaterial(entry->shape))
      entry->depthKey += GVisibleDistance;
  }
}

// OrderBackToFront and OrderPass3 need depth keys computed beforehand. OrderPass3 and OrderClass1
// also ask each entry's object, which therefore must not be null. Entries that compare equal may
// come out in any order.
void Scene::SortPassList(AutoArray<Ref<SortObject>> &list, PassOrder order) {
  Ref<SortObject> *data = list.Data();
  const int n = list.Size();
  switch (order) {
  case OrderBlend: QuickSortUnstable(data, n, CompareBlend); break;
  case OrderBackToFront: QuickSortUnstable(data, n, CompareBackToFront); break;
  case OrderPass3: QuickSortUnstable(data, n, ComparePass3); break;
  case OrderClass1: QuickSortUnstable(data, n, CompareClass1); break;
  case OrderShadowBuffer: QuickSortUnstable(data, n, CompareShadowBuffer); break;
  case OrderShadowVolume: QuickSortUnstable(data, n, CompareShadowVolume); break;
  }
}

void Scene::SortBuckets(AreaBucketList &buckets) { QuickSortUnstable(buckets.Data(), buckets.Size(), CompareBuckets); }

// ---- the near and interface passes ----

void Scene::DrawPassList(const Ref<SortObject> *list, int count, int mode, bool flag, int passIndex,
                         const char *label) {
  if (!GEngine) return;
  const DrawParameters dp = PassDrawParameters(mode, flag, passIndex);
  GEngine->BeginCBRecording(0, 0);
  const int32_t cb = GEngine->StartCB(-1, -1, 0);
  const Color white(1, 1, 1, 1);
  for (int i = 0; i < count; ++i) {
    SortObject *entry = list[i];
    // An entry may be listed for its shadow alone or have lost its object; neither has anything to
    // draw here.
    if (entry->_level == Object::NoLevel || !entry->_object) continue;
    Object *object = entry->_object;
    // An occluder type of 0 is raised to 1, so the draw mode is at least 1.
    GEngine->SetObjectDrawMode(cb, std::max(1, object->GetOccluderType()));
    ObjectDrawInfo info;
    info.coveredArea = entry->coveredArea;
    info.shadowFactor = GetLandShadow(entry->WorldPosition(*_camera));
    GEngine->SetInstanceInfo(cb, white, info.shadowFactor, true);
    object->Draw(cb, entry->_level, entry->_clipFlags, dp, info, entry->distance2, entry->_transform.matrix, entry);
    // The shadow factor stays set in the command buffer, so it goes back to 1 before anything else
    // is recorded.
    GEngine->SetInstanceInfo(cb, white, 1.0f, true);
  }
  GEngine->StopCB(cb, -1, label);
  GEngine->EndCBRecording();
}

DrawParameters Scene::PassDrawParameters(int mode, bool shadowBuffers, int passIndex) {
  DrawParameters dp;
  const bool drawMode = mode == 2;
  const uint32_t byte1 = drawMode ? 0 : 1;
  const uint32_t byte2 =
      drawMode || (GEngine && GEngine->DrawsShadowBuffers() && mode == 1 && shadowBuffers) ? 1 : 0;
  // Two flags are packed into the second and third bytes. Mode 2 gives 0x10000, mode 1 with shadow
  // buffers both requested and drawn gives 0x10100, and the other cases give 0x100.
  dp.words[0] = int32_t(byte1 << 8 | byte2 << 16);
  dp.words[1] = passIndex;
  dp.words[2] = 0;
  return dp;
}

void Scene::DrawPass3(const Ref<SortObject> *list, int count, int mode, bool flag) {
  DrawPassList(list, count, mode, flag, 1, "pass3");
}

void Scene::DrawPass4(const Ref<SortObject> *list, int count, int mode, bool flag) {
  DrawPassList(list, count, mode, flag, 2, "pass4");
}

// ---- shadows ----

float Scene::CascadeNearestDepth(const DrawPassLists &passes, int cascade) const {
  const Vector3P &direction = _mainLight->ShadowDirection();
  float nearest = PassListFloatMax;
  for (const SortObject *entry : passes[DrawPassLists::ShadowBuffer]) {
    // Each cascade has one bit in the entry's mask: cascade 2 tests the value 4.
    if (entry->_shadowLevelBuffer == Object::NoLevel || !(entry->_shadowCascades & (1 << cascade))) continue;
    const Vector3P p = entry->WorldPosition(*_camera);
    // Depth is measured along the shadow direction to the near side of the bounding sphere: a
    // centre at 120 with radius 5 counts as 115. With no caster in the cascade the result stays at
    // PassListFloatMax.
    nearest = std::min(nearest, direction.DotProduct(p) - entry->_radius);
  }
  return nearest;
}

bool Scene::ShadowClipped(float a, const Vector3P &position, float distance2, float radius,
                          uint32_t modelFlags) const {
  const float s = std::max(100.0f, GShadowDistance);
  const float reach = s + a + radius;
  // The cheapest rejection comes first, on squares to avoid a root: with s = 100, a = 500 and a
  // radius of 10, anything beyond 610 is clipped.
  if (reach * reach < distance2 || (modelFlags & ModelNoShadowFlag)) return true;
  const Camera::FarPlane far = Camera::UseFarAt(a);
  // The sphere grown by the shadow distance encloses everywhere the shadow can fall within that
  // distance; if even this is out of view, so is the shadow.
  if (_camera->IsClipped(position, s + radius, far)) return true;
  const uint32_t outside = _camera->IsClipped(position, radius, far);
  // The object itself is seen, so its shadow is.
  if (!outside) return false;
  const Vector3P &direction = _mainLight->ShadowDirection();
  // The shadow only travels away along the light, so if it heads further out past a plane the
  // object is already outside of, it cannot come into view.
  if (outside & _camera->IsDirectionClipped(direction, far)) return true;
  Vector3P top, bottom;
  // ProjectToGround also fails when the light points upwards or there is no landscape, and the
  // shadow then counts as clipped.
  if (!ProjectToGround(position + Vector3P(0, radius, 0), top, *_mainLight, s)) return true;
  if (ProjectToGround(position - Vector3P(0, radius, 0), bottom, *_mainLight, s) &&
      !_camera->IsSegmentClipped(top, bottom, 2.0f * radius, far))
    return false;
  return true;
}

// The transfers only append, so this has to run before the lists are filled again, or the old
// entries would be drawn once more. Emptying the lists also releases their references to the
// entries.
void Scene::ClearPassLists(DrawPassLists &passes) {
  for (auto &list : passes.lists) list.Resize(0);
  _tempObjects.Resize(0);
}

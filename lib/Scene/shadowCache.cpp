/*
 * Serves copies of object levels cut to the terrain, building one on first use and rebuilding it
 * in place when it no longer fits. An entry is reachable two ways, through its owner's slot and
 * through the age list, and the two must be kept in step: the slot is cleared before the entry is
 * removed for good, because removal can destroy it. GetShadow looks only at the slot, while
 * FreeOneItem, Clear and CleanUp walk the list from its First end.
 */
#include "lib/Scene/shadowCache.hpp"

#include "El/Common/perfLog.hpp"
#include "El/Common/timeManager.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/surfaceSplit.hpp"

namespace {
// The time manager's budget category of shadow work.
constexpr int ShadowBudgetCategory = 2;
// Special flags of a fitted copy: the on-surface flag goes, the fitted
// flag comes.
constexpr uint32_t OnSurfaceSpecial = 0x2, FittedSpecial = 0x4;
// Vertex-buffer kinds of fitted copies: small ones and large ones.
constexpr int SmallCopyBuffer = 7, LargeCopyBuffer = 6;
// Inclusive: 256 vertices still go to the small kind, 257 to the large one.
constexpr int SmallCopyVertices = 256;

int CopyBufferKind(const Shape &shape) {
  return shape.NVertex() <= SmallCopyVertices ? SmallCopyBuffer : LargeCopyBuffer;
}

// The landscape's terrain as the surface split reads it.
class LandscapeSurface : public TerrainSurface {
public:
  // Keeps only a reference, so the landscape must outlive it; Build passes it as a temporary for a
  // single SurfaceSplit call.
  explicit LandscapeSurface(const Landscape &landscape) : _landscape(landscape) {}
  float GridStep() const override { return _landscape.GetTerrainGrid(); }
  float SurfaceYAtLevel(float x, float z, int gridLevel) const override {
    return _landscape.SurfaceYAtLevel(x, z, gridLevel);
  }

private:
  const Landscape &_landscape;
};

void AssertMainThread(int line) {
  if (!CheckMainThread())
    FailedAssertion(ShadowCacheSource::File, line, ShadowCacheSource::MainThreadExpression);
}
} // namespace

// ---- the owner link ------------------------------------------------------------------

void RemmemberShadow::OwnerLink::Set(Object *object) {
  Tracker *tracker = object ? Tracker::Of(object) : nullptr;
  // The new tracker is referenced before the old one is released, so setting the same object again
  // cannot drop its tracker to zero in between.
  if (tracker) tracker->AddRef();
  if (_tracker) _tracker->Release();
  _tracker = tracker;
}

Object *RemmemberShadow::OwnerLink::Get() const {
  return _tracker ? static_cast<Object *>(_tracker->GetObject()) : nullptr;
}

bool RemmemberShadow::OwnerLink::IsKnown() const {
  return _tracker && (_tracker->GetObject() || !ObjectIdTraits::IsNull(_tracker->GetId()));
}

// ---- one entry -----------------------------------------------------------------------

RemmemberShadow::~RemmemberShadow() = default;

bool RemmemberShadow::IsReady() const {
  // A null copy counts as ready, so a level that gave none is not tried again on each request
  // while its object stays put.
  return !_shape || _shape->GetVertexBuffer() || _shape->IsGeometryLoaded();
}

// Measured against the transform of the last Build, not of the last request, so slow drift adds
// up. A shift of 0.01 along one axis gives 0.0001 and keeps the copy; 0.03 gives 0.0009, above
// 0.0004, and forces a rebuild.
float RemmemberShadow::FrameChange2(const Matrix4P &transform) const {
  float sum = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      float d = transform.Get(r, c) - _frame.Get(r, c);
      sum += d * d;
    }
  return sum;
}

int32_t RemmemberShadow::GetSize() const {
  return _shape ? int32_t(_shape->GetMemoryUsed()) + EntryBytes : EntryBytes;
}

void RemmemberShadow::Build(Object *object, int level) {
  BudgetScope budget(ShadowBudgetCategory);
  PROFILE_SCOPE(shdIn, "other");
  AssertMainThread(ShadowCacheSource::BuildMainThreadLine);
  _owner.Set(object);
  _frame = object->Transform();
  _level = level;

  LODShapeWithShadow *model = object->GetShape();
  {
    PROFILE_SCOPE(shdSO, "other");
    Ref<Shape> copy;
    if (model && level >= 0 && level < model->NLevels()) {
      ShapeUsedLock lock(model, level);
      if (Shape *source = lock.GetShape()) {
        const bool streamed = source->HasLoadSource();
        // Streamed geometry is locked just for the duration of the copying.
        if (streamed) GShapes().LockGeometry(source);
        copy = new Shape(*source, false, false);
        if (streamed) GShapes().UnlockGeometry(source);
      }
    }
    _shape = copy;
  }
  if (!_shape) return;

  if (const Landscape *landscape = GLandscape) {
    PROFILE_SCOPE(shdSS, "other");
    const float offset = GEngine ? GEngine->GetShadowOffset() : 0.0f;
    _shape->SurfaceSplit(LandscapeSurface(*landscape), object->Transform(), offset, object->Scale(), nullptr,
                         false, 0);
  }
  // The bounds are taken after the split, since cutting and laying the faces changes the vertices.
  _shape->CalculateMinMax();
  _shape->AndFlags(~OnSurfaceSpecial);
  _shape->AddFlags(FittedSpecial);

  PROFILE_SCOPE(shdVB, "other");
  _shape->ReleaseVertexBuffer();
  // The kind is chosen from the vertex count after the split: a level of 200 vertices cut into 300
  // gets the large kind.
  _shape->ConvertToVertexBuffer(CopyBufferKind(*_shape), model, level);
  _shape->Compact();
}

// ---- the cache -----------------------------------------------------------------------

ShadowCache::ShadowCache() { EmptyInit(this); }

ShadowCache::~ShadowCache() {
  if (_data.SizeUpTo(2) != 0 || !_data.Empty()) {
    FailedAssertion(ShadowCacheSource::File, ShadowCacheSource::EmptyAtEndLine,
                    ShadowCacheSource::EmptyAtEndExpression);
    Clear();
  }
}

void ShadowCache::AddEntry(RemmemberShadow *entry) {
  entry->AddRef();
  // The size is measured here, so an entry must be added after its Build, not before.
  _data.Add(entry, entry->GetSize());
}

int32_t ShadowCache::RemoveEntry(RemmemberShadow *entry) {
  int32_t size = _data.Remove(entry);
  // This may destroy the entry; a caller that goes on using it must hold its own reference.
  entry->Release();
  return size;
}

void ShadowCache::Touch(RemmemberShadow *entry) {
  // An entry already stored in this frame only changes its place in the order. Otherwise it is
  // taken out and added again with its present size; the cache's reference stays untouched
  // throughout.
  if (entry->GetFrameStored() == FrameStoreTraits::GetFrameId()) {
    _data.MoveToNewest(entry);
    return;
  }
  _data.Remove(entry);
  _data.Add(entry, entry->GetSize());
}

void ShadowCache::ClearOwnerSlot(RemmemberShadow *entry) {
  Object *owner = entry->GetOwner();
  // The slot is compared first, so an entry the owner has since replaced does not clear its
  // successor.
  if (owner && owner->GetShadow(entry->GetLevel()) == entry) owner->ClearShadow(entry->GetLevel());
}

Ref<Shape> ShadowCache::GetShadow(Object *object, int level) {
  AssertMainThread(ShadowCacheSource::GetShadowMainThreadLine);
  if (!object || level < 0 || level >= ObjectShadowData::Levels) return Ref<Shape>();
  if (RemmemberShadow *entry = object->GetShadow(level)) {
    if (!entry->IsReady() || entry->FrameChange2(object->Transform()) > RemmemberShadow::MaxFrameChange2) {
      // The cache's reference is the only lasting one, so without this hold RemoveEntry would
      // destroy the entry before Build. The owner's slot keeps pointing to the same entry and
      // needs no update.
      Ref<RemmemberShadow> hold(entry);
      RemoveEntry(entry);
      entry->Build(object, level);
      AddEntry(entry);
      Shape *shape = entry->GetShape();
      ADD_COUNTER(shdLn, shape ? shape->NVertex() : 0);
    } else {
      Touch(entry);
    }
    Shape *shape = entry->GetShape();
    if (!shape) return Ref<Shape>();
    // An entry can be ready through loaded geometry alone, so a reused copy may still lack its
    // vertex buffer.
    shape->ConvertToVertexBuffer(CopyBufferKind(*shape), object->GetShape(), level);
    return Ref<Shape>(shape);
  }
  Ref<RemmemberShadow> entry = new RemmemberShadow;
  entry->Build(object, level);
  if (!entry->IsEqualObject(object))
    FailedAssertion(ShadowCacheSource::File, ShadowCacheSource::EqualObjectLine,
                    ShadowCacheSource::EqualObjectExpression);
  // Entries without a copy are stored too, which lets later requests find the failed result.
  AddEntry(entry);
  object->SetShadow(level, entry);
  return Ref<Shape>(entry->GetShape());
}

void ShadowCache::ForgetObject(Object *object) {
  if (!object) return;
  for (int level = 0; level < ObjectShadowData::Levels; ++level) {
    RemmemberShadow *entry = object->GetShadow(level);
    if (!entry) continue;
    object->ClearShadow(level);
    RemoveEntry(entry);
  }
}

uint32_t ShadowCache::FreeOneItem() {
  RemmemberShadow *entry = _data.First();
  // A count of 1 is the cache's own reference; more means somebody is using the entry right now.
  while (entry && entry->RefCounter() > 1) {
    LogReportLine("%s", ShadowCacheSource::LockedMessage);
    entry = _data.Next(entry);
  }
  if (!entry) return 0;
  ClearOwnerSlot(entry);
  return uint32_t(RemoveEntry(entry));
}

void ShadowCache::Clear() {
  // Slots and buffers go in a first pass, while the entries are still linked and Next can be
  // followed. Buffers are released explicitly because a caller may still hold the shape that
  // GetShadow returned.
  for (RemmemberShadow *entry = _data.First(); entry; entry = _data.Next(entry)) {
    ClearOwnerSlot(entry);
    if (Shape *shape = entry->GetShape()) shape->ReleaseVertexBuffer();
  }
  while (RemmemberShadow *entry = _data.First()) RemoveEntry(entry);
}

void ShadowCache::CleanUp() {
  while (RemmemberShadow *entry = _data.First()) {
    // A stale entry behind a usable one therefore stays until it reaches the old end itself.
    if (entry->IsOwnerKnown() && entry->IsReady()) return;
    ClearOwnerSlot(entry);
    RemoveEntry(entry);
  }
}

void ShadowCache::OnFrame() { _data.FrameStep(); }

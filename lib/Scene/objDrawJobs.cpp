// The object draw jobs: level locks for the job's life, the command-buffer
// bracket of each run, and the draws of one object, its shadow volume and
// runs of instanced entries.
#include "lib/Scene/objDrawJobs.hpp"

#include <memory>

#include "lib/Objects/object.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// Null when there is no scene and also when the scene is of another class than Scene, so callers
// test the result: a single draw falls back to shadow factor 1, and instanced runs draw nothing.
Scene *JobScene() { return dynamic_cast<Scene *>(GScene); }

// The job's own lock on a level: the level is locked through its reference
// while its shape is taken, the shape's reference is locked for the job and
// the first lock is let go. Nothing for a missing model, a level outside the
// model or a level without a shape.
Ref<ShapeRef> LockJobLevel(LODShape *model, int level) {
  if (!model || !model->IsLevelIndex(level)) return {};
  ShapeRef *levelRef = model->LevelRef(level);
  if (!levelRef) return {};
  levelRef->Lock();
  Ref<ShapeRef> lock;
  if (Shape *shape = levelRef->GetShape()) {
    // The job's lock goes on the reference the shape itself names, and that reference is returned
    // so that the unlock reaches the same one. It is taken before the first lock is let go, so the
    // level is not left unlocked in between.
    lock = shape->GetShapeRef();
    lock->Lock();
  }
  levelRef->Unlock();
  return lock;
}

// Dropping the reference alone would not give the lock back, so the unlock comes first. A null
// reference, from a level that could not be locked, is accepted.
void UnlockJobLevel(Ref<ShapeRef> &lock) {
  if (lock) lock->Unlock();
  lock = nullptr;
}

const Color JobWhite(1, 1, 1, 1);

} // namespace

// ---- the shared part ----

ObjDrawBase::ObjDrawBase(LODShape *model, int srcLevel, int dstLevel) {
  _srcShape = LockJobLevel(model, srcLevel);
  if (dstLevel == srcLevel) {
    _dstShape = _srcShape;
    // The destructor unlocks both members, so a level shared by source and target has to be locked
    // twice. With both levels 2, the one reference gets two locks and two unlocks.
    if (_dstShape) _dstShape->Lock();
  } else {
    _dstShape = LockJobLevel(model, dstLevel);
  }
  // Vertex buffers are prepared only after the locks are taken, and once when both levels are the
  // same.
  if (!model) return;
  if (model->IsLevelIndex(srcLevel)) model->InitVertexBuffer(srcLevel, false);
  if (dstLevel != srcLevel && model->IsLevelIndex(dstLevel)) model->InitVertexBuffer(dstLevel, false);
}

ObjDrawBase::~ObjDrawBase() {
  UnlockJobLevel(_dstShape);
  UnlockJobLevel(_srcShape);
}

// The context is also kept in the job, because StopContext hands it back to the engine. Each Run
// therefore pairs one start with one stop, even when there is nothing to draw in between.
int32_t ObjDrawBase::StartContext(int32_t threadIndex) {
  _context = GEngine ? GEngine->StartCB(_cbIndex, threadIndex, -1) : 0;
  return _context;
}

void ObjDrawBase::StopContext() {
  if (GEngine) GEngine->StopCB(_context, _cbIndex, nullptr);
}

// ---- one object ----

template <int Form>
ObjDraw<Form>::ObjDraw(SortObject *sortObject, Object *object, int srcLevel, int dstLevel,
                       const DrawParameters &dp)
    : ObjDrawBase(object ? object->GetShape() : nullptr, srcLevel, dstLevel), _sortObject(sortObject),
      _object(object), _srcLevel(srcLevel), _dstLevel(dstLevel), _dp(dp) {}

// Draws the target level last in both cases. A single level is drawn with opaque white; a blend
// first draws the source level with its own alpha, then switches to the target's alpha for the
// shared final draw.
template <int Form>
void ObjDraw<Form>::Run(MicroJobContext *, int32_t threadIndex) {
  if (!GEngine) return;
  const int32_t cb = StartContext(threadIndex);
  if (_object && _sortObject) {
    GEngine->SetObjectDrawMode(cb, _object->GetDrawMode());
    const Scene *scene = JobScene();
    const float shadow = scene ? scene->GetLandShadow(_sortObject->WorldPosition(*scene->GetCamera())) : 1.0f;
    ObjectDrawInfo info;
    info.coveredArea = _sortObject->coveredArea;
    info.shadowFactor = shadow;
    info.color = JobWhite;
    // The lambda captures info by reference, so a colour changed between two calls reaches the
    // second draw.
    auto draw = [&](int level) {
      _object->Draw(cb, level, _sortObject->_clipFlags, _dp, info, _sortObject->distance2,
                    _sortObject->_transform.matrix, _sortObject);
    };
    if (_srcLevel == _dstLevel) {
      GEngine->SetInstanceInfo(cb, JobWhite, shadow, true);
    } else {
      // A blend factor of 0.25 gives source alpha min(0.75 x 1.6, 1) = 1 and target alpha 0.4; at
      // 0.5 both are 0.8.
      const float b = _sortObject->blendFactor;
      info.color = Color(1, 1, 1, BlendSourceAlpha(b));
      GEngine->SetInstanceInfo(cb, info.color, shadow, true);
      draw(_srcLevel);
      info.color.a = BlendTargetAlpha(b);
      // The alpha travels both in info and in the engine's instance state, so both are renewed
      // before the target draw.
      GEngine->SetInstanceInfo(cb, info.color, shadow, true);
    }
    draw(_dstLevel);
  }
  StopContext();
}

// ---- shadow volumes ----

template <int Form>
ObjDrawShadow<Form>::ObjDrawShadow(Object *object, SortObject *sortObject, int level)
    : ObjDrawBase(object ? object->GetShape() : nullptr, level, level), _sortObject(sortObject), _object(object),
      _level(level) {}

template <int Form>
void ObjDrawShadow<Form>::Run(MicroJobContext *, int32_t threadIndex) {
  if (!GEngine) return;
  const int32_t cb = StartContext(threadIndex);
  if (_object && _sortObject) {
    GEngine->SetShadowDrawMode(cb, _object->GetShadowDrawMode());
    _object->DrawShadowVolume(cb, _object->GetShape(), _sortObject->_transform.matrix, _level, true, _sortObject);
  }
  StopContext();
}

// The first entry is read here for its model, so the range must not be empty and that entry must
// not be null. Only the list's pointer is kept: the list has to stay in place until Run is done.
template <int Form>
ObjDrawShadowInstanced<Form>::ObjDrawShadowInstanced(const Ref<SortObject> *entries, int first, int last, int level)
    : ObjDrawBase(entries[first]->shape, level, level), _entries(entries), _first(first), _last(last),
      _level(level) {}

template <int Form>
void ObjDrawShadowInstanced<Form>::Run(MicroJobContext *, int32_t threadIndex) {
  if (!GEngine) return;
  const int32_t cb = StartContext(threadIndex);
  if (Scene *scene = JobScene()) scene->DrawShadowVolumesInstanced(cb, _entries, _first, _last, _level);
  StopContext();
}

// ---- instanced runs ----

template <int Form>
ObjDrawInstanced<Form>::ObjDrawInstanced(const Ref<SortObject> *entries, int first, int last, int srcLevel,
                                         int dstLevel, const DrawParameters &dp)
    : ObjDrawBase(entries[first]->shape, srcLevel, dstLevel), _entries(entries), _first(first), _last(last),
      _srcLevel(srcLevel), _dstLevel(dstLevel), _dp(dp) {}

template <int Form>
void ObjDrawInstanced<Form>::Run(MicroJobContext *, int32_t threadIndex) {
  if (!GEngine) return;
  const int32_t cb = StartContext(threadIndex);
  // The run starts from white and shadow factor 1; unlike the single draw, no land shadow is
  // looked up here for each object.
  GEngine->SetInstanceInfo(cb, JobWhite, 1.0f, true);
  if (Scene *scene = JobScene()) {
    if (_srcLevel != _dstLevel) {
      scene->DrawInstanced(cb, _entries, _first, _last, true, _srcLevel, &_drawn[0], BlendAlphaSource, _dp);
      scene->DrawInstanced(cb, _entries, _first, _last, true, _dstLevel, &_drawn[1], BlendAlphaTarget, _dp);
    } else {
      // A run at one level reports through the target flag only, so SourceDrawn stays false.
      scene->DrawInstanced(cb, _entries, _first, _last, true, _dstLevel, &_drawn[1], BlendAlphaOpaque, _dp);
    }
  }
  StopContext();
}

// The template bodies are in this source file, so other files can link only to the forms
// instantiated here; using a further form elsewhere needs a line of its own.
template class ObjDraw<0>;
template class ObjDraw<1>;
template class ObjDrawShadow<0>;
template class ObjDrawShadow<1>;
template class ObjDrawShadowInstanced<0>;
template class ObjDrawInstanced<0>;
template class ObjDrawInstanced<1>;

// ---- bone matrices ----

ObjStoreDrawMatrices::ObjStoreDrawMatrices(Object *object, LODShape *shape, int level, Object *animator,
                                           SortObject *owner, int proxyIndex)
    : _owner(owner), _object(object), _shape(shape), _level(level), _animator(animator), _proxyIndex(proxyIndex),
      _levelShape(LockJobLevel(shape, level)) {}

// Gives back the level lock taken at construction, which covers the whole of Run.
ObjStoreDrawMatrices::~ObjStoreDrawMatrices() { UnlockJobLevel(_levelShape); }

void ObjStoreDrawMatrices::Run(MicroJobContext *, int32_t) {
  if (_object) _object->StoreBoneMatrices(_shape, _level, _animator, _owner, _proxyIndex);
}

// ---- an entry on its own ----

namespace {

// Stores the bone matrices of the level when the model is skinned, the
// level has bones and the entry's cache does not hold this frame's.
void StoreMatricesIfStale(SortObject *entry, Object *object, LODShape *model, int level) {
  if (!model->IsLevelIndex(level)) return;
  const ShapeRef *ref = model->LevelRef(level);
  if (!ref || !ref->GetShape() || !ref->HasBones()) return;
  // The matrices go to the root's entry when the root has one, otherwise to the entry itself. The
  // animator is likewise the parent, or the object when it has no parent.
  SortObject *owner = entry->_root && entry->_root->GetSortObject() ? entry->_root->GetSortObject() : entry;
  Object *animator = entry->_parent ? entry->_parent.GetRef() : object;
  if (!object->CacheBoneMatrices(true, level, entry, owner)) return;
  // The index is -1 when the object is the owner's own, else the entry's proxy slot. An entry in
  // slot 3 under another root object stores with index 3; an entry without a root stores with -1.
  const int proxyIndex = owner->_object.GetRef() == object ? -1 : entry->_proxySlot;
  ObjStoreDrawMatrices job(object, model, level, animator, owner, proxyIndex);
  job.Run(nullptr, -1);
}

// The job must already be constructed when it is passed in, and the matrices are stored before it
// runs because its draws use them. An object without a model skips the matrices, but the job still
// runs.
template <class Job>
void RunAloneJob(Job &job, SortObject *entry, Object *object, int srcLevel, int dstLevel) {
  // The job holds the levels locked, which the matrix cache asks for.
  LODShape *model = object->GetShape();
  if (model && model->_animationType == Object::AnimationSkinned) {
    StoreMatricesIfStale(entry, object, model, srcLevel);
    // Equal levels are handled once; a second request would concern the same matrices.
    if (dstLevel != srcLevel) StoreMatricesIfStale(entry, object, model, dstLevel);
  }
  job.Run(nullptr, -1);
}

} // namespace

// A null entry, or one without an object, returns before any job is built. In either branch the
// job is destroyed at the closing brace, so its level locks are released before the function
// returns.
void DrawEntryAlone(SortObject *entry, int srcLevel, int dstLevel, const DrawParameters &dp) {
  Object *object = entry ? entry->_object.GetRef() : nullptr;
  if (!object) return;
  if (object->CanBeDrawnInJob()) {
    auto job = std::make_unique<ObjDraw<0>>(entry, object, srcLevel, dstLevel, dp);
    RunAloneJob(*job, entry, object, srcLevel, dstLevel);
  } else {
    ObjDraw<1> job(entry, object, srcLevel, dstLevel, dp);
    RunAloneJob(job, entry, object, srcLevel, dstLevel);
  }
}

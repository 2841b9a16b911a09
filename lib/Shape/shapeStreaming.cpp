// Level streaming: managed level references, the loadable references of a
// binary model and the geometry load source of a loaded level.
#include "lib/Shape/shapeStreaming.hpp"

#include "El/QStream/qbank.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Objects/shapeBank.hpp"

namespace {
constexpr const char *StreamingFile = "lib/Shape/shapeStreaming";
constexpr int LineLockedCB = 114;
constexpr int LineLockedCBNonNegative = 131;
constexpr int LineLocked = 135;
constexpr int LineNotInCB = 152;
constexpr int LineManaged = 2207;

// A stream reading the whole of a buffer.
void OpenOver(QIStreamDataSource &in, IFileBuffer *buffer) { in.AttachSource(buffer); }
} // namespace

// ---- managed references -------------------------------------------------------------------

ShapeRefManaged::~ShapeRefManaged() {
  // The bank may already be gone when the last levels are destroyed at shutdown, hence the lookup
  // that can return null.
  if (ShapeBank *bank = GShapesIfAlive()) bank->ForgetLevel(this);
}

// Two counters are kept. Inside a CB scope only the atomic _lockedCB changes and no load is
// started; outside it _locked counts nested locks and the first one requests the load. A lock
// taken inside a scope has to be released inside it, or the next call outside reports the
// leftover.
void ShapeRefManaged::Lock() {
  if (EngineInCBScope()) {
    _lockedCB.fetch_add(1);
    return;
  }
  if (_lockedCB.load() != 0) FailedCheck(StreamingFile, LineLockedCB, "_lockedCB==0");
  if (_locked++ == 0) RequestManagedLoad();
}

void ShapeRefManaged::Unlock() {
  if (EngineInCBScope()) {
    // fetch_sub returns the value before the subtraction, so the new count comes from that same
    // atomic step. A separate load could already see another thread's change.
    if (_lockedCB.fetch_sub(1) - 1 < 0) FailedCheck(StreamingFile, LineLockedCBNonNegative, "_lockedCB>=0");
    return;
  }
  if (_lockedCB.load() != 0) FailedCheck(StreamingFile, LineLockedCB, "_lockedCB==0");
  if (_locked <= 0) FailedCheck(StreamingFile, LineLocked, "_locked>0");
  // Compares the old value, so only the step from 1 to 0 releases; going from 2 to 1 keeps the
  // level.
  if (_locked-- == 1) ReleaseManagedLoad();
}

// Locks counted in _lockedCB matter only to a caller that is itself inside a CB scope.
bool ShapeRefManaged::IsLocked() const { return _locked > 0 || (EngineInCBScope() && _lockedCB.load() > 0); }

void ShapeRefManaged::RequestManagedLoad() {
  if (EngineInCBScope()) FailedCheck(StreamingFile, LineNotInCB, "!GEngine->IsInCBScope()");
  GShapes().LevelLocked(this);
}

void ShapeRefManaged::ReleaseManagedLoad() { GShapes().LevelUnlocked(this); }

// ---- loadable references ------------------------------------------------------------------

ShapeRefLoadable::ShapeRefLoadable(IFileBuffer *range, LODShape *model, int level, const LevelSummary &summary,
                                   int32_t version, bool lzo)
    : _range(range), _version(version), _lzo(lzo), _model(model), _level(level), _summary(summary) {}

ShapeRefLoadable::~ShapeRefLoadable() {
  if (ShapeBank *bank = GShapesIfAlive()) bank->ForgetLevel(this);
  _range.Free();
}

// Returns false until the bytes of the record have arrived and every load handler is ready for its
// proxies, so callers repeat the call. The level itself is not built here; only the proxy list is
// read ahead.
bool ShapeRefLoadable::Request(bool immediate) {
  if (!_range->RequestRange(nullptr, nullptr, 10, 0, _range->DataSize())) return false;
  bool ready = true;
  if (_model && _model->LoadHandlers().Size() > 0) {
    // The proxies are the first item of the record.
    QIStreamDataSource in;
    OpenOver(in, _range);
    SerializeBinStream f(&in);
    f.SetVersion(_version);
    f.UseLZO(_lzo);
    int32_t n = 0;
    f.Transfer(n);
    AutoArray<ProxyObject> proxies;
    // The count comes from the file and is checked before memory is reserved for it. At 60 bytes
    // per proxy, a range of 1200 bytes allows at most 20. Testing the limit of 65536 first keeps
    // the product within 32 bits. A count that fails leaves the list empty, and the handlers are
    // still called.
    if (n > 0 && n <= (1 << 16) && uint32_t(n) * 60u <= _range->DataSize()) {
      proxies.Resize(n);
      for (int32_t i = 0; i < n && f.GetError() == LSOK && !in.Failed(); ++i) {
        ProxyObject &p = proxies[i];
        f.Transfer(p.name);
        f.Transfer(p.transform);
        f.Transfer(p.id);
        f.Transfer(p.index);
        f.Transfer(p.bone);
        if (_version >= 40) f.Transfer(p.section);
      }
    }
    // The loop goes on after a handler that is not ready, so that the others can start their own
    // requests in the same call.
    for (LODShapeLoadHandler *handler : _model->LoadHandlers())
      if (!handler->PrepareProxiesForDrawing(_model, _level, proxies.Data(), proxies.Size(), true)) ready = false;
  }
  if (!ready) return false;
  // Tells the bank of a lock and an unlock without touching _locked. A level that is locked
  // already is passed over, since the release would otherwise reach the bank while users still
  // hold it.
  if (immediate && !IsLocked()) {
    RequestManagedLoad();
    ReleaseManagedLoad();
  }
  return true;
}

void ShapeRefLoadable::Load() {
  if (_shape) return;
  QIStreamDataSource in;
  OpenOver(in, _range);
  SerializeBinStream f(&in);
  f.SetVersion(_version);
  f.UseLZO(_lzo);
  Ref<Shape> shape(new Shape);
  Shape::BinaryRanges ranges;
  shape->SerializeBin(f, false, ranges, _model);
  // On an error SetShape is not reached, so _shape stays null and the partly read level is dropped
  // with its reference.
  if (f.GetError() != LSOK || in.Failed()) {
    ShowErrorMessage("Bad file format in p3d file '%s'.", _model ? _model->GetName() : "");
    return;
  }
  // Vertices and faces are left to a load source over two parts of the record, each given as start
  // and length: 500 to 800 becomes 500 and 300. A level without vertices gets no source, and
  // LoadGeometry then succeeds at once.
  if (shape->NVertex() > 0) {
    Ref<IFileBuffer> geometry(new FileBufferSub(_range, ranges.geometryStart, ranges.geometryEnd - ranges.geometryStart));
    Ref<IFileBuffer> faces(new FileBufferSub(_range, ranges.faceStart, ranges.faceEnd - ranges.faceStart));
    shape->SetLoadSource(std::make_unique<ShapeLoadSourceQFStreamB>(geometry, faces, _model, _version, _lzo));
  }
  // Has to come before the model is told, because OnLevelLoaded looks the level up by its number.
  SetShape(shape);
  if (!_model) return;
  // Holds the model alive while its handlers run.
  Ref<LODShape> keep(_model);
  // Raised directly, not through Lock, so that a lock taken during the calls below finds a count
  // above zero and does not request this load again.
  ++_locked;
  // A model loaded turned has its streamed levels turned as they come in
  // (the geometry turns as its source reads it).
  if (_model->_properties & LODShape::PropertyMirrored) shape->Reverse();
  // How far the model's centre has moved since it was loaded. The bounds are shifted here; the
  // source applies the same offset to the positions.
  Vector3P offset = _model->_boundingCenter - _model->_centerAtLoad;
  if (!(offset == Vector3P(0, 0, 0))) _model->ShiftLevelBounds(_level, offset);
  _model->OnLevelLoaded(_level);
  --_locked;
  if (_version < 39) _summary.hasSubSkeleton = shape->SubSkeleton().Size() > 0;
}

void ShapeRefLoadable::Unload() {
  if (!_shape) return;
  if (_model) {
    Ref<LODShape> keep(_model);
    ++_locked;
    // The handlers are told while the shape is still set, so they can release what they made from
    // it.
    _model->OnLevelUnloaded(_level);
    --_locked;
  }
  SetShape(nullptr);
}

int32_t ShapeRefLoadable::LoadedMemoryUsed() const { return _shape ? int32_t(_shape->GetMemoryUsed()) : 0; }

// ---- the geometry load source -------------------------------------------------------------

bool ShapeLoadSourceQFStreamB::LoadGeometry(Shape &shape) {
  // Positions that are present mark the geometry as loaded, which makes a second call harmless.
  if (shape.Positions().Size() > 0) return true;
  {
    QIStreamDataSource in;
    OpenOver(in, _geometry);
    SerializeBinStream f(&in);
    f.SetVersion(_version);
    f.UseLZO(_lzo);
    shape.SerializeGeometryBin(f, _model);
    if (f.GetError() != LSOK || in.Failed()) {
      ShowErrorMessage("Bad file format in p3d file '%s'.", _model ? _model->GetName() : "");
      return false;
    }
  }
  if (_model) {
    bool mirrored = (_model->_properties & LODShape::PropertyMirrored) != 0;
    Vector3P offset = _model->_boundingCenter - _model->_centerAtLoad;
    bool shift = !(offset == Vector3P(0, 0, 0));
    // Turning comes before shifting, as in ShapeRefLoadable::Load, because the offset applies to
    // the turned model. With the centre moved from y 0 to y 1, a vertex at y 3 ends at y 2.
    if (mirrored) shape.ReverseGeometry();
    if (shift)
      for (int i = 0; i < shape.NVertex(); ++i) shape.SetPos(i) = shape.Pos(i) - offset;
  }
  shape.GeometryChanged();
  // Faces are read only when the level has none; UnloadGeometry clears them together with the
  // positions.
  if (shape.NFaces() == 0) {
    QIStreamDataSource in;
    OpenOver(in, _faces);
    SerializeBinStream f(&in);
    f.SetVersion(_version);
    f.UseLZO(_lzo);
    shape.SerializeFacesBin(f, true);
    if (f.GetError() != LSOK || in.Failed()) {
      ShowErrorMessage("Bad file format in p3d file '%s'.", _model ? _model->GetName() : "");
      return false;
    }
  }
  return true;
}

bool ShapeLoadSourceQFStreamB::Request(Shape &shape) {
  if (shape.IsGeometryLoaded()) {
    LogErrorLine("Geometry already loaded");
    return true;
  }
  // Both requests are made before the results are combined. Joining the calls with && would hold
  // back the faces until the geometry had arrived.
  bool geometry = _geometry->RequestRange(nullptr, nullptr, 10, 0, _geometry->DataSize());
  bool faces = _faces->RequestRange(nullptr, nullptr, 10, 0, _faces->DataSize());
  return geometry && faces;
}

RString ShapeLoadSourceQFStreamB::GetName() const {
  // The name is found on the buffer itself or one FileBufferSub further in, the wrapper that
  // ShapeRefLoadable::Load puts around the record.
  if (auto *loading = dynamic_cast<const FileBufferLoading *>(_geometry.GetRef())) return loading->GetName();
  if (auto *sub = dynamic_cast<const FileBufferSub *>(_geometry.GetRef()))
    if (auto *inner = dynamic_cast<const FileBufferLoading *>(sub->GetInner())) return inner->GetName();
  return "<null>";
}

Skeleton *ShapeLoadSourceQFStreamB::GetSkeleton() const { return _model ? _model->_skeleton.GetRef() : nullptr; }

// ---- the level's side ---------------------------------------------------------------------

bool Shape::RequestGeometry() {
  if (!_loadSource) {
    LogReportLine("Cannot request geometry - no source (%d vertices, %d loaded)", _nVertex, Positions().Size());
    LogErrorLine("Cannot request geometry");
    // True stops the caller from asking again: without a source no data will ever arrive.
    return true;
  }
  return _loadSource->Request(*this);
}

bool Shape::LoadGeometry() {
  if (!_loadSource || IsGeometryLoaded()) return true;
  return _loadSource->LoadGeometry(*this);
}

void Shape::UnloadGeometry() {
  // Without a source the data could not be read back, so it is kept.
  if (!MayUnloadGeometry() || !_loadSource) return;
  for (UVCompression &set : _texCoord) set.Pairs().Clear();
  _vertexBytes.Clear();
  _extraVectors.Clear();
  // Empty positions are what makes LoadGeometry read the data again. The vertex count, clip flags
  // and sections are not cleared here.
  PositionsForLoad().Clear();
  _norm.Clear();
  _tangents.Clear();
  _vertexBoneRef.Clear();
  _neighborBoneRef.Clear();
  _face.Clear();
}

void Shape::DetachLoadSource() {
  // Must run before the source is dropped, since LoadGeometry does nothing without one.
  LoadGeometry();
  _loadSource.reset();
  _geometryLocked[0] = 0;
}

// ---- the model's side ---------------------------------------------------------------------

bool LODShape::Preload(const char *path, int priority) {
  QIFStreamB in;
  in.AutoOpen(path);
  if (in.Failed()) {
    LogReportLine("LODShape::Preload: shape '%s' not found", path);
    // A missing file counts as done, so that callers do not wait for it.
    return true;
  }
  return in.RequestRange(nullptr, nullptr, priority, 0, in.DataSize());
}

void LODShape::OnLevelLoaded(int level) {
  // Keeps the level locked until the method returns, which covers the handler calls at the end.
  ShapeUsedLock lock(this, level);
  Shape *shape = lock.GetShape();
  if (!shape) return;
  if (_skeletonSource && _skeletonSource->NBones() > 0 && shape->SubSkeleton().Size() == 0 &&
      shape->SkeletonToSubSkeleton().Size() == 0)
    LogErrorLine("Obsolete skeletonSource %s for %s", _skeletonSource->GetName().Data(), GetName());
  // The crown belongs to the whole model, so the first loaded level that asks for it has it
  // calculated and later ones find it there.
  if (!_treeCrown && shape->AsksForTreeCrown()) CalculateTreeCrown();
  for (LODShapeLoadHandler *handler : _loadHandlers) handler->ShapeLoaded(this, level);
}

void LODShape::OnLevelUnloaded(int level) {
  if (!_lods[level] || !_lods[level]->GetManagedInterface())
    FailedCheck(StreamingFile, LineManaged, "_lods[level].GetShapeRef()->GetManagedInterface()");
  for (LODShapeLoadHandler *handler : _loadHandlers) handler->ShapeUnloaded(this, level);
}

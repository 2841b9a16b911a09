// Geometry locks of streamed levels, the engine vertex buffers made from
// levels and the memory figures the shape bank charges for models.
#include <atomic>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Objects/shapeBank.hpp"

namespace {
// FailedAssertion gets this path and the two values below as fixed constants, so its reports do
// not follow edits to the file.
constexpr const char *GeometrySource = "lib/Shape/shapeGeometry";
constexpr int LineLoadedInScope = 1043;
constexpr int LineMainThread = 1392;

// Face flags that keep a level out of vertex buffers.
constexpr uint32_t NoVertexBufferFaceFlags = 0x80000;
// Level special flag that keeps a level out of buffers in usage mode 1.
constexpr uint32_t NoVertexBufferSpecial = 0x2;
} // namespace

// ---- lock counts ------------------------------------------------------------------------

bool Shape::LockGeometryCount() {
  // A level without a load source is not counted at all; IsGeometryLocked reports it as locked in
  // every case.
  if (!_loadSource) return false;
  if (EngineInCBScope()) {
    // Inside a CB scope the count lives in the second slot and changes atomically. The result is
    // false, so the first-lock signal comes from the plain counter alone.
    std::atomic_ref<int32_t>(_geometryLocked[1]).fetch_add(1);
    if (!IsGeometryLoaded()) FailedAssertion(GeometrySource, LineLoadedInScope, "IsGeometryLoaded()");
    return false;
  }
  // True only for the lock that takes the count from 0 to 1; a second lock makes it 2 and returns
  // false.
  return _geometryLocked[0]++ == 0;
}

// The slot is picked by the scope at the time of the call, so an unlock must run in the same kind
// of scope as its lock, or the two counters drift apart.
bool Shape::UnlockGeometryCount() {
  if (!_loadSource) return false;
  if (EngineInCBScope()) {
    std::atomic_ref<int32_t>(_geometryLocked[1]).fetch_sub(1);
    return false;
  }
  // An unlock without a lock leaves the count at zero.
  if (_geometryLocked[0] <= 0) return false;
  return --_geometryLocked[0] == 0;
}

bool Shape::IsGeometryLocked() const {
  if (!_loadSource) return true;
  // The cast is there because atomic_ref binds to a non-const object; the count is only read.
  if (EngineInCBScope()) return std::atomic_ref<int32_t>(const_cast<int32_t &>(_geometryLocked[1])).load() > 0;
  return _geometryLocked[0] > 0;
}

// ---- vertex buffers -----------------------------------------------------------------------

void Shape::ConvertToVertexBuffer(int kind, LODShape *owner, int level) {
  (void)level;
  // An existing buffer is refreshed whatever kind is asked for, before any of the creation tests
  // below.
  if (_buffer) {
    if (GEngine) GEngine->UpdateVertexBuffer(_buffer, *this);
    return;
  }
  if (_nVertex <= 0 || kind == 8 || !GEngine || !GEngine->CanCreateVertexBuffer()) return;
  // Kind 1 passes unchanged. Otherwise a skinned level gets 5, an unskinned one asked for 5 gets
  // 3, and other kinds stay.
  if (kind != 1) kind = IsSkinned() ? 5 : kind == 5 ? 3 : kind;
  if (!CheckMainThread()) FailedAssertion(GeometrySource, LineMainThread, "CheckMainThread()");
  _buffer = GEngine->CreateVertexBuffer(*this, kind, owner ? owner->_dynamicGeometry : 0);
  if (!_buffer) return;
  // A level drawn from its buffer needs its geometry only while a user
  // locks it.
  if (!owner) UnloadGeometry();
  else if (owner->_vertexBufferUsage != 1) GShapes().ReleaseCachedGeometry(this);
}

void Shape::ReleaseVertexBuffer() {
  if (!_buffer) return;
  // The buffer is told to let go of the level while the reference here still keeps it alive.
  _buffer->DetachLevel(this);
  _buffer.Free();
}

bool LODShape::CanUseVertexBuffer(const ShapeRef *ref, int level) const {
  (void)level;
  if (ref->GetOrHints() & NoVertexBufferFaceFlags) return false;
  if ((ref->Special() & NoVertexBufferSpecial) && _vertexBufferUsage == 1) return false;
  return true;
}

// The kind is chosen once and kept until DropVertexBuffers sets it back to 0, so forceKind1 has no
// effect on later calls.
void LODShape::InitVertexBuffer(int level, bool forceKind1) {
  if (_vertexBufferKind == 0) _vertexBufferKind = forceKind1 ? 1 : VertexBufferKindOfUsage(_vertexBufferUsage);
  ConvertLevelToVertexBuffer(level);
}

void LODShape::ConvertLevelToVertexBuffer(int level) {
  if (level < 0 || level >= _nLods || !_lods[level]) return;
  // The reference stays counted while it is locked.
  Ref<ShapeRef> ref(_lods[level]);
  ref->Lock();
  if (Shape *shape = ref->GetShape()) {
    if (shape->GetVertexBuffer()) {
      if (GEngine) GEngine->UpdateVertexBuffer(shape->GetVertexBuffer(), *shape);
    } else if (CanUseVertexBuffer(ref, level)) {
      PROFILE_SCOPE(lsCVB, "other");
      shape->ConvertToVertexBuffer(_vertexBufferKind, this, level);
    } else {
      // Kind 8 creates nothing, so a level refused by CanUseVertexBuffer stays without a buffer.
      shape->ConvertToVertexBuffer(8, nullptr, -1);
    }
  }
  ref->Unlock();
}

void LODShape::ReleaseVertexBuffers() {
  for (int i = 0; i < _nLods; ++i)
    if (Shape *shape = LevelShape(i)) shape->ReleaseVertexBuffer();
}

void LODShape::DropVertexBuffers() {
  if (_vertexBufferKind == 0) return;
  _vertexBufferKind = 0;
  ReleaseVertexBuffers();
}

// ---- memory figures -----------------------------------------------------------------------

int32_t LODShape::GetMemoryControlled() const {
  uint32_t total = 688;
  for (int i = 0; i < _nLods; ++i) {
    ShapeRef *ref = _lods[i];
    // Levels under a managed interface are left out of the model's own figure.
    if (!ref || ref->GetManagedInterface()) continue;
    if (Shape *shape = ref->GetShape()) total += uint32_t(shape->GetMemoryEstimate(true));
  }
  // The component tables: the three main ones may be one table.
  const ConvexComponents *shared[3] = {_geomComponents, _viewComponents, _fireComponents};
  for (int i = 0; i < 3; ++i) {
    if (!shared[i]) continue;
    bool seen = false;
    // A table held by two or three of the main pointers is charged once, at its first appearance.
    for (int j = 0; j < i; ++j) seen = seen || shared[j] == shared[i];
    if (!seen) total += uint32_t(shared[i]->GetMemoryUsed());
  }
  for (const ConvexComponents *table : {_viewPilotComponents.GetRef(), _viewGunnerComponents.GetRef(),
                                        _viewCargoComponents.GetRef()})
    if (table) total += uint32_t(table->GetMemoryUsed());
  if (_animations) total += uint32_t(_animations->GetMemoryUsed());
  return int32_t(total);
}

// Figures are added to totals, so the caller must initialise the array. Streamed levels go only
// into the returned sum.
double LODShape::MemoryByLevelKind(double (&totals)[MemoryKinds]) const {
  // The report's kind of each special level (the commander view has none).
  static constexpr struct {
    SpecialLevel level;
    int kind;
  } kinds[] = {{SLMemory, 0},       {SLGeometry, 1},      {SLFireGeometry, 2}, {SLViewGeometry, 3},
               {SLViewPilotGeometry, 4}, {SLViewGunnerGeometry, 5}, {SLViewCargoGeometry, 7},
               {SLLandContact, 8},  {SLRoadway, 9},       {SLPaths, 10},       {SLHitpoints, 11}};
  double streamed = 0;
  for (int i = 0; i < _nLods; ++i) {
    ShapeRef *ref = _lods[i];
    Shape *shape = ref ? ref->GetShape() : nullptr;
    if (!shape) continue;
    double memory = shape->GetMemoryEstimate(true);
    if (shape->HasLoadSource() || ref->GetManagedInterface()) {
      streamed += memory;
      continue;
    }
    int kind = -1;
    if (i < _nGraphical) kind = 12;
    else
      for (const auto &k : kinds)
        if (_special[k.level] == i) {
          // A level serving several special roles is charged to the first match in table order.
          kind = k.kind;
          break;
        }
    if (kind >= 0) totals[kind] += memory;
    // The last slot sums all levels that are not streamed, including those that matched no kind.
    totals[MemoryKinds - 1] += memory;
  }
  return streamed;
}

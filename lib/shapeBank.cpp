/*
 * Shares loaded models through a map from normalised name to counted reference, and keeps two
 * lists of what can be given back when memory is needed. Streamed levels form a doubly linked list
 * threaded through the level references, newest at the tail, with a running count and byte total.
 * Geometries sit in a vector in the order they were unlocked. Taking or locking removes an entry,
 * releasing or unlocking appends it, and the freeing calls work from the front.
 */
#include "lib/shapeBank.hpp"

#include <algorithm>

#include "Es/Memory/frameStore.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/shapeStreaming.hpp"

int32_t FreeOnDemandFrame() { return GlobalFrameNumber(); }

ShapeBank &GShapeBank() {
  static ShapeBank bank;
  return bank;
}

namespace {
// Slashes are unified as well as case, so Data/Tree.p3d and data\tree.p3d share one key; a null
// name gives an empty key.
std::string Key(const char *name) {
  std::string key(name ? name : "");
  for (char &c : key) c = c == '/' ? '\\' : AsciiLower(c);
  return key;
}
} // namespace

ShapeBank::~ShapeBank() { Clear(); }

Ref<LODShape> ShapeBank::New(const char *name, uint32_t loadFlags) {
  std::string key = Key(name);
  auto found = _models.find(key);
  // A hit ignores loadFlags: the model keeps those of its first load.
  if (found != _models.end()) return found->second;
  Ref<LODShape> shape(new LODShape);
  shape->SetName(RString(name));
  shape->_loadFlags = loadFlags;
  // A model that fails or has no levels is not stored, so the next request tries the file again.
  if (!shape->LoadFile(name, false) || shape->NLevels() == 0) return Ref<LODShape>();
  if (!(loadFlags & LoadNoBankMark)) shape->_specialFlags |= BankModelMark;
  _models.emplace(key, shape);
  return shape;
}

LODShape *ShapeBank::Find(const char *name) const {
  auto found = _models.find(Key(name));
  return found == _models.end() ? nullptr : found->second.GetRef();
}

void ShapeBank::ReleaseUnused() {
  // Releasing a model can release the models its levels hold: repeat until
  // nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto it = _models.begin(); it != _models.end();) {
      // A count of one is the map's own reference.
      if (it->second->RefCounter() == 1) {
        it = _models.erase(it);
        changed = true;
      } else {
        ++it;
      }
    }
  }
}

void ShapeBank::Clear() {
  while (!_models.empty()) _models.erase(_models.begin());
}

// ---- levels -----------------------------------------------------------------------------

void ShapeBank::UnlinkLevel(ShapeRefManaged *ref) {
  if (!ref->IsListed()) return;
  (ref->_prev ? ref->_prev->_next : _first) = ref->_next;
  (ref->_next ? ref->_next->_prev : _last) = ref->_prev;
  ref->_prev = ref->_next = nullptr;
  _levelMemory -= ref->_listedSize;
  --_levelCount;
  ref->_listedSize = 0;
  ref->_listedFrame = ShapeRefManaged::NotListed;
}

void ShapeBank::TakeLevel(ShapeRefManaged *ref) {
  if (ref->IsListed()) UnlinkLevel(ref);
  else if (!ref->IsLoaded()) ref->Load();
}

void ShapeBank::ReleaseLevel(ShapeRefManaged *ref) {
  if (ref->IsListed() || !ref->IsLoaded()) return;
  // The size is remembered so that UnlinkLevel subtracts exactly what was added here.
  ref->_listedSize = ref->LoadedMemoryUsed();
  // Masking keeps a frame stamp from being taken for the NotListed marker.
  ref->_listedFrame = uint32_t(FreeOnDemandFrame()) & ~ShapeRefManaged::NotListed;
  ref->_prev = _last;
  ref->_next = nullptr;
  (_last ? _last->_next : _first) = ref;
  _last = ref;
  _levelMemory += ref->_listedSize;
  ++_levelCount;
}

// Levels go whole, so the rest can fall below keep: sizes 30, 50 and 40 with keep 60 free 80 and
// leave 40.
int64_t ShapeBank::FreeLevels(int64_t keep) {
  int64_t freed = 0;
  while (_first && _levelMemory > keep) {
    ShapeRefManaged *ref = _first;
    // Read first, because UnlinkLevel zeroes it.
    int64_t size = ref->_listedSize;
    UnlinkLevel(ref);
    // The geometry list holds plain pointers, so the entry must go before the level is unloaded.
    if (Shape *shape = ref->GetShape()) ForgetGeometry(shape);
    ref->Unload();
    freed += size;
  }
  return freed;
}

// ---- geometries -------------------------------------------------------------------------

void ShapeBank::ForgetGeometry(const Shape *shape) {
  std::erase_if(_geometries, [shape](const ListedGeometry &g) { return g.shape == shape; });
}

void ShapeBank::LockGeometry(Shape *shape) {
  // Locks nest: after two locks, the first unlock only lowers the count to 1 and the second lists
  // the geometry.
  if (shape->_geometryLocked[0]++ > 0) return;
  ForgetGeometry(shape);
  shape->LoadGeometry();
}

void ShapeBank::UnlockGeometry(Shape *shape) {
  if (shape->_geometryLocked[0] <= 0) return;
  if (--shape->_geometryLocked[0] > 0 || !shape->HasLoadSource()) return;
  _geometries.push_back({shape, FreeOnDemandFrame()});
}

int ShapeBank::FreeGeometries(int keep) {
  int freed = 0;
  while (int(_geometries.size()) > std::max(keep, 0)) {
    Shape *shape = _geometries.front().shape;
    _geometries.erase(_geometries.begin());
    shape->UnloadGeometry();
    ++freed;
  }
  return freed;
}

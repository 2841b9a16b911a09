/*
 * Keeps one shared model per name and load flags in a hash map of weak links, and lists unused
 * models, levels and geometries until they are wanted again or freed. New looks a model up, or
 * creates and registers it; when its last reference goes, OnUnused hands it back to the bank's
 * list instead of deleting it. Levels and geometries go the same way through their lock and unlock
 * calls. An item must leave its list before it is used again or destroyed, and the destructors and
 * Forget calls see to that. The ListMemory views let a memory manager free items one at a time.
 */
#include "lib/Objects/shapeBank.hpp"

#include <cstring>
#include <string>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Landscape/roadType.hpp"

namespace {
// The failure reports below carry these fixed names and numbers, not the position of the call in
// this file.
constexpr const char *BankSource = "lib/shapeBank";
constexpr int LineNullShape = 62;
constexpr int LineFoundUnused = 243;
constexpr int LineShapeUnused = 318;
constexpr int LineGeometryLoaded = 512;
constexpr int LineNotInList = 537;
constexpr const char *ShapeDrawSource = "Lib/ShapeDraw";
constexpr int LineOnUnused = 1109;

// A plain bool has no destructor, so it can still be read by models that are destroyed after the
// static bank.
bool bankDestroyed = false;

// A name lower-cased (ASCII letters only), in place for short names.
class LowerCaseModelName {
public:
  explicit LowerCaseModelName(const char *name) {
    if (!name) name = "";
    size_t length = strlen(name);
    char *out = _short;
    // A name of 255 characters still fits with its terminating zero; one of 256 goes to the
    // string, whose own terminator takes the zero written at out[length].
    if (length >= sizeof _short) {
      _long.resize(length);
      out = _long.data();
    }
    for (size_t i = 0; i < length; ++i) out[i] = AsciiLower(name[i]);
    out[length] = 0;
    _text = out;
  }
  const char *c_str() const { return _text; }

private:
  char _short[256];
  std::string _long;
  // Points into _short or _long of this object, so the text must not be used after the object is
  // gone.
  const char *_text;
};
} // namespace

int32_t FreeOnDemandFrame() { return GlobalFrameNumber(); }

ShapeBank &GShapes() {
  static ShapeBank bank;
  return bank;
}

// Before the first use this builds the bank; after its destructor has run it gives null instead of
// a dead object.
ShapeBank *GShapesIfAlive() { return bankDestroyed ? nullptr : &GShapes(); }

// ---- the model class the bank shares ----------------------------------------------------

LODShapeWithShadow::LODShapeWithShadow(const char *name, bool reversed)
    : LODShape(name ? name : "", reversed, ShapeLoadParams{}) {}

LODShapeWithShadow::LODShapeWithShadow(QIStream &in, const char *name, bool reversed,
                                       const ShapeLoadParams &params, Skeleton *skeleton)
    : LODShape(in, name, reversed, params, skeleton) {}

// A copy is not registered here. RemoveModel compares links and not names, so destroying the copy
// leaves the source's entry in place.
LODShapeWithShadow::LODShapeWithShadow(const LODShapeWithShadow &src, bool copyA)
    : LODShape(src, copyA, true, true, true), _shadowData(src._shadowData) {}

LODShapeWithShadow::~LODShapeWithShadow() {
  if (ShapeBank *bank = GShapesIfAlive()) {
    // A model deleted by FreeOneModel has already left the list; this covers a model that is still
    // listed when it is destroyed.
    if (IsStored()) bank->LODShapes().Remove(this);
    bank->RemoveModel(this);
  }
  _shadowData.Free();
}

// A named model goes to the bank's unused list, where New can find it again. A nameless one could
// not be asked for by name, so it is deleted at once, as is any model that outlives the bank.
void LODShapeWithShadow::OnUnused() const {
  if (RefCounter() != 0) FailedAssertion(ShapeDrawSource, LineOnUnused, "RefCounter()==0");
  auto *self = const_cast<LODShapeWithShadow *>(this);
  ShapeBank *bank = GShapesIfAlive();
  if (bank && GetName()[0] != 0) bank->ShapeUnused(self);
  else delete self;
}

// Either argument may be null. The items only leave the lists and nothing is unloaded, so the bank
// keeps no pointer to a level that its owner is about to handle itself.
void ShapeSceneFunctions::TakeFromReleasable(Shape *shape, ShapeRef *ref) {
  ShapeBank *bank = GShapesIfAlive();
  if (!bank) return;
  if (shape) bank->ForgetGeometry(shape);
  if (ShapeRefManaged *managed = ref ? ref->GetManagedInterface() : nullptr) bank->ForgetLevel(managed);
}

// ---- the bank -----------------------------------------------------------------------------

ShapeBank::ShapeBank() : _buckets(InitialBuckets) {
  EmptyInit(&_geometryMemory);
  EmptyInit(&_levelMemory);
  EmptyInit(&_modelMemory);
}

ShapeBank::~ShapeBank() {
  _geometries.Clear();
  _shapeLevels.Clear();
  _lodShapes.Clear();
  ClearMap();
  // Set last, so calls that arrive while the lists are being cleared still reach the bank, and
  // later ones find it gone.
  bankDestroyed = true;
}

uint32_t ShapeBank::HashName(const char *name) { return HashString(name ? name : ""); }

// A bucket index is the hash modulo the number of buckets, so each entry has to be placed anew
// when that number changes. The entries are moved and _count stays as it is. The number of buckets
// must be above zero.
void ShapeBank::Rehash(int buckets) {
  std::vector<Bucket> old;
  old.resize(size_t(buckets));
  old.swap(_buckets);
  for (Bucket &bucket : old)
    for (Entry &entry : bucket) {
      _buckets[HashName(entry.name) % _buckets.size()].push_back(std::move(entry));
    }
}

// The count must go to zero together with the entries: Find and RemoveModel return early on it,
// and Register takes its growth decision from it.
void ShapeBank::ClearMap() {
  _buckets.assign(InitialBuckets, Bucket());
  _count = 0;
}

// Reads the model's bank name and load flags, so both must be set before the call. If the key is
// already registered, the entry is pointed to the new model and the count does not change.
void ShapeBank::Register(LODShapeWithShadow *shape) {
  const RStringB &key = shape->GetBankName();
  Bucket &bucket = _buckets[HashName(key) % _buckets.size()];
  for (Entry &entry : bucket) {
    // Equal interned names share one reference, so comparing references is enough and no text is
    // compared.
    if (entry.name.GetRef() == key.GetRef() && entry.flags == shape->_loadFlags) {
      entry.link = shape;
      return;
    }
  }
  int n = int(_buckets.size());
  // Grows the map before the average would pass 16 entries per bucket. With 15 buckets the 241st
  // entry does it: i goes from 16 to 32, 31 * 16 = 496 is enough, and the map gets 31 buckets.
  if (_count + 1 > MaxAverageBucketSize * n) {
    int i = n + 1;
    do {
      i *= 2;
    } while ((i - 1) * MaxAverageBucketSize < _count + 1);
    Rehash(i - 1);
  }
  // The bucket is looked up again, because Rehash may have replaced the vector that the reference
  // above points into.
  _buckets[HashName(key) % _buckets.size()].push_back({LLink<LODShapeWithShadow>(shape), key, shape->_loadFlags});
  ++_count;
}

void ShapeBank::RemoveModel(const LODShapeWithShadow *shape) {
  if (_count == 0) return;
  // Only the entry that links to this model: after the map was emptied a
  // newer model of the same key may own the entry.
  Bucket &bucket = _buckets[HashName(shape->GetBankName()) % _buckets.size()];
  for (size_t i = 0; i < bucket.size(); ++i) {
    if (bucket[i].link.GetLink() == shape) {
      bucket.erase(bucket.begin() + std::ptrdiff_t(i));
      // ClearMap replaces the buckets and makes the reference to this one invalid, so the loop has
      // to end here.
      if (--_count == 0) ClearMap();
      return;
    }
  }
}

// Flags must match in full, so the same file loaded with other flags is another model. Without
// takeOut an unused model stays listed and may still be freed, so a caller that wants to keep it
// must pass true.
LODShapeWithShadow *ShapeBank::Find(const RStringB &key, uint32_t flags, bool takeOut) {
  PROFILE_SCOPE(shFnd, "other");
  if (_count == 0) return nullptr;
  Bucket &bucket = _buckets[HashName(key) % _buckets.size()];
  for (Entry &entry : bucket) {
    if (entry.name.GetRef() != key.GetRef() || entry.flags != flags) continue;
    LODShapeWithShadow *shape = entry.link.GetLink();
    if (!shape) {
      FailedCheck(BankSource, LineNullShape, "Null shape in the hash table");
      continue;
    }
    if (shape->IsStored()) {
      // A listed model has no references; it is in the list just because its count reached zero.
      if (shape->RefCounter() != 0) FailedAssertion(BankSource, LineFoundUnused, "shape->RefCounter()==0");
      if (takeOut) _lodShapes.Remove(shape);
    }
    return shape;
  }
  return nullptr;
}

// The name is lower-cased first, so spellings that differ only in ASCII case share a model. A
// found model is taken off the unused list before the new reference is made, so it cannot be freed
// while in use.
Ref<LODShapeWithShadow> ShapeBank::New(const char *name, uint32_t flags) {
  LowerCaseModelName lower(name);
  RStringB key(lower.c_str());
  if (LODShapeWithShadow *found = Find(key, flags, true)) return Ref<LODShapeWithShadow>(found);
  PROFILE_SCOPE(shNew, "other");
  if (profileScope_shNew.IsActive()) profileScope_shNew.SetName(RString(lower.c_str()));
  Ref<LODShapeWithShadow> shape(new LODShapeWithShadow(lower.c_str(), (flags & LoadReversed) != 0));
  shape->_loadFlags = flags;
  shape->SetBankName(key);
  if (!(flags & LoadNoBankMark)) shape->_specialFlags |= BankModelMark;
  if (flags & LoadNoVertexBufferUsage) shape->_vertexBufferUsage = 0;
  // Comes after the flags and the bank name are set, since they form the key under which the model
  // is entered.
  Register(shape);
  // Loaded streamed geometries start as releasable.
  for (int i = 0; i < shape->NLevels(); ++i) {
    ShapeRef *ref = shape->LevelRef(i);
    if (!ref || !ref->IsLoaded()) continue;
    ShapeUsedLock lock(shape, i);
    Shape *level = lock.GetShape();
    if (level && level->HasLoadSource()) {
      // The lock and unlock pair leaves the count where it was, but the last unlock puts the
      // geometry in the list. Without it a geometry that nobody locks would stay in memory
      // unlisted.
      LockGeometry(level);
      UnlockGeometry(level);
    }
  }
  return shape;
}

// Can be called again until it returns true. While the file is not ready, out is null and nothing
// is registered; once it is ready, New does the loading.
bool ShapeBank::Preload(int priority, const char *name, uint32_t flags, Ref<LODShapeWithShadow> &out) {
  PROFILE_SCOPE(sbPre, "other");
  LowerCaseModelName lower(name);
  {
    PROFILE_SCOPE(sbFnd, "other");
    out = Find(RStringB(lower.c_str()), flags, true);
  }
  if (out) return true;
  bool ready;
  {
    PROFILE_SCOPE(sbShP, "other");
    ready = LODShape::Preload(lower.c_str(), priority);
  }
  if (!ready) return false;
  out = New(lower.c_str(), flags);
  return true;
}

// False can mean a bad index as well as data that is not ready yet, so a caller may simply ask
// again later.
bool ShapeBank::RequestLevel(LODShape *shape, int level, int kind) {
  if (!shape || !shape->IsLevelIndex(level)) return false;
  ShapeRef *ref = shape->LevelRef(level);
  if (!ref || !ref->Request(false)) return false;
  // The lock loads the level and keeps its geometry while the buffer is
  // made.
  ShapeUsedLock lock(shape, level);
  Shape *data = lock.GetShape();
  if (!data) return false;
  // An existing buffer is kept, so kind matters only to the call that creates it.
  if (!data->GetVertexBuffer()) data->ConvertToVertexBuffer(kind, shape, level);
  return true;
}

void ShapeBank::ShapeUnused(LODShapeWithShadow *shape) {
  if (shape->RefCounter() != 0) FailedAssertion(BankSource, LineShapeUnused, "shape->RefCounter()==0");
  // A model that is already listed is left alone, since a second entry would count its memory
  // twice.
  if (shape->IsStored()) return;
  _lodShapes.Add(shape, shape->GetMemoryControlled());
}

// ---- levels and geometries ------------------------------------------------------------------

int32_t ShapeBank::LevelLocked(ShapeRefManaged *ref) {
  if (ref->IsStored()) return _shapeLevels.Remove(ref);
  if (!ref->IsLoaded()) ref->Load();
  return ref->IsLoaded() ? 1 : 0;
}

void ShapeBank::LevelUnlocked(ShapeRefManaged *ref) {
  // A level that failed to load has nothing to free, so it is not listed.
  if (ref->IsStored() || !ref->IsLoaded()) return;
  _shapeLevels.Add(ref, ref->LoadedMemoryUsed());
}

int32_t ShapeBank::ReleaseLevel(ShapeRefManaged *ref) {
  // The geometry has to leave its list before Unload, or the list could keep a pointer to a level
  // that is gone.
  if (Shape *level = ref->GetShape())
    if (level->IsInList()) _geometries.Remove(level);
  // A level that was not listed is unloaded too, but reports 0 bytes.
  int32_t size = ref->IsStored() ? _shapeLevels.Remove(ref) : 0;
  ref->Unload();
  return size;
}

// Takes the level out of the list but leaves it loaded, unlike ReleaseLevel.
void ShapeBank::ForgetLevel(ShapeRefManaged *ref) {
  if (ref->IsStored()) _shapeLevels.Remove(ref);
}

void ShapeBank::ForgetGeometry(Shape *level) {
  if (level->IsInList()) _geometries.Remove(level);
}

// A geometry that is locked is not in the list, so this call leaves it alone.
void ShapeBank::ReleaseCachedGeometry(Shape *level) {
  if (!level->IsInList()) return;
  level->UnloadGeometry();
  _geometries.Remove(level);
}

// Only the first lock does any work; a nested lock returns false even though the geometry is in
// memory, so false alone does not mean that loading failed.
bool ShapeBank::LockGeometry(Shape *level) {
  if (!level->LockGeometryCount()) return false;
  if (level->IsInList()) {
    _geometries.Remove(level);
    if (!level->IsGeometryLoaded()) FailedAssertion(BankSource, LineGeometryLoaded, "shape->IsGeometryLoaded()");
    return true;
  }
  return level->LoadGeometry();
}

void ShapeBank::UnlockGeometry(Shape *level) {
  // Goes on only when the last lock is released; before that the geometry is still in use.
  if (!level->UnlockGeometryCount()) return;
  if (level->IsInList()) {
    // Listing it twice would corrupt the list's totals.
    FailedAssertion(BankSource, LineNotInList, "!shape->IsInList()");
    return;
  }
  // The count is held while the geometry is measured and listed, so it counts as locked during
  // both calls. Lowering the count directly, and not through UnlockGeometry, keeps it from being
  // listed a second time.
  level->LockGeometryCount();
  _geometries.Add(level, level->GeometryListSize());
  level->UnlockGeometryCount();
}

// ---- releasing ----------------------------------------------------------------------------

uint32_t ShapeBank::FreeOneGeometry() {
  Shape *level = _geometries.First();
  if (!level) return 0;
  // Remove returns the size noted when the item was listed, and that is the figure reported as
  // released.
  int32_t size = _geometries.Remove(level);
  level->UnloadGeometry();
  return uint32_t(size);
}

uint32_t ShapeBank::FreeOneLevel() {
  ShapeRefManaged *ref = _shapeLevels.First();
  if (!ref) return 0;
  // The reference may go with its level's model: keep it while unloading.
  Ref<ShapeRef> keep(ref);
  return uint32_t(ReleaseLevel(ref));
}

uint32_t ShapeBank::FreeOneModel() {
  LODShapeWithShadow *shape = _lodShapes.First();
  if (!shape) return 0;
  // Taken off the list before the delete, so the destructor does not remove it again. The
  // destructor also drops the model's map entry, so a later New loads the model afresh.
  int32_t size = _lodShapes.Remove(shape);
  delete shape;
  return uint32_t(size);
}

void ShapeBank::ClearCache() {
  // Deleting a model can release other models (and their levels) into the
  // lists: repeat until all three are empty.
  while (_geometries.First() || _shapeLevels.First() || _lodShapes.First()) {
    while (_geometries.First()) FreeOneGeometry();
    while (_shapeLevels.First()) FreeOneLevel();
    while (_lodShapes.First()) FreeOneModel();
  }
}

// The default branch stands for WLODShapes here and in the switches below, so a further list would
// need a case of its own in each of them.
uint32_t ShapeBank::ListMemory::FreeOneItem() {
  switch (_which) {
  case WGeometries: return _bank.FreeOneGeometry();
  case WShapeLevels: return _bank.FreeOneLevel();
  default: return _bank.FreeOneModel();
  }
}

float ShapeBank::ListMemory::Priority() const {
  switch (_which) {
  case WGeometries: return 0.3f;
  case WShapeLevels: return 0.4f;
  default: return 0.06f;
  }
}

RString ShapeBank::ListMemory::GetDebugName() const {
  switch (_which) {
  case WGeometries: return RString("Geometries");
  case WShapeLevels: return RString("ShapeLevels");
  default: return RString("LODShapes");
  }
}

uint32_t ShapeBank::ListMemory::MemoryControlled() const {
  switch (_which) {
  case WGeometries: return uint32_t(_bank._geometries.SizeUpTo(2));
  case WShapeLevels: return uint32_t(_bank._shapeLevels.SizeUpTo(2));
  default: return uint32_t(_bank._lodShapes.SizeUpTo(2));
  }
}

uint32_t ShapeBank::ListMemory::MemoryControlledRecent() const {
  switch (_which) {
  case WGeometries: return uint32_t(_bank._geometries.SizeUpTo(1));
  case WShapeLevels: return uint32_t(_bank._shapeLevels.SizeUpTo(1));
  default: return uint32_t(_bank._lodShapes.SizeUpTo(1));
  }
}

void ShapeBank::ListMemory::AgeRecent() {
  switch (_which) {
  case WGeometries: _bank._geometries.FrameStep(); break;
  case WShapeLevels: _bank._shapeLevels.FrameStep(); break;
  default: _bank._lodShapes.FrameStep(); break;
  }
}

// ---- walks over all models ----------------------------------------------------------------

void ShapeBank::ResetVertexBufferKinds() {
  // Finds the smallest size of the form 2^k - 1 that holds the entries at 16 per bucket, but at
  // least 15. For 300 entries m is 19, v is 20 and p is 32, so a map of 63 buckets shrinks to 31.
  int m = _count / MaxAverageBucketSize + 1;
  int v = m % 2 == 0 ? m : m + 1;
  int p = 1;
  while (p < v) p *= 2;
  int wanted = std::max(InitialBuckets, p - 1);
  if (wanted < NBuckets()) Rehash(wanted);
  for (Bucket &bucket : _buckets)
    for (Entry &entry : bucket) {
      GlobalAlive();
      if (LODShapeWithShadow *shape = entry.link.GetLink())
        shape->_vertexBufferKind = LODShape::VertexBufferKindOfUsage(shape->_vertexBufferUsage);
    }
}

// Reaches registered models only; one that was forgotten by ClearMap keeps its buffers.
void ShapeBank::ReleaseAllVertexBuffers() {
  for (Bucket &bucket : _buckets)
    for (Entry &entry : bucket)
      if (LODShapeWithShadow *shape = entry.link.GetLink()) shape->ReleaseVertexBuffers();
}

// Sums over the registered models. The totals have one slot more than there are names, and that
// last slot is printed on a line without a kind.
void ShapeBank::ReportUsage() const {
  static const char *const kindNames[LODShape::MemoryKinds - 1] = {
      "MemoryLevel",           "GeometryLevel",          "FireGeometryLevel",          "ViewGeometryLevel",
      "ViewPilotGeometryLevel", "ViewGunnerGeometryLevel", "ViewCommanderGeometryLevel", "ViewCargoGeometryLevel",
      "LandContactLevel",      "RoadwayLevel",           "Paths",                      "Hitpoints",
      ""};
  double totals[LODShape::MemoryKinds] = {};
  double streamed = 0;
  for (const Bucket &bucket : _buckets)
    for (const Entry &entry : bucket)
      if (LODShapeWithShadow *shape = entry.link.GetLink()) streamed += shape->MemoryByLevelKind(totals);
  for (int kind = 0; kind < LODShape::MemoryKinds - 1; ++kind)
    LogReportLine("In shapes %s - not unloadable %d", kindNames[kind], int(totals[kind]));
  LogReportLine("In shapes - not unloadable %d", int(totals[LODShape::MemoryKinds - 1]));
  LogReportLine("In shapes - unloadable %d", int(streamed));
}

void FlushModelCaches() {
  // Goes first, so a named model that loses its last reference here is already in the unused list
  // when ClearCache empties it.
  ClearRoadTypeBank();
  ShapeBank &bank = GShapes();
  // With the map empty, RemoveModel returns at once for each model that ClearCache deletes. Models
  // still in use live on unregistered, and a later New for the same key creates a new one.
  bank.ClearMap();
  bank.ClearCache();
}

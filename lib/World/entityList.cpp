#include "lib/World/entityList.hpp"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace {
bool LandscapeHolds(const Landscape &land, const Object *object) {
  int x, z;
  land.PositionToSquare(object->Position().X(), object->Position().Z(), x, z);
  const ObjectListFull *list = land.GetObjectList(x, z);
  if (!list) return false;
  for (int i = 0; i < list->Size(); ++i)
    if ((*list)[i] == object) return true;
  return false;
}
} // namespace

void RegisterWithLandscape(Object *entity) {
  if (entity && GLandscape && !LandscapeHolds(*GLandscape, entity)) GLandscape->AddObject(entity);
}

void UnregisterFromLandscape(Object *entity) {
  if (entity && GLandscape && LandscapeHolds(*GLandscape, entity)) GLandscape->RemoveObject(entity);
}

bool ObjectListRectLock::IsLoaded() const {
  if (_requested.IsEmpty() || !GWorld) return true;
  return GWorld->AreObjectListsLoaded(_requested);
}

namespace {
bool RectContains(const LandSquareRect &rect, int x, int z) {
  return x >= rect.xBeg && x < rect.xEnd && z >= rect.zBeg && z < rect.zEnd;
}
bool RectInside(const LandSquareRect &inner, const LandSquareRect &outer) {
  return inner.xBeg >= outer.xBeg && inner.xEnd <= outer.xEnd && inner.zBeg >= outer.zBeg && inner.zEnd <= outer.zEnd;
}
} // namespace

ObjectListRectLock::~ObjectListRectLock() {
  while (!_held.empty()) Release(*_held.begin());
}

void ObjectListRectLock::Hold(int x, int z) {
  const int64_t key = Key(x, z);
  if (_held.count(key)) return;
  // A square without static objects has no use to hold; it counts as
  // locked all the same.
  if (!GLandscape) return;
  // Uses are held on one landscape; a new one starts the set afresh.
  if (_heldOn != GLandscape) _held.clear(), _heldOn = GLandscape;
  if (GLandscape->UseObjectsKept(x, z)) _held.insert(key);
}

void ObjectListRectLock::Release(int64_t key) {
  _held.erase(key);
  // The uses of a landscape that has gone went with it.
  if (GLandscape && GLandscape == _heldOn) GLandscape->ReleaseObjectsKept(int(uint32_t(key)), int(key >> 32));
}

void ObjectListRectLock::SetRequested(const LandSquareRect &rect) {
  if (rect == _requested) return;
  _requested = rect;
  std::vector<int64_t> leaving;
  for (int64_t key : _held)
    if (!RectContains(rect, int(uint32_t(key)), int(key >> 32))) leaving.push_back(key);
  std::sort(leaving.begin(), leaving.end());
  for (int64_t key : leaving) Release(key);
  _locked = LandSquareRect{std::max(_locked.xBeg, rect.xBeg), std::min(_locked.xEnd, rect.xEnd),
                           std::max(_locked.zBeg, rect.zBeg), std::min(_locked.zEnd, rect.zEnd)};
  if (_locked.IsEmpty()) _locked = LandSquareRect{};
  _cx = rect.xBeg, _cz = rect.zBeg;
}

bool ObjectListRectLock::IsCursorInside() const { return RectContains(_requested, _cx, _cz); }

void ObjectListRectLock::Advance() {
  if (++_cx >= _requested.xEnd) _cx = _requested.xBeg, ++_cz;
}

void ObjectListRectLock::ReleaseBehindCursor() {
  std::vector<int64_t> behind;
  for (int64_t key : _held) {
    const int x = int(uint32_t(key)), z = int(key >> 32);
    if (RectContains(_locked, x, z) || !RectContains(_requested, x, z)) continue;
    if (!IsCursorInside() || z < _cz || (z == _cz && x < _cx)) behind.push_back(key);
  }
  std::sort(behind.begin(), behind.end());
  for (int64_t key : behind) Release(key);
}

int64_t ObjectListRectLock::SquaresLeft() const {
  if (!IsCursorInside()) return 0;
  const LandSquareRect &r = _requested;
  return (int64_t(r.zEnd) - _cz) * (int64_t(r.xEnd) - r.xBeg) + int64_t(r.xEnd) - _cx;
}

bool ObjectListRectLock::Step() {
  ++_steps;
  if (!IsCursorInside()) {
    _locked = _requested;
    return true;
  }
  const int range = GLandscape ? GLandscape->GetLandRange() : 0;
  int visited = 0, pending = 0;
  const LandSquareRect r = _requested;
  for (int z = _cz; z < r.zEnd; ++z) {
    for (int x = z == _cz ? _cx : r.xBeg; x < r.xEnd; ++x) {
      const bool atCursor = x == _cx && z == _cz;
      if (RectContains(_locked, x, z)) {
        if (atCursor) Advance();
        continue;
      }
      ++visited;
      if (x < 0 || z < 0 || x >= range || z >= range) {
        if (atCursor) Advance();
      } else if (GLandscape->ObjectListReady(RequestPriority, x, z) != 0) {
        if (atCursor) {
          Hold(x, z);
          Advance();
        }
      } else if (++pending >= _maxPending) {
        return !IsCursorInside();
      }
      if (visited >= _maxVisited) return !IsCursorInside();
    }
  }
  return !IsCursorInside();
}

bool ObjectListRectLock::IsReady(const LandSquareRect &rect) const {
  if (RectInside(rect, _locked) && !_locked.IsEmpty()) return true;
  if (!RectInside(rect, _requested)) return false;
  if (!IsCursorInside()) return true;
  return rect.zEnd < _cz || (rect.zEnd == _cz && rect.xEnd <= _cx);
}

namespace {
// The numbers of the lists that exist: a freed number is given out again,
// so two lists never share one however many come and go.
std::mutex GListIdsLock;
std::vector<uint32_t> GFreeListIds;
uint32_t GNextListId = 1;

uint32_t TakeListId() {
  std::lock_guard<std::mutex> lock(GListIdsLock);
  if (GFreeListIds.empty()) return GNextListId++;
  const uint32_t id = GFreeListIds.back();
  GFreeListIds.pop_back();
  return id;
}

void GiveBackListId(uint32_t id) {
  std::lock_guard<std::mutex> lock(GListIdsLock);
  GFreeListIds.push_back(id);
}
} // namespace

EntityList::EntityList() : _keysId(TakeListId()) {}

EntityList::~EntityList() {
  Clear();
  GiveBackListId(_keysId);
}

int EntityList::Find(const Object *object) const {
  if (!_members.count(object)) return -1;
  for (int i = 0; i < _items.Size(); ++i)
    if (_items[i].GetRef() == object) return i;
  return -1;
}

Object *EntityList::FindByObjectId(const ObjectId &id) const {
  for (int i = 0; i < _items.Size(); ++i)
    if (_items[i]->GetObjectIdRaw() == id) return _items[i].GetRef();
  return nullptr;
}

void EntityList::Add(Object *object) {
  if (!object) return;
  if (_members.count(object)) {
    LogDebugLine(EntityListSource::ListedTwiceLog, object->GetDebugName().Data());
    FailedCheck(EntityListSource::File, EntityListSource::ListedTwiceLine, EntityListSource::ListedTwiceMessage);
    return;
  }
  const Entry entry = EntryOf(object);
  if (entry.entity) entry.entity->OnAddedToList();
  Insert(object, entry);
  if (entry.entity) RegisterWithLandscape(entry.entity);
}

void EntityList::Insert(Object *object) {
  if (object) Insert(object, EntryOf(object));
}

void EntityList::Insert(Object *object, const Entry &entry) {
  if (!_members.insert(object).second) return;
  _items.Add(Ref<Object>(object));
  _entities.Add(entry);
  // Listing reads the entity anyway: the re-sort's copy is taken now.
  if (entry.entity) CopySortKeys(_entities[_entities.Size() - 1]);
  _beginSteps += entry.beginStep;
  _endSteps += entry.endStep;
  if (entry.entity) {
    entry.entity->SetList(this);
    MirrorEntity(_entities[_entities.Size() - 1]);
  }
}

void EntityList::MirrorEntity(Entry &entry) {
  Entity *entity = entry.entity;
  entry.prec = entity->_prec;
  entry.local = entity->_local;
  entry.mirrored = entry.plainPrecision && entry.keysCached && entity->_list == this;
}

EntityList::Entry EntityList::EntryOf(Object *object) {
  Entry entry;
  entry.entity = AsEntity(object);
  if (!entry.entity) return entry;
#if defined(__GNUC__) && !defined(__clang__)
  // g++ resolves a slot of an object to the function it calls (its
  // extension for bound pointers to member functions), and a pointer to a
  // member constant to that very member: an entity whose slot is the base
  // one needs no call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  using Slot = void (*)(Entity *);
  Entity *entity = entry.entity;
  entry.beginStep = Slot(entity->*(&Entity::BeginStep)) != Slot(&Entity::BeginStep);
  entry.endStep = Slot(entity->*(&Entity::EndStep)) != Slot(&Entity::EndStep);
  using Query = void (*)(const Entity *);
  entry.plainPrecision = Query(entity->*(&Entity::IsLocal)) == Query(&Entity::IsLocal) &&
                         Query(entity->*(&Entity::GetMaxUpdatePrecision)) == Query(&Entity::GetMaxUpdatePrecision) &&
                         Query(entity->*(&Entity::GetMinUpdatePrecision)) == Query(&Entity::GetMinUpdatePrecision);
#pragma GCC diagnostic pop
#else
  // Elsewhere every entity is called and asked.
  entry.beginStep = entry.endStep = true;
#endif
  return entry;
}

void EntityList::CountStepHooks() {
  _beginSteps = _endSteps = 0;
  for (int i = 0; i < _entities.Size(); ++i) {
    _beginSteps += _entities[i].beginStep;
    _endSteps += _entities[i].endStep;
  }
}

void EntityList::BeginSteps() const {
  if (_beginSteps == 0) return;
  for (int i = 0; i < _entities.Size(); ++i)
    if (_entities[i].beginStep) _entities[i].entity->BeginStep();
}

void EntityList::EndSteps() const {
  if (_endSteps == 0) return;
  for (int i = 0; i < _entities.Size(); ++i)
    if (_entities[i].endStep) _entities[i].entity->EndStep();
}

void EntityList::Unlist(Object *object) {
  Entity *entity = AsEntity(object);
  if (entity && entity->GetList() == this) entity->SetList(nullptr);
}

void EntityList::Release(Ref<Object> &object) {
  for (StepHold *hold = _steps; hold; hold = hold->_outer)
    if (hold->_object == object.GetRef() && !hold->_held) {
      // The hold's count is taken before the list's goes, so the entity
      // never reaches 0 here.
      hold->_held = object.GetRef();
      hold->_held->AddRef();
      object.Free();
      return;
    }
}

void EntityList::StepHold::ReleaseHeld() {
  Object *held = _held;
  _held = nullptr;
  held->Release();
}

void EntityList::Delete(int index) {
  if (index < 0 || index >= _items.Size()) return;
  // Kept alive until the list is consistent again.
  Ref<Object> object = _items[index];
  _members.erase(object.GetRef());
  _queued.erase(object.GetRef());
  _beginSteps -= _entities[index].beginStep;
  _endSteps -= _entities[index].endStep;
  _items.Delete(index);
  _entities.Delete(index);
  Unlist(object);
  Release(object);
}

bool EntityList::Remove(const Object *object) {
  const int index = Find(object);
  if (index < 0) return false;
  Delete(index);
  return true;
}

void EntityList::Clear() {
  // The references move out of the list, which keeps the storage of its
  // arrays: a list that is filled and emptied every frame (the effects)
  // does not grow them again each time.
  RefArray<Object> items;
  const int count = _items.Size();
  if (count > 0) {
    items.Realloc(count);
    for (int i = 0; i < count; ++i) items.AddFast(std::move(_items[i]));
  }
  _items.Resize(0);
  _entities.Resize(0);
  _beginSteps = _endSteps = 0;
  _members.clear();
  _queued.clear();
  ClearQueuedFilter();
  ClearChangedFilter();
  for (int i = 0; i < items.Size(); ++i) Unlist(items[i]);
  if (_steps)
    for (int i = 0; i < items.Size(); ++i) Release(items[i]);
}

void EntityList::AddToMoveOutOrDelete(Entity *entity) {
  if (!entity || !_members.count(entity)) {
    FailedAssertion(EntityListSource::File, EntityListSource::QueueListedLine, EntityListSource::ListedExpression);
    return;
  }
  if (!_queued.insert(entity).second) {
    FailedAssertion(EntityListSource::File, EntityListSource::QueueTwiceLine,
                    EntityListSource::QueuedTwiceExpression);
    return;
  }
  const unsigned bit = QueuedFilterBit(entity);
  _queuedFilter[bit >> 6] |= uint64_t(1) << (bit & 63);
}

void EntityList::ClearQueuedFilter() {
  for (uint64_t &word : _queuedFilter) word = 0;
}

bool EntityList::IsQueued(const Object *object) const { return _queued.count(object) > 0; }

void EntityList::TakeQueued(RefArray<Object> &out) {
  if (_queued.empty()) return;
  int kept = 0;
  const int count = _items.Size();
  const int firstOut = out.Size();
  for (int i = 0; i < count; ++i) {
    if (InQueuedFilter(_queuedFilter, _items[i].GetRef()) && _queued.count(_items[i].GetRef())) {
      _members.erase(_items[i].GetRef());
      out.Add(_items[i]);
      continue;
    }
    if (kept != i) {
      _items[kept] = std::move(_items[i]);
      _entities[kept] = _entities[i];
    }
    ++kept;
  }
  _items.Resize(kept);
  _entities.Resize(kept);
  CountStepHooks();
  _queued.clear();
  ClearQueuedFilter();
  for (int i = firstOut; i < out.Size(); ++i) Unlist(out[i]);
}

void EntityList::ProcessMoveOutOrDelete(World &world, int *cursor) {
  if (_queued.empty()) return;
  // Entries queued while this pass runs wait for the next one.
  std::unordered_set<const Object *> queued;
  queued.swap(_queued);
  uint64_t filter[QueuedFilterWords];
  for (int w = 0; w < QueuedFilterWords; ++w) filter[w] = _queuedFilter[w];
  ClearQueuedFilter();
  const int count = _items.Size();
  int kept = 0, droppedBeforeCursor = 0;
  for (int i = 0; i < count; ++i) {
    bool drop = false;
    if (InQueuedFilter(filter, _items[i].GetRef()) && queued.count(_items[i].GetRef())) {
      // The list keeps its reference while the world detaches or moves the
      // entity, so that it never dies in use.
      Entity *entity = _entities[i].entity;
      drop = entity && world.ProcessPendingEntity(entity);
    }
    if (drop) {
      _members.erase(_items[i].GetRef());
      if (cursor && i < *cursor) ++droppedBeforeCursor;
      continue;
    }
    // Swapping keeps the dropped references beyond the kept ones; the
    // references move, so no count is touched.
    if (kept != i) {
      std::swap(_items[i], _items[kept]);
      std::swap(_entities[i], _entities[kept]);
    }
    ++kept;
  }
  if (cursor) *cursor -= droppedBeforeCursor;
  if (kept == count) return;
  // Dropping the references may destroy entities: the list is consistent
  // first.
  RefArray<Object> released;
  for (int i = kept; i < count; ++i) released.Add(_items[i]);
  _items.Resize(kept);
  _entities.Resize(kept);
  CountStepHooks();
  // An entity still naming this list (a detached deletion) is in none now.
  for (int i = 0; i < released.Size(); ++i) Unlist(released[i]);
  if (_steps)
    for (int i = 0; i < released.Size(); ++i) Release(released[i]);
}

void EntityList::CopySortKeys(Entry &entry) {
  Entity *entity = entry.entity;
  entry.position = entity->Position();
  entry.scale = entity->Scale();
  entry.shape = entity->GetShape();
  entry.keysCached = true;
  entity->_sortKeysOwner = _keysId;
}

int EntityList::SortLevel(Entry &entry, const Vector3P *positions, int count) {
  Entity *entity = entry.entity;
  // The entity's own change notes during its reading need no second one.
  _sorting = entity;
  int level;
  if (!entry.plainPrecision) {
    level = entity->UpdatePrecisionClass(positions, count);
  } else {
    // UpdatePrecisionClass with the base slots' answers: the locality is
    // _local and the limits are 0 and 3.
    const bool local = entity->_local;
    if (!entry.keysCached || entity->_sortKeysOwner != _keysId) CopySortKeys(entry);
    if (!local && entity->_prec != Entity::PrecisionUnknown) {
      level = entity->_prec;
    } else {
      // Object::GetRadius of the copied shape and scale.
      const float radius = entry.shape ? entry.shape->_boundingSphere * entry.scale : 0.0f;
      level = entity->PrecisionClassAt(local, 0, 3, entry.position, radius, positions, count);
    }
  }
  MirrorEntity(entry);
  _sorting = nullptr;
  return level;
}

// UpdatePrecisionClass of an entry that mirrors its entity, from the entry
// alone: a class with the base slots (locality _local, limits 0 and 3), so
// its answer needs no clamp. A local entity's level byte is written only
// when it changes; the entity names this list, so no other list needs to
// hear of it.
inline int EntityList::MirroredLevel(Entry &entry, const PrecisionClassLimits &limits, const Vector3P *positions,
                                     int count) {
  if (!entry.local && entry.prec != Entity::PrecisionUnknown) return entry.prec;
  // Object::GetRadius of the copied shape and scale.
  const float radius = entry.shape ? entry.shape->_boundingSphere * entry.scale : 0.0f;
  const float d2 =
      Entity::SurfaceDistance2(Entity::NearestViewerDistance2(entry.position, positions, count), radius);
  const int level = limits.ClassOf(d2);
  if (entry.local && entry.prec != level) {
    entry.entity->_prec = uint8_t(level);
    entry.prec = uint8_t(level);
  }
  return level;
}

void EntityList::Redistribute(int level, const Vector3P *positions, int count) {
  if (!_parent) return;
  const uint32_t foreignChanges = _foreignChanges;
  // Worked out again after every entity read in full, whose slots might
  // have changed the view distance.
  PrecisionClassLimits limits(GObjectViewDistance);
  const int n = _items.Size();
  RefArray<Object> moving;
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    Entry &entry = _entities[i];
    Entity *entity = entry.entity;
    int wanted = level;
    if (entity) {
      if (entry.mirrored && !Changed(entity)) {
        wanted = MirroredLevel(entry, limits, positions, count);
      } else {
        wanted = std::clamp(SortLevel(entry, positions, count), 0, 3);
        limits = PrecisionClassLimits(GObjectViewDistance);
      }
    }
    if (wanted == level) {
      if (kept != i) {
        _items[kept] = std::move(_items[i]);
        _entities[kept] = _entities[i];
      }
      ++kept;
      continue;
    }
    _members.erase(_items[i].GetRef());
    _queued.erase(_items[i].GetRef());
    moving.Add(_items[i]);
    _parent->AddToLevel(wanted, entity);
  }
  if (kept != n) {
    _items.Resize(kept);
    _entities.Resize(kept);
    CountStepHooks();
  }
  // Every entry whose entity noted a change was read again: unless another
  // entity noted one meanwhile, the copies are all current.
  if (_foreignChanges == foreignChanges)
    ClearChangedFilter();
  if (_steps)
    for (int i = 0; i < moving.Size(); ++i) Release(moving[i]);
}

// ---- the distributed lists ----

EntitiesDistributed::EntitiesDistributed() {
  for (EntityList &list : _levels) list.SetParent(this);
}

int EntitiesDistributed::Size() const {
  int n = 0;
  for (const EntityList &list : _levels) n += list.Size();
  return n;
}

const Ref<Object> &EntitiesDistributed::operator[](int index) const {
  for (const EntityList &list : _levels) {
    if (index < list.Size()) return list[index];
    index -= list.Size();
  }
  return _levels[NLevels - 1][index];
}

int EntitiesDistributed::Find(const Object *object) const {
  int base = 0;
  for (const EntityList &list : _levels) {
    const int index = list.Find(object);
    if (index >= 0) return base + index;
    base += list.Size();
  }
  return -1;
}

Object *EntitiesDistributed::FindByObjectId(const ObjectId &id) const {
  for (const EntityList &list : _levels)
    if (Object *object = list.FindByObjectId(id)) return object;
  return nullptr;
}

bool EntitiesDistributed::IsQueued(const Object *object) const {
  for (const EntityList &list : _levels)
    if (list.IsQueued(object)) return true;
  return false;
}

int EntitiesDistributed::QueuedCount() const {
  int n = 0;
  for (const EntityList &list : _levels) n += list.QueuedCount();
  return n;
}

bool EntitiesDistributed::IsMoveOutOrDeletePending() const {
  for (const EntityList &list : _levels)
    if (list.IsMoveOutOrDeletePending()) return true;
  return false;
}

void EntitiesDistributed::Add(Object *object) { _levels[0].Add(object); }

void EntitiesDistributed::AddNoLandscape(Object *object) {
  if (!object) return;
  if (Entity *entity = AsEntity(object)) entity->OnAddedToList();
  _levels[0].Insert(object);
}

void EntitiesDistributed::AddToLevel(int level, Object *object) {
  if (level < 0 || level >= NLevels) {
    FailedCheck(EntityListSource::File, EntityListSource::BadPrecisionLine, EntityListSource::BadPrecisionMessage);
    return;
  }
  _levels[level].Insert(object);
}

void EntitiesDistributed::Remove(Entity *entity) {
  if (!entity) return;
  EntityList *list = entity->GetList();
  if (!list) {
    FailedCheck(EntityListSource::File, EntityListSource::NotPresentLine, EntityListSource::NotPresentMessage);
    return;
  }
  if (list->GetParent() != this) {
    // A plain list (or another distributed list) still holds the entity:
    // clearing its list here would leave it listed with no list to queue in.
    FailedAssertion(EntityListSource::File, EntityListSource::ParentLine, EntityListSource::ParentExpression);
    return;
  }
  Ref<Entity> keep = entity;
  int deleted = 0;
  for (EntityList &level : _levels) deleted += level.Remove(entity) ? 1 : 0;
  if (deleted != 1)
    FailedAssertion(EntityListSource::File, EntityListSource::DeletedOnceLine, EntityListSource::DeletedOnceExpression);
  entity->SetList(nullptr);
}

void EntitiesDistributed::Delete(Entity *entity) {
  if (!entity) return;
  Ref<Entity> keep = entity;
  Remove(entity);
  UnregisterFromLandscape(entity);
}

void EntitiesDistributed::Clear() {
  for (EntityList &list : _levels) list.Clear();
}

bool EntitiesDistributed::ReassignLevel(const Vector3P *positions, int count, int current, Entity *entity) {
  if (!entity) return false;
  const int level = std::clamp(entity->UpdatePrecisionClass(positions, count), 0, 3);
  if (level == current) return false;
  AddToLevel(level, entity);
  return true;
}

#pragma once
// The world's entity lists and the lock on the land squares an entity needs
// loaded. A list holds one counted reference of each entity and tells the
// entity which list holds it; entities to be deleted or moved out are queued
// in the list's move-out-or-delete set and taken out between frames. Both
// the "listed twice" and the "queued twice" checks are hash lookups, so the
// list protocol stays linear in the number of entities.
#include <cstdint>
#include <unordered_set>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/refCount.hpp"

class Object;
class ObjectId;
class LODShapeWithShadow;
class Landscape;
class Entity;
class EntitiesDistributed;
class World;
struct PrecisionClassLimits;

namespace EntityListSource {
// Source position of the list's assertions.
constexpr const char *File = "lib/world";
constexpr int QueueListedLine = 412;
constexpr int QueueTwiceLine = 413;
constexpr const char *ListedExpression = "myIndex >= 0";
constexpr const char *QueuedTwiceExpression = "_toMoveOutOrDelete.FindKey(myIndex) < 0";
constexpr const char *ListedTwiceLog = "Entity listed twice %s";
constexpr int ListedTwiceLine = 330;
constexpr const char *ListedTwiceMessage = "Entity listed twice.";
constexpr int BadPrecisionLine = 470;
constexpr const char *BadPrecisionMessage = "Bad precision";
constexpr int NotPresentLine = 497;
constexpr const char *NotPresentMessage = "Deleting vehicle which is not present";
constexpr int ParentLine = 500;
constexpr const char *ParentExpression = "this == vehicle->GetList()->GetParent()";
constexpr int DeletedOnceLine = 509;
constexpr const char *DeletedOnceExpression = "deleted == 1";
} // namespace EntityListSource

// A rectangle of land squares, [xBeg, xEnd) x [zBeg, zEnd).
struct LandSquareRect {
  int xBeg = 0, xEnd = 0, zBeg = 0, zEnd = 0;
  bool IsEmpty() const { return xBeg >= xEnd || zBeg >= zEnd; }
  bool operator==(const LandSquareRect &) const = default;
};

// The lock on a rectangle of land squares whose static-object lists stay
// loaded while it holds them. The requested rectangle is walked square by
// square from a cursor (row by row, x fastest): a square whose list is
// loaded when the cursor reaches it is locked, and once the cursor has left
// the rectangle the whole of it counts as locked. The two construction
// values bound one step: the squares visited outside the locked rectangle
// and the requests not yet satisfied.
class ObjectListRectLock {
public:
  // The priority the square lists are asked with.
  static constexpr int RequestPriority = 100;

  ObjectListRectLock(int maxVisited, int maxPending) : _maxVisited(maxVisited), _maxPending(maxPending) {}
  ~ObjectListRectLock();
  ObjectListRectLock(const ObjectListRectLock &) = delete;
  ObjectListRectLock &operator=(const ObjectListRectLock &) = delete;

  // Replaces the requested rectangle: the squares that leave it are
  // released, the locked rectangle keeps only what lies inside it, and the
  // cursor restarts at its first corner. An empty one releases everything.
  void SetRequested(const LandSquareRect &rect);
  void SetRect(const LandSquareRect &rect) { SetRequested(rect); }
  // Releases the squares the cursor has passed that lie outside the locked
  // rectangle.
  void ReleaseBehindCursor();
  // One step of the walk (see the class); true when the requested
  // rectangle is wholly locked.
  bool Step();
  // Whether the rectangle lies inside the locked rectangle, or inside the
  // requested one and wholly behind the cursor.
  bool IsReady(const LandSquareRect &rect) const;
  // (z1 - cz) x (x1 - x0) + x1 - cx while the cursor lies inside the
  // requested rectangle, else 0; 64 bits, so no rectangle overflows it.
  int64_t SquaresLeft() const;
  bool IsCursorInside() const;
  // Whether every square of the requested rectangle is loaded (always for
  // an empty rectangle or without a world).
  bool IsLoaded() const;
  const LandSquareRect &GetRect() const { return _requested; }
  const LandSquareRect &GetLocked() const { return _locked; }
  int GetCursorX() const { return _cx; }
  int GetCursorZ() const { return _cz; }
  // The squares whose list this lock holds a use of.
  bool HoldsSquare(int x, int z) const { return _held.count(Key(x, z)) != 0; }
  int HeldCount() const { return int(_held.size()); }
  int GetSteps() const { return _steps; }
  int GetMaxSquares() const { return _maxVisited; }
  int GetMaxPending() const { return _maxPending; }

private:
  static int64_t Key(int x, int z) { return (int64_t(z) << 32) | uint32_t(x); }
  void Advance();
  void Hold(int x, int z);
  void Release(int64_t key);

  LandSquareRect _requested, _locked;
  int _cx = 0, _cz = 0;
  std::unordered_set<int64_t> _held;
  // The landscape the uses are held on.
  const Landscape *_heldOn = nullptr;
  int _steps = 0;
  int _maxVisited;
  int _maxPending;
};

// Files an entity in the global landscape's square of its position unless
// that square holds it already (static entities live there from the start);
// nothing without a landscape.
void RegisterWithLandscape(Object *entity);
// Takes an entity out of the global landscape when its square holds it.
void UnregisterFromLandscape(Object *entity);

class EntityList {
public:
  EntityList();
  // The entities left are told that no list holds them.
  ~EntityList();
  EntityList(const EntityList &) = delete;
  EntityList &operator=(const EntityList &) = delete;

  int Size() const { return _items.Size(); }
  const Ref<Object> &operator[](int index) const { return _items[index]; }
  // The entity of the entry at the index, null for an object that is not
  // one: the class test is made once, when the object is listed, so that
  // the world's walks read the entity without touching the object.
  Entity *EntityAt(int index) const { return _entities[index].entity; }
  // The entries as one array, for a walk that reads them between two
  // changes of the list: valid until the list changes.
  auto StepEntries() const { return _entities.Data(); }
  // The index of the object (a walk over the list); -1 when the list does
  // not hold it.
  int Find(const Object *object) const;
  // The first entity of that identity; null when there is none.
  Object *FindByObjectId(const ObjectId &id) const;
  // Appends the object: an entity is told (OnAddedToList), records the list
  // and is filed in the landscape. An object already held logs "Entity
  // listed twice %s" and reports "Entity listed twice."; nothing changes.
  void Add(Object *object);
  // Appends the object and records the list in an entity; nothing else.
  void Insert(Object *object);
  // Takes the object at the index out (queued indices follow the shift).
  void Delete(int index);
  // Takes the object out; false when the list does not hold it.
  bool Remove(const Object *object);
  void Clear();

  // The distributed list this list is a level of; null for a plain list.
  EntitiesDistributed *GetParent() const { return _parent; }
  void SetParent(EntitiesDistributed *parent) { _parent = parent; }

  // Queues the entity's index for the world's move-out-or-delete pass.
  // Asserts that the list holds it ("myIndex >= 0") and that it is not
  // queued yet; either failure leaves the queue as it was.
  void AddToMoveOutOrDelete(Entity *entity);
  bool IsMoveOutOrDeletePending() const { return !_queued.empty(); }
  bool IsQueued(const Object *object) const;
  int QueuedCount() const { return int(_queued.size()); }
  // The world's pass over the queue: in index order, each queued entity is
  // handed to World::ProcessPendingEntity; those it took (deleted or moved
  // out) leave the list, a cancelled move-out stays in its place. The kept
  // entries keep their order. With a cursor, every entity dropped before
  // it moves it back by one.
  void ProcessMoveOutOrDelete(World &world, int *cursor = nullptr);
  // Takes every queued object out of the list, appending them to out in
  // list order; the others keep their order. The taken entities are in no
  // list afterwards.
  void TakeQueued(RefArray<Object> &out);
  // Re-sorts this list, the sublist of the level in its parent: every
  // entity whose level for the observer positions differs moves to the end
  // of the sublist of its level; the others keep their order.
  void Redistribute(int level, const Vector3P *positions, int count);

  // Keeps the entity a walk over the list is stepping alive through its
  // step: should the step take the entity out of the list, the list's
  // reference is held here until the hold ends, where a counted reference
  // of the walk's own would have been released. A walk needs no count of
  // its own then (two atomic operations on every entity it visits). Holds
  // nest: each keeps its own entity.
  class StepHold {
  public:
    StepHold(EntityList &list, Object *object) : _list(list), _object(object), _outer(list._steps) {
      list._steps = this;
    }
    // The held reference goes last, after the list forgot the hold.
    ~StepHold() {
      _list._steps = _outer;
      if (_held) ReleaseHeld();
    }
    StepHold(const StepHold &) = delete;
    StepHold &operator=(const StepHold &) = delete;

  private:
    friend class EntityList;
    void ReleaseHeld();
    EntityList &_list;
    Object *_object;
    StepHold *_outer;
    // One count of _object once the list let it go; null before.
    Object *_held = nullptr;
  };

  // Calls f(object) for each object in order.
  template <class F> void ForEach(F &&f) const {
    for (int i = 0; i < _items.Size(); ++i) f(_items[i].GetRef());
  }
  // Stops at the first call that answers true; whether one did.
  template <class F> bool ForEachUntil(F &&f) const {
    for (int i = 0; i < _items.Size(); ++i)
      if (f(_items[i].GetRef())) return true;
    return false;
  }
  // Tells each entity that it begins (ends) the frame's step, in order.
  // The base slots do nothing, so only the entities whose class gives
  // them a body of their own are called: the walk reads the list alone
  // for the others. A step that changes the list is seen as in ForEach.
  void BeginSteps() const;
  void EndSteps() const;
  // A list walk's store of the level it steps the entity at the index with
  // into the entity's level byte (Entity::SetPrec). The write is left out
  // where the entry's copy of the byte is current and equal.
  inline void StoreStepLevel(int index, uint8_t level);

private:
  friend class Entity;
  // An entity of this list changed a value the entries copy (its frame,
  // level byte, locality or list): its bit in the change filter makes the
  // walks read the entity itself until the re-sort has read it again.
  void NoteEntityChange(const Object *object) {
    const unsigned bit = QueuedFilterBit(object);
    _changedFilter[bit >> 6] |= uint64_t(1) << (bit & 63);
    _anyChanged = true;
    if (object != _sorting) ++_foreignChanges;
  }
  bool Holds(const Object *object) const { return _members.count(object) > 0; }
  void Unlist(Object *object);
  // Before the list lets the reference go: a hold on its entity takes it.
  void Release(Ref<Object> &object);
  RefArray<Object> _items;
  // What the walks read of an entry: its entity (AsEntity) and whether
  // the entity's class has its own BeginStep and EndStep.
  struct Entry {
    Entity *entity = nullptr;
    bool beginStep = false;
    bool endStep = false;
    // Whether the entity's class keeps the base locality and the base
    // precision limits (0 to 3), so the re-sort reads them itself.
    bool plainPrecision = false;
    // Whether position, scale and shape copy the entity's own: only while
    // the entity's _sortKeysOwner names this list, which every frame
    // setter clears.
    bool keysCached = false;
    // Copies of the entity's level byte and locality, and whether every
    // copy of the entry (these, position, scale and shape) equals the
    // entity's own and the entity names this list: true only for a class
    // with the base precision slots. Such an entry whose entity's bit in
    // the change filter is clear is answered without reading the entity.
    uint8_t prec = 0;
    bool local = true;
    bool mirrored = false;
    Vector3P position{0, 0, 0};
    float scale = 0;
    const LODShapeWithShadow *shape = nullptr;
  };
  // The level the re-sort gives the entry's entity: the entity's own
  // UpdatePrecisionClass, answered from the entry's copy of its position
  // and radius where the class allows.
  int SortLevel(Entry &entry, const Vector3P *positions, int count);
  int MirroredLevel(Entry &entry, const PrecisionClassLimits &limits, const Vector3P *positions, int count);
  // Copies the entity's position, scale and shape into the entry and
  // claims them for this list.
  void CopySortKeys(Entry &entry);
  // This list's number for the entities' _sortKeysOwner: unique among the
  // lists that exist, never 0.
  uint32_t _keysId;
  static Entry EntryOf(Object *object);
  void Insert(Object *object, const Entry &entry);
  // Index for index with _items.
  AutoArray<Entry> _entities;
  // The entries whose entity has its own BeginStep (EndStep): a list
  // without any is not walked.
  int _beginSteps = 0;
  int _endSteps = 0;
  void CountStepHooks();
  // The innermost hold of the walks stepping an entity of this list.
  StepHold *_steps = nullptr;
  // The members and the queued members, so that the "listed twice" and
  // "queued twice" checks and the pass stay linear in the list's size.
  std::unordered_set<const Object *> _members;
  std::unordered_set<const Object *> _queued;
  // One bit per hash of the objects queued since the queue was last
  // emptied: a pass over a long list skips the lookup of every member
  // whose bit is clear, which is most of them.
  static constexpr int QueuedFilterWords = 64;
  uint64_t _queuedFilter[QueuedFilterWords] = {};
  static unsigned QueuedFilterBit(const Object *object) {
    return unsigned((uint64_t(reinterpret_cast<uintptr_t>(object)) >> 4) * 0x9E3779B97F4A7C15ull >> 52);
  }
  static bool InQueuedFilter(const uint64_t *filter, const Object *object) {
    const unsigned bit = QueuedFilterBit(object);
    return (filter[bit >> 6] >> (bit & 63)) & 1;
  }
  void ClearQueuedFilter();
  // One bit per hash of the entities that noted a change since the last
  // re-sort that read all of them again (NoteEntityChange).
  uint64_t _changedFilter[QueuedFilterWords] = {};
  // Whether any bit of the filter is set: a list whose entities noted
  // nothing is not asked bit by bit.
  bool _anyChanged = false;
  void ClearChangedFilter() {
    if (!_anyChanged) return;
    for (uint64_t &word : _changedFilter) word = 0;
    _anyChanged = false;
  }
  // The changes noted by entities other than the one the re-sort is
  // reading: only a re-sort during which none came may clear the filter.
  uint32_t _foreignChanges = 0;
  const Object *_sorting = nullptr;
  bool Changed(const Object *object) const { return _anyChanged && InQueuedFilter(_changedFilter, object); }
  // The entry's copies of the level byte and the locality from the entity,
  // and whether the entry mirrors it.
  void MirrorEntity(Entry &entry);
  EntitiesDistributed *_parent = nullptr;
};

// Four lists of the entities of one kind, by how precisely they are
// stepped: visible near (level 0), visible far (1), invisible near (2) and
// invisible far (3). Read as one list, the four follow in level order.
class EntitiesDistributed {
public:
  static constexpr int NLevels = 4;

  EntitiesDistributed();
  EntitiesDistributed(const EntitiesDistributed &) = delete;
  EntitiesDistributed &operator=(const EntitiesDistributed &) = delete;

  EntityList &Level(int level) { return _levels[level]; }
  const EntityList &Level(int level) const { return _levels[level]; }
  EntityList &VisibleNear() { return _levels[0]; }
  EntityList &VisibleFar() { return _levels[1]; }
  EntityList &InvisibleNear() { return _levels[2]; }
  EntityList &InvisibleFar() { return _levels[3]; }

  // The entities of all four levels.
  int Size() const;
  // The entity at an index across the levels in level order.
  const Ref<Object> &operator[](int index) const;
  // The index across the levels; -1 when no level holds the object.
  int Find(const Object *object) const;
  bool IsPresent(const Object *object) const { return Find(object) >= 0; }
  bool Contains(const Object *object) const { return IsPresent(object); }
  Object *FindByObjectId(const ObjectId &id) const;
  bool IsQueued(const Object *object) const;
  int QueuedCount() const;
  bool IsMoveOutOrDeletePending() const;

  // EntityList::Add on the visible near level.
  void Add(Object *object);
  // Into the visible near level without filing it in the landscape (which
  // holds it already).
  void AddNoLandscape(Object *object);
  // EntityList::Insert into the level; another level reports "Bad
  // precision" and inserts nothing.
  void AddToLevel(int level, Object *object);
  // Takes the entity out of the level that holds it and clears its list.
  // An entity in no list reports "Deleting vehicle which is not present";
  // one in another list fails "this == vehicle->GetList()->GetParent()".
  // Either way nothing changes.
  void Remove(Entity *entity);
  // Remove, then out of the landscape.
  void Delete(Entity *entity);
  // Empties the four levels and their queues.
  void Clear();
  // Moves the entity to the level computed for the observers when that
  // differs from the current one; whether it moved.
  bool ReassignLevel(const Vector3P *positions, int count, int current, Entity *entity);

  template <class F> void ForEach(F &&f) const {
    for (const EntityList &list : _levels) list.ForEach(f);
  }
  template <class F> bool ForEachUntil(F &&f) const {
    for (const EntityList &list : _levels)
      if (list.ForEachUntil(f)) return true;
    return false;
  }
  void BeginSteps() const {
    for (const EntityList &list : _levels) list.BeginSteps();
  }
  void EndSteps() const {
    for (const EntityList &list : _levels) list.EndSteps();
  }

private:
  EntityList _levels[NLevels];
};

// Either kind of list, read by index (the distributed one in level order),
// for walks over several lists.
class EntityListView {
public:
  EntityListView(const EntityList &list) : _plain(&list) {}
  EntityListView(const EntitiesDistributed &list) : _distributed(&list) {}
  int Size() const { return _plain ? _plain->Size() : _distributed->Size(); }
  const Ref<Object> &operator[](int index) const { return _plain ? (*_plain)[index] : (*_distributed)[index]; }
  int Find(const Object *object) const { return _plain ? _plain->Find(object) : _distributed->Find(object); }

private:
  const EntityList *_plain = nullptr;
  const EntitiesDistributed *_distributed = nullptr;
};

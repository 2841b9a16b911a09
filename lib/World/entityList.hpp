#pragma once
// The world's entity lists and the lock on the land squares an entity needs
// loaded. A list holds one counted reference of each entity and tells the
// entity which list holds it; entities to be deleted or moved out are queued
// in the list's move-out-or-delete set and taken out between frames. Both
// the "listed twice" and the "queued twice" checks are hash lookups, so the
// list protocol stays linear in the number of entities.
#include <unordered_map>
#include <unordered_set>

#include "Es/Containers/refArray.hpp"
#include "Es/Types/refCount.hpp"

class Object;
class Entity;

namespace EntityListSource {
// Source position of the list's assertions.
constexpr const char *File = "Lib/world";
constexpr int QueueListedLine = 412;
constexpr int QueueTwiceLine = 413;
constexpr const char *ListedExpression = "myIndex >= 0";
constexpr const char *QueuedTwiceExpression = "_toMoveOutOrDelete.FindKey(myIndex) < 0";
constexpr const char *ListedTwiceMessage = "Entity listed twice";
} // namespace EntityListSource

// A rectangle of land squares, [xBeg, xEnd) x [zBeg, zEnd).
struct LandSquareRect {
  int xBeg = 0, xEnd = 0, zBeg = 0, zEnd = 0;
  bool IsEmpty() const { return xBeg >= xEnd || zBeg >= zEnd; }
  bool operator==(const LandSquareRect &) const = default;
};

// The lock on a rectangle of land squares whose static-object lists stay
// loaded while it holds them. The world answers whether their loading has
// finished.
class ObjectListRectLock {
public:
  // The number of squares the lock keeps at most and the priority it asks
  // with.
  ObjectListRectLock(int maxSquares, int priority) : _maxSquares(maxSquares), _priority(priority) {}
  // Replaces the locked rectangle; an empty one releases everything.
  void SetRect(const LandSquareRect &rect) { _rect = rect; }
  // Whether every square of the rectangle is loaded (always for an empty
  // rectangle or without a world).
  bool IsLoaded() const;
  const LandSquareRect &GetRect() const { return _rect; }
  int GetMaxSquares() const { return _maxSquares; }
  int GetPriority() const { return _priority; }

private:
  LandSquareRect _rect;
  int _maxSquares;
  int _priority;
};

// Files an entity in the global landscape's square of its position unless
// that square holds it already (static entities live there from the start);
// nothing without a landscape.
void RegisterWithLandscape(Object *entity);
// Takes an entity out of the global landscape when its square holds it.
void UnregisterFromLandscape(Object *entity);

class EntityList {
public:
  EntityList() = default;
  // The entities left are told that no list holds them.
  ~EntityList();
  EntityList(const EntityList &) = delete;
  EntityList &operator=(const EntityList &) = delete;

  int Size() const { return _items.Size(); }
  const Ref<Object> &operator[](int index) const { return _items[index]; }
  // The index of the object; -1 when the list does not hold it.
  int Find(const Object *object) const;
  // Appends the object; an entity records the list and is registered with
  // the landscape. An object already held reports "Entity listed twice" and
  // is not added again.
  void Add(Object *object);
  // Takes the object at the index out (queued indices follow the shift).
  void Delete(int index);
  // Takes the object out; false when the list does not hold it.
  bool Remove(const Object *object);
  void Clear();

  // Queues the entity's index for the world's move-out-or-delete pass.
  // Asserts that the list holds it ("myIndex >= 0") and that it is not
  // queued yet; either failure leaves the queue as it was.
  void AddToMoveOutOrDelete(Entity *entity);
  bool IsQueued(const Object *object) const;
  int QueuedCount() const { return int(_toMoveOutOrDelete.size()); }
  // Takes every queued object out of the list, appending them to out in
  // list order; the others keep their order. The taken entities are in no
  // list afterwards.
  void TakeQueued(RefArray<Object> &out);

private:
  void Unlist(Object *object);
  RefArray<Object> _items;
  std::unordered_map<const Object *, int> _index;
  std::unordered_set<int> _toMoveOutOrDelete;
};

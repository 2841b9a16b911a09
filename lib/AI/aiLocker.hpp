#pragma once
// What one entity's AI holds reserved: the lock cells it stands on or is
// about to, with the value it added to each, and the building exits it
// occupies, with its own count for each. Unlocking takes back exactly that
// and lists it, so the operative map can clear what was lifted.
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/lockCache.hpp"
#include "lib/Objects/object.hpp"

// A lock cell of the map (32 per land square) and the locks one entity
// counted in it.
struct AILockerCell {
  int x = 0, z = 0;
  int value = 0;
  bool flagged = false;
};

// A building exit and how often one entity occupies it.
struct AILockerExit {
  SoftLink<Object> building;
  int exit = -1;
  int count = 0;
};

// The scratch record of what an unlock lifted.
struct AILockLists {
  AutoArray<AILockerCell> cells;
  AutoArray<AILockerExit> exits;
  void Clear() {
    cells.Clear();
    exits.Clear();
  }
};

// Counted: the path planner's jobs hold it while they read it.
class AILocker : public RefCount {
public:
  // A locker over the cache (null: cells are not locked, exits still
  // counted).
  explicit AILocker(ILockCache *cache = nullptr) : _cache(cache) {}
  // Takes back what is still locked.
  ~AILocker();
  AILocker(const AILocker &) = delete;
  AILocker &operator=(const AILocker &) = delete;

  // Locks every cell of the map rectangle from (x0, z0) to (x1, z1), both
  // included, once; cells outside the map are skipped.
  void LockArea(int x0, int z0, int x1, int z1, bool flagged);
  // Takes back every cell lock; the lifted cells are appended to lifted.
  void UnlockArea(AILockLists &lifted);
  // The locks this entity counts in the map cell.
  int GetCellLock(int x, int z) const;
  // What this entity's locks add to the lock byte of the map cell: its
  // plain locks in the high nibble, its flagged ones in the low nibble,
  // each stopping at 15 as the lock field's counters do.
  int GetCellLockByte(int x, int z) const;

  // One more occupation of the building's exit.
  void LockExit(Object *building, int exit);
  // Takes back all occupations of every exit; the lifted exits are
  // appended to lifted.
  void UnlockExits(AILockLists &lifted);
  // This entity's occupation count of the exit.
  int GetExitCount(const Object *building, int exit) const;

  bool IsLocked() const { return _cells.Size() > 0 || _exits.Size() > 0; }

  // ---- the entity's standing place (the ground lock of its step) ----
  // The place around the position the path planner keeps free of other
  // units while the entity stands: the radius, whether the entity is its
  // commanding unit's own vehicle, and the model's size value. Recorded
  // until the planner reads places; the step places, moves and releases it
  // on the main thread.
  void Place(const Vector3P &position, float radius, bool ownVehicle, float size) {
    _placed = true;
    _placePosition = position;
    _placeRadius = radius;
    _placeOwnVehicle = ownVehicle;
    _placeSize = size;
    ++_placements;
  }
  void MovePlace(const Vector3P &position) {
    _placePosition = position;
    ++_placeMoves;
  }
  void ReleasePlace() { _placed = false; }
  bool IsPlaced() const { return _placed; }
  const Vector3P &GetPlacePosition() const { return _placePosition; }
  float GetPlaceRadius() const { return _placeRadius; }
  bool IsPlaceOwnVehicle() const { return _placeOwnVehicle; }
  float GetPlaceSize() const { return _placeSize; }
  int GetPlacements() const { return _placements; }
  int GetPlaceMoves() const { return _placeMoves; }

private:
  ILockCache *_cache;
  AutoArray<AILockerCell> _cells;
  AutoArray<Ref<LockField>> _fields; // keeps the fields of the locked cells alive
  AutoArray<AILockerExit> _exits;

  bool _placed = false;
  Vector3P _placePosition{0, 0, 0};
  float _placeRadius = 0;
  bool _placeOwnVehicle = false;
  float _placeSize = 0;
  int _placements = 0, _placeMoves = 0;
};

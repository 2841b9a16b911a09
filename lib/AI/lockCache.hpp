#pragma once
// The lock cache: the small ground cells that AI units reserve while they
// stand or plan to stand there, so that other units' path planning avoids
// them. Every land square is divided into 32 x 32 lock cells; a square with
// at least one lock owns a LockField with one byte per cell, stored sparsely
// in a quad-tree grid over the land squares.
//
// The grid holds plain pointers: a field lives only through the references
// its users hold, and takes itself out of the cache that made it when the
// last one goes. A cache destroyed first (the landscape replaced its AI
// caches, or is gone) detaches its fields, which then remove nothing.
#include <cstdint>

#include "Es/Containers/quadtreeCont.hpp"
#include "Es/Types/refCount.hpp"

class ILockCache;
class Landscape;

// The assertion of a landscape that clears its caches while lock fields
// are still held (the source line is not known).
namespace LockCacheSource {
constexpr const char *ClearFile = "lib/landscape";
constexpr int ClearLine = 0;
constexpr const char *ClearExpression = "_lockCache->IsEmpty()";
} // namespace LockCacheSource

// The lock cells of one land square. Each byte holds two 4-bit counters:
// the low nibble counts the locks made with the flag set, the high nibble
// the plain ones; both stop at 15.
class LockField : public RefCount {
public:
  static constexpr int CellsPerSide = 32;
  static constexpr int CellShift = 5;
  static constexpr int CellMask = CellsPerSide - 1;

  // The field of land square (x, z), every cell unlocked; it removes
  // itself from cache when released (no cache: from nothing).
  LockField(int x, int z, ILockCache *cache);
  ~LockField() override;
  LockField(const LockField &) = delete;
  LockField &operator=(const LockField &) = delete;

  // The cell's byte (any lock); flagged asks for the plain locks only (the
  // high nibble, not shifted).
  int Get(int cx, int cz, bool flagged) const;
  // Counts one lock (lock true) or unlock of the cell in the nibble of its
  // kind; a counter never wraps.
  void Lock(int cx, int cz, bool flagged, bool lock);

  int X() const { return _x; }
  int Z() const { return _z; }
  // The cache that made the field is going away: the field forgets it.
  void DetachCache() { _cache = nullptr; }
  // Whether the field still belongs to the cache that made it.
  bool HasCache() const { return _cache != nullptr; }

private:
  uint8_t _cells[CellsPerSide * CellsPerSide] = {}; // row after row
  int16_t _x, _z;
  ILockCache *_cache; // not counted; cleared by the cache's destruction
};

// The lock cells of the whole map.
class ILockCache {
public:
  ILockCache() = default;
  ILockCache(const ILockCache &) = delete;
  ILockCache &operator=(const ILockCache &) = delete;
  virtual ~ILockCache() = default;

  // The lock value of cell (cx, cz) of the map (32 cells per land square);
  // 0 when not locked or outside the map.
  virtual int IsLocked(int cx, int cz, bool flagged) const = 0;
  // The field of land square (x, z); made when absent and create is true;
  // null outside the map or when absent.
  virtual Ref<LockField> GetField(int x, int z, bool create) = 0;
  // No field is held.
  virtual bool IsEmpty() const = 0;
  // Takes the field of square (x, z) out of the grid.
  virtual void RemoveField(int x, int z) = 0;
};

class LockCache : public ILockCache {
public:
  // A cache over landRange x landRange land squares (a power of two).
  explicit LockCache(int landRange);
  // Detaches the fields still alive; they are not destroyed.
  ~LockCache() override;

  int IsLocked(int cx, int cz, bool flagged) const override;
  Ref<LockField> GetField(int x, int z, bool create) override;
  bool IsEmpty() const override { return _count == 0; }
  void RemoveField(int x, int z) override;

  int FieldCount() const { return _count; }

private:
  int _landRange;
  int _landRangeMask;
  QuadTreeCont<LockField *> _fields; // not counted
  int _count = 0;
};

// A lock cache for the landscape's current land range.
ILockCache *CreateLockCache(const Landscape &landscape);

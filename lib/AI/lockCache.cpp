/*
 * Lock counts sit in per-square fields that the cache finds through a grid of plain pointers.
 * GetField hands out counted references, and releasing the last one runs the field's destructor,
 * which calls RemoveField to clear the grid slot. If the cache dies first, its destructor detaches
 * the survivors so that this call back never reaches a deleted cache.
 */
#include "lib/AI/lockCache.hpp"

#include "lib/Landscape/landscape.hpp"

// ---- field ----

LockField::LockField(int x, int z, ILockCache *cache)
    : _x(static_cast<int16_t>(x)), _z(static_cast<int16_t>(z)), _cache(cache) {}

LockField::~LockField() {
  if (_cache) _cache->RemoveField(_x, _z);
}

int LockField::Get(int cx, int cz, bool flagged) const {
  const uint8_t cell = _cells[cz * CellsPerSide + cx];
  // A cell of 0x23 gives 0x20 when flagged, so only zero or non-zero is comparable between the two
  // forms.
  return flagged ? cell & 0xF0 : cell;
}

void LockField::Lock(int cx, int cz, bool flagged, bool lock) {
  uint8_t &cell = _cells[cz * CellsPerSide + cx];
  if (flagged) {
    if (lock) {
      // The limit stops a carry into the plain counter: 0x2F stays 0x2F instead of becoming 0x30.
      if ((cell & 0x0F) < 0x0F) ++cell;
    } else if (cell & 0x0F) {
      --cell;
    }
  } else {
    if (lock) {
      // Below 0xF0 the high nibble is at most 14, so 0xEF becomes 0xFF and the byte cannot wrap.
      if (cell < 0xF0) cell += 0x10;
    } else if (cell & 0xF0) {
      cell -= 0x10;
    }
  }
}

// ---- cache ----

LockCache::LockCache(int landRange)
    : _landRange(landRange), _landRangeMask(landRange - 1), _fields(landRange, landRange, nullptr) {}

LockCache::~LockCache() {
  if (_count == 0) return;
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x)
      if (LockField *field = _fields(x, z)) field->DetachCache();
}

int LockCache::IsLocked(int cx, int cz, bool flagged) const {
  const int cells = _landRange * LockField::CellsPerSide;
  if (cx < 0 || cx >= cells || cz < 0 || cz >= cells) return 0;
  // The high bits select the square and the low five the cell within it: cell 70 is cell 6 of
  // square 2.
  const LockField *field = _fields(cx >> LockField::CellShift, cz >> LockField::CellShift);
  if (!field) return 0;
  return field->Get(cx & LockField::CellMask, cz & LockField::CellMask, flagged);
}

Ref<LockField> LockCache::GetField(int x, int z, bool create) {
  // One test rejects both ends, since a negative or too large coordinate has bits outside the
  // mask; this relies on the range being a power of two.
  if ((x | z) & ~_landRangeMask) return Ref<LockField>();
  if (LockField *field = _fields(x, z)) return Ref<LockField>(field);
  if (!create) return Ref<LockField>();
  LockField *field = new LockField(x, z, this);
  ++_count;
  _fields.Set(x, z, field);
  // This is the only counted reference to a new field, so a caller that drops it at once also
  // removes the field from the grid.
  return Ref<LockField>(field);
}

void LockCache::RemoveField(int x, int z) {
  _fields.Set(x, z, nullptr);
  // The count drops without looking at the slot, so there must be exactly one call for each field
  // made.
  --_count;
}

ILockCache *CreateLockCache(const Landscape &landscape) { return new LockCache(landscape.GetLandRange()); }

// ---- the landscape's cache ----

void Landscape::CreateLockCache() {
  // Fields still held from the old cache stay usable by their holders, but the new cache does not
  // find them.
  delete _lockCache;
  _lockCache = ::CreateLockCache(*this);
}

void Landscape::DestroyLockCache() {
  delete _lockCache;
  _lockCache = nullptr;
}

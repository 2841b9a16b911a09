/*
 * Keeps a per-entity tally beside the shared lock fields: each lock made through LockArea is also
 * counted in _cells, so UnlockArea can undo exactly that number. _cells and _fields run in
 * parallel, one index naming a cell and its field. Exits are counted only here, and the queries
 * read the tallies, not the fields.
 */
#include "lib/AI/aiLocker.hpp"

#include <algorithm>

// The lifted lists are dropped here, so a caller that needs them must unlock before destruction.
AILocker::~AILocker() {
  AILockLists lifted;
  UnlockArea(lifted);
  UnlockExits(lifted);
}

void AILocker::LockArea(int x0, int z0, int x1, int z1, bool flagged) {
  if (!_cache) return;
  for (int z = z0; z <= z1; ++z) {
    for (int x = x0; x <= x1; ++x) {
      if (x < 0 || z < 0) continue;
      // The high bits of a coordinate choose the field, the masked low bits the cell inside it.
      Ref<LockField> field = _cache->GetField(x >> LockField::CellShift, z >> LockField::CellShift, true);
      if (!field) continue;
      field->Lock(x & LockField::CellMask, z & LockField::CellMask, flagged, true);
      bool counted = false;
      for (int i = 0; i < _cells.Size() && !counted; ++i) {
        AILockerCell &cell = _cells[i];
        // The flag is part of the key, so one cell can have a plain and a flagged entry.
        if (cell.x == x && cell.z == z && cell.flagged == flagged) {
          ++cell.value;
          counted = true;
        }
      }
      if (!counted) {
        AILockerCell cell;
        cell.x = x;
        cell.z = z;
        cell.value = 1;
        cell.flagged = flagged;
        _cells.Add(cell);
        _fields.Add(field);
      }
    }
  }
}

void AILocker::UnlockArea(AILockLists &lifted) {
  for (int i = 0; i < _cells.Size(); ++i) {
    const AILockerCell &cell = _cells[i];
    LockField *field = _fields[i].GetRef();
    // Locks are counted, so a cell locked three times needs three releases.
    for (int n = 0; n < cell.value; ++n)
      field->Lock(cell.x & LockField::CellMask, cell.z & LockField::CellMask, cell.flagged, false);
    lifted.cells.Add(cell);
  }
  _cells.Clear();
  _fields.Clear();
}

int AILocker::GetCellLock(int x, int z) const {
  int value = 0;
  for (int i = 0; i < _cells.Size(); ++i)
    if (_cells[i].x == x && _cells[i].z == z) value += _cells[i].value;
  return value;
}

int AILocker::GetCellLockByte(int x, int z) const {
  int plain = 0, flagged = 0;
  for (int i = 0; i < _cells.Size(); ++i)
    if (_cells[i].x == x && _cells[i].z == z) (_cells[i].flagged ? flagged : plain) += _cells[i].value;
  // With 17 plain and 2 flagged locks this gives 15 << 4 | 2 = 242.
  return std::min(plain, 15) << 4 | std::min(flagged, 15);
}

void AILocker::LockExit(Object *building, int exit) {
  if (!building || exit < 0) return;
  for (int i = 0; i < _exits.Size(); ++i) {
    if (_exits[i].building.GetLink() == building && _exits[i].exit == exit) {
      ++_exits[i].count;
      return;
    }
  }
  AILockerExit entry;
  entry.building = SoftLink<Object>(building);
  entry.exit = exit;
  entry.count = 1;
  _exits.Add(entry);
}

void AILocker::UnlockExits(AILockLists &lifted) {
  for (int i = 0; i < _exits.Size(); ++i) lifted.exits.Add(_exits[i]);
  _exits.Clear();
}

int AILocker::GetExitCount(const Object *building, int exit) const {
  for (int i = 0; i < _exits.Size(); ++i)
    if (_exits[i].building.GetLink() == building && _exits[i].exit == exit) return _exits[i].count;
  return 0;
}

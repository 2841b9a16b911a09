/*
 * Keeps a hash table of loaded fields and two append-only lists of houses and roads for an
 * operative map search. Search keys carry list indices, so an index stays good until Clear empties
 * the lists. SetUnit has to come before the roads are filled, because their points are computed
 * for that unit as they are listed. Both houses must be listed before ConnectHouses links them.
 * CellOfKey, KeyPosition and PlacePosition turn keys and route places back into cells and world
 * positions.
 */
#include "lib/Paths/operMapLists.hpp"

#include "El/Math/scalarHelpers.hpp"
#include "Es/Containers/hashMap.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiLocker.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/roadNet.hpp"

namespace {
// Squares whose indices fit the 16 bits of each half of a table key.
bool OperListsKeyable(int x, int z) { return x >= 0 && x <= 0xFFFF && z >= 0 && z <= 0xFFFF; }
// Puts x in the low half and z in the high half, so square (3, 2) becomes 3 + 2 * 65536 = 131075.
// IterateFields splits the key again to report the square.
uint32_t OperListsKey(int x, int z) { return uint32_t(x) | uint32_t(z) << 16; }
void OperListsWrongKind() {
  FailedCheck(OperNodesSource::File, OperNodesSource::FieldTypeLine, OperNodesSource::FieldTypeMessage);
}
// Cell numbers stay inside the range the float rounding converts exactly.
constexpr float OperListsCellLimit = 2097152.0f;
} // namespace

OperMapLists::~OperMapLists() {
  Clear();
  delete[] _table;
}

void OperMapLists::Clear() {
  ClearFields();
  _houses.Clear();
  _roads.Clear();
}

int OperMapLists::CellOf(float coordinate) const {
  // Subtracting half a cell makes rounding to nearest pick the cell that contains the point: 7.9
  // cells from the origin gives 7.4 and so cell 7. A point exactly on a border is a tie; 7.0 gives
  // 6.5, which goes to the even 6.
  float v = coordinate * OperFieldCells * _landscape->GetInvLandGrid() - 0.5f;
  // The negated comparison is also true for a NaN, which therefore becomes the lower limit instead
  // of reaching the integer conversion.
  if (!(v > -OperListsCellLimit)) v = -OperListsCellLimit;
  if (!(v < OperListsCellLimit)) v = OperListsCellLimit;
  return RoundToInt(v);
}

// ---- loaded fields ----

int OperMapLists::Probe(uint32_t key) const {
  int slot = int(key % uint32_t(_tableSize));
  // The loop ends at the key or at the first unused slot, so the table needs a size above zero and
  // at least one free slot.
  while (_table[slot]._used && _table[slot]._key != key)
    if (++slot == _tableSize) slot = 0;
  return slot;
}

// Entries move to a new array here, so pointers handed out by FindField and AddField are dead
// afterwards. The caller must keep n at or above the number of entries held.
void OperMapLists::Rehash(int n) {
  const int size = int(NextHashTableSize(uint32_t(float(n) / LoadFactor + 1.0f)));
  Slot *old = _table;
  const int oldSize = _tableSize;
  _table = new Slot[size];
  _tableSize = size;
  for (int i = 0; i < oldSize; ++i) {
    if (!old[i]._used) continue;
    Slot &slot = _table[Probe(old[i]._key)];
    slot._key = old[i]._key;
    slot._used = true;
    slot._entry = old[i]._entry;
  }
  delete[] old;
}

OperFieldEntry *OperMapLists::FindField(int x, int z) const {
  if (_tableSize == 0 || !OperListsKeyable(x, z)) return nullptr;
  const uint32_t key = OperListsKey(x, z);
  // Cell after cell of one square: the slot found last is asked again.
  if (_lastSlot < _tableSize && _table[_lastSlot]._used && _table[_lastSlot]._key == key)
    return &_table[_lastSlot]._entry;
  const int found = Probe(key);
  Slot &slot = _table[found];
  if (!slot._used) return nullptr;
  // The remembered slot can go stale when the table is rebuilt or emptied; the tests on size, use
  // and key above catch that, so nothing needs to reset it.
  _lastSlot = found;
  return &slot._entry;
}

OperFieldEntry *OperMapLists::AddField(int x, int z) {
  if (!OperListsKeyable(x, z)) return nullptr;
  if (OperFieldEntry *entry = FindField(x, z)) return entry;
  if (_tableSize == 0) Rehash(2);
  // The table grows before it is half full, as the node store does.
  if (_fieldCount + 1 >= int(LoadFactor * float(_tableSize)) + 1) Rehash(_fieldCount + 1);
  // Probing waits until the table has its final size, because growth changes the slot of a key.
  // With 11 slots the limit above is int(5.5) + 1 = 6, so adding the sixth entry first rebuilds
  // the table.
  const uint32_t key = OperListsKey(x, z);
  Slot &slot = _table[Probe(key)];
  slot._key = key;
  slot._used = true;
  slot._entry = OperFieldEntry();
  ++_fieldCount;
  return &slot._entry;
}

OperFieldEntry *OperMapLists::FieldOfCell(int x, int z, const OperCoverPoint *&covers, int &count) const {
  covers = nullptr;
  count = 0;
  if (x < 0 || z < 0) return nullptr;
  // The shift finds the square and the mask the cell within it: cell (70, 5) lies in square (2, 0)
  // at (6, 5).
  OperFieldEntry *entry = FindField(x >> 5, z >> 5);
  if (entry && entry->_field) covers = entry->_field->GetCellCoverPoints(x & 31, z & 31, count);
  return entry;
}

void OperMapLists::ClearFields() {
  for (int i = 0; i < _tableSize; ++i) {
    _table[i]._entry = OperFieldEntry();
    _table[i]._used = false;
    _table[i]._key = 0;
  }
  _fieldCount = 0;
}

void OperMapLists::ReserveFields(int expected) {
  if (_fieldCount > 0 || expected < 1) return;
  Rehash(expected);
}

OperFieldEntry *OperMapLists::IterateFields(int &cursor, int *x, int *z) const {
  // The cursor is the next slot to examine. Adding a field during a walk may rebuild the table and
  // make the cursor meaningless.
  for (int i = cursor < 0 ? _tableSize : cursor; i < _tableSize; ++i) {
    if (!_table[i]._used) continue;
    cursor = i + 1;
    if (x) *x = int(_table[i]._key & 0xFFFF);
    if (z) *z = int(_table[i]._key >> 16);
    return &_table[i]._entry;
  }
  cursor = -1;
  return nullptr;
}

// ---- houses ----

Object *OperMapLists::HouseObject(int house) const {
  if (house < 0 || house >= _houses.Size()) return nullptr;
  const SoftLink<Object> &link = _houses[house]._house;
  if (link.GetLockCount() <= 0) FailedCheck(OperListsSource::File, OperListsSource::LockedLine, OperListsSource::LockedExpression);
  return link.GetLink();
}

int OperMapLists::AddHouse(const SoftLink<Object> &house, const AutoArray<OperHousePoint> &points) {
  if (house.GetLockCount() <= 0) FailedCheck(OperListsSource::File, OperListsSource::LockedLine, OperListsSource::LockedExpression);
  const Object *building = house.GetLink();
  for (int i = 0; i < _houses.Size(); ++i)
    if (HouseObject(i) == building) return -1;
  const int index = _houses.Add(OperHouse());
  _houses[index]._house = house;
  _houses[index]._points = points;
  return index;
}

int OperMapLists::FindHouse(const Object *building) const {
  for (int i = 0; i < _houses.Size(); ++i)
    if (HouseObject(i) == building) return i;
  FailedCheck(OperListsSource::File, OperListsSource::HouseNotListedLine, OperListsSource::HouseNotListedMessage);
  return -1;
}

IPaths *OperMapLists::HousePaths(int house) const {
  Object *building = HouseObject(house);
  return building ? building->GetIPaths() : nullptr;
}

void OperMapLists::ConnectHouses(int a, int b) {
  Object *first = HouseObject(a), *second = HouseObject(b);
  if (!first || !second) return;
  const float r = OperCellSize(*_landscape);
  const float d2 = first->GetPosition().Distance2(second->GetPosition());
  // The sphere test spares distant buildings the pairwise loop. With 1 m cells and radii 10 and 8
  // the reach is 19; centres 20 m apart give 361 < 400 and no links.
  const float reach = first->GetRadius() + second->GetRadius() + r;
  if (reach * reach < d2) return;
  IPaths *pathsA = first->GetIPaths(), *pathsB = second->GetIPaths();
  if (!pathsA || !pathsB) return;
  const int countA = pathsA->GetPointCount(), countB = pathsB->GetPointCount();
  for (int i = 0; i < countA; ++i) {
    const Vector3P pointA = pathsA->GetPosition(i);
    for (int j = 0; j < countB; ++j) {
      if (pointA.Distance2(pathsB->GetPosition(j)) > r * r) continue;
      // Each link is stored in both houses with its ends swapped, so it can be followed from
      // either side. Earlier links are not looked for, so connect a pair once.
      _houses[a]._links.Add(OperHouseLink{i, b, j});
      _houses[b]._links.Add(OperHouseLink{j, a, i});
    }
  }
}

bool OperMapLists::ExitBlocked(int house, int point) const {
  Object *building = HouseObject(house);
  if (!building) return true;
  const IPaths *paths = building->GetIPaths();
  if (!paths) return false;
  int exit = -1;
  for (int e = 0; e < paths->GetExitCount() && exit < 0; ++e)
    if (paths->GetExitPoint(e) == point) exit = e;
  if (exit < 0) return false;
  // The occupation may include the unit itself. A count of 1 is therefore compared with the unit's
  // own: 1 against 1 leaves the exit open, 1 against 0 blocks it, and a count above 1 blocks
  // without asking.
  const int count = paths->GetExitOccupation(exit);
  if (count == 0) return false;
  if (!_unit._locker || count > 1) return true;
  return count != _unit._locker->GetExitCount(building, exit);
}

// ---- roads ----

int OperMapLists::FindRoad(const RoadLink *road) const {
  for (int i = 0; i < _roads.Size(); ++i)
    if (_roads[i]._road == road) return i;
  return -1;
}

int OperMapLists::AddRoad(RoadLink *road, bool bridge, const Vector3P *points, int n) {
  if (FindRoad(road) >= 0) return -1;
  const int index = _roads.Add(OperRoad());
  OperRoad &entry = _roads[index];
  entry._road = road;
  entry._bridge = bridge ? 1 : 0;
  // The lift and the cells are fixed here for the current unit; a later SetUnit does not change
  // roads already listed.
  const float lift = _unit._soldier ? 0.0f : _unit._heightOffset;
  for (int i = 0; i < n; ++i) {
    OperRoadPoint point;
    point._x = points[i].X();
    point._y = points[i].Y() + lift;
    point._z = points[i].Z();
    point._cellX = CellOf(point._x);
    point._cellZ = CellOf(point._z);
    entry._points.Add(point);
  }
  return index;
}

void OperMapLists::FillRoads(int x, int z) {
  const RoadNet *net = _landscape->GetRoadNet();
  if (!net) return;
  AutoArray<Vector3P, MemAllocLocal<Vector3P, 16>> points;
  for (int sz = z - 1; sz <= z + 1; ++sz) {
    for (int sx = x - 1; sx <= x + 1; ++sx) {
      if (!OperSquareInsideMap(*_landscape, sx, sz)) continue;
      const ::RoadList *list = net->GetList(sx, sz);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        RoadLink *road = (*list)[i];
        // An element already listed from another square or an earlier call is skipped here, which
        // saves computing its points before AddRoad would refuse it.
        if (!road || FindRoad(road) >= 0) continue;
        points.Resize(0);
        const int n = road->GetPathPointCount(_unit._soldier);
        for (int p = 0; p < n; ++p) points.Add(road->GetPathPoint(p, _unit._soldier, _unit._width));
        AddRoad(road, road->IsBridge(), points.Data(), points.Size());
      }
    }
  }
}

const OperRoadPoint *OperMapLists::RoadPoint(int road, int point) const {
  if (road < 0 || road >= _roads.Size()) return nullptr;
  const OperRoad &entry = _roads[road];
  if (point < 0 || point >= entry._points.Size()) return nullptr;
  return &entry._points[point];
}

// ---- places ----

bool OperMapLists::CellOfKey(const ASOField &key, int &x, int &z) const {
  switch (key._kind) {
  case NTGrid:
    x = key._first;
    z = key._second;
    return true;
  case NTHouse: {
    const IPaths *paths = HousePaths(key._first);
    // A house without paths fails quietly, while an unknown road point goes on to the check at the
    // end.
    if (!paths) {
      x = z = 0;
      return false;
    }
    const Vector3P position = paths->GetPosition(key._second);
    x = CellOf(position.X());
    z = CellOf(position.Z());
    return true;
  }
  case NTRoad:
  case NTBridge:
    if (const OperRoadPoint *point = RoadPoint(key._first, key._second)) {
      x = point->_cellX;
      z = point->_cellZ;
      return true;
    }
    break;
  default:
    break;
  }
  OperListsWrongKind();
  x = z = -1;
  return false;
}

Vector3P OperMapLists::KeyPosition(const ASOField &key) const {
  switch (key._kind) {
  case NTGrid: {
    const float cell = OperCellSize(*_landscape);
    const float wx = (float(key._first) + 0.5f) * cell, wz = (float(key._second) + 0.5f) * cell;
    return Vector3P(wx, _landscape->SurfaceY(wx, wz) + KeyLift, wz);
  }
  case NTHouse:
    if (const IPaths *paths = HousePaths(key._first)) return paths->GetPosition(key._second);
    FailedCheck(OperListsSource::File, OperListsSource::HouseNotFoundLine, OperListsSource::HouseNotFoundMessage);
    return Vector3P(0, 0, 0);
  case NTRoad:
  case NTBridge:
    if (const OperRoadPoint *point = RoadPoint(key._first, key._second))
      return Vector3P(point->_x, point->_y + KeyLift, point->_z);
    break;
  default:
    break;
  }
  OperListsWrongKind();
  return Vector3P(0, 0, 0);
}

Vector3P OperMapLists::PlacePosition(const OperPlace &place, float offset) const {
  // A house wins over a road, and a road over the cell. Road points are asked from the road itself
  // rather than from the list, so they carry no stored lift and offset is the whole height added.
  if (place._house) {
    const IPaths *paths = place._house->GetIPaths();
    if (!paths) {
      FailedCheck(OperListsSource::File, OperListsSource::WrongBuildingLine, OperListsSource::WrongBuildingMessage);
      return Vector3P(0, 0, 0);
    }
    const Vector3P point = paths->GetPosition(place._housePoint);
    return Vector3P(point.X(), point.Y() + offset, point.Z());
  }
  if (place._road) {
    const Vector3P point = place._road->GetPathPoint(place._roadPoint, _unit._soldier, _unit._width);
    return Vector3P(point.X(), point.Y() + offset, point.Z());
  }
  const float cell = OperCellSize(*_landscape);
  const float wx = (float(place._x) + 0.5f) * cell, wz = (float(place._z) + 0.5f) * cell;
  return Vector3P(wx, _landscape->SurfaceYAboveWater(wx, wz) + offset, wz);
}

bool OperMapLists::CellReserved(int x, int z, const LockField *locks, bool highOnly) const {
  if (!locks) return false;
  const int value = locks->Get(x & LockField::CellMask, z & LockField::CellMask, highOnly);
  if (value == 0) return false;
  // Only when both nibbles are at most 1 is the lock compared with the unit's own, so 0x20 or 0x02
  // counts as reserved at once. A value of 0x11 against an own 0x11 is free, but against an own
  // 0x01 it is reserved.
  if (_unit._locker && (value & 0xF0) < 0x20 && (value & 0x0F) < 2) {
    int own = _unit._locker->GetCellLockByte(x, z);
    if (highOnly) own &= 0xF0;
    return value != own;
  }
  return true;
}

#pragma once
// The lists an operative map keeps while it searches: the table of the
// fields it loaded, keyed by land square; the houses whose path points the
// searches may enter, with the links between the points of nearby houses;
// and the roads whose path points they may follow. Search keys name a house
// point as (house index, point index) and a road point as (road index,
// point index) into these lists; the lists answer the cell and the world
// position of every key.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/lockCache.hpp"
#include "lib/Paths/operMap.hpp"
#include "lib/Paths/operMapNodes.hpp"
#include "lib/Paths/suppressMap.hpp"

class AILocker;
class IPaths;
class Landscape;
class RoadLink;

// Source positions and texts of the lists' check lines (the lines are not
// known; these are the file's own).
namespace OperListsSource {
constexpr const char *File = "lib/AI/operMap";
constexpr int HouseNotListedLine = 0;
constexpr const char *HouseNotListedMessage = "House not found in the list";
constexpr int HouseNotFoundLine = 0;
constexpr const char *HouseNotFoundMessage = "House not found";
constexpr int WrongBuildingLine = 0;
constexpr const char *WrongBuildingMessage = "Wrong building";
constexpr int LockedLine = 0;
constexpr const char *LockedExpression = "_locked>0";
} // namespace OperListsSource

// One loaded field: the operative field of the square, its suppression and
// lock fields, and the unit's cost figures there (the first 1e20 or more
// when the square cannot be crossed).
struct OperFieldEntry {
  Ref<OperField> _field;
  Ref<SuppressField> _suppression;
  Ref<LockField> _locks;
  float _costEstimate = 0;
  float _costSecond = 0;
  float _costThird = 0;
};

// A path point of a listed road: the world position (lifted by the unit's
// height offset) and its global cell.
struct OperRoadPoint {
  float _x = 0, _y = 0, _z = 0;
  int32_t _cellX = 0, _cellZ = 0;
  Vector3P Position() const { return Vector3P(_x, _y, _z); }
};

// A listed road element, whether it is a bridge (its points are bridge
// points), and its path points for the unit's kind of movement.
struct OperRoad {
  RoadLink *_road = nullptr;
  int32_t _bridge = 0;
  AutoArray<OperRoadPoint, MemAllocLocal<OperRoadPoint, 2>> _points;
};

// The unit the lists serve: its own locker (null: none), whether it walks,
// its height offset above the ground (0 for a soldier) and its width on a
// road.
struct OperListsUnit {
  const AILocker *_locker = nullptr;
  bool _soldier = false;
  float _heightOffset = 0;
  float _width = 0;
};

// A place a route passes: a house point, a road point, or else a cell.
struct OperPlace {
  Object *_house = nullptr;
  int _housePoint = -1;
  RoadLink *_road = nullptr;
  int _roadPoint = -1;
  int _x = 0, _z = 0;
};

class OperMapLists : public IASOKeyCells {
public:
  // The lists and their inline capacities.
  static constexpr int InlineHouses = 256, InlineRoads = 256;
  static constexpr float LoadFactor = 0.5f;
  // Lift of road points and cells in the position of a key.
  static constexpr float KeyLift = 0.3f;
  using HouseList = AutoArray<OperHouse, MemAllocLocal<OperHouse, InlineHouses>>;
  using RoadList = AutoArray<OperRoad, MemAllocLocal<OperRoad, InlineRoads>>;

  explicit OperMapLists(const Landscape *landscape) : _landscape(landscape) {}
  ~OperMapLists() override;
  OperMapLists(const OperMapLists &) = delete;
  OperMapLists &operator=(const OperMapLists &) = delete;

  void SetUnit(const OperListsUnit &unit) { _unit = unit; }
  const OperListsUnit &Unit() const { return _unit; }
  // Empties all three lists, releasing the fields and the house links.
  void Clear();

  // ---- loaded fields ----
  // The entry of land square (x, z); none for squares outside 0..65535,
  // whose key would be another square's.
  OperFieldEntry *FindField(int x, int z) const;
  // The entry of the square, made empty when missing; null outside
  // 0..65535.
  OperFieldEntry *AddField(int x, int z);
  // The entry of the square of global cell (x, z), with the cover points
  // of the cell through its field (null, 0 without).
  OperFieldEntry *FieldOfCell(int x, int z, const OperCoverPoint *&covers, int &count) const;
  // Releases every entry; the table keeps its size.
  void ClearFields();
  // Sizes an empty table for the expected entries (nothing while entries
  // are held or for a count below 1).
  void ReserveFields(int expected);
  // Each entry once: start with cursor 0; null, with the cursor -1, after
  // the last.
  OperFieldEntry *IterateFields(int &cursor, int *x = nullptr, int *z = nullptr) const;
  int FieldCount() const { return _fieldCount; }
  int FieldTableSize() const { return _tableSize; }

  // ---- houses ----
  // Appends the building (its link locked) with its point records and no
  // links: the new index, or -1 when it is listed already.
  int AddHouse(const SoftLink<Object> &house, const AutoArray<OperHousePoint> &points);
  // The building's index; "House not found in the list" and -1 when absent.
  int FindHouse(const Object *building) const;
  // The building's paths; none for an index outside the list or a building
  // that is gone.
  IPaths *HousePaths(int house) const;
  // Links the path points of the two houses that lie within a cell of each
  // other, when the buildings' spheres reach within a cell.
  void ConnectHouses(int a, int b);
  // Whether the exit at the point is taken by another unit; true for a
  // building that is gone.
  bool ExitBlocked(int house, int point) const;
  int HouseCount() const { return _houses.Size(); }
  const OperHouse &House(int i) const { return _houses[i]; }
  OperHouse &House(int i) { return _houses[i]; }
  const HouseList &Houses() const { return _houses; }

  // ---- roads ----
  // Appends the element with its bridge flag and its path points, each
  // lifted by the unit's height offset, with their cells; the new index,
  // or -1 when the element is listed already.
  int AddRoad(RoadLink *road, bool bridge, const Vector3P *points, int n);
  // Lists the road elements of the 3 x 3 squares around square (x, z) with
  // their path points for the unit; squares outside the map are skipped.
  void FillRoads(int x, int z);
  int FindRoad(const RoadLink *road) const;
  int RoadCount() const { return _roads.Size(); }
  const OperRoad &Road(int i) const { return _roads[i]; }
  const RoadList &Roads() const { return _roads; }

  // ---- places ----
  // The global cell of the key's place: a cell's own, a house point's
  // position ((0, 0) for a house that is gone), a road point's stored cell
  // ((-1, -1) with "Unexpected field type" for an unknown road or point and
  // for other kinds). False when the key names nothing listed.
  bool CellOfKey(const ASOField &key, int &x, int &z) const override;
  // The world position of the key's place: a road point's, 0.3 m up; a
  // house point's as the building gives it ("House not found" and zero
  // without paths); a cell's centre on the surface, 0.3 m up.
  Vector3P KeyPosition(const ASOField &key) const;
  // The world position of a place with the height offset added: a house
  // point's ("Wrong building" and zero without paths), a road point's,
  // else the cell centre on the surface above water.
  Vector3P PlacePosition(const OperPlace &place, float offset) const;
  // Whether another unit reserves global cell (x, z) in the square's lock
  // field: the whole lock byte, or its high nibble alone.
  bool CellReserved(int x, int z, const LockField *locks, bool highOnly) const;

  // The global cell of a world coordinate: nearest, ties to even, clamped
  // before the conversion so that a far position stays a number.
  int CellOf(float coordinate) const;

private:
  struct Slot {
    uint32_t _key = 0;
    bool _used = false;
    OperFieldEntry _entry;
  };
  // The slot holding the key, or the empty one where it would go.
  int Probe(uint32_t key) const;
  void Rehash(int n);
  // The building of a listed house (asserting that its link is locked);
  // null for an index outside the list or a building that is gone.
  Object *HouseObject(int house) const;
  // A road point of the list; null for indices outside it.
  const OperRoadPoint *RoadPoint(int road, int point) const;

  const Landscape *_landscape;
  OperListsUnit _unit;
  Slot *_table = nullptr;
  int _tableSize = 0;
  // The slot FindField found last (checked against its key on use).
  mutable int _lastSlot = 0;
  int _fieldCount = 0;
  HouseList _houses;
  RoadList _roads;
};

// The operative map's fields and its search: the map's entries per land
// square, the cost of a cell and of a move, the estimate, the neighbours of
// a node and the ready test of the main thread.
#include "lib/Paths/operMapSearch.hpp"

#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiLocker.hpp"
#include "lib/AI/lockCache.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/World/world.hpp"

namespace {

// Half the square root of 2. A diagonal move covers this many cell lengths in each of its two
// cells, where a straight move covers 0.5.
constexpr float Diagonal = 0.70710677f;

void Report(int line, const char *message) { FailedCheck(OperMapSearchSource::File, line, message); }

// Squares whose indices fit the keys of the field table.
bool Keyable(int x, int z) { return x >= 0 && x <= 0xFFFF && z >= 0 && z <= 0xFFFF; }

// Heights of cell centres are taken above the water, as units move there.
float CellHeight(const Landscape &landscape, int x, int z) {
  const float cell = OperCellSize(landscape);
  return landscape.SurfaceYAboveWater((float(x) + 0.5f) * cell, (float(z) + 0.5f) * cell);
}

// The cap keeps an impassable cost from growing further when factors are multiplied in or
// suppression is added.
OperCost Clamp(OperCost cost) {
  return OperCost(std::min(cost.first, OperMap::NoContext), std::min(cost.second, OperMap::NoContext));
}

// The auxiliary cost a move adds to: a start whose auxiliary is not set
// counts as 0, so that the path's costs are numbers.
float AuxOf(const ASOField &node) { return node.IsAuxSet() ? node._aux : 0.0f; }

} // namespace

uint8_t OperHeadingByte(float dx, float dz) {
  // No step keeps heading 0 (atan2 of two negative zeros is a half turn).
  if (dx == 0 && dz == 0) return 0;
  // A full turn is 256 steps, counted from negative z: (0,-1) gives 0, (-1,0) gives 64, (0,1)
  // gives 128, and (1,0) gives -64, which the mask turns into 192.
  const float turns = std::atan2(-dx, -dz) * (128.0f / 3.14159265f);
  return uint8_t(RoundToInt(turns) & 0xFF);
}

// ---- the map ----

OperMap::OperMap(bool collectHouses, const Landscape *landscape)
    : _lists(landscape ? landscape : GLandscape), _collectHouses(collectHouses ? 1 : 0),
      _landscape(landscape ? landscape : GLandscape) {}

OperMap::~OperMap() {
  // Goes first because it cancels the job, which may still be reading the members released below.
  ClearFields(0);
  _cover = CoverInfo();
  _result.Clear();
  _algorithm.reset();
  _name = RString();
  _vehType = nullptr;
  _locker = nullptr;
  _lists.Clear();
}

// The reference count is checked on each use, and a dead type is reported; the pointer is returned
// all the same, and it can be null.
const EntityAIType *OperMap::VehType() const {
  if (_vehType && _vehType->RefCounter() <= 0)
    FailedAssertion(OperMapSearchSource::File, OperMapSearchSource::TaskRefLine, OperMapSearchSource::TaskRefExpression);
  return _vehType.GetRef();
}

// The flag is held twice and must agree: Context decides from the map's copy whether houses are
// open, while AdvanceRoad reads the lists' copy to choose the path points.
void OperMap::SetSoldier(bool soldier) {
  _isSoldier = soldier ? 1 : 0;
  OperListsUnit unit = _lists.Unit();
  unit._soldier = soldier;
  _lists.SetUnit(unit);
}

void OperMap::SetLocker(AILocker *locker) {
  _locker = locker;
  OperListsUnit unit = _lists.Unit();
  unit._locker = locker;
  _lists.SetUnit(unit);
}

float OperMap::CellSize() const { return OperCellSize(*_landscape); }

// The context points into this map and its lists, so it must not outlive them. House neighbours
// are offered to soldiers only.
ASOContext OperMap::Context() const {
  ASOContext context;
  context._map = this;
  context._roads = true;
  context._houses = _isSoldier != 0;
  context._cells = &_lists;
  return context;
}

void OperMap::ClearFields(int expected) {
  PROFILE_SCOPE(pthMD, "aiPath");
  // The job must not run over the data while they are cleared.
  GetJobManager().Cancel(this);
  // Node keys name roads and houses by their index in the lists, so a search cannot survive the
  // clearing of those lists.
  _algorithm.reset();
  _lists.Clear();
  // RoadPointsIn compares this number, since a refilled list may hold as many roads as before and
  // the count alone would not show the change.
  ++_roadGeneration;
  _lists.ReserveFields(expected);
  _suppressWeights.Clear();
  // Each clearing loses the locker, so a caller that needs one has to set it afterwards.
  SetLocker(nullptr);
}

void OperMap::CreateFields(const EntityAI *entity, int xMin, int zMin, int xMax, int zMax, uint32_t buildFlags) {
  PROFILE_SCOPE(pthMa, "aiPath");
  const int64_t count = (int64_t(xMax) - xMin + 1) * (int64_t(zMax) - zMin + 1);
  // The bounds are inclusive and counted in 64 bits. The count only reserves room, so an empty or
  // very large range passes 0.
  ClearFields(count > 0 && count < 0x100000 ? int(count) : 0);
  // Type, mode and soldier flag have to be known before the loop, as each entry's base costs are
  // worked out from them. Without a commanding unit the mode is 2 and the unit counts as a
  // vehicle.
  _vehType = entity ? const_cast<EntityAIType *>(entity->GetAIType()) : nullptr;
  const AIBrain *unit = entity ? entity->CommanderUnit() : nullptr;
  _mode = unit ? unit->GetCombatMode() : 2;
  SetSoldier(unit && unit->IsPassengerOrOnFoot());
  const EntityAIType *type = VehType();
  for (int x = xMin; x <= xMax; ++x)
    for (int z = zMin; z <= zMax; ++z) CreateField(x, z, buildFlags, type, _mode, _isSoldier != 0);
}

OperFieldEntry *OperMap::CreateField(int x, int z, uint32_t buildFlags, const EntityAIType *type, int combatMode,
                                     bool soldier) {
  if (!Keyable(x, z)) return nullptr;
  const Landscape &land = *_landscape;
  Ref<OperField> field;
  // Beyond the map one value stands for the whole square, taken from the ground at its centre:
  // water if that lies deeper than WaterDepth below sea level, otherwise 0.
  if (!OperSquareInsideMap(land, x, z)) {
    uint16_t value = 0;
    if (buildFlags & OperBuildWater) {
      const float grid = land.GetLandGrid();
      const float cx = (float(x) + 0.5f) * grid, cz = (float(z) + 0.5f) * grid;
      if (land.SurfaceY(cx, cz) < land.GetSeaLevel() - OperBuild::WaterDepth) value = OperWaterCell;
    }
    field = new OperFieldSimple(x, z, value);
  } else if ((buildFlags & OperBuildWater) && land.GetOperCache()) {
    // The prepare flag is kept out of the cache lookup, and the cover points are prepared on the
    // field that comes back. A null answer falls through to a full field built here.
    field = land.GetOperCache()->GetField(x, z, buildFlags & ~uint32_t(OperBuildPrepare));
    if (field && (buildFlags & OperBuildPrepare)) field->PrepareCoverPoints();
  }
  if (!field) field = new OperFieldFull(x, z, buildFlags);

  if (_collectHouses) {
    const AutoArray<OperHouse> &houses = field->GetHouses();
    for (int i = 0; i < houses.Size(); ++i) {
      // Each new house is joined to those of lower index, so a pair is handled when its second
      // house arrives: index 2 is tried with 0 and 1. A negative index means there is nothing to
      // connect.
      const int index = _lists.AddHouse(houses[i]._house, houses[i]._points);
      if (index < 0) continue;
      for (int j = 0; j < index; ++j) _lists.ConnectHouses(index, j);
    }
  }
  if (buildFlags & OperBuildPrepare) _lists.FillRoads(x, z);

  OperFieldEntry entry;
  entry._field = field;
  if (SuppressCache *suppression = land.GetSuppressCache()) entry._suppression = suppression->GetField(x, z, 0);
  if (ILockCache *locks = land.GetLockCache()) entry._locks = locks->GetField(x, z, true);
  if (type) {
    const uint32_t geography = land.GetGeography(x, z).bits;
    const float cell = OperCellSize(land);
    // Base costs are multiplied by the cell size, so the entry holds the cost of crossing one
    // cell. They belong to this type; GetCellCost later multiplies them by the factors of the type
    // it is given.
    entry._costSecond = type->GetBaseCost(geography, true, true) * cell;
    entry._costThird = type->GetBaseCost(geography, true, false) * cell;
    entry._costEstimate = type->GetFieldCost(geography, combatMode) * entry._costSecond;
  }
  OperFieldEntry *stored = _lists.AddField(x, z);
  if (stored) *stored = entry;
  return stored;
}

// Finds the road points of one cell by binary search in a flat index sorted by z, then x. The
// index is rebuilt at the first call after the road count or generation changed, so the returned
// pointer holds only until such a call. Without points the result is null and count 0.
const OperMap::RoadCell *OperMap::RoadPointsIn(int x, int z, int &count) const {
  if (_roadCellsCount != _lists.RoadCount() || _roadCellsGeneration != _roadGeneration) {
    _roadCells.clear();
    for (int r = 0; r < _lists.RoadCount(); ++r) {
      const OperRoad &road = _lists.Road(r);
      // Bridge points are left out, so the iterator never steps from a cell onto a bridge; a
      // bridge is reached through road links.
      if (road._bridge) continue;
      for (int p = 0; p < road._points.Size(); ++p)
        _roadCells.push_back(RoadCell{road._points[p]._cellX, road._points[p]._cellZ, r, p});
    }
    // Stable: the points of one cell keep their list and point order.
    std::stable_sort(_roadCells.begin(), _roadCells.end(), [](const RoadCell &a, const RoadCell &b) {
      return a.z != b.z ? a.z < b.z : a.x < b.x;
    });
    _roadCellsCount = _lists.RoadCount();
    _roadCellsGeneration = _roadGeneration;
  }
  // The comparison must order cells just as the sort does; the two zeros stand for road and point,
  // which it ignores.
  const auto range = std::equal_range(_roadCells.begin(), _roadCells.end(), RoadCell{x, z, 0, 0},
                                      [](const RoadCell &a, const RoadCell &b) {
                                        return a.z != b.z ? a.z < b.z : a.x < b.x;
                                      });
  count = int(range.second - range.first);
  return count > 0 ? &*range.first : nullptr;
}

void OperMap::RequestField(int x, int z) {
  // A request already pending keeps its square; the next is asked again
  // after the resubmit.
  if (GetRequest() != RequestNone) return;
  // The square is stored before Interrupt, so it is in place when the interruption is answered.
  _requestedX = x;
  _requestedZ = z;
  _fieldRequested = 1;
  Interrupt();
}

// ---- costs ----

OperFieldEntry *OperMap::EntryOfCell(int x, int z) {
  // A square is 32 cells wide: cell 70 lies in square 2 at local cell 6. The shift rounds down, so
  // cell -1 falls in square -1, which has no key and gives null.
  const int sx = x >> 5, sz = z >> 5;
  if (OperFieldEntry *entry = _lists.FindField(sx, sz)) return entry;
  if (!Keyable(sx, sz)) return nullptr;
  // Fields are created on the main thread only; the job asks for the square and must do without it
  // for now.
  if (OnJobThread()) {
    RequestField(sx, sz);
    return nullptr;
  }
  return CreateField(sx, sz, OnDemandFlags, VehType(), _mode, _isSoldier != 0);
}

OperCost OperMap::GetCellCost(int x, int z, bool checkLocks, const EntityAIType *type, int combatMode, bool soldier,
                              bool addSuppression, bool useCostB) {
  // Does not go through EntryOfCell, because a square missing on the main thread has to be built
  // for the caller's type, mode and soldier flag, which may differ from the map's.
  OperFieldEntry *entry = _lists.FindField(x >> 5, z >> 5);
  if (!entry) {
    if (!Keyable(x >> 5, z >> 5)) return OperCost(NoContext, NoContext);
    if (OnJobThread()) {
      RequestField(x >> 5, z >> 5);
      // A harmless placeholder: the request has been made, and costs given while it is pending are
      // thrown away.
      return OperCost(0.0f, 0.0f);
    }
    entry = CreateField(x >> 5, z >> 5, OnDemandFlags, type, combatMode, soldier);
    if (!entry) return OperCost(NoContext, NoContext);
  }
  if (checkLocks && _lists.CellReserved(x, z, entry->_locks.GetRef(), soldier)) return OperCost(NoContext, NoContext);
  if (!type || !entry->_field) return OperCost(NoContext, NoContext);
  const uint16_t value = entry->_field->GetCell(x & 31, z & 31);
  const int kind = OperCellKindOf(value, soldier ? OperLayerSoldier : OperLayerVehicle);
  const float base = useCostB ? entry->_costSecond : entry->_costThird;
  const FieldFactors factors = type->GetFieldKindFactors(kind, combatMode);
  // The first value drives the search and takes suppression; the second stays free of it and feeds
  // the auxiliary cost. Both scale the base cost with the factors of the cell's kind, which
  // differs between soldier and vehicle layers.
  OperCost cost(factors.first * base, factors.second * base);
  if (addSuppression && entry->_suppression) cost.first += entry->_suppression->GetValue(x & 31, z & 31, _suppressWeights);
  return Clamp(cost);
}

void OperMap::SetEstimateCost(int searchMode, bool destinationOnBridge, float maxCost) {
  _destinationOnBridge = destinationOnBridge ? 1 : 0;
  // Gathers the minimum n, the maximum x and the mean v of the squares' estimates, leaving out
  // impassable ones. x starts at maxCost and so never falls below it; with no usable square n and
  // v are 0.
  float n = 1e30f, sum = 0, x = maxCost;
  int count = 0;
  int cursor = 0;
  while (const OperFieldEntry *entry = _lists.IterateFields(cursor)) {
    const float a = entry->_costEstimate;
    if (!(a < Impassable)) continue;
    n = std::min(n, a);
    x = std::max(x, a);
    sum += a;
    ++count;
  }
  const float v = count > 0 ? sum / float(count) : 0.0f;
  if (count == 0) n = 0;
  const EntityAIType *type = VehType();
  if (_lists.RoadCount() > 0 && type) {
    // The road factor is the first value of the type's road pair.
    const float road = type->GetScaledFieldFactors(_mode).first;
    // A road can be cheaper than the best square, so it may pull the minimum down.
    n = std::min(n, road * CellSize() * type->GetInvMaxSpeed());
  }
  // A higher estimate leads the search more directly to the goal but makes the cheapest path less
  // certain. With n 1, v 2 and x 4, mode 0 gives 0.4 + 0.8 = 1.2, mode 1 gives 1.6 + 1.2 = 2.8 and
  // other modes give 4.
  switch (searchMode) {
  case 0: _estimateCost = 0.2f * v + 0.8f * n; break;
  case 1: _estimateCost = 0.4f * x + 0.6f * v; break;
  default: _estimateCost = x; break;
  }
}

// ---- moves ----

namespace {

// The position of a key for the move costs: road points as listed, house
// points as the building gives them, cells at their centre on the ground
// above water.
bool MovePosition(const OperMap &map, const ASOField &key, Vector3P &position) {
  const OperMapLists &lists = map.Lists();
  switch (key._kind) {
  case NTRoad:
  case NTBridge: {
    if (key._first < 0 || key._first >= lists.RoadCount()) return false;
    const OperRoad &road = lists.Road(key._first);
    if (key._second < 0 || key._second >= road._points.Size()) return false;
    position = road._points[key._second].Position();
    return true;
  }
  case NTHouse: {
    const IPaths *paths = lists.HousePaths(key._first);
    if (!paths) return false;
    position = paths->GetPosition(key._second);
    return true;
  }
  case NTGrid: {
    const float cell = map.CellSize();
    const float x = (float(key._first) + 0.5f) * cell, z = (float(key._second) + 0.5f) * cell;
    position = Vector3P(x, CellHeight(*map.GetLandscape(), key._first, key._second), z);
    return true;
  }
  default:
    return false;
  }
}

float Horizontal(const Vector3P &a, const Vector3P &b) {
  const float dx = b.X() - a.X(), dz = b.Z() - a.Z();
  return std::sqrt(dx * dx + dz * dz);
}

} // namespace

const ASOCostFunctions::FromCell &ASOCostFunctions::From(const ASOField &from) const {
  // The neighbours of one node are priced one after another from the same cell, so its cost and
  // height are kept for the next call. The stored values are matched by cell alone.
  if (_from.valid && _from.x == from._first && _from.z == from._second) return _from;
  _from.x = from._first;
  _from.z = from._second;
  _from.cost = _map->GetCellCost(from._first, from._second, true, true, false);
  _from.height = CellHeight(*_map->GetLandscape(), from._first, from._second);
  // A cost given while a field is requested is thrown away; so is this.
  _from.valid = _map->GetRequest() == Job::RequestNone;
  return _from;
}

// Besides returning the cost of the move it fills in the auxiliary cost and, where a turn counts,
// the turn of the node moved to. Suppression and turning are in the returned cost but not in the
// auxiliary one. The early NoContext returns leave that node as it was.
float ASOCostFunctions::Cost(const ASOField &from, ASOField &to) const {
  OperMap &map = *_map;
  const EntityAIType *type = map.VehType();
  if (!type) return OperMap::NoContext;
  if (from._kind == NTError || to._kind == NTError) return OperMap::NoContext;
  const OperMapLists &lists = map.Lists();
  const float cell = map.CellSize();

  // Moves into a building are priced by distance, the building's coefficient and top speed. They
  // return from here, so no slope or turn is added.
  if (to._kind == NTHouse) {
    const IPaths *paths = lists.HousePaths(to._first);
    if (!paths || lists.ExitBlocked(to._first, to._second)) return OperMap::NoContext;
    const Vector3P target = paths->GetPosition(to._second);
    Vector3P source;
    if (from._kind == NTHouse) {
      if (!MovePosition(map, from, source)) return OperMap::NoContext;
    } else {
      int fx = 0, fz = 0;
      lists.CellOfKey(from, fx, fz);
      // The cell centre is put at the height of the target, so only the horizontal distance
      // counts.
      source = Vector3P((float(fx) + 0.5f) * cell, target.Y(), (float(fz) + 0.5f) * cell);
    }
    const BuildingType *building = paths->GetType();
    const float coef = building ? building->GetCoefInside() : 1.0f;
    const float cost = source.Distance(target) * coef * type->GetInvMaxSpeed();
    to._aux = AuxOf(from) + cost;
    return cost;
  }

  float cost = 0, second = 0;
  const bool fromRoad = from._kind == NTRoad || from._kind == NTBridge;
  const bool toRoad = to._kind == NTRoad || to._kind == NTBridge;
  if (fromRoad || toRoad) {
    Vector3P a, b;
    if (!MovePosition(map, from, a) || !MovePosition(map, to, b)) return OperMap::NoContext;
    int fx = 0, fz = 0;
    lists.CellOfKey(from, fx, fz);
    float base = type->GetInvMaxSpeed() * cell;
    // The square the move leaves can make it cheaper than top speed alone, not dearer. A square
    // that is not loaded is ignored rather than created.
    if (const OperFieldEntry *entry = lists.FindField(fx >> 5, fz >> 5)) base = std::min(base, entry->_costThird);
    const float d = Horizontal(a, b);
    const float slope = type->GetGradientPenalty(d > 0 ? (b.Y() - a.Y()) / d : 0.0f);
    const FieldFactors road = type->GetScaledFieldFactors(map.GetMode());
    // Cells per square divided by the square's size turns metres into cells: with 32 cells in 64
    // metres, a move of 10 metres counts as 5 cells of base cost.
    const float scale = d * base * (OperFieldCells / map.GetLandscape()->GetLandGrid()) * slope;
    cost = scale * road.first;
    second = scale * road.second;
    if (toRoad && to._first >= 0 && to._first < lists.RoadCount() && lists.Road(to._first)._road) {
      if (const SupressIdList *sources = lists.Road(to._first)._road->FindSuppression())
        cost += sources->GetTotal(map.Weights());
    }
  } else if (from._kind == NTGrid && to._kind == NTGrid) {
    const FromCell &source = From(from);
    const OperCost a = source.cost;
    const OperCost b = map.GetCellCost(to._first, to._second, true, true, false);
    const bool diagonal = from._first != to._first && from._second != to._second;
    // Half the move lies in each cell, so both costs are weighted alike. Costs 2 and 4 on level
    // ground, with a slope factor of 1, give 6 * 0.5 = 3 straight and 6 * 0.7071 = 4.24
    // diagonally.
    const float scale = diagonal ? Diagonal : 0.5f;
    const float run = diagonal ? cell * 1.4142135f : cell;
    const float rise = CellHeight(*map.GetLandscape(), to._first, to._second) - source.height;
    // Rise over run is signed, so the penalty can tell uphill from downhill.
    const float slope = type->GetGradientPenalty(rise / run);
    cost = (a.first + b.first) * scale * slope;
    second = (a.second + b.second) * scale * slope;
  } else if (from._kind == NTHouse && to._kind == NTGrid) {
    Vector3P source;
    if (!MovePosition(map, from, source)) return OperMap::NoContext;
    const OperCost c = map.GetCellCost(to._first, to._second, true, true, false);
    const Vector3P centre((float(to._first) + 0.5f) * cell, source.Y(), (float(to._second) + 0.5f) * cell);
    const float d = source.Distance(centre);
    // The cell cost is per cell, so it is divided by the cell size before it is multiplied by a
    // distance. The whole way is charged to the cell, and the height difference is left out.
    cost = c.first / cell * d;
    second = c.second / cell * d;
  } else {
    return OperMap::NoContext;
  }

  // House nodes carry no heading, so leaving one costs no turn.
  if (from._kind != NTHouse) {
    const int t = OperTurn(to._heading, from._heading);
    if (t != 0 || from._turn != 0) {
      float turn = float(from._turn);
      // turn goes in as the turn left over from the previous node, and its value after the call is
      // stored for the next one, rounded and held to 0 to 255 to fit a byte. This is also why a
      // straight step is priced while the previous turn is not 0.
      float turnCost = type->GetStepCost(uint32_t(int32_t(t)), turn);
      // Turning between two road points costs a quarter: 8 becomes 2. Bridge points do not get
      // this.
      if (from._kind == NTRoad && to._kind == NTRoad) turnCost *= 0.25f;
      cost += turnCost;
      to._turn = uint8_t(std::clamp(RoundToInt(std::isfinite(turn) ? turn : 0.0f), 0, 255));
    }
  }
  to._aux = AuxOf(from) + second;
  return cost;
}

float ASOCostFunctions::Estimate(const ASOField &node, const ASOField &destination) const {
  const EntityAIType *type = _map->VehType();
  if (node == destination || !type) return 0.0f;
  const OperMapLists &lists = _map->Lists();
  int nx = 0, nz = 0, dx = 0, dz = 0;
  lists.CellOfKey(node, nx, nz);
  lists.CellOfKey(destination, dx, dz);
  const float a = std::fabs(float(dx - nx)), b = std::fabs(float(dz - nz));
  const float d = std::fabs(a - b);
  // The distance of a path in eight directions, where a + b - d is twice the shorter side. For 5
  // by 3 cells d is 2, and 2 + 6 * 0.7071 = 6.24, the same as 2 straight and 3 diagonal steps.
  float estimate = (d + (a + b - d) * Diagonal) * _map->GetEstimateCost();
  if (node._kind != NTHouse) {
    const int t = OperTurn(OperHeadingByte(float(dx - nx), float(dz - nz)), node._heading);
    float unused = 0;
    // Adds the turn from the present heading to the direction of the destination, priced as that
    // many single steps. The node equal to the destination has returned 0 before this.
    estimate += type->GetStepCost(1, unused) * float(std::abs(t));
  }
  return estimate;
}

bool ASOReadyFunction::IsReady(const ASONode &node, const ASOContext &context) const {
  // Only cells expanded on the main thread have to wait for the landscape; without a world there
  // is nothing to wait for.
  if (!context._map || context._map->OnJobThread() || node._key._kind != NTGrid || !GWorld) return true;
  const Landscape *land = context._map->GetLandscape();
  const float grid = land->GetLandGrid();
  const int x = node._key._first, z = node._key._second;
  // The squares ((X - 2) >> 5) - 2 .. ((X + 2) >> 5) + 2: two squares
  // around each square the cell's neighbourhood touches.
  const int xs[2] = {(x - 2) >> 5, (x + 2) >> 5}, zs[2] = {(z - 2) >> 5, (z + 2) >> 5};
  for (int i = 0; i < 2; ++i) {
    // Both ends often fall in the same square, which is then asked once: x 40 gives 38 >> 5 and 42
    // >> 5, both 1, while x 33 gives squares 0 and 1.
    if (i == 1 && xs[1] == xs[0]) break;
    for (int j = 0; j < 2; ++j) {
      if (j == 1 && zs[1] == zs[0]) break;
      const Vector3P centre((float(xs[i]) + 0.5f) * grid, 0, (float(zs[j]) + 0.5f) * grid);
      if (!GWorld->AreLandSquaresReady(centre, 2)) return false;
    }
  }
  return true;
}

// ---- neighbours ----

void ASOIterator::Start(const ASONode &node, const ASOContext &context) {
  _node = node._key;
  _state = StateStart;
  _a = _b = _c = 0;
  // -1: the first call to Advance looks at the first candidate.
  _c = -1;
  switch (_node._kind) {
  case NTGrid:
  case NTRoad:
  case NTBridge:
    break;
  case NTHouse:
    // A vehicle's search must not stand in a house, so such a node is reported and gets no
    // neighbours.
    if (!context._houses) {
      Report(OperMapSearchSource::InsideHouseLine, OperMapSearchSource::InsideHouseMessage);
      End();
      return;
    }
    break;
  case NTError:
    End();
    return;
  default:
    Report(OperNodesSource::FieldTypeLine, OperNodesSource::FieldTypeMessage);
    End();
    return;
  }
  Advance(context);
}

// Each call moves to one further neighbour or ends. The state and the counters _a, _b and _c
// remember where the last call stopped, and their meaning depends on the node's kind and state.
void ASOIterator::Advance(const ASOContext &context) {
  switch (_node._kind) {
  case NTGrid: AdvanceCell(context); return;
  case NTRoad:
  case NTBridge: AdvanceRoad(context); return;
  case NTHouse: AdvanceHouse(context); return;
  default: End(); return;
  }
}

void ASOIterator::AdvanceCell(const ASOContext &context) {
  const OperMap &map = *context._map;
  const OperMapLists &lists = map.Lists();
  const int x = _node._first, z = _node._second;
  if (_state == StateStart) {
    // Road points in this cell, in list and point order: _b the next.
    if (context._roads && lists.RoadCount() > 0) {
      // _c only marks the first call here, so that point 0 is not skipped; later calls move _b on.
      // The points are looked up again each time, since the index may have been rebuilt in
      // between.
      if (_c < 0) _c = 0;
      else ++_b;
      int count = 0;
      const OperMap::RoadCell *points = map.RoadPointsIn(x, z, count);
      if (_b < count) {
        const OperRoadPoint &point = lists.Road(points[_b].road)._points[points[_b].point];
        const float cell = map.CellSize();
        const uint8_t heading =
            OperHeadingByte(point._x - (float(x) + 0.5f) * cell, point._z - (float(z) + 0.5f) * cell);
        _current = ASOField(NTRoad, points[_b].road, points[_b].point, heading);
        return;
      }
    }
    _state = StateHouses;
    _a = _b = 0;
    _c = -1;
    bool houses = false;
    if (context._houses) {
      // The house bit spares a walk through all houses for cells without a ground point. A square
      // that is not loaded counts as having none.
      if (const OperFieldEntry *entry = lists.FindField(x >> 5, z >> 5))
        houses = entry->_field && x >= 0 && z >= 0 && (entry->_field->GetCell(x & 31, z & 31) & OperHouseBit);
    }
    if (!houses) _state = StateCells, _a = -1;
  }
  if (_state == StateHouses) {
    // _a the house, _b its ground point, _c the connection.
    ++_c;
    // The loops resume from the stored counters. An inner counter returns to 0 only when the one
    // outside it moves on, so the next call continues right behind the last neighbour given.
    for (; _a < lists.HouseCount(); ++_a, _b = 0, _c = 0) {
      const OperHouse &house = lists.House(_a);
      const IPaths *paths = lists.HousePaths(_a);
      const BuildingType *type = paths ? paths->GetType() : nullptr;
      if (!type) continue;
      const AutoArray<BuildingPathPoint> &points = type->GetPathPoints();
      for (; _b < house._points.Size(); ++_b, _c = 0) {
        const OperHousePoint &ground = house._points[_b];
        if (ground._x != x || ground._z != z) continue;
        if (ground._index < 0 || ground._index >= points.Size()) continue;
        // The cell leads straight to the points joined to the ground point, not to the ground
        // point itself: index 3 with neighbours 1 and 5 gives points 1 and 5 of the house.
        const AutoArray<int> &next = points[ground._index].neighbours;
        if (_c < next.Size()) {
          _current = ASOField(_a, next[_c]);
          return;
        }
      }
    }
    _state = StateCells;
    _a = -1;
  }
  if (_state == StateCells) {
    // _a starts at -1, so the increment gives moves 0 to 7, each with its own heading.
    while (++_a < 8) {
      const int nx = x + Moves[_a][0], nz = z + Moves[_a][1];
      // A key holds 16-bit cells: a neighbour beyond them would be another
      // cell.
      if (nx < -32768 || nx > 32767 || nz < -32768 || nz > 32767) continue;
      _current = ASOField(nx, nz, Moves[_a][2]);
      return;
    }
    End();
    return;
  }
  if (_state != StateEnd) {
    Report(OperMapSearchSource::IteratorStateLine, OperMapSearchSource::IteratorStateMessage);
    End();
  }
}

void ASOIterator::AdvanceRoad(const ASOContext &context) {
  const OperMapLists &lists = context._map->Lists();
  const int r = _node._first, p = _node._second;
  if (r < 0 || r >= lists.RoadCount() || p < 0 || p >= lists.Road(r)._points.Size()) {
    End();
    return;
  }
  const OperRoad &road = lists.Road(r);
  const bool soldier = lists.Unit()._soldier;
  if (_state == StateStart) {
    const int n = road._road ? road._road->GetNextPathPointCount(p, soldier) : 0;
    while (++_c < n) {
      const RoadPathPoint next = road._road->GetNextPathPoint(p, soldier, _c);
      // The road network knows its links, the search only the roads in its lists. A link to a road
      // or point not listed is reported and passed over, and the next one is tried.
      const int index = next.link ? lists.FindRoad(next.link) : -1;
      if (index < 0 || next.index < 0 || next.index >= lists.Road(index)._points.Size()) {
        Report(OperMapSearchSource::RoadNotFoundLine, OperMapSearchSource::RoadNotFoundMessage);
        continue;
      }
      const OperRoadPoint &from = road._points[p], &to = lists.Road(index)._points[next.index];
      const uint8_t heading = OperHeadingByte(to._x - from._x, to._z - from._z);
      _current = ASOField(lists.Road(index)._bridge ? NTBridge : NTRoad, index, next.index, heading);
      return;
    }
    // After the links a road point offers one last neighbour, its own cell, and the changed state
    // makes the next call end. The heading is kept, so stepping off the road is not a change of
    // direction. A bridge point has no such exit.
    _state = StateCells;
    if (!road._bridge) {
      const OperRoadPoint &point = road._points[p];
      _current = ASOField(point._cellX, point._cellZ, _node._heading);
      return;
    }
  }
  End();
}

void ASOIterator::AdvanceHouse(const ASOContext &context) {
  const OperMapLists &lists = context._map->Lists();
  const int h = _node._first, p = _node._second;
  // A house index outside the list ends the iteration.
  if (h < 0 || h >= lists.HouseCount()) {
    End();
    return;
  }
  const OperHouse &house = lists.House(h);
  if (_state == StateStart) {
    // Links to other houses come first. The list covers the whole house, so links starting at
    // another point are skipped.
    while (++_c < house._links.Size()) {
      const OperHouseLink &link = house._links[_c];
      if (link._point != p) continue;
      _current = ASOField(link._house, link._otherPoint);
      return;
    }
    _state = StateHouses;
    _c = -1;
  }
  if (_state == StateHouses) {
    const IPaths *paths = lists.HousePaths(h);
    const BuildingType *type = paths ? paths->GetType() : nullptr;
    if (type && p >= 0 && p < type->GetPathPoints().Size()) {
      const AutoArray<int> &next = type->GetPathPoints()[p].neighbours;
      // Then the points joined to this one inside the same building. When they run out, or the
      // point is not one of the type's, control falls through to the way out.
      if (++_c < next.Size()) {
        _current = ASOField(h, next[_c]);
        return;
      }
    }
    _state = StateCells;
    // Last, a ground point leads to its cell. Only the first match is given, and since the state
    // has moved on, the next call ends. Heading 0 does no harm, as a move out of a house is priced
    // without a turn.
    for (int i = 0; i < house._points.Size(); ++i) {
      if (house._points[i]._index != p) continue;
      _current = ASOField(house._points[i]._x, house._points[i]._z, 0);
      return;
    }
  }
  End();
}

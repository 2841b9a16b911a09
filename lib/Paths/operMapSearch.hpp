#pragma once
// The operative map of a unit: the fields of a rectangle of land squares
// around its route, with the houses and road pieces found there, and the
// detailed path search over them. The search walks three kinds of nodes
// (field cells, road points and house path points); the costs of its moves
// are times in seconds from the unit's vehicle type. The same map answers
// geometric questions over the cell costs: straight lines, rays, free
// circles, nearest free cells and areas.
#include <cstdint>
#include <memory>
#include <vector>

#include "El/Multicore/jobs.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Paths/operMapAStar.hpp"
#include "lib/Paths/operMapLists.hpp"
#include "lib/Paths/supressIdList.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Paths/cover.hpp"

class AIBrain;
class AILocker;
class EntityAI;
class Landscape;
class OperMap;
class RoadLink;

// Source positions and texts of the map's check lines (the lines are not
// known; these are the file's own).
namespace OperMapSearchSource {
constexpr const char *File = "lib/AI/operMap";
constexpr int RoadNotFoundLine = 0;
constexpr const char *RoadNotFoundMessage = "Road not found";
constexpr int InsideHouseLine = 0;
constexpr const char *InsideHouseMessage = "Unexpected context inside house";
constexpr int IteratorStateLine = 0;
constexpr const char *IteratorStateMessage = "Unexpected iterator state";
constexpr int TaskRefLine = 0;
constexpr const char *TaskRefExpression = "_ptr->GetTaskRefCounter() > 0";
constexpr int MainThreadLine = 0;
constexpr const char *MainThreadExpression = "GetState() != StateRunning";
// The search entry, the job and the result.
constexpr const char *VehTypeExpression = "veh->GetType() == _vehType";
constexpr const char *SoldierExpression = "unit->IsSoldier() == _isSoldier";
constexpr const char *ModeExpression = "unit->GetCombatMode() == _mode";
constexpr const char *MaxCostExpression = "maxCost<1e20F";
constexpr const char *AlgorithmExpression = "_algorithm == 0";
constexpr const char *RoadIndexExpression = "roadIndex >= 0";
constexpr const char *NotDoneExpression = "!IsDone()";
constexpr const char *OutOfMapMessage = "Out of map";
constexpr const char *HouseFromMessage = "House %s (from) not found in the operative map";
constexpr const char *HouseToMessage = "House %s (to) not found in the operative map";
constexpr const char *NodeTypeMessage = "Unexpected node type";
constexpr const char *ThreadStateMessage = "Unexpected thread state";
constexpr const char *NoAlgorithmMessage = "Cannot search path - no algorithm";
constexpr const char *PartialMessage = "distStart %.2f, distLast %.2f, diff %.2f, limit %.2f";
constexpr const char *InvalidPathMessage = "Error %s: Invalid path - length 1";
constexpr const char *CostTooHighMessage = "%s: Cost too high";
constexpr int EntryLine = 0;
} // namespace OperMapSearchSource

// The direction of a step (dx, dz) in 1/256 turns: 0 towards -z, 64
// towards -x, 128 towards +z, 192 towards +x, rounded to the nearest.
uint8_t OperHeadingByte(float dx, float dz);
// The signed difference a - b of two heading bytes, -128..127.
inline int OperTurn(int a, int b) { return int(int8_t(uint8_t(a - b))); }

// The sample rule of a straight line where a sample straddles two minor
// cells with the fraction e into the second: blocked when e < 0.99 and the
// first cost is impassable, or e > 0.01 and the second is; otherwise the
// cost is first x (1 - e) + second x e.
bool OperStraddleBlocked(float e, float first, float second, float &cost);

// The cost pair of a cell or a move: the first cost (what the search
// minimises) and the second (accumulated into the path as its cost).
using OperCost = FieldFactors;

// The moves of the search: the cost of a step (updating the to-node's
// auxiliary cost and turn byte) and the estimate to the destination.
struct ASOCostFunctions {
  OperMap *_map = nullptr;
  ASOCostFunctions() = default;
  explicit ASOCostFunctions(OperMap *map) : _map(map) {}
  float Cost(const ASOField &from, ASOField &to) const;
  float Estimate(const ASOField &node, const ASOField &destination) const;

private:
  // The cost pair and height of the last from-cell: the moves of one
  // expansion share them.
  struct FromCell {
    int x = 0, z = 0;
    bool valid = false;
    OperCost cost;
    float height = 0;
  };
  const FromCell &From(const ASOField &from) const;
  mutable FromCell _from;
};

// Holds a field-cell node back on the main thread until the world reports
// the land squares around it ready; every other node, and every node on
// the job thread, passes.
struct ASOReadyFunction {
  bool IsReady(const ASONode &node, const ASOContext &context) const;
};

// The neighbours of a node in the search's order. States: 0 the start
// (road points, or linked houses), 2 house points, 3 cells, 4 the end.
class ASOIterator {
public:
  enum State : uint8_t { StateStart = 0, StateHouses = 2, StateCells = 3, StateEnd = 4 };
  // The eight neighbour cells (dx, dz, heading) in iteration order.
  static constexpr int Moves[8][3] = {{0, -1, 0},  {-1, -1, 32}, {-1, 0, 64}, {-1, 1, 96},
                                      {0, 1, 128}, {1, 1, 160},  {1, 0, 192}, {1, -1, 224}};

  void Start(const ASONode &node, const ASOContext &context);
  bool IsEnd() const { return _state == StateEnd; }
  const ASOField &Current() const { return _current; }
  void Next(const ASOContext &context) { Advance(context); }
  State GetState() const { return State(_state); }

private:
  // Finds the next neighbour from the cursors on, or ends.
  void Advance(const ASOContext &context);
  void AdvanceCell(const ASOContext &context);
  void AdvanceRoad(const ASOContext &context);
  void AdvanceHouse(const ASOContext &context);
  void End() { _state = StateEnd; }

  ASOField _node;
  ASOField _current;
  uint8_t _state = StateEnd;
  // Cursors of the state: list index, point index, connection index.
  int _a = 0, _b = 0, _c = 0;
};

using AStarOperative = AStar<ASOField, ASOCostFunctions, ASOReadyFunction, ASOInterruptFunction,
                             AStarEndDefault<ASOField>, ASOIterator, ASOClosedList, ASOOpenList, ASOParams,
                             IAStarOperative>;

// A point of a search result.
struct OperResultPoint {
  float _cost = 0;
  uint8_t _kind = NTError;
  int32_t _x = -1, _z = -1;
  SoftLink<Object> _house;
  int32_t _housePoint = -1;
  RoadLink *_road = nullptr;
  int32_t _roadPoint = -1;
};

// A place a search starts from or goes to: a cell, a house path point or a
// road point, with the global cell it stands in.
struct OperNodeRequest {
  NodeType _kind = NTGrid;
  int32_t _x = 0, _z = 0;
  Object *_house = nullptr;
  int32_t _housePoint = -1;
  RoadLink *_road = nullptr;
  int32_t _roadPoint = -1;
};

// What a unit asks of a cover search: the two positions the cover must
// shield it from, the centre (world x, z) around which cover is looked
// for, and the largest cost of the way there.
struct OperCoverRequest {
  Vector3P _p1{0, 0, 0}, _p2{0, 0, 0};
  float _centreX = 0, _centreZ = 0;
  float _maxCost = 0;
};

// Decides per cell whether a query may use it (FindFreeInBox,
// FindNearestFree): the global cell, its centre in world space, the data.
using OperCellTest = bool (*)(int x, int z, const Vector3P &centre, void *data);

class OperMap : public Job {
public:
  // Build flags of a field made on demand.
  static constexpr uint32_t OnDemandFlags = OperBuildDefault;
  // Flags of the fields FindEmptyArea builds.
  static constexpr uint32_t EmptyAreaFlags = 0x15;
  // Costs from this on are impassable; 1e30 is the cost of no context.
  static constexpr float Impassable = 1e20f, NoContext = 1e30f;

  explicit OperMap(bool collectHouses = false, const Landscape *landscape = nullptr);
  ~OperMap() override;

  bool Run() override { return RunJob(); }
  // The job body: slices of the search until it ends (true) or the job is
  // asked to stop (false).
  virtual bool RunJob();

  // ---- fields ----
  // Cancels the job, drops the search, empties the lists and sizes the
  // field table for the expected entries, and drops the locker.
  void ClearFields(int expected);
  void Clear() { ClearFields(0); }
  // The fields of the squares xMin..xMax x zMin..zMax (x outer) for the
  // entity's type, combat mode and soldier state.
  void CreateFields(const EntityAI *entity, int xMin, int zMin, int xMax, int zMax, uint32_t buildFlags);
  // The entry of square (x, z), made for the type (none: costs 0); null for
  // a square whose key no table can hold (indices outside 0..65535).
  OperFieldEntry *CreateField(int x, int z, uint32_t buildFlags, const EntityAIType *type, int combatMode,
                              bool soldier);
  // Asks the main thread for square (x, z) and raises the stop request;
  // nothing while a stop request is pending.
  void RequestField(int x, int z);

  // ---- costs ----
  // The cost pair of global cell (x, z). A square without an entry is
  // built on the main thread; on the job thread it is requested and (0, 0)
  // given. A cell whose square no table can hold is impassable.
  OperCost GetCellCost(int x, int z, bool checkLocks, const EntityAIType *type, int combatMode, bool soldier,
                       bool addSuppression, bool useCostB);
  // The map's own type, mode and soldier state.
  OperCost GetCellCost(int x, int z, bool checkLocks, bool addSuppression, bool useCostB) {
    return GetCellCost(x, z, checkLocks, VehType(), _mode, _isSoldier, addSuppression, useCostB);
  }
  // The estimate cost per cell for the search mode (0, 1, else) with the
  // larger end-cell cost; the bridge flag is the destination's.
  void SetEstimateCost(int searchMode, bool destinationOnBridge, float maxCost);
  float GetEstimateCost() const { return _estimateCost; }
  void SetEstimateCostDirect(float cost) { _estimateCost = cost; }

  // ---- queries ----
  bool IsStraightLineBlocked(int xs, int zs, int xe, int ze, float &total, float &perStep,
                             const EntityAIType *type, int combatMode, bool soldier);
  bool CanGoStraight(const AIBrain *unit, int xs, int zs, int xe, int ze, float &cost);
  float FirstIntersection(float xs, float zs, float xe, float ze, const EntityAIType *type, int combatMode,
                          bool soldier);
  bool IsFreeCircle(int x, int z, float radius);
  bool FindFreeInBox(int &x, int &z, const Matrix4P &frame, const Vector3P &boxMin, const Vector3P &boxMax,
                     const Vector3P &reference, bool checkLocks, const EntityAIType *type, bool soldier,
                     OperCellTest test, void *data);
  // The rectangle is of global cells, inclusive.
  bool FindNearestFree(int &x, int &z, float tx, float tz, int xMin, int zMin, int xMax, int zMax, bool checkLocks,
                       const EntityAIType *type, bool soldier, bool housesAllowed, OperCellTest test, void *data);
  bool FindEmptyArea(Vector3P &position, float radius, float distance, const EntityAI *vehicle);
  // The same search for a vehicle type alone (no vehicle stands there yet):
  // the fields are those of the type, for a soldier when soldier is set.
  bool FindEmptyArea(Vector3P &position, float radius, float distance, const EntityAIType *type, bool soldier);
  bool IsDestinationValid(const AIBrain *unit);
  bool CellHasHousePoints(int x, int z);

  // ---- search ----
  // A road point of the lists (not of a bridge) by the cell it stands in.
  struct RoadCell {
    int32_t x, z;
    int32_t road, point;
  };
  // The road points standing in cell (x, z), in list and point order; the
  // index follows the road list as it grows and is cleared with it.
  const RoadCell *RoadPointsIn(int x, int z, int &count) const;
  // The search context of this map.
  ASOContext Context() const;
  IAStarOperative *GetAlgorithm() const { return _algorithm.get(); }
  void SetAlgorithm(std::unique_ptr<IAStarOperative> algorithm) { _algorithm = std::move(algorithm); }

  // ---- search entry ----
  // Starts a search from one place to another for the unit (a cover search
  // with a cover request). True when the request is finished at once (a
  // straight line, a start out of the map): no search runs then. False
  // when a search was started; on a job thread when there are any.
  bool FindPath(const AIBrain *unit, const OperNodeRequest &from, const OperNodeRequest &to, int startHeading,
                bool checkLocks, const OperCoverRequest *cover = nullptr);
  // Runs or polls the search; true once it is finished.
  bool Update(const AIBrain *unit);
  // One slice of the search on the calling thread; true once it ended.
  bool ProcessSlice();
  // Writes the path (or the part of it worth following) into the result
  // points; false when there is none.
  bool ProcessResult(const AIBrain *unit);
  // Writes the result points into the unit's path, merged and with the
  // costs corrected to what the vehicle can do.
  void CreatePath(AIBrain *unit, bool addStartPoint, const Vector3P &startPosition);
  // The running search's text; empty without one.
  RString GetDebugText() const;
  // The nodes a slice may expand before the search is asked whether to
  // end: 25000 on cells of 1 m, as many per square metre on others.
  int NodeBudget() const;
  const AutoArray<OperResultPoint> &GetResult() const { return _result; }
  AutoArray<OperResultPoint> &GetResult() { return _result; }
  const CoverInfo &GetCover() const { return _cover; }
  bool IsOpenCover() const { return _openCover != 0; }
  bool IsPartial() const { return _partial != 0; }
  void ResetPartial() { _partial = 0; }
  bool GetPartialMark() const { return _partialMark != 0; }
  int NodesExpanded() const { return _nodesExpanded; }
  float GetStartEstimate() const { return _startEstimate; }
  bool IsPlayerVehicle() const { return _playerVehicle != 0; }
  const RString &GetName() const { return _name; }

  // ---- state ----
  OperMapLists &Lists() { return _lists; }
  const OperMapLists &Lists() const { return _lists; }
  const Landscape *GetLandscape() const { return _landscape; }
  SuppressWeights &Weights() { return _suppressWeights; }
  const SuppressWeights &Weights() const { return _suppressWeights; }
  // The vehicle type, checked to be held.
  const EntityAIType *VehType() const;
  void SetVehType(const EntityAIType *type) { _vehType = const_cast<EntityAIType *>(type); }
  int GetMode() const { return _mode; }
  void SetMode(int mode) { _mode = mode; }
  bool IsSoldier() const { return _isSoldier != 0; }
  void SetSoldier(bool soldier);
  bool IsFieldRequested() const { return _fieldRequested != 0; }
  int RequestedX() const { return _requestedX; }
  int RequestedZ() const { return _requestedZ; }
  bool DestinationOnBridge() const { return _destinationOnBridge != 0; }
  const AILocker *GetLocker() const { return _locker.GetRef(); }
  void SetLocker(AILocker *locker);
  float CellSize() const;
  // Whether the map is being searched on the job thread now.
  bool OnJobThread() const { return GetState() == StateRunning; }

private:
  // The square's entry, built on the main thread; on the job thread
  // requested (null).
  OperFieldEntry *EntryOfCell(int x, int z);
  // Whether the cell is free (first cost below 1e20) for the queries.
  bool QueryFree(int x, int z, bool checkLocks, const EntityAIType *type, int combatMode, bool soldier,
                 float *cost = nullptr);
  // The check line of a query called from the job thread.
  void CheckMainThread() const;
  // The search key of a requested place ("from" or "to" in the messages).
  ASOField KeyOf(const OperNodeRequest &place, int heading, bool from);
  // The search with its continuation for a cover request; null when the
  // centre is too near the start for cover to be looked for.
  std::unique_ptr<IAStarOperative> MakeCoverSearch(const ASOField &start, const ASOField &destination,
                                                   const OperCoverRequest &cover);

  OperMapLists _lists;
  SuppressWeights _suppressWeights;
  uint8_t _partial = 0;
  uint8_t _destinationOnBridge = 0;
  uint8_t _partialMark = 0;
  int32_t _requestedX = -1, _requestedZ = -1;
  uint8_t _fieldRequested = 0;
  Ref<AILocker> _locker;
  Ref<EntityAIType> _vehType;
  int32_t _mode = 2;
  uint8_t _isSoldier = 0;
  uint8_t _collectHouses = 0;
  uint8_t _playerVehicle = 0;
  RString _name;
  std::unique_ptr<IAStarOperative> _algorithm;
  int32_t _nodesExpanded = 0;
  float _startEstimate = 0;
  AutoArray<OperResultPoint> _result;
  CoverInfo _cover;
  uint8_t _openCover = 0;
  // The estimate cost per cell (SetEstimateCost).
  float _estimateCost = 0;
  // The road points by cell, sorted by cell then list order, and the road
  // list it was made for (its size and the clearing it follows).
  mutable std::vector<RoadCell> _roadCells;
  mutable int _roadCellsCount = -1, _roadCellsGeneration = -1;
  int _roadGeneration = 0;
  const Landscape *_landscape;
};

// The operative map's search entry and job: starting a path or cover search
// for a unit (or answering at once along a free straight line), running it
// in slices on the main thread or as a job on a job thread, handing a
// missing field from the job thread to the main thread, reading the result
// and writing the unit's path from it.
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Paths/operMapCoverSearch.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace {

namespace Source = OperMapSearchSource;

void Assertion(const char *expression) { FailedAssertion(Source::File, Source::EntryLine, expression); }

const EntityAI *VehicleOf(const AIBrain *unit) {
  return unit ? dynamic_cast<const EntityAI *>(unit->GetVehicle()) : nullptr;
}

RString UnitName(const AIBrain *unit) {
  const RString name = unit ? unit->GetDebugName() : RString();
  return name.Data() ? name : RString("");
}

// The distance in metres between the places of two nodes.
float NodeDistance(const ASONode &a, const ASONode &b, const ASOContext &context, float cell) {
  return std::sqrt(ASONodeDistance2(a, b, context)) * cell;
}

} // namespace

// ---- the search entry ----

ASOField OperMap::KeyOf(const OperNodeRequest &place, int heading, bool from) {
  switch (place._kind) {
  case NTHouse: {
    for (int i = 0; i < _lists.HouseCount(); ++i)
      if (place._house && _lists.House(i)._house.GetLink() == place._house) return ASOField(i, place._housePoint);
    const RString name = place._house ? place._house->GetDebugName() : RString("<null>");
    LogReportLine(from ? Source::HouseFromMessage : Source::HouseToMessage, name.Data() ? name.Data() : "<null>");
    break;
  }
  case NTRoad:
  case NTBridge: {
    const int roadIndex = place._road ? _lists.FindRoad(place._road) : -1;
    if (roadIndex >= 0) return ASOField(place._kind, roadIndex, place._roadPoint, heading);
    // A road piece not listed is taken as its cell.
    Assertion(Source::RoadIndexExpression);
    break;
  }
  case NTGrid:
    break;
  default:
    FailedCheck(Source::File, Source::EntryLine, Source::NodeTypeMessage);
    break;
  }
  return ASOField(place._x, place._z, heading);
}

bool OperMap::FindPath(const AIBrain *unit, const OperNodeRequest &from, const OperNodeRequest &to, int startHeading,
                       bool checkLocks, const OperCoverRequest *cover) {
  PROFILE_SCOPE(fpAll, "aiPath");
  // 1. the map must still be the unit's; a request starts without the
  // result of the last, so one finished without a way leaves none
  _nodesExpanded = 0;
  _result.Clear();
  const EntityAI *vehicle = VehicleOf(unit);
  if (vehicle && vehicle->GetAIType() != VehType()) Assertion(Source::VehTypeExpression);
  if (unit && unit->IsPassengerOrOnFoot() != IsSoldier()) Assertion(Source::SoldierExpression);
  if (unit && unit->GetCombatMode() != _mode) Assertion(Source::ModeExpression);
  const EntityAIType *type = VehType();

  // 2. the estimate per cell, from the dearer end cell
  float maxCost = 0;
  for (const OperNodeRequest *end : {&from, &to})
    if (end->_kind == NTGrid)
      maxCost = std::max(maxCost, GetCellCost(end->_x, end->_z, checkLocks, false, true).first);
  if (!(maxCost < Impassable)) {
    Assertion(Source::MaxCostExpression);
    maxCost = 0;
  }
  SetEstimateCost(unit ? unit->GetSearchMode() : 0, to._kind == NTBridge, maxCost);

  // 3. the turn towards the destination
  const int t = OperTurn(OperHeadingByte(float(to._x - from._x), float(to._z - from._z)), startHeading);

  // 4. a free straight line needs no search
  const bool bridge = from._kind == NTBridge || to._kind == NTBridge;
  if ((!cover || bridge) && from._kind == NTGrid && to._kind == NTGrid && type) {
    float total = 0, perStep = 0;
    if (!IsStraightLineBlocked(from._x, from._z, to._x, to._z, total, perStep, type, _mode, IsSoldier())) {
      float turnState = 0;
      const float perTurn = type->GetStepCost(1, turnState);
      turnState = 0;
      const float turn = type->GetStepCost(uint32_t(int32_t(t)), turnState);
      if ((perTurn * float(std::abs(t)) + _estimateCost) * 1.01f >= turn + perStep) {
        OperResultPoint start, end;
        start._kind = end._kind = NTGrid;
        start._x = from._x, start._z = from._z, start._cost = 0;
        end._x = to._x, end._z = to._z, end._cost = total;
        _result.Add(start);
        _result.Add(end);
        _cover = CoverInfo();
        _openCover = 0;
        return true;
      }
    }
  }

  // 5. a start out of the map
  if (!_lists.FindField(from._x >> 5, from._z >> 5)) {
    FailedCheck(Source::File, Source::EntryLine, Source::OutOfMapMessage);
    return true;
  }

  // 6. the keys of both ends
  const ASOField start = KeyOf(from, startHeading, true);
  const ASOField destination = KeyOf(to, 0, false);

  // 7. the unit's weights, locker and name
  _suppressWeights.Build(unit);
  SetLocker(vehicle ? vehicle->GetAILocker() : nullptr);
  _playerVehicle = vehicle && GWorld && GWorld->GetPlayerOn() == vehicle ? 1 : 0;
  _name = UnitName(unit);

  // 8. the search; one still held is stopped first, the job thread may be
  // running over it
  if (_algorithm) {
    Assertion(Source::AlgorithmExpression);
    GetJobManager().Cancel(this);
    _algorithm.reset();
  }
  if (cover && cover->_maxCost > 0 && !bridge) _algorithm = MakeCoverSearch(start, destination, *cover);
  if (!_algorithm)
    _algorithm = std::make_unique<AStarOperative>(ASOCostFunctions(this), start, destination, ASOReadyFunction(),
                                                  ASOInterruptFunction(this, ASOInterruptFunction::DefaultBudget),
                                                  AStarEndDefault<ASOField>(destination));

  // 9. the estimate, and the job when there are job threads
  _startEstimate = ASOCostFunctions(this).Estimate(start, destination);
  if (GetJobManager().JobThreadCount() > 0) GetJobManager().Submit(this, 5000);
  return false;
}

// ---- running the search ----

int OperMap::NodeBudget() const {
  const float cells = OperFieldCells / _landscape->GetLandGrid();
  return int(25000.0f * cells * cells);
}

bool OperMap::ProcessSlice() {
  PROFILE_SCOPE(opMUp, "aiPath");
  if (!_algorithm) {
    FailedCheck(Source::File, Source::EntryLine, Source::NoAlgorithmMessage);
    return true;
  }
  if (_algorithm->IsDone()) Assertion(Source::NotDoneExpression);
  _nodesExpanded += _algorithm->Process(Context());
  if (_algorithm->IsDone()) return true;
  if (_nodesExpanded >= NodeBudget()) {
    if (_algorithm->OnDone(Context())) return true;
    _nodesExpanded = 0;
  }
  return false;
}

bool OperMap::RunJob() {
  for (;;) {
    if (ProcessSlice()) return true;
    const int32_t request = GetRequest();
    if (request == RequestInterrupt || request == RequestCancel) return false;
  }
}

bool OperMap::Update(const AIBrain *unit) {
  PROFILE_SCOPE(fpAll, "aiPath");
  switch (GetState()) {
  case StateNew:
    return ProcessSlice();
  case StateInterrupted:
    if (_fieldRequested) {
      // The square is built here, on the main thread, once its land is
      // loaded; until then the job waits.
      const float grid = _landscape->GetLandGrid();
      const Vector3P centre((float(_requestedX) + 0.5f) * grid, 0, (float(_requestedZ) + 0.5f) * grid);
      if (GWorld && !GWorld->AreLandSquaresReady(centre, 2)) return false;
      CreateField(_requestedX, _requestedZ, OperBuildDefault, VehType(), _mode, IsSoldier());
      _fieldRequested = 0;
      _requestedX = _requestedZ = -1;
    }
    GetJobManager().Requeue(this);
    return false;
  case StateQueued:
  case StateRunning:
    return false;
  case StateDone:
    return true;
  default:
    FailedCheck(Source::File, Source::EntryLine, Source::ThreadStateMessage);
    return true;
  }
}

RString OperMap::GetDebugText() const { return _algorithm ? _algorithm->GetDebugText() : RString(""); }

// ---- the result ----

bool OperMap::ProcessResult(const AIBrain *unit) {
  PROFILE_SCOPE(fpAll, "aiPath");
  // 1. the cover record starts empty
  if (!_algorithm) return false;
  _cover = CoverInfo();
  _openCover = 0;
  const ASOContext context = Context();
  const bool wantsCover = unit && unit->GetCoverDistance() > 0;

  // 2. the cover the unit accepts, and the node that ends its way there
  ASONode *node = nullptr;
  bool coverFound = false;
  if (wantsCover) {
    node = _algorithm->GetCoverResult(context, _cover, const_cast<AIBrain *>(unit));
    coverFound = _cover._object.GetLink() || _cover._payload || _cover._oper._heading < FLT_MAX;
    if (coverFound) _partial = _partialMark = 1;
  }

  // 3. the destination, or the stored node nearest to it when it is worth
  // going there
  if (!node) {
    if (_algorithm->IsFound()) {
      node = _algorithm->GetResult();
      if (!node || !node->_parent) return false;
    } else {
      node = _algorithm->GetBestNode(context);
      if (!node || !node->_parent) return false;
      ASONode start, goal;
      start._key = _algorithm->GetStart();
      goal._key = _algorithm->GetDestination();
      const float cell = CellSize();
      const float distStart = NodeDistance(start, goal, context, cell);
      const float distLast = NodeDistance(*node, goal, context, cell);
      const float diff = distStart - distLast;
      const EntityAI *vehicle = VehicleOf(unit);
      const float limit = vehicle ? vehicle->GetPrecision() : 0.0f;
      LogDebugLine(Source::PartialMessage, double(distStart), double(distLast), double(diff), double(limit));
      if (!(diff >= 1.5f * limit)) return false;
      _partial = _partialMark = 1;
    }
  }

  // 4. a unit that wanted cover and found none takes the open ground
  if (wantsCover && !coverFound) {
    if (node != _algorithm->GetResult()) _partial = _partialMark = 1;
    _openCover = 1;
  }

  // 5. the chain from the start
  int length = 0;
  for (const ASONode *n = node; n; n = n->_parent) ++length;
  _result.Resize(length);
  int i = length;
  for (const ASONode *n = node; n; n = n->_parent) {
    OperResultPoint &point = _result[--i];
    point = OperResultPoint();
    const ASOField &key = n->_key;
    point._cost = key.IsAuxSet() ? key._aux : 0.0f;
    point._kind = key._kind;
    switch (key._kind) {
    case NTRoad:
    case NTBridge:
      if (key._first >= 0 && key._first < _lists.RoadCount()) point._road = _lists.Road(key._first)._road;
      point._roadPoint = key._second;
      break;
    case NTHouse:
      if (key._first >= 0 && key._first < _lists.HouseCount()) point._house = _lists.House(key._first)._house;
      point._housePoint = key._second;
      break;
    case NTGrid:
      point._x = key._first;
      point._z = key._second;
      break;
    default:
      FailedCheck(OperNodesSource::File, OperNodesSource::FieldTypeLine, OperNodesSource::FieldTypeMessage);
      break;
    }
  }
  return true;
}

void OperMap::CreatePath(AIBrain *unit, bool addStartPoint, const Vector3P &startPosition) {
  if (!unit) return;
  // 1. the path starts anew, with the cover it leads to
  Path &path = unit->GetPath();
  path.Clear();
  const int n = _result.Size();
  if (n == 0) return;
  path.SetCover(_cover, _openCover != 0);

  // 2. where the result points are, for the vehicle standing there
  const EntityAI *vehicle = VehicleOf(unit);
  const LODShapeWithShadow *shape = vehicle ? vehicle->GetShape() : nullptr;
  const float offset = shape ? -shape->MinBox().Y() : 0.0f;
  AutoArray<Vector3P> positions;
  positions.Resize(n);
  for (int i = 0; i < n; ++i) {
    const OperResultPoint &point = _result[i];
    OperPlace place;
    place._house = point._house.GetLink();
    place._housePoint = point._housePoint;
    place._road = point._road;
    place._roadPoint = point._roadPoint;
    place._x = point._x, place._z = point._z;
    positions[i] = _lists.PlacePosition(place, offset);
  }
  auto add = [&](const Vector3P &position, float cost, const OperResultPoint *point) {
    OperInfoResult &info = path[path.Add(OperInfoResult())];
    info._pos = position;
    info._cost = cost;
    info._type = point ? int(point->_kind) : int(NTGrid);
    if (point && point->_house.GetLink()) {
      info._house = point->_house;
      info._index = point->_housePoint;
      const IPaths *paths = point->_house.GetLink()->GetIPaths();
      const BuildingType *building = paths ? paths->GetType() : nullptr;
      if (building && point->_housePoint >= 0 && point->_housePoint < building->GetPathPoints().Size())
        info._action = building->GetPathPoints()[point->_housePoint].action;
    }
  };

  // 3. the start position ahead of the first point
  float m = 0;
  if (addStartPoint && n >= 2 && startPosition.Distance(positions[0]) > CellSize() * 0.25f) {
    add(startPosition, 0, nullptr);
    // A first segment without length costs nothing per metre.
    const float length = positions[0].Distance(positions[1]);
    const float perMetre = length > 0 ? (_result[1]._cost - _result[0]._cost) / length : 0.0f;
    m = perMetre * startPosition.Distance(positions[0]);
  }

  // 4. the first point; 5. a path needs two
  add(positions[0], m, &_result[0]);
  if (n < 2) {
    LogReportLine(Source::InvalidPathMessage, UnitName(unit).Data());
    path.Clear();
    return;
  }

  // 6. the rest, runs of cells with equal steps merged into their last point
  auto plainCell = [&](int i) { return !_result[i]._house.GetLink() && !_result[i]._road; };
  for (int i = 1; i < n; ++i) {
    if (i + 1 < n && plainCell(i) && plainCell(i + 1)) {
      const OperResultPoint &a = _result[i - 1], &b = _result[i], &c = _result[i + 1];
      const bool sameStep = b._x - a._x == c._x - b._x && b._z - a._z == c._z - b._z;
      const bool sameCost = std::fabs((b._cost - a._cost) - (c._cost - b._cost)) < 0.001f;
      if (sameStep && sameCost) continue;
    }
    add(positions[i], m + _result[i]._cost, &_result[i]);
  }

  // 7. each segment between the vehicle's fastest and a walking pace
  const EntityAIType *type = vehicle ? vehicle->GetAIType() : VehType();
  const float least = type ? type->GetInvMaxSpeed() : 0.0f;
  const float most = std::min(20.0f * least, 3.6f);
  float previous = path[0]._cost, corrected = path[0]._cost;
  for (int i = 1; i < path.Size(); ++i) {
    const float d = path[i]._pos.Distance(path[i - 1]._pos);
    float segment = path[i]._cost - previous;
    previous = path[i]._cost;
    if (segment > 1e5f) LogReportLine(Source::CostTooHighMessage, UnitName(unit).Data());
    segment = std::max(segment, d * least);
    segment = std::min(segment, d * most);
    corrected += segment;
    path[i]._cost = corrected;
  }
}

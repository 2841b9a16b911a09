// The unit's own path search over its operative map, in the map's calling
// order: the fields of the land squares around the vehicle and the planned
// position, the search, one poll each AI step, the result and the path.
#include <algorithm>
#include <cmath>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Paths/operMapSearch.hpp"
#include "lib/World/glob.hpp"

OperMap &AIBrain::GetOperMap() {
  if (!_operMap) _operMap = std::make_unique<OperMap>(IsPassengerOrOnFoot());
  return *_operMap;
}

void AIBrain::PathPlanningStep() {
  ++_pathPlanningSteps;
  EntityAI *vehicle = dynamic_cast<EntityAI *>(GetVehicle());
  if (!vehicle || !GLandscape) return;
  OperMap &map = GetOperMap();
  const Vector3P position = vehicle->GetPosition();
  auto finish = [&](bool written) {
    if (written) map.CreatePath(this, true, position);
    else _path.Clear();
    _path.SetSearchTime(Time(Glob().time));
    _plannedPath = _path;
    map.Clear();
    _operSearchRunning = false;
    _plannerBusy = false;
  };
  if (_operSearchRunning) {
    if (map.Update(this)) finish(map.ProcessResult(this));
    return;
  }
  // The squares around both ends, one more on every side.
  const Landscape &land = *GLandscape;
  const float inv = land.GetInvLandGrid();
  const Vector3P goal = _plannedPosition;
  auto square = [&](float w) { return int(std::floor(std::clamp(w * inv, -1.0f, float(land.GetLandRange())))); };
  const int x0 = std::min(square(position.X()), square(goal.X())) - 1;
  const int x1 = std::max(square(position.X()), square(goal.X())) + 1;
  const int z0 = std::min(square(position.Z()), square(goal.Z())) - 1;
  const int z1 = std::max(square(position.Z()), square(goal.Z())) + 1;
  map.Clear();
  map.CreateFields(vehicle, x0, z0, x1, z1, OperBuildDefault);
  OperNodeRequest from, to;
  from._x = map.Lists().CellOf(position.X()), from._z = map.Lists().CellOf(position.Z());
  to._x = map.Lists().CellOf(goal.X()), to._z = map.Lists().CellOf(goal.Z());
  const Vector3P direction = vehicle->GetTransform().Direction();
  const int heading = OperHeadingByte(direction.X(), direction.Z());
  if (map.FindPath(this, from, to, heading, true)) {
    finish(true);
    return;
  }
  _operSearchRunning = true;
  _plannerBusy = true;
}

namespace {

// A unit that failed to find a way tries again after this long (ms).
constexpr int64_t MovementRetryMs = 5000;

bool MovementPlansItself(int mode) { return mode == LeaderPlanned || mode == FormationPlanned; }

} // namespace

void AIBrain::MovementStep() {
  if (!MovementPlansItself(_planningMode) || !IsAlive() || IsInCargo() || (GetDisabledAI() & DAMove)) return;
  if (_state == BrainStopping || _state == BrainStopped || _state == BrainCargo) return;
  EntityAI *vehicle = dynamic_cast<EntityAI *>(GetVehicle());
  if (!vehicle || !GLandscape) return;

  const float radius = std::max(_wantedPrecision, vehicle->GetPrecision());
  auto within = [&](const Vector3P &point) {
    const Vector3P at = vehicle->GetPosition();
    const float dx = at.X() - point.X(), dz = at.Z() - point.Z();
    return dx * dx + dz * dz <= radius * radius;
  };
  auto startSearch = [&] {
    // The way to another goal is no longer followed while the new one is
    // searched: the unit waits where it is, where the new way starts.
    if (_plannedPosition.X() != _wantedPosition.X() || _plannedPosition.Z() != _wantedPosition.Z()) _path.Clear();
    _forceReplan = false;
    _replanRequests.Clear();
    ResetMovePlan();
    // A unit already there needs no way.
    if (within(_plannedPosition)) {
      _path.Clear();
      _state = BrainOK;
      return;
    }
    _state = BrainPlanning;
    PathPlanningStep();
  };
  switch (_state) {
  case BrainPlanning:
    PathPlanningStep();
    break;
  case BrainInitFailed:
    if (_forceReplan || int64_t(Glob().time) - int64_t(_path.GetSearchTime().Ms()) > MovementRetryMs) startSearch();
    break;
  case BrainOK:
  case BrainBusy:
    if (_forceReplan || _replanRequests.Size() > 0) startSearch();
    break;
  default:
    // Waiting, asked to plan or to plan again.
    startSearch();
    break;
  }
  if (_state == BrainPlanning && !_plannerBusy) {
    // The search ended this step: its path is the unit's from now on.
    TakePlannedPath();
    _pathDone = false;
    _state = _path.Size() >= 2 ? BrainBusy : BrainInitFailed;
  }
  if (_state == BrainBusy) {
    // A search may find only part of the way (the fields it was given end
    // short of the goal): at the end of that part the unit plans on.
    if (within(_plannedPosition)) _state = BrainOK;
    else if (_path.Size() >= 2 && within(_path.End())) startSearch();
  }
}

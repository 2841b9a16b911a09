// A group's waypoints as its mission carries them out: the current index
// in the mission's machine, copying, the start waypoint, waypoint
// positions and the waypoints of a mission template's group.
#include <cmath>
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiArcade.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiMission.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiSync.hpp"
#include "lib/AI/freePosition.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"

namespace {

// Source position of the waypoint index check, as the system reports it.
constexpr const char *GroupMissionsSourceName = "aiGroup";
// Passed as the line number when GetWaypointPosition reports an index outside the waypoints.
constexpr int GroupMissionsIndexLine = 2288;
// Tries of a random place within a waypoint's placement radius.
constexpr int GroupMissionsPlacementTries = 100;

} // namespace

// Variable 0 of the mission's machine holds the index. Without a mission the result is -1, which
// equals no valid waypoint index, so the comparison in GetWaypointPosition then fails as it
// should.
int AIGroup::GetCurrentWaypoint() const {
  const FSM *fsm = GetCurrentMission();
  return fsm ? fsm->GetVar(0) : -1;
}

// Restarts the current waypoint when it is the one at index, or, with afterSucceed, when the
// machine already stands in the succeed state, whatever the index. With current 3, index 5 and
// afterSucceed false nothing happens and the result is false.
bool AIGroup::RestartChangedWaypoint(int index, bool afterSucceed) {
  FSM *fsm = GetCurrentMission();
  if (!fsm) return false;
  if (fsm->GetVar(0) != index && !(afterSucceed && fsm->GetState() == WaypointStateSucceed)) return false;
  AIGroupContext context = MissionContext();
  RestartWaypoint(*fsm, &context);
  return true;
}

// Keeps the mission on the same waypoint when an earlier one goes: with current 5, removing 2
// makes it 4. Removing the current one leaves the number and restarts the machine on it; removing
// a later one needs no change.
void AIGroup::OnWaypointRemoved(int index) {
  FSM *fsm = GetCurrentMission();
  if (!fsm) return;
  const int current = fsm->GetVar(0);
  if (index < current) {
    fsm->VarRef(0) = current - 1;
  } else if (index == current) {
    AIGroupContext context = MissionContext();
    RestartWaypoint(*fsm, &context);
  }
}

void AIGroup::SetCurrentWaypoint(int index, bool activateOld) {
  FSM *fsm = GetCurrentMission();
  if (!fsm) return;
  // "Turn" would read the waypoint before the first.
  if (index < 0) {
    LogReportLine("Group %s: waypoint index %d refused", GetDebugName().Data(), index);
    return;
  }
  const int current = fsm->GetVar(0);
  // Choosing the waypoint already current does nothing, not even a restart; RestartChangedWaypoint
  // serves that case.
  if (index == current) return;
  if (activateOld) {
    // Runs while variable 0 still holds the old index, so the old waypoint is activated before the
    // mission moves on.
    ActivateWaypoint(this, current);
    // The statement may have changed the group's missions.
    fsm = GetCurrentMission();
    if (!fsm) return;
  }
  // The index is written before the restart, because the restarted machine works on the waypoint
  // that variable 0 names.
  fsm->VarRef(0) = index;
  AIGroupContext context = MissionContext();
  RestartWaypoint(*fsm, &context);
}

void AIGroup::CopyWaypoints(const AIGroup &from) {
  if (&from == this) return;
  _waypoints = from._waypoints;
  if (FSM *fsm = GetCurrentMission()) {
    // Index 0 is the start waypoint, so a running mission begins again at the first real one.
    fsm->VarRef(0) = 1;
    AIGroupContext context = MissionContext();
    RestartWaypoint(*fsm, &context);
  }
}

// Every present waypoint moves up one place, while variable 0 of a running mission is left as it
// is.
void AIGroup::InsertStartWaypoint(const Vector3P &position) {
  AIWaypoint start;
  start.position = position;
  start.type = AIWaypoint::TypeMove;
  _waypoints.Insert(0, start);
}

// The sources exclude one another: a vehicle id comes first, then a map object, then the current
// mission's target. If the chosen source yields nothing, the waypoint's own position is returned
// and the later sources are not tried.
Vector3P AIGroup::GetWaypointPosition(int index) const {
  if (index < 0 || index >= _waypoints.Size()) {
    // Reading past the waypoints would read another object.
    FailedCheck(GroupMissionsSourceName, GroupMissionsIndexLine, "index < _wp.Size()");
    return Vector3P(0, 0, 0);
  }
  const AIWaypoint &wp = _waypoints[index];
  const AICenter *center = GetCenter();
  if (wp.id >= 0 && GWorld) {
    const Object *vehicle = GWorld->GetMapVehicle(wp.id);
    // The position is the one the centre has recorded for the target, not the vehicle's actual
    // one, so a vehicle the centre has no record of leaves the waypoint where it was set.
    if (vehicle && !vehicle->IsDestroyed() && center)
      if (const AITargetInfo *info = center->FindTargetInfo(vehicle)) return info->position;
  } else if (wp.idObject != 0 && GLandscape) {
    SoftLink<Object> object = GLandscape->FindObjectByIdNear(wp.idObject, wp.position);
    if (object.GetLink()) return object.GetLink()->GetPosition();
  } else if (index == GetCurrentWaypoint() && center) {
    const Mission *mission = GetTopTask();
    const Object *target = mission ? mission->_target.GetLink() : nullptr;
    if (const AITargetInfo *info = target ? center->FindTargetInfo(target) : nullptr) return info->position;
  }
  return wp.position;
}

void AIGroup::InitFromTemplate(const AutoArray<AIWaypoint> &templateWaypoints, bool snap) {
  _waypoints.Clear();
  // This reference points into the array, so it is filled completely before the Add calls below,
  // which may move the storage.
  AIWaypoint &start = _waypoints.Access(0);
  const AIBrain *leader = Leader();
  const Object *leaderEntity = leader ? leader->GetVehicle() : nullptr;
  start.position = leaderEntity ? leaderEntity->GetPosition() : Vector3P(0, 0, 0);
  start.type = AIWaypoint::TypeMove;
  for (int i = 0; i < templateWaypoints.Size(); ++i) {
    AIWaypoint wp = templateWaypoints[i];
    // Synchronisation ids come from mission files: one outside the table's
    // range is skipped; the waypoint keeps its others.
    for (int k = wp.synchronizations.Size() - 1; k >= 0; --k) {
      const int id = wp.synchronizations[k];
      if (id < 0 || id > World::MaxSynchronizationId) {
        LogReportLine("Group %s: waypoint %d synchronisation %d out of range, skipped", GetDebugName().Data(), i + 1,
                      id);
        // The loop runs from the last id to the first, so a deletion shifts only ids already
        // handled.
        wp.synchronizations.Delete(k);
        continue;
      }
      if (SyncRecord *record = GWorld ? GWorld->GrowSynchronization(id) : nullptr) record->AddGroup(this);
    }
    if (wp.placement > 0) {
      const Vector3P center = templateWaypoints[i].position;
      bool placed = false;
      for (int t = 0; t < GroupMissionsPlacementTries && !placed; ++t) {
        // Maps a random 0 to 1 onto minus to plus the radius: with placement 50, a value of 0.75
        // gives 25.
        const float dx = (GRandGen.NextFloat() * 2 - 1) * wp.placement;
        const float dz = (GRandGen.NextFloat() * 2 - 1) * wp.placement;
        // Keeps the places in a circle rather than the square drawn from: with placement 50,
        // offsets 40 and 40 give 3200 against 2500 and are rejected. A rejected draw still uses up
        // one of the tries.
        if (dx * dx + dz * dz > wp.placement * wp.placement) continue;
        Vector3P candidate(center.X() + dx, center.Y(), center.Z() + dz);
        if (!LandSquaresAroundUsable(candidate)) continue;
        // The call can shift candidate to the free place it finds, so the position stored may
        // differ from the one drawn.
        if (leader && !leader->FindNearestEmpty(candidate)) continue;
        wp.position = candidate;
        placed = true;
      }
      // After all tries fail, the waypoint goes to a free place near the template's centre, or to
      // the centre itself if there is no leader or none is found.
      if (!placed) {
        Vector3P around = center;
        if (leader) (void)leader->FindNearestEmpty(around);
        wp.position = around;
      }
    } else if (snap && GLandscape) {
      wp.position = Vector3P(wp.position.X(), GLandscape->RoadSurfaceYAboveWater(wp.position.X(), wp.position.Z()),
                             wp.position.Z());
    }
    _waypoints.Add(wp);
  }
  // Index 1 is the template's first waypoint, since 0 is the start. Its settings apply at once; a
  // negative formation or combat mode, or a zero speed or combat, means no change.
  if (_waypoints.Size() > 1) {
    const AIWaypoint &first = _waypoints[1];
    AISubgroup *main = GetMainSubgroup();
    if (first.formation >= 0 && main) main->SetFormation(first.formation);
    if (first.combatMode >= 0) {
      _semaphore = first.combatMode;
      for (int i = 0; i < _units.Size(); ++i)
        if (AIBrain *unit = _units[i]._unit.GetRef()) unit->SetSemaphore(first.combatMode);
    }
    if (first.speed != 0 && main) main->SetSpeedMode(first.speed);
    if (first.combat != 0)
      for (int i = 0; i < _units.Size(); ++i)
        if (AIBrain *unit = _units[i]._unit.GetRef()) unit->SetCombatModeMajor(first.combat);
  }
  // Set last, so that the mission begins with the waypoints and the group's settings in place.
  SetMission(Mission(Mission::Arcade));
}

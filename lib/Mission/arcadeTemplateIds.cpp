// The repair and the dense renumbering of the ids a mission template holds.
// Ids come from mission files, so any 32-bit value may occur: the tables
// are sorted lists of the distinct ids held, never arrays indexed by id.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Mission/missionTemplate.hpp"

namespace {

// The distinct ids held, in increasing order; an id's index is its new id.
class ArcadeIdTable {
public:
  // Duplicates may go in here; IndexOf, Holds, Count and NextFree give right answers only after
  // Seal has run.
  void Add(int32_t id) { _ids.push_back(id); }
  void Seal() {
    std::sort(_ids.begin(), _ids.end());
    // std::unique drops only adjacent repeats, so the sort has to come first: 7, 3, 7 becomes 3,
    // 7, and id 7 then has index 1.
    _ids.erase(std::unique(_ids.begin(), _ids.end()), _ids.end());
  }
  // The index of the id, -1 when it is not held.
  int32_t IndexOf(int32_t id) const {
    const auto it = std::lower_bound(_ids.begin(), _ids.end(), id);
    return it != _ids.end() && *it == id ? static_cast<int32_t>(it - _ids.begin()) : -1;
  }
  bool Holds(int32_t id) const { return IndexOf(id) >= 0; }
  int32_t Count() const { return static_cast<int32_t>(_ids.size()); }
  // One more than the largest id held, computed in 64 bits and kept within
  // 0 .. 2147483647 (0 when none is held).
  int32_t NextFree() const {
    if (_ids.empty()) return 0;
    // The last entry is the largest because the list is sorted. With 3 and 7 held the result is 8;
    // with only -5 held, -4 is raised to 0.
    const int64_t next = int64_t(_ids.back()) + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(next, 0, INT_MAX));
  }

private:
  std::vector<int32_t> _ids;
};

// Units in groups and empty vehicles share one id space, so both must be visited whenever unit ids
// are collected or rewritten.
template <class Visit> void ForEachUnit(ArcadeTemplate &mission, Visit visit) {
  for (int g = 0; g < mission.groups.Size(); ++g)
    for (int u = 0; u < mission.groups[g].units.Size(); ++u) visit(mission.groups[g].units[u]);
  for (int u = 0; u < mission.emptyVehicles.Size(); ++u) visit(mission.emptyVehicles[u]);
}

// Group triggers first, then the template's own.
template <class Visit> void ForEachSensor(ArcadeTemplate &mission, Visit visit) {
  for (int g = 0; g < mission.groups.Size(); ++g)
    for (int s = 0; s < mission.groups[g].sensors.Size(); ++s) visit(mission.groups[g].sensors[s]);
  for (int s = 0; s < mission.sensors.Size(); ++s) visit(mission.sensors[s]);
}

template <class Visit> void ForEachWaypoint(ArcadeTemplate &mission, Visit visit) {
  for (int g = 0; g < mission.groups.Size(); ++g)
    for (int w = 0; w < mission.groups[g].waypoints.Size(); ++w) visit(mission.groups[g].waypoints[w]);
}

template <class Keep> void KeepSynchronizations(AutoArray<int> &ids, Keep keep) {
  // Walks backwards so that a Delete shifts only entries already tested; going forwards would skip
  // the one after each removal.
  for (int i = ids.Size() - 1; i >= 0; --i)
    if (!keep(ids[i])) ids.Delete(i);
}

ArcadeIdTable UnitIdsOf(ArcadeTemplate &mission) {
  ArcadeIdTable units;
  ForEachUnit(mission, [&](ArcadeUnit &unit) { units.Add(unit.id); });
  units.Seal();
  return units;
}

} // namespace

// Collects and counts first, removes afterwards. Unit ids are handled last and independently of
// the synchronisation ids.
void ArcadeTemplate::RepairSynchronizations() {
  // The holders of each synchronisation id; a negative id counts as held by
  // nobody.
  ArcadeIdTable syncIds;
  ForEachWaypoint(*this, [&](WaypointInfo &w) {
    for (int i = 0; i < w.synchronizations.Size(); ++i)
      if (w.synchronizations[i] >= 0) syncIds.Add(w.synchronizations[i]);
  });
  ForEachSensor(*this, [&](ArcadeSensor &s) {
    for (int i = 0; i < s.synchronizations.Size(); ++i)
      if (s.synchronizations[i] >= 0) syncIds.Add(s.synchronizations[i]);
  });
  syncIds.Seal();
  // Both vectors run parallel to the sealed table: slot k counts the entries for the k-th smallest
  // id.
  std::vector<int> waypointHolders(syncIds.Count(), 0), sensorHolders(syncIds.Count(), 0);
  ForEachWaypoint(*this, [&](WaypointInfo &w) {
    for (int i = 0; i < w.synchronizations.Size(); ++i)
      if (const int32_t k = syncIds.IndexOf(w.synchronizations[i]); k >= 0) ++waypointHolders[k];
  });
  ForEachSensor(*this, [&](ArcadeSensor &s) {
    for (int i = 0; i < s.synchronizations.Size(); ++i)
      if (const int32_t k = syncIds.IndexOf(s.synchronizations[i]); k >= 0) ++sensorHolders[k];
  });
  // The counts stay those taken before any removal.
  ForEachWaypoint(*this, [&](WaypointInfo &w) {
    KeepSynchronizations(w.synchronizations, [&](int id) {
      const int32_t k = id >= 0 ? syncIds.IndexOf(id) : -1;
      // A waypoint's id needs a second entry of either kind. One waypoint and one trigger give 1 +
      // 1 = 2 and it stays; a lone waypoint gives 1 and it goes.
      return k >= 0 && waypointHolders[k] + sensorHolders[k] > 1;
    });
  });
  ForEachSensor(*this, [&](ArcadeSensor &s) {
    KeepSynchronizations(s.synchronizations, [&](int id) {
      const int32_t k = id >= 0 ? syncIds.IndexOf(id) : -1;
      // A trigger's id needs a waypoint on the other end: two triggers sharing an id that no
      // waypoint has both lose it.
      return k >= 0 && waypointHolders[k] > 0;
    });
  });
  // The table still includes ids just removed, so this can lie above what the remaining entries
  // need, but it does not collide with them.
  nextSyncId = syncIds.NextFree();

  const ArcadeIdTable units = UnitIdsOf(*this);
  nextVehicleId = units.NextFree();
  // A unit's synchronizations hold the ids of other units, not synchronisation ids, hence the test
  // against the unit table.
  ForEachUnit(*this, [&](ArcadeUnit &unit) {
    KeepSynchronizations(unit.synchronizations, [&](int id) { return units.Holds(id); });
  });
  ForEachSensor(*this, [&](ArcadeSensor &s) {
    if (s.activationBy == ASAVehicle && !units.Holds(s.idVehicle)) {
      s.activationBy = ASANone;
      s.idVehicle = -1;
    }
  });
}

// Maps held ids to 0 .. count - 1 in their old order: units 4, 9 and 20 become 0, 1 and 2.
// RepairSynchronizations should have run before, since an in-range reference to an id no unit
// holds turns into -1 here.
void ArcadeTemplate::CompactIds() {
  const ArcadeIdTable units = UnitIdsOf(*this);
  // Saved before the overwrite, because the references checked below are still old ids and must be
  // compared with the old bound.
  const int32_t oldNextVehicleId = nextVehicleId;
  nextVehicleId = units.Count();
  const char *missionName = intel.briefingName.Data() ? intel.briefingName.Data() : "";
  ForEachUnit(*this, [&](ArcadeUnit &unit) {
    // Rewriting in place is fine: the table is a separate copy of the old ids, so later lookups
    // don't depend on which units are already renumbered.
    unit.id = units.IndexOf(unit.id);
    for (int i = unit.synchronizations.Size() - 1; i >= 0; --i) {
      const int id = unit.synchronizations[i];
      if (id < 0 || id >= oldNextVehicleId) {
        unit.synchronizations.Delete(i);
        LogReportLine("Wrong unit synchronization fixed in mission %s", missionName);
      } else {
        unit.synchronizations[i] = units.IndexOf(id);
      }
    }
  });
  ForEachSensor(*this, [&](ArcadeSensor &s) {
    // A negative value means no vehicle and is left as it is.
    if (s.idVehicle >= 0) s.idVehicle = units.IndexOf(s.idVehicle);
  });
  ForEachWaypoint(*this, [&](WaypointInfo &w) {
    if (w.id >= 0) w.id = units.IndexOf(w.id);
  });

  // One table serves triggers and waypoints, so entries that shared an id still share one
  // afterwards. Negative ids are not filtered here as they are in the repair; one left in would
  // take index 0.
  ArcadeIdTable syncIds;
  const auto addHeld = [&](const AutoArray<int> &ids) {
    for (int i = 0; i < ids.Size(); ++i) syncIds.Add(ids[i]);
  };
  const auto renumber = [&](AutoArray<int> &ids) {
    for (int i = 0; i < ids.Size(); ++i) ids[i] = syncIds.IndexOf(ids[i]);
  };
  ForEachSensor(*this, [&](ArcadeSensor &s) { addHeld(s.synchronizations); });
  ForEachWaypoint(*this, [&](WaypointInfo &w) { addHeld(w.synchronizations); });
  syncIds.Seal();
  // The new ids are 0 .. count - 1, so the count itself is the next free one.
  nextSyncId = syncIds.Count();
  ForEachSensor(*this, [&](ArcadeSensor &s) { renumber(s.synchronizations); });
  ForEachWaypoint(*this, [&](WaypointInfo &w) { renumber(w.synchronizations); });
}

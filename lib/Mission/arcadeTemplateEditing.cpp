// The editing operations of the mission template: units, groups,
// waypoints, triggers and markers; synchronisations; searches; moving,
// rotating and selecting; merging templates.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <utility>
#include <vector>

#include "El/Enum/enumNames.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/World/world.hpp"

namespace {

// Changes a mission template in place on behalf of an editor, addressing items by a group number
// and an index, where a negative group means the template's own lists of empty vehicles and
// triggers. Small helpers check the indexes and fetch the item, so a bad address leaves the lists
// unchanged. Whatever changes the units of a group must run SelectLeader afterwards, since it sets
// both the leader flag and the side of the group. Units are linked by each other's ids, whereas
// waypoints and triggers are linked by a shared number drawn from nextSyncId. Merging shifts both
// kinds of ids past the template's counters and renames clashing names, while appending copies
// everything as it is.
constexpr const char *ArcadeEditingSource = "lib/Mission/arcadeTemplateEditing";
constexpr int ArcadeEditingInsertLine = 120;
// Degrees per radian.
constexpr double ArcadeDegrees = 57.29577791868205;

// A null string compares as an empty one, so two unnamed items count as having the same name.
// Callers that must not match unnamed items have to test for an empty name first.
bool EditSameName(const RString &a, const char *b) {
  return stricmp(a.Data() ? a.Data() : "", b ? b : "") == 0;
}

bool EditIsPlayer(int32_t player) {
  return player == APPlayerCommander || player == APPlayerDriver || player == APPlayerGunner;
}

// Units of these two sides belong to no group and are kept in emptyVehicles.
bool EditIsEmptySide(int32_t side) { return side == ArcadeSide::Empty || side == ArcadeSide::AmbientLife; }

template <class T> bool EditInRange(const AutoArray<T> &array, int index) { return index >= 0 && index < array.Size(); }

// Whether a move of dx, dz counts as a move (2 m or more).
bool EditMoved(const Vector3P &from, const Vector3P &to) {
  // Height is ignored and the squared distance is compared with 2 squared, which needs no root: a
  // shift of 2 and 0 gives 4 and counts, a shift of 1 and 1 gives 2 and does not.
  const float dx = to.X() - from.X(), dz = to.Z() - from.Z();
  return dx * dx + dz * dz >= 4;
}

// The fallback is the height to keep when no landscape is loaded.
float EditSurfaceAboveWater(float x, float z, float fallback) {
  return GLandscape ? GLandscape->RoadSurfaceYAboveWater(x, z) : fallback;
}

// The item moved by the offset onto the surface above water.
void EditTranslate(Vector3P &position, const Vector3P &offset) {
  position += offset;
  // The surface height replaces the Y just computed, so the Y of the offset has an effect only
  // without a landscape.
  position[1] = EditSurfaceAboveWater(position.X(), position.Z(), position.Y());
}

// The position turned clockwise (seen from above) by the angle about the
// centre, onto the surface above water.
void EditRotate(Vector3P &position, const Vector3P &center, float angle) {
  // The angle is in radians. For a centre at 0, 0, a point at x 0, z 10 and a quarter turn, x
  // becomes 0 + 10 * 1 = 10 and z becomes 10 * 0 - 0 = 0, so a point to the north ends up in the
  // east.
  const double c = std::cos(double(angle)), s = std::sin(double(angle));
  const double dx = position.X() - center.X(), dz = position.Z() - center.Z();
  const float x = float(center.X() + dx * c + dz * s), z = float(center.Z() + dz * c - dx * s);
  position = Vector3P(x, EditSurfaceAboveWater(x, z, position.Y()), z);
}

// Rotations take radians while the azimut and angle fields are kept in degrees, hence the
// conversion before adding to them.
float EditDegrees(float angle) { return float(double(angle) * ArcadeDegrees); }

bool EditHoldsId(const AutoArray<int> &list, int id) {
  for (int i = 0; i < list.Size(); ++i)
    if (list[i] == id) return true;
  return false;
}

void EditRemoveId(AutoArray<int> &list, int id) {
  // Runs from the end because a deletion moves the later elements down; going forward would skip
  // the element after each deleted one. Repeated ids are all removed.
  for (int i = list.Size() - 1; i >= 0; --i)
    if (list[i] == id) list.Delete(i);
}

// Whether the two lists share an id.
bool EditShareId(const AutoArray<int> &a, const AutoArray<int> &b) {
  for (int i = 0; i < a.Size(); ++i)
    if (EditHoldsId(b, a[i])) return true;
  return false;
}

// Adds to sum and count without resetting them, so that several lists can be totalled in turn. The
// caller must start both at zero and must allow for a count of 0 before dividing.
template <class Item> void EditSumItems(const AutoArray<Item> &items, Vector3P &sum, int &count, bool selectedOnly) {
  for (int i = 0; i < items.Size(); ++i)
    if (!selectedOnly || items[i].selected) {
      sum += items[i].position;
      ++count;
    }
}

template <class Item> void EditSelectItems(AutoArray<Item> &items, bool selected) {
  for (int i = 0; i < items.Size(); ++i) items[i].selected = selected;
}

// The renaming of one kind of names: the pairs (old, new), case ignored.
struct EditRenames {
  std::vector<std::pair<RString, RString>> pairs;
  RString Map(const RString &name) const {
    // The first pair that matches wins, so a name added twice maps to one new name for all its
    // users. Names without a pair come back unchanged.
    for (const auto &pair : pairs)
      if (EditSameName(pair.first, name.Data())) return pair.second;
    return name;
  }
  // A name that clashes gets the first "%s_%d" that the test finds free.
  template <class Taken> void Add(const RString &name, Taken taken) {
    // Unnamed items are left alone: an empty name would match other unnamed items and count as a
    // clash. If alpha and alpha_1 are both taken, alpha is paired with alpha_2.
    if (name.IsEmpty() || !taken(name)) return;
    for (int n = 1;; ++n) {
      char buffer[512];
      std::snprintf(buffer, sizeof buffer, "%s_%d", name.Data(), n);
      const RString candidate(buffer);
      if (!taken(candidate)) {
        pairs.emplace_back(name, candidate);
        return;
      }
    }
  }
};

} // namespace

// ---- groups ----

bool ArcadeEffects::DoesAnything() const {
  // The sound and the track mark "nothing" with the text $NONE$, while the voice and the other two
  // sounds mark it with an empty string. An empty sound therefore counts as an effect.
  return !EditSameName(sound, "$NONE$") || !voice.IsEmpty() || !soundEnv.IsEmpty() || !soundDet.IsEmpty() ||
         !EditSameName(track, "$NONE$") || titleType != TitleNone;
}

// Gives the group one leader, the unit of highest rank, and takes the group's side from it. An
// empty group is left as it is, including its side.
void ArcadeGroup::SelectLeader() {
  if (units.Size() == 0) return;
  int best = 0;
  for (int i = 0; i < units.Size(); ++i) {
    units[i].leader = false;
    // The strict comparison lets the earliest unit win a tie: for ranks 1, 3, 3 the second unit
    // leads.
    if (units[i].rank > units[best].rank) best = i;
  }
  // Set only after the loop, which clears the flag of each unit it passes, the best one included.
  units[best].leader = true;
  side = units[best].side;
}

void ArcadeGroup::Translate(const Vector3P &offset) {
  for (int i = 0; i < units.Size(); ++i) EditTranslate(units[i].position, offset);
  for (int i = 0; i < sensors.Size(); ++i) EditTranslate(sensors[i].position, offset);
  for (int i = 0; i < waypoints.Size(); ++i) EditTranslate(waypoints[i].position, offset);
}

// Units and triggers also have a heading that must turn with their position, or a rotated
// formation would face the old way; for waypoints only the position is turned.
void ArcadeGroup::Rotate(const Vector3P &center, float angle, bool selectedOnly) {
  for (int i = 0; i < units.Size(); ++i)
    if (!selectedOnly || units[i].selected) {
      units[i].azimut += EditDegrees(angle);
      EditRotate(units[i].position, center, angle);
    }
  for (int i = 0; i < sensors.Size(); ++i)
    if (!selectedOnly || sensors[i].selected) {
      sensors[i].angle += EditDegrees(angle);
      EditRotate(sensors[i].position, center, angle);
    }
  for (int i = 0; i < waypoints.Size(); ++i)
    if (!selectedOnly || waypoints[i].selected) EditRotate(waypoints[i].position, center, angle);
}

void ArcadeGroup::SumPositions(Vector3P &sum, int &count, bool selectedOnly) const {
  EditSumItems(units, sum, count, selectedOnly);
  EditSumItems(sensors, sum, count, selectedOnly);
  EditSumItems(waypoints, sum, count, selectedOnly);
}

void ArcadeGroup::Select(bool selected) {
  EditSelectItems(units, selected);
  EditSelectItems(sensors, selected);
  EditSelectItems(waypoints, selected);
}

// ---- units ----

void ArcadeTemplate::SetUnit(int &group, int &index, const ArcadeUnit &unit) {
  ArcadeUnit *stored = nullptr;
  if (index < 0) {
    if (EditIsEmptySide(unit.side)) {
      group = -1;
      index = emptyVehicles.Add(unit);
      stored = &emptyVehicles[index];
      // Discards the id the caller's unit came with, so that the code at the end draws a new one
      // and an added copy never shares the id of its model. A replaced unit keeps the id passed
      // in, unless that is negative.
      stored->id = -1;
    } else {
      int best = -1;
      // This is a squared distance, so the search reaches 100 m. A leader 60 m and 80 m away along
      // the two axes gives 3600 + 6400 = 10000 and is still accepted.
      float bestDistance = 10000;
      for (int g = 0; g < groups.Size(); ++g) {
        const ArcadeGroup &candidate = groups[g];
        if (candidate.side != unit.side) continue;
        for (int i = 0; i < candidate.units.Size(); ++i) {
          if (!candidate.units[i].leader) continue;
          const float dx = candidate.units[i].position.X() - unit.position.X();
          const float dz = candidate.units[i].position.Z() - unit.position.Z();
          const float distance = dx * dx + dz * dz;
          // Because equality is accepted, the later of two equally near groups is chosen.
          if (distance <= bestDistance) bestDistance = distance, best = g;
          // A group has a single leader, so its remaining units need no look.
          break;
        }
      }
      // A near leader of the same side takes precedence over the group the caller named. Without
      // one, the caller's group is used if it exists, and otherwise a new group is made.
      if (best >= 0) group = best;
      if (!EditInRange(groups, group)) {
        ArcadeGroup added;
        added.side = unit.side;
        group = groups.Add(added);
      }
      index = groups[group].units.Add(unit);
      // The pointer is taken after the Add so that it refers to the stored copy; nothing below
      // adds to the lists while it is in use.
      stored = &groups[group].units[index];
      stored->id = -1;
    }
  } else if (EditIsEmptySide(unit.side)) {
    group = -1;
    if (!EditInRange(emptyVehicles, index)) return;
    stored = &emptyVehicles[index];
    *stored = unit;
  } else {
    if (!EditInRange(groups, group) || !EditInRange(groups[group].units, index)) return;
    stored = &groups[group].units[index];
    *stored = unit;
  }
  // A template has one player at most: when this unit takes a player role, the other holders lose
  // theirs. The stored unit is told apart by its address, as its id may still be unset here.
  if (EditIsPlayer(stored->player)) {
    auto demote = [&](ArcadeUnit &other) {
      if (&other != stored && EditIsPlayer(other.player)) other.player = APNonplayable;
    };
    for (int g = 0; g < groups.Size(); ++g)
      for (int i = 0; i < groups[g].units.Size(); ++i) demote(groups[g].units[i]);
    for (int i = 0; i < emptyVehicles.Size(); ++i) demote(emptyVehicles[i]);
    // The global player side follows the unit that has just become the player.
    GPlayerSide = stored->side;
  }
  stored->LoadDerivedData(false);
  if (stored->id < 0) stored->id = nextVehicleId++;
  // Comes last, because the new or replaced unit may outrank the old leader, which can also change
  // the side of the group.
  if (group >= 0) groups[group].SelectLeader();
}

// An absent rank, or one that is a class or an array, gives RankPrivate without a message; only a
// name that the table does not know is logged.
int32_t ReadClassRank(const ParamEntry &cls) {
  ParamEntryPtr rankEntry = cls.FindEntry("rank");
  if (!rankEntry || rankEntry->IsClass() || rankEntry->IsArray()) return RankPrivate;
  const RString rankName = rankEntry->GetValue();
  const int32_t rank = GetEnumValue(RankArchiveNames, rankName.Data() ? rankName.Data() : "");
  // An unknown name would give a skill far below 0 and index no table.
  if (rank != EnumValueNotFound) return rank;
  LogReportLine("%s: unknown rank %s", cls.GetName().Data(), rankName.Data() ? rankName.Data() : "");
  return RankPrivate;
}

void ArcadeTemplate::AddGroupFromConfig(const ParamEntry &cls, const Vector3P &position) {
  // The reference stays usable through the loop because only the group's units grow there, not the
  // list of groups.
  ArcadeGroup &group = groups[groups.Add(ArcadeGroup())];
  for (int i = 0; i < cls.GetEntryCount(); ++i) {
    ParamEntryPtr entry = cls.GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    ArcadeUnit unit;
    if (ParamEntryPtr side = entry->FindEntry("side")) unit.side = side->GetInt();
    if (ParamEntryPtr vehicle = entry->FindEntry("vehicle")) unit.vehicle = vehicle->GetValue();
    unit.LoadDerivedData(false);
    // Rank and skill are set after LoadDerivedData, so the values from the config are the ones
    // that stand.
    unit.rank = ReadClassRank(*entry);
    unit.skill = SkillFromRank(unit.rank);
    Vector3P offset(0, 0, 0);
    // The config lists the height last whereas Vector3P has it in the middle: [10, 20, 0] becomes
    // X 10, Y 0, Z 20. A missing or shorter array leaves the unit at the group's position.
    if (ParamEntryPtr at = entry->FindEntry("position"); at && at->IsArray() && at->GetSize() >= 3)
      offset = Vector3P((*at)[0].GetFloat(), (*at)[2].GetFloat(), (*at)[1].GetFloat());
    unit.position = position + offset;
    unit.id = nextVehicleId++;
    group.units.Add(unit);
  }
  group.SelectLeader();
}

// A negative target splits the unit off into a group of its own; otherwise it joins the target
// group. False means that nothing was changed.
bool ArcadeTemplate::MoveUnitToGroup(int group, int index, int target) {
  if (!EditInRange(groups, group) || !EditInRange(groups[group].units, index)) return false;
  if (target < 0) {
    // A lone unit already has a group of its own, so splitting it off would only replace that
    // group and lose its waypoints and triggers.
    if (groups[group].units.Size() < 2) return false;
    ArcadeGroup added;
    added.units.Add(groups[group].units[index]);
    groups[group].units.Delete(index);
    groups[group].SelectLeader();
    // The side of the new group is set here too, from its single unit, before the group is stored.
    added.SelectLeader();
    groups.Add(added);
    return true;
  }
  if (target == group || !EditInRange(groups, target)) return false;
  // A copy is needed, because the deletion below ends the stored unit.
  const ArcadeUnit unit = groups[group].units[index];
  groups[group].units.Delete(index);
  if (groups[group].units.Size() > 0) {
    groups[group].SelectLeader();
  } else {
    // An emptied group goes away together with its waypoints and triggers.
    groups.Delete(group);
    // Deleting a group moves the later ones down: with group 2 deleted, target 5 is now found at
    // 4. Without this step the unit would join the wrong group or index past the end.
    if (target > group) --target;
  }
  groups[target].units.Add(unit);
  groups[target].SelectLeader();
  return true;
}

void ArcadeTemplate::DeleteUnit(int group, int index) {
  int32_t id = -1;
  if (group < 0) {
    if (!EditInRange(emptyVehicles, index)) return;
    // The id is read before the deletion, since it is needed afterwards to clear the links that
    // other units hold to this one.
    id = emptyVehicles[index].id;
    emptyVehicles.Delete(index);
  } else {
    if (!EditInRange(groups, group) || !EditInRange(groups[group].units, index)) return;
    id = groups[group].units[index].id;
    groups[group].units.Delete(index);
    // Removing the last unit removes the group as well, so the caller's indexes of later groups
    // are then one too high.
    if (groups[group].units.Size() > 0)
      groups[group].SelectLeader();
    else
      groups.Delete(group);
  }
  // A negative id was never assigned, so no link can refer to it.
  if (id < 0) return;
  for (int i = 0; i < emptyVehicles.Size(); ++i) EditRemoveId(emptyVehicles[i].synchronizations, id);
  for (int g = 0; g < groups.Size(); ++g)
    for (int i = 0; i < groups[g].units.Size(); ++i) EditRemoveId(groups[g].units[i].synchronizations, id);
}

void ArcadeTemplate::DeleteGroup(int group) {
  if (EditInRange(groups, group)) groups.Delete(group);
}

// ---- waypoints ----

void ArcadeTemplate::SetWaypoint(int group, int index, int &insertAt, const ArcadeWaypoint &waypoint) {
  // With a negative index the waypoint is inserted at insertAt; otherwise the waypoint at index is
  // replaced, and also moved if insertAt names another place. On success insertAt holds the final
  // position.
  if (!EditInRange(groups, group)) return;
  AutoArray<ArcadeWaypoint> &waypoints = groups[group].waypoints;
  if (index >= 0) {
    if (!EditInRange(waypoints, index)) return;
    if (insertAt == index || insertAt < 0) {
      waypoints[index] = waypoint;
      insertAt = index;
      return;
    }
    waypoints.Delete(index);
    // insertAt counts places in the list before the deletion. Moving B in A, B, C, D to place 3
    // leaves A, C, D and lowers insertAt to 2, which gives A, C, B, D: still in front of D.
    if (index < insertAt) --insertAt;
  } else if (insertAt < 0) {
    FailedCheck(ArcadeEditingSource, ArcadeEditingInsertLine, "iwnew >= 0");
    return;
  }
  // A place beyond the end means the end.
  if (insertAt > waypoints.Size()) insertAt = waypoints.Size();
  waypoints.Insert(insertAt, waypoint);
}

void ArcadeTemplate::DeleteWaypoint(int group, int index) {
  if (EditInRange(groups, group) && EditInRange(groups[group].waypoints, index)) groups[group].waypoints.Delete(index);
}

// ---- triggers ----

namespace {
// Maps a negative group to the template's own triggers and gives null for a group that does not
// exist. The pointer leads into the template, so changes through it take effect there.
AutoArray<ArcadeSensor> *EditSensorsOf(ArcadeTemplate &t, int group) {
  if (group < 0) return &t.sensors;
  return EditInRange(t.groups, group) ? &t.groups[group].sensors : nullptr;
}
AutoArray<ArcadeUnit> *EditUnitsOf(ArcadeTemplate &t, int group) {
  if (group < 0) return &t.emptyVehicles;
  return EditInRange(t.groups, group) ? &t.groups[group].units : nullptr;
}
// The pointer must not be kept across an addition to or deletion from the list it points into.
ArcadeUnit *EditUnitAt(ArcadeTemplate &t, int group, int index) {
  AutoArray<ArcadeUnit> *units = EditUnitsOf(t, group);
  return units && EditInRange(*units, index) ? &(*units)[index] : nullptr;
}
ArcadeSensor *EditSensorAt(ArcadeTemplate &t, int group, int index) {
  AutoArray<ArcadeSensor> *list = EditSensorsOf(t, group);
  return list && EditInRange(*list, index) ? &(*list)[index] : nullptr;
}
ArcadeWaypoint *EditWaypointAt(ArcadeTemplate &t, int group, int index) {
  // Waypoints exist only inside groups, so a negative group gives null here, unlike for units and
  // triggers.
  if (!EditInRange(t.groups, group) || !EditInRange(t.groups[group].waypoints, index)) return nullptr;
  return &t.groups[group].waypoints[index];
}
} // namespace

// Returns the index at which the trigger is stored, or -1 if the group or the index does not
// exist.
int ArcadeTemplate::SetSensor(int group, int index, const ArcadeSensor &sensor) {
  AutoArray<ArcadeSensor> *list = EditSensorsOf(*this, group);
  if (!list) return -1;
  if (index < 0) return list->Add(sensor);
  if (!EditInRange(*list, index)) return -1;
  (*list)[index] = sensor;
  return index;
}

void ArcadeTemplate::DeleteSensor(int group, int index) {
  AutoArray<ArcadeSensor> *list = EditSensorsOf(*this, group);
  if (list && EditInRange(*list, index)) list->Delete(index);
}

bool ArcadeTemplate::MoveSensor(int group, int index, int target) {
  // All negative numbers mean the same list, so they are made equal before the comparison;
  // otherwise -1 and -2 would pass as two different places.
  if (group < 0) group = -1;
  if (target < 0) target = -1;
  if (group == target) return false;
  AutoArray<ArcadeSensor> *from = EditSensorsOf(*this, group), *to = EditSensorsOf(*this, target);
  if (!from || !to || !EditInRange(*from, index)) return false;
  // Copied out first, as the deletion shifts the list. The trigger is then added at the end of the
  // other list, so its old index is no longer valid.
  ArcadeSensor sensor = (*from)[index];
  from->Delete(index);
  if (target >= 0) {
    // A trigger owned by a group is activated by that group, so its references to an object, a
    // static object and a vehicle are reset.
    sensor.idObject = 0, sensor.idStatic = -1, sensor.idVehicle = -1;
    sensor.activationBy = ASAGroup;
  } else if (sensor.activationBy == ASAGroup) {
    // Activation by the group makes no sense once the trigger belongs to none; other kinds of
    // activation are kept.
    sensor.activationBy = ASANone;
  }
  to->Add(sensor);
  return true;
}

void ArcadeTemplate::AttachSensorToVehicle(int group, int index, int32_t unitId) {
  ArcadeSensor *sensor = EditSensorAt(*this, group, index);
  if (!sensor) return;
  // A trigger is tied to a vehicle or to a static object, not both, so setting one reference
  // resets the other.
  sensor->idStatic = -1, sensor->idObject = 0, sensor->idVehicle = unitId;
  sensor->activationBy = ASAVehicle;
  // Only triggers outside groups keep such a link. The activation is already ASAVehicle at this
  // point, so MoveSensor leaves it alone; the sensor pointer must not be used after the move.
  if (group >= 0) (void)MoveSensor(group, index, -1);
}

void ArcadeTemplate::AttachSensorToStatic(int group, int index, int32_t staticId, const Vector3P &position) {
  ArcadeSensor *sensor = EditSensorAt(*this, group, index);
  if (!sensor) return;
  sensor->idStatic = staticId;
  // Without a static id or a landscape the object id is 0, for none. The position only guides the
  // search; the trigger itself is not moved to it.
  sensor->idObject = staticId == -1 || !GLandscape ? 0 : GLandscape->GetObjectIdNear(staticId, position).Encode();
  sensor->idVehicle = -1;
  sensor->activationBy = ASAStatic;
  if (group >= 0) (void)MoveSensor(group, index, -1);
}

// ---- markers ----

void ArcadeTemplate::SetMarker(int index, const ArcadeMarker &marker) {
  // A negative index appends. One past the end first fills the gap with default markers: with 2
  // markers and index 4, three are added and the last is overwritten.
  if (index < 0) index = markers.Size();
  while (markers.Size() <= index) markers.Add(ArcadeMarker());
  ArcadeMarker &stored = markers[index];
  stored = marker;
  // The CfgMarkers class of the marker's type overrides the icon and size passed in. If there is
  // no such class, or it lacks an entry, the passed value stays.
  ParamEntryPtr root = Pars().FindEntry("CfgMarkers");
  ParamEntryPtr cls = root && stored.type.Data() && *stored.type.Data() ? root->FindEntry(stored.type.Data())
                                                                          : ParamEntryPtr();
  if (!cls || !cls->IsClass()) return;
  if (ParamEntryPtr icon = cls->FindEntry("icon")) {
    stored.icon = NormalizeTextureName(RString(icon->GetValue()));
    (void)GlobLoadTexture(stored.icon.Data());
  }
  if (ParamEntryPtr size = cls->FindEntry("size")) stored.size = size->GetFloat();
}

void ArcadeTemplate::DeleteMarker(int index) {
  if (EditInRange(markers, index)) markers.Delete(index);
}

// Units refer to markers by name, so this has to run while the marker still exists; after
// DeleteMarker the index would name another marker or none.
void ArcadeTemplate::RemoveMarkerFromUnits(int marker) {
  if (!EditInRange(markers, marker)) return;
  const RString name = markers[marker].name;
  auto remove = [&](ArcadeUnit &unit) {
    for (int i = 0; i < unit.markers.Size(); ++i)
      if (EditSameName(unit.markers[i], name.Data())) {
        unit.markers.Delete(i);
        // One removal per unit is enough, as AddMarkerToUnit does not add a name that the unit
        // already has.
        return;
      }
  };
  for (int g = 0; g < groups.Size(); ++g)
    for (int i = 0; i < groups[g].units.Size(); ++i) remove(groups[g].units[i]);
  for (int i = 0; i < emptyVehicles.Size(); ++i) remove(emptyVehicles[i]);
}

void ArcadeTemplate::AddMarkerToUnit(int group, int index, int marker) {
  ArcadeUnit *unit = EditUnitAt(*this, group, index);
  if (!unit || !EditInRange(markers, marker)) return;
  const RString name = markers[marker].name;
  for (int i = 0; i < unit->markers.Size(); ++i)
    if (EditSameName(unit->markers[i], name.Data())) return;
  unit->markers.Add(name);
}

// ---- synchronisations ----

void ArcadeTemplate::SynchronizeWaypoints(int groupA, int waypointA, int groupB, int waypointB) {
  ArcadeWaypoint *a = EditWaypointAt(*this, groupA, waypointA);
  if (!a) return;
  if (groupB < 0) {
    a->synchronizations.Clear();
    // The former partners still hold the ids just cleared here, so the links are repaired before
    // returning.
    RepairSynchronizations();
    return;
  }
  if (groupB == groupA) return;
  ArcadeWaypoint *b = EditWaypointAt(*this, groupB, waypointB);
  // Waypoints that already share an id are linked; a second id would only duplicate the link.
  if (!b || EditShareId(a->synchronizations, b->synchronizations)) return;
  const int id = nextSyncId++;
  a->synchronizations.Add(id);
  b->synchronizations.Add(id);
}

// Works like SynchronizeWaypoints, except that a trigger may be linked to a waypoint of its own
// group.
void ArcadeTemplate::SynchronizeSensor(int sensorGroup, int sensor, int waypointGroup, int waypoint) {
  ArcadeSensor *s = EditSensorAt(*this, sensorGroup, sensor);
  if (!s) return;
  if (waypointGroup < 0) {
    s->synchronizations.Clear();
    RepairSynchronizations();
    return;
  }
  ArcadeWaypoint *w = EditWaypointAt(*this, waypointGroup, waypoint);
  if (!w || EditShareId(s->synchronizations, w->synchronizations)) return;
  const int id = nextSyncId++;
  s->synchronizations.Add(id);
  w->synchronizations.Add(id);
}

// Toggles the link between two units, each of which stores the id of the other: for units 4 and 7,
// the first call puts 7 in the list of 4 and 4 in the list of 7, and the next call removes both. A
// negative otherIndex drops all links of the unit.
void ArcadeTemplate::SynchronizeUnits(int group, int index, int otherGroup, int otherIndex) {
  ArcadeUnit *unit = EditUnitAt(*this, group, index);
  if (!unit) return;
  if (otherIndex < 0) {
    // Iterates over a copy, so that removing ids from lists inside the loop cannot disturb it.
    const AutoArray<int> partners = unit->synchronizations;
    for (int i = 0; i < partners.Size(); ++i) {
      int g, u;
      // FindUnit has just succeeded, so EditUnitAt cannot give null here. Ids that match no unit
      // are passed over.
      if (FindUnit(partners[i], g, u)) EditRemoveId(EditUnitAt(*this, g, u)->synchronizations, unit->id);
    }
    unit->synchronizations.Clear();
    return;
  }
  ArcadeUnit *other = EditUnitAt(*this, otherGroup, otherIndex);
  if (!other || other == unit) return;
  if (!EditHoldsId(unit->synchronizations, other->id)) {
    unit->synchronizations.Add(other->id);
    // The other side is tested separately, so a link that was present in only one direction is
    // completed without a duplicate.
    if (!EditHoldsId(other->synchronizations, unit->id)) other->synchronizations.Add(unit->id);
  } else {
    EditRemoveId(unit->synchronizations, other->id);
    EditRemoveId(other->synchronizations, unit->id);
  }
}

// ---- searches ----

bool ArcadeTemplate::FindUnit(int32_t id, int &group, int &index) const {
  for (int g = 0; g < groups.Size(); ++g)
    for (int i = 0; i < groups[g].units.Size(); ++i)
      if (groups[g].units[i].id == id) {
        group = g, index = i;
        return true;
      }
  for (int i = 0; i < emptyVehicles.Size(); ++i)
    if (emptyVehicles[i].id == id) {
      group = -1, index = i;
      return true;
    }
  group = index = -1;
  return false;
}

// A player in an empty vehicle belongs to no group, so the result is -1 in that case too.
int ArcadeTemplate::FindPlayerGroup() const {
  for (int g = 0; g < groups.Size(); ++g)
    for (int i = 0; i < groups[g].units.Size(); ++i)
      if (EditIsPlayer(groups[g].units[i].player)) return g;
  return -1;
}

namespace {
// The item of the name in the template's own list first, then in the
// groups' lists in order.
template <class Item>
bool EditFindNamed(const AutoArray<Item> &own, const AutoArray<ArcadeGroup> &groups,
                   AutoArray<Item> ArcadeGroup::*member, const char *name, int &group, int &index) {
  // Unlike FindUnit, this looks through the template's own list before the groups, so an item
  // there hides one of the same name in a group.
  for (int i = 0; i < own.Size(); ++i)
    if (EditSameName(own[i].name, name)) {
      group = -1, index = i;
      return true;
    }
  for (int g = 0; g < groups.Size(); ++g) {
    const AutoArray<Item> &items = groups[g].*member;
    for (int i = 0; i < items.Size(); ++i)
      if (EditSameName(items[i].name, name)) {
        group = g, index = i;
        return true;
      }
  }
  group = index = -1;
  return false;
}
} // namespace

bool ArcadeTemplate::FindUnitByName(const char *name, int &group, int &index) const {
  return EditFindNamed(emptyVehicles, groups, &ArcadeGroup::units, name, group, index);
}

bool ArcadeTemplate::FindSensorByName(const char *name, int &group, int &index) const {
  return EditFindNamed(sensors, groups, &ArcadeGroup::sensors, name, group, index);
}

// ---- moving, rotating, selecting ----

namespace {
// The position is stored exactly as given, with no adjustment to the surface, and it is stored
// even when the result is false: the result only tells whether the item moved 2 m or more.
template <class Item> bool EditMoveItem(Item *item, const Vector3P &position) {
  if (!item) return false;
  const Vector3P from = item->position;
  item->position = position;
  return EditMoved(from, position);
}
} // namespace

bool ArcadeTemplate::MoveUnit(int group, int index, const Vector3P &position) {
  return EditMoveItem(EditUnitAt(*this, group, index), position);
}

bool ArcadeTemplate::MoveGroup(int group, int index, const Vector3P &position) {
  if (!EditInRange(groups, group) || !EditInRange(groups[group].units, index)) return false;
  AutoArray<ArcadeUnit> &units = groups[group].units;
  // The shift is computed before the loop, because the loop also moves the unit it is measured
  // from.
  const float dx = position.X() - units[index].position.X(), dz = position.Z() - units[index].position.Z();
  // All units move by the same shift and so keep their formation, each at the surface height of
  // its new place. The group's waypoints and triggers stay where they are.
  for (int i = 0; i < units.Size(); ++i) {
    Vector3P &at = units[i].position;
    const float x = at.X() + dx, z = at.Z() + dz;
    at = Vector3P(x, GLandscape ? GLandscape->RoadSurfaceY(x, z) : at.Y(), z);
  }
  return dx * dx + dz * dz >= 4;
}

bool ArcadeTemplate::MoveWaypoint(int group, int index, const Vector3P &position) {
  return EditMoveItem(EditWaypointAt(*this, group, index), position);
}

bool ArcadeTemplate::MoveSensorTo(int group, int index, const Vector3P &position) {
  return EditMoveItem(EditSensorAt(*this, group, index), position);
}

bool ArcadeTemplate::MoveMarker(int index, const Vector3P &position) {
  return EditMoveItem(EditInRange(markers, index) ? &markers[index] : nullptr, position);
}

void ArcadeTemplate::Translate(const Vector3P &offset) {
  for (int i = 0; i < emptyVehicles.Size(); ++i) EditTranslate(emptyVehicles[i].position, offset);
  for (int i = 0; i < sensors.Size(); ++i) EditTranslate(sensors[i].position, offset);
  for (int i = 0; i < markers.Size(); ++i) EditTranslate(markers[i].position, offset);
  for (int g = 0; g < groups.Size(); ++g) groups[g].Translate(offset);
}

// All items turn about the same centre, so their arrangement is preserved; empty vehicles,
// triggers and markers also have their heading turned.
void ArcadeTemplate::Rotate(const Vector3P &center, float angle, bool selectedOnly) {
  for (int i = 0; i < emptyVehicles.Size(); ++i)
    if (!selectedOnly || emptyVehicles[i].selected) {
      emptyVehicles[i].azimut += EditDegrees(angle);
      EditRotate(emptyVehicles[i].position, center, angle);
    }
  for (int i = 0; i < sensors.Size(); ++i)
    if (!selectedOnly || sensors[i].selected) {
      sensors[i].angle += EditDegrees(angle);
      EditRotate(sensors[i].position, center, angle);
    }
  for (int i = 0; i < markers.Size(); ++i)
    if (!selectedOnly || markers[i].selected) {
      markers[i].angle += EditDegrees(angle);
      EditRotate(markers[i].position, center, angle);
    }
  for (int g = 0; g < groups.Size(); ++g) groups[g].Rotate(center, angle, selectedOnly);
}

// Covers the same items as Rotate with the same selection flag, so sum divided by count gives the
// middle of what would be turned.
void ArcadeTemplate::SumPositions(Vector3P &sum, int &count, bool selectedOnly) const {
  EditSumItems(emptyVehicles, sum, count, selectedOnly);
  EditSumItems(sensors, sum, count, selectedOnly);
  EditSumItems(markers, sum, count, selectedOnly);
  for (int g = 0; g < groups.Size(); ++g) groups[g].SumPositions(sum, count, selectedOnly);
}

void ArcadeTemplate::ClearSelection() {
  EditSelectItems(emptyVehicles, false);
  EditSelectItems(sensors, false);
  EditSelectItems(markers, false);
  for (int g = 0; g < groups.Size(); ++g) groups[g].Select(false);
}

// ---- combining templates ----

namespace {

// The largest unit id and synchronisation id a template holds (-1 for
// none).
void EditLargestIds(const ArcadeTemplate &t, int64_t &unitId, int64_t &syncId) {
  unitId = syncId = -1;
  // The links of a unit are unit ids, so they count towards unitId, whereas those of triggers and
  // waypoints count towards syncId.
  auto unit = [&](const ArcadeUnit &u) {
    unitId = std::max<int64_t>(unitId, u.id);
    for (int i = 0; i < u.synchronizations.Size(); ++i) unitId = std::max<int64_t>(unitId, u.synchronizations[i]);
  };
  auto sensor = [&](const ArcadeSensor &s) {
    unitId = std::max<int64_t>(unitId, s.idVehicle);
    for (int i = 0; i < s.synchronizations.Size(); ++i) syncId = std::max<int64_t>(syncId, s.synchronizations[i]);
  };
  for (int g = 0; g < t.groups.Size(); ++g) {
    const ArcadeGroup &group = t.groups[g];
    for (int i = 0; i < group.units.Size(); ++i) unit(group.units[i]);
    for (int i = 0; i < group.sensors.Size(); ++i) sensor(group.sensors[i]);
    for (int i = 0; i < group.waypoints.Size(); ++i) {
      const ArcadeWaypoint &w = group.waypoints[i];
      // Waypoint ids are unit ids as well; Merge shifts them by the same amount.
      unitId = std::max<int64_t>(unitId, w.id);
      for (int k = 0; k < w.synchronizations.Size(); ++k) syncId = std::max<int64_t>(syncId, w.synchronizations[k]);
    }
  }
  for (int i = 0; i < t.emptyVehicles.Size(); ++i) unit(t.emptyVehicles[i]);
  for (int i = 0; i < t.sensors.Size(); ++i) sensor(t.sensors[i]);
}

// Whether the other template's ids fit this template's offsets.
bool EditIdsFit(const ArcadeTemplate &t, const ArcadeTemplate &other) {
  int64_t unitId, syncId;
  EditLargestIds(other, unitId, syncId);
  const int64_t limit = INT32_MAX;
  // The sums are made in 64 bits, since they could overflow 32. With nextVehicleId at 2000000000
  // and a largest id of 200000000, the sum of 2200000000 exceeds 2147483647 and does not fit. The
  // other counter is included because Merge adds it to this one.
  return int64_t(t.nextVehicleId) + std::max<int64_t>(unitId, other.nextVehicleId) <= limit &&
         int64_t(t.nextSyncId) + std::max<int64_t>(syncId, other.nextSyncId) <= limit;
}

void EditShiftIds(AutoArray<int> &list, int32_t by) {
  for (int i = 0; i < list.Size(); ++i) list[i] += by;
}

} // namespace

bool ArcadeTemplate::Merge(const ArcadeTemplate &source, const Vector3P &offset) {
  // Declared outside the test because other may point to it for the rest of the method.
  ArcadeTemplate compacted;
  const ArcadeTemplate *other = &source;
  if (!EditIdsFit(*this, source)) {
    // Dense ids keep the links and leave the most room.
    compacted = source;
    compacted.CompactIds();
    other = &compacted;
    if (!EditIdsFit(*this, compacted)) {
      LogReportLine("Merge: the ids of the merged template do not fit; nothing merged");
      // This is the only failing exit, and it comes before the first change, so a refused merge
      // leaves the template as it was.
      return false;
    }
  }
  // The new names must be settled before anything is copied in; later the searches would find the
  // merged items themselves and report clashes with them.
  EditRenames markerNames, unitNames, sensorNames;
  for (int i = 0; i < other->markers.Size(); ++i)
    markerNames.Add(other->markers[i].name, [&](const RString &name) { return FindMarker(name.Data()) != nullptr; });
  auto unitTaken = [&](const RString &name) {
    int g, u;
    return FindUnitByName(name.Data(), g, u);
  };
  auto sensorTaken = [&](const RString &name) {
    int g, s;
    return FindSensorByName(name.Data(), g, s);
  };
  for (int g = 0; g < other->groups.Size(); ++g)
    for (int i = 0; i < other->groups[g].units.Size(); ++i) unitNames.Add(other->groups[g].units[i].name, unitTaken);
  for (int i = 0; i < other->emptyVehicles.Size(); ++i) unitNames.Add(other->emptyVehicles[i].name, unitTaken);
  for (int g = 0; g < other->groups.Size(); ++g)
    for (int i = 0; i < other->groups[g].sensors.Size(); ++i)
      sensorNames.Add(other->groups[g].sensors[i].name, sensorTaken);
  for (int i = 0; i < other->sensors.Size(); ++i) sensorNames.Add(other->sensors[i].name, sensorTaken);

  // With nextVehicleId at 10, a merged unit 3 linked to unit 4 becomes 13 linked to 14. Ids and
  // links move by the same amount, so the links still hold.
  const int32_t unitShift = nextVehicleId, syncShift = nextSyncId;
  auto mapUnit = [&](ArcadeUnit &unit) {
    unit.id += unitShift;
    EditShiftIds(unit.synchronizations, unitShift);
    unit.name = unitNames.Map(unit.name);
    // Units name their markers, so these names have to follow the renaming of the markers.
    for (int k = 0; k < unit.markers.Size(); ++k) unit.markers[k] = markerNames.Map(unit.markers[k]);
  };
  auto mapSensor = [&](ArcadeSensor &sensor) {
    // A negative idVehicle stands for no vehicle and must not be shifted into a real id.
    if (sensor.idVehicle >= 0) sensor.idVehicle += unitShift;
    EditShiftIds(sensor.synchronizations, syncShift);
    sensor.name = sensorNames.Map(sensor.name);
  };
  for (int g = 0; g < other->groups.Size(); ++g) {
    ArcadeGroup &group = groups[groups.Add(other->groups[g])];
    group.Translate(offset);
    for (int i = 0; i < group.units.Size(); ++i) {
      mapUnit(group.units[i]);
      // Group units that are merged in give up any player role, so they do not compete with the
      // player of this template.
      group.units[i].player = APNonplayable;
    }
    for (int i = 0; i < group.sensors.Size(); ++i) mapSensor(group.sensors[i]);
    for (int i = 0; i < group.waypoints.Size(); ++i) {
      ArcadeWaypoint &w = group.waypoints[i];
      if (w.id >= 0) w.id += unitShift;
      EditShiftIds(w.synchronizations, syncShift);
    }
  }
  for (int i = 0; i < other->emptyVehicles.Size(); ++i) {
    ArcadeUnit &unit = emptyVehicles[emptyVehicles.Add(other->emptyVehicles[i])];
    EditTranslate(unit.position, offset);
    mapUnit(unit);
  }
  for (int i = 0; i < other->sensors.Size(); ++i) {
    ArcadeSensor &sensor = sensors[sensors.Add(other->sensors[i])];
    EditTranslate(sensor.position, offset);
    mapSensor(sensor);
  }
  for (int i = 0; i < other->markers.Size(); ++i) {
    ArcadeMarker &marker = markers[markers.Add(other->markers[i])];
    EditTranslate(marker.position, offset);
    marker.name = markerNames.Map(marker.name);
  }
  // The counters move past the merged range: 10 here and 5 in the source give 15, above the
  // shifted ids 10 to 14.
  nextVehicleId += other->nextVehicleId;
  nextSyncId += other->nextSyncId;
  return true;
}

// Copies everything without shifting ids, renaming or moving, so the caller must make sure that
// the ids of the two templates do not collide; otherwise a link could lead to the wrong item.
void ArcadeTemplate::Append(const ArcadeTemplate &other) {
  for (int g = 0; g < other.groups.Size(); ++g) groups.Add(other.groups[g]);
  for (int i = 0; i < other.emptyVehicles.Size(); ++i) emptyVehicles.Add(other.emptyVehicles[i]);
  for (int i = 0; i < other.sensors.Size(); ++i) sensors.Add(other.sensors[i]);
  for (int i = 0; i < other.markers.Size(); ++i) markers.Add(other.markers[i]);
  // Since ids are not shifted, the larger counter is enough: 10 and 7 give 10.
  nextVehicleId = std::max(nextVehicleId, other.nextVehicleId);
  nextSyncId = std::max(nextSyncId, other.nextSyncId);
}

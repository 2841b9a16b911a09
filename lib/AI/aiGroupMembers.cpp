// A group's membership and leadership: units entering and leaving through
// the slot table and the main subgroup, the leader and its election, the
// membership queries, the sort at mission start, the validity check, and
// the group core with its dominant type and direction.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/world.hpp"

namespace {

// Source position of the group's membership check, as the system reports it.
constexpr const char *GroupMembersSourceName = "aiGroup";
constexpr int GroupMembersIdMismatchLine = 1198;

AIUnit *GroupMembersUnitOf(AIBrain *brain) { return brain ? brain->GetUnit() : nullptr; }

// A brain without a unit answers -1 here and 0 in GroupMembersRating, so the sort and the leader
// choice can compare brains without testing for a unit first. The const_cast is there because
// GetUnit is called on a non-const brain; nothing is changed through it.
int GroupMembersRank(const AIBrain *brain) {
  const AIUnit *unit = brain ? const_cast<AIBrain *>(brain)->GetUnit() : nullptr;
  return unit ? int(unit->GetRank()) : -1;
}

float GroupMembersRating(const AIBrain *brain) {
  const AIUnit *unit = brain ? const_cast<AIBrain *>(brain)->GetUnit() : nullptr;
  return unit ? unit->GetExperience() : 0.0f;
}


bool GroupMembersUnconscious(const AIBrain *brain) { return brain->GetLifeState() == LifeUnconscious; }

// The seat order of the sort: the commander of a vehicle first, then units
// on foot, drivers and cargo, then the gunner.
int GroupMembersSeat(const AIBrain *brain) {
  // Smaller numbers sort first. The order of the tests matters: a brain in the observer's place
  // gets 0 before the gunner test is reached, and a gunner who also commands the vehicle gets 2,
  // because the commander test comes after it. A commanding driver gets 1 like the cargo.
  const EntityAI *vehicle = brain->IsInVehicle() ? CastToEntityAI(brain->GetInVehicle()) : nullptr;
  if (!vehicle) return 1;
  if (vehicle->GetObserverBrain() == brain) return 0;
  if (vehicle->GetGunnerBrain() == brain) return 2;
  if (vehicle->CommanderUnit() == brain && vehicle->GetDriverBrain() != brain) return 0;
  return 1;
}

// The index of the last vehicle kind the entity's type is a kind of; -1.
int GroupMembersKindIndex(const Object *entity) {
  const EntityType *type = entity ? entity->GetType() : nullptr;
  if (!type || !GWorld) return -1;
  const auto &kinds = GWorld->VehicleKinds();
  int found = -1;
  // The loop doesn't stop at the first match, so a later entry overrides an earlier one. If an
  // entity matches entries 1 and 4, the answer is 4; reordering the world's table therefore
  // changes weights and dominant types.
  for (int i = 0; i < kinds.Size(); ++i)
    if (kinds[i].type && type->IsKindOf(kinds[i].type.GetRef())) found = i;
  return found;
}

// An entity that matches no kind still weighs 1, so it counts in the core's centre instead of
// vanishing from it.
float GroupMembersWeight(const Object *entity) {
  const int index = GroupMembersKindIndex(entity);
  return index >= 0 ? GWorld->VehicleKinds()[index].value : 1.0f;
}

} // namespace

// Places the brain in the slot only. Its number, its group and its subgroup stay as they are,
// unlike in AddUnit, so the caller has to keep number = slot + 1 true.
void AIGroup::SetSlotUnit(int slot, AIBrain *unit) {
  if (slot < 0 || slot >= MaxUnitId) return;
  if (slot >= _units.Size()) _units.Resize(slot + 1);
  _units[slot].Reset();
  _units[slot]._unit = unit;
}

// The slot is chosen in three steps: a number the unit already carries wins, then the requested
// id, then the first free slot. Numbers start at 1 and slots at 0, so number 3 means slot 2. A
// caller that wants its request honoured must clear the unit's number first, as GroupJoinMove does
// with SetUnitNumber(0).
void AIGroup::AddUnit(AIBrain *unit, int requestedId) {
  if (!unit) return;
  // The main subgroup has to exist before the unit is placed, because the end of this method uses
  // it without a null test.
  if (!GetMainSubgroup()) {
    Ref<AISubgroup> subgroup = new AISubgroup;
    _mainSubgroup = subgroup.GetRef();
    AddSubgroup(subgroup);
  }
  // Scripts pass the id: one past the slot limit would size a huge table.
  if (requestedId > MaxUnitId) {
    LogReportLine("Group %s: requested unit id %d out of range, the first free slot is used", GetDebugName().Data(),
                  requestedId);
    requestedId = 0;
  }
  const int ownId = unit->GetUnitNumber();
  if (ownId > 0) {
    const int index = ownId - 1;
    AIBrain *holder = index < _units.Size() ? _units[index]._unit.GetRef() : nullptr;
    // A carried number is never exchanged for another one: if it is past the limit or its slot
    // belongs to a different brain, the unit is refused before its group or side is touched.
    if (ownId > MaxUnitId || (holder && holder != unit)) {
      FailedCheck(GroupMembersSourceName, GroupMembersIdMismatchLine, "Unit ID mismatch");
      return;
    }
    if (index >= _units.Size()) _units.Resize(index + 1);
    _units[index].Reset();
    _units[index]._unit = unit;
  } else if (requestedId > 0) {
    const int index = requestedId - 1;
    if (index >= _units.Size()) _units.Resize(index + 1);
    // The requested slot goes to the newcomer and its holder moves. With slots 0 to 2 full and id
    // 2 requested, the holder of slot 1 finds no gap, the table grows to four slots and the holder
    // becomes number 4. The Ref keeps the holder alive while the slots are rewritten.
    Ref<AIBrain> displaced = _units[index]._unit;
    if (displaced && displaced != unit) {
      int free = -1;
      for (int i = 0; i < _units.Size() && free < 0; ++i)
        if (!_units[i]._unit && i != index) free = i;
      if (free < 0) {
        free = _units.Size();
        _units.Resize(free + 1);
      }
      // The whole slot is copied before it is reset, so whatever else the slot records moves along
      // with the displaced unit.
      _units[free] = _units[index];
      _units[free]._unit = displaced;
      displaced->SetUnitNumber(free + 1);
    }
    _units[index].Reset();
    _units[index]._unit = unit;
    unit->SetUnitNumber(requestedId);
  } else {
    int free = -1;
    for (int i = 0; i < _units.Size() && free < 0; ++i)
      if (!_units[i]._unit) free = i;
    if (free < 0) {
      free = _units.Size();
      _units.Resize(free + 1);
    }
    _units[free].Reset();
    _units[free]._unit = unit;
    unit->SetUnitNumber(free + 1);
  }
  unit->SetGroup(this);
  // A unit fights for the side of the group it is in.
  if (const AICenter *center = GetCenter()) unit->SetSide(center->GetSide());
  // A brain without an AIUnit gets a slot, a number and a side but joins no subgroup.
  if (AIUnit *asUnit = GroupMembersUnitOf(unit)) GetMainSubgroup()->AddUnit(asUnit);
  UpdateMaxStrength();
}

// Takes the unit out of its slot and its subgroup, then settles the leader. The unit's number
// isn't reset here; GroupJoinMove does that before adding the unit elsewhere. A unit that isn't
// found in its slot is logged, and the remaining steps still run.
void AIGroup::RemoveUnit(AIBrain *unit) {
  if (!unit) return;
  // The slot may hold the last reference to the unit.
  Ref<AIBrain> keep(unit);
  const int index = unit->GetUnitNumber() - 1;
  if (index < 0 || index >= _units.Size()) LogReportLine("Unit index %d out of range", index);
  else if (_units[index]._unit.GetRef() == unit) _units[index]._unit = nullptr;
  else LogReportLine("Wrong unit index %d (unit is not in the slot)", index);
  AIUnit *asUnit = unit->GetUnit();
  if (AISubgroup *subgroup = unit->GetSubgroup(); subgroup && asUnit) subgroup->RemoveUnit(asUnit);
  // This comes after the slot has been cleared, so the leaving unit no longer holds a place when a
  // successor is elected. An empty group drops its leader without an election.
  if (CountUnits() == 0) _leader = nullptr;
  else if (Leader() == unit) ElectGroupLeader()(this);
  UpdateMaxStrength();
}

void AIGroup::SetLeader(AIBrain *leader) {
  // Setting the present leader again does nothing at all: courage, subgroup leader and pending
  // commands stay as they are.
  if (Leader() == leader) return;
  _leader = leader;
  UpdateCourage();
  if (!leader) return;
  AISubgroup *subgroup = leader->GetSubgroup();
  if (subgroup) subgroup->SelectLeader();
  if (!leader->IsAnyPlayer()) return;
  // A player leader starts without orders pending from the AI.
  if (subgroup) subgroup->ClearCommands();
  if (AISubgroup *main = GetMainSubgroup(); main && main != subgroup) main->ClearCommands();
}

// Null answers false, and a brain without a unit is judged with a rating of 0.
bool AIGroup::IsRatingBelowLimit(const AIBrain *unit) {
  return unit && GroupMembersRating(unit) < GetExperienceLimit();
}

// Walks the slots once, keeping the best brain so far. Brains without a person and the excluded
// one don't compete; null comes back when nobody is left.
AIBrain *AIGroup::LeaderCandidate(const AIBrain *excluded) const {
  AIBrain *best = nullptr;
  for (int i = 0; i < _units.Size(); ++i) {
    AIBrain *unit = _units[i]._unit.GetRef();
    if (!unit || unit == excluded || !unit->GetPerson()) continue;
    if (best) {
      if (!GroupMembersUnconscious(best) && GroupMembersUnconscious(unit)) continue;
      if (!AIGroup::IsRatingBelowLimit(best) && AIGroup::IsRatingBelowLimit(unit)) continue;
    }
    // After the two skips above, differing answers about the limit can only mean that the best so
    // far is below it and this unit is not, so the unit takes over whatever its rank. Between
    // equals the higher rank wins, then the higher rating; on a full tie the earlier slot stays.
    bool better = !best || GroupMembersUnconscious(best) || AIGroup::IsRatingBelowLimit(best) != AIGroup::IsRatingBelowLimit(unit);
    if (!better) {
      const int rank = GroupMembersRank(unit), bestRank = GroupMembersRank(best);
      better = rank > bestRank || (rank == bestRank && GroupMembersRating(unit) > GroupMembersRating(best));
    }
    if (better) best = unit;
  }
  return best;
}

// Asks IsAnyPlayer, where IsPlayerLed asks IsPlayer, so the two can't be swapped freely.
bool AIGroup::IsPlayerGroup() const {
  const AIBrain *leader = Leader();
  return leader && leader->IsAnyPlayer();
}

bool AIGroup::IsPlayerLed() const {
  const AIBrain *leader = Leader();
  return leader && leader->IsPlayer();
}

bool AIGroup::HasPlayer() const {
  for (int i = 0; i < _units.Size(); ++i)
    if (const AIBrain *unit = _units[i]._unit.GetRef(); unit && unit->IsAnyPlayer()) return true;
  return false;
}

bool AIGroup::HasRemoteUnit() const {
  for (int i = 0; i < _units.Size(); ++i) {
    const AIBrain *unit = _units[i]._unit.GetRef();
    const Object *person = unit ? unit->GetPerson() : nullptr;
    if (person && !person->IsLocal()) return true;
  }
  return false;
}

bool AIGroup::HasCameraVehicle() const {
  const Object *camera = GWorld ? GWorld->GetCameraOn() : nullptr;
  // Without this test a unit that has no vehicle would match a missing camera, since null equals
  // null.
  if (!camera) return false;
  for (int i = 0; i < _units.Size(); ++i) {
    const AIBrain *unit = _units[i]._unit.GetRef();
    if (unit && unit->GetVehicle() == camera) return true;
  }
  return false;
}

// Orders the slots by rank, seat, leadership and old number, with empty slots at the end, then
// renumbers the units. For example, a rank 1 unit in slot 0, a gap, and a rank 3 unit in slot 2
// end up as the rank 3 unit with number 1 and the other with number 2.
void AIGroup::SortUnits() {
  const AIBrain *leader = Leader();
  auto before = [leader](const UnitSlot &a, const UnitSlot &b) {
    const AIBrain *ua = a._unit.GetRef(), *ub = b._unit.GetRef();
    if (!ua || !ub) return ua != nullptr && ub == nullptr;
    const int ra = GroupMembersRank(ua), rb = GroupMembersRank(ub);
    if (ra != rb) return ra > rb;
    const int sa = GroupMembersSeat(ua), sb = GroupMembersSeat(ub);
    if (sa != sb) return sa < sb;
    if ((ua == leader) != (ub == leader)) return ua == leader;
    return ua->GetUnitNumber() < ub->GetUnitNumber();
  };
  std::vector<UnitSlot> slots(_units.Data(), _units.Data() + _units.Size());
  std::stable_sort(slots.begin(), slots.end(), before);
  for (int i = 0; i < _units.Size(); ++i) {
    _units[i] = slots[size_t(i)];
    if (AIBrain *unit = _units[i]._unit.GetRef()) unit->SetUnitNumber(i + 1);
  }
}

void AIGroup::PrintDebugHeader() const {
  const NetworkId id = GetNetworkId();
  LogReportLine("Group %s (0x%x) - network ID %d:%d", GetDebugName().Data(),
                unsigned(reinterpret_cast<uintptr_t>(this)), id.creator, id.id);
}

// Checks everything instead of stopping at the first fault, and writes the group header before
// each fault line. It isn't a pure query: a unit whose number disagrees with its slot is dropped
// from that slot. An empty group is valid even without a leader or main subgroup.
bool AIGroup::AssertValid() {
  if (CountUnits() == 0) return true;
  bool valid = true;
  auto fault = [&](const char *line) {
    PrintDebugHeader();
    LogReportLine("%s", line);
    valid = false;
  };
  const AIBrain *leader = Leader();
  if (!leader) fault(" - no leader");
  else if (!leader->GetGroup()) fault(" - leader has no group");
  else if (leader->GetGroup() != this) fault(" - leader from another group");
  if (!GetMainSubgroup()) fault(" - no main subgroup");
  for (int i = 0; i < _units.Size(); ++i) {
    AIBrain *unit = _units[i]._unit.GetRef();
    if (!unit) continue;
    if (unit->GetUnitNumber() != i + 1) {
      char line[64];
      std::snprintf(line, sizeof(line), " - wrong unit ID - should be %d", i + 1);
      fault(line);
      _units[i]._unit = nullptr;
    } else if (!unit->GetGroup()) {
      fault(" - unit with no group");
    } else if (unit->GetGroup() != this) {
      fault(" - unit from another group");
    }
  }
  for (int i = 0; i < _subgroups.Size(); ++i) {
    const AISubgroup *subgroup = _subgroups[i].GetRef();
    if (!subgroup) continue;
    if (!subgroup->GetGroup()) fault(" - subgroup with no group");
    else if (subgroup->GetGroup() != this) fault(" - subgroup from another group");
    if (!subgroup->AssertValid()) valid = false;
  }
  return valid;
}

void AIGroup::LeaveCenter() {
  if (IsLocal()) LeaveCenterAlways();
}

void AIGroup::LeaveCenterAlways() {
  AICenter *center = GetCenter();
  // The link is cut before the centre is called, and nothing of the group is used after that call.
  _center = nullptr;
  if (center) center->RemoveGroup(this);
}

// The core is the part of the group nearest its leader, measured over X and Z only. Only vehicle
// commanders contribute, so a crew counts once. Without a leader's vehicle the old values stay and
// _coreValid isn't set, so a later call tries again.
void AIGroup::UpdateCore(bool onlyIfNotYet) {
  if (onlyIfNotYet && _state._coreValid) return;
  const AIBrain *leader = Leader();
  const Object *leaderEntity = leader ? leader->GetVehicle() : nullptr;
  if (!leaderEntity) return;
  _state._coreValid = true;
  struct Member {
    const Object *entity;
    float dist2;
  };
  std::vector<Member> members;
  const Vector3P origin = leaderEntity->GetPosition();
  for (int i = 0; i < _units.Size(); ++i) {
    const AIBrain *unit = _units[i]._unit.GetRef();
    const Object *entity = unit && unit->IsVehicleCommander() ? unit->GetVehicle() : nullptr;
    if (!entity) continue;
    const Vector3P p = entity->GetPosition();
    const float dx = p.X() - origin.X(), dz = p.Z() - origin.Z();
    members.push_back({entity, dx * dx + dz * dz});
  }
  std::stable_sort(members.begin(), members.end(), [](const Member &a, const Member &b) { return a.dist2 < b.dist2; });
  const int count = int(members.size());
  // The single-precision 0.7 in a wider product: 10 units give 6.99... and
  // so 7 after the step up.
  int n = int(double(count) * double(0.7f));
  // The step up makes the share round upwards: 4 entities give 2.8, cut to 2, then 3. A single
  // entity gives 0, then 1, so it isn't lost; with no entity n stays 0.
  if (n < count) ++n;
  Vector3P sum(0, 0, 0);
  float total = 0;
  for (int i = 0; i < n; ++i) {
    const float weight = GroupMembersWeight(members[size_t(i)].entity);
    sum = sum + members[size_t(i)].entity->GetPosition() * weight;
    total += weight;
  }
  // The test avoids a division by zero when nothing was weighed.
  _state._coreCenter = total > 1.17549435e-38f ? sum * (1.0f / total) : sum;
  float largest = 0;
  for (int i = 0; i < n; ++i) {
    const Vector3P p = members[size_t(i)].entity->GetPosition();
    const float dx = p.X() - _state._coreCenter.X(), dz = p.Z() - _state._coreCenter.Z();
    largest = std::max(largest, dx * dx + dz * dz);
  }
  _state._coreRadius = std::sqrt(largest);
  const float r = _state._coreRadius;
  // Falls in a straight line between the two radii: a radius of 100 gives (150 - 100) / 100 = 0.5.
  _state._compactness = r <= 50.0f ? 1.0f : r >= 150.0f ? 0.0f : (150.0f - r) / 100.0f;
}

void AIGroup::UpdateDominantType() {
  int best = -1;
  for (int i = 0; i < _units.Size(); ++i) {
    const AIBrain *unit = _units[i]._unit.GetRef();
    const Object *entity = unit && unit->IsVehicleCommander() ? unit->GetVehicle() : nullptr;
    const int index = GroupMembersKindIndex(entity);
    if (index < 0) continue;
    // Only a strictly greater value replaces the best, so on a tie the kind met first stays.
    // GWorld can be used untested because an index of 0 or more is only returned when the world
    // exists.
    if (best < 0 || GWorld->VehicleKinds()[index].value > GWorld->VehicleKinds()[best].value) best = index;
  }
  _state._dominantTypeIndex = best;
}

Vector3P AIGroup::GetMainDirection() const {
  const AIBrain *leader = Leader();
  const int w = GetCurrentWaypoint();
  // The direction is the leg from the previous waypoint to the current one, so index 0 has none.
  // Two waypoints at the same place have length 0 and fall through to the main subgroup's
  // direction.
  if (leader && !leader->IsAnyPlayer() && w > 0 && w < _waypoints.Size()) {
    const Vector3P d = GetWaypointPosition(w) - GetWaypointPosition(w - 1);
    const float size = std::sqrt(d.X() * d.X() + d.Y() * d.Y() + d.Z() * d.Z());
    if (size > 0) return d * (1.0f / size);
  }
  const AISubgroup *main = GetMainSubgroup();
  return main ? main->GetDirection() : Vector3P(0, 0, 1);
}

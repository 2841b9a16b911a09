/*
 * Keeps the sides' centres and their groups: who belongs to whom, the missions, vehicles and
 * exposure map, and the reporting of losses. A centre holds its groups in a table where id n sits
 * at index n - 1, and a group holds its units the same way by unit number, so removal from a
 * centre empties a place instead of moving the others. Links run both ways and are changed in
 * pairs, the back link usually first, since clearing the table entry may release the object.
 * Missions run through the inherited MissionMachine with a context built anew for each call.
 * Losses go out over the group's order channel, and a dead unit's subgroup is told directly when
 * there is no one to report it.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiRadioReport.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/World/glob.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

namespace {
// Source position of the group's checks, as the system reports them.
constexpr const char *GroupSourceName = "aiGroup";
constexpr int GroupRemoveSubgroupLine = 1432;
} // namespace

// An id of 0 asks for the place after the last one, not for the first gap: with three places and
// the second empty, the group gets 4. False means that nothing was changed.
bool AICenter::AddGroup(AIGroup *group, int id) {
  if (!group || id < 0 || id > MaxGroupId) return false;
  if (id == 0) {
    id = _groups.Size() + 1;
    if (id > MaxGroupId) return false;
  }
  if (id > _groups.Size()) _groups.Resize(id);
  _groups[id - 1] = group;
  group->SetID(id);
  group->SetCenter(this);
  // The group's units fight for this side.
  for (int i = 0; i < group->NUnits(); ++i)
    if (AIBrain *unit = group->GetUnit(i)) unit->SetSide(_side);
  // The name is made last, when the group already has its id and centre.
  group->InitName();
  return true;
}

// Null when the world has no such vehicle or the vehicle has no brain; InitFromTemplate then
// passes over the unit.
AIBrain *MissionUnitBrain(World &world, const ArcadeUnit &unit) {
  EntityAI *vehicle = CastToEntityAI(world.GetMapVehicle(unit.id));
  return vehicle ? vehicle->GetBrain() : nullptr;
}

void AICenter::InitFromTemplate(const ArcadeTemplate &mission) {
  InitFromTemplate();
  // The side's friendship towards EAST, WEST and GUER is the mission's;
  // civilians stay friends.
  if (_side >= 0 && _side < ArcadeIntel::Sides)
    for (int side = 0; side < ArcadeIntel::Sides; ++side) SetFriendship(side, mission.intel.friends[_side][side]);
  // The friendships are set before this test, so they hold even without a world.
  World *world = GWorld;
  if (!world) return;
  // Each group of the centre's side takes the units its records name: the
  // brains of the world's vehicles whose index is the unit's id.
  for (int g = 0; g < mission.groups.Size(); ++g) {
    const ArcadeGroup &record = mission.groups[g];
    if (record.side != _side) continue;
    Ref<AIGroup> group;
    for (int u = 0; u < record.units.Size(); ++u) {
      AIBrain *unit = MissionUnitBrain(*world, record.units[u]);
      if (!unit) continue;
      // The group is made only when the first unit is found, so a record whose units are all
      // absent leaves no empty group behind. It joins the centre before it takes units, and if no
      // id is left the remaining records are given up as well.
      if (!group) {
        group = new AIGroup();
        if (!AddGroup(group)) return;
      }
      group->AddUnit(unit);
    }
  }
}

RString AICenter::GetDebugName() const {
  if (!_debugName.IsEmpty()) return _debugName;
  const RString side = GetEnumName(SideNames, _side);
  return side.IsEmpty() ? RString("UNKNOWN") : side;
}

namespace {
ParamEntryPtr GroupRadioClass() {
  ParamEntryPtr channels = Pars().FindEntry("RadioChannels");
  return channels && channels->IsClass() ? channels->FindEntry("GroupChannel") : ParamEntryPtr();
}
} // namespace

AIGroup::AIGroup(bool createMainSubgroup)
    : MissionMachine(AIGroupContext{nullptr, this, nullptr}), _targetList(std::make_unique<TargetListInGroup>()),
      _radioChannel(RadioChannel::KindGroup, GroupRadioClass()) {
  // The random offsets keep groups created at the same moment from thinking in step. The sums are
  // done in 64 bits and clamped, because near the start of the clock the subtraction goes below
  // zero.
  const int32_t now = Glob().time;
  _vars = std::make_unique<GameVarSpace>(nullptr, true);
  const float r1 = GRandGen.NextFloat();
  const float r2 = GRandGen.NextFloat();
  // Up to a second back: at 12340 with r1 = 0.25 the last think counts as 12090.
  _lastThinkTime = Time::Clamped(int64_t(now) - int64_t(std::lround(1000.0f * r1)));
  _state._expensiveThinkFrac = int(std::lround(1000.0f * r2 - 0.5f));
  // The current whole second plus the group's own fraction: at 12340 with r2 = 0.25 the fraction
  // is 250 and the time 12250.
  _state._expensiveThinkTime = Time::Clamped(int64_t(now / 1000) * 1000 + _state._expensiveThinkFrac);
  _state._checkCenterDBase = Time::Clamped(int64_t(now) - 60000);
  _state._lastAssignTime = _state._checkCenterDBase;
  _state._lastEnemyDetected = Time(now);
  // Already expired, so the first GetThreshold draws a value.
  _state._thresholdValid = Time::Clamped(int64_t(now) - 1000);
  if (createMainSubgroup) {
    Ref<AISubgroup> subgroup = new AISubgroup;
    _mainSubgroup = subgroup.GetRef();
    AddSubgroup(subgroup);
  }
}

AIGroup::~AIGroup() {
  // The released order of the members: the target list and variables
  // first, the links and the slot table after, the subgroups last.
  _targetList.reset();
  _vars.reset();
  _waypointScript = nullptr;
  _waypoints.Clear();
  _vehicles.Clear();
  // Units and subgroups can outlive the group, so their back links are cleared. One that has since
  // moved to another group keeps its new link.
  for (int i = 0; i < _units.Size(); ++i)
    if (AIBrain *unit = _units[i]._unit.GetRef(); unit && unit->GetGroup() == this) unit->SetGroup(nullptr);
  for (int i = 0; i < _subgroups.Size(); ++i)
    if (AISubgroup *subgroup = _subgroups[i].GetRef(); subgroup && subgroup->GetGroup() == this)
      subgroup->SetGroup(nullptr);
}

// Brings the slot to the state of a newcomer about whom nothing is known. The largest time stands
// for no report deadline, so that SetReportDeadline can lower it to whatever comes first.
void AIGroup::UnitSlot::Reset() {
  _assignTarget = nullptr;
  _assignValidUntil = Time(0);
  _assignTargetState = TargetEnemyCombatState;
  _healthState = _ammoState = _fuelState = _dammageState = RSNormal;
  _reportedDown = false;
  _wounded = false;
  _reportBeforeTime = Time(TimeMax);
}

// The deadline only moves earlier: after 9000, a call with 12000 changes nothing. Units outside
// the group or already reported down are ignored.
void AIGroup::SetReportDeadline(const AIBrain *unit, Time time) {
  UnitSlot *slot = FindSlot(unit);
  if (slot && !slot->_reportedDown && time < slot->_reportBeforeTime) slot->_reportBeforeTime = time;
}

// One random value serves for a minute, so repeated calls agree. Drawn at 100000, it is returned
// until 159999 and replaced by the first call from 160000 on.
float AIGroup::GetThreshold() {
  const Time now(Glob().time);
  if (now >= _state._thresholdValid) {
    _state._threshold = GRandGen.NextFloat();
    _state._thresholdValid = Time::Clamped(int64_t(now.Ms()) + 60000);
  }
  return _state._threshold;
}

RString AIGroup::GetDebugName() const {
  const AICenter *center = GetCenter();
  char buffer[512];
  // A longer text is cut to the buffer and still ends properly.
  if (center) std::snprintf(buffer, sizeof(buffer), "%s %s", center->GetDebugName().Data(), _name.Data());
  else std::snprintf(buffer, sizeof(buffer), "<No center> %s", _name.Data());
  return RString(buffer);
}

Vector3P AIGroup::GetPosition() const {
  const AIBrain *leader = Leader();
  const Object *entity = leader ? leader->GetVehicle() : nullptr;
  // The origin stands for a group with no leader or a leader without a vehicle.
  return entity ? entity->GetPosition() : Vector3P(0, 0, 0);
}

// Does nothing while the group has units. The own link is cleared first and the centre called
// last, because the centre may hold the last reference and no member may be touched after that.
void AIGroup::RemoveFromParent() {
  if (CountUnits() > 0) return;
  AICenter *center = GetCenter();
  _center = nullptr;
  if (center) center->RemoveGroup(this);
}

void AIGroup::SetWaypointScript(WorldLineScript *script) { _waypointScript = script; }

// ---- missions ----

AIGroupContext AIGroup::MissionContext() {
  AIGroupContext context{nullptr, this, nullptr};
  SelectTop(context);
  return context;
}

void AIGroup::SetMission(const Mission &mission) {
  // The old missions go before the context is built, so that it cannot refer to one of them.
  ClearMissions(nullptr);
  AIGroupContext context = MissionContext();
  PushMission(mission, context);
}

bool AIGroup::ThinkMission() {
  // The step may empty the group (it joined another): it then leaves its
  // centre here, after its machine has returned.
  Ref<AIGroup> keep = this;
  AIGroupContext context = MissionContext();
  const bool finished = MissionMachine::Think(context);
  // While units remain the flag stays set and is tested again after the next step. The result was
  // taken before, so leaving the centre does not affect it.
  if (_removeAfterThink && CountUnits() == 0) {
    _removeAfterThink = false;
    RemoveFromParent();
  }
  return finished;
}

bool AIGroup::ResumeMission() {
  AIGroupContext context = MissionContext();
  return Resume(context);
}

// Slots count from 0 and unit numbers from 1: slot 4 gives number 5 and grows a shorter table to
// five places. A null unit empties the slot but keeps it. Setting the same unit again still resets
// what the slot knew about it.
void AIGroup::SetUnit(int slot, AIBrain *unit) {
  if (slot < 0) return;
  if (slot >= _units.Size()) _units.Resize(slot + 1);
  // The previous unit is let go only if it still belongs here; one that has already joined another
  // group must not lose that link.
  if (AIBrain *old = _units[slot]._unit.GetRef(); old && old != unit && old->GetGroup() == this) old->SetGroup(nullptr);
  _units[slot]._unit = unit;
  _units[slot].Reset();
  if (unit) {
    unit->SetGroup(this);
    unit->SetUnitNumber(slot + 1);
  }
}

float AIGroup::GetAggregatedTargetCost(const TargetNormal *record) const {
  return record ? record->GetSubjectiveCost() : 0.0f;
}


AIGroup::UnitSlot *AIGroup::FindSlot(const AIBrain *unit) {
  if (!unit) return nullptr;
  const int index = unit->GetUnitNumber() - 1;
  // The number alone is not enough, since a unit of another group can carry the same one. Number 3
  // leads to index 2, and the slot counts only if it holds this very unit.
  if (index >= 0 && index < _units.Size() && _units[index]._unit.GetRef() == unit) return &_units[index];
  return nullptr;
}

// Turns a unit's answer into the state kept in its slot, which GetWorstState reads later. Fuel and
// ammunition have a low and a critical step here, health and damage only the critical one; other
// answers change nothing.
void AIGroup::ReceiveAnswerState(const AIBrain *unit, int answer) {
  switch (answer) {
  case AnswerHealthCritical: SetHealthState(unit, RSCritical); return;
  case AnswerDammageCritical: SetDammageState(unit, RSCritical); return;
  case AnswerFuelCritical: SetFuelState(unit, RSCritical); return;
  case AnswerAmmoCritical: SetAmmoState(unit, RSCritical); return;
  case AnswerFuelLow: SetFuelState(unit, RSLow); return;
  case AnswerAmmoLow: SetAmmoState(unit, RSLow); return;
  default: return;
  }
}

int AIGroup::GetWorstState(const AIBrain *unit) const {
  const UnitSlot *slot = FindSlot(unit);
  if (!slot) return RSNormal;
  // Taking the maximum relies on the state values growing with severity, so a new state must be
  // numbered by how bad it is.
  return std::max({slot->_healthState, slot->_ammoState, slot->_fuelState, slot->_dammageState});
}

// A subgroup already listed is not added twice, only linked to this group again. A new one takes
// the first empty entry before the list grows.
void AIGroup::AddSubgroup(AISubgroup *subgroup) {
  if (!subgroup) return;
  if (FindSubgroup(subgroup) < 0) {
    int free = -1;
    for (int i = 0; i < _subgroups.Size() && free < 0; ++i)
      if (!_subgroups[i]) free = i;
    if (free >= 0) _subgroups[free] = subgroup;
    else _subgroups.Add(subgroup);
  }
  subgroup->SetGroup(this);
}

void AIGroup::RemoveSubgroup(AISubgroup *subgroup) {
  if (!subgroup) return;
  if (subgroup->NUnits() > 0 || subgroup == GetMainSubgroup()) {
    FailedCheck(GroupSourceName, GroupRemoveSubgroupLine, "Cannot remove a subgroup with units or the main one");
    return;
  }
  const int index = FindSubgroup(subgroup);
  if (index < 0) return;
  // The list may hold the last reference, so the subgroup is kept until the call ends.
  Ref<AISubgroup> keep(subgroup);
  if (subgroup->GetGroup() == this) subgroup->SetGroup(nullptr);
  _subgroups.Delete(index);
}

int AIGroup::FindSubgroup(const AISubgroup *subgroup) const {
  if (!subgroup) return -1;
  for (int i = 0; i < _subgroups.Size(); ++i)
    if (_subgroups[i].GetRef() == subgroup) return i;
  return -1;
}

// The new main subgroup is listed first, so the link does not point outside the group's own list.
// Null clears the link but leaves the former main subgroup listed.
void AIGroup::SetMainSubgroup(AISubgroup *subgroup) {
  if (subgroup) AddSubgroup(subgroup);
  _mainSubgroup = subgroup;
}

// Writes only the side and the id, from which LoadRef finds the group again. A group without a
// centre is written with the unknown side.
LSError AIGroup::SaveRef(ParamArchive &ar) {
  AICenter *center = GetCenter();
  int32_t side = center ? center->GetSide() : TSideUnknown;
  int32_t id = _id;
  PAR_CHECK(ar.SerializeEnum("side", side, 1, SideNames));
  PAR_CHECK(ar.Serialize("id", id, 1));
  return LSOK;
}

AIGroup *AIGroup::LoadRef(ParamArchive &ar) {
  // The reference's values are plain values, read as in the first pass.
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  int32_t side = -1, id = 0;
  const bool read = ar.SerializeEnum("side", side, 1, SideNames) == LSOK && ar.Serialize("id", id, 1) == LSOK;
  // The pass is put back before the first return, so a failed read leaves the archive as the
  // caller had it.
  ar.SetPass(pass);
  if (!read || !GWorld) return nullptr;
  // Only the fighting sides, the civilians and the logic have centres.
  if (!((side >= TEast && side <= TCivilian) || side == TLogic)) return nullptr;
  AICenter *center = GWorld->GetCenter(side);
  // The group is looked up and not created, so it has to be in its centre already; otherwise the
  // result is null.
  return center ? center->GetGroup(id) : nullptr;
}

int AICenter::CountGroups() const {
  int count = 0;
  for (int i = 0; i < _groups.Size(); ++i) count += _groups[i] ? 1 : 0;
  return count;
}

// Differs from CountGroups when there are gaps: with places 1 and 3 taken and 2 empty, this gives
// 3 and the count is 2.
int AICenter::HighestGroupId() const {
  for (int i = _groups.Size(); i > 0; --i)
    if (_groups[i - 1]) return i;
  return 0;
}

void AICenter::NewMission(AIGroup *group, const Mission &mission) {
  if (group) group->SetMission(mission);
}

// The place is emptied and not deleted, since deleting it would shift later groups away from their
// ids. The group's link is cleared before that, because emptying the place may release the group.
void AICenter::RemoveGroup(AIGroup *group) {
  if (!group) return;
  for (int i = 0; i < _groups.Size(); ++i) {
    if (_groups[i].GetRef() != group) continue;
    if (group->GetCenter() == this) group->SetCenter(nullptr);
    _groups[i] = nullptr;
    return;
  }
}

// Empty places are normal and skipped. The first group whose link does not lead back here is
// logged and ends the check.
bool AICenter::AssertValid() const {
  for (int i = 0; i < _groups.Size(); ++i) {
    const AIGroup *group = _groups[i].GetRef();
    if (!group) continue;
    if (!group->GetCenter()) {
      LogReportLine(" - group with no center");
      return false;
    }
    if (group->GetCenter() != this) {
      LogReportLine(" - group from another center");
      return false;
    }
  }
  return true;
}

// Makes the centre's knowledge of an object look the given number of seconds old: at 60000 with 10
// seconds the times become 50000. The loop goes on after a match, so further records of the same
// object are set too.
void AICenter::SetTargetAge(const Object *object, float seconds) {
  if (!object) return;
  const Time then = Time(Glob().time).AddSeconds(-seconds);
  for (int i = 0; i < _targets.Size(); ++i) {
    AITargetInfo &info = _targets[i];
    if (info.idExact.GetLink() != object) continue;
    info.sideTime = info.typeTime = info.lastSeen = then;
  }
}

// The old map is dropped before the tests, so a side or mode that has no map ends with size 0 and
// GetExposure answers 0 everywhere. Size and cells are set together, as the size is the bound for
// later reads.
void AICenter::InitExposureMap(int size) {
  _exposure.clear();
  _exposureSize = 0;
  if (_side < 0 || _side >= FriendshipSides || _mode == ModeNone || size <= 0) return;
  _exposureSize = size;
  // The factors are widened first, so the product is not formed in int.
  _exposure.assign(size_t(size) * size_t(size), 0u);
}

float AICenter::GetExposure(int x, int z) const {
  if (x < 0 || z < 0 || x >= _exposureSize || z >= _exposureSize) return 0.0f;
  const uint32_t cell = _exposure[size_t(z) * _exposureSize + x];
  // The three low bytes of a cell are added and the top byte is ignored. A cell of 0x00010203
  // gives 3 + 2 + 1 = 6, hence 99.0.
  const int sum = int(cell & 0xFF) + int((cell >> 8) & 0xFF) + int((cell >> 16) & 0xFF);
  return float(sum) * 16.5f;
}

float AICenter::GetExposureAt(const Vector3P &position) const {
  const float grid = GLandscape ? GLandscape->GetLandGrid() : 0.0f;
  // Written this way round, the test also turns away a grid that is not a number, as well as zero
  // before the division.
  if (!(grid > 0.0f)) return 0.0f;
  // Rounding down matters below zero: with a grid of 50, an x of -5 falls in square -1 and so off
  // the map, where plain truncation would put it in square 0.
  const float x = std::floor(position.X() / grid), z = std::floor(position.Z() / grid);
  // A place off any map (or not finite) has no square and so no exposure.
  if (!(std::fabs(x) < 1e6f) || !(std::fabs(z) < 1e6f)) return 0.0f;
  return GetExposure(int(x), int(z));
}

// A unit has one entry at most, with the earliest time asked for: 5000 followed by 3000 leaves
// 3000, and a later 8000 changes nothing.
void AIGroup::ScheduleReport(AIBrain *unit, int32_t timeMs) {
  if (!unit) return;
  for (ScheduledReport &report : _scheduledReports) {
    if (report.unit.GetLink() != unit) continue;
    report.timeMs = std::min(report.timeMs, timeMs);
    return;
  }
  ScheduledReport &report = _scheduledReports.Access(_scheduledReports.Size());
  report.unit = unit;
  report.timeMs = timeMs;
}

namespace {
// The unit no longer counts the vehicle as its assigned one.
void GroupForgetVehicle(AIBrain *unit, const Transport *vehicle) {
  // A unit that has meanwhile been assigned another vehicle keeps it.
  if (unit && unit->GetVehicleAssigned() == vehicle) unit->UnassignVehicle();
}

void GroupClearGunnerAssignments(const RefArray<Turret> &turrets, const Transport *vehicle) {
  for (const Ref<Turret> &turret : turrets) {
    if (!turret) continue;
    // The gunner is told before the turret's link is cleared, since that link is the way to him.
    // Turrets mounted on this one are handled in the same way by the call below.
    GroupForgetVehicle(turret->GetGunnerAssigned(), vehicle);
    turret->SetGunnerAssigned(nullptr);
    GroupClearGunnerAssignments(turret->GetTurrets(), vehicle);
  }
}

// The type's "cost" the vehicle list is ordered by.
float GroupVehicleCost(const Object *vehicle) {
  const EntityAI *entity = CastToEntityAI(vehicle);
  const EntityAIType *type = entity ? entity->GetAIType() : nullptr;
  // A missing vehicle or type costs 0, which puts it towards the end of the list.
  return type ? type->GetCost() : 0.0f;
}
} // namespace

// Cuts the ties from both sides: the crew forget the vehicle and the vehicle forgets its group and
// crew. This happens, and the vehicle is noted as removed, even if it was not in the list.
void AIGroup::RemoveVehicle(Transport *vehicle) {
  if (!vehicle) return;
  for (int i = 0; i < _vehicles.Size(); ++i) {
    if (_vehicles[i].GetLink() != vehicle) continue;
    _vehicles.Delete(i);
    break;
  }
  _removedVehicles.Add(SoftLink<Object>(vehicle));
  vehicle->SetGroupAssigned(nullptr);
  GroupForgetVehicle(vehicle->GetDriverAssigned(), vehicle);
  vehicle->SetDriverAssigned(nullptr);
  for (int i = 0; i < vehicle->GetCargoAssignedCount(); ++i) GroupForgetVehicle(vehicle->GetCargoAssigned(i), vehicle);
  GroupClearGunnerAssignments(vehicle->GetTurrets(), vehicle);
  // The cargo places are cleared after the loop above, which still needs them to find the units.
  vehicle->ClearCargoAssignments();
}

void AIGroup::ResetWaypoints() {
  _waypoints.Clear();
  // The list is not left empty: entry 0 is made at once and serves as the origin.
  AIWaypoint &origin = _waypoints.Access(0);
  origin.position = Vector3P(0, 0, 0);
}

int AIGroup::AddVehicle(Object *vehicle) {
  if (!vehicle) return -1;
  // Entries whose vehicle is gone are dropped first, going backwards so that a deletion does not
  // shift entries still to be visited.
  for (int i = _vehicles.Size() - 1; i >= 0; --i)
    if (!_vehicles[i].GetLink()) _vehicles.Delete(i);
  for (int i = 0; i < _vehicles.Size(); ++i)
    if (_vehicles[i].GetLink() == vehicle) return i;
  if (auto *transport = dynamic_cast<Transport *>(vehicle)) transport->SetGroupAssigned(this);
  const float cost = GroupVehicleCost(vehicle);
  int at = _vehicles.Size();
  // The list runs from the dearest to the cheapest, and a newcomer goes before those of equal
  // cost. Among 500, 300 and 300, a new 300 lands at index 1; one cheaper than all the others goes
  // to the end.
  for (int i = 0; i < _vehicles.Size() && at == _vehicles.Size(); ++i)
    if (GroupVehicleCost(_vehicles[i].GetLink()) <= cost) at = i;
  _vehicles.Insert(at, SoftLink<Object>(vehicle));
  return at;
}

// Unlike RemoveFromParent this does not ask whether units remain, only whether the group is local.
void AIGroup::RemoveFromCenter() {
  if (!IsLocal()) return;
  AICenter *center = GetCenter();
  // The centre may hold the last reference: keep the group while it goes.
  Ref<AIGroup> keep(this);
  SetCenter(nullptr);
  if (center) center->RemoveGroup(this);
}

void AIGroup::SendFireStatus(AIBrain *unit, const char *answer, const char *sentence) {
  FireStatusMessage &message = _sentFireStatus.Access(_sentFireStatus.Size());
  message.unit = unit;
  message.answer = answer;
  message.sentence = sentence;
}

namespace {

// Whether a report that the unit was lost waits on the channel or is being
// said.
bool GroupLossReportPending(const RadioChannel &channel, const AIBrain *unit) {
  const auto about = [unit](const RadioMessage *message) {
    const auto *report = dynamic_cast<const RadioMessageUnitKilled *>(message);
    return report && report->GetWho() == unit;
  };
  for (int i = 0; i < channel.GetQueued().Size(); ++i)
    if (about(channel.GetQueued()[i].GetRef())) return true;
  // With nothing being said the message is null, the cast gives null too, and the answer is no.
  return about(channel.GetActualMessage());
}

// The dead unit's subgroup learns at once that it is gone.
void GroupUnitGone(AIBrain *unit) {
  // Not being alive is not enough here: only a unit in the state LifeDead is announced to its
  // subgroup as destroyed.
  if (!unit || unit->GetLifeState() != LifeDead) return;
  AISubgroup *subgroup = unit->GetSubgroup();
  if (AIUnit *asUnit = unit->GetUnit(); subgroup && asUnit) subgroup->ReceiveAnswer(asUnit, AI::AnswerDestroyed);
}

// A lost unit reported by the reporter of this machine; without a reporter
// a dead unit is gone at once.
void GroupReportLoss(AIGroup &group, AIBrain *reporter, AIBrain *unit) {
  if (!reporter) GroupUnitGone(unit);
  else if (reporter->IsAILocal()) group.ReportUnitKilled(reporter, unit);
}

} // namespace

void AIGroup::ReportUnitKilled(AIBrain *reporter, AIBrain *dead) {
  if (!dead) return;
  RadioChannel *channel = GetOrderChannel();
  // Can be called repeatedly for one unit: a report still waiting or being said stops a second
  // one. Once the unit is marked as reported down no message is sent, and its subgroup is told
  // directly.
  if (GroupLossReportPending(*channel, dead)) return;
  if (IsReportedDown(dead)) {
    GroupUnitGone(dead);
    return;
  }
  channel->Transmit(new RadioMessageUnitKilled(reporter, dead));
}

// Someone in the given vehicle is taken at once, wherever his slot is. Otherwise the first local
// unit that is not a player is preferred to the first living one. With a player in slot 0, a
// remote unit in 1 and a local AI in 2, the last is chosen. Null means that nobody lives.
AIBrain *AIGroup::LossReporter(const Object *vehicle) const {
  AIBrain *firstLiving = nullptr, *firstFit = nullptr;
  for (int i = 0; i < _units.Size(); ++i) {
    AIBrain *unit = _units[i]._unit.GetRef();
    if (!unit || !unit->IsAlive()) continue;
    if (vehicle && unit->GetVehicle() == vehicle) return unit;
    if (!firstLiving) firstLiving = unit;
    const Object *person = unit->GetPerson();
    if (!firstFit && !unit->IsPlayer() && person && person->IsLocal()) firstFit = unit;
  }
  return firstFit ? firstFit : firstLiving;
}

void AIGroup::ReportDeadUnits(const Object *vehicle) {
  Ref<AIGroup> keep(this);
  // Chosen once, so one reporter speaks for all the losses of this call.
  AIBrain *reporter = LossReporter(vehicle);
  // Hearing of a dead unit can take it out of its slot: the list is taken
  // first.
  std::vector<Ref<AIBrain>> lost;
  for (int i = 0; i < _units.Size(); ++i)
    if (AIBrain *unit = _units[i]._unit.GetRef(); unit && !unit->IsAlive()) lost.push_back(unit);
  for (const Ref<AIBrain> &unit : lost) GroupReportLoss(*this, reporter, unit);
}

void AIGroup::ReportUnitLost(AIBrain *unit) {
  if (!unit || unit->IsAlive()) return;
  Ref<AIGroup> keep(this);
  // The report can take the unit out of its slot, so it is held until the call ends.
  Ref<AIBrain> held(unit);
  GroupReportLoss(*this, LossReporter(nullptr), unit);
}

// ---- the AI step of centres and groups ----

void AICenter::Simulate() {
  PROFILE_SCOPE(aiCnt, "ai");
  ++_simulateCount;
}

// Grows with the time since the last think, faster for a group with a vehicle at a low level
// number, and stops at 1. At level 0, 0.6 seconds give 1.2, cut to 1; at level 1, 0.4 seconds give
// 0.4.
float AIGroup::GetThinkPriority() const {
  // The factor of each simulation level, and of the level of no vehicle.
  static constexpr float LevelFactor[] = {2.0f, 1.0f, 0.5f, 0.25f, 0.25f};
  // The index of the last factor, used when no unit has a vehicle: at 0.25 a second such a group
  // reaches 1 after four seconds. Levels of 4 and above fall under it too, which keeps the index
  // from running past the table.
  constexpr int NoLevel = 4;
  int lowest = NoLevel;
  for (int i = 0; i < _units.Size(); ++i) {
    const AIBrain *unit = _units[i]._unit.GetRef();
    const Entity *vehicle = unit ? AsEntity(unit->GetVehicle()) : nullptr;
    if (vehicle && vehicle->GetPrec() < lowest) lowest = vehicle->GetPrec();
  }
  const float waited = Time(Glob().time).SecondsSince(_lastThinkTime);
  return std::min(LevelFactor[lowest] * waited, 1.0f);
}

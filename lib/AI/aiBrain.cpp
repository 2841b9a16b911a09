#include "lib/AI/aiBrain.hpp"

#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Paths/pathPlanner.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Paths/operMapSearch.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

template <class T> void ForgetLiveItem(std::vector<T *> &list, T *item) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == item) {
      list.erase(it);
      return;
    }
  }
}

} // namespace

// ---- groups ----

RString AIBrain::GetDebugName() const { return _debugName.IsEmpty() ? SoftLinkAddressName(this) : _debugName; }

int AIBrain::GetSeed() const {
  const AIGroup *group = GetGroup();
  // Wrapping arithmetic: ids of any size give a seed, never an overflow.
  const uint32_t id = group ? uint32_t(group->ID()) : 0u;
  return int(id * 16u + uint32_t(_unitNumber));
}


// ---- target records ----

Target::Target(EntityAI *entity) : idExact(entity) {}

Target::~Target() = default;

// The link only ever holds an AI entity (the constructor takes one and
// loading drops anything else), so the cast needs no class test.
EntityAI *Target::GetEntity() const { return static_cast<EntityAI *>(idExact.GetLink()); }

Object *Target::GetObject() const { return idExact.GetLink(); }

bool Target::HasEmptyEntityLink() const {
  return idExact.IsNull() && SoftLink<Object>::Traits::IsNull(idExact.GetId());
}

RString Target::GetDebugName() const {
  const Object *object = GetObject();
  return object ? object->GetDebugName() : SoftLinkAddressName(this);
}

// ---- brains ----

namespace {

// The brains that exist, for finding who holds a seat. Main thread only.
std::vector<AIBrain *> &LiveBrains() {
  static std::vector<AIBrain *> brains;
  return brains;
}

// The ability the "CfgAISkill" curve of the kind maps to a skill: pairs of
// (ability, skill) read piecewise linearly, clamped at their ends; the
// ability itself without a curve.
float BrainSkillCurve(const char *kind, float ability) {
  ParamEntryPtr config = Pars().FindEntry("CfgAISkill");
  if (!config || !config->IsClass()) return ability;
  ParamEntryPtr curve = config->FindEntry(kind);
  if (!curve || !curve->IsArray()) return ability;
  const int pairs = curve->GetSize() / 2;
  if (pairs <= 0) return ability;
  auto at = [&](int i) { return (*curve)[i].GetFloat(); };
  if (ability <= at(0)) return at(1);
  for (int i = 1; i < pairs; ++i) {
    const float a0 = at(2 * i - 2), s0 = at(2 * i - 1), a1 = at(2 * i), s1 = at(2 * i + 1);
    if (ability <= a1) return a1 > a0 ? s0 + (s1 - s0) * (ability - a0) / (a1 - a0) : s1;
  }
  return at(2 * pairs - 1);
}

// The curves of the skill kinds as read at the configuration's change
// count, so that the configuration is not searched on every skill query.
// A curve with an item that is not a plain number (an expression, a text)
// is read on every call, as its value may change without a reload. Main
// thread only.
struct BrainSkillCurveCache {
  enum class State : uint8_t { Unread, Plain, Read };
  struct Curve {
    // Plain: the ability itself (no class, no curve or no pair); Read:
    // values; Unread: read the configuration on each call.
    State state = State::Unread;
    std::vector<float> values;
  };
  bool filled = false;
  uint32_t changeCount = 0;
  // The configuration, kept from the first read: Pars() is one object for
  // the whole run.
  const ParamFile *file = nullptr;
  Curve kinds[AIBrain::SkillKinds];

  // Reads every kind's curve again when the configuration changed.
  void Refresh() {
    if (filled && changeCount == file->GetChangeCount()) return;
    Reread();
  }
  // Out of line: a skill query mostly finds the curves read.
  [[gnu::noinline]] void Reread() {
    file = &Pars();
    filled = true;
    changeCount = file->GetChangeCount();
    ParamEntryPtr config = file->FindEntry("CfgAISkill");
    const bool hasClass = config && config->IsClass();
    for (int kind = 0; kind < AIBrain::SkillKinds; ++kind) {
      Curve &curve = kinds[kind];
      curve.values.clear();
      curve.state = State::Plain;
      if (!hasClass) continue;
      ParamEntryPtr entry = config->FindEntry(AIBrain::SkillKindNames[kind]);
      if (!entry || !entry->IsArray()) continue;
      const int count = entry->GetSize() / 2 * 2;
      if (count <= 0) continue;
      curve.state = State::Read;
      for (int i = 0; i < count && curve.state == State::Read; ++i) {
        const IParamArrayValue &item = (*entry)[i];
        if (item.IsFloatValue() || item.IsIntValue()) curve.values.push_back(item.GetFloat());
        else curve.state = State::Unread;
      }
      if (curve.state == State::Unread) curve.values.clear();
    }
  }
};

// BrainSkillCurve of the kind, from the values read at the last change of
// the configuration.
[[gnu::always_inline]] inline float BrainSkillOfKind(int kind, float ability) {
  static BrainSkillCurveCache cache;
  cache.Refresh();
  const BrainSkillCurveCache::Curve &curve = cache.kinds[kind];
  if (curve.state == BrainSkillCurveCache::State::Plain) return ability;
  if (curve.state == BrainSkillCurveCache::State::Unread)
    return BrainSkillCurve(AIBrain::SkillKindNames[kind], ability);
  const float *at = curve.values.data();
  const int pairs = int(curve.values.size()) / 2;
  if (ability <= at[0]) return at[1];
  for (int i = 1; i < pairs; ++i) {
    const float a0 = at[2 * i - 2], s0 = at[2 * i - 1], a1 = at[2 * i], s1 = at[2 * i + 1];
    if (ability <= a1) return a1 > a0 ? s0 + (s1 - s0) * (ability - a0) / (a1 - a0) : s1;
  }
  return at[2 * pairs - 1];
}

} // namespace

const char *const AIBrain::SkillKindNames[SkillKinds] = {"AimingSpeed", "AimingAccuracy", "AimingShake", "Endurance",
                                                         "SpotDistance", "SpotTime", "Courage", "ReloadSpeed",
                                                         "Commanding", "General"};

namespace {
// Source position of the planner cost's check line, as the system gives it.
constexpr const char *AIBrainSource = "lib/AI/aiBrain";
constexpr int AIBrainPlanningModeLine = 1297;
} // namespace

AIBrain::AIBrain() : _planner(CreateAIPathPlanner(&AIBrain::PlannerCost, this)) { LiveBrains().push_back(this); }

AIBrain::~AIBrain() { ForgetLiveItem(LiveBrains(), static_cast<AIBrain *>(this)); }

LSError AIBrain::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeObject("Planner", *_planner, 1));
  // The number of the unit's slot in its group: the group's load puts the
  // unit back in that slot.
  PAR_CHECK(ar.Serialize("unitNumber", _unitNumber, 1, int32_t(0)));
  PAR_CHECK(ar.SerializeEnum("state", _state, 1, BrainStateNames, int32_t(BrainWait)));
  PAR_CHECK(ar.SerializeEnum("planningMode", _planningMode, 1, PlanningModeNames, int32_t(DoNotPlan)));
  PAR_CHECK(::Serialize(ar, "wantedPosition", _wantedPosition, 1, VZero));
  PAR_CHECK(::Serialize(ar, "plannedPosition", _plannedPosition, 1, VZero));
  PAR_CHECK(ar.Serialize("wantedPrecision", _wantedPrecision, 1, 0.0f));
  PAR_CHECK(ar.Serialize("forceReplan", _forceReplan, 1, false));
  // The path's own form holds its replan costs from version 21 on; a brain
  // saved before it kept its movement has no path.
  if (ar.IsSaving() || ar.HasMember("path")) PAR_CHECK(ar.SerializeObject("path", _path, 21));
  float reached = _path.GetReachedCost();
  PAR_CHECK(ar.Serialize("pathReachedCost", reached, 1, 0.0f));
  // The squared distance of the nearest enemy the last target scan found:
  // it sets when the unit's vehicle scans again.
  PAR_CHECK(ar.Serialize("nearestEnemyDist2", _nearestEnemyDist2, 1, 1e10f));
  // The vehicle the unit is assigned to, its seat there (the vehicle keeps
  // its own record of each seat's unit) and whether it may and shall get
  // in: without them a loaded crew would be ordered out of its vehicle.
  PAR_CHECK(ar.SerializeRef("VehicleAssigned", _vehicleAssigned, 1));
  int32_t seatRole = _seatRole, seatIndex = _seatIndex;
  PAR_CHECK(ar.Serialize("seatRole", seatRole, 1, int32_t(SeatNone)));
  PAR_CHECK(ar.Serialize("seatIndex", seatIndex, 1, int32_t(-1)));
  PAR_CHECK(ar.Serialize("getInAllowed", _getInAllowed, 1, true));
  PAR_CHECK(ar.Serialize("getInOrdered", _getInOrdered, 1, false));
  if (ar.IsLoading() && ar.GetPass() == 1) {
    // A seat of no known kind is none.
    const bool knownSeat = seatRole >= SeatNone && seatRole <= SeatCargo;
    _seatRole = knownSeat ? SeatRole(seatRole) : SeatNone;
    _seatIndex = knownSeat ? seatIndex : -1;
    _path.SetReachedCost(reached);
    _plannedPath = _path;
    _operSearchRunning = false;
    _plannerBusy = false;
  }
  return LSOK;
}

float AIBrain::PlannerCost(int x, int z, bool road, bool noGradient, float gradient, void *context) {
  constexpr float NoCost = 1e30f;
  const auto *brain = static_cast<const AIBrain *>(context);
  if (!brain) return NoCost;
  const int mode = brain->GetPlanningMode();
  if (mode != FormationPlanned && mode != VehiclePlanned) {
    FailedCheck(AIBrainSource, AIBrainPlanningModeLine, "planning mode");
    return NoCost;
  }
  const auto *vehicle = dynamic_cast<const EntityAI *>(brain->GetVehicle());
  const EntityAIType *type = vehicle ? vehicle->GetAIType() : nullptr;
  if (!type || !GLandscape) return NoCost;
  SquareGeography geography = GLandscape->GetGeography(x, z);
  geography.SetRoad(road);
  float cost = type->GetBaseCost(geography.bits, false, !noGradient) * vehicle->GetPlannerCostFactor();
  if (!noGradient) cost *= type->GetGradientPenalty(gradient);
  cost = std::min(cost * GLandscape->GetLandGrid(), NoCost);
  return cost * (1.0f + 1e-6f * vehicle->GetExposureCost(x, z));
}

bool AIBrain::IsPlayer() const {
  const Object *person = GetPerson();
  return person && GWorld && GWorld->GetRealPlayer() == person;
}

bool AIBrain::IsAnyPlayer() const {
  if (IsPlayer()) return true;
  const Object *person = GetPerson();
  return _roleIndex >= 0 && person && !person->IsLocal();
}

bool AIBrain::IsGroupLeader() const {
  const AIGroup *group = GetGroup();
  return group && group->Leader() == this;
}

bool AIBrain::IsSubgroupLeader() const {
  const AISubgroup *subgroup = GetSubgroup();
  const AIUnit *leader = subgroup ? subgroup->Leader() : nullptr;
  return leader && static_cast<const AIBrain *>(leader) == this;
}

bool AIBrain::IsVehicleCommander() const {
  if (!IsInVehicle()) return true;
  const EntityAI *vehicle = CastToEntityAI(GetInVehicle());
  return vehicle && vehicle->CommanderUnit() == this;
}

void AIBrain::SetLifeState(int state) {
  if (state < LifeAlive || state >= LifeStateCount) return;
  _lifeState = state;
  if (_roleIndex >= 0) NetworkManager::GetInstance().SetRoleLifeState(_roleIndex, state);
}

void AIBrain::SetSpeaker(const RString &speaker, float pitch) {
  _speakerName = speaker;
  _speakerPitch = pitch;
  _speaker = Speaker::OfVoice(speaker, pitch);
}

int AIBrain::GetCombatMode() const {
  if (_combatModeMajor == CMCareless) return CMCareless;
  const AIGroup *group = GetGroup();
  const int groupMode = group ? group->GetCombatModeMinor() : _combatModeMajor;
  return groupMode > _combatModeMajor ? groupMode : _combatModeMajor;
}

bool AIBrain::MayEngage(const Target *target) const {
  return !IsHoldingFire() || (target && target == _targetEnableFire.GetLink());
}

float AIBrain::GetAbility(int kind) const { return IsPlayer() ? 1.0f : _ability; }

namespace {

// GetSkill of the brain of the ability; in line in GetInvSkill as well.
[[gnu::always_inline]] inline float BrainSkill(const AIBrain &brain, float ability, int kind) {
  if (brain.IsPlayer() || Glob().config.IsEnabled(DTUltraAI)) return 1.0f;
  float skill = kind >= 0 && kind < AIBrain::SkillKinds ? BrainSkillOfKind(kind, ability) : ability;
  const float smallest = std::numeric_limits<float>::min();
  return skill < smallest ? smallest : skill;
}

} // namespace

float AIBrain::GetSkill(int kind) const { return BrainSkill(*this, _ability, kind); }

float AIBrain::GetInvSkill(int kind) const {
  const float skill = BrainSkill(*this, _ability, kind);
  if (skill < std::numeric_limits<float>::min()) return 8.507059e37f;
  return 1.0f / skill;
}

float AIBrain::GetSideExposureAt(const Vector3P &position) const {
  const AICenter *center = GWorld ? GWorld->GetCenter(_side) : nullptr;
  return center ? center->GetExposureAt(position) : 0.0f;
}

float AIBrain::GetExposureTimeLimit() const {
  float limit = GetCombatMode() < CMCombat ? 86400.0f : 3600.0f;
  const AICenter *center = GWorld ? GWorld->GetCenter(_side) : nullptr;
  const Object *vehicle = GetVehicle();
  if (center && vehicle && GLandscape) {
    const Vector3P pos = vehicle->GetPosition();
    const float grid = GLandscape->GetLandGrid();
    const int x = int(std::floor(pos.X() / grid)), z = int(std::floor(pos.Z() / grid));
    limit -= center->GetExposure(x, z);
  }
  return limit < 5.0f ? 5.0f : limit;
}

Target *AIBrain::AddTarget(Object *object, float accuracy, float sideAccuracy, float delay, const Vector3P &position,
                           bool hasPosition, float posError, float timeout) {
  const EntityAI *entity = CastToEntityAI(object);
  if (!entity) {
    LogReportLine("No side - cannot Add target");
    return nullptr;
  }
  AIGroup *group = GetGroup();
  if (!group) return nullptr;
  const Time now(Glob().time);
  const Time known = now.AddSeconds(delay);
  TargetListInGroup &list = group->GetTargetList();
  Ref<TargetNormal> target = list.Find(object);
  const bool created = !target;
  if (created) {
    target = new TargetInGroup(group);
    target->InitFromEntity(const_cast<EntityAI *>(entity));
    target->delay = known;
  } else if (known < target->delay) {
    target->delay = known;
  }
  target->side = entity->GetTargetSide();
  target->isKnown = true;
  if (accuracy > target->accuracy) target->accuracy = accuracy;
  if (sideAccuracy > target->sideAccuracy) target->sideAccuracy = sideAccuracy;
  if (hasPosition) {
    target->position = position;
    target->posAccuracy = posError;
    target->posAccuracyTime = now;
    target->UpdateSnappedPosition();
  }
  target->lastSeen = now;
  target->spotabilityTime = now;
  target->holdTime = timeout;
  target->vanished = false;
  target->destroyed = entity->IsDestroyedAI();
  // A new record goes to the sublist of what is now known of it; a known
  // one whose category changed moves there.
  const SideInfo *sideInfo = list.GetSideInfo(this);
  if (created) {
    list.Add(sideInfo, target);
  } else if (const int category = target->GetCategory(sideInfo); category != target->category) {
    const int from = target->category;
    target->category = category;
    list.Recategorize(from);
  }
  return target.GetRef();
}

Target *AIBrain::FindTarget(const Object *object) const {
  const AIGroup *group = GetGroup();
  if (!object || !group) return nullptr;
  return group->GetTargetList().Find(object);
}

Target *AIBrain::FindActiveTarget(const Object *object) const {
  Target *target = FindTarget(object);
  return target && !target->IsGone() ? target : nullptr;
}

namespace {
// A target link reads null once the record's object is gone.
Target *BrainLiveTarget(const LLink<Target> &link) {
  Target *target = link.GetLink();
  return target && target->GetObject() ? target : nullptr;
}
} // namespace

bool AIBrain::IsFriendly(int side) const {
  const AIGroup *group = GetGroup();
  const AICenter *center = group ? group->GetCenter() : nullptr;
  return center ? center->IsFriendly(side) : side == _side;
}

Target *AIBrain::GetTargetAssigned() const { return BrainLiveTarget(_targetAssigned); }
Target *AIBrain::GetTargetEnableFire() const { return BrainLiveTarget(_targetEnableFire); }
Target *AIBrain::GetEngageTarget() const { return BrainLiveTarget(_engageTarget); }

void AIBrain::SetWatchDirection(const Vector3P &direction) {
  _watchDir = direction;
  _watchMode = WMDir;
}

void AIBrain::SetWatchPosition(const Vector3P &position, bool glance) {
  if (glance) {
    _glancePos = position;
    _watchMode = WMPosGlance;
  } else {
    _watchPos = position;
    _glancePos = Vector3P(0, 0, 0);
    _watchMode = WMPos;
  }
}

void AIBrain::SetWatchTarget(Target *target, bool glance) {
  if (glance) {
    _glanceTgt = target;
    _watchMode = WMTgtGlance;
  } else {
    _watchTgt = target;
    _glanceTgt = nullptr;
    _watchMode = WMTgt;
  }
}

void AIBrain::SetWatchAround() {
  const Object *vehicle = GetVehicle();
  if (vehicle) _watchDir = vehicle->GetCameraDirection();
  _watchTgt = nullptr;
  _watchMode = WMAround;
}

void AIBrain::SetNoWatch() {
  _watchTgt = nullptr;
  _glanceTgt = nullptr;
  _watchMode = WMNo;
}

void AIBrain::SetWantedPosition(const Vector3P &position, float precision, int mode, bool forceReplan) {
  _wantedPosition = position;
  _wantedPrecision = precision;
  _planningMode = mode;
  _forceReplan = _forceReplan || forceReplan;
}

Vector3P AIBrain::GetExpectedDestination(bool &forced) {
  forced = _forceReplan;
  _forceReplan = false;
  return _wantedPosition;
}

void AIBrain::ReactToDanger(int kind, const Vector3P &position, Object *cause, bool tellGroup) {
  _danger.kind = kind;
  _danger.position = position;
  _danger.cause = SoftLink<Object>(cause);
}

void AIBrain::AddDangerEvent(int cause, const Vector3P &position, Target *record, float delay) {
  _dangerEvent.cause = cause;
  _dangerEvent.position = position;
  _dangerEvent.record = record;
  _dangerEvent.delay = delay;
  ++_dangerEvents;
}

bool AIBrain::IsSeatHeld(const Object *vehicle, SeatRole role, int index) const {
  for (const AIBrain *brain : LiveBrains()) {
    if (brain == this || brain->GetVehicleAssigned() != vehicle || brain->_seatRole != role) continue;
    if (role != SeatCargo && role != SeatTurret) return true;
    if (brain->_seatIndex == index) return true;
  }
  return false;
}

namespace {
// The vehicle's own record of who is assigned to the seat: the driver link,
// the turret's assigned gunner (the primary gunner's and observer's turrets
// for those roles, the turret of the walk index for a turret seat) or the
// cargo seat's link; null for a seat the vehicle does not have.
struct AssignedSeat {
  Transport *vehicle = nullptr;
  AIBrain::SeatRole role = AIBrain::SeatNone;
  int index = -1;

  Turret *GetTurret() const {
    TurretContext context;
    switch (role) {
    case AIBrain::SeatGunner:
      return vehicle->GetPrimaryGunnerTurret(context) ? context._turret : nullptr;
    case AIBrain::SeatCommander:
      return vehicle->GetPrimaryObserverTurret(context) ? context._turret : nullptr;
    case AIBrain::SeatTurret:
      return vehicle->GetTurretByIndex(index);
    default:
      return nullptr;
    }
  }
  AIBrain *Get() const {
    if (role == AIBrain::SeatDriver) return vehicle->GetDriverAssigned();
    if (role == AIBrain::SeatCargo) return vehicle->GetCargoAssigned(index);
    Turret *turret = GetTurret();
    return turret ? turret->GetGunnerAssigned() : nullptr;
  }
  void Set(AIBrain *unit) const {
    if (role == AIBrain::SeatDriver) vehicle->SetDriverAssigned(unit);
    else if (role == AIBrain::SeatCargo) vehicle->SetCargoAssigned(index, unit);
    else if (Turret *turret = GetTurret()) turret->SetGunnerAssigned(unit);
  }
};
} // namespace

bool AIBrain::Assign(Transport *vehicle, SeatRole role, int index) {
  if (!vehicle) return false;
  UnassignVehicle();
  _vehicleAssigned = SoftLink<Object>(vehicle);
  _seatRole = role;
  _seatIndex = index;
  AssignedSeat{vehicle, role, index}.Set(this);
  return true;
}

bool AIBrain::AssignAsCargo(Transport *vehicle, int index) {
  if (!vehicle) return false;
  const int seats = vehicle->GetMaxCargo();
  if (index < 0) {
    for (int i = 0; i < seats; ++i) {
      if (!IsSeatHeld(vehicle, SeatCargo, i)) {
        index = i;
        break;
      }
    }
    if (index < 0) return false;
  } else if (index >= seats) {
    return false;
  }
  return Assign(vehicle, SeatCargo, index);
}

void AIBrain::UnassignVehicle() {
  // The vehicle forgets the unit only where it still records this unit.
  Object *assigned = _vehicleAssigned.GetLink();
  if (assigned && assigned->IsKindOf(TransportClassToken)) {
    const AssignedSeat seat{static_cast<Transport *>(assigned), _seatRole, _seatIndex};
    if (seat.Get() == this) seat.Set(nullptr);
  }
  _vehicleAssigned = SoftLink<Object>();
  _seatRole = SeatNone;
  _seatIndex = -1;
}

// ---- leaving the vehicle ----

bool AIBrain::LeaveVehicle(bool eject, bool parachute, const Vector3P &offset) {
  Object *vehicle = GetInVehicle();
  auto *transport = vehicle && vehicle->IsKindOf(TransportClassToken) ? static_cast<Transport *>(vehicle) : nullptr;
  if (!IsAlive()) {
    if (transport) transport->RemoveGetOutUnit(this);
    return true;
  }
  // A locked vehicle keeps the units of a player's group in.
  const AIGroup *group = GetGroup();
  const AIBrain *leader = group ? group->Leader() : nullptr;
  if (transport && transport->GetLock() == LSLocked && leader && leader->IsPlayer() && !IsPlayer()) return false;
  GetOutRecord &record = _getOutRecords.Access(_getOutRecords.Size());
  record.kind = GetOutRecord::Leave;
  record.vehicle = SoftLink<Object>(vehicle);
  record.eject = eject;
  record.parachute = parachute;
  record.offset = offset;
  ProcessGetOut(vehicle, eject, parachute, offset, true);
  return true;
}

void AIBrain::ProcessGetOut(Object *vehicle, bool eject, bool parachute, const Vector3P &offset, bool events) {
  GetOutRecord &record = _getOutRecords.Access(_getOutRecords.Size());
  record.kind = GetOutRecord::Process;
  record.vehicle = SoftLink<Object>(vehicle);
  record.eject = eject;
  record.parachute = parachute;
  record.events = events;
  record.offset = offset;
  auto *transport = vehicle && vehicle->IsKindOf(TransportClassToken) ? static_cast<Transport *>(vehicle) : nullptr;
  if (!transport) return;
  // The reference keeps the vehicle while its seat lets the person go.
  Ref<Transport> held = transport;
  PutOutOfSeat(*transport, eject, offset, events);
  transport->RemoveGetOutUnit(this);
}

void AIBrain::DoGetOut(Object *vehicle, bool deadBody, bool animation, const Vector3P &offset) {
  GetOutRecord &record = _getOutRecords.Access(_getOutRecords.Size());
  record.kind = GetOutRecord::DoGetOut;
  record.vehicle = SoftLink<Object>(vehicle);
  record.deadBody = deadBody;
  record.animation = animation;
  record.offset = offset;
  auto *transport = vehicle && vehicle->IsKindOf(TransportClassToken) ? static_cast<Transport *>(vehicle) : nullptr;
  if (!transport) return;
  Ref<Transport> held = transport;
  PutOutOfSeat(*transport, false, offset, true);
}

void AIBrain::PutOutOfSeat(Transport &vehicle, bool eject, const Vector3P &offset, bool events) {
  Person *person = CastToPerson(GetPerson());
  if (!person || !vehicle.IsInVehicle(person)) return;
  // At the seat's get-out point, facing away from the vehicle, moved by the
  // offset in that frame.
  const Matrix4P transform = Transport::GetOutTransform(vehicle.GetOutPoint(this), offset);
  TurretContext turret;
  if (person == vehicle.GetDriver()) vehicle.GetOutDriver(transform, eject, events);
  else if (vehicle.FindTurretByGunner(person, turret) && turret._turret) vehicle.GetOutTurret(turret, transform, events);
  else vehicle.GetOutCargo(person, transform, events);
  _inCargo = false;
}

void AIBrain::SetGetInOrdered(bool ordered) {
  if (!IsAILocal()) {
    NetworkManager::GetInstance().AskForGetInOrdered(this, ordered);
    return;
  }
  _getInOrdered = ordered;
}

namespace {
// 2 below the urgent limit, 1 below the other, else 0.
int BrainNeedLevel(float value, float urgent, float some) { return value < urgent ? 2 : value < some ? 1 : 0; }
} // namespace

int AIBrain::GetFuelNeed() const {
  if (!IsInVehicle() || _inCargo) return 0;
  const Object *object = GetInVehicle();
  if (!object->IsKindOf(TransportClassToken)) return 0;
  const auto *vehicle = static_cast<const Transport *>(object);
  const float capacity = vehicle->GetFuelCapacity();
  if (capacity <= 0) return 0;
  const float share = vehicle->GetFuel() / capacity;
  return BrainNeedLevel(share, 0.1f, 0.3f);
}

int AIBrain::GetArmorNeed() const {
  if (!IsInVehicle() || _inCargo) return 0;
  return BrainNeedLevel(1.0f - GetInVehicle()->GetTotalDamage(), 0.5f, 0.6f);
}

int AIBrain::GetHealthNeed() const {
  if (_lifeState == LifeUnconscious) return 2;
  const Object *person = GetPerson();
  return person ? BrainNeedLevel(1.0f - person->GetTotalDamage(), 0.5f, 0.6f) : 0;
}

void AIBrain::AddSynchronizedObject(Object *object) {
  if (!object) return;
  for (int i = 0; i < _synchronizedObjects.Size(); ++i)
    if (_synchronizedObjects[i].GetLink() == object) return;
  _synchronizedObjects.Add(SoftLink<Object>(object));
}

void AIBrain::RemoveSynchronizedObject(Object *object) {
  for (int i = 0; i < _synchronizedObjects.Size(); ++i) {
    if (_synchronizedObjects[i].GetLink() == object) {
      _synchronizedObjects.Delete(i);
      return;
    }
  }
}

LSError AIBrain::SerializeSynchronizedObjects(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeRefs("SynchronizedObjects", _synchronizedObjects, 1));
  return LSOK;
}

LSError AIBrain::SaveRef(ParamArchive &ar) {
  if (ar.GetArVersion() >= PersonRefVersion) {
    Object *person = GetPerson();
    if (person) PAR_CHECK(person->SaveRef(ar));
    return LSOK;
  }
  const AIGroup *group = GetGroup();
  const AICenter *center = group ? group->GetCenter() : nullptr;
  int32_t side = center ? center->GetSide() : TSideUnknown;
  int32_t idGroup = group ? group->ID() : 0;
  int32_t id = 0;
  if (group)
    for (int i = 0; i < group->NUnits(); ++i)
      if (group->GetUnit(i) == this) id = i + 1;
  PAR_CHECK(ar.Serialize("side", side, 1));
  PAR_CHECK(ar.Serialize("idGroup", idGroup, 1));
  PAR_CHECK(ar.Serialize("id", id, 1));
  return LSOK;
}

AIBrain *AIBrain::LoadRef(ParamArchive &ar) {
  if (ar.GetArVersion() >= PersonRefVersion) {
    Person *person = CastToPerson(Object::LoadRef(ar));
    return person ? person->GetUnit() : nullptr;
  }
  // The reference's values are plain values, read as in the first pass.
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  int32_t side = -1, idGroup = 0, id = 0;
  const bool read = ar.Serialize("side", side, 1) == LSOK && ar.Serialize("idGroup", idGroup, 1) == LSOK &&
                    ar.Serialize("id", id, 1) == LSOK;
  ar.SetPass(pass);
  if (!read || !GWorld) return nullptr;
  const AICenter *center = GWorld->GetCenter(side);
  const AIGroup *group = center ? center->GetGroup(idGroup) : nullptr;
  return group ? group->GetUnit(id - 1) : nullptr;
}

// ---- giving up a stop ----

void AIBrain::CancelStop() {
  if (_state == BrainStopping) {
    if (auto *transport = dynamic_cast<Transport *>(GetInVehicle())) transport->GetGetOutUnitsToEdit().Clear();
    _state = BrainWait;
  } else if (_state == BrainBusy) {
    _state = BrainReplan;
  }
}

bool AIBrain::IsPositionPassable(const Vector3P &position) const {
  auto *vehicle = dynamic_cast<EntityAI *>(GetVehicle());
  if (!vehicle) return IsOperativePassable(position);
  AILockLists lifted;
  vehicle->UnlockPositions(&lifted);
  const bool passable = IsOperativePassable(position);
  vehicle->LockAIPosition(lifted);
  return passable;
}

void AIBrain::SetUnitPosition(int position) {
  if (position < UPUp || position > UPAuto) return;
  if (Person *person = CastToPerson(GetPerson())) person->SetUnitPosCommanded(UnitPosition(position));
}

Vector3P AIBrain::GetMarkerPosition() const {
  const Object *vehicle = GetVehicle();
  if (!vehicle) return Vector3P(0, 0, 0);
  // A vehicle without a model has no aiming centre: its position stands in
  // (asked every frame, so the report of the missing model is not made).
  if (!vehicle->GetShape()) return vehicle->GetPosition();
  Vector3P position;
  vehicle->AimingPositionDefault(position);
  return position;
}

float AIBrain::GetMarkerSize() const {
  const Object *vehicle = GetVehicle();
  return vehicle ? vehicle->GetRadius() : 0.0f;
}

Vector3P GetBrainPosition(const AIBrain *brain) {
  const Object *vehicle = brain ? brain->GetVehicle() : nullptr;
  return vehicle ? vehicle->GetPosition() : Vector3P(0, 0, 0);
}

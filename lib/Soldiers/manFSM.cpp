// The functions that the configuration-defined state machines of soldiers
// name: the conditions and the state entry and exit functions of the
// formation and cover behaviour, which call the man's AI unit, and the
// lookups of the man type that bind them by name.
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Buildings/fsmEntity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/World/glob.hpp"

namespace {

// The AI type's kind ("type") of an air vehicle.
constexpr int ManFsmAirKind = 2;
// The combat mode from which a unit fights (COMBAT and STEALTH).
constexpr int ManFsmCombatMode = 4;

// One row ties a configuration name to a condition method. The rows hold plain member pointers, so
// the man is supplied only when the function is called.
struct ManFsmConditionEntry {
  const char *name;
  FSMEntityMemberCondition<Man>::Member member;
};
struct ManFsmActionEntry {
  const char *name;
  FSMEntityMemberAction<Man>::Member member;
};

// Names are matched without regard to case, and a name with no row here passes on to the lookup of
// Entity.
const ManFsmConditionEntry ManFsmConditions[] = {
    {"behaviourCombat", &Man::FSMBehaviourCombat},
    {"vehicleAir", &Man::FSMVehicleAir},
    {"vehicle", &Man::FSMVehicle},
    {"formationIsLeader", &Man::FSMFormationIsLeader},
    {"reloadNeeded", &Man::FSMReloadNeeded},
    {"coverReached", &Man::FSMCoverReached},
    {"randomDelay", &Man::FSMRandomDelay},
    {"formationCanLeaveCover", &Man::FSMFormationCanLeaveCover},
};

// The row for formationInit does nothing on purpose: it keeps the name bound here, where a missing
// row would send the lookup on to Entity. The same ten names appear in the exit table.
const ManFsmActionEntry ManFsmEnterActions[] = {
    {"formationExcluded", &Man::FSMFormationExcluded},
    {"formationInit", &Man::FSMUnitNothing},
    {"searchPath", &Man::FSMSearchPath},
    {"formationProvideCover", &Man::FSMFormationProvideCover},
    {"formationHideInCover", &Man::FSMFormationHideInCover},
    {"formationLeader", &Man::FSMFormationLeader},
    {"formationNextTarget", &Man::FSMFormationNextTarget},
    {"setUnitPosToDown", &Man::FSMSetUnitPosToDown},
    {"reload", &Man::FSMReload},
    {"formationCleanUp", &Man::FSMFormationCleanUp},
};

// Leaving a state of the formation machines changes nothing.
const ManFsmActionEntry ManFsmExitActions[] = {
    {"formationExcluded", &Man::FSMUnitNothing},
    {"formationInit", &Man::FSMUnitNothing},
    {"searchPath", &Man::FSMUnitNothing},
    {"formationProvideCover", &Man::FSMUnitNothing},
    {"formationHideInCover", &Man::FSMUnitNothing},
    {"formationLeader", &Man::FSMUnitNothing},
    {"formationNextTarget", &Man::FSMUnitNothing},
    {"setUnitPosToDown", &Man::FSMUnitNothing},
    {"reload", &Man::FSMUnitNothing},
    {"formationCleanUp", &Man::FSMUnitNothing},
};

// The array length is deduced, so one search serves tables of different sizes. The result points
// into a static table and is not to be freed; null means that no row matches.
template <size_t N>
const ManFsmActionEntry *ManFsmFindAction(const ManFsmActionEntry (&table)[N], const char *name) {
  for (const ManFsmActionEntry &entry : table)
    if (stricmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

// The suppressive fire of a unit's man by its combat mode: none below
// COMBAT, else fire.
EntityAIFull::SuppressiveFire ManFsmSuppressiveFire(const AIUnit &unit) {
  // Mode 3 gives no fire, modes 4 and above give fire.
  return unit.GetCombatMode() < ManFsmCombatMode ? EntityAIFull::SuppressiveFireNo : EntityAIFull::SuppressiveFireYes;
}

} // namespace

// ---- the lookups ----

FSMEntityConditionFunc *Man::CreateFSMCondition(const char *name) {
  // The name must not be null, as stricmp reads it unchecked. A match allocates a new function
  // object on each call.
  for (const ManFsmConditionEntry &entry : ManFsmConditions)
    if (stricmp(entry.name, name) == 0) return new FSMEntityMemberCondition<Man>(entry.member);
  return Entity::NewFSMCondition(name);
}

FSMEntityActionFunc *Man::CreateFSMEnterAction(const char *name) {
  if (const ManFsmActionEntry *entry = ManFsmFindAction(ManFsmEnterActions, name))
    return new FSMEntityMemberAction<Man>(entry->member);
  return Entity::NewFSMEnterAction(name);
}

FSMEntityActionFunc *Man::CreateFSMExitAction(const char *name) {
  if (const ManFsmActionEntry *entry = ManFsmFindAction(ManFsmExitActions, name))
    return new FSMEntityMemberAction<Man>(entry->member);
  return Entity::NewFSMExitAction(name);
}

FSMEntityConditionLookup ManType::GetFSMConditionLookup() const { return &Man::CreateFSMCondition; }
FSMEntityActionLookup ManType::GetFSMEnterLookup() const { return &Man::CreateFSMEnterAction; }
FSMEntityActionLookup ManType::GetFSMExitLookup() const { return &Man::CreateFSMExitAction; }

// Null both for a man without a brain and for a brain without a unit, so callers need a single
// test. The conditions then answer 0 and the actions change nothing.
AIUnit *Man::FSMUnit() const {
  AIBrain *brain = GetBrain();
  return brain ? brain->GetUnit() : nullptr;
}

// ---- conditions ----

float Man::FSMBehaviourCombat(FSMEntity *, const float *, int) const {
  const AIUnit *unit = FSMUnit();
  if (!unit || unit->GetCombatMode() < ManFsmCombatMode) return 0;
  const AIGroup *group = unit->GetGroup();
  // A unit without a group answers 0 even in a fighting mode, and so does one whose group holds
  // the combat behaviour back.
  return group && !group->IsCombatBehaviourHeld() ? 1.0f : 0.0f;
}

float Man::FSMVehicleAir(FSMEntity *, const float *, int) const {
  const AIUnit *unit = FSMUnit();
  const EntityAI *vehicle = unit ? CastToEntityAI(unit->GetVehicle()) : nullptr;
  const EntityAIType *type = vehicle ? vehicle->GetAIType() : nullptr;
  return type && type->GetKind() == ManFsmAirKind ? 1.0f : 0.0f;
}

float Man::FSMVehicle(FSMEntity *, const float *, int) const {
  const AIUnit *unit = FSMUnit();
  const Object *vehicle = unit ? unit->GetVehicle() : nullptr;
  // A non-null vehicle is not enough: the unit's vehicle can itself be a man, as FSMCoverReached
  // expects, so the class decides.
  return vehicle && vehicle->IsKindOf(TransportClassToken) ? 1.0f : 0.0f;
}

float Man::FSMFormationIsLeader(FSMEntity *, const float *, int) const {
  const AIUnit *unit = FSMUnit();
  if (!unit) return 0;
  const int state = unit->GetFormationState();
  return state == 3 || state == 5 ? 1.0f : 0.0f;
}

float Man::FSMReloadNeeded(FSMEntity *, const float *, int) const {
  const AIUnit *unit = FSMUnit();
  const EntityAIFull *vehicle = unit ? CastToEntityAIFull(unit->GetVehicle()) : nullptr;
  return vehicle && vehicle->GetReloadNeed() >= 1 ? 1.0f : 0.0f;
}

float Man::FSMCoverReached(FSMEntity *, const float *, int) const {
  const AIUnit *unit = FSMUnit();
  Object *vehicle = unit ? unit->GetVehicle() : nullptr;
  // The class test has to come before the static_cast, which checks nothing itself. A unit whose
  // vehicle is not a man therefore answers 0.
  Man *man = vehicle && vehicle->IsKindOf(ManClassToken) ? static_cast<Man *>(vehicle) : nullptr;
  return man && man->CheckCoverEntered() ? 1.0f : 0.0f;
}

float Man::FSMRandomDelay(FSMEntity *, const float *, int) const {
  const AIUnit *unit = FSMUnit();
  if (!unit) return 0;
  // The wait is worked out from the stored start time on each call, so asking repeatedly does not
  // restart it. With a delay of 2.5, 2.0 seconds in the state give 0 and 2.5 give 1.
  return Time(Glob().time).SecondsSince(unit->GetStateStartTime()) >= unit->GetRandomDelay() ? 1.0f : 0.0f;
}

float Man::FSMFormationCanLeaveCover(FSMEntity *, const float *, int) const {
  const AIUnit *unit = FSMUnit();
  // The unit's own number is passed through, not reduced to 0 or 1 as in the other conditions.
  return unit ? unit->FormationCanLeaveCover() : 0.0f;
}

// ---- state entry functions ----

void Man::FSMFormationExcluded(FSMEntity *, const float *, int) {
  AIUnit *unit = FSMUnit();
  if (!unit) return;
  // Undoes the UPDown that FSMSetUnitPosToDown leaves behind; no exit function in the table resets
  // it.
  _unitPosFSM = UPAuto;
  SetSuppressiveFire(ManFsmSuppressiveFire(*unit));
  // Out of the formation machine the vehicle keeps formation as usual.
  if (EntityAI *vehicle = CastToEntityAI(unit->GetVehicle())) vehicle->SetInFormation(true);
}

void Man::FSMSearchPath(FSMEntity *, const float *params, int count) {
  // The configured parameters matter only here; the other functions ignore them.
  if (AIUnit *unit = FSMUnit()) unit->SearchPathWith(params, count);
}

void Man::FSMFormationProvideCover(FSMEntity *, const float *, int) {
  if (AIUnit *unit = FSMUnit()) unit->EnterProvideCover();
}

void Man::FSMFormationHideInCover(FSMEntity *, const float *, int) {
  AIUnit *unit = FSMUnit();
  if (!unit) return;
  unit->EnterHideInCover();
  // Set after the unit's call, so that no fire is the final word whatever EnterHideInCover does to
  // this setting.
  SetSuppressiveFire(SuppressiveFireNo);
}

void Man::FSMFormationLeader(FSMEntity *, const float *, int) {
  // The combat mode is read once on entry; a later change of mode does not reach the setting
  // through this function until the state is entered again.
  if (AIUnit *unit = FSMUnit()) SetSuppressiveFire(ManFsmSuppressiveFire(*unit));
}

void Man::FSMFormationNextTarget(FSMEntity *, const float *, int) {
  // Makes the same unit call as FSMFormationHideInCover but does not itself switch suppressive
  // fire off.
  if (AIUnit *unit = FSMUnit()) unit->EnterHideInCover();
}

void Man::FSMSetUnitPosToDown(FSMEntity *, const float *, int) {
  if (FSMUnit()) _unitPosFSM = UPDown;
}

void Man::FSMReload(FSMEntity *, const float *, int) {
  AIUnit *unit = FSMUnit();
  EntityAIFull *vehicle = unit ? CastToEntityAIFull(unit->GetVehicle()) : nullptr;
  if (!vehicle) return;
  // Both calls go to the unit's vehicle, which need not be this man, and fire is switched off
  // before the reload starts.
  vehicle->SetSuppressiveFire(SuppressiveFireNo);
  vehicle->Reload();
}

void Man::FSMFormationCleanUp(FSMEntity *, const float *, int) {
  if (AIUnit *unit = FSMUnit()) unit->ReleaseTargets();
}

// Gives names a valid binding with no effect. The unit is looked up and the result dropped.
void Man::FSMUnitNothing(FSMEntity *, const float *, int) { FSMUnit(); }

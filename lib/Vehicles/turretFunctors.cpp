/*
 * Implements single steps of walks over a vehicle's turret types and over its crew positions,
 * where a walk calls a step once per turret type or position and a true return ends it. Searches
 * write their match through the caller's pointers before returning true, while sums, checks and
 * actions return false so that the walk goes on. Nothing resets those targets first, so the caller
 * must give them starting values and read an untouched value as no match. The driver's position
 * arrives without a turret or turret type, so steps meant for turrets test those pointers before
 * anything else.
 */
#include "lib/Vehicles/turretFunctors.hpp"

#include <algorithm>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"

bool HasPrimaryGunner::operator()(const EntityAIType &, const TurretType &turretType, const TurretPath &) {
  return turretType.IsPrimaryGunner();
}

bool HasPrimaryObserver::operator()(const EntityAIType &, const TurretType &turretType, const TurretPath &) {
  return turretType.IsPrimaryObserver();
}

bool GunnerIsCommander::operator()(const EntityAIType &, const TurretType &turretType, const TurretPath &) {
  return turretType.GetCommanding() > 0;
}

// The maximum is taken against the value already there, so the caller's starting value is a floor:
// from 0, turret types reaching 800 and then 500 leave 800.
bool ScanWeaponRange::operator()(const EntityAIType &, const TurretType &turretType, const TurretPath &) {
  *_result = std::max(*_result, GetMaxWeaponRange(turretType.GetWeapons()._weapons));
  return false;
}

bool SumEntityTypeThreat::operator()(const EntityAIType &, const TurretType &turretType, const TurretPath &) {
  *_sum += WeaponsThreat(turretType.GetWeapons()._weapons, _near, _far, _weight);
  return false;
}

// The vehicle type does the computation here because its own data enters the result; the turret
// type supplies just the weapon list.
bool SumEntityTypeStrategicThreat::operator()(const EntityAIType &vehicleType, const TurretType &turretType,
                                              const TurretPath &) {
  *_sum += vehicleType.WeaponsStrategicThreat(turretType.GetWeapons()._weapons, _distance2, _weight, _selector);
  return false;
}

// ---- functors over the positions of a crewed vehicle ----

namespace {

// The kind check must come first, since static_cast verifies nothing at run time. A null entity or
// one of another kind gives null, and the functors that call this then skip the position.
Transport *FunctorVehicle(EntityAI *entity) {
  return entity && entity->IsKindOf(TransportClassToken) ? static_cast<Transport *>(entity) : nullptr;
}

// A true answer also proves that the type is not null, so callers go on to dereference the type
// without a test of their own.
bool FunctorHasProxy(const TurretType *type, int level) {
  return type && type->GetProxyTransform(level).proxy.NotNull();
}

// Null-safe at both steps: an empty seat or a person without a brain counts as not living.
bool FunctorBrainLives(const Person *person) {
  const AIBrain *unit = person ? person->GetBrain() : nullptr;
  return unit && unit->IsAlive();
}

} // namespace

bool IsSomeGunner::operator()(EntityAI *, const TurretContext &context) {
  // This asks the person and not the brain, so a gunner without a brain can still count, unlike in
  // FindAliveGunner.
  return context._turret && context._gunner && !context._gunner->IsDestroyedAI();
}

bool EjectGunner::operator()(EntityAI *entity, const TurretContext &context) {
  Transport *vehicle = FunctorVehicle(entity);
  // The gunner is held while the get-out may clear the seat under it.
  Ref<Person> gunner = context._gunner;
  // The driver's position is left out by the turret type test, as it carries no type.
  if (vehicle && gunner && context._turretType && context._turretType->EjectDeadGunner()) vehicle->EjectPerson(gunner);
  return false;
}

bool EjectAliveGunner::operator()(EntityAI *entity, const TurretContext &context) {
  Transport *vehicle = FunctorVehicle(entity);
  Ref<Person> gunner = context._gunner;
  if (vehicle && context._turret && gunner) vehicle->EjectUnit(gunner);
  return false;
}

bool EjectDeadGunner::operator()(EntityAI *entity, const TurretContext &context) {
  Transport *vehicle = FunctorVehicle(entity);
  Ref<Person> gunner = context._gunner;
  if (vehicle && context._turret && gunner && context._turretType && context._turretType->EjectDeadGunner())
    vehicle->RemoveDeadUnit(gunner);
  return false;
}

bool RemoveAssignementFunc::operator()(EntityAI *, const TurretContext &context) {
  // The test for a null unit keeps turrets with no assignment from matching. The walk continues
  // after a match, so a unit assigned to several turrets is cleared from each of them.
  if (context._turret && _unit && context._turret->GetGunnerAssigned() == _unit)
    context._turret->SetGunnerAssigned(nullptr);
  return false;
}

bool CleanUpGunner::operator()(EntityAI *, const TurretContext &context) {
  if (context._turret) context._turret->SetGunner(nullptr);
  return false;
}

bool CrewInTurretFunc::operator()(EntityAI *, const TurretContext &context) {
  // The null test belongs here because crew functors such as CrewSoundFunc dereference the person
  // unchecked.
  return context._turret && context._gunner && _func(context._gunner);
}

bool CrewSoundFunc::operator()(Person *person) {
  person->CrewSound(_vehicle, _deltaT);
  return false;
}

bool FindTurretFunc::operator()(EntityAI *, const TurretContext &context) {
  // Plain pointer identity with no test for null: a null person matches the first position that
  // has no gunner.
  if (context._gunner != _gunner) return false;
  *_result = context;
  return true;
}

bool FindTurretFuncEx::operator()(EntityAI *, const TurretContextEx &context) {
  if (context._gunner != _gunner) return false;
  *_result = context;
  return true;
}

bool FindTurretContextFunc::operator()(EntityAI *, const TurretContext &context) {
  // A null turret matches the driver's position, the one whose context has no turret.
  if (context._turret != _turret) return false;
  *_result = context;
  return true;
}

bool FindAssignedGunner::operator()(EntityAI *, const TurretContext &context) {
  if (!context._turret || !_unit || context._turret->GetGunnerAssigned() != _unit) return false;
  *_result = context;
  return true;
}

bool FindPrimaryGunnerTurretFunc::operator()(EntityAI *, const TurretContext &context) {
  if (!context._turretType || !context._turretType->IsPrimaryGunner()) return false;
  *_result = context;
  return true;
}

bool FindPrimaryGunnerTurretFuncEx::operator()(EntityAI *, const TurretContextEx &context) {
  if (!context._turretType || !context._turretType->IsPrimaryGunner()) return false;
  *_result = context;
  return true;
}

bool FindPrimaryObserverTurretFunc::operator()(EntityAI *, const TurretContext &context) {
  if (!context._turretType || !context._turretType->IsPrimaryObserver()) return false;
  *_result = context;
  return true;
}

bool FindPrimaryObserverTurretFuncEx::operator()(EntityAI *, const TurretContextEx &context) {
  if (!context._turretType || !context._turretType->IsPrimaryObserver()) return false;
  *_result = context;
  return true;
}

bool FindAliveGunner::operator()(EntityAI *, const TurretContext &context) {
  if (!context._turret || !FunctorBrainLives(context._gunner)) return false;
  *_result = context._gunner->GetBrain();
  return true;
}

bool ReportDeadGunner::operator()(EntityAI *entity, const TurretContext &context) {
  const Transport *vehicle = FunctorVehicle(entity);
  if (vehicle && context._turret && context._gunner) vehicle->ReportDeadCrew(context._gunner, _reporter);
  return false;
}

bool GunnerFlagTexture::operator()(EntityAI *, const TurretContext &context) {
  // No turret is required, so a gunner given for the driver's position is considered too. The walk
  // stops at the first carrier found, whatever texture it returns.
  const EntityAI *carrier = context._gunner ? context._gunner->GetFlagCarrier() : nullptr;
  if (!carrier) return false;
  *_result = carrier->GetFlagTexture();
  return true;
}

bool CastGunnerShadow::operator()(EntityAI *, const TurretContext &context) {
  if (!context._turret || !FunctorHasProxy(context._turretType, _level)) return false;
  // The post-decrement compares the old value, then lowers the caller's counter even on the final
  // match. With an index of 1 and two proxies, the first turret sees 1 and leaves 0, the second
  // sees 0, leaves -1 and is chosen. Turrets without a proxy return earlier and use up no number.
  if ((*_index)-- != 0) return false;
  // For a turned-in gunner the outputs stay as the caller set them, yet the walk still ends,
  // because the index has named this turret and no later one may take its place.
  if (!(context._turret->GetCrewHidden() > 0.1f)) {
    *_proxy = &context._turretType->GetProxyTransform(_level);
    *_gunner = context._gunner;
    *_cast = context._turretType->CastGunnerShadow();
  }
  return true;
}

bool CountGunnerProxy::operator()(EntityAI *, const TurretContext &context) {
  // This applies the same turret and proxy test as GetGunnerProxy and CastGunnerShadow, so the
  // count matches their numbering: a count of 3 at a level means indices 0 to 2. Changing the test
  // in one place would shift the indices in the others.
  if (context._turret && FunctorHasProxy(context._turretType, _level)) ++*_count;
  return false;
}

bool GetGunnerProxy::operator()(EntityAI *, const TurretContext &context) {
  if (!context._turret || !FunctorHasProxy(context._turretType, _level)) return false;
  // Same countdown as in CastGunnerShadow: the caller's counter ends at -1 once the turret is
  // found, and stays at 0 or above when a non-negative index runs past the last proxy.
  if ((*_index)-- != 0) return false;
  if (!(context._turret->GetCrewHidden() > 0.1f) || context._turretType->ViewGunnerInExternal()) {
    *_proxy = &context._turretType->GetProxyTransform(_level);
    *_gunner = context._gunner;
  }
  return true;
}

bool GunnerCanBeHit::operator()(EntityAI *, const TurretContext &context) {
  // The hatch limit here is 0.5, not the 0.1 used for drawing and shadows, so a gunner at 0.3 can
  // be hit although the shadow step already treats him as turned in. The proxy test comes last and
  // guards the type dereference below.
  if (!context._turret || !(context._turret->GetCrewHidden() < 0.5f) || !FunctorBrainLives(context._gunner) ||
      !FunctorHasProxy(context._turretType, _level))
    return false;
  *_proxy = &context._turretType->GetProxyTransform(_level);
  *_gunner = context._gunner;
  return true;
}

bool HideGunnerFunc::operator()(EntityAI *, const TurretContext &context) {
  if (!context._turret || !context._gunner || !context._turretType) return false;
  const TurretType &type = *context._turretType;
  // Being able to hide is required in both cases: a type that forces hiding gives 1 even with the
  // hide flag off, but a type that cannot hide its gunner gives 0 even with the flag on.
  const float value = type.CanHideGunner() && (_hide || type.ForceHideGunner()) ? 1.0f : 0.0f;
  // Current and wanted values are set together so that the hatch is already at its target and no
  // gradual movement follows.
  context._turret->SetCrewHidden(value);
  context._turret->SetCrewHiddenWanted(value);
  // The value is exactly 0 or 1 here, so the 0.1 limit simply picks the turned-in or turned-out
  // action.
  context._gunner->SwitchAction(value > 0.1f ? type.GetGunnerInAction() : type.GetGunnerAction());
  context._gunner->RefreshCrewState();
  return false;
}

bool DammageGunner::operator()(EntityAI *entity, const TurretContext &context) {
  Transport *vehicle = FunctorVehicle(entity);
  if (!vehicle || !context._turret || !context._gunner) return false;
  // Counted: a death that clears the seat does not free the person here.
  Ref<Person> gunner = context._gunner;
  // The death is reported only when the damage call answers true, and after that call, which is
  // why the person must outlive it.
  if (vehicle->DamageCrewMember(gunner, _shooter, _amount, _ammo)) gunner->ReportDeath(_shooter);
  return false;
}

bool GetGunnerCost::operator()(EntityAI *, const TurretContext &context) {
  if (!context._turret || !context._gunner) return false;
  if (const EntityAIType *type = context._gunner->GetAIType()) *_sum += type->GetCost();
  return false;
}

bool AssignFuncDriver::operator()(AIBrain *unit, Transport *vehicle) { return unit && unit->AssignAsDriver(vehicle); }

bool AssignFuncCargo::operator()(AIBrain *unit, Transport *vehicle) {
  return unit && unit->AssignAsCargo(vehicle, _index);
}

bool AssignFuncTurret::operator()(AIBrain *unit, Transport *vehicle) {
  return unit && unit->AssignToTurret(vehicle, _turret);
}

bool FindFlagOwner::operator()(EntityAI *, const TurretContext &context) {
  Person *gunner = context._gunner;
  if (!context._turret || !gunner || !gunner->IsDestroyedAI() || !gunner->GetFlagCarrier()) return false;
  *_result = gunner;
  return true;
}

bool IsEnemyFunc::operator()(EntityAI *, const TurretContext &context) {
  if (!context._turret || !context._gunner || !_unit) return false;
  const int side = context._gunner->GetTargetSide();
  const AIGroup *group = _unit->GetGroup();
  const AICenter *center = group ? group->GetCenter() : nullptr;
  // The group and its centre may each be missing; the unit's own judgement is used only then.
  return center ? center->IsEnemy(side) : _unit->IsEnemy(side);
}

bool FindCommanderPlace::operator()(EntityAI *, const TurretContext &context) {
  // The strict comparison keeps the first of equal ranks: ranks 1, 3, 3 select the second
  // position. An empty seat can win and then stores null over an earlier gunner. The best rank
  // lives in the functor, so a second walk with the same object continues from it.
  if (!context._turretType || !(context._turretType->GetCommanding() > _best)) return false;
  *_result = context._gunner;
  _best = context._turretType->GetCommanding();
  return false;
}

bool FindCommander::operator()(EntityAI *, const TurretContext &context) {
  AIBrain *unit = context._gunner ? context._gunner->GetBrain() : nullptr;
  // Unlike FindCommanderPlace, positions without a brain are passed over and do not raise the best
  // rank. That rank belongs to the caller, who can start it at a known commander's rank so that
  // only a higher one replaces him.
  if (!context._turretType || !unit || !(context._turretType->GetCommanding() > *_best)) return false;
  *_result = unit;
  *_best = context._turretType->GetCommanding();
  return false;
}

bool IsBetterCommander::operator()(EntityAI *, const TurretContext &context) {
  return context._turretType && context._gunner && context._gunner->GetBrain() &&
         context._turretType->GetCommanding() > _threshold;
}

bool CanGetInSomeTurret::operator()(EntityAI *entity, const TurretContext &context) {
  const Transport *vehicle = FunctorVehicle(entity);
  return vehicle && context._turret && vehicle->CanGetInTurret(context._turret, context._turretType, _person);
}

bool OpenFireFunc::operator()(EntityAI *, const TurretContext &context) {
  // Positions are chosen by their weapons state alone, so the driver's weapons are released as
  // well when the context supplies them.
  if (context._weapons) context._weapons->_fire._firePrepareOnly = false;
  return false;
}

bool ValidateGunner::operator()(EntityAI *entity, const TurretContext &context) {
  const Transport *vehicle = FunctorVehicle(entity);
  // A successful check returns early and never sets the flag back to true, so one failure anywhere
  // in the walk stands.
  if (!vehicle || !context._turret || vehicle->ValidateCrew(context._gunner, _report)) return false;
  if (_report) LogDebugLine("Gunner invalid");
  *_valid = false;
  return false;
}

namespace {

// The gunner of the position drawn at the level: a turret with a gunner and
// a gunner proxy there, turned out, in a level that draws hidden crew, or
// of a type that shows its gunner in the external view.
bool FunctorDrawsGunner(const TurretContext &context, int level, bool skipHidden) {
  // The proxy test must precede the next line, which dereferences the turret type.
  if (!context._turret || !context._gunner || !FunctorHasProxy(context._turretType, level)) return false;
  return !skipHidden || !(context._turret->GetCrewHidden() > 0.1f) || context._turretType->ViewGunnerInExternal();
}

} // namespace

bool PrepareGunnerForDrawing::operator()(EntityAI *entity, const TurretContext &context) {
  Transport *vehicle = dynamic_cast<Transport *>(entity);
  if (!vehicle || !FunctorDrawsGunner(context, _pass.level, _skipHidden)) return false;
  const GunnerProxyTransform &proxy = context._turretType->GetProxyTransform(_pass.level);
  vehicle->DrawCrewProxy(_pass, proxy.transform, proxy.proxy, context._gunner);
  return false;
}

bool PreloadGunner::operator()(EntityAI *entity, const TurretContext &context) {
  const Transport *vehicle = dynamic_cast<const Transport *>(entity);
  if (!vehicle || !FunctorDrawsGunner(context, _level, _skipHidden)) return false;
  // The flag is only ever cleared, so the caller starts it at true. The walk goes on after a model
  // that is not ready, so the remaining gunners' models are requested in the same pass.
  if (!vehicle->PreloadCrewModel(context._gunner, _distance2)) *_ready = false;
  return false;
}

bool GetGunnerComplexity::operator()(EntityAI *entity, const TurretContext &context) {
  const Transport *vehicle = dynamic_cast<const Transport *>(entity);
  if (!vehicle || !FunctorDrawsGunner(context, _level, _skipHidden)) return false;
  *_sum += vehicle->GetCrewComplexity(context._gunner, _transform, _distance2);
  return false;
}

// The crewed vehicle's step: the AI step of its commander, driver and
// gunners, the simulation step of the hatch, crew, turrets and lights, the
// upkeep of a dead or exploding vehicle, the optics effects of the person
// who looks through the vehicle's optics, and the user actions.
#include <algorithm>
#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// ALIVE, ASLEEP and UNCONSCIOUS live; the dead states do not.
bool SimLives(const AIBrain *brain) { return brain && brain->IsAlive(); }

Person *SimPersonOf(const AIBrain *brain) { return brain ? CastToPerson(brain->GetPerson()) : nullptr; }

// The brain the local player steers with: the player entity's, while the
// world's player control is on.
AIBrain *SimPlayerBrain() {
  if (!GWorld || !GWorld->IsPlayerControl()) return nullptr;
  EntityAI *entity = CastToEntityAI(GWorld->GetPlayerOn());
  return entity ? entity->GetBrain() : nullptr;
}

// The player steers the brain's seat: it is the player's brain, or the
// brain is remote-controlled by the player's person.
bool SimSteeredByPlayer(const AIBrain *brain, const AIBrain *player) {
  return brain && ((player && brain == player) || Transport::IsRemoteControlledByPlayer(brain));
}

// The person is local, or an AI-driven one (player id 1).
bool SimLocalOrAIDriven(const Person *person) { return person && (person->IsLocal() || person->GetPlayerId() == 1); }

// The candidate stands for an entity that still exists, and the gunner
// knows it.
bool SimValidFor(const Target &record, const AIBrain &unit) {
  return !record.IsGone() && !record.IsVanishedOrDestroyed() && record.IsKnownBy(&unit);
}

constexpr int SimMaxTargetEvaluations = 16;
constexpr int SimMaxTargetHits = 4;
constexpr int32_t SimTargetForgetMs = 30000;

} // namespace

bool BasicGunnerSimulation::operator()(EntityAI *, const TurretContext &context) {
  if (context._turret && context._gunner) context._gunner->SimulateInVehicle(_deltaT, _precision, 1.0f);
  return false;
}

bool SimulateGunnerFunc::operator()(EntityAI *entity, const TurretContext &context) {
  auto *vehicle = dynamic_cast<Transport *>(entity);
  if (!vehicle || !context._turret || !context._gunner) return false;
  if (context._weapons && context._weapons->CountSlots() > 0)
    vehicle->SimulateGunner(context, _deltaT, _precision);
  else vehicle->UpdateGunnerHiding(context, _deltaT);
  return false;
}

// ---- the AI step ----

void Transport::SimulateAI(float deltaT, SimulationImportance precision) {
  static PerfCounter profile("siATr", "sim", &GTimingCounters());
  ProfileScope scope(&profile, profile.IsEnabled());
  // 1-2. The player's brain, the commander and the driver.
  AIBrain *player = SimPlayerBrain();
  AIBrain *commander = GetCommanderBrain();
  AIBrain *driver = GetDriverBrain();
  // 3. The living crew member who reports: the last living cargo person,
  // else a living gunner, else the driver.
  AIBrain *reporter = SimLives(driver) ? driver : nullptr;
  AIBrain *gunner = nullptr;
  FindAliveGunner findGunner(&gunner);
  ForEachTurret(findGunner);
  if (gunner) reporter = gunner;
  for (const ManCargoItem &item : _manCargo) {
    const Person *person = item.GetMan();
    AIBrain *brain = person ? person->GetBrain() : nullptr;
    if (SimLives(brain)) reporter = brain;
  }
  // 4. Dead gunners.
  ReportDeadGunner reportGunners(reporter);
  ForEachTurret(reportGunners);
  // 5. A dead driver drives no more.
  if (driver && !SimLives(driver)) {
    if (reporter)
      if (AIGroup *group = driver->GetGroup())
        group->ScheduleReport(reporter, int32_t(std::min<int64_t>(int64_t(Glob().time) + DeadDriverReportMs, INT32_MAX)));
    driver = nullptr;
  }
  // 6. The commander decides, or the player commands.
  bool commanderHidden = false;
  if (SimLives(commander)) {
    if (!player || commander != player) {
      if (SimLocalOrAIDriven(SimPersonOf(commander)) && commander->IsAILocal()) CommanderAI(commander, deltaT);
    } else if (_transportType && _transportType->HideProxyInCombat()) {
      AIGroup *group = commander->GetGroup();
      if (group && group->Leader() == commander) {
        const Person *person = SimPersonOf(commander);
        bool hidden = false;
        TurretContext context;
        if (person && person == GetDriver()) hidden = _driverHidden > 0.1f;
        else if (person && FindTurretByGunner(person, context) && context._turret)
          hidden = context._turretType->ViewGunnerInExternal() || context._turret->GetCrewHidden() > 0.1f;
        group->SetCombatModeMinor(hidden ? CMAware : CMSafe);
      }
    }
    commanderHidden = IsPersonHidden(SimPersonOf(commander));
  }
  // 7. The gunners.
  SimulateGunnerFunc gunners(deltaT, precision);
  ForEachTurret(gunners);
  // 8. The player's head in a cargo seat.
  if (player && player->IsInCargo() && IsInVehicle(SimPersonOf(player))) CargoLook(SimPersonOf(player), deltaT);
  // 9-10. The driver.
  SimulateDriverAI(player, driver, commanderHidden, deltaT);
  // 11. The entity's activities.
  EntityAIFull::SimulateAI(deltaT, precision);
}

void Transport::SimulateDriverAI(AIBrain *player, AIBrain *driver, bool commanderHidden, float deltaT) {
  const TransportType *type = _transportType;
  const bool hides = type && type->HideProxyInCombat();
  TurretContext primary;
  const bool gunnerHasTarget =
      GetPrimaryGunnerTurret(primary) && primary._weapons && primary._weapons->_fire._fireTarget.GetLink();
  // 9. A local vehicle turns its driver in for a turned-in commander or a
  // gunner with a target; never out here.
  if (type && type->HasDriver() && hides && IsLocal() && _driverHiddenWanted < 0.5f) {
    const AIBrain *commander = GetCommanderBrain();
    const Person *commanderPerson = commander && commander != DriverBrain() ? SimPersonOf(commander) : nullptr;
    if ((commanderPerson && IsPersonHidden(commanderPerson)) || gunnerHasTarget) _driverHiddenWanted = 1.0f;
  }
  // 10. Driving.
  if (!driver) return;
  if (SimSteeredByPlayer(driver, player)) {
    if (GWorld && GWorld->IsPlayerControlAlt()) {
      ManualDriverAlt(deltaT);
    } else {
      const int32_t frame = GInput().GetFrameNumber();
      if (frame != _lastInputFrame) {
        _lastInputFrame = frame;
        ManualDriver(deltaT);
      }
    }
    return;
  }
  const Person *person = SimPersonOf(driver);
  if (person && person->IsLocal()) {
    AIDriver(deltaT);
    if (driver != GetCommanderBrain() && hides)
      SetPersonHiddenWanted(GetDriver(), commanderHidden || gunnerHasTarget || type->ForceHideDriver() ? 1.0f : 0.0f);
  } else if (person) {
    RemoteDriver(deltaT);
  }
}

void Transport::SimulateGunner(const TurretContext &context, float deltaT, SimulationImportance precision) {
  Person *gunner = context._gunner;
  AIBrain *unit = gunner ? gunner->GetBrain() : nullptr;
  // 1. Only a living gunner; the player's gunner aims by hand.
  if (!SimLives(unit) || !context._weapons) return;
  WeaponsState &weapons = *context._weapons;
  FireState &fire = weapons._fire;
  AIBrain *commander = GetCommanderBrain();
  const bool isCommander = unit == commander;
  if (SimSteeredByPlayer(unit, SimPlayerBrain())) {
    ManualGunner(context._turret, deltaT);
  } else {
    // 2. A local gunner, or one the AI drives.
    if (!SimLocalOrAIDriven(gunner) || !unit->IsAILocal()) return;
    // 3. A fire target not commanded fades with the commander's knowledge.
    if (!fire._fireTarget.GetLink() || (!fire._fireCommanded && fire.TargetStateDropped(commander))) {
      fire._gunner = SoftLink<Object>();
      fire._weapon = -1;
      fire._fireTarget = nullptr;
    }
    // 4. A primary gunner who does not command chooses his own targets.
    if (!isCommander && context._turretType && context._turretType->IsPrimaryGunner()) {
      const MagazineSlot *slot = nullptr;
      for (int i = 0; i < weapons.CountSlots() && !slot; ++i) {
        const Magazine *magazine = weapons.GetSlot(i)._magazine.GetRef();
        if (magazine && magazine->GetAmmo() > 0) slot = &weapons.GetSlot(i);
      }
      if (slot) {
        if (Target *target = fire._fireTarget.GetLink()) {
          if (fire._gunner.GetLink() != gunner && int64_t(Glob().time) - int64_t(target->GetLastSeen().Ms()) > SimTargetForgetMs) {
            fire.SetTarget(unit, nullptr);
          } else if (const Object *object = target->GetObject()) {
            const MagazineType *magazineType = slot->_magazine->GetType();
            const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
            if (ammo && !AmmoCanHit(ammo, object)) fire.SetTarget(unit, nullptr);
          }
        }
        if (!unit->IsHoldingFire()) {
          const float horizon = unit->GetExposureTimeLimit();
          Target *current = fire._fireTarget.GetLink();
          FireResult scratch;
          if (!current || !SimValidFor(*current, *unit) ||
              CheckFireAt(scratch, current, context, horizon, false, false) != 2) {
            Target *best = nullptr;
            float bestNet = 0.0f;
            int bestWeapon = -1;
            const auto offer = [&](Target *record) {
              FireResult result;
              const int answer = CheckFireAt(result, record, context, horizon, false, false);
              if (answer == 2 && (!best || result.NetOfTime() > bestNet)) {
                best = record;
                bestNet = result.NetOfTime();
                bestWeapon = result.weapon;
              }
              return answer;
            };
            if (AIGroup *group = unit->GetGroup()) {
              const TargetListInGroup &list = group->GetTargetList();
              int evaluations = 0, hits = 0;
              for (int i = 0; i < list.Count() && evaluations < SimMaxTargetEvaluations && hits < SimMaxTargetHits; ++i) {
                TargetNormal *record = list.Get(i);
                if (!record || !SimValidFor(*record, *unit) || record->GetState(unit) <= TargetEnemy ||
                    !unit->IsEnemy(record->GetSide()))
                  continue;
                ++evaluations;
                if (offer(record) != 0) ++hits;
              }
            }
            if (!best)
              if (Target *assigned = unit->GetTargetAssigned(); assigned && SimValidFor(*assigned, *unit)) offer(assigned);
            if (best) {
              fire.SetTarget(unit, best);
              fire._gunner = SoftLink<Object>(gunner);
              fire._weapon = bestWeapon;
              weapons.SelectWeapon(this, bestWeapon);
            }
          }
        }
      }
    }
    // 5. The commander's own fire state.
    if (isCommander) {
      CheckTurretFireState(context);
      if (fire._gunner.GetLink() == gunner && fire._weapon >= 0) weapons.SelectWeapon(this, fire._weapon);
    }
  }
  // 6. The fire control.
  CommanderFire(context, deltaT);
  // 7. The gunner's hatch follows the commander.
  if (!isCommander && context._turretType) {
    const Person *commanderPerson = SimPersonOf(commander);
    const bool example = SimLives(commander) && IsPersonHidden(commanderPerson);
    SetPersonHiddenWanted(gunner, example || context._turretType->ForceHideGunner() ? 1.0f : 0.0f);
  }
  // 8. The weapon step.
  SimulateTurretWeapons(context, deltaT);
  (void)precision;
}

// ---- the simulation step ----

void Transport::Simulate(float deltaT, SimulationImportance precision) {
  // 1. The driver's hatch: a full turn takes a second.
  const float before = _driverHidden;
  if (_driverHidden < _driverHiddenWanted) _driverHidden = std::min(_driverHidden + deltaT, _driverHiddenWanted);
  else if (_driverHidden > _driverHiddenWanted) _driverHidden = std::max(_driverHidden - deltaT, _driverHiddenWanted);
  Person *driver = GetDriver();
  if (_driverHidden != before && driver) driver->SwitchAction(GetDriverAction(), nullptr, true);
  // 2-4. The crew.
  if (driver) driver->SimulateInVehicle(deltaT, precision, GetDriverTimeFactor());
  BasicGunnerSimulation gunners(deltaT, precision);
  ForEachTurret(gunners);
  for (int i = 0; i < _manCargo.Size(); ++i)
    if (Person *person = _manCargo[i].GetMan()) person->SimulateInVehicle(deltaT, precision, GetCargoTimeFactor(i));
  // 5. The turrets.
  if (_transportType) {
    const RefArray<TurretType> &types = _transportType->GetTurrets();
    bool changed = false;
    const Matrix3P orientation = GetTransform().Orientation();
    for (int i = 0; i < _turrets.Size() && i < types.Size(); ++i)
      if (_turrets[i] && types[i] && _turrets[i]->Simulate(*this, *types[i], deltaT, precision, orientation)) changed = true;
    if (changed) {
      SetStopped(false);
      EngineOn();
    }
  }
  // 6-8. The radio channel, the AI entity and the upkeep.
  if (_radio) _radio->Simulate(deltaT, nullptr);
  EntityAIFull::Simulate(deltaT, precision);
  Upkeep();
  // 9. The lights of an AI commander.
  const AIBrain *commander = GetCommanderBrain();
  if (commander && !commander->IsInCargo() &&
      (commander->GetLifeState() == LifeAlive || commander->GetLifeState() == LifeAsleep) &&
      commander->IsLocalAI()) {
    _lightOn = false;
    const float night = GScene ? GScene->GetMainLightNight() : 0.0f;
    if (0.2f + 0.6f * _lightRandom < night && !IsInCombatMode()) _lightOn = true;
  }
  // 10. The damage alarm.
  if (Time(Glob().time) > _damageAlarmUntil) _damageAlarm = false;
  // 11. The optics effects.
  SimulateOpticsEffects();
}

void Transport::Upkeep() {
  // 1. A dead vehicle keeps its engine and lights off.
  if (IsDead()) {
    EngineOff();
    _lightOn = false;
  } else {
    if (IsDamageDestroyed()) SetDead(true);
    if (IsDead() || (IsUpsideDown() && IsStopped())) {
      EngineOff();
      _lightOn = false;
    }
  }
  // 2-3. Bail-out and the dead removed.
  SimulateCrewRemoval();
  // 4. The explosion: the killer is a shooter that still exists and hit
  // within the last minute, else the vehicle itself.
  const Time now(Glob().time);
  if (now > _explosionTime && GetTotalDamage() >= 1.0f) {
    EntityAI *killer = CastToEntityAI(GetLastHitter());
    if (!killer || int64_t(now.Ms()) - int64_t(GetLastHitTime().Ms()) > KillerHitWindowMs) killer = this;
    Ref<EntityAI> keep = killer;
    DamageCrew(killer, 10.0f, RString());
    Destroy(killer, 1.0f, 0.5f, 0.75f);
    SetDamageValue(1.0f);
    for (int i = 0; i < GetHit().Size(); ++i) SetHitPartDamage(killer, i, 1.0f, false);
  }
}

// ---- the optics effects ----

void Transport::DestroyOpticsEffects() { ::DestroyOpticsEffects(_ppeHndls); }

void Transport::CreateOpticsEffects(const AutoArray<OpticsEffect> &effects) { ::CreateOpticsEffects(effects, _ppeHndls); }

void Transport::SimulateOpticsEffects() {
  const AIBrain *brain = GWorld ? GWorld->GetControllingBrain(GWorld->GetCameraOn()) : nullptr;
  Person *person = SimPersonOf(brain);
  if (!person || !IsInVehicle(person) || (GWorld && GWorld->GetCameraEffect())) {
    DestroyOpticsEffects();
    _opticsEffectsTurret = nullptr;
    _opticsEffectsDriver = false;
    return;
  }
  const bool optics = GWorld->GetCameraTypeBlended() == 1;
  TurretContext context;
  if (optics && FindTurretByGunner(person, context) && context._turret) {
    const bool hidden = context._turret->GetCrewHidden() > 0.1f;
    if (context._turret != _opticsEffectsTurret.GetLink() || hidden != _opticsEffectsHidden) {
      DestroyOpticsEffects();
      _opticsEffectsTurret = context._turret;
      _opticsEffectsHidden = hidden;
    }
    _opticsEffectsDriver = false;
    if (_ppeHndls.Size() == 0)
      CreateOpticsEffects(hidden ? context._turretType->GetGunnerOpticsEffect()
                                 : context._turretType->GetGunnerOutOpticsEffect());
  } else if (optics && person == GetDriver() && _transportType) {
    if (!_opticsEffectsDriver) {
      DestroyOpticsEffects();
      _opticsEffectsDriver = true;
    }
    if (_ppeHndls.Size() == 0) CreateOpticsEffects(_transportType->GetDriverOpticsEffect());
  } else {
    DestroyOpticsEffects();
    _opticsEffectsTurret = nullptr;
  }
}

// ---- the user actions ----

bool Transport::PerformAction(Action *action, AIBrain *unit) {
  if (!action) return false;
  Person *person = SimPersonOf(unit);
  switch (action->GetType()) {
  case ATGetOut: StartGetOutActivity(unit, false); return true;
  case ATEngineOn: EngineOn(); return true;
  case ATEngineOff: EngineOffAction(); return true;
  case ATTurnIn: SetPersonHiddenWanted(person, 1.0f); return true;
  case ATTurnOut: SetPersonHiddenWanted(person, 0.0f); return true;
  case ATLand: Land(); return true;
  case ATCancelLand: CancelLand(); return true;
  case ATEject: EjectAction(unit); return true;
  case ATMoveToDriver:
  case ATMoveToPilot:
  case ATMoveToGunner:
  case ATMoveToCommander:
  case ATMoveToCargo:
  case ATMoveToTurret: {
    Turret *turret = nullptr;
    int cargo = -1;
    if (const auto *withTurret = dynamic_cast<const ActionTurret *>(action)) turret = GetTurretByIndex(withTurret->GetTurret());
    if (const auto *withIndex = dynamic_cast<const ActionIndex *>(action)) cargo = withIndex->GetIndex();
    PerformPositionChange(action->GetType(), unit, turret, cargo);
    return true;
  }
  case ATManualFire:
  case ATManualFireCancel: {
    if (action->GetType() == ATManualFire) ManualFire();
    else ManualFireCancel();
    return true;
  }
  case ATGear:
    if (GWorld) {
      GWorld->DestroyUserDialog();
      GWorld->OpenGearDisplay(unit, this);
    }
    return true;
  default: return EntityAIFull::PerformAction(action, unit);
  }
}

namespace {

// The turret of the walk index (0: the first turret after the driver's
// position).
class SimTurretAtIndex : public ITurretFunc {
public:
  explicit SimTurretAtIndex(int index) : _index(index) {}
  bool operator()(EntityAI *, const TurretContext &context) override {
    if (!context._turret) return false;
    if (_index-- == 0) {
      found = context._turret;
      return true;
    }
    return false;
  }
  Turret *found = nullptr;

private:
  int _index;
};

} // namespace

Turret *Transport::GetTurretByIndex(int index) const {
  if (index < 0) return nullptr;
  SimTurretAtIndex find(index);
  ForEachTurret(find);
  return find.found;
}

void Transport::PerformPositionChange(int action, AIBrain *unit, Turret *turret, int cargoIndex) {
  Person *person = SimPersonOf(unit);
  if (!person || !_transportType) return;
  // The sides: a seat of the vehicle (driver or cargo) or a turret, each
  // owned by its machine (turrets are network objects of their own).
  TurretContext sourceContext;
  Turret *sourceTurret = FindTurretByGunner(person, sourceContext) ? sourceContext._turret : nullptr;
  Turret *targetTurret = nullptr;
  bool targetIsVehicle = false;
  TurretContext context;
  switch (action) {
  case ATMoveToGunner:
    if (GetPrimaryGunnerTurret(context)) targetTurret = context._turret;
    break;
  case ATMoveToCommander:
    if (GetPrimaryObserverTurret(context)) targetTurret = context._turret;
    break;
  case ATMoveToTurret: targetTurret = turret; break;
  default: targetIsVehicle = true; break;
  }
  const bool airType = _transportType->IsAirType();
  const auto vehicleAction = [&](bool cargo) { return cargo ? int(ATMoveToCargo) : airType ? int(ATMoveToPilot) : int(ATMoveToDriver); };
  const auto askOwner = [&](Person *occupant, int askAction, int cargo) {
    if (occupant && occupant != person)
      NetworkManager::GetInstance().AskForChangePosition(person, this, askAction, occupant, cargo);
  };
  // The source side.
  const bool sourceLocal = sourceTurret ? sourceTurret->IsLocal() : IsLocal();
  if (!sourceLocal) {
    if (sourceTurret) askOwner(sourceTurret->GetGunner(), ATMoveToTurret, -1);
    else {
      int seat = -1;
      for (int i = 0; i < _manCargo.Size(); ++i)
        if (_manCargo[i].GetMan() == person) seat = i;
      askOwner(person, vehicleAction(seat >= 0), seat);
    }
  }
  // The target side.
  bool targetLocal = true;
  if (targetTurret) {
    targetLocal = targetTurret->IsLocal();
    if (!targetLocal) askOwner(targetTurret->GetGunner(), ATMoveToTurret, -1);
  } else if (targetIsVehicle) {
    targetLocal = IsLocal();
    if (!targetLocal) {
      const bool cargo = action == ATMoveToCargo;
      Person *occupant = nullptr;
      if (!cargo) occupant = GetDriver();
      else if (cargoIndex >= 0 && cargoIndex < _manCargo.Size()) occupant = _manCargo[cargoIndex].GetMan();
      askOwner(occupant, vehicleAction(cargo), cargo ? cargoIndex : -1);
    }
  } else {
    return;
  }
  if (sourceLocal || targetLocal) ChangePosition(action, person, targetTurret, cargoIndex);
}

void Transport::SimulateRigidBody(float deltaT, SimulationImportance precision) {
  (void)deltaT;
  (void)precision;
  ++_rigidBodySteps;
}

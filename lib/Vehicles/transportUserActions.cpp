// The user actions a crewed vehicle offers a unit: to a unit on foot the
// flag of a dead crew member and the get-in actions (immediate, or by the
// get-in points nearby), to a unit inside the exits and the seat changes,
// and to the local player inside the engine, manual fire and the hatches.
#include "lib/Vehicles/transportUserActions.hpp"

#include "lib/AI/aiBrain.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Turned in: hidden more than this.
constexpr float UserActionsHidden = 0.1f;

// The static_cast is sound only behind the IsKindOf test. A null entity or one of another class
// gives null, which the turret functors answer by skipping that turret.
Transport *UserActionsVehicle(EntityAI *entity) {
  return entity && entity->IsKindOf(TransportClassToken) ? static_cast<Transport *>(entity) : nullptr;
}

Person *UserActionsPerson(const AIBrain *unit) { return unit ? CastToPerson(unit->GetPerson()) : nullptr; }

// Whether the unit takes the crew member for an enemy: the member's apparent
// side by the unit's centre, by the unit's own rule without one (the rule
// of IsEnemyFunc for the gunners).
bool UserActionsIsEnemy(const AIBrain *unit, const Person *person) {
  // An empty seat is no enemy, so callers may pass GetDriver() or a cargo item's GetMan() without
  // testing them for null first.
  if (!unit || !person) return false;
  const int side = person->GetTargetSide();
  const AIGroup *group = unit->GetGroup();
  const AICenter *center = group ? group->GetCenter() : nullptr;
  return center ? center->IsEnemy(side) : unit->IsEnemy(side);
}

// An empty seat and a person without a brain count as not held by a player; the cargo move and the
// manual fire offer both rely on that.
bool UserActionsIsPlayer(const Person *person) {
  const AIBrain *brain = person ? person->GetBrain() : nullptr;
  return brain && brain->IsAnyPlayer();
}

// The type derives from the world's type (none set: it does not).
bool UserActionsKindOf(const TransportType *type, const EntityType *base) { return type && base && type->IsKindOf(base); }

void UserActionsAdd(AutoArray<UIAction> &actions, Action *action, const Vector3P &position) {
  actions.Add(UIAction(action, position));
}

} // namespace

// ---- the turret functors ----

bool GetGetInTurretActionsLeader::operator()(EntityAI *entity, const TurretContext &context) {
  Transport *vehicle = UserActionsVehicle(entity);
  Person *person = UserActionsPerson(_unit);
  if (!vehicle || !person || !context._turret) return false;
  if (!vehicle->CanGetInTurret(context._turret, context._turretType, person)) return false;
  Vector3P at = vehicle->GetPosition();
  float lower = 0.0f;
  if (_proximity) {
    float dist2 = 0.0f;
    // The radius test comes first since dist2 is divided by _radius2 below; written as a negated
    // comparison it also rejects NaN. CanReachTurret fills in dist2 for that division.
    if (!(_radius2 > 0.0f) || !vehicle->CanReachTurret(context._turret, person, _radius2, dist2, _checkDir))
      return false;
    at = vehicle->GetInPointTurret(context._turret, person).position;
    // Grows with the squared distance: with a radius of 4 and the turret's point 2 away it is 0.3
    // * 4 / 16 = 0.075, so among the turrets in reach a nearer point loses less priority.
    lower = Transport::GetInTurretDistancePenalty * dist2 / _radius2;
  }
  UIAction entry(new ActionTurret(ATGetInTurret, vehicle, vehicle->GetTurretWalkIndex(context._turret)), at);
  entry.priority -= lower;
  _actions.Add(entry);
  return false;
}

bool GetGetInTurretActions::operator()(EntityAI *entity, const TurretContext &context) {
  Transport *vehicle = UserActionsVehicle(entity);
  if (!vehicle || !_unit || !context._turret || context._turret->GetGunnerAssigned() != _unit) return false;
  if (vehicle->CanGetInTurret(context._turret, context._turretType, UserActionsPerson(_unit)))
    UserActionsAdd(_actions, new ActionTurret(ATGetInTurret, vehicle, vehicle->GetTurretWalkIndex(context._turret)),
                   _position);
  // True even when the turret cannot be taken: GetGetInActions then stops, and the unit is not
  // offered a cargo seat in place of its assigned turret.
  return true;
}

bool GetMoveToTurretActions::operator()(EntityAI *entity, const TurretContext &context) {
  Transport *vehicle = UserActionsVehicle(entity);
  Person *person = UserActionsPerson(_unit);
  if (!vehicle || !person || !context._turret) return false;
  if (!vehicle->CanTakeTurretPosition(context._turret, context._turretType, person, _compartments)) return false;
  UserActionsAdd(_actions, new ActionTurret(ATMoveToTurret, vehicle, vehicle->GetTurretWalkIndex(context._turret)),
                 vehicle->GetPosition());
  return false;
}

// ---- the vehicle ----

bool Transport::CanExitNormally(const AIBrain *) const { return CanLeaveStopped(); }

void Transport::GetGetInActions(AutoArray<UIAction> &actions, AIBrain *unit, bool proximity, bool checkDir) {
  Person *person = UserActionsPerson(unit);
  if (!person || !_transportType) return;
  // A free unit chooses among the seats below; any other gets its assigned place or, assigned
  // neither as driver nor as gunner, a cargo seat. A group leader is free whatever the lock state.
  const bool free = _lock == LSUnlocked || unit->IsGroupLeader() || (GWorld && GWorld->GetMode() == 0);
  // Nobody gets in with an enemy inside.
  if (UserActionsIsEnemy(unit, GetDriver())) return;
  IsEnemyFunc enemy(unit);
  if (ForEachTurret(enemy)) return;
  for (const ManCargoItem &item : _manCargo)
    if (UserActionsIsEnemy(unit, item.GetMan())) return;

  float radius2 = 0.0f;
  if (proximity) {
    // Only the get-in point itself lies within a radius of 0: no seat is
    // offered, and the turrets' distance term is never divided by 0.
    const float radius = _transportType->GetGetInRadius();
    if (!(radius > 0.0f)) return;
    if (GetSpeed().SquareSize() > GetInOfferSpeed2) return;
    // The vehicle's position in the person's own frame, where Z is the distance ahead. A vehicle 3
    // ahead passes; one exactly beside (Z = 0) or behind gets no offer, even if a get-in point is
    // close.
    if (person->GetInvTransform().FastTransform(GetPosition()).Z() <= 0.0f) return;
    radius2 = radius * radius;
  }
  const UIActionType driverAction =
      UserActionsKindOf(_transportType, GWorld ? GWorld->GetAirType() : nullptr) ? ATGetInPilot : ATGetInDriver;
  float dist2 = 0.0f;

  if (free) {
    if (CanGetInDriver(person) && (!proximity || CanReachDriver(person, radius2, dist2, checkDir)))
      UserActionsAdd(actions, new ActionBasic(driverAction, this),
                     proximity ? GetInPointDriver(person).position : GetPosition());
    GetGetInTurretActionsLeader turrets(actions, unit, proximity, checkDir, radius2);
    ForEachTurret(turrets);
    if (!proximity) {
      const int seat = FindCargoPosition(person, -1);
      if (seat >= 0) UserActionsAdd(actions, new ActionIndex(ATGetInCargo, this, seat), GetPosition());
      return;
    }
    for (int seat = 0; seat < _manCargo.Size(); ++seat) {
      // Asking for one seat and getting another index back means that seat cannot be taken. The
      // loop ends at the first seat that passes both tests: with 0 taken, 1 too far and 2 and 3 in
      // reach, only 2 is offered.
      if (FindCargoPosition(person, seat) != seat || !CanReachCargo(seat, person, radius2, dist2, checkDir)) continue;
      UserActionsAdd(actions, new ActionIndex(ATGetInCargo, this, seat),
                     NearestGetInPointCargo(seat, person, person->GetPosition()).position);
      break;
    }
    return;
  }

  // Not free: the assigned seat only, within reach of its point nearby.
  Vector3P at = GetPosition();
  if (proximity) {
    if (!CanReachAssigned(person, radius2, dist2, checkDir)) return;
    at = GetInPointAssigned(unit).position;
  }
  // An assigned driver is finished here even if the seat cannot be taken now; no turret or cargo
  // seat is offered instead.
  if (unit == GetDriverAssigned()) {
    if (CanGetInDriver(person)) UserActionsAdd(actions, new ActionBasic(driverAction, this), at);
    return;
  }
  GetGetInTurretActions assigned(actions, unit, at);
  if (ForEachTurret(assigned)) return;
  const int seat = FindCargoPosition(person, -1);
  if (seat >= 0) UserActionsAdd(actions, new ActionIndex(ATGetInCargo, this, seat), at);
}

void Transport::GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) {
  EntityAIFull::GetActions(actions, unit, now, strict);
  Person *person = UserActionsPerson(unit);
  if (!person || !_transportType) return;
  const Vector3P here = GetPosition();

  // ---- a unit on foot ----
  if (!unit->IsInVehicle()) {
    // This comes before the exemptions below, so LSLocked keeps a player out even as group leader,
    // and withholds the flag actions too.
    if (unit->IsPlayer() && _lock == LSLocked) return;
    if (_lock != LSUnlocked && !unit->IsGroupLeader() && !(GWorld && GWorld->GetMode() == 0) &&
        unit->GetVehicleAssigned() != this)
      return;
    // The flag of a dead crew member: the driver's, a gunner's, then the
    // first in cargo.
    Person *carrier = nullptr;
    if (Person *driver = GetDriver(); driver && driver->IsDestroyedAI() && driver->GetFlagCarrier()) {
      carrier = driver;
    } else {
      FindFlagOwner owner(&carrier);
      ForEachTurret(owner);
      for (int i = 0; !carrier && i < _manCargo.Size(); ++i) {
        Person *man = _manCargo[i].GetMan();
        if (man && man->IsDestroyedAI() && man->GetFlagCarrier()) carrier = man;
      }
    }
    if (carrier) {
      const int side = carrier->GetFlagCarrier()->GetFlagSide();
      // A person already carrying a flag cannot take a second, but may still return a friendly
      // one. The action targets the dead carrier, not the vehicle, and a side neither hostile nor
      // friendly gives no entry.
      if (unit->IsEnemy(side) && !person->GetFlagCarrier())
        UserActionsAdd(actions, new ActionBasic(ATTakeFlag, carrier), here);
      else if (unit->IsFriendly(side))
        UserActionsAdd(actions, new ActionBasic(ATReturnFlag, carrier), here);
    }
    // The strict flag turns on both the reach and the facing test; without it GetGetInActions
    // checks no distance to the get-in points.
    GetGetInActions(actions, unit, strict, strict);
    return;
  }
  if (unit->GetInVehicle() != this) return;

  // ---- a unit inside: the exits and the seat changes ----
  const bool player = unit->IsPlayer();
  // A locked vehicle withholds only the exits and seat changes from a player; the engine, manual
  // fire and hatch actions below stay available.
  if (!(player && _lock == LSLocked)) {
    const bool normal = CanExitNormally(unit);
    if (normal) UserActionsAdd(actions, new ActionBasic(ATGetOut, this), here);
    // A vehicle that can be left normally gives GetOut alone with the engine off and both entries
    // with it running; one that cannot gives Eject alone.
    if (!normal || IsEngineOn()) UserActionsAdd(actions, new ActionBasic(ATEject, this), here);
    if (CanChangePosition(unit)) {
      const int compartments = GetCompartments(person);
      if (CanTakeDriverPosition(person, compartments)) {
        const bool pilot = UserActionsKindOf(_transportType, GWorld ? GWorld->GetPilotsType() : nullptr);
        UserActionsAdd(actions, new ActionBasic(pilot ? ATMoveToPilot : ATMoveToDriver, this), here);
      }
      GetMoveToTurretActions turrets(actions, unit, compartments);
      ForEachTurret(turrets);
      bool inCargo = false;
      for (const ManCargoItem &item : _manCargo) inCargo = inCargo || item.GetMan() == person;
      if (_manCargo.Size() > 0 && !inCargo) {
        // An empty seat first, else one whose occupant no player is (a body
        // too: the move swaps the mover with it).
        int seat = -1;
        // A seat matches when the masks share a bit: compartments 3 reaches a seat of mask 2 (3 &
        // 2 = 2), compartments 1 does not (1 & 2 = 0).
        for (int i = 0; seat < 0 && i < _manCargo.Size(); ++i)
          if (!_manCargo[i].GetMan() && (compartments & GetCargoCompartments(i))) seat = i;
        // The mover cannot pick his own seat here, as inCargo has ruled out a mover sitting in
        // cargo.
        for (int i = 0; seat < 0 && i < _manCargo.Size(); ++i)
          if (!UserActionsIsPlayer(_manCargo[i].GetMan()) && (compartments & GetCargoCompartments(i))) seat = i;
        if (seat >= 0) UserActionsAdd(actions, new ActionIndex(ATMoveToCargo, this, seat), here);
      }
    }
  }
  if (!player) return;

  // ---- the local player inside ----
  const bool driving = person == GetDriver();
  // Without fuel neither switch is offered, not even the one that turns a running engine off.
  if (driving && GetFuel() > 0.0f)
    UserActionsAdd(actions, new ActionBasic(IsEngineOn() ? ATEngineOff : ATEngineOn, this), here);

  if (_transportType->HasGunner() && _transportType->EnableManualFire() && unit == GetCommanderBrain()) {
    TurretContext gunner;
    GetPrimaryGunnerTurret(gunner);
    // Manual fire is not offered while a player is the primary gunner, the commander himself
    // included; an empty gunner seat or an AI gunner allows it.
    if (!UserActionsIsPlayer(gunner._gunner)) {
      Person *seated = nullptr;
      if (_transportType->DriverIsCommander()) {
        seated = GetDriver();
      } else {
        FindCommanderPlace place(&seated);
        ForEachTurret(place);
      }
      // Holding command is not enough, the unit must also sit in the commander's place: the
      // driver's seat or the one FindCommanderPlace finds. An empty place leaves seated null,
      // which never equals person.
      if (seated == person)
        UserActionsAdd(actions, new ActionBasic(_manualFire ? ATManualFireCancel : ATManualFire, this), here);
    }
  }

  if (!_transportType->HideProxyInCombat()) return;
  if (driving) {
    bool held = false;
    if (unit != GetCommanderBrain()) {
      TurretContext observer;
      // With the primary observer seat empty, the turret found by searching for a null gunner
      // decides: its hatch value above 0.1 holds the driver's hatch.
      if (_transportType->HasObserver() && GetPrimaryObserverTurret(observer) && !observer._gunner) {
        TurretContext empty;
        held = FindTurretByGunner(nullptr, empty) && empty._turret &&
               empty._turret->GetCrewHidden() > UserActionsHidden;
      }
      held = held || IsPersonHidden(GetCommanderPerson());
    }
    if (!held && !_transportType->ForceHideDriver())
      UserActionsAdd(actions, new ActionBasic(IsDriverHidden() ? ATTurnOut : ATTurnIn, this), here);
    return;
  }
  TurretContext seat;
  if (FindTurretByGunner(person, seat) && seat._turret && seat._turretType && seat._turretType->CanHideGunner() &&
      !seat._turretType->ForceHideGunner())
    UserActionsAdd(actions,
                   new ActionBasic(seat._turret->GetCrewHidden() > UserActionsHidden ? ATTurnOut : ATTurnIn, this),
                   here);
}

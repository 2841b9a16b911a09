// The commander's orders inside a crewed vehicle: the senders that queue an
// order on the vehicle's own channel (each with the tests that spare a
// needless or duplicate one), the AI commander's step that decides which
// orders to give, the commander's fire management of the primary gunner,
// the seat assignment records and the player commander's manual fire.
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportRadio.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"

namespace {

// Gives orders to the driver and gunners over the vehicle's radio channel. CommanderAI runs one
// step: it compares the commander's state and plan with the driving state, lets
// CommanderFireOrders compare his fire choice with the gunner's, and calls a sender where they
// disagree. The senders do nothing without a commander brain and a channel. Two fire states must
// be kept apart: _commanderFire holds what the commander wants, and the _fire of the turret's
// weapons what the gunner has. On a vehicle that is not local, load orders travel as network
// messages instead of over the channel.
AIBrain *OrderBrainOf(const Person *person) { return person ? person->GetBrain() : nullptr; }

// A crew member who takes orders from the commander: one with a brain that
// is not the commander's own.
bool OrderAddressee(const Person *person, const AIBrain *commander) {
  const AIBrain *brain = OrderBrainOf(person);
  return brain && brain != commander;
}

// The engage test of a commander: it counts the target's side as an enemy
// and does not hold fire on it.
bool OrderEngages(const AIBrain *commander, const Target *target) {
  return commander && target && commander->IsEnemy(target->GetSide()) && commander->MayEngage(target);
}

// The slot's muzzle lets the AI use it ("enableAttack").
bool OrderUsableByAI(const WeaponsState &weapons, int slot) {
  if (slot < 0 || slot >= weapons.CountSlots()) return false;
  const MuzzleType *muzzle = weapons.GetSlot(slot)._muzzle.GetRef();
  return muzzle && muzzle->_enableAttack;
}

int64_t OrderMsSince(Time since) { return int64_t(Glob().time) - int64_t(since.Ms()); }

} // namespace

// ---- senders ----

void Transport::SendMove(const Vector3P &destination) {
  AIBrain *commander = GetCommanderBrain();
  AIBrain *driver = DriverBrain();
  if (!commander || !_radio || !driver || driver == commander) return;
  // Both sides are squared distances, so MoveOrderMinDist2 has to be a square as well. A
  // destination this near gives no order; the commander goes to state 4, which CommanderAI's
  // switch leaves alone, so the same move is not tried again on the next step.
  if (destination.Distance2(GetPosition()) < MoveOrderMinDist2) {
    commander->SetState(4);
    return;
  }
  _radio->Transmit(new RadioMessageVMove(this, destination));
}

void Transport::SendWatchTarget(Person *gunner, Target *target) {
  if (!GetCommanderBrain() || !_radio) return;
  _radio->Transmit(new RadioMessageVWatchTgt(this, gunner, target));
}

void Transport::SendWatchPosition(Person *gunner, const Vector3P &position) {
  if (!GetCommanderBrain() || !_radio) return;
  _radio->Transmit(new RadioMessageVWatchPos(this, gunner, position));
}

void Transport::SendTarget(Person *gunner, Target *target) {
  AIBrain *commander = GetCommanderBrain();
  if (!commander || !_radio || !OrderAddressee(gunner, commander)) return;
  // The scan sets found when the queue already holds this order, which ends the matter. stopped
  // alone spares the order only if the gunner already has the target; with neither set, the order
  // goes out even to a gunner who has it.
  bool stopped = false, found = false;
  ScanTargetOrders(*_radio, target, commander, stopped, found);
  if (found) return;
  TurretContext context;
  if (!FindTurretByGunner(gunner, context) || !context._weapons) return;
  if (stopped && context._weapons->_fire._fireTarget.GetLink() == target) return;
  _radio->Transmit(new RadioMessageVTarget(this, gunner, target));
  _radio->Simulate(0.0f, nullptr);
}

void Transport::SendFire(Person *gunner, Target *target) {
  AIBrain *commander = GetCommanderBrain();
  if (!commander || !_radio || !OrderAddressee(gunner, commander) || IsFirePending(*_radio)) return;
  _radio->Transmit(new RadioMessageVFire(this, gunner, target));
  _radio->Simulate(0.0f, nullptr);
}

void Transport::SendFormation() {
  AIBrain *commander = GetCommanderBrain();
  AIBrain *driver = DriverBrain();
  if (!commander || !_radio || !driver || driver == commander) return;
  _radio->Transmit(new RadioMessageVFormation(this));
}

void Transport::SendSimpleCommand(Person *person, SimpleCommand command) {
  AIBrain *commander = GetCommanderBrain();
  if (!commander || !_radio) return;
  if (command == SCManualFire || command == SCCancelManualFire) {
    // Manual fire concerns the commander when the gunner takes no orders.
    if (!RadioReceiverLives(OrderBrainOf(person))) person = CastToPerson(commander->GetPerson());
  } else if (!OrderAddressee(person, commander)) {
    return;
  }
  // Queued moves are cancelled before the new one is sent; the other way round, the new command
  // would be in the queue and go with them.
  if (IsMoveCommand(command)) CancelQueuedMoves(*_radio, commander);
  _radio->Transmit(new RadioMessageVSimpleCommand(this, person, command));
}

void Transport::SendLoad(Person *gunner, int weapon) {
  AIBrain *commander = GetCommanderBrain();
  if (!commander || !_radio || !OrderAddressee(gunner, commander)) return;
  TurretContext context;
  if (!FindTurretByGunner(gunner, context) || !context._weapons) return;
  bool found = false;
  int spoken = -1;
  // Stopped without a find: a FIRE command is queued.
  if (UpdateQueuedLoad(*_radio, weapon, found, spoken) || found) return;
  // The weapon already in use needs no order, unless a load order is being spoken: with weapon 1
  // current and 2 being spoken, a request for 1 still goes out, or the gunner would end up with 2.
  if (weapon == context._weapons->GetCurrentWeapon() && spoken < 0) return;
  _radio->Transmit(new RadioMessageVLoad(this, gunner, weapon));
}

void Transport::SendLoadMagazine(Person *gunner, int creator, int id, const RString &weapon, const RString &muzzle) {
  AIBrain *commander = GetCommanderBrain();
  if (!commander || !_radio || !OrderAddressee(gunner, commander)) return;
  if (ScanLoadMagazineOrders(*_radio, creator, id, weapon, muzzle)) return;
  _radio->Transmit(new RadioMessageVLoadMagazine(this, gunner, creator, id, weapon, muzzle));
}

void Transport::SendAzimut(float azimut) {
  AIBrain *commander = GetCommanderBrain();
  AIBrain *driver = DriverBrain();
  if (!commander || !_radio || !driver || driver == commander) return;
  _radio->Transmit(new RadioMessageVAzimut(this, azimut));
}

void Transport::SendStopTurning(float azimut) {
  AIBrain *commander = GetCommanderBrain();
  AIBrain *driver = DriverBrain();
  if (!commander || !_radio || !driver || driver == commander) return;
  CancelQueuedTurns(*_radio, commander);
  _radio->Transmit(new RadioMessageVStopTurning(this, azimut));
}

// ---- orders given through the vehicle ----

void Transport::CommanderFireOrders(AIBrain *commander, const TurretContext &context) {
  Person *gunner = context._gunner;
  if (!commander || !gunner || !context._weapons) return;
  WeaponsState &weapons = *context._weapons;
  FireState &fire = _commanderFire;
  // 1. The commander's own choice of target and weapon.
  const int before = fire._gunner.GetLink() == gunner ? fire._weapon : -1;
  // CheckFireState may rewrite fire, so the old weapon was noted first. It counts only if it was
  // chosen for this same gunner; for a new one before is -1, and weapon 2, though unchanged, is
  // ordered again.
  CheckFireState(context, fire);
  // 2. A commanded target the commander no longer holds for an enemy.
  if (Target *target = fire._fireTarget.GetLink(); target && fire._fireCommanded) {
    // The target is dropped only if the commander's view of it is below TargetEnemyEmpty or its
    // side is friendly. Unless a player leads the group, an assigned target is kept even then;
    // under a player leader it is dropped and the assignment cleared too.
    const AIGroup *group = commander->GetGroup();
    const AIBrain *leader = group ? group->Leader() : nullptr;
    const bool playerLed = leader && leader->IsAnyPlayer();
    const bool assigned = commander->GetTargetAssigned() == target;
    if ((playerLed || !assigned) &&
        (target->GetState(commander) < TargetEnemyEmpty || commander->IsFriendly(target->GetSide()))) {
      if (assigned) commander->AssignTarget(nullptr);
      fire.SetTarget(commander, nullptr);
      fire._gunner = SoftLink<Object>();
      fire._weapon = -1;
    }
  }
  // 3. A new weapon for the gunner.
  if (fire._gunner.GetLink() == gunner && fire._weapon >= 0 && fire._weapon != before) {
    // This step stands before the idle test, so a new weapon is ordered even while the channel is
    // busy. A vehicle that is not local sends the same order as a network message.
    if (IsLocal()) {
      SendLoad(gunner, fire._weapon);
    } else {
      RadioMessageVLoad message(this, gunner, fire._weapon);
      NetworkManager::GetInstance().SendMsg(&message);
    }
  }
  // 4. One order at a time.
  if (!_radio || !_radio->IsIdle()) return;
  // 5. Fire at the target the gunner holds already, else point it out.
  Target *target = fire._fireTarget.GetLink();
  const int current = weapons.GetCurrentWeapon();
  const bool usable = OrderUsableByAI(weapons, current);
  if (target == weapons._fire._fireTarget.GetLink()) {
    // Past this line one case remains: the commander has not commanded the fire, the gunner has a
    // commanded target, and his current weapon is one the AI may not use by itself. Only then is
    // an explicit fire order considered.
    if (fire._fireCommanded || !weapons._fire._fireCommanded || !target || usable) return;
    weapons.SelectWeapon(this, current);
    if (GetAimed(context, current, target, false) < FireAimQuality || !IsWeaponReady(weapons, current) ||
        !WeaponSuitsTarget(target->GetEntity(), context, current))
      return;
    // A target that passes the aim tests but is no enemy, or must not be engaged, leads to a
    // no-target report instead, held back until enough time has passed since both the last fire
    // order and the last such report.
    if (OrderEngages(commander, target)) {
      SendSimpleCommand(gunner, SCFire);
      _lastFireReport = Time(Glob().time);
    } else if (OrderMsSince(_lastFireReport) >= NoTargetAfterFireMs &&
               OrderMsSince(_lastNoTargetReport) >= NoTargetIntervalMs) {
      _lastNoTargetReport = Time(Glob().time);
      if (AIGroup *group = commander->GetGroup()) group->ReportNoTarget(commander);
    }
    return;
  }
  AIBrain *gunnerBrain = gunner->GetBrain();
  if (!usable || (target && target->GetState(gunnerBrain) < TargetEnemyCombat)) {
    SendTarget(gunner, target);
    // A gunner who is not local gets the target in this machine's copy of his fire state at once.
    // Without it the two targets would still differ on the next step and the order could be given
    // again.
    if (!gunner->IsLocal()) weapons._fire.SetTarget(gunnerBrain, target);
  }
}

void Transport::OrderSelectWeapon(AIBrain *brain, const TurretContext &context, int weapon) {
  if (!context._weapons) return;
  AIBrain *gunnerBrain = OrderBrainOf(context._gunner);
  const bool primaryManual = context._turretType && context._turretType->IsPrimaryGunner() && _manualFire;
  // Weapons are switched directly when the gunner chooses for himself or while the primary
  // gunner's turret is under manual fire. Otherwise it takes an order, and without a gunner's
  // brain to receive it nothing happens.
  if ((brain && brain == gunnerBrain) || primaryManual) {
    context._weapons->SelectWeapon(this, weapon);
    return;
  }
  if (!gunnerBrain) return;
  if (IsLocal()) {
    SendLoad(context._gunner, weapon);
  } else {
    RadioMessageVLoad message(this, context._gunner, weapon);
    NetworkManager::GetInstance().SendMsg(&message);
  }
}

void Transport::OrderLoadMagazine(const RString &weapon, const RString &muzzle, int creator, int id) {
  TurretContext context;
  if (!GetPrimaryGunnerTurret(context) || !context._gunner) return;
  if (IsLocal()) {
    SendLoadMagazine(context._gunner, creator, id, weapon, muzzle);
  } else {
    RadioMessageVLoadMagazine message(this, context._gunner, creator, id, weapon, muzzle);
    NetworkManager::GetInstance().SendMsg(&message);
  }
}

void Transport::CommanderAI(AIBrain *commander, float deltaT) {
  (void)deltaT;
  if (!commander) return;
  // 1. Driving.
  if (AIBrain *driver = DriverBrain()) {
    if (commander->IsSubgroupLeader()) {
      switch (commander->GetState()) {
      case 0:
        // The heading is taken once, on the change from formation or move to stop; later steps
        // find VMMStop and keep it. atan2 of X and Z measures from the Z axis: direction (0, 0, 1)
        // gives 0, (1, 0, 0) gives a quarter turn.
        if (_moveMode == VMMFormation || _moveMode == VMMMove) {
          const Vector3P direction = GetTransform().Direction();
          _dirWanted = direction;
          _azimutWanted = std::atan2(direction.X(), direction.Z());
        }
        _moveMode = VMMStop;
        _driverPos = GetPosition();
        break;
      case 2: {
        const Vector3P planned = commander->GetPlannedPosition();
        if (_moveMode == VMMMove && planned == _driverPos) break;
        const float precision = _transportType ? _transportType->GetPrecisionValue() : 0.0f;
        // With a precision of 10, a plan 25 away from _driverPos is sent as an order once the
        // channel is idle, and one 4 away is just taken over. A commander who drives himself takes
        // it over directly at any distance.
        if (commander != driver && planned.Distance(_driverPos) > precision) {
          if (_radio && _radio->IsIdle()) SendMove(planned);
        } else {
          _moveMode = VMMMove;
          _driverPos = planned;
        }
        break;
      }
      default: break;
      }
    } else if (_moveMode != VMMFormation) {
      if (commander == driver) CommanderJoin();
      else if (_radio && _radio->IsIdle()) SendFormation();
    }
  }
  // 2. Gunnery of the primary gunner.
  TurretContext context;
  if (GetPrimaryGunnerTurret(context) && context._gunner) {
    if (commander == context._gunner->GetBrain()) {
      if (context._weapons) {
        FireState &fire = context._weapons->_fire;
        CheckFireState(context, fire);
        if (fire._gunner.GetLink() == context._gunner && fire._weapon >= 0)
          context._weapons->SelectWeapon(this, fire._weapon);
      }
    } else {
      CommanderFireOrders(commander, context);
    }
  }
  // 3. The commander's own hatch.
  if (_transportType && _transportType->HideProxyInCombat()) {
    Person *person = CastToPerson(commander->GetPerson());
    TurretContext seat;
    const bool forced = person && FindTurretByGunner(person, seat) && seat._turretType &&
                        seat._turretType->ForceHideGunner();
    // The conditional binds weaker than ||, so this reads as (mode above CMSafe or forced) ? 1 :
    // 0. A turret type with ForceHideGunner thus wants its commander hidden even in safe mode.
    SetPersonHiddenWanted(person, commander->GetCombatMode() > CMSafe || forced ? 1.0f : 0.0f);
  }
}

// ---- seat assignments ----

void Transport::AssignGunnerUnit(AIBrain *unit) {
  TurretContext context;
  if (GetPrimaryGunnerTurret(context) && context._turret) context._turret->SetGunnerAssigned(unit);
}

void Transport::AssignCommanderUnit(AIBrain *unit) {
  TurretContext context;
  if (GetPrimaryObserverTurret(context) && context._turret) context._turret->SetGunnerAssigned(unit);
}

void Transport::AssignCargoUnit(int seat, AIBrain *unit) {
  // The seat comes from scripts and peers as well as from the AI.
  if (seat < 0 || seat >= _cargoAssigned.Size()) {
    LogReportLine("Cargo seat %d of %s does not exist", seat, GetDebugName().Data());
    return;
  }
  _cargoAssigned[seat] = unit;
}

void Transport::ClearCargoAssignments() {
  for (int i = 0; i < _cargoAssigned.Size(); ++i) _cargoAssigned[i] = nullptr;
}

void Transport::RemoveAssignement(AIBrain *unit) {
  if (!unit) return;
  // There is no early return: a unit may be recorded for more than one seat, and each record of it
  // has to go.
  if (_driverAssigned.GetLink() == unit) _driverAssigned = nullptr;
  RemoveAssignementFunc remove(unit);
  ForEachTurret(remove);
  for (int i = 0; i < _cargoAssigned.Size(); ++i)
    if (_cargoAssigned[i].GetLink() == unit) _cargoAssigned[i] = nullptr;
}

// ---- the player commander's orders ----

void Transport::ManualFire() {
  TurretContext primary;
  GetPrimaryGunnerTurret(primary);
  if (primary._weapons) {
    WeaponsState &weapons = *primary._weapons;
    const int current = weapons.GetCurrentWeapon();
    // A turret with no weapon selected, shown by a negative index, gets its first one, so that
    // manual fire has a weapon to work with.
    weapons.SelectWeapon(this, current >= 0 ? current : weapons.FirstWeapon(this));
  }
  SendSimpleCommand(primary._gunner, SCManualFire);
}

void Transport::ManualFireCancel() {
  TurretContext primary;
  GetPrimaryGunnerTurret(primary);
  SendSimpleCommand(primary._gunner, SCCancelManualFire);
}

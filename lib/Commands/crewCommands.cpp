// Crew reads, seat assignments, moving units in and out, and the locks of
// vehicles and their seats.
#include "lib/Commands/crewCommands.hpp"

#include "El/Enum/enumNames.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/world.hpp"

namespace crewcmd {

// A null pointer is handed on to CreateGameObject, so the commands below pass an empty seat or a
// missing person straight through instead of testing for it first.
GameValue ObjectValue(Object *object) { return CreateGameObject(object); }

// The class test has to come before the static_cast, which checks nothing itself. Null stands for
// both no object and an object of another class, so callers need a single test. The pointer is
// borrowed; MoveInto takes its own reference before it runs anything that could delete the
// vehicle.
Transport *VehicleOf(const GameValue &value) {
  Object *object = GetValueObject(value);
  return object && object->IsKindOf(TransportClassToken) ? static_cast<Transport *>(object) : nullptr;
}

// The brain of a person operand; null for anything else.
AIBrain *BrainOf(const GameValue &value) {
  Person *person = CastToPerson(GetValueObject(value));
  return person ? person->GetBrain() : nullptr;
}

// Accepts null, so a lookup that found no brain can be chained directly into ObjectValue.
Object *PersonOfBrain(const AIBrain *brain) { return brain ? brain->GetPerson() : nullptr; }

// The context's turret is read only when the query succeeds; otherwise the answer is null, which
// callers take as a vehicle without such a turret.
Turret *PrimaryGunnerTurret(const Transport &vehicle) {
  TurretContext context;
  return vehicle.GetPrimaryGunnerTurret(context) ? context._turret : nullptr;
}

Turret *PrimaryObserverTurret(const Transport &vehicle) {
  TurretContext context;
  return vehicle.GetPrimaryObserverTurret(context) ? context._turret : nullptr;
}

// ---- moving in ----

// The seat a move-in asks for, with the position kind a remote vehicle's
// owner is asked with.
struct MoveInSeat {
  // The driver is only the starting value: each command that builds a seat sets the kind itself.
  // The turret stays null and the cargo seat -1 for the kinds that don't use them.
  int32_t kind = NetworkManager::GetInAsDriver;
  Turret *turret = nullptr; // the turret seat
  int cargo = -1;           // the wanted cargo seat; -1 the first free one
};

// The seat's own check: whether the seat is free for the person; for cargo
// the seat to take (negative: none).
bool SeatAvailable(const Transport &vehicle, const Person *person, MoveInSeat &seat) {
  switch (seat.kind) {
  case NetworkManager::GetInAsCommander:
    return vehicle.CanGetInCommander(person);
  case NetworkManager::GetInAsDriver:
    return vehicle.CanGetInDriver(person);
  case NetworkManager::GetInAsGunner:
    return vehicle.CanGetInGunner(person);
  case NetworkManager::GetInAsCargo:
    // With four cargo seats the accepted requests are -1 to 3; -2 and 4 are refused here, before
    // the search for a position.
    if (seat.cargo < -1 || seat.cargo >= vehicle.GetMaxCargo()) return false;
    // The found seat overwrites the request, which is why the seat comes in by non-const
    // reference. A request of -1 may turn into 2, and 2 is then what SeatNow or the network
    // request uses.
    seat.cargo = vehicle.FindCargoPosition(person, seat.cargo);
    return seat.cargo >= 0;
  case NetworkManager::GetInAsTurret:
    return vehicle.CanMoveInTurret(person, seat.turret);
  default:
    return false;
  }
}

// Checks nothing itself: MoveInto calls it only after SeatAvailable has accepted the seat and, for
// cargo, replaced -1 with a real seat number, and only for a local vehicle.
void SeatNow(Transport &vehicle, Person *person, const MoveInSeat &seat) {
  switch (seat.kind) {
  case NetworkManager::GetInAsCommander:
    vehicle.GetInCommander(person, true);
    break;
  case NetworkManager::GetInAsDriver:
    vehicle.GetInDriver(person, true);
    break;
  case NetworkManager::GetInAsGunner:
    vehicle.GetInGunner(person, true);
    break;
  case NetworkManager::GetInAsCargo:
    vehicle.GetInCargo(person, true, seat.cargo);
    break;
  case NetworkManager::GetInAsTurret:
    vehicle.MoveInTurret(person, seat.turret);
    break;
  default:
    break;
  }
}

// Cargo is assigned with -1 and not with the seat just taken. A turret is named here by its walk
// index in the vehicle, not by pointer, so the turret must belong to this same vehicle.
void AssignSeat(AIBrain &brain, Transport &vehicle, const MoveInSeat &seat) {
  switch (seat.kind) {
  case NetworkManager::GetInAsCommander:
    brain.AssignAsCommander(&vehicle);
    break;
  case NetworkManager::GetInAsDriver:
    brain.AssignAsDriver(&vehicle);
    break;
  case NetworkManager::GetInAsGunner:
    brain.AssignAsGunner(&vehicle);
    break;
  case NetworkManager::GetInAsCargo:
    brain.AssignAsCargo(&vehicle, -1);
    break;
  case NetworkManager::GetInAsTurret:
    brain.AssignToTurret(&vehicle, vehicle.GetTurretWalkIndex(seat.turret));
    break;
  default:
    break;
  }
}

// Whether the seat is handled on this machine, so that the camera may
// follow the unit at once: the vehicle is local, or for the driver's seat
// the primary observer's turret, for the gunner's the primary gunner's
// turret, for a turret seat that turret.
bool SeatHandledHere(const Transport &vehicle, const MoveInSeat &seat) {
  if (vehicle.IsLocal()) return true;
  const Turret *turret = nullptr;
  if (seat.kind == NetworkManager::GetInAsDriver) turret = PrimaryObserverTurret(vehicle);
  else if (seat.kind == NetworkManager::GetInAsGunner) turret = PrimaryGunnerTurret(vehicle);
  else if (seat.kind == NetworkManager::GetInAsTurret) turret = seat.turret;
  // In a remote vehicle the commander and cargo kinds leave the turret null and so answer false,
  // as does a vehicle that lacks the turret looked for.
  return turret && turret->IsLocal();
}

// The common path of all move-in commands: check, seat or ask, assign, then move the camera. The
// seat is passed by value because SeatAvailable writes the chosen cargo seat into it. Any refusal
// returns silently.
void MoveInto(Person *soldier, Transport *target, MoveInSeat seat) {
  if (!soldier || !target || !soldier->IsLocal()) return;
  // Seating runs the vehicle's get-in handlers, which may delete or move
  // the vehicle or the unit: every one of them is held until the end.
  Ref<Person> person = soldier;
  Ref<Transport> vehicle = target;
  Ref<AIBrain> brain = person->GetBrain();
  // This reference is not read again; it keeps alive the turret that seat.turret still points to
  // in the later steps.
  Ref<Turret> turret = seat.turret;
  if (!brain || !MoveIn(vehicle, brain)) return;
  if (!SeatAvailable(*vehicle, person, seat)) return;
  // Only the machine that owns the vehicle seats the person directly. For a remote vehicle a
  // request goes out, and the steps below run without waiting for its answer.
  if (vehicle->IsLocal()) {
    SeatNow(*vehicle, person, seat);
  } else {
    const int32_t cargo = seat.kind == NetworkManager::GetInAsCargo ? seat.cargo : -1;
    NetworkManager::GetInstance().AskForGetIn(person, vehicle, seat.kind, seat.turret, cargo);
  }
  if (seat.kind == NetworkManager::GetInAsCargo) brain->SetInCargo(true);
  AfterMoveIn(vehicle, brain);
  AssignSeat(*brain, *vehicle, seat);
  brain->SetGetInOrdered(true);
  // The get-in handlers may have deleted the vehicle by now, so this is tested again before the
  // camera is attached to it. A camera that is on another unit stays where it is.
  if (!GWorld || vehicle->IsDeleted() || GWorld->GetCameraOnBrain() != brain.GetRef()) return;
  if (SeatHandledHere(*vehicle, seat))
    GWorld->SwitchCameraTo(vehicle, NonGunnerCameraType(GWorld->GetCameraTypeBlended()), false);
}

// Serves the kinds that need nothing but a vehicle. It sets no turret, so the turret kind must not
// come through here. The script gets an empty value whether or not the move succeeded.
GameValue MoveIntoSeat(const GameValue &unit, const GameValue &vehicle, int32_t kind) {
  crewcmd::MoveInSeat seat;
  seat.kind = kind;
  MoveInto(CastToPerson(GetValueObject(unit)), VehicleOf(vehicle), seat);
  return GameValue();
}

// Runs the given assignment only when both operands resolve. Unlike MoveInto it tests neither
// whether the unit is local nor whether the seat is free.
template <class Assign> GameValue AssignSeatOf(const GameValue &unit, const GameValue &vehicle, Assign assign) {
  AIBrain *brain = BrainOf(unit);
  Transport *transport = VehicleOf(vehicle);
  if (brain && transport) assign(*brain, transport);
  return GameValue();
}

} // namespace crewcmd

// ---- who sits in the vehicle ----

GameValue ObjVehicle(GameState *, const GameValue &object) {
  EntityAI *entity = CastToEntityAI(GetValueObject(object));
  AIBrain *brain = entity ? entity->GetCommanderBrain() : nullptr;
  // This covers an entity without a commanding brain as well as an object that is no entity; both
  // give back the operand, not a null object.
  if (!brain) return object;
  return crewcmd::ObjectValue(brain->GetVehicle());
}

GameValue ObjDriver(GameState *, const GameValue &object) {
  Transport *vehicle = crewcmd::VehicleOf(object);
  // An object that is no vehicle counts as its own driver, so a person on foot gives himself.
  if (!vehicle) return object;
  return crewcmd::ObjectValue(vehicle->GetDriver());
}

GameValue ObjCommander(GameState *, const GameValue &object) {
  Transport *vehicle = crewcmd::VehicleOf(object);
  if (!vehicle) return object;
  Turret *turret = crewcmd::PrimaryObserverTurret(*vehicle);
  return crewcmd::ObjectValue(turret ? turret->GetGunner() : nullptr);
}

GameValue ObjGunner(GameState *, const GameValue &object) {
  Transport *vehicle = crewcmd::VehicleOf(object);
  if (!vehicle) return object;
  // Without a primary gunner's turret the driver holds the weapons, but he
  // is no gunner.
  Turret *turret = crewcmd::PrimaryGunnerTurret(*vehicle);
  return crewcmd::ObjectValue(turret ? turret->GetGunner() : nullptr);
}

GameValue ObjEffectiveCommander(GameState *, const GameValue &object) {
  EntityAI *entity = CastToEntityAI(GetValueObject(object));
  // Differs from ObjVehicle when there is no commanding brain: the answer is a null object and not
  // the operand.
  return crewcmd::ObjectValue(crewcmd::PersonOfBrain(entity ? entity->GetCommanderBrain() : nullptr));
}

GameValue VehGetTurretUnit(GameState *state, const GameValue &object, const GameValue &path) {
  Transport *vehicle = crewcmd::VehicleOf(object);
  // The vehicle is handed on untested, so GetTurretFromPath has to cope with null here.
  Turret *turret = GetTurretFromPath(path, state, vehicle);
  return crewcmd::ObjectValue(turret ? turret->GetGunner() : nullptr);
}

// ---- who is assigned ----

GameValue ObjGetDriverAssigned(GameState *, const GameValue &object) {
  Transport *vehicle = crewcmd::VehicleOf(object);
  return crewcmd::ObjectValue(crewcmd::PersonOfBrain(vehicle ? vehicle->GetDriverAssigned() : nullptr));
}

GameValue ObjGetGunnerAssigned(GameState *, const GameValue &object) {
  Transport *vehicle = crewcmd::VehicleOf(object);
  return crewcmd::ObjectValue(crewcmd::PersonOfBrain(vehicle ? vehicle->AssignedGunnerOf() : nullptr));
}

GameValue ObjGetCommanderAssigned(GameState *, const GameValue &object) {
  Transport *vehicle = crewcmd::VehicleOf(object);
  return crewcmd::ObjectValue(crewcmd::PersonOfBrain(vehicle ? vehicle->AssignedObserverOf() : nullptr));
}

GameValue ObjGetCargoAssigned(GameState *, const GameValue &object) {
  GameArrayType persons;
  if (Transport *vehicle = crewcmd::VehicleOf(object)) {
    // A position in the result is not a seat number: with only seats 0 and 2 assigned, the array
    // has two entries and the second belongs to seat 2.
    for (int i = 0; i < vehicle->GetCargoAssignedCount(); ++i)
      if (Object *person = crewcmd::PersonOfBrain(vehicle->GetCargoAssigned(i))) persons.Add(crewcmd::ObjectValue(person));
  }
  return GameValue(persons);
}

GameValue ObjAssignAsCommander(GameState *, const GameValue &unit, const GameValue &vehicle) {
  return crewcmd::AssignSeatOf(unit, vehicle, [](AIBrain &brain, Transport *to) { brain.AssignAsCommander(to); });
}

GameValue ObjAssignAsDriver(GameState *, const GameValue &unit, const GameValue &vehicle) {
  return crewcmd::AssignSeatOf(unit, vehicle, [](AIBrain &brain, Transport *to) { brain.AssignAsDriver(to); });
}

GameValue ObjAssignAsGunner(GameState *, const GameValue &unit, const GameValue &vehicle) {
  return crewcmd::AssignSeatOf(unit, vehicle, [](AIBrain &brain, Transport *to) { brain.AssignAsGunner(to); });
}

GameValue ObjAssignAsCargo(GameState *, const GameValue &unit, const GameValue &vehicle) {
  return crewcmd::AssignSeatOf(unit, vehicle, [](AIBrain &brain, Transport *to) { brain.AssignAsCargo(to, -1); });
}

GameValue ObjUnassignVehicle(GameState *, const GameValue &unit) {
  if (AIBrain *brain = crewcmd::BrainOf(unit)) brain->UnassignVehicle();
  return GameValue();
}

GameValue GrpLeaveVehicle(GameState *, const GameValue &group, const GameValue &vehicle) {
  AIGroup *grp = GetValueGroup(group);
  Transport *transport = crewcmd::VehicleOf(vehicle);
  if (grp && transport) grp->RemoveVehicle(transport);
  return GameValue();
}

// ---- moving in and out ----

GameValue ObjMoveInCommander(GameState *, const GameValue &unit, const GameValue &vehicle) {
  return crewcmd::MoveIntoSeat(unit, vehicle, NetworkManager::GetInAsCommander);
}

GameValue ObjMoveInDriver(GameState *, const GameValue &unit, const GameValue &vehicle) {
  return crewcmd::MoveIntoSeat(unit, vehicle, NetworkManager::GetInAsDriver);
}

GameValue ObjMoveInGunner(GameState *, const GameValue &unit, const GameValue &vehicle) {
  return crewcmd::MoveIntoSeat(unit, vehicle, NetworkManager::GetInAsGunner);
}

GameValue ObjMoveInCargo(GameState *state, const GameValue &unit, const GameValue &vehicle) {
  crewcmd::MoveInSeat seat;
  seat.kind = NetworkManager::GetInAsCargo;
  // A plain vehicle keeps the default cargo value of -1 and so takes the first free seat. Only the
  // array form names a seat.
  if (vehicle.GetType() != GameArray) {
    crewcmd::MoveInto(CastToPerson(GetValueObject(unit)), crewcmd::VehicleOf(vehicle), seat);
    return GameValue();
  }
  const GameArrayType &array = vehicle.GetArray();
  // The size is checked first because both elements are read right after it.
  if (!CheckArraySize(state, array, 2)) return GameValue();
  if (!CheckType(state, array[0], GameObject) || !CheckType(state, array[1], GameScalar)) return GameValue();
  // A seat number that names no integer (not a number, beyond 32 bits)
  // names no seat.
  int32_t index = 0;
  if (!RoundScriptIndex(array[1].GetScalar(), index)) return GameValue();
  // The range is left to SeatAvailable, so a script that passes -1 gets the first free seat, just
  // as with the plain form.
  seat.cargo = int(index);
  crewcmd::MoveInto(CastToPerson(GetValueObject(unit)), crewcmd::VehicleOf(array[0]), seat);
  return GameValue();
}

GameValue ObjMoveInTurret(GameState *state, const GameValue &unit, const GameValue &vehicleAndPath) {
  Person *person = CastToPerson(GetValueObject(unit));
  // These tests come before the array is looked at, so for a unit that cannot move from this
  // machine a malformed array is not reported.
  if (!person || !person->IsLocal() || !person->GetBrain()) return GameValue();
  const GameArrayType &array = vehicleAndPath.GetArray();
  if (!CheckArraySize(state, array, 2)) return GameValue();
  Transport *vehicle = crewcmd::VehicleOf(array[0]);
  if (!vehicle) return GameValue();
  crewcmd::MoveInSeat seat;
  seat.kind = NetworkManager::GetInAsTurret;
  // The path is resolved in the same vehicle that is passed to MoveInto, which keeps the turret
  // and the vehicle matched.
  seat.turret = GetTurretFromPath(array[1], state, vehicle);
  if (!seat.turret) return GameValue();
  crewcmd::MoveInto(person, vehicle, seat);
  return GameValue();
}

GameValue ObjMoveOut(GameState *, const GameValue &unit) {
  AIBrain *brain = crewcmd::BrainOf(unit);
  if (brain && brain->IsInVehicle()) brain->LeaveVehicle(false, false, VZero);
  return GameValue();
}

// ---- locks ----

GameValue VehLockDriver(GameState *, const GameValue &vehicle, const GameValue &lock) {
  if (Transport *transport = crewcmd::VehicleOf(vehicle)) transport->SetDriverLocked(lock.GetBool());
  return GameValue();
}

GameValue VehIsDriverLocked(GameState *, const GameValue &vehicle) {
  Transport *transport = crewcmd::VehicleOf(vehicle);
  return GameValue(transport && transport->IsDriverLocked());
}

GameValue VehLockAllCargo(GameState *, const GameValue &vehicle, const GameValue &lock) {
  if (Transport *transport = crewcmd::VehicleOf(vehicle)) {
    const bool locked = lock.GetBool();
    // The lock is kept seat by seat, so this overwrites whatever VehLockCargo set before; a
    // vehicle without cargo seats is left unchanged.
    for (int i = 0; i < transport->GetMaxCargo(); ++i) transport->SetCargoLocked(i, locked);
  }
  return GameValue();
}

GameValue VehLockCargo(GameState *state, const GameValue &vehicle, const GameValue &seatAndLock) {
  Transport *transport = crewcmd::VehicleOf(vehicle);
  if (!transport) return GameValue();
  const GameArrayType &array = seatAndLock.GetArray();
  if (!CheckArraySize(state, array, 2)) return GameValue();
  if (!CheckType(state, array[0], GameScalar)) return GameValue();
  // The seat is compared with the count before anything else is read: the
  // lock of a seat the vehicle does not have is never looked at.
  int32_t index = 0;
  if (!RoundScriptIndex(array[0].GetScalar(), index)) return GameValue();
  // Seats count from 0: with four of them, 0 to 3 pass. Here -1 has no special meaning and changes
  // nothing, unlike in moveInCargo.
  if (index < 0 || index >= transport->GetMaxCargo()) return GameValue();
  if (!CheckType(state, array[1], GameBool)) return GameValue();
  transport->SetCargoLocked(int(index), array[1].GetBool());
  return GameValue();
}

GameValue VehIsCargoLocked(GameState *, const GameValue &vehicle, const GameValue &seat) {
  Transport *transport = crewcmd::VehicleOf(vehicle);
  int32_t index = 0;
  if (!transport || !RoundScriptIndex(seat.GetScalar(), index)) return GameValue(false);
  // The index is not compared with the seat count here; that is left to IsCargoLocked.
  return GameValue(transport->IsCargoLocked(int(index)));
}

GameValue VehLockTurret(GameState *state, const GameValue &vehicle, const GameValue &pathAndLock) {
  Transport *transport = crewcmd::VehicleOf(vehicle);
  if (!transport) return GameValue();
  const GameArrayType &array = pathAndLock.GetArray();
  if (!CheckArraySize(state, array, 2)) return GameValue();
  Turret *turret = GetTurretFromPath(array[0], state, transport);
  // The flag's type is checked only once a turret is found, so a wrong flag beside a path that
  // leads nowhere is not reported.
  if (!turret || !CheckType(state, array[1], GameBool)) return GameValue();
  turret->SetLocked(array[1].GetBool());
  return GameValue();
}

GameValue VehIsTurretLocked(GameState *state, const GameValue &vehicle, const GameValue &path) {
  Turret *turret = GetTurretFromPath(path, state, crewcmd::VehicleOf(vehicle));
  return GameValue(turret && turret->IsLocked());
}

GameValue ObjLock(GameState *, const GameValue &vehicle, const GameValue &lock) {
  // False does not merely undo true: it sets the default state, replacing any other state that
  // VehSetLock may have chosen.
  if (Transport *transport = crewcmd::VehicleOf(vehicle)) transport->SetLock(lock.GetBool() ? LSLocked : LSDefault);
  return GameValue();
}

GameValue ObjLocked(GameState *, const GameValue &vehicle) {
  Transport *transport = crewcmd::VehicleOf(vehicle);
  // Only the locked state counts as true; every other state that VehSetLock can set reads as
  // false.
  return GameValue(transport && transport->GetLock() == LSLocked);
}

GameValue VehSetLock(GameState *, const GameValue &vehicle, const GameValue &name) {
  Transport *transport = crewcmd::VehicleOf(vehicle);
  if (!transport) return GameValue();
  const int32_t lock = GetEnumValue(LockStateNames(), name.GetString().Data());
  // The not-found mark must be caught before the cast below, which would turn it into a lock state
  // that does not exist.
  if (lock == EnumValueNotFound) return GameValue();
  transport->SetLock(LockState(lock));
  return GameValue();
}

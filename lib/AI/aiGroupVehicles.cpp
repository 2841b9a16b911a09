// The group's vehicles and boarding: the seats of the group's vehicles are
// shared among the units that lack a usable one, and the units' seat
// assignments become orders to get in and out.
#include "Es/Containers/memAlloc.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"

namespace {

// Scratch lists of a group's units: room for 32 before the heap is used.
using GroupSeatUnits = AutoArray<AIBrain *, MemAllocLocal<AIBrain *, 32>>;
using GroupGetOutUnits = AutoArray<LLink<AIUnit>, MemAllocLocal<LLink<AIUnit>, 32>>;

Transport *GroupVehTransport(Object *object) {
  return object && object->IsKindOf(TransportClassToken) ? static_cast<Transport *>(object) : nullptr;
}

// A seat link that reads null (the unit deleted) counts as an empty seat.
bool GroupVehLiving(const AIBrain *unit) { return unit && unit->IsNotDead(); }

// The person's rating: its unit's experience.
float GroupVehRating(AIBrain *unit) {
  const AIUnit *asUnit = unit->GetUnit();
  return asUnit ? asUnit->GetExperience() : 0.0f;
}

// The turret of the primary observer (commander) or gunner; null without
// one.
Turret *GroupVehObserverTurret(const Transport *vehicle) {
  TurretContext context;
  return vehicle->GetPrimaryObserverTurret(context) ? context._turret : nullptr;
}
Turret *GroupVehGunnerTurret(const Transport *vehicle) {
  TurretContext context;
  return vehicle->GetPrimaryGunnerTurret(context) ? context._turret : nullptr;
}
AIBrain *GroupVehAssignedTo(const Turret *turret) { return turret ? turret->GetGunnerAssigned() : nullptr; }

// Takes the first listed unit whose person passes the seat test out of the
// list; null when none does.
template <class Test> AIBrain *GroupVehTakeFirst(GroupSeatUnits &list, Test &&test) {
  for (int i = 0; i < list.Size(); ++i) {
    const Person *person = CastToPerson(list[i]->GetPerson());
    if (!person || !test(person)) continue;
    AIBrain *unit = list[i];
    list.Delete(i);
    return unit;
  }
  return nullptr;
}

bool GroupVehNeedsSeat(const AIBrain *unit) {
  Transport *vehicle = GroupVehTransport(unit->GetVehicleAssigned());
  if (!vehicle || !vehicle->CanBeUsed()) return true;
  const TransportType *type = vehicle->Type();
  return type && type->HasDriver() && !GroupVehLiving(vehicle->GetDriverAssigned());
}

// The commander, gunner and driver seats a crew member of the vehicle
// holds or is assigned to do not match.
bool GroupVehSeatMismatch(const Transport *vehicle, const AIBrain *unit) {
  const Person *person = CastToPerson(unit->GetPerson());
  if ((vehicle->GetDriver() == person) != (vehicle->GetDriverAssigned() == unit)) return true;
  for (const Turret *turret : {GroupVehObserverTurret(vehicle), GroupVehGunnerTurret(vehicle)})
    if (turret && (turret->GetGunner() == person) != (turret->GetGunnerAssigned() == unit)) return true;
  return false;
}

// The units a vehicle of the group is to take in.
struct GroupVehBoarding {
  Transport *vehicle = nullptr;
  AIGroup::UnitList units;
};

void GroupVehBoard(AutoArray<GroupVehBoarding> &table, Transport *vehicle, AIUnit *unit) {
  for (int i = 0; i < table.Size(); ++i) {
    if (table[i].vehicle != vehicle) continue;
    table[i].units.Add(LLink<AIUnit>(unit));
    return;
  }
  GroupVehBoarding &entry = table.Access(table.Size());
  entry.vehicle = vehicle;
  entry.units.Add(LLink<AIUnit>(unit));
}

} // namespace

void AIGroup::AllocateVehicles() {
  if (_vehicles.Size() == 0) return;
  // The units needing a seat, best rated first; a unit goes before those
  // of equal rating. A unit that is dead takes no seat.
  GroupSeatUnits list;
  for (int i = 0; i < _units.Size(); ++i) {
    AIBrain *unit = _units[i]._unit.GetRef();
    if (!unit || !unit->IsNotDead() || !GroupVehNeedsSeat(unit)) continue;
    const float rating = GroupVehRating(unit);
    int at = list.Size();
    for (int j = 0; j < list.Size() && at == list.Size(); ++j)
      if (GroupVehRating(list[j]) <= rating) at = j;
    list.Insert(at, unit);
  }
  for (int v = 0; v < _vehicles.Size() && list.Size() > 0; ++v) {
    Transport *vehicle = GroupVehTransport(_vehicles[v].GetLink());
    const TransportType *type = vehicle ? vehicle->Type() : nullptr;
    if (!type || !vehicle->CanBeUsed() || vehicle->IsDisabled()) continue;
    AIBrain *commander = nullptr, *gunner = nullptr;
    if (type->HasObserver() && !GroupVehLiving(GroupVehAssignedTo(GroupVehObserverTurret(vehicle))))
      commander = GroupVehTakeFirst(list, [vehicle](const Person *p) { return vehicle->CanGetInCommander(p); });
    if (type->HasGunner() && !GroupVehLiving(GroupVehAssignedTo(GroupVehGunnerTurret(vehicle)))) {
      gunner = GroupVehTakeFirst(list, [vehicle](const Person *p) { return vehicle->CanGetInGunner(p); });
      if (!gunner) {
        gunner = commander;
        commander = nullptr;
      }
    }
    if (type->HasDriver() && !GroupVehLiving(vehicle->GetDriverAssigned())) {
      AIBrain *driver = GroupVehTakeFirst(list, [vehicle](const Person *p) { return vehicle->CanGetInDriver(p); });
      if (!driver) {
        // The commander (else the gunner) candidate drives instead.
        AIBrain *&from = commander ? commander : gunner;
        driver = from;
        from = nullptr;
      }
      if (driver) driver->AssignAsDriver(vehicle);
    }
    if (gunner) gunner->AssignAsGunner(vehicle);
    if (commander) commander->AssignAsCommander(vehicle);
  }
  for (int v = 0; v < _vehicles.Size() && list.Size() > 0; ++v) {
    Transport *vehicle = GroupVehTransport(_vehicles[v].GetLink());
    if (!vehicle || !vehicle->CanBeUsed()) continue;
    for (int k = 0; k < vehicle->GetMaxCargo() && list.Size() > 0; ++k) {
      const AIBrain *assigned = vehicle->GetCargoAssigned(k);
      const EntityAI *person = assigned ? CastToEntityAI(assigned->GetPerson()) : nullptr;
      if (person && !person->IsDestroyedAI()) continue;
      if (AIBrain *unit = GroupVehTakeFirst(list, [vehicle, k](const Person *p) { return vehicle->FindCargoPosition(p, k) == k; }))
        unit->AssignAsCargo(vehicle, k);
    }
  }
}

void AIGroup::CheckGetInOut() {
  if (HasRemoteUnit()) return;
  GroupGetOutUnits getOut;
  AutoArray<GroupVehBoarding> getIn;
  for (int i = 0; i < _units.Size(); ++i) {
    AIBrain *brain = _units[i]._unit.GetRef();
    AIUnit *unit = brain ? brain->GetUnit() : nullptr;
    if (!unit) continue;
    if (UnitHasCommandOfType(unit, Command::Heal)) {
      if (unit->IsInVehicle()) getOut.Add(LLink<AIUnit>(unit));
      continue;
    }
    if (unit->GetLifeState() == LifeUnconscious || UnitHasCommandOfType(unit, Command::GetIn) ||
        UnitHasCommandOfType(unit, Command::GetOut))
      continue;
    Transport *vehicle = GroupVehTransport(unit->GetVehicleAssigned());
    if (unit->GetVehicleAssigned() && !(vehicle && vehicle->CanBeUsed())) {
      unit->UnassignVehicle();
      vehicle = nullptr;
    }
    if (!(unit->IsGetInAllowed() && unit->IsGetInOrdered() && vehicle)) {
      if (unit->IsInVehicle()) getOut.Add(LLink<AIUnit>(unit));
      continue;
    }
    if (!unit->IsInVehicle()) {
      const Entity *person = AsEntity(unit->GetPerson());
      if (!(person && person->HasActivityOfType("GetIn"))) GroupVehBoard(getIn, vehicle, unit);
    } else if (unit->GetInVehicle() != vehicle || GroupVehSeatMismatch(vehicle, unit)) {
      getOut.Add(LLink<AIUnit>(unit));
    }
  }
  Command command;
  command._joinToSubgroup = GetMainSubgroup();
  command._context = Command::CtxAuto;
  if (getOut.Size() > 0) {
    UnitList units;
    for (int i = 0; i < getOut.Size(); ++i) units.Add(getOut[i]);
    command._message = Command::GetOut;
    SendCommand(command, units, false);
  }
  for (int i = 0; i < getIn.Size(); ++i) {
    command._message = Command::GetIn;
    command._target = SoftLink<EntityAI>(getIn[i].vehicle);
    SendCommand(command, getIn[i].units, false);
  }
}

int AIGroup::CountUnitsWithoutVehicle() const {
  int count = 0;
  for (int i = 0; i < _units.Size(); ++i)
    if (const AIBrain *unit = _units[i]._unit.GetRef(); unit && !unit->IsInVehicle() && !unit->GetVehicleAssigned())
      ++count;
  return count;
}

int AIGroup::CountVehiclesWithoutDriver() const {
  int count = 0;
  for (int i = 0; i < _vehicles.Size(); ++i)
    if (const Transport *vehicle = GroupVehTransport(_vehicles[i].GetLink()); vehicle && !vehicle->GetDriverAssigned())
      ++count;
  return count;
}

int AIGroup::CountFreeCargo() const {
  int count = 0;
  for (int i = 0; i < _vehicles.Size(); ++i)
    if (const Transport *vehicle = GroupVehTransport(_vehicles[i].GetLink()))
      for (int k = 0; k < vehicle->GetMaxCargo(); ++k) count += vehicle->GetCargoAssigned(k) ? 0 : 1;
  return count;
}

// The crew walks and queries of a crewed vehicle built on the turret
// functors: the crew in order, the positions of turrets, persons and
// assigned units, the primary gunner and observer, the effective commander,
// and the ejection of crew members.
#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "lib/AI/aiBrain.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"

// Answers who sits where by running small functors over the turrets: a functor's true ends the
// walk and becomes the result. Lookups give the functor a pointer to the caller's context, so read
// that context after a true answer. The whole-crew walk goes driver, turrets, cargo seats and
// passes over empty places. The commander search ends with the cargo seats too, and the ejection
// calls hold counted references while a person leaves.
bool Transport::ForEachCrew(ICrewFunc &func) const {
  if (Person *driver = GetDriver(); driver && func(driver)) return true;
  CrewInTurretFunc turrets(func);
  if (ForEachTurret(turrets)) return true;
  for (const ManCargoItem &item : _manCargo)
    if (Person *person = item.GetMan(); person && func(person)) return true;
  return false;
}

bool Transport::FindTurretByTurret(const Turret *turret, TurretContext &context) const {
  FindTurretContextFunc func(turret, &context);
  return ForEachTurret(func);
}

bool Transport::FindTurretByGunner(const Object *gunner, TurretContext &context) const {
  FindTurretFunc func(gunner, &context);
  return ForEachTurret(func);
}

// Null for the driver and for cargo passengers, since the search covers turrets. The pointer
// refers to the turret type's own optics, not to a copy.
const ViewPars *Transport::GetOpticsView(const Person *person) const {
  TurretContext context;
  if (!person || !FindTurretByGunner(person, context) || !context._turretType) return nullptr;
  return &context._turretType->GetViewOptics();
}

bool Transport::FindTurretByGunnerEx(const Object *gunner, TurretContextEx &context) const {
  FindTurretFuncEx func(gunner, &context);
  return ForEachTurretEx(func);
}

bool Transport::FindAssignedGunnerTurret(const AIBrain *unit, TurretContext &context) const {
  FindAssignedGunner func(unit, &context);
  return ForEachTurret(func);
}

// Unlike FindPrimaryGunnerTurret this answers true in every case: without a primary gunner turret
// it describes the driver with the vehicle's own weapons. The gunner in the context may then be
// null, because the driver's seat can be empty.
bool Transport::GetPrimaryGunnerTurret(TurretContext &context) const {
  FindPrimaryGunnerTurretFunc func(&context);
  if (ForEachTurret(func)) return true;
  // Reset first, so nothing the failed walk may have written stays in the fallback.
  context = TurretContext();
  context._gunner = GetDriver();
  context._weapons = const_cast<WeaponsState *>(&_weaponsState);
  return true;
}

bool Transport::FindPrimaryGunnerTurret(TurretContext &context) const {
  FindPrimaryGunnerTurretFunc func(&context);
  return ForEachTurret(func);
}

bool Transport::GetPrimaryGunnerTurretEx(TurretContextEx &context) const {
  FindPrimaryGunnerTurretFuncEx func(&context);
  if (ForEachTurretEx(func)) return true;
  context = TurretContextEx();
  context._gunner = GetDriver();
  context._weapons = const_cast<WeaponsState *>(&_weaponsState);
  // The fallback has no parent turret, so the vehicle's own orientation serves as the parent
  // frame.
  context._parentTrans = GetTransform().Orientation();
  return true;
}

bool Transport::GetPrimaryObserverTurret(TurretContext &context) const {
  FindPrimaryObserverTurretFunc func(&context);
  return ForEachTurret(func);
}

bool Transport::GetPrimaryObserverTurretEx(TurretContextEx &context) const {
  FindPrimaryObserverTurretFuncEx func(&context);
  return ForEachTurretEx(func);
}

AIBrain *Transport::GetCommanderBrain() const {
  // The link is weak: a deleted person reads null and counts as none.
  if (const Person *linked = GetEffCommander())
    if (AIBrain *brain = linked->GetBrain(); brain && brain->GetVehicle() == this) return brain;
  // With no usable linked commander, the driver's brain is the starting candidate.
  const Person *driver = GetDriver();
  AIBrain *commander = driver ? driver->GetBrain() : nullptr;
  if (!commander) {
    // No driver to compete with: starting at the lowest finite float keeps the initial score from
    // shutting out a turret candidate.
    float best = -FLT_MAX;
    FindCommander func(&commander, &best);
    ForEachTurret(func);
  } else if (_transportType && !_transportType->DriverIsCommander()) {
    // The driver is preset as the commander and the score starts at 0, so he keeps the command
    // when the walk writes no one else.
    float best = 0.0f;
    FindCommander func(&commander, &best);
    ForEachTurret(func);
  }
  if (commander) return commander;
  // Last resort: the first cargo seat whose person has a brain, whether or not that brain is
  // alive.
  for (const ManCargoItem &item : _manCargo)
    if (const Person *person = item.GetMan())
      if (AIBrain *brain = person->GetBrain()) return brain;
  return nullptr;
}

// ---- ejection ----

void Transport::EjectImmediately(AIBrain *unit, const Vector3P &offset) {
  if (unit) unit->LeaveVehicle(true, false, offset);
}

// Needs a group: a person without a brain or group stays seated and the answer is false. The group
// is read before the person leaves.
bool Transport::EjectPerson(Person *person) {
  // Counted: a seat cleared by the get-out does not free the person here.
  Ref<Person> held = person;
  AIBrain *unit = held ? held->GetBrain() : nullptr;
  AIGroup *group = unit ? unit->GetGroup() : nullptr;
  if (!group) return false;
  Ref<AIBrain> heldUnit = unit;
  EjectImmediately(unit, VZero);
  group->RemoveVehicle(this);
  return true;
}

// Turns out living crew that no player controls. A missing group does not stop it, unlike in
// EjectPerson: the unit still leaves and the answer is true.
bool Transport::EjectUnit(Person *person) {
  Ref<Person> held = person;
  if (!held || held->IsDestroyedAI()) return false;
  Ref<AIBrain> unit = held->GetBrain();
  if (!unit || unit->IsAnyPlayer() || !unit->IsAlive()) return false;
  EjectImmediately(unit, VZero);
  if (AIGroup *group = unit->GetGroup()) group->RemoveVehicle(this);
  return true;
}

// The counterpart of EjectUnit for persons that are destroyed; the group's link to the vehicle is
// not touched here.
bool Transport::RemoveDeadUnit(Person *person) {
  Ref<Person> held = person;
  if (!held || !held->IsDestroyedAI()) return false;
  Ref<AIBrain> unit = held->GetBrain();
  if (!unit) return false;
  unit->ProcessGetOut(this, true, false, VZero, true);
  return true;
}

void Transport::ReportDeadCrew(const Person *person, AIBrain *reporter) const {
  AIBrain *unit = person ? person->GetBrain() : nullptr;
  if (!unit || unit->IsAlive() || !reporter) return;
  // Added in 64 bits and capped, so a clock close to 2147483647 gives that maximum and does not
  // wrap to a negative time.
  if (AIGroup *group = unit->GetGroup()) group->ScheduleReport(reporter, int32_t(std::min<int64_t>(int64_t(Glob().time) + DeadCrewReportMs, INT32_MAX)));
}

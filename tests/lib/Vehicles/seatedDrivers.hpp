#pragma once
// Soldiers a test puts in the driver's seats of its vehicles, each of the
// configuration class "Soldier" with an AI unit of its own.
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Vehicles/transport.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace crewtest {

class SeatedDrivers {
public:
  // A soldier with a unit of the unit type in the vehicle's driver's seat;
  // the soldier type is loaded from the configuration the first time.
  template <class UnitType = AIUnit> UnitType *Seat(Transport *vehicle) {
    if (!_soldier) _soldier = typetest::LoadType<EntityAITypePlain>("Soldier");
    Ref<Person> person = new Person(nullptr, _soldier, CreateObjectId{});
    Ref<UnitType> unit = new UnitType(person);
    person->SetBrain(unit);
    vehicle->SetDriver(person);
    unit->SetInVehicle(vehicle);
    _persons.push_back(person);
    _units.push_back(unit.GetRef());
    return unit;
  }
  // The soldiers let go of their units, and all of them go; the test has
  // emptied the driver's seats before, and its configuration is still
  // there.
  void Release() {
    for (Person *person : _persons) person->SetBrain(nullptr);
    _units.clear();
    _persons.clear();
    _soldier = nullptr;
  }

private:
  Ref<EntityAITypePlain> _soldier;
  std::vector<Ref<Person>> _persons;
  std::vector<Ref<AIUnit>> _units;
};

} // namespace crewtest

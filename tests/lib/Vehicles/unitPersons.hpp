#pragma once
// Persons a test makes, each with an AI unit of its own as its brain, kept
// until the test releases them.
#include <utility>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Vehicles/transport.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace crewtest {

class UnitPersons {
public:
  // A person of the person type, made of the arguments, with a new unit of
  // the unit type as its brain.
  template <class PersonType = Person, class UnitType = AIUnit, class... Args> PersonType *Make(Args &&...args) {
    Ref<PersonType> person = new PersonType(std::forward<Args>(args)...);
    Ref<UnitType> unit = new UnitType(person);
    person->SetBrain(unit);
    _persons.push_back(person.GetRef());
    _units.push_back(unit.GetRef());
    return person;
  }
  // A soldier of the configuration class "Soldier" (loaded the first time)
  // with a unit of the unit type, in the vehicle's driver's seat.
  template <class UnitType = AIUnit> UnitType *SeatDriver(Transport *vehicle) {
    if (!_soldier) _soldier = typetest::LoadType<EntityAITypePlain>("Soldier");
    Person *person = Make<Person, UnitType>(nullptr, _soldier.GetRef(), CreateObjectId{});
    auto *unit = static_cast<UnitType *>(person->GetBrain());
    vehicle->SetDriver(person);
    unit->SetInVehicle(vehicle);
    return unit;
  }
  // The persons let go of their units, and all of them go; the test has
  // emptied the seats before, and its configuration is still there.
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

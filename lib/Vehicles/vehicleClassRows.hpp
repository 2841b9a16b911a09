#pragma once
// Fills the rows of a crewed vehicle class in the vehicle type factory and
// the entity creator: the type slot makes the class's type from its
// configuration class, the creator slot makes the vehicle of such a type,
// empty (no driver). A type of another class makes no vehicle.
#include <type_traits>

#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"

class Person;

template <class Type, class Vehicle> bool RegisterVehicleClass(TypeClassSlot typeSlot, EntityCreatorSlot creatorSlot) {
  RegisterTypeConstructor(typeSlot, [](const ParamEntryPtr &cls) -> EntityType * { return new Type(cls); });
  RegisterEntityCreator(creatorSlot, [](EntityType *type, bool fullCreate) -> Ref<Object> {
    auto *own = dynamic_cast<Type *>(type);
    if (!own) return Ref<Object>();
    if constexpr (std::is_constructible_v<Vehicle, Type *, Person *, bool>) {
      return Ref<Object>(new Vehicle(own, nullptr, fullCreate));
    } else {
      (void)fullCreate;
      return Ref<Object>(new Vehicle(own, nullptr));
    }
  });
  return true;
}

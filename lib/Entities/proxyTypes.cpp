/*
 * Registers constructors for the proxy type classes and reads the setting each type adds to the
 * base load: a weapon kind or inventory container, or a crew position. The constructor sets a
 * first kind, which Load may replace from the configuration. InventoryProxyKind then reads the
 * result through the type's virtual getter, so it needs no cast.
 */
#include "lib/Entities/proxyTypes.hpp"

#include <iterator>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/vehicleTypes.hpp"

const ObjectClassToken ProxyCrewClassToken{"ProxyCrew"};

namespace {

// The inventory container names by value.
const char *const InventoryContainerNames[] = {"PrimaryWeapon", "SecondaryWeapon", "RightHand", "LeftHand",
                                               "Goggles"};

// The factory's slots for the proxy type classes; filled before the main
// function (the slots are constant-initialised, so the order of static
// initialisers does not matter).
[[maybe_unused]] const bool ProxyTypesRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::ProxyWeapon0,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new ProxyWeaponType(cls, 0); });
  RegisterTypeConstructor(TypeClassSlot::ProxyWeapon1,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new ProxyWeaponType(cls, 1); });
  RegisterTypeConstructor(TypeClassSlot::ProxyWeapon2,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new ProxyWeaponType(cls, 2); });
  RegisterTypeConstructor(TypeClassSlot::ProxyInventory,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new ProxyWeaponType(cls); });
  RegisterTypeConstructor(TypeClassSlot::ProxyCrew,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new ProxyCrewType(cls); });
  return true;
}();

} // namespace

// The index in the name table is the result, so the table must keep the order of the Inventory
// constants: "lefthand" matches entry 3, which is InventoryLeftHand.
int ProxyWeaponType::InventoryContainerByName(const char *name) {
  for (int i = 0; i < int(std::size(InventoryContainerNames)); ++i)
    if (stricmp(InventoryContainerNames[i], name) == 0) return i;
  LogReportLine("Inventory container proxy type '%s' is unknown.", name);
  return InventoryNotFound;
}

void ProxyWeaponType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  EntityType::Load(cls, shapeName);
  // Without the entry the constructor's kind stays; an unknown name stores InventoryNotFound.
  if (ParamEntryPtr inventory = cls->FindEntry("inventoryType"))
    _weaponProxyKind = InventoryContainerByName(inventory->GetValue().Data());
}

int InventoryProxyKind(const EntityType *type) {
  const int kind = type ? type->GetWeaponProxyKind() : -1;
  // The range test folds the unset kind -1 and the large negative InventoryNotFound into one -1,
  // so callers have a single value to test.
  return kind >= ProxyWeaponType::InventoryPrimaryWeapon && kind <= ProxyWeaponType::InventoryGoggles ? kind : -1;
}

void ProxyCrewType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  EntityType::Load(cls, shapeName);
  _crewPosition = MemberInt(cls, "crewPosition");
}

ProxyCrew::ProxyCrew(EntityType *type) : Entity(type ? type->GetShape() : nullptr, type, CreateObjectId{}) {}

bool ProxyCrew::IsKindOf(const ObjectClassToken &token) const {
  // Tokens are compared by address, so another token with the same text would not match.
  return &token == &ProxyCrewClassToken || Entity::IsKindOf(token);
}

#include "lib/Entities/supply.hpp"

#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponType.hpp"

Supply::Supply(EntityAI *parent) : _parent(parent) {
  const EntityAIType *type = parent ? parent->GetAIType() : nullptr;
  if (!type) return;
  for (const WeaponCargoItem &item : type->GetTransportWeapons())
    if (item.type) AddWeaponCargo(item.type, item.count);
  for (const MagazineCargoItem &item : type->GetTransportMagazines()) {
    if (!item.type) continue;
    for (int i = 0; i < item.count; ++i) {
      Ref<Magazine> magazine = new Magazine(item.type);
      magazine->SetAmmo(item.type->GetMaxAmmo());
      AddMagazineCargo(magazine);
    }
  }
}

Supply::~Supply() { ClearCargo(); }

void Supply::Detach() {
  ClearCargo();
  _parent = nullptr;
}

bool Supply::ShowsCargo() const {
  const EntityAIType *type = _parent ? _parent->GetAIType() : nullptr;
  return type && type->ShowWeaponCargo();
}

int Supply::AddWeaponCargo(WeaponType *weapon, int count) {
  if (!weapon || count <= 0) return -1;
  const bool shown = ShowsCargo();
  int index = -1;
  for (int i = 0; i < count; ++i) {
    if (shown) weapon->ShapeAddRef();
    index = _weaponCargo.Add(Ref<WeaponType>(weapon));
  }
  return index;
}

int Supply::AddMagazineCargo(Magazine *magazine) {
  if (!magazine) return -1;
  if (ShowsCargo() && magazine->GetType()) magazine->GetType()->ModelAddRef();
  return _magazineCargo.Add(Ref<Magazine>(magazine));
}

void Supply::ClearCargo() {
  if (ShowsCargo()) {
    for (const Ref<WeaponType> &weapon : _weaponCargo)
      if (weapon) weapon->ShapeRelease();
    for (const Ref<Magazine> &magazine : _magazineCargo)
      if (magazine && magazine->GetType()) magazine->GetType()->ModelRelease();
  }
  _weaponCargo.Clear();
  _magazineCargo.Clear();
}

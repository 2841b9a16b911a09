#include "lib/Entities/supply.hpp"

#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponType.hpp"
#include "Es/Strings/crt.hpp"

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

bool Supply::FindWeapon(const WeaponType *weapon, int *count) const {
  int found = 0;
  for (const Ref<WeaponType> &entry : _weaponCargo) {
    if (entry.GetRef() != weapon) continue;
    if (!count) return true;
    ++found;
  }
  if (count) *count = found;
  return found > 0;
}

Magazine *Supply::FindMagazine(int creator, int id) const {
  for (const Ref<Magazine> &magazine : _magazineCargo)
    if (magazine && magazine->_creator == creator && magazine->_id == id) return magazine;
  return nullptr;
}

bool Supply::HasMagazine(const Magazine *magazine) const {
  for (const Ref<Magazine> &entry : _magazineCargo)
    if (entry.GetRef() == magazine) return true;
  return false;
}

void Supply::AddMagazineCargo(MagazineType *type) {
  if (!type) return;
  Ref<Magazine> magazine = new Magazine(type);
  magazine->SetAmmo(type->GetMaxAmmo());
  AddMagazineCargo(magazine.GetRef());
}

bool Supply::RemoveWeaponCargo(const WeaponType *weapon) {
  for (int i = 0; i < _weaponCargo.Size(); ++i) {
    if (_weaponCargo[i].GetRef() != weapon) continue;
    if (ShowsCargo()) _weaponCargo[i]->ShapeRelease();
    _weaponCargo.Delete(i);
    return true;
  }
  return false;
}

bool Supply::RemoveMagazineCargo(const Magazine *magazine) {
  for (int i = 0; i < _magazineCargo.Size(); ++i) {
    if (_magazineCargo[i].GetRef() != magazine) continue;
    if (ShowsCargo() && _magazineCargo[i]->GetType()) _magazineCargo[i]->GetType()->ModelRelease();
    _magazineCargo.Delete(i);
    return true;
  }
  return false;
}

Magazine *Supply::FindMagazine(const RString &name, int *count) const {
  Magazine *best = nullptr;
  int found = 0, bestAmmo = 0;
  for (const Ref<Magazine> &magazine : _magazineCargo) {
    if (!magazine || !magazine->GetType() || stricmp(magazine->GetType()->GetName().Data(), name.Data()) != 0) continue;
    if (magazine->GetAmmo() <= 0) continue;
    ++found;
    if (magazine->GetAmmo() > bestAmmo) {
      bestAmmo = magazine->GetAmmo();
      best = magazine;
    }
  }
  if (count) *count = found;
  return best;
}

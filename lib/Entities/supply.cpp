#include "lib/Entities/supply.hpp"

#include "Es/Strings/crt.hpp"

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

void Supply::AddWeaponCargo(WeaponType *weapon) {
  if (weapon) _weaponCargo.Add(Ref<WeaponType>(weapon));
}

void Supply::AddMagazineCargo(MagazineType *type) {
  if (!type) return;
  Ref<Magazine> magazine = new Magazine(type);
  magazine->SetAmmo(type->GetMaxAmmo());
  _magazineCargo.Add(magazine);
}

bool Supply::RemoveWeaponCargo(const WeaponType *weapon) {
  for (int i = 0; i < _weaponCargo.Size(); ++i) {
    if (_weaponCargo[i].GetRef() != weapon) continue;
    _weaponCargo.Delete(i);
    return true;
  }
  return false;
}

bool Supply::RemoveMagazineCargo(const Magazine *magazine) {
  for (int i = 0; i < _magazineCargo.Size(); ++i) {
    if (_magazineCargo[i].GetRef() != magazine) continue;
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

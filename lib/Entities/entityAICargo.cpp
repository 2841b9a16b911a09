// The AI entity's public forms of the cargo changes and the gear checks of
// an armed entity that takes from or gives to a supplier.
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponsState.hpp"

namespace {
// Source position of the local-entity assertion of the public forms.
constexpr const char *CargoFile = "lib/vehicleAI";
constexpr int CargoLocalLine = 0;
constexpr const char *CargoLocalExpression = "IsLocal()";
} // namespace

void EntityAI::AddWeaponCargo(WeaponType *weapon) {
  if (!IsLocal()) FailedAssertion(CargoFile, CargoLocalLine, CargoLocalExpression);
  if (_supply) _supply->AddWeaponCargo(weapon, 1, false);
}

void EntityAI::AddMagazineCargo(MagazineType *type) {
  if (!IsLocal()) FailedAssertion(CargoFile, CargoLocalLine, CargoLocalExpression);
  if (_supply) _supply->AddMagazineCargo(type, 1, false);
}

void EntityAI::AddMagazineCargo(Magazine *magazine) {
  if (!IsLocal()) FailedAssertion(CargoFile, CargoLocalLine, CargoLocalExpression);
  if (_supply && magazine && magazine->GetAmmo() > 0) _supply->AddMagazineCargo(magazine, false);
}

bool EntityAIFull::CheckWeaponRemoval(const WeaponType *weapon) const {
  for (const Ref<WeaponType> &held : _weaponsState.GetWeapons())
    if (held.GetRef() == weapon) return true;
  return false;
}

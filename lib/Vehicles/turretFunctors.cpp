#include "lib/Vehicles/turretFunctors.hpp"

#include "lib/Entities/weaponTypes.hpp"
#include "lib/Vehicles/turretType.hpp"

bool HasPrimaryGunner::operator()(const EntityAIType &, const TurretType &turretType, const TurretPath &) {
  return turretType.IsPrimaryGunner();
}

bool HasPrimaryObserver::operator()(const EntityAIType &, const TurretType &turretType, const TurretPath &) {
  return turretType.IsPrimaryObserver();
}

bool GunnerIsCommander::operator()(const EntityAIType &, const TurretType &turretType, const TurretPath &) {
  return turretType.GetCommanding() > 0;
}

bool ScanWeaponRange::operator()(const EntityAIType &, const TurretType &turretType, const TurretPath &) {
  for (const Ref<WeaponType> &weapon : turretType.GetWeapons()._weapons)
    if (weapon && weapon->GetMaxRange() > *_result) *_result = weapon->GetMaxRange();
  return false;
}

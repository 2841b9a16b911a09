#include "lib/Vehicles/turretFunctors.hpp"

#include <algorithm>

#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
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
  *_result = std::max(*_result, GetMaxWeaponRange(turretType.GetWeapons()._weapons));
  return false;
}

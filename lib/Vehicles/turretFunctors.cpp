#include "lib/Vehicles/turretFunctors.hpp"

#include <algorithm>

#include "lib/Entities/entityAIType.hpp"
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

bool SumEntityTypeThreat::operator()(const EntityAIType &, const TurretType &turretType, const TurretPath &) {
  *_sum += WeaponsThreat(turretType.GetWeapons()._weapons, _near, _far, _weight);
  return false;
}

bool SumEntityTypeStrategicThreat::operator()(const EntityAIType &vehicleType, const TurretType &turretType,
                                              const TurretPath &) {
  *_sum += vehicleType.WeaponsStrategicThreat(turretType.GetWeapons()._weapons, _distance2, _weight, _selector);
  return false;
}

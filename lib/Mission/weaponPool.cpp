#include "lib/Mission/weaponPool.hpp"

#include "El/ParamFile/paramFile.hpp"
#include "lib/Ui/missionSession.hpp"

bool WeaponPool::MarkWeaponsEnabled() {
  ParamEntryPtr entry = MissionConfig().FindEntry("markWeapons");
  return entry && entry->GetInt() != 0;
}

bool WeaponPool::PoolEnabled() {
  ParamEntryPtr entry = MissionConfig().FindEntry("weaponPool");
  return entry && entry->GetInt() != 0;
}

/*
 * Serves the script commands that count, fill, empty and move the campaign's weapon pool. The
 * queries, additions and clearings are thin wrappers: each picks the weapon or the magazine list
 * by a pointer to member and leaves the work to a shared helper. The two transfers walk both kinds
 * in turn and empty the source only at the end. Each command fetches the pool anew through
 * WeaponPool::GetPool, so nothing is kept here between calls.
 */
#include "lib/Commands/weaponPoolCommands.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/campaignHistory.hpp"

namespace {

GameValue PoolCmdNothing() { return GameValue(); }

// Passing a null pointer to %s is undefined, so a string without data is logged as an empty one.
const char *PoolCmdText(const RString &text) { return text.Data() ? text.Data() : ""; }

using PoolList = AutoArray<WeaponPoolEntry> MissionHistory::*;

GameValue PoolCmdQuery(const GameValue &name, PoolList list) {
  const MissionHistory *pool = WeaponPool::GetPool();
  if (!pool || name.GetType() != GameString) return GameValue(0.0f);
  // Script numbers are floats, so counts above 16777216 may come back rounded: 16777217 reads as
  // 16777216.
  return GameValue(float(WeaponPool::Count(pool->*list, name.GetString())));
}

// The count of a script number: nearest whole number, clamped to the
// 32-bit range; false for a value that is not a number.
bool PoolCmdCount(float value, int32_t &count) {
  // NaN has to go first: std::clamp would hand it through, and converting it to an integer is
  // undefined.
  if (std::isnan(value)) return false;
  const double rounded = std::nearbyint(double(value));
  // The limits are exact in double but INT32_MAX is not in float, hence the widening. 3e9 becomes
  // 2147483647; in the default rounding mode halves go to the even neighbour, so 2.5 gives 2.
  count = int32_t(std::clamp(rounded, double(INT32_MIN), double(INT32_MAX)));
  return true;
}

// Checks the whole operand before the list is touched. The format must take a string and then an
// int, in that order.
GameValue PoolCmdAdd(const GameValue &item, PoolList list, const char *format) {
  MissionHistory *pool = WeaponPool::GetPool();
  if (!pool || item.GetType() != GameArray) return PoolCmdNothing();
  const GameArrayType &array = item.GetArray();
  if (array.Size() != 2 || array[0].GetType() != GameString || array[1].GetType() != GameScalar)
    return PoolCmdNothing();
  int32_t count = 0;
  if (!PoolCmdCount(array[1].GetScalar(), count)) return PoolCmdNothing();
  const RString name = array[0].GetString();
  WeaponPool::AddItem(pool->*list, name, count);
  LogDebugLine(format, PoolCmdText(name), count);
  return PoolCmdNothing();
}

GameValue PoolCmdClear(PoolList list, const char *line) {
  MissionHistory *pool = WeaponPool::GetPool();
  if (!pool) return PoolCmdNothing();
  (pool->*list).Clear();
  LogDebugLine("%s", line);
  return PoolCmdNothing();
}

} // namespace

GameValue PoolQueryWeapons(GameState *, const GameValue &name) { return PoolCmdQuery(name, &MissionHistory::weapons); }

GameValue PoolQueryMagazines(GameState *, const GameValue &name) {
  return PoolCmdQuery(name, &MissionHistory::magazines);
}

GameValue PoolAddWeapon(GameState *, const GameValue &item) {
  return PoolCmdAdd(item, &MissionHistory::weapons, "Weapons added to weapon pool - %s : %d");
}

GameValue PoolAddMagazine(GameState *, const GameValue &item) {
  return PoolCmdAdd(item, &MissionHistory::magazines, "Magazines added to weapon pool - %s : %d");
}

GameValue PoolClearWeapons(GameState *) { return PoolCmdClear(&MissionHistory::weapons, "Weapon pool - weapons removed"); }

GameValue PoolClearMagazines(GameState *) {
  return PoolCmdClear(&MissionHistory::magazines, "Weapon pool - magazines removed");
}

GameValue PoolGetWeapons(GameState *, const GameValue &object) {
  MissionHistory *pool = WeaponPool::GetPool();
  EntityAI *entity = DynCastEntityAI(GetValueObject(object));
  // Every condition is tested before the first entry moves, because the lists are cleared without
  // a further check.
  if (!pool || !entity || !entity->GetSupply()) return PoolCmdNothing();
  Supply &supply = *entity->GetSupply();
  LogDebugLine("Transfer weapon pool to vehicle %s", PoolCmdText(entity->GetDebugName()));
  for (const WeaponPoolEntry &entry : pool->weapons) {
    LogDebugLine(" - weapon %s : %d", PoolCmdText(entry.name), entry.count);
    // An entry whose name yields no type is logged but adds no cargo.
    if (Ref<WeaponType> weapon = WeaponTypes().NewConfigured(entry.name.Data())) supply.AddWeaponCargo(weapon, entry.count, true);
  }
  for (const WeaponPoolEntry &entry : pool->magazines) {
    LogDebugLine(" - magazine %s : %d", PoolCmdText(entry.name), entry.count);
    if (Ref<MagazineType> type = MagazineTypes().NewConfigured(entry.name.Data()))
      supply.AddMagazineCargo(type, entry.count, true);
  }
  // Cleared after both loops, which still read the entries; a second call then finds nothing to
  // add again.
  pool->weapons.Clear();
  pool->magazines.Clear();
  return PoolCmdNothing();
}

GameValue PoolSetWeapons(GameState *, const GameValue &object) {
  MissionHistory *pool = WeaponPool::GetPool();
  EntityAI *entity = DynCastEntityAI(GetValueObject(object));
  if (!pool || !entity) return PoolCmdNothing();
  LogDebugLine("Transfer weapon pool from vehicle %s", PoolCmdText(entity->GetDebugName()));
  for (int i = 0; i < entity->GetWeaponCargoSize(); ++i) {
    const WeaponType *weapon = entity->GetWeaponCargo(i);
    if (!weapon) continue;
    WeaponPool::AddItem(pool->weapons, weapon->GetName(), 1);
    LogDebugLine(" - weapon %s : %d", PoolCmdText(weapon->GetName()), 1);
  }
  for (int i = 0; i < entity->GetMagazineCargoSize(); ++i) {
    const Magazine *magazine = entity->GetMagazineCargo(i);
    // Only the type's name goes into the pool, so a magazine without a type has nothing to be
    // listed under.
    if (!magazine || !magazine->GetType()) continue;
    WeaponPool::AddItem(pool->magazines, magazine->GetType()->GetName(), 1);
    LogDebugLine(" - magazine %s : %d", PoolCmdText(magazine->GetType()->GetName()), 1);
  }
  // Emptied last, since the loops above index the live cargo.
  if (Supply *supply = entity->GetSupply()) {
    supply->EmptyWeaponCargo();
    supply->EmptyMagazineCargo();
  }
  return PoolCmdNothing();
}

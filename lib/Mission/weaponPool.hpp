#pragma once
// The campaign's pool of weapons that the units of one mission hand on to
// the next, and the mission's switch that lets weapons lying around be
// marked for it. No entity is marked yet.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

class EntityAI;
class FixedItemsPool;

// One kind of item the campaign keeps: its type name and how many.
struct WeaponPoolEntry {
  RString name;
  int32_t count = 0;
};

// What the campaign keeps for one of its missions: the mission's name and
// its weapons and magazines by type name.
struct WeaponPoolRecord {
  RString mission;
  AutoArray<WeaponPoolEntry> weapons, magazines;
};

class WeaponPool {
public:
  // Whether the entity's weapons go into the pool at the mission's end.
  static bool IsMarkedForCollection(const EntityAI *entity) { return false; }
  // Whether the mission's description lets the player mark weapons for
  // the pool: its "markWeapons" entry (off without one).
  static bool MarkWeaponsEnabled();
  // Whether the mission keeps a weapon pool at all: its "weaponPool"
  // entry (off without one).
  static bool PoolEnabled();
  // Whether the campaign being played keeps a weapon pool: the "weaponPool"
  // entry of its description (off without one).
  static bool CampaignPoolEnabled();

  // The record of the current mission of the campaign being played; null
  // while there is none. The campaign displays set it and keep it alive.
  static WeaponPoolRecord *GetCurrentRecord();
  static void SetCurrentRecord(WeaponPoolRecord *record);

  // Logs "Campaign: Loading weapon pool of mission %s" (the record's
  // mission, "<none>" without a record), then adds each kept weapon type
  // (weapon type bank) count times to the pool's weapons and count new
  // full magazines of each kept magazine type to its magazines.
  static void Load(FixedItemsPool &pool);
  // Logs "Campaign: Saving weapon pool of mission %s" (the same name), then
  // replaces the record's lists by what the pool holds, counted by type
  // name in the order the names first come. Without a record nothing more.
  static void Fill(FixedItemsPool &pool);
};

#pragma once
// The campaign's pool of weapons and magazines that the player's side keeps
// between missions: two lists of named counts in the last mission record
// of the campaign history (campaignHistory.hpp), loaded into the gear pool
// when a mission is prepared, stored back from it, filled from the units
// marked for collection when a mission ends, and edited by the pool's
// script commands. Without a last mission there is no pool: every
// operation does nothing and the queries answer 0.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

class EntityAI;
class FixedItemsPool;
struct MissionHistory;

// One kind of item the campaign keeps: its type name and how many.
struct WeaponPoolEntry {
  RString name;
  int32_t count = 0;

  // "name" and "count" (version 1).
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
};

class WeaponPool {
public:
  // The pool: the last mission of the campaign history, or null.
  static MissionHistory *GetPool();

  // The entry of the name (without case) grows by n and goes when its count
  // falls below 1; without one, a new entry (name, n) is appended when n is
  // above 0. The sum saturates at the ends of the 32-bit range.
  static void AddItem(AutoArray<WeaponPoolEntry> &list, const RString &name, int32_t n);
  // The count of the entry of the name (without case); 0 without one.
  static int32_t Count(const AutoArray<WeaponPoolEntry> &list, const RString &name);

  // Whether the entity's weapons go into the pool at the mission's end:
  // true without a pool, else whether it is marked.
  static bool IsMarkedForCollection(const EntityAI *entity);
  // Marks the entity unless it is marked already.
  static void MarkForCollection(EntityAI *entity);
  // At a mission's end, when the names (without case, campaign not empty)
  // are the history's campaign, last battle and last mission: the mission
  // is flagged completed, "Weapon pool - collected weapons" logged, and
  // every weapon and every magazine with rounds left of the marked
  // entities that still exist is added with count 1, each logged.
  static void CollectWeapons(const RString &campaign, const RString &battle, const RString &mission);

  // Whether the player may mark weapons for the pool: the campaign keeps a
  // pool ("weaponPool" of its description) and the mission's description
  // sets "markWeapons" (each off without one).
  static bool MarkWeaponsEnabled();
  // Whether the mission keeps a weapon pool at all: its "weaponPool"
  // entry (off without one).
  static bool PoolEnabled();
  // Whether the campaign being played keeps a weapon pool: the "weaponPool"
  // entry of its description (off without one).
  static bool CampaignPoolEnabled();

  // Logs "Campaign: Loading weapon pool of mission %s" (the mission's
  // name, "<none>" without one) and stops without a mission; then adds
  // each kept weapon type (weapon type bank) count times to the pool's
  // weapons and count new full magazines of each kept magazine type to its
  // magazines, at rest (reload 1, a reload length from 0.8 to 1, no
  // magazine change). Unknown type names are skipped.
  static void Load(const MissionHistory *mission, FixedItemsPool &pool);
  // The same for the pool's own mission.
  static void Load(FixedItemsPool &pool);
  // Logs "Campaign: Saving weapon pool of mission %s" (the same name), then
  // replaces the lists by what the gear pool holds, counted by type name in
  // the order the names first come. Without a pool nothing more.
  static void Fill(FixedItemsPool &pool);
};

#pragma once
// The campaign's pool of weapons that the units of one mission hand on to
// the next, and the mission's switch that lets weapons lying around be
// marked for it. No entity is marked yet.
class EntityAI;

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
};

#pragma once
// The campaign's pool of weapons that the units of one mission hand on to
// the next. So far only the question whether a unit's weapons are marked
// for collection, which no unit is yet.
class EntityAI;

class WeaponPool {
public:
  // Whether the entity's weapons go into the pool at the mission's end.
  static bool IsMarkedForCollection(const EntityAI *entity) { return false; }
};

#include "lib/Entities/weaponsState.hpp"

#include "lib/Entities/entityAIType.hpp"

void WeaponsState::Init(const EntityAIType *type) {
  Clear();
  if (!type) return;
  _weapons = type->GetWeapons();
  _magazineTypes = type->GetMagazines();
}

#pragma once
// Pools of weapons and magazines that the gear displays and the campaign's
// weapon pool hand out from: weapon types and magazine instances, each
// held by a counted reference, in the order they were added.
#include "Es/Containers/refArray.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponType.hpp"

using WeaponsPool = RefArray<WeaponType>;
using MagazinesPool = RefArray<Magazine>;
// Scratch lists of weapon types and magazines: the first 32 references live
// inside the array itself, more go to the heap.
using WeaponTypeArray = RefArray<WeaponType, MemAllocLocal<Ref<WeaponType>, 32>>;
using MagazineArray = RefArray<Magazine, MemAllocLocal<Ref<Magazine>, 32>>;

// What a display or a command takes items from.
class IItemsPool {
public:
  virtual ~IItemsPool() = default;
  virtual WeaponsPool &GetWeapons() = 0;
  virtual MagazinesPool &GetMagazines() = 0;

  // Removes and answers the first magazine of exactly that type; null when
  // the pool holds none.
  Ref<Magazine> TakeMagazine(const MagazineType *type) {
    MagazinesPool &magazines = GetMagazines();
    for (int i = 0; i < magazines.Size(); ++i) {
      if (!magazines[i] || magazines[i]->GetType() != type) continue;
      Ref<Magazine> magazine = magazines[i];
      magazines.Delete(i);
      return magazine;
    }
    return Ref<Magazine>();
  }
};

// A pool that owns its lists; a new one is empty.
class FixedItemsPool : public IItemsPool {
public:
  WeaponsPool &GetWeapons() override { return _weapons; }
  MagazinesPool &GetMagazines() override { return _magazines; }

private:
  WeaponsPool _weapons;
  MagazinesPool _magazines;
};

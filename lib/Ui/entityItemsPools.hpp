#pragma once
// Pools over an entity of the running world: the weapons and magazines of
// a dead body, and the weapon and magazine cargo of a supply (a box, a
// vehicle's cargo, a weapon holder on the ground). They own nothing: they
// read the entity, and every edit becomes an in-game action that the unit
// performs on the entity, so the change takes effect where actions are
// carried out. The unit's weapons info entry is left as it is; the gear
// display refreshes it from the unit afterwards.
//
// The entity is held through a soft link that is locked for the length of
// each operation and read only while locked; an entity that is gone makes
// every permission false, the hint empty, the finds null and the lists
// unchanged.
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/uiActions.hpp"

// What the body and the supply pool share: the link, the player's rule and
// the edits as actions.
class EntityItemsPool : public IItemsPool {
public:
  EntityAI *GetEntity() const { return _entity.GetLink(); }

  // A null unit, the entity gone, no player or a player without a brain:
  // false. Else a leading player for himself and units no player controls,
  // any other player for himself only.
  bool CanDrop(const AIBrain *unit) const override;
  bool CanTake(const AIBrain *unit) const override { return CanDrop(unit); }
  bool CanRearm(const AIBrain *unit) const override { return CanTake(unit); }
  // The localized "STR_XBOX_HINT_GEAR_PUT" with the entity's display name
  // while it has room of the kind; empty for a null unit or the entity
  // gone.
  RString &GetActionHint(RString &text, const AIBrain *unit, bool magazine) const override;
  // PutWeapon, PutMagazine, TakeWeapon or TakeMagazine with the item's
  // class name, and Rearm, on the entity, performed by the info's unit
  // when it may; a magazine without a type gives nothing.
  void DropWeapon(UnitWeaponsInfo &info, WeaponType *weapon) override;
  void DropMagazine(UnitWeaponsInfo &info, Magazine *magazine) override;
  void TakeWeapon(UnitWeaponsInfo &info, WeaponType *weapon) override;
  void TakeMagazine(UnitWeaponsInfo &info, MagazineType *type) override;
  // As TakeWeapon and TakeMagazine: the performer picks the slot.
  void PutWeaponToSlot(UnitWeaponsInfo &info, int slot, WeaponType *weapon) override { TakeWeapon(info, weapon); }
  void PutMagazineToSlot(UnitWeaponsInfo &info, int slot, MagazineType *type) override { TakeMagazine(info, type); }
  void Rearm(UnitWeaponsInfo &info) override;
  WeaponType *FindWeapon(int include, int exclude) const override;
  Magazine *FindMagazine(int include) const override;
  void ListWeapons(WeaponTypeCountList &list, int include, int exclude) const override;
  void ListMagazines(MagazineTypeCountList &list, int include, int exclude) const override;

protected:
  explicit EntityItemsPool(EntityAI *entity) : _entity(entity) {}

  // Holds the link locked while it lives; the entity it reads, or null.
  class EntityLock {
  public:
    explicit EntityLock(const EntityItemsPool &pool) : _link(pool._entity) { _link.Lock(); }
    ~EntityLock() { _link.Unlock(); }
    EntityLock(const EntityLock &) = delete;
    EntityLock &operator=(const EntityLock &) = delete;
    EntityAI *Get() const { return _link.GetLockedLink(); }

  private:
    SoftLink<EntityAI, SoftLinkLocking::Explicit> &_link;
  };

  // The weapons and magazines a pool lists, as the entity holds them.
  struct Items {
    const RefArray<WeaponType> *weapons = nullptr;
    const RefArray<Magazine> *magazines = nullptr;
  };
  // The entity's items as this pool lists them; false when it has none to
  // list.
  virtual bool GetItems(EntityAI &entity, Items &items) const = 0;
  // Whether the entity takes one more item of the kind; always here.
  virtual bool HasRoom(const EntityAI &entity, bool magazine) const { return true; }

private:
  using Rule = bool (IItemsPool::*)(const AIBrain *unit) const;
  // Marks the action as given from the interface and has the info's unit
  // perform it when the rule allows it; the action is released after.
  void Perform(UnitWeaponsInfo &info, Action *action, Rule rule);
  // The locked entity's items; false when it is gone or lists none.
  bool ReadItems(const EntityLock &lock, Items &items) const;

  mutable SoftLink<EntityAI, SoftLinkLocking::Explicit> _entity;
};

// The weapons and magazines of a body's primary gunner position (a
// soldier's own), empty magazines too; the put hint is always offered.
class ItemsPoolBody : public EntityItemsPool {
public:
  explicit ItemsPoolBody(EntityAI *body) : EntityItemsPool(body) {}

protected:
  bool GetItems(EntityAI &entity, Items &items) const override;
};

// The weapon and magazine cargo of a container's supply; the put hint is
// offered while the supply has room for one more item of the kind (never
// without a supply).
class ItemsPoolSupply : public EntityItemsPool {
public:
  explicit ItemsPoolSupply(EntityAI *container) : EntityItemsPool(container) {}

protected:
  bool GetItems(EntityAI &entity, Items &items) const override;
  bool HasRoom(const EntityAI &entity, bool magazine) const override;
};

/*
 * Carries out gear operations on a world entity: edits become actions that a unit processes, and
 * queries read the entity's own weapon and magazine arrays. Each public operation locks the entity
 * link for its whole scope. Edits build an action and hand it to Perform, which asks the given
 * rule before processing it. Finds and lists go through ReadItems to the virtual GetItems, where
 * the body and the supply differ only in which arrays they point at. Those pointers are borrowed
 * from the entity, so they are used only while the lock is held.
 */
#include "lib/Ui/entityItemsPools.hpp"

#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"

// ---- the rule and the edits ----

bool EntityItemsPool::CanDrop(const AIBrain *unit) const {
  // When reached through Perform, this lock is taken inside the caller's lock on the same link, so
  // the code relies on locks nesting.
  const EntityLock entity(*this);
  return entity.Get() && PlayerPermits(unit, false);
}

void EntityItemsPool::Perform(UnitWeaponsInfo &info, Action *action, Rule rule) {
  // Takes the reference before the rule is asked, so a refused action is released on the early
  // return too.
  const Ref<Action> held(action);
  AIBrain *unit = info.unit.GetLink();
  // The rule is a pointer to an IItemsPool member, so the call is still virtual and an override in
  // a derived pool decides.
  if (!(this->*rule)(unit)) return;
  held->SetFromGUI(true);
  held->Process(unit);
}

void EntityItemsPool::DropWeapon(UnitWeaponsInfo &info, WeaponType *weapon) {
  const EntityLock entity(*this);
  // With the entity gone the action is still built around null, but CanDrop refuses it and it is
  // never processed.
  if (weapon) Perform(info, new ActionWeapon(ATPutWeapon, entity.Get(), weapon->GetName()), &IItemsPool::CanDrop);
}

void EntityItemsPool::DropMagazine(UnitWeaponsInfo &info, Magazine *magazine) {
  const EntityLock entity(*this);
  // Only the type's name goes into the action, so it does not say which of several magazines of
  // that type is meant.
  if (const MagazineType *type = magazine ? magazine->GetType() : nullptr)
    Perform(info, new ActionMagazineType(ATPutMagazine, entity.Get(), type->GetName()), &IItemsPool::CanDrop);
}

void EntityItemsPool::TakeWeapon(UnitWeaponsInfo &info, WeaponType *weapon) {
  const EntityLock entity(*this);
  if (weapon) Perform(info, new ActionWeapon(ATTakeWeapon, entity.Get(), weapon->GetName()), &IItemsPool::CanTake);
}

void EntityItemsPool::TakeMagazine(UnitWeaponsInfo &info, MagazineType *type) {
  const EntityLock entity(*this);
  if (type)
    Perform(info, new ActionMagazineType(ATTakeMagazine, entity.Get(), type->GetName()), &IItemsPool::CanTake);
}

void EntityItemsPool::Rearm(UnitWeaponsInfo &info) {
  const EntityLock entity(*this);
  Perform(info, new ActionBasic(ATRearm, entity.Get()), &IItemsPool::CanRearm);
}

// ---- finds and lists ----

bool EntityItemsPool::ReadItems(const EntityLock &lock, Items &items) const {
  EntityAI *entity = lock.Get();
  return entity && GetItems(*entity, items);
}

WeaponType *EntityItemsPool::FindWeapon(int include, int exclude) const {
  const EntityLock entity(*this);
  Items items;
  return ReadItems(entity, items) ? FindWeaponIn(*items.weapons, include, exclude) : nullptr;
}

Magazine *EntityItemsPool::FindMagazine(int include) const {
  const EntityLock entity(*this);
  Items items;
  return ReadItems(entity, items) ? FindMagazineIn(*items.magazines, include) : nullptr;
}

void EntityItemsPool::ListWeapons(WeaponTypeCountList &list, int include, int exclude) const {
  const EntityLock entity(*this);
  if (Items items; ReadItems(entity, items)) ListWeaponsIn(*items.weapons, list, include, exclude);
}

void EntityItemsPool::ListMagazines(MagazineTypeCountList &list, int include, int exclude) const {
  const EntityLock entity(*this);
  if (Items items; ReadItems(entity, items)) ListMagazinesIn(*items.magazines, list, include, exclude);
}

RString &EntityItemsPool::GetActionHint(RString &text, const AIBrain *unit, bool magazine) const {
  const EntityLock lock(*this);
  const EntityAI *entity = lock.Get();
  // Cleared before the checks, so an early return cannot leave the caller's previous hint in
  // place.
  text = RString();
  if (!unit || !entity || !HasRoom(*entity, magazine)) return text;
  const EntityAIType *type = entity->GetAIType();
  text = FormatSingleString(LocalizeStringByName("STR_XBOX_HINT_GEAR_PUT").Data(),
                            type ? type->GetDisplayName().Data() : "");
  return text;
}

// ---- the body ----

bool ItemsPoolBody::GetItems(EntityAI &entity, Items &items) const {
  const EntityAIFull *full = CastToEntityAIFull(&entity);
  TurretContext context;
  // The order matters: the context's weapons are tested only after GetPrimaryTurret has succeeded
  // in filling the context.
  if (!full || !full->GetPrimaryTurret(context) || !context._weapons) return false;
  items = {&context._weapons->GetWeapons(), &context._weapons->GetMagazines()};
  return true;
}

// ---- the supply ----

bool ItemsPoolSupply::HasRoom(const EntityAI &entity, bool magazine) const {
  const Supply *supply = entity.GetSupply();
  // One free place gives true and zero gives false; a missing supply ends the test before either
  // count is read.
  return supply && (magazine ? supply->FreeMagazineSpace() : supply->FreeWeaponSpace()) > 0;
}

bool ItemsPoolSupply::GetItems(EntityAI &entity, Items &items) const {
  const Supply *supply = entity.GetSupply();
  if (!supply) return false;
  items = {&supply->GetWeaponCargo(), &supply->GetMagazineCargo()};
  return true;
}

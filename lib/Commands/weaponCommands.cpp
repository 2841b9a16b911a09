#include "lib/Commands/weaponCommands.hpp"

#include <algorithm>
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/world.hpp"

namespace {

GameValue WpcNothing() { return GameValue(); }

// The entity and the weapons its primary turret answers; null for an
// object that has none.
EntityAIFull *WpcPrimaryWeapons(const GameValue &object, TurretContext &context) {
  EntityAIFull *entity = CastToEntityAIFull(GetValueObject(object));
  if (!entity || !entity->GetPrimaryTurret(context) || !context._weapons) return nullptr;
  return entity;
}

// The weapon displays show the camera unit's weapons: refreshed when that
// unit is the entity or sits in it.
void WpcRefreshDisplays(const EntityAIFull *entity) {
  const AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  if (brain && brain->GetVehicle() == entity) UpdateWeaponsInDisplays();
}

// The right operand's text; another type names nothing.
RString WpcName(const GameValue &value) { return value.GetType() == GameString ? value.GetString() : RString(); }

// Runs the change on the primary weapons of the object, then refreshes
// the displays.
template <class Change> GameValue WpcChangeWeapons(const GameValue &object, const GameValue &name, Change &&change) {
  TurretContext context;
  EntityAIFull *entity = WpcPrimaryWeapons(object, context);
  const RString text = WpcName(name);
  if (!entity) return WpcNothing();
  if (text.GetLength() > 0) change(*entity, *context._weapons, text.Data());
  WpcRefreshDisplays(entity);
  return WpcNothing();
}

// An EntityAI's move operation with the name and no action context.
template <class Play> GameValue WpcPlay(const GameValue &object, const GameValue &name, Play &&play) {
  if (EntityAI *entity = DynCastEntityAI(GetValueObject(object))) play(*entity, RStringB(WpcName(name)));
  return WpcNothing();
}

// The type of the name in its bank; null for a name without a class.
template <class Bank> auto WpcConfigType(Bank &bank, const RString &name) -> decltype(bank.New("")) {
  return bank.NewConfigured(name.Data());
}

// [name, count] for the supply store of an entity that is not destroyed;
// null when anything is amiss. Nothing is reported.
Supply *WpcCargo(const GameValue &object, const GameValue &cargo, RString &name, int32_t &count) {
  EntityAI *entity = DynCastEntityAI(GetValueObject(object));
  if (!entity || entity->IsDamageDestroyed() || !entity->GetSupply() || cargo.GetType() != GameArray) return nullptr;
  const GameArrayType &array = cargo.GetArray();
  if (array.Size() != 2 || array[0].GetType() != GameString || array[1].GetType() != GameScalar) return nullptr;
  if (!RoundScriptIndex(array[1].GetScalar(), count)) return nullptr;
  name = array[0].GetString();
  return entity->GetSupply();
}

// The cargo command: the type of the array's name from the bank, added
// count times to the supply store in its forced mode.
template <class Bank, class Add>
GameValue WpcAddCargo(const GameValue &object, const GameValue &cargo, Bank &bank, Add &&add) {
  RString name;
  int32_t count = 0;
  if (Supply *supply = WpcCargo(object, cargo, name, count))
    if (auto type = WpcConfigType(bank, name)) add(*supply, type.GetRef(), count);
  return WpcNothing();
}

// The slots one magazine of the type takes: main (bits 8-11) and handgun
// (bits 4-7) ones.
int WpcMainSlots(const MagazineType *type) { return type ? (type->GetMagazineType() & WeaponKindMagazines) >> 8 : 0; }
int WpcHandGunSlots(const MagazineType *type) {
  return type ? (type->GetMagazineType() & WeaponKindHandGunMagazines) >> 4 : 0;
}

// The first magazine type of the first muzzle of the weapon at the index.
MagazineType *WpcWeaponMagazine(const WeaponsState &weapons, int index) {
  if (index < 0 || index >= weapons.GetWeapons().Size() || !weapons.GetWeapons()[index]) return nullptr;
  const RefArray<MuzzleType> &muzzles = weapons.GetWeapons()[index]->GetMuzzles();
  if (muzzles.Size() == 0 || !muzzles[0] || muzzles[0]->_magazines.Size() == 0) return nullptr;
  return muzzles[0]->_magazines[0].GetRef();
}

// Hands magazines of the type from the pool to the person: each step
// takes the pool's first magazine of exactly that type (none ends the
// walk) and counts its main slots off the free ones. A magazine the
// person refuses is kept aside for the pool.
struct WpcPoolIssue {
  Person &person;
  FixedItemsPool &pool;
  RefArray<Magazine> refused;
  int freeMain = 0;

  void Take(const MagazineType *type, int wanted) {
    for (int i = 0; i < wanted; ++i) {
      Ref<Magazine> magazine = pool.RemoveMagazine(type);
      if (!magazine) return;
      if (person.AddMagazineChecked(magazine, false) < 0) refused.Add(magazine);
      freeMain -= WpcMainSlots(type);
    }
  }
  // Wanted as the slots over what one magazine takes; a type that takes
  // none of them gives no magazines.
  void TakeForSlots(const MagazineType *type, int slots, int perMagazine) {
    if (type && perMagazine > 0) Take(type, slots / perMagazine);
  }
};

} // namespace

// ---- weapons and magazines ----

GameValue ObjAddWeapon(GameState *, const GameValue &object, const GameValue &weapon) {
  return WpcChangeWeapons(object, weapon, [](EntityAIFull &entity, WeaponsState &weapons, const char *name) {
    weapons.AddWeaponByName(&entity, name, true, true);
    entity.AutoReloadAll(false);
  });
}

GameValue ObjRemoveWeapon(GameState *, const GameValue &object, const GameValue &weapon) {
  return WpcChangeWeapons(object, weapon, [](EntityAIFull &entity, WeaponsState &weapons, const char *name) {
    weapons.RemoveWeaponByName(&entity, name, true);
  });
}

GameValue ObjAddMagazine(GameState *, const GameValue &object, const GameValue &magazine) {
  return WpcChangeWeapons(object, magazine, [](EntityAIFull &entity, WeaponsState &weapons, const char *name) {
    weapons.AddMagazineByName(&entity, name);
    entity.AutoReloadAll(false);
  });
}

GameValue ObjRemoveMagazine(GameState *, const GameValue &object, const GameValue &magazine) {
  return WpcChangeWeapons(object, magazine,
                          [](EntityAIFull &, WeaponsState &weapons, const char *name) { weapons.RemoveMagazineByName(name); });
}

GameValue ObjRemoveMagazines(GameState *, const GameValue &object, const GameValue &magazine) {
  return WpcChangeWeapons(object, magazine, [](EntityAIFull &, WeaponsState &weapons, const char *name) {
    weapons.RemoveMagazinesByName(name);
  });
}

// ---- moves and gestures ----

GameValue ObjPlayMove(GameState *, const GameValue &object, const GameValue &move) {
  return WpcPlay(object, move, [](EntityAI &entity, const RStringB &name) { entity.QueueMoveByName(name, nullptr); });
}

GameValue ObjPlayMoveNow(GameState *, const GameValue &object, const GameValue &move) {
  return WpcPlay(object, move,
                 [](EntityAI &entity, const RStringB &name) { entity.SetExternalMoveByName(name, nullptr); });
}

GameValue ObjSwitchMove(GameState *, const GameValue &object, const GameValue &move) {
  return WpcPlay(object, move, [](EntityAI &entity, const RStringB &name) { entity.SwitchMoveByName(name, nullptr); });
}

GameValue ObjPlayGesture(GameState *, const GameValue &object, const GameValue &gesture) {
  return WpcPlay(object, gesture, [](EntityAI &entity, const RStringB &name) {
    if (Person *person = CastToPerson(&entity)) person->PlayGesture(name);
  });
}

GameValue ObjSwitchGesture(GameState *, const GameValue &object, const GameValue &gesture) {
  return WpcPlay(object, gesture,
                 [](EntityAI &entity, const RStringB &name) { entity.SwitchGestureByName(name, nullptr); });
}

// ---- looks ----

GameValue ObjSetMimic(GameState *, const GameValue &object, const GameValue &mimic) {
  if (Man *man = dynamic_cast<Man *>(GetValueObject(object))) man->SetForceMimic(WpcName(mimic));
  return WpcNothing();
}

GameValue ObjSetTexture(GameState *state, const GameValue &object, const GameValue &texture) {
  const GameArrayType &array = texture.GetArray();
  if (!CheckArraySize(state, array, 2)) return WpcNothing();
  if (!CheckType(state, array[0], GameScalar) || !CheckType(state, array[1], GameString)) return WpcNothing();
  EntityAI *entity = DynCastEntityAI(GetValueObject(object));
  int32_t index = -1;
  if (!entity || !RoundScriptIndex(array[0].GetScalar(), index)) return WpcNothing();
  if (index < 0 || index >= entity->GetObjectTextures().Size()) return WpcNothing();
  const RString picture = FindPicture(array[1].GetString());
  if (picture.IsEmpty()) return WpcNothing();
  Ref<Texture> loaded = GlobLoadTexture(picture.Data());
  entity->SetObjectTexture(index, loaded);
  return WpcNothing();
}

// ---- cargo and the weapon pool ----

GameValue ObjAddWeaponCargo(GameState *, const GameValue &object, const GameValue &cargo) {
  return WpcAddCargo(object, cargo, WeaponTypes(),
                     [](Supply &supply, WeaponType *weapon, int32_t count) { supply.AddWeaponCargo(weapon, count, true); });
}

GameValue ObjAddMagazineCargo(GameState *, const GameValue &object, const GameValue &cargo) {
  return WpcAddCargo(object, cargo, MagazineTypes(), [](Supply &supply, MagazineType *type, int32_t count) {
    supply.AddMagazineCargo(type, count, true);
  });
}

GameValue ObjWeaponsFromPool(GameState *, const GameValue &object) {
  Person *person = CastToPerson(GetValueObject(object));
  if (!person || !WeaponPool::CampaignPoolEnabled()) return WpcNothing();
  FixedItemsPool pool;
  WeaponPool::Load(pool);
  WeaponsState &weapons = person->GetWeaponsState();
  for (const Ref<Magazine> &magazine : weapons.GetMagazines()) pool.GetMagazines().Add(magazine);
  weapons.RemoveAllMagazines(person);

  const int slots = person->GetAIType() ? person->GetAIType()->GetWeaponSlots() : 0;
  WpcPoolIssue issue{*person, pool, {}, (slots & WeaponKindMagazines) >> 8};
  const MagazineType *primary = WpcWeaponMagazine(weapons, person->FindWeaponBySlotMask(WeaponKindPrimary, 0));
  const MagazineType *secondary = WpcWeaponMagazine(weapons, person->FindWeaponBySlotMask(WeaponKindSecondary, 0));
  const MagazineType *handGun = WpcWeaponMagazine(weapons, person->FindWeaponBySlotMask(WeaponKindHandGun, 0));
  issue.TakeForSlots(primary, std::min(issue.freeMain, 4), WpcMainSlots(primary));
  issue.TakeForSlots(secondary, issue.freeMain, WpcMainSlots(secondary));
  if (issue.freeMain > 0) {
    const Ref<MagazineType> grenade = MagazineTypes().New("HandGrenade");
    issue.TakeForSlots(grenade, issue.freeMain, WpcMainSlots(grenade));
  }
  issue.TakeForSlots(handGun, (slots & WeaponKindHandGunMagazines) >> 4, WpcHandGunSlots(handGun));
  person->AutoReloadAll(false);

  // What the person refused stays the campaign's.
  for (const Ref<Magazine> &magazine : issue.refused) pool.GetMagazines().Add(magazine);
  WeaponPool::Fill(pool);
  return WpcNothing();
}

/*
 * Answers and carries out script commands on an object's condition, supplies, weapons, abilities,
 * score and crew. Each command resolves its script operand through the small helpers at the top,
 * which yield null when a link is missing; queries then return a neutral value and setters return
 * nothing. The helpers also decide whether a destroyed entity still counts, so the choice between
 * UscEntity and UscAliveEntity, or UscBrain and UscLivingBrain, is part of a command's behaviour.
 * Weapon queries go through the primary turret's weapons, while the fire commands visit the
 * turrets through ForEachTurret. Score changes and score reads build their row identity with the
 * same helper.
 */
#include "lib/Commands/unitStateCommands.hpp"

#include <climits>
#include <cmath>
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The weapon slot flags: primary and secondary weapons, and the items.
constexpr int UscPrimaryFlag = 0x1;
constexpr int UscSecondaryFlag = 0x4;
// Covers four neighbouring bits, 0x20000 to 0x100000. A weapon counts as an item when at least one
// of them is set.
constexpr int UscItemFlags = 0x1E0000;

// The empty value that the setters return on success and on refusal alike, so a script cannot see
// from it whether anything changed.
GameValue UscNothing() { return GameValue(); }

// The kind test guards the static_cast, which makes no check of its own; a null or other object
// gives null.
Transport *UscTransport(Object *object) {
  return object && object->IsKindOf(TransportClassToken) ? static_cast<Transport *>(object) : nullptr;
}

EntityAI *UscEntity(const GameValue &value) { return DynCastEntityAI(GetValueObject(value)); }

// The entity when it is alive; null otherwise.
EntityAI *UscAliveEntity(const GameValue &value) {
  EntityAI *entity = UscEntity(value);
  return entity && !entity->IsDestroyedAI() ? entity : nullptr;
}

// Accepts a destroyed entity as well, so captivity, ability and score can still be read after
// death. Commands that must not touch the dead use UscLivingBrain.
AIBrain *UscBrain(const GameValue &value) {
  const EntityAI *entity = UscEntity(value);
  return entity ? entity->GetCommanderBrain() : nullptr;
}

// The brain of a unit that is not dead.
AIBrain *UscLivingBrain(const GameValue &value) {
  const EntityAI *entity = UscAliveEntity(value);
  return entity ? entity->GetCommanderBrain() : nullptr;
}

// A script number that may go into the engine's state: a finite one.
bool UscFinite(const GameValue &value, float &number) {
  // The number is written even when the result is false, so callers may use it only after a true
  // result.
  number = value.GetScalar();
  return std::isfinite(number);
}

// The weapons of the object's primary holder; null without one.
WeaponsState *UscPrimaryWeapons(const GameValue &value, TurretContext &context) {
  const EntityAIFull *entity = CastToEntityAIFull(GetValueObject(value));
  if (!entity || !entity->GetPrimaryTurret(context)) return nullptr;
  // The context belongs to the caller and is filled by GetPrimaryTurret. The weapons pointer can
  // be null even when a turret was found, so callers test the result.
  return context._weapons;
}

// For callers that need the weapons but not the turret. The local context is gone on return, and
// only the pointer copied out of it is passed on.
const WeaponsState *UscPrimaryWeapons(const GameValue &value) {
  TurretContext context;
  return UscPrimaryWeapons(value, context);
}

// The muzzle's name: the name of its class.
bool UscMuzzleNamed(const MagazineSlot &slot, const RString &name) {
  const MuzzleType *muzzle = slot._muzzle.GetRef();
  // The comparison ignores case, and a name without data is compared as an empty string because
  // stricmp must not be given null.
  return muzzle && muzzle->_parClass && stricmp(muzzle->_parClass->GetName().Data(), name.Data() ? name.Data() : "") == 0;
}

// The first slot of the muzzle; -1 for none.
int UscFindMuzzleSlot(const WeaponsState &weapons, const RString &name) {
  // If several slots carry the same muzzle name, the lowest index wins, so ObjSelectWeapon and
  // ObjAmmo agree on the slot they mean.
  for (int i = 0; i < weapons.CountSlots(); ++i)
    if (UscMuzzleNamed(weapons.GetSlot(i), name)) return i;
  return -1;
}

const MagazineSlot *UscSelectedSlot(const GameValue &value) {
  const WeaponsState *weapons = UscPrimaryWeapons(value);
  if (!weapons) return nullptr;
  // The current weapon index is not used directly: CheckWeaponIndex may answer with a negative
  // value, which means that no slot is selected and GetSlot must not be called.
  const int slot = weapons->CheckWeaponIndex(weapons->GetCurrentWeapon());
  return slot >= 0 ? &weapons->GetSlot(slot) : nullptr;
}

// The names of the weapons whose flags pass the test, in list order.
template <class Test> GameValue UscWeaponNames(const GameValue &value, Test &&test) {
  GameArrayType names;
  if (const WeaponsState *weapons = UscPrimaryWeapons(value)) {
    const RefArray<WeaponType> &list = weapons->GetWeapons();
    // Null entries are skipped, and a weapon carried twice is named twice.
    for (int i = 0; i < list.Size(); ++i)
      if (list[i] && test(list[i]->GetWeaponType())) names.Add(GameValue(list[i]->GetName()));
  }
  return GameValue(names);
}

// The name of the first weapon whose flags pass the test; empty for none.
template <class Test> GameValue UscFirstWeaponName(const GameValue &value, Test &&test) {
  if (const WeaponsState *weapons = UscPrimaryWeapons(value)) {
    const RefArray<WeaponType> &list = weapons->GetWeapons();
    for (int i = 0; i < list.Size(); ++i)
      if (list[i] && test(list[i]->GetWeaponType())) return GameValue(list[i]->GetName());
  }
  return GameValue(RString(""));
}

// The supply's store := the fraction of the type's capacity.
GameValue UscSetCargo(const GameValue &object, const GameValue &amount, float (EntityAIType::*capacity)() const,
                      void (Supply::*set)(float)) {
  EntityAI *entity = UscAliveEntity(object);
  float fraction = 0.0f;
  // The type supplies the capacity and the supply takes the result, so both must exist. With a
  // capacity of 3000, a fraction of 0.5 stores 1500. The member pointers let fuel, repair and ammo
  // share this one path.
  if (!entity || !entity->GetSupply() || !entity->GetAIType() || !UscFinite(amount, fraction)) return UscNothing();
  (entity->GetSupply()->*set)(fraction * (entity->GetAIType()->*capacity)());
  return UscNothing();
}

// Whether the machine keeps the statistics of AI units: the server, or a
// game without a session.
bool UscKeepsAIStats() {
  const NetworkManager &network = NetworkManager::GetInstance();
  return network.GetMode() == 0 || network.HasServer();
}

// Who the unit's statistics row is for.
AIStatsPersonInfo UscStatsPerson(const AIBrain &brain, const Person &person) {
  AIStatsPersonInfo info;
  info.name = person.GetPersonName();
  info.dpnid = person.GetRemotePlayer();
  info.player = brain.IsAnyPlayer();
  return info;
}

// Adds to the unit's row through the statistics' member.
GameValue UscAddStats(const GameValue &object, const GameValue &amount,
                      void (AIStats::*add)(const AIStatsPersonInfo &, int, int, int, int)) {
  AIBrain *brain = UscBrain(object);
  const Person *person = brain ? CastToPerson(brain->GetPerson()) : nullptr;
  int32_t value = 0;
  // An amount that RoundScriptIndex cannot turn into an integer is dropped here, before any row is
  // touched.
  if (!person || !RoundScriptIndex(amount.GetScalar(), value)) return UscNothing();
  const AIStatsPersonInfo info = UscStatsPerson(*brain, *person);
  // A player's row is changed on whichever machine runs the command. An AI unit's row is changed
  // only where UscKeepsAIStats holds, so a client in a session leaves it alone.
  if (!info.player && !UscKeepsAIStats()) return UscNothing();
  const AIGroup *group = brain->GetGroup();
  const AICenter *center = group ? group->GetCenter() : nullptr;
  // A unit without a group, or with a group without a center, is still recorded, under the unknown
  // side.
  const int side = center ? center->GetSide() : int(TSideUnknown);
  (GStats.*add)(info, side, AIKillInfantry, brain->GetPlayerRoleIndex(), value);
  return UscNothing();
}

// Takes a plain function pointer, which the lambdas of the two callers convert to because they
// capture nothing. Objects that are not persons are left untouched.
GameValue UscRemoveFromPerson(const GameValue &object, void (*remove)(Person &)) {
  Person *person = CastToPerson(GetValueObject(object));
  if (!person) return UscNothing();
  remove(*person);
  // The displays read the weapons just emptied: refreshed once the removal
  // has finished.
  const AIBrain *controlling = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  // Only the person whose brain the camera is on has weapons on display, so removals from anyone
  // else skip the refresh.
  if (controlling && controlling->GetPerson() == person) UpdateWeaponsInDisplays();
  return UscNothing();
}

// Null equals nothing, not even another null. Comparing two null objects therefore gives false
// here and true through ObjCmpNE, so scripts cannot detect a null object by comparing it with one.
bool UscSameObject(const GameValue &a, const GameValue &b) {
  const Object *left = GetValueObject(a);
  return left && left == GetValueObject(b);
}

// Follows the same null rule as UscSameObject, applied to the group each operand resolves to.
bool UscSameGroup(const GameValue &a, const GameValue &b) {
  const AIGroup *left = GetValueGroup(a);
  return left && left == GetValueGroup(b);
}

} // namespace

// ---- state ----

GameValue ObjAlive(GameState *, const GameValue &object) {
  const Object *target = GetValueObject(object);
  if (!target) return GameValue(false);
  // An EntityAI has its own test of destruction, which takes precedence; IsDestroyed decides only
  // for objects that are not one. The cast drops const merely because DynCastEntityAI takes a
  // mutable pointer.
  const EntityAI *entity = DynCastEntityAI(const_cast<Object *>(target));
  return GameValue(!(entity ? entity->IsDestroyedAI() : target->IsDestroyed()));
}

GameValue ObjIsLocal(GameState *, const GameValue &object) {
  const Object *target = GetValueObject(object);
  return GameValue(target && target->IsLocal());
}

GameValue ObjMorale(GameState *, const GameValue &object) {
  const AIBrain *brain = UscBrain(object);
  return GameValue(brain ? brain->GetMorale() : 0.0f);
}

GameValue ObjCanMove(GameState *, const GameValue &object) {
  const EntityAI *entity = UscAliveEntity(object);
  return GameValue(entity && entity->CanMove());
}

GameValue ObjCanFire(GameState *, const GameValue &object) {
  const EntityAIFull *entity = CastToEntityAIFull(UscAliveEntity(object));
  TurretContext context;
  // The order matters: GetPrimaryTurret fills the context that CanFire then reads.
  return GameValue(entity && entity->GetPrimaryTurret(context) && entity->CanFire(context));
}

GameValue ObjFlee(GameState *, const GameValue &object) {
  const EntityAI *entity = UscAliveEntity(object);
  if (!entity) return GameValue(false);
  AIBrain *brain = entity->GetCommanderBrain();
  // Driver and gunner are asked only when the brain before them is missing. A commander without a
  // group therefore gives false, even if the driver's group is fleeing.
  if (!brain) brain = entity->DriverBrain();
  if (!brain) brain = entity->GunnerBrain();
  const AIGroup *group = brain ? brain->GetGroup() : nullptr;
  return GameValue(group && group->IsFleeing());
}

GameValue ObjCanUnloadInCombat(GameState *, const GameValue &object) {
  const Transport *vehicle = UscTransport(GetValueObject(object));
  return GameValue(vehicle && vehicle->Type() && vehicle->Type()->UnloadInCombat());
}

// ---- fuel and cargo ----

GameValue ObjSetFuel(GameState *, const GameValue &object, const GameValue &fuel) {
  EntityAI *entity = UscAliveEntity(object);
  float fraction = 0.0f;
  if (!entity || !entity->GetAIType() || !UscFinite(fuel, fraction)) return UscNothing();
  const float wanted = fraction * entity->GetAIType()->GetFuelCapacity();
  // A negative consumption refuels; the tank clamps to its capacity.
  entity->Refuel(wanted - entity->GetFuel());
  return UscNothing();
}

GameValue ObjFuel(GameState *, const GameValue &object) {
  const EntityAI *entity = UscEntity(object);
  if (!entity) return GameValue(0.0f);
  const float capacity = entity->GetAIType() ? entity->GetAIType()->GetFuelCapacity() : 0.0f;
  // An entity with no tank, or without a type, reports 1 and so never looks out of fuel; the test
  // also avoids a division by zero. A destroyed entity is still answered, although ObjSetFuel
  // refuses it.
  return GameValue(capacity > 0.0f ? entity->GetFuel() / capacity : 1.0f);
}

GameValue ObjSetFuelCargo(GameState *, const GameValue &object, const GameValue &amount) {
  return UscSetCargo(object, amount, &EntityAIType::GetTransportFuel, &Supply::SetFuelCargo);
}

GameValue ObjSetRepairCargo(GameState *, const GameValue &object, const GameValue &amount) {
  return UscSetCargo(object, amount, &EntityAIType::GetTransportRepair, &Supply::SetRepairCargo);
}

GameValue ObjSetAmmoCargo(GameState *, const GameValue &object, const GameValue &amount) {
  return UscSetCargo(object, amount, &EntityAIType::GetTransportAmmo, &Supply::SetAmmoCargo);
}

GameValue ObjClearWeaponCargo(GameState *, const GameValue &object) {
  EntityAI *entity = UscAliveEntity(object);
  // Only a living entity with a supply is emptied; for anything else the command does nothing.
  if (entity && entity->GetSupply()) entity->GetSupply()->EmptyWeaponCargo();
  return UscNothing();
}

GameValue ObjClearMagazineCargo(GameState *, const GameValue &object) {
  EntityAI *entity = UscAliveEntity(object);
  if (entity && entity->GetSupply()) entity->GetSupply()->EmptyMagazineCargo();
  return UscNothing();
}

GameValue ObjEmptyPosns(GameState *state, const GameValue &object, const GameValue &kind) {
  // The type is checked before GetString is called. The error is raised only when there is an
  // evaluator state, but the answer is 0 either way.
  if (kind.GetType() != GameString) {
    if (state) state->TypeError(GameString, kind.GetType());
    return GameValue(0.0f);
  }
  const Transport *vehicle = UscTransport(UscAliveEntity(object));
  const TransportType *type = vehicle ? vehicle->Type() : nullptr;
  if (!type) return GameValue(0.0f);
  const RString text = kind.GetString();
  const char *name = text.Data() ? text.Data() : "";
  TurretContext context;
  int free = 0;
  if (stricmp(name, "driver") == 0) {
    // Driver, gunner and commander give 0 or 1: an occupied seat gives 0, and an empty one gives 1
    // only if the type has that seat at all. Cargo can give more, and an unknown word keeps the
    // initial 0.
    free = vehicle->GetDriver() ? 0 : (type->HasDriver() ? 1 : 0);
  } else if (stricmp(name, "gunner") == 0) {
    // The && binds tighter than the ?:, so a turret that is missing and a turret without a gunner
    // both lead to the question of whether the type has the seat.
    free = vehicle->FindPrimaryGunnerTurret(context) && context._gunner ? 0 : (type->HasGunner() ? 1 : 0);
  } else if (stricmp(name, "commander") == 0) {
    free = vehicle->GetPrimaryObserverTurret(context) && context._gunner ? 0 : (type->HasObserver() ? 1 : 0);
  } else if (stricmp(name, "cargo") == 0) {
    free = vehicle->FreeCargoPositions();
  }
  return GameValue(float(free));
}

// ---- weapons of the primary holder ----

GameValue ObjSelectWeapon(GameState *, const GameValue &object, const GameValue &muzzle) {
  EntityAIFull *entity = CastToEntityAIFull(UscAliveEntity(object));
  TurretContext context;
  if (!entity || !entity->GetPrimaryTurret(context) || !context._weapons) return UscNothing();
  // The script names a muzzle, not a weapon, so a weapon with several muzzles can be switched to a
  // particular one. An unknown name leaves the selection as it was.
  const int slot = UscFindMuzzleSlot(*context._weapons, muzzle.GetString());
  if (slot < 0) return UscNothing();
  context._weapons->SelectWeapon(entity, slot, false);
  // Called after SelectWeapon, so the entity reacts to the new selection and not to the old one.
  entity->OnWeaponSelected();
  return UscNothing();
}

GameValue VehGetCurrentWeapon(GameState *, const GameValue &object) {
  const MagazineSlot *slot = UscSelectedSlot(object);
  return GameValue(slot && slot->_weapon ? slot->_weapon->GetName() : RString(""));
}

GameValue VehGetCurrentMagazine(GameState *, const GameValue &object) {
  const MagazineSlot *slot = UscSelectedSlot(object);
  // A slot can be selected while it holds no magazine; the name is then empty, although
  // VehGetCurrentWeapon may still name the weapon.
  const MagazineType *type = slot && slot->_magazine ? slot->_magazine->GetType() : nullptr;
  return GameValue(type ? type->GetName() : RString(""));
}

GameValue ObjGetPrimaryWeapon(GameState *, const GameValue &object) {
  return UscFirstWeaponName(object, [](int flags) { return (flags & UscPrimaryFlag) != 0; });
}

GameValue ObjGetSecondaryWeapon(GameState *, const GameValue &object) {
  // A weapon that carries both flags counts as primary. Flags of 0x5 are found by
  // ObjGetPrimaryWeapon and passed over here, while 0x4 alone is accepted.
  return UscFirstWeaponName(object,
                            [](int flags) { return (flags & UscSecondaryFlag) != 0 && (flags & UscPrimaryFlag) == 0; });
}

GameValue ObjGetAllWeapons(GameState *, const GameValue &object) {
  // Weapons with no flags at all are left out. Items have flags too, so they appear in this list
  // as well as in that of ObjGetAllItems.
  return UscWeaponNames(object, [](int flags) { return flags != 0; });
}

GameValue ObjGetAllItems(GameState *, const GameValue &object) {
  return UscWeaponNames(object, [](int flags) { return (flags & UscItemFlags) != 0; });
}

GameValue ObjGetAllMagazines(GameState *, const GameValue &object) {
  GameArrayType names;
  if (const WeaponsState *weapons = UscPrimaryWeapons(object)) {
    const RefArray<Magazine> &list = weapons->GetMagazines();
    // Empty magazines are skipped, and equal ones are not merged: three loaded magazines of one
    // type give its name three times.
    for (int i = 0; i < list.Size(); ++i)
      if (list[i] && list[i]->GetType() && list[i]->GetAmmo() > 0) names.Add(GameValue(list[i]->GetType()->GetName()));
  }
  return GameValue(names);
}

GameValue ObjSomeAmmo(GameState *, const GameValue &object) {
  if (const WeaponsState *weapons = UscPrimaryWeapons(object)) {
    const RefArray<Magazine> &list = weapons->GetMagazines();
    // Looks at all magazines the holder carries, not just the loaded ones, and stops at the first
    // that has a round left.
    for (int i = 0; i < list.Size(); ++i)
      if (list[i] && list[i]->GetAmmo() > 0) return GameValue(true);
  }
  return GameValue(false);
}

GameValue ObjAmmo(GameState *, const GameValue &object, const GameValue &muzzle) {
  const WeaponsState *weapons = UscPrimaryWeapons(object);
  const int slot = weapons ? UscFindMuzzleSlot(*weapons, muzzle.GetString()) : -1;
  // Counts only the magazine sitting in the muzzle's slot; spare magazines do not add to it. An
  // unknown muzzle and an empty slot both give 0.
  const Magazine *magazine = slot >= 0 ? weapons->GetSlot(slot)._magazine.GetRef() : nullptr;
  return GameValue(magazine ? float(magazine->GetAmmo()) : 0.0f);
}

GameValue ObjHasWeapon(GameState *, const GameValue &object, const GameValue &weapon) {
  const RString name = weapon.GetString();
  if (const WeaponsState *weapons = UscPrimaryWeapons(object)) {
    const RefArray<WeaponType> &list = weapons->GetWeapons();
    // Compares weapon names, ignoring case, whereas ObjAmmo and ObjSelectWeapon expect a muzzle
    // name.
    for (int i = 0; i < list.Size(); ++i)
      if (list[i] && stricmp(list[i]->GetName().Data(), name.Data() ? name.Data() : "") == 0) return GameValue(true);
  }
  return GameValue(false);
}

GameValue ObjRemoveAllWeapons(GameState *, const GameValue &object) {
  return UscRemoveFromPerson(object, [](Person &person) { person.RemoveAllWeapons(); });
}

GameValue ObjRemoveAllItems(GameState *, const GameValue &object) {
  return UscRemoveFromPerson(object, [](Person &person) { person.RemoveAllItems(); });
}

GameValue ObjFire(GameState *, const GameValue &object, const GameValue &muzzle) {
  EntityAIFull *entity = CastToEntityAIFull(GetValueObject(object));
  if (!entity) return UscNothing();
  // The second and third arguments are left empty; ObjFireEx is the form that lets a script fill
  // them.
  FireTurretWeapon fire(muzzle.GetString(), RString(), RString());
  entity->ForEachTurret(fire);
  return UscNothing();
}

GameValue ObjFireEx(GameState *state, const GameValue &object, const GameValue &what) {
  EntityAIFull *entity = CastToEntityAIFull(GetValueObject(object));
  if (!entity || what.GetType() != GameArray) return UscNothing();
  const GameArrayType &array = what.GetArray();
  const int count = array.Size();
  // One to three elements are accepted, and the size must be settled first because array[0] is
  // read without a further test. An empty array or a fourth element is reported and nothing is
  // fired.
  if (count < 1 || count > 3) {
    CheckArraySize(state, array, 3);
    return UscNothing();
  }
  // Checked from the last element to the first.
  for (int i = count - 1; i >= 0; --i) {
    if (array[i].GetType() == GameString) continue;
    if (state) state->TypeError(GameString, array[i].GetType());
    return UscNothing();
  }
  FireTurretWeapon fire(array[0].GetString(), count > 1 ? array[1].GetString() : RString(),
                        count > 2 ? array[2].GetString() : RString());
  entity->ForEachTurret(fire);
  return UscNothing();
}

// ---- the unit ----

GameValue ObjExperience(GameState *, const GameValue &object) {
  const AIBrain *brain = UscLivingBrain(object);
  // GetUnit is not callable on a const brain, hence the cast; nothing is changed through it. Dead
  // units report 0.
  const AIUnit *unit = brain ? const_cast<AIBrain *>(brain)->GetUnit() : nullptr;
  return GameValue(unit ? unit->GetExperience() : 0.0f);
}

GameValue ObjAddExperience(GameState *, const GameValue &object, const GameValue &amount) {
  AIBrain *brain = UscLivingBrain(object);
  AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  float value = 0.0f;
  // The amount is added to what the unit has, and a negative one lowers it. The finite test
  // matters because a single NaN in the sum would stay there through later additions.
  if (unit && UscFinite(amount, value)) unit->SetExperience(unit->GetExperience() + value);
  return UscNothing();
}

GameValue ObjGetAbility(GameState *, const GameValue &object) {
  const AIBrain *brain = UscBrain(object);
  if (!brain) return GameValue(0.0f);
  // This override hides the stored value: after ObjSetAbility with 0.3, a player still reads 1,
  // and so does any unit while the option is on.
  if (brain->IsAnyPlayer() || Glob().config.IsEnabled(DTUltraAI)) return GameValue(1.0f);
  return GameValue(brain->GetAbility());
}

GameValue ObjSetAbility(GameState *, const GameValue &object, const GameValue &ability) {
  AIBrain *brain = UscBrain(object);
  const float value = ability.GetScalar();
  // A NaN clamps to nothing: the ability stays.
  if (brain && !std::isnan(value)) brain->SetAbility(value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value);
  return UscNothing();
}

GameValue ObjSetCaptive(GameState *, const GameValue &object, const GameValue &captive) {
  AIBrain *brain = UscLivingBrain(object);
  if (!brain) return UscNothing();
  // A Boolean sets the plain captive state and returns early. Other operands are read as a number
  // and stored through SetCaptiveNum.
  if (captive.GetType() == GameBool) {
    brain->SetCaptive(captive.GetBool());
    return UscNothing();
  }
  // Truncated to an integer; a number that names none changes nothing.
  const float number = captive.GetScalar();
  // The upper bound is written as -float(INT32_MIN), exactly 2147483648, because INT32_MAX has no
  // exact float and would round up to that same value. Casting anything outside the range is
  // undefined in C++. Inside it, 2.9 becomes 2 and -2.9 becomes -2.
  if (!std::isfinite(number) || number < float(INT32_MIN) || number >= -float(INT32_MIN)) return UscNothing();
  brain->SetCaptiveNum(int32_t(number));
  return UscNothing();
}

GameValue ObjCaptive(GameState *, const GameValue &object) {
  const AIBrain *brain = UscBrain(object);
  return GameValue(brain && brain->IsCaptive());
}

GameValue ObjCaptiveInt(GameState *, const GameValue &object) {
  const AIBrain *brain = UscBrain(object);
  return GameValue(brain ? float(brain->GetCaptiveNum()) : 0.0f);
}

GameValue ObjAddScore(GameState *, const GameValue &object, const GameValue &score) {
  // The member pointer chooses which statistic grows; the rounding, the player rule and the side
  // lookup are shared with ObjAddLiveStats.
  return UscAddStats(object, score, &AIStats::AddScore);
}

GameValue ObjAddLiveStats(GameState *, const GameValue &object, const GameValue &amount) {
  return UscAddStats(object, amount, &AIStats::AddLiveStats);
}

GameValue ObjGetScore(GameState *, const GameValue &object) {
  const AIBrain *brain = UscBrain(object);
  const Person *person = brain ? CastToPerson(brain->GetPerson()) : nullptr;
  if (!person) return GameValue(0.0f);
  // A unit that has no row yet reads as 0, and looking it up here does not go through the adding
  // path.
  const AIStatsMPRow *row = GStats.FindMPRow(UscStatsPerson(*brain, *person), brain->GetPlayerRoleIndex());
  return GameValue(row ? float(row->_killsTotal) : 0.0f);
}

// ---- crew and comparisons ----

GameValue ObjListIn(GameState *, const GameValue &object) {
  GameArrayType crew;
  Object *target = GetValueObject(object);
  ListCrewFunc list(crew);
  // A transport reports its own crew, a person goes through its own ForEachCrew, and any other
  // object leaves the array empty. The visitor fills crew, so the array must outlive both calls.
  if (const Transport *vehicle = UscTransport(target)) vehicle->ForEachCrew(list);
  else if (const Person *person = CastToPerson(target)) person->ForEachCrew(list);
  return GameValue(crew);
}

GameValue ObjIn(GameState *, const GameValue &unit, const GameValue &vehicle) {
  const AIBrain *brain = UscBrain(unit);
  const Object *target = GetValueObject(vehicle);
  // The target is tested for null so that a brain without a vehicle does not count as being in a
  // null object.
  return GameValue(brain && target && brain->GetVehicle() == target);
}

GameValue ObjCmpE(GameState *, const GameValue &a, const GameValue &b) { return GameValue(UscSameObject(a, b)); }
// The exact opposite of ObjCmpE, so it is also true when one or both operands are null.
GameValue ObjCmpNE(GameState *, const GameValue &a, const GameValue &b) { return GameValue(!UscSameObject(a, b)); }
GameValue GrpCmpE(GameState *, const GameValue &a, const GameValue &b) { return GameValue(UscSameGroup(a, b)); }
GameValue GrpCmpNE(GameState *, const GameValue &a, const GameValue &b) { return GameValue(!UscSameGroup(a, b)); }

/*
 * Carries out script commands on a soldier's name, rank, ability and player id, on a vehicle's
 * name, armour, ammunition, init statement and respawn, and on mines and public variables. Rank,
 * ability and player id are reached through the commander brain of the operand, so a vehicle
 * stands for its commander. Small helpers turn script values into entities, brains and config
 * entries and give null or an empty entry when something is missing, which the callbacks turn into
 * nil, objNull, 0 or an empty text. Numbers that are not finite are dropped before they reach an
 * engine object.
 */
#include "lib/Commands/identityRankCommands.hpp"

#include <algorithm>
#include <cmath>

#include "El/Enum/enumNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/vehicleCreation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponsFunctors.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"

namespace {

// The report lines of `name`. The names they carry come from players over
// the network: each goes in as an argument, never as part of a format.
constexpr const char *IrcEmptyNameLine = "WARNING: Function 'name' - %s has empty name";
constexpr const char *IrcDeadLine = "WARNING: Function 'name' - %s is dead";
constexpr const char *IrcNoUnitLine = "WARNING: Function 'name' - %s has no unit";
constexpr const char *IrcNetworkIdLine = " - network id %d:%d";
constexpr const char *IrcPersonLine = " - person %s";
constexpr const char *IrcPersonDeadLine = " - dead";
// This text and the next are not report lines: ObjName hands them to the script in place of a
// name.
constexpr const char *IrcNoVehicleText = "Error: No vehicle";
constexpr const char *IrcNoUnitText = "Error: No unit";

// The player id of a person the AI drives.
constexpr int32_t IrcAIPlayer = 1;
// No player id.
constexpr int32_t IrcNoPlayer = -1;
// setVehicleArmor takes at least this much armour: the damage stays below 1.
constexpr float IrcLeastArmor = 0.03f;

GameValue IrcNothing() { return GameValue(); }
GameValue IrcNoObject() { return CreateGameObject(nullptr); }
// A text without data becomes a real empty string, so the script value never holds a null one.
GameValue IrcText(const RString &text) { return GameValue(text.Data() ? text : RString("")); }
const char *IrcChars(const RString &text) { return text.Data() ? text.Data() : ""; }

// Null covers both no object and an object of another kind, so callers need a single test.
EntityAI *IrcEntity(const GameValue &value) { return dynamic_cast<EntityAI *>(GetValueObject(value)); }

AIBrain *IrcCommander(const GameValue &value) {
  EntityAI *entity = IrcEntity(value);
  return entity ? entity->GetCommanderBrain() : nullptr;
}

// Accepts a null brain, so it can be chained directly onto IrcCommander.
Person *IrcPersonOf(const AIBrain *brain) { return brain ? CastToPerson(brain->GetPerson()) : nullptr; }

// A class of CfgVehicles; empty when there is none of the name.
ParamEntryPtr IrcVehicleClass(const char *name) {
  ParamEntryPtr vehicles = Pars().FindEntry("CfgVehicles");
  // An empty name is refused before the lookup, as is a CfgVehicles entry that is no class.
  if (!vehicles || !vehicles->IsClass() || !name || !*name) return ParamEntryPtr();
  ParamEntryPtr cls = vehicles->FindEntry(name);
  return cls && cls->IsClass() ? cls : ParamEntryPtr();
}

// The value entry of the class; empty when missing or a class.
ParamEntryPtr IrcValueEntry(const ParamEntryPtr &cls, const char *name) {
  // An empty class is accepted and gives an empty entry, which lets the result of IrcVehicleClass
  // be passed on untested.
  if (!cls) return ParamEntryPtr();
  ParamEntryPtr entry = cls->FindEntry(name);
  return entry && !entry->IsClass() ? entry : ParamEntryPtr();
}

} // namespace

int RankOfScriptName(const RString &name) {
  const int32_t value = GetEnumValue(RankArchiveNames, IrcChars(name));
  // Any lookup result outside private to colonel becomes private, so the value can be cast to Rank
  // and used for the experience table.
  return value >= RankPrivate && value <= RankColonel ? int(value) : int(RankPrivate);
}

// ---- identity and rank ----

GameValue ObjName(GameState *, const GameValue &object) {
  // Looks for a brain in the order commander, driver, gunner and names the person of the first one
  // found. The report lines are a side effect only: a dead or nameless person still has the stored
  // name returned, which may be empty.
  EntityAI *entity = IrcEntity(object);
  if (!entity) return GameValue(RString(IrcNoVehicleText));
  AIBrain *brain = entity->GetCommanderBrain();
  if (!brain) brain = entity->DriverBrain();
  if (!brain) brain = entity->GunnerBrain();
  if (brain) {
    const Person *person = IrcPersonOf(brain);
    const RString name = person ? person->GetPersonName() : RString();
    if (name.IsEmpty()) LogReportLine(IrcEmptyNameLine, IrcChars(brain->GetDebugName()));
    if (!AIBrain::IsNotDead(brain->GetLifeState())) LogReportLine(IrcDeadLine, IrcChars(name));
    return IrcText(name);
  }
  // No brain was found, so the entity's debug name and network id go to the report to identify it.
  // A person without a brain has the name reported but is still answered with the error text.
  LogReportLine(IrcNoUnitLine, IrcChars(entity->GetDebugName()));
  const NetworkId id = entity->GetNetworkId();
  LogReportLine(IrcNetworkIdLine, int(id.creator), int(id.id));
  if (const Person *person = CastToPerson(entity)) {
    LogReportLine(IrcPersonLine, IrcChars(person->GetPersonName()));
    if (person->IsDamageDestroyed()) LogReportLine("%s", IrcPersonDeadLine);
  }
  return GameValue(RString(IrcNoUnitText));
}

GameValue GetFaction(GameState *, const GameValue &object) {
  Object *o = GetValueObject(object);
  const EntityType *type = o ? o->GetType() : nullptr;
  if (!type) return IrcText(RString());
  // The faction is read from the config class named after the object's type, so it does not change
  // with the group or crew the object has in the mission.
  const ParamEntryPtr cls = IrcVehicleClass(IrcChars(type->GetName()));
  const ParamEntryPtr side = IrcValueEntry(cls, "side");
  if (!side) return IrcText(RString());
  const int32_t value = side->GetInt();
  // The side only acts as a gate: a class with no side, or one outside east to civilian, answers
  // an empty text even if it has a faction.
  if (value < TEast || value > TCivilian) return IrcText(RString());
  const ParamEntryPtr faction = IrcValueEntry(cls, "faction");
  return IrcText(faction ? faction->GetValue() : RString());
}

GameValue ObjGetOwner(GameState *, const GameValue &object) {
  Object *o = GetValueObject(object);
  if (!o) return GameValue(0.0f);
  const NetworkId id = o->GetNetworkId();
  // A creator of 0 is answered as owner 0 without asking the network manager.
  if (id.creator == 0) return GameValue(0.0f);
  return GameValue(float(NetworkManager::GetInstance().GetObjectOwner(id)));
}

GameValue GetPlayerUID(GameState *, const GameValue &object) {
  AIBrain *brain = IrcCommander(object);
  // A person is obtained only through a brain, so once this one is found the brain used below is
  // not null either.
  const Person *person = IrcPersonOf(brain);
  if (!person) return IrcText(RString());
  NetworkManager &network = NetworkManager::GetInstance();
  int32_t player = IrcNoPlayer;
  if (!person->IsLocal()) {
    // A remote person carries its player's id, and the id 1 of an AI leaves the player unset. A
    // local person counts only when its brain is the player's, and then the id of this machine is
    // used.
    if (person->GetRemotePlayer() != IrcAIPlayer) player = person->GetRemotePlayer();
  } else if (brain->IsPlayer()) {
    player = network.GetPlayer();
  }
  if (player == IrcNoPlayer) return IrcText(RString());
  // A player whose identity is not known to the network manager gives an empty text, the same as
  // no player.
  const PlayerIdentity *identity = network.FindIdentity(player);
  return IrcText(identity ? identity->id : RString());
}

GameValue UnitGetRank(GameState *, const GameValue &object) {
  const Person *person = IrcPersonOf(IrcCommander(object));
  if (!person) return IrcText(RString());
  // A rank value without a name in the table can give a text without data, which is answered as an
  // empty one.
  const RStringB &name = GetEnumName(RankArchiveNames, int32_t(person->GetInfo().rank));
  return IrcText(RString(name.Data() ? name.Data() : ""));
}

GameValue UnitGetRankId(GameState *, const GameValue &object) {
  const Person *person = IrcPersonOf(IrcCommander(object));
  // The number is the enum value itself; 0 is also the answer when there is no person.
  return GameValue(person ? float(person->GetInfo().rank) : 0.0f);
}

GameValue UnitSetRank(GameState *, const GameValue &object, const GameValue &rankName) {
  AIBrain *brain = IrcCommander(object);
  Person *person = IrcPersonOf(brain);
  if (!person) return IrcNothing();
  // A rank name that is not recognised is not ignored: through RankOfScriptName it makes the unit
  // a private, with a private's experience.
  const int rank = RankOfScriptName(rankName.GetString());
  const float experience = GetRankExperience(rank);
  AIUnitInfo &info = person->GetInfo();
  info.rank = Rank(rank);
  // Experience moves together with the rank, so that the points match the new rank. The initial
  // experience is set to the same value, and what the person had gathered before is replaced.
  info.experience = experience;
  info.initExperience = experience;
  // The unit keeps its own copy of the career, which the group's choices
  // read; it follows the person's.
  if (AIUnit *unit = brain->GetUnit()) {
    unit->SetRank(Rank(rank));
    unit->SetExperience(experience);
  }
  return IrcNothing();
}

GameValue UnitSetAbility(GameState *, const GameValue &object, const GameValue &ability) {
  AIBrain *brain = IrcCommander(object);
  const float value = ability.GetScalar();
  // An ability that is NaN or infinite leaves the old one in place.
  if (brain && std::isfinite(value)) brain->SetAbility(value);
  return IrcNothing();
}

// ---- vehicle set-up ----

GameValue VehGetVarName(GameState *, const GameValue &object) {
  EntityAI *entity = IrcEntity(object);
  // An object that is no entity answers an empty text, as does an entity whose variable name is
  // empty.
  return IrcText(entity ? entity->GetVarName() : RString());
}

GameValue VehSetVarName(GameState *, const GameValue &object, const GameValue &name) {
  if (EntityAI *entity = IrcEntity(object)) entity->SetVarName(name.GetString());
  return IrcNothing();
}

GameValue VehSetArmor(GameState *, const GameValue &object, const GameValue &armor) {
  Object *o = GetValueObject(object);
  const float value = armor.GetScalar();
  if (!o || !std::isfinite(value)) return IrcNothing();
  // Armour is the complement of damage: 1 gives damage 0, 0.25 gives 0.75, and 0 is raised to 0.03
  // and gives 0.97.
  const float damage = 1.0f - std::max(value, IrcLeastArmor);
  // Damage is set directly only on a local object; for a remote one the network manager is asked
  // to set it.
  if (o->IsLocal()) o->SetDamage(damage);
  else NetworkManager::GetInstance().AskForSetDamage(o, damage);
  return IrcNothing();
}

GameValue VehSetAmmo(GameState *, const GameValue &object, const GameValue &fraction) {
  auto *entity = dynamic_cast<EntityAIFull *>(GetValueObject(object));
  const float value = fraction.GetScalar();
  if (!entity || !std::isfinite(value)) return IrcNothing();
  // One functor carrying the fraction is applied to the turrets in turn. Only an EntityAIFull can
  // be walked this way, so other objects are left alone.
  SetAmmoFunc fill(value);
  entity->ForEachTurret(fill);
  return IrcNothing();
}

GameValue VehSetInit(GameState *, const GameValue &object, const GameValue &statement) {
  EntityAI *entity = IrcEntity(object);
  // The statement is handed to the world together with the entity; it is not run here.
  if (entity && GWorld) GWorld->SetVehicleInit(entity, statement.GetString());
  return IrcNothing();
}

GameValue VehClearInit(GameState *, const GameValue &object) {
  EntityAI *entity = IrcEntity(object);
  if (entity && GWorld) GWorld->ClearVehicleInit(entity);
  return IrcNothing();
}

GameValue VehSetRespawn(GameState *state, const GameValue &object, const GameValue &operand) {
  auto *vehicle = dynamic_cast<Transport *>(GetValueObject(object));
  // Outside a network game the command returns before looking at its operand, so a wrong array is
  // reported only in a network game.
  if (!vehicle || !GWorld || GWorld->GetMode() != World::GModeNetware) return IrcNothing();
  const GameArrayType &array = operand.GetArray();
  if (array.Size() > 2) {
    if (state) state->SetError(EvalDim, array.Size(), 2);
    return IrcNothing();
  }
  for (int i = 0; i < array.Size(); ++i)
    if (!CheckType(state, array[i], GameScalar)) return IrcNothing();
  // A delay that names no whole number counts as none given.
  float delay = -1.0f;
  int32_t rounded = 0;
  // Both values are optional: [12, 3] gives a delay of 12 and a count of 3, [] the network default
  // and 0, and [-1, 2] the default delay with a count of 2. A negative delay is thus a way to ask
  // for the default while still giving a count.
  if (array.Size() >= 1 && RoundScriptIndex(array[0].GetScalar(), rounded)) delay = float(rounded);
  if (delay < 0.0f) delay = NetworkManager::GetInstance().GetRespawnVehicleDelay();
  int32_t count = 0;
  if (array.Size() >= 2 && !RoundScriptIndex(array[1].GetScalar(), count)) count = 0;
  vehicle->respawnDelay = delay;
  vehicle->respawnCount = count;
  // The side comes from the vehicle's type, not from its present crew. Without a type the earlier
  // side stays.
  if (const EntityAIType *type = vehicle->GetAIType()) vehicle->respawnSide = type->GetSide();
  // The flying flag and the linked unit are reset, so that nothing from an earlier setting
  // remains.
  vehicle->respawnFlying = false;
  vehicle->respawnUnit = SoftLink<Object>();
  return IrcNothing();
}

// ---- network and creation ----

GameValue PublicVariable(GameState *, const GameValue &name) {
  NetworkManager::GetInstance().PublicVariable(name.GetString());
  return IrcNothing();
}

GameValue MineCreate(GameState *state, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  if (!CheckArraySize(state, array, 4)) return IrcNoObject();
  if (!CheckType(state, array[0], GameString)) return IrcNoObject();
  Vector3P position;
  // The place is worked out before the class is looked up, so an error in the position operands is
  // met first. Elements 1 to 3 go to PlaceRandomly as they are.
  if (!PlaceRandomly(state, array[1], array[2], array[3], position) || !GWorld) return IrcNoObject();
  // The script names a vehicle class, and the mine is a shot of the ammunition that this class
  // names. An unknown class or one without an ammo value gives objNull with no report here.
  const ParamEntryPtr ammoName = IrcValueEntry(IrcVehicleClass(IrcChars(array[0].GetString())), "ammo");
  if (!ammoName) return IrcNoObject();
  const RString name = ammoName->GetValue();
  Ref<EntityType> type = VehicleTypes().New(IrcChars(name));
  // The name may lead to a type that is no ammunition, which cannot make a shot. The reference
  // above holds the type while the raw pointer is in use.
  auto *ammo = dynamic_cast<AmmoType *>(type.GetRef());
  if (!ammo) return IrcNoObject();
  Ref<Shot> mine = NewShot(nullptr, ammo, nullptr, true, false);
  if (!mine) return IrcNoObject();
  // The mine is moved before it joins the world and is announced, so both receive it at its final
  // place.
  mine->Move(position);
  GWorld->FastVehicles().Add(mine);
  if (GWorld->GetMode() == World::GModeNetware) NetworkManager::GetInstance().CreateObject(mine.GetRef(), true);
  return CreateGameObject(mine);
}

GameValue AgentCreate(GameState *, const GameValue &) { return IrcNoObject(); }

// The client's handling of the server's messages that call one operation of
// the game: requests that the owner of an object carries out, crew changes,
// weapons and cargo, effects, markers, sounds, targets, groups and the
// changes of a group's waypoints. One table of rows dispatches them.
//
// The ids come from other peers: a request naming an object that this
// machine does not know or does not own does nothing and writes no line,
// received numbers that become positions or forces are used only when
// finite, indexes are checked against the arrays they index, and a type
// name that no configuration class carries creates no bank entry.
#include <cmath>
#include <initializer_list>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiArcade.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiSync.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/groupCommands.hpp"
#include "lib/Commands/vehicleCreation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/markerMessages.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/crewWeaponRequests.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

namespace {
// The object when this machine owns it; null otherwise.
template <class T>
T *ClientGameLocalObject(T *object) {
  // The null test comes first, so handlers can pass the result of GetLink() straight in and test
  // only the returned pointer. The static type is kept, which lets the same check serve objects,
  // vehicles and groups, or anything else that has IsLocal().
  return object && object->IsLocal() ? object : nullptr;
}

// Guards the plain float members of a message; vectors and matrices are asked through their own
// IsFinite(). The test is needed because a NaN compares false with everything, so an ordinary
// range check could let it through. One bad value refuses the whole list, and an empty list
// passes.
bool ClientGameFinite(std::initializer_list<float> values) {
  for (float value : values)
    if (!std::isfinite(value)) return false;
  return true;
}

// The source position of the sound-state check.
constexpr const char *ClientGameFile = "Lib/Network/networkClient";
// A fixed number rather than __LINE__, so the position passed to FailedCheck in OnSoundState stays
// the same when lines of this file move.
constexpr int ClientGameSoundStateLine = 23;

// The creator of the ids of static map objects.
constexpr int32_t ClientGameStaticCreator = 1;

// The states of a remembered sound (60).
enum ClientSoundState : int32_t { ClientSoundStop = 0, ClientSoundPause = 1, ClientSoundResume = 2 };

// Whether the configuration root has a class of the name: only such names
// are looked up in the banks, so that no entry is made for another.
bool ClientGameHasClass(const char *root, const RString &name) {
  // An empty name can never be a class name, so it is refused before the configuration is
  // searched.
  if (name.IsEmpty()) return false;
  // Both levels must exist and be classes. An entry of the right name that holds a plain value
  // instead of a class counts as missing, just as a name that is not there at all.
  ParamEntryPtr classes = Pars().FindEntry(root);
  if (!classes || !classes->IsClass()) return false;
  ParamEntryPtr cls = classes->FindEntry(name.Data());
  return cls && cls->IsClass();
}
// The bank's record of a name its root has a class of (the bank keeps it).
WeaponType *ClientGameWeaponType(const RString &name) {
  // The class test has to come before New(), because New() is what would make the bank entry. The
  // Ref it returns ends with this statement, so the raw pointer relies on the bank's own
  // reference.
  return ClientGameHasClass("CfgWeapons", name) ? WeaponTypes().New(name.Data()).GetRef() : nullptr;
}
MagazineType *ClientGameMagazineType(const RString &name) {
  // Works as for weapons, against the magazine root and bank. Callers see null for an unknown name
  // and drop the request.
  return ClientGameHasClass("CfgMagazines", name) ? MagazineTypes().New(name.Data()).GetRef() : nullptr;
}
// Ammunition has no bank of its own: its types come out of the vehicle type bank as EntityType.
// The result is a Ref, not a raw pointer as for weapons and magazines, so the caller holds the
// type while using it.
Ref<AmmoType> ClientGameAmmoType(const RString &name) {
  if (!ClientGameHasClass("CfgAmmo", name)) return Ref<AmmoType>();
  Ref<EntityType> type = VehicleTypes().New(name.Data());
  // The cast gives null when the class listed under CfgAmmo produced some other kind of entity
  // type. The caller then gets an empty Ref, the same as for an unknown name.
  return Ref<AmmoType>(dynamic_cast<AmmoType *>(type.GetRef()));
}
// A received magazine whose type is known here.
Magazine *ClientGameMagazine(const Ref<Magazine> &magazine) {
  // A magazine object without a type is treated like no magazine. The pointer is borrowed from the
  // message's Ref, so it is meant for use inside the handler, while the message object still
  // exists.
  return magazine && magazine->GetType() ? magazine.GetRef() : nullptr;
}

// The turret when it is one of the vehicle's own; null otherwise.
Turret *ClientGameOwnTurret(const EntityAIFull &vehicle, Turret *turret) {
  // The turret link of a message is independent of its vehicle link, so it may name a turret of
  // some other vehicle. The search must succeed and must also return this very turret; either
  // failure gives null.
  TurretContext found;
  return turret && vehicle.FindTurretByTurret(turret, found) && found._turret == turret ? turret : nullptr;
}

using ClientGameHandler = void (*)(NetworkClientEndpoint &client, int32_t type, NetworkMessageContext &ctx);

// A row whose transfer is all there is to it: the message object takes
// the members (and, for some types, the transfer itself changes the
// object), and nothing else is called.
template <class Message>
void TransferOnly(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  // The result is dropped on purpose: no step follows the transfer, so a failure has nothing to
  // hold back.
  Message message;
  (void)message.TransferMsg(ctx);
}

// A row handled by the receiver the game provides for its request (which
// transfers the message and checks the group's owner itself).
template <bool (*Receive)(NetworkMessageContext &)>
void Received(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  (void)Receive(ctx);
}

// ---- owner requests on one object ----

void OnAskForDamage(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  // The owner works out the hit and applies it, telling the others.
  AskForDamageMessage ask;
  // Each handler here leaves at once when the transfer fails, since the members may then be filled
  // only in part. Nothing may be read from the message before this test.
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // Ownership and all the numbers are settled before any damage is computed, so a refused request
  // leaves the object untouched.
  Object *object = ClientGameLocalObject(ask.who.GetLink());
  if (!object || !ask.modelPos.IsFinite() || !ask.originDir.IsFinite() || !ClientGameFinite({ask.val, ask.valRange}))
    return;
  DamageResult result;
  // DirectHit must run first: it fills the result that DoDamage then applies. The position is in
  // model space, going by the member it is read from.
  object->DirectHit(result, ask.modelPos, ask.val, ask.valRange, ask.ammo, ask.originDir);
  object->DoDamage(result, ask.owner.GetLink(), ask.ammo);
}

void OnAskForSetDamage(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForSetDamageMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // The link may give null, and the object may belong to another machine; both end here without
  // effect. The damage value is tested for being finite and is otherwise handed on as received.
  if (Object *object = ClientGameLocalObject(ask.who.GetLink()))
    if (std::isfinite(ask.dammage)) object->SetDamageWithEffects(ask.dammage);
}

void OnAskForAddImpulse(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForAddImpulseMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // Force and torque are taken together or not at all: a finite force with a NaN torque adds
  // neither.
  if (Entity *entity = ClientGameLocalObject(ask.vehicle.GetLink()))
    if (ask.force.IsFinite() && ask.torque.IsFinite()) entity->AddImpulse(ask.force, ask.torque);
}

void OnAskForMoveVector(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForMoveVectorMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // This form carries a position only. A request that also sets the orientation arrives as the
  // matrix message and uses the other overload of Move.
  if (Object *object = ClientGameLocalObject(ask.vehicle.GetLink()))
    if (ask.pos.IsFinite()) object->Move(ask.pos);
}

void OnAskForMoveMatrix(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForMoveMatrixMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // The orientation and position are joined before the check, so the one IsFinite() call below
  // covers both. A bad value in either part stops the whole move.
  const Matrix4P transform(ask.orient, ask.pos);
  if (Object *object = ClientGameLocalObject(ask.vehicle.GetLink()))
    if (transform.IsFinite()) object->Move(transform);
}

void OnAskForAnimationPhase(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForAnimationPhaseMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // The name is passed on as a C string, so its Data() pointer is tested for null along with the
  // phase.
  if (Entity *entity = ClientGameLocalObject(ask.vehicle.GetLink()))
    if (std::isfinite(ask.phase) && ask.animation.Data()) entity->SetAnimationPhase(ask.animation.Data(), ask.phase);
}

void OnAskForApplyDoDamage(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  // A result worked out by the machine that saw the hit: applied here
  // without telling the others again.
  AskForApplyDoDamageMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // DirectHit is not called on this path, unlike in OnAskForDamage: the total and the single hits
  // come from the message and are only packed into a DamageResult.
  Object *object = ClientGameLocalObject(ask.who.GetLink());
  if (!object || !std::isfinite(ask.damage)) return;
  DamageResult result;
  result.total = ask.damage;
  // The hits are taken all or nothing. With 0.2, NaN, 0.1 the first is added to the local result,
  // the second ends the handler, and the object is never touched because ApplyDamageResult comes
  // after the loop.
  for (float hit : ask.hits) {
    if (!std::isfinite(hit)) return;
    result.hits.Add(hit);
  }
  object->ApplyDamageResult(result, ask.owner.GetLink(), ask.ammo);
}

void OnAttachObject(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  // The attachment flags have no counterpart in the entity's attachment.
  AttachObjectMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // The target only has to be known here; it is the attached object that must be owned by this
  // machine.
  Object *target = ask.attachTo.GetLink();
  // The link is to an Object, while attaching is an operation of Entity, so a cast is needed; it
  // gives null both for a null object and for one of another kind. Any negative memory index is
  // folded into -1: -7 becomes -1, while 0 and 3 pass unchanged.
  if (Entity *entity = dynamic_cast<Entity *>(ClientGameLocalObject(ask.obj.GetLink())))
    if (target && ask.pos.IsFinite()) entity->AttachTo(target, ask.pos, ask.memIndex < 0 ? -1 : ask.memIndex);
}

void OnDetachObject(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  DetachObjectMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // The same cast as in attaching: an object that is not an Entity, is unknown or belongs to
  // another machine is left as it is.
  if (Entity *entity = dynamic_cast<Entity *>(ClientGameLocalObject(ask.obj.GetLink()))) entity->Detach();
}

void OnAskForHideBody(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForHideBodyMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  if (Person *body = ask.vehicle.GetLink()) body->HideBody();
}

void OnAskForDeleteVehicle(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForDeleteVehicleMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // DeleteLocalVehicle is reached only for an entity this machine owns, so a request about another
  // machine's vehicle ends here.
  if (Entity *entity = ClientGameLocalObject(ask.vehicle.GetLink())) DeleteLocalVehicle(entity);
}

void OnStaticObjectDestructed(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  StaticObjectDestructedMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // Only a static map object (creator 1) is destroyed as told.
  Object *object = ask.object.GetLink();
  // The creator test stands in for the usual ownership test, so the call is made whether or not
  // the object is local. An object with any other creator, say 5, is left alone.
  if (object && object->GetNetworkId().creator == ClientGameStaticCreator) object->SetDestructionState();
}

// ---- crew ----

// The camera follows a person into the vehicle when it is on his unit.
void ClientGameCameraIn(Person &person, Transport &vehicle) {
  // A person without a brain cannot be the one the camera is on. The current camera type is passed
  // back in, so the switch changes what is watched and not the kind of view.
  AIBrain *unit = person.GetBrain();
  if (GWorld && unit && GWorld->GetCameraOnBrain() == unit)
    GWorld->SwitchCameraTo(&vehicle, GWorld->GetCameraType(), false);
}

void OnAskForGetIn(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForGetInMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  Person *soldier = ask.soldier.GetLink();
  Transport *vehicle = ask.vehicle.GetLink();
  if (!soldier || !vehicle) return;
  // Each case either calls the vehicle and breaks, or returns. Only the breaking cases reach the
  // camera switch at the end, so a request refused here never moves the camera.
  switch (ask.position) {
  case NetworkManager::GetInAsCommander: vehicle->GetInCommander(soldier, true); break;
  case NetworkManager::GetInAsDriver: vehicle->GetInDriver(soldier, true); break;
  case NetworkManager::GetInAsGunner: vehicle->GetInGunner(soldier, true); break;
  case NetworkManager::GetInAsCargo:
    // The limit reported is the vehicle's number of cargo seats; a negative
    // index asks for the first usable seat.
    if (ask.cargoIndex >= vehicle->GetMaxCargo()) {
      LogReportLine("Client: CargoIndex to high:%d max:%d", int(ask.cargoIndex), vehicle->GetMaxCargo());
      return;
    }
    // Every negative index is passed as -1, so -5 and -1 ask for the same thing.
    vehicle->GetInCargo(soldier, true, ask.cargoIndex < 0 ? -1 : int(ask.cargoIndex));
    break;
  case NetworkManager::GetInAsTurret: {
    // The turret must be one of this vehicle's own before anyone is seated in it. A missing or
    // foreign turret drops the request, and unlike an unknown position it writes no line.
    Turret *turret = ClientGameOwnTurret(*vehicle, ask.turret.GetLink());
    if (!turret) return;
    vehicle->GetInTurret(turret, soldier, true);
    break;
  }
  default: LogReportLine("Client: Unknown get in position %d", int(ask.position)); return;
  }
  ClientGameCameraIn(*soldier, *vehicle);
}

void OnAskForGetOut(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForGetOutMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  Person *soldier = ask.soldier.GetLink();
  Transport *vehicle = ask.vehicle.GetLink();
  // Getting out is carried out by the soldier's brain, not by the vehicle, so a soldier without
  // one is ignored.
  AIBrain *unit = soldier ? soldier->GetBrain() : nullptr;
  if (unit && vehicle) unit->ProcessGetOut(vehicle, ask.eject, ask.parachute, VZero, true);
}

// The accepted actions are tested as a range from ATMoveToDriver to ATMoveToTurret. This relies on
// the order of the action enumeration: an action added between the two is let through, and a move
// action placed outside them is refused.
void OnAskForChangePosition(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForChangePositionMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  Person *soldier = ask.soldier.GetLink();
  Transport *vehicle = ask.vehicle.GetLink();
  // Only the move actions; the vehicle refuses turrets and seats it lacks.
  if (!soldier || !vehicle || ask.type < ATMoveToDriver || ask.type > ATMoveToTurret) return;
  vehicle->ChangePosition(ask.type, soldier, ask.turret.GetLink(), ask.cargoIndex);
}

void OnAskForSelectWeapon(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForSelectWeaponMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  EntityAIFull *vehicle = ClientGameLocalObject(ask.vehicle.GetLink());
  if (!vehicle) return;
  // There are three outcomes. Without a turret the vehicle's own weapons state is used; with one
  // of its turrets, that turret's state. A turret of another vehicle ends the handler, and the
  // selection does not fall back to the vehicle's weapons.
  if (Turret *own = ask.turret.GetLink()) {
    if (Turret *turret = ClientGameOwnTurret(*vehicle, own))
      turret->GetWeaponsState().SelectWeapon(vehicle, ask.weapon);
    return;
  }
  vehicle->GetWeaponsState().SelectWeapon(vehicle, ask.weapon);
}

void OnAskForOrderGetIn(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForOrderGetInMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // A unit of another machine would only be asked again.
  if (AIBrain *unit = ask.unit.GetLink(); unit && unit->IsAILocal()) unit->SetGetInOrdered(ask.flag);
}

void OnAskForAllowGetIn(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForAllowGetInMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  if (AIBrain *unit = ask.unit.GetLink()) unit->SetGetInAllowed(ask.flag);
}

// ---- weapons, cargo and effects ----

void OnExplosionDamageEffects(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  ExplosionDamageEffectsMessage effects;
  if (TransferFailed(effects.TransferMsg(ctx))) return;
  // Everything is checked before the ammunition name is looked up, so a message with a bad number
  // does not reach the type bank.
  if (!GLandscape || !effects.pos.IsFinite() || !effects.surfNormal.IsFinite() || !effects.inSpeed.IsFinite() ||
      !effects.outSpeed.IsFinite() || !ClientGameFinite({effects.energyFactor, effects.explosionFactor}))
    return;
  Ref<AmmoType> ammo = ClientGameAmmoType(effects.type);
  if (!ammo) return;
  // HitInfo is given a raw pointer, so the local Ref must stay in scope until ImpactEffects has
  // returned.
  const HitInfo info(ammo.GetRef(), effects.pos, effects.surfNormal, effects.inSpeed, effects.outSpeed);
  GLandscape->ImpactEffects(effects.owner.GetLink(), effects.directHit.GetLink(), info, effects.componentIndex,
                            effects.enemyDamage, effects.energyFactor, effects.explosionFactor);
}

void OnFireWeapon(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  FireWeaponMessage fire;
  if (TransferFailed(fire.TransferMsg(ctx))) return;
  // The shot is shown on the machines that do not own the vehicle.
  EntityAIFull *vehicle = fire.vehicle.GetLink();
  // The one test here that asks for the opposite of ownership: ShowFire is for vehicles simulated
  // elsewhere, and the owner ignores the message.
  if (vehicle && !vehicle->IsLocal()) vehicle->ShowFire(fire.weapon);
}

void OnAddWeaponCargo(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AddWeaponCargoMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  EntityAI *entity = ClientGameLocalObject(ask.vehicle.GetLink());
  // Not every entity has a supply, so both the entity and its supply may be null. Either way there
  // is nowhere to put the weapon and the request ends.
  Supply *supply = entity ? entity->GetSupply() : nullptr;
  if (!supply) return;
  // The name is resolved last, after it is certain that the cargo is here. An unknown weapon adds
  // nothing.
  if (WeaponType *weapon = ClientGameWeaponType(ask.weapon)) supply->AddWeaponCargo(weapon, 1, true);
}

void OnRemoveWeaponCargo(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  RemoveWeaponCargoMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  EntityAI *entity = ClientGameLocalObject(ask.vehicle.GetLink());
  Supply *supply = entity ? entity->GetSupply() : nullptr;
  if (!supply) return;
  // Removal needs the weapon's type record, as adding does, so a name without a configuration
  // class removes nothing.
  if (WeaponType *weapon = ClientGameWeaponType(ask.weapon)) supply->RemoveWeaponCargo(weapon);
}

void OnAddMagazineCargo(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AddMagazineCargoMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  EntityAI *entity = ClientGameLocalObject(ask.vehicle.GetLink());
  Supply *supply = entity ? entity->GetSupply() : nullptr;
  // A magazine travels as an object of its own, not as a type name, so it is checked through its
  // type pointer. The initializer runs even when there is no supply; the condition after it needs
  // both.
  if (Magazine *magazine = ClientGameMagazine(ask.magazine); supply && magazine)
    supply->AddMagazineCargo(magazine, true);
}

void OnRemoveMagazineCargo(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  RemoveMagazineCargoMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  EntityAI *entity = ClientGameLocalObject(ask.vehicle.GetLink());
  Supply *supply = entity ? entity->GetSupply() : nullptr;
  // The supply takes the type name itself here, so only the class test is needed and no magazine
  // record is fetched from the bank. The ammunition count goes along with the name to pick out the
  // magazine.
  if (supply && ClientGameHasClass("CfgMagazines", ask.type)) supply->RemoveMagazineCargo(ask.type, ask.ammo);
}

void OnVehicleDestroyed(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  VehicleDestroyedMessage destroyed;
  if (TransferFailed(destroyed.TransferMsg(ctx))) return;
  // Only the killed object has to be known. A killer that does not resolve is passed as null, and
  // the kill is still reported.
  if (EntityAI *killed = destroyed.killed.GetLink()) killed->Killed(destroyed.killer.GetLink());
}

void OnIncomingMissile(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  IncomingMissileMessage missile;
  if (TransferFailed(missile.TransferMsg(ctx))) return;
  EntityAI *target = missile.target.GetLink();
  // The target is asked for a handler first, so without one no event is raised.
  if (target && target->HasEventHandler(EEIncomingMissile))
    target->OnEventTextObject(EEIncomingMissile, missile.ammo, missile.owner.GetLink());
}

// The gear exchange between units of different machines: the holder gives
// (149, 150) or takes back (153, 154), the taker receives (151, 152).
void OnAskWeapon(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskWeaponMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // Only the holder has to be owned here. The taker may belong to any machine but must be known,
  // since it is an argument of the giving.
  EntityAI *from = ClientGameLocalObject(ask.from.GetLink());
  EntityAIFull *to = ask.to.GetLink();
  if (!from || !to) return;
  if (WeaponType *weapon = ClientGameWeaponType(ask.weapon)) from->GiveWeapon(to, weapon, ask.slots);
}

void OnAskMagazine(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskMagazineMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  EntityAI *from = ClientGameLocalObject(ask.from.GetLink());
  EntityAIFull *to = ask.to.GetLink();
  if (!from || !to) return;
  // A known type is enough: the request names no single magazine, so the choice is left to the
  // holder's GiveMagazine.
  if (MagazineType *type = ClientGameMagazineType(ask.type)) from->GiveMagazine(to, type);
}

void OnReplaceWeapon(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  ReplaceWeaponMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // The ownership test changes sides: in the receiving half it is the taker who must be local. The
  // giver is not tested and is passed on even when its link gives null.
  EntityAIFull *to = ClientGameLocalObject(ask.to.GetLink());
  if (!to) return;
  if (WeaponType *weapon = ClientGameWeaponType(ask.weapon)) to->ReceiveWeapon(ask.from.GetLink(), weapon);
}

void OnReplaceMagazine(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  ReplaceMagazineMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  EntityAIFull *to = ClientGameLocalObject(ask.to.GetLink());
  // Both the local taker and a magazine with a known type are needed. The reload flag of the
  // message goes along unchanged.
  if (Magazine *magazine = ClientGameMagazine(ask.magazine); to && magazine)
    to->ReceiveMagazine(ask.from.GetLink(), magazine, ask.reload);
}

void OnReturnWeapon(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  ReturnWeaponMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  // Taking back happens on the machine of the object that gave the item, so the test is on the
  // giver again. The taker plays no part in this step.
  EntityAI *from = ClientGameLocalObject(ask.from.GetLink());
  if (!from) return;
  if (WeaponType *weapon = ClientGameWeaponType(ask.weapon)) from->AddBodyWeapon(weapon);
}

void OnReturnMagazine(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  ReturnMagazineMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  EntityAI *from = ClientGameLocalObject(ask.from.GetLink());
  // The returned magazine comes back as the object in the message, so no lookup by name is made
  // here, unlike for a returned weapon.
  if (Magazine *magazine = ClientGameMagazine(ask.magazine); from && magazine) from->AddBodyMagazine(magazine);
}

// ---- markers and sounds ----

void OnMarkerCreate(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  MarkerCreateMessage marker;
  if (TransferFailed(marker.TransferMsg(ctx))) return;
  // Without a world or a real player the marker is dropped. Nothing keeps it here for later.
  if (GWorld && GWorld->GetRealPlayer()) marker.Apply();
}

void OnMarkerDelete(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  MarkerDeleteMessage marker;
  if (TransferFailed(marker.TransferMsg(ctx))) return;
  marker.Apply();
}

void OnPlaySound(NetworkClientEndpoint &client, int32_t, NetworkMessageContext &ctx) {
  PlaySoundMessage sound;
  if (TransferFailed(sound.TransferMsg(ctx))) return;
  if (!GSoundScene || sound.name.IsEmpty() || !sound.position.IsFinite() || !sound.speed.IsFinite() ||
      !ClientGameFinite({sound.volume, sound.frequency}))
    return;
  // Heard as far as a sound of that volume whose distance is not given.
  Ref<AbstractWave> wave = GSoundScene->OpenAndPlay(sound.name.Data(), nullptr, false, sound.position, sound.speed,
                                                    sound.volume, sound.frequency, sound.volume * 1000.0f);
  // A sound that could not be opened is not remembered, so later state messages for it find no
  // wave and change nothing.
  if (!wave) return;
  GSoundScene->AddSound(wave);
  // Remembering comes last, once the scene has the wave. A repeated creator and id replaces the
  // earlier entry instead of adding a second one.
  client.RememberRemoteSound(sound.creator, sound.soundId, wave);
}

void OnSoundState(NetworkClientEndpoint &client, int32_t, NetworkMessageContext &ctx) {
  SoundStateMessage state;
  if (TransferFailed(state.TransferMsg(ctx))) return;
  // Null when the sound never started here or was already stopped, so every case below tests it.
  AbstractWave *wave = client.FindRemoteSound(state.creator, state.soundId);
  switch (state.state) {
  case ClientSoundStop:
    // The wave is ended before its entry is removed. The pointer is borrowed from that entry, and
    // the removal drops the entry's reference, so the other order could leave it dangling.
    if (wave) wave->Terminate();
    // A null wave means forget. From then on a pause or resume with the same creator and id does
    // nothing.
    client.RememberRemoteSound(state.creator, state.soundId, nullptr);
    return;
  case ClientSoundPause:
    // The entry is kept on a pause, because resuming has to find the same wave again.
    if (wave) wave->Stop();
    return;
  case ClientSoundResume:
    if (wave) wave->Play();
    return;
  // Any other number, for example 3, is reported as a failed check and leaves the wave and its
  // entry as they were.
  default: FailedCheck(ClientGameFile, ClientGameSoundStateLine, "Sound state"); return;
  }
}

// ---- targets, triggers, groups and units ----

void OnShowTarget(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  ShowTargetMessage show;
  if (TransferFailed(show.TransferMsg(ctx))) return;
  Person *person = show.vehicle.GetLink();
  AIBrain *unit = person ? person->GetBrain() : nullptr;
  EntityAI *target = show.target.GetLink();
  if (!unit || !target) return;
  // The unit can be assigned only a target it already has among its active ones. Showing does not
  // make an object known to it; that is done by OnRevealTarget.
  if (Target *known = unit->FindActiveTarget(target)) unit->AssignTarget(known);
}

void OnRevealTarget(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  RevealTargetMessage reveal;
  if (TransferFailed(reveal.TransferMsg(ctx))) return;
  // Written before the links are tested, so this line appears for each message that transfers. The
  // second line below appears only when the target was really passed to the center.
  LogDebugLine("Reveal Target received");
  AIGroup *group = reveal.group.GetLink();
  EntityAI *target = reveal.target.GetLink();
  // Targets are revealed through the group's center. A group without one is handled like an
  // unknown group, and a center that is not null also proves that the group is not null below.
  AICenter *center = group ? group->GetCenter() : nullptr;
  if (!center || !target) return;
  center->RevealTarget(group, target);
  LogDebugLine(" - target %s added for group %s", target->GetDebugName().Data(), group->GetDebugName().Data());
}

void OnGroupSynchronization(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  GroupSynchronizationMessage sync;
  if (TransferFailed(sync.TransferMsg(ctx))) return;
  AIGroup *group = sync.group.GetLink();
  if (!group || !GWorld) return;
  // The number comes from the message, so the world may have no record for it; null then ends the
  // handler.
  if (SyncRecord *record = GWorld->GetSynchronization(sync.synchronization))
    record->SetGroupBlocking(group, sync.active);
}

void OnDetectorActivation(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  DetectorActivationMessage activation;
  if (TransferFailed(activation.TransferMsg(ctx))) return;
  // The flag is passed on, so a message carrying false also calls Activate.
  if (Detector *detector = activation.detector.GetLink()) detector->Activate(activation.active);
}

void OnAskForJoinGroup(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  // The group asked is the one this machine owns (join); the other moves
  // into it.
  AskForJoinGroupMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  AIGroup *into = ClientGameLocalObject(ask.join.GetLink());
  AIGroup *from = ask.group.GetLink();
  // A group is never joined into itself. The joining group may belong to another machine, since
  // only the receiving one went through the ownership test.
  if (into && from && from != into) JoinGroupsLocal(from, into, ask.silent);
}

void OnAskForReceiveUnitAnswer(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  AskForReceiveUnitAnswerMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  AIUnit *from = ask.from.GetLink();
  // The answer is delivered to the subgroup, with the unit as its sender; both must be known here.
  if (AISubgroup *to = ask.to.GetLink(); to && from) to->ReceiveAnswer(from, ask.answer);
}

void OnHCSetGroup(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  HCSetGroupMessage set;
  if (TransferFailed(set.TransferMsg(ctx))) return;
  AIUnit *unit = set.unit.GetLink();
  AIGroup *group = set.group.GetLink();
  // Both links must resolve before the entry is built, so no entry with a null group is added.
  if (!unit || !group) return;
  AIHCGroup entry;
  entry.name = set.name;
  entry.team = set.team;
  entry.group = group;
  unit->AddHCGroup(entry);
}

void OnHCRemoveGroup(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  HCRemoveGroupMessage remove;
  if (TransferFailed(remove.TransferMsg(ctx))) return;
  if (AIUnit *unit = remove.unit.GetLink()) unit->RemoveHCGroup(remove.group.GetLink());
}

void OnHCClearGroups(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  HCClearGroupsMessage clear;
  if (TransferFailed(clear.TransferMsg(ctx))) return;
  if (AIUnit *unit = clear.unit.GetLink()) unit->ClearHCGroups();
}

void OnGroupSetUnconsciousLeader(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  GroupSetUnconsciousLeaderMessage set;
  if (TransferFailed(set.TransferMsg(ctx))) return;
  AIGroup *group = set.group.GetLink();
  AIUnit *unit = set.unit.GetLink();
  // None clears it; a unit of another group is no leader of this one.
  if (group && (!unit || unit->GetGroup() == group)) group->SetUnconsciousLeader(unit);
}

// Unlike for the unconscious leader, a null unit is no request to clear: a unit not known here
// leaves the leader unchanged. The unit must already be in the group, so this message cannot move
// anyone between groups.
void OnGroupSelectLeader(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  GroupSelectLeaderMessage select;
  if (TransferFailed(select.TransferMsg(ctx))) return;
  AIGroup *group = select.group.GetLink();
  AIUnit *unit = select.unit.GetLink();
  if (group && unit && unit->GetGroup() == group) group->SetLeader(unit);
}

void OnWaypointsCopy(NetworkClientEndpoint &, int32_t, NetworkMessageContext &ctx) {
  WaypointsCopyMessage copy;
  if (TransferFailed(copy.TransferMsg(ctx))) return;
  AIGroup *to = copy.to.GetLink();
  AIGroup *from = copy.from.GetLink();
  // Both groups must be known here, and a message naming the same group twice is ignored.
  if (to && from && to != from) to->CopyWaypoints(*from);
}

// Creating, updating and deleting share this handler and one message layout. The type is therefore
// passed on, as it is the only thing that tells ApplyWaypointChange which of the three to do.
void OnWaypointChange(NetworkClientEndpoint &, int32_t type, NetworkMessageContext &ctx) {
  WaypointChangeMessage change;
  if (TransferFailed(change.TransferMsg(ctx))) return;
  if (AIGroup *group = change.GetGroup())
    NetworkClientEndpoint::ApplyWaypointChange(*group, type, change.GetIndex(), change.GetWaypoint());
}

// The script variables and init statements (networkClientVariables.cpp).
void OnPublicVariable(NetworkClientEndpoint &client, int32_t, NetworkMessageContext &ctx) {
  // The table holds plain function pointers, which a member function does not fit, so this and the
  // next two functions only forward to the client.
  client.OnPublicVariable(ctx);
}
void OnSetVariable(NetworkClientEndpoint &client, int32_t type, NetworkMessageContext &ctx) {
  // Object and group variables share this row function; the type tells the client's method which
  // of them the message is about.
  client.OnSetVariable(type, ctx);
}
void OnVehicleInit(NetworkClientEndpoint &client, int32_t, NetworkMessageContext &ctx) { client.OnVehicleInit(ctx); }

// ---- the table ----

struct ClientGameRow {
  // The key of the search. The first row with the type wins, so a second row for the same type
  // would never be reached.
  int32_t type;
  // A plain function pointer, which lets the table be a compile-time constant. Instances of
  // TransferOnly and Received have the same signature and fit as they are.
  ClientGameHandler handle;
};

// One row per type, in code order.
constexpr ClientGameRow ClientGameRows[] = {
    {NMTPublicVariable, OnPublicVariable},
    {NMTAskForDamage, OnAskForDamage},
    {NMTAskForSetDamage, OnAskForSetDamage},
    {NMTAskForGetIn, OnAskForGetIn},
    {NMTAskForGetOut, OnAskForGetOut},
    {NMTAskForChangePosition, OnAskForChangePosition},
    {NMTAskForSelectWeapon, OnAskForSelectWeapon},
    {NMTAskForAmmo, TransferOnly<AskForAmmoMessage>},
    {NMTAskForAddImpulse, OnAskForAddImpulse},
    {NMTAskForMoveVector, OnAskForMoveVector},
    {NMTAskForMoveMatrix, OnAskForMoveMatrix},
    {NMTAskForJoinGroup, OnAskForJoinGroup},
    {NMTAskForJoinUnits, Received<ReceiveAskForJoinUnits>},
    {NMTExplosionDamageEffects, OnExplosionDamageEffects},
    {NMTFireWeapon, OnFireWeapon},
    {NMTUpdateWeapons, TransferOnly<UpdateWeaponsMessage>},
    {NMTAddWeaponCargo, OnAddWeaponCargo},
    {NMTRemoveWeaponCargo, OnRemoveWeaponCargo},
    {NMTAddMagazineCargo, OnAddMagazineCargo},
    {NMTRemoveMagazineCargo, OnRemoveMagazineCargo},
    {NMTVehicleInit, OnVehicleInit},
    {NMTVehicleDestroyed, OnVehicleDestroyed},
    {NMTMarkerCreate, OnMarkerCreate},
    {NMTMarkerDelete, OnMarkerDelete},
    {NMTSetFlagOwner, TransferOnly<SetFlagOwnerMessage>},
    {NMTSetFlagCarrier, TransferOnly<SetFlagCarrierMessage>},
    {NMTPlaySound, OnPlaySound},
    {NMTSoundState, OnSoundState},
    {NMTAskForHideBody, OnAskForHideBody},
    {NMTShowTarget, OnShowTarget},
    {NMTGroupSynchronization, OnGroupSynchronization},
    {NMTDetectorActivation, OnDetectorActivation},
    {NMTAskForCreateUnit, Received<ReceiveAskForCreateUnit>},
    {NMTAskForDeleteVehicle, OnAskForDeleteVehicle},
    {NMTAskForReceiveUnitAnswer, OnAskForReceiveUnitAnswer},
    {NMTAskForActivateMine, TransferOnly<AskForActivateMineMessage>},
    {NMTAskForInflameFire, TransferOnly<AskForInflameFireMessage>},
    {NMTAskForAnimationPhase, OnAskForAnimationPhase},
    {NMTIncomingMissile, OnIncomingMissile},
    {NMTAskWeapon, OnAskWeapon},
    {NMTAskMagazine, OnAskMagazine},
    {NMTReplaceWeapon, OnReplaceWeapon},
    {NMTReplaceMagazine, OnReplaceMagazine},
    {NMTReturnWeapon, OnReturnWeapon},
    {NMTReturnMagazine, OnReturnMagazine},
    {NMTCancelTakeFlag, TransferOnly<CancelTakeFlagMessage>},
    {NMTSetRoleIndex, TransferOnly<SetRoleIndexMessage>},
    {NMTRevealTarget, OnRevealTarget},
    {NMTAskForApplyDoDamage, OnAskForApplyDoDamage},
    {NMTStaticObjectDestructed, OnStaticObjectDestructed},
    {NMTWaypointCreate, OnWaypointChange},
    {NMTWaypointUpdate, OnWaypointChange},
    {NMTWaypointDelete, OnWaypointChange},
    {NMTHCSetGroup, OnHCSetGroup},
    {NMTHCRemoveGroup, OnHCRemoveGroup},
    {NMTHCClearGroups, OnHCClearGroups},
    {NMTGroupSetUnconsciousLeader, OnGroupSetUnconsciousLeader},
    {NMTGroupSelectLeader, OnGroupSelectLeader},
    {NMTAskForFireWeapon, TransferOnly<AskForFireWeaponMessage>},
    {NMTAskForOrderGetIn, OnAskForOrderGetIn},
    {NMTAskForAllowGetIn, OnAskForAllowGetIn},
    {NMTObjectSetVariable, OnSetVariable},
    {NMTWaypointsCopy, OnWaypointsCopy},
    {NMTAttachObject, OnAttachObject},
    {NMTDetachObject, OnDetachObject},
    {NMTGroupSetVariable, OnSetVariable},
};

// A linear search through the table, giving null for a type without a row. The rows are constants,
// so the returned pointer stays valid.
const ClientGameRow *FindClientGameRow(int32_t type) {
  for (const ClientGameRow &row : ClientGameRows)
    if (row.type == type) return &row;
  return nullptr;
}
} // namespace

AIBrain *NetworkClientEndpoint::GetBrain(const NetworkId &id) const {
  return NetworkManager::GetInstance().GetNetworkBrain(id);
}

// The selection of a played person and the team switch exchange, handled
// beside the table by the team switch's own dispatch.
namespace {
// These types have no row in the table, so both IsGameMessageType and HandleGameMessage must ask
// for them separately.
bool IsTeamSwitchMessageType(int32_t type) {
  return type == NMTSelectPlayer || type == NMTAskForTeamSwitch || type == NMTTeamSwitchResult ||
         type == NMTFinishTeamSwitch;
}
} // namespace

bool NetworkClientEndpoint::IsGameMessageType(int32_t type) {
  // The three groups asked here are the same three that HandleGameMessage dispatches. A new group
  // has to be added in both places, or its messages are either not recognized or silently ignored.
  return FindClientGameRow(type) != nullptr || IsTeamSwitchMessageType(type) || IsRespawnMessageType(type);
}

// Lists the table's types only, in row order. The team switch and respawn types are not in it,
// although IsGameMessageType accepts them, so the two are not interchangeable.
AutoArray<int32_t> NetworkClientEndpoint::GetGameMessageTypes() {
  AutoArray<int32_t> types;
  for (const ClientGameRow &row : ClientGameRows) types.Add(row.type);
  return types;
}

// The message is of the type's data class (checked by the dispatch).
void NetworkClientEndpoint::HandleGameMessage(int32_t type, NetworkMessageContext &ctx) {
  // The two separate groups are tested before the table and each returns, so a message reaches one
  // dispatcher only.
  if (IsTeamSwitchMessageType(type)) {
    HandleTeamSwitchMessage(type, ctx);
    return;
  }
  if (IsRespawnMessageType(type)) {
    HandleRespawnMessage(type, ctx);
    return;
  }
  // A type without a row is ignored. The type is handed to the row's function because some
  // functions serve several rows.
  if (const ClientGameRow *row = FindClientGameRow(type)) row->handle(*this, type, ctx);
}

AbstractWave *NetworkClientEndpoint::FindRemoteSound(int32_t creator, int32_t soundId) const {
  // Creator and id form the key together: id 7 of creator 4 and id 7 of creator 5 are different
  // sounds. The returned pointer is borrowed from the entry and adds no reference.
  for (const RemoteSound &sound : _remoteSounds)
    if (sound.creator == creator && sound.soundId == soundId) return sound.wave.GetRef();
  return nullptr;
}

// Stores, replaces or forgets, keeping at most one entry for each creator and id. Starting empty,
// a call for (4, 7) with a wave adds an entry, a second wave for (4, 7) replaces the first, and a
// null wave deletes the entry.
void NetworkClientEndpoint::RememberRemoteSound(int32_t creator, int32_t soundId, AbstractWave *wave) {
  for (int i = 0; i < _remoteSounds.Size(); ++i)
    if (_remoteSounds[i].creator == creator && _remoteSounds[i].soundId == soundId) {
      if (wave)
        _remoteSounds[i].wave = wave;
      else
        _remoteSounds.Delete(i);
      // The loop must end here: after a deletion the index no longer names the same entry, and
      // there is no second match to look for.
      return;
    }
  // Forgetting a sound that was never remembered is no error and adds no empty entry.
  if (!wave) return;
  RemoteSound sound;
  sound.creator = creator;
  sound.soundId = soundId;
  sound.wave = wave;
  _remoteSounds.Add(sound);
}

// A received change is applied here only: it is not announced again.
void NetworkClientEndpoint::ApplyWaypointChange(AIGroup &group, int32_t type, int index, const WaypointInfo &waypoint) {
  // A reference to the group's own list, so the edits below take effect directly.
  AutoArray<WaypointInfo> &waypoints = group.Waypoints();
  const int count = waypoints.Size();
  // An index equal to the count is let through because creating may append. With 3 waypoints, 0 to
  // 2 name existing ones, 3 is good only for creating, and 4 or -1 is refused for every type.
  if (index < 0 || index > count) return;
  if (type == NMTWaypointDelete) {
    // Nothing exists at the end position, so there is nothing to delete.
    if (index == count) return;
    waypoints.Delete(index);
    // Called after the deletion, when the list is already one shorter. The index is the place the
    // waypoint had, which now holds its successor, if there was one.
    group.OnWaypointRemoved(index);
    return;
  }
  if (type == NMTWaypointCreate) {
    // With 3 waypoints, creating at 3 appends, while creating at 1 puts the new one there and
    // moves the old 1 and 2 to 2 and 3.
    if (index == count)
      waypoints.Add(waypoint);
    else
      waypoints.Insert(index, waypoint);
  } else {
    // Any type other than delete and create is taken as an update, which needs an existing
    // waypoint to overwrite.
    if (index == count) return;
    waypoints[index] = waypoint;
  }
  // Reached after a create or an update. A deletion returned earlier, having told the group
  // through OnWaypointRemoved instead.
  group.RestartChangedWaypoint(index, true);
}

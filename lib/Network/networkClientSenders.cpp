// The client senders: the table of their state gates and flags, the
// network manager's operations that build one message object from their
// arguments and hand it to the client's sender, and the client's senders
// that do more than that (roles, uploads, signatures, sounds, chat, the
// mission choice). EncodeScriptValue writes script values for the network.
#include "lib/Network/clientSenders.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/dataSignatures.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/radioSentence.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkVariables.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Vehicles/crewWeaponRequests.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundSystem.hpp"

// ---- the table ----

namespace {
using Gate = ClientSenderGate;
// Rows are found by message type, so their order here carries no meaning, but a type should have
// one row: when the index is filled, a later row for the same type replaces the earlier one. The
// name is a label and may repeat, as AssignPlayer does for the whole role and for its short
// update. PlaySound and SoundState carry flags 0 and so go without the guaranteed flag that the
// other rows set.
constexpr ClientSenderRow SenderRows[] = {
    {NMTPublicVariable, "PublicVariable", Gate::Any, NMFGuaranteed},
    {NMTChat, "Chat", Gate::Any, NMFGuaranteed},
    {NMTRadioChat, "RadioChat", Gate::Any, NMFGuaranteed},
    {NMTRadioChatWave, "RadioChatWave", Gate::Any, NMFGuaranteed},
    {NMTPlayerRole, "AssignPlayer", Gate::Any, NMFGuaranteed},
    {NMTAttachPerson, "AttachPerson", Gate::Any, NMFGuaranteed},
    {NMTTransferFileToServer, "TransferFileToServer", Gate::Any, NMFGuaranteed},
    {NMTAskForDamage, "AskForDamage", Gate::Running, NMFGuaranteed},
    {NMTAskForSetDamage, "AskForSetDamage", Gate::Running, NMFGuaranteed},
    {NMTAskForGetIn, "AskForGetIn", Gate::Running, NMFGuaranteed},
    {NMTAskForGetOut, "AskForGetOut", Gate::Running, NMFGuaranteed},
    {NMTAskForChangePosition, "AskForChangePosition", Gate::Running, NMFGuaranteed},
    {NMTAskForSelectWeapon, "AskForSelectWeapon", Gate::Running, NMFGuaranteed},
    {NMTAskForAmmo, "AskForAmmo", Gate::Running, NMFGuaranteed},
    {NMTAskForAddImpulse, "AskForAddImpulse", Gate::Running, NMFGuaranteed},
    {NMTAskForMoveVector, "AskForMoveVector", Gate::Running, NMFGuaranteed},
    {NMTAskForMoveMatrix, "AskForMoveMatrix", Gate::Running, NMFGuaranteed},
    {NMTAskForJoinGroup, "AskForJoinGroup", Gate::Running, NMFGuaranteed},
    {NMTAskForJoinUnits, "AskForJoinUnits", Gate::Running, NMFGuaranteed},
    {NMTExplosionDamageEffects, "ExplosionDamageEffects", Gate::Running, NMFGuaranteed},
    {NMTFireWeapon, "FireWeapon", Gate::Running, NMFGuaranteed},
    {NMTUpdateWeapons, "UpdateWeapons", Gate::Any, NMFGuaranteed},
    {NMTAddWeaponCargo, "AddWeaponCargo", Gate::Any, NMFGuaranteed},
    {NMTRemoveWeaponCargo, "RemoveWeaponCargo", Gate::Any, NMFGuaranteed},
    {NMTAddMagazineCargo, "AddMagazineCargo", Gate::Any, NMFGuaranteed},
    {NMTRemoveMagazineCargo, "RemoveMagazineCargo", Gate::Any, NMFGuaranteed},
    {NMTVehicleDestroyed, "VehicleDestroyed", Gate::Running, NMFGuaranteed},
    {NMTMarkerCreate, "MarkerCreate", Gate::FromMissionReceived, NMFGuaranteed},
    {NMTMarkerDelete, "MarkerDelete", Gate::FromMissionReceived, NMFGuaranteed},
    {NMTSetFlagOwner, "SetFlagOwner", Gate::Any, NMFGuaranteed},
    {NMTSetFlagCarrier, "SetFlagCarrier", Gate::Any, NMFGuaranteed},
    {NMTPlaySound, "PlaySound", Gate::Running, 0},
    {NMTSoundState, "SoundState", Gate::Running, 0},
    {NMTAskForHideBody, "AskForHideBody", Gate::Running, NMFGuaranteed},
    {NMTNetworkCommand, "SelectMission", Gate::GameMaster, NMFGuaranteed},
    {NMTShowTarget, "ShowTarget", Gate::FromBriefingRead, NMFGuaranteed},
    {NMTGroupSynchronization, "GroupSynchronization", Gate::Any, NMFGuaranteed},
    {NMTDetectorActivation, "DetectorActivation", Gate::Any, NMFGuaranteed},
    {NMTAskForCreateUnit, "AskForCreateUnit", Gate::Any, NMFGuaranteed},
    {NMTAskForDeleteVehicle, "AskForDeleteVehicle", Gate::Any, NMFGuaranteed},
    {NMTAskForReceiveUnitAnswer, "AskForReceiveUnitAnswer", Gate::Any, NMFGuaranteed},
    {NMTAskForGroupRespawn, "AskForGroupRespawn", Gate::Any, NMFGuaranteed},
    {NMTAskForActivateMine, "AskForActivateMine", Gate::Any, NMFGuaranteed},
    {NMTVehicleDamaged, "VehicleDamaged", Gate::Running, NMFGuaranteed},
    {NMTAskForInflameFire, "AskForInflameFire", Gate::Any, NMFGuaranteed},
    {NMTAskForAnimationPhase, "AskForAnimationPhase", Gate::Any, NMFGuaranteed},
    {NMTIncomingMissile, "IncomingMissile", Gate::Running, NMFGuaranteed},
    {NMTAskWeapon, "AskWeapon", Gate::Any, NMFGuaranteed},
    {NMTAskMagazine, "AskMagazine", Gate::Any, NMFGuaranteed},
    {NMTReplaceWeapon, "ReplaceWeapon", Gate::Any, NMFGuaranteed},
    {NMTReplaceMagazine, "ReplaceMagazine", Gate::Any, NMFGuaranteed},
    {NMTReturnWeapon, "ReturnWeapon", Gate::Any, NMFGuaranteed},
    {NMTReturnMagazine, "ReturnMagazine", Gate::Any, NMFGuaranteed},
    {NMTCancelTakeFlag, "CancelTakeFlag", Gate::Any, NMFGuaranteed},
    {NMTPoolAskWeapon, "PoolAskWeapon", Gate::Any, NMFGuaranteed},
    {NMTPoolAskMagazine, "PoolAskMagazine", Gate::Any, NMFGuaranteed},
    {NMTPoolReturnWeapon, "PoolReturnWeapon", Gate::Any, NMFGuaranteed},
    {NMTSetRoleIndex, "SetRoleIndex", Gate::Any, NMFGuaranteed},
    {NMTRevealTarget, "RevealTarget", Gate::Any, NMFGuaranteed},
    {NMTAskForApplyDoDamage, "AskForApplyDoDamage", Gate::Running, NMFGuaranteed},
    {NMTLocalizedChat, "LocalizedChat", Gate::Any, NMFGuaranteed},
    {NMTVoteMission, "VoteMission", Gate::Any, NMFGuaranteed},
    {NMTDataSignatureAnswer, "DataSignatureAnswer", Gate::Any, NMFGuaranteed},
    {NMTHackedData, "HackedData", Gate::Any, NMFGuaranteed},
    {NMTStaticObjectDestructed, "StaticObjectDestructed", Gate::Any, NMFGuaranteed},
    {NMTWaypointCreate, "WaypointCreate", Gate::FromMissionReceived, NMFGuaranteed},
    {NMTWaypointUpdate, "WaypointUpdate", Gate::FromMissionReceived, NMFGuaranteed},
    {NMTWaypointDelete, "WaypointDelete", Gate::FromMissionReceived, NMFGuaranteed},
    {NMTHCSetGroup, "HCSetGroup", Gate::FromMissionReceived, NMFGuaranteed},
    {NMTHCRemoveGroup, "HCRemoveGroup", Gate::FromMissionReceived, NMFGuaranteed},
    {NMTHCClearGroups, "HCClearGroups", Gate::FromMissionReceived, NMFGuaranteed},
    {NMTGroupSetUnconsciousLeader, "GroupSetUnconsciousLeader", Gate::FromMissionReceived, NMFGuaranteed},
    {NMTGroupSelectLeader, "GroupSelectLeader", Gate::FromMissionReceived, NMFGuaranteed},
    {NMTAskForFireWeapon, "AskForFireWeapon", Gate::Running, NMFGuaranteed},
    {NMTAskForOrderGetIn, "AskForOrderGetIn", Gate::Any, NMFGuaranteed},
    {NMTAskForAllowGetIn, "AskForAllowGetIn", Gate::Any, NMFGuaranteed},
    {NMTObjectSetVariable, "ObjectSetVariable", Gate::Any, NMFGuaranteed},
    {NMTWaypointsCopy, "WaypointsCopy", Gate::FromMissionReceived, NMFGuaranteed},
    {NMTAttachObject, "AttachObject", Gate::Any, NMFGuaranteed},
    {NMTDetachObject, "DetachObject", Gate::Any, NMFGuaranteed},
    {NMTGroupSetVariable, "GroupSetVariable", Gate::Any, NMFGuaranteed},
    {NMTPlayerRoleUpdate, "AssignPlayer", Gate::Any, NMFGuaranteed},
};

// The row index of each type, -1 for none.
const std::array<int16_t, NMTN> &SenderRowIndex() {
  // Built by the lambda on the first call and kept for the life of the program; initialization of
  // a local static runs once even when threads race to it. Filling with -1 first matters because 0
  // is a real row: NMTPublicVariable maps to 0, NMTChat to 1, and a type missing from the table
  // must not look like PublicVariable.
  static const std::array<int16_t, NMTN> index = [] {
    std::array<int16_t, NMTN> built{};
    built.fill(-1);
    // The type itself is the array position, so a row's type has to lie between 0 and NMTN - 1;
    // nothing checks that here.
    for (size_t i = 0; i < std::size(SenderRows); ++i) built[size_t(SenderRows[i].type)] = int16_t(i);
    return built;
  }();
  return index;
}
} // namespace

// The span views the constant table itself, so it stays valid for as long as the program runs and
// callers need not copy it.
std::span<const ClientSenderRow> GetClientSenderRows() { return SenderRows; }

// Null has two causes, a number outside 0 to NMTN - 1 and a type without a row. The range test has
// to come before the lookup, since the type is used directly as an array index. Callers treat null
// differently: SendByRow drops the message, while SendGameMessage still sends it.
const ClientSenderRow *FindClientSenderRow(int32_t type) {
  if (type < 0 || type >= NMTN) return nullptr;
  const int16_t row = SenderRowIndex()[size_t(type)];
  return row < 0 ? nullptr : &SenderRows[row];
}

// Running and FromBriefingRead differ in states past NCSBriefingRead: Running demands exactly that
// state and closes again afterwards, while FromBriefingRead stays open. The two From gates compare
// numbers, so the client states must keep their ascending order. The gameMaster argument matters
// to the GameMaster gate alone, which ignores the state.
bool IsClientSenderOpen(ClientSenderGate gate, int32_t clientState, bool gameMaster) {
  switch (gate) {
  case Gate::Any: return true;
  case Gate::Running: return clientState == NCSBriefingRead;
  case Gate::FromMissionReceived: return clientState >= NCSMissionReceived;
  case Gate::FromBriefingRead: return clientState >= NCSBriefingRead;
  case Gate::GameMaster: return gameMaster;
  }
  // Reached only with a gate value outside the enumerators; such a gate counts as closed.
  return false;
}

// ---- the client's common steps ----

bool NetworkClientEndpoint::IsSenderOpen(int32_t type) const {
  // A type without a row counts as closed here, so a new sender that starts with this test stays
  // silent until its row is added to the table.
  const ClientSenderRow *row = FindClientSenderRow(type);
  return row && IsClientSenderOpen(row->gate, _clientState, _gameMaster);
}

// Takes only the flags from the row and does not look at the gate. Callers test IsSenderOpen or
// OpenSender first, or rely on a row whose gate is Any, as AssignPlayer does. A message whose type
// has no row is dropped without a report.
void NetworkClientEndpoint::SendByRow(NetworkSimpleObject &message) {
  const ClientSenderRow *row = FindClientSenderRow(message.GetNMType(NMCCreate));
  if (!row) return;
  (void)SendMsgToServer(&message, row->flags);
}

// The counterpart of SendByRow for callers that have not tested the gate: it does so itself and
// drops the message in an excluded state. A type without a row passes with no gate at all and goes
// guaranteed, so adding a row for such a type can start to hold its messages back.
void NetworkClientEndpoint::SendGameMessage(NetworkSimpleObject &message) {
  const ClientSenderRow *row = FindClientSenderRow(message.GetNMType(NMCCreate));
  if (!row) {
    (void)SendMsgToServerGuaranteed(&message);
    return;
  }
  if (!IsClientSenderOpen(row->gate, _clientState, _gameMaster)) return;
  (void)SendMsgToServer(&message, row->flags);
}

namespace {
// The client of the manager when the sender of the type sends in its
// state; null otherwise (no client, or a state the row excludes).
NetworkClientEndpoint *OpenSender(const NetworkManager &manager, int32_t type) {
  // The client is tested before its state is asked, so a manager without a client yields null
  // instead of a call through a null pointer.
  NetworkClientEndpoint *client = manager.GetClientEndpoint();
  return client && client->IsSenderOpen(type) ? client : nullptr;
}

// The group of the person's AI brain; null for a null person, one without
// a brain or a brain without a group.
AIGroup *PersonGroup(const Person *person) {
  const AIBrain *brain = person ? person->GetBrain() : nullptr;
  return brain ? brain->GetGroup() : nullptr;
}

// Null for a null brain and for a brain that is not an AIUnit. The callers put the result into the
// message without a test, so in both cases the message still goes out, with a null unit.
AIUnit *AsUnit(AIBrain *brain) { return dynamic_cast<AIUnit *>(brain); }

// The name of a difficulty value; empty for one outside the names.
RString SenderDifficultyName(int32_t difficulty) {
  // The range test comes before the name is read. With three names, 0 to 2 give a name, while -1
  // and 3 give the empty string, which SelectMission and VoteMission then pass on as the
  // difficulty.
  const Config &config = Glob().config;
  if (difficulty < 0 || difficulty >= config.diffNames.RowCount()) return RString();
  return RString(config.diffNames.GetName(difficulty).Data());
}
} // namespace

// Each row below: the gate first (nothing is built in a state the row
// excludes), then the message filled in its format's order and sent.
#define CLIENT_SENDER_OPEN(Class)                                                                            \
  NetworkClientEndpoint *client = OpenSender(*this, Class::Type);                                            \
  if (!client) return;                                                                                       \
  Class message;
// Works only after CLIENT_SENDER_OPEN in the same scope, because it uses the client and message
// locals declared there. OPEN expands to several statements, one of them a return, so it has to
// stand at the top level of a void method and not as the body of an unbraced if. Both macros are
// undefined again after the last method built with them.
#define CLIENT_SENDER_SEND() client->SendByRow(message)

void NetworkManager::AskForDamage(Object *object, EntityAI *owner, const Vector3P &position, float value, float range,
                                  const RString &ammo) {
  CLIENT_SENDER_OPEN(AskForDamageMessage)
  message.who = object;
  message.owner = owner;
  message.modelPos = position;
  message.val = value;
  message.valRange = range;
  message.ammo = ammo;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForSetDamage(Object *object, float damage) {
  CLIENT_SENDER_OPEN(AskForSetDamageMessage)
  message.who = object;
  message.dammage = damage;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForGetIn(Person *soldier, Transport *vehicle, int32_t position, Turret *turret,
                                 int32_t cargoIndex) {
  CLIENT_SENDER_OPEN(AskForGetInMessage)
  message.soldier = soldier;
  message.vehicle = vehicle;
  message.position = position;
  message.turret = turret;
  message.cargoIndex = cargoIndex;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForGetOut(Person *soldier, Transport *vehicle, Turret *turret, bool eject, bool parachute) {
  CLIENT_SENDER_OPEN(AskForGetOutMessage)
  message.soldier = soldier;
  message.vehicle = vehicle;
  message.turret = turret;
  message.parachute = parachute;
  message.eject = eject;
  CLIENT_SENDER_SEND();
}

// The unnamed Person argument is not part of the message; the request is described by the soldier,
// vehicle, action and cargo index alone. The action number travels in the field called type.
void NetworkManager::AskForChangePosition(Person *person, EntityAIFull *vehicle, int32_t action, Person *,
                                          int32_t cargoIndex) {
  CLIENT_SENDER_OPEN(AskForChangePositionMessage)
  message.soldier = person;
  // The message takes a Transport, so an entity of another kind becomes null here and the request
  // is sent without a vehicle.
  message.vehicle = dynamic_cast<Transport *>(vehicle);
  message.type = action;
  message.cargoIndex = cargoIndex;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForSelectWeapon(EntityAIFull *entity, Turret *turret, int32_t slot) {
  CLIENT_SENDER_OPEN(AskForSelectWeaponMessage)
  message.vehicle = entity;
  message.turret = turret;
  message.weapon = slot;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForAmmo(EntityAIFull *entity, Turret *turret, int32_t slot, int32_t burst) {
  CLIENT_SENDER_OPEN(AskForAmmoMessage)
  message.vehicle = entity;
  message.turret = turret;
  message.weapon = slot;
  message.burst = burst;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForAddImpulse(Entity *entity, const Vector3P &force, const Vector3P &torque) {
  CLIENT_SENDER_OPEN(AskForAddImpulseMessage)
  message.vehicle = entity;
  message.force = force;
  message.torque = torque;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForMoveVector(Object *object, const Vector3P &position) {
  CLIENT_SENDER_OPEN(AskForMoveVectorMessage)
  message.vehicle = object;
  message.pos = position;
  CLIENT_SENDER_SEND();
}

// Goes out under the AskForMoveMatrix row. The transform is split into its position and its
// orientation, which the message holds as separate fields; AskForMoveVector is the variant that
// sends a position only.
void NetworkManager::AskForMoveObject(Object *object, const Matrix4P &transform) {
  CLIENT_SENDER_OPEN(AskForMoveMatrixMessage)
  message.vehicle = object;
  message.pos = transform.Position();
  message.orient = transform.Orientation();
  CLIENT_SENDER_SEND();
}

// The direction is easy to swap: the first group is the one that joins, the second is the one it
// joins.
void NetworkManager::AskForJoinGroups(AIGroup *from, AIGroup *to) {
  CLIENT_SENDER_OPEN(AskForJoinGroupMessage)
  message.join = from;
  message.group = to;
  CLIENT_SENDER_SEND();
}

void NetworkManager::ExplosionDamageEffects(EntityAI *shooter, Object *hitObject, const HitInfo &info, int component,
                                            bool enemyHit, float factor, float effectsFactor) {
  // Without an ammunition type the other machines could make no effect.
  if (!info.ammo) return;
  CLIENT_SENDER_OPEN(ExplosionDamageEffectsMessage)
  message.owner = shooter;
  message.directHit = hitObject;
  message.componentIndex = component;
  // The ammunition type is sent by name, not as a pointer. Reading that name is also why the null
  // test on info.ammo has to stay ahead of this line.
  message.type = info.ammo->GetName();
  message.pos = info.position;
  message.surfNormal = info.surfaceNormal;
  message.inSpeed = info.velocity;
  message.outSpeed = info.objectVelocity;
  message.enemyDamage = enemyHit;
  message.energyFactor = factor;
  message.explosionFactor = effectsFactor;
  CLIENT_SENDER_SEND();
}

// The magazine is identified by its creator and id pair and the object itself is not sent. Both
// numbers are read from it below, so a null magazine ends the call before the gate is even asked.
void NetworkManager::FireWeapon(EntityAIFull *entity, Person *gunner, int32_t slot, const Magazine *magazine,
                                Object *target, const Vector3P &aimPosition) {
  if (!magazine) return;
  CLIENT_SENDER_OPEN(FireWeaponMessage)
  message.vehicle = entity;
  message.gunner = gunner;
  // An object that is not an EntityAI cannot be named as the target; the cast makes it null and
  // the shot is still sent, with its aim position.
  message.target = dynamic_cast<EntityAI *>(target);
  message.pos = aimPosition;
  message.weapon = slot;
  message.magazineCreator = magazine->_creator;
  message.magazineId = magazine->_id;
  CLIENT_SENDER_SEND();
}

void NetworkManager::UpdateWeapons(EntityAIFull *entity) {
  CLIENT_SENDER_OPEN(UpdateWeaponsMessage)
  message.vehicle = entity;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AddWeaponCargo(EntityAI *entity, const RString &weapon) {
  CLIENT_SENDER_OPEN(AddWeaponCargoMessage)
  message.vehicle = entity;
  message.weapon = weapon;
  CLIENT_SENDER_SEND();
}

void NetworkManager::RemoveWeaponCargo(EntityAI *entity, const RString &weapon) {
  CLIENT_SENDER_OPEN(RemoveWeaponCargoMessage)
  message.vehicle = entity;
  message.weapon = weapon;
  CLIENT_SENDER_SEND();
}

// The magazine object itself goes into the message here, whereas RemoveMagazineCargo names a type
// and an ammunition count and so needs no particular magazine.
void NetworkManager::AddMagazineCargo(EntityAI *entity, const Magazine *magazine) {
  CLIENT_SENDER_OPEN(AddMagazineCargoMessage)
  message.vehicle = entity;
  // The counted reference only carries the magazine into the message.
  message.magazine = const_cast<Magazine *>(magazine);
  CLIENT_SENDER_SEND();
}

void NetworkManager::RemoveMagazineCargo(EntityAI *entity, const RString &type, int32_t ammo) {
  CLIENT_SENDER_OPEN(RemoveMagazineCargoMessage)
  message.vehicle = entity;
  message.type = type;
  message.ammo = ammo;
  CLIENT_SENDER_SEND();
}

void NetworkManager::VehicleDestroyed(EntityAI *killed, EntityAI *killer) {
  // A creator of 0 is treated as having no identity on the network. A killed entity like that
  // sends nothing, but a killer like that is merely left out: killed with creator 3 and killer
  // with creator 0 still sends the message, its killer field untouched. The null tests come first
  // because the id is read through the pointer.
  if (!killed || killed->GetNetworkId().creator == 0) return;
  CLIENT_SENDER_OPEN(VehicleDestroyedMessage)
  message.killed = killed;
  if (killer && killer->GetNetworkId().creator != 0) message.killer = killer;
  CLIENT_SENDER_SEND();
}

void NetworkManager::SetFlagOwner(Person *owner, EntityAI *carrier) {
  CLIENT_SENDER_OPEN(SetFlagOwnerMessage)
  message.owner = owner;
  message.carrier = carrier;
  CLIENT_SENDER_SEND();
}

// Fills the same two fields as SetFlagOwner, the person again going into owner; only the message
// type tells the two requests apart.
void NetworkManager::SetFlagCarrier(Person *person, EntityAI *carrier) {
  CLIENT_SENDER_OPEN(SetFlagCarrierMessage)
  message.owner = person;
  message.carrier = carrier;
  CLIENT_SENDER_SEND();
}

// The body is narrowed to a Person. Any other entity becomes null, and the message is sent all the
// same.
void NetworkManager::AskForHideBody(EntityAI *body) {
  CLIENT_SENDER_OPEN(AskForHideBodyMessage)
  message.vehicle = dynamic_cast<Person *>(body);
  CLIENT_SENDER_SEND();
}

void NetworkManager::ShowTarget(Object *person, Target *target) {
  CLIENT_SENDER_OPEN(ShowTargetMessage)
  message.vehicle = dynamic_cast<Person *>(person);
  // The message holds the entity behind the target, not the Target record, so the entity is looked
  // up here; a null target gives a null entity.
  message.target = target ? target->GetEntity() : nullptr;
  CLIENT_SENDER_SEND();
}

void NetworkManager::GroupSynchronization(AIGroup *group, int index, bool active) {
  CLIENT_SENDER_OPEN(GroupSynchronizationMessage)
  message.group = group;
  message.synchronization = index;
  message.active = active;
  CLIENT_SENDER_SEND();
}

void NetworkManager::DetectorActivation(Detector *detector, bool active) {
  CLIENT_SENDER_OPEN(DetectorActivationMessage)
  message.detector = detector;
  message.active = active;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForDeleteVehicle(Entity *entity) {
  CLIENT_SENDER_OPEN(AskForDeleteVehicleMessage)
  message.vehicle = entity;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForReceiveUnitAnswer(AIUnit *from, AISubgroup *to, int answer) {
  CLIENT_SENDER_OPEN(AskForReceiveUnitAnswerMessage)
  message.from = from;
  message.to = to;
  message.answer = answer;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForGroupRespawn(Person *person, EntityAI *killer) {
  CLIENT_SENDER_OPEN(AskForGroupRespawnMessage)
  message.person = person;
  message.killer = killer;
  // The group is read from the person's brain at the moment of the call, so a person whose brain
  // has already lost its group sends a null group. The from field is the client's own player
  // number, not one taken from the person.
  message.group = PersonGroup(person);
  message.from = client->GetPlayer();
  CLIENT_SENDER_SEND();
}

// The cast turns an entity that is not a Mine into null, which is sent as it is.
void NetworkManager::AskForActivateMine(Entity *mine, bool active) {
  CLIENT_SENDER_OPEN(AskForActivateMineMessage)
  message.mine = dynamic_cast<Mine *>(mine);
  message.activate = active;
  CLIENT_SENDER_SEND();
}

void NetworkManager::VehicleDamaged(EntityAI *damaged, EntityAI *shooter, float damage, const RString &ammo) {
  CLIENT_SENDER_OPEN(VehicleDamagedMessage)
  message.damaged = damaged;
  message.killer = shooter;
  message.damage = damage;
  message.ammo = ammo;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForInflameFire(Fireplace *fireplace, bool burning) {
  CLIENT_SENDER_OPEN(AskForInflameFireMessage)
  message.fireplace = fireplace;
  message.fire = burning;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForAnimationPhase(Entity *entity, const RString &name, float phase) {
  CLIENT_SENDER_OPEN(AskForAnimationPhaseMessage)
  message.vehicle = entity;
  message.animation = name;
  message.phase = phase;
  CLIENT_SENDER_SEND();
}

void NetworkManager::IncomingMissile(EntityAI *target, const RString &ammo, EntityAI *shooter) {
  CLIENT_SENDER_OPEN(IncomingMissileMessage)
  message.target = target;
  message.ammo = ammo;
  message.owner = shooter;
  CLIENT_SENDER_SEND();
}

// The weapon type travels by name, which is why a null weapon ends the call before anything else;
// ReplaceWeapon, ReturnWeapon and, with a magazine type, AskMagazine follow the same pattern. The
// room argument fills the field called slots.
void NetworkManager::AskWeapon(EntityAI *giver, EntityAIFull *taker, const WeaponType *weapon, int32_t room) {
  if (!weapon) return;
  CLIENT_SENDER_OPEN(AskWeaponMessage)
  message.from = giver;
  message.to = taker;
  message.weapon = weapon->GetName();
  message.slots = room;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskMagazine(EntityAI *giver, EntityAIFull *taker, const MagazineType *type) {
  if (!type) return;
  CLIENT_SENDER_OPEN(AskMagazineMessage)
  message.from = giver;
  message.to = taker;
  message.type = type->GetName();
  CLIENT_SENDER_SEND();
}

void NetworkManager::ReplaceWeapon(EntityAI *from, EntityAIFull *to, const WeaponType *weapon) {
  if (!weapon) return;
  CLIENT_SENDER_OPEN(ReplaceWeaponMessage)
  message.from = from;
  message.to = to;
  message.weapon = weapon->GetName();
  CLIENT_SENDER_SEND();
}

// The magazine itself is handed to the message rather than a type name, so nothing is read through
// the pointer here. ReturnMagazine does the same.
void NetworkManager::ReplaceMagazine(EntityAI *from, EntityAIFull *to, Magazine *magazine, bool reload) {
  CLIENT_SENDER_OPEN(ReplaceMagazineMessage)
  message.from = from;
  message.to = to;
  message.magazine = magazine;
  message.reload = reload;
  CLIENT_SENDER_SEND();
}

void NetworkManager::ReturnWeapon(EntityAI *giver, const WeaponType *weapon) {
  if (!weapon) return;
  CLIENT_SENDER_OPEN(ReturnWeaponMessage)
  message.from = giver;
  message.weapon = weapon->GetName();
  CLIENT_SENDER_SEND();
}

void NetworkManager::ReturnMagazine(EntityAI *giver, Magazine *magazine) {
  CLIENT_SENDER_OPEN(ReturnMagazineMessage)
  message.from = giver;
  message.magazine = magazine;
  CLIENT_SENDER_SEND();
}

void NetworkManager::CancelTakeFlag(EntityAI *carrier) {
  CLIENT_SENDER_OPEN(CancelTakeFlagMessage)
  message.flag = carrier;
  CLIENT_SENDER_SEND();
}

void NetworkManager::SetRoleIndex(AIBrain *unit, int32_t index) {
  CLIENT_SENDER_OPEN(SetRoleIndexMessage)
  message.unit = AsUnit(unit);
  message.roleIndex = index;
  CLIENT_SENDER_SEND();
}

// Sent as a RevealTarget message, so that row decides the gate and the flags. The player argument
// is the addressee, and a target that is not an EntityAI becomes null.
void NetworkManager::ShareTarget(int32_t player, AIGroup *group, Object *target) {
  CLIENT_SENDER_OPEN(RevealTargetMessage)
  message.to = player;
  message.group = group;
  message.target = dynamic_cast<EntityAI *>(target);
  CLIENT_SENDER_SEND();
}

// Carries a damage result that is already worked out: the total and the separate hits.
// AskForDamage instead sends the inputs, that is position, value, range and ammunition.
void NetworkManager::AskForApplyDoDamage(Object *object, EntityAI *killer, const DamageResult &result,
                                         const RString &ammo) {
  CLIENT_SENDER_OPEN(AskForApplyDoDamageMessage)
  message.who = object;
  message.owner = killer;
  message.ammo = ammo;
  message.damage = result.total;
  // Room for the hits is made once, then they are appended in order, so each keeps its index. A
  // result with hits 0.2 and 0.5 gives a message with the same two values at 0 and 1; one without
  // hits gives an empty list next to the total.
  message.hits.Realloc(result.hits.Size());
  for (float hit : result.hits) message.hits.Add(hit);
  CLIENT_SENDER_SEND();
}

void NetworkManager::HackedData(const RString &bankName) {
  CLIENT_SENDER_OPEN(HackedDataMessage)
  message.type = 2;
  message.filename = bankName;
  CLIENT_SENDER_SEND();
}

void NetworkManager::StaticObjectDestructed(Object *object, int32_t how) {
  CLIENT_SENDER_OPEN(StaticObjectDestructedMessage)
  message.object = object;
  // The message knows only yes or no, so any number other than 0 becomes true: 0 gives false, 1
  // and 3 both give true.
  message.now = how != 0;
  CLIENT_SENDER_SEND();
}

// The leading :: picks the message class from the global scope. Inside a member function a plain
// name is looked up in the class and its bases first, so a member of the same name would hide it.
void NetworkManager::HCRemoveGroup(AIUnit *unit, AIGroup *group) {
  CLIENT_SENDER_OPEN(::HCRemoveGroupMessage)
  message.unit = unit;
  message.group = group;
  CLIENT_SENDER_SEND();
}

void NetworkManager::HCClearGroups(AIUnit *unit) {
  CLIENT_SENDER_OPEN(::HCClearGroupsMessage)
  message.unit = unit;
  CLIENT_SENDER_SEND();
}

void NetworkManager::GroupSetUnconsciousLeader(AIBrain *unit, AIGroup *group) {
  CLIENT_SENDER_OPEN(GroupSetUnconsciousLeaderMessage)
  message.unit = AsUnit(unit);
  message.group = group;
  CLIENT_SENDER_SEND();
}

// The arguments come in the reverse order of GroupSetUnconsciousLeader, group first, but they fill
// the same fields. A leader that is not an AIUnit arrives in the message as null.
void NetworkManager::GroupSelectLeader(AIGroup *group, AIBrain *leader) {
  CLIENT_SENDER_OPEN(GroupSelectLeaderMessage)
  message.unit = AsUnit(leader);
  message.group = group;
  CLIENT_SENDER_SEND();
}

// The unnamed bool is not sent. The target is narrowed to an EntityAI and is null for any other
// object.
void NetworkManager::AskForFireWeapon(EntityAIFull *entity, Turret *turret, int32_t slot, Object *target, bool) {
  CLIENT_SENDER_OPEN(AskForFireWeaponMessage)
  message.vehicle = entity;
  message.turret = turret;
  message.weapon = slot;
  message.target = dynamic_cast<EntityAI *>(target);
  CLIENT_SENDER_SEND();
}

// Sent under the AskForOrderGetIn type. The message takes the brain as it is, with no cast to
// AIUnit, so brains of other kinds keep their identity here.
void NetworkManager::AskForGetInOrdered(AIBrain *unit, bool ordered) {
  CLIENT_SENDER_OPEN(AskForOrderGetInMessage)
  message.unit = unit;
  message.flag = ordered;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AskForAllowGetIn(AIBrain *unit, bool allow) {
  CLIENT_SENDER_OPEN(AskForAllowGetInMessage)
  message.unit = unit;
  message.flag = allow;
  CLIENT_SENDER_SEND();
}

// Reads like an assignment: the left group receives the waypoints and the right one supplies them.
// Swapping the arguments would overwrite the wrong group's route.
void NetworkManager::WaypointsCopy(AIGroup *left, AIGroup *right) {
  CLIENT_SENDER_OPEN(WaypointsCopyMessage)
  message.to = left;
  message.from = right;
  CLIENT_SENDER_SEND();
}

void NetworkManager::AttachObject(Object *object, Object *target, int32_t memoryPoint, const Vector3P &offset,
                                  int32_t flags) {
  CLIENT_SENDER_OPEN(AttachObjectMessage)
  message.obj = object;
  message.attachTo = target;
  message.memIndex = memoryPoint;
  message.pos = offset;
  message.flags = flags;
  CLIENT_SENDER_SEND();
}

void NetworkManager::DetachObject(Object *object) {
  CLIENT_SENDER_OPEN(DetachObjectMessage)
  message.obj = object;
  CLIENT_SENDER_SEND();
}

#undef CLIENT_SENDER_OPEN
#undef CLIENT_SENDER_SEND

// ---- chat ----

namespace {
// The first 150 characters of a chat text.
RString ChatSendText(const RString &text) {
  // A null string is replaced by an empty one first, since strlen must not be given null. The
  // limit counts char units: a text of 200 is cut to 150, one of 20 stays whole. The shortened
  // string is built from a pointer and a length, so the caller's text is not changed.
  const char *chars = text.Data() ? text.Data() : "";
  return RString(std::string(chars, std::min<size_t>(std::strlen(chars), ClientChatSendLimit)).c_str());
}

// The brain that speaks for the sending unit; none for another object.
AIBrain *ChatSenderBrain(NetworkObject *sender) {
  // The cast also accepts a null sender and gives null for it, so the chat message then carries no
  // speaking brain.
  auto *entity = dynamic_cast<EntityAI *>(sender);
  return entity ? entity->GetCommanderBrain() : nullptr;
}

// Null entries are dropped and the rest keep their order, so the list can be shorter than the
// argument: A, null, B becomes A, B. Code that reads the result must not match its positions with
// those of the original array.
RefArray<NetworkObject> ChatUnits(const AutoArray<NetworkObject *> &units) {
  RefArray<NetworkObject> list;
  for (NetworkObject *unit : units)
    if (unit) list.Add(unit);
  return list;
}

// A key of the string table followed by its plain arguments.
AutoArray<LocalizedString> ChatLocalizedTexts(const RString &key, const AutoArray<RString> &args) {
  // Only the first entry gets kind 1, which marks its text as a key; the arguments keep the
  // default kind and stand as plain text. A key with the arguments "Bob" and "3" gives three
  // entries in that order. With no arguments the list holds the key alone, so it is not empty.
  AutoArray<LocalizedString> texts;
  LocalizedString format;
  format.text = key;
  format.kind = 1;
  texts.Add(format);
  for (const RString &arg : args) {
    LocalizedString text;
    text.text = arg;
    texts.Add(text);
  }
  return texts;
}
} // namespace

// ---- the rows the client's own senders take ----

void NetworkManager::PlaySound(const RString &name, const Vector3P &position, const Vector3P &speed, float volume,
                               float frequency, AbstractWave *wave) {
  // From here on the manager only forwards: without a client the call does nothing and reports
  // nothing. Gates and flags are left to the client's own method.
  if (auto *client = GetClientEndpoint()) client->PlaySound(name, position, speed, volume, frequency, wave);
}

void NetworkManager::SoundState(AbstractWave *wave, int32_t state) {
  if (auto *client = GetClientEndpoint()) client->SoundState(wave, state);
}

void NetworkManager::AssignPlayer(int32_t role, int32_t player, int32_t flags) {
  // The false asks for the whole role to be sent, not the short update, and so also turns on the
  // test that skips an unchanged assignment.
  if (auto *client = GetClientEndpoint()) client->AssignPlayer(role, player, flags, false);
}

void NetworkManager::ChatChannel(int32_t channel, const RString &text) {
  if (auto *client = GetClientEndpoint()) client->ChatChannel(channel, text);
}

void NetworkManager::Chat(int32_t channel, const RString &sender, const AutoArray<NetworkObject *> &units,
                          const RString &text) {
  if (auto *client = GetClientEndpoint()) client->Chat(channel, sender, units, text);
}

void NetworkManager::ChatUnit(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &units,
                              const RString &text) {
  if (auto *client = GetClientEndpoint()) client->ChatUnit(channel, sender, units, text);
}

void NetworkManager::LocalizedChat(int32_t channel, const RString &key, const AutoArray<RString> &args) {
  // This variant has no speaker and no list of units: the name is empty and the receivers are
  // described by the channel alone.
  if (auto *client = GetClientEndpoint())
    client->LocalizedChat(channel, RString(), AutoArray<NetworkObject *>(), ChatLocalizedTexts(key, args));
}

void NetworkManager::LocalizedChatUnit(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &units,
                                       const RString &key, const AutoArray<RString> &args) {
  if (auto *client = GetClientEndpoint())
    client->LocalizedChatUnit(channel, sender, units, ChatLocalizedTexts(key, args));
}

void NetworkManager::LocalizedChatChannel(int32_t channel, const RString &key, const AutoArray<RString> &args) {
  if (auto *client = GetClientEndpoint()) client->LocalizedChatChannel(channel, ChatLocalizedTexts(key, args));
}

void NetworkManager::RadioChat(int32_t channel, AIBrain *sender, const AutoArray<NetworkObject *> &units,
                               const RString &text, const AutoArray<RadioWord> &words) {
  if (auto *client = GetClientEndpoint()) client->RadioChat(channel, sender, units, text, words);
}

void NetworkManager::RadioChatWave(int32_t channel, const AutoArray<NetworkObject *> &units, const RString &wave,
                                   AIBrain *sender, const RString &senderName) {
  if (auto *client = GetClientEndpoint()) client->RadioChatWave(channel, units, wave, sender, senderName);
}

void NetworkManager::TransferFile(const RString &destination, const RString &source) {
  // The client's result is dropped, so a caller of the manager cannot tell whether any part of the
  // file was sent.
  if (auto *client = GetClientEndpoint()) (void)client->TransferFileToServer(destination, source);
}

void NetworkManager::SelectMission(const RString &mission, int32_t value) {
  if (auto *client = GetClientEndpoint()) client->SelectMission(mission, value);
}

void NetworkManager::VoteMission(const RString &mission, int32_t value) {
  if (auto *client = GetClientEndpoint()) client->VoteMission(mission, value);
}

// ---- the client's senders with steps of their own ----

void NetworkClientEndpoint::AttachPerson(Person *person) {
  // A null person is allowed: the person and the unit are then both null in the message. Otherwise
  // the unit is the brain the person has at this moment, so a new brain has to be in place before
  // the call.
  if (!IsSenderOpen(NMTAttachPerson)) return;
  AttachPersonMessage message;
  message.person = person;
  message.unit = person ? person->GetBrain() : nullptr;
  SendByRow(message);
}

// The entry keeps a link to its group; the link is resolved here, when the message is filled, so
// the message carries the group as it stands at the time of sending.
void NetworkClientEndpoint::HCSetGroup(AIUnit *unit, const AIHCGroup &entry) {
  if (!IsSenderOpen(NMTHCSetGroup)) return;
  HCSetGroupMessage message;
  message.unit = unit;
  message.group = entry.group.GetLink();
  message.team = entry.team;
  message.name = entry.name;
  SendByRow(message);
}

void NetworkClientEndpoint::AssignPlayer(int32_t role, int32_t player, int32_t flags, bool updateOnly) {
  // The index is checked before the role table is read; a role outside the table is ignored
  // without a report.
  if (role < 0 || role >= _roles.Size()) return;
  const PlayerRole &current = _roles[role];
  // A request that changes nothing is not sent: for a role held by player 5 with flags 0, asking
  // for player 5 and flags 0 again ends here. An update skips this test, because it also carries
  // the life state, which the comparison does not cover.
  if (!updateOnly && current.player == player && current.flags == flags) return;
  // The changes go into a copy. This method does not write to the role table, so the table still
  // shows the old player after the call, and the same request made again before the table changes
  // is sent again.
  PlayerRole info = current;
  info.player = player;
  info.flags = flags;
  if (info.flags & PlayerRole::PRFLocked)
    FailedAssertion(ClientSendersFile, ClientSendersLockedLine, "!info.GetFlag(PRFLocked)");
  // The short form carries the index, the player and the life state taken from the current role;
  // the flags argument is not part of it. Its row has the gate Any, so SendByRow is called without
  // a gate test.
  if (updateOnly) {
    PlayerRoleUpdateMessage update;
    update.index = role;
    update.player = info.player;
    update.lifeState = info.lifeState;
    SendByRow(update);
    return;
  }
  // The whole role with its index, as the server sends roles.
  SendPlayerRoleMessage(*this, 1, info, role);
}

bool NetworkClientEndpoint::TransferFileToServer(const RString &destination, const RString &source) {
  if (!IsSenderOpen(NMTTransferFileToServer)) return false;
  // The segments are cut as the file is read: a file that cannot be read,
  // is empty or too large sends none, and one that turns out shorter than
  // its size stops at the short read (the segments sent so far stand).
  const int32_t sent = CutFileIntoSegments(source.Data(), destination, [this](TransferFileMessage &segment) {
    // The cutter produces segments of one message type while the server is sent another with the
    // same fields, so each field is copied over. The lambda sends every segment before the next
    // one is handed to it, and the offsets and segment numbers pass through unchanged.
    TransferFileToServerMessage message;
    message.path = segment.path;
    message.data = segment.data;
    message.totSize = segment.totSize;
    message.offset = segment.offset;
    message.totSegments = segment.totSegments;
    message.curSegment = segment.curSegment;
    SendByRow(message);
  });
  // True means that at least one segment was sent, not that the file is complete: a read that
  // stops after three of five segments still returns true.
  return sent > 0;
}

// Answers one request about a file: it looks for a signature made with one of the accepted keys
// and sends it under the index of the request. When no accepted key has signed the file, nothing
// is sent and the result is false, so the caller has to deal with that case itself.
bool NetworkClientEndpoint::DataSignatureAnswer(int32_t index, const RString &file, int32_t) {
  const std::string path = file.Data() ? file.Data() : "";
  DataSignature signature;
  if (!DataSignatures::FindSignature(signature, path.c_str(), _acceptedKeys.Data(), _acceptedKeys.Size()))
    return false;
  DataSignatureAnswerMessage answer;
  answer.index = index;
  answer._filename = file;
  answer.key.name = signature.name;
  answer.key.key = signature.key;
  answer.signature = signature.signature;
  if (!DataSignatures::GetHash(answer._hash, path.c_str()))
    FailedAssertion(ClientSendersFile, ClientSendersHashLine, "DataSignatures::GetHash(answer._hash, answer._filename)");
  SendByRow(answer);
  return true;
}

// The creator and the sound id together name the sound in later SoundState messages. With the
// counter at 7, the message carries 7 and the next sound gets 8. The gate is tested before the
// counter moves, so a sound that is held back uses up no number and leaves no record.
void NetworkClientEndpoint::PlaySound(const RString &name, const Vector3P &position, const Vector3P &speed,
                                      float volume, float frequency, AbstractWave *source) {
  if (!IsSenderOpen(NMTPlaySound)) return;
  PlaySoundMessage message;
  message.name = name;
  message.position = position;
  message.speed = speed;
  message.volume = volume;
  message.frequency = frequency;
  message.creator = _creatorId;
  message.soundId = _nextSoundId++;
  SendByRow(message);
  // Records whose wave is gone are removed before the new one is added, which keeps the list from
  // growing with finished sounds. A sound played without a wave still gets a record; its link is
  // null, so the next call that cleans the list removes it.
  std::erase_if(_soundList, [](const ClientSoundRecord &record) { return record.source.IsNull(); });
  _soundList.push_back(ClientSoundRecord{message.creator, message.soundId, TLink<AbstractWave>(source)});
}

// Translates a local wave into the creator and id pair it was sent with. A wave that PlaySound has
// not recorded, or a null one, sends nothing, since the message would have no sound to name.
void NetworkClientEndpoint::SoundState(AbstractWave *source, int32_t state) {
  if (!IsSenderOpen(NMTSoundState)) return;
  // The cleaning has to come before the search: found points into the list, and erasing afterwards
  // could leave it pointing at a moved or removed record.
  std::erase_if(_soundList, [](const ClientSoundRecord &record) { return record.source.IsNull(); });
  const ClientSoundRecord *found = nullptr;
  // The loop runs to the end without a break, so when a wave was played more than once the last
  // match wins. Records are appended, so that is the most recent sound id.
  for (const ClientSoundRecord &record : _soundList)
    if (source && record.source.GetLink() == source) found = &record;
  if (!found) return;
  SoundStateMessage message;
  message.state = state;
  message.creator = found->creator;
  message.soundId = found->soundId;
  SendByRow(message);
}


// The chat rows: guaranteed, with 2 added while the server is not playing.
template <class Message>
void NetworkClientEndpoint::SendChat(Message &message) {
  // Tests the gate by the row but takes its flags from here, so changing the flags of the Chat or
  // LocalizedChat row has no effect on these messages. The template is defined in this source file
  // and serves the message classes used below; a use in another source file would not find its
  // body.
  if (!IsSenderOpen(message.GetNMType(NMCCreate))) return;
  (void)SendMsgToServer(&message, NMFGuaranteed | GetChatSendFlag());
}

// Speaks to a whole channel: the units and the sender brain stay at their defaults, and the name
// is the player's own.
void NetworkClientEndpoint::ChatChannel(int32_t channel, const RString &text) {
  ChatMessage message;
  message.channel = channel;
  message.name = GetOwnPlayerName();
  message.text = ChatSendText(text);
  SendChat(message);
}

// The name shown is the caller's sender text, not the player's own, and no brain is attached;
// ChatUnit is the variant that does both the other way round.
void NetworkClientEndpoint::Chat(int32_t channel, const RString &sender, const AutoArray<NetworkObject *> &units,
                                 const RString &text) {
  ChatMessage message;
  message.channel = channel;
  message.units = ChatUnits(units);
  message.name = sender;
  message.text = ChatSendText(text);
  SendChat(message);
}

void NetworkClientEndpoint::ChatUnit(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &units,
                                     const RString &text) {
  ChatMessage message;
  message.channel = channel;
  message.sender = ChatSenderBrain(sender);
  message.units = ChatUnits(units);
  message.name = GetOwnPlayerName();
  message.text = ChatSendText(text);
  SendChat(message);
}

// The texts go out as given. The cut in ChatSendText applies to the plain Chat messages only,
// since here the first entry is a key that has to stay whole to be found.
void NetworkClientEndpoint::LocalizedChat(int32_t channel, const RString &sender,
                                          const AutoArray<NetworkObject *> &units,
                                          const AutoArray<LocalizedString> &texts) {
  LocalizedChatMessage message;
  message.channel = channel;
  message.units = ChatUnits(units);
  message.name = sender;
  message.texts = texts;
  SendChat(message);
}

void NetworkClientEndpoint::LocalizedChatUnit(int32_t channel, NetworkObject *sender,
                                              const AutoArray<NetworkObject *> &units,
                                              const AutoArray<LocalizedString> &texts) {
  LocalizedChatMessage message;
  message.channel = channel;
  message.sender = ChatSenderBrain(sender);
  message.units = ChatUnits(units);
  message.name = GetOwnPlayerName();
  message.texts = texts;
  SendChat(message);
}

void NetworkClientEndpoint::LocalizedChatChannel(int32_t channel, const AutoArray<LocalizedString> &texts) {
  LocalizedChatMessage message;
  message.channel = channel;
  message.name = GetOwnPlayerName();
  message.texts = texts;
  SendChat(message);
}

// Radio messages go through SendGameMessage and not SendChat, so their flags come from the row and
// the extra chat flag is not added. The sender is already a brain and needs no lookup, and both
// the text and the word list are sent.
void NetworkClientEndpoint::RadioChat(int32_t channel, AIBrain *sender, const AutoArray<NetworkObject *> &units,
                                      const RString &text, const AutoArray<RadioWord> &words) {
  RadioChatMessage message;
  message.channel = channel;
  message.sender = sender;
  message.units = ChatUnits(units);
  message.text = text;
  message.sentence = words;
  SendGameMessage(message);
}

void NetworkClientEndpoint::RadioChatWave(int32_t channel, const AutoArray<NetworkObject *> &units,
                                          const RString &wave, AIBrain *sender, const RString &senderName) {
  RadioChatWaveMessage message;
  message.channel = channel;
  message.sender = sender;
  message.units = ChatUnits(units);
  message.senderName = senderName;
  message.wave = wave;
  SendGameMessage(message);
}

void NetworkClientEndpoint::SelectMission(const RString &mission, int32_t difficulty) {
  if (IsSenderOpen(NMTNetworkCommand)) {
    NetworkCommandMessage message;
    message.type = 5;
    const RString name = SenderDifficultyName(difficulty);
    // The name is held in a local so that its characters stay alive while the loop reads them.
    // Null strings become empty ones, because strlen follows.
    const char *texts[2] = {mission.Data() ? mission.Data() : "", name.Data() ? name.Data() : ""};
    // Both strings are packed one after the other, each with its closing zero, which is why the
    // inner loop runs to i <= n. Mission "ab" with difficulty "x" gives five bytes: a, b, 0, x, 0.
    // An empty difficulty name still adds its zero, so a reader finds two strings in every case.
    for (const char *text : texts)
      for (size_t i = 0, n = std::strlen(text); i <= n; ++i) message.content.Add(uint8_t(text[i]));
    SendByRow(message);
  }
  // Cleared even when the gate was closed and nothing was sent, so a call ends the pending mission
  // choice on this client in either case.
  _gameMasterSelectMission = false;
  _missionListReceived = false;
}

// The difficulty is turned from a number into its name first, as SelectMission does; a number
// outside the names is voted with an empty name.
void NetworkClientEndpoint::VoteMission(const RString &mission, int32_t difficulty) {
  SendVoteMission(mission, SenderDifficultyName(difficulty));
}

// ---- script values ----

namespace {
// Shifting puts the lowest byte first whatever the byte order of the machine: 5 is written as 5,
// 0, 0, 0 and 258 as 2, 1, 0, 0.
void WriteUint32(QOStream &out, uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  out.Write(bytes, 4);
}
// Takes eight bytes, the creator first and then the id. A reader has to take them in the same
// order.
void WriteNetworkId(QOStream &out, const NetworkId &id) {
  WriteUint32(out, uint32_t(id.creator));
  WriteUint32(out, uint32_t(id.id));
}
} // namespace

// Writes the length of the type name in four bytes, then the name without a closing zero, then the
// value. The length of the value is not written, so a reader has to know where the data ends. With
// a type name of four characters, a bool takes 4 + 4 + 1 = 9 bytes.
bool EncodeScriptValue(const GameValue &value, QOStream &out) {
  GameData *data = value.GetData();
  const GameType type = value.GetType();
  // A value without data or with a combined type cannot be sent, because the header has room for
  // one type name and the branches below each expect one exact type. The problem is logged and the
  // output is left as it was.
  if (!data || !type.IsSimple()) {
    LogReportLine("%s", UninitializedTransferMessage);
    return false;
  }
  // The value is made before anything is written, so a failure writes
  // nothing.
  QOStrStream body;
  if (type == GameScalar) {
    // The four bytes of the float are copied as they lie in memory, without the byte ordering that
    // WriteUint32 applies to integers.
    const float number = data->GetScalar();
    body.Write(&number, 4);
  } else if (type == GameBool) {
    body.Put(char(data->GetBool() ? 1 : 0));
  } else if (type == GameString) {
    // The text has neither a length nor a closing zero, so its end is the end of the data. An
    // empty or null string adds nothing, and the output then ends after the type name.
    const RString text = data->GetString();
    if (text.Data()) body.Write(text.Data(), uint32_t(std::strlen(text.Data())));
  } else if (type == GameObject) {
    // The static cast relies on the type comparison just made; a new branch has to pair its type
    // with the matching data class in the same way. A null object writes a default id, so the
    // value keeps its eight bytes and the reader needs no special case. Groups work alike.
    const Object *object = static_cast<const GameDataObject *>(data)->GetObject();
    WriteNetworkId(body, object ? object->GetNetworkId() : NetworkId{});
  } else if (type == GameGroup) {
    const AIGroup *group = static_cast<const GameDataGroup *>(data)->GetGroup();
    WriteNetworkId(body, group ? group->GetNetworkId() : NetworkId{});
  } else {
    // Types without a short form of their own are saved through an archive into the same body.
    // Both ways of failing return before the header is written, which is what keeps the output
    // untouched.
    ParamArchiveSave ar(ScriptValueTransferVersion, &GlobalGameState());
    if (data->Serialize(ar) != LSOK) return false;
    if (!ar.SaveStream(body, true)) return false;
  }
  // The name is read only now, after the value has succeeded. A type without a name gives length
  // 0, and then the value follows the four length bytes directly.
  const char *name = type.GetSingle()->_name.Data();
  const size_t length = name ? std::strlen(name) : 0;
  WriteUint32(out, uint32_t(length));
  if (length) out.Write(name, uint32_t(length));
  if (body.DataSize()) out.Write(body.Data(), body.DataSize());
  return true;
}

// Collects the encoding in a stream of its own and copies it over on success. The array is cleared
// first, so after a failure it is empty and does not still hold an earlier value.
bool EncodeScriptValue(const GameValue &value, AutoArray<uint8_t> &bytes) {
  bytes.Clear();
  QOStrStream out;
  if (!EncodeScriptValue(value, out)) return false;
  const auto *data = reinterpret_cast<const uint8_t *>(out.Data());
  bytes.Realloc(int(out.DataSize()));
  for (uint32_t i = 0; i < out.DataSize(); ++i) bytes.Add(data[i]);
  return true;
}

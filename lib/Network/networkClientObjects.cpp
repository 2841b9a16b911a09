// The client's network objects: the remote copies of what other machines
// simulate (created, updated and deleted on the server's word), owner
// changes in both directions, and the client's own objects (registered,
// announced to the server, announced again after a saved game was loaded,
// and deleted).
//
// Every id and number read here comes from the server's machine: the
// tables are searched, never indexed, by a received id, and a creation
// type's hook is found in a fixed table.
#include <cstdint>
#include <utility>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/seaGullAuto.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Buildings/dynSoundSource.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Smokes/crater.hpp"
#include "lib/Soldiers/manRespawn.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportMessages.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/entityList.hpp"
#include "lib/World/world.hpp"

namespace {
// The source positions of the checks of this file.
constexpr const char *ClientObjectsFile = "Lib/Network/networkClient";
// Each check passes its own number, so a failure report tells them apart. 3101 is shared by the
// three checks that a message carries an object id: in CreateRemoteObject, OnUpdateObject and
// SendCreation.
constexpr int ClientObjectsMessageLine = 3101;
constexpr int ClientObjectsRespawnLine = 3102;
constexpr int ClientObjectsLoadedLine = 3103;
constexpr int ClientObjectsTurretLine = 3104;
constexpr const char *ClientObjectsMessageExpression = "dynamic_cast<NetworkMessageNetworkObject *>(ctx.GetMsg())";
constexpr const char *ClientObjectsLoadedExpression = "false";
constexpr const char *ClientObjectsTurretExpression = "ok";
// Seconds before a unit or vehicle taken over from a leaving owner
// respawns.
constexpr float ClientOwnerRespawnDelay = 0.5f;
// The mission's respawn modes that place a respawn.
constexpr int32_t ClientRespawnInstant = 2;
constexpr int32_t ClientRespawnBase = 3;
// A brain's life state while it waits for its respawn.
constexpr int ClientLifeWaitingRespawn = 2;

// One level for the whole process, shared by every endpoint. From 1 up, creations, deletions and
// owner changes are logged; from 4 up, each applied update is logged too.
int GClientObjectDiagnostics = 0;

// Turns a class's static creation function into a plain function of the RemoteObjectCreator shape.
// The function is a template argument, so each class gets its own instance and the table can hold
// an ordinary pointer to it.
template <Ref<Entity> (*Create)(NetworkMessageContext &)> NetworkObject *ClientEntityCreator(NetworkMessageContext &ctx) {
  // The world's list holds the new entity: the answer outlives this Ref.
  Ref<Entity> entity = Create(ctx);
  return entity.GetRef();
}

// Written out because the template above accepts only functions that return Ref<Entity>, and this
// one returns Ref<Shot>; function pointer types must match exactly.
NetworkObject *ClientShotCreator(NetworkMessageContext &ctx) {
  Ref<Shot> shot = ShotCreateFromMessage(ctx);
  return shot.GetRef();
}

NetworkObject *ClientTurretCreator(NetworkMessageContext &ctx) { return Turret::CreateFromMessage(ctx); }

// One creation type and the hook that builds its object. The hook may be replaced at run time
// through SetRemoteObjectCreator; a null hook makes CreateRemoteObject report that the object
// cannot be created.
struct ClientCreationRow {
  int32_t type;
  RemoteObjectCreator create;
};

// The creation types and their classes' creation from a message; a class
// that has none yet answers null.
ClientCreationRow GClientCreationRows[] = {
    {NMTCreateObject, nullptr},
    {NMTCreateVehicle, ClientEntityCreator<&Entity::CreateFromMessage>},
    {NMTCreateDetector, ClientEntityCreator<&Detector::CreateObject>},
    {NMTCreateShot, ClientShotCreator},
    {NMTCreateCrater, ClientEntityCreator<&Crater::CreateFromMessage>},
    {NMTCreateCraterOnVehicle, ClientEntityCreator<&Crater::CreateFromMessage>},
    {NMTCreateObjectDestructed, ClientEntityCreator<&ObjectDestructed::CreateFromMessage>},
    {NMTCreateDynSoundSource, ClientEntityCreator<&DynSoundSource::CreateFromMessage>},
    {NMTCreateAICenter, nullptr},
    {NMTCreateAIGroup, nullptr},
    {NMTCreateAISubgroup, nullptr},
    {NMTCreateAIUnit, nullptr},
    {NMTCreateCommand, nullptr},
    {NMTCreateHelicopter, ClientEntityCreator<&Helicopter::CreateFromMessage>},
    {NMTCreateSeagull, ClientEntityCreator<&SeaGullAuto::CreateFromMessage>},
    {NMTCreateTurret, ClientTurretCreator},
    {NMTAIStatsMPRowCreate, nullptr},
    {NMTCreateDestructionEffects, ClientEntityCreator<&DestructionEffects::CreateFromMessage>},
};

// Hands out a pointer into the static table, so it stays valid and a caller can change the row
// through it. Null means the type is no creation type at all, which differs from a row whose hook
// is null.
ClientCreationRow *FindClientCreationRow(int32_t type) {
  for (ClientCreationRow &row : GClientCreationRows)
    if (row.type == type) return &row;
  return nullptr;
}

bool ClientTypeAmong(int32_t type, std::initializer_list<int32_t> types) {
  for (int32_t t : types)
    if (t == type) return true;
  return false;
}

// The name's Data() may be null, and the result goes straight to a %s in the log calls, so null
// becomes an empty text.
const char *ClientStateText(int32_t state) {
  const RStringB &name = GetClientStateName(state);
  return name.Data() ? name.Data() : "";
}

// The creation types whose extra fields are those of a vehicle.
bool IsVehicleCreationType(int32_t type) {
  // RegisterLoadedObjects relies on this list: for these types it casts the message to
  // NetworkMessageCreateVehicle, and a type added here whose message does not derive from that
  // would never be sent. Shots are left out on purpose of that cast and are accepted there
  // separately.
  return ClientTypeAmong(type, {NMTCreateVehicle, NMTCreateDetector, NMTCreateCrater, NMTCreateCraterOnVehicle,
                                NMTCreateObjectDestructed, NMTCreateHelicopter, NMTCreateSeagull,
                                NMTCreateDynSoundSource, NMTCreateDestructionEffects});
}

// A linear search that answers the first match, or -1. The index is good only until the table is
// next changed, so callers use or copy the entry before they delete or add.
template <class Info> int FindEntry(const AutoArray<Info> &table, const NetworkId &id) {
  for (int i = 0; i < table.Size(); ++i)
    if (table[i].id == id) return i;
  return -1;
}

// Creates every turret of a vehicle with its path; the walk visits all.
class NetworkClientCreateTurret : public ITurretFunc {
public:
  // Keeps references only: the client and the vehicle must outlive the walk, as they do in
  // CreateVehicleTurrets, where this object is a local.
  NetworkClientCreateTurret(NetworkClientEndpoint &client, Transport &vehicle) : _client(client), _vehicle(vehicle) {}
  bool operator()(EntityAI *, const TurretContext &context) override {
    // False means "go on" here, so a context without a turret is skipped and the rest of the walk
    // still runs.
    if (!context._turret) return false;
    AutoArray<int32_t> path;
    // The path is the turret's place within the vehicle's own turret tree. It travels in the
    // creation message beside the vehicle's id, because a turret is described there by its vehicle
    // and its place in it.
    const bool ok = TurretFindPath(_vehicle.GetTurrets(), context._turret, path);
    if (!ok) {
      FailedAssertion(ClientObjectsFile, ClientObjectsTurretLine, ClientObjectsTurretExpression);
      return false;
    }
    // True asks for a new id for the turret. The result is not looked at, so one turret that could
    // not be announced does not keep the others from being tried.
    _client.CreateTurret(&_vehicle, path, context._turret, true);
    return false;
  }

private:
  NetworkClientEndpoint &_client;
  Transport &_vehicle;
};
} // namespace

void NetworkClientEndpoint::SetObjectDiagnosticLevel(int level) { GClientObjectDiagnostics = level; }
int NetworkClientEndpoint::GetObjectDiagnosticLevel() { return GClientObjectDiagnostics; }

// Returns the hook that was there before, so that a caller can put it back later. The table is
// shared, so the change holds for every endpoint. Null comes back both for an unknown type, where
// nothing is changed, and for a row that had no hook.
RemoteObjectCreator NetworkClientEndpoint::SetRemoteObjectCreator(int32_t type, RemoteObjectCreator creator) {
  ClientCreationRow *row = FindClientCreationRow(type);
  if (!row) return nullptr;
  return std::exchange(row->create, creator);
}

RemoteObjectCreator NetworkClientEndpoint::GetRemoteObjectCreator(int32_t type) {
  const ClientCreationRow *row = FindClientCreationRow(type);
  return row ? row->create : nullptr;
}

// Sorts a message type into creation, generic, position or damage update. The creation table is
// asked first, so a type listed there is a creation whatever the later lists say. The answer -2
// means none of these, and HandleObjectMessage then falls through to its switch.
int32_t NetworkClientEndpoint::ObjectMessageClass(int32_t type) {
  if (FindClientCreationRow(type)) return NMCCreate;
  if (ClientTypeAmong(type, {64,  66,  69,  70,  72,  77,  79,  82,  84,  86,  88,  90,  91,  92,  93,  94,
                             95,  97,  98,  100, 101, 103, 105, 107, 108, 112, 118, 134, 137, 144, 190, 236}))
    return NMCUpdateGeneric;
  if (ClientTypeAmong(type, {67, 96, 99, 102, 104, 106, 109, 113, 119, 191, 237})) return NMCUpdatePosition;
  if (ClientTypeAmong(type, {NMTUpdateDamageVehicleAI, NMTUpdateDamageObject, NMTUpdateDamageVehicle}))
    return NMCUpdateDamage;
  return -2;
}

// ---- finding objects ----

NetworkObject *NetworkClientEndpoint::GetObject(const NetworkId &id) const {
  // A creator of 0 marks an object without a network id, so there is nothing to search for.
  if (id.creator == 0) return nullptr;
  // The landscape bounds a peer's static id to its squares and objects.
  if (id.creator == 1) return GetObjectFromId(ObjectId(id.id));
  // Remote copies are searched before own objects. A matching entry ends the search even when its
  // object is already gone: the soft link then gives null, and neither the other table nor the
  // manager is asked.
  if (const int i = FindEntry(_remoteObjects, id); i >= 0) return _remoteObjects[i].object.GetLink();
  if (const int i = FindEntry(_localObjects, id); i >= 0) return _localObjects[i].object.GetLink();
  // Only ids that stand in neither table get here.
  return NetworkManager::GetInstance().GetNetworkObject(id);
}

// ---- the messages ----

bool NetworkClientEndpoint::IsObjectMessageType(int32_t type) {
  // The types listed by name have no update class but are handled in the switch of
  // HandleObjectMessage. A new case there needs its type here as well, or this test will deny it.
  return ObjectMessageClass(type) != -2 ||
         ClientTypeAmong(type, {NMTChangeOwner, NMTDeleteObject, NMTDeleteCommand, NMTForceDeleteObject,
                                NMTMissionStats});
}

// Routes a message by its class: creations first, then the updates, then the single types of the
// switch. Some cases cast the message directly and others read a message struct through ctx; the
// direct casts need type to be the true type of message.
void NetworkClientEndpoint::HandleObjectMessage(NetworkMessage *message, int32_t type, NetworkMessageContext &ctx) {
  const int32_t cls = ObjectMessageClass(type);
  if (cls == NMCCreate) {
    CreateRemoteObject(type, ctx);
    return;
  }
  if (cls >= 0) {
    OnUpdateObject(ctx, cls, type);
    return;
  }
  switch (type) {
  case NMTChangeOwner: {
    const auto &data = static_cast<const NetworkMessageChangeOwner &>(*message);
    OnChangeOwner(data.creator, data.id, data.owner, data.disconnected);
    return;
  }
  case NMTDeleteObject: {
    // Deletions are dropped in the states in which OnUpdateObject drops updates too.
    if (_clientState < NCSMissionReceived) return;
    const auto &data = static_cast<const NetworkMessageDeleteObject &>(*message);
    DestroyRemoteObject(NetworkId{data.creator, data.id});
    return;
  }
  case NMTDeleteCommand: {
    if (_clientState < NCSMissionReceived) return;
    // This message is read through ctx rather than cast, because the subgroup in it has to be
    // turned into a link to a real object. If the reading fails, nothing has been changed yet.
    DeleteCommandMessage data;
    if (TransferFailed(data.TransferMsg(ctx))) return;
    const NetworkId id{data.creator, data.id};
    if (AISubgroup *subgroup = data.subgrp.GetLink())
      if (Command *command = dynamic_cast<Command *>(GetObject(id))) subgroup->DeleteCommand(command);
    // The entry goes after the subgroup has let go of the command: GetObject(id) above finds the
    // command through this very table, and would miss it if the entry were deleted first.
    if (const int i = FindEntry(_remoteObjects, id); i >= 0) {
      _remoteObjects.Delete(i);
      if (GClientObjectDiagnostics >= 1) NetworkLog("Client: remote command destroyed %d:%d", id.creator, id.id);
    }
    return;
  }
  case NMTForceDeleteObject: {
    ForceDeleteObjectMessage data;
    if (TransferFailed(data.TransferMsg(ctx))) return;
    NetworkObject *object = data.object.GetRef();
    // Only the machine that owns the object acts on the request. DeleteObject with true then tells
    // the server, while a remote copy named in the request is left alone.
    if (object && object->IsLocal()) DeleteObject(object->GetNetworkId(), true);
    return;
  }
  case NMTMissionStats: {
    const auto &data = static_cast<const NetworkMessageMissionStats &>(*message);
    SetLoadCounts(data.toCreate, data.toCreate, data.toUpdate, data.toUpdate);
    return;
  }
  default: return;
  }
}

// Builds the local copy of an object that another machine simulates. It checks the message and the
// client state, rejects a known id, lets the type's hook build the object, and records the copy in
// _remoteObjects, where updates, deletions and owner changes will find it. False means that no
// entry was added.
bool NetworkClientEndpoint::CreateRemoteObject(int32_t type, NetworkMessageContext &ctx) {
  const auto *data = dynamic_cast<const NetworkMessageNetworkObject *>(ctx.GetNetworkMessage());
  if (!data) {
    FailedAssertion(ClientObjectsFile, ClientObjectsMessageLine, ClientObjectsMessageExpression);
    return false;
  }
  const NetworkId id{data->objectCreator, data->objectId};
  if (_clientState <= NCSRoleAssigned) {
    LogDebugLine("Creation of %d:%d ignored, state %s", id.creator, id.id, ClientStateText(_clientState));
    return false;
  }
  // Counted before the checks that may still reject the creation, so a duplicate or a type without
  // a hook also counts as arrived. With 3 missing, a duplicate leaves 2; counted later, it would
  // leave 3 for good. The test for more than 0 keeps extra creations from taking the count below
  // zero.
  if (_clientState == NCSMissionReceived && _loadMissing[0] > 0) --_loadMissing[0];
  // The first object keeps the id. A second entry under the same id would never be reached,
  // because FindEntry stops at the first match.
  if (GetObject(id)) {
    LogReportLine("Object %d:%d already exists", id.creator, id.id);
    return false;
  }
  // A new context over the same message, set to the creation class. The last argument is false for
  // reading a message, where SendCreation passes true for writing one.
  NetworkMessageContext creation(ctx.GetNetworkMessage(), ctx.GetFormat(), NMCCreate, false);
  creation.SetComponent(this);
  const RemoteObjectCreator create = GetRemoteObjectCreator(type);
  NetworkObject *object = create ? create(creation) : nullptr;
  if (!object) {
    LogReportLine("Cannot create object %d:%d", id.creator, id.id);
    return false;
  }
  NetworkRemoteObjectInfo entry;
  entry.id = id;
  // The table holds a soft link and does not keep the object alive. Code that takes an object from
  // it must expect null once the object is gone.
  entry.object = SoftLink<NetworkObject>(object);
  _remoteObjects.Add(std::move(entry));
  if (GClientObjectDiagnostics >= 1) NetworkLog("Client: remote object created %d:%d", id.creator, id.id);
  return true;
}

// Applies a received state to an object this client already knows. The class given by
// ObjectMessageClass decides which group of fields TransferMsg reads: generic, position or damage.
void NetworkClientEndpoint::OnUpdateObject(NetworkMessageContext &ctx, int32_t cls, int32_t type) {
  NetworkMessageContext update(ctx.GetNetworkMessage(), ctx.GetFormat(), NetworkMessageClass(cls), false);
  update.SetComponent(this);
  const auto *data = dynamic_cast<const NetworkMessageNetworkObject *>(update.GetNetworkMessage());
  if (!data) {
    FailedAssertion(ClientObjectsFile, ClientObjectsMessageLine, ClientObjectsMessageExpression);
    return;
  }
  const NetworkId id{data->objectCreator, data->objectId};
  if (_clientState < NCSMissionReceived) {
    LogDebugLine("Update of %d:%d ignored, state %s", id.creator, id.id, ClientStateText(_clientState));
    return;
  }
  // Only generic updates count toward the mission's loading; position and damage updates do not.
  // As with creations, the count drops before the object is looked up, so an update for an unknown
  // object still counts.
  if (_clientState == NCSMissionReceived && cls == NMCUpdateGeneric && _loadMissing[1] > 0) --_loadMissing[1];
  NetworkObject *object = GetObject(id);
  if (!object) {
    LogReportLine("Client: Object %d:%d (type Type_%d) not found.", id.creator, id.id, int(type));
    return;
  }
  // A local object is simulated on this machine, so its state here is the one that holds, and a
  // received one would overwrite it.
  if (object->IsLocal()) {
    LogReportLine("Client: Object (id %d:%d, type %s) is local - update is ignored.", id.creator, id.id,
                  NetworkMessageTypeName(type).Data());
    return;
  }
  (void)object->TransferMsg(update);
  if (GClientObjectDiagnostics >= 4) NetworkLog("Client: object %d:%d updated", id.creator, id.id);
}

// Drops the remote copy without telling anyone. An unknown id is passed over silently. Objects
// that are no Object, such as groups and subgroups, only lose their entry, since Remove is called
// for an Object alone.
void NetworkClientEndpoint::DestroyRemoteObject(const NetworkId &id) {
  const int i = FindEntry(_remoteObjects, id);
  if (i < 0) return;
  // The entry goes first: the destroy operation may ask for the id again.
  const SoftLink<NetworkObject> link = _remoteObjects[i].object;
  _remoteObjects.Delete(i);
  if (Object *object = dynamic_cast<Object *>(link.GetLink())) object->Remove();
  if (GClientObjectDiagnostics >= 1) NetworkLog("Client: remote object destroyed %d:%d", id.creator, id.id);
}

// ---- owner changes ----

void NetworkClientEndpoint::ClearRespawnQueue() { _respawnQueue.Clear(); }

// Puts a unit or vehicle in the respawn queue with the place that suits the mission's mode: mode 2
// takes current, mode 3 takes base. The caller works out both places beforehand, whichever one is
// used. The entry holds a soft link, so queuing does not keep the object alive.
void NetworkClientEndpoint::QueueRespawn(NetworkObject *object, bool vehicle, const Vector3P &current,
                                         const Vector3P &base) {
  NetworkRespawnEntry entry;
  entry.object = SoftLink<NetworkObject>(object);
  entry.vehicle = vehicle;
  const int32_t mode = NetworkManager::GetInstance().GetRespawnMode();
  if (mode == ClientRespawnInstant) {
    entry.position = current;
  } else if (mode == ClientRespawnBase) {
    entry.position = base;
  } else {
    FailedCheck(ClientObjectsFile, ClientObjectsRespawnLine, "Respawn type");
    entry.position = Vector3P(0, 0, 0);
  }
  // The delay is turned from seconds into milliseconds: 0.5 * 1000 = 500, so an entry queued at
  // 12000 falls due at 12500.
  entry.time = GetAppTimeMs() + int32_t(ClientOwnerRespawnDelay * 1000.0f);
  _respawnQueue.Add(std::move(entry));
}

// Takes a unit out of the game when its role may not be played by the AI and no player is left in
// it. The body is taken out of its vehicle and killed, the brain leaves its group, and a subgroup
// or group that this leaves empty is deleted too.
void NetworkClientEndpoint::RemoveOrphanUnit(AIBrain *brain) {
  // Leaving the group may drop the last other reference to the brain, which is still needed below.
  const Ref<AIBrain> keep(brain);
  brain->SetAILocal(true);
  Person *person = dynamic_cast<Person *>(brain->GetPerson());
  // Done while the person still has its brain and before the damage, so that the body does not
  // stay behind in the vehicle.
  if (brain->IsInVehicle()) {
    Object *vehicle = brain->GetVehicle();
    brain->DoGetOut(vehicle, false, false, Vector3P(0, 0, 0));
  }
  if (person) {
    person->SetBrain(nullptr);
    person->SetDamage(1.0f);
  }
  // The subgroup, the group and the id are read before RemoveFromGroup, because the brain may no
  // longer be able to name them afterwards.
  AISubgroup *subgroup = brain->GetSubgroup();
  AIGroup *group = brain->GetGroup();
  const NetworkId brainId = brain->GetAINetworkId();
  if (AIUnit *unit = brain->GetUnit()) unit->RemoveFromGroup();
  DeleteObject(brainId, true);
  // Counted after the unit has left. A subgroup of one is now at 0 and goes; a subgroup of three
  // is at 2 and stays.
  if (subgroup && subgroup->NUnits() == 0) {
    // Held, and its id read, before the group lets it go: RemoveSubgroup may release the last
    // reference, and DeleteObject still needs the id.
    const Ref<AISubgroup> keepSubgroup(subgroup);
    const NetworkId subgroupId = subgroup->GetNetworkId();
    if (group) group->RemoveSubgroup(subgroup);
    DeleteObject(subgroupId, true);
  }
  // Checked last, since only the removal of the unit can have emptied the group. The same order
  // holds here: keep a reference, read the id, detach, then delete.
  if (group && group->NUnits() == 0) {
    const Ref<AIGroup> keepGroup(group);
    const NetworkId groupId = group->GetNetworkId();
    group->RemoveFromCenter();
    DeleteObject(groupId, true);
  }
}

// Moves an object between the two tables when its owner changes. If the new owner is another
// player, it goes from local to remote; if it is this one, from remote to local, and this client
// also takes over duties such as a pending respawn. An id missing from the expected table is
// reported and nothing is changed.
void NetworkClientEndpoint::OnChangeOwner(int32_t creator, int32_t objectId, int32_t owner, bool disconnected) {
  const NetworkId id{creator, objectId};
  if (owner != GetOwnPlayer()) {
    const int i = FindEntry(_localObjects, id);
    if (i < 0) {
      LogReportLine("Client: Local object %d:%d not found", id.creator, id.id);
      return;
    }
    // The link is copied out because deleting the entry destroys the one in the table.
    const SoftLink<NetworkObject> link = _localObjects[i].object;
    _localObjects.Delete(i);
    NetworkObject *object = link.GetLink();
    // The object is already gone. Its local entry has been dropped, and no remote one is made for
    // it.
    if (!object) return;
    object->SetLocal(false);
    NetworkRemoteObjectInfo entry;
    entry.id = id;
    entry.object = link;
    _remoteObjects.Add(std::move(entry));
    if (GClientObjectDiagnostics >= 1) NetworkLog("Client: object %d:%d is now remote", id.creator, id.id);
    if (Person *person = dynamic_cast<Person *>(object)) {
      AIBrain *brain = person->GetBrain();
      // A respawn that was waiting here now belongs to the new owner. Left in the queue, it would
      // be carried out by a client that no longer owns the person.
      if (brain && brain->GetLifeState() == ClientLifeWaitingRespawn)
        for (int q = 0; q < _respawnQueue.Size(); ++q)
          if (_respawnQueue[q].object.GetLink() == object) {
            _respawnQueue.Delete(q);
            break;
          }
    }
    return;
  }

  const int i = FindEntry(_remoteObjects, id);
  if (i < 0) {
    LogReportLine("Client: Remote object %d:%d not found", id.creator, id.id);
    return;
  }
  const SoftLink<NetworkObject> link = _remoteObjects[i].object;
  _remoteObjects.Delete(i);
  NetworkObject *object = link.GetLink();
  if (!object) {
    LogReportLine("Client: Remote object %d:%d not found", id.creator, id.id);
    return;
  }
  // From here on the object counts as simulated here, and OnUpdateObject ignores updates for it.
  object->SetLocal(true);
  AddLocalObjectInfo(object);
  if (GClientObjectDiagnostics >= 1) NetworkLog("Client: object %d:%d is now local", id.creator, id.id);

  if (Person *person = dynamic_cast<Person *>(object)) {
    const bool realPlayer = GWorld && GWorld->GetRealPlayer() == person;
    // The person's player number is set only if it is this client's own player or if the former
    // owner has disconnected. In an ordinary transfer of an AI unit it is left as it was.
    if (realPlayer || disconnected) {
      const int32_t player = realPlayer ? GetOwnPlayer() : 1;
      LogReportLine("Remote player of %s set to %d (owner change reaction)", person->GetDebugName().Data(),
                    int(player));
      person->SetRemotePlayer(player);
    }
    AIBrain *brain = person->GetBrain();
    // -1 stands for no brain or no role; role then stays null and the removal below cannot happen.
    const int roleIndex = brain ? brain->GetPlayerRoleIndex() : -1;
    const PlayerRole *role = roleIndex >= 0 ? GetRole(roleIndex) : nullptr;
    // The unit has a role whose AI is switched off, and no player controls it. It is removed
    // rather than left to the AI, and since this is the first branch, no respawn is queued for it.
    if (brain && role && !brain->IsAnyPlayer() && (role->flags & PlayerRole::PRFEnabledAI) == 0) {
      RemoveOrphanUnit(brain);
    } else if (brain && brain->GetLifeState() == ClientLifeWaitingRespawn) {
      LogDebugLine("Owner changed. Respawning %s (%s)", person->GetDebugName().Data(), realPlayer ? "player" : "AI");
      // The former owner can no longer carry out this respawn, so it is queued here. Of the two
      // places, QueueRespawn keeps the one that fits the mode.
      QueueRespawn(person, false, person->Position(), GetRespawnPosition(person));
    }
  }
  // A vehicle is queued only when it has a respawn side; SideUnknown marks one that does not
  // respawn.
  if (Transport *transport = dynamic_cast<Transport *>(object))
    if (transport->respawnSide != EntityAI::SideUnknown)
      QueueRespawn(transport, true, transport->Position(), transport->GetRespawnPosition());
}

// ---- the client's own objects ----

void NetworkClientEndpoint::RegisterLocalObject(NetworkId &id, NetworkObject *object, bool assignId) {
  // Null leaves id untouched, so a caller's fresh NetworkId keeps its initial value.
  if (!object) return;
  // The id pairs this client's creator number with a running counter: with creator 5 and counter
  // 12 the object becomes 5:12 and the next one 5:13. Without assignId the object keeps the id it
  // has, which must then be set already.
  if (assignId) object->SetNetworkId(NetworkId{_creatorId, _nextId++});
  object->SetLocal(true);
  id = object->GetNetworkId();
  NetworkLocalObjectInfo record;
  record.id = id;
  record.object = SoftLink<NetworkObject>(object);
  // The table is not searched for the id first, so an object should be registered once for each
  // time it becomes local.
  _localObjects.Add(std::move(record));
  if (GClientObjectDiagnostics >= 1) {
    const int32_t type = object->GetNMType(NMCCreate);
    NetworkLog("Client: local object created %d:%d (type %s)", id.creator, id.id,
               type < 0 ? "None" : NetworkMessageTypeName(type).Data());
  }
}

// Builds the creation message of an object and sends it guaranteed. The fill function sets the
// fields that the caller knows and the object does not, and may stop the sending by answering
// false. The object should be registered before, so that it has its id when it writes itself. A
// false result does not undo that registration.
template <class Fill> bool NetworkClientEndpoint::SendCreation(NetworkObject *object, Fill &&fill) {
  const int32_t type = object->GetNMType(NMCCreate);
  // A negative type means the object has no creation message.
  if (type < 0) return false;
  const Ref<NetworkMessage> message(CreateMessage(type).release());
  if (!message) return false;
  message->time = CurrentTimeMs();
  NetworkMessageContext ctx(message, GetFormat(type), NMCCreate, true);
  ctx.SetComponent(this);
  ctx.SetGuaranteed(true);
  // The context refers to the same message, so what fill writes here goes out together with what
  // TransferMsg writes next.
  if (!fill(*message)) return false;
  if (TransferFailed(object->TransferMsg(ctx))) return false;
  auto *data = dynamic_cast<NetworkMessageNetworkObject *>(message.GetRef());
  if (!data) {
    FailedAssertion(ClientObjectsFile, ClientObjectsMessageLine, ClientObjectsMessageExpression);
    return false;
  }
  data->guaranteed = true;
  // -1 is the send function's sign of failure.
  return SendNetworkMessage(1, message, type, NMFGuaranteed) != -1;
}

// For objects whose creation needs no extra fields, such as groups and subgroups. False before
// registration means nothing was done; false from the sending leaves the object in _localObjects.
bool NetworkClientEndpoint::CreateObject(NetworkObject *object, bool assignId) {
  if (!object) return false;
  if (_clientState <= NCSRoleAssigned) {
    const Object *asObject = dynamic_cast<const Object *>(object);
    LogReportLine("Creation of object %s failed, state %s", asObject ? asObject->GetDebugName().Data() : "",
                  ClientStateText(_clientState));
    return false;
  }
  NetworkId id;
  RegisterLocalObject(id, object, assignId);
  return SendCreation(object, [](NetworkMessage &) { return true; });
}

bool NetworkClientEndpoint::CreateVehicle(Entity *vehicle, int32_t list, const RString &name, int32_t index) {
  if (!vehicle) return false;
  if (_clientState <= NCSRoleAssigned) {
    LogReportLine("Creation of object %s failed, state %s", vehicle->GetDebugName().Data(),
                  ClientStateText(_clientState));
    return false;
  }
  NetworkId id;
  // Registered first, because the vehicle's message and later those of its turrets carry the id
  // given here.
  RegisterLocalObject(id, vehicle, true);
  const bool sent = SendCreation(vehicle, [&](NetworkMessage &message) {
    // Through this cast the list, name and index reach the message. An entity whose creation
    // message is of another kind is not sent.
    auto *data = dynamic_cast<NetworkMessageCreateVehicle *>(&message);
    if (!data) return false;
    data->list = list;
    data->name = name;
    data->idVehicle = index;
    return true;
  });
  // The turrets follow their vehicle: each turret's message names the vehicle's id, which the
  // receiver can resolve only once it has the vehicle.
  if (sent) CreateVehicleTurrets(vehicle);
  return sent;
}

void NetworkClientEndpoint::CreateVehicleTurrets(Entity *vehicle) {
  // Only a Transport has turrets to walk; for any other entity this does nothing.
  if (Transport *transport = dynamic_cast<Transport *>(vehicle)) {
    NetworkClientCreateTurret func(*this, *transport);
    transport->ForEachTurret(func);
  }
}

bool NetworkClientEndpoint::CreateTurret(Object *vehicle, const AutoArray<int> &path, Turret *turret, bool assignId) {
  if (!turret) return false;
  if (_clientState <= NCSRoleAssigned) {
    LogReportLine("Creation of object %s failed, state %s", turret->GetDebugName().Data(),
                  ClientStateText(_clientState));
    return false;
  }
  NetworkId id;
  RegisterLocalObject(id, turret, assignId);
  return SendCreation(turret, [&](NetworkMessage &message) {
    auto *data = dynamic_cast<NetworkMessageCreateTurret *>(&message);
    if (!data) return false;
    // Read when the message is filled, so the vehicle must already have its id. Without a vehicle
    // the default id is sent.
    data->vehicle = vehicle ? vehicle->GetNetworkId() : NetworkId{};
    data->path = path;
    return true;
  });
}

bool NetworkClientEndpoint::CreateCommand(AISubgroup *subgroup, Command *command, bool flag, bool assignId) {
  if (!command) return false;
  if (_clientState <= NCSRoleAssigned) {
    LogReportLine("Creation of object %s failed, state %s", "command", ClientStateText(_clientState));
    return false;
  }
  NetworkId id;
  RegisterLocalObject(id, command, assignId);
  // The command's creation carries its subgroup and the flag; the message
  // has no data class yet, so nothing is sent.
  return SendCreation(command, [](NetworkMessage &) { return false; });
}

bool NetworkClientEndpoint::CreateCenterObjects(AICenter *center) {
  if (!center) return false;
  // The centre and its units are no network objects of their own here:
  // their groups and subgroups are created, depth first.
  for (int g = 1; g <= center->NGroupSlots(); ++g) {
    AIGroup *group = center->GetGroup(g);
    if (!group) continue;
    // The group goes before its subgroups. The first failure ends the whole walk, and what was
    // created up to then stays registered.
    if (!CreateObject(group, true)) return false;
    for (int s = 0; s < group->NSubgroups(); ++s) {
      AISubgroup *subgroup = group->GetSubgroup(s);
      if (subgroup && !CreateObject(subgroup, true)) return false;
    }
  }
  return true;
}

// Announces the objects of a loaded game again under the ids they were saved with. First come the
// entities of the world's lists, then the groups and subgroups of each side's centre. Failures are
// passed over, so one object does not hold up the rest.
void NetworkClientEndpoint::RegisterLoadedObjects() {
  World *world = GWorld;
  if (!world) return;
  auto announce = [&](Object *entity, int32_t list) {
    if (!entity) return;
    const NetworkId id = entity->GetNetworkId();
    // 0 means the object never had a network id. 1 marks the landscape's static objects, which
    // GetObject finds by their id without any table, so they need no announcement.
    if (id.creator == 0 || id.creator == 1) return;
    const int32_t type = entity->GetNMType(NMCCreate);
    const bool vehicleType = IsVehicleCreationType(type);
    if (!vehicleType && type != NMTCreateShot) {
      FailedAssertion(ClientObjectsFile, ClientObjectsLoadedLine, ClientObjectsLoadedExpression);
      return;
    }
    NetworkId registered;
    // False keeps the saved id, so that references to the object by id still hold.
    RegisterLocalObject(registered, entity, false);
    Entity *asEntity = dynamic_cast<Entity *>(entity);
    const RString name = asEntity ? asEntity->GetVarName() : RString();
    const int32_t index = world->FindVehicleIndex(entity);
    (void)SendCreation(entity, [&](NetworkMessage &message) {
      // A shot's message has no list, name or index, so it goes out with only what the shot writes
      // itself.
      if (!vehicleType) return true;
      auto *data = dynamic_cast<NetworkMessageCreateVehicle *>(&message);
      if (!data) return false;
      data->list = list;
      data->name = name;
      data->idVehicle = index;
      return true;
    });
    if (asEntity) CreateVehicleTurrets(asEntity);
  };
  auto levels = [&](EntitiesDistributed &holder, int32_t list) {
    for (int level = 0; level < EntitiesDistributed::NLevels; ++level) {
      EntityList &entities = holder.Level(level);
      for (int i = 0; i < entities.Size(); ++i) announce(entities[i].GetRef(), list);
    }
  };
  auto plain = [&](EntityList &entities, int32_t list) {
    for (int i = 0; i < entities.Size(); ++i) announce(entities[i].GetRef(), list);
  };
  // The number beside each list is sent as data->list and tells the receiver where the entity
  // belongs. The slow and the very slow vehicles share number 6.
  levels(world->Vehicles(), 0);
  for (int i = 0; i < world->OutVehicles().Size(); ++i) announce(world->OutVehicles()[i].GetRef(), 5);
  levels(world->SlowVehicles(), 6);
  levels(world->Animals(), 1);
  plain(world->VerySlowVehicles(), 6);
  plain(world->FastVehicles(), 4);
  plain(world->Cloudlets(), 3);

  for (int side = 0; side < AICenter::SideCount; ++side) {
    AICenter *center = world->GetCenter(side);
    if (!center) continue;
    // Group slots are counted from 1 up to and including NGroupSlots, and may be empty; subgroups
    // are counted from 0.
    for (int g = 1; g <= center->NGroupSlots(); ++g) {
      AIGroup *group = center->GetGroup(g);
      if (!group) continue;
      // Groups without an id are not announced, but their subgroups are still looked at, each
      // judged by its own id.
      if (group->GetNetworkId().creator != 0) CreateObject(group, false);
      for (int s = 0; s < group->NSubgroups(); ++s) {
        AISubgroup *subgroup = group->GetSubgroup(s);
        if (!subgroup) continue;
        if (subgroup->GetNetworkId().creator != 0) CreateObject(subgroup, false);
      }
    }
  }
}

// Ends an object's life as a network object of this client: the server is told if send is true,
// and the local entry goes. The object itself is not removed from the world here; that is the
// caller's part.
void NetworkClientEndpoint::DeleteObject(const NetworkId &id, bool send) {
  if (id.creator == 0) return;
  if (send) {
    DeleteObjectMessage message;
    message.creator = id.creator;
    message.id = id.id;
    SendMsgToServerGuaranteed(&message);
  }
  // Looked up after the sending, so the server hears of the deletion even when the entry is
  // missing here.
  const int i = FindEntry(_localObjects, id);
  if (i < 0) {
    LogReportLine("Warning: Client: Object info %d:%d not found.", id.creator, id.id);
    return;
  }
  _localObjects.Delete(i);
  if (GClientObjectDiagnostics >= 1)
    NetworkLog("Client: local object destroyed (DeleteObject function) %d:%d", id.creator, id.id);
}

// Works like DeleteObject, but the message also names the subgroup, so that the receiver can take
// the command out of it before dropping its entry, as HandleObjectMessage does. The subgroup
// itself is not changed here.
void NetworkClientEndpoint::DeleteCommand(AISubgroup *subgroup, Command *command) {
  if (!command) return;
  const NetworkId id = command->GetNetworkId();
  if (id.creator == 0) return;
  DeleteCommandMessage message;
  message.creator = id.creator;
  message.id = id.id;
  message.subgrp = subgroup;
  SendMsgToServerGuaranteed(&message);
  const int i = FindEntry(_localObjects, id);
  if (i < 0) {
    LogReportLine("Warning: Client: Command info %d:%d not found.", id.creator, id.id);
    return;
  }
  _localObjects.Delete(i);
  if (GClientObjectDiagnostics >= 1) NetworkLog("Client: command deleted %d:%d", id.creator, id.id);
}

// Deletes an object whoever owns it. A local one is deleted and announced directly. For a remote
// one the copy goes at once and the server gets a request, which takes effect on the machine where
// the object is local.
void NetworkClientEndpoint::DestroyObject(NetworkObject *object) {
  if (!object) return;
  if (object->IsLocal()) {
    DeleteObject(object->GetNetworkId(), true);
    return;
  }
  ForceDeleteObjectMessage message;
  message.object = object;
  DestroyRemoteObject(object->GetNetworkId());
  SendMsgToServerGuaranteed(&message);
}

// Forgets all network objects without sending anything. Both tables and the respawn queue are
// emptied, but the objects themselves are not deleted.
void NetworkClientEndpoint::DestroyObjects() {
  LogReportLine("Client: Destroying network objects database");
  _respawnQueue.Clear();
  // Must come before the table is cleared, because the entries are the way to reach these objects.
  // Entries whose object is already gone are skipped.
  for (NetworkLocalObjectInfo &record : _localObjects)
    if (NetworkObject *object = record.object.GetLink()) object->SetLocal(false);
  _localObjects.Clear();
  _remoteObjects.Clear();
  if (GClientObjectDiagnostics >= 1) NetworkLog("Client: all objects destroyed");
}

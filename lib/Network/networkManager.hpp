#pragma once
// The global network manager through which all game code reaches
// multiplayer. Without a client, as here, its forwarding operations do
// nothing and its state queries answer 0; the multiplayer endpoints fill it
// in. A replacement can be installed in its place (tests install a
// recording one).
#include <atomic>
#include <cstdint>
#include <memory>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class AbstractWave;
class AIBrain;
class AICenter;
struct RadioWord;
class AIGroup;
class AIUnit;
class Detector;
class Entity;
class EntityAI;
class EntityAIFull;
class Fireplace;
class Magazine;
class MagazineType;
class GameValue;
class NetworkClient;
class ParamArchive;
class NetworkObject;
class NetworkSimpleObject;
class VehicleInitMessage;
class Object;
class Person;
class Target;
class Transport;
class Turret;
class WeaponType;
struct AIHCGroup;
struct WaypointInfo;
using AIWaypoint = WaypointInfo;
struct ArcadeMarker;
using MissionMarker = ArcadeMarker;
struct NetworkId;
struct DamageResult;
struct ShotHitInfo;
using HitInfo = ShotHitInfo;

class AISubgroup;
class Command;

// The squad a player plays for: its folder name ("nick"), the file name of
// its picture and its title. Both names come from the player's machine.
struct SquadIdentity : RefCount {
  RString nick;
  RString picture;
  RString title;
};

// What the session knows of a player: its name, face, glasses, voice,
// voice pitch and squad (null without one).
struct PlayerIdentity {
  int32_t player = 0;
  RString name;
  RString face;
  RString glasses;
  RString speaker;
  float pitch = 1.0f;
  Ref<SquadIdentity> squad;
  // The player's unique id text, as the player's machine announced it.
  RString id;
};

class NetworkManager {
public:
  NetworkManager() = default;
  NetworkManager(const NetworkManager &) = delete;
  NetworkManager &operator=(const NetworkManager &) = delete;
  virtual ~NetworkManager() = default;

  // The manager in use: the installed one, else the one without a client.
  // Answered through the pointer SetInstance and the first question leave,
  // as it is asked on every difficulty test.
  static NetworkManager &GetInstance() {
    NetworkManager *current = CurrentInstance.load(std::memory_order_acquire);
    return current ? *current : FindInstance();
  }
  // Puts a manager in place of the one without a client (null goes back to
  // it); returns the one installed before.
  static NetworkManager *SetInstance(NetworkManager *manager);

  // This machine's multiplayer client; null without one (single player, or
  // a machine that only runs the server).
  virtual NetworkClient *GetClient() const { return nullptr; }
  // Whether the local object stands still for the network's updates; no
  // without a client.
  virtual bool IsStandingStill(const NetworkObject &object) const { return false; }
  // The left group took a copy of the right group's waypoints: the other
  // machines copy them too; nothing without a client.
  virtual void WaypointsCopy(AIGroup *left, AIGroup *right) {}
  // The group's flag in the synchronisation of the index was set (active)
  // or cleared: the other machines set it too; nothing without a client.
  virtual void GroupSynchronization(AIGroup *group, int index, bool active) {}
  // The machine that owns the group to joins from into it; nothing
  // without a client.
  virtual void AskForJoinGroups(AIGroup *from, AIGroup *to) {}
  // The message types of changes to a unit's high-command bar.
  static constexpr int32_t HCSetGroupMessage = 204;
  static constexpr int32_t HCRemoveGroupMessage = 205;
  static constexpr int32_t HCClearGroupsMessage = 206;
  // A script set the entry in the unit's high-command bar (an entry without
  // a group too), removed the group from it, or emptied it: the other
  // machines change the bar too; nothing without a client.
  virtual void HCSetGroup(AIUnit *unit, const AIHCGroup &entry) {}
  virtual void HCRemoveGroup(AIUnit *unit, AIGroup *group) {}
  virtual void HCClearGroups(AIUnit *unit) {}
  // The client's session state from which waypoint changes are sent.
  static constexpr int32_t ClientStateMissionReceived = 7;
  // The client's session state while the game runs ("BRIEFING READ").
  static constexpr int32_t ClientStateBriefingRead = 10;
  // Whether this machine has a client that holds the mission (its state
  // has reached "MISSION RECEIVED"): the mission's shared changes travel
  // from then on.
  bool ClientHoldsMission() const;
  // The message types of waypoint changes.
  static constexpr int32_t WaypointCreateMessage = 201;
  static constexpr int32_t WaypointUpdateMessage = 202;
  static constexpr int32_t WaypointDeleteMessage = 203;
  // A waypoint of the group was added at the index, changed, or removed
  // from it: once the client's state has reached "MISSION RECEIVED" the
  // change's message object (the group, the index and the waypoint, a
  // default one for a removal) is made and sent (SendMsg); nothing without
  // a client, before that, or while no maker is installed.
  void WaypointCreate(AIGroup *group, int index, const AIWaypoint &waypoint);
  void WaypointUpdate(AIGroup *group, int index, const AIWaypoint &waypoint);
  void WaypointDelete(AIGroup *group, int index);
  // Makes the message object of a waypoint change of the type above; the
  // waypoint is null for a removal. The layer that owns waypoints installs
  // it at start-up; returns the one installed before.
  using WaypointMessageMaker = std::unique_ptr<NetworkSimpleObject> (*)(int32_t type, AIGroup *group, int index,
                                                                        const AIWaypoint *waypoint);
  static WaypointMessageMaker SetWaypointMessageMaker(WaypointMessageMaker maker);
  // A marker was created or changed here: the whole record goes to the
  // other machines (message type 45) on the chat channel, from the sending
  // unit (null for none) to the receiving units (none: everyone). A marker
  // was deleted here by its name (46). Each is sent (SendMsg) once the
  // client holds the mission; nothing without a client or before that.
  // Defined with the marker messages (lib/Mission/markerMessages.cpp).
  void MarkerCreate(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &receivers,
                    const MissionMarker &marker);
  void MarkerDelete(const RString &name);
  // Whether the client holds back this machine's shots for now (while it
  // waits for the session); never without a client.
  virtual bool IsClientBlocked() const { return false; }
  // Registers the code that the client runs when another machine publishes
  // the named variable: forwarded to the client, nothing without one.
  void AddPublicVariableEventHandler(const RString &name, const GameValue &code);

  // Creates the vehicle's turret (named by its path of indices from the
  // top-level turret) on the other machines; nothing without a client.
  virtual void CreateTurret(Object *vehicle, const AutoArray<int> &path, Turret *turret) {}

  // The per-frame drawing hook of the landscape's draw passes.
  virtual void OnDraw() {}
  // The quick exchange the frame step runs between its stages, and the
  // network's step of the frame.
  virtual void FastUpdate() {}
  virtual void OnSimulate() {}
  // The voice of the session advances with the simulated time; paused
  // while the simulation is.
  virtual void SimulateVoice(float time, bool paused) {}
  // Whether this machine runs the server.
  virtual bool HasServer() const { return false; }
  // The saved games of a session: a save into a slot, the start of a load
  // and a deleted slot; the file of a slot in the session's own naming
  // (empty while there is no session: nothing to delete).
  virtual void OnSaveGame(int slot) {}
  virtual void OnLoadGameStarted() {}
  virtual void OnDeleteSaveGame(int slot) {}
  virtual RString GetSessionSaveFileName(int slot) const { return RString(); }
  // Tells the server that the data of the named bank do not match.
  virtual void HackedData(const RString &bankName) {}
  // The client's session state and mode; 0 without a client.
  virtual int32_t GetClientState() const { return 0; }
  // The server's session state; 0 without a server component.
  virtual int32_t GetServerState() const { return 0; }
  virtual int32_t GetMode() const { return 0; }
  // The local player's id in the session; 0 without a client.
  virtual int32_t GetPlayer() const { return 0; }
  // The time on the server since the session started and the server's
  // estimate of the mission end, both in ms; 0 without a client.
  virtual int32_t GetServerTime() const { return 0; }
  // The local real time at which the network mission started: year, month
  // (1..12), day, hour, minute and second; all 0 while none started.
  struct RealTime {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  };
  virtual RealTime GetMissionStartTime() const { return RealTime(); }
  virtual int32_t GetEstimatedEndServerTime() const { return 0; }
  // The estimated end of the mission (game time in ms), passed on to the
  // session; NoEstimatedEnd when there is none.
  static constexpr int32_t NoEstimatedEnd = -2147483647;
  virtual void SetEstimatedEndTime(int32_t time) {}
  // Seconds until the local player respawns, and until the player's
  // vehicle respawns; nothing is pending without a client.
  virtual float GetRespawnRemainingTime() const { return 0; }
  virtual float GetVehicleRespawnRemainingTime() const { return 0; }
  // The game state of the session (10 the game runs, 11 and 12 its end);
  // 0 without a client.
  static constexpr int32_t GameStatePlaying = 10, GameStateDebriefing = 11, GameStateDebriefingOK = 12;
  virtual int32_t GetGameState() const { return 0; }
  // A spoken radio message (its text and words), or a recorded one (its
  // wave name and the name it is sent under), to the players listening on
  // the channel kind for the sender; nothing without a client.
  virtual void RadioChat(int32_t channel, AIBrain *sender, const RString &text, const AutoArray<RadioWord> &words) {}
  virtual void RadioChatWave(int32_t channel, AIBrain *sender, const RString &wave, const RString &senderName) {}
  // The manager's own overlays over the head-up display (its diagnostics);
  // nothing without a client.
  virtual void DrawHUDOverlays() {}
  // One player of the session: its side, its state (1: not yet in the
  // game) and its flags (bit 2: counted all the same).
  struct PlayerInfo {
    int32_t side = 4;
    int32_t state = 0;
    int32_t flags = 0;
  };
  // The session's players; none without a client.
  virtual int GetPlayerCount() const { return 0; }
  virtual PlayerInfo GetPlayerInfo(int index) const { return PlayerInfo(); }
  // The information of the session's player of the id (GetPlayer for the
  // local one); null when none is known (always without a client).
  virtual const PlayerInfo *FindPlayerInfo(int32_t player) const { return nullptr; }
  // The voice over the network: where the listener hears from (position,
  // speed), and the values and factors of a player's voice.
  virtual void SetVoiceListener(const Vector3P &position, const Vector3P &speed) {}
  virtual void SetPlayerVoiceValues(int32_t player, const Vector3P &values) {}
  virtual void SetPlayerVoiceFactors(int32_t player, float first, float second) {}
  // Where a player's voice is heard from: the position of his person and
  // its speed. The obstruction of his voice goes as the values (obstruction,
  // occlusion, frame time), its volume as the factors (volume, speech
  // factor).
  virtual void SetPlayerVoicePosition(int32_t player, const Vector3P &position, const Vector3P &speed) {}
  // Sends a sound played here (file, position, speed, volume, frequency and
  // the local wave) to the other machines.
  virtual void PlaySound(const RString &name, const Vector3P &position, const Vector3P &speed, float volume,
                         float frequency, AbstractWave *wave) {}
  // Asks the owner of a remote entity to add an impulse to it.
  virtual void AskForAddImpulse(Entity *entity, const Vector3P &force, const Vector3P &torque) {}
  // Sends the message of the object (its type and transfer) to the server,
  // guaranteed; nothing without a client.
  virtual void SendMsg(NetworkSimpleObject *object) {}
  // Tells the remote player of the id that his group learnt of the target
  // (a report of the group); nothing until the session sends it.
  virtual void ShareTarget(int32_t player, AIGroup *group, Object *target) {}
  // Shows the target to the remote player of the person (a target order
  // of the player's group); nothing until the session sends it.
  virtual void ShowTarget(Object *person, Target *target) {}
  // Passes a player's answer to the machine that owns the subgroup it
  // answers; nothing until the session sends it.
  virtual void AskForReceiveUnitAnswer(AIUnit *from, AISubgroup *to, int answer) {}
  // Sends an init statement of a vehicle to the other machines, which run
  // it too: the message (type 43) goes to the server as guaranteed
  // (SendMsg). Defined with the message object (lib/World/worldInits.cpp).
  virtual void VehicleInit(VehicleInitMessage &message);
  // Asks the machine that owns the group to let the units (by their
  // network ids) join it, silently or not, the first under the unit number
  // (-1 for the next free one): the request (type 35) goes through the
  // server to the owner (SendMsg).
  virtual void AskForJoinUnits(NetworkObject *group, const AutoArray<NetworkId> &units, bool silent,
                               int32_t number);
  // Asks the machine that owns the group to create a unit of the type in
  // it at the position, with the init statement, the skill and the rank:
  // the request (type 128) goes through the server to the owner
  // (SendMsg).
  virtual void AskForCreateUnit(NetworkObject *group, const RString &type, const Vector3P &position,
                                const RString &init, float skill, int32_t rank);
  // Asks the owner of a remote object to set its damage.
  virtual void AskForSetDamage(Object *object, float damage) {}
  // Asks the owner of a remote object to move it to the transform.
  virtual void AskForMoveObject(Object *object, const Matrix4P &transform) {}
  // Asks the other machines (the owner of a remote object) to apply a
  // computed hit.
  virtual void AskForApplyDoDamage(Object *object, EntityAI *killer, const DamageResult &result,
                                   const RString &ammo) {}
  // Tells the other machines that a static object was destroyed.
  virtual void StaticObjectDestructed(Object *object, int32_t how) {}
  // Announces a new local entity of the list kind, with its script name and
  // vehicle index (-1 none).
  virtual void CreateVehicle(Entity *entity, int32_t list, const RString &name, int32_t index) {}
  // Tells the other machines that the object was attached to the target at
  // the memory point (-1 none) with the offset in the target's model
  // space, or that it was detached.
  virtual void AttachObject(Object *object, Object *target, int32_t memoryPoint, const Vector3P &offset,
                            int32_t flags) {}
  virtual void DetachObject(Object *object) {}
  // Announces a shot fired here so that the other machines make it too.
  virtual void CreateShot(Entity *shot) {}
  // Asks the other machines to raise "IncomingMissile" on the target with
  // the ammunition's class name and the shooter.
  virtual void IncomingMissile(EntityAI *target, const RString &ammo, EntityAI *shooter) {}
  // Sends the update messages of the object (an entity, a group, a
  // subgroup) through the client.
  virtual void UpdateObject(NetworkObject *object) {}
  // The same for the state of a unit's brain.
  virtual void UpdateObject(AIBrain *unit) {}
  // Tells the other machines that the local network object of the id (a
  // subgroup, a unit's brain) was deleted here.
  virtual void DeleteObject(const NetworkId &id) {}
  // Sends the object's update messages at once; nothing without a client.
  virtual void UpdateObjectNow(Object *object) {}
  // The mission's respawn mode: 0 none, 1 as a bird, 2 instant, 3 at base,
  // 4 in the group, 5 on the side; 0 without a client.
  virtual int32_t GetRespawnMode() const { return 0; }
  // Whether the session's mission parameters allow switching between
  // playable units; false without a client.
  virtual bool IsTeamSwitchAllowed() const { return false; }
  // Queues the vehicle's respawn at the position; the client acts only in
  // its states 8 to 10, and nothing happens without one.
  virtual void RespawnVehicle(EntityAI *vehicle, const Vector3P &position) {}
  // Announces a new local network object (a shot, a subgroup), or a unit,
  // so that the other machines make it too; the flag asks for its full
  // state to be sent with it.
  virtual void CreateObject(NetworkObject *object, bool full) {}
  virtual void CreateObject(AIBrain *unit, bool full) {}
  // Asks the server to give the person's unit a player role; only a
  // server acts.
  virtual void SetPlayable(Person *person) {}
  // The group's unconscious leader (null: none) and its leader changed
  // here; the other machines learn of it.
  virtual void GroupSetUnconsciousLeader(AIBrain *unit, AIGroup *group) {}
  virtual void GroupSelectLeader(AIGroup *group, AIBrain *leader) {}
  // A side centre made here (a script's createCenter) becomes a network
  // object of the session; nothing without a client.
  virtual void CreateObject(AICenter *center, bool full) {}
  // The centre's state changed here (its friendships): the other machines
  // take it; nothing without a client.
  virtual void UpdateObject(AICenter *center) {}
  // Takes an object restored from a saved game that has a network id into
  // the list of loaded objects.
  virtual void AddLoadedObject(NetworkObject *object) {}
  // Asks the owner of a remote fireplace to light it or put it out.
  virtual void AskForInflameFire(Fireplace *fireplace, bool burning) {}
  // Asks the owner of the entity (and the other machines) to give the
  // phase to its animation sources of the name.
  virtual void AskForAnimationPhase(Entity *entity, const RString &name, float phase) {}
  // Asks the owner of a remote entity to delete it.
  virtual void AskForDeleteVehicle(Entity *entity) {}
  // Asks the owner of a remote dead body to let it sink.
  virtual void AskForHideBody(EntityAI *body) {}
  // Asks the owner of a remote mine to arm or disarm it.
  virtual void AskForActivateMine(Entity *mine, bool active) {}
  // Sends the weapons and magazines of the entity to its owner.
  virtual void UpdateWeapons(EntityAIFull *entity) {}
  // Tells the machine of a remote person that it carries the flag of the
  // pole (none for null).
  virtual void SetFlagCarrier(Person *person, EntityAI *carrier) {}
  // Asks the machine of a remote flag pole to give its flag to the person
  // (null: back to the pole).
  virtual void SetFlagOwner(Person *owner, EntityAI *carrier) {}
  // The cargo of a supplier changed here: a weapon (by its type name) or a
  // magazine added, a weapon or a magazine (its type name and rounds left)
  // removed.
  virtual void AddWeaponCargo(EntityAI *entity, const RString &weapon) {}
  virtual void RemoveWeaponCargo(EntityAI *entity, const RString &weapon) {}
  virtual void AddMagazineCargo(EntityAI *entity, const Magazine *magazine) {}
  virtual void RemoveMagazineCargo(EntityAI *entity, const RString &type, int32_t ammo) {}
  // Asks the machine of a remote entity to take a weapon or a magazine
  // from the supplier (reload: the magazine may be loaded at once).
  virtual void ReplaceWeapon(EntityAI *from, EntityAIFull *to, const WeaponType *weapon) {}
  virtual void ReplaceMagazine(EntityAI *from, EntityAIFull *to, Magazine *magazine, bool reload) {}
  // The weapon exchange with a giver simulated on another machine: a taker
  // asks it for a weapon (with the magazine room its magazines may fill) or
  // for a magazine of a type, and hands back a weapon or a magazine it
  // could not keep.
  virtual void AskWeapon(EntityAI *giver, EntityAIFull *taker, const WeaponType *weapon, int32_t room) {}
  virtual void AskMagazine(EntityAI *giver, EntityAIFull *taker, const MagazineType *type) {}
  virtual void ReturnWeapon(EntityAI *giver, const WeaponType *weapon) {}
  virtual void ReturnMagazine(EntityAI *giver, Magazine *magazine) {}
  // The object of a network id; null when the manager knows none.
  virtual Object *GetObject(const NetworkId &id) const { return nullptr; }
  // Tells the other machines that the trigger was activated (or
  // deactivated) here.
  virtual void DetectorActivation(Detector *detector, bool active) {}
  // The network object (an object, a group, ...) of a network id; null
  // when the manager knows none.
  virtual NetworkObject *GetNetworkObject(const NetworkId &id) const { return nullptr; }
  // The side centre and the unit's brain of a network id; null when the
  // manager knows none.
  virtual AICenter *GetNetworkCenter(const NetworkId &id) const { return nullptr; }
  virtual AIBrain *GetNetworkBrain(const NetworkId &id) const { return nullptr; }
  // Takes a network object made here from another machine's creation
  // message into the objects known by id, so that its updates find it.
  virtual void RegisterObject(NetworkObject *object) {}
  // Tells the other machines of a hit so that they show its effects.
  // Tells the other machines the life state of the unit of a player role.
  virtual void SetRoleLifeState(int32_t roleIndex, int32_t lifeState) {}
  // The identity of the session's player of the id; null when none is
  // known (always without a client).
  virtual const PlayerIdentity *FindIdentity(int32_t player) const { return nullptr; }
  // Creates the command of the subgroup on the other machines; nothing
  // without a client.
  virtual void CreateCommand(AISubgroup *subgroup, Command *command) {}
  // Asks the owner of a remote unit to order it into (or out of) its
  // assigned vehicle.
  virtual void AskForGetInOrdered(AIBrain *unit, bool ordered) {}
  // The crew positions a get-in request names.
  enum GetInKind : int32_t {
    GetInAsCommander = 1,
    GetInAsDriver = 2,
    GetInAsGunner = 3,
    GetInAsCargo = 4,
    GetInAsTurret = 5
  };
  // Asks the owner of a remote vehicle (of the turret, for a turret seat)
  // to seat the soldier at the position: the client sends the get-in
  // request (NMTAskForGetIn) to the server; nothing without a client. The
  // turret is null and the cargo index -1 where the position has none.
  virtual void AskForGetIn(Person *soldier, Transport *vehicle, int32_t position, Turret *turret,
                           int32_t cargoIndex) {}
  // Asks the owner of a remote entity to select the weapon slot of one of
  // its weapon holders (the turret, or null for the entity's own weapons);
  // -1 deselects.
  virtual void AskForSelectWeapon(EntityAIFull *entity, Turret *turret, int32_t slot) {}
  // Asks the owner of the persons to move the person to the seat of the
  // action in the vehicle, with the seat's other person (or none) and the
  // cargo seat index (-1 when not cargo).
  virtual void AskForChangePosition(Person *person, EntityAIFull *vehicle, int32_t action, Person *other,
                                    int32_t cargoIndex) {}
  // The mission's multiplayer statistics were emptied here.
  virtual void MultiplayerStatsCleared() {}
  virtual void ExplosionDamageEffects(EntityAI *shooter, Object *hitObject, const HitInfo &info, int component,
                                      bool enemyHit, float factor, float effectsFactor) {}
  // The entity fired one shot from the slot of the gunner's holder at the
  // target, aiming at the position.
  virtual void FireWeapon(EntityAIFull *entity, Person *gunner, int32_t slot, const Magazine *magazine,
                          Object *target, const Vector3P &aimPosition) {}
  // A remote holder spent rounds of the slot here; its owner learns of them.
  virtual void AmmoSpent(EntityAIFull *entity, Turret *turret, int32_t slot, int32_t rounds) {}
  // Seconds since the last update of the remote object arrived; 0 for
  // none.
  virtual float GetLastUpdateAge(const Object *object) const { return 0.0f; }
  // The local entity was killed by the killer (null for none); the other
  // machines learn of it.
  virtual void EntityKilled(EntityAI *entity, EntityAI *killer) {}

  // ---- death and respawn of players ----
  // The session's delay (s) before a killed player comes back; 0 without a
  // client.
  virtual float GetRespawnDelay() const { return 0.0f; }
  // Queues the person's respawn at the position after the delay (the
  // client's respawn queue); nothing without a client.
  virtual void Respawn(Person *person, const Vector3P &position) {}
  // Asks the owner of the person's remote group to hand the dead player
  // another unit of it.
  virtual void AskForGroupRespawn(Person *person, EntityAI *killer) {}
  // Registers the dead body of a local person with the session.
  virtual void AddBody(Person *body) {}
  // The units of his side the player of the person may switch to; none
  // without a client.
  virtual void GetSwitchableUnits(AutoArray<Person *> &units, const Person *player) const {}
  // Asks the server to move the player from one person to another (the
  // flag: as a respawn).
  virtual void AskForTeamSwitch(Person *from, Person *to, EntityAI *killer, bool respawn) {}
  // The player of one person now controls another (the flag: as a respawn).
  virtual void SelectPlayer(Person *from, Person *to, bool respawn) {}
  // The unit took the player role of the index.
  virtual void SetRoleIndex(AIBrain *unit, int32_t index) {}
  // A chat line of a stringtable key and its parameters, sent to every
  // machine on the channel, each showing it in its own language.
  virtual void LocalizedChat(int32_t channel, const RString &key, const AutoArray<RString> &args) {}

  // ---- the saved game ----
  // The manager's own state in a saved game ("MPInfo"); 0 or the archive's
  // code. Nothing to transfer without a session.
  virtual int32_t SerializeMP(ParamArchive &ar) { return 0; }
  // A saved game finished loading; then the load is finished off.
  virtual void OnLoadFinished() {}
  virtual void FinishLoad() {}
  // The rows of the multiplayer statistics with their states; a row reset
  // gets the state -1 and is announced again.
  virtual int GetStatisticsRowCount() const { return 0; }
  virtual int32_t GetStatisticsRowState(int row) const { return 0; }
  virtual void ResetStatisticsRow(int row) {}
  // The resource classes the chat list and the pending-invitation notice
  // are drawn from (the map's pair while the map is shown); recorded here.
  virtual void SetChatListResources(const char *chatList, const char *invitation) {
    _chatListResource = chatList, _invitationResource = invitation;
  }
  const RString &GetChatListResource() const { return _chatListResource; }
  const RString &GetInvitationResource() const { return _invitationResource; }

  // ---- chat and voice ----
  // The chat channel the player writes and speaks on (0 global, 1 side, 2
  // command, 3 group, 4 vehicle, 5 direct); recorded here.
  static constexpr int32_t ChatChannelCount = 6;
  virtual int32_t GetChatChannel() const { return _chatChannel; }
  virtual void SetChatChannel(int32_t channel) { _chatChannel = channel; }
  // Whether the session allows only the group channel to a player without
  // a living unit; never without a session.
  virtual bool IsChatChannelRestricted() const { return false; }
  // Starts sending the player's voice; counted here.
  virtual void StartVoiceTransmission() { ++_voiceTransmissions; }
  int GetVoiceTransmissions() const { return _voiceTransmissions; }

  // ---- world loads ----
  // A world was loaded into the landscape, or the loaded one reset; counted
  // here.
  virtual void OnWorldLoaded() { ++_worldLoads; }
  int GetWorldLoads() const { return _worldLoads; }

  // ---- ownership, vehicle respawn and published variables ----
  // The player id that owns the network object as the server knows it; 0
  // without a server or for an object it does not know, 1 for a known
  // object whose owner it does not know.
  virtual int32_t GetObjectOwner(const NetworkId &id) const { return 0; }
  // The mission's delay (s) before a destroyed vehicle respawns; 0 without
  // a client.
  virtual float GetRespawnVehicleDelay() const { return 0.0f; }
  // Sends the current value of the mission variable of the name to the
  // other machines; the names are recorded here.
  virtual void PublicVariable(const RString &name) { _publishedVariables.Add(name); }
  const AutoArray<RString> &GetPublishedVariables() const { return _publishedVariables; }
  // Sends the script variable of the name (lower case) of the object's
  // space, or of the group's, to the server, guaranteed (messages 221 and
  // 225). Nothing without a client, or for an object without a space; nil
  // travels without bytes; a value that cannot be transferred is not sent.
  void PublicObjectVariable(Object *object, const RString &name);
  void PublicGroupVariable(AIGroup *group, const RString &name);

private:
  RString _chatListResource, _invitationResource;
  int32_t _chatChannel = 0;
  int _voiceTransmissions = 0;
  int _worldLoads = 0;
  AutoArray<RString> _publishedVariables;
  // GetInstance's answer; null until the first question after start-up or
  // after SetInstance(null).
  static std::atomic<NetworkManager *> CurrentInstance;
  // The installed manager, else the one without a client (built here on
  // first use); left in CurrentInstance.
  static NetworkManager &FindInstance();
};

#pragma once
// The global network manager through which all game code reaches
// multiplayer. Without a client, as here, its forwarding operations do
// nothing and its state queries answer 0; the multiplayer endpoints fill it
// in. A replacement can be installed in its place (tests install a
// recording one).
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "El/Math/math3dP.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Network/localPlayerInfo.hpp"
#include "lib/Network/networkManagerInterface.hpp"
#include "lib/Network/sessionMessageItems.hpp"

class NetworkClient;
class NetworkClientEndpoint;
class NetworkServer;
class SessionEnum;
class Texture;
class VehicleInitMessage;
struct HostEntry;

// The fields of a squad as its message (9) carries them: the squad page's
// address (id; two squads are one when their ids are equal, case counted),
// its tag (nick, also the folder name of its picture), full name, contact,
// home page, picture file name (beside the page) and title. The names come
// from other machines: SquadPicturePath keeps them inside their folder.
class SquadMessage : public NetworkSimpleObject {
public:
  int32_t GetNMType(int32_t) const override;
  int32_t TransferMsg(NetworkMessageContext &context) override;
#define NETWORK_SQUAD_MEMBER(MemberType, name, ...) MemberType name;
  NETWORK_SQUAD_ITEMS(NETWORK_SQUAD_MEMBER)
#undef NETWORK_SQUAD_MEMBER
};

// A squad known to the session, shared by the squad lists, the identity
// checks and the identities of its members.
struct SquadIdentity : RefCount, SquadMessage {};

// A name that stays in the folder it is put in: not empty, no backslash,
// slash or colon (a drive letter), and neither "." nor "..".
bool IsPlainName(const char *name);
// "\squads\<nick>\<picture>" when both names are plain; empty otherwise.
RString SquadPicturePath(const RString &nick, const RString &picture);

// What the session knows of a player: its id in the session (player, the
// "dpnid" of its messages), number and address, its name, face, glasses,
// voice, voice pitch and squad (null without one), its details from the
// squad page, its files, client state and program version, the connection
// statistics the server measures and its local player records. It sends
// itself as Login (7) and, with class 1, as PlayerUpdate (120).
struct PlayerIdentity : public NetworkSimpleObject {
  int32_t player = 0;
  int32_t playerid = 0;
  // The network address, as a 32-bit value; no transfer writes it.
  int32_t inaddr = 0;
  RString name;
  RString face;
  RString glasses;
  RString speaker;
  float pitch = 1.0f;
  Ref<SquadIdentity> squad;
  // The player's unique id text, as the player's machine announced it.
  RString id;
  // The address of the squad page, and the player's details from it.
  RString squadId;
  RString fullname;
  RString email;
  RString icq;
  RString remark;
  int32_t filesCount = 0;
  int32_t clientState = 0;
  int32_t version = 0;
  // Pings and bandwidths (minimum, average, maximum), the desynchronisation
  // measure and the rights on the server.
  int32_t minPing = 10;
  int32_t avgPing = 100;
  int32_t maxPing = 1000;
  int32_t minBandwidth = 2;
  int32_t avgBandwidth = 14;
  int32_t maxBandwidth = 28;
  int32_t desync = 0;
  int32_t rights = 0;
  LocalPlayerInfoList localPlayerInfoList;
  // The server's kick of the player: in progress from the kick on, and the
  // global frame clock (ms) at which the identity is removed. Never sent.
  bool kickInProgress = false;
  int32_t kickTime = 0;

  // The name as the player lists show it: with a squad, followed by " [",
  // the squad's nick and "]".
  RString GetName() const;
  // Login for the create class, PlayerUpdate for class 1, none (-1) else.
  int32_t GetNMType(int32_t messageClass) const override;
  // Class 1: the eight statistics (the sender writes dpnid itself); any
  // other class: the identity without inaddr. A data object of another
  // class reports the check and moves nothing (TMBadMessage).
  int32_t TransferMsg(NetworkMessageContext &context) override;
};

// One mission of the server's mission list, as the server announces it:
// where it lives on the server, its game type (a class of
// "CfgMPGameTypes"), its name and world (the folder name before and after
// its last "."), its owner, the name shown for it and the figures of its
// header (-1 when the header has none). The host's lobby keeps the same
// record for the missions it offers, with the campaign of a campaign
// mission, which is not announced.
struct MPMissionInfo {
  int32_t placement = 0;
  RString gameType;
  RString name;
  RString world;
  RString owner;
  LocalizedString displayName;
  int32_t minPlayers = -1;
  int32_t maxPlayers = -1;
  int32_t bandwidthPerClient = -1;
  int32_t playerCountMultipleOf = -1;
  RString campaign;
};

class NetworkManager : public INetworkManager {
public:
  // No endpoint, no enumerator, no indicator pictures; the voice codec
  // quality 3.
  NetworkManager();
  // Runs Done first, so that what Done released is not released again.
  ~NetworkManager() override;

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
  virtual NetworkClient *GetClient() const { return _client.get(); }
  // The client when it is the session's endpoint; null otherwise.
  NetworkClientEndpoint *GetClientEndpoint() const;
  // Whether the local object stands still for the network's updates; no
  // without a client.
  virtual bool IsStandingStill(const NetworkObject &object) const { return false; }
  // The left group took a copy of the right group's waypoints: the other
  // machines copy them too; nothing without a client.
  void WaypointsCopy(AIGroup *left, AIGroup *right) override;
  // The group's flag in the synchronisation of the index was set (active)
  // or cleared: the other machines set it too; nothing without a client.
  void GroupSynchronization(AIGroup *group, int index, bool active) override;
  // The machine that owns the group to joins from into it; nothing
  // without a client.
  void AskForJoinGroups(AIGroup *from, AIGroup *to) override;
  // The message types of changes to a unit's high-command bar.
  static constexpr int32_t HCSetGroupMessage = 204;
  static constexpr int32_t HCRemoveGroupMessage = 205;
  static constexpr int32_t HCClearGroupsMessage = 206;
  // A script set the entry in the unit's high-command bar (an entry without
  // a group too), removed the group from it, or emptied it: the other
  // machines change the bar too; nothing without a client.
  // HCSetGroup goes to the client.
  void HCSetGroup(AIUnit *unit, const AIHCGroup &entry) override;
  void HCRemoveGroup(AIUnit *unit, AIGroup *group) override;
  void HCClearGroups(AIUnit *unit) override;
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
  void WaypointCreate(AIGroup *group, int index, const AIWaypoint &waypoint) override;
  void WaypointUpdate(AIGroup *group, int index, const AIWaypoint &waypoint) override;
  void WaypointDelete(AIGroup *group, int index) override;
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
                    const MissionMarker &marker) override;
  void MarkerDelete(const RString &name) override;
  // Whether the client holds back this machine's shots for now (while it
  // waits for the session); never without a client.
  virtual bool IsClientBlocked() const { return false; }
  // Registers the code that the client runs when another machine publishes
  // the named variable: forwarded to the client, nothing without one.
  void AddPublicVariableEventHandler(const RString &name, const GameValue &code) override;

  // Creates the vehicle's turret (named by its path of indices from the
  // top-level turret) on the other machines; nothing without a client.
  void CreateTurret(Object *vehicle, const AutoArray<int> &path, Turret *turret) override;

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
  bool HasServer() const override { return _server != nullptr; }
  // Whether no message came from the other side for a while, and for how
  // many seconds; false and 0 without a client. The client's measuring of
  // the silence sets them through SetConnectionSilence.
  bool IsConnectionSilent() const { return GetClient() && _connectionSilent; }
  double GetSilentTime() const { return GetClient() ? _silentTime : 0.0; }
  void SetConnectionSilence(bool silent, double seconds) { _connectionSilent = silent, _silentTime = seconds; }
  // Where another player's camera is, as the server passes it on (the
  // camera of a player who watches the game); false for a player never
  // reported.
  void SetPlayerCameraPosition(int32_t player, const Vector3P &position);
  bool GetPlayerCameraPosition(int32_t player, Vector3P &position) const;
  // The saved games of a session: a save into a slot, the start of a load
  // and a deleted slot; the file of a slot in the session's own naming
  // (empty while there is no session: nothing to delete).
  virtual void OnSaveGame(int slot) {}
  virtual void OnLoadGameStarted() {}
  virtual void OnDeleteSaveGame(int slot) {}
  virtual RString GetSessionSaveFileName(int slot) const { return RString(); }
  // Tells the server that the data of the named bank do not match.
  void HackedData(const RString &bankName) override;
  // The client's session state and mode; 0 without a client.
  int32_t GetClientState() const override;
  // The server's session state; 0 without a server component.
  int32_t GetServerState() const override;
  virtual int32_t GetMode() const { return 0; }
  // The local player's id in the session; 0 without a client.
  int32_t GetPlayer() const override;
  // The time on the server since the session started and the server's
  // estimate of the mission end, both in ms; 0 without a client.
  int32_t GetServerTime() const override;
  // The local real time at which the network mission started: year, month
  // (1..12), day, hour, minute and second; all 0 while none started.
  struct RealTime {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  };
  virtual RealTime GetMissionStartTime() const { return RealTime(); }
  // The application time (GetAppTimeMs) at which the running mission
  // started; 0 while none did (always without a client).
  virtual int32_t GetMissionStartAppTime() const { return 0; }
  int32_t GetEstimatedEndServerTime() const override;
  // The estimated end of the mission (game time in ms), passed on to the
  // session; NoEstimatedEnd when there is none.
  static constexpr int32_t NoEstimatedEnd = -2147483647;
  void SetEstimatedEndTime(int32_t time) override;
  // Seconds until the local player respawns, and until the player's
  // vehicle respawns; -1 while none is queued (always without a client).
  float GetRespawnRemainingTime() const override;
  float GetVehicleRespawnRemainingTime() const override;
  // The game state of the session (10 the game runs, 11 and 12 its end);
  // 0 without a client.
  static constexpr int32_t GameStatePlaying = 10, GameStateDebriefing = 11, GameStateDebriefingOK = 12;
  virtual int32_t GetGameState() const { return 0; }
  // A spoken radio message (its text and words), or a recorded one (its
  // wave name and the name it is sent under), from the sender to the units
  // (none: everyone on the channel); nothing without a client.
  void RadioChat(int32_t channel, AIBrain *sender, const AutoArray<NetworkObject *> &units, const RString &text,
                 const AutoArray<RadioWord> &words) override;
  void RadioChatWave(int32_t channel, const AutoArray<NetworkObject *> &units, const RString &wave, AIBrain *sender,
                     const RString &senderName) override;
  // The manager's own overlays over the head-up display (its diagnostics);
  // nothing without a client.
  virtual void DrawHUDOverlays() {}
  // One player of the session: its side, its state (1: not yet in the
  // game), its flags (bit 2: counted all the same) and its id.
  struct PlayerInfo {
    int32_t side = 4;
    int32_t state = 0;
    int32_t flags = 0;
    // The player's id in the session.
    int32_t player = 0;
  };
  // The session's players; none without a client.
  virtual int GetPlayerCount() const { return 0; }
  virtual PlayerInfo GetPlayerInfo(int index) const { return PlayerInfo(); }
  // The information of the session's player of the id (GetPlayer for the
  // local one); null when none is known (always without a client).
  virtual const PlayerInfo *FindPlayerInfo(int32_t player) const { return nullptr; }
  // The voice over the network: where the listener hears from (position,
  // speed), and the values and factors of a player's voice.
  void SetVoiceListener(const Vector3P &position, const Vector3P &speed) override;
  void SetPlayerVoiceValues(int32_t player, const Vector3P &values) override;
  void SetPlayerVoiceFactors(int32_t player, float first, float second) override;
  // Where a player's voice is heard from: the position of his person and
  // its speed. The obstruction of his voice goes as the values (obstruction,
  // occlusion, frame time), its volume as the factors (volume, speech
  // factor).
  void SetPlayerVoicePosition(int32_t player, const Vector3P &position, const Vector3P &speed) override;
  // Sends a sound played here (file, position, speed, volume, frequency and
  // the local wave) to the other machines.
  void PlaySound(const RString &name, const Vector3P &position, const Vector3P &speed, float volume,
                         float frequency, AbstractWave *wave) override;
  // Asks the owner of a remote entity to add an impulse to it.
  void AskForAddImpulse(Entity *entity, const Vector3P &force, const Vector3P &torque) override;
  // Sends the message of the object (its type and transfer) to the server,
  // guaranteed; nothing without a session's client.
  void SendMsg(NetworkSimpleObject *object) override;
  // Tells the remote player of the id that his group learnt of the target
  // (a report of the group); nothing until the session sends it.
  void ShareTarget(int32_t player, AIGroup *group, Object *target) override;
  // Shows the target to the remote player of the person (a target order
  // of the player's group); nothing until the session sends it.
  void ShowTarget(Object *person, Target *target) override;
  // Passes a player's answer to the machine that owns the subgroup it
  // answers; nothing until the session sends it.
  void AskForReceiveUnitAnswer(AIUnit *from, AISubgroup *to, int answer) override;
  // Sends an init statement of a vehicle to the other machines, which run
  // it too: the message (type 43) goes to the server as guaranteed
  // (SendMsg). Defined with the message object (lib/World/worldInits.cpp).
  virtual void VehicleInit(VehicleInitMessage &message);
  // Asks the machine that owns the group to let the units (by their
  // network ids) join it, silently or not, the first under the unit number
  // (-1 for the next free one): the request (type 35) goes through the
  // server to the owner (SendMsg).
  void AskForJoinUnits(NetworkObject *group, const AutoArray<NetworkId> &units, bool silent,
                               int32_t number) override;
  // Asks the machine that owns the group to create a unit of the type in
  // it at the position, with the init statement, the skill and the rank:
  // the request (type 128) goes through the server to the owner
  // (SendMsg).
  void AskForCreateUnit(NetworkObject *group, const RString &type, const Vector3P &position,
                                const RString &init, float skill, int32_t rank) override;
  // Asks the owner of a remote object to set its damage.
  void AskForSetDamage(Object *object, float damage) override;
  // Asks the owner of a remote object to move it to the transform.
  void AskForMoveObject(Object *object, const Matrix4P &transform) override;
  // Asks the other machines (the owner of a remote object) to apply a
  // computed hit.
  void AskForApplyDoDamage(Object *object, EntityAI *killer, const DamageResult &result,
                                   const RString &ammo) override;
  // Tells the other machines that a static object was destroyed.
  void StaticObjectDestructed(Object *object, int32_t how) override;
  // Announces a new local entity of the list kind, with its script name and
  // vehicle index (-1 none); whether its network object was made (never
  // without a client).
  bool CreateVehicle(Entity *entity, int32_t list, const RString &name, int32_t index) override;
  // Tells the other machines that the object was attached to the target at
  // the memory point (-1 none) with the offset in the target's model
  // space, or that it was detached.
  void AttachObject(Object *object, Object *target, int32_t memoryPoint, const Vector3P &offset,
                            int32_t flags) override;
  void DetachObject(Object *object) override;
  // Announces a shot fired here so that the other machines make it too.
  virtual void CreateShot(Entity *shot) {}
  // Asks the other machines to raise "IncomingMissile" on the target with
  // the ammunition's class name and the shooter.
  void IncomingMissile(EntityAI *target, const RString &ammo, EntityAI *shooter) override;
  // Sends the update messages of every class of the local object (an
  // entity, a group, a subgroup) through the client at once, guaranteed
  // (UpdateObjectAllClasses); nothing without a client.
  void UpdateObject(NetworkObject *object) override;
  // The same for the state of a unit's brain; a brain is no network object
  // of its own here (it has no update message), so nothing is sent.
  virtual void UpdateObject(AIBrain *unit) {}
  // Tells the other machines that the local network object of the id (a
  // subgroup, a unit's brain) was deleted here.
  void DeleteObject(const NetworkId &id) override;
  // Sends the object's update messages at once, as UpdateObject does;
  // nothing without a client.
  virtual void UpdateObjectNow(Object *object);
  // The mission's respawn mode: 0 none, 1 as a bird, 2 instant, 3 at base,
  // 4 in the group, 5 on the side; 0 without a client.
  int32_t GetRespawnMode() const override;
  // Whether the session's mission parameters allow switching between
  // playable units; false without a client.
  virtual bool IsTeamSwitchAllowed() const { return false; }
  // Queues the vehicle's respawn at the position; the client acts only in
  // its states 8 to 10, and nothing happens without one.
  void RespawnVehicle(EntityAI *vehicle, const Vector3P &position) override;
  // Announces a new local network object (a shot, a subgroup), or a unit,
  // so that the other machines make it too; the flag asks for its full
  // state to be sent with it.
  void CreateObject(NetworkObject *object, bool full) override;
  virtual void CreateObject(AIBrain *unit, bool full) {}
  // Asks the server to give the person's unit a player role; only a
  // server acts. The role's index, -1 without a server.
  int32_t SetPlayable(Person *person) override;
  // The group's unconscious leader (null: none) and its leader changed
  // here; the other machines learn of it.
  void GroupSetUnconsciousLeader(AIBrain *unit, AIGroup *group) override;
  void GroupSelectLeader(AIGroup *group, AIBrain *leader) override;
  // A side centre made here (a script's createCenter) becomes a network
  // object of the session; nothing without a client.
  void CreateObject(AICenter *center, bool full) override;
  // The centre's state changed here (its friendships): the other machines
  // take it; nothing without a client.
  virtual void UpdateObject(AICenter *center) {}
  // Takes an object restored from a saved game that has a network id into
  // the list of loaded objects.
  void AddLoadedObject(NetworkObject *object) override;
  // Asks the owner of a remote fireplace to light it or put it out.
  void AskForInflameFire(Fireplace *fireplace, bool burning) override;
  // Asks the owner of the entity (and the other machines) to give the
  // phase to its animation sources of the name.
  void AskForAnimationPhase(Entity *entity, const RString &name, float phase) override;
  // Asks the owner of a remote entity to delete it.
  void AskForDeleteVehicle(Entity *entity) override;
  // Asks the owner of a remote dead body to let it sink.
  void AskForHideBody(EntityAI *body) override;
  // Asks the owner of a remote mine to arm or disarm it.
  void AskForActivateMine(Entity *mine, bool active) override;
  // Sends the weapons and magazines of the entity to its owner.
  void UpdateWeapons(EntityAIFull *entity) override;
  // Tells the machine of a remote person that it carries the flag of the
  // pole (none for null).
  void SetFlagCarrier(Person *person, EntityAI *carrier) override;
  // Asks the machine of a remote flag pole to give its flag to the person
  // (null: back to the pole).
  void SetFlagOwner(Person *owner, EntityAI *carrier) override;
  // The cargo of a supplier changed here: a weapon (by its type name) or a
  // magazine added, a weapon or a magazine (its type name and rounds left)
  // removed.
  void AddWeaponCargo(EntityAI *entity, const RString &weapon) override;
  void RemoveWeaponCargo(EntityAI *entity, const RString &weapon) override;
  void AddMagazineCargo(EntityAI *entity, const Magazine *magazine) override;
  void RemoveMagazineCargo(EntityAI *entity, const RString &type, int32_t ammo) override;
  // Asks the machine of a remote entity to take a weapon or a magazine
  // from the supplier (reload: the magazine may be loaded at once).
  void ReplaceWeapon(EntityAI *from, EntityAIFull *to, const WeaponType *weapon) override;
  void ReplaceMagazine(EntityAI *from, EntityAIFull *to, Magazine *magazine, bool reload) override;
  // The weapon exchange with a giver simulated on another machine: a taker
  // asks it for a weapon (with the magazine room its magazines may fill) or
  // for a magazine of a type, and hands back a weapon or a magazine it
  // could not keep.
  void AskWeapon(EntityAI *giver, EntityAIFull *taker, const WeaponType *weapon, int32_t room) override;
  void AskMagazine(EntityAI *giver, EntityAIFull *taker, const MagazineType *type) override;
  void ReturnWeapon(EntityAI *giver, const WeaponType *weapon) override;
  void ReturnMagazine(EntityAI *giver, Magazine *magazine) override;
  // The object of a network id; null when the manager knows none.
  Object *GetObject(const NetworkId &id) const override;
  // Tells the other machines that the trigger was activated (or
  // deactivated) here.
  void DetectorActivation(Detector *detector, bool active) override;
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
  void SetRoleLifeState(int32_t roleIndex, int32_t lifeState) override;
  // The identity of the session's player of the id; null when none is
  // known (always without a client).
  const PlayerIdentity *FindIdentity(int32_t player) const override;
  // Creates the command of the subgroup on the other machines; nothing
  // without a client.
  void CreateCommand(AISubgroup *subgroup, Command *command) override;
  // Asks the owner of a remote unit to order it into (or out of) its
  // assigned vehicle.
  void AskForGetInOrdered(AIBrain *unit, bool ordered) override;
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
  void AskForGetIn(Person *soldier, Transport *vehicle, int32_t position, Turret *turret,
                           int32_t cargoIndex) override;
  // Asks the owner of a remote entity to select the weapon slot of one of
  // its weapon holders (the turret, or null for the entity's own weapons);
  // -1 deselects.
  void AskForSelectWeapon(EntityAIFull *entity, Turret *turret, int32_t slot) override;
  // Asks the owner of the persons to move the person to the seat of the
  // action in the vehicle, with the seat's other person (or none) and the
  // cargo seat index (-1 when not cargo).
  void AskForChangePosition(Person *person, EntityAIFull *vehicle, int32_t action, Person *other,
                                    int32_t cargoIndex) override;
  // The mission's multiplayer statistics were emptied here.
  virtual void MultiplayerStatsCleared() {}
  void ExplosionDamageEffects(EntityAI *shooter, Object *hitObject, const HitInfo &info, int component,
                                      bool enemyHit, float factor, float effectsFactor) override;
  // The entity fired one shot from the slot of the gunner's holder at the
  // target, aiming at the position.
  void FireWeapon(EntityAIFull *entity, Person *gunner, int32_t slot, const Magazine *magazine,
                          Object *target, const Vector3P &aimPosition) override;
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
  float GetRespawnDelay() const override;
  // Queues the person's respawn at the position after the delay (the
  // client's respawn queue); nothing without a client.
  void Respawn(Person *person, const Vector3P &position) override;
  // Asks the owner of the person's remote group to hand the dead player
  // another unit of it.
  void AskForGroupRespawn(Person *person, EntityAI *killer) override;
  // Registers the dead body of a local person with the client's queue of
  // bodies (networkClientRespawn.cpp).
  void AddBody(Person *body) override;
  // The units of his side the player of the person may switch to; none
  // without a client.
  void GetSwitchableUnits(AutoArray<Person *> &units, const Person *player) const override;
  // Asks the server to move the player from one person to another (the
  // flag: as a respawn).
  void AskForTeamSwitch(Person *from, Person *to, EntityAI *killer, bool respawn) override;
  // The player of one person now controls another (the flag: as a respawn).
  void SelectPlayer(Person *from, Person *to, bool respawn) override {}
  // The unit took the player role of the index.
  void SetRoleIndex(AIBrain *unit, int32_t index) override;
  // A chat line of a stringtable key and its parameters, sent to every
  // machine on the channel, each showing it in its own language; no
  // sender's name and no addressed units.
  void LocalizedChat(int32_t channel, const RString &key, const AutoArray<RString> &args) override;

  // ---- the saved game ----
  // The manager's own state in a saved game ("MPInfo"): the server's
  // state first; 0 or the archive's code. Nothing to transfer without a
  // session.
  int32_t SerializeMP(ParamArchive &ar) override;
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

  // ---- voice ----
  // Starts sending the player's voice; nothing without a client.
  void StartVoiceTransmission() override {}
  // Switches the microphone capture on. No client of this system captures
  // voice, so nothing is switched; the starts are counted for the callers'
  // tests.
  void StartVoiceCapture() { ++_voiceCaptureStarts; }
  int GetVoiceCaptureStarts() const { return _voiceCaptureStarts; }

  // ---- world loads ----
  // A world was loaded into the landscape, or the loaded one reset; counted
  // here.
  virtual void OnWorldLoaded() { ++_worldLoads; }
  int GetWorldLoads() const { return _worldLoads; }
  // A mission started from its script: the mission data the session
  // still waits for is dropped; counted here.
  virtual void ClearPendingMissionData() { ++_pendingMissionClears; }
  int GetPendingMissionClears() const { return _pendingMissionClears; }

  // ---- ownership, vehicle respawn and published variables ----
  // The player id that owns the network object as the server knows it; 0
  // without a server or for an object it does not know, 1 for a known
  // object whose owner it does not know.
  int32_t GetObjectOwner(const NetworkId &id) const override;
  // The mission's delay (s) before a destroyed vehicle respawns; 0 without
  // a client.
  float GetRespawnVehicleDelay() const override;
  // Sends the current value of the mission variable of the name to the
  // other machines; nothing without a client.
  void PublicVariable(const RString &name) override;
  // Sends the script variable of the name (lower case) of the object's
  // space, or of the group's, to the server, guaranteed (messages 221 and
  // 225). Nothing without a client, or for an object without a space; nil
  // travels without bytes; a value that cannot be transferred is not sent.
  void PublicObjectVariable(Object *object, const RString &name) override;
  void PublicGroupVariable(AIGroup *group, const RString &name) override;

  // ---- the rest of the interface, in its order ----
  // Builds the message format registry once, stops the voice recording and installs the keep-alive step.
  void Prepare() override;
  // Prepare, the indicator of "RscPendingInvitation" and the session search set-up; whether the search can
  // run.
  bool Init(const RString &address, int32_t port, bool startSearch) override;
  // Destroys the client, the server and the session enumerator, closes the diagnostics file, removes the
  // keep-alive step and releases the indicator pictures.
  void Done() override;
  // Destroys the client, the server and the session enumerator.
  void Close() override;
  // A game is about to start; nothing to do.
  void OnGameStart() override {}
  // Whether the voice is being recorded.
  bool IsVoiceRecording() const override { return _voiceRecording; }
  // Captures nothing; answers false.
  bool StopVoiceCapture() override { return false; }
  // Whether the player's voice is heard (the client transport).
  bool IsPlayerSpeaking(int32_t player) const override { return false; }
  // The voice state of a player from the client transport; both bytes cleared and 0 without one.
  int32_t GetPlayerVoiceInfo(int32_t player, int32_t value, uint8_t &first, uint8_t &second) const override {
    first = second = 0;
    return 0;
  }
  // The own voice state from the client transport; both bytes cleared without one.
  void GetVoiceInfo(int32_t value, uint8_t &first, uint8_t &second) const override { first = second = 0; }
  // Whether the own voice is being sent.
  bool IsSpeaking() const override { return false; }
  // The voice channel the player speaks on (0 direct, 1 side, 2 command, 3
  // group, 4 vehicle, 5 global), and whether it is known. Nothing is known
  // without a client's voice system; SetKnownVoiceChannel stands for it.
  bool GetPlayerVoiceChannel(int32_t player, int32_t &channel) const {
    for (const KnownVoiceChannel &known : _knownVoiceChannels)
      if (known.player == player) {
        channel = known.channel;
        return true;
      }
    return false;
  }
  void SetKnownVoiceChannel(int32_t player, int32_t channel) {
    for (KnownVoiceChannel &known : _knownVoiceChannels)
      if (known.player == player) {
        known.channel = channel;
        return;
      }
    _knownVoiceChannels.Add(KnownVoiceChannel{player, channel});
  }
  // Switches sending the own voice off.
  void StopVoiceTransmission() override {}
  // Sets the client's progress pair to 1 and 0.
  void ResetServerProgress() override;
  // The client's progress pair of the server's work; 1 and 0 without a client.
  void GetServerProgress(float &first, float &second) const override;
  // Voice over the network is not offered by this manager.
  bool IsVoiceAvailable() const override { return false; }
  // Whether a session enumerator exists.
  bool IsEnumeratorReady() const override { return _sessionEnum != nullptr; }
  // Takes a voice option; nothing to set.
  void SetVoiceOption(int32_t option) override {}
  // Whether the player is signed in to an online service; never.
  bool IsOnline() const override { return false; }
  // Whether voice over the network goes out by the manager's own choice
  // of output; false until set, and cleared when the sessions close.
  bool GetVoiceOutputFlag() const { return _voiceOutputFlag; }
  void SetVoiceOutputFlag(bool on) { _voiceOutputFlag = on; }
  // Takes a voice target; nothing to set.
  void SetVoiceTarget(int32_t target) override {}
  // Whether the named player is muted; never.
  bool IsPlayerMuted(const RString &name) const override { return false; }
  // The voice's step; nothing to do.
  void UpdateVoice() override {}
  // Mutes or unmutes the named player; nothing to do.
  void TogglePlayerMute(const RString &name) override {}
  // Reads the connection indicator's rectangle and pictures from the resource class.
  void SetIndicatorLayout(const RString &className) override;
  // Fills the list with the sessions the enumerator found.
  void UpdateSessions(AutoArray<SessionInfo> &sessions) override;
  // The enumerator's answer for the text and the value; 0 without an enumerator.
  int32_t FindSession(const RString &text, int32_t value) override;
  // Hosting a session: no server can be made here, so always false.
  bool CreateSession(int32_t kind, const RString &name, const RString &password, int32_t maxPlayers, bool lan,
                     int32_t port, int32_t flags, const RString &configuration, int32_t parameter) override {
    return false;
  }
  // Joining a session: 0 joined, 1 password, 2 version, 3 connection error, 4 session full. No client can be
  // made here, so always 3.
  int32_t JoinSession(int32_t kind, const RString &address, const RString &password) override { return 3; }
  // Waits until the search finds a session (true) or is given up (false).
  bool WaitForSessions() override;
  // Empties the list, then adds one entry {player id, GetName} per identity
  // the client knows, in order.
  void GetPlayerList(AutoArray<NetworkPlayerListEntry> &players) const override;
  // The session's player limit (server).
  void SetMaxPlayers(int32_t limit) override;
  // The server's player limit; 1 without a server.
  int32_t GetMaxPlayers() const override;
  // The player limit rounded down to a multiple of the step; 1 without a server.
  int32_t GetPlayerLimitStep(int32_t step) const override;
  // Sets the server's mission and prepares its file.
  void InitMission(const RString &mission, const RString &world) override;
  // Stores the server's mission name.
  void SetMissionName(const RString &name) override;
  // The server's mission file (a packed mission's path without ".pbo"),
  // as the server sends it to the players: stored on a server, ignored
  // without one.
  void SetMissionFile(const RString &file) {
    if (HasServer()) _missionFile = file;
  }
  const RString &GetMissionFile() const { return _missionFile; }
  // Whether the session runs over a console session layer (which then
  // owns the player counts the lobby would otherwise show); none here.
  virtual bool HasSessionLayer() const { return false; }
  // The session's player limit and a second count the host chose beside
  // it; the second count is kept by no session here.
  virtual void SetPlayerLimits(int32_t limit, int32_t second) { SetMaxPlayers(limit); }
  // Sets up the server's mission header and roles.
  void SetupMission(int32_t difficulty, const RString &displayName, bool buildRoles, bool noCopy,
                    const RString &addOn, bool lockAI) override;
  // Empties the server's roles or restarts their counter.
  void ResetRoles() override;
  // Stores the server's save game type.
  void SetSaveType(int32_t type) override;
  // The server's save game type; -1 without a server.
  int32_t GetSaveType() const override;
  // Clears the server's save type when it is the type given or the type is negative.
  void ClearSaveType(int32_t type) override;
  // Ends the session: the endpoints go and the session search starts again.
  void EndSession() override;
  // The session was lost; nothing to do.
  void OnSessionLost() override {}
  // The session came back; nothing to do.
  void OnSessionRestored() override {}
  // Stops the voice recording.
  void StopVoice() override { StopVoiceRecording(); }
  // Calls every frame hook once.
  void RunFrameHooks() override;
  // Adds a hook (not owned); its index.
  int AddFrameHook(NetworkFrameHook *hook) override;
  // Removes a hook by identity; whether it was there.
  bool RemoveFrameHook(NetworkFrameHook *hook) override;
  // Draws the connection or desynchronisation picture, then runs the
  // server's and then the client's diagnostics.
  void DrawIndicator() override;
  // Removes a player from the session with the reason code: the server's
  // KickOff; nothing without a server.
  void KickOff(int32_t player, int32_t reason) override;
  // Bans a player: the server's Ban; nothing without a server.
  void Ban(int32_t player) override;
  // Locks or unlocks the session: the server's SetSessionLocked; nothing
  // without a server.
  void LockSession(bool lock) override;
  // The sum of the session transports' counters.
  int32_t GetTransportCounter() const override;
  // The time the mission selection shows; 2147483647 for none.
  int32_t GetSelectionTimeLeft() const override { return 2147483647; }
  // Changes the server state.
  void SetServerState(int32_t state) override;
  // The state the server holds for the player; 0 when unknown.
  int32_t GetPlayerState(int32_t player) const override;
  // Sends the client state to the server.
  void SetClientState(int32_t state) override;
  // The share of the mission's items loaded; false while it is not known.
  bool GetLoadProgress(float &progress) const override;
  // Sets the game time to the client time.
  void SyncClock() override;
  // Milliseconds since the client's time base.
  int32_t GetClientTime() const override;
  // Whether the player is logged in as game master.
  bool IsGameMaster() const override { return false; }
  // Whether the game master rights came by vote.
  bool IsVotedGameMaster() const override { return false; }
  // 0 good, 1 poor, 2 bad.
  int32_t GetConnectionQuality() const override;
  // Writes the client's two mission parameters; unchanged without a client.
  void GetMissionParams(float &first, float &second) const override;
  // Stores and sends the two mission parameters (the client's).
  void SetMissionParams(float first, float second, bool updateOnly) override;
  // The session's mission header; null without an endpoint.
  const MissionHeader *GetMissionHeader() const override { return nullptr; }
  // The client's creator id for new network objects.
  int32_t GetCreatorId() const override;
  // The number of roles the client knows; 0 without a client.
  int NPlayerRoles() const override;
  // The client's role at the index; null outside the list or without a
  // client.
  const PlayerRole *GetPlayerRole(int index) const override;
  // The role of the client's own player; null without a client.
  const PlayerRole *GetMyPlayerRole() const override;
  // The client's first role of the player; null without a client.
  const PlayerRole *FindPlayerRole(int32_t player) const override;
  // The client's player identities; null without a client.
  const AutoArray<PlayerIdentity> *GetIdentities() const override;
  // Assigns the player to the role with the role's new flags.
  void AssignPlayer(int32_t role, int32_t player, int32_t flags) override;
  // Sends the new state of a sound played here.
  void SoundState(AbstractWave *wave, int32_t state) override;
  // The server's name of the player; "Unknown player" without a server.
  RString GetPlayerName(int32_t player) const override;
  // The position the server holds for the player; the zero vector without a server.
  Vector3P GetPlayerPosition(int32_t player) const override;
  // Announces every object of the loaded mission, then the state "GAME LOADED".
  void CreateAllObjects() override;
  // Hands the objects of a loaded saved game to the client.
  void RegisterLoadedObjects() override;
  // The endpoints drop their network objects.
  void DestroyObjects() override;
  // Deletes the subgroup's command on the other machines.
  void DeleteCommand(AISubgroup *subgroup, Command *command) override;
  // Asks the owner of a remote object to apply damage at the model position.
  void AskForDamage(Object *object, EntityAI *owner, const Vector3P &position, float value, float range,
                    const RString &ammo) override;
  // Asks the owner of a remote vehicle to let the soldier out.
  void AskForGetOut(Person *soldier, Transport *vehicle, Turret *turret, bool eject,
                    bool parachute) override;
  // Asks the owner of a remote entity to spend rounds of the slot.
  void AskForAmmo(EntityAIFull *entity, Turret *turret, int32_t slot, int32_t burst) override;
  // Asks the owner of a remote entity to fire the slot at the target.
  void AskForFireWeapon(EntityAIFull *entity, Turret *turret, int32_t slot, Object *target,
                        bool forceLock) override;
  // Asks the server to give the airport to the side.
  void AskForAirportSetSide(int32_t airport, int32_t side) override;
  // Asks the owner of a remote object to move it to the position.
  void AskForMoveVector(Object *object, const Vector3P &position) override;
  // A weapon was added to the entity; nothing to do.
  void OnWeaponAdded(EntityAI *entity, const RString &weapon) override {}
  // A weapon was removed from the entity; nothing to do.
  void OnWeaponRemoved(EntityAI *entity, const RString &weapon) override {}
  // Sends the message object to the server, guaranteed (as SendMsg).
  void SendObject(NetworkSimpleObject *object) override { SendMsg(object); }
  // Tells the other machines that the vehicle was destroyed by the killer.
  void VehicleDestroyed(EntityAI *killed, EntityAI *killer) override;
  // Tells the other machines of the damage the shooter did.
  void VehicleDamaged(EntityAI *damaged, EntityAI *shooter, float damage, const RString &ammo) override;
  // Asks the owner of the flag to cancel taking it.
  void CancelTakeFlag(EntityAI *carrier) override;
  // Empties the client's list of published variable names.
  void ClearPublicVariables() override;
  // Publishes every name of that list again.
  void SendPublicVariables() override;
  // A mission variable changed; nothing to do.
  void OnVariableChanged(const RString &name) override {}
  // A chat line of a stringtable key from a unit to the units.
  void LocalizedChatUnit(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &units,
                         const RString &key, const AutoArray<RString> &args) override;
  // A chat line of a stringtable key on the channel under the own player name.
  void LocalizedChatChannel(int32_t channel, const RString &key, const AutoArray<RString> &args) override;
  // A chat line (its first 150 characters) from the sender's name to the units.
  void Chat(int32_t channel, const RString &sender, const AutoArray<NetworkObject *> &units,
            const RString &text) override;
  // A chat line from a unit to the units, under the own player name.
  void ChatUnit(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &units,
                const RString &text) override;
  // A chat line on the channel under the own player name.
  void ChatChannel(int32_t channel, const RString &text) override;
  // The client's voice channel; -1 for none.
  int32_t GetVoiceChannel() const override;
  // Sets the client's voice channel.
  void SetVoiceChannel(int32_t channel) override;
  // Passes two accommodation values of a player's voice to the client transport.
  void SetVoiceAccommodation(int32_t player, float first, float second) override;
  // Sends a file to the server in segments.
  void TransferFile(const RString &destination, const RString &source) override;
  // The server sends the current mission file.
  void SendMissionFile() override;
  // The progress of the last incoming file (0 and 0 when none is coming);
  // unchanged without a client.
  void GetLastTransferInfo(int32_t &received, int32_t &total) const override;
  // Handles a chat line beginning "#" as a command (the client's); false
  // when it is none, and always without a client.
  bool ProcessChatCommand(const RString &text) override;
  // Asks the server to kick the player (network command 3); nothing
  // without a client.
  void KickPlayer(int32_t player) override;
  // Sends network command 16 with the one-byte value (the session lock);
  // nothing without a client.
  void SendCommandFlag(uint8_t value) override;
  // Whether the player may pick the mission.
  bool CanSelectMission() const override { return false; }
  // Whether the player may vote for a mission.
  bool CanVoteMission() const override { return false; }
  // The missions on the server; reports a failed assertion and answers null without a client.
  const AutoArray<MPMissionInfo> *GetMissionList() override;
  // The client's voting progress message; null for none.
  const NetworkSimpleObject *GetVotingProgress() const override { return nullptr; }
  // Picks the mission as game master.
  void SelectMission(const RString &mission, int32_t value) override;
  // Votes for the mission.
  void VoteMission(const RString &mission, int32_t value) override;
  // Asks the owner of a remote unit to allow or forbid its getting in.
  void AskForAllowGetIn(AIBrain *unit, bool allow) override;
  // Ask the server's pool for a weapon or a magazine of the type for the
  // taker's unit and its slot (156, 157; the unit by its brain's id, none
  // without one), and hand a weapon or a magazine back to it (160, 161).
  // Each goes to the server through SendMsg.
  void PoolAskWeapon(EntityAIFull *taker, const WeaponType *weapon, int32_t slot) override;
  void PoolAskMagazine(EntityAIFull *taker, const MagazineType *type, int32_t slot) override;
  void PoolReturnWeapon(const WeaponType *weapon) override;
  void PoolReturnMagazine(Magazine *magazine) override;
  // The client's estimated end of the mission; -2147483647 for none.
  int32_t GetEstimatedEndTime() const override;
  // Whether every local object counts as due for an update.
  bool IsUpdateLate() const override;
  // A value of the client transport's voice; 0 without one.
  float GetVoiceValue() const override;
  // Passes the voice mask of the "CfgVoiceMask" class to the client transport.
  void SetVoiceMask(const RString &name) override;
  // A player's custom file arrived; nothing to do.
  void OnCustomFile(const RString &name) override {}
  // An event of a player; nothing to do.
  void OnPlayerEvent(int32_t player, int32_t kind, int32_t first, int32_t second, int32_t third) override {}
  // When (ms) the player reached "BRIEFING READ"; 2147483647 when unknown.
  int32_t GetPlayerPlayTime(int32_t player) const override;
  // The stored text.
  RString GetStoredText() const override { return _storedText; }
  // The open diagnostics file; null when closed.
  QOFStream *GetDiagnosticsFile() const override { return _diagFile.get(); }
  // Closes the diagnostics file when it is open.
  void CloseDiagnosticsFile() override;
  // Empties the client's list of objects loaded from a saved game; nothing
  // without a client.
  void ClearSerializedObjects() override;
  // That list; null without a client.
  const AutoArray<NetworkObject *> *GetSerializedObjects() const override;

  // ---- the manager's own services ----
  // The own player's name: the client's while there is one, else the
  // profile's.
  RString GetOwnPlayerName() const;
  // Stores the voice codec quality the server announced at log-in.
  void SetVoNCodecQuality(int32_t quality) { _vonCodecQuality = quality; }
  int32_t GetVoNCodecQuality() const { return _vonCodecQuality; }
  bool IsVoNDisabled() const { return _vonDisabled; }
  // 0, 1 or 2: the server's desynchronisation level, else the client's,
  // else 0.
  int32_t GetDesyncLevel() const;
  // Starts the session search with the stored address, port and (for an
  // empty address) the host list; true without an enumerator.
  bool StartEnumeration();
  void StopEnumeration();
  // The keep-alive step: stops capturing the voice (StopVoiceCapture),
  // clears the recording flag and answers what StopVoiceCapture answered.
  // Prepare runs it and installs it into the keep-alive list, where it runs
  // on the manager in use.
  bool StopVoiceRecording();
  // The indicator's rectangle (0 to 1 of the screen) and pictures, as
  // SetIndicatorLayout read them.
  struct IndicatorLayout {
    float x = 0, y = 0, w = 0, h = 0;
    Texture *qualityPoor = nullptr, *qualityBad = nullptr;
    Texture *desyncLow = nullptr, *desyncHigh = nullptr;
  };
  IndicatorLayout GetIndicatorLayout() const;
  const RString &GetSearchAddress() const { return _address; }
  // The host list the last start-up read from "hosts.txt".
  const AutoArray<HostEntry> &GetHosts() const { return _hosts; }
  // The server endpoint; null while there is none.
  NetworkServer *GetServer() const { return _server.get(); }
  // Sends the source file to the server (player id 1) as segments for the
  // destination path; nothing without a client.
  void SendFile(const RString &destination, const char *source);
  // Hand the manager the endpoints of a session that was created or
  // joined (null: none); an endpoint held before is destroyed.
  void SetClient(std::unique_ptr<NetworkClient> client);
  void SetServer(std::unique_ptr<NetworkServer> server);
  // The pause between two polls of WaitForSessions; Platform::Sleep unless
  // a test puts its own in. Returns the one installed before.
  using SleepFunction = void (*)(uint32_t ms);
  static SleepFunction SetSessionWaitSleep(SleepFunction sleep);
  int32_t GetSearchPort() const { return _port; }
  int GetFrameHookCount() const { return _frameHooks.Size(); }

private:
  // The picture of DrawIndicator: the client's connection quality (1 poor,
  // 2 bad), else, when that gives none, the desync level (1 low, 2 high),
  // drawn opaque over the indicator rectangle in pixels.
  void DrawIndicatorPicture();
  // The session search: its enumerator (owned), when it last started (ms of
  // the global time), its address (empty: the hosts of the host list) and
  // port, and the host list.
  std::unique_ptr<SessionEnum> _sessionEnum;
  int32_t _enumStart = 0;
  RString _address;
  int32_t _port = 0;
  AutoArray<HostEntry> _hosts;
  // The endpoints, owned; null while there is none.
  std::unique_ptr<NetworkServer> _server;
  std::unique_ptr<NetworkClient> _client;
  bool _connectionSilent = false;
  AutoArray<std::pair<int32_t, Vector3P>> _playerCameras;
  double _silentTime = 0;
  // Voice over the network as the server's log-in answer set it.
  bool _vonDisabled = false;
  int32_t _vonCodecQuality = 3;
  RString _storedText;
  // The server's voice topology diagnostics; null while closed.
  std::unique_ptr<QOFStream> _diagFile;
  // The connection indicator: its rectangle and pictures.
  float _indicatorX = 0, _indicatorY = 0, _indicatorW = 0, _indicatorH = 0;
  Ref<Texture> _texQualityPoor, _texQualityBad, _texDesyncLow, _texDesyncHigh;
  bool _voiceRecording = false;
  bool _voiceOutputFlag = false;
  RString _missionFile;
  // Not owned.
  AutoArray<NetworkFrameHook *> _frameHooks;
  // Whether Prepare installed the keep-alive step (Done removes it).
  bool _keepAliveInstalled = false;

  RString _chatListResource, _invitationResource;
  struct KnownVoiceChannel {
    int32_t player, channel;
  };
  AutoArray<KnownVoiceChannel> _knownVoiceChannels;
  int _voiceCaptureStarts = 0;
  int _worldLoads = 0;
  int _pendingMissionClears = 0;
  // GetInstance's answer; null until the first question after start-up or
  // after SetInstance(null).
  static std::atomic<NetworkManager *> CurrentInstance;
  // The installed manager, else the one without a client (built here on
  // first use); left in CurrentInstance.
  static NetworkManager &FindInstance();
};

// The port a session search is given when none is set.
constexpr int32_t NetworkDefaultPort = 0;

// The application's default session port: NetworkDefaultPort, unless a
// source was installed (tests give another port this way).
int32_t GetDefaultPort();
using DefaultPortSource = int32_t (*)();
// Installs the source GetDefaultPort asks (null: NetworkDefaultPort);
// answers the one installed before.
DefaultPortSource SetDefaultPortSource(DefaultPortSource source);

// The own player's name of the manager in use (GetOwnPlayerName).
RString GetLocalPlayerName();

// The chat channel of a voice channel: the voice system numbers the direct
// channel 0 and the global channel 5, the chat channels the other way
// round; the others are the same.
constexpr int32_t VoiceChannelToChatChannel(int32_t voiceChannel) {
  return voiceChannel == 0 ? 5 : voiceChannel == 5 ? 0 : voiceChannel;
}

/*
 * Every operation of INetworkManager is pure virtual and the class holds no data, so a call
 * through it runs whatever the implementing class supplies. Players are named by int32_t ids,
 * roles by index, network objects by NetworkId, and game objects travel as pointers or references.
 * The const operations answer questions about the session, while most of the others change it,
 * announce an event or ask for an action. Control also runs the other way: game code derives from
 * NetworkFrameHook and the manager calls it back once a frame.
 */
#pragma once
// The interface through which all game code reaches multiplayer: one
// operation per service of the session, in a fixed order. NetworkManager
// (networkManager.hpp) implements every operation, forwarding to its
// endpoints and answering a fixed default while the endpoint is missing;
// the meaning of each operation and its default are told there.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// Forward declarations are enough here because the operations pass these types by pointer or
// reference, or as elements of an array passed that way. A source file that looks inside one of
// them, or builds an array of them to pass in, must include the full definition itself.
class AbstractWave;
class AIBrain;
class AICenter;
struct RadioWord;
class AIGroup;
class AIUnit;
class AISubgroup;
class Command;
class Detector;
class Entity;
class EntityAI;
class EntityAIFull;
class Fireplace;
class GameValue;
class Magazine;
class MagazineType;
class NetworkObject;
class NetworkSimpleObject;
class Object;
class ParamArchive;
class Person;
class QOFStream;
class Target;
class Transport;
class Turret;
class WeaponType;
struct AIHCGroup;
// Declared under its real name, since an alias cannot be forward declared: writing "struct
// AIWaypoint;" would introduce a separate type and clash with the using line below. MissionMarker
// and HitInfo follow the same pattern.
struct WaypointInfo;
using AIWaypoint = WaypointInfo;
struct ArcadeMarker;
using MissionMarker = ArcadeMarker;
struct NetworkId;
struct DamageResult;
struct ShotHitInfo;
using HitInfo = ShotHitInfo;
struct PlayerIdentity;
// Records the endpoints define: the mission header of the session, a
// player role, a mission on the server and a session found by the search.
struct MissionHeader;
class PlayerRole;
struct MPMissionInfo;
struct SessionInfo;

// One entry of the session's player list: the player's id and the name
// it is shown with.
struct NetworkPlayerListEntry {
  // Starts at zero, so a default-built entry holds a defined number before anything fills it in.
  int32_t player = 0;
  RString name;
};

// An object that gets one call per frame from the network manager
// (RunFrameHooks). The manager adds and removes hooks by identity and never
// deletes one.
class NetworkFrameHook {
public:
  // Lets an owner destroy a hook through this base. As the manager keeps only the pointer, the
  // owner must call RemoveFrameHook before the hook dies, or the next RunFrameHooks would call
  // into a destroyed object.
  virtual ~NetworkFrameHook() = default;
  virtual void OnFrame() = 0;
};

// A class must override every operation before it can be created, so adding one here stops
// NetworkManager from building until it has a body there. Callers find an operation by its place
// in the virtual table, so inserting, removing or moving one means rebuilding everything that
// includes this header.
class INetworkManager {
public:
  INetworkManager() = default;
  // Copying is ruled out, so code that needs the manager holds a pointer or reference to the one
  // object and sees the same session as everyone else.
  INetworkManager(const INetworkManager &) = delete;
  INetworkManager &operator=(const INetworkManager &) = delete;
  virtual ~INetworkManager() = default;

  virtual void Prepare() = 0;
  virtual bool Init(const RString &address, int32_t port, bool startSearch) = 0;
  virtual void Done() = 0;
  virtual void Close() = 0;
  virtual void OnGameStart() = 0;
  virtual bool IsVoiceRecording() const = 0;
  virtual bool StopVoiceCapture() = 0;
  virtual bool IsPlayerSpeaking(int32_t player) const = 0;
  // The answer comes in three parts: the return value and the two bytes written through the
  // references. GetVoiceInfo, which takes no player, has no return value, so its two bytes are all
  // the caller gets.
  virtual int32_t GetPlayerVoiceInfo(int32_t player, int32_t value, uint8_t &first,
                                     uint8_t &second) const = 0;
  virtual void GetVoiceInfo(int32_t value, uint8_t &first, uint8_t &second) const = 0;
  virtual bool IsSpeaking() const = 0;
  virtual void StartVoiceTransmission() = 0;
  virtual void StopVoiceTransmission() = 0;
  virtual void ResetServerProgress() = 0;
  virtual void GetServerProgress(float &first, float &second) const = 0;
  virtual int32_t GetServerTime() const = 0;
  // Not the same query as GetEstimatedEndTime further down, which is the one with a matching
  // setter in this interface.
  virtual int32_t GetEstimatedEndServerTime() const = 0;
  virtual bool IsVoiceAvailable() const = 0;
  virtual bool IsEnumeratorReady() const = 0;
  virtual void SetVoiceOption(int32_t option) = 0;
  virtual bool IsOnline() const = 0;
  virtual void SetVoiceTarget(int32_t target) = 0;
  // Muting goes by the player's name, here and in TogglePlayerMute, while IsPlayerSpeaking and the
  // other per-player voice calls go by id. A caller that has only the id can get the name from
  // GetPlayerName.
  virtual bool IsPlayerMuted(const RString &name) const = 0;
  virtual void UpdateVoice() = 0;
  virtual void TogglePlayerMute(const RString &name) = 0;
  virtual void SetIndicatorLayout(const RString &className) = 0;
  // The list is handed over through the caller's array, not returned, so the caller owns the array
  // and can keep it from one call to the next.
  virtual void UpdateSessions(AutoArray<SessionInfo> &sessions) = 0;
  virtual int32_t FindSession(const RString &text, int32_t value) = 0;
  // The name and the password are both strings side by side, and the numbers around the lan flag
  // convert to each other silently, so a swapped argument still compiles. Check the order at each
  // call. The bool result is the only sign of failure given here.
  virtual bool CreateSession(int32_t kind, const RString &name, const RString &password, int32_t maxPlayers,
                             bool lan, int32_t port, int32_t flags, const RString &configuration,
                             int32_t parameter) = 0;
  // Answers with a number where CreateSession answers with a bool, so the two results must not be
  // tested in the same way.
  virtual int32_t JoinSession(int32_t kind, const RString &address, const RString &password) = 0;
  virtual bool WaitForSessions() = 0;
  virtual void GetPlayerList(AutoArray<NetworkPlayerListEntry> &players) const = 0;
  virtual void SetMaxPlayers(int32_t limit) = 0;
  virtual int32_t GetMaxPlayers() const = 0;
  virtual int32_t GetPlayerLimitStep(int32_t step) const = 0;
  virtual void InitMission(const RString &mission, const RString &world) = 0;
  virtual void SetMissionName(const RString &name) = 0;
  // Three independent bools, two of them adjacent and the third after the add-on string. The
  // compiler cannot catch a mix-up between buildRoles and noCopy.
  virtual void SetupMission(int32_t difficulty, const RString &displayName, bool buildRoles, bool noCopy,
                            const RString &addOn, bool lockAI) = 0;
  virtual void ResetRoles() = 0;
  virtual int32_t SetPlayable(Person *person) = 0;
  virtual void SetSaveType(int32_t type) = 0;
  virtual int32_t GetSaveType() const = 0;
  virtual void ClearSaveType(int32_t type) = 0;
  // Takes a role index, not a player id. Both are int32_t, so passing the wrong one compiles and
  // addresses another role.
  virtual void SetRoleLifeState(int32_t roleIndex, int32_t lifeState) = 0;
  virtual int32_t SerializeMP(ParamArchive &ar) = 0;
  virtual void EndSession() = 0;
  virtual void OnSessionLost() = 0;
  virtual void OnSessionRestored() = 0;
  virtual void StopVoice() = 0;
  virtual void RunFrameHooks() = 0;
  // Takes the bare pointer and no ownership. RemoveFrameHook needs that same pointer again, and
  // its bool result tells the caller how the removal went.
  virtual int AddFrameHook(NetworkFrameHook *hook) = 0;
  virtual bool RemoveFrameHook(NetworkFrameHook *hook) = 0;
  virtual void DrawIndicator() = 0;
  virtual bool HasServer() const = 0;
  // Carries a reason next to the player id. KickPlayer, further down, takes the id alone and is a
  // separate operation, so the two are not interchangeable.
  virtual void KickOff(int32_t player, int32_t reason) = 0;
  virtual void Ban(int32_t player) = 0;
  virtual void LockSession(bool lock) = 0;
  virtual float GetRespawnRemainingTime() const = 0;
  virtual float GetVehicleRespawnRemainingTime() const = 0;
  virtual int32_t GetTransportCounter() const = 0;
  virtual int32_t GetServerState() const = 0;
  virtual int32_t GetSelectionTimeLeft() const = 0;
  virtual void SetServerState(int32_t state) = 0;
  virtual int32_t GetPlayerState(int32_t player) const = 0;
  virtual int32_t GetClientState() const = 0;
  virtual void SetClientState(int32_t state) = 0;
  // The bool and the progress are separate answers: look at the result first and use the number
  // only when it is true.
  virtual bool GetLoadProgress(float &progress) const = 0;
  virtual void SyncClock() = 0;
  virtual int32_t GetClientTime() const = 0;
  virtual bool IsGameMaster() const = 0;
  virtual bool IsVotedGameMaster() const = 0;
  virtual int32_t GetConnectionQuality() const = 0;
  virtual void GetMissionParams(float &first, float &second) const = 0;
  // Both values are always passed together, in the order in which GetMissionParams hands them out,
  // so changing one of them means reading the pair first and passing the other back.
  virtual void SetMissionParams(float first, float second, bool updateOnly) = 0;
  virtual const MissionHeader *GetMissionHeader() const = 0;
  virtual int32_t GetPlayer() const = 0;
  virtual int32_t GetCreatorId() const = 0;
  // Goes with GetPlayerRole, which takes an index into the same roles. To start from a player's id
  // instead, use FindPlayerRole. Each of the role lookups returns a pointer to const, so roles are
  // changed through operations such as AssignPlayer and not through the result.
  virtual int NPlayerRoles() const = 0;
  virtual const PlayerRole *GetPlayerRole(int index) const = 0;
  virtual const PlayerRole *GetMyPlayerRole() const = 0;
  virtual const PlayerRole *FindPlayerRole(int32_t player) const = 0;
  virtual const PlayerIdentity *FindIdentity(int32_t player) const = 0;
  // Returns a pointer to the array, not a copy, so a caller has to allow for null before asking
  // for the size. An empty list and no list are different answers.
  virtual const AutoArray<PlayerIdentity> *GetIdentities() const = 0;
  // The role comes first and the player second, both as int32_t. Exchanged arguments compile and
  // name a different role and player.
  virtual void AssignPlayer(int32_t role, int32_t player, int32_t flags) = 0;
  virtual void SelectPlayer(Person *from, Person *to, bool respawn) = 0;
  virtual void PlaySound(const RString &name, const Vector3P &position, const Vector3P &speed, float volume,
                         float frequency, AbstractWave *wave) = 0;
  virtual void SoundState(AbstractWave *wave, int32_t state) = 0;
  virtual RString GetPlayerName(int32_t player) const = 0;
  virtual Vector3P GetPlayerPosition(int32_t player) const = 0;
  // Turns a network id into an object pointer; GetObjectOwner takes the same id and gives a
  // number. The id is the form to store or send, since a pointer has meaning only inside this
  // process.
  virtual Object *GetObject(const NetworkId &id) const = 0;
  virtual int32_t GetObjectOwner(const NetworkId &id) const = 0;
  virtual bool CreateVehicle(Entity *entity, int32_t list, const RString &name, int32_t index) = 0;
  virtual void CreateTurret(Object *vehicle, const AutoArray<int> &path, Turret *turret) = 0;
  // The two CreateObject overloads differ only in the pointer type. A literal nullptr fits both
  // and will not compile without a cast, and an implementing class that overrides just one of them
  // hides the other from calls made through that class.
  virtual void CreateObject(AICenter *center, bool full) = 0;
  virtual void CreateObject(NetworkObject *object, bool full) = 0;
  virtual void CreateAllObjects() = 0;
  virtual void RegisterLoadedObjects() = 0;
  virtual void DeleteObject(const NetworkId &id) = 0;
  virtual void DestroyObjects() = 0;
  virtual void CreateCommand(AISubgroup *subgroup, Command *command) = 0;
  virtual void DeleteCommand(AISubgroup *subgroup, Command *command) = 0;
  // The AskFor operations from here on return nothing, so a caller cannot tell from the call
  // whether the action happened. Code that depends on the outcome has to look at the object's
  // later state instead of assuming the change right after the call.
  virtual void AskForDamage(Object *object, EntityAI *owner, const Vector3P &position, float value,
                            float range, const RString &ammo) = 0;
  virtual void AskForSetDamage(Object *object, float damage) = 0;
  virtual void AskForApplyDoDamage(Object *object, EntityAI *killer, const DamageResult &result,
                                   const RString &ammo) = 0;
  virtual void StaticObjectDestructed(Object *object, int32_t how) = 0;
  virtual void AskForGetIn(Person *soldier, Transport *vehicle, int32_t position, Turret *turret,
                           int32_t cargoIndex) = 0;
  virtual void AskForGetOut(Person *soldier, Transport *vehicle, Turret *turret, bool eject,
                            bool parachute) = 0;
  virtual void AskForChangePosition(Person *person, EntityAIFull *vehicle, int32_t action, Person *other,
                                    int32_t cargoIndex) = 0;
  virtual void AskForSelectWeapon(EntityAIFull *entity, Turret *turret, int32_t slot) = 0;
  virtual void AskForAmmo(EntityAIFull *entity, Turret *turret, int32_t slot, int32_t burst) = 0;
  virtual void AskForFireWeapon(EntityAIFull *entity, Turret *turret, int32_t slot, Object *target,
                                bool forceLock) = 0;
  virtual void AskForAirportSetSide(int32_t airport, int32_t side) = 0;
  virtual void AskForAddImpulse(Entity *entity, const Vector3P &force, const Vector3P &torque) = 0;
  virtual void AskForMoveObject(Object *object, const Matrix4P &transform) = 0;
  virtual void AskForMoveVector(Object *object, const Vector3P &position) = 0;
  virtual void AskForJoinUnits(NetworkObject *group, const AutoArray<NetworkId> &units, bool silent,
                               int32_t number) = 0;
  virtual void AskForJoinGroups(AIGroup *from, AIGroup *to) = 0;
  virtual void AskForHideBody(EntityAI *body) = 0;
  virtual void ExplosionDamageEffects(EntityAI *shooter, Object *hitObject, const HitInfo &info,
                                      int component, bool enemyHit, float factor, float effectsFactor) = 0;
  virtual void FireWeapon(EntityAIFull *entity, Person *gunner, int32_t slot, const Magazine *magazine,
                          Object *target, const Vector3P &aimPosition) = 0;
  virtual void OnWeaponAdded(EntityAI *entity, const RString &weapon) = 0;
  virtual void OnWeaponRemoved(EntityAI *entity, const RString &weapon) = 0;
  virtual void UpdateWeapons(EntityAIFull *entity) = 0;
  virtual void AddWeaponCargo(EntityAI *entity, const RString &weapon) = 0;
  virtual void RemoveWeaponCargo(EntityAI *entity, const RString &weapon) = 0;
  virtual void AddMagazineCargo(EntityAI *entity, const Magazine *magazine) = 0;
  // Names the magazine by type and ammunition count, whereas AddMagazineCargo takes the magazine
  // itself. Two magazines of one type with equal ammunition therefore look the same to this call.
  virtual void RemoveMagazineCargo(EntityAI *entity, const RString &type, int32_t ammo) = 0;
  // Has the same signature as SendMsg, so using one in place of the other compiles without
  // complaint.
  virtual void SendObject(NetworkSimpleObject *object) = 0;
  // The victim comes first and the one responsible second, an order VehicleDamaged and
  // IncomingMissile keep. Both are EntityAI pointers, so reversing them would blame the victim
  // without a compile error.
  virtual void VehicleDestroyed(EntityAI *killed, EntityAI *killer) = 0;
  virtual void VehicleDamaged(EntityAI *damaged, EntityAI *shooter, float damage, const RString &ammo) = 0;
  virtual void IncomingMissile(EntityAI *target, const RString &ammo, EntityAI *shooter) = 0;
  virtual void MarkerCreate(int32_t channel, NetworkObject *sender,
                            const AutoArray<NetworkObject *> &receivers, const MissionMarker &marker) = 0;
  virtual void MarkerDelete(const RString &name) = 0;
  virtual void WaypointCreate(AIGroup *group, int index, const AIWaypoint &waypoint) = 0;
  virtual void WaypointUpdate(AIGroup *group, int index, const AIWaypoint &waypoint) = 0;
  virtual void WaypointDelete(AIGroup *group, int index) = 0;
  virtual void WaypointsCopy(AIGroup *left, AIGroup *right) = 0;
  virtual void HCSetGroup(AIUnit *unit, const AIHCGroup &entry) = 0;
  virtual void HCRemoveGroup(AIUnit *unit, AIGroup *group) = 0;
  virtual void HCClearGroups(AIUnit *unit) = 0;
  virtual void GroupSetUnconsciousLeader(AIBrain *unit, AIGroup *group) = 0;
  virtual void GroupSelectLeader(AIGroup *group, AIBrain *leader) = 0;
  virtual void SetFlagOwner(Person *owner, EntityAI *carrier) = 0;
  virtual void CancelTakeFlag(EntityAI *carrier) = 0;
  virtual void SetFlagCarrier(Person *person, EntityAI *carrier) = 0;
  virtual void SendMsg(NetworkSimpleObject *object) = 0;
  // Only the name is passed, never the value, so the implementation has to look the value up
  // itself. PublicObjectVariable and PublicGroupVariable add the object or group that the name
  // belongs to.
  virtual void PublicVariable(const RString &name) = 0;
  virtual void ClearPublicVariables() = 0;
  virtual void SendPublicVariables() = 0;
  virtual void OnVariableChanged(const RString &name) = 0;
  virtual void PublicObjectVariable(Object *object, const RString &name) = 0;
  virtual void PublicGroupVariable(AIGroup *group, const RString &name) = 0;
  virtual void LocalizedChat(int32_t channel, const RString &key, const AutoArray<RString> &args) = 0;
  virtual void LocalizedChatUnit(int32_t channel, NetworkObject *sender,
                                 const AutoArray<NetworkObject *> &units, const RString &key,
                                 const AutoArray<RString> &args) = 0;
  virtual void LocalizedChatChannel(int32_t channel, const RString &key, const AutoArray<RString> &args) = 0;
  virtual void Chat(int32_t channel, const RString &sender, const AutoArray<NetworkObject *> &units,
                    const RString &text) = 0;
  virtual void ChatUnit(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &units,
                        const RString &text) = 0;
  virtual void ChatChannel(int32_t channel, const RString &text) = 0;
  virtual void RadioChat(int32_t channel, AIBrain *sender, const AutoArray<NetworkObject *> &units,
                         const RString &text, const AutoArray<RadioWord> &words) = 0;
  // The sender stands after the wave here, but before the units in RadioChat, so arguments cannot
  // be carried over from one call to the other in the same order.
  virtual void RadioChatWave(int32_t channel, const AutoArray<NetworkObject *> &units, const RString &wave,
                             AIBrain *sender, const RString &senderName) = 0;
  virtual int32_t GetVoiceChannel() const = 0;
  virtual void SetVoiceChannel(int32_t channel) = 0;
  virtual void SetPlayerVoicePosition(int32_t player, const Vector3P &position, const Vector3P &speed) = 0;
  virtual void SetVoiceListener(const Vector3P &position, const Vector3P &speed) = 0;
  virtual void SetPlayerVoiceValues(int32_t player, const Vector3P &values) = 0;
  virtual void SetVoiceAccommodation(int32_t player, float first, float second) = 0;
  virtual void SetPlayerVoiceFactors(int32_t player, float first, float second) = 0;
  // The destination comes before the source, the reverse of what many copy functions use, and both
  // are strings.
  virtual void TransferFile(const RString &destination, const RString &source) = 0;
  virtual void SendMissionFile() = 0;
  virtual void GetLastTransferInfo(int32_t &received, int32_t &total) const = 0;
  virtual int32_t GetRespawnMode() const = 0;
  virtual float GetRespawnDelay() const = 0;
  virtual float GetRespawnVehicleDelay() const = 0;
  virtual void RespawnVehicle(EntityAI *vehicle, const Vector3P &position) = 0;
  virtual void Respawn(Person *person, const Vector3P &position) = 0;
  virtual bool ProcessChatCommand(const RString &text) = 0;
  virtual void KickPlayer(int32_t player) = 0;
  virtual void SendCommandFlag(uint8_t value) = 0;
  virtual bool CanSelectMission() const = 0;
  virtual bool CanVoteMission() const = 0;
  // Unlike the neighbouring queries this one is not const, so it cannot be called through a const
  // manager, and an implementation is free to change its own state while answering.
  virtual const AutoArray<MPMissionInfo> *GetMissionList() = 0;
  virtual const NetworkSimpleObject *GetVotingProgress() const = 0;
  virtual void SelectMission(const RString &mission, int32_t value) = 0;
  virtual void VoteMission(const RString &mission, int32_t value) = 0;
  virtual void UpdateObject(NetworkObject *object) = 0;
  virtual void ShowTarget(Object *person, Target *target) = 0;
  virtual void GroupSynchronization(AIGroup *group, int index, bool active) = 0;
  virtual void DetectorActivation(Detector *detector, bool active) = 0;
  virtual void AskForCreateUnit(NetworkObject *group, const RString &type, const Vector3P &position,
                                const RString &init, float skill, int32_t rank) = 0;
  virtual void AskForDeleteVehicle(Entity *entity) = 0;
  virtual void AskForReceiveUnitAnswer(AIUnit *from, AISubgroup *to, int answer) = 0;
  virtual void AskForGetInOrdered(AIBrain *unit, bool ordered) = 0;
  virtual void AskForAllowGetIn(AIBrain *unit, bool allow) = 0;
  virtual void AskForGroupRespawn(Person *person, EntityAI *killer) = 0;
  virtual void GetSwitchableUnits(AutoArray<Person *> &units, const Person *player) const = 0;
  // The person being left comes first and the one being taken over second, as in SelectPlayer.
  // Both have the same type, so a reversed pair compiles.
  virtual void AskForTeamSwitch(Person *from, Person *to, EntityAI *killer, bool respawn) = 0;
  virtual void AttachObject(Object *object, Object *target, int32_t memoryPoint, const Vector3P &offset,
                            int32_t flags) = 0;
  virtual void DetachObject(Object *object) = 0;
  virtual void AskForActivateMine(Entity *mine, bool active) = 0;
  virtual void AskForInflameFire(Fireplace *fireplace, bool burning) = 0;
  virtual void AskForAnimationPhase(Entity *entity, const RString &name, float phase) = 0;
  virtual void AskWeapon(EntityAI *giver, EntityAIFull *taker, const WeaponType *weapon, int32_t room) = 0;
  virtual void AskMagazine(EntityAI *giver, EntityAIFull *taker, const MagazineType *type) = 0;
  virtual void ReplaceWeapon(EntityAI *from, EntityAIFull *to, const WeaponType *weapon) = 0;
  virtual void ReplaceMagazine(EntityAI *from, EntityAIFull *to, Magazine *magazine, bool reload) = 0;
  virtual void ReturnWeapon(EntityAI *giver, const WeaponType *weapon) = 0;
  virtual void ReturnMagazine(EntityAI *giver, Magazine *magazine) = 0;
  // The Pool operations mirror AskWeapon, AskMagazine, ReturnWeapon and ReturnMagazine without the
  // giver, because no entity stands on the other side of the exchange.
  virtual void PoolAskWeapon(EntityAIFull *taker, const WeaponType *weapon, int32_t room) = 0;
  virtual void PoolAskMagazine(EntityAIFull *taker, const MagazineType *type, int32_t slot) = 0;
  virtual void PoolReturnWeapon(const WeaponType *weapon) = 0;
  virtual void PoolReturnMagazine(Magazine *magazine) = 0;
  virtual int32_t GetEstimatedEndTime() const = 0;
  virtual void SetEstimatedEndTime(int32_t time) = 0;
  virtual void AddBody(Person *body) = 0;
  virtual bool IsUpdateLate() const = 0;
  virtual float GetVoiceValue() const = 0;
  virtual void SetVoiceMask(const RString &name) = 0;
  virtual void SetRoleIndex(AIBrain *unit, int32_t index) = 0;
  virtual void ShareTarget(int32_t player, AIGroup *group, Object *target) = 0;
  virtual void OnCustomFile(const RString &name) = 0;
  virtual void OnPlayerEvent(int32_t player, int32_t kind, int32_t first, int32_t second, int32_t third) = 0;
  virtual int32_t GetPlayerPlayTime(int32_t player) const = 0;
  virtual void HackedData(const RString &bankName) = 0;
  virtual RString GetStoredText() const = 0;
  // Hands out a writable stream even though the method is const: const covers the manager, not the
  // file. Fetch the pointer when it is needed, and do not rely on one obtained before
  // CloseDiagnosticsFile.
  virtual QOFStream *GetDiagnosticsFile() const = 0;
  virtual void CloseDiagnosticsFile() = 0;
  virtual void AddPublicVariableEventHandler(const RString &name, const GameValue &code) = 0;
  virtual void AddLoadedObject(NetworkObject *object) = 0;
  virtual void ClearSerializedObjects() = 0;
  // The elements are plain pointers in an array the caller may only read. AddLoadedObject and
  // ClearSerializedObjects are the operations here that take part in changing such lists, so do
  // not keep the result across them.
  virtual const AutoArray<NetworkObject *> *GetSerializedObjects() const = 0;
};

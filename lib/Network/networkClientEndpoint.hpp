#pragma once
// The client end of a multiplayer session: a remote player's program, or
// the bot client (player id 2) that runs beside the server inside the
// hosting program. It owns its session transport, follows the client and
// server session states, and runs the per-frame update: connection
// indicators, the session check, the received messages and the server time.
//
// Everything the transport hands over comes from the server's machine: the
// received bytes are decoded without being kept, and the kick reason is
// shown as text, never used as a format.
#include <cstdint>
#include <memory>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "El/QStream/dataSignatures.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/links.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkFormatExchange.hpp"
#include "lib/Network/networkUpdateInfo.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Network/sessionTransports.hpp"
#include "lib/World/soundSystem.hpp"

class AbstractWave;
class AIBrain;
class AIGroup;
struct ArcadeGroup;
class Entity;
class AIUnit;
class EntityAI;
struct AIHCGroup;
class Person;
class Transport;
class ClientInfoObject;
class EntitiesDistributed;
class EntityList;
class Object;
struct WaypointInfo;
class NetworkMessageContext;
class QFBank;
class QIStream;
class ParamArchive;
class VotingMissionProgressMessage;
struct LocalizedString;
struct MissionHeader;
struct RadioWord;

// The protocol version a joining client announces and requires.
constexpr int32_t NetworkProtocolVersion = 102;

// What the client keeps of one object it simulates: its id (the search
// key), a link that reads null once the object is gone, and per update
// class the message in flight and the last one known to have reached the
// server.
struct NetworkLocalObjectInfo {
  NetworkId id;
  SoftLink<NetworkObject> object;
  NetworkUpdateInfo updates[NMCUpdateN];
};

// A copy of an object another machine simulates: its id and a link that
// reads null once the object is gone.
struct NetworkRemoteObjectInfo {
  NetworkId id;
  SoftLink<NetworkObject> object;
};

// A person or a vehicle waiting to respawn: where and when (application
// ms), and for a person whether he is the world's real player.
struct NetworkRespawnEntry {
  SoftLink<NetworkObject> object;
  bool vehicle = false;
  bool player = false;
  Vector3P position{0, 0, 0};
  int32_t time = 0;
};

// A dead body or a wreck waiting for its removal: when it may go
// (application ms) and, for bodies, the score that orders the removal
// (cheapest first; 1000 or more is never removed by the limit).
struct NetworkBodyEntry {
  SoftLink<NetworkObject> object;
  int32_t time = 0;
  float score = 0.0f;
};

// Makes the remote copy of one creation type from its message; null when
// it cannot.
using RemoteObjectCreator = NetworkObject *(*)(NetworkMessageContext &context);

class NetworkClientEndpoint : public NetworkClient {
public:
  // The diagnostics lines of the update: one per listed player up to this
  // many; players beyond get none.
  static constexpr int DiagnosticLines = 30;

  // A remote client: joins the session at the address with the password.
  NetworkClientEndpoint(NetworkManager *parent, const RString &address, const RString &password);
  // The bot client: player id 2, a transport and no join. The number is
  // not used.
  NetworkClientEndpoint(NetworkManager *parent, int32_t unused);
  // Closes the voice, disconnects and destroys the transport.
  ~NetworkClientEndpoint() override;

  const char *GetName() const { return "Client"; }

  // ---- the component ----
  // Types 0 to 3 from the table, the others as received from the server.
  const NetworkMessageFormat *GetFormat(int32_t type) const override { return _serverFormats.GetFormat(type); }
  void InitMessageDefaults(NetworkMessage &message, int32_t type) override {
    _serverFormats.InitMessageDefaults(message, type);
  }
  NetworkReceivedFormats &GetServerFormats() { return _serverFormats; }
  // The bytes to the transport; false without one or when refused.
  bool SendMsg(int32_t to, NetworkMessageRaw &raw, int32_t &messageId, int32_t flags) override;
  // The messages of a frame, collected for the server (guaranteed or not).
  bool EnqueueMsg(int32_t to, NetworkMessage *message, int32_t type) override;
  bool EnqueueMsgNonGuaranteed(int32_t to, NetworkMessage *message, int32_t type) override;
  AutoArray<NetworkQueuedMessage> &GetMessageQueue() { return _messageQueue; }
  AutoArray<NetworkQueuedMessage> &GetMessageQueueNonGuaranteed() { return _messageQueueNonGuaranteed; }
  // Messages received while the transport hands them over wait for the
  // next update; others go to HandleMessage at once.
  void OnMessage(int32_t from, NetworkMessage *message, int32_t type) override;
  // The handler of received messages (networkClientMessages.cpp): dropped
  // while the server's state is "NONE", reported when the type has no
  // format, then handled by type; in "BRIEFING READ" a message after which
  // the AI structure check fails (having passed before) is reported and
  // dumped. Everything read comes from the server's machine: the data class
  // is checked before any member is read.
  virtual void HandleMessage(int32_t from, NetworkMessage *message, int32_t type);
  // The per-frame diagnostics of the component; nothing on the client.
  void DrawLagDiagnostics() {}

  // ---- sending to the server ----
  int32_t SendMsgToServer(NetworkSimpleObject *object, int32_t flags) { return SendObjectMessage(1, object, flags); }
  int32_t SendMsgToServerGuaranteed(NetworkSimpleObject *object) { return SendMsgToServer(object, NMFGuaranteed); }

  // ---- connecting ----
  // Parses the user configuration, asks the factory for a transport and
  // joins: true when joined. The result is in GetConnectResult.
  bool ConnectToServer(const RString &address, const RString &password);
  // The bot client's transport: player id 2, nothing joined.
  bool ConnectBotClient();
  int32_t GetConnectResult() const { return _connectResult; }
  ClientSessionTransport *GetSessionTransport() const { return _transport.get(); }
  // The transport hands the received messages over, during this call.
  void ReceiveMessages();
  // The transport's callbacks: one received message (decoded from the
  // server, player 1; nothing of the bytes is kept) and one finished send.
  static void OnUserMessage(const char *data, int32_t size, NetworkClient *client);
  static void OnSendCompleteCallback(uint32_t messageId, bool ok, NetworkClient *client);
  // The acknowledgement bookkeeping of a finished send; nothing here.
  // Every update info holding the id is completed: on success its message
  // becomes the last sent one ("netCN", "netCS"), on failure the last sent
  // one stays ("netFN", "netFS"). An id nobody holds changes nothing.
  virtual void OnSendComplete(uint32_t messageId, bool ok);
  // Leaves the session and shows the text (as text, never as a format).
  void DisconnectWithMessage(const RString &text);
  // Closes the transport's session and destroys the transport.
  void Disconnect();

  // ---- the session ----
  int32_t GetClientState() const override { return _clientState; }
  // The own state change: sent to the server above "CREATED".
  void SetClientState(int32_t state) override;
  // The state the server forced (ClientState received): nothing is sent.
  void OnClientStateChanged(int32_t state);
  // The server's state received.
  void OnServerStateChanged(int32_t state);
  int32_t GetServerState() const override { return _serverState; }
  // The game runs: the client info goes out, the body and wreck limits
  // are read.
  void GameStarted();
  // The per-frame update.
  void OnUpdate();

  int32_t GetPlayer() const override { return GetOwnPlayer(); }
  int32_t GetCreatorId() const override { return _creatorId; }
  void SetCreatorId(int32_t id) { _creatorId = id; }
  int32_t GetServerTime() const override { return _serverTime; }
  int32_t GetEstimatedEndServerTime() const override { return _estimatedEndTime; }
  // The server time base: the tick count minus the server's time.
  void SetServerTime(int32_t serverTime, int32_t estimatedEnd);
  int32_t GetClientTime() const override;
  void SetClientTimeBase(int32_t base) { _clientTimeBase = base; }
  // Advances the game clock by the client time and sets the game time.
  void SyncClock() override;
  // 1 - (missing objects + updates) / (their totals); 1 when both totals
  // are 0; false while a total is unknown (negative).
  bool GetLoadProgress(float &progress) const override;
  void SetLoadCounts(int32_t objectsTotal, int32_t objectsMissing, int32_t updatesTotal, int32_t updatesMissing);
  void ResetServerProgress() override { _serverProgress[0] = 1.0f, _serverProgress[1] = 0.0f; }
  void GetServerProgress(float &first, float &second) const override {
    first = _serverProgress[0], second = _serverProgress[1];
  }
  void SetServerProgress(float first, float second) { _serverProgress[0] = first, _serverProgress[1] = second; }
  bool IsUpdateLate() const override { return _updateLate; }
  RString GetOwnPlayerName() const override;
  int32_t GetTransportCounter() const override { return _transport ? _transport->GetCounter() : 0; }
  // 0 while the server plays, else 2.
  int32_t GetChatSendFlag() const override { return _serverState == 7 ? 0 : 2; }
  // Stores the address in the player's identity (and for player 2 in the
  // endpoint's own copy); the identity or null.
  PlayerIdentity *SetPlayerInfo(int32_t player, const SessionSocketAddress &address);
  const SessionSocketAddress &GetBotClientAddress() const { return _botClientAddress; }

  // ---- chat commands (their senders) ----
  // A line beginning "#": the command word (without case) and its
  // argument after the spaces become a network command, a vote or the
  // local player list when the rights allow it; the line is consumed
  // (true) whatever happened. Other lines answer false.
  bool ProcessChatCommand(const RString &text) override;
  void KickPlayer(int32_t player) override;
  void SendCommandFlag(uint8_t value) override;
  // A NetworkCommand of the type with the content, guaranteed to the
  // server.
  void SendNetworkCommand(int32_t type, const AutoArray<uint8_t> &content);
  // A VoteMission with the mission's name and the difficulty's name.
  void SendVoteMission(const RString &mission, const RString &difficulty);
  // The player id of the identity named by the text (its name without
  // case, else its player number read from the text); 1, the server's id,
  // when none is.
  int32_t FindPlayerByText(const RString &text) const;
  // The game-master rights the server confirmed, and whether a vote gave
  // them; the message handling sets them.
  bool IsGameMaster() const { return _gameMaster; }
  bool IsVotedGameMaster() const { return _gameMasterVoted; }
  void SetGameMaster(bool gameMaster, bool voted) { _gameMaster = gameMaster, _gameMasterVoted = voted; }

  // ---- voice ----
  // The player ids the chat channel reaches from the real player's unit:
  // living units led by other players, in the order found. The global
  // channel is reported (its targets are collected elsewhere); the direct
  // channel reaches none.
  void GetChannelPlayers(AutoArray<int32_t> &list, int32_t channel) const;
  int32_t GetVoiceChannel() const override { return _voiceChannel; }
  // Switches the transport's voice on for a channel and off for -1.
  void SetVoiceChannel(int32_t channel) override;
  // Starts the transport's voice with the current mask (null when
  // "CfgVoiceMask" has no such class) and the flag (true for the bot).
  void InitVoice(bool flag);
  // Passes the mask's values on only when the class exists.
  void SetVoiceMask(const RString &name) override;
  void SetVoicePosition(int32_t player, const float position[3], const float speed[3]) override;
  void SetVoiceListener(const float position[3], const float speed[3]) override;
  void SetVoiceObstruction(int32_t player, const float values[3]) override;
  void SetVoiceAccommodation(int32_t player, float first, float second) override;
  void SetVoiceVolume(int32_t player, float volume, float speech) override;
  float GetVoiceValue() const override { return _transport ? _transport->GetVoiceValue() : 0.0f; }
  void CloseSession();
  void CloseVoice();

  // ---- what the update reads and sets ----
  int32_t GetPingQuality() const { return _pingQuality; }
  bool IsNoAcknowledge() const { return _noAcknowledge; }
  int32_t GetServerTimeout() const { return _serverTimeout; }
  void SetServerTimeout(int32_t timeout) { _serverTimeout = timeout; }
  int32_t GetGameStartTime() const { return _gameStartTime; }
  bool IsMissionListReceived() const { return _missionListReceived; }
  void SetMissionListReceived(bool received) { _missionListReceived = received; }
  int32_t GetBodiesOverLimit() const { return _bodiesOverLimit; }
  int32_t GetWrecksOverLimit() const { return _wrecksOverLimit; }
  // The objects created on the server's request, in creation order.
  AutoArray<NetworkRemoteObjectInfo> &GetRemoteObjects() { return _remoteObjects; }
  // The on-screen network diagnostics (step 2 of the update).
  static void SetOnScreenDiagnostics(bool on);
  static bool IsOnScreenDiagnostics();

  // ---- the steps of later work; nothing in this form ----
  virtual void UpdateVoiceTargets() {}
  virtual void ProcessRespawnQueue();
  virtual void ClearRespawnQueue();
  // ---- respawn queue (networkClientRespawn.cpp) ----
  // The due time of a respawn: now plus the delay (s) times the factor in
  // ms, rounded; a delay that is negative or not finite is due now, and
  // the sum stays within the 32-bit range.
  static int32_t RespawnDueTime(int32_t now, float delay, float factor);
  // Queues a local person after the mission's respawn delay times the
  // factor. A person seated in a vehicle that respawns with him as its
  // respawn unit shares the later due time with the queued vehicle.
  void AddRespawnPerson(Person *person, const Vector3P &position, float factor);
  // Queues a local wreck after its own respawn delay times the factor; a
  // waiting respawn unit queued here shares the later due time.
  void AddRespawnVehicle(Transport *vehicle, const Vector3P &position, float factor);
  // The queue entry of the object, or -1.
  int FindRespawnEntry(const NetworkObject *object) const;
  // The new soldier of a due person entry in "BRIEFING READ": the old
  // type with a new id, the unit's brain, side, identity, variables,
  // variable name, event handlers and the mission's respawn gear of the
  // side, placed, announced and (for the real player) selected; the old
  // body queued. Null when it cannot be made (the entry is dropped).
  virtual Person *ProcessRespawn(const NetworkRespawnEntry &item);
  // The new vehicle of a due wreck entry: the wreck's type, the respawn
  // count, side, delay and unit passed on, placed and announced; the wreck
  // queued. Null when it cannot be made (the entry is dropped).
  virtual Transport *ProcessVehicleRespawn(const NetworkRespawnEntry &item);
  // The entity of the old one's type with a new id; null when none is made.
  virtual Ref<Entity> NewRespawnEntity(const EntityAI &old);
  // Replaces the person's gear by the mission's respawn weapons and
  // magazines of the side (0 to 3), or by the type's defaults when the side
  // has none or one of its two arrays is missing.
  static void GiveRespawnGear(Person &person, int32_t side);
  // Puts the player into a unit: the local unit given, else by the
  // mission's respawn mode one made for the role in the local group or the
  // group's first free AI unit (mode 4, role flag 2); then SelectPlayer.
  void JoinIntoUnit(int32_t player, int32_t roleIndex, AIBrain *unit, AIGroup *group);
  // The bot client finds the unit of the joining player's role: a remote
  // one is asked of its owner (JoinIntoUnit through the server), a local
  // one is joined here.
  void ChoosePlayerCandidate(int32_t player) override;
  // After a player left: his statistics row detached and the first person
  // he played destroyed.
  void CleanupPlayer(int32_t player, const NetworkId &person);
  // Queues a local dead body for removal; the cheapest bodies older than
  // 10 s go while more bodies were left behind than the limit allows.
  void AddBody(Person *body);
  // The same for a local wreck, the oldest going first.
  void AddWreck(Transport *wreck);
  // The value of what lies with the body: its magazines and weapons.
  static float BodyValue(const Person &body);
  AutoArray<NetworkBodyEntry> &GetBodies() { return _bodies; }
  AutoArray<NetworkBodyEntry> &GetWrecks() { return _wrecks; }
  void SetBodiesOverLimit(int32_t count) { _bodiesOverLimit = count; }
  void SetWrecksOverLimit(int32_t count) { _wrecksOverLimit = count; }
  // The group respawn exchange (131, 132), JoinIntoUnit (142) and
  // CleanupPlayer (148) received.
  static bool IsRespawnMessageType(int32_t type);
  void HandleRespawnMessage(int32_t type, NetworkMessageContext &ctx);
  // The persons and vehicles waiting to respawn, in queue order.
  AutoArray<NetworkRespawnEntry> &GetRespawnQueue() { return _respawnQueue; }
  // Seconds (negative once due) until the first queued entry of the real
  // player; -1 when none is queued.
  float GetRespawnRemainingTime() const;
  // The same for the queued wreck of the vehicle the camera's unit sits in;
  // -1 without such a unit, vehicle or entry.
  float GetVehicleRespawnRemainingTime() const;

  // ---- small services for the manager (networkClientServices.cpp) ----
  // The bytes received and the size of the last file of the incoming
  // list; 0 and 0 when none is coming.
  void GetLastTransferInfo(int32_t &received, int32_t &total) const;
  // Stores the two mission parameters and sends them with the flag
  // (MissionParams) to the server, guaranteed.
  void SetMissionParams(float first, float second, bool updateOnly);
  // The airport's new side (AskForAirportSetSide) to the server,
  // guaranteed.
  void AskForAirportSetSide(int32_t airport, int32_t side);
  // The frame's sends: PrepareNextUpdate.
  virtual void PrepareAndSendUpdates() { PrepareNextUpdate(); }
  virtual void UpdateVoiceChannels() {}
  // Gives up every update queued more than 5000 ms ago and not completed
  // ("Client: Network message %x (update info %x) is pending"): the record
  // goes back to idle.
  virtual void CheckPendingUpdates();
  virtual void ReleaseVoiceChannels() {}
  // The voice diagnostics collector's full reset.
  virtual void ResetVoiceTopologyDiagnostics();
  // Registers an object created here with a new id.
  void RegisterLocalObject(NetworkObject *object) {
    NetworkId id;
    RegisterLocalObject(id, object, true);
  }

  // ---- remote and local objects (networkClientObjects.cpp) ----
  // The lines about single objects are written at diagnostic level 1 or
  // above, the update lines at 4 or above; the level is 0 unless set.
  static void SetObjectDiagnosticLevel(int level);
  static int GetObjectDiagnosticLevel();
  // The creator of a creation type's remote copies (the classes' own
  // creation from a message, or null where a class has none); the one
  // replaced is answered. A type that is not a creation type is not taken
  // (null answered).
  static RemoteObjectCreator SetRemoteObjectCreator(int32_t type, RemoteObjectCreator creator);
  static RemoteObjectCreator GetRemoteObjectCreator(int32_t type);
  // Whether the type is a creation (class -1), a full update (0), a
  // position update (1) or a damage update (2); -2 for other types.
  static int32_t ObjectMessageClass(int32_t type);
  // The creation of a remote copy from a received creation message; true
  // when one was made and recorded.
  bool CreateRemoteObject(int32_t type, NetworkMessageContext &ctx);
  // A received update of the class (0, 1 or 2) read by the remote copy.
  void OnUpdateObject(NetworkMessageContext &ctx, int32_t cls, int32_t type);
  // A received deletion (61): the copy destroyed and its entry removed.
  void DestroyRemoteObject(const NetworkId &id);
  // A received owner change (58).
  void OnChangeOwner(int32_t creator, int32_t id, int32_t owner, bool disconnected);
  // The creations still expected while the mission loads; -1 until the
  // server's statistics (209) arrive.
  int32_t GetPendingCreates() const { return _loadMissing[0]; }
  int32_t GetPendingUpdates() const { return _loadMissing[1]; }
  // Gives the object {creator id, next id} when asked, makes it local and
  // adds its record; the id is written to the output.
  void RegisterLocalObject(NetworkId &id, NetworkObject *object, bool assignId);
  int32_t GetNextId() const { return _nextId; }
  void SetNextId(int32_t id) { _nextId = id; }
  bool CreateObject(NetworkObject *object, bool assignId) override;
  bool CreateVehicle(Entity *vehicle, int32_t list, const RString &name, int32_t index) override;
  bool CreateTurret(Object *vehicle, const AutoArray<int> &path, Turret *turret, bool assignId) override;
  bool CreateCommand(AISubgroup *subgroup, Command *command, bool flag, bool assignId) override;
  bool CreateCenterObjects(AICenter *center) override;
  void RegisterLoadedObjects() override;
  void DeleteObject(const NetworkId &id, bool send) override;
  void DeleteCommand(AISubgroup *subgroup, Command *command) override;
  // A local object is deleted (and the server told); a remote one is
  // destroyed here and its owner asked to delete it (141).
  void DestroyObject(NetworkObject *object);
  void DestroyObjects() override;
  // The vehicle's turrets announced with their paths.
  void CreateVehicleTurrets(Entity *vehicle);

  // ---- update bookkeeping (networkClientUpdates.cpp) ----
  // Creates the update message of the class, transfers the object into it
  // and hands it to SendNetworkMessage: the message's estimated encoded
  // size, or -1 when nothing was created or sent (client state below
  // "MISSION RECEIVED", no network id, a remote object, no record, no type,
  // a failed transfer or send). A queued message (answer 1) becomes the
  // record's message in flight with id 0; one handled at once (answer 0)
  // becomes its last sent message.
  int32_t UpdateObject(NetworkObject *object, int32_t cls, int32_t flags);
  // The same for the classes 0, 1 and 2 in order, without the state and
  // locality checks; a class without a type or of type 234 is skipped, and
  // a failed transfer or send ends the walk.
  void UpdateObjectAllClasses(NetworkObject *object, int32_t flags = NMFGuaranteed) override;
  // The full state of entities, guaranteed: every entity with a network id
  // (creator not 0) goes through UpdateObjectAllClasses, and so does every
  // turret object of an AI entity with weapons. The entries of an array, the
  // entries first to end - 1 of a list, or the four levels of a holder in
  // their order. Each answers false, so that a caller walking on while the
  // answer is false walks every list.
  bool UpdateEntityArray(const RefArray<Object> &array);
  bool UpdateEntityRange(const EntityList &list, int first, int end);
  bool UpdateEntityLists(const EntitiesDistributed &holder);
  // Adds the record of a local object in its idle state (every class with
  // nothing in flight); the record or null for an object without a network
  // id.
  NetworkLocalObjectInfo *AddLocalObjectInfo(NetworkObject *object);
  NetworkLocalObjectInfo *FindObjectInfo(const NetworkId &id);
  AutoArray<NetworkLocalObjectInfo> &GetLocalObjects() { return _localObjects; }
  // Whether every live record's message in flight (or, with none, its last
  // sent message) names the object's own id; the check "lastCreatedMsg is
  // bad" or "lastSentMsg is bad" is reported for the first that does not.
  bool CheckLocalObjectMessages() const;
  // The records whose object is gone.
  int CountLostLocalObjects() const;

  // ---- update scheduling (networkClientUpdates.cpp) ----
  // One update class of one local object that drifted from what the
  // server last received.
  struct UpdateCandidate {
    NetworkLocalObjectInfo *record = nullptr;
    int32_t cls = 0;
    float error = 0;
    bool done = false;
  };
  // The frame's candidates: room for 256 inside the list (on the stack of
  // PrepareNextUpdate), the heap only beyond.
  static constexpr int LocalCandidates = 256;
  using UpdateCandidateList = AutoArray<UpdateCandidate, MemAllocLocal<UpdateCandidate, LocalCandidates>>;
  // The frame's sends within the budget: the guaranteed queue in bundles of
  // at most 512 bytes; in "BRIEFING READ" the lost local objects deleted,
  // urgent damage updates guaranteed and the ranked candidates in bundles
  // of at most 256 bytes. Every flushed update stores the transport's id
  // into its record (a refused send leaves the record idle).
  void PrepareNextUpdate();
  // 26 messages and 1024 bytes a frame; no limit when the manager is also
  // the server.
  void GetSendLimits(int32_t &messages, int32_t &bytes) const;
  // The classes whose error against the last sent message is above 0.01
  // (never sent: the largest float), largest first.
  void CollectUpdateCandidates(UpdateCandidateList &list);
  // Updates the next candidate not done from the index on (flags 0); true
  // when one answered a size.
  bool PrepareNextCandidate(UpdateCandidateList &list, int &index);
  // ---- game preparation (networkClientPrepare.cpp) ----
  // Prepares the received mission's game: the mission selected by the
  // header's noCopy and hasMissionParams, its template parsed, the landscape
  // switched and the world started for it. True also when the header names
  // no island or the player has no role (both reported); false when the
  // island's world file is missing (a warning shown).
  virtual bool PrepareGame();
  // The unit of the role (an index of the role list) made from the mission
  // template into the group (a new local group of the role's side when
  // null), announced to the server; null, with a log line, when the role,
  // its centre, room for a group, its template record or its type is
  // missing.
  AIBrain *CreateRoleUnit(AIGroup *group, int32_t roleIndex);
  // MissionStats {0, local records}, full guaranteed updates of the
  // world's entity lists (vehicles, buildings and objects, out of the map,
  // slow vehicles, the fast list, cloudlets) and of every centre, then
  // ClientState "GAME LOADED".
  void CreateAllObjects() override;
  // Full updates of the centre's groups (each group's subgroups first,
  // then the group), then the selection of the person of every unit a
  // remote player plays. True.
  bool UpdateCenterObjects(AICenter *center);
  // The index-th group (from 0) of the side among the template's groups;
  // past the end (or below 0) the check "Unaccessible" is reported and the
  // answer is null.
  static const ArcadeGroup *FindSideGroupInfo(int32_t index, const AutoArray<ArcadeGroup> &groups, int32_t side);
  // The entity of the type name a role unit is made of (the world's new
  // AI vehicle with an id); null when the type does not exist.
  virtual Ref<Entity> NewRoleEntity(const RString &typeName);

  // ---- what the message handling keeps ----
  const MissionHeader *GetMissionHeader() const { return _missionHeader.get(); }
  bool IsMissionFileValid() const { return _missionFileValid; }
  float GetMissionParam1() const { return _missionParam1; }
  float GetMissionParam2() const { return _missionParam2; }
  bool IsGameMasterSelectMission() const { return _gameMasterSelectMission; }
  // The server's mission list (network command 12).
  const AutoArray<MPMissionInfo> &GetServerMissions() const { return _serverMissions; }
  // The two values of network command 24 for the session displays.
  int32_t GetCommandValue(int index) const { return _commandValues[index & 1]; }
  RefArray<SquadIdentity> &GetSquads() { return _squads; }
  // The data-signature keys the server accepts and the files it has signed
  // besides the banks (types 184 and 185).
  const AutoArray<DataSignatureKey> &GetAcceptedKeys() const { return _acceptedKeys; }
  const AutoArray<RString> &GetAdditionalSignedFiles() const { return _additionalSignedFiles; }
  // The progress of a mission vote (type 182).
  // Null until one arrived.
  const VotingMissionProgressMessage *GetVoteProgress() const { return _voteProgress.get(); }
  // Whether player 2 (the bot client) is reached by a direct voice address.
  bool HasBotDirectVoice() const { return _botDirectVoice; }
  // Whether the path of a received file segment ("#" the session's
  // temporary folder, "$" the local application folder), once expanded and
  // normalised, lies under the session's temporary folder, the missions
  // cache folder or the players' custom-file folder.
  static bool IsReceivedFilePathAllowed(const RString &path);

  // ---- the senders (networkClientSenders.cpp) ----
  // Whether the sender of the message type sends in the client's state
  // (its row of the senders' table); false for a type without a row.
  bool IsSenderOpen(int32_t type) const;
  // Sends the message to the server with its row's flags; nothing for a
  // type without a row. The result of the send is not looked at.
  void SendByRow(NetworkSimpleObject &message);
  // Uploads a file to the server as TransferFileToServer segments of 462
  // bytes, each guaranteed; true when a segment went. A file that cannot
  // be read, is empty or larger than a peer accepts sends none; one that
  // reads shorter than its size stops at the short read.
  virtual bool TransferFileToServer(const RString &destination, const RString &source);
  // Answers the server's question for a signed file (type 187) under the
  // accepted keys: false, with nothing sent, when the file has no usable
  // signature. A hash that cannot be had is reported and sent all the same.
  virtual bool DataSignatureAnswer(int32_t index, const RString &file, int32_t level);
  // The person that now embodies its AI brain (type 19).
  void AttachPerson(Person *person);
  // The entry of the unit's high-command bar (type 204), from "MISSION
  // RECEIVED" on.
  void HCSetGroup(AIUnit *unit, const AIHCGroup &entry) override;
  // Asks the server to give the role (an index of the role list) to the
  // player with the flags: with update only a PlayerRoleUpdate, else the
  // whole role (type 17) unless it already has that player and flags. The
  // own role list changes only when the server answers.
  void AssignPlayer(int32_t role, int32_t player, int32_t flags, bool updateOnly);
  // A sound played here, and a change of its state, while the game runs
  // (not guaranteed); the sound list keeps which id each source's sound got.
  void PlaySound(const RString &name, const Vector3P &position, const Vector3P &speed, float volume,
                 float frequency, AbstractWave *source);
  void SoundState(AbstractWave *source, int32_t state);
  // A chat line on the channel with the own name, its first 150 characters.
  void ChatChannel(int32_t channel, const RString &text);
  // The game master's choice of a mission (network command 5); the mission
  // list and the selection flag are cleared whether it went or not.
  void SelectMission(const RString &mission, int32_t difficulty);
  // A vote for a mission with the difficulty's name.
  void VoteMission(const RString &mission, int32_t difficulty);

  // ---- script variables, chat and status (networkClientVariables.cpp) ----
  // Publishes the current value of the mission's global variable (10,
  // guaranteed). A variable without a value, or a value that cannot be
  // encoded, sends nothing. A value naming an object or a group that has no
  // network id yet keeps the name in the pending list (once, however often
  // it is published) and, before "GAME LOADED", sends nothing.
  void PublicVariable(const RString &name);
  // Publishes every pending name once more and empties the list.
  void SendPublicVariables();
  void ClearPublicVariables() { _pendingPublicVariables.Clear(); }
  const AutoArray<RString> &GetPendingPublicVariables() const { return _pendingPublicVariables; }
  // Reads one value in the network form EncodeScriptValue writes: the type
  // name's 32-bit length and characters, then the value. An unknown type
  // name reports "Unknown variable type %s"; a length beyond the bytes
  // left, or a number, flag or id shorter than its size, fails before
  // anything is sized from it. An object or group id is looked up in the
  // component (null when unknown). False leaves the value as it was.
  [[nodiscard]] static bool DecodeValue(QIStream &in, GameValue &value, const NetworkComponent &client);
  // The received variable messages: a public variable (10) set in the
  // mission namespace with its handler run once with _this = [name,
  // value]; an object's (221) or group's (225) variable set, or emptied by
  // a message without bytes. A value that cannot be read changes nothing.
  void OnPublicVariable(NetworkMessageContext &ctx);
  void OnSetVariable(int32_t type, NetworkMessageContext &ctx);
  // A received init statement (43), run once with "this" the vehicle.
  void OnVehicleInit(NetworkMessageContext &ctx);
  // The client's share of a saved game: "nextId" and the handlers under
  // "PublicVariableEventHandlers" ("items", "Item%d"; of two loaded items
  // of one name the later is kept). 0 or the archive's error.
  [[nodiscard]] int32_t SerializeMP(ParamArchive &ar);
  // The voice diagnostics report, the version, the private address and
  // whether the own voice is recorded; the answer to the server's debug
  // query.
  RString GetStatusText() const;
  // The chat senders (12, 179), guaranteed with the flag 2 added while the
  // server is not "PLAYING"; texts of Chat are cut to 150 characters. The
  // forms with a unit send its brain as the sender and the own name.
  void Chat(int32_t channel, const RString &sender, const AutoArray<NetworkObject *> &units, const RString &text);
  void ChatUnit(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &units,
                const RString &text);
  void LocalizedChat(int32_t channel, const RString &sender, const AutoArray<NetworkObject *> &units,
                     const AutoArray<LocalizedString> &texts);
  void LocalizedChatUnit(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &units,
                         const AutoArray<LocalizedString> &texts);
  void LocalizedChatChannel(int32_t channel, const AutoArray<LocalizedString> &texts);
  // The radio's sentence (13) and recorded sound (14), guaranteed.
  void RadioChat(int32_t channel, AIBrain *sender, const AutoArray<NetworkObject *> &units, const RString &text,
                 const AutoArray<RadioWord> &words);
  void RadioChatWave(int32_t channel, const AutoArray<NetworkObject *> &units, const RString &wave, AIBrain *sender,
                     const RString &senderName);
  // A message the game hands the manager: a type with a row of the
  // senders' table goes only in the row's states and with its flags, any
  // other type guaranteed.
  void SendGameMessage(NetworkSimpleObject &message);
  // The sounds played here, in the order played: their creator, id and
  // source (null once the source is gone).
  struct ClientSoundRecord {
    int32_t creator = 0;
    int32_t soundId = 0;
    TLink<AbstractWave> source;
  };
  const std::vector<ClientSoundRecord> &GetSoundList() const { return _soundList; }
  // ---- player selection and team switch (networkClientTeamSwitch.cpp) ----
  // Announces that the player now plays the person (type 18) and, for the
  // own player, switches to it (or to a seagull without a live person).
  void SelectPlayer(int32_t player, Person *person, bool respawn);
  void ProcessSelectPlayer(Person *person, bool respawn, const Vector3P &position);
  // The persons of the group (respawn mode 4) or side (5) the player of
  // the person may switch to; none in other modes.
  void GetSwitchableUnits(AutoArray<Person *> &units, const Person *person) const;
  // A team switch: carried out here for a local target, else asked of its
  // owner; one of the player's own choice waits 5 s after the last.
  void AskForTeamSwitch(Person *from, Person *to, EntityAI *killer, bool respawn);
  // The take-over of the target by the player; false, with a log line, when
  // it cannot be taken.
  bool ProcessTeamSwitch(int32_t player, Person *from, Person *to, EntityAI *killer, bool respawn);
  // The person left: back to the AI, or dead as a respawn.
  void FinishTeamSwitch(Person *from, bool respawn);
  virtual void OnTeamSwitchResult(int32_t player, Person *from, Person *to, EntityAI *killer, bool respawn,
                                  bool success);
  int32_t GetTeamSwitchBlockedUntil() const { return _teamSwitchBlockedUntil; }
  // Answers a bank's signature to the server (type 187) under the accepted
  // keys, guaranteed; false when no signature of an accepted key or no
  // hash of the bank's file can be had.
  bool DataSignatureAnswerBank(int32_t index, const QFBank &bank);
  // Mounts the cached mission file of the path (".pbo" added) as the
  // current mission bank when its size and CRC are the header's; false
  // (silently) otherwise.
  virtual bool UseCachedMission(const RString &path, const MissionHeader &header);
  // The recorded calls of the members above.
  const AutoArray<RString> &GetRecordedCalls() const { return _recordedCalls; }
  // The object a received id names: none for creator 0, the landscape's
  // static object for creator 1, else the remote copies searched before
  // the local records (an expired link answers null); an id in neither is
  // asked of the network manager.
  NetworkObject *GetObject(const NetworkId &id) const override;
  // The unit's brain a received id names: the one the network manager
  // knows by that id.
  AIBrain *GetBrain(const NetworkId &id) const override;
  // The types of the messages that call one operation of the game, in code
  // order: the rows of the one table that dispatches them
  // (networkClientGameMessages.cpp).
  static AutoArray<int32_t> GetGameMessageTypes();
  // A sound another machine played, remembered under its sender's player
  // id and sound counter until a later state stops it for good.
  struct RemoteSound {
    int32_t creator = 0;
    int32_t soundId = 0;
    Ref<AbstractWave> wave;
  };
  // The remembered sound of {creator, soundId}; null when none is.
  AbstractWave *FindRemoteSound(int32_t creator, int32_t soundId) const;
  // Remembers the wave under the id (replacing a sound of the same id), or
  // forgets the id's sound (null wave).
  void RememberRemoteSound(int32_t creator, int32_t soundId, AbstractWave *wave);
  // A received waypoint change of the type (201 to 203) applied to the
  // group's plan (not announced again).
  static void ApplyWaypointChange(AIGroup &group, int32_t type, int index, const WaypointInfo &waypoint);

private:
  void InitMembers();
  // The sound of incoming chat: CfgInGameUI >> Chat >> sound; no sound when
  // the entry is missing or malformed.
  void LoadChatSound();
  // Steps 6 to 11 of an update: the message of the type created, filled,
  // handed over and booked into the update info of the record.
  // Sends the entries first to last - 1 of the queue (one alone or a
  // bundle) and stores the answered id into each update's record; the
  // entries' total size.
  int FlushQueue(AutoArray<NetworkQueuedMessage> &queue, int first, int last, int32_t flags);
  int32_t CreateUpdateMessage(NetworkLocalObjectInfo &record, NetworkObject &object, int32_t cls, int32_t type,
                              int32_t flags);
  // The handlers with logic of their own (networkClientMessages.cpp).
  bool HandleSessionMessage(NetworkMessage *message, int32_t type, NetworkMessageContext &ctx);
  bool HandleFileMessage(NetworkMessage *message, int32_t type, NetworkMessageContext &ctx);
  // The messages that call one operation of the game
  // (networkClientGameMessages.cpp).
  void HandleGameMessage(int32_t type, NetworkMessageContext &ctx);
  // Whether the type is one of those.
  static bool IsGameMessageType(int32_t type);
  // The selection of a played person (18) and the team switch exchange
  // (217, 218, 219).
  void HandleTeamSwitchMessage(int32_t type, NetworkMessageContext &ctx);
  void SendFinishTeamSwitch(int32_t player, Person *from, Person *to, EntityAI *killer, bool respawn);
  // The messages of the briefing's pool exchange: the grants (158, 159), a
  // unit's gear entry (162) and the pool's halves (163, 164), handed to the
  // open briefing (networkClientPoolMessages.cpp).
  static bool IsPoolMessageType(int32_t type);
  void HandlePoolMessage(int32_t type, NetworkMessageContext &ctx);
  // The creation, update, deletion and owner messages and the load
  // statistics (networkClientObjects.cpp); false for another type.
  static bool IsObjectMessageType(int32_t type);
  void HandleObjectMessage(NetworkMessage *message, int32_t type, NetworkMessageContext &ctx);
  // The sending half of a creation: the message of the object's creation
  // type with the fields the caller writes before the object's own
  // transfer, sent guaranteed.
  template <class Fill> bool SendCreation(NetworkObject *object, Fill &&fill);
  // A chat row's message, guaranteed with the chat flag.
  template <class Message> void SendChat(Message &message);
  // A unit whose role no player may take any more leaves the game.
  void RemoveOrphanUnit(AIBrain *brain);
  void QueueRespawn(NetworkObject *object, bool vehicle, const Vector3P &current, const Vector3P &base);
  void OnPlayer(NetworkMessageContext &ctx);
  void OnLogin(NetworkMessageContext &ctx);
  // A chat row (12) or a localized one: added to the chat list, then the
  // chat sound, if one is configured, plays once.
  void OnChat(NetworkMessage *message, int32_t type, NetworkMessageContext &ctx);
  // A received radio chat (13) or its recorded wave (14), only while this
  // machine's real player exists. It comes on the radio channel of its
  // kind that the sender speaks on (the player's own for a message without
  // a sender); a message with a sender is dropped unless that channel is
  // audible here. The text is added to the chat with its sender and
  // channel and its words are said on the channel; the wave is played
  // there as a recorded message, which shows its title in the chat.
  void OnRadioChat(NetworkMessage *message, int32_t type, NetworkMessageContext &ctx);
  void OnMissionHeader(NetworkMessageContext &ctx);
  // A player's custom file list (227): the files this machine lacks are
  // asked for, then the player's folder loses the files the list does not
  // name.
  void OnCustomFileList(NetworkMessageContext &ctx);
  void OnMissionFileSegment(NetworkMessageContext &ctx);
  void OnNetworkCommand(NetworkMessageContext &ctx);
  void OnIntegrityQuestion(NetworkMessageContext &ctx);
  void OnDeleteCustomFiles(NetworkMessageContext &ctx);
  void OnDataSignatureAsk(NetworkMessageContext &ctx);
  // The first identity of the player id, to change; null when none has it.
  PlayerIdentity *FindMutableIdentity(int32_t player);
  // Steps 1 and 2 of both connects: the configuration and the transport.
  bool CreateTransport(ParamFile &config);
  void CopyStateToOwnIdentity(int32_t state);
  void UpdateDiagnosticsLines();
  void UpdateConnectionIndicators();
  // The session check; true when the session ended this frame.
  bool CheckSession();

  std::unique_ptr<ClientSessionTransport> _transport;
  NetworkComponent _ownFormats;
  NetworkReceivedFormats _serverFormats;
  AutoArray<NetworkQueuedMessage> _messageQueue;
  AutoArray<NetworkQueuedMessage> _messageQueueNonGuaranteed;
  AutoArray<NetworkLocalObjectInfo> _localObjects;
  AutoArray<NetworkRemoteObjectInfo> _remoteObjects;
  AutoArray<NetworkRespawnEntry> _respawnQueue;
  AutoArray<NetworkBodyEntry> _bodies;
  AutoArray<NetworkBodyEntry> _wrecks;
  int32_t _nextId = 0;
  Ref<ClientInfoObject> _clientInfo;
  SoundPars _chatSound;
  SessionSocketAddress _botClientAddress;
  int32_t _creatorId = 0;
  int32_t _voiceChannel = -1;
  int32_t _connectResult = 0;
  int32_t _clientState = NCSNone;
  int32_t _serverState = 0;
  int32_t _bodiesOverLimit = -10;
  int32_t _wrecksOverLimit = -5;
  int32_t _gameStartTime = 0;
  int32_t _pingQuality = 0;
  bool _noAcknowledge = false;
  bool _missionListReceived = false;
  bool _updateLate = false;
  bool _receiving = false;
  bool _gameMaster = false;
  bool _gameMasterVoted = false;
  int32_t _serverTime = 0;
  int32_t _serverTimeBase = 0;
  int32_t _estimatedEndTime = 0;
  int32_t _serverTimeout = 2147483647;
  int32_t _clientTimeBase = 0;
  int32_t _loadTotals[2] = {-1, -1};
  int32_t _loadMissing[2] = {-1, -1};
  float _serverProgress[2] = {1.0f, 0.0f};
  int32_t _diagHandles[DiagnosticLines];
  std::unique_ptr<MissionHeader> _missionHeader;
  bool _missionFileValid = false;
  float _missionParam1 = 0.0f;
  float _missionParam2 = 0.0f;
  bool _gameMasterSelectMission = false;
  bool _botDirectVoice = false;
  std::vector<ClientSoundRecord> _soundList;
  int32_t _nextSoundId = 0;
  int32_t _teamSwitchBlockedUntil = 0;
  int32_t _commandValues[2] = {0, 0};
  AutoArray<MPMissionInfo> _serverMissions;
  RefArray<SquadIdentity> _squads;
  AutoArray<DataSignatureKey> _acceptedKeys;
  AutoArray<RString> _additionalSignedFiles;
  std::unique_ptr<VotingMissionProgressMessage> _voteProgress;
  AutoArray<RString> _recordedCalls;
  AutoArray<RemoteSound> _remoteSounds;
  // The names PublicVariable keeps until their object has a network id.
  AutoArray<RString> _pendingPublicVariables;
};

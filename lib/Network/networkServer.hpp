#pragma once
// The multiplayer server endpoint, which the network manager owns while
// this machine hosts a session: its session transport, the state machine of
// the session, the session description it publishes, the per-frame update,
// the player records and the identities of its component (the identities
// are the voters of its votings), the lock of its session and its votings.
//
// Player names, mods, identities and squads come from the players'
// machines: unique names are built without a length limit, and the squad
// names that make up local paths must be plain names.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "El/Math/math3dP.hpp"
#include "El/Math/random.hpp"
#include "El/QStream/dataSignatures.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Network/serverIntegrity.hpp"
#include "lib/Network/votings.hpp"
#include "lib/Vehicles/turretFunctors.hpp"

struct ArcadeTemplate;
struct ArcadeUnit;
class CheckSquadObject;
class EntityAIType;
struct EnumNameEntry;
class FixedItemsPool;
class ParamEntry;
class Person;
class ServerSessionTransport;
struct SessionSocketAddress;

// The server's session states, in the order several operations compare
// them with less-than.
enum NetworkServerState : int32_t {
  NSSNone,
  NSSSelectingMission,
  NSSEditingMission,
  NSSAssigningRoles,
  NSSSendingMission,
  NSSLoadingGame,
  NSSBriefing,
  NSSPlaying,
  NSSDebriefing,
  NSSMissionAborted,
};
// "NONE" to "MISSION ABORTED"; empty for a value outside 0..9.
const char *GetServerStateName(int32_t state);
// The same as an enum-name table, searched by value or by name.
extern const EnumNameEntry NetworkServerStateNames[];

// A weighted series of samples: minimum, maximum, weighted sum, weight sum
// and the last value. A reset series has the largest float as minimum and
// the smallest normal float as maximum.
struct NetworkStatistics {
  float minimum = 3.4028235e38f;
  float maximum = 1.1754944e-38f;
  float sum = 0;
  float weight = 0;
  float last = 0;

  void Reset() { *this = NetworkStatistics(); }
  void Add(float value, float sampleWeight);
  bool HasSamples() const { return weight > 0; }
  // The weighted average; 0 without samples.
  float Average() const { return weight > 0 ? sum / weight : 0.0f; }
};

// The conversions of the statistics into an identity's integer fields; each
// clamps before it converts (a value outside the 32-bit range, or not a
// number, would make the conversion undefined).
// Rounded to the nearest integer, clamped to the 32-bit range (NaN gives 0).
int32_t RoundStatistic(float value);
// Bytes per second to the identity's unit (1/128), rounded and clamped.
int32_t BandwidthStatistic(float bytesPerSecond);
// The desynchronisation measure times 100, rounded, clamped to 0..100000.
int32_t DesyncStatistic(float average);

// An effect of another player (an explosion, 36, or a fired weapon, 37)
// waiting in a player's delayed list until the send loop relays it or its
// importance, fading with age and distance, drops to 0.01.
struct DelayedMessageInfo : public RefCount {
  // Importance 1.0 fading by 0.1 a second, made at the game time; an
  // explosion fades by 0.05 a second, at its position, with the importance
  // of its ammunition type (0.5 for explosive values below 0.5, else
  // indirectHitRange * 10 * explosive) when the type is found; a fired
  // weapon fades by 0.2 a second, at the shot, with twice its "visible".
  // An importance that is not finite is taken as 1.0. A message of another
  // data class keeps the defaults of its type.
  DelayedMessageInfo(NetworkMessage *message, int32_t type);

  Ref<NetworkMessage> message;
  int32_t type = 0;
  float error = 1.0f;
  // How much of the importance goes per second of age.
  float coef = 0.1f;
  // Unknown (-3.4028235e38) unless the effect has a place.
  Vector3P position{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  // Game time (ms) of the record.
  int32_t time = 0;
};

// What the server knows of one connected player, from the transport's
// connection report until the player leaves.
struct NetworkPlayerInfo : public SerializeClass {
  int32_t dpid = 0;
  int32_t voiceId = 0;
  RString name;
  int32_t clientState = NCSCreated;
  // Messages waiting for the send loop: guaranteed and not guaranteed.
  AutoArray<NetworkQueuedMessage> _messageQueue;
  AutoArray<NetworkQueuedMessage> _messageQueueNonGuaranteed;
  // Ping samples (ms), bandwidth samples (bytes per second) and per-frame
  // desynchronisation samples.
  NetworkStatistics pingStats;
  NetworkStatistics bandwidthStats;
  NetworkStatistics desyncStats;
  NetworkId person;
  NetworkId unit;
  NetworkId group;
  // The effects of other players the send loop may still relay to him.
  AutoArray<Ref<DelayedMessageInfo>> delayedMessages;
  uint8_t createdFlag = 0;
  bool missionFileValid = false;
  bool paramsFileValid = false;
  bool kicked = false;
  bool connectionLosing = false;
  bool playing = false;
  int32_t publicAddress = 0;
  int32_t privateAddress = 0;
  int32_t voicePort = 0;
  // Application time (ms) of the next periodic integrity question,
  // compared as unsigned; -1 (0xFFFFFFFF) for never.
  int32_t nextQuestionTime = -1;
  int32_t questionRotation = 0;
  // Application time (ms) of the next random data-signature question.
  int32_t nextRandomCheck = 0;
  // The data-signature questions awaiting an answer, in the order asked:
  // the bank index asked about and the application time (ms) it is due.
  struct SignatureAsk {
    int32_t index = 0;
    int32_t deadline = 0;
  };
  AutoArray<SignatureAsk> signatureAsks;
  // The integrity questions awaiting an answer, in the order asked, and
  // the investigations, one slot per question type (slot 0: classes of
  // the configuration).
  AutoArray<IntegrityQuestionRecord> integrityQuestions;
  Ref<IntegrityInvestigation> investigations[3];
  Vector3P cameraPosition{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  int32_t cameraTime = int32_t(0x80000001u);
  int32_t nextQuestionId = 1;
  int32_t playStart = 2147483647;
  // Set while a player joining a running game waits for the server's own
  // player to choose his unit.
  bool joinPending = false;

  // "Name" and "player" (1, the AI player, when missing).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// The clocks the server reads; tests put their own in. The application
// time is the frame's (GetAppTimeMs); the tick count is the platform's
// monotonic clock unless replaced.
using NetworkTickFunction = uint32_t (*)();
// Installs the tick source (null: the platform's); returns the previous one.
NetworkTickFunction SetServerTickSource(NetworkTickFunction source);
uint32_t ServerTickCount();

// One turret of a vehicle type that a player may take: its path and whether
// it is an observer turret (no weapons, or the primary observer) rather
// than a gunner turret. Turrets without a gunner seat are not listed.
struct RoleTurret {
  AutoArray<int> path;
  bool observer = false;
};
// Lists the turrets of the named vehicle type in the type's own order. The
// default looks the type up in the vehicle type bank (a type that is not an
// AI entity type has none); tests put their own in. Returns the previous.
using RoleTurretLister = void (*)(const RString &vehicleType, AutoArray<RoleTurret> &turrets);
RoleTurretLister SetRoleTurretLister(RoleTurretLister lister);
void ListRoleTurrets(const RString &vehicleType, AutoArray<RoleTurret> &turrets);
// The default's walk over one type's turrets.
void ListTypeRoleTurrets(const EntityAIType &type, AutoArray<RoleTurret> &turrets);

// Runs the mission's "onPlayerDisconnected" handler with "_id", "_uid" and
// "_name" set, for a player who leaves in "BRIEFING READ". The script layer
// installs it; without one nothing runs. Returns the previous one.
using PlayerDisconnectedRunner = void (*)(int32_t player, const RString &uid, const RString &name);
PlayerDisconnectedRunner SetPlayerDisconnectedRunner(PlayerDisconnectedRunner runner);
// The same for "onPlayerConnected", run when a player first reaches
// "BRIEFING READ" in a connection.
using PlayerConnectedRunner = PlayerDisconnectedRunner;
PlayerConnectedRunner SetPlayerConnectedRunner(PlayerConnectedRunner runner);
// Runs the installed disconnection handler; nothing without one.
void RunPlayerDisconnected(int32_t player, const RString &uid, const RString &name);

class NetworkServer : public NetworkComponent {
public:
  // Builds the server in "SELECTING MISSION" without telling anybody,
  // clears the multiplayer statistics and asks the transport factory for
  // its transport. With a transport, the session's temporary folder loses
  // its files (its sub-folders stay).
  explicit NetworkServer(NetworkManager *parent = nullptr, const RString &transportName = RString(),
                         const RString &password = RString(), int32_t maxPlayers = 0, int32_t transportParam = 0);
  // Unregisters the transport's callbacks, goes to "NONE", deletes the
  // temporary folder and the transport.
  ~NetworkServer() override;

  // Player id 2 is the local player of the server machine (the bot client).
  bool IsBotClient(int32_t player) const override { return player == 2; }
  const char *GetName() const { return "Server"; }

  // ---- the session ----
  // Changes the state and tells the players (logged as "Server:
  // SetServerState to %s"). Any state is taken; a check is reported when
  // "EDITING MISSION" does not follow "SELECTING MISSION" or "SENDING
  // MISSION" does not follow "ASSIGNING ROLES".
  void SetServerState(int32_t state);
  int32_t GetServerState() const { return _serverState; }
  int32_t GetServerStateTime() const { return _serverStateTime; }
  // The session description to the transport: from "ASSIGNING ROLES" on
  // with the mission's game type, name, world and minutes left, below
  // with empty texts and 0. Nothing without a transport.
  void UpdateSessionDescription();
  // UpdateSessionDescription, then notes the minutes left and the time.
  void PublishSessionDescription(bool = false);
  // Minutes left of the mission: 0 outside "PLAYING", 15 without an end,
  // else the rounded-up remainder (at least 1).
  int32_t GetMinutesLeft() const;
  // The mission header the description reads.
  MissionHeader *GetMissionHeader() const { return _missionHeader.get(); }
  void SetMissionHeader(std::unique_ptr<MissionHeader> header);
  // The mission's end in session time (ms; 0 for none) and its distance
  // from the game time when it was set, as "PLAYING" recomputes it.
  void SetEndTime(int32_t endTime, int32_t offset) { _endTime = endTime, _endTimeOffset = offset; }
  int32_t GetEndTime() const { return _endTime; }
  int32_t GetSessionTime() const { return _sessionTime; }
  int32_t GetNextServerTime() const { return _nextServerTime; }
  // The transport's events: send reports, connections and deletions, voice
  // connections. Nothing without a transport.
  void PumpTransport();
  // The per-frame update.
  void OnUpdate();
  // Messages received while the receive pump runs wait for the next
  // update; others go to HandleMessage at once.
  void OnMessage(int32_t from, NetworkMessage *message, int32_t type) override;
  // The handler of received messages: a type without a format is logged
  // and dropped, a type without a handler is logged, and handling that
  // takes more than 0.01 s is logged with its type.
  virtual void HandleMessage(int32_t from, NetworkMessage *message, int32_t type);
  // The handler of one type: true when the type has one. The message's data
  // class is checked before any member is read.
  virtual bool HandleByType(int32_t from, NetworkMessage *message, int32_t type);

  // ---- relaying ----
  // Passes the message object itself (never a copy) to every player other
  // than the sender whose client state is at least the given one.
  void RelayToState(int32_t from, NetworkMessage *message, int32_t type, int32_t minimumState, int32_t flags);
  // The same to the players whose client state is exactly "BRIEFING READ".
  void RelayInGame(int32_t from, NetworkMessage *message, int32_t type, int32_t flags);
  // To the owner of the object; without a record of it the message is
  // dropped, with a line while the game is loading, in briefing or playing.
  void RelayToOwner(const NetworkId &object, NetworkMessage *message, int32_t type);
  // Null: dropped; a map object (creator 1): to the in-game players,
  // non-guaranteed; otherwise to the owner.
  void RelayStaticAware(int32_t from, const NetworkId &object, NetworkMessage *message, int32_t type);

  // ---- kicks and bans ----
  // Reads the ids of the ban file: runs of digits, separated by anything
  // else, each id once in the order first found; a run too long for 64
  // bits saturates at the largest value.
  static AutoArray<int64_t> ParseBanList(const char *data, size_t size);
  // Empties the list and fills it from the named file; a missing or
  // unreadable file gives an empty list.
  static void LoadBanList(const RString &fileName, AutoArray<int64_t> &list);
  // Writes the list as one decimal id per line, each ended by CR LF,
  // replacing the file (through a temporary beside it); false when it
  // could not be written.
  [[nodiscard]] static bool SaveBanList(const AutoArray<int64_t> &list, const RString &fileName);
  // "ban.txt" in the current player's user folder.
  static RString UserBanListFile();
  // Removes the player: the reason's text (0 kicked, 1 banned, 6 the
  // anti-cheat service's kick with its text; others none) announced with
  // the identity's name, the identity's kick armed for 15 s, the records
  // marked and the transport asked to drop him with the reason's code and
  // the text. A second kick while one is in progress is logged and
  // ignored.
  virtual void KickOff(int32_t player, int32_t reason, const RString &text = RString());
  // The announced text of a kick of the named player, empty for reasons
  // without one; the name and the anti-cheat text are put in as they are,
  // never read as formats.
  static RString KickOffText(int32_t reason, const RString &name, const RString &text);
  // The transport's drop code of a kick reason.
  static int32_t KickOffCode(int32_t reason);
  // Adds the id of the player's identity to the user folder's ban list,
  // saves it and asks the transport to drop him (code 3). Nothing without
  // an identity.
  void Ban(int32_t player);
  // The log-in id text as a number: its leading digits, saturating at the
  // largest 64-bit value; 0 without digits.
  static int64_t ParsePlayerUid(const char *text);
  AutoArray<int64_t> &GetBanList() { return _banList; }
  float GetMissionParam1() const { return _missionParam1; }
  float GetMissionParam2() const { return _missionParam2; }
  const AutoArray<int64_t> &GetBanListFile() const { return _banListFile; }

  // ---- uploads ----
  // Whether the expanded upload path lies in the sender's players folder:
  // no ".." component, no drive, and under the folder ignoring case.
  bool IsUploadInPlayerFolder(const RString &expanded, const RString &playerName) const;

  // ---- data signatures and pools ----
  // The keys the server accepts data signatures of.
  AutoArray<DataSignatureKey> &GetAcceptedKeys() { return _acceptedKeys; }
  // The mission's weapons and magazines pool the server hands out from.
  FixedItemsPool &GetItemsPool();

  // ---- the saved game, the lag overlay and the players' countdown ----
  // The server's state in a saved game: the roles file of the manager's
  // save type, "initMessages" (the kept messages that can be saved),
  // "nextPlayerId" and "secondsToEnd" (ms from now to the mission's end;
  // none without an end). Loading restores them and puts the next server
  // time 5 minutes ahead; a kept message that cannot be made from the
  // archive fails the load. 0 or the error of the first failing entry.
  [[nodiscard]] int32_t SerializeMP(ParamArchive &ar);
  int32_t GetSecondsToEstimatedEnd() const { return _secondsToEstimatedEnd; }
  // Once a frame: debug key 7 switches the overlay of the players' lag on
  // and off; while on, every player whose largest lag sample reaches 1.0
  // gets a bar and a line.
  void DrawLagDiagnostics();
  void UpdateDiagnostics() override { DrawLagDiagnostics(); }
  bool IsLagDiagnosticsOn() const { return _lagDiagnostics; }
  // The countdown of a wait for players, from the last state change: the
  // minimum plus the rest of the span by the share of players not ready
  // (fewer than 8 players count as 8). Announces the seconds left when
  // they change; true once the wait is over.
  bool WaitForPlayers(int32_t ready, int32_t total, int32_t minimumMs, int32_t maximumMs);

private:
  int32_t _secondsToEstimatedEnd = 0;
  bool _lagDiagnostics = false;

public:

  // ---- object records and their updates ----
  using ObjectInfo = NetworkObjectInfo;
  AutoArray<Ref<ObjectInfo>> &GetObjectInfos() { return _objects; }
  // The record of the object (a linear search), or null.
  ObjectInfo *FindObjectInfo(const NetworkId &id);
  // The kept messages players joining later receive.
  AutoArray<NetworkQueuedMessage> &GetInitMessages() { return _initMessages; }
  // The pairs {person, its AI unit} the server knows.
  AutoArray<std::pair<NetworkId, NetworkId>> &GetUnitPersons() { return _unitPersons; }
  // The generator of the voice negotiation cookies (seedable for tests).
  void SetVoiceCookieSeed(int32_t seed) { _voiceCookieRandom = RandomGenerator(0, seed); }
  // The calls of the least operations below, as "Name arg arg".
  const AutoArray<RString> &GetOperationCalls() const { return _operationCalls; }

  // Accepts an update from the object's owner: stored as the class's
  // current message unless an older one than the stored is; the record, or
  // null when the object is unknown, the sender is not its owner, the type
  // has no format or the update is stale.
  virtual ObjectInfo *UpdateObject(const NetworkId &id, int32_t from, NetworkMessage *message, int32_t type,
                                   int32_t cls);
  // Hands the class's current message to the player: delivered at once
  // (the bot client) it becomes the last sent one; queued, the player's
  // update info waits for its transport id. The encoded size, or -1 when
  // nothing was sent.
  virtual int32_t SendUpdate(NetworkPlayerInfo &player, ObjectInfo *info, int32_t cls, int32_t flags);
  // One candidate of the send loop: an object's update class, or (without
  // an object, class 3) a delayed effect of the player's list.
  struct UpdateCandidate {
    Ref<ObjectInfo> object;
    int32_t cls = 0;
    Ref<DelayedMessageInfo> message;
    float error = 0;
    // The error before the distance and relevance weighting.
    float rawError = 0;
    bool done = false;
  };
  // A player's candidates of one frame: the first 256 in storage of the
  // list itself, so that small lists allocate nothing.
  using UpdateCandidates = AutoArray<UpdateCandidate, MemAllocLocal<UpdateCandidate, 256>>;
  // The relevance weight of the object for the player: 2.0 for a vehicle
  // whose current class-0 update names the player's person as its driver or
  // in its cargo, and for a turret whose update names him as its gunner (an
  // update of another data class is reported and not read); else the
  // distance coefficient of its newest current update (the lower class
  // winning equal times) for the player's camera; -1 without a current
  // update.
  float GetUpdateRelevance(const NetworkPlayerInfo &player, const ObjectInfo &object) const;
  // Fills the player's candidates: every class of another owner's object
  // with a current update and nothing in flight whose weighted error is
  // above 0.01 (a class never delivered ranks first), then the delayed
  // effects whose importance, by age and distance, is still above 0.01
  // (the others leave the list); largest error first.
  void RankUpdates(UpdateCandidates &candidates, NetworkPlayerInfo &player);
  // The bytes the send loop counts for a queued message (its estimated
  // encoded size).
  virtual int32_t QueuedMessageSize(const NetworkQueuedMessage &item);
  // Removes the first run items of the queue, which the transport took
  // under the id (-1: refused), and records the id for their updates.
  void FlushQueuedRun(AutoArray<NetworkQueuedMessage> &queue, int run, int32_t id);
  // Sends the first usable candidate from the index on, leaving the index
  // after it; a delayed effect sent loses its importance, so the next
  // ranking drops it. False when the list is exhausted.
  bool SendNextUpdate(NetworkPlayerInfo &player, UpdateCandidates &candidates, int &next);
  // The send loop handed the queue item to the transport, which answered
  // the id (NetworkNoMessageId when it refused the item).
  void OnQueuedMessageSent(uint32_t msgID, const NetworkQueuedMessage &item);
  void AddPendingMessage(uint32_t msgID, ObjectInfo *info, NetworkUpdateInfo *updateInfo,
                         NetworkPlayerObjectInfo *playerObject);
  // Indexes into the pending list; -1 for none.
  int FindPendingMessage(const NetworkUpdateInfo *updateInfo) const;
  int FindPendingMessageById(uint32_t msgID) const;
  AutoArray<NetworkPendingMessage> &GetPendingMessages() { return _pendingMessages; }
  // The transport's report of a finished send: every pending entry of the
  // id is completed once and removed; without one, the update infos that
  // still hold the id are found by a search of every record.
  virtual void OnSendComplete(uint32_t messageId, bool ok);
  // Whether the pending list and the update infos agree; each disagreement
  // is logged. The network code's diagnostic level 0 leaves the level-1 and
  // level-4 lines out; tests pass another level.
  bool CheckIntegrityOfPendingMessages() const;
  // The integrity check, then the two sweeps that give up messages unsent
  // or unconfirmed for more than 5 s (now: application ms).
  virtual void CheckPendingMessages();
  void SweepPendingMessages(int32_t now);
  // The owner of the object; without a record the player whose person it
  // is; 0 for none.
  virtual int32_t GetObjectOwner(const NetworkId &id);
  // The player number of the owner's identity: 0 without a record, 1 when
  // no identity has the owner's id.
  int32_t GetObjectOwnerNumber(const NetworkId &id) const;
  // The error the age of the last delivered update adds, and the weight of
  // the object's distance from the viewer.
  float UpdateAgeError(int32_t type, const NetworkMessage &current, const NetworkMessage &sent) const;
  float UpdateDistanceCoef(int32_t type, const Vector3P &viewer, const Vector3P &position) const;
  // The diagnostic level of the network code (0).
  void SetDiagnosticLevel(int level) { _diagnosticLevel = level; }

  // ---- sending ----
  // Answers null, with the check "Server: GetObject is not implemented".
  NetworkObject *GetObject(const NetworkId &id) const override;
  // Refuses an unknown player, and a message of type 4 or above to a
  // player who has not registered the formats (state below "CONNECTED").
  int32_t SendObjectMessage(int32_t to, NetworkSimpleObject *object, int32_t flags) override;
  // Into the player's guaranteed or other queue (answer 1); a message for
  // the bot client, while the manager holds the machine's own client, goes
  // straight to that client's received messages (answer 0).
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override;
  // The messages and bytes the player may still receive in this frame.
  void GetSendBudget(NetworkPlayerInfo &player, int32_t others, int32_t &messages, int32_t &bytes);
  // The player's share of the upload, bytes per second.
  int32_t GetPlayerBandwidth(int32_t player, int32_t others) const;
  // The mission's end (network ms): into the header, whose update goes to
  // every player from "CONNECTED" on.
  void SetEstimatedEndTime(int32_t endTime);

  // Keeps the message for players joining later, removing the kept ones
  // it supersedes (same type and key); each index of the list at or after
  // a removed entry is lowered by one.
  virtual void AddInitMessage(int32_t type, NetworkMessage *message, AutoArray<int> *indexes = nullptr);
  // Makes the object's record, or gives the existing one the new owner;
  // answers the record.
  virtual ObjectInfo *CreateObjectInfo(const NetworkId &id, int32_t owner, NetworkMessage *creation, int32_t type);

  // ---- operations whose full forms come later; each records its call ----
  // The former owner; 0 for none.
  virtual int32_t DeleteObjectInfo(const NetworkId &id);
  virtual void DeleteObject(const NetworkId &id);
  virtual void ChangeOwner(const NetworkId &id, int32_t oldOwner, int32_t newOwner);
  virtual void TransferGroup(const NetworkId &group, const NetworkId &leader);
  // Reads "ban.txt" of the current folder into the ban file's list.
  virtual void LoadBanList();
  virtual void OnPlayerRole(int32_t from, int32_t type, NetworkMessage *message);
  virtual void OnPlayerRoleUpdate(int32_t from, int32_t type, NetworkMessage *message);
  virtual void OnClientStateChanged(int32_t player, int32_t state);
  virtual void OnIntegrityAnswer(int32_t from, NetworkMessage *message);
  // Whether the player is not in the briefing or the game, has no unit
  // record, or his unit's last full update says DEAD.
  virtual bool IsDeadOrAway(const NetworkPlayerInfo &info);
  // The pool's weapons (163) or magazines (164) to every player from
  // "MISSION RECEIVED" on.
  virtual void BroadcastWeaponsPool();
  virtual void BroadcastMagazinesPool();
  // Kicks a player who has an identity off with reason 2 (the file name
  // is not used further).
  virtual void OnHackedData(int32_t player, const RString &file);

  // ---- data signatures and integrity questions ----
  // Loads the accepted keys ("*.zqkey" of "Keys\" in the current folder,
  // then of the user folder's "Keys\"; a file that is not a key is
  // skipped) and switches data signatures on.
  void LoadKeys();
  bool GetDataSignatures() const { return _dataSignatures; }
  // Asks the player about one archive (sent guaranteed) and awaits the
  // answer for 90 s; an index already awaited is not asked again.
  void AskDataSignature(int32_t player, int32_t index, int32_t level);
  // Appends a question with the player's next id and a deadline of now
  // plus the time-out, and sends it; false without a record of the player.
  bool AskIntegrityQuestion(int32_t player, int32_t type, const RString &path, int32_t offset, int32_t size,
                            int32_t timeout);
  // A question about the whole file with a 200 s time-out, to the player
  // or, for a negative id, to every player.
  void AskAboutFile(const RString &path, int32_t player);
  // The index of the first open question with the id or the type; -1.
  static int FindQuestionById(const NetworkPlayerInfo &info, int32_t id);
  static int FindQuestionByType(const NetworkPlayerInfo &info, int32_t type);
  // Offers the outcome to the first investigation (in slot order) whose
  // open question has the path; false when none took it.
  bool DispatchAnswer(NetworkPlayerInfo &info, const RString &path, bool ok);
  // The server's own check value of the question's data.
  static int32_t ExpectedIntegrityAnswer(const IntegrityQuestionRecord &question);
  // The announcement of modified data: the type's text with the player's
  // name, " - " and the detail when there is one; to every player with
  // toAll, and always to the server's own chat list.
  virtual void ReportModifiedData(int32_t player, int32_t questionType, const RString &detail, bool toAll);
  // The line of an announcement of the type (0 to 2) for the name.
  static RString ModifiedDataLine(int32_t questionType, const RString &name, const RString &detail);
  // One frame of the player's investigations, then his periodic question.
  virtual void ProceedInvestigations(NetworkPlayerInfo &info);
  // The random data-signature questions and their deadlines (none for the
  // bot client).
  virtual void CheckDataSignatures(NetworkPlayerInfo &info);
  // Every open question past its deadline is announced and removed.
  virtual void CheckIntegrityQuestionTimeouts();

  // A text for everybody: the local chat list and, through the manager,
  // the bot client's chat.
  void ShowMessageToAll(const RString &text);
  // Element 0 is the format, the others its arguments: formatted here for
  // the local chat list, passed unformatted through the manager's
  // LocalizedChat so every player formats it in his language.
  void LocalizedChatToAll(const AutoArray<LocalizedString> &texts);
  // Notes the voice topology issue of the index (0 to 8; 2 is "BAD: Get
  // client address failed!") in the voice diagnostics collector; others are
  // ignored. Whether one was noted; clearing them is the collector's full
  // reset.
  static void RecordIssue(int index);
  static bool IsIssueRecorded(int index);
  static void ClearIssues();

  // ---- players and identities ----
  // The transport's connection report: the mod check, then CreatePlayer.
  NetworkPlayerInfo *OnCreatePlayer(int32_t player, bool skipModCheck, bool created, const RString &name,
                                    const RString &mods, int32_t reserved);
  // Refuses the player of a locked session (dropped with code 7), else
  // AddPlayerInfo.
  NetworkPlayerInfo *CreatePlayer(int32_t player, bool created, const RString &name, int32_t reserved);
  // Makes the record with a unique name, or answers the existing one.
  NetworkPlayerInfo *AddPlayerInfo(int32_t player, bool created, const RString &name);
  void OnDeletePlayer(int32_t player) { RemovePlayer(player); }
  // Removes the record, the identity and what belongs to them; the bot
  // client is never removed.
  void RemovePlayer(int32_t player);
  // Adds a ready identity whose record exists (else it is dropped).
  void AddIdentity(const PlayerIdentity &identity, SquadIdentity *squad);
  // The record's name, or "Unknown player".
  RString GetPlayerName(int32_t player) const;
  const char *FindPlayerName(int32_t player) const override;
  void GetPlayerList(AutoArray<NetworkPlayerListEntry> &list) const;
  NetworkPlayerInfo *GetPlayerInfo(int32_t player);
  const NetworkPlayerInfo *GetPlayerInfo(int32_t player) const;
  AutoArray<NetworkPlayerInfo> &GetPlayers() { return _players; }
  PlayerIdentity *FindServerIdentity(int32_t player);
  // The squads of the session's identities.
  RefArray<SquadIdentity> &GetSquads() { return _squads; }
  // Identities that wait for their squad check and custom files.
  AutoArray<std::unique_ptr<CheckSquadObject>> &GetPendingIdentities() { return _pendingIdentities; }
  uint32_t GetPendingIdentityTimeout() const { return _pendingIdentityTimeout; }
  int32_t GetNextPlayerId() const { return _nextPlayerId; }
  int32_t GetNextPlayerUpdate() const { return _nextPlayerUpdate; }

  // The client state the server holds for the player (0 for none).
  int32_t GetPlayerState(int32_t player) const;
  // Stores the state in the record and the identity (ROLE ASSIGNED before
  // "LOADING GAME" clears the record's created flag), sends ClientState to
  // the player and PlayerClientState to every other player from
  // "CONNECTED" on, both guaranteed.
  void SetPlayerState(int32_t player, int32_t state);
  // The time (ms) the player reached "BRIEFING READ"; 2147483647 unknown.
  int32_t GetPlayerPlayTime(int32_t player) const;
  // The player's join time: the same record field.
  int32_t GetPlayerJoinTime(int32_t player) const;
  // The player's camera position; the zero vector for an unknown player.
  Vector3P GetPlayerPosition(int32_t player) const;
  // The transport reports the player's voice: its voice id becomes its
  // player id. False for an unknown player.
  bool OnVoiceConnected(int32_t player);
  // The person-unit pairs, searched from the front; {0, 0} when absent.
  void AddUnitId(const NetworkId &person, const NetworkId &unit);
  NetworkId GetUnitOfPerson(const NetworkId &person) const;
  NetworkId GetPersonOfUnit(const NetworkId &unit) const;
  // The mission's respawn mode (the header's; 0 without one).
  int32_t GetRespawnMode() const;

  // ---- roles ----
  // The role's index, player and life state (230) to every player from
  // "CONNECTED" on, guaranteed; nothing for an index outside the roles.
  void BroadcastRoleUpdate(int index);
  // Outside the respawn modes INSTANT and BASE, the role takes the life
  // state and is broadcast; nothing for an index outside the roles.
  void SetRoleLifeState(int32_t roleIndex, int32_t lifeState);
  // The remembered role of the name when it is free and not DEAD, else the
  // first free role of the side (0 to 3; 9 counts as 3) with the fewest
  // taken or DEAD roles; -1 when none is free. Other sides are never
  // counted or chosen.
  int ChooseRole(const RString &name);

  // ---- client states (networkServerClientStates.cpp) ----
  // The mission's connection (or disconnection) handler with the player's
  // "_id", "_uid" and "_name".
  void RunPlayerHandler(bool connected, const NetworkPlayerInfo &info);
  // A player who logs in while the game runs: NetworkCommand 13 with the
  // milliseconds since "PLAYING", least significant byte first.
  void SendPlayingTime(int32_t player);
  // The role remembered under the player's name, when free and not DEAD,
  // given to him and sent to every player from "CONNECTED" on.
  void GiveRememberedRole(NetworkPlayerInfo &info);
  // A player joining a running game: the statistics, the creations (other
  // objects, then centres, groups, subgroups, then fresh copies of the
  // units; never commands), the current updates and the kept messages,
  // then "GAME LOADED".
  void ReplayToLateJoiner(NetworkPlayerInfo &info);
  // The server's own client chooses the joining player's unit (the check
  // "_parent->GetClient()" without one).
  void ChoosePlayerCandidate(int32_t player);
  // ---- later work the client states reach; each records its call ----
  virtual void SetUpPools();
  virtual void ReportPlayerStatistics(const RString &name, int32_t side, int32_t player, int32_t roleIndex);
  // The players a chat or voice message of the channel from the sender
  // reaches (their voice ids with voice; players without one are left
  // out): never the sender, always from "CONNECTED" on.
  void GetChatRecipients(AutoArray<int32_t> &list, int32_t channel, int32_t sender, bool voice);
  // The players, other than the sender, whose person is one of the units.
  void GetUnitRecipients(AutoArray<int32_t> &list, const AutoArray<NetworkId> &units, int32_t sender, bool voice);
  // The smallest of the construction's maximum, the role count (from
  // "ASSIGNING ROLES" on) and the limit set.
  int32_t GetMaxPlayers() const;
  // Stores the limit and hands the transport the new GetMaxPlayers.
  void SetMaxPlayers(int32_t limit);
  // The maximum given at construction.
  int32_t GetCreatedMaxPlayers() const { return _maxPlayers; }
  int32_t GetPlayerLimit() const { return _playerLimit; }
  // The player limit rounded down to a multiple of the step.
  int32_t GetPlayerLimitStep(int32_t step) const;

  // The send of a message: queued into the player record's queues.
  bool EnqueueMsg(int32_t to, NetworkMessage *message, int32_t type) override;
  bool EnqueueMsgNonGuaranteed(int32_t to, NetworkMessage *message, int32_t type) override;
  bool SendMsg(int32_t to, NetworkMessageRaw &raw, int32_t &messageId, int32_t flags) override;

  // The transport the server's session runs on (owned; null for none).
  void SetSessionTransport(std::unique_ptr<ServerSessionTransport> transport);
  ServerSessionTransport *GetSessionTransport() const { return _transport.get(); }
  int32_t GetTransportCounter() const;
  // The transport's wrappers; each does nothing (or answers false) without
  // a transport. The player's address; closing the session; the receive
  // callback (once per frame), which hands every received block to the
  // decoder; and the removal of the send-report, player and voice
  // callbacks, in that order.
  bool GetPlayerAddress(int32_t player, SessionSocketAddress &address) const;
  void CloseSession();
  void RegisterReceiveCallback();
  void UnregisterCallbacks();

  // Locks or unlocks the session. The same value changes nothing;
  // otherwise the flag takes the value, the description is published and
  // the transport is told whether the session is closed: locked or
  // protected by a password.
  void SetSessionLocked(bool locked);
  bool IsSessionLocked() const { return _sessionLocked; }
  bool IsPasswordProtected() const { return _passwordProtected; }
  void SetDataSignatures(bool on) { _dataSignatures = on; }

  // The desynchronisation window's results.
  float GetDesyncAverage() const { return _desyncAverage; }
  float GetDesyncMax() const { return _desyncMax; }
  const NetworkStatistics &GetDesyncStats() const { return _desyncStats; }
  // 0 up to an average of 20, 1 up to 200, 2 above.
  static int32_t DesyncLevelOf(float average) { return average > 200.0f ? 2 : average > 20.0f ? 1 : 0; }

  // The estimate of the bytes per second the server may send the player;
  // never below 100. Until the transport measures it, the value set (100
  // at first) for every player.
  virtual int32_t GetBandwidthEstimate(int32_t player) const { return _bandwidthEstimate; }
  void SetBandwidthEstimate(int32_t bytesPerSecond) { _bandwidthEstimate = std::max(bytesPerSecond, 100); }
  // The server state the server machine's own client knows; -1 while the
  // machine has no client.
  int32_t GetOwnClientServerState() const { return _ownClientServerState; }
  void SetOwnClientServerState(int32_t state) { _ownClientServerState = state; }
  // The tick count (ms) and the engine's average frame duration over the
  // last 8 frames (ms; 0 without an engine) the sending of custom files
  // paces itself by.
  virtual uint32_t GetTickCount() const;
  virtual float GetAverageFrameDuration() const;

  // The votings of the session's players.
  VotingList &GetVotings() { return _votings; }
  const VotingList &GetVotings() const { return _votings; }
  // What an accepted voting decided: its subject and the winning value.
  // Nothing in this system acts on it.
  virtual void OnVotingResult(const VotingBytes &subject, const VotingBytes &value) {}

  // ---- the mission and its roles ----
  // The flag of the role of the template's player unit, which the host's
  // player holds; requests that touch it are refused.
  static constexpr int32_t PRFPlayerUnit = 4;
  // One remembered {player name, role index} pair of a saved game's roles.
  struct RoleIndex2PlayerName : public SerializeClass {
    RString _name;
    int32_t _roleIndex = 0;
    // "name" and "roleIndex", both from version 1.
    [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  };
  // Builds the mission header and the role list from the current mission
  // (its template, its "description.ext" and the host's choices), prepares
  // the mission file with its size and CRC, sends header, roles and
  // parameters to every player from "CONNECTED" on and checks the
  // description's Header class, reporting what does not match.
  void SetupMission(int32_t difficulty, const RString &displayName, bool buildRoles, bool noCopy,
                    const RString &addOn, bool lockAI);
  // The same over a template and a description given (the mission's own,
  // for SetupMission); the description may be null (no entries).
  void SetupMission(const ArcadeTemplate &mission, const ParamEntry *description, int32_t difficulty,
                    const RString &displayName, bool buildRoles, bool noCopy, const RString &addOn, bool lockAI);
  // The respawn mode an entry gives: a mode name or a number 0 to 5; any
  // other value 0.
  static int32_t ReadRespawnMode(const ParamEntry &entry);
  // Makes the named mission of the world current ("mpmissions\" name "."
  // world mounted as the current mission bank); an empty name unloads every
  // current mission bank.
  void InitMission(const RString &name, const RString &world);
  void SetMissionName(const RString &name) { _missionName = name; }
  const RString &GetMissionName() const { return _missionName; }
  // The local path of the mission file sent to the players.
  void SetMissionFile(const RString &file) { _missionFile = file; }
  const RString &GetMissionFile() const { return _missionFile; }
  // A mission text as clients can show it: "@" and a key of the global
  // string table becomes that key (kind 1); any other text stays plain, and
  // a key of another table is reported with the context (the mission).
  LocalizedString MakeLocalizedString(const RString &text, const RString &context) const;
  // Sends the file to one player (his id) in "ROLE ASSIGNED", or with 0 to
  // every player in "ROLE ASSIGNED": the parameter file to those without
  // it, the mission file to those without it, in segments; then marks the
  // receivers as having both and in "MISSION RECEIVED".
  void SendMissionFile(int32_t player);
  // The header, every role and (unless rolesOnly) the mission parameters to
  // the player, guaranteed.
  void SendRoles(int32_t player, bool rolesOnly);
  // A PlayerRole message of the role at the index to every player from
  // "CONNECTED" on, guaranteed.
  void BroadcastRole(int32_t index);
  // A unit made playable by a script: the role index or -1.
  int32_t SetPlayable(Person *person);
  // Its two halves: before "LOADING GAME" a role of the side (4 for none)
  // and vehicle type is appended; in "LOADING GAME" the next role is handed
  // out. The index, or -1.
  int32_t AddPlayableRole(int32_t side, const RString &vehicleType);
  int32_t NextPlayableRole();
  // Below "LOADING GAME" the role list is emptied; in it the counter of
  // SetPlayable restarts.
  void ResetRoles();
  int32_t GetRoleCounter() const { return _roleCounter; }
  // The roles file name of a save type ("save2.roles." and the saved-game
  // extension for 3); outside 0 to 7 "Save game type" is reported and the
  // name is empty.
  static RString GetRolesFileName(int32_t saveType);
  // Writes the roles and the {name, role index} pairs of the present
  // players into the saved-game folder; nothing without a folder or name.
  virtual void SaveRoles(int32_t saveType);
  // Reads them back for the save type being loaded; false when the file is
  // missing or does not parse (the roles then stay as they were). Pairs
  // whose index lies outside the loaded roles are dropped.
  [[nodiscard]] bool LoadRoles();
  // The same from a file of the named path.
  [[nodiscard]] bool LoadRolesFile(const RString &path);
  AutoArray<RoleIndex2PlayerName> &GetPlayerRoleNames() { return _playerRoleNames; }
  // The save type being loaded; -1 for none.
  void SetSaveType(int32_t type) { _saveType = type; }
  int32_t GetSaveType() const { return _saveType; }
  // The current mission parameters (MissionParams' two values).
  void SetMissionParams(float first, float second) { _missionParam1 = first, _missionParam2 = second; }

  // ---- the steps of later work; nothing in this form ----
  // Step 6 of the update: a finished voice diagnostics request is reported
  // to the manager's diagnostics file, else to the log, and closed.
  virtual void VoiceTopologyDiagnostics();
  // Step 9 of the update: for every player, his guaranteed queue in
  // bundles of at most 512 bytes, urgent damage updates, then his
  // non-guaranteed queue and ranked candidates in bundles of at most 256
  // bytes, within his send budget; the first unsent candidate's error is
  // his desynchronisation sample.
  virtual void SendMessages();
  // The player left: his pending entries and player object records go,
  // the current updates he sent are released, his objects pass to the bot
  // client (2), which then gets the clean-up message.
  virtual void CleanupPlayer(int32_t player, const NetworkId &person);
  // The end of a game: every object record, pending entry, kept message
  // and person pair goes; the players lose their person, unit and group.
  virtual void DestroyObjects();
  // Asks the questions of the check of the player's program (question
  // type 1), and takes their answers; each records its call.
  virtual void StartProgramCheck(NetworkPlayerInfo &info);
  virtual void OnProgramCheckAnswer(int32_t player, int32_t answer);
  // The mission vote (key 5) with the difficulty chosen with it (key 20):
  // the missions' titles, their votes and the leading difficulty to every
  // player in "CONNECTED", "LOGGED IN" or "MISSION SELECTED"; nothing while
  // either voting is missing.
  virtual void SendVoteProgress();
  // The accepted keys and the additional signed files, to a new player.
  virtual void SendAcceptedKeys(int32_t to) {}
  virtual void SendCustomFile(int32_t to, const RString &source, const RString &destination) {}
  virtual void SendPlayerCustomFiles(int32_t to, const PlayerIdentity &identity) {}

private:
  void SendServerTime(int32_t to);
  void UpdateDesync(int32_t now);
  void UpdatePlayerStatistics(int32_t now);
  void UpdatePendingIdentities();
  void UpdateConnectionLosing();
  void UpdateVoiceTopology();
  void SendToStatePlayers(NetworkSimpleObject &object, int32_t flags, int32_t minimumState = NCSConnected);
  // Step 8 of the update: identities whose kick time has come are removed.
  void RemoveKickedIdentities();
  static void ReceiveCallback(int32_t sender, const char *data, int32_t size, NetworkServer *server);

  void NoteOperation(const char *name, int32_t a = 0, int32_t b = 0);
  // The steps of the set-up: the header from the description, the mission
  // file, the roles of one unit and of the whole template, the checks.
  void SetupHeader(const ArcadeTemplate &mission, const ParamEntry *description, int32_t difficulty,
                   const RString &displayName, const RString &addOn, bool lockAI);
  void SetupMissionFile(bool noCopy);
  void AddUnitRoles(const PlayerRole &role, int32_t kind, bool leader);
  void BuildRoles(const ArcadeTemplate &mission, bool disabledAI);
  void CheckHeader(const ParamEntry *description) const;
  void SendRoleMessage(int32_t to, int32_t index);
  void HandleLogin(int32_t from, NetworkMessage *message);
  void HandleUpload(int32_t from, NetworkMessage *message);
  void HandleNetworkCommand(int32_t from, NetworkMessage *message);
  void HandleChat(int32_t from, NetworkMessage *message, int32_t type);
  bool HandleObjectLife(int32_t from, NetworkMessage *message, int32_t type);
  void HandleSelectPlayer(int32_t from, NetworkMessage *message);
  void HandleConnectVoice(int32_t from, NetworkMessage *message);
  void HandleDataSignatureAnswer(int32_t from, NetworkMessage *message);
  void HandlePoolRequest(int32_t from, NetworkMessage *message, int32_t type);
  void HandleClientCamera(int32_t from, NetworkMessage *message);
  // Keeps the creation messages of subgroups and units current with an
  // update of theirs (82, 84, 86).
  void UpdateKeptStructure(ObjectInfo &info, NetworkMessageContext &update, int32_t type);
  // The key by which a kept message supersedes earlier ones of its type;
  // empty when none are superseded.
  static std::string InitMessageKey(int32_t type, const NetworkMessage *message);
  // A guaranteed ChangeOwner (58, with the owner and the flag) or
  // DeleteObject (61) message about the object to the player.
  void SendOwnershipMessage(int32_t to, int32_t type, const NetworkId &id, int32_t owner = 0,
                            bool disconnected = false);
  // Removes the pending entry at the index (the tail moves down).
  void RemovePendingMessage(int index) { _pendingMessages.Delete(index); }
  // Removes every pending entry of the update info.
  void RemovePendingMessagesOf(const NetworkUpdateInfo *updateInfo) {
    for (int index = FindPendingMessage(updateInfo); index >= 0; index = FindPendingMessage(updateInfo))
      RemovePendingMessage(index);
  }
  int32_t VoiceCookie();

  std::unique_ptr<ServerSessionTransport> _transport;
  AutoArray<NetworkPlayerInfo> _players;
  AutoArray<Ref<ObjectInfo>> _objects;
  AutoArray<NetworkPendingMessage> _pendingMessages;
  int _diagnosticLevel = 0;
  AutoArray<NetworkQueuedMessage> _initMessages;
  AutoArray<int64_t> _banList;
  AutoArray<int64_t> _banListFile;
  AutoArray<RString> _operationCalls;
  AutoArray<std::pair<NetworkId, NetworkId>> _unitPersons;
  AutoArray<DataSignatureKey> _acceptedKeys;
  std::unique_ptr<FixedItemsPool> _itemsPool;
  RandomGenerator _voiceCookieRandom{0, 12345};
  float _missionParam1 = 0;
  float _missionParam2 = 0;
  RefArray<SquadIdentity> _squads;
  AutoArray<std::unique_ptr<CheckSquadObject>> _pendingIdentities;
  std::unique_ptr<MissionHeader> _missionHeader;
  RString _missionName;
  RString _missionFile;
  AutoArray<RoleIndex2PlayerName> _playerRoleNames;
  int32_t _roleCounter = 0;
  int32_t _saveType = -1;
  int32_t _bandwidthEstimate = 100;
  int32_t _ownClientServerState = -1;
  VotingList _votings;
  int32_t _nextPlayerId = 2;
  float _desyncAverage = 0;
  float _desyncMax = 0;
  NetworkStatistics _desyncStats;
  int32_t _nextDesyncEvaluation = 0;
  int32_t _nextPlayerUpdate = 0;
  int32_t _serverState = NSSSelectingMission;
  int32_t _serverStateTime = 0;
  int32_t _playerLimit = 2147483647;
  int32_t _maxPlayers = 0;
  int32_t _descriptionTime = 0;
  int32_t _descriptionTimeLeft = 0;
  int32_t _publishedTimeLeft = 0;
  int32_t _playingTime = 0;
  int32_t _lastWaitAnnounced = 2147483647;
  bool _sessionLocked = false;
  bool _passwordProtected = false;
  bool _dataSignatures = false;
  bool _receiving = false;
  uint32_t _startTick = 0;
  int32_t _sessionTime = 0;
  int32_t _endTime = 0;
  int32_t _endTimeOffset = 0;
  int32_t _nextServerTime = 300000;
  uint32_t _pendingIdentityTimeout = 0;
};


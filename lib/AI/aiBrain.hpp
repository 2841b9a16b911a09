#pragma once
// The mind of one AI unit: its links, state, behaviour, skill, target
// knowledge, watch, seats and needs. Weakly linkable (the interface's
// selection and teams hold units by weak links). Beside it the side centres
// with their target knowledge, groups and exposure, the groups (network
// objects) with their waypoints, mission machines and target lists, and the
// target record.
#include <memory>
#include <span>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/Evaluator/instructions.hpp"
#include "El/Math/color.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Buildings/fsm.hpp"
#include "lib/AI/aiMission.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnitInfo.hpp"
#include "lib/AI/radioSentence.hpp"
#include "lib/AI/radioSpeaker.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Paths/path.hpp"

class OperMap;

class AIGroup;
struct ArcadeTemplate;
struct ArcadeUnit;
class Command;
class EntityAI;
class EntityAIType;
class AIBrain;
class GameVarSpace;
class IAIPathPlanner;
class WorldLineScript;
class RadioMessage;
class RadioMessageState;
class AISubgroup;
class AIUnit;
class Target;
class TargetListInGroup;
class TargetNormal;
class Transport;
class Turret;

// What a side centre knows of one target: the object, the side and type it
// is known as, where and when it was last seen, and whether it is known
// destroyed or vanished.
struct AITargetInfo {
  // The knowledge keeps full accuracy this long after the last sight, then
  // fades to nothing over FadeSeconds.
  static constexpr float FullSeconds = 2.0f, FadeSeconds = 7200.0f;

  SoftLink<Object> idExact;
  int side = 4;
  Ref<EntityType> type;
  // How well the side and the type are known, and when that was learnt.
  float sideAccuracy = 0.0f, typeAccuracy = 0.0f;
  Time sideTime, typeTime;
  Vector3P position{0, 0, 0};
  // The last update of the record.
  Time lastSeen;
  bool destroyed = false;
  bool vanished = false;

  // The share of an accuracy learnt at the time that is left now: 1 for
  // FullSeconds, then falling linearly to 0 (reached at 7202 s and after).
  static float Fade(Time learnt, Time now) {
    const float age = now.SecondsSince(learnt);
    if (age > FullSeconds + FadeSeconds) return 0.0f;
    const float value = 1.0f - (age - FullSeconds) / FadeSeconds;
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
  }
  // The fading of the record since its last update.
  float Freshness(Time now) const { return Fade(lastSeen, now); }
  // The present accuracies: the stored ones faded by their age.
  float GetSideAccuracy(Time now) const { return sideAccuracy * Fade(sideTime, now); }
  float GetTypeAccuracy(Time now) const { return typeAccuracy * Fade(typeTime, now); }
  // The side the record stands for: civilian once known destroyed.
  int GetSide() const { return destroyed ? 3 : side; }

  // The record in a saved game; the object is named by reference and found
  // again once every object is loaded, the type by its class name.
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
};


// The camera a unit looks through when it cannot look through optics: the
// gunner view (1) becomes the internal view (0), other types stay.
inline int NonGunnerCameraType(int type) { return type == 1 ? 0 : type; }

// A radio channel units speak on: a priority queue of radio messages
// (lib/AI/aiRadio.hpp) and the one being spoken, word by word as chained
// sound waves with a looping noise under the sentence and a microphone
// sound after it. Kinds: 0 global (the world), 1 side and 2 command (a
// centre), 3 group, 4 vehicle, 5 direct speaking (a person: words sound at
// the speaker, without noise).
class RadioChannel : public RemoveLLinks, public SerializeClass {
public:
  enum Kind { KindGlobal = 0, KindSide = 1, KindCommand = 2, KindGroup = 3, KindVehicle = 4, KindDirect = 5 };
  // The class of a kind under "RadioChannels"; null for another kind.
  static const char *ClassName(int kind);

  RadioChannel();
  // Reads "level", "noise", "micOuts", the five pauses and "sound3D" (false
  // when missing) from the class; queue empty, nothing spoken, not audible.
  RadioChannel(int kind, const ParamEntryPtr &cls);
  ~RadioChannel() override;
  RadioChannel(const RadioChannel &) = delete;
  RadioChannel &operator=(const RadioChannel &) = delete;

  int GetKind() const { return _channel; }
  // The channel's configuration class; null when it was built without one.
  const ParamEntryPtr &GetClass() const { return _cls; }

  // ---- the queue ----
  // Gives the message its priority and time-out (from the protocol of its
  // speaker's voice: class >> category "priority" and "timeout"; else 0 and
  // 1000 s) and queues it before the first message of lower priority.
  void Transmit(RadioMessage *message);
  // The current message: cancel notice, then the next one at once; a queued
  // one: cancel notice and out; another: "Canceled message never
  // transmitted.".
  void Cancel(RadioMessage *message, AIBrain *owner);
  // Cancel notices to the queue, then to the current message; then the
  // next one.
  void CancelAll(AIBrain *owner);
  // Everything pending takes effect at once: the current message (unless
  // already transmitted), then the queue until it is empty, also messages
  // the effects transmit meanwhile; plain radio texts are dropped.
  void DeliverAll();
  // The current message (after its cancel notice) or a queued one (no
  // notice) is replaced; another: "Replaced message never transmitted.".
  void Replace(RadioMessage *oldMessage, RadioMessage *newMessage);
  // The unit's current message is interrupted ("Stop speaking %s"); one not
  // transmitted yet goes back to the front of the queue.
  void StopSpeaking(const AIBrain *unit);
  // The current message ends as transmitted, without the rest of its words.
  void FinishCurrentSilently();
  // The current message ends with its cancel notice.
  void CancelCurrent();
  // Switching off finishes the current message silently.
  virtual void SetAudible(bool audible);
  bool IsAudible() const { return _audible; }
  // No message, none queued, no wave.
  bool IsSilent() const;
  // No message and none queued.
  bool IsIdle() const;
  // Whether a message of the type to the brain is queued or being sent.
  bool IsQueued(int type, const AIBrain *to) const;
  const AutoArray<Ref<RadioMessage>> &GetQueued() const { return _messageQueue; }
  RadioMessage *GetActualMessage() const { return _actualMsg.GetRef(); }

  // ---- speaking ----
  // The frame's step: a message that can no longer be spoken is cancelled;
  // the sentence plays on until its wave ends or _speechEnd passes, then
  // the microphone sound; then the pause, after which the owner's next
  // message starts.
  void Simulate(float deltaT, AIBrain *owner);
  // The speaking step: the message said last takes effect (unless its
  // transmit mark did so), expired messages at the head are cancelled, a
  // sender busy on a dynamic sound or on another channel of equal or higher
  // level keeps the head waiting (a player's talk on a lower one is
  // stopped); then the head is said: its sentence variant with gesture,
  // words and subtitle, or its chat text, wave or ready words, and the
  // radio chat goes to the other players.
  virtual void NextMessage(AIBrain *owner);
  // Plays a recorded message: a player's own sound ("#" and its file name,
  // from the player's folder when a player is named, else from the base
  // folder) or a radio sound of "CfgRadio" with its title in the chat;
  // sent by the unit or under the headquarters identity. Busy for the
  // duration when nothing plays.
  void PlayRecordedMessage(const RString &wave, AIBrain *unit, const RString &identity, const RString &player,
                           float duration);
  // The five pauses of the channel.
  SentencePauses GetPauses() const;
  // Plays one word of the sentence: the first starts the speech wave (and
  // the noise), later ones are queued behind it with their pauses.
  void SayWord(Object *sender, const Speaker &speaker, const RString &word, float pauseAfter, bool opensMessage);

  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- the state, for the world and its tests ----
  int GetLevel() const { return _level; }
  const RString &GetNoise() const { return _noise; }
  const RString &GetMicOuts() const { return _micOuts; }
  float _pauseAfterWord = 0, _pauseInNumber = 0, _pauseAfterNumber = 0, _pauseInUnitList = 0,
        _pauseAfterUnitList = 0;
  bool IsSound3D() const { return _sound3D; }
  AbstractWave *GetSpeechWave() const { return _speechWave.GetRef(); }
  AbstractWave *GetNoiseWave() const { return _noiseWave.GetRef(); }
  int32_t _speechEnd = 2147483647;
  float _pauseLeft = 0;
  const Speaker &GetSpeaker() const { return _speaker; }

  // The time a relative time in seconds from now reaches, in ms of the
  // game clock: rounded, and at most the largest 32-bit value (also for a
  // value that is no number).
  static int32_t TimeAfterSeconds(int32_t now, float seconds);

private:
  friend void OnPlayRadio(AbstractWave *wave, RefCount *context);
  // Stops and drops both waves.
  void StopWaves();
  // The current message with its cancel notice; pause and waves cleared.
  void DropCurrent(bool notice);

  bool _audible = false;
  int _channel = 0;
  int _level = 0;
  RString _noise;
  RString _micOuts;
  bool _sound3D = false;
  WaveRef _speechWave;
  WaveRef _noiseWave;
  Speaker _speaker;
  Ref<RadioMessage> _actualMsg;
  AutoArray<Ref<RadioMessage>> _messageQueue;
  ParamEntryPtr _cls;
};

// What a word's wave reports when it starts: the channel kind, the message
// the word opens (none for later words), the channel and the speaking
// entity (none on direct speech).
class OnPlayRadioContext : public RefCount {
public:
  OnPlayRadioContext();
  ~OnPlayRadioContext() override;
  int _channel = 0;
  LLink<RadioMessage> _message;
  LLink<RadioChannel> _radio;
  SoftLink<Object> _sender;
};
// The start callback of every word: the message's transmission notice,
// the sentence's end time, and the positional copy at a living sender that
// replaces the radio word where it is louder.
void OnPlayRadio(AbstractWave *wave, RefCount *context);

// A side centre: its side and mode, its friendship to the four fighting
// and civil sides, its target database, its groups by id, the exposure map
// of where the enemy sees, its radio channels and its guarded points.
// What a side knows of the other sides: whether it holds a side for a
// friend, an enemy or a neutral.
class SideInfo {
public:
  virtual ~SideInfo() = default;
  virtual bool IsFriendly(int side) const = 0;
  virtual bool IsEnemy(int side) const = 0;
  virtual bool IsNeutral(int side) const = 0;
};

// Sets the experience below which a person counts as an enemy of every
// side (GetExperienceLimit, aiUnit.hpp) from the configuration:
// "renegadeLimit" of "CfgExperience"; without the entry the limit stays.
void LoadExperienceLimit();

// The brain of a template unit's vehicle: the world's mission vehicle whose
// index is the unit's id; null when there is none or it has no brain.
AIBrain *MissionUnitBrain(World &world, const ArcadeUnit &unit);

class AICenter : public RemoveLLinks, public AI, public SideInfo {
public:
  static constexpr int SideCount = TSideCount;
  // Side 5 counts as enemy to every centre, side 6 as friend.
  static constexpr int SideEnemy = TEnemy, SideFriendly = TFriendly;
  // The sides a centre holds a friendship value for (0..3).
  static constexpr int FriendshipSides = 4;
  // The friendship from which a side counts as friend.
  static constexpr float FriendlyLimit = 0.6f;
  // The ways a centre runs.
  enum Mode { ModeNone = 0, ModeArcade = 1, ModeIntro = 2, ModeNetwork = 3 };

  // A new centre reads the renegade limit of the configuration
  // (LoadExperienceLimit).
  explicit AICenter(int side = 0, int mode = ModeArcade) : _side(side), _mode(mode) {
    for (float &f : _friendship) f = 1.0f;
    LoadExperienceLimit();
  }
  int GetSide() const { return _side; }
  int GetMode() const { return _mode; }
  // The name messages show: the one set, else the side's name.
  RString GetDebugName() const;
  // A reference in a saved game: the side by name; loading finds the
  // world's centre of the side (null for none).
  [[nodiscard]] LSError SaveRef(ParamArchive &ar);
  static AICenter *LoadRef(ParamArchive &ar);
  void SetDebugName(const RString &name) { _debugName = name; }
  // Sets the friendship towards one of sides 0..3; other sides keep their
  // fixed relation.
  void SetFriendship(int side, float value) {
    if (side >= 0 && side < FriendshipSides) _friendship[side] = value;
  }
  // The friendship towards one of sides 0..3; 1 for another side.
  float GetFriendship(int side) const { return side >= 0 && side < FriendshipSides ? _friendship[side] : 1.0f; }
  // Friendship towards a side 0..3 below 0.6, and always for side 5; no
  // other side is an enemy.
  bool IsEnemy(int side) const override {
    if (side == SideEnemy) return true;
    return side >= 0 && side < FriendshipSides && _friendship[side] < FriendlyLimit;
  }
  // Friendship towards a side 0..3 at least 0.6, and always for side 6; no
  // other side is a friend.
  bool IsFriendly(int side) const override {
    if (side == SideFriendly) return true;
    return side >= 0 && side < FriendshipSides && _friendship[side] >= FriendlyLimit;
  }

  // A centre never holds a side for neutral.
  bool IsNeutral(int side) const override { return false; }

  // A target another machine revealed to one of the centre's groups (the
  // group's knowledge, as AIGroup::RevealTarget); nothing for a group of
  // another centre or no target.
  void RevealTarget(AIGroup *group, Object *target);

  // ---- target database ----
  AutoArray<AITargetInfo> &Targets() { return _targets; }
  const AutoArray<AITargetInfo> &Targets() const { return _targets; }
  // The record of the object; null when the centre knows nothing of it.
  const AITargetInfo *FindTargetInfo(const Object *object) const {
    if (!object) return nullptr;
    for (int i = 0; i < _targets.Size(); ++i)
      if (_targets[i].idExact.GetLink() == object) return &_targets[i];
    return nullptr;
  }
  // Merges what the record knows into the database: a new entry for an
  // object it did not know; else position, last sight and the gone flags
  // are renewed, and side and type are taken when the record knows them at
  // least as well as the entry does now. Nothing for a record without an
  // entity.
  void MergeTarget(const TargetNormal &record);
  // Makes what the centre knows of the object the given seconds old (the
  // side, the type and the update); nothing when it knows nothing of it.
  void SetTargetAge(const Object *object, float seconds);
  // Recomputes part of the exposure map (where the enemy sees); the world
  // runs it for every centre each frame. Nothing until the map is built.
  virtual void UpdateExposure() {}
  // Takes the AI skill and precision from the difficulty settings (those of
  // a network game with the flag). Counted until the settings are read.
  virtual void InitSkill(bool network) {
    ++_skillInits;
    _skillNetwork = network;
  }
  int GetSkillInits() const { return _skillInits; }
  // The centre takes its groups and units from the mission template and
  // starts; counted until the templates create units.
  virtual void InitFromTemplate() { ++_templateStarts; }
  int GetTemplateStarts() const { return _templateStarts; }
  // Every group of the centre runs its start-up step (a group with units
  // that no player leads gets a fresh task and decides again in 25 to 35
  // s); with renewStrategy the centre also renews its strategic data.
  // Counted until groups plan.
  virtual void PrepareGroups(bool renewStrategy) {
    ++_groupPreparations;
    _groupPreparationsRenewing += renewStrategy ? 1 : 0;
  }
  int GetGroupPreparations() const { return _groupPreparations; }
  int GetGroupPreparationsRenewing() const { return _groupPreparationsRenewing; }
  // The centre takes the template's units of its side into one new group
  // (none without units) and starts as InitFromTemplate does.
  void InitFromTemplate(const ArcadeTemplate &mission);
  // One AI pass of the centre and its groups, as a mission's start runs
  // them; counted until the centre plans.
  virtual void RunAIPass() { ++_aiPasses; }
  int GetAIPasses() const { return _aiPasses; }
  // The centre's units take their rows of the sensor matrix; counted until
  // the units register themselves.
  virtual void InitSensors() { ++_sensorInits; }
  int GetSensorInits() const { return _sensorInits; }
  bool GetSkillNetwork() const { return _skillNetwork; }

  // The centre's own step of each AI pass, under the scope "aiCnt": its
  // periodic tasks run once they are due. Counted until the tasks exist.
  virtual void Simulate();
  int GetSimulateCount() const { return _simulateCount; }

  // ---- groups ----
  // The highest group id a centre holds: ids come from saves and peers.
  static constexpr int MaxGroupId = 65535;
  // Adds the group under the id (0: one above the highest in use) and
  // points it here, its units fighting for the centre's side; false
  // (nothing added) for an id outside 0..MaxGroupId.
  bool AddGroup(AIGroup *group, int id = 0);
  // The number of groups the centre holds (slots in use).
  int CountGroups() const;
  // The highest id among the centre's groups; 0 without groups.
  int HighestGroupId() const;
  // Gives the group a new mission.
  void NewMission(AIGroup *group, const Mission &mission);
  // The centre's identity in a network session; creator 0 while it has
  // none.
  const NetworkId &GetNetworkId() const { return _networkId; }
  void SetNetworkId(const NetworkId &id) { _networkId = id; }
  // Takes the group out of its slot; nothing when the centre does not
  // hold it.
  void RemoveGroup(AIGroup *group);
  // ---- identities ----
  // The identities the centre hands out to new units, in order.
  AutoArray<AIUnitInfo> &Identities() { return _identities; }
  // The next identity for the person; false when none is left.
  bool SelectIdentity(const Object *person, AIUnitInfo &identity) {
    if (_nextIdentity >= _identities.Size()) return false;
    identity = _identities[_nextIdentity++];
    return true;
  }

  // The group of the id; null when there is none.
  AIGroup *GetGroup(int id) const {
    return id >= 1 && id <= _groups.Size() ? _groups[id - 1].GetRef() : nullptr;
  }
  int NGroupSlots() const { return _groups.Size(); }
  // Whether every group points back to this centre; reports the first
  // fault and answers false.
  bool AssertValid() const;
  // The centre's own state in a saved game (its subclass): its friendship
  // towards the sides, its target database and its groups in the order of
  // their ids, each under the id it had (loading fails for a group whose id
  // is outside 1..MaxGroupId or not above the one before). The exposure
  // map is rebuilt by the centre's step and is not saved.
  [[nodiscard]] virtual LSError Serialize(ParamArchive &ar);

  // ---- exposure ----
  // Makes an empty exposure map of size x size squares; only a fighting or
  // civil side (0..3) of a running mode keeps one.
  void InitExposureMap(int size);
  bool HasExposureMap() const { return _exposureSize > 0; }
  void SetExposureCell(int x, int z, uint32_t value) {
    if (x >= 0 && z >= 0 && x < _exposureSize && z < _exposureSize) _exposure[size_t(z) * _exposureSize + x] = value;
  }
  // The cell of a land square (one byte per type kind 0, 1, 2 from the
  // lowest); the empty cell 0 outside the map or without one.
  uint32_t GetExposureCell(int x, int z) const {
    if (x < 0 || z < 0 || x >= _exposureSize || z >= _exposureSize) return 0u;
    return _exposure[size_t(z) * _exposureSize + x];
  }
  // The side's exposure at a land square: the sum of the cell's three low
  // bytes x 16.5; 0 outside the map or without one.
  float GetExposure(int x, int z) const;
  // The exposure at the land square of the position; 0 without a landscape.
  virtual float GetExposureAt(const Vector3P &position) const;

  // ---- radio and guarded points ----
  RadioChannel *GetSideRadio() const { return _sideRadio.GetRef(); }
  void SetSideRadio(RadioChannel *channel) { _sideRadio = channel; }
  RadioChannel *GetCommandRadio() const { return _commandRadio.GetRef(); }
  void SetCommandRadio(RadioChannel *channel) { _commandRadio = channel; }
  void AddGuardedPoint(const Vector3P &position) { _guardedPoints.Add(position); }
  const AutoArray<Vector3P> &GuardedPoints() const { return _guardedPoints; }

  // ---- mission ends ----
  // A group's report that its mission ended (512 succeeded, 513 failed).
  // Recorded until the centre's planning answers the reports.
  struct MissionReport {
    // Only compared, never followed.
    const AIGroup *group = nullptr;
    int code = 0;
  };
  virtual void ReportMissionEnd(AIGroup *group, int code);
  // ---- guarding and support (least forms until the centre plans them) ----
  // What the centre asks a guarding group to do: guard against a target,
  // guard a position, nothing.
  enum GuardKind { GuardNothing = 0, GuardTarget = 1, GuardPosition = 2 };
  struct GuardAssignment {
    int kind = GuardNothing;
    SoftLink<Object> target;
    Vector3P position{0, 0, 0};
  };
  // The assignment set for the group (nothing until the centre's planning
  // assigns guards).
  virtual GuardAssignment GetGuardAssignment(const AIGroup *group) const {
    return _guardGroup == group ? _guardAssignment : GuardAssignment();
  }
  void SetGuardAssignment(const AIGroup *group, const GuardAssignment &assignment) {
    _guardGroup = group;
    _guardAssignment = assignment;
  }
  // A group offers itself as support; the medics of the supporting group
  // are ordered to heal the supported one. Recorded.
  virtual void RegisterSupport(AIGroup *group) { _supportGroups.Add(group); }
  virtual void OrderHeal(AIGroup *supporting, AIGroup *supported) { _healOrders.Add(supported); }
  const AutoArray<AIGroup *> &GetSupportGroups() const { return _supportGroups; }
  // Whether one of the side's support groups is assigned to the group (it
  // names the group as the one it supports). The kind is not told apart
  // until the support services keep their kinds.
  virtual bool IsSupported(const AIGroup *group, int kind) const;
  const AutoArray<AIGroup *> &GetHealOrders() const { return _healOrders; }
  const AutoArray<MissionReport> &GetMissionReports() const { return _missionReports; }
  // The supplies a group can ask for, by UIActionType: heal (7, and 91
  // "HealSoldier"), repair (8), refuel (9) and rearm (10); -1 for any
  // other kind.
  enum SupportKind { SupportHeal, SupportRepair, SupportRefuel, SupportRearm, SupportKindCount };
  static int SupportKindOf(int type);
  // A group's request: where its leader was and the kinds it wants.
  struct SupportRequest {
    // Only compared, never followed.
    const AIGroup *group = nullptr;
    Vector3P position{0, 0, 0};
    bool kinds[SupportKindCount] = {};
  };
  // Whether one of the side's support groups has a unit that gives the
  // kind: a medic (a type with "attendant") heals; a vehicle with repair,
  // fuel or ammunition cargo repairs, refuels or rearms.
  virtual bool HasSupport(int type) const;
  // Whether the group's request wants the kind (0: any kind).
  bool HasSupportRequest(const AIGroup *group, int type) const;
  // The group asks for the kind: without such support on the side the
  // centre answers on its command channel that none is available; else
  // the group's request (made when missing) takes the leader's position
  // and marks the kind. A kind no support gives reports the check
  // "Action" and changes nothing.
  void AskSupport(AIGroup *group, int type);
  // The group's need is met: its request goes and every support group
  // sent to it is released.
  void SupportDone(AIGroup *group);
  const AutoArray<SupportRequest> &GetSupportRequests() const { return _supportRequests; }

private:
  AutoArray<SupportRequest> _supportRequests;
  AutoArray<MissionReport> _missionReports;
  const AIGroup *_guardGroup = nullptr;
  GuardAssignment _guardAssignment;
  AutoArray<AIGroup *> _supportGroups, _healOrders;
  AutoArray<AIUnitInfo> _identities;
  RString _debugName;
  int _nextIdentity = 0;
  int _skillInits = 0;
  int _templateStarts = 0;
  int _groupPreparations = 0, _groupPreparationsRenewing = 0;
  int _aiPasses = 0;
  int _sensorInits = 0;
  bool _skillNetwork = false;
  int _simulateCount = 0;
  int _side;
  int _mode;
  float _friendship[FriendshipSides];
  NetworkId _networkId;
  AutoArray<AITargetInfo> _targets;
  RefArray<AIGroup> _groups;
  std::vector<uint32_t> _exposure;
  int _exposureSize = 0;
  Ref<RadioChannel> _sideRadio, _commandRadio;
  AutoArray<Vector3P> _guardedPoints;
};

// The AI of one person: its links (person, vehicle, group), its state,
// behaviour and fire discipline, its skill, what its group knows of
// targets, where it looks, the seats it is assigned and what it needs.
// Where the brain is: the position of its vehicle (the one it sits in, or
// its person on foot); the zero position for no brain or one without either.
Vector3P GetBrainPosition(const AIBrain *brain);

class AIBrain : public RemoveLLinks, public AI {
public:
  // The seat kinds a brain can be assigned.
  enum SeatRole { SeatNone, SeatDriver, SeatGunner, SeatCommander, SeatTurret, SeatCargo };
  // The fire disciplines (semaphores) 0..4; 0-2 hold fire.
  enum Semaphore { SemaphoreBlue = 0, SemaphoreGreen, SemaphoreWhite, SemaphoreYellow, SemaphoreRed };
  // The ten skill kinds, in the order of their curves' names.
  static constexpr int SkillKinds = 10;
  static const char *const SkillKindNames[SkillKinds];

  AIBrain();
  ~AIBrain() override;
  AIBrain(const AIBrain &) = delete;
  AIBrain &operator=(const AIBrain &) = delete;

  // ---- links ----
  // The vehicle the unit sits in; null while it is on foot.
  Object *GetInVehicle() const { return _inVehicle.GetLink(); }
  void SetInVehicle(Object *vehicle) { _inVehicle = SoftLink<Object>(vehicle); }
  bool IsInVehicle() const { return _inVehicle.NotNull(); }
  // The unit's person.
  Object *GetPerson() const { return _person.GetLink(); }
  void SetPerson(Object *person) { _person = SoftLink<Object>(person); }
  // The vehicle the unit sits in, or its person when on foot.
  Object *GetVehicle() const { return IsInVehicle() ? GetInVehicle() : GetPerson(); }
  // Where the head-up display marks the unit: its vehicle's aiming position
  // (its position for one without a model, the zero vector without a
  // vehicle), and the size of the mark (the
  // vehicle's radius; 0 without one).
  Vector3P GetMarkerPosition() const;
  float GetMarkerSize() const;
  // The vehicle the unit is assigned to (a seat of); null for none.
  Object *GetVehicleAssigned() const { return _vehicleAssigned.GetLink(); }
  // The group the unit belongs to; null for none. The group keeps the
  // brain; the brain only points back.
  virtual AIGroup *GetGroup() const { return _group; }
  void SetGroup(AIGroup *group) { _group = group; }
  // The brain's own consistency test; true until the unit structure
  // answers it.
  virtual bool AssertValid() const { return true; }
  // The subgroup of the unit; none until subgroups exist.
  AISubgroup *GetSubgroup() const { return _subgroup; }
  void SetSubgroup(AISubgroup *subgroup) { _subgroup = subgroup; }
  // The person that controls this one remotely; null for none.
  Object *GetRemoteControlled() const { return _remoteControlled.GetLink(); }
  void SetRemoteControlled(Object *person) { _remoteControlled = SoftLink<Object>(person); }
  // The name messages show: the one set, else the brain's address.
  RString GetDebugName() const;
  void SetDebugName(const RString &name) { _debugName = name; }
  // The number of the unit in its group (1 and up; 0 for none).
  int GetUnitNumber() const { return _unitNumber; }
  // A number that tells the units apart, for spreading their choices: the
  // group's id and the unit number (any integer, negative ones too).
  int GetSeed() const;
  void SetUnitNumber(int number) { _unitNumber = number; }
  // The brain as a unit; null for a brain that is none.
  virtual AIUnit *GetUnit() { return nullptr; }
  // The radio channel on which the unit is speaking now, other than the
  // excluded one (FindChannelOfSpeaker); null while it speaks on none.
  virtual RadioChannel *GetSpeakingChannel(const RadioChannel *excluded = nullptr) const;
  // The side the unit fights for (4: unknown).
  int GetSide() const { return _side; }
  void SetSide(int side) { _side = side; }
  // Whether the unit counts the side as enemy: "ENEMY" (5) always, and
  // each of the fighting sides (EAST 0, WEST 1, GUER 2) other than its own
  // while it fights for one of them.
  virtual bool IsEnemy(int side) const {
    if (side == 5) return true;
    const bool fighting = _side >= 0 && _side <= 2;
    return fighting && side >= 0 && side <= 2 && side != _side;
  }

  // ---- roles ----
  bool IsInCargo() const { return _inCargo; }
  void SetInCargo(bool inCargo) { _inCargo = inCargo; }
  // Without a vehicle, or riding in its cargo.
  bool IsPassengerOrOnFoot() const { return !IsInVehicle() || _inCargo; }
  // The player role the person takes in a network session; -1 for none.
  int GetPlayerRoleIndex() const { return _roleIndex; }
  void SetPlayerRoleIndex(int index) { _roleIndex = index; }
  // Whether the local player is the person.
  bool IsPlayer() const;
  // The local player, or a remote player (a person of a player role owned
  // by another machine).
  bool IsAnyPlayer() const;
  // A brain of this machine that no player controls.
  bool IsLocalAI() const { return IsAILocal() && !IsAnyPlayer(); }
  bool IsGroupLeader() const;
  // On foot, or commanding its vehicle.
  bool IsVehicleCommander() const;

  // ---- life and state ----
  int GetLifeState() const { return _lifeState; }
  // Sets the life state (0..5; another value changes nothing); a person of
  // a player role reports it to the network manager.
  void SetLifeState(int state);
  // "ALIVE", "ASLEEP" and "UNCONSCIOUS".
  bool IsAlive() const { return IsNotDead(_lifeState); }
  static constexpr bool IsNotDead(int lifeState) {
    return lifeState == LifeAlive || lifeState == LifeAsleep || lifeState == LifeUnconscious;
  }
  bool IsNotDead() const { return IsNotDead(_lifeState); }
  // The unit-state query of the item tests: a unit answers whether its
  // state value is 6; other brains answer false.
  virtual bool UnitStateQuery() const { return false; }
  // The brain's movement state.
  int GetState() const { return _state; }
  void SetState(int state) { _state = state; }
  // Advances the unit's movement state; counted until the units' state
  // machine comes.
  virtual void UpdateMoveState() { ++_moveStateUpdates; }
  int GetMoveStateUpdates() const { return _moveStateUpdates; }
  // The unit's state flags (bit 3: the unit is held where it stands).
  uint32_t GetStateFlags() const { return _stateFlags; }
  void SetStateFlags(uint32_t flags) { _stateFlags = flags; }
  // Whether the unit has a destination to reach, and whether it asks to be
  // placed there precisely.
  bool HasDestination() const { return _hasDestination; }
  void SetHasDestination(bool has) { _hasDestination = has; }
  bool IsPrecisePositioning() const { return _precisePositioning; }
  void SetPrecisePositioning(bool precise) { _precisePositioning = precise; }
  // Whether the unit knows an enemy within the distance (m) by the enemy
  // test at the probability; none until the units' sensing answers.
  virtual bool SeesEnemyWithin(float distance, float probability) const { return false; }
  // Corrects a position its soldier's step moves it to while the unit's
  // route has fewer than two points; the position stays as it is
  // (counted) until the units' movement comes.
  virtual void CorrectPosition(Matrix4P &transform) { ++_positionCorrections; }
  int GetPositionCorrections() const { return _positionCorrections; }
  // The path action the unit's route has reached and its soldier has not
  // started yet (a ladder end or a door), with the building of its route
  // point; none while nothing is pending. The route's steering sets it.
  PathAction *GetPendingPathAction() const { return _pendingPathAction.GetRef(); }
  Object *GetPendingPathActionBuilding() const { return _pendingPathActionBuilding.GetLink(); }
  void SetPendingPathAction(PathAction *action, Object *building) {
    _pendingPathAction = action;
    _pendingPathActionBuilding = SoftLink<Object>(building);
  }
  // The soldier started the pending action, or ended it without starting
  // anything: it is no longer pending (counted until the units' state
  // machine takes it).
  virtual void OnPathActionStarted() {
    ++_pathActionsStarted;
    SetPendingPathAction(nullptr, nullptr);
  }
  int GetPathActionsStarted() const { return _pathActionsStarted; }
  // The point (world space) the unit wants its vehicle steered at; the
  // unit's path steering sets it.
  const Vector3P &GetSteerPoint() const { return _steerPoint; }
  void SetSteerPoint(const Vector3P &point) { _steerPoint = point; }
  // Ends the unit's handling of the STOPPING state; counted until the
  // units' state machine handles it.
  virtual void EndStopping() { ++_stoppingEnds; }
  int GetStoppingEnds() const { return _stoppingEnds; }
  // Gives up the stop: a stopping unit clears its vehicle's get-out list
  // and waits (state 0); a busy unit (3) replans (8).
  void CancelStop();

  // ---- behaviour and fire discipline ----
  int GetCombatModeMajor() const { return _combatModeMajor; }
  void SetCombatModeMajor(int mode) { _combatModeMajor = mode; }
  // The unit is told that its effective behaviour (GetCombatMode) changed;
  // counted here, the soldier's reaction belongs to its person.
  virtual void OnCombatModeChanged() { ++_combatModeChanges; }
  int GetCombatModeChanges() const { return _combatModeChanges; }
  // Careless stays careless; otherwise the higher of the own behaviour and
  // the group's.
  int GetCombatMode() const;
  int GetSemaphore() const { return _semaphore; }
  // Sets the fire discipline; a value outside 0..4 changes nothing.
  void SetSemaphore(int semaphore) {
    if (semaphore >= SemaphoreBlue && semaphore <= SemaphoreRed) _semaphore = semaphore;
  }
  bool IsHoldingFire() const { return _semaphore <= SemaphoreWhite; }
  // True unless the brain holds fire and the target is not the one it was
  // allowed to fire at.
  bool MayEngage(const Target *target) const;
  int GetDisabledAI() const { return _disabledAI; }
  void SetDisabledAI(int flags) { _disabledAI = flags; }
  // The captive number: above 0 the unit is a captive (1 for a plain
  // captive; scripts may set other numbers).
  bool IsCaptive() const { return _captive > 0; }
  void SetCaptive(bool captive) { _captive = captive ? 1 : 0; }
  int32_t GetCaptiveNum() const { return _captive; }
  void SetCaptiveNum(int32_t captive) { _captive = captive; }
  Time GetDangerUntil() const { return _dangerUntil; }
  void SetDangerUntil(Time until) { _dangerUntil = until; }
  // When the unit's state last changed (ms of the world clock).
  Time GetLastChangeTime() const { return _lastChangeTime; }
  void SetLastChangeTime(Time time) { _lastChangeTime = time; }
  float GetMorale() const { return _morale; }
  // The morale, held in -1..1.
  void SetMorale(float morale) { _morale = morale < -1.0f ? -1.0f : morale > 1.0f ? 1.0f : morale; }

  // The brain's own state in a saved game (its subclass "Brain" of the
  // person): its strategic planner as "Planner", the number of its slot in
  // the group, and its movement: state, planning mode, wanted and planned
  // positions, precision, the forced replan, and its path with the cost
  // reached along it, so that a loaded unit goes on where it was; and the
  // nearest enemy its last target scan found, which times the next. The
  // operative map and a search under way are not kept: a unit loaded while
  // planning starts its search again.
  [[nodiscard]] virtual LSError Serialize(ParamArchive &ar);

  // ---- voice ----
  // The voice the unit speaks with (a class of "CfgVoice") and its pitch;
  // the speaker record is made from the voice's class when it exists.
  virtual void SetSpeaker(const RString &speaker, float pitch);
  const RString &GetSpeakerName() const { return _speakerName; }
  float GetSpeakerPitch() const { return _speakerPitch; }
  // The unit's speaker record (its voice at its pitch); null when its voice
  // names no class of "CfgVoice".
  const Speaker *GetSpeaker() const { return _speaker.IsValid() ? &_speaker : nullptr; }

  // The stance the unit is ordered to (0 up, 1 middle, 2 down, 3 auto),
  // passed on to its person.
  void SetUnitPosition(int position);

  // ---- ability and skill ----
  // The unit's ability (unclamped); 1 for a player.
  void SetAbility(float ability) { _ability = ability; }
  virtual float GetAbility(int kind) const;
  float GetAbility() const { return GetAbility(0); }
  // The skill of the kind: the kind's "CfgAISkill" curve at the ability;
  // 1 for a player or with "UltraAI" on; at least the smallest normal float.
  float GetSkill(int kind) const;
  // 1 / skill; 8.507059e37 for a skill below the smallest normal float.
  float GetInvSkill(int kind) const;
  // How long a target stays known: 86400 s below behaviour "COMBAT", else
  // 3600 s, lowered by the side's exposure at the unit's square to no less
  // than 5 s.
  float GetExposureTimeLimit() const;
  // The unit's side centre's exposure at the position; 0 without a centre.
  float GetSideExposureAt(const Vector3P &position) const;
  // The squared distance (m^2) to the nearest enemy the last scan of new
  // targets found; 1e10 for none.
  float GetNearestEnemyDist2() const { return _nearestEnemyDist2; }
  void SetNearestEnemyDist2(float distance2) { _nearestEnemyDist2 = distance2; }

  // ---- target knowledge (the group's target list) ----
  // Whether the group knows any target.
  virtual bool HasTarget() const { return false; }
  // Adds the object to the group's target list, or refreshes the record
  // it has (its delay shortened); hasPosition false stands for no
  // position. Null for an object without a side ("No side - cannot Add
  // target").
  virtual Target *AddTarget(Object *object, float accuracy, float sideAccuracy, float delay,
                            const Vector3P &position, bool hasPosition, float posError, float timeout);
  Target *AddTarget(Object *object, float accuracy, float sideAccuracy, float delay) {
    return AddTarget(object, accuracy, sideAccuracy, delay, Vector3P(0, 0, 0), false, 0.0f, 0.0f);
  }
  // The group's record of the object; null when there is none.
  Target *FindTarget(const Object *object) const;
  // As FindTarget, null also when the record reports itself gone.
  Target *FindActiveTarget(const Object *object) const;
  // The target the unit is to attack; null once its object is gone.
  Target *GetTargetAssigned() const;
  // Assigns the target (null: none), releasing the previous one.
  void AssignTarget(Target *target) { _targetAssigned = target; }
  Target *GetTargetEnableFire() const;
  void SetTargetEnableFire(Target *target) { _targetEnableFire = target; }
  Target *GetEngageTarget() const;
  void SetEngageTarget(Target *target) { _engageTarget = target; }
  // Calls the functor with each record of the group's list; stops when it
  // answers true, and answers whether one did (defined with the list,
  // lib/AI/aiTargetList.hpp).
  template <class Functor> bool ForEachGroupTarget(Functor &&functor) const;

  // ---- watch ----
  int GetWatchMode() const { return _watchMode; }
  void SetWatchDirection(const Vector3P &direction);
  // Mode "POS-GLANCE" for a glance, else "POS" with the glance position
  // cleared.
  void SetWatchPosition(const Vector3P &position, bool glance = false);
  // Mode "TGT-GLANCE" for a glance (the watch target kept), else "TGT" with
  // the glance target cleared.
  void SetWatchTarget(Target *target, bool glance = false);
  // Mode "AROUND" from the current direction; the watch target cleared.
  void SetWatchAround();
  void SetNoWatch();
  // The direction watched; zero when none.
  Vector3P GetWatchDirection() const { return _watchMode == WMNo ? Vector3P(0, 0, 0) : _watchDir; }
  Vector3P GetWatchPos() const { return _watchPos; }
  Vector3P GetGlancePos() const { return _glancePos; }
  Target *GetWatchTarget() const { return _watchTgt.GetLink(); }
  Target *GetGlanceTarget() const { return _glanceTgt.GetLink(); }

  // ---- movement records (planning is the planner's) ----
  void SetWantedPosition(const Vector3P &position, float precision, int mode, bool forceReplan = false);
  void SetPlanningMode(int mode, bool forceReplan = false) {
    _planningMode = mode;
    _forceReplan = _forceReplan || forceReplan;
  }
  int GetPlanningMode() const { return _planningMode; }
  Vector3P GetWantedPosition() const { return _wantedPosition; }
  float GetWantedPrecision() const { return _wantedPrecision; }
  Vector3P GetPlannedPosition() const { return _plannedPosition; }
  // The wanted position and whether a replan was forced; reading clears
  // the forced flag.
  Vector3P GetExpectedDestination(bool &forced);
  // The planned position becomes the wanted one.
  void ResetMovePlan() { _plannedPosition = _wantedPosition; }
  // The unit's reaction to danger of the kind at the position; cause may be
  // null. Recorded as the brain's last danger event.
  virtual void ReactToDanger(int kind, const Vector3P &position, Object *cause, bool tellGroup);
  struct DangerEvent {
    int kind = -1;
    Vector3P position{0, 0, 0};
    SoftLink<Object> cause;
  };
  const DangerEvent &GetLastDanger() const { return _danger; }

  // ---- seats ----
  // Each assignment releases the previous one; false when the seat cannot
  // be taken (no vehicle, no such cargo seat, every cargo seat held).
  bool AssignAsDriver(Transport *vehicle) { return Assign(vehicle, SeatDriver, 0); }
  bool AssignAsGunner(Transport *vehicle) { return Assign(vehicle, SeatGunner, 0); }
  bool AssignAsCommander(Transport *vehicle) { return Assign(vehicle, SeatCommander, 0); }
  bool AssignToTurret(Transport *vehicle, int turret) { return Assign(vehicle, SeatTurret, turret); }
  // The cargo seat of the index; -1 takes the first seat no other brain
  // holds.
  bool AssignAsCargo(Transport *vehicle, int index = -1);
  // Takes the boarding position (a UIActionType) in the vehicle once the
  // boarding move is done; the seat taking belongs to the unit's AI, and a
  // plain brain takes none.
  virtual void ProcessGetIn(Transport *vehicle, int position, Turret *turret, int cargoIndex) {}
  void UnassignVehicle();

  // ---- leaving the vehicle ----
  // What the unit was asked to do to leave its vehicle, kept until the seat
  // get-outs run: LeaveVehicle's flags, ProcessGetOut's (eject, parachute,
  // events) and DoGetOut's (dead body, animation), each with its offset.
  struct GetOutRecord {
    enum Kind { Leave, Process, DoGetOut };
    Kind kind = Leave;
    SoftLink<Object> vehicle;
    bool eject = false, parachute = false, events = false, deadBody = false, animation = false;
    Vector3P offset{0, 0, 0};
  };
  // A living unit leaves its vehicle: refused (false) when the vehicle is
  // locked and the group's leader is the local player but the unit is not;
  // otherwise the get-out is processed at once (ProcessGetOut with
  // events). A unit that does not live only leaves the vehicle's get-out
  // list.
  virtual bool LeaveVehicle(bool eject, bool parachute, const Vector3P &offset);
  // Puts the unit's person out of its seat in the vehicle (recorded): at
  // the seat's get-out point, facing away from the vehicle, moved by the
  // offset (aside, up, forward) of that frame, through the vehicle's driver,
  // turret or cargo get-out; then takes the unit off the vehicle's get-out
  // list. A parachute is not made here (no get-out of the crewed vehicle
  // asks for one).
  virtual void ProcessGetOut(Object *vehicle, bool eject, bool parachute, const Vector3P &offset, bool events);
  // The unit gets out of its seat in the vehicle the same way, with the
  // get-out events and without ejecting (recorded).
  virtual void DoGetOut(Object *vehicle, bool deadBody, bool animation, const Vector3P &offset);
  const AutoArray<GetOutRecord> &GetOutRecords() const { return _getOutRecords; }
  SeatRole GetAssignedRole() const { return _seatRole; }
  int GetAssignedIndex() const { return _seatIndex; }
  bool IsGetInAllowed() const { return _getInAllowed; }
  void SetGetInAllowed(bool allowed) { _getInAllowed = allowed; }
  bool IsGetInOrdered() const { return _getInOrdered; }
  // A remote unit is asked through the network manager.
  void SetGetInOrdered(bool ordered);
  // Set while the unit, as its group's leader, keeps the group's idle
  // subgroups from rejoining the main one.
  bool IsRegroupBlocked() const { return _regroupBlocked; }
  void SetRegroupBlocked(bool blocked) { _regroupBlocked = blocked; }

  // ---- path ----
  // The road under the unit's route: 0 off road, 1 or 2 on a road; 0 until
  // the planner reports one.
  int GetRoadLevel() const { return _roadLevel; }
  void SetRoadLevel(int level) { _roadLevel = level; }
  Path &GetPath() { return _path; }
  const Path &GetPath() const { return _path; }
  // The route's cost at the position; with advance the result becomes the
  // path's reached cost, so later queries never move back along the route.
  float GetPathCostAtPosition(const Vector3P &pos, bool advance) {
    const float cost = _path.CostAtPosition(pos, advance);
    if (advance) _path.SetReachedCost(cost);
    return cost;
  }
  // The unit's own path search from its vehicle to its planned position
  // over the operative map, one AI step of it (counted): a step without a
  // running search starts one, later steps poll it, and the last writes
  // the path. Whether a search is under way, and the path the last search
  // found, which becomes the unit's path when taken over.
  virtual void PathPlanningStep();
  int GetPathPlanningSteps() const { return _pathPlanningSteps; }
  // The unit's movement step of each AI step, for a unit that plans its
  // own way (LeaderPlanned or FormationPlanned) and is not stopping,
  // stopped or riding as cargo: a new wanted position (a forced replan), a
  // replan request or a unit waiting starts a search to the wanted
  // position (state PLANNING while it runs); a found path is taken and
  // followed (BUSY), none leaves the unit INITFAILED until it tries again
  // 5 s later; a unit following its path whose vehicle comes within the
  // arrival radius of the planned position (the wanted precision, at least
  // the vehicle's precision) has arrived (OK).
  void MovementStep();
  virtual bool IsPlannerBusy() const { return _plannerBusy; }
  void SetPlannerBusy(bool busy) { _plannerBusy = busy; }
  Path &GetPlannedPath() { return _plannedPath; }
  void TakePlannedPath() { _path = _plannedPath; }
  // The unit's operative map, made on first use (collecting houses for a
  // unit on foot).
  OperMap &GetOperMap();
  bool HasOperMap() const { return _operMap != nullptr; }
  // How the operative search estimates the way (0, 1 or other; see
  // OperMap::SetEstimateCost).
  int GetSearchMode() const { return _searchMode; }
  void SetSearchMode(int mode) { _searchMode = mode; }

  // ---- cover (least forms until the unit's cover decisions come) ----
  // How far (as a cost) the unit wants to go for cover; 0 wants none.
  float GetCoverDistance() const { return _coverDistance; }
  void SetCoverDistance(float distance) { _coverDistance = distance; }
  // The two positions the unit judges cover against; zero until set.
  void GetCoverReference(Vector3P &a, Vector3P &b) const {
    a = _coverReferenceA;
    b = _coverReferenceB;
  }
  void SetCoverReference(const Vector3P &a, const Vector3P &b) {
    _coverReferenceA = a;
    _coverReferenceB = b;
  }
  // Whether the unit takes the cover offered; every cover by default.
  virtual bool IsCoverAcceptable(const CoverInfo &cover) const { return true; }
  // The brain's strategic planner (lib/Paths/pathPlanner.hpp), made with
  // PlannerCost and the brain.
  IAIPathPlanner &GetPlanner() const { return *_planner; }
  // The planner's cost function, context the brain: seconds to cross land
  // square (x, z) for the brain's vehicle, by its type's cost of the square's
  // geography (its road bit set from road) times the vehicle's own factor,
  // times the type's gradient penalty unless noGradient, times the land
  // grid, capped at 1e30, then times 1 + 1e-6 x the vehicle's value of the
  // square (its exposure cost). 1e30 without a brain or vehicle; the planning modes other than
  // 4 and 5 report "planning mode" and give 1e30 (a subgroup's own cost
  // function for mode 2 does not exist).
  static float PlannerCost(int x, int z, bool road, bool noGradient, float gradient, void *brain);

  // ---- needs (0 none, 1 some, 2 urgent) ----
  int GetFuelNeed() const;
  int GetArmorNeed() const;
  int GetHealthNeed() const;
  // A unit on foot short of ammunition sees to it himself; counted until
  // the unit's own rearming comes.
  virtual void LookAfterOwnAmmo() { ++_ownAmmoChecks; }
  int GetOwnAmmoChecks() const { return _ownAmmoChecks; }

  // ---- synchronisations ----
  // Adds the object when absent, removes it when present.
  void AddSynchronizedObject(Object *object);
  void RemoveSynchronizedObject(Object *object);
  const AutoArray<SoftLink<Object>> &SynchronizedObjects() const { return _synchronizedObjects; }
  // Saves or loads the list as "SynchronizedObjects".
  [[nodiscard]] LSError SerializeSynchronizedObjects(ParamArchive &ar);

  // ---- references in saved games ----
  // From archive version 15 the person's reference, before that "side",
  // "idGroup" and "id".
  [[nodiscard]] LSError SaveRef(ParamArchive &ar);
  // The brain a reference names; null when it names none.
  static AIBrain *LoadRef(ParamArchive &ar);
  // The archive version from which the person's reference is used.
  static constexpr int PersonRefVersion = 15;

  // ---- operative map and free places ----
  // A cost of the operative map from which a place is not passable.
  static constexpr float ImpassableOperativeCost = 1e20f;
  // The passable cost of the unit's operative map at the position; a place
  // below ImpassableOperativeCost is accepted. Every place costs 0 until the
  // operative map of fields around the unit is built.
  virtual float GetOperativeCost(const Vector3P &position) const { return 0.0f; }
  bool IsOperativePassable(const Vector3P &position) const {
    return GetOperativeCost(position) < ImpassableOperativeCost;
  }
  // The same test with the unit's vehicle's own AI lock lifted around it,
  // so that the vehicle's place does not block itself.
  bool IsPositionPassable(const Vector3P &position) const;
  // Moves the position to the nearest free place for the unit's vehicle;
  // false when there is none. Until the free-place search is built the
  // position itself counts as free.
  virtual bool FindNearestEmpty(Vector3P &position) const { return true; }

  // ---- aiming of the entity the unit commands ----
  // Whether the unit holds the side for a friend: its group centre's
  // friendship when it has one, else its own side.
  bool IsFriendly(int side) const;
  // The direction flag the aim direction reads, and the point the unit
  // wants its entity turned towards.
  bool GetDirectionFlag() const { return _directionFlag; }
  void SetDirectionFlag(bool flag) { _directionFlag = flag; }
  const Vector3P &GetTargetPosition() const { return _targetPosition; }
  void SetTargetPosition(const Vector3P &position) { _targetPosition = position; }

  // ---- danger events of the sensing ----
  // A danger event of the cause at the position, with the record that
  // caused it (may be null) and the delay (s) after which the unit reacts;
  // a negative delay lets the unit draw one. Recorded (the last one and a
  // count) until the unit's danger machinery takes them.
  struct DangerEventRecord {
    int cause = -1;
    Vector3P position{0, 0, 0};
    LLink<Target> record;
    float delay = 0.0f;
  };
  virtual void AddDangerEvent(int cause, const Vector3P &position, Target *record, float delay);
  const DangerEventRecord &GetLastDangerEvent() const { return _dangerEvent; }
  int GetDangerEventCount() const { return _dangerEvents; }

  // ---- what the driving pilots ask and tell ----
  // The brain leads its subgroup.
  bool IsSubgroupLeader() const;
  // The speed limit (m/s) of the brain's orders; negative for none.
  float GetSpeedLimit() const { return _speedLimit; }
  void SetSpeedLimit(float limit) { _speedLimit = limit; }
  // The speed (m/s) a script forces on the brain's driving; negative for
  // none.
  float GetForcedSpeed() const { return _forcedSpeed; }
  void SetForcedSpeed(float speed) { _forcedSpeed = speed; }
  // The pilot reached the end of the path (or keeps formation there): the
  // arrival flag is set and the notice counted, until the planner acts on
  // it. A new plan clears the flag.
  virtual void OnPathDone() {
    _pathDone = true;
    ++_pathDoneNotices;
  }
  bool IsPathDone() const { return _pathDone; }
  void SetPathDone(bool done) { _pathDone = done; }
  int GetPathDoneNotices() const { return _pathDoneNotices; }
  // The brain asks its vehicle to keep formation instead of driving on.
  bool IsFormationKeepingWanted() const { return _formationKeepingWanted; }
  void SetFormationKeepingWanted(bool wanted) { _formationKeepingWanted = wanted; }
  // A new path is wanted: a reason code and flags (0 for a plain replan).
  // Recorded until the planner answers the requests.
  struct ReplanRequest {
    int code = 0;
    int flags = 0;
  };
  virtual void RequestReplan(int code = 0, int flags = 0) { _replanRequests.Add(ReplanRequest{code, flags}); }
  // A path the vehicle got stuck on is planned again at once: the
  // subgroup leader's re-plan for a leader, else the unit's with the flags.
  // Recorded as a request; true when a new plan was asked for (the
  // planner's answer; every request is taken until the planner comes).
  virtual bool Replan(int flags) {
    RequestReplan(0, flags);
    return true;
  }
  const AutoArray<ReplanRequest> &GetReplanRequests() const { return _replanRequests; }
  void ClearReplanRequests() { _replanRequests.Clear(); }
  // The path is to be planned on beyond its end; nothing until the
  // planner answers it.
  virtual void RequestPathExtension() {}

  // ---- kills ----
  // A kill the unit made: the type's name and the side of the entity
  // killed. Recorded until the statistics count them.
  struct KillRecord {
    RString type;
    int side = 0;
  };
  virtual void CountKill(const RString &type, int side) { _kills.Add(KillRecord{type, side}); }
  const AutoArray<KillRecord> &GetKills() const { return _kills; }
  // The unit's own entity was killed: its state machines learn of it.
  // Nothing until the machines answer the notice.
  virtual void NoticeKilled(Object *killer) {}

private:
  bool Assign(Transport *vehicle, SeatRole role, int index);
  // Whether another brain holds the seat.
  bool IsSeatHeld(const Object *vehicle, SeatRole role, int index) const;

  int _state = 0;
  int _moveStateUpdates = 0;
  Ref<PathAction> _pendingPathAction;
  SoftLink<Object> _pendingPathActionBuilding;
  int _pathActionsStarted = 0;
  int _positionCorrections = 0;
  uint32_t _stateFlags = 0;
  bool _hasDestination = false;
  bool _precisePositioning = false;
  SoftLink<Object> _inVehicle;
  SoftLink<Object> _person;
  SoftLink<Object> _vehicleAssigned;
  SoftLink<Object> _remoteControlled;
  AIGroup *_group = nullptr;
  AISubgroup *_subgroup = nullptr;
  RString _debugName;
  int _unitNumber = 0;
  int _side = 4;
  bool _inCargo = false;
  int _roleIndex = -1;
  int _lifeState = LifeAlive;
  int _combatModeMajor = CMAware;
  bool _regroupBlocked = false;
  int _semaphore = SemaphoreYellow;
  int _disabledAI = 0;
  int32_t _captive = 0;
  Time _dangerUntil;
  Time _lastChangeTime;
  Vector3P _steerPoint{0, 0, 0};
  int _stoppingEnds = 0;
  float _morale = 0.0f;
  float _ability = 1.0f;
  RString _speakerName;
  float _speakerPitch = 1.0f;
  Speaker _speaker;
  int _combatModeChanges = 0;
  LLink<Target> _targetAssigned, _targetEnableFire, _engageTarget;
  int _watchMode = WMNo;
  Vector3P _watchDir{0, 0, 0}, _watchPos{0, 0, 0}, _glancePos{0, 0, 0};
  LLink<Target> _watchTgt, _glanceTgt;
  Vector3P _wantedPosition{0, 0, 0}, _plannedPosition{0, 0, 0};
  float _wantedPrecision = 0.0f;
  int _planningMode = DoNotPlan;
  bool _forceReplan = false;
  DangerEvent _danger;
  SeatRole _seatRole = SeatNone;
  int _seatIndex = -1;
  AutoArray<GetOutRecord> _getOutRecords;
  // The seat's get-out of the person, when it still holds a seat there.
  void PutOutOfSeat(Transport &vehicle, bool eject, const Vector3P &offset, bool events);
  bool _getInAllowed = true, _getInOrdered = false;
  AutoArray<SoftLink<Object>> _synchronizedObjects;
  int _roadLevel = 0;
  Path _path;
  Path _plannedPath;
  std::unique_ptr<OperMap> _operMap;
  // A search of the operative map is under way for the unit's path.
  bool _operSearchRunning = false;
  int _searchMode = 0;
  float _coverDistance = 0.0f;
  Vector3P _coverReferenceA{0, 0, 0}, _coverReferenceB{0, 0, 0};
  std::unique_ptr<IAIPathPlanner> _planner;
  int _pathPlanningSteps = 0;
  bool _plannerBusy = false;
  float _nearestEnemyDist2 = 1e10f;
  bool _directionFlag = false;
  Vector3P _targetPosition{0, 0, 0};
  DangerEventRecord _dangerEvent;
  int _dangerEvents = 0;

  float _speedLimit = -1.0f;
  float _forcedSpeed = -1.0f;
  bool _pathDone = false;
  int _pathDoneNotices = 0;
  bool _formationKeepingWanted = false;
  AutoArray<ReplanRequest> _replanRequests;
  AutoArray<KillRecord> _kills;
  int _ownAmmoChecks = 0;
};

// The AI's name of the mission template's waypoint record.
using AIWaypoint = WaypointInfo;

// The map icons of a group: icon entries from "cfgGroupIcons", the colours
// of its marker and waypoints, a text and a scale.
class GroupMarkers : public SerializeClass {
public:
  // One icon: its texture, id, offsets, size and shadow, and its class
  // name in "cfgGroupIcons".
  struct Icon : public SerializeClass {
    Ref<Texture> texture;
    int32_t _ID = 0;
    float _offsetX = 0, _offsetY = 0;
    float size = 0;
    int32_t shadow = 0;
    RString _name;
    // "offsetX", "offsetY", "ID", "textureName"; loading reads texture,
    // shadow and size again from the class of the name.
    [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
    // Texture, shadow and size from "cfgGroupIcons" >> name (none, 0 and
    // 0 without the class; the missing class is reported). The "icon"
    // text is a data name: normalised as a texture name and loaded through
    // the texture bank; a name that would leave the working folder (an
    // absolute host path, a drive, "..") loads nothing.
    void ReadFromConfig();
  };

  bool _showIcon = true;
  int32_t _IDcounter = 0;
  float _scale = 1;
  bool _waypoints = false;
  AutoArray<Icon> _groupMakers;
  Color _markerColor{255, 255, 255, 255};
  Color _waypointColor{255, 255, 255, 255};
  RString _text;

  // Appends an icon under a new id; answers the id.
  int AddIcon(Texture *texture, const RString &name, int shadow, float size, float offsetX, float offsetY);
  // Every icon of the id takes the texture, name, shadow and size (and the
  // offsets).
  void SetIcon(Texture *texture, const RString &name, int shadow, float size, int id);
  void SetIconWithOffset(Texture *texture, const RString &name, int shadow, float size, float offsetX,
                         float offsetY, int id);
  // Drops the icons of the id; ids are never given again.
  void RemoveIcon(int id);
  // Colours packed as ARGB bytes (each over 255), text, scale and flags.
  void SetParams(uint32_t markerColor, uint32_t waypointColor, const RString &text, float scale, bool showIcon,
                 bool showWaypoints);
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// A group of AI units under one leader in the centre of one side: its unit
// slots (a slot may be empty) with what each unit last reported and the
// target assigned to it, its subgroups (one of them the main subgroup), its
// leader, centre and id, its own radio channel, its name and map icons, its
// waypoints and the stack of its missions, each run by its own machine, its
// script variables, and the state its think step keeps (behaviour floor,
// fire discipline, courage, flight, detection counters and timers). A
// network object, so script values hold it by a permanent link and network
// messages name it by its network id.
class AIGroup : public NetworkObject,
                public AI,
                public SerializeClass,
                private AbstractAIMachine<Mission, AIGroupContext> {
  using MissionMachine = AbstractAIMachine<Mission, AIGroupContext>;

public:
  // Limits of a group's time members (ms of the game clock).
  static constexpr int32_t TimeMax = 2147483647, TimeMin = -2147483647;
  // The highest unit id a group places: ids come from saves and scripts.
  static constexpr int MaxUnitId = 65535;

  // A unit's place in the group: the unit (whose number is the slot index
  // + 1; null for a free slot), the target assigned to it, and the last
  // state it reported of its health, ammunition, fuel and damage.
  struct UnitSlot {
    Ref<AIBrain> _unit;
    LLink<Target> _assignTarget;
    Time _assignValidUntil{0};
    int _assignTargetState = TargetEnemyCombatState;
    int _healthState = RSNormal;
    int _ammoState = RSNormal;
    int _fuelState = RSNormal;
    int _dammageState = RSNormal;
    bool _reportedDown = false;
    // The unit is marked as wounded (waiting for or under treatment).
    bool _wounded = false;
    Time _reportBeforeTime{TimeMax};
    // Everything back to its value after reset; the unit stays.
    void Reset();
  };
  // The target state "COMBAT" (the state of a fresh assignment).
  static constexpr int TargetEnemyCombatState = 4;

  // A group, with a new main subgroup when asked for. The random phase of
  // its thinking is drawn from the global generator.
  explicit AIGroup(bool createMainSubgroup = false);
  // An empty group for a save to fill in (no main subgroup).
  static AIGroup *CreateObject(ParamArchive &ar) { return new AIGroup(false); }
  ~AIGroup() override;
  AIGroup(const AIGroup &) = delete;
  AIGroup &operator=(const AIGroup &) = delete;
  // Adds a unit and points it here (the main subgroup is made when there
  // is none, and the unit joins it); in a group of a centre the unit
  // fights for the centre's side. A unit with an id takes its slot,
  // which must be free or its own ("Unit ID mismatch" otherwise); a
  // requested id takes that slot, moving a unit that held it to the first
  // free one with its reports; else the first free slot. A requested id
  // above MaxUnitId is taken as none (reported).
  void AddUnit(AIBrain *unit, int requestedId = 0);
  // Puts the unit in the slot (grown to hold it) with fresh reports; the
  // unit's own id is not touched.
  void SetSlotUnit(int slot, AIBrain *unit);
  // Puts a unit (null: empties the slot) in a slot with fresh reports; the
  // slots grow to hold it.
  void SetUnit(int slot, AIBrain *unit);
  // The unit leaves its slot (its reports stay) and its subgroup. A number
  // outside the slots, or a slot holding another unit, is reported; the
  // unit still leaves its subgroup.
  void RemoveUnit(AIBrain *unit);
  // The number of unit slots; GetUnit gives null for an empty one.
  int NUnits() const { return _units.Size(); }
  AIBrain *GetUnit(int i) const { return i >= 0 && i < _units.Size() ? _units[i]._unit.GetRef() : nullptr; }
  // The number of occupied slots.
  int CountUnits() const {
    int count = 0;
    for (int i = 0; i < _units.Size(); ++i) count += _units[i]._unit ? 1 : 0;
    return count;
  }
  // The slot of the unit (by its number); null when it has none here.
  UnitSlot *FindSlot(const AIBrain *unit);
  const UnitSlot *FindSlot(const AIBrain *unit) const { return const_cast<AIGroup *>(this)->FindSlot(unit); }
  // The report states of the unit's slot (RSNormal without one); setting
  // changes nothing for a unit without a slot.
  int GetHealthState(const AIBrain *unit) const { return SlotState(unit, &UnitSlot::_healthState); }
  int GetAmmoState(const AIBrain *unit) const { return SlotState(unit, &UnitSlot::_ammoState); }
  int GetFuelState(const AIBrain *unit) const { return SlotState(unit, &UnitSlot::_fuelState); }
  int GetDammageState(const AIBrain *unit) const { return SlotState(unit, &UnitSlot::_dammageState); }
  // The worst of the four.
  int GetWorstState(const AIBrain *unit) const;
  bool IsReportedDown(const AIBrain *unit) const {
    const UnitSlot *slot = FindSlot(unit);
    return slot && slot->_reportedDown;
  }
  void SetReportedDown(const AIBrain *unit, bool down) {
    if (UnitSlot *slot = FindSlot(unit)) slot->_reportedDown = down;
  }
  // The time the unit must answer by (TimeMax without a slot).
  Time GetReportBeforeTime(const AIBrain *unit) const {
    const UnitSlot *slot = FindSlot(unit);
    return slot ? slot->_reportBeforeTime : Time(TimeMax);
  }
  // Brings the time forward to the given one when it is earlier, unless the
  // unit is already reported down.
  void SetReportDeadline(const AIBrain *unit, Time time);
  // The unit's target assignment is dropped.
  void UnassignTarget(const AIBrain *unit) {
    if (UnitSlot *slot = FindSlot(unit)) slot->_assignTarget = nullptr;
  }
  // The unit's slot back to its values after reset; the unit stays.
  void ResetSlot(const AIBrain *unit) {
    if (UnitSlot *slot = FindSlot(unit)) slot->Reset();
  }
  // The wounded mark of the unit's slot; false (and nothing set) without
  // one.
  bool IsWounded(const AIBrain *unit) const {
    const UnitSlot *slot = FindSlot(unit);
    return slot && slot->_wounded;
  }
  void SetWounded(const AIBrain *unit, bool wounded) {
    if (UnitSlot *slot = FindSlot(unit)) slot->_wounded = wounded;
  }
  const UnitSlot *GetSlot(int index) const { return index >= 0 && index < _units.Size() ? &_units[index] : nullptr; }
  void SetHealthState(const AIBrain *unit, int state) { SetSlotState(unit, &UnitSlot::_healthState, state); }
  void SetAmmoState(const AIBrain *unit, int state) { SetSlotState(unit, &UnitSlot::_ammoState, state); }
  void SetFuelState(const AIBrain *unit, int state) { SetSlotState(unit, &UnitSlot::_fuelState, state); }
  void SetDammageState(const AIBrain *unit, int state) { SetSlotState(unit, &UnitSlot::_dammageState, state); }
  // The one place answers write slot states, for a unit of this group:
  // health, damage, fuel and ammunition critical set their state 2, fuel
  // and ammunition low their state 1; other answers change nothing.
  void ReceiveAnswerState(const AIBrain *unit, int answer);

  // ---- subgroups ----
  // Keeps the subgroup (in a free entry when there is one) and points it
  // here.
  void AddSubgroup(AISubgroup *subgroup);
  // Drops an empty subgroup other than the main one (others are reported
  // and stay).
  void RemoveSubgroup(AISubgroup *subgroup);
  int NSubgroups() const { return _subgroups.Size(); }
  // The subgroup of the entry; null outside them and for a free one.
  AISubgroup *GetSubgroup(int index) const {
    return index >= 0 && index < _subgroups.Size() ? _subgroups[index].GetRef() : nullptr;
  }
  // The entry of the subgroup; -1 when the group does not hold it.
  int FindSubgroup(const AISubgroup *subgroup) const;
  AISubgroup *GetMainSubgroup() const { return _mainSubgroup.GetLink(); }
  // The main subgroup is one of the group's: it is added when it is not.
  void SetMainSubgroup(AISubgroup *subgroup);
  // The number the next command gets; each call counts one up, wrapping
  // around past the largest value (ids are only compared for equality).
  int NextCommandId() {
    const int id = _nextCmdId;
    _nextCmdId = int(uint32_t(_nextCmdId) + 1u);
    return id;
  }
  void SetNextCommandId(int id) { _nextCmdId = id; }

  // ---- commands and standing orders ----
  using UnitList = AutoArray<LLink<AIUnit>>;
  // The channel the group speaks its orders on: the one the world steps
  // when set, else the group's own.
  RadioChannel *GetOrderChannel() { return _radio ? _radio.GetRef() : &_radioChannel; }
  // The side centre's command channel; null without centre or channel.
  RadioChannel *GetCenterCommandChannel() const;
  // Numbers the command and gives it to the units: issued at once when the
  // leader is listed (he alone takes a GET IN or GET OUT), else spoken.
  void SendCommand(Command &command, const UnitList &units, bool viaCenter = false);
  // Numbers the command and gives it to the main subgroup.
  void SendCommandToMainSubgroup(Command &command, bool viaCenter = false);
  // Regroups the units into subgroups that receive the command.
  void IssueCommand(Command &command, const UnitList &units);
  // A command the first unit takes on its own, to return to its subgroup.
  void IssueUnitCommand(Command &command, const UnitList &units);
  // As IssueUnitCommand, and the unit tells the leader.
  void NotifyCommand(Command &command, const UnitList &units);
  void SendUnitCommand(Command &command, AIUnit *unit, bool join, bool viaCenter);
  void WaitSubgroup(AISubgroup *subgroup, Time time, int discretion);
  void FireSubgroup(AISubgroup *subgroup, EntityAI *target, int intParam, int discretion);
  void GetInSubgroup(AISubgroup *subgroup, EntityAI *vehicle, int discretion);
  void MoveUnit(AIUnit *unit, const Vector3P &position, int discretion, float precision);
  void GetOutUnits(const UnitList &units);
  // Standing orders: applied at once to the leader (to everyone without a
  // leader), merged into queued messages of the same kind, else spoken.
  void SendBehaviour(int behaviour, const UnitList &units);
  void SendLooseFormation(bool loose, const UnitList &units);
  void SendOpenFire(int openFire, const UnitList &units);
  // The discipline 0..4 as loose formation, then open fire.
  void SendSemaphore(int semaphore, const UnitList &units);
  void SendTarget(Target *target, bool engage, bool fire, const UnitList &units, bool direct);
  void SendReportStatus(const UnitList &units);
  // The order takes effect at once on the leader (on every recipient
  // without a leader, or with force) through a one-unit copy; the rest
  // goes on the order channel when a leader and a recipient remain.
  void SendState(RadioMessageState *message, bool force);
  void SendFormation(int formation, AISubgroup *subgroup);
  void SendFireStatus(AIBrain *unit, bool ready);
  void SendUnderFire(AIBrain *unit);
  void SendCoverMe(AIBrain *unit);
  void SendCovering(AIBrain *unit);
  void SendContact(AIBrain *unit);
  void SendClear(AIBrain *unit);
  bool HasCommandOfType(int message) const;
  bool UnitHasCommandOfType(const AIUnit *unit, int message) const;
  // Whether the unit has a command of any of the types: one scan of the
  // radio channels for all of them.
  bool UnitHasCommandOfAnyType(const AIUnit *unit, std::span<const int> messages) const;
  void CancelAutoGetIn(const AIUnit *unit);
  int PeekNextCommandId() const { return _nextCmdId; }
  AIBrain *Leader() const { return _leader.GetLink(); }
  // A new leader: the courage is recomputed, the unit's subgroup chooses
  // its leader again, and a player leader starts without the commands of
  // his subgroup and of the main subgroup.
  void SetLeader(AIBrain *leader);
  // The best leader among the units other than the excluded one: higher
  // rank, then higher rating, then the earlier slot; conscious before
  // unconscious, and a person above the rating limit before one below it.
  AIBrain *LeaderCandidate(const AIBrain *excluded) const;
  // The unit's rating (experience) is below the world's lower limit: a
  // poor leader.
  static bool IsRatingBelowLimit(const AIBrain *unit);
  // The courage: the forced one when set (0 or more), else the leader's
  // courage skill within 0..1; without a leader it stays.
  void UpdateCourage();

  // ---- membership queries ----
  // The leader is a player (local or remote) / the local player.
  bool IsPlayerLed() const;
  // Some unit is a player, local or remote.
  bool HasPlayer() const;
  // Some unit's person is another machine's.
  bool HasRemoteUnit() const;
  // The world's camera is on the entity of one of the units.
  bool HasCameraVehicle() const;
  // Orders the slots once at mission start: higher rank first, then by
  // seat (commander, on foot, gunner), the leader, the old id; empty slots
  // last. Each unit's id follows its new slot.
  void SortUnits();
  // The consistency of leader, main subgroup, unit ids and subgroups; each
  // fault is reported under the group's header, and a unit of a wrong id
  // loses its slot.
  bool AssertValid();
  // "Group %s (0x%x) - network ID %d:%d" as a report line.
  void PrintDebugHeader() const;
  // A local group leaves its centre (LeaveCenterAlways: any group).
  void LeaveCenter();
  void LeaveCenterAlways();
  // The group core: the nearest 70 % of the units that command their
  // vehicle or walk, weighted by the world's vehicle kinds; with the flag,
  // only when not computed yet.
  void UpdateCore(bool onlyIfNotYet);
  // The index of the world's vehicle kind of the largest value among the
  // units (the first on ties); -1 for none.
  void UpdateDominantType();
  // Towards the current waypoint from the one before for an AI-led group
  // between waypoints; else the main subgroup's direction.
  Vector3P GetMainDirection() const;
  // A unit of the group left its vehicle; counted until the group's radio
  // reports it.
  void NoticeUnitLeftVehicle(AIBrain *unit) { _leftVehicleNotices += unit ? 1 : 0; }
  int GetLeftVehicleNotices() const { return _leftVehicleNotices; }
  // A unit of the group leaves its cover; counted until the group's
  // formation reacts to it.
  void NoticeUnitLeavesCover(AIBrain *unit) { _leaveCoverNotices += unit ? 1 : 0; }
  int GetLeaveCoverNotices() const { return _leaveCoverNotices; }
  // Set while the group keeps its units out of the combat behaviour of
  // their state machines (the "behaviourCombat" condition reads it).
  bool IsCombatBehaviourHeld() const { return _combatBehaviourHeld; }
  void SetCombatBehaviourHeld(bool held) { _combatBehaviourHeld = held; }
  // Whether an order of the group's leader sets its vehicles' pace now, so
  // that a leading vehicle need not keep to its formation speed; none does
  // until the group's orders keep one.
  bool IsLeadingOrderInForce() const { return _leadingOrderInForce; }
  void SetLeadingOrderInForce(bool inForce) { _leadingOrderInForce = inForce; }
  // The side centre the group belongs to; null for none.
  AICenter *GetCenter() const { return _center.GetLink(); }
  // The group's radio channel (kind 3); null until the group has one.
  RadioChannel *GetRadio() const { return _radio.GetRef(); }
  void SetRadio(RadioChannel *channel) { _radio = channel; }
  // The group sets up its radio for the mission's start; counted until the
  // group's channels are made there.
  virtual void SetupRadio() { ++_radioSetUps; }
  int GetRadioSetUps() const { return _radioSetUps; }
  // The group only points to its centre (the world owns centres, and a
  // centre holds its groups).
  void SetCenter(AICenter *center) { _center = center; }
  // The id of the group in its centre (1 and up; 0 for none).
  int ID() const { return _id; }
  void SetID(int id) { _id = id; }
  // "<centre's debug name> <name>", or "<No center> <name>" without a
  // centre.
  RString GetDebugName() const override;
  // The group's name as shown.
  const RString &GetName() const { return _name; }
  void SetDebugName(const RString &name) { _name = name; }
  // The leader's vehicle (or its person on foot); the zero vector without
  // a leader.
  Vector3P GetPosition() const override;
  // Leaves the centre once no unit is left.
  void RemoveFromParent();

  // ---- names ----
  // The process's naming tables from the class holding "groupNameFormat":
  // the format and, per placeholder, the class under "CfgWorlds" with its
  // number of entries. A null class empties them.
  static void InitNameTables(const ParamEntryPtr &cls);
  // The largest id that gets an automatic name (0 without tables).
  static int GetNameCount();
  // The format with each placeholder replaced by the word of its part
  // (CfgWorlds >> Ident >> part >> "name"); "%%" gives "%".
  static RString FormatName(const RString &format, const AutoArray<RString> &parts);
  // The name of the combination of the index (0-based; the last part
  // varies fastest); empty for an index outside the names.
  static RString NameFromIndex(int index);
  // The automatic name of the id (nothing for an id outside the names).
  void InitName();
  // A name from the format and parts; the group of the centre holding it
  // already takes this group's old one.
  void SetName(const RString &format, const RString *parts, int count);
  void UpdateName();
  const RString &GetNameFormat() const { return _nameFormat; }
  const AutoArray<RString> &GetNameParts() const { return _nameParts; }
  GroupMarkers &GetGroupMarkers() { return _groupMakers; }
  const GroupMarkers &GetGroupMarkers() const { return _groupMakers; }

  // ---- group state ----
  int GetSemaphore() const { return _semaphore; }
  void SetSemaphore(int semaphore) { _semaphore = semaphore; }
  // A random number in [0, 1) that stands for 60 s.
  float GetThreshold();
  // The script variables of the group.
  GameVarSpace &GetVars() { return *_vars; }
  // The full state, for the group's own code and its tests.
  struct State {
    int _expensiveThinkFrac = 0;
    Time _expensiveThinkTime, _checkCenterDBase, _lastAssignTime, _checkTime{0};
    int _locksWP = 0, _enemiesDetected = 0, _unknownsDetected = 0;
    Time _lastEnemyDetected;
    float _nearestEnemyDist2 = 100.0f;
    Time _disclosed{TimeMin};
    bool _coreValid = false;
    float _coreRadius = 0, _compactness = 1.0f;
    Vector3P _coreCenter{0, 0, 0};
    int _dominantTypeIndex = -1;
    Vector3P _guardPosition{0, 0, 0};
    Vector3P _supportPosition{0, 0, 0};
    float _maxStrength = 0, _forceCourage = -1.0f, _courage = 1.0f;
    bool _flee = false;
    float _threshold = 0;
    Time _thresholdValid;
    int _roleIndex = -1;
  };
  State &GetState() { return _state; }
  const State &GetState() const { return _state; }
  AIBrain *GetHCCommander() const { return _hcCommander.GetLink(); }
  void SetHCCommander(AIBrain *unit) { _hcCommander = unit; }
  AIBrain *GetUnconsciousLeader() const { return _unconsciousLeader.GetLink(); }
  void SetUnconsciousLeader(AIBrain *unit) { _unconsciousLeader = unit; }
  AIGroup *GetSupportedGroup() const { return _supportedGroup.GetLink(); }
  void SetSupportedGroup(AIGroup *group) { _supportedGroup = group; }
  Object *GetOverlookTarget() const { return _overlookTarget.GetLink(); }
  void SetOverlookTarget(Object *target) { _overlookTarget = SoftLink<Object>(target); }
  // The group's vehicles, dearest first.
  AutoArray<SoftLink<Object>> &Vehicles() { return _vehicles; }
  WorldLineScript *GetWaypointScript() const { return _waypointScript.GetRef(); }
  void SetWaypointScript(WorldLineScript *script);

  // ---- save ----
  // The group's whole state; a failing key ends the transfer with its
  // code. Units of ids below 1 or above MaxUnitId, and a second unit of
  // one id, get no slot on load (reported).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The group's reaction to danger of the kind; sender and cause may be
  // null.
  virtual void ReactToDanger(int kind, AIBrain *sender, Object *cause) {}

  // ---- thinking ----
  // How urgently the group should think, 0..1: the seconds since it last
  // thought times a factor of the most detailed simulation level among the
  // vehicles of its units (2 for level 0, 1, 0.5, and 0.25 for levels 3
  // and 4 or without such a vehicle), at most 1.
  float GetThinkPriority() const;
  // The group's step within the time limit (s): leadership upkeep, flight,
  // the mission, stray subgroups, the units' target choice, the behaviour
  // floor, the subgroups' steps and, about once a second when the limit
  // allows, the expensive part. True when some subgroup's step reported a
  // change. The limit and a count of steps are kept for the world's tests.
  virtual bool Think(float timeLimit);
  // The next expensive step one second on; a time more than 2 s behind now
  // restarts from the current second at the group's phase.
  void NextExpensiveThink();
  // The reactions to the first enemy after none, and to fire at the unit
  // (null: the leader) of the danger kind.
  void OnEnemyDetected(Target *target);
  void OnUnderFire(int dangerKind, AIBrain *unit);
  // The report-status cycle: dead units are asked for their status, and
  // units past their report-before time are reported lost.
  void CheckReports();
  // Whether some unit's entity (its person in cargo, its vehicle when it
  // commands it) has a weapon that can hurt the target.
  bool CanEngage(Target *target) const;
  // The target list's update: the units' sensing, the check against the
  // units, the report decisions, the counts of known enemies and unknowns,
  // the centre's better knowledge (every 20 s), the weighing and the sort.
  // True when a known enemy or unknown target is listed. The group's own
  // step passes (false, true); the centre passes fromGroup false.
  virtual bool UpdateTargetList(bool reset = false, bool fromGroup = true);
  // Shares the enemy targets out to the free units, best fire result
  // first, and lets idle soldiers hide while an enemy is known.
  virtual void AssignTargets();
  // Shares the seats of the group's vehicles among the units that lack a
  // usable one (aiGroupVehicles.cpp).
  virtual void AllocateVehicles();
  // Orders the units in and out by their seat assignments.
  virtual void CheckGetInOut();
  // The supply checks (aiGroupSupply.cpp): each sends the units in need to
  // a source near the leader or asks the centre for support, and answers
  // whether no unit reports a need.
  virtual bool CheckFuel();
  virtual bool CheckRepair();
  virtual bool CheckHealth();
  virtual bool CheckAmmo();
  // Aircraft far from their support point are sent back to it.
  virtual void CheckAircraftSupport();
  // The group's supply is done: it says so on the centre's command
  // channel.
  virtual void SendSupportDone();
  // A unit that is not living is reported lost by a living unit of the
  // group (LossReporter without a vehicle); without one a dead unit's
  // subgroup learns at once that it is gone.
  void ReportUnitLost(AIBrain *unit);
  // The group asks the centre for support of the kind (7 heal, 91 heal
  // soldier, 8 repair, 9 refuel, 10 rearm) on the centre's command channel.
  virtual void SendSupportAsk(int kind);
  Time GetLastThinkTime() const { return _lastThinkTime; }
  void SetLastThinkTime(Time time) { _lastThinkTime = time; }
  float GetLastThinkLimit() const { return _lastThinkLimit; }
  int GetThinkCount() const { return _thinkCount; }
  // The group's behaviour; its units behave at least this carefully.
  int GetCombatModeMinor() const { return _combatModeMinor; }
  void SetCombatModeMinor(int mode) { _combatModeMinor = mode; }
  // The behaviour of every unit of the group; a unit whose effective
  // behaviour changes is told. In its least form until the group's
  // planning weighs the change.
  void SetCombatModeMajor(int mode);
  // The formation of one of the group's subgroups (nothing for none).
  void SetFormation(AISubgroup *subgroup, int formation);
  // What the group knows of targets: its target list (lib/AI/aiTargetList.hpp).
  TargetListInGroup &GetTargetList() { return *_targetList; }
  const TargetListInGroup &GetTargetList() const { return *_targetList; }
  // The list's saved state under "targetList"; the second loading pass
  // ends with the regrouping of the list's aggregated targets.
  [[nodiscard]] LSError SerializeTargetList(ParamArchive &ar);
  // The group's cost of a record in its aggregated targets. In its least
  // form the record's subjective cost, until the group's planning weighs
  // its targets.
  virtual float GetAggregatedTargetCost(const TargetNormal *record) const;
  // Refreshes what the group measures the regrouping by (its most
  // important marked target and its centre) before each regrouping;
  // nothing until the group's planning keeps that data.
  virtual void RefreshReferenceData() {}
  // The report of targets from a unit (the list's aggregated report calls
  // it): nothing with at most one unit, no targets or no reporter. A
  // reporter that is not dead reports them on the group's order channel;
  // every target known to the group goes to the centre; and unless the
  // world turns sharing off, the network manager tells each remote player
  // of the group of each target.
  virtual void ReportAggregatedTargets(AIBrain *from, const std::vector<Ref<TargetNormal>> &records);
  // The group learns of the object: its leader knows it at once, exactly
  // and for good ("reveal"). Nothing without a leader or an object.
  void RevealTarget(Object *target);
  // The centre merges the target into its database when the group has a
  // leader who is not dead and knows it. The flag (1 for a vanished or
  // destroyed target) does not change the merge.
  void ReportTargetToCenter(int flag, TargetNormal *target);
  // The unit's radio report on the group's order channel that an object of
  // the type was destroyed. Nothing without a unit.
  void SendObjectDestroyed(AIBrain *unit, const EntityAIType *type);

  // ---- fire status radio ----
  // One fire-status message a unit of the group sent: the answer and the
  // sentence it is spoken as. Recorded until the radio speaks them.
  struct FireStatusMessage {
    LLink<AIBrain> unit;
    RString answer;
    RString sentence;
  };
  // The group sends a fire-status message from the unit.
  void SendFireStatus(AIBrain *unit, const char *answer, const char *sentence);
  const AutoArray<FireStatusMessage> &GetSentFireStatus() const { return _sentFireStatus; }
  // A unit's report that it has no target to fire at (a vehicle commander
  // whose gunner cannot engage). Recorded until the radio speaks it.
  void ReportNoTarget(AIBrain *unit) { _noTargetReports.Add(LLink<AIBrain>(unit)); }
  const AutoArray<LLink<AIBrain>> &GetNoTargetReports() const { return _noTargetReports; }
  // The channel the group's units speak on.
  RadioChannel &GetRadioChannel() { return _radioChannel; }

  // ---- reports of the sensing ----
  // The leader is a player, local or remote.
  bool IsPlayerGroup() const;
  // The reporter tells the group's radio that the unit was lost (a
  // RadioMessageUnitKilled), unless such a report about it waits or is
  // being said; for a unit already reported down only a dead one's
  // subgroup learns at once that it is gone.
  void ReportUnitKilled(AIBrain *reporter, AIBrain *dead);
  // Every unit that is not living is reported lost by the LossReporter of
  // the vehicle; without one, dead units' subgroups learn at once that
  // they are gone. A reporter of another machine reports nothing here.
  void ReportDeadUnits(const Object *vehicle);
  // Who reports losses: a living unit in the vehicle (none given: skipped),
  // else the first living unit of this machine that is not the player,
  // else the first living unit; null without a living unit.
  AIBrain *LossReporter(const Object *vehicle) const;
  // The group checks the unit's state no later than the time (ms): a
  // unit asked for already keeps the earlier time. Recorded until the
  // group's reports run.
  struct ScheduledReport {
    LLink<AIBrain> unit;
    int32_t timeMs = 0;
  };
  void ScheduleReport(AIBrain *unit, int32_t timeMs);
  const AutoArray<ScheduledReport> &GetScheduledReports() const { return _scheduledReports; }

  // ---- vehicles ----
  // The vehicle is no longer the group's: it leaves the list, its group
  // link is cleared and every seat assignment is released on both sides
  // (the units forget the vehicle, the vehicle its units); the removal is
  // recorded.
  void RemoveVehicle(Transport *vehicle);
  // The vehicle joins the group's vehicles, dearest first: before the first
  // listed one whose type costs no more. Links to deleted vehicles are
  // dropped first; a listed vehicle keeps its place. Its group link is set.
  // The vehicle's index; -1 (and nothing changed) for none.
  int AddVehicle(Object *vehicle);
  // The units on foot without an assigned vehicle; the group's vehicles
  // without an assigned driver; the cargo seats of the group's vehicles
  // without an assigned unit.
  int CountUnitsWithoutVehicle() const;
  int CountVehiclesWithoutDriver() const;
  int CountFreeCargo() const;

  // ---- supply (aiGroupSupply.cpp) ----
  // What a supply source carries ("transportFuel", "transportRepair",
  // "transportAmmo").
  enum SupplyResource { SupplyFuel, SupplyRepair, SupplyAmmo };
  // The source of the resource for a need level (0 none, 1 low, 2
  // critical; outside 0..2 read as the nearer end) among the centre's
  // records, near the leader: supply buildings before vehicles, within
  // 100 m, and at level 2 also within 500 m. Null for none.
  const AITargetInfo *FindSupply(int resource, int level) const;
  // A medic, medical building or vehicle for the patient (null: the
  // leader), searched as FindSupply does; null for none.
  const AITargetInfo *FindMedic(int level, const AIBrain *patient) const;
  // A fellow unit on foot that can give the patient first aid, one that
  // can walk first, else the leader; null for none within 500 m.
  AIBrain *FindFirstAider(int level, const AIBrain *patient) const;
  // The command menu's orders: the nearest source at need level 2 (the
  // medic search for the leader for heal) becomes the command's target and
  // destination, for 480 s. False, and nothing set, without one.
  bool FillHealCommand(Command &command) const;
  bool FillRepairCommand(Command &command) const;
  bool FillRefuelCommand(Command &command) const;
  bool FillRearmCommand(Command &command) const;

  // A local group leaves its centre: the link is cleared and the centre
  // drops the group. A remote group is left to its owner.
  void RemoveFromCenter();
  const AutoArray<SoftLink<Object>> &GetRemovedVehicles() const { return _removedVehicles; }

  AutoArray<AIWaypoint> &Waypoints() { return _waypoints; }
  // The waypoints become one waypoint at the world's origin.
  void ResetWaypoints();
  const AutoArray<AIWaypoint> &Waypoints() const { return _waypoints; }
  // The index of the waypoint the group heads for (variable 0 of the top
  // mission's machine); -1 while the group has no mission to carry it.
  int GetCurrentWaypoint() const;
  // The waypoint at the index changed or was inserted: the top mission's
  // machine takes up "Turn" again when it carries out that waypoint or
  // (with afterSucceed) when it has finished at "Succeed". True when it
  // restarted; false as well without a mission.
  bool RestartChangedWaypoint(int index, bool afterSucceed);
  // The waypoint at the index was removed from the list: the machine's
  // current index moves down by one when it lay above, and the machine
  // restarts when it carried out the removed one.
  void OnWaypointRemoved(int index);
  // Moves the top mission to the waypoint of the index and restarts it
  // there, after activating the old one (its statement and effects) when
  // asked. Nothing without a mission or for the current index; a negative
  // index is refused (reported).
  void SetCurrentWaypoint(int index, bool activateOld = false);
  // The group takes a copy of the other group's waypoints; its mission
  // restarts them from the first after the start.
  void CopyWaypoints(const AIGroup &from);
  // A new first waypoint "MOVE" at the position (a script-made group's
  // start).
  void InsertStartWaypoint(const Vector3P &position);
  // Where the waypoint is: a living vehicle of the mission's table it is
  // attached to (as the centre knows it), its static object, the current
  // mission's target (current waypoint only), else its own position. An
  // index outside the waypoints is reported and gives the zero vector.
  Vector3P GetWaypointPosition(int index) const;
  // The waypoints of a template group: a start waypoint at the leader, a
  // copy of each template waypoint (placed within its radius, or snapped
  // to the surface), the group entered into their synchronisations; the
  // first waypoint's settings apply at once, and the group gets the
  // waypoint mission.
  void InitFromTemplate(const AutoArray<AIWaypoint> &templateWaypoints, bool snap);
  // The waypoint nearest (horizontally) to the "CYCLE" waypoint of the
  // index among the waypoints 0 to index - 2 (the lower index on a tie);
  // -1 when there is none.
  int FindCycleTarget(int index) const;
  // The index of the waypoint nearest (horizontally) to the waypoint among
  // the indices 0 to n - 1 (the lower index on a tie); -1 for n <= 0.
  int FindNearestWaypoint(int n, const AIWaypoint &waypoint) const;
  // A counted lock that holds the group at its current waypoint: true adds
  // one, false takes one off. The count never goes below 0, so releasing
  // more often than locking cannot make later locks ineffective.
  void LockWaypoints(bool lock) {
    if (lock) ++_state._locksWP;
    else if (_state._locksWP > 0) --_state._locksWP;
  }
  // The subgroup is sent to the position by a "MOVE" of context "MISSION";
  // when its leader is farther than 200 m (on the ground) its units are
  // first ordered to get in. Nothing without a subgroup.
  void MoveSubgroup(AISubgroup *subgroup, const Vector3P &position, int discretion, float precision);
  // The orders given earlier have been carried out: not led by the local
  // player, no radio message of the group waiting or spoken, no command on
  // the main subgroup, and a leader (when there is one) alive.
  bool IsIdle() const;
  // ---- flight ----
  // Whether the group should flee: false without centre or leader or with
  // full courage, and while some known enemy is dangerous to the group;
  // true for a recently seen fleeing enemy it cannot engage.
  virtual bool ShouldFlee() const;
  // The group starts to flee (its mission's machine goes to "Flee") unless
  // its leader already stands at the flee position.
  void StartFlee();
  // The flight ends; the mission's machine takes up its waypoint again.
  void StopFlee();
  bool IsFleeing() const { return _state._flee; }
  // The strength the group measures its losses by: per unit the square
  // root of its type's cost, plus that of each vehicle of the group it
  // commands. GetStrength weighs each term by the entity's health.
  void UpdateMaxStrength();
  float GetStrength() const;
  // How fast the group's units assigned to the target damage it: the sum,
  // over the units that command their vehicle or walk and are assigned to
  // it, of their entity's threat at the target's estimated position, at
  // the target type's kind.
  virtual float GetTargetDanger(const Target *target) const;
  // The target's cost to the group: its type's "cost" plus the largest
  // value of a commanding unit the target can kill within the unit's
  // exposure time (at most ten times the unit type's "cost").
  float GetTargetCost(const Target *target) const;
  // An emptied group (its units joined another) leaves its centre once its
  // think step has returned.
  void MarkForRemoval() { _removeAfterThink = true; }
  bool IsMarkedForRemoval() const { return _removeAfterThink; }
  // The side centre elects a leader among the units (the best candidate).
  void ElectLeader() {
    if (AIBrain *candidate = LeaderCandidate(nullptr)) SetLeader(candidate);
  }
  // The radio messages of joining that the waypoint machine sends:
  // recorded until the radio speaks them.
  enum ArcadeRadioKind { ArcadeRadioJoin, ArcadeRadioJoinDone };
  struct ArcadeRadioRecord {
    int kind = 0;
    AutoArray<LLink<AIUnit>> units;
  };
  void RecordArcadeRadio(int kind, const AutoArray<LLink<AIUnit>> &units) {
    ArcadeRadioRecord record;
    record.kind = kind;
    record.units = units;
    _arcadeRadio.Add(record);
  }
  const AutoArray<ArcadeRadioRecord> &GetArcadeRadio() const { return _arcadeRadio; }
  // Whether the group's units may attack on their own (on at the start).
  bool IsAttackEnabled() const { return _attackEnabled; }
  void EnableAttack(bool enable) { _attackEnabled = enable; }

  // ---- missions ----
  // The top mission is the one being carried out; with none the group runs
  // its "Wait" machine. Each call into a machine gets a context of the
  // group, set to the entry that runs.
  // The context of the top mission and its machine (no mission and the
  // "Wait" machine with an empty stack).
  AIGroupContext MissionContext();
  // A copy of the mission goes on top with a new machine, entered and set
  // to its first state after the previous top was left; nothing for a
  // mission of no kind or one that gets no machine.
  void PushMission(const Mission &mission, AIGroupContext &context) { PushTask(mission, context); }
  // The top mission is left and removed, the new top (or the "Wait"
  // machine) entered, and with resume resumed.
  void PopMission(AIGroupContext &context, bool resume) { PopTask(context, resume); }
  // Every mission is left and removed; with a context the "Wait" machine is
  // entered and resumed, without one it is not entered.
  void ClearMissions(AIGroupContext *context) { ClearTasks(context); }
  // The mission becomes the group's only one: the stack is cleared without
  // entering the "Wait" machine and the mission pushed at once.
  void SetMission(const Mission &mission);
  // One step of the top mission's machine; a finished one is popped and
  // the next resumed: true. With no mission the "Wait" machine steps:
  // false.
  bool ThinkMission();
  // The top's machine runs its state's entry again, then ThinkMission.
  bool ResumeMission();
  // The number of missions, the mission of an entry (0 = bottom) and its
  // machine, the top mission, the "Wait" machine.
  using MissionMachine::StackSize;
  using MissionMachine::GetTask;
  using MissionMachine::GetTaskFSM;
  using MissionMachine::GetTopTask;
  using MissionMachine::GetNoTaskFSM;
  // The top mission's machine; null with no mission.
  FSM *GetCurrentMission() const { return GetTaskFSM(StackSize() - 1); }

  // A reference to the group in a saved game: its centre's side and its
  // id.
  [[nodiscard]] LSError SaveRef(ParamArchive &ar);
  // The group a reference names through the world's centres; null when it
  // names none.
  static AIGroup *LoadRef(ParamArchive &ar);

  // ---- network object ----
  ObjectId GetObjectId() const override { return ObjectId(); }
  bool IsUnloadable() const { return false; }
  NetworkId GetNetworkId() const override { return GetAINetworkId(); }
  void SetNetworkId(const NetworkId &id) override { SetAINetworkId(id); }
  bool IsLocal() const override { return IsAILocal(); }
  void SetLocal(bool local) override { SetAILocal(local); }
  // The creation (78) and update (79) messages; none for another class.
  int32_t GetNMType(int32_t messageClass) const override;
  // The group into or out of the message of the context
  // (lib/AI/aiGroupMessages.cpp): the creation's waypoints and role, the
  // update's leader, main subgroup, state and current waypoint. 0 or the
  // first failed item's code; a message of another data class is refused.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // How far the group has drifted from the update message of the context.
  float CalculateError(NetworkMessageContext &context) override;

private:
  // Parts of the think step: the leader replaced while unconscious or
  // disgraced (and back once awake), the units' own target choice, the
  // behaviour floor lowered after contact, the expensive part.
  void KeepLeadership();
  void ChooseUnitTargets();
  void LowerBehaviourFloor(bool leaderActive);
  void ThinkExpensive(bool leaderActive);
  // The rest of Serialize after the slots (steps 8 to 13).
  LSError SerializeState(ParamArchive &ar);
  // Loading: the slot table from the units of the subgroups.
  void RebuildSlots();
  LSError SerializeSlots(ParamArchive &ar);
  int _leftVehicleNotices = 0;
  int _leaveCoverNotices = 0;
  bool _combatBehaviourHeld = false;
  bool _leadingOrderInForce = false;
  int SlotState(const AIBrain *unit, int UnitSlot::*state) const {
    const UnitSlot *slot = FindSlot(unit);
    return slot ? slot->*state : RSNormal;
  }
  void SetSlotState(const AIBrain *unit, int UnitSlot::*state, int value) {
    if (UnitSlot *slot = FindSlot(unit)) slot->*state = value;
  }

  RefArray<AISubgroup> _subgroups;
  PermanentLink<AISubgroup> _mainSubgroup;
  LLink<AIBrain> _leader;
  LLink<AICenter> _center;
  Ref<RadioChannel> _radio;
  int _radioSetUps = 0;
  LLink<AIBrain> _hcCommander;
  LLink<AIBrain> _unconsciousLeader;
  AutoArray<UnitSlot> _units;
  GroupMarkers _groupMakers;
  int _semaphore = SemaphoreYellow;
  int _nextCmdId = 0;
  int _id = 0;
  RString _nameFormat;
  AutoArray<RString> _nameParts;
  AutoArray<SoftLink<Object>> _vehicles;
  SoftLink<Object> _overlookTarget;
  PermanentLink<AIGroup> _supportedGroup;
  Ref<WorldLineScript> _waypointScript;
  State _state;
  std::unique_ptr<GameVarSpace> _vars;
  AutoArray<AIWaypoint> _waypoints;
  AutoArray<ArcadeRadioRecord> _arcadeRadio;
  bool _removeAfterThink = false;
  bool _attackEnabled = true;
  RString _name;
  int _combatModeMinor = CMSafe;
  // The start of the last think step.
  Time _lastThinkTime;
  float _lastThinkLimit = 0;
  int _thinkCount = 0;
  std::unique_ptr<TargetListInGroup> _targetList;

  AutoArray<FireStatusMessage> _sentFireStatus;
  AutoArray<LLink<AIBrain>> _noTargetReports;
  AutoArray<ScheduledReport> _scheduledReports;
  AutoArray<SoftLink<Object>> _removedVehicles;

  RadioChannel _radioChannel;
};

class EntityAI;
class EntityAIType;
class AmmoType;
class WeaponType;

// A target record: what an AI side or group knows of one entity. Every AI
// query about a friend or an enemy goes through a record, never straight
// to the entity. The interface below is in a fixed order shared by every
// implementation (TargetNormal, TargetInGroup, TargetMinimal and the
// unit's ghost). Counted and weakly linkable.
class Target : public RemoveLLinks {
public:
  explicit Target(EntityAI *entity = nullptr);
  ~Target() override;
  Target(const Target &) = delete;
  Target &operator=(const Target &) = delete;

  // The entity (through the locked link); null once it is gone.
  EntityAI *GetEntity() const;
  Object *GetObject() const;
  // The entity's debug name; the record's address text without one.
  RString GetDebugName() const;
  // Whether the record stands for nothing any more.
  bool IsGone() const { return !GetEntity() || IsVanished(); }
  // Whether the entity link names neither an object nor an identity.
  bool HasEmptyEntityLink() const;

  virtual const EntityAIType *GetType() const = 0;
  virtual Vector3P GetSpeed(const AIBrain *observer) const = 0;
  virtual bool IsVanishedOrDestroyed() const = 0;
  virtual bool IsDestroyed() const = 0;
  virtual bool IsVanished() const = 0;
  virtual bool HasDisclosedUs() const = 0;
  virtual int GetSide() const = 0;
  virtual bool IsSideChecked() const = 0;
  virtual Time GetLastSeen() const = 0;
  virtual float DistanceTo(const Vector3P &point) const = 0;
  virtual Vector3P GetPosition() const = 0;
  virtual Vector3P GetDirection() const = 0;
  virtual float GetSubjectiveCost() const = 0;
  virtual void UpdateDamagePerMinute(AIGroup *group) = 0;
  virtual bool IsKindOf(const EntityType *type) const = 0;
  virtual void SetFromEntity(EntityAI *entity) = 0;
  virtual AIBrain *GetSensor() const = 0;
  virtual void SetKiller(EntityAI *killer) = 0;
  virtual void SetSuppressed(const AmmoType *ammo) {}
  virtual float GetSideAccuracy() const = 0;
  virtual float GetAccuracy() const = 0;
  virtual float GetFadingSpotability() const = 0;
  virtual float GetPositionError() const = 0;
  virtual void SetPositionAndAccuracy(const Vector3P &position, float accuracy) = 0;
  virtual bool IsKnownBy(const AIBrain *unit) const = 0;
  virtual bool IsKnownByAll() const = 0;
  virtual bool IsKnownBySome() const = 0;
  virtual void MarkKnown(const SideInfo *sideInfo) = 0;
  virtual void RevealToVehicle(const Object *vehicle) = 0;
  virtual bool IsPositionAccurateEnough(const AmmoType *ammo, const AIBrain *observer) const = 0;
  virtual bool IsKnownBySomeAlt() const = 0;
  virtual float GetSize() const = 0;
  virtual Vector3P GetEstimatedPosition(const AIBrain *observer) const = 0;
  // The form flag set means the entity's second aiming query, clear its
  // first; exact (when given) tells whether the entity itself answered.
  virtual Vector3P GetAimPosition(const AIBrain *observer, const WeaponType *weapon, bool secondForm,
                                  bool *exact) const = 0;
  virtual Vector3P GetLandPosition() const = 0;
  // The world position at which to aim at the target (no observer, no
  // weapon).
  Vector3P AimingPosition() const { return GetAimPosition(nullptr, nullptr, false, nullptr); }
  virtual Vector3P GetAimPositionShort(const AIBrain *observer, const WeaponType *weapon, bool secondForm,
                                       bool *exact) const {
    return GetAimPosition(observer, weapon, false, exact);
  }
  virtual int GetState(const AIBrain *observer) const = 0;
  virtual bool IsMinimal() const = 0;
  // The saved state; the base saves the entity only.
  [[nodiscard]] virtual LSError Serialize(ParamArchive &ar);
  // The reference form another object stores for the record.
  [[nodiscard]] virtual LSError SerializeRef(ParamArchive &ar) = 0;
  virtual const SideInfo *GetSideInfo() const { return nullptr; }

  // The archive's reference hooks: SaveRef writes the reference form,
  // LoadRef resolves one (null for anything it cannot find).
  [[nodiscard]] LSError SaveRef(ParamArchive &ar) { return SerializeRef(ar); }
  static Target *LoadRef(ParamArchive &ar);
  // LoadRef with the archive's answer: a reference that cannot be read
  // (a member of the wrong kind) fails with its code, and the target is
  // null then; one that names nothing gives LSOK and null.
  [[nodiscard]] static LSError ReadRef(ParamArchive &ar, Target *&target);
  // A record for loading: a group record without a group for "group";
  // anything else reports "Unknown target type" and gives null.
  static Target *CreateObject(ParamArchive &ar);

protected:
  SoftLink<Object> idExact;
};

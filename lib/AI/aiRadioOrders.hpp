#pragma once
// The radio messages a group speaks to its units (commands and standing
// orders) and the replies and notices its units send back, in the least
// form the group's order logic needs: each holds its group, its
// recipients and its value, answers its type for the group's scans of the
// channels, and applies its effect when it is spoken. A message whose
// group is gone when it is spoken applies nothing.
#include "Es/Containers/array.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadio.hpp"

class AISubgroup;
class AIUnit;
class Location;

// The fire discipline the unit takes from an open-fire state (0 never, 1
// hold, 2 open fire); a current value outside 0..4 or a state outside 0..2
// is kept.
int ApplyOpenFireState(int semaphore, int openFire);
// The fire discipline the unit takes from the loose-formation flag; a
// current value outside 0..4 is kept.
int ApplyLooseFormation(int semaphore, bool loose);

// The units of the list as brains, in list order (dead links kept).
AutoArray<LLink<AIBrain>> UnitBrains(const AutoArray<LLink<AIUnit>> &units);
// Whether the list holds a living unit.
bool HasLiveUnit(const AutoArray<LLink<AIUnit>> &units);
// Whether what the command acts on is there: a target object or record for
// the attacks and FIRE, a target object for the supply orders, SUPPORT,
// GET IN and HEAL SOLDIER; other commands need none.
bool CommandHasObject(const Command &command);
// BuildAddressedUnits of the sentence parameters, for a list of units.
AutoArray<LLink<AIUnit>> BuildAddressedUnits(const AutoArray<LLink<AIUnit>> &units, bool vehicle);
// The unit's vehicle (its person when on foot) turns its weapons to the
// target: the primary gunner's holder of a vehicle, the person's own.
void TurnWeaponsToTarget(AIBrain *unit, Target *target);

// An order of a group to a list of its units; spoken by the group's leader.
class RadioMessageGroupOrder : public RadioMessage {
public:
  using UnitList = AutoArray<LLink<AIUnit>>;
  RadioMessageGroupOrder(AIGroup *group, const UnitList &to);
  // The group's leader; null without group or leader.
  AIBrain *GetSender() const override;
  AIGroup *GetGroup() const { return _from.GetLink(); }
  const UnitList &GetRecipients() const { return _to; }
  virtual bool IsRecipient(const AIUnit *unit) const;
  void AddRecipient(AIUnit *unit);
  // The first entry naming the unit leaves.
  virtual void RemoveRecipient(const AIUnit *unit);
  // The base, then "From" (the group) and "To" (the units) as references.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

protected:
  PermanentLink<AIGroup> _from;
  UnitList _to;
};

// The values a move sentence measures, read by the sentence variables;
// these are their values before a sentence is made. Distances are in
// metres in the horizontal plane unless said otherwise.
struct MoveSentenceInfo {
  float groupDistance = 1.0f;
  float locationDistance = 1.0f;
  float nearestUnitDistance = 1.0f;
  float groupCoreRadius = 0.0f;
  float groupCompactness = 1.0f;
  float moveToObject = 0.0f;
  float centreDistance = 1.0f;
  float recipientsRadius = 1.0f;
  float insideLocation = 0.0f;
  // The nearest map location within 1000 m of the destination, or none.
  const Location *location = nullptr;
  // The compass bearing from the location to the destination (radians).
  float locationBearing = 0.0f;
  // The mean position (3D) of the addressed units.
  Vector3P recipientsCentre{0, 0, 0};

  // Measures the move of the addressed units to the destination; with a
  // named target (one whose type has a short display name) only the unit
  // and group distances, the latter to the target.
  void Compute(AIBrain *first, AIGroup *group, const AutoArray<LLink<AIUnit>> &units, const Vector3P &destination,
               const Target *namedTarget);
  // The ten move parameters (%2 to %11 of the sentence) in the frame of
  // the first unit's group (its centre and main direction).
  void AddMoveParams(SentenceParams &params, const RadioMessage *message, AIBrain *first,
                     const Vector3P &destination) const;
};

// A message whose sentence speaks of a move: the move values and the
// sentence variables read from them. The group's commands and the vehicle's
// move order share them.
template <class Base>
class RadioMessageMoveValues : public Base {
public:
  using Base::Base;
  float GetGroupCompactness() const override { return _moveInfo.groupCompactness; }
  float GetDistanceToUnit() const override { return _moveInfo.nearestUnitDistance; }
  float GetDistanceToSender() const override { return 1.0f; }
  float GetDistanceToGroup() const override { return _moveInfo.groupDistance; }
  float GetDistanceToLocation() const override { return _moveInfo.locationDistance; }
  float GetGroupCoreRadius() const override { return _moveInfo.groupCoreRadius; }
  float GetUnitDistanceFactor() const override { return 0.0f; }
  float GetInsideLocation() const override { return _moveInfo.insideLocation; }
  float GetMoveToObject() const override { return _moveInfo.moveToObject != 0.0f ? 1.0f : 0.0f; }
  float GetDistanceToRecipients() const override { return _moveInfo.groupDistance; }
  float GetRecipientsRadius() const override { return _moveInfo.recipientsRadius; }
  MoveSentenceInfo &GetMoveInfo() const { return _moveInfo; }

protected:
  // The move sentence's values; the sentence fills them when it is made.
  mutable MoveSentenceInfo _moveInfo;
};

// A command of the group: to its listed units (issued to them when spoken)
// or to its main subgroup as a whole; with transmit false it is only said.
class RadioMessageCommand : public RadioMessageMoveValues<RadioMessageGroupOrder> {
public:
  static constexpr int Type = 0;
  // An empty command, for loading.
  RadioMessageCommand();
  RadioMessageCommand(AIGroup *group, const UnitList &to, const Command &command, bool toMainSubgroup,
                      bool transmit);
  int GetType() const override { return Type; }
  // "UICommand" for an order from the interface; else by the command's
  // type "UrgentCommand", "NormalCommand" or "Default".
  RString GetCategory() const override;
  const Command &GetCommand() const { return _command; }
  bool IsToMainSubgroup() const { return _toMainSubgroup; }
  bool IsTransmit() const { return _transmit; }
  bool IsRecipient(const AIUnit *unit) const override;
  void RemoveRecipient(const AIUnit *unit) override;
  // Stamps the interface when the camera's unit is addressed; then, with
  // transmit, a living leader and what the command acts on: the main
  // subgroup receives it, or the leader's own vehicle crew takes it as
  // vehicle orders and the group issues it to the other addressed units;
  // an addressed unit that is no player confirms it on the order channel.
  void OnTransmitted(int channelKind) override;
  // The sentence of the command and its parameters (the addressed units
  // first); "" when nothing is said: a missing or dead group leader or
  // first unit, a command that is not spoken (WAIT, JOIN and undefined
  // contexts) or lacks what it acts on, an unknown type.
  RString PrepareSentence(RadioSentence &params) const override;
  // The MOVE sentence: to a named target, or the sentence class that the
  // move values choose a variant of.
  RString PrepareMoveSentence(RadioSentence &params, AIBrain *first) const;
  // The order's keys, then "Command" (a class), "toMainSubgrp" (default
  // false) and "transmit" (default true).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  Command _command;
  bool _toMainSubgroup = false;
  bool _transmit = true;
};

// The group orders a subgroup into a formation.
class RadioMessageFormation : public RadioMessage {
public:
  static constexpr int Type = 1;
  RadioMessageFormation() = default;
  RadioMessageFormation(AIGroup *group, AISubgroup *subgroup, int formation);
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  AIBrain *GetSender() const override;
  AIGroup *GetGroup() const { return _from.GetLink(); }
  AISubgroup *GetSubgroup() const { return _to.GetLink(); }
  int GetFormation() const { return _formation; }
  void SetFormation(int formation) { _formation = formation; }
  // The formation's sentence ("SentFormColumn" .. "SentFormFile") naming
  // the leader; nothing without group or leader.
  RString PrepareSentence(RadioSentence &sentence) const override;
  // The subgroup takes the formation; a value outside the formations (a
  // loaded or scripted one) takes the line, as its sentence says.
  void OnTransmitted(int channelKind) override;
  // The formation itself, or AI::FormLine for a value outside them.
  static int FormationOrLine(int formation);
  // The base, then "From" (the group) and "To" (the subgroup) as
  // references and "formation" by name (default the line).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  PermanentLink<AIGroup> _from;
  PermanentLink<AISubgroup> _to;
  int _formation = AI::FormLine;
};

// The unit is under fire.
class RadioMessageUnderFire : public RadioMessageReply {
public:
  static constexpr int Type = 17;
  using RadioMessageReply::RadioMessageReply;
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("UrgentCommand"); }
  RString PrepareSentence(RadioSentence &sentence) const override { return PrepareReply(sentence, "SentUnderFire"); }
};

// The unit asks to be covered while it moves.
class RadioMessageCoverMe : public RadioMessageReply {
public:
  static constexpr int Type = 43;
  using RadioMessageReply::RadioMessageReply;
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("Report"); }
  RString PrepareSentence(RadioSentence &sentence) const override { return PrepareReply(sentence, "SentCoverMe"); }
};

// The unit covers the others.
class RadioMessageCovering : public RadioMessageReply {
public:
  static constexpr int Type = 42;
  using RadioMessageReply::RadioMessageReply;
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("Report"); }
  RString PrepareSentence(RadioSentence &sentence) const override { return PrepareReply(sentence, "SentCovering"); }
};

// The unit has contact with the enemy.
class RadioMessageContact : public RadioMessageReply {
public:
  static constexpr int Type = 16;
  using RadioMessageReply::RadioMessageReply;
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("UrgentCommand"); }
  RString PrepareSentence(RadioSentence &sentence) const override {
    return PrepareQuietReply(sentence, "SentContact");
  }
};

// The unit sees the area clear.
class RadioMessageClear : public RadioMessageReply {
public:
  static constexpr int Type = 18;
  using RadioMessageReply::RadioMessageReply;
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  RString PrepareSentence(RadioSentence &sentence) const override { return PrepareQuietReply(sentence, "SentClear"); }
};

// The unit asks for its order again: the leader repeats its subgroup's
// current command when this is heard.
class RadioMessageRepeatCommand : public RadioMessageReply {
public:
  static constexpr int Type = 19;
  using RadioMessageReply::RadioMessageReply;
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  RString PrepareSentence(RadioSentence &sentence) const override {
    return PrepareQuietReply(sentence, "SentRepeatCommand");
  }
  // The group sends a copy of the subgroup's current command to the
  // subgroup's units on its own channel; nothing without sender, group,
  // leader, subgroup or command.
  void OnTransmitted(int channelKind) override;
};

// The unit has lost its leader: a living leader that is no player answers
// with its position; one that cannot answer is soon missed.
class RadioMessageWhereAreYou : public RadioMessageReply {
public:
  static constexpr int Type = 20;
  using RadioMessageReply::RadioMessageReply;
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  RString PrepareSentence(RadioSentence &sentence) const override {
    return PrepareQuietReply(sentence, "SentWhereAreYou");
  }
  void OnTransmitted(int channelKind) override;
};

// The unit has destroyed a target, of a known type or not.
class RadioMessageObjectDestroyed : public RadioMessageReply {
public:
  static constexpr int Type = 15;
  RadioMessageObjectDestroyed() = default;
  RadioMessageObjectDestroyed(AIBrain *from, AIGroup *to, const EntityAIType *type)
      : RadioMessageReply(from, to), _vehicleType(type) {}
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("Completition"); }
  // The sender and, with a type, its words: "SentObjectDestroyed", else
  // "SentObjectDestroyedUnknown"; nothing without group or a living sender.
  RString PrepareSentence(RadioSentence &sentence) const override;
  const EntityAIType *GetVehicleType() const { return _vehicleType.GetRef(); }
  // The reply's keys, then "vehicleType": the type's name, "" for none.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  Ref<const EntityAIType> _vehicleType;
};

// A unit acknowledges the command it was given.
class RadioMessageCommandConfirm : public RadioMessageReply {
public:
  static constexpr int Type = 22;
  RadioMessageCommandConfirm() = default;
  RadioMessageCommandConfirm(AIBrain *from, AIGroup *to, const Command &command)
      : RadioMessageReply(from, to), _command(command) {}
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("Confirmation"); }
  const Command &GetCommand() const { return _command; }
  // "SentConfirmAttack" for the attacks, "SentConfirmMove" for MOVE,
  // "SentConfirmOther" for the rest; nothing from a sender not living.
  RString PrepareSentence(RadioSentence &sentence) const override;
  // A living sender is no longer reported down; one that is no longer
  // living is looked for within 5 s.
  void OnTransmitted(int channelKind) override;
  // The reply's keys, then "Command" (a class).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  Command _command;
};

// A unit tells the group what it was told to do on its own.
class RadioMessageNotifyCommand : public RadioMessageGroupOrder {
public:
  static constexpr int Type = 21;
  RadioMessageNotifyCommand() : RadioMessageGroupOrder(nullptr, UnitList()) {}
  RadioMessageNotifyCommand(const UnitList &to, AIGroup *group, const Command &command)
      : RadioMessageGroupOrder(group, to), _command(command) {}
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("Notify"); }
  // The first unit told.
  AIBrain *GetSender() const override;
  const Command &GetCommand() const { return _command; }
  // An attack with the units told, the target and, for a subgroup of more
  // than one unit, its units; a support with its target. Nothing else is
  // said, nor anything without group or a living sender.
  RString PrepareSentence(RadioSentence &sentence) const override;
  void OnTransmitted(int channelKind) override {}
  // Saved with the keys of a reply: "From" the first unit told (written
  // only; the list names it again on load), "To" the group, then
  // "Command" (a class) and "List" the units told.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  Command _command;
};

// A gunner reports whether it is ready to fire.
class RadioMessageFireStatus : public RadioMessage {
public:
  static constexpr int Type = 10;
  RadioMessageFireStatus() = default;
  RadioMessageFireStatus(AIBrain *from, bool ready) : _from(from), _answer(ready) {}
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("Report"); }
  AIBrain *GetSender() const override { return _from.GetLink(); }
  bool GetAnswer() const { return _answer; }
  // "SentFireReady" or "SentFireNegative", without parameters; nothing
  // without the gunner.
  RString PrepareSentence(RadioSentence &sentence) const override;
  // The base, then "From" (a reference) and "answer" (default false).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  LLink<AIBrain> _from;
  bool _answer = false;
};

// A unit reports a comrade lost: when heard, a dead one leaves its group
// and one that still lives is marked reported down and asked for its
// status.
class RadioMessageUnitKilled : public RadioMessage {
public:
  static constexpr int Type = 12;
  RadioMessageUnitKilled() = default;
  RadioMessageUnitKilled(AIBrain *from, AIBrain *who) : _from(from), _who(who) {}
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("PriorityReport"); }
  AIBrain *GetSender() const override { return _from.GetLink(); }
  AIBrain *GetWho() const { return _who.GetLink(); }
  // "SentUnitKilled": the lost unit, then the reporter; nothing unless
  // both are there and the reporter is living.
  RString PrepareSentence(RadioSentence &sentence) const override;
  void OnTransmitted(int channelKind) override;
  // The base, then "from" and "who" as references.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  LLink<AIBrain> _from, _who;
};

// A subgroup's leader calls a straying unit back into its formation.
class RadioMessageReturnToFormation : public RadioMessage {
public:
  static constexpr int Type = 9;
  RadioMessageReturnToFormation() = default;
  RadioMessageReturnToFormation(AISubgroup *from, AIUnit *to);
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("NormalCommand"); }
  // The subgroup's current leader, else its leader when the order was made.
  AIBrain *GetSender() const override;
  AIBrain *GetTo() const override;
  // "SentReturnToFormation": the straying unit, then the sender.
  RString PrepareSentence(RadioSentence &sentence) const override;
  // The interface stamps the notice when the straying unit is the camera's.
  void OnTransmitted(int channelKind) override;
  // The base, then "From" (the subgroup), "Leader" and "To" (units) as
  // references.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  PermanentLink<AISubgroup> _from;
  LLink<AIUnit> _leader;
  LLink<AIUnit> _to;
};

// A unit answers its subgroup with its own state (AI::Answer).
class RadioMessageUnitAnswer : public RadioMessage {
public:
  static constexpr int Type = 11;
  RadioMessageUnitAnswer() = default;
  RadioMessageUnitAnswer(AIUnit *from, AISubgroup *to, int answer) : _from(from), _to(to), _answer(answer) {}
  int GetType() const override { return Type; }
  // By the answer; another value reports the check "Answer" and gives
  // "Default".
  RString GetCategory() const override;
  AIBrain *GetSender() const override;
  int GetAnswer() const { return _answer; }
  AIUnit *GetFrom() const { return _from.GetLink(); }
  // The unit, with the grid text for its position report; "REPORT SEM"
  // and unknown answers say nothing.
  RString PrepareSentence(RadioSentence &sentence) const override;
  // A local subgroup receives the answer; a remote one gets a player's
  // answer through the network. A position report in the player's group
  // is marked on the map, and a position or leadership report of the
  // player's group leader stamps the interface's unit notice.
  void OnTransmitted(int channelKind) override;
  // The base, then "From" (the unit) and "To" (the subgroup) as
  // references and "answer" by name (AnswerNames).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  LLink<AIUnit> _from;
  PermanentLink<AISubgroup> _to;
  int _answer = AI::NoAnswer;
};

// A subgroup reports a command done or failed (AI::Answer).
class RadioMessageSubgroupAnswer : public RadioMessage {
public:
  static constexpr int Type = 8;
  RadioMessageSubgroupAnswer() = default;
  // Without an explicit leader the subgroup's leader speaks.
  RadioMessageSubgroupAnswer(AISubgroup *from, AIGroup *to, int answer, const Command *command, bool display,
                             AIUnit *leader);
  int GetType() const override { return Type; }
  RString GetCategory() const override;
  // The forced leader, else the subgroup's, else the one kept.
  AIBrain *GetSender() const override;
  int GetAnswer() const { return _answer; }
  // The command answered; an empty one when none was given.
  const Command &GetCommand() const { return _cmd; }
  // Only displayed answers: "SentCommandCompleted" (never for attacks),
  // "SentCommandFailed", "SentDestinationUnreacheable".
  RString PrepareSentence(RadioSentence &sentence) const override;
  // A finished supply or medical command resets the matching report state
  // of the reporting unit.
  void OnTransmitted(int channelKind) override;
  // The base, then "From" (the subgroup), "Leader" (a unit) and "To" (the
  // group) as references, "answer" by name, "cmd" (a class, from archive
  // version 2), "display" and "forceLeader" (both default false).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  PermanentLink<AISubgroup> _from;
  LLink<AIUnit> _leader;
  PermanentLink<AIGroup> _to;
  int _answer = AI::NoAnswer;
  Command _cmd;
  bool _display = false;
  bool _forceLeader = false;
};

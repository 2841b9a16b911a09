#pragma once
// The messages units send on radio channels, in the least form the
// channels need: the type of each, the units it goes from and to, its
// priority, expiry and whether it was transmitted, the voice and category
// its protocol is read by, its notices, its words, and its saved state with
// the factory that makes a message of a saved "type" again. The sentences
// and the message classes of the AI come with the radio of the groups.
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/radioSentence.hpp"

// What a message prepares to be said: the parameters of its sentence in
// slot order.
using RadioSentence = SentenceParams;

class RadioMessage : public RemoveLLinks, public SerializeClass {
public:
  // The names of the sentence-expression variables, in the order of their
  // operations below.
  static constexpr int VariableCount = 18;
  static const char *const VariableNames[VariableCount];
  // The names GetCategory answers: classes of a voice's radio protocol.
  static constexpr int CategoryCount = 14;
  static const char *const CategoryNames[CategoryCount];

  RadioMessage() = default;
  ~RadioMessage() override = default;

  // ---- the slots, in their order ----
  // The message has been said (once); the argument is the kind of the
  // channel that carried it.
  virtual void OnTransmitted(int channelKind) {}
  // The message ends unsaid (expired, the channel was cleared, or its
  // sender can no longer speak while it is current).
  virtual void OnCanceled() {}
  // Seconds a channel stays busy with a message with neither sentence nor
  // wave.
  virtual float GetDuration() const { return 1.0f; }
  // The message's type (4 for a cease-fire call).
  virtual int GetType() const = 0;
  // The category under which the voice's protocol gives "priority" and
  // "timeout".
  virtual RString GetCategory() const { return RString(); }
  // Whether an audible channel shows the text even with radio texts off.
  virtual bool ForceShowText() const { return false; }
  // Fills the sentence (its parameters appended in slot order, the units
  // it names) and answers its id; "" when nothing is said.
  virtual RString PrepareSentence(RadioSentence &sentence) const { return RString(); }
  // The unit that speaks it; null for none.
  virtual AIBrain *GetSender() const { return nullptr; }
  // The voice it is spoken with: the sender's speaker record; null without
  // a sender or when the sender's voice has none.
  virtual const Speaker *GetSpeaker() const;
  // Whether the spoken message goes to other players as radio chat.
  virtual bool SendsOverNetwork() const { return true; }
  // A plain text for the chat list when there is no sentence.
  virtual RString GetChatText() const { return RString(); }
  // The radio sound class a plain radio text plays; empty for others.
  virtual RString GetWave() const { return RString(); }
  // The words of the message's sentence when there is neither sentence nor
  // wave.
  virtual void GetWords(AutoArray<RadioWord> &words) const {}
  // The headquarters identity that speaks a message without a sender.
  virtual RString GetSenderName() const { return RString(); }
  // "type" (saving only: on load the factory has read it), "priority",
  // "timeout" (relative to the game clock), "playerMsg" and "transmitted"
  // (written only when set, so that a message whose effect has run is not
  // run again after a load).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The sentence-expression variables, each computed only when asked for;
  // the first seven are the sender's (0 without one), the rest defaults.
  virtual float GetRankValue() const;
  virtual float GetCaptiveValue() const;
  virtual float GetSafeValue() const;
  virtual float GetCombatValue() const;
  virtual float GetStealthValue() const;
  virtual float GetMoraleValue() const;
  virtual float GetDangerValue() const;
  virtual float GetGroupCompactness() const { return 1.0f; }
  virtual float GetDistanceToUnit() const { return 1.0f; }
  virtual float GetDistanceToSender() const { return 1.0f; }
  virtual float GetDistanceToGroup() const { return 1.0f; }
  virtual float GetDistanceToLocation() const { return 1.0f; }
  virtual float GetGroupCoreRadius() const { return 0.0f; }
  virtual float GetUnitDistanceFactor() const { return 0.0f; }
  virtual float GetInsideLocation() const { return 0.0f; }
  virtual float GetMoveToObject() const { return 0.0f; }
  virtual float GetDistanceToRecipients() const { return 1.0f; }
  virtual float GetRecipientsRadius() const { return 1.0f; }

  // ---- what the channels and the factory ask besides ----
  // The save name of the message's type ("" for a number outside the
  // type table).
  const char *GetTypeName() const;
  // The unit the message is addressed to; null for none.
  virtual AIBrain *GetTo() const { return nullptr; }
  // Whether the message carries a text of its own.
  virtual bool HasText() const { return false; }
  // A text of its own, or a sender that can speak (SenderCanSpeak).
  virtual bool CanBeSpoken() const;
  // The message's sentence id and its sender's name ("<null>" without one).
  virtual RString GetDebugText() const;
  // Seconds the message may wait in a channel's queue; 0: only the
  // protocol's time-out holds.
  virtual float GetTimeToLive() const { return 0; }
  // Whether the message reports on a unit of the sender's (every message
  // but a plain radio text).
  virtual bool IsUnitReport() const { return true; }

  // The variable of the index (of VariableNames); 0 outside them.
  float GetVariable(int index) const;
  // The index of the variable name; -1 for none.
  static int FindVariable(const char *name);

  int32_t _priority = 0;
  // Expiry in ms of the game clock.
  int32_t _timeOut = 0;
  bool _transmitted = false;
  // The sentence was prepared for the unit the camera is on.
  mutable bool _playerMsg = false;

  // ---- the factory ----
  // The empty message of the "type" the class names (a save name of
  // RadioMessageTypeNames), to be loaded by its Serialize; null when the
  // key is missing, names no type or a type without a class.
  static RadioMessage *CreateObject(ParamArchive &ar);
};

// The type numbers of the radio messages by their save names: 0 "COMMAND"
// to 43 "COVER ME", then the vehicles' own messages 256 "V MOVE" to 267
// "V WATCH POS"; the end row {-1, ""}.
extern const EnumNameEntry RadioMessageTypeNames[];
// A new, empty message of the type's class (reference count 0); above 255
// the vehicles' factory answers. Any other number (37, 39 to 41 have names
// but no class) reports "Uknown radio message Type %d" and gives null.
RadioMessage *CreateRadioMessage(int type);

// A unit hit by friendly fire tells the shooter to cease fire: the hit
// unit speaks, the shooter is addressed, and the flag is set when both are
// in one group.
class RadioMessageCeaseFire : public RadioMessage {
public:
  static constexpr int Type = 4;
  RadioMessageCeaseFire() = default;
  RadioMessageCeaseFire(AIBrain *from, AIBrain *to, bool flag) : _from(from), _to(to), _flag(flag) {}
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("UrgentCommand"); }
  AIBrain *GetTo() const override { return _to.GetLink(); }
  AIBrain *GetSender() const override { return _from.GetLink(); }
  AIBrain *GetFrom() const { return _from.GetLink(); }
  bool GetFlag() const { return _flag; }
  // Within a group "SentCeaseFireInsideGroup" naming the shooter; else
  // "SentCeaseFire" with the shooter's group by name and the shooter.
  // Nothing unless the hit unit lives and the shooter has a group.
  RString PrepareSentence(RadioSentence &sentence) const override;
  // The base, then "from" and "to" (references) and "insideGroup" (the
  // flag, default true).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  LLink<AIBrain> _from, _to;
  bool _flag = false;
};

class AIGroup;

// Whether the message's speaker can speak: a headquarters name, or a
// sender in a living state (alive, asleep, unconscious).
bool SenderCanSpeak(const RadioMessage *message);
// A report from the unit proves it is there: a living unit of a group has
// its reported-down mark cleared (true); otherwise false, nothing changes.
bool NoteUnitAlive(AIBrain *unit);

// A unit's reply to its group: the unit speaks it, the group's leader
// hears it.
class RadioMessageReply : public RadioMessage {
public:
  RadioMessageReply() = default;
  RadioMessageReply(AIBrain *from, AIGroup *to) : _from(from), _to(to) {}
  AIBrain *GetSender() const override { return _from.GetLink(); }
  AIBrain *GetFrom() const { return _from.GetLink(); }
  AIGroup *GetGroup() const { return _to.GetLink(); }
  // The shared sentence of the simple replies: "" without sender or group;
  // else notes whether the sender is the camera's unit, names the sender
  // and answers the sentence name.
  RString PrepareReply(RadioSentence &sentence, const char *name) const;
  // The same for the replies that never count as the camera's own: "" unless
  // the sender is living and the group exists.
  RString PrepareQuietReply(RadioSentence &sentence, const char *name) const;
  // The base, then "From" (the unit) and "To" (the group) as references.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

protected:
  LLink<AIBrain> _from;
  PermanentLink<AIGroup> _to;
};

// A unit reports that it has joined a group: said in the unit's voice as
// "SentJoinCompleted" with the unit named.
class RadioMessageJoinDone : public RadioMessage {
public:
  static constexpr int Type = 36;
  RadioMessageJoinDone() = default;
  RadioMessageJoinDone(AIBrain *from, AIGroup *to) : _from(from), _to(to) {}

  void OnTransmitted(int channelKind) override {}
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("JoinCompleted"); }
  // Nothing without the unit; else notes whether the unit is the one
  // controlling the camera's object and names it.
  RString PrepareSentence(RadioSentence &sentence) const override;
  AIBrain *GetSender() const override { return _from.GetLink(); }
  AIBrain *GetFrom() const { return _from.GetLink(); }
  AIGroup *GetGroup() const { return _to.GetLink(); }
  // Whether the last prepared sentence was the camera's own unit's.
  bool IsFromCameraUnit() const { return _fromCameraUnit; }
  // The base, then "From" and "To" as references.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  LLink<AIBrain> _from;
  PermanentLink<AIGroup> _to;
  // Set when the sentence is prepared.
  mutable bool _fromCameraUnit = false;
};

// A radio text a script sends: the radio sound class of the wave name is
// played, from a unit or under a headquarters identity's name.
class RadioMessageText : public RadioMessage {
public:
  static constexpr int Type = 13;
  RadioMessageText() = default;
  RadioMessageText(const RString &wave, AIBrain *sender, float timeToLive)
      : _wave(wave), _sender(sender), _timeToLive(timeToLive) {}
  RadioMessageText(const RString &wave, const RString &senderName, float timeToLive)
      : _wave(wave), _senderName(senderName), _timeToLive(timeToLive) {}

  void OnTransmitted(int channelKind) override {}
  float GetTimeToLive() const override { return _timeToLive; }
  // The channel is busy with a played recording for its time to live.
  float GetDuration() const override { return _timeToLive; }
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("Design"); }
  // Nothing when the wave names a radio sound class (found quietly): the
  // channel plays that recording. Any other wave name is a sentence name
  // of the speaker's protocol.
  RString PrepareSentence(RadioSentence &sentence) const override;
  AIBrain *GetSender() const override { return _sender.GetLink(); }
  bool IsUnitReport() const override { return false; }
  // Each machine plays its own copy: nothing goes to the other players.
  bool SendsOverNetwork() const override { return false; }
  RString GetWave() const override { return _wave; }
  RString GetSenderName() const override { return _senderName; }
  // A text of its own: spoken only when its radio sound class exists.
  bool HasText() const override;
  // Its radio sound class, or a living sender: a headquarters name alone
  // does not make it speak.
  bool CanBeSpoken() const override;
  // The base, then "wave", "ttl", "sender" (a reference) and "senderName".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  RString _wave;
  LLink<AIBrain> _sender;
  RString _senderName;
  float _timeToLive = 0;
};

// ---- speaking ----


// The variant class of the sentence class for x in 0..1: the pairs of
// "versions" (subclasses) or "sentences" (other sentences, chosen again)
// weighed by their expressions over the message's variables; none when
// no weight is above 0.
ParamEntryPtr SelectSentenceVariant(const RadioMessage *message, const ParamEntryPtr &sentence, float x);
// The variant of the named sentence of the message speaker's protocol with
// a random x; none without speaker, protocol or sentence.
ParamEntryPtr SelectSentence(const RadioMessage *message, const char *name);
// The words of the variant's "speech": recorded words, the words of the
// parameters (%N or %N.M), nothing after "%q"; "xmit" last.
void BuildSentenceWords(const ParamEntryPtr &variant, AutoArray<RadioWord> &words, const SentenceParams &params,
                        const SentencePauses &pauses);
// The subtitle: the pattern with %N (%N.M) replaced by the parameters'
// texts, at most 2047 characters, upper-cased.
RString FormatSentenceText(const char *pattern, const SentenceParams &params);
// The text upper-cased code point by code point; bytes that are not
// UTF-8 are kept.
RString ToUpperUtf8(const char *text);
// Says the words on the channel; "xmit" is not said, it makes the next
// word carry the channel's message so that it takes effect when that
// word plays. Empty words are reported and skipped.
void SayWords(const AutoArray<RadioWord> &words, Object *person, RadioChannel &channel, const Speaker &speaker);
// The first class of "CfgHQIdentities": its name and a speaker of its
// "speaker" voice at its "pitch"; false (empty name, no speaker) without.
bool SelectHQIdentity(RString &name, Speaker &speaker);
// Another channel the unit is speaking on (the sender of its current
// message, else of its first queued one): of the world, the unit's
// vehicle, group, side and command channel and person, the last of the
// highest level; null for none.
RadioChannel *FindChannelOfSpeaker(AIBrain *unit, const RadioChannel *channel);
// The radio chat to the other players, only while the session's game
// runs.
void SendRadioChat(int channel, AIBrain *sender, const RString &text, const AutoArray<RadioWord> &words);
void SendRadioChatWave(int channel, AIBrain *sender, const RString &wave, const RString &senderName);
